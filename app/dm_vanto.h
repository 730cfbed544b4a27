#pragma once
// TDMVanto: the action data module. It holds the current action and the
// history of actions, the test switches, the Convert panel's target and the
// action list of every command; menus and tool bars only link its actions.
// No shortcut is registered with Qt: the main window's key dispatcher looks
// an action up by its shortcut (FindActionByShortCut) and executes it.
//
// The current action is always one of the history's actions, and the
// history never runs empty. The data module reaches the main window through
// IVantoMainWindow: every change of the current action ends by showing it,
// every change of the list alone by refilling the History list.
#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/history_menus.h"
#include "data/test_scopes.h"
#include "data/ui/vanto_history.h"
#include "data/vanto_action.h"
#include "flavors/flavor_options.h"
#include "panels/test_highlighter.h"
#include "pattern/split_flavors.h"
#include "syntax/syntax_regex_flavors.h"
#include "text/line_breaks.h"

namespace vtq {

class TDMPlatform;
class TRegexConverter;
class TRegexConverterErrorList;
class TRegexConverterGroupList;
class TRegexReplaceConverter;
class TSyntaxParserError;
class TVantoLibrary;
class TFileHistoryMenu;
class TFormHistoryMenu;
class TFormLibraryUse;
class THistoryMenu;
class THttpClient;
class TKVFileEditorControl;
class TKVStringEditorControl;
class TMemIniFile;
class TStream;
class TPatternGroupSaved;
class TPatternMatcherVanto;
class TProxySettings;
class TRegexTestResultEditor;
class TUndo;
class TVantoriquePrefs;
struct TVantoTestCommands;

// The boxes the data module's regex colourers colour.
enum TRegexBox : uint8_t { rbRegex, rbReplace, rbConvertRegex, rbConvertReplace };

// What the data module needs of the main window.
class TRegexDebugView;

class IVantoMainWindow {
 public:
  virtual ~IVantoMainWindow() = default;
  virtual void FillHistoryList() = 0;
  virtual void ShowAction() = 0;
  // Writes every setting to the settings file (before a new instance starts).
  virtual void SaveSettings() = 0;
  // The test result pane shows a message, highlighted (empty: the pane is emptied).
  virtual void SetTestResultMessage(const std::u16string& /*Text*/) {}
  // The compile error of the regex or the replacement, shown at its span.
  virtual void ShowSearchTextError(const TCompileError& /*Error*/, bool /*InReplace*/) {}
  // The test subject is coloured by the match highlighter, or not coloured.
  virtual void SetTestHighlighting(bool /*On*/) {}
  // The line-break combo of the test subject follows the state.
  virtual void UpdateTestLineBreaks() {}
  // The Test panel's subject and result views, and the proxy settings of
  // downloads (nullptr: none; the Test commands then do nothing).
  virtual TKVFileEditorControl* TestSubjectControl() { return nullptr; }
  virtual TRegexTestResultEditor* TestResultEditor() { return nullptr; }
  virtual TProxySettings* DownloadProxySettings() { return nullptr; }
  // The Debug panel's view, and bringing the panel forward with the focus.
  virtual TRegexDebugView* DebugPanelView() { return nullptr; }
  virtual void ShowDebugPanel() {}
  // A regex box (nullptr: not there).
  virtual TKVStringEditorControl* RegexBox(TRegexBox /*Box*/) { return nullptr; }
  // False while the explanation trees are to follow every tree at once.
  virtual bool DelayTreeUpdate() const { return true; }

  // Replaces the whole regex or replacement in its box as one step of the
  // regex undo (the replacement first makes the action a replace action).
  virtual void ReplaceBoxText(TRegexBox /*Box*/, const std::u16string& /*Text*/) {}

  // --- The Convert panel and sending back ---
  // The Convert panel shows the conversion's messages and its converted
  // regex and replacement.
  virtual void ShowConversion(const std::u16string& /*Message*/, const std::u16string& /*Regex*/,
                              const std::u16string& /*Replace*/) {}
  // The convert controls show the data module's settings, and the Convert
  // panel comes forward.
  virtual void ShowConvertPanel() {}
  // Closes the main window (only hides it while an automation client is
  // connected).
  virtual void CloseMainWindow() {}

  // --- The Library panel ---
  // Refills the list (with the lookup box's filter when ApplyLookup, else
  // emptying the box) and selects Select, else the first item.
  virtual void FillLibraryList(bool /*ApplyLookup*/, const TVantoAction* /*Select*/) {}
  // Adds an item at its sorted place and selects it.
  virtual void AddLibraryItem(const std::u16string& /*Caption*/, TVantoAction* /*Action*/) {}
  // Removes the item of the action; its index before, or -1.
  virtual int32_t RemoveLibraryItem(const TVantoAction* /*Action*/) { return -1; }
  // Selects the item at Index (past the end: the last; -1 or an empty list: none).
  virtual void SelectLibraryItem(int32_t /*Index*/) {}
  // Shows the selected item (the library selection follows it).
  virtual void ListLibraryClick() {}
  virtual void SetLibraryName(const std::u16string& /*Name*/) {}
  virtual void SetLibraryReadOnly(bool /*Ticked*/, bool /*Enabled*/) {}
  virtual bool LibraryReadOnly() const { return false; }
  // The item panel is shown; an item of the list is selected.
  virtual bool LibraryItemShown() const { return false; }
  virtual bool LibraryItemSelected() const { return false; }
  // The test-scope combo shows the data module's scope.
  virtual void ShowTestScope() {}
  // The Use panel's code, and bringing the forum panel forward.
  virtual std::u16string UseCode() const { return {}; }
  virtual void ShowForumPanel() {}
};

// The application that called the program to edit a regex for it.
class IVantoClient {
 public:
  virtual ~IVantoClient() = default;
  // Whether the caller can take the action's flavor (it tells the user
  // itself when not).
  virtual bool CheckClientFlavor(const TVantoAction& Action) = 0;
  // Hands the action over (RegexOnly: without description, test data and
  // parameters).
  virtual void SendActionToClient(const TVantoAction& Action, bool RegexOnly) = 0;
};

// The history label of an entry without description at 1-based Position.
std::u16string HistoryNumberLabel(int32_t Position);

class TDMVanto : public QObject, public IVantoHistory {
  Q_OBJECT

 public:
  explicit TDMVanto(QObject* Owner = nullptr);
  ~TDMVanto() override;

  // The actions in the list's order. Each has the object name, the text and
  // tool tip of its row; its category, shortcut and help context are the
  // properties "category", "shortCut" (a QKeySequence) and "helpContext".
  const std::vector<QAction*>& Actions() const { return actions_; }
  QAction* FindAction(QStringView Name) const;
  // The last action of the list whose shortcut is Key (nullptr: none).
  QAction* FindActionByShortCut(const QKeyCombination& Key) const;
  static QKeySequence ActionShortCut(const QAction* Action);
  // Runs the update handlers of the actions (enabled and checked states).
  void UpdateActions();

  void SetMainWindow(IVantoMainWindow* Window) { window_ = Window; }
  IVantoMainWindow* MainWindow() const { return window_; }
  // Starts the program again without parameters (ActionHistoryNew); tests
  // replace it. The default starts the running executable.
  void SetNewInstanceStarter(std::function<void()> Starter) { new_instance_ = std::move(Starter); }

  // --- Settings ---
  void LoadSettings(TMemIniFile& Ini, const TVantoriquePrefs& Prefs, bool NoCommandLineAction);
  void SaveSettings(TMemIniFile& Ini, const TVantoriquePrefs& Prefs) const;
  // Gives the regex colourers the regex colours and the test highlighter and
  // the result pane's colourer the highlight colours the preferences choose,
  // and repaints what the latter two colour.
  void ApplyColors(const TVantoriquePrefs& Prefs);

  // --- History ---
  TVantoAction& CurrentActionRef() { return *FCurrentAction; }
  const TVantoAction& CurrentAction() const override { return *FCurrentAction; }
  int32_t HistoryCount() const override { return GetHistoryCount(); }
  int32_t CurrentHistoryIndex() const override { return GetHistoryIndex(); }
  void MoveCurrentHistoryEntry(int32_t Index) override { MoveHistoryAction(Index); }
  void AddToHistory(std::unique_ptr<TVantoAction> Action, int32_t Index) override;
  void ActionHistoryDel() override;

  int32_t GetHistoryCount() const { return static_cast<int32_t>(FHistoryList.size()); }
  int32_t GetHistoryIndex() const;
  TVantoAction& GetHistoryAction(int32_t Index) const;
  const std::u16string& GetHistoryActionLabel(int32_t Index) const;
  void SetHistoryActionLabel(int32_t Index, const std::u16string& Text);
  void SelectHistoryAction(int32_t Index);
  void MoveHistoryAction(int32_t To);
  void NewHistoryEntry(const std::u16string& Label, bool PreserveHistory);
  void LoadHistory(std::vector<std::unique_ptr<TVantoAction>> Actions, int32_t Index);

  void ActionHistoryAdd();
  void ActionHistoryUp();
  void ActionHistoryDown();
  void ActionHistoryClear();
  void ActionHistoryNew();

  // --- Test and convert state ---
  bool Highlight() const { return FHighlight; }
  bool AutoUpdate() const { return FAutoUpdate; }
  bool AutoLineBreaks() const { return FAutoLineBreaks; }
  TTestScope TestScope() const { return FTestScope; }
  const TVantoFlavor& ConvertTarget() const { return FConvertTarget; }
  const std::u16string& LibraryFileName() const { return FLibraryFileName; }
  void SetHighlight(bool Value);
  void SetAutoUpdate(bool Value);
  void SetAutoLineBreaks(bool Value);
  void SetTestScope(TTestScope Value);

  // --- The history menus and the regex undo (dm_vanto_menus.cpp) ---
  // Recently opened test files, libraries and downloaded web pages, kept in
  // the sections of their names.
  // (The Test panel's two are kept with the Test commands.)
  TFileHistoryMenu& HistoryLibraryOpen() { return *history_library_open_; }
  void LoadHistoryMenus(TMemIniFile& Ini);
  void SaveHistoryMenus(TMemIniFile& Ini) const;
  // The undo object of the regex and replacement boxes, which ActionRegexUndo
  // and ActionRegexRedo step through and whose state they show.
  void SetRegexUndo(TUndo* Undo) { regex_undo_ = Undo; }
  TUndo* RegexUndo() const { return regex_undo_; }
  // Runs with every pass of the update handlers (UpdateActions) and at every
  // idle moment (UpdateIdleActions), so it must be cheap.
  void AddUpdateHandler(std::function<void()> Handler) { update_handlers_.push_back(std::move(Handler)); }
  // The literal, library and Use commands and those of the update handlers
  // (the Create panel's, Undo and Redo) follow their rules (cheap enough for
  // every idle moment; the clipboard is asked only when it changes).
  void UpdateIdleActions();
  // Undo and Redo show the regex undo object's state (cheap enough for every
  // idle moment).
  void UpdateRegexUndoActions();

  // --- The Create panel's commands (dm_vanto_create.cpp) ---
  // The replacement box, not the regex box, was entered last.
  bool FReplaceFocusedLast = false;
  // Opens the program's help at a topic (the main window's help; unset: nothing).
  std::function<void(const std::u16string& Topic)> OnHelpTopic;
  // Whether a printer is installed; tests replace it.
  std::function<bool()> PrinterInstalled;
  // Prints the regex tree under the title the user gave; nothing until the
  // print preview is there.
  std::function<void(const std::u16string& Title)> OnPrintTree;
  void ActionCreateExplainExecute();
  void ActionCreatePrintExecute();

  // --- The Convert panel's settings (dm_vanto_convert.cpp) ---
  // Each converts again when the value changed (the target: when its
  // flavors changed).
  void SetConvertFlavor(const TVantoFlavor& Flavor);
  void SetConvertFlavorChoice(int32_t Choice);
  void SetConvertFreeSpacing(bool Value);
  void SetConvertStripComments(bool Value);
  TRegexOptionsFlavorChoice ConvertFlavorChoice() const { return FConvertFlavorChoice; }
  bool ConvertFreeSpacing() const { return FConvertFreeSpacing; }
  bool ConvertStripComments() const { return FConvertStripComments; }
  // Converts the current action to the target preset and shows the result
  // and the converter's messages in the Convert panel.
  void Convert();
  // Called with every conversion (tests count them).
  std::function<void()> OnConvert;
  // The action takes the last conversion (preset, options, regex, and the
  // replacement or the split settings).
  void ApplyConversion(TVantoAction& Action);
  void ActionConvertAcceptExecute();
  // The caller's conversion preset and spacing become the panel's settings
  // (converting again when they change).
  void TakeCallerConvertSettings();
  bool ConvertClean() const { return FConvertClean; }
  const std::u16string& ConvertMessage() const { return FConvertMessage; }
  const std::u16string& ConvertedRegexText() const { return FConvertedRegexText; }
  const std::u16string& ConvertedReplaceText() const { return FConvertedReplaceText; }
  // The colourer of the conversion's messages.
  TSyntaxParserError& SyntaxParserConvert();
  // The replacement converter: converts Replace for the conversion of the
  // same run and fills the three lists (errors, missing features,
  // differences). Unset, the replacement converter does it.
  using TReplaceConversion = std::function<std::u16string(
      const std::u16string& Replace, TRegexOptionsFlavored& SourceOptions, TRegexOptionsFlavored& TargetOptions,
      TRegexConverterGroupList& Groups, TRegexConverter& RegexConverter, TRegexConverterErrorList* Lists[3])>;
  TReplaceConversion OnConvertReplacement;

  // --- Regexes as string literals (dm_vanto_literals.cpp) ---
  // Runs a Copy or Paste action of a string-literal style by its name.
  void RunLiteralAction(std::u16string_view Name);

  // --- The library (dm_vanto_library.cpp) ---
  TVantoLibrary& Library() { return *FLibrary; }
  TVantoAction* LibrarySelection() const { return FLibrarySelection; }
  void SetLibrarySelection(TVantoAction* Action) { FLibrarySelection = Action; }
  void SetLibraryFileName(const std::u16string& Name) { FLibraryFileName = Name; }
  // Reads the library file (unless Quiet, a failure is reported); a failure
  // leaves an empty library without file name.
  void LoadLibrary(bool Quiet);
  // Saves a modified library with a file name; without one, Ask asks
  // whether to save it under a name (Cancel aborts the command: EAbort).
  void SaveLibraryIfModified(bool Ask);
  void LoadLibraryFromStream(TStream& Stream);
  // Bound to the application's activation and deactivation.
  void ReloadLibraryIfChanged();
  void AutoSaveLibrary();
  void OpenCommandLineLibrary();
  // The selected entry compiled into the library's highlighter (nullptr
  // when it does not compile).
  TSyntaxParserVantoTest* PrepareLibraryHighlighter();
  void HistoryLibraryOpenHistory(int32_t Index);
  void HistoryLibraryOpenMaintainOpen(const std::u16string& FileName);
  // The library is the default library beside the program.
  bool IsDefaultLibrary(const std::u16string& FileName) const;
  // Asks for a library file name (empty: cancelled); tests replace it.
  enum TLibraryFileDialog : uint8_t { lfdOpen, lfdSave, lfdExport };
  std::function<std::u16string(TLibraryFileDialog Kind, const std::u16string& Proposed)> OnLibraryFileDialog;
  // The library's parameter form: a new action with the values filled in,
  // or none when cancelled; tests replace it.
  std::function<std::unique_ptr<TVantoAction>(const TVantoAction& Entry)> OnLibraryUseParameters;
  // Library commands by name (the Add, Update and Use kinds share a handler).
  void LibraryAdd(bool WithTest);
  void LibraryUpdate(bool Regex, bool Test);
  void LibraryUse(bool Regex, bool Test);
  void ActionLibraryNewExecute();
  void ActionLibraryOpenExecute();
  void ActionLibrarySaveExecute();
  void ActionLibraryExportExecute();
  void ActionLibraryCopyExecute();
  void ActionLibraryPasteExecute();
  void ActionLibraryDeleteExecute();
  void ActionLibraryCutExecute();
  // The library changed from the panel (a description, a parameter).
  void SetLibraryModified() { library_modified(); }

  // --- The Use panel's and the Help menu's commands (dm_vanto_library.cpp) ---
  // Opens an address of the web (tests record them); unset: QDesktopServices.
  std::function<void(const std::u16string& Address)> OnOpenUrl;
  // The host of the product's web pages.
  std::u16string WebHost;
  // The address the support form's e-mail link writes to.
  std::u16string SupportEmail;
  // The printable manual beside the program.
  std::u16string ManualFileName() const;
  // Shows the support form modally: true for OK (tests replace it).
  std::function<bool()> OnSupportForm;
  // Shows the About box modally (tests replace it).
  std::function<void()> OnAboutBox;

  // --- Sending back (dm_vanto_convert.cpp) ---
  // The caller link (not owned; nullptr: sending only closes the window).
  void SetClient(IVantoClient* Client) { client_ = Client; }
  void ActionMainSendToExecute();

  // --- The colourers of the regex boxes (dm_vanto_syntax.cpp) ---
  // Each pass hands its parse tree on: the regex box's to the Use panel, the
  // Create panel and the replacement colourer's group checks (the replacement
  // is coloured again against it), the replacement box's to the Use and
  // Create panels. The trees stay the boxes' syntax data's: when a data goes,
  // everyone handed its tree lets go of it. The passes run on the main
  // thread (the colourers have no thread of their own).
  TSyntaxParserRegexFlavored& SyntaxParserRegex() { return *syntax_parser_regex_; }
  TSyntaxParserRegexReplaceFlavored& SyntaxParserReplace() { return *syntax_parser_replace_; }
  TSyntaxParserRegexFlavored& SyntaxParserConvertRegex() { return *syntax_parser_convert_regex_; }
  TSyntaxParserRegexReplaceFlavored& SyntaxParserConvertReplace() { return *syntax_parser_convert_replace_; }
  void SyntaxParserRegexOptions(TRegexOptions* AOptions);
  void SyntaxParserRegexFlavor(TRegexFlavor& Flavor, std::u16string& Description);
  void SyntaxParserReplaceFlavor(TRegexReplaceFlavor& Flavor, std::u16string& Description);
  void SyntaxParserRegexTree(TObject* Sender, TRegexTree* ATree);
  void SyntaxParserReplaceTree(TObject* Sender, TRegexTree* ATree);
  void SyntaxParserConvertRegexOptions(TRegexOptions* AOptions);
  void SyntaxParserConvertRegexFlavor(TRegexFlavor& Flavor, std::u16string& Description);
  void SyntaxParserConvertReplaceFlavor(TRegexReplaceFlavor& Flavor, std::u16string& Description);
  void SyntaxParserConvertRegexTree(TObject* Sender, TRegexTree* ATree);
  // The window copied an edited box's text into the action (the regex or the
  // replacement box): the box is coloured now when a paint has not coloured
  // it yet, and its tree goes on. A pass that ran ahead of the copy (a paint
  // during the edit) kept its tree back, since the listeners read the text
  // from the action: it goes on here.
  void RegexBoxEdited(TRegexBox Box);
  // Called with every tree handed on to the panels (tests count them).
  std::function<void(TRegexBox Box)> OnTreeHandedOn;
  // The options the Convert panel converts to: the action's, with the
  // convert flavor choice and free-spacing.
  std::unique_ptr<TRegexOptionsFlavored> ConvertOptions() const;
  // Colours a box at once (with Restart again from the start, else only
  // when its text changed since the last pass), so that its tree reaches the
  // listeners now; an empty box, which colouring never parses, gets its
  // colourer's empty tree (PrepareTree).
  static void RecolorBox(TKVStringEditorControl* Box, bool Restart = true);

  // --- The road of one edit ---
  // A test command re-run by automatic update; Sender is the item that ran it.
  using TTestCommand = std::function<void(QObject* Sender)>;
  void RegexChanged();
  void CompileIfHighlighting();
  // Compiles the current action when it changed (or, not Quiet, when the
  // last compile failed, to report the error again); true when it compiled.
  bool CompileAction(bool Quiet);
  void StopTest(bool KeepHighlight);
  // Before a file replaces the test subject: a changed subject is offered
  // for saving (the shared save question). False when the user cancels, or
  // when the save was cancelled or failed.
  bool TestSubjectMayBeReplaced();
  void UpdateTestResult();
  void AdaptTestLineBreaks();
  // The line-break style the action's options need of a test subject
  // (lbImplicit: any style will do).
  TKVEditorLineBreakStyle TestLineBreakStyle() const;
  // Replaces the test subject by Text, with the line breaks the options
  // need when automatic line breaks are on (in every test scope).
  void SetTestSubjectText(const std::u16string& Text);
  // Gives the highlighter the compiled action and colours the subject again.
  void StartHighlight();
  TSyntaxParserVantoTest& TestHighlighter() { return *FTestHighlighter; }
  bool ShowNoMatch() const { return FShowNoMatch; }
  bool RegexModified() const { return FRegexModified; }
  bool CompileFailed() const { return FCompileFailed; }
  const TPattern* TestPattern() const { return test_pattern_.get(); }
  const TPatternReplacement* TestReplacement() const { return test_replacement_.get(); }
  TSplitFlavorFlags SplitBehaviour() const { return split_behaviour_; }
  // Called with every compile of the action (tests count them).
  std::function<void()> OnCompileAction;
  // Called with every stop of the test operations (tests count them).
  std::function<void(bool KeepHighlight)> OnStopTest;

  // The last test command per purpose, and its survival while the List-all
  // menu's group items are rebuilt (an item's tag is its property "tag").
  void RememberTestCommand(TTestCommand Command, QObject* Item);
  void ForgetTestCommand();
  void BeginTestCommandItems();
  void ForgetTestCommandItem(QObject* Item);
  void RebindTestCommandItem(QObject* Item, TTestCommand Command);
  bool HasTestCommand() const { return static_cast<bool>(FTestCommandHandler[Purpose()]); }

  // --- Test commands (dm_vanto_test.cpp) ---
  enum TTestFileDialog : uint8_t { tfdOpen, tfdSave, tfdSaveResult };
  // Asks for a file name (empty: cancelled); Proposed is the name offered.
  // Tests replace it; the default shows the file dialog.
  std::function<std::u16string(TTestFileDialog Kind, const std::u16string& Proposed)> OnTestFileDialog;
  // The shared message boxes (without one set, the data module makes its own).
  void SetPlatform(TDMPlatform* Platform);
  TDMPlatform& Platform();
  TFileHistoryMenu& HistoryTestOpen();
  THistoryMenu& HistoryTestURL();
  THttpClient& HTTP();
  // The matcher of the last find or thread command (nullptr before any).
  TPatternMatcherVanto* TestMatcher();
  void OpenTestURL(const std::u16string& Address);
  void FindMatch(int32_t Start, bool Continue, bool PreviousEmpty);
  // The Debug panel's commands: from the highlighted match at or after the
  // caret (its search replayed), or Everywhere from the start; UntilEnd runs
  // every attempt to the end of the subject.
  void DebugTest(bool Everywhere, bool UntilEnd);
  void ShowCurrentMatch();
  void ShowMatchDetails(const TPatternGroupSaved* Groups, const std::u16string& Replacement, int32_t Number,
                        int32_t Count);
  void ShowTestMessage(const std::u16string& Text);
  std::vector<std::u16string> GetListGroupItems();
  std::vector<std::u16string> GetHighlightGroupItems(int32_t& Current);
  void ListGroupClick(QObject* Item);
  void HighlightGroupClick(QObject* Item);
  void HistoryTestOpenHistory(int32_t Index);
  void HistoryTestOpenMaintainOpen(const std::u16string& FileName);
  void HistoryTestURLHistory(int32_t Index);

 private:
  void CreateSyntaxParsers();
  // A tree event off the main thread is not taken: the box is coloured
  // again from the main thread instead.
  bool OnOwnThread(TRegexBox Box);
  // Whether the action holds the text of the regex or replacement box (else
  // the box's tree is kept back until RegexBoxEdited).
  bool TextCopied(TRegexBox Box);
  // A box's syntax data frees its tree.
  void SyntaxParserTreeFreed(const TRegexTree* ATree);
  // Binds the group checks of a replacement colourer to a regex tree.
  void BindGroupChecks(TSyntaxParserRegexReplaceFlavored& Replace, const TRegexTree*& Bound, const TRegexTree* Tree);
  void BindTestCommands();
  // The Test panel's history menus call the Test commands.
  void BindTestHistoryMenus();
  // Stops what runs and starts a test thread of Kind (list all in Mode,
  // replace all, split) on a new test matcher; GroupIndex >= 0 lists that
  // group after group 0 of the compiled pattern without compiling first.
  void RunThreadCommand(uint8_t Kind, uint8_t Mode, int32_t GroupIndex, QObject* Sender);
  std::unique_ptr<TPatternMatcherVanto> NewTestMatcher() const;
  // Enables the Test commands by their rules.
  void UpdateTestActions();
  TVantoTestCommands& Commands();
  std::unique_ptr<TVantoTestCommands> test_commands_;

  struct THistoryEntry {
    std::u16string Label;
    std::unique_ptr<TVantoAction> Action;
  };
  // The label an entry gets: the action's caption when it has a
  // description, else the number label of Position.
  static std::u16string LabelFor(const TVantoAction& Action, int32_t Position);
  static std::unique_ptr<TVantoAction> NewDefaultAction();
  void Refill();
  void Show();
  void LoadHistorySettings(TMemIniFile& Ini, bool NoCommandLineAction);
  size_t Purpose() const { return static_cast<size_t>(FCurrentAction->Purpose) % 3; }

  void CreateHistoryMenus();
  void BindRegexUndoActions();
  void BindCreateActions();

  std::vector<QAction*> actions_;
  std::vector<std::function<void()>> update_handlers_;
  TUndo* regex_undo_ = nullptr;
  std::unique_ptr<TFileHistoryMenu> history_library_open_;
  IVantoMainWindow* window_ = nullptr;
  std::function<void()> new_instance_;

  TVantoAction* FCurrentAction = nullptr;
  std::vector<THistoryEntry> FHistoryList;
  bool FHighlight = true;
  bool FAutoUpdate = false;
  bool FAutoLineBreaks = true;
  TTestScope FTestScope = tsFile;
  TVantoFlavor FConvertTarget;
  TRegexOptionsFlavorChoice FConvertFlavorChoice = rofcDefault;
  bool FConvertFreeSpacing = false;
  bool FConvertStripComments = false;
  std::unique_ptr<TSyntaxParserVantoTest> FTestHighlighter;
  std::unique_ptr<TSyntaxParserRegexFlavored> syntax_parser_regex_;
  std::unique_ptr<TSyntaxParserRegexReplaceFlavored> syntax_parser_replace_;
  std::unique_ptr<TSyntaxParserRegexFlavored> syntax_parser_convert_regex_;
  std::unique_ptr<TSyntaxParserRegexReplaceFlavored> syntax_parser_convert_replace_;
  // The regex trees the replacement colourers' group checks read (not owned).
  const TRegexTree* replace_groups_ = nullptr;
  const TRegexTree* convert_replace_groups_ = nullptr;
  // The regex and the replacement box's trees kept back.
  std::array<bool, 2> trees_held_{};
  bool FShowNoMatch = false;
  bool FRegexModified = true;
  bool FCompileFailed = false;
  std::unique_ptr<TPattern> test_pattern_;
  std::unique_ptr<TPatternReplacement> test_replacement_;
  TSplitFlavorFlags split_behaviour_ = 0;
  std::array<TTestCommand, 3> FTestCommandHandler;
  std::array<QObject*, 3> FTestCommandItem{};
  std::array<int32_t, 3> FTestCommandTag{-1, -1, -1};
  std::u16string FLibraryFileName;

  void BindLiteralActions();
  void UpdateLiteralActions();
  void BindLibraryActions();
  void UpdateLibraryActions(bool CheckClipboard);
  bool clipboard_has_action_ = false;
  void library_modified();
  // Writes the library to the file, records its date and clears the
  // modified flag (raises on failure).
  void WriteLibrary(const std::u16string& FileName);
  std::unique_ptr<TVantoLibrary> FLibrary;
  double FLibraryFileDate = 0;
  std::unique_ptr<TSyntaxParserVantoTest> FLibraryTestHighlighter;
  std::unique_ptr<TFormHistoryMenu> library_history_dialog_;
  std::unique_ptr<TFormLibraryUse> library_use_form_;

  // The Convert panel's state (dm_vanto_convert.cpp).
  void ShowConversion();
  void SetConvertAcceptEnabled(bool On);
  std::u16string ConvertReplacement(const std::u16string& Replace, TRegexOptionsFlavored& SourceOptions,
                                    TRegexConverterGroupList& Groups, TRegexConverterErrorList* Lists[3]);
  std::unique_ptr<TSyntaxParserError> syntax_parser_convert_;
  std::unique_ptr<TRegexConverter> FRegexConverter;
  std::unique_ptr<TRegexReplaceConverter> FReplaceConverter;
  std::unique_ptr<TRegexOptionsFlavored> FConvertOptions;
  std::u16string FConvertedRegex, FConvertedReplace;
  int32_t FConvertedSplitLimit = 0;
  bool FConvertedSplitCapture = false;
  bool FConvertedSplitEmpty = false;
  bool FConvertClean = false;
  // A conversion with a result waits to be accepted.
  bool FConverted = false;
  std::u16string FConvertMessage, FConvertedRegexText, FConvertedReplaceText;
  IVantoClient* client_ = nullptr;
  TVantoAction* FLibrarySelection = nullptr;
};

}  // namespace vtq
