#pragma once
// The character services the pattern model takes from the text foundation
// and the text buffers, gathered in one place: Unicode general categories,
// scripts and blocks, the case maps under a case mode, and the code-page
// byte mapping. Every lookup is range-guarded.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/encoding_id.h"

namespace vtq::patsvc {

// General category (0 Lu .. 29 Cn) of a code unit.
uint8_t CategoryOf(char16_t u);
// Script index of a code unit (0 "Unknown", 1 "Common", ...).
uint8_t ScriptOf(char16_t u);
// First and last code unit of a block; false (and an empty range) for an
// index that names no block.
bool BlockRange(uint8_t block, char16_t& first, char16_t& last);
// Every character that stands for a decimal digit, the ten digit strings joined.
std::u16string JoinedDigitChars();

char16_t LowerOf(char16_t u, uint8_t mode);
char16_t UpperOf(char16_t u, uint8_t mode);
char16_t InvertOf(char16_t u, uint8_t mode);
bool IsCased(char16_t u, uint8_t mode);
bool SameFolded(char16_t a, char16_t b, uint8_t mode);
// The unit a caseless token stores for u, and the subject unit it compares
// with: the folded unit under mode.
char16_t FoldOf(char16_t u, uint8_t mode);
// The units a caseless u matches, u included: its lower and upper case, or
// its whole case class under a closure mode.
std::u16string CaseVariantsOf(char16_t u, uint8_t mode);
std::u16string FoldString(const std::u16string& s, uint8_t mode);
// The full case folding of u (several characters for the sharp s, the
// ligatures ...; else its simple folding), and the units whose full folding
// is the given run of two or three characters.
std::u16string FullFoldOf(char16_t u);
bool FoldsToSeveral(char16_t u);
std::u16string UnitsFoldingToSeveral();  // ascending
std::u16string UnitsFoldingTo(std::u16string_view folded);
bool IsClosureMode(uint8_t mode);
bool ModeCovers(uint8_t first, uint8_t second);
std::u16string LowerString(const std::u16string& s, uint8_t mode);
std::u16string UpperString(const std::u16string& s, uint8_t mode);
std::u16string UnicodeLower(const std::u16string& s);
std::string BytesUpper(const std::string& s);

// The character of byte b in a single-byte encoding.
char16_t ByteToChar(uint8_t b, EncodingId encoding);
// The system ANSI code page can represent the code unit.
bool CanEncodeAnsi(char16_t u);
// A byte string read through the system code page.
std::u16string AnsiBytesToText(const std::string& bytes);

}  // namespace vtq::patsvc
