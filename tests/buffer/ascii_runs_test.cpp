#include "buffer/ascii_runs.h"

#include <gtest/gtest.h>

#include <string>

namespace vtq {
namespace {

// The byte-by-byte reading the word-at-a-time scans have to agree with.
int32_t ByBytes(const std::string& S, bool Breaks) {
  int32_t i = 0;
  for (; i < int32_t(S.size()); ++i) {
    const uint8_t b = uint8_t(S[size_t(i)]);
    if (b >= 0x80 || (Breaks && b >= 0x0A && b <= 0x0D)) break;
  }
  return i;
}

TEST(AsciiRuns, EndAtTheFirstHighByteOrBreakWhereverItLies) {
  // Every stopping byte and its neighbours that do not stop, at every place
  // within and around the eight- and sixteen-byte steps, in runs of several
  // lengths.
  const uint8_t stops[] = {0x80, 0xC3, 0xFF, 0x0A, 0x0B, 0x0C, 0x0D};
  const uint8_t passes[] = {0x00, 0x09, 0x0E, 0x20, 0x7F};
  for (const int32_t length : {0, 1, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 40, 47}) {
    for (const uint8_t fill : passes) {
      const std::string run = std::string(size_t(length), char(fill));
      EXPECT_EQ(AsciiRunLength(reinterpret_cast<const uint8_t*>(run.data()), length), length);
      EXPECT_EQ(AsciiRunWithoutBreaks(reinterpret_cast<const uint8_t*>(run.data()), length), length);
      for (int32_t at = 0; at < length; ++at) {
        for (const uint8_t stop : stops) {
          std::string s = run;
          s[size_t(at)] = char(stop);
          const auto* p = reinterpret_cast<const uint8_t*>(s.data());
          EXPECT_EQ(AsciiRunLength(p, length), ByBytes(s, false)) << length << " " << at << " " << int(stop);
          EXPECT_EQ(AsciiRunWithoutBreaks(p, length), ByBytes(s, true)) << length << " " << at << " " << int(stop);
        }
      }
    }
  }
}

TEST(AsciiRuns, ReadNoFurtherThanTheCount) {
  const std::string s = "abcdefghij\xC3\xA9";
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  EXPECT_EQ(AsciiRunLength(p, 9), 9);
  EXPECT_EQ(AsciiRunWithoutBreaks(p, 3), 3);
  EXPECT_EQ(AsciiRunLength(p, int32_t(s.size())), 10);
}

}  // namespace
}  // namespace vtq
