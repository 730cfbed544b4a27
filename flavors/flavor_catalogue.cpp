/*
 * Reads the columns of the flavor catalogue with range checks and converts between ordinals,
 * positions in filtered lists and stored identifiers. ValidReplaceFlavors and ValidSplitFlavors
 * give bit sets that feed both the filtered name lists and the index conversions, so a position
 * means the same entry in either. The lookups by identifier try the current column, then the old
 * identifiers, and throw when both fail.
 */
#include "flavors/flavor_catalogue.h"

#include "flavors/messages.h"
#include "platform/exception.h"

namespace vtq {

namespace {

// A null entry becomes an empty string; constructing a std::u16string from a null pointer would be
// undefined.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Bit i decides whether names[i] goes in. Entries keep their ordinal order but positions close up:
// with valid 0b1101 the list holds names 0, 2 and 3.
void FillNames(std::vector<std::u16string>& list, const char16_t* const* names, int count,
               uint64_t valid) {
  list.clear();
  for (int i = 0; i < count; ++i)
    if ((valid >> i) & 1u) list.emplace_back(names[i]);
}

// Counts set bits up to the wanted one. With valid 0b1101, wanted 2 gives position 1. Wanted 1 has
// no bit, so the loop runs to the end and gives 2, the last position.
int32_t ToListIndex(uint64_t valid, int count, int wanted) {
  int32_t index = -1;
  for (int i = 0; i < count; ++i) {
    if ((valid >> i) & 1u) {
      ++index;
      if (i == wanted) break;
    }
  }
  return index;
}

// The inverse of ToListIndex: with valid 0b1101, index 2 gives ordinal 3. A negative index matches
// nothing, as `seen` is at least 0 when compared, and so gives 0 just as one past the end does.
int FromListIndex(uint64_t valid, int count, int32_t index) {
  int32_t seen = -1;
  for (int i = 0; i < count; ++i) {
    if ((valid >> i) & 1u) {
      ++seen;
      if (seen == index) return i;
    }
  }
  return 0;
}

// The highest ordinal whose identifier equals `id` exactly, or -1.
int FindID(const char16_t* const* ids, int count, std::u16string_view id) {
  // The comparison builds a string view from ids[i], so entries of an identifier column must not
  // be null.
  for (int i = count - 1; i >= 0; --i)
    if (id == ids[i]) return i;
  return -1;
}

// Being noreturn lets the lookups end with this call and no return statement.
[[noreturn]] void RaiseUnknown(std::u16string_view id, const char16_t* text) {
  throw Exception(std::u16string(id) + text);
}

// Bits 0 to 43 for the 44 flavors. The one must be 64 bits wide, since shifting a 32-bit value by
// 44 is undefined.
constexpr uint64_t kAllReplace = (uint64_t{1} << kRegexReplaceFlavorCount) - 1;

}  // namespace

std::u16string RegexFlavorName(int flavor) {
  return IsValidRegexFlavor(flavor) ? Str(RegexFlavorNames[flavor]) : std::u16string();
}
std::u16string RegexFlavorID(int flavor) {
  return IsValidRegexFlavor(flavor) ? Str(RegexFlavorIDs[flavor]) : std::u16string();
}
std::u16string RegexReplaceFlavorName(int flavor) {
  return IsValidReplaceFlavor(flavor) ? Str(RegexReplaceFlavorNames[flavor]) : std::u16string();
}
std::u16string RegexReplaceFlavorID(int flavor) {
  return IsValidReplaceFlavor(flavor) ? Str(RegexReplaceFlavorIDs[flavor]) : std::u16string();
}
std::u16string RegexSplitFlavorName(int flavor) {
  return IsValidSplitFlavor(flavor) ? Str(RegexSplitFlavorNames[flavor]) : std::u16string();
}
std::u16string RegexSplitFlavorID(int flavor) {
  return IsValidSplitFlavor(flavor) ? Str(RegexSplitFlavorIDs[flavor]) : std::u16string();
}
// The mask drops bits above the last replacement flavor, so each bit left in the set names a real
// one.
uint64_t ValidReplaceFlavors(int flavor) {
  return IsValidRegexFlavor(flavor) ? RegexFlavorReplaceFlavors[flavor] & kAllReplace : 0;
}
uint32_t ValidSplitFlavors(int flavor) {
  // The 32-bit shift requires kRegexSplitFlavorCount to stay below 32.
  return IsValidRegexFlavor(flavor)
             ? RegexFlavorSplitFlavors[flavor] & ((uint32_t{1} << kRegexSplitFlavorCount) - 1)
             : 0;
}

void GetRegexFlavorNames(std::vector<std::u16string>& list) {
  // Unlike the readers of single names, assign builds each string straight from the column's
  // pointer, so no entry may be null.
  list.assign(RegexFlavorNames, RegexFlavorNames + kRegexFlavorCount);
}
void GetRegexReplaceFlavorNames(std::vector<std::u16string>& list) {
  list.assign(RegexReplaceFlavorNames, RegexReplaceFlavorNames + kRegexReplaceFlavorCount);
}
void GetRegexSplitFlavorNames(std::vector<std::u16string>& list) {
  list.assign(RegexSplitFlavorNames, RegexSplitFlavorNames + kRegexSplitFlavorCount);
}
void GetValidReplaceFlavorNames(TRegexFlavor flavor, std::vector<std::u16string>& list) {
  FillNames(list, RegexReplaceFlavorNames, kRegexReplaceFlavorCount, ValidReplaceFlavors(flavor));
}
void GetValidSplitFlavorNames(TRegexFlavor flavor, std::vector<std::u16string>& list) {
  FillNames(list, RegexSplitFlavorNames, kRegexSplitFlavorCount, ValidSplitFlavors(flavor));
}

int32_t ReplaceFlavorToListIndex(TRegexFlavor flavor, TRegexReplaceFlavor replace) {
  return ToListIndex(ValidReplaceFlavors(flavor), kRegexReplaceFlavorCount, replace);
}
// For a position outside the list, flavor 0 is returned without a test that it may accompany the
// regex flavor.
TRegexReplaceFlavor ListIndexToReplaceFlavor(TRegexFlavor flavor, int32_t index) {
  return static_cast<TRegexReplaceFlavor>(
      FromListIndex(ValidReplaceFlavors(flavor), kRegexReplaceFlavorCount, index));
}
int32_t SplitFlavorToListIndex(TRegexFlavor flavor, TRegexSplitFlavor split) {
  return ToListIndex(ValidSplitFlavors(flavor), kRegexSplitFlavorCount, split);
}
TRegexSplitFlavor ListIndexToSplitFlavor(TRegexFlavor flavor, int32_t index) {
  return static_cast<TRegexSplitFlavor>(
      FromListIndex(ValidSplitFlavors(flavor), kRegexSplitFlavorCount, index));
}

TRegexFlavor RegexFlavorFromID(std::u16string_view id) {
  const int i = FindID(RegexFlavorIDs, kRegexFlavorCount, id);
  if (i >= 0) return static_cast<TRegexFlavor>(i);
  // Reached only when no current identifier matches, so a current identifier wins over an old one
  // spelled the same. RegexFlavorID reads the current column, so an old identifier, once looked
  // up, is given back in its current form.
  for (const auto& legacy : RegexFlavorLegacyIDs)
    if (id == legacy.ID) return legacy.Flavor;
  RaiseUnknown(id, msg::kNotValidRegexFlavor);
}

TRegexReplaceFlavor RegexReplaceFlavorFromID(std::u16string_view id) {
  const int i = FindID(RegexReplaceFlavorIDs, kRegexReplaceFlavorCount, id);
  if (i >= 0) return static_cast<TRegexReplaceFlavor>(i);
  for (const auto& legacy : RegexReplaceFlavorLegacyIDs)
    if (id == legacy.ID) return legacy.Flavor;
  RaiseUnknown(id, msg::kNotValidRegexReplaceFlavor);
}

TRegexSplitFlavor RegexSplitFlavorFromID(std::u16string_view id) {
  const int i = FindID(RegexSplitFlavorIDs, kRegexSplitFlavorCount, id);
  if (i >= 0) return static_cast<TRegexSplitFlavor>(i);
  for (const auto& legacy : RegexSplitFlavorLegacyIDs)
    if (id == legacy.ID) return legacy.Flavor;
  RaiseUnknown(id, msg::kNotValidRegexSplitFlavor);
}

}  // namespace vtq
