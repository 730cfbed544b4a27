/*
 * Runs a modal dialog in which the user picks an encoding and whether the document's bytes are
 * reread in it or its text is converted to it. Execute drives the sequence: Prepare copies part of
 * the document into the original preview and selects a row, exec shows the dialog, and Finish
 * hands out the choice. Changes of row or method go through UpdateResult, which rebuilds the
 * result preview from the original preview, not from the document. Busy is the shared guard: while
 * it is set, row changes and scrolling start no further updates.
 */
#include "editor/controls/data_format_form_qt.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "buffer/block_store.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/font_change_qt.h"
#include "editor/controls/messages.h"
#include "platform/format.h"
#include "text/codepages.h"
#include "text/encodings.h"

namespace vtq {

namespace {

QString S(const char16_t* Text) { return QString::fromStdU16String(Text); }
QString S(const std::u16string& Text) { return QString::fromStdU16String(Text); }

constexpr int kMinWidth = 540;
constexpr int kMinHeight = 644;
constexpr int kListColumns = 4;

// The explicit hide() keeps the label out of sight when the dialog is shown; it appears only after
// a show() or setVisible(true) of its own.
QLabel* WarningLabel(QWidget* Parent) {
  auto* label = new QLabel(Parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  label->setPalette(palette);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setWordWrap(true);
  label->hide();
  return label;
}

// A read-only preview box: no Enter or Tab input, tab size 8, wrapped at
// the window's width.
TKVFileEditorControl* Preview(QWidget* Parent) {
  auto* edit = new TKVFileEditorControl(Parent);
  edit->SetReadOnly(true);
  edit->WantReturns = false;
  edit->WantTabs = false;
  edit->SetTabSize(8);
  edit->SetWordWrap(-1);
  edit->setMinimumHeight(60);
  return edit;
}

}  // namespace

// Kept whole: it lays out the dialog's controls from top to bottom in the
// order they appear on screen, each a few lines; the layouts would otherwise
// be passed between pieces.
TFormDataFormat::TFormDataFormat(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(S(msg::kDataFormatTitle));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  auto* main = new QVBoxLayout(this);

  Label1 = new QLabel(S(msg::kDataFormatOriginal), this);
  main->addWidget(Label1);
  EditOriginal = Preview(this);
  EditOriginal->setObjectName(QStringLiteral("EditOriginal"));
  Label1->setBuddy(EditOriginal);
  main->addWidget(EditOriginal, 1);

  auto* current = new QHBoxLayout;
  Label2 = new QLabel(S(msg::kDataFormatCurrent), this);
  EditEncoding = new QLineEdit(this);
  EditEncoding->setReadOnly(true);
  // With no focus, no frame and the window's background, the read-only box looks like plain text
  // and Tab passes over it.
  EditEncoding->setFocusPolicy(Qt::NoFocus);
  EditEncoding->setFrame(false);
  EditEncoding->setBackgroundRole(QPalette::Window);
  Label2->setBuddy(EditEncoding);
  BtnFont = new QPushButton(S(msg::kDataFormatFont), this);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // this one instead of OK.
  BtnFont->setAutoDefault(false);
  current->addWidget(Label2);
  current->addWidget(EditEncoding, 1);
  current->addWidget(BtnFont);
  main->addLayout(current);

  PanelMethod = new QGroupBox(S(msg::kDataFormatMethod), this);
  auto* method = new QVBoxLayout(PanelMethod);
  RadioInterpret = new QRadioButton(S(msg::kDataFormatInterpret), PanelMethod);
  RadioEncode = new QRadioButton(S(msg::kDataFormatEncode), PanelMethod);
  RadioInterpret->setChecked(true);
  method->addWidget(RadioInterpret);
  method->addWidget(RadioEncode);
  main->addWidget(PanelMethod);

  Label3 = new QLabel(S(msg::kDataFormatList), this);
  main->addWidget(Label3);
  // A list in four columns: the items run down and wrap into the next column.
  ListEncoding = new QListWidget(this);
  ListEncoding->setObjectName(QStringLiteral("ListEncoding"));
  ListEncoding->setFlow(QListView::TopToBottom);
  ListEncoding->setWrapping(true);
  ListEncoding->setResizeMode(QListView::Adjust);
  ListEncoding->setUniformItemSizes(true);
  ListEncoding->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ListEncoding->setMinimumHeight(140);
  Label3->setBuddy(ListEncoding);
  // The filter sits on the viewport because LayOutColumns divides the viewport's width, which
  // leaves out the list's frame and scroll bars.
  ListEncoding->viewport()->installEventFilter(this);
  main->addWidget(ListEncoding, 1);

  LabelResult = new QLabel(S(msg::kDataFormatResult), this);
  main->addWidget(LabelResult);
  LabelConversionFormat1 = WarningLabel(this);
  LabelConversionFormat1->setText(S(msg::kDataFormatConversion1));
  LabelConversionFormat2 = WarningLabel(this);
  LabelConversionFormat2->setText(S(msg::kDataFormatConversion2));
  LabelConversionFormat3 = WarningLabel(this);
  LabelConversionFormat3->setText(S(msg::kDataFormatConversion3));
  for (QLabel* label : {LabelConversionFormat1, LabelConversionFormat2, LabelConversionFormat3}) main->addWidget(label);
  EditResult = Preview(this);
  EditResult->setObjectName(QStringLiteral("EditResult"));
  LabelResult->setBuddy(EditResult);
  main->addWidget(EditResult, 1);
  LabelUnconvertedChars = WarningLabel(this);
  LabelUnconvertedChars->setText(S(msg::kDataFormatUnconverted));
  // Its room is kept, so that the previews do not move when it comes and goes.
  QSizePolicy policy = LabelUnconvertedChars->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  LabelUnconvertedChars->setSizePolicy(policy);
  main->addWidget(LabelUnconvertedChars);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  BtnOK = Buttons->button(QDialogButtonBox::Ok);
  BtnCancel = Buttons->button(QDialogButtonBox::Cancel);
  BtnHelp = Buttons->button(QDialogButtonBox::Help);
  main->addWidget(Buttons);

  // FormCreate: the list of every encoding the dialog offers.
  for (EncodingId id : EditableEncodings()) ListEncoding->addItem(S(EncodingDisplayName(id)));
  // These must follow the editable encodings: ItemEncoding turns a row number back into an
  // encoding by this order alone.
  for (EncodingId id : ConvertedEncodings()) ListEncoding->addItem(S(EncodingDisplayName(id)));

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] {
    if (OnHelp) OnHelp();
  });
  connect(BtnFont, &QPushButton::clicked, this, [this] { BtnFontClick(); });
  connect(RadioInterpret, &QRadioButton::clicked, this, [this] { UpdateResult(); });
  connect(RadioEncode, &QRadioButton::clicked, this, [this] { UpdateResult(); });
  // The Busy test keeps the row selection in Prepare from filling the result preview, since
  // Prepare calls UpdateResult itself afterwards.
  connect(ListEncoding, &QListWidget::currentRowChanged, this, [this] {
    if (!Busy) UpdateResult();
  });
  EditOriginal->OnScrolled = [this] { EditOriginalScrolled(); };
  EditResult->OnScrolled = [this] { EditResultScrolled(); };

  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);
}

TFormDataFormat::~TFormDataFormat() = default;

// Rows count through the editable encodings first and then the converted ones: with 30 editable
// entries, row 32 is converted[2]. A negative row, as when nothing is selected, or one past both
// lists gives 0.
EncodingId TFormDataFormat::ItemEncoding(int32_t Index) {
  const std::span<const EncodingId> editable = EditableEncodings();
  const std::span<const EncodingId> converted = ConvertedEncodings();
  if (Index >= 0 && size_t(Index) < editable.size()) return editable[size_t(Index)];
  const size_t rest = size_t(Index) - editable.size();
  return Index >= 0 && rest < converted.size() ? converted[rest] : 0;
}

int32_t TFormDataFormat::ItemOfEncoding(EncodingId Encoding) {
  // Only the editable entries count: a document in a converted encoding
  // starts at item 0.
  const std::span<const EncodingId> editable = EditableEncodings();
  // The loop can stop at 1 because item 0 is also the answer when nothing matches.
  for (int32_t i = int32_t(editable.size()) - 1; i >= 1; --i)
    if (editable[size_t(i)] == Encoding) return i;
  return 0;
}

EncodingId TFormDataFormat::SelectedEncoding() const { return ItemEncoding(ListEncoding->currentRow()); }

bool TFormDataFormat::Execute(TKVEditorData& Data, bool& Convert, EncodingId& Encoding) {
  Prepare(Data);
  const bool accepted = exec() == QDialog::Accepted;
  return Finish(accepted, Convert, Encoding);
}

// Busy stays set through the filling and the row selection, and is cleared at the end of
// UpdateResult. That call is explicit because setCurrentRow emits no signal when the row stays the
// same, for instance when the dialog is used again.
void TFormDataFormat::Prepare(TKVEditorData& Data) {
  Busy = true;
  DocumentEncoding = Data.Encoding;
  TKVEditorFile& original = *EditOriginal->File();
  original.Reset(Data.Encoding);
  // An empty document leaves the original preview just reset, and UpdateResult then takes its Size
  // == 0 branch.
  if (Data.Size > 0) {
    PosKVEdit from;
    Data.LocatePos(from);
    PosKVEdit to = from;
    // The end of the copied range comes from advancing a second position by kPreviewChars, so the
    // preview stays limited however large the document is.
    Data.SkipChars(to, kPreviewChars);
    TUpdateBracket bracket(*EditOriginal->Editor);
    PosKVEdit at;
    original.LocatePos(at);
    original.InsertDataRangeAt(at, Data, from, to.Offset);
    EditOriginal->SetCaretOffset(0);
    if (TKVEditorText* text = EditOriginal->TextEditor()) text->SetTopLine(avMain, 0);
  }
  EditEncoding->setText(S(EncodingDisplayName(Data.Encoding)));
  ListEncoding->setCurrentRow(ItemOfEncoding(Data.Encoding));
  UpdateResult();
  ListEncoding->setFocus();
}

// After a cancel, Convert and Encoding keep the values the caller gave them.
bool TFormDataFormat::Finish(bool Accepted, bool& Convert, EncodingId& Encoding) const {
  if (!Accepted) return false;
  Convert = RadioEncode->isChecked();
  Encoding = SelectedEncoding();
  return true;
}

// Refilling and scrolling the result would otherwise call EditResultScrolled and move the
// original. Busy is cleared unconditionally at the end, which Prepare relies on, so a caller that
// needs it to stay set must set it again.
void TFormDataFormat::UpdateResult() {
  Busy = true;
  ConversionLost = false;
  const int32_t item = ListEncoding->currentRow();
  const EncodingId E = SelectedEncoding();
  // The cast keeps the comparison signed: row -1 counts as below the editable size and hides the
  // labels, so ShowConversionLabels is not called without a selected row.
  if (item < int32_t(EditableEncodings().size()))
    HideConversionLabels();
  else
    ShowConversionLabels(E);
  TKVEditorFile& result = *EditResult->File();
  if (EditOriginal->File()->Size == 0) {
    result.Reset(E);
  } else {
    // The caret is read before the refill and put back after it, limited to the new size: offset
    // 500 in a result of size 300 becomes 300 before snapping.
    const int32_t caret = EditResult->GetCaretOffset();
    try {
      FillResult(E);
    } catch (const Exception&) {
      // An encoding the buffers cannot produce leaves an empty preview.
      result.Reset(E);
    }
    EditResult->SetCaretOffset(EditResult->SnapOffset(std::min(caret, result.Size), false));
    TKVEditorText* from = EditOriginal->TextEditor();
    TKVEditorText* to = EditResult->TextEditor();
    if (from && to) to->SetTopLineClamped(avMain, from->GetTopLine(avMain));
  }
  LabelUnconvertedChars->setVisible(ConversionLost);
  Busy = false;
}

// The result preview holds the original's text read or written as E.
void TFormDataFormat::FillResult(EncodingId E) {
  TKVEditorFile& original = *EditOriginal->File();
  TKVEditorFile& result = *EditResult->File();
  const bool convert = RadioEncode->isChecked();
  // The bracket spans all changes to the result. If one of them throws, it is closed by unwinding
  // before UpdateResult's handler resets the preview.
  TUpdateBracket bracket(*EditResult->Editor);
  if (ConvertedEncodingSet().Contains(E)) {
    if (convert) {
      // For a converted encoding the preview holds UTF-16 in both branches; E itself is never the
      // encoding of the result's buffer here.
      result.Reset(encUtf16le);
      result.InsertDataCopy(0, original);
    } else {
      // The original's bytes read as E, for editing as UTF-16.
      auto bytes = std::make_unique<TKVEditorDataBuffered>();
      bytes->SetEncoding(DocumentEncoding);
      bytes->AppendData(original);
      // The source encoding is passed as E although the buffer was labelled DocumentEncoding while
      // being filled: this is where the bytes get their new meaning.
      bytes->ConvertEncoding(E, encUtf16le);
      result.Reset(encUtf16le);
      result.InsertDataOwned(0, std::move(bytes));
    }
  } else if (convert) {
    result.Reset(E);
    result.InsertDataCopy(0, original);
  } else {
    // The copy is made with the document's encoding on both sides, and only then is the result
    // switched to E. Resetting to E first would make this the same as the convert branch above.
    result.Reset(DocumentEncoding);
    result.InsertDataCopy(0, original);
    result.SetEncoding(E);
  }
}

void TFormDataFormat::ShowConversionLabels(EncodingId E) {
  // The templates are fetched once and kept apart from the labels, whose texts are formatted anew
  // for each encoding.
  if (ConversionFormat1.empty()) {
    ConversionFormat1 = msg::kDataFormatConversion1;
    ConversionFormat3 = msg::kDataFormatConversion3;
  }
  const std::u16string shortName(EncodingShortNames[E]);
  LabelConversionFormat1->setText(S(FormatStored(ConversionFormat1, {ProgramName, shortName})));
  LabelConversionFormat3->setText(S(FormatStored(ConversionFormat3, {shortName})));
  // isVisibleTo asks whether the label would show along with the dialog. isVisible would be false
  // for every label while Prepare runs, before the dialog is on screen.
  if (!LabelConversionFormat1->isVisibleTo(this)) {
    for (QLabel* label : {LabelConversionFormat1, LabelConversionFormat2, LabelConversionFormat3}) label->show();
    LabelResult->hide();
  }
}

void TFormDataFormat::HideConversionLabels() {
  if (!LabelConversionFormat1->isVisibleTo(this)) return;
  for (QLabel* label : {LabelConversionFormat1, LabelConversionFormat2, LabelConversionFormat3}) label->hide();
  LabelResult->show();
}

void TFormDataFormat::EditOriginalScrolled() { FollowTopLine(*EditOriginal, *EditResult); }

void TFormDataFormat::EditResultScrolled() { FollowTopLine(*EditResult, *EditOriginal); }

// One preview scrolled: the other shows the same top line.
void TFormDataFormat::FollowTopLine(TKVFileEditorControl& From, TKVFileEditorControl& To) {
  // Setting the other preview's top line can make it report a scroll in turn; with Busy set, that
  // report ends here instead of bouncing back and forth.
  if (Busy) return;
  Busy = true;
  TKVEditorText* from = From.TextEditor();
  TKVEditorText* to = To.TextEditor();
  if (from && to) to->SetTopLineClamped(avMain, from->GetTopLine(avMain));
  Busy = false;
}

void TFormDataFormat::SetPreviewFont(const QFont& Font) {
  for (TKVFileEditorControl* edit : {EditOriginal, EditResult})
    WithFontChange(*edit, [&] { edit->SetViewFont(Font); });
}

void TFormDataFormat::BtnFontClick() {
  // The font dialog is created once and reused. Qt's own dialog is required, because the Apply
  // button is added to the button box found among its children.
  if (!DialogFont) {
    DialogFont = new QFontDialog(this);
    DialogFont->setOption(QFontDialog::DontUseNativeDialog);
    // The Apply button gives both previews the font without closing.
    if (auto* box = DialogFont->findChild<QDialogButtonBox*>()) {
      QPushButton* apply = box->addButton(QDialogButtonBox::Apply);
      connect(apply, &QPushButton::clicked, this, [this] { DialogFontApply(); });
    }
  }
  // Busy covers the whole modal run, so the previews do not scroll each other while their fonts
  // change one after the other.
  Busy = true;
  DialogFont->setCurrentFont(EditOriginal->ViewFont());
  if (DialogFont->exec() == QDialog::Accepted) SetPreviewFont(DialogFont->selectedFont());
  Busy = false;
}

void TFormDataFormat::DialogFontApply() {
  if (!DialogFont) return;
  // Apply is pressed while BtnFontClick still holds Busy, so the earlier value is restored rather
  // than cleared.
  const bool busy = Busy;
  Busy = true;
  SetPreviewFont(DialogFont->currentFont());
  Busy = busy;
}

// The dialog stays inside the work area of the screen it opens on.
void TFormDataFormat::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect frame = frameGeometry();
  if (frame.width() > area.width() || frame.height() > area.height())
    resize(std::min(width(), area.width()), std::min(height(), area.height()));
  // The frame is read again because the resize above may have changed it. The position is then
  // limited to the area, with the left and top edges winning if the frame is still too large.
  frame = frameGeometry();
  // QRect::right() is left + width - 1, hence the + 1: in an area spanning 0 to 1919, a frame 540
  // wide can start at 1380 at most.
  frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
  frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
  if (frame.topLeft() != frameGeometry().topLeft()) move(frame.topLeft());
}

bool TFormDataFormat::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is only observed; it still goes on to the base class and the viewport.
  if (Watched == ListEncoding->viewport() && Event->type() == QEvent::Resize) LayOutColumns();
  return QDialog::eventFilter(Watched, Event);
}

// The list's items share its width in four columns.
void TFormDataFormat::LayOutColumns() {
  // A viewport 516 wide gives columns of 129; below 160 the width stays at 40, so four columns no
  // longer fit and the list scrolls.
  const int width = std::max(ListEncoding->viewport()->width() / kListColumns, 40);
  // An unchanged width returns early, so a resize that the new grid itself brings about does not
  // set off layout without end.
  if (ListEncoding->gridSize().width() == width) return;
  ListEncoding->setGridSize(QSize(width, ListEncoding->fontMetrics().height() + 4));
}

}  // namespace vtq
