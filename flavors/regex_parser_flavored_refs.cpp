// Backreferences, subroutine calls and whole-regex recursion in each
// flavor: which forms are syntax at all, escaped digits that are no
// reference, references to groups defined later or around them, references
// inside lookbehind and references to group 0.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Backreferences by relative number.
constexpr TAspectSet6 kRelativeRefs =
    AspectsFromTo<TAspectSet6>(faRelativeBackrefAngle, faRelativeBackrefPython) +
    AspectsOf<TAspectSet6>({faLevelRelativeBackrefAngle, faLevelRelativeBackrefQuote});
// Calls whose target is not looked up when they are read: "(?0)", "(?-1)", "(?+1)".
constexpr TAspectSet6 kCallsChecked = AspectsOf<TAspectSet6>({faRecursionZero, faCallBackward, faCallForward});
// Recursion of the whole regex and calls counted backwards or forwards.
constexpr TAspectSet6 kNoTargetCheck = AspectsFromTo<TAspectSet6>(faRecursion, faRecursionQuote) +
                                       AspectsFromTo<TAspectSet6>(faCallBackward, faCallForwardQuote);

// A lookbehind counts only while its token is still valid under one of the two plain aspects. Once
// a length rule has marked one as invalid and changed its aspect, a search that uses this test
// passes over it and goes on outwards.
bool IsValidLookbehind(const TRegexTreeToken* t) {
  return t->TokenType == rttToken && (t->Aspect == faLookbehind || t->Aspect == faNegativeLookbehind);
}

// The old aspect must be saved before it is overwritten, because it records how the token was
// written: a \2 refused as a forward reference ends with Aspect faForwardBackref and ReasonAspect
// faBackref. One step is kept, so marking a token twice loses the written form.
void MarkWith(TRegexTreeToken* T, TRegexAspect Aspect, uint8_t Type) {
  T->ReasonAspect = T->Aspect;
  T->Aspect = Aspect;
  T->TokenType = Type;
}

}  // namespace

// An ill-formed name (Aspect) that the flavor accepts takes back the
// aspect it was written with; a valid token of a form the flavor lacks
// becomes invalid. True when the token is valid and its target is to be
// checked.
bool TRegexParserFlavored::AcceptWrittenName(TRegexTreeToken* T, TRegexAspect Aspect) {
  // Needs ReasonAspect to hold the written form at this point. The restored aspect still goes
  // through the capability test below, so an accepted name in a form that the flavor lacks becomes
  // invalid all the same.
  if (T->Aspect == Aspect && Has(Aspect)) {
    T->TokenType = rttToken;
    T->Aspect = T->ReasonAspect;
    T->ReasonAspect = {};
  }
  if (T->TokenType != rttToken) return false;
  if (Has(T->Aspect)) return true;
  T->TokenType = rttInvalid;
  return false;
}

void TRegexParserFlavored::AddInvalidToken(TRegexAspect Aspect, int32_t Pos) {
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->TokenType = rttInvalid;
  t->Aspect = Aspect;
  RangeToHyphen(t->PrevSignificant(), faClassRange.Index);
}

// Where the flavor has no single-digit backreference, the digit becomes either an escaped literal
// or an invalid token. Helpful mode goes straight to the invalid token, so there even a digit that
// the flavor would read as a literal is reported as faBackref.
TPatternTokenVerdict TRegexParserFlavored::ParseBackrefDigit(TPatternMatcherState* State) {
  if (Has(faBackref)) return TRegexParser::ParseBackrefDigit(State);
  const int32_t end = MatchEnd(State);
  if (Helpful) {
    AddInvalidToken(faBackref, end);
    return ptvAccept;
  }
  const char16_t d = Number->FirstChar();
  // \7 asks for faEscapedOctalDigit and \8 for faEscapedDigitEightNine, so a flavor can accept one
  // kind of digit and refuse the other. An accepted \8 becomes a token whose Char is the digit 8.
  const TRegexAspect k = d <= u'7' ? faEscapedOctalDigit : faEscapedDigitEightNine;
  if (Has(k)) {
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttToken;
    t->Aspect = k;
    t->Char = d;
  } else {
    AddInvalidToken(faBackref, end);
  }
  return ptvAccept;
}

// Handles the digits after the first one of the reference in Tree->Current. The rules run again
// after each step, because a longer number names another group: \1 can be good where \12 is not.
TPatternTokenVerdict TRegexParserFlavored::ParseBackrefNextDigit(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  auto checks = [this]() {
    TRegexTreeToken* t = Tree->Current;
    if (CheckBackrefInLookbehind(t)) CheckBackreference(t);
  };
  // LastPos moves to the end of each digit added below. A visit at or before it must not add the
  // same digit a second time, so it just runs the rules.
  if (State->Repeat == 0 || end <= LastPos) {
    checks();
    return ptvDefault;
  }
  // Here the reference stays at one digit: \12 is \1 followed by a literal 2. The rules have to
  // run before ParseLiteral, while Tree->Current is still the reference.
  if (!Has(faBackrefDigits) && Has(faBackrefDigitIfGroupExists)) {
    checks();
    return ParseLiteral(State);
  }
  TRegexTreeToken* cur = Tree->Current;
  // The digit is taken without asking whether the longer number has a group if the flavor sets no
  // such condition, or if the number so far is already above GroupCount and the flavor has
  // faBackrefDigitsOctal. With 1 read and 2 next, the number becomes 1 * 10 + 2 = 12. In the
  // remaining case the base method decides.
  if (!Has(faBackrefDigitIfGroupExists) || (cur->GroupNumber > Tree->GroupCount && Has(faBackrefDigitsOctal))) {
    cur->Aspect = faBackrefDigits;
    cur->GroupNumber = cur->GroupNumber * 10 + (CharBefore(end) - u'0');
    // A flavor without references of several digits still gets the whole number in one token,
    // which is then invalid.
    if (!Has(faBackrefDigits)) cur->TokenType = rttInvalid;
    cur->EndPos = end;
    LastPos = end;
    checks();
    return ptvDefault;
  }
  const TPatternTokenVerdict v = TRegexParser::ParseBackrefNextDigit(State);
  checks();
  return v;
}

// The tests that return ptvFail come before the base method, because that method leaves a token in
// Tree->Current. A form that is no syntax in this flavor has to fail without one.
TPatternTokenVerdict TRegexParserFlavored::ParseBackreference(TPatternMatcherState* State) {
  const auto* d = static_cast<TParseBackref*>(State->Token->Data);
  const uint8_t n = d->NumberIndex, m = d->NameIndex;
  const bool signed_ = Took(Sign), named = Took(Name), bad = Took(BadName), digits = Took(Number);
  if (!Has(faGroup) && m == faNamedBackrefPython.Index) return ptvFail;
  // \g and \k forms that the flavor lacks fail here unless it treats a bad \g or \k as an error.
  // Braces are an exception: where a literal { is not allowed, \g{-1} goes on and ends as an
  // invalid token. \g{3} still fails if the flavor has exact intervals, since {3} can then be a
  // quantifier.
  if (!Helpful && !Has(6, m) && !Has(6, n) &&
      ((m == faNamedBackrefG.Index && !Has(faGEscapeError)) ||
       ((m == faNamedBackrefAngle.Index || m == faNamedBackrefQuote.Index || m == faNamedBackrefBraces.Index) &&
        !Has(faKEscapeError))) &&
      !((n == faBackrefBracesNumber.Index || n == faBackrefGBracesNumber.Index) && !Has(faLiteralOpenBrace) &&
        !(digits && !signed_ && !named && Has(faIntervalExact))))
    return ptvFail;
  // Under this rule just a plain name or an unsigned number between the delimiters goes on;
  // \k<-1>, an empty \k<> and an ill-formed name fail.
  if (Has(faKEscapeError) && !Has(faKEscapeErrorSecondRule) && !Helpful &&
      (m == faNamedBackrefAngle.Index || m == faNamedBackrefQuote.Index) && (signed_ || bad || (!named && !digits)))
    return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseBackreference(State);
  TRegexTreeToken* t = Tree->Current;
  // A reference to group 0 is settled here because CheckBackreference would not see it as missing:
  // 0 is not above GroupCount. faBackrefZeroNeverMatches wins if the flavor has both capabilities.
  if ((Has(faBackrefZeroNeverMatches) || Has(faBackrefZeroEmpty)) && AspectIn(t->Aspect, RegexNumberedBackrefs) &&
      t->GroupNumber == 0 && t->GroupName.empty()) {
    MarkWith(t, Has(faBackrefZeroNeverMatches) ? faBackrefZeroNeverMatches : faBackrefZeroEmpty,
             Helpful ? rttInvalid : rttToken);
    return v;
  }
  // The order of the tests counts, since the first two also change the token. Relative references
  // go through the lookbehind test but skip CheckBackreference, which compares absolute numbers
  // and names.
  if (AcceptWrittenName(t, faBadBackrefName) && CheckBackrefInLookbehind(t) && !AspectIn(t->Aspect, kRelativeRefs))
    CheckBackreference(t);
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseNamedReference(TPatternMatcherState* State) {
  const auto* d = static_cast<TParseCall*>(State->Token->Data);
  const uint8_t e = d->NameIndex, b = d->NumberIndex;
  if (!Has(faGroup) && (e == faNamedCallAmpersand.Index || e == faNamedCallPython.Index)) return ptvFail;
  // Where the flavor has no error rule for \g, an unsupported \g<name> is no call and fails before
  // the base method can add a token.
  if (!Helpful && !Has(6, e) && !Has(6, b) && (e == faNamedCallAngle.Index || e == faNamedCallQuote.Index) &&
      !Has(faGEscapeError))
    return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseNamedReference(State);
  TRegexTreeToken* t = Tree->Current;
  if (AcceptWrittenName(t, faBadCallName) && !AspectIn(t->Aspect, kNoTargetCheck)) CheckCallTarget(t);
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseSubroutineCall(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseSubroutineCall(State);
  TRegexTreeToken* t = Tree->Current;
  // A call that the flavor lacks becomes invalid and gets no target check. A token that the base
  // method did not leave valid skips that check as well.
  if (t->Aspect.Kind == rakGroups && !Has(t->Aspect))
    t->TokenType = rttInvalid;
  else if (t->TokenType == rttToken && !AspectIn(t->Aspect, kCallsChecked))
    CheckCallTarget(t);
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseRecursion(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseRecursion(State);
  // Recursion calls the whole regex, so there is no target to look up and the capability alone
  // decides.
  if (!Has(faRecursion)) Tree->Current->TokenType = rttInvalid;
  return v;
}

// Returns false once it has given the token another aspect, and the callers then skip
// CheckBackreference. True means that the reference is left as written and its group still has to
// be checked.
bool TRegexParserFlavored::CheckBackrefInLookbehind(TRegexTreeToken* T) {
  // Where groups inside lookahead do not capture (Tcl and PostgreSQL), the
  // engine refuses a backreference at the lookahead's own level as well (in
  // a group inside the lookahead it is read).
  if (Has(faGroupInLookahead) && T->TokenType == rttToken && T->Parent &&
      (T->Parent->Aspect == faLookahead || T->Parent->Aspect == faNegativeLookahead)) {
    MarkWith(T, faBackrefInLookahead, rttInvalid);
    return false;
  }
  bool lookbehind = Has(faNegativeLookbehindInLookbehind) || Has(faLookbehindInLookbehind);
  // One lookbehind capability of any kind is enough for the rule to apply; a flavor with none
  // leaves the reference alone.
  for (uint8_t i = kLookbehindAspectFirst; i <= kLookbehindAspectLast && !lookbehind; ++i) lookbehind = Has(6, i);
  if (!lookbehind || (Has(faBackrefInLookbehind) && !Has(faBackrefInLookbehindAccepted)) || !T->IsInLookbehind())
    return true;
  T->ReasonAspect = T->Aspect;
  // An accepted reference stays valid outside helpful mode, yet false is returned for it too, so
  // the group rules do not run on it.
  if (Has(faBackrefInLookbehindAccepted)) {
    T->Aspect = faBackrefInLookbehindAccepted;
    if (Helpful) T->TokenType = rttInvalid;
  } else {
    T->Aspect = faBackrefInLookbehind;
    T->TokenType = rttInvalid;
  }
  return false;
}

// Kept whole: the reference rules in their order, each able to end the check;
// the lookbehind rules are one lambda used for numbered and named references.
void TRegexParserFlavored::CheckBackreference(TRegexTreeToken* T) {
  // The two lookbehind rules, for the group G the reference names.
  auto lookbehindRules = [this, T](auto&& Find, TRegexTreeToken* Group) {
    // Covers a reference to a group inside a lookbehind that is also around the reference, as in
    // (?<=(a)\1). The walk does not stop at the nearest lookbehind, since the group may sit in an
    // outer one.
    if (Has(faBackrefInLookbehind) && !Has(faBackrefInOwnLookbehindError)) {
      for (TRegexTreeToken* p = T->Parent; p; p = p->Parent)
        if (AspectIn(p->Aspect, RegexLookbehinds) && Find(p)) {
          MarkWith(T, faBackrefInOwnLookbehindError, rttInvalid);
          return true;
        }
    }
    // This rule marks the lookbehind, not the reference. If group 1 is stored as
    // faLookbehindUnbounded, the nearest valid lookbehind around \1 takes that aspect and becomes
    // invalid. The result stays false, so the remaining rules still run on the reference. A null
    // Group fails the cast and changes nothing.
    if (Has(faBackrefInLookbehind) && !Has(faLookbehindUnbounded)) {
      for (TRegexTreeToken* p = T->Parent; p; p = p->Parent) {
        if (!IsValidLookbehind(p)) continue;
        if (auto* g = dynamic_cast<TRegexTreeTokenFlavored*>(Group))
          if (g->LookbehindLengthAspect >= faLookbehindAlternatives.Index &&
              g->LookbehindLengthAspect <= faLookbehindUnbounded.Index) {
            p->Aspect = {rakGroups, g->LookbehindLengthAspect};
            p->TokenType = rttInvalid;
          }
        break;
      }
    }
    return false;
  };
  if (T->GroupName.empty()) {
    const int32_t n = T->GroupNumber;
    // 1. A number that names a named group.
    if (!Has(faNamedGroupByNumber) && n <= Tree->GroupCount) {
      const TRegexTreeToken* g = Tree->GroupByNumber(n);
      if (g && !g->GroupName.empty()) {
        MarkWith(T, faNamedGroupByNumber, rttInvalid);
        return;
      }
    }
    // 2. Forward references and references inside their group.
    const bool d3 = T->Aspect == faBackref, d4 = T->Aspect == faBackrefDigits;
    // A flavor that accepts both forward references and references inside their group has nothing
    // left to check, unless a digit rule singles out this written form. This return also passes by
    // the lookbehind rules.
    if (!(!(Has(faBackrefInsideGroup) && Has(faForwardBackref)) ||
          (d3 && Has(faBackrefDigitOctal) && (Has(faForwardBackref) || Has(faForwardBackrefAccepted))) ||
          (d4 && !Has(faBackrefDigitsRule))))
      return;
    // Groups waiting in NamedLast count as present although they are not part of GroupCount: with
    // GroupCount 2 and one group in NamedLast, \3 is known and \4 is a forward reference.
    if (n > Tree->GroupCount + int32_t(NamedLast.size())) {
      if (!Has(faForwardBackref) || (d3 && Has(faBackrefDigitOctal)) || (d4 && !Has(faBackrefDigitsRule))) {
        if (Has(faForwardBackrefAccepted) && !Helpful)
          MarkWith(T, faForwardBackrefAccepted, rttToken);
        else
          MarkWith(T, faForwardBackref, rttInvalid);
      }
      return;
    }
    if (lookbehindRules([n](TRegexTreeToken* from) { return from->FindGroupByNumber(n); }, Tree->GroupByNumber(n)))
      return;
    // In (a\1) the walk up from the reference meets group 1 itself, which is still open. The empty
    // reading is preferred if the flavor has both capabilities, and helpful mode reports the
    // reference instead.
    if (!Has(faBackrefInsideGroup)) {
      for (TRegexTreeToken* p = T->Parent; p; p = p->Parent)
        if (AspectIn(p->Aspect, RegexCapturingGroups) && p->GroupNumber == n) {
          if (!Helpful && Has(faBackrefInsideGroupEmpty))
            MarkWith(T, faBackrefInsideGroupEmpty, rttToken);
          else if (!Helpful && Has(faBackrefInsideGroupNeverMatches))
            MarkWith(T, faBackrefInsideGroupNeverMatches, rttToken);
          else
            MarkWith(T, faBackrefInsideGroup, rttInvalid);
          return;
        }
    }
    return;
  }
  // 3. Named references.
  if (Has(faNamedRefInsideGroup) && Has(faForwardNamedRef)) return;
  const std::u16string name = T->GroupName;
  if (!KnownGroupName(name)) {
    if (!Has(faForwardNamedRef)) {
      if (Has(faForwardNamedRefAccepted) && !Helpful)
        MarkWith(T, faForwardNamedRefAccepted, rttToken);
      else
        MarkWith(T, faForwardNamedRef, rttInvalid);
    }
    return;
  }
  if (lookbehindRules([&name](TRegexTreeToken* from) { return from->FindGroupByName(name); },
                      Tree->GroupByName(name)))
    return;
  if (Has(faNamedRefInsideGroup)) return;
  // Climbs from the reference towards the root. With faNamedRefAllOfName, a group of the same name
  // earlier in the same list is enough, and it is looked for before the enclosing group is tested:
  // in (?<n>(?<n>a)\k<n>) the inner group makes the reference good.
  for (const TRegexTreeToken* level = T; level; level = level->Parent) {
    if (Has(faNamedRefAllOfName))
      for (const TRegexTreeToken* s = level->Prev; s; s = s->Prev)
        if (AspectIn(s->Aspect, RegexCapturingGroups) && s->GroupName == name) return;
    const TRegexTreeToken* p = level->Parent;
    if (p && AspectIn(p->Aspect, RegexCapturingGroups) && p->GroupName == name) {
      if (!Helpful && Has(faNamedRefInsideGroupEmpty))
        MarkWith(T, faNamedRefInsideGroupEmpty, rttToken);
      else if (!Helpful && Has(faNamedRefInsideGroupNeverMatches))
        MarkWith(T, faNamedRefInsideGroupNeverMatches, rttToken);
      else
        MarkWith(T, faNamedRefInsideGroup, rttInvalid);
      return;
    }
  }
}

// A call needs its group to be present already unless the flavor accepts calls ahead of it: with
// one group so far, (?2) is marked faCallBeforeGroup. There is no separate test for a call inside
// the group it names.
void TRegexParserFlavored::CheckCallTarget(TRegexTreeToken* T) {
  if (!T->GroupName.empty()) {
    if (Has(faNamedCallBeforeGroup) || KnownGroupName(T->GroupName)) return;
    MarkWith(T, faNamedCallBeforeGroup, rttInvalid);
    return;
  }
  if (Has(faCallBeforeGroup) || T->GroupNumber <= Tree->GroupCount) return;
  MarkWith(T, faCallBeforeGroup, rttInvalid);
}

}  // namespace vtq
