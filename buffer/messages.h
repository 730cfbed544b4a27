#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// An operation that a store does not offer: class name, operation name.
inline constexpr char16_t kNotYetImplemented[] = u"%s.%s not yet implemented";

}  // namespace vtq::msg
