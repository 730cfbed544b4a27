#pragma once
// TKVEditorDataStreamReader: the read-only text buffer over a stretch of a
// stream that is never loaded whole. The data is Size bytes of the stream
// starting at StreamStart; a window of up to 1 MiB of them is kept in the
// object and moved as reading needs. Single bytes and characters are read
// through the window; longer ranges are copied from the window when they lie
// inside it and read straight from the stream otherwise, without moving the
// window. Every edit does nothing.
//
// Every seek-and-read on the stream runs inside the stream's monitor
// (platform/stream_monitor.h), so several stores may share one stream. The
// window itself is not guarded: one store is read by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/binary_store.h"

namespace vtq {

class TKVEditorDataStreamReader : public TKVEditorDataBinaryReadOnly {
 public:
  static constexpr int32_t WindowSize = 1048576;

  // Reads Size bytes of Stream from StreamStart on. With an Encoding other
  // than 0 a leading byte-order mark chooses the encoding and is dropped.
  // Nothing checks that the stream holds the bytes: bytes it does not
  // deliver read as zero.
  TKVEditorDataStreamReader(TStream* Stream, bool OwnsStream, int32_t StreamStart, int32_t Size,
                            EncodingId Encoding);
  ~TKVEditorDataStreamReader() override;

  // --- Fields ---
  std::unique_ptr<uint8_t[]> Window;  // WindowSize bytes, allocated once
  TStream* Stream = nullptr;          // nullptr after ClearData
  bool OwnsStream = false;
  int32_t StreamStart = 0;   // stream position of data offset 0
  int32_t WindowStart = -1;  // data offset of Window[0]; -1 when no window is loaded
  int32_t WindowLength = 0;  // valid bytes in Window

  // Loads the window at a data offset (whole, never shifted). When the stream
  // fails the window is left empty and the error goes on.
  virtual void LoadWindow(int32_t Offset);

  // The byte readers of the stepping rules; each places the window first.
  // A cursor outside the data reads 0 (and still moves).
  uint8_t ReadByteForward(PosKVEdit& Cursor);
  uint8_t ReadByteBackward(PosKVEdit& Cursor);
  uint8_t ReadContinuationByte(PosKVEdit& Cursor);
  // The data byte at Offset (0 <= Offset < Size) by the placement rule: a
  // byte before the window loads the window that ends with it, a byte after
  // it the window that starts with it.
  uint8_t ByteAt(int32_t Offset) {
    const int32_t i = Offset - WindowStart;
    if (WindowStart >= 0 && i >= 0 && i < WindowLength) return Window[static_cast<size_t>(i)];
    return PlaceAndRead(Offset);
  }

  // --- Overridden operations ---
  void ClearData() override;
  void LocatePos(PosKVEdit& Cursor) override;
  void RelocatePos(PosKVEdit& Cursor) override;
  char16_t NextChar(PosKVEdit& Cursor) override;
  char16_t PrevChar(PosKVEdit& Cursor) override;
  bool NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  bool PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  void AlignPos(PosKVEdit& Cursor, bool Forward) override;
  // A contiguous store holding the bytes of the range.
  std::unique_ptr<TKVEditorData> CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) override;
  std::string ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) override;
  // The bytes of the range (clipped to the data): from the window when the
  // range lies inside it, else with one read from the stream.
  TBytes ReadBytes(const PosKVEdit& Cursor, int32_t Stop) override;
  bool RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2, int32_t Stop2) override;
  // Other is a stream window store with the same bytes (encodings are not
  // compared). Compared a window's length at a time.
  bool SameData(TKVEditorData& Other) override;
  void WriteToStream(TStream& Dest) override;
  void WriteRangeToStream(TStream& Dest, const PosKVEdit& Cursor, int32_t Stop) override;
  TGlobalMemoryHandle GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) override;

  void DropPartialChar() override;
  void DropLeadingBytes(int32_t Count) override;
  bool MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  bool MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  int32_t FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  int32_t FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  // Not offered by this store: each raises its "not yet implemented" error.
  void WriteToBase64(const TKVByteArrayWriter& Writer) override;
  void WriteToBytes(const TKVByteRangeWriter& Writer) override;
  void WriteToHexBinary(const TKVByteArrayWriter& Writer) override;
  void WriteToQuotedPrintable(const TKVByteArrayWriter& Writer) override;

 protected:
  const char16_t* ClassName() const override { return u"TKVEditorDataStreamReader"; }

 private:
  uint8_t PlaceAndRead(int32_t Offset);
  bool InsideWindow(int32_t From, int32_t To) const {
    return WindowStart >= 0 && From >= WindowStart && To <= WindowStart + WindowLength;
  }
  int32_t Clip(int32_t Offset) const { return Offset < 0 ? 0 : Offset > Size ? Size : Offset; }
  // Reads Count bytes at data offset From (inside the data) into Target,
  // from the window or the stream; bytes the stream does not deliver are zero.
  void ReadRange(int32_t From, int32_t Count, uint8_t* Target);
  // The byte at p while scanning forwards or backwards: the window moves
  // ahead of (or behind) the scan instead of around p.
  uint8_t ScanForward(int32_t p);
  uint8_t ScanBackward(int32_t p);
  bool MatchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);
  int32_t SearchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);
};

}  // namespace vtq
