// The replacement writer: the forms it chooses per flavor, its lazy escaping
// of literal text, and that what it writes replaces as meant in every
// replacement flavor.
#include "convert/regex_replace_generator.h"

#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "flavors/flavored_compile_test_util.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/literal_escaping.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "pattern/pattern_replace.h"
#include "platform/utf.h"
#include "regex/regex_search.h"

namespace vtq {
namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

using testing::FirstReplaceFlavor;

void SetFlavor(TRegexReplaceGenerator& g, int flavor) {
  g.ReplaceFlavor = TRegexReplaceFlavor(flavor);
  g.Clear();
}

TEST(RegexReplaceGenerator, LiteralsAreEscapedAsOnePieceWhenSettled) {
  const int f = FirstReplaceFlavor({26, 18}, {12, 13, 14, 15, 39, 42, 45});
  ASSERT_GE(f, 0);
  {
    TRegexReplaceGenerator g;
    SetFlavor(g, f);
    g.WriteLiteral(u"$");
    g.WriteLiteral(u"1");
    EXPECT_EQ(g.GetText(), u"$$1");  // escaped apart, "$" alone would start nothing
  }
  {
    TRegexReplaceGenerator g;
    SetFlavor(g, f);
    g.WriteLiteral(u"$2");
    g.WriteNumberedBackreference(1);
    g.WriteLiteral(u"$3");
    EXPECT_EQ(g.Text, u"$$2$1$3");  // the second literal waits
    EXPECT_EQ(g.GetText(), u"$$2$1$$3");
  }
}

TEST(RegexReplaceGenerator, FormsByFlavor) {
  const int dollarOnly = FirstReplaceFlavor({26}, {39, 42, 45});
  ASSERT_GE(dollarOnly, 0);
  {
    TRegexReplaceGenerator g;
    SetFlavor(g, dollarOnly);
    g.WriteNumberedBackreference(12);
    EXPECT_EQ(g.GetText(), u"$12");
    EXPECT_EQ(g.CanWriteNumberedBackreference(12), ReplaceFlavorHas(dollarOnly, 27) || ReplaceFlavorHas(dollarOnly, 28));
    EXPECT_TRUE(g.CanWriteNumberedBackreference(9));
  }
  const int perLetter = FirstReplaceFlavor({33}, {120, 121});
  if (perLetter >= 0) {
    TRegexReplaceGenerator g;
    SetFlavor(g, perLetter);
    g.WriteNumberedBackreferenceCased(1, 1);
    EXPECT_EQ(g.GetText(), u"\\U1");
  }
  const int spans = FirstReplaceFlavor({26, 120}, {33, 34, 35, 36, 37, 39, 42, 45});
  if (spans >= 0) {
    TRegexReplaceGenerator g;
    SetFlavor(g, spans);
    g.WriteNumberedBackreferenceCased(1, 1);
    EXPECT_EQ(g.GetText(), u"\\U$1\\E");
  }
  const int noWhole = FirstReplaceFlavor({}, {20, 21, 22, 23, 24, 38});
  if (noWhole >= 0) {
    TRegexReplaceGenerator g;
    SetFlavor(g, noWhole);
    g.WriteWholeMatch();
    EXPECT_EQ(g.GetText(), u"\\0");
    EXPECT_FALSE(g.CanWriteWholeMatch());
  }
  // A variable-length hex escape guards the hex digits after it.
  const int longHex = FirstReplaceFlavor({70, 72}, {});
  if (longHex >= 0) {
    TRegexReplaceGenerator g;
    SetFlavor(g, longHex);
    EXPECT_TRUE(g.WriteCodePointEscape(u'A', true));
    g.WriteLiteral(u"Bz");
    EXPECT_EQ(g.GetText(), u"\\x41\\x42z");
  }
  const int octal = FirstReplaceFlavor({96}, {88, 94});
  if (octal >= 0) {
    for (const bool zero : {false, true}) {
      TRegexReplaceGenerator g;
    SetFlavor(g, octal);
      g.WriteOctalEscape(65, zero, true);
      EXPECT_EQ(g.GetText(), u"A") << zero;
    }
  }
}

TEST(RegexReplaceGenerator, ReportsWhatItCannotEscape) {
  // Every flavor: the writer reports what the flavor's escaping cannot
  // express, literal piece by literal piece.
  const std::u16string pieces[] = {u"$1", u"\\n", u"&", u"$+{x}", u"\\"};
  // (With the capability values every flavor can escape these; the check
  // is that nothing else is reported.)
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
    TRegexReplaceGenerator g;
    SetFlavor(g, f);
    std::u16string heard, expected;
    g.OnUnescapable = [&](char16_t c) { heard += c; };
    for (const std::u16string& p : pieces) {
      char16_t u = 0;
      EscapeReplaceLiteral(p, TRegexReplaceFlavor(f), false, u);
      if (u) expected += u;
      g.WriteLiteral(p);
      g.WriteSubject();  // a token between the pieces settles each one
    }
    g.GetText();
    EXPECT_EQ(U8(heard), U8(expected)) << U8(RegexReplaceFlavorID(f));
  }
}

// What the writer writes, compiled in the flavor, replaces as meant.
TEST(RegexReplaceGenerator, WrittenTextReplacesInEveryFlavor) {
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(u"(b)(c)", false, false, false);
  TRegexReplaceCompilerFlavored c(false);
  const std::u16string tricky = u"$1 \\2 $$ \\\\ & ${x} %1% \\n";
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
    TRegexReplaceGenerator g;
    SetFlavor(g, f);
    std::u16string heard;
    g.OnUnescapable = [&](char16_t ch) { heard += ch; };
    std::u16string expected = u"a";
    g.WriteLiteral(tricky);
    expected += tricky;
    if (g.CanWriteNumberedBackreference(2)) {
      g.WriteNumberedBackreference(2);
      expected += u"c";
    }
    // A digit after the reference is escaped where the flavor can; a
    // flavor without any escape for it would read one number.
    const bool digitEscapes = ReplaceFlavorHas(f, 70) || ReplaceFlavorHas(f, 71) || ReplaceFlavorHas(f, 78) ||
                              ReplaceFlavorHas(f, 80) || ReplaceFlavorHas(f, 74) || ReplaceFlavorHas(f, 81) ||
                              !ReplaceFlavorHas(f, 26) || ReplaceFlavorHas(f, 42) || ReplaceFlavorHas(f, 45) ||
                              ReplaceFlavorHas(f, 39);
    g.WriteLiteral(digitEscapes ? u"1" : u"x");
    expected += digitEscapes ? u"1" : u"x";
    if (g.CanWriteWholeMatch()) {
      g.WriteWholeMatch();
      expected += u"bc";
    }
    g.WriteChar(u'\t', true);
    expected += u"\t";
    g.WriteChar(u'$', true);
    expected += u"$";
    const std::u16string text = g.GetText();
    if (!heard.empty()) continue;  // the flavor cannot write the literal text
    c.ReplaceFlavor = TRegexReplaceFlavor(f);
    std::unique_ptr<TPatternReplacement> r = c.CompileWithOptions(m->Pattern.get(), text, TRegexOptionsFlavored());
    ASSERT_TRUE(r) << U8(RegexReplaceFlavorID(f)) << ": " << U8(c.ErrorMessage()) << " in " << U8(text);
    TKVEditorDataUnicodeString source(u"abcd"), target;
    ReplaceAllInto(*m, r.get(), &source, &target);
    EXPECT_EQ(U8(target.Text), U8(expected + u"d")) << U8(RegexReplaceFlavorID(f)) << " wrote " << U8(text);
  }
}

}  // namespace
}  // namespace vtq
