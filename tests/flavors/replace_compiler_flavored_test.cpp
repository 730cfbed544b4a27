// The flavored replacement parser and compiler: a replacement text of each
// replacement flavor parses into that flavor's tokens and replaces as the
// flavor does.
#include "flavors/replace_compiler_flavored.h"

#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "flavored_compile_test_util.h"
#include "flavored_parser_test_util.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_preprocessor.h"
#include "flavors/replace_parser_flavored.h"
#include "pattern/pattern_replace.h"
#include "platform/utf.h"
#include "regex/regex_search.h"

namespace vtq {
namespace {

using testing::FirstReplaceFlavor;

struct Replaced {
  bool Compiled = false;
  std::u16string Text;
  TPatternMatcherStatus Status = pmsNone;
  TRegexAspect Error{};
};

Replaced ReplaceWith(TRegexReplaceCompilerFlavored& c, int flavor, const std::u16string& regex,
                     const std::u16string& replacement, const std::u16string& subject, bool stringSyntax = false) {
  Replaced r;
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(regex, false, false, false);
  c.ReplaceFlavor = TRegexReplaceFlavor(flavor);
  TRegexOptionsFlavored options;
  options.StringSyntax = stringSyntax;
  std::unique_ptr<TPatternReplacement> rep = c.CompileWithOptions(m->Pattern.get(), replacement, options);
  if (!rep) {
    if (c.ErrorToken) r.Error = c.ErrorToken->Aspect;
    return r;
  }
  r.Compiled = true;
  TKVEditorDataUnicodeString source(subject), target;
  ReplaceAllInto(*m, rep.get(), &source, &target);
  r.Text = target.Text;
  r.Status = m->Status;
  return r;
}

// The first replacement flavor with every index of `with` and none of `without`; -1 when none.

bool HasAnyOf(int flavor, const TAspectSet9& set) {
  for (int i = 0; i < 128; ++i)
    if (set.Contains(uint8_t(i)) && ReplaceFlavorHas(flavor, i)) return true;
  return false;
}

// A flavor whose case escapes are interpolated first parses a copy of the
// replacement: a string's copy is a string, a block store's a block store.
// Both give the same tree, the same replaced text or the same error, over
// the whole text and over a range inside a larger one.
TEST(ReplaceCompilerFlavored, PreprocessedCopiesOfStringsAndBlockStoresReplaceAlike) {
  ASSERT_TRUE(ReplaceFlavorNeedsPreprocessor(rrfPerl522));
  const std::u16string replacements[] = {u"\\U$1\\Ecd", u"\\u$1", u"x\\LAB\\E<$+{1}>", u"\\Uab\\E\\l$1X",
                                         u"plain$1", u"\\U\\x{e9}$1", u"x\\"};
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(u"(ab)", false, false, false);
  TRegexReplaceCompilerFlavored c(false);
  c.ReplaceFlavor = rrfPerl522;
  auto replace = [&](TKVEditorData& text, int32_t from, int32_t to) {
    std::unique_ptr<TPatternReplacement> r = c.CompileBuffer(m->Pattern.get(), &text, from, to);
    std::string out = testing::SerializeTree(*c.Tree) + " | ";
    if (!r) return out + "error " + std::to_string(c.ErrorToken ? c.ErrorToken->Aspect.Index : -1);
    TKVEditorDataUnicodeString source(u"x ab y"), target;
    ReplaceAllInto(*m, r.get(), &source, &target);
    return out + Utf16ToUtf8(target.Text);
  };
  for (const std::u16string& r : replacements) {
    SCOPED_TRACE(Utf16ToUtf8(r));
    for (const bool range : {false, true}) {
      const std::u16string text = range ? u"\\U$" + r + u"\\Lq" : r;
      const int32_t from = range ? 6 : 0, to = from + int32_t(r.size()) * 2;
      TKVEditorDataUnicodeString string(text);
      std::unique_ptr<TKVEditorDataBuffered> blocks = TKVEditorDataBuffered::CreateFromString(text, encUtf16le);
      EXPECT_EQ(replace(string, from, to), replace(*blocks, from, to)) << "range " << range;
    }
  }
}

TEST(ReplaceCompilerFlavored, FlavorSyntaxAndResults) {
  TRegexReplaceCompilerFlavored c(false);
  // A backslash at the very end: an error in Java, literal elsewhere.
  Replaced r = ReplaceWith(c, rrfJava4, u"b", u"x\\", u"abc");
  EXPECT_FALSE(r.Compiled);
  EXPECT_EQ(r.Error, (TRegexAspect{9, 10}));
  const int trailing = FirstReplaceFlavor({}, {8, 9, 10, 11});
  ASSERT_GE(trailing, 0);
  EXPECT_EQ(ReplaceWith(c, trailing, u"b", u"x\\", u"abc").Text, u"ax\\c");

  // Without any dollar syntax "$1" is literal text.
  int noDollar = -1;
  for (int f = 0; f < kRegexReplaceFlavorCount && noDollar < 0; ++f)
    if (!HasAnyOf(f, ReplaceDollarSyntax)) noDollar = f;
  ASSERT_GE(noDollar, 0);
  EXPECT_EQ(ReplaceWith(c, noDollar, u"(b)", u"[$1]", u"abc").Text, u"a[$1]c");

  // Perl: $+{1}, and case-conversion spans.
  EXPECT_TRUE(ReplaceFlavorHas(rrfPerl522, 46));
  EXPECT_EQ(ReplaceWith(c, rrfPerl522, u"(b)", u"<$+{1}>", u"abc").Text, u"a<b>c");
  EXPECT_EQ(ReplaceWith(c, rrfPerl522, u"(ab)", u"\\U$1\\Ecd", u"ab").Text, u"ABcd");
  EXPECT_EQ(ReplaceWith(c, rrfPerl522, u"(ab)", u"\\u$1", u"ab").Text, u"Ab");
  // .NET: $$ is a dollar, a missing group stays literal text.
  EXPECT_EQ(ReplaceWith(c, rrfDotNET11, u"(b)", u"$$1$2", u"abc").Text, u"a$1$2c");
  // Tcl: a bare & is the whole match.
  ASSERT_TRUE(ReplaceFlavorHas(rrfTcl84, 22));
  EXPECT_EQ(ReplaceWith(c, rrfTcl84, u"b", u"<&>", u"abc").Text, u"a<b>c");
}

// JavaScript reads "$01" to "$09" as groups 1 to 9; "$0" and "$00" are text,
// and so is "$01" without a group 1 (as node replaces).
TEST(ReplaceCompilerFlavored, JavaScriptLeadingZeroReferences) {
  TRegexReplaceCompilerFlavored c(false);
  for (int flavor : {int(rrfJavaScriptChrome), int(rrfJavaScriptFirefox)}) {
    EXPECT_EQ(ReplaceWith(c, flavor, u"(b)", u"[$01|$00|$0|$010|$1]", u"abc").Text, u"a[b|$00|$0|b0|b]c") << flavor;
    EXPECT_EQ(ReplaceWith(c, flavor, u"b", u"[$01]", u"abc").Text, u"a[$01]c") << flavor;
  }
}

TEST(ReplaceCompilerFlavored, HexEscapesReadWithTheLongestForm) {
  TRegexReplaceCompilerFlavored c(false);
  for (const bool string : {false, true}) {
    const int x71 = string ? 110 : 71, x72 = string ? 111 : 72, x73 = string ? 112 : 73;
    const int f = FirstReplaceFlavor({x71, x73}, {x72});
    if (f < 0) {
      GTEST_LOG_(INFO) << "no replacement flavor with " << x71 << " and " << x73 << " but not " << x72;
      continue;
    }
    const Replaced r = ReplaceWith(c, f, u"b", u"\\x12345", u"abc", string);
    ASSERT_TRUE(r.Compiled) << f;
    EXPECT_EQ(r.Text, u"a\u2345c") << f;
    const TRegexTreeToken* t = c.Tree->Root.get();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ReasonAspect, (TRegexAspect{9, uint8_t(x73)})) << f;
  }
}

TEST(ReplaceCompilerFlavored, UnsetGroupsStopTheReplaceWithoutBit54) {
  TRegexReplaceCompilerFlavored c(false);
  const int strict = FirstReplaceFlavor({26}, {54});
  ASSERT_GE(strict, 0);
  const Replaced r = ReplaceWith(c, strict, u"(a)|b", u"[$1]", u"ab");
  EXPECT_EQ(r.Status, pmsNonParticipatingGroup);
  const int lenient = FirstReplaceFlavor({26, 54}, {});
  ASSERT_GE(lenient, 0);
  EXPECT_EQ(ReplaceWith(c, lenient, u"(a)|b", u"[$1]", u"ab").Text, u"[a][]");
}

TEST(ReplaceCompilerFlavored, AnOpenQuoteDoesNotReachTheNextText) {
  TRegexReplaceCompilerFlavored c(false);
  ASSERT_TRUE(ReplaceFlavorHas(rrfPerl522, 120));
  // The first text leaves \Q open inside an upper-case span; the \E of the
  // next text ends that text's spans, so the group keeps its case.
  EXPECT_TRUE(ReplaceWith(c, rrfPerl522, u"(ab)", u"\\U\\Qx", u"ab").Compiled);
  EXPECT_EQ(ReplaceWith(c, rrfPerl522, u"(ab)", u"\\E$1", u"ab").Text, u"ab");
}

}  // namespace
}  // namespace vtq
