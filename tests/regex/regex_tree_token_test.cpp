/*
 * Checks what a single TRegexTreeToken can tell or change from its place in the tree: its
 * quantifier, alternative, groups, references and character class, plus the linking and merging of
 * tokens. The trees are built by hand, mostly with the helpers, and a test keeps plain pointers to
 * the tokens it asks about. The queries walk from there through siblings, parents or children, so
 * each token must be appended under the right parent and in text order. The tree owns the tokens,
 * and a pointer to one that a merge absorbs must not be used afterwards. Source positions advance
 * by 2 for each character.
 */
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "regex/regex_tree.h"
#include "regex_tree_test_util.h"

namespace vtq {
namespace {

using testing::Append;
using testing::AppendAlternation;
using testing::AppendGroup;
using testing::AppendLiteral;
using testing::AppendQuantifier;

TEST(RegexTreeTokenTest, QuantifierQueries) {
  struct Case {
    const char* name;
    int index;         // quantifier aspect index, -1: none
    uint8_t type;      // quantifier token type
    int32_t min, max;  // repeat counts
    bool comment;      // a comment stands between the token and the quantifier
    bool found, canRepeat, optional, variable;
  };
  // Repeating needs a maximum above 1 or the unlimited -1, optional means a minimum of 0, and
  // variable means that minimum and maximum differ. So {3} repeats without being variable, and {0}
  // is optional without being variable. An incomplete or invalid quantifier still counts, even
  // with the reversed 3 and 2, but one of unknown type is not found at all.
  const Case cases[] = {
      {"none", -1, rttToken, 0, 0, false, false, false, false, false},
      {"star", 0, rttToken, 0, -1, false, true, true, true, true},
      {"plus", 1, rttToken, 1, -1, false, true, true, false, true},
      {"question", 2, rttToken, 0, 1, false, true, false, true, true},
      {"exact 1", 4, rttToken, 1, 1, false, true, false, false, false},
      {"exact 3", 4, rttToken, 3, 3, false, true, true, false, false},
      {"zero times", 4, rttToken, 0, 0, false, true, false, true, false},
      {"after comment", 3, rttToken, 2, 5, true, true, true, false, true},
      {"incomplete", 3, rttIncomplete, 3, 2, false, true, true, false, true},
      {"invalid", 0, rttInvalid, 0, -1, false, true, true, true, true},
      {"unknown type", 0, rttUnknown, 0, -1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRegexTree tree(true);
    TRegexTreeToken* a = AppendLiteral(tree, nullptr);
    // The comment goes in before the quantifier, so the lookup has to step over it to reach the
    // token it belongs to.
    if (c.comment) Append(tree, nullptr, rttToken, {8, 1});
    TRegexTreeToken* q = nullptr;
    if (c.index >= 0) {
      q = AppendQuantifier(tree, nullptr, c.index, c.min, c.max);
      q->TokenType = c.type;
    }
    EXPECT_EQ(a->Quantifier() != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(a->Quantifier(), q);
    }
    EXPECT_EQ(a->CanRepeat(), c.canRepeat);
    EXPECT_EQ(a->IsOptional(), c.optional);
    EXPECT_EQ(a->IsVariableRepeat(), c.variable);
  }
}

// The separator is no quantifier itself. The lookup goes on behind it, both from the literal in
// front and from the separator.
TEST(RegexTreeTokenTest, SuffixSeparatorForwardsToTheQuantifierBehindIt) {
  TRegexTree tree(true);
  TRegexTreeToken* a = AppendLiteral(tree, nullptr);
  TRegexTreeToken* sep = Append(tree, nullptr, rttToken, {3, 41});
  TRegexTreeToken* q = AppendQuantifier(tree, nullptr, 0, 0, -1);
  EXPECT_EQ(a->Quantifier(), q);
  EXPECT_EQ(sep->Quantifier(), q);
  // A separator with nothing behind it gives no quantifier.
  TRegexTree lone(true);
  TRegexTreeToken* b = AppendLiteral(lone, nullptr);
  Append(lone, nullptr, rttToken, {3, 41});
  EXPECT_EQ(b->Quantifier(), nullptr);
}

// The token that is asked to merge survives and takes over the range of its literal neighbours on
// both sides: 6..10, 10..14 and 14..18 become 6..18. Its text is then the source from character 3
// up to 9. The group and the {5, 1} token are no literals and bound the run.
TEST(RegexTreeTokenTest, MergeLiteralsJoinsThreeNeighbours) {
  // "(ab)" "cd" "ef" "gh": three literal runs after a group, merged from the middle.
  TKVEditorDataUnicodeString src(u"(x)abcdefgh");
  TRegexTree tree(true);
  TRegexTreeToken* g = Append(tree, nullptr, rttToken, {6, 0}, 0, 6);
  TRegexTreeToken* l1 = Append(tree, nullptr, rttLiteral, {2, 9}, 6, 10);
  TRegexTreeToken* mid = Append(tree, nullptr, rttToken, {2, 4}, 10, 14);
  TRegexTreeToken* l3 = Append(tree, nullptr, rttLiteral, {2, 9}, 14, 18);
  TRegexTreeToken* after = Append(tree, nullptr, rttToken, {5, 1}, 18, 22);
  (void)l1;
  (void)l3;
  // The current token is set to one that the merge absorbs. The merge must move it to the
  // surviving token, or the tree would keep a pointer to a token no longer in it.
  tree.Current = l3;
  mid->MergeLiterals(tree, src);
  EXPECT_EQ(mid->TokenType, rttLiteral);
  EXPECT_EQ(mid->StartPos, 6);
  EXPECT_EQ(mid->EndPos, 18);
  EXPECT_EQ(mid->Text, u"abcdef");
  EXPECT_EQ(g->Next.get(), mid);
  EXPECT_EQ(mid->Prev, g);
  EXPECT_EQ(mid->Next.get(), after);
  EXPECT_EQ(after->Prev, mid);
  EXPECT_EQ(tree.Current, mid);  // the current token was absorbed, with a token after it
  EXPECT_EQ(tree.Root.get(), g);
}

// The first token of a list is held by the tree's Root or by the parent's FirstChild rather than
// by a previous sibling. When it is absorbed, that owner has to take over the surviving token, and
// the survivor's Prev becomes null.
TEST(RegexTreeTokenTest, MergeLiteralsAtTheHeadOfListsMovesOwnership) {
  TKVEditorDataUnicodeString src(u"abcd(efgh)");
  TRegexTree tree(true);
  Append(tree, nullptr, rttLiteral, {2, 9}, 0, 4);
  TRegexTreeToken* second = Append(tree, nullptr, rttToken, {2, 4}, 4, 8);
  tree.Current = second;
  second->MergeLiterals(tree, src);
  EXPECT_EQ(tree.Root.get(), second);
  EXPECT_EQ(second->Prev, nullptr);
  EXPECT_EQ(second->Text, u"abcd");
  EXPECT_EQ(tree.Current, second);

  // The same inside a group: the group's first child becomes the merged token.
  TRegexTreeToken* g = Append(tree, nullptr, rttToken, {6, 0}, 8, 20);
  Append(tree, g, rttLiteral, {2, 9}, 10, 14);
  TRegexTreeToken* inner = Append(tree, g, rttToken, {2, 4}, 14, 18);
  // An empty literal, 18..18, is absorbed as well. It adds no text but must leave the list, so
  // that nothing follows the merged token.
  Append(tree, g, rttLiteral, {2, 9}, 18, 18);
  inner->MergeLiterals(tree, src);
  EXPECT_EQ(g->FirstChild.get(), inner);
  EXPECT_EQ(inner->Next, nullptr);
  EXPECT_EQ(inner->Parent, g);
  EXPECT_EQ(inner->Text, u"efgh");
  EXPECT_EQ(inner->StartPos, 10);
}

// The inner text is what remains between the two delimiter lengths: 0 + 6 up to 16 - 2 gives
// 6..14, the characters 3 to 6. With lengths 10 and 8 the stretch would run from 10 back to 8, and
// the result is empty text instead of a negative length.
TEST(RegexTreeTokenTest, LoadInnerTextBetweenDelimiters) {
  TKVEditorDataUnicodeString src(u"(?#note)");
  TRegexTree tree(true);
  TRegexTreeToken* c = Append(tree, nullptr, rttToken, {8, 1}, 0, 16);
  c->OpenLength = 6;
  c->CloseLength = 2;
  c->LoadInnerText(src);
  EXPECT_EQ(c->Text, u"note");
  c->OpenLength = 10;
  c->CloseLength = 8;  // reversed stretch
  c->LoadInnerText(src);
  EXPECT_EQ(c->Text, u"");
}

// AddSibling inserts directly behind the token it is called on, and NewChild puts the new token in
// front of the existing children. To append at the end of a list, a caller must therefore first go
// to its last token, as the Append helper does.
TEST(RegexTreeTokenTest, BuildingLinksSiblingsAndChildren) {
  TRegexTree tree(true);
  TRegexTreeToken* a = tree.NewRootToken();
  TRegexTreeToken* c = a->AddSibling();
  TRegexTreeToken* b = a->AddSibling();  // inserted between a and c
  EXPECT_EQ(a->Next.get(), b);
  EXPECT_EQ(b->Next.get(), c);
  EXPECT_EQ(c->Prev, b);
  EXPECT_EQ(b->Prev, a);
  TRegexTreeToken* k2 = b->NewChild();
  TRegexTreeToken* k1 = b->NewChild();  // goes in front, keeping the list
  EXPECT_EQ(b->FirstChild.get(), k1);
  EXPECT_EQ(k1->Next.get(), k2);
  EXPECT_EQ(k2->Prev, k1);
  EXPECT_EQ(k1->Parent, b);
  // The new sibling takes its parent from the token it was added to, so it counts b as an ancestor
  // but not a, which is only b's sibling.
  TRegexTreeToken* k3 = k2->AddSibling();
  EXPECT_EQ(k3->Parent, b);
  EXPECT_TRUE(k3->HasAncestor(b));
  EXPECT_FALSE(k3->HasAncestor(a));
}

// Relative references count groups by where they open, not by their numbers. Going back from
// inside g1, the nearest is g2, then g1 itself as the enclosing group, and a third does not exist.
// From inside g2, -1 is g2 itself.
TEST(RegexTreeTokenTest, RelativeReferencesFindTheirGroups) {
  // (a(b)\k<-1>)(c)\g+1 ... built as: g1( a g2( b ) ref-1 ) g3( c ) ref+1 g4() g5()
  TRegexTree tree(true);
  TRegexTreeToken* g1 = AppendGroup(tree, nullptr, {6, 0}, 1);
  AppendLiteral(tree, g1);
  TRegexTreeToken* g2 = AppendGroup(tree, g1, {6, 0}, 2);
  AppendLiteral(tree, g2);
  TRegexTreeToken* inG2 = Append(tree, g2, rttToken, {6, 15});
  inG2->GroupNumber = -1;
  TRegexTreeToken* back1 = Append(tree, g1, rttToken, {6, 15});
  back1->GroupNumber = -1;
  TRegexTreeToken* back2 = Append(tree, g1, rttToken, {6, 15});
  back2->GroupNumber = -2;
  TRegexTreeToken* back3 = Append(tree, g1, rttToken, {6, 15});
  back3->GroupNumber = -3;
  Append(tree, nullptr, rttToken, {6, 31});  // non-capturing: not counted
  TRegexTreeToken* fwd1 = Append(tree, nullptr, rttToken, {6, 115});
  fwd1->GroupNumber = 1;
  TRegexTreeToken* fwd2 = Append(tree, nullptr, rttToken, {6, 115});
  fwd2->GroupNumber = 2;
  // Only two capturing groups open behind this point, so +3 finds none.
  TRegexTreeToken* fwd3 = Append(tree, nullptr, rttToken, {6, 115});
  fwd3->GroupNumber = 3;
  // Its number is 0, yet it is the first group counted forward, because the search goes by kind
  // and position.
  TRegexTreeToken* g3 = AppendGroup(tree, nullptr, {6, 32}, 0, u"n");  // named, no number yet
  TRegexTreeToken* g4 = AppendGroup(tree, nullptr, {6, 0}, 4);

  EXPECT_EQ(inG2->FindGroupBackward(), g2);  // the enclosing group
  EXPECT_EQ(back1->FindGroupBackward(), g2);
  EXPECT_EQ(back2->FindGroupBackward(), g1);
  EXPECT_EQ(back3->FindGroupBackward(), nullptr);
  EXPECT_EQ(fwd1->FindGroupForward(), g3);
  EXPECT_EQ(fwd2->FindGroupForward(), g4);
  EXPECT_EQ(fwd3->FindGroupForward(), nullptr);
}

TEST(RegexTreeTokenTest, GroupLookupByNumberAndName) {
  TRegexTree tree(true);
  TRegexTreeToken* outer = AppendGroup(tree, nullptr, {6, 31});
  TRegexTreeToken* named = AppendGroup(tree, outer, {6, 32}, 1, u"Name");
  TRegexTreeToken* numbered = AppendGroup(tree, named, {6, 0}, 2);
  // A balancing group is found by name although its number is 0.
  TRegexTreeToken* balancing = AppendGroup(tree, outer, {6, 70}, 0, u"bal");
  EXPECT_EQ(outer->FindGroupByNumber(2), numbered);
  EXPECT_EQ(outer->FindGroupByNumber(1), named);
  EXPECT_EQ(outer->FindGroupByNumber(0), nullptr);  // the non-capturing group has number 0
  EXPECT_EQ(outer->FindGroupByName(u"Name"), named);
  EXPECT_EQ(outer->FindGroupByName(u"name"), nullptr);
  EXPECT_EQ(outer->FindGroupByName(u"NAME"), nullptr);
  EXPECT_EQ(outer->FindGroupByName(u"bal"), balancing);
  EXPECT_EQ(numbered->FindGroupByNumber(1), nullptr);  // searches only its own subtree
  EXPECT_EQ(tree.GroupByNumber(2), numbered);
  EXPECT_EQ(tree.GroupByName(u"Name"), named);
  // With an empty name the number decides. The next two calls pass number 7, which no group has,
  // so only the name can find the group, and its case must match.
  EXPECT_EQ(tree.FindGroup(2, u""), numbered);
  EXPECT_EQ(tree.FindGroup(7, u"Name"), named);
  EXPECT_EQ(tree.FindGroup(7, u"name"), nullptr);
}

// The class is built up step by step and queried in between, since the answers depend on what has
// been appended so far.
TEST(RegexTreeTokenTest, ClassItemPredicates) {
  // [^a-z\d] with the class still open at first.
  TRegexTree tree(true);
  TRegexTreeToken* cls = Append(tree, nullptr, rttClassItem, {4, 0});
  // An opening length with no closing length marks the class as still open. Setting CloseLength
  // further down closes it.
  cls->OpenLength = 2;
  EXPECT_TRUE(cls->IsAtClassStart());
  // The negation and the comment behind it do not end the class start. Only the first real item
  // does, here the literal.
  TRegexTreeToken* neg = Append(tree, cls, rttClassItem, {4, 2});
  EXPECT_TRUE(neg->IsAtClassStart());
  TRegexTreeToken* comment = Append(tree, cls, rttToken, {4, 153});
  EXPECT_TRUE(comment->IsAtClassStart());
  TRegexTreeToken* a = Append(tree, cls, rttClassLiteral, {2, 9});
  EXPECT_FALSE(a->IsAtClassStart());
  TRegexTreeToken* hyphen = Append(tree, cls, rttClassItem, {4, 120});
  TRegexTreeToken* z = Append(tree, cls, rttClassLiteral, {2, 9});
  EXPECT_TRUE(a->IsSoleClassItem() == false);
  TRegexTreeToken* rangeEnd = nullptr;
  // The call also hands back the last token of the range. Only the first token is a range start,
  // while all three, the hyphen included, are part of the range.
  EXPECT_TRUE(a->IsRangeStart(rangeEnd));
  EXPECT_EQ(rangeEnd, z);
  EXPECT_FALSE(z->IsRangeStart(rangeEnd));
  EXPECT_TRUE(a->IsPartOfRange());
  EXPECT_TRUE(hyphen->IsPartOfRange());
  EXPECT_TRUE(z->IsPartOfRange());
  TRegexTreeToken* digit = Append(tree, cls, rttClassItem, {4, 8});
  EXPECT_FALSE(digit->IsPartOfRange());
  EXPECT_EQ(digit->FindClassNegation(), neg);
  EXPECT_EQ(cls->FindClassNegation(), neg);
  EXPECT_TRUE(digit->IsInCharClass());
  EXPECT_FALSE(cls->IsInCharClass());
  EXPECT_TRUE(digit->IsInOpenClass() == false);  // a digit item is no container
  EXPECT_TRUE(cls->IsInOpenClass());
  cls->CloseLength = 2;
  EXPECT_FALSE(cls->IsAtClassStart());
  EXPECT_FALSE(cls->IsInOpenClass());

  // A single item after the negation is the sole item.
  TRegexTree one(true);
  // The negation is no item of its own, so the literal behind it is still alone.
  TRegexTreeToken* c2 = Append(one, nullptr, rttClassItem, {4, 0});
  Append(one, c2, rttClassItem, {4, 2});
  TRegexTreeToken* x = Append(one, c2, rttClassLiteral, {2, 9});
  EXPECT_TRUE(x->IsSoleClassItem());
}

// The search runs forward from the token and, at the end of a nested class, goes on in the list
// that holds that class. So b finds the operator behind its own class. From the operator itself
// nothing is found, as the search starts behind the token.
TEST(RegexTreeTokenTest, ClassOperatorSearchClimbsClassContainers) {
  // [a[b]&&c]: the operator follows the nested class's parent item list.
  TRegexTree tree(true);
  TRegexTreeToken* cls = Append(tree, nullptr, rttClassItem, {4, 0});
  TRegexTreeToken* a = Append(tree, cls, rttClassLiteral, {2, 9});
  TRegexTreeToken* nested = Append(tree, cls, rttClassItem, {4, 132});
  TRegexTreeToken* b = Append(tree, nested, rttClassLiteral, {2, 9});
  TRegexTreeToken* op = Append(tree, cls, rttClassItem, {4, 140});
  Append(tree, cls, rttClassLiteral, {2, 9});
  EXPECT_EQ(a->FindClassOperator(), op);
  EXPECT_EQ(b->FindClassOperator(), op);
  EXPECT_EQ(op->FindClassOperator(), nullptr);
}

TEST(RegexTreeTokenTest, AlternativesAndParticipation) {
  // a|(b)?|c
  TRegexTree tree(true);
  TRegexTreeToken* a = AppendLiteral(tree, nullptr);
  AppendAlternation(tree, nullptr);
  TRegexTreeToken* g = AppendGroup(tree, nullptr, {6, 0}, 1);
  TRegexTreeToken* b = AppendLiteral(tree, g);
  AppendQuantifier(tree, nullptr, 2, 0, 1);
  AppendAlternation(tree, nullptr);
  TRegexTreeToken* c = AppendLiteral(tree, nullptr);
  EXPECT_EQ(a->NextAlternative(), g);
  // The quantifier belongs to the same alternative as the group, so the search passes it and the
  // alternation before it returns c.
  EXPECT_EQ(g->NextAlternative(), c);
  EXPECT_EQ(c->NextAlternative(), nullptr);
  EXPECT_TRUE(a->StartsAlternative());
  EXPECT_TRUE(a->EndsAlternative());
  EXPECT_TRUE(g->StartsAlternative());
  EXPECT_FALSE(g->EndsAlternative());  // its quantifier follows
  // The optional quantifier is the reason: the group may be skipped, and its content with it. An
  // alternation at top level alone does not count, as the check on a shows.
  EXPECT_TRUE(g->MayNotParticipate());
  EXPECT_TRUE(b->MayNotParticipate());
  EXPECT_FALSE(a->MayNotParticipate());  // top-level alternation is no ancestor
  EXPECT_TRUE(tree.GroupMayNotParticipate(1, u""));
  EXPECT_TRUE(tree.HasCaptureNonParticipating());
}

// The searches enter nested groups, lookaheads included: the numbered reference stands in the
// inner group and the named one in the lookahead. References are not capturing groups, so
// ContainsCapturingGroup turns true only once a real one is added inside.
TEST(RegexTreeTokenTest, ContainsLooksIntoChildGroups) {
  // ((?:x\1)(?=\k<n>)) with a class that holds a group-like aspect that is no container
  TRegexTree tree(true);
  TRegexTreeToken* top = AppendGroup(tree, nullptr, {6, 31});
  TRegexTreeToken* inner = AppendGroup(tree, top, {6, 31});
  TRegexTreeToken* ref = Append(tree, inner, rttToken, {6, 3});
  ref->GroupNumber = 1;
  TRegexTreeToken* look = AppendGroup(tree, top, {6, 74});
  TRegexTreeToken* named = Append(tree, look, rttToken, {6, 39});
  named->GroupName = u"n";
  EXPECT_TRUE(top->ContainsNumberedBackref(1));
  EXPECT_FALSE(top->ContainsNumberedBackref(2));
  EXPECT_TRUE(top->ContainsNamedBackref(u"n"));
  EXPECT_FALSE(top->ContainsNamedBackref(u"N"));
  EXPECT_TRUE(top->ContainsCaptureOrBackref());
  EXPECT_FALSE(top->ContainsCapturingGroup());
  AppendGroup(tree, inner, {6, 0}, 1);
  EXPECT_TRUE(top->ContainsCapturingGroup());
  // A class is no group container: what stands in it is not searched.
  TRegexTree t2(true);
  TRegexTreeToken* g = AppendGroup(t2, nullptr, {6, 31});
  TRegexTreeToken* cls = Append(t2, g, rttClassItem, {4, 0});
  Append(t2, cls, rttToken, {6, 3})->GroupNumber = 1;
  EXPECT_FALSE(g->ContainsNumberedBackref(1));
}

// The kind of lookbehind is looked up among all ancestors: the token in the positive one is found
// there although that group stands inside the negative one.
TEST(RegexTreeTokenTest, LookbehindAncestorsAndZeroRepeats) {
  TRegexTree tree(true);
  TRegexTreeToken* neg = AppendGroup(tree, nullptr, {6, 82});
  TRegexTreeToken* in = AppendLiteral(tree, neg);
  EXPECT_TRUE(in->IsInLookbehind());
  EXPECT_FALSE(in->IsInPositiveLookbehind());
  TRegexTreeToken* pos = AppendGroup(tree, neg, {6, 77});
  TRegexTreeToken* deeper = AppendLiteral(tree, pos);
  EXPECT_TRUE(deeper->IsInPositiveLookbehind());
  TRegexTreeToken* g = AppendGroup(tree, nullptr, {6, 0}, 1);
  TRegexTreeToken* x = AppendLiteral(tree, g);
  EXPECT_FALSE(x->IsRepeatedZeroTimes());
  // The quantifier behind the group repeats it zero times. The literal inside has no quantifier of
  // its own and gets the answer from its parent.
  AppendQuantifier(tree, nullptr, 4, 0, 0);
  EXPECT_TRUE(x->IsRepeatedZeroTimes());
  EXPECT_TRUE(g->IsRepeatedZeroTimes());
}

TEST(RegexTreeTokenTest, HasContentIgnoresLoneComments) {
  TRegexTree tree(true);
  TRegexTreeToken* empty = AppendGroup(tree, nullptr, {6, 0}, 1);
  EXPECT_FALSE(empty->HasContent());
  TRegexTreeToken* commented = AppendGroup(tree, nullptr, {6, 0}, 2);
  // Neither whitespace nor a comment counts as content, alone or together, so the group stays
  // empty until the literal is added.
  Append(tree, commented, rttWhitespace, {8, 0});
  Append(tree, commented, rttToken, {8, 1});
  EXPECT_FALSE(commented->HasContent());
  AppendLiteral(tree, commented);
  EXPECT_TRUE(commented->HasContent());
}

}  // namespace
}  // namespace vtq
