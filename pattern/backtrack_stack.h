#pragma once
// Kinds of the matcher's backtrack stack entries (TBackTrackInfo). Entries of kinds 0 to 7 are
// resumption points: popping one resumes the main loop in the state of the
// same number at the entry's token, position and repetition count. Kinds 8 to
// 14 are undo records that popping replays on the way down.
#include <cstdint>

#include "pattern/pattern_token.h"

namespace vtq {

enum TBackTrackKind : uint8_t {
  bkRetryToken = 0,  // try the token at the position (no entry is written so; see DropInner)
  bkAlternative = 2,
  bkRepeat = 3,
  bkGroupEntry = 4,
  bkEnterGroup = 6,
  bkLookbehindStep = 7,
  bkUndoOpen = 8,
  bkUndoClose = 9,
  bkUnhide = 10,
  bkUndoBalance = 11,
  bkUndoUnset = 12,
  bkRestoreFrameCaptures = 13,
  bkRestoreFrames = 14,
};

// The stack holds this many entries at first, doubles when full and never
// holds more than kBacktrackStackMax entries; a push beyond that is refused.
inline constexpr int32_t kBacktrackStackFirst = 64;
inline constexpr int32_t kBacktrackStackMax = 10000000;
// Steps a run may always take, divided by four (see CountBacktrack).
inline constexpr int32_t kBacktrackBaseLimit = 1000000;

}  // namespace vtq
