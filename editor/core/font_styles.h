#pragma once
// The style bits of a font and of a text run: bold, italic, underline and
// strike-out, combined in one byte.
#include <cstdint>

namespace vtq {

enum TFontStyleBit : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

}  // namespace vtq
