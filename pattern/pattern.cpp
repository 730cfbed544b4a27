/*
 * Builds, frees, anchors, examines and copies a compiled pattern as a whole. The constructor makes
 * group 0, so added groups are appended behind it and a lookup by name begins at Groups->Next.
 * Some token links only point into a chain that is owned elsewhere, so the walks follow OwnedNext
 * or test NextNotOwned to meet a shared tail once. Clone copies the groups before the tokens and
 * the extra names, because both are pointed at the copied groups through one context.
 */
#include "pattern/pattern.h"

#include <algorithm>

#include "text/messages.h"

namespace vtq {

TPattern::TPattern() : Groups(new TPatternGroup(std::u16string(), 0)) {}

// Frees only what the pattern owns: the groups in SharedGroups live on, and a Shared
// first-character set is left alone.
TPattern::~TPattern() {
  GroupNames.reset();
  if (Start) Start->FreeChain();
  if (PostMatch) PostMatch->FreeChain();
  for (TPatternToken* t : ExtraChains)
    if (t) t->FreeChain();
  if (FirstChars && !FirstChars->Shared) delete FirstChars;
  SharedGroups.clear();
  if (Groups) Groups->FreeList();
}

void TPattern::AddGroup(TPatternGroup* group) {
  if (!group) return;
  if (Groups)
    Groups->Append(group);
  else
    Groups = group;
}

// A group given twice is listed once, and null is ignored.
void TPattern::AddSharedGroup(TPatternGroup* group) {
  if (group && std::find(SharedGroups.begin(), SharedGroups.end(), group) == SharedGroups.end())
    SharedGroups.push_back(group);
}

TPatternGroup* TPattern::GetSharedGroups(int index) const {
  return index >= 0 && size_t(index) < SharedGroups.size() ? SharedGroups[size_t(index)] : nullptr;
}

void TPattern::CreateGroupNames() {
  if (!GroupNames) GroupNames = std::make_unique<std::map<std::u16string, TPatternGroup*>>();
}

// A name already in the table keeps its first group: emplace changes nothing then, and the
// exception reports it.
void TPattern::AddGroupName(const std::u16string& name, TPatternGroup* group) {
  CreateGroupNames();
  if (!GroupNames->emplace(name, group).second) throw EPatternDuplicateName(msg::kDuplicateString);
}

// The pattern's own groups win over an extra name spelled the same.
TPatternGroup* TPattern::FindGroupByName(const std::u16string& name) const {
  if (Groups && Groups->Next)
    if (TPatternGroup* g = Groups->Next->FindByName(name)) return g;
  if (GroupNames) {
    auto it = GroupNames->find(name);
    if (it != GroupNames->end()) return it->second;
  }
  return nullptr;
}

// Puts a subject edge at every open end. For "a|bc" the first head is "a" with "b" as its
// Alternative: "a" has no Next and gets an edge, "b" hands "c" to the work list, and "c" gets the
// second edge. The list replaces recursion, so a long chain cannot exhaust the stack.
void TPattern::AnchorWhole() {
  Anchored = true;
  if (!Start) {
    // an empty pattern anchored to the whole subject matches only an empty one
    Start = TPatternToken::CreateSubjectEdge(false);
    return;
  }
  std::vector<TPatternToken*> heads{Start};
  while (!heads.empty()) {
    TPatternToken* head = heads.back();
    heads.pop_back();
    for (TPatternToken* a = head; a; a = a->Alternative) {
      if (a->Next) {
        // A link that is not owned leads into a chain reached through its owner, which gets its
        // edge there.
        if (!a->NextNotOwned) heads.push_back(a->Next);
      } else {
        a->Next = TPatternToken::CreateSubjectEdge(false);
      }
    }
  }
}

bool TPattern::CanMatchLineBreak() const {
  if (Start && Start->CanMatchLineBreak()) return true;
  if (PostMatch && PostMatch->CanMatchLineBreak()) return true;
  for (const TPatternToken* t : ExtraChains)
    if (t && t->CanMatchLineBreak()) return true;
  return false;
}

// True when the main chain is plain text with fixed counts and one case mode. If that mode differs
// from caseMode, the answer is yes only with adopt, and caseMode then takes the pattern's mode; on
// false it is unchanged.
bool TPattern::IsLiteral(uint8_t& caseMode, bool adopt) const {
  if (PostMatch || !Start) return false;
  for (const TPatternToken* t = Start; t; t = t->OwnedNext()) {
    if (t->Alternative || (t->Kind != tkChar && t->Kind != tkText) || t->Negated || t->ZeroWidth ||
        t->IsAnchor || t->MinCount != t->MaxCount || t->MinCount < 0 || t->Caseless != Start->Caseless)
      return false;
  }
  if (Start->Caseless == caseMode) return true;
  if (!adopt) return false;
  caseMode = Start->Caseless;
  return true;
}

// Meant for a pattern that IsLiteral accepts, as alternatives and other token kinds are passed
// over. Tokens "a" once and "b" three times give "abbb"; a count of 0 adds nothing.
std::u16string TPattern::LiteralText() const {
  std::u16string s;
  for (const TPatternToken* t = Start; t; t = t->OwnedNext()) {
    for (int32_t i = 0; i < t->MinCount; ++i) {
      if (t->Kind == tkChar)
        s.push_back(t->Ch);
      else if (t->Kind == tkText)
        s += t->Text;
    }
  }
  return s;
}

TPattern* TPattern::Clone(TPatternGroup* sourceShared, TPatternGroup* targetShared,
                          const TPatternTokenCopyEvent& copyEvent) const {
  auto* p = new TPattern;
  // The new pattern already has its group 0, so only the groups behind it are copied.
  if (Groups && Groups->Next) p->Groups->Next = Groups->Next->CloneList();
  for (TPatternGroup* g : SharedGroups) {
    TPatternGroup* t = nullptr;
    // The group at the same place is preferred, then one of the same name; a group found neither
    // way is left out of the copy.
    if (sourceShared && targetShared) t = sourceShared->Corresponding(g, targetShared);
    if (!t && targetShared) t = targetShared->FindByName(g->Name);
    if (t) p->AddSharedGroup(t);
  }
  TPatternCloneContext ctx;
  ctx.SourceGroups = Groups;
  ctx.TargetGroups = p->Groups;
  ctx.SourceSharedGroups = sourceShared;
  ctx.TargetSharedGroups = targetShared;
  ctx.CopyEvent = copyEvent;
  if (Start) p->Start = Start->Clone(nullptr, ctx);
  p->ExtraChains.reserve(ExtraChains.size());
  for (const TPatternToken* t : ExtraChains) p->ExtraChains.push_back(t ? t->Clone(nullptr, ctx) : nullptr);
  if (PostMatch) p->PostMatch = PostMatch->Clone(nullptr, ctx);
  if (FirstChars) {
    // Even a Shared set is copied, so the clone owns its own.
    p->FirstChars = FirstChars->Clone();
    p->FirstCharsSkip = FirstCharsSkip;
  }
  p->Anchored = Anchored;
  p->SkipZeroLength = SkipZeroLength;
  p->CheckEmptyMatch = CheckEmptyMatch;
  p->LongestMatch = LongestMatch;
  p->ShortestMatch = ShortestMatch;
  p->AllowEmptyAfterMatch = AllowEmptyAfterMatch;
  p->NoEmptyAfterMatchAtEnd = NoEmptyAfterMatchAtEnd;
  p->AdvanceAfterEmpty = AdvanceAfterEmpty;
  p->NoEmptyAtEndAfterEmpty = NoEmptyAtEndAfterEmpty;
  p->ResetInnerCaptures = ResetInnerCaptures;
  p->FailEmptyIteration = FailEmptyIteration;
  p->FailEmptyIterationOnlyOptional = FailEmptyIterationOnlyOptional;
  p->EmptyIterationEndsRepeat = EmptyIterationEndsRepeat;
  p->EmptyIterationEndsRepeatBelowMinimum = EmptyIterationEndsRepeatBelowMinimum;
  p->BoundedRepeatTakesEmptyIterations = BoundedRepeatTakesEmptyIterations;
  p->CodePoints = CodePoints;
  p->AtomicCompactsStack = AtomicCompactsStack;
  p->LookaroundCompactsStack = LookaroundCompactsStack;
  p->NegativeUndoAtOnce = NegativeUndoAtOnce;
  p->PossessiveCompactsStack = PossessiveCompactsStack;
  p->BackrefUnsetMatchesEmpty = BackrefUnsetMatchesEmpty;
  p->SearchStartIsEdge = SearchStartIsEdge;
  p->SearchStartAfterLineFeedIsStart = SearchStartAfterLineFeedIsStart;
  p->RequiredCharCheck = RequiredCharCheck;
  if (GroupNames) {
    p->CreateGroupNames();
    // Remap leads from a source group to its copy, so the names must come after the group list is
    // cloned.
    for (const auto& [name, group] : *GroupNames) (*p->GroupNames)[name] = ctx.Remap(group);
  }
  return p;
}

// A merge inside a Child ends only that child's walk; the chain around it goes on. Returning right
// after merge means a token it may have changed is not read again.
void TPattern::WalkAlternations(TPatternToken* chain, const std::function<void(TPatternToken*)>& merge) {
  for (TPatternToken* t = chain; t; t = t->OwnedNext()) {
    if (t->Alternative) {
      merge(t);
      return;
    }
    if (t->Child) WalkAlternations(t->Child, merge);  // nesting depth only
  }
}

bool TPattern::ChainsCallGroup(const TPatternGroup* group) const {
  if (Start && Start->ChainCallsGroup(group)) return true;
  for (const TPatternToken* t : ExtraChains)
    if (t && t->ChainCallsGroup(group)) return true;
  return false;
}

}  // namespace vtq
