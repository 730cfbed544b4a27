/*
 * Checks the constructor's argument order and defaults, then that comparing and copying regex
 * options take in each of the seven flags.
 */
#include "regex/regex_options.h"

#include <gtest/gtest.h>

namespace vtq {
namespace {

TEST(RegexOptionsTest, ConstructorOrderAndDefaults) {
  const TRegexOptions o(true, false, true);  // dot-all, case-insensitive, free-spacing
  EXPECT_TRUE(o.DotAll);
  EXPECT_FALSE(o.CaseInsensitive);
  EXPECT_TRUE(o.FreeSpacing);
  // The constructor takes three flags; of the four it leaves at their defaults, only MultiLine is
  // on.
  EXPECT_TRUE(o.MultiLine);
  EXPECT_FALSE(o.ExplicitCapture);
  EXPECT_FALSE(o.SkipZeroLength);
  EXPECT_FALSE(o.StringSyntax);
  const TRegexOptions c(false, true, false);
  EXPECT_TRUE(c.CaseInsensitive);
  EXPECT_FALSE(c.DotAll);
  EXPECT_FALSE(c.FreeSpacing);
}

TEST(RegexOptionsTest, EqualsSeesEveryFieldAndCloneCopiesAll) {
  bool TRegexOptions::*fields[] = {&TRegexOptions::CaseInsensitive, &TRegexOptions::FreeSpacing,
                                   &TRegexOptions::DotAll,          &TRegexOptions::MultiLine,
                                   &TRegexOptions::ExplicitCapture, &TRegexOptions::SkipZeroLength,
                                   &TRegexOptions::StringSyntax};
  // Each round starts from two equal default objects and flips one flag, so an Equals that
  // overlooked StringSyntax, for example, would fail in that flag's round.
  for (auto field : fields) {
    TRegexOptions a, b;
    EXPECT_TRUE(a.Equals(b));
    a.*field = !(a.*field);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(b.Equals(a));
    auto clone = a.Clone();
    EXPECT_TRUE(clone->Equals(a));
    EXPECT_EQ(clone.get()->*field, a.*field);
    b.Assign(a);
    EXPECT_TRUE(b.Equals(a));
  }
}

}  // namespace
}  // namespace vtq
