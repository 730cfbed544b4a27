#pragma once
// TKVEditorDataBuffered: the editable text buffer. Its bytes live in a doubly
// linked list of blocks (TKVDataBuffer, buffer/block_list.h) of at most 64 KiB
// each; blocks either own their bytes or stand for a range of a source stream
// that is read on demand through the process-wide block cache. Edits touch at
// most a few blocks; whole blocks of another buffer are moved or shared
// instead of copied where possible.
//
// Constructors and clipboard memory: buffer/buffer_factory.cpp. In-place
// conversion between encodings: buffer/encoding_conversion.cpp.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/binary_store.h"
#include "buffer/block_list.h"
#include "buffer/byte_span.h"
#include "buffer/edit_data.h"
#include "platform/global_memory.h"
#include "platform/streams.h"

namespace vtq {

class TKVEditorDataBigBuffer;

// Moves a block and an offset into it forward over the blocks that end at or
// before the offset, so that the offset lies inside its block, or at the end
// of the last block: the one form of a cursor in the block stores.
inline void CanonicalCursor(TKVDataBuffer*& Block, int32_t& BlockOffset) {
  while (Block && BlockOffset >= Block->Length && Block->Next) {
    BlockOffset -= Block->Length;
    Block = Block->Next;
  }
}
class TConversionSource;

// Byte arrays a reader holds while it reads file blocks (a short ring: a
// decoder never looks further than a few blocks ahead or behind). The ring
// lives in the object, so a reader costs no allocation; a block already held
// last is not held twice.
struct TBlockPins {
  std::array<TBlockBytes, 16> Ring;
  uint32_t Next = 0;
  const uint8_t* Keep(const TBlockBytes& b) {
    const uint8_t* p = b.get();
    if (Next > 0 && Ring[(Next - 1) % 16].get() == p) return p;
    Ring[Next++ % 16] = b;
    return p;
  }
};

class TKVEditorDataBuffered : public TKVEditorDataBinary {
 public:
  // Create: empty, no block, Encoding 6 (UTF-16LE).
  TKVEditorDataBuffered();
  ~TKVEditorDataBuffered() override;

  // --- Block list and source stream ---
  TStream* Stream = nullptr;   // source of the file blocks
  bool RandomAccess = false;   // file blocks are read by seeking to them
  bool OwnsStream = false;     // the stream is freed when let go
  TKVDataBuffer* First = nullptr;
  TKVDataBuffer* Last = nullptr;
  // The data object whose stream this one borrows; nullptr when none.
  TKVEditorDataBuffered* StreamOwner = nullptr;
  // Lazy copies that borrow this object's stream.
  std::vector<TKVEditorDataBuffered*> StreamSharers;

  // --- Constructors (buffer/buffer_factory.cpp) ---
  // Bytes Start..Stop-1; a leading byte-order mark chooses the encoding unless
  // Encoding is 0.
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromBytes(const uint8_t* Bytes, int32_t Start, int32_t Stop,
                                                                EncodingId Encoding);
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromBytes(const TBytes& Bytes, int32_t Start, int32_t Stop,
                                                                EncodingId Encoding);
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromAnsiString(const std::string& S, EncodingId Encoding);
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromString(const std::u16string& S, EncodingId Encoding);
  // Characters Start..Stop-1 (counted from 1) of S, encoded in Encoding.
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromSubString(const std::u16string& S, int32_t Start,
                                                                    int32_t Stop, EncodingId Encoding);
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromData(TKVEditorData& Source, EncodingId Encoding);
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromDataOffsets(TKVEditorData& Source, int32_t StartOffset,
                                                                      int32_t StopOffset, EncodingId Encoding);
  // The characters of Source from Cursor up to Stop, converted to Encoding
  // (one of the buffer encodings other than 0).
  static std::unique_ptr<TKVEditorDataBuffered> CreateFromDataRange(TKVEditorData& Source, const PosKVEdit& Cursor,
                                                                    int32_t Stop, EncodingId Encoding);

  // --- In-place conversion (buffer/encoding_conversion.cpp) ---
  // Re-encodes the whole content from From (the encoding the bytes are in) to
  // To (a buffer encoding other than 0).
  void ConvertEncoding(EncodingId From, EncodingId To);

  // --- Block list operations ---
  void LocatePos(PosKVEdit& Cursor) override;
  void RelocatePos(PosKVEdit& Cursor) override;
  // Steps back one byte and returns it; Cursor.Offset must be above 0.
  uint8_t PrevByte(PosKVEdit& Cursor);
  // Returns the byte at the cursor and steps over it; below Size only.
  uint8_t ReadNextByte(PosKVEdit& Cursor);
  // The byte at the cursor when it lies in 80-BF (stepping over it), else 0.
  uint8_t ReadContinuationByte(PosKVEdit& Cursor);
  // Makes Stream the source of every block (after the data was written to it).
  void BindToStream(TStream* NewStream, bool Cache, bool OwnsNewStream, int32_t BaseOffset);
  // Lets the source stream go; with LoadAll every block is read first.
  // Without, answers whether some block's bytes are only in the stream.
  bool ReleaseStream(bool LoadAll);
  // Another stream holding the same bytes takes the source stream's place.
  void ReplaceStream(TStream* NewStream, bool OwnsNewStream);
  // Loads a block as a reader (Cache) or as a writer.
  void LoadForReading(TKVDataBuffer* Block) { Block->LoadBlock(Stream, RandomAccess, true); }
  void LoadForWriting(TKVDataBuffer* Block) { Block->LoadBlock(Stream, RandomAccess, false); }
  // The bytes of a block for reading, pinned in Pins when it is a file block.
  const uint8_t* ReadableBytes(TKVDataBuffer* Block, TBlockPins& Pins);

  // --- Slots of TKVEditorData ---
  std::unique_ptr<TKVEditorData> NewFromString(const std::u16string& S) override;
  void ClearData() override;
  bool IsValidPos(const PosKVEdit& Cursor) override;
  char16_t NextChar(PosKVEdit& Cursor) override;
  void SkipChars(PosKVEdit& Cursor, int32_t Count) override;
  char16_t PrevChar(PosKVEdit& Cursor) override;
  void BackChars(PosKVEdit& Cursor, int32_t Count) override;
  bool NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  bool PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  // The bytes of the block that holds the cursor's offset (the cursor's own
  // block when it holds it); a file block's bytes are kept in the span.
  bool SpanAt(const PosKVEdit& Cursor, TByteSpan& Span);
  void AlignPos(PosKVEdit& Cursor, bool Forward) override;
  void DeleteAt(PosKVEdit& Cursor, int32_t Stop) override;
  void InsertDataAt(PosKVEdit& Cursor, TKVEditorData& Source) override;
  void InsertDataCopyAt(PosKVEdit& Cursor, TKVEditorData& Source) override;
  void InsertDataRangeAt(PosKVEdit& Cursor, TKVEditorData& Source, const PosKVEdit& SourceCursor,
                         int32_t SourceStop) override;
  void InsertDataOwnedAt(PosKVEdit& Cursor, std::unique_ptr<TKVEditorData> Source) override;
  void InsertStringAt(PosKVEdit& Cursor, const std::u16string& S) override;
  void InsertSubStringAt(PosKVEdit& Cursor, const std::u16string& S, int32_t Start, int32_t Stop) override;
  void InsertBytesAt(PosKVEdit& Cursor, const TBytes& Bytes, int32_t Start, int32_t Stop) override;
  void ReplaceDataAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) override;
  void ReplaceDataCopyAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) override;
  void ReplaceDataOwnedAt(PosKVEdit& Cursor, int32_t Stop, std::unique_ptr<TKVEditorData> Source) override;
  void ReplaceStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S) override;
  void ReplaceSubStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S, int32_t Start,
                          int32_t Stop2) override;
  void ReplaceBytesAt(PosKVEdit& Cursor, int32_t Stop, const TBytes& Bytes, int32_t Start, int32_t Stop2) override;
  std::unique_ptr<TKVEditorData> CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) override;
  // The range as a byte string in Target (converted when both encodings are
  // set and differ).
  std::string ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) override;
  TBytes ReadBytes(const PosKVEdit& Cursor, int32_t Stop) override;
  bool RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2, int32_t Stop2) override;
  bool SameData(TKVEditorData& Other) override;
  void WriteToStream(TStream& Target) override;
  void WriteRangeToStream(TStream& Target, const PosKVEdit& Cursor, int32_t Stop) override;
  TGlobalMemoryHandle GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) override;

  // --- Slots of the byte stores ---
  void DropPartialChar() override;
  void DropLeadingBytes(int32_t Count) override;
  bool MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  bool MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  int32_t FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  int32_t FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) override;
  void WriteToBase64(const TKVByteArrayWriter& Writer) override;
  void WriteToBytes(const TKVByteRangeWriter& Writer) override;
  void WriteToHexBinary(const TKVByteArrayWriter& Writer) override;
  void WriteToQuotedPrintable(const TKVByteArrayWriter& Writer) override;
  // The blocks that hold bytes, in order, for the encoded writers.
  TKVByteRuns BlockRuns();

  // --- Own operations ---
  // Replaces the content by the stream's bytes from its position on. Keep:
  // the blocks stay in the stream (read on demand) and the stream is kept.
  // Without Keep, a stream the store owns of BackgroundReadFrom bytes or more
  // is read up to its first megabyte at once and then on in the background
  // (a thread that owns the stream from then on): a block it has not reached
  // yet waits in Data(), and every change, save and block move waits for
  // the whole read (AwaitWholeData).
  virtual void LoadFromStream(TStream* Source, bool Keep, bool RandomAccessStream, bool OwnsSource,
                              EncodingId Encoding);
  static inline int32_t BackgroundReadFrom = 2 << 20;
  static constexpr int32_t FirstReadBytes = 1 << 20;
  // A read that failed makes the store read-only (its tail reads as zeros
  // and must never be saved over the file) and is raised again on each call.
  void AwaitWholeData() override;
  // Writes the data (with a byte-order mark when asked); Rebind binds the
  // blocks to the written stream.
  void SaveToStream(TStream* Target, bool WriteBOM, bool Rebind, bool Cache, bool OwnsTarget);
  // Empties the data without telling the listener, keeping one empty block.
  void ClearBuffers();

  // Building blocks of the edits (no listener calls, no change protocol).
  void InsertRawBytesAt(PosKVEdit& Cursor, const uint8_t* Bytes, int32_t Count);
  // Removes Stop - Cursor.Offset bytes at the cursor; with Collect, the
  // removed bytes go into a new object that is returned.
  std::unique_ptr<TKVEditorDataBuffered> RemoveRange(PosKVEdit& Cursor, int32_t Stop, bool Collect);
  // Inserts Source's blocks; Owned: Source's blocks are moved out of it.
  void InsertBlocksRaw(PosKVEdit& Cursor, TKVEditorDataBuffered& Source, bool Owned);

  // Invariant checks for tests: start offsets, lengths, links, Size.
  bool CheckBlocks(std::string* Problem = nullptr) const;
  int32_t BlockCount() const;

 protected:
  const char16_t* ClassName() const override { return u"TKVEditorDataBuffered"; }

 private:
  friend struct TBlockReader;
  // The bytes of the cursor's block when the characters next to the cursor
  // can be decoded from them alone (the cursor lies far enough inside the
  // block and the encoding's decoder looks only a few bytes away); nil else.
  const uint8_t* SpanBytes(const PosKVEdit& Cursor);
  template <bool Forward>
  void StepChars(PosKVEdit& Cursor, int32_t Count);
  // Places bytes by the placement rules; Utf16 keeps every block's share of a
  // run of code units even.
  void PlaceBytes(PosKVEdit& Cursor, const uint8_t* Bytes, int32_t Count, bool Utf16);
  // Where PlaceBytes is: the block and the offset in it where the next bytes
  // go, the bytes still to place, and the first block whose start offsets
  // change. Least is the smallest share a block takes (2 for UTF-16 units).
  // The rules, rule 0 once and then the first that applies until every byte
  // is placed:
  //   0. At a block's start, the free room of the block before it comes first
  //      (the place moves to that block's end).
  //   1. Past the last block: a new block after it takes up to 64 KiB.
  //   2, 3. The block has the room, or can grow to 64 KiB with all of them:
  //      the bytes go in here, and placing ends.
  //   4. At the block's end: its free room is filled, and placing goes on at
  //      the start of the next block.
  //   5. At the block's start: a new block in front of it takes up to 64 KiB.
  //   6. The block before has room for the head (the bytes before the place):
  //      the head moves there and the new bytes take its place.
  //   7. The block after has room for the tail: the tail moves there and the
  //      new bytes fill this block from the place.
  //   8. Otherwise the block is split at the place and the rules run again.
  struct TPlacement {
    TKVDataBuffer* Block;
    int32_t At;
    const uint8_t* Src;
    int32_t Left;
    TKVDataBuffer* RenumberFrom;
    int32_t Least;
    bool Utf16;
  };
  void PlaceInRoomBefore(TPlacement& p);        // rule 0
  void PlaceAfterLast(TPlacement& p);           // rule 1
  bool PlaceWithin(TPlacement& p);              // rules 2 and 3; true when done
  void FillRoomAndMoveOn(TPlacement& p);        // rule 4
  void PlaceInNewBlockBefore(TPlacement& p);    // rule 5
  bool MoveHeadToPrevious(TPlacement& p);       // rule 6; true when bytes went in
  bool MoveTailToNext(TPlacement& p);           // rule 7; true when it applied
  void SplitAtPlacement(TPlacement& p);         // rule 8
  // The four ways ConvertEncoding rewrites the blocks
  // (buffer/encoding_conversion.cpp).
  void SwapUnitBytes(int32_t Width);
  void RecodeBytesInPlace(EncodingId From, EncodingId To);
  void ConvertToOneByteInPlace(TConversionSource& Source, EncodingId To);
  void ConvertIntoNewChain(TConversionSource& Source, EncodingId To);
  // Start offsets from Block (or First) on; Last and Size follow.
  void Renumber(TKVDataBuffer* From);
  void FreeAllBlocks();
  // The load's background read (block_store.cpp), and its end without
  // waiting for the rest: blocks it did not reach read as zeros.
  struct TBackgroundRead;
  std::unique_ptr<TBackgroundRead> backgroundRead_;
  void StopBackgroundRead();
  // The thread: Total - From bytes of Source into Base + From on, releasing
  // Blocks (those from From on) chunk by chunk.
  static void ReadRest(TStream* Source, bool OwnsSource, uint8_t* Base, int64_t From, int64_t Total,
                       std::vector<TKVDataBuffer*> Blocks, TBackgroundRead* R);
  void AppendMemoryBytes(const uint8_t* Bytes, int32_t Count, int32_t BlockCapacity);
  bool SameStreamAs(const TKVEditorDataBuffered& Other) const;
  bool Keeps() { return Listener && Listener->InsertKeepsData(); }
  // Inserts the buffered Source: Owned moves its blocks, Handed says the
  // listener takes Source (then it arrives as an object of its own).
  void InsertBlocksAt(PosKVEdit& Cursor, TKVEditorDataBuffered* Source, bool Owned,
                      std::unique_ptr<TKVEditorData> Handed);
  void InsertRawReported(PosKVEdit& Cursor, const uint8_t* Bytes, int32_t Count,
                         std::unique_ptr<TKVEditorData> Inserted, TKVEditorData* Lent);
  void ReplaceBlocksAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorDataBuffered& Source, bool SourceOwnedByUs,
                       std::unique_ptr<TKVEditorData> Handed);
  void LeaveStream();
  // The range from Cursor to Stop clipped to the data, as a cursor at its
  // start (returned) and its end (Stop): a backward range is read forwards.
  PosKVEdit OrderedRange(const PosKVEdit& Cursor, int32_t& Stop);
  // f(block, offset in the block, count) for each block's share of the
  // range, in order, with no byte read.
  template <class F>
  void ForEachBlockRun(const PosKVEdit& Cursor, int32_t Stop, F&& f);
  // f(bytes, count) for each block's share of the range, in order.
  template <class F>
  void ForEachRun(const PosKVEdit& Cursor, int32_t Stop, F&& f);
  int32_t FindBytesImpl(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);
  bool MatchBytesImpl(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase);
};

// A new object of a block-store class holding the data of a private-form
// clipboard block (a length byte H, the encoding, two flags, then the bytes),
// or nullptr for a malformed or empty block.
using TBufferedFactory = std::function<std::unique_ptr<TKVEditorDataBuffered>()>;
std::unique_ptr<TKVEditorDataBuffered> EditorDataFromGlobalMemory(TGlobalMemory* Memory, uint8_t& Flag1,
                                                                  uint8_t& Flag2,
                                                                  const TBufferedFactory& DataClass = nullptr);
// Every byte of a clipboard block in Encoding (no header), or nullptr when empty.
std::unique_ptr<TKVEditorDataBuffered> EditorDataFromRawGlobalMemory(TGlobalMemory* Memory, EncodingId Encoding);

}  // namespace vtq
