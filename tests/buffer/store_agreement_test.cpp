// Every store reads, converts, searches and steps the same text the same way:
// the UTF-16 string store, the contiguous store, the stream window and the
// block store (whole and cut into blocks of a few bytes).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "block_test_support.h"
#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/converting_writer.h"
#include "buffer/encoding_conversion.h"
#include "buffer/stream_reader.h"
#include "buffer/unicode_string_data.h"
#include "stepping_test_support.h"
#include "text/codepages.h"
#include "text/encodings.h"

namespace vtq {
namespace {

using testing_support::StreamOf;

// The bytes of S in encoding E, as a block store makes them.
TBytes Encoded(const std::u16string& s, EncodingId e) {
  auto d = TKVEditorDataBuffered::CreateFromString(s, e);
  return d->Size ? d->GetBytes(0, d->Size) : TBytes();
}

struct StoreKind {
  const char* Name;
  std::function<std::unique_ptr<TKVEditorData>(const TBytes&, EncodingId)> Make;
};

std::unique_ptr<TKVEditorData> StreamStore(const TBytes& bytes, EncodingId e) {
  auto stream = StreamOf(bytes);
  const auto size = static_cast<int32_t>(bytes.size());
  // Encoding 0 first, so that no leading byte is taken for a byte-order mark.
  auto d = std::make_unique<TKVEditorDataStreamReader>(stream.release(), true, 0, size, 0);
  d->Encoding = e;
  d->SetupEncoding();
  return d;
}

const std::vector<StoreKind>& ByteStores() {
  static const std::vector<StoreKind> kinds = {
      {"block", [](const TBytes& b, EncodingId e) -> std::unique_ptr<TKVEditorData> {
         return testing_support::StoreOfBlocks({b}, e);
       }},
      {"small blocks", [](const TBytes& b, EncodingId e) -> std::unique_ptr<TKVEditorData> {
         return stepping_test::SmallBlocks(b, e, 7);
       }},
      {"contiguous", [](const TBytes& b, EncodingId e) -> std::unique_ptr<TKVEditorData> {
         return TKVEditorDataBigBuffer::Create(TBytes(b), e);
       }},
      {"stream", StreamStore},
  };
  return kinds;
}

// Every encoding a buffer converts into.
std::vector<EncodingId> ConvertibleTargets() {
  std::vector<EncodingId> out;
  for (int e = 1; e < 256; ++e)
    if (IsBufferEncoding(EncodingId(e)) && HasUnitEncoder(EncodingId(e))) out.push_back(EncodingId(e));
  return out;
}

const std::u16string kMixed = u"Az \u00E9\u00DF \u0395\u03BB \u0416 \u05D0 \u0628 \u0915\u094D\u0937 \u0BA4\u0BAE "
                              u"\u1EA1\u1EC7 \u3042\u65E5\uAC00 \u20AC\u2122 \U0001F600 \U00010400!";

// The base ReadAnsiText converts into every buffer encoding, and a backward
// range reads as the same range forwards, in every store.
TEST(StoreAgreement, ReadAnsiTextIntoEveryTargetFromEveryStore) {
  const std::vector<EncodingId> targets = ConvertibleTargets();
  ASSERT_GT(targets.size(), 100u);
  auto reference = TKVEditorDataBuffered::CreateFromString(kMixed, 1);
  TKVEditorDataUnicodeString utf16(kMixed);
  const TBytes utf8 = Encoded(kMixed, 1);
  for (EncodingId t : targets) {
    ConversionLost = false;
    const std::string want = reference->GetAllAnsiText(t);
    const bool lost = ConversionLost;
    ConversionLost = false;
    EXPECT_EQ(utf16.GetAllAnsiText(t), want) << "string store, target " << int(t);
    EXPECT_EQ(ConversionLost, lost) << int(t);
    EXPECT_EQ(utf16.ReadAnsiText(utf16.PosAt(utf16.Size), 0, t), want) << "string store backwards " << int(t);
    for (const StoreKind& kind : ByteStores()) {
      auto d = kind.Make(utf8, 1);
      EXPECT_EQ(d->GetAllAnsiText(t), want) << kind.Name << ", target " << int(t);
      EXPECT_EQ(d->ReadAnsiText(d->PosAt(d->Size), 0, t), want) << kind.Name << " backwards, target " << int(t);
    }
  }
  ConversionLost = false;
}

// Writing a backward range writes the range in order.
TEST(StoreAgreement, BackwardRangesAreWrittenInOrder) {
  const TBytes utf8 = Encoded(kMixed, 1);
  TKVEditorDataUnicodeString utf16(kMixed);
  const TBytes utf16Bytes = utf16.GetBytes(0, utf16.Size);
  {
    TMemoryStream out;
    utf16.WriteRangeToStream(out, utf16.PosAt(10), 2);
    EXPECT_EQ(out.Size(), 8);
  }
  for (const StoreKind& kind : ByteStores()) {
    auto d = kind.Make(utf8, 1);
    for (int32_t from : {0, 3, 9}) {
      const int32_t to = d->Size - 2;
      TMemoryStream forward, backward;
      d->WriteRangeToStream(forward, d->PosAt(from), to);
      d->WriteRangeToStream(backward, d->PosAt(to), from);
      EXPECT_EQ(backward.Size(), to - from) << kind.Name << " " << from;
      EXPECT_EQ(backward.DataString(),
                std::string(utf8.begin() + from, utf8.begin() + to))
          << kind.Name << " " << from;
      EXPECT_EQ(d->ReadAnsiText(d->PosAt(to), from, 1), std::string(utf8.begin() + from, utf8.begin() + to))
          << kind.Name << " " << from;
    }
  }
}

// Searching, comparing and counting read a supplementary character as the two
// units stepping yields, in UTF-8 and UTF-32 as in UTF-16.
TEST(StoreAgreement, SupplementaryCharactersSearchAsTheyStep) {
  const std::u16string text = u"a\U0001F600b";
  const std::u16string needle = u"\U0001F600b";
  struct Case {
    EncodingId Encoding;
    int32_t Start, Size;  // of the supplementary character, and of the text
  } cases[] = {{1, 1, 6}, {4, 4, 12}, {5, 4, 12}, {6, 2, 8}, {7, 2, 8}};
  for (const Case& c : cases) {
    for (const StoreKind& kind : ByteStores()) {
      auto d = kind.Make(Encoded(text, c.Encoding), c.Encoding);
      const std::string where = std::string(kind.Name) + " " + std::to_string(c.Encoding);
      ASSERT_EQ(d->Size, c.Size) << where;
      PosKVEdit p = d->PosAt(0);
      EXPECT_EQ(d->FindText(needle, p, d->Size, cmExact), c.Start) << where;
      EXPECT_EQ(p.Offset, c.Size) << where;
      p = d->PosAt(d->Size);
      EXPECT_EQ(d->FindText(needle, p, 0, cmExact), c.Size) << where;  // backwards: the near end
      EXPECT_EQ(p.Offset, c.Start) << where;
      p = d->PosAt(d->Size);
      EXPECT_EQ(d->FindText(u"a\U0001F600", p, 0, cmExact), c.Start + 4) << where;
      EXPECT_EQ(p.Offset, 0) << where;
      p = d->PosAt(0);
      EXPECT_TRUE(d->MatchTextAt(text, p, d->Size, cmExact)) << where;
      EXPECT_EQ(p.Offset, c.Size) << where;
      p = d->PosAt(d->Size);
      EXPECT_TRUE(d->MatchTextAt(text, p, 0, cmExact)) << where;
      EXPECT_TRUE(d->EqualsText(text, cmExact)) << where;
      EXPECT_FALSE(d->EqualsText(text + u"b", cmExact)) << where;
      // A backreference compare: B's whole range against A from its cursor.
      TKVEditorDataUnicodeString b(text);
      p = d->PosAt(0);
      EXPECT_TRUE(TKVEditorData::MatchDataRanges(*d, p, d->Size, b, b.PosAt(0), b.Size, cmExact)) << where;
      EXPECT_EQ(p.Offset, c.Size) << where;
      const int32_t stepped = static_cast<int32_t>(stepping_test::WalkForward(*d, 4).size());
      EXPECT_EQ(stepped, 4) << where;
      EXPECT_EQ(d->CountChars(0, d->Size), stepped) << where;
      EXPECT_EQ(d->CountChars(d->Size, 0), stepped) << where;
      p = d->PosAt(0);
      EXPECT_EQ(d->CountCharsFromPos(p, d->Size), stepped) << where;
      EXPECT_EQ(p.Offset, d->Size) << where;
    }
  }
}

// A character that the target cannot hold is one "?" on every path:
// ReadAnsiText, copy and in-place conversion, the converting writer.
TEST(StoreAgreement, OneQuestionMarkPerLostCharacter) {
  const std::u16string text = u"a\U0001F600b\u4E00c";
  struct Case {
    EncodingId Target;
    std::string Bytes;
  } cases[] = {
      {10, "a?b?c"}, {18, "a?b?c"}, {99, "a?b?c"}, {150, "a?b?c"}, {160, "a?b?c"},
      {100, "a?b\x88\xEA" "c"}, {105, "a?b\xB0\xEC" "c"},
  };
  for (const Case& c : cases) {
    for (EncodingId source : {EncodingId{1}, EncodingId{4}, EncodingId{6}}) {
      const std::string where = std::to_string(source) + " to " + std::to_string(c.Target);
      const TBytes want(c.Bytes.begin(), c.Bytes.end());
      auto d = TKVEditorDataBuffered::CreateFromString(text, source);
      TKVEditorDataUnicodeString utf16(text);
      ConversionLost = false;
      EXPECT_EQ(d->GetAllAnsiText(c.Target), c.Bytes) << where;
      EXPECT_EQ(utf16.GetAllAnsiText(c.Target), c.Bytes) << where;
      EXPECT_TRUE(ConversionLost) << where;
      auto copy = TKVEditorDataBuffered::CreateFromData(*d, c.Target);
      EXPECT_EQ(copy->GetBytes(0, copy->Size), want) << where;
      d->ConvertEncoding(source, c.Target);
      EXPECT_EQ(d->GetBytes(0, d->Size), want) << where;
    }
  }
  // The stateful encodings through the converting writer.
  auto d = TKVEditorDataBuffered::CreateFromString(u"a\U0001F600b", 1);
  for (EncodingId target : {EncodingId{210}, EncodingId{215}, EncodingId{218}}) {
    TMemoryStream out;
    ConversionLost = false;
    WriteToStreamAs(*d, out, target, false);
    EXPECT_EQ(out.DataString(), "a?b") << int(target);
    EXPECT_TRUE(ConversionLost);
  }
  ConversionLost = false;
}

// The path an in-place conversion takes, by its source and target.
char PathOf(EncodingId from, EncodingId to) {
  auto in = [](EncodingId e, std::initializer_list<int> l) {
    for (int x : l)
      if (e == x) return true;
    return false;
  };
  if (in(from, {6, 7}) && in(to, {6, 7})) return 'a';
  if (in(from, {4, 5}) && in(to, {4, 5})) return 'b';
  if (IsOneByteEncoding(from) && IsOneByteEncoding(to)) return 'c';
  if (IsOneByteEncoding(to)) return 'd';
  return 'e';
}

std::u16string RandomText(std::mt19937& rng, int n) {
  static const std::u16string pool[] = {u"a", u"Z", u" ", u"\r\n", u"\u00E9", u"\u00FF", u"\u0416", u"\u03BB",
                                        u"\u20AC", u"\u4E00", u"\u3042", u"\uAC00", u"\u0915", u"\u1EA1",
                                        u"\U0001F600", u"\U00010400", u"\U0002A6D6"};
  std::u16string s;
  for (int i = 0; i < n; ++i) s += pool[rng() % std::size(pool)];
  return s;
}

// In-place conversion gives what copy conversion gives, bytes and loss, for
// random texts with supplementary characters, over every path, with the
// source in one block or cut into blocks of one to three bytes.
TEST(StoreAgreement, InPlaceConversionEqualsCopyConversion) {
  const EncodingId sources[] = {1, 4, 5, 6, 7, 10, 18, 28, 100, 105, 150, 160, 161};
  const EncodingId targets[] = {1, 4, 5, 6, 7, 10, 18, 28, 99, 16, 100, 104, 105, 108, 140, 142, 150, 160, 161, 192};
  std::mt19937 rng(20261214);
  std::string paths;
  for (int round = 0; round < 3; ++round) {
    const std::u16string text = RandomText(rng, 40);
    for (EncodingId from : sources) {
      const TBytes bytes = Encoded(text, from);
      for (EncodingId to : targets) {
        if (from == to) continue;
        const char path = PathOf(from, to);
        if (paths.find(path) == std::string::npos) paths += path;
        const std::string where = std::to_string(from) + " to " + std::to_string(to) + " path " + path;
        // One block, or blocks of one to three bytes.
        auto source = round == 0 ? testing_support::StoreOfBlocks({bytes}, from)
                                 : stepping_test::SmallBlocks(bytes, from, uint32_t(round));
        ConversionLost = false;
        auto copy = TKVEditorDataBuffered::CreateFromData(*source, to);
        const bool copyLost = ConversionLost;
        ConversionLost = false;
        source->ConvertEncoding(from, to);
        EXPECT_EQ(ConversionLost, copyLost) << where;
        EXPECT_EQ(testing_support::AllBytes(*source), testing_support::AllBytes(*copy)) << where;
        std::string problem;
        EXPECT_TRUE(source->CheckBlocks(&problem)) << where << ": " << problem;
      }
    }
  }
  ConversionLost = false;
  EXPECT_EQ(paths.size(), 5u) << paths;
}

// Stepping and searching from cursors outside the data read nothing, never
// crash and always end, in every store and every encoding family.
TEST(StoreAgreement, OutOfRangeCursorsStepAndSearchSafely) {
  const EncodingId encodings[] = {1, 4, 5, 6, 7, 10, 16, 100, 105, 108, 140, 141, 143, 150, 160, 161, 192};
  const std::u16string text = u"ab\u00E9\u0915x";
  for (EncodingId e : encodings) {
    const TBytes bytes = Encoded(text, e);
    std::vector<std::pair<std::string, std::unique_ptr<TKVEditorData>>> stores;
    for (const StoreKind& kind : ByteStores()) stores.emplace_back(kind.Name, kind.Make(bytes, e));
    stores.emplace_back("empty block", TKVEditorDataBuffered::CreateFromString(u"", e));
    if (e == 6) stores.emplace_back("string", std::make_unique<TKVEditorDataUnicodeString>(text));
    for (auto& [name, d] : stores) {
      const std::string where = name + " " + std::to_string(e);
      PosKVEdit p = d->PosAt(d->Size);
      d->NextChar(p);
      EXPECT_GT(p.Offset, d->Size) << where;
      p = d->PosAt(0);
      d->PrevChar(p);
      EXPECT_LT(p.Offset, 0) << where;
      p = d->PosAt(0);
      d->SkipChars(p, 1000);
      EXPECT_EQ(p.Offset, d->Size) << where;
      d->BackChars(p, 1000);
      EXPECT_EQ(p.Offset, 0) << where;
      for (int32_t beyond : {1, 5}) {
        p = d->PosAt(0);
        EXPECT_EQ(d->FindText(u"qq", p, d->Size + beyond, cmExact), -1) << where;
        EXPECT_LE(p.Offset, d->Size + beyond + 8) << where;
        p = d->PosAt(d->Size);
        EXPECT_EQ(d->FindText(u"qq", p, -beyond, cmExact), -1) << where;
        p = d->PosAt(0);
        EXPECT_FALSE(d->FindChar(u'q', p, d->Size + beyond)) << where;
      }
      EXPECT_EQ(d->CountLineBreaks(0, d->Size + 3), 0) << where;
    }
  }
}

}  // namespace
}  // namespace vtq
