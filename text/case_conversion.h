#pragma once
// Case tools: upper, lower, title, sentence and inverted case for UTF-16
// strings, byte strings and single units; case folding under a case mode;
// detection of a text's case style and application of a style to another
// text; the byte-string comparisons that byte-string lists sort with.
//
// All mapping is simple one-to-one mapping of UTF-16 units (a string keeps its
// length; a surrogate unit maps through the tables like any other unit).
// "ASCII" mapping changes only A-Z and a-z (or the bytes 0x41-0x5A, 0x61-0x7A).
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

// How case is treated. The two families of operations read the mode
// differently, and callers rely on it:
// - mapping and testing (LowerCaseChar ... HasCasedChar) test only for
//   cmAscii; every other value, cmExact included, uses the Unicode tables;
// - folding (FoldCaseChar, FoldCaseString, SameCharFolded) treat cmUnicode as
//   Unicode, cmAscii as ASCII, the closure modes of text/case_folding.h by
//   their case classes and every other value as no folding.
enum TCaseMode : uint8_t {
  cmExact = 0,
  cmUnicode = 1,
  cmAscii = 2,
};

// The case style of a word or phrase.
enum TCaseStyle : uint8_t {
  csNone = 0,      // none, mixed or undecided: copied unchanged
  csUpper = 1,
  csLower = 2,
  csTitle = 3,     // lower case, then the first character of each word upper case
  csSentence = 4,  // lower case, then the first unit upper case
};

// The explicit conversions; any other value copies the string unchanged.
enum TCaseConversion : uint8_t {
  ccNone = 0,
  ccUpper = 1,
  ccLower = 2,
  ccTitle = 3,
  ccSentenceFirstLetter = 4,  // lower case, then the first letter upper case
  ccInvert = 5,
  ccSentence = 6,             // lower case, then the first unit upper case
  ccUpperLowerFirst = 7,      // upper case, then the first unit lower case
  ccCapitalizeFirst = 8,      // the first unit upper case, the rest unchanged
  ccLowerFirst = 9,           // the first unit lower case, the rest unchanged
};

// --- Single units under a mode ---
char16_t LowerCaseChar(char16_t c, TCaseMode mode);
char16_t UpperCaseChar(char16_t c, TCaseMode mode);
char16_t InvertCaseChar(char16_t c, TCaseMode mode);
char16_t FoldCaseChar(char16_t c, TCaseMode mode);
bool IsCasedChar(char16_t c, TCaseMode mode);
bool IsCasedCharUnderMode(char16_t c, TCaseMode mode);
bool IsLowerOrUncasedChar(char16_t c, TCaseMode mode);
bool SameCharFolded(char16_t a, char16_t b, TCaseMode mode);
// True when folding under `a` already covers folding under `b`.
bool CaseModeCovers(TCaseMode a, TCaseMode b);

// --- Strings under a mode ---
std::u16string LowerCaseString(std::u16string_view s, TCaseMode mode);
std::u16string UpperCaseString(std::u16string_view s, TCaseMode mode);
std::u16string FoldCaseString(std::u16string_view s, TCaseMode mode);
std::u16string ApplyCaseStyle(std::u16string_view s, TCaseStyle style, TCaseMode mode);
std::u16string ConvertCase(std::u16string_view s, TCaseConversion conversion, TCaseMode mode);
TCaseStyle DetectCaseStyle(std::u16string_view s, TCaseMode mode);
bool HasNoUpperCase(std::u16string_view s, TCaseMode mode);
bool HasCasedChar(std::u16string_view s, TCaseMode mode);

// --- Unicode strings (through the Unicode case and category tables) ---
std::u16string UnicodeUpperCase(std::u16string_view s);
std::u16string UnicodeLowerCase(std::u16string_view s);
bool UnicodeSameText(std::u16string_view a, std::u16string_view b);
bool UnicodeSameFileName(std::u16string_view a, std::u16string_view b);
std::u16string UnicodeTitleCase(std::u16string_view s);
std::u16string UnicodeSentenceCase(std::u16string_view s);
std::u16string UnicodeSentenceCaseFirstLetter(std::u16string_view s);
std::u16string UnicodeCapitalizeFirstLetter(std::u16string_view s);
std::u16string UnicodeInvertCase(std::u16string_view s);
std::u16string UnicodeUpperCaseLowerFirst(std::u16string_view s);
std::u16string UnicodeCapitalizeFirst(std::u16string_view s);
std::u16string UnicodeLowerFirst(std::u16string_view s);
std::u16string ConvertCaseUnicode(std::u16string_view s, TCaseConversion conversion);
std::u16string ApplyCaseStyleUnicode(std::u16string_view s, TCaseStyle style);

// --- ASCII mapping of UTF-16 strings ---
std::u16string AsciiUpperCase(std::u16string_view s);
std::u16string AsciiLowerCase(std::u16string_view s);
std::u16string TitleCaseAscii(std::u16string_view s);
std::u16string SentenceCaseAscii(std::u16string_view s);
std::u16string SentenceCaseFirstLetterAscii(std::u16string_view s);
std::u16string InvertCaseAscii(std::u16string_view s);
std::u16string UpperCaseLowerFirstAscii(std::u16string_view s);
std::u16string CapitalizeFirstAscii(std::u16string_view s);
std::u16string LowerFirstAscii(std::u16string_view s);
std::u16string ConvertCaseAscii(std::u16string_view s, TCaseConversion conversion);
std::u16string ApplyCaseStyleAscii(std::u16string_view s, TCaseStyle style);

// --- Byte strings (only the ASCII letter bytes change) ---
std::string ByteStringUpperCase(std::string_view s);
std::string ByteStringLowerCase(std::string_view s);
std::string TitleCaseByteString(std::string_view s);
std::string SentenceCaseByteString(std::string_view s);
std::string InvertCaseByteString(std::string_view s);
std::string ApplyCaseStyleByteString(std::string_view s, TCaseStyle style);
TCaseStyle DetectCaseStyleByteString(std::string_view s);
// The target in the case style of the model.
std::string CopyCaseStyleByteString(std::string_view model, std::string_view target);

// Byte-wise comparisons: negative, zero or positive. An empty string sorts
// after every non-empty one. At the first differing byte the result is the
// difference of the two bytes (unsigned); otherwise the difference of the
// lengths. ByteStringCompareText folds a-z to A-Z first.
int32_t ByteStringCompare(std::string_view a, std::string_view b);
int32_t ByteStringCompareText(std::string_view a, std::string_view b);

}  // namespace vtq
