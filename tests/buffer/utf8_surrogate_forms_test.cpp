// Three-byte forms of surrogate code points (ED A0 80 to ED BF BF) are no
// UTF-8, and a text read from UTF-8 never holds a lone surrogate: every store
// (blocks cut at each byte of the form, file blocks, one array, a stream
// window that ends inside the form), the bulk readers both ways and the bulk
// decoder at every vector level read such a form as one U+FFFD over its
// three bytes, forwards and backwards, while the forms around them keep
// their characters (overlong ones too). glibc iconv, which refuses the forms,
// is the reference for generated text. Whatever writes UTF-8 from UTF-16
// writes no such form for a lone surrogate.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/iconv.h"
#include "block_test_support.h"
#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_reader.h"
#include "buffer/contiguous_store.h"
#include "buffer/encoding_conversion.h"
#include "buffer/stream_reader.h"
#include "generated_text.h"
#include "platform/utf.h"
#include "stepping_test_support.h"

namespace vtq {
namespace {

using stepping_test::Hex;
using stepping_test::Step;
using stepping_test::Steps;
using testing_support::AtEveryLevel;
using testing_support::StoreOfBlocks;
using testing_support::StreamOf;

// A stream window store whose windows hold only Small bytes, so that the
// window ends inside forms and the store reads across its edge.
class TSmallWindowStream : public TKVEditorDataStreamReader {
 public:
  TSmallWindowStream(const TBytes& Bytes, int32_t Small)
      : TKVEditorDataStreamReader(StreamOf(Bytes).release(), true, 0, int32_t(Bytes.size()), 0), Small(Small) {
    Encoding = encUtf8;
    SetupEncoding();
  }
  void LoadWindow(int32_t Offset) override {
    TKVEditorDataStreamReader::LoadWindow(Offset);
    WindowLength = std::min(WindowLength, Small);
  }
  int32_t Small;
};

struct TNamedStore {
  std::string Name;
  std::unique_ptr<TKVEditorData> Data;
};

// The bytes in every store, and in block stores cut at each place of
// [cutFrom, cutTo) (so that a block edge falls on every byte of a form).
std::vector<TNamedStore> EveryStore(const TBytes& bytes, uint32_t seed, size_t cutFrom = 0, size_t cutTo = 0) {
  std::vector<TNamedStore> s;
  s.push_back({"contiguous", TKVEditorDataBigBuffer::Create(TBytes(bytes), encUtf8)});
  s.push_back({"one block", StoreOfBlocks({bytes}, encUtf8)});
  s.push_back({"blocks of 1-3 bytes", stepping_test::SmallBlocks(bytes, encUtf8, seed)});
  s.push_back({"blocks of 1-40 bytes", StoreOfBlocks(testing_support::CutInto(bytes, seed, 40), encUtf8)});
  s.push_back({"file blocks of 5 bytes", testing_support::SmallFileBlocks(StreamOf(bytes), 5, encUtf8)});
  s.push_back({"file blocks of 7 bytes", testing_support::SmallFileBlocks(StreamOf(bytes), 7, encUtf8)});
  s.push_back({"stream window of 11 bytes", std::make_unique<TSmallWindowStream>(bytes, 11)});
  for (size_t cut = std::max<size_t>(cutFrom, 1); cut < cutTo && cut < bytes.size(); ++cut) {
    s.push_back({"cut at " + std::to_string(cut),
                 StoreOfBlocks({TBytes(bytes.begin(), bytes.begin() + long(cut)),
                                TBytes(bytes.begin() + long(cut), bytes.end())},
                               encUtf8)});
  }
  return s;
}

// Every character with the bulk reader, as the steps of a forward walk.
Steps ReadWithReader(TKVEditorData& d) {
  Steps steps;
  TCharReader r(d, d.PosAt(0));
  while (r.Offset() < d.Size && steps.size() <= size_t(d.Size)) {
    const char16_t c = r.Next();
    steps.push_back({c, r.Offset()});
  }
  return steps;
}

// Every character with the backward bulk reader, in forward order.
Steps ReadBackWithReader(TKVEditorData& d) {
  Steps back;
  TCharReaderBack r(d, d.PosAt(d.Size));
  while (r.Offset() > 0 && back.size() <= size_t(d.Size)) {
    const int32_t before = r.Offset();
    back.push_back({r.Prev(), before});
  }
  return Steps(back.rbegin(), back.rend());
}

// Checks that every way of reading bytes gives the expected steps.
void ExpectReadEverywhere(const TBytes& bytes, const Steps& expected, const std::string& what, uint32_t seed,
                          size_t cutFrom = 0, size_t cutTo = 0) {
  for (TNamedStore& s : EveryStore(bytes, seed, cutFrom, cutTo)) {
    TKVEditorData& d = *s.Data;
    ASSERT_EQ(stepping_test::WalkForward(d, 4), expected) << what << ", " << s.Name << ": " << Hex(bytes);
    ASSERT_EQ(stepping_test::WalkBackwardAsForward(d, 4), expected) << what << ", " << s.Name << " backwards";
    ASSERT_EQ(ReadWithReader(d), expected) << what << ", " << s.Name << " bulk reader";
    ASSERT_EQ(ReadBackWithReader(d), expected) << what << ", " << s.Name << " backward bulk reader";
    std::u16string units;
    for (const Step& st : expected) units.push_back(st.Unit);
    ASSERT_EQ(d.GetText(0, d.Size), units) << what << ", " << s.Name << " GetText";
    auto converted = TKVEditorDataBuffered::CreateFromData(d, encUtf16le);
    const TBytes utf16 = converted->Size ? converted->GetBytes(0, converted->Size) : TBytes();
    ASSERT_EQ(testing_support::FromUtf16LeBytes(std::string(utf16.begin(), utf16.end())), units)
        << what << ", " << s.Name << " converted into UTF-16LE";
  }
}

struct TFormCase {
  const char* Name;
  std::string Bytes;
  std::u16string Units;  // one per three bytes
};

const std::vector<TFormCase>& FormCases() {
  static const std::vector<TFormCase> cases = {
      {"the last character before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"the first high surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"the last high surrogate", "\xED\xAF\xBF", u"\uFFFD"},
      {"the first low surrogate", "\xED\xB0\x80", u"\uFFFD"},
      {"the last low surrogate", "\xED\xBF\xBF", u"\uFFFD"},
      {"the first character after the surrogates", "\xEE\x80\x80", u"\uE000"},
      {"a pair written as two forms", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD"},
      {"a low half before a high one", "\xED\xB8\x80\xED\xA0\xBD", u"\uFFFD\uFFFD"},
      {"a form beside its neighbours", "\xED\x9F\xBF\xED\xA0\x80\xEE\x80\x80", u"\uD7FF\uFFFD\uE000"},
      {"an overlong form keeps its value", "\xE0\x81\x81\xED\xBF\xBF", u"A\uFFFD"},
      {"U+FFFD itself", "\xEF\xBF\xBD\xED\xA0\x80", u"\uFFFD\uFFFD"},
  };
  return cases;
}

// Each form after 0 to 20 ASCII bytes and before a few more, so that it lies
// at every place of a block, a window and a vector load.
TEST(Utf8SurrogateForms, ReadAsOneReplacementCharacterInEveryStoreBothWays) {
  uint32_t seed = 1;
  for (const TFormCase& c : FormCases()) {
    for (size_t pad = 0; pad <= 20; ++pad) {
      TBytes bytes(pad, 'a');
      bytes.insert(bytes.end(), c.Bytes.begin(), c.Bytes.end());
      bytes.insert(bytes.end(), {'z', 'z'});
      Steps expected;
      for (size_t i = 0; i < pad; ++i) expected.push_back({u'a', int32_t(i + 1)});
      int32_t at = int32_t(pad);
      for (char16_t u : c.Units) expected.push_back({u, at += 3});
      expected.push_back({u'z', at + 1});
      expected.push_back({u'z', at + 2});
      ExpectReadEverywhere(bytes, expected, c.Name + (" after " + std::to_string(pad)), ++seed, pad,
                           pad + c.Bytes.size() + 1);
    }
  }
}

// The same forms at the very start and end of the data, alone and doubled.
TEST(Utf8SurrogateForms, ReadTheSameAtTheEdgesOfTheData) {
  for (const TFormCase& c : FormCases()) {
    for (int copies = 1; copies <= 2; ++copies) {
      TBytes bytes;
      Steps expected;
      for (int k = 0; k < copies; ++k) {
        bytes.insert(bytes.end(), c.Bytes.begin(), c.Bytes.end());
        for (char16_t u : c.Units) expected.push_back({u, int32_t(expected.size() + 1) * 3});
      }
      ExpectReadEverywhere(bytes, expected, c.Name, uint32_t(copies), 0, bytes.size());
    }
  }
}

// The bulk decoder at every vector level, each form after 0 to 40 ASCII
// bytes (a form at every place of a sixteen- or thirty-two-byte load).
TEST(Utf8SurrogateForms, BulkDecoderTakesEachFormWhole) {
  AtEveryLevel([] {
    for (const TFormCase& c : FormCases()) {
      for (size_t pad = 0; pad <= 40; pad += 3) {
        std::string s = std::string(pad, 'p') + c.Bytes + std::string(40, 'q');
        const auto* b = reinterpret_cast<const uint8_t*>(s.data());
        std::vector<char16_t> units(s.size());
        std::vector<uint8_t> steps(s.size());
        const bulk::TDecodedRun run =
            bulk::DecodeUtf8(b, int32_t(s.size()), int64_t(s.size()), units.data(), steps.data());
        ASSERT_EQ(run.Bytes, int32_t(s.size())) << c.Name;
        ASSERT_EQ(run.Units, int32_t(pad + c.Units.size() + 40)) << c.Name;
        for (size_t k = 0; k < c.Units.size(); ++k) {
          EXPECT_EQ(units[pad + k], c.Units[k]) << c.Name << " after " << pad;
          EXPECT_EQ(steps[pad + k], 3) << c.Name << " after " << pad;
        }
      }
    }
  });
}

// The three bytes a surrogate code point would have in UTF-8.
std::string EncodedSurrogate(uint32_t cp) {
  return {char(0xED), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

// Generated UTF-8 of ASCII, characters of two to four bytes (many near the
// surrogates: U+D000-U+D7FF, U+E000-U+E7FF), encoded surrogates alone and in
// pairs: each piece iconv converts reads as iconv reads it; iconv refuses
// exactly the encoded surrogates, which read as U+FFFD over their bytes.
TEST(Utf8SurrogateForms, GeneratedTextReadsAsIconvReadsItsWellFormedPieces) {
  std::mt19937 rng(20261217);
  testing_support::TIconv iconv("UTF-16LE", "UTF-8");
  ASSERT_TRUE(iconv.ok());
  int refused = 0;
  for (int round = 0; round < 12; ++round) {
    TBytes bytes;
    Steps expected;
    while (bytes.size() < 300) {
      std::string piece;
      bool surrogate = false;
      switch (rng() % 7) {
        case 0: piece = std::string(1 + rng() % 20, char('a' + rng() % 26)); break;
        case 1: AppendUtf8(piece, 0x80 + rng() % 0x780); break;
        case 2: AppendUtf8(piece, 0xD000 + rng() % 0x800); break;
        case 3: AppendUtf8(piece, 0xE000 + rng() % 0x800); break;
        case 4: AppendUtf8(piece, 0x10000 + rng() % 0x100000); break;
        default: {
          // An encoded surrogate of either half; now and then a pair written
          // as two forms.
          const bool pair = rng() % 3 == 0;
          piece = EncodedSurrogate((pair ? 0xD800 : 0xD800 + (rng() % 2) * 0x400) + rng() % 0x400);
          if (pair) piece += EncodedSurrogate(0xDC00 + rng() % 0x400);
          surrogate = true;
          break;
        }
      }
      std::string out;
      const bool accepted = iconv.Convert(piece, out);
      ASSERT_EQ(accepted, !surrogate) << Hex(TBytes(piece.begin(), piece.end()));
      int32_t at = int32_t(bytes.size());
      if (!accepted) {
        ++refused;
        for (size_t k = 0; k < piece.size(); k += 3) expected.push_back({u'\uFFFD', at += 3});
      } else {
        const std::u16string units = testing_support::FromUtf16LeBytes(out);
        const int32_t step = int32_t(piece.size() / units.size());
        for (char16_t u : units) expected.push_back({u, at += step});
      }
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    ExpectReadEverywhere(bytes, expected, "round " + std::to_string(round), uint32_t(round));
  }
  EXPECT_GT(refused, 50);
}

// ---- Writers ------------------------------------------------------------------

TEST(Utf8SurrogateForms, AppendUtf8WritesNoSurrogateForm) {
  const struct {
    uint32_t CodePoint;
    std::string Bytes;
  } cases[] = {
      {0xD7FF, "\xED\x9F\xBF"},     {0xD800, "\xEF\xBF\xBD"}, {0xDBFF, "\xEF\xBF\xBD"},
      {0xDC00, "\xEF\xBF\xBD"},     {0xDFFF, "\xEF\xBF\xBD"}, {0xE000, "\xEE\x80\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},     {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},   {0xFFFFFFFF, "\xEF\xBF\xBD"},  {0x41, "A"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.CodePoint);
    EXPECT_EQ(out, "x" + c.Bytes) << std::hex << c.CodePoint;
  }
}

// UTF-16 text with lone surrogates of both halves, pairs and the characters
// beside the surrogates, written as UTF-8 by the string conversion (U+FFFD
// for a lone surrogate) and by a store's encoder ("?" for one, the
// conversion marked lossy): iconv takes every byte of both, and reading the
// bytes back gives the text with each lone surrogate replaced.
TEST(Utf8SurrogateForms, WritersOfUtf8LeaveNoLoneSurrogate) {
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    std::u16string text;
    while (text.size() < 80) {
      switch (rng() % 6) {
        case 0: text += u"ab "; break;
        case 1: text.push_back(char16_t(0xD800 + rng() % 0x400)); break;
        case 2: text.push_back(char16_t(0xDC00 + rng() % 0x400)); break;
        case 3: text += u"\U0001F600\U0010FFFF"; break;
        case 4: text += u"\uD7FF\uE000\uFFFD"; break;
        default: text += u"\u00E9\u4E2D"; break;
      }
    }
    // The text with each lone surrogate replaced by r.
    const auto replaced = [&](char16_t r) {
      std::u16string out;
      for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
          out += {c, text[i + 1]};
          ++i;
        } else {
          out.push_back(c >= 0xD800 && c <= 0xDFFF ? r : c);
        }
      }
      return out;
    };
    std::string fromIconv;
    const std::string written = Utf16ToUtf8(text);
    ASSERT_TRUE(testing_support::IconvConvert("UTF-16LE", "UTF-8", written, fromIconv)) << round;
    EXPECT_EQ(testing_support::FromUtf16LeBytes(fromIconv), replaced(u'\uFFFD')) << round;

    ConversionLost = false;
    auto store = TKVEditorDataBuffered::CreateFromString(text, encUtf8);
    EXPECT_EQ(ConversionLost, replaced(u'?') != text) << round;
    ConversionLost = false;
    const TBytes bytes = store->GetBytes(0, store->Size);
    ASSERT_TRUE(testing_support::IconvConvert("UTF-16LE", "UTF-8", std::string(bytes.begin(), bytes.end()),
                                              fromIconv))
        << round;
    EXPECT_EQ(testing_support::FromUtf16LeBytes(fromIconv), replaced(u'?')) << round;
    EXPECT_EQ(store->GetText(0, store->Size), replaced(u'?')) << round;
  }
}

}  // namespace
}  // namespace vtq
