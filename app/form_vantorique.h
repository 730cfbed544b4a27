#pragma once
// TFormVantorique: the main window. Its ten panels are dock widgets around a
// hidden central widget of no size; it loads its state from the settings
// file while it is created and writes it when it closes, and every key of
// the program passes its key dispatcher (an application event filter) before
// it reaches the focused control.
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "codegen/ui/dm_use.h"
#include "app/dm_vanto.h"
#include "app/vanto_options.h"
#include "shell/undo_dx.h"
#include "app/vanto_prefs.h"
#include "flavors/flavor_options.h"
#include "panels/test_host.h"
#include "filesearch/ui/grep_host.h"

class QAction;
class QCheckBox;
class QTableWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vtq {

class TCSCSList;
class TFormPrefs;
class TFormCompareFlavors;
class TFormVantoFlavors;
class IFlavorTemplates;

class TDMCreate;
class TKVEditorPrintPreview;
class TDMUse;
class TDockingLayoutMenu;
class TFileHistoryMenu;
class THistoryMenu;
class TFrameGREP;
class TRegexDebugView;
class TFrameForumDXUni;
class TUndoBase;
class TRegexTestResultEditor;
class THandOffServer;
class IAutomationWindow;
class THelpViewer;
class TDropVantoriqueHistory;
class TFormDataFormat;
class TKVEditorData;
class TKVEditorFile;
class TUndoBase;
class TKVFileEditorControl;
class TKVStringEditorControl;
class TMemIniFile;
class TMemoryStream;
class TStream;
class TSpinEditItem;
struct TOptionControls;

// Posted to the main window: refill the History list (after an in-place
// edit of a caption) and open the pending forum link.
inline constexpr QEvent::Type kHistoryRefreshEvent = static_cast<QEvent::Type>(1026);
inline constexpr QEvent::Type kOpenForumLinkEvent = static_cast<QEvent::Type>(1032);

class TFormVantorique : public QMainWindow, public IVantoMainWindow, public IVantoTestHost, public IUsePanel {
  Q_OBJECT

 public:
  // Panel order: the view buttons Alt+1 ... Alt+9 and Alt+0.
  enum TPanel : uint8_t { pRegex, pHistory, pCreate, pConvert, pTest, pDebug, pUse, pLibrary, pGREP, pForum };
  static constexpr int kPanelCount = 10;
  // The version of the tool-bar and docking files this program writes.
  static constexpr int32_t kLayoutVersion = 400;
  // Splitter minimum sizes of the panels' two parts.
  static constexpr int kSplitRegexMin = 45;
  static constexpr int kSplitterTestMin = 100;
  // The height of the test result view in a new window.
  static constexpr int kTestResultHeight = 100;

  explicit TFormVantorique(TDMVanto& Vanto, QWidget* Parent = nullptr);
  ~TFormVantorique() override;

  QDockWidget* Panel(TPanel Which) const { return panels_[Which]; }
  QAction* ViewButton(TPanel Which) const { return view_buttons_[Which]; }
  TVantoriquePrefs& Prefs() { return *prefs_; }
  TDMVanto& Vanto() { return vanto_; }
  int32_t ToolbarState() const { return FToolbarState; }
  int32_t LibraryIndex() const { return FLibraryIndex; }
  bool LayoutIsReady() const { return FLayoutReady; }
  // The dock panel that holds the keyboard focus, else the one last activated.
  QDockWidget* ActivePanel() const;

  // Named controls, for the handlers of later panels and for tests.
  TKVStringEditorControl* EditRegex() const { return edit_regex_; }
  TKVStringEditorControl* EditReplace() const { return edit_replace_; }
  QSplitter* SplitRegex() const { return split_regex_; }
  TKVFileEditorControl* EditTestSubject() const { return edit_test_subject_; }
  // The test subject's data, and the switch of its view to the hex editor.
  TKVEditorFile& TestSubjectData() const;
  void SetTestSubjectHex(bool Hex);
  // The result view of the Test panel, below the subject.
  TRegexTestResultEditor* TestResultView() const { return test_result_view_; }
  QListWidget* ListHistory() const { return list_history_; }
  QComboBox* Combo(const char* Name) const;
  QMenu* PopupOptions() const { return popup_options_; }
  QMenu* MenuView() const { return menu_view_; }
  QAction* ItemViewLockToolbars() const { return item_view_lock_toolbars_; }
  QToolBar* Bar(const char* Name) const;

  void LoadSettings();
  void WriteSettings(TMemIniFile& Ini);
  void SaveSettings() override;
  // Answers whether the session may end, after saving what it can.
  bool WMQueryEndSession();
  // The hand-off of a forum link from a second instance: the answer 0, 1 or
  // the window's token (above 1).
  uint64_t WMCopyData(uint64_t Code, const std::u16string& Link);
  // Opens PendingForumLink in the forum panel (message 1032).
  void WMOpenForumLink();
  // Where the forum panel takes a link; nothing until it is there.
  std::function<void(const std::u16string& Link)> OpenForumLink;
  const THandOffServer* HandOffServer() const { return hand_off_.get(); }

  // --- What the data module asks of the window ---
  void FillHistoryList() override;
  void ShowAction() override;
  void SetTestResultMessage(const std::u16string& Text) override;
  void ShowSearchTextError(const TCompileError& Error, bool InReplace) override;
  void SetTestHighlighting(bool On) override;
  TKVFileEditorControl* TestSubjectControl() override { return edit_test_subject_; }
  TRegexTestResultEditor* TestResultEditor() override { return test_result_view_; }
  TProxySettings* DownloadProxySettings() override;
  // The Convert panel, sending back and the boxes' pastes
  // (form_vantorique_convert_panel.cpp).
  void ShowConversion(const std::u16string& Message, const std::u16string& Regex,
                      const std::u16string& Replace) override;
  void ShowConvertPanel() override;
  void CloseMainWindow() override;
  void ReplaceBoxText(TRegexBox Box, const std::u16string& Text) override;
  // The Library panel (form_vantorique_library.cpp).
  void FillLibraryList(bool ApplyLookup, const TVantoAction* Select) override;
  void AddLibraryItem(const std::u16string& Caption, TVantoAction* Action) override;
  int32_t RemoveLibraryItem(const TVantoAction* Action) override;
  void SelectLibraryItem(int32_t Index) override;
  void ListLibraryClick() override;
  void SetLibraryName(const std::u16string& Name) override;
  void SetLibraryReadOnly(bool Ticked, bool Enabled) override;
  bool LibraryReadOnly() const override;
  bool LibraryItemShown() const override;
  bool LibraryItemSelected() const override;
  void ShowTestScope() override;
  std::u16string UseCode() const override;
  void ShowForumPanel() override;
  void FillLibraryParams();
  // The forum panel's log-in after the support form (tests replace it).
  std::function<void()> OnForumLogin;
  // The Library panel's controls, for tests.
  QListWidget* ListLibrary() const { return list_library_; }
  QLineEdit* EditLibraryLookup() const { return edit_library_lookup_; }
  QCheckBox* CheckLibraryReadOnly() const { return check_library_read_only_; }
  QLabel* LabelLibraryName() const { return label_library_name_; }
  QWidget* PanelLibraryItem() const { return panel_library_item_; }
  QSplitter* SplitterLibraryItem() const { return splitter_library_item_; }
  TKVStringEditorControl* EditLibraryDescription() const { return edit_library_description_; }
  TKVStringEditorControl* EditLibraryRegex() const { return edit_library_regex_; }
  QTableWidget* GridLibraryParam() const { return grid_library_param_; }
  TKVFileEditorControl* EditLibraryTest() const { return edit_library_test_; }
  TKVStringEditorControl* RegexBox(TRegexBox Box) override;

  // --- The Test panel's command buttons (form_vantorique_test.cpp) ---
  void CreateTestCommandButtons();
  // Rebuilds the List-all drop-down's group items.
  void BtnTestListAllPopup();

  // --- What the Test panel asks of the window ---
  void ShowMatchDetails(const TPatternGroupSaved* Groups, const std::u16string& Replacement, int32_t Number,
                        int32_t Count) override;
  bool ShowNonParticipatingGroups() override { return vanto_.ShowNoMatch(); }
  bool TestLineNumbers() override { return false; }
  IRegexTestResultPane* TestResultPane() override;
  void SelectTestSubject(int32_t From, int32_t To) override;
  void SelectRegexBox(int32_t From, int32_t To) override;
  void ShowRegexError(const std::u16string& Message, const std::u16string& HelpTopic, int32_t Start,
                      int32_t End) override;
  TRegexDebugView* DebugPanelView() override { return debug_view_.get(); }
  void ShowDebugPanel() override;
  TFrameGREP* FrameGREP() const { return frame_grep_; }
  // The program's help, where every Help button and help command opens it.
  THelpViewer& Help() const { return *help_; }
  // The regex and replacement boxes' edits: into the action, then the road
  // of one edit.
  void EditRegexDataChanged();
  void EditReplaceDataChanged();

  // Shows, activates and focuses a panel (the view buttons).
  void ShowPanel(TPanel Which);
  // Makes a panel the active one without moving the keyboard focus.
  void ActivatePanel(TPanel Which);
  void HideAllPanels();
  void ShowAllPanels();
  void ResetToolbars();
  void LayoutReady();
  void BtnViewRestoreClick();
  void BtnViewSideBySideClick();
  void BtnViewDualMonitorClick();
  void BtnViewDualMonitorSideClick();
  void BtnViewOffice2003Click();
  void ItemViewLockToolbarsClick();
  // Selects the item after the current one, or the first after the last.
  static void CycleCombo(QComboBox* Combo);
  // Focuses a tool-bar combo and opens its list.
  void DropCombo(QComboBox* Combo);

  // The size rules of the Regex panel (rule B).
  void PanelRegexResize();

  // The key dispatcher: true when the key was handled (and goes no further).
  bool BarManagerCheckShortCut(QKeyCombination Key);

  // --- Panel handlers (form_vantorique_handlers.cpp) ---
  // Refills the test subject's line-break combo.
  void UpdateTestLineBreaks() override;
  void ComboTestLineBreaksChange();
  void ComboTestScopeChange();
  void EditTestSubjectDataChanged();
  // Rebuilds the highlight pop-up's group items.
  void PopupTestHighlightPopup();
  QMenu* PopupTestHighlight() const;
  // The Create panel: its model and its two explanation trees.
  TDMCreate& DMCreateModule() const { return create_; }
  QTreeWidget* TreeCreate() const { return tree_create_; }
  QTreeWidget* TreeCreateReplace() const { return tree_create_replace_; }
  QSplitter* SplitterCreate() const { return splitter_create_; }
  QSplitter* SplitterTest() const { return split_test_; }
  // False when an explanation tree has the focus: the trees are then rebuilt at once.
  bool DelayTreeUpdate() const override;
  void TreeCreateClick();
  void TreeCreateReplaceClick();
  // A double click edits the node's token.
  void TreeCreateDblClick();
  void TreeCreateReplaceDblClick();
  // The regex box (or the regex tree) took the focus: the regex's insert
  // menu is shown, the replacement's hidden; the reverse for the replacement.
  void EditRegexEnter();
  void EditReplaceEnter();
  // The caret of a box moved: the tree's node at the caret is selected, and
  // the debugger's view marks the regex token there.
  void EditRegexCaretMoved();
  void EditReplaceCaretMoved();
  // Whether a regex token ending at the caret counts as the token there: at
  // the end of the text, or when a selection runs up to the caret from before.
  static bool PreferTokenBefore(int32_t Caret, int32_t TextEnd, int32_t SelectionFrom, int32_t SelectionTo);
  // The Create panel became active: the replacement tree takes the focus
  // when the replacement box had it last.
  void PanelCreateActivate();
  // The boxes' context menus: copy and paste unchanged.
  void ItemRegexCopyClick();
  void ItemRegexPasteClick();
  void ItemReplaceCopyClick();
  void ItemReplacePasteClick();
  QMenu* PopupRegex() const { return popup_regex_; }
  QMenu* PopupReplace() const { return popup_replace_; }
  // The insert-token menus of the Create panel's tool bar, and their items on it.
  QMenu* MenuInsertTokenRegex() const { return menu_insert_token_regex_; }
  QMenu* MenuInsertTokenReplace() const { return menu_insert_token_replace_; }
  QAction* MenuInsertTokenRegexItem() const;
  QAction* MenuInsertTokenReplaceItem() const;
  TRegexDebugView& DebugView() const { return *debug_view_; }
  // Delete and Insert in a tree; the others are left to the tree.
  void TreeCreateKeyUp(QTreeWidget* Tree, int Key, Qt::KeyboardModifiers Shift);
  // Moves the text of the tree's selected node to the drop target's start
  // (a target before it), end (after it) or the end of the box (no target).
  void MoveTreeToken(QTreeWidget* Tree, TKVStringEditorControl* Box, QTreeWidgetItem* Target);
  // The size rules of the panels with a tool-bar dock (rule A).
  void PanelTestResize();
  void PanelCreateResize();
  // The size rules of the panels whose lower part a purpose shows or hides,
  // once the splitters have placed the shown parts.
  void ResizeReplacementParts();
  // --- The Test panel's context menus (form_vantorique_subject_menus.cpp) ---
  // The test subject's undo list and its context menu, with the encoding
  // dialog (made on first use) and the hex switch.
  TUndoBase& UndoTestSubject() const { return *undo_test_subject_; }
  QMenu* PopupTestSubject() const { return popup_test_subject_; }
  QMenu* PopupTestResult() const { return popup_test_result_; }
  void PopupTestSubjectPopup();
  void PopupTestResultPopup();
  void ItemTestSubjectEncodingClick();
  void ItemTestSubjectHexClick();
  TFormDataFormat* FormDataFormat() const { return form_data_format_; }
  // Runs the encoding dialog modally (replaced by tests).
  std::function<bool(TFormDataFormat& Dialog, TKVEditorData& Data, bool& Convert, EncodingId& Encoding)>
      ExecuteDataFormat;
  // A caret move in the test subject selects the result line of its match.
  void EditTestSubjectCaretMoved();
  void ItemEditResultCopyClick();
  void ItemEditResultCopyAppendClick();
  void ItemEditResultSelectAllClick();
  // --- The regex options (form_vantorique_options.cpp) ---
  // Refreshes the purpose buttons, every option control and the option bars.
  void UpdateOptions();
  // Shows the controls of the action's purpose, then refreshes the options.
  void UpdatePurpose();
  void FillFlavorChoiceCombo(QComboBox* Combo, TRegexFlavor Flavor, TRegexOptionsFlavorChoice Choice);
  void RegexChanged();
  void ReplaceChanged();
  // Colours the regex box again after a change of how the regex parses.
  void ReparseRegex();
  // Called by the regex writer when an inserted token needs the option.
  void SetDotAll(bool Value);
  void SetMultiLine(bool Value);
  bool UpdatingOptions() const { return FUpdatingOptions; }
  // An option control's item by name: the tool-bar item of a combo or spin
  // edit, or the button itself (nullptr: no such item).
  QAction* OptionItem(const char* Name) const;
  TSpinEditItem* SpinSplitLimit() const;
  // The two-state combos' change handlers, by option.
  void TwoStateOptionChange(TTwoStateOption Option);
  void ComboOptionSplitLimitChange();
  void SpinSplitLimitCurChange();
  void SpinSplitLimitExit();
  void ComboOptionFlavorChoiceChange();
  void ComboOptionMultiLineBreaksChange();
  void BtnOptionFlavorChoiceClick(int Tag);
  void BtnOptionMultiLineBreaksClick(int Tag);
  void BtnOptionsResetClick();
  void BtnRegexPurposeClick(TRegexPurpose Purpose);
  void ComboLooseChange();
  void ComboCreateDetailChange();
  // Where the Use panel regenerates its code; nothing until it is there.
  std::function<void()> UseGenerate;

  // --- The preset menus (form_vantorique_menus.cpp) ---
  // The application, compare and convert-target lists, each selecting what
  // the action, the Create panel and the data module hold.
  void FillFlavorCombo();
  void FillCompareCombo();
  void FillConvertCombo();
  // The convert flavor choice, free-spacing and comments combos.
  void UpdateConvertOptions();
  // Refills the convert controls; Show shows and activates the Convert panel.
  void UpdateConvert(bool Show);
  // The quick copy and paste items of the preset's and the Use language's
  // string styles.
  void UpdateCopyPasteShortcuts();
  // The user chose an item of a preset list (item 0 opens the dialog).
  void SelectFlavorItem(int32_t Index);
  void SelectCompareItem(int32_t Index);
  void SelectConvertItem(int32_t Index);
  void ComboConvertFlavorChoiceChange();
  void ComboConvertFreeSpacingChange();
  void ComboConvertCommentsChange();
  // The preset dialog and the compare dialog: shown modally with the working
  // preset, which they change; true when confirmed. Not set: the dialogs are
  // not there yet, and item 0 changes nothing.
  std::function<bool(TVantoFlavor& Preset)> ExecuteFlavorsDialog;
  std::function<bool(TVantoFlavor& Preset)> ExecuteCompareDialog;
  // The main menu's Copy and Paste menus.
  QMenu* MenuMainCopy() const { return menu_main_copy_; }
  QMenu* MenuMainPaste() const { return menu_main_paste_; }

  // --- Shell components (form_vantorique_shell.cpp) ---
  TUndo& UndoRegex() const { return *undo_regex_; }
  QMenu* PopupRegexUndo() const { return popup_regex_undo_; }
  QMenu* PopupRegexRedo() const { return popup_regex_redo_; }
  TDockingLayoutMenu& DockingLayoutMenu() const { return *docking_layout_menu_; }
  // The sizes a docking layout keeps beside the dock file: the heights of the
  // replacement box, of the replacement tree, of the Convert panel's regex
  // part and replacement box, of the test result view, the width of the
  // library list and the heights of the library's description and test
  // subject. A size whose control is not there yet is kept as read.
  enum TExtraSize : uint8_t {
    esEditReplaceHeight,
    esTreeCreateReplaceHeight,
    esPanelConvertRegexHeight,
    esEditConvertReplaceHeight,
    esTestResultHeight,
    esLibraryListWidth,
    esLibraryDescriptionHeight,
    esLibraryTestHeight,
  };
  static constexpr int kExtraSizeCount = 8;
  int32_t ExtraSize(TExtraSize Which) const;
  void SetExtraSize(TExtraSize Which, int32_t Size);
  // In section Section
  // ("Form" for the window's own, "DockingLayout" + N for a saved layout).
  void DockingLayoutMenuExtraLoad(const std::u16string& Section);
  void DockingLayoutMenuExtraSave(const std::u16string& Section);
  // The forum panel gets its delete-message button's link again.
  void DockingLayoutMenuLayoutLoaded();
  // Large tool-bar icons follow BtnViewLargeIcons.
  void BtnViewLargeIconsClick();
  QAction* BtnViewLargeIcons() const { return btn_view_large_icons_; }
  bool LargeIcons() const;
  void SetLargeIcons(bool On);
  // Applies the preferences to the status bar, the colourers and every editor.
  void ApplySettings();
  // The preferences command: the dialog (made once), then on OK the settings
  // are saved and applied at once.
  void ActionMainPrefsExecute();
  TFormPrefs* FormPrefs() const { return form_prefs_.get(); }
  // The installed colouring schemes, read at the first use.
  TCSCSList& Schemes();

  // --- The Use panel (form_vantorique_use.cpp) ---
  TKVStringEditorControl* EditUse() const { return edit_use_; }
  QWidget* PanelUseParams() const { return panel_use_params_; }
  QLabel* LabelUseParam(int Row) const { return label_use_param_[Row]; }
  QComboBox* ComboUseParam(int Row) const { return combo_use_param_[Row]; }
  TUndoBase& UndoUse() const { return *undo_use_; }
  QMenu* PopupUse() const { return popup_use_; }
  void ShowUseParam(int32_t Row, bool Visible, const std::u16string& Name, const std::vector<std::u16string>& History,
                    const std::u16string& Value) override;
  void ShowUseFunctions(const std::vector<std::u16string>& Descriptions, int32_t Index) override;
  std::u16string UseFunctionText() const override;
  void SetUseCode(const std::u16string& Code) override;
  void UseTabsToSpaces() override;
  void SetUseCodeParser(TSyntaxParser* Parser) override;
  void ComboUseFunctionChange();
  void ComboUseParamChange(int Row);
  // Enables the code box's pop-up items before it opens.
  void PopupUsePopup();
  void ItemUseUndoClick();
  void ItemUseRedoClick();
  void ItemUseCutClick();
  // Copies the selection, or the whole code without one.
  void ItemUseCopyClick();
  void ItemUsePasteClick();
  void ItemUseDeleteClick();
  void ItemUseSelectAllClick();
  // The parameter rows in two columns; the right column's captions end at one x.
  void PanelUseResize();

  // --- The Convert panel (form_vantorique_convert_panel.cpp) ---
  static constexpr int kSplitterConvertMin = 90;
  static constexpr int kSplitConvertRegexMin = 45;
  TKVStringEditorControl* EditConvert() const { return edit_convert_; }
  QWidget* PanelConvertRegex() const { return panel_convert_regex_; }
  TKVStringEditorControl* EditConvertRegex() const { return edit_convert_regex_; }
  TKVStringEditorControl* EditConvertReplace() const { return edit_convert_replace_; }
  QSplitter* SplitterConvert() const { return splitter_convert_; }
  QSplitter* SplitConvertRegex() const { return split_convert_regex_; }
  // Rule A over the messages and the converted part, rule B inside the converted part.
  void PanelConvertResize();
  void PanelConvertRegexResize();

  // --- The GREP buttons (form_vantorique_grep.cpp) ---
  QToolButton* BtnGREP() const { return btn_grep_; }
  QToolButton* BtnGREPEdit() const { return btn_grep_edit_; }
  QMenu* PopupGREPAction() const { return popup_grep_action_; }
  // A preview at once where nothing is written, else the action drop-down.
  void BtnGREPClick();
  // The results file under the caret becomes the test subject, else the
  // external editors drop-down opens.
  void BtnGREPEditClick();

  // --- The forum tool bar's filter box (form_vantorique_forum.cpp) ---
  TFrameForumDXUni* FrameForum() const { return frame_forum_; }
  QLineEdit* EditForumFilter() const { return edit_forum_filter_; }
  void EditForumFilterEnter();
  void EditForumFilterCurChange();
  void EditForumFilterChange();

  // --- The forum's attach menu and attachments (form_vantorique_forum_attach.cpp) ---
  QMenu* MenuForumAttach() const { return menu_forum_attach_; }
  QMenu* MenuForumAttachTemplate() const { return menu_forum_attach_template_; }
  // Enables the items for what there is to attach.
  void MenuForumAttachPopup();
  // Each attaches one document of the program to the forum's current message.
  void BtnForumAttachActionClick();
  void BtnForumAttachTestClick();
  void BtnForumAttachLibraryClick();
  void BtnForumAttachGREPClick();
  // One item per template in the user's folder.
  void MenuForumAttachTemplatePopup();
  void ForumAttachTemplateClick(int32_t Index);
  // The clipboard's action as an action document (kind 102); none without one.
  std::unique_ptr<TMemoryStream> ForumAttachClipboard(int32_t& Kind, std::u16string& Details);
  // Opens the program's own kinds of attachment inside the program; false
  // leaves the attachment to the desktop.
  bool OpenForumAttachment(int32_t Kind, const std::u16string& FileName, const std::u16string& Details,
                           TMemoryStream& Stream);
  // Where the attach menu's documents go and whether they may (the forum
  // panel's AttachStream and CanAttach; tests replace them).
  std::function<void(std::unique_ptr<TMemoryStream> Stream, const std::u16string& Name, int32_t Kind,
                     const std::u16string& Details)>
      OnForumAttachStream;
  std::function<bool()> OnForumCanAttach;
  // The GREP panel's action written to and read from a stream, and whether
  // the panel holds one; unset, the GREP item stays disabled and GREP
  // attachments go to the desktop.
  std::function<void(TStream& Stream)> OnSaveGREPAction;
  std::function<void(TStream& Stream)> OnLoadGREPAction;
  std::function<bool()> OnGREPHoldsAction;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void CreatePanels();
  void CreateRegexPanel();
  void CreateHistoryPanel();
  void CreateTestPanel();
  // The Create panel's trees and the handlers of the panels' controls.
  void CreatePanelHandlers();
  void ShowTestLineBreaksNote(const char16_t* Note);
  void TreeClick(QTreeWidget* Tree, TKVStringEditorControl* Box);
  void CreateInsertMenus();
  void ShowInsertMenu(bool Replace);
  void ShowInsertMenuItems();
  void SizeRuleA(QWidget* Page, QSplitter* Split, QWidget* Dock, int Min);
  void SizeRuleB(QSplitter* Split, int Min);
  void LoadTestSubject(TMemIniFile& Ini);
  void WriteTestSubject(TMemIniFile& Ini);
  void CreateBars();
  void CreateMenus();
  void FormCreate();
  void FormShow();
  bool LoadLayoutFile(const std::u16string& FileName);
  void RegexRowSizes();
  void ResizeDock(QDockWidget* Dock, QDockWidget* Neighbour, int Size, Qt::Orientation Orientation);
  void SaveLayoutFile(const std::u16string& FileName);
  void DefaultDocking();
  void DockRegexRow();
  void DockMainWindowPart(bool TestInCreate);
  bool ExecuteAction(const char* Name);
  void ListHistorySelectItem();
  void ListHistoryEdited(QListWidgetItem* Item);
  TPanel PanelOf(const QDockWidget* Dock) const;
  QComboBox* AddCombo(QToolBar* Bar, const char* Name, std::initializer_list<const char16_t*> Items);
  void CreateOptionBars();
  // Shows one two-state option from its rule and value.
  void ShowOption(TTwoStateOption Option);
  void UpdateMultiLineBreaks();
  void UpdateSplitOptions();
  void PlaceSharedOptionItems(bool Toggles);
  // Preset menus.
  void CreateCopyPasteMenus(QMenu* Parent);
  void ConnectPresetCombos();
  void InsertStringStyleItems(TStringStyle Style, int RegexIndex, int ReplaceIndex, std::vector<QAction*>& Links,
                              const char16_t* Suffix);
  static void FreeLinks(std::vector<QAction*>& Links);
  // Shell components.
  void CreateShellComponents();
  void ApplyExtraSizes();
  void CreateTestContextMenus();
  // Later panels' controls.
  void CreateUsePanel();
  void CreateConvertPanel();
  void CreateLibraryPanel();
  void EditLibraryLookupChange();
  void EditLibraryDescriptionDataChanged();
  void GridLibraryParamSetEditText(int Row, int Column);
  void CheckLibraryReadOnlyClick();
  void PanelLibraryResize();
  void PanelLibraryItemResize();
  void SplitterLibraryItemMoved(int Index);
  // The position of a caption in the sorted list.
  int LibraryInsertIndex(const std::u16string& Caption) const;
  void CreateGREPBar();
  // The GREP panel's host, set once the preferences exist.
  class TGREPWindowHost;
  std::unique_ptr<IGREPHost> grep_host_;
  void SetupGREPPanel();
  void OpenCommandLineGREPFile();
  void CreateForumBars();
  void CreateForumAttachMenu(QToolBar* Bar);
  void ForumAttach(std::unique_ptr<TMemoryStream> Stream, const std::u16string& Name, int32_t Kind,
                   const std::u16string& Details);
  void OpenForumTestSubject(int32_t Kind, const std::u16string& Details, TMemoryStream& Stream);
  // Saves an attached template under a name the user confirms.
  void SaveForumTemplate(const std::u16string& FileName, TMemoryStream& Stream);
  // Prints the regex tree under Title through the print preview.
  void PrintTree(const std::u16string& Title);

  TDMVanto& vanto_;
  TDMUse& use_;
  TDMCreate& create_;
  std::unique_ptr<TVantoriquePrefs> prefs_;
  std::unique_ptr<TCSCSList> schemes_;
  std::unique_ptr<TFormPrefs> form_prefs_;
  // The presets and comparison dialogs, made on first use, and the Use
  // panel's languages as they see them.
  std::unique_ptr<TFormVantoFlavors> form_flavors_;
  std::unique_ptr<TFormCompareFlavors> form_compare_flavors_;
  std::unique_ptr<IFlavorTemplates> flavor_templates_;
  void SetupFlavorDialogs();
  std::unique_ptr<THelpViewer> help_;
  std::unique_ptr<TKVEditorPrintPreview> print_preview_;  // made on first use
  std::array<QDockWidget*, kPanelCount> panels_{};
  std::array<QAction*, kPanelCount> view_buttons_{};
  QToolBar* bar_view_ = nullptr;
  QDockWidget* active_panel_ = nullptr;
  TKVStringEditorControl* edit_regex_ = nullptr;
  TKVStringEditorControl* edit_replace_ = nullptr;
  QSplitter* split_regex_ = nullptr;
  TKVFileEditorControl* edit_test_subject_ = nullptr;
  TRegexTestResultEditor* test_result_view_ = nullptr;
  QSplitter* split_test_ = nullptr;
  TFrameGREP* frame_grep_ = nullptr;
  bool test_split_sized_ = false;
  QListWidget* list_history_ = nullptr;
  std::unique_ptr<TDropVantoriqueHistory> drop_history_;
  QMenu* popup_options_ = nullptr;
  QMenu* menu_view_ = nullptr;
  QAction* item_view_lock_toolbars_ = nullptr;
  QAction* btn_view_office2003_ = nullptr;
  QToolButton* btn_test_highlight_ = nullptr;
  TDockingLayoutMenu* docking_layout_menu_ = nullptr;
  std::unique_ptr<THandOffServer> hand_off_;
  // The automation's view of the window (form_vantorique_automation.cpp).
  std::unique_ptr<IAutomationWindow> automation_window_;
  void CreateAutomationControls();
  std::unique_ptr<TOptionControls> options_;
  QMenu* menu_main_copy_ = nullptr;
  QMenu* menu_main_paste_ = nullptr;
  std::vector<QAction*> FStyleLinks;
  std::vector<QAction*> FUseStyleLinks;
  std::unique_ptr<TUndo> undo_regex_;
  QMenu* popup_regex_undo_ = nullptr;
  QMenu* popup_regex_redo_ = nullptr;
  QAction* btn_view_large_icons_ = nullptr;
  std::unique_ptr<TUndoBase> undo_test_subject_;
  QMenu* popup_test_subject_ = nullptr;
  QMenu* popup_test_result_ = nullptr;
  TFormDataFormat* form_data_format_ = nullptr;
  std::array<int32_t, kExtraSizeCount> extra_sizes_{};
  std::array<bool, kExtraSizeCount> pending_extra_{};
  int32_t FToolbarState = 0;
  int32_t FLibraryIndex = -1;
  bool FFillingLibrary = false;
  bool FShowingLibraryItem = false;
  bool library_split_sized_ = false;
  QSplitter* splitter_library_list_ = nullptr;
  QWidget* panel_library_list_ = nullptr;
  QListWidget* list_library_ = nullptr;
  QLineEdit* edit_library_lookup_ = nullptr;
  QLabel* label_library_name_ = nullptr;
  QCheckBox* check_library_read_only_ = nullptr;
  QWidget* panel_library_item_ = nullptr;
  QSplitter* splitter_library_item_ = nullptr;
  TKVStringEditorControl* edit_library_description_ = nullptr;
  TKVStringEditorControl* edit_library_regex_ = nullptr;
  QTableWidget* grid_library_param_ = nullptr;
  TKVFileEditorControl* edit_library_test_ = nullptr;
  std::unique_ptr<TUndo> undo_library_description_;
  std::unique_ptr<TSyntaxParser> library_regex_colours_;
  bool FLayoutReady = false;
  bool FUpdatingLineBreaks = false;
  bool FTreeClicking = false;
  QTreeWidget* tree_create_ = nullptr;
  QTreeWidget* tree_create_replace_ = nullptr;
  QMenu* menu_insert_token_regex_ = nullptr;
  QMenu* menu_insert_token_replace_ = nullptr;
  QMenu* popup_regex_ = nullptr;
  QMenu* popup_replace_ = nullptr;
  std::unique_ptr<TRegexDebugView> debug_view_;
  QSplitter* splitter_create_ = nullptr;
  bool FUpdatingOptions = false;
  bool filling_history_ = false;
  bool shown_ = false;
  bool docking_loaded_ = false;
  bool office11_ = false;
  // The Use panel.
  TKVStringEditorControl* edit_use_ = nullptr;
  QWidget* panel_use_params_ = nullptr;
  std::array<QLabel*, kUseParamCount> label_use_param_{};
  std::array<QComboBox*, kUseParamCount> combo_use_param_{};
  std::unique_ptr<TUndoBase> undo_use_;
  QMenu* popup_use_ = nullptr;
  // The Convert panel.
  TKVStringEditorControl* edit_convert_ = nullptr;
  QWidget* panel_convert_regex_ = nullptr;
  TKVStringEditorControl* edit_convert_regex_ = nullptr;
  TKVStringEditorControl* edit_convert_replace_ = nullptr;
  QSplitter* splitter_convert_ = nullptr;
  QSplitter* split_convert_regex_ = nullptr;
  // The GREP buttons and the forum panel.
  QToolButton* btn_grep_ = nullptr;
  QToolButton* btn_grep_edit_ = nullptr;
  QMenu* popup_grep_action_ = nullptr;
  TFrameForumDXUni* frame_forum_ = nullptr;
  QLineEdit* edit_forum_filter_ = nullptr;
  bool FClearingForumFilter = false;
  QMenu* menu_forum_attach_ = nullptr;
  QMenu* menu_forum_attach_template_ = nullptr;
  QAction* btn_forum_attach_action_ = nullptr;
  QAction* btn_forum_attach_test_ = nullptr;
  QAction* btn_forum_attach_library_ = nullptr;
  QAction* btn_forum_attach_grep_ = nullptr;
};

// The attachment kinds the main window opens itself.
inline constexpr int32_t kForumKindText = 1;
inline constexpr int32_t kForumKindBinary = 2;
inline constexpr int32_t kForumKindSettings = 101;
inline constexpr int32_t kForumKindAction = 102;
inline constexpr int32_t kForumKindLibrary = 103;
inline constexpr int32_t kForumKindTemplate = 104;
inline constexpr int32_t kForumKindGREP = 105;
inline constexpr int32_t kForumKindTestSubject = 106;

// The details of a text attachment: an encoding identifier, then optionally
// a test scope identifier and the automatic line-break mode, joined by ";".
struct TForumAttachmentDetails {
  bool Matched = false;
  std::u16string Encoding, Scope, LineBreaks;
};
TForumAttachmentDetails ParseForumAttachmentDetails(const std::u16string& Details);

}  // namespace vtq
