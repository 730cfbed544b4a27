#include "editor/hexide/edit_column_headers.h"

#include <algorithm>
#include <string>

#include "text/string_tools.h"

namespace vtq {

int32_t TKVEditorColumnHeader::StartColumn() const {
  const int32_t length = static_cast<int32_t>(Caption.size());
  switch (Alignment) {
    case 1:
      return Position - length;
    case 2:
      return Position - length / 2;
    default:
      return Position;
  }
}

std::u16string BuildColumnHeaderText(const TKVEditorColumnHeaders& Headers, char16_t Filler, bool FullWidth) {
  std::u16string text;
  int32_t cursor = 0;  // the column after the text built so far
  for (const auto& h : Headers) {
    if (h->Caption.empty()) continue;
    const int32_t start = h->StartColumn();
    const int32_t length = static_cast<int32_t>(h->Caption.size());
    if (cursor < start) {
      text.append(static_cast<size_t>(start - cursor), Filler);
      cursor = start;
    }
    const int32_t skip = cursor - start;  // columns lying under the text before
    if (skip < length) {
      const std::u16string part = h->Caption.substr(static_cast<size_t>(skip));
      text += FullWidth ? StringToFullWidth(part) : part;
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
  const size_t target = Text.size() + static_cast<size_t>(std::max(Count, 0));
  while (Text.size() < target) {
    const int64_t n = static_cast<int64_t>(Text.size()) + FirstNumber;
    if (n % Every != 0) {
      Text += Filler;
      continue;
    }
    const std::string digits = std::to_string(n);
    std::u16string number = static_cast<int32_t>(digits.size()) > Every ? std::u16string(u"X")
                                                                         : std::u16string(digits.begin(), digits.end());
    Text += FullWidth ? StringToFullWidth(number) : number;
  }
}

}  // namespace vtq
