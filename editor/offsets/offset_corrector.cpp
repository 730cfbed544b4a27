#include "editor/offsets/offset_corrector.h"

#include <algorithm>

namespace vtq {

// ---- one change ----

int32_t TOffsetCorrector::StepForward(int32_t a, const TOffsetCorrectorChange& C) {
  if (a < C.Position) return a;
  // Inside or at the end of a removed range: collapse to its start.
  if (C.Delta < 0 && int64_t(a) <= int64_t(C.Position) - C.Delta) return C.Position;
  return a + C.Delta;
}

int32_t TOffsetCorrector::StepBackward(int32_t a, const TOffsetCorrectorChange& C) {
  if (a < C.Position) return a;
  // Inside or at either end of inserted text: back to the insertion point.
  if (C.Delta > 0 && int64_t(a) <= int64_t(C.Position) + C.Delta) return C.Position;
  return a - C.Delta;
}

// ---- recording ----

void TOffsetCorrector::AddChange(int32_t Position, int32_t Delta) {
  if (change_count_ == ChangeCapacity()) changes_.resize(changes_.size() + kChangeGrowth);
  changes_[size_t(change_count_++)] = TOffsetCorrectorChange{Position, Delta};
}

void TOffsetCorrector::AddReplacement(int32_t Position, int32_t OldLength, int32_t NewLength) {
  if (OldLength == NewLength) return;
  AddChange(Position + std::min(OldLength, NewLength), NewLength - OldLength);
}

void TOffsetCorrector::StartSegment() {
  if (segment_count_ == 0) {
    if (segments_.empty()) segments_.resize(kSegmentGrowth);
    segments_[0] = 0;
    segment_count_ = 1;
    last_segment_start_ = 0;
    return;
  }
  if (last_segment_start_ >= change_count_) return;
  if (segment_count_ == SegmentCapacity()) segments_.resize(segments_.size() + kSegmentGrowth);
  segments_[size_t(segment_count_++)] = change_count_;
  last_segment_start_ = change_count_;
}

void TOffsetCorrector::Truncate(int32_t NewCount) {
  // Entries beyond the count in use hold nothing recorded: never expose them.
  NewCount = std::clamp(NewCount, 0, change_count_);
  while (segment_count_ > 0 && last_segment_start_ > NewCount) {
    --segment_count_;
    last_segment_start_ = segment_count_ > 0 ? segments_[size_t(segment_count_ - 1)] : 0;
  }
  change_count_ = NewCount;
}

void TOffsetCorrector::Clear() {
  change_count_ = 0;
  segment_count_ = 0;
  last_segment_start_ = 0;
}

// ---- range mappings ----

int32_t TOffsetCorrector::AfterToBefore(int32_t Offset, int32_t EndIndex, int32_t StartIndex) const {
  EndIndex = std::min(EndIndex, change_count_);
  for (int32_t i = EndIndex - 1; i >= std::max(StartIndex, 0); --i) Offset = StepBackward(Offset, changes_[size_t(i)]);
  return Offset;
}

int32_t TOffsetCorrector::BeforeToAfterRange(int32_t a, int32_t FromIndex, int32_t ToIndex) const {
  ToIndex = std::min(ToIndex, change_count_);
  int32_t j = std::max(FromIndex, 0);
  if (segment_count_ == 0) {
    // Unordered changes: a change beyond the offset may be followed by one
    // before it.
    for (; j < ToIndex; ++j) a = StepForward(a, changes_[size_t(j)]);
    return a;
  }
  if (segment_count_ == 1) {
    for (; j < ToIndex; ++j) {
      const TOffsetCorrectorChange& c = changes_[size_t(j)];
      if (c.Position > a) break;
      a = StepForward(a, c);
    }
    return a;
  }
  // Several segments: the rest of a segment lies beyond a change after the
  // offset, so the walk jumps to the next segment's first change.
  int32_t s = 0;
  while (s < segment_count_ && segments_[size_t(s)] <= j) ++s;
  while (j < ToIndex) {
    const TOffsetCorrectorChange& c = changes_[size_t(j)];
    if (c.Position > a) {
      if (s >= segment_count_) break;
      j = segments_[size_t(s++)];
      continue;
    }
    a = StepForward(a, c);
    ++j;
    while (s < segment_count_ && segments_[size_t(s)] <= j) ++s;
  }
  return a;
}

// ---- the moving cursor ----

void TOffsetCorrector::ResetCursor() {
  cursor_ = last_segment_start_;
  cursor_delta_ = 0;
}

int32_t TOffsetCorrector::BeforeToAfter(int32_t a) {
  a += cursor_delta_;
  while (cursor_ < change_count_) {
    const TOffsetCorrectorChange& c = changes_[size_t(cursor_)];
    if (a < c.Position) break;
    if (c.Delta < 0 && int64_t(a) <= int64_t(c.Position) - c.Delta) {
      // A later, larger offset may still lie in or after this removed range:
      // the cursor stays.
      return BeforeToAfterRange(c.Position, cursor_ + 1, change_count_);
    }
    a += c.Delta;
    cursor_delta_ += c.Delta;
    ++cursor_;
  }
  return a;
}

int32_t TOffsetCorrector::PeekBeforeToAfter(int32_t Offset) const {
  return BeforeToAfterRange(Offset + cursor_delta_, cursor_, change_count_);
}

// ---- the multi-segment mappers ----

void TOffsetCorrectorMultiLinear::LoadSegments() {
  ListCount = std::max(Corrector->segment_count_ - 1, 0);
  ListStarts.assign(Corrector->segments_.begin(), Corrector->segments_.begin() + ListCount);
  ListStops.assign(Corrector->segments_.begin() + (ListCount > 0 ? 1 : 0),
                   Corrector->segments_.begin() + (ListCount > 0 ? ListCount + 1 : 0));
  ListDeltas.assign(size_t(ListCount), 0);
}

TOffsetCorrectorMultiLinearToAfter::TOffsetCorrectorMultiLinearToAfter(TOffsetCorrector* Corrector)
    : TOffsetCorrectorMultiLinear(Corrector), corrector_(Corrector) {
  Reset();
}

void TOffsetCorrectorMultiLinearToAfter::Reset() {
  TOffsetCorrector& c = *corrector_;
  if (c.last_segment_start_ < c.change_count_) {
    const int32_t count = c.segment_count_, last = c.last_segment_start_;
    c.StartSegment();
    LoadSegments();
    c.segment_count_ = count;
    c.last_segment_start_ = last;
  } else {
    LoadSegments();
  }
}

int32_t TOffsetCorrectorMultiLinearToAfter::Correct(int32_t a) {
  const TOffsetCorrector& c = *Corrector;
  for (int32_t i = 0; i < ListCount; ++i) {
    a += ListDeltas[size_t(i)];
    while (ListStarts[size_t(i)] < ListStops[size_t(i)]) {
      const int32_t j = ListStarts[size_t(i)];
      const TOffsetCorrectorChange& ch = c.changes_[size_t(j)];
      if (a < ch.Position) break;
      if (ch.Delta < 0 && int64_t(a) < int64_t(ch.Position) - ch.Delta) {
        // Inside the removed range (its end excluded): the change is not
        // passed, a later offset may still lie in it.
        a = c.BeforeToAfterRange(ch.Position, j + 1, ListStops[size_t(i)]);
        break;
      }
      a += ch.Delta;
      ListDeltas[size_t(i)] += ch.Delta;
      ++ListStarts[size_t(i)];
    }
  }
  return a;
}

int32_t TOffsetCorrectorMultiLinearToAfter::Peek(int32_t a) const {
  const TOffsetCorrector& c = *Corrector;
  for (int32_t i = 0; i < ListCount; ++i) {
    a += ListDeltas[size_t(i)];
    for (int32_t j = ListStarts[size_t(i)]; j < ListStops[size_t(i)]; ++j) {
      const TOffsetCorrectorChange& ch = c.changes_[size_t(j)];
      if (ch.Position > a) break;
      a = TOffsetCorrector::StepForward(a, ch);
    }
  }
  return a;
}

TOffsetCorrectorMultiLinearToBefore::TOffsetCorrectorMultiLinearToBefore(const TOffsetCorrector* Corrector)
    : TOffsetCorrectorMultiLinear(Corrector) {
  Reset();
}

void TOffsetCorrectorMultiLinearToBefore::Reset() { LoadSegments(); }

int32_t TOffsetCorrectorMultiLinearToBefore::Correct(int32_t a) {
  const TOffsetCorrector& c = *Corrector;
  for (int32_t i = ListCount - 1; i >= 0; --i) {
    const int32_t first = ListStarts[size_t(i)];
    int32_t j = first;
    while (j < ListStops[size_t(i)] && a >= c.changes_[size_t(j)].Position) ++j;
    if (j > first) {
      const TOffsetCorrectorChange& last = c.changes_[size_t(j - 1)];
      if (last.Delta > 0 && int64_t(a) < int64_t(last.Position) + last.Delta) {
        // Inside the inserted text (its end excluded): not passed, a later
        // offset of the series may still lie in it.
        a = last.Position;
        --j;
      }
    }
    if (j > first) {
      const int32_t e = ListDeltas[size_t(i)];
      ListStarts[size_t(i)] = j;
      for (int32_t k = first; k < j; ++k) {
        ListDeltas[size_t(i)] -= c.changes_[size_t(k)].Delta;
        a -= c.changes_[size_t(k)].Delta;
      }
      a += e;
    } else {
      a += ListDeltas[size_t(i)];
    }
  }
  return a;
}

}  // namespace vtq
