#pragma once
// A token graph printed as text in a regex-like notation, so tests (and a
// developer at a debugger) can compare whole graphs as one line:
//   "ab|xz|ac" after merging prints "a(b|c)|xz".
//
// Notation: characters and texts as they are (the metacharacters escaped);
// "." any character, "[...]" a class (its set is not spelt out), "\R" a line
// break; anchors "^", "$", "\Z", "\G", "\M" (previous match end) and "\A"
// "\z" for the subject edges; "\b", "\B", "\<", "\>" word boundaries (kinds
// 5 to 8 with a "'"); "\u1" .. "\u7" Unicode boundaries; "\1" backreferences
// by group number, "(?N)" calls; "(?(N)then|else)" conditions. Groups:
// "(?:...)" plain, "(...)" capturing (a token that captures is wrapped the
// same way), "(?>...)" atomic, "(?=...)", "(?!...)", "(?<=...)", "(?<!...)"
// lookarounds. A list of alternatives met along a chain is wrapped in
// parentheses unless it begins the chain. Quantifiers follow the token
// ("*", "+", "?", "{n}", "{n,m}", "{n,}"), with "?" for lazy and "+" for
// possessive. A link back into an outer chain ends the chain. Nesting deeper
// than a few hundred levels prints as "...".
#include <string>

#include "pattern/pattern_token.h"

namespace vtq {

std::string DumpTokens(const TPatternToken* chain);

}  // namespace vtq
