// The fast line-break scan against the character-by-character scan through the
// buffer's own decoder, over random bytes rich in break bytes and in the bytes
// that make UTF-8 malformed, in both stores and several encodings.
#include <gtest/gtest.h>

#include <random>

#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/contiguous_store.h"
#include "editor/text/paragraph_scan.h"

namespace vtq {
namespace {

const uint8_t kAlphabet[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0xC2, 0xE2, 0x80, 0xA8, 0xA9, 0xE4,
                             0xF0, 0xF4, 0xC3, 0x61, 0x20, 0x25, 0x15, 0x00, 0x28, 0x20, 0xBF};

TBytes RandomBytes(std::mt19937& Random, size_t Count) {
  TBytes out(Count);
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 1);
  std::uniform_int_distribution<int> plain(0, 3);
  for (auto& b : out) b = plain(Random) == 0 ? 0x61 : kAlphabet[pick(Random)];
  return out;
}

// A block store whose text lies in many short blocks: pieces inserted at random places.
std::unique_ptr<TKVEditorDataBuffered> Fragmented(const TBytes& Bytes, EncodingId Encoding, std::mt19937& Random) {
  auto d = TKVEditorDataBuffered::CreateFromBytes(TBytes{}, 0, 0, Encoding);
  d->Encoding = Encoding;
  d->SetupEncoding();
  // Built back to front in pieces, each inserted at the front, so that blocks break often.
  std::uniform_int_distribution<int32_t> piece(1, 97);
  int32_t end = static_cast<int32_t>(Bytes.size());
  while (end > 0) {
    const int32_t start = std::max(0, end - piece(Random));
    d->InsertBytes(0, TBytes(Bytes.begin() + start, Bytes.begin() + end));
    end = start;
  }
  return d;
}

// A start the decoder reaches: a byte that is no continuation byte (UTF-8), an even offset (UTF-16).
int32_t CharStart(const TBytes& Bytes, EncodingId Encoding, int32_t Offset) {
  if (Encoding == encUtf16le || Encoding == encUtf16be) return Offset & ~1;
  if (Encoding == encUtf8)
    while (Offset > 0 && (Bytes[static_cast<size_t>(Offset)] & 0xC0) == 0x80) --Offset;
  return Offset;
}

void CheckScans(TKVEditorData& Data, const TBytes& Bytes, std::mt19937& Random) {
  TParagraphScanner scanner(Data);
  const int32_t size = Data.Size;
  // Whole text.
  TKVEditorLineBreakArray fast, slow;
  EXPECT_EQ(scanner.Scan(0, size, fast), scanner.ScanByChars(0, size, slow));
  ASSERT_EQ(fast, slow);
  std::uniform_int_distribution<int32_t> at(0, std::max(size - 1, 0));
  std::uniform_int_distribution<int32_t> entries(1, 40), bytes(1, 300);
  for (int round = 0; round < 20; ++round) {
    // A part, with a limit of entries.
    const int32_t from = CharStart(Bytes, Data.Encoding, at(Random));
    const int32_t to = std::max(from, at(Random));
    const int32_t most = entries(Random);
    TKVEditorLineBreakArray a, b;
    EXPECT_EQ(scanner.Scan(from, to, a, most), scanner.ScanByChars(from, to, b, most));
    ASSERT_EQ(a, b) << "from " << from << " to " << to;
    // To the end in steps of a few entries and bytes, each carried on from
    // where the last stopped: the same entries as one scan.
    const int32_t budget = bytes(Random);
    TKVEditorLineBreakArray whole, fastSteps, slowSteps;
    scanner.ScanByChars(from, size, whole);
    for (int32_t p = from; p < size;) p = scanner.Scan(p, size, fastSteps, most, budget);
    for (int32_t p = from; p < size;) p = scanner.ScanByChars(p, size, slowSteps, most, budget);
    ASSERT_EQ(fastSteps, whole) << "from " << from << " budget " << budget;
    ASSERT_EQ(slowSteps, whole);
  }
}

// At every vector level the processor has (the candidates of a break found
// 64 bytes at a time by AVX2, SSE2 or the plain loop).
class ParagraphScanLevels : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() > bulk::BestSimdLevel()) GTEST_SKIP() << "not on this processor";
    bulk::SetSimdLevel(static_cast<bulk::TSimdLevel>(GetParam()));
  }
  void TearDown() override { bulk::SetSimdLevel(bulk::BestSimdLevel()); }
};
INSTANTIATE_TEST_SUITE_P(Levels, ParagraphScanLevels, testing::Values(bulk::slPlain, bulk::slSse2, bulk::slAvx2));

TEST_P(ParagraphScanLevels, FastScanEqualsTheDecoderInEveryStoreAndEncoding) {
  std::mt19937 random(41);
  for (EncodingId encoding : {encUtf8, encUtf16le, encUtf16be, encWin1252, enc8859_1, encEbcdic037}) {
    for (size_t length : {0u, 1u, 2u, 3u, 17u, 63u, 64u, 65u, 1000u, 5000u}) {
      SCOPED_TRACE(testing::Message() << "encoding " << int(encoding) << " length " << length);
      const TBytes bytes = RandomBytes(random, length);
      auto big = TKVEditorDataBigBuffer::Create(bytes, encoding);
      CheckScans(*big, bytes, random);
      auto blocks = Fragmented(bytes, encoding, random);
      ASSERT_EQ(blocks->Size, static_cast<int32_t>(length));
      ASSERT_EQ(blocks->GetBytes(0, blocks->Size), bytes);
      CheckScans(*blocks, bytes, random);
    }
  }
}

TEST(ParagraphScanTest, BreaksOfEachKindAndPairsAcrossBlocks) {
  // A CR at the end of one block and the LF at the start of the next are one break.
  const std::string text = "a\r\nb\rc\nd\fe\vf\xC2\x85g\xE2\x80\xA8h\xE2\x80\xA9i\r";
  const TBytes bytes(text.begin(), text.end());
  for (int32_t cut = 1; cut < static_cast<int32_t>(bytes.size()); ++cut) {
    auto d = TKVEditorDataBuffered::CreateFromBytes(TBytes(bytes.begin() + cut, bytes.end()), 0,
                                                    static_cast<int32_t>(bytes.size()) - cut, encUtf8);
    d->InsertBytes(0, TBytes(bytes.begin(), bytes.begin() + cut));
    TKVEditorLineBreakArray out;
    TParagraphScanner(*d).Scan(0, d->Size, out);
    const TKVEditorLineBreakArray expected = {{3, lbCRLF}, {5, lbCR},  {7, lbLF},  {9, lbFF},  {11, lbVT},
                                              {14, lbNL},  {18, lbLS}, {22, lbPS}, {24, lbCR}};
    ASSERT_EQ(out, expected) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace vtq
