#include "flavors/regex_options_flavored.h"

#include "flavors/flavor_capability_names.h"

namespace vtq {

namespace {

bool A0(TRegexFlavor f, int bit) { return RegexFlavorHas(f, 0, bit); }
bool R(TRegexReplaceFlavor r, int bit) { return ReplaceFlavorHas(r, bit); }

// The rule of an option with an "offered" bit and a "can be off" bit: not
// offered switches it off, always applied switches it on, else it is kept.
void Restrict(bool& option, bool offered, bool canBeOff) {
  if (!offered) option = false;
  else if (!canBeOff) option = true;
}

}  // namespace

TRegexOptionsFlavored::TRegexOptionsFlavored() : TRegexOptions(false, false, false) { MultiLine = false; }

void TRegexOptionsFlavored::Assign(const TRegexOptions& Source) {
  TRegexOptions::Assign(Source);
  if (const auto* flavored = dynamic_cast<const TRegexOptionsFlavored*>(&Source)) {
    MultiLineBreaks = flavored->MultiLineBreaks;
    NamedDuplicates = flavored->NamedDuplicates;
    Ungreedy = flavored->Ungreedy;
    FlavorChoice = flavored->FlavorChoice;
  } else {
    MultiLineBreaks = romlbDefault;
    NamedDuplicates = true;
    Ungreedy = false;
  }
}

std::unique_ptr<TRegexOptions> TRegexOptionsFlavored::Clone() const {
  auto copy = std::make_unique<TRegexOptionsFlavored>();
  copy->Assign(*this);
  return copy;
}

bool TRegexOptionsFlavored::Equals(const TRegexOptions& Other) const {
  if (!TRegexOptions::Equals(Other)) return false;
  if (const auto* flavored = dynamic_cast<const TRegexOptionsFlavored*>(&Other))
    return MultiLineBreaks == flavored->MultiLineBreaks && NamedDuplicates == flavored->NamedDuplicates &&
           Ungreedy == flavored->Ungreedy;
  return MultiLineBreaks == romlbDefault && NamedDuplicates && !Ungreedy;
}

void TRegexOptionsFlavored::RestrictMatchOptions(TRegexFlavor f) {
  Restrict(CaseInsensitive, A0(f, 0), A0(f, 1));
  Restrict(FreeSpacing, A0(f, 3), A0(f, 4));
  Restrict(MultiLine, A0(f, 9), A0(f, 10));
  if (A0(f, 12)) DotAll = !MultiLine;
  else Restrict(DotAll, A0(f, 6), A0(f, 7));
  if (MultiLineBreaks != romlbDefault &&
      (MultiLineBreaks >= kMultiLineBreaksCount || !A0(f, MultiLineBreaksOptionBits[MultiLineBreaks])))
    MultiLineBreaks = romlbDefault;
  Restrict(ExplicitCapture, A0(f, 18), A0(f, 19));
  Restrict(NamedDuplicates, A0(f, 21), A0(f, 22));
  Restrict(Ungreedy, A0(f, 24), A0(f, 25));
  const bool dotNet = f == rfDotNET11 || f == rfDotNET20;
  const bool stdLib = f >= kFlavorChoiceFirstFlavor && f <= kFlavorChoiceLastFlavor;
  if (dotNet) {
    if (FlavorChoice != rofcEcma) FlavorChoice = rofcDefault;
  } else if (!stdLib || FlavorChoice >= kFlavorChoiceCount) {
    FlavorChoice = rofcDefault;
  }
}

void TRegexOptionsFlavored::RestrictToFlavor(TRegexFlavor f) {
  RestrictMatchOptions(f);
  Restrict(SkipZeroLength, A0(f, 27), A0(f, 28));
  if (!A0(f, 31)) StringSyntax = false;
}

void TRegexOptionsFlavored::RestrictToReplaceFlavor(TRegexReplaceFlavor r) {
  Restrict(SkipZeroLength, R(r, 0), R(r, 1));
  if (!R(r, 104)) StringSyntax = false;
}

void TRegexOptionsFlavored::RestrictToFlavors(TRegexFlavor f, TRegexReplaceFlavor r) {
  RestrictMatchOptions(f);
  if (A0(f, 27) && A0(f, 28)) {
    // The regex flavor leaves it to the user: the replacement flavor decides.
    if (!(R(r, 0) && R(r, 1))) SkipZeroLength = R(r, 0);
  } else {
    SkipZeroLength = A0(f, 27);
  }
  if (!A0(f, 31) && !R(r, 104)) StringSyntax = false;
}

void TRegexOptionsFlavored::SetFlavorDefaults(TRegexFlavor f) {
  CaseInsensitive = A0(f, 2);
  FreeSpacing = A0(f, 5);
  MultiLine = A0(f, 11);
  DotAll = A0(f, 12) ? !MultiLine : A0(f, 8);
  MultiLineBreaks = romlbDefault;
  ExplicitCapture = A0(f, 20);
  NamedDuplicates = A0(f, 23);
  Ungreedy = A0(f, 26);
  SkipZeroLength = A0(f, 29);
  FlavorChoice = rofcDefault;
  StringSyntax = false;
}

void TRegexOptionsFlavored::SetReplaceFlavorDefaults(TRegexReplaceFlavor r) {
  SkipZeroLength = R(r, 2);
  StringSyntax = false;
}

void TRegexOptionsFlavored::SetFlavorsDefaults(TRegexFlavor f, TRegexReplaceFlavor r) {
  SetFlavorDefaults(f);
  SetReplaceFlavorDefaults(r);
  const bool regexDefault = A0(f, 29), replaceDefault = R(r, 2);
  if (regexDefault == replaceDefault) return;
  if (replaceDefault && A0(f, 27)) SkipZeroLength = true;
  else if (!replaceDefault && A0(f, 28)) SkipZeroLength = false;
  else if (regexDefault && R(r, 0)) SkipZeroLength = true;
  else if (!regexDefault && R(r, 1)) SkipZeroLength = false;
  else SkipZeroLength = replaceDefault;
}

TKVEditorLineBreakStyle TRegexOptionsFlavored::MatcherLineBreaks(TRegexFlavor f,
                                                                  TKVEditorLineBreakStyle fallback) const {
  bool anchorsNeedBreaks = RegexFlavorHas(f, faDollarBeforeFinalBreak) || RegexFlavorHas(f, faSubjectEndZ);
  for (int b = 175; b <= 182 && !anchorsNeedBreaks; ++b) anchorsNeedBreaks = RegexFlavorHas(f, 6, b);
  if (!MultiLine && DotAll && !anchorsNeedBreaks) return lbImplicit;
  switch (MultiLineBreaks) {
    case romlbLF: return lbLF;
    case romlbCR: return lbCR;
    case romlbCRLFonly: return lbCRLF;
    case romlbCRLF:
    case romlbUnicode: return fallback;
    default: break;
  }
  const bool crlf = RegexFlavorHas(f, faAnchorCRLF), cr = RegexFlavorHas(f, faAnchorCR);
  if (crlf && cr) return fallback;
  if (crlf) return lbCRLF;
  return lbLF;
}

}  // namespace vtq
