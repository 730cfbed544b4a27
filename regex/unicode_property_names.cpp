#include "regex/unicode_property_names.h"

#include <iterator>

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

// The name without any space, hyphen or underscore.
std::u16string WithoutSeparators(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (char16_t c : name)
    if (c != u' ' && c != u'-' && c != u'_') out += c;
  return out;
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
  for (const SpecialPropertyName& p : kSpecialPropertyNames) {
    if (!IsPlainSpecial(p) || name.size() != p.name.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < name.size() && equal; ++i) equal = name[i] == AsciiLower(p.name[i]);
    if (equal) {
      index = p.index;
      return true;
    }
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
  std::u16string n = WithoutSeparators(StripPrefix(name, u"Is"));
  if (n.size() == 1) return UnicodeCategoryLetterMask(AsciiUpper(n[0]));
  if (n.size() == 2) {
    const char16_t abbr[2] = {AsciiUpper(n[0]), AsciiLower(n[1])};
    return UnicodeCategoryMask(std::u16string_view(abbr, 2));
  }
  return UnicodeCategoryNameMaskText(n, UnicodeCategoryNamesNoSpace());
}

uint8_t UnicodeScriptByName(std::u16string_view name) {
  std::u16string n = WithoutSeparators(StripPrefix(name, u"Is"));
  if (n.size() < 2) return 0;
  return UnicodeScriptIndex(n, UnicodeScriptNamesNoSpace());
}

uint8_t UnicodeBlockByName(std::u16string_view name) {
  std::u16string_view stripped = StripPrefix(name, u"In");
  if (stripped.size() == name.size()) stripped = StripPrefix(name, u"Is");
  std::u16string n = WithoutSeparators(stripped);
  if (n.size() < 3) return 0;
  return UnicodeBlockIndex(n, UnicodeBlockNamesNoSeparator());
}

}  // namespace vtq
