// Painting a view of the text editor. PaintLines draws a range of displayed
// lines in two passes, the text area and then the line-number gutter, each
// inside one buffered PaintRect .. AfterPaint of the view, only through the
// view's drawing primitives. Colours, styles and which lines exist come from
// the paint hooks; the syntax-coloured and folding editors override those,
// not the painter.
//
// A line is painted in pieces: tabs, runs of spaces and stretches of other
// characters, cut at selection, search-range and colour-run boundaries. In
// the layouts without shaping a piece whose last glyph overhangs (italic
// text) waits as the pending piece: the next piece's background is filled
// first and the pending text is drawn over it, so the overhang is not cut
// off. The shaped layouts draw a line twice, backgrounds and then glyphs.
#include <algorithm>
#include <string>

#include "editor/core/editor_view_qt.h"
#include "editor/text/char_cells.h"
#include "editor/text/edit_text.h"
#include "editor/text/paragraph_thread.h"
#include "editor/text/text_shaped_positions.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

constexpr int32_t kNoRange = -999999;     // the range is empty or not shown
constexpr int32_t kOutsideBlock = -999;   // a rectangular range that does not reach this line
constexpr int32_t kNoCharInBlock = -1;    // a rectangular range that covers no character of the line
constexpr int32_t kPieceCells = 128;      // a piece takes no character more beyond this many cells
constexpr int32_t kExactRestLimit = 1024;  // the rest of a line is measured exactly below this many positions
constexpr int32_t kSkipLength = 4096;      // a line this long starts painting near the left edge
constexpr int32_t kSkipMargin = 8;         // cells left of the edge that are still drawn (overhangs)
constexpr char16_t kPilcrow = 0x00B6;
constexpr char16_t kTabMark = 0x00BB;
constexpr char16_t kTabMarkRTL = 0x00AB;

TKVEditorBaseView* BaseViewOf(IKVEditorView* V) { return dynamic_cast<TKVEditorBaseView*>(V); }

// The view colours under the names the painter gives them.
TColor WhitespaceColor(const TKVEditorBaseView& V) { return V.TextMarkColors2[0]; }
TColor WhitespaceMarkColor(const TKVEditorBaseView& V) { return V.TextMarkColors2[1]; }
TColor LineBreakTextColor(const TKVEditorBaseView& V) { return V.TextMarkColors[0]; }
TColor LineBreakColor(const TKVEditorBaseView& V) { return V.TextMarkColors[1]; }

bool TextSet(const TKVEditorBaseView& V, TColor C) { return C != clDefault && C != V.FontColor; }
bool BackSet(const TKVEditorBaseView& V, TColor C) { return C != clDefault && C != V.ViewColor; }

std::u16string Decimal(int64_t N) {
  const std::string s = std::to_string(N);
  return std::u16string(s.begin(), s.end());
}

TFontStyles Plain(TFontStyles S) { return static_cast<TFontStyles>(S & ~(fsBold | fsItalic)); }

}  // namespace

TFontStyles ViewFontStyles(const TKVEditorBaseView& V) {
  const QFont& f = V.ViewFont();
  return static_cast<TFontStyles>((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
                                  (f.underline() ? fsUnderline : 0) | (f.strikeOut() ? fsStrikeOut : 0));
}

// One PaintLines call from the geometry on.
class TLinePainter {
 public:
  TLinePainter(TKVEditorText& Editor, TAlternateView AV, TKVEditorBaseView& View)
      : e_(Editor), av_(AV), v_(View), data_(*Editor.Data) {}

  void Paint(int32_t First, int32_t Last);

 private:
  // A selection or the search range as seen on the current line.
  struct TRange {
    bool Rectangular = false;
    int32_t LeftColumn = 0, RightColumn = 0, TopLine = 0, BottomLine = -1;
    int32_t From = kNoRange, To = kNoRange;  // offsets on the current line
    int32_t Blanks = 0, Columns = 0;         // beyond the line end (rectangular)
    int32_t PlainFrom = kNoRange, PlainTo = kNoRange;  // of a range that is not rectangular
  };
  // A piece whose overhang waits for the next piece's background.
  struct TPending {
    bool Has = false;
    int32_t X = 0, W = 0, Overhang = 0;
    std::u16string Text;
    TColor Color = 0;
    TFontStyles Style = 0;
  };

  void SetRange(TRange& R, const TTextSelectionRange* S);
  void RangeOnLine(TRange& R, int32_t Line);
  bool Selected(int32_t From, int32_t To) const { return sel_.From <= From && To <= sel_.To; }
  bool Searched(int32_t From, int32_t To) const { return search_.From <= From && To <= search_.To; }
  bool CaretLine(int32_t Line) const {
    return v_.IsActiveLineHighlighted() && e_.Carets[av_] && e_.Carets[av_]->Line == Line;
  }
  void ResolveRunColors(int32_t RunStart, int32_t& RunEnd);
  bool LineBreakMarkColors();
  bool UsePilcrow() const;
  // One displayed line of the text area at y_.
  void PaintLine(int32_t L, const TLineIndex& Lines, bool Complex);
  void PaintSimpleLine();
  // The pieces of a line without shaping; each answers where the next piece starts.
  PosKVEdit PaintTab(PosKVEdit After, int32_t RunEnd, int32_t& Column, int32_t& StopIndex, TFontStyles ViewStyle);
  PosKVEdit PaintSpaces(PosKVEdit After, int32_t RunEnd, int32_t& Column);
  PosKVEdit PaintTextPiece(PosKVEdit Pos, int32_t RunEnd, int32_t& Column);
  // Fills the background of a piece from x, less half the pending overhang.
  void FillPieceBack(int32_t W, TColor Color);
  // Advances x over the rest of the line beyond the right edge without drawing it.
  void MeasureRest(int32_t From);
  void PaintComplexLine();
  // What the runs of one shaped line share.
  struct TShapedPaint {
    TUniscribeLine& Line;
    TUniscribeLineCache& Cache;
    int32_t Origin;  // the start x of the line
    TFontStyles ViewStyle;
    TRect Clip;
  };
  // One shaped run in one of the two passes (0: backgrounds, 1: glyphs).
  void PaintShapedRun(const TShapedPaint& S, const TShapedLineLayout& L, const TShapedRunPlace& P, int Pass);
  void PaintShapedLineBreak(int Pass);
  // Fills the row between L and R within the edges.
  void FillRow(int32_t L, int32_t R, TColor Color);
  void PaintLineBreakMark();
  void PaintLineTail(int32_t X, int32_t IndentColumns);
  void FillCells(int32_t& X, int32_t Cells, TColor Color);
  void DrawPending();
  void PaintGutterPass(int32_t First, int32_t Last, int32_t Top, int32_t Bottom);
  int32_t LineStart(int32_t Line) { return e_.ViewLines(av_)[Line].offset; }

  TKVEditorText& e_;
  const TAlternateView av_;
  TKVEditorBaseView& v_;
  TKVEditorData& data_;
  int32_t left_ = 0, right_ = 0, bottom_ = 0, pitch_ = 1, rowHeight_ = 0;
  int32_t y_ = 0, x_ = 0, widest_ = 0;
  bool rtl_ = false, mono_ = false;
  TRange sel_, search_;
  // The current line.
  int32_t line_ = 0, start_ = 0, textEnd_ = 0, next_ = 0, indentColumns_ = 0, indentPixels_ = 0;
  TKVEditorLineBreakStyle break_ = lbImplicit;
  TPending pending_;
};

// --- Ranges ---

void TLinePainter::SetRange(TRange& R, const TTextSelectionRange* S) {
  R = TRange{};
  if (!S || S->IsEmpty()) return;
  if (S->Rectangular) {
    R.Rectangular = true;
    S->GetColumnsAndLines(R.LeftColumn, R.RightColumn, R.TopLine, R.BottomLine);
    R.From = R.To = kOutsideBlock;
  } else {
    S->GetOffsets(R.From, R.To);
    R.PlainFrom = R.From;
    R.PlainTo = R.To;
  }
}

void TLinePainter::RangeOnLine(TRange& R, int32_t Line) {
  if (!R.Rectangular) return;
  R.Blanks = R.Columns = 0;
  if (Line < R.TopLine || Line > R.BottomLine) {
    R.From = R.To = kOutsideBlock;
    return;
  }
  e_.ColumnsToOffsets(Line, R.LeftColumn, R.RightColumn, av_, R.From, R.To, R.Blanks, R.Columns);
  if (R.From == R.To) R.From = R.To = kNoCharInBlock;
}

// --- Colours ---

void TLinePainter::ResolveRunColors(int32_t RunStart, int32_t& RunEnd) {
  for (const TRange* r : {&sel_, &search_})
    for (int32_t cut : {r->From, r->To})
      if (cut > RunStart && cut < RunEnd) {
        RunEnd = cut;
        break;
      }
  e_.RunEndIsBoundary = RunEnd == textEnd_;
  e_.PaintRunColors(line_, RunStart, RunEnd, Selected(RunStart, RunEnd), Searched(RunStart, RunEnd));
  const bool activeLine = CaretLine(line_);
  if (!TextSet(v_, e_.RunTextColor)) {
    if (!TextSet(v_, e_.LineTextColor)) {
      if (activeLine && v_.ActiveLineTextColor != clDefault) {
        e_.RunTextColor = e_.MarkTextColor = v_.ActiveLineTextColor;
      } else {
        e_.RunTextColor = v_.FontColor;
        e_.MarkTextColor = e_.ShowSpaces && WhitespaceMarkColor(v_) != clDefault ? WhitespaceMarkColor(v_)
                                                                                 : e_.RunTextColor;
      }
    } else {
      e_.RunTextColor = e_.MarkTextColor = e_.LineTextColor;
    }
  }
  if (!BackSet(v_, e_.RunBackColor)) {
    if (!BackSet(v_, e_.LineBackColor)) {
      if (activeLine && v_.ActiveLineColor != clDefault) {
        e_.RunBackColor = e_.MarkBackColor = v_.ActiveLineColor;
      } else {
        e_.RunBackColor = v_.ViewColor;
        e_.MarkBackColor = WhitespaceColor(v_) != clDefault ? WhitespaceColor(v_) : v_.ViewColor;
      }
    } else {
      e_.RunBackColor = e_.MarkBackColor = e_.LineBackColor;
    }
  }
}

bool TLinePainter::LineBreakMarkColors() {
  if (break_ == lbImplicit) return false;
  switch (e_.ShowLineBreaks) {
    case lbsAlways: {
      int32_t end = next_;
      e_.PaintRunColors(line_, textEnd_, end, Selected(textEnd_, next_), Searched(textEnd_, next_));
      const bool activeLine = CaretLine(line_);
      if (!TextSet(v_, e_.RunTextColor)) {
        if (TextSet(v_, e_.LineTextColor)) e_.MarkTextColor = e_.LineTextColor;
        else if (activeLine && v_.ActiveLineTextColor != clDefault) e_.MarkTextColor = v_.ActiveLineTextColor;
        else e_.MarkTextColor = LineBreakTextColor(v_) != clDefault ? LineBreakTextColor(v_) : v_.FontColor;
      }
      if (!BackSet(v_, e_.RunBackColor)) {
        if (BackSet(v_, e_.LineBackColor)) e_.MarkBackColor = e_.LineBackColor;
        else if (activeLine && v_.ActiveLineColor != clDefault) e_.MarkBackColor = v_.ActiveLineColor;
        else e_.MarkBackColor = LineBreakColor(v_) != clDefault ? LineBreakColor(v_) : v_.ViewColor;
      }
      return true;
    }
    case lbsNever:
      return false;
    case lbsSelect:
      if (sel_.From == kNoRange || !(sel_.From <= textEnd_ && textEnd_ < sel_.To)) return false;
      e_.MarkTextColor = v_.SelectionBackColor;
      e_.MarkBackColor = v_.ViewColor;
      return true;
  }
  return false;
}

bool TLinePainter::UsePilcrow() const {
  switch (e_.LineBreakDisplay) {
    case lbdPilcrow:
      return true;
    case lbdMixed:
      return e_.UniformLineBreaks;
    case lbdCRLF:
      return e_.UniformLineBreaks && e_.LineBreakStyle == lbCRLF;
    case lbdLF:
      return e_.UniformLineBreaks && e_.LineBreakStyle == lbLF;
    case lbdCR:
      return e_.UniformLineBreaks && e_.LineBreakStyle == lbCR;
    case lbdStyle:
      return false;
  }
  return false;
}

// --- Pieces of the layouts without shaping ---

void TLinePainter::DrawPending() {
  if (!pending_.Has) return;
  v_.DrawText({pending_.X, y_}, {pending_.W, rowHeight_}, pending_.Text, pending_.Color, clNone, pending_.Style);
  pending_ = TPending{};
}

void TLinePainter::PaintLineBreakMark() {
  const int32_t cw = e_.CharWidth;
  if (!(x_ + 2 * cw >= left_ && x_ <= right_) || !LineBreakMarkColors()) return;
  if (UsePilcrow()) {
    v_.DrawText({x_, y_}, {e_.PilcrowWidth, rowHeight_}, std::u16string(1, kPilcrow), e_.MarkTextColor,
                e_.MarkBackColor, e_.RunStyle);
    x_ += e_.PilcrowWidth;
  } else if (break_ == lbCRLF) {
    v_.DrawControlChar({x_, y_}, {cw, rowHeight_}, lbCR, e_.MarkTextColor, e_.MarkBackColor);
    x_ += cw;
    v_.DrawControlChar({x_, y_}, {cw, rowHeight_}, lbLF, e_.MarkTextColor, e_.MarkBackColor);
    x_ += cw;
  } else {
    v_.DrawControlChar({x_, y_}, {cw, rowHeight_}, break_, e_.MarkTextColor, e_.MarkBackColor);
    x_ += cw;
  }
}

void TLinePainter::FillCells(int32_t& X, int32_t Cells, TColor Color) {
  if (Cells <= 0) return;
  const int32_t to = X + Cells * e_.DisplayedSpaceWidth;
  const int32_t l = std::max(X, left_), r = std::min(to, right_);
  if (l < r) v_.FillRect({l, y_, r, std::min(y_ + e_.LineHeight, bottom_)}, Color);
  X = to;
}

void TLinePainter::PaintLineTail(int32_t X, int32_t IndentColumns) {
  const int32_t rowBottom = std::min(y_ + e_.LineHeight, bottom_);
  if (rtl_) {
    if (left_ < X) v_.FillRect({left_, y_, std::min(X, right_), rowBottom}, e_.LineBackColor);
    return;
  }
  if (X >= right_) return;
  if (e_.RectangularPossible() && e_.DisplayedSpaceWidth > 0) {
    // The columns beyond the line end, counted from it: the search range's
    // and the selection's blank columns, then their range columns; the
    // selection wins where both lie.
    const int32_t s = IndentColumns + search_.Blanks, t = search_.Columns;
    const int32_t b = IndentColumns + sel_.Blanks, c = sel_.Columns;
    const int32_t end = std::max({s + t, b + c, 0});
    auto colorOf = [&](int32_t Col) {
      if (c > 0 && Col >= b && Col < b + c) return v_.SelectionBackColor;
      if (t > 0 && Col >= s && Col < s + t) return v_.MarkBackColor;
      return e_.LineBackColor;
    };
    int32_t x = X, col = 0;
    while (col < end && x < right_) {
      const TColor color = colorOf(col);
      int32_t n = 1;
      while (col + n < end && colorOf(col + n) == color) ++n;
      FillCells(x, n, color);
      col += n;
    }
    if (x < right_) v_.FillRect({std::max(x, left_), y_, right_, rowBottom}, e_.LineBackColor);
    return;
  }
  v_.FillRect({std::max(X, left_), y_, right_, rowBottom}, e_.LineBackColor);
}

void TLinePainter::PaintSimpleLine() {
  pending_ = TPending{};
  int32_t column = indentColumns_, stopIndex = 0;
  if (indentColumns_ > 0) {
    const int32_t l = std::max(left_, x_), r = std::min(x_ + indentPixels_, right_);
    if (l < r) v_.FillRect({l, y_, r, std::min(y_ + e_.LineHeight, bottom_)}, e_.LineBackColor);
    x_ += indentPixels_;
  }
  const TFontStyles viewStyle = ViewFontStyles(v_);
  int32_t runStart = start_;
  // A long line scrolled far to the right starts at the walk's point before
  // the left edge, not at its start: what lies left of it is not drawn.
  const int32_t origin = indentColumns_ > 0 ? x_ - indentPixels_ : x_;  // where the walk's x is 0
  const int32_t skipTo = left_ - origin - kSkipMargin * std::max(e_.CharWidth, 1);
  if (!rtl_ && (indentColumns_ > 0 || indentPixels_ == 0) && textEnd_ - start_ > kSkipLength &&
      skipTo > x_ - origin) {
    const TKVEditorText::TPlainWalkPoint p =
        e_.PlainWalkPointBeforeX(start_, textEnd_, indentColumns_, indentPixels_, skipTo);
    runStart = p.Offset;
    column = p.Column;
    stopIndex = p.StopIndex;
    x_ = origin + p.X;
  }
  bool passedRight = false;
  while (runStart < textEnd_) {
    int32_t runEnd = textEnd_;
    ResolveRunColors(runStart, runEnd);
    PosKVEdit pos = data_.PosAt(runStart);
    while (pos.Offset < runEnd && x_ <= right_) {
      PosKVEdit look = pos;
      const char16_t c = data_.NextChar(look);
      if (c == u'\t') pos = PaintTab(look, runEnd, column, stopIndex, viewStyle);
      else if (c == u' ') pos = PaintSpaces(look, runEnd, column);
      else pos = PaintTextPiece(pos, runEnd, column);
    }
    if (pos.Offset < runEnd) {
      // Beyond the right edge: the rest of the line is measured, not drawn.
      passedRight = true;
      MeasureRest(pos.Offset);
      break;
    }
    runStart = runEnd;
  }
  if (!passedRight) {
    e_.PaintBackgroundColor(line_, true);
    PaintLineTail(x_, 0);
  }
  PaintLineBreakMark();
  widest_ = std::max(widest_, x_);
  DrawPending();
}

void TLinePainter::FillPieceBack(int32_t W, TColor Color) {
  const int32_t l = std::max(left_, x_ + pending_.Overhang / 2), r = std::min(x_ + W, right_);
  if (l < r) v_.FillRect({l, y_, r, y_ + rowHeight_}, Color);
}

PosKVEdit TLinePainter::PaintTab(PosKVEdit After, int32_t RunEnd, int32_t& Column, int32_t& StopIndex,
                                 TFontStyles ViewStyle) {
  int32_t w = 0;
  const int32_t n = e_.TabDistance(Column, StopIndex, x_ + e_.HorScroll[av_] - left_, w, indentColumns_);
  Column += n;
  const int32_t o = e_.RunEndIsBoundary && After.Offset >= RunEnd ? 0 : e_.SpaceOverhang;
  w += e_.SpaceOverhang;
  if (x_ + w > left_ && x_ < right_) {
    FillPieceBack(w, e_.MarkBackColor);
    DrawPending();
    if (e_.ShowSpaces) {
      const int32_t hang = e_.TabMarkWidth + e_.TabMarkOverhang - w - o;
      if (hang > 0) {
        pending_ = TPending{true, x_, w, hang, std::u16string(1, kTabMark), e_.MarkTextColor, ViewStyle};
      } else {
        v_.DrawText({x_, y_}, {w, rowHeight_}, std::u16string(1, kTabMark), e_.MarkTextColor, clNone, ViewStyle);
      }
    }
  }
  x_ += w - o;
  return After;
}

PosKVEdit TLinePainter::PaintSpaces(PosKVEdit After, int32_t RunEnd, int32_t& Column) {
  int32_t n = 1;
  PosKVEdit q = After;
  while (q.Offset < RunEnd) {
    PosKVEdit r = q;
    if (data_.NextChar(r) != u' ') break;
    q = r;
    ++n;
  }
  Column += n;
  const int32_t dso = e_.DisplayedSpaceOverhang;
  const int32_t w = n * e_.DisplayedSpaceWidth + dso;
  const int32_t o = e_.RunEndIsBoundary && q.Offset >= RunEnd ? 0 : dso;
  if (x_ + w > left_ && x_ < right_) {
    const std::u16string text = e_.SpaceString(n);
    const TFontStyles style = Plain(e_.RunStyle);
    if (pending_.Has || o > 0) {
      FillPieceBack(w, e_.MarkBackColor);
      DrawPending();
      if (o > 0) pending_ = TPending{true, x_, w, o, text, e_.MarkTextColor, style};
      else v_.DrawText({x_, y_}, {w, rowHeight_}, text, e_.MarkTextColor, clNone, style);
    } else if (mono_) {
      v_.DrawTextWidths({x_, y_}, {w, rowHeight_}, text, e_.MarkTextColor, e_.MarkBackColor, style,
                        e_.DisplayedSpaceWidth);
    } else {
      v_.DrawText({x_, y_}, {w, rowHeight_}, text, e_.MarkTextColor, e_.MarkBackColor, style);
    }
  }
  x_ += w - o;
  return q;
}

PosKVEdit TLinePainter::PaintTextPiece(PosKVEdit Pos, int32_t RunEnd, int32_t& Column) {
  // Other characters up to the next tab, space or the run's end.
  PosKVEdit q = Pos;
  int32_t cells = 0;
  int wide = -1;  // whether the piece holds East Asian wide characters (-1: no character yet)
  bool alone = false;  // the piece holds a character beyond the BMP (with its marks) and nothing more
  while (q.Offset < RunEnd) {
    PosKVEdit r = q;
    const char16_t d = data_.NextChar(r);
    if (d == u'\t' || d == u' ') break;
    const bool noCell = IsMarkChar(d) || (d >= 0xDC00 && d <= 0xDFFF);
    if (!noCell && cells > kPieceCells) break;
    if (!noCell && !mono_) {
      // A character beyond the BMP is drawn alone, as it was measured: in one
      // string Qt joins an emoji and its skin tone, a flag's two letters or a
      // joined sequence into one glyph, narrower than the widths the caret,
      // the hits and the next piece's x count.
      if (alone || (cells > 0 && IsHighSurrogateUnit(d))) break;
      // East Asian wide characters and the others are drawn apart: in one string
      // Qt may draw the letters with the East Asian font, wider than measured.
      if (wide >= 0 && wide != int(IsWideChar(d))) break;
      wide = IsWideChar(d);
      alone = IsHighSurrogateUnit(d);
    }
    if (!noCell) cells += e_.DoubleWidthCells && IsWideChar(d) ? 2 : 1;
    q = r;
  }
  Column += cells;
  const bool reachesEnd = q.Offset >= RunEnd;
  if (mono_) {
    const int32_t w = cells * e_.CharWidth;
    if (x_ + w > left_ && x_ < right_) {
      std::u16string text = data_.GetText(Pos.Offset, q.Offset);
      if (e_.FullWidth) text = StringToFullWidth(text);
      v_.DrawTextWidthsOffset({x_, y_}, {w, rowHeight_}, text, e_.RunTextColor, e_.RunBackColor, e_.RunStyle,
                              e_.CharWidth, e_.DoubleWidthCells);
      DrawPending();  // a tab mark reaching into the text stays on top
    }
    x_ += w;
    return q;
  }
  std::u16string text = data_.GetText(Pos.Offset, q.Offset);
  if (e_.FullWidth) text = StringToFullWidth(text);
  int32_t o = 0;
  const int32_t w = v_.TextWidthOverhang(text, e_.RunStyle, o);
  if (e_.RunEndIsBoundary && reachesEnd) o = 0;
  if (x_ + w > left_ && x_ < right_) {
    if (pending_.Has || o > 0) {
      FillPieceBack(w, e_.RunBackColor);
      DrawPending();
      if (o > 0) pending_ = TPending{true, x_, w, o, text, e_.RunTextColor, e_.RunStyle};
      else v_.DrawText({x_, y_}, {w, rowHeight_}, text, e_.RunTextColor, clNone, e_.RunStyle);
    } else {
      v_.DrawText({x_, y_}, {w, rowHeight_}, text, e_.RunTextColor, e_.RunBackColor, e_.RunStyle);
    }
  }
  x_ += w - o;
  return q;
}

void TLinePainter::MeasureRest(int32_t From) {
  const int32_t left = textEnd_ - From;
  if (left >= kExactRestLimit) {
    x_ += left * e_.CharWidth / std::max(data_.MinCharBytes, 1);
    return;
  }
  std::u16string rest = data_.GetText(From, textEnd_);
  if (mono_) {
    int32_t cells = 0;
    for (char16_t d : rest)
      if (!IsMarkChar(d) && !(d >= 0xDC00 && d <= 0xDFFF)) cells += e_.DoubleWidthCells && IsWideChar(d) ? 2 : 1;
    x_ += cells * e_.CharWidth;
  } else {
    if (e_.FullWidth) rest = StringToFullWidth(rest);
    x_ += v_.TextWidth(rest, e_.RunStyle);
  }
}

// --- Shaped lines ---

void TLinePainter::PaintComplexLine() {
  TShapedLineLayout layout(e_, av_, line_, true);
  if (!layout.Line) {
    PaintSimpleLine();
    return;
  }
  const TShapedPaint shape{*layout.Line, *e_.UniscribeCaches[av_], x_, ViewFontStyles(v_),
                           TRect{left_, y_, right_, y_ + rowHeight_}};
  if (indentColumns_ > 0) {
    const int32_t l = rtl_ ? std::max(left_, x_ - indentPixels_) : std::max(left_, x_);
    const int32_t r = rtl_ ? std::min(x_, right_) : std::min(x_ + indentPixels_, right_);
    if (l < r) v_.FillRect({l, y_, r, std::min(y_ + e_.LineHeight, bottom_)}, e_.LineBackColor);
  }
  // Only the runs that reach into the text area are painted: those in the
  // layout-x range between its edges (runs follow each other in layout order).
  size_t first = 0, stop = 0;
  if (rtl_) layout.RunsWithin(shape.Origin - right_, shape.Origin - left_, first, stop);
  else layout.RunsWithin(left_ - shape.Origin, right_ - shape.Origin, first, stop);
  // In text order, so that colour runs are asked for in increasing order.
  std::vector<const TShapedRunPlace*> shown;
  shown.reserve(stop - first);
  for (size_t i = first; i < stop; ++i) shown.push_back(&layout.Runs[i]);
  std::sort(shown.begin(), shown.end(), [](const TShapedRunPlace* A, const TShapedRunPlace* B) { return A->Run < B->Run; });
  for (int pass = 0; pass < 2; ++pass) {
    e_.PaintSaveRun(pass == 1);
    for (const TShapedRunPlace* p : shown) PaintShapedRun(shape, layout, *p, pass);
    e_.PaintBackgroundColor(line_, true);
    x_ = rtl_ ? shape.Origin - layout.EndX : shape.Origin + layout.EndX;
    if (pass == 0) PaintLineTail(x_, 0);
    PaintShapedLineBreak(pass);
    widest_ = std::max(widest_, rtl_ ? right_ - x_ : x_);
  }
}

void TLinePainter::FillRow(int32_t L, int32_t R, TColor Color) {
  L = std::max(L, left_);
  R = std::min(R, right_);
  if (L < R) v_.FillRect({L, y_, R, y_ + rowHeight_}, Color);
}

void TLinePainter::PaintShapedRun(const TShapedPaint& S, const TShapedLineLayout& L, const TShapedRunPlace& P,
                                  int Pass) {
  const int32_t w = P.Width;
  const int32_t x = rtl_ ? S.Origin - P.Near - w : S.Origin + P.Near;
  if (x + w <= left_ || x >= right_) return;
  const int32_t end = P.Start + P.Length;
  int32_t runEnd = end;
  ResolveRunColors(P.Start, runEnd);
  if (runEnd >= end) {
    if (Pass == 0) {
      FillRow(x, x + w, P.IsText() ? e_.RunBackColor : e_.MarkBackColor);
    } else if (P.IsSpace()) {
      v_.DrawText({x, y_}, {w, rowHeight_}, e_.SpaceString(P.Chars), e_.MarkTextColor, clNone, Plain(e_.RunStyle));
    } else if (P.IsTab()) {
      if (e_.ShowSpaces) {
        const bool inRTL = P.Kind == urkTabRTL;
        v_.DrawText({inRTL ? x + w - e_.TabMarkWidth : x, y_}, {e_.TabMarkWidth, rowHeight_},
                    std::u16string(1, inRTL ? kTabMarkRTL : kTabMark), e_.MarkTextColor, clNone, S.ViewStyle);
      }
    } else {
      v_.DrawShapedRun(S.Cache, S.Line, P.Run, -1, -1, {x, y_}, {w, rowHeight_}, e_.RunTextColor, S.Clip);
    }
    return;
  }
  // Colours change inside the run: piece by piece.
  const std::vector<int32_t>& offsets = L.Units(P).Offsets;
  auto indexOf = [&](int32_t Offset) {
    int32_t k = 0;
    while (k < P.Chars && offsets[static_cast<size_t>(k)] < Offset) ++k;
    return k;
  };
  int32_t q = P.Start;
  while (q < end) {
    int32_t k0 = indexOf(q), k1 = indexOf(runEnd);
    if (P.IsSpace()) {
      const int32_t from = P.Kind == urkSpaceRTL ? P.Chars - k1 : k0;
      const int32_t px = x + from * e_.DisplayedSpaceWidth, pw = (k1 - k0) * e_.DisplayedSpaceWidth;
      if (Pass == 0) FillRow(px, px + pw, e_.MarkBackColor);
      else
        v_.DrawText({px, y_}, {pw, rowHeight_}, e_.SpaceString(k1 - k0), e_.MarkTextColor, clNone, Plain(e_.RunStyle));
    } else if (k1 > k0) {
      S.Line.ExtendToClusters(P.Run, k0, k1);
      runEnd = offsets[static_cast<size_t>(k1)];
      int32_t before = 0, inside = 0;
      S.Line.PartWidths(P.Run, k0, k1 - 1, before, inside);
      if (Pass == 0) FillRow(x + before, x + before + inside, e_.RunBackColor);
      else v_.DrawShapedRun(S.Cache, S.Line, P.Run, k0, k1 - 1, {x, y_}, {w, rowHeight_}, e_.RunTextColor, S.Clip);
    }
    q = std::max(runEnd, q + 1);
    if (q < end) {
      runEnd = end;
      ResolveRunColors(q, runEnd);
    }
  }
}

void TLinePainter::PaintShapedLineBreak(int Pass) {
  const int32_t cw = e_.CharWidth;
  const bool pilcrow = UsePilcrow();
  int32_t width = pilcrow ? e_.PilcrowWidth : cw;
  if (Pass == 0 && !pilcrow && break_ == lbCRLF) width = 2 * cw;
  if (rtl_) x_ -= width;
  if (x_ + 2 * cw < left_ || x_ > right_ || !LineBreakMarkColors()) return;
  if (Pass == 0) {
    FillRow(x_, x_ + width, e_.MarkBackColor);
  } else if (pilcrow) {
    v_.DrawText({x_, y_}, {width, rowHeight_}, std::u16string(1, kPilcrow), e_.MarkTextColor, e_.MarkBackColor,
                e_.RunStyle);
  } else if (break_ == lbCRLF) {
    v_.DrawControlChar({x_, y_}, {cw, rowHeight_}, lbCR, e_.MarkTextColor, clNone);
    v_.DrawControlChar({rtl_ ? x_ - cw : x_ + cw, y_}, {cw, rowHeight_}, lbLF, e_.MarkTextColor, clNone);
  } else {
    v_.DrawControlChar({x_, y_}, {cw, rowHeight_}, break_, e_.MarkTextColor, clNone);
  }
}

// --- The passes ---

void TLinePainter::Paint(int32_t First, int32_t Last) {
  const TRect edges = e_.TextEdges(av_);
  rtl_ = e_.TextLayout == tlUniscribeRTL;
  mono_ = e_.TextLayout == tlLTRMono;
  const bool complex = e_.ShapedLayout(av_);
  pitch_ = std::max(e_.LineHeight + e_.ExtraLineSpacing, 1);
  left_ = edges.Left + e_.LeftMargin;
  right_ = edges.Right - e_.RightMargin;
  const int32_t lastLine = e_.ViewLineCount[av_] - 2;
  const int32_t top = edges.Top + e_.TopMargin + e_.CountLinesBetween(e_.TopLine[av_], First, av_) * pitch_;
  bottom_ = edges.Bottom;
  if (Last < lastLine && e_.FindLineRelative(Last, 1, av_, -1) != Last)
    bottom_ = std::min(top + (e_.CountLinesBetween(First, Last, av_) + 1) * pitch_, edges.Bottom);
  const TRect textRect{left_, top, right_, bottom_};
  const int32_t oldExtent = e_.HorExtent[av_];

  e_.PaintLinesBegin(Last);
  struct TEnd {
    TKVEditorText& e;
    ~TEnd() { e.PaintLinesEnd(); }
  } end{e_};
  {
    v_.PaintRect(textRect);
    struct TAfter {
      TKVEditorBaseView& v;
      ~TAfter() { v.AfterPaint(); }
    } after{v_};
    y_ = top;
    rowHeight_ = e_.LineHeight;
    widest_ = 0;
    e_.PaintLineBegin(First);
    SetRange(sel_, e_.Selections[av_].get());
    const bool searchShown = av_ == e_.ActiveView && e_.SearchRange && !e_.SearchRange->IsEmpty() &&
                             !(e_.Selections[av_] && e_.SearchRange->Equals(*e_.Selections[av_]));
    SetRange(search_, searchShown ? e_.SearchRange.get() : nullptr);
    auto& lines = e_.ViewLines(av_);
    for (int32_t l = First; l <= Last; ++l) {
      if (e_.PaintLineDecoration(l)) continue;
      PaintLine(l, lines, complex);
      if (lines[l].style == lbFF) v_.DrawPageBreak(y_);
      y_ += pitch_;
      if (l < lastLine && lines[l + 1].style == lbFF) v_.DrawPageBreak(y_);
    }
    if (y_ <= bottom_) v_.FillRect({left_, y_, right_, bottom_}, v_.ViewColor);
    e_.PaintLineEnd(textRect);
  }
  e_.HorExtent[av_] = rtl_ ? std::max(e_.HorExtent[av_], widest_ + e_.HorScroll[av_] + 8 * e_.CharWidth)
                           : std::max(e_.HorExtent[av_], widest_ + e_.HorScroll[av_] + 8 * e_.CharWidth - left_);
  if (e_.PaintLineNumber(First)) PaintGutterPass(First, Last, top, bottom_);
  if (e_.HorExtent[av_] > oldExtent) e_.InvalidateView(av_);
}

void TLinePainter::PaintLine(int32_t L, const TLineIndex& Lines, bool Complex) {
  line_ = L;
  x_ = rtl_ ? right_ + e_.HorScroll[av_] : left_ - e_.HorScroll[av_];
  if (e_.ExtraLineSpacing > 0 && y_ + e_.LineHeight < bottom_)
    v_.FillRect({left_, y_ + e_.LineHeight, right_, std::min(y_ + e_.LineHeight + e_.ExtraLineSpacing, bottom_)},
                v_.ViewColor);
  start_ = Lines[L].offset;
  next_ = Lines[L + 1].offset;
  break_ = static_cast<TKVEditorLineBreakStyle>(Lines[L + 1].style);
  textEnd_ = next_ - (break_ == lbImplicit ? 0 : data_.LineBreakLengths[break_]);
  textEnd_ = std::max(textEnd_, start_);
  indentColumns_ = e_.GetWrapIndentEx(L, av_, indentPixels_);
  if (bottom_ - y_ < rowHeight_) rowHeight_ = std::max(bottom_ - y_, 0);
  RangeOnLine(sel_, L);
  RangeOnLine(search_, L);
  e_.PaintBackgroundColor(L, false);
  if (start_ < textEnd_) {
    if (Complex) PaintComplexLine();
    else PaintSimpleLine();
    return;
  }
  // An empty line: its tail and its line-break mark.
  pending_ = TPending{};
  PaintLineTail(x_, indentColumns_);
  if (rtl_) {
    const int32_t w = UsePilcrow() ? e_.PilcrowWidth : (break_ == lbCRLF ? 2 : 1) * e_.CharWidth;
    x_ -= w;
    const int32_t at = x_;
    PaintLineBreakMark();
    x_ = at;
    widest_ = std::max(widest_, right_ - x_);
  } else {
    PaintLineBreakMark();
    widest_ = std::max(widest_, x_);
  }
}

void TLinePainter::PaintGutterPass(int32_t First, int32_t Last, int32_t Top, int32_t Bottom) {
  const TRect edges = e_.TextEdges(av_);
  const TRect gutter = e_.LeftMargin >= 1 ? TRect{edges.Left, Top, edges.Left + e_.LeftMargin, Bottom}
                                          : TRect{edges.Right - e_.RightMargin, Top, edges.Right, Bottom};
  v_.PaintRect(gutter);
  struct TAfter {
    TKVEditorBaseView& v;
    ~TAfter() { v.AfterPaint(); }
  } after{v_};
  int32_t y = Top;
  const int32_t count = e_.LineBreakCount;
  for (int32_t l = First; l <= Last; ++l) {
    const int32_t s = LineStart(l), next = LineStart(l + 1);
    if (e_.NumberParagraph < count - 2 && s >= e_.LineBreaks[e_.NumberParagraph + 1].offset) ++e_.NumberParagraph;
    if (e_.PaintMarginMark(l)) continue;
    std::u16string text;
    bool selected = false, searched = false;
    switch (e_.NumberLines) {
      case numLines:
        text = Decimal(int64_t{l} + e_.NumberLinesOffset);
        selected = s >= sel_.PlainFrom && next <= sel_.PlainTo;
        searched = s >= search_.PlainFrom && next <= search_.PlainTo;
        break;
      case numParas: {
        const int32_t p = e_.NumberParagraph;
        if (e_.LineBreaks[p].offset == s) text = Decimal(int64_t{p} + e_.NumberLinesOffset);
        const int32_t paraEnd = p + 1 < count ? e_.LineBreaks[p + 1].offset : e_.TextSize();
        selected = s >= sel_.PlainFrom && paraEnd <= sel_.PlainTo;
        searched = s >= search_.PlainFrom && paraEnd <= search_.PlainTo;
        break;
      }
      case numNone:
        break;
    }
    e_.PaintGutter(l, text, {gutter.Left, y}, {gutter.Width(), std::min(e_.LineHeight, std::max(Bottom - y, 0))},
                   gutter, selected, searched);
    y += pitch_;
  }
  if (y <= Bottom) {
    e_.PaintActiveLineColors(-1);
    v_.FillRect({gutter.Left, y, gutter.Right, Bottom}, e_.LineBackColor);
  }
}

// --- The editor's side ---

void TKVEditorText::MarkDirty(TAlternateView AV, int32_t First, int32_t Last) {
  DirtyFrom[AV] = std::min(DirtyFrom[AV], First);
  DirtyTo[AV] = std::max(DirtyTo[AV], Last);
}

void TKVEditorText::RepaintView(TAlternateView AV) {
  MarkDirty(AV, 0, INT32_MAX);
  if (UpdateCount > 0) return;
  if (auto* v = BaseViewOf(Views[AV])) v->viewport()->update();
}

void TKVEditorText::PaintLines(int32_t FirstLine, int32_t LastLine, TAlternateView AV) {
  if (LastLine < FirstLine) return;
  if (UpdateCount > 0) {
    MarkDirty(AV, FirstLine, LastLine);
    return;
  }
  auto* v = BaseViewOf(Views[AV]);
  PaintView = AV;
  if (!v || !Data || TextSize() == 0 || LineHeight <= 0 || ViewLineCount[AV] < 2) {
    DirtyFrom[AV] = INT32_MAX;
    DirtyTo[AV] = -1;
    if (v) v->viewport()->update();
    return;
  }
  PaintPrepare(FirstLine, LastLine, AV);
  const int32_t lastLine = ViewLineCount[AV] - 2;
  if (DirtyFrom[AV] < FirstLine) FirstLine = std::max(DirtyFrom[AV], TopLine[AV]);
  if (LastLine < DirtyTo[AV])
    LastLine = std::min({DirtyTo[AV], lastLine, FindLineRelative(TopLine[AV], LinesPerPage[AV], AV, -1)});
  DirtyFrom[AV] = INT32_MAX;
  DirtyTo[AV] = -1;
  LastLine = std::min(LastLine, lastLine);
  if (FirstLine > TopLine[AV]) FirstLine = FindLineRelative(FirstLine, 0, AV, -1);
  FirstLine = std::max(FirstLine, TopLine[AV]);
  if (FirstLine > LastLine) return;
  TLinePainter(*this, AV, *v).Paint(FirstLine, LastLine);
  // The whole page painted: what it shows is up to date.
  if (FirstLine <= TopLine[AV] && LastLine >= std::min(LastVisibleLine(AV), lastLine)) PaintedLinesStamp[AV] = ShownLinesStamp(AV);
}

void TKVEditorText::FlushUpdates(bool ScrollToCaret) {
  if (!Views[avMain] || !Views[avMain]->HasWindow()) return;
  TKVLinearUndoEditor::FlushUpdates(ScrollToCaret);
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || TextAreaWidth[av] <= 0) continue;
    if (TextSize() > 0) PaintPrepare(DirtyFrom[av], DirtyTo[av], av);
    if (TextSize() == 0 || DirtyTo[av] == INT32_MAX) {
      DirtyFrom[av] = INT32_MAX;
      DirtyTo[av] = -1;
      if (auto* v = BaseViewOf(Views[av])) v->viewport()->update();
    }
    UpdateCaret(av, false);
    if (ScrollToCaret && av == ActiveView && ScrollCaretIntoView(av)) continue;
    if (auto* v = BaseViewOf(Views[av])) v->SetCaretRect(CaretRect[av], CaretDirection[av]);
    const int32_t lastShown = LastVisibleLine(av);
    if (DirtyTo[av] >= TopLine[av] && DirtyFrom[av] <= lastShown)
      PaintLines(std::max(DirtyFrom[av], TopLine[av]), std::min(DirtyTo[av], lastShown), av);
  }
}

void TKVEditorText::PaintRange(int32_t FirstLine, int32_t LastLine, bool) {
  const int32_t top = TopLine[avMain];
  TopLine[avMain] = FirstLine;
  DirtyFrom[avMain] = INT32_MAX;
  DirtyTo[avMain] = -1;
  struct TRestore {
    TKVEditorText& e;
    int32_t top;
    ~TRestore() { e.TopLine[avMain] = top; }
  } restore{*this, top};
  PaintLines(FirstLine, LastLine, avMain);
}

void TKVEditorText::Paint(const TRect& Rect, TAlternateView AV) {
  auto* v = BaseViewOf(Views[AV]);
  if (!v) return;
  auto fillEmpty = [&] {
    DirtyFrom[AV] = INT32_MAX;
    DirtyTo[AV] = -1;
    v->PaintRect(Rect);
    v->FillRect(Rect, v->ViewColor);
    v->AfterPaint();
  };
  if (!Data || TextSize() == 0 || LineHeight == 0 || ViewLineCount[AV] < 2) {
    fillEmpty();
    return;
  }
  const TRect edges = TextEdges(AV);
  const int32_t pitch = std::max(LineHeight + ExtraLineSpacing, 1);
  const int32_t first = FindLineRelative(TopLine[AV], (Rect.Top - edges.Top - TopMargin) / pitch, AV, INT32_MAX);
  const int32_t lastShown = LastVisibleLine(AV);
  if (first > ViewLineCount[AV] - 2 || first > lastShown) {
    fillEmpty();
    return;
  }
  const int32_t last = FindLineRelative(TopLine[AV], (Rect.Bottom - edges.Top) / pitch, AV, -1);
  PaintLines(first, std::min(last, lastShown), AV);
}

// --- Base hooks ---

// The pass pauses the paragraph thread once, before the descendants take
// their locks (the syntax data's, the folding editor's FoldingLock); the
// paragraph lookups of its lines then pause nothing more, so that no pause
// is ever taken while one of those locks is held.
void TKVEditorText::PaintLinesBegin(int32_t Last) {
  if (NoPauseDepth == 0 && ParagraphThread) paintPause_.emplace(*this, TParagraphPause::pkParagraph, Last + 1);
  ++NoPauseDepth;
}

void TKVEditorText::PaintLinesEnd() {
  if (--NoPauseDepth == 0) paintPause_.reset();
}

void TKVEditorText::PaintLineBegin(int32_t) {
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  LineTextColor = v->FontColor;
  LineStyle = RunStyle = ViewFontStyles(*v);
}

void TKVEditorText::PaintBackgroundColor(int32_t Line, bool AfterText) {
  if (AfterText) return;
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  const bool caretLine = Carets[PaintView] && Carets[PaintView]->Line == Line;
  LineBackColor = v->IsActiveLineHighlighted() && caretLine && v->ActiveLineColor != clDefault ? v->ActiveLineColor
                                                                                             : v->ViewColor;
}

void TKVEditorText::PaintRunColors(int32_t Line, int32_t, int32_t&, bool Selected, bool InSearchRange) {
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  const bool caretLine = Carets[PaintView] && Carets[PaintView]->Line == Line;
  v->GetTextColors(Selected, InSearchRange, caretLine, RunTextColor, RunBackColor);
  MarkTextColor = ShowSpaces && !TextSet(*v, RunTextColor)
                      ? (WhitespaceMarkColor(*v) != clDefault ? WhitespaceMarkColor(*v) : v->FontColor)
                      : RunTextColor;
  MarkBackColor = !BackSet(*v, RunBackColor) ? (WhitespaceColor(*v) != clDefault ? WhitespaceColor(*v) : v->ViewColor)
                                              : RunBackColor;
}

bool TKVEditorText::PaintLineNumber(int32_t First) {
  if (NumberLines == numNone) return false;
  if (auto* v = BaseViewOf(View)) LineStyle = ViewFontStyles(*v);
  auto& lines = ViewLines(PaintView);
  NumberParagraph = FindParagraph(lines[First].offset);
  return true;
}

void TKVEditorText::PaintActiveLineColors(int32_t Line) {
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  if (v->IsActiveLineHighlighted() && Line >= 0 && Carets[PaintView] && Carets[PaintView]->Line == Line) {
    LineTextColor = v->ActiveLineTextColor != clDefault ? v->ActiveLineTextColor : v->GutterTextColor;
    LineBackColor = v->ActiveLineColor != clDefault ? v->ActiveLineColor : v->GutterColor;
  } else {
    LineTextColor = v->GutterTextColor;
    LineBackColor = v->GutterColor;
  }
  if (LineTextColor == clDefault) LineTextColor = v->FontColor;
  if (LineBackColor == clDefault) LineBackColor = v->ViewColor;
}

void TKVEditorText::PaintGutter(int32_t Line, const std::u16string& Text, TPoint Pos, TPoint Size, const TRect& Rect,
                                bool Selected, bool InSearchRange) {
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  PaintActiveLineColors(Line);
  v->FillRect({Rect.Left, Pos.Y, Rect.Right, std::min(Pos.Y + LineHeight, Rect.Bottom)}, LineBackColor);
  if (ExtraLineSpacing > 0 && Pos.Y + LineHeight < Rect.Bottom)
    v->FillRect({Rect.Left, Pos.Y + LineHeight, Rect.Right, std::min(Pos.Y + LineHeight + ExtraLineSpacing, Rect.Bottom)},
                LineBackColor);
  if (Text.empty()) return;
  if (Selected) {
    RunTextColor = v->SelectionTextColor;
    RunBackColor = v->SelectionBackColor;
  } else if (InSearchRange) {
    RunTextColor = v->MarkTextColor;
    RunBackColor = v->MarkBackColor;
  } else {
    RunTextColor = LineTextColor;
    RunBackColor = LineBackColor;
  }
  if (RunTextColor == clDefault) RunTextColor = LineTextColor;
  if (RunBackColor == clDefault) RunBackColor = LineBackColor;
  const int32_t pad = std::max(MarginGap, DigitWidth);
  if (TextLayout == tlLTRMono) {
    const int32_t width = static_cast<int32_t>(Text.size()) * DigitWidth;
    v->DrawTextWidths({Rect.Right - pad - width, Pos.Y}, {width, Size.Y}, Text, RunTextColor, RunBackColor, LineStyle,
                      DigitWidth);
    return;
  }
  int32_t overhang = 0;
  const int32_t width = v->TextWidthOverhang(Text, LineStyle, overhang);
  const int32_t x = TextLayout == tlUniscribeRTL ? Rect.Left + pad : Rect.Right - pad - width;
  v->DrawText({x, Pos.Y}, {width, Size.Y}, Text, RunTextColor, RunBackColor, LineStyle);
}

int32_t TKVEditorText::ColorRunsFirst(int32_t, TAlternateView AV) {
  auto* v = BaseViewOf(View);
  ColorRunStyle = v ? ViewFontStyles(*v) : 0;
  ColorRunView = AV;
  ColorRunEnd = TextSize() + 1;
  return ColorRunEnd;
}

bool TKVEditorText::ParagraphsComplete() {
  TParagraphPause pause(*this, TParagraphPause::pkParagraph, 0);
  return LineBreakCount > 0 && LineBreaks[LineBreakCount - 1].offset == TextSize() && !ParagraphsIncomplete;
}

// --- Shaped lines ---

TUniscribeLine* TKVEditorText::GetUniscribeLine(int32_t ALine, int32_t Start, int32_t Stop, TAlternateView AV,
                                                bool Styled) {
  TUniscribeLineCache* cache = UniscribeCaches[AV];
  if (!cache || !Data) return nullptr;
  if (ALine < 0) return cache->ItemizeLine(-2, *Data, Start, Stop, nullptr, false);
  TUniscribeLine* line = cache->Lines(ALine);
  if (!line) line = cache->PatchedLine(ALine, *Data, Start, Stop);
  if (!line) {
    line = cache->ItemizeLine(ALine, *Data, Start, Stop, nullptr, Styled);
    if (!line) return nullptr;
  }
  if (line->GlyphCount == 0 && line->Count > 0) cache->ShapeLine(*line, Data->GetText(Start, Stop));
  return line;
}

TUniscribeLine* TKVEditorText::GetUniscribeLine(int32_t Line, TAlternateView AV) {
  if (!Data || Line < 0 || Line > ViewLineCount[AV] - 2) return nullptr;
  int32_t s, e;
  LineBounds(Line, AV, s, e);
  return GetUniscribeLine(Line, s, e, AV, false);
}

}  // namespace vtq
