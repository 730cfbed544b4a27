#pragma once
// The closure modes of case folding: the case-insensitive matching of regex
// engines, where a unit matches every unit of its case class, not only its
// lower and upper case. FoldCaseChar, FoldCaseString and SameCharFolded
// (text/case_conversion.h) fold by them; the classes are built once per mode
// from the simple case mappings of the Unicode tables.
#include <cstdint>
#include <span>
#include <string>

#include "text/case_conversion.h"

namespace vtq {

// Simple case folding: the lower case, and for a unit without one the lower
// case of its upper case (s, S and the long s are one class; so are the three
// sigmas); the dotted capital I and the dotless small i fold only to
// themselves.
inline constexpr TCaseMode cmFoldSimple = static_cast<TCaseMode>(16);
// As cmFoldSimple, with the dotted capital I and the dotless small i in the
// class of i: the lower case of the upper case.
inline constexpr TCaseMode cmFoldLowerUpper = static_cast<TCaseMode>(17);
// The upper case, where it is one unit and not an ASCII unit for a non-ASCII
// one; otherwise the unit itself.
inline constexpr TCaseMode cmFoldUpper = static_cast<TCaseMode>(18);

// Whether a mode folds by case classes (cmFoldSimple .. cmFoldUpper).
constexpr bool IsClosureCaseMode(uint8_t mode) { return mode >= cmFoldSimple && mode <= cmFoldUpper; }
// Whether a mode folds beyond ASCII.
constexpr bool IsUnicodeCaseMode(uint8_t mode) { return mode == cmUnicode || IsClosureCaseMode(mode); }

// One entry of Unicode 4.0.0's case folding data: the status is 'C'
// (common), 'S' (simple), 'F' (full: two or three characters) or 'T'
// (Turkic); unused targets are 0.
struct TCaseFoldEntry {
  char32_t Source;
  char Status;
  char32_t Target[3];
};

// The entries in code point order (text/data/ucd-4.0.0/CaseFolding-4.0.0.txt).
std::span<const TCaseFoldEntry> CaseFoldEntries();
// The simple case folding of c (its C or S entry); c itself without one.
char32_t SimpleCaseFold(char32_t c);
// The full case folding of a unit as UTF-16: its F entry where it has one,
// else its simple fold.
std::u16string FullCaseFold(char16_t c);
// Whether a unit's full folding is two or more characters (sharp s, the
// ligatures, a Greek letter with a iota subscript ...).
bool FoldsToSeveral(char16_t c);
// Every unit that folds to several characters, in ascending order.
std::u16string UnitsFoldingToSeveral();
// The units whose full folding is exactly `folded` (two or more characters),
// in ascending order.
std::u16string UnitsFoldingTo(std::u16string_view folded);

// Every unit that folds like c under the mode, c included, in ascending
// order; c alone under a mode that does not fold it.
std::u16string CaseVariants(char16_t c, TCaseMode mode);

// The representative of c's class; c itself under another mode.
char16_t ClosureFoldKey(char16_t c, TCaseMode mode);
// The members of c's class in ascending order; c alone under another mode.
std::u16string ClosureVariants(char16_t c, TCaseMode mode);

}  // namespace vtq
