// Texts compared by the user's collation: case folding, the ordinal decision
// between texts the collation calls equal, and pinning the locale.
#include <gtest/gtest.h>

#include <string>

#include "platform/user_collation.h"

namespace vtq {
namespace {

using namespace std::string_literals;

class UserCollationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetUserCollation("C.UTF-8")); }
  void TearDown() override { SetUserCollation(""); }
};

int Sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST_F(UserCollationTest, ComparesWithOrWithoutCase) {
  struct TCase {
    std::u16string A, B;
    bool CaseSensitive;
    int Expected;
  } cases[] = {
      {u"a", u"b", true, -1},
      {u"B", u"a", true, -1},
      {u"B", u"a", false, 1},
      {u"abc", u"ABC", false, 0},
      {u"abc", u"ABC", true, 1},
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", false, 0},
      {u"\U0001F600", u"\uFFFF", true, 1},  // a code point beyond the BMP sorts as itself
      {u"a", u"a\0"s, true, -1},  // a NUL does not end the text
      {u"a\0b"s, u"a\0c"s, true, -1},
      {u"a\0B"s, u"a\0b"s, false, 0},
      {u"", u"", true, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Sign(CompareUserLocale(c.A, c.B, c.CaseSensitive)), c.Expected);
    EXPECT_EQ(Sign(CompareUserLocale(c.B, c.A, c.CaseSensitive)), -c.Expected);
    EXPECT_EQ(UserCollationFold(c.A, c.CaseSensitive) == UserCollationFold(c.B, c.CaseSensitive), c.Expected == 0);
  }
}

TEST_F(UserCollationTest, KeysCompareLikeTexts) {
  const std::u16string texts[] = {u"b", u"A", u"a", u"\u00E9", u"e"};
  for (const auto& a : texts)
    for (const auto& b : texts)
      for (bool cs : {true, false})
        EXPECT_EQ(Sign(CompareUserCollationKeys(UserCollationKey(a, cs), UserCollationKey(b, cs))),
                  Sign(CompareUserLocale(a, b, cs)));
}

TEST_F(UserCollationTest, PinningAnUnknownLocaleKeepsTheOldOne) {
  EXPECT_FALSE(SetUserCollation("xx_NOWHERE.UTF-8"));
  EXPECT_EQ(UserCollationName(), "C.UTF-8");
  EXPECT_TRUE(SetUserCollation("C"));
  EXPECT_EQ(UserCollationName(), "C");
  // Case folding does not depend on the collation's character set.
  EXPECT_EQ(CompareUserLocale(u"\u00C9", u"\u00E9", false), 0);
}

}  // namespace
}  // namespace vtq
