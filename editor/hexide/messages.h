#pragma once
// User-visible texts of the hex and folding editors and the file navigator.

namespace vtq {

// First node of the outline of a parse that failed.
inline constexpr char16_t kFileNavigationSchemeError[] = u"File navigation scheme error:";

}  // namespace vtq
