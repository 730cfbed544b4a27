#pragma once
// Whole characters over the 16-bit units a buffer reads: a surrogate pair is
// one character, so no command that removes, replaces or places a caret ever
// leaves half of one behind (a lone surrogate in the text is corrupted data,
// and a four-byte UTF-8 sequence cut in two is not text at all).
#include <cstdint>

#include "buffer/edit_data.h"
#include "editor/text/char_cells.h"

namespace vtq {

// Reads the character at P and moves P past it: both halves of a pair. Answers
// the first unit read. P must lie before the end of the data.
char16_t NextWholeChar(TKVEditorData& Data, PosKVEdit& P);
// Reads the character before P and moves P back over it: both halves of a
// pair. Answers the unit read last (the high half of a pair). P must lie after 0.
char16_t PrevWholeChar(TKVEditorData& Data, PosKVEdit& P);
// Offset, or the start of the surrogate pair whose halves it lies between.
int32_t WholeCharStart(TKVEditorData& Data, int32_t Offset);

}  // namespace vtq
