/*
 * Lets the user page through, zoom and print a document drawn by EditorPrinter, which sits in a
 * scroll area with a settings panel beside it. Input arrives by two ways: the signals of the
 * panel's controls, and an application-wide event filter that is installed while the dialog is
 * shown. EditorPrinter holds the current page, the page count and the zoom; after a command the
 * Update methods read them back into the labels, buttons and spinners. LoadSettings supplies the
 * text layouts, without which the layout button stays disabled. Printing takes its range from the
 * spinners at the moment of the click.
 */
#include "editor/controls/print_preview_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "editor/controls/messages.h"
#include "editor/controls/text_layout_form_qt.h"
#include "editor/core/linear_editor.h"
#include "editor/hexide/edit_hex.h"
#include "platform/mem_ini_file.h"

namespace vtq {

// One set of hooks serves all preview dialogs. A hook may be left empty, and calling an empty
// std::function throws, so the callers here test each one first.
TFormSizeHooks& FormSizeHooks() {
  static TFormSizeHooks hooks;
  return hooks;
}

namespace {

QString Q(const char16_t* S) { return QString::fromUtf16(S); }

QFrame* Bevel(QWidget* Parent) {
  auto* line = new QFrame(Parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QToolButton* FlatButton(QWidget* Parent, const QString& Text, const QString& Tip) {
  auto* b = new QToolButton(Parent);
  b->setText(Text);
  b->setToolTip(Tip);
  b->setAutoRaise(true);
  // Clicking a page or zoom button leaves the keyboard focus where it was, for instance in a
  // spinner being edited.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TKVEditorPrintPreview::TKVEditorPrintPreview(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Q(msg::kPreviewTitle));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setMinimumSize(320, 430);
  resize(760, 600);
  CreateControls();
  // This and the two hooks below are defaults that can be replaced; the commands also accept an
  // empty one and then skip the dialog it would show.
  ShowError = [this](const std::u16string& Text, const std::u16string& Caption) {
    QMessageBox::critical(this, QString::fromStdU16String(Caption), QString::fromStdU16String(Text));
  };
  RunPrinterSetup = [this](QPrinter& Printer) { return QPrintDialog(&Printer, this).exec() == QDialog::Accepted; };
  RunTextLayoutDialog = [this](TTextLayoutConfigList& Layouts, int32_t& Index, int32_t& Toggle, TKVEditorData* Sample,
                               bool SampleIsHex) {
    // The layout form is made on first use and kept for later calls.
    if (!textLayoutForm_) textLayoutForm_ = std::make_unique<TFormTextLayout>(this);
    return textLayoutForm_->Execute(Layouts, nullptr, Index, Toggle, Sample, SampleIsHex);
  };
  // The printer, owned by the scroll box.
  EditorPrinter = new TKVEditorPrinter(ScrollBox);
  ScrollBox->setWidget(EditorPrinter);
  EditorPrinter->SetDraggableMargins(true);
  EditorPrinter->SetZoom(50);
  EditorPrinter->OnMouseMove = [this](QMouseEvent* Event) { ScrollBoxMouseMove(Event); };
  EditorPrinter->OnMarginChanged = [this] { UpdatePageControls(); };
  ConnectControls();
  // Installed for the dialog's whole life, unlike the application filter of showEvent, so that
  // resizes of the viewport are followed from the start.
  ScrollBox->viewport()->installEventFilter(this);
  if (FormSizeHooks().FitToWorkArea) FormSizeHooks().FitToWorkArea(this);
}

TKVEditorPrintPreview::~TKVEditorPrintPreview() {
  // EditorPrinter is a child widget and is deleted only by the base class, after this body has
  // run; the editor is detached while both are still intact.
  if (EditorPrinter) EditorPrinter->SetEditor(nullptr);
}

void TKVEditorPrintPreview::CreateControls() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  ScrollBox->setAlignment(Qt::AlignCenter);
  // The page keeps the size EditorPrinter gives it, so the scroll bars have a range when it is
  // larger than the viewport.
  ScrollBox->setWidgetResizable(false);
  layout->addWidget(ScrollBox, 1);

  PanelSettings = new QWidget(this);
  PanelSettings->setObjectName("PanelSettings");
  PanelSettings->setFixedWidth(120);
  layout->addWidget(PanelSettings);
  auto* panel = new QVBoxLayout(PanelSettings);
  panel->setContentsMargins(4, 6, 4, 6);

  auto* pages = new QHBoxLayout;
  BtnPageFirst = FlatButton(PanelSettings, "|<", Q(msg::kPreviewFirstPage));
  BtnPageUp = FlatButton(PanelSettings, "<", Q(msg::kPreviewPreviousPage));
  BtnPageDown = FlatButton(PanelSettings, ">", Q(msg::kPreviewNextPage));
  BtnPageLast = FlatButton(PanelSettings, ">|", Q(msg::kPreviewLastPage));
  for (QToolButton* b : {BtnPageFirst, BtnPageUp, BtnPageDown, BtnPageLast}) pages->addWidget(b);
  panel->addLayout(pages);
  LabelPage = new QLabel(PanelSettings);
  LabelPage->setAlignment(Qt::AlignCenter);
  panel->addWidget(LabelPage);
  panel->addWidget(Bevel(PanelSettings));

  auto* zoom = new QHBoxLayout;
  BtnZoomOut = FlatButton(PanelSettings, "-", Q(msg::kPreviewZoomOut));
  BtnZoomIn = FlatButton(PanelSettings, "+", Q(msg::kPreviewZoomIn));
  LabelZoom = new QLabel(PanelSettings);
  LabelZoom->setAlignment(Qt::AlignCenter);
  zoom->addWidget(BtnZoomOut);
  zoom->addWidget(LabelZoom, 1);
  zoom->addWidget(BtnZoomIn);
  panel->addLayout(zoom);
  panel->addWidget(Bevel(PanelSettings));

  BtnPrintSetup = new QPushButton(Q(msg::kPreviewPrinter), PanelSettings);
  panel->addWidget(BtnPrintSetup);
  panel->addWidget(Bevel(PanelSettings));

  auto* range = new QGridLayout;
  LabelFrom = new QLabel(Q(msg::kPreviewFrom), PanelSettings);
  LabelTo = new QLabel(Q(msg::kPreviewTo), PanelSettings);
  UpDownFrom = new QSpinBox(PanelSettings);
  UpDownTo = new QSpinBox(PanelSettings);
  for (QSpinBox* s : {UpDownFrom, UpDownTo}) {
    // A placeholder range until UpdatePageControls knows the page count. "To" starts at its
    // maximum, so the first update carries it to the last page.
    s->setRange(1, 1);
    s->setValue(1);
  }
  LabelFrom->setBuddy(UpDownFrom);
  LabelTo->setBuddy(UpDownTo);
  range->addWidget(LabelFrom, 0, 0);
  range->addWidget(UpDownFrom, 0, 1);
  range->addWidget(LabelTo, 1, 0);
  range->addWidget(UpDownTo, 1, 1);
  panel->addLayout(range);
  RadioPagesAll = new QRadioButton(Q(msg::kPreviewAllPages), PanelSettings);
  RadioPagesOdd = new QRadioButton(Q(msg::kPreviewOddPages), PanelSettings);
  RadioPagesEven = new QRadioButton(Q(msg::kPreviewEvenPages), PanelSettings);
  // The three radio buttons exclude each other because they share a parent. Setting the check here
  // emits no clicked signal, so PageFilter is not touched.
  RadioPagesAll->setChecked(true);
  CheckReversed = new QCheckBox(Q(msg::kPreviewReversed), PanelSettings);
  CheckSelectionOnly = new QCheckBox(Q(msg::kPreviewSelectionOnly), PanelSettings);
  for (QWidget* w : std::initializer_list<QWidget*>{RadioPagesAll, RadioPagesOdd, RadioPagesEven, CheckReversed,
                                                    CheckSelectionOnly})
    panel->addWidget(w);
  panel->addWidget(Bevel(PanelSettings));
  BtnPrint = new QPushButton(Q(msg::kPreviewPrint), PanelSettings);
  BtnPrint->setDefault(true);
  BtnTextLayout = new QPushButton(Q(msg::kPreviewTextLayout), PanelSettings);
  BtnClose = new QPushButton(Q(msg::kPreviewClose), PanelSettings);
  panel->addWidget(BtnPrint);
  panel->addWidget(BtnTextLayout);
  panel->addStretch(1);
  panel->addWidget(Bevel(PanelSettings));
  panel->addWidget(BtnClose);
}

void TKVEditorPrintPreview::ConnectControls() {
  connect(BtnPageFirst, &QToolButton::clicked, this, [this] { Page(1); });
  connect(BtnPageUp, &QToolButton::clicked, this, [this] { Page(EditorPrinter->CurrentPage() - 1); });
  connect(BtnPageDown, &QToolButton::clicked, this, [this] { Page(EditorPrinter->CurrentPage() + 1); });
  connect(BtnPageLast, &QToolButton::clicked, this, [this] { Page(EditorPrinter->PageCount()); });
  connect(BtnZoomIn, &QToolButton::clicked, this, [this] {
    EditorPrinter->ZoomIn();
    UpdateZoomControls();
  });
  connect(BtnZoomOut, &QToolButton::clicked, this, [this] {
    EditorPrinter->ZoomOut();
    UpdateZoomControls();
  });
  connect(BtnPrintSetup, &QPushButton::clicked, this, [this] { BtnPrintSetupClick(); });
  // The range is checked when an entry is finished, not at each keystroke: with "from" at 3,
  // typing 12 into "to" passes through 1, which would pull "from" down to 1.
  connect(UpDownFrom, &QSpinBox::editingFinished, this, [this] { EditFromExit(); });
  connect(UpDownTo, &QSpinBox::editingFinished, this, [this] { EditToExit(); });
  connect(RadioPagesAll, &QRadioButton::clicked, this, [this] { EditorPrinter->PageFilter = pfAllPages; });
  connect(RadioPagesOdd, &QRadioButton::clicked, this, [this] { EditorPrinter->PageFilter = pfOddPages; });
  connect(RadioPagesEven, &QRadioButton::clicked, this, [this] { EditorPrinter->PageFilter = pfEvenPages; });
  // The page count is read again because it can differ between the selection and the whole text.
  connect(CheckSelectionOnly, &QCheckBox::clicked, this, [this](bool Checked) {
    EditorPrinter->SetSelectionOnly(Checked);
    UpdatePageControls();
  });
  connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
  connect(BtnTextLayout, &QPushButton::clicked, this, [this] { BtnTextLayoutClick(); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// --- Settings ---

void TKVEditorPrintPreview::LoadSettings(TMemIniFile& Ini, std::u16string_view Section, bool RestoreSize,
                                         bool LoadLayouts) {
  EditorPrinter->LoadSettings(Ini, Section);
  if (RestoreSize && FormSizeHooks().Restore) FormSizeHooks().Restore(Ini, Section, this);
  if (!LoadLayouts) return;
  // A new list replaces the former one, so layouts of an earlier load do not mix with those read
  // now.
  TextLayouts = std::make_unique<TTextLayoutConfigList>();
  TextLayouts->LoadFromIni(Ini, Section, Section);
  if (TextLayouts->Count() > 0) {
    // Stored as found, without a range check; BtnTextLayoutClick clamps it before use. The index
    // refers to the order of the list, so both are saved together.
    TextLayoutSelected = Ini.ReadInteger(Section, u"TextLayoutSelected", 0);
  } else {
    TextLayouts->AddDefaults(TextLayoutSelected, TextLayoutToggle, false);
  }
}

void TKVEditorPrintPreview::SaveSettings(TMemIniFile& Ini, std::u16string_view Section, bool SaveLayouts) {
  EditorPrinter->SaveSettings(Ini, Section);
  if (FormSizeHooks().Save) FormSizeHooks().Save(Ini, Section, this);
  // When no layouts were loaded, their keys in the settings are left as they are.
  if (SaveLayouts && TextLayouts) {
    TextLayouts->SaveToIni(Ini, Section, Section);
    Ini.WriteInteger(Section, u"TextLayoutSelected", TextLayoutSelected);
  }
}

// --- Controls ---

void TKVEditorPrintPreview::UpdateControls() {
  UpdatePageControls();
  UpdateZoomControls();
}

// Brings the page buttons, the label and the spinner limits in line with EditorPrinter. With no
// pages the forward buttons are disabled and both spinners are held at 1.
void TKVEditorPrintPreview::UpdatePageControls() {
  const int32_t page = EditorPrinter->CurrentPage(), count = EditorPrinter->PageCount();
  BtnPageFirst->setEnabled(page > 1);
  BtnPageUp->setEnabled(page > 1);
  BtnPageDown->setEnabled(page < count);
  BtnPageLast->setEnabled(page < count);
  LabelPage->setText(Q(msg::kPreviewPage).arg(page).arg(count));
  // The spinners follow the page count; a "to" at its end stays at the end.
  const int32_t top = std::max(count, 1);
  // Must be taken before the maximum changes. When the count grows from 6 to 9, a "to" of 6 moves
  // on to 9 while a "to" of 4 stays; when it shrinks from 10 to 6, a "to" of 10 is cut to 6 below
  // and needs no further move.
  bool toAtEnd = UpDownTo->value() == UpDownTo->maximum();
  if (UpDownTo->value() > top) {
    UpDownTo->setValue(top);
    toAtEnd = false;
  }
  if (UpDownFrom->value() > top) UpDownFrom->setValue(top);
  UpDownFrom->setMaximum(top);
  UpDownTo->setMaximum(top);
  if (toAtEnd) UpDownTo->setValue(top);
}

void TKVEditorPrintPreview::UpdateZoomControls() {
  const int32_t zoom = EditorPrinter->Zoom();
  BtnZoomIn->setEnabled(zoom < kMaxZoom);
  BtnZoomOut->setEnabled(zoom > kMinZoom);
  LabelZoom->setText(QString::number(zoom) + "%");
}

void TKVEditorPrintPreview::Page(int32_t N) {
  EditorPrinter->SetCurrentPage(N);
  UpdatePageControls();
}

// The spinner just edited wins: with "to" at 5, entering 8 in "from" raises "to" to 8. EditToExit
// does the reverse, so "from" does not exceed "to" after either.
void TKVEditorPrintPreview::EditFromExit() {
  if (UpDownTo->value() < UpDownFrom->value()) UpDownTo->setValue(UpDownFrom->value());
}

void TKVEditorPrintPreview::EditToExit() {
  if (UpDownFrom->value() > UpDownTo->value()) UpDownFrom->setValue(UpDownTo->value());
}

// --- Showing ---

void TKVEditorPrintPreview::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  BtnTextLayout->setEnabled(TextLayouts && TextLayouts->Count() > 0);
  BtnPrint->setFocus();
  // The available size is passed on before UpdateControls, so that the labels show the state that
  // results from it.
  EditorPrinter->SetAvailableSize(ScrollBox->viewport()->width(), ScrollBox->viewport()->height());
  UpdateControls();
  // The full range is selected on each showing. This follows UpdateControls, which sets the
  // maximum of "to" to the current page count.
  UpDownFrom->setValue(1);
  UpDownTo->setValue(UpDownTo->maximum());
  CheckSelectionOnly->setEnabled(EditorPrinter->PrintSelection() != nullptr);
  // Tells, once the dialog has closed, whether BtnPrintClick got through a print since this
  // showing.
  Printed = false;
  // Keys reach the form before the focused control.
  qApp->installEventFilter(this);
}

void TKVEditorPrintPreview::hideEvent(QHideEvent* Event) {
  // The application filter sees the events of the whole program, so it is held only while the
  // dialog is shown.
  qApp->removeEventFilter(this);
  EditorPrinter->HideMarginHint();
  QDialog::hideEvent(Event);
}

bool TKVEditorPrintPreview::eventFilter(QObject* Watched, QEvent* Event) {
  // Handled ahead of the window test below and passed on, since the scroll area needs the resize
  // too.
  if (Watched == ScrollBox->viewport() && Event->type() == QEvent::Resize) {
    EditorPrinter->SetAvailableSize(ScrollBox->viewport()->width(), ScrollBox->viewport()->height());
    UpdateZoomControls();
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(Watched);
  // The filter is called for every object of the application; events of other windows, and of
  // objects that are not widgets, go on untouched.
  if (!widget || widget->window() != this) return false;
  if (Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    return FormKeyDown(key->key(), key->modifiers());
  }
  if (Event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(Event);
    const int delta = wheel->angleDelta().y();
    // A purely horizontal wheel movement is left to the widget under the pointer.
    if (delta == 0) return false;
    if (wheel->modifiers() & Qt::ControlModifier) {
      if (delta > 0) {
        EditorPrinter->ZoomIn();
      } else {
        EditorPrinter->ZoomOut();
      }
      UpdateZoomControls();
    } else {
      QScrollBar* bar = ScrollBox->verticalScrollBar();
      // One wheel event scrolls one single step whatever the size of its delta. The event is then
      // consumed, so that a spinner under the pointer does not change its value.
      bar->setValue(bar->value() + (delta > 0 ? -bar->singleStep() : bar->singleStep()));
    }
    return true;
  }
  return false;
}

// Returns true when the key is used up and must not reach the focused control. Page keys move by
// one page, or with Ctrl to the first or last.
bool TKVEditorPrintPreview::FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  const bool ctrl = Modifiers & Qt::ControlModifier;
  switch (Key) {
    case Qt::Key_PageUp:
      Page(ctrl ? 1 : EditorPrinter->CurrentPage() - 1);
      return true;
    case Qt::Key_PageDown:
      Page(ctrl ? EditorPrinter->PageCount() : EditorPrinter->CurrentPage() + 1);
      return true;
    case Qt::Key_Home:
      Page(1);
      return false;  // the focused control has it too
    case Qt::Key_End:
      Page(EditorPrinter->PageCount());
      return false;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
      // Only the keypad's plus and minus zoom; those of the main keyboard go on to the focused
      // control.
      if (!(Modifiers & Qt::KeypadModifier)) return false;
      if (Key == Qt::Key_Plus) {
        EditorPrinter->ZoomIn();
      } else {
        EditorPrinter->ZoomOut();
      }
      UpdateZoomControls();
      return true;
    default:
      return false;
  }
}

// Drags the view with the middle button held. The position is taken relative to the viewport,
// because the page widget itself moves as it scrolls. With a scroll box 600 high, a viewport of
// 580 and a page of 1000, a pointer at 300 gives 0.5 * 420 = 210. The scroll bar limits values
// from a pointer outside the box.
void TKVEditorPrintPreview::ScrollBoxMouseMove(QMouseEvent* Event) {
  if (!(Event->buttons() & Qt::MiddleButton)) return;
  // The page follows the pointer proportionally.
  const QPoint p = ScrollBox->viewport()->mapFromGlobal(Event->globalPosition().toPoint());
  // At least 1, as both are divisors below.
  const int h = std::max(ScrollBox->height(), 1), w = std::max(ScrollBox->width(), 1);
  ScrollBox->verticalScrollBar()->setValue(static_cast<int>(
      std::lround(double(p.y()) / h * (EditorPrinter->height() - ScrollBox->viewport()->height()))));
  ScrollBox->horizontalScrollBar()->setValue(static_cast<int>(
      std::lround(double(p.x()) / w * (EditorPrinter->width() - ScrollBox->viewport()->width()))));
}

// --- Commands ---

void TKVEditorPrintPreview::BtnPrintClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out, including the early return and an exception raised while
  // printing.
  struct TRestoreCursor {
    ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  // Enter can trigger the default button while a spinner still has the focus, so typed text is
  // taken over and the range put in order before it is read.
  if (UpDownFrom->hasFocus()) {
    UpDownFrom->interpretText();
    EditFromExit();
  } else if (UpDownTo->hasFocus()) {
    UpDownTo->interpretText();
    EditToExit();
  }
  const int32_t from = UpDownFrom->value(), to = UpDownTo->value();
  // Only a single page can be ruled out entirely by the filter, as two neighbouring pages always
  // include an odd and an even one. Page 4 with "odd pages" checked gives 4 % 2 == 0, so the
  // message appears and nothing is printed.
  if (from == to) {
    const QString page = QString::number(from);
    QString text;
    if (RadioPagesOdd->isChecked() && from % 2 == 0)
      text = Q(msg::kPreviewOddOnly1).arg(page) + "\r\n" + Q(msg::kPreviewOddOnly2).arg(page);
    if (RadioPagesEven->isChecked() && from % 2 == 1)
      text = Q(msg::kPreviewEvenOnly1).arg(page) + "\r\n" + Q(msg::kPreviewEvenOnly2).arg(page);
    if (!text.isEmpty()) {
      if (ShowError) ShowError(text.toStdU16String(), windowTitle().toStdU16String());
      return;
    }
  }
  if (CheckReversed->isChecked()) {
    // Reverse order is expressed by the arguments alone: pages 2 to 5 are requested as 5, 2.
    EditorPrinter->Print(to, from);
  } else {
    EditorPrinter->Print(from, to);
  }
  Printed = true;
  // The dialog closes only when the full range was printed without a filter; after a partial print
  // it stays open for another range.
  if (from == 1 && to == EditorPrinter->PageCount() && RadioPagesAll->isChecked()) {
    accept();
  } else {
    EditorPrinter->viewport()->update();
    UpdatePageControls();
  }
}

void TKVEditorPrintPreview::BtnPrintSetupClick() {
  QPrinter* printer = ApplicationPrinter();
  if (!printer || !RunPrinterSetup || !RunPrinterSetup(*printer)) return;
  // The setup dialog changes the QPrinter in place, so an unchanged pointer does not mean
  // unchanged paper or resolution; the metrics are read again.
  if (printer == EditorPrinter->PrinterObject()) {
    EditorPrinter->ReadPrinterMetrics();
  } else {
    EditorPrinter->SetPrinter(printer);
  }
  UpdateControls();
  EditorPrinter->viewport()->update();
}

void TKVEditorPrintPreview::BtnTextLayoutClick() {
  if (!TextLayouts || TextLayouts->Count() == 0 || !RunTextLayoutDialog) return;
  TKVEditorData* sample = nullptr;
  // The layout dialog gets the data of a linear editor as its sample; with another kind of editor
  // the sample is nullptr.
  if (auto* linear = dynamic_cast<TKVLinearEditor*>(EditorPrinter->Editor)) sample = linear->Data;
  const bool hex = dynamic_cast<TKVEditorHex*>(EditorPrinter->Editor) != nullptr;
  // The index may come straight from the settings: a stored 7 with three layouts becomes 2. The
  // count test above keeps the upper bound from falling below 0, which std::clamp requires.
  TextLayoutSelected = std::clamp(TextLayoutSelected, 0, TextLayouts->Count() - 1);
  if (!RunTextLayoutDialog(*TextLayouts, TextLayoutSelected, TextLayoutToggle, sample, hex)) return;
  TextLayoutSelected = std::clamp(TextLayoutSelected, 0, TextLayouts->Count() - 1);
  // The layout is applied to the preview's printer, and the controls are refreshed because a new
  // layout can change the page count.
  TextLayouts->GetLayouts(TextLayoutSelected)->Apply(*EditorPrinter, nullptr);
  UpdateControls();
}

}  // namespace vtq
