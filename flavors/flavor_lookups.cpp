#include "flavors/flavor_lookups.h"

#include <algorithm>

#include "flavors/flavor_capabilities.h"
#include "text/unicode.h"

namespace vtq {

namespace {

bool A(TRegexFlavor f, int kind, int bit) { return RegexFlavorHas(f, kind, bit); }
bool A4(TRegexFlavor f, int bit) { return RegexFlavorHas(f, 4, bit); }
bool A5(TRegexFlavor f, int bit) { return RegexFlavorHas(f, 5, bit); }
bool A6(TRegexFlavor f, int bit) { return RegexFlavorHas(f, 6, bit); }
bool A7(TRegexFlavor f, int bit) { return RegexFlavorHas(f, 7, bit); }

// Bits first..last of a flavor's row of the given kind, bit `first` lowest.
uint32_t Field(TRegexFlavor f, int kind, int first, int last) {
  uint32_t v = 0;
  for (int i = last; i >= first; --i) v = (v << 1) | (A(f, kind, i) ? 1u : 0u);
  return v;
}

bool IsSeparator(char16_t c) { return c == u' ' || c == u'-' || c == u'_'; }
bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// First letter upper case, the rest lower case (one unit for one unit).
std::u16string SentenceCase(std::u16string_view s) {
  const auto& lower = UnicodeLowerTable();
  std::u16string r(s);
  for (auto& c : r) c = lower[c];
  if (!r.empty()) r[0] = UnicodeUpperTable()[r[0]];
  return r;
}

// Lower case without spaces, hyphens and underscores.
std::u16string LooseKey(std::u16string_view s) {
  std::u16string r;
  for (char16_t c : s)
    if (!IsSeparator(c)) r += AsciiLower(c);
  return r;
}

// Categories are searched from entry 0, scripts from entry 1 (entry 0,
// "Unknown", names no script one can ask for), blocks from the last entry
// down to entry 1.
enum TSearchOrder : uint8_t { soForward, soScripts, soBlocks };

// Index of the entry equal to `name` (ASCII case-insensitive), or -1.
int FindName(std::span<const std::u16string> names, std::u16string_view name, TSearchOrder order) {
  if (order == soBlocks) {
    for (size_t i = names.size(); i-- > 1;)
      if (EqualsNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
  }
  for (size_t i = order == soScripts ? 1 : 0; i < names.size(); ++i)
    if (!names[i].empty() && EqualsNoCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

// Looks the name up in one spelling variant. False when it is not there.
// Otherwise `result` says whether the flavor accepts it, and `reason` (the
// variant's bit on entry) becomes 56 when only the case is wrong.
bool CheckVariant(TRegexFlavor f, std::u16string_view name, std::span<const std::u16string> names,
                  TSearchOrder order, uint8_t& reason, bool& result) {
  const int i = FindName(names, name, order);
  if (i < 0) return false;
  if (A7(f, reason)) {
    result = A7(f, 56) || name == names[static_cast<size_t>(i)];
    if (!result) reason = 56;
  } else {
    result = false;
  }
  return true;
}

struct TVariant {
  uint8_t Bit;
  std::span<const std::u16string> Names;
};

// Tries the variants the flavor has (by increasing bit), then the others (by
// decreasing bit); the first that contains the name decides.
bool CheckVariants(TRegexFlavor f, std::u16string_view name, const TVariant* variants, size_t count,
                   TSearchOrder order, uint8_t& reason) {
  const uint8_t entry = reason;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < count; ++k) {
      const TVariant& v = variants[pass == 0 ? k : count - 1 - k];
      if (A7(f, v.Bit) != (pass == 0)) continue;
      reason = v.Bit;
      bool result = false;
      if (CheckVariant(f, name, v.Names, order, reason, result)) return result;
    }
  }
  reason = entry;
  if (A7(f, 51)) return true;
  reason = 51;
  return false;
}

bool Fail(uint8_t& reason, uint8_t why) {
  reason = why;
  return false;
}

// Rules of a two-letter category name ("Lu", "L&") other than the bit that
// allows two letters at all.
bool CheckTwoLetterRules(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  if (name[1] == u'&' && !A7(f, 16)) return Fail(reason, 16);
  if (name != SentenceCase(name) && !A7(f, 9)) return Fail(reason, 9);
  if (A7(f, 23) && (EqualsNoCase(name, u"Pi") || EqualsNoCase(name, u"Pf"))) return Fail(reason, 23);
  return true;
}

bool CheckLongCategory(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                       const TUnicodeNameVariants& names) {
  if (EqualsNoCase(name, u"Letter&")) {
    if (!A7(f, 17)) return Fail(reason, 17);
    if (!A7(f, 56) && name != u"Letter&") return Fail(reason, 56);
    return true;
  }
  if (A7(f, 14) != A7(f, 15)) {
    const std::u16string key = LooseKey(name);
    if (A7(f, 14)) {
      if (key == u"decimalnumber" || key == u"spacingmark" || key == u"unassigned") return Fail(reason, 15);
    } else if (key == u"decimaldigitnumber" || key == u"spacingcombiningmark" || key == u"notassigned" ||
               StartsNoCase(name, u"non-spacing")) {
      return Fail(reason, 14);
    }
    if (key == u"casedletter" && !A7(f, 18)) return Fail(reason, 18);
    if (A7(f, 23) && (key == u"initialpunctuation" || key == u"finalpunctuation")) return Fail(reason, 23);
  }
  const TVariant variants[] = {{19, names.CategoryNoSpaces},
                               {20, names.CategoryStandard},
                               {21, names.CategoryHyphens},
                               {22, names.CategoryUnderscores}};
  return CheckVariants(f, name, variants, 4, soForward, reason);
}

const std::u16string_view kLineBreakChars[] = {
    u"\n", u"\r", u"\n\r", u"\n\v\f\r", u"\n\v\f\r\u0085\u2028\u2029", u"\n\r\u0085\u2028\u2029",
    u"\n\r\u2028\u2029",
};

int PosixIndex(std::u16string_view canonical) {
  for (int i = 0; i < 17; ++i)
    if (canonical == PosixClassCanonicalNames[i]) return i;
  return -1;
}

// The spelling property syntax requires for a canonical name (the name itself
// when it is not a POSIX class name).
std::u16string_view PropertySpelling(std::u16string_view canonical) {
  const int i = PosixIndex(canonical);
  return i < 0 ? canonical : std::u16string_view(PosixClassPropertyNames[i]);
}

enum TPosixUse : uint8_t { puPlain, puNegated, puPunct };

uint8_t PosixVariant(TRegexFlavor f, std::u16string_view canonical, TPosixUse use) {
  if (use == puPunct) {
    if (canonical == u"punct" && !A4(f, 80)) return 0;
    if (canonical == u"print" && !A4(f, 83)) return 0;
  }
  static const uint8_t kVariant[3] = {37, 55, 67};
  static const uint8_t kF[3] = {41, 58, 70}, kG[3] = {42, 59, 71}, kW[3] = {48, 65, 77},
                       kO[3] = {49, 66, 78};
  const bool blankRule = A4(f, 91) && canonical == u"blank";
  for (int i = 0; i < 3; ++i) {
    if (!A4(f, kVariant[i])) continue;
    if (canonical == u"word" && !A4(f, kW[i])) continue;
    if (canonical.size() <= 1 && !A4(f, kO[i])) continue;
    bool usable = false;
    switch (use) {
      case puPlain: usable = !A4(f, kF[i]) || blankRule; break;
      case puNegated: usable = !A4(f, kG[i]) && A4(f, kF[i]) && !blankRule; break;
      case puPunct: usable = A4(f, kG[i]) && !blankRule; break;
    }
    if (usable) return kVariant[i];
  }
  return 0;
}

}  // namespace

TFlavorCharSet RegexFlavorMetaChars(TRegexFlavor f, bool freeSpacing) {
  TFlavorCharSet s;
  s.Include('\\');
  if (A(f, 1, 0)) s.Include('.');
  if (A(f, 1, 7)) s.Include('|');
  if (A4(f, 0)) {
    s.Include('[');
    if (A(f, 2, 7)) s.Include(']');
  }
  if (A(f, 3, 0)) s.Include('*');
  if (A(f, 3, 1)) s.Include('+');
  if (A(f, 3, 2)) s.Include('?');
  if (A(f, 3, 3)) s.Include('{').Include('}');
  if (A6(f, 0)) s.Include('(').Include(')');
  if (A5(f, 0)) s.Include('^');
  if (A5(f, 1)) s.Include('$');
  if (freeSpacing) {
    s.Include('\t').Include('\n').Include('\r').Include(' ');
    if (A(f, 8, 0)) s.Include('#');
  }
  return s;
}

TFlavorCharSet RegexFlavorClassMetaChars(TRegexFlavor f, bool freeSpacing) {
  TFlavorCharSet s;
  s.Include('-').Include(']').Include('^');
  if (!A4(f, 4)) s.Include('\\');
  if (!A4(f, 5)) s.Include('[');
  if (freeSpacing && A4(f, 152)) {
    s.Include('\t').Include('\n').Include('\r').Include(' ');
    if (A4(f, 153)) s.Include('#');
  }
  return s;
}

std::u16string_view LineBreakSetChars(TLineBreakSet set) {
  return set <= lbsLFCRLSPS ? kLineBreakChars[set] : std::u16string_view();
}

TLineBreakSet LineBreakCharsFromMask(uint32_t mask) {
  switch (mask) {
    case 63: return lbsAll;
    case 1: return lbsLF;
    case 2: return lbsCR;
    case 3: return lbsLFCR;
    case 15: return lbsLFVTFFCR;
    case 51: return lbsLFCRNELLSPS;
    default: return lbsLFCRLSPS;
  }
}

TLineBreakSet RegexFlavorDotLineBreaks(TRegexFlavor f) { return LineBreakCharsFromMask(Field(f, 1, 0, 5)); }

TLineBreakSet RegexFlavorAnchorLineBreaks(TRegexFlavor f) {
  // Bits 15..19: CR, VT, FF, NEL, LS and PS, each besides LF.
  switch (Field(f, 5, 15, 19)) {
    case 0: return lbsLF;
    case 0x01: return lbsLFCR;
    case 0x07: return lbsLFVTFFCR;
    case 0x19: return lbsLFCRNELLSPS;
    case 0x1F: return lbsAll;
    default: return lbsLFCRLSPS;
  }
}

void RegexFlavorBoundaryWordChars(TRegexFlavor f, int index, bool& codePage, bool& unicode) {
  if (index == 20 || index == 23) {
    codePage = A5(f, 21);
    unicode = A5(f, 22);
  } else if (index >= 24 && index <= 27) {
    codePage = unicode = true;
  } else if (index == 28 || index == 29) {
    codePage = unicode = A5(f, 30);
  } else {
    codePage = A5(f, 33);
    unicode = A5(f, 34);
  }
}

bool PropertyPrefixLength(TRegexFlavor f, std::u16string_view name, bool check, uint8_t& reason,
                          int& position) {
  if (name.size() > 3 && IsSeparator(name[2]) && IsSeparator(name[3])) {
    if (check && !A7(f, 55)) return Fail(reason, 55);
    size_t p = 2;
    while (p < name.size() && IsSeparator(name[p])) ++p;
    position = static_cast<int>(p) + 1;
  } else if (name.size() > 2 && IsSeparator(name[2])) {
    position = 4;
    if (check) {
      const uint8_t need = name[2] == u' ' ? 52 : name[2] == u'-' ? 53 : 54;
      if (!A7(f, need)) return Fail(reason, need);
    }
  } else {
    position = 3;
  }
  return true;
}

bool RegexFlavorCheckCategory(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                              const TUnicodeNameVariants& names) {
  if (name.size() == 1) {
    if (!A7(f, 7)) return Fail(reason, 7);
    if (IsAsciiLower(name[0]) && !A7(f, 9)) return Fail(reason, 9);
    return true;
  }
  if (name.size() == 2) {
    if (!A7(f, 8)) return Fail(reason, 8);
    return CheckTwoLetterRules(f, name, reason);
  }
  if (name.size() > 2 && StartsNoCase(name, u"is")) {
    const bool anyIs = A7(f, 11) || A7(f, 12) || A7(f, 13);
    if (name.substr(0, 2) != u"Is" && !A7(f, 57) && anyIs) return Fail(reason, 57);
    int position = 3;
    if (!PropertyPrefixLength(f, name, anyIs, reason, position)) return false;
    const std::u16string_view rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
    if (rest.size() == 1) {
      if (!A7(f, 11)) return Fail(reason, 11);
      if (IsAsciiLower(rest[0]) && !A7(f, 9)) return Fail(reason, 9);
      return true;
    }
    if (rest.size() == 2) {
      if (!A7(f, 12)) return Fail(reason, rest[1] == u'&' && !A7(f, 16) ? 16 : 12);
      return CheckTwoLetterRules(f, rest, reason);
    }
    if (!A7(f, 13)) return Fail(reason, 13);
    return CheckLongCategory(f, rest, reason, names);
  }
  if (!A7(f, 10)) return Fail(reason, 10);
  return CheckLongCategory(f, name, reason, names);
}

bool RegexFlavorCheckScript(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                            const TUnicodeNameVariants& names) {
  std::u16string_view rest = name;
  if (StartsNoCase(name, u"is")) {
    if (!A7(f, 34)) return Fail(reason, 34);
    if (name.substr(0, 2) != u"Is" && !A7(f, 57)) return Fail(reason, 57);
    int position = 3;
    if (!PropertyPrefixLength(f, name, true, reason, position)) return false;
    rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
  } else if (!A7(f, 33)) {
    return Fail(reason, 33);
  }
  const TVariant variants[] = {{35, names.ScriptNoSpaces},
                               {36, names.ScriptStandard},
                               {37, names.ScriptHyphens},
                               {38, names.ScriptUnderscores}};
  return CheckVariants(f, rest, variants, 4, soScripts, reason);
}

bool RegexFlavorCheckBlock(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                           const TUnicodeNameVariants& names) {
  std::u16string_view rest = name;
  const bool is = StartsNoCase(name, u"is"), in = StartsNoCase(name, u"in");
  const uint8_t need = is ? 41 : in ? 40 : 39;
  if (!A7(f, need)) return Fail(reason, need);
  if (is || in) {
    const std::u16string_view prefix = name.substr(0, 2);
    if (prefix != u"Is" && prefix != u"In" && !A7(f, 57)) return Fail(reason, 57);
    int position = 3;
    if (!PropertyPrefixLength(f, name, true, reason, position)) return false;
    rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
  }
  if (A7(f, 44)) {
    // Only names without hyphens, written without spaces.
    const int i = FindName(names.BlockNoSpaces, rest, soBlocks);
    if (i >= 0) {
      const size_t k = static_cast<size_t>(i);
      if (k < names.BlockStandard.size() && names.BlockStandard[k].find(u'-') != std::u16string::npos)
        return Fail(reason, 44);
      if (A7(f, 56) || rest == names.BlockNoSpaces[k]) return true;
      return Fail(reason, 56);
    }
  }
  const TVariant variants[] = {{42, names.BlockNoSpaces},          {43, names.BlockNoSpacesHyphens},
                               {45, names.BlockSpacesAsHyphens},   {46, names.BlockStandard},
                               {47, names.BlockHyphensAsSpaces},   {48, names.BlockSpacesAsUnderscores},
                               {49, names.BlockSeparatorsAsUnderscores}};
  return CheckVariants(f, rest, variants, 7, soBlocks, reason);
}

const TUnicodeNameVariants& UnicodeNameVariants() {
  static const TUnicodeNameVariants names = [] {
    TUnicodeNameVariants n;
    n.CategoryStandard = UnicodeCategoryNames();
    n.CategoryNoSpaces = UnicodeCategoryNamesNoSpace();
    n.CategoryHyphens = UnicodeCategoryNamesHyphen();
    n.CategoryUnderscores = UnicodeCategoryNamesUnderscore();
    n.ScriptStandard = UnicodeScriptNames();
    n.ScriptNoSpaces = UnicodeScriptNamesNoSpace();
    n.ScriptHyphens = UnicodeScriptNamesHyphen();
    n.ScriptUnderscores = UnicodeScriptNamesUnderscore();
    n.BlockStandard = UnicodeBlockNames();
    n.BlockNoSpaces = UnicodeBlockNamesNoSpace();
    n.BlockNoSpacesHyphens = UnicodeBlockNamesNoSeparator();
    n.BlockSpacesAsHyphens = UnicodeBlockNamesHyphen();
    n.BlockHyphensAsSpaces = UnicodeBlockNamesHyphenAsSpace();
    n.BlockSpacesAsUnderscores = UnicodeBlockNamesUnderscore();
    n.BlockSeparatorsAsUnderscores = UnicodeBlockNamesAllUnderscore();
    return n;
  }();
  return names;
}

bool RegexFlavorCheckCategory(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  return RegexFlavorCheckCategory(f, name, reason, UnicodeNameVariants());
}
bool RegexFlavorCheckScript(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  return RegexFlavorCheckScript(f, name, reason, UnicodeNameVariants());
}
bool RegexFlavorCheckBlock(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  return RegexFlavorCheckBlock(f, name, reason, UnicodeNameVariants());
}

bool RegexFlavorCheckSpecialProperty(TRegexFlavor f, std::u16string_view name, uint8_t& aspect) {
  if (!A7(f, aspect)) return false;
  std::u16string_view rest = name;
  if (StartsNoCase(name, u"is")) {
    if (name.substr(0, 2) != u"Is" && !A7(f, 57)) return Fail(aspect, 57);
    int position = 3;
    if (!PropertyPrefixLength(f, name, true, aspect, position)) return false;
    rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
  }
  std::u16string bare;
  for (char16_t c : rest) {
    if (!IsSeparator(c)) {
      bare += c;
    } else if (!A7(f, 51)) {
      return Fail(aspect, 51);
    }
  }
  if (A7(f, 56)) return true;
  if (bare == u"All") aspect = 25;
  else if (bare == u"Any") aspect = 27;
  else if (bare == u"Assigned") aspect = 29;
  else if (bare == u"Unicode") aspect = 31;
  else return Fail(aspect, 56);
  return true;
}

bool RegexFlavorCheckPosixClass(TRegexFlavor f, bool propertySyntax, std::u16string_view name,
                                std::u16string_view canonical, TRegexAspect& reason,
                                TRegexAspect& variant) {
  const bool oneLetter = canonical.size() == 1;
  const bool ascii = canonical == u"ascii", word = canonical == u"word";
  auto fail = [&](uint8_t kind, uint8_t index) {
    reason = {kind, index};
    return false;
  };
  if (!propertySyntax) {
    variant = {4, 37};
    if (!A4(f, 37)) return fail(4, 37);
    if (ascii && !A4(f, 40)) return fail(4, 40);
    if (word && !A4(f, 48)) return fail(4, 48);
    if (oneLetter && !A4(f, 49)) return fail(4, 49);
    if (!A4(f, 39) && name != canonical) return fail(4, 39);
    reason = {4, 37};
    return true;
  }
  if (StartsNoCase(name, u"is")) {
    variant = {4, 67};
    if (ascii) {
      if (!A4(f, 69)) return fail(4, 69);
    } else {
      if (!A4(f, 67)) return fail(4, 67);
      if (word && !A4(f, 77)) return fail(4, 77);
      if (oneLetter && !A4(f, 78)) return fail(4, 78);
    }
    if (name.substr(0, 2) != u"Is" && !A7(f, 57)) return fail(7, 57);
    int position = 3;
    uint8_t why = 0;
    if (!PropertyPrefixLength(f, name, true, why, position)) return fail(7, why);
    const std::u16string_view rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
    if (!A4(f, 68) && rest != PropertySpelling(canonical)) return fail(4, 68);
    reason = variant;
    return true;
  }
  variant = {4, 55};
  if (ascii) {
    if (!A4(f, 57)) return fail(4, 57);
  } else {
    if (!A4(f, 55)) return fail(4, 55);
    if (word && !A4(f, 65)) return fail(4, 65);
    if (oneLetter && !A4(f, 66)) return fail(4, 66);
  }
  if (!A4(f, 56) && name != PropertySpelling(canonical)) return fail(4, 56);
  reason = variant;
  return true;
}

uint8_t PosixClassVariant(TRegexFlavor f, std::u16string_view canonical) {
  return PosixVariant(f, canonical, puPlain);
}
uint8_t NegatedPosixClassVariant(TRegexFlavor f, std::u16string_view canonical) {
  return PosixVariant(f, canonical, puNegated);
}
uint8_t PosixPunctClassVariant(TRegexFlavor f, std::u16string_view canonical) {
  return PosixVariant(f, canonical, puPunct);
}

bool PosixCaseClassIgnoresCase(TRegexFlavor f, std::u16string_view name, bool insideClass, bool negated,
                               uint8_t variant) {
  const bool upper = name == u"upper", lower = name == u"lower";
  if (!upper && !lower) return false;
  const bool row0 = upper != negated;  // "upper" plain or "lower" negated
  if (variant == 55 || variant == 67) return row0 ? A7(f, insideClass ? 59 : 58) : A7(f, insideClass ? 61 : 60);
  if (variant == 37) return row0 ? A4(f, 51) : A4(f, 50);
  return false;
}

void RegexFlavorCallBehavior(TRegexFlavor f, int index, bool& atomic, bool& restores, bool& stores) {
  int column = 0;
  switch (index) {
    case 101: case 106: case 112: case 117: case 121:
      column = 1;
      break;
    case 102: case 107: case 113: case 118: case 122:
    case 103: case 108: case 114: case 119: case 123:
      column = 2;
      break;
    default:
      break;
  }
  atomic = A6(f, 126 + column);
  restores = A6(f, 129 + column);
  stores = A6(f, 132 + column);
}

TRegexFlavor TclBREFlavorOf(TRegexFlavor f) {
  switch (f) {
    case rfTcl84: return rfTclBRE84;
    case rfTcl85: return rfTclBRE85;
    case rfTcl86: return rfTclBRE86;
    default: return rfPostgresBRE;
  }
}

TRegexFlavor TclEREFlavorOf(TRegexFlavor f) {
  switch (f) {
    case rfTcl84: return rfTclERE84;
    case rfTcl85: return rfTclERE85;
    case rfTcl86: return rfTclERE86;
    default: return rfPostgresERE;
  }
}

}  // namespace vtq
