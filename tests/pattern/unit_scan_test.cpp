// The unit scans of the matcher's fast paths: the vector loop and the plain
// loop find the same first candidate as a unit-by-unit test, for filters of
// few and of many ranges, with and without units from 256 up (as the first
// of a pair, alone too); the same for the byte scans, with ranges on both
// sides of 128 (the first byte of a pair from 128 up alone too).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "pattern/unit_scan.h"
#include "pattern/vector_lanes.h"

namespace vtq {
namespace {

TEST(UnitScan, BuildsExactTableAndRanges) {
  const TUnitFilter f = TUnitFilter::Build([](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'_' || c == 0xFF; }, false);
  ASSERT_EQ(f.RangeCount, 3);
  EXPECT_EQ(f.RangeFirst[0], u'0');
  EXPECT_EQ(f.RangeLast[0], u'9');
  EXPECT_EQ(f.RangeFirst[1], u'_');
  EXPECT_EQ(f.RangeLast[2], 0xFF);
  EXPECT_TRUE(f.Candidate(u'5'));
  EXPECT_FALSE(f.Candidate(u'a'));
  EXPECT_FALSE(f.Candidate(0x100));
  // Every other unit: more ranges than the vector loop compares.
  EXPECT_EQ(TUnitFilter::Build([](char16_t c) { return c % 2 == 0; }, true).RangeCount, -1);
  EXPECT_EQ(TUnitFilter::Build([](char16_t) { return false; }, true).RangeCount, 0);
}

// The derived fields of a filter against a walk over its 256 units: sets of
// runs that cross the 64-unit words, touch both ends, or are too many.
TEST(UnitScan, DerivedFieldsAgreeWithAWalkOverTheUnits) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 400; ++round) {
    std::array<bool, 256> low{};
    const int runs = int(rng() % 7);
    for (int r = 0; r < runs; ++r) {
      const int first = round % 5 == 0 && r == 0 ? 0 : int(rng() % 256);
      const int last = round % 7 == 0 && r == 0 ? 255 : std::min(255, first + int(rng() % 80));
      for (int u = first; u <= last; ++u) low[size_t(u)] = true;
    }
    if (round % 11 == 0)
      for (int u = 128; u < 256; ++u) low[size_t(u)] = true;
    const TUnitFilter f = TUnitFilter::Build([&](char16_t c) { return c < 256 && low[c]; }, false);
    std::vector<std::pair<int, int>> want;
    std::array<uint8_t, 16> nibbles{};
    for (int u = 0; u < 256; ++u) {
      if (!low[size_t(u)]) continue;
      if (u == 0 || !low[size_t(u - 1)]) want.push_back({u, u});
      want.back().second = u;
      if (u < 128) nibbles[size_t(u & 15)] = uint8_t(nibbles[size_t(u & 15)] | (1u << (u >> 4)));
    }
    SCOPED_TRACE(round);
    EXPECT_EQ(f.RangeCount, want.size() <= size_t(TUnitFilter::kMaxRanges) ? int(want.size()) : -1);
    for (size_t i = 0; i < want.size() && i < size_t(TUnitFilter::kMaxRanges); ++i) {
      EXPECT_EQ(f.RangeFirst[i], want[i].first);
      EXPECT_EQ(f.RangeLast[i], want[i].second);
    }
    EXPECT_EQ(f.AsciiNibbles, nibbles);
    EXPECT_EQ(f.AllHighBytes, std::all_of(low.begin() + 128, low.end(), [](bool b) { return b; }));
  }
}

TEST(UnitScan, VectorAndPlainLoopsAgreeWithAUnitByUnitTest) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 1200; ++round) {
    // A filter of 0 to 6 random ranges below 256 (more than four leave the
    // vector loop out), perhaps accepting units from 256 up.
    std::vector<std::pair<int, int>> ranges(rng() % 7);
    for (auto& r : ranges) {
      r.first = int(rng() % 256);
      r.second = std::min(255, r.first + int(rng() % 12));
    }
    const bool high = rng() % 2 == 0;
    auto accepts = [&](char16_t c) {
      for (const auto& r : ranges)
        if (c >= r.first && c <= r.second) return true;
      return false;
    };
    const TUnitFilter f = TUnitFilter::Build(accepts, high);
    // The second filter of a pair: "z" and NUL, or in every third round
    // ranges of its own (each count the wide pair loop keeps in registers,
    // and more).
    std::vector<std::pair<int, int>> secondRanges(round % 3 == 0 ? rng() % 7 : 0);
    for (auto& r : secondRanges) {
      r.first = int(rng() % 256);
      r.second = std::min(255, r.first + int(rng() % 12));
    }
    auto secondAccepts = [&](char16_t c) {
      if (secondRanges.empty()) return c == u'z' || c == 0;
      for (const auto& r : secondRanges)
        if (c >= r.first && c <= r.second) return true;
      return false;
    };
    const TUnitFilter g = TUnitFilter::Build(secondAccepts, rng() % 2 == 0);
    // Every other round a long subject whose candidates lie far apart, so
    // that the wide loops pass over whole blocks and stop anywhere in one.
    const bool sparse = round % 2 == 1;
    std::vector<char16_t> units(1 + rng() % (sparse ? 400 : 70));
    for (char16_t& u : units) {
      const uint32_t k = rng() % (sparse ? 150 : 10);
      u = k == 0 ? char16_t(0x100 + rng() % 0xFF00) : k < 3 ? u'z' : char16_t(rng() % 256);
      for (int tries = 0; sparse && k >= 3 && accepts(u) && tries < 64; ++tries) u = char16_t(rng() % 256);
    }
    const size_t from = rng() % units.size(), to = from + rng() % (units.size() - from + 1);
    size_t expected = to;
    for (size_t i = from; i < to; ++i)
      if (units[i] < 256 ? accepts(units[i]) : high) {
        expected = i;
        break;
      }
    for (const TUnitScanMode mode : {usmVector, usmSse2, usmPlain})
      EXPECT_EQ(FindUnitCandidate(units.data(), from, to, f, mode), expected) << round << " mode " << int(mode);
    // Pairs: a candidate of f at i and of g at i + distance.
    const size_t distance = 1 + rng() % 5;
    if (to + distance > units.size()) continue;
    size_t pair = to;
    for (size_t i = from; i < to; ++i)
      if (f.Candidate(units[i]) && g.Candidate(units[i + distance])) {
        pair = i;
        break;
      }
    for (const TUnitScanMode mode : {usmVector, usmSse2, usmPlain})
      EXPECT_EQ(FindUnitPairCandidate(units.data(), from, to, f, g, distance, mode), pair) << round << " mode " << int(mode);
    // A first unit from 256 up that f lets through, whatever follows it.
    size_t alone = to;
    for (size_t i = from; i < to; ++i)
      if (f.Candidate(units[i]) && (units[i] >= 256 || g.Candidate(units[i + distance]))) {
        alone = i;
        break;
      }
    for (const TUnitScanMode mode : {usmVector, usmSse2, usmPlain})
      EXPECT_EQ(FindUnitPairCandidate(units.data(), from, to, f, g, distance, mode, true), alone)
          << round << " mode " << int(mode);
  }
}

TEST(UnitScan, ByteScansAgreeWithAByteByByteTest) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 1200; ++round) {
    std::vector<std::pair<int, int>> ranges(rng() % 7);
    for (auto& r : ranges) {
      r.first = int(rng() % 256);
      r.second = std::min(255, r.first + int(rng() % 40));
    }
    auto accepts = [&](char16_t c) {
      for (const auto& r : ranges)
        if (c >= r.first && c <= r.second) return true;
      return false;
    };
    const TUnitFilter f = TUnitFilter::Build(accepts, false);
    // The second byte's filter: "z" and bytes from C0 up, or "z" and a few
    // ranges below 128 (so that the pairs whose first byte is from 128 up
    // depend on taking it alone).
    const int lowRanges = int(round % 2 == 0 ? 0 : 1 + rng() % 3);
    std::vector<std::pair<int, int>> lows(static_cast<size_t>(lowRanges));
    for (auto& r : lows) {
      r.first = int(rng() % 128);
      r.second = std::min(127, r.first + int(rng() % 10));
    }
    const TUnitFilter g = TUnitFilter::Build(
        [&](char16_t c) {
          if (c == u'z') return true;
          if (lowRanges == 0) return c >= 0xC0;
          for (const auto& r : lows)
            if (c >= r.first && c <= r.second) return true;
          return false;
        },
        false);
    // Long enough for several rounds of the sixteen-byte loop (and, every
    // other round, of the 32-byte one).
    std::vector<uint8_t> bytes(1 + rng() % (round % 2 == 0 ? 120 : 400));
    // Every third round, long stretches of one byte with a few others among
    // them (candidates far apart, found deep in the wide loops).
    const uint8_t background = uint8_t(rng() % 256);
    for (uint8_t& b : bytes) {
      if (round % 3 == 0)
        b = rng() % 50 == 0 ? uint8_t(rng() % 256) : background;
      else
        b = rng() % 4 == 0 ? uint8_t('z') : uint8_t(rng() % 256);
    }
    const size_t from = rng() % bytes.size(), to = from + rng() % (bytes.size() - from + 1);
    size_t expected = to;
    for (size_t i = from; i < to; ++i)
      if (accepts(bytes[i])) {
        expected = i;
        break;
      }
    for (const TUnitScanMode mode : {usmVector, usmSse2, usmPlain})
      EXPECT_EQ(FindByteCandidate(bytes.data(), from, to, f, mode), expected) << round << " mode " << int(mode);
    const size_t distance = 1 + rng() % 5;
    if (to + distance > bytes.size()) continue;
    size_t pair = to;
    for (size_t i = from; i < to; ++i)
      if (f.Low[bytes[i]] && g.Low[bytes[i + distance]]) {
        pair = i;
        break;
      }
    // With a first byte from 128 up a candidate alone.
    size_t alone = to;
    for (size_t i = from; i < to; ++i)
      if (f.Low[bytes[i]] && (bytes[i] >= 0x80 || g.Low[bytes[i + distance]])) {
        alone = i;
        break;
      }
    for (const TUnitScanMode mode : {usmVector, usmSse2, usmPlain}) {
      EXPECT_EQ(FindBytePairCandidate(bytes.data(), from, to, f, g, distance, mode), pair)
          << round << " mode " << int(mode);
      EXPECT_EQ(FindBytePairCandidate(bytes.data(), from, to, f, g, distance, mode, true), alone)
          << round << " mode " << int(mode);
    }
  }
}

#if defined(__SSE2__)
// The sixteen-byte reading of whole UTF-8 forms against a form-by-form
// reading of the same bytes: sixteen bytes drawn from those that matter
// (ASCII, continuation bytes, the leads of forms that can and cannot be
// overlong, the leads of four-byte forms and bytes that lead nothing), with
// well-formed forms placed at every offset, those running past the sixteenth
// byte included.
TEST(UnitScan, WholeUtf8FormsAgreeWithAFormByFormReading) {
  static const uint8_t kBytes[] = {'a', ' ', '"', 0x7F, 0x80, 0x85, 0xA9, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3,
                                   0xCE, 0xDF, 0xE0, 0xE1, 0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF8, 0xFF};
  // The number of leading bytes that are whole characters (0 for any other
  // byte among them), and the lanes of their continuation bytes.
  auto reference = [](const uint8_t* b, unsigned& conts) {
    conts = 0;
    int i = 0;
    while (i < 16) {
      const uint8_t lead = b[i];
      int len = 0;
      if (lead < 0x80) len = 1;
      else if (lead >= 0xC2 && lead <= 0xDF) len = 2;
      else if (lead >= 0xE1 && lead <= 0xEF) len = 3;
      else return 0;
      if (i + len > 16) break;
      for (int j = 1; j < len; ++j) {
        if ((b[i + j] & 0xC0) != 0x80) return 0;
        conts |= 1u << (i + j);
      }
      i += len;
    }
    return i;
  };
  std::mt19937 rng(20261216);
  int whole = 0, partial = 0;
  for (int round = 0; round < 200000; ++round) {
    uint8_t b[16];
    for (int i = 0; i < 16;) {
      const uint32_t r = rng() % 8;
      if (r < 3) {  // a well-formed form, cut at the sixteenth byte
        static const uint8_t leads[] = {0xC2, 0xC3, 0xCE, 0xDF, 0xE1, 0xE4, 0xED, 0xEF};
        const uint8_t lead = leads[rng() % 8];
        b[i++] = lead;
        for (int j = lead < 0xE0 ? 1 : 2; j > 0 && i < 16; --j) b[i++] = uint8_t(0x80 | rng() % 64);
      } else {
        b[i++] = r < 6 ? uint8_t('a' + rng() % 26) : kBytes[rng() % sizeof(kBytes)];
      }
    }
    unsigned want = 0, got = 0;
    const int n = reference(b, want);
    const int m = Utf8WholeForms(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), got);
    ASSERT_EQ(m, n) << round;
    if (n > 0) {
      EXPECT_EQ(got, want) << round;
    }
    whole += n == 16;
    partial += n > 0 && n < 16;
  }
  // Both kinds of answer were met often.
  EXPECT_GT(whole, 1000);
  EXPECT_GT(partial, 1000);
}
#endif

// FindUtf8Candidate (and its pair form) over UTF-8 that is mostly whole forms
// of two and three bytes among ASCII, with malformed bytes (overlong and
// four-byte leads, stray continuation bytes, leads cut short): in every mode
// the candidate found is a character's start that the filters take, no
// character before it that the test takes (or byte below 128 that the
// filters take) is passed over, and neither is a byte that is read
// otherwise. Over well-formed text far from the end it is a character the
// test takes.
TEST(UnitScan, Utf8CandidatesPassOverNoCharacterTheTestTakes) {
  struct TTakes {
    std::vector<std::pair<char16_t, char16_t>> Ranges;
    bool Has(char16_t c) const {
      for (const auto& r : Ranges)
        if (c >= r.first && c <= r.second) return true;
      return false;
    }
  };
  // The test's characters: none from U+0080 up, Latin letters with accents,
  // Greek, a few ideographs, spaces of three bytes.
  static const std::vector<std::vector<std::pair<char16_t, char16_t>>> kTakes = {
      {},
      {{0xE0, 0xE9}},
      {{0x391, 0x3A9}, {0x3B1, 0x3C9}},
      {{0x4E00, 0x4E10}},
      {{0x2000, 0x200A}, {0x85, 0x85}, {0xA0, 0xA0}},
      {{0x80, 0xFFFF}},
  };
  static const char16_t kChars[] = {0xE9, 0xE0, 0xC9, 0xFC, 0x3B1, 0x3A9, 0x4E01, 0x4E20, 0x2003, 0x20AC, 0xA0, 0x85, 0xFFFD};
  std::mt19937 rng(20261217);
  int far = 0;
  for (int round = 0; round < 3000; ++round) {
    TTakes takes{kTakes[size_t(round) % kTakes.size()]};
    TUtf8Leads leads;
    leads.Context = &takes;
    leads.Takes = [](const void* context, char16_t first, char16_t last) {
      const auto* t = static_cast<const TTakes*>(context);
      for (char32_t c = first; c <= last; ++c)
        if (t->Has(char16_t(c))) return true;
      return false;
    };
    // The filters: a few ASCII bytes, and every byte from 128 up; in every
    // fourth round the first takes no ASCII byte (its candidates are found
    // by their high bits).
    const char lowA = char('a' + rng() % 26), lowB = char('a' + rng() % 26);
    const bool highOnly = round % 4 == 1;
    const TUnitFilter f = TUnitFilter::Build(
        [&](char16_t c) { return c >= 0x80 || (!highOnly && (c == lowA || c == u'\t')); }, false);
    const TUnitFilter g = TUnitFilter::Build([&](char16_t c) { return c >= 0x80 || c == lowB || c == u' '; }, false);
    const bool wellFormed = round % 3 != 0;
    std::vector<uint8_t> bytes;
    const size_t length = 1 + rng() % (round % 2 == 0 ? 100 : 300);
    while (bytes.size() < length) {
      const uint32_t r = rng() % 16;
      if (r < 6) {
        bytes.push_back(uint8_t(r == 0 ? lowA : r == 1 ? lowB : r == 2 ? ' ' : 'm' + rng() % 8));
        continue;
      }
      if (!wellFormed && r == 6) {
        static const uint8_t kOdd[] = {0x80, 0xBF, 0xC0, 0xC1, 0xE0, 0xF0, 0xF4, 0xFF, 0xC3, 0xE4};
        bytes.push_back(kOdd[rng() % sizeof(kOdd)]);
        // (Now and then a lead E0 with both its continuation bytes, a form
        // the scans read as no whole one.)
        if (bytes.back() == 0xE0 && rng() % 2 == 0) bytes.insert(bytes.end(), {0xA0, uint8_t(0x80 + rng() % 64)});
        continue;
      }
      const char16_t c = kChars[rng() % (sizeof(kChars) / sizeof(kChars[0]))];
      if (c < 0x800) {
        bytes.push_back(uint8_t(0xC0 | (c >> 6)));
      } else {
        bytes.push_back(uint8_t(0xE0 | (c >> 12)));
        bytes.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
      }
      bytes.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    // The characters from each byte on: its length where it begins a whole
    // form that cannot be overlong (or is below 128), 0 otherwise; and the
    // character.
    auto form = [&](size_t i, char16_t& c) -> size_t {
      const uint8_t b = bytes[i];
      if (b < 0x80) {
        c = b;
        return 1;
      }
      if (b >= 0xC2 && b <= 0xDF && i + 1 < bytes.size() && (bytes[i + 1] & 0xC0) == 0x80) {
        c = char16_t(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
        return 2;
      }
      if (b >= 0xE1 && b <= 0xEF && i + 2 < bytes.size() && (bytes[i + 1] & 0xC0) == 0x80 &&
          (bytes[i + 2] & 0xC0) == 0x80) {
        c = char16_t(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
        return 3;
      }
      return 0;
    };
    for (const size_t distance : {size_t(0), size_t(1)}) {
      if (bytes.size() <= distance) continue;
      const size_t end = bytes.size() - distance;
      // From a character's start.
      size_t from = 0;
      for (size_t skip = rng() % (end + 1); from < end && skip > 0; --skip) {
        char16_t c = 0;
        const size_t n = form(from, c);
        if (n == 0 || from + n > end) break;
        from += n;
      }
      const size_t to = from + rng() % (end - from + 1);
      auto filters = [&](size_t i) { return f.Low[bytes[i]] && (distance == 0 || g.Low[bytes[i + distance]]); };
      for (const TUnitScanMode mode : {usmVector, usmSse2, usmPlain}) {
        const size_t got = distance == 0 ? FindUtf8Candidate(bytes.data(), from, to, f, leads, nullptr, 0, mode)
                                         : FindUtf8Candidate(bytes.data(), from, to, f, leads, &g, distance, mode);
        ASSERT_LE(got, to) << round;
        ASSERT_GE(got, from) << round;
        // Up to got: whole characters, none the test and the filters take.
        // (A byte read otherwise may be passed over only where the pair's
        // second byte is none; where such bytes end is not known here.)
        size_t i = from;
        bool known = true;
        while (i < got) {
          char16_t c = 0;
          const size_t n = form(i, c);
          if (n == 0) {
            ASSERT_FALSE(filters(i)) << "a byte read otherwise passed over at " << i << ", round " << round
                                     << " mode " << int(mode) << " distance " << distance;
            known = false;
            break;
          }
          ASSERT_FALSE(filters(i) && (c < 0x80 || takes.Has(c)))
              << "candidate " << i << " passed over, found " << got << ", round " << round << " mode " << int(mode)
              << " distance " << distance;
          i += n;
        }
        if (known) {
          ASSERT_EQ(i, got) << "not a character's start, round " << round << " mode " << int(mode);
        }
        if (got == to) continue;
        EXPECT_TRUE(filters(got)) << round;
        // Far from the end over well-formed text, the vector loops stop only
        // at a form of a character the test takes.
        char16_t c = 0;
        const size_t n = form(got, c);
        if (wellFormed && mode != usmPlain && n > 1 && got + 48 <= to) {
          EXPECT_TRUE(takes.Has(c)) << "stopped at a form the test refuses, " << got << ", round " << round
                                    << " mode " << int(mode);
          ++far;
        }
      }
    }
  }
  EXPECT_GT(far, 100);
}

}  // namespace
}  // namespace vtq
