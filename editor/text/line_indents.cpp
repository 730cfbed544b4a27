/*
 * Resizes, moves, fills and compares values addressed by index, whatever gap their storage holds.
 */
#include "editor/text/line_indents.h"

#include <algorithm>
#include <cstring>

namespace vtq {

void TLineIndents::resize(size_t Count) {
  // Back in index order first, so that growing or cutting the vector affects the highest indexes.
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

void TLineIndents::swap(TLineIndents& Other) noexcept { SwapStorage(Other); }

bool TLineIndents::operator==(const TLineIndents& Other) const {
  if (size() != Other.size()) return false;
  // Read by index, so differently placed gaps don't matter.
  for (size_t k = 0; k < size(); ++k)
    if ((*this)[k] != Other[k]) return false;
  return true;
}

void TLineIndents::MoveEntries(size_t From, size_t To, size_t Dest) {
  // MoveGapped requires a non-empty range and a real move.
  if (From >= To || From == Dest) return;
  MoveGapped(From, To, Dest);
}

void TLineIndents::CopyIn(size_t At, const int32_t* Values, size_t Count) {
  ForStoredRuns(At, At + Count, [&](int32_t* P, size_t N, size_t First) {
    // With size 10 and gap [3, 5), four values at 2 go to slot 2, then slots 5 to 7 from Values +
    // 1.
    std::memcpy(P, Values + (First - At), N * sizeof(int32_t));
  });
}

void TLineIndents::Fill(size_t At, size_t Count, int32_t Value) {
  ForStoredRuns(At, At + Count, [&](int32_t* P, size_t N, size_t) { std::fill(P, P + N, Value); });
}

std::vector<int32_t> TLineIndents::Slice(size_t From, size_t To) const {
  // Clipped to the size, room included.
  To = std::min(To, raw_.size());
  if (From >= To) return {};
  std::vector<int32_t> out(To - From);
  for (size_t k = From; k < To; ++k) out[k - From] = (*this)[k];
  return out;
}

}  // namespace vtq
