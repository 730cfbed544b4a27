#pragma once
// The abstract text buffer. A TKVEditorData holds the bytes of one text in the
// text's own encoding and gives character-level access to them through
// PosKVEdit cursors. It reports every change to at most one listener
// (IKVLinearEditor) and pauses the background threads attached to it
// (TThreadKVEditData, buffer/edit_data_threads.h) while it changes.
//
// Offsets, lengths and sizes are signed 32-bit byte counts in the buffer's
// encoding; a character is one UTF-16 unit decoded at the cursor. A range is a
// cursor and a stop offset; the stop may lie before the cursor where an
// operation reads backwards.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/exception.h"
#include "platform/global_memory.h"
#include "platform/streams.h"
#include "platform/threads.h"
#include "text/case_conversion.h"
#include "text/encoding_id.h"
#include "text/line_breaks.h"

namespace vtq {

class TKVDataBuffer;  // one block of the block stores
class TKVEditorData;
class TThreadKVEditData;

VTQ_DECLARE_EXCEPTION(EKVEditorDataError, Exception);

using TBytes = std::vector<uint8_t>;

// A cursor: a byte offset, and for the block stores the block that holds it.
struct PosKVEdit {
  int32_t Offset = 0;
  int32_t BlockOffset = 0;
  TKVDataBuffer* Block = nullptr;
};

struct RangePosKVEdit {
  PosKVEdit StartPos;
  PosKVEdit EndPos;
  // The pair with its cursors exchanged when EndPos lies before StartPos.
  RangePosKVEdit Ordered() const;
};

using PosKVEditArray = std::vector<PosKVEdit>;
using IntKVEditArray = std::vector<int32_t>;

// The listener of a buffer: the one editor told about its changes. Buffers
// handed over as std::unique_ptr belong to the listener afterwards; the one
// given to DataAppended is only lent for the call.
class IKVLinearEditor {
 public:
  virtual ~IKVLinearEditor() = default;
  virtual bool RefreshQuery() = 0;
  virtual void DataChanged() = 0;
  virtual void DataLoaded() = 0;
  virtual bool DeleteKeepsData() = 0;
  virtual void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) = 0;
  virtual bool InsertKeepsData() = 0;
  virtual void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) = 0;
  virtual void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed,
                            std::unique_ptr<TKVEditorData> Inserted, int32_t RemovedLength,
                            int32_t InsertedLength) = 0;
  virtual void DataAppended(TKVEditorData* Inserted, int32_t Length) = 0;
  virtual void TerminateThreads() = 0;
};

// The threads attached to one buffer, under the list's own re-entrant lock.
struct TThreadKVEditDataList {
  TCriticalSection Lock;
  std::vector<TThreadKVEditData*> Items;
};

class TKVEditorData {
 public:
  TKVEditorData();
  TKVEditorData(const TKVEditorData&) = delete;
  TKVEditorData& operator=(const TKVEditorData&) = delete;
  virtual ~TKVEditorData();

  // --- Fields ---
  EncodingId Encoding = encBytes;
  int32_t MinCharBytes = 0;  // 0 until SetupEncoding ran
  int32_t MaxCharBytes = 0;
  int32_t FixedCharBytes = 0;
  // Byte length of each line-break kind, indexed by TKVEditorLineBreakStyle.
  std::array<int32_t, 9> LineBreakLengths{};
  IKVLinearEditor* Listener = nullptr;  // not owned
  bool Modified = false;
  bool ReadOnly = false;
  std::atomic<bool> AbortRequested{false};
  int32_t Size = 0;
  bool Appending = false;
  // Attached threads; created by the first thread that attaches.
  std::atomic<TThreadKVEditDataList*> Threads{nullptr};
  // Open BeginModify calls.
  std::atomic<int32_t> ModifyLevel{0};

  // True when every character read is one UTF-16 unit of FixedCharBytes
  // bytes, so offsets and character counts convert by arithmetic. UTF-32 has a
  // fixed width but reads a supplementary character as two units of one
  // four-byte unit.
  bool HasFixedUnits() const { return FixedCharBytes > 0 && !IsUtf32Encoding(Encoding); }
  // The fewest bytes one UTF-16 unit read from this data takes (at least 1).
  int32_t MinUnitBytes() const { return HasFixedUnits() || MinCharBytes < 4 ? std::max(MinCharBytes, 1) : 2; }

  // --- Virtual operations ---
  virtual bool HasChangedOnDisk();
  // Drops the whole content; the base stops and frees every attached thread.
  virtual void ClearData();
  // Waits until every byte of a load is in (a store may read the rest of a
  // large file in the background); raises the error of a read that failed.
  // Every change waits for it first (BeginModify).
  virtual void AwaitWholeData() {}
  virtual bool IsValidPos(const PosKVEdit& Cursor);
  virtual bool IsValidCursor(const PosKVEdit& Cursor);
  virtual bool IsValidOffset(int32_t Offset);
  virtual std::unique_ptr<TKVEditorData> NewFromString(const std::u16string& S) = 0;
  virtual void LocatePos(PosKVEdit& Cursor) = 0;
  virtual void RelocatePos(PosKVEdit& Cursor) = 0;
  virtual char16_t NextChar(PosKVEdit& Cursor) = 0;
  virtual void SkipChars(PosKVEdit& Cursor, int32_t Count) = 0;
  virtual char16_t PrevChar(PosKVEdit& Cursor) = 0;
  virtual void BackChars(PosKVEdit& Cursor, int32_t Count) = 0;
  virtual bool NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) = 0;
  virtual bool PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) = 0;
  virtual void AlignPos(PosKVEdit& Cursor, bool Forward) = 0;
  virtual void DeleteAt(PosKVEdit& Cursor, int32_t Stop) = 0;
  // The insert and replace forms taking a Source by reference never take it
  // over: a listener that keeps inserted data receives a buffer of its own.
  // The Owned forms take Source over and hand it on or free it.
  virtual void InsertDataAt(PosKVEdit& Cursor, TKVEditorData& Source) = 0;
  virtual void InsertDataCopyAt(PosKVEdit& Cursor, TKVEditorData& Source) = 0;
  virtual void InsertDataRangeAt(PosKVEdit& Cursor, TKVEditorData& Source, const PosKVEdit& SourceCursor,
                                 int32_t SourceStop) = 0;
  virtual void InsertDataOwnedAt(PosKVEdit& Cursor, std::unique_ptr<TKVEditorData> Source) = 0;
  virtual void InsertStringAt(PosKVEdit& Cursor, const std::u16string& S) = 0;
  // Characters First..Stop-1 of S, counted from 1.
  virtual void InsertSubStringAt(PosKVEdit& Cursor, const std::u16string& S, int32_t First, int32_t Stop) = 0;
  // Bytes First..Stop-1 of Bytes (counted from 0), already in Encoding.
  virtual void InsertBytesAt(PosKVEdit& Cursor, const TBytes& Bytes, int32_t First, int32_t Stop) = 0;
  virtual void ReplaceDataAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) = 0;
  virtual void ReplaceDataCopyAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) = 0;
  virtual void ReplaceDataOwnedAt(PosKVEdit& Cursor, int32_t Stop, std::unique_ptr<TKVEditorData> Source) = 0;
  virtual void ReplaceStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S) = 0;
  virtual void ReplaceSubStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S, int32_t First,
                                  int32_t Stop2) = 0;
  virtual void ReplaceBytesAt(PosKVEdit& Cursor, int32_t Stop, const TBytes& Bytes, int32_t First,
                              int32_t Stop2) = 0;
  // One undo or redo step; Removed and Inserted may each be nullptr.
  virtual void ApplyEditAt(PosKVEdit& Cursor, TKVEditorData* Removed, TKVEditorData* Inserted);
  virtual std::unique_ptr<TKVEditorData> CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) = 0;
  virtual std::u16string ReadText(const PosKVEdit& Cursor, int32_t Stop);
  virtual std::u16string GetAllText();
  virtual TCaseStyle DetectCaseStyle(TCaseMode Mode);
  virtual std::u16string GetCaseConvertedText(TCaseStyle Style, TCaseMode Mode);
  virtual std::u16string GetCaseChangedText(TCaseConversion Conversion, TCaseMode Mode);
  // The range converted to Target; a supplementary character stays one
  // character (one code point in UTF-8 and UTF-32, one "?" where Target
  // cannot hold it, with ConversionLost set).
  virtual std::string ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target);
  virtual TBytes ReadBytes(const PosKVEdit& Cursor, int32_t Stop) = 0;
  virtual bool RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2, int32_t Stop2) = 0;
  virtual bool SameData(TKVEditorData& Other) = 0;
  virtual void ChangeCaseAt(PosKVEdit& Cursor, int32_t Stop, TCaseConversion Conversion, TCaseMode Mode);
  virtual void RefreshFileDate();
  virtual void WriteToStream(TStream& Stream) = 0;
  virtual void WriteRangeToStream(TStream& Stream, const PosKVEdit& Cursor, int32_t Stop) = 0;
  virtual TGlobalMemoryHandle GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) = 0;
  // The private clipboard format of this kind of data; below 16 means none.
  virtual int32_t ClipboardFormat() const { return -1; }
  virtual bool OffersRawEditorData() const { return false; }

  // --- Operations built on the virtual ones ---
  // A cursor at Offset (LocatePos done).
  PosKVEdit PosAt(int32_t Offset);

  void AppendData(TKVEditorData& Source);
  void AppendDataCopy(TKVEditorData& Source);
  void AppendDataOwned(std::unique_ptr<TKVEditorData> Source);
  void AppendDataRange(TKVEditorData& Source, int32_t From, int32_t Stop);
  void AppendDataRangeFrom(TKVEditorData& Source, const PosKVEdit& SourceCursor, int32_t SourceStop);
  void AppendDataUnmodified(TKVEditorData& Source);
  void AppendDataRangeUnmodified(TKVEditorData& Source, const PosKVEdit& SourceCursor, int32_t SourceStop);
  void AppendString(const std::u16string& S);
  void AppendSubString(const std::u16string& S, int32_t First, int32_t Stop);
  void InsertData(int32_t Offset, TKVEditorData& Source);
  void InsertDataCopy(int32_t Offset, TKVEditorData& Source);
  void InsertDataOwned(int32_t Offset, std::unique_ptr<TKVEditorData> Source);
  void InsertDataRange(PosKVEdit& Cursor, TKVEditorData& Source, int32_t From, int32_t To);
  void InsertString(int32_t Offset, const std::u16string& S);
  void InsertBytes(int32_t Offset, const TBytes& Bytes);
  // Inserts a byte string of the given encoding, converted into this buffer's
  // encoding: the bytes are wrapped in an editable buffer of their own
  // encoding, which the listener may keep.
  void InsertAnsiStringAt(PosKVEdit& Cursor, const std::string& S, EncodingId SEncoding);
  void InsertAnsiString(int32_t Offset, const std::string& S, EncodingId SEncoding);
  void AppendAnsiString(const std::string& S, EncodingId SEncoding);
  void Delete(int32_t From, int32_t To);
  void ReplaceData(int32_t From, int32_t To, TKVEditorData& Source);
  void ReplaceDataOwned(int32_t From, int32_t To, std::unique_ptr<TKVEditorData> Source);
  void ReplaceString(int32_t From, int32_t To, const std::u16string& S);
  void ReplaceBytes(int32_t From, int32_t To, const TBytes& Bytes);
  std::u16string GetText(int32_t From, int32_t To);
  TBytes GetBytes(int32_t From, int32_t To);
  std::unique_ptr<TKVEditorData> CopyRange(int32_t From, int32_t To);
  std::string GetAnsiText(int32_t From, int32_t To, EncodingId Target);
  std::string GetSystemAnsiText(const PosKVEdit& Cursor, int32_t Stop);
  std::string GetAllAnsiText(EncodingId Target);
  uint8_t NextByte(PosKVEdit& Cursor);
  int32_t CountChars(int32_t From, int32_t To);
  int32_t CountCharsFromPos(PosKVEdit& Cursor, int32_t Stop);
  int32_t CountLineBreaks(int32_t From, int32_t To);
  // Rewrites every CR and LF to lbCRLF, lbLF or lbCR through the store's own
  // edit operations (each reported); any other style changes nothing. Where
  // the CRs and LFs are is read in bulk a batch at a time (TCharReader) in
  // the encodings whose edits cannot change how the rest of the text reads;
  // ConvertLineBreaksByChars reads every character with NextChar between the
  // edits (the reference the bulk form is tested against).
  void ConvertLineBreaks(TKVEditorLineBreakStyle Style);
  void ConvertLineBreaksByChars(TKVEditorLineBreakStyle Style);
  void Clear();
  void SetupEncoding();

  // --- Searching, comparing, case and numbers ---
  // Where a Mode is taken only the buffer's characters are folded
  // (FoldCaseChar); S comes already folded under the same mode.
  // Knuth-Morris-Pratt search from the cursor towards Limit (backwards when
  // Limit lies before it). Found: the cursor stands at the far end of the
  // match and the answer is the near end (forwards the start, backwards the
  // end). -1 when absent or stopped through AbortSearch. An empty S is found
  // at the cursor.
  int32_t FindText(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode);
  bool FindTextInRange(const std::u16string& S, int32_t From, int32_t To, int32_t& MatchStart, int32_t& MatchEnd,
                       TCaseMode Mode);
  bool MatchTextAt(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode);
  bool EqualsText(const std::u16string& S, TCaseMode Mode);
  // The whole range of B equals the characters of A from CursorA, which is
  // left after the compared characters.
  static bool MatchDataRanges(TKVEditorData& A, PosKVEdit& CursorA, int32_t LimitA, TKVEditorData& B,
                              const PosKVEdit& CursorB, int32_t LimitB, TCaseMode Mode);
  bool FindChar(char16_t Ch, PosKVEdit& Cursor, int32_t Limit);
  TCaseStyle DetectCaseStyleAt(const PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode);
  std::u16string GetCaseChangedRange(const PosKVEdit& Cursor, int32_t Stop, TCaseConversion Conversion,
                                     TCaseMode Mode);
  void InsertCaseConvertedAt(PosKVEdit& Cursor, const std::u16string& S, TCaseStyle Style, TCaseMode Mode);
  // Numbers written from the cursor up to Limit; the cursor does not move.
  // Values are 32-bit and wrap around. The forms without Try do not check
  // their digits.
  int32_t ReadHex(const PosKVEdit& Cursor, int32_t Limit);
  int32_t ReadDecimal(const PosKVEdit& Cursor, int32_t Limit);
  int32_t ReadOctal(const PosKVEdit& Cursor, int32_t Limit);
  int32_t ReadSignedDecimal(const PosKVEdit& Cursor, int32_t Limit);
  bool TryReadHex(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value);
  bool TryReadDecimal(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value);
  bool TryReadOctal(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value);
  bool TryReadSignedDecimal(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value);

  // The change protocol (see buffer/edit_data_threads.h).
  void BeginModify(int32_t Position);
  void EndModify(int32_t Delta);
  void AbortSearch() { AbortRequested.store(true); }

 protected:
  // Stops and frees every attached thread (the base ClearData). A store's
  // destructor calls it before it frees its bytes.
  void StopThreads();
  // The clipboard block of the data: Kind 1 a 4-byte header (3, Encoding,
  // Flag1, Flag2) and the bytes; otherwise the bytes and one NUL character of
  // the encoding (at least one byte). FillBytes writes the Size bytes.
  TGlobalMemoryHandle MakeGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2,
                                       const std::function<void(uint8_t* Bytes)>& FillBytes);
  // Raises the error of an operation this store does not offer.
  [[noreturn]] static void NotImplemented(const char16_t* className, const char16_t* operation);

 private:
  // One step of ConvertLineBreaks: the character at Cursor, rewritten where
  // it is a CR or an LF; Cursor goes on after it. False when it cannot move.
  bool ConvertLineBreakAt(PosKVEdit& Cursor, TKVEditorLineBreakStyle Style);
  friend class TThreadKVEditData;
  // The thread running the open change, and how many holds of the thread
  // list's lock it owes to the EndModify calls still to come.
  std::atomic<std::thread::id> modify_thread_{};
  int32_t modify_locks_ = 0;
};

// One change of a buffer: BeginModify now, EndModify with Delta when the scope
// ends, also through an exception. FollowSize makes the delta the change of
// the buffer's Size since the scope began.
class TModifyScope {
 public:
  TModifyScope(TKVEditorData& Data, int32_t Position, int32_t Delta = 0)
      : Delta(Delta), data_(Data), size_before_(Data.Size) {
    data_.BeginModify(Position);
  }
  TModifyScope(const TModifyScope&) = delete;
  TModifyScope& operator=(const TModifyScope&) = delete;
  ~TModifyScope() { data_.EndModify(follow_size_ ? data_.Size - size_before_ : Delta); }
  void FollowSize() { follow_size_ = true; }

  int32_t Delta;

 private:
  TKVEditorData& data_;
  const int32_t size_before_;
  bool follow_size_ = false;
};

// Sets Data's AbortRequested; nothing for nullptr. Callable from any thread.
void AbortSearch(TKVEditorData* Data);

}  // namespace vtq
