#pragma once
// String-literal readers: pasted source code (one literal or several joined
// by the language's operators) back to the text it denotes, one reader per
// string style of string_styles.h. Whatever stands outside the literals is
// dropped and the literals are concatenated; a text without any literal is
// read as the body of one.
//
// KeepLineBreaks keeps the line feeds and carriage returns between literals
// (literals pasted on separate source lines give separate lines) and drops
// the \n, \r and \t escapes that end a joined literal's lines.
#include <string>

namespace vtq {

// FlavorReadsEscapes: the target flavor reads \n, \t, \xHH and \uHHHH
// itself, so they stay as they are and StringSyntax is set.
std::u16string ParseCString(const std::u16string& Text, bool KeepLineBreaks, bool FlavorReadsEscapes,
                            bool& StringSyntax);
std::u16string ParseCsharpString(const std::u16string& Text);
// Raises EConvertError for a character code out of the integer range.
std::u16string ParseDelphiString(const std::u16string& Text, bool KeepLineBreaks);
std::u16string ParseDelphiPrismString(const std::u16string& Text);
// RawCharacters (the test subject's paste): \n, \r and \t become the
// characters themselves.
std::u16string ParseGroovyString(const std::u16string& Text, bool KeepLineBreaks, bool RawCharacters);
std::u16string ParseGroovyString(const std::u16string& Text, bool KeepLineBreaks);
std::u16string ParseJavaString(const std::u16string& Text, bool KeepLineBreaks, bool RawCharacters);
std::u16string ParseJavaString(const std::u16string& Text, bool KeepLineBreaks);
std::u16string ParseJavaScriptOrRString(const std::u16string& Text, bool KeepLineBreaks, bool R, bool RawCharacters);
std::u16string ParseJavaScriptOrRString(const std::u16string& Text, bool KeepLineBreaks, bool R);
std::u16string ParseJavaScriptString(const std::u16string& Text, bool KeepLineBreaks, bool RawCharacters);
std::u16string ParseJavaScriptString(const std::u16string& Text, bool KeepLineBreaks);
std::u16string ParseRString(const std::u16string& Text, bool KeepLineBreaks);
std::u16string ParsePerlString(const std::u16string& Text);
std::u16string ParsePHPString(const std::u16string& Text);
std::u16string ParsePostgresString(const std::u16string& Text);
std::u16string ParsePowerShellString(const std::u16string& Text);
std::u16string ParsePythonString(const std::u16string& Text);
std::u16string ParseScalaString(const std::u16string& Text);
std::u16string ParseSQLString(const std::u16string& Text);
std::u16string ParseTclWord(const std::u16string& Text);
// Raw: control characters come back as themselves, else TAB, LF and CR as
// the escapes \t, \n, \r. Raises EConvertError for a chr() code out of range.
std::u16string ParseBasicString(const std::u16string& Text, bool RawCharacters);
std::u16string BasicCharToText(char16_t C, bool Raw);
// Raises EConvertError for a decimal reference out of the integer range.
std::u16string ParseXMLString(const std::u16string& Text);

}  // namespace vtq
