/*
 * Copies, compares and measures caret positions and the selection or search ranges built from two
 * of them. A range keeps its ends in the order they were set, so From may lie behind To; the Get
 * methods sort offsets, lines and columns, and most containment tests build on them. The
 * rectangular flag decides whether columns and lines or plain offsets count. Lines and columns are
 * derived data: a line of -1 means they must be computed before the rectangular tests can be
 * relied on.
 */
#include "editor/text/text_positions.h"

#include <algorithm>
#include <cstdlib>

namespace vtq {

void TTextCaretPos::Assign(const TTextCaretPos& Source) {
  Offset = Source.Offset;
  Column = Source.Column;
  DesiredColumn = Source.DesiredColumn;
  VirtualSpaces = Source.VirtualSpaces;
  DesiredX = Source.DesiredX;
  Line = Source.Line;
  Trailing = Source.Trailing;
}

void TTextCaretPos::Reset() {
  Offset = Column = DesiredColumn = VirtualSpaces = DesiredX = Line = 0;
}

std::unique_ptr<TCaretPos> TTextCaretPos::Clone() const {
  auto p = std::make_unique<TTextCaretPos>();
  p->Assign(*this);
  return p;
}

// Carries over only what fixes the place in the text; the line stays at -1 and the columns at 0
// until they are computed again.
std::unique_ptr<TCaretPos> TTextCaretPos::CloneOffset() const {
  auto p = std::make_unique<TTextCaretPos>(Offset);
  p->VirtualSpaces = VirtualSpaces;
  p->Trailing = Trailing;
  return p;
}

bool TTextCaretPos::Equals(const TCaretPos& Other) const {
  auto* o = dynamic_cast<const TTextCaretPos*>(&Other);
  if (!o) return false;
  if (Offset != o->Offset || VirtualSpaces != o->VirtualSpaces || Trailing != o->Trailing) return false;
  return Line < 0 || o->Line < 0 || Line == o->Line;
}

TTextSelectionRange::TTextSelectionRange()
    : From(std::make_unique<TTextCaretPos>()), To(std::make_unique<TTextCaretPos>()) {}

// Copies into the existing end objects, so pointers obtained from GetFrom and GetTo stay valid.
void TTextSelectionRange::Assign(const TTextSelectionRange& Source) {
  From->Assign(*Source.From);
  To->Assign(*Source.To);
  Rectangular = Source.Rectangular;
}

std::unique_ptr<TSelectionRange> TTextSelectionRange::Clone() const {
  auto r = std::make_unique<TTextSelectionRange>();
  r->Assign(*this);
  return r;
}

std::unique_ptr<TSelectionRange> TTextSelectionRange::CloneOffsets() const {
  auto r = std::make_unique<TTextSelectionRange>();
  r->Rectangular = Rectangular;
  for (auto [dst, src] : {std::pair{r->From.get(), From.get()}, std::pair{r->To.get(), To.get()}}) {
    dst->Offset = src->Offset;
    dst->VirtualSpaces = src->VirtualSpaces;
    dst->Line = -1;
  }
  return r;
}

bool TTextSelectionRange::IsEmpty() const {
  // A block from column 5 to column 5 is empty even when it spans several lines and its offsets
  // differ.
  if (Rectangular) return From->Column == To->Column;
  return From->Offset == To->Offset;
}

void TTextSelectionRange::GetOffsets(int32_t& Start, int32_t& End) const {
  Start = std::min(From->Offset, To->Offset);
  End = std::max(From->Offset, To->Offset);
}

void TTextSelectionRange::GetLines(int32_t& Top, int32_t& Bottom) const {
  // Top is -1 while either line is not computed.
  Top = std::min(From->Line, To->Line);
  Bottom = std::max(From->Line, To->Line);
}

void TTextSelectionRange::GetColumnsAndLines(int32_t& Left, int32_t& Right, int32_t& Top, int32_t& Bottom) const {
  Left = std::min(From->Column, To->Column);
  Right = std::max(From->Column, To->Column);
  GetLines(Top, Bottom);
}

bool TTextSelectionRange::ContainsColumn(int32_t Column, int32_t Line, bool Inside) const {
  int32_t left, right, top, bottom;
  GetColumnsAndLines(left, right, top, bottom);
  if (Line < top || Line > bottom) return false;
  // For columns 4 to 8, Inside accepts 5 to 7 and the other form 4 to 7; the top and bottom lines
  // count in both.
  return Inside ? (Column > left && Column < right) : (Column >= left && Column < right);
}

bool TTextSelectionRange::Contains(const TCaretPos& Pos) const {
  if (IsEmpty()) return false;
  auto& p = static_cast<const TTextCaretPos&>(Pos);
  if (Rectangular) {
    int32_t left, right, top, bottom;
    GetColumnsAndLines(left, right, top, bottom);
    // Unlike ContainsColumn, this accepts the right edge too.
    return p.Column >= left && p.Column <= right && p.Line >= top && p.Line <= bottom;
  }
  // At an end the offset alone is ambiguous, so the virtual spaces must match as well.
  if (p.Offset == From->Offset) return p.VirtualSpaces == From->VirtualSpaces;
  if (p.Offset == To->Offset) return p.VirtualSpaces == To->VirtualSpaces;
  int32_t start, end;
  GetOffsets(start, end);
  return p.Offset > start && p.Offset < end;
}

bool TTextSelectionRange::ContainsOffset(int32_t Pos) const {
  if (IsEmpty()) return false;
  int32_t start, end;
  GetOffsets(start, end);
  // Half-open: a range 3 to 7 holds 3 but not 7.
  return Pos >= start && Pos < end;
}

bool TTextSelectionRange::ContainsOffsetInside(int32_t Pos) const {
  if (IsEmpty()) return false;
  int32_t start, end;
  GetOffsets(start, end);
  return Pos > start && Pos < end;
}

bool TTextSelectionRange::IsWide() const { return Rectangular && From->Column != To->Column; }

bool TTextSelectionRange::Equals(const TSelectionRange& Other) const {
  auto* o = dynamic_cast<const TTextSelectionRange*>(&Other);
  // From is compared with From, so the same text selected in the opposite direction is not equal.
  return o && o->Rectangular == Rectangular && From->Equals(*o->From) && To->Equals(*o->To);
}

bool TTextSelectionRange::EqualsEnds(const TTextCaretPos& NewFrom, const TTextCaretPos& NewTo,
                                     bool ARectangular) const {
  return Rectangular == ARectangular && From->Equals(NewFrom) && To->Equals(NewTo);
}

bool TTextSelectionRange::IsForward() const { return To->Offset >= From->Offset; }

bool TTextSelectionRange::ContainsRange(const TSelectionRange& Other) const {
  auto& o = static_cast<const TTextSelectionRange&>(Other);
  if (Rectangular && o.Rectangular) {
    int32_t l1, r1, t1, b1, l2, r2, t2, b2;
    GetColumnsAndLines(l1, r1, t1, b1);
    o.GetColumnsAndLines(l2, r2, t2, b2);
    return l2 >= l1 && r2 <= r1 && t2 >= t1 && b2 <= b1;
  }
  // Also reached when just one range is rectangular; then only the offsets of the ends count.
  int32_t s1, e1, s2, e2;
  GetOffsets(s1, e1);
  o.GetOffsets(s2, e2);
  return s2 >= s1 && e2 <= e1;
}

int32_t TTextSelectionRange::RectWidth() const {
  if (!Rectangular || From->Line < 0 || To->Line < 0) return 0;
  return std::abs(To->Column - From->Column);
}

bool TTextSelectionRange::TouchesRange(int32_t A, int32_t B) const {
  if (IsEmpty()) return false;
  const int32_t lo = std::min(A, B), hi = std::max(A, B);
  // Only the ends are tested, bounds included: for 5 to 10, a selection 2 to 5 touches, while 2 to
  // 20 does not.
  return (From->Offset >= lo && From->Offset <= hi) || (To->Offset >= lo && To->Offset <= hi);
}

bool TTextSelectionRange::CoversWholeLines() const {
  // The line checks matter because a fresh position has column 0 before anything is computed.
  return !Rectangular && !IsEmpty() && From->Column == 0 && To->Column == 0 && From->Line >= 0 && To->Line >= 0;
}

}  // namespace vtq
