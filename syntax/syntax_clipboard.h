#pragma once
// The coloured copy: what a syntax-coloured editor hands the clipboard object
// besides the text, so that the clipboard can offer it as rich text. The
// controls' clipboard object implements this beside IKVEditorClipboard; an
// editor finds it on the installed editor clipboard (SyntaxClipboard()).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/editor_clipboard.h"
#include "syntax/syntax_colors.h"
#include "syntax/syntax_data.h"

namespace vtq {

// The font the coloured text is shown in: a face name and a size in points.
struct TSyntaxClipFont {
  std::u16string Name;
  int32_t Size = 0;
};

class IKVSyntaxClipboard {
 public:
  virtual ~IKVSyntaxClipboard() = default;
  // Data: the copied text (taken over); Colors: the colourer's export colours
  // (taken over); Runs: the runs of the copy, starts relative to its start;
  // Kind eckWholeLines or eckStream; LineBreaks: the copy's one line-break
  // style or lbImplicit; Folding: the folding of the copied paragraphs.
  virtual void WriteSyntaxEditorData(std::unique_ptr<TKVEditorData> Data,
                                     std::vector<std::unique_ptr<TSyntaxColor>> Colors, TSyntaxArray Runs,
                                     const TSyntaxClipFont& Font, bool Append, TEditorClipKind Kind,
                                     uint8_t LineBreaks, int32_t ColumnWidth, const TTextFoldingParas& Folding) = 0;
};

// The installed editor clipboard when it takes coloured copies, else nullptr.
IKVSyntaxClipboard* SyntaxClipboard();

}  // namespace vtq
