// Stepping in the East Asian multi-byte encodings: hand-made edge cases, the
// one-character converter as the oracle of forward reading over random bytes,
// backward reading and alignment against forward reading, and glibc iconv(3)
// over random well-formed text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "buffer/char_stepping.h"
#include "support/iconv.h"
#include "stepping_test_support.h"
#include "text/dbcs.h"

namespace vtq {
namespace {

using stepping_test::Step;
using stepping_test::Steps;
using stepping_test::EdgeCase;

const EncodingId kAll[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 190, 191, 195, 196};

// The longest character of an encoding, in bytes.
int32_t Longest(EncodingId e) { return e == 108 ? 4 : e == 105 ? 3 : 2; }

// The converter's reading of exactly these bytes as one character.
char16_t Converted(EncodingId e, std::vector<uint8_t> bytes) {
  int32_t used = 0;
  const char16_t c = MultiByteToUnicode(e, bytes.data(), bytes.size(), used);
  EXPECT_EQ(size_t(used), bytes.size()) << "not one character: " << stepping_test::Hex(bytes);
  return c;
}

// The converter walked over the whole data: the oracle of forward reading.
Steps ConverterSteps(EncodingId e, const TBytes& bytes) {
  Steps steps;
  size_t i = 0;
  while (i < bytes.size()) {
    int32_t used = 0;
    const char16_t c = MultiByteToUnicode(e, bytes.data() + i, bytes.size() - i, used);
    if (used < 1) break;
    i += size_t(used);
    steps.push_back({c, int32_t(i)});
  }
  return steps;
}

TEST(StepEastAsian, ReadsTheEdgeCasesInBothDirections) {
  const char16_t pair8282 = Converted(100, {0x82, 0x82});
  const char16_t pair82A0 = Converted(100, {0x82, 0xA0});
  const char16_t plane2First = Cns11643Plane2Table[0];
  const char16_t c4a1 = Cns11643Plane1MainTable[(0xC4 - 0xC2) * 94];
  const char16_t b0fd = Gb2312HanziTable[0xFD - 0xA1];
  const char16_t row212 = JisX0212Table[(0xB0 - 0xA2) * 94];
  const std::vector<EdgeCase> cases = {
      {"932 run of lead bytes", 100, {0x41, 0x82, 0x82, 0x82, 0xA0},
       {{'A', 1}, {pair8282, 3}, {pair82A0, 5}}, {{pair82A0, 3}, {pair8282, 1}, {'A', 0}}},
      {"932 trail below 40", 100, {0x81, 0x31}, {{0x0081, 2}}, {{0x0081, 0}}},
      {"932 lead byte at the end", 100, {0x41, 0x82}, {{'A', 1}, {0x0082, 2}}, {{0x0082, 1}, {'A', 0}}},
      {"950 lone FF", 103, {0xFF}, {{0x2026, 1}}, {{0x2026, 0}}},
      {"950 80", 103, {0x80}, {{0x20AC, 1}}, {{0x20AC, 0}}},
      {"mac traditional chinese 80", 191, {0x80}, {{0x005C, 1}}, {{0x005C, 0}}},
      {"949 80", 101, {0x80, 0x41}, {{0x20AC, 1}, {'A', 2}}, {{'A', 1}, {0x20AC, 0}}},
      {"euc-jp half-width katakana", 104, {0x8E, 0xB1}, {{0xFF71, 2}}, {{0xFF71, 0}}},
      {"euc-jp 8E before ASCII", 104, {0x8E, 0x41}, {{0x008E, 1}, {'A', 2}}, {{'A', 1}, {0x008E, 0}}},
      {"euc-jp 8E E0 reads raw", 104, {0x8E, 0xE0}, {{0x8EE0, 2}}, {{0x8EE0, 0}}},
      {"euc-jp 8F is one byte without JIS X 0212", 104, {0x8F, 0xB0, 0xA1},
       {{0x008F, 1}, {JisX0208Table[(0xB0 - 0xA1) * 94], 3}}, {{JisX0208Table[(0xB0 - 0xA1) * 94], 1}, {0x008F, 0}}},
      {"euc-jp-212 three bytes", 105, {0x8F, 0xB0, 0xA1}, {{row212, 3}}, {{row212, 0}}},
      {"euc-jp-212 row outside the table", 105, {0x8F, 0xA1, 0xA1}, {{0xFFFD, 3}}, {{0xFFFD, 0}}},
      {"euc-jp-212 8F cut short", 105, {0x8F, 0xB0}, {{0x008F, 1}, {0x00B0, 2}}, {{0x00B0, 1}, {0x008F, 0}}},
      {"euc-tw plane 2", 108, {0x8E, 0xA2, 0xA1, 0xA1}, {{plane2First, 4}}, {{plane2First, 0}}},
      {"euc-tw plane 3 has no table", 108, {0x8E, 0xA3, 0xA1, 0xA1}, {{0xFFFD, 4}}, {{0xFFFD, 0}}},
      {"euc-tw pair by its lead", 108, {0xC4, 0xA1}, {{c4a1, 2}}, {{c4a1, 0}}},
      {"euc-tw raw lead", 108, {0xFE, 0xA1}, {{0xFEA1, 2}}, {{0xFEA1, 0}}},
      {"euc-kr FE reads raw", 106, {0xFE, 0xA1}, {{0xFEA1, 2}}, {{0xFEA1, 0}}},
      {"euc-cn lead without a table", 107, {0xAA, 0xA1}, {{0xAAA1, 2}}, {{0xAAA1, 0}}},
      {"euc-kr high byte before ASCII", 106, {0xB0, 0x41}, {{0x00B0, 1}, {'A', 2}}, {{'A', 1}, {0x00B0, 0}}},
      {"mac simplified chinese pair with FD", 190, {0xB0, 0xFD}, {{b0fd, 2}}, {{b0fd, 0}}},
      {"mac simplified chinese lone FD", 190, {0x41, 0xFD}, {{'A', 1}, {0x00A9, 2}}, {{0x00A9, 1}, {'A', 0}}},
      {"mac simplified chinese FD after even run", 190, {0xB0, 0xA1, 0xFD},
       {{Gb2312HanziTable[0], 2}, {0x00A9, 3}}, {{0x00A9, 2}, {Gb2312HanziTable[0], 0}}},
      {"mac korean symbol row", 196, {0xA1, 0x41}, {{MacKoreanExtTable[0], 2}}, {{MacKoreanExtTable[0], 0}}},
      {"mac korean 84", 196, {0x84}, {{0xFF3F, 1}}, {{0xFF3F, 0}}},
      {"mac korean FF after a lead", 196, {0xB0, 0xFF}, {{0x00B0, 1}, {0x2026, 2}}, {{0x2026, 1}, {0x00B0, 0}}},
      {"mac korean 41 after an even run", 196, {0xB0, 0xA1, 0xA1, 0x41},
       {{KsX1001Table[(0xB0 - 0xA1) * 94], 2}, {MacKoreanExtTable[0], 4}},
       {{MacKoreanExtTable[0], 2}, {KsX1001Table[(0xB0 - 0xA1) * 94], 0}}},
  };
  for (const auto& c : cases) {
    auto d = stepping_test::Contiguous(c.Bytes, c.Encoding);
    EXPECT_EQ(stepping_test::WalkForward(*d, 4), c.Forward) << c.Name;
    EXPECT_EQ(stepping_test::ReadBackward(*d), c.Backward) << c.Name;
  }
}

TEST(StepEastAsian, AlignsCursorsInsideCharacters) {
  stepping_test::ExpectAlignments({
      {"932 between lead and trail", 100, {0x41, 0x82, 0x82, 0x82, 0xA0}, 4, 5, 3},
      {"932 between two pairs", 100, {0x41, 0x82, 0x82, 0x82, 0xA0}, 3, 3, 3},
      {"932 after a byte that leads nothing", 100, {0x41, 0x82, 0x41}, 2, 3, 1},
      {"euc-jp-212 between the two high bytes", 105, {0x8F, 0xB0, 0xA1}, 2, 3, 0},
      {"euc-jp-212 right after 8F", 105, {0x8F, 0xB0, 0xA1, 0x41}, 1, 3, 0},
      {"euc-jp-212 lone 8F is a boundary", 105, {0x8F, 0xB0, 0x41}, 1, 1, 1},
      {"euc-jp kana", 104, {0x41, 0x8E, 0xB1}, 2, 3, 1},
      {"euc-jp pair after kana", 104, {0x8E, 0xB1, 0xB0, 0xA1}, 3, 4, 2},
      {"euc-jp boundary after kana", 104, {0x8E, 0xB1, 0xB0, 0xA1}, 2, 2, 2},
      {"euc-tw inside four bytes", 108, {0x8E, 0xA2, 0xA1, 0xA1, 0x41}, 2, 4, 0},
      {"euc-tw pair after four bytes", 108, {0x8E, 0xA2, 0xA1, 0xA1, 0xC4, 0xA1}, 5, 6, 4},
      {"euc-tw 8E cut short", 108, {0x8E, 0xA2, 0xA1, 0x41}, 2, 3, 1},
      {"euc-kr odd run", 106, {0xB0, 0xA1, 0xB0, 0xA1}, 3, 4, 2},
      {"euc-kr high byte before ASCII", 106, {0xB0, 0x41}, 1, 1, 1},
      {"mac simplified chinese FD trail", 190, {0xB0, 0xFD}, 1, 2, 0},
      {"mac simplified chinese FD after FD", 190, {0xFD, 0xFD}, 1, 1, 1},
      {"mac korean symbol trail", 196, {0xA1, 0x41}, 1, 2, 0},
      {"mac korean low trail after a hangul lead", 196, {0xB0, 0x41}, 1, 1, 1},
  });
}

// Bytes that make up most of the structure of these encodings: ASCII, the
// EUC prefixes, lead and trail bytes of every range, and the single bytes
// with characters of their own.
std::vector<uint8_t> Alphabet(std::mt19937& rng) {
  std::vector<uint8_t> a = {0x00, 0x31, 0x41, 0x7F, 0x80, 0x81, 0x82, 0x84, 0x8E, 0x8F, 0x9F, 0xA0,
                            0xA1, 0xA2, 0xA9, 0xAE, 0xB0, 0xC2, 0xC4, 0xDF, 0xE0, 0xF8, 0xFC, 0xFD, 0xFE, 0xFF};
  for (int i = 0; i < 12; ++i) a.push_back(static_cast<uint8_t>(rng()));
  return a;
}

TEST(StepEastAsian, RandomBytesReadLikeTheConverterInEveryStore) {
  std::mt19937 rng(1214);
  for (const EncodingId e : kAll) {
    for (int round = 0; round < 12; ++round) {
      const TBytes bytes = stepping_test::RandomBytes(rng, Alphabet(rng), 1 + rng() % 200);
      const Steps expected = ConverterSteps(e, bytes);
      auto d = stepping_test::Contiguous(bytes, e);
      auto b = stepping_test::SmallBlocks(bytes, e, rng());
      for (TKVEditorData* s : {static_cast<TKVEditorData*>(d.get()), static_cast<TKVEditorData*>(b.get())}) {
        ASSERT_EQ(stepping_test::WalkForward(*s, Longest(e)), expected)
            << int(e) << ": " << stepping_test::Hex(bytes);
        // Backward reading ends at the start in steps of a character or less.
        stepping_test::WalkBackwardAsForward(*s, Longest(e));
        ASSERT_EQ(stepping_test::FirstMisalignedOffset(*s, expected), -1)
            << int(e) << ": " << stepping_test::Hex(bytes);
      }
    }
  }
}

TEST(StepEastAsian, WindowsPagesReadBackwardAsForwardOnAnyBytes) {
  std::mt19937 rng(932);
  for (const EncodingId e : {100, 101, 102, 103, 191, 195}) {
    for (int round = 0; round < 12; ++round) {
      const TBytes bytes = stepping_test::RandomBytes(rng, Alphabet(rng), 1 + rng() % 200);
      auto d = stepping_test::SmallBlocks(bytes, e, rng());
      ASSERT_EQ(stepping_test::WalkBackwardAsForward(*d, 2), ConverterSteps(e, bytes))
          << int(e) << ": " << stepping_test::Hex(bytes);
    }
  }
}

TEST(StepEastAsian, SkipsAndGoesBackByCharacters) {
  // 41 | 8E B1 | B0 A1 | 8F B0 A1 | 42 in EUC-JP with JIS X 0212.
  const TBytes bytes = {0x41, 0x8E, 0xB1, 0xB0, 0xA1, 0x8F, 0xB0, 0xA1, 0x42};
  auto b = stepping_test::SmallBlocks(bytes, 105, 3);
  PosKVEdit p = b->PosAt(0);
  b->SkipChars(p, 3);
  EXPECT_EQ(p.Offset, 5);
  b->SkipChars(p, 7);
  EXPECT_EQ(p.Offset, 9);
  b->BackChars(p, 2);
  EXPECT_EQ(p.Offset, 5);
  uint8_t ch = 0;
  EXPECT_FALSE(b->PrevAnsiChar(p, ch));  // a kanji does not fit in a byte
  EXPECT_EQ(p.Offset, 3);
  p = b->PosAt(0);
  EXPECT_TRUE(b->NextAnsiChar(p, ch));
  EXPECT_EQ(ch, 0x41);
}

// ---- Beside glibc --------------------------------------------------------------

// glibc decoding into code points.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(to, from) {}
  bool ok() const { return cd_.ok(); }
  // The code points of the bytes, or false when glibc refuses them.
  bool Decode(const TBytes& in, std::vector<uint32_t>& out) {
    std::string buf;
    if (!cd_.Convert(in.data(), in.size(), buf)) return false;
    out.resize(buf.size() / 4);
    std::memcpy(out.data(), buf.data(), out.size() * 4);
    return true;
  }

 private:
  testing_support::TIconv cd_;
};

// A character of well-formed text: its bytes and glibc's reading of them.
struct Sample {
  TBytes Bytes;
  uint32_t Glibc;
};

// A random candidate sequence of one character in encoding e.
TBytes Candidate(std::mt19937& rng, EncodingId e) {
  auto byte = [&rng](int lo, int hi) { return static_cast<uint8_t>(lo + int(rng() % uint32_t(hi - lo + 1))); };
  const bool euc = e >= 104;
  switch (rng() % 8) {
    case 0: return {byte(0x20, 0x7E)};
    case 1: return {byte(0x80, 0xFF)};
    case 2:
      if (e == 105) return {0x8F, byte(0xA1, 0xFE), byte(0xA1, 0xFE)};
      if (e == 108) return {0x8E, rng() % 2 ? uint8_t(0xA1) : uint8_t(0xA2), byte(0xA1, 0xFE), byte(0xA1, 0xFE)};
      [[fallthrough]];
    case 3:
      if (e == 104 || e == 105) return {0x8E, byte(0xA1, 0xDF)};
      [[fallthrough]];
    default: return {byte(0x81, 0xFE), byte(euc ? 0xA1 : 0x40, 0xFE)};
  }
}

// Characters that glibc reads from exactly their bytes as one code point of
// the Basic Multilingual Plane, and the code-page tables read as one
// character too. (Where the tables have no such character, as in the
// user-defined rows of Windows-932, the code-page tests account for the
// difference.)
std::vector<Sample> Samples(std::mt19937& rng, EncodingId e, Iconv& glibc, size_t count) {
  std::vector<Sample> out;
  for (size_t tries = 0; out.size() < count && tries < count * 50; ++tries) {
    TBytes b = Candidate(rng, e);
    std::vector<uint32_t> cps;
    int32_t used = 0;
    MultiByteToUnicode(e, b.data(), b.size(), used);
    if (size_t(used) == b.size() && glibc.Decode(b, cps) && cps.size() == 1 && cps[0] < 0x10000)
      out.push_back({std::move(b), cps[0]});
  }
  return out;
}

TEST(StepEastAsian, WellFormedTextReadsAsGlibcReadsIt) {
  struct Member {
    EncodingId Id;
    std::vector<const char*> Names;  // the first that glibc knows
  };
  const Member members[] = {
      {100, {"CP932"}},         {102, {"CP936", "GBK"}}, {101, {"CP949"}},  {103, {"CP950", "BIG5"}},
      {105, {"EUC-JP"}},        {106, {"EUC-KR"}},       {107, {"EUC-CN"}}, {108, {"EUC-TW"}},
  };
  std::mt19937 rng(20261214);
  for (const Member& m : members) {
    const char* name = nullptr;
    for (const char* n : m.Names)
      if (Iconv("UTF-32LE", n).ok()) {
        name = n;
        break;
      }
    if (name == nullptr) continue;  // this C library lacks the converter
    Iconv glibc("UTF-32LE", name);
    const std::vector<Sample> samples = Samples(rng, m.Id, glibc, 3000);
    ASSERT_GT(samples.size(), 2000u) << name;
    for (int round = 0; round < 6; ++round) {
      TBytes text;
      std::vector<const Sample*> chars;
      for (int i = 0; i < 400; ++i) {
        const Sample& s = samples[rng() % samples.size()];
        chars.push_back(&s);
        text.insert(text.end(), s.Bytes.begin(), s.Bytes.end());
      }
      std::vector<uint32_t> whole;
      ASSERT_TRUE(glibc.Decode(text, whole)) << name;
      ASSERT_EQ(whole.size(), chars.size()) << name;
      auto d = stepping_test::SmallBlocks(text, m.Id, rng());
      const Steps forward = stepping_test::WalkForward(*d, Longest(m.Id));
      int32_t end = 0;
      for (size_t i = 0; i < chars.size() && i < forward.size(); ++i) {
        end += int32_t(chars[i]->Bytes.size());
        ASSERT_EQ(forward[i].Offset, end) << name << " character " << i << ": " << stepping_test::Hex(chars[i]->Bytes);
        ASSERT_EQ(whole[i], chars[i]->Glibc) << name;
        if (forward[i].Unit == whole[i]) continue;
        // Only where the code-page tables read this character otherwise than
        // glibc (the converter's own differences) may the units differ.
        const char16_t table = Converted(m.Id, chars[i]->Bytes);
        EXPECT_TRUE(table != whole[i] && forward[i].Unit == table)
            << name << ": " << stepping_test::Hex(chars[i]->Bytes) << " read as U+" << std::hex
            << int(forward[i].Unit) << ", glibc U+" << whole[i];
      }
      ASSERT_EQ(forward.size(), chars.size()) << name;
      EXPECT_EQ(stepping_test::WalkBackwardAsForward(*d, Longest(m.Id)), forward) << name;
      EXPECT_EQ(stepping_test::FirstMisalignedOffset(*d, forward), -1) << name;
    }
  }
}

}  // namespace
}  // namespace vtq
