/*
 * Shows the POSIX class choice as a Qt dialog, with check boxes, radio buttons for negation and
 * character set, and one of two preview grids. A user action goes to Choice, which works out the
 * related boxes, the output and the preview; Refresh then copies the result back to the controls.
 * Signals are blocked on the controls being set, so that this copying does not pass for a user
 * action. Execute runs Prepare, the modal loop and Finish, in that order.
 */
#include "panels/posix_dialog_qt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "panels/char_maps.h"
#include "panels/insert_dialog_messages.h"

namespace vtq {

namespace {

// Indexed by TPosixBox, so it must keep the order of the enum; the object names are built from it
// too.
constexpr const char* kBoxNames[pbCount] = {"ASCII", "CNTRL", "SPACE", "BLANK", "PRINT", "GRAPH", "PUNCT",
                                            "WORD",  "ALNUM", "XDIGIT", "DIGIT", "UPPER", "ALPHA", "LOWER"};

}  // namespace

char16_t TFormPOSIX::CellChar(char16_t Code) {
  const char16_t picture = ControlPicture(Code);
  return picture ? picture : Code;
}

// Choice has no generator until Prepare, so the controls only get their starting state here.
TFormPOSIX::TFormPOSIX(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormPOSIX"));
  setWindowTitle(InsertDialogText(kCapPosix));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  layout->addLayout(left);
  AddChecks(left);
  AddNegation(left);
  AddCharSet(left);
  left->addStretch();
  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  AddGrids(right);
  right->addWidget(Buttons);
  resize(640, 460);
  // Never taller than the screen.
  if (QScreen* screen = this->screen(); screen && height() > screen->availableGeometry().height())
    resize(width(), screen->availableGeometry().height() - 32);
}

// The boxes, indented by containment.
void TFormPOSIX::AddChecks(QVBoxLayout* Column) {
  auto* boxes = new QGridLayout;
  Column->addLayout(boxes);
  // Indexed by box, not by row: upper comes before alpha in the enum but after it on the screen. A
  // box spans the columns left of six, so lower at indent 5 gets one.
  const int indent[pbCount] = {0, 0, 0, 1, 0, 1, 2, 2, 3, 4, 5, 5, 4, 5};
  const TPosixBox order[pbCount] = {pbASCII, pbCNTRL, pbSPACE, pbBLANK, pbPRINT, pbGRAPH, pbPUNCT,
                                    pbWORD,  pbALNUM, pbXDIGIT, pbDIGIT, pbALPHA, pbUPPER, pbLOWER};
  for (int row = 0; row < pbCount; ++row) {
    const TPosixBox box = order[row];
    auto* check = new QCheckBox(QString::fromLatin1(kBoxNames[box]).toLower(), this);
    check->setObjectName(QStringLiteral("Check") + QLatin1String(kBoxNames[box]));
    Checks[box] = check;
    boxes->addWidget(check, row, indent[box], 1, 6 - indent[box]);
    // The clicked signal follows a user's click and not setChecked, so Refresh starts no cascade
    // through it.
    connect(check, &QCheckBox::clicked, this, [this, box](bool Value) {
      Choice.SetChecked(box, Value);
      Refresh();
    });
  }
}

// Match a character of the classes, or one in none of them.
void TFormPOSIX::AddNegation(QVBoxLayout* Column) {
  PanelNegated = new QGroupBox(this);
  PanelNegated->setObjectName(QStringLiteral("PanelNegated"));
  auto* negated = new QVBoxLayout(PanelNegated);
  RadioMatch = new QRadioButton(InsertDialogText(kCapPosixMatch), PanelNegated);
  RadioMatch->setObjectName(QStringLiteral("RadioMatch"));
  RadioNegated = new QRadioButton(InsertDialogText(kCapPosixNegated), PanelNegated);
  RadioNegated->setObjectName(QStringLiteral("RadioNegated"));
  RadioMatch->setChecked(true);
  negated->addWidget(RadioMatch);
  negated->addWidget(RadioNegated);
  Column->addWidget(PanelNegated);
  // The buttons exclude each other within their panel, so this one signals the change in both
  // directions.
  connect(RadioNegated, &QRadioButton::toggled, this, [this](bool On) {
    if (Choice.Negated == On) return;
    // Choice can drop the negation again, and Refresh then moves the check back to RadioMatch.
    Choice.SetNegated(On);
    Refresh();
  });
}

// The characters the classes stand for: ASCII, the code page or Unicode.
void TFormPOSIX::AddCharSet(QVBoxLayout* Column) {
  PanelCharSet = new QGroupBox(this);
  PanelCharSet->setObjectName(QStringLiteral("PanelCharSet"));
  auto* charset = new QVBoxLayout(PanelCharSet);
  RadioASCII = new QRadioButton(InsertDialogText(kCapPosixAscii), PanelCharSet);
  RadioASCII->setObjectName(QStringLiteral("RadioASCII"));
  RadioAnsi = new QRadioButton(InsertDialogText(kCapPosixAnsi), PanelCharSet);
  RadioAnsi->setObjectName(QStringLiteral("RadioAnsi"));
  RadioUnicode = new QRadioButton(InsertDialogText(kCapPosixUnicode), PanelCharSet);
  RadioUnicode->setObjectName(QStringLiteral("RadioUnicode"));
  RadioUnicode->setChecked(true);
  for (QRadioButton* r : {RadioASCII, RadioAnsi, RadioUnicode}) charset->addWidget(r);
  Column->addWidget(PanelCharSet);
  auto charset_click = [this] {
    const TPosixCharSet set = RadioASCII->isChecked() ? pcsASCII : RadioAnsi->isChecked() ? pcsAnsi : pcsUnicode;
    // A switch toggles two buttons, the old one and the new one, so this runs twice; the second
    // call stops here instead of building the preview again.
    if (set == Choice.CharSet && Choice.PreviewList == (set != pcsASCII)) return;
    Choice.SetCharSet(set);
    Refresh();
  };
  for (QRadioButton* r : {RadioASCII, RadioAnsi, RadioUnicode}) connect(r, &QRadioButton::toggled, this, charset_click);
}

// The previews: the 128 ASCII codes under hexadecimal headers, or the list of
// the characters the output matches.
void TFormPOSIX::AddGrids(QVBoxLayout* Column) {
  GridASCII = new TDrawGrid(this);
  GridASCII->setObjectName(QStringLiteral("GridASCII"));
  // 16 columns and 8 rows of codes, plus a header column and a header row.
  GridASCII->SetShape(17, 9, 1, 1);
  GridASCII->OnCell = [this](int Col, int Row) { return AsciiCell(Col, Row); };
  GridASCII->OnResize = [this] {
    const int width = (GridASCII->width() - GridASCII->ScrollBarWidth() - 8) / GridASCII->ColCount();
    // Square cells, at least 8 wide, limited by the tighter direction: at 520 by 400 with a scroll
    // bar of 16, 496 / 17 gives 29 and 392 / 9 gives 43, so the size is 29.
    const int size = std::max(8, std::min(width, (GridASCII->height() - 8) / GridASCII->RowCount()));
    GridASCII->SetCellSize(size, size);
  };
  GridASCII->hide();
  Column->addWidget(GridASCII, 1);
  GridUnicode = new TDrawGrid(this);
  GridUnicode->setObjectName(QStringLiteral("GridUnicode"));
  GridUnicode->SetShape(16, 0, 0, 0);
  GridUnicode->OnCell = [this](int Col, int Row) {
    const size_t i = size_t(Row) * 16 + size_t(Col);
    // Fills up the last row: 20 characters take 2 rows and leave 12 crossed cells.
    if (i >= Choice.PreviewChars.size()) return TDrawGrid::CrossCell();
    const char16_t code = Choice.PreviewChars[i];
    return TDrawGrid::CharCell(CellChar(code), code);
  };
  GridUnicode->OnResize = [this] {
    const int size = std::max(8, (GridUnicode->width() - GridUnicode->ScrollBarWidth() - 8) / 16);
    GridUnicode->SetCellSize(size, size);
  };
  Column->addWidget(GridUnicode, 1);
}

TDrawGrid::TCell TFormPOSIX::AsciiCell(int Col, int Row) const {
  if (Row == 0) return Col > 0 ? TDrawGrid::DigitHeaderCell(Col - 1) : TDrawGrid::TCell{};
  if (Col == 0) return TDrawGrid::DigitHeaderCell(Row - 1);
  // Row 5, column 2 gives 16 * 4 + 2 - 1 = 65, the letter A.
  const char16_t code = char16_t(16 * (Row - 1) + Col - 1);
  TDrawGrid::TCell cell = code == 0 ? TDrawGrid::CrossCell() : TDrawGrid::TextCell({CellChar(code)});
  cell.Code = code;
  cell.Highlight = Choice.InPreview(code);
  cell.Control = code < 32 || code == 127;
  return cell;
}

void TFormPOSIX::Refresh() {
  for (int box = 0; box < pbCount; ++box) {
    const QSignalBlocker block(Checks[box]);
    Checks[box]->setChecked(Choice.Checked[box]);
  }
  Checks[pbASCII]->setEnabled(Choice.AsciiEnabled);
  Checks[pbWORD]->setEnabled(Choice.WordEnabled);
  {
    const QSignalBlocker a(RadioMatch), b(RadioNegated);
    RadioNegated->setEnabled(Choice.NegatedEnabled);
    (Choice.Negated ? RadioNegated : RadioMatch)->setChecked(true);
  }
  // In the order of TPosixCharSet, since the loop uses i both as index and as value.
  QRadioButton* sets[3] = {RadioASCII, RadioAnsi, RadioUnicode};
  for (int i = 0; i < 3; ++i) {
    // Only the button in hand is blocked. The one that loses its check still signals, and the
    // guard in AddCharSet returns because Choice already holds this set.
    const QSignalBlocker block(sets[i]);
    sets[i]->setEnabled(Choice.CharSetEnabled[i]);
    if (Choice.CharSet == i) sets[i]->setChecked(true);
  }
  BtnOk->setEnabled(Choice.OkEnabled);
  GridASCII->setVisible(!Choice.PreviewList);
  GridUnicode->setVisible(Choice.PreviewList);
  GridUnicode->SetRowCount(int((Choice.PreviewChars.size() + 15) / 16));
  // The highlights may have changed although the shape of the grid has not.
  GridASCII->viewport()->update();
}

void TFormPOSIX::Prepare(const std::u16string* Text, TRegexGenerator& Generator, bool InClass, bool CanNegateClass) {
  Choice.PreviewList = Choice.CharSet != pcsASCII;
  Choice.Prepare(Text, Generator, InClass, CanNegateClass);
  // Choice.Prepare can move CharSet to one the flavor has without touching PreviewList. If Unicode
  // was left from the last use and the flavor offers only ASCII, the list has to go off here, and
  // the preview is built again to match.
  Choice.PreviewList = Choice.CharSet != pcsASCII;
  Choice.Update(false);
  Refresh();
}

// Accepting with nothing checked counts as a cancel, so the generator is cleared.
bool TFormPOSIX::Finish(bool Accepted) { return Choice.Finish(Accepted && Choice.OkEnabled); }

// Choice keeps the address of Generator, which must therefore stay alive through the modal loop.
bool TFormPOSIX::Execute(const std::u16string* Text, TRegexGenerator& Generator, bool InClass, bool CanNegateClass) {
  Prepare(Text, Generator, InClass, CanNegateClass);
  return Finish(exec() == QDialog::Accepted);
}

}  // namespace vtq
