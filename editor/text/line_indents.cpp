#include "editor/text/line_indents.h"

#include <algorithm>
#include <cstring>

namespace vtq {

namespace {

void MoveStoredIndents(int32_t* Dest, const int32_t* From, size_t Count) {
  if (Count) std::memmove(Dest, From, Count * sizeof(int32_t));
}

}  // namespace

void TLineIndents::Unfold() {
  if (gapAt_ != gapEnd_ && gapEnd_ != raw_.size())
    std::rotate(raw_.begin() + static_cast<std::ptrdiff_t>(gapAt_), raw_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                raw_.end());
  gapAt_ = gapEnd_ = 0;
}

void TLineIndents::MoveGap(size_t At) {
  if (gapAt_ == gapEnd_) {
    gapAt_ = gapEnd_ = At;
    return;
  }
  // The values passed go to the other side of the gap; the room in the gap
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
void TLineIndents::ForStoredRuns(size_t From, size_t To, TVisit Visit) {
  To = std::min(To, raw_.size());
  const size_t back = raw_.size() - gapEnd_, inUse = gapAt_ + back;
  for (size_t i = From; i < To;) {
    const size_t runEnd = i < gapAt_ ? gapAt_ : i < inUse ? inUse : raw_.size();
    const size_t n = std::min(To, runEnd) - i;
    Visit(raw_.data() + Stored(i), n, i);
    i += n;
  }
}

void TLineIndents::resize(size_t Count) {
  Unfold();
  raw_.resize(Count);
}

void TLineIndents::clear() {
  raw_.clear();
  gapAt_ = gapEnd_ = 0;
}

void TLineIndents::assign(size_t Count, int32_t Value) {
  raw_.assign(Count, Value);
  gapAt_ = gapEnd_ = 0;
}

void TLineIndents::swap(TLineIndents& Other) noexcept {
  raw_.swap(Other.raw_);
  std::swap(gapAt_, Other.gapAt_);
  std::swap(gapEnd_, Other.gapEnd_);
}

bool TLineIndents::operator==(const TLineIndents& Other) const {
  if (size() != Other.size()) return false;
  for (size_t k = 0; k < size(); ++k)
    if ((*this)[k] != Other[k]) return false;
  return true;
}

void TLineIndents::MoveEntries(size_t From, size_t To, size_t Dest) {
  if (From >= To || From == Dest) return;
  const size_t size = raw_.size();
  if (To != InUseEnd()) {
    // Another end than the one the gap keeps: the values from To on are the
    // room from now on.
    Unfold();
    gapAt_ = To;
    gapEnd_ = size;
  }
  const size_t room = gapEnd_ - gapAt_;
  int32_t* const raw = raw_.data();
  if (Dest > From) {
    // Values opened at From; each opened value keeps what it read (a plain
    // memmove leaves the source as it was), and the rest of the room too.
    const size_t n = Dest - From;
    if (n > room || To + n > size) {  // beyond the room (not from an edit): as stored
      Unfold();
      MoveStoredIndents(raw + Dest, raw + From, To - From);
      return;
    }
    MoveGap(From);
    const size_t inUse = std::min(n, To - From);
    // Opened values beyond the old end read the room's first values.
    MoveStoredIndents(raw + gapAt_ + inUse, raw + gapAt_, n - inUse);
    MoveStoredIndents(raw + gapAt_, raw + gapEnd_, inUse);
    gapAt_ += n;
    return;
  }
  // Values [Dest, From) closed: the gap takes them. The room now starts with
  // the last n values in use as they were (a plain memmove leaves them),
  // followed by the room as it was.
  const size_t n = From - Dest;
  MoveGap(Dest);
  std::vector<int32_t> last(raw + size - n, raw + size);
  MoveStoredIndents(raw + gapAt_ + n, raw + gapAt_, room);
  MoveStoredIndents(raw + gapAt_, last.data(), n);
  gapEnd_ += n;
}

void TLineIndents::CopyIn(size_t At, const int32_t* Values, size_t Count) {
  ForStoredRuns(At, At + Count, [&](int32_t* P, size_t N, size_t First) {
    std::memcpy(P, Values + (First - At), N * sizeof(int32_t));
  });
}

void TLineIndents::Fill(size_t At, size_t Count, int32_t Value) {
  ForStoredRuns(At, At + Count, [&](int32_t* P, size_t N, size_t) { std::fill(P, P + N, Value); });
}

std::vector<int32_t> TLineIndents::Slice(size_t From, size_t To) const {
  To = std::min(To, raw_.size());
  if (From >= To) return {};
  std::vector<int32_t> out(To - From);
  for (size_t k = From; k < To; ++k) out[k - From] = (*this)[k];
  return out;
}

}  // namespace vtq
