#include "regex/unicode_property_names.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "regex/regex_feature_names.h"

namespace vtq {

namespace {

#include "regex/regex_property_names.inc"

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameTextAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool IsOneOf(char16_t c, std::u16string_view letters) { return letters.find(c) != std::u16string_view::npos; }

// Removes a leading prefix (each letter in either case) from a name of at
// least three characters.
std::u16string_view StripPrefix(std::u16string_view name, std::u16string_view prefix) {
  if (name.size() >= 3 && SameTextAscii(name.substr(0, prefix.size()), prefix)) name.remove_prefix(prefix.size());
  return name;
}

// Whether c is a separator that a name's spelling may leave out or add.
bool IsNameSeparator(char16_t c) { return c == u' ' || c == u'-' || c == u'_'; }

// An index of one of the character tables' name lists: each name's key (its
// ASCII letters in lower case) with its position, in a hash table, for one
// or two probes in place of a comparison with every name. Where two names
// have the same key, the index keeps the one the list's own search finds:
// the first in list order, or with HighestFirst the last (the block search
// runs from the top).
class TNameIndex {
 public:
  TNameIndex(const TUnicodeNameList& Names, size_t From, size_t To, bool HighestFirst) {
    To = std::min(To, Names.size());
    // (At least four slots a name: few probes.)
    size_t slots = 16;
    while (slots < 4 * (To > From ? To - From : 0)) slots *= 2;
    Slots.assign(slots, -1);
    SlotMask = slots - 1;
    for (size_t i = From; i < To; ++i) {
      std::u16string key(Names[i]);
      uint32_t hash = kHashStart;
      for (char16_t& c : key) {
        c = AsciiLower(c);
        hash = Step(hash, c);
      }
      MaxKey = std::max(MaxKey, key.size());
      for (size_t slot = hash & SlotMask;; slot = (slot + 1) & SlotMask) {
        int16_t& s = Slots[slot];
        if (s < 0) {
          s = int16_t(Entries.size());
          Entries.push_back({std::move(key), uint8_t(i)});
          break;
        }
        if (Entries[size_t(s)].Key == key) {
          if (HighestFirst) Entries[size_t(s)].Position = uint8_t(i);
          break;
        }
      }
    }
  }
  // The position of the name whose key is Name with its separators left
  // out and its ASCII letters in lower case; -1 when the list has none.
  int Find(std::u16string_view Name) const {
    char16_t room[64];
    size_t n = 0;
    uint32_t hash = kHashStart;
    for (char16_t c : Name) {
      if (IsNameSeparator(c)) continue;
      // (No key is this long: a name of a list is shorter.)
      if (n == std::size(room) || n == MaxKey) return -1;
      c = AsciiLower(c);
      room[n++] = c;
      hash = Step(hash, c);
    }
    const std::u16string_view key(room, n);
    for (size_t slot = hash & SlotMask;; slot = (slot + 1) & SlotMask) {
      const int16_t s = Slots[slot];
      if (s < 0) return -1;
      if (Entries[size_t(s)].Key == key) return Entries[size_t(s)].Position;
    }
  }
  // The number of characters a key has without separators, for the
  // length tests of the lookups.
  static size_t KeyLength(std::u16string_view Name) {
    size_t n = 0;
    for (char16_t c : Name) n += !IsNameSeparator(c);
    return n;
  }

 private:
  static constexpr uint32_t kHashStart = 2166136261u;
  static uint32_t Step(uint32_t Hash, char16_t C) { return (Hash ^ C) * 16777619u; }
  struct TEntry {
    std::u16string Key;
    uint8_t Position;
  };
  std::vector<TEntry> Entries;
  std::vector<int16_t> Slots;
  size_t SlotMask = 0;
  size_t MaxKey = 0;
};

const TNameIndex& CategoryNameIndex() {
  static const TNameIndex index(UnicodeCategoryNamesNoSpace(), 0, UnicodeCategoryNameSets.size(), false);
  return index;
}
const TNameIndex& ScriptNameIndex() {
  static const TNameIndex index(UnicodeScriptNamesNoSpace(), 1, UnicodeScriptNamesNoSpace().size(), false);
  return index;
}
const TNameIndex& BlockNameIndex() {
  static const TNameIndex index(UnicodeBlockNamesNoSeparator(), 1, UnicodeBlockRanges.size(), true);
  return index;
}

bool IsPlainSpecial(const SpecialPropertyName& p) { return p.name.substr(0, 2) != u"Is"; }

}  // namespace

bool IsPosixClassNameNoCase(std::u16string_view name) {
  if (name.size() == 1) return IsOneOf(name[0], u"dswDSW");
  for (const PosixClassName& p : kPosixClassNames)
    if (SameTextAscii(name, p.lower)) return true;
  return false;
}

bool IsPosixClassNameLower(std::u16string_view name) {
  if (name.size() == 1) return IsOneOf(name[0], u"dsw");
  for (const PosixClassName& p : kPosixClassNames)
    if (name == p.lower) return true;
  return false;
}

bool IsPosixClassNameCapitalized(std::u16string_view name) {
  if (name.size() == 1) return IsOneOf(name[0], u"DSW");
  for (const PosixClassName& p : kPosixClassNames)
    if (name == p.capitalized) return true;
  return false;
}

std::u16string PosixClassJavaName(std::u16string_view lowerName) {
  switch (lowerName.size()) {
    case 1:
      return std::u16string(1, AsciiUpper(lowerName[0]));
    case 4:
      return u"Word";
    case 6:
      return u"XDigit";
    default:
      for (const PosixClassName& p : kPosixJavaNames)
        if (lowerName == p.lower) return std::u16string(p.capitalized);
      return u"Upper";
  }
}

bool SpecialPropertyIndexLower(std::u16string_view name, uint8_t& index) {
  // (The plain names in lower case, made once.)
  struct TLowerName {
    std::u16string Name;
    uint8_t Index;
  };
  static const std::vector<TLowerName> plain = [] {
    std::vector<TLowerName> v;
    for (const SpecialPropertyName& p : kSpecialPropertyNames) {
      if (!IsPlainSpecial(p)) continue;
      std::u16string lower(p.name);
      for (char16_t& c : lower) c = AsciiLower(c);
      v.push_back({std::move(lower), p.index});
    }
    return v;
  }();
  for (const TLowerName& p : plain)
    if (name == p.Name) {
      index = p.Index;
      return true;
    }
  return false;
}

bool SpecialPropertyIndexCapitalized(std::u16string_view name, uint8_t& index) {
  for (const SpecialPropertyName& p : kSpecialPropertyNames)
    if (IsPlainSpecial(p) && name == p.name) {
      index = p.index;
      return true;
    }
  return false;
}

std::u16string UnicodeSpecialPropertyName(int index) {
  const SpecialPropertyName& last = kSpecialPropertyNames[std::size(kSpecialPropertyNames) - 1];
  if (index < faPropertyAll.Index || index > faPropertyUnicode.Index) return std::u16string(last.name);
  for (const SpecialPropertyName& p : kSpecialPropertyNames)
    if (p.index == index) return std::u16string(p.name);
  return std::u16string(last.name);
}

TUnicodeCategorySet UnicodeCategoryByName(std::u16string_view name) {
  const std::u16string_view n = StripPrefix(name, u"Is");
  const size_t length = TNameIndex::KeyLength(n);
  if (length == 1 || length == 2) {
    char16_t abbr[2];
    size_t k = 0;
    for (const char16_t c : n)
      if (!IsNameSeparator(c)) abbr[k++] = c;
    if (length == 1) return UnicodeCategoryLetterMask(AsciiUpper(abbr[0]));
    const char16_t two[2] = {AsciiUpper(abbr[0]), AsciiLower(abbr[1])};
    return UnicodeCategoryMask(std::u16string_view(two, 2));
  }
  const int found = CategoryNameIndex().Find(n);
  return found < 0 ? 0 : UnicodeCategoryNameSets[size_t(found)];
}

uint8_t UnicodeScriptByName(std::u16string_view name) {
  const std::u16string_view n = StripPrefix(name, u"Is");
  if (TNameIndex::KeyLength(n) < 2) return 0;
  const int found = ScriptNameIndex().Find(n);
  return found < 0 ? 0 : uint8_t(found);
}

uint8_t UnicodeBlockByName(std::u16string_view name) {
  std::u16string_view stripped = StripPrefix(name, u"In");
  if (stripped.size() == name.size()) stripped = StripPrefix(name, u"Is");
  if (TNameIndex::KeyLength(stripped) < 3) return 0;
  const int found = BlockNameIndex().Find(stripped);
  return found < 0 ? 0 : uint8_t(found);
}

}  // namespace vtq
