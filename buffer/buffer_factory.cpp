// Creating editable block stores: from bytes, byte strings, UTF-16 strings,
// other buffers (converted on the way) and clipboard memory blocks.
#include <algorithm>
#include <cstring>

#include "buffer/block_store.h"
#include "buffer/encoding_conversion.h"
#include "buffer/unicode_string_data.h"

namespace vtq {

namespace {

// Appends Count bytes as blocks of 64 KiB whose capacity equals their length.
void AppendExactBlocks(TKVEditorDataBuffered& d, const uint8_t* Bytes, int32_t Count) {
  // Blocks link behind d.Last and Size grows with them, so a store that already has blocks can be
  // extended. 150000 bytes give blocks of 65536, 65536 and 18928; a Count of 0 adds no block.
  int32_t at = 0;
  while (at < Count) {
    const int32_t len = std::min(MaxBlockSize, Count - at);
    auto* b = new TKVDataBuffer(d.Last, len, -1);
    std::memcpy(b->Data(), Bytes + at, size_t(len));
    b->Length = len;
    if (!d.First) d.First = b;
    d.Last = b;
    d.Size += len;
    at += len;
  }
}

// First and Last are overwritten without linking, so this suits only a store that has no blocks
// yet.
void AddEmptyBlock(TKVEditorDataBuffered& d) {
  auto* b = new TKVDataBuffer(nullptr, 0, -1);
  d.First = b;
  d.Last = b;
}

}  // namespace

// Copies the half-open range Start to Stop. The pointer carries no length, so the caller must keep
// the range inside the memory; Stop at or below Start gives a store without blocks.
std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromBytes(const uint8_t* Bytes, int32_t Start,
                                                                              int32_t Stop, EncodingId Encoding) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  if (Stop > Start) AppendExactBlocks(*d, Bytes + Start, Stop - Start);
  // Detection runs once the bytes are in place and receives Encoding as an argument; only raw
  // bytes set their encoding directly.
  if (Encoding != encBytes) {
    d->DetectBOM(Encoding);
  } else {
    d->Encoding = encBytes;
    d->SetupEncoding();
  }
  d->Modified = false;
  return d;
}

std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromBytes(const TBytes& Bytes, int32_t Start,
                                                                              int32_t Stop, EncodingId Encoding) {
  // Start is clamped first because it is the lower bound for Stop. With 10 bytes, Start 12 and
  // Stop 5 both become 10, an empty range.
  Start = std::clamp(Start, 0, static_cast<int32_t>(Bytes.size()));
  Stop = std::clamp(Stop, Start, static_cast<int32_t>(Bytes.size()));
  return CreateFromBytes(Bytes.data(), Start, Stop, Encoding);
}

// The bytes are stored as they are, without conversion or a search for a byte order mark; the
// caller vouches that they are in Encoding.
std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromAnsiString(const std::string& S,
                                                                                   EncodingId Encoding) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = Encoding;
  d->SetupEncoding();
  AppendExactBlocks(*d, reinterpret_cast<const uint8_t*>(S.data()), static_cast<int32_t>(S.size()));
  return d;
}

std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromString(const std::u16string& S,
                                                                               EncodingId Encoding) {
  // Positions count from 1 and Stop is exclusive, so size + 1 takes in the last unit: "abc" is the
  // range 1 to 4.
  if (!S.empty()) return CreateFromSubString(S, 1, static_cast<int32_t>(S.size()) + 1, Encoding);
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = Encoding;
  d->SetupEncoding();
  return d;
}

std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromSubString(const std::u16string& S,
                                                                                  int32_t Start, int32_t Stop,
                                                                                  EncodingId Encoding) {
  Start = std::clamp(Start, 1, static_cast<int32_t>(S.size()) + 1);
  Stop = std::clamp(Stop, Start, static_cast<int32_t>(S.size()) + 1);
  // Both encodings keep the UTF-16 units as byte pairs, so no encoder is needed.
  if (Encoding == encBytes || Encoding == encUtf16le) {
    auto d = std::make_unique<TKVEditorDataBuffered>();
    d->Encoding = Encoding;
    d->SetupEncoding();
    // AppendExactBlocks would add nothing for an empty range, so the single empty block is made
    // here.
    if (Stop == Start) {
      AddEmptyBlock(*d);
      return d;
    }
    TBytes bytes(size_t(Stop - Start) * 2);
    for (int32_t i = Start; i < Stop; ++i) {
      // The low byte goes first whatever the byte order of the machine: U+20AC is stored as AC 20.
      bytes[size_t(i - Start) * 2] = static_cast<uint8_t>(S[size_t(i - 1)] & 0xFF);
      bytes[size_t(i - Start) * 2 + 1] = static_cast<uint8_t>(S[size_t(i - 1)] >> 8);
    }
    AppendExactBlocks(*d, bytes.data(), static_cast<int32_t>(bytes.size()));
    return d;
  }
  // Other encodings read the string through a temporary source addressed in bytes, hence two per
  // unit counted from 0: Start 3 becomes offset 4.
  TKVEditorDataUnicodeString temporary(S);
  return CreateFromDataOffsets(temporary, 2 * (Start - 1), 2 * (Stop - 1), Encoding);
}

std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromData(TKVEditorData& Source,
                                                                             EncodingId Encoding) {
  return CreateFromDataRange(Source, Source.PosAt(0), Source.Size, Encoding);
}

std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromDataOffsets(TKVEditorData& Source,
                                                                                    int32_t StartOffset,
                                                                                    int32_t StopOffset,
                                                                                    EncodingId Encoding) {
  return CreateFromDataRange(Source, Source.PosAt(StartOffset), StopOffset, Encoding);
}

// Reads Source unit by unit from Cursor up to the byte offset Stop and encodes into new blocks.
// The encoder state lives across units and blocks, so a block boundary does not reset it.
std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::CreateFromDataRange(TKVEditorData& Source,
                                                                                  const PosKVEdit& Cursor,
                                                                                  int32_t Stop, EncodingId Encoding) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = Encoding;
  d->SetupEncoding();
  if (!HasUnitEncoder(Encoding)) NotImplemented(u"TKVEditorDataBuffered", u"CreateFromDataRange");
  PosKVEdit p = Cursor;
  if (Stop < p.Offset) {  // a backward range is read in order
    const int32_t from = Stop;
    Stop = p.Offset;
    p = Source.PosAt(from);
  }
  const int32_t M = Encoding == encEucJp212 ? 3 : d->MaxCharBytes;
  const int32_t L = EncoderRoom(Encoding);
  const int32_t width = std::max(Source.MinCharBytes, 1);
  TUnitEncoderState state;
  uint8_t unit[16];
  // The body runs at least once, so even an empty range gets a block and d->Last is set for the
  // code after the loop.
  do {
    // An estimate of the output: 100 bytes left at width 2 and M of 3 ask for 150. The product is
    // taken in 64 bits, since it can exceed 32.
    const int64_t want = int64_t((Stop - p.Offset) / width) * M;
    const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(MaxBlockSize, std::max<int64_t>(want, 0)));
    auto* b = new TKVDataBuffer(d->Last, capacity, -1);
    if (!d->First) d->First = b;
    d->Last = b;
    // The block closes as soon as L more bytes might pass MaxBlockSize, before another unit is
    // read; the outer loop then continues in a new block.
    while (b->Length + L <= MaxBlockSize && p.Offset < Stop) {
      const char16_t u = Source.NextChar(p);
      if (u == 0xFFFF && Encoding == encMacChinesesimp) continue;
      const int32_t n = EncodeUnit(Encoding, u, unit, state);
      // NextChar has already moved p, so a unit without output cannot stall the loop.
      if (n <= 0) continue;
      // Doubling keeps reallocations few, and the 16 spare bytes match the size of unit, so small
      // blocks grow enough too: capacity 10 with length 9 becomes 25.
      if (Room(b) < n) b->SetCapacity(std::min(MaxBlockSize, std::max(b->Capacity.load() * 2, b->Length + 16)));
      b->InsertBytes(b->Length, unit, n);
    }
  } while (p.Offset < Stop);
  // Whatever the encoder still owes at the end of the text is written here, in a block of its own
  // if the last one is too full.
  const int32_t n = FinishUnitEncoding(Encoding, unit, state);
  if (n > 0) {
    TKVDataBuffer* b = d->Last;
    if (MaxBlockSize - b->Length < n) {
      b = new TKVDataBuffer(d->Last, n, -1);
      d->Last = b;
    }
    if (Room(b) < n) b->SetCapacity(std::min(MaxBlockSize, b->Length + n));
    b->InsertBytes(b->Length, unit, n);
  }
  // Must follow the tail bytes above, which may have added a block.
  d->Renumber(nullptr);
  if (d->FixedCharBytes > 1) d->DropPartialChar();
  return d;
}

// ---------------------------------------------------------------------------
// Clipboard memory

std::unique_ptr<TKVEditorDataBuffered> EditorDataFromGlobalMemory(TGlobalMemory* Memory, uint8_t& Flag1,
                                                                  uint8_t& Flag2, const TBufferedFactory& DataClass) {
  // Cleared first, so the returns before the header is read leave both at 0.
  Flag1 = 0;
  Flag2 = 0;
  if (!Memory) return nullptr;
  const uint8_t* p = Memory->Lock();
  // Unlocks on every return path, after the bytes have been copied into the store.
  struct Unlocker {
    TGlobalMemory* m;
    ~Unlocker() { m->Unlock(); }
  } unlock{Memory};
  const size_t N = Memory->Size();
  if (N == 0) return nullptr;
  // H is the index of the last header byte: p[1] is the encoding, p[2] and p[3] are flags if H
  // reaches them, and data begins at H + 1. With N of 10 and H of 3, six data bytes remain.
  // Refusing 0 and H >= N keeps p[1] readable and the subtraction below from wrapping.
  const size_t H = p[0];
  if (H == 0 || H >= N) return nullptr;
  const EncodingId E = p[1];
  if (!IsKnownEncoding(E)) return nullptr;
  Flag1 = H >= 2 ? p[2] : 0;
  Flag2 = H >= 3 ? p[3] : 0;
  const size_t count = N - H - 1;
  if (count == 0) return nullptr;
  std::unique_ptr<TKVEditorDataBuffered> d = DataClass ? DataClass() : std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = E;
  d->SetupEncoding();
  AppendExactBlocks(*d, p + H + 1, static_cast<int32_t>(count));
  if (d->FixedCharBytes > 1) d->DropPartialChar();
  return d;
}

// Unlike EditorDataFromGlobalMemory, there is no header: all N bytes are text in the caller's
// Encoding.
std::unique_ptr<TKVEditorDataBuffered> EditorDataFromRawGlobalMemory(TGlobalMemory* Memory, EncodingId Encoding) {
  if (!Memory) return nullptr;
  const uint8_t* p = Memory->Lock();
  struct Unlocker {
    TGlobalMemory* m;
    ~Unlocker() { m->Unlock(); }
  } unlock{Memory};
  const size_t N = Memory->Size();
  if (N == 0) return nullptr;
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = Encoding;
  d->SetupEncoding();
  AppendExactBlocks(*d, p, static_cast<int32_t>(N));
  if (d->FixedCharBytes > 1) d->DropPartialChar();
  return d;
}

}  // namespace vtq
