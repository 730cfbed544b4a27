#include "syntax/syntax_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "syntax/syntax_regex_flavors.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

using test::TColouredText;

constexpr int kPlain = -1;  // the plain regex colourer, without a flavor

std::string RegexColours(const std::u16string& Regex, int Flavor) {
  if (Flavor == kPlain) {
    TSyntaxParserRegex Parser;
    return TColouredText(Parser, Regex).Colours();
  }
  TSyntaxParserRegexFlavored Parser;
  Parser.OnFlavor = [&](TRegexFlavor& F, std::u16string&) { F = static_cast<TRegexFlavor>(Flavor); };
  return TColouredText(Parser, Regex).Colours();
}

TEST(SyntaxParserRegex, ColoursPerCharacter) {
  struct Case {
    const char16_t* Regex;
    int Flavor;
    const char* Colours;
  };
  const Case Cases[] = {
      // Groups by nesting level; level 5 repeats level 0.
      {u"(a)", kPlain, "11 0 11"},
      {u"((a))", kPlain, "11 12 0 12 11"},
      {u"((((((a))))))", kPlain, "11 12 13 14 15 11 0 11 15 14 13 12 11"},
      {u"(a)", rfKavrel5, "11 0 11"},
      {u"((a))", rfJava8, "11 12 0 12 11"},
      // Alternation: 3 at the top level, the group's colour inside.
      {u"a|b", kPlain, "0 3 0"},
      {u"(a|b)", kPlain, "11 0 11 0 11"},
      {u"((a|b))", rfKavrel5, "11 12 0 12 0 12 11"},
      // Mode modifiers: a span at the top level is a group; a lone modifier
      // at the top level is a meta token, inside a level-0 group it is 11.
      {u"(?i:a|b)", kPlain, "11 11 11 11 0 11 0 11"},
      {u"(?i)a", kPlain, "6 6 6 6 0"},
      {u"a(?i)b", kPlain, "0 6 6 6 6 0"},
      {u"((?i)a)", kPlain, "11 11 11 11 11 0 11"},
      {u"(?i)a", rfKavrel5, "6 6 6 6 0"},
      {u"((?i)a)", rfPerl520, "11 11 11 11 11 0 11"},
      // Quoting, escapes and literal line breaks.
      {u"\\Qa.\\E", rfKavrel5, "6 6 0 0 6 6"},
      {u"a\\E", rfKavrel5, "0 2 2"},
      {u"\\.", kPlain, "4 4"},
      {u"a\nb", kPlain, "0 0 0"},
      // Classes.
      {u"[a-z]", kPlain, "7 10 10 10 7"},
      {u"[ab]", kPlain, "7 8 8 7"},
      {u"[\\d]", kPlain, "7 9 9 7"},
      {u"[a-z]", rfJava8, "7 10 10 10 7"},
      // An unclosed group: the bracket is an error, its content as usual.
      {u"(a", kPlain, "2 0"},
      {u"(a[b]", kPlain, "2 0 7 8 7"},
      // Quantifiers and anchors are regex tokens.
      {u"a+$", kPlain, "0 3 3"},
      // Comments.
      {u"a(?#x)", kPlain, "0 5 5 5 5 5"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(RegexColours(C.Regex, C.Flavor), C.Colours) << Utf16ToUtf8(C.Regex) << " flavor " << C.Flavor;
  }
}

// The levels the colouring relies on: groups count from 0, alternations and
// modifiers inside a group copy their parent's level, and a lone modifier at
// the top level has -1. (Top-level alternations are coloured by having no
// parent, whatever their level.)
TEST(SyntaxParserRegex, NestingLevelsOfParsedRegexes) {
  struct Case {
    const char16_t* Regex;
    int Flavor;
    std::vector<int32_t> Depths;  // of the group, alternation and modifier tokens in walk order
  };
  const Case Cases[] = {
      {u"(a|(?i)b)", kPlain, {0, 0, 0, 0}},
      {u"(?i)a(b)", kPlain, {-1, -1, 0}},
      {u"a(?i)b", kPlain, {-1, -1}},
      {u"((a))", kPlain, {0, 1}},
      {u"(a(b(c(d(e(f))))))", kPlain, {0, 1, 2, 3, 4, 5}},
      {u"((?i)a|b)", rfKavrel5, {0, 0, 0, 0}},
      {u"(?i)a(b|c)", rfKavrel5, {-1, -1, 0, 0}},
      {u"(?i:a|b)", rfKavrel5, {0, 0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Regex));
    TKVEditorDataUnicodeString Text(C.Regex);
    std::unique_ptr<TRegexTree> Tree;
    if (C.Flavor == kPlain) {
      Tree = std::make_unique<TRegexTree>(true);
      Tree->Options = std::make_unique<TRegexOptions>();
      TRegexParser(false).Parse(&Text, 0, Text.Size, Tree.get());
    } else {
      auto F = std::make_unique<TRegexTreeFlavored>();
      F->Flavor = static_cast<TRegexFlavor>(C.Flavor);
      F->Options = std::make_unique<TRegexOptionsFlavored>();
      TRegexParserFlavored(false).Parse(&Text, 0, Text.Size, F.get());
      Tree = std::move(F);
    }
    std::vector<int32_t> Depths;
    TRegexTree::ForEachToken(Tree->Root.get(), [&](TRegexTreeToken* T) {
      if (T->TokenType == rttToken && (T->Aspect.Kind == 6 || (T->Aspect.Kind == 1 && T->Parent))) {
        Depths.push_back(T->Depth);
      }
    });
    EXPECT_EQ(Depths, C.Depths);
  }
}

TEST(SyntaxParserRegexReplace, ColoursPerCharacter) {
  TSyntaxParserRegexReplace Parser;
  // The owner binds the backreference check to the regex tree.
  Parser.OnCheckBackRef = [](int32_t N, const std::u16string&, bool) { return N == 1; };
  EXPECT_EQ(TColouredText(Parser, u"$1\\\\x").Colours(), "3 3 4 4 0");
  EXPECT_EQ(TColouredText(Parser, u"ab").Colours(), "0 0");
  EXPECT_EQ(TColouredText(Parser, u"a$2").Colours(), "0 2 2");  // no such group
}

}  // namespace
}  // namespace vtq
