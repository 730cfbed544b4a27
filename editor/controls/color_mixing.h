#pragma once
// Two colour helpers of the editor components: the mean of two colours and a
// weighted blend. Colours are RGB values with red in the low byte; the top
// byte of the inputs is ignored (system colours are not resolved) and the
// result's top byte is 0.
#include <cstdint>

#include "editor/core/colors.h"

namespace vtq {

// Each channel (a + b) div 2.
TColor MixColors(TColor A, TColor B);
// Each channel (Weight * a + (256 - Weight) * b) shr 8; Weight 256 gives A, 0 gives B.
TColor BlendColors(TColor A, TColor B, int32_t Weight);

}  // namespace vtq
