#pragma once
// The Unicode character database of the Basic Multilingual Plane (Unicode
// 4.0.0): general category, script and simple case mapping of every UTF-16
// code unit, and the vocabulary regexes use to name character properties
// (category, script and block names with their variant spellings, category
// abbreviations, digit characters).
//
// The four per-code-unit tables are unpacked once from the program's embedded
// resources KVUnicodeProps, KVUnicodeUpper, KVUnicodeLower and
// KVUnicodeScripts on first use (thread-safe) and are read-only afterwards;
// a missing resource raises EResourceNotFound. LoadUnicodeTables() forces
// that step, so a program calls it at start-up to fail early.
//
// Typical use:
//   const auto& cats = UnicodeCategoryTable();       // keep the reference
//   if (UnicodeCategoryBit(cats[c]) & UnicodeGroupLetter) ...
//   char16_t up = UnicodeUpperTable()[c];
//   uint8_t script = UnicodeScriptIndex(u"greek", UnicodeScriptNames());
//
// Every table is indexed by a char16_t, so no index can leave a table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtq {

// General category of a code unit; the values 0 to 29 are stored in the
// resources and may not change.
enum TUnicodeGeneralCategory : uint8_t {
  ugcLu, ugcLl, ugcLt, ugcLm, ugcLo,                     // letters
  ugcMn, ugcMc, ugcMe,                                   // marks
  ugcNd, ugcNl, ugcNo,                                   // numbers
  ugcPc, ugcPd, ugcPs, ugcPe, ugcPi, ugcPf, ugcPo,       // punctuation
  ugcSm, ugcSc, ugcSk, ugcSo,                            // symbols
  ugcZs, ugcZl, ugcZp,                                   // separators
  ugcCc, ugcCf, ugcCs, ugcCo, ugcCn                      // other
};
inline constexpr size_t UnicodeCategoryCount = 30;

// A set of general categories as a 32-bit mask: category c is bit (1 << c);
// bits 30 and 31 are always clear. Kept numeric because callers store and
// compare the values (L& is 0x7).
using TUnicodeCategorySet = uint32_t;

constexpr TUnicodeCategorySet UnicodeCategoryBit(TUnicodeGeneralCategory c) {
  return c < UnicodeCategoryCount ? TUnicodeCategorySet{1} << c : 0;
}

inline constexpr TUnicodeCategorySet UnicodeGroupLetter = 0x0000001F;       // L: Lu Ll Lt Lm Lo
inline constexpr TUnicodeCategorySet UnicodeGroupCasedLetter = 0x00000007;  // L&: Lu Ll Lt
inline constexpr TUnicodeCategorySet UnicodeGroupMark = 0x000000E0;         // M: Mn Mc Me
inline constexpr TUnicodeCategorySet UnicodeGroupNumber = 0x00000700;       // N: Nd Nl No
inline constexpr TUnicodeCategorySet UnicodeGroupPunctuation = 0x0003F800;  // P: Pc .. Po
inline constexpr TUnicodeCategorySet UnicodeGroupSymbol = 0x003C0000;       // S: Sm Sc Sk So
inline constexpr TUnicodeCategorySet UnicodeGroupSeparator = 0x01C00000;    // Z: Zs Zl Zp
inline constexpr TUnicodeCategorySet UnicodeGroupOther = 0x3E000000;        // C: Cc Cf Cs Co Cn
inline constexpr TUnicodeCategorySet UnicodeGroupAll = 0x3FFFFFFF;          // every category
inline constexpr TUnicodeCategorySet UnicodeGroupAssigned = 0x1FFFFFFF;     // all but Cn
// The characters of a word: letters, decimal and letter numbers, connector
// punctuation (L Nd Nl Pc).
inline constexpr TUnicodeCategorySet UnicodeWordCategories =
    UnicodeGroupLetter | UnicodeCategoryBit(ugcNd) | UnicodeCategoryBit(ugcNl) | UnicodeCategoryBit(ugcPc);
// The characters of a word with the marks that combine with them (L M Nd Nl
// Pc): the text editor's default word characters, the literal lists' words.
inline constexpr TUnicodeCategorySet UnicodeWordAndMarkCategories = UnicodeWordCategories | UnicodeGroupMark;
// The characters that show: letters, marks, numbers, punctuation and symbols
// (L M N P S; not separators nor other).
inline constexpr TUnicodeCategorySet UnicodeGroupVisible =
    UnicodeGroupLetter | UnicodeGroupMark | UnicodeGroupNumber | UnicodeGroupPunctuation | UnicodeGroupSymbol;

// ---------------------------------------------------------------------------
// Per-code-unit tables

// 65,536 entries indexed by a UTF-16 code unit. Entries start at zero.
template <typename T>
class TUnicodeTable {
 public:
  static constexpr size_t Size = 0x10000;
  T operator[](char16_t c) const { return entries_[c]; }
  T* Data() { return entries_.data(); }
  const T* Data() const { return entries_.data(); }

 private:
  std::array<T, Size> entries_{};
};

using TUnicodeCategoryTable = TUnicodeTable<TUnicodeGeneralCategory>;
using TUnicodeCaseTable = TUnicodeTable<char16_t>;
using TUnicodeScriptTable = TUnicodeTable<uint8_t>;

// All four tables, as the start-up step fills them.
struct TUnicodeTables {
  TUnicodeCategoryTable Category;
  TUnicodeCaseTable Upper;   // simple upper-case mapping; the unit itself where none
  TUnicodeCaseTable Lower;   // simple lower-case mapping; the unit itself where none
  TUnicodeScriptTable Script;  // index into UnicodeScriptNames(), 0 to 45
};

// The one process-wide set of tables; loads them on the first call.
const TUnicodeTables& UnicodeTables();
inline const TUnicodeCategoryTable& UnicodeCategoryTable() { return UnicodeTables().Category; }
inline const TUnicodeCaseTable& UnicodeUpperTable() { return UnicodeTables().Upper; }
inline const TUnicodeCaseTable& UnicodeLowerTable() { return UnicodeTables().Lower; }
inline const TUnicodeScriptTable& UnicodeScriptTable() { return UnicodeTables().Script; }
// Whether the general category of c is one of the set.
inline bool UnicodeCategoryIn(char16_t c, TUnicodeCategorySet set) {
  return (UnicodeCategoryBit(UnicodeCategoryTable()[c]) & set) != 0;
}

// The start-up step: loads the four tables, then the Windows double-byte
// tables (text/dbcs.h), and builds the name variants.
// Raises EResourceNotFound when a resource is missing.
void LoadUnicodeTables();

// Each loader reads its resource by name (ResourceStore::require, so a
// missing one raises) and decodes it into its table of `tables`.
void LoadUnicodeCategoryTable(TUnicodeTables& tables);
void LoadUnicodeUpperTable(TUnicodeTables& tables);
void LoadUnicodeLowerTable(TUnicodeTables& tables);
void LoadUnicodeScriptTable(TUnicodeTables& tables);

// Decoders of the two resource formats (little-endian run-length records,
// filled from entry 0 upward with a 16-bit entry counter that wraps).
// Byte tables: signed 16-bit N; N > 0: one value byte for the next N entries;
// N < 0: -N value bytes; N = 0: nothing. 16-bit tables: N > 0: N 16-bit
// values; N < 0: the next -N entries map to themselves; N = 0: nothing.
// Data that ends early leaves the remaining entries unchanged (zero in a
// fresh table); a record cut short stores what is there and stops.
void DecodeUnicodeByteTable(const unsigned char* data, size_t size, uint8_t* table);
void DecodeUnicodeWordTable(const unsigned char* data, size_t size, char16_t* table);

// ---------------------------------------------------------------------------
// Property names

// A list of names; position i is the name's index.
using TUnicodeNameList = std::vector<std::u16string>;

// 47 long category names ("All" .. "Uppercase Letter") and their variants.
const TUnicodeNameList& UnicodeCategoryNames();
const TUnicodeNameList& UnicodeCategoryNamesNoSpace();     // spaces removed
const TUnicodeNameList& UnicodeCategoryNamesUnderscore();  // spaces as "_"
const TUnicodeNameList& UnicodeCategoryNamesHyphen();      // spaces as "-"
// The set each category name stands for, at the same index.
extern const std::array<TUnicodeCategorySet, 47> UnicodeCategoryNameSets;

// 46 script names: 0 "Unknown", 1 "Common", then "Arabic" .. "Yi"; the
// values of UnicodeScriptTable() index this list. Entry 0 of every variant
// is "Unknown" unchanged.
const TUnicodeNameList& UnicodeScriptNames();
const TUnicodeNameList& UnicodeScriptNamesNoSpace();
const TUnicodeNameList& UnicodeScriptNamesUnderscore();
const TUnicodeNameList& UnicodeScriptNamesHyphen();

// 106 block names: 0 the empty name, 1 "Basic Latin" .. 105 "Specials".
const TUnicodeNameList& UnicodeBlockNames();
const TUnicodeNameList& UnicodeBlockNamesNoSpace();        // spaces removed
const TUnicodeNameList& UnicodeBlockNamesUnderscore();     // spaces as "_"
const TUnicodeNameList& UnicodeBlockNamesHyphen();         // spaces as "-"
const TUnicodeNameList& UnicodeBlockNamesNoSeparator();    // spaces and hyphens removed
const TUnicodeNameList& UnicodeBlockNamesAllUnderscore();  // spaces and hyphens as "_"
const TUnicodeNameList& UnicodeBlockNamesHyphenAsSpace();  // hyphens as spaces

// First and last code unit of each block, at the index of its name. Entry 0
// is (U+FFFF, U+0000) and contains nothing.
struct TUnicodeBlockRange {
  char16_t First;
  char16_t Last;
  bool Contains(char16_t c) const { return First <= c && c <= Last; }
};
extern const std::array<TUnicodeBlockRange, 106> UnicodeBlockRanges;

// The 30 abbreviations "Lu" .. "Cn" in TUnicodeGeneralCategory order.
extern const std::array<std::u16string_view, 30> UnicodeCategoryAbbreviations;
extern const std::array<std::string_view, 30> UnicodeCategoryAbbreviationsUtf8;

// For each digit value 0 to 9, every character with that digit value, in
// code-point order (23 characters for 0, 30 for each other value).
extern const std::array<std::u16string_view, 10> UnicodeDigitChars;

// Fill the variant lists from the base lists (part of the start-up step;
// exposed for the tests). Each returns the variants in the order declared above.
std::array<TUnicodeNameList, 3> BuildUnicodeCategoryNameVariants(const TUnicodeNameList& base);
std::array<TUnicodeNameList, 3> BuildUnicodeScriptNameVariants(const TUnicodeNameList& base);
std::array<TUnicodeNameList, 6> BuildUnicodeBlockNameVariants(const TUnicodeNameList& base);

// ---------------------------------------------------------------------------
// Lookups (pure; never fail; 0 for what they do not recognise)

// "C", "L", "M", "N", "P", "S", "Z": the group's set; anything else 0.
TUnicodeCategorySet UnicodeCategoryLetterMask(char16_t letter);
// The first two code units, case-sensitive: an abbreviation gives its single
// category, "L&" gives Lu Ll Lt; anything else, and a text shorter than two
// units, gives 0.
TUnicodeCategorySet UnicodeCategoryMask(std::u16string_view text);
// The set of the name's index in `names` (one of the four category lists),
// compared exactly; 0 when the list does not hold it.
TUnicodeCategorySet UnicodeCategoryNameMask(std::u16string_view name, const TUnicodeNameList& names);
// The same with ASCII letters compared without regard to case.
TUnicodeCategorySet UnicodeCategoryNameMaskText(std::u16string_view name, const TUnicodeNameList& names);
// 1 for "Common", else the index (2..45) of the equal entry, else 0; ASCII
// case ignored; entry 0 ("Unknown") is never matched. `names` is one of the
// four script lists.
uint8_t UnicodeScriptIndex(std::u16string_view name, const TUnicodeNameList& names);
// The index (1..105) of the entry equal to the name, ASCII case ignored,
// tried from 105 down; 0 when none. `names` is one of the seven block lists.
uint8_t UnicodeBlockIndex(std::u16string_view name, const TUnicodeNameList& names);

// True where the editors may break a wrapped line: categories Pd, Zs, Zl, Zp
// and Cc, except the no-break characters U+00A0, U+2007, U+2011 and U+202F.
bool IsWrapBreakChar(char16_t c);

}  // namespace vtq
