/*
 * Serves a stretch of a stream as read-only editor data through a sliding window of bytes, so the
 * stretch need not be held in memory whole. Offsets count from StreamStart and end at Size. A
 * single byte outside the window goes through PlaceAndRead or ScanMiss to LoadWindow, which moves
 * the window. Range reads and writes use the window only when it holds the whole range and
 * otherwise go to the stream, leaving the window where it is. Each seek and the transfer after it
 * run under the stream's monitor, because the stream's position is shared state.
 */
#include "buffer/stream_reader.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "buffer/char_stepping.h"
#include "platform/stream_monitor.h"

namespace vtq {

namespace {

// The bytes around a cursor, for the alignment rules of the escape encodings.
struct TWindowAccess {
  TKVEditorDataStreamReader* d;
  uint8_t At(int32_t offset) const { return d->ByteAt(offset); }
  int32_t Size() const { return d->Size; }
};

// Reads Count bytes into Target with the stream's read; what it does not
// deliver is zero.
void ReadFully(TStream& Stream, uint8_t* Target, int32_t Count) {
  // Read is called once. If it delivers 5 of 8 bytes, the last 3 become zero, so a caller can't
  // tell a short read from real zeros.
  int64_t got = Stream.Read(Target, Count);
  if (got < 0) got = 0;
  if (got < Count) std::memset(Target + got, 0, static_cast<size_t>(Count - got));
}

}  // namespace

// ---- Construction ------------------------------------------------------------------

TKVEditorDataStreamReader::TKVEditorDataStreamReader(TStream* AStream, bool AOwnsStream, int32_t AStreamStart,
                                                     int32_t ASize, EncodingId AEncoding)
    : WindowCapacity(std::clamp(ASize, 1, WindowSize)),
      Window(new uint8_t[static_cast<size_t>(WindowCapacity)]),
      Stream(AStream),
      OwnsStream(AOwnsStream),
      StreamStart(std::max(AStreamStart, 0)) {
  // Size has to be set before the encoding is worked out, since window loads are bounded by it.
  WindowBytes = Window.get();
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
  // The count rises above one while someone else holds the window. The spare is reused only if
  // nobody holds it either, otherwise a new block is allocated; the old window then becomes the
  // spare.
  if (Window.use_count() > 1) {
    // A span shows the bytes of this window: they stay as they are.
    std::shared_ptr<uint8_t[]> next = SpareWindow && SpareWindow.use_count() == 1
                                          ? std::move(SpareWindow)
                                          : std::shared_ptr<uint8_t[]>(new uint8_t[static_cast<size_t>(WindowCapacity)]);
    SpareWindow = std::move(Window);
    Window = std::move(next);
    WindowBytes = Window.get();
  }
  WindowStart = Offset;
  // Near the end of the data the window is shorter than its capacity, and an Offset at or past
  // Size gives an empty one.
  WindowLength = std::clamp(Size - Offset, 0, WindowCapacity);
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
    // With WindowStart at -1 the next PlaceAndRead or BeginScan loads again.
    WindowLength = 0;
    throw;
  }
}

uint8_t TKVEditorDataStreamReader::PlaceAndRead(int32_t Offset) {
  if (Offset < 0 || Offset >= Size) return 0;
  // A miss before the window suggests backward reading, so the new window ends at Offset: with a
  // capacity of 100, offset 500 loads 401 to 500. Any other miss starts the window at Offset.
  if (WindowStart >= 0 && Offset < WindowStart) {
    LoadWindow(std::max(0, Offset - (WindowCapacity - 1)));
  } else {
    LoadWindow(Offset);
  }
  return Window[static_cast<size_t>(Offset - WindowStart)];
}

// Loads only when the window is missing or lies wholly on the wrong side of Pos for the direction.
// A window that the scan has yet to reach is kept.
void TKVEditorDataStreamReader::BeginScan(int32_t Pos, bool Forward) {
  if (Forward) {
    if (WindowStart < 0 || Pos < WindowStart) LoadWindow(Pos);
  } else if (WindowStart < 0 || Pos >= WindowStart + WindowLength) {
    LoadWindow(std::max(0, Pos - (WindowCapacity - 1)));
  }
}

uint8_t TKVEditorDataStreamReader::ScanMiss(int32_t P, bool Forward) {
  LoadWindow(Forward ? P : std::max(0, P - (WindowCapacity - 1)));
  return Window[static_cast<size_t>(P - WindowStart)];
}

// Doesn't clip the range to Size, so the caller must pass one that lies inside the data.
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
  // Clearing Stream and OwnsStream after the delete keeps a second call, such as the destructor's,
  // from deleting it twice.
  if (OwnsStream) delete Stream;
  Stream = nullptr;
  OwnsStream = false;
  HasBOM = false;
}

void TKVEditorDataStreamReader::AlignPos(PosKVEdit& Cursor, bool Forward) {
  if (Cursor.Offset <= 0 || Cursor.Offset >= Size) {
    Cursor.Offset = std::clamp(Cursor.Offset, 0, Size);
    return;
  }
  // Escapes are tried first, as they can span several characters of a single-byte or
  // variable-length encoding; wider fixed units skip this.
  if (FixedCharBytes <= 1) {
    int32_t start = 0, end = 0;
    if (stepping::InsideEscape(TWindowAccess{this}, Encoding, Cursor.Offset, start, end)) {
      Cursor.Offset = Forward ? end : start;
      return;
    }
  }
  TWindowedReader r{this, Cursor.Offset};
  stepping::AlignIn(r, Encoding, FixedCharBytes, Forward);
  Cursor.Offset = r.offset;
}

bool TKVEditorDataStreamReader::SameData(TKVEditorData& Other) {
  auto* other = dynamic_cast<TKVEditorDataStreamReader*>(&Other);
  if (!other || other->Size != Size) return false;
  // Blocks of at most WindowSize bytes bound the memory used. Two empty readers compare equal.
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
  // With 4-byte characters, a Size of 11 becomes 8. The window is shortened too, so it doesn't
  // claim the dropped bytes.
  Size -= Size % FixedCharBytes;
  if (WindowStart >= 0) WindowLength = std::clamp(Size - WindowStart, 0, WindowLength);
}

void TKVEditorDataStreamReader::DropLeadingBytes(int32_t Count) {
  const int32_t n = std::clamp(Count, 0, Size);
  StreamStart += n;
  Size -= n;
  // Every offset now names a different stream byte, so the window's contents no longer match and
  // must be reloaded.
  WindowStart = -1;
  WindowLength = 0;
  Modified = false;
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
