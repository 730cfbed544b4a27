// What the flavored parser does once the grammar has run and whenever an
// alternative closes: closing what the text left open, inner dollars that
// are literal text, leftmost-longest matching, references by duplicate
// names, references to groups that do not exist read as escapes, .NET name
// conditions that are lookaheads, calls to groups that never take part, and
// calls that could recurse forever without matching anything.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Lookaround groups (DEFINE is no lookaround).
constexpr TAspectSet6 kLookaround = RegexLookaroundOrDefine - AspectsOf<TAspectSet6>({faDefineGroup});
// The call forms: of the whole regex, by number, counted backwards or
// forwards, by name.
constexpr TAspectSet6 kWholeRecursion = AspectsFromTo<TAspectSet6>(faRecursion, faRecursionQuote);
constexpr TAspectSet6 kNumberCalls = AspectsFromTo<TAspectSet6>(faCall, faCallQuote);
constexpr TAspectSet6 kBackwardCalls = AspectsFromTo<TAspectSet6>(faCallBackward, faCallBackwardQuote);
constexpr TAspectSet6 kForwardCalls = AspectsFromTo<TAspectSet6>(faCallForward, faCallForwardQuote);

// Tcl's preference of a regex or a part of it: for the longest or the
// shortest match, or none of its own.
enum class TPreference { None, Longest, Shortest };

bool IsQuantifier(const TRegexTreeToken* t) {
  return t && t->TokenType == rttToken && t->Aspect.Kind == rakQuantifiers && AspectIn(t->Aspect, RegexRepeatingQuantifiers);
}

bool IsGroupWithBody(const TRegexTreeToken* t) {
  return t && t->FirstChild && t->Aspect.Kind == rakGroups && !AspectIn(t->Aspect, kLookaround);
}

// A list of siblings with alternation prefers the longest match; otherwise
// its preference is that of its first part with one: a quantified atom
// prefers the longest match, or the shortest when lazy, except that "{m}" and
// "{m}?" take the preference of their atom; a group takes that of its body;
// other atoms and constraints have none.
TPreference ListPreference(const TRegexTreeToken* First, bool Alternation) {
  if (Alternation) return TPreference::Longest;
  for (const TRegexTreeToken* t = First; t; t = t->Next.get()) {
    if (IsQuantifier(t)) {
      if (t->Aspect != faIntervalExact && t->Aspect != faEscapedIntervalExact) {
        const TRegexTreeToken* suffix = t->NextSignificant();
        return suffix && suffix->Aspect == faLazy ? TPreference::Shortest : TPreference::Longest;
      }
      const TRegexTreeToken* atom = t->PrevSignificant();
      if (IsGroupWithBody(atom))
        if (TPreference p = ListPreference(atom->FirstChild.get(), atom->HasAlternation); p != TPreference::None)
          return p;
      continue;
    }
    if (!IsGroupWithBody(t) || IsQuantifier(t->NextSignificant())) continue;
    if (TPreference p = ListPreference(t->FirstChild.get(), t->HasAlternation); p != TPreference::None) return p;
  }
  return TPreference::None;
}
constexpr TAspectSet6 kNameCalls = AspectsFromTo<TAspectSet6>(faNamedCallAmpersand, faNamedCallQuote);
constexpr TAspectSet6 kAllCalls = kNumberCalls + kBackwardCalls + kForwardCalls + kNameCalls;

// Nesting deeper than this is not looked into by the recursion check: its
// content counts as matching something. Trees can nest groups thousands
// deep; the walk recurses and must not exhaust the stack.
constexpr int kMaxRecursionCheckDepth = 1500;

bool IsValid(const TRegexTreeToken* t) { return t->TokenType == rttToken; }

// The tokens a pass visits, gathered before the first visit (a visit may
// change what the walk would read). The room is the thread's and stays for
// the next pass, so that the passes of a compile take no memory of the
// heap; a pass inside a visit gathers after the outer pass's tokens.
std::vector<TRegexTreeToken*>& GatheredTokens() {
  thread_local std::vector<TRegexTreeToken*> all;
  return all;
}

template <class Visit>
void ForEachIn(TRegexTreeToken* First, Visit&& visit) {
  std::vector<TRegexTreeToken*>& all = GatheredTokens();
  // (The pass's tokens leave the room on every exit; a tree far larger than
  // usual leaves no large room behind.)
  struct TDone {
    std::vector<TRegexTreeToken*>& All;
    size_t From;
    ~TDone() {
      All.resize(From);
      if (From == 0 && All.capacity() > 4096) std::vector<TRegexTreeToken*>().swap(All);
    }
  } done{all, all.size()};
  TRegexTree::ForEachToken(First, [&all](TRegexTreeToken* t) { all.push_back(t); });
  const size_t to = all.size();
  for (size_t i = done.From; i < to; ++i) visit(all[i]);
}

}  // namespace

// --- FinishTree ---

void TRegexParserFlavored::CloseClassOperationsLeftOpen() {
  // The containers of a class operation take the end of the token they
  // hold, so a class the text left open reaches the end of the parsed range
  // first (the base closing does the same and marks it incomplete). The
  // tree's current token stays where the text ended, so that the base
  // closing still resolves a pending range hyphen and finds every class
  // left open.
  TRegexTreeToken* const current = Tree->Current;
  for (TRegexTreeToken* t = current; t;) {
    if (t->OpenLength > 0 && t->CloseLength <= 0 && t->Aspect != faCommentGroupUnclosed) t->EndPos = ParseEnd;
    // A union of nested classes after an intersection ([a&&[b][c) lies
    // inside the intersection operand, which had already closed after [b].
    // Left open, the union keeps the operand open too, as its closing
    // delimiter would have passed to the operand.
    if (t->Aspect == faClassOperationUnion && t->OpenLength > 0 && t->CloseLength <= 0 && t->Parent)
      t->Parent->CloseLength = 0;
    TRegexTreeToken* before = t;
    if (CloseClassOperation(t) && t != before) continue;
    t = t->Parent;
  }
  Tree->Current = current;
}

void TRegexParserFlavored::FinishTree() {
  ImplicitLookaheadAt = -1;
  CloseClassOperationsLeftOpen();
  if (!NamedLast.empty()) {
    Tree->GroupCount += LateGroupCount;
    NextGroupNumber += LateGroupCount;
  }
  TRegexParser::FinishTree();
  if (Tree->Root && Has(faDollar) && Has(faBreAnchors)) LiteralizeInnerDollars(Tree->Root.get());
  CheckInfiniteRecursion();
  TRegexTreeFlavored* tree = FlavoredTree();
  if (Has(faLeftmostLongest)) {
    const bool lazy = Tree->Root && Tree->HasLazyQuantifier(Tree->Root.get());
    if (Tree->HasAlternation() || (Tree->HasMultipleQuantifiers() && !(Has(faLazy) && lazy))) {
      tree->LongestMatch = true;
      if (Has(faLazy))
        ForEachIn(Tree->Root.get(), [](TRegexTreeToken* t) {
          if (IsValid(t) && t->Aspect == faLazy) {
            t->TokenType = rttInvalid;
            t->ReasonAspect = faLeftmostLongest;
          }
        });
    } else if (Has(faLazy) && lazy) {
      // Tcl: the whole regex prefers what its first part with a preference
      // prefers; the other quantifiers then keep their own greediness within
      // the match found.
      const TPreference p = ListPreference(Tree->Root.get(), false);
      tree->LongestMatch = p == TPreference::Longest;
      tree->ShortestMatch = p == TPreference::Shortest;
    }
  }
  if (Has(faDuplicateNameRef) && (tree->FlavoredOptions().NamedDuplicates || Has(faModeLetterJ)))
    ForEachIn(Tree->Root.get(), [this](TRegexTreeToken* t) {
      if (IsValid(t) && AspectIn(t->Aspect, RegexNamedBackrefs) && Tree->IsDuplicateNameDifferentNumber(t->GroupName)) {
        t->ReasonAspect = t->Aspect;
        t->Aspect = faDuplicateNameRef;
        t->TokenType = rttInvalid;
      }
    });
}

void TRegexParserFlavored::LiteralizeInnerDollars(TRegexTreeToken* First) {
  std::vector<TRegexTreeToken*> dollars;
  TRegexTree::ForEachToken(First, [&dollars](TRegexTreeToken* t) {
    if (t->Aspect == faDollar) dollars.push_back(t);
  });
  // Merging frees literal neighbours only; a dollar not yet visited is no
  // literal, so every pointer gathered stays valid until its turn.
  for (TRegexTreeToken* t : dollars) {
    if (t->EndsAlternative()) continue;
    t->Aspect = {};
    t->MergeLiterals(*Tree, *Source);
  }
}

// --- Empty alternatives ---

namespace {
void MarkAlternation(TRegexTreeToken* T, TRegexAspect Error) {
  T->TokenType = rttInvalid;
  T->ReasonAspect = T->Aspect;
  T->Aspect = Error;
}
}  // namespace

void TRegexParserFlavored::CheckEmptyAlternative() {
  if (!Has(faEmptyAlternativeError) && !(Helpful && !Has(faLeftmostLongest))) return;
  TRegexTreeToken* cur = Tree->Current;
  if (!cur || !cur->StartsAlternative()) return;
  TRegexTreeToken* t = cur->PrevSignificant();
  if (!t) t = cur;
  if (!t->Parent)
    MarkAlternation(t, faEmptyAlternativeError);
  else if (Has(faEmptyAlternativeInGroupError))
    MarkAlternation(t, faEmptyAlternativeInGroupError);
}

void TRegexParserFlavored::CheckTrailingAlternation() {
  if (!Has(faEmptyAlternativeError) && !(Helpful && !Has(faLeftmostLongest))) return;
  TRegexTreeToken* t = Tree->LastSignificantToken(true);
  if (!t) return;
  if (t->Aspect != faAlternation && t->Aspect != faEscapedAlternation && t->Aspect != faLineBreakAlternation) return;
  if (!t->Parent)
    MarkAlternation(t, faEmptyAlternativeError);
  else if (Has(faEmptyAlternativeInGroupError))
    MarkAlternation(t, faEmptyAlternativeInGroupError);
}

// --- ValidateReferences ---

// Kept whole: the numbered passes are the reference checks in their order; each
// pass sees what the one before marked.
void TRegexParserFlavored::ValidateReferences(TRegexTreeToken* First) {
  // 1. Conditions on groups that do not exist.
  if (Has(faConditionBeyondLastGroup))
    ForEachIn(First, [this](TRegexTreeToken* t) {
      if (!IsValid(t)) return;
      if ((t->Aspect == faConditionNumber || t->Aspect == faConditionNumberSecondForm) && t->GroupNumber > Tree->GroupCount &&
          !AskCheckBackRef(t->GroupNumber, t->GroupName)) {
        t->ReasonAspect = t->Aspect;
        t->Aspect = faConditionBeyondLastGroup;
      } else if (t->Aspect == faConditionPositiveRelative && !t->FindGroupForward()) {
        t->Aspect = faConditionBeyondLastGroup;
        t->ReasonAspect = faConditionPositiveRelative;
      }
    });
  // 2. Recursion conditions on groups that do not exist.
  if (Has(faRecursionConditionMissingGroup))
    ForEachIn(First, [this](TRegexTreeToken* t) {
      if (IsValid(t) && t->Aspect == faRecursionConditionNumber && t->GroupNumber > Tree->GroupCount) t->Aspect = faRecursionConditionMissingGroup;
    });
  // 3. The base checks.
  TRegexParser::ValidateReferences(First);
  // 4. Numbered references to named groups.
  if ((Has(faNamedGroupAngle) || Has(faNamedGroupQuote) || Has(faNamedGroupPython)) && !Has(faNamedGroupByNumber))
    ForEachIn(First, [this](TRegexTreeToken* t) {
      if (!IsValid(t) || !AspectIn(t->Aspect, RegexNumberedBackrefs)) return;
      const TRegexTreeToken* g = Tree->GroupByNumber(t->GroupNumber);
      if (g && !g->GroupName.empty()) {
        t->ReasonAspect = t->Aspect;
        t->Aspect = faNamedGroupByNumber;
        t->TokenType = rttInvalid;
      }
    });
  // 5. References to groups that do not exist, read as escapes or digits.
  const bool strictDigits = !Helpful && (Has(faEscapedOctalDigit) || Has(faEscapedDigitEightNine) ||
                                         Has(faBackrefMissingEmptySecond) || Has(faBackrefMissingNeverMatches));
  if (Has(faBackrefDigitsOctal) || Has(faBackrefDigitOctal) || strictDigits) {
    std::vector<TRegexTreeToken*> missing;
    TRegexTree::ForEachToken(First, [&missing](TRegexTreeToken* t) {
      if (t->Aspect == faForwardBackref) missing.push_back(t);
    });
    for (TRegexTreeToken* t : missing) SplitDigitReference(t);
  }
  // 6. .NET: a condition on a name that is no group is a lookahead.
  if (Has(faConditionPlainPattern)) {
    std::vector<TRegexTreeToken*> conditions;
    TRegexTree::ForEachToken(First, [&conditions](TRegexTreeToken* t) {
      const TRegexAspect a = t->Aspect;
      if (t->TokenType == rttIncomplete &&
          (a == faConditionBareName || a == faConditionAngleName || a == faConditionQuoteName) && t->CloseLength > 0)
        conditions.push_back(t);
    });
    for (TRegexTreeToken* t : conditions) ConditionToLookahead(t);
  }
  // 7. Calls.
  bool anyCall = false;
  for (uint8_t i = kNumberedCallAspectFirst; i <= kNamedCallAspectLast && !anyCall; ++i)
    anyCall = i != kCallBeforeGroupAspect && Has(6, i);
  if (!anyCall) return;
  bool numberCall = false, nameCall = false;
  for (uint8_t i = kNumberedCallAspectFirst; i <= kNumberedCallAspectLast; ++i) numberCall = numberCall || Has(6, i);
  for (uint8_t i = kNamedCallAspectFirst; i <= kNamedCallAspectLast; ++i) nameCall = nameCall || Has(6, i);
  auto restore = [](TRegexTreeToken* t) {
    t->TokenType = rttIncomplete;
    t->Aspect = t->ReasonAspect;
    t->ReasonAspect = {};
  };
  if (numberCall && !Has(faCallBeforeGroup))
    ForEachIn(First, [&](TRegexTreeToken* t) {
      if (t->Aspect == faCallBeforeGroup && t->GroupNumber > Tree->GroupCount) restore(t);
    });
  if (nameCall && !Has(faNamedCallBeforeGroup))
    ForEachIn(First, [&](TRegexTreeToken* t) {
      if (t->Aspect == faNamedCallBeforeGroup && !KnownGroupName(t->GroupName)) restore(t);
    });
  if (CheckAllConstructs || !Has(faCallOfUnrepeatedGroup))
    ForEachIn(First, [this](TRegexTreeToken* t) {
      if (!IsValid(t) || !AspectIn(t->Aspect, kAllCalls)) return;
      const TRegexTreeToken* g = AspectIn(t->Aspect, kBackwardCalls)  ? t->FindGroupBackward()
                                 : AspectIn(t->Aspect, kForwardCalls) ? t->FindGroupForward()
                                                                      : Tree->FindGroup(t->GroupNumber, t->GroupName);
      if (g && g->IsRepeatedZeroTimes() && !t->IsRepeatedZeroTimes()) {
        t->ReasonAspect = t->Aspect;
        t->Aspect = faCallOfUnrepeatedGroup;
        t->TokenType = rttInvalid;
      }
    });
  if (FlavoredTree()->FlavoredOptions().NamedDuplicates || Has(faBranchResetSharedNames) || Has(faModeLetterJ))
    ForEachIn(First, [this](TRegexTreeToken* t) {
      if (!IsValid(t) || !AspectIn(t->Aspect, kNameCalls) || !Tree->IsDuplicateName(t->GroupName)) return;
      if (Has(faCallOfDuplicateName)) {
        t->ReasonAspect = faCallOfDuplicateName;
      } else {
        t->ReasonAspect = t->Aspect;
        t->Aspect = faCallOfDuplicateName;
        t->TokenType = rttInvalid;
      }
    });
}

// A reference to a missing group, read as what the digits mean otherwise.
void TRegexParserFlavored::SplitDigitReference(TRegexTreeToken* T) {
  const int32_t n = T->GroupNumber;
  const bool incomplete = T->TokenType == rttIncomplete;
  auto asChar = [T](TRegexAspect Aspect, int32_t Value) {
    T->Aspect = Aspect;
    T->TokenType = rttToken;
    T->Char = char16_t(Value);
    T->ReasonAspect = {};
  };
  auto asOther = [this, T]() {
    for (TRegexAspect a : {faBackrefMissingEmptySecond, faBackrefMissingNeverMatches})
      if (Has(a)) {
        T->Aspect = a;
        T->TokenType = rttToken;
        T->ReasonAspect = {};
        return;
      }
  };
  auto split = [this, T]() {
    TRegexTreeToken* digit = T->AddSibling();
    CountTreeToken(*Tree, digit);
    digit->TokenType = rttLiteral;
    digit->EndPos = T->EndPos;
    digit->StartPos = T->EndPos - CharBytesBefore(T->EndPos);
    digit->LoadText(*Source);
    T->EndPos = digit->StartPos;
    if (Tree->Current == T) Tree->Current = digit;
  };
  if (T->ReasonAspect == faBackref) {
    if (!incomplete && !Has(faForwardBackref) && !Has(faForwardBackrefAccepted)) return;
    if (n < 8 && Has(faBackrefDigitOctal)) {
      asChar(faBackrefDigitOctal, n);
    } else if (!Helpful) {
      const TRegexAspect k = n < 8 ? faEscapedOctalDigit : faEscapedDigitEightNine;
      if (Has(k))
        asChar(k, u'0' + n % 10);
      else
        asOther();
    }
  } else if (T->ReasonAspect == faBackrefDigits) {
    if (!incomplete && Has(faBackrefDigitsRule)) return;
    if (n < 80 && n % 10 < 8 && Has(faBackrefDigitsOctal)) {
      asChar(faBackrefDigitsOctal, (n / 10) * 8 + n % 10);
    } else if (n / 10 < 8 && Has(faBackrefDigitOctal)) {
      asChar(faBackrefDigitOctal, n / 10);
      split();
    } else if (!Helpful) {
      const TRegexAspect k = n < 80 ? faEscapedOctalDigit : faEscapedDigitEightNine;
      if (Has(k)) {
        asChar(k, u'0' + (n / 10) % 10);
        split();
      } else {
        asOther();
      }
    }
  }
}

// (?(name)yes|no) where name is no group: the condition is the lookahead
// (name), whose content is the literal text name.
void TRegexParserFlavored::ConditionToLookahead(TRegexTreeToken* T) {
  const int32_t oldOpen = T->OpenLength;
  const int32_t two = CharBytesAt(T->StartPos) + CharBytesAt(T->StartPos + CharBytesAt(T->StartPos));
  T->TokenType = rttToken;
  T->Aspect = faConditionPlainPattern;
  T->ReasonAspect = {};
  T->OpenLength = two;
  const bool hadChildren = T->FirstChild != nullptr;
  const int32_t firstChildStart = hadChildren ? T->FirstChild->StartPos : 0;
  TRegexTreeToken* la = T->NewChild();
  CountTreeToken(*Tree, la);
  la->TokenType = rttToken;
  la->Aspect = faLookahead;
  la->Depth = T->Depth + 1;
  la->StartPos = T->StartPos + two;
  la->EndPos = hadChildren ? firstChildStart : T->EndPos - T->CloseLength;
  if (!hadChildren) la->EndPos = std::max(la->EndPos, T->StartPos + oldOpen);
  la->OpenLength = CharBytesAt(la->StartPos);
  la->CloseLength = CharBytesBefore(la->EndPos);
  TRegexTreeToken* text = la->NewChild();
  CountTreeToken(*Tree, text);
  text->TokenType = rttLiteral;
  text->StartPos = la->StartPos + la->OpenLength;
  text->EndPos = std::max(text->StartPos, la->EndPos - la->CloseLength);
  if (text->EndPos > text->StartPos) text->LoadText(*Source);
}

// --- Infinite recursion ---

struct TRegexParserFlavored::TRecursionCheck {
  // Tokens this check marked; they are still examined as the valid tokens
  // they were, so that an answer never depends on the order of the walks.
  std::unordered_set<const TRegexTreeToken*> Marked;
  // Answers per (sequence, group); a group that no call inside the sequence
  // can reach is stored as the placeholder kNoTarget.
  std::map<std::pair<const TRegexTreeToken*, const TRegexTreeToken*>, bool> Answers;
  // The calls of the tree by the name, number or group they call, gathered
  // before anything is marked.
  std::unordered_map<std::u16string, std::vector<const TRegexTreeToken*>> ByName;
  std::unordered_map<int32_t, std::vector<const TRegexTreeToken*>> ByNumber;
  std::unordered_map<const TRegexTreeToken*, std::vector<const TRegexTreeToken*>> ByGroup;
  void Gather(TRegexTreeToken* Root);
  // Whether a call to Group stands in the sequence that starts at First.
  bool Reaches(const TRegexTreeToken* First, const TRegexTreeToken* Group) const;
};

namespace {
const TRegexTreeToken kNoTargetToken{};
const TRegexTreeToken* const kNoTarget = &kNoTargetToken;

bool CallTargets(const TRegexTreeToken* T, const TRegexTreeToken* Group) {
  if (AspectIn(T->Aspect, kNameCalls)) return !Group->GroupName.empty() && T->GroupName == Group->GroupName;
  if (AspectIn(T->Aspect, kNumberCalls)) return Group->GroupNumber != 0 && T->GroupNumber == Group->GroupNumber;
  if (AspectIn(T->Aspect, kBackwardCalls)) return T->FindGroupBackward() == Group;
  return false;
}
}  // namespace

void TRegexParserFlavored::TRecursionCheck::Gather(TRegexTreeToken* Root) {
  TRegexTree::ForEachToken(Root, [this](TRegexTreeToken* t) {
    if (AspectIn(t->Aspect, kNameCalls))
      ByName[t->GroupName].push_back(t);
    else if (AspectIn(t->Aspect, kNumberCalls))
      ByNumber[t->GroupNumber].push_back(t);
    else if (AspectIn(t->Aspect, kBackwardCalls))
      if (const TRegexTreeToken* g = t->FindGroupBackward()) ByGroup[g].push_back(t);
  });
}

bool TRegexParserFlavored::TRecursionCheck::Reaches(const TRegexTreeToken* First, const TRegexTreeToken* Group) const {
  const TRegexTreeToken* parent = First->Parent;
  auto any = [parent](const std::vector<const TRegexTreeToken*>& calls) {
    for (const TRegexTreeToken* c : calls)
      if (!parent || c->HasAncestor(parent)) return true;
    return false;
  };
  if (!Group->GroupName.empty())
    if (auto it = ByName.find(Group->GroupName); it != ByName.end() && any(it->second)) return true;
  if (Group->GroupNumber != 0)
    if (auto it = ByNumber.find(Group->GroupNumber); it != ByNumber.end() && any(it->second)) return true;
  auto it = ByGroup.find(Group);
  return it != ByGroup.end() && any(it->second);
}

bool TRegexParserFlavored::RecursionExamined(const TRegexTreeToken* T) const {
  return CheckAllConstructs || T->TokenType == rttToken || (RecursionCheck && RecursionCheck->Marked.count(T));
}

void TRegexParserFlavored::CheckInfiniteRecursion() {
  if (!Tree->Root) return;
  if (!CheckAllConstructs) {
    bool any = false;
    for (uint8_t i = kRecursionAspectFirst; i <= kNamedCallAspectLast && !any; ++i)
      any = i != kCallBeforeGroupAspect && Has(6, i);
    if (!any || Has(faInfiniteRecursionAllowed)) return;
  }
  TRecursionCheck check;
  check.Gather(Tree->Root.get());
  RecursionCheck = &check;
  CheckInfiniteRecursionGroup(Tree->Root.get(), nullptr);
  RecursionCheck = nullptr;
}

bool TRegexParserFlavored::CheckInfiniteRecursionGroup(TRegexTreeToken* First, TRegexTreeToken* Group) {
  TRecursionCheck local;
  const bool own = !RecursionCheck;
  if (own) {
    local.Gather(Tree->Root.get());
    RecursionCheck = &local;
  }
  const bool answer = WalkRecursion(First, Group, 0);
  if (own) RecursionCheck = nullptr;
  return answer;
}

bool TRegexParserFlavored::WalkRecursion(TRegexTreeToken* First, TRegexTreeToken* Group, int Depth) {
  if (!First) return true;
  if (Depth > kMaxRecursionCheckDepth) return false;
  TRecursionCheck& check = *RecursionCheck;
  std::pair<const TRegexTreeToken*, const TRegexTreeToken*> key{First, Group};
  if (MemoizeRecursionCheck) {
    // Only the calls to Group inside this sequence depend on Group.
    if (Group && !check.Reaches(First, Group)) key.second = kNoTarget;
    auto found = check.Answers.find(key);
    if (found != check.Answers.end()) return found->second;
  }
  bool answer = false, nothing = true;
  for (TRegexTreeToken* t = First; t; t = t->Next.get()) {
    const bool optional = t->IsOptional();
    if ((t->TokenType == rttLiteral || t->TokenType == rttClassItem) && !optional) {
      nothing = false;
      continue;
    }
    if (!RecursionExamined(t)) continue;
    const uint8_t kind = t->Aspect.Kind;
    if (kind == rakQuantifiers || kind == rakAnchors || kind == rakSpecial) continue;
    const bool lookInto = AspectIn(t->Aspect, RegexGroupContainers) && t->FirstChild;
    if (kind == rakDotAlternation && AspectIn(t->Aspect, RegexAlternationOperators)) {
      if (nothing) answer = true;
      nothing = true;
      continue;
    }
    if (nothing) {
      if (lookInto) {
        if (!WalkRecursion(t->FirstChild.get(), Group, Depth + 1) && !AspectIn(t->Aspect, kLookaround) && !optional)
          nothing = false;
      } else if (!AspectIn(t->Aspect, RegexGroupContainers)) {
        const bool infinite = Group ? CallTargets(t, Group) : AspectIn(t->Aspect, kWholeRecursion);
        if (infinite && !check.Marked.count(t)) {
          check.Marked.insert(t);
          t->TokenType = rttInvalid;
          t->ReasonAspect = t->Aspect;
          t->Aspect = faInfiniteRecursionAllowed;
        }
        if (!optional) nothing = false;
      }
    } else if (lookInto && !AspectIn(t->Aspect, RegexCapturingGroups)) {
      std::vector<TRegexTreeToken*> inner;
      TRegexTree::ForEachToken(t->FirstChild.get(), [&inner](TRegexTreeToken* c) {
        if (AspectIn(c->Aspect, RegexCapturingGroups) && c->FirstChild) inner.push_back(c);
      });
      for (TRegexTreeToken* c : inner) WalkRecursion(c->FirstChild.get(), c, Depth + 1);
    }
    if (lookInto && AspectIn(t->Aspect, RegexCapturingGroups)) WalkRecursion(t->FirstChild.get(), t, Depth + 1);
  }
  if (nothing) answer = true;
  if (MemoizeRecursionCheck) check.Answers.emplace(key, answer);
  return answer;
}

}  // namespace vtq
