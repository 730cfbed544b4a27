#pragma once
// String-literal styles: the catalogue of the 26 languages whose string
// literals a regex or a replacement text is written as, the writers that turn
// a text into such a literal, and StringStyleFromName. The readers that turn
// pasted literals back into text are in string_readers.h.
//
// Every writer is a pure function: it keeps no state, never fails and never
// changes its input. Where a writer joins lines (one literal per line of the
// text), the source lines are separated by the line-break characters the text
// held.
#include <cstdint>
#include <string>
#include <string_view>

#include "flavors/flavor_catalogue.h"

namespace vtq {

// The ordinal is what presets, actions and the automation interface store.
enum TStringStyle : uint8_t {
  ssAsIs = 0,
  ssBasic = 1,
  ssC = 2,
  ssCWide = 3,
  ssCpp11Raw = 4,
  ssCpp11WideRaw = 5,
  ssCsharp = 6,
  ssDelphi = 7,
  ssDelphiPrism = 8,
  ssGroovy = 9,
  ssJava = 10,
  ssJavaScriptString = 11,
  ssJavaScriptOperator = 12,
  ssPerl = 13,
  ssPerlOperator = 14,
  ssPHPString = 15,
  ssPHPPregString = 16,
  ssPostgres = 17,
  ssPowerShell = 18,
  ssPython = 19,
  ssR = 20,
  ssRubyOperator = 21,
  ssScala = 22,
  ssSQL = 23,
  ssTcl = 24,
  ssXML = 25,
};

inline constexpr int kStringStyleCount = 26;

// Catalogue columns, indexed by the ordinal: the case-sensitive identifier
// (preset and library files), the display name, and the lowest automation
// interface version that knows the style (450 = 4.50).
extern const char16_t* const StringStyleIds[kStringStyleCount];
extern const char* const StringStyleIdsUTF8[kStringStyleCount];
extern const char16_t* const StringStyleNames[kStringStyleCount];
extern const int32_t StringStyleVersions[kStringStyleCount];

// The delimiters a C++11 raw string may use, in the order they are tried.
inline constexpr int kRawStringDelimiterCount = 13;
extern const char16_t* const RawStringDelimiters[kRawStringDelimiterCount];

// The embedded option the PostgreSQL and Tcl writers put before a regex of
// the flavor: "(?b)" for the basic POSIX flavors, "(?e)" for the extended
// ones, empty for the rest.
std::u16string PosixFlavorPrefix(TRegexFlavor Flavor);
// Whether the Python writer puts "u" before a literal holding \uXXXX.
bool PythonFlavorNeedsUnicodePrefix(TRegexFlavor Flavor);

// The style whose identifier equals Name exactly; raises vtq::Exception
// ("<name> is not a valid string style") when none does.
TStringStyle StringStyleFromName(std::u16string_view Name);

// --- Writers ---
std::u16string MakeCString(const std::u16string& Text, bool Wide, bool Raw, bool StringSyntax, bool JoinLines);
std::u16string MakeCsharpString(const std::u16string& Text);
std::u16string MakeDelphiString(const std::u16string& Text, bool JoinLines);
std::u16string MakeDelphiPrismString(const std::u16string& Text);
std::u16string MakeGroovyString(const std::u16string& Text, bool IsRegex);
std::u16string MakeJavaString(const std::u16string& Text, bool JoinLines);
// One line of a Java pattern that may be compiled with COMMENTS: keeps no
// escape (\n, \t, \r, \u0020 ...) that Java would turn into white space,
// which the pattern would then skip.
std::u16string MakeJavaFreeSpacingString(const std::u16string& Text);
std::u16string MakeJavaScriptOrRString(const std::u16string& Text, bool JoinLines, bool R);
std::u16string MakeJavaScriptString(const std::u16string& Text, bool JoinLines);
std::u16string MakeRString(const std::u16string& Text, bool JoinLines);
std::u16string MakePerlString(const std::u16string& Text, bool RawLineBreaks);
std::u16string MakePHPString(const std::u16string& Text, bool RawLineBreaks);
std::u16string MakePostgresString(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor);
std::u16string MakePowerShellString(const std::u16string& Text, bool IsRegex);
std::u16string MakePythonString(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor);
// A Python regex that is compiled with re.VERBOSE: keeps no escape (\n, \t,
// \x20, \u2028 ...) that Python would turn into white space, which the regex
// would then skip.
std::u16string MakePythonFreeSpacingString(const std::u16string& Text, TRegexFlavor Flavor);
std::u16string MakeRubyString(const std::u16string& Text, bool RawLineBreaks);
std::u16string MakeScalaString(const std::u16string& Text, bool IsRegex);
std::u16string MakeSQLString(const std::u16string& Text);
std::u16string MakeTclWord(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor);
std::u16string MakeBasicString(const std::u16string& Text, bool IsRegex, bool JoinLines);
std::u16string MakeXMLString(const std::u16string& Text, bool RawLineBreaks);

}  // namespace vtq
