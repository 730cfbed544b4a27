/*
 * Runs the whole-tree queries of TRegexTree against trees assembled token by token, with no parser
 * involved. The helpers put each new token behind the last sibling under the given parent and make
 * it the current token, so the order of the append calls is the shape of the tree. They also keep
 * the token count, group count, group names and alternation flags that some queries read. A test
 * then sets the options it needs, or overwrites a token field or count, and compares the answers.
 * Positions stay 0 unless a test passes them, so they matter only where TokenAt is checked.
 */
#include "regex/regex_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "regex_tree_test_util.h"

namespace vtq {
namespace {

using testing::Append;
using testing::AppendAlternation;
using testing::AppendGroup;
using testing::AppendLiteral;
using testing::AppendModifier;
using testing::AppendQuantifier;

// Mode letters (kind 6).
constexpr int kI = 165, kS = 167, kM = 169, kX = 175, kN = 177, kMinus = 163, kReset = 185;

// With no tokens, the lookups give nullptr and the questions about content or anchors give false.
// CanMatchZeroLength is the exception: an empty pattern consumes nothing, so the answer is true.
TEST(RegexTreeTest, EmptyTree) {
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  EXPECT_EQ(tree.FirstToken(), nullptr);
  EXPECT_EQ(tree.TokenAt(0, false), nullptr);
  EXPECT_EQ(tree.TokenAt(0, true), nullptr);
  EXPECT_EQ(tree.FirstError(), nullptr);
  EXPECT_EQ(tree.LastSignificantToken(true), nullptr);
  EXPECT_FALSE(tree.HasDot());
  EXPECT_FALSE(tree.HasLineAnchors());
  EXPECT_FALSE(tree.HasMultipleQuantifiers());
  EXPECT_FALSE(tree.HasAlternation());
  EXPECT_FALSE(tree.HasGroups());
  EXPECT_FALSE(tree.HasCaptureZeroLength());
  // The list to search is passed in, so null has to be accepted as an empty list.
  EXPECT_FALSE(tree.HasLazyQuantifier(nullptr));
  EXPECT_FALSE(tree.StartsWithAnchor());
  EXPECT_FALSE(tree.EndsWithAnchor());
  EXPECT_TRUE(tree.CanMatchZeroLength());
}

// The two helper calls fill the bookkeeping as well as the token list: GroupCount becomes 1,
// GroupNames holds "a", TopAlternation is set and TokenCount is 2. Clear has to reset these
// together with Root and Current, or a refilled tree would report groups it no longer has.
TEST(RegexTreeTest, ClearEmptiesEverything) {
  TRegexTree tree(true);
  AppendGroup(tree, nullptr, {6, 32}, 1, u"a");
  AppendAlternation(tree, nullptr);
  tree.Clear();
  EXPECT_EQ(tree.Root, nullptr);
  EXPECT_EQ(tree.Current, nullptr);
  EXPECT_EQ(tree.TokenCount, 0);
  EXPECT_EQ(tree.GroupCount, 0);
  EXPECT_FALSE(tree.TopAlternation);
  EXPECT_TRUE(tree.GroupNames.empty());
}

// Positions advance by 2 for each character, so two letters span 0..4. A position on a border
// belongs to two tokens, and atEnd picks between them: at 4, true gives the token that ends there
// and false the group that starts there.
TEST(RegexTreeTest, TokenAtBoundaries) {
  // "ab" (0..4), "(" group 4..12 with child "cd" 6..10, then "e" 12..14.
  TRegexTree tree(true);
  TRegexTreeToken* ab = Append(tree, nullptr, rttLiteral, {2, 9}, 0, 4);
  TRegexTreeToken* g = Append(tree, nullptr, rttToken, {6, 0}, 4, 12);
  TRegexTreeToken* cd = Append(tree, g, rttLiteral, {2, 9}, 6, 10);
  TRegexTreeToken* e = Append(tree, nullptr, rttLiteral, {2, 9}, 12, 14);
  // Position 11 lies behind the child, which ends at 10, but still inside the group, so the group
  // itself is the answer. Position 20 is past the end and falls back to the last token.
  const struct {
    int32_t pos;
    bool atEnd;
    TRegexTreeToken* expected;
  } cases[] = {
      {0, false, ab}, {0, true, ab},  {2, false, ab},  {4, true, ab},  {4, false, g},  {6, false, cd},
      {8, true, cd},  {10, true, cd}, {11, false, g},  {11, true, g},  {12, true, g},  {12, false, e},
      {14, true, e},  {14, false, e}, {20, false, e},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " atEnd " << c.atEnd);
    EXPECT_EQ(tree.TokenAt(c.pos, c.atEnd), c.expected);
  }
}

// The invalid token is nested and the unknown one stands at top level, yet the nested one comes
// first in the text. The search therefore has to enter a group's children before it goes on to the
// group's next sibling.
TEST(RegexTreeTest, FirstErrorInDocumentOrderAndTooLong) {
  TRegexTree tree(true);
  TRegexTreeToken* g = AppendGroup(tree, nullptr, {6, 0}, 1);
  AppendLiteral(tree, g);
  TRegexTreeToken* inner = Append(tree, g, rttInvalid, {2, 13});
  Append(tree, nullptr, rttUnknown, {2, 9});
  EXPECT_EQ(tree.FirstError(), inner);
  g->TokenType = rttIncomplete;
  EXPECT_EQ(tree.FirstError(), g);  // a token before its children
  TRegexTreeToken* last = Append(tree, nullptr, rttTooLong, {2, 9});
  // The count is set by hand to test the limit without building that many tokens. Exactly
  // kMaxTokens is still allowed and the normal search finds g. One more makes the tree too long,
  // and the current token is reported even though g is an earlier error.
  tree.TokenCount = TRegexTree::kMaxTokens;
  EXPECT_EQ(tree.FirstError(), g);
  tree.TokenCount = TRegexTree::kMaxTokens + 1;
  EXPECT_EQ(tree.FirstError(), last);
}

TEST(RegexTreeTest, ModeModifiersAtTokens) {
  // (?i)a|b(?i-i)c(?m:d)e
  TRegexTree tree(true);
  // The options start switched off, so a setting that is found on at a token must come from a
  // modifier in the tree.
  tree.Options = std::make_unique<TRegexOptions>(false, false, false);
  tree.Options->MultiLine = false;
  AppendModifier(tree, nullptr, 158, {kI});
  TRegexTreeToken* a = AppendLiteral(tree, nullptr);
  AppendAlternation(tree, nullptr);
  TRegexTreeToken* b = AppendLiteral(tree, nullptr);
  // Letters are applied from left to right: the first turns the mode on, the minus makes the
  // following letters turn modes off, and the last letter then turns it off again. The last
  // setting counts, hence 0 at c.
  AppendModifier(tree, nullptr, 160, {kI, kMinus, kI});
  TRegexTreeToken* c = AppendLiteral(tree, nullptr);
  // The letters are children of the span and so is d, appended behind them. The query at d meets
  // the letters as earlier siblings, while e stands outside the span and gets the option values.
  TRegexTreeToken* span = AppendModifier(tree, nullptr, 161, {kM, kS});
  TRegexTreeToken* d = AppendLiteral(tree, span);
  TRegexTreeToken* e = AppendLiteral(tree, nullptr);
  EXPECT_EQ(tree.CaseInsensitiveAt(a), 1);
  EXPECT_EQ(tree.CaseInsensitiveAt(b), 1);  // also across the alternation
  EXPECT_EQ(tree.CaseInsensitiveForToken(b), 1);
  EXPECT_EQ(tree.CaseInsensitiveAt(c), 0);  // (?i-i) ends off
  EXPECT_TRUE(tree.MultiLineAt(d));
  EXPECT_TRUE(tree.DotAllAt(d));
  EXPECT_FALSE(tree.MultiLineAt(e));  // a span affects only its content
  EXPECT_FALSE(tree.DotAllAt(e));
  EXPECT_FALSE(tree.FreeSpacingAt(e));
  EXPECT_EQ(tree.CaseInsensitiveAt(nullptr), 0);
}

// The second round is the one that shows the letter at work: there each option starts opposite to
// its reset value. In the first round the options already equal the reset values, and the letter
// must leave them so. Multi-line is the odd one out, because its reset value is on.
TEST(RegexTreeTest, ResetLetterGivesEachOptionsResetValue) {
  for (bool option : {false, true}) {
    TRegexTree tree(true);
    tree.Options = std::make_unique<TRegexOptions>(option, option, option);
    tree.Options->MultiLine = !option;
    tree.Options->ExplicitCapture = option;
    AppendModifier(tree, nullptr, 160, {kReset});
    TRegexTreeToken* x = AppendLiteral(tree, nullptr);
    EXPECT_TRUE(tree.MultiLineAt(x));
    EXPECT_FALSE(tree.DotAllAt(x));
    EXPECT_EQ(tree.CaseInsensitiveAt(x), 0);
    EXPECT_FALSE(tree.FreeSpacingAt(x));
    EXPECT_FALSE(tree.ExplicitCaptureAt(x));
  }
  // Letters after the reset in the same group win, as the last setting.
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  AppendModifier(tree, nullptr, 160, {kReset, kX, kN});
  TRegexTreeToken* y = AppendLiteral(tree, nullptr);
  EXPECT_TRUE(tree.FreeSpacingAt(y));
  EXPECT_TRUE(tree.ExplicitCaptureAt(y));
}

// A setting made inside a group starts at the modifier and ends with the group: a stands before
// it, b behind it, and c outside the group.
TEST(RegexTreeTest, ModifierInsideGroupAppliesToFollowingTokensOfThatGroupOnly) {
  // (a(?i)b)c, and a modifier letter in error is passed over
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  TRegexTreeToken* g = AppendGroup(tree, nullptr, {6, 0}, 1);
  TRegexTreeToken* a = AppendLiteral(tree, g);
  TRegexTreeToken* m = AppendModifier(tree, g, 160, {162, kI});
  // FirstChild is the token for letter 162, as the letters are appended in order. An error in it
  // must not stop the valid letter behind it from taking effect.
  m->FirstChild->TokenType = rttInvalid;
  TRegexTreeToken* b = AppendLiteral(tree, g);
  TRegexTreeToken* c = AppendLiteral(tree, nullptr);
  EXPECT_EQ(tree.CaseInsensitiveAt(a), 0);
  EXPECT_EQ(tree.CaseInsensitiveAt(b), 1);
  EXPECT_EQ(tree.CaseInsensitiveAt(c), 0);
}

// Passing false builds a replacement tree instead of a regex tree. Its case mode is 1 whatever the
// token, even null, where a regex tree with the option off gives 0.
TEST(RegexTreeTest, ReplacementTreeIsAlwaysCaseMode1) {
  TRegexTree tree(false);
  tree.Options = std::make_unique<TRegexOptions>();
  TRegexTreeToken* t = AppendLiteral(tree, nullptr);
  EXPECT_EQ(tree.CaseInsensitiveAt(t), 1);
  EXPECT_EQ(tree.CaseInsensitiveAt(nullptr), 1);
}

// The outcome depends on the replacement argument and not on the kind of tree, so the same table
// runs for both kinds.
TEST(RegexTreeTest, CheckBackRef) {
  for (bool isRegex : {true, false}) {
    TRegexTree tree(isRegex);
    AppendGroup(tree, nullptr, {6, 0}, 1);
    AppendGroup(tree, nullptr, {6, 32}, 2, u"Word");
    // A name that is not empty decides alone: "Word" passes with number 0, and "nope" fails
    // although group 1 exists. Without a name, the number must lie between 1 and the group count,
    // here 2, and 0 is accepted only in a replacement. Names are compared with case.
    const struct {
      int32_t number;
      const char16_t* name;
      bool replacement, expected;
    } cases[] = {
        {0, u"", true, true},     {0, u"", false, false},   {1, u"", false, true},  {2, u"", true, true},
        {3, u"", true, false},    {-1, u"", true, false},   {0, u"Word", false, true},
        {0, u"word", false, false}, {1, u"nope", true, false},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(tree.CheckBackRef(c.number, c.name, c.replacement), c.expected)
          << c.number << " replacement " << c.replacement;
    }
  }
}

TEST(RegexTreeTest, DuplicateNames) {
  // (?|(?<n>a)|(?<n>b))(?<m>c)(?<m>d): n twice with one number, m with two numbers.
  TRegexTree tree(true);
  // Both groups named n stand in alternatives of this group and share number 1. That makes the
  // name a duplicate, but not one with different numbers.
  TRegexTreeToken* reset = AppendGroup(tree, nullptr, {6, 67});
  AppendGroup(tree, reset, {6, 32}, 1, u"n");
  AppendAlternation(tree, reset);
  AppendGroup(tree, reset, {6, 32}, 1, u"n");
  AppendGroup(tree, nullptr, {6, 32}, 2, u"m");
  AppendGroup(tree, nullptr, {6, 34}, 3, u"m");
  AppendGroup(tree, nullptr, {6, 37}, 4, u"o");
  EXPECT_TRUE(tree.IsDuplicateName(u"n"));
  EXPECT_FALSE(tree.IsDuplicateNameDifferentNumber(u"n"));
  EXPECT_TRUE(tree.IsDuplicateName(u"m"));
  EXPECT_TRUE(tree.IsDuplicateNameDifferentNumber(u"m"));
  EXPECT_FALSE(tree.IsDuplicateName(u"o"));
  EXPECT_FALSE(tree.IsDuplicateName(u"N"));
  EXPECT_TRUE(tree.HasDuplicateNames());
  EXPECT_TRUE(tree.HasNamedGroups());

  // Names that differ only in case are two names, not a duplicate.
  TRegexTree unique(true);
  AppendGroup(unique, nullptr, {6, 32}, 1, u"a");
  AppendGroup(unique, nullptr, {6, 32}, 2, u"A");
  EXPECT_FALSE(unique.HasDuplicateNames());
}

// HasDot and HasLineAnchors report only tokens whose meaning is still open to the option. A
// leading modifier settles it up to the next alternation here, unlike CaseInsensitiveAt, which
// carries a setting across the alternation.
TEST(RegexTreeTest, DotAndLineAnchorsDependOnModifiers) {
  // (?s).|.  : the leading (?s) fixes dot-all for the first alternative only.
  TRegexTree tree(true);
  AppendModifier(tree, nullptr, 158, {kS});
  Append(tree, nullptr, rttToken, {1, 0});
  EXPECT_FALSE(tree.HasDot());
  AppendAlternation(tree, nullptr);
  Append(tree, nullptr, rttToken, {1, 0});
  EXPECT_TRUE(tree.HasDot());
  EXPECT_FALSE(tree.HasLineAnchors());

  // A dot inside a group is found; a caret fixed by (?m) is not.
  TRegexTree t2(true);
  TRegexTreeToken* g = AppendGroup(t2, nullptr, {6, 31});
  AppendModifier(t2, g, 160, {kM});
  Append(t2, g, rttToken, {5, 0});
  EXPECT_FALSE(t2.HasLineAnchors());
  // The modifier in the first group ended with that group, so the {5, 1} token in this one is open
  // to the option again and counts.
  TRegexTreeToken* g2 = AppendGroup(t2, nullptr, {6, 0}, 1);
  Append(t2, g2, rttToken, {1, 0});
  Append(t2, g2, rttToken, {5, 1});
  EXPECT_TRUE(t2.HasDot());
  EXPECT_TRUE(t2.HasLineAnchors());
}

TEST(RegexTreeTest, AnchorsAtTheEdges) {
  // The first two rows hold as edges even with multi-line on. The pair {5, 0} and {5, 1} counts
  // only while multi-line is off, since it could otherwise match at inner line breaks. In the last
  // two rows the first token is no start anchor, so only the end holds.
  const struct {
    TRegexAspect first, last;
    bool multiLine, starts, ends;
  } cases[] = {
      {{5, 4}, {5, 12}, true, true, true},   {{5, 6}, {5, 13}, true, true, true},
      {{5, 0}, {5, 1}, false, true, true},  {{5, 0}, {5, 1}, true, false, false},
      {{5, 8}, {5, 10}, true, false, true}, {{2, 9}, {5, 11}, false, false, true},
  };
  for (const auto& c : cases) {
    TRegexTree tree(true);
    tree.Options = std::make_unique<TRegexOptions>();
    tree.Options->MultiLine = c.multiLine;
    // Leading whitespace must be passed over, or no row would start with an anchor.
    Append(tree, nullptr, rttWhitespace, {2, 9});
    Append(tree, nullptr, rttToken, c.first);
    AppendLiteral(tree, nullptr);
    Append(tree, nullptr, rttToken, c.last);
    Append(tree, nullptr, rttToken, {8, 0});  // a trailing comment is passed over
    EXPECT_EQ(tree.StartsWithAnchor(), c.starts);
    EXPECT_EQ(tree.EndsWithAnchor(), c.ends);
  }
  // The caret answers to the multi-line modifier letter too: (?^) turns it on.
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  tree.Options->MultiLine = false;
  TRegexTreeToken* caret = Append(tree, nullptr, rttToken, {5, 0});
  EXPECT_FALSE(tree.MultiLineAt(caret));
  EXPECT_TRUE(tree.StartsWithAnchor());
}

TEST(RegexTreeTest, CanMatchZeroLength) {
  // Each step appends one token or one small group at top level, so a row can spell its pattern as
  // a short list.
  enum Step { Lit, Star, Plus, Alt, Anchor, Keep, Look, Empty, GroupLit, GroupOpt, Comment, Mod };
  // One alternative that can be empty is enough, so "a|" and "(a)|(a?)" are true. Within an
  // alternative, one token that needs a character makes it false, as the b in "(a?)b" does. \K
  // restarts the reported match, so only what follows it counts: "a\K" is true and "a\Kb" false.
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool expected;
  } cases[] = {
      {"a", {Lit}, false},
      {"a*", {Lit, Star}, true},
      {"a+", {Lit, Plus}, false},
      {"a|", {Lit, Alt}, true},
      {"|a", {Alt, Lit}, true},
      {"a|b", {Lit, Alt, Lit}, false},
      {"^$", {Anchor, Anchor}, true},
      {"a\\K", {Lit, Keep}, true},
      {"a\\Kb", {Lit, Keep, Lit}, false},
      {"(?=a)", {Look}, true},
      {"()", {Empty}, true},
      {"(a)", {GroupLit}, false},
      {"(a?)", {GroupOpt}, true},
      {"(a?)b", {GroupOpt, Lit}, false},
      {"# (?i)", {Comment, Mod}, true},
      {"(a)|(a?)", {GroupLit, Alt, GroupOpt}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRegexTree tree(true);
    for (Step s : c.steps) {
      switch (s) {
        case Lit: AppendLiteral(tree, nullptr); break;
        // A maximum of -1 means no upper limit.
        case Star: AppendQuantifier(tree, nullptr, 0, 0, -1); break;
        case Plus: AppendQuantifier(tree, nullptr, 1, 1, -1); break;
        case Alt: AppendAlternation(tree, nullptr); break;
        case Anchor: Append(tree, nullptr, rttToken, {5, 0}); break;
        case Keep: Append(tree, nullptr, rttToken, {8, 3}); break;
        // The inner call runs first and returns the new group, which then becomes the literal's
        // parent.
        case Look: AppendLiteral(tree, AppendGroup(tree, nullptr, {6, 74})); break;
        case Empty: AppendGroup(tree, nullptr, {6, 0}, 1); break;
        case GroupLit: AppendLiteral(tree, AppendGroup(tree, nullptr, {6, 0}, 1)); break;
        // The quantifier goes inside the group, behind the literal, so the group itself is not
        // optional but its content is. The braces are needed because a later case label may not
        // jump over the initialization of g.
        case GroupOpt: {
          TRegexTreeToken* g = AppendGroup(tree, nullptr, {6, 0}, 1);
          AppendLiteral(tree, g);
          AppendQuantifier(tree, g, 2, 0, 1);
          break;
        }
        case Comment: Append(tree, nullptr, rttToken, {8, 0}); break;
        case Mod: AppendModifier(tree, nullptr, 160, {kI}); break;
      }
    }
    EXPECT_EQ(tree.CanMatchZeroLength(), c.expected);
  }
}

TEST(RegexTreeTest, CaptureZeroLengthAndQuantifierCounts) {
  TRegexTree empty(true);
  AppendGroup(empty, nullptr, {6, 0}, 1);
  EXPECT_TRUE(empty.HasCaptureZeroLength());

  TRegexTree optional(true);
  TRegexTreeToken* g = AppendGroup(optional, nullptr, {6, 0}, 1);
  AppendLiteral(optional, g);
  // The star stands inside the group, so the capture can be empty although it holds a literal.
  AppendQuantifier(optional, g, 0, 0, -1);
  EXPECT_TRUE(optional.HasCaptureZeroLength());
  EXPECT_FALSE(optional.HasMultipleQuantifiers());
  AppendQuantifier(optional, nullptr, 13, 0, 0);  // a lazy suffix is not a repeating quantifier
  EXPECT_FALSE(optional.HasMultipleQuantifiers());
  // The search covers the list that starts at the given token. From the root it reaches the lazy
  // suffix at top level; from the group's first child it sees only the group's own content.
  EXPECT_TRUE(optional.HasLazyQuantifier(optional.Root.get()));
  EXPECT_FALSE(optional.HasLazyQuantifier(g->FirstChild.get()));
  // This is the second repeating quantifier. The first one stands inside the group, so the count
  // runs over all levels.
  AppendQuantifier(optional, nullptr, 1, 1, -1);
  EXPECT_TRUE(optional.HasMultipleQuantifiers());

  TRegexTree solid(true);
  TRegexTreeToken* outer = AppendGroup(solid, nullptr, {6, 0}, 1);
  TRegexTreeToken* inner = AppendGroup(solid, outer, {6, 0}, 2);
  AppendLiteral(solid, inner);
  EXPECT_FALSE(solid.HasCaptureZeroLength());
  EXPECT_FALSE(solid.HasCaptureNonParticipating());
  // Named balancing groups count only with a name.
  TRegexTreeToken* bal = AppendGroup(solid, nullptr, {6, 70});
  EXPECT_FALSE(solid.HasCaptureZeroLength());
  // Only the name changes between the two checks, so it alone makes the empty group count.
  bal->GroupName = u"b";
  EXPECT_TRUE(solid.HasCaptureZeroLength());
}

// The search runs backwards from the current token, here the whitespace inside the group. Nothing
// significant precedes it there, so without climbing the result is nullptr, and with climbing it
// is the enclosing group. Once a top-level token is current, the group is a plain earlier sibling
// and no climb is needed.
TEST(RegexTreeTest, LastSignificantTokenClimbsOnlyWhenAsked) {
  TRegexTree tree(true);
  TRegexTreeToken* a = AppendLiteral(tree, nullptr);
  TRegexTreeToken* g = AppendGroup(tree, nullptr, {6, 0}, 1);
  Append(tree, g, rttWhitespace, {2, 9});
  EXPECT_EQ(tree.LastSignificantToken(false), nullptr);
  EXPECT_EQ(tree.LastSignificantToken(true), g);
  Append(tree, nullptr, rttToken, {8, 1});
  EXPECT_EQ(tree.LastSignificantToken(false), g);
  (void)a;
}

// 25,000 nested groups, each open: "(((((...". Every walk must finish without
// exhausting the stack, and freeing the tree must not recurse either.
TEST(RegexTreeTest, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 25000;
  auto tree = std::make_unique<TRegexTree>(true);
  tree->Options = std::make_unique<TRegexOptions>();
  TRegexTreeToken* parent = nullptr;
  TRegexTreeToken* innermost = nullptr;
  for (int i = 1; i <= kDepth; ++i) {
    // Each open parenthesis takes two positions and its group runs to the end of the text, so
    // group i starts at 2 * (i - 1) and encloses all later ones.
    TRegexTreeToken* g = testing::Append(*tree, parent, rttIncomplete, {6, 0}, 2 * (i - 1), 2 * kDepth);
    g->OpenLength = 2;
    g->GroupNumber = i;
    g->Depth = i - 1;
    parent = innermost = g;
  }
  tree->GroupCount = kDepth;
  TRegexTreeToken* ref = Append(*tree, innermost, rttToken, {6, 15});
  // Counting back starts at the enclosing group as -1, so -25,000 leads to the outermost one, the
  // root.
  ref->GroupNumber = -kDepth;
  Append(*tree, innermost, rttToken, {6, 3})->GroupNumber = 7;
  TRegexTreeToken* dot = Append(*tree, innermost, rttToken, {1, 0});
  AppendQuantifier(*tree, innermost, 1, 1, -1);

  EXPECT_EQ(tree->GroupByNumber(kDepth), innermost);
  EXPECT_EQ(tree->GroupByNumber(kDepth + 1), nullptr);
  EXPECT_EQ(tree->Root->FindGroupByName(u"x"), nullptr);
  EXPECT_EQ(ref->FindGroupBackward(), tree->Root.get());
  EXPECT_EQ(tree->Root->FindGroupForward(), tree->Root->FirstChild.get());
  // The innermost content is a dot repeated at least once, so a character is needed however deep
  // it stands.
  EXPECT_FALSE(tree->CanMatchZeroLength());
  EXPECT_FALSE(tree->HasCaptureZeroLength());
  EXPECT_FALSE(tree->HasCaptureNonParticipating());
  EXPECT_TRUE(tree->HasDot());
  EXPECT_EQ(tree->FirstError(), tree->Current);  // more than the limit: the current token
  const int32_t count = tree->TokenCount;
  // A count below the limit makes FirstError search the tokens again, and the outermost open group
  // comes first. The real count is put back afterwards.
  tree->TokenCount = 100;
  EXPECT_EQ(tree->FirstError(), tree->Root.get());
  tree->TokenCount = count;
  // Position 49,999 lies in the last parenthesis, which starts at 49,998. The tokens inside that
  // group were appended with positions 0..0 and cannot contain it, so the group is the answer.
  EXPECT_EQ(tree->TokenAt(2 * kDepth - 1, false), dot->Parent);
  EXPECT_TRUE(tree->Root->ContainsNumberedBackref(7));
  EXPECT_FALSE(tree->Root->ContainsNumberedBackref(8));
  EXPECT_EQ(tree->CaseInsensitiveAt(dot), 0);
  EXPECT_FALSE(tree->HasLazyQuantifier(tree->Root.get()));
  int visited = 0;
  TRegexTree::ForEachToken(tree->Root.get(), [&visited](TRegexTreeToken*) { ++visited; });
  // The groups plus the four tokens appended to the innermost one: two references, the dot and its
  // quantifier.
  EXPECT_EQ(visited, kDepth + 4);
  tree.reset();  // frees 25,000 levels

  // The same number of siblings frees without recursion too.
  TRegexTree flat(true);
  // Siblings hang on one another through Next, so freeing each token from within the one before it
  // would nest as deep as the list is long. Append continues from the current token, so building
  // the list does not rescan it.
  for (int i = 0; i < kDepth; ++i) AppendLiteral(flat, nullptr);
  EXPECT_FALSE(flat.CanMatchZeroLength());
  flat.Clear();
}

}  // namespace
}  // namespace vtq
