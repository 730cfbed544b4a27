#include "editor/text/line_index.h"

#include <algorithm>
#include <cstring>

namespace vtq {

void TLineIndex::AddStored(size_t From, size_t To, int32_t Delta) {
  ForStoredRuns(From, To, [Delta](TKVEditorLineBreak* P, size_t N, size_t) {
    for (size_t k = 0; k < N; ++k) P[k].offset += Delta;
  });
}

void TLineIndex::resize(size_t Count) {
  Unfold();
  const size_t old = raw_.size();
  raw_.resize(Count);
  // New entries read {0, lbImplicit} also beyond the step.
  if (Count > old && stepFrom_ < Count)
    for (size_t k = std::max(old, stepFrom_); k < Count; ++k) raw_[k].offset = -stepDelta_;
}

void TLineIndex::clear() {
  raw_.clear();
  stepFrom_ = SIZE_MAX;
  stepDelta_ = 0;
  gapAt_ = gapEnd_ = 0;
}

void TLineIndex::swap(TLineIndex& Other) noexcept {
  SwapStorage(Other);
  std::swap(stepFrom_, Other.stepFrom_);
  std::swap(stepDelta_, Other.stepDelta_);
}

void TLineIndex::swap(TKVEditorLineBreakArray& Entries) {
  Unfold();
  Settle();
  raw_.swap(Entries);
}

bool TLineIndex::operator==(const TLineIndex& Other) const {
  if (size() != Other.size()) return false;
  for (size_t k = 0; k < size(); ++k)
    if ((*this)[k] != Other[k]) return false;
  return true;
}

void TLineIndex::Settle() {
  AddStored(stepFrom_, raw_.size(), stepDelta_);
  stepFrom_ = SIZE_MAX;
  stepDelta_ = 0;
}

void TLineIndex::MoveStep(size_t At) {
  if (stepDelta_ == 0 || stepFrom_ >= raw_.size()) {
    stepFrom_ = At;
    stepDelta_ = 0;
    return;
  }
  if (At >= stepFrom_) {
    // The entries the step passes take the move over.
    AddStored(stepFrom_, At, stepDelta_);
  } else if (stepFrom_ - At <= raw_.size() - stepFrom_) {
    // The entries the step moves back over read the move from now on.
    AddStored(At, stepFrom_, -stepDelta_);
  } else {
    // The tail behind the step is shorter than the way back: applied at once.
    Settle();
  }
  stepFrom_ = At;
}

void TLineIndex::ShiftFrom(size_t From, int32_t Delta) {
  if (From >= raw_.size() || Delta == 0) return;
  MoveStep(From);
  stepDelta_ += Delta;
}

void TLineIndex::AddToOffsets(size_t From, size_t To, int32_t Delta) {
  To = std::min(To, raw_.size());
  if (From >= To || Delta == 0) return;
  if (To == raw_.size()) {
    ShiftFrom(From, Delta);
    return;
  }
  AddStored(From, To, Delta);
}

void TLineIndex::MoveEntries(size_t From, size_t To, size_t Dest) {
  if (From >= To || From == Dest) return;
  // From the lower of the two places on every entry reads the same move, so
  // the stored entries move as they are.
  if (stepFrom_ < raw_.size() && stepDelta_ != 0) MoveStep(std::min(From, Dest));
  MoveGapped(From, To, Dest);
}

void TLineIndex::CopyIn(size_t At, const TKVEditorLineBreak* Entries, size_t Count) {
  ForStoredRuns(At, At + Count, [&](TKVEditorLineBreak* P, size_t N, size_t First) {
    const TKVEditorLineBreak* from = Entries + (First - At);
    // Entries from the step on are stored without its move.
    const size_t plain = First >= stepFrom_ ? 0 : std::min(N, stepFrom_ - First);
    if (plain) std::memcpy(static_cast<void*>(P), from, plain * sizeof(TKVEditorLineBreak));
    for (size_t k = plain; k < N; ++k) P[k] = {from[k].offset - stepDelta_, from[k].style};
  });
}

void TLineIndex::Insert(size_t At, const TKVEditorLineBreak* Entries, size_t Count) {
  if (Count == 0) return;
  Unfold();
  raw_.insert(raw_.begin() + static_cast<std::ptrdiff_t>(At), Entries, Entries + Count);
  if (stepFrom_ > At && stepFrom_ != SIZE_MAX) {
    stepFrom_ += Count;  // the new entries lie before the step
  } else if (stepFrom_ <= At) {
    for (size_t k = At; k < At + Count; ++k) raw_[k].offset -= stepDelta_;
  }
}

TKVEditorLineBreakArray TLineIndex::Slice(size_t From, size_t To) const {
  To = std::min(To, raw_.size());
  if (From >= To) return {};
  TKVEditorLineBreakArray out(To - From);
  for (size_t k = From; k < To; ++k) out[k - From] = (*this)[k];
  return out;
}

void TLineIndex::AssignFrom(const TLineIndex& Source, size_t Count) {
  Count = std::min(Count, Source.raw_.size());
  raw_.resize(Count);
  for (size_t k = 0; k < Count; ++k) raw_[k] = Source[k];
  stepFrom_ = SIZE_MAX;
  stepDelta_ = 0;
  gapAt_ = gapEnd_ = 0;
}

size_t TLineIndex::UpperBound(size_t From, size_t To, int32_t Offset) const {
  size_t lo = From, hi = std::min(To, raw_.size());
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (Offset < this->Offset(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

int32_t TLineIndex::LastAtOrBefore(int32_t Last, int32_t Offset) const {
  Last = std::min(Last, static_cast<int32_t>(raw_.size()) - 1);
  if (Last < 0) return 0;
  const size_t k = UpperBound(0, static_cast<size_t>(Last) + 1, Offset);
  return std::max<int32_t>(static_cast<int32_t>(k) - 1, 0);
}

}  // namespace vtq
