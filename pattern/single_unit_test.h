#pragma once
// The test of the token kinds whose one repetition is one character read
// and tested on its own (any character, character, character class,
// category, script, block), as a function of that character: the one
// definition that the general token test and the matcher's fast paths share.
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

// Whether t may accept some character from U+0100 up; true when unsure.
inline bool SingleUnitMayAcceptHigh(const TPatternToken* t) {
  switch (t->Kind) {
    case tkChar: return t->Negated || t->Caseless != 0 || t->Ch >= 256;
    case tkCharClass: return t->Negated || t->CharSet->High >= 256;
    default: return true;
  }
}

}  // namespace vtq
