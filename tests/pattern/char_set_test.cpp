/*
 * Checks a set of 16-bit code units, stored as a bit map between the bounds Low and High, against
 * members written out, against a second way to build the same set, and at the end against a plain
 * model fed with random operations. Sets made here are held by SetPtr, while shared sets belong to
 * the library and must come through each operation unchanged. Operations that consume an unshared
 * receiver need a raw pointer for it, or it would be freed twice. Empty sets come in two forms,
 * one with a map of zeros and one without a map, and both have to behave alike.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pattern/pattern_char.h"
#include "pattern/pattern_token.h"
#include "pattern/text_services.h"
#include "text/unicode.h"

namespace vtq {
namespace {

using SetPtr = std::unique_ptr<TPatternChar>;

// Asks about every unit in ascending order, so expected strings must be written in code unit
// order, as in "1Aa". The counter is wider than char16_t because a 16-bit one would wrap at 0xFFFF
// and never end the loop.
std::u16string Members(const TPatternChar* s) {
  std::u16string out;
  for (uint32_t u = 0; u <= 0xFFFF; ++u)
    if (s->Contains(char16_t(u))) out.push_back(char16_t(u));
  return out;
}

// The second argument of the caseless constructors is the mode: 1 pairs letters by Unicode, 2
// within ASCII. That is why U+00E9 stays alone in mode 2.
TEST(PatternCharTest, ConstructorsHoldTheirMembers) {
  struct Case {
    const char* name;
    TPatternChar* set;
    std::u16string members;
  };
  // Every set is made while the table is built and handed to a SetPtr when its turn comes in the
  // loop. The string with U+0000 needs an explicit length, as a plain literal would end at the
  // zero.
  const Case cases[] = {
      {"char", TPatternChar::CreateChar(u'x'), u"x"},
      {"caseless ascii", TPatternChar::CreateCaseless(u'A', 2), u"Aa"},
      {"caseless unicode", TPatternChar::CreateCaseless(u'A', 1), u"Aa"},
      {"caseless digit", TPatternChar::CreateCaseless(u'7', 1), u"7"},
      {"caseless ascii mode, non-ascii letter", TPatternChar::CreateCaseless(u'\u00E9', 2), u"\u00E9"},
      {"from sorted", TPatternChar::CreateFromSorted(u"+-"), u"+-"},
      {"range reversed", TPatternChar::CreateRange(u'e', u'a'), u"abcde"},
      {"chars unordered", TPatternChar::CreateChars(u"zax"), u"axz"},
      {"chars caseless", TPatternChar::CreateCharsCaseless(u"aB", 2), u"ABab"},
      {"chars with U+0000", TPatternChar::CreateChars(std::u16string(u"\0b", 2)), std::u16string(u"\0b", 2)},
  };
  for (const Case& c : cases) {
    SetPtr s(c.set);
    EXPECT_EQ(Members(s.get()), c.members) << c.name;
    EXPECT_FALSE(s->Shared) << c.name;
  }
}

// The map runs from 65 to 97, which is 33 units, yet only the two ends are members.
TEST(PatternCharTest, CaselessMapSpansTheTwoForms) {
  SetPtr s(TPatternChar::CreateCaseless(u'A', 2));
  EXPECT_EQ(s->Low, u'A');
  EXPECT_EQ(s->High, u'a');
  EXPECT_EQ(s->MemberCount(), 2);
}

// CreateEmpty covers 0 to 0xFFFF with no member, so its bounds alone say nothing about emptiness.
TEST(PatternCharTest, AllAndEmptyAndComplement) {
  SetPtr all(TPatternChar::CreateAll());
  SetPtr empty(TPatternChar::CreateEmpty());
  EXPECT_EQ(all->MemberCount(), 65536);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(empty->Low, 0);
  EXPECT_EQ(empty->High, 0xFFFF);

  SetPtr none(all->Complement());
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_FALSE(none->Contains(0));
  EXPECT_FALSE(none->Contains(0xFFFF));

  SetPtr full(empty->Complement());
  EXPECT_EQ(full->MemberCount(), 65536);

  // Intersecting with null gives the empty set without a map. Its complement must still be all
  // 65,536 units, though there are no words to invert.
  SetPtr mapless(all->Intersection(nullptr));
  SetPtr fromMapless(mapless->Complement());
  EXPECT_EQ(fromMapless->MemberCount(), 65536);
}

TEST(PatternCharTest, DoubleComplementEqualsOriginal) {
  const std::vector<std::u16string> sources = {u"a", u"\u0000\u0001", u"az", std::u16string(1, u'\uFFFF'),
                                               std::u16string(u"\0\uFFFF", 2)};
  for (const auto& src : sources) {
    SetPtr s(TPatternChar::CreateChars(src));
    SetPtr c(s->Complement());
    SetPtr cc(c->Complement());
    EXPECT_TRUE(cc->Equals(s.get()));
    // A set and its complement share no unit and together fill the whole range, so their counts
    // add up to 65,536.
    EXPECT_FALSE(c->Intersects(s.get()));
    EXPECT_EQ(c->MemberCount() + s->MemberCount(), 65536);
  }
  // the units below Low are non-members of a set that reaches U+FFFF
  SetPtr top(TPatternChar::CreateRange(0xFF00, 0xFFFF));
  SetPtr c(top->Complement());
  // The set has 256 members, and 65,536 - 256 = 0xFF00.
  EXPECT_EQ(c->MemberCount(), 0xFF00);
  EXPECT_TRUE(c->Contains(0xFEFF));
  EXPECT_FALSE(c->Contains(0xFF00));
}

TEST(PatternCharTest, ComplementAsciiKeepsTheRest) {
  SetPtr s(TPatternChar::CreateChars(u"a\u00E9"));
  SetPtr c(s->ComplementAscii());
  EXPECT_FALSE(c->Contains(u'a'));
  EXPECT_TRUE(c->Contains(0));
  EXPECT_TRUE(c->Contains(127));
  EXPECT_TRUE(c->Contains(u'\u00E9'));
  EXPECT_FALSE(c->Contains(u'\u00E8'));
  // 'a' was a member and drops out, which leaves 127 of the 128 ASCII units; U+00E9 lies above
  // them and is kept.
  EXPECT_EQ(c->MemberCount(), 127 + 1);
}

// With 64 units to a word, 'a' lies in word 1 and U+4E00 in word 312. The words between them are
// new and must be zero.
TEST(PatternCharTest, UnionKeepsTheGapEmpty) {
  SetPtr a(TPatternChar::CreateChar(u'a'));
  SetPtr b(TPatternChar::CreateChar(u'\u4E00'));
  SetPtr u(a->Union(b.get()));
  EXPECT_EQ(Members(u.get()), std::u16string(u"a\u4E00"));
  EXPECT_EQ(u->Low, u'a');
  EXPECT_EQ(u->High, u'\u4E00');
}

TEST(PatternCharTest, IntersectionOfDisjointRangesHasNoMap) {
  SetPtr a(TPatternChar::CreateChar(u'a'));
  SetPtr b(TPatternChar::CreateChar(u'b'));
  SetPtr i(a->Intersection(b.get()));
  EXPECT_TRUE(i->IsEmpty());
  // The bounds are the larger Low and the smaller High, here 'b' and 'a', so they cross and no map
  // is made.
  EXPECT_LT(i->High, i->Low);
  EXPECT_TRUE(i->Map.empty());
  SetPtr c(TPatternChar::CreateChar(u'c'));
  SetPtr u(i->Union(c.get()));
  EXPECT_TRUE(u->Equals(c.get()));
  // The union must be a new object even when one side is empty. Returning the argument itself
  // would give it two owners here.
  EXPECT_NE(u.get(), c.get());
}

TEST(PatternCharTest, QueriesBetweenSets) {
  SetPtr az(TPatternChar::CreateRange(u'a', u'z'));
  SetPtr mq(TPatternChar::CreateRange(u'm', u'q'));
  SetPtr digits(TPatternChar::CreateRange(u'0', u'9'));
  EXPECT_TRUE(az->ContainsSet(mq.get()));
  EXPECT_FALSE(mq->ContainsSet(az.get()));
  EXPECT_TRUE(az->Intersects(mq.get()));
  EXPECT_TRUE(az->Disjoint(digits.get()));
  EXPECT_FALSE(az->Disjoint(az.get()));
  SetPtr empty(TPatternChar::CreateEmpty());
  EXPECT_FALSE(empty->Disjoint(empty.get()));  // the same object is never disjoint
  // An empty string asks nothing of the set, so "all of" holds and "any of" does not.
  EXPECT_TRUE(az->ContainsAllOf(u""));
  EXPECT_TRUE(az->ContainsAllOf(u"abc"));
  EXPECT_FALSE(az->ContainsAllOf(u"ab1"));
  EXPECT_FALSE(az->ContainsAnyOf(u""));
  EXPECT_TRUE(az->ContainsAnyOf(u"1b"));
  char16_t one = 0;
  SetPtr n(TPatternChar::CreateChar(u'n'));
  SetPtr single(mq->Intersection(n.get()));
  // The unit is handed back through the reference. For a set of several members just the false
  // result counts.
  EXPECT_TRUE(single->IsSingleChar(one));
  EXPECT_EQ(one, u'n');
  EXPECT_FALSE(mq->IsSingleChar(one));
}

// Exclude clears members but leaves the bounds, so b still reaches up to 'e' while holding a, b
// and c. Equals therefore has to compare members, in both directions, and not the extents of the
// maps.
TEST(PatternCharTest, EqualsIgnoresBounds) {
  SetPtr a(TPatternChar::CreateRange(u'a', u'c'));
  SetPtr b(TPatternChar::CreateRange(u'a', u'e'));
  b->Exclude(u'd');
  b->Exclude(u'e');
  EXPECT_EQ(b->High, u'e');
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_TRUE(b->Equals(a.get()));
  b->Exclude(u'c');
  EXPECT_FALSE(a->Equals(b.get()));
}

TEST(PatternCharTest, IncludeGrowsBothWays) {
  SetPtr s(TPatternChar::CreateChar(u'm'));
  s->Include(u'a');
  s->Include(u'z');
  // The ends may come in either order: 'q' to 'o' adds o, p and q.
  s->IncludeRange(u'q', u'o');
  EXPECT_EQ(Members(s.get()), u"amopqz");
  EXPECT_EQ(s->Low, u'a');
  // Include must also work on a set that has no map yet and has to create one.
  SetPtr mapless(s->Intersection(nullptr));
  mapless->Include(u'k');
  EXPECT_EQ(Members(mapless.get()), u"k");
}

// Unlike Exclude, Subtract pulls the bounds in to the members left: 26 letters less 6 leave 20,
// from 'd' to 'w'.
TEST(PatternCharTest, SubtractShrinksTheBounds) {
  SetPtr s(TPatternChar::CreateRange(u'a', u'z'));
  SetPtr cut(TPatternChar::CreateChars(u"abcxyz"));
  s->Subtract(cut.get());
  EXPECT_EQ(s->Low, u'd');
  EXPECT_EQ(s->High, u'w');
  EXPECT_EQ(s->MemberCount(), 20);
  SetPtr all(TPatternChar::CreateAll());
  s->Subtract(all.get());
  EXPECT_TRUE(s->IsEmpty());
}

// Merge and Invert use up their receiver unless it is shared, in which case they return a new set
// and leave it alone. The argument of Merge stays with the caller either way.
TEST(PatternCharTest, ConsumingOperationsRespectShared) {
  TPatternChar* shared = CharSetDigit();
  SetPtr x(TPatternChar::CreateChar(u'x'));
  SetPtr merged(shared->Merge(x.get()));
  EXPECT_EQ(Members(shared), u"0123456789");  // alive and unchanged
  EXPECT_EQ(Members(merged.get()), u"0123456789x");
  SetPtr inverted(shared->Invert());
  EXPECT_EQ(Members(shared), u"0123456789");
  EXPECT_EQ(inverted->MemberCount(), 65536 - 10);
  // an unshared receiver is consumed (AddressSanitizer reports a leak otherwise)
  TPatternChar* own = TPatternChar::CreateChar(u'a');
  // No SetPtr holds own, because Merge takes it over; result is the one owner afterwards.
  SetPtr result(own->Merge(x.get()));
  EXPECT_EQ(Members(result.get()), u"ax");
  EXPECT_EQ(Members(x.get()), u"x");
}

// The first argument is the case mode wanted, the second the mode already applied. A shared
// receiver is copied, while an unshared one is changed in place and returned, so the result must
// not get an owner of its own.
TEST(PatternCharTest, AddOtherCase) {
  TPatternChar* shared = CharSetLower();
  SetPtr grown(shared->AddOtherCase(1, 0));
  ASSERT_NE(grown.get(), shared);
  EXPECT_EQ(Members(shared).size(), 26u);
  // One partner for each of the 26 letters. The Kelvin sign, which also lowers to 'k', is not
  // added.
  EXPECT_EQ(grown->MemberCount(), 52);
  EXPECT_TRUE(grown->Contains(u'Q'));

  SetPtr own(TPatternChar::CreateChars(u"a1"));
  TPatternChar* same = own->AddOtherCase(2, 0);
  EXPECT_EQ(same, own.get());
  EXPECT_EQ(Members(own.get()), u"1Aa");
  EXPECT_EQ(own->AddOtherCase(2, 2), own.get());  // done covers the mode
  SetPtr again(TPatternChar::CreateChar(u'b'));
  // Mode 1 is marked as done already, so 'B' is not added.
  again->AddOtherCase(1, 1);
  EXPECT_EQ(Members(again.get()), u"b");
}

// In "aAbC" just 'a' and 'A' form a pair. Dropping one half of the pairs leaves 'b' and 'C' alone,
// since their partners are not members, whereas ExcludeCaseless removes both forms of its letter.
TEST(PatternCharTest, CasePairs) {
  SetPtr s(TPatternChar::CreateChars(u"aAbC"));
  EXPECT_FALSE(s->HasNoCasePair(2));
  SetPtr up(s->Clone());
  up->DropUpperOfPairs(2);
  EXPECT_EQ(Members(up.get()), u"Cab");
  SetPtr lo(s->Clone());
  lo->DropLowerOfPairs(2);
  EXPECT_EQ(Members(lo.get()), u"ACb");
  EXPECT_TRUE(up->HasNoCasePair(2));
  s->ExcludeCaseless(u'A', 2);
  EXPECT_EQ(Members(s.get()), u"Cb");
}

TEST(PatternCharTest, BlocksAndCategories) {
  // The second argument negates the block. Block 1 is 0 to 0x7F, so 128 units are missing.
  SetPtr notBasicLatin(TPatternChar::CreateBlock(1, true));
  EXPECT_EQ(notBasicLatin->MemberCount(), 65536 - 128);
  EXPECT_FALSE(notBasicLatin->Contains(0));
  EXPECT_FALSE(notBasicLatin->Contains(0x7F));
  EXPECT_TRUE(notBasicLatin->Contains(0x80));
  SetPtr latin1(TPatternChar::CreateBlock(2, false));
  EXPECT_EQ(latin1->MemberCount(), 128);
  EXPECT_TRUE(latin1->IntersectsBlock(2));
  EXPECT_FALSE(latin1->IntersectsBlock(1));
  // Block numbers that stand for no block, such as 0 and 250, give an empty set and not an error.
  SetPtr nowhere(TPatternChar::CreateBlock(0, false));
  EXPECT_TRUE(nowhere->IsEmpty());
  SetPtr bad(TPatternChar::CreateBlock(250, false));  // no such block
  EXPECT_TRUE(bad->IsEmpty());

  // Each bit of the mask selects the category with that number; bit 0 holds the uppercase letters.
  SetPtr lu(TPatternChar::CreateCategories(1u << 0));
  EXPECT_TRUE(lu->Contains(u'A'));
  EXPECT_FALSE(lu->Contains(u'a'));
  EXPECT_TRUE(lu->IntersectsCategories(1u << 0));
  EXPECT_FALSE(lu->IntersectsCategories(1u << 1));
  SetPtr none(TPatternChar::CreateCategories(0));
  EXPECT_TRUE(none->IsEmpty());
}

TEST(PatternCharTest, SharedSetsAnswerEachQuestionOnItsOwn) {
  // The answers about shared sets are remembered per set, question and
  // argument: asked in turns, and more often than the memory holds, each
  // stays its own.
  struct Case {
    const TPatternChar* Set;
    uint32_t Categories;
    uint8_t Script;
    bool Intersects, InScript;
  };
  const TPatternChar* space = CharSetSpaceUnicode();
  const TPatternChar* digit = CharSetDigit();
  // Only shared sets have their answers remembered, so the test would prove nothing without this.
  ASSERT_TRUE(space->Shared && digit->Shared);
  // Script numbers are read from the table through a sample character, so the test does not depend
  // on their values.
  const uint8_t latin = UnicodeScriptTable()[u'a'];
  const uint8_t common = UnicodeScriptTable()[u' '];
  // The rows mix both sets with different arguments, so that an answer kept under too small a key
  // would come back for the wrong question. The last row is true because tab and line feed are
  // control characters, which belong to the "other" group.
  const Case cases[] = {
      {space, UnicodeWordCategories, latin, false, false},
      {space, UnicodeGroupSeparator, common, true, true},
      {digit, UnicodeWordCategories, common, true, true},
      {digit, UnicodeGroupSeparator, latin, false, false},
      {space, UnicodeGroupOther, latin, true, false},
  };
  for (int round = 0; round < 8; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(c.Set->IntersectsCategories(c.Categories), c.Intersects) << round;
      EXPECT_EQ(c.Set->IntersectsScript(c.Script), c.InScript) << round;
      // A set of the same members that is not shared gives the same answers.
      SetPtr copy(c.Set->Clone());
      // Clearing the flag keeps the copy away from the remembered answers, which makes it an
      // independent reference.
      copy->Shared = false;
      EXPECT_EQ(copy->IntersectsCategories(c.Categories), c.Intersects);
      EXPECT_EQ(copy->IntersectsScript(c.Script), c.InScript);
    }
  }
  // Every single category, more questions than are remembered at once.
  SetPtr spaceCopy(space->Clone());
  spaceCopy->Shared = false;
  // The second round asks again after 30 questions have gone by, when earlier answers may have
  // been displaced.
  for (int round = 0; round < 2; ++round)
    for (uint32_t bit = 0; bit < 30; ++bit)
      EXPECT_EQ(space->IntersectsCategories(1u << bit), spaceCopy->IntersectsCategories(1u << bit)) << bit;
}

// The two calls work in opposite directions. ExcludeBytes takes the bytes out of the character
// set, so a to c less a and b leaves c; RemoveFromByteSet takes the members out of the byte set,
// so 'b' goes and 'a' stays.
TEST(PatternCharTest, ByteSets) {
  TPatternByteSet bytes{};
  ByteSetInclude(bytes, 'a');
  ByteSetInclude(bytes, 'b');
  SetPtr s(TPatternChar::CreateRange(u'a', u'c'));
  s->ExcludeBytes(bytes, 18);
  EXPECT_EQ(Members(s.get()), u"c");
  SetPtr c(TPatternChar::CreateChar(u'b'));
  c->RemoveFromByteSet(bytes, 18);
  EXPECT_TRUE(ByteSetContains(bytes, 'a'));
  EXPECT_FALSE(ByteSetContains(bytes, 'b'));
}

TEST(PatternCharTest, ShareOrFreePublishesOnce) {
  std::atomic<TPatternChar*> slot{nullptr};
  TPatternChar* first = TPatternChar::CreateChar(u'a');
  // The slot is empty, so the set stores itself there and becomes shared. Later callers get this
  // set back and lose their own, so second must not be used after its call.
  EXPECT_EQ(first->ShareOrFree(slot), first);
  EXPECT_TRUE(first->Shared);
  TPatternChar* second = TPatternChar::CreateChar(u'a');
  EXPECT_EQ(second->ShareOrFree(slot), first);  // second is freed
  // The slot does not own the set, so it is freed by hand.
  delete first;
}

// 'a' and 'd' share a map word with the members, and 0xFFFF lies far beyond the map, so both a
// clear bit and a unit out of reach must answer false.
TEST(PatternCharTest, ContainsIsBoundedByTheRange) {
  SetPtr s(TPatternChar::CreateRange(u'b', u'c'));
  EXPECT_FALSE(s->Contains(u'a'));
  EXPECT_FALSE(s->Contains(u'd'));
  EXPECT_FALSE(s->Contains(0xFFFF));
  // There is no word to read here, so the answer has to come without touching the map.
  TPatternChar none;  // empty set without a map
  EXPECT_FALSE(none.Contains(0));
  EXPECT_FALSE(none.Contains(1));
  EXPECT_TRUE(none.IsEmpty());
}

// Tries each of the seven kinds of set against each, itself included. IncludeSet changes its
// receiver while Union makes a new set, so the left side is built twice.
TEST(PatternCharTest, IncludeSetGivesWhatUnionGives) {
  using Make = TPatternChar* (*)();
  const Make sets[] = {
      [] { return new TPatternChar; },  // empty, without a map
      [] { return TPatternChar::CreateChar(u'a'); },
      [] { return TPatternChar::CreateChar(u'\u4E00'); },
      [] { return TPatternChar::CreateRange(u'0', u'9'); },
      [] { return TPatternChar::CreateRange(u'a', u'z'); },
      [] { return TPatternChar::CreateEmpty(); },
      [] { return TPatternChar::CreateCategories(kPatternWordCategories); },
  };
  for (Make a : sets) {
    for (Make b : sets) {
      SetPtr receiver(a()), other(b()), first(a());
      SetPtr expected(first->Union(other.get()));
      receiver->IncludeSet(other.get());
      EXPECT_TRUE(receiver->Equals(expected.get())) << Members(expected.get()).size();
      EXPECT_EQ(receiver->MemberCount(), expected->MemberCount());
      // Both cover the same units: the bounds of the two sets together.
      if (receiver->Map.empty() || expected->Map.empty()) {
        // If one map is missing, the other must be missing too; bounds are compared just where
        // both sets have maps.
        EXPECT_EQ(receiver->Map.empty(), expected->Map.empty());
      } else {
        EXPECT_EQ(expected->Low, receiver->Low);
        EXPECT_EQ(expected->High, receiver->High);
        EXPECT_EQ(expected->Map, receiver->Map);
      }
      EXPECT_FALSE(expected->Shared);
    }
  }
}

TEST(PatternCharTest, SharedCategorySetsAreBuiltOncePerMask) {
  const TPatternChar* word = TPatternChar::SharedCategories(kPatternWordCategories);
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(word->Shared);
  // The same mask must give the same object, not merely an equal one.
  EXPECT_EQ(TPatternChar::SharedCategories(kPatternWordCategories), word);
  SetPtr fresh(TPatternChar::CreateCategories(kPatternWordCategories));
  EXPECT_TRUE(word->Equals(fresh.get()));
  EXPECT_EQ(word->Low, fresh->Low);
  EXPECT_EQ(word->High, fresh->High);
  // A mask no character has gives the empty set without a map.
  SetPtr none(TPatternChar::CreateCategories(0));
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_TRUE(none->Map.empty());
}

// A category set is scanned once per mask and handed out as copies: every
// copy holds exactly the units of its categories, is the caller's own, and
// changing one leaves the next copy (and the shared set) untouched.
TEST(PatternCharTest, CategorySetsAreIndependentCopiesOfOneScan) {
  const TUnicodeCategoryTable& cats = UnicodeCategoryTable();
  const uint32_t masks[] = {256, 0xB1F, kPatternWordCategories, 0x3FFFFEFF, 0x3FFFF4E0, 1u << 0, 1u << 1, 0};
  for (int round = 0; round < 2; ++round) {
    for (uint32_t mask : masks) {
      SetPtr set(TPatternChar::CreateCategories(mask));
      EXPECT_FALSE(set->Shared) << mask;
      int wrong = 0;
      // Builds the expected answer from the category table, one mask bit per category. Mismatches
      // are counted so that a broken set gives one failure and not thousands.
      for (uint32_t u = 0; u <= 0xFFFF; ++u)
        if (set->Contains(char16_t(u)) != (((mask >> uint8_t(cats[u])) & 1u) != 0)) ++wrong;
      EXPECT_EQ(wrong, 0) << "mask " << mask << " round " << round;
      // Changes to this copy must not reach the next one.
      set->Include(u'.');
      set->Exclude(u'5');
      set->Exclude(u'a');
    }
  }
  // Mask 256 is bit 8, the decimal digits. The shared set must still have the '5' and lack the
  // '.', whatever was done to the copies.
  const TPatternChar* digits = TPatternChar::SharedCategories(256);
  ASSERT_NE(digits, nullptr);
  EXPECT_TRUE(digits->Contains(u'5'));
  EXPECT_FALSE(digits->Contains(u'.'));
}

// A script's set is scanned once per process and handed out as copies: every
// copy, plain or negated, holds exactly the units of the script (or the
// others), and changing one copy leaves the next untouched.
TEST(PatternCharTest, ScriptSetsAreIndependentCopiesOfOneScan) {
  const char16_t alpha = u'\u03b1';
  const uint8_t greek = patsvc::ScriptOf(alpha);
  for (const bool negated : {false, true}) {
    std::unique_ptr<TPatternChar> first(TPatternChar::CreateScript(greek, negated));
    for (uint32_t u = 0; u <= 0xFFFF; ++u)
      ASSERT_EQ(first->Contains(char16_t(u)), (patsvc::ScriptOf(char16_t(u)) == greek) != negated) << u;
    // Alpha is switched to the opposite of what the script says, so a change that leaked into the
    // next copy would be seen.
    if (negated)
      first->Include(alpha);
    else
      first->Exclude(alpha);
    std::unique_ptr<TPatternChar> second(TPatternChar::CreateScript(greek, negated));
    EXPECT_EQ(second->Contains(alpha), !negated);
  }
}

// Sets built and combined by every operation, with bounds on and beside the
// 64-unit edges of the map's words, checked against a plain model of their
// members and bounds: all 65,536 units, Low and High, and no bit of the map
// set for a unit outside Low..High (equal sets must have equal maps).
struct ModelSet {
  std::bitset<0x10000> in;
  // False stands for a set without a map. The bounds mean nothing then and are not compared.
  bool hasMap = false;
  uint32_t low = 1, high = 0;
  // The first range is taken as it stands, because widening the starting values 1 and 0 would give
  // false bounds: unit 100 alone would come out as 1..100. Later ranges only widen.
  void Bound(uint32_t lo, uint32_t hi) {
    if (!hasMap) {
      low = lo, high = hi, hasMap = true;
      return;
    }
    low = std::min(low, lo), high = std::max(high, hi);
  }
};

uint32_t EdgeUnit(std::mt19937& rng) {
  // Mostly near a word's edge, in ASCII, Latin or far up.
  static const uint32_t words[] = {0, 1, 2, 3, 4, 5, 63, 64, 200, 1023};
  const uint32_t w = words[rng() % (sizeof words / sizeof *words)];
  const int32_t offsets[] = {-2, -1, 0, 1, 2, 31, 62, 63};
  // Signed, because word 0 with offset -2 gives -2, which the clamp turns into 0. Word 1023 with
  // offset 63 gives 65,535, the last unit.
  const int32_t u = int32_t(w * 64) + offsets[rng() % 8];
  return uint32_t(std::clamp(u, 0, 0xFFFF));
}

void ExpectLikeModel(const TPatternChar* s, const ModelSet& m, const std::string& what) {
  int wrong = 0;
  for (uint32_t u = 0; u <= 0xFFFF; ++u)
    if (s->Contains(char16_t(u)) != m.in[u]) ++wrong;
  EXPECT_EQ(wrong, 0) << what;
  // Models of complements leave hasMap false, so for them just the members and the stray bits are
  // checked.
  if (m.hasMap) {
    EXPECT_EQ(s->Low, m.low) << what;
    EXPECT_EQ(s->High, m.high) << what;
  }
  for (size_t i = 0; i < s->Map.size(); ++i) {
    // The map starts at the word that holds Low, not at Low itself. With Low 97 the first word
    // begins at unit 64, so its bits 0 to 32 must be clear.
    const uint32_t first = ((uint32_t(s->Low) >> 6) + uint32_t(i)) * 64;
    for (uint32_t b = 0; b < 64; ++b) {
      const uint32_t u = first + b;
      if (((s->Map[i] >> b) & 1) != 0 && (u < s->Low || u > s->High)) {
        ADD_FAILURE() << what << ": unit " << u << " set outside " << s->Low << ".." << s->High;
        // One stray bit is enough; going on could report thousands.
        return;
      }
    }
  }
}

TEST(PatternCharTest, OperationsOnWordEdgesAgreeWithAPlainModel) {
  // The fixed seed gives the same sets on every run, so the round named in a failure can be
  // repeated.
  std::mt19937 rng(1234);
  // Applies each step to the set and to the model side by side, and returns a set that the caller
  // owns.
  auto makeRandom = [&](ModelSet& m) {
    uint32_t a = EdgeUnit(rng), b = EdgeUnit(rng);
    if (a > b) std::swap(a, b);
    TPatternChar* s = nullptr;
    switch (rng() % 4) {
      case 0:
        s = TPatternChar::CreateRange(char16_t(a), char16_t(b));
        for (uint32_t u = a; u <= b; ++u) m.in[u] = true;
        break;
      case 1:
        s = TPatternChar::CreateChar(char16_t(a));
        m.in[a] = true;
        // Keeps the shared Bound call below from covering the second random unit, which this set
        // never saw.
        b = a;
        break;
      case 2:
        // Covers a to b without any member, so the bounds are set and the bits stay clear.
        s = TPatternChar::CreateCovering(char16_t(a), char16_t(b));
        break;
      default:
        s = TPatternChar::CreateChars(std::u16string{char16_t(a), char16_t(b)});
        m.in[a] = m.in[b] = true;
        break;
    }
    m.Bound(a, b);
    for (int k = int(rng() % 3); k > 0; --k) {
      const uint32_t u = EdgeUnit(rng);
      s->Include(char16_t(u));
      m.in[u] = true;
      m.Bound(u, u);
    }
    if (rng() % 2) {
      uint32_t x = EdgeUnit(rng), y = EdgeUnit(rng);
      if (x > y) std::swap(x, y);
      s->IncludeRange(char16_t(x), char16_t(y));
      for (uint32_t u = x; u <= y; ++u) m.in[u] = true;
      m.Bound(x, y);
    }
    const uint32_t gone = EdgeUnit(rng);
    // The model's bounds are left alone here, since Exclude does not shrink them even when it
    // removes an end.
    s->Exclude(char16_t(gone));
    m.in[gone] = false;
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    ModelSet ma, mb;
    SetPtr a(makeRandom(ma)), b(makeRandom(mb));
    const std::string at = "round " + std::to_string(round);
    ExpectLikeModel(a.get(), ma, at + " built");

    ModelSet mu = ma;
    mu.in |= mb.in;
    // Both models have bounds by now, as makeRandom always sets them.
    mu.Bound(mb.low, mb.high);
    SetPtr u(a->Union(b.get()));
    ExpectLikeModel(u.get(), mu, at + " union");
    SetPtr inc(a->Clone());
    inc->IncludeSet(b.get());
    ExpectLikeModel(inc.get(), mu, at + " include set");
    // Growing in place and building anew must agree word for word, not just in their members.
    EXPECT_EQ(inc->Map, u->Map) << at;

    ModelSet mi;
    mi.in = ma.in & mb.in;
    // Crossed bounds mean that the ranges do not meet, and the result then has no map.
    mi.low = std::max(ma.low, mb.low), mi.high = std::min(ma.high, mb.high);
    mi.hasMap = mi.low <= mi.high;
    SetPtr i(a->Intersection(b.get()));
    ExpectLikeModel(i.get(), mi, at + " intersection");
    EXPECT_EQ(a->Intersects(b.get()), mi.in.any()) << at;
    // b is contained when none of its members is missing from a, which also holds for an empty b.
    EXPECT_EQ(a->ContainsSet(b.get()), (mb.in & ~ma.in).none()) << at;
    EXPECT_EQ(a->Equals(b.get()), ma.in == mb.in) << at;
    EXPECT_EQ(a->MemberCount(), int(ma.in.count())) << at;
    EXPECT_EQ(a->IsEmpty(), ma.in.none()) << at;
    char16_t single = 0;
    EXPECT_EQ(a->IsSingleChar(single), ma.in.count() == 1) << at;
    if (ma.in.count() == 1) {
      EXPECT_TRUE(ma.in[single]) << at;
    }

    ModelSet mc;
    mc.in = ~ma.in;
    SetPtr c(a->Complement());
    ExpectLikeModel(c.get(), mc, at + " complement");
    ModelSet mca;
    mca.in = ma.in;
    // Flips units 0 to 127 and leaves the rest as copied from a.
    for (uint32_t v = 0; v < 128; ++v) mca.in[v] = !ma.in[v];
    SetPtr ca(a->ComplementAscii());
    ExpectLikeModel(ca.get(), mca, at + " ascii complement");

    // Subtract shrinks the bounds to the members left, keeping one unit.
    ModelSet ms = ma;
    ms.in &= ~mb.in;
    // The trimming starts from a's bounds and also drops edge units that were no members before,
    // even if b removes nothing. For 63..65 with every member taken away, lo climbs to 65 and
    // stops there, leaving the bounds 65..65.
    uint32_t lo = ma.low, hi = ma.high;
    while (lo < hi && !ms.in[lo]) ++lo;
    while (hi > lo && !ms.in[hi]) --hi;
    ms.low = lo, ms.high = hi;
    SetPtr sub(a->Clone());
    sub->Subtract(b.get());
    ExpectLikeModel(sub.get(), ms, at + " subtract");
  }
}

}  // namespace
}  // namespace vtq
