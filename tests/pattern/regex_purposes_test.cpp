/*
 * Checks the regex purpose names, the sets of regex aspects, and the bit helpers for split limits.
 * An aspect is a pair of kind and index, and each numbered set type accepts just its own kind and
 * indexes below its width. The split part maps a limit to one bit in each of four families, then
 * checks which family bits survive DropUnusedLimitKinds for a given mask of allowed forms.
 */
#include "pattern/regex_purposes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/exception.h"

namespace vtq {
namespace {

TEST(RegexPurposeTest, NamesRoundTrip) {
  const struct {
    const char16_t* text;
    TRegexPurpose purpose;
  } cases[] = {{u"match", rpMatch}, {u"replace", rpReplace}, {u"split", rpSplit}};
  for (const auto& c : cases) {
    EXPECT_EQ(StrToRegexPurpose(c.text), c.purpose);
    // The enum value indexes the name table, so the order of the names must follow the order of
    // the enum.
    EXPECT_EQ(RegexPurposeNames[c.purpose], c.text);
  }
  EXPECT_EQ(RegexPurposeNamesUTF8[rpMatch], "match");
  EXPECT_EQ(RegexPurposeNamesUTF8[rpReplace], "replace");
  EXPECT_EQ(RegexPurposeNamesUTF8[rpSplit], "split");
}

TEST(RegexPurposeTest, UnknownTextRaisesWithTheText) {
  // The lookup is exact: case, a trailing space and extra letters all matter, and an empty text is
  // refused too.
  const std::u16string bad[] = {u"Match", u"", u"split ", u"SPLIT", u"matches"};
  for (const auto& text : bad) {
    try {
      StrToRegexPurpose(text);
      // Reached when nothing was thrown; without it a silent success would pass the test.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), text + u" is not a valid regex purpose");
    }
  }
}

TEST(AspectSetTest, MembershipNeedsKindAndWidth) {
  // Range cuts its upper end to the width of the set: 0 to 200 becomes 0 to 95, which is 96
  // members.
  TAspectSet2 all2 = TAspectSet2::Range(0, 200);
  EXPECT_EQ(all2.Count(), 96);
  EXPECT_FALSE(AspectIn(TRegexAspect{2, 96}, all2));
  EXPECT_FALSE(AspectIn(TRegexAspect{2, 255}, all2));
  EXPECT_TRUE(AspectIn(TRegexAspect{2, 95}, all2));
  // Index 5 is in the set, but the aspect has kind 3, so it does not match.
  EXPECT_FALSE(AspectIn(TRegexAspect{3, 5}, all2));

  const TAspectSet1 s1{0, 7, 31};
  EXPECT_TRUE(AspectIn(TRegexAspect{1, 31}, s1));
  EXPECT_FALSE(AspectIn(TRegexAspect{1, 32}, s1));
  EXPECT_FALSE(AspectIn(TRegexAspect{1, 8}, s1));
  EXPECT_FALSE(AspectIn(TRegexAspect{6, 7}, s1));

  const TAspectSet6 s6 = TAspectSet6::Range(158, 191) + TAspectSet6{0};
  EXPECT_TRUE(AspectIn(TRegexAspect{6, 191}, s6));
  // Index 192 is one past the width of kind 6, so even a range asked to run to 255 does not
  // contain it.
  EXPECT_FALSE(AspectIn(TRegexAspect{6, 192}, TAspectSet6::Range(0, 255)));
  EXPECT_TRUE(AspectIn(TRegexAspect{6, 0}, s6));
  EXPECT_TRUE(AspectIn(TRegexAspect{4, 0}, TAspectSet4{0}));

  // Widths of every kind.
  EXPECT_EQ(TAspectSet0::Range(0, 255).Count(), 64);
  EXPECT_EQ(TAspectSet3::Range(0, 255).Count(), 64);
  EXPECT_EQ(TAspectSet4::Range(0, 255).Count(), 160);
  EXPECT_EQ(TAspectSet5::Range(0, 255).Count(), 64);
  EXPECT_EQ(TAspectSet6::Range(0, 255).Count(), 192);
  EXPECT_EQ(TAspectSet7::Range(0, 255).Count(), 64);
  EXPECT_EQ(TAspectSet8::Range(0, 255).Count(), 64);
  EXPECT_EQ(TAspectSet9::Range(0, 255).Count(), 128);
}

TEST(AspectSetTest, WordLayoutAndAlgebra) {
  // Bit i is bit (i mod 8) of byte (i div 8): index 65 is bit 1 of word 1.
  const TAspectSet4 s{0, 65, 159};
  EXPECT_EQ(s.Word(0), 1u);
  EXPECT_EQ(s.Word(1), 2u);
  // Index 159 is 2 * 64 + 31, hence bit 31 of word 2.
  EXPECT_EQ(s.Word(2), uint64_t{1} << 31);
  // The set has 160 bits, so the upper half of the third word is dropped: 64 members from word 0
  // and 32 from word 2.
  EXPECT_EQ(TAspectSet4::FromWords({~uint64_t{0}, 0, ~uint64_t{0}}).Count(), 64 + 32);
  const TAspectSet3 a{1, 2, 3}, b{3, 4};
  EXPECT_EQ(a + b, (TAspectSet3{1, 2, 3, 4}));
  EXPECT_EQ(a - b, (TAspectSet3{1, 2}));
  EXPECT_EQ(a * b, (TAspectSet3{3}));
  EXPECT_TRUE((a * TAspectSet3{9}).Empty());
}

TEST(AspectTest, SingleAspectTests) {
  EXPECT_TRUE(IsAspect4({4, 1}, 1));
  EXPECT_FALSE(IsAspect4({5, 1}, 1));
  // A different kind counts as "not this aspect", even when the index is the same.
  EXPECT_TRUE(IsNotAspect4({5, 1}, 1));
  EXPECT_FALSE(IsNotAspect4({4, 1}, 1));
  EXPECT_TRUE(IsAspect6({6, 185}, 185));
  EXPECT_FALSE(IsAspect6({6, 185}, 184));
  EXPECT_TRUE(IsAspect8({8, 3}, 3));
  EXPECT_FALSE(IsAspect8({4, 3}, 3));
}

// A limit falls into one of four kinds: exactly -2147483647, positive, zero, or another negative
// number. The kind selects the bit in each family, so limit 0 gives 15, 23, 34 and 41. The lowest
// int32 value is written as a subtraction because 2147483648 does not fit an int.
TEST(SplitLimitTest, FamilyMembersByLimitKind) {
  const struct {
    int32_t limit;
    int piece, atEnd, groups, unset;
  } cases[] = {
      {-2147483647, 13, 21, 32, 39}, {1, 14, 22, 33, 40}, {2147483647, 14, 22, 33, 40},
      {0, 15, 23, 34, 41},           {-1, 16, 24, 35, 42}, {-2147483647 - 1, 16, 24, 35, 42},
      {-2147483646, 16, 24, 35, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(KeepTrailingEmptyPieceBit(c.limit), c.piece);
    EXPECT_EQ(EmptyMatchAtEndBit(c.limit), c.atEnd);
    EXPECT_EQ(KeepTrailingEmptyGroupsBit(c.limit), c.groups);
    EXPECT_EQ(KeepTrailingUnsetGroupsBit(c.limit), c.unset);
  }
}

uint64_t Bits(std::initializer_list<int> bits) {
  uint64_t v = 0;
  for (int b : bits) v |= uint64_t{1} << b;
  return v;
}

// Lists the set bits of the four families, four bits per family, in ascending order. Other bits
// are ignored, so the expected lists name family bits alone.
std::vector<int> FamilyBitsOf(uint64_t v) {
  std::vector<int> out;
  for (int b : {13, 14, 15, 16, 21, 22, 23, 24, 32, 33, 34, 35, 39, 40, 41, 42})
    if (v & (uint64_t{1} << b)) out.push_back(b);
  return out;
}

// Starts from all bits set, so what is missing afterwards was dropped by the call. Allowed bit 3
// keeps two kinds, positive and zero; bits 4 and 5 each keep zero alone; bit 9 keeps the other
// negative limits. With nothing allowed, every family bit goes.
TEST(SplitLimitTest, DropUnusedLimitKinds) {
  const uint64_t all = ~uint64_t{0};
  const struct {
    uint64_t allowed;
    std::vector<int> kept;
  } cases[] = {
      {Bits({0, 1}), {13, 14, 21, 22, 32, 33, 39, 40}},
      {0, {}},
      {Bits({5}), {15, 23, 34, 41}},
      {Bits({4}), {15, 23, 34, 41}},
      {Bits({3}), {14, 15, 22, 23, 33, 34, 40, 41}},
      {Bits({1, 2}), {14, 22, 33, 40}},
      {Bits({9}), {16, 24, 35, 42}},
      {Bits({0, 2, 6}), {13, 14, 16, 21, 22, 24, 32, 33, 35, 39, 40, 42}},
      {Bits({0, 2, 4, 6}), {13, 14, 15, 16, 21, 22, 23, 24, 32, 33, 34, 35, 39, 40, 41, 42}},
  };
  for (const auto& c : cases) {
    const uint64_t r = DropUnusedLimitKinds(all, c.allowed);
    EXPECT_EQ(FamilyBitsOf(r), c.kept);
    // Bits 48 and above come back cleared, whatever was allowed.
    EXPECT_EQ(r >> 48, 0u);
    // Bits outside the families are never touched (below 48).
    EXPECT_EQ(r & Bits({0, 1, 12, 17, 20, 25, 31, 36, 38, 43, 47}), Bits({0, 1, 12, 17, 20, 25, 31, 36, 38, 43, 47}));
  }
}

}  // namespace
}  // namespace vtq
