/*
 * Checks that the width function, the fixed-width set types and the catalogue of meanings agree
 * about the regex aspects. An aspect is a pair of kind and index, and its meaning is either a text
 * or null where the catalogue has no name. The tests tie the widths to the set types, scan the
 * catalogue against those widths, and then walk the shared sets so that a member without a meaning
 * is reported.
 */
#include "regex/regex_features.h"

#include <gtest/gtest.h>

#include "regex/regex_feature_sets.h"

namespace vtq {
namespace {

TEST(RegexAspectsTest, KindWidthsMatchTheSetTypes) {
  EXPECT_EQ(RegexAspectSetWidth(0), static_cast<int>(TAspectSet0::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(1), static_cast<int>(TAspectSet1::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(2), static_cast<int>(TAspectSet2::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(3), static_cast<int>(TAspectSet3::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(4), static_cast<int>(TAspectSet4::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(5), static_cast<int>(TAspectSet5::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(6), static_cast<int>(TAspectSet6::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(7), static_cast<int>(TAspectSet7::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(8), static_cast<int>(TAspectSet8::kWidth));
  EXPECT_EQ(RegexAspectSetWidth(9), static_cast<int>(TAspectSet9::kWidth));
  // A kind on either side of 0 to 9 has width 0, so no index can lie within it.
  EXPECT_EQ(RegexAspectSetWidth(10), 0);
  EXPECT_EQ(RegexAspectSetWidth(-1), 0);
}

TEST(RegexAspectsTest, CatalogueCoversKindsUpToNineWithinTheirWidths) {
  int perKind[kRegexAspectKinds] = {};
  // The scan goes on to kinds 10 and 11 and through all 256 values of a uint8_t index, so that a
  // meaning given outside the widths is found as well.
  for (int kind = 0; kind < 12; ++kind)
    for (int index = 0; index < 256; ++index) {
      const char* m = RegexAspectMeaning({static_cast<uint8_t>(kind), static_cast<uint8_t>(index)});
      if (!m) continue;
      // ASSERT leaves the test here, before a kind past the end could index perKind.
      ASSERT_LT(kind, kRegexAspectKinds);
      EXPECT_LT(index, RegexAspectSetWidth(kind)) << kind << "," << index;
      ++perKind[kind];
    }
  for (int kind = 0; kind < kRegexAspectKinds; ++kind) EXPECT_GT(perKind[kind], 0) << kind;
  // Indices the catalogue leaves open stay unnamed.
  EXPECT_EQ(RegexAspectMeaning({3, 15}), nullptr);
  EXPECT_EQ(RegexAspectMeaning({9, 29}), nullptr);
  EXPECT_STREQ(RegexAspectMeaning({6, 185}), "\"^\", every option back to its default");
  EXPECT_STREQ(RegexAspectMeaning({9, 122}), "flavor bit: the replacement tree uses case mode 1 (else 2)");
}

TEST(RegexAspectsTest, IndexBeyondTheWidthIsInNoSet) {
  const TRegexAspect beyond{3, 64};
  // The range asks for more indices than the set type has room for; index 64 of kind 3 must still
  // come out as absent.
  EXPECT_FALSE(AspectIn(beyond, TAspectSet3::Range(0, 255)));
  EXPECT_FALSE(AspectIn(beyond, RegexRepeatingQuantifiers));
  EXPECT_FALSE(AspectIn(TRegexAspect{1, 32}, TAspectSet1::Range(0, 255)));
  EXPECT_FALSE(AspectIn(TRegexAspect{6, 192}, TAspectSet6::Range(0, 255)));
  EXPECT_EQ(RegexAspectMeaning(beyond), nullptr);
}

TEST(RegexAspectsTest, FlavorBitsThatReadersUseAreCatalogued) {
  for (TRegexAspect a : {TRegexAspect{5, 2}, TRegexAspect{0, 38}, TRegexAspect{0, 39}}) {
    const char* m = RegexAspectMeaning(a);
    ASSERT_NE(m, nullptr) << int(a.Kind) << "," << int(a.Index);
    // With a start position of 0, rfind can match only at the very front, which makes this a
    // prefix test.
    EXPECT_EQ(std::string(m).rfind("flavor bit", 0), 0u);
  }
}

// K and W are deduced from the set's type, so one helper serves sets of every kind, and K supplies
// the kind of the aspect looked up.
template <uint8_t K, unsigned W>
void ExpectAllCatalogued(const TAspectSetOf<K, W>& set, const char* name) {
  for (unsigned i = 0; i < W; ++i) {
    if (set.Contains(i)) {
      EXPECT_NE(RegexAspectMeaning({K, static_cast<uint8_t>(i)}), nullptr) << name << " index " << i;
    }
  }
}

TEST(RegexAspectsTest, SharedSetsNameOnlyCataloguedAspects) {
  ExpectAllCatalogued(RegexAlternationOperators, "alternation");
  ExpectAllCatalogued(RegexRepeatingQuantifiers, "quantifiers");
  ExpectAllCatalogued(RegexClassContainers, "class containers");
  ExpectAllCatalogued(RegexWordBoundaries, "word boundaries");
  ExpectAllCatalogued(RegexCapturesOrBackrefs, "captures or backrefs");
  ExpectAllCatalogued(RegexLookbehinds, "lookbehinds");
  ExpectAllCatalogued(RegexModeLetters, "mode letters");
  ExpectAllCatalogued(RegexModeModifiers, "mode modifiers");
  // Group containers include index 30, "a further group kind".
  ExpectAllCatalogued(RegexGroupContainers, "group containers");
}

}  // namespace
}  // namespace vtq
