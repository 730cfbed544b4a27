#pragma once
// The folding of text as other code exchanges it with the folding editor.
//
// TTextFoldingPara is one folding range in paragraph numbers relative to a
// base paragraph; TTextFoldingParas, the folding of a piece of text, travels
// with the text to the clipboard, into undo items and into pasted,
// duplicated or moved text. TTextFoldingChar is one folding range in byte
// offsets of a text: from the paragraph that holds StartOffset to the last
// paragraph that starts before StopOffset; producers of folded results hand
// TTextFoldingChars to the folding editor.
#include <cstdint>
#include <vector>

namespace vtq {

#pragma pack(push, 1)
struct TTextFoldingPara {
  int32_t FirstPara = 0;
  int32_t LastPara = 0;
  uint8_t Folded = 0;
};
#pragma pack(pop)
static_assert(sizeof(TTextFoldingPara) == 9, "the clipboard format stores the packed record");

using TTextFoldingParas = std::vector<TTextFoldingPara>;

struct TTextFoldingChar {
  int32_t StartOffset = 0;
  int32_t StopOffset = 0;
  uint8_t Folded = 0;
};

using TTextFoldingChars = std::vector<TTextFoldingChar>;

}  // namespace vtq
