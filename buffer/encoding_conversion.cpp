#include "buffer/encoding_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "buffer/block_store.h"
#include "buffer/stateful_readers.h"
#include "buffer/stepping_indic.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/encodings.h"
#include "text/html_entities.h"
#include "text/iscii.h"
#include "text/mac_indic.h"
#include "text/vietnamese.h"

namespace vtq {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char16_t kNothing = 0xFFFF;

int32_t Lost(uint8_t* Out) {
  ConversionLost = true;
  Out[0] = '?';
  return 1;
}

int32_t PutAscii(const std::string& s, uint8_t* Out) {
  std::memcpy(Out, s.data(), s.size());
  return static_cast<int32_t>(s.size());
}

std::string DecimalReference(char16_t U) { return "&#" + std::to_string(unsigned(U)) + ";"; }

std::string HexReference(char16_t U) {
  std::string digits;
  unsigned v = U;
  do {
    digits.insert(digits.begin(), kUpperHex[v & 15]);
    v >>= 4;
  } while (v);
  return "&#x" + digits + ";";
}

}  // namespace

bool IsOneByteEncoding(EncodingId E) { return ByteRecodableEncodings().Contains(E); }
bool IsBufferEncoding(EncodingId E) { return DirectEncodings().Contains(E); }
bool IsStatefulEncoding(EncodingId E) { return TranscodedEncodings().Contains(E); }
bool IsKnownEncoding(EncodingId E) { return BufferEncodings().Contains(E); }
bool IsIndicEncoding(EncodingId E) { return stepping::IsIndicStepping(E); }

bool HasUnitEncoder(EncodingId Target) { return EncoderRoom(Target) > 0; }

int32_t EncoderRoom(EncodingId Target) {
  switch (Target) {
    case encUtf8: case encUtf32le: case encUtf32be: return 8;  // a lost surrogate and a whole code point
    case encUtf16le: case encUtf16be: return 2;
    case encWin1258: return 2;
    case encWin932: case encWin949: case encWin936: case encWin950: case encEucJp: case encEucKr:
    case encEucCn: return 2;
    case encEucJp212: return 3;
    case encEucTw: return 4;
    case encUffff: return 6;
    case encNcrhex: case encNcrdec: return 8;
    case encHtmlentities: return 10;
    case encVni: return 2;
    case encViqr: return 3;
    case encMacChinesesimp: case encMacChinesetrad: case encMacJapanese: case encMacKorean: return 2;
    default: break;
  }
  if (IsIndicEncoding(Target)) return 3;
  if (IsOneByteEncoding(Target)) return 1;
  return 0;
}

namespace {

// One code point in UTF-8 (1), UTF-32LE (4) or UTF-32BE (5).
int32_t PutCodePoint(EncodingId Target, uint32_t cp, uint8_t* Out) {
  if (Target == encUtf32le || Target == encUtf32be) {
    const uint8_t b[4] = {static_cast<uint8_t>(cp & 0xFF), static_cast<uint8_t>((cp >> 8) & 0xFF),
                          static_cast<uint8_t>((cp >> 16) & 0xFF), 0};
    for (int i = 0; i < 4; ++i) Out[i] = Target == encUtf32le ? b[i] : b[3 - i];
    return 4;
  }
  if (cp < 0x80) {
    Out[0] = static_cast<uint8_t>(cp);
    return 1;
  }
  if (cp < 0x800) {
    Out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    Out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    Out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    Out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    Out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 3;
  }
  Out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
  Out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
  Out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  Out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  return 4;
}

int32_t PutLostCodePoint(EncodingId Target, uint8_t* Out) {
  ConversionLost = true;
  return PutCodePoint(Target, '?', Out);
}

// UTF-8 and UTF-32 write a surrogate pair as one code point (never the two
// halves apart, which would be CESU-8 or invalid UTF-32).
int32_t EncodeUnicodeUnit(EncodingId Target, char16_t U, uint8_t* Out, TUnitEncoderState& State) {
  int32_t n = 0;
  if (State.PendingHigh != 0) {
    const char16_t high = State.PendingHigh;
    State.PendingHigh = 0;
    if (U >= 0xDC00 && U <= 0xDFFF)
      return PutCodePoint(Target, 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (U - 0xDC00), Out);
    n = PutLostCodePoint(Target, Out);
  }
  if (U >= 0xD800 && U <= 0xDBFF) {
    State.PendingHigh = U;
    return n;
  }
  if (U >= 0xDC00 && U <= 0xDFFF) return n + PutLostCodePoint(Target, Out + n);
  return n + PutCodePoint(Target, U, Out + n);
}

// Targets that write each UTF-16 unit on its own, surrogates included.
bool WritesEveryUnit(EncodingId Target) {
  return IsUtf16Encoding(Target) || (Target >= encUffff && Target <= encHtmlentities);
}

// ISCII and the Mac Indic code pages: the Gurmukhi addak waits for the
// consonant it doubles; OM and Gurmukhi RRA take two bytes.
int32_t EncodeIndicUnit(EncodingId Target, char16_t U, uint8_t* Out, TUnitEncoderState& State) {
  if (State.PendingAddak) {
    // The addak doubles the consonant that follows it: C, virama, C.
    State.PendingAddak = false;
    uint8_t c[3];
    const int32_t n = EncodeUnit(Target, U, c, State);
    if (n == 1) {
      Out[0] = c[0];
      Out[1] = 0xE8;
      Out[2] = c[0];
      return 3;
    }
    std::memcpy(Out, c, size_t(n));
    return n;
  }
  if (U == 0x0A71) {
    State.PendingAddak = true;
    return 0;
  }
  if (U == 0x0950 || U == 0x0AD0 || U == 0x0A5C) {  // OM, and Gurmukhi RRA
    Out[0] = U == 0x0A5C ? 0xBF : 0xA1;
    Out[1] = 0xE9;
    return 2;
  }
  Out[0] = Target >= encMacDevanagari ? UnicodeToMacIndic(U) : UnicodeToIscii(U);
  return 1;
}

}  // namespace

// One case per row of the encoder table, kept in one switch so that the
// function reads as the table does.
int32_t EncodeUnit(EncodingId Target, char16_t U, uint8_t* Out, TUnitEncoderState& State) {
  if (Target == encUtf8 || IsUtf32Encoding(Target)) return EncodeUnicodeUnit(Target, U, Out, State);
  if (!WritesEveryUnit(Target)) {
    const bool afterHigh = State.AfterHigh;
    State.AfterHigh = U >= 0xD800 && U <= 0xDBFF;
    if (State.AfterHigh) return Lost(Out);  // a pair's "?" comes with its high half
    if (U >= 0xDC00 && U <= 0xDFFF) return afterHigh ? 0 : Lost(Out);
  }
  if (IsIndicEncoding(Target)) return EncodeIndicUnit(Target, U, Out, State);
  switch (Target) {
    case encUtf16le:
      Out[0] = static_cast<uint8_t>(U & 0xFF);
      Out[1] = static_cast<uint8_t>(U >> 8);
      return 2;
    case encUtf16be:
      Out[0] = static_cast<uint8_t>(U >> 8);
      Out[1] = static_cast<uint8_t>(U & 0xFF);
      return 2;
    case encWin1258:
      return UnicodeToWin1258Decomposed(U, &Out[0], &Out[1]);
    case encUffff:
      if (U < 0x80) break;
      Out[0] = '\\';
      Out[1] = 'u';
      for (int i = 0; i < 4; ++i) Out[2 + i] = static_cast<uint8_t>(kUpperHex[(U >> (12 - 4 * i)) & 15]);
      return 6;
    case encNcrhex:
      if (U < 0x80) break;
      return PutAscii(HexReference(U), Out);
    case encNcrdec:
      if (U < 0x80) break;
      return PutAscii(DecimalReference(U), Out);
    case encHtmlentities: {
      if (U < 0x80) break;
      const std::string name = CodePointToHtmlEntity(U);
      if (!name.empty() && name.size() + 2 <= 10) return PutAscii("&" + name + ";", Out);
      return PutAscii(DecimalReference(U), Out);
    }
    case encVni: {
      const uint16_t w = UnicodeToVni(U);
      if (w > 0xFF) {
        Out[0] = static_cast<uint8_t>(w >> 8);
        Out[1] = static_cast<uint8_t>(w & 0xFF);
        return 2;
      }
      Out[0] = static_cast<uint8_t>(w);
      return 1;
    }
    case encViqr:
      return UnicodeToViqr(U, &Out[0], &Out[1], &Out[2], State.Viqr);
    case encWin932: case encWin949: case encWin936: case encWin950: case encEucJp: case encEucJp212:
    case encEucKr: case encEucCn: case encEucTw:
    case encMacChinesesimp: case encMacChinesetrad: case encMacJapanese: case encMacKorean:
      return UnicodeToMultiByte(Target, U, Out);
    default:
      if (IsOneByteEncoding(Target)) {
        Out[0] = SingleByteCodePage(Target).Encode(U);
        return 1;
      }
      return Lost(Out);
  }
  Out[0] = static_cast<uint8_t>(U);
  return 1;
}

int32_t FinishUnitEncoding(EncodingId Target, uint8_t* Out, TUnitEncoderState& State) {
  if (State.PendingHigh != 0) {
    State.PendingHigh = 0;
    return PutLostCodePoint(Target, Out);
  }
  if (!State.PendingAddak) return 0;
  State.PendingAddak = false;
  return Lost(Out);
}

// ---------------------------------------------------------------------------

// The source of a conversion: the store's own stepping, or for a stateful
// encoding its own decoder (buffer/stateful_readers.h).
class TConversionSource {
 public:
  TConversionSource(TKVEditorDataBuffered& Data, EncodingId From) : data_(Data), stateful_(TStatefulReader::For(From)) {}
  bool Stateful() const { return stateful_ != nullptr; }
  // One source byte may give several units (only the stateful decoders).
  bool MayExpand() const { return stateful_ && stateful_->MayExpand(); }
  bool Left(const PosKVEdit& P) const { return P.Offset < data_.Size || (stateful_ && stateful_->HasPending()); }
  // The next unit, or 0xFFFF when there is nothing to write.
  char16_t Read(PosKVEdit& P) { return stateful_ ? stateful_->ReadSourceChar(data_, P) : data_.NextChar(P); }

 private:
  TKVEditorDataBuffered& data_;
  std::unique_ptr<TStatefulReader> stateful_;
};

void TKVEditorDataBuffered::ConvertEncoding(EncodingId From, EncodingId To) {
  if (From == To) return;
  AwaitWholeData();
  if (!HasUnitEncoder(To) || !IsBufferEncoding(To)) NotImplemented(u"TKVEditorDataBuffered", u"ConvertEncoding");
  if (Size == 0) {
    SetEncoding(To);
    return;
  }
  if (IsIndicEncoding(From) && IsIndicEncoding(To)) {
    SetEncoding(To);
    return;
  }
  TConversionSource source(*this, From);
  if (!source.Stateful()) {
    if (!IsBufferEncoding(From)) NotImplemented(u"TKVEditorDataBuffered", u"ConvertEncoding");
    SetEncoding(From);
    if (Encoding == To) return;
  }
  if (Listener) Listener->TerminateThreads();
  // Threads attached without the listener's knowledge hold still as well:
  // the blocks they read are rewritten and freed below.
  TModifyScope scope(*this, 0);
  scope.FollowSize();

  // The byte swaps work block by block, so they need every block to hold
  // whole units; otherwise the text is rebuilt like any other conversion.
  auto wholeUnits = [&](int32_t w) {
    for (TKVDataBuffer* b = First; b; b = b->Next)
      if (b->Length % w != 0) return false;
    return true;
  };
  if (IsUtf16Encoding(From) && IsUtf16Encoding(To) && wholeUnits(2)) {
    SwapUnitBytes(2);
  } else if (IsUtf32Encoding(From) && IsUtf32Encoding(To) && wholeUnits(4)) {
    SwapUnitBytes(4);
  } else if (IsOneByteEncoding(From) && IsOneByteEncoding(To)) {
    RecodeBytesInPlace(From, To);
  } else if (IsOneByteEncoding(To) && !source.MayExpand()) {
    ConvertToOneByteInPlace(source, To);
  } else {
    ConvertIntoNewChain(source, To);
  }
  Encoding = To;
  SetupEncoding();
  if (FixedCharBytes > 1) DropPartialChar();
  if (Listener) Listener->DataLoaded();
}

// UTF-16 and UTF-32 between their byte orders: every unit's bytes reversed.
void TKVEditorDataBuffered::SwapUnitBytes(int32_t Width) {
  for (TKVDataBuffer* b = First; b; b = b->Next) {
    LoadForWriting(b);
    uint8_t* d = b->Data();
    for (int32_t i = (b->Length / Width - 1) * Width; i >= 0; i -= Width) std::reverse(d + i, d + i + Width);
  }
}

// Between one-byte encodings: every byte replaced through a 256-entry map.
void TKVEditorDataBuffered::RecodeBytesInPlace(EncodingId From, EncodingId To) {
  const TSingleByteCodePage& from = SingleByteCodePage(From);
  const TSingleByteCodePage& to = SingleByteCodePage(To);
  // A byte whose character the target lacks sets ConversionLost when it
  // occurs, as a unit-by-unit conversion would (building the map must not).
  std::array<uint8_t, 256> map{};
  std::array<bool, 256> lost{};
  const bool before = ConversionLost;
  for (int i = 0; i < 256; ++i) {
    ConversionLost = false;
    map[size_t(i)] = to.Encode(from.Table[i & from.Mask]);
    lost[size_t(i)] = ConversionLost;
  }
  ConversionLost = before;
  for (TKVDataBuffer* b = First; b; b = b->Next) {
    LoadForWriting(b);
    uint8_t* d = b->Data();
    for (int32_t i = 0; i < b->Length; ++i) {
      if (lost[d[i]]) ConversionLost = true;
      d[i] = map[d[i]];
    }
  }
}

// Into a one-byte encoding, in place, the writer trailing the reader: every
// character takes at least one source byte and gives at most one.
void TKVEditorDataBuffered::ConvertToOneByteInPlace(TConversionSource& Source, EncodingId To) {
  TUnitEncoderState state;
  uint8_t unit[16];
  TKVDataBuffer* wb = First;
  LoadForWriting(wb);
  int32_t wi = 0;
  auto put = [&](uint8_t byte) {
    if (wi >= wb->Length) {
      wb = wb->Next;
      LoadForWriting(wb);
      wi = 0;
    }
    wb->Data()[wi++] = byte;
  };
  // A decoder may look back at the bytes before its position (a stray
  // continuation byte of UTF-8 is read against the bytes before it, and so
  // is the low half of a pair), so the writer keeps behind the reader by
  // more than any look-back: the bytes in between wait in a small ring. The
  // text never grows in a one-byte encoding, so at most the look-back and
  // one unit's bytes wait, and the writer always has room.
  constexpr int64_t kLookBack = 8;
  std::array<uint8_t, 64> ring{};
  size_t head = 0, waiting = 0;
  int64_t written = 0;
  PosKVEdit p = PosAt(0);
  while (Source.Left(p)) {
    const char16_t u = Source.Read(p);
    if (u != kNothing) {
      int32_t n = EncodeUnit(To, u, unit, state);
      if (u >= 0xD800 && u <= 0xDBFF && Source.Left(p)) {
        const char16_t low = Source.Read(p);
        if (low != kNothing) n += EncodeUnit(To, low, unit + n, state);
      }
      for (int32_t i = 0; i < n; ++i) ring[(head + waiting++) % ring.size()] = unit[i];
    }
    while (waiting > 0 && written < int64_t(p.Offset) - kLookBack) {
      put(ring[head]);
      head = (head + 1) % ring.size();
      --waiting;
      ++written;
    }
  }
  for (; waiting > 0; --waiting, head = (head + 1) % ring.size()) put(ring[head]);
  TKVDataBuffer* keepLast = wb;
  wb->Length = wi;
  if (wi == 0) keepLast = wb->Prev;
  while (Last && Last != keepLast) {
    TKVDataBuffer* prev = Last->Prev;
    if (First == Last) First = nullptr;
    delete Last;
    Last = prev;
  }
  Renumber(nullptr);
}

// Any other conversion: a new chain of blocks; the old blocks the reader has
// left go as it advances.
void TKVEditorDataBuffered::ConvertIntoNewChain(TConversionSource& Source, EncodingId To) {
  const int32_t L = EncoderRoom(To);
  TUnitEncoderState state;
  TKVDataBuffer* newFirst = nullptr;
  TKVDataBuffer* newLast = nullptr;
  uint8_t unit[16];
  auto append = [&](const uint8_t* bytes, int32_t n) {
    if (n <= 0) return;
    if (!newLast || Room(newLast) < n) {
      newLast = new TKVDataBuffer(newLast, MaxBlockSize, -1);
      if (!newFirst) newFirst = newLast;
    }
    newLast->InsertBytes(newLast->Length, bytes, n);
  };
  PosKVEdit p = PosAt(0);
  try {
    while (Source.Left(p)) {
      newLast = new TKVDataBuffer(newLast, MaxBlockSize, -1);
      if (!newFirst) newFirst = newLast;
      while (newLast->Length + L <= MaxBlockSize && Source.Left(p)) {
        const char16_t u = Source.Read(p);
        if (u == kNothing) continue;
        append(unit, EncodeUnit(To, u, unit, state));
      }
      // Keep the block before the reader's: a decoder may look one back.
      while (First && First != p.Block && First->Next != p.Block) {
        TKVDataBuffer* old = First;
        First = First->Next;
        delete old;
      }
    }
    append(unit, FinishUnitEncoding(To, unit, state));
  } catch (...) {
    while (newFirst) {
      TKVDataBuffer* n = newFirst->Next;
      delete newFirst;
      newFirst = n;
    }
    Renumber(nullptr);
    throw;
  }
  while (Last) {
    TKVDataBuffer* prev = Last->Prev;
    delete Last;
    Last = prev;
  }
  // A final block that received nothing goes unless it is the only one.
  if (newLast && newLast->Length == 0 && newLast->Prev) {
    TKVDataBuffer* prev = newLast->Prev;
    delete newLast;
    newLast = prev;
  }
  First = newFirst;
  Last = newLast;
  Renumber(nullptr);
}

}  // namespace vtq
