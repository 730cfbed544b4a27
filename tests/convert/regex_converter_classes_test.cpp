// Character classes and shorthands: written forms and messages, and the
// exhaustive check that a silent conversion of a single class item matches
// exactly the same UTF-16 units in the target flavor as in the source.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "convert/converter_messages.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_compiler_flavored.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

constexpr int kPosixEre = 113;


class ConverterClasses : public ConverterFixture {};

struct Case {
  const char* What;
  int Source, Target;
  const char* Regex;
  const char* Output;
  std::vector<const char16_t*> Unsupported;  // formatted with the target's name
};

TEST_F(ConverterClasses, WrittenForms) {
  // Tcl has \d but no negated shorthands inside classes.
  ASSERT_TRUE(Has(kTcl, 4, 8) && !Has(kTcl, 4, 35));
  const std::vector<Case> cases = {
      {"negated shorthand alone in a class", kPerl, kTcl, "[\\D]", "[^\\d]", {}},
      {"negated shorthand among others", kPerl, kTcl, "[a\\D]", "[a\\D]", {msg::kNoNegatedShorthandInClass}},
      {"subtraction as intersection", kDotNet, kJava, "[a-z-[aeiou]]", "[a-z&&[^aeiou]]", {}},
      {"intersection as subtraction", kJava, kDotNet, "[a-z&&[^aeiou]]", "[a-z-[aeiou]]", {}},
      {"reversed range", kPerl, kPerl, "[z-a]", "[a-z]", {}},
      {"POSIX bracket places ] first and - last", kPerl, kPosixEre, "[a\\]b\\-c]", "[]abc-]", {}},
      {"a negated class keeps its caret", kPerl, kJavaScript, "[^a]", "[^a]", {}},
      {"nested classes without union", kJava, kPerl, "[a[bc]]", "[abc]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Convert(c.Source, c.Target, c.Regex), c.Output);
    Strings unsupported;
    for (const char16_t* m : c.Unsupported) unsupported.push_back(Tgt(m));
    EXPECT_EQ(Unsupported(), unsupported);
    EXPECT_EQ(Errors(), Strings{});
  }
}

TEST_F(ConverterClasses, CaseInsensitiveRangeIntoACaseSensitiveTarget) {
  auto caseless = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; };
  const int noOption = FindFlavor([](int f) {
    return Has(f, 4, 0) && !Keeps(f, [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; },
                                  [](const TRegexOptionsFlavored& o) { return o.CaseInsensitive; });
  });
  ASSERT_GE(noOption, 0);
  const std::string out = Convert(kPerl, noOption, "[a-f]", caseless);
  EXPECT_NE(out.find("A-Fa-f"), std::string::npos) << out;
}

TEST_F(ConverterClasses, EmptyClasses) {
  const int noEmptyNoNever = FindFlavor([](int f) {
    if (!Has(f, 4, 0) || Has(f, 4, 130)) return false;
    TRegexGenerator g;
    g.Flavor = TRegexFlavor(f);
    return !g.CanWriteNoMatch();
  });
  const int noEmpty = FindFlavor([](int f) {
    if (!Has(f, 4, 0) || Has(f, 4, 130)) return false;
    TRegexGenerator g;
    g.Flavor = TRegexFlavor(f);
    return g.CanWriteNoMatch();
  });
  ASSERT_GE(noEmpty, 0);
  EXPECT_FALSE(Convert(kJavaScript, noEmpty, "a[]").empty());
  EXPECT_TRUE(Unsupported().empty());
  // "[^]" is the writer's any-character token.
  TKVEditorDataUnicodeString any;
  TRegexGenerator g;
  g.Flavor = TRegexFlavor(noEmpty);
  g.Output = &any;
  g.WriteAnyChar(true);
  EXPECT_EQ(Convert(kJavaScript, noEmpty, "[^]"), Utf16ToUtf8(any.Text));
  if (noEmptyNoNever >= 0) {
    EXPECT_EQ(Convert(kJavaScript, noEmptyNoNever, "a[]"), "a");
    EXPECT_EQ(Unsupported(), Strings{Src(msg::kEmptyClassNeverMatches) + "  " + Tgt(msg::kNoNeverMatchToken)});
  }
}

TEST_F(ConverterClasses, ShorthandRoutes) {
  // An ASCII \w whose negations stay in ASCII, into a flavor without \w:
  // members, and no note on negation.
  const int asciiWord = FindFlavor([](int f) { return Has(f, 4, 12) && !Has(f, 4, 13) && !Has(f, 4, 14) && !Has(f, 4, 33); });
  const int noWord = FindFlavor([](int f) { return !Has(f, 4, 12) && Has(f, 4, 0) && !Has(f, 4, 4); });
  if (asciiWord >= 0 && noWord >= 0) {
    EXPECT_EQ(Convert(asciiWord, noWord, "\\w"), "[0-9A-Za-z_]");
    EXPECT_TRUE(Differences().empty());
  }
  // A Unicode \s into a POSIX-only flavor: the writer's space class, with
  // the members the two disagree on.
  const std::string out = Convert(kPerl, kPosixEre, "\\s");
  EXPECT_EQ(out, "[[:space:]]");
  EXPECT_EQ(Differences(), (Strings{Src(msg::kSpaceMemberTexts[2][0]) + "  " + Tgt(msg::kSpaceMemberTexts[2][3]),
                                    Src(msg::kWordShorthandUnicode, u"s") + "  " + Tgt(msg::kPosixAsciiOnly)}));
  // A hexadecimal \H among other items, from a flavor whose negations reach
  // beyond ASCII, into one without that \h and without POSIX classes: the
  // complement, never the digits themselves.
  const int hexH = FindFlavor([](int f) { return Has(f, 4, 31) && Has(f, 4, 33); });
  const int plain = FindFlavor([](int f) {
    return Has(f, 4, 0) && !Has(f, 4, 31) && !Has(f, 4, 37) && !Has(f, 4, 55) && !Has(f, 4, 67) && Has(f, 4, 35);
  });
  ASSERT_GE(hexH, 0);
  ASSERT_GE(plain, 0);
  const std::string hex = Convert(hexH, plain, "[a\\H]");
  EXPECT_EQ(hex.find("0-9A-Fa-f"), std::string::npos) << hex;
}

TEST_F(ConverterClasses, PosixClassesAsAsciiMembers) {
  // From an ASCII-reach bracket flavor into one without POSIX classes and
  // without backslash-literal classes.
  const int noPosix = FindFlavor([](int f) {
    return Has(f, 4, 0) && !Has(f, 4, 4) && !Has(f, 4, 37) && !Has(f, 4, 55) && !Has(f, 4, 67) && !Has(f, 4, 109) &&
           !Has(f, 4, 110) && !Has(f, 4, 113) && !Has(f, 4, 114) && !(Has(f, 4, 8) && !Has(f, 4, 9) && !Has(f, 4, 10)) &&
           // (.NET's caseless classes take in the Kelvin sign beside k.)
           !RegexFlavorClassFoldsByLowerCase(TRegexFlavor(f));
  });
  ASSERT_GE(noPosix, 0);
  ASSERT_TRUE(Has(kPosixEre, 4, 37) && !Has(kPosixEre, 4, 41) && !Has(kPosixEre, 4, 42));
  const struct {
    const char* Regex;
    const char* Output;
  } cases[] = {
      {"[[:lower:]]", "[a-z]"},     {"[^[:digit:]]", "[^0-9]"},      {"[[:upper:]x]", "[A-Zx]"},
      {"[[:alnum:]]", "[0-9a-zA-Z]"}, {"[[:xdigit:]]", "[A-Fa-f0-9]"},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(Convert(kPosixEre, noPosix, k.Regex).ends_with(k.Output)) << k.Regex;
    EXPECT_TRUE(Silent()) << k.Regex;
  }
  // Case-insensitive lower into a target without POSIX classes: the range,
  // and one text naming the source, the target's lack and the folding.
  auto caseless = [](TRegexOptionsFlavored& O) { O.CaseInsensitive = true; };
  // A source whose lower matches both cases then: the letters, silently.
  ASSERT_TRUE(Has(kPosixEre, 4, 50));
  EXPECT_EQ(Convert(kPosixEre, noPosix, "[[:lower:]]", caseless, caseless), "[a-zA-Z]");
  EXPECT_TRUE(Silent());
  const int lowerOnly = FindFlavor([](int f) { return Has(f, 4, 37) && !Has(f, 4, 41) && !Has(f, 4, 42) && !Has(f, 4, 50); });
  ASSERT_GE(lowerOnly, 0);
  EXPECT_EQ(Convert(lowerOnly, noPosix, "[[:lower:]]", caseless, caseless), "[a-z]");
  EXPECT_EQ(Differences(), (Strings{Src(msg::kLowerOnlyLower) + "  " + Tgt(msg::kNoPosixClasses) + ".  " +
                                    Utf16ToUtf8(msg::kLowerRangeCaseless)}));
}

// A blank of Unicode or code-page reach where the target has no form of the
// same reach: the target's horizontal-whitespace shorthand, or the nearest
// POSIX form with the reach difference named.
TEST_F(ConverterClasses, PosixBlankOfWideReach) {
  auto unicodeBlank = [](int f) { return Has(f, 4, 37) && Has(f, 4, 42) && !Has(f, 4, 91) && !Has(f, 4, 92); };
  const int hTarget = FindFlavor([&](int f) {
    return Has(f, 4, 30) && !TRegexConverter::HasPosixUnicodeVariant(TRegexFlavor(f), u"blank") &&
           !TRegexConverter::HasPosixCodePageVariant(TRegexFlavor(f), u"blank");
  });
  ASSERT_GE(hTarget, 0);
  const struct {
    bool ZeroWidthSpace;  // the source's blank takes in U+200B
    const char* Regex;
    const char* Output;
  } cases[] = {
      {false, "[[:blank:]]", "[\\h]"},
      {false, "[x[:^blank:]]", "[x\\H]"},
      {true, "[[:blank:]]", "[\\h]"},
  };
  for (const auto& k : cases) {
    const int source = FindFlavor([&](int f) { return unicodeBlank(f) && Has(f, 4, 90) == k.ZeroWidthSpace; });
    ASSERT_GE(source, 0) << k.ZeroWidthSpace;
    EXPECT_EQ(Convert(source, hTarget, k.Regex), k.Output) << k.Regex;
    if (k.ZeroWidthSpace)
      EXPECT_EQ(Differences(), (Strings{Pair(msg::kPosixBlankZeroWidthSpace, msg::kHNoZeroWidthSpace)})) << k.Regex;
    else
      EXPECT_TRUE(Differences().empty()) << k.Regex;
  }
  // Code-page reach into a target whose blank is Unicode only: kept, with
  // the reach named.
  const int codePage = FindFlavor([](int f) {
    return Has(f, 4, 37) && Has(f, 4, 41) && !Has(f, 4, 42) && !Has(f, 4, 91) && !Has(f, 4, 92);
  });
  const int unicodeOnly = FindFlavor([](int f) {
    return Has(f, 4, 37) && !Has(f, 4, 92) && TRegexConverter::HasPosixUnicodeVariant(TRegexFlavor(f), u"blank") &&
           !TRegexConverter::HasPosixCodePageVariant(TRegexFlavor(f), u"blank");
  });
  if (codePage >= 0 && unicodeOnly >= 0) {
    EXPECT_EQ(Convert(codePage, unicodeOnly, "[[:blank:]]"), "[[:blank:]]");
    const Strings d = Differences();
    EXPECT_NE(std::find(d.begin(), d.end(), Pair(msg::kPosixCodePage, msg::kPosixUnicode)), d.end());
  }
}

// "punct" goes into the first target form with the source's punctuation and
// symbol levels, silently; without one, the nearest form with the levels named.
TEST_F(ConverterClasses, PosixPunctForms) {
  // ASCII punctuation with the ASCII symbols, bracket form only.
  const int bracket = FindFlavor([](int f) {
    return Has(f, 4, 37) && !Has(f, 4, 41) && !Has(f, 4, 42) && Has(f, 4, 44) && !Has(f, 4, 55) && !Has(f, 4, 67);
  });
  // The same levels in the property form, none in the bracket form.
  const int property = FindFlavor([](int f) {
    return (!Has(f, 4, 37) || Has(f, 4, 41) || Has(f, 4, 42) || !Has(f, 4, 44)) && Has(f, 4, 55) && !Has(f, 4, 58) &&
           !Has(f, 4, 59) && Has(f, 4, 61);
  });
  // A bracket form without the ASCII symbols.
  const int noSymbols = FindFlavor([](int f) {
    return Has(f, 4, 37) && !Has(f, 4, 41) && !Has(f, 4, 42) && !Has(f, 4, 44) && !Has(f, 4, 55) && !Has(f, 4, 67);
  });
  ASSERT_GE(bracket, 0);
  ASSERT_GE(property, 0);
  EXPECT_EQ(Convert(bracket, property, "[[:punct:]]"), "[\\p{Punct}]");
  EXPECT_TRUE(Silent()) << Differences().size();
  EXPECT_EQ(Convert(property, bracket, "\\p{Punct}"), "[[:punct:]]");
  EXPECT_TRUE(Silent()) << Differences().size();
  if (noSymbols >= 0) {
    EXPECT_EQ(Convert(bracket, noSymbols, "[[:punct:]]"), "[[:punct:]]");
    EXPECT_EQ(Differences(), (Strings{Pair(msg::kPosixMemberText(46), msg::kPosixMemberText(45))}));
  }
}

// A negated space of ASCII reach alone in its class, into a target whose
// space reaches Unicode: the members, so that the negation still takes in
// NEL, the no-break space and the other Unicode spaces.
TEST_F(ConverterClasses, PosixNegatedSpaceOfAsciiReach) {
  constexpr int kPcre2 = 42;
  ASSERT_TRUE(Has(kPcre2, 4, 37) && !Has(kPcre2, 4, 41) && !Has(kPcre2, 4, 42));
  ASSERT_TRUE(Has(kJava, 4, 55) && !Has(kJava, 4, 58) && !Has(kJava, 4, 59));
  for (int t : {kPerl, kTcl})
    ASSERT_TRUE(!TRegexConverter::HasPosixAsciiVariant(TRegexFlavor(t), u"space")) << t;
  const struct {
    int Source, Target;
    const char* Regex;
    const char* Output;
  } cases[] = {
      {kPcre2, kPerl, "[[:^space:]]", "[^ \\t\\n\\cK\\f\\r]"},
      {kJava, kPerl, "[\\P{Space}]", "[^ \\t\\n\\cK\\f\\r]"},
      {kPcre2, kTcl, "[[:^space:]]", "[^ \\t\\n\\v\\f\\r]"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Convert(k.Source, k.Target, k.Regex), k.Output) << k.Regex;
    EXPECT_TRUE(Silent()) << k.Regex;
  }
  // Beside other items the target's class stays, with the reach named.
  Convert(kPcre2, kPerl, "[a[:^space:]]");
  EXPECT_EQ(Differences(), (Strings{Pair(msg::kPosixAsciiOnly, msg::kPosixUnicode)}));
}

// Case-insensitive lower and upper: which side's class takes in both cases,
// and the targets that mishandle them.
TEST_F(ConverterClasses, PosixCaseClassUnderCaseInsensitivity) {
  auto caseless = [](TRegexOptionsFlavored& O) { O.CaseInsensitive = true; };
  constexpr int kGnuEre = 115;
  // The source's class keeps to one case, the target's takes in both.
  ASSERT_TRUE(Has(kGnuEre, 4, 50) && Has(kGnuEre, 4, 51));
  EXPECT_EQ(Convert(kJava, kGnuEre, "\\p{IsLower}", caseless, caseless), "[[:lower:]]");
  EXPECT_EQ(Differences(), (Strings{Pair(msg::kLowerOnlyLower, msg::kLowerBothCasesPosix)}));
  EXPECT_EQ(Convert(kJava, kGnuEre, "\\p{IsUpper}", caseless, caseless), "[[:upper:]]");
  EXPECT_EQ(Differences(), (Strings{Pair(msg::kUpperOnlyUpper, msg::kUpperBothCasesPosix)}));
  // Both cases of Unicode reach into a target whose Unicode class keeps to
  // one case.
  const int oneCase = FindFlavor([](int f) {
    return Has(f, 4, 37) && !Has(f, 4, 52) && !Has(f, 4, 53) &&
           TRegexConverter::HasPosixUnicodeVariant(TRegexFlavor(f), u"lower") &&
           !PosixCaseClassIgnoresCase(TRegexFlavor(f), u"lower", true, false, 37);
  });
  if (oneCase >= 0) {
    ASSERT_TRUE(Has(kPerl, 4, 42) && Has(kPerl, 4, 50));
    Convert(kPerl, oneCase, "[[:lower:]]", caseless, caseless);
    const Strings d = Differences();
    EXPECT_NE(std::find(d.begin(), d.end(), Pair(msg::kLowerBothCasesPosix, msg::kLowerOnlyLower)), d.end());
  }
  // A bracket lower that adds nothing to its class under case-insensitivity.
  const int addsNothing = FindFlavor([](int f) { return Has(f, 4, 37) && Has(f, 4, 53) && !Has(f, 4, 50); });
  const int lowerOnly = FindFlavor([](int f) { return Has(f, 4, 37) && !Has(f, 4, 41) && !Has(f, 4, 42) && !Has(f, 4, 50); });
  if (addsNothing >= 0 && lowerOnly >= 0 && addsNothing != lowerOnly) {
    Convert(lowerOnly, addsNothing, "[x[:lower:]]", caseless, caseless);
    const Strings u = Unsupported();
    EXPECT_NE(std::find(u.begin(), u.end(), Tgt(msg::kPosixCaselessAddsNothing, u"lower")), u.end());
  }
  // ASCII letters written into a target whose engine pairs k and s with the
  // Kelvin sign and the long s are reported; into one that does not, silent.
  ASSERT_FALSE(Has(kGnuEre, 4, 42) || Has(kGnuEre, 4, 41));
  EXPECT_EQ(Convert(kGnuEre, kPerl, "[[:alpha:]]", caseless, caseless), "[a-zA-Z]");
  EXPECT_EQ(Unsupported(), (Strings{Pair(msg::kCaseAsciiOnly, msg::kCaseAllUnicode)}));
  EXPECT_EQ(Convert(kGnuEre, kJavaScript, "[[:alpha:]]", caseless, caseless), "[a-zA-Z]");
  EXPECT_TRUE(Silent());
}

// Tcl's lower and upper take in its whole alnum class under
// case-insensitive matching, digits too (tclsh: regexp -nocase {[[:lower:]]} 5
// matches): there the letters of both cases are its alpha class.
TEST_F(ConverterClasses, CaselessCaseClassIntoATargetWhoseCaseClassIsAlnum) {
  auto caseless = [](TRegexOptionsFlavored& O) { O.CaseInsensitive = true; };
  constexpr int kGnuEre = 115;
  ASSERT_TRUE(Has(kTcl, 4, 108) && !Has(kPerl, 4, 108) && Has(kPerl, 4, 50));
  const std::string alpha = "[[:alpha:]]";
  for (const char* regex : {"[[:lower:]]", "[[:upper:]]"}) {
    SCOPED_TRACE(regex);
    // Both cases in the source: the target's alpha, compared as alpha.
    EXPECT_EQ(Convert(kPerl, kTcl, regex, caseless, caseless), alpha);
    const Strings d = Differences();
    EXPECT_EQ(std::count_if(d.begin(), d.end(), [](const std::string& t) { return t.find("Tcl") != std::string::npos; }),
              std::ptrdiff_t(d.size()));
    EXPECT_TRUE(Unsupported().empty());
    // ASCII letters of both cases: spelled out, silently.
    EXPECT_EQ(Convert(kGnuEre, kTcl, regex, caseless, caseless), "[a-zA-Z]");
    EXPECT_TRUE(Silent());
    // Tcl into Tcl: the alnum class it stands for.
    EXPECT_EQ(Convert(kTcl, kTcl, regex, caseless, caseless), "[[:alnum:]]");
  }
  EXPECT_EQ(Convert(kPerl, kTcl, "[^[:upper:]x]", caseless, caseless), "[^[:alpha:]x]");
  // A source whose class keeps to one case under case-insensitivity: the
  // target matches both cases (reported), but no digit.
  const int oneCase = FindFlavor([](int f) {
    return Has(f, 4, 37) && !Has(f, 4, 108) && TRegexConverter::HasPosixUnicodeVariant(TRegexFlavor(f), u"lower") &&
           !PosixCaseClassIgnoresCase(TRegexFlavor(f), u"lower", true, false, 37);
  });
  if (oneCase >= 0) {
    SCOPED_TRACE(oneCase);
    Convert(oneCase, kTcl, "[[:lower:]]", caseless, caseless);
    const std::string out = Utf16ToUtf8(C.Output.Text);
    EXPECT_EQ(out.find("lower"), std::string::npos) << out;
  }
}

// The POSIX "word" class of Unicode reach where the target has no such
// class: the target's \w with the members compared, or the source's members
// as categories (the complement with other punctuation Po too). An ASCII
// "word" keeps to ASCII: a \W that negates only the code page does not
// stand for it, and letters the target folds beyond ASCII are reported.
TEST_F(ConverterClasses, PosixWordClassIntoTargetsWithout) {
  auto caseless = [](TRegexOptionsFlavored& O) { O.CaseInsensitive = true; };
  constexpr int kPcre2 = 42, kStdRegex = 124;
  ASSERT_TRUE(Has(kDotNet, 4, 14) && !Has(kJava, 4, 14) && Has(kJava, 7, 8));
  ASSERT_TRUE(Has(kStdRegex, 4, 12) && !Has(kStdRegex, 4, 34));
  EXPECT_EQ(Convert(kPerl, kDotNet, "[[:word:]]"), "[\\w]");
  const Strings d = Differences();
  for (int category : {1, 2}) {  // M and Nl: Perl's word has them, .NET's \w not
    const auto& t = msg::kWordCategoryTexts[category];
    EXPECT_NE(std::find(d.begin(), d.end(), Pair(t[2], t[1])), d.end()) << category;
  }
  const struct {
    int Source, Target;
    const char* Regex;
    const char* Output;
  } silent[] = {
      {kPerl, kJava, "[[:word:]]", "[\\p{L}\\p{M}\\p{Nl}\\p{Nd}\\p{Pc}]"},
      {kPerl, kJava, "[a[:^word:]]", "[a\\p{No}\\p{S}\\p{Z}\\p{C}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Po}]"},
      {kPcre2, kStdRegex, "[[:^word:]]", "[^0-9a-zA-Z_]"},
      {kPcre2, kStdRegex, "[[:word:]]", "[\\w]"},
  };
  for (const auto& k : silent) {
    SCOPED_TRACE(k.Regex);
    EXPECT_EQ(Convert(k.Source, k.Target, k.Regex), k.Output);
    EXPECT_TRUE(Silent());
  }
  EXPECT_EQ(Convert(kPcre2, kPerl, "[[:word:]]", caseless, caseless), "[0-9a-zA-Z_]");
  EXPECT_EQ(Unsupported(), (Strings{Pair(msg::kCaseAsciiOnly, msg::kCaseAllUnicode)}));
}

TEST_F(ConverterClasses, PosixOneLetterNames) {
  // [:d:] into a flavor with named bracket classes of the same (ASCII)
  // reach but no one-letter names is its long name.
  auto ascii = [](int f) { return Has(f, 4, 37) && !Has(f, 4, 41) && !Has(f, 4, 42); };
  const int oneLetter = FindFlavor([&](int f) { return ascii(f) && Has(f, 4, 49); });
  const int named = FindFlavor([&](int f) {
    return ascii(f) && !Has(f, 4, 49) && !Has(f, 4, 66) && !Has(f, 4, 78) && !Has(f, 4, 55) && !Has(f, 4, 67);
  });
  if (oneLetter < 0 || named < 0) GTEST_SKIP() << "no pair of flavors";
  const std::string out = Convert(oneLetter, named, "[[:d:]]");
  EXPECT_NE(out.find("[:digit:]"), std::string::npos) << out;
  EXPECT_TRUE(Unsupported().empty());
}

TEST(ConverterClassesPins, CodePageFlavors) {
  std::vector<int> flavors;
  for (int f = 0; f < kRegexFlavorCount; ++f)
    if (TRegexConverter::IsCodePageFlavor(TRegexFlavor(f))) flavors.push_back(f);
  const std::vector<int> expected = {3,   47,  120, 121, 122, 123, 124, 125, 126, 134, 135, 136, 137, 141, 142, 143,
                                     144, 148, 149, 150, 151, 155, 156, 157, 158, 162, 163, 164, 165, 166, 167};
  EXPECT_EQ(flavors, expected);
}

// ---- the exhaustive membership check ----

// Every UTF-16 unit but the surrogates, in one subject: a single class item
// matches each member once.
const std::u16string& AllUnits() {
  static const std::u16string s = [] {
    std::u16string t;
    for (uint32_t c = 1; c < 0x10000; ++c)
      if (c < 0xD800 || c > 0xDFFF) t += char16_t(c);
    return t;
  }();
  return s;
}

struct Members {
  bool Compiled = false;
  std::vector<bool> Has = std::vector<bool>(0x10000);
};

Members MatchAll(TRegexCompilerFlavored& Compiler, int Flavor, const std::u16string& Regex,
                 const TRegexOptionsFlavored& Options) {
  Members m;
  Compiler.Flavor = TRegexFlavor(Flavor);
  std::unique_ptr<TPattern> p = Compiler.CompileWithOptions(Regex, Options);
  if (!p) return m;
  m.Compiled = true;
  TPatternMatcher matcher(std::move(p));
  TKVEditorDataUnicodeString subject(AllUnits());
  for (bool found = matcher.FindInData(&subject); found; found = matcher.FindNext()) {
    TPatternGroup* g = matcher.GroupByNumber(0);
    const int32_t a = g->GetStart().Offset / 2, b = g->GetStop().Offset / 2;
    if (b != a + 1) break;  // not a single-unit match: leave the set incomplete
    m.Has[AllUnits()[size_t(a)]] = true;
  }
  return m;
}

TEST(ConverterClassesExhaustive, SilentConversionsMatchTheSameUnits) {
  const int flavors[] = {5, 13, 20, 42, 80, 94, 98, 101, 115, 117, 118, 124};
  const char* const items[] = {"\\d", "\\D",      "\\w",     "\\W", "\\s", "\\S",
                               "\\h", "\\H",      "\\p{Lu}", "\\P{L}", "\\p{Greek}",
                               // POSIX classes; a bracket form only inside a class.
                               "[:alpha:]", "[:^digit:]", "[:space:]", "[:^space:]", "[:punct:]", "[:lower:]",
                               "[:upper:]", "[:cntrl:]", "[:print:]", "[:graph:]", "[:blank:]", "[:ascii:]",
                               "[:word:]", "[:^word:]",
                               "\\p{Alnum}", "\\P{Space}", "\\p{IsLower}",
                               // Letters the engines pair with units beyond ASCII.
                               "k", "s", "i"};
  auto negatedItem = [](const std::string& I) {
    return I.size() > 1 && ((I[1] >= 'A' && I[1] <= 'Z') || I.starts_with("[:^"));
  };
  auto hasLetters = [](const std::string& I) {
    return I.size() == 1 || I[1] == 'w' || I[1] == 'W' || I[1] == 'h' || I[1] == 'H' || I == "\\p{Lu}" ||
           I.find("lower") != std::string::npos || I.find("upper") != std::string::npos ||
           I.find("Lower") != std::string::npos || I.find("alpha") != std::string::npos ||
           I.find("word") != std::string::npos;
  };
  TRegexCompilerFlavored compiler(false);
  TRegexConverter c;
  std::map<std::string, Members> cache;
  auto members = [&](int Flavor, const std::u16string& Regex, const TRegexOptionsFlavored& Options) -> const Members& {
    const std::string key = std::to_string(Flavor) + (Options.CaseInsensitive ? "i " : "c ") + Utf16ToUtf8(Regex);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, MatchAll(compiler, Flavor, Regex, Options)).first;
    return it->second;
  };
  std::set<std::string> failures;
  int compared = 0;
  for (int s : flavors) {
    for (const char* item : items) {
      // Alone, alone in a class, and (negated ones) beside another item.
      for (int context = 0; context < 3; ++context) {
        if (context == 2 && !negatedItem(item)) continue;
        if (context == 0 && item[0] == '[') continue;
        // A letter alone in a class is a class of one member, which some
        // engines fold as a literal: it goes beside an uncased unit.
        const std::string regex = context == 0 ? item
                                               : std::string(context == 1 ? "[" : "[~") + item +
                                                     (std::strlen(item) == 1 ? "_]" : "]");
        for (const bool caseless : {false, true}) {
          // Case-insensitivity matters only for the items with letters.
          if (caseless && !hasLetters(item)) continue;
          TRegexOptionsFlavored so;
          so.SetFlavorDefaults(TRegexFlavor(s));
          so.MultiLine = so.FreeSpacing = so.DotAll = false;
          so.CaseInsensitive = caseless;
          so.RestrictToFlavor(TRegexFlavor(s));
          const Members& want = members(s, Utf8ToUtf16(regex), so);
          if (!want.Compiled) continue;
          for (int t : flavors) {
            if (t == s) continue;
            TRegexOptionsFlavored from = so, to;
            to.SetFlavorDefaults(TRegexFlavor(t));
            to.MultiLine = to.FreeSpacing = to.DotAll = false;
            to.CaseInsensitive = caseless;
            c.SetSourceFlavor(TRegexFlavor(s));
            c.SetTargetFlavor(TRegexFlavor(t));
            TRegexConverterGroupList groups;
            const std::u16string converted = c.Convert(Utf8ToUtf16(regex), from, to, groups);
            if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
            ++compared;
            const Members& got = members(t, converted, to);
            const std::string key = std::to_string(s) + "->" + std::to_string(t) + (caseless ? " (?i)" : " ") + regex +
                                    " => " + Utf16ToUtf8(converted);
            if (!got.Compiled) {
              failures.insert(key + " does not compile");
              continue;
            }
            std::string detail;
            int shown = 0;
            for (uint32_t u = 1; u < 0x10000; ++u)
              if (want.Has[u] != got.Has[u] && shown++ < 6) {
                char buf[16];
                snprintf(buf, sizeof buf, " %04X%c", unsigned(u), got.Has[u] ? '+' : '-');
                detail += buf;
              }
            if (!detail.empty())
              failures.insert(key + ":" + detail);
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 100);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace vtq::testing

namespace vtq::testing {
namespace {

// Nested classes convert recursively; nesting within the token limit must
// not exhaust the stack.
TEST_F(ConverterClasses, DeeplyNestedClassesConvert) {
  const int depth = 24000;
  std::string regex(depth, '[');
  regex += "a";
  regex += std::string(depth, ']');
  const std::string out = Convert(kJava, kJava, regex);
  EXPECT_TRUE(out == regex) << out.size();
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace vtq::testing

namespace vtq::testing {
namespace {

constexpr int kDotNet11 = 4;

TEST_F(ConverterClasses, UnicodeProperties) {
  const std::vector<Case> cases = {
      {"short form upper-cased", kPerl, kJava, "\\pl", "\\pL", {}},
      {"caret negation without its form", kPerl, kDotNet, "\\p{^Lu}x\\P{^Lu}", "\\P{Lu}x\\p{Lu}", {}},
      {"any character inside a class", kPerl, kDotNet, "[\\p{Any}]", "[\\u0000-\\uFFFF]", {}},
      {"a script rebuilt from its index", kPerl, kJava, "\\p{Tai Le}", "\\p{IsTai_Le}", {}},
      {"a block with the In prefix", kPerl, kJava, "\\p{Basic Latin}", "\\p{InBasicLatin}", {}},
      {"a block with a hyphen", kPerl, kDotNet11, "\\p{Latin-1 Supplement}", "\\p{IsLatin-1Supplement}",
       {msg::kNoHyphenBlocks}},
      {"no graphemes", kPerl, kJavaScript, "\\X", ".", {msg::kNoGraphemes}},
      {"no scripts", kPerl, kDotNet, "a\\p{Greek}", "a", {msg::kNoScripts}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Convert(c.Source, c.Target, c.Regex), c.Output);
    Strings unsupported;
    for (const char16_t* m : c.Unsupported) unsupported.push_back(Tgt(m));
    EXPECT_EQ(Unsupported(), unsupported);
    EXPECT_EQ(Errors(), Strings{});
  }
}

TEST_F(ConverterClasses, NegatedAny) {
  TKVEditorDataUnicodeString never;
  TRegexGenerator g;
  g.Flavor = TRegexFlavor(kJavaScript);
  g.Output = &never;
  g.WriteNoMatch();
  EXPECT_EQ(Convert(kPerl, kJavaScript, "a\\P{Any}"), "a" + Utf16ToUtf8(never.Text));
  EXPECT_EQ(Convert(kPerl, kJavaScript, "[a\\P{Any}]"), "[a]");
  EXPECT_TRUE(Unsupported().empty());
  // Alone in a class of a target without empty classes: the class goes too.
  EXPECT_EQ(Convert(kPerl, kDotNet, "x[\\P{Any}]"), "x");
  // (The lists are sorted.)
  EXPECT_EQ(Unsupported(), (Strings{Tgt(msg::kNoEmptyClass),
                                    Src(msg::kNegatedAnyAddsNothing, u"Any") + "  " + Tgt(msg::kNoEmptyClass)}));
}

}  // namespace
}  // namespace vtq::testing

namespace vtq::testing {
namespace {

// "cntrl" with the ASCII and Latin-1 controls, into a flavor without POSIX
// classes but with Unicode categories: the category Cc, in every context,
// matching the same units as the source's class.
TEST(ConverterClassesCntrl, LatinControlsBecomeCategoryCc) {
  const int source = FindFlavor([](int f) { return Has(f, 4, 37) && Has(f, 4, 93) && Has(f, 4, 43); });
  const int target =
      FindFlavor([](int f) { return Has(f, 7, 8) && !Has(f, 4, 37) && !Has(f, 4, 55) && !Has(f, 4, 67); });
  ASSERT_GE(source, 0);
  ASSERT_GE(target, 0);
  const struct {
    const char* Regex;
    const char* Expected;
  } cases[] = {
      {"[[:cntrl:]]", "[\\p{Cc}]"},
      {"[[:^cntrl:]]", "[\\P{Cc}]"},
      {"[x[:cntrl:]]", "[x\\p{Cc}]"},
      {"[^[:cntrl:]]", "[^\\p{Cc}]"},
  };
  TRegexCompilerFlavored compiler(false);
  TRegexConverter c;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Regex);
    TRegexOptionsFlavored so, to;
    so.SetFlavorDefaults(TRegexFlavor(source));
    to.SetFlavorDefaults(TRegexFlavor(target));
    so.CaseInsensitive = to.CaseInsensitive = so.MultiLine = to.MultiLine = false;
    so.RestrictToFlavor(TRegexFlavor(source));
    c.SetSourceFlavor(TRegexFlavor(source));
    c.SetTargetFlavor(TRegexFlavor(target));
    TRegexConverterGroupList groups;
    TRegexOptionsFlavored from = so;
    const std::u16string out = c.Convert(Utf8ToUtf16(k.Regex), from, to, groups);
    EXPECT_EQ(Utf16ToUtf8(out), k.Expected);
    EXPECT_TRUE(c.Errors.Empty() && c.Unsupported.Empty() && c.Differences.Empty());
    const Members want = MatchAll(compiler, source, Utf8ToUtf16(k.Regex), so);
    const Members got = MatchAll(compiler, target, out, to);
    ASSERT_TRUE(want.Compiled && got.Compiled);
    EXPECT_TRUE(want.Has == got.Has);
  }
}

}  // namespace
}  // namespace vtq::testing

namespace vtq::testing {
namespace {

// POSIX classes of Unicode reach into a flavor without POSIX classes but
// with Unicode categories: spelled out as categories, matching the same
// units as the source's class.
TEST(ConverterClassesAsUnicode, PosixClassesBecomeCategories) {
  constexpr int perl = 20, dotnet = 5;
  ASSERT_TRUE(Has(dotnet, 7, 8));
  ASSERT_FALSE(Has(dotnet, 4, 37) || Has(dotnet, 4, 55) || Has(dotnet, 4, 67));
  const struct {
    const char* Regex;
    const char* Expected;
    bool Silent;
  } cases[] = {
      {"[[:alpha:]]", "[\\p{Lu}\\p{Ll}\\p{Lt}\\p{Lm}\\p{Lo}\\p{Nl}]", true},
      {"\\p{Alpha}", "[\\p{Lu}\\p{Ll}\\p{Lt}\\p{Lm}\\p{Lo}\\p{Nl}]", true},
      {"[[:^alnum:]]", "[^\\p{Lu}\\p{Ll}\\p{Lt}\\p{Lm}\\p{Lo}\\p{Nd}\\p{Nl}]", true},
      {"[[:print:]]", "[\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Zs}]", true},
      {"[[:^print:]]", "[^\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Zs}]", true},
      {"\\P{Print}", "[^\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Zs}]", true},
      {"[[:graph:]]", "[\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}]", true},
      {"[[:^graph:]]", "[\\p{Z}\\p{C}]", true},
      {"[[:cntrl:]]", "[\\p{Cc}]", true},
      {"[[:upper:]x]", "[\\p{Lu}x]", true},
      {"[[:space:]]", "[\\s]", true},
      // The zero width space: a separator in the target's categories.
      {"[[:blank:]]", "[\\p{Zs}\\t]", false},
      // Case-insensitive: Perl's upper and lower take in both cases.
      {"(?i)[[:upper:]]", "(?i)[\\p{Lu}]", true},
      {"(?i)[[:^lower:]x]", "(?i)[\\P{Ll}x]", true},
  };
  TRegexCompilerFlavored compiler(false);
  TRegexConverter c;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Regex);
    TRegexOptionsFlavored so, to;
    so.SetFlavorDefaults(TRegexFlavor(perl));
    to.SetFlavorDefaults(TRegexFlavor(dotnet));
    so.CaseInsensitive = to.CaseInsensitive = so.MultiLine = to.MultiLine = false;
    so.RestrictToFlavor(TRegexFlavor(perl));
    c.SetSourceFlavor(TRegexFlavor(perl));
    c.SetTargetFlavor(TRegexFlavor(dotnet));
    TRegexConverterGroupList groups;
    TRegexOptionsFlavored from = so;
    const std::u16string out = c.Convert(Utf8ToUtf16(k.Regex), from, to, groups);
    EXPECT_EQ(Utf16ToUtf8(out), k.Expected);
    EXPECT_TRUE(c.Errors.Empty() && c.Unsupported.Empty());
    EXPECT_EQ(c.Differences.Empty(), k.Silent) << ::testing::PrintToString(Lines(c.Differences));
    if (!k.Silent) continue;
    const Members want = MatchAll(compiler, perl, Utf8ToUtf16(k.Regex), so);
    const Members got = MatchAll(compiler, dotnet, out, to);
    ASSERT_TRUE(want.Compiled && got.Compiled);
    EXPECT_TRUE(want.Has == got.Has);
  }
}

}  // namespace
}  // namespace vtq::testing
