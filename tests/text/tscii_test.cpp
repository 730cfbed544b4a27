#include "text/tscii.h"

#include "text/codepages.h"

#include <gtest/gtest.h>

#include "support/iconv.h"
#include "support/tsv.h"

#include <sstream>
#include <string>
#include <vector>

namespace vtq {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Hex(const std::string& s) {
  std::ostringstream o;
  for (unsigned char c : s) o << std::hex << int(c) << ' ';
  return o.str();
}

std::string Hex(const std::u16string& s) {
  std::ostringstream o;
  for (char16_t c : s) o << std::hex << int(c) << ' ';
  return o.str();
}

unsigned Num(const std::string& s) { return static_cast<unsigned>(std::stoul(s.substr(2), nullptr, 16)); }

TEST(Tscii, DecodesSequences) {
  struct Case {
    std::string In;
    std::u16string Out;
  };
  const Case cases[] = {
      {Bytes({0xA6, 0xB8, 0xA1}), u"\u0B95\u0BCA"},
      {Bytes({0xA6, 0xB8, 0xAA}), u"\u0B95\u0BCC"},
      {Bytes({0xA7, 0xB8, 0xA1}), u"\u0B95\u0BCB"},
      {Bytes({0xA6, 0xB8, 0x41}), u"\u0B95\u0BC6A"},
      {Bytes({0xA6, 0xB8}), u"\u0B95\u0BC6"},
      {Bytes({0xA6}), u"\u0BC6"},
      {Bytes({0x41, 0xA8}), u"A\u0BC8"},
      {Bytes({0xA6, 0xCC}), u"\u0BC6\u0B95\u0BC1"},
      {Bytes({0xA6, 0x82, 0x41}), u"\u0BC6\u0BB6\u0BCD\u0BB0\u0BC0A"},
      {Bytes({0xA7, 0xB8, 0xAA}), u"\u0B95\u0BC7\u00AA"},
      {Bytes({0xA8, 0xB8, 0xA1}), u"\u0B95\u0BC8\u0BBE"},
      {Bytes({0xA6, 0x20, 0xA1}), u" \u0BCA"},
      {Bytes({0x82}), u"\u0BB6\u0BCD\u0BB0\u0BC0"},
      {Bytes({0x87, 0x8C}), u"\u0B95\u0BCD\u0BB7\u0B95\u0BCD\u0BB7\u0BCD"},
      {Bytes({0x88, 0x99, 0x9B}), u"\u0B9C\u0BCD\u0B99\u0BC1\u0B99\u0BC2"},
      {Bytes({0xCA, 0xCB}), u"\u0B9F\u0BBF\u0B9F\u0BC0"},
      {Bytes({0xCC, 0xDC, 0xEC, 0xFD}), u"\u0B95\u0BC1\u0B95\u0BC2\u0B95\u0BCD\u0BA9\u0BCD"},
      {Bytes({0xAD, 0xFE}), u"\u0B87\u0B87"},
      {Bytes({0xA0, 0xA9, 0xAA, 0xFF}), u"\u00A0\u00A9\u00AA\u00FF"},
      {Bytes({0x80, 0x98, 0x9F, 0x91, 0x94}), u"\u0BE6\u0BEF\u0BF2\u2018\u201D"},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(TsciiStringToUnicode(c.In), c.Out) << Hex(c.In);
}

TEST(Tscii, DecodeStateWords) {
  // 0x82 stands for four code points over four calls with the same byte.
  TsciiDecodeState state = 0;
  const char16_t shri[] = {0x0BB6, 0x0BCD, 0x0BB0, 0x0BC0};
  const int states[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TsciiToUnicode(0x82, state), shri[i]);
    EXPECT_EQ(state, states[i]);
  }
  // A pending sign comes out whatever byte the call passes.
  const std::pair<TsciiDecodeState, char16_t> pending[] = {{4, 0x0BCD}, {5, 0x0BC1}, {6, 0x0BC2}};
  for (const auto& [s, sign] : pending)
    for (int b : {0x00, 0x41, 0x82, 0xA6, 0xFF}) {
      state = s;
      EXPECT_EQ(TsciiToUnicode(uint8_t(b), state), sign);
      EXPECT_EQ(state, 0);
    }
  state = 0;
  EXPECT_EQ(TsciiToUnicode(0xDC, state), 0x0B95);
  EXPECT_EQ(state, 6);
  EXPECT_EQ(TsciiToUnicode(0xDC, state), 0x0BC2);
  EXPECT_EQ(state, 0);
}

// A state word that the byte cannot have (a foreign value, or a position past
// the byte's code points) starts the byte afresh and never reads past it.
TEST(Tscii, ForeignDecodeStatesStartAfresh) {
  for (TsciiDecodeState s : {-1, 3, 7, 100, INT32_MIN, INT32_MAX}) {
    TsciiDecodeState state = s;
    EXPECT_EQ(TsciiToUnicode(0x41, state), 0x41) << s;
    EXPECT_EQ(state, 0);
    state = s;  // 0x87 has three code points: position 3 does not exist
    EXPECT_EQ(TsciiToUnicode(0x87, state), 0x0B95) << s;
    EXPECT_EQ(state, 1);
  }
  TsciiDecodeState state = 3;
  EXPECT_EQ(TsciiToUnicode(0x8C, state), 0x0BCD);
  EXPECT_EQ(state, 0);
}

TEST(Tscii, SequenceResults) {
  struct Case {
    uint8_t Prefix, Next, Following;
    int Result;
    char16_t First, Second;
  };
  const Case cases[] = {
      {0xA6, 0xB8, 0xA1, 3, 0x0B95, 0x0BCA}, {0xA6, 0xB8, 0xAA, 3, 0x0B95, 0x0BCC},
      {0xA7, 0xB8, 0xA1, 3, 0x0B95, 0x0BCB}, {0xA7, 0xB8, 0xAA, 2, 0x0B95, 0x0BC7},
      {0xA8, 0xB8, 0xA1, 2, 0x0B95, 0x0BC8}, {0xA6, 0xB8, 0xFF, 2, 0x0B95, 0x0BC6},
      {0xA6, 0xCC, 0xA1, 1, 0x0BC6, 0},      {0xA7, 0x82, 0x41, 1, 0x0BC7, 0},
      {0xA6, 0x41, 0xA1, 3, 0x0041, 0x0BCA},
  };
  for (const auto& c : cases) {
    char16_t first = 0, second = 0;
    EXPECT_EQ(TsciiSequenceToUnicode(c.Prefix, c.Next, c.Following, first, second), c.Result);
    EXPECT_EQ(first, c.First);
    if (c.Result > 1) {
      EXPECT_EQ(second, c.Second);
    }
  }
  // Not a prefix byte: its own first code point, one byte used.
  char16_t first = 0, second = 0;
  EXPECT_EQ(TsciiSequenceToUnicode(0x41, 0xB8, 0xA1, first, second), 1);
  EXPECT_EQ(first, 0x41);
}

TEST(Tscii, EncodesTexts) {
  struct Case {
    std::u16string In;
    std::string Out;
    bool Lost;
  };
  const Case cases[] = {
      {u"\u0B95\u0BCA", Bytes({0xA6, 0xB8, 0xA1}), false},
      {u"\u0B95\u0BCB", Bytes({0xA7, 0xB8, 0xA1}), false},
      {u"\u0B95\u0BCC", Bytes({0xA6, 0xB8, 0xAA}), false},
      {u"\u0B95\u0BC6", Bytes({0xA6, 0xB8}), false},
      {u"\u0B95\u0BC8x", Bytes({0xA8, 0xB8, 'x'}), false},
      {u"\u0BCA", Bytes({0x3F}), true},
      {u"\u0B95\u0BCD\u0BB7\u0BC6", Bytes({0x87, 0xA6}), false},
      {u"\u0B95\u0BCD\u0BB7\u0BCD", Bytes({0x8C}), false},
      {u"\u0B95\u0BCD", Bytes({0xEC}), false},
      {u"\u0B87", Bytes({0xFE}), false},
      {u"\u0BB6\u0BCD", Bytes({0x3F, 0x3F}), true},
      {u"\u0BB8\u0BCD\u0BB0\u0BC0", Bytes({0x82}), false},
      {u"\u0BB6\u0BCD\u0BB0\u0BC0", Bytes({0x82}), false},
      {u"\u0BB8\u0BCD", Bytes({0x8A}), false},
      {u"\u0B9F\u0BBF\u0B9F\u0BC0", Bytes({0xCA, 0xCB}), false},
      {u"\u0B95\u0BC1\u0B99\u0BC2\u0BA9\u0BCD", Bytes({0xCC, 0x9B, 0xFD}), false},
      {u"\u0B9C\u0BC1", Bytes({0x83, 0xA4}), false},
      {u"\u0B9C\u0BC6", Bytes({0xA6, 0x83}), false},
      {u"\u00A9\u00FF\u00A0\u00AA\u0BD7", Bytes({0xA9, 0xFF, 0x3F, 0x3F, 0x3F}), true},
      {u"\u2018\u0BF2\u0BE6", Bytes({0x91, 0x9F, 0x80}), false},
      // U+FFFF inside the text is a character, not the end of the text.
      {u"A\uFFFFB", Bytes({'A', 0x3F, 'B'}), true},
      // A supplementary character is two lost surrogates.
      {u"\U0001F600", Bytes({0x3F, 0x3F}), true},
      {u"", "", false},
  };
  for (const auto& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(Hex(UnicodeToTsciiString(c.In)), Hex(c.Out)) << Hex(c.In);
    EXPECT_EQ(ConversionLost, c.Lost) << Hex(c.In);
  }
}

TEST(Tscii, EncodeStateWords) {
  // KA + O: prefix, consonant, closing byte over three calls with the same units.
  TsciiEncodeState state = 0;
  int32_t consumed = -1;
  const struct {
    uint8_t Byte;
    TsciiEncodeState State;
    int32_t Consumed;
  } steps[] = {{0xA6, 7, 0}, {0xB8, 8, 0}, {0xA1, 0, 2}};
  for (const auto& s : steps) {
    EXPECT_EQ(UnicodeToTscii(0x0B95, 0x0BCA, 0xFFFF, 0xFFFF, state, consumed), s.Byte);
    EXPECT_EQ(state, s.State);
    EXPECT_EQ(consumed, s.Consumed);
  }
  // Conjuncts report how many units they took.
  state = 0;
  EXPECT_EQ(UnicodeToTscii(0x0B95, 0x0BCD, 0x0BB7, 0x0BCD, state, consumed), 0x8C);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(UnicodeToTscii(0x0B95, 0x0BCD, 0x0BB7, 0x0BC6, state, consumed), 0x87);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(state, 0);
}

TEST(Tscii, ReorderStepTable) {
  struct Case {
    char16_t C1;
    TsciiEncodeState StateIn;
    uint8_t Byte;
    TsciiEncodeState StateOut;
    int32_t Consumed;
  };
  const Case cases[] = {
      {0x0BC6, 0, 0xA6, 7, 0}, {0x0BC7, 8, 0xA7, 7, 0}, {0x0BC8, 0, 0xA8, 7, 0},
      {0x0BC8, 7, 0xB8, 0, 2}, {0x0BCA, 0, 0xA6, 7, 0}, {0x0BCB, 0, 0xA7, 7, 0},
      {0x0BCC, 0, 0xA6, 7, 0}, {0x0BCB, 7, 0xB8, 8, 0}, {0x0BCA, 8, 0xA1, 0, 2},
      {0x0BCB, 8, 0xA1, 0, 2}, {0x0BCC, 8, 0xAA, 0, 2}, {0x0041, 7, 0xB8, 7, 1},
      {0xFFFF, 0, 0xB8, 0, 1},
  };
  for (const auto& c : cases) {
    TsciiEncodeState state = c.StateIn;
    int32_t consumed = 1;
    EXPECT_EQ(TsciiReorderStep(0xB8, c.C1, state, consumed), c.Byte) << std::hex << int(c.C1);
    EXPECT_EQ(state, c.StateOut);
    EXPECT_EQ(consumed, c.Consumed);
  }
}

// Every byte read alone writes back as itself, except the second spelling of
// I (0xAD, written 0xFE) and the Latin-1 bytes that are not written back.
TEST(Tscii, SingleBytesRoundTrip) {
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    ConversionLost = false;
    const std::string back = UnicodeToTsciiString(TsciiStringToUnicode(in));
    if (b == 0xAD) {
      EXPECT_EQ(back, Bytes({0xFE}));
    } else if (b == 0xA0 || b == 0xAA) {
      EXPECT_TRUE(ConversionLost);
    } else {
      EXPECT_EQ(Hex(back), Hex(in));
      EXPECT_FALSE(ConversionLost) << b;
    }
  }
}

TEST(Tscii, TamilTextRoundTrips) {
  const std::u16string text =
      u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD \u0BA8\u0BBE\u0B9F\u0BC1 \u0B95\u0BCA\u0B9F\u0BC1 "
      u"\u0BAA\u0BC6\u0BB0\u0BBF\u0BAF \u0B95\u0BCB\u0BB5\u0BC8 \u0BAE\u0BCC\u0BA9\u0BAE\u0BCD "
      u"\u0BB6\u0BCD\u0BB0\u0BC0 \u0B95\u0BCD\u0BB7 \u0B9C\u0BC6 \u0BE7\u0BEF \u0B83";
  EXPECT_EQ(Hex(TsciiStringToUnicode(UnicodeToTsciiString(text))), Hex(text));
  // SHRI spelled with SA writes the same byte and reads back with SHA.
  EXPECT_EQ(TsciiStringToUnicode(UnicodeToTsciiString(u"\u0BB8\u0BCD\u0BB0\u0BC0")), u"\u0BB6\u0BCD\u0BB0\u0BC0");
}

// Every byte decodes as the project's data file says, over the state words it gives.
TEST(Tscii, DecodeFollowsTheData) {
  const auto rows = test::ReadTsv("text/data/indic/tscii_decode.tsv");
  ASSERT_EQ(rows.size(), 256u);
  for (const auto& r : rows) {
    const uint8_t b = static_cast<uint8_t>(Num(r[0]));
    std::istringstream cps(r[1]), states(r[2]);
    std::string cp, st;
    TsciiDecodeState state = 0;
    while (cps >> cp && states >> st) {
      EXPECT_EQ(TsciiToUnicode(b, state), Num(cp)) << r[0];
      EXPECT_EQ(state, std::stoi(st)) << r[0];
    }
  }
}

// The layout is TSCII 1.7 as glibc reads it, except where this converter
// chooses otherwise: 0xA0, 0xA9, 0xAA and 0xFF stand for Latin-1, SHRI begins
// with SHA, and 0xAA is the AU length mark only after 0xA6 and a consonant.
TEST(Tscii, DecodeMatchesGlibcOutsideItsOwnChoices) {
  testing_support::TIconv cd("UTF-16LE", "TSCII");
  if (!cd.ok()) GTEST_SKIP() << "glibc has no TSCII converter here";
  const auto glibc = [&](const std::string& in) {
    std::string out;
    if (!cd.Convert(in, out)) return std::u16string(u"<error>");
    return testing_support::FromUtf16LeBytes(out);
  };
  int compared = 0;
  for (int b = 0x80; b < 256; ++b) {
    if (b == 0x82 || b == 0xA0 || b == 0xA9 || b == 0xAA || b == 0xFF) continue;
    const std::string in(1, static_cast<char>(b));
    EXPECT_EQ(Hex(TsciiStringToUnicode(in)), Hex(glibc(in))) << std::hex << b;
    ++compared;
  }
  // (glibc writes AU decomposed, U+0BC6 U+0BD7; this converter writes U+0BCC.)
  for (const std::string& in : {Bytes({0xA6, 0xB8, 0xA1}), Bytes({0xA7, 0xB8, 0xA1}), Bytes({0xA6, 0xB8, 0x20}),
                                Bytes({0xA8, 0xC3, 0x20})}) {
    EXPECT_EQ(Hex(TsciiStringToUnicode(in)), Hex(glibc(in))) << Hex(in);
  }
  EXPECT_EQ(compared, 123);
}

}  // namespace
}  // namespace vtq
