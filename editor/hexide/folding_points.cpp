/*
 * Keeps folding points, spans from FirstPara to LastPara, on two chains at once: by start
 * ascending and by end descending. Both chains must hold the same points in those orders, because
 * walks stop early on them. ApplyFoldingParas adds spans so that they nest, the delete and shift
 * methods follow edits of the text, and levels are recomputed when points come or go. Methods call
 * each other while holding FoldingLock, so it must be re-entrant. FoldingCharsToParas turns
 * character ranges into paragraph spans.
 */
#include "editor/hexide/folding_points.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace vtq {

TFoldingPoint::TFoldingPoint(int32_t AFirstPara, int32_t ALastPara, int32_t ALevel, bool AFolded,
                             TFoldingPoint* AfterByStart, TFoldingPoint* AfterByEnd)
    : FirstPara(AFirstPara), LastPara(ALastPara), Folded(AFolded), Level(ALevel) {
  if (AfterByStart) {
    NextByStart = AfterByStart->NextByStart;
    AfterByStart->NextByStart = this;
  }
  if (AfterByEnd) {
    NextByEnd = AfterByEnd->NextByEnd;
    AfterByEnd->NextByEnd = this;
  }
}

TFoldingPoints::~TFoldingPoints() { ClearFolding(); }

void TFoldingPoints::ClearFolding() {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  for (TFoldingPoint* p = FoldingByStart; p;) {
    TFoldingPoint* next = p->NextByStart;
    delete p;
    p = next;
  }
  FoldingByStart = FoldingByEnd = nullptr;
}

void TFoldingPoints::UnlinkByEnd(TFoldingPoint* P) {
  if (FoldingByEnd == P) {
    FoldingByEnd = P->NextByEnd;
  } else {
    TFoldingPoint* q = FoldingByEnd;
    while (q && q->NextByEnd != P) q = q->NextByEnd;
    if (q) q->NextByEnd = P->NextByEnd;
  }
  P->NextByEnd = nullptr;
}

// Takes P off both chains without deleting it. The result is its predecessor on the start chain,
// nil if P was the head, so a walking caller can step back.
TFoldingPoint* TFoldingPoints::RemovePoint(TFoldingPoint* P) {
  TFoldingPoint* prev = nullptr;
  if (FoldingByStart == P) {
    FoldingByStart = P->NextByStart;
  } else {
    prev = FoldingByStart;
    while (prev && prev->NextByStart != P) prev = prev->NextByStart;
    if (prev) prev->NextByStart = P->NextByStart;
  }
  UnlinkByEnd(P);
  return prev;
}

void TFoldingPoints::LinkByEnd(TFoldingPoint* P, TFoldingPoint* Before) {
  if (Before) {
    P->NextByEnd = Before->NextByEnd;
    Before->NextByEnd = P;
  } else {
    P->NextByEnd = FoldingByEnd;
    FoldingByEnd = P;
  }
}

// Kept whole: one walk of the start chain under the folding lock, with the cursor
// and the open points carried from entry to entry.
bool TFoldingPoints::ApplyFoldingParas(const TTextFoldingParas& Paras, int32_t Base) {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  bool changed = false;
  // The last point of the start chain that starts at or before the entry's
  // First (nil: before the head), and the points visited so far that may
  // still enclose a later First, outermost first. Entries in ascending order
  // cost one walk over the chain.
  TFoldingPoint* cursor = nullptr;
  std::vector<TFoldingPoint*> open;
  int32_t previous = INT32_MIN;
  for (const TTextFoldingPara& entry : Paras) {
    const int32_t first = Base + entry.FirstPara;
    int32_t last = Base + entry.LastPara;
    if (first >= last) continue;
    // The walk goes on from the cursor while the entries ascend; an entry
    // before the previous one starts again at the head.
    if ((cursor && cursor->FirstPara >= first) || first < previous) {
      // A cursor standing on a point with this same First restarts too, since the walk below must
      // meet that point again to find it as same.
      cursor = nullptr;
      open.clear();
    }
    previous = first;
    while (!open.empty() && open.back()->LastPara < first) open.pop_back();

    // A point ending exactly on the new header will stop a paragraph earlier
    // (once the range is sure to be added); a partly overlapping one clips the
    // new range to nest in it.
    std::vector<TFoldingPoint*> touching;
    // With a new range 4..9, an earlier point 2..5 cuts last to 5, while 2..4 is only noted as
    // touching. A point 2..12 encloses the range and changes nothing.
    auto meet = [&](TFoldingPoint* p) {
      if (p->FirstPara >= first) return;
      if (p->LastPara == first)
        touching.push_back(p);
      else if (first < p->LastPara && p->LastPara < last)
        last = p->LastPara;
    };
    for (TFoldingPoint* p : open) meet(p);
    TFoldingPoint* same = nullptr;
    for (TFoldingPoint* p = cursor ? cursor->NextByStart : FoldingByStart; p && p->FirstPara <= first;
         p = p->NextByStart) {
      while (!open.empty() && open.back()->LastPara < p->FirstPara) open.pop_back();
      open.push_back(p);
      cursor = p;
      if (p->FirstPara == first) {
        same = p;
        break;
      }
      meet(p);
    }
    if (same && same->LastPara == last) continue;  // a duplicate: not even its Folded applies
    if (first >= last) continue;

    // The new range must not end inside (or on the header of) a later point.
    for (TFoldingPoint* q = cursor ? cursor->NextByStart : FoldingByStart; q && q->FirstPara <= last;
         q = q->NextByStart) {
      // A later point 7..12 cuts a new 4..9 to 4..6; against 5..12 only 4..4 would be left, and
      // the entry is dropped below.
      if (last < q->LastPara) {
        last = q->FirstPara - 1;
        break;
      }
    }
    if (first >= last) continue;

    if (!same) {
      for (TFoldingPoint* p : touching) {
        // A point 2..4 becomes 2..3 when a range starts at 4. All points ending there go down
        // together, so the end chain keeps its order without relinking.
        --p->LastPara;
        if (p->LastPara > p->FirstPara) continue;
        // Nothing left to fold: the point goes, or points ending with it
        // would end on its header.
        TFoldingPoint* prev = RemovePoint(p);
        // Neither cursor nor open may keep the deleted point; its predecessor is now the last
        // point starting before first.
        if (cursor == p) cursor = prev;
        open.erase(std::remove(open.begin(), open.end(), p), open.end());
        delete p;
        changed = true;
      }
    }

    // Its place in the end chain: behind the points ending later, and those
    // ending with it that start before it.
    TFoldingPoint* before = nullptr;
    for (TFoldingPoint* q = FoldingByEnd; q && (q->LastPara > last || (q->LastPara == last && q->FirstPara < first));
         q = q->NextByEnd) {
      if (q != same) before = q;
    }

    if (same) {
      if (entry.Folded) same->Folded = true;
      if (same->LastPara != last) {
        same->LastPara = last;
        const bool inPlace = before ? before->NextByEnd == same : FoldingByEnd == same;
        if (!inPlace) {
          UnlinkByEnd(same);
          LinkByEnd(same, before);
        }
        changed = true;
      }
      continue;
    }
    // The cursor stays in front of the new point, so the next entry's walk meets it and puts it on
    // open. Level -1 holds only until UpdateFoldingLevels runs after the last entry.
    auto* point = new TFoldingPoint(first, last, -1, entry.Folded != 0, cursor, nullptr);
    if (!cursor) {
      point->NextByStart = FoldingByStart;
      FoldingByStart = point;
    }
    // The points that ended on its header were lowered above.
    LinkByEnd(point, before);
    changed = true;
  }
  if (changed) UpdateFoldingLevels();
  return changed;
}

// The stack ends holds the LastPara of points still open at p, so its size gives the depth: 0..10,
// 2..5, 6..8 get levels 0, 1, 1, as 5 is popped before 6..8. A point that finds kMaxLevels open
// ones is unlinked from both chains and deleted.
void TFoldingPoints::UpdateFoldingLevels() {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  std::vector<int32_t> ends;
  ends.reserve(kMaxLevels);
  TFoldingPoint* prev = nullptr;
  for (TFoldingPoint* p = FoldingByStart; p;) {
    while (!ends.empty() && ends.back() < p->FirstPara) ends.pop_back();
    if (int32_t(ends.size()) >= kMaxLevels) {
      // Level 64: the point goes.
      TFoldingPoint* next = p->NextByStart;
      if (prev)
        prev->NextByStart = next;
      else
        FoldingByStart = next;
      UnlinkByEnd(p);
      delete p;
      p = next;
      continue;
    }
    ends.push_back(p->LastPara);
    p->Level = int32_t(ends.size()) - 1;
    prev = p;
    p = p->NextByStart;
  }
}

void TFoldingPoints::RemoveFoldingPoints(bool Folded) {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  bool all = true;
  for (TFoldingPoint* p = FoldingByStart; p && all; p = p->NextByStart) all = p->Folded == Folded;
  if (all) {
    ClearFolding();
    return;
  }
  // This pass only unlinks, as the end chain still reaches the points; deleting here would make
  // the second pass read freed memory. Working on the link itself treats the head like any other
  // point.
  TFoldingPoint** link = &FoldingByStart;
  while (*link) {
    if ((*link)->Folded == Folded)
      *link = (*link)->NextByStart;
    else
      link = &(*link)->NextByStart;
  }
  link = &FoldingByEnd;
  while (*link) {
    TFoldingPoint* p = *link;
    if (p->Folded == Folded) {
      *link = p->NextByEnd;
      delete p;
    } else {
      link = &p->NextByEnd;
    }
  }
  RenumberLevels();
}

// Deletes nothing, unlike UpdateFoldingLevels, since removing points can only lower depths. It
// takes no lock itself; its callers hold FoldingLock. Once 0..10 is gone, a 2..5 inside it drops
// from level 1 to 0.
void TFoldingPoints::RenumberLevels() {
  std::vector<int32_t> ends;
  ends.reserve(kMaxLevels);
  for (TFoldingPoint* p = FoldingByStart; p; p = p->NextByStart) {
    while (!ends.empty() && ends.back() < p->FirstPara) ends.pop_back();
    if (int32_t(ends.size()) < kMaxLevels) ends.push_back(p->LastPara);
    p->Level = int32_t(ends.size()) - 1;
  }
}

// ByStart picks what leaves the start chain, ByEnd what leaves the end chain and is deleted. Both
// must pick the same points: one picked only by ByEnd would stay on the start chain as a dangling
// pointer. The result is the lowest FirstPara removed, or -1.
int32_t TFoldingPoints::DeleteFoldingPoints(const TDeleteFoldingTest& ByStart, const TDeleteFoldingTest& ByEnd) {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  int32_t removed = -1;
  TFoldingPoint** link = &FoldingByStart;
  while (*link) {
    const TDeleteFoldingVerdict v = ByStart(**link);
    if (v == dfStop) break;
    if (v == dfDelete) {
      if (removed < 0) removed = (*link)->FirstPara;
      *link = (*link)->NextByStart;
    } else {
      link = &(*link)->NextByStart;
    }
  }
  link = &FoldingByEnd;
  while (*link) {
    TFoldingPoint* p = *link;
    const TDeleteFoldingVerdict v = ByEnd(*p);
    if (v == dfStop) break;
    if (v == dfDelete) {
      *link = p->NextByEnd;
      delete p;
    } else {
      link = &p->NextByEnd;
    }
  }
  // Points behind the walk's stop may have lost an enclosing point too.
  if (removed >= 0) RenumberLevels();
  return removed;
}

// Descending ends let the walk stop at the first point wholly before First. With First 5 and Delta
// 2, 6..9 becomes 8..11, 3..8 becomes 3..10 and 1..4 stays. For a negative Delta, points with an
// end among the removed paragraphs must be gone first.
void TFoldingPoints::ShiftFoldingPoints(int32_t First, int32_t Delta) {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  for (TFoldingPoint* p = FoldingByEnd; p && p->LastPara >= First; p = p->NextByEnd) {
    p->LastPara += Delta;
    if (p->FirstPara >= First) p->FirstPara += Delta;
  }
}

void TFoldingPoints::InsertFoldingParas(int32_t First, int32_t Count) { ShiftFoldingPoints(First, Count); }

// Points with either end among the deleted paragraphs go; one enclosing them all only shrinks.
// Deleting 3 paragraphs from 4 removes 5..8 and turns 2..9 into 2..6. The result uses the
// paragraph numbers from before the shift.
int32_t TFoldingPoints::DeleteFoldingParas(int32_t First, int32_t Count) {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  const int32_t stop = First + Count;
  auto inRange = [&](int32_t para) { return para >= First && para < stop; };
  const int32_t removed = DeleteFoldingPoints(
      [&](const TFoldingPoint& p) {
        if (p.FirstPara >= stop) return dfStop;
        return inRange(p.FirstPara) || inRange(p.LastPara) ? dfDelete : dfKeep;
      },
      [&](const TFoldingPoint& p) {
        if (p.LastPara < First) return dfStop;
        return inRange(p.FirstPara) || inRange(p.LastPara) ? dfDelete : dfKeep;
      });
  ShiftFoldingPoints(First, -Count);
  return removed;
}

// Here an enclosing point goes too: replacing 3 paragraphs from 4 removes 2..9, which
// DeleteFoldingParas would keep. The remaining points end before First or start at stop or later,
// so the shift moves whole points only.
void TFoldingPoints::ReplaceFoldingParas(int32_t First, int32_t OldCount, int32_t NewCount) {
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  const int32_t stop = First + OldCount;
  DeleteFoldingPoints(
      [&](const TFoldingPoint& p) {
        if (p.FirstPara >= stop) return dfStop;
        return p.LastPara >= First ? dfDelete : dfKeep;
      },
      [&](const TFoldingPoint& p) {
        if (p.LastPara < First) return dfStop;
        return p.FirstPara < stop ? dfDelete : dfKeep;
      });
  ShiftFoldingPoints(First, NewCount - OldCount);
}

// Copies points lying wholly within the span, relative to P0: with P0 10, 12..15 becomes 2..5.
// They come in ascending order, which ApplyFoldingParas handles in one walk.
TTextFoldingParas TFoldingPoints::CopyFoldingParas(int32_t P0, int32_t P1) const {
  TTextFoldingParas result;
  if (P0 >= P1) return result;
  std::lock_guard<TCriticalSection> guard(FoldingLock);
  result.reserve(size_t(std::min(P1 - P0, 512)));
  for (const TFoldingPoint* p = FoldingByStart; p && p->FirstPara < P1; p = p->NextByStart) {
    if (p->FirstPara < P0 || p->LastPara > P1) continue;
    result.push_back(TTextFoldingPara{p->FirstPara - P0, p->LastPara - P0, uint8_t(p->Folded ? 1 : 0)});
  }
  return result;
}

namespace {

template <class TBreaks>
TTextFoldingParas FoldingCharsToParasOf(const TBreaks& Breaks, int32_t Count, int32_t TextSize,
                                        const TTextFoldingChars& Ranges, TTextFoldingChars& Pending,
                                        int32_t& PendingMinStop) {
  TTextFoldingParas result;
  if (Count <= 0) return result;
  const auto begin = Breaks.begin(), end = Breaks.begin() + Count;
  const int32_t counted = Breaks[size_t(Count - 1)].offset;
  // The last paragraph whose start is at or before (Before: before) Offset.
  auto paragraph = [&](int32_t Offset, bool Before) {
    // With starts 0, 10, 20, a range 3..20 gives paragraphs 0 and 1: a stop at the start of a
    // paragraph belongs to the one before. Both searches need ascending offsets.
    auto it = Before ? std::lower_bound(begin, end, Offset,
                                        [](const TKVEditorLineBreak& b, int32_t o) { return b.offset < o; })
                     : std::upper_bound(begin, end, Offset,
                                        [](int32_t o, const TKVEditorLineBreak& b) { return o < b.offset; });
    return int32_t(it - begin) - 1;
  };
  for (const TTextFoldingChar& r : Ranges) {
    if (!(r.StartOffset < r.StopOffset && r.StopOffset <= TextSize)) continue;
    // A range stopping beyond the last counted start can't be placed and waits in Pending. A stop
    // equal to counted can be, as only starts before it matter.
    if (counted < r.StopOffset) {
      Pending.push_back(r);
      PendingMinStop = std::min(PendingMinStop, r.StopOffset);
      continue;
    }
    const int32_t first = paragraph(r.StartOffset, false);
    const int32_t last = paragraph(r.StopOffset, true);
    // A range within one paragraph has nothing to fold, and of successive results starting in the
    // same paragraph the first one wins.
    if (first < last && (result.empty() || result.back().FirstPara != first))
      result.push_back(TTextFoldingPara{first, last, r.Folded});
  }
  return result;
}

}  // namespace

TTextFoldingParas FoldingCharsToParas(const TKVEditorLineBreakArray& Breaks, int32_t Count, int32_t TextSize,
                                      const TTextFoldingChars& Ranges, TTextFoldingChars& Pending,
                                      int32_t& PendingMinStop) {
  return FoldingCharsToParasOf(Breaks, Count, TextSize, Ranges, Pending, PendingMinStop);
}

TTextFoldingParas FoldingCharsToParas(const TLineIndex& Breaks, int32_t Count, int32_t TextSize,
                                      const TTextFoldingChars& Ranges, TTextFoldingChars& Pending,
                                      int32_t& PendingMinStop) {
  return FoldingCharsToParasOf(Breaks, Count, TextSize, Ranges, Pending, PendingMinStop);
}

}  // namespace vtq
