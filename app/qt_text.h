#pragma once
// UTF-16 text of the program as Qt text.
#include <QString>
#include <string_view>

namespace vtq {

inline QString ToQString(std::u16string_view Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace vtq
