#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "text/codepages.h"

namespace vtq {
namespace {

// Text made into a UTF-8 or UTF-32 store writes a surrogate pair as one code
// point (never CESU-8 or surrogates as UTF-32 units); a surrogate without its
// partner is a loss written as "?".
TEST(SupplementaryEncoding, PairsBecomeOneCodePoint) {
  struct Case {
    std::u16string text;
    EncodingId encoding;
    TBytes bytes;
    bool lost;
  } cases[] = {
      {u"\U0001F600a", 1, {0xF0, 0x9F, 0x98, 0x80, 0x61}, false},
      {u"\U0001F600a", 4, {0x00, 0xF6, 0x01, 0x00, 0x61, 0x00, 0x00, 0x00}, false},
      {u"\U0001F600a", 5, {0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x61}, false},
      {std::u16string(u"a") + char16_t(0xD83D), 1, {0x61, 0x3F}, true},          // high at the end
      {std::u16string(1, char16_t(0xD83D)) + u"b", 1, {0x3F, 0x62}, true},       // high then no low
      {std::u16string(1, char16_t(0xDE00)) + u"b", 4, {0x3F, 0, 0, 0, 0x62, 0, 0, 0}, true},  // lone low
  };
  for (const auto& c : cases) {
    ConversionLost = false;
    auto d = TKVEditorDataBuffered::CreateFromString(c.text, c.encoding);
    EXPECT_EQ(d->GetBytes(0, d->Size), c.bytes) << int(c.encoding);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.encoding);
    if (!c.lost) {
      EXPECT_EQ(d->GetAllText(), c.text) << int(c.encoding);
    }
  }
}

// Converting a whole store keeps the pair whole too.
TEST(SupplementaryEncoding, ConvertingAStoreKeepsPairsWhole) {
  auto d = TKVEditorDataBuffered::CreateFromString(u"x\U00010400y", 6);
  d->ConvertEncoding(6, 1);
  EXPECT_EQ(d->GetBytes(0, d->Size), (TBytes{0x78, 0xF0, 0x90, 0x90, 0x80, 0x79}));
  d->ConvertEncoding(1, 5);
  EXPECT_EQ(d->GetAllText(), u"x\U00010400y");
}

}  // namespace
}  // namespace vtq
