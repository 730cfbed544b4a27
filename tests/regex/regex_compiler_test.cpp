// The regex compiler: the token graph it builds for each kind of tree token
// (before the optimizer), and what the compiled patterns match.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/block_store.h"
#include "compiler_test_util.h"
#include "pattern/pattern_char.h"
#include "regex/messages.h"

namespace vtq {
namespace {

using testing::CompileText;
using testing::Describe;
using testing::DrawChain;
using testing::Search;
using testing::SearchResult;
using testing::TestRegexCompiler;

// The options a case sets.
struct Opts {
  bool CaseInsensitive = false, MultiLine = true, DotAll = false;
  Opts(bool caseless = false, bool multiLine = true, bool dotAll = false)
      : CaseInsensitive(caseless), MultiLine(multiLine), DotAll(dotAll) {}
  std::unique_ptr<TRegexOptions> Get() const {
    auto o = std::make_unique<TRegexOptions>(DotAll, CaseInsensitive, false);
    o->MultiLine = MultiLine;
    return o;
  }
};

std::string Graph(const std::u16string& regex, const Opts& options = Opts()) {
  std::unique_ptr<TPattern> p = CompileText(regex, false, *options.Get());
  if (!p) return "nil";
  return DrawChain(p->Start);
}

TEST(RegexCompilerGraph, TokensAsCompiled) {
  struct Case {
    const char16_t* regex;
    const char* graph;
  } cases[] = {
      // literals: one text token alone, one token per character beside others
      {u"abc", "t:abc"},
      {u"ab*", "c:a c:b{0,inf}"},
      {u"a\\x00b", "c:a class c:b"},
      // groups whose content adds nothing, and empty alternatives
      {u"((?i))", "(empty)#1"},
      {u"(a|)", "(c:a | empty)#1"},
      {u"(|a)", "(empty | c:a)#1"},
      {u"(?:a|)", "(c:a | empty)"},
      {u"(?:|a)", "(empty | c:a)"},
      {u"()", "empty#1"},
      {u"(?:)", "empty"},
      {u"(?:ab)+", "t:ab{1,inf}"},
      {u"(?:ab|c)+", "(c:a c:b | c:c){1,inf}"},
      {u"(?i:x)", "(c:x)"},
      // conditionals get the branch they lack as an empty token
      {u"(x)(?(1)a)", "(c:x)#1 (if:1 c:a | empty)"},
      {u"(x)(?(1)|b)", "(c:x)#1 (if:1 empty | c:b)"},
      {u"(?(?=x)a|b)", "(?=(c:x) c:a | c:b)"},
      // lookaround: the lookbehind's chain runs from the regex's last token back
      {u"(?<=a.)", "<=(<^class <c:a)"},
      {u"(?<=ab)", "<=(<t:ab)"},
      {u"(?<=a(?=b)c)", "<=(<c:c =(c:b) <c:a)"},
      {u"(?<=a|bc)", "<=(<c:a | <c:c <c:b)"},
      {u"(?=)", ""},
      {u"(?!)", "fail"},
      {u"(?<!)", "fail"},
      {u"(?>a*)", ">(c:a{0,inf})"},
      {u"(?>)", ""},
      // references: forward ones are bound when the group turns up
      {u"(a)\\1", "(c:a)#1 ref:1"},
      {u"\\1(a)", "ref:1 (c:a)#1"},
      {u"(a)(?1)", "(c:a)#1 call:1"},
      {u"(a)\\g<1>", "(c:a)#1 call:1#1"},
      {u"(?1)(a)", "call:1 (c:a)#1"},
      {u"(?R)", "call:0"},
      // quantifiers
      {u"x{2,}", "c:x{2,inf}"},
      {u"x{2,5}", "c:x{2,5}"},
      {u"x+?", "c:x{1,inf}?"},
      {u"x++", "c:x{1,inf}+"},
      // classes
      {u"[a]", "c:a"},
      {u"[^a]", "^c:a"},
      {u"[\\d]", "cat:256"},
      {u"[\\D]", "cat:1073741567"},
      {u"[^\\d]", "cat:1073741567"},
      {u"[ab]", "class"},
      {u"[^ab]", "^class"},
      {u"[^a-z&&[aeiou]]", "fail"},
      {u"[\\Q\\E]", "fail"},
      {u"[^\\Q\\E]", "any"},
      {u"\\p{alpha}", "cat:543"},
      {u"[[:alpha:]]", "class"},
      {u"\\d\\W", "cat:256 cat:1073738976"},
      // anchors
      {u"^$", "anchor:1 anchor:4"},
      {u"\\A\\Z\\z\\b\\B", "start anchor:7 end wb:1 wb:2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Graph(c.regex), c.graph) << testing::U8(c.regex);
}

// A class's set holds the union of its items' members, over the bounds of
// all of them together, whatever the order of the items and whether a
// shared set (a shorthand) comes first or last.
TEST(RegexCompilerGraph, ClassSetsAreTheUnionOfTheirItemsOverTheirJointBounds) {
  const auto space = [](char16_t c) { return CharSetSpaceUnicode()->Contains(c); };
  struct Case {
    const char16_t* regex;
    char16_t low, high;
    std::function<bool(char16_t)> member;
  } cases[] = {
      {u"[a-zA-Z]", u'A', u'z', [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }},
      {u"[z-za-c]", u'a', u'z', [](char16_t c) { return c == u'z' || (c >= u'a' && c <= u'c'); }},
      {u"[A-Za-z0-9._%+-]", u'%', u'z',
       [](char16_t c) {
         return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                std::u16string_view(u"._%+-").find(c) != std::u16string_view::npos;
       }},
      {u"[.!?]", u'!', u'?', [](char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }},
      {u"[x\\x{4E00}-\\x{4E05}a]", u'a', u'\u4E05',
       [](char16_t c) { return c == u'x' || c == u'a' || (c >= u'\u4E00' && c <= u'\u4E05'); }},
      {u"[\\s>)]", u'\t', u'\u3000', [&](char16_t c) { return space(c) || c == u'>' || c == u')'; }},
      {u"[>)\\s]", u'\t', u'\u3000', [&](char16_t c) { return space(c) || c == u'>' || c == u')'; }},
      {u"[a-c\\sz]", u'\t', u'\u3000', [&](char16_t c) { return space(c) || (c >= u'a' && c <= u'c') || c == u'z'; }},
      {u"[\\x{3001}-\\x{3003}\\s]", u'\t', u'\u3003',
       [&](char16_t c) { return space(c) || (c >= u'\u3001' && c <= u'\u3003'); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TPattern> p = CompileText(c.regex, false, TRegexOptions());
    ASSERT_TRUE(p && p->Start && p->Start->CharSet) << testing::U8(c.regex);
    const TPatternChar* set = p->Start->CharSet;
    EXPECT_EQ(int(set->Low), int(c.low)) << testing::U8(c.regex);
    EXPECT_EQ(int(set->High), int(c.high)) << testing::U8(c.regex);
    int wrong = 0;
    for (uint32_t u = 0; u <= 0xFFFF; ++u) wrong += set->Contains(char16_t(u)) != c.member(char16_t(u));
    EXPECT_EQ(wrong, 0) << testing::U8(c.regex);
  }
}

TEST(RegexCompilerGraph, OptionsAskedOfTheTree) {
  EXPECT_EQ(Graph(u"^$", Opts(false, false)), "start anchor:7");
  EXPECT_EQ(Graph(u".", Opts(false, true, true)), "any");
  EXPECT_EQ(Graph(u".", Opts()), "^class");
  EXPECT_EQ(Graph(u"(?s).", Opts()), "any");
  EXPECT_EQ(Graph(u"(?i)a", Opts()), "c:a");
  std::unique_ptr<TPattern> p = CompileText(u"(?i)a", false);
  EXPECT_NE(p->Start->Caseless, 0);
  p = CompileText(u"(?i:a)b", false);
  EXPECT_NE(p->Start->Child->Caseless, 0);
  EXPECT_EQ(p->Start->Next->Caseless, 0);
}

// The options at every token of a compiled regex, as the tree answers them
// after the compile (which may have found the regex's modifiers all at its
// start), against the same questions answered by a walk back from each
// token.
std::vector<std::string> OptionsAtEveryToken(const TRegexTree& tree) {
  std::vector<std::string> out;
  TRegexTree::ForEachToken(tree.Root.get(), [&](TRegexTreeToken* t) {
    std::string s = std::to_string(t->StartPos) + ":";
    s += tree.DotAllAt(t) ? 's' : '-';
    s += tree.CaseInsensitiveAt(t) ? 'i' : '-';
    s += tree.MultiLineAt(t) ? 'm' : '-';
    s += tree.FreeSpacingAt(t) ? 'x' : '-';
    s += tree.ExplicitCaptureAt(t) ? 'n' : '-';
    out.push_back(s);
  });
  return out;
}

TEST(RegexCompilerGraph, LeadingModifiersAnswerAsTheWalkFromEachToken) {
  struct Case {
    const char16_t* regex;
    // Every modifier stands in the run that opens the regex (and the tree
    // has tokens enough for the compile to look for it).
    bool leading;
  } cases[] = {
      {u"(?m)^.*$|^\\s+\\d+$", true},
      {u"(?i)(?s)a.b|c", true},
      {u"(?m)(?-m)^a$", true},
      {u"(?s-i)a.(b|c)", true},
      {u"(?x) a b # c", true},
      {u"(?n)(a)+(?<k>b)\\k<k>", true},
      {u"(?i)[a-z](?:x|Y)\\w+", true},
      {u"(?i)(?m)(?s)(?x)(?n)a", true},
      // Trees of a few tokens are walked as they are.
      {u"(?i)", false},
      {u"(?m)^.*$", false},
      {u"(?i)a|(?-i)b", false},
      {u"(?i:a)b", false},
      {u"a(?i)b", false},
      {u"(?i)(a(?-i)b)c", false},
      {u"(?i)(?m:^a)b$", false},
      {u"((?i))a", false},
      {u"(?i)a(?m)^b", false},
  };
  // One compiler for every case, as a thread reuses its compiler: nothing
  // one compile found may answer for the next.
  TestRegexCompiler compiler;
  for (const Case& c : cases) {
    for (int options = 0; options < 4; ++options) {
      TRegexOptions o((options & 1) != 0, (options & 2) != 0, false);
      ASSERT_NE(compiler.CompileWithOptions(c.regex, o), nullptr) << testing::U8(c.regex);
      TRegexTree& tree = *compiler.Tree;
      EXPECT_EQ(tree.LeadingModes != nullptr, c.leading) << testing::U8(c.regex);
      const std::vector<std::string> answered = OptionsAtEveryToken(tree);
      const TRegexTreeToken* leading = tree.LeadingModes;
      tree.LeadingModes = nullptr;
      EXPECT_EQ(answered, OptionsAtEveryToken(tree)) << testing::U8(c.regex) << " options " << options;
      // (A cleared tree's tokens go on to the next parse.)
      tree.LeadingModes = leading;
      compiler.Tree->Clear();
      EXPECT_EQ(compiler.Tree->LeadingModes, nullptr);
    }
  }
  // A compile that follows one with a leading run asks about its own tree.
  ASSERT_NE(compiler.CompileWithOptions(u"(?i)a", TRegexOptions()), nullptr);
  ASSERT_NE(compiler.CompileWithOptions(u"a(?i)b", TRegexOptions()), nullptr);
  EXPECT_EQ(compiler.Tree->LeadingModes, nullptr);
  std::unique_ptr<TPattern> p = compiler.CompileWithOptions(u"(?s)a.", TRegexOptions());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DrawChain(p->Start), "c:a any");
}

TEST(RegexCompilerGraph, QuantifierMaxIsUnboundedAndGroupsAreNumbered) {
  std::unique_ptr<TPattern> p = CompileText(u"x{2,}", false);
  EXPECT_EQ(p->Start->MaxCount, kPatternUnbounded);
  p = CompileText(u"(a)(?<n>b)(c)", false);
  std::vector<std::string> groups;
  for (TPatternGroup* g = p->Groups; g; g = g->Next)
    groups.push_back(std::to_string(g->Number) + testing::U8(g->Name));
  // Named groups of this syntax are numbered after the unnamed ones.
  EXPECT_EQ(groups, (std::vector<std::string>{"0", "1", "3n", "2"}));
}

// Trees the parser never gives: an optional item that never matches, and
// references to groups that do not exist.
TEST(RegexCompilerGraph, HandBuiltTrees) {
  struct Case {
    const char16_t* regex;
    const char* graph;
  } cases[] = {
      {u"(?!)?", "empty"},
      {u"a|", "c:a | empty"},
      {u"|a", "empty | c:a"},
      {u"a\\5", "c:a fail"},
      {u"a\\5?", "c:a empty"},
      {u"(?5)", "fail"},
      {u"(?(5)a)", "(fail c:a | empty)"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TPattern> p = testing::CompileHandBuilt(c.regex, false);
    EXPECT_EQ(p ? DrawChain(p->Start) : "nil", c.graph) << testing::U8(c.regex);
  }
}

struct MatchCase {
  const char16_t* regex;
  const char16_t* subject;
  const char* expected;  // Describe() of the result, groups 0..n
  int groups = 0;
  Opts options = Opts();
};

void RunMatchCases(const std::vector<MatchCase>& cases, bool handBuilt = false) {
  // Each case runs as compiled and after the optimizer.
  for (const MatchCase& c : cases) {
    for (bool optimize : {false, true}) {
      std::unique_ptr<TPattern> p = handBuilt ? testing::CompileHandBuilt(c.regex, optimize, *c.options.Get())
                                              : CompileText(c.regex, optimize, *c.options.Get());
      ASSERT_TRUE(p) << testing::U8(c.regex);
      EXPECT_EQ(Describe(Search(std::move(p), c.subject, c.groups)), c.expected)
          << testing::U8(c.regex) << " on " << testing::U8(c.subject) << (optimize ? " optimized" : "");
    }
  }
}

TEST(RegexCompilerMatch, GroupsReferencesAndCalls) {
  RunMatchCases({
      {u"(?<=ab)c", u"abc", "(2,3)"},
      {u"(?<=ab)c", u"xbc", "no match"},
      {u"(?<=a.)c", u"axc", "(2,3)"},
      {u"(?<!a)c", u"ac bc", "(4,5)"},
      {u"\\1(a)", u"aa", "no match", 1},
      {u"(?:\\1b|(a))+", u"aab", "(0,3)(0,1)", 1},
      {u"(a|b)\\g<1>", u"ab", "(0,2)(1,2)", 1},
      {u"(a|b)(?1)", u"ab", "(0,2)(0,1)", 1},
      {u"(a)(?(1)b|c)", u"ab", "(0,2)(0,1)", 1},
      {u"(a)?(?(1)b|c)", u"c", "(0,1)(-1,-1)", 1},
      {u"(?(?=a)ab|cd)", u"xcd", "(1,3)"},
      {u"(?:(?=\\s)){2,3}?", u"a ", "(1,1)"},
      {u"a(?>()){0,}?", u"a", "(0,1)(-1,-1)", 1},
      {u"(?>(?!))?[^a]+", u"aab", "(2,3)"},
      {u"b((?!))??", u"ab", "(1,2)(-1,-1)", 1},
      {u"a\\Kb", u"xab", "(2,3)"},
      {u"\\Kb", u"ab", "(1,2)"},
      {u"(?>a*)a", u"aaa", "no match"},
      {u"a*+a", u"aaa", "no match"},
      {u"a*?b", u"aab", "(0,3)"},
      {u"(a)|b", u"b", "(0,1)(-1,-1)", 1},
      {u"x{2,}", u"xxxxx", "(0,5)"},
      {u"", u"abc", "(0,0)"},
      {u"()", u"abc", "(0,0)(0,0)", 1},
      {u"(?!)|b", u"ab", "(1,2)"},
      {u"\\ba\\w+", u"xa ab", "(3,5)"},
  });
}

TEST(RegexCompilerMatch, AnchorsAndOptions) {
  RunMatchCases({
      {u"^a", u"b\na", "no match", 0, Opts(false, false)},
      {u"^a", u"b\na", "(2,3)", 0, Opts(false, true)},
      {u"a$", u"a\nb", "no match", 0, Opts(false, false)},
      {u"a$", u"ba\n", "(1,2)", 0, Opts(false, false)},
      {u"a.b", u"a\nb", "no match"},
      {u"a.b", u"a\nb", "(0,3)", 0, Opts(false, true, true)},
      {u"abc", u"xABC", "(1,4)", 0, Opts(true)},
      {u"(?i)abc", u"xABC", "(1,4)"},
      {u"a(?i)b", u"AB aB", "(3,5)"},
  });
}

TEST(RegexCompilerMatch, Classes) {
  RunMatchCases({
      {u"[a-c]+", u"xABCd", "(1,4)", 0, Opts(true)},
      {u"[a-z-[aeiou]]+", u"ebcdea", "(1,4)"},
      {u"[a-z&&[^aeiou]]+", u"ebcdea", "(1,4)"},
      {u"[^a-z&&[aeiou]]", u"a1", "no match"},
      {u"[[:alpha:]]", u"\u00e9a", "(1,2)"},
      {u"\\p{alpha}", u"\u00e9a", "(0,1)"},
      {u"[\\p{alpha}]", u"1\u00e9a", "(1,2)"},
      {u"[^\\d\\s]+", u"12 ab3", "(3,5)"},
      {u"[\\W\\d]", u"ab_3", "(3,4)"},
      {u"[[:digit:]x]+", u"ab3x4", "(2,5)"},
  });
}

// Shorthands inside a class use the shared sets of their categories: the
// operations of a class (other members, negation, subtraction,
// intersection, case) work on copies, so a class compiled earlier never
// changes what a later shorthand holds. The rows run in order; the last
// ones check the plain shorthands after all the others.
TEST(RegexCompilerMatch, ShorthandsInClassesLeaveTheSharedSetsAlone) {
  RunMatchCases({
      {u"[\\w.+-]+", u" a.b+c-d_9 ", "(1,10)"},
      {u"[.\\w]+", u" .x. ", "(1,4)"},
      {u"[\\d,]+", u"x1,234y", "(1,6)"},
      {u"[^\\w]+", u"ab .,cd", "(2,5)"},
      {u"[\\d-[5]]+", u"3456", "(0,2)"},
      {u"[\\w-[a-z]]+", u"abC_9d", "(2,5)"},
      {u"[\\w&&[^0-9]]+", u"12ab34", "(2,4)"},
      {u"[\\D\\d]", u"\u4E00", "(0,1)"},
      {u"[\\Wx]+", u"ab x.y", "(2,5)"},
      {u"[\\w\u00e9]+", u"-\u00c9a\u00e9-", "(1,4)", 0, Opts(true)},
      {u"[\\d\\x{660}]+", u"a\u0660\u0661b", "(1,3)"},
      {u"[\\w]+", u".+-ab_9,", "(3,7)"},
      {u"[\\d]+", u"45,6", "(0,2)"},
      {u"\\w+", u"-.x\u00e9_1+", "(2,6)"},
      {u"[^\\d]+", u"12a-b34", "(2,5)"},
  });
}

// A level written "+0" repeats the capture made at the current recursion
// depth; without a level the last capture counts, wherever it was made.
TEST(RegexCompilerMatch, BackreferenceAtTheCurrentRecursionLevel) {
  RunMatchCases({
      {u"^(?<a>|.|(?:(?<b>.)\\g<a>\\k<b+0>))$", u"abcba", "(0,5)"},
      {u"^(?<a>|.|(?:(?<b>.)\\g<a>\\k<b+0>))$", u"abcbb", "no match"},
      {u"^(?<a>|.|(?:(?<b>.)\\g<a>\\k<b>))$", u"abcba", "no match"},
      {u"^(?<a>|.|(?:(?<b>.)\\g<a>\\k<b>))$", u"abcbb", "(0,5)"},
  });
}

// References whose group is never defined leave no unbound token: they
// cannot match, and a condition on such a group takes its else branch.
TEST(RegexCompilerMatch, ReferencesToMissingGroupsNeverMatch) {
  RunMatchCases({
      {u"a\\5", u"aa", "no match"},
      {u"a\\5?", u"aa", "(0,1)"},
      {u"(?5)|b", u"ab", "(1,2)"},
      {u"\\k<x>|b", u"ab", "(1,2)"},
      {u"(?(5)a|b)", u"ab", "(1,2)"},
      {u"(?(5)a)", u"ab", "(0,0)"},
  }, true);
  std::unique_ptr<TPattern> p = testing::CompileHandBuilt(u"a\\5(?5)(?(5)x)", false);
  ASSERT_TRUE(p);
  for (TPatternToken* t = p->Start; t; t = t->Next) {
    EXPECT_NE(t->Kind, tkBackref);
    EXPECT_NE(t->Kind, tkCall);
  }
}

TEST(RegexCompilerState, ErrorsGiveNoPatternAndTellWhere) {
  TRegexCompiler c(false);
  EXPECT_EQ(c.CompileRegex(u"a(", false, false, false), nullptr);
  EXPECT_EQ(c.ErrorMessage(), msg::kGroupNotClosed);
  EXPECT_EQ(c.ErrorStart(), 2);
  EXPECT_EQ(c.ErrorEnd(), 4);
  EXPECT_FALSE(c.ErrorHelpTopic().empty());
  EXPECT_EQ(c.Pattern, nullptr);
  // The next compile starts afresh.
  EXPECT_NE(c.CompileRegex(u"a", false, false, false), nullptr);
  EXPECT_EQ(c.ErrorMessage(), u"");
}

// In 8-bit regex text a class with a byte-valued escape tests bytes.
TEST(RegexCompilerState, ByteClassFromEightBitText) {
  std::unique_ptr<TKVEditorDataBuffered> regex = TKVEditorDataBuffered::CreateFromAnsiString("[\\xE4a]", 0);
  TestRegexCompiler c;
  c.Optimize = false;
  TRegexOptions options;
  std::unique_ptr<TPattern> p = c.CompileBufferRange(regex.get(), 0, regex->Size, options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Start->Kind, tkByteClass);
  EXPECT_TRUE(ByteSetContains(*p->Start->ByteSet, 0xE4));
  EXPECT_TRUE(ByteSetContains(*p->Start->ByteSet, 'a'));
  EXPECT_FALSE(ByteSetContains(*p->Start->ByteSet, 'b'));
  EXPECT_EQ(c.Source, nullptr);  // the caller's buffer is only borrowed
}

// A placeholder with an object hands the object its group and makes no
// token; one with neither object nor group cannot match.
TEST(RegexCompilerState, Placeholders) {
  TPatternPlaceholder object(u"x");
  TestRegexCompiler c;
  c.Optimize = false;
  c.Build = [&](TRegexTree& tree) {
    TRegexTreeToken* g = testing::AppendGroup(tree, nullptr, {6, 0}, 1);
    testing::Append(tree, g, rttLiteral, {0, 0}, 2, 4)->Text = u"a";
    tree.Current = g;
    TRegexTreeToken* t = testing::Append(tree, nullptr, rttPlaceholder, {6, 0});
    t->GroupNumber = 1;
    t->Placeholder = &object;
    testing::Append(tree, nullptr, rttPlaceholder, {6, 0})->GroupNumber = 1;
    testing::Append(tree, nullptr, rttPlaceholder, {6, 0})->GroupNumber = 0;
  };
  std::unique_ptr<TPattern> p = c.CompileRegex(u"(a)", false, false, false);
  ASSERT_TRUE(p);
  EXPECT_EQ(DrawChain(p->Start), "(c:a)#1 ref:1 fail");
  EXPECT_EQ(object.Group, p->Groups->Next);
  EXPECT_TRUE(object.Group->Referenced);
}

// A hostile regex of groups nested as deep as the tree's size allows
// compiles and matches.
TEST(RegexCompilerState, DeeplyNestedGroups) {
  const int depth = TRegexTree::kMaxTokens / 2 - 2;
  const std::u16string regex = std::u16string(depth, u'(') + u"a" + std::u16string(depth, u')');
  TRegexCompiler c(false);
  std::unique_ptr<TPattern> p = c.CompileRegex(regex, false, false, false);
  ASSERT_TRUE(p) << testing::U8(c.ErrorMessage());
  EXPECT_EQ(Describe(Search(std::move(p), u"xa", 1)), "(1,2)(1,2)");
}

// The returns from deeply nested groups search the stack past the entries of
// the inner groups: that work counts towards the search's step limit, which
// stops it where the counted pushes alone would let it run on (the depth
// squared against the depth).
TEST(RegexCompilerState, ReturnsFromNestedGroupsCountTowardsTheStepLimit) {
  const int depth = 3000;
  const std::u16string regex = std::u16string(depth, u'(') + u"a" + std::u16string(depth, u')');
  for (const int64_t allowance : {int64_t{100000}, kSearchStepBase}) {
    TRegexCompiler c(false);
    TPatternMatcher m(c.CompileRegex(regex, false, false, false));
    m.SearchStepBase = allowance;
    const bool found = Search(m, u"xa", 1).Found;
    EXPECT_EQ(found, allowance == kSearchStepBase) << allowance;
    EXPECT_EQ(m.Status, found ? pmsNone : pmsCatastrophicBacktracking) << allowance;
  }
}

// References to groups by number reach groups of any number: the small
// numbers are looked up in a vector, larger ones elsewhere.
TEST(RegexCompilerMatch, ReferencesReachGroupsOfLargeNumbers) {
  for (int groups : {3, 4095, 4096, 4100}) {
    std::u16string regex;
    for (int i = 1; i < groups; ++i) regex += u"()";
    regex += u"(b)";
    const std::u16string number = Utf8ToUtf16(std::to_string(groups));
    for (const std::u16string& reference : {u"\\k<" + number + u">", u"(?" + number + u")"}) {
      std::unique_ptr<TPattern> p = CompileText(regex + reference, true, *Opts().Get());
      ASSERT_TRUE(p) << groups;
      EXPECT_EQ(Describe(Search(std::move(p), u"xbb", 0)), "(1,3)") << groups << " " << testing::U8(reference);
    }
  }
}

TEST(RegexCompilerState, ReuseGivesIndependentPatterns) {
  TestRegexCompiler c;
  std::unique_ptr<TPattern> a = c.CompileRegex(u"(a)b", false, false, false);
  std::unique_ptr<TPattern> b = c.CompileRegex(u"(a)b", false, false, false);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a->Groups->Next, b->Groups->Next);
  EXPECT_EQ(Describe(Search(std::move(a), u"xab", 1)), "(1,3)(1,2)");
  EXPECT_EQ(Describe(Search(std::move(b), u"ab", 1)), "(0,2)(0,1)");
  EXPECT_EQ(c.ErrorMessage(), u"");
  EXPECT_EQ(c.ErrorStart(), -1);
}

// Which regex of a combined pattern matched shows in the event it fires.
struct EventLog : TPatternActionData {
  std::vector<int> Fired;
  TPatternTokenVerdict OnToken(TPatternMatcherState* state) {
    Fired.push_back(static_cast<EventLog*>(state->Token->Data) == this ? Id : -1);
    return ptvDefault;
  }
  int Id = 0;
};

TEST(RegexCompilerCombined, EachRegexFiresItsOwnEvent) {
  EventLog logs[3];
  TestRegexCompiler c;
  c.StartCombinedPattern();
  const char16_t* regexes[] = {u"ab|cd", u"(x)y", u"z+"};
  for (int i = 0; i < 3; ++i) {
    logs[i].Id = i;
    ASSERT_TRUE(c.AddCombinedRegex(regexes[i], nullptr, TPatternTokenEvent::Bind<&EventLog::OnToken>(&logs[i]),
                                   &logs[i]));
  }
  std::unique_ptr<TPattern> p = c.FinishCombinedPattern();
  ASSERT_TRUE(p);
  TPatternMatcher m(std::move(p));
  TKVEditorDataUnicodeString subject(u"..xy..cd..zz");
  std::vector<std::pair<int, int32_t>> found;
  for (bool f = m.FindInData(&subject); f; f = m.FindNext()) {
    int who = -1;
    for (int i = 0; i < 3; ++i)
      if (!logs[i].Fired.empty()) who = i;
    found.push_back({who, m.MatchStart.Offset / 2});
    for (EventLog& l : logs) l.Fired.clear();
  }
  EXPECT_EQ(found, (std::vector<std::pair<int, int32_t>>{{1, 2}, {0, 6}, {2, 10}}));
}

// A regex added after the pattern was handed out starts a new one; one with
// an error discards the combined pattern.
TEST(RegexCompilerCombined, AfterFinishAndAfterErrors) {
  TRegexCompiler c(false);
  c.StartCombinedPattern();
  ASSERT_TRUE(c.AddCombinedRegex(u"a", nullptr, {}, nullptr));
  std::unique_ptr<TPattern> first = c.FinishCombinedPattern();
  ASSERT_TRUE(c.AddCombinedRegex(u"b", nullptr, {}, nullptr));
  std::unique_ptr<TPattern> second = c.FinishCombinedPattern();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Describe(Search(std::move(first), u"ba", 0)), "(1,2)");
  EXPECT_EQ(Describe(Search(std::move(second), u"ab", 0)), "(1,2)");
  c.StartCombinedPattern();
  ASSERT_TRUE(c.AddCombinedRegex(u"a", nullptr, {}, nullptr));
  EXPECT_EQ(c.AddCombinedRegex(u"(", nullptr, {}, nullptr), nullptr);
  EXPECT_EQ(c.ErrorMessage(), msg::kGroupNotClosed);
  EXPECT_EQ(c.FinishCombinedPattern(), nullptr);
}

// With shared group names, the regexes of a combined pattern share their
// named groups; the chain stays the compiler owner's.
TEST(RegexCompilerCombined, SharedGroupNames) {
  TRegexCompiler c(false);
  c.SharedGroupNames = true;
  c.StartCombinedPattern();
  ASSERT_TRUE(c.AddCombinedRegex(u"x(?<w>a)", nullptr, {}, nullptr));
  ASSERT_TRUE(c.AddCombinedRegex(u"(?<w>b)\\k<w>", nullptr, {}, nullptr));
  std::unique_ptr<TPattern> p = c.FinishCombinedPattern();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->SharedGroups.size(), 1u);
  EXPECT_EQ(p->SharedGroups[0], c.SharedGroups);
  EXPECT_EQ(c.SharedGroups->Next, nullptr);
  {
    TPatternMatcher m(std::move(p));
    TKVEditorDataUnicodeString subject(u"ab bb");
    ASSERT_TRUE(m.FindInData(&subject));
    EXPECT_EQ(m.MatchStart.Offset, 6);
    EXPECT_EQ(c.SharedGroups->GetText(), u"b");
  }
  c.SharedGroups->FreeList();
  c.SharedGroups = nullptr;
}

// A shared named group keeps the number its regex gives it: back-references
// by number reach it, before and after the group.
TEST(RegexCompilerCombined, SharedNamedGroupsKeepTheirNumbers) {
  const struct {
    std::u16string Regex, Subject;
    int32_t Start, End;  // bytes of the UTF-16 subject
  } cases[] = {
      {u"(?<w>[a-z])\\1", u"ab cdd", 8, 12},
      {u"(x)(?<w>y)\\2\\1", u"xyx xyyx", 8, 16},
      {u"(?:\\1b|(?<w>a))+", u"aab", 0, 6},  // a forward reference
  };
  for (const auto& c : cases) {
    TRegexCompiler comp(false);
    comp.SharedGroupNames = true;
    TRegexOptions o;
    std::unique_ptr<TPattern> p = comp.CompileWithOptions(c.Regex, o);
    ASSERT_TRUE(p);
    {
      TPatternMatcher m(std::move(p));
      TKVEditorDataUnicodeString subject(c.Subject);
      ASSERT_TRUE(m.FindInData(&subject));
      EXPECT_EQ(m.MatchStart.Offset, c.Start);
      EXPECT_EQ(m.MatchEnd.Offset, c.End);
    }
    comp.SharedGroups->FreeList();
    comp.SharedGroups = nullptr;
  }
}

}  // namespace
}  // namespace vtq
