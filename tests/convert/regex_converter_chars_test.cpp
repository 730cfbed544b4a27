// Literal text and case, escapes, quoted text, line-break tokens, the dot
// and alternation.
#include "convert/converter_messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

auto ci = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; };
auto cs = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = false; };

class ConverterChars : public ConverterFixture {};

TEST_F(ConverterChars, CaseInsensitiveTextIntoACaseSensitiveTarget) {
  ASSERT_FALSE(Has(kJavaScript, 6, 165));
  EXPECT_EQ(Convert(kPerl, kJavaScript, "Ab", ci, cs), "[Aa][bB]");
  EXPECT_EQ(Convert(kPerl, kJavaScript, "a+1", ci, cs), "[aA]+1");
  EXPECT_TRUE(Unsupported().empty());
}

TEST_F(ConverterChars, CaseSensitiveTextIntoACaseInsensitiveTarget) {
  Convert(kPerl, kJavaScript, "ab+cd", cs, ci);
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kCaseOffMissing)});
  Convert(kPerl, kJavaScript, "12+3", cs, ci);
  EXPECT_TRUE(Unsupported().empty());
}

TEST_F(ConverterChars, AsciiFoldingIntoUnicodeFolding) {
  const int ascii = FindFlavor([](int f) { return !Has(f, 1, 12) && Has(f, 1, 7); });
  const int unicode = FindFlavor([](int f) { return Has(f, 1, 12) && Has(f, 1, 7); });
  ASSERT_GE(ascii, 0);
  ASSERT_GE(unicode, 0);
  Convert(ascii, unicode, "\xC3\xA9x\xC3\xA9", ci, ci);
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAsciiOnly, msg::kCaseAllUnicode)});
  Convert(ascii, unicode, "e", ci, ci);
  EXPECT_TRUE(Unsupported().empty());
}

// Letters that the target's engine pairs with units beyond ASCII (the
// Kelvin sign with k, the long s with s) differ from an ASCII-folding
// source even though both sides call them cased.
TEST_F(ConverterChars, LettersFoldingBeyondAscii) {
  constexpr int kGnuEre = 115;
  ASSERT_TRUE(!Has(kGnuEre, 1, 12) && Has(kPerl, 1, 12) && Has(kPython, 1, 12));
  const struct {
    int Source, Target;
    const char* Regex;
    bool Reported;
  } cases[] = {
      {kGnuEre, kPerl, "k", true},         {kGnuEre, kPerl, "[s]", true},   {kGnuEre, kPerl, "ab", false},
      {kGnuEre, kJavaScript, "sk", false},  // folds no ASCII letter with another unit
      {kPython, kGnuEre, "s", true},       {kPython, kGnuEre, "[k]", true}, {kPython, kGnuEre, "ae", false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Convert(k.Source, k.Target, k.Regex, ci, ci), k.Regex);
    if (!k.Reported)
      EXPECT_TRUE(Unsupported().empty()) << k.Regex;
    else if (k.Source == kGnuEre)
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAsciiOnly, msg::kCaseAllUnicode)}) << k.Regex;
    else
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAllUnicode, msg::kCaseAsciiOnly)}) << k.Regex;
  }
}

TEST_F(ConverterChars, FreeSpacingTabIsAnEscapeWhoseLetterStays) {
  auto fs = [](TRegexOptionsFlavored& o) {
    o.FreeSpacing = true;
    o.CaseInsensitive = false;
  };
  const int target = FindFlavor([&](int f) {
    return !Has(f, 6, 165) && Has(f, 2, 25) && Keeps(f, fs, [](auto& o) { return o.FreeSpacing && !o.CaseInsensitive; });
  });
  ASSERT_GE(target, 0);
  EXPECT_EQ(Convert(kJavaScript, target, "a\tb", ci, fs), "[aA]\\t[bB]");
}

TEST_F(ConverterChars, LineFeedWhereLineBreaksAlternate) {
  const int target = FindFlavor([](int f) { return Has(f, 1, 9) && !Has(f, 2, 31); });
  ASSERT_GE(target, 0);
  const std::string lf = Has(target, 2, 23) ? "\\n" : "[\n]";
  EXPECT_EQ(Convert(kPerl, target, "a\nb"), "a" + lf + "b");
  // Inside a scope the line feed stays unless the target alternates there too.
  C.PushNest(nullptr, nullptr, nullptr, nullptr, 0);
  C.Output.Clear();
  C.WriteLiteral(u"\n", false, false);
  EXPECT_EQ(C.Output.Text, Has(target, 1, 10) || Has(target, 1, 11) ? Utf8ToUtf16(lf) : u"\n");
}

// A short hexadecimal escape copied into a target that reads more digits:
// each hexadecimal digit after it is written as an escape too.
TEST_F(ConverterChars, GuardedDigitsAfterAShortEscape) {
  ASSERT_TRUE(Has(kPython, 2, 48));
  const int target = FindFlavor([](int f) { return Has(f, 2, 48) && (Has(f, 2, 49) || Has(f, 2, 50) || Has(f, 2, 51)); });
  ASSERT_GE(target, 0);
  const std::string out = Convert(kPython, target, "\\x41BCx");
  EXPECT_EQ(out.substr(0, 4), "\\x41");
  EXPECT_EQ(out.find("BC"), std::string::npos) << out;
  EXPECT_EQ(out.back(), 'x');
  EXPECT_EQ(Convert(kPython, target, "\\x41yz"), "\\x41yz");
}

TEST_F(ConverterChars, DotBetweenDifferentLineBreakSets) {
  ASSERT_EQ(Convert(kPerl, kPerl, "a.b"), "a.b");
  // JavaScript's dot leaves out more line breaks than Perl's.
  EXPECT_EQ(Convert(kPerl, kJavaScript, "."), "[^\\n]");
  const std::string back = Convert(kJavaScript, kPerl, ".");
  EXPECT_EQ(back.substr(0, 3), "[^\\");
  EXPECT_NE(back, "[^\\n]");
}

TEST_F(ConverterChars, EmptyAlternativesAreReportedAndWritten) {
  const int target = FindFlavor([](int f) { return Has(f, 1, 14) && Has(f, 1, 7); });
  ASSERT_GE(target, 0);
  EXPECT_EQ(Convert(kPerl, target, "a||b"), "a||b");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kNoEmptyAlternative)});
  EXPECT_EQ(Convert(kPerl, target, "a|"), "a|");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kNoEmptyAlternative)});
  Convert(kPerl, target, "a|b");
  EXPECT_TRUE(Unsupported().empty());
}

TEST_F(ConverterChars, AnyLineBreakWithoutTheToken) {
  const int source = FindFlavor([](int f) { return Has(f, 2, 30); });
  const int atomic = FindFlavor([](int f) { return !Has(f, 2, 30) && Has(f, 6, 72) && Has(f, 1, 7) && Has(f, 2, 23); });
  ASSERT_GE(source, 0);
  ASSERT_GE(atomic, 0);
  const std::string out = Convert(source, atomic, "\\R");
  EXPECT_EQ(out.substr(0, 9), "(?>\\r\\n|[");
  EXPECT_EQ(out.back(), ')');
  EXPECT_TRUE(Unsupported().empty());
  const int plain = FindFlavor([](int f) { return !Has(f, 2, 30) && !Has(f, 6, 72) && Has(f, 1, 7) && Has(f, 6, 31); });
  ASSERT_GE(plain, 0);
  EXPECT_EQ(Convert(source, plain, "\\R").substr(0, 3), "(?:");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kNoCrLfUnit)});
}

TEST_F(ConverterChars, LiteralLineBreakMatchingAnyStyle) {
  const int source = FindFlavor([](int f) { return Has(f, 2, 31); });
  const int target = FindFlavor([](int f) { return !Has(f, 2, 31) && Has(f, 6, 72) && Has(f, 1, 7) && Has(f, 2, 23) && Has(f, 2, 24); });
  if (source < 0) GTEST_SKIP() << "no flavor reads a line break as any line break";
  ASSERT_GE(target, 0);
  EXPECT_EQ(Convert(source, target, "a\nb"), "a(?>\\r\\n|[\\n\\r])b");
}

TEST_F(ConverterChars, QuotedTextWithoutQuoting) {
  ASSERT_TRUE(Has(kPerl, 2, 14));
  ASSERT_FALSE(Has(kJavaScript, 2, 14));
  EXPECT_EQ(Convert(kPerl, kJavaScript, "\\Qa+b\\E"), "a\\+b");
  EXPECT_EQ(Convert(kPerl, kJavaScript, "x\\Qa.b"), "xa\\.b");
  EXPECT_EQ(Convert(kPerl, kPerl, "\\Qa+b\\E"), "\\Qa+b\\E");
  EXPECT_TRUE(Silent());
}

TEST_F(ConverterChars, QuantifierAfterQuotedText) {
  const int lastChar = FindFlavor([](int f) { return Has(f, 2, 14) && !Has(f, 2, 15) && Has(f, 3, 1); });
  const int whole = FindFlavor([](int f) { return Has(f, 2, 14) && Has(f, 2, 15) && Has(f, 3, 1) && Has(f, 6, 31); });
  ASSERT_GE(lastChar, 0);
  ASSERT_GE(whole, 0);
  EXPECT_EQ(Convert(lastChar, whole, "\\Qab\\E+", cs, cs), "\\Qa\\Eb+");
  EXPECT_EQ(Convert(whole, lastChar, "\\Qab\\E+", cs, cs), "(?:\\Qab\\E)+");
}

TEST_F(ConverterChars, OctalEscapesBeyondTheSourceRange) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    Convert(f, kPerl, "\\400");
    for (const std::string& e : Errors()) {
      if (e == Src(msg::kNoOctalAbove377) || e == Src(msg::kNoOctalAbove177)) {
        EXPECT_FALSE(C.Output.Text.empty());
        return;
      }
    }
  }
  GTEST_SKIP() << "no flavor reads \\400 as an octal escape beyond its range";
}

TEST_F(ConverterChars, ClassWritersPlaceNegationAndIntersection) {
  C.Output.SetText(u"[a&");
  C.WriteClassIntersection();
  EXPECT_EQ(C.Output.Text, u"[a\\&&&");
  C.WriteClassNegation();
  EXPECT_EQ(C.NegationEnd, C.Output.Size);
}

}  // namespace
}  // namespace vtq::testing
namespace vtq::testing {
namespace {

// Two flavors that both fold beyond ASCII may still pair a letter with
// different units: Perl pairs k with the Kelvin sign and s with the long s,
// JavaScript neither; Python and Java also pair i with the dotted capital I
// and the dotless small i, Perl does not (as perl, node and python3 match).
// Units the source adds are written beside the letter; units only the
// target adds are reported.
TEST_F(ConverterChars, LettersFoldedDifferentlyByTwoUnicodeFlavors) {
  constexpr int kJava = 13, kTcl = 101;
  ASSERT_TRUE(Has(kTcl, 1, 12) && Has(kPerl, 1, 12) && Has(kJavaScript, 1, 12) && Has(kPython, 1, 12) && Has(kJava, 1, 12));
  const std::string kelvin = "\xE2\x84\xAA", longS = "\xC5\xBF", dottedI = "\xC4\xB0", dotlessI = "\xC4\xB1";
  enum { kSilent, kTargetFoldsMore, kSourceFoldsMore };
  const struct {
    int Source, Target;
    std::string Regex, Output;
    int Reported;
  } cases[] = {
      {kPerl, kJavaScript, "k", "[k" + kelvin + "]", kSilent},
      {kPerl, kJavaScript, "ask+", "a[s" + longS + "][k" + kelvin + "]+", kSilent},
      {kPerl, kJavaScript, "[k]", "[k" + kelvin + "]", kSilent},
      {kPerl, kJavaScript, "[^s]", "[^s" + longS + "]", kSilent},
      {kPython, kPerl, "i", "[i" + dottedI + dotlessI + "]", kSilent},
      {kPerl, kPython, "ab", "ab", kSilent},
      {kPerl, kJavaScript, "\\t", "\\t", kSilent},
      {kJavaScript, kPerl, "k", "k", kTargetFoldsMore},
      {kJavaScript, kPerl, "[s]", "[s]", kTargetFoldsMore},
      {kPerl, kJava, "i", "i", kTargetFoldsMore},
      {kPerl, kJavaScript, "[a-z]", "[a-z]", kSourceFoldsMore},
      {kPerl, kJavaScript, "\\x6B", "\\x6B", kSourceFoldsMore},
      // Tcl matches k, literal or class member, only with K (as tclsh does):
      // the Kelvin sign is Perl's alone, either way.
      {kPerl, kTcl, "k", "k", kSourceFoldsMore},
      {kPerl, kTcl, "[k_]", "[k_]", kSourceFoldsMore},
      {kTcl, kPerl, "k", "k", kTargetFoldsMore},
      {kTcl, kJavaScript, "k", "k", kSilent},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Regex);
    EXPECT_EQ(Convert(k.Source, k.Target, k.Regex, ci, ci), k.Output);
    if (k.Reported == kSilent)
      EXPECT_TRUE(Unsupported().empty());
    else if (k.Reported == kTargetFoldsMore)
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAsciiOnly, msg::kCaseAllUnicode)});
    else
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAllUnicode, msg::kCaseAsciiOnly)});
  }
}

// Perl's and Ruby's engines fold a caseless character to several (the sharp
// s matches "ss", and "ss" the sharp s; the ff ligature "ff"); into a flavor
// whose engine does not, or out of one, the text matches differently.
TEST_F(ConverterChars, CharactersFoldingToSeveral) {
  constexpr int kJava = 13, kRuby = 98;
  const std::string sharpS = "\xC3\x9F", ff = "\xEF\xAC\x80";
  enum { kSilent, kTargetFoldsMore, kSourceFoldsMore };
  const struct {
    int Source, Target;
    std::string Regex;
    int Reported;
  } cases[] = {
      {kPerl, kJavaScript, sharpS, kSourceFoldsMore},
      {kPerl, kJava, "a[" + sharpS + "]", kSourceFoldsMore},
      {kPerl, kJavaScript, "off", kSourceFoldsMore},
      {kRuby, kJava, ff + "ox", kSourceFoldsMore},
      {kRuby, kPython, "offer", kSourceFoldsMore},
      {kJavaScript, kPerl, sharpS, kTargetFoldsMore},
      {kJava, kRuby, "[a" + ff + "]", kTargetFoldsMore},
      {kPerl, kRuby, sharpS + "ss", kSilent},
      {kPerl, kJavaScript, "of", kSilent},
      {kPerl, kJavaScript, "o[f]", kSilent},
      {kJavaScript, kPython, sharpS, kSilent},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Regex);
    EXPECT_EQ(Convert(k.Source, k.Target, k.Regex, ci, ci), k.Regex);
    if (k.Reported == kSilent)
      EXPECT_TRUE(Unsupported().empty());
    else if (k.Reported == kTargetFoldsMore)
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAsciiOnly, msg::kCaseAllUnicode)});
    else
      EXPECT_EQ(Unsupported(), std::vector<std::string>{Pair(msg::kCaseAllUnicode, msg::kCaseAsciiOnly)});
  }
  // Case-sensitive text folds to nothing.
  Convert(kPerl, kJavaScript, sharpS, cs, cs);
  EXPECT_TRUE(Unsupported().empty());
}

}  // namespace
}  // namespace vtq::testing
