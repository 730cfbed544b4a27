#pragma once
// The clipboard as the editor objects see it. The clipboard object of the
// editor controls installs itself here (SetEditorClipboard); the editor
// objects reach it only through EditorClipboard(), which is nullptr while no
// clipboard is installed (a copy then goes nowhere and a paste finds nothing).
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/edit_data.h"
#include "editor/core/text_folding.h"
#include "text/line_breaks.h"

namespace vtq {

// What a copy holds: kind of the clipboard content.
enum TEditorClipKind : uint8_t {
  eckStream = 0,       // plain text
  eckRectangle = 1,    // a rectangular block
  eckHexColumn = 2,    // copied from the hex editor's hex column
  eckHexText = 3,      // copied from the hex editor's text column
  eckWholeLines = 4,   // whole lines
};

// What the clip-collection format holds, as the editors paste it. The
// clipboard object of the controls turns the clip of that format (or its
// editor data or text) into this record.
enum TEditorClipType : uint8_t {
  ectText = 0,
  ectRectangular = 1,  // a rectangular block of text
  ectBinary = 2,       // bytes
  ectBeforeAfter = 3,  // Before goes in front of the selection, After behind it
  ectWebText = 4,      // text with a web address
};

struct TEditorClip {
  TEditorClipType Kind = ectText;
  std::u16string Text, Before, After;
  // The continuation lines are indented to the insertion column.
  bool Indent = false;
};

class IKVEditorClipboard {
 public:
  virtual ~IKVEditorClipboard() = default;
  // Puts a text object on the clipboard and takes it over. With Append the
  // object goes behind the current clipboard text, and the kind is kept only
  // when it equals the kind already there.
  virtual void WriteEditorData(std::unique_ptr<TKVEditorData> Data, bool Append, TEditorClipKind Kind,
                               uint8_t LineBreakStyle, int32_t ColumnCount, const TTextFoldingParas& Paras) = 0;
  virtual bool HasText() = 0;
  // The clipboard text with its line breaks converted to Style (lbImplicit:
  // unchanged).
  virtual std::u16string ReadTextLineBreaks(TKVEditorLineBreakStyle Style) = 0;
  // The editor-data format of the program.
  virtual bool HasEditorData() = 0;
  // A new buffer with the editor data, line breaks converted to Style
  // (lbImplicit: unchanged); nullptr when there is none. With Hex (the text
  // editors' paste) bytes copied from a hex column come as hex digits and
  // bytes without an encoding in the default single-byte code page.
  virtual std::unique_ptr<TKVEditorData> ReadEditorData(TKVEditorLineBreakStyle Style, bool Hex = false) = 0;
  // The clip-collection format: a new clip, or nullptr when there is none,
  // its texts together are longer than MaxLength or Exclude (when not empty)
  // equals its text.
  virtual bool HasClip() = 0;
  virtual std::unique_ptr<TEditorClip> ReadClip(int32_t MaxLength, const std::u16string& Exclude) = 0;
  // The copy holds whole lines.
  virtual bool HasWholeLines() = 0;
  // The copy is a rectangular block; its width in columns (0: none).
  virtual bool HasColumnSelection() = 0;
  virtual int32_t ColumnSelectionWidth() = 0;
  // The folding ranges of the copied paragraphs.
  virtual bool HasFolding() = 0;
  virtual TTextFoldingParas ReadFoldingParas() = 0;
};

// Bytes as hex text: two uppercase digits a byte, a line break of Style
// (CR LF unless Style is lbLF or lbCR) before every byte whose index is a
// positive multiple of 16; a new buffer in the default single-byte code page.
std::unique_ptr<TKVEditorData> HexDumpData(TKVEditorData& Source, TKVEditorLineBreakStyle Style);

// Ranges copied behind Added bytes of Text: both paragraph numbers of every
// range grow by the line breaks in Text's first Added bytes.
void ShiftFoldingParas(TTextFoldingParas& Paras, TKVEditorData& Text, int32_t Added);

// The installed clipboard (not owned), or nullptr.
IKVEditorClipboard* EditorClipboard();
// Installs a clipboard (nullptr removes it); answers the one installed before.
IKVEditorClipboard* SetEditorClipboard(IKVEditorClipboard* Clipboard);

}  // namespace vtq
