#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// --- XML reading: "%0:d" / "%1:d" are byte offsets in the XML text ---
// element name expected at byte position %0.
inline constexpr char16_t kXmlElementNameExpected[] = u"元素名称预期在字节位置 %0:d 在文件中";
// attribute name expected at byte position %0.
inline constexpr char16_t kXmlAttributeNameExpected[] = u"属性名称预期在字节位置 %0:d 在文件中";
// the value is not a valid Boolean (byte offset reached).
inline constexpr char16_t kXmlInvalidBoolean[] = u"\"%0:s\"不是一个有效的布尔值 (达到的字节偏移量 %1:d)";
// the character at the position is not a hexadecimal digit.
inline constexpr char16_t kXmlInvalidHexDigit[] = u"字符\"%0:s\"在字节位置 %1:d 不是有效的十六进制字符";
// a hexadecimal digit is missing at the position.
inline constexpr char16_t kXmlMissingHexDigit[] = u"缺少一个十六进制半字节字节在位置 %0:d 在文件中";
// invalid character entity at the position.
inline constexpr char16_t kXmlInvalidEntity[] = u"无效字符实体字节在位置 %0:d 在文件中";
// a comment is not closed.
inline constexpr char16_t kXmlUnclosedComment[] = u"闭合的 XML 文件中的注释";
// a CDATA section is not closed.
inline constexpr char16_t kXmlUnclosedCData[] = u"非封闭的 XML CDATA 文件中";
// a processing instruction is not closed.
inline constexpr char16_t kXmlUnclosedProcessingInstruction[] = u"未闭合的文件中的 XML 处理指令";
// invalid markup after "<!".
inline constexpr char16_t kXmlInvalidMarkup[] = u"无效 < ！文件中的标记";
// the value is not valid for the type (DataFormat, xsd:date, xsd:dateTime).
inline constexpr char16_t kXmlInvalidTypedValue[] = u"\"%0:s\"不是有效的值类型为\"%1:s\"";
// the attribute is not valid for the element type.
inline constexpr char16_t kXmlInvalidAttribute[] = u"\"%0:s\"不是有效的属性类型的元素为\"%1:s\"";
// a required attribute is missing for the element type.
inline constexpr char16_t kXmlMissingAttribute[] = u"缺少所需属性 %0:s 元素的类型\"%1:s\"";
// elements of this type must not have attributes.
inline constexpr char16_t kXmlNoAttributesAllowed[] = u"类型\"%s\"的元素必须不具有任何属性";
// the child element is not valid for the element type.
inline constexpr char16_t kXmlInvalidChild[] = u"\"%0:s\"不是有效的子元素的元素的类型\"%1:s\"";
// a required child element is missing for the element type.
inline constexpr char16_t kXmlMissingChild[] = u"缺少必需的子元素\"%0:s\"的元素的类型\"%1:s\"";
// elements of this type cannot contain child elements.
inline constexpr char16_t kXmlNoChildrenAllowed[] = u"类型\"%s\"的元素不能包含任何子元素";
// the start tag does not match the end tag (expected name, found name).
inline constexpr char16_t kXmlEndTagMismatch[] = u"开始标记\"%0:s\"并不符合结束标记\"%1:s\"";
// the XML header is missing or invalid.
inline constexpr char16_t kXmlHeaderMissing[] = u"<？ xml 页眉缺失或无效";
// the declared encoding is not supported.
inline constexpr char16_t kXmlUnsupportedCodePage[] = u"XML 文件使用不受支持的代码页 %s";
// unexpected end of file.
inline constexpr char16_t kXmlUnexpectedEnd[] = u"意外的文件结尾";
// unexpected character at the position.
inline constexpr char16_t kXmlUnexpectedCharacter[] = u"意外的字符\"%0:s\"在字节位置 %1:d 在文件中";

// --- Clip collections ---
// the file is not a Snivrel collection file.
inline constexpr char16_t kClipNotACollection[] = u"该文件不是一个 Snivrel 集合文件";
// made with a newer version; upgrade your copy.
inline constexpr char16_t kClipNewerVersion[] = u"Snivrel 集合是用的 Snivrel 的较新版本创建的。请升级您的 Snivrel 的副本。";
// the collection is encrypted; only Snivrel itself opens it.
inline constexpr char16_t kClipEncrypted[] = u"您试图打开的 Snivrel 集合被加密。只能通过 Snivrel 本身打开加密的集合。";
// Untitled.
inline constexpr char16_t kClipFileUntitled[] = u"无题";
// New folder.
inline constexpr char16_t kClipNewFolder[] = u"新文件夹";
// New clip.
inline constexpr char16_t kClipNewClip[] = u"新的剪辑";

// --- String-literal styles and test scopes ---
// %s is the name that matched no string style identifier.
inline constexpr char16_t kInvalidStringStyle[] = u"%s is not a valid string style";
// %s is the name that matched no test scope identifier.
inline constexpr char16_t kInvalidTestScope[] = u"%s is not a valid test scope";
// A character code in a pasted literal is not a valid integer; %s is the code.
inline constexpr char16_t kInvalidInteger[] = u"'%s' 不是有效的整数值";

// --- Application presets ---
// %s is an identifier that no built-in preset has.
inline constexpr char16_t kInvalidBuiltInFlavor[] = u"%s is not a valid built-in Vantorique flavor";
// %s is the key (Caption + suffix) that is missing or empty.
inline constexpr char16_t kCaptionMissingInIni[] = u"%s missing in INI file";
// New application: the caption of a preset that has none.
inline constexpr char16_t kNewApplication[] = u"新的应用程序";
// More applications and languages (the first item of both preset menus).
inline constexpr char16_t kMoreApplications[] = u"更多应用程序和语言";
// (no comparison)
inline constexpr char16_t kNoComparison[] = u"（没有比较）";
// compared %d applications.
inline constexpr char16_t kComparedApplications[] = u"对比了 %d 个应用";
// The automation value is not an array / an element is missing.
inline constexpr char16_t kVariantNotArray[] = u"Variant is not an array";
inline constexpr char16_t kVariantIndexOutOfBounds[] = u"Variant or safe array index out of bounds";
// A variant that has no text form (%s: its kind).
inline constexpr char16_t kVariantNotString[] = u"Could not convert variant of type (%s) into type (String)";

// A sorted parameter list refuses a second entry of a name.
inline constexpr char16_t kDuplicateParameter[] = u"String list does not allow duplicates";

// --- Actions: purpose words of the summary ---
inline constexpr char16_t kPurposeMatch[] = u"比赛";
inline constexpr char16_t kPurposeReplace[] = u"替换";
inline constexpr char16_t kPurposeSplit[] = u"拆分";

// --- Actions: the options description (on-text / off-text) ---
inline constexpr char16_t kOptCaseInsensitive[] = u"区分大小写";
inline constexpr char16_t kOptCaseSensitive[] = u"区分大小写";
inline constexpr char16_t kOptFreeSpacing[] = u"无间距";
inline constexpr char16_t kOptExactSpacing[] = u"精确间距";
inline constexpr char16_t kOptMultiLineDotNoBreaks[] = u"^ $ 匹配在换行符;点不匹配换行符";
inline constexpr char16_t kOptSingleLineDotBreaks[] = u"^ $ 不匹配在换行符;点与匹配换行符";
inline constexpr char16_t kOptDotAll[] = u"点与匹配换行符";
inline constexpr char16_t kOptDotNoBreaks[] = u"点不匹配换行符";
inline constexpr char16_t kOptMultiLine[] = u"^ $ 匹配在换行符";
inline constexpr char16_t kOptSingleLine[] = u"^ $ 不匹配在换行符";
inline constexpr char16_t kOptBreaksLF[] = u"LF 只";
inline constexpr char16_t kOptBreaksCR[] = u"仅回车符";
inline constexpr char16_t kOptBreaksCRLFOnly[] = u"只有 CRLF 对";
inline constexpr char16_t kOptBreaksCRLF[] = u"回车符、 换行符或 CRLF";
inline constexpr char16_t kOptBreaksUnicode[] = u"Unicode 换行符";
inline constexpr char16_t kOptBreaksDefault[] = u"默认换行符";
inline constexpr char16_t kOptExplicitCapture[] = u"只有命名的捕获";
inline constexpr char16_t kOptNumberedCapture[] = u"编号的捕获";
inline constexpr char16_t kOptNamedDuplicates[] = u"允许重复的名称";
inline constexpr char16_t kOptUniqueNames[] = u"名称必须是唯一的";
inline constexpr char16_t kOptUngreedy[] = u"惰性限定符";
inline constexpr char16_t kOptGreedy[] = u"贪婪限定符";
inline constexpr char16_t kOptSkipZeroLength[] = u"跳过零长度匹配";
inline constexpr char16_t kOptAllowZeroLength[] = u"允许零长度匹配";
inline constexpr char16_t kOptStringSyntax[] = u"支持字符串语法";
inline constexpr char16_t kOptRegexSyntaxOnly[] = u"正则表达式语法只";
inline constexpr char16_t kOptSplitLimit[] = u"拆分与限制︰";
inline constexpr char16_t kOptSplitNoLimit[] = u"无限制拆分";
inline constexpr char16_t kOptSplitCapture[] = u"添加组";
inline constexpr char16_t kOptSplitNoCapture[] = u"不添加组";
inline constexpr char16_t kOptSplitEmpty[] = u"添加空字符串";
inline constexpr char16_t kOptSplitNoEmpty[] = u"不添加空字符串";

// --- Action and library files ---
// the file you selected is not a Vantorique library file.
inline constexpr char16_t kNotALibrary[] = u"您选择的文件不是一个 Vantorique 库文件";
// made by a newer version; %s is the address of the maker's web site.
inline constexpr char16_t kLibraryNewerVersion[] =
    u"\r\n你选定的 Vantorique 库是用较新版本的 vantorique 时创建的。\r\n\r\n请升级您的 Vantorique 在 %s 的副本\r\n";

}  // namespace vtq::msg
