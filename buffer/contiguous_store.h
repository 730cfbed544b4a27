#pragma once
// TKVEditorDataBigBuffer: the read-only text buffer over one contiguous byte
// array in memory, in the buffer's own encoding. It is the light container for
// text that is only read (a test subject, element content of XML files,
// clipboard data, files the file search reads whole, copies handed out by the
// read-only stores). Every read goes straight to the array; every edit does
// nothing. Once constructed it does not change, so several threads may read it
// at once, each with its own cursor.
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/window_store.h"

namespace vtq {

class TKVEditorDataBigBuffer : public TKVEditorDataWindowed {
 public:
  // The byte at data offset x (0 <= x < Size) is (*Bytes)[Start + x]. The
  // array may be shared with the creator; the store never changes it. Nil
  // for a store over memory of another kind (CreateFromMemoryRange).
  std::shared_ptr<const TBytes> Bytes;
  int32_t Start = 0;
  int32_t DataLength = 0;  // always equal to Size
  int32_t Capacity = 0;    // the array's length at construction

  // --- Constructors ---
  // Over the array itself (shared, not copied); no byte-order-mark detection.
  static std::unique_ptr<TKVEditorDataBigBuffer> Create(std::shared_ptr<const TBytes> Bytes, EncodingId Encoding);
  static std::unique_ptr<TKVEditorDataBigBuffer> Create(TBytes Bytes, EncodingId Encoding);
  // Bytes in the system's ANSI code page: its encoding when the catalogue
  // maps it, else the bytes read as ISO-8859-1 and held as UTF-16LE.
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromAnsiString(const std::string& S);
  // A copy of the bytes of S, taken as being in Encoding.
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromAnsiStringAs(const std::string& S, EncodingId Encoding);
  // The code units of S as UTF-16LE bytes (encoding 6).
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromString(const std::u16string& S);
  // Over Bytes[First .. Stop - 1] of the array itself; First and Stop are
  // clipped to the array.
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromBytesRange(std::shared_ptr<const TBytes> Bytes,
                                                                      int32_t First, int32_t Stop,
                                                                      EncodingId Encoding);
  // Over Memory[First .. Stop - 1], memory its owner keeps alive through
  // the shared pointer (a reader's buffer that grows without being cleared:
  // the store reads nothing outside those bytes). Bytes stays nil.
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromMemoryRange(std::shared_ptr<const uint8_t> Memory,
                                                                       int32_t First, int32_t Stop,
                                                                       EncodingId Encoding);
  // Count bytes read with one Read from the stream's position (bytes the
  // stream does not deliver stay zero). For an Encoding other than 0 a leading
  // byte-order mark chooses the encoding and is dropped.
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromStream(TStream& Stream, int32_t Count,
                                                                  EncodingId Encoding);
  // Decodes Base64 (Base64 set) or hexadecimal text read from Source between
  // Cursor and Stop. Cursor ends on the character that ended the text, with
  // the "=" characters closing Base64 text passed over. Decoding never fails:
  // it stops at the first character that does not belong to the text.
  static std::unique_ptr<TKVEditorDataBigBuffer> CreateFromEncodedText(PosKVEdit& Cursor, int32_t Stop,
                                                                       TKVEditorData& Source, EncodingId Encoding,
                                                                       bool Base64, bool DetectBOM);

  // A new store holding a copy of the data bytes (HasBOM not carried over).
  std::unique_ptr<TKVEditorDataBigBuffer> Clone() const;
  // The data's first byte (Size bytes from there), nil when there is none.
  const uint8_t* DataBytes() const { return Data(); }

  // --- Overridden operations ---
  // (The reading routines come from TKVEditorDataWindowed: the window is the
  // whole array.)
  void ClearData() override;
  void AlignPos(PosKVEdit& Cursor, bool Forward) override;
  // Other is a contiguous store with the same bytes; encodings are not compared.
  bool SameData(TKVEditorData& Other) override;
  void WriteToStream(TStream& Stream) override;
  void WriteRangeToStream(TStream& Stream, const PosKVEdit& Cursor, int32_t Stop) override;
  // Kind 1: 03, Encoding, Flag1, Flag2 and the data; kind 0: the data and one
  // NUL character of the encoding; other kinds: the data and MinCharBytes
  // bytes of no meaning.
  TGlobalMemoryHandle GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) override;

  void DropPartialChar() override;
  void DropLeadingBytes(int32_t Count) override;
  void WriteToBase64(const TKVByteArrayWriter& Writer) override;
  // One call with the store's own array, Start and DataLength.
  void WriteToBytes(const TKVByteRangeWriter& Writer) override;
  void WriteToHexBinary(const TKVByteArrayWriter& Writer) override;
  // Not offered by this store: raises "TKVEditorDataBigBuffer.WriteToQuotedPrintable not yet implemented".
  void WriteToQuotedPrintable(const TKVByteArrayWriter& Writer) override;

 protected:
  const char16_t* ClassName() const override { return u"TKVEditorDataBigBuffer"; }
  uint8_t PlaceAndRead(int32_t) override { return 0; }  // outside the data
  void ReadRange(int32_t From, int32_t Count, uint8_t* Target) override;
  uint8_t ScanMiss(int32_t, bool) override { return 0; }

 private:
  TKVEditorDataBigBuffer() = default;
  const uint8_t* Data() const {
    return Bytes ? Bytes->data() + Start : memory_ ? memory_.get() + Start : nullptr;
  }
  // The memory of CreateFromMemoryRange (Start counts from its first byte).
  std::shared_ptr<const uint8_t> memory_;
  // The window follows the data: the whole of it.
  void FitWindow();
};

// Writes "&", the HTML entity name of CodePoint and ";" into Bytes at
// Position and advances Position; False (nothing written) when the character
// has no entity name. The caller leaves room for the longest name.
bool PutNamedEntity(char16_t CodePoint, uint8_t* Bytes, int32_t& Position);

}  // namespace vtq
