/*
 * Runs a modal dialog in which a character class is put together from fields. Execute stores its
 * arguments for one showing, fills the controls from the class token if there is one, and writes
 * the class to the generator after acceptance. Parts and SetParts carry the controls' state to and
 * from TCharClassParts; FormShow sends it through both to empty what the flavor cannot write. Pick
 * buttons open further dialogs, among them a second form of this type for the operand class. Those
 * that write regex text share the one generator, so their output is taken and cleared before the
 * form's own class is written.
 */
#include "panels/char_class_form_qt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "buffer/edit_data.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_capability_names.h"
#include "panels/char_dialog_messages.h"
#include "panels/char_maps_qt.h"
#include "panels/insert_dialog_qt.h"

namespace vtq {

namespace {

QString Q(std::u16string_view Text) { return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size())); }
std::u16string U(const QString& Text) { return Text.toStdU16String(); }

// The controls, each with the object name the form gives it.
QLineEdit* NamedEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  // The name is copied into a QString, so callers may pass the c_str() of a temporary string.
  e->setObjectName(QLatin1String(Name));
  return e;
}

QPushButton* NamedButton(QWidget* Parent, const char* Name, const char16_t* Caption) {
  auto* b = new QPushButton(Q(Caption), Parent);
  b->setObjectName(QLatin1String(Name));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // the focused one instead of BtnOk.
  b->setAutoDefault(false);
  return b;
}

QCheckBox* NamedCheck(QWidget* Parent, const char* Name, const char16_t* Caption) {
  auto* c = new QCheckBox(Q(Caption), Parent);
  c->setObjectName(QLatin1String(Name));
  return c;
}

QRadioButton* NamedRadio(QWidget* Parent, const char* Name, const char16_t* Caption) {
  auto* r = new QRadioButton(Q(Caption), Parent);
  r->setObjectName(QLatin1String(Name));
  return r;
}

}  // namespace

// The controls are made once and live as long as the form, so a later showing starts from what
// they still hold unless Execute loads a class.
TFormCharClass::TFormCharClass(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FormCharClass"));
  setWindowTitle(Q(kCapFormCharClass));
  Build();
}

TFormCharClass::~TFormCharClass() = default;

// The controls in the order the Tab key walks them.
// Kept whole: a flat list of the dialog's controls, each made beside the
// layout it goes into, top to bottom, then the tab order and the signals.
void TFormCharClass::Build() {
  auto* layout = new QVBoxLayout(this);
  BuildNegation(layout);
  BuildParts(layout);
  BuildShorthands(layout);
  BuildOperator(layout);
  BuildButtons(layout);
  // Tab order and signals come last, as both need the controls that the steps above create.
  SetTabOrder();
  ConnectHandlers();
}

// Match a character of the class, or one not in it.
void TFormCharClass::BuildNegation(QVBoxLayout* Layout) {
  // Qt makes radio buttons with the same parent exclusive. This box as parent keeps the pair
  // independent of the subtract and intersect buttons, which have a box of their own.
  auto* negation = new QGroupBox(this);
  auto* negation_row = new QHBoxLayout(negation);
  RadioMatch = NamedRadio(negation, "RadioMatch", kCapRadioMatch);
  RadioMatch->setChecked(true);
  RadioNegated = NamedRadio(negation, "RadioNegated", kCapRadioNegated);
  negation_row->addWidget(RadioMatch);
  negation_row->addWidget(RadioNegated);
  Layout->addWidget(negation);
}

// The labelled edits of the parts: characters, four ranges, codes, Unicode
// properties and POSIX classes, each with its pick button.
void TFormCharClass::BuildParts(QVBoxLayout* Layout) {
  auto* grid = new QGridLayout;
  int row = 0;
  // Fills one grid row and moves the shared row counter on, which the range loop below advances
  // too. The label sits in column 0 and the button in column 4; a field without a button spans
  // four columns instead of three.
  auto labelled = [this, grid, &row](const char16_t* Caption, QWidget* Field, QWidget* Button, QLabel** Label) {
    auto* label = new QLabel(Q(Caption), this);
    label->setBuddy(Field);
    // Handed back for the property rows, whose labels FormShow enables and disables together with
    // their edits.
    if (Label) *Label = label;
    grid->addWidget(label, row, 0);
    grid->addWidget(Field, row, 1, 1, Button ? 3 : 4);
    if (Button) grid->addWidget(Button, row, 4);
    ++row;
  };
  EditChars = NamedEdit(this, "EditChars");
  labelled(kCapLabelChars, EditChars, nullptr, nullptr);
  for (size_t i = 0; i < 4; ++i) {
    // Object names count from 1: index 0 gives "EditRange1From" and "EditRange1To".
    const std::string n = std::to_string(i + 1);
    EditRangeFrom[i] = NamedEdit(this, ("EditRange" + n + "From").c_str());
    EditRangeTo[i] = NamedEdit(this, ("EditRange" + n + "To").c_str());
    // One caption serves all four range rows.
    if (i == 0) grid->addWidget(new QLabel(Q(kCapLabelRanges), this), row, 0);
    grid->addWidget(EditRangeFrom[i], row, 1);
    grid->addWidget(new QLabel(Q(kCapLabelRangeTo), this), row, 2);
    grid->addWidget(EditRangeTo[i], row, 3);
    ++row;
  }
  // One name yields two object names: "ASCII" gives "EditASCII" and "BtnASCII". The members are
  // set through the references first, since labelled needs the finished widgets.
  auto picked = [this, &labelled](QLineEdit*& Edit, QPushButton*& Button, const char* Name, const char16_t* Caption,
                                  QLabel** Label) {
    Edit = NamedEdit(this, (std::string("Edit") + Name).c_str());
    Button = NamedButton(this, (std::string("Btn") + Name).c_str(), kCapBtnPick);
    labelled(Caption, Edit, Button, Label);
  };
  picked(EditASCII, BtnASCII, "ASCII", kCapLabelASCII, nullptr);
  picked(EditUnicode, BtnUnicode, "Unicode", kCapLabelUnicode, nullptr);
  picked(EditUnicodeCategory, BtnUnicodeCategory, "UnicodeCategory", kCapLabelUnicodeCategory, &LabelUnicodeCategory);
  picked(EditUnicodeScript, BtnUnicodeScript, "UnicodeScript", kCapLabelUnicodeScript, &LabelUnicodeScript);
  picked(EditUnicodeBlock, BtnUnicodeBlock, "UnicodeBlock", kCapLabelUnicodeBlock, &LabelUnicodeBlock);
  picked(EditPOSIX, BtnPOSIX, "POSIX", kCapLabelPOSIX, &LabelPOSIX);
  Layout->addLayout(grid);
}

// The shorthands and the three control characters, in two rows of three.
void TFormCharClass::BuildShorthands(QVBoxLayout* Layout) {
  auto* checks = new QGridLayout;
  CheckWord = NamedCheck(this, "CheckWord", kCapCheckWord);
  CheckDigit = NamedCheck(this, "CheckDigit", kCapCheckDigit);
  CheckWhitespace = NamedCheck(this, "CheckWhitespace", kCapCheckWhitespace);
  CheckTab = NamedCheck(this, "CheckTab", kCapCheckTab);
  CheckCR = NamedCheck(this, "CheckCR", kCapCheckCR);
  CheckLF = NamedCheck(this, "CheckLF", kCapCheckLF);
  checks->addWidget(CheckWord, 0, 0);
  checks->addWidget(CheckDigit, 0, 1);
  checks->addWidget(CheckWhitespace, 0, 2);
  checks->addWidget(CheckTab, 1, 0);
  checks->addWidget(CheckCR, 1, 1);
  checks->addWidget(CheckLF, 1, 2);
  Layout->addLayout(checks);
}

// The other items, and the class operator with its second class.
void TFormCharClass::BuildOperator(QVBoxLayout* Layout) {
  auto* other = new QGridLayout;
  EditOther = NamedEdit(this, "EditOther");
  auto* other_label = new QLabel(Q(kCapLabelOther), this);
  other_label->setBuddy(EditOther);
  other->addWidget(other_label, 0, 0);
  other->addWidget(EditOther, 0, 1, 1, 3);
  auto* bevel = new QGroupBox(this);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  auto* operand = new QGridLayout(bevel);
  RadioSubtract = NamedRadio(bevel, "RadioSubtract", kCapRadioSubtract);
  RadioIntersect = NamedRadio(bevel, "RadioIntersect", kCapRadioIntersect);
  // Made with the form as parent, the edit and its button pass to the group box once its layout
  // takes them in.
  EditSubtract = NamedEdit(this, "EditSubtract");
  BtnSubtract = NamedButton(this, "BtnSubtract", kCapBtnPick);
  operand->addWidget(RadioSubtract, 0, 0);
  operand->addWidget(RadioIntersect, 0, 1);
  auto* operand_label = new QLabel(Q(kCapLabelOperand), bevel);
  operand_label->setBuddy(EditSubtract);
  operand->addWidget(operand_label, 1, 0);
  operand->addWidget(EditSubtract, 1, 1, 1, 2);
  operand->addWidget(BtnSubtract, 1, 3);
  Layout->addLayout(other);
  Layout->addWidget(bevel);
}

void TFormCharClass::BuildButtons(QVBoxLayout* Layout) {
  auto* buttons = new QHBoxLayout;
  BtnClear = NamedButton(this, "BtnClear", kCapBtnClear);
  BtnOk = NamedButton(this, "BtnOk", kCapBtnOk);
  // Enter in one of the edits presses this button, as the other buttons have auto-default off.
  BtnOk->setDefault(true);
  BtnCancel = NamedButton(this, "BtnCancel", kCapBtnCancel);
  BtnHelp = NamedButton(this, "BtnHelp", kCapBtnHelp);
  buttons->addWidget(BtnClear);
  buttons->addStretch(1);
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  buttons->addWidget(BtnHelp);
  Layout->addLayout(buttons);
}

// The parts from top to bottom, then the buttons.
void TFormCharClass::SetTabOrder() {
  // A new control needs an entry here to take its place in the chain. The array copies the
  // pointers, so every control must exist by now.
  QWidget* order[] = {RadioMatch,    RadioNegated,     EditChars,
                      EditRangeFrom[0], EditRangeTo[0], EditRangeFrom[1], EditRangeTo[1],
                      EditRangeFrom[2], EditRangeTo[2], EditRangeFrom[3], EditRangeTo[3],
                      EditASCII,     BtnASCII,         EditUnicode,      BtnUnicode,
                      EditUnicodeCategory, BtnUnicodeCategory, EditUnicodeScript, BtnUnicodeScript,
                      EditUnicodeBlock, BtnUnicodeBlock, EditPOSIX,      BtnPOSIX,
                      CheckWord,     CheckDigit,       CheckWhitespace,  CheckTab, CheckCR, CheckLF,
                      EditOther,     RadioSubtract,    RadioIntersect,   EditSubtract, BtnSubtract,
                      BtnClear,      BtnOk,            BtnCancel,        BtnHelp};
  // Links neighbours in pairs, hence the start at 1: the first call puts RadioNegated after
  // RadioMatch.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFormCharClass::ConnectHandlers() {
  // Accept and reject end the exec() call in Execute, which writes the class only after accept.
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ConnectHelpButton(this, BtnHelp, OnHelp);
  connect(BtnASCII, &QPushButton::clicked, this, [this] { BtnASCIIClick(); });
  connect(BtnUnicode, &QPushButton::clicked, this, [this] { BtnUnicodeClick(); });
  connect(BtnUnicodeCategory, &QPushButton::clicked, this, [this] { BtnUnicodeCategoryClick(); });
  connect(BtnUnicodeScript, &QPushButton::clicked, this, [this] { BtnUnicodeScriptClick(); });
  connect(BtnUnicodeBlock, &QPushButton::clicked, this, [this] { BtnUnicodeBlockClick(); });
  connect(BtnPOSIX, &QPushButton::clicked, this, [this] { BtnPOSIXClick(); });
  connect(BtnSubtract, &QPushButton::clicked, this, [this] { BtnSubtractClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // The clicked signal comes from the user and not from setChecked, so SetParts can fill the boxes
  // without running these handlers. With toggled, loading Word without Digit would tick Digit,
  // then untick it and thereby take Word off again.
  connect(CheckWord, &QCheckBox::clicked, this, [this] { CheckWordClick(); });
  connect(CheckDigit, &QCheckBox::clicked, this, [this] { CheckDigitClick(); });
  connect(CheckWhitespace, &QCheckBox::clicked, this, [this] { CheckWhitespaceClick(); });
  for (QCheckBox* box : {CheckTab, CheckCR, CheckLF})
    connect(box, &QCheckBox::clicked, this, [this, box] { CheckTabClick(box); });
}

TCharClassParts TFormCharClass::Parts() const {
  // Text is taken as typed; WriteCharClass does the trimming and the reading of the hexadecimal
  // codes.
  TCharClassParts p;
  p.Negated = RadioNegated->isChecked();
  p.Chars = U(EditChars->text());
  for (size_t i = 0; i < 4; ++i) {
    p.RangeFrom[i] = U(EditRangeFrom[i]->text());
    p.RangeTo[i] = U(EditRangeTo[i]->text());
  }
  p.ASCII = U(EditASCII->text());
  p.Unicode = U(EditUnicode->text());
  p.UnicodeCategory = U(EditUnicodeCategory->text());
  p.UnicodeScript = U(EditUnicodeScript->text());
  p.UnicodeBlock = U(EditUnicodeBlock->text());
  p.POSIX = U(EditPOSIX->text());
  p.Word = CheckWord->isChecked();
  p.Digit = CheckDigit->isChecked();
  p.Whitespace = CheckWhitespace->isChecked();
  p.Tab = CheckTab->isChecked();
  p.CR = CheckCR->isChecked();
  p.LF = CheckLF->isChecked();
  p.Other = U(EditOther->text());
  p.Subtract = RadioSubtract->isChecked();
  p.Intersect = RadioIntersect->isChecked();
  p.Operand = U(EditSubtract->text());
  return p;
}

// FormShow and BtnClearClick read Parts, change it and put it back through here. A field handled
// in only one of the two methods would lose its value on that way.
void TFormCharClass::SetParts(const TCharClassParts& P) {
  (P.Negated ? RadioNegated : RadioMatch)->setChecked(true);
  EditChars->setText(Q(P.Chars));
  for (size_t i = 0; i < 4; ++i) {
    EditRangeFrom[i]->setText(Q(P.RangeFrom[i]));
    EditRangeTo[i]->setText(Q(P.RangeTo[i]));
  }
  EditASCII->setText(Q(P.ASCII));
  EditUnicode->setText(Q(P.Unicode));
  EditUnicodeCategory->setText(Q(P.UnicodeCategory));
  EditUnicodeScript->setText(Q(P.UnicodeScript));
  EditUnicodeBlock->setText(Q(P.UnicodeBlock));
  EditPOSIX->setText(Q(P.POSIX));
  CheckWord->setChecked(P.Word);
  CheckDigit->setChecked(P.Digit);
  CheckWhitespace->setChecked(P.Whitespace);
  CheckTab->setChecked(P.Tab);
  CheckCR->setChecked(P.CR);
  CheckLF->setChecked(P.LF);
  EditOther->setText(Q(P.Other));
  // Radio buttons of one group: none checked takes turning exclusivity off.
  RadioSubtract->setAutoExclusive(false);
  RadioIntersect->setAutoExclusive(false);
  RadioSubtract->setChecked(P.Subtract);
  // With exclusivity off both buttons could show as checked, so Subtract wins when both flags are
  // set.
  RadioIntersect->setChecked(P.Intersect && !P.Subtract);
  // Turned on again so that the user's next click unchecks the other button.
  RadioSubtract->setAutoExclusive(true);
  RadioIntersect->setAutoExclusive(true);
  EditSubtract->setText(Q(P.Operand));
}

bool TFormCharClass::Execute(TRegexTreeFlavored* Tree, TRegexTreeToken* ClassToken, TRegexGenerator& Generator,
                             TKVEditorData& RegexData, bool KeepOperator) {
  // The references hold for this showing only, also when it ends by an exception.
  struct TReset {
    // As a local object it runs its destructor on every way out: cancel, accept or exception.
    // Handlers that find generator_ null do nothing between showings.
    TFormCharClass& F;
    ~TReset() {
      F.tree_ = nullptr;
      F.class_token_ = F.OperatorToken = nullptr;
      F.generator_ = nullptr;
      F.regex_data_ = nullptr;
    }
  } reset{*this};
  tree_ = Tree;
  class_token_ = ClassToken;
  generator_ = &Generator;
  regex_data_ = &RegexData;
  // Emptied first, because only a loaded class can bring an operator along.
  OperatorToken = nullptr;
  // Without a token nothing is loaded and the controls keep their last contents. Loading has to
  // come before exec(), whose show event then drops the loaded parts that the flavor lacks.
  if (ClassToken) {
    TCharClassParts parts;
    LoadCharClass(*ClassToken, Generator, RegexData, parts, OperatorToken);
    SetParts(parts);
  }
  if (exec() != QDialog::Accepted) return false;
  // The text stays in the generator's output for the caller to take, as BtnSubtractClick does with
  // the operand form.
  WriteCharClass(Parts(), Generator, class_token_, KeepOperator);
  return true;
}

void TFormCharClass::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Runs at each showing, since the generator and with it the flavor may differ from the last
  // time.
  FormShow();
  // Focus moves to the first control only if the form has no focus widget yet.
  if (!focusWidget()) RadioMatch->setFocus();
}

void TFormCharClass::FormShow() {
  // When the form is shown other than through Execute there is no generator to ask, and the
  // controls stay as they are.
  if (!generator_) return;
  const TCharClassAbilities a = CharClassAbilities(*generator_);
  TCharClassParts parts = Parts();
  DropUnwritableParts(parts, a);
  SetParts(parts);
  for (QWidget* w : {static_cast<QWidget*>(LabelUnicodeCategory), static_cast<QWidget*>(EditUnicodeCategory)})
    w->setEnabled(a.UnicodeCategory);
  // The pick button needs a handler as well as the ability; without a handler the edit still
  // accepts typed text.
  BtnUnicodeCategory->setEnabled(a.UnicodeCategory && OnUnicodeCategory);
  for (QWidget* w : {static_cast<QWidget*>(LabelUnicodeScript), static_cast<QWidget*>(EditUnicodeScript)})
    w->setEnabled(a.UnicodeScript);
  BtnUnicodeScript->setEnabled(a.UnicodeScript && OnUnicodeScript);
  for (QWidget* w : {static_cast<QWidget*>(LabelUnicodeBlock), static_cast<QWidget*>(EditUnicodeBlock)})
    w->setEnabled(a.UnicodeBlock);
  BtnUnicodeBlock->setEnabled(a.UnicodeBlock && OnUnicodeBlock);
  for (QWidget* w : {static_cast<QWidget*>(LabelPOSIX), static_cast<QWidget*>(EditPOSIX)}) w->setEnabled(a.POSIX);
  BtnPOSIX->setEnabled(a.POSIX && OnPOSIX);
  CheckWord->setEnabled(a.Word);
  CheckDigit->setEnabled(a.Digit);
  CheckWhitespace->setEnabled(a.Whitespace);
  for (QWidget* w : {static_cast<QWidget*>(RadioIntersect), static_cast<QWidget*>(RadioSubtract),
                     static_cast<QWidget*>(EditSubtract), static_cast<QWidget*>(BtnSubtract)})
    w->setEnabled(a.Operator);
}

// A map supplied through the hook comes first; otherwise one is made at first use, with this form
// as its owner. An operand form has the hook set to its outer form, so nested forms end up sharing
// one map.
TFormASCII& TFormCharClass::Ascii() {
  if (AsciiMap) return AsciiMap();
  if (!ascii_) ascii_ = new TFormASCII(this);
  return *ascii_;
}

// Finds its map the same way as Ascii.
TFormUnicode& TFormCharClass::Unicode() {
  if (UnicodeMap) return UnicodeMap();
  if (!unicode_) unicode_ = new TFormUnicode(this);
  return *unicode_;
}

void TFormCharClass::BtnASCIIClick() {
  TFormASCII& map = Ascii();
  // The map may be shared through the hook, so its mode and selection are set anew before each
  // showing.
  map.SetSingleOnly(false);
  map.SetSelectionText(U(EditASCII->text()));
  // If the map is not accepted, the edit keeps its text.
  if (map.Execute()) EditASCII->setText(Q(map.GetSelectionText()));
}

void TFormCharClass::BtnUnicodeClick() {
  TFormUnicode& map = Unicode();
  map.SetSingleOnly(false);
  map.SetSelectionText(U(EditUnicode->text()));
  if (map.Execute()) EditUnicode->setText(Q(map.GetSelectionText()));
}

// Gives the dialog the field's present text and the generator to write to; a false result leaves
// the field alone. With Append the new text goes behind the old, so "\p{IsGreek}" followed by
// "\p{IsThai}" leaves both in the field.
void TFormCharClass::RunPartDialog(const TPartDialog& Dialog, QLineEdit* Edit, bool Append) {
  if (!Dialog || !generator_) return;
  if (!Dialog(U(Edit->text()), *generator_)) return;
  const QString written = Q(generator_->Output ? generator_->Output->GetAllText() : std::u16string());
  // The class itself goes to this generator later and must not begin with the property's text.
  generator_->Clear();
  Edit->setText(Append ? Edit->text() + written : written);
}

// Categories and POSIX classes are replaced by what their dialog writes, while scripts and blocks
// pile up from one pick to the next.
void TFormCharClass::BtnUnicodeCategoryClick() { RunPartDialog(OnUnicodeCategory, EditUnicodeCategory, false); }
void TFormCharClass::BtnUnicodeScriptClick() { RunPartDialog(OnUnicodeScript, EditUnicodeScript, true); }
void TFormCharClass::BtnUnicodeBlockClick() { RunPartDialog(OnUnicodeBlock, EditUnicodeBlock, true); }
void TFormCharClass::BtnPOSIXClick() { RunPartDialog(OnPOSIX, EditPOSIX, false); }

void TFormCharClass::BtnSubtractClick() {
  if (!generator_ || !regex_data_) return;
  if (!operand_form_) {
    operand_form_ = new TFormCharClass(this);
    // Both map hooks lead back to this form, which owns the operand form and so outlives it. The
    // other hooks are copied once, at creation; setting them on this form later does not reach the
    // operand form.
    operand_form_->AsciiMap = [this]() -> TFormASCII& { return Ascii(); };
    operand_form_->UnicodeMap = [this]() -> TFormUnicode& { return Unicode(); };
    operand_form_->OnUnicodeCategory = OnUnicodeCategory;
    operand_form_->OnUnicodeScript = OnUnicodeScript;
    operand_form_->OnUnicodeBlock = OnUnicodeBlock;
    operand_form_->OnPOSIX = OnPOSIX;
    operand_form_->OnHelp = OnHelp;
  }
  operand_form_->move(pos() + QPoint(32, 32));
  // With KeepOperator false the operand comes out as a complete class in brackets, which
  // WriteCharClass strips before nesting it. A null OperatorToken lets the operand form keep its
  // last contents.
  if (!operand_form_->Execute(tree_, OperatorToken, *generator_, *regex_data_, false)) return;
  EditSubtract->setText(Q(generator_->Output ? generator_->Output->GetAllText() : std::u16string()));
  generator_->Clear();
  // The original operand is loaded only until the first acceptance; a later click then shows the
  // user's own choices instead of reading the old class again.
  OperatorToken = nullptr;
  // A choice already made stands. Otherwise intersection is picked if the flavor has it, and
  // subtraction if not.
  if (!RadioIntersect->isChecked() && !RadioSubtract->isChecked())
    (RegexFlavorHas(generator_->Flavor, faClassIntersection) ? RadioIntersect : RadioSubtract)->setChecked(true);
}

void TFormCharClass::BtnClearClick() {
  // Starts from the present state because Clear deliberately leaves some parts, which SetParts
  // must then put back unchanged.
  TCharClassParts parts = Parts();
  parts.Clear();
  SetParts(parts);
}

void TFormCharClass::CheckWordClick() {
  // Word characters include the digits, so ticking Word ticks Digit; unticking Word leaves Digit
  // as it is.
  if (CheckWord->isChecked()) CheckDigit->setChecked(true);
}

void TFormCharClass::CheckDigitClick() {
  // The counterpart of CheckWordClick: without the digits the word class no longer applies, so
  // Word goes off too.
  if (!CheckDigit->isChecked()) CheckWord->setChecked(false);
}

void TFormCharClass::CheckWhitespaceClick() {
  if (updating_) return;
  updating_ = true;
  // The three boxes follow Whitespace both ways, so unticking it also clears a Tab that was ticked
  // before.
  for (QCheckBox* box : {CheckTab, CheckCR, CheckLF}) box->setChecked(CheckWhitespace->isChecked());
  updating_ = false;
}

void TFormCharClass::CheckTabClick(QCheckBox* Box) {
  if (updating_) return;
  updating_ = true;
  // Unticking CR while Whitespace is on leaves Tab and LF ticked, and the class then gets just
  // those two. Ticking all three does not turn Whitespace on.
  if (!Box->isChecked()) CheckWhitespace->setChecked(false);
  updating_ = false;
}

}  // namespace vtq
