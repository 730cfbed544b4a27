#pragma once
// The options of a regex target, from one header byte: bit 0 is the
// target's own (helpful mode, placeholders), then case-insensitive,
// free-spacing, dot-all, multi-line off, explicit capture, string syntax;
// bit 7 reads the regex and subject as UTF-16LE instead of UTF-8.
#include <cstdint>

#include "regex/regex_options.h"

namespace vtq::fuzz {

inline constexpr uint8_t kOwnBit = 0x01;
inline constexpr uint8_t kUtf16Bit = 0x80;

inline void SetOptionsFromByte(TRegexOptions& Options, uint8_t Flags) {
  Options.CaseInsensitive = Flags & 0x02;
  Options.FreeSpacing = Flags & 0x04;
  Options.DotAll = Flags & 0x08;
  Options.MultiLine = !(Flags & 0x10);
  Options.ExplicitCapture = Flags & 0x20;
  Options.StringSyntax = Flags & 0x40;
}

}  // namespace vtq::fuzz
