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
  // (lbImplicit: unchanged); nullptr when there is none.
  virtual std::unique_ptr<TKVEditorData> ReadEditorData(TKVEditorLineBreakStyle Style) = 0;
};

// The installed clipboard (not owned), or nullptr.
IKVEditorClipboard* EditorClipboard();
// Installs a clipboard (nullptr removes it); answers the one installed before.
IKVEditorClipboard* SetEditorClipboard(IKVEditorClipboard* Clipboard);

}  // namespace vtq
