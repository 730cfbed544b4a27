#pragma once
// The texts that tokens of a flavored tree give when the flavor rejects them
// or treats them in a way users rarely intend: what the flavor lacks and,
// where it has one, the syntax to write instead.
#include <string>

#include "flavors/flavor_catalogue.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "regex/regex_tree.h"

namespace vtq {

// The kind-2 hexadecimal and Unicode escapes, row 0 in regex syntax and row
// 1 in string-literal syntax (indexed by TRegexOptions::StringSyntax).
inline constexpr TAspectSet2 HexEscapeAspects[2] = {
    AspectsOf<TAspectSet2>({faHexOneDigit, faHexTwoDigits, faHexFourDigits, faHexBraced, faUnicodeAscii,
                            faUnicodeLatin1, faUnicodeFourDigits, faUnicodeBraced, faUnicodeEightDigits,
                            faUnicodeOtherDigits}),
    AspectsOf<TAspectSet2>({faStringHexOneDigit, faStringHexTwoDigits, faStringHexFourDigits, faStringHexBraced,
                            faStringUnicodeAscii, faStringUnicodeLatin1, faStringUnicodeFourDigits,
                            faStringUnicodeBraced, faStringUnicodeEightDigits, faStringUnicodeOtherDigits}),
};

// The message for a shorthand class the flavor lacks; also asked for a
// conversion target flavor.
std::u16string ShorthandUnsupportedMessage(const TRegexTreeToken& Token, TRegexFlavor Flavor,
                                           const std::u16string& FlavorName);

}  // namespace vtq
