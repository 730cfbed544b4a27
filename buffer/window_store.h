#pragma once
// TKVEditorDataWindowed: the base of the two read-only stores that read their
// bytes through one window of memory: the contiguous store, whose window is
// the whole array and never moves, and the stream window store, whose window
// is a stretch of the stream loaded as reading needs. Every reading routine
// (characters, bytes, ranges, byte matching and searching) is written here
// once over the window; a store says only how its window is placed and how a
// range outside it is read.
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/binary_store.h"
#include "buffer/byte_span.h"

namespace vtq {

class TKVEditorDataWindowed : public TKVEditorDataBinaryReadOnly {
 public:
  // Data offsets [WindowStart, WindowStart + WindowLength) are held in memory;
  // WindowStart is -1 when no window is loaded.
  int32_t WindowStart = -1;
  int32_t WindowLength = 0;

  // The data byte at Offset: from the window when it holds it, else by the
  // store's placement rule (0 outside the data).
  uint8_t ByteAt(int32_t Offset) {
    const int32_t i = Offset - WindowStart;
    if (WindowStart >= 0 && i >= 0 && i < WindowLength) return WindowBytes[static_cast<size_t>(i)];
    return PlaceAndRead(Offset);
  }
  // The byte readers of the stepping rules. A cursor outside the data reads
  // 0 (and still moves).
  uint8_t ReadByteForward(PosKVEdit& Cursor) { return ByteAt(Cursor.Offset++); }
  uint8_t ReadByteBackward(PosKVEdit& Cursor) { return ByteAt(--Cursor.Offset); }
  uint8_t ReadContinuationByte(PosKVEdit& Cursor);

  // --- Overridden operations ---
  void LocatePos(PosKVEdit& Cursor) override;
  void RelocatePos(PosKVEdit& Cursor) override;
  char16_t NextChar(PosKVEdit& Cursor) override;
  char16_t PrevChar(PosKVEdit& Cursor) override;
  // As the read-only store's, with the ASCII bytes of UTF-8 in the window
  // skipped in runs (each is one character).
  void SkipChars(PosKVEdit& Cursor, int32_t Count) override;
  bool NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  bool PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  // A contiguous store holding the bytes of the range.
  std::unique_ptr<TKVEditorData> CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) override;
  // The bytes themselves when Target is Encoding or either is 0 ("bytes");
  // otherwise the range converted to Target.
  std::string ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) override;
  // The bytes from the cursor up to Stop (the cursor does not move); a range
  // reaching outside the data is clipped to it.
  TBytes ReadBytes(const PosKVEdit& Cursor, int32_t Stop) override;
  bool RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2, int32_t Stop2) override;
  bool MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  bool MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  int32_t FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  int32_t FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  // The window around the cursor as a span of bytes that stays good while
  // the data is unchanged, even when the window moves on (the span keeps the
  // bytes it shows). A cursor outside the window places the window as a
  // read of its byte would; false outside the data.
  bool SpanAt(const PosKVEdit& Cursor, TByteSpan& Span);
  // Matches of S (without case: FindBytesNoCase's S) from the cursor on, as
  // FindBytes or FindBytesNoCase would answer them one after the other, each
  // search from the end of the match before: the starts of those that begin
  // within a mebibyte of the cursor, at most Max, into Starts. The cursor
  // moves to where the next such search begins (Stop once there are no
  // more). -1, the cursor unmoved, when the window does not hold the range
  // from the cursor to Stop or S is a needle those searches do not take in
  // stretches (empty, or too long): the caller searches match by match.
  int32_t FindManyBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase, int32_t* Starts,
                        int32_t Max);

 protected:
  // Bytes of the window: WindowBytes[0] is the data byte at WindowStart.
  const uint8_t* WindowBytes = nullptr;
  // What keeps the window's bytes as they are for a span: a store whose
  // window moves hands out a share of its buffer and loads the next window
  // into other memory while a span holds it; nothing for a fixed window.
  virtual std::shared_ptr<const void> HoldWindow() { return nullptr; }
  // The byte at Offset when the window does not hold it (0 outside the data).
  virtual uint8_t PlaceAndRead(int32_t Offset) = 0;
  // Count bytes at data offset From (inside the data) into Target.
  virtual void ReadRange(int32_t From, int32_t Count, uint8_t* Target) = 0;
  // A scan over the bytes is about to begin (at a position, forwards or
  // backwards).
  virtual void BeginScan(int32_t, bool) {}
  // The byte at P while scanning, when the window does not hold it: the
  // window moves ahead of (or behind) the scan.
  virtual uint8_t ScanMiss(int32_t P, bool Forward) = 0;
  uint8_t ScanByte(int32_t P, bool Forward) {
    const int32_t i = P - WindowStart;
    if (WindowStart >= 0 && i >= 0 && i < WindowLength) return WindowBytes[static_cast<size_t>(i)];
    return ScanMiss(P, Forward);
  }
  int32_t Clip(int32_t Offset) const { return Offset < 0 ? 0 : Offset > Size ? Size : Offset; }

 private:
  // Whether the window holds the bytes a decoder may read around Offset.
  bool DecodesInWindow(int32_t Offset) const;
  bool MatchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);
  int32_t SearchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);
  int32_t SearchBytesForward(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);

  // A forward byte search that goes on where the last one's match ended
  // (the same bytes, case and stop: a caller taking every match in turn)
  // gathers the next matches of its stretch at once, and the searches after
  // it take them from here. The data never changes, so they stay good.
  struct TMatchQueue {
    static constexpr int32_t kCapacity = 32;
    bool Valid = false;
    bool NoCase = false;
    std::string Needle;
    int32_t Stop = 0;
    int32_t From = 0;  // where the match answered last ended
    int32_t Count = 0, Next = 0;
    int32_t Starts[kCapacity] = {};
  };
  TMatchQueue queue_;
};

// The byte reader of the stepping rules over a windowed store: an offset, and
// every byte fetched through the window's placement rule.
struct TWindowedReader {
  TKVEditorDataWindowed* d;
  int32_t offset;
  int32_t Offset() const { return offset; }
  int32_t Size() const { return d->Size; }
  uint8_t Next() { return d->ByteAt(offset++); }
  uint8_t Prev() { return d->ByteAt(--offset); }
};

}  // namespace vtq
