#pragma once
// What every fuzz target shares: reading an input as a few header bytes and
// NUL-separated texts, and stopping with a message when an invariant fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/utf.h"

namespace vtq::fuzz {

class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* Data, size_t Size) : Rest(reinterpret_cast<const char*>(Data), Size) {}

  // The next header byte; 0 once the input is used up.
  uint8_t Byte() {
    if (Rest.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(Rest.front());
    Rest.remove_prefix(1);
    return b;
  }
  // The bytes up to the next NUL (which is passed over), or all that is left.
  std::string_view Part() {
    const size_t end = Rest.find('\0');
    const std::string_view part = Rest.substr(0, end);
    Rest.remove_prefix(end == std::string_view::npos ? Rest.size() : end + 1);
    return part;
  }
  // Part() as text: UTF-16LE code units (any unit, lone surrogates too) or
  // UTF-8 (ill-formed bytes become U+FFFD).
  std::u16string Text(bool Utf16) {
    const std::string_view part = Part();
    return Utf16 ? Utf16FromBytes(part) : Utf8ToUtf16(part);
  }
  std::string_view Remaining() const { return Rest; }

 private:
  std::string_view Rest;
};

// An invariant does not hold: says which and stops the run as a crash would.
[[noreturn]] inline void Fail(const std::string& What) {
  std::fprintf(stderr, "invariant failed: %s\n", What.c_str());
  std::abort();
}

inline void Check(bool Holds, const std::string& What) {
  if (!Holds) Fail(What);
}

}  // namespace vtq::fuzz
