// The replacement converter: references rewritten through the group list,
// the whole match, the highest group, the character 0 and short escapes,
// case conversion between the two kinds of case escapes, the limits, and
// the comparisons of zero-length and subject behaviour.
#include "convert/regex_replace_converter.h"

#include <algorithm>

#include "convert/converter_messages.h"
#include "regex/messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// The first regex flavor that a replacement flavor may accompany.
int RegexFlavorFor(int Replace) {
  for (int f = 0; f < kRegexFlavorCount; ++f)
    if ((RegexFlavorReplaceFlavors[f] >> Replace) & 1) return f;
  return -1;
}

class ReplaceConverterTest : public ConverterFixture {
 protected:
  TRegexReplaceConverter R;

  // Converts the regex between the regex flavors of the two replacement
  // flavors (or the ones given), then the replacement.
  std::string Replace(int From, int To, const std::string& Regex, const std::string& Replacement,
                      int RegexFrom = -1, int RegexTo = -1, bool TargetStringSyntax = false,
                      bool SourceStringSyntax = false) {
    if (RegexFrom < 0) RegexFrom = RegexFlavorFor(From);
    if (RegexTo < 0) RegexTo = RegexFlavorFor(To);
    EXPECT_GE(RegexFrom, 0);
    EXPECT_GE(RegexTo, 0);
    Convert(RegexFrom, RegexTo, Regex, {}, {}, 1);
    R.SetSourceFlavor(TRegexReplaceFlavor(From));
    R.SetTargetFlavor(TRegexReplaceFlavor(To));
    TRegexOptionsFlavored so, to;
    so.StringSyntax = SourceStringSyntax;
    to.StringSyntax = TargetStringSyntax;
    return Utf16ToUtf8(R.Convert(Utf8ToUtf16(Replacement), so, to, Groups, &C));
  }
  std::vector<std::string> RErrors() const { return Lines(R.Errors); }
  std::vector<std::string> RUnsupported() const { return Lines(R.Unsupported); }
  std::vector<std::string> RDifferences() const { return Lines(R.Differences); }
  bool RSilent() const { return R.Errors.Empty() && R.Unsupported.Empty() && R.Differences.Empty(); }
  std::string RTgt(const char16_t* Text, const std::u16string& Token = u"") const {
    return Msg(Text, R.TargetName, Token);
  }
};


bool Contains(const Strings& L, const std::string& S) { return std::find(L.begin(), L.end(), S) != L.end(); }

TEST_F(ReplaceConverterTest, ReferencesKeepOrChangeTheirForm) {
  const struct {
    int From, To;
    const char* Regex;
    const char* Replacement;
    const char* Expected;
  } cases[] = {
      {rrfPerl522, rrfJava7, "(a)(b)", "", ""},
      // Same form, no digit after it: copied.
      {rrfPerl522, rrfJava7, "(a)(b)", "<$2>", "<$2>"},
      // A digit after it: delimited where the target can.
      {rrfPerl522, rrfDotNET11, "(a)(b)", "$2 0", "$2 0"},
      {rrfPerl522, rrfDotNET11, "(a)(b)", "${2}0", "${2}0"},
      {rrfPerl522, rrfPython35, "(a)(b)", "${2}0", "\\g<2>0"},
      // Java reads "$20" as group 2 and "0" while the regex has fewer than 20 groups.
      {rrfPerl522, rrfJava7, "(a)(b)", "${2}0", "$20"},
      // A form the target lacks: the target's own.
      {rrfPython35, rrfPerl522, "(a)(b)", "\\g<2>x", "${2}x"},
      {rrfPython35, rrfJava7, "(a)(b)", "[\\2]", "[$2]"},
      {rrfDotNET11, rrfPython35, "(a)(b)", "$1$2", "\\g<1>\\g<2>"},
      // Named references.
      {rrfPython35, rrfDotNET11, "(?P<w>a)", "\\g<w>", "${w}"},
      {rrfDotNET11, rrfPerl522, "(?<w>a)", "${w}", "$+{w}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Regex) + " / " + c.Replacement + " -> " + Utf16ToUtf8(RegexReplaceFlavorName(c.To)));
    EXPECT_EQ(Replace(c.From, c.To, c.Regex, c.Replacement), c.Expected);
    EXPECT_TRUE(RSilent()) << ::testing::PrintToString(RUnsupported()) << ::testing::PrintToString(RErrors());
  }
}

TEST_F(ReplaceConverterTest, ReferenceBeforeADigitWithTenGroups) {
  // Twelve groups: "$10" would be group 10 in Java, which has no other form.
  const std::string regex = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)";
  EXPECT_EQ(Replace(rrfPerl522, rrfJava7, regex, "${1}0"), "0");
  std::u16string text = FormatMessage(msg::kReplaceNoDigitAfterGroup, R.TargetName);
  text.replace(text.find(u"%d"), 2, u"1");
  EXPECT_EQ(RUnsupported(), Strings{Utf16ToUtf8(text)});
  // Two groups: no doubt.
  EXPECT_EQ(Replace(rrfPerl522, rrfJava7, "(a)(b)", "${1}0"), "$10");
  EXPECT_TRUE(RSilent());
}

TEST_F(ReplaceConverterTest, ReferenceToAMissingGroupIsAnError) {
  EXPECT_EQ(Replace(rrfPython35, rrfDotNET11, "(a)", "x\\g<2>y"), "xy");
  EXPECT_EQ(R.Errors.Count(), 1);
  EXPECT_TRUE(R.Unsupported.Empty());
}

TEST_F(ReplaceConverterTest, GroupsRenumberedByTheRegexConversion) {
  // .NET numbers named groups after the others: "$2" is the group n, which
  // is group 1 where groups are numbered in order.
  const char* regex = "(?<n>a)(b)";
  EXPECT_EQ(Replace(rrfDotNET11, rrfJava4, regex, "[$2]", 5, RegexFlavorFor(rrfJava4)), "[$1]");
  EXPECT_TRUE(RSilent());
  EXPECT_EQ(Replace(rrfDotNET11, rrfJava7, regex, "[$2]"), "[${n}]");
  EXPECT_EQ(Replace(rrfDotNET11, rrfPython35, regex, "[$2]"), "[\\g<n>]");
  EXPECT_EQ(Replace(rrfDotNET11, rrfPerl522, regex, "[$2|$1]"), "[$+{n}|${2}]");
  EXPECT_TRUE(RSilent());
}

TEST_F(ReplaceConverterTest, WholeMatchAndHighestGroup) {
  // "$&" where "$0" is the only whole-match form.
  EXPECT_EQ(Replace(rrfPerl522, rrfJava7, "(a)", "<$&>"), "<$0>");
  EXPECT_TRUE(RSilent());
  // No whole-match form at all.
  EXPECT_EQ(Replace(rrfPerl522, rrfOracle, "(a)", "<$&>"), "<>");
  EXPECT_EQ(RUnsupported(), Strings{RTgt(msg::kReplaceNoWholeMatch)});
  // "$+" as the regex's highest group.
  ASSERT_TRUE(ReplaceFlavorHas(rrfDotNET11, 51));
  ASSERT_FALSE(ReplaceFlavorHas(rrfJava7, 49) || ReplaceFlavorHas(rrfJava7, 51));
  EXPECT_EQ(Replace(rrfDotNET11, rrfJava7, "(a)(b)", "<$+>"), "<$2>");
  EXPECT_TRUE(RSilent());
  EXPECT_EQ(Replace(rrfDotNET11, rrfJava7, "ab", "<$+>"), "<>");
  EXPECT_EQ(RErrors(), Strings{Utf16ToUtf8(msg::kReplaceNoHighestGroup)});
}

TEST_F(ReplaceConverterTest, CharacterZeroAndShortHexEscapes) {
  // "\0" then a literal digit: the digit must not join the escape.
  EXPECT_EQ(Replace(rrfPython35, rrfPerl522, "a", "\\08"), "\\0008");
  EXPECT_EQ(Replace(rrfPython35, rrfPerl522, "a", "\\0x"), "\\0x");
  EXPECT_TRUE(RSilent());
  // A short hex escape before a hex digit, for a target whose \x reads on.
  const int target = rrfStdReEcmaAnsiVC2008;
  ASSERT_TRUE(ReplaceFlavorHas(target, 111));
  EXPECT_EQ(Replace(rrfPython35, target, "a", "\\x41b", -1, -1, true, true), "\\x41\\x62");
  EXPECT_EQ(Replace(rrfPython35, target, "a", "\\x41-", -1, -1, true, true), "\\x41-");
}

TEST_F(ReplaceConverterTest, CaseConversion) {
  // The second kind of case escapes (per reference) into Perl's spans: one
  // "\U" for the run, "\E" before the first token without case.
  ASSERT_TRUE(ReplaceFlavorHas(rrfR2140, 121));
  EXPECT_EQ(Replace(rrfR2140, rrfPerl522, "(a)(b)", "\\U\\1\\2\\Ex\\1"), "\\U\\1\\2\\Ex\\1");
  EXPECT_TRUE(RSilent());
  // Per-reference case letters into Perl's spans.
  ASSERT_TRUE(ReplaceFlavorHas(rrfKavrel5, 33));
  EXPECT_EQ(Replace(rrfKavrel5, rrfPerl522, "(a)", "\\U1x"), "\\U${1}\\Ex");
  EXPECT_TRUE(RSilent());
  // No case control in the target.
  EXPECT_EQ(Replace(rrfPerl522, rrfJava7, "(a)", "\\U$1"), "$1");
  EXPECT_EQ(RUnsupported(), Strings{RTgt(msg::kReplaceNoCaseControl)});
}

TEST_F(ReplaceConverterTest, UnescapableCharacterAndTooLong) {
  // A backslash before a digit the target cannot write literally.
  const int target = rrfPHPereg4303;
  ASSERT_FALSE(ReplaceFlavorHas(target, 16));
  Replace(rrfPerl522, target, "(a)", "\\\\1");
  EXPECT_EQ(RUnsupported(), Strings{RTgt(msg::kReplaceCannotEscape, u"\\")});
  // More tokens than a tree holds.
  std::string text;
  for (int i = 0; i < 25001; ++i) text += "$1";
  EXPECT_EQ(Replace(rrfPerl522, rrfJava7, "(a)", text), "");
  EXPECT_EQ(RErrors(), Strings{Utf16ToUtf8(msg::kReplacementTooLong)});
}

TEST_F(ReplaceConverterTest, BehaviourComparisons) {
  // A reference to an optional group fails the replacement where the
  // target has no empty text for it.
  ASSERT_FALSE(ReplaceFlavorHas(rrfPCRE1010, 54));
  Replace(rrfPerl522, rrfPCRE1010, "(a)?b", "$1");
  EXPECT_EQ(RDifferences(), Strings{RTgt(msg::kReplaceOptionalGroupFails)});
  Replace(rrfPerl522, rrfPCRE1010, "(a)b", "$1");
  EXPECT_TRUE(RSilent());
  // Zero-length matches: compared only for a regex that can match empty,
  // and only the first difference.
  ASSERT_TRUE(ReplaceFlavorHas(rrfXPath, 4));
  Replace(rrfPerl522, rrfXPath, "a*", "x");
  ASSERT_EQ(R.Differences.Count(), 1);
  EXPECT_EQ(RDifferences()[0], Msg(msg::kReplaceZeroLengthInserted, R.SourceName) + "  " +
                                   RTgt(msg::kReplaceZeroLengthError));
  Replace(rrfPerl522, rrfXPath, "a+", "x");
  EXPECT_TRUE(R.Differences.Empty());
  // Where the replacement flavors agree, the regex flavors' own zero-length
  // rules are compared, into the regex converter's list.
  ASSERT_EQ(ReplaceFlavorHas(rrfPerl522, 4), ReplaceFlavorHas(rrfJava7, 4));
  ASSERT_EQ(ReplaceFlavorHas(rrfPerl522, 6), ReplaceFlavorHas(rrfJava7, 6));
  ASSERT_NE(Has(20, 1, 19), Has(13, 1, 19));
  Replace(rrfPerl522, rrfJava7, "a*", "x", 20, 13);
  EXPECT_TRUE(R.Differences.Empty());
  EXPECT_TRUE(Contains(Differences(), Pair(msg::kZeroSamePosition, msg::kZeroAdvanceOne)) ||
              Contains(Differences(), Pair(msg::kZeroSkipBacktrack, msg::kZeroSkipAdvance)) ||
              Contains(Differences(), Pair(msg::kZeroSkipAdvance, msg::kZeroSkipBacktrack)))
      << ::testing::PrintToString(Differences());
  // A regex that looks before the match attempt, between a flavor that
  // replaces in the subject as it goes and one that builds a new string.
  ASSERT_TRUE(ReplaceFlavorHas(rrfDelphiXE, 3));
  ASSERT_FALSE(ReplaceFlavorHas(rrfPerl522, 3));
  Replace(rrfDelphiXE, rrfPerl522, "(?<=a)b", "x");
  EXPECT_TRUE(Contains(RDifferences(), Utf16ToUtf8(msg::kReplaceLooksBackIntro) + "  " +
                                           Msg(msg::kReplaceModifiesSubject, R.SourceName) + "  " +
                                           RTgt(msg::kReplaceNewResultString)))
      << ::testing::PrintToString(RDifferences());
  Replace(rrfDelphiXE, rrfPerl522, "ab", "x");
  EXPECT_TRUE(R.Differences.Empty());
}

}  // namespace
}  // namespace vtq::testing
