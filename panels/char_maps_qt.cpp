/*
 * Shows the two character maps as dialogs around their models. TCharMapForm builds the grid, the
 * mode radios and the buttons; the derived forms add a combo box and connect the grid's callbacks.
 * A click changes Model and repaints the viewport, and the repaint asks Cell, which reads Model
 * again, so the selection lives in one place. Changes made from code go to Model first and then
 * through Refresh, which sets the controls with their signals blocked. Execute answers whether the
 * dialog was accepted; the choice itself stays in Model.
 */
#include "panels/char_maps_qt.h"

#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "panels/char_dialog_messages.h"
#include "panels/draw_grid_qt.h"
#include "panels/insert_dialog_qt.h"
#include "text/encodings.h"

namespace vtq {

namespace {

QString Q(std::u16string_view Text) { return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

// --- Shared frame ---

TCharMapForm::TCharMapForm(QWidget* Parent) : QDialog(Parent) {
  GridCharmap = new TDrawGrid(this);
  GridCharmap->setObjectName(QStringLiteral("GridCharmap"));
  RadioSingle = new QRadioButton(Q(kCapRadioSingle), this);
  RadioSingle->setObjectName(QStringLiteral("RadioSingle"));
  RadioMulti = new QRadioButton(Q(kCapRadioMulti), this);
  RadioMulti->setObjectName(QStringLiteral("RadioMulti"));
  // List mode matches the initial state of both models. It is checked before the toggled signals
  // are connected, so no mode handler runs while the form is still being constructed.
  RadioMulti->setChecked(true);
  BtnOk = new QPushButton(Q(kCapBtnOk), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton(Q(kCapBtnCancel), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnHelp = new QPushButton(Q(kCapBtnHelp), this);
  BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ConnectHelpButton(this, BtnHelp, OnHelp);
  // Switching modes toggles both radios, one off and one on; testing On runs just the handler of
  // the mode being entered.
  connect(RadioSingle, &QRadioButton::toggled, this, [this](bool On) {
    if (On) RadioSingleClick();
  });
  connect(RadioMulti, &QRadioButton::toggled, this, [this](bool On) {
    if (On) RadioMultiClick();
  });
}

// Called at the end of the derived constructors' setup, once their own widgets exist. Extra may be
// null: the row then holds the label and Top alone, and the tab order goes from Top straight to
// the grid.
void TCharMapForm::Layout(const QString& Label, QWidget* Top, QWidget* Extra) {
  auto* label = new QLabel(Label, this);
  label->setBuddy(Top);
  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(Top, 1);
  if (Extra) top->addWidget(Extra);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(RadioSingle);
  buttons->addWidget(RadioMulti);
  buttons->addStretch(1);
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  buttons->addWidget(BtnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(GridCharmap, 1);
  layout->addLayout(buttons);
  setTabOrder(Top, Extra ? Extra : GridCharmap);
  if (Extra) setTabOrder(Extra, GridCharmap);
  setTabOrder(GridCharmap, RadioSingle);
  setTabOrder(RadioSingle, RadioMulti);
  setTabOrder(RadioMulti, BtnOk);
  setTabOrder(BtnOk, BtnCancel);
  setTabOrder(BtnCancel, BtnHelp);
}

bool TCharMapForm::Execute() { return exec() == QDialog::Accepted; }

void TCharMapForm::ShowMode(bool Single, bool SingleOnly) {
  // The model already has the mode being shown. Without the blockers the radios would call the
  // click handlers, which switch the model's mode again and can change its selection.
  const QSignalBlocker a(RadioSingle), b(RadioMulti);
  RadioSingle->setChecked(Single);
  RadioMulti->setChecked(!Single);
  RadioMulti->setEnabled(!SingleOnly);
}

void TCharMapForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  FormResize();
}

void TCharMapForm::GridCharmapDblClick(bool Single) {
  // In single mode a double click picks the character and closes the dialog; in list mode clicks
  // toggle cells, so the dialog stays open.
  if (Single) accept();
}

// --- The 8-bit map ---

TFormASCII::TFormASCII(QWidget* Parent) : TCharMapForm(Parent) {
  setObjectName(QStringLiteral("FormASCII"));
  setWindowTitle(Q(kCapFormASCII));
  ComboDataFormat = new QComboBox(this);
  ComboDataFormat->setObjectName(QStringLiteral("ComboDataFormat"));
  for (EncodingId id : SingleByteEncodingList()) ComboDataFormat->addItem(Q(EncodingDisplayName(id)), int(id));
  // The encoding id travels as item data, so the order of the list does not matter. The index is
  // set before the signal is connected and so does not call the change handler.
  ComboDataFormat->setCurrentIndex(ComboDataFormat->findData(int(Model.Encoding)));
  connect(ComboDataFormat, &QComboBox::currentIndexChanged, this, [this] { ComboDataFormatChange(); });
  // One header row and one header column surround the 16 by 16 bytes, which is why the first byte
  // sits at column 1, row 1.
  GridCharmap->SetShape(17, 17, 1, 1);
  GridCharmap->SetCurrent(1, 1);
  GridCharmap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridCharmap->OnCell = [this](int Col, int Row) { return Cell(Col, Row); };
  GridCharmap->OnMouseDown = [this](int Col, int Row) {
    Model.ClickByte(CellByte(Col, Row));
    GridCharmap->viewport()->update();
  };
  GridCharmap->OnDblClick = [this] { GridCharmapDblClick(Model.Single); };
  Layout(Q(kCapCodePage), ComboDataFormat, nullptr);
  resize(460, 500);
}

void TFormASCII::Refresh() {
  ShowMode(Model.Single, Model.SingleOnly);
  GridCharmap->viewport()->update();
}

void TFormASCII::SetSingleOnly(bool On) {
  Model.SetSingleOnly(On);
  Refresh();
}

void TFormASCII::SetEncoding(EncodingId Encoding) {
  if (Encoding == Model.Encoding) return;
  Model.SetEncoding(Encoding);
  // The model has the encoding by now; the blocker keeps the combo box from setting it a second
  // time through its handler.
  const QSignalBlocker block(ComboDataFormat);
  ComboDataFormat->setCurrentIndex(ComboDataFormat->findData(int(Encoding)));
  Refresh();
}

void TFormASCII::SelectChar(uint32_t Code) {
  Model.SelectChar(Code);
  // The low digit gives the column and the high digit the row, both moved past the headers: 0x41
  // goes to column 2, row 5.
  if (Code < 256) GridCharmap->SetCurrent(int(Code % 16) + 1, int(Code / 16) + 1);
  Refresh();
}

void TFormASCII::SetSelectionText(const std::u16string& Text) {
  // The grid's current cell can move without the model knowing, and the model falls back to
  // CurrentByte when the text holds no code, so it is brought up to date first.
  Model.CurrentByte = CellByte(GridCharmap->Col(), GridCharmap->Row());
  Model.SetSelectionText(Text);
  Refresh();
}

void TFormASCII::ComboDataFormatChange() {
  const int index = ComboDataFormat->currentIndex();
  if (index >= 0) Model.SetEncoding(EncodingId(ComboDataFormat->itemData(index).toInt()));
  GridCharmap->viewport()->update();
}

void TFormASCII::RadioSingleClick() {
  // SwitchToSingle keeps CurrentByte as the one selected byte, so it must be read from the grid
  // beforehand.
  Model.CurrentByte = CellByte(GridCharmap->Col(), GridCharmap->Row());
  Model.SwitchToSingle();
  GridCharmap->viewport()->update();
}

// No repaint is needed, since entering list mode leaves the selected bytes as they are.
void TFormASCII::RadioMultiClick() { Model.SwitchToList(); }

void TFormASCII::showEvent(QShowEvent* Event) {
  TCharMapForm::showEvent(Event);
  Refresh();
  FormResize();
  GridCharmap->setFocus();
}

void TFormASCII::FormResize() {
  const int width = (GridCharmap->width() - 8) / GridCharmap->ColCount();
  const int height = (GridCharmap->height() - 8) / GridCharmap->RowCount();
  // The smaller measure keeps the cells square and all 17 rows in view, as there is no scroll bar:
  // a grid 450 wide and 400 high allows 26 and 23, so cells become 23.
  const int size = std::min(width, height);
  GridCharmap->SetCellSize(size, size);
}

TDrawGrid::TCell TFormASCII::Cell(int Col, int Row) const {
  if (Row == 0) return Col > 0 ? TDrawGrid::DigitHeaderCell(Col - 1) : TDrawGrid::TCell{};
  if (Col == 0) return TDrawGrid::DigitHeaderCell(Row - 1);
  const uint8_t byte = CellByte(Col, Row);
  TDrawGrid::TCell cell;
  cell.Highlight = Model.Selected[byte];
  cell.Control = Model.IsControlCell(byte);
  // A byte the code page cannot map both ways is crossed out; byte 0 then stays empty.
  if (const char16_t ch = Model.CharOfByte(byte)) {
    cell.Kind = TDrawGrid::TCell::ckText;
    cell.Text = std::u16string(1, ch);
  } else if (byte != 0) {
    cell.Kind = TDrawGrid::TCell::ckCross;
  }
  return cell;
}

// --- The Unicode map ---

TFormUnicode::TFormUnicode(QWidget* Parent) : TCharMapForm(Parent), HintText(GridCharmap->Hint()) {
  setObjectName(QStringLiteral("FormUnicode"));
  setWindowTitle(Q(kCapFormUnicode));
  ComboMap = new QComboBox(this);
  ComboMap->setObjectName(QStringLiteral("ComboMap"));
  // Views are added in their own order, so a combo index is the view number; Refresh and
  // ComboMapChange rely on that.
  for (int32_t v = 0; v < TUnicodeMapModel::ViewCount(); ++v) ComboMap->addItem(Q(TUnicodeMapModel::ViewCaption(v)));
  ComboMap->setCurrentIndex(0);
  connect(ComboMap, &QComboBox::currentIndexChanged, this, [this] { ComboMapChange(); });
  BtnFont = new QPushButton(Q(kCapBtnFont), this);
  BtnFont->setObjectName(QStringLiteral("BtnFont"));
  connect(BtnFont, &QPushButton::clicked, this, [this] { BtnFontClick(); });
  GridCharmap->OnCell = [this](int Col, int Row) { return Cell(Col, Row); };
  GridCharmap->OnMouseDown = [this](int Col, int Row) {
    Model.ClickCell(GridCell(Col, Row));
    GridCharmap->viewport()->update();
  };
  GridCharmap->OnDblClick = [this] { GridCharmapDblClick(Model.Single); };
  Layout(Q(kCapMapView), ComboMap, BtnFont);
  ShapeGrid();
  resize(520, 520);
}

int32_t TFormUnicode::GridCell(int Col, int Row) const {
  // Header cells answer -1, which ClickCell ignores. Column 2, row 5 gives 16 * 4 + 1 = 65. A
  // filtered view has no headers, so its cells count from column 0, row 0; GridPlace is the
  // inverse and must change along with this.
  if (!Model.Filtered()) return Col < 1 || Row < 1 ? -1 : 16 * (Row - 1) + Col - 1;
  return Row * 16 + Col;
}

void TFormUnicode::GridPlace(int32_t Cell, int& Col, int& Row) const {
  if (!Model.Filtered()) {
    Col = Cell % 16 + 1;
    Row = Cell / 16 + 1;
  } else {
    Col = Cell % 16;
    Row = Cell / 16;
  }
}

void TFormUnicode::ShapeGrid() {
  // A filtered view rounds its rows up, so 33 characters take 3 rows. The full map needs 65,536 /
  // 16 = 4096 rows and a header. The cell size follows afterwards because its formula differs
  // between the two shapes.
  if (Model.Filtered())
    GridCharmap->SetShape(16, (Model.CellCount() + 15) / 16, 0, 0);
  else
    GridCharmap->SetShape(17, 4097, 1, 1);
  FormResize();
}

void TFormUnicode::Refresh() {
  ShowMode(Model.Single, Model.SingleOnly);
  if (ComboMap->currentIndex() != Model.View) {
    const QSignalBlocker block(ComboMap);
    ComboMap->setCurrentIndex(Model.View);
  }
  GridCharmap->viewport()->update();
}

void TFormUnicode::SetSingleOnly(bool On) {
  Model.SetSingleOnly(On);
  Refresh();
}

void TFormUnicode::SelectChar(uint32_t Code) {
  Model.SelectChar(Code);
  const int32_t cell = Model.CellOf(Model.CurrentChar);
  // A filtered view may lack the character; the grid's current cell then stays where it was.
  if (cell >= 0) {
    int col, row;
    GridPlace(cell, col, row);
    GridCharmap->SetCurrent(col, row);
  }
  Refresh();
}

void TFormUnicode::SetSelectionText(const std::u16string& Text) {
  const int32_t view = Model.View;
  Model.SetSelectionText(Text);
  // A code the filtered view lacks makes the model return to view 0. The grid must have the new
  // shape before GridPlace computes a position in it.
  if (view != Model.View) ShapeGrid();
  // The first selected character becomes the current cell.
  for (int32_t cell = 0; cell < Model.CellCount(); ++cell)
    if (Model.IsHighlighted(cell)) {
      int col, row;
      GridPlace(cell, col, row);
      GridCharmap->SetCurrent(col, row);
      break;
    }
  Refresh();
}

void TFormUnicode::ComboMapChange() {
  const int32_t view = ComboMap->currentIndex();
  if (view < 0 || view == Model.View) return;
  Model.SetView(view);
  // The row count comes from the new view's cells, so the model has to change first.
  ShapeGrid();
  GridCharmap->SetCurrent(0, 0);
  GridCharmap->viewport()->update();
}

void TFormUnicode::RadioSingleClick() {
  Model.SwitchToSingle();
  GridCharmap->viewport()->update();
}

void TFormUnicode::RadioMultiClick() {
  // The model builds its flags with the current character selected, and the repaint shows the
  // highlight from those flags.
  Model.SwitchToList();
  GridCharmap->viewport()->update();
}

void TFormUnicode::showEvent(QShowEvent* Event) {
  TCharMapForm::showEvent(Event);
  Refresh();
  FormResize();
  // A character selected before the window was shown is brought into view after the cells have
  // been sized.
  GridCharmap->ScrollToRow(GridCharmap->Row());
  GridCharmap->setFocus();
}

void TFormUnicode::FormResize() {
  const int width = GridCharmap->width() - GridCharmap->ScrollBarWidth() - 24;
  if (Model.Filtered()) {
    GridCharmap->SetCellSize(width / 16, width / 16);
  } else {
    // The header column is two cells wide to hold a code, so 2 + 16 shares make 18: a width of 450
    // gives cells of 25 and a header of 50.
    const int size = width / 18;
    GridCharmap->SetCellSize(size, size, 2 * size);
  }
}

void TFormUnicode::BtnFontClick() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, GridCharmap->font(), this, QString(), QFontDialog::ScalableFonts);
  if (ok) {
    GridCharmap->setFont(font);
    GridCharmap->viewport()->update();
  }
}

TDrawGrid::TCell TFormUnicode::Cell(int Col, int Row) const {
  if (!Model.Filtered() && Row == 0) return Col > 0 ? TDrawGrid::DigitHeaderCell(Col - 1) : TDrawGrid::TCell{};
  // The row header is the code of the row's first character: row 5 shows 16 * 4 = 64, which is
  // 0x40.
  if (!Model.Filtered() && Col == 0) return TDrawGrid::CodeHeaderCell(uint32_t(16 * (Row - 1)));
  const int32_t cell = GridCell(Col, Row);
  // The last row of a filtered view may be partly filled; positions past the last character get a
  // cross and must not reach CellChar, which would index beyond MapChars.
  if (cell < 0 || cell >= Model.CellCount()) return TDrawGrid::CrossCell();
  const char16_t ch = Model.CellChar(cell);
  // A filtered view holds only characters of its categories: none is crossed out.
  TDrawGrid::TCell shown = Model.Filtered() ? TDrawGrid::TextCell(std::u16string(1, ch)) : TDrawGrid::CharCell(ch, ch);
  // TextCell is given just the text, so the code point is set here for both kinds of cell.
  shown.Code = ch;
  shown.Highlight = Model.IsHighlighted(cell);
  return shown;
}

}  // namespace vtq
