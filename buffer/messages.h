#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// An operation that a store does not offer: class name, operation name.
inline constexpr char16_t kNotYetImplemented[] = u"%s.%s not yet implemented";

// --- Block stores ---
// A file block was to be read after its data object let its stream go.
inline constexpr char16_t kBlockWithoutStream[] = u"A block of the data refers to a stream that is no longer bound";
// A stream holds more bytes than one data object can (2,147,483,647).
inline constexpr char16_t kEditOutOfRange[] = u"The position of a change lies outside the data";
inline constexpr char16_t kDataTooLarge[] = u"The data is too large to be held in one buffer";

// --- File store ---
// A file is written in its own encoding or converted to a stateful one; %s: the
// identifier of the encoding asked for.
inline constexpr char16_t kWriteTargetNotStateful[] =
    u"A file can only be written in its own encoding or in a stateful encoding, not in \"%s\"";
inline constexpr char16_t kFileTooLarge[] = u"此应用程序不支持大于 2 GB 的文件";
// %s: the file name.
inline constexpr char16_t kCannotSaveReadOnlyFile[] =
    u"无法保存文件 %s，因为它具有只读的属性设置，而不能删除只读的属性";

}  // namespace vtq::msg
