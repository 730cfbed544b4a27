// Case tools that read the Unicode tables.
#include <algorithm>

#include "text/case_conversion.h"
#include "text/case_detection.h"
#include "text/case_folding.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Reads of the per-unit tables; a char16_t indexes them directly.
inline char16_t Upper(char16_t c) { return UnicodeUpperTable()[c]; }
inline char16_t Lower(char16_t c) { return UnicodeLowerTable()[c]; }

// Ors one bit per category into a set. It is constexpr so that the sets below are compile-time
// constants.
constexpr TUnicodeCategorySet Bits(std::initializer_list<TUnicodeGeneralCategory> categories) {
  TUnicodeCategorySet set = 0;
  for (TUnicodeGeneralCategory c : categories) set |= UnicodeCategoryBit(c);
  return set;
}
// Title case of the Unicode family: these start a word ...
constexpr TUnicodeCategorySet kTitleWordStarters = Bits({ugcPd, ugcPs, ugcSm, ugcZs, ugcZl, ugcZp, ugcCc});
// ... these leave the word start as it is (except the middle dot, which starts
// a word) ...
constexpr TUnicodeCategorySet kTitleNeutral = Bits({ugcPi, ugcPf, ugcPo});
// ... and every other unit takes the word start.
// Case-style detection: uncased units that continue a word.
constexpr TUnicodeCategorySet kWordContinuers = UnicodeWordCategories;

bool IsUpperAscii(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLowerAscii(char16_t c) { return c >= u'a' && c <= u'z'; }
// The range test comes first, so a unit outside a-z passes through unchanged; for a letter the
// cases lie 0x20 apart, as u'a' 0x61 - 0x20 = 0x41 u'A'.
char16_t ToUpperAscii(char16_t c) { return IsLowerAscii(c) ? static_cast<char16_t>(c - 0x20) : c; }
char16_t ToLowerAscii(char16_t c) { return IsUpperAscii(c) ? static_cast<char16_t>(c + 0x20) : c; }

// Works on its own copy of the view and assigns unit by unit, so the result has the length of s
// and the caller's text is untouched. f must therefore map one unit to exactly one unit.
template <typename F>
std::u16string MapEach(std::u16string_view s, F f) {
  std::u16string out(s);
  for (char16_t& c : out) c = f(c);
  return out;
}

}  // namespace

// --- Single units ---

char16_t LowerCaseChar(char16_t c, TCaseMode mode) { return mode == cmAscii ? ToLowerAscii(c) : Lower(c); }

char16_t UpperCaseChar(char16_t c, TCaseMode mode) { return mode == cmAscii ? ToUpperAscii(c) : Upper(c); }

// Under the Unicode tables the upper case is tried first, so a title-case letter, which differs
// from both its mappings, goes to upper: U+01C5 gives U+01C4. UnicodeInvertCase tries the lower
// case first and gives U+01C6 for the same unit.
char16_t InvertCaseChar(char16_t c, TCaseMode mode) {
  if (mode == cmAscii) return IsUpperAscii(c) ? ToLowerAscii(c) : ToUpperAscii(c);
  const char16_t upper = Upper(c);
  return upper != c ? upper : Lower(c);
}

char16_t FoldCaseChar(char16_t c, TCaseMode mode) {
  switch (mode) {
    case cmUnicode: return Lower(c);
    case cmAscii: return ToLowerAscii(c);
    // Also serves cmExact: ClosureFoldKey returns c itself for a mode outside the closure range.
    default: return ClosureFoldKey(c, mode);
  }
}

bool IsCasedChar(char16_t c, TCaseMode mode) {
  if (mode == cmAscii) return IsUpperAscii(c) || IsLowerAscii(c);
  // An uncased unit maps to itself in both tables and compares equal. A letter with a mapping in
  // only one direction still counts as cased, and so does a title-case letter.
  return Lower(c) != Upper(c);
}

// The test for cmExact is needed because IsCasedChar would read the Unicode tables for it and
// report letters as cased, although that mode folds nothing.
bool IsCasedCharUnderMode(char16_t c, TCaseMode mode) { return mode != cmExact && IsCasedChar(c, mode); }

bool IsLowerOrUncasedChar(char16_t c, TCaseMode mode) {
  if (mode == cmAscii) return !IsUpperAscii(c);
  return c == Lower(c);
}

bool SameCharFolded(char16_t a, char16_t b, TCaseMode mode) {
  switch (mode) {
    case cmUnicode: return Lower(a) == Lower(b);
    case cmAscii: return ToLowerAscii(a) == ToLowerAscii(b);
    // Under a mode that does not fold, both keys are the units themselves, so this becomes an
    // exact comparison.
    default: return ClosureFoldKey(a, mode) == ClosureFoldKey(b, mode);
  }
}

bool CaseModeCovers(TCaseMode a, TCaseMode b) {
  if (a == b || b == cmExact) return true;
  // Every Unicode folding joins the ASCII letters' cases; the closures are
  // not comparable with one another nor with the lower-case folding.
  if (b == cmAscii) return a == cmUnicode || IsClosureCaseMode(a);
  // Here b is neither a, cmExact nor cmAscii. Between cmUnicode and cmFoldSimple the answer is
  // false in both directions; true is left for cmUnicode over a value that names no mode and so
  // folds nothing.
  return a == cmUnicode && !IsClosureCaseMode(b);
}

std::u16string CaseVariants(char16_t c, TCaseMode mode) {
  switch (mode) {
    case cmUnicode:
    case cmAscii: {
      std::u16string v{c};
      // Lower and upper case are added only when not yet present, so a digit yields one unit and a
      // letter no duplicates.
      for (char16_t f : {LowerCaseChar(c, mode), UpperCaseChar(c, mode)})
        if (v.find(f) == std::u16string::npos) v.push_back(f);
      // The declaration promises ascending order, while c was put in first: u'a' collects "aA" and
      // returns "Aa".
      std::sort(v.begin(), v.end());
      return v;
    }
    default: return ClosureVariants(c, mode);
  }
}

// --- Strings under a mode ---

std::u16string LowerCaseString(std::u16string_view s, TCaseMode mode) {
  return mode == cmAscii ? AsciiLowerCase(s) : UnicodeLowerCase(s);
}

std::u16string UpperCaseString(std::u16string_view s, TCaseMode mode) {
  return mode == cmAscii ? AsciiUpperCase(s) : UnicodeUpperCase(s);
}

std::u16string FoldCaseString(std::u16string_view s, TCaseMode mode) {
  switch (mode) {
    case cmUnicode: return UnicodeLowerCase(s);
    case cmAscii: return AsciiLowerCase(s);
    // ClosureFoldKey would return each unit unchanged for the remaining modes, so testing the mode
    // here just replaces a call per unit by a plain copy.
    default: return IsClosureCaseMode(mode) ? MapEach(s, [mode](char16_t c) { return ClosureFoldKey(c, mode); })
                                            : std::u16string(s);
  }
}

std::u16string ApplyCaseStyle(std::u16string_view s, TCaseStyle style, TCaseMode mode) {
  return mode == cmAscii ? ApplyCaseStyleAscii(s, style) : ApplyCaseStyleUnicode(s, style);
}

std::u16string ConvertCase(std::u16string_view s, TCaseConversion conversion, TCaseMode mode) {
  return mode == cmAscii ? ConvertCaseAscii(s, conversion) : ConvertCaseUnicode(s, conversion);
}

// Classifies each unit and lets the detector strike out styles. In "Hello world" the H removes
// lower, the e removes upper and the w at a word start removes title, which leaves csSentence. In
// "Don't Stop" the apostrophe is neutral, so the t does not count as a word start, and the S
// removes sentence: csTitle. A text without cased letters strikes out nothing and gives csNone.
TCaseStyle DetectCaseStyle(std::u16string_view s, TCaseMode mode) {
  CaseStyleDetector detector;
  for (char16_t c : s) {
    CaseUnitKind kind;
    if (IsCasedChar(c, mode))
      kind = IsLowerOrUncasedChar(c, mode) ? CaseUnitKind::kLower : CaseUnitKind::kUpper;
    else if (UnicodeCategoryIn(c, kWordContinuers))
      kind = CaseUnitKind::kContinuesWord;
    else if (c == u'\'' || c == u'\u2019')
      kind = CaseUnitKind::kNeutral;
    else
      kind = CaseUnitKind::kSeparator;
    // The detector only ever removes styles, so once none is left no later unit can change the
    // result from csNone.
    if (!detector.Feed(kind)) break;
  }
  return detector.Result();
}

// True for an empty string and for text without cased letters; a caller who needs a lower-case
// letter to be present must ask HasCasedChar too.
bool HasNoUpperCase(std::u16string_view s, TCaseMode mode) {
  for (char16_t c : s)
    if (!IsLowerOrUncasedChar(c, mode)) return false;
  return true;
}

bool HasCasedChar(std::u16string_view s, TCaseMode mode) {
  for (char16_t c : s)
    if (IsCasedChar(c, mode)) return true;
  return false;
}

// --- Unicode strings ---

std::u16string UnicodeUpperCase(std::u16string_view s) {
  const TUnicodeCaseTable& upper = UnicodeUpperTable();
  return MapEach(s, [&upper](char16_t c) { return upper[c]; });
}

std::u16string UnicodeLowerCase(std::u16string_view s) {
  const TUnicodeCaseTable& lower = UnicodeLowerTable();
  return MapEach(s, [&lower](char16_t c) { return lower[c]; });
}

bool UnicodeSameText(std::u16string_view a, std::u16string_view b) {
  // Units map one to one, so texts of different length cannot match: the sharp s never equals
  // "ss".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool UnicodeSameFileName(std::u16string_view a, std::u16string_view b) { return UnicodeSameText(a, b); }

// Lower case, then the first unit of each word through the upper-case table.
// Dashes, opening brackets, math symbols, separators, controls and the
// middle dot start a word; other punctuation of the Pi, Pf and Po categories
// (apostrophes, quotation marks, full stop, comma...) neither starts nor
// takes it; every other unit takes the word start.
std::u16string UnicodeTitleCase(std::u16string_view s) {
  // Lowering everything first means the loop only has to raise word starts: "DON'T STOP-NOW"
  // becomes "Don't Stop-Now".
  std::u16string out = UnicodeLowerCase(s);
  bool at_word_start = true;
  for (char16_t& c : out) {
    if (UnicodeCategoryIn(c, kTitleWordStarters)) {
      at_word_start = true;
    } else if (UnicodeCategoryIn(c, kTitleNeutral)) {
      // The middle dot is itself of category Po, so it has to be picked out inside the neutral
      // branch.
      if (c == u'\u00B7') at_word_start = true;
    } else if (at_word_start) {
      // An uncased unit uses up the word start too, though its mapping changes nothing: "1st"
      // keeps its small s.
      c = Upper(c);
      at_word_start = false;
    }
  }
  return out;
}

std::u16string UnicodeSentenceCase(std::u16string_view s) {
  std::u16string out = UnicodeLowerCase(s);
  // Raises the first unit whatever it is, so "(HELLO)" ends as "(hello)";
  // UnicodeSentenceCaseFirstLetter gives "(Hello)".
  if (!out.empty()) out[0] = Upper(out[0]);
  return out;
}

namespace {

// Stops at the first cased letter even when it is already upper case, so later letters are never
// touched. Without a cased letter the string stays as it is.
void UpperFirstCasedLetter(std::u16string& s) {
  for (char16_t& c : s) {
    if (UnicodeCategoryIn(c, UnicodeGroupCasedLetter)) {
      c = Upper(c);
      return;
    }
  }
}

}  // namespace

std::u16string UnicodeSentenceCaseFirstLetter(std::u16string_view s) {
  std::u16string out = UnicodeLowerCase(s);
  UpperFirstCasedLetter(out);
  return out;
}

// Skips the lowering step, so the other letters keep their case: "(hELLO)" gives "(HELLO)".
std::u16string UnicodeCapitalizeFirstLetter(std::u16string_view s) {
  std::u16string out(s);
  UpperFirstCasedLetter(out);
  return out;
}

std::u16string UnicodeInvertCase(std::u16string_view s) {
  return MapEach(s, [](char16_t c) {
    const char16_t lower = Lower(c);
    return lower == c ? Upper(c) : lower;
  });
}

std::u16string UnicodeUpperCaseLowerFirst(std::u16string_view s) {
  std::u16string out = UnicodeUpperCase(s);
  if (!out.empty()) out[0] = Lower(out[0]);
  return out;
}

std::u16string UnicodeCapitalizeFirst(std::u16string_view s) {
  std::u16string out(s);
  if (!out.empty()) out[0] = Upper(out[0]);
  return out;
}

std::u16string UnicodeLowerFirst(std::u16string_view s) {
  std::u16string out(s);
  if (!out.empty()) out[0] = Lower(out[0]);
  return out;
}

std::u16string ConvertCaseUnicode(std::u16string_view s, TCaseConversion conversion) {
  switch (conversion) {
    case ccUpper: return UnicodeUpperCase(s);
    case ccLower: return UnicodeLowerCase(s);
    case ccTitle: return UnicodeTitleCase(s);
    case ccSentenceFirstLetter: return UnicodeSentenceCaseFirstLetter(s);
    case ccInvert: return UnicodeInvertCase(s);
    case ccSentence: return UnicodeSentenceCase(s);
    case ccUpperLowerFirst: return UnicodeUpperCaseLowerFirst(s);
    case ccCapitalizeFirst: return UnicodeCapitalizeFirst(s);
    case ccLowerFirst: return UnicodeLowerFirst(s);
    default: return std::u16string(s);
  }
}

std::u16string ApplyCaseStyleUnicode(std::u16string_view s, TCaseStyle style) {
  switch (style) {
    case csUpper: return UnicodeUpperCase(s);
    case csLower: return UnicodeLowerCase(s);
    case csTitle: return UnicodeTitleCase(s);
    case csSentence: return UnicodeSentenceCase(s);
    default: return std::u16string(s);
  }
}

}  // namespace vtq
