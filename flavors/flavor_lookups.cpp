/*
 * Answers what a regex flavor accepts and how it behaves, from named capability bits and, for some
 * questions, from ranges or lists of flavors. The checks of Unicode names share one scheme: cut
 * off an "Is" or "In" prefix, look the rest up in several spellings of the known names, and on
 * refusal give the index of the bit that decided it, so the caller can tell why. The range tests
 * rely on the order of TRegexFlavor, so a flavor inserted in the middle of a range takes on its
 * behaviour. The name tables are built once, on first use.
 */
#include "flavors/flavor_lookups.h"

#include <algorithm>

#include "flavors/flavor_capability_names.h"
#include "pattern/pattern_char.h"
#include "text/unicode.h"

namespace vtq {

namespace {

bool Has(TRegexFlavor f, TRegexAspect a) { return RegexFlavorHas(f, a); }

// The bits from `first` to `last` of one kind's row, `first` lowest.
uint32_t Field(TRegexFlavor f, TRegexAspect first, TRegexAspect last) {
  uint32_t v = 0;
  // Reading from the highest index down and shifting left leaves `first` in bit 0: if only the two
  // lowest of six bits are set, the result is 3.
  for (int i = last.Index; i >= first.Index; --i) v = (v << 1) | (RegexFlavorHas(f, first.Kind, i) ? 1u : 0u);
  return v;
}

bool IsSeparator(char16_t c) { return c == u' ' || c == u'-' || c == u'_'; }
bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
// Only A to Z change. Letters beyond ASCII compare as they are, so "É" and "é" count as different.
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
  // Everything is lowered before the first unit is raised, so "LU" and "lU" both give "Lu". The
  // tables are indexed by the code unit itself.
  const auto& lower = UnicodeLowerTable();
  std::u16string r(s);
  for (auto& c : r) c = lower[c];
  if (!r.empty()) r[0] = UnicodeUpperTable()[r[0]];
  return r;
}

// Lower case without spaces, hyphens and underscores.
std::u16string LooseKey(std::u16string_view s) {
  // "Decimal_Digit Number" and "decimal-digit number" both become "decimaldigitnumber".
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
    // The test comes before the decrement, so the body sees the last index down to 1, and a list
    // of no or one entry is not searched at all.
    for (size_t i = names.size(); i-- > 1;)
      if (EqualsNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
  }
  // Blank table entries are passed over, so an empty name finds nothing here.
  for (size_t i = order == soScripts ? 1 : 0; i < names.size(); ++i)
    if (!names[i].empty() && EqualsNoCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

// One spelling of the names, and the kind-7 bit that allows it.
struct TVariant {
  TRegexAspect Bit;
  std::span<const std::u16string> Names;
};

// Looks the name up in one spelling variant. False when it is not there.
// Otherwise `result` says whether the flavor accepts it, and `reason` is the
// variant's bit, or faPropertyAnyCase when only the case is wrong.
bool CheckVariant(TRegexFlavor f, std::u16string_view name, const TVariant& v, TSearchOrder order,
                  uint8_t& reason, bool& result) {
  const int i = FindName(v.Names, name, order);
  if (i < 0) return false;
  // Set before the outcome is known: on success too, the reason names the spelling that matched.
  reason = v.Bit.Index;
  result = false;
  if (Has(f, v.Bit)) {
    // The search ignored ASCII case, so a flavor without faPropertyAnyCase needs an exact
    // comparison as well: "greek" finds "Greek" and is then refused for its case.
    result = Has(f, faPropertyAnyCase) || name == v.Names[static_cast<size_t>(i)];
    if (!result) reason = faPropertyAnyCase.Index;
  }
  return true;
}

// Tries the variants the flavor has (by increasing bit), then the others (by
// decreasing bit); the first that contains the name decides.
bool CheckVariants(TRegexFlavor f, std::u16string_view name, const TVariant* variants, size_t count,
                   TSearchOrder order, uint8_t& reason) {
  const uint8_t entry = reason;
  // Many names are spelled alike in several tables, so the spellings the flavor has must go first;
  // otherwise such a name could be refused on account of a spelling the flavor lacks. The second
  // pass can only refuse: it finds names that are known but written in a way the flavor does not
  // take, and gives that spelling's bit as the reason.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < count; ++k) {
      // The order is simply that of the array, so callers must list their variants by increasing
      // bit.
      const TVariant& v = variants[pass == 0 ? k : count - 1 - k];
      if (Has(f, v.Bit) != (pass == 0)) continue;
      bool result = false;
      if (CheckVariant(f, name, v, order, reason, result)) return result;
    }
  }
  reason = entry;
  // The name stands in none of the tables. A flavor with loose names accepts it at this point,
  // without any test that such a name exists.
  if (Has(f, faLooseNames)) return true;
  reason = faLooseNames.Index;
  return false;
}

// A failed check: the reason is the index of the kind-7 bit that is missing.
bool Fail(uint8_t& reason, TRegexAspect why) {
  reason = why.Index;
  return false;
}

// Rules of a two-letter category name ("Lu", "L&") other than the bit that
// allows two letters at all.
bool CheckTwoLetterRules(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  // The order of these tests decides which reason is given when several rules are broken: the
  // ampersand comes before the case.
  if (name[1] == u'&' && !Has(f, faCategoryLAmpersand)) return Fail(reason, faCategoryLAmpersand);
  // "&" has no case, so "L&" equals its sentence-case form, while "l&" and "LU" need
  // faCategoryAnyCase.
  if (name != SentenceCase(name) && !Has(f, faCategoryAnyCase)) return Fail(reason, faCategoryAnyCase);
  // This bit forbids instead of allowing, so the reason given here is a bit that the flavor has.
  if (Has(f, faNoPiPf) && (EqualsNoCase(name, u"Pi") || EqualsNoCase(name, u"Pf"))) return Fail(reason, faNoPiPf);
  return true;
}

bool CheckLongCategory(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                       const TUnicodeNameVariants& names) {
  // "Letter&" is settled by a bit of its own before the tables are consulted; "letter&" needs
  // faPropertyAnyCase besides.
  if (EqualsNoCase(name, u"Letter&")) {
    if (!Has(f, faCategoryLetterAmpersand)) return Fail(reason, faCategoryLetterAmpersand);
    if (!Has(f, faPropertyAnyCase) && name != u"Letter&") return Fail(reason, faPropertyAnyCase);
    return true;
  }
  const bool oldNames = Has(f, faCategoryOldLongNames);
  // Applies when the flavor knows exactly one generation of long names, and refuses names of the
  // other. With both bits or neither, the whole block is skipped, its last two tests included.
  if (oldNames != Has(f, faCategoryNewLongNames)) {
    const std::u16string key = LooseKey(name);
    if (oldNames) {
      // A flavor with the old names takes "Decimal Digit Number" but not "Decimal Number". The key
      // has no separators, so "decimal_number" is caught as well.
      if (key == u"decimalnumber" || key == u"spacingmark" || key == u"unassigned")
        return Fail(reason, faCategoryNewLongNames);
    } else if (key == u"decimaldigitnumber" || key == u"spacingcombiningmark" || key == u"notassigned" ||
               StartsNoCase(name, u"non-spacing")) {
      // The "non-spacing" test above reads the name itself, because LooseKey drops the hyphen that
      // marks the old form; "Nonspacing Mark" gets through.
      return Fail(reason, faCategoryOldLongNames);
    }
    if (key == u"casedletter" && !Has(f, faCategoryCasedLetter)) return Fail(reason, faCategoryCasedLetter);
    if (Has(f, faNoPiPf) && (key == u"initialpunctuation" || key == u"finalpunctuation"))
      return Fail(reason, faNoPiPf);
  }
  const TVariant variants[] = {{faCategoryNoSpaces, names.CategoryNoSpaces},
                               {faCategoryStandard, names.CategoryStandard},
                               {faCategoryHyphens, names.CategoryHyphens},
                               {faCategoryUnderscores, names.CategoryUnderscores}};
  return CheckVariants(f, name, variants, 4, soForward, reason);
}

// LineBreakSetChars uses the TLineBreakSet value as the row number, so the rows must keep the
// order of that enum.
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
  // Names outside the POSIX table come back unchanged, so callers can compare with the result
  // without testing for -1.
  const int i = PosixIndex(canonical);
  return i < 0 ? canonical : std::u16string_view(PosixClassPropertyNames[i]);
}

// What a caller wants a class for. PosixVariant turns it into the required bits: puPlain wants no
// code page, puNegated the code page without Unicode, puPunct Unicode.
enum TPosixUse : uint8_t { puPlain, puNegated, puPunct };

// Gives the index of the first syntax, in the order bracket, property, "Is", that the flavor has
// and whose bits suit the use, and 0 when there is none. That reading of 0 requires that no syntax
// bit has index 0.
uint8_t PosixVariant(TRegexFlavor f, std::u16string_view canonical, TPosixUse use) {
  if (use == puPunct) {
    // For puPunct these two names each need a further bit, whatever the syntaxes offer; other
    // names go straight to the loop.
    if (canonical == u"punct" && !Has(f, faPosixPunctVariant)) return 0;
    if (canonical == u"print" && !Has(f, faPosixPrintVariant)) return 0;
  }
  // Each syntax with its bits F (code page) and G (Unicode), and those for
  // "word" and one letter.
  struct TPosixSyntax {
    TRegexAspect Syntax, F, G, Word, OneLetter;
  };
  static constexpr TPosixSyntax kSyntaxes[3] = {
      {faPosixBracket, faPosixBracketCodePage, faPosixBracketUnicode, faPosixBracketWord, faPosixBracketOneLetter},
      {faPosixProperty, faPosixPropertyCodePage, faPosixPropertyUnicode, faPosixPropertyWord, faPosixPropertyOneLetter},
      {faPosixIs, faPosixIsCodePage, faPosixIsUnicode, faPosixIsWord, faPosixIsOneLetter},
  };
  // With this rule "blank" counts as plain in whichever syntax the flavor has, and never as usable
  // for the other two purposes.
  const bool blankRule = Has(f, faPosixBlankKeepsPlain) && canonical == u"blank";
  for (const TPosixSyntax& v : kSyntaxes) {
    if (!Has(f, v.Syntax)) continue;
    if (canonical == u"word" && !Has(f, v.Word)) continue;
    if (canonical.size() <= 1 && !Has(f, v.OneLetter)) continue;
    bool usable = false;
    // A syntax with F set and G clear is passed over for puPlain and taken for puNegated; with
    // both set it serves puPunct alone.
    switch (use) {
      case puPlain: usable = !Has(f, v.F) || blankRule; break;
      case puNegated: usable = !Has(f, v.G) && Has(f, v.F) && !blankRule; break;
      case puPunct: usable = Has(f, v.G) && !blankRule; break;
    }
    if (usable) return v.Syntax.Index;
  }
  return 0;
}

}  // namespace

// The backslash is in the set for every flavor; the other characters depend on the construct that
// gives them a meaning, so "{" and "}" join only with intervals.
TFlavorCharSet RegexFlavorMetaChars(TRegexFlavor f, bool freeSpacing) {
  TFlavorCharSet s;
  s.Include('\\');
  if (Has(f, faDot)) s.Include('.');
  if (Has(f, faAlternation)) s.Include('|');
  if (Has(f, faClass)) {
    s.Include('[');
    if (Has(f, faEscapedClassClose)) s.Include(']');
  }
  if (Has(f, faStar)) s.Include('*');
  if (Has(f, faPlus)) s.Include('+');
  if (Has(f, faQuestionMark)) s.Include('?');
  if (Has(f, faInterval)) s.Include('{').Include('}');
  if (Has(f, faGroup)) s.Include('(').Include(')');
  if (Has(f, faCaret)) s.Include('^');
  if (Has(f, faDollar)) s.Include('$');
  // Free spacing skips blanks and may start a comment at "#", so these characters no longer stand
  // for themselves.
  if (freeSpacing) {
    s.Include('\t').Include('\n').Include('\r').Include(' ');
    if (Has(f, faFreeSpacingComment)) s.Include('#');
  }
  return s;
}

TFlavorCharSet RegexFlavorClassMetaChars(TRegexFlavor f, bool freeSpacing) {
  TFlavorCharSet s;
  s.Include('-').Include(']').Include('^');
  // This bit and the next are negative: they say that the character is literal inside a class, so
  // it is their absence that adds it.
  if (!Has(f, faClassBackslashLiteral)) s.Include('\\');
  if (!Has(f, faClassUnescapedBracket)) s.Include('[');
  // The mode alone is not enough inside a class; the flavor must also extend free spacing to
  // classes.
  if (freeSpacing && Has(f, faClassFreeSpacing)) {
    s.Include('\t').Include('\n').Include('\r').Include(' ');
    if (Has(f, faClassFreeSpacingComment)) s.Include('#');
  }
  return s;
}

std::u16string_view LineBreakSetChars(TLineBreakSet set) {
  // A value beyond the last row gives an empty view instead of reading past the array.
  return set <= lbsLFCRLSPS ? kLineBreakChars[set] : std::u16string_view();
}

TLineBreakSet LineBreakCharsFromMask(uint32_t mask) {
  // The bits add up: 15 is 1 + 2 + 4 + 8, LF and CR with VT and FF, while 51 is 1 + 2 + 16 + 32,
  // which leaves out VT and FF and has NEL, LS and PS instead. Masks that are not listed, 0
  // included, take the default.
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

// Bits 0 to 5 of kind 1 (the first is the dot itself) are the dot's line-break mask.
TLineBreakSet RegexFlavorDotLineBreaks(TRegexFlavor f) {
  // As bit 0 is the dot's own, a flavor with the dot and none of the other bits gives mask 1, LF
  // alone.
  return LineBreakCharsFromMask(Field(f, faDot, faDotLineBreakMaskEnd));
}

TLineBreakSet RegexFlavorAnchorLineBreaks(TRegexFlavor f) {
  // Bits 15..19: CR, VT, FF, NEL, LS and PS, each besides LF.
  switch (Field(f, faAnchorCR, faAnchorLSPS)) {
    // LF is implied and has no bit in this field. 0x19 is 1 + 8 + 16: CR, NEL and the shared bit
    // of LS and PS, without VT (2) and FF (4).
    case 0: return lbsLF;
    case 0x01: return lbsLFCR;
    case 0x07: return lbsLFVTFFCR;
    case 0x19: return lbsLFCRNELLSPS;
    case 0x1F: return lbsAll;
    default: return lbsLFCRLSPS;
  }
}

// The index picks the pair of bits that describes word characters for that boundary. Both outputs
// are written on every path, and an index that is not named falls to the POSIX pair.
void RegexFlavorBoundaryWordChars(TRegexFlavor f, int index, bool& codePage, bool& unicode) {
  if (index == 20 || index == 23) {
    codePage = Has(f, faWordBoundaryCodePage);
    unicode = Has(f, faWordBoundaryUnicode);
  } else if (index >= 24 && index <= 27) {
    codePage = unicode = true;
  } else if (index == 28 || index == 29) {
    codePage = unicode = Has(f, faAngleBoundaryUnicode);
  } else {
    codePage = Has(f, faPosixBoundaryCodePage);
    unicode = Has(f, faPosixBoundaryUnicode);
  }
}

// Gives the 1-based position of the first character after a two-letter prefix and its separators:
// 3 for "IsLu", 4 for "Is_Lu", 5 for "Is__Lu". With `check` false it only measures and cannot
// fail.
bool PropertyPrefixLength(TRegexFlavor f, std::u16string_view name, bool check, uint8_t& reason,
                          int& position) {
  // A run of two or more separators, in any mixture, needs the one bit faPrefixSeparators; the
  // bits for the single characters are not asked.
  if (name.size() > 3 && IsSeparator(name[2]) && IsSeparator(name[3])) {
    if (check && !Has(f, faPrefixSeparators)) return Fail(reason, faPrefixSeparators);
    size_t p = 2;
    while (p < name.size() && IsSeparator(name[p])) ++p;
    position = static_cast<int>(p) + 1;
  } else if (name.size() > 2 && IsSeparator(name[2])) {
    position = 4;
    if (check) {
      // A single separator has its own bit for each of the three characters, so a flavor may take
      // "Is_Lu" and refuse "Is Lu".
      const TRegexAspect need = name[2] == u' ' ? faPrefixSpace : name[2] == u'-' ? faPrefixHyphen : faPrefixUnderscore;
      if (!Has(f, need)) return Fail(reason, need);
    }
  } else {
    position = 3;
  }
  return true;
}

namespace {

// The name after its prefix "Is" or "In" (in another case only with
// faPrefixAnyCase) and the separators after that. False, with the reason,
// where the flavor does not take the prefix as written.
bool CutPrefix(TRegexFlavor f, std::u16string_view name, uint8_t& reason, std::u16string_view& rest) {
  const std::u16string_view prefix = name.substr(0, 2);
  if (prefix != u"Is" && prefix != u"In" && !Has(f, faPrefixAnyCase)) return Fail(reason, faPrefixAnyCase);
  int position = 3;
  if (!PropertyPrefixLength(f, name, true, reason, position)) return false;
  // The position counts from 1, hence the subtraction. For the bare prefix "Is" the rest is empty.
  rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
  return true;
}

}  // namespace

// The length picks the branch before the prefix is looked at, so a bare "Is" is judged as a
// two-letter name. One- and two-letter names are checked for their form alone; whether such a
// category exists is not tested here.
bool RegexFlavorCheckCategory(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                              const TUnicodeNameVariants& names) {
  if (name.size() == 1) {
    if (!Has(f, faCategoryOneLetter)) return Fail(reason, faCategoryOneLetter);
    if (IsAsciiLower(name[0]) && !Has(f, faCategoryAnyCase)) return Fail(reason, faCategoryAnyCase);
    return true;
  }
  if (name.size() == 2) {
    if (!Has(f, faCategoryTwoLetters)) return Fail(reason, faCategoryTwoLetters);
    return CheckTwoLetterRules(f, name, reason);
  }
  if (name.size() > 2 && StartsNoCase(name, u"is")) {
    // If the flavor has none of the three "Is" bits, the rules for writing the prefix are skipped,
    // so the reason given is the missing "Is" form and not a detail of its spelling.
    const bool anyIs = Has(f, faIsCategoryOneLetter) || Has(f, faIsCategoryTwoLetters) || Has(f, faIsCategoryLong);
    if (name.substr(0, 2) != u"Is" && !Has(f, faPrefixAnyCase) && anyIs) return Fail(reason, faPrefixAnyCase);
    int position = 3;
    if (!PropertyPrefixLength(f, name, anyIs, reason, position)) return false;
    const std::u16string_view rest = name.substr(std::min(name.size(), static_cast<size_t>(position - 1)));
    if (rest.size() == 1) {
      if (!Has(f, faIsCategoryOneLetter)) return Fail(reason, faIsCategoryOneLetter);
      if (IsAsciiLower(rest[0]) && !Has(f, faCategoryAnyCase)) return Fail(reason, faCategoryAnyCase);
      return true;
    }
    if (rest.size() == 2) {
      // For "IsL&" in a flavor that lacks both bits the ampersand is given as the reason, since it
      // would still be refused once two letters were allowed.
      if (!Has(f, faIsCategoryTwoLetters))
        return Fail(reason, rest[1] == u'&' && !Has(f, faCategoryLAmpersand) ? faCategoryLAmpersand
                                                                               : faIsCategoryTwoLetters);
      return CheckTwoLetterRules(f, rest, reason);
    }
    if (!Has(f, faIsCategoryLong)) return Fail(reason, faIsCategoryLong);
    return CheckLongCategory(f, rest, reason, names);
  }
  if (!Has(f, faCategoryLong)) return Fail(reason, faCategoryLong);
  return CheckLongCategory(f, name, reason, names);
}

// A name that starts with "is" in any case is taken as prefixed, so a flavor without faIsScript
// refuses it before any lookup; any other name needs faScript.
bool RegexFlavorCheckScript(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                            const TUnicodeNameVariants& names) {
  std::u16string_view rest = name;
  if (StartsNoCase(name, u"is")) {
    if (!Has(f, faIsScript)) return Fail(reason, faIsScript);
    if (!CutPrefix(f, name, reason, rest)) return false;
  } else if (!Has(f, faScript)) {
    return Fail(reason, faScript);
  }
  const TVariant variants[] = {{faScriptNoSpaces, names.ScriptNoSpaces},
                               {faScriptStandard, names.ScriptStandard},
                               {faScriptHyphens, names.ScriptHyphens},
                               {faScriptUnderscores, names.ScriptUnderscores}};
  return CheckVariants(f, rest, variants, 4, soScripts, reason);
}

bool RegexFlavorCheckBlock(TRegexFlavor f, std::u16string_view name, uint8_t& reason,
                           const TUnicodeNameVariants& names) {
  std::u16string_view rest = name;
  const bool is = StartsNoCase(name, u"is"), in = StartsNoCase(name, u"in");
  // The beginning of the name fixes the one bit that is needed: "IsArrows" asks for faIsBlock,
  // "InArrows" for faInBlock and "Arrows" for faBlock.
  const TRegexAspect need = is ? faIsBlock : in ? faInBlock : faBlock;
  if (!Has(f, need)) return Fail(reason, need);
  if ((is || in) && !CutPrefix(f, name, reason, rest)) return false;
  // This bit accepts a name without its spaces unless the standard name has a hyphen:
  // "Latin-1Supplement" is refused because of "Latin-1 Supplement". The index found in one list is
  // used in the other, so both must run in parallel. A name not found here goes on to the
  // spellings below.
  if (Has(f, faBlockNoHyphenNames)) {
    const int i = FindName(names.BlockNoSpaces, rest, soBlocks);
    if (i >= 0) {
      const size_t k = static_cast<size_t>(i);
      if (k < names.BlockStandard.size() && names.BlockStandard[k].find(u'-') != std::u16string::npos)
        return Fail(reason, faBlockNoHyphenNames);
      if (Has(f, faPropertyAnyCase) || rest == names.BlockNoSpaces[k]) return true;
      return Fail(reason, faPropertyAnyCase);
    }
  }
  const TVariant variants[] = {{faBlockNoSpaces, names.BlockNoSpaces},
                               {faBlockNoSeparators, names.BlockNoSpacesHyphens},
                               {faBlockSpacesAsHyphens, names.BlockSpacesAsHyphens},
                               {faBlockStandard, names.BlockStandard},
                               {faBlockHyphensAsSpaces, names.BlockHyphensAsSpaces},
                               {faBlockSpacesAsUnderscores, names.BlockSpacesAsUnderscores},
                               {faBlockSeparatorsAsUnderscores, names.BlockSeparatorsAsUnderscores}};
  return CheckVariants(f, rest, variants, 7, soBlocks, reason);
}

// The static is filled by the lambda on the first call, which the language makes thread-safe;
// later calls return the same object.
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

// This form and the two below use the shared name tables; the longer forms let the caller supply
// others.
bool RegexFlavorCheckCategory(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  return RegexFlavorCheckCategory(f, name, reason, UnicodeNameVariants());
}
bool RegexFlavorCheckScript(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  return RegexFlavorCheckScript(f, name, reason, UnicodeNameVariants());
}
bool RegexFlavorCheckBlock(TRegexFlavor f, std::u16string_view name, uint8_t& reason) {
  return RegexFlavorCheckBlock(f, name, reason, UnicodeNameVariants());
}

// `aspect` works both ways: it brings in the property that was recognised, and on refusal leaves
// with the bit that decided.
bool RegexFlavorCheckSpecialProperty(TRegexFlavor f, std::u16string_view name, uint8_t& aspect) {
  // `aspect` is the kind-7 bit of the property the parser found (faPropertyAll ...).
  if (!RegexFlavorHas(f, faPropertyAll.Kind, aspect)) return false;
  std::u16string_view rest = name;
  if (StartsNoCase(name, u"is") && !CutPrefix(f, name, aspect, rest)) return false;
  std::u16string bare;
  // Collects the name without separators. Unless the flavor has loose names, the first separator
  // ends the check.
  for (char16_t c : rest) {
    if (!IsSeparator(c)) {
      bare += c;
    } else if (!Has(f, faLooseNames)) {
      return Fail(aspect, faLooseNames);
    }
  }
  // Where any case will do, `aspect` keeps the value it came with. Otherwise the bare name must
  // match exactly: "IsAny" leaves "Any" and passes, "Isany" is refused for its case.
  if (Has(f, faPropertyAnyCase)) return true;
  if (bare == u"All") aspect = faPropertyAll.Index;
  else if (bare == u"Any") aspect = faPropertyAny.Index;
  else if (bare == u"Assigned") aspect = faPropertyAssigned.Index;
  else if (bare == u"Unicode") aspect = faPropertyUnicode.Index;
  else return Fail(aspect, faPropertyAnyCase);
  return true;
}

// The verb bit counts only within this range of flavors; a flavor outside it has no start options
// even with the bit set.
bool RegexFlavorHasStartOptions(TRegexFlavor f) {
  return f >= rfPCRE40 && f <= rfR3013 && Has(f, faControlVerb);
}

bool IsPcreStartOptionName(std::u16string_view name) {
  static constexpr std::u16string_view kPlain[] = {
      u"UTF8",          u"UTF16",        u"UTF32",           u"UTF",          u"UCP",
      u"CR",            u"LF",           u"CRLF",            u"ANYCRLF",      u"ANY",
      u"NUL",           u"BSR_ANYCRLF",  u"BSR_UNICODE",     u"NO_START_OPT", u"NO_AUTO_POSSESS",
      u"NO_DOTSTAR_ANCHOR", u"NO_JIT",   u"NOTEMPTY",        u"NOTEMPTY_ATSTART"};
  static constexpr std::u16string_view kLimits[] = {u"LIMIT_MATCH=", u"LIMIT_RECURSION=", u"LIMIT_DEPTH=",
                                                    u"LIMIT_HEAP="};
  for (std::u16string_view n : kPlain)
    if (name == n) return true;
  for (std::u16string_view n : kLimits) {
    // The size test demands something after the "=", since all_of would accept an empty rest:
    // "LIMIT_MATCH=100" passes, "LIMIT_MATCH=" does not, and "LIMIT_MATCH=1k" fails on the "k".
    if (name.size() <= n.size() || name.substr(0, n.size()) != n) continue;
    return std::all_of(name.begin() + n.size(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  }
  return false;
}

bool RegexFlavorFoldsToLowerAndUpper(TRegexFlavor f) { return f >= rfTcl84 && f <= rfPostgresERE; }

// These flavors are listed by name, whereas RegexFlavorRepeatLimit uses the range from rfDotNET11
// to rfDotNETECMA20. A flavor added inside that range gets the limit by its ordinal but has to be
// added here by hand.
bool RegexFlavorClassFoldsByLowerCase(TRegexFlavor f) {
  return f == rfDotNET11 || f == rfDotNET20 || f == rfVS2012 || f == rfDotNETECMA11 || f == rfDotNETECMA20;
}

bool RegexFlavorFoldsToSeveral(TRegexFlavor f) {
  return (f >= rfPerl508 && f <= rfPerl522) || (f >= rfRuby19 && f <= rfRuby22);
}

// The result is 64 bits wide because 4294967294 does not fit a signed 32-bit number. Flavors in
// none of the groups give -1, so callers must test for it before comparing a count with the limit.
int64_t RegexFlavorRepeatLimit(TRegexFlavor f) {
  // .NET reads a count as a 32-bit signed number and refuses one beyond it.
  if (f >= rfDotNET11 && f <= rfDotNETECMA20) return 2147483647;
  if (f >= rfPerl508 && f <= rfPerl522) return 32766;
  if (f >= rfPCRE40 && f <= rfR3013) return 65535;
  if (f >= rfPOSIXBRE && f <= rfGNUERE) return 32767;
  if (f >= rfTcl84 && f <= rfPostgresERE) return 255;
  if (f >= rfRuby19 && f <= rfRuby22) return 100000;
  if (f == rfPython33 || f == rfPython35) return 4294967294;
  return -1;
}

// The first test holds for every flavor. The two groups after it then answer completely, so the
// lines at the end apply to the remaining flavors only.
bool RegexFlavorFreeSpacingSkips(TRegexFlavor f, char16_t c) {
  if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ') return true;
  // The program's own engines skip what their grammar reads as white space.
  if (f <= rfKavrelPCRE) return c > 0xFF ? CharSetSpaceUnicode()->Contains(c) : (c == 0x0B || c == 0x85 || c == 0xA0);
  // Tcl's expanded syntax skips every character its Unicode space test
  // takes: the separators, NEL, NBSP, and the zero-width space and no-break
  // space that later Unicode versions moved out of the separators.
  if (f >= rfTcl84 && f <= rfPostgresERE)
    return c > 0xFF ? CharSetSpaceUnicode()->Contains(c) || c == 0x180E || c == 0x200B || c == 0xFEFF
                    : (c == 0x0B || c == 0x85 || c == 0xA0);
  // These flavors follow Unicode's Pattern_White_Space, which adds VT, NEL, the left-to-right and
  // right-to-left marks, LS and PS to the five common characters.
  const bool patternWhiteSpace = (f >= rfPerl518 && f <= rfPerl522) || f == rfPCRE1010 || f == rfPCRE1020;
  // Vertical tab is settled by itself, because more flavors skip it than follow the Unicode
  // property.
  if (c == u'\v')
    return patternWhiteSpace || f == rfPCRE834 || f == rfPCRE836 || (f >= rfPHPpreg5510 && f <= rfPHPpreg5611) ||
           (f >= rfJava4 && f <= rfJava8) || (f >= rfPython24 && f <= rfPython35);
  return patternWhiteSpace && (c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029);
}

// LF ends a comment in every flavor. Outside the two groups below nothing else does, so a lone CR
// stays part of the comment.
bool RegexFlavorCommentEndsAt(TRegexFlavor f, char16_t c) {
  if (c == u'\n') return true;
  if (f <= rfKavrelPCRE) return CharSetLineBreakUnicode()->Contains(c);
  if (f >= rfJava4 && f <= rfJava8) return c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
  return false;
}

bool RegexFlavorHasSingleDataUnit(TRegexFlavor f) { return f >= rfPerl508 && f <= rfR3013; }

// True means that the flavor knows the name. `categories` then holds the general categories that
// make up the property, or 0 when whole categories cannot express it, so 0 must not be read as an
// empty set. On false it is left unwritten.
bool RegexFlavorJavaProperty(TRegexFlavor f, std::u16string_view name, uint32_t& categories) {
  auto bit = [](TUnicodeGeneralCategory c) { return UnicodeCategoryBit(c); };
  const TUnicodeCategorySet letter = UnicodeGroupLetter, nd = bit(ugcNd), nl = bit(ugcNl);
  const bool java7 = f >= rfJava7 && f <= rfJava8;
  if (f < rfJava5 || f > rfJava8) return false;
  struct Named {
    std::u16string_view Name;
    TUnicodeCategorySet Members;  // 0: not whole categories
  };
  // The java.lang.Character methods behind the "java" names; from Java 7 on the
  // case tests also take the Other_Lowercase and Other_Uppercase characters.
  const Named javaNames[] = {
      {u"javaLowerCase", java7 ? 0 : bit(ugcLl)},
      {u"javaUpperCase", java7 ? 0 : bit(ugcLu)},
      {u"javaTitleCase", bit(ugcLt)},
      {u"javaDigit", nd},
      {u"javaDefined", UnicodeGroupAssigned},
      {u"javaLetter", letter},
      {u"javaLetterOrDigit", letter | nd},
      {u"javaJavaIdentifierStart", letter | nl | bit(ugcSc) | bit(ugcPc)},
      {u"javaJavaIdentifierPart", 0},
      {u"javaUnicodeIdentifierStart", letter | nl},
      {u"javaUnicodeIdentifierPart", 0},
      {u"javaIdentifierIgnorable", 0},
      {u"javaSpaceChar", UnicodeGroupSeparator},
      {u"javaWhitespace", 0},
      {u"javaISOControl", bit(ugcCc)},
      {u"javaMirrored", 0},
  };
  for (const Named& n : javaNames) {
    if (name != n.Name) continue;
    categories = n.Members;
    return true;
  }
  // The prefix must be written exactly "Is", with at least one character after it; only the part
  // behind it is free in case.
  if (!java7 || name.size() < 3 || name.substr(0, 2) != u"Is") return false;
  // The binary properties, named in any case after "Is".
  std::u16string upper;
  for (char16_t c : name.substr(2)) upper += c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
  // Underscores are not dropped before the comparison, so such names are listed with and without
  // them: "IsWhite_Space" and "IsWhitespace" are both found, "IsWhite-Space" is not.
  const Named binary[] = {
      {u"ALPHABETIC", 0},       {u"LETTER", letter},       {u"IDEOGRAPHIC", 0},
      {u"LOWERCASE", 0},        {u"UPPERCASE", 0},         {u"TITLECASE", bit(ugcLt)},
      {u"WHITE_SPACE", 0},      {u"WHITESPACE", 0},        {u"CONTROL", bit(ugcCc)},
      {u"PUNCTUATION", UnicodeGroupPunctuation},           {u"HEX_DIGIT", 0},
      {u"HEXDIGIT", 0},         {u"JOIN_CONTROL", 0},      {u"JOINCONTROL", 0},
      {u"NONCHARACTER_CODE_POINT", 0},                     {u"NONCHARACTERCODEPOINT", 0},
      {u"DIGIT", nd},           {u"ALNUM", 0},             {u"BLANK", 0},
      {u"GRAPH", 0},            {u"PRINT", 0},             {u"WORD", 0},
      {u"ASSIGNED", UnicodeGroupAssigned},
  };
  for (const Named& n : binary) {
    if (upper != n.Name) continue;
    categories = n.Members;
    return true;
  }
  return false;
}

// `name` is the text as written and `canonical` the class it was recognised as. The tests go from
// the missing syntax to the spelling, and the first that fails gives the reason. `variant` is set
// before any test, so it is valid on refusal too; on success the reason equals it.
bool RegexFlavorCheckPosixClass(TRegexFlavor f, bool propertySyntax, std::u16string_view name,
                                std::u16string_view canonical, TRegexAspect& reason,
                                TRegexAspect& variant) {
  const bool oneLetter = canonical.size() == 1;
  const bool ascii = canonical == u"ascii", word = canonical == u"word";
  auto fail = [&](TRegexAspect why) {
    reason = why;
    return false;
  };
  if (!propertySyntax) {
    variant = faPosixBracket;
    if (!Has(f, faPosixBracket)) return fail(faPosixBracket);
    if (ascii && !Has(f, faPosixBracketAscii)) return fail(faPosixBracketAscii);
    if (word && !Has(f, faPosixBracketWord)) return fail(faPosixBracketWord);
    if (oneLetter && !Has(f, faPosixBracketOneLetter)) return fail(faPosixBracketOneLetter);
    // Brackets compare with the canonical name itself; the two property syntaxes compare with
    // PropertySpelling instead.
    if (!Has(f, faPosixBracketAnyCase) && name != canonical) return fail(faPosixBracketAnyCase);
    reason = variant;
    return true;
  }
  if (StartsNoCase(name, u"is")) {
    variant = faPosixIs;
    // In both property syntaxes "ascii" has a bit of its own and does without the general one,
    // while the bracket syntax asks for both.
    if (ascii) {
      if (!Has(f, faPosixIsAscii)) return fail(faPosixIsAscii);
    } else {
      if (!Has(f, faPosixIs)) return fail(faPosixIs);
      if (word && !Has(f, faPosixIsWord)) return fail(faPosixIsWord);
      if (oneLetter && !Has(f, faPosixIsOneLetter)) return fail(faPosixIsOneLetter);
    }
    uint8_t why = 0;
    std::u16string_view rest;
    // CutPrefix hands back only an index. Its bits share the kind of faPrefixAnyCase, so the kind
    // is taken from there to make a full aspect.
    if (!CutPrefix(f, name, why, rest)) return fail({faPrefixAnyCase.Kind, why});
    if (!Has(f, faPosixIsAnyCase) && rest != PropertySpelling(canonical)) return fail(faPosixIsAnyCase);
    reason = variant;
    return true;
  }
  variant = faPosixProperty;
  if (ascii) {
    if (!Has(f, faPosixPropertyAscii)) return fail(faPosixPropertyAscii);
  } else {
    if (!Has(f, faPosixProperty)) return fail(faPosixProperty);
    if (word && !Has(f, faPosixPropertyWord)) return fail(faPosixPropertyWord);
    if (oneLetter && !Has(f, faPosixPropertyOneLetter)) return fail(faPosixPropertyOneLetter);
  }
  if (!Has(f, faPosixPropertyAnyCase) && name != PropertySpelling(canonical)) return fail(faPosixPropertyAnyCase);
  reason = variant;
  return true;
}

// The result of this function and the next two, when not 0, can serve as the `variant` of
// PosixCaseClassIgnoresCase, which compares it with the same syntax bits.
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
  // Both property syntaxes have separate bits for use inside and outside a character class; for
  // brackets `insideClass` plays no part.
  if (variant == faPosixProperty.Index || variant == faPosixIs.Index) {
    if (row0) return Has(f, insideClass ? faUpperInClassIgnoresCase : faUpperIgnoresCase);
    return Has(f, insideClass ? faLowerInClassIgnoresCase : faLowerIgnoresCase);
  }
  if (variant == faPosixBracket.Index)
    return Has(f, row0 ? faPosixBracketUpperIgnoresCase : faPosixBracketLowerIgnoresCase);
  // Any other variant, including the 0 that PosixVariant gives for none, keeps its case.
  return false;
}

void RegexFlavorCallBehavior(TRegexFlavor f, int index, bool& atomic, bool& restores, bool& stores) {
  // The column of the call's syntax: "(?P>...)" is column 1, "\g<...>" and
  // "\g'...'" column 2, the other forms column 0.
  constexpr auto G = [](TRegexAspect a) consteval { return IndexOf<rakGroups>(a); };
  // Call forms not listed below stay in column 0, so a new form in the Python, angle or quote
  // style has to be added to the switch to get its own bits.
  int column = 0;
  switch (index) {
    case G(faRecursionPython): case G(faCallPython): case G(faCallBackwardPython): case G(faCallForwardPython):
    case G(faNamedCallPython):
      column = 1;
      break;
    case G(faRecursionAngle): case G(faCallAngle): case G(faCallBackwardAngle): case G(faCallForwardAngle):
    case G(faNamedCallAngle):
    case G(faRecursionQuote): case G(faCallQuote): case G(faCallBackwardQuote): case G(faCallForwardQuote):
    case G(faNamedCallQuote):
      column = 2;
      break;
    default:
      break;
  }
  // Each behaviour has one bit per column, starting at its named bit.
  auto bit = [f, column](TRegexAspect first) { return RegexFlavorHas(f, first.Kind, first.Index + column); };
  // For "\g<...>" this reads the bit two places after faCallAtomic, so the three column bits of
  // each behaviour must stay adjacent in the catalogue.
  atomic = bit(faCallAtomic);
  restores = bit(faCallRestores);
  stores = bit(faCallStores);
}

// Every flavor other than the three Tcl ones gives the Postgres flavor, so callers should pass
// only Tcl or Postgres flavors. TclEREFlavorOf follows the same rule.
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
