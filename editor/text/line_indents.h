#pragma once
// The continuation indents of a view's lines, one value a line beside the
// view's line index, read by value. An edit that adds or removes lines moves
// every indent after it, as it moves the lines; the values keep a gap where
// the last edit was, as the line index's entries do (see gap_storage.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/text/gap_storage.h"

namespace vtq {

class TLineIndents : public TGapStorage<std::vector<int32_t>> {
 public:
  TLineIndents() = default;
  explicit TLineIndents(std::vector<int32_t> Values) : TGapStorage(std::move(Values)) {}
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
};

}  // namespace vtq
