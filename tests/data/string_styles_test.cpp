// The string-literal writers and the style catalogue.
#include "data/string_styles.h"

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {
namespace {

// Checks the writers that turn a text into a string literal of some language, and the tables that
// describe the styles. The catalogue tests compare the style arrays with a data file and with
// values fixed here. The writer tests run a table of texts and exact literals through one-argument
// wrappers, each of which fixes a writer's flags and regex flavor. Texts with NUL and texts that
// exhaust the raw string delimiters have tests of their own, as they must be built at run time.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

TEST(StringStyleCatalogue, TablesMatchTheDataFilesAndTheFixedValues) {
  const auto rows = test::ReadTsv("data/data/string_styles.tsv", true);
  // Stops the test on a wrong row count, since the loop below indexes the rows by style number.
  ASSERT_EQ(rows.size(), 26u);
  for (int i = 0; i < kStringStyleCount; ++i) {
    // Row order must equal the order of the style values: the same index picks the row and the
    // array entry.
    EXPECT_EQ(rows[size_t(i)][1], U8(StringStyleIds[i]));
    EXPECT_EQ(rows[size_t(i)][1], std::string(StringStyleIdsUTF8[i]));
    EXPECT_EQ(rows[size_t(i)][2], U8(StringStyleNames[i]));
    EXPECT_EQ(std::stoi(rows[size_t(i)][3]), StringStyleVersions[i]);
  }
  // These values are fixed apart from the data file, so a change made to the file and the arrays
  // alike still shows up here.
  EXPECT_EQ(U8(StringStyleIds[0]), "asis");
  EXPECT_EQ(U8(StringStyleIds[25]), "xml");
  EXPECT_EQ(U8(StringStyleIds[ssCsharp]), "c#");
  EXPECT_EQ(StringStyleVersions[ssCWide], 420);
  EXPECT_EQ(StringStyleVersions[ssCpp11Raw], 450);
  EXPECT_EQ(StringStyleVersions[ssCpp11WideRaw], 450);
  EXPECT_EQ(StringStyleVersions[ssR], 400);
  EXPECT_EQ(StringStyleVersions[ssJava], 310);
  EXPECT_EQ(StringStyleVersions[ssAsIs], 100);
  // The order counts, because the C writer takes the first delimiter whose ending is absent from
  // the text.
  EXPECT_EQ(U8(RawStringDelimiters[0]), "r");
  EXPECT_EQ(U8(RawStringDelimiters[1]), "re");
  EXPECT_EQ(U8(RawStringDelimiters[12]), "~");
  EXPECT_EQ(PosixFlavorPrefix(rfPOSIXBRE), u"(?b)");
  EXPECT_EQ(PosixFlavorPrefix(rfTclERE86), u"(?e)");
  EXPECT_EQ(PosixFlavorPrefix(rfPHPereg4303), u"(?e)");
  // Both of these flavors get no prefix, so the table expects {a{2}} for rfTclBRE85 but {(?e)...}
  // for rfTclERE86.
  EXPECT_EQ(PosixFlavorPrefix(rfTclBRE85), u"");
  EXPECT_EQ(PosixFlavorPrefix(rfTclERE85), u"");
  EXPECT_TRUE(PythonFlavorNeedsUnicodePrefix(rfPython24));
  EXPECT_FALSE(PythonFlavorNeedsUnicodePrefix(rfPython30));
}

// Letter case matters and nothing falls back to a default: C and the empty name are both refused.
TEST(StringStyleCatalogue, FromNameIsExact) {
  EXPECT_EQ(StringStyleFromName(u"cL"), ssCWide);
  EXPECT_EQ(StringStyleFromName(u"xml"), ssXML);
  EXPECT_EQ(StringStyleFromName(u"asis"), ssAsIs);
  try {
    StringStyleFromName(u"C");
    // Reached only when nothing was thrown. FAIL records the failure and returns, so the handler
    // below does not swallow it.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(U8(e.Message()), "C is not a valid string style");
  }
  EXPECT_THROW(StringStyleFromName(u""), Exception);
}

// The mirror of a reader row: text goes in and literal must come out character for character,
// including the line breaks between joined pieces.
struct WriterCase {
  const char* name;
  std::u16string (*write)(const std::u16string&);
  const char* text;
  const char* literal;
};

// Each writer with its flags fixed, for the table below.
std::u16string C(const std::u16string& t) { return MakeCString(t, false, false, false, false); }
// With string syntax on, \x41 stays an escape of the literal; without it the backslash is doubled
// and the regex receives \x41.
std::u16string CSyntax(const std::u16string& t) { return MakeCString(t, false, false, true, false); }
std::u16string CWideSyntax(const std::u16string& t) { return MakeCString(t, true, false, true, false); }
// Allows a raw string but does not force one: abc stays "abc", and a lone CR leads back to the
// escaped form.
std::u16string C11(const std::u16string& t) { return MakeCString(t, false, true, false, false); }
std::u16string C11L(const std::u16string& t) { return MakeCString(t, true, true, false, false); }
std::u16string C11Syntax(const std::u16string& t) { return MakeCString(t, false, true, true, false); }
// Splits the text at its line breaks, and each piece carries its own L. Leading and final breaks
// are dropped, so a text of breaks alone gives "" without the L.
std::u16string CLJoined(const std::u16string& t) { return MakeCString(t, true, false, false, true); }
std::u16string CJoined(const std::u16string& t) { return MakeCString(t, false, false, false, true); }
// Control characters stand outside the quotes as codes, and a leading quote becomes #39. A line
// feed starts a new source line even without joining.
std::u16string Pascal(const std::u16string& t) { return MakeDelphiString(t, false); }
// CR LF shrinks to #10, and a final break is kept, unlike in the joined C form.
std::u16string PascalJoined(const std::u16string& t) { return MakeDelphiString(t, true); }
// The text a$ cannot stand between plain $$ marks: its own $ and the first of the closing pair
// would end the literal one character early. A tag avoids that.
std::u16string PgRegexBRE(const std::u16string& t) { return MakePostgresString(t, true, rfPOSIXBRE); }
// A tag counts as taken whatever its letter case: $VTQ$ in the text rules out vtq, and vtq2 is
// used.
std::u16string PgRegexJava(const std::u16string& t) { return MakePostgresString(t, true, rfJava8); }
std::u16string PgReplace(const std::u16string& t) { return MakePostgresString(t, false, rfJava8); }
// Braces that form a quantifier such as {1,2} balance and stay; a lone { gets a backslash, or the
// braced word would not end where it should.
std::u16string TclERE86(const std::u16string& t) { return MakeTclWord(t, true, rfTclERE86); }
std::u16string TclBRE85(const std::u16string& t) { return MakeTclWord(t, true, rfTclBRE85); }
// Uses braces where the text allows it. In a quoted word Tcl substitutes $ and [ ], so these are
// escaped along with the quote.
std::u16string TclReplace(const std::u16string& t) { return MakeTclWord(t, false, rfTclERE86); }
std::u16string Py27(const std::u16string& t) { return MakePythonString(t, true, rfPython27); }
std::u16string Py3(const std::u16string& t) { return MakePythonString(t, true, rfPython35); }
// \1 is doubled because Python would read it as an octal escape, while \n may stay.
std::u16string PyReplace(const std::u16string& t) { return MakePythonString(t, false, rfPython35); }
std::u16string XmlReplace(const std::u16string& t) { return MakeXMLString(t, true); }
// With false, line breaks and tabs become \n and \t; with true they stay as characters.
std::u16string XmlRegex(const std::u16string& t) { return MakeXMLString(t, false); }
// The quote is chosen piece by piece, so one joined text can mix both kinds.
std::u16string JsJoined(const std::u16string& t) { return MakeJavaScriptString(t, true); }
// Single quotes are used when the text has double quotes and no single ones; with both kinds it is
// double quotes and escapes.
std::u16string Js(const std::u16string& t) { return MakeJavaScriptString(t, false); }
std::u16string R(const std::u16string& t) { return MakeRString(t, false); }
std::u16string JavaJoined(const std::u16string& t) { return MakeJavaString(t, true); }
std::u16string Java(const std::u16string& t) { return MakeJavaString(t, false); }
// A here-string has no escapes, so \t goes in as a real TAB. In double quotes \n becomes a
// backtick and n, and a $ or backtick of the text gets a backtick in front.
std::u16string PsReplace(const std::u16string& t) { return MakePowerShellString(t, false); }
std::u16string PsRegex(const std::u16string& t) { return MakePowerShellString(t, true); }
std::u16string Py27Replace(const std::u16string& t) { return MakePythonString(t, false, rfPython27); }
std::u16string ScalaReplace(const std::u16string& t) { return MakeScalaString(t, false); }
// Triple quotes keep \d as it is. A text that ends in a backslash or holds a TAB takes the escaped
// form.
std::u16string ScalaRegex(const std::u16string& t) { return MakeScalaString(t, true); }
// A backslash in the text selects the slashy form, where / becomes \/. Without one, plain quotes
// do, and a line break leads to triple quotes with doubled backslashes.
std::u16string GroovyRegex(const std::u16string& t) { return MakeGroovyString(t, true); }
std::u16string GroovyReplace(const std::u16string& t) { return MakeGroovyString(t, false); }
// A final backslash is doubled, as it would otherwise escape the closing quote. Control characters
// force double quotes, and then $ and @ are escaped against interpolation.
std::u16string Perl(const std::u16string& t) { return MakePerlString(t, false); }
// Ruby interpolates #{a}, #$b and #@c. The backslash goes before the # of the first and before the
// $ or @ of the others.
std::u16string Ruby(const std::u16string& t) { return MakeRubyString(t, false); }
std::u16string Php(const std::u16string& t) { return MakePHPString(t, false); }
// Leaves real line breaks in the literal and doubles the backslash of a written \n, so the two
// remain distinct.
std::u16string PhpRaw(const std::u16string& t) { return MakePHPString(t, true); }
std::u16string BasicRegex(const std::u16string& t) { return MakeBasicString(t, true, false); }
// The written escapes \r\n and \t become vbCrLf and vbTab, joined to the quoted parts with &.
std::u16string BasicReplace(const std::u16string& t) { return MakeBasicString(t, false, false); }
std::u16string BasicJoined(const std::u16string& t) { return MakeBasicString(t, true, true); }

const std::string k300(300, 'a');
const std::string k255(255, 'a');
const std::string k45(45, 'a');
// 300 characters split as 255 + 45. The table stores pointers into these strings, so they must be
// defined before it and never change.
const std::string kPascal300 = "'" + k255 + "' +\r\n'" + k45 + "'";

// For the second C++11 delimiter row, the text holds )" and )r", which rules out the empty
// delimiter and r; the next one, re, is used.
const WriterCase kWriterCases[] = {
    // C family
    {"c11 plain", C11, "abc", "\"abc\""},
    {"c11 raw", C11, "a\\d\"", "R\"(a\\d\")\""},
    {"c11 second delimiter", C11, "x)\"y)r\"", "R\"re(x)\"y)r\")re\""},
    {"c11L raw", C11L, "a\\d", "LR\"(a\\d)\""},
    {"c11 string syntax decoded", C11Syntax, "a\\tb\\x41\\u0042", "R\"(a\tbAB)\""},
    {"c quote", C, "a\"b", "\"a\\\"b\""},
    {"c final backslash", C, "a\\", "\"a\\\\\""},
    {"c pair", C, "\\\\", "\"\\\\\\\\\""},
    {"c other backslash", C, "\\d", "\"\\\\d\""},
    {"c kept n", C, "\\n", "\"\\n\""},
    {"c controls", C, "\t\n\r", "\"\\t\\n\\r\""},
    {"c hex without syntax", C, "\\x41", "\"\\\\x41\""},
    {"c hex with syntax", CSyntax, "\\x41", "\"\\x41\""},
    {"c narrow unicode with syntax", CSyntax, "\\u0041", "\"\\\\u0041\""},
    {"cL unicode with syntax", CWideSyntax, "\\u0041", "L\"\\u0041\""},
    {"cL joined", CLJoined, "a\r\nb", "L\"a\\n\" +\r\nL\"b\""},
    {"c joined free-spacing pair", CJoined, "\\\\n", "\"\\\\\\\\n\""},
    {"c joined leading and final breaks", CJoined, "\n\na\tb\n", "\"a\tb\""},
    {"c joined breaks only", CLJoined, "\r\n", "\"\""},
    // Delphi and Delphi Prism
    {"pascal quote", Pascal, "it's", "'it''s'"},
    {"pascal leading quote", Pascal, "'x", "#39'x'"},
    {"pascal tab", Pascal, "a\tb", "'a'#9'b'"},
    {"pascal 300", Pascal, k300.c_str(), kPascal300.c_str()},
    {"pascal empty", Pascal, "", "''"},
    {"pascal line feed", Pascal, "a\nb", "'a'#10 +\r\n'b'"},
    {"pascal final line feed", Pascal, "a\n", "'a'#10"},
    {"pascal joined", PascalJoined, "a\r\nb", "'a'#10 +\r\n'b'"},
    {"pascal joined final break", PascalJoined, "a\r\n", "'a'#10"},
    {"prism quote before tab", MakeDelphiPrismString, "a\"\tb\nc", "\"a\"#34#9\"b\nc\""},
    {"prism single line", MakeDelphiPrismString, "a\"b", "'a\"b'"},
    // PostgreSQL
    {"postgres BRE dollar", PgRegexBRE, "a$", "$vtq$(?b)a$$vtq$"},
    {"postgres plain", PgRegexJava, "a'b", "$$a'b$$"},
    {"postgres tag clash", PgRegexJava, "$$ $VTQ$", "$vtq2$$$ $VTQ$$vtq2$"},
    {"postgres empty", PgRegexJava, "", "''"},
    {"postgres replacement escaped", PgReplace, "a'\\n\\d", "'a''\\n\\\\d'"},
    // Tcl
    {"tcl quantifier braces", TclERE86, "a{1,2}{", "{(?e)a{1,2}\\{}"},
    {"tcl no prefix for 8.5", TclBRE85, "a{2}", "{a{2}}"},
    {"tcl braced replacement", TclReplace, "a\\1b", "{a\\1b}"},
    {"tcl quoted replacement", TclReplace, "$x[exec y]\"\\d\\n", "\"\\$x\\[exec y\\]\\\"\\\\d\\n\""},
    // Python
    {"python 2.7 u prefix", Py27Replace, "\\u00e9\\n", "u\"\\u00e9\\n\""},
    {"python 3 no prefix", PyReplace, "\\u00e9\\n", "\"\\u00e9\\n\""},
    {"python 2.7 raw u prefix", Py27, "\\u00e9\\d", "ur\"\\u00e9\\d\""},
    {"python raw", Py3, "\\d+\\w", "r\"\\d+\\w\""},
    {"python raw triple", Py3, "'\"\n\\d", "r\"\"\"'\"\n\\d\"\"\""},
    {"python odd end", Py3, "a\\", "\"a\\\\\""},
    // A text ending in the quote of its triple-quoted form takes the other
    // quote, or escapes its last quote when the text holds that other one.
    {"python triple ending in a quote", Py3, "'\n\\d\"", "r''''\n\\d\"'''"},
    {"python triple holding ''' ending in a quote", PyReplace, "'''\nx\"", "\"\"\"'''\nx\\\"\"\"\""},
    {"python replacement", PyReplace, "\\1\\n", "\"\\\\1\\n\""},
    // SQL, XML
    {"sql", [](const std::u16string& t) { return MakeSQLString(t); }, "a'b", "'a''b'"},
    {"xml replacement raw", XmlReplace, "<a\n&'\"", "&lt;a\n&amp;&apos;&quot;"},
    {"xml regex escaped", XmlRegex, "a\nb\t", "a\\nb\\t"},
    // JavaScript, R, Java
    {"js double quote only", Js, "a\"b", "'a\"b'"},
    {"js both quotes", Js, "a\"'b", "\"a\\\"'b\""},
    {"js kept escapes", Js, "\\x41\\u0042\\d\\n", "\"\\x41\\u0042\\\\d\\n\""},
    {"r long unicode", R, "\\U0001F600\\d", "\"\\U0001F600\\\\d\""},
    {"js joined quote choice", JsJoined, "a\"\nb'\nc\"", "'a\\\"\\n' +\n\"b'\\n\" +\n\"c\\\"\""},
    {"java", Java, "\\d\\n\"", "\"\\\\d\\n\\\"\""},
    {"java joined doubles n", JavaJoined, "\\n\\u0041\\u0020\na", "\"\\\\n\\u0041\\\\u0020\\n\" +\n\"a\""},
    // PowerShell
    {"powershell single", PsRegex, "it's", "'it''s'"},
    {"powershell here-string", PsReplace, "a\nb\\t", "@'\r\na\nb\t\r\n'@\r\n"},
    {"powershell backticks", PsReplace, "a\\n\"", "\"a`n\"\"\""},
    {"powershell dollar", PsReplace, "$x`\\t\\\\", "\"`$x```t\\\\\""},
    // Scala, Groovy
    {"scala tab escaped", ScalaRegex, "a\tb\"c\\", "\"a\\tb\\\"c\\\\\""},
    {"scala unicode doubled", ScalaReplace, "\\u0041\\n", "\"\\\\u0041\\n\""},
    {"scala triple", ScalaRegex, "\\d\"", "\"\"\"\\d\"\"\"\""},
    {"groovy slashy", GroovyRegex, "a/\\d", "/a\\/\\d/"},
    {"groovy quoted", GroovyRegex, "a/b", "'a/b'"},
    {"groovy triple", GroovyRegex, "a\n\\d", "'''a\n\\\\d'''"},
    {"groovy replacement quote", GroovyReplace, "it's", "'''it's'''"},
    {"groovy replacement triple quote", GroovyReplace, "a'''b", "'a\\'\\'\\'b'"},
    // Perl, Ruby, PHP
    {"perl single", Perl, "it's\\d\\", "'it\\'s\\d\\\\'"},
    {"perl double", Perl, "a\t$@\"\\d", "\"a\\t\\$\\@\\\"\\\\d\""},
    {"ruby quote escape", Ruby, "\\'", "'\\\\\\''"},
    {"ruby double quotes interpolate", Ruby, "\t#{a}#$b#@c", "\"\\t\\#{a}#\\$b#\\@c\""},
    {"php double", Php, "a\t$\"\\d\\n", "\"a\\t\\$\\\"\\d\\n\""},
    {"php raw doubles n", PhpRaw, "a\n\\n", "\"a\n\\\\n\""},
    {"php backslash before dollar", Php, "\t\\$", "\"\\t\\\\\\$\""},
    {"php backslash before a break", Php, "a\\\nb\\\t", "\"a\\\\\\nb\\\\\\t\""},
    // Literals the compilers would read as another text: a kept \xHH before
    // a hexadecimal digit, a lone CR in raw forms, Python's other line breaks.
    {"c hex escape before a hex digit", CSyntax, "\\x41B\\x42g", "\"\\x41\" \"B\\x42g\""},
    {"cL hex escape before a hex digit", CWideSyntax, "\\x41f", "L\"\\x41\" L\"f\""},
    {"c doubled backslash before x", CSyntax, "\\\\x41B", "\"\\\\\\\\x41B\""},
    {"c11 lone CR", C11, "a\rb\\d", "\"a\\rb\\\\d\""},
    {"c11 CR LF stays raw", C11, "a\r\nb", "R\"(a\r\nb)\""},
    {"python line separators stay", Py3, "a\u2028b\u0085c\u2029", "\"a\u2028b\u0085c\u2029\""},
    {"tcl regex escaped LF", TclERE86, "a\\\nb", "{(?e)a\\nb}"},
    {"python lone CR", Py3, "a\rb", "\"\"\"a\\rb\"\"\""},
    {"python lone CR in triple quotes", Py3, "'\"\r\n\\d\r", "\"\"\"'\"\\r\n\\\\d\\r\"\"\""},
    {"tcl regex lone CR", TclERE86, "a\rb\\\r", "{(?e)a\\rb\\r}"},
    {"tcl replacement lone CR", TclReplace, "a\rb", "\"a\\rb\""},
    // Basic
    {"basic empty", BasicRegex, "", "\"\""},
    {"basic constants", BasicRegex, "\r\na\"b\tc\x01", "vbCrLf & \"a\"\"b\" & vbTab & \"c\" & chr(1)"},
    {"basic replacement escapes", BasicReplace, "a\\r\\nb\\t", "\"a\" & vbCrLf & \"b\" & vbTab"},
    {"basic joined", BasicJoined, "\na\r\nb\n", "\"a\" & chr(10) & _\r\n\"b\""},
    // C#
    {"c# verbatim", MakeCsharpString, "a\\d\"", "@\"a\\d\"\"\""},
    {"c# regular", MakeCsharpString, "a\t\"", "\"a\\t\\\"\""},
};

TEST(StringStyleWriters, Table) {
  for (const WriterCase& c : kWriterCases)
    EXPECT_EQ(U8(c.write(U16(c.text))), std::string(c.literal)) << c.name;
}

// No Python source may hold NUL: it is the escape \x00, so the literal is
// never raw (a replacement template would not read \x00).
TEST(StringStyleWriters, PythonWritesNulAsAnEscape) {
  // Built by count, because converting the literal u"\0" would stop at the NUL and give an empty
  // string.
  const std::u16string nul(1, u'\0');
  EXPECT_EQ(MakePythonString(u"a" + nul + u"\\d", true, rfPython35), u"\"a\\x00\\\\d\"");
  EXPECT_EQ(MakePythonString(u"'\"\n" + nul, false, rfPython35), u"\"\"\"'\"\n\\x00\"\"\"");
}

// g++ warns of a raw NUL in a literal; it is written "\000", whose three digits
// leave a following digit alone, in every C form (a raw string falls back).
TEST(StringStyleWriters, CWritesNulAsThreeOctalDigits) {
  // The 7 is the following digit: an octal escape takes at most three digits, so \0007 reads as
  // NUL and then 7.
  const std::u16string text = u"a" + std::u16string(1, u'\0') + u"7\n";
  EXPECT_EQ(MakeCString(text, false, false, false, false), u"\"a\\0007\\n\"");
  EXPECT_EQ(MakeCString(text, true, true, false, false), u"L\"a\\0007\\n\"");
  EXPECT_EQ(MakeCString(u"\"" + text, false, true, false, false), u"\"\\\"a\\0007\\n\"");
  // Two breaks in a row give a single \n in the literal; the empty line shows only as a blank
  // source line.
  EXPECT_EQ(MakeCString(text + u"\nb", false, false, false, true), u"\"a\\0007\\n\" +\n\n\"b\"");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(StringStyleWriters, AllRawDelimitersTakenGivesTheEscapedForm) {
  // Starts with the ending of a raw string that has no delimiter; the loop adds the ending of each
  // listed one.
  std::u16string text = u")\"";
  for (const char16_t* d : RawStringDelimiters) text += u")" + std::u16string(d) + u"\"";
  const std::u16string narrow = MakeCString(text, false, true, false, false);
  EXPECT_EQ(narrow, MakeCString(text, false, false, false, false));
  EXPECT_EQ(narrow.substr(0, 4), u"\")\\\"");
  const std::u16string wide = MakeCString(text, true, true, false, false);
  EXPECT_EQ(wide.substr(0, 5), u"L\")\\\"");
  // One ending fewer: the last delimiter is free.
  const std::u16string free = text.substr(0, text.size() - 3);
  // The three characters cut off are )~", which holds only while the last delimiter is a single
  // character.
  EXPECT_EQ(MakeCString(free, false, true, false, false), u"R\"~(" + free + u")~\"");
}

}  // namespace
}  // namespace vtq
