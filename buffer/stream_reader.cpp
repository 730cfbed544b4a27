#include "buffer/stream_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "buffer/char_stepping.h"
#include "buffer/kmp_search.h"
#include "buffer/contiguous_store.h"
#include "platform/stream_monitor.h"

namespace vtq {

namespace {

// The byte reader of the stepping rules over the window store: an offset, and
// every byte fetched through the window's placement rule.
struct TWindowReader {
  TKVEditorDataStreamReader* d;
  int32_t offset;
  int32_t Offset() const { return offset; }
  int32_t Size() const { return d->Size; }
  uint8_t Next() { return d->ByteAt(offset++); }
  uint8_t Prev() { return d->ByteAt(--offset); }
};

// The bytes around a cursor, for the alignment rules of the escape encodings.
struct TWindowAccess {
  TKVEditorDataStreamReader* d;
  uint8_t At(int32_t offset) const { return d->ByteAt(offset); }
  int32_t Size() const { return d->Size; }
};

uint8_t FoldAsciiUpper(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; }

// Reads Count bytes into Target with the stream's read; what it does not
// deliver is zero.
void ReadFully(TStream& Stream, uint8_t* Target, int32_t Count) {
  int64_t got = Stream.Read(Target, Count);
  if (got < 0) got = 0;
  if (got < Count) std::memset(Target + got, 0, static_cast<size_t>(Count - got));
}

}  // namespace

// ---- Construction ------------------------------------------------------------------

TKVEditorDataStreamReader::TKVEditorDataStreamReader(TStream* AStream, bool AOwnsStream, int32_t AStreamStart,
                                                     int32_t ASize, EncodingId AEncoding)
    : Window(new uint8_t[WindowSize]),
      Stream(AStream),
      OwnsStream(AOwnsStream),
      StreamStart(std::max(AStreamStart, 0)) {
  Size = std::max(ASize, 0);
  Encoding = AEncoding;
  if (AEncoding != encBytes) {
    DetectBOM(AEncoding);
  } else {
    SetupEncoding();
  }
}

TKVEditorDataStreamReader::~TKVEditorDataStreamReader() { TKVEditorDataStreamReader::ClearData(); }

// ---- The window ----------------------------------------------------------------------

void TKVEditorDataStreamReader::LoadWindow(int32_t Offset) {
  WindowStart = Offset;
  WindowLength = std::clamp(Size - Offset, 0, WindowSize);
  if (WindowLength == 0) return;
  if (!Stream) {
    std::memset(Window.get(), 0, static_cast<size_t>(WindowLength));
    return;
  }
  try {
    std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
    Stream->Seek(int64_t(StreamStart) + Offset, soBeginning);
    ReadFully(*Stream, Window.get(), WindowLength);
  } catch (...) {
    // A failed read leaves no window that claims to hold the data.
    WindowStart = -1;
    WindowLength = 0;
    throw;
  }
}

uint8_t TKVEditorDataStreamReader::PlaceAndRead(int32_t Offset) {
  if (Offset < 0 || Offset >= Size) return 0;
  if (WindowStart >= 0 && Offset < WindowStart) {
    LoadWindow(std::max(0, Offset - (WindowSize - 1)));
  } else {
    LoadWindow(Offset);
  }
  return Window[static_cast<size_t>(Offset - WindowStart)];
}

uint8_t TKVEditorDataStreamReader::ReadByteForward(PosKVEdit& Cursor) { return ByteAt(Cursor.Offset++); }

uint8_t TKVEditorDataStreamReader::ReadByteBackward(PosKVEdit& Cursor) { return ByteAt(--Cursor.Offset); }

uint8_t TKVEditorDataStreamReader::ReadContinuationByte(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) return 0;
  const uint8_t b = ByteAt(Cursor.Offset);
  if (!stepping::IsContinuationByte(b)) return 0;
  ++Cursor.Offset;
  return b;
}

uint8_t TKVEditorDataStreamReader::ScanForward(int32_t p) {
  if (WindowStart < 0 || p < WindowStart || p >= WindowStart + WindowLength) LoadWindow(p);
  return Window[static_cast<size_t>(p - WindowStart)];
}

uint8_t TKVEditorDataStreamReader::ScanBackward(int32_t p) {
  if (WindowStart < 0 || p < WindowStart || p >= WindowStart + WindowLength)
    LoadWindow(std::max(0, p - (WindowSize - 1)));
  return Window[static_cast<size_t>(p - WindowStart)];
}

void TKVEditorDataStreamReader::ReadRange(int32_t From, int32_t Count, uint8_t* Target) {
  if (Count <= 0) return;
  if (InsideWindow(From, From + Count)) {
    std::memcpy(Target, Window.get() + (From - WindowStart), static_cast<size_t>(Count));
    return;
  }
  if (!Stream) {
    std::memset(Target, 0, static_cast<size_t>(Count));
    return;
  }
  std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
  Stream->Seek(int64_t(StreamStart) + From, soBeginning);
  ReadFully(*Stream, Target, Count);
}

// ---- Overridden operations -------------------------------------------------------------

void TKVEditorDataStreamReader::ClearData() {
  TKVEditorDataBinaryReadOnly::ClearData();
  Size = 0;
  if (OwnsStream) delete Stream;
  Stream = nullptr;
  OwnsStream = false;
  HasBOM = false;
}

void TKVEditorDataStreamReader::LocatePos(PosKVEdit&) {}
void TKVEditorDataStreamReader::RelocatePos(PosKVEdit&) {}

// A cursor outside the data (a caller's fault) reads 0 and still moves one
// byte, so nothing outside the data is read and a stepping loop still ends.
char16_t TKVEditorDataStreamReader::NextChar(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) {
    ++Cursor.Offset;
    return 0;
  }
  TWindowReader r{this, Cursor.Offset};
  const char16_t c = stepping::NextCharIn(r, Encoding);
  Cursor.Offset = r.offset;
  return c;
}

char16_t TKVEditorDataStreamReader::PrevChar(PosKVEdit& Cursor) {
  if (Cursor.Offset <= 0 || Cursor.Offset > Size) {
    --Cursor.Offset;
    return 0;
  }
  TWindowReader r{this, Cursor.Offset};
  const char16_t c = stepping::PrevCharIn(r, Encoding);
  Cursor.Offset = r.offset;
  return c;
}

bool TKVEditorDataStreamReader::NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadByteForward(Cursor);
    return true;
  }
  const char16_t c = NextChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

bool TKVEditorDataStreamReader::PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadByteBackward(Cursor);
    return true;
  }
  const char16_t c = PrevChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

void TKVEditorDataStreamReader::AlignPos(PosKVEdit& Cursor, bool Forward) {
  if (Cursor.Offset <= 0 || Cursor.Offset >= Size) {
    Cursor.Offset = std::clamp(Cursor.Offset, 0, Size);
    return;
  }
  if (FixedCharBytes <= 1) {
    int32_t start = 0, end = 0;
    if (stepping::InsideEscape(TWindowAccess{this}, Encoding, Cursor.Offset, start, end)) {
      Cursor.Offset = Forward ? end : start;
      return;
    }
  }
  TWindowReader r{this, Cursor.Offset};
  stepping::AlignIn(r, Encoding, FixedCharBytes, Forward);
  Cursor.Offset = r.offset;
}

std::unique_ptr<TKVEditorData> TKVEditorDataStreamReader::CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) {
  return TKVEditorDataBigBuffer::Create(ReadBytes(Cursor, Stop), Encoding);
}

std::string TKVEditorDataStreamReader::ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) {
  if (Target != Encoding && Target != encBytes && Encoding != encBytes)
    return TKVEditorDataBinaryReadOnly::ReadAnsiText(Cursor, Stop, Target);
  const TBytes bytes = ReadBytes(Cursor, Stop);
  return std::string(bytes.begin(), bytes.end());
}

TBytes TKVEditorDataStreamReader::ReadBytes(const PosKVEdit& Cursor, int32_t Stop) {
  const int32_t from = Clip(std::min(Cursor.Offset, Stop));
  const int32_t to = Clip(std::max(Cursor.Offset, Stop));
  if (to <= from) return TBytes();
  TBytes out(static_cast<size_t>(to - from));
  ReadRange(from, to - from, out.data());
  return out;
}

bool TKVEditorDataStreamReader::RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2,
                                            int32_t Stop2) {
  const int32_t length1 = Stop1 - Cursor1.Offset;
  const int32_t length2 = Stop2 - Cursor2.Offset;
  if (length2 < length1) return false;
  if (length1 <= 0) return true;
  // Ranges reaching outside the data hold no bytes to compare.
  if (Cursor1.Offset < 0 || Stop1 > Size || Cursor2.Offset < 0 || Cursor2.Offset + length1 > Size) return false;
  const TBytes a = ReadBytes(Cursor1, Stop1);
  const TBytes b = ReadBytes(Cursor2, Stop2);
  return std::memcmp(a.data(), b.data(), static_cast<size_t>(length1)) == 0;
}

bool TKVEditorDataStreamReader::SameData(TKVEditorData& Other) {
  auto* other = dynamic_cast<TKVEditorDataStreamReader*>(&Other);
  if (!other || other->Size != Size) return false;
  TBytes a(static_cast<size_t>(std::min(Size, WindowSize)));
  TBytes b(a.size());
  for (int32_t at = 0; at < Size; at += WindowSize) {
    const int32_t n = std::min(WindowSize, Size - at);
    ReadRange(at, n, a.data());
    other->ReadRange(at, n, b.data());
    if (std::memcmp(a.data(), b.data(), static_cast<size_t>(n)) != 0) return false;
  }
  return true;
}

void TKVEditorDataStreamReader::WriteToStream(TStream& Dest) {
  if (Size <= 0 || !Stream) return;
  std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
  Stream->Seek(StreamStart, soBeginning);
  Dest.CopyFrom(*Stream, Size);
}

void TKVEditorDataStreamReader::WriteRangeToStream(TStream& Dest, const PosKVEdit& Cursor, int32_t Stop) {
  // A backward range is written in order.
  const int32_t from = Clip(std::min(Cursor.Offset, Stop));
  const int32_t count = Clip(std::max(Cursor.Offset, Stop)) - from;
  if (count == 0) return;
  if (InsideWindow(from, from + count)) {
    Dest.WriteBuffer(Window.get() + (from - WindowStart), count);
    return;
  }
  if (!Stream) return;
  std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
  Stream->Seek(int64_t(StreamStart) + from, soBeginning);
  Dest.CopyFrom(*Stream, count);
}

TGlobalMemoryHandle TKVEditorDataStreamReader::GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) {
  return MakeGlobalMemory(Kind, Flag1, Flag2, [&](uint8_t* p) {
    if (!Stream) return;
    // Always from the stream, never from the window.
    std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
    Stream->Seek(StreamStart, soBeginning);
    ReadFully(*Stream, p, Size);
  });
}

void TKVEditorDataStreamReader::DropPartialChar() {
  if (FixedCharBytes <= 0) return;
  Size -= Size % FixedCharBytes;
  if (WindowStart >= 0) WindowLength = std::clamp(Size - WindowStart, 0, WindowLength);
}

void TKVEditorDataStreamReader::DropLeadingBytes(int32_t Count) {
  const int32_t n = std::clamp(Count, 0, Size);
  StreamStart += n;
  Size -= n;
  WindowStart = -1;
  WindowLength = 0;
  Modified = false;
}

bool TKVEditorDataStreamReader::MatchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 0) return true;
  const int32_t c = Cursor.Offset;
  // Only a range that holds every byte of S can match it.
  if (std::abs(int64_t(Stop) - c) < length) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(S.data());
  if (c < Stop) {
    if (c < 0 || int64_t(c) + length > Size) return false;
    if (WindowStart < 0 || c < WindowStart) LoadWindow(c);
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t raw = ScanForward(Cursor.Offset);
      const uint8_t b = NoCase ? FoldAsciiUpper(raw) : raw;
      ++Cursor.Offset;
      if (b != s[i]) return false;
    }
    return true;
  }
  if (c > Size || c - length < 0) return false;
  if (WindowStart < 0 || c >= WindowStart + WindowLength) LoadWindow(std::max(0, c - (WindowSize - 1)));
  for (int32_t i = length - 1; i >= 0; --i) {
    --Cursor.Offset;
    const uint8_t raw = ScanBackward(Cursor.Offset);
    const uint8_t b = NoCase ? FoldAsciiUpper(raw) : raw;
    if (b != s[i]) return false;
  }
  return true;
}

bool TKVEditorDataStreamReader::MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytes(S, Cursor, Stop, false);
}

bool TKVEditorDataStreamReader::MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytes(S, Cursor, Stop, true);
}

int32_t TKVEditorDataStreamReader::SearchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop,
                                               bool NoCase) {
  AbortRequested.store(false);
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 0) return Cursor.Offset;
  const bool forward = Cursor.Offset < Stop;
  TKmpMatcher<char> kmp(S, !forward);
  int32_t pos = Clip(Cursor.Offset);
  const int32_t limit = Clip(Stop);
  if (forward && pos < limit && (WindowStart < 0 || pos < WindowStart)) LoadWindow(pos);
  if (!forward && pos > limit && (WindowStart < 0 || pos >= WindowStart + WindowLength))
    LoadWindow(std::max(0, pos - (WindowSize - 1)));
  auto fold = [&](uint8_t raw) { return static_cast<char>(NoCase ? FoldAsciiUpper(raw) : raw); };
  while (kmp.Matched() < length && (forward ? pos < limit : pos > limit) &&
         !AbortRequested.load(std::memory_order_relaxed)) {
    if (forward) {
      kmp.Feed(fold(ScanForward(pos)));
      ++pos;
    } else {
      --pos;
      kmp.Feed(fold(ScanBackward(pos)));
    }
  }
  Cursor.Offset = pos;
  if (kmp.Matched() < length) return -1;
  return forward ? pos - length : pos + length;
}

int32_t TKVEditorDataStreamReader::FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return SearchBytes(S, Cursor, Stop, false);
}

int32_t TKVEditorDataStreamReader::FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return SearchBytes(S, Cursor, Stop, true);
}

void TKVEditorDataStreamReader::WriteToBase64(const TKVByteArrayWriter&) {
  NotImplemented(ClassName(), u"WriteToBase64");
}

void TKVEditorDataStreamReader::WriteToBytes(const TKVByteRangeWriter&) {
  NotImplemented(ClassName(), u"WriteToBytes");
}

void TKVEditorDataStreamReader::WriteToHexBinary(const TKVByteArrayWriter&) {
  NotImplemented(ClassName(), u"WriteToHexBinary");
}

void TKVEditorDataStreamReader::WriteToQuotedPrintable(const TKVByteArrayWriter&) {
  NotImplemented(ClassName(), u"WriteToQuotedPrintable");
}

}  // namespace vtq
