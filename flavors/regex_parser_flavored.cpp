// The flavored parser's frame (construction, the per-parse state), group
// tokens, mode modifiers, the caret, alternation, comments and callouts, and
// what a quantifier does in each flavor.
#include "flavors/regex_parser_flavored.h"

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavor_options.h"
#include "regex/regex_feature_sets.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// The union of two ranges, which depends on the order of the aspects: one inserted inside either
// range becomes an interval for IsInterval too.
constexpr TAspectSet3 kIntervals = AspectsFromTo<TAspectSet3>(faInterval, faIntervalAtMost) +
                                   AspectsFromTo<TAspectSet3>(faEscapedInterval, faEscapedIntervalAtMost);
constexpr TAspectSet6 kModifierTokens =
    AspectsOf<TAspectSet6>({faModeModifierAtStart, faGlobalModeModifier, faModeModifierAnywhere});
constexpr TAspectSet5 kBoundaryAnchors = AspectsOf<TAspectSet5>({faPosixWordStart, faPosixWordEnd});

bool IsInterval(const TRegexTreeToken* t) { return AspectIn(t->Aspect, kIntervals); }
// A container whose opening has been read but whose close has not. Null is accepted and gives
// false, unlike in IsInterval, which needs a token.
bool IsOpenContainer(const TRegexTreeToken* t) { return t && t->OpenLength > 0 && t->CloseLength == 0; }

}  // namespace

// The grammar is built in this body, after Extended is set and where virtual calls already reach
// this class; during the base constructor they would not.
TRegexParserFlavored::TRegexParserFlavored(bool Placeholders) : TRegexParser(Placeholders, TDeferGrammar{}) {
  Extended = true;
  BuildGrammar(Placeholders);
}

TRegexParserFlavored::~TRegexParserFlavored() = default;

bool TRegexParserFlavored::ExtraModeAt(const TRegexTreeToken* Token) const {
  return FlavoredTree()->ExtraModeAt(Token);
}

TRegexTreeToken* TRegexParserFlavored::AddTokenAt(int32_t Pos, uint8_t Type, TRegexAspect Aspect) {
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->TokenType = Type;
  t->Aspect = Aspect;
  return t;
}

// --- Per parse ---

void TRegexParserFlavored::Parse(TKVEditorData* ASource, int32_t FromOffset, int32_t ToOffset, TRegexTree* ATree) {
  // The switch belonged to the previous parse; an owner that set the option
  // itself since then (or uses other options now) keeps its own setting.
  if (ExplicitCaptureSwitched && ATree && ATree->Options.get() == ExplicitCaptureOptions)
    ATree->Options->ExplicitCapture = false;
  // Both fields are cleared before the base parse, because that parse may set them again through
  // RequestExplicitCaptureRestart.
  ExplicitCaptureSwitched = false;
  ExplicitCaptureOptions = nullptr;
  TRegexParser::Parse(ASource, FromOffset, ToOffset, ATree);
}

void TRegexParserFlavored::RequestExplicitCaptureRestart() {
  // An option that is already on asks for no restart. This is what ends the cycle: the repeated
  // parse meets the same named group with ExplicitCapture on and carries on.
  if (!Tree->Options || Tree->Options->ExplicitCapture) return;
  Tree->Options->ExplicitCapture = true;
  ExplicitCaptureSwitched = true;
  ExplicitCaptureOptions = Tree->Options.get();
  RestartRequested = true;
}

void TRegexParserFlavored::ResetState() {
  const TRegexTreeFlavored* tree = FlavoredTree();
  // Worked out afresh for every parse, since ApplyModeModifiers may have moved Flavor to a BRE or
  // ERE flavor during the last one.
  Flavor = FlavorForChoice(tree->Flavor, tree->FlavoredOptions().FlavorChoice);
  TRegexParser::ResetState();
  LowerSpan = false;
  UpperSpan = false;
  SpanReplaced = false;
  ConditionGroupPending = false;
  LateGroupCount = 0;
  // Nothing of a parse that ended early may reach the next one.
  LiteralRest = false;
  LookbehindSeen = false;
  IntersectionDeclined = false;
  CharTokenVerdict = ptvDefault;
  PendingHyphenIndex = faHyphenLastInClass.Index;
}

// --- Groups ---

void TRegexParserFlavored::OpenGroup(uint8_t Index, int32_t AOpenLength) {
  TRegexParser::OpenGroup(Index, AOpenLength);
  if (!Has(6, Index)) Tree->Current->TokenType = rttInvalid;
}

void TRegexParserFlavored::OpenGroupAt(uint8_t Index, int32_t Pos) {
  TRegexParser::OpenGroupAt(Index, Pos);
  // ApplyModeModifiers adds its letters through this method, so this test is also what marks a
  // mode letter the flavor lacks as invalid.
  if (!Has(6, Index)) Tree->Current->TokenType = rttInvalid;
}

void TRegexParserFlavored::OpenNamedGroup(TPatternMatcherState* State) {
  TRegexParser::OpenNamedGroup(State);
  // Where equal names do not share a number, the front entry of the duplicates is dropped and the
  // group is numbered on its own.
  if (!Has(faNamesShareNumbers) && !DuplicateNames.empty()) {
    DuplicateNames.erase(DuplicateNames.begin());
    NumberGroup(Tree->Current);
  }
}

bool TRegexParserFlavored::NumbersNamedGroupsLast(uint8_t Index) {
  return Has(faNamedGroupsNumberedLast) && TRegexParser::NumbersNamedGroupsLast(Index);
}

// True means that the current group has no content, not that this is an error. Having faEmptyGroup
// means the flavor refuses empty groups; the group's own aspect then moves to ReasonAspect.
bool TRegexParserFlavored::CheckEmptyGroup() {
  TRegexTreeToken* t = Tree->Current;
  if (t->HasContent()) return false;
  if (Has(faEmptyGroup)) {
    t->ReasonAspect = t->Aspect;
    t->Aspect = faEmptyGroup;
    t->TokenType = rttInvalid;
  }
  return true;
}

// Judges the name of the current group, with the first failing rule deciding. A group the flavor
// lacks is invalid whatever its name, and the duplicate rules come before the look at the
// characters.
void TRegexParserFlavored::CheckGroupName(const std::u16string& GroupName, bool Duplicate) {
  TRegexTreeToken* t = Tree->Current;
  if (t->Aspect.Kind != rakGroups || !Has(t->Aspect)) {
    t->TokenType = rttInvalid;
    return;
  }
  // With neither the option nor the letter J, nothing in the regex could permit the duplicate, so
  // it is invalid. Where one of them exists but is not in effect at this group, the next test
  // makes it merely incomplete.
  if (Duplicate && !Has(faNamedDuplicatesOption) && !Has(faModeLetterJ)) {
    t->TokenType = rttInvalid;
    t->ReasonAspect = faDuplicateGroupName;
    return;
  }
  if (Duplicate && !FlavoredTree()->NamedDuplicatesAt(t)) {
    t->TokenType = rttIncomplete;
    t->ReasonAspect = faDuplicateGroupName;
    return;
  }
  // Must stay ahead of the access to the first character.
  if (GroupName.empty()) return;
  const char16_t first = GroupName[0];
  if (first >= u'0' && first <= u'9') {
    bool number = true;
    for (char16_t c : GroupName) number = number && c >= u'0' && c <= u'9';
    // The name 12 is a number and 1a merely starts with a digit; a flavor can accept one and
    // refuse the other.
    const TRegexAspect refused = number ? faGroupNameNumber : faGroupNameDigitFirst;
    if (!Has(refused)) {
      t->ReasonAspect = t->Aspect;
      t->Aspect = refused;
      t->TokenType = rttInvalid;
    }
    return;
  }
  const uint8_t cat = UnicodeCategoryTable()[first];
  // The last comparison relies on the order of the category constants: every category from ugcPd
  // upward is refused as a first character.
  if (cat == ugcMn || cat == ugcMc || cat == ugcMe || cat == ugcNo || cat >= ugcPd) t->TokenType = rttIncomplete;
}

// The group-name checks need the name as written (an ill-formed one too)
// and whether it was known before this group; the rest of the action is the
// base one.
TPatternTokenVerdict TRegexParserFlavored::ParseNamedGroup(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const std::u16string name = Took(BadName) ? BadName->GetText() : Name->GetText();
  // Each alternative of a branch-reset group may reuse the names of the
  // alternatives before it where the flavor allows that.
  const bool duplicate = !(BranchReset && Has(faBranchResetSharedNames)) && KnownGroupName(name);
  const TPatternTokenVerdict v = TRegexParser::ParseNamedGroup(State);
  TRegexTreeToken* t = Tree->Current;
  if (t->TokenType != rttInvalid) {
    CheckGroupName(name, duplicate);
  } else if (t->Aspect.Kind == rakGroups && Has(t->Aspect)) {
    // An error the flavor does not make: a name the base refused, names that
    // differ between the alternatives of a branch reset, a group without a
    // name.
    t->TokenType = rttToken;
    if (t->Aspect == faGroupNameOtherChars || t->Aspect == faBranchResetNamesDiffer) {
      // For these two errors the base put its complaint in Aspect and the group's aspect in
      // ReasonAspect. The aspect has to be restored first, because CheckGroupName rejects a token
      // whose aspect is not a group of the flavor.
      t->Aspect = t->ReasonAspect;
      t->ReasonAspect = {};
      CheckGroupName(name, duplicate);
    }
  }
  // Asked last, when the token is complete; ptvAbort gives up this pass so that the parse can
  // start again.
  if (RestartForNamedGroups()) return ptvAbort;
  return v;
}

// --- Mode modifiers ---

TRegexAspect TRegexParserFlavored::ModeLetterAspect(char16_t C) const {
  // Case matters here: x and X are different letters. Where s, m or n has several meanings, the
  // special ones are tried first and the general one is returned even if the flavor lacks it,
  // leaving the refusal to OpenGroupAt.
  switch (C) {
    case u'-': return faModeLetterOff;
    case u'i': return faModeLetterI;
    case u'c': return faModeLetterTclC;
    case u's': return Has(faModeLetterTclS) ? faModeLetterTclS : faModeLetterS;
    case u'm':
      if (Has(faModeLetterMDotAll)) return faModeLetterMDotAll;
      return Has(faModeLetterTclM) ? faModeLetterTclM : faModeLetterM;
    case u'n': return Has(faModeLetterTclN) ? faModeLetterTclN : faModeLetterN;
    case u'p': return faModeLetterTclP;
    case u'w': return faModeLetterTclW;
    case u'x': return faModeLetterX;
    case u't': return faModeLetterTclT;
    case u'J': return faModeLetterJ;
    case u'U': return faModeLetterU;
    case u'd': return faModeLetterD;
    case u'b': return faModeLetterB;
    case u'e': return faModeLetterE;
    case u'q': return faModeLetterQ;
    case u'X': return faModeLetterExtraX;
    case u'^': return faModeLettersReset;
    default: return faUnknownModeLetter;
  }
}

void TRegexParserFlavored::ApplyModeModifiers() {
  ++ModeModifierCount;  // the parser's cached option lookups are stale now
  TRegexTreeToken* m = Tree->Current;
  const uint8_t kind = m->Aspect.Index;
  if (!Has(6, kind)) {
    // In strict mode a modifier in the middle of the regex is taken as a global one if the flavor
    // has those. Helpful mode reports it as invalid instead, and its letters are then not read.
    if (kind == faModeModifierAnywhere.Index && Has(faGlobalModeModifier) && !Helpful) {
      m->Aspect = faGlobalModeModifier;
      m->Depth = -1;
    } else {
      m->TokenType = rttInvalid;
      return;
    }
  }
  const int32_t stop = Modifiers->GetStop().Offset;
  PosKVEdit p = Source->PosAt(Modifiers->GetStart().Offset);
  bool first = true, toBRE = false, toERE = false;
  while (p.Offset < stop) {
    char16_t c = Source->NextChar(p);
    if (Has(faModeLettersAnyCase)) c = UnicodeLowerTable()[c];
    const TRegexAspect aspect = ModeLetterAspect(c);
    // NextChar has moved p past the letter, so the token added here ends right behind it and
    // becomes the current token.
    OpenGroupAt(aspect.Index, p.Offset);
    TRegexTreeToken* letter = Tree->Current;
    switch (aspect.Index) {
      case IndexOf<rakGroups>(faUnknownModeLetter):
        letter->TokenType = rttInvalid;
        letter->Char = c;
        break;
      case IndexOf<rakGroups>(faModeLetterB): toBRE = toBRE || Has(faModeLetterB); break;
      case IndexOf<rakGroups>(faModeLetterE): toERE = toERE || Has(faModeLetterE); break;
      case IndexOf<rakGroups>(faModeLetterQ):
        if (Has(faModeLetterQ)) LiteralRest = true;
        break;
      case IndexOf<rakGroups>(faModeLettersReset):
        // A reset is expected as the first letter, so the one in (?i^) is incomplete. An invalid
        // verdict from OpenGroupAt is kept.
        if (!first && letter->TokenType == rttToken) letter->TokenType = rttIncomplete;
        break;
      default: break;
    }
    first = false;
  }
  // The flavor changes after the loop so that the remaining letters are still judged by the flavor
  // the modifier was written in. If b and e both occur, b wins in either order.
  if (toBRE)
    Flavor = TclBREFlavorOf(Flavor);
  else if (toERE)
    Flavor = TclEREFlavorOf(Flavor);
}

// --- Simple operators ---

TPatternTokenVerdict TRegexParserFlavored::ParseCaret(TPatternMatcherState* State) {
  if (!Has(faCaret)) return ParseLiteral(State);
  if (Has(faBreAnchors)) {
    const TRegexTreeToken* cur = Tree->Current;
    // In such a flavor the caret is an anchor at the start of the regex, right after an opened
    // group or after an alternation operator. In a^b the current token is the literal a, so the
    // caret is literal too.
    const bool anchor = !cur || IsOpenContainer(cur) || AspectIn(cur->Aspect, RegexAlternationOperators);
    if (!anchor) return ParseLiteral(State);
  }
  return TRegexParser::ParseCaret(State);
}

TPatternTokenVerdict TRegexParserFlavored::ParseAlternation(TPatternMatcherState* State) {
  if (Has(faAlternation)) return TRegexParser::ParseAlternation(State);
  return ParseLiteral(State);
}

TPatternTokenVerdict TRegexParserFlavored::ParseComment(TPatternMatcherState* State) {
  // Without group syntax the text is no comment, so the action declines it before the base can add
  // a token.
  if (!Has(faGroup)) return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseComment(State);
  TRegexTreeToken* t = Tree->Current;
  if (t->Aspect.Kind != rakSpecial || !Has(t->Aspect)) t->TokenType = rttInvalid;
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseCallout(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseCallout(State);
  // A flavor with callouts accepts the token whatever verdict the base gave it.
  if (Has(faCallout)) Tree->Current->TokenType = rttToken;
  return v;
}

// --- Quantifiers ---

void TRegexParserFlavored::QuantifierAsLiteral() {
  // Turns the current quantifier into text. An escaped plus or question mark stays a token of its
  // own, with the bare character in Char; any other loses its aspect and repeat counts and is
  // merged with the literals around it.
  TRegexTreeToken* q = Tree->Current;
  if (q->Aspect == faEscapedPlus || q->Aspect == faEscapedQuestionMark) {
    q->Char = q->Aspect == faEscapedPlus ? u'+' : u'?';
    q->TokenType = rttToken;
    q->Aspect = faEscapedLiteral;
    q->ReasonAspect = {};
    return;
  }
  q->Aspect = {};
  q->ReasonAspect = {};
  q->RepeatMin = q->RepeatMax = 0;
  q->MergeLiterals(*Tree, *Source);
}

// X is the aspect of a flavor that really repeats the anchor, Y that of one that reads the
// quantifier as text, which is applied in strict mode and not to intervals. If no branch applies,
// the token stays incomplete as the base left it.
void TRegexParserFlavored::AcceptQuantifiedAnchor(TRegexAspect X, TRegexAspect Y) {
  TRegexTreeToken* q = Tree->Current;
  const bool interval = IsInterval(q);
  if (Has(X)) {
    q->TokenType = rttToken;
  } else if (Helpful) {
    return;
  } else if (Has(Y) && !interval) {
    QuantifierAsLiteral();
  } else if (Has(faIntervalAfterQuantifierSeparate) && interval) {
    q->TokenType = rttToken;
    q->Aspect = faIntervalAfterQuantifierSeparate;
  }
}

// Kept whole: the numbered steps are the quantifier rules in their order; each step
// reads the target and verdict the ones before it settled.
void TRegexParserFlavored::AddQuantifier(uint8_t Index, int32_t Min, int32_t Max, int32_t Pos,
                                         TRegexTreeToken* Target) {
  // 1. The target.
  TRegexTreeToken* target = Target ? Target : Tree->LastSignificantToken(false);
  bool skippedModifier = false;
  // Directly after an opening parenthesis, as in (*a), there is nothing to repeat.
  if (target && IsOpenContainer(target) && target == Tree->Current) {
    target = nullptr;
  } else if (target && Has(faQuantifierAfterModifier) && AspectIn(target->Aspect, kModifierTokens)) {
    skippedModifier = true;
    // Steps back over a run of modifiers: in a(?i)* the star gets a as its target. With nothing
    // before the modifiers, the target stays the modifier.
    TRegexTreeToken* t = target->PrevSignificant();
    while (t && AspectIn(t->Aspect, kModifierTokens)) t = t->PrevSignificant();
    if (t) target = t;
  }
  // 2. A dollar that is an anchor only at the end is literal before a quantifier.
  if (target && Has(faBreAnchors) && target->Aspect == faDollar) {
    // Done before the base call, so that the base sees a literal to repeat instead of an anchor to
    // refuse.
    target->Aspect = {};
    target->MergeLiterals(*Tree, *Source);
  }
  // 3. The base operation.
  TRegexParser::AddQuantifier(Index, Min, Max, Pos, target);
  TRegexTreeToken* q = Tree->Current;
  // Perl 5.18 on reads an interval whose maximum is below its minimum as one
  // that cannot match (with a warning) instead of refusing the regex.
  if (q->TokenType == rttIncomplete && !q->Text.empty() && target &&
      (Flavor == rfPerl518 || Flavor == rfPerl520 || Flavor == rfPerl522)) {
    // Now counted as accepted, an interval such as a{3,2} goes on to the rules of step 5.
    q->TokenType = rttToken;
    q->Text.clear();
  }
  if (q->TokenType == rttIncomplete) {
    // 4. A quantifier the base could not apply. Perl reads an interval that
    // follows nothing (at the start of an alternative) as literal text.
    if (q->Text.empty() && IsInterval(q) && (!target || q->StartsAlternative()) && Flavor >= rfPerl508 &&
        Flavor <= rfPerl522 && Has(faLiteralOpenBrace)) {
      QuantifierAsLiteral();
    } else if (q->Text.empty()) {
      const TRegexAspect reason = q->ReasonAspect;
      const bool interval = IsInterval(q);
      if (reason == faQuantifierAfterBoundary) {
        if (Has(faQuantifierAfterPosixBoundary) && target && AspectIn(target->Aspect, kBoundaryAnchors)) {
          q->ReasonAspect = faQuantifierAfterPosixBoundary;
          if (!Helpful) q->TokenType = rttToken;
        } else {
          AcceptQuantifiedAnchor(faQuantifierAfterBoundary, faQuantifierAfterBoundaryAccepted);
        }
      } else if (reason == faQuantifierAfterAnchor) {
        AcceptQuantifiedAnchor(faQuantifierAfterAnchor, faQuantifierAfterAnchorAccepted);
      } else if (reason == faQuantifierAfterDollar) {
        AcceptQuantifiedAnchor(faQuantifierAfterDollar, faQuantifierAfterAnchorAccepted);
      } else if (reason == faQuantifierAfterQuantifier) {
        if (q->Aspect == faStar && Has(faStarAfterQuantifier)) {
          q->ReasonAspect = {};
          // The second star of a+* is an error in a flavor without faStarAfterQuantifierAllowed,
          // but after an interval, as in a{2}*, it is accepted.
          if (!Has(faStarAfterQuantifierAllowed) && !IsInterval(target)) {
            q->TokenType = rttInvalid;
            q->Aspect = faStarAfterQuantifierAllowed;
          } else {
            q->TokenType = rttToken;
          }
        } else if (interval) {
          if (Has(faIntervalAfterQuantifier)) {
            q->TokenType = rttToken;
            q->ReasonAspect = {};
          } else if (!Helpful && Has(faIntervalAfterQuantifierSeparate)) {
            q->TokenType = rttToken;
            q->Aspect = faIntervalAfterQuantifierSeparate;
            q->ReasonAspect = {};
          }
        } else if (Has(faQuantifierAfterQuantifier)) {
          q->TokenType = rttToken;
          q->ReasonAspect = {};
          TRegexTreeToken* before = q->PrevSignificant();
          // Here the error belongs to the earlier token: in a*+ the plus is accepted and the star
          // before it becomes invalid.
          if (!Has(faStarAfterQuantifierAllowed) && before && before->TokenType == rttToken &&
              before->Aspect == faStar) {
            before->TokenType = rttInvalid;
            before->Aspect = faStarAfterQuantifierAllowed;
          }
        }
        if (q->TokenType == rttToken && target) {
          // A quantifier stacked on an incomplete one stays incomplete. If the target is a lazy or
          // possessive suffix, the quantifier that counts is the one before the suffix.
          const TRegexTreeToken* suffixOf = target->PrevSignificant();
          const bool suffix = target->Aspect == faLazy || target->Aspect == faPossessive;
          if (target->TokenType == rttIncomplete || (suffix && suffixOf && suffixOf->TokenType == rttIncomplete))
            q->TokenType = rttIncomplete;
        }
      } else if (reason == faQuantifierAfterLookaround) {
        if (Has(faQuantifierAfterLookaround)) {
          q->TokenType = rttToken;
        } else {
          for (TRegexAspect r : {faQuantifierIgnored, faQuantifierIgnoredSecond}) {
            if (!Has(r)) continue;
            q->ReasonAspect = r;
            // Helpful mode still reports a quantifier that allows zero repeats: (?=a)* stays
            // incomplete, while (?=a)+ with Min 1 is accepted.
            if (!Helpful || Min > 0) q->TokenType = rttToken;
            break;
          }
        }
      } else if (reason == faQuantifierAfterDefine) {
        if (!Helpful && Has(faQuantifierAfterDefine)) q->TokenType = rttToken;
      } else if (interval) {
        if (!Helpful && Has(faIntervalAfterQuantifierSeparate)) {
          q->TokenType = rttToken;
          q->Aspect = faIntervalAfterQuantifierSeparate;
        }
      } else if (Has(faLeadingQuantifierLiteral) && q->StartsAlternative()) {
        const TRegexTreeToken* before = q->PrevSignificant();
        // At the top level or after an alternation operator, as in *a and a|*b, the first bit is
        // enough. Directly after an opening parenthesis, as in (*a), the flavor must also have
        // faLeadingQuantifierInGroupLiteral.
        if (Has(faLeadingQuantifierInGroupLiteral) || !q->Parent || (before && before->IsAlternationOperator()))
          QuantifierAsLiteral();
      }
    }
  } else if (target) {
    // 5. Rules for a quantifier the base accepted.
    auto invalidWith = [q](TRegexAspect aspect) {
      // The quantifier's own aspect is saved as the reason before the error replaces it.
      q->ReasonAspect = q->Aspect;
      q->Aspect = aspect;
      q->TokenType = rttInvalid;
    };
    const TRegexAspect a = target->Aspect;
    // Min 0 covers ?, * and intervals from 0 after a backreference. Either bit triggers the rule,
    // but the token is marked with faOptionalBackref in both cases.
    if ((Has(faOptionalBackref) || Has(faOptionalBackrefError)) && Min == 0 && AspectIn(a, RegexBackrefs)) {
      invalidWith(faOptionalBackref);
    } else if (Has(faVariableQuantifierOnEmptyGroup) && Min != Max && AspectIn(a, RegexGroupContainers) &&
               target->FirstChild && FlavoredTree()->CanRepeatZeroLength(target->FirstChild.get())) {
      // Only differing bounds get here: the plus of (a*)+ has Min 1 and no maximum, whereas {2}
      // has Min and Max 2 and is not tested.
      invalidWith(faVariableQuantifierOnEmptyGroup);
    } else {
      if (!AspectIn(a, RegexNeverMatchingRefs) && Min != Max && Has(faLookbehind) &&
          (!Has(faLookbehindBounded) || Has(faLookbehindVariable) || (Max < 0 && !Has(faLookbehindUnbounded)))) {
        // Selects the length to blame: a negative Max means no maximum, so a* gives the unbounded
        // aspect, while a{1,3} gives the bounded one, or the variable one if the flavor has it.
        const uint8_t length = Max < 0                      ? faLookbehindUnbounded.Index
                               : !Has(faLookbehindVariable) ? faLookbehindBounded.Index
                                                            : faLookbehindVariable.Index;
        // The nearest enclosing lookbehind becomes invalid and ends the walk. Capturing groups
        // passed on the way record the length, even if no lookbehind encloses them.
        for (TRegexTreeToken* p = q->Parent; p; p = p->Parent) {
          if (AspectIn(p->Aspect, RegexLookbehinds)) {
            p->Aspect = {rakGroups, length};
            p->TokenType = rttInvalid;
            break;
          }
          if (AspectIn(p->Aspect, RegexCapturingGroups))
            if (auto* g = dynamic_cast<TRegexTreeTokenFlavored*>(p)) g->LookbehindLengthAspect = length;
        }
      }
      // An exact single repeat is exempt, and the rule needs a flavor with at least one of the
      // four named-call syntaxes. It runs whether or not the lookbehind rule above applied.
      if (!Has(faQuantifiedNamedCall) &&
          Has(faNamedCallAmpersand) + Has(faNamedCallPython) + Has(faNamedCallAngle) + Has(faNamedCallQuote) > 0 &&
          !(Min == 1 && Max == 1) && (AspectIn(a, RegexGroupContainers) || a.Kind == rakGroups) &&
          TRegexTreeTokenFlavored::ContainsNamedCall(target))
        invalidWith(faQuantifiedNamedCall);
      if (Has(faQuoteStart) && a == faQuoteEnd) target->Aspect = faQuoteStart;
    }
  }
  // 6. The quantifier repeats the token before a mode modifier.
  if (skippedModifier && q->ReasonAspect == TRegexAspect{}) q->ReasonAspect = faQuantifierAfterModifier;
}

void TRegexParserFlavored::CheckQuantifierSuffix() {
  TRegexTreeToken* s = Tree->Current;
  // Prev rather than PrevSignificant, because the comment or whitespace itself is wanted. It gets
  // the aspect in every flavor but is invalid only where the flavor lacks it.
  if (TRegexTreeToken* before = s->Prev; before && before->IsCommentOrWhitespace()) {
    before->Aspect = faCommentBeforeQuantifierSuffix;
    if (!Has(faCommentBeforeQuantifierSuffix)) before->TokenType = rttInvalid;
  }
  if ((Has(faQuantifierAfterQuantifier) || Has(faStarAfterQuantifier)) && !Has(faStarAfterQuantifierAllowed)) {
    // Takes back a mark made by AddQuantifier: the star of a+* was invalid when read, but with a
    // suffix behind it, as in a+*?, it becomes a valid plain star again.
    TRegexTreeToken* star = s->PrevSignificant();
    if (star && star->Aspect == faStarAfterQuantifierAllowed) {
      star->TokenType = rttToken;
      star->Aspect = faStar;
    }
  }
}

}  // namespace vtq
