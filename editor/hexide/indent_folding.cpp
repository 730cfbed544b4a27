/*
 * Measures paragraph indentation and turns the sequence of values into folding ranges. Paragraph
 * closes open blocks into ranges_ as the indentation falls back. Finish comes last, closes the
 * rest from the innermost outwards and moves the list out.
 */
#include "editor/hexide/indent_folding.h"

#include <utility>

namespace vtq {

int32_t ParagraphIndent(TKVEditorData& Text, PosKVEdit& Cursor, int32_t NextStart, const TIndentTabs& Tabs) {
  int32_t indent = 0;
  size_t stop = 0;
  const int32_t lastStop = Tabs.TabStops.empty() ? 0 : Tabs.TabStops.back();
  const int32_t tabSize = Tabs.TabSize > 0 ? Tabs.TabSize : 1;
  while (Cursor.Offset < NextStart && Cursor.Offset < Text.Size) {
    const char16_t c = Text.NextChar(Cursor);
    switch (c) {
      case u'\t':
        while (stop < Tabs.TabStops.size() && Tabs.TabStops[stop] <= indent) ++stop;
        // With stops 4 and 10 and TabSize 8, a tab at column 5 goes to 10 and one at 13 goes to
        // 18, counted from the last stop.
        if (stop < Tabs.TabStops.size())
          indent = Tabs.TabStops[stop++];
        else
          indent = ((indent - lastStop) / tabSize + 1) * tabSize + lastStop;
        break;
      case u' ':
        ++indent;
        break;
      case 0x0A:
      case 0x0B:
      case 0x0C:
      case 0x0D:
      case 0x85:
      case 0x2028:
      case 0x2029:
        return -1;
      default:
        return indent;
    }
  }
  return -1;
}

void TIndentFoldingScan::Paragraph(int32_t R, int32_t Indent) {
  if (Indent < 0) return;  // blank paragraphs change nothing
  while (!open_.empty() && Indent <= open_.back().Indent) {
    const int32_t depth = int32_t(open_.size()) - 1;
    const int32_t s = open_.back().Para;
    if (depth <= 3 ? s < R - 1 : s + lines_per_page_ / 2 < R - 1)
      ranges_.push_back(TTextFoldingPara{s, last_non_blank_, 0});
    open_.pop_back();
  }
  // Updated after the loop, which needs the previous non-blank paragraph as the end of the ranges
  // it closes.
  last_non_blank_ = R;
  if (int32_t(open_.size()) < kMaxOpen) open_.push_back(TOpen{R, Indent});
}

TTextFoldingParas TIndentFoldingScan::Finish(int32_t R) {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (0 < it->Para && it->Para < R - 1) ranges_.push_back(TTextFoldingPara{it->Para, R - 1, 0});
  open_.clear();
  return std::move(ranges_);
}

}  // namespace vtq
