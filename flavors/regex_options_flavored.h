#pragma once
// Regex options bound to a flavor: the seven plain options plus the grammar
// choice, the multi-line line breaks, named duplicates and ungreedy, with the
// rules (from the flavor's capability bits) for which options a flavor
// offers, which it always applies and what it starts with.
#include <memory>

#include "flavors/flavor_catalogue.h"
#include "flavors/flavor_options.h"
#include "regex/regex_options.h"
#include "text/line_breaks.h"

namespace vtq {

class TRegexOptionsFlavored : public TRegexOptions {
 public:
  // Every option off, rofcDefault, romlbDefault.
  TRegexOptionsFlavored();

  // The seven plain options; from flavored options also the four of their
  // own, otherwise MultiLineBreaks := romlbDefault, NamedDuplicates := true,
  // Ungreedy := false and FlavorChoice unchanged.
  void Assign(const TRegexOptions& Source) override;
  std::unique_ptr<TRegexOptions> Clone() const override;
  // The plain comparison plus MultiLineBreaks, NamedDuplicates and Ungreedy
  // (FlavorChoice is not compared). Plain options compare as if assigned.
  bool Equals(const TRegexOptions& Other) const override;

  // Change the options in place so that they are valid for the flavor(s).
  void RestrictMatchOptions(TRegexFlavor flavor);
  void RestrictToFlavor(TRegexFlavor flavor);
  void RestrictToFlavors(TRegexFlavor flavor, TRegexReplaceFlavor replace);
  void RestrictToReplaceFlavor(TRegexReplaceFlavor replace);

  // Set the options to the flavor's defaults.
  void SetFlavorDefaults(TRegexFlavor flavor);
  void SetReplaceFlavorDefaults(TRegexReplaceFlavor replace);
  void SetFlavorsDefaults(TRegexFlavor flavor, TRegexReplaceFlavor replace);

  // The line-break style a test subject must use for the options to behave
  // as in the flavor; `fallback` where any style will do.
  TKVEditorLineBreakStyle MatcherLineBreaks(TRegexFlavor flavor, TKVEditorLineBreakStyle fallback) const;

  TRegexOptionsFlavorChoice FlavorChoice = rofcDefault;
  TRegexOptionsMultiLineBreaks MultiLineBreaks = romlbDefault;
  bool NamedDuplicates = false;  // groups of the same name may occur more than once
  bool Ungreedy = false;         // quantifiers are lazy unless marked otherwise
};

}  // namespace vtq
