#pragma once
// Values of a view or an index stored with a gap where the last edit was.
//
// The user keeps its own count of the values in use in a larger array and
// moves the tail after an edit (MoveGapped(From, To, Dest)); the stored
// values in use read from [0, gapAt_) and [gapEnd_, size) of the storage, the
// room behind them from the gap itself. A move of the tail that ends where
// the values in use end opens or closes the gap where the edit is: it costs
// the values between two edits, not the tail. Every read and write gives the
// same values as a plain array would, the room included. The values are
// trivially copyable.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace vtq {

template <class TArray>
class TGapStorage {
 public:
  using value_type = typename TArray::value_type;

  // The stored gap (for tests): where it starts and how many values it holds.
  size_t GapAt() const { return gapAt_; }
  size_t GapLength() const { return gapEnd_ - gapAt_; }

 protected:
  TGapStorage() = default;
  explicit TGapStorage(TArray Values) : raw_(std::move(Values)) {}

  // Where value I is stored: before the gap, after it (the values in use
  // behind the gap), or in it (the room after the values in use).
  size_t Stored(size_t I) const {
    if (I < gapAt_) return I;
    const size_t back = raw_.size() - gapEnd_;  // values in use stored behind the gap
    return I < gapAt_ + back ? I + (gapEnd_ - gapAt_) : I - back;
  }
  // Where the values in use end: the room starts there.
  size_t InUseEnd() const { return gapAt_ + (raw_.size() - gapEnd_); }

  // Stores the values in their order (no gap); keeps what each reads.
  void Unfold() {
    if (gapAt_ != gapEnd_ && gapEnd_ != raw_.size()) std::rotate(At(gapAt_), At(gapEnd_), raw_.end());
    gapAt_ = gapEnd_ = 0;
  }

  // Moves the gap to value To of those in use (To <= InUseEnd()).
  void MoveGap(size_t To) {
    if (gapAt_ == gapEnd_) {
      gapAt_ = gapEnd_ = To;
      return;
    }
    // The values passed go to the other side of the gap; the room in the gap
    // keeps its order.
    if (To < gapAt_) {
      const size_t n = gapAt_ - To;
      std::rotate(At(To), At(gapAt_), At(gapEnd_));
      gapAt_ -= n;
      gapEnd_ -= n;
    } else if (To > gapAt_) {
      const size_t n = To - gapAt_;
      std::rotate(At(gapAt_), At(gapEnd_), At(gapEnd_ + n));
      gapAt_ += n;
      gapEnd_ += n;
    }
  }

  // Visit(stored values, count, index of the first) for each stored run of
  // the values [From, To): up to three, before the gap, behind it, in it.
  template <class TVisit>
  void ForStoredRuns(size_t From, size_t To, TVisit Visit) {
    To = std::min(To, raw_.size());
    const size_t back = raw_.size() - gapEnd_, inUse = gapAt_ + back;
    for (size_t i = From; i < To;) {
      const size_t runEnd = i < gapAt_ ? gapAt_ : i < inUse ? inUse : raw_.size();
      const size_t n = std::min(To, runEnd) - i;
      Visit(raw_.data() + Stored(i), n, i);
      i += n;
    }
  }

  // The values [From, To) go to Dest on, overlapping ranges as memmove does
  // (From < To, From != Dest).
  void MoveGapped(size_t From, size_t To, size_t Dest) {
    const size_t size = raw_.size();
    if (To != InUseEnd()) {
      // Another end than the one the gap keeps: the values from To on are the
      // room from now on.
      Unfold();
      gapAt_ = To;
      gapEnd_ = size;
    }
    const size_t room = gapEnd_ - gapAt_;
    value_type* const raw = raw_.data();
    if (Dest > From) {
      // Values opened at From; each opened value keeps what it read (a plain
      // memmove leaves the source as it was), and the rest of the room too.
      const size_t n = Dest - From;
      if (n > room || To + n > size) {  // beyond the room (not from an edit): as stored
        Unfold();
        MoveValues(raw + Dest, raw + From, To - From);
        return;
      }
      MoveGap(From);
      const size_t inUse = std::min(n, To - From);
      // Opened values beyond the old end read the room's first values.
      MoveValues(raw + gapAt_ + inUse, raw + gapAt_, n - inUse);
      MoveValues(raw + gapAt_, raw + gapEnd_, inUse);
      gapAt_ += n;
      return;
    }
    // Values [Dest, From) closed: the gap takes them. The room now starts with
    // the last n values in use as they were (a plain memmove leaves them),
    // followed by the room as it was.
    const size_t n = From - Dest;
    MoveGap(Dest);
    std::vector<value_type> last(raw + size - n, raw + size);
    MoveValues(raw + gapAt_ + n, raw + gapAt_, room);
    MoveValues(raw + gapAt_, last.data(), n);
    gapEnd_ += n;
  }

  void SwapStorage(TGapStorage& Other) noexcept {
    raw_.swap(Other.raw_);
    std::swap(gapAt_, Other.gapAt_);
    std::swap(gapEnd_, Other.gapEnd_);
  }

  static void MoveValues(value_type* Dest, const value_type* From, size_t Count) {
    if (Count) std::memmove(static_cast<void*>(Dest), From, Count * sizeof(value_type));
  }

  TArray raw_;
  // The gap in the storage: [gapAt_, gapEnd_). None when the two are equal
  // or the gap ends the storage.
  size_t gapAt_ = 0, gapEnd_ = 0;

 private:
  typename TArray::iterator At(size_t I) { return raw_.begin() + static_cast<std::ptrdiff_t>(I); }
};

}  // namespace vtq
