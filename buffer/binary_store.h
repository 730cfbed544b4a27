#pragma once
// The byte stores: TKVEditorDataBinary is the base of every buffer that keeps
// its text as bytes in any encoding. It recognises and drops a leading
// byte-order mark, guesses the encoding of loaded bytes, reinterprets the same
// bytes in another encoding, writes with a mark, searches raw byte strings and
// hands the bytes out as Base64, hexadecimal or quoted-printable text.
// TKVEditorDataBinaryReadOnly is the base of the read-only byte stores: every
// insert and delete does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "buffer/edit_data.h"

namespace vtq {

// Receives a whole byte array (Base64, hexadecimal or quoted-printable text).
using TKVByteArrayWriter = std::function<void(const TBytes& Bytes)>;
// Receives one contiguous run of raw bytes: Bytes[Offset .. Offset + Count - 1].
using TKVByteRangeWriter = std::function<void(const TBytes& Bytes, int32_t Offset, int32_t Count)>;

class TKVEditorDataBinary : public TKVEditorData {
 public:
  // A byte-order mark was found and dropped when the bytes were loaded, or was
  // written when they were last saved.
  bool HasBOM = false;

  // --- Slots of the byte stores ---
  // Drops trailing bytes that do not make a whole unit of FixedCharBytes.
  virtual void DropPartialChar() = 0;
  // Drops the first Count bytes without telling the listener; clears Modified.
  virtual void DropLeadingBytes(int32_t Count) = 0;
  // S equals the bytes at the cursor (backwards when Stop lies before the
  // cursor); the cursor ends after the compared bytes. Only a comparison of
  // every byte of S answers True.
  virtual bool MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) = 0;
  // The same with the data's a-z compared as A-Z (S is passed in capitals).
  virtual bool MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) = 0;
  // Search for S between the cursor and Stop: forwards the match's start with
  // the cursor after it, backwards the match's end with the cursor on its
  // start; -1 when absent or stopped through AbortRequested.
  virtual int32_t FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) = 0;
  virtual int32_t FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) = 0;
  // Base64 (standard alphabet, "=" padding, no line breaks) of all bytes.
  virtual void WriteToBase64(const TKVByteArrayWriter& Writer) = 0;
  // The raw bytes, one call per contiguous run.
  virtual void WriteToBytes(const TKVByteRangeWriter& Writer) = 0;
  // Two upper-case hexadecimal digits per byte, no separators.
  virtual void WriteToHexBinary(const TKVByteArrayWriter& Writer) = 0;
  // Quoted-printable lines of at most 76 characters.
  virtual void WriteToQuotedPrintable(const TKVByteArrayWriter& Writer) = 0;

  // --- Operations of the byte stores ---
  // The slot of every buffer: this family answers with an editable block store
  // holding S in this buffer's encoding.
  std::unique_ptr<TKVEditorData> NewFromString(const std::u16string& S) override;

  // Recognises and drops a leading byte-order mark; without one the encoding
  // becomes Default. The listener is not told (the data is being loaded).
  void DetectBOM(EncodingId Default);
  // Guesses the encoding from the first 64 KiB; True when the data was taken
  // for binary (the buffer is then left in encoding 0).
  bool DetectEncoding(bool DetectBinary, bool DetectUnicode, bool DetectEscapes);
  // Reinterprets the same bytes in E (no conversion).
  void SetEncoding(EncodingId E);
  // Writes the mark of a Unicode encoding first when WithBOM is set.
  void WriteToStreamWithBOM(TStream& Stream, bool WithBOM);
  void ForgetBOM(bool Force);
  // A search without case for S from From towards To. MatchStart is the
  // search's answer and MatchEnd the cursor's offset after it.
  bool FindBytesNoCaseInRange(const std::string& S, int32_t From, int32_t To, int32_t& MatchStart,
                              int32_t& MatchEnd);
  // True for non-empty UTF-8 data without "]]>".
  bool FitsInCDATA();

 protected:
  // The name used in the "not yet implemented" errors of this store.
  virtual const char16_t* ClassName() const { return u"TKVEditorDataBinary"; }
};

class TKVEditorDataBinaryReadOnly : public TKVEditorDataBinary {
 public:
  TKVEditorDataBinaryReadOnly();

  // Fixed widths jump; UTF-32 and the variable widths step character by
  // character, so a supplementary character counts as two units, as NextChar
  // and PrevChar read it.
  void SkipChars(PosKVEdit& Cursor, int32_t Count) override;
  void BackChars(PosKVEdit& Cursor, int32_t Count) override;

  // Edits do nothing at all: no listener call, no change of Size, the cursor
  // untouched. An owned Source is freed.
  void DeleteAt(PosKVEdit& Cursor, int32_t Stop) override;
  void InsertDataAt(PosKVEdit& Cursor, TKVEditorData& Source) override;
  void InsertDataCopyAt(PosKVEdit& Cursor, TKVEditorData& Source) override;
  void InsertDataRangeAt(PosKVEdit& Cursor, TKVEditorData& Source, const PosKVEdit& SourceCursor,
                         int32_t SourceStop) override;
  void InsertDataOwnedAt(PosKVEdit& Cursor, std::unique_ptr<TKVEditorData> Source) override;
  void InsertStringAt(PosKVEdit& Cursor, const std::u16string& S) override;
  void InsertSubStringAt(PosKVEdit& Cursor, const std::u16string& S, int32_t First, int32_t Stop) override;
  void InsertBytesAt(PosKVEdit& Cursor, const TBytes& Bytes, int32_t First, int32_t Stop) override;

  // A replace on a read-only store is a programming error: it raises the
  // "not yet implemented" error and changes nothing.
  void ReplaceDataAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) override;
  void ReplaceDataCopyAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) override;
  void ReplaceDataOwnedAt(PosKVEdit& Cursor, int32_t Stop, std::unique_ptr<TKVEditorData> Source) override;
  void ReplaceStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S) override;
  void ReplaceSubStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S, int32_t First,
                          int32_t Stop2) override;
  void ReplaceBytesAt(PosKVEdit& Cursor, int32_t Stop, const TBytes& Bytes, int32_t First, int32_t Stop2) override;

 protected:
  const char16_t* ClassName() const override { return u"TKVEditorDataBinaryReadOnly"; }
};

// Base64 text (standard alphabet, "=" padding, no line breaks) of Count bytes.
TBytes EncodeBase64(const uint8_t* Bytes, size_t Count);
// Two upper-case hexadecimal digits per byte.
TBytes EncodeHexBinary(const uint8_t* Bytes, size_t Count);

// A text's bytes as a sequence of runs (a store's blocks): calls Visit with
// each run in order.
using TKVByteRunVisitor = std::function<void(const uint8_t* Bytes, int32_t Count)>;
using TKVByteRuns = std::function<void(const TKVByteRunVisitor& Visit)>;

// The encoded writers of the byte stores, over the runs of a text. The text
// they write does not depend on where runs end. Base64 and hexadecimal call
// the writer once per run that completes encoded text (the padding goes with
// the last); quoted-printable once per line. Prefix (a byte-order mark) is
// written before the runs, escaped.
void WriteRunsAsBase64(const TKVByteRuns& Runs, const TKVByteArrayWriter& Writer);
void WriteRunsAsHexBinary(const TKVByteRuns& Runs, const TKVByteArrayWriter& Writer);
void WriteRunsAsQuotedPrintable(const TKVByteRuns& Runs, const TBytes& Prefix, const TKVByteArrayWriter& Writer);

}  // namespace vtq
