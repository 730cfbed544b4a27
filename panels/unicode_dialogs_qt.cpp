/*
 * Builds three dialogs for choosing a Unicode category, script or block. The category dialog
 * leaves the rules to Choice: a click goes there, and Refresh copies the resulting marks back to
 * the check boxes. The other two pair a list with a character grid whose cells OnCell computes on
 * demand from the current Script or Block, so a list row is first turned into that number and the
 * grid is sized afterwards. Each showEvent brings the widgets in line with the stored state before
 * the base class handles the event.
 */
#include "panels/unicode_dialogs_qt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "convert/regex_generator.h"
#include "panels/insert_dialog_messages.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// The caption of each box, in TCategoryBox order.
constexpr const char16_t* kBoxCaptions[cbCount] = {
    u"L 字母", u"Lu 大写字母", u"Ll 小写字母", u"Lt 词首大写字母", u"Lm 修饰字母", u"Lo 其他字母", u"L&& 有大小写的字母",
    u"M 标记", u"Mn 非间距标记", u"Mc 间距组合标记", u"Me 封闭标记",
    u"Z 分隔符", u"Zs 空格", u"Zl 行分隔符", u"Zp 段落分隔符",
    u"S 符号", u"Sm 数学符号", u"Sc 货币符号", u"Sk 修饰符号", u"So 其他符号",
    u"N 数字", u"Nd 十进制数字", u"Nl 字母数字", u"No 其他数字",
    u"P 标点", u"Pc 连接标点", u"Pd 破折号", u"Ps 开标点", u"Pe 闭标点", u"Pi 前引号", u"Pf 后引号", u"Po 其他标点",
    u"C 其他", u"Cc 控制字符", u"Cf 格式字符", u"Cs 代理", u"Co 专用", u"Cn 未分配"};

// The names of the checked box's form: the long name of its set.
std::u16string BoxHint(TCategoryBox Box) {
  const TUnicodeCategorySet set = CategoryBoxSet(Box);
  std::u16string hint = kBoxCaptions[Box];
  // Qt shows "&&" as one ampersand on a check box, but the hint is status bar text, where both
  // would appear.
  if (const size_t at = hint.find(u"&&"); at != std::u16string::npos) hint.erase(at, 1);  // the caption's "&&"
  const TUnicodeNameList& names = UnicodeCategoryNames();
  for (size_t i = 0; i < names.size() && i < UnicodeCategoryNameSets.size(); ++i)
    if (UnicodeCategoryNameSets[i] == set) return hint + u": " + names[i];
  return hint;
}

// The font button under a character grid, beside the dialog's buttons: the
// chosen font goes to the grid.
QPushButton* AddFontRow(TInsertDialog* Dialog, TDrawGrid* Grid, QVBoxLayout* Layout) {
  auto* row = new QHBoxLayout;
  auto* button = new QPushButton(InsertDialogText(kCapFont), Dialog);
  button->setObjectName(QStringLiteral("BtnFont"));
  // Push buttons in a dialog are auto-default, so without this Enter could open the font dialog
  // instead of accepting.
  button->setAutoDefault(false);
  row->addWidget(button);
  row->addWidget(Dialog->Buttons, 1);
  Layout->addLayout(row);
  QObject::connect(button, &QPushButton::clicked, Dialog, [Dialog, Grid] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, Grid->font(), Dialog, QString(), QFontDialog::ScalableFonts);
    if (ok) Grid->setFont(font);
    Grid->viewport()->update();
  });
  return button;
}

}  // namespace

// ---------------------------------------------------------------------------
// Categories

TFormUnicodeCategory::TFormUnicodeCategory(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormUnicodeCategory"));
  setWindowTitle(InsertDialogText(kCapUnicodeCategory));
  auto* layout = new QVBoxLayout(this);
  auto* boxes = new QGridLayout;
  layout->addLayout(boxes);
  // One column per group, the group's box above its members; the cased
  // letters after the five letters.
  const TCategoryBox columns[][9] = {
      {cbL, cbLu, cbLl, cbLt, cbLm, cbLo, cbLlut, cbCount}, {cbM, cbMn, cbMc, cbMe, cbCount},
      {cbZ, cbZs, cbZl, cbZp, cbCount},                     {cbS, cbSm, cbSc, cbSk, cbSo, cbCount},
      {cbN, cbNd, cbNl, cbNo, cbCount},                     {cbP, cbPc, cbPd, cbPs, cbPe, cbPi, cbPf, cbPo, cbCount},
      {cbC, cbCc, cbCf, cbCs, cbCo, cbCn, cbCount}};
  int col = 0;
  for (const auto& column : columns) {
    // Rows shorter than nine entries are padded with 0, which is cbL, so the loop needs the
    // cbCount mark to stop. The longest row, P, has eight boxes and just fits with it.
    for (int row = 0; column[row] != cbCount; ++row) {
      const TCategoryBox box = column[row];
      auto* check = new QCheckBox(InsertDialogText(kBoxCaptions[box]), this);
      // "CheckLu" from "Lu ...", "CheckLlut" for the cased letters.
      const std::u16string caption = kBoxCaptions[box];
      const std::u16string name = u"Check" + (box == cbLlut ? u"Llut" : caption.substr(0, caption.find(u' ')));
      check->setObjectName(InsertDialogText(name));
      check->setStatusTip(InsertDialogText(BoxHint(box)));
      if (IsCategoryGroupBox(box)) {
        QFont bold = check->font();
        bold.setBold(true);
        check->setFont(bold);
      }
      Checks[box] = check;
      boxes->addWidget(check, row, col);
      // clicked fires on a user's click but not on setChecked, so Refresh can set every box
      // without coming back here.
      connect(check, &QCheckBox::clicked, this, [this, box](bool Value) {
        Choice.Click(box, Value);
        Refresh();
      });
    }
    ++col;
  }
  auto* negation = new QHBoxLayout;
  RadioMatch = new QRadioButton(InsertDialogText(kCapMatchAny), this);
  RadioMatch->setObjectName(QStringLiteral("RadioMatch"));
  RadioNegated = new QRadioButton(InsertDialogText(kCapMatchNone), this);
  RadioNegated->setObjectName(QStringLiteral("RadioNegated"));
  RadioMatch->setChecked(true);
  negation->addWidget(RadioMatch);
  negation->addWidget(RadioNegated);
  negation->addStretch();
  layout->addLayout(negation);
  for (QRadioButton* radio : {RadioMatch, RadioNegated})
    connect(radio, &QRadioButton::clicked, this, [this] { RadioNegatedClick(); });
  layout->addWidget(Buttons);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);
}

void TFormUnicodeCategory::Refresh() {
  // Needs a check box for each value below cbCount, so a box added to the enum must also get a
  // place in the constructor's columns.
  for (int box = 0; box < cbCount; ++box) Checks[box]->setChecked(Choice.Checked(TCategoryBox(box)));
}

// A changed mode counts from the next click on a box; the boxes already checked are left alone.
void TFormUnicodeCategory::RadioNegatedClick() {
  Choice.Negated = RadioNegated->isChecked();
  Choice.UpdateExclusive();
}

void TFormUnicodeCategory::ShowCategory(TUnicodeCategorySet Set) {
  Choice.ShowCategory(Set);
  Refresh();
}

void TFormUnicodeCategory::LoadFromText(const std::u16string& Text) {
  Choice.LoadFromText(Text);
  Refresh();
}

bool TFormUnicodeCategory::WriteRegex(TRegexGenerator& Writer) {
  Choice.Negated = RadioNegated->isChecked();
  return Choice.WriteRegex(Writer);
}

void TFormUnicodeCategory::showEvent(QShowEvent* Event) {
  // The mode also depends on InClass and CanNegateClass, which can be set between two showings, so
  // it is worked out again here.
  RadioNegatedClick();
  Refresh();
  TInsertDialog::showEvent(Event);
}

// The status bar shows the hint of the box under the mouse.
bool TFormUnicodeCategory::event(QEvent* Event) {
  if (Event->type() == QEvent::StatusTip) {
    StatusBar->showMessage(static_cast<QStatusTipEvent*>(Event)->tip());
    return true;
  }
  return TInsertDialog::event(Event);
}

// ---------------------------------------------------------------------------
// Scripts

TFormUnicodeScript::TFormUnicodeScript(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormUnicodeScript"));
  setWindowTitle(InsertDialogText(kCapUnicodeScript));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("List"));
  const TUnicodeNameList& names = UnicodeScriptNames();
  // Entry 0 is left out, so row r stands for script r + 1; ListClick and showEvent rely on this
  // shift.
  for (size_t i = 1; i < names.size(); ++i) List->addItem(InsertDialogText(names[i]));
  List->setMaximumWidth(180);
  row->addWidget(List);
  Grid = new TDrawGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->SetShape(16, 0, 0, 0);
  Grid->OnCell = [this](int Col, int Row) {
    // With 20 characters the grid has 2 rows, and the cells with index 20 to 31 get a cross.
    const size_t i = size_t(Row) * 16 + size_t(Col);
    if (i >= ScriptChars.size()) return TDrawGrid::CrossCell();
    return TDrawGrid::CharCell(ScriptChars[i], ScriptChars[i]);
  };
  Grid->OnResize = [this] {
    // If the width less the scroll bar is 344, a cell gets (344 - 24) / 16 = 20 pixels; it never
    // falls below 8.
    const int size = std::max(8, (Grid->width() - Grid->ScrollBarWidth() - 24) / 16);
    Grid->SetCellSize(size, size);
  };
  row->addWidget(Grid, 1);
  BtnFont = AddFontRow(this, Grid, layout);
  List->setCurrentRow(0);
  FillGrid();
  connect(List, &QListWidget::currentRowChanged, this, [this] { ListClick(); });
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  resize(640, 420);
}

void TFormUnicodeScript::ListClick() {
  if (List->currentRow() < 0) return;
  Script = uint8_t(List->currentRow() + 1);
  FillGrid();
}

void TFormUnicodeScript::FillGrid() {
  ScriptChars.clear();
  const TUnicodeScriptTable& scripts = UnicodeScriptTable();
  // The counter has to be wider than 16 bits: a char16_t would wrap from 0xFFFF to 0 and the loop
  // would not end. Characters above 0xFFFF are not collected.
  for (uint32_t c = 0; c <= 0xFFFF; ++c)
    if (scripts[char16_t(c)] == Script) ScriptChars.push_back(char16_t(c));
  // Rounded up so that a partly filled last row is kept: 17 characters give 2 rows, none give 0.
  Grid->SetRowCount(int((ScriptChars.size() + 15) / 16));
}

void TFormUnicodeScript::showEvent(QShowEvent* Event) {
  if (Script == 0 || Script >= UnicodeScriptNames().size()) Script = 1;
  // With signals blocked the new row doesn't run ListClick; the direct call of FillGrid also
  // covers the case where the row was already current.
  const QSignalBlocker block(List);
  List->setCurrentRow(Script - 1);
  FillGrid();
  TInsertDialog::showEvent(Event);
}

// ---------------------------------------------------------------------------
// Blocks

TFormUnicodeBlock::TFormUnicodeBlock(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormUnicodeBlock"));
  setWindowTitle(InsertDialogText(kCapUnicodeBlock));
  auto* layout = new QVBoxLayout(this);
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("List"));
  List->setFlow(QListView::TopToBottom);
  List->setWrapping(true);
  List->setResizeMode(QListView::Adjust);
  List->setFixedHeight(140);
  layout->addWidget(List);
  Grid = new TDrawGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->SetShape(17, 1, 1, 1);
  Grid->OnCell = [this](int Col, int Row) {
    // Rounded down to a multiple of 16, so that a column stands for the same last hex digit in
    // every row. With first at 0x0100, row 2 and column 4 show 0x0100 + 16 + 3 = 0x0113.
    const uint32_t first = UnicodeBlockRanges[Block].First / 16 * 16;
    if (Row == 0) return Col > 0 ? TDrawGrid::DigitHeaderCell(Col - 1) : TDrawGrid::TCell{};
    if (Col == 0) return TDrawGrid::CodeHeaderCell(first + uint32_t(Row - 1) * 16);
    const uint32_t code = first + uint32_t(Row - 1) * 16 + uint32_t(Col - 1);
    if (code > 0xFFFF) return TDrawGrid::CrossCell();
    return TDrawGrid::CharCell(char16_t(code), int32_t(code));
  };
  Grid->OnResize = [this] {
    // The 16 character columns and the code column of double width make 18 units.
    const int size = std::max(8, (Grid->width() - Grid->ScrollBarWidth() - 24) / 18);
    Grid->SetCellSize(size, size, 2 * size);
  };
  layout->addWidget(Grid, 1);
  BtnFont = AddFontRow(this, Grid, layout);
  connect(List, &QListWidget::currentRowChanged, this, [this] { ListClick(); });
  connect(List, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  resize(720, 520);
}

// Row and block numbers drift apart as soon as a block is skipped, so ListBlocks keeps the block
// of each row: if only block 2 can't be written, row 1 is block 3. Without a generator every block
// is listed.
void TFormUnicodeBlock::FillList() {
  // Without the blocker, clearing and refilling could run ListClick while the list and ListBlocks
  // are half built; showEvent calls it once afterwards.
  const QSignalBlocker block(List);
  List->clear();
  ListBlocks.clear();
  const TUnicodeNameList& names = UnicodeBlockNames();
  // b is a uint8_t, so the loop ends only while the list has at most 255 names.
  for (uint8_t b = 1; b < names.size(); ++b) {
    if (Generator && !Generator->CanWriteUnicodeBlockName(b)) continue;
    ListBlocks.push_back(b);
    List->addItem(InsertDialogText(names[b]));
  }
  // Row 0 stays selected when the previous block is no longer listed; ListClick then changes Block
  // to the first listed one.
  int row = 0;
  for (size_t i = 0; i < ListBlocks.size(); ++i)
    if (ListBlocks[i] == Block) row = int(i);
  List->setCurrentRow(ListBlocks.empty() ? -1 : row);
}

void TFormUnicodeBlock::ListClick() {
  const int row = List->currentRow();
  if (row < 0 || size_t(row) >= ListBlocks.size()) return;
  Block = ListBlocks[size_t(row)];
  const TUnicodeBlockRange range = UnicodeBlockRanges[Block];
  // A block from 0x0000 to 0x007F has 128 codes, so 8 rows and the header row make 9.
  Grid->SetRowCount((range.Last - range.First + 1) / 16 + 1);
}

void TFormUnicodeBlock::showEvent(QShowEvent* Event) {
  FillList();
  ListClick();
  TInsertDialog::showEvent(Event);
}

}  // namespace vtq
