/*
 * Stores, groups, trims and repositions what a search found in one file. AddMatch keeps the
 * matches sorted, while contexts are placed with FindContext followed by InsertContext, under the
 * scope that SetContextScope chose. Distinct texts are gathered either as bare counts through
 * AddUniqueMatch and its byte twin, or afterwards from the stored matches by BuildUniqueMatches,
 * and both ways share one hash index keyed by unique_rule_. The lists own their records, but the
 * links between matches, contexts and unique items are plain pointers, so whatever removes a
 * record must also settle the links to it. Stale flags put off grouping and ordering by count
 * until BuildUniqueMatches runs.
 */
#include "filesearch/model/results_file.h"

#include <algorithm>
#include <numeric>

#include "editor/offsets/offset_corrector.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/results_target.h"
#include "platform/format.h"
#include "platform/user_collation.h"
#include "text/case_conversion.h"
#include "text/line_breaks.h"
#include "text/messages.h"
#include "text/unicode.h"

namespace vtq {

void ResultsIndexError(int64_t Index) { throw EListError(Format(msg::kListIndexError, {int32_t(Index)})); }

// ---- TResultsFile ----

TDateTime TResultsFile::GetFileDate() const {
  if (const TFSFile* file = AsFile(FileNode)) return file->FileDate;
  return 0;
}

// ---- TResultsMatch ----

void TResultsMatch::SetContext(TResultsContext* Context, int32_t Offset) {
  LineNumber = Context->LineNumber;
  FirstContext = LastContext = Context;
  ContextStart = Offset;
  // The length is in bytes for byte results and in UTF-16 units otherwise. ContextEnd is
  // exclusive: Offset 5 with a text of 3 units gives 8.
  const size_t length = (File && File->BinaryData) ? Bytes.size() : Text.size();
  ContextEnd = Offset + int32_t(length);
}

// For a match that spans several contexts: this sets the start and the line number, SetLastContext
// sets the end and leaves the line number alone.
void TResultsMatch::SetFirstContext(TResultsContext* Context, int32_t Offset) {
  LineNumber = Context->LineNumber;
  FirstContext = Context;
  ContextStart = Offset;
}

void TResultsMatch::SetLastContext(TResultsContext* Context, int32_t Offset) {
  LastContext = Context;
  ContextEnd = Offset;
}

// The range and the display flag are stored before the hand-over, so they are already in the match
// when AddReplacement receives it.
void TResultsMatch::AddToTarget(TResultsFileTarget* NewTarget, int32_t Start, int32_t End, bool Show) {
  TargetStart = Start;
  TargetEnd = End;
  ShowReplacement = Show;
  NewTarget->AddReplacement(this);
}

// The replacement goes into the match before the shared overload runs, so the target receives a
// match that is complete.
void TResultsMatch::AddToTarget(TResultsFileTarget* NewTarget, int32_t Start, int32_t End,
                                std::u16string Replacement, bool Show) {
  ReplacementText = std::move(Replacement);
  AddToTarget(NewTarget, Start, End, Show);
}

void TResultsMatch::AddToTarget(TResultsFileTarget* NewTarget, int32_t Start, int32_t End, std::string Replacement,
                                bool Show) {
  ReplacementBytes = std::move(Replacement);
  AddToTarget(NewTarget, Start, End, Show);
}

// Counts from 0 the display cells ahead of the match in its first context. Byte results and
// matches without a context keep column 0.
void TResultsMatch::ComputeColumn(int32_t TabSize) {
  Column = 0;
  if ((File && File->BinaryData) || !FirstContext) return;
  const std::u16string& text = FirstContext->Text;
  // ContextStart is one-based, so ContextStart - 1 units precede the match. The clamp keeps a
  // start of 0, or one past the text, within the string.
  const size_t before = size_t(std::clamp<int64_t>(int64_t(ContextStart) - 1, 0, int64_t(text.size())));
  for (size_t i = 0; i < before; ++i) {
    const char16_t c = text[i];
    if (c == u'\t' && TabSize > 0) {
      // Moves to the next tab stop: with TabSize 4, column 5 becomes 4 * (5 / 4 + 1) = 8, and
      // column 8 becomes 12. The test for TabSize > 0 keeps the division from meeting zero.
      Column = TabSize * (Column / TabSize + 1);
    } else if (IsLineBreakChar(c)) {
      break;
    } else if (!UnicodeCategoryIn(c, UnicodeGroupMark)) {
      // Combining marks are drawn on the character before them, so they add no column.
      ++Column;
    }
  }
}

// ---- TResultsUniqueMatch ----

TResultsMatch* TResultsUniqueMatch::GetMatches(int32_t Index) const {
  // ResultsIndexError throws and does not return, so the access below is reached with a valid
  // index alone.
  if (Index < 0 || size_t(Index) >= Matches.size()) ResultsIndexError(Index);
  return Matches[size_t(Index)];
}

// Correct moves the mapper forward, so the items must be passed in ascending order of TargetStart.
// The end is read with Peek, which does not advance, because the next item may start before this
// one ends.
void TResultsUniqueMatch::CorrectPositions(TOffsetCorrectorMultiLinearToAfter& Mapper) {
  TargetStart = Mapper.Correct(TargetStart);
  TargetEnd = Mapper.Peek(TargetEnd);
}

// Links both ways and counts the match, so adding the same match twice would count it twice;
// BuildUniqueMatches skips matches that already have an item.
void TResultsUniqueFileMatch::AddMatch(TResultsMatch* Match) {
  Matches.push_back(Match);
  Match->UniqueMatch = this;
  HasMatches = true;
  IncCount();
}

// ---- unique keys ----

std::u16string TUniqueKeyRule::TextKey(std::u16string_view Text) const {
  return UserCollationFold(Text, CaseSensitive);
}

std::string TUniqueKeyRule::BytesKey(std::string_view Value) const {
  std::string key(Value);
  // Folds ASCII letters alone; bytes outside a to z, those above 127 included, stay as they are
  // and remain distinct in the key.
  if (!CaseSensitive)
    for (char& c : key)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return key;
}

// Yields a permutation and leaves Items untouched. For keys b, d, c, a with Sorted = 2, the tail
// is sorted to places 3, 2 and the merge gives 3, 0, 2, 1.
std::vector<size_t> UniqueSortOrder(const std::vector<const TResultsUniqueMatch*>& Items, size_t Sorted,
                                    const TUniqueKeyRule& Rule) {
  const size_t n = Items.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  if (Sorted >= n) return order;
  std::vector<std::wstring> keys;
  auto less = [&](size_t a, size_t b) {
    if (Rule.Bytes) {
      const int32_t r = Rule.CaseSensitive ? ByteStringCompare(Items[a]->Bytes, Items[b]->Bytes)
                                           : ByteStringCompareText(Items[a]->Bytes, Items[b]->Bytes);
      if (r != 0) return r < 0;
      // Items that differ in case alone fall back to plain byte order, so the result does not
      // depend on the order in which the sort meets them.
      return ByteStringCompare(Items[a]->Bytes, Items[b]->Bytes) < 0;
    }
    return CompareUserCollationKeys(keys[a], keys[b]) < 0;
  };
  if (!Rule.Bytes) {
    // Each collation key is built once here, not anew in each comparison. The sorted front needs
    // keys too, because the merge compares it with the tail.
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) keys[i] = UserCollationKey(Items[i]->Text, Rule.CaseSensitive);
  }
  std::sort(order.begin() + std::ptrdiff_t(Sorted), order.end(), less);
  // The front must already be in order under this same rule. SetUniqueRule sets the sorted length
  // back to 0 when the rule changes, so the whole list is then sorted.
  std::inplace_merge(order.begin(), order.begin() + std::ptrdiff_t(Sorted), order.end(), less);
  return order;
}

// ---- TResultsFileSource ----

TResultsFileSource::~TResultsFileSource() {
  // The node may by now point to another source, so the link is cleared only if it still names
  // this one.
  if (FileNode && FileNode->SourceResults == this) FileNode->SourceResults = nullptr;
}

// A record of a match takes one block of the pool; a field added or moved
// so that the record outgrows 240 bytes costs a larger block per match.
static_assert(sizeof(TResultsMatch) <= 240);

// The source owns the new match. The returned pointer stays good while the match is in the list,
// since an insertion moves the owning pointers and not the records.
TResultsMatch* TResultsFileSource::AddMatch(int32_t Start, int32_t End, int32_t TermIndex, std::u16string Text,
                                            std::string Bytes, int32_t Section, int32_t Pass) {
  auto match = std::make_unique<TResultsMatch>();
  TResultsMatch* m = match.get();
  m->File = this;
  m->StartPos = Start;
  m->EndPos = End;
  m->TermIndex = TermIndex;
  m->Text = std::move(Text);
  m->Bytes = std::move(Bytes);
  m->Section = Section;
  m->Pass = Pass;
  if (Matches.empty()) {
    Matches.push_back(std::move(match));
    HasData = true;
  } else if (Matches.back()->StartPos < Start) {
    // A start beyond the last one needs no search. An equal start takes the branch below, because
    // there the ends decide the place.
    Matches.push_back(std::move(match));
  } else {
    // After every match that starts before, or at the same place and ends
    // no later.
    auto at = std::upper_bound(Matches.begin(), Matches.end(), std::pair{Start, End},
                               [](const std::pair<int32_t, int32_t>& key, const std::unique_ptr<TResultsMatch>& x) {
                                 // With (3,5) and (3,8) in the list, a new (3,5) goes between
                                 // them, so equal ranges keep their order of arrival.
                                 return key.first < x->StartPos || (key.first == x->StartPos && key.second < x->EndPos);
                               });
    Matches.insert(at, std::move(match));
  }
  // The count is taken from the list and replaces anything AddCount or AddUniqueMatch added
  // before, so a source should be filled in one way.
  MatchCount = int64_t(Matches.size());
  UniqueStale = true;
  return m;
}

void TResultsFileSource::SetUniqueRule(bool Bytes, bool CaseSensitive) {
  // The callers ask for their rule on each addition, so an unchanged rule must return here and
  // keep the index and the sorted front.
  if (unique_rule_.Bytes == Bytes && unique_rule_.CaseSensitive == CaseSensitive) return;
  unique_rule_.Bytes = Bytes;
  unique_rule_.CaseSensitive = CaseSensitive;
  // Another rule orders and keys the list anew.
  unique_sorted_ = 0;
  // The map keys were made under the old rule and would no longer be found, so they are all made
  // again.
  RebuildUniqueIndex();
}

void TResultsFileSource::RebuildUniqueIndex() {
  unique_by_text_.clear();
  unique_by_bytes_.clear();
  for (const auto& u : UniqueAlpha) {
    if (unique_rule_.Bytes)
      unique_by_bytes_.emplace(unique_rule_.BytesKey(u->Bytes), u.get());
    else
      unique_by_text_.emplace(unique_rule_.TextKey(u->Text), u.get());
  }
}

// The map's operator[] inserts a null slot for a new key, so one lookup serves both finding and
// adding; a null slot means the item must be made now.
TResultsUniqueFileMatch* TResultsFileSource::FindOrAddUnique(std::u16string_view Text, std::string_view Bytes,
                                                             bool& Added) {
  Added = false;
  TResultsUniqueFileMatch** slot;
  if (unique_rule_.Bytes)
    slot = &unique_by_bytes_[unique_rule_.BytesKey(Bytes)];
  else
    slot = &unique_by_text_[unique_rule_.TextKey(Text)];
  if (*slot) return *slot;
  auto item = std::make_unique<TResultsUniqueFileMatch>();
  item->File = this;
  // The item keeps the spelling met first: with case ignored, "Foo" followed by "foo" leaves one
  // item that reads "Foo".
  if (unique_rule_.Bytes)
    item->Bytes = std::string(Bytes);
  else
    item->Text = std::u16string(Text);
  *slot = item.get();
  // New items go behind the sorted front and wait there for SortUniqueAlpha. The maps point to the
  // items themselves, so growth or sorting of this vector does not disturb them.
  UniqueAlpha.push_back(std::move(item));
  Added = true;
  return *slot;
}

// Counts an occurrence without storing a match: a, b, a gives MatchCount 3 and UniqueCount 2, and
// the items' own Matches lists stay empty.
void TResultsFileSource::AddUniqueMatch(std::u16string_view Text, bool CaseSensitive) {
  SetUniqueRule(false, CaseSensitive);
  CountedStale = true;
  ++MatchCount;
  bool added;
  TResultsUniqueFileMatch* u = FindOrAddUnique(Text, {}, added);
  if (added) ++UniqueCount;
  u->IncCount();
}

void TResultsFileSource::AddUniqueMatchBytes(std::string_view Bytes, bool CaseSensitive) {
  SetUniqueRule(true, CaseSensitive);
  CountedStale = true;
  ++MatchCount;
  bool added;
  TResultsUniqueFileMatch* u = FindOrAddUnique({}, Bytes, added);
  if (added) ++UniqueCount;
  u->IncCount();
}

void TResultsFileSource::SortUniqueAlpha() {
  SortUniqueTail(UniqueAlpha, unique_sorted_, unique_rule_);
  // The whole list is now in order, so a further call does nothing until new items arrive.
  unique_sorted_ = UniqueAlpha.size();
}

void TResultsFileSource::BuildUniqueMatches(bool CaseSensitive, bool UseReplacement) {
  if (UniqueStale) {
    UniqueStale = false;
    SetUniqueRule(BinaryData, CaseSensitive);
    for (const auto& m : Matches) {
      // Matches grouped by an earlier call stay with their item, so after more AddMatch calls just
      // the newcomers are counted.
      if (m->UniqueMatch) continue;
      bool added;
      TResultsUniqueFileMatch* u =
          BinaryData ? FindOrAddUnique({}, UseReplacement ? m->ReplacementBytes : m->Bytes, added)
                     : FindOrAddUnique(UseReplacement ? m->ReplacementText : m->Text, {}, added);
      u->AddMatch(m.get());
    }
    UniqueCount = int32_t(UniqueAlpha.size());
    CountedStale = true;
  }
  if (CountedStale) {
    CountedStale = false;
    RebuildUniqueCounted();
  }
}

void TResultsFileSource::RebuildUniqueCounted() {
  SortUniqueAlpha();
  // Ascending by count; equal counts in descending key order.
  UniqueCounted.clear();
  UniqueCounted.reserve(UniqueAlpha.size());
  // Walking the key order backwards and then sorting stably settles ties: a:2, b:1, c:2 is read as
  // c, b, a and ends as b:1, c:2, a:2.
  for (auto it = UniqueAlpha.rbegin(); it != UniqueAlpha.rend(); ++it) UniqueCounted.push_back(it->get());
  std::stable_sort(UniqueCounted.begin(), UniqueCounted.end(),
                   [](const TResultsUniqueFileMatch* a, const TResultsUniqueFileMatch* b) { return a->Count < b->Count; });
}

// Relies on UniqueCounted being in ascending order of count, so that the items to drop form its
// front. BuildUniqueMatches has to run first after additions.
void TResultsFileSource::PruneUniqueBelow(int32_t Minimum) {
  if (UniqueCounted.empty() || UniqueCounted.front()->Count >= Minimum) return;
  size_t dropped = 0;
  while (dropped < UniqueCounted.size() && UniqueCounted[dropped]->Count < Minimum) {
    TResultsUniqueFileMatch* u = UniqueCounted[dropped];
    // Both totals read the item's count, so they must come before it is overwritten by the mark.
    MatchCount -= u->Count;
    DroppedMatchCount += u->Count;
    ++DroppedUniqueCount;
    --UniqueCount;
    u->Count = -1;  // marks the item for removal below
    ++dropped;
  }
  UniqueCounted.erase(UniqueCounted.begin(), UniqueCounted.begin() + std::ptrdiff_t(dropped));
  // The matches grouped into a dropped item no longer name it.
  for (const auto& m : Matches)
    if (m->UniqueMatch && m->UniqueMatch->Count < 0) m->UniqueMatch = nullptr;
  // Compacting frees the dropped items, so it has to follow the loop above, which still reads
  // their Count through the matches.
  size_t kept = 0, sorted = 0;
  for (size_t i = 0; i < UniqueAlpha.size(); ++i) {
    if (UniqueAlpha[i]->Count < 0) continue;
    // Counts the survivors of the sorted front: of 5 items with 3 sorted, dropping places 1 and 4
    // keeps 3 items, the first 2 of them sorted. Compacting keeps the order, so that front needs
    // no new sort.
    if (i < unique_sorted_) ++sorted;
    UniqueAlpha[kept++] = std::move(UniqueAlpha[i]);
  }
  UniqueAlpha.resize(kept);
  unique_sorted_ = sorted;
  // The maps still hold pointers to the freed items and must be rebuilt before the next lookup.
  RebuildUniqueIndex();
}

void TResultsFileSource::ReleaseUniqueMatches() {
  // The links are cleared while the items still exist. MatchCount and UniqueCount are left as they
  // are.
  for (const auto& m : Matches) m->UniqueMatch = nullptr;
  UniqueCounted.clear();
  UniqueAlpha.clear();
  unique_sorted_ = 0;
  unique_by_text_.clear();
  unique_by_bytes_.clear();
}

void TResultsFileSource::RemoveMatches(std::vector<TResultsMatch*>& List) {
  if (List.empty()) return;
  std::vector<TResultsMatch*> gone(List);
  // Sorted by address, so that testing each match costs a binary search and not a walk through the
  // list.
  std::sort(gone.begin(), gone.end());
  auto removed = [&](const TResultsMatch* m) { return std::binary_search(gone.begin(), gone.end(), m); };
  for (const auto& u : UniqueAlpha)
    std::erase_if(u->Matches, [&](TResultsMatch* m) { return removed(m); });
  size_t before = Matches.size();
  std::erase_if(Matches, [&](const std::unique_ptr<TResultsMatch>& m) { return removed(m.get()); });
  // Counts what really left the list, so duplicates in List, or matches of another source, do not
  // lower MatchCount.
  MatchCount -= int64_t(before - Matches.size());
  List.clear();
}

// The list itself keeps its order, but walk_index_ is written in each context, despite the const.
// Contexts with sections 1, 0, 1 in one pass come out as places 1, 0, 2 of the list, with scopes
// [0,1) and [1,3).
void TResultsFileSource::GroupContextsByScope(std::vector<TResultsContext*>& Order,
                                              std::vector<TScopeRange>& Scopes) const {
  Order.clear();
  Scopes.clear();
  Order.reserve(Contexts.size());
  for (const auto& c : Contexts) Order.push_back(c.get());
  // The sort is stable, so contexts of one scope keep their list order, which CorrectOffsets needs
  // for its forward walk.
  std::stable_sort(Order.begin(), Order.end(), [](const TResultsContext* a, const TResultsContext* b) {
    return a->Pass != b->Pass ? a->Pass < b->Pass : a->Section < b->Section;
  });
  for (size_t i = 0; i < Order.size();) {
    size_t j = i;
    while (j < Order.size() && Order[j]->Pass == Order[i]->Pass && Order[j]->Section == Order[i]->Section) {
      Order[j]->walk_index_ = int32_t(j);
      ++j;
    }
    Scopes.push_back({Order[i]->Pass, Order[i]->Section, i, j});
    i = j;
  }
}

void TResultsFileSource::DropUnusedContexts() {
  if (Contexts.empty()) return;
  std::vector<TResultsContext*> order;
  std::vector<TScopeRange> scopes;
  GroupContextsByScope(order, scopes);
  // Each match keeps the contexts from where its display begins to where it
  // ends: a difference array over the grouped order marks those spans.
  std::vector<int32_t> open(order.size() + 1, 0);
  // Valid for contexts of this source after the grouping above, which has just numbered them.
  auto place = [](const TResultsContext* c) { return size_t(c->walk_index_); };
  for (const auto& m : Matches) {
    const TResultsContext* refs[] = {m->NextContext, m->FirstContext, m->LastContext, m->AfterContext};
    // SIZE_MAX in lo stands for a match without any context; such a match marks nothing.
    size_t lo = SIZE_MAX, hi = 0;
    for (const TResultsContext* c : refs) {
      if (!c) continue;
      const size_t at = place(c);
      lo = std::min(lo, at);
      hi = std::max(hi, at);
    }
    if (lo == SIZE_MAX) continue;
    // References into another scope keep only themselves.
    bool oneScope = true;
    for (const TResultsContext* c : refs)
      if (c && (c->Pass != order[lo]->Pass || c->Section != order[lo]->Section)) oneScope = false;
    if (oneScope) {
      // Two writes mark a span of any length. Spans 1..2 and 2..4 over six contexts give running
      // sums 0, 1, 2, 1, 1, 0, so contexts 0 and 5 are dropped.
      ++open[lo];
      // The array has one place more than there are contexts, so hi + 1 is in range even for a
      // span that ends at the last one.
      --open[hi + 1];
    } else {
      for (const TResultsContext* c : refs)
        if (c) {
          ++open[place(c)];
          --open[place(c) + 1];
        }
    }
  }
  std::vector<bool> keep(order.size());
  int32_t running = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    running += open[i];
    keep[i] = running > 0;
  }
  std::vector<TResultsContext*> gone;
  for (size_t i = 0; i < order.size(); ++i)
    if (!keep[i]) gone.push_back(order[i]);
  if (gone.empty()) return;
  std::sort(gone.begin(), gone.end());
  std::erase_if(Contexts, [&](const std::unique_ptr<TResultsContext>& c) {
    return std::binary_search(gone.begin(), gone.end(), c.get());
  });
  // Erasing has shifted the indexes, so the old hint may name another context or none; the next
  // search starts from the front.
  ContextHint = Contexts.empty() ? -1 : 0;
}

void TResultsFileSource::Clear() {
  // Must come first, since it resets a link in each match and so needs the matches alive.
  ReleaseUniqueMatches();
  Matches.clear();
  Contexts.clear();
  // HasResults now answers false, but the counts remain and GetResultCount still reports them;
  // ClearAll zeroes them as well.
  HasData = false;
}

void TResultsFileSource::ClearAll() {
  Clear();
  MatchCount = 0;
  UniqueCount = 0;
}

// Index is meant to come from FindContext for the same Start, which keeps the contexts of a scope
// ordered. The record is stamped with the current scope.
TResultsContext* TResultsFileSource::InsertContext(int32_t Index, uint32_t LineNumber, std::u16string Text,
                                                   std::string Bytes, int32_t Start, int32_t End) {
  auto context = std::make_unique<TResultsContext>();
  TResultsContext* c = context.get();
  c->File = this;
  c->LineNumber = LineNumber;
  c->Text = std::move(Text);
  c->Bytes = std::move(Bytes);
  c->StartPos = Start;
  c->EndPos = End;
  c->Section = ScopeSection;
  c->Pass = ScopePass;
  Index = std::clamp<int32_t>(Index, 0, int32_t(Contexts.size()));
  Contexts.insert(Contexts.begin() + Index, std::move(context));
  // FindContext starts its next search here, which shortens it when positions ascend.
  ContextHint = Index;
  return c;
}

// With contexts of one scope starting at 0, 10 and 20, position 10 returns index 2 and sets
// Existing to the context at 10. The index lies behind an existing context, so the caller should
// look at Existing before inserting.
int32_t TResultsFileSource::FindContext(int32_t Position, TResultsContext*& Existing) {
  Existing = nullptr;
  if (Contexts.empty()) {
    // Asking for a place in an empty list already marks the source as holding data, one of the two
    // conditions of HasResults.
    HasData = true;
    return 0;
  }
  const int32_t n = int32_t(Contexts.size());
  auto inScope = [&](const TResultsContext* c) { return c->Section == ScopeSection && c->Pass == ScopePass; };
  const TResultsContext* last = Contexts.back().get();
  // At or past the end of the last context in the same scope, the new one is simply appended,
  // without a search.
  if (Position >= last->EndPos && inScope(last)) return n;
  if (ContextHint < 0 || ContextHint >= n || Position < Contexts[size_t(ContextHint)]->EndPos ||
      !inScope(Contexts[size_t(ContextHint)].get()))
    ContextHint = 0;
  // The first context from the hint on that starts after the position.
  auto at = std::upper_bound(Contexts.begin() + ContextHint, Contexts.end(), Position,
                             [](int32_t p, const std::unique_ptr<TResultsContext>& c) { return p < c->StartPos; });
  const int32_t index = int32_t(at - Contexts.begin());
  // Steps back over contexts of other scopes to the nearest one of the current scope, and that one
  // alone decides whether a context exists here.
  for (int32_t i = index - 1; i >= ContextHint; --i) {
    TResultsContext* c = Contexts[size_t(i)].get();
    if (!inScope(c)) continue;
    if (c->StartPos == Position) Existing = c;
    break;
  }
  return index;
}

int32_t TResultsFileSource::IndexOfContext(const TResultsContext* Context) const {
  auto at = std::lower_bound(Contexts.begin(), Contexts.end(), Context->StartPos,
                             [](const std::unique_ptr<TResultsContext>& c, int32_t p) { return c->StartPos < p; });
  // Compares addresses, since several contexts may share a start, for example in different scopes.
  for (auto it = at; it != Contexts.end(); ++it)
    if (it->get() == Context) return int32_t(it - Contexts.begin());
  // Scopes can interleave, so starts need not ascend over the whole list and the binary search is
  // just a first guess; the part before it is searched too.
  for (auto it = Contexts.begin(); it != at; ++it)
    if (it->get() == Context) return int32_t(it - Contexts.begin());
  return -1;
}

void TResultsFileSource::SetContextScope(int32_t Section, int32_t Pass) {
  ScopeSection = Section;
  ScopePass = Pass;
  // A new scope may begin again at the start of the file, so the hint of the old one no longer
  // applies.
  ContextHint = 0;
}

void TResultsFileSource::SetHasResults() {
  Matched = true;
  if (FileNode) FileNode->HasResults = true;
}

void TResultsFileSource::ComputeColumns(int32_t TabSize) {
  // A source without matches ends with 0, which differs from the initial -1 of a source whose
  // columns were not computed.
  int32_t most = 0;
  for (const auto& m : Matches) {
    m->ComputeColumn(TabSize);
    most = std::max(most, m->Column);
  }
  MaxColumn = most;
}

bool TResultsFileSource::HasTarget() const {
  if (Target) return true;
  // The first match and the first unique item stand for their lists here; the rest are not looked
  // at.
  if (!Matches.empty() && Matches.front()->Target) return true;
  return !UniqueAlpha.empty() && UniqueAlpha.front()->Target;
}

bool TResultsFileSource::TargetIsSameFile() const { return Target && Target->Path == Path; }

TResultsContext* TResultsFileSource::GetContext(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(Contexts.size())) ResultsIndexError(Index);
  return Contexts[size_t(Index)].get();
}

TResultsMatch* TResultsFileSource::GetMatches(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(Matches.size())) ResultsIndexError(Index);
  return Matches[size_t(Index)].get();
}

TResultsUniqueFileMatch* TResultsFileSource::GetUniqueMatchesAlpha(int32_t Index) {
  // Sorting may move items, so an index obtained before further additions can name another item
  // afterwards, while a pointer to an item stays good.
  SortUniqueAlpha();
  if (Index < 0 || Index >= int32_t(UniqueAlpha.size())) ResultsIndexError(Index);
  return UniqueAlpha[size_t(Index)].get();
}

int32_t TResultsFileSource::GetUniqueAlphaCount() {
  SortUniqueAlpha();
  return int32_t(UniqueAlpha.size());
}

TResultsUniqueFileMatch* TResultsFileSource::GetUniqueMatchesCounted(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(UniqueCounted.size())) ResultsIndexError(Index);
  return UniqueCounted[size_t(Index)];
}

void TResultsFileSource::CorrectOffsets(TOffsetCorrector& Corrector) {
  if (Corrector.ChangeCount() == 0) return;
  TOffsetCorrectorMultiLinearToAfter mapper(&Corrector);
  std::vector<TResultsContext*> order;
  std::vector<TScopeRange> scopes;
  GroupContextsByScope(order, scopes);
  for (const TScopeRange& s : scopes) {
    // The mapper runs forward through the changes. Each scope starts again at low positions, so it
    // has to be rewound for each one.
    mapper.Reset();
    for (size_t i = s.Begin; i < s.End; ++i) {
      order[i]->StartPos = mapper.Correct(order[i]->StartPos);
      order[i]->EndPos = mapper.Correct(order[i]->EndPos);
    }
  }
  mapper.Reset();
  for (const auto& m : Matches) {
    m->StartPos = mapper.Correct(m->StartPos);
    // Matches can overlap, as (3,9) and (5,7) do: advancing to 9 would carry the mapper past the
    // next start, so the end is only peeked at.
    m->EndPos = mapper.Peek(m->EndPos);
  }
  // Mapping can give two matches the same start with their ends out of order. Sorting again
  // restores the order on which the binary search in AddMatch relies.
  std::stable_sort(Matches.begin(), Matches.end(),
                   [](const std::unique_ptr<TResultsMatch>& a, const std::unique_ptr<TResultsMatch>& b) {
                     return a->StartPos != b->StartPos ? a->StartPos < b->StartPos : a->EndPos < b->EndPos;
                   });
}

int32_t TResultsFileSource::GetResultCount() const {
  // MatchCount has 64 bits, so the answer is capped: 3000000000 matches are reported as
  // 2147483647.
  return int32_t(std::min<int64_t>(MatchCount, INT32_MAX));
}

namespace {

// The estimate of the memory a source holds: a pointer per place of its
// lists, and per record its bytes, two per unit of its texts and a share
// for the record itself.
constexpr int64_t kListPlaceBytes = 8, kListsBase = 32;
constexpr int64_t kContextBytes = 128, kMatchBytes = 320, kUniqueBytes = 128;

}  // namespace

int64_t TResultsFileSource::GetMemoryUsage() const {
  // Uses capacities, since reserved places take memory too. kListsBase is a number of places, not
  // bytes, so empty lists come to 8 * 32 = 256.
  int64_t total = kListPlaceBytes * int64_t(Contexts.capacity() + Matches.capacity() + UniqueAlpha.capacity() +
                                            UniqueCounted.capacity() + kListsBase);
  // A context of 40 text units and no bytes counts 2 * 40 + 128 = 208.
  for (const auto& c : Contexts) total += int64_t(c->Bytes.size() + 2 * c->Text.size()) + kContextBytes;
  for (const auto& m : Matches)
    total += int64_t(m->Bytes.size() + 2 * m->Text.size() + 2 * m->ReplacementText.size() +
                     m->ReplacementBytes.size()) +
             kMatchBytes;
  for (const auto& u : UniqueAlpha) total += int64_t(u->Bytes.size() + 2 * u->Text.size()) + kUniqueBytes;
  return total;
}

// Must use the same constants and terms as GetMemoryUsage, or the forecast drifts from the later
// answer. One context of 10 units added to a full list of 4 adds 4 * 8 + 20 + 128 = 180.
int64_t TResultsFileSource::MemoryUsageWithTextRecords(int64_t AddedContexts, int64_t ContextUnits,
                                                       int64_t AddedMatches, int64_t MatchUnits) const {
  const size_t contexts = CapacityAfterInsertions(Contexts.capacity(), Contexts.size(), size_t(AddedContexts));
  const size_t matches = CapacityAfterInsertions(Matches.capacity(), Matches.size(), size_t(AddedMatches));
  return GetMemoryUsage() +
         kListPlaceBytes * (int64_t(contexts - Contexts.capacity()) + int64_t(matches - Matches.capacity())) +
         2 * ContextUnits + kContextBytes * AddedContexts + 2 * MatchUnits + kMatchBytes * AddedMatches;
}

// Capacity 4 with 3 items and 6 more goes to 8 and then to 16. The figure is right where the
// library's std::vector doubles when full.
size_t TResultsFileSource::CapacityAfterInsertions(size_t Capacity, size_t Size, size_t Added) {
  // A full list grows to twice its size (to one when empty).
  while (Size + Added > Capacity) Capacity += std::max<size_t>(Capacity, 1);
  return Capacity;
}

}  // namespace vtq
