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

#include "panels/insert_dialog_messages.h"

namespace vtq {

namespace {

#include "panels/control_pictures.inc"

constexpr const char* kBoxNames[pbCount] = {"ASCII", "CNTRL", "SPACE", "BLANK", "PRINT", "GRAPH", "PUNCT",
                                            "WORD",  "ALNUM", "XDIGIT", "DIGIT", "UPPER", "ALPHA", "LOWER"};

}  // namespace

char16_t TFormPOSIX::CellChar(char16_t Code) {
  return Code < 128 && kControlPictures[Code] ? kControlPictures[Code] : Code;
}

TFormPOSIX::TFormPOSIX(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormPOSIX"));
  setWindowTitle(InsertDialogText(kCapPosix));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  layout->addLayout(left);
  // The boxes, indented by containment.
  auto* boxes = new QGridLayout;
  left->addLayout(boxes);
  const int indent[pbCount] = {0, 0, 0, 1, 0, 1, 2, 2, 3, 4, 5, 5, 4, 5};
  const TPosixBox order[pbCount] = {pbASCII, pbCNTRL, pbSPACE, pbBLANK, pbPRINT, pbGRAPH, pbPUNCT,
                                    pbWORD,  pbALNUM, pbXDIGIT, pbDIGIT, pbALPHA, pbUPPER, pbLOWER};
  for (int row = 0; row < pbCount; ++row) {
    const TPosixBox box = order[row];
    auto* check = new QCheckBox(QString::fromLatin1(kBoxNames[box]).toLower(), this);
    check->setObjectName(QStringLiteral("Check") + QLatin1String(kBoxNames[box]));
    Checks[box] = check;
    boxes->addWidget(check, row, indent[box], 1, 6 - indent[box]);
    connect(check, &QCheckBox::clicked, this, [this, box](bool Value) {
      Choice.SetChecked(box, Value);
      Refresh();
    });
  }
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
  left->addWidget(PanelNegated);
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
  left->addWidget(PanelCharSet);
  left->addStretch();

  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  GridASCII = new TCharGrid(this);
  GridASCII->setObjectName(QStringLiteral("GridASCII"));
  GridASCII->ColCount = 17;
  GridASCII->FixedRow = GridASCII->FixedCol = true;
  GridASCII->SetRowCount(9);
  GridASCII->OnCell = [this](int Col, int Row) {
    TCharGrid::TCell cell;
    if (Row == 0 || Col == 0) {
      if (Row == 0 && Col == 0) return cell;
      cell.Kind = TCharGrid::TCell::ckHeader;
      cell.Text = std::u16string(1, u"0123456789ABCDEF"[Row == 0 ? Col - 1 : Row - 1]);
      return cell;
    }
    const char16_t code = char16_t(16 * (Row - 1) + Col - 1);
    cell.Code = code;
    cell.Highlight = Choice.InPreview(code);
    cell.Kind = code == 0 ? TCharGrid::TCell::ckCross : TCharGrid::TCell::ckChar;
    cell.Text = std::u16string(1, CellChar(code));
    return cell;
  };
  GridASCII->OnResize = [](TCharGrid& G, int ScrollBar) {
    G.CellSize = std::max(8, std::min((G.width() - ScrollBar - 8) / 17, (G.height() - 8) / 9));
    G.FixedColWidth = G.CellSize;
  };
  GridASCII->hide();
  right->addWidget(GridASCII, 1);
  GridUnicode = new TCharGrid(this);
  GridUnicode->setObjectName(QStringLiteral("GridUnicode"));
  GridUnicode->ColCount = 16;
  GridUnicode->OnCell = [this](int Col, int Row) {
    const size_t i = size_t(Row) * 16 + size_t(Col);
    if (i >= Choice.PreviewChars.size()) return TCharGrid::TCell{TCharGrid::TCell::ckCross, {}, -1, false};
    const char16_t code = Choice.PreviewChars[i];
    return TCharGrid::CharCell(CellChar(code), code);
  };
  GridUnicode->OnResize = [](TCharGrid& G, int ScrollBar) { G.CellSize = std::max(8, (G.width() - ScrollBar - 8) / 16); };
  right->addWidget(GridUnicode, 1);
  right->addWidget(Buttons);

  connect(RadioNegated, &QRadioButton::toggled, this, [this](bool On) {
    if (Choice.Negated == On) return;
    Choice.SetNegated(On);
    Refresh();
  });
  auto charset_click = [this] {
    const TPosixCharSet set = RadioASCII->isChecked() ? pcsASCII : RadioAnsi->isChecked() ? pcsAnsi : pcsUnicode;
    if (set == Choice.CharSet && Choice.PreviewList == (set != pcsASCII)) return;
    Choice.SetCharSet(set);
    Refresh();
  };
  for (QRadioButton* r : {RadioASCII, RadioAnsi, RadioUnicode}) connect(r, &QRadioButton::toggled, this, charset_click);
  resize(640, 460);
  // Never taller than the screen.
  if (QScreen* screen = this->screen(); screen && height() > screen->availableGeometry().height())
    resize(width(), screen->availableGeometry().height() - 32);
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
  QRadioButton* sets[3] = {RadioASCII, RadioAnsi, RadioUnicode};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker block(sets[i]);
    sets[i]->setEnabled(Choice.CharSetEnabled[i]);
    if (Choice.CharSet == i) sets[i]->setChecked(true);
  }
  BtnOk->setEnabled(Choice.OkEnabled);
  GridASCII->setVisible(!Choice.PreviewList);
  GridUnicode->setVisible(Choice.PreviewList);
  GridUnicode->SetRowCount(int((Choice.PreviewChars.size() + 15) / 16));
  GridASCII->viewport()->update();
}

void TFormPOSIX::Prepare(const std::u16string* Text, TRegexGenerator& Generator, bool InClass, bool CanNegateClass) {
  Choice.PreviewList = Choice.CharSet != pcsASCII;
  Choice.Prepare(Text, Generator, InClass, CanNegateClass);
  Choice.PreviewList = Choice.CharSet != pcsASCII;
  Choice.Update(false);
  Refresh();
}

bool TFormPOSIX::Finish(bool Accepted) { return Choice.Finish(Accepted && Choice.OkEnabled); }

bool TFormPOSIX::Execute(const std::u16string* Text, TRegexGenerator& Generator, bool InClass, bool CanNegateClass) {
  Prepare(Text, Generator, InClass, CanNegateClass);
  return Finish(exec() == QDialog::Accepted);
}

}  // namespace vtq
