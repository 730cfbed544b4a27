// The byte readers of the editors' own clipboard and drag formats over any
// bytes: the editor data block, the folding block and the column
// selection's marker. A block reads or is refused; the data read holds the
// bytes after the header as they are, in the header's encoding (a leading
// U+FEFF is text, not a byte order mark); written again it reads
// back to the same bytes, line-break style and kind. A folding block reads
// no more ranges than its bytes hold and, written, reads back to the same
// ranges. A marker's width stays within the widest column selection.
// Input: [part byte] the block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/controls/clipboard_blocks.h"
#include "fuzz_input.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

std::string AllBytes(TKVEditorData& Data) {
  TGlobalMemoryHandle m = Data.GetGlobalMemory(1, 0, 0);
  if (!m) return {};
  const auto& bytes = m->Bytes();
  // The header of four bytes the block form puts in front.
  return bytes.size() < 4 ? std::string() : std::string(bytes.begin() + 4, bytes.end());
}

void EditorData(const std::string& Block) {
  uint8_t style = 0, kind = 0;
  std::unique_ptr<TKVEditorDataBuffered> data = EditorDataFromBlock(Block, style, kind);
  if (!data) return;
  const size_t start = size_t(static_cast<uint8_t>(Block[0])) + 1;
  Check(start <= Block.size(), "a block read past its header");
  Check(data->Encoding == static_cast<uint8_t>(Block[1]), "the data lost the block's encoding");
  // The bytes after the header as they are (a leading U+FEFF is text, not a
  // byte order mark).
  const std::string bytes = AllBytes(*data);
  Check(bytes == Block.substr(start), "the data holds other bytes than the block");
  const std::string again = EditorDataBlock(*data, style, static_cast<TClipboardCopyKind>(kind));
  uint8_t style2 = 0, kind2 = 0;
  std::unique_ptr<TKVEditorDataBuffered> back = EditorDataFromBlock(again, style2, kind2);
  Check(back != nullptr, "a written block does not read");
  Check(style2 == style && kind2 == kind && back->Encoding == data->Encoding, "a written block reads another header");
  Check(AllBytes(*back) == bytes, "a written block reads other bytes");
}

void Folding(const std::string& Block) {
  TTextFoldingParas paras;
  const bool read = ReadFoldingBlock(Block, paras);
  Check(read == !paras.empty(), "a folding block read without ranges, or refused with some");
  if (!read) return;
  Check(paras.size() * 9 < Block.size(), "more ranges than the block holds");
  TTextFoldingParas back;
  Check(ReadFoldingBlock(FoldingBlock(paras), back), "a written folding block does not read");
  Check(back.size() == paras.size(), "a written folding block reads another count");
  for (size_t i = 0; i < paras.size(); ++i)
    Check(back[i].FirstPara == paras[i].FirstPara && back[i].LastPara == paras[i].LastPara &&
              back[i].Folded == paras[i].Folded,
          "a written folding block reads other ranges");
}

void ColumnMarker(const std::string& Block) {
  const int32_t width = ColumnWidthOfMarker(Block);
  Check(width >= 0 && width <= kMaxColumnSelectionWidth, "a column width beyond the widest selection");
  Check(ColumnWidthOfMarker(Marker(width)) == width, "a written marker reads another width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t part = in.Byte();
  const std::string block(in.Remaining());
  switch (part % 3) {
    case 0: EditorData(block); break;
    case 1: Folding(block); break;
    default: ColumnMarker(block); break;
  }
  return 0;
}
