// Reading back what the string-literal writers write.
#include "string_round_trip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/utf.h"

namespace vtq {
namespace {

// Writes each generated text in each style, reads the literal back and compares it with the
// style's expectation, skipping pairs that have none. The default seed is fixed, so plain runs
// repeat the same texts.
TEST(StringStyleRoundTrip, GeneratedCorpus) {
  const char* count = std::getenv("VTQ_STRING_ROUND_TRIP_COUNT");
  const char* seed = std::getenv("VTQ_STRING_ROUND_TRIP_SEED");
  const auto texts =
      test::RoundTripCorpus(seed ? uint32_t(std::atol(seed)) : 20261214u, count ? std::atoi(count) : 3000);
  for (const test::RoundTripStyle& style : test::RoundTripStyles()) {
    int failures = 0;
    for (const std::u16string& text : texts) {
      const std::u16string literal = style.Write(text);
      const std::u16string back = style.Read(literal);
      const std::optional<std::u16string> expected = style.Expected(text, literal);
      if (!expected) continue;
      // Every mismatch is counted, but only the first three of a style are printed.
      if (back != *expected && ++failures <= 3)
        ADD_FAILURE() << style.Name << ": text [" << Utf16ToUtf8(text) << "] literal [" << Utf16ToUtf8(literal)
                      << "] read [" << Utf16ToUtf8(back) << "]";
    }
    EXPECT_EQ(failures, 0) << style.Name;
  }
}

}  // namespace
}  // namespace vtq
