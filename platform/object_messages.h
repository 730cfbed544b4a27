#pragma once
// User-visible texts of the platform's object layer.

namespace vtq::msg {

// An object cannot take the content of an object of an unrelated class:
// source class, destination class.
inline constexpr char16_t kAssignError[] = u"无法将 %s 赋值给 %s";

}  // namespace vtq::msg
