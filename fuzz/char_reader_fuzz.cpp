// The bulk character reader and the UTF-8 block decoder against stepping one
// character at a time: random bytes in each store that hands out spans
// (memory blocks cut small or at random, file blocks read on demand, one
// contiguous array, a stream window store) read by TCharReader with Next and
// with ForEach in strides, unit by unit and cursor by cursor against
// NextChar, at the vector level the input picks, and back by
// TCharReaderBack against PrevChar; and DecodeUtf8 at every level against
// its plain loop.
// Input: [encoding] [store] [vector level] [cut seed] [stride] [start] bytes.
// An encoding byte below 0x80 picks one the reader decodes itself (UTF-8,
// UTF-16 in both orders, the single-byte code pages), a byte from 0x80 on
// any encoding of the buffers (most of them stepped through NextChar).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_list.h"
#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_reader.h"
#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "buffer/encoding_conversion.h"
#include "buffer/stream_reader.h"
#include "fuzz_input.h"
#include "platform/streams.h"
#include "text/encodings.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

std::vector<EncodingId> Encodings(bool Decoded) {
  std::vector<EncodingId> out;
  for (int e = 0; e < 256; ++e) {
    const EncodingId id = EncodingId(e);
    if (!IsBufferEncoding(id)) continue;
    const stepping::TStepFamily f = stepping::StepFamily(id);
    const bool decoded = f == stepping::sfUtf8 || f == stepping::sfUtf16LE || f == stepping::sfUtf16BE ||
                         (f == stepping::sfSingleByte && id != encBytes);
    if (decoded || !Decoded) out.push_back(id);
  }
  return out;
}

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& Bytes) {
  auto s = std::make_unique<TMemoryStream>();
  if (!Bytes.empty()) s->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  s->SetPosition(0);
  return s;
}

// Memory blocks of 1 to Longest bytes each (at least one block).
std::unique_ptr<TKVEditorData> BlockStore(const TBytes& Bytes, EncodingId E, uint8_t Seed, size_t Longest) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = E;
  d->SetupEncoding();
  uint32_t state = Seed;
  for (size_t i = 0; i < Bytes.size() || !d->First;) {
    state = state * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(Bytes.size() - i, 1 + (state >> 16) % Longest);
    auto* b = new TKVDataBuffer(d->Last, std::max<int32_t>(1, int32_t(n)), -1);
    if (n) b->InsertBytes(0, Bytes.data() + i, int32_t(n));
    if (!d->First) d->First = b;
    d->Last = b;
    d->Size += b->Length;
    i += n;
  }
  return d;
}

std::unique_ptr<TKVEditorData> Store(const TBytes& Bytes, EncodingId E, uint8_t Kind, uint8_t Seed) {
  switch (Kind % 6) {
    case 0: return BlockStore(Bytes, E, Seed, 3);
    case 1: return BlockStore(Bytes, E, Seed, 64);
    case 2: return BlockStore(Bytes, E, Seed, 1u << 20);  // one block
    case 3: {
      auto d = std::make_unique<TKVEditorDataBuffered>();
      d->LoadFromStream(StreamOf(Bytes).release(), true, true, true, E);
      return d;
    }
    case 4: return TKVEditorDataBigBuffer::Create(TBytes(Bytes), E);
    default:
      return std::make_unique<TKVEditorDataStreamReader>(StreamOf(Bytes).release(), true, 0,
                                                         static_cast<int32_t>(Bytes.size()), E);
  }
}

bool SameCursor(const PosKVEdit& a, const PosKVEdit& b) {
  return a.Offset == b.Offset && a.BlockOffset == b.BlockOffset && a.Block == b.Block;
}

std::string At(const PosKVEdit& p) { return std::to_string(p.Offset) + "/" + std::to_string(p.BlockOffset); }

// Next from From against NextChar, two steps beyond the end.
void CompareNext(TKVEditorData& D, int32_t From) {
  PosKVEdit p = D.PosAt(From);
  TCharReader reader(D, p);
  for (int beyond = 0; beyond < 2;) {
    if (p.Offset >= D.Size) ++beyond;
    const int32_t before = p.Offset;
    const char16_t expected = D.NextChar(p);
    const char16_t got = reader.Next();
    Check(got == expected && SameCursor(reader.Pos(), p) && reader.Offset() == p.Offset,
          "Next at " + std::to_string(before) + ": unit " + std::to_string(got) + " against " +
              std::to_string(expected) + ", cursor " + At(reader.Pos()) + " against " + At(p));
  }
}

// ForEach from From, stopped after each Stride units, against NextChar.
void CompareForEach(TKVEditorData& D, int32_t From, size_t Stride) {
  PosKVEdit p = D.PosAt(From);
  TCharReader reader(D, p);
  while (p.Offset < D.Size) {
    size_t taken = 0;
    reader.ForEach([&](char16_t c, int32_t after) {
      const int32_t before = p.Offset;
      const char16_t expected = D.NextChar(p);
      Check(c == expected && after == p.Offset, "ForEach at " + std::to_string(before) + ": unit " +
                                                    std::to_string(c) + " against " + std::to_string(expected) +
                                                    ", offset " + std::to_string(after) + " against " +
                                                    std::to_string(p.Offset));
      return ++taken < Stride;
    });
    Check(SameCursor(reader.Pos(), p), "ForEach stopped at " + At(reader.Pos()) + " against " + At(p));
    if (taken == 0) break;
  }
}

// Back from From: Prev against PrevChar two steps below the start, then
// ForEach in strides; the offsets, and the cursor standing where PrevChar's
// does (the next step back from it reads the same).
void CompareBack(TKVEditorData& D, int32_t From, size_t Stride) {
  PosKVEdit p = D.PosAt(From);
  TCharReaderBack reader(D, p);
  for (int beyond = 0; beyond < 2;) {
    if (p.Offset <= 0) ++beyond;
    const int32_t before = p.Offset;
    const char16_t expected = D.PrevChar(p);
    const char16_t got = reader.Prev();
    Check(got == expected && reader.Offset() == p.Offset && reader.Pos().Offset == p.Offset,
          "Prev at " + std::to_string(before) + ": unit " + std::to_string(got) + " against " +
              std::to_string(expected) + ", offset " + std::to_string(reader.Offset()) + " against " +
              std::to_string(p.Offset));
  }
  p = D.PosAt(From);
  TCharReaderBack visits(D, p);
  while (p.Offset > 0) {
    size_t taken = 0;
    visits.ForEach([&](char16_t c, int32_t at) {
      const int32_t before = p.Offset;
      const char16_t expected = D.PrevChar(p);
      Check(c == expected && at == p.Offset, "back ForEach at " + std::to_string(before) + ": unit " +
                                                 std::to_string(c) + " against " + std::to_string(expected));
      return ++taken < Stride;
    });
    PosKVEdit a = visits.Pos(), b = p;
    Check(a.Offset == b.Offset && (a.Offset <= 0 || (D.PrevChar(a) == D.PrevChar(b) && a.Offset == b.Offset)),
          "back ForEach stopped at " + At(visits.Pos()) + " against " + At(p));
    if (taken == 0) break;
  }
}

// The block decoder at every level against its plain loop, from the first
// byte that is not a continuation byte, with the data ending at Count and
// going on beyond it.
void CompareDecoder(const TBytes& Bytes) {
  size_t from = 0;
  while (from < Bytes.size() && stepping::IsContinuationByte(Bytes[from])) ++from;
  if (from == Bytes.size() || Bytes.size() - from > (size_t(1) << 20)) return;
  const int32_t count = static_cast<int32_t>(Bytes.size() - from);
  for (const int64_t dataLeft : {int64_t{count}, int64_t{count} + 3}) {
    std::vector<char16_t> plainUnits(size_t(count) + 1), units(size_t(count) + 1);
    std::vector<uint8_t> plainSteps(size_t(count) + 1), steps(size_t(count) + 1);
    bulk::SetSimdLevel(bulk::slPlain);
    const bulk::TDecodedRun plain = bulk::DecodeUtf8(Bytes.data() + from, count, dataLeft, plainUnits.data(),
                                                     plainSteps.data());
    // Nothing is left undecoded where the data ends with the bytes.
    Check(plain.Bytes <= count && plain.Units <= plain.Bytes && (dataLeft > count || plain.Bytes == count),
          "the plain decoder read " + std::to_string(plain.Bytes) + " of " + std::to_string(count) + " bytes");
    for (int level = bulk::slSse2; level <= bulk::BestSimdLevel(); ++level) {
      bulk::SetSimdLevel(static_cast<bulk::TSimdLevel>(level));
      const bulk::TDecodedRun run = bulk::DecodeUtf8(Bytes.data() + from, count, dataLeft, units.data(), steps.data());
      Check(run.Bytes == plain.Bytes && run.Units == plain.Units,
            "level " + std::to_string(level) + " read " + std::to_string(run.Bytes) + " bytes into " +
                std::to_string(run.Units) + " units against " + std::to_string(plain.Bytes) + " into " +
                std::to_string(plain.Units));
      for (int32_t k = 0; k < run.Units; ++k)
        Check(units[size_t(k)] == plainUnits[size_t(k)] && steps[size_t(k)] == plainSteps[size_t(k)],
              "level " + std::to_string(level) + " unit " + std::to_string(k));
    }
  }
  bulk::SetSimdLevel(bulk::BestSimdLevel());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::vector<EncodingId> decoded = Encodings(true), all = Encodings(false);
  TFuzzInput in(Data, Size);
  const uint8_t encodingByte = in.Byte();
  const EncodingId encoding =
      encodingByte < 0x80 ? decoded[encodingByte % decoded.size()] : all[encodingByte % all.size()];
  const uint8_t kind = in.Byte();
  const uint8_t level = in.Byte();
  const uint8_t seed = in.Byte();
  const size_t stride = 1 + in.Byte();
  const uint8_t start = in.Byte();
  const std::string_view rest = in.Remaining();
  const TBytes bytes(rest.begin(), rest.end());

  if (encoding == encUtf8) CompareDecoder(bytes);
  bulk::SetSimdLevel(static_cast<bulk::TSimdLevel>(level % 3));
  const std::unique_ptr<TKVEditorData> d = Store(bytes, encoding, kind, seed);
  CompareNext(*d, 0);
  CompareForEach(*d, 0, stride);
  CompareBack(*d, d->Size, stride);
  // From inside the text too: a pair's middle or a continuation byte.
  if (d->Size > 0) {
    const int32_t from = start % d->Size;
    CompareNext(*d, from);
    CompareForEach(*d, from, stride);
    CompareBack(*d, from, stride);
  }
  bulk::SetSimdLevel(bulk::BestSimdLevel());
  return 0;
}
