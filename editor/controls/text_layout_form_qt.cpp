/*
 * Edits a list of text layouts, and the carets they refer to, on working copies with a live
 * sample. Execute copies the caller's lists in through Fill, runs the dialog and lets Finish hand
 * the copies back on OK. In between, the control handlers change the layout that current_ points
 * to and reapply it to the sample. The flag loading_ mutes those writes while controls are being
 * filled from a layout. Since current_ points into entries_, adding, deleting or moving a layout
 * ends in RefreshList, which looks it up again. Without a caret list the form serves printed text
 * and turns its caret and word settings off.
 */
#include "editor/controls/text_layout_form_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/controls/caret_form_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/font_combo_box_qt.h"
#include "editor/controls/messages.h"

namespace vtq {

namespace {

QString S(const char16_t* Text) { return QString::fromStdU16String(Text); }

// The sample shows at most this many characters of a large text.
constexpr int32_t kSampleChars = 65536;

// The box is made without a parent; the layout it is added to gives it one and with it an owner.
QSpinBox* SpacingBox(int Min, int Max) {
  auto* box = new QSpinBox;
  box->setRange(Min, Max);
  return box;
}

}  // namespace

TFormTextLayout::TFormTextLayout(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(S(msg::kLayoutFormTitle));
  auto* columns = new QHBoxLayout;
  columns->addWidget(CreateLayoutColumn());
  auto* settings = new QVBoxLayout;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(S(msg::kLayoutFormName)));
  EditName = new QLineEdit;
  nameRow->addWidget(EditName);
  settings->addLayout(nameRow);
  EditSample = new TKVFileEditorControl;
  EditSample->setFixedHeight(64);
  settings->addWidget(EditSample);
  auto* groups = new QGridLayout;
  groups->addWidget(CreateEngineGroup(), 0, 0);
  groups->addWidget(CreateWordGroups(), 0, 1);
  groups->addWidget(CreateFontGroup(), 1, 0);
  groups->addWidget(CreateFallbackGroup(), 1, 1);
  groups->addWidget(CreateCaretGroup(), 2, 0, 1, 2);
  settings->addLayout(groups);
  columns->addLayout(settings, 1);
  auto* main = new QVBoxLayout(this);
  main->addLayout(columns);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  main->addWidget(buttons);
  // The handlers reach across the groups, EngineClick for example into the font and fallback
  // controls, so they are connected only after each group has been built.
  ConnectControls();
  // The width stays; the height may grow up to the monitor's.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize hint = sizeHint();
    const QRect area = screen->availableGeometry();
    // On a small monitor the form is cut to the available area. A form that wants 900 pixels of
    // height where 800 are free gets a minimum of 768 and a maximum of 800.
    setFixedWidth(std::min(hint.width(), area.width()));
    setMinimumHeight(std::min(hint.height(), area.height() - 32));
    setMaximumHeight(area.height());
  }
}

TFormTextLayout::~TFormTextLayout() = default;

QWidget* TFormTextLayout::CreateLayoutColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  ListLayouts = new QListWidget;
  layout->addWidget(ListLayouts, 1);
  auto* buttons = new QGridLayout;
  BtnNew = new QPushButton(S(msg::kLayoutFormNew));
  BtnDelete = new QPushButton(S(msg::kLayoutFormDelete));
  BtnUp = new QPushButton(S(msg::kLayoutFormUp));
  BtnDown = new QPushButton(S(msg::kLayoutFormDown));
  buttons->addWidget(BtnNew, 0, 0);
  buttons->addWidget(BtnDelete, 0, 1);
  buttons->addWidget(BtnUp, 1, 0);
  buttons->addWidget(BtnDown, 1, 1);
  layout->addLayout(buttons);
  column->setFixedWidth(190);
  return column;
}

QWidget* TFormTextLayout::CreateEngineGroup() {
  auto* group = new QGroupBox(S(msg::kLayoutFormEngine));
  auto* layout = new QVBoxLayout(group);
  // The four buttons share the group box as their parent, which is what makes Qt treat them as one
  // exclusive set. EngineClick relies on that when it reads them one after the other.
  RadioUniscribeLTR = new QRadioButton(S(msg::kLayoutFormUniscribeLTR));
  RadioUniscribeRTL = new QRadioButton(S(msg::kLayoutFormUniscribeRTL));
  RadioLTR = new QRadioButton(S(msg::kLayoutFormLTR));
  RadioLTRMono = new QRadioButton(S(msg::kLayoutFormLTRMono));
  CheckFullWidth = new QCheckBox(S(msg::kLayoutFormFullWidth));
  for (QWidget* w : std::initializer_list<QWidget*>{RadioUniscribeLTR, RadioUniscribeRTL, RadioLTR, RadioLTRMono,
                                                    CheckFullWidth})
    layout->addWidget(w);
  auto* spacing = new QGridLayout;
  UpDownExtraFontHeight = SpacingBox(-kLayoutMaxExtraSpacing, kLayoutMaxExtraSpacing);
  UpDownExtraLineSpacing = SpacingBox(0, kLayoutMaxExtraSpacing);
  UpDownExtraFontWidth = SpacingBox(-kLayoutMaxExtraSpacing, kLayoutMaxExtraSpacing);
  // Pairing each label with its box lets one loop lay out the rows; the order here is the order on
  // the form.
  const std::pair<const char16_t*, QSpinBox*> rows[] = {{msg::kLayoutFormExtraHeight, UpDownExtraFontHeight},
                                                        {msg::kLayoutFormExtraLineSpacing, UpDownExtraLineSpacing},
                                                        {msg::kLayoutFormExtraWidth, UpDownExtraFontWidth}};
  int row = 0;
  for (const auto& [label, box] : rows) {
    spacing->addWidget(new QLabel(S(label)), row, 0);
    spacing->addWidget(box, row, 1);
    spacing->addWidget(new QLabel(S(msg::kLayoutFormPixels)), row, 2);
    ++row;
  }
  layout->addLayout(spacing);
  return group;
}

// The three choices sit in separate group boxes because Qt makes radio buttons exclusive among
// siblings. In a common parent, picking a word setting would clear the caret movement.
QWidget* TFormTextLayout::CreateWordGroups() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  GroupCaretBiDi = new QGroupBox(S(msg::kLayoutFormCaretMovement));
  auto* bidi = new QVBoxLayout(GroupCaretBiDi);
  RadioCaretMonoDi = new QRadioButton(S(msg::kLayoutFormCaretMonoDi));
  RadioCaretBiDi = new QRadioButton(S(msg::kLayoutFormCaretBiDi));
  bidi->addWidget(RadioCaretMonoDi);
  bidi->addWidget(RadioCaretBiDi);
  GroupWordChars = new QGroupBox(S(msg::kLayoutFormWordChars));
  auto* chars = new QVBoxLayout(GroupWordChars);
  RadioWordCharsWord = new QRadioButton(S(msg::kLayoutFormWordCharsWord));
  RadioWordCharsSymbol = new QRadioButton(S(msg::kLayoutFormWordCharsSymbol));
  RadioWordCharsGraph = new QRadioButton(S(msg::kLayoutFormWordCharsGraph));
  CheckCaretComplex = new QCheckBox(S(msg::kLayoutFormCaretComplex));
  for (QWidget* w : std::initializer_list<QWidget*>{RadioWordCharsWord, RadioWordCharsSymbol, RadioWordCharsGraph,
                                                    CheckCaretComplex})
    chars->addWidget(w);
  GroupSelectWord = new QGroupBox(S(msg::kLayoutFormSelectWord));
  auto* select = new QVBoxLayout(GroupSelectWord);
  RadioSelectWord = new QRadioButton(S(msg::kLayoutFormSelectWordOnly));
  RadioSelectTillNextWord = new QRadioButton(S(msg::kLayoutFormSelectTillNext));
  select->addWidget(RadioSelectWord);
  select->addWidget(RadioSelectTillNextWord);
  layout->addWidget(GroupCaretBiDi);
  layout->addWidget(GroupWordChars);
  layout->addWidget(GroupSelectWord);
  return box;
}

QWidget* TFormTextLayout::CreateFontGroup() {
  auto* group = new QGroupBox(S(msg::kLayoutFormFont));
  auto* layout = new QGridLayout(group);
  ComboFontMain = new TscFontComboBox;
  ComboFontMain->MoveUsedToTop = false;
  // The font types are set before FillFontList, which builds the list from them;
  // CheckFontBitmapClick keeps the same order.
  ComboFontMain->FontTypes = TscFontTypes{ftTrueTypeAnsi};
  ComboFontMain->FillFontList();
  CheckFontBitmap = new QCheckBox(S(msg::kLayoutFormBitmapFonts));
  // The box starts at 4 although a layout may hold less. A stored size of 2 shows as 4 but stays 2
  // until the user changes the size, because Write is muted while a layout is loaded.
  UpDownFontSize = SpacingBox(4, kLayoutMaxFontSize);
  CheckBold = new QCheckBox(S(msg::kLayoutFormBold));
  CheckItalic = new QCheckBox(S(msg::kLayoutFormItalic));
  layout->addWidget(ComboFontMain, 0, 0, 1, 3);
  layout->addWidget(CheckFontBitmap, 1, 0, 1, 3);
  layout->addWidget(new QLabel(S(msg::kLayoutFormSize)), 2, 0);
  layout->addWidget(UpDownFontSize, 2, 1);
  layout->addWidget(CheckBold, 3, 0);
  layout->addWidget(CheckItalic, 3, 1);
  return group;
}

QWidget* TFormTextLayout::CreateFallbackGroup() {
  GroupFontFallback = new QGroupBox(S(msg::kLayoutFormFallback));
  auto* layout = new QGridLayout(GroupFontFallback);
  ComboFontFallback = new TscFontComboBox;
  ComboFontFallback->MoveUsedToTop = false;
  ComboFontFallback->FontTypes = TscFontTypes{ftTrueTypeAnsi};
  ComboFontFallback->FillFontList();
  BtnFontAdd = new QPushButton(S(msg::kLayoutFormAdd));
  BtnFontDelete = new QPushButton(S(msg::kLayoutFormDelete));
  BtnFontUp = new QPushButton(S(msg::kLayoutFormUp));
  BtnFontDown = new QPushButton(S(msg::kLayoutFormDown));
  ListFonts = new QListWidget;
  layout->addWidget(ComboFontFallback, 0, 0, 1, 2);
  layout->addWidget(BtnFontAdd, 0, 2);
  layout->addWidget(ListFonts, 1, 0, 3, 2);
  layout->addWidget(BtnFontDelete, 1, 2);
  layout->addWidget(BtnFontUp, 2, 2);
  layout->addWidget(BtnFontDown, 3, 2);
  return GroupFontFallback;
}

// Both boxes stay empty here. Fill lists the carets in them, in the order of carets_, so a box
// index is also a caret index.
QWidget* TFormTextLayout::CreateCaretGroup() {
  GroupCaret = new QGroupBox(S(msg::kLayoutFormCarets));
  auto* layout = new QGridLayout(GroupCaret);
  LabelCaretInsert = new QLabel(S(msg::kLayoutFormCaretInsert));
  LabelCaretOverwrite = new QLabel(S(msg::kLayoutFormCaretOverwrite));
  ComboCaretInsert = new QComboBox;
  ComboCaretOverwrite = new QComboBox;
  BtnCaretInsert = new QPushButton(QStringLiteral("..."));
  BtnCaretOverwrite = new QPushButton(QStringLiteral("..."));
  layout->addWidget(LabelCaretInsert, 0, 0);
  layout->addWidget(ComboCaretInsert, 0, 1);
  layout->addWidget(BtnCaretInsert, 0, 2);
  layout->addWidget(LabelCaretOverwrite, 1, 0);
  layout->addWidget(ComboCaretOverwrite, 1, 1);
  layout->addWidget(BtnCaretOverwrite, 1, 2);
  return GroupCaret;
}

// The common way for a control to change the current layout: Field makes the change, then the
// sample is redrawn with it. During loading nothing is written, so a value that a control had to
// clamp for display does not replace the stored one.
template <class F>
void TFormTextLayout::Write(F&& Field) {
  if (loading_ || !current_) return;
  Field(*current_);
  UpdateSample();
}

void TFormTextLayout::ConnectControls() {
  // Rows also change while the list is rebuilt, when entries_ and the list box may not match yet.
  // Those changes are skipped, and Select makes the call itself afterwards.
  connect(ListLayouts, &QListWidget::currentRowChanged, this, [this] {
    if (!loading_) ListLayoutsClick();
  });
  connect(BtnNew, &QPushButton::clicked, this, [this] { BtnNewClick(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(BtnUp, &QPushButton::clicked, this, [this] { BtnUpClick(); });
  connect(BtnDown, &QPushButton::clicked, this, [this] { BtnDownClick(); });
  connect(EditName, &QLineEdit::textChanged, this, [this] {
    // The name belongs to the entry and not to the layout record, so it does not go through Write.
    // The row of the list box doubles as the index in entries_.
    const int32_t i = Selected();
    if (loading_ || !current_ || i < 0) return;
    entries_.SetName(i, EditName->text().toStdU16String());
    ListLayouts->item(i)->setText(EditName->text());
  });
  // Changing the engine toggles two buttons, the old one off and the new one on. Reacting only to
  // the one going on runs EngineClick once per change.
  for (QRadioButton* r : {RadioUniscribeLTR, RadioUniscribeRTL, RadioLTR, RadioLTRMono})
    connect(r, &QRadioButton::toggled, this, [this](bool On) {
      if (On) EngineClick();
    });
  connect(CheckFullWidth, &QCheckBox::toggled, this, [this](bool On) { Write([&](auto& L) { L.FullWidth = On; }); });
  // One button of the pair is enough: choosing the other one toggles this one off, which writes
  // false.
  connect(RadioCaretBiDi, &QRadioButton::toggled, this, [this](bool On) { Write([&](auto& L) { L.CaretBiDi = On; }); });
  connect(RadioSelectTillNextWord, &QRadioButton::toggled, this,
          [this](bool On) { Write([&](auto& L) { L.SelectTillNextWord = On; }); });
  // The numbers are the stored values of WordChars, which WordCategories and LoadCaretControls
  // read the same way.
  const std::pair<QRadioButton*, uint8_t> words[] = {
      {RadioWordCharsWord, 0}, {RadioWordCharsSymbol, 1}, {RadioWordCharsGraph, 2}};
  // The lambda outlives the loop, so it captures a copy of the value; the same holds for the loops
  // below.
  for (auto [radio, value] : words)
    connect(radio, &QRadioButton::toggled, this, [this, value = value](bool On) {
      if (On) Write([&](auto& L) { L.WordChars = value; });
    });
  connect(CheckCaretComplex, &QCheckBox::toggled, this,
          [this](bool On) { Write([&](auto& L) { L.CaretComplex = On; }); });
  // Only the button's own bit changes. With bold set, ticking italic gives 1 | 2 = 3, and clearing
  // bold then leaves 2.
  for (auto [box, bit] : {std::pair{CheckBold, kLayoutBold}, std::pair{CheckItalic, kLayoutItalic}})
    connect(box, &QCheckBox::toggled, this, [this, bit = bit](bool On) {
      Write([&](auto& L) { L.FontStyle = static_cast<uint8_t>(On ? L.FontStyle | bit : L.FontStyle & ~bit); });
    });
  ComboFontMain->OnChange = [this] { Write([&](auto& L) { L.FontName = ComboFontMain->FontName(); }); };
  // A size below the minimum typed into the box is not a value yet: only
  // whole sizes from 4 on reach the layout.
  connect(UpDownFontSize, &QSpinBox::valueChanged, this, [this](int V) {
    if (V >= 4) Write([&](auto& L) { L.FontSize = V; });
  });
  // Pointers to members let one handler serve the three boxes, each writing its own field.
  const std::pair<QSpinBox*, int32_t TTextLayoutConfig::*> spacing[] = {
      {UpDownExtraFontHeight, &TTextLayoutConfig::ExtraFontHeight},
      {UpDownExtraLineSpacing, &TTextLayoutConfig::ExtraLineSpacing},
      {UpDownExtraFontWidth, &TTextLayoutConfig::ExtraFontWidth}};
  for (auto [box, field] : spacing)
    connect(box, &QSpinBox::valueChanged, this, [this, field = field](int V) { Write([&](auto& L) { L.*field = V; }); });
  connect(CheckFontBitmap, &QCheckBox::toggled, this, [this] { CheckFontBitmapClick(); });
  ComboFontFallback->OnChange = [this] { ComboFontFallbackChange(); };
  connect(ListFonts, &QListWidget::currentRowChanged, this, [this] { ListFontsClick(); });
  connect(BtnFontAdd, &QPushButton::clicked, this, [this] { BtnFontAddClick(); });
  // takeItem hands the item over, so it has to be deleted here. The removal can move the current
  // row while the old count still holds, so ListFontsClick runs once more at the end to set the
  // buttons from the final list.
  connect(BtnFontDelete, &QPushButton::clicked, this, [this] {
    const int row = ListFonts->currentRow();
    if (row < 0) return;
    delete ListFonts->takeItem(row);
    StoreFallbacks();
    ListFontsClick();
  });
  for (auto [button, delta] : {std::pair{BtnFontUp, -1}, std::pair{BtnFontDown, 1}})
    connect(button, &QPushButton::clicked, this, [this, delta = delta] {
      const int row = ListFonts->currentRow();
      // The move stops at both ends: in a list of three, row 2 with delta 1 would give 3 and is
      // refused.
      if (row < 0 || row + delta < 0 || row + delta >= ListFonts->count()) return;
      // Taking the item out first makes row + delta its final place in both directions: moving A
      // down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
      QListWidgetItem* item = ListFonts->takeItem(row);
      ListFonts->insertItem(row + delta, item);
      ListFonts->setCurrentRow(row + delta);
      StoreFallbacks();
    });
  // The activated signal comes only from a choice by the user, so filling the boxes or setting
  // their index from code does not end up here.
  connect(ComboCaretInsert, &QComboBox::activated, this, [this] { CaretComboChange(true); });
  connect(ComboCaretOverwrite, &QComboBox::activated, this, [this] { CaretComboChange(false); });
  connect(BtnCaretInsert, &QPushButton::clicked, this, [this] { BtnCaretClick(true); });
  connect(BtnCaretOverwrite, &QPushButton::clicked, this, [this] { BtnCaretClick(false); });
}

// --- Execute ---

bool TFormTextLayout::Execute(TTextLayoutConfigList& Layouts, TCaretConfigList* Carets, int32_t& Index,
                              int32_t& ToggleIndex, TKVEditorData* SampleData, bool SampleIsHex) {
  // Finish runs after Cancel as well, because it also empties the working copies; the caller's
  // lists and both indexes are changed only on OK.
  Fill(Layouts, Carets, Index, SampleData, SampleIsHex);
  const bool accepted = exec() == QDialog::Accepted;
  Finish(accepted, Layouts, Carets, Index, ToggleIndex);
  return accepted;
}

// Kept whole: the steps of opening the dialog in their order.
void TFormTextLayout::Fill(const TTextLayoutConfigList& Layouts, const TCaretConfigList* Carets, int32_t Index,
                           TKVEditorData* SampleData, bool SampleIsHex) {
  entries_.CopyFrom(Layouts);
  // The starting index is kept for Finish, which may make it the toggle layout.
  oldIndex_ = Index;
  // The missing caret list is what marks print use; the enabled states, the font list and the
  // sample all follow this flag.
  hasCarets_ = Carets != nullptr;
  carets_.Clear();
  {
    const QSignalBlocker a(ComboCaretInsert), b(ComboCaretOverwrite);
    ComboCaretInsert->clear();
    ComboCaretOverwrite->clear();
    if (Carets) {
      carets_.CopyFrom(*Carets);
      for (int32_t i = 0; i < carets_.Count(); ++i) {
        ComboCaretInsert->addItem(QString::fromStdU16String(carets_.Names(i)));
        ComboCaretOverwrite->addItem(QString::fromStdU16String(carets_.Names(i)));
      }
    }
  }
  // The main font box lists the printer's fonts for a printed sample.
  if (ComboFontMain->PrinterFonts != !hasCarets_) {
    // The font list is filled again only when the form changes between screen and print use, not
    // at each opening.
    ComboFontMain->PrinterFonts = !hasCarets_;
    ComboFontMain->FillFontList();
  }
  // This is the coarse switch for caret and word settings. RefreshList below leads to EngineClick,
  // which then turns two of them off again for a layout that is not complex.
  for (QWidget* w : std::initializer_list<QWidget*>{
           GroupWordChars, RadioWordCharsWord, RadioWordCharsSymbol, RadioWordCharsGraph, CheckCaretComplex,
           GroupCaretBiDi, RadioCaretMonoDi, RadioCaretBiDi, GroupSelectWord, RadioSelectWord,
           RadioSelectTillNextWord, GroupCaret, LabelCaretInsert, LabelCaretOverwrite, ComboCaretInsert,
           ComboCaretOverwrite, BtnCaretInsert, BtnCaretOverwrite})
    w->setEnabled(hasCarets_);
  // The sample comes before the list because RefreshList ends by applying the selected layout, and
  // Apply picks its text or hex form by the editor object found in the sample.
  FillSample(SampleData, SampleIsHex);
  RefreshList(Index);
}

void TFormTextLayout::FillSample(TKVEditorData* SampleData, bool SampleIsHex) {
  TKVEditorFile& file = *EditSample->File();
  if (!SampleData) {
    // Without data the form shows its built-in text, for which the text editor is needed even if
    // the last sample was hex.
    EditSample->SetHexEditor(false);
    file.Reset(file.Encoding);
    file.InsertString(0, msg::kCaretSample);
    file.Modified = false;
    return;
  }
  // The sample takes over the encoding of the data before any of it is copied in.
  file.Reset(SampleData->Encoding);
  EditSample->SetHexEditor(SampleIsHex);
  TUpdateBracket bracket(*EditSample->Editor);
  PosKVEdit from;
  SampleData->LocatePos(from);
  PosKVEdit to = from;
  // Only the start of a large text is copied. Data of size 1000 is shown whole, while from data of
  // size 200000 the first 65536 characters are taken.
  if (SampleData->Size > kSampleChars) {
    SampleData->SkipChars(to, kSampleChars);
  } else {
    to.Offset = SampleData->Size;
  }
  PosKVEdit at;
  file.LocatePos(at);
  // Empty data leaves nothing to insert, and the sample stays blank.
  if (to.Offset > 0) file.InsertDataRangeAt(at, *SampleData, from, to.Offset);
  // Filling the sample is no edit by the user, so the file is marked unmodified.
  file.Modified = false;
}

void TFormTextLayout::Finish(bool Accepted, TTextLayoutConfigList& Layouts, TCaretConfigList* Carets,
                             int32_t& Index, int32_t& ToggleIndex) {
  if (Accepted) {
    Layouts.Clear();
    // Extract hands each layout over to the caller's list. The loop counts on the entry keeping
    // its place, since both the count and the index are still used; the emptied entries are
    // cleared at the end.
    for (int32_t i = 0; i < entries_.Count(); ++i) Layouts.Add(entries_.Names(i), entries_.Extract(i));
    if (Carets) {
      Carets->Clear();
      for (int32_t i = 0; i < carets_.Count(); ++i) Carets->Add(carets_.Names(i), carets_.Extract(i));
    }
    // The selection has to be read before the list box is cleared below, which would lose it.
    Index = Selected();
    const int32_t count = Layouts.Count();
    const bool rtl = Index >= 0 && Index < count && Layouts.GetLayouts(Index)->IsRightToLeft();
    // True for a valid index whose layout runs in the other direction than the chosen one. It
    // looks at the accepted list, so an index that no longer exists there fails the test.
    auto otherDirection = [&](int32_t I) {
      return I >= 0 && I < count && Layouts.GetLayouts(I)->IsRightToLeft() != rtl;
    };
    if (otherDirection(ToggleIndex)) {
      // The toggle layout still has the other direction.
    } else if (otherDirection(oldIndex_)) {
      // The layout that was current when the form opened is the next choice, as in SelectLayout:
      // starting at left-to-right 0 and choosing right-to-left 3 gives toggle 0.
      ToggleIndex = oldIndex_;
    } else if (ToggleIndex >= 0) {
      // A toggle that was in use is replaced by the last layout of the other direction, searched
      // from the end; with candidates 1 and 4 it becomes 4. If there is none it stays -1. A toggle
      // that was already negative does not get this search.
      ToggleIndex = -1;
      for (int32_t i = count - 1; i >= 0 && ToggleIndex < 0; --i)
        if (otherDirection(i)) ToggleIndex = i;
    }
  }
  // The pointer is dropped before its layout leaves entries_, and loading_ keeps the clearing of
  // the list box from running ListLayoutsClick on half-emptied data.
  current_ = nullptr;
  loading_ = true;
  ListLayouts->clear();
  ComboCaretInsert->clear();
  ComboCaretOverwrite->clear();
  loading_ = false;
  entries_.Clear();
  carets_.Clear();
}

// --- The list of layouts ---

int32_t TFormTextLayout::Selected() const { return ListLayouts->currentRow(); }

// The row is set with the signal muted and the controls are then loaded by a direct call. Qt sends
// no signal when the row number stays the same, although another layout may now be in that row,
// and otherwise the loading would run twice.
void TFormTextLayout::Select(int32_t Index) {
  loading_ = true;
  ListLayouts->setCurrentRow(Index);
  loading_ = false;
  ListLayoutsClick();
}

void TFormTextLayout::RefreshList(int32_t SelectIndex) {
  loading_ = true;
  ListLayouts->clear();
  for (int32_t i = 0; i < entries_.Count(); ++i) ListLayouts->addItem(QString::fromStdU16String(entries_.Names(i)));
  loading_ = false;
  // The index is clamped, so 5 in a list of three selects 2. An empty list is handled first
  // because clamp needs a lower bound that is not above the upper one; it selects nothing.
  Select(entries_.Count() == 0 ? -1 : std::clamp(SelectIndex, 0, entries_.Count() - 1));
}

// Kept whole: loading every control from the layout in the form's order.
void TFormTextLayout::ListLayoutsClick() {
  // From here on the control handlers must not write to a layout. Each way out has to reset the
  // flag, or later edits would be ignored.
  loading_ = true;
  const int32_t i = Selected(), count = entries_.Count();
  // The last layout cannot be deleted, so the form does not hand back an empty list after a
  // deletion.
  BtnDelete->setEnabled(count > 1);
  BtnUp->setEnabled(i > 0);
  BtnDown->setEnabled(i >= 0 && i < count - 1);
  // The pointer is looked up again on each call, because entries may have been added, moved or
  // deleted since the last one.
  current_ = i >= 0 && i < count ? entries_.GetLayouts(i) : nullptr;
  if (!current_) {
    loading_ = false;
    return;
  }
  EditName->setText(QString::fromStdU16String(entries_.Names(i)));
  // An unknown number is shown as the left-to-right complex engine. Loading does not write it
  // back, so the layout keeps its number until the user picks another engine.
  switch (current_->TextLayout) {
    case tlLTR: RadioLTR->setChecked(true); break;
    case tlLTRMono: RadioLTRMono->setChecked(true); break;
    case tlUniscribeRTL: RadioUniscribeRTL->setChecked(true); break;
    default: RadioUniscribeLTR->setChecked(true); break;
  }
  // A button that was already checked sends no signal, so the enabled states are refreshed by a
  // direct call. With loading_ set, EngineClick stops before it stores anything.
  EngineClick();
  CheckFullWidth->setChecked(current_->FullWidth);
  LoadCaretControls();
  // A font that is not installed shows the system's UI font; the layout keeps its name.
  if (ComboFontMain->findText(QString::fromStdU16String(current_->FontName), Qt::MatchFixedString) >= 0) {
    ComboFontMain->SetFontName(current_->FontName);
  } else {
    ComboFontMain->ShowMissingFont(msg::kLayoutFormMissingFont);
  }
  CheckBold->setChecked(current_->FontStyle & kLayoutBold);
  CheckItalic->setChecked(current_->FontStyle & kLayoutItalic);
  // The box may clamp the size it shows; the layout itself is not changed by that.
  UpDownFontSize->setValue(current_->FontSize);
  ListFonts->clear();
  if (current_->FallbackFonts)
    for (const std::u16string& name : *current_->FallbackFonts) ListFonts->addItem(QString::fromStdU16String(name));
  if (ListFonts->count() > 0) ListFonts->setCurrentRow(0);
  // Needed for the empty list above all: no row gets selected there, and this call turns the font
  // buttons off.
  ListFontsClick();
  UpDownExtraFontHeight->setValue(current_->ExtraFontHeight);
  UpDownExtraLineSpacing->setValue(current_->ExtraLineSpacing);
  UpDownExtraFontWidth->setValue(current_->ExtraFontWidth);
  loading_ = false;
  // The handlers left the sample alone during loading, so the finished layout is applied once
  // here.
  UpdateSample();
}

void TFormTextLayout::LoadCaretControls() {
  const std::initializer_list<QRadioButton*> radios{RadioCaretBiDi,     RadioCaretMonoDi,     RadioSelectTillNextWord,
                                                    RadioSelectWord,    RadioWordCharsWord,   RadioWordCharsSymbol,
                                                    RadioWordCharsGraph};
  if (!hasCarets_) {
    // Cleared radio buttons: exclusive groups let none be checked only while off.
    for (QRadioButton* r : radios) {
      // Clearing the buttons sends toggled signals, which do no harm to the stored settings only
      // because loading_ is set; exclusivity is turned back on at once for the next use with
      // carets.
      r->setAutoExclusive(false);
      r->setChecked(false);
      r->setAutoExclusive(true);
    }
    CheckCaretComplex->setChecked(false);
    return;
  }
  (current_->CaretBiDi ? RadioCaretBiDi : RadioCaretMonoDi)->setChecked(true);
  (current_->SelectTillNextWord ? RadioSelectTillNextWord : RadioSelectWord)->setChecked(true);
  (current_->WordChars == 1 ? RadioWordCharsSymbol : current_->WordChars == 2 ? RadioWordCharsGraph
                                                                                : RadioWordCharsWord)
      ->setChecked(true);
  CheckCaretComplex->setChecked(current_->CaretComplex);
  const QSignalBlocker a(ComboCaretInsert), b(ComboCaretOverwrite);
  // The clamping is for display only: a stored caret 3 with two carets in the list shows entry 1,
  // while the layout still holds 3.
  ComboCaretInsert->setCurrentIndex(std::max(std::min(current_->CaretInsert, ComboCaretInsert->count() - 1), 0));
  ComboCaretOverwrite->setCurrentIndex(
      std::max(std::min(current_->CaretOverwrite, ComboCaretOverwrite->count() - 1), 0));
}

// Does two jobs: it adapts the other controls to the engine, and then stores the engine in the
// layout. ListLayoutsClick uses only the first, with loading_ set.
void TFormTextLayout::EngineClick() {
  const bool complex = RadioUniscribeLTR->isChecked() || RadioUniscribeRTL->isChecked();
  if (hasCarets_) {
    RadioCaretBiDi->setEnabled(complex);
    CheckCaretComplex->setEnabled(complex);
  }
  if (complex) {
    // The enabled state of the box tells whether the form was already on a complex engine. The
    // tick is remembered only on the way in; going from one complex engine to the other would
    // otherwise overwrite it with the cleared state.
    if (CheckFontBitmap->isEnabled()) {
      rememberedBitmap_ = CheckFontBitmap->isChecked();
      // Clearing a set tick runs CheckFontBitmapClick, which rebuilds the main font list without
      // raster fonts.
      CheckFontBitmap->setChecked(false);
      CheckFontBitmap->setEnabled(false);
    }
  } else if (!CheckFontBitmap->isEnabled()) {
    CheckFontBitmap->setEnabled(true);
    // The remembered tick returns with the simple engines, and the raster fonts come back through
    // the same handler.
    CheckFontBitmap->setChecked(rememberedBitmap_);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{GroupFontFallback, ComboFontFallback, ListFonts})
    w->setEnabled(complex);
  // A font can be added only when one is chosen and not yet listed, the same test as in
  // ComboFontFallbackChange, and here only for a complex engine.
  BtnFontAdd->setEnabled(complex && ComboFontFallback->currentIndex() >= 0 &&
                         ListFonts->findItems(ComboFontFallback->currentText(), Qt::MatchFixedString).isEmpty());
  BtnFontDelete->setEnabled(complex && ListFonts->currentRow() >= 0);
  if (loading_ || !current_) return;
  // The last case needs no test of its own, because the four buttons are exclusive.
  current_->TextLayout = RadioUniscribeLTR->isChecked()   ? tlUniscribeLTR
                         : RadioUniscribeRTL->isChecked() ? tlUniscribeRTL
                         : RadioLTR->isChecked()          ? tlLTR
                                                          : tlLTRMono;
  UpdateSample();
}

void TFormTextLayout::CheckFontBitmapClick() {
  ComboFontMain->FontTypes =
      CheckFontBitmap->isChecked() ? TscFontTypes{ftTrueTypeAnsi, ftRaster} : TscFontTypes{ftTrueTypeAnsi};
  // The name is read before the list is rebuilt and selected again afterwards. Signals of the box
  // are blocked, as putting the old choice back is not a new one.
  const std::u16string name = ComboFontMain->FontName();
  ComboFontMain->FillFontList();
  const QSignalBlocker block(ComboFontMain);
  ComboFontMain->SetFontName(name);
}

// --- Fallback fonts ---

void TFormTextLayout::ComboFontFallbackChange() {
  // MatchFixedString ignores case, so "arial" counts as already listed when "Arial" is.
  BtnFontAdd->setEnabled(ComboFontFallback->currentIndex() >= 0 &&
                         ListFonts->findItems(ComboFontFallback->currentText(), Qt::MatchFixedString).isEmpty());
}

void TFormTextLayout::ListFontsClick() {
  const int row = ListFonts->currentRow();
  if (row < 0) {
    // Without a selected row all four buttons go off, Add included. Choosing a font in the box
    // turns Add on again through ComboFontFallbackChange.
    for (QPushButton* b : {BtnFontAdd, BtnFontDelete, BtnFontUp, BtnFontDown}) b->setEnabled(false);
    return;
  }
  BtnFontDelete->setEnabled(true);
  BtnFontUp->setEnabled(row > 0);
  BtnFontDown->setEnabled(row < ListFonts->count() - 1);
  // The box follows the selected row. The call after it compares the box with the list, so Add
  // goes off while the box shows a listed font.
  ComboFontFallback->SetFontName(ListFonts->item(row)->text().toStdU16String());
  ComboFontFallbackChange();
}

void TFormTextLayout::BtnFontAddClick() {
  const QString name = ComboFontFallback->currentText();
  // Tested again here, so an empty or already listed name is not added whatever state the button
  // is in.
  if (name.isEmpty() || !ListFonts->findItems(name, Qt::MatchFixedString).isEmpty()) return;
  ListFonts->addItem(name);
  // Selecting the new row makes ListFontsClick set the buttons. StoreFallbacks comes last because
  // it copies the names from the list box.
  ListFonts->setCurrentRow(ListFonts->count() - 1);
  StoreFallbacks();
}

// The list box is the master while fonts are edited: the stored names are rebuilt from it in its
// order. Removing the last font leaves an empty list in place, which HasFallbackFonts treats like
// none.
void TFormTextLayout::StoreFallbacks() {
  if (!current_) return;
  if (!current_->FallbackFonts) current_->FallbackFonts = std::make_unique<TFontNameList>();
  current_->FallbackFonts->clear();
  for (int i = 0; i < ListFonts->count(); ++i) current_->FallbackFonts->push_back(ListFonts->item(i)->text().toStdU16String());
  UpdateSample();
}

// --- Layout list buttons ---

void TFormTextLayout::BtnNewClick() {
  // A new layout starts as a copy of the current one, fallback fonts included; it has plain
  // defaults only when no layout is selected. It goes to the end of the list and becomes the
  // selection.
  auto layout = current_ ? current_->Clone() : std::make_unique<TTextLayoutConfig>();
  const int32_t i = entries_.Add(msg::kLayoutNew, std::move(layout));
  RefreshList(i);
}

void TFormTextLayout::BtnDeleteClick() {
  const int32_t i = Selected();
  if (i < 0 || entries_.Count() <= 1) return;
  // The pointer must go before the entry it points to is deleted; RefreshList then sets it to the
  // next layout.
  current_ = nullptr;
  entries_.Delete(i);
  // The count is already the smaller one here. Deleting entry 4 of five selects 3, and deleting
  // entry 1 selects what has moved up to 1.
  RefreshList(std::min(i, entries_.Count() - 1));
}

void TFormTextLayout::BtnUpClick() {
  const int32_t i = Selected();
  if (i <= 0) return;
  entries_.Move(i, i - 1);
  // Selecting i - 1 follows the moved layout, so repeated clicks carry it further up; BtnDownClick
  // does the same downwards.
  RefreshList(i - 1);
}

void TFormTextLayout::BtnDownClick() {
  const int32_t i = Selected();
  if (i < 0 || i >= entries_.Count() - 1) return;
  entries_.Move(i, i + 1);
  RefreshList(i + 1);
}

// --- Carets ---

void TFormTextLayout::CaretComboChange(bool Insert) {
  if (loading_ || !current_) return;
  QComboBox* box = Insert ? ComboCaretInsert : ComboCaretOverwrite;
  (Insert ? current_->CaretInsert : current_->CaretOverwrite) = box->currentIndex();
  // The sample shows one caret at a time, by its mode. The insert choice is applied while it is
  // not in overwrite mode and the overwrite choice while it is, which is what overwrite != Insert
  // tests.
  const bool overwrite = EditSample->Editor && EditSample->Editor->Overwrite;
  if (overwrite != Insert && box->currentIndex() >= 0 && box->currentIndex() < carets_.Count())
    carets_.GetCarets(box->currentIndex())->Apply(*EditSample);
}

void TFormTextLayout::BtnCaretClick(bool Insert) {
  QComboBox* own = Insert ? ComboCaretInsert : ComboCaretOverwrite;
  QComboBox* other = Insert ? ComboCaretOverwrite : ComboCaretInsert;
  int32_t index = own->currentIndex();
  // The caret form is made on first use and kept for the next one.
  if (!caretForm_) caretForm_ = std::make_unique<TFormCaret>(this);
  // It works on carets_, the copy held by this form, so the caller's carets stay as they are until
  // Finish accepts them.
  if (!caretForm_->Execute(carets_, index)) return;
  // Both boxes list the same carets and are filled again after an edit. The other box's position
  // has to be read before it is cleared; if it was 3 and two carets are left, it becomes 1.
  const int otherIndex = other->currentIndex();
  const QSignalBlocker a(own), b(other);
  own->clear();
  other->clear();
  for (int32_t i = 0; i < carets_.Count(); ++i) {
    own->addItem(QString::fromStdU16String(carets_.Names(i)));
    other->addItem(QString::fromStdU16String(carets_.Names(i)));
  }
  own->setCurrentIndex(index);
  other->setCurrentIndex(std::max(std::min(otherIndex, other->count() - 1), 0));
}

// --- The sample ---

void TFormTextLayout::UpdateSample() {
  // No layout is selected before the form is filled or while an entry is being deleted; there is
  // nothing to apply then.
  if (!current_) return;
  if (!hasCarets_) {
    // A printed text shows no caret.
    EditSample->SetCaret(nullptr);
    // Both carets are removed explicitly, because Apply with nullptr leaves the carets as they are
    // and an earlier use of the form may have set them.
    EditSample->SetCaretGhost(nullptr);
    current_->Apply(*EditSample, nullptr);
    return;
  }
  // The working carets are passed, so an edited caret shows in the sample before the form is
  // accepted.
  current_->Apply(*EditSample, &carets_);
}

}  // namespace vtq
