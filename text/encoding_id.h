#pragma once
#include <cstdint>

namespace vtq {

// One byte naming a text encoding: 1 UTF-8, 4/5 UTF-32 LE/BE, 6/7 UTF-16 LE/BE,
// then the single-byte, multi-byte, escape and stateful encodings.
using EncodingId = uint8_t;

}  // namespace vtq
