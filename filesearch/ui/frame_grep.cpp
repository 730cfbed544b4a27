/*
 * Drives the panel for searching and replacing in files: it builds the controls, turns their state
 * into an engine run, and shows the results in a main view and a summary view. RunGREP starts the
 * engine, whose messages come back through receiver_ as posted events, and event() passes them to
 * the WMGREP handlers. During a run running_results_ points at results the engine owns; at the end
 * TakeResults moves them into results_. Action commands go through Guarded, which reports
 * exceptions to the host, and UpdateActions recomputes what is enabled. SetHost must come before
 * LoadSettings, which without a host reads just the open history.
 */
#include "filesearch/ui/frame_grep.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QResizeEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/vanto_action.h"
#include "editor/controls/editor_control_qt.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/engine/search_text_exception.h"
#include "buffer/file_store.h"
#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/results_file.h"
#include "filesearch/model/results_target.h"
#include "filesearch/results/messages.h"
#include "filesearch/ui/grep_host.h"
#include "filesearch/ui/history_combo_box.h"
#include "filesearch/ui/messages.h"
#include "filesearch/ui/popup_external_editors.h"
#include "filesearch/ui/save_data_format_dialog.h"
#include "filesearch/ui/vanto_grep_action.h"
#include "platform/files.h"
#include "platform/format.h"
#include "syntax/syntax_colors.h"
#include "platform/mem_ini_file.h"
#include "shell/bront_progress.h"
#include "shell/dir_sel.h"
#include "shell/history_menu_form.h"
#include "shell/history_menus.h"
#include "ui_history_menu_form.h"
#include "shell/messages.h"
#include "text/case_conversion.h"
#include "text/number_text.h"

namespace vtq {

// Hands the engine's posted messages to the panel's thread as events of
// the same numbers.
class TGREPMessageReceiver : public TPostedMessageReceiver {
 public:
  explicit TGREPMessageReceiver(TFrameGREP* Panel) : panel_(Panel) {}

 protected:
  // postEvent may be called from another thread and takes ownership of the event, so the event
  // must come from new and must not be deleted here.
  void Enqueue(uint32_t Message) override {
    QCoreApplication::postEvent(panel_, new QEvent(static_cast<QEvent::Type>(Message)));
  }

 private:
  // Not owned. The panel owns this receiver through receiver_, and the panel's destructor detaches
  // it from the engine before either goes away.
  TFrameGREP* panel_;
};

namespace {

QString Q(const char16_t* Text) { return QString::fromStdU16String(Text); }
QString Q(const std::u16string& Text) { return QString::fromStdU16String(Text); }

// The settings sections of the panel.
constexpr char16_t kSectionGREP[] = u"GREP";
constexpr char16_t kSectionFolders[] = u"GREPFolders";
constexpr char16_t kSectionMasks[] = u"GREPMasks";
constexpr char16_t kSectionTargetLocation[] = u"GREPTargetLocation";
constexpr char16_t kSectionBackupLocation[] = u"GREPBackupLocation";
constexpr char16_t kSectionHistoryGREPOpen[] = u"HistoryGREPOpen";

// The minimum height of each view beside the splitter.
constexpr int32_t kSplitterMinSize = 30;

// A filter of the form "Name|*.a;*.b|Name|*.*" as Qt's name filters.
QStringList NameFilters(const char16_t* Filter) {
  // Names and masks alternate, so the loop takes them in pairs and a trailing name without masks
  // is dropped. "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log)" and "All (*.*)", because
  // Qt separates masks by blanks.
  const QStringList parts = Q(Filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1];
    masks.replace(u';', u' ');
    filters << parts[i].trimmed() + QStringLiteral(" (") + masks.simplified() + u')';
  }
  return filters;
}

// Text cut at its first Count "%" characters, which are dropped: Count + 1
// pieces, the missing ones empty.
QStringList SplitStatusText(const char16_t* Text, int Count) {
  QStringList pieces = Q(Text).split(u'%');
  // Surplus pieces are joined back onto the last one together with their "%". With Count 3,
  // "a%b%c%d%e" splits into five pieces and ends as "a", "b", "c", "d%e". StatusCaption relies on
  // the fixed number of pieces.
  while (pieces.size() > Count + 1) {
    pieces[Count] += u'%' + pieces[Count + 1];
    pieces.removeAt(Count + 1);
  }
  while (pieces.size() < Count + 1) pieces << QString();
  return pieces;
}

// The folder part of a path: up to and including its last "/".
std::u16string FolderPart(const std::u16string& Path) {
  // "/out/all.txt" gives "/out/", and a bare "all.txt" gives an empty string.
  // BtnTargetLocationClick uses the length of this part to cut off the file name, so the slash has
  // to stay in.
  const size_t slash = Path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
}

}  // namespace

// The order of the last four calls matters. BuildActions ends in UpdateActions, which reads the
// combos, so BuildControls has to come first. PurposeChanged fills the target combo, which stays
// empty until then.
TFrameGREP::TFrameGREP(QWidget* Parent)
    : QWidget(Parent), MsgReopen(this), MsgSearchTextError(this), receiver_(std::make_unique<TGREPMessageReceiver>(this)) {
  setObjectName(QStringLiteral("FrameGREP"));
  MsgSearchTextError.Caption = kMsgErrorRegexCaption;
  MsgSearchTextError.BitmapType = btError;
  TMessengerButton& ok = MsgSearchTextError.Button1();
  ok.Caption = kBtnOK;
  ok.Kind = bkOK;
  ok.ModalResult = mrOk;
  ok.Default = true;
  ok.Cancel = true;
  ok.Visible = true;
  TMessengerButton& help = MsgSearchTextError.Button2();
  help.Caption = kBtnTutorial;
  help.Kind = bkHelp;
  help.ModalResult = mrHelp;
  help.Visible = true;

  MsgReopen.Caption = kMsgReopenCaption;
  MsgReopen.BitmapType = btWarning;
  TMessengerButton& cancel = MsgReopen.Button1();
  cancel.Caption = kBtnCancel;
  cancel.Kind = bkCancel;
  cancel.ModalResult = mrCancel;
  cancel.Cancel = true;
  cancel.Visible = true;
  TMessengerButton& retry = MsgReopen.Button2();
  retry.Caption = kBtnRetry;
  retry.Kind = bkRetry;
  retry.ModalResult = mrRetry;
  retry.Default = true;
  retry.Visible = true;

  HistoryGREPOpen = new TFileHistoryMenu(this);
  HistoryGREPOpen->setObjectName(QStringLiteral("HistoryGREPOpen"));
  // Picking an entry may load a file and raise, and this callback does not come from a QAction, so
  // it needs its own Guarded.
  HistoryGREPOpen->OnHistory = [this](TCustomHistoryMenu*, int32_t Index) {
    Guarded([this, Index] { HistoryGREPOpenHistory(Index); });
  };
  HistoryGREPOpen->OnMaintain = [this](TCustomHistoryMenu* Sender) { HistoryGREPOpenMaintain(Sender); };
  HistoryGREPOpen->OnMaintainOpen = [this](TCustomHistoryMenu*,
                                           const std::vector<std::pair<std::u16string, TObject*>>& Items) {
    // Only the first chosen item is opened. Capturing Items by reference is fine because Guarded
    // runs the command before it returns.
    if (!Items.empty()) Guarded([this, &Items] { HistoryGREPOpenMaintainOpen(Items.front().first); });
  };

  BuildControls();
  BuildActions();
  PurposeChanged(rpMatch);
  LoadStatusTexts();
}

// The engine is touched only if it still reports to this panel's receiver, so a run that belongs
// to someone else goes on. Waiting comes before the windows are cleared, since the engine may post
// until the run has ended. SplitterGREP is deleted by hand because the QWidget base would delete
// it only after the parsers and results_, which are members, are gone.
TFrameGREP::~TFrameGREP() {
  // The engine outlives the panel: no event may reach it afterwards.
  if (TBrontavelCore* engine = GREPEngineIfMade()) {
    if (engine->StatusWindow == receiver_.get() || engine->FinishedWindow == receiver_.get()) {
      if (engine->Running) engine->Abort();
      engine->WaitUntilFinished();
      engine->StatusWindow = nullptr;
      engine->FinishedWindow = nullptr;
    }
  }
  // The views colour with the panel's parsers and show its results: they go first.
  delete SplitterGREP;
}

// Creates and lays out the child widgets. Most signals are connected at the end, so setting the
// first values does not run the change handlers; the history boxes are the exception, as they
// connect on creation.
void TFrameGREP::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  PanelGREPSettings = new QWidget(this);
  PanelGREPSettings->setObjectName(QStringLiteral("PanelGREPSettings"));
  auto* grid = new QGridLayout(PanelGREPSettings);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);

  const auto label = [this](QLabel*& Label, const char* Name, const char16_t* Text) {
    Label = new QLabel(Q(Text), PanelGREPSettings);
    Label->setObjectName(QString::fromLatin1(Name));
  };
  // The run actions depend on the text in some of these boxes, so each edit asks for an update.
  // ScheduleUpdate defers it to the event loop, which matters here: a text set while the panel is
  // being built would otherwise reach UpdateActions before BuildActions has made the actions.
  const auto history = [this](THistoryComboBox*& Box, const char* Name, const char16_t* Hint) {
    Box = new THistoryComboBox(PanelGREPSettings);
    Box->setObjectName(QString::fromLatin1(Name));
    Box->setToolTip(Q(Hint));
    Box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(Box, &QComboBox::editTextChanged, this, [this] { ScheduleUpdate(); });
  };
  const auto button = [this](QToolButton*& Button, const char* Name, const char16_t* Hint) {
    Button = new QToolButton(PanelGREPSettings);
    Button->setObjectName(QString::fromLatin1(Name));
    Button->setText(QStringLiteral("..."));
    Button->setToolTip(Q(Hint));
  };
  const auto check = [this](QCheckBox*& Box, const char* Name, const char16_t* Caption, const char16_t* Hint) {
    Box = new QCheckBox(Q(Caption), PanelGREPSettings);
    Box->setObjectName(QString::fromLatin1(Name));
    Box->setToolTip(Q(Hint));
  };

  label(LabelGREPFolders, "LabelGREPFolders", kLabelGREPFolders);
  label(LabelGREPMasks, "LabelGREPMasks", kLabelGREPMasks);
  label(LabelGREPTarget, "LabelGREPTarget", kLabelGREPTarget);
  label(LabelGREPBackup, "LabelGREPBackup", kLabelGREPBackup);
  history(ComboGREPFolders, "ComboGREPFolders", kFoldersHint);
  ComboGREPFolders->SetDropDownCount(16);
  history(ComboGREPMasks, "ComboGREPMasks", kMasksHint);
  ComboGREPMasks->SetText(u"*.*");
  button(BtnGREPBrowse, "BtnGREPBrowse", kBrowseHint);
  history(ComboTargetLocation, "ComboTargetLocation", kTargetLocationHint);
  button(BtnTargetLocation, "BtnTargetLocation", kBtnTargetLocationHint);
  ComboTargetType = new QComboBox(PanelGREPSettings);
  ComboTargetType->setObjectName(QStringLiteral("ComboTargetType"));
  ComboTargetType->setToolTip(Q(kTargetTypeHint));
  history(ComboBackupLocation, "ComboBackupLocation", kBackupLocationHint);
  button(BtnBackupLocation, "BtnBackupLocation", kBtnBackupLocationHint);
  ComboBackupType = new QComboBox(PanelGREPSettings);
  ComboBackupType->setObjectName(QStringLiteral("ComboBackupType"));
  // GetBackupType turns the position in this list into a backup type, so the order of kBackupItems
  // must match its mapping.
  for (const char16_t* item : kBackupItems) ComboBackupType->addItem(Q(item));
  ComboBackupType->setCurrentIndex(0);
  check(CheckGREPRecurse, "CheckGREPRecurse", kCheckRecurse, kCheckRecurseHint);
  check(CheckGREPMaskInvert, "CheckGREPMaskInvert", kCheckMaskInvert, kCheckMaskInvertHint);
  check(CheckGREPBinary, "CheckGREPBinary", kCheckBinary, kCheckBinaryHint);
  check(CheckGREPLines, "CheckGREPLines", kCheckLines, kCheckLinesHint);
  check(CheckGREPInvert, "CheckGREPInvert", kCheckInvert, kCheckInvertHint);
  LabelGREPFolders->setBuddy(ComboGREPFolders);
  LabelGREPMasks->setBuddy(ComboGREPMasks);
  LabelGREPTarget->setBuddy(ComboTargetType);
  LabelGREPBackup->setBuddy(ComboBackupType);

  // Folders and masks; target and backup; the check boxes.
  grid->addWidget(LabelGREPFolders, 0, 0);
  grid->addWidget(ComboGREPFolders, 0, 1, 1, 2);
  grid->addWidget(BtnGREPBrowse, 0, 3);
  grid->addWidget(LabelGREPMasks, 1, 0);
  grid->addWidget(ComboGREPMasks, 1, 1, 1, 3);
  grid->addWidget(LabelGREPTarget, 2, 0);
  grid->addWidget(ComboTargetType, 2, 1);
  grid->addWidget(ComboTargetLocation, 2, 2);
  grid->addWidget(BtnTargetLocation, 2, 3);
  grid->addWidget(LabelGREPBackup, 3, 0);
  grid->addWidget(ComboBackupType, 3, 1);
  grid->addWidget(ComboBackupLocation, 3, 2);
  grid->addWidget(BtnBackupLocation, 3, 3);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* box : {CheckGREPRecurse, CheckGREPMaskInvert, CheckGREPBinary, CheckGREPLines, CheckGREPInvert})
    checks->addWidget(box);
  checks->addStretch(1);
  grid->addLayout(checks, 4, 0, 1, 4);
  // Column 2 takes the spare width, which lets the two location boxes grow while the type combos
  // keep their size.
  grid->setColumnStretch(2, 1);
  layout->addWidget(PanelGREPSettings);

  ProgressGREP = new TBrontProgress(this);
  ProgressGREP->setObjectName(QStringLiteral("ProgressGREP"));
  ProgressGREP->setMinimumHeight(fontMetrics().height() + 6);
  ProgressGREP->setVisible(false);
  layout->addWidget(ProgressGREP);

  SplitterGREP = new QSplitter(Qt::Vertical, this);
  SplitterGREP->setObjectName(QStringLiteral("SplitterGREP"));
  // Without this a view could be dragged down to nothing, and resizeEvent would then work against
  // the user's drag.
  SplitterGREP->setChildrenCollapsible(false);
  ResultsView = new TBrontavelResultsView(SplitterGREP);
  ResultsView->setObjectName(QStringLiteral("ResultsView"));
  SummaryView = new TBrontavelResultsView(SplitterGREP);
  SummaryView->setObjectName(QStringLiteral("SummaryView"));
  SummaryView->setVisible(false);
  {
    // Default colours serve until SetHost calls ApplyPreferences, so the views can paint before
    // there is a host.
    TSyntaxColorsBrontavel scheme;
    ResultsParser.ApplyColors(scheme);
    SummaryParser.ApplyColors(scheme);
  }
  // Both views share the same click handlers. A click in the summary therefore opens files just as
  // one in the main view does.
  for (TSyntaxParserBrontavel* parser : {&ResultsParser, &SummaryParser}) {
    parser->OnClickFile = [this](TResultsFile& File) { ResultsFileClick(File); };
    parser->OnClickContext = [this](TResultsContext& Context) { ResultsContextClick(Context); };
    parser->OnClickMatch = [this](TResultsMatch& Match, bool Target) { ResultsMatchClick(Match, Target); };
  }
  ResultsView->Parser = &ResultsParser;
  SummaryView->Parser = &SummaryParser;
  // The summary keeps this callback for good, since each build may show or hide it. The main
  // view's OnBuilt is set just for the last build of a run, in TakeResults.
  SummaryView->OnBuilt = [this](TBrontavelResultsView&) { SummaryViewBuilt(); };
  SplitterGREP->addWidget(ResultsView);
  SplitterGREP->addWidget(SummaryView);
  // Extra height goes to the main view, and the summary keeps its own when the panel grows.
  SplitterGREP->setStretchFactor(0, 1);
  SplitterGREP->setStretchFactor(1, 0);
  // In a QSplitter handle(1) is the one between the first and second widget. It is shown and
  // hidden together with SummaryView.
  SplitterGREP->handle(1)->setVisible(false);
  layout->addWidget(SplitterGREP, 1);

  setTabOrder(ComboGREPFolders, BtnGREPBrowse);
  setTabOrder(BtnGREPBrowse, ComboGREPMasks);
  setTabOrder(ComboGREPMasks, ComboTargetType);
  setTabOrder(ComboTargetType, ComboTargetLocation);
  setTabOrder(ComboTargetLocation, BtnTargetLocation);
  setTabOrder(BtnTargetLocation, ComboBackupType);
  setTabOrder(ComboBackupType, ComboBackupLocation);
  setTabOrder(ComboBackupLocation, BtnBackupLocation);
  setTabOrder(BtnBackupLocation, CheckGREPRecurse);
  setTabOrder(CheckGREPRecurse, CheckGREPMaskInvert);
  setTabOrder(CheckGREPMaskInvert, CheckGREPBinary);
  setTabOrder(CheckGREPBinary, CheckGREPLines);
  setTabOrder(CheckGREPLines, CheckGREPInvert);

  connect(ComboTargetType, &QComboBox::currentIndexChanged, this, [this] { ComboTargetTypeChange(); });
  connect(ComboBackupType, &QComboBox::currentIndexChanged, this, [this] { ComboBackupTypeChange(); });
  // These two connections keep the rule that inverting implies line mode: turning Invert on turns
  // Lines on, and turning Lines off turns Invert off. They cannot loop, as toggled is sent only
  // when the state really changes.
  connect(CheckGREPInvert, &QCheckBox::toggled, this, [this](bool On) {
    if (On) CheckGREPLines->setChecked(true);
  });
  connect(CheckGREPLines, &QCheckBox::toggled, this, [this](bool On) {
    if (!On) CheckGREPInvert->setChecked(false);
  });
  connect(BtnGREPBrowse, &QToolButton::clicked, this, [this] { BtnGREPBrowseClick(); });
  connect(BtnTargetLocation, &QToolButton::clicked, this, [this] { BtnTargetLocationClick(); });
  connect(BtnBackupLocation, &QToolButton::clicked, this, [this] { BtnBackupLocationClick(); });
}

void TFrameGREP::BuildActions() {
  struct TActionRow {
    // A reference to the panel's member, so that the loop below stores each new action in the
    // field its row names.
    QAction*& Action;
    const char* Name;
    const char16_t* Caption;
    const char16_t* Hint;
  };
  const TActionRow rows[] = {
      {ActionPreview, "ActionPreview", kActionPreview, kActionPreviewHint},
      {ActionExecute, "ActionExecute", kActionExecute, kActionExecuteHint},
      {ActionQuickExecute, "ActionQuickExecute", kActionQuickExecute, kActionQuickExecuteHint},
      {ActionUndo, "ActionUndo", kActionUndo, kActionUndoHint},
      {ActionWipeBackups, "ActionWipeBackups", kActionWipeBackups, kActionWipeBackupsHint},
      {ActionAbort, "ActionAbort", kActionAbort, kActionAbortHint},
      {ActionClear, "ActionClear", kActionClear, kActionClearHint},
      {ActionOpen, "ActionOpen", kActionOpen, kActionOpenHint},
      {ActionSave, "ActionSave", kActionSave, kActionSaveHint},
      {ActionExport, "ActionExport", kActionExport, kActionExportHint},
      {ActionBrontavel, "ActionBrontavel", kActionBrontavel, kActionBrontavelHint},
  };
  for (const TActionRow& row : rows) {
    row.Action = new QAction(Q(row.Caption), this);
    row.Action->setObjectName(QString::fromLatin1(row.Name));
    // The hint: the short part before "|", the long part after it.
    const QString hint = Q(row.Hint);
    // "Run|Runs the search" gives the tool tip "Run" and the status tip "Runs the search". Without
    // a bar indexOf returns -1, left(-1) yields the whole text and mid(0) does too, so both tips
    // get the full hint.
    const qsizetype bar = hint.indexOf(u'|');
    row.Action->setToolTip(hint.left(bar).trimmed());
    row.Action->setStatusTip(hint.mid(bar + 1));
  }
  // Run is captured by value because the connection outlives this function. Going through Guarded
  // keeps exceptions from passing into Qt's event loop.
  const auto command = [this](QAction* Action, std::function<void()> Run) {
    connect(Action, &QAction::triggered, this, [this, Run] { Guarded(Run); });
  };
  command(ActionPreview, [this] { RunGREP(brmPreview); });
  command(ActionExecute, [this] { RunGREP(brmExecute); });
  command(ActionQuickExecute, [this] { RunGREP(brmQuickExecute); });
  command(ActionAbort, [this] { Abort(); });
  command(ActionUndo, [this] { UndoRun(); });
  command(ActionWipeBackups, [this] { WipeBackups(); });
  command(ActionClear, [this] { Clear(); });
  command(ActionOpen, [this] { Open(); });
  command(ActionSave, [this] { Save(); });
  command(ActionExport, [this] { Export(); });
  command(ActionBrontavel, [this] { ActionBrontavelExecute(); });
  UpdateActions();
}

// ---------------------------------------------------------------------------
// Enabling

void TFrameGREP::Guarded(const std::function<void()>& Command) {
  std::u16string message;
  try {
    Command();
    return;
  } catch (const Exception& E) {
    message = E.Message();
  } catch (const std::exception& E) {
    message = QString::fromLocal8Bit(E.what()).toStdU16String();
  }
  // A command that raised may have stopped half way, for example after RunGREP has cleared the
  // results, so the enabled states are worked out again.
  UpdateActions();
  if (host_) host_->ShowError(message);
}

// Merges a burst of changes into one update. Loading the settings, for instance, changes several
// boxes in a row, yet one timer is pending at a time.
void TFrameGREP::ScheduleUpdate() {
  if (update_scheduled_) return;
  update_scheduled_ = true;
  // A zero timer fires once control is back in the event loop. Passing this as the context cancels
  // it if the panel is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the update, so a change made while UpdateActions runs can schedule another
    // one.
    update_scheduled_ = false;
    UpdateActions();
  });
}

// Tells whether a run may start: no run going on, an expression in the host's action, a folder
// that is not blank and, where output goes elsewhere, a target location whose drive exists. The
// masks and the backup location are not looked at.
bool TFrameGREP::CanRun() const {
  const TBrontavelCore* engine = GREPEngineIfMade();
  if (engine && engine->Running) return false;
  const TVantoAction* action = host_ ? host_->CurrentAction() : nullptr;
  if (!action || action->Regex.empty()) return false;
  if (TrimBlanks(ComboGREPFolders->Text()).empty()) return false;
  const TTargetType t = GetTargetType();
  return t == TTargetType::Same || t == TTargetType::None ||
         LocationDriveExists(TrimBlanks(ComboTargetLocation->Text()));
}

// Sets all the actions from the current state, so it can be called at any time once BuildActions
// has made them. It goes by the engine's Running flag and is therefore called after each step that
// may change it.
void TFrameGREP::UpdateActions() {
  const TBrontavelCore* engine = GREPEngineIfMade();
  const bool running = engine && engine->Running;
  const bool run = CanRun();
  ActionPreview->setEnabled(run);
  ActionExecute->setEnabled(run);
  ActionQuickExecute->setEnabled(run);
  // Undoing and wiping backups share one condition: both need a record of files that were changed,
  // in full or in part, and a run in progress rules both out.
  const bool undo = !running && UndoAction && (UndoAction->Status == TUndoActionStatus::Fully ||
                                                UndoAction->Status == TUndoActionStatus::Partially);
  ActionUndo->setEnabled(undo);
  ActionWipeBackups->setEnabled(undo);
  ActionAbort->setEnabled(running);
  ActionClear->setEnabled(!running);
  ActionOpen->setEnabled(!running);
  ActionSave->setEnabled(true);
  ActionExport->setEnabled(grep_action_ && Results() && !running);
  const TVantoAction* action = host_ ? host_->CurrentAction() : nullptr;
  ActionBrontavel->setEnabled(action && !action->Regex.empty());
}

// ---------------------------------------------------------------------------
// Choices

TTargetType TFrameGREP::GetTargetType() const {
  const TVantoAction* action = host_ ? host_->CurrentAction() : nullptr;
  const bool replace = action && action->Purpose == rpReplace;
  int index = ComboTargetType->currentIndex();
  // The index is -1 while PurposeChanged empties the combo, and the handler already runs then. It
  // counts as the first item, which keeps the table access in range.
  if (index < 0 || index > 2) index = 0;
  static constexpr TTargetType kTypes[2][3] = {{TTargetType::None, TTargetType::Single, TTargetType::CopyModified},
                                               {TTargetType::Same, TTargetType::CopyModified, TTargetType::CopyAll}};
  return kTypes[replace][index];
}

TBackupType TFrameGREP::GetBackupType() const {
  const int index = ComboBackupType->currentIndex();
  if (index < 0 || index > 6) return TBackupType::None;
  // Positions 0 to 5 are the enum's own values, while position 6 is mapped by name, so the enum
  // and the list may differ there. GetBackupType treats anything outside 0 to 6 as None.
  return index == 6 ? TBackupType::History : static_cast<TBackupType>(index);
}

// Refills the target types and goes back to the first. The captions follow the argument, but
// GetTargetType reads the host's action, so that action must already have the same purpose when
// this is called.
void TFrameGREP::PurposeChanged(TRegexPurpose Purpose) {
  ComboTargetType->clear();
  const bool replace = Purpose == rpReplace;
  for (const char16_t* item : {replace ? kTargetModifyOriginal : kTargetNoFile,
                               replace ? kTargetCopyModified : kTargetSingleFile,
                               replace ? kTargetCopyAll : kTargetFilePerFile})
    ComboTargetType->addItem(Q(item));
  ComboTargetType->setCurrentIndex(0);
  // Called directly because setCurrentIndex sends no signal when the first item is already
  // current, as it is after the combo has been refilled.
  ComboTargetTypeChange();
}

// One box serves as file name or as folder, each with its own text and history. This stores what
// is shown under the mode being left and brings back the other. It must be called only on a real
// change of mode, or the shown text would be stored under the wrong one.
void TFrameGREP::SwitchLocationMode(bool ToFile) {
  std::u16string& keepText = ToFile ? FolderModeText : FileModeText;
  QStringList& keepHistory = ToFile ? FolderModeHistory : FileModeHistory;
  const std::u16string& showText = ToFile ? FileModeText : FolderModeText;
  const QStringList& showHistory = ToFile ? FileModeHistory : FolderModeHistory;
  // Text and items are read before clear, which removes both.
  keepText = ComboTargetLocation->Text();
  QStringList items;
  for (int i = 0; i < ComboTargetLocation->count(); ++i) items << ComboTargetLocation->itemText(i);
  keepHistory = items;
  ComboTargetLocation->clear();
  ComboTargetLocation->addItems(showHistory);
  // The text is set after the items, because a QComboBox that was empty selects the first item
  // added and would overwrite it.
  ComboTargetLocation->SetText(showText);
  TargetIsFile = ToFile;
}

void TFrameGREP::ComboTargetTypeChange() {
  const TTargetType t = GetTargetType();
  // With no output there is nothing to back up, so the backup controls are disabled along with the
  // target location.
  if (t == TTargetType::None) {
    for (QWidget* w : std::initializer_list<QWidget*>{ComboTargetLocation, BtnTargetLocation, LabelGREPBackup,
                                                      ComboBackupType, ComboBackupLocation, BtnBackupLocation})
      w->setEnabled(false);
    ScheduleUpdate();
    return;
  }
  if (t == TTargetType::Same) {
    ComboTargetLocation->setEnabled(false);
    BtnTargetLocation->setEnabled(false);
  } else {
    // The mode changes just when it has to. For a search, going from no file to a single file with
    // "/out/" in the box stores "/out/" as the folder text and shows the last file name. Same and
    // None leave the box's text and mode alone.
    if (t == TTargetType::Single && !TargetIsFile) SwitchLocationMode(true);
    else if (t != TTargetType::Single && TargetIsFile) SwitchLocationMode(false);
    ComboTargetLocation->setEnabled(true);
    BtnTargetLocation->setEnabled(true);
  }
  LabelGREPBackup->setEnabled(true);
  ComboBackupType->setEnabled(true);
  // Enabling the backup type does not settle the location box; that depends on the chosen type and
  // is decided there.
  ComboBackupTypeChange();
  ScheduleUpdate();
}

void TFrameGREP::ComboBackupTypeChange() {
  const TBackupType t = GetBackupType();
  // The None and History types take no location from the user, so the box and its button are off
  // for them.
  const bool location = t != TBackupType::None && t != TBackupType::History;
  ComboBackupLocation->setEnabled(location);
  BtnBackupLocation->setEnabled(location);
}

// ---------------------------------------------------------------------------
// Host and error display

void TFrameGREP::SetHost(IGREPHost* Host) {
  host_ = Host;
  if (ExternalEditors) ExternalEditors->Host = Host;
  FindBrontavel();
  ApplyPreferences();
  UpdateActions();
}

std::u16string TFrameGREP::HistoryMenuCaption() { return kHistoryGREPColumn; }

void TFrameGREP::ApplyPreferences() {
  for (TBrontavelResultsView* view : {ResultsView, SummaryView})
    if (host_) host_->ApplyToGREPResults(*view, *view->Editor);
  const TSyntaxColors* scheme = host_ ? host_->GREPColors() : nullptr;
  // Declared outside the condition because scheme may point at it until both parsers have taken
  // their colours.
  const TSyntaxColorsBrontavel defaults;
  if (!scheme) scheme = &defaults;
  ResultsParser.ApplyColors(*scheme);
  SummaryParser.ApplyColors(*scheme);
  if (TBrontavelTemp* temp = GREPTempIfMade()) temp->Prepare(FileSearchPrefs());
  for (TBrontavelResultsView* view : {ResultsView, SummaryView}) view->viewport()->update();
}

// The boxes are not owned here. Either may be null, and ShowSearchTextError then shows its message
// without selecting anything.
void TFrameGREP::SetSearchTextBoxes(TKVCustomEditorControl* Regex, TKVCustomEditorControl* Replace) {
  regex_ = Regex;
  replace_ = Replace;
}

// Selects the faulty part in the search or replacement box, then shows the message. The selection
// comes first so that it is already there while the dialog is open.
void TFrameGREP::ShowSearchTextError(const std::u16string& Message, const std::u16string& HelpTopic,
                                     int32_t Position, int32_t Length, bool InReplace) {
  if (TKVCustomEditorControl* box = InReplace ? replace_ : regex_) {
    // Negative values are raised to 0. Position -1 with length 3 selects offsets 0 to 3, and a
    // negative length selects nothing and just places the caret.
    const int32_t from = std::max(0, Position);
    box->SelectOffsets(from, from + std::max(0, Length), false);
    if (box->isVisible()) box->setFocus(Qt::OtherFocusReason);
  }
  // The same message object serves each error, so the button's visibility has to be set anew each
  // time.
  MsgSearchTextError.Button2().Visible = !HelpTopic.empty();
  MsgSearchTextError.Lines.assign(1, Message);
  if (MsgSearchTextError.Execute() == mrHelp && OnHelpTopic) OnHelpTopic(HelpTopic);
}

// ---------------------------------------------------------------------------
// Runs

TBrontavelResults* TFrameGREP::Results() const { return results_ ? results_.get() : running_results_; }

TVantoGREPAction& TFrameGREP::GREPAction() {
  if (!grep_action_) grep_action_ = std::make_unique<TVantoGREPAction>(*this);
  return *grep_action_;
}

// Detaches the views before the results go. A build still in progress would otherwise read freed
// results, and dropping OnBuilt first keeps a cancelled build from reaching MainViewBuilt.
// UndoAction is not touched, so a run can still be undone after Clear.
void TFrameGREP::ClearResults() {
  ResultsView->OnBuilt = nullptr;
  ResultsView->CancelBuild();
  SummaryView->CancelBuild();
  ResultsMessage.clear();
  SplitterGREP->handle(1)->setVisible(false);
  SummaryView->setVisible(false);
  results_.reset();
  running_results_ = nullptr;
}

// Starts a preview or a real run by mode and returns while the engine works; the rest happens in
// the WMGREP handlers. It gives up quietly when the panel yields no action or the engine is
// already running.
void TFrameGREP::RunGREP(TBrontavelRunMode Mode) {
  if (host_) host_->ShowGREPPanel();
  TVantoGREPAction& grep = GREPAction();
  const TVantoAction* action = grep.FromPanel();
  if (!action) return;
  TBrontavelCore& engine = GREPEngine();
  if (engine.Running) return;
  // Cleared only after the running check, so that a refused start leaves the shown results in
  // place.
  ClearResults();
  // The files of the last run are no longer the ones shown.
  UndoAction.reset();
  grep.ConfigureEngine(engine, *action);
  engine.FinishedWindow = receiver_.get();
  engine.StatusWindow = receiver_.get();
  engine.NotifyEachFile = true;
  try {
    // Prepare comes before the progress bar is shown, so an error in the expression leaves no bar
    // behind. Other exceptions go on to Guarded.
    engine.Prepare();
  } catch (const ESearchTextException& E) {
    // The exception has a start and an end, while the display wants a length: a start of 3 and an
    // end of 7 select 4 characters.
    ShowSearchTextError(E.Message(), E.HelpTopic, E.SelStart, E.SelEnd - E.SelStart, E.InReplacement);
    return;
  }
  ProgressGREP->SetProgress(0);
  ProgressGREP->SetSecondsDone(0);
  ProgressGREP->SetCaption(kPreparing);
  ProgressGREP->SetPaused(false);
  ProgressGREP->setVisible(true);
  if (StillGlobbingText.empty()) LoadStatusTexts();
  // WMGREPStatus measures the elapsed time from here. The clock is steady, so setting the system
  // time does not disturb it.
  start_time_ = std::chrono::steady_clock::now();
  ResultsMessage = kScanningFolders;
  ResultsView->ShowMessage(ResultsMessage);
  // A replacement shows old and new text within the line, while a search shows the match.
  // ShowResults passes these options on for each build of this run.
  ResultsOptions.Replacements =
      action->Purpose == rpReplace ? TResultsReplacements::Inline : TResultsReplacements::Match;
  engine.Execute(static_cast<uint8_t>(Mode));
  UpdateActions();
}

// Asks the engine to stop and changes nothing in the panel itself. Results and actions are settled
// in WMGREPFinished when that message arrives.
void TFrameGREP::Abort() {
  if (TBrontavelCore* engine = GREPEngineIfMade()) engine->Abort();
}

void TFrameGREP::LoadStatusTexts() {
  // The counts are the numbers StatusCaption puts in: three while folders are scanned, four while
  // files are searched. Changing a count means changing the caption code as well.
  GlobbedText = SplitStatusText(kGlobbedText, 3);
  GreppedText = SplitStatusText(kGreppedText, 4);
  StillGlobbingText = kStillGlobbingText;
}

// Builds the progress text from the engine's counters. Searching has priority over Stage, and
// stages without a text of their own show the folder scan counts.
std::u16string TFrameGREP::StatusCaption(const TBrontavelCore& Engine) const {
  const auto n = [](int64_t Value) { return QString::number(Value); };
  const auto size = [](int64_t Value) { return Q(FormatByteSize(Value)); };
  QString caption;
  if (Engine.Searching) {
    // Numbers go between the pieces. For the pieces "Searched ", " of ", " files, ", " of " and an
    // empty one, 12 searched out of 340 found reads "Searched 12 of 340 files, " followed by the
    // two sizes. value() gives an empty string for a missing piece, so short lists do no harm.
    caption = GreppedText.value(0) + n(Engine.FilesGrepped) + GreppedText.value(1) + n(Engine.FilesGlobbed) +
              GreppedText.value(2) + size(Engine.BytesDone) + GreppedText.value(3) + size(Engine.BytesToGrep) +
              GreppedText.value(4);
    std::u16string text = caption.toStdU16String();
    // Scanning and searching may overlap, in which case the totals can still grow, and the caption
    // says so.
    if (Engine.Globbing) text += StillGlobbingText;
    return text;
  }
  switch (Engine.Stage) {
    case 2: return kStageAddingFiles;
    case 3: return kStageTrimming;
    case 4: return kStageSavingTargets;
    case 5: return kStageUpdatingSelection;
    default: break;
  }
  caption = GlobbedText.value(0) + n(Engine.FilesGlobbed) + GlobbedText.value(1) + n(Engine.FilesToGrep) +
            GlobbedText.value(2) + size(Engine.BytesToGrep) + GlobbedText.value(3);
  return caption.toStdU16String();
}

// Refreshes time, percentage and caption. Events are delivered later than they are posted, so one
// may arrive after the run has ended; it is then ignored.
void TFrameGREP::WMGREPStatus() {
  const TBrontavelCore* engine = GREPEngineIfMade();
  if (!engine || !engine->Running) return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_time_).count();
  // Whole seconds, rounded down: 2750 ms shows as 2.
  ProgressGREP->SetSecondsDone(static_cast<int32_t>(std::llabs(elapsed) / 1000));
  const int64_t total = engine->BytesToGrep;
  // 512 of 2048 bytes gives 25. The total is 0 until the scan has found something to search, and
  // the test avoids a division by zero.
  ProgressGREP->SetProgress(
      total > 0 ? static_cast<int32_t>(std::nearbyint(double(engine->BytesDone) / double(total) * 100.0)) : 0);
  ProgressGREP->SetCaption(StatusCaption(*engine));
  if (engine->Stage != 0) ProgressGREP->update();
}

void TFrameGREP::WMGREPFileDone() {
  const TBrontavelCore* engine = GREPEngineIfMade();
  if (!engine || !engine->Running) return;
  // ClearResults left no results, so the first file of a run comes through here and picks up the
  // engine's object. Later files find the same pointer and skip this.
  if (engine->Results.get() != Results()) TakeResults(false);
  // Rebuilt when no view builds and three times the last build's time has
  // passed since it started (tick counts compared unsigned).
  if (!ResultsView->Building && !SummaryView->Building &&
      ResultsView->BuildStartTick + 3 * ResultsView->LastBuildDuration < TickCount32())
    ShowResults(true);
}

void TFrameGREP::WMGREPFinished() {
  TBrontavelCore* engine = GREPEngineIfMade();
  if (!engine) return;
  // The worker must have ended before its results and undo record are moved out, since it could
  // still be writing to them.
  engine->WaitUntilFinished();
  TakeResults(true);
  // Taken before UpdateActions, which enables undo and wiping from this record.
  UndoAction = engine->TakeUndoAction();
  UpdateActions();
}

// Puts the files of the last run back and shows the outcome in place of the results. After a
// partial undo the message lists the files that could not be restored, and the record stays so
// that undo can be tried again; otherwise it is dropped.
void TFrameGREP::UndoRun() {
  if (!UndoAction) return;
  // A step that raises (a read-only target) keeps the statuses set so far;
  // the record stays for another try.
  UndoAction->Undo();
  std::u16string message = kActionUndone;
  if (UndoAction->Status == TUndoActionStatus::Partially) {
    for (const auto& file : UndoAction->Files)
      if (file->Status == TUndoFileStatus::Error || file->Status == TUndoFileStatus::Targetmodified)
        message += u"\r\n" + Format(msg::kCannotRestore, {file->TargetFile});
  } else {
    UndoAction.reset();
  }
  ResultsMessage = message;
  ResultsView->ShowMessage(message);
  SummaryView->CancelBuild();
  SplitterGREP->handle(1)->setVisible(false);
  SummaryView->setVisible(false);
  UpdateActions();
}

void TFrameGREP::WipeBackups() {
  if (!UndoAction) return;
  UndoAction->WipeBackups();
  // Without the backups there is nothing to restore from, so the record goes too and UpdateActions
  // disables both commands.
  UndoAction.reset();
  UpdateActions();
}

// Points the panel at the results of the run and redraws. During a run it just borrows the
// engine's object; at the end it takes ownership, so the results remain when the engine is used
// again.
void TFrameGREP::TakeResults(bool Final) {
  TBrontavelCore* engine = GREPEngineIfMade();
  if (Final) {
    // The run has ended: the results are the panel's from now on.
    if (engine && engine->Results && engine->Results.get() != results_.get()) results_ = std::move(engine->Results);
    // The borrowed pointer is cleared because results_ now answers in Results().
    running_results_ = nullptr;
    ProgressGREP->SetCaption(msg::kUpdatingResults);
    ProgressGREP->SetProgress(ProgressGREP->MaxValue());
    // repaint draws at once, while setting the caption alone would wait for the event loop, and
    // the build that follows may keep it waiting.
    ProgressGREP->repaint();
    // Set before ShowResults, so that the end of this last build is not missed. MainViewBuilt then
    // hides the progress bar.
    ResultsView->OnBuilt = [this](TBrontavelResultsView&) { MainViewBuilt(); };
  } else if (engine) {
    running_results_ = engine->Results.get();
  }
  ShowResults(true);
}

// Rebuilds both views from the same results and options. The third argument of Refresh is what
// separates the summary from the main list.
void TFrameGREP::ShowResults(bool Incremental) {
  TBrontavelResults* results = Results();
  if (!results) return;
  ResultsOptions.ShowBackups = host_ && host_->ShowBackupFiles();
  ResultsView->Refresh(results, ResultsOptions, false, Incremental);
  SummaryView->Refresh(results, ResultsOptions, true, Incremental);
}

void TFrameGREP::MainViewBuilt() {
  ProgressGREP->setVisible(false);
  // Removed after one use, so that later rebuilds, such as those during the next run, do not hide
  // the progress bar too early.
  ResultsView->OnBuilt = nullptr;
  UpdateActions();
}

// The summary appears only when its build has finished and produced text, so an empty result takes
// no room from the main view.
void TFrameGREP::SummaryViewBuilt() {
  const bool shown = SummaryView->Document->Size > 0 && !SummaryView->Building;
  SummaryView->setVisible(shown);
  SplitterGREP->handle(1)->setVisible(shown);
  if (shown) {
    // Showing a view does not resize the panel. A resize event with equal old and new sizes runs
    // the minimum height check for the new arrangement.
    QResizeEvent e(size(), size());
    resizeEvent(&e);
  }
}

// Runs on the panel's thread, where widgets may be changed. Each engine message is first reported
// as handled to the receiver and then passed to its handler; other events go on to QWidget.
bool TFrameGREP::event(QEvent* Event) {
  switch (static_cast<uint32_t>(Event->type())) {
    case kMsgSearchStatus:
      receiver_->Handled(kMsgSearchStatus);
      WMGREPStatus();
      return true;
    case kMsgSearchFileDone:
      receiver_->Handled(kMsgSearchFileDone);
      WMGREPFileDone();
      return true;
    case kMsgSearchFinished:
      receiver_->Handled(kMsgSearchFinished);
      WMGREPFinished();
      return true;
    default:
      return QWidget::event(Event);
  }
}

// Gives the height the summary should get, or -1 to leave the split alone. With a minimum of 30,
// 50 pixels are halved to 25; 400 pixels with either view below 30 give 30, and the main view gets
// the other 370; 100 and 300 give -1.
int32_t TFrameGREP::SummaryHeight(int32_t Available, int32_t MinSize, int32_t Summary, int32_t Results) {
  if (Available < 2 * MinSize) return Available / 2;
  if (Summary < MinSize || Results < MinSize) return MinSize;
  return -1;
}

void TFrameGREP::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (!SummaryView->isVisible()) return;
  // The handle takes part of the splitter's height, and the two sizes given to setSizes should add
  // up to what is left.
  const int32_t available = SplitterGREP->height() - SplitterGREP->handleWidth();
  const int32_t h = SummaryHeight(available, kSplitterMinSize, SummaryView->height(), ResultsView->height());
  if (h >= 0) SplitterGREP->setSizes({available - h, h});
}

// ---------------------------------------------------------------------------
// Commands

void TFrameGREP::Clear() {
  ComboGREPFolders->SetText(u"");
  ComboGREPMasks->SetText(u"");
  ComboTargetType->setCurrentIndex(0);
  // The change handlers are called directly here and below, because setCurrentIndex sends no
  // signal if the first item was already chosen.
  ComboTargetTypeChange();
  ComboTargetLocation->SetText(u"");
  ComboBackupType->setCurrentIndex(0);
  ComboBackupTypeChange();
  ComboBackupLocation->SetText(u"");
  CheckGREPRecurse->setChecked(true);
  for (QCheckBox* box : {CheckGREPMaskInvert, CheckGREPBinary, CheckGREPLines, CheckGREPInvert})
    box->setChecked(false);
  ClearResults();
  UpdateActions();
}

// Makes a dialog on first use and returns the same one afterwards, so it keeps its folder. Title,
// filter and mode count on the first call only. The panel is the Qt parent, but the unique_ptr
// member is destroyed before the QWidget base deletes its children, so the dialog is deleted once.
QFileDialog& TFrameGREP::MakeDialog(std::unique_ptr<QFileDialog>& Dialog, const char* Name, const char16_t* Title,
                                    const char16_t* Filter, bool Save) {
  if (!Dialog) {
    Dialog = std::make_unique<QFileDialog>(this, Q(Title));
    Dialog->setObjectName(QString::fromLatin1(Name));
    Dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog->setNameFilters(NameFilters(Filter));
    Dialog->setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user type a name that does not exist yet, which saving needs; opening
    // insists on an existing file.
    Dialog->setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  }
  return *Dialog;
}

QFileDialog& TFrameGREP::DialogGREPOpen() {
  return MakeDialog(dialog_open_, "DialogGREPOpen", kDialogGREPOpenTitle, kDialogGREPFilter, false);
}
QFileDialog& TFrameGREP::DialogGREPSave() {
  QFileDialog& d = MakeDialog(dialog_save_, "DialogGREPSave", kDialogGREPSaveTitle, kDialogGREPFilter, true);
  // Added to a name typed without an extension.
  d.setDefaultSuffix(QStringLiteral("vqg"));
  return d;
}
QFileDialog& TFrameGREP::DialogGREPTarget() {
  return MakeDialog(dialog_target_, "DialogGREPTarget", kDialogGREPTargetTitle, kDialogGREPTargetFilter, true);
}
TSaveDataFormatDialog& TFrameGREP::DialogExport() {
  if (!dialog_export_) {
    dialog_export_ = std::make_unique<TSaveDataFormatDialog>(this);
    dialog_export_->setObjectName(QStringLiteral("DialogExport"));
    dialog_export_->setWindowTitle(Q(kDialogExportTitle));
    dialog_export_->setNameFilters(NameFilters(kDialogExportFilter));
  }
  return *dialog_export_;
}

void TFrameGREP::Export() {
  TSaveDataFormatDialog& dialog = DialogExport();
  if (!dialog.Execute(this)) return;
  ExportTo(dialog.FileName(), dialog.GetEncoding());
}

void TFrameGREP::ExportTo(const std::u16string& FileName, EncodingId Encoding) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A local object restores the cursor on each way out, including an exception from one of the
  // export calls, which would otherwise leave the wait cursor on.
  struct TRestoreCursor {
    ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  // The document is filled by the build, so exporting earlier would write just the part finished
  // so far. Only the main view is exported, not the summary.
  ResultsView->WaitForBuild();
  TBrontavelData& doc = *ResultsView->Document;
  // The file name decides the format. The chosen encoding applies to HTML and text; RTF takes the
  // view's font family and size instead.
  switch (ResultsExportKindOf(FileName)) {
    case TResultsExportKind::Html: doc.ExportHTML(FileName, ResultsParser, Encoding); break;
    case TResultsExportKind::Rtf: {
      const QFont font = ResultsView->font();
      doc.ExportRTF(FileName, ResultsParser, font.family().toStdU16String(), font.pointSize());
      break;
    }
    case TResultsExportKind::Text: doc.ExportText(FileName, Encoding); break;
  }
}

void TFrameGREP::Open() {
  QFileDialog& dialog = DialogGREPOpen();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::u16string name = dialog.selectedFiles().front().toStdU16String();
  // Loading comes before AddItem, so a file that raises on loading does not enter the history.
  GREPAction().LoadFromFileName(name);
  HistoryGREPOpen->AddItem(name);
}

void TFrameGREP::Save() {
  QFileDialog& dialog = DialogGREPSave();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::u16string name = dialog.selectedFiles().front().toStdU16String();
  GREPAction().SaveToFileName(name);
  HistoryGREPOpen->AddItem(name);
}

void TFrameGREP::OpenCommandLineFile() {
  const std::u16string name = host_ ? host_->CommandLineGREPFile() : std::u16string();
  if (!name.empty()) GREPAction().LoadFromFileName(name);
}

void TFrameGREP::LoadFromStream(TStream& Stream) { GREPAction().LoadFromFile(Stream); }

// Opens an entry of the history. While the file is missing the user may retry, for instance after
// connecting a drive; any other answer removes the entry.
void TFrameGREP::HistoryGREPOpenHistory(int32_t Index) {
  for (;;) {
    // Tested again on each round, as the list could change while the message is open.
    if (Index < 0 || Index >= HistoryGREPOpen->GetCount()) return;
    // Held as a copy, since AddItem changes the list the name came from.
    const std::u16string name = HistoryGREPOpen->GetItem(Index);
    if (FileExists(name)) {
      GREPAction().LoadFromFileName(name);
      HistoryGREPOpen->AddItem(name);
      return;
    }
    MsgReopen.Lines.assign(1, Format(kFileGone, {name}));
    if (MsgReopen.Execute() != mrRetry) {
      HistoryGREPOpen->Delete(Index);
      return;
    }
  }
}

// The maintenance dialog, made on first use, opens one entry at a time.
void TFrameGREP::HistoryGREPOpenMaintain(TCustomHistoryMenu* Menu) {
  if (!history_dialog_) history_dialog_ = std::make_unique<TFormHistoryMenu>();
  history_dialog_->MultiOpen = false;
  // The list has one column: its caption is the list's name.
  history_dialog_->Ui->List->setAccessibleName(Q(kHistoryGREPColumn));
  history_dialog_->Execute(Menu);
}

void TFrameGREP::HistoryGREPOpenMaintainOpen(const std::u16string& FileName) {
  if (!FileExists(FileName)) return;
  GREPAction().LoadFromFileName(FileName);
  HistoryGREPOpen->AddItem(FileName);
}

void TFrameGREP::BtnGREPBrowseClick() { ComboGREPFolders->SetText(SelectFolder(ComboGREPFolders->Text())); }

void TFrameGREP::BtnBackupLocationClick() {
  ComboBackupLocation->SetText(SelectFolder(ComboBackupLocation->Text()));
}

// For a single target file this asks for a file name, for the other types it asks for a folder.
void TFrameGREP::BtnTargetLocationClick() {
  if (GetTargetType() != TTargetType::Single) {
    ComboTargetLocation->SetText(SelectFolder(ComboTargetLocation->Text()));
    return;
  }
  const std::u16string text = ComboTargetLocation->Text();
  const std::u16string folder = FolderPart(text);
  QFileDialog& dialog = DialogGREPTarget();
  // "/out/all.txt" opens the dialog in "/out/" with "all.txt" filled in. Without a slash the
  // dialog stays in its current folder and the whole text is taken as the name.
  if (!folder.empty()) dialog.setDirectory(Q(folder));
  dialog.selectFile(Q(text.substr(folder.size())));
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    ComboTargetLocation->SetText(dialog.selectedFiles().front().toStdU16String());
}

// ---------------------------------------------------------------------------
// The file-search product

void TFrameGREP::FindBrontavel() {
  BrontavelPath.clear();
  if (host_ && host_->PortableMode()) {
    const QString p = Q(host_->ProgramFolder());
    QDir up(p);
    up.cdUp();
    const QString q = up.absolutePath() + u'/';
    // The first match wins. For the program folder "/apps/vt/" the order is /apps/vt/Brontavel4,
    // /apps/Brontavel4/Brontavel4, /apps/vt/Brontavel, /apps/Brontavel3/Brontavel. The names are
    // joined without a separator, so ProgramFolder must end in a slash.
    for (const QString& candidate : {p + QStringLiteral("Brontavel4"), q + QStringLiteral("Brontavel4/Brontavel4"),
                                     p + QStringLiteral("Brontavel"), q + QStringLiteral("Brontavel3/Brontavel")}) {
      const QFileInfo info(candidate);
      if (info.isFile() && info.isExecutable()) {
        BrontavelPath = candidate.toStdU16String();
        return;
      }
    }
  }
  for (const QString& name : {QStringLiteral("Brontavel4"), QStringLiteral("Brontavel")}) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) {
      BrontavelPath = found.toStdU16String();
      return;
    }
  }
}

// Builds the command line for handing an action over. No quoting is needed, since QProcess passes
// each list entry as one argument without a shell.
QStringList TFrameGREP::BrontavelArguments(const TVantoAction& Action) {
  // Tab, LF and CR as escapes; everything else as it is, one argument each.
  const auto value = [](const std::u16string& Text) {
    QString out;
    for (char16_t c : Text) {
      if (c == u'\t') out += QStringLiteral("\\t");
      else if (c == u'\n') out += QStringLiteral("\\n");
      else if (c == u'\r') out += QStringLiteral("\\r");
      else out += QChar(c);
    }
    return out;
  };
  QStringList args;
  if (Action.Purpose == rpReplace) {
    args << QStringLiteral("/replace") << QStringLiteral("/searchtext") << value(Action.Regex);
    // An empty replacement is left out rather than passed as an empty argument.
    if (!Action.Replace.empty()) args << QStringLiteral("/replacetext") << value(Action.Replace);
  } else {
    args << QStringLiteral("/search") << QStringLiteral("/searchtext") << value(Action.Regex);
  }
  args << QStringLiteral("/regex") << QStringLiteral("/optdotall")
       << QString::fromLatin1(Action.Options->DotAll ? "1" : "0") << QStringLiteral("/optcase")
       << QString::fromLatin1(Action.Options->CaseInsensitive ? "1" : "0");
  return args;
}

void TFrameGREP::ActionBrontavelExecute() {
  // A handler set from outside takes priority, and BrontavelPath is then not looked at.
  if (OnBrontavelSend) {
    OnBrontavelSend();
    return;
  }
  if (BrontavelPath.empty()) {
    if (host_) host_->ShowBrontavelAd();
    return;
  }
  const TVantoAction* action = host_ ? host_->CurrentAction() : nullptr;
  if (!action) return;
  QProcess::startDetached(Q(BrontavelPath), BrontavelArguments(*action));
}

// ---------------------------------------------------------------------------
// Settings

void TFrameGREP::LoadSettings(TMemIniFile& Ini) {
  HistoryGREPOpen->LoadHistory(Ini, kSectionHistoryGREPOpen);
  if (!host_ || !host_->CommandLineGREPFile().empty() || !host_->PreserveGREP()) return;
  ComboGREPFolders->LoadHistory(Ini, kSectionFolders, true);
  ComboGREPMasks->LoadHistory(Ini, kSectionMasks, true);
  ComboTargetLocation->LoadHistory(Ini, kSectionTargetLocation, true);
  ComboBackupLocation->LoadHistory(Ini, kSectionBackupLocation, true);
  ComboGREPFolders->SetText(Ini.ReadString(kSectionGREP, u"Folder", u""));
  ComboGREPMasks->SetText(Ini.ReadString(kSectionGREP, u"Mask", u""));
  // An index outside the items selects the first.
  const int32_t target = Ini.ReadInteger(kSectionGREP, u"TargetType", 0);
  ComboTargetType->setCurrentIndex(target < 0 || target >= ComboTargetType->count() ? 0 : target);
  // Has to run before the location is set: a stored type that needs a file name makes
  // SwitchLocationMode replace the box's text and history, and a text set earlier would vanish
  // into the other mode.
  ComboTargetTypeChange();
  ComboTargetLocation->SetText(Ini.ReadString(kSectionGREP, u"TargetLocation", u""));
  const int32_t backup = Ini.ReadInteger(kSectionGREP, u"BackupType", 0);
  ComboBackupType->setCurrentIndex(backup < 0 || backup >= ComboBackupType->count() ? 0 : backup);
  ComboBackupTypeChange();
  ComboBackupLocation->SetText(Ini.ReadString(kSectionGREP, u"BackupLocation", u""));
  CheckGREPRecurse->setChecked(Ini.ReadBool(kSectionGREP, u"Recurse", false));
  CheckGREPMaskInvert->setChecked(Ini.ReadBool(kSectionGREP, u"MaskInvert", false));
  CheckGREPBinary->setChecked(Ini.ReadBool(kSectionGREP, u"Binary", false));
  // Lines goes before Invert. With Lines off and Invert on in the settings, this order ends with
  // both on, as Invert brings Lines with it; the reverse order would end with both off.
  CheckGREPLines->setChecked(Ini.ReadBool(kSectionGREP, u"Lines", false));
  CheckGREPInvert->setChecked(Ini.ReadBool(kSectionGREP, u"Invert", false));
  UpdateActions();
}

// Writes the same keys that LoadSettings reads, so a change to one needs a change to the other.
void TFrameGREP::SaveSettings(TMemIniFile& Ini) {
  HistoryGREPOpen->SaveHistory(Ini, kSectionHistoryGREPOpen);
  if (!host_ || !host_->PreserveGREP()) {
    // Erased so that values from an earlier session do not return if the user later chooses to
    // keep these settings.
    Ini.EraseSection(kSectionGREP);
    return;
  }
  ComboGREPFolders->SaveHistory(Ini, kSectionFolders);
  ComboGREPMasks->SaveHistory(Ini, kSectionMasks);
  ComboTargetLocation->SaveHistory(Ini, kSectionTargetLocation);
  ComboBackupLocation->SaveHistory(Ini, kSectionBackupLocation);
  Ini.WriteString(kSectionGREP, u"Folder", ComboGREPFolders->Text());
  Ini.WriteString(kSectionGREP, u"Mask", ComboGREPMasks->Text());
  Ini.WriteInteger(kSectionGREP, u"TargetType", ComboTargetType->currentIndex());
  Ini.WriteString(kSectionGREP, u"TargetLocation", ComboTargetLocation->Text());
  Ini.WriteInteger(kSectionGREP, u"BackupType", ComboBackupType->currentIndex());
  Ini.WriteString(kSectionGREP, u"BackupLocation", ComboBackupLocation->Text());
  Ini.WriteBool(kSectionGREP, u"Recurse", CheckGREPRecurse->isChecked());
  Ini.WriteBool(kSectionGREP, u"MaskInvert", CheckGREPMaskInvert->isChecked());
  Ini.WriteBool(kSectionGREP, u"Binary", CheckGREPBinary->isChecked());
  Ini.WriteBool(kSectionGREP, u"Lines", CheckGREPLines->isChecked());
  Ini.WriteBool(kSectionGREP, u"Invert", CheckGREPInvert->isChecked());
}

// ---------------------------------------------------------------------------
// Clicks in the results

void TFrameGREP::OpenInTestPanel(const std::u16string& Path, int32_t Start, int32_t End) {
  TKVFileEditorControl* editor = host_ ? host_->SubjectEditor() : nullptr;
  if (!editor) return;
  if (!editor->File() || !UnicodeSameText(editor->File()->FileName, Path)) editor->LoadFromFile(Path);
  // The caret goes to the end of the span, which scrolls into view.
  editor->SelectOffsets(Start, End, false);
  host_->ShowTestPanel();
}

void TFrameGREP::ResultsFileClick(const TResultsFile& File) {
  TKVFileEditorControl* editor = host_ ? host_->SubjectEditor() : nullptr;
  if (!editor) return;
  // Loads without comparing names, so a click on a file fetches it again even if the editor
  // already has it.
  editor->LoadFromFile(File.Path);
  host_->ShowTestPanel();
}

void TFrameGREP::ResultsContextClick(const TResultsContext& Context) {
  const TResultsFileSource* file = Context.File;
  const TBrontavelResults* results = Results();
  // The context is shown in the target file when the run produced one and the context has a
  // position in it; a target end of 0 means it has none. Otherwise the span in the searched file
  // is shown.
  if (Context.TargetEnd > 0 && results && results->RunMode != 0 && file && file->Target)
    OpenInTestPanel(file->Target->Path, Context.TargetStart, Context.TargetEnd);
  else if (file)
    OpenInTestPanel(file->Path, Context.StartPos, Context.EndPos);
}

void TFrameGREP::ResultsMatchClick(const TResultsMatch& Match, bool OnReplacement) {
  // A click on the replacement goes to the target file if there is one. Without a target it falls
  // back to the match in the searched file.
  if (OnReplacement && Match.Target)
    OpenInTestPanel(Match.Target->Path, Match.TargetStart, Match.TargetEnd);
  else if (Match.File)
    OpenInTestPanel(Match.File->Path, Match.StartPos, Match.EndPos);
}

// ---------------------------------------------------------------------------
// External editors

QMenu* TFrameGREP::CreateExternalEditorsPopup() {
  ExternalEditors = new TPopupExternalEditors(this);
  ExternalEditors->setObjectName(QStringLiteral("PopupExternalEditors"));
  ExternalEditors->Host = host_;
  // The menu is filled each time it is about to open, because the results may have changed since
  // the last time.
  connect(ExternalEditors, &QMenu::aboutToShow, this, [this] { ExternalEditorsPopup(); });
  return ExternalEditors;
}

// Without a results text there is no file under the caret.
void TFrameGREP::ExternalEditorsPopup() {
  if (TBrontavelResults* results = Results()) ExternalEditors->FillForResults(results);
  else ExternalEditors->ShowNoFiles();
}

}  // namespace vtq
