/*
 * Keeps the data of an editor in one contiguous piece of memory and serves it as a range: Start
 * and Size pick the part in view out of a shared byte array or a foreign memory block. The
 * creators settle the bytes, the range and the encoding in that order, and the ones that build
 * their bytes from strings or encoded text go through Create. FitWindow then publishes the whole
 * range as the window inherited from the base, so it has to run again after a change of Start,
 * Size or the memory behind them. Trimming only moves the range and never touches the bytes, which
 * may have other owners.
 */
#include "buffer/contiguous_store.h"

#include <algorithm>
#include <cstring>

#include "buffer/char_stepping.h"
#include "platform/locale.h"
#include "text/encodings.h"
#include "text/html_entities.h"

namespace vtq {

namespace {

// The bytes around a cursor, for the alignment rules of the escape encodings.
struct TArrayAccess {
  const uint8_t* data;
  int32_t size;
  // There is no range test here: offset must lie from 0 to size - 1.
  uint8_t At(int32_t offset) const { return data[offset]; }
  int32_t Size() const { return size; }
};

// Tab, line feed, carriage return and space are passed over between digits; other white space has
// no digit value and so ends the encoded text.
bool IsEncodedTextSpace(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// Gives the six-bit value 0 to 63, or -1 for a character outside the alphabet. The padding "=" is
// among those, which is how it ends the decoding loop.
int Base64Value(char16_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A function-local static outlives its callers, so WriteToBytes can pass the reference on when the
// store has no array.
const TBytes& EmptyBytes() {
  static const TBytes empty;
  return empty;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::Create(std::shared_ptr<const TBytes> Bytes,
                                                                       EncodingId Encoding) {
  std::unique_ptr<TKVEditorDataBigBuffer> d(new TKVEditorDataBigBuffer());
  // A null pointer becomes an empty array, so a store made here has Bytes set; WriteToBytes relies
  // on that to tell it from a store over memory_.
  d->Bytes = Bytes ? std::move(Bytes) : std::make_shared<const TBytes>();
  d->Size = d->DataLength = d->Capacity = static_cast<int32_t>(d->Bytes->size());
  // FitWindow copies Data() and Size, so it has to come after both are settled.
  d->FitWindow();
  d->Encoding = Encoding;
  d->SetupEncoding();
  return d;
}

std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::Create(TBytes Bytes, EncodingId Encoding) {
  return Create(std::make_shared<const TBytes>(std::move(Bytes)), Encoding);
}

// With a known ANSI code page the bytes are kept as they are and decoded on reading. Otherwise
// each byte becomes the UTF-16 unit of the same value; the cast through uint8_t prevents sign
// extension, so E9 gives U+00E9 and not U+FFE9.
std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromAnsiString(const std::string& S) {
  EncodingId e = 0;
  if (EncodingFromCodePage(AnsiCodePage(), e)) return CreateFromAnsiStringAs(S, e);
  std::u16string text(S.size(), u'\0');
  std::transform(S.begin(), S.end(), text.begin(), [](char c) { return static_cast<char16_t>(uint8_t(c)); });
  return CreateFromString(text);
}

std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromAnsiStringAs(const std::string& S,
                                                                                       EncodingId Encoding) {
  return Create(TBytes(S.begin(), S.end()), Encoding);
}

// The low byte is stored first whatever the byte order of the machine, to match encUtf16le: U+20AC
// is stored as AC 20.
std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromString(const std::u16string& S) {
  TBytes bytes(2 * S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(S[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(S[i] >> 8);
  }
  auto d = Create(std::move(bytes), encUtf16le);
  d->Capacity = 0;  // not kept by the string constructors
  return d;
}

// Shares the array instead of copying the range. First and Stop are clamped, Stop after First
// because it depends on it: in 10 bytes, 4 to 20 gives Start 4 and Size 6, and a Stop below First
// gives an empty range. Capacity is the length of the whole array.
std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromBytesRange(
    std::shared_ptr<const TBytes> Bytes, int32_t First, int32_t Stop, EncodingId Encoding) {
  std::unique_ptr<TKVEditorDataBigBuffer> d(new TKVEditorDataBigBuffer());
  d->Bytes = Bytes ? std::move(Bytes) : std::make_shared<const TBytes>();
  const int32_t length = static_cast<int32_t>(d->Bytes->size());
  First = std::clamp(First, 0, length);
  Stop = std::clamp(Stop, First, length);
  d->Start = First;
  d->Size = d->DataLength = Stop - First;
  d->Capacity = length;
  d->FitWindow();
  d->Encoding = Encoding;
  d->SetupEncoding();
  return d;
}

// The pointer carries no length, so Stop is tested only against First; the caller must make sure
// that the memory reaches up to Stop. Null memory gives an empty range. Bytes stays null here, and
// that marks the store as one over memory_.
std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromMemoryRange(
    std::shared_ptr<const uint8_t> Memory, int32_t First, int32_t Stop, EncodingId Encoding) {
  std::unique_ptr<TKVEditorDataBigBuffer> d(new TKVEditorDataBigBuffer());
  First = std::max(First, 0);
  Stop = Memory ? std::max(Stop, First) : First;
  d->memory_ = std::move(Memory);
  d->Start = First;
  d->Size = d->DataLength = Stop - First;
  d->Capacity = Stop;
  d->FitWindow();
  d->Encoding = Encoding;
  d->SetupEncoding();
  return d;
}

std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromStream(TStream& Stream, int32_t Count,
                                                                                 EncodingId Encoding) {
  std::unique_ptr<TKVEditorDataBigBuffer> d(new TKVEditorDataBigBuffer());
  const int32_t count = std::max(Count, 0);
  auto bytes = std::make_shared<TBytes>(static_cast<size_t>(count));
  if (count > 0) Stream.Read(bytes->data(), count);  // bytes not delivered stay zero
  d->Bytes = std::move(bytes);
  d->Size = d->DataLength = d->Capacity = count;
  d->FitWindow();
  d->Encoding = Encoding;
  // With encBytes a leading mark is data like any other, so it is not looked for, nor is it in an
  // empty store.
  if (count > 0 && Encoding != encBytes) {
    d->DetectBOM(Encoding);
  } else {
    d->SetupEncoding();
  }
  return d;
}

// Decodes Base64 or hexadecimal text read from Source between Cursor and Stop into a new store.
// The first character that is no digit ends the text without an error, and the bytes decoded up to
// there are kept. Cursor is moved along, so the caller can go on reading Source from where the
// text ended.
std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::CreateFromEncodedText(
    PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source, EncodingId Encoding, bool Base64, bool DetectBOM) {
  TBytes bytes;
  bytes.reserve(30000);
  char16_t last = 0;
  bool readAny = false;
  // Reads the next character that is not white space; white space at Stop
  // counts as read. False when the cursor has already reached Stop.
  auto read = [&](char16_t& c) {
    if (Cursor.Offset >= Stop) return false;
    do {
      last = c = Source.NextChar(Cursor);
      readAny = true;
    } while (IsEncodedTextSpace(c) && Cursor.Offset < Stop);
    return true;
  };

  char16_t c = 0;
  if (Base64) {
    // A group's bytes are appended as its characters arrive; a character that
    // is missing at Stop adds nothing, so unpadded text gives only whole bytes.
    while (Cursor.Offset < Stop) {
      // The loop condition has just shown that Cursor is before Stop, so this read succeeds and
      // its answer needs no test.
      read(c);
      const int v1 = Base64Value(c);
      if (v1 < 0) break;
      if (!read(c)) break;
      const int v2 = Base64Value(c);
      if (v2 < 0) break;
      // Four characters of six bits make three bytes. "TWFu" has the values 19, 22, 5, 46: 19 << 2
      // | 22 >> 4 is 77, then 6 << 4 | 5 >> 2 is 97, then 1 << 6 | 46 is 110, the bytes of "Man".
      bytes.push_back(static_cast<uint8_t>((v1 << 2) | (v2 >> 4)));
      if (!read(c)) break;
      const int v3 = Base64Value(c);
      if (v3 < 0) break;
      bytes.push_back(static_cast<uint8_t>(((v2 & 15) << 4) | (v3 >> 2)));
      if (!read(c)) break;
      const int v4 = Base64Value(c);
      if (v4 < 0) break;
      bytes.push_back(static_cast<uint8_t>(((v3 & 3) << 6) | v4));
    }
  } else {
    while (Cursor.Offset < Stop) {
      read(c);
      const int d1 = HexValue(c);
      if (d1 < 0) break;
      if (!read(c)) break;
      const int d2 = HexValue(c);
      if (d2 < 0) break;  // the odd digit is dropped
      bytes.push_back(static_cast<uint8_t>((d1 << 4) | d2));
    }
  }
  bytes.shrink_to_fit();

  auto d = Create(std::move(bytes), Encoding);
  if (DetectBOM) {
    d->DetectBOM(Encoding);
  } else if (d->FixedCharBytes > 1) {
    // Decoded text can end at any byte, while the UTF-16 and UTF-32 decoders count on whole units.
    d->DropPartialChar();
  }
  // Pass the "=" characters that close Base64 text.
  while (Cursor.Offset < Stop && last == u'=') {
    last = Source.NextChar(Cursor);
    readAny = true;
  }
  // Back onto the character that ended the text. Nothing read: the cursor stays.
  if (readAny) Source.BackChars(Cursor, 1);
  return d;
}

// Copies only the range in view, so the clone starts at 0, shares no memory with this store and
// leaves out bytes trimmed from the front.
std::unique_ptr<TKVEditorDataBigBuffer> TKVEditorDataBigBuffer::Clone() const {
  const uint8_t* p = Data();
  return Create(p ? TBytes(p, p + Size) : TBytes(), Encoding);
}

// ---- Overridden operations -----------------------------------------------------------

void TKVEditorDataBigBuffer::ClearData() {
  TKVEditorDataBinaryReadOnly::ClearData();
  Size = 0;
  DataLength = 0;
  HasBOM = false;
  // Comes last, since the window takes its length from Size.
  FitWindow();
}

void TKVEditorDataBigBuffer::FitWindow() {
  WindowBytes = Data();
  WindowStart = 0;
  WindowLength = Size;
}

// From and Count are not checked and must lie inside the data. The test on Count keeps memcpy from
// being called with a null Data().
void TKVEditorDataBigBuffer::ReadRange(int32_t From, int32_t Count, uint8_t* Target) {
  if (Count > 0) std::memcpy(Target, Data() + From, static_cast<size_t>(Count));
}

// Moves a cursor that lies inside a character to the character's end (Forward) or start. Offsets
// outside the data are clamped first, so the later rules can read the byte at the cursor without a
// test.
void TKVEditorDataBigBuffer::AlignPos(PosKVEdit& Cursor, bool Forward) {
  if (Cursor.Offset <= 0) {
    Cursor.Offset = 0;
    return;
  }
  if (Cursor.Offset >= Size) {
    Cursor.Offset = Size;
    return;
  }
  const int32_t f = FixedCharBytes;
  if (f > 1) {
    const int32_t r = Cursor.Offset % f;
    // With four-byte units, offset 6 goes forward to 8 or back to 4. The limit to Size matters
    // when the last unit is incomplete.
    if (r > 0) Cursor.Offset = Forward ? std::min(Cursor.Offset + f - r, Size) : Cursor.Offset - r;
    return;
  }
  int32_t start = 0, end = 0;
  if (stepping::InsideEscape(TArrayAccess{Data(), Size}, Encoding, Cursor.Offset, start, end)) {
    Cursor.Offset = Forward ? end : start;
    return;
  }
  if (stepping::AlignsByNeighbourBytes(Encoding)) {
    stepping::TArrayReader r{Data(), Cursor.Offset, Size};
    stepping::AlignIn(r, Encoding, f, Forward);
    Cursor.Offset = r.offset;
    return;
  }
  if (Encoding == encUtf8) {
    const uint8_t* p = Data();
    // The place between the halves of a surrogate pair is a continuation byte too, so it is left
    // as well: with F0 9F 98 80 at offset 0, a cursor at 2 goes to 4 or to 0.
    if (!stepping::IsContinuationByte(p[Cursor.Offset])) return;
    if (Forward) {
      while (Cursor.Offset < Size && stepping::IsContinuationByte(p[Cursor.Offset])) ++Cursor.Offset;
    } else {
      while (Cursor.Offset > 0 && stepping::IsContinuationByte(p[Cursor.Offset])) --Cursor.Offset;
    }
  }
  // Single-byte encodings never move.
}

// Compares bytes only: stores with different encodings can be equal, while a store of another
// class never is, whatever it holds.
bool TKVEditorDataBigBuffer::SameData(TKVEditorData& Other) {
  auto* other = dynamic_cast<TKVEditorDataBigBuffer*>(&Other);
  if (!other || other->Size != Size) return false;
  if (Size == 0) return true;
  return std::memcmp(Data(), other->Data(), static_cast<size_t>(Size)) == 0;
}

void TKVEditorDataBigBuffer::WriteToStream(TStream& Stream) {
  if (Size > 0) Stream.Write(Data(), Size);
}

// Cursor and Stop may come in either order, as the lower one becomes the start. The static byte
// gives Write a pointer that is not null when there is no data.
void TKVEditorDataBigBuffer::WriteRangeToStream(TStream& Stream, const PosKVEdit& Cursor, int32_t Stop) {
  const int32_t from = Clip(std::min(Cursor.Offset, Stop));
  const int32_t count = Clip(std::max(Cursor.Offset, Stop)) - from;
  static const uint8_t nothing = 0;
  Stream.Write(Data() ? Data() + from : &nothing, count);
}

TGlobalMemoryHandle TKVEditorDataBigBuffer::GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) {
  // The callback writes Size bytes, so the block that MakeGlobalMemory passes to it must have room
  // for them.
  return MakeGlobalMemory(Kind, Flag1, Flag2, [&](uint8_t* p) { std::memcpy(p, Data(), static_cast<size_t>(Size)); });
}

// Cuts an incomplete last unit off the range: 7 bytes with four-byte units leave 4. The bytes stay
// in the array.
void TKVEditorDataBigBuffer::DropPartialChar() {
  if (FixedCharBytes <= 0) return;
  const int32_t r = Size % FixedCharBytes;
  if (r > 0) {
    Size -= r;
    DataLength = Size;
    FitWindow();
  }
}

// Moves Start forward instead of shifting bytes, and clears Modified even if it was set before.
// Count is limited to the data, so a larger one leaves an empty range.
void TKVEditorDataBigBuffer::DropLeadingBytes(int32_t Count) {
  const int32_t n = std::clamp(Count, 0, Size);
  Start += n;
  Size -= n;
  DataLength = Size;
  Modified = false;
  FitWindow();
}

void TKVEditorDataBigBuffer::WriteToBase64(const TKVByteArrayWriter& Writer) {
  Writer(EncodeBase64(Data(), static_cast<size_t>(Size)));
}

void TKVEditorDataBigBuffer::WriteToBytes(const TKVByteRangeWriter& Writer) {
  if (!Bytes && memory_) {
    // Memory of another kind: the writer takes an array, so a copy.
    const uint8_t* p = Data();
    Writer(TBytes(p, p + DataLength), 0, DataLength);
    return;
  }
  // The writer gets the whole array without a copy and must keep to Start and DataLength, because
  // bytes outside the range are in it too.
  Writer(Bytes ? *Bytes : EmptyBytes(), Start, DataLength);
}

void TKVEditorDataBigBuffer::WriteToHexBinary(const TKVByteArrayWriter& Writer) {
  Writer(EncodeHexBinary(Data(), static_cast<size_t>(Size)));
}

void TKVEditorDataBigBuffer::WriteToQuotedPrintable(const TKVByteArrayWriter&) {
  NotImplemented(ClassName(), u"WriteToQuotedPrintable");
}

// Writes "&", the entity name and ";" at Position and moves Position past them; a two-letter name
// such as lt takes four bytes. The caller provides the room in Bytes. When there is no name it
// answers false and has written nothing, so the caller can put the character another way.
bool PutNamedEntity(char16_t CodePoint, uint8_t* Bytes, int32_t& Position) {
  const std::string name = CodePointToHtmlEntity(CodePoint);
  if (name.empty()) return false;
  Bytes[Position++] = '&';
  for (char c : name) Bytes[Position++] = static_cast<uint8_t>(c);
  Bytes[Position++] = ';';
  return true;
}

}  // namespace vtq
