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

constexpr TAspectSet6 kCaptureSet = TAspectSet6{0, 1, 32, 33, 34, 35, 37, 38};
constexpr TAspectSet6 kZeroLength = TAspectSet6{13, 14, 21, 22, 23, 25, 26, 29, 57, 58, 61, 74, 75, 85, 86, 87, 89} +
                                    TAspectSet6::Range(77, 82) + TAspectSet6::Range(162, 185);
constexpr TAspectSet1 kAlternations{7, 8, 9, 13, 14};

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
  if (ImplicitLookaheadAt >= 0 && ImplicitLookaheadAt == LastPos) {
    // The "(" right after "(?" of an expression condition.
    ImplicitLookaheadAt = -1;
    OpenGroup(74, end - LastPos);
    LastPos = end;
    return ptvDefault;
  }
  ImplicitLookaheadAt = -1;
  const TPatternTokenVerdict v = TRegexParser::ParseGroupOpen(State);
  TRegexTreeToken* t = Tree->Current;
  uint8_t index = 0;
  if (ConditionGroupPending) {
    ConditionGroupPending = false;
    ++LateGroupCount;
    index = 150;
  } else if (!TRegexTreeTokenFlavored::LookaroundGroupAspect(t, Flavor, index)) {
    return v;
  }
  t->ReasonAspect = t->Aspect;
  t->Aspect = {6, index};
  if (t->GroupNumber != 0) {
    --NextGroupNumber;
    --Tree->GroupCount;
    t->GroupNumber = 0;
  }
  return v;
}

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
  if (Took(Name) && ((i == 70 && Has(faNamedGroupAngle) && Has(faGroupNameOtherChars) && !Has(faBalancingGroupAngle)) ||
                     (i == 71 && Has(faNamedGroupQuote) && Has(faGroupNameOtherChars) && !Has(faBalancingGroupQuote))))
    return ptvFail;
  const std::u16string name = Took(Name) ? Name->GetText() : std::u16string();
  const TPatternTokenVerdict v = TRegexParser::ParseBalancingGroup(State);
  TRegexTreeToken* t = Tree->Current;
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
  TRegexTreeToken* t = Tree->Current;
  if (t->TokenType != rttToken) return v;
  auto invalid = [t](uint8_t index) {
    t->Aspect = {6, index};
    t->TokenType = rttInvalid;
  };
  if (!Behind) {
    if (!Has(faLookaheadInLookbehind) && t->IsInLookbehind()) invalid(85);
  } else if (!Negative) {
    if (!Has(faLookbehindInLookbehind) && t->IsInLookbehind()) invalid(87);
  } else if (!Has(faNegativeLookbehindInLookbehind) && t->IsInPositiveLookbehind()) {
    invalid(86);
  } else if (!Has(faLookbehindInLookbehind) && t->IsInLookbehind()) {
    invalid(87);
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
  if (t->Aspect == faUnmatchedCloseParen && t->TokenType == rttInvalid) {
    if (Has(faUnmatchedCloseParen)) {
      t->TokenType = rttLiteral;
      t->Aspect = {};
      t->Text = u")";
    }
    return v;
  }
  if (t->TokenType == rttToken && !CheckEmptyGroup() && Has(faLookbehind) && !Has(faLookbehindBounded))
    CheckLookbehindLength();
  return v;
}

void TRegexParserFlavored::CheckLookbehindLength() {
  TRegexTreeToken* closed = Tree->Current;
  const bool tracks = Has(faBackrefInLookbehind);
  TRegexTreeToken* l = nullptr;
  for (TRegexTreeToken* p = closed; p && !l; p = p->Parent) {
    if (IsValidLookbehind(p))
      l = p;
    else if (tracks && AspectIn(p->Aspect, kCaptureSet) && !(LengthAspect(p) >= 78 && LengthAspect(p) <= 81))
      l = p;
  }
  if (!l || (l == closed && Has(faLookbehindAlternatives))) return;
  const TRegexTreeToken* alt = closed->FirstChild.get();
  if (!alt) return;
  const int32_t first = AlternativeLength(alt);
  for (;;) {
    while (alt && !AspectIn(alt->Aspect, kAlternations)) alt = alt->Next.get();
    if (!alt) return;
    alt = alt->Next.get();
    if (AlternativeLength(alt) == first) continue;
    const uint8_t f = Has(faLookbehindAlternatives) ? 79 : 78;
    if (!tracks) {
      l->Aspect = {6, f};
      l->TokenType = rttInvalid;
      return;
    }
    for (TRegexTreeToken* p = l; p; p = p->Parent) {
      if (AspectIn(p->Aspect, kCaptureSet)) {
        if (auto* g = dynamic_cast<TRegexTreeTokenFlavored*>(p)) g->LookbehindLengthAspect = f;
      } else if (IsValidLookbehind(p)) {
        p->Aspect = {6, f};
        p->TokenType = rttInvalid;
      }
    }
    return;
  }
}

int32_t TRegexParserFlavored::AlternativeLength(const TRegexTreeToken* Token) {
  int64_t total = 0;
  for (const TRegexTreeToken* t = Token; t; t = t->Next.get()) {
    if (AspectIn(t->Aspect, kAlternations)) break;
    int64_t length;
    const uint8_t kind = t->Aspect.Kind;
    if (t->TokenType == rttLiteral && !t->IsCommentOrWhitespace())
      length = Source->CountChars(t->StartPos, t->EndPos);
    else if (t->IsCommentOrWhitespace() || kind == rakQuantifiers || kind == rakAnchors || kind == rakSpecial ||
             (kind == rakGroups && AspectIn(t->Aspect, kZeroLength)))
      length = 0;
    else if (kind == rakGroups && t->FirstChild)
      length = AlternativeLength(t->FirstChild.get());
    else
      length = 1;
    for (const TRegexTreeToken* q = t->Quantifier(); q && length > 0; q = q->Quantifier())
      length = std::min<int64_t>(length * q->RepeatMin, 0x7FFFFFFF);
    total = std::min<int64_t>(total + length, 0x7FFFFFFF);
  }
  return int32_t(total);
}

// --- Mode modifiers ---

TPatternTokenVerdict TRegexParserFlavored::ParseModeModifier(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  LiteralRest = false;
  const TPatternTokenVerdict v = TRegexParser::ParseModeModifier(State);
  if (!LiteralRest) return v;
  if (MatchEnd(State) < ParseEnd) {
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttLiteral;
    t->EndPos = ParseEnd;
    t->LoadText(*Source);
    LastPos = ParseEnd;
  }
  return ptvAbort;
}

}  // namespace vtq
