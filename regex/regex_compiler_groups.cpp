// Compiling the tokens of groups and references: capturing, named,
// non-capturing, atomic and balancing groups, lookaround, backreferences,
// recursion and subroutine calls, conditionals, define groups and mode
// spans. Group numbers and names come from the parser; the compiler only
// finds or creates the matching pattern groups.
#include "regex/regex_feature_names.h"
#include "regex/regex_compiler.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Turns group, reference and call tokens of the parsed tree into pattern tokens. CompileGroup is
// the entry: it sends backreferences, lookarounds, calls and group conditions to their own paths
// by set, then picks the remaining syntaxes by index. Bodies are compiled between OpenNesting and
// CloseNesting, and the methods pass results on through LastToken, so flags are set on it right
// after a nesting opens or a token is added. A reference whose group is not found becomes a
// forward reference instead of an error.
constexpr TAspectSet6 kLevelBackrefs = TAspectSet6::Range(44, 49);
// Index 138, the define group, must stay out of this set: CompileGroup tests the set before its
// switch and would never reach the case for 138.
constexpr TAspectSet6 kLookarounds = TAspectSet6{74, 75} + TAspectSet6::Range(77, 82) + TAspectSet6::Range(85, 87);
// Indices 115 to 119 belong to none of the target sets below, so CompileCall finds no group for
// them and adds a forward reference.
constexpr TAspectSet6 kCalls = TAspectSet6::Range(98, 108) + TAspectSet6::Range(110, 123);
constexpr TAspectSet6 kCapturingCalls{102, 103, 107, 108, 113, 114, 118, 119, 122, 123};
// Shares no index with kCapturingCalls. CompileCall returns early for capturing calls, so an index
// in both sets would never be marked atomic.
constexpr TAspectSet6 kAtomicCalls{101, 106, 112, 117, 121};
// The call syntaxes by target: the whole regex, a group by number, a group
// counted backwards, a group by name (one catalogue row each).
constexpr TAspectSet6 kWholeRegexCalls = TAspectSet6::Range(98, 103);
constexpr TAspectSet6 kNumberedCalls = TAspectSet6::Range(104, 108);
constexpr TAspectSet6 kBackwardCalls = TAspectSet6::Range(110, 114);
constexpr TAspectSet6 kNamedCalls = TAspectSet6::Range(120, 123);

}  // namespace

bool TRegexCompiler::IsCapturingCall(uint8_t Index) const { return kCapturingCalls.Contains(Index); }

// Returns the token that stands for the whole group, so that a caller can attach more to it, as
// CompileBalancingGroup does. A group without children gets an empty token that still carries the
// capture.
TPatternToken* TRegexCompiler::CompileGroupBody(TRegexTreeToken* Token, TPatternGroup* Group) {
  if (Token->FirstChild) {
    OpenNesting(Group);
    // Saved before the children are compiled, because each token they add moves LastToken on.
    TPatternToken* groupToken = LastToken;
    CompileTokens(Token->FirstChild.get());
    CloseNesting();
    return groupToken;
  }
  TPatternToken* t = TPatternToken::CreateEmpty();
  t->CaptureGroup = Group;
  // Only the first token is recorded, so a later group with the same number or name does not
  // replace it.
  if (Group && !Group->Token) Group->Token = t;
  AddToken(t);
  return t;
}

// Compiles the body of a group that captures nothing, with a nesting only where the body may give
// more than one token. A quantifier after the group changes just LastToken, so several tokens need
// one group token around them.
void TRegexCompiler::CompileSequenceOrGroup(TRegexTreeToken* First) {
  if (!First) {
    AddToken(TPatternToken::CreateEmpty());
    return;
  }
  // A lone alternation operator still makes two alternatives of the group.
  const bool simple = !First->Prev && !First->Next && !AspectIn(First->Aspect, RegexAlternationOperators) &&
                      (First->TokenType != rttLiteral ||
                       (!IsByteSource() && (!SingleCharTokens || First->Text.size() == 1)));
  // With SingleCharTokens set, "(?:a)" needs no nesting, but "(?:ab)" does, since CompileLiteral
  // then makes one token per character. On a byte source every lone literal is nested, as one
  // character may take several bytes.
  if (simple) {
    CompileTokens(First);
    return;
  }
  OpenNesting(nullptr);
  CompileTokens(First);
  CloseNesting();
}

// A name takes precedence over a number. A number below 1 is resolved by walking back through the
// tree, and the group found there is again looked up by name first. Null tells the caller that no
// pattern group is known yet.
TPatternGroup* TRegexCompiler::FindReferencedGroup(TRegexTreeToken* Token, bool UseShared) {
  if (!Token->GroupName.empty()) return FindGroupByName(Token->GroupName, UseShared);
  if (Token->GroupNumber < 1) {
    const TRegexTreeToken* target = Token->FindGroupBackward();
    if (!target) return nullptr;
    if (!target->GroupName.empty()) return FindGroupByName(target->GroupName, UseShared);
    return target->GroupNumber >= 1 ? PatternGroupByNumber(target->GroupNumber) : nullptr;
  }
  return PatternGroupByNumber(Token->GroupNumber);
}

// Kept whole: one case per group syntax.
void TRegexCompiler::CompileGroup(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  if (AspectIn(a, RegexBackrefs)) {
    AddBackreferenceToken(Token, FindReferencedGroup(Token, false));
    return;
  }
  if (AspectIn(a, kLookarounds)) {
    CompileLookaround(Token);
    return;
  }
  if (AspectIn(a, kCalls)) {
    CompileCall(Token);
    return;
  }
  if (AspectIn(a, RegexGroupConditions)) {
    OpenNesting(nullptr);
    if (a == faConditionPositiveRelative) {
      AddForwardReference(Token);
    } else {
      // A negative number is relative, so the group token it points back to supplies the name or
      // number; otherwise the condition token carries them itself.
      TRegexTreeToken* ref = Token->GroupNumber < 0 ? Token->FindGroupBackward() : Token;
      TPatternGroup* g = nullptr;
      if (ref)
        g = ref->GroupNumber < 1 ? FindGroupByName(ref->GroupName, false)
                                 : PatternGroupByNumber(ref->GroupNumber);
      if (g)
        AddToken(TPatternToken::CreateGroupCondition(g));
      else
        AddForwardReference(Token);
    }
    // Applies to the condition or to the forward reference, whichever was just added.
    // CompileDotOrAlternation reads the flag: in "(?(1)|b)" it adds an empty token as the first
    // branch, so the condition is not taken for one.
    LastToken->IsCondition = true;
    CompileTokens(Token->FirstChild.get());
    CloseNesting();
    return;
  }
  switch (a.Index) {
    case 0:
    case 1:
    case 33:
    case 35:
    case 38:
      if (Token->GroupNumber >= 1) {
        TPatternGroup* g = PatternGroupByNumber(Token->GroupNumber);
        // Groups with the same number share one pattern group; it is created only when the first
        // of them is compiled.
        if (!g) {
          g = new TPatternGroup(u"", Token->GroupNumber);
          AddPatternGroup(g);
        }
        CompileGroupBody(Token, g);
      } else {
        CompileSequenceOrGroup(Token->FirstChild.get());
      }
      break;
    case 31:
    case 67:
      CompileSequenceOrGroup(Token->FirstChild.get());
      break;
    case 32:
    case 34:
    case 37:
      CompileGroupBody(Token, GroupForToken(Token));
      break;
    case 70:
    case 71:
      CompileBalancingGroup(Token);
      break;
    case 72:
      // An atomic group without children adds no token; CompileTokens supplies an empty one if a
      // quantifier follows.
      if (Token->FirstChild) {
        OpenNesting(nullptr);
        LastToken->Atomic = true;
        CompileTokens(Token->FirstChild.get());
        CloseNesting();
      }
      break;
    case 138:
      if (Token->FirstChild) CompileDefineGroup(Token);
      break;
    case 149:
    case 151:
      OpenNesting(nullptr);
      // Set after this group's own nesting is open, so that it is meant for one opened by the
      // children. It is cleared below because the children may open none, as with an empty
      // lookahead, and a later group must not inherit it.
      NextNestingIsCondition = true;
      CompileTokens(Token->FirstChild.get());
      NextNestingIsCondition = false;
      CloseNesting();
      break;
    case 152:
    case 153:
      OpenNesting(nullptr);
      AddToken(TPatternToken::CreateRecursionCondition(Pattern->Groups));
      CompileTokens(Token->FirstChild.get());
      CloseNesting();
      break;
    case 154:
    case 156: {
      OpenNesting(nullptr);
      TPatternGroup* g = !Token->GroupName.empty() ? FindGroupByName(Token->GroupName, false)
                                                    : PatternGroupByNumber(Token->GroupNumber);
      if (g) {
        AddToken(TPatternToken::CreateRecursionCondition(g));
      } else {
        AddForwardReference(Token);
        LastToken->IsCondition = true;
      }
      CompileTokens(Token->FirstChild.get());
      CloseNesting();
      break;
    }
    case 161: {
      TRegexTreeToken* first = Token->FirstChild.get();
      while (first && AspectIn(first->Aspect, RegexModeLetters)) first = first->Next.get();
      CompileSequenceOrGroup(first);
      break;
    }
    default:
      break;
  }
}

void TRegexCompiler::AddBackreferenceToken(TRegexTreeToken* Token, TPatternGroup* Group) {
  if (Group)
    AddToken(TPatternToken::CreateBackref(Group, Tree->CaseInsensitiveAt(Token)));
  else
    AddForwardReference(Token);
  // Both branches above leave the new token in LastToken, so a forward reference gets its level
  // too. A level of 0 is stored as kNoBackrefLevel.
  if (AspectIn(Token->Aspect, kLevelBackrefs))
    LastToken->BackrefLevel = Token->RecursionLevel != 0 ? Token->RecursionLevel : kNoBackrefLevel;
}

void TRegexCompiler::CompileBalancingGroup(TRegexTreeToken* Token) {
  // Without a name of its own the group captures nothing, but its body is still compiled and
  // carries the balance link.
  TPatternGroup* own = Token->GroupName.empty() ? nullptr : GroupForToken(Token);
  TPatternToken* t = CompileGroupBody(Token, own);
  TPatternGroup* other = Token->OtherGroupNumber >= 1 ? PatternGroupByNumber(Token->OtherGroupNumber)
                                                      : FindGroupByName(Token->OtherGroupName, SharedGroupNames);
  if (other) {
    other->Referenced = true;
    t->BalanceGroup = other;
    return;
  }
  // The body token is already in the pattern and lacks only its link to the other group, so the
  // pair is queued directly rather than adding a separate reference token.
  auto ref = std::make_unique<TRegexForwardRef>();
  ref->TreeToken = Token;
  ref->PatternToken = t;
  ForwardRefs.push_back(std::move(ref));
}

void TRegexCompiler::CompileLookaround(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  const bool negative = a != faLookahead && a != faLookbehind;
  // An empty body always matches: the positive form then has no effect and adds nothing, while the
  // negative form can never succeed.
  if (!Token->FirstChild) {
    if (negative) AddToken(TPatternToken::CreateFail());
    return;
  }
  OpenNesting(nullptr);
  TPatternToken* g = LastToken;
  TNesting* n = CurrentNesting();
  // The flags and BackwardHead are set before the children are compiled, since those are added to
  // this nesting and must find its direction in place.
  g->ZeroWidth = true;
  g->Negative = negative;
  if (a == faLookahead || a == faNegativeLookahead) {
    // A lookahead reads forwards, also inside a lookbehind.
    g->Backward = false;
    n->BackwardHead = nullptr;
  } else {
    g->Backward = true;
    n->BackwardHead = g;
  }
  CompileTokens(Token->FirstChild.get());
  CloseNesting();
}

// Finds the target group by the call's syntax, then adds either a call that keeps captures or one
// that drops them. Without a target, a forward reference takes the call's place.
void TRegexCompiler::CompileCall(TRegexTreeToken* Token) {
  const uint8_t index = Token->Aspect.Index;
  TPatternGroup* g = nullptr;
  if (AspectIn(Token->Aspect, kWholeRegexCalls)) {
    g = Pattern->Groups;
  } else if (AspectIn(Token->Aspect, kNumberedCalls)) {
    g = Token->GroupNumber >= 1 ? PatternGroupByNumber(Token->GroupNumber) : nullptr;
  } else if (AspectIn(Token->Aspect, kBackwardCalls)) {
    const TRegexTreeToken* target = Token->FindGroupBackward();
    if (target)
      g = !target->GroupName.empty() ? FindGroupByName(target->GroupName, false)
                                     : PatternGroupByNumber(target->GroupNumber);
  } else if (AspectIn(Token->Aspect, kNamedCalls)) {
    g = FindGroupByName(Token->GroupName, SharedGroupNames);
  }
  if (IsCapturingCall(index)) {
    if (g) {
      TPatternToken* t = TPatternToken::CreateCall(g, 0);
      // A capturing call also captures into the group it calls, except for a call of the whole
      // regex, whose group is Pattern->Groups.
      if (g != Pattern->Groups) t->CaptureGroup = g;
      AddToken(t);
    } else {
      AddForwardReference(Token);
    }
    return;
  }
  if (g) {
    AddToken(TPatternToken::CreateCall(g, cmDropCaptures));
  } else {
    AddForwardReference(Token);
    LastToken->CallMode = cmDropCaptures;
  }
  // Works for the call and the forward reference alike, as either one is now LastToken.
  if (kAtomicCalls.Contains(index)) LastToken->Atomic = true;
}

}  // namespace vtq
