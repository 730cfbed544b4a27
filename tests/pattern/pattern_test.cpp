/*
 * Tests the pattern object by itself, on token chains linked by hand and without running a
 * matcher. It checks the switches of a new pattern, group numbers and names, the edge tokens that
 * anchoring adds, the recognition of plain literals, and walks over chains. The cloning tests
 * check that pointers between tokens and groups lead into the copy, or into the copy of the
 * pattern that owns a shared group.
 */
#include <gtest/gtest.h>

#include "pattern/pattern.h"
#include "pattern/pattern_builder.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using test::Alternatives;
using test::Ch;
using test::Chain;
using test::Repeat;
using test::Text;

TEST(PatternTest, NewPatternHasGroupZeroOnly) {
  TPattern p;
  ASSERT_NE(p.Groups, nullptr);
  EXPECT_EQ(p.Groups->Number, 0);
  EXPECT_EQ(p.Groups->Name, u"");
  EXPECT_EQ(p.Groups->Next, nullptr);
  // Group 0 has the empty name, yet looking that name up must not find it.
  EXPECT_EQ(p.FindGroupByName(u""), nullptr);
  EXPECT_TRUE(p.CheckEmptyMatch);
  EXPECT_TRUE(p.NoEmptyAfterMatchAtEnd);
  EXPECT_TRUE(p.AdvanceAfterEmpty);
  EXPECT_TRUE(p.AtomicCompactsStack);
  EXPECT_FALSE(p.SkipZeroLength);
}

TEST(PatternTest, GroupsAndNames) {
  TPattern p;
  auto* one = new TPatternGroup(u"year", 1);
  p.AddGroup(one);
  // A local object of this test, so the pattern may only refer to it and must not free it. Adding
  // it twice still counts as one shared group, and an index past the end gives null.
  TPatternGroup other(u"x", 1);
  p.AddSharedGroup(&other);
  p.AddSharedGroup(&other);
  EXPECT_EQ(p.SharedGroupCount(), 1);
  EXPECT_EQ(p.GetSharedGroups(0), &other);
  EXPECT_EQ(p.GetSharedGroups(5), nullptr);
  EXPECT_EQ(p.FindGroupByName(u"year"), one);
  EXPECT_EQ(p.FindGroupByName(u"Year"), nullptr);
  p.AddGroupName(u"yyyy", one);
  EXPECT_EQ(p.FindGroupByName(u"yyyy"), one);
  try {
    // Raises although the name already leads to this very group: a name can be entered once,
    // whatever it points to.
    p.AddGroupName(u"yyyy", one);
    FAIL() << "a duplicate name must raise";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"字符串列表不允许重复项");
  }
}

TEST(PatternTest, AnchorWholeEndsEveryPath) {
  TPattern p;
  TPatternToken* single = Ch(u'a');
  TPatternToken* pairEnd = Ch(u'c');
  // Two paths, "a" and "bc". Each needs an edge token of its own at its end, and exactly one;
  // otherwise one path could still match just a part of the subject.
  p.Start = Alternatives({single, Chain({Ch(u'b'), pairEnd})});
  p.AnchorWhole();
  EXPECT_TRUE(p.Anchored);
  ASSERT_NE(single->Next, nullptr);
  EXPECT_EQ(single->Next->Kind, tkSubjectEdge);
  EXPECT_FALSE(single->Next->Backward);
  ASSERT_NE(pairEnd->Next, nullptr);
  EXPECT_EQ(pairEnd->Next->Kind, tkSubjectEdge);
  EXPECT_EQ(single->Next->Next, nullptr);
  EXPECT_EQ(pairEnd->Next->Next, nullptr);

  TPattern empty;
  // Without any tokens there is no end to append to, so the edge token becomes Start itself.
  empty.AnchorWhole();
  ASSERT_NE(empty.Start, nullptr);
  EXPECT_EQ(empty.Start->Kind, tkSubjectEdge);
}

TEST(PatternTest, IsLiteral) {
  struct Case {
    const char* name;
    TPatternToken* start;
    // Passed to IsLiteral by reference, so it goes in and comes back. With `adopt` a caseless
    // literal changes it from 0 to 1; when the answer is no, it keeps its value.
    uint8_t mode;
    bool adopt;
    bool literal;
    uint8_t modeAfter;
    // Compared for literals only. A fixed repeat is written out, so c{3} gives "ccc", while c{1,2}
    // has no single text. Caseless text comes back in lower case: "A" and "BC" give "abc".
    std::u16string text;
  };
  const Case cases[] = {
      {"c{3}", Repeat(Ch(u'c'), 3, 3), 0, false, true, 0, u"ccc"},
      {"c{1,2}", Repeat(Ch(u'c'), 1, 2), 0, false, false, 0, u""},
      {"text and char", Chain({Text(u"ab"), Ch(u'c')}), 0, false, true, 0, u"abc"},
      {"U+0000 char", Chain({Ch(0), Ch(u'x')}), 0, false, true, 0, std::u16string(u"\0x", 2)},
      {"caseless, adopted", Chain({Ch(u'A', 1), Text(u"BC", 1)}), 0, true, true, 1, u"abc"},
      {"caseless, not adopted", Chain({Ch(u'A', 1), Text(u"BC", 1)}), 0, false, false, 0, u""},
      {"mixed case modes", Chain({Ch(u'A', 1), Ch(u'b')}), 1, true, false, 1, u""},
      {"alternative", Alternatives({Ch(u'a'), Ch(u'b')}), 0, false, false, 0, u""},
      {"negated char", TPatternToken::CreateChar(u'a', 0, true), 0, false, false, 0, u""},
      {"class", TPatternToken::CreateCharClass(CharSetDigit(), false), 0, false, false, 0, u""},
      {"anchor", Chain({Ch(u'a'), TPatternToken::CreateAnchor(4)}), 0, false, false, 0, u""},
  };
  for (const Case& c : cases) {
    TPattern p;
    p.Start = c.start;
    uint8_t mode = c.mode;
    EXPECT_EQ(p.IsLiteral(mode, c.adopt), c.literal) << c.name;
    EXPECT_EQ(mode, c.modeAfter) << c.name;
    if (c.literal) {
      EXPECT_EQ(p.LiteralText(), c.text) << c.name;
    }
  }
  TPattern withPost;
  withPost.Start = Ch(u'a');
  // Start alone would be a literal; the chain in PostMatch is what rules it out.
  withPost.PostMatch = TPatternToken::CreateAnchor(1);
  uint8_t mode = 0;
  EXPECT_FALSE(withPost.IsLiteral(mode, true));
  TPattern none;
  EXPECT_FALSE(none.IsLiteral(mode, true));
}

TEST(PatternTest, CloneIsIndependent) {
  TPattern p;
  auto* g1 = new TPatternGroup(u"w", 1);
  p.AddGroup(g1);
  TPatternToken* cap = TPatternToken::CreateGroup(TPatternToken::CreateCharClass(CharSetWord(), false), false, false);
  cap->CaptureGroup = g1;
  g1->Token = cap;
  p.Start = Chain({cap, TPatternToken::CreateBackref(g1, 0)});
  p.PostMatch = TPatternToken::CreateAnchor(1);
  p.ExtraChains.push_back(Ch(u'e'));
  p.LongestMatch = true;
  p.SearchStartIsEdge = true;
  p.AtomicCompactsStack = false;
  p.Anchored = true;
  p.AddGroupName(u"alias", g1);

  int events = 0;
  std::unique_ptr<TPattern> c(p.Clone(nullptr, nullptr, [&events](const TPatternToken*, TPatternToken*) { ++events; }));
  // One call for each copied token: the group, the class inside it, the back reference, the
  // post-match anchor and the character of the extra chain.
  EXPECT_EQ(events, 5);
  ASSERT_NE(c->Groups->Next, nullptr);
  TPatternGroup* c1 = c->Groups->Next;
  EXPECT_NE(c1, g1);
  EXPECT_NE(c->Groups, p.Groups);
  EXPECT_EQ(c1->Name, u"w");
  // The links must lead to the copied group from the capture and the back reference, and from the
  // group to its token. One left pointing at g1 would tie the copy to its source.
  EXPECT_EQ(c->Start->CaptureGroup, c1);
  EXPECT_EQ(c1->Token, c->Start);
  EXPECT_EQ(c->Start->Next->BackrefGroup, c1);
  EXPECT_EQ(c->FindGroupByName(u"alias"), c1);
  EXPECT_TRUE(c->LongestMatch);
  EXPECT_TRUE(c->SearchStartIsEdge);
  EXPECT_FALSE(c->AtomicCompactsStack);
  EXPECT_TRUE(c->Anchored);
  EXPECT_EQ(c->FirstChars, nullptr);
  EXPECT_FALSE(c->FirstCharsSkip);
  ASSERT_EQ(c->ExtraChains.size(), 1u);
  EXPECT_TRUE(c->ExtraChains[0]->SameAs(p.ExtraChains[0]));
  ASSERT_NE(c->PostMatch, nullptr);
  EXPECT_EQ(c->PostMatch->AnchorKind, 1);

  // captures made in the copy leave the source alone
  PosKVEdit a{}, b{};
  b.Offset = 3;
  c1->OpenCapture(a);
  c1->CloseCapture(b, 0, 0);
  EXPECT_EQ(g1->CaptureCount, 0);
  EXPECT_TRUE(p.CanMatchLineBreak() == c->CanMatchLineBreak());
}

TEST(PatternTest, CloneKeepsFirstCharsAndSharedGroups) {
  TPattern owner;
  auto* shared = new TPatternGroup(u"s", 1);
  owner.AddGroup(shared);
  std::unique_ptr<TPattern> ownerCopy(owner.Clone(nullptr, nullptr));

  TPattern p;
  p.AddSharedGroup(shared);
  p.Start = TPatternToken::CreateBackref(shared, 0);
  p.FirstChars = TPatternChar::CreateRange(u'a', u'c');
  p.FirstCharsSkip = true;
  // The arguments are the owner's groups and those of its copy. With them, references to the
  // shared group are moved to the matching group in ownerCopy and do not lead back to `owner`.
  std::unique_ptr<TPattern> c(p.Clone(owner.Groups, ownerCopy->Groups));
  ASSERT_EQ(c->SharedGroupCount(), 1);
  EXPECT_EQ(c->GetSharedGroups(0), ownerCopy->Groups->Next);
  EXPECT_EQ(c->Start->BackrefGroup, ownerCopy->Groups->Next);
  ASSERT_NE(c->FirstChars, nullptr);
  EXPECT_NE(c->FirstChars, p.FirstChars);
  EXPECT_TRUE(c->FirstChars->Equals(p.FirstChars));
  EXPECT_TRUE(c->FirstCharsSkip);
}

TEST(PatternTest, ChainsCallGroupAndWalkAlternations) {
  TPattern p;
  auto* g1 = new TPatternGroup(u"", 1);
  p.AddGroup(g1);
  p.ExtraChains.push_back(TPatternToken::CreateCall(g1, 0));
  EXPECT_TRUE(p.ChainsCallGroup(g1));
  // Freed by hand, because clearing the vector drops the pointers but not the tokens.
  p.ExtraChains.back()->FreeChain();
  p.ExtraChains.clear();
  p.PostMatch = TPatternToken::CreateCall(g1, 0);
  EXPECT_FALSE(p.ChainsCallGroup(g1));  // the post-match chain is not searched

  TPatternToken* inner = Alternatives({Ch(u'b'), Ch(u'c')});
  TPatternToken* later = Alternatives({Ch(u'd'), Ch(u'e')});
  p.Start = Chain({Ch(u'a'), TPatternToken::CreateGroup(inner, false, false), later});
  std::vector<TPatternToken*> handed;
  // Each alternation is handed over once, by its first branch: the one inside the group, then the
  // one after it. The leading "a" has no alternative and is passed over.
  TPattern::WalkAlternations(p.Start, [&handed](TPatternToken* t) { handed.push_back(t); });
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0], inner);
  EXPECT_EQ(handed[1], later);
}

}  // namespace
}  // namespace vtq
