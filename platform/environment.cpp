/*
 * Copies the text from left to right and puts the value of a variable in place of each complete
 * reference to it. Inserted values are not scanned again, so a "$" inside one stays.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "platform/utf.h"

namespace vtq {

namespace {

bool IsNameChar(char16_t C, bool First) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || (!First && C >= u'0' && C <= u'9');
}

}  // namespace

std::u16string ExpandEnvironmentStrings(std::u16string_view Text) {
  std::u16string out;
  out.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] != u'$' || i + 1 >= Text.size()) {
      out.push_back(Text[i++]);
      continue;
    }
    const bool braced = Text[i + 1] == u'{';
    // For "${A}" at i = 0, first is 2, end stops at 3 and after is 4, just past the brace.
    const size_t first = i + (braced ? 2 : 1);
    size_t end = first;
    while (end < Text.size() && IsNameChar(Text[end], end == first)) ++end;
    const bool closed = !braced || (end < Text.size() && Text[end] == u'}');
    // Only the "$" is copied and scanning resumes right after it, so in "$$HOME" the second "$"
    // still starts a reference.
    if (end == first || !closed) {
      out.push_back(Text[i++]);
      continue;
    }
    const std::string name = Utf16ToUtf8(std::u16string(Text.substr(first, end - first)));
    const size_t after = end + (braced ? 1 : 0);
    if (const char* value = std::getenv(name.c_str())) {
      out += Utf8ToUtf16(value);
    } else {
      out.append(Text.substr(i, after - i));
    }
    i = after;
  }
  return out;
}

}  // namespace vtq
