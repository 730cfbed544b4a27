#pragma once
// Option enumerations that only some flavors have, their stored names, and
// the mapping from a grammar choice to the flavor that emulates it.
#include <cstdint>
#include <string>
#include <string_view>

#include "flavors/flavor_catalogue.h"

namespace vtq {

// A grammar within a flavor that offers a choice: the syntax flag of the C++
// standard-library flavors, or the ECMAScript option of the two .NET flavors.
enum TRegexOptionsFlavorChoice : uint8_t {
  rofcDefault,
  rofcEcma,
  rofcBRE,
  rofcERE,
  rofcGrep,
  rofcEGrep,
  rofcAwk,
};

// Which characters the multi-line anchors treat as line breaks, where the
// flavor lets the user choose.
enum TRegexOptionsMultiLineBreaks : uint8_t {
  romlbDefault,
  romlbLF,
  romlbCR,
  romlbCRLFonly,
  romlbCRLF,
  romlbUnicode,
};

inline constexpr int kFlavorChoiceCount = 7;
inline constexpr int kMultiLineBreaksCount = 6;

// Names stored in files and settings (index = enumeration value).
extern const char16_t* const FlavorChoiceNames[kFlavorChoiceCount];
extern const char* const FlavorChoiceNamesUTF8[kFlavorChoiceCount];
extern const char16_t* const MultiLineBreaksNames[kMultiLineBreaksCount];
extern const char* const MultiLineBreaksNamesUTF8[kMultiLineBreaksCount];
// For romlbLF..romlbUnicode: the bit of RegexFlavorAspects0 that allows the
// choice (entry 0 unused: the default is always allowed).
extern const uint8_t MultiLineBreaksOptionBits[kMultiLineBreaksCount];
// For romlbLF..romlbUnicode: the line breaks of the choice as a six-bit
// line-break mask (entry 0 unused).
extern const uint8_t MultiLineBreaksMasks[kMultiLineBreaksCount];

// For the C++ standard-library flavors 120..170 (row = flavor - 120) and the
// choices rofcEcma..rofcAwk (column = choice - 1): the flavor of that grammar
// for the same library version.
inline constexpr int kFlavorChoiceFirstFlavor = 120;
inline constexpr int kFlavorChoiceLastFlavor = 170;
extern const uint8_t FlavorChoiceFlavors[kFlavorChoiceLastFlavor - kFlavorChoiceFirstFlavor + 1][6];

// The flavor that actually parses an expression of `flavor` under `choice`.
TRegexFlavor FlavorForChoice(TRegexFlavor flavor, TRegexOptionsFlavorChoice choice);
// The same; when the result differs from `flavor`, its display name is
// stored in `name`, which is left untouched otherwise.
TRegexFlavor FlavorForChoiceName(TRegexFlavor flavor, TRegexOptionsFlavorChoice choice,
                                 std::u16string& name);

// Exact, case-sensitive lookups of a stored name (last value first); an
// unknown name raises vtq::Exception.
TRegexOptionsMultiLineBreaks MultiLineBreaksFromName(std::u16string_view name);
TRegexOptionsFlavorChoice FlavorChoiceFromName(std::u16string_view name);

}  // namespace vtq
