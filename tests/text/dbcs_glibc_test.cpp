// The multi-byte code pages beside the C library's converters. Every difference
// must be one of the named ones: positions that these tables define otherwise
// (the user-defined areas, the NEC row of JIS X 0208, the fixed rows of KS X 1001,
// a few point values), positions only a later edition or a vendor extension of
// the C library's converter has, fillers and raw codes of positions that have no
// character, and on the encoding side the lowest of duplicate codes and the
// C library's one-way fallbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/codepages.h"
#include "text/dbcs.h"
#include "support/iconv.h"

namespace vtq {
namespace {

using Bytes = std::vector<uint8_t>;

using testing_support::TIconv;

// One code point the C library reads from exactly `bytes`, or -1.
long GlibcDecode(TIconv& dec, const Bytes& bytes) {
  std::string out;
  if (!dec.Convert(bytes.data(), bytes.size(), out) || out.size() != 4) return -1;
  uint32_t cp;
  std::memcpy(&cp, out.data(), 4);
  return cp;
}

// Our character of exactly `bytes`, or -1 when they are not one character.
long OurDecode(EncodingId id, const Bytes& bytes) {
  int32_t used = 0;
  const char16_t c = MultiByteToUnicode(id, bytes.data(), bytes.size(), used);
  return static_cast<size_t>(used) == bytes.size() ? long{c} : -1;
}

uint32_t Number(const Bytes& b) {
  uint32_t n = 0;
  for (uint8_t x : b) n = n << 8 | x;
  return n;
}

struct TRange {
  uint32_t first, last;  // codes as numbers, lead byte first
  bool Holds(uint32_t n) const { return n >= first && n <= last; }
};

struct TCase {
  EncodingId id;
  const char* glibc;
  char16_t filler;                 // 0: Windows code page (no character = trail byte's value)
  std::vector<TRange> differences; // positions whose meaning differs, each named below
};

// Positions where our reading and the C library's may differ.
const TCase kCases[] = {
    // User-defined area: the C library reads private-use characters there.
    {100, "CP932", 0, {{0xF040, 0xF9FC}}},
    {102, "CP936", 0, {}},
    {101, "CP949", 0, {}},
    // 0xC6A1-0xC7FC (kana some tables put there) and the C library's private-use
    // reading of the user-defined codes after them.
    {103, "CP950", 0, {{0xC6A1, 0xC8FE}}},
    // The NEC row and the user-defined rows, which the C library's EUC-JP lacks;
    // it also writes JIS X 0212 codes, which 104 does not read.
    {104, "EUC-JP", 0x30FB, {{0xADA1, 0xADFE}, {0xF5A1, 0xFEFE}, {0x8FA1A1, 0x8FFEFE}}},
    // JIS X 0212 0xA2B7: the published tilde U+007E (the C library: U+FF5E).
    {105, "EUC-JP", 0x30FB, {{0xADA1, 0xADFE}, {0xF5A1, 0xFEFE}, {0x8FA2B7, 0x8FA2B7}}},
    // 0xA2E8: a later edition's postal mark; rows 0xAD-0xAF and 0xC9 hold fixed
    // values; 0xB4D3 is U+B2D6.
    {106, "EUC-KR", 0x003F, {{0xA2E8, 0xA2E8}, {0xADA1, 0xAFFE}, {0xB4D3, 0xB4D3}, {0xC9A1, 0xC9FE}}},
    // 0xA1AC is U+2225 (the standard: U+2016).
    {107, "EUC-CN", 0x003F, {{0xA1AC, 0xA1AC}}},
    // Row 0xA7 of plane 1 and planes 3 and up belong to a later edition; plane 14
    // of the 1986 edition is not in the C library's converter.
    {108, "EUC-TW", 0xFFFD, {{0xA7A1, 0xA7FE}, {0x8EA1A7A1, 0x8EA1A7FE}, {0x8EA3A1A1, 0x8EADFEFE}, {0x8EAEA1A1, 0x8EAEFEFE}, {0x8EAFA1A1, 0x8EB0FEFE}}},
};

bool Listed(const TCase& c, uint32_t n) {
  for (const TRange& r : c.differences)
    if (r.Holds(n)) return true;
  return false;
}

// The sequences to compare: every two-byte code with a high lead byte; for 105
// every 0x8F sequence, for 108 every 0x8E sequence of planes 1-3 and 14-16.
std::vector<Bytes> Sequences(EncodingId id) {
  std::vector<Bytes> all;
  const int lowTrail = id <= 103 ? 0x40 : 0xA1;
  for (int lead = 0x80; lead <= 0xFF; ++lead)
    for (int trail = lowTrail; trail <= 0xFF; ++trail) all.push_back({uint8_t(lead), uint8_t(trail)});
  if (id == 105)
    for (int w = 0xA1; w <= 0xFE; ++w)
      for (int x = 0xA1; x <= 0xFE; ++x) all.push_back({0x8F, uint8_t(w), uint8_t(x)});
  if (id == 108)
    for (int p : {0xA1, 0xA2, 0xA3, 0xAE, 0xAF, 0xB0})
      for (int w = 0xA1; w <= 0xFE; ++w)
        for (int x = 0xA1; x <= 0xFE; ++x) all.push_back({0x8E, uint8_t(p), uint8_t(w), uint8_t(x)});
  return all;
}

TEST(DbcsBesideGlibc, DecodingDiffersOnlyWhereNamed) {
  for (const TCase& c : kCases) {
    TIconv dec("UTF-32LE", c.glibc);
    if (!dec.ok()) continue;  // the C library lacks this converter
    size_t compared = 0, same = 0;
    std::vector<uint32_t> unexplained;
    for (const Bytes& b : Sequences(c.id)) {
      const long glibc = GlibcDecode(dec, b);
      long ours = OurDecode(c.id, b);
      const uint32_t n = Number(b);
      ++compared;
      if (ours == glibc) {
        same += ours >= 0;
        continue;
      }
      // A position without a character: the trail byte's value (Windows pages),
      // the table's filler, or the raw code of a row without a table.
      const bool none = ours < 0 || (c.filler == 0 && ours == b.back()) ||
                        (c.filler != 0 && (ours == c.filler || ours == 0xFFFD || (b.size() == 2 && ours == long(n))));
      if (none && glibc < 0) continue;
      if (!Listed(c, n)) unexplained.push_back(n);
    }
    EXPECT_TRUE(unexplained.empty()) << c.glibc << " (" << int(c.id) << "): " << unexplained.size()
                                     << " unexplained, first 0x" << std::hex
                                     << (unexplained.empty() ? 0 : unexplained[0]);
    EXPECT_GT(same, 6000u) << c.glibc;
    EXPECT_GT(compared, same);
  }
}

TEST(DbcsBesideGlibc, EncodingDiffersOnlyWhereNamed) {
  for (const TCase& c : kCases) {
    TIconv enc(c.glibc, "UTF-16LE");
    TIconv dec("UTF-32LE", c.glibc);
    if (!enc.ok() || !dec.ok()) continue;
    std::vector<uint32_t> unexplained;
    for (uint32_t u = 0; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      uint8_t out[MultiByteMaxBytes];
      ConversionLost = false;
      const int32_t n = UnicodeToMultiByte(c.id, static_cast<char16_t>(u), out);
      const bool lost = ConversionLost;
      ConversionLost = false;
      const Bytes ours = lost ? Bytes{} : Bytes(out, out + n);
      const char16_t unit = static_cast<char16_t>(u);
      std::string g;
      const Bytes glibc = enc.Convert(&unit, 2, g) ? Bytes(g.begin(), g.end()) : Bytes{};
      if (ours == glibc) continue;
      if (ours.empty()) {
        // The C library writes a code that we read as another character: one of
        // its one-way fallbacks, or a position named above.
        if (OurDecode(c.id, glibc) != long(u) || Listed(c, Number(glibc))) continue;
      } else if (glibc.empty()) {
        // Only we write it: a code we read back and the C library does not.
        if (OurDecode(c.id, ours) == long(u) && GlibcDecode(dec, ours) != long(u)) continue;
      } else if (OurDecode(c.id, ours) == long(u) && OurDecode(c.id, glibc) == long(u) &&
                 Number(ours) < Number(glibc)) {
        continue;  // several codes hold the character: the lowest wins
      } else if (OurDecode(c.id, ours) == long(u) && Listed(c, Number(glibc))) {
        continue;
      }
      unexplained.push_back(u);
    }
    EXPECT_TRUE(unexplained.empty()) << c.glibc << " (" << int(c.id) << "): " << unexplained.size()
                                     << " unexplained, first U+" << std::hex
                                     << (unexplained.empty() ? 0 : unexplained[0]);
  }
}

}  // namespace
}  // namespace vtq
