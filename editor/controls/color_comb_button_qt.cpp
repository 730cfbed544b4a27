/*
 * A push button that shows a colour swatch and opens a popup for choosing another colour, or a
 * full colour dialog on a right click. The popup offers an optional default entry, a fixed palette
 * and, when expanded, a honeycomb of colours, a strip of greys, a brightness slider and three RGB
 * boxes. Mouse, keyboard and typed input lead to one place that sets the button's colour and fires
 * its change callback. The hot item, the committed item and the comb selection are separate
 * states: hovering only previews. Geometry must be computed before hit tests and painting, and the
 * comb cells must exist before a selection is looked up.
 */
#include "editor/controls/color_comb_button_qt.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QHideEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <qdrawutil.h>

#include <cfenv>
#include <cmath>

#include "editor/controls/messages.h"
#include "editor/core/colors_qt.h"
#include "editor/text/edit_text.h"

namespace vtq {

namespace {
#include "editor/controls/controls_tables.inc"

constexpr double kPi = 3.14159265358979323846;
const double kCos30 = std::cos(kPi / 6);
const double kSin30 = 0.5;

// Rounded to the nearest integer, halves to even.
int Rnd(double X) { return static_cast<int>(std::nearbyint(X)); }

// The channels are fractions from 0 to 1. The clamp keeps a value that leaves this range from
// wrapping in the uint8_t cast. For example 0.5 gives 127.5, which rounds to the even 128.
TColor ToColor(const std::array<double, 3>& C) {
  auto channel = [](double V) { return static_cast<uint8_t>(std::clamp(Rnd(V * 255), 0, 255)); };
  return RGBColor(channel(C[0]), channel(C[1]), channel(C[2]));
}

QColor Q(TColor C) { return RGBToQColor(C); }

// A hexagon with vertices in the six directions (cos t, sin t) around a centre.
QPolygon Hexagon(QPoint Centre, double Radius) {
  // Corners at 90 and -90 degrees put a point at the bottom and top and upright edges at the
  // sides, so neighbours in a row touch when their centres are 2 * Radius * cos 30 apart. With
  // Radius 10 the corner at 30 degrees lies at (9, 5).
  static const double angles[6] = {90, 30, -30, -90, -150, -210};
  QPolygon p;
  for (double a : angles) {
    const double t = a * kPi / 180;
    p << QPoint(Centre.x() + Rnd(std::cos(t) * Radius), Centre.y() + Rnd(std::sin(t) * Radius));
  }
  return p;
}

}  // namespace

// --- TColorCombButton ---

TColorCombButton::TColorCombButton(QWidget* Parent) : QPushButton(Parent) {
  // Click and PopupClosed compare times read from this clock, so it has to run before the first
  // click.
  clock_.start();
  setIconSize(QSize(Scale(18), Scale(13)));
  UpdateGlyph();
  QObject::connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

TColorCombButton::~TColorCombButton() = default;

// Converts a size given for 96 dpi, adding half the divisor to round to the nearest pixel. At 144
// dpi, 21 becomes (3024 + 48) / 96 = 32. The 64-bit product keeps large values from overflowing.
int TColorCombButton::Scale(int Value) const {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  return static_cast<int>((static_cast<int64_t>(Value) * dpi + 48) / 96);
}

// The swatch depends on the default colour only while clDefault is selected. An existing popup is
// laid out again because CalcLayout reserves room for the default entry only when HasDefault is
// true.
void TColorCombButton::SetDefaultColor(TColor Value) {
  defaultColor_ = Value;
  if (selectedColor_ == clDefault) UpdateGlyph();
  if (popup_) {
    popup_->CalcLayout();
    popup_->update();
  }
}

void TColorCombButton::SetSelectedColor(TColor Value) {
  selectedColor_ = Value;
  UpdateGlyph();
}

// Draws the swatch afresh for the current colour. clDefault is shown as the default colour; if
// that is kNoDefaultColor, no brush is set and just the outline appears. The disabled icon is an
// outline without the colour.
void TColorCombButton::UpdateGlyph() {
  const QSize size = iconSize();
  QPixmap swatch(size);
  swatch.fill(Qt::transparent);
  {
    QPainter p(&swatch);
    const TColor c = selectedColor_ == clDefault ? defaultColor_ : selectedColor_;
    p.setPen(palette().color(QPalette::ButtonText));
    if (c != kNoDefaultColor) p.setBrush(ResolveColor(c, palette(), Qt::transparent));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  }
  QPixmap disabled(size);
  disabled.fill(Qt::transparent);
  {
    QPainter p(&disabled);
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  }
  QIcon icon;
  icon.addPixmap(swatch, QIcon::Normal);
  icon.addPixmap(disabled, QIcon::Disabled);
  setIcon(icon);
}

// Created on first use and then reused, so it keeps its state between openings. The button is its
// parent, and Qt deletes it with the button.
QColorDialog* TColorCombButton::ColorDialog() {
  if (!colorDialog_) {
    colorDialog_ = new QColorDialog(this);
    colorDialog_->setOption(QColorDialog::DontUseNativeDialog);
  }
  return colorDialog_;
}

// Toggles the popup, which is created at the first click and kept afterwards.
void TColorCombButton::Click() {
  if (!popup_) popup_ = std::make_unique<TColorCombButtonForm>(*this);
  if (popup_->isVisible()) {
    popup_->hide();
    return;
  }
  // A press on the button while the popup is open closes the popup first, and the click follows.
  // Without this wait that click would open it again at once.
  if (clock_.elapsed() <= closeTime_) return;
  // The selection comes before the positioning, because a colour found only in the comb expands
  // the popup and changes its height.
  popup_->SelectColor(selectedColor_);
  PositionPopup();
  popup_->show();
  popup_->setFocus();
}

// Opens below the button with left edges aligned. If the popup would reach the right border of the
// screen, its right edge is aligned with the button's instead; if it would reach the bottom, it
// goes above the button. QRect::right() and bottom() name the last pixel inside, hence the + 1.
void TColorCombButton::PositionPopup() {
  if (!popup_) return;
  const QPoint p = mapToGlobal(QPoint(0, height()));
  const QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
  const int w = popup_->width(), h = popup_->height();
  const int x = p.x() + w < monitor.right() + 1 ? p.x() : p.x() + width() - w;
  const int y = p.y() + h >= monitor.bottom() + 1 ? p.y() - height() - h : p.y();
  popup_->move(x, y);
}

// Stores a deadline on clock_, not the moment of closing. Click ignores clicks until it has
// passed.
void TColorCombButton::PopupClosed() { closeTime_ = clock_.elapsed() + kReopenDelay; }

// A right click edits the colour in the dialog, unless the context menu policy is custom; then the
// event goes to the base class. An accepted colour is stored as plain RGB, so a default or system
// colour does not survive this path. Cancelling changes nothing and does not call OnChange.
void TColorCombButton::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::RightButton && contextMenuPolicy() != Qt::CustomContextMenu) {
    QColorDialog* dialog = ColorDialog();
    dialog->setCurrentColor(ResolveColor(selectedColor_ == clDefault ? defaultColor_ : selectedColor_, palette(),
                                         Qt::black));
    if (dialog->exec() == QDialog::Accepted) {
      const QColor c = dialog->currentColor();
      SetSelectedColor(RGBColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                static_cast<uint8_t>(c.blue())));
      if (OnChange) OnChange();
    }
    Event->accept();
    return;
  }
  QPushButton::mouseReleaseEvent(Event);
}

// --- TColorCombButtonForm ---

TColorCombButtonForm::TColorCombButtonForm(TColorCombButton& AButton)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), Button(AButton) {
  setFont(Button.font());
  setAutoFillBackground(false);
  // Without tracking, Qt sends move events only while a button is held, and the hover preview in
  // mouseMoveEvent would not work.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The low byte is red, so these are light red, light green and light blue, in the order in which
  // ShowRGB fills the boxes.
  const TColor boxColors[3] = {0xC0C0FF, 0xC0FFC0, 0xFFC0C0};
  for (size_t i = 0; i < 3; ++i) {
    auto* edit = new QLineEdit(this);
    edit->setMaxLength(3);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Q(boxColors[i]));
    edit->setPalette(pal);
    edit->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] { RGBEditChange(); });
    QObject::connect(edit, &QLineEdit::returnPressed, this, [this] { hide(); });
    RGBEdits[i] = edit;
  }
  // The sizes from here on are the input of CalcLayout and must be set before it runs. Rows is
  // rounded up so that an incomplete last row gets its place.
  Edge = Scale(2);
  Margin = Scale(8);
  CellSize = Scale(21);
  Rows = kCells / Columns + (kCells % Columns ? 1 : 0);
  CombRadius = Rnd(Columns * CellSize * 7.0 / 16);
  HexSize = Rnd(static_cast<double>(CombRadius) / (Rings - 1) + 0.5);
  CalcLayout();
}

TColorCombButtonForm::~TColorCombButtonForm() = default;

TColor TColorCombButtonForm::PaletteColor(int Index) { return kColorPalette[Index]; }

// Computes all rectangles from top to bottom: default entry, palette, more entry, then comb, greys
// and boxes. The expanded part is computed even while collapsed; it then lies below the window's
// fixed height. Must run again when Expanded, the font or the presence of the default entry
// changes.
void TColorCombButtonForm::CalcLayout() {
  const int E = Edge, M = Margin, S = CellSize;
  const QFontMetrics fm(font());
  int textWidth = fm.horizontalAdvance(QString::fromStdU16String(msg::kColorMore));
  if (HasDefault()) textWidth = std::max(textWidth, fm.horizontalAdvance(QString::fromStdU16String(msg::kColorDefault)));
  const int W = textWidth + 2 * E;
  ItemHeight = std::max(fm.height() + 4 * E + 2, S + 2 * E);
  const int H = ItemHeight;
  int width = std::max(Columns * S + 2 * E + 2 * M, W);
  int height = Rows * S + 4 * E;
  if (HasDefault()) {
    // A QRect made from two points includes both corners, hence the - 1 on the right and bottom
    // here and in the rectangles below.
    DefaultRect = QRect(QPoint(E + M, 2 * E), QPoint(width - E - M - 1, 2 * E + H - 1));
    height += H + 2 * E;
    paletteTop_ = DefaultRect.bottom() + 1;
  } else {
    DefaultRect = QRect();
    paletteTop_ = 2 * E;
  }
  MoreRect = QRect(QPoint(E + M, height), QPoint(width - E - M - 1, height + H - 1));
  height += H + 2 * E;
  CollapsedHeight = height;
  const int side = S - 2 * E - 2;
  PreviewRect = QRect(MoreRect.right() + 1 - (2 * E + 1) - side, MoreRect.top() + (H - side) / 2, side, side);
  CombRect = QRect(E + M, CollapsedHeight, 2 * CombRadius, 2 * CombRadius);
  const int greyWidth = 6 * HexSize + Rnd(17 * HexSize * kCos30 / 2);
  GreyRect = QRect(QPoint(CombRect.left(), CombRect.bottom() + 1 - 4),
                   QPoint(CombRect.left() + greyWidth - 1, CombRect.bottom() + 2 * HexSize));
  SliderRect = QRect(QPoint(CombRect.right() + 1, CombRect.top() + HexSize - 1),
                     QPoint(CombRect.right() + S, CombRect.bottom() - HexSize + 1));
  // Three boxes with two gaps of M fill the width of the palette, since 3 * boxWidth + 2 * M is
  // about Columns * S.
  const int boxWidth = (Columns * S - 2 * M) / 3;
  const int boxTop = GreyRect.bottom() + 1 + M;
  int boxHeight = 0;
  for (int i = 0; i < 3; ++i) {
    QLineEdit* e = RGBEdits[static_cast<size_t>(i)];
    boxHeight = e->sizeHint().height();
    e->setGeometry(E + (i + 1) * M + i * boxWidth, boxTop, boxWidth, boxHeight);
    e->setVisible(Expanded);
  }
  ExpandedHeight = 2 * E + GreyRect.bottom() + 1 + boxHeight + 2 * M;
  setFixedSize(width, Expanded ? ExpandedHeight : CollapsedHeight);
}

// Rebuilds the cells for the current CentreColour: the centre, then six sectors in which ring k
// adds k cells. That makes 1 + 3 * R * (R - 1) cells, for instance 127 if R were 7. Count and
// order do not depend on the brightness, so an index in CombSelection still names the same place
// after a rebuild.
void TColorCombButtonForm::BuildComb() {
  const int R = Rings;
  CombCells.assign(1, TCombEntry{0, 0, ToColor(CentreColour)});
  for (int j = 0; j < 6; ++j) {
    const double tj = (90.0 - 60.0 * j) * kPi / 180, tj1 = (90.0 - 60.0 * (j + 1)) * kPi / 180;
    const double dj[2] = {std::sin(tj) / 2, std::cos(tj) / 2}, dj1[2] = {std::sin(tj1) / 2, std::cos(tj1) / 2};
    const double* kj = kCombCorners[j];
    const double* kj1 = kCombCorners[(j + 1) % 6];
    for (int k = 1; k < R; ++k) {
      // dj and dj1 have length 1/2, so the corner of ring k lies k * CombRadius * cos 30 / (R - 1)
      // from the centre. That is about the width of one cell per ring, which lets the hexagons
      // meet.
      const double f = k * 2.0 * CombRadius * kCos30 / (R - 1);
      const double P[2] = {f * dj[0], f * dj[1]}, Qp[2] = {f * dj1[0], f * dj1[1]};
      std::array<double, 3> A{}, B{};
      for (int c = 0; c < 3; ++c) {
        // A and B are the colours at the two ends of this ring's edge, blended from the centre
        // colour towards the corner colours. On the outermost ring, k = R - 1, they are the pure
        // corner colours.
        A[c] = CentreColour[c] + static_cast<double>(k) / (R - 1) * (kj[c] - CentreColour[c]);
        B[c] = CentreColour[c] + static_cast<double>(k) / (R - 1) * (kj1[c] - CentreColour[c]);
      }
      // l stops before k because the cell at l = k is the first one of the next sector; including
      // it would add duplicates.
      for (int l = 0; l < k; ++l) {
        const double t = static_cast<double>(l) / k;
        std::array<double, 3> col{};
        for (int c = 0; c < 3; ++c) col[c] = A[c] + t * (B[c] - A[c]);
        CombCells.push_back({Rnd(P[0] + t * (Qp[0] - P[0])), Rnd(P[1] + t * (Qp[1] - P[1])), ToColor(col)});
      }
    }
  }
  // Index 0 is the large black cell, 1 to 17 are the small greys and 18 is the large white cell.
  // GreyCellAt and PaintCombPart rely on these positions.
  GreyCells.clear();
  GreyCells.push_back({HexSize, HexSize, 0x000000});
  const int h = Rnd(HexSize * kCos30 / 2);
  for (int j = 0; j <= 16; ++j) {
    // The greys run from 14 (1/18 of 255) to 241 (17/18), leaving pure black and white to the
    // large cells. Odd cells sit lower, which gives two interlocking rows.
    const auto level = static_cast<uint8_t>(Rnd((j + 1) / 18.0 * 255));
    const int y = (HexSize / 4) * 3 + (j % 2 ? Rnd(HexSize * (kSin30 + 1) / 2) : 0);
    GreyCells.push_back({3 * HexSize + j * h, y, RGBColor(level, level, level)});
  }
  GreyCells.push_back({3 * HexSize + 18 * h + HexSize, HexSize, 0xFFFFFF});
}

// Takes the low byte as red: 0x0080FF fills the boxes with 255, 128 and 0.
void TColorCombButtonForm::ShowRGB(TColor C) {
  // Written without the change handler, so writing selects nothing.
  const int values[3] = {static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                         static_cast<int>((C >> 16) & 0xFF)};
  for (size_t i = 0; i < 3; ++i) {
    const QSignalBlocker block(RGBEdits[i]);
    RGBEdits[i]->setText(QString::number(values[i]));
  }
}

// Applies typed values at each change while the popup stays open. An empty box or a number above
// 255 leaves the selection as it was until all three are valid. For 255, 128 and 0 the colour is
// 255 + 128 * 256 = 0x0080FF.
void TColorCombButtonForm::RGBEditChange() {
  int values[3];
  for (size_t i = 0; i < 3; ++i) {
    bool ok = false;
    values[i] = RGBEdits[i]->text().toInt(&ok);
    if (!ok || values[i] < 0 || values[i] > 255) return;
  }
  const TColor c = static_cast<TColor>(values[0] + values[1] * 256 + values[2] * 65536);
  // Selected as on opening, without writing the boxes being typed into.
  for (QLineEdit* e : RGBEdits) e->blockSignals(true);
  // SelectColor writes the boxes through ShowRGB, which would turn a typed 007 into 7, so the
  // typed texts are put back. The signal blockers inside ShowRGB restore the blocked state they
  // found, so the blocking here lasts until the loop below ends it.
  const std::array<QString, 3> typed{RGBEdits[0]->text(), RGBEdits[1]->text(), RGBEdits[2]->text()};
  SelectColor(c);
  for (size_t i = 0; i < 3; ++i) RGBEdits[i]->setText(typed[i]);
  for (QLineEdit* e : RGBEdits) e->blockSignals(false);
  ChooseColor(c);
}

// Finds where a colour appears and makes that the selection, without touching the button or
// calling OnChange. The palette is tried first, then the greys, then the comb. A colour found
// nowhere still appears in the RGB boxes.
void TColorCombButtonForm::SelectColor(TColor C) {
  const TColor defaultRGB = Button.defaultColor_ == kNoDefaultColor ? 0 : Button.defaultColor_ & 0xFFFFFF;
  if (C == clDefault) {
    ItemIndex = kItemDefault;
    CurrentRGB = defaultRGB;
  } else if (C == kNoDefaultColor) {
    ItemIndex = kItemNone;
    CurrentRGB = defaultRGB;
  } else {
    ItemIndex = kItemNone;
    // A system colour has no RGB bits of its own to compare, so it is resolved through the
    // widget's palette first.
    const QColor q = ResolveColor(C, palette(), Qt::black);
    CurrentRGB = IsSystemColor(C) ? RGBColor(static_cast<uint8_t>(q.red()), static_cast<uint8_t>(q.green()),
                                             static_cast<uint8_t>(q.blue()))
                                  : C & 0xFFFFFF;
    for (int i = 0; i < kCells; ++i)
      if (PaletteColor(i) == CurrentRGB) {
        ItemIndex = i;
        break;
      }
  }
  ShowRGB(CurrentRGB);
  if (ItemIndex < 0 || Expanded) {
    CombSelection = 0;
    if (CombCells.empty()) BuildComb();
    // Returns a CombSelection value: -i - 1 for grey i, i + 1 for comb cell i and 0 for no match.
    // Grey 0 is thus -1 and comb cell 0 is 1. Greys come first, so a grey that is also the comb's
    // centre is marked in the strip.
    auto find = [&] {
      for (size_t i = 0; i < GreyCells.size(); ++i)
        if (GreyCells[i].Color == CurrentRGB) return -static_cast<int>(i) - 1;
      for (size_t i = 0; i < CombCells.size(); ++i)
        if (CombCells[i].Color == CurrentRGB) return static_cast<int>(i) + 1;
      return 0;
    };
    int found = find();
    if (found == 0) {
      const double saved = Brightness;
      // Tries the 17 slider positions from white to black, rebuilding the comb for each. A match
      // keeps that brightness, which moves the slider with it; without one the former brightness
      // and its cells are restored.
      for (int level = 16; level >= 0 && found == 0; --level) {
        Brightness = level / 16.0;
        CentreColour = {Brightness, Brightness, Brightness};
        BuildComb();
        found = find();
      }
      if (found == 0) {
        Brightness = saved;
        CentreColour = {saved, saved, saved};
        BuildComb();
      }
      if (isVisible()) update();
    }
    CombSelection = found;
    // Only a colour with no entry so far becomes a comb choice. The default entry and palette
    // cells keep their index even if the comb holds the same colour.
    if (found != 0 && C != kNoDefaultColor && ItemIndex == kItemNone) ItemIndex = kItemMore;
  }
  if (ItemIndex == kItemMore && !Expanded) SetExpanded(true);
  update();
}

// The height changes, so a visible popup is placed again: it may no longer fit below the button.
// While it is still hidden, Click does the positioning.
void TColorCombButtonForm::SetExpanded(bool Value) {
  if (Value == Expanded) return;
  Expanded = Value;
  CalcLayout();
  update();
  if (isVisible()) Button.PositionPopup();
}

QRect TColorCombButtonForm::PaletteCellRect(int Index) const {
  return QRect(Edge + Margin + (Index % Columns) * CellSize, paletteTop_ + (Index / Columns) * CellSize, CellSize,
               CellSize);
}

QRect TColorCombButtonForm::ItemRect(int Index) const {
  if (Index == kItemMore) return MoreRect;
  if (Index == kItemDefault) return DefaultRect;
  if (Index >= 0 && Index < kCells) return PaletteCellRect(Index);
  return QRect();
}

int TColorCombButtonForm::ItemAtPoint(QPoint P) const {
  if (MoreRect.contains(P)) return kItemMore;
  if (HasDefault() && DefaultRect.contains(P)) return kItemDefault;
  int y = P.y();
  // Removes the height of the default entry, so that one calculation serves both layouts.
  if (HasDefault()) y -= ItemHeight;
  const int x = P.x();
  const int top = 5 * Edge / 2;
  // The lower bounds are tested before dividing, because integer division rounds towards zero: -5
  // / 21 is 0 and would count as the first row or column.
  if (x > Margin && y >= top) {
    const int row = (y - top) / CellSize, column = (x - Margin) / CellSize;
    const int index = row * Columns + column;
    if (row < Rows && column < Columns && index < kCells) return index;
  }
  return kItemNone;
}

// Tests a circle around each cell's centre. The circles pass through the hexagon corners and
// overlap a little; the cell with the lower index wins there.
int TColorCombButtonForm::CombCellAt(QPoint P) const {
  const QPoint origin = CombRect.topLeft() + QPoint(CombRadius, CombRadius);
  const double r = HexSize / 2.0;
  for (size_t i = 0; i < CombCells.size(); ++i) {
    const double dx = P.x() - (origin.x() + CombCells[i].X), dy = P.y() - (origin.y() + CombCells[i].Y);
    if (dx * dx + dy * dy <= r * r) return static_cast<int>(i);
  }
  return -1;
}

int TColorCombButtonForm::GreyCellAt(QPoint P) const {
  const QPoint origin = GreyRect.topLeft();
  auto hit = [&](size_t i, double r) {
    if (i >= GreyCells.size()) return false;
    const double dx = P.x() - (origin.x() + GreyCells[i].X), dy = P.y() - (origin.y() + GreyCells[i].Y);
    return dx * dx + dy * dy <= r * r;
  };
  // The large black and white cells are tested first, with twice the radius. The bounds check in
  // hit covers a strip that has not been built yet.
  for (size_t i : {size_t{0}, size_t{18}})
    if (hit(i, HexSize)) return static_cast<int>(i);
  for (size_t i = 1; i <= 17; ++i)
    if (hit(i, HexSize / 2.0)) return static_cast<int>(i);
  return -1;
}

// Decodes CombSelection, positive for the comb and negative for the greys. Returns false and
// leaves C unchanged when nothing is selected or the index is out of range.
bool TColorCombButtonForm::SelectedCellColor(TColor& C) const {
  if (CombSelection > 0 && static_cast<size_t>(CombSelection - 1) < CombCells.size()) {
    C = CombCells[static_cast<size_t>(CombSelection - 1)].Color;
    return true;
  }
  if (CombSelection < 0 && static_cast<size_t>(-CombSelection - 1) < GreyCells.size()) {
    C = GreyCells[static_cast<size_t>(-CombSelection - 1)].Color;
    return true;
  }
  return false;
}

// Repaints just the old and new items. A hot palette cell is previewed in the RGB boxes, but
// CurrentRGB and ItemIndex stay, so the preview can be undone.
void TColorCombButtonForm::SetHotItem(int Index) {
  if (Index == HotIndex) return;
  const QRect old = ItemRect(HotIndex);
  HotIndex = Index;
  update(old);
  update(ItemRect(Index));
  if (Index >= 0) ShowRGB(PaletteColor(Index));
}

// Handles the pressed mouse in the expanded part. The area hit first sets DragMode (1 comb, 2
// greys, 3 slider) and keeps the drag until release, so a drag begun in the comb cannot move the
// slider. Leaving the cells clears the selection, and a release there chooses nothing.
void TColorCombButtonForm::TrackCombArea(QPoint P) {
  if (!Expanded) return;
  const bool onSlider = SliderRect.contains(P);
  const bool inSliderColumn = P.x() >= SliderRect.left() && P.x() <= SliderRect.right();
  int cell = -1;
  if ((onSlider && DragMode == 0) || (DragMode == 3 && inSliderColumn)) {
    DragMode = 3;
    // Maps the height to bar 0 to 16 and on to a brightness in steps of 1/16: halfway down, t =
    // 8.5 gives bar 8 and brightness 0.5. A slider drag may run past either end, which the clamp
    // catches.
    const double t = static_cast<double>(P.y() - SliderRect.top()) / SliderRect.height() * 17;
    Brightness = std::clamp(1 - std::trunc(t) / 16, 0.0, 1.0);
    CentreColour = {Brightness, Brightness, Brightness};
    BuildComb();
    update();
  } else if ((DragMode == 0 || DragMode == 2) && (cell = GreyCellAt(P)) >= 0) {
    DragMode = 2;
    CombSelection = -cell - 1;
    ItemIndex = kItemMore;
    update();
  } else if ((DragMode == 0 || DragMode == 1) && (cell = CombCellAt(P)) >= 0) {
    DragMode = 1;
    CombSelection = cell + 1;
    ItemIndex = kItemMore;
    update();
  } else {
    CombSelection = 0;
    update();
  }
}

// Sets the colour on the button before the callback, so OnChange sees the new value. It does not
// hide the popup, which RGBEditChange needs while the user types.
void TColorCombButtonForm::ChooseColor(TColor C) {
  Button.SetSelectedColor(C);
  if (Button.OnChange) Button.OnChange();
  update();
}

// Commits ItemIndex and closes. c starts as clDefault, which is what the default entry reports.
// The more entry without a selected cell closes the popup and changes nothing.
void TColorCombButtonForm::CloseUp() {
  TColor c = clDefault;
  if (ItemIndex == kItemMore) {
    if (!SelectedCellColor(c)) {
      hide();
      return;
    }
  } else if (ItemIndex >= 0 && ItemIndex < kCells) {
    c = PaletteColor(ItemIndex);
  }
  ChooseColor(c);
  hide();
}

int TColorCombButtonForm::BrightnessBar() const { return Rnd(Brightness * 16); }

void TColorCombButtonForm::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  // A Qt::Popup window also receives presses made outside it; they close it without a choice.
  if (!rect().contains(p)) {
    hide();
    return;
  }
  if (Event->button() != Qt::LeftButton) return;
  leftDown_ = true;
  SetHotItem(ItemAtPoint(p));
  // SetHotItem returns early when the item was already hot, but its frame must still be redrawn as
  // pressed because leftDown_ has changed.
  update(ItemRect(HotIndex));
  if (HotIndex == kItemNone) TrackCombArea(p);
}

void TColorCombButtonForm::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  SetHotItem(ItemAtPoint(p));
  if (HotIndex != kItemNone) return;
  if (Event->buttons() & Qt::LeftButton) {
    TrackCombArea(p);
    return;
  }
  // With no button held, the boxes preview the cell under the mouse and fall back to CurrentRGB
  // elsewhere.
  int cell = -1;
  if (Expanded && (cell = GreyCellAt(p)) >= 0) ShowRGB(GreyCells[static_cast<size_t>(cell)].Color);
  else if (Expanded && (cell = CombCellAt(p)) >= 0) ShowRGB(CombCells[static_cast<size_t>(cell)].Color);
  else ShowRGB(CurrentRGB);
}

// A palette cell, the default entry or a cell reached by dragging in the comb or greys is chosen
// and closes the popup. Releasing the slider keeps it open, so a cell can be picked at the new
// brightness. The more entry expands the popup.
void TColorCombButtonForm::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  leftDown_ = false;
  // Saved before the reset, because the decision below needs to know which area the drag belonged
  // to.
  const int drag = DragMode;
  DragMode = 0;
  const int item = ItemAtPoint(Event->position().toPoint());
  if (item != kItemNone) {
    ItemIndex = item;
  } else if (!(ItemIndex == kItemMore && CombSelection != 0)) {
    update();
    return;
  }
  if (ItemIndex >= 0 || ItemIndex == kItemDefault || (ItemIndex == kItemMore && (drag == 1 || drag == 2))) {
    CloseUp();
    return;
  }
  if (item == kItemMore) {
    SetExpanded(true);
    update();
  }
}

// Arrow keys move only the hot item, starting from the committed one if none is hot; Return, Enter
// and Space commit it. The items form a ring: default entry, palette cells, more entry, and back.
// Without a default entry the ring closes between the more entry and cell 0.
void TColorCombButtonForm::keyPressEvent(QKeyEvent* Event) {
  int at = HotIndex != kItemNone ? HotIndex : ItemIndex;
  const bool withDefault = HasDefault();
  const int last = kCells - 1;
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      ItemIndex = at;
      CloseUp();
      return;
    case Qt::Key_Escape:
      hide();
      return;
    case Qt::Key_Left:
      if (at == kItemDefault) at = kItemMore;
      else if (at == kItemMore) at = last;
      else if (at == 0) at = withDefault ? kItemDefault : kItemMore;
      else if (at > 0) at = at - 1;
      else at = 0;
      break;
    case Qt::Key_Up:
      if (at == kItemMore) at = last;
      else if (at == kItemDefault) at = kItemMore;
      else if (at >= Columns) at -= Columns;
      else if (at >= 0) at = withDefault ? kItemDefault : kItemMore;
      else at = 0;
      break;
    case Qt::Key_Right:
      if (at == kItemDefault) at = 0;
      else if (at == kItemMore) at = withDefault ? kItemDefault : 0;
      else if (at >= 0 && at < last) at = at + 1;
      else if (at == last) at = kItemMore;
      else at = 0;
      break;
    case Qt::Key_Down:
      if (at == kItemMore) at = withDefault ? kItemDefault : 0;
      else if (at == kItemDefault) at = 0;
      else if (at >= 0 && at + Columns < kCells) at += Columns;
      else if (at >= 0) at = kItemMore;
      else at = 0;
      break;
    default:
      QWidget::keyPressEvent(Event);
      return;
  }
  SetHotItem(at);
}

// Runs however the popup was closed, so the next opening starts without a hot item or a
// half-finished drag. PopupClosed starts the delay that Click checks.
void TColorCombButtonForm::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  HotIndex = kItemNone;
  leftDown_ = false;
  DragMode = 0;
  Button.PopupClosed();
}

void TColorCombButtonForm::PaintItemFrame(QPainter& P, const QRect& R, int Index) {
  const QPalette& pal = palette();
  const bool selected = Index == ItemIndex, hot = Index == HotIndex;
  P.fillRect(R, selected && !hot ? pal.color(QPalette::Light) : pal.color(QPalette::Button));
  // The committed item and one being pressed look sunken, a merely hot one raised.
  if (selected || (hot && leftDown_)) {
    qDrawShadeRect(&P, R, pal, true, 1);
  } else if (hot) {
    qDrawShadeRect(&P, R, pal, false, 1);
  }
}

void TColorCombButtonForm::paintEvent(QPaintEvent*) {
  // SelectColor skips the comb for a palette colour in a collapsed popup, so the cells may not
  // exist yet at the first paint.
  if (CombCells.empty()) BuildComb();
  QPainter p(this);
  const QPalette& pal = palette();
  const int E = Edge;
  p.fillRect(rect(), pal.color(QPalette::Button));
  if (HasDefault()) {
    const QRect r = DefaultRect.adjusted(1, 1, -1, -1);
    PaintItemFrame(p, r, kItemDefault);
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(E + 1, E + 1, -E - 2, -E - 2));
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdU16String(msg::kColorDefault));
  }
  for (int i = 0; i < kCells; ++i) {
    const QRect r = PaletteCellRect(i);
    PaintItemFrame(p, r, i);
    const QRect inner = r.adjusted(2, 2, -2, -2);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Q(PaletteColor(i)));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
  }
  // The more-colours entry with its etched line and preview swatch.
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(MoreRect.left(), MoreRect.top() - 2 * E, MoreRect.right(), MoreRect.top() - 2 * E);
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(MoreRect.left(), MoreRect.top() - 2 * E + 1, MoreRect.right(), MoreRect.top() - 2 * E + 1);
  PaintItemFrame(p, MoreRect.adjusted(1, 0, -1, 0), kItemMore);
  p.setPen(pal.color(QPalette::ButtonText));
  p.drawText(MoreRect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdU16String(msg::kColorMore));
  TColor cell = 0;
  // The swatch in the more entry shows the selected comb or grey cell and stays hollow without
  // one.
  if (SelectedCellColor(cell)) {
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Q(cell));
  } else {
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
  }
  p.drawRect(PreviewRect.adjusted(0, 0, -1, -1));
  if (Expanded) PaintCombPart(p);
  // Drawn last, because the image of the comb part covers the full width and would hide the side
  // edges of the frame.
  qDrawShadePanel(&p, rect(), pal, false, 1);
}

// Paints the expanded part into an image first, whose raster engine supports the XOR mode used for
// the selection. The image spans the full width but starts at CombRect.top(), so x values carry
// over and y values are reduced by top.
void TColorCombButtonForm::PaintCombPart(QPainter& P) {
  const int top = CombRect.top();
  const int bottom = std::max(GreyRect.bottom(), SliderRect.bottom()) + 1;
  QImage image(width(), bottom - top, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Button));
  {
    QPainter b(&image);
    b.setRenderHint(QPainter::Antialiasing, false);
    b.setPen(Qt::NoPen);
    const QPoint comb(CombRect.left() + CombRadius, CombRadius);
    for (const TCombEntry& c : CombCells) {
      b.setBrush(Q(c.Color));
      b.drawPolygon(Hexagon(comb + QPoint(c.X, c.Y), HexSize / 2.0));
    }
    const QPoint grey(GreyRect.left(), GreyRect.top() - top);
    for (size_t i = 0; i < GreyCells.size(); ++i) {
      b.setBrush(Q(GreyCells[i].Color));
      b.drawPolygon(Hexagon(grey + QPoint(GreyCells[i].X, GreyCells[i].Y), i == 0 || i == 18 ? HexSize : HexSize / 2.0));
    }
    if (CombSelection != 0) {
      const bool inComb = CombSelection > 0;
      // The index is used without a range check: it relies on a selection being set only from
      // existing cells and on BuildComb keeping their number.
      const size_t i = static_cast<size_t>(inComb ? CombSelection - 1 : -CombSelection - 1);
      const TCombEntry& c = inComb ? CombCells[i] : GreyCells[i];
      const double radius = !inComb && (i == 0 || i == 18) ? HexSize : HexSize / 2.0;
      // XOR with white inverts the pixels under the outline, so it shows white on black and black
      // on white.
      b.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      b.setPen(QPen(Qt::white, 2));
      b.setBrush(Qt::NoBrush);
      b.drawPolygon(Hexagon((inComb ? comb : grey) + QPoint(c.X, c.Y), radius));
      b.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The brightness slider: 17 bars from white to black, and the pointer.
    const QRect s = SliderRect.translated(0, -top);
    const double barHeight = s.height() / 17.0;
    const int barWidth = CellSize / 2 + 1;
    b.setPen(Qt::NoPen);
    for (int i = 0; i < 17; ++i) {
      // The levels are 255, 240, 224 and so on down to 0 for the last bar.
      const int level = i == 0 ? 255 : 256 - 16 * i;
      // Each bar ends at the rounded position where the next one starts, so rounding leaves no
      // gaps between them.
      const int y0 = s.top() + Rnd(i * barHeight), y1 = s.top() + Rnd((i + 1) * barHeight);
      b.fillRect(QRect(s.left(), y0, barWidth, y1 - y0), QColor(std::min(level, 255), std::min(level, 255), std::min(level, 255)));
    }
    // Puts the tip in the middle of the bar: brightness 1 gives 16.5 - 16 = 0.5 bars from the top
    // and brightness 0 gives 16.5. This is the reverse of the mapping in TrackCombArea.
    const int tipY = s.top() + Rnd(barHeight * (16.5 - Rnd(Brightness * 16)));
    const int tipX = s.left() + s.width() / 2;
    const int length = Scale(6);
    b.setBrush(Qt::black);
    b.drawPolygon(QPolygon({QPoint(tipX, tipY), QPoint(tipX + length, tipY - length / 2),
                            QPoint(tipX + length, tipY + length / 2)}));
  }
  P.drawImage(0, top, image);
}

}  // namespace vtq
