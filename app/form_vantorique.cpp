#include "app/form_vantorique.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>
#include <QScreen>
#include <QToolBar>

#include "app/dm_vanto.h"
#include "app/messages.h"
#include "app/vanto_files.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"
#include "settings/ui/form_placement_qt.h"

namespace vtq {

namespace {

QString ToQString(std::u16string_view Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

struct TPanelRow {
  const char* Name;
  const char* Button;
  const char16_t* Caption;
};

constexpr TPanelRow kPanelRows[TFormVantorique::kPanelCount] = {
    {"PanelRegex", "BtnViewRegex", kPanelRegexCaption},       {"PanelHistory", "BtnViewHistory", kPanelHistoryCaption},
    {"PanelCreate", "BtnViewCreate", kPanelCreateCaption},    {"PanelConvert", "BtnViewConvert", kPanelConvertCaption},
    {"PanelTest", "BtnViewTest", kPanelTestCaption},          {"PanelDebug", "BtnViewDebug", kPanelDebugCaption},
    {"PanelUse", "BtnViewUse", kPanelUseCaption},             {"PanelLibrary", "BtnViewLibrary", kPanelLibraryCaption},
    {"PanelGREP", "BtnViewGREP", kPanelGREPCaption},          {"PanelForum", "BtnViewForum", kPanelForumCaption},
};

// The docking and tool-bar files hold the window's saveState as hexadecimal
// text in one key.
constexpr char16_t kLayoutSection[] = u"Layout";
constexpr char16_t kLayoutKey[] = u"State";

}  // namespace

TFormVantorique::TFormVantorique(TDMVanto& Vanto, QWidget* Parent) : QMainWindow(Parent), vanto_(Vanto) {
  setObjectName(ToQString(kMainWindowClassName));
  setWindowTitle(ToQString(kAppTitle));
  setMinimumSize(640, 480);
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainDockSite"));
  central->setFixedSize(0, 0);
  central->hide();
  setCentralWidget(central);
  setDockNestingEnabled(true);
  setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);

  bar_view_ = addToolBar(QString());
  bar_view_->setObjectName(QStringLiteral("BarView"));
  for (int i = 0; i < kPanelCount; ++i) {
    const TPanelRow& row = kPanelRows[i];
    auto* dock = new QDockWidget(ToQString(row.Caption), this);
    dock->setObjectName(QString::fromLatin1(row.Name));
    auto* page = new QWidget(dock);
    page->setObjectName(QString::fromLatin1(row.Name) + QStringLiteral("Page"));
    page->setFocusPolicy(Qt::StrongFocus);
    dock->setWidget(page);
    panels_[i] = dock;
    auto* button = bar_view_->addAction(ToQString(row.Caption));
    button->setObjectName(QString::fromLatin1(row.Button));
    connect(button, &QAction::triggered, this, [this, i] { ShowPanel(static_cast<TPanel>(i)); });
    view_buttons_[i] = button;
  }
  DefaultDocking();
  FormCreate();
  qApp->installEventFilter(this);
}

TFormVantorique::~TFormVantorique() { qApp->removeEventFilter(this); }

void TFormVantorique::FormCreate() {
  prefs_ = std::make_unique<TBrontavelBasePrefs>();
  prefs_->SetDefaults();
  LoadSettings();
}

// The default layout: Create fills the site, Regex on top with History on
// its right, the other panels as pages of Create's tab group.
void TFormVantorique::DefaultDocking() {
  HideAllPanels();
  addDockWidget(Qt::TopDockWidgetArea, panels_[pRegex]);
  addDockWidget(Qt::BottomDockWidgetArea, panels_[pCreate]);
  splitDockWidget(panels_[pRegex], panels_[pHistory], Qt::Horizontal);
  for (TPanel p : {pConvert, pTest, pDebug, pUse, pLibrary, pGREP, pForum}) tabifyDockWidget(panels_[pCreate], panels_[p]);
  ShowAllPanels();
  panels_[pCreate]->raise();
}

void TFormVantorique::HideAllPanels() {
  for (QDockWidget* dock : panels_) {
    dock->setFloating(false);
    dock->hide();
  }
}

void TFormVantorique::ShowAllPanels() {
  for (QDockWidget* dock : panels_) dock->show();
}

void TFormVantorique::ResetToolbars() {
  FToolbarState = 0;
  removeToolBar(bar_view_);
  addToolBar(Qt::TopToolBarArea, bar_view_);
  bar_view_->show();
}

void TFormVantorique::RegexRowSizes() {
  if (layout()) layout()->activate();
  resizeDocks({panels_[pRegex]}, {height() / 5}, Qt::Vertical);
  resizeDocks({panels_[pRegex]}, {width() * 4 / 5}, Qt::Horizontal);
}

void TFormVantorique::BtnViewRestoreClick() {
  setUpdatesEnabled(false);
  DefaultDocking();
  RegexRowSizes();
  setUpdatesEnabled(true);
  ResetToolbars();
  ShowPanel(pRegex);
}

void TFormVantorique::BtnViewSideBySideClick() {
  setUpdatesEnabled(false);
  HideAllPanels();
  addDockWidget(Qt::TopDockWidgetArea, panels_[pRegex]);
  addDockWidget(Qt::BottomDockWidgetArea, panels_[pCreate]);
  splitDockWidget(panels_[pRegex], panels_[pHistory], Qt::Horizontal);
  for (TPanel p : {pConvert, pDebug, pUse, pLibrary}) tabifyDockWidget(panels_[pCreate], panels_[p]);
  splitDockWidget(panels_[pCreate], panels_[pTest], Qt::Horizontal);
  for (TPanel p : {pGREP, pForum}) tabifyDockWidget(panels_[pTest], panels_[p]);
  ShowAllPanels();
  panels_[pCreate]->raise();
  panels_[pTest]->raise();
  RegexRowSizes();
  resizeDocks({panels_[pCreate]}, {width() / 2}, Qt::Horizontal);
  setUpdatesEnabled(true);
  ResetToolbars();
  ShowPanel(pRegex);
}

void TFormVantorique::ActivatePanel(TPanel Which) {
  QDockWidget* dock = panels_[Which];
  dock->show();
  dock->raise();
  active_panel_ = dock;
}

void TFormVantorique::ShowPanel(TPanel Which) {
  ActivatePanel(Which);
  if (Which == pRegex && !isVisible()) return;
  if (QWidget* page = panels_[Which]->widget(); page && page->isVisible()) page->setFocus(Qt::OtherFocusReason);
}

QDockWidget* TFormVantorique::ActivePanel() const {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* dock = qobject_cast<QDockWidget*>(w); dock && PanelOf(dock) < kPanelCount) return dock;
  return active_panel_;
}

TFormVantorique::TPanel TFormVantorique::PanelOf(const QDockWidget* Dock) const {
  for (int i = 0; i < kPanelCount; ++i)
    if (panels_[i] == Dock) return static_cast<TPanel>(i);
  return static_cast<TPanel>(kPanelCount);
}

// --- Settings ---

bool TFormVantorique::LoadLayoutFile(const std::u16string& FileName) {
  if (!FileExists(FileName)) return false;
  TMemIniFile file(FileName);
  const QByteArray state =
      QByteArray::fromHex(ToQString(file.ReadString(kLayoutSection, kLayoutKey, u"")).toLatin1());
  return !state.isEmpty() && restoreState(state, kLayoutVersion);
}

void TFormVantorique::SaveLayoutFile(const std::u16string& FileName) {
  TMemIniFile file(FileName);
  const QString hex = QString::fromLatin1(saveState(kLayoutVersion).toHex().toUpper());
  file.WriteString(kLayoutSection, kLayoutKey, hex.toStdU16String());
  file.UpdateFile();
}

// Each step is guarded on its own: a damaged part of the file loses only
// what that step reads.
void TFormVantorique::LoadSettings() {
  auto guarded = [](auto&& Step) {
    try {
      Step();
    } catch (...) {
    }
  };
  TMemIniFile* ini = nullptr;
  guarded([&] { ini = &prefs_->IniFile(); });
  if (!ini) return;
  guarded([&] { prefs_->Load(); });
  guarded([&] { RestoreFormSize(*ini, u"Form", this); });
  const bool toolbar_counts = ini->ReadInteger(u"State", u"ToolbarVersion", 0) == kLayoutVersion;
  const bool docking_counts = ini->ReadInteger(u"State", u"DockingVersion", 0) == kLayoutVersion;
  guarded([&] {
    if (toolbar_counts && ini->ReadInteger(u"State", u"ToolbarState", 0) == 1) {
      FToolbarState = 1;
      LoadLayoutFile(BarsFileName());
    }
    const bool lock = ini->ReadBool(u"State", u"LockToolbars", true);
    bar_view_->setMovable(!lock);
    if (docking_counts) docking_loaded_ = LoadLayoutFile(DockFileName());
  });
}

void TFormVantorique::WriteSettings(TMemIniFile& Ini) {
  SaveFormSizeToIni(Ini, u"Form", this);
  Ini.WriteInteger(u"State", u"ToolbarState", FToolbarState);
  Ini.WriteInteger(u"State", u"ToolbarVersion", kLayoutVersion);
  Ini.WriteInteger(u"State", u"DockingVersion", kLayoutVersion);
  Ini.WriteBool(u"State", u"Office11", false);
  if (FToolbarState == 1)
    SaveLayoutFile(BarsFileName());
  else
    DeleteFileName(BarsFileName());
  SaveLayoutFile(DockFileName());
}

void TFormVantorique::SaveSettings() {
  struct TFree {
    TBrontavelBasePrefs& Prefs;
    ~TFree() {
      try {
        Prefs.FreeIniFile(true);
      } catch (...) {
      }
    }
  } free_ini{*prefs_};
  WriteSettings(prefs_->IniFile());
}

// --- Life cycle ---

void TFormVantorique::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TFormVantorique::FormShow() {
  // Without a saved docking arrangement the window starts in the default
  // layout's proportions.
  if (!docking_loaded_) QTimer::singleShot(0, this, [this] { RegexRowSizes(); });
  ShowPanel(pRegex);
}

void TFormVantorique::closeEvent(QCloseEvent* Event) {
  try {
    SaveSettings();
  } catch (...) {
  }
  Event->accept();
}

// --- Keys ---

bool TFormVantorique::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (!widget || widget->window() != this) return false;
  QWidget* focus = QApplication::focusWidget();
  if (widget != (focus && focus->window() == this ? focus : this)) return false;  // the parents' copies
  auto* key = static_cast<QKeyEvent*>(Event);
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return BarManagerCheckShortCut(QKeyCombination(mods, static_cast<Qt::Key>(key->key())));
}

bool TFormVantorique::ExecuteAction(const char* Name) {
  QAction* action = vanto_.FindAction(QString::fromLatin1(Name));
  if (action) action->trigger();
  return action != nullptr;
}

bool TFormVantorique::BarManagerCheckShortCut(QKeyCombination Key) {
  const Qt::Key key = Key.key();
  const Qt::KeyboardModifiers mods = Key.keyboardModifiers();
  const QDockWidget* active = ActivePanel();
  if (mods == Qt::AltModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
      const int digit = key - Qt::Key_0;
      ShowPanel(static_cast<TPanel>(digit == 0 ? pForum : digit - 1));
      return true;
    }
    switch (key) {
      case Qt::Key_A:
        if (active != panels_[pConvert]) ActivatePanel(pLibrary);
        return false;
      case Qt::Key_E:
        ActivatePanel(pLibrary);
        return false;
      case Qt::Key_H:
      case Qt::Key_L:
        ActivatePanel(pTest);
        return false;
      case Qt::Key_I:
      case Qt::Key_X:
        ActivatePanel(pCreate);
        return false;
      default:
        break;
    }
  }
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
    }
    return true;
  }
  if (QAction* action = vanto_.FindActionByShortCut(Key)) {
    action->trigger();
    return true;
  }
  return false;
}

}  // namespace vtq
