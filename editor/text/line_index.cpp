#include "editor/text/line_index.h"

#include <algorithm>
#include <cstring>

namespace vtq {

namespace {

void MoveStoredEntries(TKVEditorLineBreak* Dest, const TKVEditorLineBreak* From, size_t Count) {
  if (Count) std::memmove(static_cast<void*>(Dest), From, Count * sizeof(TKVEditorLineBreak));
}

}  // namespace

void TLineIndex::Unfold() {
  if (gapAt_ != gapEnd_ && gapEnd_ != raw_.size())
    std::rotate(raw_.begin() + static_cast<std::ptrdiff_t>(gapAt_), raw_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                raw_.end());
  gapAt_ = gapEnd_ = 0;
}

void TLineIndex::MoveGap(size_t At) {
  if (gapAt_ == gapEnd_) {
    gapAt_ = gapEnd_ = At;
    return;
  }
  // The entries passed go to the other side of the gap; the room in the gap
  // keeps its order.
  auto at = [this](size_t I) { return raw_.begin() + static_cast<std::ptrdiff_t>(I); };
  if (At < gapAt_) {
    const size_t n = gapAt_ - At;
    std::rotate(at(At), at(gapAt_), at(gapEnd_));
    gapAt_ -= n;
    gapEnd_ -= n;
  } else if (At > gapAt_) {
    const size_t n = At - gapAt_;
    std::rotate(at(gapAt_), at(gapEnd_), at(gapEnd_ + n));
    gapAt_ += n;
    gapEnd_ += n;
  }
}

template <class TVisit>
void TLineIndex::ForStoredRuns(size_t From, size_t To, TVisit Visit) {
  To = std::min(To, raw_.size());
  // Up to three stored runs: before the gap, behind it, in it.
  const size_t back = raw_.size() - gapEnd_, inUse = gapAt_ + back;
  for (size_t i = From; i < To;) {
    const size_t runEnd = i < gapAt_ ? gapAt_ : i < inUse ? inUse : raw_.size();
    const size_t n = std::min(To, runEnd) - i;
    Visit(raw_.data() + Stored(i), n, i);
    i += n;
  }
}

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
  raw_.swap(Other.raw_);
  std::swap(stepFrom_, Other.stepFrom_);
  std::swap(stepDelta_, Other.stepDelta_);
  std::swap(gapAt_, Other.gapAt_);
  std::swap(gapEnd_, Other.gapEnd_);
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
  const size_t size = raw_.size();
  if (To != InUseEnd()) {
    // Another end than the one the gap keeps: the entries from To on are the
    // room from now on.
    Unfold();
    gapAt_ = To;
    gapEnd_ = size;
  }
  const size_t room = gapEnd_ - gapAt_;
  TKVEditorLineBreak* const raw = raw_.data();
  if (Dest > From) {
    // Entries opened at From; each opened entry keeps what it read (a plain
    // memmove leaves the source as it was), and the rest of the room too.
    const size_t n = Dest - From;
    if (n > room || To + n > size) {  // beyond the room (not from an edit): as stored
      Unfold();
      MoveStoredEntries(raw + Dest, raw + From, To - From);
      return;
    }
    MoveGap(From);
    const size_t inUse = std::min(n, To - From);
    // Opened entries beyond the old end read the room's first entries.
    MoveStoredEntries(raw + gapAt_ + inUse, raw + gapAt_, n - inUse);
    MoveStoredEntries(raw + gapAt_, raw + gapEnd_, inUse);
    gapAt_ += n;
    return;
  }
  // Entries [Dest, From) closed: the gap takes them. The room now starts
  // with the last n entries in use as they were (a plain memmove leaves
  // them), followed by the room as it was.
  const size_t n = From - Dest;
  MoveGap(Dest);
  std::vector<TKVEditorLineBreak> last(raw + size - n, raw + size);
  MoveStoredEntries(raw + gapAt_ + n, raw + gapAt_, room);
  MoveStoredEntries(raw + gapAt_, last.data(), n);
  gapEnd_ += n;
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
