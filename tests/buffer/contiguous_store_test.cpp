// The contiguous read-only store: construction, byte matching and searching,
// the Base64 and hexadecimal writers and decoder, copies and clipboard memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>

#include <string>
#include <vector>

#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"

namespace vtq {
namespace {

using namespace std::string_literals;

std::unique_ptr<TKVEditorDataBigBuffer> Store(const std::string& bytes, EncodingId e) {
  return TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), e);
}

std::string AsString(const TBytes& b) { return std::string(b.begin(), b.end()); }

std::string Base64Of(TKVEditorDataBinary& d) {
  std::string out = "(not called)";
  d.WriteToBase64([&](const TBytes& b) { out = AsString(b); });
  return out;
}

std::string HexOf(TKVEditorDataBinary& d) {
  std::string out = "(not called)";
  d.WriteToHexBinary([&](const TBytes& b) { out = AsString(b); });
  return out;
}

TEST(ContiguousStore, FromStreamDropsAMarkOnlyWhenDecoding) {
  TMemoryStream stream;
  stream.Write("\xEF\xBB\xBF\x41", 4);

  stream.SetPosition(0);
  auto d = TKVEditorDataBigBuffer::CreateFromStream(stream, 4, 10);
  EXPECT_EQ(d->Encoding, 1);
  EXPECT_TRUE(d->HasBOM);
  EXPECT_EQ(d->Size, 1);
  EXPECT_EQ(d->DataLength, 1);
  EXPECT_EQ(d->Start, 3);
  EXPECT_TRUE(d->ReadOnly);
  EXPECT_EQ(AsString(d->GetBytes(0, d->Size)), "A");
  auto copy = d->Clone();
  EXPECT_EQ(AsString(copy->GetBytes(0, copy->Size)), "A");
  EXPECT_EQ(copy->Start, 0);
  EXPECT_FALSE(copy->HasBOM);
  EXPECT_EQ(HexOf(*d), "41");
  EXPECT_EQ(Base64Of(*d), "QQ==");

  stream.SetPosition(0);
  auto raw = TKVEditorDataBigBuffer::CreateFromStream(stream, 4, 0);
  EXPECT_EQ(raw->Encoding, 0);
  EXPECT_FALSE(raw->HasBOM);
  EXPECT_EQ(raw->Size, 4);
  EXPECT_EQ(raw->Start, 0);

  // A stream that delivers fewer bytes: the rest stays zero.
  stream.SetPosition(2);
  auto short_read = TKVEditorDataBigBuffer::CreateFromStream(stream, 4, 0);
  EXPECT_EQ(AsString(short_read->GetBytes(0, 4)), "\xBF\x41\0\0"s);
}

TEST(ContiguousStore, WritesBase64AndHexadecimal) {
  struct Case {
    std::string Bytes, Base64, Hex;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"f", "Zg==", "66"},
      {"fo", "Zm8=", "666F"},
      {"foo", "Zm9v", "666F6F"},
      {"foobar", "Zm9vYmFy", "666F6F626172"},
      {"\xFF\x00\xFE"s, "/wD+", "FF00FE"},
      {"abc", "YWJj", "616263"},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, 0);
    EXPECT_EQ(Base64Of(*d), c.Base64) << c.Hex;
    EXPECT_EQ(HexOf(*d), c.Hex) << c.Hex;
  }
}

TEST(ContiguousStore, DecodesEncodedText) {
  struct Case {
    const char* Name;
    std::u16string Text;
    bool Base64;
    std::string Bytes;
    int32_t Cursor;  // in characters of Text
  };
  const std::vector<Case> cases = {
      {"two groups, padding, closing tag", u"QUJD\r\nRA==</x>", true, "ABCD", 10},
      {"unpadded pair gives one byte", u"QQ", true, "A", 1},
      {"unpadded triple gives two bytes", u"QUI", true, "AB", 2},
      {"lone character gives nothing", u"Q", true, "", 0},
      {"white space inside a group", u"Q U\nJ D<", true, "ABC", 7},
      {"padding then text", u"QQ==x", true, "A", 4},
      {"hexadecimal with spaces", u"4a 4B z", false, "JK", 6},
      {"odd digit dropped", u"4a4<", false, "J", 3},
      {"hexadecimal up to the end", u"4a4B", false, "JK", 3},
      {"empty text", u"", true, "", 0},
  };
  for (const auto& c : cases) {
    TKVEditorDataUnicodeString source(c.Text);
    PosKVEdit p = source.PosAt(0);
    auto d = TKVEditorDataBigBuffer::CreateFromEncodedText(p, source.Size, source, 10, c.Base64, false);
    EXPECT_EQ(AsString(d->GetBytes(0, d->Size)), c.Bytes) << c.Name;
    EXPECT_EQ(d->Size, static_cast<int32_t>(c.Bytes.size())) << c.Name;
    EXPECT_EQ(d->Encoding, 10) << c.Name;
    EXPECT_EQ(p.Offset, 2 * c.Cursor) << c.Name;
  }
}

TEST(ContiguousStore, DecodedTextTakesItsMark) {
  // Base64 of EF BB BF 41, read from UTF-8 text, with a stop before the end.
  auto source = Store("<b>77u/QQ==</b>", 1);
  PosKVEdit p = source->PosAt(3);
  auto d = TKVEditorDataBigBuffer::CreateFromEncodedText(p, 11, *source, 10, true, true);
  EXPECT_EQ(d->Encoding, 1);
  EXPECT_TRUE(d->HasBOM);
  EXPECT_EQ(d->GetAllText(), u"A");
  EXPECT_EQ(p.Offset, 10);  // the text runs up to the stop: one character before it
  // Without detection the encoding is taken as given, partial units dropped.
  auto hex = Store("410042", 1);
  p = hex->PosAt(0);
  auto w = TKVEditorDataBigBuffer::CreateFromEncodedText(p, hex->Size, *hex, 6, false, false);
  EXPECT_EQ(w->Size, 2);
  EXPECT_EQ(w->GetAllText(), u"A");
}

TEST(ContiguousStore, MatchesByteStrings) {
  struct Case {
    const char* Name;
    std::string Data;
    EncodingId Encoding;
    std::string S;
    int32_t From, Limit;
    bool NoCase;
    bool Result;
    int32_t Cursor;
  };
  const std::vector<Case> cases = {
      {"no case", "abc", 10, "ABC", 0, 3, true, true, 3},
      {"exact", "abc", 10, "ABC", 0, 3, false, false, 1},
      {"exact match", "xabc", 10, "abc", 1, 4, false, true, 4},
      {"backwards", "xabc", 10, "abc", 4, 0, false, true, 1},
      {"backwards mismatch", "xabc", 10, "abd", 4, 0, false, false, 3},
      {"range too short", "abcdef", 10, "abc", 0, 2, false, false, 0},
      {"range shorter than S in utf16", "ab\0cd\0"s, 6, "ab\0cd"s, 0, 3, false, false, 0},
      {"no case leaves high bytes", "\xE9", 10, "\xC9", 0, 1, true, false, 1},
      {"S beyond the data", "ab", 10, "abc", 0, 9, false, false, 0},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Data, c.Encoding);
    PosKVEdit p = d->PosAt(c.From);
    const bool r = c.NoCase ? d->MatchBytesAtNoCase(c.S, p, c.Limit) : d->MatchBytesAt(c.S, p, c.Limit);
    EXPECT_EQ(r, c.Result) << c.Name;
    EXPECT_EQ(p.Offset, c.Cursor) << c.Name;
  }
}

TEST(ContiguousStore, FindsByteStrings) {
  struct Case {
    const char* Name;
    std::string Data, S;
    int32_t From, Limit;
    bool NoCase;
    int32_t Result, Cursor;
  };
  const std::vector<Case> cases = {
      {"forwards", "xyabczz", "abc", 0, 7, false, 2, 5},
      {"backwards", "xyabczz", "abc", 7, 0, false, 5, 2},
      {"absent", "xyabczz", "abd", 0, 7, false, -1, 7},
      {"absent backwards", "xyabczz", "abd", 7, 0, false, -1, 0},
      {"limit cuts the match", "xyabczz", "abc", 0, 4, false, -1, 4},
      {"failure table backs up", "aaab", "aab", 0, 4, false, 1, 4},
      {"periodic pattern", "abababc", "ababc", 0, 7, false, 2, 7},
      {"no case", "xyAbCzz", "ABC", 0, 7, true, 2, 5},
      {"no case needs capitals", "xyabczz", "abc", 0, 7, true, -1, 7},
      {"first of two, backwards the last", "abcabc", "abc", 6, 0, false, 6, 3},
      {"empty string", "abc", "", 1, 3, false, 1, 1},
      // Without case the needle's rarest byte (K) is looked for in both
      // forms, block by block (4096 starts): either form, on either side of
      // a block's edge, and a failed candidate before the match.
      {"no case, lower form past a block", std::string(5000, '.') + "walking", "WALKING", 0, 5007, true, 5000, 5007},
      {"no case, across a block's edge", std::string(4093, '.') + "walKing..", "WALKING", 0, 4102, true, 4093, 4100},
      {"no case, failed candidates first", "kK.K" + std::string(4200, '.') + "xWalking", "WALKING", 0, 4212, true,
       4205, 4212},
      {"no case, only the other form absent", std::string(9000, 'K') + "ING", "KING", 0, 9003, true, 8999, 9003},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Data, 10);
    PosKVEdit p = d->PosAt(c.From);
    const int32_t r = c.NoCase ? d->FindBytesNoCase(c.S, p, c.Limit) : d->FindBytes(c.S, p, c.Limit);
    EXPECT_EQ(r, c.Result) << c.Name;
    EXPECT_EQ(p.Offset, c.Cursor) << c.Name;
  }
}

// Forwards with case, the candidates of the two rarest bytes: random data
// over a few letters (so that the anchors often lie in place without the
// needle) against std::string::find, for needles of 2 to 70 bytes found
// anywhere from the start to the last bytes, with and without a limit.
TEST(ContiguousStore, FindsBytesAsStringFind) {
  std::mt19937 rng(95);
  const std::string alphabets[] = {"ab", "gein", "xyz \n", "ab\xC3\xA9"};
  for (const std::string& letters : alphabets)
    for (int round = 0; round < 150; ++round) {
      std::string data(size_t(rng() % 200), ' ');
      for (char& c : data) c = letters[rng() % letters.size()];
      const size_t length = 2 + rng() % (round % 5 == 0 ? 69 : 6);
      std::string needle;
      if (data.size() >= length && rng() % 2) {
        needle = data.substr(rng() % (data.size() - length + 1), length);
      } else {
        needle.resize(length);
        for (char& c : needle) c = letters[rng() % letters.size()];
      }
      const int32_t from = data.empty() ? 0 : int32_t(rng() % (data.size() / 2 + 1));
      const int32_t limit = rng() % 3 ? int32_t(data.size()) : from + int32_t(rng() % (data.size() - size_t(from) + 1));
      const size_t want = std::string(data, 0, size_t(limit)).find(needle, size_t(from));
      auto d = Store(data, 10);
      PosKVEdit p = d->PosAt(from);
      const int32_t r = d->FindBytes(needle, p, limit);
      ASSERT_EQ(r, want == std::string::npos ? -1 : int32_t(want))
          << letters << " round " << round << " needle " << needle << " in " << data;
      EXPECT_EQ(p.Offset, r < 0 ? limit : r + int32_t(length));
    }
}

// Forwards without case, one match at a time and every match in stretches:
// random data over letters in both forms and the bytes that differ from
// other bytes only by the letters' case bit (@ and `, [ and {, 0 and its
// control byte, space and NUL), against a find over the data folded to
// upper case. Needles of 2 to 70 bytes around the compares of four and
// eight bytes, taken from the data folded or made at random; a needle with
// a lower-case letter, which no folded byte equals, is never found.
TEST(ContiguousStore, FindsBytesWithoutCaseAsAFoldedFind) {
  std::mt19937 rng(1995);
  // (A lower-case letter of the needle, which matches nothing, tried beside
  // NUL bytes and away from the needle's rarest bytes: "e" against "Q".)
  const std::string alphabets[] = {"aAbB", "kKiInNgG@`", "xX[{0\x10 \0"s, "wWaAlLkKiInNgG \n", "eEqQ\0"s};
  auto fold = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
  };
  for (const std::string& letters : alphabets)
    for (int round = 0; round < 200; ++round) {
      std::string data(size_t(rng() % 600), ' ');
      for (char& c : data) c = letters[rng() % letters.size()];
      const std::string folded = fold(data);
      const size_t length = 2 + rng() % (round % 5 == 0 ? 69 : 12);
      std::string needle;
      if (folded.size() >= length && rng() % 3) {
        needle = folded.substr(rng() % (folded.size() - length + 1), length);
      } else {
        needle.resize(length);
        for (char& c : needle) c = letters[rng() % letters.size()];
        if (rng() % 2) needle = fold(needle);
      }
      const std::string label = "round " + std::to_string(round) + " needle '" + needle + "'";
      auto d = Store(data, 10);
      const int32_t from = data.empty() ? 0 : int32_t(rng() % (data.size() / 2 + 1));
      const size_t want = folded.find(needle, size_t(from));
      PosKVEdit p = d->PosAt(from);
      ASSERT_EQ(d->FindBytesNoCase(needle, p, d->Size), want == std::string::npos ? -1 : int32_t(want)) << label;
      // Every match from the start, each after the end of the one before.
      std::vector<int32_t> all;
      for (size_t at = folded.find(needle); at != std::string::npos; at = folded.find(needle, at + length))
        all.push_back(int32_t(at));
      std::vector<int32_t> got;
      PosKVEdit q = d->PosAt(0);
      int32_t starts[8];
      for (int guard = 0; guard < 1000 && q.Offset < d->Size; ++guard) {
        const int32_t n = d->FindManyBytes(needle, q, d->Size, true, starts, 8);
        if (n < 0) {
          // Not taken in stretches: match by match.
          const int32_t r = d->FindBytesNoCase(needle, q, d->Size);
          if (r < 0) break;
          got.push_back(r);
          continue;
        }
        got.insert(got.end(), starts, starts + n);
        if (n == 0 && q.Offset >= d->Size) break;
      }
      EXPECT_EQ(got, all) << label;
    }
}

// A needle of one byte: every match in stretches, a batch of 1 to 256 at a
// time from a few starts, and one search per match from the end of the one
// before, against a plain scan of the data (folded to upper case without
// case). The data put matches on the first and last places of blocks of 16
// and 32 bytes, every count of them into a block, runs of them across block
// ends and in the last bytes no block reaches; malformed UTF-8 bytes as data
// and as needle; without case a letter in both forms beside the bytes one
// case bit away from it ("@" and "`", "[" and "{"), and a lower-case letter,
// which no folded byte equals.
TEST(ContiguousStore, FindsEveryPlaceOfOneByte) {
  auto placed = [](size_t Size, std::initializer_list<size_t> At, char Byte) {
    std::string data(Size, 'x');
    for (size_t a : At) data[a] = Byte;
    return data;
  };
  auto repeated = [](const std::string& Piece, int Times) {
    std::string data;
    for (int i = 0; i < Times; ++i) data += Piece;
    return data;
  };
  // Blocks of 32 bytes holding 0 to 32 places each, spread over the block.
  std::string counts;
  for (int n = 0; n <= 32; ++n) {
    std::string block(32, 'x');
    for (int j = 0; j < n; ++j) block[size_t(j * 7 % 32)] = 'a';
    counts += block;
  }
  struct TCase {
    const char* Name;
    std::string Data;
    char Byte;
    bool NoCase;
  };
  const TCase cases[] = {
      {"every count of places in a block", counts, 'a', false},
      {"block ends", placed(130, {0, 15, 16, 31, 32, 63, 64, 95, 96, 127, 128, 129}, 'a'), 'a', false},
      {"every place", std::string(100, 'e'), 'e', false},
      {"only the last bytes", placed(70, {65, 69}, ','), ',', false},
      {"shorter than a block", placed(31, {0, 30}, 'a'), 'a', false},
      {"one byte", "a", 'a', false},
      {"none", std::string(99, 'b'), 'a', false},
      {"empty", "", 'a', false},
      {"malformed UTF-8", std::string(40, '\x80') + "\xC3\xA9\xFF\xE2\x82" + std::string(33, '\x80'), '\x80', false},
      {"a byte no UTF-8 holds", "\xC3\xA9\xFF" + placed(64, {31, 32}, '\xFF') + "\xFF", '\xFF', false},
      {"without case, both forms", "aA`@ Aa" + placed(60, {0, 31, 32, 59}, 'A') + repeated("Aa", 17), 'A', true},
      {"without case, a lower-case needle", std::string(50, 'a') + "A", 'a', true},
      {"without case, not a letter", placed(70, {3, 40}, '@') + std::string(40, '`'), '@', true},
      {"without case, the case bit beside a bracket", std::string(40, '{') + "[" + std::string(40, '{'), '[', true},
      {"without case, malformed UTF-8", std::string(34, '\xE9') + "\xC9" + std::string(34, '\xC9'), '\xC9', true},
  };
  for (const TCase& c : cases) {
    std::vector<int32_t> want;
    for (size_t i = 0; i < c.Data.size(); ++i) {
      char b = c.Data[i];
      if (c.NoCase && b >= 'a' && b <= 'z') b = char(b - 32);
      if (b == c.Byte) want.push_back(int32_t(i));
    }
    const std::string needle(1, c.Byte);
    auto d = Store(c.Data, 10);
    for (const int32_t from : {0, 1, 17, 33})
      for (const int32_t max : {1, 3, 32, 64, 256}) {
        const std::string label = std::string(c.Name) + " from " + std::to_string(from) + " by " + std::to_string(max);
        std::vector<int32_t> got;
        PosKVEdit q = d->PosAt(std::min(from, d->Size));
        int32_t starts[256];
        for (int guard = 0; guard < 1000 && q.Offset < d->Size; ++guard) {
          const int32_t n = d->FindManyBytes(needle, q, d->Size, c.NoCase, starts, max);
          ASSERT_GE(n, 0) << label;
          ASSERT_LE(n, max) << label;
          got.insert(got.end(), starts, starts + n);
        }
        std::vector<int32_t> expected;
        for (const int32_t w : want)
          if (w >= from) expected.push_back(w);
        EXPECT_EQ(got, expected) << label;
        EXPECT_EQ(q.Offset, d->Size) << label;
      }
    std::vector<int32_t> oneByOne;
    PosKVEdit p = d->PosAt(0);
    for (int guard = 0; guard < 1000; ++guard) {
      const int32_t r = c.NoCase ? d->FindBytesNoCase(needle, p, d->Size) : d->FindBytes(needle, p, d->Size);
      if (r < 0) break;
      oneByOne.push_back(r);
    }
    EXPECT_EQ(oneByOne, want) << c.Name;
  }
}

TEST(ContiguousStore, ComparesRangesAndData) {
  auto d = Store("abcabd", 10);
  EXPECT_TRUE(d->RangesEqual(d->PosAt(0), 2, d->PosAt(3), 5));
  EXPECT_FALSE(d->RangesEqual(d->PosAt(0), 3, d->PosAt(3), 6));
  EXPECT_TRUE(d->RangesEqual(d->PosAt(2), 2, d->PosAt(0), 0));  // empty first range
  EXPECT_FALSE(d->RangesEqual(d->PosAt(0), 2, d->PosAt(3), 4));  // second range shorter
  EXPECT_FALSE(d->RangesEqual(d->PosAt(4), 6, d->PosAt(5), 9));  // reaches past the data

  auto same = Store("abcabd", 6);
  EXPECT_TRUE(d->SameData(*same));  // encodings are not compared
  EXPECT_FALSE(d->SameData(*Store("abcabe", 10)));
  TKVEditorDataUnicodeString text(u"abc");
  auto bytesOfText = Store("a\0b\0c\0"s, 6);
  EXPECT_FALSE(bytesOfText->SameData(text));
}

TEST(ContiguousStore, SharesTheArrayAndHandsItOut) {
  auto array = std::make_shared<const TBytes>(TBytes{'x', 'a', 'b', 'c', 'y'});
  auto d = TKVEditorDataBigBuffer::CreateFromBytesRange(array, 1, 4, 10);
  EXPECT_EQ(d->Bytes.get(), array.get());
  EXPECT_EQ(d->GetAllText(), u"abc");
  EXPECT_EQ(d->Capacity, 5);
  const TBytes* seen = nullptr;
  int32_t offset = -1, count = -1;
  d->WriteToBytes([&](const TBytes& b, int32_t o, int32_t n) {
    seen = &b;
    offset = o;
    count = n;
  });
  EXPECT_EQ(seen, array.get());
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Base64Of(*d), "YWJj");

  auto clipped = TKVEditorDataBigBuffer::CreateFromBytesRange(array, 3, 99, 10);
  EXPECT_EQ(clipped->GetAllText(), u"cy");

  auto part = d->CopyRangeAt(d->PosAt(1), 3);
  EXPECT_EQ(part->GetAllText(), u"bc");
  EXPECT_NE(dynamic_cast<TKVEditorDataBigBuffer*>(part.get()), nullptr);

  TMemoryStream out;
  d->WriteRangeToStream(out, d->PosAt(1), 3);
  d->WriteToStream(out);
  EXPECT_EQ(out.DataString(), "bcabc");

  d->ClearData();
  EXPECT_EQ(d->Size, 0);
  EXPECT_EQ(d->DataLength, 0);
  EXPECT_EQ(Base64Of(*d), "");
}

// A store over memory that is not an array of bytes (a reader's buffer):
// it reads the range it was given and nothing else, keeps the memory alive,
// and hands its bytes to writers, copies and streams as a store over an
// array of the same bytes does.
TEST(ContiguousStore, ReadsARangeOfOtherMemory) {
  struct TCase {
    const char* Name;
    int32_t First, Stop;
    std::string Text;
  } cases[] = {
      {"inside", 1, 4, "abc"},
      {"from the start", 0, 2, "xa"},
      {"empty", 3, 3, ""},
      {"a start before the memory", -2, 2, "xa"},
      {"a stop before the start", 3, 1, ""},
  };
  auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  for (const TCase& c : cases) {
    auto owner = std::make_shared<std::string>("xabcy");
    std::weak_ptr<std::string> alive = owner;
    const auto* raw = reinterpret_cast<const uint8_t*>(owner->data());
    auto d = TKVEditorDataBigBuffer::CreateFromMemoryRange(std::shared_ptr<const uint8_t>(owner, raw), c.First,
                                                           c.Stop, 10);
    owner.reset();
    EXPECT_FALSE(alive.expired()) << c.Name;
    EXPECT_EQ(d->Bytes, nullptr) << c.Name;
    EXPECT_EQ(d->Size, int32_t(c.Text.size())) << c.Name;
    EXPECT_EQ(d->GetAllText(), wide(c.Text)) << c.Name;
    EXPECT_EQ(d->DataBytes(), raw + std::max(c.First, 0)) << c.Name;
    // The same answers as a store over an array of the same bytes.
    auto array = Store(c.Text, 10);
    EXPECT_TRUE(d->SameData(*array)) << c.Name;
    EXPECT_EQ(Base64Of(*d), Base64Of(*array)) << c.Name;
    std::string written = "-";
    d->WriteToBytes(
        [&](const TBytes& b, int32_t o, int32_t n) { written = std::string(b.begin() + o, b.begin() + o + n); });
    EXPECT_EQ(written, c.Text) << c.Name;
    EXPECT_EQ(d->Clone()->GetAllText(), wide(c.Text)) << c.Name;
    TMemoryStream out;
    d->WriteToStream(out);
    EXPECT_EQ(out.DataString(), c.Text) << c.Name;
    PosKVEdit p = d->PosAt(0);
    EXPECT_EQ(d->FindBytes("c", p, d->Size), c.Text.find('c') == std::string::npos ? -1 : int32_t(c.Text.find('c')))
        << c.Name;
    d.reset();
    EXPECT_TRUE(alive.expired()) << c.Name;
  }
  auto none = TKVEditorDataBigBuffer::CreateFromMemoryRange(nullptr, 0, 5, 10);
  EXPECT_EQ(none->Size, 0);
  EXPECT_EQ(none->DataBytes(), nullptr);
}

TEST(ContiguousStore, StringConstructors) {
  auto wide = TKVEditorDataBigBuffer::CreateFromString(u"A\u20AC");
  EXPECT_EQ(wide->Encoding, 6);
  EXPECT_EQ(AsString(wide->GetBytes(0, wide->Size)), "A\0\xAC\x20"s);
  EXPECT_EQ(wide->GetAllText(), u"A\u20AC");

  auto as = TKVEditorDataBigBuffer::CreateFromAnsiStringAs("\x80", 10);
  EXPECT_EQ(as->GetAllText(), u"\u20AC");
  // Tests run with the ANSI code page 1252.
  auto ansi = TKVEditorDataBigBuffer::CreateFromAnsiString("\x80");
  EXPECT_EQ(ansi->Encoding, 10);
  EXPECT_EQ(ansi->GetAllText(), u"\u20AC");
}

TEST(ContiguousStore, ReadsAnsiText) {
  struct Case {
    const char* Name;
    std::string Data;
    EncodingId Encoding, Target;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {"same encoding: bytes as they are", "\xC3\xA9x", 1, 1, "\xC3\xA9x"},
      {"to bytes", "\xC3\xA9x", 1, 0, "\xC3\xA9x"},
      {"from bytes", "\x80x", 0, 10, "\x80x"},
      {"converted", "\xC3\xA9x", 1, 10, "\xE9x"},
      {"converted to utf16", "\x80", 10, 6, "\xAC\x20"},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Data, c.Encoding);
    EXPECT_EQ(d->ReadAnsiText(d->PosAt(0), d->Size, c.Target), c.Text) << c.Name;
  }
  auto d = Store("abcd", 10);
  EXPECT_EQ(d->ReadAnsiText(d->PosAt(1), 3, 10), "bc");
}

TEST(ContiguousStore, ClipboardMemory) {
  struct Case {
    const char* Name;
    std::string Data;
    EncodingId Encoding;
    uint8_t Kind;
    std::string Block;
  };
  const std::vector<Case> cases = {
      {"plain text of empty utf16", "", 6, 0, "\0\0"s},
      {"private form of empty utf16", "", 6, 1, "\x03\x06\x07\x09"s},
      {"plain utf8", "A", 1, 0, "A\0"s},
      {"private utf8", "A", 1, 1, "\x03\x01\x07\x09" "A"s},
      {"raw utf32", "A\0\0\0"s, 4, 2, "A\0\0\0\0\0\0\0"s},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Data, c.Encoding);
    TGlobalMemoryHandle block = d->GetGlobalMemory(c.Kind, 7, 9);
    EXPECT_EQ(std::string(block->Bytes().begin(), block->Bytes().end()), c.Block) << c.Name;
    EXPECT_EQ(block->Flags(), GMEM_MOVEABLE | GMEM_DDESHARE) << c.Name;
    EXPECT_EQ(block->LockCount(), 0) << c.Name;
  }
}

TEST(ContiguousStore, QuotedPrintableIsNotOffered) {
  auto d = Store("abc", 10);
  bool called = false;
  try {
    d->WriteToQuotedPrintable([&](const TBytes&) { called = true; });
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"TKVEditorDataBigBuffer.WriteToQuotedPrintable not yet implemented");
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(d->Size, 3);
}

TEST(ContiguousStore, ReadersShareOneStore) {
  // Reading does not change the store: cursors of their own see the same text.
  auto d = Store("h\xC3\xA9llo", 1);
  PosKVEdit a = d->PosAt(0), b = d->PosAt(0);
  EXPECT_EQ(d->NextChar(a), u'h');
  EXPECT_EQ(d->NextChar(a), u'\u00E9');
  EXPECT_EQ(d->NextChar(b), u'h');
  EXPECT_EQ(d->CountChars(0, d->Size), 5);
  EXPECT_EQ(d->GetText(d->Size, 1), u"\u00E9llo");
}

TEST(PutNamedEntity, WritesKnownNamesOnly) {
  uint8_t buffer[16] = {};
  int32_t position = 2;
  EXPECT_TRUE(PutNamedEntity(0x00A0, buffer, position));
  EXPECT_EQ(position, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 2, 6), "&nbsp;");
  EXPECT_FALSE(PutNamedEntity(u'A', buffer, position));
  EXPECT_FALSE(PutNamedEntity(u'&', buffer, position));  // amp is not in the table
  EXPECT_EQ(position, 8);
}

}  // namespace
}  // namespace vtq
