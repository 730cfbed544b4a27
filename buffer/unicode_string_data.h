#pragma once
// TKVEditorDataUnicodeString: a text buffer whose whole content is one UTF-16
// string. The encoding is always UTF-16LE (6) and every byte offset is twice a
// unit index; the unit at offset o is Text[o / 2].
#include <string>

#include "buffer/edit_data.h"

namespace vtq {

class TKVEditorDataUnicodeString : public TKVEditorData {
 public:
  explicit TKVEditorDataUnicodeString(const std::u16string& S = std::u16string());
  ~TKVEditorDataUnicodeString() override;

  std::u16string Text;

  // Replaces the whole content; nothing happens when S equals Text.
  void SetText(const std::u16string& S);

  void ClearData() override;
  std::unique_ptr<TKVEditorData> NewFromString(const std::u16string& S) override;
  void LocatePos(PosKVEdit& Cursor) override;
  void RelocatePos(PosKVEdit& Cursor) override;
  char16_t NextChar(PosKVEdit& Cursor) override;
  void SkipChars(PosKVEdit& Cursor, int32_t Count) override;
  char16_t PrevChar(PosKVEdit& Cursor) override;
  void BackChars(PosKVEdit& Cursor, int32_t Count) override;
  bool NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  bool PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) override;
  void AlignPos(PosKVEdit& Cursor, bool Forward) override;
  void DeleteAt(PosKVEdit& Cursor, int32_t Stop) override;
  void InsertDataAt(PosKVEdit& Cursor, TKVEditorData& Source) override;
  void InsertDataCopyAt(PosKVEdit& Cursor, TKVEditorData& Source) override;
  void InsertDataRangeAt(PosKVEdit& Cursor, TKVEditorData& Source, const PosKVEdit& SourceCursor,
                         int32_t SourceStop) override;
  void InsertDataOwnedAt(PosKVEdit& Cursor, std::unique_ptr<TKVEditorData> Source) override;
  void InsertStringAt(PosKVEdit& Cursor, const std::u16string& S) override;
  void InsertSubStringAt(PosKVEdit& Cursor, const std::u16string& S, int32_t First, int32_t Stop) override;
  // Bytes taken as UTF-16LE units; an odd last byte is left out.
  void InsertBytesAt(PosKVEdit& Cursor, const TBytes& Bytes, int32_t First, int32_t Stop) override;
  void ReplaceDataAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) override;
  void ReplaceDataCopyAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) override;
  void ReplaceDataOwnedAt(PosKVEdit& Cursor, int32_t Stop, std::unique_ptr<TKVEditorData> Source) override;
  void ReplaceStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S) override;
  void ReplaceSubStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S, int32_t First,
                          int32_t Stop2) override;
  void ReplaceBytesAt(PosKVEdit& Cursor, int32_t Stop, const TBytes& Bytes, int32_t First, int32_t Stop2) override;
  std::unique_ptr<TKVEditorData> CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) override;
  std::u16string ReadText(const PosKVEdit& Cursor, int32_t Stop) override;
  std::u16string GetAllText() override;
  // Through the string functions; a text whose only cased letter is one
  // capital answers csNone here (the buffer walk answers csUpper).
  TCaseStyle DetectCaseStyle(TCaseMode Mode) override;
  std::u16string GetCaseConvertedText(TCaseStyle Style, TCaseMode Mode) override;
  std::u16string GetCaseChangedText(TCaseConversion Conversion, TCaseMode Mode) override;
  TBytes ReadBytes(const PosKVEdit& Cursor, int32_t Stop) override;
  bool RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2, int32_t Stop2) override;
  bool SameData(TKVEditorData& Other) override;
  void WriteToStream(TStream& Stream) override;
  void WriteRangeToStream(TStream& Stream, const PosKVEdit& Cursor, int32_t Stop) override;
  // Kind 1: header 03, 06, Flag1, Flag2, then the text; kind 0: the text and
  // a NUL character; other kinds: the text and two bytes of no meaning.
  TGlobalMemoryHandle GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) override;

 private:
  // The units between two offsets, in order, clipped to the text.
  std::u16string Units(int32_t From, int32_t To) const;
  void InsertCore(PosKVEdit& Cursor, const std::u16string& S, std::unique_ptr<TKVEditorData> Source);
  void ReplaceCore(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S, std::unique_ptr<TKVEditorData> Source);
};

}  // namespace vtq
