/*
 * Feeds replacement texts to the parser and checks the flat list of tokens it leaves in the tree.
 * Three tests go through one helper, which answers the parser's questions about groups, parses the
 * text and returns the tree as one line, so an expected result is a plain string. The other two
 * build their own text: one overruns the token limit, the other checks random texts for gaps and
 * overlaps. A parser holds its source and tree only during a parse.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "platform/utf.h"
#include "regex/regex_replace_parser.h"
#include "tests/regex/regex_parser_test_util.h"

namespace vtq {
namespace {

using testing::SerializeTree;

// Parses a replacement text for a regex with `groups` numbered groups and
// the named group "name".
std::string Replace(TRegexReplaceParser& parser, const std::string& text, int groups = 1,
                    bool stringSyntax = false) {
  // The count is captured by value because the parser keeps this callback after the helper
  // returns. Number 0 is accepted even with no groups, so $0 stays valid, while the only known
  // name is "name".
  parser.OnCheckBackRef = [groups](int32_t n, const std::u16string& name, bool replacement) {
    EXPECT_TRUE(replacement);
    return name.empty() ? n >= 0 && n <= groups : name == u"name";
  };
  TKVEditorDataUnicodeString source(U16(text));
  TRegexTree tree(false);
  tree.Options = std::make_unique<TRegexOptions>();
  tree.Options->StringSyntax = stringSyntax;
  parser.Parse(&source, 0, source.Size, &tree);
  // The source is a local, so a pointer left in the reused parser would dangle after the return.
  EXPECT_EQ(parser.Source, nullptr);
  return SerializeTree(tree);
}

TEST(RegexReplaceParser, Tokens) {
  struct Case {
    const char* Text;
    int Groups;
    const char* Tree;
  };
  // Positions are in characters, and type 7 marks a reference the callback refused. $12 shows the
  // digit rule: with 12 groups it is one token for group 12, with 1 group it is $1 followed by the
  // text "2", and with none it is a refused reference to 12. \o{200000} is 65536, one more than a
  // UTF-16 unit holds, and stays plain text.
  const Case cases[] = {
      {"", 1, " | groups=0"},
      {"abc", 1, "[0:0.0@0-3 t='abc'] | groups=0"},
      {"$", 1, "[0:0.0@0-1 t='$'] | groups=0"},
      {"\\", 1, "[0:0.0@0-1 t='\\'] | groups=0"},
      {"a$b", 1, "[0:0.0@0-1 t='a'] [0:0.0@1-2 t='$'] [0:0.0@2-3 t='b'] | groups=0"},
      {"$$", 1, "[3:9.18@0-2 c=36] | groups=0"},
      {"\\$\\\\", 1, "[3:9.17@0-2 c=36] [3:9.16@2-4 c=92] | groups=0"},
      {"$1", 1, "[3:9.26@0-2 n=1] | groups=0"},
      {"$2", 1, "[7:9.26@0-2 n=2] | groups=0"},
      {"$12", 1, "[3:9.26@0-2 n=1] [0:0.0@2-3 t='2'] | groups=0"},
      {"$12", 12, "[3:9.28@0-3 n=12] | groups=0"},
      {"$12", 0, "[7:9.28@0-3 n=12] | groups=0"},
      {"$0", 1, "[3:9.24@0-2] | groups=0"},
      {"$00", 1, "[3:9.24@0-3] | groups=0"},
      {"$01", 1, "[3:9.28@0-3 n=1] | groups=0"},
      {"$01", 0, "[3:9.24@0-2] [0:0.0@2-3 t='1'] | groups=0"},
      {"\\1\\0", 1, "[3:9.25@0-2 n=1] [3:9.23@2-4] | groups=0"},
      {"\\U1", 1, "[3:9.33@0-3 n=1 case=1] | groups=0"},
      {"\\L1", 1, "[3:9.34@0-3 n=1 case=2] | groups=0"},
      {"\\i1\\f1", 1, "[3:9.37@0-3 n=1 case=3] [3:9.36@3-6 n=1 case=4] | groups=0"},
      {"\\U", 1, "[0:0.0@0-1 t='\\'] [0:0.0@1-2 t='U'] | groups=0"},
      {"${0}", 1, "[3:9.42@0-4] | groups=0"},
      {"${1}${name}${other}", 1,
       "[3:9.42@0-4 n=1] [3:9.43@4-11 name='name'] [7:9.43@11-19 name='other'] | groups=0"},
      {"\\g<0>\\g<1>\\g<name>\\g<nope>", 1,
       "[3:9.38@0-5] [3:9.39@5-10 n=1] [3:9.40@10-18 name='name'] [7:9.40@18-26 name='nope'] | groups=0"},
      {"$&$_$`$'$+", 1, "[3:9.21@0-2] [3:9.60@2-4] [3:9.56@4-6] [3:9.58@6-8] [3:9.50@8-10] | groups=0"},
      {"\\&\\`\\'\\+", 1, "[3:9.20@0-2] [3:9.55@2-4] [3:9.57@4-6] [3:9.48@6-8] | groups=0"},
      {"\\n\\r\\t\\a", 1, "[3:9.65@0-2] [3:9.66@2-4] [3:9.67@4-6] [0:0.0@6-7 t='\\'] [0:0.0@7-8 t='a'] | groups=0"},
      {"\\x41\\x{263A}\\u0042\\u{43}", 1,
       "[3:9.70@0-4 c=65] [3:9.74@4-12 c=9786] [3:9.80@12-18 c=66] [3:9.81@18-24 c=67] | groups=0"},
      {"\\x4", 1, "[0:0.0@0-1 t='\\'] [0:0.0@1-3 t='x4'] | groups=0"},
      {"\\o{101}", 1, "[3:9.88@0-7 c=65] | groups=0"},
      {"\\o{200000}", 1, "[0:0.0@0-1 t='\\'] [0:0.0@1-10 t='o{200000}'] | groups=0"},
      {"%abc", 1, "[0:0.0@0-4 t='%abc'] | groups=0"},
      {"a\nb", 1, "[0:0.0@0-3 t='a\nb'] | groups=0"},
      {"\nb", 1, "[0:0.0@0-1 t='\n'] [0:0.0@1-2 t='b'] | groups=0"},
  };
  TRegexReplaceParser parser(false);
  for (const Case& c : cases) EXPECT_EQ(Replace(parser, c.Text, c.Groups), c.Tree) << c.Text;
}

TEST(RegexReplaceParser, StringSyntaxPicksTheOtherAspect) {
  TRegexReplaceParser parser(false);
  EXPECT_EQ(Replace(parser, "\\x41", 1, false), "[3:9.70@0-4 c=65] | groups=0");
  EXPECT_EQ(Replace(parser, "\\x41", 1, true), "[3:9.109@0-4 c=65] | groups=0");
}

TEST(RegexReplaceParser, Placeholders) {
  TRegexReplaceParser parser(true);
  TPatternPlaceholder known(u"value");
  // Three answers are possible: an object gives type 9, true without an object gives type 10, and
  // false leaves the percent signs as text.
  parser.OnGetPlaceholder = [&](const std::u16string& text, TPatternPlaceholder*& p) {
    p = text == u"%name%" ? &known : nullptr;
    return text != u"%skip%";
  };
  std::u16string backrefs;
  parser.OnGetPlaceholderBackref = [&](std::u16string& name, bool replacement, const TPlaceholderOptions*) {
    EXPECT_TRUE(replacement);
    backrefs += name + u";";
    return nullptr;
  };
  // With one group, %group1% is type 9 and %group2% type 10, although the backref callback returns
  // null for both. The suffix :U adds case 1, as \U does, and n is -1 where the placeholder refers
  // to no group.
  EXPECT_EQ(Replace(parser, "%name%%x%%skip%%abc %group1%%group2%%GROUP1:U%", 1),
            "[9:0.0@0-6 n=-1] [10:0.0@6-9 n=-1] [0:0.0@9-14 t='%skip'] [0:0.0@14-15 t='%'] "
            "[0:0.0@15-20 t='%abc '] [9:0.0@20-28 n=1] [10:0.0@28-36 n=2] [9:0.0@36-46 n=1 case=1] | groups=0");
  EXPECT_EQ(backrefs, u"1;2;1;");
  // Without placeholders the percent signs are plain text.
  TRegexReplaceParser plain(false);
  EXPECT_EQ(Replace(plain, "%name%", 1), "[0:0.0@0-6 t='%name%'] | groups=0");
}

TEST(RegexReplaceParser, TokenLimitStopsQuietly) {
  TRegexReplaceParser parser(false);
  std::u16string text;
  for (int i = 0; i < 15000; ++i) text += u"a$&";
  TKVEditorDataUnicodeString source(text);
  TRegexTree tree(false);
  parser.Parse(&source, 0, source.Size, &tree);
  // The text would need 30000 tokens, two per repeat. Parsing stops at a count of 25001, with an
  // empty error token as the last one.
  EXPECT_EQ(tree.TokenCount, 25001);
  ASSERT_NE(tree.Current, nullptr);
  EXPECT_EQ(tree.Current->TokenType, rttTooLong);
  EXPECT_EQ(tree.Current->StartPos, tree.Current->EndPos);
  EXPECT_EQ(tree.FirstError(), tree.Current);
  EXPECT_EQ(parser.Tree, nullptr);
}

TEST(RegexReplaceParser, EveryCharacterLandsInOneToken) {
  TRegexReplaceParser parser(true);
  const char* pieces[] = {"$", "\\", "%", "{", "}", "<", ">", "g", "x", "o", "U", "L", "0", "1", "9", "a", "&",
                          "'", "`", "+", "_", "n", "\n", "group", "name", ":"};
  uint64_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits are used because the low bits of this kind of generator repeat in short
    // cycles. The fixed seed gives the same 3000 texts on each run.
    const int len = int((state >> 33) % 16);
    for (int j = 0; j < len; ++j) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += pieces[(state >> 33) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    TKVEditorDataUnicodeString source(U16(text));
    TRegexTree tree(false);
    parser.Parse(&source, 0, source.Size, &tree);
    int32_t pos = 0;
    for (const TRegexTreeToken* t = tree.Root.get(); t; t = t->Next.get()) {
      // Each token must start where the one before ended, and the last must end at the buffer's
      // size, so no character is lost or covered twice.
      ASSERT_EQ(t->StartPos, pos) << text;
      ASSERT_GE(t->EndPos, t->StartPos) << text;
      ASSERT_EQ(t->FirstChild, nullptr);
      pos = t->EndPos;
    }
    ASSERT_EQ(pos, source.Size) << text;
  }
}

}  // namespace
}  // namespace vtq
