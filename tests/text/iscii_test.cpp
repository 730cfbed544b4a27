/*
 * Holds the ISCII and Mac Indic codecs to fixed points, to layout data read from TSV files and to
 * each other. Decoding takes a byte and a script offset, while encoding takes only the code unit,
 * so units of several scripts share one byte. An encoder reports a loss by returning 0x3F and
 * setting the shared ConversionLost, which it does not clear; Encode therefore resets the flag
 * before it calls either encoder. The Mac tests use the ISCII functions as their reference for the
 * bytes and units that both codecs handle.
 */
#include "text/iscii.h"

#include "text/codepages.h"
#include "text/mac_indic.h"

#include <gtest/gtest.h>

#include "support/tsv.h"

#include <map>
#include <string>
#include <vector>

namespace vtq {
namespace {

// Drops a two-character prefix unchecked and reads the rest as hex, so 0x41 gives 65. Text without
// hex digits after the prefix makes stoul throw.
unsigned Num(const std::string& s) { return static_cast<unsigned>(std::stoul(s.substr(2), nullptr, 16)); }

// Encodes with the flag cleared first; returns the byte and whether it was lost.
template <typename F>
std::pair<int, bool> Encode(F encoder, char16_t c) {
  // Without this reset, a loss from an earlier call would be reported for this one.
  ConversionLost = false;
  const int b = encoder(c);
  return {b, ConversionLost};
}

// Distance of a script's block from the one at 0x0900, in steps of 128 units: 0x0901 + 384 =
// 0x0A81.
constexpr uint16_t kDev = 0, kBng = 128, kPnj = 256, kGjr = 384, kTml = 640, kMlm = 1024;

TEST(Iscii, ScriptOffsets) {
  // The ids 149, 159, 230 and 255 lie outside the two runs and give 0. The second run does not
  // ascend: 193 gives 384 and 194 gives 256.
  const std::vector<std::pair<EncodingId, uint16_t>> cases = {
      {150, 0}, {151, 128}, {152, 256}, {153, 384}, {154, 512}, {155, 640}, {156, 768},
      {157, 896}, {158, 1024}, {192, 0}, {193, 384}, {194, 256}, {149, 0}, {159, 0},
      {230, 0}, {255, 0}};
  for (const auto& [id, offset] : cases) EXPECT_EQ(IsciiScriptOffset(id), offset) << int(id);
}

TEST(Iscii, DecodesPointValues) {
  struct Case {
    uint8_t Byte;
    uint16_t Offset;
    char16_t Unit;
  };
  // The offset is added only where the byte stands for a script's own unit: 0xF1 with 640 is
  // 0x0966 + 640 = 0x0BE6. 0xEA and 0xD9 give the same unit in each script, and bytes without a
  // letter, such as 0xEF, give their own value.
  const Case cases[] = {
      {0xD9, kDev, 0x00A0}, {0xD9, kMlm, 0x00A0}, {0xEA, kDev, 0x0964}, {0xEA, kTml, 0x0964},
      {0xEA, kMlm, 0x0964}, {0xF1, kTml, 0x0BE6}, {0xF1, kMlm, 0x0D66}, {0xEF, kDev, 0x00EF},
      {0xF0, kBng, 0x00F0}, {0xEB, kDev, 0x00EB}, {0xA0, kPnj, 0x00A0}, {0x80, kGjr, 0x0080},
      {0x41, kMlm, 0x0041}, {0xA1, kDev, 0x0901}, {0xA1, kGjr, 0x0A81}, {0xCE, kDev, 0x095F},
      {0xAE, kDev, 0x090D}, {0xB2, kBng, 0x0991}, {0xE8, kPnj, 0x0A4D}, {0xE9, kDev, 0x093C},
      {0xFF, kMlm, 0x00FF}, {0xA2, kPnj, 0x0A02},
  };
  for (const auto& c : cases) EXPECT_EQ(IsciiToUnicode(c.Byte, c.Offset), c.Unit) << std::hex << int(c.Byte);
}

// Every byte in every script decodes as the layout data says.
TEST(Iscii, DecodeFollowsTheLayoutData) {
  const auto rows = test::ReadTsv("text/data/indic/iscii_layout.tsv");
  // Stops the test on a short or empty table, which the loops below would otherwise pass without
  // checking every byte.
  ASSERT_EQ(rows.size(), 256u);
  for (uint16_t offset = 0; offset <= 1024; offset += 128)
    for (const auto& r : rows) {
      const unsigned b = Num(r[0]), c = Num(r[1]);
      // Only rows marked "add" move with the script; the others must hold the same unit at all
      // nine offsets.
      EXPECT_EQ(IsciiToUnicode(static_cast<uint8_t>(b), offset), r[2] == "add" ? c + offset : c);
    }
}

TEST(Iscii, EncodesPointValuesAndLosses) {
  struct Case {
    char16_t Unit;
    int Byte;  // -1: unmappable
  };
  // Script units encode by their place in the 128-unit block, so 0x0BE6 and 0x0D66, both 0x66 in,
  // give 0xF1. 0x0A70 is an exception: it gives 0xA2, though 0x0970 is lost. 0x200C and 0x200D are
  // accepted as well, but no byte decodes to them.
  const Case cases[] = {
      {0x0041, 0x41}, {0x003F, 0x3F}, {0x007F, 0x7F}, {0x00A0, 0xD9}, {0x00EF, 0xEF},
      {0x00F0, 0xF0}, {0x00FB, 0xFB}, {0x00FF, 0xFF}, {0x0964, 0xEA}, {0x095F, 0xCE},
      {0x093C, 0xE9}, {0x094D, 0xE8}, {0x0901, 0xA1}, {0x200C, 0xE8}, {0x200D, 0xE9},
      {0x0A70, 0xA2}, {0x09E4, 0xEA}, {0x0D66, 0xF1}, {0x0A02, 0xA2}, {0x0BE6, 0xF1},
      {0x0965, -1}, {0x0958, -1}, {0x0900, -1}, {0x0904, -1}, {0x0970, -1}, {0x097F, -1},
      {0x0A71, -1}, {0x0A7F, -1}, {0x0080, -1}, {0x009F, -1}, {0x00A1, -1}, {0x00EB, -1},
      {0x00EE, -1}, {0x0D80, -1}, {0x08FF, -1}, {0x200E, -1}, {0x00D7, -1}, {0xD800, -1},
      {0xDC00, -1}, {0xFFFD, -1}, {0xFFFF, -1},
  };
  for (const auto& c : cases) {
    const auto [b, lost] = Encode(UnicodeToIscii, c.Unit);
    // A real question mark also encodes to 0x3F, so the byte alone cannot show a loss; the flag is
    // checked separately.
    EXPECT_EQ(b, c.Byte < 0 ? 0x3F : c.Byte) << std::hex << int(c.Unit);
    EXPECT_EQ(lost, c.Byte < 0) << std::hex << int(c.Unit);
  }
}

TEST(Iscii, UnmappableDevanagariUnitsAreExactlyTheListed) {
  std::vector<bool> listed(128, false);
  // Each listed unit must lie in 0x0900-0x097F, because it indexes the 128 entries directly.
  for (const auto& r : test::ReadTsv("text/data/indic/iscii_unmappable_devanagari.tsv")) listed[Num(r[0]) - 0x900] = true;
  // Compares both ways: a listed unit that encodes fails, and so does a lost unit that is not
  // listed.
  for (char16_t c = 0x0900; c <= 0x097F; ++c) EXPECT_EQ(Encode(UnicodeToIscii, c).second, listed[c - 0x900]) << std::hex << int(c);
}

// A byte that a script's letter decodes from encodes back to the same byte in
// every script; the edges that are not inverses behave as stated.
TEST(Iscii, RoundTripsAndItsEdges) {
  for (uint16_t offset = 0; offset <= 1024; offset += 128)
    for (int b = 0; b < 256; ++b) {
      const char16_t c = IsciiToUnicode(static_cast<uint8_t>(b), offset);
      const auto [back, lost] = Encode(UnicodeToIscii, c);
      // These bytes decode to units of their own value, which the encoder refuses.
      if ((b >= 0x80 && b <= 0x9F) || (b >= 0xEB && b <= 0xEE)) {
        EXPECT_TRUE(lost) << b;
      } else if (b == 0xA0) {
        // 0xA0 and 0xD9 both decode to 0x00A0, and the encoder has to settle on one of them.
        EXPECT_EQ(back, 0xD9);
      } else {
        EXPECT_FALSE(lost) << b << " " << offset;
        EXPECT_EQ(back, b) << offset;
      }
    }
}

TEST(Iscii, FlagIsOnlyEverSet) {
  ConversionLost = false;
  UnicodeToIscii(0x0915);
  EXPECT_FALSE(ConversionLost);
  UnicodeToIscii(0x0958);
  EXPECT_TRUE(ConversionLost);
  // A lossless call after a loss leaves the flag set, so a caller can convert a whole text and
  // look at the flag once.
  EXPECT_EQ(UnicodeToIscii(0x0915), 0xB3);
  EXPECT_TRUE(ConversionLost);
  // A supplementary character is two unmappable surrogates.
  ConversionLost = false;
  EXPECT_EQ(UnicodeToIscii(0xD835), 0x3F);
  EXPECT_EQ(UnicodeToIscii(0xDC00), 0x3F);
  EXPECT_TRUE(ConversionLost);
}

TEST(Iscii, GurmukhiTippiBytes) {
  const auto& s = GurmukhiTippiBytes();
  // The exact size catches extra or missing bytes that the samples below do not name.
  EXPECT_EQ(s.Count(), 44u);
  for (uint8_t b : {0xA4, 0xA6, 0xB3, 0xC0, 0xD8, 0xD9, 0xDB, 0xDD, 0xDE}) EXPECT_TRUE(s.Contains(b)) << int(b);
  for (uint8_t b : {0xA2, 0xA5, 0xA7, 0xB2, 0xDA, 0xDC, 0xDF, 0xE8, 0x41}) EXPECT_FALSE(s.Contains(b)) << int(b);
}

// ---- Mac Indic ----------------------------------------------------------------------

constexpr uint16_t kMacDev = 0, kMacGjr = 384, kMacPnj = 256;

TEST(MacIndic, DecodesPointValues) {
  struct Case {
    uint8_t Byte;
    char16_t Dev, Gjr, Pnj;
  };
  // Of the added bytes listed, 0x90 and 0x91 depend on the offset: 256 gives 0x0A71 and 0x0A5C.
  // 0x92 to 0x94 give the same units at all three offsets.
  const Case cases[] = {
      {0x80, 0x00D7, 0x00D7, 0x00D7}, {0x81, 0x2212, 0x2212, 0x2212}, {0x8A, 0x2122, 0x2122, 0x2122},
      {0x8B, 0x008B, 0x008B, 0x008B}, {0x8F, 0x008F, 0x008F, 0x008F}, {0x90, 0x0965, 0x0965, 0x0A71},
      {0x91, 0x0970, 0x0970, 0x0A5C}, {0x92, 0x0A73, 0x0A73, 0x0A73}, {0x93, 0x0A72, 0x0A72, 0x0A72},
      {0x94, 0x0A74, 0x0A74, 0x0A74}, {0x95, 0x0095, 0x0095, 0x0095}, {0x9F, 0x009F, 0x009F, 0x009F},
      {0xA1, 0x0901, 0x0A81, 0x0A01}, {0xD9, 0x00A0, 0x00A0, 0x00A0}, {0xEA, 0x0964, 0x0964, 0x0964},
      {0x41, 0x0041, 0x0041, 0x0041}, {0x7F, 0x007F, 0x007F, 0x007F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MacIndicToUnicode(c.Byte, kMacDev), c.Dev) << std::hex << int(c.Byte);
    EXPECT_EQ(MacIndicToUnicode(c.Byte, kMacGjr), c.Gjr) << std::hex << int(c.Byte);
    EXPECT_EQ(MacIndicToUnicode(c.Byte, kMacPnj), c.Pnj) << std::hex << int(c.Byte);
  }
  // Every byte outside 0x80-0x94 reads as in ISCII, whatever the offset.
  for (uint16_t offset : {uint16_t{0}, uint16_t{256}, uint16_t{384}, uint16_t{1024}, uint16_t{0xFFFF}})
    for (int b = 0; b < 256; ++b) {
      if (b < 0x80 || b > 0x94) {
        EXPECT_EQ(MacIndicToUnicode(uint8_t(b), offset), IsciiToUnicode(uint8_t(b), offset));
      }
    }
}

TEST(MacIndic, EncodesPointValuesAndLosses) {
  struct Case {
    char16_t Unit;
    int Byte;
  };
  // Two units can share a byte: 0x0965 and 0x0A71 both give 0x90, as do 0x09E5 and 0x0D65, which
  // sit at the same place in their blocks.
  const Case cases[] = {
      {0x00D7, 0x80}, {0x2212, 0x81}, {0x2013, 0x82}, {0x2014, 0x83}, {0x2018, 0x84},
      {0x2019, 0x85}, {0x2026, 0x86}, {0x2022, 0x87}, {0x00A9, 0x88}, {0x00AE, 0x89},
      {0x2122, 0x8A}, {0x200E, 0xD9}, {0x00A0, 0xD9}, {0x0965, 0x90}, {0x0970, 0x91},
      {0x0A5C, 0x91}, {0x0A71, 0x90}, {0x0A72, 0x93}, {0x0A73, 0x92}, {0x0A74, 0x94},
      {0x0A70, 0xA2}, {0x09E5, 0x90}, {0x0D65, 0x90}, {0x09F0, 0x91}, {0x0D70, 0x91},
      {0x0A65, 0x90}, {0x0A81, 0xA1}, {0x0A75, -1}, {0x0A7F, -1}, {0x008B, -1}, {0x0095, -1},
      {0x0958, -1}, {0x201C, -1}, {0xD800, -1},
  };
  for (const auto& c : cases) {
    const auto [b, lost] = Encode(UnicodeToMacIndic, c.Unit);
    EXPECT_EQ(b, c.Byte < 0 ? 0x3F : c.Byte) << std::hex << int(c.Unit);
    EXPECT_EQ(lost, c.Byte < 0) << std::hex << int(c.Unit);
  }
}

// The Mac encoder accepts 34 more code units than ISCII and maps none differently.
TEST(MacIndic, ExtendsIsciiBy34Units) {
  int extra = 0;
  // The counter is wider than 16 bits; a char16_t would wrap at 0xFFFF and the loop would not end.
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    const auto [iscii, isciiLost] = Encode(UnicodeToIscii, char16_t(u));
    const auto [mac, macLost] = Encode(UnicodeToMacIndic, char16_t(u));
    if (!isciiLost) {
      EXPECT_FALSE(macLost) << std::hex << u;
      EXPECT_EQ(mac, iscii) << std::hex << u;
    } else if (!macLost) {
      ++extra;
    }
  }
  EXPECT_EQ(extra, 34);
}

TEST(MacIndic, RoundTripsTheAddedBytes) {
  for (uint16_t offset : {kMacDev, kMacGjr, kMacPnj})
    for (int b = 0x80; b <= 0x94; ++b) {
      // Encoding needs no offset here: 0x90 decodes to 0x0A71 at offset 256 and to 0x0965 at the
      // others, and both lead back to 0x90.
      const auto [back, lost] = Encode(UnicodeToMacIndic, MacIndicToUnicode(uint8_t(b), offset));
      if (b >= 0x8B && b <= 0x8F) {
        EXPECT_TRUE(lost);
      } else {
        EXPECT_FALSE(lost) << b;
        EXPECT_EQ(back, b);
      }
    }
  // 0x200E goes one way only: it encodes to 0xD9, which decodes to 0x00A0.
  EXPECT_EQ(MacIndicToUnicode(UnicodeToMacIndic(0x200E), kMacDev), 0x00A0);
}

}  // namespace
}  // namespace vtq
