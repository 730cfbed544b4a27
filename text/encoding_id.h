#pragma once
#include <cstdint>

namespace vtq {

// One byte naming a text encoding: 1 UTF-8, 4/5 UTF-32 LE/BE, 6/7 UTF-16 LE/BE,
// then the single-byte, multi-byte, escape and stateful encodings. The numbers
// in use, their identifiers, names and sets are in text/encodings.h; a number
// read from outside (a file, the clipboard, a setting) may be any byte value.
using EncodingId = uint8_t;

// encUtf8, encWin1252, enc8859_1, ...: a name for every number in use.
#include "text/encoding_ids.inc"

// UTF-16 and UTF-32, either byte order.
inline constexpr bool IsUtf16Encoding(EncodingId e) { return e == encUtf16le || e == encUtf16be; }
inline constexpr bool IsUtf32Encoding(EncodingId e) { return e == encUtf32le || e == encUtf32be; }

}  // namespace vtq
