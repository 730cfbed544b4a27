// The shell components the main window places: the undo object of the regex
// boxes with its drop-down lists, the data module's history menus on their
// tool-bar buttons, the sizes a docking layout keeps beside its dock file,
// large tool-bar icons, and the application of the preferences.
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "app/form_vantorique.h"
#include "forum/ui/frame_forum_uni.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/docking_layout_menu.h"
#include "shell/help_viewer.h"
#include "shell/history_menus.h"
#include "shell/undo_dx.h"
#include "app/form_prefs.h"
#include "app/vanto_prefs.h"
#include "filesearch/ui/frame_grep.h"
#include "codegen/ui/dm_use.h"
#include "codegen/ui/template_editor_qt.h"
#include "editor/controls/text_layout_form_qt.h"
#include "settings/ui/cscs_list.h"
#include "settings/ui/form_rarog_get_qt.h"
#include "forum/ui/form_proxy_settings.h"
#include "editor/controls/editor_control_qt.h"
#include "panels/regex_debug_view.h"
#include "panels/test_result_pane_qt.h"
#include "platform/mem_ini_file.h"

namespace vtq {

namespace {

// The tool-bar icon sizes, small and large.
constexpr int kSmallIcons = 16;
constexpr int kLargeIcons = 24;

// A drop-down menu on the tool-bar button of Action.
QMenu* AddDropDown(QToolBar* Bar, QAction* Action, const char* Name) {
  auto* menu = new QMenu(Bar);
  menu->setObjectName(QString::fromLatin1(Name));
  if (auto* button = qobject_cast<QToolButton*>(Bar->widgetForAction(Action))) {
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  return menu;
}

}  // namespace

void TFormVantorique::CreateShellComponents() {
  // The undo object both regex boxes share.
  undo_regex_ = std::make_unique<TUndo>();
  TUndo& undo = *undo_regex_;
  undo.Nothing = kUndoNothing;
  undo.UndoCaption = undo.UndoHint = undo.UndoLongCaption = kUndoCaption;
  undo.RedoCaption = undo.RedoHint = undo.RedoLongCaption = kRedoCaption;
  undo.HintNoUndo = kUndoHintNoUndo;
  undo.HintNoRedo = kUndoHintNoRedo;
  edit_regex_->SetUndo(&undo);
  edit_replace_->SetUndo(&undo);
  vanto_.SetRegexUndo(&undo);

  auto* bar_undo = new QToolBar(this);
  bar_undo->setObjectName(QStringLiteral("BarRegexUndo"));
  addToolBar(Qt::TopToolBarArea, bar_undo);
  QAction* action_undo = vanto_.FindAction(u"ActionRegexUndo");
  QAction* action_redo = vanto_.FindAction(u"ActionRegexRedo");
  bar_undo->addAction(action_undo);
  bar_undo->addAction(action_redo);
  popup_regex_undo_ = AddDropDown(bar_undo, action_undo, "PopupRegexUndo");
  popup_regex_redo_ = AddDropDown(bar_undo, action_redo, "PopupRegexRedo");
  undo.SetPopupUndo(popup_regex_undo_);
  undo.SetPopupRedo(popup_regex_redo_);

  // The history menus drop down from the buttons that open what they list.
  QToolBar* bar_test = Bar("BarTest");
  QAction* test_open = vanto_.FindAction(u"ActionTestOpen");
  QAction* test_url = vanto_.FindAction(u"ActionTestURL");
  const QList<QAction*> test_items = bar_test->actions();
  const qsizetype open_at = test_items.indexOf(test_open);
  bar_test->insertAction(open_at >= 0 && open_at + 1 < test_items.size() ? test_items[open_at + 1] : nullptr, test_url);
  vanto_.HistoryTestOpen().SetPopupMenu(AddDropDown(bar_test, test_open, "PopupTestOpen"));
  vanto_.HistoryTestURL().SetPopupMenu(AddDropDown(bar_test, test_url, "PopupTestURL"));
  vanto_.HistoryLibraryOpen().SetPopupMenu(
      AddDropDown(Bar("BarLibrary"), vanto_.FindAction(u"ActionLibraryOpen"), "PopupLibraryOpen"));

  // Large icons, on the View menu before the look.
  btn_view_large_icons_ = new QAction(ToQString(kViewLargeIcons), menu_view_);
  btn_view_large_icons_->setObjectName(QStringLiteral("BtnViewLargeIcons"));
  btn_view_large_icons_->setCheckable(true);
  menu_view_->insertAction(btn_view_office2003_, btn_view_large_icons_);
  connect(btn_view_large_icons_, &QAction::triggered, this, &TFormVantorique::BtnViewLargeIconsClick);
  BtnViewLargeIconsClick();

  // The saved layouts keep the window's sizes beside their dock files.
  docking_layout_menu_->OnExtraLoad = [this](TDockingLayoutMenu*, const std::u16string& Section) {
    DockingLayoutMenuExtraLoad(Section);
  };
  docking_layout_menu_->OnExtraSave = [this](TDockingLayoutMenu*, const std::u16string& Section) {
    DockingLayoutMenuExtraSave(Section);
  };
  docking_layout_menu_->OnLayoutLoaded = [this](TDockingLayoutMenu*) { DockingLayoutMenuLayoutLoaded(); };
  for (QSplitter* splitter : {split_regex_, splitter_create_})
    if (splitter) splitter->installEventFilter(this);

  // Commands follow the program's state (the regex, the undo lists, the
  // selected explanation) whenever the program is about to wait.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { vanto_.UpdateIdleActions(); });
}

// --- Sizes kept with a layout ---

namespace {

constexpr const char16_t* kExtraSizeKeys[TFormVantorique::kExtraSizeCount] = {
    u"EditReplaceHeight",   u"TreeCreateReplaceHeight", u"PanelConvertRegexHeight",  u"EditConvertReplaceHeight",
    u"TestResultHeight",    u"LibraryListWidth",        u"LibraryDescriptionHeight", u"LibraryTestHeight"};

// A splitter on screen with both parts: only then do its sizes mean what
// the user sees (a hidden page or a hidden part keeps the size read).
bool SplitterShown(const QSplitter* Splitter) {
  return Splitter && Splitter->isVisible() && !Splitter->visibleRegion().isEmpty() && Splitter->count() == 2 &&
         Splitter->widget(0)->isVisible() && Splitter->widget(1)->isVisible();
}

// The size of the second part of a two-part splitter; 0 while it is not shown.
int32_t SecondPart(const QSplitter* Splitter) {
  return SplitterShown(Splitter) ? Splitter->sizes()[1] : 0;
}

// Gives the second part of a shown splitter its size; false while it is not.
bool SetSecondPart(QSplitter* Splitter, int32_t Size) {
  if (!SplitterShown(Splitter)) return false;
  const int room = Splitter->height() - Splitter->handleWidth();
  if (Splitter->height() <= 0 || room <= 1) return false;
  const int second = std::clamp(Size, 1, room - 1);
  Splitter->setSizes({room - second, second});
  return true;
}

}  // namespace

int32_t TFormVantorique::ExtraSize(TExtraSize Which) const {
  switch (Which) {
    case esEditReplaceHeight:
      if (const int32_t size = SecondPart(split_regex_)) return size;
      break;
    case esTestResultHeight:
      if (const int32_t size = SecondPart(split_test_)) return size;
      break;
    case esTreeCreateReplaceHeight:
      if (const int32_t size = SecondPart(splitter_create_)) return size;
      break;
    case esPanelConvertRegexHeight:
      if (const int32_t size = SecondPart(splitter_convert_)) return size;
      break;
    case esEditConvertReplaceHeight:
      if (const int32_t size = SecondPart(split_convert_regex_)) return size;
      break;
    case esLibraryListWidth:
      if (splitter_library_list_ && !panel_library_item_->isHidden()) return splitter_library_list_->sizes().value(0);
      break;
    case esLibraryDescriptionHeight:
      if (splitter_library_item_ && !panel_library_item_->isHidden()) return splitter_library_item_->sizes().value(0);
      break;
    case esLibraryTestHeight:
      if (splitter_library_item_ && !edit_library_test_->isHidden()) return splitter_library_item_->sizes().value(3);
      break;
  }
  return extra_sizes_[Which];
}

void TFormVantorique::SetExtraSize(TExtraSize Which, int32_t Size) {
  extra_sizes_[Which] = Size;
  pending_extra_[Which] = true;
  ApplyExtraSizes();
}

// The splitters take their sizes once they have their own, and again at
// every resize until the window's layout is ready (the layout commands of
// the first show move them).
void TFormVantorique::ApplyExtraSizes() {
  if (pending_extra_[esEditReplaceHeight] && SetSecondPart(split_regex_, extra_sizes_[esEditReplaceHeight]))
    pending_extra_[esEditReplaceHeight] = !FLayoutReady;
  if (pending_extra_[esTreeCreateReplaceHeight] &&
      SetSecondPart(splitter_create_, extra_sizes_[esTreeCreateReplaceHeight]))
    pending_extra_[esTreeCreateReplaceHeight] = !FLayoutReady;
  if (pending_extra_[esPanelConvertRegexHeight] &&
      SetSecondPart(splitter_convert_, extra_sizes_[esPanelConvertRegexHeight]))
    pending_extra_[esPanelConvertRegexHeight] = !FLayoutReady;
  if (pending_extra_[esEditConvertReplaceHeight] &&
      SetSecondPart(split_convert_regex_, extra_sizes_[esEditConvertReplaceHeight]))
    pending_extra_[esEditConvertReplaceHeight] = !FLayoutReady;
  // The Library panel's parts take their sizes once the item is shown.
  if (pending_extra_[esLibraryListWidth] && splitter_library_list_ && !panel_library_item_->isHidden()) {
    QList<int> sizes = splitter_library_list_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int list = extra_sizes_[esLibraryListWidth];
    if (total > list && list > 0) {
      splitter_library_list_->setSizes({list, total - list});
      library_split_sized_ = true;
      pending_extra_[esLibraryListWidth] = !FLayoutReady;
    }
  }
  for (TExtraSize which : {esLibraryDescriptionHeight, esLibraryTestHeight}) {
    if (!pending_extra_[which] || !splitter_library_item_ || panel_library_item_->isHidden()) continue;
    const int part = which == esLibraryDescriptionHeight ? 0 : 3;
    if (part == 3 && edit_library_test_->isHidden()) continue;
    QList<int> sizes = splitter_library_item_->sizes();
    if (sizes.size() != 4) continue;
    const int want = extra_sizes_[which];
    const int spare = sizes[1] + sizes[part] - 1;
    if (want <= 0 || want > spare) continue;
    sizes[1] = spare + 1 - want;
    sizes[part] = want;
    splitter_library_item_->setSizes(sizes);
    pending_extra_[which] = !FLayoutReady;
  }
  if (pending_extra_[esTestResultHeight] && SetSecondPart(split_test_, extra_sizes_[esTestResultHeight])) {
    pending_extra_[esTestResultHeight] = !FLayoutReady;
    test_split_sized_ = true;
  }
}

void TFormVantorique::DockingLayoutMenuExtraLoad(const std::u16string& Section) {
  TMemIniFile& ini = prefs_->IniFile();
  for (int i = 0; i < kExtraSizeCount; ++i) {
    const auto which = static_cast<TExtraSize>(i);
    const int32_t current = ExtraSize(which);
    const int32_t size = ini.ReadInteger(Section, kExtraSizeKeys[i], current);
    if (size != current && size > 0) SetExtraSize(which, size);
  }
  if (frame_forum_) frame_forum_->LoadLayout(ini, Section);
}

// A size that no control has yet (its panel is not there) is written only
// when it was read.
void TFormVantorique::DockingLayoutMenuExtraSave(const std::u16string& Section) {
  TMemIniFile& ini = prefs_->IniFile();
  for (int i = 0; i < kExtraSizeCount; ++i)
    if (const int32_t size = ExtraSize(static_cast<TExtraSize>(i)); size > 0)
      ini.WriteInteger(Section, kExtraSizeKeys[i], size);
  if (frame_forum_) frame_forum_->SaveLayout(ini, Section);
}

// --- Large icons and the preferences ---

void TFormVantorique::BtnViewLargeIconsClick() {
  const int size = btn_view_large_icons_->isChecked() ? kLargeIcons : kSmallIcons;
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setIconSize(QSize(size, size));
}

bool TFormVantorique::LargeIcons() const { return btn_view_large_icons_->isChecked(); }

void TFormVantorique::SetLargeIcons(bool On) {
  btn_view_large_icons_->setChecked(On);
  BtnViewLargeIconsClick();
}

TCSCSList& TFormVantorique::Schemes() {
  if (!schemes_) {
    // In portable mode the schemes lie beside the program only; else the
    // user's folder comes first, then the installed schemes (or the build
    // tree's, beside the program).
    const std::u16string program = ProgramFolder();
    std::u16string installed = program + u"../share/vantorique/schemes/";
    std::error_code missing;
    if (!std::filesystem::is_directory(std::filesystem::path(installed), missing)) installed = program;
    schemes_ = PortableMode() ? std::make_unique<TCSCSList>(program, u"")
                              : std::make_unique<TCSCSList>(SettingsFolder(), installed);
  }
  return *schemes_;
}

void TFormVantorique::ActionMainPrefsExecute() {
  if (!form_prefs_) {
    form_prefs_ = std::make_unique<TFormPrefs>(*prefs_, &Schemes(), this);
    TVantoriquePrefs::TextLayoutEditor = [this](TTextLayoutConfigList& Layouts, TCaretConfigList& Carets,
                                                int32_t& Layout, int32_t& ToggleRTL) {
      TFormTextLayout form(form_prefs_.get());
      return form.Execute(Layouts, &Carets, Layout, ToggleRTL, nullptr, false);
    };
    form_prefs_->OnHelp = [this](int32_t Context) { help_->ShowContext(Context); };
  }
  if (form_prefs_->exec() != QDialog::Accepted) return;
  try {
    prefs_->Save();
    prefs_->FlushIniFile();
  } catch (const Exception& E) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdU16String(E.Message()));
  }
  ApplySettings();
}

void TFormVantorique::ApplySettings() {
  statusBar()->setVisible(prefs_->ShowStatusBar);
  vanto_.ApplyColors(*prefs_);
  for (TKVStringEditorControl* box : {edit_regex_, edit_replace_}) prefs_->ApplyToRegexEditor(*box);
  UpdateOptions();
  prefs_->ApplyToTestEditor(*edit_test_subject_);
  prefs_->ApplyToTestResults(*test_result_view_);
  if (debug_view_) {
    const TSyntaxColors* colors = nullptr;
    prefs_->ApplyToDebugView(*debug_view_, &colors);
    debug_view_->SetColorScheme(colors ? *colors : prefs_->GetHighlightColors());
  }
  for (TKVStringEditorControl* box : {edit_convert_regex_, edit_convert_replace_})
    if (box) prefs_->ApplyToRegexEditor(*box);
  if (edit_convert_) prefs_->ApplyToConvertEditor(*edit_convert_);
  if (edit_use_) prefs_->ApplyToUseEditor(*edit_use_);
  if (frame_forum_) prefs_->ApplyToForumEditor(*frame_forum_->EditMessage);
  if (frame_grep_) frame_grep_->ApplyPreferences();
  if (TDMUse* use = DMUse()) {
    use->UseSpaces = prefs_->UseSpaces;
    use->SourceColors = &prefs_->GetSyntaxColors();
    use->Schemes = &Schemes();
    use->ApplySourceColoring();
  }
  // The library item's boxes: the description reads like a regex viewer,
  // the regex summary like the regex box, the test data like the subject.
  if (edit_library_description_) prefs_->ApplyToRegexViewer(*edit_library_description_);
  if (edit_library_regex_) prefs_->ApplyToRegexEditor(*edit_library_regex_);
  if (edit_library_test_) prefs_->ApplyToTestEditor(*edit_library_test_);
  // The template editor (made on first use) opens help here, takes the
  // Use panel's editor settings and downloads through the proxy settings.
  TemplateEditorSetup() = [this](TFormTemplateEditor& Editor) {
    Editor.OnHelp = [this](const std::u16string& Topic) { help_->ShowTopic(Topic); };
    Editor.OnApplyEditorSettings = [this](TKVStringEditorControl& Box) { prefs_->ApplyToUseEditor(Box); };
    Editor.SchemeProxy = [this] { return DownloadProxySettings(); };
  };
  // The scheme download's settings button edits the program's proxy
  // settings in the forum's proxy dialog, one for the window.
  TFormRAROGet::ProxySettingsEditor = [this](TProxySettings& Settings) {
    auto* dialog = findChild<TFormProxySettings*>(QStringLiteral("SchemeProxySettings"));
    if (!dialog) {
      dialog = new TFormProxySettings(this);
      dialog->setObjectName(QStringLiteral("SchemeProxySettings"));
      connect(dialog, &TFormProxySettings::HelpRequested, this,
              [this](const QString& Topic) { help_->ShowTopic(Topic.toStdU16String()); });
    }
    dialog->Settings = &Settings;
    return dialog->exec() == QDialog::Accepted;
  };
  // The Create panel's trees show regex tokens in the Convert layout's font.
  for (QTreeWidget* tree : {tree_create_, tree_create_replace_}) {
    if (!tree) continue;
    QFont font = tree->font();
    prefs_->AssignConvertFont(font);
    tree->setFont(font);
  }
}

}  // namespace vtq
