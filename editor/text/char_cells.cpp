#include "editor/text/char_cells.h"

#include <algorithm>

#include "text/unicode.h"

namespace vtq {

bool IsWideCharFrom1100(char16_t c) {
  return c <= 0x11FF || (c >= 0x2E80 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         // The lead units of the pictographs and emoji (U+1F000 to U+1FBFF) and of
         // the ideographs of planes 2 and 3 (U+20000 to U+3FFFF).
         (c >= 0xD83C && c <= 0xD83E) || (c >= 0xD840 && c <= 0xD8BF);
}

bool IsMarkCharFrom0300(char16_t c) {
  const uint8_t category = UnicodeCategoryTable()[c];
  return category == ugcMn || category == ugcMc || category == ugcMe;
}

int32_t LastAtOrBefore(const TKVEditorLineBreakArray& A, int32_t Last, int32_t Offset) {
  Last = std::min(Last, static_cast<int32_t>(A.size()) - 1);
  if (Last < 0) return 0;
  auto it = std::upper_bound(A.begin(), A.begin() + Last + 1, Offset,
                             [](int32_t o, const TKVEditorLineBreak& e) { return o < e.offset; });
  return std::max<int32_t>(static_cast<int32_t>(it - A.begin()) - 1, 0);
}

}  // namespace vtq
