#include "regex/file_mask_compiler.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pattern/file_masks.h"
#include "platform/utf.h"

namespace vtq {
namespace {

std::u16string U(const char* s) { return Utf8ToUtf16(s); }

struct RegexMaskCase {
  const char* masks;
  const char* name;
  const char* path;
  bool expected;
};

class RegexMaskMatch : public testing::TestWithParam<RegexMaskCase> {
 protected:
  void SetUp() override { InstallFileMaskRegexCompiler(); }
};

TEST_P(RegexMaskMatch, NameThenPath) {
  const RegexMaskCase& c = GetParam();
  TFileMasks masks(U(c.masks), true);
  ASSERT_TRUE(masks.Valid) << Utf16ToUtf8(masks.ErrorText);
  ASSERT_TRUE(masks.HasMasks());
  EXPECT_EQ(masks.Matches(U(c.path), U(c.name)), c.expected)
      << "masks '" << c.masks << "' name '" << c.name << "' path '" << c.path << "'";
}

INSTANTIATE_TEST_SUITE_P(
    FileMasks, RegexMaskMatch,
    testing::Values(
        // Two name masks; anchors only where the mask has them.
        RegexMaskCase{"\\.txt$;\\.doc$", "a.txt", "", true}, RegexMaskCase{"\\.txt$;\\.doc$", "b.doc", "", true},
        RegexMaskCase{"\\.txt$;\\.doc$", "a.txt.bak", "", false},
        // Unanchored and case-sensitive.
        RegexMaskCase{"txt", "a.txt.bak", "", true}, RegexMaskCase{"txt", "A.TXT", "", false},
        RegexMaskCase{"^a", "ba", "", false}, RegexMaskCase{"^a", "ab", "", true},
        // Path regexes: either separator matches "\\" and "/".
        RegexMaskCase{"dir\\\\.*\\.c", "x.c", "dir/x.c", true}, RegexMaskCase{"dir\\\\.*\\.c", "x.c", "dir\\x.c", true},
        RegexMaskCase{"dir\\\\.*\\.c", "x.c", "dirx.c", false}, RegexMaskCase{"dir/x", "x", "dir\\x", true},
        RegexMaskCase{"[/]x", "x", "\\x", true}, RegexMaskCase{"[a/]x", "x", "/x", true},
        RegexMaskCase{"[^/]x$", "x", "/x", false}, RegexMaskCase{"\\.h$;src/", "a.h", "", true},
        // A separator that ends a range bounds it with its own code.
        RegexMaskCase{"^[+-/]$", "X", "", false}, RegexMaskCase{"^[+-/]$", "[", "", false},
        RegexMaskCase{"^[+-/]$", ",", "", true},
        RegexMaskCase{"\\.h$;src/", "a.c", "lib/src/a.c", true}, RegexMaskCase{"\\.h$;src/", "a.c", "lib/a.c", false},
        // Leading and trailing spaces of each mask are ignored, inner ones kept.
        RegexMaskCase{"  ^a$  ;  ^b c$ ", "a", "", true}, RegexMaskCase{"  ^a$  ;  ^b c$ ", "b c", "", true},
        RegexMaskCase{"  ^a$  ;  ^b c$ ", "bc", "", false}, RegexMaskCase{"^x |^y", "y", "", true},
        // Line breaks separate like ";", also in runs; ":" and "," too.
        RegexMaskCase{"^a$\n^b$", "b", "", true}, RegexMaskCase{"^a$\r\n\r\n^b$", "a", "", true},
        RegexMaskCase{"^a$,^b$:^c$", "c", "", true}, RegexMaskCase{";;^a$;;", "a", "", true},
        // Inside a group or a class a separator is a character.
        RegexMaskCase{"^(a;b)$", "a;b", "", true}, RegexMaskCase{"^[;]$", ";", "", true},
        // A mask with its own alternation gives several alternatives.
        RegexMaskCase{"^a$|^b$;^c$", "b", "", true}));

int Alternatives(const TPattern* p) {
  int n = 0;
  for (const TPatternToken* t = p ? p->Start : nullptr; t != nullptr; t = t->Alternative) ++n;
  return n;
}

TEST(RegexFileMasks, PatternsHoldOneAlternativePerMask) {
  InstallFileMaskRegexCompiler();
  // Before the optimizer joins what the alternatives share: one per mask,
  // and one per alternative of a mask's own alternation.
  struct Case {
    const char16_t* masks;
    int name;
    int path;
  };
  for (const Case& c : {Case{u"\\.txt$;\\.doc$", 2, 0}, Case{u"a|b;c\nd/e|f/", 3, 2}, Case{u"x/;;y", 1, 1}}) {
    TRegexCompilerFileMask compiler;
    compiler.StartCombinedPattern();
    ASSERT_TRUE(compiler.AddCombinedMasks(c.masks, TPatternTokenEvent(), nullptr));
    EXPECT_EQ(Alternatives(compiler.Pattern), c.name) << Utf16ToUtf8(c.masks);
    EXPECT_EQ(Alternatives(compiler.PathPattern.get()), c.path) << Utf16ToUtf8(c.masks);
  }
  TFileMasks two(u"\\.txt$;\\.doc$", true);
  ASSERT_TRUE(two.HasMasks());
  EXPECT_FALSE(two.HasPathMasks());

  TFileMasks path(u"dir\\\\.*\\.c", true);
  ASSERT_TRUE(path.HasMasks());
  EXPECT_FALSE(path.NameMatcher->Pattern);
  EXPECT_TRUE(path.HasPathMasks());

  TFileMasks empty(u"", true);
  EXPECT_TRUE(empty.Valid);
  EXPECT_FALSE(empty.HasMasks());
  TFileMasks separators(u" ; \n ", true);
  EXPECT_TRUE(separators.Valid);
  EXPECT_FALSE(separators.HasMasks());
}

TEST(RegexFileMasks, MatchedDataNamesTheListOfNameAndPathMasks) {
  InstallFileMaskRegexCompiler();
  TPatternActionData text, code;
  TFileMasks masks;
  masks.Reset(true);
  masks.Parse(u"\\.txt$;^notes/", &text);
  ASSERT_TRUE(masks.Valid);
  masks.Parse(u"\\.cpp$;(src|lib)/", &code);
  ASSERT_TRUE(masks.Valid);
  masks.BuildMatchers();
  ASSERT_TRUE(masks.HasPathMasks());

  struct Case {
    const char16_t* path;
    const char16_t* name;
    TPatternActionData* data;
  };
  const std::vector<Case> cases = {
      {u"x/a.txt", u"a.txt", &text}, {u"x/a.cpp", u"a.cpp", &code}, {u"notes/a.md", u"a.md", &text},
      {u"src/a.md", u"a.md", &code}, {u"lib/a.md", u"a.md", &code}, {u"doc/a.md", u"a.md", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(masks.Matches(c.path, c.name), c.data != nullptr) << Utf16ToUtf8(c.path);
    EXPECT_EQ(masks.MatchedData, c.data) << Utf16ToUtf8(c.path);
  }
}

TEST(RegexFileMasks, SyntaxErrorDropsEveryList) {
  InstallFileMaskRegexCompiler();
  TFileMasks masks;
  masks.Reset(true);
  masks.Parse(u"\\.txt$;src/", nullptr);
  ASSERT_TRUE(masks.Valid);
  const std::u16string bad = u"ok;a(b";
  masks.Parse(bad, nullptr);
  EXPECT_FALSE(masks.Valid);
  EXPECT_FALSE(masks.ErrorText.empty());
  // The error is the unclosed group: from the "(" to the end of the text.
  EXPECT_EQ(masks.ErrorPos, 2 * int32_t(bad.find(u'(')));
  EXPECT_EQ(masks.ErrorEnd, 2 * int32_t(bad.size()));
  masks.BuildMatchers();
  EXPECT_FALSE(masks.NameMatcher->Pattern);
  EXPECT_FALSE(masks.PathMatcher->Pattern);
  EXPECT_FALSE(masks.HasMasks());

  // The thread's compiler starts clean after that.
  TFileMasks next(u"^a$", true);
  ASSERT_TRUE(next.HasMasks());
  EXPECT_FALSE(next.HasPathMasks());
  EXPECT_TRUE(next.Matches(u"", u"a"));
}

TEST(RegexFileMasks, CaptureGroupsOfPathMasks) {
  InstallFileMaskRegexCompiler();
  // Backreferences in path masks, alone and beside name masks.
  for (const char16_t* list : {u"^(\\w+)/\\1$", u"^(x)y$;^(\\w+)/\\2$"}) {
    TFileMasks masks(list, true);
    ASSERT_TRUE(masks.HasPathMasks()) << Utf16ToUtf8(list);
    EXPECT_TRUE(masks.Matches(u"ab/ab", u"ab")) << Utf16ToUtf8(list);
    EXPECT_FALSE(masks.Matches(u"ab/ac", u"ac")) << Utf16ToUtf8(list);
  }
  TFileMasks::FreeThreadMaskParsers();
}

TEST(RegexFileMasks, SearchEndingOnAStatusRaises) {
  InstallFileMaskRegexCompiler();
  for (bool regex : {true, false}) {
    TFileMasks masks(regex ? u"x" : u"*x", regex);
    ASSERT_TRUE(masks.HasMasks());
    masks.NameMatcher->Abort();
    EXPECT_THROW(masks.Matches(u"", u"abc"), EFileMaskMatch) << regex;
    masks.NameMatcher->ClearAbort();
    EXPECT_FALSE(masks.Matches(u"", u"abc"));
    EXPECT_TRUE(masks.Matches(u"", u"abx"));
  }
}

// The literal filter passes over names and paths that hold no literal some
// mask needs; every answer must be the search's own. Subjects are made of
// the masks' pieces, their other cases and units whose folds reach ASCII.
TEST(RegexFileMasks, LiteralFilterAnswersAsTheSearch) {
  InstallFileMaskRegexCompiler();
  struct List {
    const char16_t* masks;
    bool regex;
  };
  const List lists[] = {
      // The hide configuration's file and folder masks.
      {u"\\.bak\\d*$;\\.~[^.]*$;^Backup [0-9]+ of\r\n^Working copy of;^~\\$.*\\.(?:xls|doc|ppt)[xm]?", true},
      {u"\\.bak\\d*$;\\.~[^.]*$;^Backup [0-9]+ of;^__history$\r\n^__recovery$\r\n^\\.svn$", true},
      // Alternatives that share a head, optional and repeated literals,
      // groups, lookarounds, a condition and a backreference.
      {u"xay|xbz;ab?c;a(bc)*d;^(?:ab|cd)ef", true},
      {u"x{2};x{0,2}y;a\\d+b|c;(?=.*bak)~;(?!x)a;(?<=~)\\$", true},
      {u"^(a)?(?(1)b|c)$;^(\\w+)/\\1$;(?:tx|do)[tc]$", true},
      // Caseless masks, also with literals whose folds leave ASCII.
      {u"(?i)TXT$;(?i)ss;(?i)ff;(?i)k;(?i)\\.BAK", true},
      // Path masks: a separator in a mask stands for either one.
      {u"dir/x;[/]x;src/.*\\.c$;\\.h$", true},
      {u"*.txt; *.doc;*.TXT;a?c;*k*", false},
      {u"\u00c4RGER*.TXT;Stra\u00dfe;[!a]x*;\"a;b.txt\"", false},
      {u"src\\*.cpp;*.h;*\\*\\*.txt", false},
  };
  const std::u16string pieces[] = {u"a", u"b", u"c", u"d", u"x", u"y", u"z", u".", u"txt", u"TXT", u"doc", u"xls", u"bak",
                                   u"BAK", u"~", u"$", u"1", u"23", u"Backup ", u" of", u"Working copy of", u"__history",
                                   u".svn", u"ef", u"dir", u"src", u".cpp", u".h", u"/", u"\\", u"\u00e4rger", u"\u00df", u"ss", u"SS",
                                   u"\u212a", u"k", u"K", u"\ufb00", u"ff", u"\u017f", u"\u00e9"};
  std::mt19937 rng(95);
  for (const List& l : lists) {
    TFileMasks filtered(l.masks, l.regex);
    TFileMasks searched(l.masks, l.regex);
    ASSERT_TRUE(filtered.HasMasks()) << Utf16ToUtf8(l.masks) << ": " << Utf16ToUtf8(filtered.ErrorText);
    searched.LiteralFilter = false;
    int matches = 0;
    for (int i = 0; i < 3000; ++i) {
      std::u16string name, path;
      for (int n = 1 + int(rng() % 4); n > 0; --n) name += pieces[rng() % std::size(pieces)];
      for (int n = int(rng() % 3); n > 0; --n) path += pieces[rng() % std::size(pieces)] + (rng() % 2 ? u"/" : u"\\");
      path += name;
      const bool expected = searched.Matches(path, name);
      matches += expected;
      ASSERT_EQ(filtered.Matches(path, name), expected)
          << Utf16ToUtf8(l.masks) << " name '" << Utf16ToUtf8(name) << "' path '" << Utf16ToUtf8(path) << "'";
    }
    // Both answers occur often enough to tell.
    EXPECT_GT(matches, 30) << Utf16ToUtf8(l.masks);
    EXPECT_LT(matches, 2970) << Utf16ToUtf8(l.masks);
  }
  // Names that hold a mask's literals only apart: a repeated or a class
  // token lies between them.
  const struct {
    const char16_t* masks;
    bool regex;
    const char16_t* name;
  } apart[] = {{u"^za+b", true, u"zaab"}, {u"a.b", true, u"axb"}, {u"a[xy]b|c", true, u"ayb"},
               {u"^x\\d?y", true, u"x1y"}, {u"a?b", false, u"acb"}, {u"a*b.txt", false, u"axxb.txt"}};
  for (const auto& c : apart) {
    TFileMasks filtered(c.masks, c.regex);
    ASSERT_TRUE(filtered.HasMasks()) << Utf16ToUtf8(c.masks);
    EXPECT_TRUE(filtered.Matches(c.name, c.name)) << Utf16ToUtf8(c.masks) << " " << Utf16ToUtf8(c.name);
  }
}

// The filter's test of an ASCII name takes each unit and each pair of units
// in a row: literals of one unit and of more, at a name's first and last
// units, read with case and without (where a fold takes other units to
// them), with a unit outside ASCII in the literal or in the name. Each
// answer is the search's own, and the expected one (where the fold's
// reading of a unit outside ASCII is not this test's business: any).
TEST(RegexFileMasks, LiteralFilterTakesEveryUnitAndPairOfAName) {
  InstallFileMaskRegexCompiler();
  constexpr int kAsSearched = -1;
  const struct {
    const char16_t* masks;
    const char16_t* name;
    int match;
  } cases[] = {
      {u"q", u"q", true},          {u"q", u"abq", true},          {u"q", u"qab", true},
      {u"q", u"abQ", false},       {u"(?i)q", u"abQ", true},      {u"(?i)Q", u"Qx", true},
      {u"(?i)q", u"ab", false},    {u"yz", u"yz", true},          {u"yz", u"abyz", true},
      {u"yz", u"yzab", true},      {u"yz", u"aby", false},        {u"yz", u"zyab", false},
      {u"yz", u"y", false},        {u"(?i)yz", u"xxYZ", true},    {u"(?i)yz", u"xYx", false},
      {u"(?i)YZ", u"yZ", true},    {u"(?i)k", u"\u212a", kAsSearched}, {u"(?i)k", u"K", true},
      {u"(?i)ss", u"S\u017f", kAsSearched}, {u"(?i)ss", u"sS", true},  {u"\u00e9", u"abc", false},
      {u"\u00e9", u"caf\u00e9", true}, {u"\u00e9t", u"\u00e9t\u00e9", true}, {u"bak", u"\u00e9bak", true},
      {u"bak", u"\u00e9bax", false}, {u"b;yz", u"ayz", true},     {u"b;yz", u"ay", false},
      {u"b|yz", u"xb", true},      {u"x\\.bak", u"x.bak", true}, {u"x\\.bak", u"x.ba", false},
      {u"~\\$", u"~$a.doc", true}, {u"~\\$", u"$~", false},
  };
  for (const auto& c : cases) {
    const std::u16string masks = c.masks, name = c.name;
    TFileMasks filtered(masks, true);
    TFileMasks searched(masks, true);
    ASSERT_TRUE(filtered.HasMasks()) << Utf16ToUtf8(masks);
    searched.LiteralFilter = false;
    const bool expected = searched.Matches(name, name);
    if (c.match != kAsSearched) {
      EXPECT_EQ(expected, c.match != 0) << Utf16ToUtf8(masks) << " '" << Utf16ToUtf8(name) << "'";
    }
    EXPECT_EQ(filtered.Matches(name, name), expected) << Utf16ToUtf8(masks) << " '" << Utf16ToUtf8(name) << "'";
  }
}

}  // namespace
}  // namespace vtq
