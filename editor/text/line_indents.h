#pragma once
// The continuation indents of a view's lines, one value a line beside the
// view's line index, read by value.
//
// An edit that adds or removes lines moves every indent after it, as it moves
// the lines. The user keeps its own count of the indents in use in a larger
// array and moves the tail after an edit with MoveEntries(From, Count, Dest);
// moving the millions of values of that tail on every edit would cost the
// file's length again, so the stored values keep a gap, as the line index
// does: the indents in use read from [0, gapAt) and [gapEnd, capacity) of the
// storage, the room behind them from the gap itself. A move of the tail that
// ends where the indents in use end opens or closes the gap where the edit
// is: it costs the indents between two edits, the ones opened and the room,
// not the tail. Every read and write gives the same values as a plain array
// would, the room included.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vtq {

class TLineIndents {
 public:
  TLineIndents() = default;
  explicit TLineIndents(std::vector<int32_t> Values) : raw_(std::move(Values)) {}
  TLineIndents(const TLineIndents&) = default;
  TLineIndents& operator=(const TLineIndents&) = default;
  // The source is left empty.
  TLineIndents(TLineIndents&& Other) noexcept { swap(Other); }
  TLineIndents& operator=(TLineIndents&& Other) noexcept {
    TLineIndents taken;
    taken.swap(Other);
    swap(taken);
    return *this;
  }

  size_t size() const { return raw_.size(); }
  bool empty() const { return raw_.empty(); }
  // New values are 0.
  void resize(size_t Count);
  void clear();
  void assign(size_t Count, int32_t Value);
  void swap(TLineIndents& Other) noexcept;
  bool operator==(const TLineIndents& Other) const;

  int32_t operator[](size_t I) const { return raw_[Stored(I)]; }
  void Set(size_t I, int32_t Value) { raw_[Stored(I)] = Value; }
  // The values [From, To) go to Dest on (overlapping ranges as memmove does).
  void MoveEntries(size_t From, size_t To, size_t Dest);
  // Count values go to At on.
  void CopyIn(size_t At, const int32_t* Values, size_t Count);
  void Fill(size_t At, size_t Count, int32_t Value);
  // A plain copy of the values [From, To).
  std::vector<int32_t> Slice(size_t From, size_t To) const;

  // The stored gap (for tests): where it starts and how many values it holds.
  size_t GapAt() const { return gapAt_; }
  size_t GapLength() const { return gapEnd_ - gapAt_; }

 private:
  // Where value I is stored: before the gap, after it (the values in use
  // behind the gap), or in it (the room after the values in use).
  size_t Stored(size_t I) const {
    if (I < gapAt_) return I;
    const size_t back = raw_.size() - gapEnd_;
    return I < gapAt_ + back ? I + (gapEnd_ - gapAt_) : I - back;
  }
  size_t InUseEnd() const { return gapAt_ + (raw_.size() - gapEnd_); }
  // Stores the values in their order (no gap).
  void Unfold();
  // Moves the gap to value At of those in use (At <= InUseEnd()).
  void MoveGap(size_t At);
  // Visit(stored values, count, index of the first) for each stored run of [From, To).
  template <class TVisit>
  void ForStoredRuns(size_t From, size_t To, TVisit Visit);

  std::vector<int32_t> raw_;
  size_t gapAt_ = 0, gapEnd_ = 0;
};

}  // namespace vtq
