// Groups, lookaround, widths inside lookbehind and quantifiers.
#include "convert/converter_messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

class ConverterGroups : public ConverterFixture {
 protected:
  // The groups of the last conversion as "number:name".
  std::vector<std::string> GroupList() const {
    std::vector<std::string> v;
    // An unnamed group gives "1:" with nothing after the colon. A negative number, such as the
    // "-5:" and "-4:" expected below, belongs to a group that was left out of the output.
    for (const auto& g : Groups.Items) v.push_back(std::to_string(g->Number) + ":" + Utf16ToUtf8(g->Name));
    return v;
  }
};

TEST_F(ConverterGroups, GroupsAreWrittenAndNumbered) {
  EXPECT_EQ(Convert(kPerl, kPerl, "(a)(?:b)(?<n>c)"), "(a)(?:b)(?<n>c)");
  EXPECT_EQ(GroupList(), (std::vector<std::string>{"1:", "2:n"}));
  EXPECT_TRUE(Silent());
}

TEST_F(ConverterGroups, NamedGroupsNumberedAfterTheOthers) {
  const int late = FindFlavor([](int f) { return Has(f, 6, 32) && Has(f, 6, 36) && Has(f, 6, 0); });
  ASSERT_GE(late, 0);
  EXPECT_EQ(Convert(kPerl, late, "(?<n>a)(b)"), "(?<n>a)(b)");
  // The list keeps the order in which the groups open, while the numbers follow the target: the
  // unnamed (b) gets 1 and n, although it opens first, gets 2.
  EXPECT_EQ(GroupList(), (std::vector<std::string>{"2:n", "1:"}));
}

TEST_F(ConverterGroups, NamedGroupWithoutNamedGroupsInTheTarget) {
  const int plain = FindFlavor([](int f) { return !Has(f, 6, 32) && !Has(f, 6, 34) && !Has(f, 6, 37) && Has(f, 6, 0); });
  ASSERT_GE(plain, 0);
  EXPECT_EQ(Convert(kPerl, plain, "(?<n>a)(b)"), "(a)(b)");
  EXPECT_EQ(GroupList(), (std::vector<std::string>{"1:", "2:"}));
  EXPECT_TRUE(Unsupported().empty());
  // A name held by a single group is dropped without a message, as above. A name shared by two
  // groups is reported.
  Convert(kPerl, plain, "(?<n>a)|(?<n>b)");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kNoNamedCapture)});
}

TEST_F(ConverterGroups, EmptyGroupWhereTheTargetForbidsIt) {
  const int noEmpty = FindFlavor([](int f) { return Has(f, 6, 2) && Has(f, 6, 0) && Has(f, 3, 1); });
  if (noEmpty < 0) GTEST_SKIP() << "every flavor takes empty groups";
  // The star has to go together with the empty group. If only the brackets were dropped, it would
  // bind to the "a" and give "a*b".
  EXPECT_EQ(Convert(kPerl, noEmpty, "a()*b"), "ab");
  EXPECT_EQ(GroupList(), std::vector<std::string>{"-5:"});
}

TEST_F(ConverterGroups, SpanWithoutSpansKeepsItsCase) {
  const int noSpans = FindFlavor([](int f) { return !Has(f, 6, 161) && Has(f, 6, 31) && Has(f, 1, 7); });
  ASSERT_GE(noSpans, 0);
  // The group stays to hold the span together, and the case option moves into the letters, each
  // written as a class of both cases.
  EXPECT_EQ(Convert(kPerl, noSpans, "(?i:abc)"), "(?:[aA][bB][cC])");
}

TEST_F(ConverterGroups, LookbehindAlternativesOfDifferentLengths) {
  const int equalOnly = FindFlavor([](int f) { return Has(f, 6, 74) && Has(f, 6, 77) && !Has(f, 6, 78); });
  ASSERT_GE(equalOnly, 0);
  // The alternatives are 1, 2 and 2 characters wide. The text is written unchanged all the same,
  // and the mismatch shows up as a message only.
  EXPECT_EQ(Convert(kPerl, equalOnly, "(?<=a|bc|de)x"), "(?<=a|bc|de)x");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kLookbehindSameLength)});
  // Widths count matched characters, not regex text: "\t" takes two characters to write but
  // matches one, so both alternatives are 1 wide.
  Convert(kPerl, equalOnly, "(?<=\\t|a)x");
  EXPECT_TRUE(Unsupported().empty());
}

// A negative lookbehind inside a positive one, in a target with both but
// without that nesting: one message for the regex, the text still written.
TEST_F(ConverterGroups, NestedLookbehindWithoutNesting) {
  const int flat = FindFlavor([](int f) { return Has(f, 6, 74) && Has(f, 6, 77) && Has(f, 6, 82) && !Has(f, 6, 86); });
  ASSERT_GE(flat, 0);
  EXPECT_EQ(Convert(kPerl, flat, "(?<=a(?<!b))(?<=c(?<!d))x"), "(?<=a(?<!b))(?<=c(?<!d))x");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kNoNestedLookbehind)});
  // Two lookbehinds side by side are not nested, so the same target takes them without a message.
  Convert(kPerl, flat, "(?<=a)(?<!b)x");
  EXPECT_TRUE(Unsupported().empty());
}

TEST_F(ConverterGroups, WidthOfARepeatedItem) {
  Convert(kPerl, kPerl, "(?<=ab{2})");
  ASSERT_TRUE(C.LastClosed);
  C.PushNest(nullptr, nullptr, nullptr, nullptr, 0);
  // Converting the contents again inside a scope of our own measures them.
  C.Output.Clear();
  C.ConvertTokens(C.Tree.Root->FirstChild.get(), false);
  // The "a" counts 1, the "b" counts 1, and the quantifier adds the one further repetition of "b":
  // 1 + 1 + 1 = 3.
  EXPECT_EQ(C.Nesting.back()->Width, 3);
}

// A repetition count so large that the width overflows 32 bits counts as
// variable, never as a small fixed width.
// "(?:abc){1431655767}": the item's width times the further repetitions
// does not fit 32 bits. No flavor's parser takes that bound, so the
// quantifier token is made here.
TEST_F(ConverterGroups, HugeRepetitionIsVariableWidth) {
  C.SetSourceFlavor(TRegexFlavor(kPerl));
  C.SetTargetFlavor(TRegexFlavor(kPerl));
  C.PushNest(nullptr, nullptr, nullptr, nullptr, 0);
  C.AddWidth(3);
  TRegexTreeToken repeat;
  repeat.TokenType = rttToken;
  repeat.Aspect = {3, 4};
  // The item is already counted once, so 1431655766 repetitions remain. Times 3 that is
  // 4294967298, or 2 when cut to 32 bits, and the width would come out as a harmless-looking 3 + 2
  // = 5.
  repeat.RepeatMin = repeat.RepeatMax = 1431655767;
  TRegexTreeToken* t = &repeat;
  C.ConvertQuantifier(t);
  EXPECT_EQ(C.Nesting.back()->Width, -2);
  // A bound that fits counts every repetition.
  C.Nesting.back()->Width = 3;
  repeat.RepeatMin = repeat.RepeatMax = 4;
  // The item of width 3 is in the sum once, so the three further repetitions add 9 and give 12.
  // The width was set back to 3 because the call before had made it variable.
  C.ConvertQuantifier(t);
  EXPECT_EQ(C.Nesting.back()->Width, 12);
}

TEST_F(ConverterGroups, DeeplyNestedGroupsConvert) {
  const int depth = 24000;
  std::string regex(depth, '(');
  regex += "a";
  regex += std::string(depth, ')');
  const std::string out = Convert(kPerl, kPerl, regex);
  // Compared as a bool so that a failure prints the size and not 48001 characters. The walk must
  // get through 24000 levels and still number every group.
  EXPECT_TRUE(out == regex) << out.size();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Groups.Count, depth);
}

struct QuantifierCase {
  bool StackingSource;  // from a flavor that takes quantifiers on quantifiers
  const char* Regex;
  // Targets are picked by what they support, not by a fixed flavor number, so a case states the
  // very features that lead to its result.
  std::function<bool(int)> Target;
  const char* Expected;
  const char16_t* Message;  // into Unsupported; nullptr: none
};

TEST_F(ConverterGroups, Quantifiers) {
  // Possessive "a++" turns into an atomic group where the target has one, and otherwise loses its
  // second plus with a message. For "a{2,3}+" the target takes quantifiers on quantifiers, so the
  // plus would not be possessive there and is dropped. "a{2}{3}" needs a group so that {3} repeats
  // the whole of "a{2}", six characters in all.
  const QuantifierCase cases[] = {
      {false, "a*?", [](int f) { return !Has(f, 3, 13) && Has(f, 3, 1); }, "a*", msg::kNoLazy},
      {false, "a++", [](int f) { return !Has(f, 3, 14) && Has(f, 6, 72) && Has(f, 3, 2); }, "(?>a+)", nullptr},
      {false, "a++", [](int f) { return !Has(f, 3, 14) && !Has(f, 6, 72) && Has(f, 3, 2); }, "a+", msg::kNoPossessive},
      {false, "a{2,3}+", [](int f) { return Has(f, 3, 14) && Has(f, 3, 19) && Has(f, 3, 5) && !Has(f, 1, 15); }, "a{2,3}",
       msg::kNoPossessiveInterval},
      {true, "a{2}{3}", [](int f) { return !Has(f, 3, 19) && !Has(f, 3, 20) && !Has(f, 3, 21) && Has(f, 6, 31) && Has(f, 3, 3); },
       "(?:a{2}){3}", nullptr},
  };
  // A source that takes every one of them.
  const int source = FindFlavor([](int f) {
    return Has(f, 3, 13) && Has(f, 3, 14) && (Has(f, 3, 19) || Has(f, 3, 20) || Has(f, 3, 21)) && !Has(f, 1, 15);
  });
  ASSERT_GE(source, 0);
  for (const QuantifierCase& c : cases) {
    SCOPED_TRACE(c.Regex);
    const int target = FindFlavor(c.Target);
    ASSERT_GE(target, 0);
    EXPECT_EQ(Convert(c.StackingSource ? source : kPerl, target, c.Regex), c.Expected);
    // The streamed part is evaluated on failure only, so the first error is not read from an empty
    // list.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    if (c.Message)
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(c.Message)});
    else
      EXPECT_TRUE(Unsupported().empty());
  }
}

TEST_F(ConverterGroups, UngreedySourceInvertsGreediness) {
  auto ungreedy = [](TRegexOptionsFlavored& o) { o.Ungreedy = true; };
  const int source = FindFlavor([&](int f) { return Keeps(f, ungreedy, [](auto& o) { return o.Ungreedy; }); });
  ASSERT_GE(source, 0);
  // With the ungreedy option a bare quantifier is lazy and a trailing question mark makes it
  // greedy. JavaScript has no such option, so the mark is added or removed on each quantifier,
  // also inside groups.
  EXPECT_EQ(Convert(source, kJavaScript, "a+", ungreedy), "a+?");
  EXPECT_EQ(Convert(source, kJavaScript, "(a+)", ungreedy), "(a+?)");
  EXPECT_EQ(Convert(source, kJavaScript, "a+?", ungreedy), "a+");
  if (Has(source, 3, 14) && Has(kPerl, 3, 14)) {
    // The option swaps greedy and lazy only; a possessive quantifier keeps its form.
    EXPECT_EQ(Convert(source, kPerl, "a++", ungreedy), "a++");
  }
}

TEST_F(ConverterGroups, PlainGroupOfAnExplicitCaptureSource) {
  auto explicitCapture = [](TRegexOptionsFlavored& o) { o.ExplicitCapture = true; };
  const int source = FindFlavor([&](int f) { return Keeps(f, explicitCapture, [](auto& o) { return o.ExplicitCapture; }); });
  ASSERT_GE(source, 0);
  ASSERT_FALSE(Has(kJavaScript, 6, 177));
  // Under explicit capture a plain group captures nothing, so it is written as a non-capturing
  // one. Left as "(a)", it would take number 1 in the target.
  EXPECT_EQ(Convert(source, kJavaScript, "(a)b", explicitCapture), "(?:a)b");
  EXPECT_TRUE(Groups.Items.empty());
}

TEST_F(ConverterGroups, OptionalLookaroundTheSourceSkips) {
  for (int s = 0; s < kRegexFlavorCount; ++s) {
    if (!Has(s, 3, 37)) continue;
    const int target = FindFlavor([](int f) { return Has(f, 6, 74) && !Has(f, 3, 37) && Has(f, 6, 0); });
    if (target < 0) break;
    Convert(s, target, "(?=(a))?b");
    // The source has to parse a quantified lookahead. Flavors that report an error for it are
    // passed over, and the first one without errors decides the test.
    if (!Errors().empty()) continue;
    EXPECT_EQ(Utf16ToUtf8(C.Output.Text), "b");
    EXPECT_EQ(GroupList(), std::vector<std::string>{"-4:"});
    return;
  }
  GTEST_SKIP() << "no flavor skips an optional lookaround";
}

TEST_F(ConverterGroups, OptionalBackreferenceMessage) {
  const int target = FindFlavor([](int f) { return (Has(f, 3, 27) || Has(f, 3, 28)) && Has(f, 6, 0); });
  if (target < 0) GTEST_SKIP() << "no flavor mishandles optional backreferences";
  Convert(kPerl, target, "(a)\\1?");
  EXPECT_NE(std::find(Unsupported().begin(), Unsupported().end(), Tgt(msg::kOptionalBackreference)),
            Unsupported().end());
}

TEST_F(ConverterGroups, CommentsIntoAFlavorWithInlineComments) {
  auto fs = [](TRegexOptionsFlavored& o) { o.FreeSpacing = true; };
  const int target = FindFlavor([&](int f) {
    return Has(f, 8, 1) && Keeps(f, [](auto& o) { o.FreeSpacing = false; }, [](auto& o) { return !o.FreeSpacing; });
  });
  ASSERT_GE(target, 0);
  // The line comment becomes an inline comment, which ends at the first closing bracket. The
  // bracket inside the comment is therefore left out, or "c)" would become part of the regex.
  EXPECT_EQ(Convert(kPerl, target, "a# b)c\n", fs), "a(?# bc)");
  C.StripComments = true;
  EXPECT_EQ(Convert(kPerl, target, "a# b)c\n", fs), "a");
}

}  // namespace
}  // namespace vtq::testing
