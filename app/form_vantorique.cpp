/*
 * Builds the main window from dock panels, arranges them on request, and routes focus, resizes,
 * keys and posted events to the data modules and the panels. The constructor creates the panels
 * first, because bars, handlers and menus are then put into their pages; FormCreate joins
 * settings, help and callbacks last. The layout commands share one course: take the docks out,
 * dock them anew, show, size, reset the tool bars and size the top row again. Two flags,
 * FUpdatingOptions and filling_history_, keep edit handlers quiet while code fills the widgets.
 * Work that must wait for the current handler to end is posted and picked up in event().
 */
#include "app/automation_server.h"
#include "app/form_vantorique.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dm_create.h"
#include "codegen/ui/dm_use.h"
#include "app/dm_vanto.h"
#include "app/hand_off.h"
#include "app/messages.h"
#include "app/form_prefs.h"
#include "data/ui/form_vanto_flavors.h"
#include "app/program_globals.h"
#include "forum/forum_threads.h"
#include "forum/ui/frame_forum_uni.h"
#include "settings/ui/cscs_list.h"
#include "settings/ui/form_rarog_get_qt.h"
#include "app/qt_text.h"
#include "shell/docking_layout_menu.h"
#include "shell/help_viewer.h"
#include "app/size_rules.h"
#include "app/vanto_option_controls.h"
#include "app/vanto_files.h"
#include "data/ui/drop_vantorique_history.h"
#include "editor/controls/editor_control_qt.h"
#include "filesearch/model/file_search_prefs.h"
#include "editor/controls/print_preview_qt.h"
#include "app/action_icons.h"
#include "app/product_ad_form.h"
#include "app/command_line.h"
#include "filesearch/ui/frame_grep.h"
#include "panels/regex_debug_view.h"
#include "panels/test_result_pane_qt.h"
#include "editor/core/editor_shortcuts.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"

namespace vtq {

namespace {

// Name becomes the dock's object name and, with "Page" added, that of its page. Button names the
// action on the view bar, and Caption labels both the dock and that action.
struct TPanelRow {
  const char* Name;
  const char* Button;
  const char16_t* Caption;
};

// The row index is the TPanel value: CreatePanels pairs row i with panels_[i] and
// view_buttons_[i]. A row moved without the enum would give a dock the name and caption of another
// panel.
constexpr TPanelRow kPanelRows[TFormVantorique::kPanelCount] = {
    {"PanelRegex", "BtnViewRegex", kPanelRegexCaption},       {"PanelHistory", "BtnViewHistory", kPanelHistoryCaption},
    {"PanelCreate", "BtnViewCreate", kPanelCreateCaption},    {"PanelConvert", "BtnViewConvert", kPanelConvertCaption},
    {"PanelTest", "BtnViewTest", kPanelTestCaption},          {"PanelDebug", "BtnViewDebug", kPanelDebugCaption},
    {"PanelUse", "BtnViewUse", kPanelUseCaption},             {"PanelLibrary", "BtnViewLibrary", kPanelLibraryCaption},
    {"PanelGREP", "BtnViewGREP", kPanelGREPCaption},          {"PanelForum", "BtnViewForum", kPanelForumCaption},
};

// The folder of the saved docking layouts under the settings folder.
constexpr char16_t kLayoutsFolder[] = u"Kavrel/Vantorique 4";

// The key as the editor's bindings name it: the key code in the low byte,
// Shift, Ctrl and Alt above; 0 for a key the bindings cannot name.
TShortCut EditorShortCutOf(QKeyCombination Key) {
  const int key = Key.key();
  int code = 0;
  // Qt numbers A to Z and 0 to 9 by their ASCII values, which the bindings use as well, so Key_A
  // passes through as 0x41.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    code = key;
  else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    code = 0x70 + (key - Qt::Key_F1);
  else {
    struct TKeyCode {
      int Key, Code;
    };
    // Keys outside the runs above are translated one by one: Qt's Key_Left is 0x01000012, the
    // bindings' is 0x25. Keypad Enter is Key_Enter, not Key_Return, so it is not found here and
    // the result is 0.
    static constexpr TKeyCode kCodes[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},    {Qt::Key_Return, 0x0D},  {Qt::Key_Escape, 0x1B},
        {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
        {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},   {Qt::Key_Up, 0x26},      {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28},      {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},  {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BracketRight, 0xDD}};
    for (const TKeyCode& k : kCodes)
      if (k.Key == key) code = k.Code;
  }
  // Leaving here keeps a key without a code at exactly 0. Otherwise Ctrl with such a key would
  // give the bare scCtrl flag, which IsEditorShortCut's zero test would let through.
  if (!code) return 0;
  const Qt::KeyboardModifiers mods = Key.keyboardModifiers();
  // Ctrl+Shift+Z becomes 0x5A with scShift and scCtrl added. Modifiers other than these three,
  // such as the keypad flag, are dropped.
  return static_cast<TShortCut>(code | (mods & Qt::ShiftModifier ? scShift : 0) |
                                (mods & Qt::ControlModifier ? scCtrl : 0) | (mods & Qt::AltModifier ? scAlt : 0));
}

// Tells BarManagerCheckShortCut which keys to leave to a focused text box. The bindings are read
// anew on each call, so a changed binding counts at once.
bool IsEditorShortCut(TShortCut ShortCut) {
  // Zero stands for a key without a code; if a binding held 0 as well, the loop would report a
  // match for it.
  if (!ShortCut) return false;
  const TKVEditorShortCuts& s = EditorShortCuts();
  for (TShortCut bound :
       {s.Undo, s.Redo, s.Cut, s.CutAppend, s.Copy, s.CopyAppend, s.Paste, s.PasteSwap, s.SelectAll, s.DeleteLine,
        s.DuplicateLine, s.BeginSelection, s.EndSelection, s.ExpandSelection, s.DuplicateSelection, s.MoveSelection,
        s.SwapSelections, s.ClearSelection, s.GoToSelectionStart, s.GoToSelectionEnd, s.GoToPrevEditPos,
        s.InstantSearchDown, s.InstantSearchUp, s.GoToBracket, s.SelectToBracket, s.InsertBracket})
    if (bound == ShortCut) return true;
  return false;
}

// A page of a dock panel: an optional tool bar on top, then the contents.
QWidget* NewPage(QDockWidget* Dock, const char* Name) {
  auto* page = new QWidget(Dock);
  page->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Page"));
  // ShowPanel gives the focus to the page, so the page must accept it; where a focus proxy is set
  // later, the focus goes on to that box.
  page->setFocusPolicy(Qt::StrongFocus);
  // NewPanelBar and CreateBars cast a page's layout to QVBoxLayout, so a page has to keep this
  // kind of layout.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Dock->setWidget(page);
  return page;
}

// The bar's parent is the page, not the window. ResetToolbars and ItemViewLockToolbarsClick go by
// that parent and so leave the panels' own bars in place.
QToolBar* NewPanelBar(QWidget* Page, const char* Name) {
  auto* bar = new QToolBar(Page);
  bar->setObjectName(QString::fromLatin1(Name));
  // The dock sits on top of the panel's parts.
  static_cast<QVBoxLayout*>(Page->layout())->insertWidget(0, bar);
  return bar;
}

}  // namespace

// DMUse() and DMCreate() are dereferenced in the initialiser list, so both data modules must exist
// before the window is made.
TFormVantorique::TFormVantorique(TDMVanto& Vanto, QWidget* Parent)
    : QMainWindow(Parent), vanto_(Vanto), use_(*DMUse()), create_(*DMCreate()) {
  setObjectName(ToQString(kMainWindowClassName));
  setWindowTitle(ToQString(kAppTitle));
  setMinimumSize(640, 480);
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainDockSite"));
  // A central widget without size leaves the whole client area to the docks.
  central->setFixedSize(0, 0);
  central->hide();
  setCentralWidget(central);
  // DockRegexRow splits one dock area both ways, a row inside a column, which Qt allows only with
  // nesting on.
  setDockNestingEnabled(true);
  // Layout commands size the panels at once, not through an animation.
  setAnimated(false);
  setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);

  // Comes first because the calls below add bars and controls to the pages made here, and
  // CreateMenus reuses the actions in view_buttons_.
  CreatePanels();
  CreateBars();
  CreatePanelHandlers();
  CreateUsePanel();
  CreateConvertPanel();
  CreateLibraryPanel();
  CreateGREPBar();
  CreateForumBars();
  CreateMenus();
  CreateShellComponents();
  CreateTestCommandButtons();
  CreateTestContextMenus();
  DefaultDocking();
  CreateAutomationControls();
  FormCreate();
  SetVantoTestHost(this);
  hand_off_ = std::make_unique<THandOffServer>(
      [this](uint64_t Code, const std::u16string& Link) { return WMCopyData(Code, Link); }, nullptr);
  // Installed on the application, so eventFilter also sees events of objects outside this window
  // and has to sort them by Watched. It comes after the creation steps because the filter uses the
  // widgets they make.
  qApp->installEventFilter(this);
  // The library is read again when its file changed while the program was
  // in the background, and saved when the program goes there.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
    if (State == Qt::ApplicationActive)
      vanto_.ReloadLibraryIfChanged();
    else if (State == Qt::ApplicationInactive)
      vanto_.AutoSaveLibrary();
  });
  // Qt emits this when the desktop session is about to end; a false answer from WMQueryEndSession
  // asks the session manager to call that off.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& Manager) {
    if (!WMQueryEndSession()) Manager.cancel();
  });
}

// The window's members go before the QMainWindow destructor deletes the child widgets, so the
// widgets outlive what the unique_ptr members hold. Pointers into such objects, and callbacks that
// capture this, are therefore cleared here first.
TFormVantorique::~TFormVantorique() {
  // Has to precede the teardown: the focus moves while children are deleted, and those events
  // would otherwise run handlers of a window that is half gone.
  qApp->removeEventFilter(this);
  // The global is reset only while it still points at this window's settings, so that an object
  // set by someone else in the meantime stays in place.
  if (prefs_ && &FileSearchPrefs() == prefs_.get()) SetFileSearchPrefs(nullptr);
  TFormRAROGet::ProxySettingsEditor = nullptr;
  // The test is stopped before its subject loses the colourer and the undo object below.
  vanto_.StopTest(false);
  if (edit_test_subject_) edit_test_subject_->SetSyntaxParser(nullptr);
  // The boxes' trees go with their colouring, while the windows that show
  // what points into them are still there.
  for (TKVStringEditorControl* box : {edit_regex_, edit_replace_, edit_convert_regex_, edit_convert_replace_,
                                      edit_convert_, edit_library_regex_})
    if (box) box->SetSyntaxParser(nullptr);
  if (edit_library_test_) edit_library_test_->SetSyntaxParser(nullptr);
  // The boxes let go of their undo object before it goes.
  vanto_.SetRegexUndo(nullptr);
  for (TKVStringEditorControl* box : {edit_regex_, edit_replace_}) box->SetUndo(nullptr);
  if (edit_library_description_) edit_library_description_->SetUndo(nullptr);
  undo_regex_.reset();
  if (edit_test_subject_) edit_test_subject_->SetUndo(nullptr);
  if (edit_use_) edit_use_->SetUndo(nullptr);
  use_.SetPanel(nullptr);
  // The focus moves while the children go: the filter box's handlers must
  // not reach the window any more.
  if (edit_forum_filter_) {
    // findChild gives nullptr when there is no such object, and deleting nullptr does nothing.
    delete edit_forum_filter_->findChild<QObject*>(QStringLiteral("EditForumFilterEnter"));
    QObject::disconnect(edit_forum_filter_, nullptr, this, nullptr);
  }
  // Another window may have become the host since; then its registration is left alone.
  if (VantoTestHost() == this) SetVantoTestHost(nullptr);
  vanto_.SetMainWindow(nullptr);
  // These callbacks capture this, while vanto_ is a reference to an object that lives on after the
  // window.
  vanto_.OnHelpTopic = nullptr;
  vanto_.OnPrintTree = nullptr;
  InstallProductAdHook(nullptr);
}

// --- Creation ---

void TFormVantorique::CreatePanels() {
  bar_view_ = addToolBar(QString());
  bar_view_->setObjectName(QStringLiteral("BarView"));
  for (int i = 0; i < kPanelCount; ++i) {
    const TPanelRow& row = kPanelRows[i];
    auto* dock = new QDockWidget(ToQString(row.Caption), this);
    dock->setObjectName(QString::fromLatin1(row.Name));
    panels_[i] = dock;
    // One action serves twice: CreateMenus adds the same object to the View menu, so text, icon
    // and enabled state agree in both places.
    auto* button = bar_view_->addAction(ToQString(row.Caption));
    button->setObjectName(QString::fromLatin1(row.Button));
    connect(button, &QAction::triggered, this, [this, i] { ShowPanel(static_cast<TPanel>(i)); });
    view_buttons_[i] = button;
  }
  // The regex and history pages are made inside these two calls, and the loop below makes the
  // pages from pCreate on. This works because pRegex and pHistory come before pCreate in the enum.
  CreateRegexPanel();
  CreateHistoryPanel();
  for (int i = pCreate; i < kPanelCount; ++i) NewPage(panels_[i], kPanelRows[i].Name);
  // Needs the page of pTest from the loop above, as the GREP frame after it needs the page of
  // pGREP.
  CreateTestPanel();
  frame_grep_ = new TFrameGREP(panels_[pGREP]->widget());
  panels_[pGREP]->widget()->layout()->addWidget(frame_grep_);
  // The frame works on the Regex panel's own two boxes, which exist since CreateRegexPanel ran
  // above.
  frame_grep_->SetSearchTextBoxes(edit_regex_, edit_replace_);
}

void TFormVantorique::CreateRegexPanel() {
  QWidget* page = NewPage(panels_[pRegex], "PanelRegex");
  split_regex_ = new QSplitter(Qt::Vertical, page);
  split_regex_->setObjectName(QStringLiteral("SplitRegex"));
  // Dragging the handle can make a box small but cannot fold it away.
  split_regex_->setChildrenCollapsible(false);
  edit_regex_ = new TKVStringEditorControl(split_regex_);
  edit_regex_->setObjectName(QStringLiteral("EditRegex"));
  edit_replace_ = new TKVStringEditorControl(split_regex_);
  edit_replace_->setObjectName(QStringLiteral("EditReplace"));
  // The panel's size rule keeps both boxes usable; the boxes claim no
  // minimum of their own.
  for (TKVStringEditorControl* box : {edit_regex_, edit_replace_}) box->setMinimumHeight(1);
  split_regex_->addWidget(edit_regex_);
  split_regex_->addWidget(edit_replace_);
  page->layout()->addWidget(split_regex_);
  // The page hands its focus to the regex box, so ShowPanel(pRegex) leaves the user ready to type
  // there.
  page->setFocusProxy(edit_regex_);
  // Resize events of the dock reach eventFilter this way, which then calls PanelRegexResize to
  // apply the size rule to the splitter.
  panels_[pRegex]->installEventFilter(this);
  edit_regex_->OnDataChanged = [this] { EditRegexDataChanged(); };
  edit_replace_->OnDataChanged = [this] { EditReplaceDataChanged(); };
  edit_regex_->SetSyntaxParser(&vanto_.SyntaxParserRegex());
  edit_replace_->SetSyntaxParser(&vanto_.SyntaxParserReplace());
}

void TFormVantorique::CreateHistoryPanel() {
  QWidget* page = NewPage(panels_[pHistory], "PanelHistory");
  list_history_ = new QListWidget(page);
  list_history_->setObjectName(QStringLiteral("ListHistory"));
  // A label can be edited by a double click or the edit key; the finished edit arrives in
  // ListHistoryEdited through itemChanged.
  list_history_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  page->layout()->addWidget(list_history_);
  page->setFocusProxy(list_history_);
  // Must exist before the filter is put on the viewport, because the mouse branch of eventFilter
  // calls drop_history_.
  drop_history_ = std::make_unique<TDropVantoriqueHistory>(list_history_, vanto_);
  // Qt delivers the mouse events of an item view to its viewport, so a filter on the list itself
  // would not see them.
  list_history_->viewport()->installEventFilter(this);
  // Both signals also fire while FillHistoryList rebuilds the list; their handlers return early
  // then because filling_history_ is set.
  connect(list_history_, &QListWidget::currentRowChanged, this, [this] { ListHistorySelectItem(); });
  connect(list_history_, &QListWidget::itemChanged, this, &TFormVantorique::ListHistoryEdited);
}

// The test subject above the result view, 100 pixels high at first.
void TFormVantorique::CreateTestPanel() {
  QWidget* page = panels_[pTest]->widget();
  auto* split = new QSplitter(Qt::Vertical, page);
  split->setObjectName(QStringLiteral("SplitterTest"));
  split->setChildrenCollapsible(false);
  edit_test_subject_ = new TKVFileEditorControl(split);
  edit_test_subject_->setObjectName(QStringLiteral("EditTestSubject"));
  test_result_view_ = new TRegexTestResultEditor(split);
  test_result_view_->setObjectName(QStringLiteral("TestResult"));
  test_result_view_->setAccessibleName(ToQString(kTestResultCaption));
  for (QWidget* part : {static_cast<QWidget*>(edit_test_subject_), static_cast<QWidget*>(test_result_view_)})
    part->setMinimumHeight(1);
  split->addWidget(edit_test_subject_);
  split->addWidget(test_result_view_);
  // When the panel grows or shrinks, the subject takes up the difference and the result view keeps
  // its height.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  // The first resize with a real height lets eventFilter give the result view its starting height;
  // before that there is no height to divide.
  split->installEventFilter(this);
  split_test_ = split;
  page->layout()->addWidget(split);
  page->setFocusProxy(edit_test_subject_);
}

TKVEditorFile& TFormVantorique::TestSubjectData() const { return *edit_test_subject_->File(); }

void TFormVantorique::SetTestSubjectHex(bool Hex) { edit_test_subject_->SetHexEditor(Hex); }

QComboBox* TFormVantorique::AddCombo(QToolBar* Bar, const char* Name, std::initializer_list<const char16_t*> Items) {
  auto* combo = new QComboBox(Bar);
  combo->setObjectName(QString::fromLatin1(Name));
  for (const char16_t* item : Items) combo->addItem(ToQString(item));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // addWidget returns the action that wraps the box. In a QToolBar a widget is shown or hidden
  // through that action, so it gets a name of its own: ComboFlavor's is ComboFlavorItem.
  Bar->addWidget(combo)->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Item"));
  return combo;
}

// Searches the window's descendants at all depths by object name, so a name must be unique. An
// unknown name gives nullptr, which CycleCombo and DropCombo accept.
QComboBox* TFormVantorique::Combo(const char* Name) const {
  return findChild<QComboBox*>(QString::fromLatin1(Name));
}

QToolBar* TFormVantorique::Bar(const char* Name) const { return findChild<QToolBar*>(QString::fromLatin1(Name)); }

void TFormVantorique::CreateBars() {
  // A name the data module does not know adds nothing to the bar and raises no error.
  auto link = [this](QToolBar* Bar, const char16_t* Name) {
    if (QAction* action = vanto_.FindAction(Name)) Bar->addAction(action);
  };
  QToolBar* bar_mode = new QToolBar(this);
  bar_mode->setObjectName(QStringLiteral("BarMode"));
  addToolBar(Qt::TopToolBarArea, bar_mode);
  AddCombo(bar_mode, "ComboFlavor", {});
  AddCombo(bar_mode, "ComboLoose", {kLooseHelpful, kLooseStrict});

  QToolBar* bar_history = new QToolBar(this);
  bar_history->setObjectName(QStringLiteral("BarHistory"));
  addToolBar(Qt::TopToolBarArea, bar_history);
  for (const char16_t* name : {u"ActionHistoryAdd", u"ActionHistoryDel", u"ActionHistoryUp", u"ActionHistoryDown"})
    link(bar_history, name);

  QToolBar* bar_create = NewPanelBar(panels_[pCreate]->widget(), "BarCreate");
  AddCombo(bar_create, "ComboCreateDetail", {kCreateDetailSummary, kCreateDetailDetailed});
  AddCombo(bar_create, "ComboCompare", {});
  for (const char* name : {"ActionExport", "ActionExportClipboard"})
    if (QAction* action = create_.FindAction(name)) bar_create->addAction(action);

  QToolBar* bar_convert = NewPanelBar(panels_[pConvert]->widget(), "BarConvert");
  AddCombo(bar_convert, "ComboConvert", {});
  AddCombo(bar_convert, "ComboConvertFlavorChoice", {kFlavorChoiceDefault});
  AddCombo(bar_convert, "ComboConvertFreeSpacing", {});
  AddCombo(bar_convert, "ComboConvertComments", {kConvertKeepComments, kConvertStripComments});
  link(bar_convert, u"ActionConvertAccept");

  QToolBar* bar_test = NewPanelBar(panels_[pTest]->widget(), "BarTest");
  for (const char16_t* name : {u"ActionTestOpen", u"ActionTestSave", u"ActionTestFindFirst", u"ActionTestFindNext",
                               u"ActionTestShowPrev", u"ActionTestShowNext", u"ActionTestListAll"})
    link(bar_test, name);
  btn_test_highlight_ = new QToolButton(bar_test);
  btn_test_highlight_->setObjectName(QStringLiteral("BtnTestHighlight"));
  btn_test_highlight_->setDefaultAction(vanto_.FindAction(u"ActionTestHighlight"));
  // A click on the button runs its default action, while the arrow beside it opens the menu; F5
  // opens the same menu.
  btn_test_highlight_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* popup_highlight = new QMenu(btn_test_highlight_);
  popup_highlight->setObjectName(QStringLiteral("PopupTestHighlight"));
  btn_test_highlight_->setMenu(popup_highlight);
  bar_test->addWidget(btn_test_highlight_);
  AddCombo(bar_test, "ComboTestScope", {kTestScopeFile, kTestScopePage, kTestScopeLine});
  AddCombo(bar_test, "ComboTestLineBreaks", {});

  QToolBar* bar_use = NewPanelBar(panels_[pUse]->widget(), "BarUse");
  AddCombo(bar_use, "ComboUseFunction", {});
  link(bar_use, u"ActionUseCopy");

  QToolBar* bar_library = NewPanelBar(panels_[pLibrary]->widget(), "BarLibrary");
  for (const char16_t* name : {u"ActionLibraryNew", u"ActionLibraryOpen", u"ActionLibrarySave"})
    link(bar_library, name);
  for (int i = pCreate; i < kPanelCount; ++i) {
    auto* layout = static_cast<QVBoxLayout*>(panels_[i]->widget()->layout());
    // The stretch takes the free height and so keeps a page's tool bar at the top. On the Test
    // page it would take that height from the splitter.
    if (i != pLibrary && i != pTest) layout->addStretch(1);
  }

  CreateOptionBars();

  FillFlavorCombo();
  ConnectPresetCombos();
}

void TFormVantorique::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("BarMain"));
  // Picks the actions by their "category" property, in the order Actions() lists them. An action
  // with a matching category therefore appears in its menu without a change here.
  auto category_menu = [this](QMenu* Menu, QStringView Category) {
    for (QAction* action : vanto_.Actions())
      if (action->property("category").toString() == Category) Menu->addAction(action);
  };
  struct TMenuRow {
    const char* Name;
    const char16_t* Caption;
    const char16_t* Category;
  };
  const TMenuRow rows[] = {
      {"MenuRegex", kMenuRegex, u"Regex"},       {"MenuHistory", kMenuHistory, u"History"},
      {"MenuCreate", kMenuCreate, u"Create"},    {"MenuConvert", kMenuConvert, u"Convert"},
      {"MenuTest", kMenuTest, u"Test"},          {"MenuUse", kMenuUse, u"Use"},
      {"MenuLibrary", kMenuLibrary, u"Library"}, {"MenuTools", kMenuTools, u"Main"},
  };
  for (const TMenuRow& row : rows) {
    QMenu* menu = bar->addMenu(ToQString(row.Caption));
    menu->setObjectName(QString::fromLatin1(row.Name));
    category_menu(menu, row.Category);
    // The copy and paste submenus go to the end of the Regex menu, after its own actions.
    if (QStringView(row.Category) == u"Regex") CreateCopyPasteMenus(menu);
  }

  menu_view_ = bar->addMenu(ToQString(kMenuView));
  menu_view_->setObjectName(QStringLiteral("MenuView"));
  for (QAction* button : view_buttons_) menu_view_->addAction(button);
  menu_view_->addSeparator();
  auto add = [this](const char* Name, const char16_t* Caption, void (TFormVantorique::*Handler)()) {
    QAction* item = menu_view_->addAction(ToQString(Caption));
    item->setObjectName(QString::fromLatin1(Name));
    // triggered fires when the user picks the item, not when code calls setChecked. ResetToolbars
    // therefore has to call ItemViewLockToolbarsClick itself after ticking the item.
    connect(item, &QAction::triggered, this, Handler);
    return item;
  };
  add("BtnViewRestore", kViewRestore, &TFormVantorique::BtnViewRestoreClick);
  add("BtnViewSideBySide", kViewSideBySide, &TFormVantorique::BtnViewSideBySideClick);
  add("BtnViewDualMonitor", kViewDualMonitor, &TFormVantorique::BtnViewDualMonitorClick);
  add("BtnViewDualMonitorSide", kViewDualMonitorSide, &TFormVantorique::BtnViewDualMonitorSideClick);
  QMenu* layouts = menu_view_->addMenu(ToQString(kViewLayouts));
  layouts->setObjectName(QStringLiteral("MenuViewLayouts"));
  menu_view_->addSeparator();
  btn_view_office2003_ = add("BtnViewOffice2003", kViewOffice2003, &TFormVantorique::BtnViewOffice2003Click);
  btn_view_office2003_->setCheckable(true);
  item_view_lock_toolbars_ =
      add("ItemViewLockToolbars", kViewLockToolbars, &TFormVantorique::ItemViewLockToolbarsClick);
  item_view_lock_toolbars_->setCheckable(true);
  item_view_lock_toolbars_->setChecked(true);

  QMenu* help = bar->addMenu(ToQString(kMenuHelp));
  help->setObjectName(QStringLiteral("MenuHelp"));
  category_menu(help, u"Help");

  docking_layout_menu_ = new TDockingLayoutMenu(this);
  docking_layout_menu_->setObjectName(QStringLiteral("DockingLayoutMenu"));
  docking_layout_menu_->Folder = kLayoutsFolder;
  // Saved layouts leave the tool bars out until the user unlocks them; ItemViewLockToolbarsClick
  // then turns this on.
  docking_layout_menu_->SaveBars = false;
  docking_layout_menu_->SetMenu(layouts);
  docking_layout_menu_->SaveDockToFile = [this](const std::u16string& File) { SaveLayoutFile(File); };
  docking_layout_menu_->LoadDockFromFile = [this](const std::u16string& File) { LoadLayoutFile(File); };
  // Docks and bars are stored and read through the same pair of functions, so a change to either
  // function affects both.
  docking_layout_menu_->SaveBarsToFile = [this](const std::u16string& File) { SaveLayoutFile(File); };
  docking_layout_menu_->LoadBarsFromFile = [this](const std::u16string& File) { LoadLayoutFile(File); };
}

void TFormVantorique::FormCreate() {
  // The help pages lie beside the program, in the folder named like it with
  // the extension ".help"; the data module's help commands and the GREP
  // panel's error display open them.
  help_ = std::make_unique<THelpViewer>(ChangeFileExt(ProgramPath(), u".help"));
  SetupFlavorDialogs();
  vanto_.OnHelpTopic = [this](const std::u16string& Topic) { help_->ShowTopic(Topic); };
  // Goes through vanto_.OnHelpTopic at the time of the call, not through a copy, so it follows the
  // callback when that is replaced or cleared.
  frame_grep_->OnHelpTopic = [this](const std::u16string& Topic) {
    if (vanto_.OnHelpTopic) vanto_.OnHelpTopic(Topic);
  };
  vanto_.OnPrintTree = [this](const std::u16string& Title) { PrintTree(Title); };
  // The panels that cannot reach a companion product show its dialog.
  InstallProductAdHook([this] { return vanto_.WebHost; });
  // The images of the actions, on the tool bars and in the menus.
  InstallIconTheme();
  ApplyActionIcons([this](const char* Name) {
    QAction* action = vanto_.FindAction(QString::fromLatin1(Name));
    return action ? action : create_.FindAction(Name);
  });
  // The object has to stay at this address while the window lives: the file-search settings and
  // the forum frame below get pointers into it, and DownloadProxySettings hands one out.
  prefs_ = std::make_unique<TVantoriquePrefs>();
  SetupGREPPanel();
  prefs_->SetDefaults();
  // The file-search actions take their backup defaults and context limit
  // from these settings.
  SetFileSearchPrefs(prefs_.get());
  if (frame_forum_) frame_forum_->ProxySettings = &prefs_->ProxySettings;
  if (QAction* action = vanto_.FindAction(u"ActionMainPrefs"))
    connect(action, &QAction::triggered, this, [this] { ActionMainPrefsExecute(); });
  vanto_.SetMainWindow(this);
  FillHistoryList();
  TestSubjectData().Reset(encUtf16le);
  FLibraryIndex = -1;
  // The prefix matches both dual-monitor commands, BtnViewDualMonitor and BtnViewDualMonitorSide.
  // The screens are counted once, at start; a monitor connected later does not enable the items.
  for (QAction* item : menu_view_->actions())
    if (item->objectName().startsWith(QStringLiteral("BtnViewDualMonitor")) && QGuiApplication::screens().size() < 2)
      item->setEnabled(false);
  LoadSettings();
  {
    // The earlier value is put back afterwards, not plain false, so this block stays correct if it
    // runs while the flag is already set.
    const bool updating = FUpdatingOptions;
    FUpdatingOptions = true;
    FillConvertCombo();
    UpdateConvertOptions();
    FUpdatingOptions = updating;
  }
  ApplySettings();
}

// The default layout: Create fills the site, Regex on top with History on
// its right, the other panels as pages of Create's tab group.
void TFormVantorique::DefaultDocking() {
  // The docks are taken out, docked while hidden and shown together at the end, so the new layout
  // does not depend on the old one.
  HideAllPanels();
  DockMainWindowPart(true);
  ShowAllPanels();
  // Tabbed docks share one place and only the front one is seen; this brings Create to the front
  // of its group.
  panels_[pCreate]->raise();
}

// Regex on top of Create, History right of Regex: all in one dock area, so
// that the area's splitters share the whole height (the central widget has
// no size).
void TFormVantorique::DockRegexRow() {
  // The vertical split must come first: it makes two rows, and the horizontal split then divides
  // the upper one. The other way round, Create would lie under Regex alone, with History beside
  // both.
  addDockWidget(Qt::TopDockWidgetArea, panels_[pRegex]);
  splitDockWidget(panels_[pRegex], panels_[pCreate], Qt::Vertical);
  splitDockWidget(panels_[pRegex], panels_[pHistory], Qt::Horizontal);
}

// Create, Regex and History as every layout docks them; Create's tab group
// takes the other panels of the main window.
void TFormVantorique::DockMainWindowPart(bool TestInCreate) {
  DockRegexRow();
  // With false, pTest, pGREP and pForum are left undocked, and the caller has to place them, as
  // BtnViewDualMonitorClick does.
  if (TestInCreate) {
    for (TPanel p : {pConvert, pTest, pDebug, pUse, pLibrary, pGREP, pForum})
      tabifyDockWidget(panels_[pCreate], panels_[p]);
  } else {
    for (TPanel p : {pConvert, pDebug, pUse, pLibrary}) tabifyDockWidget(panels_[pCreate], panels_[p]);
  }
}

// Taking a dock out of the layout hides it but does not delete it, so it can be docked again and
// then needs ShowAllPanels. Floating is switched off first, so a dock that was a window of its own
// starts the next layout docked.
void TFormVantorique::HideAllPanels() {
  for (QDockWidget* dock : panels_) dock->hide();
  for (QDockWidget* dock : panels_) {
    dock->setFloating(false);
    removeDockWidget(dock);
  }
}

void TFormVantorique::ShowAllPanels() {
  for (QDockWidget* dock : panels_) dock->show();
}

void TFormVantorique::ResetToolbars() {
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    // findChildren goes down into the panels; bars that sit on a panel's page are skipped here, as
    // they must not move to the window's tool bar area.
    if (bar->parentWidget() != this) continue;
    removeToolBar(bar);
    // The option bars take a row of their own.
    if (bar->objectName() == QStringLiteral("BarOptionsCombo")) addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bar);
    // removeToolBar hides the bar, so adding it again is not enough to make it visible.
    bar->show();
  }
  // setChecked does not run the item's handler, hence the direct call on the next line, which
  // locks the bars.
  item_view_lock_toolbars_->setChecked(true);
  ItemViewLockToolbarsClick();
  // Set after the lock handler, for the bars are back in their standard places and the mark left
  // by an earlier unlocking no longer applies.
  FToolbarState = 0;
  // The options refresh decides which option bar is visible.
  UpdateOptions();
  DockingLayoutMenuLayoutLoaded();
}

void TFormVantorique::ItemViewLockToolbarsClick() {
  const bool locked = item_view_lock_toolbars_->isChecked();
  for (QToolBar* bar : findChildren<QToolBar*>())
    if (bar->parentWidget() == this) bar->setMovable(!locked);
  // Once unlocked, the bars may be moved, so this is noted in FToolbarState and saved layouts
  // include them from now on. Locking again changes neither value.
  if (!locked) {
    FToolbarState = 1;
    docking_layout_menu_->SaveBars = true;
  }
}

// Called from a zero timer in FormShow, so the show event has ended and the event loop runs. The
// splitter rules below need the sizes the widgets have by then.
void TFormVantorique::LayoutReady() {
  FLayoutReady = true;
  ApplyExtraSizes();
  PanelRegexResize();
  PanelTestResize();
}

// The regex row takes a fifth of the client height, the Regex panel four
// fifths of its width; the History panel the rest of the row.
void TFormVantorique::RegexRowSizes() {
  // In a window 1000 wide and 800 high, the regex row asks for 160 pixels of height, then the
  // Regex panel for 800 of width, and History keeps what is left.
  ResizeDock(panels_[pRegex], panels_[pCreate], height() / 5, Qt::Vertical);
  ResizeDock(panels_[pRegex], panels_[pHistory], width() * 4 / 5, Qt::Horizontal);
}

// Sizes the first of two neighbouring docks (or tab groups) and gives the
// second the rest of their room; Qt shares a size it is asked for among all
// items of the row or column, so both are asked at once.
void TFormVantorique::ResizeDock(QDockWidget* Dock, QDockWidget* Neighbour, int Size, Qt::Orientation Orientation) {
  // Applies pending layout changes first; without it the extents read below could be those from
  // before the docks were moved.
  if (layout()) layout()->activate();
  auto extent = [Orientation](const QWidget* Widget) {
    return Orientation == Qt::Vertical ? Widget->height() : Widget->width();
  };
  const int room = extent(Dock) + extent(Neighbour);
  // A nested row counts its frame into its size: each further request
  // corrects the one before by what it missed.
  int request = Size;
  // Say 160 is wanted and the two docks share 800: the first pass asks for 160 and 640. If the
  // dock ends up at 156, request grows by 4 and the next pass asks for 164 and 636. A pass that
  // hits the size leaves request unchanged.
  for (int pass = 0; pass < 3; ++pass) {
    // The neighbour is asked for at least 1 pixel, so a wish as large as the room, or larger, does
    // not turn into a zero or negative size.
    resizeDocks({Dock, Neighbour}, {request, std::max(1, room - request)}, Orientation);
    if (layout()) layout()->activate();
    request += Size - extent(Dock);
  }
}

void TFormVantorique::BtnViewRestoreClick() {
  // Painting is off while the docks are taken out and put back, so the steps between do not show.
  setUpdatesEnabled(false);
  DefaultDocking();
  RegexRowSizes();
  setUpdatesEnabled(true);
  ResetToolbars();
  // The tool bars' rows (their heights follow their images) take their room
  // from the docks: the regex row gets its share again.
  RegexRowSizes();
  ShowPanel(pRegex);
}

void TFormVantorique::BtnViewSideBySideClick() {
  setUpdatesEnabled(false);
  HideAllPanels();
  // Split before the tab groups form: a panel split off a tabbed panel
  // would join its tabs.
  DockRegexRow();
  splitDockWidget(panels_[pCreate], panels_[pTest], Qt::Horizontal);
  // Two tab groups are built, one around Create and one around Test, which is why both are raised
  // further down.
  for (TPanel p : {pConvert, pDebug, pUse, pLibrary}) tabifyDockWidget(panels_[pCreate], panels_[p]);
  for (TPanel p : {pGREP, pForum}) tabifyDockWidget(panels_[pTest], panels_[p]);
  ShowAllPanels();
  panels_[pCreate]->raise();
  panels_[pTest]->raise();
  RegexRowSizes();
  // Comes after RegexRowSizes and divides the lower row: half the window's width for Create's
  // group, the rest of the row for Test's.
  ResizeDock(panels_[pCreate], panels_[pTest], width() / 2, Qt::Horizontal);
  setUpdatesEnabled(true);
  ResetToolbars();
  // The tool bars' rows (their heights follow their images) take their room
  // from the docks: the regex row gets its share again.
  RegexRowSizes();
  ShowPanel(pRegex);
}

namespace {
// The work area of the monitor the window does not lie on.
QRect OtherMonitorArea(const QWidget& Window) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // With one screen its own work area is returned, and with none an empty rectangle, so the
  // callers get an answer without a second monitor.
  if (screens.size() < 2) return screens.isEmpty() ? QRect() : screens.front()->availableGeometry();
  const QScreen* own = Window.screen();
  // With three or more screens just the first two are considered: a window on the first gets the
  // second, a window on another one gets the first.
  return (own == screens[0] ? screens[1] : screens[0])->availableGeometry();
}
}  // namespace

void TFormVantorique::BtnViewDualMonitorClick() {
  setUpdatesEnabled(false);
  HideAllPanels();
  DockMainWindowPart(false);
  // The dock is given a place in the window's layout before it is made floating; GREP and Forum
  // then join it as tabs.
  addDockWidget(Qt::BottomDockWidgetArea, panels_[pTest]);
  panels_[pTest]->setFloating(true);
  panels_[pTest]->setGeometry(OtherMonitorArea(*this));
  for (TPanel p : {pGREP, pForum}) tabifyDockWidget(panels_[pTest], panels_[p]);
  ShowAllPanels();
  // The place is set again now that the group is formed and shown, since both steps can affect the
  // geometry of a floating dock.
  panels_[pTest]->setGeometry(OtherMonitorArea(*this));
  panels_[pCreate]->raise();
  panels_[pTest]->raise();
  RegexRowSizes();
  setUpdatesEnabled(true);
  ResetToolbars();
  // The tool bars' rows (their heights follow their images) take their room
  // from the docks: the regex row gets its share again.
  RegexRowSizes();
  ShowPanel(pRegex);
}

void TFormVantorique::BtnViewDualMonitorSideClick() {
  setUpdatesEnabled(false);
  HideAllPanels();
  DockRegexRow();
  splitDockWidget(panels_[pCreate], panels_[pUse], Qt::Horizontal);
  tabifyDockWidget(panels_[pCreate], panels_[pConvert]);
  tabifyDockWidget(panels_[pUse], panels_[pLibrary]);
  // Test and Debug become the heads of two floating groups; GREP then joins Test, and Forum joins
  // Debug.
  for (TPanel p : {pTest, pDebug}) {
    addDockWidget(Qt::BottomDockWidgetArea, panels_[p]);
    panels_[p]->setFloating(true);
  }
  const QRect area = OtherMonitorArea(*this);
  panels_[pTest]->setGeometry(area.x(), area.y(), area.width() / 2, area.height());
  // The width is what the left half leaves, not a second half, so an odd width loses no pixel:
  // 1921 gives 960 and 961.
  panels_[pDebug]->setGeometry(area.x() + area.width() / 2, area.y(), area.width() - area.width() / 2, area.height());
  tabifyDockWidget(panels_[pTest], panels_[pGREP]);
  tabifyDockWidget(panels_[pDebug], panels_[pForum]);
  ShowAllPanels();
  for (TPanel p : {pCreate, pUse, pTest, pDebug}) panels_[p]->raise();
  RegexRowSizes();
  ResizeDock(panels_[pCreate], panels_[pUse], width() / 2, Qt::Horizontal);
  setUpdatesEnabled(true);
  ResetToolbars();
  // The tool bars' rows (their heights follow their images) take their room
  // from the docks: the regex row gets its share again.
  RegexRowSizes();
  ShowPanel(pRegex);
}

void TFormVantorique::BtnViewOffice2003Click() {
  // A function static is set once, on the first call, before this function has changed the style.
  // Read on each call, it would later hold Fusion and the way back would be lost.
  static const QString desktop_style = QApplication::style()->name();
  office11_ = !office11_;
  btn_view_office2003_->setChecked(office11_);
  // create gives nullptr for a style name it does not know, and then the style in use stays.
  // setStyle takes ownership of the new object.
  if (QStyle* style = QStyleFactory::create(office11_ ? QStringLiteral("Fusion") : desktop_style))
    QApplication::setStyle(style);
}

// Brings a panel to the front without moving the focus, and remembers it for ActivePanel. The
// keyboard handler uses this where a box is opened next or the key goes on to a control.
void TFormVantorique::ActivatePanel(TPanel Which) {
  QDockWidget* dock = panels_[Which];
  dock->show();
  dock->raise();
  active_panel_ = dock;
}

void TFormVantorique::ShowPanel(TPanel Which) {
  ActivatePanel(Which);
  // Before the window is on screen the panel is just made current; FormShow calls again with
  // pRegex.
  if (Which == pRegex && !isVisible()) return;
  // A page behind another tab, or in a hidden window, is not visible and is not given the focus.
  if (QWidget* page = panels_[Which]->widget(); page && page->isVisible()) page->setFocus(Qt::OtherFocusReason);
  if (Which == pCreate) PanelCreateActivate();
}

QDockWidget* TFormVantorique::ActivePanel() const {
  // Climbs from the focused widget to the panel around it. When the focus is outside the panels,
  // in a tool bar or another window for example, the panel last activated counts.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* dock = qobject_cast<QDockWidget*>(w); dock && PanelOf(dock) < kPanelCount) return dock;
  return active_panel_;
}

TFormVantorique::TPanel TFormVantorique::PanelOf(const QDockWidget* Dock) const {
  for (int i = 0; i < kPanelCount; ++i)
    if (panels_[i] == Dock) return static_cast<TPanel>(i);
  // kPanelCount is not a valid index; it means that the dock is not one of the panels, and
  // ActivePanel tests for it.
  return static_cast<TPanel>(kPanelCount);
}

// --- The size rules ---

void TFormVantorique::PanelRegexResize() { SizeRuleB(split_regex_, kSplitRegexMin); }

// --- History ---

void TFormVantorique::FillHistoryList() {
  if (!list_history_) return;
  // Clearing, adding, setFlags and setCurrentRow below all make the list send signals. Without the
  // flag, these would be taken for the user's selections and edits.
  filling_history_ = true;
  list_history_->clear();
  for (int32_t i = 0; i < vanto_.GetHistoryCount(); ++i) {
    auto* item = new QListWidgetItem(ToQString(vanto_.GetHistoryActionLabel(i)), list_history_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  const int32_t index = vanto_.GetHistoryIndex();
  // An index of -1 leaves no row current; item() then gives nullptr and nothing is scrolled.
  list_history_->setCurrentRow(index);
  if (QListWidgetItem* item = list_history_->item(index)) list_history_->scrollToItem(item);
  filling_history_ = false;
}

void TFormVantorique::ListHistorySelectItem() {
  if (filling_history_) return;
  const int row = list_history_->currentRow();
  // The row is -1 when no item is current, and then the data module is not told.
  if (row >= 0) vanto_.SelectHistoryAction(row);
}

// The list is refilled once the list view has finished its edit.
void TFormVantorique::ListHistoryEdited(QListWidgetItem* Item) {
  if (filling_history_ || !Item) return;
  const int row = list_history_->row(Item);
  // The row is checked against the data module's own count, because the list is a copy that is
  // brought up to date later.
  if (row < 0 || row >= vanto_.GetHistoryCount()) return;
  vanto_.SetHistoryActionLabel(row, Item->text().toStdU16String());
  // Refilling here would delete Item while the view is still delivering its change. The posted
  // event reaches event() after this handler has returned, and the list then shows the label as
  // the data module holds it.
  QCoreApplication::postEvent(this, new QEvent(kHistoryRefreshEvent));
}

// The box is coloured at once: its colourer hands the new tree to the Use
// and Create panels (an empty box's empty tree included).
void TFormVantorique::EditRegexDataChanged() {
  // Set while code, not the user, is filling the controls; such text must not be written back into
  // the current action.
  if (FUpdatingOptions) return;
  // The action receives the text first, so that it is up to date for the two calls that follow.
  vanto_.CurrentActionRef().Regex = edit_regex_->GetText();
  vanto_.RegexBoxEdited(rbRegex);
  RegexChanged();
}

void TFormVantorique::EditReplaceDataChanged() {
  if (FUpdatingOptions) return;
  vanto_.CurrentActionRef().Replace = edit_replace_->GetText();
  vanto_.RegexBoxEdited(rbReplace);
  ReplaceChanged();
}

TKVStringEditorControl* TFormVantorique::RegexBox(TRegexBox Box) {
  switch (Box) {
    case rbRegex: return edit_regex_;
    case rbReplace: return edit_replace_;
    case rbConvertRegex: return edit_convert_regex_;
    case rbConvertReplace: return edit_convert_replace_;
  }
  return nullptr;
}

void TFormVantorique::SetTestResultMessage(const std::u16string& Text) {
  test_result_view_->SetResultText(Text, true);
}

// On: the subject is coloured by the highlighter (again from the start when
// it is attached already); off: the subject has no colourer.
void TFormVantorique::SetTestHighlighting(bool On) {
  TSyntaxParserVantoTest& highlighter = vanto_.TestHighlighter();
  if (!On) {
    if (edit_test_subject_->GetSyntaxParser()) edit_test_subject_->SetSyntaxParser(nullptr);
  } else if (edit_test_subject_->GetSyntaxParser() == &highlighter) {
    edit_test_subject_->RestartSyntax(-1);
  } else {
    edit_test_subject_->SetSyntaxParser(&highlighter);
  }
  edit_test_subject_->update();
}

void TFormVantorique::ShowMatchDetails(const TPatternGroupSaved* Groups, const std::u16string& Replacement,
                                       int32_t Number, int32_t Count) {
  vanto_.ShowMatchDetails(Groups, Replacement, Number, Count);
}

// Gives nullptr until FormCreate has made the settings. The pointer leads into prefs_ and ends
// with the window.
TProxySettings* TFormVantorique::DownloadProxySettings() { return prefs_ ? &prefs_->ProxySettings : nullptr; }

IRegexTestResultPane* TFormVantorique::TestResultPane() { return test_result_view_; }

void TFormVantorique::SelectTestSubject(int32_t From, int32_t To) {
  edit_test_subject_->SelectOffsets(From, To, false);
}

void TFormVantorique::SelectRegexBox(int32_t From, int32_t To) { edit_regex_->SelectOffsets(From, To, false); }

void TFormVantorique::ShowRegexError(const std::u16string& Message, const std::u16string& HelpTopic, int32_t Start,
                                     int32_t End) {
  ShowSearchTextError(TCompileError{Message, HelpTopic, Start, End}, false);
}

void TFormVantorique::ShowDebugPanel() {
  ShowPanel(pDebug);
  // ShowPanel focuses the page; this moves the focus on to the view inside it, if there is one
  // yet.
  if (debug_view_) debug_view_->setFocus();
}

void TFormVantorique::ShowSearchTextError(const TCompileError& Error, bool InReplace) {
  // Turns the end offset into a length: an error from 4 to 9 is passed on as start 4, length 5.
  frame_grep_->ShowSearchTextError(Error.Message, Error.HelpTopic, Error.Start, Error.End - Error.Start, InReplace);
}

// --- Life cycle ---

void TFormVantorique::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!shown_) {
    // Set before the call, so a show event that arrives during FormShow does not start it again.
    // Later showings, such as after closeEvent has hidden the window, skip it as well.
    shown_ = true;
    FormShow();
  }
}

void TFormVantorique::FormShow() {
  ShowAction();
  // Without a saved docking arrangement the window starts in the default
  // layout's proportions.
  if (!docking_loaded_) RegexRowSizes();
  ShowPanel(pRegex);
  // A link that was already waiting at start is opened through the event loop, after this show
  // event, by the same path as one handed over later.
  if (!PendingForumLink().empty()) QCoreApplication::postEvent(this, new QEvent(kOpenForumLinkEvent));
  QTimer::singleShot(0, this, [this] { LayoutReady(); });
  if (!CommandLine().CmdLibraryFile.empty())
    QTimer::singleShot(0, this, [this] { vanto_.OpenCommandLineLibrary(); });
}

void TFormVantorique::closeEvent(QCloseEvent* Event) {
  // A modified library without file name asks; Cancel keeps the window.
  try {
    // Cancel arrives here as EAbort, before the forum logs off or settings are written, so a
    // refused close has changed neither.
    vanto_.SaveLibraryIfModified(true);
  } catch (const EAbort&) {
    Event->ignore();
    return;
  }
  // The forum session ends (its threads stopped, its store saved) before
  // its settings are written with the window's.
  if (frame_forum_) frame_forum_->LogOff();
  // A failure to write the settings must not keep the user from closing the window, so exceptions
  // stop here.
  try {
    SaveSettings();
  } catch (...) {
  }
  if (AutomationConnected()) {
    // The automation client may show the window again.
    Event->ignore();
    hide();
    return;
  }
  Event->accept();
}

// The answer is 0 for an unknown code and 1 when a login was required but there is none. Otherwise
// it is the handle of the window the sender should turn to, and the link has been accepted.
uint64_t TFormVantorique::WMCopyData(uint64_t Code, const std::u16string& Link) {
  bool loggedIn;
  {
    // The lock covers just the look at the login and is released before anything is posted.
    std::lock_guard lock(ForumLoginLock());
    loggedIn = CurrentForumLogin() != nullptr;
  }
  if (Code == kHandOffIfLoggedIn && !loggedIn) return 1;
  if (Code != kHandOffIfLoggedIn && Code != kHandOffTake) return 0;
  // One link is held at a time: a second one arriving before the event is handled replaces the
  // first.
  PendingForumLink() = Link;
  // The link is opened later from event(), so the sender gets its answer without waiting for the
  // forum panel.
  QCoreApplication::postEvent(this, new QEvent(kOpenForumLinkEvent));
  // An open popup or, failing that, a modal dialog blocks this window, so its handle is returned
  // when it is visible and enabled.
  QWidget* popup = QApplication::activePopupWidget();
  if (!popup) popup = QApplication::activeModalWidget();
  const QWidget* target = popup && popup->isVisible() && popup->isEnabled() ? popup : this;
  const uint64_t token = static_cast<uint64_t>(target->winId());
  // Handles of 0 and 1 would read as the two refusals, so they are replaced by 2.
  return token > 1 ? token : 2;
}

// Another process cannot bring this window to the front: the receiver
// raises it itself when it takes a link.
void TFormVantorique::WMOpenForumLink() {
  show();
  raise();
  activateWindow();
  ShowPanel(pForum);
  if (OpenForumLink) OpenForumLink(PendingForumLink());
}

bool TFormVantorique::event(QEvent* Event) {
  if (Event->type() == kHistoryRefreshEvent) {
    FillHistoryList();
    return true;
  }
  if (Event->type() == kOpenForumLinkEvent) {
    WMOpenForumLink();
    return true;
  }
  return QMainWindow::event(Event);
}

// --- Keys ---

bool TFormVantorique::eventFilter(QObject* Watched, QEvent* Event) {
  if (list_history_ && Watched == list_history_->viewport()) {
    const QEvent::Type type = Event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      const QPoint at = mouse->position().toPoint();
      if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) drop_history_->PrepareDrag(at.x(), at.y());
      // A move event names no single button in button(); the buttons held down are in buttons().
      if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) drop_history_->TryStartDrag(at.x(), at.y());
      if (type == QEvent::MouseButtonRelease) drop_history_->CancelDrag();
    }
    // The mouse is only observed: returning false lets the list go on to select and edit as usual.
    return false;
  }
  // Which box the Create panel's explanation help follows.
  if (Event->type() == QEvent::FocusIn && Watched) {
    if (Watched == edit_regex_ || Watched == tree_create_) EditRegexEnter();
    if (Watched == edit_replace_ || Watched == tree_create_replace_) EditReplaceEnter();
  }
  // The splitters take the sizes read for them once they have their own.
  if ((Watched == split_test_ || Watched == split_regex_ || Watched == splitter_create_) &&
      Event->type() == QEvent::Resize)
    ApplyExtraSizes();
  // The result view starts 100 pixels high, once the panel has its size.
  if (Watched == split_test_ && Event->type() == QEvent::Resize && !test_split_sized_ && split_test_->height() > 0) {
    // Set before the sizes are given, so later resizes, and one caused by setSizes itself, keep
    // the height the user has chosen.
    test_split_sized_ = true;
    const int room = split_test_->height() - split_test_->handleWidth();
    // A splitter 505 pixels high with a handle of 5 has 500 to share: the result view gets
    // kTestResultHeight and the subject the rest, at least 1 pixel.
    split_test_->setSizes({std::max(1, room - kTestResultHeight), kTestResultHeight});
    return false;
  }
  if (Watched == panels_[pRegex] && Event->type() == QEvent::Resize) {
    PanelRegexResize();
    return false;
  }
  if (Event->type() != QEvent::KeyPress) return false;
  // The native window object sees a key before the widgets do. It is not a QWidget, so the cast
  // drops that first sight of the key.
  auto* widget = qobject_cast<QWidget*>(Watched);
  // Keys typed in dialogs and other top-level windows, floating panels included, are left to them.
  if (!widget || widget->window() != this) return false;
  QWidget* focus = QApplication::focusWidget();
  // Qt offers an unused key to the parents in turn, and each offer passes this filter. Acting just
  // on the focused widget's copy keeps one press from running a command several times.
  if (widget != (focus && focus->window() == this ? focus : this)) return false;  // the parents' copies
  auto* key = static_cast<QKeyEvent*>(Event);
  // The keypad flag is masked out, so a digit on the keypad counts like one in the main row.
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return BarManagerCheckShortCut(QKeyCombination(mods, static_cast<Qt::Key>(key->key())));
}

// The result tells whether the action exists, not whether it ran: a disabled one is not triggered
// but still gives true.
bool TFormVantorique::ExecuteAction(const char* Name) {
  QAction* action = vanto_.FindAction(QString::fromLatin1(Name));
  if (action && action->isEnabled()) action->trigger();
  return action != nullptr;
}

void TFormVantorique::CycleCombo(QComboBox* Combo) {
  if (!Combo || Combo->count() == 0) return;
  // Steps on and wraps round: with three entries, 2 goes to 0. With nothing selected, -1 goes to 0
  // too.
  Combo->setCurrentIndex(Combo->currentIndex() + 1 < Combo->count() ? Combo->currentIndex() + 1 : 0);
}

void TFormVantorique::DropCombo(QComboBox* Combo) {
  if (!Combo) return;
  Combo->setFocus(Qt::ShortcutFocusReason);
  Combo->showPopup();
}

// Kept whole: one case per key the window handles before its actions, in
// the order the dispatcher tries them; that order decides which handler wins.
bool TFormVantorique::BarManagerCheckShortCut(QKeyCombination Key) {
  // Returning true uses the key up. Returning false passes it on to the focused widget, even where
  // a case below has already brought another panel forward.
  const Qt::Key key = Key.key();
  const Qt::KeyboardModifiers mods = Key.keyboardModifiers();
  // Read once at the start, because the ActivatePanel calls below can change the answer.
  const QDockWidget* active = ActivePanel();
  auto visible = [this](const char16_t* Name) {
    QAction* action = vanto_.FindAction(Name);
    return action && action->isVisible();
  };
  // The comparison is exact, so Ctrl+Alt, which some keyboard layouts send for AltGr, does not
  // enter this branch.
  if (mods == Qt::AltModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
      const int digit = key - Qt::Key_0;
      // Alt+1 gives index 0, the Regex panel, and Alt+9 gives index 8, the GREP panel. Alt+0
      // stands for the Forum panel.
      ShowPanel(static_cast<TPanel>(digit == 0 ? pForum : digit - 1));
      return true;
    }
    switch (key) {
      case Qt::Key_A:
        // The panel is brought forward and the key passed on, so that a control on it can still
        // respond to the letter. From the Convert panel the key goes on without a switch.
        if (active != panels_[pConvert]) ActivatePanel(pLibrary);
        return false;
      case Qt::Key_E:
        ActivatePanel(pLibrary);
        return false;
      case Qt::Key_F:
        // On the Test panel the letter belongs to the find command while that is visible;
        // elsewhere it opens the flavour box. A visible but disabled command does nothing, yet the
        // key is used up.
        if (active == panels_[pTest] && visible(u"ActionTestFindFirst"))
          ExecuteAction("ActionTestFindFirst");
        else
          DropCombo(Combo("ComboFlavor"));
        return true;
      case Qt::Key_H:
      case Qt::Key_L:
        ActivatePanel(pTest);
        return false;
      case Qt::Key_I:
      case Qt::Key_X:
        ActivatePanel(pCreate);
        return false;
      case Qt::Key_O:
        popup_options_->popup(edit_regex_->mapToGlobal(QPoint(0, 0)));
        return true;
      case Qt::Key_P:
        if (active == panels_[pTest] && visible(u"ActionTestShowPrev")) {
          ExecuteAction("ActionTestShowPrev");
        } else {
          ActivatePanel(pCreate);
          DropCombo(Combo("ComboCompare"));
        }
        return true;
      case Qt::Key_U:
        // On the Library panel the key is passed on untouched and does not lead to the Use panel.
        if (active == panels_[pLibrary]) return false;
        ActivatePanel(pUse);
        DropCombo(Combo("ComboUseFunction"));
        return true;
      case Qt::Key_V:
        ActivatePanel(pConvert);
        DropCombo(Combo("ComboConvert"));
        return true;
      case Qt::Key_F1:
        SelectFlavorItem(0);
        return true;
      default:
        // Other Alt combinations leave the switch and go on to the tests below, down to the
        // actions' own shortcuts.
        break;
    }
  }
  // F3 ends here with whatever modifiers; combinations other than the three below do nothing.
  if (key == Qt::Key_F3) {
    if (mods == Qt::NoModifier) CycleCombo(Combo("ComboLoose"));
    if (mods == Qt::ShiftModifier) CycleCombo(Combo("ComboCreateDetail"));
    if (mods == Qt::ControlModifier) SelectCompareItem(0);
    return true;
  }
  if (key == Qt::Key_F4) {
    const bool ctrl_alt = mods == (Qt::ControlModifier | Qt::AltModifier);
    // Alt+F4 is not among these, so it is not taken here and stays free to close the window.
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::ControlModifier || ctrl_alt) {
      ActivatePanel(pConvert);
      if (mods == Qt::NoModifier) CycleCombo(Combo("ComboConvertFreeSpacing"));
      if (mods == Qt::ShiftModifier) CycleCombo(Combo("ComboConvertComments"));
      if (mods == Qt::ControlModifier) SelectConvertItem(0);
      if (ctrl_alt) DropCombo(Combo("ComboConvertFlavorChoice"));
      return true;
    }
  }
  // F5 with other modifiers is not taken here and can still match an action further down.
  if (key == Qt::Key_F5 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::ControlModifier)) {
    ActivatePanel(pTest);
    if (mods == Qt::NoModifier) {
      // The menu opens at the button's lower left corner, as if its arrow had been clicked.
      btn_test_highlight_->menu()->popup(btn_test_highlight_->mapToGlobal(QPoint(0, btn_test_highlight_->height())));
    }
    if (mods == Qt::ShiftModifier) CycleCombo(Combo("ComboTestScope"));
    if (mods == Qt::ControlModifier) CycleCombo(Combo("ComboTestLineBreaks"));
    return true;
  }
  // A text box runs its own editing commands (cut, copy, paste ...).
  if (dynamic_cast<TKVEditorView*>(QApplication::focusWidget()) && IsEditorShortCut(EditorShortCutOf(Key)))
    return false;
  // These four keys with Ctrl depend on the active panel and end here even when that panel has no
  // use for them, so an action with the same shortcut is not looked up. Ctrl+S on the Create
  // panel, for example, does nothing.
  if ((mods & Qt::ControlModifier) && (key == Qt::Key_H || key == Qt::Key_N || key == Qt::Key_O || key == Qt::Key_S)) {
    const bool shift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool plain = mods == Qt::ControlModifier;
    if (active == panels_[pTest]) {
      if (plain && key == Qt::Key_O) ExecuteAction("ActionTestOpen");
      if (plain && key == Qt::Key_S) ExecuteAction("ActionTestSave");
      if (shift && key == Qt::Key_S) ExecuteAction("ActionTestSaveResult");
    } else if (active == panels_[pLibrary]) {
      if (plain && key == Qt::Key_N) ExecuteAction("ActionLibraryNew");
      if (plain && key == Qt::Key_O) ExecuteAction("ActionLibraryOpen");
      if ((plain || shift) && key == Qt::Key_S) ExecuteAction("ActionLibrarySave");
    } else if (active == panels_[pGREP] && frame_grep_) {
      // The enabled states are brought up to date first, because the chosen action is triggered
      // only if it is enabled.
      frame_grep_->UpdateActions();
      QAction* action = plain && key == Qt::Key_N   ? frame_grep_->ActionClear
                        : plain && key == Qt::Key_O ? frame_grep_->ActionOpen
                        : plain && key == Qt::Key_S ? frame_grep_->ActionExport
                        : shift && key == Qt::Key_S ? frame_grep_->ActionSave
                                                    : nullptr;
      if (action && action->isEnabled()) action->trigger();
    }
    return true;
  }
  if (QAction* action = vanto_.FindActionByShortCut(Key)) {
    // A disabled action still uses up its shortcut, so the key does not reach the focused widget
    // with another meaning.
    if (action->isEnabled()) action->trigger();
    return true;
  }
  return false;
}

}  // namespace vtq
