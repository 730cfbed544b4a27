#pragma once
// User-visible texts of the text foundation, exactly as shown to the user.

namespace vtq::msg {

// --- Encoding catalogue ---
// Display name of an encoding number that has none of its own.
inline constexpr char16_t kUnknownEncoding[] = u"未知编码";
// An encoding identifier that names no encoding; %s is the identifier.
inline constexpr char16_t kNotAValidDataFormat[] = u"%s is not a valid data format";

// --- Unicode database and HTML entities ---

// --- Single-byte code pages ---

// --- Case conversion, line breaks and string tools ---

// --- Byte-string lists ---
inline constexpr char16_t kListIndexError[] = u"列表索引越界 (%d)";
inline constexpr char16_t kSortedListError[] = u"不允许对已排序列表操作";
inline constexpr char16_t kDuplicateString[] = u"字符串列表不允许重复项";
// Splitting a text at an empty line break would never advance.
inline constexpr char16_t kEmptyLineBreak[] = u"换行符不能为空";

}  // namespace vtq::msg
