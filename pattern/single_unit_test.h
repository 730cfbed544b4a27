#pragma once
// The test of the token kinds whose one repetition is one character read
// and tested on its own (any character, character, character class,
// category, script, block), as a function of that character: the one
// definition that the general token test and the matcher's fast paths share.
#include <algorithm>

#include "pattern/pattern_token.h"
#include "text/case_conversion.h"
#include "text/unicode.h"

namespace vtq {

inline bool IsSingleUnitKind(TPatternTokenKind k) {
  switch (k) {
    case tkAnyChar: case tkChar: case tkCharClass: case tkCategory: case tkScript: case tkBlock:
      return true;
    default:
      return false;
  }
}

// Whether one repetition of t accepts the character c (t is of a kind that
// IsSingleUnitKind names).
inline bool SingleUnitAccepts(const TPatternToken* t, char16_t c) {
  switch (t->Kind) {
    case tkAnyChar: return true;
    case tkChar: return ((t->Caseless != 0 ? FoldCaseChar(c, TCaseMode(t->Caseless)) : c) == t->Ch) != t->Negated;
    case tkCharClass: return t->CharSet->Contains(c) != t->Negated;
    case tkCategory: return UnicodeCategoryIn(c, t->Categories);
    case tkScript: return (UnicodeScriptTable()[c] == t->Script) != t->Negated;
    case tkBlock: {
      const bool inBlock = t->Block < UnicodeBlockRanges.size() && UnicodeBlockRanges[t->Block].Contains(c);
      return inBlock != t->Negated;
    }
    default: return false;
  }
}

// low[c] = SingleUnitAccepts(t, c) for every c below 256, read straight from
// the token's set or character where it has one.
inline void SingleUnitLow(const TPatternToken* t, bool* low) {
  const bool negated = t->Negated;
  if (t->Kind == tkCharClass) {
    const TPatternChar* set = t->CharSet;
    std::fill(low, low + 256, negated);
    if (set->High >= set->Low && set->Low < 256) {
      const unsigned first = set->Low, last = std::min<unsigned>(set->High, 255);
      for (unsigned c = first; c <= last; ++c) low[c] = set->Contains(char16_t(c)) != negated;
    }
    return;
  }
  if (t->Kind == tkChar && t->Caseless == 0) {
    std::fill(low, low + 256, negated);
    if (t->Ch < 256) low[t->Ch] = !negated;
    return;
  }
  if (t->Kind == tkAnyChar) {
    std::fill(low, low + 256, true);
    return;
  }
  if (t->Kind == tkCategory) {
    const TUnicodeCategoryTable& categories = UnicodeCategoryTable();
    for (int c = 0; c < 256; ++c) low[c] = (UnicodeCategoryBit(categories[size_t(c)]) & t->Categories) != 0;
    return;
  }
  if (t->Kind == tkScript) {
    const TUnicodeScriptTable& scripts = UnicodeScriptTable();
    for (int c = 0; c < 256; ++c) low[c] = (scripts[size_t(c)] == t->Script) != negated;
    return;
  }
  for (int c = 0; c < 256; ++c) low[c] = SingleUnitAccepts(t, char16_t(c));
}

// Whether t may accept some character from U+0100 up; true when unsure.
inline bool SingleUnitMayAcceptHigh(const TPatternToken* t) {
  switch (t->Kind) {
    case tkChar: return t->Negated || t->Caseless != 0 || t->Ch >= 256;
    case tkCharClass: return t->Negated || t->CharSet->High >= 256;
    default: return true;
  }
}

}  // namespace vtq
