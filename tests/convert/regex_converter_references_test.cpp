// Group numbering and names, backreferences, calls, recursion, conditionals
// and branch resets: the written text, the finished group list and the
// messages.
#include "convert/converter_messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

constexpr int kPcre2 = 42;
constexpr int kRuby = 98;
constexpr int kJava4 = 9;  // calls, but no named groups

class ConverterReferences : public ConverterFixture {
 protected:
  // The groups of the last conversion as "number:name".
  std::vector<std::string> GroupList() const {
    std::vector<std::string> v;
    for (const auto& g : Groups.Items) v.push_back(std::to_string(g->Number) + ":" + Utf16ToUtf8(g->Name));
    return v;
  }
};


// One conversion with its output and the messages of the target (formatted
// with the target's name) in Unsupported; Errors and Differences must stay
// empty unless listed.
struct Case {
  const char* What;
  int Source, Target;
  const char* Regex;
  const char* Output;
  std::vector<const char16_t*> Unsupported;
  // The expected groups as GroupList writes them. An empty list means that the groups are not
  // checked, not that there are none.
  Strings Groups;
};

TEST_F(ConverterReferences, NumbersNamesAndForms) {
  // A flavor that cannot name groups, so references have to go by number. .NET numbers unnamed
  // groups first: in "(?<n>a)(b)\2" the (b) is 1 and n is 2, so "\2" means n. Here the groups
  // count from left to right, n becomes 1, and the reference is written as "\1".
  const int noNames = FindFlavor([](int f) {
    return !Has(f, 6, 32) && !Has(f, 6, 34) && !Has(f, 6, 37) && Has(f, 6, 3) && Has(f, 6, 4) && !Has(f, 6, 7);
  });
  // Here the reference to n is written by name, and the unnamed group gets a made-up name as well.
  // That name uses the source's number, so (b), 1 in .NET, becomes g1 although it is group 2 in
  // the target.
  const int namedNo50 = FindFlavor([](int f) { return Has(f, 6, 32) && Has(f, 6, 39) && !Has(f, 6, 50) && !Has(f, 6, 36); });
  // A name must not begin with a digit here, so a letter takes the place of the first one and the
  // rest stays: "9x" becomes "Jx" and "30" becomes "D0". The second group of a duplicate name gets
  // a number added, x and then x2.
  const int noNumericNames = FindFlavor([](int f) { return Has(f, 6, 32) && !Has(f, 6, 52) && !Has(f, 6, 51) && !Has(f, 0, 21) && !Has(f, 6, 178); });
  // This flavor has calls but takes none that stands before its group. "(?1)(a)" is still written
  // as it is, with a message.
  const int callsNoOrder = FindFlavor([](int f) { return Has(f, 6, 104) && !Has(f, 6, 109) && Has(f, 6, 0); });
  // References end at one digit here, so "\g{12}" is still written as "\12" but reported.
  const int oneDigit = FindFlavor([](int f) { return Has(f, 6, 3) && !Has(f, 6, 4) && Has(f, 6, 0) && Has(f, 1, 7); });
  ASSERT_GE(noNames, 0);
  ASSERT_GE(namedNo50, 0);
  ASSERT_GE(noNumericNames, 0);
  ASSERT_GE(callsNoOrder, 0);
  ASSERT_GE(oneDigit, 0);
  // A branch reset starts each alternative at the same number and goes on after the longest one.
  // In "(a)(?|(b)|(x)(y))(z)" both b and x are 2, y is 3 and z is 4. In "(a)\g{1}0" the zero is
  // written as "[0]", since "\10" could be read as group 10.
  const std::vector<Case> cases = {
      {"branch reset groups share numbers", kPerl, kPerl, "(a)(?|(b)|(x)(y))(z)", "(a)(?|(b)|(x)(y))(z)", {},
       {"1:", "2:", "3:", "4:"}},
      {"a nested branch reset continues after its longest alternative", kPerl, kPerl,
       "(?|(a)(b)(c)|(?|(d)|(e))(f))(g)\\4", "(?|(a)(b)(c)|(?|(d)|(e))(f))(g)\\4", {}, {"1:", "2:", "3:", "4:"}},
      {"named groups numbered last, into a flavor without names", kDotNet, noNames, "(?<n>a)(b)\\2", "(a)(b)\\1", {},
       {"1:", "2:"}},
      {"the same, into a flavor with named references", kDotNet, namedNo50, "(?<n>a)(b)\\2", "(?<n>a)(?<g1>b)\\k<n>", {},
       {"1:n", "2:g1"}},
      {"relative reference into a flavor without relative ones", kPerl, kJavaScript, "(a)(b)\\g{-1}", "(a)(b)\\2", {},
       {"1:", "2:"}},
      {"relative reference stays relative", kPerl, kPcre2, "(a)(b)\\g{-1}", "(a)(b)\\g{-1}", {}, {"1:", "2:"}},
      {"relative reference counts only the groups before it", kPerl, kPcre2, "(a)(b)\\g{-2}(c)", "(a)(b)\\g{-2}(c)",
       {}, {"1:", "2:", "3:"}},
      {"a digit after a reference is bracketed", kPerl, kJavaScript, "(a)\\g{1}0", "(a)\\1[0]", {}, {"1:"}},
      {"group 12 without multi-digit references", kPcre2, oneDigit, "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\g{12}",
       "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12", {msg::kOnlyNineBackreferences}, {}},
      {"numeric group names", kDotNet, noNumericNames, "(?<1>a)(?<9x>b)(?<30>c)", "(?<A>a)(?<Jx>b)(?<D0>c)", {},
       {"1:A", "2:Jx", "3:D0"}},
      {"duplicate names where the target has none", kPerl, noNumericNames, "(?<x>a)|(?<x>b)", "(?<x>a)|(?<x2>b)",
       {msg::kDuplicateGroupName}, {"1:x", "2:x2"}},
      {"numbered call stays numbered", kPerl, kRuby, "(a)(?1)", "(a)\\g<1>", {}, {"1:"}},
      {"named call to a group without a name", kPerl, kRuby, "(?<n>a)(b)(?&n)", "(?<n>a)(?<g2>b)\\g<n>", {},
       {"1:n", "2:g2"}},
      {"call before its group", kPerl, callsNoOrder, "(?1)(a)", "(?1)(a)", {msg::kCallBeforeGroup}, {"1:"}},
      {"named call into a flavor without group names", kPerl, kJava4, "(?<n>a)(?&n)", "(a)(?1)", {}, {"1:"}},
      {"recursion where only \\g<0> is written", kPerl, kRuby, "a(?R)?b", "a\\g<0>?b", {}, {}},
      {"recursion without recursion and calls", kPerl, kJavaScript, "a(?R)?b", "a(?R)?b", {msg::kNoCalls}, {}},
      {"group zero in a syntax the target lacks", kDotNet, 1, "\\g{0}a", "\\k<0>a", {}, {}},
      {"a definition group the target lacks", kPerl, kJavaScript, "(?(DEFINE)(a))b", "(?(DEFINE)(a))b",
       {msg::kNoDefinitionGroups}, {"1:"}},
      {"a condition on a named group", kPcre2, kPerl, "(?<n>x)?(?(n)a|b)", "(?<n>x)?(?(<n>)a|b)", {}, {"1:n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Convert(c.Source, c.Target, c.Regex), c.Output);
    Strings unsupported;
    // The table holds raw texts, so the target's name is filled in before comparing.
    for (const char16_t* m : c.Unsupported) unsupported.push_back(Tgt(m));
    EXPECT_EQ(Unsupported(), unsupported);
    EXPECT_EQ(Errors(), Strings{});
    if (!c.Groups.empty()) {
      EXPECT_EQ(GroupList(), c.Groups);
    }
  }
}

TEST_F(ConverterReferences, SourceErrors) {
  struct ErrorCase {
    int Source, Target;
    const char* Regex;
    const char* Output;
    const char16_t* Error;
  };
  // With two groups before it, "\g{-1}" is group 2 and "\g{-2}" is group 1, so "\g{-3}" reaches
  // beyond the first. That reference is written all the same, while the references to group zero
  // and to the unknown name m are left out of the output.
  const std::vector<ErrorCase> cases = {
      {kPerl, kPerl, "(a)(b)\\g{-3}", "(a)(b)\\g{-3}", msg::kRelativeBeyond},
      {kDotNet, kPerl, "a\\k<0>", "a", msg::kGroupZero},
      {kPerl, kPerl, "(a)\\k<m>", "(a)", u"反向引用到未定义命名捕获组\"m"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Regex);
    EXPECT_EQ(Convert(c.Source, c.Target, c.Regex), c.Output);
    EXPECT_EQ(Errors(), Strings{Utf16ToUtf8(c.Error)});
  }
}

TEST_F(ConverterReferences, RecursionTestClashesWithAGroupName) {
  const int both = FindFlavor([](int f) { return Has(f, 6, 152) && Has(f, 6, 146) && Has(f, 6, 32); });
  ASSERT_GE(both, 0);
  // In this target "(?(R)" can mean a test for recursion or for the group named R. The text stays
  // as it is and the message names the group.
  EXPECT_EQ(Convert(kPerl, both, "(?<R>x)(?(R)a|b)"), "(?<R>x)(?(R)a|b)");
  EXPECT_EQ(Unsupported(), Strings{Tgt(msg::kRecursionTestName, u"R")});
  // With the group renamed to S nothing clashes, so the message hangs on the name and not on the
  // recursion test itself.
  Convert(kPerl, both, "(?<S>x)(?(R)a|b)");
  EXPECT_TRUE(Unsupported().empty());
}

// On "aabc" the group takes the first "a" and the call tries "a" again, but then "c" fails at "b".
// Backtracking into the call lets it take "ab" and the match succeeds. An atomic call is stuck
// with "a", and the whole regex fails.
TEST_F(ConverterReferences, CallBehaviourIsCompared) {
  // Perl backtracks into a recursion, PCRE2 treats it as atomic.
  Convert(kPerl, kPcre2, "(a|ab)(?1)c");
  EXPECT_EQ(Differences(), Strings{Src(msg::kCallBacktracks) + "  " + Tgt(msg::kCallAtomic)});
}

TEST_F(ConverterReferences, DuplicateNamesOnBothSides) {
  // .NET treats groups of one name as one group, Perl as different groups.
  EXPECT_EQ(Convert(kDotNet, kPerl, "(?<x>a)(?<x>b)\\k<x>"), "(?<x>a)(?<x>b)\\k<x>");
  const std::string texts = Src(msg::kDuplicateNamesOneGroup) + "  " + Tgt(msg::kDuplicateNamesLeftmostParticipating);
  // Both groups take part in a match here, so the sides disagree: after "ab" the .NET reference
  // wants the latest capture, "b", and Perl wants the leftmost one, "a". The introduction comes
  // first, then the source's text and the target's.
  EXPECT_EQ(Differences(), Strings{Utf16ToUtf8(msg::kDuplicateNamesSequenceIntro) + "  " + texts});
  // In alternatives only one of them takes part: no difference.
  Convert(kDotNet, kPerl, "(?<x>a)|(?<x>b)");
  EXPECT_TRUE(Differences().empty());
}

TEST_F(ConverterReferences, ConditionalReducedToOneBranchWritesNothingWhenEmpty) {
  // The target has no conditionals, so a condition whose outcome is known is replaced by the
  // branch it selects.
  const int never = FindFlavor([](int f) { return !Has(f, 6, 157) && Has(f, 6, 31); });
  ASSERT_GE(never, 0);
  // The version condition holds in every flavor that knows it.
  EXPECT_EQ(Convert(kPcre2, never, "a(?(VERSION>=10.0)b|c)d"), "abd");
  EXPECT_EQ(Convert(kPcre2, never, "a(?(VERSION=9)b|c)d"), "acd");
  // The condition fails and there is no second branch, so nothing may be left behind, not even an
  // empty group.
  EXPECT_EQ(Convert(kPcre2, never, "a(?(VERSION=9)b)d"), "ad");
}

}  // namespace
}  // namespace vtq::testing
