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
class TFileHistoryMenu;
class THistoryMenu;
class THttpClient;
class TKVFileEditorControl;
class TKVStringEditorControl;
class TMemIniFile;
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
  // Runs with every pass of the update handlers (UpdateActions).
  void AddUpdateHandler(std::function<void()> Handler) { update_handlers_.push_back(std::move(Handler)); }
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
  // Converts the current action for the Convert panel; the conversion itself
  // reaches OnConvert until the panel is there.
  void Convert();
  std::function<void()> OnConvert;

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
};

}  // namespace vtq
