// Indenting and outdenting the selected paragraphs, as Tab and Shift+Tab do
// over a selection that spans lines.
#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"

namespace vtq {

namespace {

// Text inserted at the start of a selected paragraph stays inside the selection.
class TInsertInside {
 public:
  explicit TInsertInside(TKVEditorText& Editor) : editor_(Editor) {
    editor_.InsertPushesSelStart = false;
    editor_.InsertPushesAll = false;
  }
  ~TInsertInside() {
    editor_.InsertPushesSelStart = true;
    editor_.InsertPushesAll = true;
  }
  TInsertInside(const TInsertInside&) = delete;
  TInsertInside& operator=(const TInsertInside&) = delete;

 private:
  TKVEditorText& editor_;
};

}  // namespace

void TKVEditorText::IndentSelection(int32_t Columns, bool UseTabs) {
  if (!Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginSyncItem<TKVEditorUndoEdit>(false, false);
  frame.OpenUpdate();
  if (!HasSelection()) SelectFullParas();
  const std::u16string prefix = UseTabs ? std::u16string(static_cast<size_t>(Columns / std::max(TabSize, 1)), u'\t')
                                        : std::u16string(static_cast<size_t>(std::max(Columns, 0)), u' ');
  if (prefix.empty()) return;
  int32_t first, after;
  SelectFullParasRange(first, after);
  TInsertInside inside(*this);
  for (int32_t p = after - 1; p >= first; --p) Data->InsertString(LineBreaks[p].offset, prefix);
}

void TKVEditorText::OutdentSelection(int32_t Columns) {
  if (!Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginSyncItem<TKVEditorUndoEdit>(false, false);
  frame.OpenUpdate();
  TInsertInside inside(*this);
  int32_t first, after;
  SelectFullParasRange(first, after);
  // An empty last paragraph at the end of the text is left out.
  if (after - 1 > first && LineBreaks[after - 1].offset == TextSize()) --after;
  for (int32_t p = after - 1; p >= first; --p) {
    const int32_t start = LineBreaks[p].offset;
    const int32_t line = FindLine(start, ActiveView);
    int32_t x = 0;
    const int32_t indent = GetWrapIndentEx(line, ActiveView, x);
    int32_t column = indent, stopIndex = 0;
    PosKVEdit pos = Data->PosAt(start);
    while (column - indent < Columns && pos.Offset < TextSize()) {
      PosKVEdit q = pos;
      const char16_t c = Data->NextChar(q);
      if (c == u' ') {
        ++column;
        x += DisplayedSpaceWidth;
      } else if (c == u'\t') {
        AdvanceTab(column, stopIndex, x, indent);
      } else {
        break;
      }
      pos = q;
    }
    if (pos.Offset == start) continue;
    Data->Delete(start, pos.Offset);
    const int32_t beyond = column - indent - Columns;
    if (beyond > 0) Data->InsertString(start, std::u16string(static_cast<size_t>(beyond), u' '));
  }
}

}  // namespace vtq
