/*
 * Parses short texts with schemes of one or two layouts and compares the outline, and in some
 * tests the folding ranges, with strings worked out by hand. Each scheme is compiled before its
 * templates, group numbers and switches are set. In an outline, "aa(0,2)" is a node's text with
 * its start and stop. Tests with a table of cases build a new navigator per row, so no scheme or
 * flag carries over.
 */
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "editor/hexide/messages.h"
#include "navigator_fixture.h"
#include "platform/persistent.h"

namespace vtq::test {
namespace {

using Edges = NavigatorTest;

// One node per word; the range by the template's kinds.
TFileNavigatorElement* WordElement(SchemeBuilder& b, TFileNavigatorLayout* L, uint8_t StartKind, uint8_t StopKind) {
  TFileNavigatorElement* e = b.Element(L, u"(?<w>\\w+)");
  b.Compile();
  e->NodeTemplate = b.Template(u"${w}", u"w", u"w");
  e->NodeTemplate->StartKind = StartKind;
  e->NodeTemplate->StopKind = StopKind;
  return e;
}

// At 0 only x* matches, without text, so the next search must begin at 1 or the parse would never
// leave 0. At 1 both elements match and the earlier one, b, wins; the same happens at 2 and 3.
TEST_F(Edges, AnEmptyMatchAtTheSearchStartMovesOnByOneCharacter) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorElement* word = b.Element(top, u"(?<b>b)");
  b.Element(top, u"x*");  // matches empty everywhere
  b.Compile();
  word->NodeTemplate = b.Template(u"${b}", u"b");
  ASSERT_TRUE(Parse("abab"));
  EXPECT_EQ(Outline(result.get()), "b(1,2) b(3,4)");
}

// The words lie at 0..2, 3..5 and 6..8 in a text of 10 characters. With kinds 3 and 4 and no link
// pass, start and stop both stay at the word's end, as in aa(2,2); LinkStarts alone then moves the
// starts to 0. In the last row aa has no sibling before it and starts at its own end.
TEST_F(Edges, LinkPassesMoveStartsAndStops) {
  struct Case {
    bool linkStarts, linkStops;
    uint8_t startKind, stopKind;
    const char* outline;
  } cases[] = {
      {false, false, 3, 4, "aa(2,2) bb(5,5) cc(8,8)"},
      {true, false, 3, 4, "aa(0,2) bb(0,5) cc(0,8)"},      // StartLink 2 at the top level: 0
      {false, true, 0, 4, "aa(0,3) bb(3,6) cc(6,10)"},     // StopLink 1: the next node, the end of the text
      {false, true, 0, 7, "aa(0,10) bb(3,10) cc(6,10)"},   // StopLink 2: the parent's next sibling
      {false, false, 2, 1, "aa(2,2) bb(2,5) cc(5,8)"},     // the previous sibling's Stop
  };
  for (const Case& c : cases) {
    TFileNavigator n;
    SchemeBuilder sb(n);
    WordElement(sb, sb.Layout(u"top"), c.startKind, c.stopKind);
    n.LinkStarts = c.linkStarts;
    n.LinkStops = c.linkStops;
    std::unique_ptr<TFileNavigatorData> got = ParseWith(n, "aa bb cc  ");
    ASSERT_TRUE(got);
    EXPECT_EQ(Outline(got.get()), c.outline) << int(c.startKind) << " " << int(c.stopKind);
  }
}

// NextTemplate gives one match two nodes with the same start: in "[abc] " outer is (0,5) and inner
// (0,4). Only the inner range remains, even though outer does not cover that text.
TEST_F(Edges, FoldingRangesOneStartOnceAndNeverTheWholeText) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorElement* e = b.Element(top, u"(?<s>\\[)(?<m>[^\\]]*)(?<e>\\])");
  b.Compile();
  e->NodeTemplate = b.Template(u"outer", u"s", u"e");
  e->NodeTemplate->FoldRange = true;
  e->NodeTemplate->NextTemplate = b.Template(u"inner", u"s", u"m");
  e->NodeTemplate->NextTemplate->FoldRange = true;
  ASSERT_TRUE(Parse("[abc] "));
  EXPECT_EQ(Folding(), "(0,4)");
  ASSERT_TRUE(Parse("[abc]"));  // (0,5) covers the whole text
  EXPECT_EQ(Folding(), "(0,4)");
  ASSERT_TRUE(Parse(" [abc][d]"));
  EXPECT_EQ(Folding(), "(1,5)(6,8)");
}

// p lies at 0..2 and 6..8, q at 3..5. Kind 0 yields no bare ranges, kind 1 leaves out p because of
// OnlyForKind2, kind 2 takes both. The backward range of q comes out as (5,3), neither swapped nor
// dropped.
TEST_F(Edges, BareFoldingRangesByParseKind) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorElement* p = b.Element(top, u"(?<p>p+)");
  TFileNavigatorElement* q = b.Element(top, u"(?<q>q+)");
  b.Compile();
  for (TFileNavigatorElement* e : {p, q}) {
    e->FoldOnly = true;
    e->FoldPlace = 1;
  }
  p->FoldStartGroup = p->FoldStopGroup = b.G(u"p");
  p->OnlyForKind2 = true;
  q->FoldStartGroup = q->FoldStopGroup = b.G(u"q");
  q->FoldStartKind = 1;  // from the end of the capture ...
  q->FoldPlace = 0;      // ... to its start
  const char* expected[] = {"", "(5,3)", "(0,2)(5,3)(6,8)"};
  for (uint8_t kind = 0; kind < 3; ++kind) {
    ASSERT_TRUE(Parse("pp qq pp", kind));
    EXPECT_EQ(Folding(), expected[kind]) << int(kind);
    EXPECT_EQ(Outline(result.get()), "");
  }
}

// Layout zero is top, the first one built; a parse that strayed into inner would list "inner:cd".
// Each word keeps its own end, whereas a brace closing ab would have moved its stop to 4.
TEST_F(Edges, AReturnWithAnEmptyStackStaysInLayoutZeroAndClosesNothing) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorLayout* inner = b.Layout(u"inner");
  TFileNavigatorElement* ret = b.Element(top, u"(?<r>\\})");
  TFileNavigatorElement* word = b.Element(top, u"(?<w>\\w+)");
  TFileNavigatorElement* other = b.Element(inner, u"(?<o>\\w+)");
  b.Compile();
  ret->SwitchKind = 5;
  ret->SwitchGroup = b.G(u"r");
  word->NodeTemplate = b.Template(u"${w}", u"w", u"w");
  word->NodeTemplate->StopKind = 3;  // the thread's own list: closed by nothing
  other->NodeTemplate = b.Template(u"inner:${o}", u"o");
  ASSERT_TRUE(Parse("ab } cd } ef"));
  EXPECT_EQ(Outline(result.get()), "ab(0,2) cd(5,7) ef(10,12)");
}

// If the event that closes a range never comes, the stop is the end of the text, 3. In "a.a" kind
// 8 closes the first range at 2, where the second match begins.
TEST_F(Edges, RangesStillOnAListStopAtTheEndOfTheText) {
  struct Case {
    uint8_t stopKind;
    bool enter;  // the match enters a layout that never ends
    const char* text;
    const char* outline;
  } cases[] = {
      {9, false, "a..", "a(0,3)"},      // pending at the next match in the layout
      {10, false, "a..", "a(0,1)"},     // pending at the next search: right after the match
      {10, false, "..a", "a(2,3)"},
      {8, false, "a..", "a(0,3)"},      // at the next match in any layout
      {8, false, "a.a", "a(0,2) a(2,3)"},
      {2, true, "a..", "a(0,3)"},       // on the toggle still stacked
      {3, true, "a..", "a(0,3)"},
  };
  for (const Case& c : cases) {
    TFileNavigator n;
    SchemeBuilder sb(n);
    TFileNavigatorLayout* top = sb.Layout(u"top");
    TFileNavigatorLayout* inner = sb.Layout(u"inner");
    TFileNavigatorElement* e = sb.Element(top, u"(?<a>a)");
    // No text here holds a z, so nothing matches in inner and no return closes kinds 2 and 3.
    sb.Element(inner, u"(?<z>z)");
    sb.Compile();
    e->NodeTemplate = sb.Template(u"a", u"a", u"a");
    e->NodeTemplate->StopKind = c.stopKind;
    if (c.enter) {
      e->SwitchKind = 6;
      e->NextLayout = inner;
    }
    std::unique_ptr<TFileNavigatorData> got = ParseWith(n, c.text);
    ASSERT_TRUE(got);
    EXPECT_EQ(Outline(got.get()), c.outline) << int(c.stopKind) << " " << c.text;
  }
}

// The node for x, matched before the brace, is dropped too. What stays is a heading, the matcher's
// message and the name of the layout whose pattern failed.
TEST_F(Edges, APatternFailureLeavesThreeNodes) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorLayout* inner = b.Layout(u"inner body");
  TFileNavigatorElement* open = b.Element(top, u"(?<o>\\{)");
  TFileNavigatorElement* word = b.Element(top, u"(?<w>\\w+)");
  // Without a b, 1000 letters can be split between the two stars in about 500,000 ways from the
  // first position alone, far above the base of 20000 set below.
  b.Element(inner, u"a*a*b");
  b.Compile();
  open->SwitchKind = 2;
  open->SwitchGroup = b.G(u"o");
  open->NextLayout = inner;
  word->NodeTemplate = b.Template(u"${w}", u"w");
  word->NodeTemplate->FoldRange = true;
  inner->Matcher->SearchStepBase = 20000;
  ASSERT_TRUE(Parse("x {" + std::string(1000, 'a')));
  EXPECT_EQ(Outline(result.get()),
            "File navigation scheme error: 你的正则表达式导致灾难性倒退，使它过于复杂，运行直到完成。 inner body");
  EXPECT_EQ(Folding(), "");
}

// A buffer whose stepping fails on request.
class FailingText : public TKVEditorDataUnicodeString {
 public:
  using TKVEditorDataUnicodeString::TKVEditorDataUnicodeString;
  // Atomic because the test sets it on its own thread while the parser's thread calls SkipChars.
  std::atomic<bool> Fail{false};
  void SkipChars(PosKVEdit& Cursor, int32_t Count) override {
    if (Fail.load()) throw EConvertError(u"no step here");
    TKVEditorDataUnicodeString::SkipChars(Cursor, Count);
  }
};

// Offsets count two bytes per character here: ab is (0,4), the semicolon 4..6 and cd (6,10).
TEST_F(Edges, AnExceptionLeavesItsClassAndMessage) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorElement* word = b.Element(top, u"(?<w>\\w+)");
  b.Element(top, u"(?=;)");  // an empty match: the parse steps on
  b.Compile();
  word->NodeTemplate = b.Template(u"${w}", u"w");
  word->NodeTemplate->FoldRange = true;
  texts.push_back(std::make_unique<FailingText>(u"ab;cd"));
  auto* text = static_cast<FailingText*>(texts.back().get());
  ASSERT_TRUE(ParseText(text));
  EXPECT_EQ(Outline(result.get()), "ab(0,4) cd(6,10)");
  EXPECT_EQ(Folding(), "(0,4)(6,10)");
  text->Fail = true;
  ASSERT_TRUE(ParseText(text));
  EXPECT_EQ(Outline(result.get()), "File navigation scheme error: EConvertError no step here");
  // These ranges are left from the first parse: (6,10) belongs to cd, behind the failing step.
  // Only the outline was replaced.
  EXPECT_EQ(Folding(), "(0,4)(6,10)");
  EXPECT_EQ(ExceptionClassName(Exception(u"x")), u"Exception");
}

// In ab the group bang captures nothing, so the start becomes the match's start, 0, and the stop
// equals it. In cd! it captures 5..6.
TEST_F(Edges, MissingGroupsGiveTheMatchStartAndTheRangeStart) {
  TFileNavigatorLayout* top = b.Layout(u"top");
  TFileNavigatorElement* e = b.Element(top, u"(?<w>\\w+)(?<bang>!)?");
  b.Compile();
  e->NodeTemplate = b.Template(u"${w}", u"bang", u"bang");
  ASSERT_TRUE(Parse("ab cd!"));
  EXPECT_EQ(Outline(result.get()), "ab(0,0) cd(5,6)");
}

// Layouts that enter and leave each other without consuming text.
TEST_F(Edges, ParsesEndWhenLayoutsSwitchOnEmptyMatches) {
  struct Case {
    const char* name;
    uint8_t backKind;  // how the second layout's element goes on: enter or return
    bool missingGroup;
  } cases[] = {{"enter each other", 6, false}, {"enter and return", 4, false}, {"return at -1", 5, true}};
  for (const Case& c : cases) {
    TFileNavigator n;
    SchemeBuilder sb(n);
    TFileNavigatorLayout* one = sb.Layout(u"one");
    TFileNavigatorLayout* two = sb.Layout(u"two");
    // Matches in front of an x without consuming it and wins over word, which comes later. On a
    // and b the lookahead fails and word gets its turn.
    TFileNavigatorElement* go = sb.Element(one, u"(?=x)(?<g>y)?");
    TFileNavigatorElement* word = sb.Element(one, u"(?<w>\\w)");
    // Sends the parse back at the same position, so the two layouts would alternate at 0 forever
    // if nothing broke the cycle.
    TFileNavigatorElement* back = sb.Element(two, u"(?=x)(?<k>y)?");
    sb.Compile();
    go->SwitchKind = 1;
    go->SwitchGroup = sb.G(u"g");  // never captures: the search start stays
    go->NextLayout = two;
    back->SwitchKind = c.backKind;
    back->SwitchGroup = sb.G(c.missingGroup ? u"k" : u"g");
    back->NextLayout = one;
    word->NodeTemplate = sb.Template(u"${w}", u"w");
    std::unique_ptr<TFileNavigatorData> got = ParseWith(n, "xxab");
    ASSERT_TRUE(got) << c.name;
    // The parse must be back in layout one by offset 2, since nothing in two matches a or b.
    EXPECT_EQ(Outline(got.get()), "a(2,3) b(3,4)") << c.name;
  }
}

}  // namespace
}  // namespace vtq::test
