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

#include "buffer/window_store.h"

namespace vtq {

class TKVEditorDataStreamReader : public TKVEditorDataWindowed {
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
  // The window's bytes: WindowSize, or the data's size when it is smaller
  // (a small document does not take a megabyte for each reader).
  const int32_t WindowCapacity;
  // WindowCapacity bytes. A span the window was handed out as shares them; while
  // it does, the next window is loaded into SpareWindow (or new memory) and
  // the held bytes become the spare.
  std::shared_ptr<uint8_t[]> Window;
  std::shared_ptr<uint8_t[]> SpareWindow;
  TStream* Stream = nullptr;          // nullptr after ClearData
  bool OwnsStream = false;
  int32_t StreamStart = 0;  // stream position of data offset 0
  // (WindowStart, WindowLength: the data offset of Window[0], -1 when no
  // window is loaded, and the valid bytes in Window.)

  // Loads the window at a data offset (whole, never shifted). When the stream
  // fails the window is left empty and the error goes on.
  virtual void LoadWindow(int32_t Offset);

  // --- Overridden operations ---
  // (The reading routines come from TKVEditorDataWindowed. A range is read
  // from the window when it lies inside it, else with one read from the
  // stream, without moving the window.)
  void ClearData() override;
  void AlignPos(PosKVEdit& Cursor, bool Forward) override;
  // Other is a stream window store with the same bytes (encodings are not
  // compared). Compared a window's length at a time.
  bool SameData(TKVEditorData& Other) override;
  void WriteToStream(TStream& Dest) override;
  void WriteRangeToStream(TStream& Dest, const PosKVEdit& Cursor, int32_t Stop) override;
  TGlobalMemoryHandle GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) override;

  void DropPartialChar() override;
  void DropLeadingBytes(int32_t Count) override;
  // Not offered by this store: each raises its "not yet implemented" error.
  void WriteToBase64(const TKVByteArrayWriter& Writer) override;
  void WriteToBytes(const TKVByteRangeWriter& Writer) override;
  void WriteToHexBinary(const TKVByteArrayWriter& Writer) override;
  void WriteToQuotedPrintable(const TKVByteArrayWriter& Writer) override;

 protected:
  const char16_t* ClassName() const override { return u"TKVEditorDataStreamReader"; }
  // A share of the window's buffer: the window moves into other memory
  // while it is held.
  std::shared_ptr<const void> HoldWindow() override { return Window; }
  // A byte before the window loads the window that ends with it, a byte
  // after it the window that starts with it.
  uint8_t PlaceAndRead(int32_t Offset) override;
  // From the window or the stream; bytes the stream does not deliver are zero.
  void ReadRange(int32_t From, int32_t Count, uint8_t* Target) override;
  // A scan loads the window ahead of (or behind) itself instead of around
  // the byte it reads.
  void BeginScan(int32_t Pos, bool Forward) override;
  uint8_t ScanMiss(int32_t P, bool Forward) override;

 private:
  bool InsideWindow(int32_t From, int32_t To) const {
    return WindowStart >= 0 && From >= WindowStart && To <= WindowStart + WindowLength;
  }
};

}  // namespace vtq
