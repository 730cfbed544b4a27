// Options of both sides, leading mode modifiers, modifier groups and the
// anchors some flavors imply around the whole regex.
#include "convert/converter_messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

class ConverterOptions : public ConverterFixture {};

TEST_F(ConverterOptions, LeadingModifierForAnOptionTheTargetForbids) {
  auto ci = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; };
  const int target = FindFlavor([&](int f) {
    return Has(f, 6, 158) && Has(f, 6, 165) && !Keeps(f, ci, [](auto& o) { return o.CaseInsensitive; });
  });
  ASSERT_GE(target, 0);
  EXPECT_EQ(Convert(kPerl, target, "ab", ci, ci), "(?i)ab");
  // A regex that sets the mode itself gets no second modifier (the group
  // may carry letters for the target's other options).
  const std::string own = Convert(kPerl, target, "(?i)ab", ci, ci);
  EXPECT_EQ(own.rfind("(?i", 0), 0u) << own;
  EXPECT_EQ(own.find("(?", 1), std::string::npos) << own;
  EXPECT_EQ(own.substr(own.size() - 3), ")ab");
}

// PostgreSQL's flavors offer no case-insensitive option (the real engine
// takes it from its operator): its ARE gets a leading "(?i)", its ERE and
// BRE, which have no mode modifiers, get both cases of each letter.
TEST_F(ConverterOptions, CaseInsensitiveIntoPostgres) {
  auto ci = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; };
  constexpr int kPostgres = 102, kPostgresBre = 106, kPostgresEre = 110;
  EXPECT_EQ(Convert(kPerl, kPostgres, "ab1", ci, ci), "(?i)ab1");
  EXPECT_TRUE(Silent());
  for (int target : {kPostgresBre, kPostgresEre}) {
    EXPECT_EQ(Convert(kPerl, target, "ab1", ci, ci), "[aA][bB]1");
    EXPECT_TRUE(Silent());
  }
  // Back from the ARE: its "(?i)" makes the source caseless.
  EXPECT_EQ(Convert(kPostgres, kJavaScript, "(?i)ab"), "[aA][bB]");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{});
}

TEST_F(ConverterOptions, FreeSpacingWantedDecidesTheLeadingModifier) {
  auto fs = [](TRegexOptionsFlavored& o) {
    o.FreeSpacing = true;
    o.CaseInsensitive = false;
  };
  const int target = FindFlavor([&](int f) {
    return Has(f, 6, 158) && Has(f, 6, 175) && !Keeps(f, fs, [](auto& o) { return o.FreeSpacing; });
  });
  ASSERT_GE(target, 0);
  // The source is not free-spacing; the target free-spacing was asked for.
  EXPECT_EQ(Convert(kPerl, target, "ab", {}, fs), "(?x)ab");
  EXPECT_TRUE(C.FreeSpacingWanted);
}

// Newline-sensitivity letters: a modifier group of the source becomes the
// one letter that gives both options.
TEST_F(ConverterOptions, NewlineSensitivityLetters) {
  ASSERT_TRUE(Has(kTcl, 6, 172));
  auto single = [](TRegexOptionsFlavored& o) {
    o.DotAll = false;
    o.MultiLine = false;
  };
  struct Case {
    const char* Regex;
    const char* Expected;
  };
  const Case cases[] = {
      {"(?s).", "(?s)."},
      {"(?m)^", "(?n)^"},
      {"(?sm).^", "(?w).^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Regex);
    EXPECT_EQ(Convert(kPerl, kTcl, c.Regex, single, single), c.Expected);
  }
  auto both = [](TRegexOptionsFlavored& o) {
    o.DotAll = true;
    o.MultiLine = true;
  };
  EXPECT_EQ(Convert(kPerl, kTcl, "(?-sm).^", both, both), "(?p).^");
}

// A source whose "q" makes the rest of the regex literal, into a target
// without that letter: the rest is escaped text, after the case modifier
// when the case option has to change.
TEST_F(ConverterOptions, LiteralRestBecomesEscapedText) {
  ASSERT_TRUE(Has(kTcl, 6, 183));
  ASSERT_FALSE(Has(kPerl, 6, 183));
  EXPECT_EQ(Convert(kTcl, kPerl, "(?q)a+b"), "a\\+b");
  EXPECT_EQ(Convert(kTcl, kPerl, "(?iq)a+b"), "(?i)a\\+b");
  auto ci = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; };
  EXPECT_EQ(Convert(kTcl, kPerl, "(?cq)a+b", ci, ci), Has(kPerl, 6, 166) ? "(?c)a\\+b" : "(?-i)a\\+b");
  EXPECT_EQ(Convert(kTcl, kTcl, "(?q)a+b"), "(?q)a+b");
}

TEST_F(ConverterOptions, SpanWithoutSpansBecomesAGroup) {
  const int noSpans = FindFlavor([](int f) { return !Has(f, 6, 161) && Has(f, 6, 31) && Has(f, 1, 7); });
  ASSERT_GE(noSpans, 0);
  EXPECT_EQ(Convert(kPerl, noSpans, "(?i:ab)c"), "(?:[aA][bB])c");
  EXPECT_EQ(Convert(kPerl, kPerl, "(?i:ab)c"), "(?i:ab)c");
}

// Explicit capture, skipping zero-length matches, line breaks and named
// duplicates as the options pass settles them.
TEST_F(ConverterOptions, OptionRules) {
  // A target that has no explicit-capture option at all takes it from
  // whether the regex names its groups.
  const int noExplicit = FindFlavor([](int f) { return !Has(f, 0, 18) && !Has(f, 0, 19) && Has(f, 6, 32); });
  if (noExplicit >= 0) {
    Convert(kPerl, noExplicit, "(?<n>a)");
    EXPECT_TRUE(C.GlobalTargetOptions.ExplicitCapture);
    Convert(kPerl, noExplicit, "(a)");
    EXPECT_FALSE(C.GlobalTargetOptions.ExplicitCapture);
  }
  // Skip zero-length options that differ are reported when the regex can
  // match empty.
  const int skipOption = FindFlavor([](int f) { return Has(f, 0, 27) && Has(f, 0, 28); });
  ASSERT_GE(skipOption, 0);
  const int neverSkips = FindFlavor([](int f) { return !Has(f, 0, 27); });
  ASSERT_GE(neverSkips, 0);
  auto skip = [](TRegexOptionsFlavored& o) { o.SkipZeroLength = true; };
  Convert(skipOption, neverSkips, "a*", skip);
  EXPECT_EQ(Differences(), std::vector<std::string>{Pair(msg::kSkipZeroOption, msg::kSkipZeroNever)});
  Convert(skipOption, neverSkips, "a", skip);
  EXPECT_TRUE(Differences().empty());
  // Named duplicates switched on where the target has the option.
  const int dupOption = FindFlavor([](int f) { return Has(f, 0, 21) && Has(f, 6, 32); });
  if (dupOption >= 0) {
    auto noDup = [](TRegexOptionsFlavored& o) { o.NamedDuplicates = false; };
    Convert(dupOption, dupOption, "(?<n>a)|(?<n>b)", noDup, noDup);
    EXPECT_TRUE(C.GlobalTargetOptions.NamedDuplicates);
    EXPECT_FALSE(C.DuplicateNamesByModifier);
  }
}

TEST_F(ConverterOptions, LineBreaksChosenToMatchTheSource) {
  // A source whose dot and anchors know the line feed only, into a target
  // with a line-feed option.
  const int lfSource = FindFlavor([](int f) {
    bool ok = Has(f, 1, 0);
    for (int b = 1; b <= 5; ++b) ok = ok && !Has(f, 1, b);
    for (int b = 15; b <= 19; ++b) ok = ok && !Has(f, 5, b);
    return ok;
  });
  const int lfTarget = FindFlavor([](int f) { return Has(f, 0, 13); });
  ASSERT_GE(lfSource, 0);
  ASSERT_GE(lfTarget, 0);
  Convert(lfSource, lfTarget, "a.b");
  EXPECT_TRUE(C.LineBreaksMatched);
  EXPECT_EQ(C.GlobalTargetOptions.MultiLineBreaks, romlbLF);
  auto cr = [](TRegexOptionsFlavored& o) { o.MultiLineBreaks = romlbCR; };
  if (Keeps(lfTarget, cr, [](auto& o) { return o.MultiLineBreaks == romlbCR; })) {
    Convert(lfSource, lfTarget, "a.b", {}, cr);
    EXPECT_FALSE(C.LineBreaksMatched);
  }
}

TEST_F(ConverterOptions, ImplicitAnchorsIntoAFlavorWithout) {
  ASSERT_TRUE(Has(kXml, 0, 38));
  ASSERT_FALSE(Has(kPerl, 0, 38));
  EXPECT_EQ(Convert(kXml, kPerl, "abc"), "\\Aabc\\z");
  EXPECT_EQ(Convert(kXml, kPerl, "a|b"), "\\A(?:a|b)\\z");
  EXPECT_TRUE(Silent());
}

TEST_F(ConverterOptions, ImplicitAnchorsFromAFlavorWithout) {
  EXPECT_EQ(Convert(kPerl, kXml, "abc"), "abc");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kMatchesPart, msg::kImpliesAnchors)});
  ASSERT_FALSE(Has(kXml, 5, 0));
  EXPECT_EQ(Convert(kPerl, kXml, "^abc$"), "abc");
  EXPECT_TRUE(C.StartAnchored && C.EndAnchored);
  EXPECT_TRUE(Silent());
}

}  // namespace
}  // namespace vtq::testing
