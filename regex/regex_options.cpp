/*
 * Copies and compares sets of regex options field by field; Clone relies on Assign, so an option
 * left out there is also lost in clones.
 */
#include "regex/regex_options.h"

namespace vtq {

// The arguments come in another order than the fields: TRegexOptions(true) turns on DotAll alone.
TRegexOptions::TRegexOptions(bool ADotAll, bool ACaseInsensitive, bool AFreeSpacing)
    : CaseInsensitive(ACaseInsensitive), FreeSpacing(AFreeSpacing), DotAll(ADotAll) {}

void TRegexOptions::Assign(const TRegexOptions& Source) {
  CaseInsensitive = Source.CaseInsensitive;
  FreeSpacing = Source.FreeSpacing;
  DotAll = Source.DotAll;
  MultiLine = Source.MultiLine;
  ExplicitCapture = Source.ExplicitCapture;
  SkipZeroLength = Source.SkipZeroLength;
  StringSyntax = Source.StringSyntax;
}

std::unique_ptr<TRegexOptions> TRegexOptions::Clone() const {
  // The copy constructor is protected, so make_unique could not call it.
  auto copy = std::make_unique<TRegexOptions>();
  copy->Assign(*this);
  return copy;
}

bool TRegexOptions::Equals(const TRegexOptions& Other) const {
  // An option missing here would let differing sets compare equal.
  return CaseInsensitive == Other.CaseInsensitive && FreeSpacing == Other.FreeSpacing &&
         DotAll == Other.DotAll && MultiLine == Other.MultiLine &&
         ExplicitCapture == Other.ExplicitCapture && SkipZeroLength == Other.SkipZeroLength &&
         StringSyntax == Other.StringSyntax;
}

}  // namespace vtq
