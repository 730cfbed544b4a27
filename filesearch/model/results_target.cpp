/*
 * Keeps the record of what landed in one written file: replacements and collected items are
 * inserted by target range, and later changes of the text are mapped onto those ranges through an
 * offset corrector. The walks over both lists rely on their order and restore it afterwards, so
 * code that edits ranges directly has to keep it as well. Merging shifts one target's items behind
 * another's and gathers the source files. Two hashed sets that recognise repeated values complete
 * the code.
 */
#include "filesearch/model/results_target.h"

#include <algorithm>

#include "editor/offsets/offset_corrector.h"
#include "filesearch/model/fs_tree.h"

namespace vtq {

namespace {

template <class P>
bool TargetLess(const P* a, const P* b) {
  return a->TargetStart != b->TargetStart ? a->TargetStart < b->TargetStart : a->TargetEnd < b->TargetEnd;
}

// After every item with a smaller start, or an equal start and an end not
// greater.
template <class P>
void InsertByTarget(std::vector<P*>& List, P* Item) {
  auto at = std::upper_bound(List.begin(), List.end(), Item, TargetLess<P>);
  List.insert(at, Item);
}

// Mapping may change how ranges compare, while the binary search in InsertByTarget needs a sorted
// list. The stable sort leaves items whose ranges became equal in their former order.
template <class P>
void RestoreTargetOrder(std::vector<P*>& List) {
  std::stable_sort(List.begin(), List.end(), TargetLess<P>);
}

}  // namespace

TResultsFileTarget::~TResultsFileTarget() {
  // The node may meanwhile point to another target through a later SetFile; that link has to
  // survive this destructor.
  if (FileNode && FileNode->TargetResults == this) FileNode->TargetResults = nullptr;
}

void TResultsFileTarget::SetFile(TFSFolder* Node) {
  FileNode = Node;
  if (!Node) return;
  Node->TargetResults = this;
  // Source has to be set before this call: a file replaced in place shares its source's node, and
  // without the test its subtree would be excluded.
  if (!(Source && Source->FileNode == Node)) Node->ExcludeSubtree();
  for (TFSFolder* up = Node->Parent; up; up = up->Parent) up->ResultsBelow = true;
}

void TResultsFileTarget::AddReplacement(TResultsMatch* Match) { InsertByTarget(Replacements, Match); }

void TResultsFileTarget::AddCollected(TResultsUniqueMatch* Item) { InsertByTarget(Collected, Item); }

void TResultsFileTarget::RemoveReplacements(const std::vector<TResultsMatch*>& List) {
  // The sorted copy turns each membership test into a binary search. Erasing keeps the remaining
  // order, so no new sort is needed, and the matches themselves are not freed.
  std::vector<TResultsMatch*> gone(List);
  std::sort(gone.begin(), gone.end());
  std::erase_if(Replacements, [&](TResultsMatch* m) { return std::binary_search(gone.begin(), gone.end(), m); });
}

void TResultsFileTarget::AddSourceFile(TResultsFileSource* File) {
  if (!Sources) {
    Sources = std::make_unique<TResultsFileList<TResultsFileSource>>(false);
    if (Source) Sources->Add(Source);
    if (File && File != Source) Sources->Add(File);
    Source = nullptr;
    return;
  }
  Sources->Add(File);
}

// With Offset 200, a range 10..14 of Other becomes 210..214. Items are pushed at the end without
// sorting, so the shifted ranges must not precede those already here. If Other has replacements,
// its collected items stay behind unshifted.
void TResultsFileTarget::AppendFrom(TResultsFileTarget& Other, int32_t Offset, bool TakeSources) {
  auto move = [Offset](auto& From, auto& To) {
    To.reserve(To.size() + From.size());
    for (auto* item : From) {
      item->TargetStart += Offset;
      item->TargetEnd += Offset;
      To.push_back(item);
    }
    From.clear();
  };
  if (Other.Replacements.empty())
    move(Other.Collected, Collected);
  else
    move(Other.Replacements, Replacements);
  // This goes before Source is emptied, because the first AddSourceFile call moves this target's
  // own Source into the list.
  if (TakeSources) AddSourceFile(Other.Source);
  Other.Source = nullptr;
  Source = nullptr;
}

void TResultsFileTarget::ClearPositions() {
  if (Source)
    for (const auto& c : Source->Contexts) c->SetTargetRange(0, 0);
  for (TResultsMatch* m : Replacements) {
    m->TargetStart = m->TargetEnd = 0;
    m->ShowReplacement = false;
  }
  for (TResultsUniqueMatch* u : Collected) u->TargetStart = u->TargetEnd = 0;
}

void TResultsFileTarget::ClearLists() {
  Replacements.clear();
  Collected.clear();
}

void TResultsFileTarget::CorrectContexts(TOffsetCorrector& Corrector, int32_t Section, int32_t PassCount,
                                         int32_t SectionCount) {
  if (!Source || Corrector.ChangeCount() <= Corrector.LastSegmentStart()) return;
  // With PassCount 1, SectionCount 5 and Section 2, this picks sections 0 to 5 of pass 0 and
  // sections 0 to 2 of pass 1.
  auto wanted = [&](const TResultsContext* c) {
    return (c->Pass >= 0 && c->Pass < PassCount && c->Section >= 0 && c->Section <= SectionCount) ||
           (c->Pass == PassCount && c->Section >= 0 && c->Section <= Section);
  };
  // One walk over the contexts grouped by scope, each scope mapped as one
  // ascending series.
  std::vector<TResultsContext*> order;
  for (const auto& c : Source->Contexts)
    if (wanted(c.get())) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(), [](const TResultsContext* a, const TResultsContext* b) {
    return a->Pass != b->Pass ? a->Pass < b->Pass : a->Section < b->Section;
  });
  for (size_t i = 0; i < order.size(); ++i) {
    // Offsets start low again in a new scope, so the corrector's cursor goes back before the first
    // context of each.
    if (i == 0 || order[i]->Pass != order[i - 1]->Pass || order[i]->Section != order[i - 1]->Section)
      Corrector.ResetCursor();
    order[i]->TargetStart = Corrector.BeforeToAfter(order[i]->TargetStart);
    order[i]->TargetEnd = Corrector.BeforeToAfter(order[i]->TargetEnd);
  }
}

void TResultsFileTarget::CorrectReplacements(TOffsetCorrector& Corrector, int32_t Pass, int32_t Section) {
  if (Corrector.ChangeCount() <= Corrector.LastSegmentStart()) return;
  Corrector.ResetCursor();
  for (TResultsMatch* m : Replacements) {
    if (!(m->Pass < Pass || m->Section < Section)) continue;
    m->TargetStart = Corrector.BeforeToAfter(m->TargetStart);
    // Starts ascend through the list but ends need not: after (10, 50) may come (12, 20), so the
    // end must not carry the cursor past the next start.
    m->TargetEnd = Corrector.PeekBeforeToAfter(m->TargetEnd);
  }
  RestoreTargetOrder(Replacements);
}

void TResultsFileTarget::CorrectOffsets(TOffsetCorrector& Corrector) {
  if (Corrector.ChangeCount() == 0) return;
  TOffsetCorrectorMultiLinearToAfter mapper(&Corrector);
  mapper.Reset();
  for (TResultsMatch* m : Replacements) {
    m->TargetStart = mapper.Correct(m->TargetStart);
    m->TargetEnd = mapper.Peek(m->TargetEnd);
  }
  // The second list begins again at its own lowest offset, so the mapper starts over.
  mapper.Reset();
  for (TResultsUniqueMatch* u : Collected) u->CorrectPositions(mapper);
  RestoreTargetOrder(Replacements);
  RestoreTargetOrder(Collected);
}

TResultsMatch* TResultsFileTarget::GetReplacements(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Replacements.size()) ResultsIndexError(Index);
  return Replacements[size_t(Index)];
}

TResultsUniqueMatch* TResultsFileTarget::GetCollected(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Collected.size()) ResultsIndexError(Index);
  return Collected[size_t(Index)];
}

// A single insert both tests and adds: its flag is false when the key was there. Set CaseSensitive
// before the first text, since keys already stored are not rebuilt.
bool TDuplicateTextList::IsDuplicate(std::u16string_view Text) {
  TUniqueKeyRule rule{false, CaseSensitive};
  return !seen_.insert(rule.TextKey(Text)).second;
}

bool TDuplicateBytesList::IsDuplicate(std::string_view Bytes) {
  TUniqueKeyRule rule{true, CaseSensitive};
  return !seen_.insert(rule.BytesKey(Bytes)).second;
}

}  // namespace vtq
