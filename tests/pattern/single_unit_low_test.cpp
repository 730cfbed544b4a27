// The fast paths' tables of the units below 256 (SingleUnitLow, and the
// filter of one unit) give exactly the per-unit test's answers, for every
// single-character token kind, negated and caseless ones included.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pattern/single_unit_test.h"
#include "pattern/unit_scan.h"

namespace vtq {
namespace {

struct TokenCase {
  const char* Name;
  std::function<TPatternToken*()> Make;
};

struct TokenDeleter {
  void operator()(TPatternToken* t) const { t->FreeChain(); }
};

TEST(SingleUnitLow, AgreesWithThePerUnitTest) {
  const std::vector<TokenCase> cases = {
      {"AnyChar", [] { return TPatternToken::CreateAnyChar(); }},
      {"Char", [] { return TPatternToken::CreateChar(u'q', 0); }},
      {"NegatedChar", [] { return TPatternToken::CreateChar(u'q', 0, true); }},
      {"HighChar", [] { return TPatternToken::CreateChar(0x3A9, 0); }},
      {"NegatedHighChar", [] { return TPatternToken::CreateChar(0x3A9, 0, true); }},
      {"CaselessChar", [] { return TPatternToken::CreateChar(u'k', 1); }},
      {"CaselessLatin1Char", [] { return TPatternToken::CreateChar(0xE9, 1, true); }},
      {"Class", [] { return TPatternToken::CreateCharClass(TPatternChar::CreateRange(u'0', u'9'), false); }},
      {"NegatedClass", [] { return TPatternToken::CreateCharClass(TPatternChar::CreateChars(u"\"xz"), true); }},
      // A set that starts inside the low units and reaches far above them.
      {"WideClass", [] { return TPatternToken::CreateCharClass(TPatternChar::CreateRange(0xF0, 0x3000), false); }},
      {"NegatedWideClass", [] { return TPatternToken::CreateCharClass(TPatternChar::CreateRange(0xF0, 0x3000), true); }},
      // A set wholly above the low units, and a shared predefined one.
      {"HighClass", [] { return TPatternToken::CreateCharClass(TPatternChar::CreateRange(0x400, 0x4FF), true); }},
      {"SharedDigits", [] { return TPatternToken::CreateCharClass(CharSetDigit(), false); }},
      {"SharedNegatedSpaces", [] { return TPatternToken::CreateCharClass(CharSetSpaceUnicode(), true); }},
      {"Category", [] { return TPatternToken::CreateCategory(UnicodeCategoryBit(ugcNd) | UnicodeCategoryBit(ugcLu)); }},
      {"Script", [] { return TPatternToken::CreateScript(UnicodeScriptTable()[u'a'], false); }},
      {"NegatedScript", [] { return TPatternToken::CreateScript(UnicodeScriptTable()[u'a'], true); }},
      {"Block", [] { return TPatternToken::CreateBlock(2, false); }},
      {"NegatedBlock", [] { return TPatternToken::CreateBlock(1, true); }},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPatternToken, TokenDeleter> t(c.Make());
    ASSERT_TRUE(IsSingleUnitKind(t->Kind));
    bool low[256];
    SingleUnitLow(t.get(), low);
    for (int u = 0; u < 256; ++u) EXPECT_EQ(low[u], SingleUnitAccepts(t.get(), char16_t(u))) << "unit " << u;
    // What the filter says of the units above 255 never keeps an accepted one out.
    if (!SingleUnitMayAcceptHigh(t.get())) {
      for (uint32_t u = 256; u < 0x10000; ++u) ASSERT_FALSE(SingleUnitAccepts(t.get(), char16_t(u))) << "unit " << u;
    }
  }
}

TEST(SingleUnitLow, FilterOfOneUnitIsTheBuiltOne) {
  for (char16_t want : {char16_t(0), char16_t(u'a'), char16_t(0xFF), char16_t(0x100), char16_t(0xFFFF)}) {
    const TUnitFilter one = TUnitFilter::OfUnit(want);
    const TUnitFilter built = TUnitFilter::Build([want](char16_t c) { return c == want; }, want >= 256);
    EXPECT_EQ(one.Low, built.Low) << int(want);
    EXPECT_EQ(one.High, built.High) << int(want);
    ASSERT_EQ(one.RangeCount, built.RangeCount) << int(want);
    for (int r = 0; r < one.RangeCount; ++r) {
      EXPECT_EQ(one.RangeFirst[size_t(r)], built.RangeFirst[size_t(r)]);
      EXPECT_EQ(one.RangeLast[size_t(r)], built.RangeLast[size_t(r)]);
    }
  }
}

}  // namespace
}  // namespace vtq
