// The split options of a split action: the limit in the target's reading,
// the empty-string and captured-text settings, and the messages for what
// the two split flavors cannot do alike. Rules that no pair of real split
// flavors reaches run on flag sets of their own.
#include <algorithm>
#include <climits>
#include <initializer_list>

#include "convert/converter_messages.h"
#include "pattern/regex_purposes.h"
#include "pattern/split_flavors.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

constexpr int32_t kNoLimit = -2147483647;

uint64_t Flags(std::initializer_list<int> Bits) {
  uint64_t v = 0;
  for (int b : Bits) v |= uint64_t{1} << b;
  return v;
}

// A regex flavor that a split flavor may accompany.
int RegexFlavorForSplit(int Split) {
  for (int f = 0; f < kRegexFlavorCount; ++f)
    if ((RegexFlavorSplitFlavors[f] >> Split) & 1) return f;
  return -1;
}

struct SplitResult {
  int32_t Limit;
  bool Capture, Empty;
};

class SplitOptionsTest : public ConverterFixture {
 protected:
  // Real split flavors, each with a regex flavor it goes with.
  SplitResult Split(int From, int To, const std::string& Regex, int32_t Limit, bool Capture, bool Empty) {
    Convert(RegexFlavorForSplit(From), RegexFlavorForSplit(To), Regex, {}, {}, 2);
    C.SplitFlagsOf = [](TRegexSplitFlavor F) { return SplitFlavorFlags(F); };
    C.SetSourceSplitFlavor(TRegexSplitFlavor(From));
    C.SetTargetSplitFlavor(TRegexSplitFlavor(To));
    C.ConvertSplitOptions(Limit, Capture, Empty);
    return {Limit, Capture, Empty};
  }
  // Flag sets of our own for split flavors 0 (source) and 1 (target), with
  // Perl's regex flavor on both sides.
  SplitResult SplitWith(uint64_t From, uint64_t To, const std::string& Regex, int32_t Limit, bool Capture = false,
                        bool Empty = false) {
    Convert(kPerl, kPerl, Regex, {}, {}, 2);
    C.SplitFlagsOf = [From, To](TRegexSplitFlavor F) { return F == 0 ? From : To; };
    C.SetSourceSplitFlavor(TRegexSplitFlavor(0));
    C.SetTargetSplitFlavor(TRegexSplitFlavor(1));
    C.ConvertSplitOptions(Limit, Capture, Empty);
    return {Limit, Capture, Empty};
  }
  std::string SrcSplit(const char16_t* Text) const { return Msg(Text, C.SourceSplitName); }
  std::string TgtSplit(const char16_t* Text) const { return Msg(Text, C.TargetSplitName); }
};


bool Contains(const Strings& L, const std::string& S) { return std::find(L.begin(), L.end(), S) != L.end(); }

TEST_F(SplitOptionsTest, SameSplitFlavorLeavesEverything) {
  const SplitResult r = Split(5, 5, "(a)?(b)", 3, false, true);
  EXPECT_EQ(r.Limit, 3);
  EXPECT_FALSE(r.Capture);
  EXPECT_TRUE(r.Empty);
  EXPECT_TRUE(Silent());
}

TEST_F(SplitOptionsTest, LimitTranslated) {
  const struct {
    uint64_t From, To;
    int32_t Limit, Expected;
  } cases[] = {
      // Strings to splits and back.
      {Flags({1}), Flags({2}), 5, 4},
      {Flags({2}), Flags({1}), 5, 6},
      {Flags({2}), Flags({1}), INT32_MAX, INT32_MAX},
      // One string: the target's way of not splitting.
      {Flags({1}), Flags({5}), 1, 0},
      {Flags({1}), Flags({1, 5}), 1, 1},
      // Every negative limit splits as often as possible.
      {Flags({7}), Flags({6}), -5, -1},
      {Flags({7}), Flags({4, 6, 16}), -5, 0},
      {Flags({7, 16}), Flags({4, 6, 15}), -5, 0},
      // A negative limit that does not split, against a -1 that does.
      {Flags({9}), Flags({6, 9}), -5, -2},
      {Flags({9}), Flags({9}), -5, -1},
      // No limit.
      {Flags({0}), Flags({4}), kNoLimit, 0},
      {Flags({0, 13}), Flags({0, 4, 6, 15}), kNoLimit, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.From << " -> " << c.To << std::dec << " limit " << c.Limit);
    EXPECT_EQ(SplitWith(c.From, c.To, "(a)b", c.Limit, true, true).Limit, c.Expected);
  }
  // A limit turned into no split adds no message at all.
  const SplitResult r = SplitWith(Flags({1, 11, 25}), Flags({5, 27}), "(a)|b", 1, true, true);
  EXPECT_EQ(r.Limit, 0);
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Unsupported()) << ::testing::PrintToString(Differences());
  EXPECT_FALSE(r.Capture);
  EXPECT_FALSE(r.Empty);
  EXPECT_EQ(SplitWith(Flags({9}), Flags({6, 9}), "(a)|b", -5, true, true).Limit, -2);
  EXPECT_TRUE(Silent());
}

TEST_F(SplitOptionsTest, LimitMessages) {
  EXPECT_EQ(SplitWith(Flags({0}), Flags({1}), "a", kNoLimit).Limit, kNoLimit);
  EXPECT_EQ(Unsupported(), Strings{TgtSplit(msg::kSplitRequiresLimit)});

  const struct {
    uint64_t To;
    int32_t Limit;
    const char16_t* Message;
  } cases[] = {
      {Flags({1}), -1, msg::kSplitNoNegativeLimit},
      {Flags({1, 6}), -3, msg::kSplitNoNegativeBelowMinusOne},
      {Flags({1}), -3, msg::kSplitNoNegativeLimit},
      {Flags({0}), -1, msg::kSplitNoLimitAllowed},
      {Flags({0}), -3, msg::kSplitNoLimitAllowed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Limit);
    EXPECT_EQ(SplitWith(Flags({0, 1}), c.To, "a", c.Limit).Limit, c.Limit);
    EXPECT_EQ(Unsupported(), Strings{TgtSplit(c.Message)});
  }

  // Java counts strings, JavaScript splits at most limit times and drops the rest.
  const SplitResult r = Split(5, 10, "a", 5, false, false);
  EXPECT_EQ(r.Limit, 5);
  EXPECT_EQ(Unsupported(), Strings{Utf16ToUtf8(msg::kSplitLimitInterpreted) + "  " +
                                   SrcSplit(msg::kSplitPositiveCountsStrings) + "  " +
                                   TgtSplit(msg::kSplitPositiveDropsRest)});
}

TEST_F(SplitOptionsTest, CapturedText) {
  // .NET always adds captured text, Java never does.
  SplitResult r = Split(4, 5, "(a)", kNoLimit, true, false);
  EXPECT_FALSE(r.Capture);
  EXPECT_TRUE(Contains(Differences(), Utf16ToUtf8(msg::kSplitGroupsIntro) + "  " +
                                          Src(msg::kSplitGroupsAlways) + "  " + Tgt(msg::kSplitGroupsNever)))
      << ::testing::PrintToString(Differences());
  // PHP's preg_split has the option, turned off; .NET always adds.
  ASSERT_TRUE(SplitFlagSet(RegexSplitFlavorFlags[15], 27));
  r = Split(15, 4, "(a)", kNoLimit, false, false);
  EXPECT_TRUE(r.Capture);
  EXPECT_TRUE(Contains(Unsupported(), Utf16ToUtf8(msg::kSplitGroupsIntro) + "  " +
                                          SrcSplit(msg::kSplitGroupsOptionOff) + "  " +
                                          TgtSplit(msg::kSplitGroupsAlways)))
      << ::testing::PrintToString(Unsupported());
  // Without groups nothing is said, and capture is the target's behaviour.
  r = Split(15, 4, "a", kNoLimit, false, false);
  EXPECT_TRUE(r.Capture);
  for (const auto& list : {Unsupported(), Differences()})
    for (const std::string& m : list) EXPECT_EQ(m.find(Utf16ToUtf8(msg::kSplitGroupsIntro)), std::string::npos);
}

TEST_F(SplitOptionsTest, EmptyStrings) {
  // Optional empty strings, asked for, against a flavor that never yields them.
  ASSERT_FALSE(SplitFlagSet(RegexSplitFlavorFlags[9], 11));
  const SplitResult r = Split(15, 9, "a", kNoLimit, false, true);
  EXPECT_FALSE(r.Empty);
  EXPECT_TRUE(Contains(Differences(), SrcSplit(msg::kSplitEmptyOption) + "  " + TgtSplit(msg::kSplitNeverEmpty)))
      << ::testing::PrintToString(Differences());
}

TEST_F(SplitOptionsTest, EndOfStringDifferenceNamesTheLimitOnlyWhereItMatters) {
  // The source adds the empty string for every limit kind it accepts; the
  // target only without a limit.
  SplitWith(Flags({0, 1, 11, 13, 14}), Flags({0, 1, 11, 13}), "a", 3, false, true);
  EXPECT_EQ(Differences(), Strings{Utf16ToUtf8(msg::kSplitEndIntro) + "  " + SrcSplit(msg::kSplitAddsEnd) + "  " +
                                   TgtSplit(msg::kSplitNoEndPositive)});
  SplitWith(Flags({0, 1, 11}), Flags({0, 1, 11, 13, 14}), "a", 3, false, true);
  EXPECT_EQ(Differences(), Strings{Utf16ToUtf8(msg::kSplitEndIntro) + "  " + SrcSplit(msg::kSplitNoEnd) + "  " +
                                   TgtSplit(msg::kSplitAddsEnd)});
  SplitWith(Flags({0, 1, 11, 13}), Flags({0, 1, 11, 14}), "a", 3, false, true);
  EXPECT_EQ(Differences(), Strings{Utf16ToUtf8(msg::kSplitEndIntro) + "  " +
                                   SrcSplit(msg::kSplitNoEndPositive) + "  " + TgtSplit(msg::kSplitAddsEndPositive)});
}

// The zero-limit members of the limit-kind families are kept for a flavor
// with some of bits 3 to 5; the other reading keeps them with some of bits
// 1 to 5. For the split flavors in the table the two readings give the same
// bits; a change of the table that made them differ must be looked at.
TEST(SplitFlavorTable, BothReadingsOfTheZeroLimitAgree) {
  for (int f = 0; f < kRegexSplitFlavorCount; ++f) {
    const uint64_t flags = RegexSplitFlavorFlags[f];
    for (int family : {13, 21, 32, 39}) {
      const uint64_t mask = Flags({family, family + 1, family + 2, family + 3});
      uint64_t other = mask;
      if (!(flags & Flags({0}))) other &= ~Flags({family});
      if (!(flags & Flags({1, 2, 3}))) other &= ~Flags({family + 1});
      if (!(flags & Flags({1, 2, 3, 4, 5}))) other &= ~Flags({family + 2});
      if (!(flags & Flags({6, 7, 8, 9}))) other &= ~Flags({family + 3});
      EXPECT_EQ(DropUnusedLimitKinds(mask, flags), other) << "split flavor " << f << ", family " << family;
    }
  }
}

}  // namespace
}  // namespace vtq::testing
