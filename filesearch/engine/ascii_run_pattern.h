#pragma once
// Whether every match of a compiled pattern is a run of ASCII characters
// that the pattern reads on its own: each token that takes a character takes
// only ASCII ones, and exactly (case folding reaches beyond ASCII: "k" also
// takes the Kelvin sign), and no token looks at a position or at anything
// outside the match (no anchor, boundary, lookaround, backreference, call,
// condition or event). Such a pattern matches a text wherever it matches
// another text that holds the same ASCII characters at the same places, so
// data read in two encodings that both read its ASCII bytes as themselves
// has a match in one reading at the bytes of a match in the other, as long as
// neither reads other bytes as ASCII characters.
namespace vtq {

class TPattern;

bool MatchesAsciiRunsOnly(const TPattern& Pattern);

}  // namespace vtq
