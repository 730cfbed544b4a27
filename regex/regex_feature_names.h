#pragma once
// Short names for the aspects that code tests or sets one by one: a flavor's
// capability bits and the aspects of tree tokens. Each name carries its meaning
// from the aspect catalogue in a comment (generated from regex/data/feature_names.tsv
// into regex/regex_feature_names.inc by tools/gen_feature_names.py).
#include <initializer_list>

#include "pattern/regex_purposes.h"

namespace vtq {

// The aspect kinds (TRegexAspect::Kind), as the catalogue groups the aspects.
enum TRegexAspectKind : uint8_t {
  rakCodePoints = 0,  // escapes of code points (octal, NUL, braced hexadecimal) and the option rules of a flavor
  rakDotAlternation,  // dot and alternation
  rakCharacters,      // literal characters and character escapes
  rakQuantifiers,     // quantifiers and their placement rules
  rakClasses,         // character classes, class items, shorthands, POSIX classes
  rakAnchors,         // anchors and word boundaries
  rakGroups,          // groups, lookaround, backreferences, calls, recursion, conditionals, mode modifiers
  rakUnicode,         // Unicode grapheme and property syntax
  rakSpecial,         // comments, free-spacing, match-start reset, callouts, unsupported syntax, error escapes
  rakReplacement,     // replacement-text tokens and replacement-flavor rules
};

#include "regex/regex_feature_names.inc"

// Named aspects in sets and case labels. Each is evaluated while compiling, so
// naming an aspect of another kind than the set's or the switch's does not compile.

// The set of the named aspects, each of the set's kind.
template <class TSet>
consteval TSet AspectsOf(std::initializer_list<TRegexAspect> aspects) {
  TSet set;
  for (TRegexAspect a : aspects) {
    if (a.Kind != TSet::kKind) throw "an aspect of another kind than the set's";
    set.Include(a.Index);
  }
  return set;
}

// The set of every aspect from first to last (both included, both of the set's kind).
template <class TSet>
consteval TSet AspectsFromTo(TRegexAspect first, TRegexAspect last) {
  if (first.Kind != TSet::kKind || last.Kind != TSet::kKind || first.Index > last.Index)
    throw "not a range of the set's kind";
  return TSet::Range(first.Index, last.Index);
}

// The index of a named aspect of kind K, for a case label of a switch over one kind's indices.
template <TRegexAspectKind K>
consteval uint8_t IndexOf(TRegexAspect a) {
  if (a.Kind != K) throw "an aspect of another kind than the switch's";
  return a.Index;
}

}  // namespace vtq
