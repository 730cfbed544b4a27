/*
 * Takes in the finished files of a run, keeps its totals, errors and memory count, and groups
 * equal matches across files. AddResultsFile and Flush both feed AddOne, which passes sources to
 * AddSource and targets to AddTarget. With GroupFiles set, MergeUnique adds a source's counts to
 * the global items on arrival; otherwise the source only sets GlobalStale and BuildGlobalUnique
 * collects it later. Both ways find items through GlobalFor, under the key rule that SetGlobalRule
 * keeps. Configure has to come before the first file, since arrival already reads the action type
 * and grouping.
 */
#include "filesearch/model/brontavel_results.h"

#include <algorithm>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/fs_tree.h"
#include "text/codepages.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Bytes of a file searched as bytes, read as text in the system's
// single-byte code page.
std::u16string BytesAsText(std::string_view Bytes) {
  const EncodingId enc = DefaultSingleByteEncoding();
  std::u16string text;
  text.reserve(Bytes.size());
  // The cast keeps bytes from 0x80 up from reaching the decoder as negative values where char is
  // signed.
  for (char c : Bytes) text.push_back(SingleByteDecode(enc, uint8_t(c)));
  return text;
}

constexpr int64_t kBudgetUnit = 524288;  // half a megabyte

}  // namespace

// ---- TResultsUniqueGlobalMatch ----

void TResultsUniqueGlobalMatch::AddFile(TResultsUniqueFileMatch* Match) {
  FilesCreated = true;
  Files.push_back(Match);
  // The back pointer also marks the file match as counted: BuildGlobalUnique passes over items
  // that have one, so no file is added twice.
  Match->GlobalMatch = this;
  ++FileCount;
  if (Match->HasMatches) {
    HasMatches = true;
    Matches.insert(Matches.end(), Match->Matches.begin(), Match->Matches.end());
  }
  Count += Match->Count;
}

// Merges only the tail of Files from views_done_ on, so a call without newcomers returns at once.
// With A placed and B, C added since, reversed is C, B; if all three are equal the views read C,
// B, A.
void TResultsUniqueGlobalMatch::UpdateFileViews() {
  if (views_done_ == Files.size()) return;
  // Files arrive one at a time, each going before the equal files placed
  // before it: among newcomers the later one comes first.
  std::vector<TResultsUniqueFileMatch*> reversed(Files.begin() + std::ptrdiff_t(views_done_), Files.end());
  std::reverse(reversed.begin(), reversed.end());
  std::vector<TResultsUniqueFileMatch*> placedThenNew;
  auto merge = [&](std::vector<TResultsUniqueFileMatch*>& view, auto less) {
    placedThenNew = view;
    const size_t done = placedThenNew.size();
    placedThenNew.insert(placedThenNew.end(), reversed.begin(), reversed.end());
    MergeNewcomers(view, placedThenNew, done, less);
  };
  merge(files_counted_,
        [](const TResultsUniqueFileMatch* a, const TResultsUniqueFileMatch* b) { return a->Count < b->Count; });
  merge(files_dated_, [](const TResultsUniqueFileMatch* a, const TResultsUniqueFileMatch* b) {
    return a->File->GetFileDate() > b->File->GetFileDate();
  });
  TResultRootsReadScope locks;
  for (const TResultsUniqueFileMatch* m : reversed) locks.Add(m->File);
  locks.Lock();
  merge(files_alpha_, [](const TResultsUniqueFileMatch* a, const TResultsUniqueFileMatch* b) {
    return CompareResultNodes(a->File, b->File) < 0;
  });
  views_done_ = Files.size();
}

TResultsUniqueFileMatch* TResultsUniqueGlobalMatch::GetFiles(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Files.size()) ResultsIndexError(Index);
  return Files[size_t(Index)];
}

// The sorted views get new files only in UpdateFileViews; until then an index valid for GetFiles
// can be out of range here.
TResultsUniqueFileMatch* TResultsUniqueGlobalMatch::GetFilesAlpha(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= files_alpha_.size()) ResultsIndexError(Index);
  return files_alpha_[size_t(Index)];
}

TResultsUniqueFileMatch* TResultsUniqueGlobalMatch::GetFilesCounted(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= files_counted_.size()) ResultsIndexError(Index);
  return files_counted_[size_t(Index)];
}

TResultsUniqueFileMatch* TResultsUniqueGlobalMatch::GetFilesDated(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= files_dated_.size()) ResultsIndexError(Index);
  return files_dated_[size_t(Index)];
}

// The end is one past the last character: with BaseOffset 100, 20 characters in Buffer and a Text
// of 5, TargetStart is 120 and TargetEnd 125.
void TResultsUniqueGlobalMatch::WriteTo(std::u16string& Buffer, int32_t BaseOffset) {
  TargetStart = BaseOffset + int32_t(Buffer.size());
  Buffer += Text;
  TargetEnd = BaseOffset + int32_t(Buffer.size());
}

void TResultsUniqueGlobalMatch::WriteTo(std::string& Buffer, int32_t BaseOffset) {
  TargetStart = BaseOffset + int32_t(Buffer.size());
  Buffer += Bytes;
  TargetEnd = BaseOffset + int32_t(Buffer.size());
}

// ---- TBrontavelResults ----

TBrontavelResults::TBrontavelResults() : ResultsMemoryUsage(FileSearchPrefs().ResultsMemoryUsage) {}
TBrontavelResults::~TBrontavelResults() = default;

void TBrontavelResults::Configure(const TBrontavelAction& Action) {
  ActionType = Action.ActionType;
  CaseSensitive = Action.CaseSensitive;
  GroupMatches = Action.GroupsMatches();
  GroupFiles = Action.GroupsFiles();
  SortMatches = Action.CollectSort;
  CollectMinimum = (GroupMatches && (ActionType == TActionType::Search || ActionType == TActionType::Collect))
                       ? Action.CollectMinimum
                       : 0;
  TargetType = Action.TargetType;
  HexSearch = Action.SearchType == TSearchType::Hex || Action.SearchType == TSearchType::HexList ||
              Action.SearchType == TSearchType::HexDelimited;
  const auto& ctx = Action.Context;
  const bool typeShowsLines =
      ActionType == TActionType::Simple || ActionType == TActionType::Search || ActionType == TActionType::Collect ||
      ActionType == TActionType::Replace || ActionType == TActionType::Delete || ActionType == TActionType::Split;
  // Numbers need a context made of lines: a Section context counts only when its section is Line
  // or LineBreaks, unless Extra is Lines.
  const bool contextInLines =
      ctx.Extra == TContextExtra::Lines || ctx.ContextType == TContextType::None ||
      ctx.ContextType == TContextType::Line ||
      (ctx.ContextType == TContextType::Section &&
       (Action.Section.SectionType == TSectionType::Line || Action.Section.SectionType == TSectionType::LineBreaks));
  LineNumbers = typeShowsLines && !GroupMatches && ctx.Numbering && contextInLines;
}

std::unique_ptr<TResultsFileSource> TBrontavelResults::CreateSourceFile(TFSFolder* Node) {
  return CreateSourceFile(Node, Node ? Node->GetFullPath(Node->IsFolder()) : std::u16string());
}

std::unique_ptr<TResultsFileSource> TBrontavelResults::CreateSourceFile(TFSFolder* Node, std::u16string Path) {
  auto source = std::make_unique<TResultsFileSource>();
  source->FileNode = Node;
  if (Node) {
    source->Path = std::move(Path);
    Node->SourceResults = source.get();
  }
  return source;
}

void TBrontavelResults::AddResultsFile(std::unique_ptr<TResultsFile> File, int64_t Reported) {
  // Only the part not yet counted is added: a file of 5000 bytes with 3000 reported adds 2000.
  // Quick execute and the Find, Findname and Merge types are not counted here.
  if (RunMode != 2 && ActionType != TActionType::Find && ActionType != TActionType::Findname &&
      ActionType != TActionType::Merge)
    AddMemory(File->GetMemoryUsage() - Reported);
  // Queued files go in before this one, which keeps arrival order. On the failed path QueueLock is
  // taken without Lock, so the two locks never nest the other way round.
  if (Lock.TryStartWrite()) {
    {
      std::lock_guard<std::mutex> queue(QueueLock);
      while (!PendingFiles.empty()) {
        std::unique_ptr<TResultsFile> oldest = std::move(PendingFiles.front());
        PendingFiles.pop_front();
        AddOne(std::move(oldest));
      }
    }
    AddOne(std::move(File));
    Lock.EndWrite();
    return;
  }
  std::lock_guard<std::mutex> queue(QueueLock);
  PendingFiles.push_back(std::move(File));
}

void TBrontavelResults::Flush() {
  TWriteSyncScope write(Lock);
  std::lock_guard<std::mutex> queue(QueueLock);
  while (!PendingFiles.empty()) {
    std::unique_ptr<TResultsFile> oldest = std::move(PendingFiles.front());
    PendingFiles.pop_front();
    AddOne(std::move(oldest));
  }
  // Equal totals mean that no counted match was left out, so the over-budget mark is taken back.
  if (StoredMatchCount == TotalMatchCount) OverBudget = false;
}

size_t TBrontavelResults::PendingCount() {
  std::lock_guard<std::mutex> queue(QueueLock);
  return PendingFiles.size();
}

void TBrontavelResults::AddOne(std::unique_ptr<TResultsFile> File) {
  if (File != nullptr && File->AsSource() != nullptr)
    AddSource(std::unique_ptr<TResultsFileSource>(static_cast<TResultsFileSource*>(File.release())));
  else
    AddTarget(std::unique_ptr<TResultsFileTarget>(static_cast<TResultsFileTarget*>(File.release())));
}

void TBrontavelResults::AddSource(std::unique_ptr<TResultsFileSource> Source) {
  TResultsFileSource& s = *Source;
  Files.Add(Source.release());
  // Readers see the file's unique list in order.
  s.SortUniqueAlpha();
  if (s.Skipped) {
    ++SkippedFileCount;
  } else if (s.Matched) {
    ++FileWithResultsCount;
    TotalMatchCount += s.MatchCount;
    StoredMatchCount += int64_t(s.Matches.size());
    if (s.MatchCount > 0) {
      if (GroupFiles)
        MergeUnique(s);
      else
        GlobalStale = true;
    }
    DroppedMatchCount += s.DroppedMatchCount;
    DroppedUniqueCount += s.DroppedUniqueCount;
  }
  // Clear comes last, after the totals and MergeUnique have read the file.
  if (RunMode == 2) s.Clear();
}

// Changes how global items are keyed. The items stay, but both hash maps are emptied and the one
// in use is refilled under the new rule. global_sorted_ falls to 0 because the old order no longer
// holds, so the next build sorts the whole list.
void TBrontavelResults::SetGlobalRule(bool Bytes, bool Case) {
  if (global_rule_.Bytes == Bytes && global_rule_.CaseSensitive == Case) return;
  global_rule_.Bytes = Bytes;
  global_rule_.CaseSensitive = Case;
  global_sorted_ = 0;
  global_by_text_.clear();
  global_by_bytes_.clear();
  for (const auto& g : UniqueAlpha) {
    if (Bytes)
      global_by_bytes_.emplace(global_rule_.BytesKey(g->Bytes), g.get());
    else
      global_by_text_.emplace(global_rule_.TextKey(g->Text), g.get());
  }
}

// operator[] leaves a null pointer for a new key, so a null slot means the item must be made. slot
// stays valid until it is filled because nothing else enters the map in between.
TResultsUniqueGlobalMatch* TBrontavelResults::GlobalFor(const TResultsFileSource& File,
                                                        const TResultsUniqueFileMatch& Item, bool& Added) {
  Added = false;
  TResultsUniqueGlobalMatch** slot;
  std::u16string text;
  if (global_rule_.Bytes) {
    slot = &global_by_bytes_[global_rule_.BytesKey(Item.Bytes)];
  } else {
    // A binary file's bytes become text so that they can share an item with equal text from other
    // files.
    text = File.BinaryData ? BytesAsText(Item.Bytes) : Item.Text;
    slot = &global_by_text_[global_rule_.TextKey(text)];
  }
  if (*slot) return *slot;
  auto g = std::make_unique<TResultsUniqueGlobalMatch>();
  if (global_rule_.Bytes)
    g->Bytes = Item.Bytes;
  else
    g->Text = std::move(text);
  *slot = g.get();
  UniqueAlpha.push_back(std::move(g));
  Added = true;
  return *slot;
}

// Folds the file's unique list into the global counts and then releases it, so global items made
// this way get no entries in Files.
void TBrontavelResults::MergeUnique(TResultsFileSource& Source) {
  SetGlobalRule(HexSearch, CaseSensitive);
  GlobalCountedStale = true;
  for (const auto& item : Source.UniqueAlphaItems()) {
    bool added;
    TResultsUniqueGlobalMatch* g = GlobalFor(Source, *item, added);
    g->Count += item->Count;
    if (added) ++UniqueCount;
  }
  // Only the global counts remain.
  Source.ReleaseUniqueMatches();
}

void TBrontavelResults::AddTarget(std::unique_ptr<TResultsFileTarget> Target) {
  TResultsFileTarget& t = *Target;
  Targets.Add(Target.release());
  if (t.Source) t.Source->Target = &t;
  for (TResultsMatch* m : t.Replacements) m->Target = &t;
  for (TResultsUniqueMatch* u : t.Collected) u->Target = &t;
  if (ActionType == TActionType::Merge && t.Sources)
    for (TResultsFileSource* s : *t.Sources) s->Target = &t;
}

// AlreadyLocked is for callers that hold the write lock. Type and detail go in together, so one
// index fits both lists.
void TBrontavelResults::AddError(TBrontavelErrorType Type, std::u16string Detail, bool AlreadyLocked) {
  if (!AlreadyLocked) Lock.StartWrite();
  ErrorTypes.push_back(Type);
  ErrorDetails.push_back(std::move(Detail));
  if (!AlreadyLocked) Lock.EndWrite();
}

TBrontavelErrorType TBrontavelResults::GetErrorTypes(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= ErrorTypes.size()) ResultsIndexError(Index);
  return ErrorTypes[size_t(Index)];
}

const std::u16string& TBrontavelResults::GetErrorDetails(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= ErrorDetails.size()) ResultsIndexError(Index);
  return ErrorDetails[size_t(Index)];
}

// The division drops the remainder, so with a budget of 100 units the mark is set from 101 *
// 524288 = 52953088 bytes on, and one byte less still passes. A negative Delta lowers the count
// but does not clear OverBudget; Flush does that.
bool TBrontavelResults::AddMemory(int64_t Delta) {
  std::lock_guard<std::mutex> guard(MemoryLock);
  memory_used_ += Delta;
  if (memory_used_ / kBudgetUnit > ResultsMemoryUsage) {
    OverBudget = true;
    return true;
  }
  return false;
}

int64_t TBrontavelResults::MemoryUsed() const {
  std::lock_guard<std::mutex> guard(MemoryLock);
  return memory_used_;
}

int64_t TBrontavelResults::MemoryLeft() const {
  std::lock_guard<std::mutex> guard(MemoryLock);
  // Over from (ResultsMemoryUsage + 1) units on (a count past the units).
  return (int64_t(ResultsMemoryUsage) + 1) * kBudgetUnit - memory_used_;
}

// MaxColumn of -1 means not yet computed, so TabSize affects only files still at -1. Without files
// the result is 0.
int32_t TBrontavelResults::GetMaxColumn(int32_t TabSize) {
  int32_t most = 0;
  for (TResultsFileSource* f : Files) {
    if (f->MaxColumn == -1) f->ComputeColumns(TabSize);
    most = std::max(most, f->MaxColumn);
  }
  return most;
}

// The steps depend on each other: collect items from the files, sort them by key, order them by
// count, then update the file views. The count order must follow the key sort, because the stable
// sort takes its order among equal counts from UniqueAlpha.
void TBrontavelResults::BuildGlobalUnique(bool Case, bool UseReplacement) {
  SetGlobalRule(HexSearch, Case);
  if (GlobalStale) {
    GlobalStale = false;
    for (TResultsFileSource* f : Files) {
      f->BuildUniqueMatches(Case, UseReplacement);
      const int32_t n = f->GetUniqueAlphaCount();
      for (int32_t i = 0; i < n; ++i) {
        TResultsUniqueFileMatch* item = f->GetUniqueMatchesAlpha(i);
        // Items linked by an earlier build are already in the global counts.
        if (item->GlobalMatch) continue;
        bool added;
        GlobalFor(*f, *item, added)->AddFile(item);
      }
    }
    UniqueCount = int32_t(UniqueAlpha.size());
    GlobalCountedStale = true;
  }
  // New items are appended, so those before global_sorted_ are in order and only the tail needs
  // placing.
  if (global_sorted_ < UniqueAlpha.size()) {
    SortUniqueTail(UniqueAlpha, global_sorted_, global_rule_);
    global_sorted_ = UniqueAlpha.size();
  }
  if (GlobalCountedStale) {
    GlobalCountedStale = false;
    // Ascending by count; equal counts keep the key order.
    UniqueCounted.clear();
    UniqueCounted.reserve(UniqueAlpha.size());
    for (const auto& g : UniqueAlpha) UniqueCounted.push_back(g.get());
    std::stable_sort(UniqueCounted.begin(), UniqueCounted.end(),
                     [](const TResultsUniqueGlobalMatch* a, const TResultsUniqueGlobalMatch* b) {
                       return a->Count < b->Count;
                     });
  }
  for (const auto& g : UniqueAlpha) g->UpdateFileViews();
}

// Needs UniqueCounted ascending, as BuildGlobalUnique leaves it, so the items to drop form its
// front. With counts 1, 1, 2, 3, 5 and Minimum 2 the first two go, and TotalMatchCount falls by 2.
void TBrontavelResults::PruneGlobalBelow(int32_t Minimum) {
  if (UniqueCounted.empty() || UniqueCounted.front()->Count >= Minimum) return;
  size_t dropped = 0;
  while (dropped < UniqueCounted.size() && UniqueCounted[dropped]->Count < Minimum) {
    TResultsUniqueGlobalMatch* g = UniqueCounted[dropped];
    TotalMatchCount -= g->Count;
    DroppedMatchCount += g->Count;
    ++DroppedUniqueCount;
    --UniqueCount;
    // The file matches stay, so their pointers are cleared before the global item is destroyed.
    for (TResultsUniqueFileMatch* f : g->Files) f->GlobalMatch = nullptr;
    g->Count = -1;  // marks the item for removal below
    ++dropped;
  }
  UniqueCounted.erase(UniqueCounted.begin(), UniqueCounted.begin() + std::ptrdiff_t(dropped));
  // The maps hold plain pointers, so their entries must go while the marked items still exist; the
  // compaction below destroys them.
  std::erase_if(global_by_text_, [](const auto& e) { return e.second->Count < 0; });
  std::erase_if(global_by_bytes_, [](const auto& e) { return e.second->Count < 0; });
  size_t kept = 0, sorted = 0;
  for (size_t i = 0; i < UniqueAlpha.size(); ++i) {
    if (UniqueAlpha[i]->Count < 0) continue;
    // Kept items hold their relative order, so the sorted part just shrinks: with 4 of 5 items
    // sorted and the second and fifth dropped, global_sorted_ becomes 3.
    if (i < global_sorted_) ++sorted;
    UniqueAlpha[kept++] = std::move(UniqueAlpha[i]);
  }
  UniqueAlpha.resize(kept);
  global_sorted_ = sorted;
}

void TBrontavelResults::ClearGlobalUnique() {
  for (const auto& g : UniqueAlpha)
    for (TResultsUniqueFileMatch* f : g->Files) f->GlobalMatch = nullptr;
  UniqueCounted.clear();
  UniqueAlpha.clear();
  global_sorted_ = 0;
  global_by_text_.clear();
  global_by_bytes_.clear();
}

TResultsUniqueGlobalMatch* TBrontavelResults::GetUniqueMatchesAlpha(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= UniqueAlpha.size()) ResultsIndexError(Index);
  return UniqueAlpha[size_t(Index)].get();
}

TResultsUniqueGlobalMatch* TBrontavelResults::GetUniqueMatchesCounted(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= UniqueCounted.size()) ResultsIndexError(Index);
  return UniqueCounted[size_t(Index)];
}

}  // namespace vtq
