// The converter's frame: message lists, formatting, setters, the nesting
// stack, the size limit and the whole-regex comparisons.
#include "convert/converter_messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// Add answers the entry's index in the sorted list, whether it was just put in or was there
// before. With Alpha, beta and gamma at 0, 1 and 2, BETA answers 1 and alpha answers 0, and the
// spelling that came first stays.
TEST(ConverterErrorList, KeepsOneSortedCopyIgnoringCase) {
  TRegexConverterErrorList l;
  EXPECT_EQ(l.Add(u"beta"), 0);
  EXPECT_EQ(l.Add(u"Alpha"), 0);
  EXPECT_EQ(l.Add(u"gamma"), 2);
  EXPECT_EQ(l.Add(u"BETA"), 1);  // already there, ignoring case
  EXPECT_EQ(l.Add(u"alpha"), 0);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST(ConverterMessages, FormatFillsNamesAndTokens) {
  EXPECT_EQ(FormatMessage(u"%s 不支持交替", u"Perl"), u"Perl 不支持交替");
  EXPECT_EQ(FormatMessage(u"%0:s 匹配 %1:s 仅字符串的末尾。", u"Perl", u"\\z"), u"Perl 匹配 \\z 仅字符串的末尾。");
  // A percent sign that starts no string placeholder stays in the text, here both "% " and "%d",
  // and the argument without a place is dropped.
  EXPECT_EQ(FormatMessage(u"100% %d", u"x"), u"100% %d");
}

class ConverterFrame : public ConverterFixture {};

TEST_F(ConverterFrame, NamesFollowTheSetters) {
  C.SetSourceFlavor(TRegexFlavor(kPerl));
  C.SetSourceName(u"My preset");
  EXPECT_EQ(C.SourceFlavor, TRegexFlavor(kPerl));
  EXPECT_EQ(C.SourceName, u"My preset");
  EXPECT_EQ(C.Tree.FlavorName, u"My preset");
  // Setting the flavor that is already set still resets the name, so a preset name lasts only if
  // SetSourceName is called after SetSourceFlavor.
  C.SetSourceFlavor(TRegexFlavor(kPerl));
  EXPECT_EQ(C.SourceName, RegexFlavorName(kPerl));
  C.SetTargetFlavor(TRegexFlavor(kJavaScript));
  EXPECT_EQ(C.TargetName, RegexFlavorName(kJavaScript));
  EXPECT_EQ(C.Generator.Flavor, TRegexFlavor(kJavaScript));
}

// The flag of AddDifference says who gets the first text: the source for true, the target for
// false. So (false, has, has not) reads "S has not  T has". Between them the two pair calls join
// text 1 with 4 and 2 with 3.
TEST_F(ConverterFrame, DifferencePutsTheSourceSideFirst) {
  C.SourceName = u"S";
  C.TargetName = u"T";
  C.AddDifference(false, u"%s has", u"%s has not");
  C.AddDifference(true, u"%s yes", u"%s no");
  C.AddDifferenceWithIntro(true, u"Intro.", u"%s a", u"%s b");
  C.AddDifferencePair(false, u"%s 1", u"%s 2", u"%s 3", u"%s 4");
  C.AddDifferencePair(true, u"%s 1", u"%s 2", u"%s 3", u"%s 4");
  C.AddDifference(false, u"%s has", u"%s has not");  // reported twice, listed once
  EXPECT_EQ(Differences(), (std::vector<std::string>{"Intro.  S a  T b", "S 1  T 4", "S 2  T 3", "S has not  T has",
                                                     "S yes  T no"}));
}

TEST_F(ConverterFrame, ComparisonBeyondItsTableIsSilent) {
  // Flavors that differ in every table somewhere.
  C.SetSourceFlavor(TRegexFlavor(kPerl));
  C.SetTargetFlavor(TRegexFlavor(113));
  // Each index lies outside the table its method reads. The answer must be false with nothing
  // added to Differences, although these two flavors do differ inside the tables.
  EXPECT_FALSE(C.CompareFlavorFlag(32, u"%s a", u"%s b"));
  EXPECT_FALSE(C.CompareFlavorQuantifierBehavior(64, u"%s a", u"%s b"));
  EXPECT_FALSE(C.CompareFlavorAnchorBehavior(64, u"%s a", u"%s b"));
  EXPECT_FALSE(C.CompareFlavorBehavior(160, u"%s a", u"%s b"));
  EXPECT_FALSE(C.CompareFlavorGroupBehavior(192, u"%s a", u"%s b"));
  EXPECT_TRUE(C.Differences.Empty());
  // A bit inside the table that differs reports and answers True.
  int bit = 0;
  while (bit < 32 && Has(kPerl, 1, bit) == Has(113, 1, bit)) ++bit;
  // If the flavors agreed on all 32 flags, the search would end at 32, which is outside the table,
  // and the next call would rightly answer false.
  ASSERT_LT(bit, 32);
  EXPECT_TRUE(C.CompareFlavorFlag(bit, u"%s a", u"%s b"));
  EXPECT_EQ(C.Differences.Count(), 1);
}

TEST_F(ConverterFrame, ScopesOverrideTheGlobalOptions) {
  EXPECT_EQ(&C.TargetOptions(), &C.GlobalTargetOptions);
  EXPECT_EQ(&C.SourceOptions(), &C.GlobalSourceOptions);
  C.PushNest(nullptr, nullptr, std::make_unique<TRegexOptionsFlavored>(), nullptr, 0);
  // The scope takes ownership of the options, so their address is read back from the nest. The
  // second scope brings source options only, and the lookup for the target must pass through it to
  // this one.
  TRegexOptionsFlavored* outer = C.Nesting.back()->TargetOptions.get();
  C.PushNest(nullptr, std::make_unique<TRegexOptionsFlavored>(), nullptr, nullptr, 0);
  EXPECT_EQ(&C.TargetOptions(), outer);
  EXPECT_EQ(&C.SourceOptions(), C.Nesting.back()->SourceOptions.get());
}

TEST_F(ConverterFrame, WidthNeedsAnOpenScope) {
  C.LastWidth = 7;
  C.AddWidth(3);
  EXPECT_EQ(C.LastWidth, 7);
  C.PushNest(nullptr, nullptr, nullptr, nullptr, 0);
  C.AddWidth(3);
  C.AddWidth(2);
  // Width adds up everything in the scope, 3 + 2 = 5, while LastWidth holds just the latest item,
  // which a following quantifier would repeat.
  EXPECT_EQ(C.Nesting.back()->Width, 5);
  EXPECT_EQ(C.LastWidth, 2);
  // A width beyond 32 bits counts as variable.
  C.AddWidth(INT32_MAX);
  // 5 + 2147483647 does not fit, and -2 is the mark for a variable width.
  EXPECT_EQ(C.Nesting.back()->Width, -2);
}

TEST_F(ConverterFrame, TooLongRegexGivesOnlyItsError) {
  // Each dot is one token, so this regex sits exactly on the limit and must still convert. One dot
  // more gives an empty output.
  const std::string limit(TRegexTree::kMaxTokens, '.');
  EXPECT_EQ(Convert(kPerl, kPerl, limit), limit);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Convert(kPerl, kPerl, limit + "."), "");
  EXPECT_EQ(Errors(), std::vector<std::string>{Utf16ToUtf8(msg::kTooLong)});
  EXPECT_TRUE(Unsupported().empty());
  EXPECT_TRUE(Differences().empty());
}

// Every span is a scope of the walk, which recurses once per level.
TEST_F(ConverterFrame, DeeplyNestedScopesConvert) {
  std::string regex;
  const int depth = 12000;  // two tokens per level: under the token limit
  for (int i = 0; i < depth; ++i) regex += "(?i:";
  regex += "a";
  regex += std::string(depth, ')');
  // The inner spans change no option any more.
  std::string expected = "(?i:";
  for (int i = 1; i < depth; ++i) expected += "(?:";
  expected += "a" + std::string(depth, ')');
  const std::string out = Convert(kPerl, kPerl, regex);
  // Compared as a bool so that a failure prints the size and the first 20 characters, not two
  // texts of some 48000 characters.
  EXPECT_TRUE(out == expected) << out.size() << " " << out.substr(0, 20);
  EXPECT_TRUE(Silent()) << (Errors().empty() ? "" : Errors()[0]);
}

TEST_F(ConverterFrame, WalkStopsBeforeAnAlternation) {
  // This conversion builds the tree that the direct walk below needs. Its output has to be cleared
  // first, or the second "ab" would follow the text already written.
  Convert(kPerl, kPerl, "ab|c");
  C.Output.Clear();
  TRegexTreeToken* stop = C.ConvertTokens(C.Tree.Root.get(), true);
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(stop->IsAlternationOperator());
  EXPECT_EQ(C.Output.Text, u"ab");
}

TEST_F(ConverterFrame, ErrorTokensAreReportedAndTheWalkGoesOn) {
  // The lone backslash at the end is the error token: it adds one error and no text, and the "a"
  // before it is kept.
  EXPECT_EQ(Convert(kPerl, kPerl, "a\\"), "a");
  EXPECT_EQ(C.Errors.Count(), 1);
}

// The five zero-length texts: at most one of them, only for a match action
// whose regex can match empty, with equal skip options on both sides.
TEST_F(ConverterFrame, ZeroLengthBehaviourIsComparedOnce) {
  const std::vector<const char16_t*> texts = {
      msg::kZeroAfterPrevious, msg::kNoZeroAfterPrevious, msg::kZeroSkipBacktrack, msg::kZeroSkipAdvance,
      msg::kZeroAdvanceOne,    msg::kZeroSamePosition,    msg::kZeroEndSkipAfterBefore,
      msg::kZeroEndFindAfterBefore, msg::kZeroEndSkipAfterEnd, msg::kZeroEndFindAfterEnd};
  auto zeroLengthMessages = [&] {
    int n = 0;
    for (const std::u16string& d : C.Differences.Items)
      for (const char16_t* t : texts) {
        // A stored difference has the flavor names filled in, so it is recognized by eight code
        // units from index 3 of the raw text, not by the whole text.
        const std::u16string head = std::u16string(t).substr(3, 8);
        if (d.find(head) != std::u16string::npos) {
          // One difference holds a text for each side, so counting stops at the first hit to keep
          // it from counting twice.
          ++n;
          break;
        }
      }
    return n;
  };
  int pairs = 0;
  for (int s = 0; s < kRegexFlavorCount && pairs < 6; ++s)
    for (int t = 0; t < kRegexFlavorCount && pairs < 6; t += 7) {
      int differing = 0;
      for (int bit : {16, 17, 18, 19, 20}) differing += Has(s, 1, bit) != Has(t, 1, bit);
      // With two or more of the five bits differing, a plain comparison of each bit would report
      // several messages, which makes "exactly one" a real test.
      if (differing < 2) continue;
      auto noSkip = [](TRegexOptionsFlavored& o) { o.SkipZeroLength = false; };
      Convert(s, t, "a*", noSkip, noSkip);
      // A flavor may not keep the option as asked, so the values are compared after the conversion
      // has settled them.
      if (C.GlobalSourceOptions.SkipZeroLength != C.GlobalTargetOptions.SkipZeroLength) continue;
      ++pairs;
      SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(t));
      EXPECT_EQ(zeroLengthMessages(), 1);
      Convert(s, t, "a*", noSkip, noSkip, 1);
      EXPECT_EQ(zeroLengthMessages(), 0);
      Convert(s, t, "a+", noSkip, noSkip);
      EXPECT_EQ(zeroLengthMessages(), 0);
    }
  // Without this the test would pass even if no pair had got as far as the checks.
  EXPECT_GT(pairs, 0);
}

TEST_F(ConverterFrame, LeftmostLongestNeedsTwoQuantifiersWithoutLazyOnes) {
  const int longest = FindFlavor([](int f) { return Has(f, 1, 15); });
  ASSERT_GE(longest, 0);
  const int eagerLazy = FindFlavor([](int f) { return !Has(f, 1, 15) && Has(f, 3, 13); });
  ASSERT_GE(eagerLazy, 0);
  auto hasLongest = [&] {
    for (const std::u16string& d : C.Differences.Items)
      if (d.find(FormatMessage(msg::kEagerQuantifiers, C.SourceName)) == 0) return true;
    return false;
  };
  // Two greedy quantifiers bring the message. One alone does not, and neither do two when one of
  // them is lazy.
  Convert(eagerLazy, longest, "ab*c+");
  EXPECT_TRUE(hasLongest());
  Convert(eagerLazy, longest, "ab*c");
  EXPECT_FALSE(hasLongest());
  Convert(eagerLazy, longest, "ab*?c+");
  EXPECT_FALSE(hasLongest());
}

}  // namespace
}  // namespace vtq::testing
