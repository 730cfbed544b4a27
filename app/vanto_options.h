#pragma once
// The regex options as the option bars show them. Each two-state option has
// a rule from the current action's flavors (may be on, may be off, on by
// default), an off text and an on text, and a value in the action; the
// flavor-choice and line-break lists offer what the regex flavor has; a
// split limit starts and ends where the split flavor allows. Nothing here
// knows the widgets: the main window fills its controls from these answers.
#include <cstdint>
#include <string>
#include <vector>

#include "data/vanto_action.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_options.h"
#include "pattern/split_flavors.h"

namespace vtq {

enum TTwoStateOption : uint8_t {
  tsoCaseless,
  tsoFreeSpacing,
  tsoDotAll,
  tsoMultiLine,
  tsoMultiLineDotAll,  // multi-line, with dot-all always its opposite
  tsoExplicitCapture,
  tsoNamedDuplicate,
  tsoUnGreedy,
  tsoSkipZeroLength,
  tsoStringSyntax,
  tsoSplitLimit,
  tsoSplitCapture,
  tsoSplitEmpty,
};
inline constexpr int kTwoStateOptionCount = 13;

struct TOptionRule {
  bool MayBeOn = false;
  bool MayBeOff = false;
  bool DefaultOn = false;
  bool operator==(const TOptionRule&) const = default;
};

// The three rule bits of a regex option in the flavor's option rules.
TOptionRule OptionRuleFromFlavor(TRegexFlavor Flavor, TRegexAspect MayBeOn, TRegexAspect MayBeOff,
                                 TRegexAspect DefaultOn);
// The rule of the option for the action: its regex flavor, and for skip
// zero-length and string syntax in a replace action its replacement flavor,
// for the split options its split flavor.
TOptionRule OptionRule(TTwoStateOption Option, const TVantoAction& Action);
// The value the option has in the action (the split limit: whether there is one).
bool OptionValue(TTwoStateOption Option, const TVantoAction& Action);
// Writes the value into the action: the regex options as they are, the
// split capture and empty switches through the action's setters (which
// correct them); the split limit is SetSplitLimitSwitch's.
void SetOptionValue(TTwoStateOption Option, TVantoAction& Action, bool Value);
// Switches the split limit off (no limit) or on at its first value, as the
// action corrects it; true when it was set (the switch was the other way).
bool SetSplitLimitSwitch(TVantoAction& Action, bool On);
const char16_t* OptionOffText(TTwoStateOption Option);
const char16_t* OptionOnText(TTwoStateOption Option);

// The items of the flavor-choice list: the default flavor, then the
// grammars the flavor lets the user choose; item n is the choice of value n.
std::vector<std::u16string> FlavorChoiceItems(TRegexFlavor Flavor);
// The line-break modes the flavor offers, romlbDefault first.
std::vector<TRegexOptionsMultiLineBreaks> MultiLineBreakModes(TRegexFlavor Flavor);
// The list item of a mode (0 when the flavor does not offer it) and back.
int MultiLineBreaksItem(TRegexFlavor Flavor, TRegexOptionsMultiLineBreaks Mode);
TRegexOptionsMultiLineBreaks MultiLineBreaksOfItem(TRegexFlavor Flavor, int Item);

// Sets the window's updating flag for the time of a fill and gives it back
// its value afterwards, exceptions included, so fills nest.
class TUpdatingOptionsScope {
 public:
  explicit TUpdatingOptionsScope(bool& Flag) : flag_(Flag), saved_(Flag) { flag_ = true; }
  ~TUpdatingOptionsScope() { flag_ = saved_; }
  TUpdatingOptionsScope(const TUpdatingOptionsScope&) = delete;
  TUpdatingOptionsScope& operator=(const TUpdatingOptionsScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// The largest split limit the spin edit takes.
inline constexpr int32_t kSplitLimitMaximum = 2147483647;
// The first limit of a split that gets one: -1 where -1 means no limit and
// 0 does not, else 0.
int32_t FirstSplitLimit(TSplitFlavorFlags Flags);
// The smallest limit the spin edit takes for the flags.
int32_t SplitLimitMinimum(TSplitFlavorFlags Flags, int32_t Maximum);

}  // namespace vtq
