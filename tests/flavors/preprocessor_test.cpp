#include <gtest/gtest.h>

#include <string>

#include "buffer/unicode_string_data.h"
#include "flavors/regex_preprocessor.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// A small stand-in for the Unicode tables: ASCII letters, Greek letters,
// one title-case letter, one modifier letter, digits and the underscore.
uint8_t Category(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0x391 && c <= 0x3A9)) return 0;  // Lu
  if ((c >= u'a' && c <= u'z') || (c >= 0x3B1 && c <= 0x3C9)) return 1;  // Ll
  if (c == 0x1C5) return 2;                                               // Lt
  if (c == 0x2B0) return 3;                                               // Lm
  if (c >= u'0' && c <= u'9') return 8;                                   // Nd
  if (c == u'_') return 11;                                               // Pc
  return 29;                                                              // Cn
}
char16_t Upper(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0x3B1 && c <= 0x3C9)) return static_cast<char16_t>(c - 32);
  if (c == 0x1C5) return 0x1C4;
  return c;
}
char16_t Lower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0x391 && c <= 0x3A9)) return static_cast<char16_t>(c + 32);
  if (c == 0x1C5) return 0x1C6;
  return c;
}
const TPreprocessorCharInfo kChars{Category, Upper, Lower};

std::u16string Preprocess(const std::u16string& text, bool enabled = true) {
  TRegexPreprocessor p(kChars);
  p.Enabled = enabled;
  return p.Execute(text, 0, text.size());
}

TEST(RegexPreprocessor, CaseEscapes) {
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"a\\Ubc\\Ed", u"a\\UBC\\Ed"},
      {u"\\Uab\\lCD", u"\\UAB\\lCD"},        // \l under \U counts only right after it
      {u"\\U\\lABC", u"\\U\\laBC"},
      {u"\\LABC\\uDEF\\E", u"\\Labc\\udef\\E"},
      {u"\\L\\uABC", u"\\L\\uAbc"},
      {u"\\Q\\Uab\\Ecd", u"\\Q\\UAB\\Ecd"},  // \E ends the quote and restores the modes saved at \Q
      {u"\\Uab\\d", u"\\UAB\\D"},            // an escaped letter is converted too
      {u"\\U$name ${name} $+x\\E", u"\\U$name ${name} $+x\\E"},
      {u"\\U${ab", u"\\U${AB"},              // no closing brace: not a variable
      {u"\\u1abc", u"\\u1abc"},              // the digit drops the pending \u
      {u"\\uabc", u"\\uAbc"},
      {u"\\lABC", u"\\laBC"},
      {u"\\U\\Labc", u"\\U\\LABC"},          // a second mode right after the first is ignored
      {u"\\Uab\\Lcd\\E", u"\\UAB\\Lcd\\E"},
      {u"\\Uab\\\\cd", u"\\UAB\\\\CD"},      // an escaped backslash is plain text
      {u"\\U\u03b1\u01c5x", u"\\U\u0391\u01c4X"},
      {u"\\U\u02b0a", u"\\U\u02b0A"},        // a modifier letter is no cased letter
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Preprocess(c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST(RegexPreprocessor, DisabledCopiesUnchanged) {
  for (const std::u16string s : {u"a\\Ubc\\Ed", u"\\LABC\\uDEF\\E", u"\\Q\\Uab\\Ecd", u"x\\"})
    EXPECT_EQ(Preprocess(s, false), s) << Utf16ToUtf8(s);
}

TEST(RegexPreprocessor, RangeAndTrailingBackslash) {
  TRegexPreprocessor p(kChars);
  p.Enabled = true;
  // Text before the range is copied unchanged; nothing after it is written.
  EXPECT_EQ(p.Execute(u"ab\\Ucd\\Eef", 2, 6), u"ab\\UCD");
  // The state starts afresh with every call.
  EXPECT_EQ(p.Execute(u"\\Uab", 0, 4), u"\\UAB");
  EXPECT_EQ(p.Execute(u"ab", 0, 2), u"ab");
  // A backslash that ends the range is copied, so the output covers it.
  EXPECT_EQ(p.Execute(u"\\Uab\\", 0, 5), u"\\UAB\\");
  EXPECT_EQ(p.Execute(u"\\Uab\\E", 0, 5), u"\\UAB\\");
  // Out-of-range offsets are clamped; a reversed range processes nothing.
  EXPECT_EQ(p.Execute(u"\\Uab", 0, 100), u"\\UAB");
  EXPECT_EQ(p.Execute(u"abc", 5, 9), u"abc");
  EXPECT_EQ(p.Execute(u"abc", 2, 1), u"ab");
  // Output length always equals the processed length.
  const std::u16string s = u"\\Q\\U$x{\\l\\u\\Lab\\";
  EXPECT_EQ(p.Execute(s, 0, s.size()).size(), s.size());
}

TEST(RegexPreprocessor, FlavorsThatNeedIt) {
  for (int f = 0; f < kRegexFlavorCount; ++f) EXPECT_EQ(RegexFlavorNeedsPreprocessor(f), f >= 14 && f <= 20) << f;
  for (int r = 0; r < kRegexReplaceFlavorCount; ++r)
    EXPECT_EQ(ReplaceFlavorNeedsPreprocessor(r), r >= 13 && r <= 17) << r;
  EXPECT_FALSE(RegexFlavorNeedsPreprocessor(171));
  EXPECT_FALSE(ReplaceFlavorNeedsPreprocessor(-1));
  TRegexPreprocessor p(kChars);
  p.SetRegexFlavor(rfPerl510);
  EXPECT_TRUE(p.Enabled);
  p.SetRegexFlavor(rfPCRE1010);
  EXPECT_FALSE(p.Enabled);
  p.SetReplaceFlavor(rrfPerl518);
  EXPECT_TRUE(p.Enabled);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(RegexPreprocessor, UsesTheCharacterTables) {
  TRegexPreprocessor p;
  p.SetRegexFlavor(rfPerl522);
  // Greek and Cyrillic letters change case; a Han letter (Lo) is no cased
  // letter, but it may start a variable name.
  const std::u16string in = u"\\U\u03b1\u0431z\u4e00\\E \\L\u0391\u0411Z\\E $\u4e00x";
  EXPECT_EQ(p.Execute(in, 0, in.size()), u"\\U\u0391\u0411Z\u4e00\\E \\L\u03b1\u0431z\\E $\u4e00x");
}

}  // namespace
}  // namespace vtq


namespace vtq {
namespace {

TEST(RegexPreprocessor, BetweenTextBuffers) {
  TRegexPreprocessor p;
  p.SetRegexFlavor(rfPerl508);
  TKVEditorDataUnicodeString source(u"xy\\Uab\\Ecd\\");
  {
    TKVEditorDataUnicodeString target;
    p.Execute(source, target, 4, static_cast<int32_t>(source.Size));  // from "\U" on, byte offsets
    EXPECT_EQ(target.Text, u"xy\\UAB\\Ecd\\");
    EXPECT_EQ(target.Size, source.Size);
  }
  {
    TKVEditorDataUnicodeString target;
    p.Execute(source, target, -10, 1000);  // clamped to the text
    EXPECT_EQ(target.Text, u"xy\\UAB\\Ecd\\");
  }
  {
    TKVEditorDataUnicodeString target;
    p.Execute(source, target, 8, 4);  // reversed: only the text before the range
    EXPECT_EQ(target.Text, u"xy\\U");
  }
}

}  // namespace
}  // namespace vtq
