#pragma once
// Names written inside [:name:] POSIX classes and \p{...} Unicode properties:
// recognising them and mapping them to general-category sets, scripts and
// blocks of the character tables.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/unicode.h"

namespace vtq {

// One letter: exactly d, s, w, D, S or W; longer: one of the fourteen POSIX
// class names, compared without regard to letter case.
bool IsPosixClassNameNoCase(std::u16string_view name);
// Exactly d, s, w or one of the fourteen names in lower case.
bool IsPosixClassNameLower(std::u16string_view name);
// Exactly D, S, W or one of the fourteen names capitalized ("XDigit", "ASCII").
bool IsPosixClassNameCapitalized(std::u16string_view name);
// The Java spelling of a lower-case POSIX name: one letter upper-cased,
// "Word", "XDigit", the capitalized five-letter names, else "Upper".
std::u16string PosixClassJavaName(std::u16string_view lowerName);

// "all", "any", "assigned", "unicode" (exact, lower case): True with the
// kind-7 aspect index 25, 27, 29 or 31.
bool SpecialPropertyIndexLower(std::u16string_view name, uint8_t& index);
// "All", "Any", "Assigned", "Unicode" (exact): True with the index.
bool SpecialPropertyIndexCapitalized(std::u16string_view name, uint8_t& index);
// The special property name of an aspect index 25..32; "IsUnicode" for any
// index outside 25..31.
std::u16string UnicodeSpecialPropertyName(int index);

// The category set of a property name ("L", "lu", "IsLetter", "Cased_Letter");
// 0 when not found.
TUnicodeCategorySet UnicodeCategoryByName(std::u16string_view name);
// The script of a property name ("Greek", "IsGreek"); 0 when not found.
uint8_t UnicodeScriptByName(std::u16string_view name);
// The block of a property name ("InBasicLatin", "Basic_Latin"); 0 when not found.
uint8_t UnicodeBlockByName(std::u16string_view name);

}  // namespace vtq
