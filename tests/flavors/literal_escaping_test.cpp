// Escaping literal text: what the escapes look like, and round trips in
// every flavor (the escaped text, compiled in the flavor, matches exactly the
// text; replacing with the escaped text inserts exactly the text).
#include "flavors/literal_escaping.h"

#include <gtest/gtest.h>

#include <map>

#include "flavored_compile_test_util.h"
#include "flavored_parser_test_util.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/replace_compiler_flavored.h"
#include "flavors/replace_parser_flavored.h"
#include "pattern/pattern_replace.h"
#include "regex/regex_search.h"
#include "text/unicode.h"

namespace vtq {
namespace {

using testing::FirstReplaceFlavor;

using testing::FirstFlavor;

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }


TEST(LiteralEscaping, ReplaceEscapesByFlavor) {
  char16_t unescapable = 0;
  const int dollars = FirstReplaceFlavor({26, 18}, {});
  ASSERT_GE(dollars, 0);
  EXPECT_EQ(EscapeReplaceLiteral(u"$1", TRegexReplaceFlavor(dollars), false, unescapable), u"$$1");
  EXPECT_EQ(unescapable, 0);
  const int backslash = FirstReplaceFlavor({26, 17}, {18});
  ASSERT_GE(backslash, 0);
  EXPECT_EQ(EscapeReplaceLiteral(u"$1", TRegexReplaceFlavor(backslash), false, unescapable), u"\\$1");
  const int neither = FirstReplaceFlavor({26}, {17, 18});
  if (neither >= 0) {
    EXPECT_EQ(EscapeReplaceLiteral(u"$1", TRegexReplaceFlavor(neither), false, unescapable), u"$1");
    EXPECT_EQ(unescapable, u'$');
  }
  // A dollar that starts nothing stays, unless every "$" escape counts.
  const int plainDollar = FirstReplaceFlavor({26, 18}, {12, 13});
  ASSERT_GE(plainDollar, 0);
  EXPECT_EQ(EscapeReplaceLiteral(u"$x", TRegexReplaceFlavor(plainDollar), false, unescapable), u"$x");
  // Only the given range is examined; an insertion moves its end along.
  EXPECT_EQ(EscapeReplaceLiteral(u"$1$1$1", TRegexReplaceFlavor(dollars), false, unescapable, 3, 4), u"$1$$1$1");
  EXPECT_EQ(EscapeReplaceLiteral(u"$1$1$1", TRegexReplaceFlavor(dollars), false, unescapable, 1, 4), u"$$1$$1$1");
  // A backslash in string syntax without "\\" is written as its hex escape.
  const int hexOnly = FirstReplaceFlavor({109, 107}, {16});
  if (hexOnly >= 0) {
    EXPECT_EQ(EscapeReplaceLiteral(u"C:\\temp", TRegexReplaceFlavor(hexOnly), true, unescapable), u"C:\\x5Ctemp");
  }
}

TEST(LiteralEscaping, RegexEscapesByFlavor) {
  const int noBracket = FirstFlavor({{4, 0}}, {{2, 3}, {2, 7}});
  ASSERT_GE(noBracket, 0);
  EXPECT_EQ(EscapeRegexLiteral(u"a]b", TRegexFlavor(noBracket), false, false), u"a[]]b");
  const int bracket = FirstFlavor({{2, 3}}, {});
  ASSERT_GE(bracket, 0);
  EXPECT_EQ(EscapeRegexLiteral(u"a]b", TRegexFlavor(bracket), false, false).find(u"[]]"), std::u16string::npos);
  const int nul = FirstFlavor({{0, 32}}, {});
  ASSERT_GE(nul, 0);
  EXPECT_EQ(EscapeRegexLiteral(std::u16string(u"a\0b", 3), TRegexFlavor(nul), false, false), u"a\\0b");
  EXPECT_EQ(EscapeRegexLiteral(u"a.b", rfPCRE1010, false, false), u"a\\.b");
  EXPECT_EQ(EscapeRegexLiteral(u"a\tb", rfPCRE1010, true, false), u"a\\tb");
  // Free-spacing drops other blanks too: they are escaped.
  EXPECT_EQ(EscapeRegexLiteral(u"a\u3000b", rfPCRE1010, true, false), u"a\\\u3000b");
  // So do the direction marks where the engine skips them (Perl 5.18 on,
  // PCRE2), which the grammar reads as literals.
  const struct {
    TRegexFlavor Flavor;
    const char16_t* Expected;
  } marks[] = {
      {rfPerl522, u"a\\\u200Eb\\\u200F"},
      {rfPCRE1020, u"a\\\u200Eb\\\u200F"},
      {rfPerl514, u"a\u200Eb\u200F"},
      {rfPython35, u"a\u200Eb\u200F"},
  };
  for (const auto& m : marks)
    EXPECT_EQ(EscapeRegexLiteral(u"a\u200Eb\u200F", m.Flavor, true, false), m.Expected) << int(m.Flavor);
}

TEST(LiteralEscaping, FreeSpacingSkipsTheEnginesWhiteSpace) {
  // Checked with perl 5.36, PHP's PCRE2 10.42, Python 3.11, Java 17, Ruby 3.1.
  const char16_t chars[] = {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', 0x85, 0xA0, 0x200E, 0x200F, 0x2028, 0x2029, 0x3000};
  const struct {
    TRegexFlavor Flavor;
    const char* Skipped;  // one digit per character above
  } engines[] = {
      {rfPerl522, "1111111011110"}, {rfPerl514, "1101110000000"}, {rfPCRE1020, "1111111011110"},
      {rfPCRE836, "1111110000000"}, {rfPCRE830, "1101110000000"}, {rfPython35, "1111110000000"},
      {rfJava8, "1111110000000"},   {rfRuby22, "1101110000000"},
  };
  for (const auto& e : engines) {
    std::string skipped;
    for (char16_t c : chars) skipped += RegexFlavorFreeSpacingSkips(e.Flavor, c) ? '1' : '0';
    EXPECT_EQ(skipped, e.Skipped) << int(e.Flavor);
  }
}

TEST(LiteralEscaping, EscapeTests) {
  EXPECT_TRUE(IsHexEscape2At(u"\\x4F", 1, false));
  EXPECT_FALSE(IsHexEscape2At(u"\\x4", 1, false));
  EXPECT_FALSE(IsHexEscape2At(u"\\x20", 1, true));
  EXPECT_TRUE(IsUnicodeEscape4At(u"\\u00e9", 1, false));
  EXPECT_FALSE(IsUnicodeEscape4At(u"\\u000A", 1, true));
  EXPECT_FALSE(IsUnicodeEscape4At(u"\\u000B", 1, true));
  EXPECT_FALSE(IsUnicodeEscape4At(u"\\u2028", 1, true));
  EXPECT_TRUE(IsUnicodeEscape4At(u"\\u00A0", 1, true));
  EXPECT_FALSE(IsHexEscape2At(u"\\x0c", 1, true));
  EXPECT_FALSE(IsHexEscape2At(u"\\x85", 1, true));
  EXPECT_TRUE(IsUnicodeEscape8At(u"\\U1", 1, false));
  EXPECT_FALSE(IsUnicodeEscape8At(u"\\U0000000D", 1, true));
  EXPECT_TRUE(IsBracedHexEscapeAt(u"\\x{41}", u'x', 1, false));
  EXPECT_FALSE(IsBracedHexEscapeAt(u"\\x{12345}", u'x', 1, false));
  EXPECT_FALSE(IsBracedHexEscapeAt(u"\\u{0009}", u'u', 1, true));
  EXPECT_TRUE(IsOctalBraceEscapeAt(u"\\o{17}", 1));
  EXPECT_FALSE(IsOctalBraceEscapeAt(u"\\o{8}", 1));
  EXPECT_FALSE(IsOctalBraceEscapeAt(u"\\o{", 1));
}

// Characters a flavor cannot write as a literal at all, with the reason.
struct Unwritable {
  std::function<bool(int flavor)> Applies;
  char16_t Char;
  const char* Reason;
};

std::vector<Unwritable> UnwritableChars() {
  return {
      {[](int f) { return RegexFlavorHas(f, 1, 9); }, u'\n', "a line feed separates alternatives"},
  };
}

TEST(LiteralEscaping, RegexRoundTripInEveryFlavor) {
  // Every flavor writes the units up to U+02FF, every separator and control
  // character and a sample of the other BMP units assigned in Unicode 4.0;
  // the samples move from flavor to flavor, so that the run as a whole
  // writes every assigned unit (surrogates aside) in several flavors.
  constexpr uint32_t kStride = 61;
  auto chunksFor = [](int flavor) {
    std::vector<std::u16string> chunks;
    std::u16string chunk;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
      const uint8_t cat = UnicodeCategoryTable()[c];
      if (cat == ugcCn || cat == ugcCs) continue;
      const bool always = c <= 0x2FF || (cat >= ugcZs && cat <= ugcCf);
      if (!always && c % kStride != uint32_t(flavor) % kStride) continue;
      chunk += char16_t(c);
      if (chunk.size() == 2048) {
        chunks.push_back(chunk);
        chunk.clear();
      }
    }
    if (!chunk.empty()) chunks.push_back(chunk);
    return chunks;
  };
  static_assert(kStride < kRegexFlavorCount);
  const auto unwritable = UnwritableChars();
  TRegexCompilerFlavored c(false);
  std::map<std::string, int> failures;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    for (const bool freeSpacing : {false, true}) {
      TRegexOptionsFlavored o = testing::PlainOptions();
      o.FreeSpacing = freeSpacing;
      o.RestrictToFlavor(TRegexFlavor(f));
      if (o.FreeSpacing != freeSpacing) continue;  // the flavor has no free-spacing
      for (std::u16string s : chunksFor(f)) {
        std::erase_if(s, [&](char16_t ch) {
          for (const auto& u : unwritable)
            if (u.Char == ch && u.Applies(f)) return true;
          return false;
        });
        const std::u16string regex = EscapeRegexLiteral(s, TRegexFlavor(f), freeSpacing, false);
        const testing::FlavoredMatch m = testing::MatchFlavored(c, f, regex, s, o);
        const bool ok = m.Found() && m.Spans[0] == std::make_pair(int32_t(0), int32_t(s.size()));
        if (ok) continue;
        // Find the first character that breaks it.
        std::string culprit = "?";
        for (char16_t ch : s) {
          const std::u16string one(1, ch);
          const testing::FlavoredMatch m1 =
              testing::MatchFlavored(c, f, EscapeRegexLiteral(one, TRegexFlavor(f), freeSpacing, false), one, o);
          if (!(m1.Found() && m1.Spans[0] == std::make_pair(0, 1))) {
            char buf[16];
            snprintf(buf, sizeof buf, "U+%04X", unsigned(ch));
            culprit = buf;
            if (!m1.Compiled) culprit += " (" + U8(m1.Error) + ")";
            break;
          }
        }
        ++failures[U8(RegexFlavorID(f)) + (freeSpacing ? " x " : " ") + culprit];
        break;
      }
    }
  }
  for (const auto& [what, n] : failures) ADD_FAILURE() << what;
}

TEST(LiteralEscaping, ReplaceRoundTripInEveryFlavor) {
  const std::u16string text =
      u"$1 $$ $& $0 ${x} $+{1} $+ $_ $` $' \\1 \\\\ \\$ \\& & \\n\\t\\r \\a\\e\\f\\v\\b "
      u"\\x41 \\x{41} \\u0041 \\u{41} \\o{101} \\101 \\0 \\U1 \\L\\E\\Q \\g<1> C:\\temp %1% \\";
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(u"(b)", false, false, false);
  TRegexReplaceCompilerFlavored c(false);
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
    for (const bool stringSyntax : {false, true}) {
      TRegexOptionsFlavored o;
      o.StringSyntax = stringSyntax;
      o.RestrictToReplaceFlavor(TRegexReplaceFlavor(f));
      if (o.StringSyntax != stringSyntax) continue;  // the flavor has no string syntax
      char16_t unescapable = 0;
      const std::u16string escaped = EscapeReplaceLiteral(text, TRegexReplaceFlavor(f), stringSyntax, unescapable);
      if (unescapable) continue;
      c.ReplaceFlavor = TRegexReplaceFlavor(f);
      std::unique_ptr<TPatternReplacement> r = c.CompileWithOptions(m->Pattern.get(), escaped, o);
      ASSERT_TRUE(r) << U8(RegexReplaceFlavorID(f)) << " " << stringSyntax << ": " << U8(c.ErrorMessage()) << " in "
                     << U8(escaped);
      TKVEditorDataUnicodeString source(u"abc"), target;
      ReplaceAllInto(*m, r.get(), &source, &target);
      EXPECT_EQ(U8(target.Text), U8(u"a" + text + u"c")) << U8(RegexReplaceFlavorID(f)) << " " << stringSyntax
                                                         << " escaped as " << U8(escaped);
    }
  }
}

}  // namespace
}  // namespace vtq
