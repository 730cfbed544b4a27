// The string-literal readers.
#include "data/string_readers.h"

#include <gtest/gtest.h>

#include "platform/persistent.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// Checks the readers that turn a string literal of some language back into the text it stands for.
// The bulk of the checks are rows of one table, each with a reader, a literal and the text it must
// give. The table test converts the literal to UTF-16 for the reader and the result back to UTF-8
// for the comparison. Short wrappers fix a reader's extra flags so that it fits the table's
// one-argument signature; separate tests cover what a row cannot express, such as the syntax flag
// and thrown errors.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Both strings end at their first NUL, so a text with an embedded NUL cannot be a row. The reader
// is a plain function pointer and cannot carry captured flags, hence the wrappers below.
struct ReaderCase {
  const char* name;
  std::u16string (*read)(const std::u16string&);
  const char* literal;
  const char* text;
};

// The flag is passed because the reader takes it by reference, and is then dropped. With the third
// argument false, \t is decoded to a TAB; with true it stays as written.
std::u16string C(const std::u16string& t) {
  bool syntax = false;
  return ParseCString(t, false, false, syntax);
}
// Keeps the line break between joined pieces. A \n escape and the CR LF after its literal count as
// one break: the row gives abc, CR LF, def.
std::u16string CKeep(const std::u16string& t) {
  bool syntax = false;
  return ParseCString(t, true, false, syntax);
}
std::u16string Pascal(const std::u16string& t) { return ParseDelphiString(t, false); }
std::u16string Groovy(const std::u16string& t) { return ParseGroovyString(t, false); }
std::u16string Java(const std::u16string& t) { return ParseJavaString(t, false); }
std::u16string Js(const std::u16string& t) { return ParseJavaScriptString(t, false); }
std::u16string R(const std::u16string& t) { return ParseRString(t, false); }
std::u16string GroovyRaw(const std::u16string& t) { return ParseGroovyString(t, false, true); }
// The third argument decodes control escapes, left to right: \n becomes LF, while in \\n the pair
// is consumed first and leaves a backslash and an n.
std::u16string JavaRaw(const std::u16string& t) { return ParseJavaString(t, false, true); }
std::u16string JsRaw(const std::u16string& t) { return ParseJavaScriptString(t, false, true); }
// False gives vbCrLf as the four characters \r\n; true, in the next wrapper, gives a real CR and
// LF.
std::u16string BasicEscaped(const std::u16string& t) { return ParseBasicString(t, false); }
std::u16string BasicRaw(const std::u16string& t) { return ParseBasicString(t, true); }

// Rows named "retry" have no quotes at all: the reader then treats the whole input as the inside
// of a literal, so C# turns a\d into ad. The PowerShell, Python and Tcl rows with unquoted input
// expect an empty result instead.
const ReaderCase kReaderCases[] = {
    {"c concatenation", C, "\"abc\\n\" + \"def\"", "abc\ndef"},
    {"c keep line breaks", CKeep, "\"abc\\n\" +\r\n\"def\"", "abc\r\ndef"},
    {"c raw delimiter", C, "R\"x(a)\"b)x\"", "a)\"b"},
    {"c raw unclosed", C, "x R\"(abc", "abc"},
    {"c wide and escapes", C, "L\"a\\\\d\\x41\\u0042\\q\"", "a\\dABq"},
    {"c retry", C, "a\\tb", "a\tb"},
    {"c# verbatim", ParseCsharpString, "@\"a\"\"b\"", "a\"b"},
    {"c# regular", ParseCsharpString, "\"a\\\\d\\n\"", "a\\d\\n"},
    {"c# retry", ParseCsharpString, "a\\d", "ad"},
    {"pascal codes", Pascal, "'it''s' + #13#10 + 'x'", "it's\r\nx"},
    {"pascal hex code and bare hash", Pascal, "#$41# 'b'", "Ab"},
    {"pascal code only", Pascal, "#9", "\t"},
    {"pascal retry", Pascal, "abc", "abc"},
    {"prism both quotes", ParseDelphiPrismString, "\"a'\"\"b\"#34'c\"''d'", "a'\"b\"c\"'d"},
    {"groovy quoted", Groovy, "\"a\\\\d\"", "a\\d"},
    {"groovy slashy", Groovy, "/a\\d\\//", "a\\d/"},
    {"groovy triple", Groovy, "'''a\n\\'b'''", "a\n'b"},
    {"java", Java, "\"a\\\\d\\n\\u0041\\\"\"", "a\\d\\n\\u0041\""},
    {"java raw characters", JavaRaw, "\"a\\tb\\n\\\\n\"", "a\tb\n\\n"},
    {"js raw characters", JsRaw, "'a\\rb'", "a\rb"},
    {"groovy raw characters", GroovyRaw, "\"a\\tb\"", "a\tb"},
    {"js single quotes", Js, "'a\"b\\'\\x41'", "a\"b'\\x41"},
    {"r long unicode", R, "\"\\U0001F600\"", "\\U0001F600"},
    {"perl concatenation", ParsePerlString, "'a' . 'b'", "ab"},
    {"perl single escapes", ParsePerlString, "'a\\'b\\\\c\\d'", "a'b\\c\\d"},
    {"perl double escapes", ParsePerlString, "\"\\t\\n\\r\\$\\\\d\"", "\t\n\r$\\d"},
    // Perl's own escapes of a double-quoted string.
    {"perl hex escapes", ParsePerlString, "\"a\\tb\\x41\\x{1F600}\\x4g\"", "a\tbA\U0001F600\x04g"},
    {"perl octal and controls", ParsePerlString, "\"\\101\\o{102}\\e\\a\\f\\cA\\N{U+43}\"",
     "AB\x1B\a\f\x01" "C"},
    {"perl escaped specials", ParsePerlString, "\"\\@\\\"\\\\\"", "@\"\\"},
    {"php dollar", ParsePHPString, "\"\\$x\"", "$x"},
    {"php other escape", ParsePHPString, "\"\\d\"", "\\d"},
    {"postgres dollar", ParsePostgresString, "$vtq$a'b$vtq$", "a'b"},
    {"postgres E string", ParsePostgresString, "E'a''b'", "a'b"},
    {"postgres escapes", ParsePostgresString, "'a\\\\d\\n'", "a\\d\\n"},
    {"powershell backtick quote", ParsePowerShellString, "\"a`\"b\"", "a\"b"},
    {"powershell backtick n", ParsePowerShellString, "\"a`nb\"", "a\\nb"},
    {"powershell doubled single", ParsePowerShellString, "'it''s'", "it's"},
    {"powershell doubled double", ParsePowerShellString, "\"a\"\"b\"", "a\"b"},
    {"powershell here-string", ParsePowerShellString, "@'\r\na\nb\r\n'@\r\n", "a\nb"},
    {"powershell none", ParsePowerShellString, "abc", ""},
    {"python raw", ParsePythonString, "r'a\\'b'", "a\\'b"},
    {"python u prefix", ParsePythonString, "u\"x\"", "x"},
    {"python two characters", ParsePythonString, "ab", ""},
    {"python triple", ParsePythonString, " \"\"\"a\"b\\\nc\"\"\" + 'x'", "a\"bc"},
    // Python keeps the backslash of an escape it does not know.
    {"python escapes", ParsePythonString, "'\\d\\n\\x41\\''", "\\d\\n\\x41'"},
    {"scala triple", ParseScalaString, "\"\"\"a\\d\"\"\"", "a\\d"},
    {"scala regular", ParseScalaString, "\"a\\\\d\\n\"", "a\\d\\n"},
    {"scala line break kept", ParseScalaString, "a\nb", "a\nb"},
    {"sql", ParseSQLString, "'a''b'", "a'b"},
    {"sql retry", ParseSQLString, "ab", "ab"},
    {"tcl braces", ParseTclWord, "{a{1,2}}", "a{1,2}"},
    {"tcl none", ParseTclWord, "abc", ""},
    {"tcl quoted", ParseTclWord, "\"a\\$\\n\\d\\\nb\"", "a$\\nd b"},
    {"tcl braced escapes", ParseTclWord, "{a\\}b\\\r\nc}", "a\\}b c"},
    {"basic escaped", BasicEscaped, "\"a\" & vbCrLf & \"b\"", "a\\r\\nb"},
    {"basic raw", BasicRaw, "\"a\" & vbCrLf & \"b\"", "a\r\nb"},
    {"basic chr and constants", BasicRaw, "chr(65) & CHR(&H42) & Chr(&O103) & ControlChars.Quote", "ABC\""},
    {"basic stops at other text", BasicRaw, "\"a\" & x & \"b\"", "a"},
    {"basic retry", BasicRaw, "ab", "ab"},
    {"xml", ParseXMLString, "&#x41;&amp;&#66;&lt;&bogus;", "A&B<&bogus;"},
};

TEST(StringStyleReaders, Table) {
  for (const ReaderCase& c : kReaderCases) EXPECT_EQ(U8(c.read(U16(c.literal))), std::string(c.text)) << c.name;
}

TEST(StringStyleReaders, CFlavorReadsEscapesKeepsThemAndSetsTheFlag) {
  bool syntax = false;
  EXPECT_EQ(U8(ParseCString(u"\"a\\tb\\x41\"", false, true, syntax)), "a\\tb\\x41");
  EXPECT_TRUE(syntax);
  // Cleared so that a true left by the first call cannot decide the second check.
  syntax = false;
  EXPECT_EQ(U8(ParseCString(u"\"a\\\\tb\"", false, true, syntax)), "a\\tb");
  EXPECT_FALSE(syntax);
}

TEST(StringStyleReaders, KeepLineBreaksAcrossLanguages) {
  EXPECT_EQ(U8(ParseJavaString(u"\"a\\n\" +\n\"b\"", true)), "a\nb");
  // Unlike the Java case above, the #10 and the source CR LF are both kept, which gives three
  // break characters.
  EXPECT_EQ(U8(ParseDelphiString(u"'a'#10 +\r\n'b'", true)), "a\n\r\nb");
  // Breaks before the first double-quoted Groovy literal are dropped.
  EXPECT_EQ(U8(ParseGroovyString(u"x\n\"a\\n\" +\n\"b\"", true)), "a\nb");
}

TEST(StringStyleReaders, CharacterCodesOutOfRangeRaiseTheConversionError) {
  EXPECT_THROW(ParseDelphiString(u"#99999999999", false), EConvertError);
  // A $ with no digits after it throws, while the table's bare # is simply passed over.
  EXPECT_THROW(ParseDelphiString(u"'a'#$", false), EConvertError);
  EXPECT_THROW(ParseBasicString(u"chr(99999999999)", false), EConvertError);
  EXPECT_THROW(ParseXMLString(u"&#99999999999;"), EConvertError);
  // Within the integer range the low 16 bits count.
  EXPECT_EQ(ParseDelphiString(u"#65601", false), u"A");
}

// Covers the retry path too: with neither quotes nor characters to fall back on, the result is
// empty and nothing is thrown.
TEST(StringStyleReaders, EmptyInputGivesEmptyResult) {
  bool syntax = false;
  EXPECT_EQ(ParseCString(u"", false, false, syntax), u"");
  EXPECT_EQ(ParseCsharpString(u""), u"");
  EXPECT_EQ(ParseDelphiString(u"", false), u"");
  EXPECT_EQ(ParsePerlString(u""), u"");
  EXPECT_EQ(ParsePostgresString(u""), u"");
  EXPECT_EQ(ParsePowerShellString(u""), u"");
  EXPECT_EQ(ParsePythonString(u""), u"");
  EXPECT_EQ(ParseScalaString(u""), u"");
  EXPECT_EQ(ParseSQLString(u""), u"");
  EXPECT_EQ(ParseBasicString(u"", true), u"");
  EXPECT_EQ(ParseXMLString(u""), u"");
}

}  // namespace
}  // namespace vtq
