#pragma once
// The byte layouts of the editors' own clipboard and drag formats, without
// the clipboard: the editor data block, the folding block and the 8-byte
// markers (the column selection's width, the whole-lines mark).
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/block_store.h"
#include "editor/core/editor_clipboard.h"
#include "editor/core/text_folding.h"

namespace vtq {

// The kind of an editor copy, as the clipboard names it.
using TClipboardCopyKind = TEditorClipKind;

// The widest column selection taken from the clipboard, in columns.
inline constexpr int32_t kMaxColumnSelectionWidth = 65535;

// The folding block: version 1, {1, count as UInt32, count records of 9 bytes}.
std::string FoldingBlock(const TTextFoldingParas& Paras);
// Reads version 1 and version 2 ({2, count as UInt64, records of {Int64,
// Int64, byte}}, the low 32 bits taken); false (and no ranges) for any other
// version, a count of 0 or a size that does not fit the count exactly.
bool ReadFoldingBlock(const std::string& Block, TTextFoldingParas& Paras);
// The editor data block {3, encoding, line breaks, kind} and the bytes.
std::string EditorDataBlock(TKVEditorData& Data, uint8_t LineBreaks, TClipboardCopyKind Kind);
// The data of an editor data block with its line-break style and kind, or
// nullptr for a block that is not valid.
std::unique_ptr<TKVEditorDataBuffered> EditorDataFromBlock(const std::string& Block, uint8_t& LineBreaks,
                                                           uint8_t& Kind);
// An 8-byte marker block, the first Int32 the value.
std::string Marker(int32_t Value);
// The width a column-selection marker holds: 0 (the text's own width) for a
// block shorter than 4 bytes, a negative width or one above
// kMaxColumnSelectionWidth.
int32_t ColumnWidthOfMarker(const std::string& Marker);

}  // namespace vtq
