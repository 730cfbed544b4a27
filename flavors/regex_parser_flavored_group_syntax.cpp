// What depends on where a group stands: groups that do not capture inside
// lookaround or as the condition of a conditional, lookaround inside
// lookbehind, the fixed length of lookbehind, balancing-group names, the
// restart for named groups in flavors without explicit capture, and the
// mode letter that makes the rest of the regex literal.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Group tokens that match no characters: references that never match or
// match the empty string, lookaround and mode letters.
constexpr TAspectSet6 kZeroLength =
    RegexNeverMatchingRefs + RegexEmptyRefs + RegexLookbehinds +
    AspectsOf<TAspectSet6>({faLookahead, faNegativeLookahead, faLookaheadInLookbehind}) + RegexModeLetters;

// Holds only while the token is still rttToken. CheckLookbehindLength replaces aspect and type
// when it refuses a lookbehind, so a refused one no longer counts here.
bool IsValidLookbehind(const TRegexTreeToken* t) {
  return t->TokenType == rttToken && (t->Aspect == faLookbehind || t->Aspect == faNegativeLookbehind);
}

uint8_t LengthAspect(const TRegexTreeToken* t) {
  const auto* f = dynamic_cast<const TRegexTreeTokenFlavored*>(t);
  return f ? f->LookbehindLengthAspect : 0;
}

}  // namespace

// --- Simple actions ---

#define VTQ_NEEDS_GROUPS(method)                                                   \
  TPatternTokenVerdict TRegexParserFlavored::method(TPatternMatcherState* State) { \
    if (!Has(faGroup)) return ptvFail;                                             \
    return TRegexParser::method(State);                                            \
  }
// Without faGroup each of these handlers fails before the base class can add a token, so the text
// is left for another reading.
VTQ_NEEDS_GROUPS(ParseInvalidGroup)
VTQ_NEEDS_GROUPS(ParseNonCapturingGroup)
VTQ_NEEDS_GROUPS(ParseAtomicGroup)
VTQ_NEEDS_GROUPS(ParseBranchReset)
VTQ_NEEDS_GROUPS(ParseModeSpan)
#undef VTQ_NEEDS_GROUPS

// --- Capturing groups ---

TPatternTokenVerdict TRegexParserFlavored::ParseGroupOpen(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const int32_t end = MatchEnd(State);
  // The position is used once: it is cleared here so that a later group cannot match it. The base
  // class is bypassed on this path, so LastPos has to be moved past the "(" by hand.
  if (ImplicitLookaheadAt >= 0 && ImplicitLookaheadAt == LastPos) {
    // The "(" right after "(?" of an expression condition.
    ImplicitLookaheadAt = -1;
    OpenGroup(faLookahead.Index, end - LastPos);
    LastPos = end;
    return ptvDefault;
  }
  // Any other opening group drops the remembered position, so it cannot go stale.
  ImplicitLookaheadAt = -1;
  const TPatternTokenVerdict v = TRegexParser::ParseGroupOpen(State);
  TRegexTreeToken* t = Tree->Current;
  uint8_t index = 0;
  // The flag belongs to the next group opened and is consumed by it. Groups without the flag are
  // changed only if LookaroundGroupAspect supplies an index for them; otherwise the base class
  // result stands.
  if (ConditionGroupPending) {
    ConditionGroupPending = false;
    ++LateGroupCount;
    index = 150;
  } else if (!TRegexTreeTokenFlavored::LookaroundGroupAspect(t, Flavor, index)) {
    return v;
  }
  // The aspect from the base class is saved in ReasonAspect before it is overwritten, so the token
  // still tells which kind of group was written.
  t->ReasonAspect = t->Aspect;
  t->Aspect = {6, index};
  // The base class has already numbered the group. Both counters are stepped back so that the next
  // capturing group takes the number this one gives up; leaving either out would shift later group
  // numbers or the total.
  if (t->GroupNumber != 0) {
    --NextGroupNumber;
    --Tree->GroupCount;
    t->GroupNumber = 0;
  }
  return v;
}

// Asks for a restart only if named groups were found and explicit capture is neither switched on
// nor ruled by the flavor. Once the option is on, this returns false, so a restarted parse does
// not ask again.
bool TRegexParserFlavored::RestartForNamedGroups() {
  if (!Tree->Options || Tree->Options->ExplicitCapture || Has(faExplicitCaptureRuleA) || Has(faExplicitCaptureRuleB) ||
      !Tree->HasNamedGroups())
    return false;
  RequestExplicitCaptureRestart();
  return RestartRequested;
}

TPatternTokenVerdict TRegexParserFlavored::ParseBalancingGroup(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const uint8_t i = static_cast<TParseAspect*>(State->Token->Data)->Aspect.Index;
  // These flavors lack balancing groups but allow other characters in a group name. Failing here
  // lets the text between the delimiters, hyphen included, be read as one ordinary name. A form
  // without a first name does not take this exit.
  if (Took(Name) && ((i == faBalancingGroupAngle.Index && Has(faNamedGroupAngle) && Has(faGroupNameOtherChars) &&
                      !Has(faBalancingGroupAngle)) ||
                     (i == faBalancingGroupQuote.Index && Has(faNamedGroupQuote) && Has(faGroupNameOtherChars) &&
                      !Has(faBalancingGroupQuote))))
    return ptvFail;
  const std::u16string name = Took(Name) ? Name->GetText() : std::u16string();
  const TPatternTokenVerdict v = TRegexParser::ParseBalancingGroup(State);
  TRegexTreeToken* t = Tree->Current;
  // The other group's name is checked first. The second check runs only if the token is still
  // valid, so the first error found is the one kept.
  if (t->TokenType == rttToken) {
    CheckGroupName(t->OtherGroupName, false);
    if (t->TokenType == rttToken && !name.empty()) CheckGroupName(name, false);
  }
  return v;
}

// --- Lookaround nesting ---

TPatternTokenVerdict TRegexParserFlavored::ParseLookaroundNesting(TPatternMatcherState* State, bool Behind,
                                                                   bool Negative) {
  if (!Has(faGroup)) return ptvFail;
  TPatternTokenVerdict v;
  if (!Behind)
    v = Negative ? TRegexParser::ParseNegativeLookahead(State) : TRegexParser::ParseLookahead(State);
  else
    v = Negative ? TRegexParser::ParseNegativeLookbehind(State) : TRegexParser::ParseLookbehind(State);
  // The base class adds the token first, because the nesting tests below look at its place in the
  // tree.
  TRegexTreeToken* t = Tree->Current;
  // Only a lookbehind opened before can hold this one (the walks up would
  // make nested lookarounds quadratic).
  const bool inside = LookbehindSeen;
  // The old value was copied before this, so the first lookbehind does not count as nested in
  // itself. The flag is not cleared when a lookbehind closes: it only rules out needless walks,
  // and the tree decides.
  if (Behind) LookbehindSeen = true;
  if (t->TokenType != rttToken || !inside) return v;
  auto invalid = [t](TRegexAspect aspect) {
    t->Aspect = aspect;
    t->TokenType = rttInvalid;
  };
  if (!Behind) {
    if (!Has(faLookaheadInLookbehind) && t->IsInLookbehind()) invalid(faLookaheadInLookbehind);
  } else if (!Negative) {
    // A negative lookbehind within a positive one needs both features, and the more specific one
    // is tested first so that it is the one reported. For "(?<=(?<!a)b)" that is
    // faNegativeLookbehindInLookbehind.
    if (!Has(faLookbehindInLookbehind) && t->IsInLookbehind()) invalid(faLookbehindInLookbehind);
  } else if (!Has(faNegativeLookbehindInLookbehind) && t->IsInPositiveLookbehind()) {
    invalid(faNegativeLookbehindInLookbehind);
  } else if (!Has(faLookbehindInLookbehind) && t->IsInLookbehind()) {
    invalid(faLookbehindInLookbehind);
  }
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseLookahead(TPatternMatcherState* State) {
  return ParseLookaroundNesting(State, false, false);
}
TPatternTokenVerdict TRegexParserFlavored::ParseNegativeLookahead(TPatternMatcherState* State) {
  return ParseLookaroundNesting(State, false, true);
}
TPatternTokenVerdict TRegexParserFlavored::ParseLookbehind(TPatternMatcherState* State) {
  return ParseLookaroundNesting(State, true, false);
}
TPatternTokenVerdict TRegexParserFlavored::ParseNegativeLookbehind(TPatternMatcherState* State) {
  return ParseLookaroundNesting(State, true, true);
}

// --- Closing a group ---

TPatternTokenVerdict TRegexParserFlavored::ParseGroupClose(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseGroupClose(State);
  TRegexTreeToken* t = Tree->Current;
  // No group was closed here, so both outcomes skip the checks below. A flavor with
  // faUnmatchedCloseParen gets a literal ")" with its aspect cleared; in others the token stays
  // invalid.
  if (t->Aspect == faUnmatchedCloseParen && t->TokenType == rttInvalid) {
    if (Has(faUnmatchedCloseParen)) {
      t->TokenType = rttLiteral;
      t->Aspect = {};
      t->Text = u")";
    }
    return v;
  }
  // The length check is left out when CheckEmptyGroup returns true, and for flavors that have no
  // lookbehind or accept bounded lengths.
  if (t->TokenType == rttToken && !CheckEmptyGroup() && Has(faLookbehind) && !Has(faLookbehindBounded))
    CheckLookbehindLength();
  return v;
}

// Compares each alternative of the group just closed with its first one and, on a difference,
// marks the construct that needs a fixed length. Inner groups close before outer ones, so their
// stored lengths are ready when the outer group is measured.
void TRegexParserFlavored::CheckLookbehindLength() {
  TRegexTreeToken* closed = Tree->Current;
  const bool tracks = Has(faBackrefInLookbehind);
  // Without a lookbehind so far no group closes inside one (the walk up
  // would make deep nesting quadratic).
  if (!tracks && !LookbehindSeen) return;
  // The lengths of the alternatives first: each group keeps the length of
  // its first alternative, so a group around it costs one step, and only a
  // group whose alternatives differ walks up the tree.
  const TRegexTreeToken* alt = closed->FirstChild.get();
  if (!alt) return;
  const int32_t first = AlternativeLength(alt);
  if (auto* g = dynamic_cast<TRegexTreeTokenFlavored*>(closed)) g->FirstAlternativeLength = first;
  bool differs = false;
  // Each round moves to the token after the next alternation operator. That may be null for an
  // empty last alternative, which counts as 0: in "(?<=ab|)" the lengths are 2 and 0, so they
  // differ.
  for (;;) {
    while (alt && !AspectIn(alt->Aspect, RegexAlternationOperators)) alt = alt->Next.get();
    if (!alt) break;
    alt = alt->Next.get();
    if (AlternativeLength(alt) != first) {
      differs = true;
      break;
    }
  }
  if (!differs) return;
  TRegexTreeToken* l = nullptr;
  // Finds the nearest lookbehind still valid, starting with the closed group itself. When
  // tracking, a capturing group without a length mark also ends the walk, while one already marked
  // is passed over.
  for (TRegexTreeToken* p = closed; p && !l; p = p->Parent) {
    if (IsValidLookbehind(p))
      l = p;
    else if (tracks && AspectIn(p->Aspect, RegexCapturingGroups) &&
             !(LengthAspect(p) >= faLookbehindAlternatives.Index && LengthAspect(p) <= faLookbehindUnbounded.Index))
      l = p;
  }
  // With faLookbehindAlternatives, alternatives directly in the lookbehind may differ: "(?<=a|bc)"
  // ends here. In "(?<=(?:a|bc))" the closed group is the inner one, so the lookbehind around it
  // is marked with faLookbehindBounded.
  if (!l || (l == closed && Has(faLookbehindAlternatives))) return;
  const TRegexAspect f = Has(faLookbehindAlternatives) ? faLookbehindBounded : faLookbehindAlternatives;
  if (!tracks) {
    l->Aspect = f;
    l->TokenType = rttInvalid;
    return;
  }
  // When tracking, the difference affects everything around it, so the walk goes on to the root.
  // Capturing groups stay valid and only carry the mark, whereas lookbehinds become invalid.
  for (TRegexTreeToken* p = l; p; p = p->Parent) {
    if (AspectIn(p->Aspect, RegexCapturingGroups)) {
      if (auto* g = dynamic_cast<TRegexTreeTokenFlavored*>(p)) g->LookbehindLengthAspect = f.Index;
    } else if (IsValidLookbehind(p)) {
      p->Aspect = f;
      p->TokenType = rttInvalid;
    }
  }
}

// Adds up the least length from Token to the next alternation operator or the end of the list;
// null gives 0. For "ab{3,5}c" that is 1 + 3 + 1 = 5, since RepeatMin is what counts.
int32_t TRegexParserFlavored::AlternativeLength(const TRegexTreeToken* Token) {
  int64_t total = 0;
  for (const TRegexTreeToken* t = Token; t; t = t->Next.get()) {
    if (AspectIn(t->Aspect, RegexAlternationOperators)) break;
    int64_t length;
    const uint8_t kind = t->Aspect.Kind;
    if (t->TokenType == rttLiteral && !t->IsCommentOrWhitespace()) {
      length = Source->CountChars(t->StartPos, t->EndPos);
    } else if (t->IsCommentOrWhitespace() || kind == rakQuantifiers || kind == rakAnchors || kind == rakSpecial ||
               (kind == rakGroups && AspectIn(t->Aspect, kZeroLength))) {
      length = 0;
    } else if (kind == rakGroups && t->FirstChild) {
      const auto* g = dynamic_cast<const TRegexTreeTokenFlavored*>(t);
      // The stored length saves a second descent into a group already measured. The recursion is
      // for groups with no stored length, such as those closed before any lookbehind was seen.
      length = g && g->FirstAlternativeLength >= 0 ? g->FirstAlternativeLength : AlternativeLength(t->FirstChild.get());
    } else {
      length = 1;
    }
    // Stacked quantifiers multiply, so "a{2}{3}" gives 6. Capping after each step keeps the
    // product within 64 bits and lets the final total fit the int32_t result.
    for (const TRegexTreeToken* q = t->Quantifier(); q && length > 0; q = q->Quantifier())
      length = std::min<int64_t>(length * q->RepeatMin, 0x7FFFFFFF);
    total = std::min<int64_t>(total + length, 0x7FFFFFFF);
  }
  return int32_t(total);
}

// --- Mode modifiers ---

TPatternTokenVerdict TRegexParserFlavored::ParseModeModifier(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  // Cleared before the base call, so that a true value afterwards can only come from this
  // modifier.
  LiteralRest = false;
  const TPatternTokenVerdict v = TRegexParser::ParseModeModifier(State);
  if (!LiteralRest) return v;
  // All that follows the modifier becomes one literal token. Nothing is added if the modifier ends
  // the regex, but ptvAbort is returned in both cases so that no further syntax is read.
  if (MatchEnd(State) < ParseEnd) {
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttLiteral;
    t->EndPos = ParseEnd;
    t->LoadText(*Source);
    LastPos = ParseEnd;
  }
  return ptvAbort;
}

// Perl 5.22 refuses whitespace between "(" and "?" also under free-spacing:
// the "(" is then a plain group whose "?" has nothing to repeat.
TPatternTokenVerdict TRegexParserFlavored::RequireFreeSpacing(TPatternMatcherState* State) {
  if (State->Repeat > 0 && Flavor == rfPerl522) return ptvFail;
  return TRegexParser::RequireFreeSpacing(State);
}

}  // namespace vtq
