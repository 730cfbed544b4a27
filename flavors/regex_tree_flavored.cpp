/*
 * Answers questions about a parsed regex that depend on its flavor, such as which modes hold at a
 * token and what a match may do there. A mode query settles the flavor with FlavorAt, looks for a
 * mode letter in the regex and falls back on FlavoredOptions if there is none. HasDot and
 * HasLineAnchors tell whether the regex depends on an option, and the CanSet methods use them to
 * decide whether that option may change. The tree works on tokens of its own class, which add
 * stacked quantifiers, case-dependent categories and a stored answer about enclosing lookarounds.
 */
#include "flavors/regex_tree_flavored.h"

#include <typeinfo>
#include <vector>

#include "flavors/flavor_capability_names.h"
#include "flavors/flavored_token_messages.h"
#include "regex/regex_feature_sets.h"
#include "text/case_folding.h"

namespace vtq {

namespace {

// The Unicode caseless matching of an engine: Perl and PCRE (since its case
// sets) fold by simple case folding, Python 3.5 and Java (with UNICODE_CASE)
// compare the lower case of the upper case, and Chrome's regexes compare
// upper cases; the others compare lower cases.
uint8_t UnicodeCaseMode(TRegexFlavor f) {
  // Ruby 1.9 on folds by Unicode case folding as Perl does: the long s with
  // s, the Kelvin sign with k, the three sigmas together, but not the dotted
  // capital I with i.
  if ((f >= rfPerl508 && f <= rfPerl522) || f == rfPCRE834 || f == rfPCRE836 || f == rfPCRE1010 ||
      f == rfPCRE1020 || (f >= rfRuby19 && f <= rfRuby22))
    return cmFoldSimple;
  if (f == rfPython35 || (f >= rfJava4 && f <= rfJava8)) return cmFoldLowerUpper;
  if (f == rfJavaScriptChrome || f == rfHTML5Chrome) return cmFoldUpper;
  return cmUnicode;
}

using S6 = TAspectSet6;

constexpr S6 kNamedCalls = AspectsFromTo<S6>(faNamedCallAmpersand, faNamedCallQuote);
constexpr S6 kLookaheads = AspectsOf<S6>({faLookahead, faNegativeLookahead, faLookaheadInLookbehind});
constexpr S6 kModifierTokens = AspectsOf<S6>({faModeModifierAtStart, faGlobalModeModifier, faModeModifierAnywhere});
// Mode letters that set dot-all, and those that set the line anchors.
constexpr S6 kDotLetters = AspectsOf<S6>({faModeLetterS, faModeLetterTclS, faModeLetterMDotAll}) +
                           AspectsFromTo<S6>(faModeLetterTclM, faModeLetterTclW);
constexpr S6 kAnchorLetters = AspectsOf<S6>({faModeLetterTclS, faModeLetterM}) +
                              AspectsFromTo<S6>(faModeLetterTclM, faModeLetterTclW);
// The Tcl letters that switch dot-all on and off, and those that switch the line anchors.
constexpr S6 kTclDotAllOn = AspectsOf<S6>({faModeLetterTclS, faModeLetterTclW});
// Each of these letters sets both options: s turns dot-all on and the anchors off, m and n do the
// reverse, w turns both on and p turns both off.
constexpr S6 kTclDotAllOff = AspectsOf<S6>({faModeLetterTclM, faModeLetterTclN, faModeLetterTclP});
constexpr S6 kTclMultiLineOn = AspectsOf<S6>({faModeLetterTclM, faModeLetterTclN, faModeLetterTclW});
constexpr S6 kTclMultiLineOff = AspectsOf<S6>({faModeLetterTclS, faModeLetterTclP});
constexpr TAspectSet5 kBoundaries = RegexWordBoundaries;
// Calls of the whole regex and of numbered, relative and named groups.
constexpr S6 kCalls = AspectsFromTo<S6>(faRecursion, faCallQuote) + AspectsFromTo<S6>(faCallBackward, faNamedCallQuote);

bool IsModifierToken(const TRegexTreeToken* t) { return AspectIn(t->Aspect, kModifierTokens); }

}  // namespace

// --- Tokens ---

std::unique_ptr<TRegexTreeToken> TRegexTreeTokenFlavored::NewToken() const {
  // New tokens must be of the flavored class, because the casts to it elsewhere give null for a
  // plain token and skip its flavored data.
  return std::make_unique<TRegexTreeTokenFlavored>();
}

// Mode modifiers between a token and its quantifier are passed over, so that the quantifier still
// belongs to the token before them.
TRegexTreeToken* TRegexTreeTokenFlavored::Quantifier() const {
  TRegexTreeToken* c = NextSignificant();
  while (c && IsModifierToken(c)) c = c->NextSignificant();
  return QuantifierFrom(c);
}

template <class Condition>
bool TRegexTreeTokenFlavored::RepeatChainHas(Condition&& Cond) const {
  // Quantifiers can be stacked, and the quantifier of a quantifier is the next one in the chain.
  // Each is tested by itself and their counts are not multiplied: in a{2}{0,3} the second one
  // alone makes the a optional. A quantifier whose ReasonAspect says that it has no effect does
  // not count.
  for (const TRegexTreeToken* q = Quantifier(); q; q = q->Quantifier()) {
    if (!Cond(q) || !AspectIn(q->Aspect, RegexRepeatingQuantifiers)) continue;
    const TRegexAspect r = q->ReasonAspect;
    if (r == faQuantifierAfterPosixBoundary || r == faQuantifierIgnored || r == faQuantifierAfterDefine) continue;
    return true;
  }
  return false;
}

bool TRegexTreeTokenFlavored::CanRepeat() const {
  // A negative RepeatMax means no upper limit, so it has to be tested apart from the comparison
  // with 1.
  return RepeatChainHas([](const TRegexTreeToken* q) { return q->RepeatMax > 1 || q->RepeatMax < 0; });
}

bool TRegexTreeTokenFlavored::IsOptional() const {
  return RepeatChainHas([](const TRegexTreeToken* q) { return q->RepeatMin == 0; });
}

bool TRegexTreeTokenFlavored::IsVariableRepeat() const {
  return RepeatChainHas([](const TRegexTreeToken* q) { return q->RepeatMin != q->RepeatMax; });
}

TUnicodeCategorySet TRegexTreeTokenFlavored::UnicodeCategories(const TRegexTree& Tree, bool Negated) const {
  const TUnicodeCategorySet c = Categories;
  const auto* tree = dynamic_cast<const TRegexTreeFlavored*>(&Tree);
  if (!tree) return c;
  // A property of one letter case (Ll or Lu alone) may take in the other cases
  // when matching ignores case; the rule depends on which case the token
  // selects (Ll, or a negated Lu, selects lower case) and on whether it is a
  // class item.
  static constexpr TRegexAspect kIgnoresCase[2][2] = {{faUpperIgnoresCase, faUpperInClassIgnoresCase},
                                                       {faLowerIgnoresCase, faLowerInClassIgnoresCase}};
  const int classItem = TokenType == rttClassItem ? 1 : 0;
  bool lower;
  TUnicodeCategorySet added;
  // Bit 0 stands for Lu, bit 1 for Ll and bit 2 for Lt. A set with Ll but not Lu, such as 2, may
  // gain 1 | 4 and become 7. A set with both or neither of Lu and Ll is returned unchanged.
  if ((c & 3) == 2) {
    lower = !Negated;
    added = 1 | 4;
  } else if ((c & 3) == 1) {
    lower = Negated;
    added = 2 | 4;
  } else {
    return c;
  }
  // The cases are added just where the token is matched with a Unicode case mode; ASCII case
  // folding leaves the property as it is.
  if (RegexFlavorHas(tree->Flavor, kIgnoresCase[lower ? 1 : 0][classItem]) && IsUnicodeCaseMode(tree->CaseInsensitiveAt(this)))
    return c | added;
  return c;
}

// The token itself is tested before its contents, so a named call passed in directly is found
// although it has no children. A null token gives false.
bool TRegexTreeTokenFlavored::ContainsNamedCall(const TRegexTreeToken* Token) {
  if (!Token) return false;
  if (AspectIn(Token->Aspect, kNamedCalls)) return true;
  if (!Token->IsGroupContainer() || !Token->FirstChild) return false;
  return TRegexTree::AnyToken(Token->FirstChild.get(),
                              [](const TRegexTreeToken* t) { return AspectIn(t->Aspect, kNamedCalls); });
}

bool TRegexTreeTokenFlavored::LookaroundGroupAspect(const TRegexTreeToken* Token, TRegexFlavor Flavor,
                                                    uint8_t& Index) {
  // A flavor with neither capability has no rule for such groups, and the walk is saved. Index is
  // written just when the result is true. The answer kept on the tokens does not record the
  // flavor, so one tree has to be asked with one flavor.
  const bool ahead = RegexFlavorHas(Flavor, faGroupInLookahead), behind = RegexFlavorHas(Flavor, faGroupInLookbehind);
  if (!ahead && !behind) return false;
  // The answer of each token on the way up is kept on it, so that groups
  // nested n deep cost n steps, not n squared. A lookaround's own aspect is
  // settled when it opens, before any group inside it.
  std::vector<const TRegexTreeTokenFlavored*> unknown;
  uint8_t found = 0;
  for (const TRegexTreeToken* p = Token->Parent; p; p = p->Parent) {
    const auto* f = dynamic_cast<const TRegexTreeTokenFlavored*>(p);
    if (f && f->LookaroundInside != kUnknown) {
      found = f->LookaroundInside;
      break;
    }
    // The nearest lookaround of a kind that the flavor has a rule for decides; one of the other
    // kind is passed over.
    if (ahead && AspectIn(p->Aspect, kLookaheads)) {
      found = faGroupInLookahead.Index;
    } else if (behind && AspectIn(p->Aspect, RegexLookbehinds)) {
      found = faGroupInLookbehind.Index;
    }
    if (f) unknown.push_back(f);
    if (found) break;
  }
  // The stored value describes what lies inside a token, so the lookaround itself gets it too.
  // Zero is stored as well and means that no such lookaround encloses the contents, which ends
  // later walks early.
  for (const TRegexTreeTokenFlavored* f : unknown) f->LookaroundInside = found;
  if (!found) return false;
  Index = found;
  return true;
}

// The alternation has to be in the repeated group or deeper. In (a|b)+ the group supplies both and
// the answer for a is true; in ((a)+|b) the repeat lies below the alternation and the answer is
// false.
bool TRegexTreeTokenFlavored::IsInRepeatedAlternation(const TRegexTreeToken* Token) {
  bool passed = false;
  for (const TRegexTreeToken* p = Token->Parent; p; p = p->Parent) {
    if (p->HasAlternation) passed = true;
    if (passed && p->CanRepeat()) return true;
  }
  return false;
}

// --- The tree ---

bool TRegexTreeFlavored::HasAny6(TRegexFlavor F, const TAspectSet6& Set) const {
  // The validity test comes first because F is used as an index into the aspect table.
  return IsValidRegexFlavor(F) && !(RegexFlavorAspects6[F] * Set).Empty();
}

// Options that are missing or of another class give a shared set of defaults, so callers can use
// the reference without a test.
const TRegexOptionsFlavored& TRegexTreeFlavored::FlavoredOptionsOfOtherClass() const {
  static const TRegexOptionsFlavored defaults;
  const auto* o = dynamic_cast<const TRegexOptionsFlavored*>(Options.get());
  return o ? *o : defaults;
}

TRegexTreeToken* TRegexTreeFlavored::NewRootToken() {
  return SetRootToken(std::make_unique<TRegexTreeTokenFlavored>());
}

void TRegexTreeFlavored::Clear() {
  TRegexTree::Clear();
  LongestMatch = false;
  ShortestMatch = false;
}

TRegexFlavor TRegexTreeFlavored::FlavorAt(const TRegexTreeToken* Token) const {
  // For these flavors the choice in the options decides and no mode letter is looked at.
  if (Flavor == rfDotNET11 || Flavor == rfDotNET20 || (Flavor >= kFlavorChoiceFirstFlavor && Flavor <= kFlavorChoiceLastFlavor))
    return FlavorForChoice(Flavor, FlavoredOptions().FlavorChoice);
  bool v = false;
  // A letter changes the flavor only if it is found and switched on. The letters are tested
  // against Flavor itself, while queries such as DotAllAt test theirs against the flavor returned
  // here. If both are on, the basic flavor wins because it is tried first.
  if (Has(faModeLetterB) && FindModeSetting(Token, AspectsOf<S6>({faModeLetterB}), false, v) && v) return TclBREFlavorOf(Flavor);
  if (Has(faModeLetterE) && FindModeSetting(Token, AspectsOf<S6>({faModeLetterE}), false, v) && v) return TclEREFlavorOf(Flavor);
  return Flavor;
}

TRegexFlavor TRegexTreeFlavored::FlavorNameAt(const TRegexTreeToken* Token, std::u16string& Name) const {
  const TRegexFlavor f = FlavorAt(Token);
  Name = f == Flavor ? FlavorName : RegexFlavorName(f);
  return f;
}

// A true result of FindModeSetting means that the letter was found, and v tells whether it was
// switched on or off. A letter that switches the mode off therefore overrides the option. Without
// a find, v has no value and must not be read.
bool TRegexTreeFlavored::NamedDuplicatesAt(const TRegexTreeToken* Token) const {
  bool v;
  if (RegexFlavorHas(FlavorAt(Token), faModeLetterJ) && FindModeSetting(Token, AspectsOf<S6>({faModeLetterJ}), false, v)) return v;
  return FlavoredOptions().NamedDuplicates;
}

bool TRegexTreeFlavored::UngreedyAt(const TRegexTreeToken* Token) const {
  bool v;
  if (RegexFlavorHas(FlavorAt(Token), faModeLetterU) && FindModeSetting(Token, AspectsOf<S6>({faModeLetterU}), false, v)) return v;
  return FlavoredOptions().Ungreedy;
}

TRegexOptionsMultiLineBreaks TRegexTreeFlavored::MultiLineBreaksAt(const TRegexTreeToken* Token) const {
  bool v;
  // The letter replaces the option in both directions: on means line feeds, and off means the
  // default, not the setting in the options.
  if (Has(faModeLetterD) && FindModeSetting(Token, AspectsOf<S6>({faModeLetterD}), false, v)) return v ? romlbLF : romlbDefault;
  return FlavoredOptions().MultiLineBreaks;
}

TLineBreakSet TRegexTreeFlavored::MultiLineBreakChars(TRegexOptionsMultiLineBreaks Mode) {
  switch (Mode) {
    case romlbLF: return lbsLF;
    case romlbCR: return lbsCR;
    case romlbUnicode: return lbsAll;
    // romlbDefault has no case of its own and is handled here, with both line feed and carriage
    // return.
    default: return lbsLFCR;
  }
}

bool TRegexTreeFlavored::ExtraModeAt(const TRegexTreeToken* Token) const {
  const TRegexFlavor f = FlavorAt(Token);
  // A flavor that does not accept unknown letter escapes behaves as if the extra mode were always
  // on, so no letter is needed.
  if (!RegexFlavorHas(f, faUnknownLetterEscape)) return true;
  if (!RegexFlavorHas(f, faModeLetterExtraX)) return false;
  bool v;
  // Switched on or off: either way the letter X is in effect here.
  return FindModeSetting(Token, AspectsOf<S6>({faModeLetterExtraX}), false, v);
}

// Serves flavors whose mode letters stand in one modifier at the start of the regex, so the
// position of a token does not matter. Value is left untouched when the result is false.
bool TRegexTreeFlavored::LeadingModeSetting(const TAspectSet6& OnLetters, const TAspectSet6& OffLetters,
                                            bool& Value) const {
  const TRegexTreeToken* root = Root.get();
  if (!root || root->Aspect != faModeModifierAtStart || !root->FirstChild) return false;
  const TRegexTreeToken* c = root->FirstChild.get();
  while ((AspectIn(c->Aspect, RegexModeLetters) || c->TokenType == rttIncomplete) && c->Next) c = c->Next.get();
  // Reads the letters backwards because the last one wins: with (?sm) the dot-all query meets m
  // first and answers off. Tokens that are not valid are passed over.
  for (; c; c = c->Prev) {
    if (c->TokenType != rttToken || c->Aspect.Kind != rakGroups) continue;
    if (OnLetters.Contains(c->Aspect.Index)) {
      Value = true;
      return true;
    }
    if (OffLetters.Contains(c->Aspect.Index)) {
      Value = false;
      return true;
    }
  }
  return false;
}

bool TRegexTreeFlavored::GlobalModeSetting(const TRegexTreeToken* From, const TAspectSet6& Letters,
                                           bool ResetValue, bool& Value) const {
  bool found = false;
  // Returning found ends the walk, so the first modifier that has one of the letters decides for
  // the whole regex.
  AnyToken(From, [&](const TRegexTreeToken* t) {
    if (t->TokenType == rttToken && (t->Aspect == faModeModifierAtStart || t->Aspect == faGlobalModeModifier) && t->FirstChild)
      found = ModeSettingInGroup(t->FirstChild.get(), Letters, ResetValue, Value);
    return found;
  });
  return found;
}

// With global modifiers the token's position is irrelevant and the search starts at the root;
// otherwise the base class looks from the token. A flavor without any mode modifiers is answered
// without a search.
bool TRegexTreeFlavored::FindModeSetting(const TRegexTreeToken* Token, const TAspectSet6& Letters,
                                         bool ResetValue, bool& Value) const {
  if (!HasAny6(Flavor, RegexModeModifiers)) return false;
  if (Has(faGlobalModeModifier)) return Root && GlobalModeSetting(Root.get(), Letters, ResetValue, Value);
  return TRegexTree::FindModeSetting(Token, Letters, ResetValue, Value);
}

// True for a flavor without modifiers too, since its modes come from the options alone and cannot
// change within the regex.
bool TRegexTreeFlavored::ModesHoldForWholeRegex() const {
  return !HasAny6(Flavor, RegexModeModifiers) || Has(faGlobalModeModifier);
}

// False means that the regex itself says nothing and the caller has to use the option. The flavor
// is passed in, because the letters b and e can make it differ from Flavor at this token.
bool TRegexTreeFlavored::DotAllSetting(const TRegexTreeToken* Token, TRegexFlavor F, bool ResetValue,
                                       bool& Value) const {
  if (RegexFlavorHas(F, faModeLetterTclS)) return LeadingModeSetting(kTclDotAllOn, kTclDotAllOff, Value);
  if (RegexFlavorHas(F, faModeLetterS) || RegexFlavorHas(F, faModeLetterMDotAll))
    return FindModeSetting(Token, AspectsOf<S6>({faModeLetterS, faModeLetterMDotAll}), ResetValue, Value);
  return false;
}

bool TRegexTreeFlavored::MultiLineSetting(const TRegexTreeToken* Token, TRegexFlavor F, bool ResetValue,
                                          bool& Value) const {
  if (RegexFlavorHas(F, faModeLetterTclM)) return LeadingModeSetting(kTclMultiLineOn, kTclMultiLineOff, Value);
  if (RegexFlavorHas(F, faModeLetterM)) return FindModeSetting(Token, AspectsOf<S6>({faModeLetterM}), ResetValue, Value);
  return false;
}

bool TRegexTreeFlavored::DotAllAt(const TRegexTreeToken* Token) const {
  const TRegexFlavor f = FlavorAt(Token);
  // Here one setting governs both behaviours, so dot-all is on exactly where multi-line is off.
  // MultiLineAt does not ask back, so the two cannot call each other endlessly.
  if (RegexFlavorHas(f, faDotAllIsNotMultiLine)) return !MultiLineAt(Token);
  bool v;
  return DotAllSetting(Token, f, false, v) ? v : FlavoredOptions().DotAll;
}

// Returns 0 where case counts and otherwise the case mode to compare with.
uint8_t TRegexTreeFlavored::CaseInsensitiveAt(const TRegexTreeToken* Token) const {
  // In a flavor whose character classes do not follow the case option, anything inside a class is
  // matched exactly, whatever the letters and options say.
  if (!Has(faClassCaseInsensitive) && Token && (Token->TokenType == rttClassItem || Token->IsInCharClass())) return 0;
  const TRegexFlavor f = FlavorAt(Token);
  bool v;
  bool found;
  // The Tcl letters i and c oppose each other and the later one wins; other flavors have a single
  // letter that is switched on or off.
  if (RegexFlavorHas(f, faModeLetterTclC))
    found = LeadingModeSetting(AspectsOf<S6>({faModeLetterI}), AspectsOf<S6>({faModeLetterTclC}), v);
  else if (RegexFlavorHas(f, faModeLetterI))
    found = FindModeSetting(Token, AspectsOf<S6>({faModeLetterI}), false, v);
  else
    found = false;
  if (!found) v = FlavoredOptions().CaseInsensitive;
  if (!v) return 0;
  return RegexFlavorHas(f, faCaseModeOne) ? UnicodeCaseMode(f) : uint8_t(cmAscii);
}

// In a flavor without faEscapesFollowCaseless, a token outside a class follows the case mode only
// if its aspect is in HexEscapeAspects[1]; any other gets 0. Class items are left to the rule for
// classes.
uint8_t TRegexTreeFlavored::CaseInsensitiveForToken(const TRegexTreeToken* Token) const {
  if (Has(faEscapesFollowCaseless) || !Token || Token->TokenType == rttClassItem) return CaseInsensitiveAt(Token);
  const TRegexAspect a = Token->Aspect;
  if (AspectIn(a, HexEscapeAspects[1])) return CaseInsensitiveAt(Token);
  return 0;
}

bool TRegexTreeFlavored::MultiLineAt(const TRegexTreeToken* Token) const {
  const TRegexFlavor f = FlavorAt(Token);
  bool v;
  // The reset value is true for a flavor in which multi-line cannot be off, so a reset does not
  // yield a state that the flavor lacks.
  return MultiLineSetting(Token, f, !RegexFlavorHas(f, faMultiLineMayBeOff), v) ? v : FlavoredOptions().MultiLine;
}

bool TRegexTreeFlavored::FreeSpacingAt(const TRegexTreeToken* Token) const {
  const TRegexFlavor f = FlavorAt(Token);
  bool v;
  bool found = false;
  if (RegexFlavorHas(f, faModeLetterTclT))
    found = LeadingModeSetting(AspectsOf<S6>({faModeLetterX}), AspectsOf<S6>({faModeLetterTclT}), v);
  else if (RegexFlavorHas(f, faModeLetterX))
    found = FindModeSetting(Token, AspectsOf<S6>({faModeLetterX}), false, v);
  // As with the other modes, a letter found in the regex goes before the option, even when it
  // switches free-spacing off.
  return found ? v : FlavoredOptions().FreeSpacing;
}

bool TRegexTreeFlavored::HasDot() const {
  if (!Root) return false;
  bool v;
  // A global mode letter fixes dot-all for the whole regex. No dot then depends on the option, so
  // the answer is false even if the regex contains dots.
  if (Has(faGlobalModeModifier) && HasAny6(Flavor, kDotLetters) && GlobalModeSetting(Root.get(), kDotLetters, false, v))
    return false;
  const bool negatedClasses = Has(faNegatedClassFollowsDotAll);
  return FindOptionDependentToken(Root.get(), kDotLetters, [negatedClasses](const TRegexTreeToken* t) {
    if (t->TokenType == rttToken && t->Aspect == faDot) return true;
    // Where negated classes follow dot-all, changing the option changes what they match, so they
    // count like a dot.
    return negatedClasses && t->TokenType == rttClassItem && t->FindClassNegation() != nullptr;
  });
}

bool TRegexTreeFlavored::HasLineAnchors() const {
  bool answer = false;
  if (Root) {
    bool v;
    // As for dots, a global letter leaves no anchor that depends on the option. The value it sets
    // is not needed, just the fact that it was found.
    const bool fixed = Has(faGlobalModeModifier) && HasAny6(Flavor, kAnchorLetters) &&
                       GlobalModeSetting(Root.get(), kAnchorLetters, !Has(faMultiLineMayBeOff), v);
    if (!fixed)
      answer = FindOptionDependentToken(Root.get(), kAnchorLetters, [](const TRegexTreeToken* t) {
        return t->TokenType == rttToken && (t->Aspect == faCaret || t->Aspect == faDollar);
      });
  }
  // With a single option for both behaviours, a dot depends on it as much as an anchor does.
  if (!answer && Has(faDotAllIsNotMultiLine)) answer = HasDot();
  return answer;
}

bool TRegexTreeFlavored::CanSetDotAllAt(const TRegexTreeToken* Token, bool Value) const {
  const TRegexFlavor f = FlavorAt(Token);
  bool v;
  // A setting in the regex cannot be overruled by the option, so the request succeeds only if it
  // asks for the value already in force.
  if (DotAllSetting(Token, f, RegexFlavorHas(f, faDotAllOnByDefault), v)) return v == Value;
  if (Value == FlavoredOptions().DotAll) return true;
  // HasLineAnchors includes the dots for this kind of flavor, so neither an anchor nor a dot may
  // change its meaning.
  if (Has(faDotAllIsNotMultiLine)) return !HasLineAnchors();
  return Has(Value ? faDotAllMayBeOn : faDotAllMayBeOff) && !HasDot();
}

bool TRegexTreeFlavored::CanSetMultiLineAt(const TRegexTreeToken* Token, bool Value) const {
  const TRegexFlavor f = FlavorAt(Token);
  bool v;
  if (MultiLineSetting(Token, f, RegexFlavorHas(f, faMultiLineOnByDefault), v)) return v == Value;
  if (Value == FlavoredOptions().MultiLine) return true;
  // The option may be switched if the flavor has that state and nothing in the regex depends on
  // it. Where multi-line is also the reverse of dot-all, that includes the dots.
  return Has(Value ? faMultiLineMayBeOn : faMultiLineMayBeOff) && !HasLineAnchors() && !(Has(faDotAllIsNotMultiLine) && HasDot());
}

bool TRegexTreeFlavored::LooksBeforeMatchStart() const { return LooksBeforeMatchStartFrom(FirstToken()); }

// Follows the tokens at which a match can begin and looks for one that depends on the text before
// it: a lookbehind, a word boundary or a caret in multi-line mode.
bool TRegexTreeFlavored::LooksBeforeMatchStartFrom(const TRegexTreeToken* T) const {
  // Group contents are walked with a stack of where each enclosing list goes on.
  std::vector<const TRegexTreeToken*> resume;
  for (;;) {
    while (T) {
      const TRegexAspect a = T->Aspect;
      if (AspectIn(a, RegexLookbehinds)) return true;
      // Where the search start counts as an edge, a word boundary there does not look at the
      // character before it.
      if (AspectIn(a, kBoundaries) && !Has(faSearchStartIsEdge)) return true;
      if (a == faCaret && MultiLineAt(T)) return true;
      // A token that can be left out does not end the search, so a?\b reaches the boundary. In a\b
      // the a must match first, and the walk goes on with the next alternative.
      const bool passOver = a.Kind == rakQuantifiers || T->IsOptional() || T->IsCommentOrWhitespace() ||
                            AspectIn(a, kModifierTokens);
      const TRegexTreeToken* next = passOver ? T->NextSignificant() : T->NextAlternative();
      if (T->IsGroupContainer() && T->FirstChild) {
        // The continuation is stored before the walk enters the group. It may be null, in which
        // case the inner loop ends at once and the next entry is taken.
        resume.push_back(next);
        T = T->FirstChild.get();
        continue;
      }
      T = next;
    }
    if (resume.empty()) return false;
    T = resume.back();
    resume.pop_back();
  }
}

bool TRegexTreeFlavored::ClassHasNestedClass(const TRegexTreeToken* ClassToken) const {
  if (!Has(faNestedClasses) || !ClassToken) return false;
  static constexpr TAspectSet4 kNested =
      AspectsOf<TAspectSet4>({faClass, faEmptyClass, faEmptyClassError, faNestedClass, faClassSubtraction,
                              faClassIntersectionOperator, faClassIntersection}) +
      AspectsFromTo<TAspectSet4>(faClassOperationOperand, faClassOperationUnion);
  // Looks at the direct children only, which is enough because a nested class is itself a child.
  // Invalid items count as well, so a nested class that was refused is still seen.
  for (const TRegexTreeToken* c = ClassToken->FirstChild.get(); c; c = c->Next.get())
    if ((c->TokenType == rttClassItem || c->TokenType == rttInvalid) && AspectIn(c->Aspect, kNested)) return true;
  return false;
}

// Tells whether anything from this token on leaves the engine a choice to come back to: an
// alternation, a variable quantifier or a call that is not atomic. It stops at the first one.
bool TRegexTreeFlavored::HasBacktrackingCall(const TRegexTreeToken* From) const {
  std::vector<const TRegexTreeToken*> resume;
  const TRegexTreeToken* t = From;
  while (t && t->IsCommentOrWhitespace()) t = t->NextSignificant();
  for (;;) {
    while (t) {
      const TRegexAspect a = t->Aspect;
      if (a == faAlternation || a == faEscapedAlternation || a == faLineBreakAlternation) return true;
      if (a.Kind == rakQuantifiers) {
        t = t->NextSignificant();
        continue;
      }
      // A second quantifier token tells how the first one behaves. For a+ there is none and for
      // a+? it is faLazy, and both can give back; for a++ it is another aspect, so neither the
      // repeat nor the contents of the token count. a{3} has equal limits and offers no choice by
      // itself.
      const TRegexTreeToken* q = t->Quantifier();
      const TRegexTreeToken* s = q ? q->Quantifier() : nullptr;
      const bool lazyOrNone = !s || s->Aspect == faLazy;
      if (q && q->RepeatMin != q->RepeatMax && lazyOrNone) return true;
      // With one quantifier the walk continues after it. With two it continues at the first, and
      // the quantifier branch above then steps over both.
      const TRegexTreeToken* next = (q && !s) ? q->NextSignificant() : t->NextSignificant();
      if (lazyOrNone) {
        if (AspectIn(a, kCalls)) {
          bool atomic = false, restores = false, stores = false;
          // Of the three results just atomic matters here; the others are filled in because the
          // function reports them together.
          RegexFlavorCallBehavior(Flavor, a.Index, atomic, restores, stores);
          if (!atomic) return true;
        } else if (t->IsGroupContainer() && a != faAtomicGroup && t->FirstChild) {
          resume.push_back(next);
          t = t->FirstChild.get();
          continue;
        }
      }
      t = next;
    }
    if (resume.empty()) return false;
    t = resume.back();
    resume.pop_back();
  }
}

bool TRegexTreeFlavored::CanRepeatZeroLength(const TRegexTreeToken* Token) const {
  // Only the first token of a list inside a parent gets an answer, so each list is judged once and
  // not again at its later tokens.
  if (!Token || !Token->Parent || Token->Prev) return false;
  if (!ListCanMatchZeroLength(Token)) return false;
  // Matching nothing is not enough by itself: the parent must also contain a capturing group, or
  // the list a lazy quantifier.
  return Token->Parent->ContainsCapturingGroup() || HasLazyQuantifier(Token);
}

// --- Replacement trees ---

TRegexTreeToken* TRegexTreeReplaceFlavored::NewRootToken() {
  return SetRootToken(std::make_unique<TRegexTreeTokenFlavored>());
}

// A replacement has no mode modifiers to look up, so the token is ignored. The answer depends on
// the replacement flavor alone and is never 0.
uint8_t TRegexTreeReplaceFlavored::CaseInsensitiveAt(const TRegexTreeToken*) const {
  return ReplaceFlavorHas(ReplaceFlavor, faReplaceCaseModeOne) ? 1 : 2;
}

}  // namespace vtq
