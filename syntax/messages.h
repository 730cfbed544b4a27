/*
 * Holds the texts that the colouring and RTF code throws as errors or shows as category names.
 * Some are complete as they stand, others carry %s placeholders that whoever raises the message
 * has to fill in. Being inline constexpr, each constant has one definition however many source
 * files include this header.
 */
#pragma once
// User-visible texts of the colourers and colour schemes.

namespace vtq {

// Thrown by TSyntaxColors::GetColors and also by the RTF writer's ApplySyntaxColor, for a negative
// index or one at or past the number of entries.
inline constexpr char16_t kColorsIndexOutOfRange[] = u"TSyntaxColors.GetColors: Index out of range";
// Prefixes of the category names in the preferences' list (each followed by a blank).
inline constexpr char16_t kEditorPrefix[] = u"编辑器︰";
// Stored without the trailing blank: GetSyntaxNames adds it when it builds a prefixed name, so a
// blank added here would show twice.
inline constexpr char16_t kSyntaxPrefix[] = u"语法︰";
inline constexpr char16_t kRegexPrefix[] = u"正则表达式︰";
inline constexpr char16_t kListSeparatorName[] = u"列表分隔符";
// A regex or replacement colourer bound to a syntax data that cannot keep a tree.
inline constexpr char16_t kSyntaxDataWithoutTree[] = u"TSyntaxParserRegexReplace: the syntax data holds no tree";

// Custom colouring schemes.
inline constexpr char16_t kCSCSPlainText[] = u"纯文本";
// Takes one argument for the %s.
inline constexpr char16_t kCSCSNotValidFile[] = u"%s is not a valid KVCSCS file";
inline constexpr char16_t kCSCSBothBrackets[] = u"Both brackets must be specified";
inline constexpr char16_t kCSCSFixedPairingVaryingNesting[] =
    u"This scheme element has a bracket pairing group \"%s\" that is always the same.  It has a bracket nesting "
    u"group that differs depending on the text matched by the regular expression.  \r\n\r\nAll brackets that have "
    u"the same pairing group must also have the same nesting group.  If you want to use a fixed pairing group for "
    u"this element, you also need to use a fixed nesting group.  If you want the nesting group to change with the "
    u"regex match, then the pairing group should change with the regex match in the same way.";
// Holds two %s placeholders, both standing for the pairing group, so the formatting call has to
// supply the same name twice.
inline constexpr char16_t kCSCSPairingWithTwoNestings[] =
    u"Bracket pairing group \"%s\" is used with one bracket nesting group in one scheme element.  The same bracket "
    u"pairing group is used with another bracket nesting group in another scheme element.  \r\n\r\nAll brackets "
    u"that have the same pairing group must also have the same nesting group.  Check all scheme elements that use "
    u"\"%s\" as the bracket pairing group and make sure they all use the same bracket nesting group (or no nesting "
    u"group at all).";
// One %s, the bracket group's name.
inline constexpr char16_t kCSCSWithinOneSubschemeDiffers[] =
    u"Bracket group \"%s\" is restricted to pair brackets within 1 subscheme for certain scheme elements but not "
    u"for others.  You have to make the same choice for all elements that use the same group for bracket pairing "
    u"or bracket nesting.";
inline constexpr char16_t kCSCSNamelessGroup[] = u"namelessbracketgroup";
inline constexpr char16_t kCSCSCircularNesting[] = u"Circular nesting of subschemes not allowed";
inline constexpr char16_t kCSCSToggleBackNotInToggle[] =
    u"Toggle back subsyntax only allowed in subsyntaxes of type \"toggle\"";

}  // namespace vtq
