/*
 * Works on packed colours one channel at a time, at shifts 0, 8 and 16, so the result's top byte
 * stays 0.
 */
#include "editor/controls/color_mixing.h"

namespace vtq {

namespace {
uint32_t Channel(TColor C, int Shift) { return (C >> Shift) & 0xFF; }
}  // namespace

TColor MixColors(TColor A, TColor B) {
  TColor result = 0;
  for (int shift = 0; shift <= 16; shift += 8) result |= ((Channel(A, shift) + Channel(B, shift)) / 2) << shift;
  return result;
}

TColor BlendColors(TColor A, TColor B, int32_t Weight) {
  const int64_t w = Weight;
  TColor result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Weight 64 with channels 200 and 100 gives 32000 >> 8 = 125.
    const int64_t v = (w * Channel(A, shift) + (256 - w) * Channel(B, shift)) >> 8;
    result |= static_cast<TColor>(v & 0xFF) << shift;
  }
  return result;
}

}  // namespace vtq
