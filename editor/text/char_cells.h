#pragma once
// The character and line-break helpers that layout, painting, caret
// placement, search and the paragraph thread share. Nothing here knows the
// editor: every file of this folder may include it, and it includes none of
// them but the paragraph scanner's plain types.
#include <cstdint>

#include "editor/text/line_index.h"
#include "editor/text/paragraph_scan.h"

namespace vtq {

// The East Asian wide characters (two cells under DoubleWidthCells; a pair
// whose lead unit is wide is one wide character: emoji, the ideographs
// beyond the BMP) and the combining marks (Mn, Mc, Me: no cell).
// Both are asked for every character of a walk along a line: nothing below
// U+1100 is wide and nothing below U+0300 is a mark, so the common letters
// are answered inline.
bool IsWideCharFrom1100(char16_t c);
bool IsMarkCharFrom0300(char16_t c);
inline bool IsWideChar(char16_t c) { return c >= 0x1100 && IsWideCharFrom1100(c); }
inline bool IsMarkChar(char16_t c) { return c >= 0x0300 && IsMarkCharFrom0300(c); }

inline bool IsHighSurrogateUnit(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogateUnit(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The width of C in a monospaced layout: one cell of CharWidth pixels, two
// for a wide character when DoubleWidthCells is on.
inline int32_t MonoCharWidth(char16_t C, bool DoubleWidthCells, int32_t CharWidth) {
  return IsWideChar(C) && DoubleWidthCells ? 2 * CharWidth : CharWidth;
}

// The largest index in [0, Last] whose entry starts at or before Offset (0
// when there is none); Last is clipped to the array.
int32_t LastAtOrBefore(const TKVEditorLineBreakArray& A, int32_t Last, int32_t Offset);
inline int32_t LastAtOrBefore(const TLineIndex& A, int32_t Last, int32_t Offset) {
  return A.LastAtOrBefore(Last, Offset);
}

}  // namespace vtq
