/*
 * Supplies fixed UTF-16 captions for dialog controls and computes nothing. Being inline constexpr
 * arrays, they can be included from several source files while the program keeps one object for
 * each caption; each array also holds a terminating null, so its extent is one more than its text
 * length.
 */
#pragma once
// Captions of the Create panel's insert dialogs (Unicode properties, POSIX
// classes, quantifier, backreferences, calls and recursion).

namespace vtq {

inline constexpr char16_t kCapUnicodeCategory[] = u"Unicode 类别";
inline constexpr char16_t kCapUnicodeScript[] = u"Unicode 脚本";
inline constexpr char16_t kCapUnicodeBlock[] = u"Unicode 块";
inline constexpr char16_t kCapMatchAny[] = u"匹配其中一个类别的字符";
inline constexpr char16_t kCapMatchNone[] = u"匹配不在任何类别中的字符";
inline constexpr char16_t kCapFont[] = u"字体...";
inline constexpr char16_t kCapPosix[] = u"POSIX 类";
// Differs from kCapMatchAny by one word, 类 here and 类别 there, so the POSIX and the Unicode texts
// are not interchangeable.
inline constexpr char16_t kCapPosixMatch[] = u"匹配其中一个类的字符";
inline constexpr char16_t kCapPosixNegated[] = u"匹配不在任何类中的字符";
inline constexpr char16_t kCapPosixAscii[] = u"仅 ASCII";
inline constexpr char16_t kCapPosixAnsi[] = u"当前代码页";
inline constexpr char16_t kCapPosixUnicode[] = u"Unicode";
inline constexpr char16_t kCapQuantifier[] = u"限定符";
// The ASCII colon is part of the text here and in kCapMaximum, kCapGroupNumber and kCapGroupName,
// so code showing them need not add one.
inline constexpr char16_t kCapMinimum[] = u"最少:";
inline constexpr char16_t kCapMaximum[] = u"最多:";
inline constexpr char16_t kCapUnlimited[] = u"无限";
inline constexpr char16_t kCapGreedy[] = u"贪婪";
inline constexpr char16_t kCapLazy[] = u"懒惰";
inline constexpr char16_t kCapPossessive[] = u"占有";
inline constexpr char16_t kCapBackreference[] = u"反向引用";
inline constexpr char16_t kCapCall[] = u"子程序调用";
inline constexpr char16_t kCapRecurse[] = u"递归";
inline constexpr char16_t kCapGroup[] = u"组";
inline constexpr char16_t kCapGroupNumber[] = u"编号:";
inline constexpr char16_t kCapGroupName[] = u"名称:";
inline constexpr char16_t kCapCase[] = u"大小写转换";
inline constexpr char16_t kCapCaseNone[] = u"不转换";
inline constexpr char16_t kCapCaseUpper[] = u"大写";
inline constexpr char16_t kCapCaseLower[] = u"小写";
inline constexpr char16_t kCapCaseInitial[] = u"每个单词首字母大写";
// Reads almost like kCapCaseFirstUpperRestLower: this one says 字母 (letter), that one 字符
// (character). Keep the two apart when editing either.
inline constexpr char16_t kCapCaseFirst[] = u"首字母大写，其余小写";
inline constexpr char16_t kCapCaseFirstUpperRestLower[] = u"首字符大写，其余小写";
inline constexpr char16_t kCapCaseFirstLowerRestUpper[] = u"首字符小写，其余大写";
// Unlike the two captions above, this one and the next leave the rest unchanged (其余不变).
inline constexpr char16_t kCapCaseFirstUpper[] = u"首字符大写，其余不变";
inline constexpr char16_t kCapCaseFirstLower[] = u"首字符小写，其余不变";
inline constexpr char16_t kCapBacktracking[] = u"回溯";
inline constexpr char16_t kCapBacktrack[] = u"可以回溯到调用中";
inline constexpr char16_t kCapAtomic[] = u"原子 (不回溯到调用中)";
inline constexpr char16_t kCapCapturing[] = u"捕获";
inline constexpr char16_t kCapNoCapture[] = u"调用不改变组的捕获";
inline constexpr char16_t kCapCapture[] = u"组捕获调用匹配的文本";
inline constexpr char16_t kCapIsolated[] = u"调用与外部的组隔离";
inline constexpr char16_t kCapPopCapture[] = u"返回时恢复组";

}  // namespace vtq
