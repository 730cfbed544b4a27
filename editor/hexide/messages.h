#pragma once
// User-visible texts of the hex and folding editors and the file navigator.

namespace vtq {

// First node of the outline of a parse that failed.
inline constexpr char16_t kFileNavigationSchemeError[] = u"File navigation scheme error:";

}  // namespace vtq

namespace vtq::msg {

// Undo items of typing in the hex column: caption, description.
inline constexpr char16_t kUndoHexTypingCaption[] = u"十六进制打字";
inline constexpr char16_t kUndoHexTypingDescription[] = u"键入十六进制字符";

}  // namespace vtq::msg

namespace vtq::msg {

inline constexpr char16_t kInvalidCast[] = u"Invalid class typecast";

}  // namespace vtq::msg
