/*
 * Edits caret configurations in a dialog that works on private copies. Fill copies the caller's
 * list into entries_, RefreshList rebuilds the visible rows from it, and ListCaretsClick loads the
 * selected entry into the controls and points current_ at it. The control handlers then write
 * straight into current_ and redraw the sample. While loading_ is set, changes made by the code
 * itself are not written back. Rows of ListCarets and indexes of entries_ must match, and current_
 * must not outlive its entry.
 */
#include "editor/controls/caret_form_qt.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/controls/color_comb_button_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/messages.h"

namespace vtq {

namespace {

QString S(const char16_t* Text) { return QString::fromStdU16String(Text); }

}  // namespace

// The layouts are built without a parent; adding them to main, which belongs to the dialog, makes
// the dialog the parent and owner of their widgets. ConnectControls comes last because it copies
// control pointers that must already be set.
TFormCaret::TFormCaret(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(S(msg::kCaretFormTitle));
  auto* top = new QHBoxLayout;
  top->addLayout(CreateListColumn());
  auto* edit = new QVBoxLayout;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(S(msg::kCaretFormName)));
  EditName = new QLineEdit;
  nameRow->addWidget(EditName);
  edit->addLayout(nameRow);
  EditSample = new TKVStringEditorControl;
  EditSample->setFixedHeight(48);
  EditSample->SetText(msg::kCaretSample);
  EditSample->TextEditor()->SetTextLayout(tlUniscribeLTR, false, nullptr);
  edit->addWidget(EditSample);

  edit->addLayout(CreateChoiceGroups());
  edit->addLayout(CreateSizeRows());
  edit->addLayout(CreateColorButtons());
  top->addLayout(edit);

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  main->addWidget(Buttons);
  ConnectControls();
}

QLayout* TFormCaret::CreateListColumn() {
  auto* listColumn = new QVBoxLayout;
  ListCarets = new QListWidget;
  listColumn->addWidget(ListCarets);
  auto* listButtons = new QHBoxLayout;
  BtnNew = new QPushButton(S(msg::kCaretFormNew));
  BtnDelete = new QPushButton(S(msg::kCaretFormDelete));
  BtnUp = new QPushButton(S(msg::kCaretFormUp));
  BtnDown = new QPushButton(S(msg::kCaretFormDown));
  for (QPushButton* b : {BtnNew, BtnDelete, BtnUp, BtnDown}) {
    // An auto-default button can take over the Enter key in a dialog; with this off, Enter stays
    // with the button box.
    b->setAutoDefault(false);
    listButtons->addWidget(b);
  }
  listColumn->addLayout(listButtons);
  return listColumn;
}

QLayout* TFormCaret::CreateChoiceGroups() {
  auto* radios = new QHBoxLayout;
  RadioShape = new QGroupBox(S(msg::kCaretFormShape));
  ShapeGroup = new QButtonGroup(this);
  auto* shapeLayout = new QVBoxLayout(RadioShape);
  const char16_t* shapes[] = {msg::kCaretShape0, msg::kCaretShape1, msg::kCaretShape2, msg::kCaretShape3,
                              msg::kCaretShape4, msg::kCaretShape5, msg::kCaretShape6};
  for (int i = 0; i < 7; ++i) {
    auto* r = new QRadioButton(S(shapes[i]));
    // The button id is the value stored in TCaretConfig::Shape, so the captions must keep that
    // order; ShapeClick stores checkedId as it is.
    ShapeGroup->addButton(r, i);
    shapeLayout->addWidget(r);
  }
  RadioBlinking = new QGroupBox(S(msg::kCaretFormBlinking));
  BlinkingGroup = new QButtonGroup(this);
  auto* blinkingLayout = new QVBoxLayout(RadioBlinking);
  const char16_t* blinking[] = {msg::kCaretBlinking0, msg::kCaretBlinking1, msg::kCaretBlinking2};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(S(blinking[i]));
    BlinkingGroup->addButton(r, i);
    blinkingLayout->addWidget(r);
  }
  blinkingLayout->addStretch();
  radios->addWidget(RadioShape);
  radios->addWidget(RadioBlinking);
  return radios;
}

QLayout* TFormCaret::CreateSizeRows() {
  auto* sizes = new QGridLayout;
  // Creates one row and sets the members through the reference parameters. Index 0 of UpDown is
  // the up arrow, which ConnectControls ties to a step of +1, and index 1 the down arrow with -1.
  auto sizeRow = [&](int Row, const char16_t* Caption, QLabel*& Label, QLineEdit*& Edit,
                     std::array<QToolButton*, 2>& UpDown) {
    Label = new QLabel(S(Caption));
    Edit = new QLineEdit;
    Edit->setMaximumWidth(60);
    UpDown[0] = new QToolButton;
    UpDown[0]->setArrowType(Qt::UpArrow);
    UpDown[1] = new QToolButton;
    UpDown[1]->setArrowType(Qt::DownArrow);
    sizes->addWidget(Label, Row, 0);
    sizes->addWidget(Edit, Row, 1);
    sizes->addWidget(UpDown[0], Row, 2);
    sizes->addWidget(UpDown[1], Row, 3);
  };
  sizeRow(0, msg::kCaretFormWidth, LabelWidth, EditWidth, UpDownWidth);
  sizeRow(1, msg::kCaretFormHeight, LabelHeight, EditHeight, UpDownHeight);
  sizeRow(2, msg::kCaretFormFlagSize, LabelFlagSize, EditFlagSize, UpDownFlagSize);
  return sizes;
}

QLayout* TFormCaret::CreateColorButtons() {
  auto* colors = new QHBoxLayout;
  BtnColor = new TColorCombButton;
  BtnColor->setText(S(msg::kCaretFormColor));
  BtnColorAlternate = new TColorCombButton;
  BtnColorAlternate->setText(S(msg::kCaretFormColorAlternate));
  BtnColorAlternate->SetDefaultColor(clWhite);
  BtnColorGhost = new TColorCombButton;
  BtnColorGhost->setText(S(msg::kCaretFormColorGhost));
  BtnColorGhost->SetDefaultColor(clRed);
  for (TColorCombButton* b : {BtnColor, BtnColorAlternate, BtnColorGhost}) {
    b->setAutoDefault(false);
    colors->addWidget(b);
  }
  return colors;
}

// Tables of member pointers let one handler serve several fields. A new size needs a row in the
// numbers table, a row in CreateSizeRows and a line in ListCaretsClick.
void TFormCaret::ConnectControls() {
  QObject::connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  QObject::connect(ListCarets, &QListWidget::currentRowChanged, this, [this] { ListCaretsClick(); });
  QObject::connect(BtnNew, &QPushButton::clicked, this, [this] { BtnNewClick(); });
  QObject::connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  QObject::connect(BtnUp, &QPushButton::clicked, this, [this] { BtnUpClick(); });
  QObject::connect(BtnDown, &QPushButton::clicked, this, [this] { BtnDownClick(); });
  QObject::connect(EditName, &QLineEdit::textChanged, this, [this] {
    const int32_t i = Selected();
    if (loading_ || i < 0) return;
    entries_.SetName(i, EditName->text().toStdU16String());
    ListCarets->item(i)->setText(EditName->text());
  });
  QObject::connect(ShapeGroup, &QButtonGroup::idClicked, this, [this] { ShapeClick(); });
  QObject::connect(BlinkingGroup, &QButtonGroup::idClicked, this, [this] { BlinkingClick(); });
  struct {
    QLineEdit* Edit;
    int32_t TCaretConfig::*Field;
    std::array<QToolButton*, 2> UpDown;
  } numbers[] = {{EditWidth, &TCaretConfig::Width, UpDownWidth},
                 {EditHeight, &TCaretConfig::Height, UpDownHeight},
                 {EditFlagSize, &TCaretConfig::FlagSize, UpDownFlagSize}};
  for (const auto& n : numbers) {
    // The lambdas copy n, because the numbers array is gone when this method returns and the
    // signals arrive later.
    QObject::connect(n.Edit, &QLineEdit::textChanged, this, [this, n] { NumberChanged(n.Edit, n.Field); });
    QObject::connect(n.UpDown[0], &QToolButton::clicked, this, [this, n] { UpDownClick(n.Edit, n.Field, 1); });
    QObject::connect(n.UpDown[1], &QToolButton::clicked, this, [this, n] { UpDownClick(n.Edit, n.Field, -1); });
  }
  struct {
    TColorCombButton* Button;
    TColor TCaretConfig::*Field;
  } colorButtons[] = {{BtnColor, &TCaretConfig::Color},
                      {BtnColorAlternate, &TCaretConfig::ColorAlternate},
                      {BtnColorGhost, &TCaretConfig::ColorGhost}};
  for (const auto& c : colorButtons) {
    c.Button->OnChange = [this, c] {
      if (loading_ || !current_) return;
      current_->*c.Field = c.Button->SelectedColor();
      ApplySample();
    };
  }
}

TFormCaret::~TFormCaret() = default;

bool TFormCaret::Execute(TCaretConfigList& List, int32_t& Index) {
  Fill(List, Index);
  const bool accepted = exec() == QDialog::Accepted;
  Finish(accepted, List, Index);
  return accepted;
}

void TFormCaret::Fill(const TCaretConfigList& List, int32_t Index) {
  entries_.CopyFrom(List);
  RefreshList(Index);
}

void TFormCaret::Finish(bool Accepted, TCaretConfigList& List, int32_t& Index) {
  if (Accepted) {
    // The edited objects are handed over, not copied. The loop runs to entries_.Count() and goes
    // by index, so it relies on Extract leaving the count and the positions as they are.
    List.Clear();
    for (int32_t i = 0; i < entries_.Count(); ++i) List.Add(entries_.Names(i), entries_.Extract(i));
    // Must be read before the widget is cleared below, because Selected asks the widget for its
    // row.
    Index = Selected();
  }
  // The object behind current_ now belongs to List or is about to go with entries_.Clear, so the
  // pointer is dropped first.
  current_ = nullptr;
  loading_ = true;
  ListCarets->clear();
  loading_ = false;
  entries_.Clear();
}

int32_t TFormCaret::Selected() const { return ListCarets->currentRow(); }

// The direct call is needed because currentRowChanged is not emitted when the row stays the same,
// for example -1 after a rebuild of an empty list. When the row does change, the entry is loaded
// twice with the same values.
void TFormCaret::Select(int32_t Index) {
  ListCarets->setCurrentRow(Index);
  ListCaretsClick();
}

// The flag covers only the rebuilding of the rows. It must be off again before Select, as
// ListCaretsClick returns at once while it is on.
void TFormCaret::RefreshList(int32_t SelectIndex) {
  loading_ = true;
  ListCarets->clear();
  for (int32_t i = 0; i < entries_.Count(); ++i) ListCarets->addItem(QString::fromStdU16String(entries_.Names(i)));
  loading_ = false;
  // With 3 entries a SelectIndex of 5 becomes row 2 and -1 becomes row 0. An empty list is handled
  // apart because clamp would get an upper bound below its lower one.
  Select(entries_.Count() == 0 ? -1 : std::clamp(SelectIndex, 0, entries_.Count() - 1));
}

// Loads the selected entry into the controls. The flag stays on throughout, because setText emits
// textChanged at once and the handlers would write values back and redraw the sample for each
// field.
void TFormCaret::ListCaretsClick() {
  if (loading_) return;
  loading_ = true;
  const int32_t i = Selected();
  const int32_t count = entries_.Count();
  BtnDelete->setEnabled(count > 1);
  BtnUp->setEnabled(i > 0);
  BtnDown->setEnabled(i >= 0 && i < count - 1);
  current_ = i >= 0 && i < count ? entries_.GetCarets(i) : nullptr;
  if (current_) {
    EditName->setText(QString::fromStdU16String(entries_.Names(i)));
    current_->Apply(*EditSample);
    // A stored value without a radio button makes button() return null.
    if (QAbstractButton* b = ShapeGroup->button(current_->Shape)) b->setChecked(true);
    if (QAbstractButton* b = BlinkingGroup->button(current_->Blinking)) b->setChecked(true);
    EditWidth->setText(QString::number(current_->Width));
    EditHeight->setText(QString::number(current_->Height));
    EditFlagSize->setText(QString::number(current_->FlagSize));
    BtnColor->SetSelectedColor(current_->Color);
    BtnColorAlternate->SetSelectedColor(current_->ColorAlternate);
    BtnColorGhost->SetSelectedColor(current_->ColorGhost);
  }
  UpdateEnabled();
  loading_ = false;
}

void TFormCaret::ApplySample() {
  if (current_) current_->Apply(*EditSample);
}

// For shapes 0 to 6 the enabled controls are those whose values Apply uses. Shape 2 with blinking
// 2, for example, enables width, flag size and the three colours but not the height.
void TFormCaret::UpdateEnabled() {
  const int32_t shape = current_ ? current_->Shape : 0;
  const int32_t blinking = current_ ? current_->Blinking : 0;
  RadioBlinking->setEnabled(shape > 0);
  BtnColor->setEnabled(shape > 0);
  for (QWidget* w : {static_cast<QWidget*>(LabelWidth), static_cast<QWidget*>(EditWidth),
                     static_cast<QWidget*>(UpDownWidth[0]), static_cast<QWidget*>(UpDownWidth[1])})
    w->setEnabled(shape < 4);
  for (QWidget* w : {static_cast<QWidget*>(LabelHeight), static_cast<QWidget*>(EditHeight),
                     static_cast<QWidget*>(UpDownHeight[0]), static_cast<QWidget*>(UpDownHeight[1])})
    w->setEnabled(shape == 4);
  for (QWidget* w : {static_cast<QWidget*>(LabelFlagSize), static_cast<QWidget*>(EditFlagSize),
                     static_cast<QWidget*>(UpDownFlagSize[0]), static_cast<QWidget*>(UpDownFlagSize[1])})
    w->setEnabled(shape == 2 || shape == 3);
  BtnColorAlternate->setEnabled(shape > 0 && blinking == 2);
  BtnColorGhost->setEnabled(true);
}

void TFormCaret::ShapeClick() {
  if (!loading_ && current_) {
    current_->Shape = ShapeGroup->checkedId();
    ApplySample();
  }
  // Runs after the new shape is stored, because it reads the shape from current_.
  UpdateEnabled();
}

void TFormCaret::BlinkingClick() {
  if (!loading_ && current_) {
    current_->Blinking = BlinkingGroup->checkedId();
    ApplySample();
  }
  BtnColorAlternate->setEnabled(current_ && current_->Shape > 0 && current_->Blinking == 2);
}

// Text that is not a whole number, such as an emptied field, leaves the stored value as it was, so
// the user can clear the field and type anew. A number outside 1 to 99 is stored as typed and
// clamped only for drawing.
void TFormCaret::NumberChanged(QLineEdit* Edit, int32_t TCaretConfig::*Field) {
  if (loading_ || !current_) return;
  bool ok = false;
  const int value = Edit->text().toInt(&ok);
  if (ok) current_->*Field = value;
  ApplySample();
}

// Steps from the stored value, not from the text: from 150 a step down gives 99, because 149 is
// clamped, and at 1 a step down stays at 1.
void TFormCaret::UpDownClick(QLineEdit* Edit, int32_t TCaretConfig::*Field, int Delta) {
  if (!current_) return;
  // The up-down keeps to its range; the field follows its position.
  const int32_t position = std::clamp(current_->*Field + Delta, kCaretMinSize, kCaretMaxSize);
  // Keeps NumberChanged out, so the sample is redrawn once per click by the call below.
  loading_ = true;
  Edit->setText(QString::number(position));
  loading_ = false;
  current_->*Field = position;
  ApplySample();
}

// The new entry starts as a copy of the selected one, or with the member defaults when nothing is
// selected, and is then selected by the index Add returned.
void TFormCaret::BtnNewClick() {
  std::unique_ptr<TCaretConfig> c = current_ ? current_->Clone() : std::make_unique<TCaretConfig>();
  const int32_t i = entries_.Add(msg::kCaretNew, std::move(c));
  RefreshList(i);
}

void TFormCaret::BtnDeleteClick() {
  const int32_t i = Selected();
  if (i < 0 || entries_.Count() <= 1) return;
  // The entry behind current_ is about to go, so the pointer is dropped first; RefreshList sets it
  // again.
  current_ = nullptr;
  entries_.Delete(i);
  // Count is already lower by one: deleting row 2 of 3 selects row 1, and deleting row 0 selects
  // the entry that moved up into its place.
  RefreshList(std::min(i, entries_.Count() - 1));
}

void TFormCaret::BtnUpClick() {
  const int32_t i = Selected();
  if (i <= 0) return;
  // The moved entry stays selected at its new row, so repeated clicks carry it further.
  entries_.Move(i, i - 1);
  RefreshList(i - 1);
}

void TFormCaret::BtnDownClick() {
  const int32_t i = Selected();
  if (i < 0 || i >= entries_.Count() - 1) return;
  entries_.Move(i, i + 1);
  RefreshList(i + 1);
}

}  // namespace vtq
