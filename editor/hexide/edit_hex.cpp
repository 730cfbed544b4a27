/*
 * Lays out, paints and scrolls a hex view whose rows hold an offset, the bytes as hex digits and
 * the same bytes as text. Measuring the font gives the cell size, TextBoundsChanged turns it into
 * a row layout, and hit testing, caret rectangles and painting work from that layout. Data
 * notifications record undo first, then shift carets, selections and remembered offsets, then
 * repaint. Layout, scroll and dirty-row state is kept per view, main and alternate; rows painted
 * while an update is open are gathered as a dirty range for FlushUpdates to draw.
 */
#include "editor/hexide/edit_hex.h"

#include <QWidget>
#include <algorithm>

#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"
#include "text/codepages.h"
#include "text/encodings.h"

namespace vtq {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
constexpr char16_t kMiddleDot = 0x00B7;

// Division rounding towards minus infinity (points left of or above a view).
int32_t FloorDiv(int32_t A, int32_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// Yields the dots per inch of the view along one axis; a null view or one that is not a QWidget
// counts as 96, so scaling between two such views changes nothing.
int32_t ViewResolution(IKVEditorView* View, bool Vertical) {
  if (auto* w = dynamic_cast<QWidget*>(View)) return Vertical ? w->logicalDpiY() : w->logicalDpiX();
  return 96;
}

// Rounds halves away from zero: 3 from 96 to 144 dpi is 4.5 and becomes 5, and -3 becomes -5. The
// product is formed in double, so it cannot overflow int32_t before the division. An unusable
// resolution leaves the value as it is.
int32_t ScaleRounded(int32_t Value, int32_t From, int32_t To) {
  if (From <= 0 || To <= 0 || From == To) return Value;
  const double v = static_cast<double>(Value) * To / From;
  return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace

// --- Positions and ranges ---

std::unique_ptr<TCaretPos> THexCaretPos::Clone() const {
  return std::make_unique<THexCaretPos>(Offset, InHex, SecondDigit);
}

bool THexCaretPos::Equals(const TCaretPos& Other) const {
  auto* o = dynamic_cast<const THexCaretPos*>(&Other);
  return o && o->Offset == Offset && o->InHex == InHex && o->SecondDigit == SecondDigit;
}

// The returned position belongs to the range and is refreshed from From on each call. It is a
// snapshot: writing to it does not move the range, and the next call overwrites it. Callers must
// neither delete it nor keep it beyond the range's life.
TCaretPos* THexSelectionRange::GetFrom() const {
  FromPos->Offset = From;
  return FromPos.get();
}

TCaretPos* THexSelectionRange::GetTo() const {
  ToPos->Offset = To;
  return ToPos.get();
}

std::unique_ptr<TSelectionRange> THexSelectionRange::Clone() const {
  return std::make_unique<THexSelectionRange>(From, To);
}

// The three containment tests differ at the ends. For a range 4..8 this one accepts positions 4 to
// 8, since a caret may stand at either edge; ContainsOffset accepts bytes 4 to 7, and
// ContainsOffsetInside only 5 to 7. An empty range contains nothing in any of them.
bool THexSelectionRange::Contains(const TCaretPos& Pos) const {
  auto* p = dynamic_cast<const TLinearCaretPos*>(&Pos);
  return !IsEmpty() && p && Lower() <= p->Offset && p->Offset <= Upper();
}

bool THexSelectionRange::ContainsOffset(int32_t Pos) const { return !IsEmpty() && Lower() <= Pos && Pos < Upper(); }

bool THexSelectionRange::ContainsOffsetInside(int32_t Pos) const {
  return !IsEmpty() && Lower() < Pos && Pos < Upper();
}

// Direction counts here: 4..8 and 8..4 cover the same bytes but are not equal, because the moving
// end differs. ContainsRange compares the ordered ends and so ignores direction.
bool THexSelectionRange::Equals(const TSelectionRange& Other) const {
  auto* o = dynamic_cast<const THexSelectionRange*>(&Other);
  return o && o->From == From && o->To == To;
}

bool THexSelectionRange::ContainsRange(const TSelectionRange& Other) const {
  auto* o = dynamic_cast<const THexSelectionRange*>(&Other);
  return o && Lower() <= o->Lower() && Upper() >= o->Upper();
}

// --- Construction ---

TKVEditorHex::TKVEditorHex(IKVEditorView* AView) {
  Carets[avMain] = std::make_unique<THexCaretPos>(0, false, false);
  Selections[avMain] = std::make_unique<THexSelectionRange>();
  SearchRange = std::make_unique<THexSelectionRange>();
  Views[avMain] = AView;
  View = AView;
  OffsetDigits = 8;
  if (AView && AView->HasWindow()) {
    FontChanged();
  } else {
    // Without a window nothing can be measured, so the layout for 8 bytes is set by hand: 25 hex
    // cells, 8 text cells, and 8 offset digits plus 2 blanks make 43. BytesPerRow must be non-zero
    // from the start, because row computations divide by it.
    BytesPerRow[avMain] = 8;
    HexChars[avMain] = 25;
    TextChars[avMain] = 8;
    CharsPerRow[avMain] = OffsetDigits + 35;
    MaxHorScrollChars[avMain] = 0;
  }
  Options = TKVEditorOptions{editCopyActiveLine, editCtrlScroll};
}

TKVEditorHex::~TKVEditorHex() {
  View = nullptr;
  Views = {};
}

// Null when no view is attached as well as when the attached one is not a Qt editor view; the
// painting methods test the result and then do nothing.
TKVEditorBaseView* TKVEditorHex::QtViewOf(TAlternateView AV) const {
  return dynamic_cast<TKVEditorBaseView*>(Views[AV]);
}

TRect TKVEditorHex::TextRect(TAlternateView AV) const {
  return Views[AV] ? Views[AV]->GetClientRect() : TRect{};
}

void TKVEditorHex::UpdateTextBounds(IKVEditorView* AView) {
  if (AView) AView->SetTextBounds(AView->GetClientRect());
}

// Spacing is stored in pixels, so it is rescaled by the ratio of the two views' resolutions: 4
// extra pixels at 96 dpi become 6 at 144 dpi. FontChanged comes last because it measures with the
// values copied above.
void TKVEditorHex::CopySettingsTo(TKVEditorHex& Clone, IKVEditorView* AView) const {
  Clone.Options = Options;
  Clone.FixedBytesPerRow = FixedBytesPerRow;
  const int32_t fromY = ViewResolution(View, true), fromX = ViewResolution(View, false);
  Clone.ExtraFontHeight = ScaleRounded(ExtraFontHeight, fromY, ViewResolution(AView, true));
  Clone.ExtraLineSpacing = ScaleRounded(ExtraLineSpacing, fromY, ViewResolution(AView, true));
  Clone.ExtraFontWidth = ScaleRounded(ExtraFontWidth, fromX, ViewResolution(AView, false));
  Clone.FontChanged();
}

std::unique_ptr<TKVViewableEditor> TKVEditorHex::CloneSettingsForView(IKVEditorView* AView) {
  auto clone = std::make_unique<TKVEditorHex>(AView);
  CopySettingsTo(*clone, AView);
  return clone;
}

std::unique_ptr<TKVViewableEditor> TKVEditorHex::CloneForView(IKVEditorView* AView) {
  auto clone = CloneSettingsForView(AView);
  // Shared, without listening: the clone must not outlive an edit.
  static_cast<TKVEditorHex*>(clone.get())->Data = Data;
  return clone;
}

// A count above zero fixes the row length; zero or less lets TextBoundsChanged fit the rows to the
// window width. Both views are laid out again, and a caret that was visible stays so.
void TKVEditorHex::SetBytesPerRow(int32_t Count) {
  if (FixedBytesPerRow == Count) return;
  FixedBytesPerRow = Count;
  RelayoutViews();
}

void TKVEditorHex::SetSpacing(int32_t AExtraFontHeight, int32_t AExtraLineSpacing, int32_t AExtraFontWidth) {
  // Within the text editor's bounds, so that line heights and cell widths
  // stay far from overflow whatever a caller hands in.
  AExtraFontHeight = std::clamp(AExtraFontHeight, -TKVEditorText::kMaxExtraSpacing, TKVEditorText::kMaxExtraSpacing);
  AExtraLineSpacing = std::clamp(AExtraLineSpacing, 0, TKVEditorText::kMaxExtraSpacing);
  AExtraFontWidth = std::clamp(AExtraFontWidth, -TKVEditorText::kMaxExtraSpacing, TKVEditorText::kMaxExtraSpacing);
  if (ExtraFontHeight == AExtraFontHeight && ExtraLineSpacing == AExtraLineSpacing &&
      ExtraFontWidth == AExtraFontWidth)
    return;
  // A font change is already running, so the values are only stored and the pending flag makes
  // EndFontChange measure again. Outside a font change the method opens one itself around the same
  // assignments and measures at once.
  if (InFontChange) {
    ExtraFontHeight = AExtraFontHeight;
    ExtraLineSpacing = AExtraLineSpacing;
    ExtraFontWidth = AExtraFontWidth;
    FontRemeasurePending = true;
    return;
  }
  BeginFontChange();
  ExtraFontHeight = AExtraFontHeight;
  ExtraLineSpacing = AExtraLineSpacing;
  ExtraFontWidth = AExtraFontWidth;
  UpdateFallbackFonts();
  EndFontChange();
}

// --- Measuring and layout ---

void TKVEditorHex::FontChanged() {
  InFontChange = true;
  UpdateFallbackFonts();
  InFontChange = false;
}

// Measures again only if spacing was altered while the change was open. The flag InFontChange
// falls after that measuring, so a SetSpacing call arriving during it is still stored rather than
// starting a nested change.
void TKVEditorHex::EndFontChange() {
  if (FontRemeasurePending) UpdateFallbackFonts();
  InFontChange = false;
}

void TKVEditorHex::UpdateFallbackFonts() {
  FontRemeasurePending = false;
  // Needs a window on the main view and, if an alternate view is attached, on that one too.
  // Otherwise the old cell size stays, and while that is still unset the layout and painting
  // methods return early.
  if (!ViewHasWindow(avMain) || (Views[avAlternate] && !Views[avAlternate]->HasWindow())) return;
  TKVEditorBaseView* v = QtViewOf(ActiveView);
  if (!v) v = QtViewOf(avMain);
  if (!v) return;
  const bool bold = v->ViewFont().bold(), italic = v->ViewFont().italic();
  const int style = FontStyleIndex(bold, italic);
  TFontMetricsArray* widths = v->GetCharWidths(bold, italic);
  int32_t width = 0;
  // One cell width serves the whole row, so it is the widest of the sixteen hex digits. A width
  // missing from the font's table (zero) is measured directly instead.
  for (const char16_t* p = kHexDigits; *p; ++p) {
    const int32_t w = widths && widths->Get(*p) ? widths->Get(*p) : v->MeasureChar(style, *p);
    width = std::max(width, w);
  }
  // The extra width is taken only if more than 3 pixels remain. With digits 8 wide, -4 gives 4,
  // but -5 would give 3 and is ignored, leaving 8. The height below follows the same rule.
  if (ExtraFontWidth > 3 - width) width += ExtraFontWidth;
  CharWidth = width;
  int32_t height = v->TextExtent(u"0123456789ABCDEFJjYy_").height();
  if (ExtraFontHeight > 3 - height) height += ExtraFontHeight;
  LineHeight = height;
  TextBoundsChanged(avMain);
  if (Views[avAlternate]) TextBoundsChanged(avAlternate);
}

// Recomputes how many rows and bytes fit into the view and then restores the scroll position. It
// must run after each change of window size, cell size or row length, since hit testing and
// painting read the values stored here.
void TKVEditorHex::TextBoundsChanged(TAlternateView AV) {
  if (!Views[AV] || LineHeight == 0 || CharWidth <= 0) return;
  const TRect r = TextRect(AV);
  const int32_t w = r.Width(), h = r.Height();
  RowsPerPage[AV] = std::max(h / RowPitch(), 1);
  // Taken before BytesPerRow changes, so that the same bytes stay at the top. Row 10 at 16 bytes
  // starts at offset 160; if the row shrinks to 8 bytes, the view goes to row 20.
  const int32_t firstShown = TopLine[AV] * BytesPerRow[AV];
  if (FixedBytesPerRow > 0) {
    const int32_t n = FixedBytesPerRow;
    BytesPerRow[AV] = n;
    // Each byte takes two digits and a blank, and each started group of eight one more blank: 16
    // bytes need 48 + 2 = 50 cells, 10 bytes need 30 + 2 = 32.
    HexChars[AV] = 3 * n + (n + 7) / 8;
    TextChars[AV] = n;
  } else {
    // A group of eight bytes costs 25 hex cells and 8 text cells, 33 together. In a window of 100
    // cells 90 remain after the offset column, which holds two groups, hence 16 bytes. A narrower
    // window still gets 8 bytes and scrolls sideways.
    const int32_t space = w / CharWidth - OffsetDigits - 2;
    BytesPerRow[AV] = std::max(space / 33 * 8, 8);
    HexChars[AV] = BytesPerRow[AV] / 8 * 25;
    TextChars[AV] = BytesPerRow[AV];
  }
  CharsPerRow[AV] = HexChars[AV] + TextChars[AV] + OffsetDigits + 2;
  MaxHorScrollChars[AV] = std::max(CharsPerRow[AV] - w / CharWidth, 0);
  HorScrollChars[AV] = std::min(HorScrollChars[AV], MaxHorScrollChars[AV]);
  if (DataSize() > 0) {
    BeginUpdate();
    const int32_t oldTop = TopLine[AV];
    // The active view, or any view without synchronisation, keeps its own first byte. A
    // synchronised inactive view is placed from the active one instead: setting that view's
    // unchanged top row again recomputes this one's.
    if (AV == ActiveView || ViewSync == 0) {
      SetTopLine(AV, firstShown / BytesPerRow[AV]);
    } else {
      const TAlternateView other = AV == avMain ? avAlternate : avMain;
      SetTopLine(other, TopLine[other]);
    }
    // SetTopLineOnly returns early when the row number stays the same, yet the row contents may
    // have changed with the layout, so the repaint is requested here.
    if (TopLine[AV] == oldTop && ViewHasWindow(AV)) {
      RepaintView(AV);
      InvalidateView(AV);
    }
    EndUpdateNoScroll();
  }
  Views[AV]->SetTextBounds(r);
}

void TKVEditorHex::RelayoutViews() {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    // Visibility has to be asked before the new layout is computed; afterwards the caret may lie
    // in another row and the answer would concern the wrong state.
    const bool visible = CharWidth > 0 && IsCaretVisible(av);
    TextBoundsChanged(av);
    if (visible) ScrollCaretIntoView(av);
  }
}

int32_t TKVEditorHex::GetOptimalHeight(TAlternateView AV) {
  if (DataSize() <= 0) return 2 * LineHeight;
  const int32_t rows = (DataSize() + BytesPerRow[AV] - 1) / BytesPerRow[AV];
  return LineHeight * (rows + 1);
}

bool TKVEditorHex::IsInTextArea(int32_t X, int32_t Y, TAlternateView AV, bool) {
  return TextRect(AV).Contains({X, Y});
}

// The range is half open, and its end is cut at the data size, so a last row with 5 of 16 bytes
// gives a range of length 5. Row itself is not checked against the last row.
void TKVEditorHex::GetRowRangeInView(int32_t Row, int32_t& From, int32_t& To, TAlternateView AV) {
  From = Row * BytesPerRow[AV];
  To = std::min((Row + 1) * BytesPerRow[AV], DataSize());
}

void TKVEditorHex::GetRowRangeAtInView(int32_t Offset, int32_t& From, int32_t& To, TAlternateView AV) {
  GetRowRangeInView(Offset / BytesPerRow[AV], From, To, AV);
}

// --- Positions ---

std::unique_ptr<TCaretPos> TKVEditorHex::PositionFromPoint(int32_t X, int32_t Y, TAlternateView AV, bool Exact,
                                                           bool) {
  // With Exact, a point outside the cells gives null; without it, the point is drawn to the
  // nearest row and byte. The flag failed collects the cases where such a correction was needed,
  // so both modes share one path.
  if (!Views[AV] || CharWidth <= 0 || RowPitch() <= 0) return nullptr;
  const TRect r = TextRect(AV);
  bool failed = false;
  if (Y < r.Top) {
    failed = true;
    Y = r.Top;
  } else if (Y >= r.Bottom) {
    failed = true;
    Y = r.Bottom;
  }
  // The minimum lets the row reach RowsPerPage, one beyond the fully visible rows, because a
  // partly visible row at the bottom can be clicked as well.
  int32_t row = std::min((Y - r.Top) / RowPitch(), RowsPerPage[AV]) + TopLine[AV];
  if (row > LastRow(AV)) {
    failed = true;
    row = LastRow(AV);
  }
  // Rounds down so that a point just left of the view counts as cell -1 and not 0. The result is
  // relative to the first hex cell, after the offset digits and their two blanks.
  int32_t c = FloorDiv(X - r.Left, CharWidth) + HorScrollChars[AV] - OffsetDigits - 2;
  if (c < 0) {
    failed = true;
    c = 0;
  }
  const int32_t n = BytesPerRow[AV];
  bool inHex = true, second = false;
  int32_t byte = 0;
  if (c < HexChars[AV] - 2) {
    // The blank after a byte counts for the next byte. Cells 0 and 1 are the digits of byte 0,
    // cell 2 gives (2 + 1) / 3 = 1, and cells 23 and 24 both give 8, the first byte of the next
    // group. The second digit is meant where the remainder by 3 is 1, as in cells 1 and 4.
    byte = (c % 25 + 1) / 3 + (c / 25) * 8;
    second = (c % 25) % 3 == 1;
  } else if (c == HexChars[AV] - 2) {
    byte = n;
  } else {
    inHex = false;
    int32_t t = c - HexChars[AV];
    if (t < 0) {
      failed = true;
      t = 0;
    }
    if (t > n) failed = true;
    byte = std::min(t, n);
  }
  if (failed && Exact) return nullptr;
  int32_t offset = row * n + byte;
  // A click into the blank part of the last row lands beyond the data. The position after the last
  // byte is still valid, but it has no second digit.
  if (offset > DataSize()) {
    if (Exact) return nullptr;
    offset = DataSize();
    second = false;
  }
  return std::make_unique<THexCaretPos>(offset, inHex, second);
}

// Maps a point to a byte as PositionFromPoint does, but corrects instead of failing and moves the
// caret straight away. Both blanks between the hex and text columns count as the end of the row on
// the hex side.
void TKVEditorHex::CaretToPoint(int32_t X, int32_t Y) {
  const TAlternateView av = ActiveView;
  if (DataSize() <= 0 || !Views[av] || CharWidth <= 0 || RowPitch() <= 0) return;
  const TRect r = TextRect(av);
  Y = std::clamp(Y, r.Top, r.Bottom);
  const int32_t row = std::min(std::min((Y - r.Top) / RowPitch(), RowsPerPage[av]) + TopLine[av], LastRow(av));
  const int32_t c = std::max(FloorDiv(X - r.Left, CharWidth) + HorScrollChars[av] - OffsetDigits - 2, 0);
  const int32_t n = BytesPerRow[av];
  bool inHex = true, second = false;
  int32_t byte;
  if (c < HexChars[av] - 2) {
    byte = (c % 25 + 1) / 3 + (c / 25) * 8;
    second = (c % 25) % 3 == 1;
  } else if (c < HexChars[av]) {
    byte = n;
  } else {
    inHex = false;
    byte = std::min(c - HexChars[av], n);
  }
  int32_t offset = row * n + byte;
  if (offset > DataSize()) {
    offset = DataSize();
    second = false;
  }
  MoveCaret(offset, inHex, second, av);
}

TRect TKVEditorHex::CaretRectFromPosition(const TCaretPos* Pos, TAlternateView AV, uint8_t& Direction) {
  Direction = 0;
  auto* p = dynamic_cast<const THexCaretPos*>(Pos);
  // Gives an empty rectangle for a position of another kind or a missing view. The result is not
  // clipped: a caret scrolled out of view gets coordinates outside the text area, which
  // ScrollCaretIntoView relies on.
  if (!p || !Views[AV]) return {};
  const TRect r = TextRect(AV);
  const int32_t n = BytesPerRow[AV];
  const int32_t c = p->Offset % n;
  int32_t cell;
  // With 16 bytes per row, offset 9 in hex lies at cell 8 + 27 + 1 + 2 = 38, where the 1 is the
  // extra blank between the groups. In the text column it is 50 + 8 + 9 + 2 = 69.
  if (p->InHex) cell = OffsetDigits + 3 * c + c / 8 + 2 + (p->SecondDigit ? 1 : 0);
  else cell = HexChars[AV] + OffsetDigits + c + 2;
  const int32_t left = r.Left - HorScrollChars[AV] * CharWidth + cell * CharWidth;
  const int32_t top = (p->Offset / n - TopLine[AV]) * RowPitch() + r.Top;
  return {left, top, left + CharWidth - 1, top + LineHeight - 1};
}

TRect TKVEditorHex::GetSelectionRect(TAlternateView AV) {
  if (!Selections[AV]) return {};
  const THexSelectionRange& s = *Selections[AV];
  uint8_t d;
  const THexCaretPos lower(s.Lower(), true, false), upper(s.Upper(), false, false);
  const TRect a = CaretRectFromPosition(&lower, AV, d);
  const TRect b = CaretRectFromPosition(&upper, AV, d);
  TRect out{a.Left, a.Top, b.Right, b.Bottom};
  const int32_t n = BytesPerRow[AV];
  // A selection over several rows has no single left and right edge, so the whole width of the
  // column that holds the caret is used. Within one row the rectangle runs from the lower end in
  // hex to the upper end in text.
  if (s.Lower() / n != s.Upper() / n) {
    const int32_t x0 = TextRect(AV).Left - HorScrollChars[AV] * CharWidth;
    if (Carets[AV]->InHex) {
      out.Left = x0 + (OffsetDigits + 2) * CharWidth;
      out.Right = out.Left + HexChars[AV] * CharWidth;
    } else {
      out.Left = x0 + (OffsetDigits + HexChars[AV] + 2) * CharWidth;
      out.Right = out.Left + n * CharWidth;
    }
  }
  return out;
}

// --- Carets ---

void TKVEditorHex::MoveCaret(int32_t Offset, bool InHex, bool SecondDigit, TAlternateView AV) {
  // The caret setters, mouse placement and the data notifications all come through here, which
  // keeps two rules in one place: the offset lies in 0..DataSize(), the end included, and
  // SecondDigit is set only on the hex side.
  if (!Carets[AV]) return;
  Offset = std::clamp(Offset, 0, DataSize());
  THexCaretPos& c = *Carets[AV];
  const int32_t oldRow = c.Offset / BytesPerRow[AV];
  {
    // The block bounds the life of the undo step, so it covers just the assignment and is finished
    // before CaretMoved runs.
    TCaretUndoStep step(*this, false);
    c.Offset = Offset;
    c.InHex = InHex;
    c.SecondDigit = SecondDigit && InHex;
  }
  if (AV == ActiveView) CaretMoved();
  if (DataSize() > 0 && ViewHasWindow(AV)) {
    const int32_t newRow = Offset / BytesPerRow[AV];
    auto visible = [&](int32_t Row) {
      return Row >= TopLine[AV] && Row <= TopLine[AV] + RowsPerPage[AV] && Row <= LastRow(AV);
    };
    // The caret's row has its own colours, so the row left and the row entered are both painted.
    // When the caret stays in its row, one painting is enough.
    if (visible(oldRow)) PaintRows(oldRow, oldRow, AV);
    if (newRow != oldRow && visible(newRow)) PaintRows(newRow, newRow, AV);
  }
}

void TKVEditorHex::SetCaret(const TCaretPos* Pos) {
  auto* p = dynamic_cast<const THexCaretPos*>(Pos);
  if (!p || p == Carets[ActiveView].get() || p->Equals(*Carets[ActiveView])) return;
  MoveCaret(p->Offset, p->InHex, p->SecondDigit, ActiveView);
}

void TKVEditorHex::SetCaretAlternate(const TCaretPos* Pos) {
  const TAlternateView other = ActiveView == avMain ? avAlternate : avMain;
  if (!Carets[other]) return;
  const THexCaretPos* p = Pos ? dynamic_cast<const THexCaretPos*>(Pos) : Carets[ActiveView].get();
  if (!p) return;
  MoveCaret(p->Offset, p->InHex, p->SecondDigit, other);
}

void TKVEditorHex::SetCaretOffsetInView(TAlternateView AV, int32_t Offset) {
  if (!Carets[AV]) return;
  MoveCaret(Offset, Carets[AV]->InHex, Carets[AV]->SecondDigit, AV);
}

void TKVEditorHex::SetCaretSide(bool InHex) {
  const THexCaretPos& c = ActiveCaret();
  MoveCaret(c.Offset, InHex, InHex && c.SecondDigit, ActiveView);
}

void TKVEditorHex::SetCaretSecondDigit(bool Second) {
  const THexCaretPos& c = ActiveCaret();
  MoveCaret(c.Offset, c.InHex, Second && c.InHex, ActiveView);
}

// While an update is open the rectangle is not computed, since scroll and layout may still change;
// FlushUpdates does it. With PlaceCaret false the rectangle is only stored and the caller hands it
// to the view.
void TKVEditorHex::UpdateCaret(TAlternateView AV, bool PlaceCaret) {
  if (UpdateCount > 0 || CharWidth <= 0 || !Carets[AV] || !Views[AV]) return;
  uint8_t d;
  CaretRect[AV] = CaretRectFromPosition(Carets[AV].get(), AV, d);
  if (PlaceCaret)
    if (auto* v = QtViewOf(AV)) v->SetCaretRect(CaretRect[AV], 0);
}

void TKVEditorHex::SetActiveView(TAlternateView AV) {
  if (AV == ActiveView || !Views[AV]) return;
  // Recorded before ActiveView changes, because the undo item takes the state of the view being
  // left first and that of the view being entered second.
  if (CanRecordUndo())
    Undo->AddUndoItem(std::make_unique<TKVEditorUndoSetActiveView>(
        this, Carets[ActiveView].get(), Carets[AV].get(), Selections[ActiveView].get(), Selections[AV].get(),
        ActiveView, AV));
  const TAlternateView old = ActiveView;
  ActiveView = AV;
  View = Views[AV];
  // Each view has its own caret and selection, so switching views can change what the active ones
  // are. The notices go out only if they differ, and two empty selections count as equal wherever
  // they lie.
  if (!Carets[old]->Equals(*Carets[AV])) CaretMoved();
  if ((!Selections[old]->IsEmpty() || !Selections[AV]->IsEmpty()) && !Selections[old]->Equals(*Selections[AV]))
    SelectionMoved();
}

// --- Selections ---

bool TKVEditorHex::HasSelectionAlternate() {
  const TAlternateView other = ActiveView == avMain ? avAlternate : avMain;
  return Selections[other] && !Selections[other]->IsEmpty();
}

void TKVEditorHex::SelectOffsetsInView(int32_t From, int32_t To, bool, TAlternateView AV) {
  if (!Selections[AV]) return;
  THexSelectionRange& s = *Selections[AV];
  From = std::clamp(From, 0, DataSize());
  To = std::clamp(To, 0, DataSize());
  // Offsets are compared after clamping, so a request beyond the data that ends in the present
  // selection causes no undo step, painting or notice. The order of From and To is kept, as it
  // tells the direction of the selection.
  if (s.From == From && s.To == To) return;
  const int32_t ol = s.Lower(), ou = s.Upper();
  {
    TCaretUndoStep step(*this, true);
    s.From = From;
    s.To = To;
  }
  PaintSelectionChange(ol, ou, s.Lower(), s.Upper(), AV);
  if (AV == ActiveView) SelectionMoved();
}

void TKVEditorHex::SetSelection(const TSelectionRange* Range) {
  if (!Range || Range == Selections[ActiveView].get()) return;
  SelectOffsetsInView(static_cast<TLinearCaretPos*>(Range->GetFrom())->Offset,
                      static_cast<TLinearCaretPos*>(Range->GetTo())->Offset, false, ActiveView);
}

void TKVEditorHex::SetSelectionAlternate(const TSelectionRange* Range) {
  const TAlternateView other = ActiveView == avMain ? avAlternate : avMain;
  if (!Selections[other]) return;
  if (!Range) {
    SelectOffsetsInView(ActiveSelection().From, ActiveSelection().To, false, other);
    return;
  }
  SelectOffsetsInView(static_cast<TLinearCaretPos*>(Range->GetFrom())->Offset,
                      static_cast<TLinearCaretPos*>(Range->GetTo())->Offset, false, other);
}

void TKVEditorHex::Select(const TCaretPos* From, const TCaretPos* To, bool) {
  auto* f = dynamic_cast<const TLinearCaretPos*>(From);
  auto* t = dynamic_cast<const TLinearCaretPos*>(To);
  if (f && t) SelectOffsetsInView(f->Offset, t->Offset, false, ActiveView);
}

void TKVEditorHex::SetSearchRange(const TSelectionRange* Range) {
  if (!Range || Range == SearchRange.get()) return;
  // The active selection passed as its own object goes through SelectionToSearchRange; other
  // ranges are copied by value, so the caller keeps its range. The old ends are saved first, as
  // PaintSelectionChange needs both states.
  if (Range == Selections[ActiveView].get()) {
    SelectionToSearchRange();
    return;
  }
  const int32_t ol = SearchRange->Lower(), ou = SearchRange->Upper();
  SearchRange->From = static_cast<TLinearCaretPos*>(Range->GetFrom())->Offset;
  SearchRange->To = static_cast<TLinearCaretPos*>(Range->GetTo())->Offset;
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av]) PaintSelectionChange(ol, ou, SearchRange->Lower(), SearchRange->Upper(), av);
}

std::unique_ptr<TKVEditorData> TKVEditorHex::SelectedData() {
  if (!HasSelection() || !Data) return nullptr;
  return Data->CopyRange(ActiveSelection().Lower(), ActiveSelection().Upper());
}

// --- Painting ---

std::u16string TKVEditorHex::RowText(int32_t, const TBytes& Bytes, TAlternateView AV) const {
  // Starts with a row of blanks, so a short last row keeps its full width and PaintRowRuns can cut
  // pieces from it without checking how many bytes exist.
  std::u16string s(static_cast<size_t>(HexChars[AV] + TextChars[AV]), u' ');
  const EncodingId single = DefaultSingleByteEncoding();
  for (size_t i = 0; i < Bytes.size() && static_cast<int32_t>(i) < BytesPerRow[AV]; ++i) {
    const uint8_t b = Bytes[i];
    // Byte 9 has its digits at cells 28 and 29: three cells for each byte before it and one for
    // the group gap. CaretRectFromPosition uses the same formula, and the two must stay in step.
    const size_t cell = 3 * i + i / 8;
    s[cell] = kHexDigits[b >> 4];
    s[cell + 1] = kHexDigits[b & 15];
    s[static_cast<size_t>(HexChars[AV]) + i] = b < 0x20 ? kMiddleDot : SingleByteDecode(single, b);
  }
  return s;
}

void TKVEditorHex::PaintRows(int32_t First, int32_t Last, TAlternateView AV) {
  // During an update nothing is drawn; the rows are merged into the dirty range. An empty range is
  // INT32_MAX to -1, so the minimum and maximum work from the first row on.
  if (UpdateCount > 0) {
    DirtyFrom[AV] = std::min(DirtyFrom[AV], First);
    DirtyTo[AV] = std::max(DirtyTo[AV], Last);
    return;
  }
  TKVEditorBaseView* v = QtViewOf(AV);
  if (!v || CharWidth <= 0 || LineHeight <= 0 || !Carets[AV]) return;
  // Rows still marked dirty are drawn along with the requested ones, limited to what the view
  // shows, and the mark is then cleared. Without this, clearing it would lose them.
  if (DirtyFrom[AV] < First) First = std::max(DirtyFrom[AV], TopLine[AV]);
  if (DirtyTo[AV] > Last) Last = std::min({DirtyTo[AV], LastRow(AV), TopLine[AV] + RowsPerPage[AV]});
  DirtyFrom[AV] = INT32_MAX;
  DirtyTo[AV] = -1;
  if (Last < First) return;
  const THexSelectionRange& sel = *Selections[AV];
  const int32_t s1 = sel.IsEmpty() ? -1 : sel.Lower(), s2 = sel.IsEmpty() ? -1 : sel.Upper();
  const bool search = AV == ActiveView && !SearchRange->IsEmpty();
  const int32_t q1 = search ? SearchRange->Lower() : -1, q2 = search ? SearchRange->Upper() : -1;
  const int32_t n = BytesPerRow[AV], size = DataSize(), pitch = RowPitch();
  const TRect r = TextRect(AV);
  const int32_t yFirst = (First - TopLine[AV]) * pitch + r.Top;
  // When the last row of data is included, the area reaches down to the bottom of the view, so the
  // empty space under the data is filled too.
  const int32_t yBottom =
      Last >= LastRow(AV) ? r.Bottom : std::min(r.Bottom, (Last - TopLine[AV]) * pitch + LineHeight + r.Top);
  const TRect area{r.Left, yFirst, r.Right, yBottom};
  v->PaintRect(area);
  const TTextStyle style = static_cast<TTextStyle>(FontStyleIndex(v->ViewFont().bold(), v->ViewFont().italic()));
  const int32_t x0 = r.Left - HorScrollChars[AV] * CharWidth;
  const int32_t caret = Carets[AV]->Offset;
  PosKVEdit cursor;
  // The position is looked up once for the first row; NextByte then advances it, and the rows are
  // read one after another. The loop must therefore read each row's bytes even if it were not to
  // draw them.
  if (Data && size > 0) cursor = Data->PosAt(std::min(First * n, size));
  int32_t y = yFirst;
  TBytes bytes;
  for (int32_t row = First; row <= Last; ++row) {
    const int32_t o = row * n;
    const bool caretOnRow = o <= caret && caret < o + n;
    const int32_t count = std::min(n, size - o);
    bytes.clear();
    for (int32_t i = 0; i < count; ++i) bytes.push_back(Data->NextByte(cursor));
    const std::u16string text = RowText(o, bytes, AV);
    TColor tc, bc;
    v->GetTextColors(false, false, caretOnRow, tc, bc);
    std::u16string offset(static_cast<size_t>(OffsetDigits) + 2, u' ');
    // Digits come out highest first by shifting four bits less each time. Row 26 at 16 bytes
    // starts at 416, which shows as 000001A0.
    for (int32_t d = 0; d < OffsetDigits; ++d)
      offset[static_cast<size_t>(d)] = kHexDigits[(static_cast<uint32_t>(o) >> (4 * (OffsetDigits - 1 - d))) & 15];
    v->DrawTextWidths({x0, y}, {(OffsetDigits + 2) * CharWidth, LineHeight}, offset, tc, bc, style, CharWidth);
    PaintRowExtras(row, {x0, y}, AV);
    PaintRowRuns(text, {x0, y}, o, s1, s2, q1, q2, caretOnRow, AV);
    const int32_t bottom = std::min(y + LineHeight, yBottom);
    const int32_t gapLeft = x0 + (OffsetDigits + HexChars[AV]) * CharWidth;
    v->FillRect({gapLeft, y, gapLeft + 2 * CharWidth, bottom}, bc);
    const int32_t rowRight = x0 + CharsPerRow[AV] * CharWidth;
    if (rowRight < area.Right) v->FillRect({rowRight, y, area.Right, bottom}, bc);
    // The spacing between rows.
    if (ExtraLineSpacing > 0) v->FillRect({area.Left, y + LineHeight, area.Right, std::min(y + pitch, yBottom)},
                                          v->ViewColor);
    y += pitch;
  }
  if (y < area.Bottom) v->FillRect({area.Left, y, area.Right, area.Bottom}, v->ViewColor);
  v->AfterPaint();
}

void TKVEditorHex::PaintRowRuns(const std::u16string& RowText, TPoint Origin, int32_t RowOffset, int32_t Sel1,
                                int32_t Sel2, int32_t Search1, int32_t Search2, bool CaretOnRow, TAlternateView AV) {
  TKVEditorBaseView* v = QtViewOf(AV);
  if (!v) return;
  const int32_t n = BytesPerRow[AV], o = RowOffset, caret = Carets[AV]->Offset;
  const TTextStyle style = static_cast<TTextStyle>(FontStyleIndex(v->ViewFont().bold(), v->ViewFont().italic()));
  const int32_t textBottom = TextRect(AV).Bottom;
  int32_t j = 0;
  while (j < n) {
    const int32_t p = o + j;
    const bool inSel = Sel1 <= p && p < Sel2;
    const bool inSearch = Search1 <= p && p < Search2;
    int32_t e = n;
    if (p == caret) {
      e = j + 1;
    } else {
      for (int32_t b : {Sel1, Sel2, Search1, Search2, caret})
        if (b > p && b < o + n) e = std::min(e, b - o);
    }
    TColor tc, bc;
    if (p == caret) {
      tc = v->BracketTextColors[0] == clDefault ? v->FontColor : v->BracketTextColors[0];
      bc = v->BracketBackColors[0] == clDefault ? v->ViewColor : v->BracketBackColors[0];
    } else {
      v->GetTextColors(inSel, inSearch, CaretOnRow, tc, bc);
    }
    const int32_t c1 = 3 * j + j / 8;
    // Counts the cells from the first digit of byte j to the last digit of byte e - 1. For bytes 3
    // to 9 that is 21 + 1 - 0 - 1 = 21, the 1 being the group gap inside the run; the blank after
    // the run is left to the next one.
    const int32_t span = 3 * (e - j) + (e - 1) / 8 - j / 8 - 1;
    v->DrawTextWidths({Origin.X + (OffsetDigits + 2 + c1) * CharWidth, Origin.Y}, {span * CharWidth, LineHeight},
                      RowText.substr(static_cast<size_t>(c1), static_cast<size_t>(span)), tc, bc, style, CharWidth);
    if (j > 0) {
      const int32_t blanks = j % 8 == 0 ? 2 : 1;
      TColor btc, bbc;
      // The blank before a run is coloured as selected only if the bytes on both sides of it are,
      // hence Sel1 < p and not <=. The selection thus starts at a digit and not at the gap before
      // it.
      v->GetTextColors(Sel1 < p && p < Sel2, Search1 < p && p < Search2, CaretOnRow, btc, bbc);
      const int32_t left = Origin.X + (OffsetDigits + 2 + c1 - blanks) * CharWidth;
      v->FillRect({left, Origin.Y, left + blanks * CharWidth, std::min(Origin.Y + LineHeight, textBottom)}, bbc);
    }
    v->DrawTextWidths({Origin.X + (OffsetDigits + 2 + HexChars[AV] + j) * CharWidth, Origin.Y},
                      {(e - j) * CharWidth, LineHeight},
                      RowText.substr(static_cast<size_t>(HexChars[AV] + j), static_cast<size_t>(e - j)), tc, bc,
                      style, CharWidth);
    j = e;
  }
}

void TKVEditorHex::Paint(const TRect& Rect, TAlternateView AV) {
  TKVEditorBaseView* v = QtViewOf(AV);
  if (!v) return;
  if (LineHeight == 0 || CharWidth <= 0 || !Data) {
    v->PaintRect(Rect);
    v->FillRect(Rect, v->ViewColor);
    v->AfterPaint();
    return;
  }
  const TRect r = TextRect(AV);
  const int32_t pitch = RowPitch();
  // Rounds down for areas beginning above the text, then limits the row to the first one shown.
  const int32_t first = std::max(FloorDiv(Rect.Top - r.Top, pitch), 0) + TopLine[AV];
  if (first <= LastRow(AV) && first <= TopLine[AV] + RowsPerPage[AV]) {
    const int32_t last = std::min({FloorDiv(Rect.Bottom - r.Top, pitch) + TopLine[AV], LastRow(AV),
                                   TopLine[AV] + RowsPerPage[AV]});
    PaintRows(first, last, AV);
    const int32_t bottom = (last - TopLine[AV]) * pitch + LineHeight + r.Top;
    if (bottom < Rect.Bottom) {
      const TRect strip{Rect.Left, bottom, Rect.Right, Rect.Bottom};
      v->PaintRect(strip);
      v->FillRect(strip, v->ViewColor);
      v->AfterPaint();
    }
    return;
  }
  v->PaintRect(Rect);
  v->FillRect(Rect, v->ViewColor);
  const TTextStyle style = static_cast<TTextStyle>(FontStyleIndex(v->ViewFont().bold(), v->ViewFont().italic()));
  v->DrawTextWidths({r.Left - HorScrollChars[AV] * CharWidth, r.Top}, {8 * CharWidth, LineHeight}, u"00000000",
                    v->FontColor, v->ViewColor, style, CharWidth);
  v->AfterPaint();
}

void TKVEditorHex::PaintOffsetRange(int32_t A, int32_t B, TAlternateView AV) {
  if (!Views[AV]) return;
  if (A > B) std::swap(A, B);
  const int32_t size = DataSize();
  // The offset after the last byte may have no row. With 32 bytes in rows of 16 it would give row
  // 2, so it is moved back to byte 31 in row 1.
  if (A == size && A > 0) --A;
  if (B == size && B > 0) --B;
  const int32_t n = BytesPerRow[AV];
  int32_t first = A / n, last = B / n;
  if (first > TopLine[AV] + RowsPerPage[AV] || last < TopLine[AV]) return;
  first = std::max(first, TopLine[AV]);
  last = std::min({last, TopLine[AV] + RowsPerPage[AV], LastRow(AV)});
  if (first <= last) PaintRows(first, last, AV);
}

void TKVEditorHex::PaintSelectionChange(int32_t OldLower, int32_t OldUpper, int32_t NewLower, int32_t NewUpper,
                                        TAlternateView AV) {
  if (!ViewHasWindow(AV)) return;
  const bool oldEmpty = OldLower == OldUpper, newEmpty = NewLower == NewUpper;
  if (newEmpty) {
    if (!oldEmpty) PaintOffsetRange(OldLower, OldUpper, AV);
  } else if (!oldEmpty) {
    // If one end stayed in place, only the bytes between the old and new other end change colour:
    // going from 10..20 to 10..50 paints the rows of 20 to 50. PaintOffsetRange orders its
    // arguments, so growing and shrinking need no separate cases.
    if (OldLower == NewLower) PaintOffsetRange(NewUpper, OldUpper, AV);
    else if (OldUpper == NewUpper) PaintOffsetRange(NewLower, OldLower, AV);
    else PaintOffsetRange(std::min(OldLower, NewLower), std::max(OldUpper, NewUpper), AV);
  } else {
    PaintOffsetRange(NewLower, NewUpper, AV);
  }
}

void TKVEditorHex::PaintCaretLine(TAlternateView AV) {
  if (DataSize() <= 0 || !Carets[AV]) return;
  const int32_t row = Carets[AV]->Offset / BytesPerRow[AV];
  if (row >= TopLine[AV] && row <= TopLine[AV] + RowsPerPage[AV]) PaintRows(row, row, AV);
}

void TKVEditorHex::RepaintView(TAlternateView AV) {
  // DirtyTo at INT32_MAX marks the whole view, which FlushUpdates recognises and turns into one
  // viewport update. Outside an update Qt is asked at once; it paints later through its event
  // loop, not within this call.
  DirtyFrom[AV] = 0;
  DirtyTo[AV] = INT32_MAX;
  if (UpdateCount > 0) return;
  if (auto* v = QtViewOf(AV)) v->viewport()->update();
}

void TKVEditorHex::PaintRange(int32_t FirstLine, int32_t LastLine, bool) {
  // PaintRows places rows relative to TopLine, so FirstLine is made the top row for the time of
  // the call. The dirty range is emptied first, or PaintRows would widen the requested rows by it.
  // The old top row is restored on an exception too.
  const int32_t top = TopLine[avMain];
  TopLine[avMain] = FirstLine;
  DirtyFrom[avMain] = INT32_MAX;
  DirtyTo[avMain] = -1;
  try {
    PaintRows(FirstLine, LastLine, avMain);
  } catch (...) {
    TopLine[avMain] = top;
    throw;
  }
  TopLine[avMain] = top;
}

void TKVEditorHex::FlushUpdates(bool ScrollToCaret) {
  if (!ViewHasWindow(avMain)) return;
  TKVLinearUndoEditor::FlushUpdates(ScrollToCaret);
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    if (DataSize() == 0 || DirtyTo[av] == INT32_MAX) {
      DirtyFrom[av] = INT32_MAX;
      DirtyTo[av] = -1;
      if (auto* v = QtViewOf(av)) v->viewport()->update();
    }
    UpdateCaret(av, false);
    // If bringing the caret into view scrolled it, the scroll methods have already requested a
    // full repaint and placed the caret, so the row painting below is skipped for this view.
    if (ScrollToCaret && av == ActiveView && ScrollCaretIntoView(av)) continue;
    if (auto* v = QtViewOf(av)) v->SetCaretRect(CaretRect[av], 0);
    if (DirtyTo[av] >= 0) {
      const int32_t first = std::max(DirtyFrom[av], TopLine[av]);
      const int32_t last = std::min({DirtyTo[av], TopLine[av] + RowsPerPage[av], LastRow(av)});
      // The range is copied and emptied before painting; PaintRows would otherwise extend the
      // limited rows by the old marks.
      DirtyFrom[av] = INT32_MAX;
      DirtyTo[av] = -1;
      if (first <= last) PaintRows(first, last, av);
    }
  }
}

// --- Scrolling ---

void TKVEditorHex::SetTopLineOnly(TAlternateView AV, int32_t Row) {
  if (!Views[AV]) return;
  // The lower bound is applied last, so a negative HighestTopRow still leaves row 0.
  Row = std::max(std::min(Row, HighestTopRow(AV)), 0);
  if (Row == TopLine[AV]) return;
  TopLine[AV] = Row;
  if (ViewHasWindow(AV)) RepaintView(AV);
  UpdateCaret(AV, true);
  InvalidateView(AV);
  ViewScrolled(AV);
}

void TKVEditorHex::SetTopLine(TAlternateView AV, int32_t Row) {
  SetTopLineOnly(AV, Row);
  // Uses SetTopLineOnly for the other view, so the two do not keep setting each other. Mode 1 lets
  // the alternate view go on where the main one ends: top row 10 with 20 rows of 16 bytes puts an
  // 8-byte view at 30 * 16 / 8 = 60. Other modes keep SyncDistance bytes between the tops; rows
  // may differ in length, so the sums are in bytes.
  if (ViewSync == 0 || !Views[avAlternate]) return;
  const int32_t mTop = TopLine[avMain], aTop = TopLine[avAlternate];
  const int32_t mn = BytesPerRow[avMain], an = BytesPerRow[avAlternate];
  if (ViewSync == 1) {
    if (AV == avMain) SetTopLineOnly(avAlternate, (mTop + RowsPerPage[avMain]) * mn / an);
    else SetTopLineOnly(avMain, aTop * an / mn - RowsPerPage[avMain]);
  } else {
    if (AV == avMain) SetTopLineOnly(avAlternate, (mTop * mn + SyncDistance) / an);
    else SetTopLineOnly(avMain, (aTop * an - SyncDistance) / mn);
  }
}

void TKVEditorHex::SetHorScrollChars(TAlternateView AV, int32_t Cells) {
  if (!Views[AV]) return;
  Cells = std::clamp(Cells, 0, MaxHorScrollChars[AV]);
  if (Cells == HorScrollChars[AV]) return;
  HorScrollChars[AV] = Cells;
  if (ViewHasWindow(AV)) RepaintView(AV);
  UpdateCaret(AV, true);
  InvalidateView(AV);
  ViewScrolled(AV);
}

bool TKVEditorHex::IsCaretVisible(TAlternateView AV) {
  if (!Carets[AV]) return false;
  const int32_t row = Carets[AV]->Offset / BytesPerRow[AV];
  return row >= TopLine[AV] && row <= TopLine[AV] + RowsPerPage[AV] - 1;
}

void TKVEditorHex::MoveCaretIntoView() {
  const TAlternateView av = ActiveView;
  const int32_t n = BytesPerRow[av], c = ActiveCaret().Offset;
  const int32_t row = c / n;
  // The caret goes to the nearest visible row and keeps its column, c % n. MoveCaret limits the
  // offset if the data ends before that.
  if (row < TopLine[av]) SetCaretOffset(TopLine[av] * n + c % n);
  else if (row > TopLine[av] + RowsPerPage[av] - 1) SetCaretOffset((TopLine[av] + RowsPerPage[av] - 1) * n + c % n);
}

bool TKVEditorHex::ScrollCaretIntoView(TAlternateView AV) {
  if (!Carets[AV] || !Views[AV]) return false;
  // The old scroll position is kept to tell the caller whether anything moved; FlushUpdates
  // depends on that result.
  const int32_t top = TopLine[AV], hor = HorScrollChars[AV];
  const int32_t row = Carets[AV]->Offset / BytesPerRow[AV];
  if (row < TopLine[AV]) SetTopLine(AV, row);
  else if (row >= TopLine[AV] + RowsPerPage[AV]) SetTopLine(AV, row - RowsPerPage[AV] + 1);
  if (CharWidth > 0) {
    uint8_t d;
    const TRect caret = CaretRectFromPosition(Carets[AV].get(), AV, d);
    const TRect r = TextRect(AV);
    // Goes 12 cells further than needed, so that the caret does not stick to the edge. A caret 3
    // cells left of the view scrolls by -3 - 12 = -15; SetHorScrollChars limits the result.
    if (caret.Left < r.Left)
      SetHorScrollChars(AV, HorScrollChars[AV] + (caret.Left - r.Left) / CharWidth - 12);
    else if (caret.Right > r.Right)
      SetHorScrollChars(AV, HorScrollChars[AV] + (caret.Right - r.Right) / CharWidth + 12);
  }
  return top != TopLine[AV] || hor != HorScrollChars[AV];
}

// Returns whether the view can still move further in the given direction, not whether it moved. A
// horizontal direction wins over a vertical one, left over right and up over down. Count is
// limited to one page.
bool TKVEditorHex::Scroll(uint8_t Directions, TAlternateView AV, bool ByPage, bool ToEnd, int32_t Count) {
  if (!Views[AV]) return false;
  constexpr uint8_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8;
  const int32_t cells = CharWidth > 0 ? TextRect(AV).Width() / CharWidth : 0;
  if (Directions & (kLeft | kRight)) {
    const bool left = Directions & kLeft;
    const int32_t step = ToEnd ? 0 : ByPage ? cells : std::min(Count, cells);
    if (ToEnd) SetHorScrollChars(AV, left ? 0 : MaxHorScrollChars[AV]);
    else SetHorScrollChars(AV, HorScrollChars[AV] + (left ? -step : step));
  } else if (Directions & (kUp | kDown)) {
    const bool up = Directions & kUp;
    const int32_t rows = RowsPerPage[AV];
    const int32_t step = ByPage ? rows : std::min(Count, rows);
    if (ToEnd) SetTopLine(AV, up ? 0 : HighestTopRow(AV));
    else SetTopLine(AV, TopLine[AV] + (up ? -step : step));
  }
  if (Directions & (kLeft | kRight)) {
    if (Directions & kLeft) return HorScrollChars[AV] > 0;
    return HorScrollChars[AV] < MaxHorScrollChars[AV];
  }
  if (Directions & kUp) return TopLine[AV] > 0;
  if (Directions & kDown) return TopLine[AV] < HighestTopRow(AV);
  return false;
}

void TKVEditorHex::ScrollCaretToCenter(bool OnlyWhenHidden) {
  const TAlternateView av = ActiveView;
  if (OnlyWhenHidden && IsCaretVisible(av)) return;
  const int32_t visible = RowPitch() > 0 ? TextRect(av).Height() / RowPitch() : 1;
  SetTopLine(av, ActiveCaret().Offset / BytesPerRow[av] - visible / 2);
}

void TKVEditorHex::ScrollRangeIntoView(int32_t From, int32_t To, bool OnlyWhenHidden) {
  const TAlternateView av = ActiveView;
  const int32_t n = BytesPerRow[av];
  int32_t r1 = From / n, r2 = To / n;
  if (r1 > r2) std::swap(r1, r2);
  if (OnlyWhenHidden && r1 >= TopLine[av] && r2 < TopLine[av] + RowsPerPage[av]) return;
  const int32_t visible = RowPitch() > 0 ? TextRect(av).Height() / RowPitch() : 1;
  // Centres the rows of the range. With 20 visible rows and a range in rows 30 to 33, the top row
  // is 30 - (20 + 30 - 33) / 2 = 22, which leaves 8 rows above and 8 below.
  SetTopLine(av, r1 - (visible + r1 - r2) / 2);
}

void TKVEditorHex::ScrollSelectionIntoView(bool OnlyWhenHidden) {
  ScrollRangeIntoView(ActiveSelection().From, ActiveSelection().To, OnlyWhenHidden);
}

void TKVEditorHex::GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView AV) {
  Info = {};
  if (Vertical) {
    Info.Max = Data ? DataSize() / BytesPerRow[AV] : 0;
    Info.Page = RowsPerPage[AV];
    Info.Pos = TopLine[AV];
  } else {
    Info.Max = CharsPerRow[AV] - 1;
    Info.Page = CharWidth > 0 ? TextRect(AV).Width() / CharWidth : 0;
    Info.Pos = HorScrollChars[AV];
  }
  // Keeps the scroll range small by dividing it: a maximum of 100000 gives scale 4 and a maximum
  // of 25000, while one below 32768 gives scale 1 and stays exact. Positions from the scroll bar
  // have to be multiplied by Scale again.
  Scale = Info.Max / 32768 + 1;
  if (Scale > 1) {
    Info.Max = (Info.Max + Scale - 1) / Scale;
    Info.Page /= Scale;
    Info.Pos /= Scale;
  }
}

// Lists the first row of each page and then the row after the last one, so neighbouring entries
// bound a page. 100 rows at 40 per page give 0, 40, 80, 100; without data the list is just 0.
void TKVEditorHex::CollectLines(std::vector<int32_t>& List, const TSelectionRange* Range, bool) {
  List.clear();
  const int32_t n = BytesPerRow[avMain];
  int32_t first = 0, last = 0;
  if (auto* r = dynamic_cast<const THexSelectionRange*>(Range)) {
    first = r->Lower() / n;
    last = (r->Upper() + n - 1) / n;
  } else {
    last = Data ? (DataSize() + n - 1) / n : 0;
  }
  const int32_t page = std::max(RowsPerPage[avMain], 1);
  for (int32_t row = first; row < last; row += page) List.push_back(row);
  List.push_back(last);
}

// --- Views ---

void TKVEditorHex::SetViewSync(uint8_t Mode) {
  if (Mode == ViewSync) return;
  ViewSync = Mode;
  if (!Views[avAlternate]) return;
  const int32_t mn = BytesPerRow[avMain], an = BytesPerRow[avAlternate];
  // Mode 1 moves the inactive view next to the active one at once. Other modes move nothing: they
  // take the present distance in bytes, which SetTopLine keeps from then on.
  if (Mode == 1) {
    if (ActiveView == avMain) SetTopLineOnly(avAlternate, (TopLine[avMain] + RowsPerPage[avMain]) * mn / an);
    else SetTopLineOnly(avMain, TopLine[avAlternate] * an / mn - RowsPerPage[avMain]);
  } else if (Mode != 0) {
    SyncDistance = TopLine[avAlternate] * an - TopLine[avMain] * mn;
  }
}

bool TKVEditorHex::AttachAlternateView(IKVEditorView* AView, bool, bool) {
  if (AView == Views[avAlternate]) return false;
  if (!AView) {
    // The main view must become active before the alternate caret and selection are destroyed,
    // since the active ones are used without a null check.
    SetActiveView(avMain);
    Views[avAlternate] = nullptr;
    Carets[avAlternate].reset();
    Selections[avAlternate].reset();
    return true;
  }
  Views[avAlternate] = AView;
  // Only a first alternate view takes its caret and selection from the main view. Exchanging one
  // alternate view for another keeps the existing state. BytesPerRow is set before layout because
  // layout multiplies the top row by it.
  if (!Carets[avAlternate]) {
    Carets[avAlternate].reset(static_cast<THexCaretPos*>(Carets[avMain]->Clone().release()));
    Selections[avAlternate].reset(static_cast<THexSelectionRange*>(Selections[avMain]->Clone().release()));
    BytesPerRow[avAlternate] = BytesPerRow[avMain];
    TopLine[avAlternate] = ViewSync == 2 ? TopLine[avMain] + SyncDistance / BytesPerRow[avMain]
                                         : TopLine[avMain] + RowsPerPage[avMain];
  }
  LayoutAlternateView();
  return true;
}

void TKVEditorHex::LayoutAlternateView() {
  IKVEditorView* a = Views[avAlternate];
  if (!a) return;
  // A view that has no window or shows another editor cannot be laid out yet, so it borrows the
  // main view's cell counts until it can be.
  if (a->HasWindow() && a->ShownEditor() == this) {
    TextBoundsChanged(avAlternate);
  } else {
    CharsPerRow[avAlternate] = CharsPerRow[avMain];
    HexChars[avAlternate] = HexChars[avMain];
    MaxHorScrollChars[avAlternate] = MaxHorScrollChars[avMain];
  }
}

// --- Data notifications ---

void TKVEditorHex::TakeOverRemoved(std::unique_ptr<TKVEditorData>& Removed) {
  // The request holds for one removal only: the flag is cleared here, and later deletions are not
  // kept unless it is set again.
  if (!KeepDeletedData) return;
  KeepDeletedData = false;
  KeepRemovedData(Removed, KeptData, KeptDataOwned);
}

// Applies one mapping to the selection anchors, edit positions and mouse anchor. Carets and
// selections are not touched, because they follow their own rules at the edges of a change.
void TKVEditorHex::MoveKeptOffsets(const std::function<int32_t(int32_t)>& Move) {
  auto shift = [&](TCaretPos* P) {
    if (auto* p = dynamic_cast<TLinearCaretPos*>(P)) p->Offset = Move(p->Offset);
  };
  for (TAlternateView av : {avMain, avAlternate}) {
    shift(SelectionAnchor[av].get());
    for (int32_t i = 0; i < EditPositionCount[av]; ++i) shift(EditPositions[av][static_cast<size_t>(i)].get());
  }
  shift(MouseAnchor.get());
}

void TKVEditorHex::RepaintAfterChange(int32_t Offset, bool CorrectTop) {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    // After a shrink the top row may lie beyond the last allowed one. SetTopLine then repaints the
    // view by itself. A synchronised inactive view is left out, as it follows the active one.
    if (CorrectTop && (av == ActiveView || ViewSync == 0) && TopLine[av] > HighestTopRow(av)) {
      SetTopLine(av, HighestTopRow(av));
      continue;
    }
    if (DataSize() > 0) {
      // Bytes behind the change move to other cells, so painting runs from the changed row to the
      // bottom of the view and not just over the changed bytes.
      const int32_t first = Offset / BytesPerRow[av];
      const int32_t last = std::min(TopLine[av] + RowsPerPage[av], LastRow(av));
      if (first <= TopLine[av] + RowsPerPage[av] && ViewHasWindow(av))
        PaintRows(std::max(first, TopLine[av]), last, av);
    } else if (ViewHasWindow(av)) {
      RepaintView(av);
    }
  }
}

void TKVEditorHex::DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) {
  TakeOverRemoved(Removed);
  // The removed data goes to the undo record before TUndoOff takes effect; the caret moves that
  // follow are consequences of the edit and need no steps of their own.
  if (auto* e = RecordingEdit()) e->RecordDelete(Offset, std::move(Removed));
  Removed.reset();
  TUndoOff off(*this);
  TUpdateBracket bracket(*this);
  const int32_t a = Offset, n = Length;
  // Offsets behind the deleted bytes move back and those within fall to its start. Deleting 5
  // bytes at 10 turns 20 into 15, and 12 and 15 into 10, while 10 and less stay. SearchStart
  // follows the same mapping.
  auto move = [&](int32_t p) { return p > a + n ? p - n : a < p ? a : p; };
  for (TAlternateView av : {avMain, avAlternate}) {
    if (Carets[av]) MoveCaret(move(Carets[av]->Offset), Carets[av]->InHex, Carets[av]->SecondDigit, av);
    if (Selections[av]) {
      Selections[av]->From = move(Selections[av]->From);
      Selections[av]->To = move(Selections[av]->To);
    }
  }
  SearchRange->From = move(SearchRange->From);
  SearchRange->To = move(SearchRange->To);
  MoveKeptOffsets(move);
  if (Offset < SearchStart) SearchStart = std::max(Offset, SearchStart - Length);
  RepaintAfterChange(Offset, true);
  RememberEditPos();
}

void TKVEditorHex::DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) {
  if (auto* e = RecordingEdit()) e->RecordInsert(Offset, std::move(Inserted));
  Inserted.reset();
  TUndoOff off(*this);
  TUpdateBracket bracket(*this);
  const int32_t a = Offset, m = Length;
  auto moveRange = [&](THexSelectionRange& s) {
    // An empty range is moved as a whole. In the code below only its lower end would move on an
    // insertion exactly there, turning 10..10 into the backward range 13..10.
    if (s.IsEmpty()) {
      if (s.From >= a) s.From = s.To = s.From + m;
      return;
    }
    int32_t& lo = s.From <= s.To ? s.From : s.To;
    int32_t& hi = s.From <= s.To ? s.To : s.From;
    const int32_t oldLo = lo, oldHi = hi;
    // Bytes inserted at either edge stay outside the selection, hence >= for the lower end and >
    // for the upper. Inserting 3 bytes at 10 turns 10..20 into 13..23 and leaves 5..10 alone,
    // while 5..20 grows to 5..23.
    if (oldLo >= a) lo = oldLo + m;
    if (oldHi > a) hi = oldHi + m;
  };
  // Kept positions exactly at the insertion stay before the new bytes, whereas the caret below
  // uses >= and ends up behind them, as typing needs.
  auto movePos = [&](int32_t p) { return p > a ? p + m : p; };
  for (TAlternateView av : {avMain, avAlternate}) {
    if (Carets[av]) {
      const int32_t p = Carets[av]->Offset;
      MoveCaret(p >= a ? p + m : p, Carets[av]->InHex, Carets[av]->SecondDigit, av);
    }
    if (Selections[av]) moveRange(*Selections[av]);
  }
  moveRange(*SearchRange);
  MoveKeptOffsets(movePos);
  if (Offset < SearchStart) SearchStart += Length;
  RepaintAfterChange(Offset, false);
  RememberEditPos();
}

void TKVEditorHex::DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed,
                                std::unique_ptr<TKVEditorData> Inserted, int32_t RemovedLength,
                                int32_t InsertedLength) {
  TakeOverRemoved(Removed);
  if (auto* e = RecordingEdit()) e->RecordReplace(Offset, std::move(Removed), std::move(Inserted));
  Removed.reset();
  Inserted.reset();
  TUndoOff off(*this);
  TUpdateBracket bracket(*this);
  const int32_t a = Offset, n = RemovedLength, m = InsertedLength;
  auto moveRange = [&](THexSelectionRange& s) {
    if (s.IsEmpty()) {
      const int32_t p = s.From;
      s.From = s.To = p >= a + n ? p + m - n : p >= a ? a + m : p;
      return;
    }
    // Ends within the replaced bytes fall back to its start, ends behind it shift by the
    // difference. Replacing 4 bytes at 10 by 6 turns 12..20 into 10..22 and 5..12 into 5..10, so a
    // partly selected replacement is covered only from its start.
    for (int32_t* e : {&s.From, &s.To}) {
      if (*e >= a + n) *e += m - n;
      else if (*e > a) *e = a;
    }
  };
  auto movePos = [&](int32_t p) { return p >= a + n ? p + m - n : p > a ? a + m : p; };
  for (TAlternateView av : {avMain, avAlternate}) {
    if (Carets[av]) {
      const int32_t p = Carets[av]->Offset;
      // The caret goes behind the new bytes from anywhere within the old ones: with 4 bytes at 10
      // replaced by 6, 10 to 14 all become 16 and 20 becomes 22.
      MoveCaret(p >= a + n ? p + m - n : p >= a ? a + m : p, Carets[av]->InHex, Carets[av]->SecondDigit, av);
    }
    if (Selections[av]) moveRange(*Selections[av]);
  }
  moveRange(*SearchRange);
  MoveKeptOffsets(movePos);
  if (Offset + RemovedLength <= SearchStart) SearchStart += InsertedLength - RemovedLength;
  else if (Offset < SearchStart) SearchStart = Offset;
  RepaintAfterChange(Offset, true);
  RememberEditPos();
}

void TKVEditorHex::DataAppended(TKVEditorData*, int32_t Length) {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!ViewHasWindow(av)) continue;
    if (DataSize() == 0) {
      RepaintView(av);
      continue;
    }
    // DataSize() already includes the new bytes, so the difference is where they begin. With 10
    // bytes appended to reach 40, painting starts at row 30 / 16 = 1, the row that was partly
    // filled before. Carets and selections lie before them and need no change.
    const int32_t first = (DataSize() - Length) / BytesPerRow[av];
    const int32_t last = std::min(TopLine[av] + RowsPerPage[av], LastRow(av));
    if (first <= TopLine[av] + RowsPerPage[av]) PaintRows(std::max(first, TopLine[av]), last, av);
  }
}

void TKVEditorHex::DataLoaded() {
  DisableUndo();
  BeginUpdate();
  try {
    ClearEditPositions();
    // Setting the unchanged top row limits it to the new size and places the synchronised view as
    // well; without synchronisation each view is limited on its own in the loop.
    if (ViewSync != 0) SetTopLine(ActiveView, TopLine[ActiveView]);
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!Views[av] || !Carets[av]) continue;
      // The caret is brought within the new data before the selection collapses onto it; in the
      // other order the selection could point beyond the end.
      if (Carets[av]->Offset > DataSize()) MoveCaret(DataSize(), Carets[av]->InHex, false, av);
      if (ViewSync == 0) TopLine[av] = std::max(std::min(TopLine[av], HighestTopRow(av)), 0);
      Selections[av]->From = Selections[av]->To = Carets[av]->Offset;
    }
    SearchRange->From = SearchRange->To = ActiveCaret().Offset;
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!ViewHasWindow(av)) continue;
      if (av == ActiveView) CaretMoved();
      RepaintView(av);
    }
  } catch (...) {
    EndUpdate();
    EnableUndo();
    throw;
  }
  EndUpdate();
  EnableUndo();
  TKVLinearUndoEditor::DataChanged();
}

// Adds the bytes kept from a replacement to a collecting object, at its end when Offset is
// negative and otherwise at that offset, limited to the object's size. The kept data can be
// collected once; a second call without a new removal does nothing.
void TKVEditorHex::SaveReplacedData(TKVEditorData* Collect, int32_t Offset) {
  if (!Collect || !KeptData) return;
  PosKVEdit pos;
  // KeptData is the editor's own copy (TakeOverRemoved), so the collecting
  // object may take it over.
  std::unique_ptr<TKVEditorData> kept = std::move(KeptDataOwned);
  KeptData = nullptr;
  if (Offset < 0) {
    Collect->AppendDataOwned(std::move(kept));
    pos = Collect->PosAt(Collect->Size);
  } else {
    pos = Collect->PosAt(std::min(Offset, Collect->Size));
    Collect->InsertDataOwnedAt(pos, std::move(kept));
  }
  PosKVEdit before = pos;
  // With nothing before the position, a line feed is assumed, so that no line break is added
  // there. The test reads through a copy, because PrevChar moves the position it is given while
  // pos is still needed for the insertion.
  const char16_t c = before.Offset > 0 ? Collect->PrevChar(before) : u'\n';
  const bool lineBreak = c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == 0x85 || c == 0x2028 ||
                         c == 0x2029;
  // Through the ANSI form, so a byte collector gets two bytes and a text collector its own encoding.
  if (!lineBreak) Collect->InsertAnsiStringAt(pos, "\r\n", encUtf8);
}

}  // namespace vtq
