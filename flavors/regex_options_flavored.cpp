/*
 * Adapts a set of regex options to a regex flavor and a replacement flavor by reading their
 * capability bits. The restricting methods correct the present values in place, while the
 * default-setting ones overwrite them. RestrictMatchOptions is the part shared by RestrictToFlavor
 * and RestrictToFlavors; it leaves SkipZeroLength and StringSyntax to its callers, because those
 * two can also depend on the replacement flavor. MatcherLineBreaks takes the options as they stand
 * and restricts nothing itself.
 */
#include "flavors/regex_options_flavored.h"

#include "flavors/flavor_capability_names.h"

namespace vtq {

namespace {

bool A(TRegexFlavor f, TRegexAspect rule) { return RegexFlavorHas(f, rule); }
bool R(TRegexReplaceFlavor r, TRegexAspect rule) { return ReplaceFlavorHas(r, rule); }

// The mode letters "x" to "e" (free-spacing to ERE). A flavor with any of them
// reads mode modifiers, so the regex itself may switch how anchors and dots see
// line breaks: every flavor whose letters switch dot-all, multi-line or the
// line-break characters has one of these.
constexpr TAspectSet6 kModeLettersXToE = AspectsFromTo<TAspectSet6>(faModeLetterX, faModeLetterE);

// The rule of an option with an "offered" bit and a "can be off" bit: not
// offered switches it off, always applied switches it on, else it is kept.
void Restrict(bool& option, bool offered, bool canBeOff) {
  // Being offered is tested first, so an option with neither bit ends up off.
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
    // Equals gives plain options these same three values, so both places must change together.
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
  Restrict(CaseInsensitive, A(f, faCaselessMayBeOn), A(f, faCaselessMayBeOff));
  Restrict(FreeSpacing, A(f, faFreeSpacingOffered), A(f, faFreeSpacingMayBeOff));
  Restrict(MultiLine, A(f, faMultiLineMayBeOn), A(f, faMultiLineMayBeOff));
  // MultiLine must be settled before this line, as DotAll may be its opposite: if the flavor
  // refuses a MultiLine that was on, MultiLine is now false and DotAll becomes true.
  if (A(f, faDotAllIsNotMultiLine)) DotAll = !MultiLine;
  else Restrict(DotAll, A(f, faDotAllMayBeOn), A(f, faDotAllMayBeOff));
  // The count is checked before the lookup, so a value past the end never indexes the table.
  if (MultiLineBreaks != romlbDefault &&
      (MultiLineBreaks >= kMultiLineBreaksCount ||
       !RegexFlavorHas(f, rakCodePoints, MultiLineBreaksOptionBits[MultiLineBreaks])))
    MultiLineBreaks = romlbDefault;
  Restrict(ExplicitCapture, A(f, faExplicitCaptureRuleA), A(f, faExplicitCaptureRuleB));
  Restrict(NamedDuplicates, A(f, faNamedDuplicatesOption), A(f, faDuplicateGroupName));
  Restrict(Ungreedy, A(f, faUngreedyMayBeOn), A(f, faUngreedyMayBeOff));
  const bool dotNet = f == rfDotNET11 || f == rfDotNET20;
  const bool stdLib = f >= kFlavorChoiceFirstFlavor && f <= kFlavorChoiceLastFlavor;
  // The two .NET flavors keep no choice but rofcEcma, the flavors of the choice range keep a value
  // below the count, and elsewhere the default returns.
  if (dotNet) {
    if (FlavorChoice != rofcEcma) FlavorChoice = rofcDefault;
  } else if (!stdLib || FlavorChoice >= kFlavorChoiceCount) {
    FlavorChoice = rofcDefault;
  }
}

void TRegexOptionsFlavored::RestrictToFlavor(TRegexFlavor f) {
  RestrictMatchOptions(f);
  Restrict(SkipZeroLength, A(f, faSkipZeroLengthMayBeOn), A(f, faSkipZeroLengthMayBeOff));
  if (!A(f, faStringSyntaxOption)) StringSyntax = false;
}

void TRegexOptionsFlavored::RestrictToReplaceFlavor(TRegexReplaceFlavor r) {
  Restrict(SkipZeroLength, R(r, faReplaceSkipZeroLengthMayBeOn), R(r, faReplaceSkipZeroLengthMayBeOff));
  if (!R(r, faReplaceStringSyntaxOption)) StringSyntax = false;
}

void TRegexOptionsFlavored::RestrictToFlavors(TRegexFlavor f, TRegexReplaceFlavor r) {
  RestrictMatchOptions(f);
  if (A(f, faSkipZeroLengthMayBeOn) && A(f, faSkipZeroLengthMayBeOff)) {
    // The regex flavor leaves it to the user: the replacement flavor decides.
    if (!(R(r, faReplaceSkipZeroLengthMayBeOn) && R(r, faReplaceSkipZeroLengthMayBeOff)))
      SkipZeroLength = R(r, faReplaceSkipZeroLengthMayBeOn);
  } else {
    // With at most one of the two bits set, the on-bit is itself the answer: alone it gives true,
    // otherwise the result is false.
    SkipZeroLength = A(f, faSkipZeroLengthMayBeOn);
  }
  // One side offering string syntax is enough here, whereas calling the two single-flavor methods
  // in turn would clear it if either side lacks it.
  if (!A(f, faStringSyntaxOption) && !R(r, faReplaceStringSyntaxOption)) StringSyntax = false;
}

void TRegexOptionsFlavored::SetFlavorDefaults(TRegexFlavor f) {
  CaseInsensitive = A(f, faCaselessOnByDefault);
  FreeSpacing = A(f, faFreeSpacingOnByDefault);
  MultiLine = A(f, faMultiLineOnByDefault);
  DotAll = A(f, faDotAllIsNotMultiLine) ? !MultiLine : A(f, faDotAllOnByDefault);
  MultiLineBreaks = romlbDefault;
  ExplicitCapture = A(f, faExplicitCaptureOnByDefault);
  NamedDuplicates = A(f, faNamedDuplicatesOnByDefault);
  Ungreedy = A(f, faUngreedyOnByDefault);
  SkipZeroLength = A(f, faSkipZeroLengthOnByDefault);
  FlavorChoice = rofcDefault;
  StringSyntax = false;
}

void TRegexOptionsFlavored::SetReplaceFlavorDefaults(TRegexReplaceFlavor r) {
  SkipZeroLength = R(r, faReplaceSkipZeroLengthOnByDefault);
  StringSyntax = false;
}

void TRegexOptionsFlavored::SetFlavorsDefaults(TRegexFlavor f, TRegexReplaceFlavor r) {
  SetFlavorDefaults(f);
  SetReplaceFlavorDefaults(r);
  const bool regexDefault = A(f, faSkipZeroLengthOnByDefault);
  const bool replaceDefault = R(r, faReplaceSkipZeroLengthOnByDefault);
  if (regexDefault == replaceDefault) return;
  // The defaults differ: the replacement default wins if the regex flavor allows it, then the
  // regex default if the replacement flavor allows that, else the replacement default. With
  // replacement on, regex off and no faSkipZeroLengthMayBeOn, the result is off if the replacement
  // flavor has its off-bit.
  if (replaceDefault && A(f, faSkipZeroLengthMayBeOn)) SkipZeroLength = true;
  else if (!replaceDefault && A(f, faSkipZeroLengthMayBeOff)) SkipZeroLength = false;
  else if (regexDefault && R(r, faReplaceSkipZeroLengthMayBeOn)) SkipZeroLength = true;
  else if (!regexDefault && R(r, faReplaceSkipZeroLengthMayBeOff)) SkipZeroLength = false;
  else SkipZeroLength = replaceDefault;
}

TKVEditorLineBreakStyle TRegexOptionsFlavored::MatcherLineBreaks(TRegexFlavor f,
                                                                  TKVEditorLineBreakStyle fallback) const {
  // These bits mean that line breaks can matter even with MultiLine off and DotAll on, so they
  // rule out the lbImplicit shortcut below.
  const bool anchorsNeedBreaks = RegexFlavorHas(f, faDollarBeforeFinalBreak) || RegexFlavorHas(f, faSubjectEndZ) ||
                                 RegexFlavorHasAny(f, kModeLettersXToE);
  if (!MultiLine && DotAll && !anchorsNeedBreaks) return lbImplicit;
  switch (MultiLineBreaks) {
    case romlbLF: return lbLF;
    case romlbCR: return lbCR;
    case romlbCRLFonly: return lbCRLF;
    case romlbCRLF:
    case romlbUnicode: return fallback;
    default: break;
  }
  // Reached when no explicit line-break option decided; the flavor's own anchors do. Seeing both
  // CRLF and CR leaves the style to the caller.
  const bool crlf = RegexFlavorHas(f, faAnchorCRLF), cr = RegexFlavorHas(f, faAnchorCR);
  if (crlf && cr) return fallback;
  if (crlf) return lbCRLF;
  return lbLF;
}

}  // namespace vtq
