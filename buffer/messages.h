#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// An operation that a store does not offer: class name, operation name.
inline constexpr char16_t kNotYetImplemented[] = u"%s.%s not yet implemented";

// --- Block stores ---
// A file block was to be read after its data object let its stream go.
inline constexpr char16_t kBlockWithoutStream[] = u"A block of the data refers to a stream that is no longer bound";
// A stream holds more bytes than one data object can (2,147,483,647).
inline constexpr char16_t kDataTooLarge[] = u"The data is too large to be held in one buffer";

}  // namespace vtq::msg
