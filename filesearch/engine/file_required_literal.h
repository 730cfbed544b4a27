#pragma once
// The literal that every match of a compiled regex consumes, for skipping
// text where it does not occur: a run of printable ASCII characters taken
// from the pattern's main chain (and the plain groups in it), each required
// once per match, one right after the other, or from the runs of such
// characters in the pattern's required literal (pattern/required_literal.h,
// read from the flattened pattern: a group's required turns one after the
// other). Of several runs the one least likely to occur in text is taken.
// Characters whose case-insensitive forms reach beyond ASCII (k, s, i) end a
// caseless run.
//
// A pattern whose tokens carry events (which may accept or fail a match on
// their own) has no required literal.
#include <cstdint>
#include <string>

namespace vtq {

class TPattern;

struct TFileRequiredLiteral {
  std::u16string Text;   // empty when no literal is required
  uint8_t CaseMode = 0;  // the case mode of its tokens (TCaseMode)
};

TFileRequiredLiteral FileRequiredLiteralOf(const TPattern& Pattern);

}  // namespace vtq
