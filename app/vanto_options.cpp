/*
 * Decides which two-state options, flavor choices and line break modes an action's flavor offers,
 * and reads and writes their values. OptionRule combines the regex flavor with the replacement or
 * split flavor where these matter, while OptionValue and SetOptionValue map the same option
 * numbers to fields of the action. Split behavior arrives as a bit set, which the masks below
 * group into questions such as whether a limit is possible. Line break modes are offered
 * selectively, so combo positions and mode numbers differ and have to be converted through the
 * functions here.
 */
#include "app/vanto_options.h"

#include "app/messages.h"
#include "platform/format.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

// The text functions index this table by option without a range check, so an option added without
// its pair of texts must stop the build.
static_assert(std::size(kOptionTexts) == kTwoStateOptionCount);
static_assert(std::size(kMultiLineBreaksTexts) == kMultiLineBreaksCount);

constexpr TSplitFlavorFlags FlagBit(unsigned B) { return TSplitFlavorFlags{1} << B; }
// Both ends are included: FlagRange(2, 4) sets bits 2, 3 and 4. The masks built from it depend on
// the order of the flag enum, so a flag inserted inside a range joins that mask.
constexpr TSplitFlavorFlags FlagRange(unsigned From, unsigned To) {
  TSplitFlavorFlags set = 0;
  for (unsigned b = From; b <= To; ++b) set |= FlagBit(b);
  return set;
}

// A positive limit is taken: at most so many pieces or splits.
constexpr TSplitFlavorFlags kLimitKinds = FlagRange(sfMaxPieces, sfMaxPiecesDropRest);
// Limit kinds under which 0 means something.
constexpr TSplitFlavorFlags kZeroLimitKinds = FlagRange(sfMaxPieces, 5);
// Negative limits other than -1 mean something.
constexpr TSplitFlavorFlags kNegativeLimitKinds = FlagRange(sfNegativeUnbounded, sfMinusOneAllowed);
// Either flag alone is enough for the split capture option to be offered.
constexpr TSplitFlavorFlags kGroupKinds = FlagBit(sfGroups) | FlagBit(sfLastGroupOnly);
// The ways empty strings enter a split's result.
constexpr TSplitFlavorFlags kEmptyStringKinds = FlagRange(sfEmptyPieceFirst, sfEmptyStrings) |
                                                FlagRange(sfKeepTrailingPiece, 16) | FlagBit(sfZeroLengthAtStart) |
                                                FlagRange(sfAllowEmptyAfterMatch, 24) | FlagRange(sfEmptyGroupFirst, 35) |
                                                FlagRange(sfUnsetGroupFirst, 42);

bool HasFlag(TSplitFlavorFlags Flags, unsigned B) { return (Flags & FlagBit(B)) != 0; }

// An action whose flavor has no split yields an empty set, so the split options in OptionRule come
// out as neither switchable on nor off.
TSplitFlavorFlags SplitFlags(const TVantoAction& Action) {
  return Action.Flavor.HasSplit ? SplitFlavorFlags(Action.Flavor.SplitFlavor) : 0;
}

// The purpose alone is not enough: the replacement flavor is consulted only when the flavor has
// one.
bool InReplace(const TVantoAction& Action) { return Action.Purpose == rpReplace && Action.Flavor.HasReplace; }

// The default mode has no option bit to look up and is offered for each flavor; testing it first
// also keeps it from indexing the bit table.
bool MultiLineBreaksOffered(TRegexFlavor Flavor, int Mode) {
  return Mode == romlbDefault || RegexFlavorHas(Flavor, rakCodePoints, MultiLineBreaksOptionBits[Mode]);
}

}  // namespace

TOptionRule OptionRuleFromFlavor(TRegexFlavor Flavor, TRegexAspect MayBeOn, TRegexAspect MayBeOff,
                                 TRegexAspect DefaultOn) {
  return {RegexFlavorHas(Flavor, MayBeOn), RegexFlavorHas(Flavor, MayBeOff), RegexFlavorHas(Flavor, DefaultOn)};
}

// The rule depends on the flavors and the purpose, not on the option's present value, so it needs
// recomputing when either of those changes. The regex options take their three answers from flavor
// aspects; the split options take theirs from the split flags and are off by default.
TOptionRule OptionRule(TTwoStateOption Option, const TVantoAction& Action) {
  const TRegexFlavor f = Action.Flavor.RegexFlavor;
  const TSplitFlavorFlags split = SplitFlags(Action);
  switch (Option) {
    case tsoCaseless:
      return OptionRuleFromFlavor(f, faCaselessMayBeOn, faCaselessMayBeOff, faCaselessOnByDefault);
    case tsoFreeSpacing:
      return OptionRuleFromFlavor(f, faFreeSpacingOffered, faFreeSpacingMayBeOff, faFreeSpacingOnByDefault);
    case tsoDotAll:
      return OptionRuleFromFlavor(f, faDotAllMayBeOn, faDotAllMayBeOff, faDotAllOnByDefault);
    case tsoMultiLine:
    case tsoMultiLineDotAll:
      return OptionRuleFromFlavor(f, faMultiLineMayBeOn, faMultiLineMayBeOff, faMultiLineOnByDefault);
    case tsoExplicitCapture:
      return OptionRuleFromFlavor(f, faExplicitCaptureRuleA, faExplicitCaptureRuleB, faExplicitCaptureOnByDefault);
    case tsoNamedDuplicate:
      return OptionRuleFromFlavor(f, faNamedDuplicatesOption, faDuplicateGroupName, faNamedDuplicatesOnByDefault);
    case tsoUnGreedy:
      return OptionRuleFromFlavor(f, faUngreedyMayBeOn, faUngreedyMayBeOff, faUngreedyOnByDefault);
    case tsoSkipZeroLength: {
      // The three rule bits like every other option; a replace action can
      // skip zero-length matches only where its replacement flavor can.
      TOptionRule rule =
          OptionRuleFromFlavor(f, faSkipZeroLengthMayBeOn, faSkipZeroLengthMayBeOff, faSkipZeroLengthOnByDefault);
      if (InReplace(Action) && !ReplaceFlavorHas(Action.Flavor.ReplaceFlavor, faReplaceSkipZeroLengthMayBeOn))
        rule.MayBeOn = false;
      return rule;
    }
    case tsoStringSyntax:
      // Either side may bring the option in: a regex flavor without it still offers it during a
      // replace whose replacement flavor has it.
      return {RegexFlavorHas(f, faStringSyntaxOption) ||
                  (InReplace(Action) && ReplaceFlavorHas(Action.Flavor.ReplaceFlavor, faReplaceStringSyntaxOption)),
              true, false};
    case tsoSplitLimit:
      return {(split & kLimitKinds) != 0, HasFlag(split, sfNoLimit), false};
    case tsoSplitCapture:
      return {(split & kGroupKinds) != 0, HasFlag(split, sfGroupsCallerChooses), false};
    case tsoSplitEmpty:
      return {(split & kEmptyStringKinds) != 0, HasFlag(split, sfEmptyCallerChooses), false};
  }
  return {};
}

// Action.Options must be set even for the split options, whose values lie in the action itself,
// because it is dereferenced before the switch.
bool OptionValue(TTwoStateOption Option, const TVantoAction& Action) {
  const TRegexOptionsFlavored& o = *Action.Options;
  switch (Option) {
    case tsoCaseless: return o.CaseInsensitive;
    case tsoFreeSpacing: return o.FreeSpacing;
    case tsoDotAll: return o.DotAll;
    case tsoMultiLine:
    case tsoMultiLineDotAll: return o.MultiLine;
    case tsoExplicitCapture: return o.ExplicitCapture;
    case tsoNamedDuplicate: return o.NamedDuplicates;
    case tsoUnGreedy: return o.Ungreedy;
    case tsoSkipZeroLength: return o.SkipZeroLength;
    case tsoStringSyntax: return o.StringSyntax;
    // The limit has no separate flag: a limit other than SplitNoLimit counts as on, 0 and negative
    // numbers included.
    case tsoSplitLimit: return Action.SplitLimit != SplitNoLimit;
    case tsoSplitCapture: return Action.SplitCapture;
    case tsoSplitEmpty: return Action.SplitEmpty;
  }
  return false;
}

void SetOptionValue(TTwoStateOption Option, TVantoAction& Action, bool Value) {
  TRegexOptionsFlavored& o = *Action.Options;
  switch (Option) {
    case tsoCaseless: o.CaseInsensitive = Value; break;
    case tsoFreeSpacing: o.FreeSpacing = Value; break;
    case tsoDotAll: o.DotAll = Value; break;
    case tsoMultiLine: o.MultiLine = Value; break;
    // This option writes two fields as opposites: on gives MultiLine true and DotAll false, off
    // gives the reverse. OptionValue reads it back from MultiLine alone.
    case tsoMultiLineDotAll:
      o.MultiLine = Value;
      o.DotAll = !Value;
      break;
    case tsoExplicitCapture: o.ExplicitCapture = Value; break;
    case tsoNamedDuplicate: o.NamedDuplicates = Value; break;
    case tsoUnGreedy: o.Ungreedy = Value; break;
    case tsoSkipZeroLength: o.SkipZeroLength = Value; break;
    case tsoStringSyntax: o.StringSyntax = Value; break;
    case tsoSplitLimit: SetSplitLimitSwitch(Action, Value); break;
    case tsoSplitCapture: Action.SetSplitCapture(Value); break;
    case tsoSplitEmpty: Action.SetSplitEmpty(Value); break;
  }
}

bool SetSplitLimitSwitch(TVantoAction& Action, bool On) {
  const bool had = Action.SplitLimit != SplitNoLimit;
  // Switching on what is already on must not reset the number: a limit of 5 stays 5, and false
  // tells the caller that nothing changed.
  if (had == On) return false;
  Action.SetSplitLimit(On ? FirstSplitLimit(SplitFlags(Action)) : SplitNoLimit);
  return true;
}

// Column 0 of the table holds the text for off and column 1 the one for on.
const char16_t* OptionOffText(TTwoStateOption Option) { return kOptionTexts[Option][0]; }
const char16_t* OptionOnText(TTwoStateOption Option) { return kOptionTexts[Option][1]; }

std::vector<std::u16string> FlavorChoiceItems(TRegexFlavor Flavor) {
  std::vector<std::u16string> items{kFlavorChoiceCaptions[rofcDefault]};
  // last is the highest choice offered. Flavors in the first range go up to rofcAwk, which takes
  // in the choices from rofcEcma on, and the two named below stop at rofcEcma.
  int last = rofcDefault;
  if (Flavor >= kFlavorChoiceFirstFlavor && Flavor <= kFlavorChoiceLastFlavor) last = rofcAwk;
  else if (Flavor == rfDotNET11 || Flavor == rfDotNET20) last = rofcEcma;
  for (int choice = rofcEcma; choice <= last; ++choice)
    items.push_back(StripAccelerators(Format(kFlavorChoiceFormat, {kFlavorChoiceCaptions[choice]})));
  return items;
}

// The result is in mode order without gaps, so an index into it is a combo position and not a mode
// number.
std::vector<TRegexOptionsMultiLineBreaks> MultiLineBreakModes(TRegexFlavor Flavor) {
  std::vector<TRegexOptionsMultiLineBreaks> modes;
  for (int mode = romlbDefault; mode < kMultiLineBreaksCount; ++mode)
    if (MultiLineBreaksOffered(Flavor, mode)) modes.push_back(static_cast<TRegexOptionsMultiLineBreaks>(mode));
  return modes;
}

int MultiLineBreaksItem(TRegexFlavor Flavor, TRegexOptionsMultiLineBreaks Mode) {
  // The range test has to come first, since the second one uses Mode as an index. A mode the
  // flavor does not offer shows as item 0, the default.
  if (Mode >= kMultiLineBreaksCount || !MultiLineBreaksOffered(Flavor, Mode)) return 0;
  int item = 0;
  // Counts the offered modes up to Mode. If romlbLF is not offered but the next two modes are, the
  // second of them is item 2, and MultiLineBreaksOfItem turns 2 back into that mode.
  for (int mode = romlbLF; mode <= Mode; ++mode)
    if (MultiLineBreaksOffered(Flavor, mode)) ++item;
  return item;
}

TRegexOptionsMultiLineBreaks MultiLineBreaksOfItem(TRegexFlavor Flavor, int Item) {
  const std::vector<TRegexOptionsMultiLineBreaks> modes = MultiLineBreakModes(Flavor);
  // Positions outside the list give the default mode, including the -1 a combo box reports when
  // nothing is selected.
  return Item > 0 && Item < static_cast<int>(modes.size()) ? modes[static_cast<size_t>(Item)] : romlbDefault;
}

int32_t FirstSplitLimit(TSplitFlavorFlags Flags) {
  // Starts at -1 only where -1 means unbounded and 0 does not; where both do, 0 is taken.
  return HasFlag(Flags, sfMinusOneUnbounded) && !HasFlag(Flags, sfZeroUnbounded) ? -1 : 0;
}

int32_t SplitLimitMinimum(TSplitFlavorFlags Flags, int32_t Maximum) {
  // The tests go from the widest range to the narrowest, so the first match wins. With Maximum 100
  // a flavor with meaningful negative limits starts at -100, even if it also has the -1 flag.
  if (Flags & kNegativeLimitKinds) return -Maximum;
  if (HasFlag(Flags, sfMinusOneUnbounded)) return -1;
  if (Flags & kZeroLimitKinds) return 0;
  return 1;
}

}  // namespace vtq
