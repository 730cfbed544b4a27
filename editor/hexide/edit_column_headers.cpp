#include "editor/hexide/edit_column_headers.h"

#include <algorithm>
#include <string>

#include "editor/text/paragraph_scan.h"
#include "editor/text/wrap_layout.h"
#include "text/string_tools.h"

namespace vtq {

int32_t TKVEditorColumnHeader::StartColumn(int32_t Columns) const {
  const int32_t length = Columns;
  switch (Alignment) {
    case 1:
      return Position - length;
    case 2:
      return Position - length / 2;
    default:
      return Position;
  }
}

int32_t HeaderCharColumns(char16_t C, bool FullWidth) {
  if (IsMarkChar(C)) return 0;
  return !FullWidth && IsWideChar(C) ? 2 : 1;
}

int32_t HeaderTextColumns(std::u16string_view S, bool FullWidth) {
  int32_t columns = 0;
  for (char16_t c : S) columns += HeaderCharColumns(c, FullWidth);
  return columns;
}

std::u16string BuildColumnHeaderText(const TKVEditorColumnHeaders& Headers, char16_t Filler, bool FullWidth) {
  std::u16string text;
  int32_t cursor = 0;  // the column after the text built so far
  for (const auto& h : Headers) {
    if (h->Caption.empty()) continue;
    const std::u16string caption = FullWidth ? StringToFullWidth(h->Caption) : h->Caption;
    const int32_t length = HeaderTextColumns(caption, FullWidth);
    const int32_t start = h->StartColumn(length);
    if (cursor < start) {
      text.append(static_cast<size_t>(start - cursor), Filler);
      cursor = start;
    }
    const int32_t skip = cursor - start;  // columns lying under the text before
    if (skip < length) {
      // Characters are dropped whole; a wide one cut in two leaves its
      // right half to Filler, so the rest stays at its columns.
      size_t from = 0;
      int32_t dropped = 0;
      while (from < caption.size() && (dropped < skip || (skip > 0 && HeaderCharColumns(caption[from], FullWidth) == 0))) {
        dropped += HeaderCharColumns(caption[from], FullWidth);
        ++from;
      }
      text.append(static_cast<size_t>(std::max(dropped - skip, 0)), Filler);
      text.append(caption, from);
    }
    // The cursor never moves back: a caption wholly under the text before
    // adds nothing and later captions still land at their columns.
    cursor = std::max(cursor, start + length);
  }
  return text;
}

void ExtendColumnRuler(std::u16string& Text, int32_t Count, int32_t Every, int32_t FirstNumber, char16_t Filler,
                       bool FullWidth) {
  if (Every < 1) return;
  int32_t column = HeaderTextColumns(Text, FullWidth);  // the column after the text
  const int64_t target = int64_t{column} + std::max(Count, 0);
  while (column < target) {
    const int64_t n = int64_t{column} + FirstNumber;
    if (n % Every != 0) {
      Text += Filler;
      column += std::max(HeaderCharColumns(Filler, FullWidth), 1);
      continue;
    }
    const std::string digits = std::to_string(n);
    std::u16string number = static_cast<int32_t>(digits.size()) > Every ? std::u16string(u"X")
                                                                         : std::u16string(digits.begin(), digits.end());
    if (FullWidth) number = StringToFullWidth(number);
    Text += number;
    column += HeaderTextColumns(number, FullWidth);
  }
}

}  // namespace vtq
