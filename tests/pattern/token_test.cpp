/*
 * Builds small graphs of pattern tokens, runs one query or copy on them and compares the answer
 * with values worked out by hand. Tokens hang together through Next (what follows), Alternative
 * (another branch) and Child (the inside of a group), while Parent leads back out to the group. A
 * token chain is handed to a ChainOwner or freed by FreeChain, and TPatternGroup objects live
 * apart from the tokens that point to them. The table tests create the tokens of every row while
 * the array is initialised, and the loop below takes them over one row at a time. The last test
 * checks the order of the general walk against a plain stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pattern/pattern_group.h"
#include "pattern/pattern_token.h"
#include "pattern/pattern_builder.h"

namespace vtq {
namespace {

using test::Alternatives;
using test::Ch;
using test::Chain;
using test::ChainOwner;
using test::Repeat;
using test::Text;

// One bit for each general category, so masks can be joined with |, as kLu | kNd in the Excludes
// table. The bit positions have to agree with those that CreateCategory reads.
constexpr uint32_t kLu = 1u << 0, kLl = 1u << 1, kNd = 1u << 8, kCc = 1u << 25;

// Caseless characters and texts are stored in lower case, caseless bytes in upper case: 'q'
// becomes 'Q'. Caseless stays set only where the value has another case in the mode asked for. So
// '1' gives 0 in mode 1, and U+00C9 in the ASCII mode 2 keeps its value and gives 0.
TEST(PatternTokenTest, ConstructorsFoldCase) {
  struct Case {
    const char* name;
    TPatternToken* token;
    TPatternTokenKind kind;
    char16_t ch;
    uint8_t byte;
    std::u16string text;
    uint8_t caseless;
  };
  const Case cases[] = {
      {"char A unicode", TPatternToken::CreateChar(u'A', 1), tkChar, u'a', 0, u"", 1},
      {"char 1 unicode", TPatternToken::CreateChar(u'1', 1), tkChar, u'1', 0, u"", 0},
      {"char A sensitive", TPatternToken::CreateChar(u'A', 0), tkChar, u'A', 0, u"", 0},
      {"char U+00C9 ascii mode", TPatternToken::CreateChar(u'\u00C9', 2), tkChar, u'\u00C9', 0, u"", 0},
      {"char U+0000", TPatternToken::CreateChar(0, 0), tkChar, 0, 0, u"", 0},
      {"text abc ascii", TPatternToken::CreateText(u"abc", 2), tkText, 0, 0, u"abc", 2},
      {"text ABC unicode", TPatternToken::CreateText(u"ABC", 1), tkText, 0, 0, u"abc", 1},
      {"text 123 ascii", TPatternToken::CreateText(u"123", 2), tkText, 0, 0, u"123", 0},
      {"byte q caseless", TPatternToken::CreateByte('q', true, false), tkByte, 0, 'Q', u"", 1},
      {"byte Q caseless", TPatternToken::CreateByte('Q', true, false), tkByte, 0, 'Q', u"", 1},
      {"byte E9 caseless", TPatternToken::CreateByte(0xE9, true, false), tkByte, 0, 0xE9, u"", 0},
      {"byte q sensitive", TPatternToken::CreateByte('q', false, false), tkByte, 0, 'q', u"", 0},
      {"byte 0", TPatternToken::CreateByte(0, false, false), tkByte, 0, 0, u"", 0},
  };
  for (const Case& c : cases) {
    // Takes over the token of this row. The checks are EXPECT and not ASSERT, since a fatal
    // failure would return from the test and leave the tokens of later rows without an owner.
    ChainOwner own(c.token);
    EXPECT_EQ(c.token->Kind, c.kind) << c.name;
    EXPECT_EQ(c.token->Ch, c.ch) << c.name;
    EXPECT_EQ(c.token->ByteChar, c.byte) << c.name;
    EXPECT_EQ(c.token->Text, c.text) << c.name;
    EXPECT_EQ(c.token->Caseless, c.caseless) << c.name;
    // A new token matches exactly once until SetRepeat or SetCount says otherwise.
    EXPECT_EQ(c.token->MinCount, 1) << c.name;
    EXPECT_EQ(c.token->MaxCount, 1) << c.name;
  }
}

// The number given to CreateAnchor decides both the direction and whether a set is held: 1 looks
// backward and falls back to the Unicode line breaks, 4 looks forward and keeps the set it is
// given, 10 looks backward without a set.
TEST(PatternTokenTest, Anchors) {
  ChainOwner a1(TPatternToken::CreateAnchor(1));
  // Compares pointers, not contents: the anchor has to hold the shared set itself and no copy of
  // it.
  EXPECT_EQ(a1.Head->CharSet, CharSetLineBreakUnicode());
  EXPECT_TRUE(a1.Head->Backward);
  EXPECT_TRUE(a1.Head->ZeroWidth);
  EXPECT_TRUE(a1.Head->IsAnchor);
  ChainOwner a4(TPatternToken::CreateAnchor(4, CharSetCRLF()));
  EXPECT_EQ(a4.Head->CharSet, CharSetCRLF());
  EXPECT_FALSE(a4.Head->Backward);
  ChainOwner a10(TPatternToken::CreateAnchor(10));
  EXPECT_EQ(a10.Head->CharSet, nullptr);
  EXPECT_TRUE(a10.Head->Backward);
  // a set handed to a kind without one is not kept (and not leaked)
  ChainOwner a6(TPatternToken::CreateAnchor(6, TPatternChar::CreateChar(u'\n')));
  EXPECT_EQ(a6.Head->CharSet, nullptr);
  EXPECT_FALSE(a6.Head->Backward);
}

TEST(PatternTokenTest, DestroyLeavesSharedSetsAlone) {
  // The second argument negates the class and has nothing to do with ownership. Whether the set is
  // freed with the token depends on the set being a shared one.
  TPatternToken::CreateCharClass(CharSetDigit(), false)->FreeChain();
  // Reads the shared set after its token is gone, which would touch freed memory if FreeChain had
  // taken the set along.
  EXPECT_TRUE(CharSetDigit()->Contains(u'5'));
  // an owned set goes with its token (AddressSanitizer reports a leak otherwise)
  TPatternToken::CreateCharClass(TPatternChar::CreateRange(u'a', u'f'), true)->FreeChain();
}

// Parent belongs on the tokens where a branch ends, those without a Next. Here the ends are b, c
// and d, one of them (d) reached only through the alternative of a token in mid-chain, so looking
// at the end of the first branch alone would miss it.
TEST(PatternTokenTest, GroupSetsParentOnEveryAlternativeEnd) {
  TPatternToken* a = Ch(u'a');
  TPatternToken* b = Ch(u'b');
  TPatternToken* c = Ch(u'c');
  TPatternToken* d = Ch(u'd');
  a->Next = b;             // ab
  a->Alternative = c;      // |c
  b->Alternative = d;      // a(b|d)
  ChainOwner g(TPatternToken::CreateGroup(a, false, false));
  // a has a Next, so the way on from it is b and its Parent stays empty.
  EXPECT_EQ(a->Parent, nullptr);
  EXPECT_EQ(b->Parent, g.Head);
  EXPECT_EQ(c->Parent, g.Head);
  EXPECT_EQ(d->Parent, g.Head);
  EXPECT_EQ(g.Head->Kind, tkGroup);
}

// The range counts characters. Along Next the bounds add up: 'a', "bc" and d{0,2} give 1+2+0 = 3
// and 1+2+2 = 5. Across alternatives the smallest minimum and the largest maximum win, so a|bcd
// gives 1 and 3. Tokens of zero width add nothing.
TEST(PatternTokenTest, LengthRanges) {
  TPatternGroup group(u"", 1);
  struct Case {
    const char* name;
    TPatternToken* token;
    // When false, Next and Alternative are left out and the token is measured by itself.
    bool followers;
    int32_t min, max;
  };
  // A group repeated exactly n times multiplies its content: {3} around "ab" gives 3 * 2 = 6 for
  // both bounds.
  auto groupAround = [](TPatternToken* sub, int32_t n) {
    TPatternToken* g = TPatternToken::CreateGroup(sub, false, false);
    g->SetCount(n);
    return g;
  };
  // The backref row gets its length through group.Token: "xyz" is 3 characters, and two repeats
  // make 6. This token is in no row, so no owner in the loop frees it.
  TPatternToken* captured = groupAround(Text(u"xyz"), 1);
  group.Token = captured;
  // The last row needs saturating arithmetic: 6 * 1000000000 is beyond the range of int32_t, so
  // the maximum becomes kPatternUnbounded instead of wrapping round. Its minimum is still 6 * 1.
  const Case cases[] = {
      {"char {2,5}", Repeat(Ch(u'a'), 2, 5), true, 2, 5},
      {"group {3} around two chars", groupAround(Text(u"ab"), 3), true, 6, 6},
      {"char *", Repeat(Ch(u'a'), 0, kPatternUnbounded), true, 0, kPatternUnbounded},
      {"alternative of three", Alternatives({Ch(u'a'), Text(u"bcd")}), true, 1, 3},
      {"alternative ignored without followers", Alternatives({Ch(u'a'), Text(u"bcd")}), false, 1, 1},
      {"followers add", Chain({Ch(u'a'), Text(u"bc"), Repeat(Ch(u'd'), 0, 2)}), true, 3, 5},
      {"zero width", TPatternToken::CreateAnchor(4), true, 0, 0},
      {"lookahead", TPatternToken::CreateGroup(Text(u"abc"), true, false), true, 0, 0},
      {"line break counts nothing", TPatternToken::CreateLineBreak(lbkCRLF), true, 0, 0},
      {"backref", Repeat(TPatternToken::CreateBackref(&group, 0), 2, 2), true, 6, 6},
      {"huge repeat saturates", Repeat(Text(u"abcdef"), 1, 1000000000), true, 6, kPatternUnbounded},
  };
  for (const Case& c : cases) {
    ChainOwner own(c.token);
    int32_t min = 0, max = 0;
    c.token->GetLengthRange(min, max, c.followers);
    EXPECT_EQ(min, c.min) << c.name;
    EXPECT_EQ(max, c.max) << c.name;
  }
  // Freed only after the loop, because measuring the backref row reads this token through
  // group.Token.
  captured->FreeChain();
}

// The length of the group would be 1 plus its own length, which has no finite answer. The
// measuring has to notice that it is already inside this group and report an unbounded maximum
// instead of going round for ever.
TEST(PatternTokenTest, LengthOfAGroupThatRefersToItselfIsUnbounded) {
  TPatternGroup group(u"", 1);
  TPatternToken* g = TPatternToken::CreateGroup(Chain({Ch(u'a'), TPatternToken::CreateBackref(&group, 0)}), false, false);
  // Set in a second step, since the backref needs the address of the group before the token around
  // it exists. The cycle therefore runs through group.Token and not through Child or Next.
  group.Token = g;
  ChainOwner own(g);
  int32_t min = 0, max = 0;
  g->GetLengthRange(min, max, true);
  // The 'a' alone guarantees one character. What the inner backref adds to the minimum is left
  // open.
  EXPECT_GE(min, 1);
  EXPECT_EQ(max, kPatternUnbounded);
}

// The walk keeps its own stack: 100,000 nested groups, each followed by a
// character and offering an alternative, are measured without exhausting the
// thread's stack.
TEST(PatternTokenTest, LengthOfDeeplyNestedGroups) {
  const int depth = 100000;
  TPatternToken* t = Ch(u'a');
  // Each round puts the graph so far, followed by one 'b', into a new group. That adds one level
  // and one character, so the whole matches depth + 1 characters.
  for (int i = 0; i < depth; ++i) t = TPatternToken::CreateGroup(Chain({t, Ch(u'b')}), false, false);
  // "xyz" supplies the minimum of 3, the nested branch the maximum of 100001.
  TPatternToken* whole = Alternatives({t, Text(u"xyz")});
  // Freeing has to cope with the same nesting as measuring when the owner lets go of this graph.
  ChainOwner own(whole);
  int32_t min = 0, max = 0;
  whole->GetLengthRange(min, max, true);
  EXPECT_EQ(min, 3);
  EXPECT_EQ(max, depth + 1);
}

// True is a promise that b cannot match where a does; false only means that no such promise can be
// made. That is why bytes, placeholders, tokens of different direction and texts of different case
// modes answer false, even where their characters differ. A change may turn true into false at the
// cost of precision, but a wrong true would be an error.
TEST(PatternTokenTest, Excludes) {
  struct Case {
    const char* name;
    TPatternToken* a;
    TPatternToken* b;
    // Set, it makes a character against the text "bc" answer false, where the same pair answers
    // true without it.
    bool firstOnly;
    bool expected;
  };
  auto negClass = [](const std::u16string& s) { return TPatternToken::CreateCharClass(TPatternChar::CreateChars(s), true); };
  auto cls = [](const std::u16string& s) { return TPatternToken::CreateCharClass(TPatternChar::CreateChars(s), false); };
  // Differs from a plain 'a' only in its direction. Against 'b' the plain character gives true, so
  // the false expected in the last row comes from the direction alone.
  auto backwardChar = [](char16_t c) {
    TPatternToken* t = TPatternToken::CreateChar(c, 0);
    t->Backward = true;
    return t;
  };
  // Texts are compared over the length they share: "ab" and "ac" part at the second character, so
  // they exclude each other, while "ab" and "a" agree as far as both go and do not. Category masks
  // exclude each other only without a common bit: kLu against kLu | kNd shares bit 0. A caseless
  // 'a' also matches 'A', so it excludes neither the class {A} nor the category Lu.
  const Case cases[] = {
      {"a vs negated {a}", Ch(u'a'), negClass(u"a"), false, true},
      {"a vs {a}", Ch(u'a'), cls(u"a"), false, false},
      {"a vs {b}", Ch(u'a'), cls(u"b"), false, true},
      {"{b} vs a (swapped)", cls(u"b"), Ch(u'a'), false, true},
      {"caseless a vs {A}", Ch(u'A', 1), cls(u"A"), false, false},
      {"caseless a vs negated {aA}", Ch(u'A', 1), negClass(u"aA"), false, true},
      {"caseless a vs sensitive A", Ch(u'a', 1), Ch(u'A'), false, false},
      {"a vs b", Ch(u'a'), Ch(u'b'), false, true},
      {"a vs a", Ch(u'a'), Ch(u'a'), false, false},
      {"U+0000 vs a", Ch(0), Ch(u'a'), false, true},
      {"U+0000 vs U+0000", Ch(0), Ch(0), false, false},
      {"a vs negated a", Ch(u'a'), TPatternToken::CreateChar(u'a', 0, true), false, true},
      {"a vs negated b", Ch(u'a'), TPatternToken::CreateChar(u'b', 0, true), false, false},
      {"both negated", TPatternToken::CreateChar(u'a', 0, true), TPatternToken::CreateChar(u'b', 0, true), false, false},
      {"Lu vs Ll", TPatternToken::CreateCategory(kLu), TPatternToken::CreateCategory(kLl), false, true},
      {"Lu vs Lu|Nd", TPatternToken::CreateCategory(kLu), TPatternToken::CreateCategory(kLu | kNd), false, false},
      {"a vs Lu", Ch(u'a'), TPatternToken::CreateCategory(kLu), false, true},
      {"caseless a vs Lu", Ch(u'a', 1), TPatternToken::CreateCategory(kLu), false, false},
      {"a vs text under first-only", Ch(u'a'), Text(u"bc"), true, false},
      {"a vs text bc", Ch(u'a'), Text(u"bc"), false, true},
      {"a vs text ab", Ch(u'a'), Text(u"ab"), false, false},
      {"ab vs a", Text(u"ab"), Text(u"a"), false, false},
      {"ab vs ac", Text(u"ab"), Text(u"ac"), false, true},
      {"abc vs ab", Text(u"abc"), Text(u"ab"), false, false},
      {"texts of other case modes", Text(u"ab", 1), Text(u"cd"), false, false},
      {"text vs class", Text(u"ab"), cls(u"xyz"), false, true},
      {"class vs text", cls(u"a"), Text(u"ab"), false, false},
      {"class vs class", cls(u"ab"), cls(u"cd"), false, true},
      {"class vs overlapping class", cls(u"ab"), cls(u"bc"), false, false},
      {"negated class vs class", negClass(u"ab"), cls(u"cd"), false, false},
      {"class vs category", cls(u"abc"), TPatternToken::CreateCategory(kLu), false, true},
      {"class vs block", cls(u"\u00E9"), TPatternToken::CreateBlock(1, false), false, true},
      {"char vs block", Ch(u'\u00E9'), TPatternToken::CreateBlock(2, false), false, false},
      {"char vs negated block", Ch(u'\u00E9'), TPatternToken::CreateBlock(1, true), false, false},
      {"char vs block outside", Ch(u'a'), TPatternToken::CreateBlock(2, false), false, true},
      {"two blocks", TPatternToken::CreateBlock(1, false), TPatternToken::CreateBlock(2, false), false, true},
      {"two scripts", TPatternToken::CreateScript(3, false), TPatternToken::CreateScript(4, false), false, true},
      {"script zero", TPatternToken::CreateScript(0, false), TPatternToken::CreateScript(4, false), false, false},
      {"byte never", TPatternToken::CreateByte('a', false, false), Ch(u'b'), false, false},
      {"placeholder never", TPatternToken::CreatePlaceholder(nullptr, 0), Ch(u'b'), false, false},
      {"direction differs", backwardChar(u'a'), Ch(u'b'), false, false},
  };
  for (const Case& c : cases) {
    // Both tokens of a row need an owner of their own, as neither is linked to the other.
    ChainOwner a(c.a), b(c.b);
    EXPECT_EQ(c.a->Excludes(c.b, c.firstOnly), c.expected) << c.name;
  }
}

TEST(PatternTokenTest, CloneRedirectsLinksIntoTheCopy) {
  // group(x) followed by y, where x's Next leads back to y (a dissolved group)
  TPatternToken* x = Ch(u'x');
  TPatternToken* y = Ch(u'y');
  TPatternToken* g = TPatternToken::CreateGroup(x, false, false);
  x->Next = y;
  // y now has two incoming Next links, from g and from x. The flag marks the one from x as a mere
  // reference, so that y is freed and walked once, through g.
  x->NextNotOwned = true;
  g->Next = y;
  ChainOwner src(g);

  TPatternCloneContext ctx;
  ChainOwner copy(g->Clone(nullptr, ctx));
  TPatternToken* g2 = copy.Head;
  // Fatal checks, because the lines below follow these pointers.
  ASSERT_NE(g2, g);
  ASSERT_NE(g2->Child, nullptr);
  ASSERT_NE(g2->Next, nullptr);
  EXPECT_NE(g2->Next, y);
  // The inner link has to lead to the y of the copy. Were it taken over unchanged, the copy would
  // run on into the source and dangle once that is freed.
  EXPECT_EQ(g2->Child->Next, g2->Next);
  EXPECT_TRUE(g2->Child->NextNotOwned);
  // No link may still be waiting for its target when Clone returns.
  EXPECT_TRUE(ctx.Pending.empty());
  // Equality goes by structure and not by address, so a copy equals its source although the two
  // share no token.
  EXPECT_TRUE(g2->SameChain(g));
}

TEST(PatternTokenTest, CloneCopiesSetsAndRemapsGroups) {
  // The group list is cloned before any token refers to it. The flags and Token links found on the
  // target later must therefore come from cloning the tokens.
  auto* source = new TPatternGroup(u"", 0);
  source->Append(new TPatternGroup(u"a", 1));
  TPatternGroup* target = source->CloneList();
  TPatternGroup* s1 = source->Next;
  TPatternGroup* t1 = target->Next;
  TPatternToken* cap = TPatternToken::CreateGroup(TPatternToken::CreateCharClass(TPatternChar::CreateChars(u"ab"), false), false, false);
  // The link between a capture and its group runs both ways, and Clone has to restore both ends in
  // the target list.
  cap->CaptureGroup = s1;
  s1->Token = cap;
  TPatternToken* chain = Chain({cap, TPatternToken::CreateBackref(s1, 1), TPatternToken::CreateCharClass(CharSetDigit(), true),
                                TPatternToken::CreateCall(s1, 2)});
  ChainOwner src(chain);
  std::vector<const TPatternToken*> seen;
  TPatternCloneContext ctx;
  // With both lists given, a pointer to a group of the source is replaced by its counterpart in
  // the target, here s1 by t1.
  ctx.SourceGroups = source;
  ctx.TargetGroups = target;
  ctx.CopyEvent = [&seen](const TPatternToken* s, TPatternToken*) { seen.push_back(s); };
  ChainOwner copy(chain->Clone(nullptr, ctx));
  TPatternToken* c = copy.Head;
  EXPECT_EQ(c->CaptureGroup, t1);
  EXPECT_EQ(t1->Token, c);
  EXPECT_NE(c->Child->CharSet, cap->Child->CharSet);             // owned set: cloned
  EXPECT_TRUE(c->Child->CharSet->Equals(cap->Child->CharSet));
  EXPECT_EQ(c->Child->Parent, c);
  EXPECT_EQ(c->Next->BackrefGroup, t1);
  EXPECT_TRUE(t1->Referenced);
  EXPECT_EQ(c->Next->Next->CharSet, CharSetDigit());              // shared set: same object
  EXPECT_EQ(c->Next->Next->Next->CallGroup, t1);
  EXPECT_TRUE(t1->Called);
  EXPECT_EQ(c->Next->Next->Next->CallMode, 2);
  // The event fires once for each copied token, nested ones included: the capture, the class
  // inside it, the backref, the digit class and the call.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_TRUE(chain->SameChain(chain));
  EXPECT_FALSE(c->SameChain(chain));  // other groups
  // The groups go before the tokens, whose owners let go only at the end of the scope. Freeing a
  // token must therefore not look into the groups it points to.
  target->FreeList();
  source->FreeList();
}

TEST(PatternTokenTest, SameChain) {
  ChainOwner withAlt(Alternatives({Ch(u'a'), Ch(u'b')}));
  ChainOwner without(Ch(u'a'));
  ChainOwner longer(Chain({Ch(u'a'), Ch(u'b')}));
  ChainOwner same(Chain({Ch(u'a'), Ch(u'b')}));
  ChainOwner nul(Ch(0));
  ChainOwner emptyText(Text(u""));
  // Asked in both directions, since an alternative or a further token on one side only has to be
  // noticed whichever side leads the comparison.
  EXPECT_FALSE(withAlt.Head->SameChain(without.Head));
  EXPECT_FALSE(without.Head->SameChain(withAlt.Head));
  EXPECT_FALSE(without.Head->SameChain(longer.Head));
  EXPECT_TRUE(longer.Head->SameChain(same.Head));
  EXPECT_FALSE(nul.Head->SameAs(emptyText.Head));  // kinds differ even with every field zero
  // Changes the second token from {1,1} to {1,2}, so the difference shows only if the counts are
  // compared beyond the head.
  same.Head->Next->SetRepeat(1, 2, false, false);
  EXPECT_FALSE(longer.Head->SameChain(same.Head));
}

// Asks whether any token reachable from the head, through Next, Alternative or Child, could take a
// line break. The rows cover one kind of token at a time, then each of the three links with a line
// feed behind it.
TEST(PatternTokenTest, CanMatchLineBreak) {
  struct Case {
    const char* name;
    TPatternToken* token;
    bool expected;
  };
  // The braces clear the set, so that it holds only the byte included next.
  TPatternByteSet lf{};
  ByteSetInclude(lf, 10);
  TPatternByteSet noBreaks{};
  ByteSetInclude(noBreaks, 'a');
  // Negation turns the question round: a negated class can match a break unless its set holds all
  // of them. Negated digits therefore give true, and the negated set of Unicode breaks gives
  // false. Categories, scripts and blocks count as soon as one break lies in them, as the line
  // feed does in Cc and in Basic Latin.
  const Case cases[] = {
      {"char a", Ch(u'a'), false},
      {"char LF", Ch(u'\n'), true},
      {"char U+2028", Ch(u'\u2028'), true},
      {"negated a", TPatternToken::CreateChar(u'a', 0, true), true},
      {"text with CR", Text(u"a\rb"), true},
      {"text", Text(u"abc"), false},
      {"any", TPatternToken::CreateAnyChar(), true},
      {"line break", TPatternToken::CreateLineBreak(lbkUnicode), true},
      {"class digits", TPatternToken::CreateCharClass(CharSetDigit(), false), false},
      {"negated class digits", TPatternToken::CreateCharClass(CharSetDigit(), true), true},
      {"negated class of every break", TPatternToken::CreateCharClass(CharSetLineBreakUnicode(), true), false},
      {"class spaces", TPatternToken::CreateCharClass(CharSetSpaceAscii(), false), true},
      {"byte class LF", TPatternToken::CreateByteClass(lf, nullptr, false), true},
      {"byte class a", TPatternToken::CreateByteClass(noBreaks, nullptr, false), false},
      {"negated byte class a", TPatternToken::CreateByteClass(noBreaks, nullptr, true), true},
      {"category Cc", TPatternToken::CreateCategory(kCc), true},
      {"category Lu", TPatternToken::CreateCategory(kLu), false},
      {"script Common", TPatternToken::CreateScript(1, false), true},
      {"script other", TPatternToken::CreateScript(5, false), false},
      {"block Basic Latin", TPatternToken::CreateBlock(1, false), true},
      {"block 3", TPatternToken::CreateBlock(3, false), false},
      {"anchor then LF", Chain({TPatternToken::CreateAnchor(4), Ch(u'\n')}), true},
      {"alternative LF", Alternatives({Ch(u'a'), Ch(u'\n')}), true},
      {"group around LF", TPatternToken::CreateGroup(Ch(u'\n'), false, false), true},
      {"group around a", TPatternToken::CreateGroup(Ch(u'a'), false, false), false},
      {"backref", TPatternToken::CreateBackref(nullptr, 0), false},
  };
  for (const Case& c : cases) {
    ChainOwner own(c.token);
    EXPECT_EQ(c.token->CanMatchLineBreak(), c.expected) << c.name;
  }
}

TEST(PatternTokenTest, CaptureQueries) {
  TPatternGroup used(u"", 1), unused(u"", 2);
  used.Referenced = true;
  TPatternToken* a = Ch(u'a');
  a->CaptureGroup = &unused;
  TPatternToken* b = Ch(u'b');
  b->CaptureGroup = &used;
  EXPECT_TRUE(a->NeedsCapture(false));
  // With true, a capture counts only if its group is referenced. The group of a is not, so the
  // answer changes from the line before, while b keeps its capture.
  EXPECT_FALSE(a->NeedsCapture(true));
  EXPECT_TRUE(b->NeedsCapture(true));
  EXPECT_TRUE(b->HasActions());
  ChainOwner ca(a), cb(b);

  // The call sits inside a group behind another token, so finding it takes both a step along Next
  // and one into Child.
  ChainOwner call(Chain({Ch(u'x'), TPatternToken::CreateGroup(TPatternToken::CreateCall(&unused, 0), false, false)}));
  EXPECT_TRUE(call.Head->ChainCallsGroup(&unused));
  EXPECT_FALSE(call.Head->ChainCallsGroup(&used));
  // No token of this chain was given a CaptureGroup; the call is what makes the answer true, even
  // when unreferenced groups are left out.
  EXPECT_TRUE(call.Head->ChainNeedsCapture(true));
  ChainOwner plain(Chain({Ch(u'x'), Ch(u'y')}));
  EXPECT_FALSE(plain.Head->ChainNeedsCapture(false));
  EXPECT_FALSE(plain.Head->HasActions());

  ChainOwner anchor(TPatternToken::CreateAnchor(1));
  ChainOwner wb(TPatternToken::CreateWordBoundary(1, nullptr));
  // Anchors and word boundaries have their direction settled by their kind, unlike a plain
  // character, which can be matched either way.
  EXPECT_FALSE(anchor.Head->TakesDirection());
  EXPECT_FALSE(wb.Head->TakesDirection());
  EXPECT_TRUE(plain.Head->TakesDirection());
}

TEST(PatternTokenTest, EventsCompareByRoutineAndObject) {
  struct Host {
    int calls = 0;
    TPatternTokenVerdict OnToken(TPatternMatcherState*) {
      ++calls;
      return ptvAccept;
    }
  } h1, h2;
  // The event refers to h1 and does not copy it, as the count read from h1 below shows. The object
  // must therefore outlive the event.
  TPatternTokenEvent e1 = TPatternTokenEvent::Bind<&Host::OnToken>(&h1);
  TPatternTokenEvent e2 = TPatternTokenEvent::Bind<&Host::OnToken>(&h2);
  TPatternMatcherState state;
  EXPECT_EQ(e1(&state), ptvAccept);
  EXPECT_EQ(h1.calls, 1);
  // Same routine, other object: the events differ. Binding the same pair again, as in the next
  // line, gives an equal event.
  EXPECT_FALSE(e1 == e2);
  EXPECT_TRUE(e1 == TPatternTokenEvent::Bind<&Host::OnToken>(&h1));
  ChainOwner a(Ch(u'a')), b(Ch(u'a'));
  a.Head->OnMatch = e1;
  // The handler is part of what makes two tokens the same, so tokens with equal characters differ
  // while only one of them has it.
  EXPECT_FALSE(a.Head->SameAs(b.Head));
  b.Head->OnMatch = e1;
  EXPECT_TRUE(a.Head->SameAs(b.Head));
}

TEST(PatternTokenTest, LongChainsFreeWithoutRecursion) {
  TPatternToken* head = Ch(u'a');
  TPatternToken* t = head;
  for (int i = 0; i < 50000; ++i) {
    t->Next = Ch(u'b');
    t = t->Next;
  }
  TPatternCloneContext ctx;
  // Cloning, measuring, searching and freeing each run over 50,001 tokens here, and any that
  // called itself once per token would risk the thread's stack.
  TPatternToken* copy = head->Clone(nullptr, ctx);
  int32_t min = 0, max = 0;
  copy->GetLengthRange(min, max, true);
  EXPECT_EQ(min, 50001);
  EXPECT_FALSE(copy->CanMatchLineBreak());
  copy->FreeChain();
  head->FreeChain();
}

// The walk keeps its first pending tokens on the thread's stack and the
// rest on the heap: over a graph whose pending tokens pile up far past that
// (each token of a long chain holds a sub-chain and an alternative), every
// token is visited once, in the order of one plain stack, and a visit that
// stops the walk stops it there.
TEST(PatternTokenTest, WalksOfWideGraphsVisitEveryTokenOnceInStackOrder) {
  // Child and Alternative of each chain token stay pending while the walk goes on along Next. A
  // chain of 200 thus piles up 400 of them, while a chain of one leaves only two.
  for (const int length : {1, 31, 32, 33, 200}) {
    TPatternToken* head = nullptr;
    // Points to the link that the next token goes into: first head itself, then the Next of the
    // token added last, so the first token needs no special case.
    TPatternToken** slot = &head;
    for (int i = 0; i < length; ++i) {
      TPatternToken* t = Ch(u'g');
      // With its sub-chain of two and its alternative, every chain token accounts for four tokens,
      // hence length * 4 below.
      t->Child = Chain({Ch(u'c'), Ch(u'd')});
      t->Alternative = Ch(u'a');
      *slot = t;
      slot = &t->Next;
    }
    ChainOwner owner(head);
    std::vector<const TPatternToken*> expected, stack{head};
    while (!stack.empty()) {
      const TPatternToken* t = stack.back();
      stack.pop_back();
      expected.push_back(t);
      // What is pushed last is popped first, so the order is Next, then Alternative, then Child.
      // For length 1 that is g, a, c, d. Changing the order of these three pushes changes the
      // order that ForEachToken is held to.
      if (t->Child) stack.push_back(t->Child);
      if (t->Alternative) stack.push_back(t->Alternative);
      // A Next that is not owned leads to a token reached by another way, and following it would
      // visit that token twice.
      if (t->Next && !t->NextNotOwned) stack.push_back(t->Next);
    }
    ASSERT_EQ(expected.size(), size_t(length) * 4);
    std::vector<const TPatternToken*> visited;
    // A visitor that returns false lets the walk go on; the walk itself returns false when no
    // visit stopped it.
    EXPECT_FALSE(ForEachToken(static_cast<const TPatternToken*>(head), [&](const TPatternToken* t) {
      visited.push_back(t);
      return false;
    }));
    EXPECT_EQ(visited, expected) << length;
    // Stopped at the last token of the order: everything before it was seen.
    visited.clear();
    EXPECT_TRUE(ForEachToken(static_cast<const TPatternToken*>(head), [&](const TPatternToken* t) {
      visited.push_back(t);
      return t == expected.back();
    }));
    EXPECT_EQ(visited, expected) << length;
    // Not entering sub-chains leaves out exactly their tokens.
    size_t outside = 0;
    // The first function decides whether a token's Child is entered. Refusing it leaves g and a of
    // each chain token, hence length * 2.
    ForEachTokenEntering(
        static_cast<const TPatternToken*>(head), [](const TPatternToken*) { return false; },
        [&](const TPatternToken*) {
          ++outside;
          return false;
        });
    EXPECT_EQ(outside, size_t(length) * 2) << length;
  }
}

}  // namespace
}  // namespace vtq
