#pragma once
// Parse trees of one regex or replacement flavor. The tokens and the tree
// answer the questions of the plain tree the way the flavor would: which
// mode letters it has and where they apply, which grammar is in effect at a
// token (Tcl switches grammar through mode letters, std::regex through an
// option), how case-insensitivity works and which quantifiers count. Every
// answer comes from the flavor's capability tables.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavor_options.h"
#include "flavors/regex_options_flavored.h"
#include "regex/regex_tree.h"

namespace vtq {

class TRegexTreeFlavored;
class TRegexTreeReplaceFlavored;

class TRegexTreeTokenFlavored : public TRegexTreeToken {
 public:
  // Provided for the same reason as the base's: no clearing before the
  // member initializers.
  TRegexTreeTokenFlavored() noexcept {}
  // For a capturing group: the kind-6 index (79, 80 or 81) of the
  // lookbehind length class the flavor cannot handle; 0 when none.
  uint8_t LookbehindLengthAspect = 0;
  // What the parser found out once and reads again instead of walking the
  // tree: the LookaroundGroupAspect answer for a group opened inside this
  // token (kUnknown before it is asked), and the length of a group's first
  // alternative as its close computed it (-1 before). They hold for one
  // parse (the tokens are made anew for each).
  static constexpr uint8_t kUnknown = 0xFF;
  mutable uint8_t LookaroundInside = kUnknown;
  int32_t FirstAlternativeLength = -1;

  std::unique_ptr<TRegexTreeToken> NewToken() const override;
  // The next significant sibling, passing over mode modifiers as well.
  TRegexTreeToken* Quantifier() const override;
  bool CanRepeat() const override;
  bool IsOptional() const override;
  bool IsVariableRepeat() const override;
  // Lower- or upper-case letter categories widened to both cases where the
  // flavor matches them caselessly under case mode 1.
  TUnicodeCategorySet UnicodeCategories(const TRegexTree& Tree, bool Negated) const override;

  // A named subroutine call, or a group holding one at any depth.
  static bool ContainsNamedCall(const TRegexTreeToken* Token);
  // The kind-6 index (76 or 83) that a group opened inside a lookaround
  // needs from the flavor; False when none applies.
  static bool LookaroundGroupAspect(const TRegexTreeToken* Token, TRegexFlavor Flavor, uint8_t& Index);
  // Whether an enclosing alternation is itself repeated.
  static bool IsInRepeatedAlternation(const TRegexTreeToken* Token);

  // The per-flavor texts of invalid and incomplete tokens
  // (flavored_token_messages.cpp).
  std::u16string InvalidMessage(const TRegexTree& Tree) const override;
  std::u16string IncompleteMessage(const TRegexTree& Tree) const override;
  std::u16string RegexTokenMessage(const TRegexTreeFlavored& Tree) const;
  std::u16string ReplaceTokenMessage(const TRegexTreeReplaceFlavored& Tree) const;

 private:
  template <class Condition>
  bool RepeatChainHas(Condition&& Cond) const;
};

class TRegexTreeFlavored : public TRegexTree {
 public:
  TRegexTreeFlavored() : TRegexTree(true) {}

  TRegexFlavor Flavor = TRegexFlavor(0);  // set by the owner before parsing
  std::u16string FlavorName;             // the flavor's display name, set by the owner
  bool LongestMatch = false;             // matched leftmost-longest; set when the tree is finished
  bool ShortestMatch = false;            // matched leftmost-shortest (Tcl); set with LongestMatch

  bool FindModeSetting(const TRegexTreeToken* Token, const TAspectSet6& Letters, bool ResetValue,
                       bool& Value) const override;
  bool ModesHoldForWholeRegex() const override;
  TRegexTreeToken* NewRootToken() override;
  void Clear() override;
  bool DotAllAt(const TRegexTreeToken* Token) const override;
  // 0 case-sensitive; 1 or 2 the two case foldings of the pattern engine.
  uint8_t CaseInsensitiveAt(const TRegexTreeToken* Token) const override;
  uint8_t CaseInsensitiveForToken(const TRegexTreeToken* Token) const override;
  bool MultiLineAt(const TRegexTreeToken* Token) const override;
  bool FreeSpacingAt(const TRegexTreeToken* Token) const override;
  bool HasDot() const override;
  bool HasLineAnchors() const override;

  // The options as flavored options (defaults when the owner set none).
  // (In the header: asked by every capability test of a compile. The exact
  // class, the options the flavored compiler gives its tree, is recognised
  // at a fraction of the cast's cost; anything else goes to the cast.)
  const TRegexOptionsFlavored& FlavoredOptions() const {
    const TRegexOptions* options = Options.get();
    if (options != nullptr && typeid(*options) == typeid(TRegexOptionsFlavored))
      return static_cast<const TRegexOptionsFlavored&>(*options);
    return FlavoredOptionsOfOtherClass();
  }

  TRegexFlavor FlavorAt(const TRegexTreeToken* Token) const;
  TRegexFlavor FlavorNameAt(const TRegexTreeToken* Token, std::u16string& Name) const;
  bool NamedDuplicatesAt(const TRegexTreeToken* Token) const;
  bool UngreedyAt(const TRegexTreeToken* Token) const;
  TRegexOptionsMultiLineBreaks MultiLineBreaksAt(const TRegexTreeToken* Token) const;
  // The shared line-break set of a multi-line line-break choice.
  static TLineBreakSet MultiLineBreakChars(TRegexOptionsMultiLineBreaks Mode);
  // Whether an escaped letter without meaning is an error at the token.
  bool ExtraModeAt(const TRegexTreeToken* Token) const;
  // For flavors whose mode letters stand only at the very start.
  bool LeadingModeSetting(const TAspectSet6& OnLetters, const TAspectSet6& OffLetters, bool& Value) const;
  // For flavors whose mode modifiers apply to the whole regex.
  bool GlobalModeSetting(const TRegexTreeToken* From, const TAspectSet6& Letters, bool ResetValue,
                         bool& Value) const;
  bool CanSetDotAllAt(const TRegexTreeToken* Token, bool Value) const;
  bool CanSetMultiLineAt(const TRegexTreeToken* Token, bool Value) const;
  // Whether a match attempt looks at the character before its start.
  bool LooksBeforeMatchStart() const;
  bool LooksBeforeMatchStartFrom(const TRegexTreeToken* T) const;
  bool ClassHasNestedClass(const TRegexTreeToken* ClassToken) const;
  // Whether matching the token list can backtrack into a call.
  bool HasBacktrackingCall(const TRegexTreeToken* From) const;
  // Token is the first token of a group's content, which can match the
  // empty string and holds a capturing group or a lazy quantifier.
  bool CanRepeatZeroLength(const TRegexTreeToken* Token) const;

 private:
  bool Has(int Kind, int Index) const { return RegexFlavorHas(Flavor, Kind, Index); }
  bool Has(TRegexAspect Aspect) const { return Has(Aspect.Kind, Aspect.Index); }
  // FlavoredOptions for options of another class than the flavored one (or
  // none): their flavored part, or the defaults.
  const TRegexOptionsFlavored& FlavoredOptionsOfOtherClass() const;
  // Whether the flavor has any of the kind-6 indices of Set.
  bool HasAny6(TRegexFlavor F, const TAspectSet6& Set) const;
  bool DotAllSetting(const TRegexTreeToken* Token, TRegexFlavor F, bool ResetValue, bool& Value) const;
  bool MultiLineSetting(const TRegexTreeToken* Token, TRegexFlavor F, bool ResetValue, bool& Value) const;
};

class TRegexTreeReplaceFlavored : public TRegexTree {
 public:
  TRegexTreeReplaceFlavored() : TRegexTree(false) {}

  TRegexReplaceFlavor ReplaceFlavor = TRegexReplaceFlavor(0);
  std::u16string FlavorName;

  TRegexTreeToken* NewRootToken() override;
  uint8_t CaseInsensitiveAt(const TRegexTreeToken* Token) const override;
};

}  // namespace vtq
