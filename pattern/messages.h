#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// --- Regex purposes ---
// Appended to a text that names no regex purpose.
inline constexpr char16_t kNotAValidRegexPurpose[] = u" is not a valid regex purpose";

// --- Pattern model ---
// A placeholder that the host recognised but rejected; %s is its name.
inline constexpr char16_t kPlaceholderInvalid[] = u"%s 不是有效的占位符";

// --- Matcher statuses ---
inline constexpr char16_t kMatcherCatastrophicBacktracking[] =
    u"你的正则表达式导致灾难性倒退，使它过于复杂，运行直到完成。";
inline constexpr char16_t kMatcherInfiniteRecursion[] =
    u"你的正则表达式进行不做事先通过文本，从而造成无限循环的递归调用。";
inline constexpr char16_t kMatcherZeroLengthMatch[] = u"你的正则表达式找到零长度匹配。";
inline constexpr char16_t kMatcherNonParticipatingGroup[] = u"替换字符串已到非参与组反向引用。";
inline constexpr char16_t kMatcherInvalidSplitLimit[] = u"将字符串拆分为无效的限制。";

// --- Wildcards ---
// A class range whose first character comes after its last.
inline constexpr char16_t kWildcardReversedRange[] =
    u"反转的字符类范围不受支持。第一次与最低的 ASCII/Unicode 索引指定的字符。";

// --- File masks ---
// A mask list whose character class is never closed; %s is the text from
// the "[" to the end of the list.
inline constexpr char16_t kFileMaskNoClosingBracket[] = u"没有一个右方括号字符类 %s。";
// A regex mask list given while no regex compiler is installed.
inline constexpr char16_t kFileMaskRegexUnavailable[] = u"此版本尚不支持正则表达式文件掩码。";
// A mask search stopped by an abort (the system defines no text of its own
// for this status).
inline constexpr char16_t kFileMaskSearchAborted[] = u"The file mask search was aborted.";

}  // namespace vtq::msg
