#pragma once
// Short names for the aspects that code tests or sets one by one: a flavor's
// capability bits and the aspects of tree tokens. Each name carries its meaning
// from the aspect catalogue in a comment (generated from regex/data/aspect_names.tsv
// into regex/regex_aspect_names.inc by tools/gen_aspect_names.py).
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

#include "regex/regex_aspect_names.inc"

}  // namespace vtq
