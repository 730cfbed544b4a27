#include "pattern/pattern_optimizer.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "pattern/text_services.h"
#include "text/case_folding.h"

namespace vtq {

namespace {

// Walks recurse along nesting (sub-chains, followers of skippable tokens);
// deeper graphs are left as they are, which is always correct.
constexpr int kMaxDepth = 400;
// Upper bound of the text built from leading characters.
constexpr size_t kMaxJoinedText = 4096;


// Counts one level of a recursive walk for as long as it lives.
struct TDepthGuard {
  int& Depth;
  explicit TDepthGuard(int& depth) : Depth(depth) { ++Depth; }
  ~TDepthGuard() { --Depth; }
  bool TooDeep() const { return Depth > kMaxDepth; }
};

// The steps one possessive test may take before it gives up (and leaves the
// repetition as it is).
constexpr int kMaxOverlapSteps = 20000;

bool IsUnit(const TPatternToken* t) { return t->MinCount == 1 && t->MaxCount == 1; }

bool HasEvents(const TPatternToken* t) { return bool(t->OnMatch) || bool(t->OnFail); }

// True when some token of the chain (followers, alternatives, sub-chains)
// carries an event.
bool ChainHasEvents(const TPatternToken* start) { return ForEachToken(start, HasEvents); }

void RedirectParents(TPatternToken* chain, const TPatternToken* from, TPatternToken* to) {
  ForEachTokenAtLevel(chain, [&](TPatternToken* t) {
    if (t->Parent == from) t->Parent = to;
    return false;
  });
}

void FreeOwnedSet(TPatternToken* t) {
  if (t->CharSet && !t->CharSet->Shared) delete t->CharSet;
  t->CharSet = nullptr;
}

// Moves what c tests (its kind and content fields) into x; c keeps nothing
// that it would free.
void TakeContent(TPatternToken* x, TPatternToken* c) {
  static_cast<TPatternTokenTest&>(*x) = std::move(static_cast<TPatternTokenTest&>(*c));
  x->Child = c->Child;
  c->Child = nullptr;
  FreeOwnedSet(x);
  x->CharSet = c->CharSet;
  c->CharSet = nullptr;
  x->ByteSet = std::move(c->ByteSet);
}

// Deletes a token whose owned parts have been handed over or relinked.
void DeleteHusk(TPatternToken* c) {
  c->Child = nullptr;
  c->Next = nullptr;
  c->Alternative = nullptr;
  c->Data = nullptr;
  FreeOwnedSet(c);
  delete c;
}

// Clears what a token tests, leaving an empty token with its links, counts
// reset to {1,1}, and its events.
void MakeEmpty(TPatternToken* t) {
  if (t->Child) t->Child->FreeChain();
  t->Child = nullptr;
  FreeOwnedSet(t);
  t->ByteSet.reset();
  static_cast<TPatternTokenTest&>(*t) = TPatternTokenTest{};
  t->Kind = tkEmpty;
  t->IsEmpty = true;
  t->MinCount = t->MaxCount = 1;
  t->Lazy = t->Possessive = t->MadePossessive = t->Atomic = false;
}

// A token that matches in one way only at a given position: backtracking
// into it never offers another way. Factoring alternatives that start with
// such a token keeps the order in which the ways are tried.
bool MatchesOneWay(const TPatternToken* t, int depth) {
  if (depth > kMaxDepth || t->IsCondition) return false;
  if (t->Child) {
    if (t->MinCount != t->MaxCount && !t->Possessive) return false;
    if (t->Atomic || t->Possessive || t->ZeroWidth) return true;  // lookarounds commit
    for (const TPatternToken* c = t->Child; c; c = c->OwnedNext()) {
      if (c->Alternative || !MatchesOneWay(c, depth + 1)) return false;
      if (c->NextNotOwned) break;
    }
    return true;
  }
  if (t->CallGroup) return t->Atomic && (t->MinCount == t->MaxCount || t->Possessive);
  return t->MinCount == t->MaxCount || t->Possessive || t->ZeroWidth;
}

// Some token of the sub-chain is the own token of its capture group (freeing
// the sub-chain would leave the group pointing nowhere).
bool SubChainHoldsGroupToken(const TPatternToken* t) {
  return ForEachToken(t->Child, [](const TPatternToken* u) { return u->CaptureGroup && u->CaptureGroup->Token == u; });
}

bool ListHasCondition(const TPatternToken* head) {
  for (const TPatternToken* m = head; m; m = m->Alternative)
    if (m->IsCondition) return true;
  return false;
}

TPatternToken* LastMember(TPatternToken* head) {
  while (head->Alternative) head = head->Alternative;
  return head;
}

// The token or one of its alternatives begins with an any-character
// repetition (looking through groups).
bool BeginsWithAnyRepeat(const TPatternToken* t, int depth) {
  if (depth > kMaxDepth) return true;
  for (const TPatternToken* m = t; m; m = m->Alternative) {
    if (m->Kind == tkAnyChar && m->MaxCount > 1) return true;
    if (m->Kind == tkGroup && m->Child && BeginsWithAnyRepeat(m->Child, depth + 1)) return true;
    if (m->IsCondition) break;
  }
  return false;
}

// True when some token of the chain reads a group's capture (backreference
// or condition): moved after the match, it would see the captures the match
// made.
bool ChainReadsGroups(const TPatternToken* start) {
  return ForEachToken(start, [](const TPatternToken* t) {
    return t->BackrefGroup || t->ConditionGroup || t->RecursionGroup || t->Placeholder;
  });
}

bool IsLookbehind(const TPatternToken* t) {
  return t->Kind == tkGroup && t->Child && t->ZeroWidth && t->Backward;
}

// ---- the reverse of the matcher's case folding ----

struct TFoldIndex {
  std::vector<uint32_t> Offsets;  // per folded unit, into Units (65,537 entries)
  std::vector<char16_t> Units;
};

const TFoldIndex& FoldIndex(uint8_t mode) {
  // One index per folding mode: exact, lower case, ASCII, then the closures.
  static TFoldIndex indexes[6];
  static std::once_flag once[6];
  const uint8_t slot = IsClosureCaseMode(mode) ? uint8_t(3 + mode - cmFoldSimple) : mode > 2 ? 0 : mode;
  const uint8_t m = slot < 3 ? slot : mode;
  std::call_once(once[slot], [slot, m] {
    TFoldIndex& ix = indexes[slot];
    std::vector<char16_t> folded(65536);
    std::vector<uint32_t> counts(65537, 0);
    for (uint32_t u = 0; u < 65536; ++u) {
      folded[u] = FoldCaseChar(char16_t(u), static_cast<TCaseMode>(m));
      ++counts[folded[u] + 1];
    }
    for (uint32_t i = 1; i < 65537; ++i) counts[i] += counts[i - 1];
    ix.Offsets = counts;
    ix.Units.resize(65536);
    for (uint32_t u = 0; u < 65536; ++u) ix.Units[counts[folded[u]]++] = char16_t(u);
  });
  return indexes[slot];
}

// ---- the first-character walk ----

class TFirstCharsWalk {
 public:
  // The largest map of a set that is tested member by member against a
  // shared set it may lie in.
  static constexpr size_t kSmallUnionSet = 256;

  explicit TFirstCharsWalk(const TPattern& pattern) : Pattern(pattern) {}
  ~TFirstCharsWalk() {
    if (!Set || !Set->Shared) delete Set;
  }

  const TPattern& Pattern;
  // A shared set (a predefined one) is taken as it is until something
  // changes it: the pattern may keep it as its first characters, as it
  // keeps every shared set, without a copy.
  TPatternChar* Set = nullptr;
  bool Complemented = false;
  bool AlternationMet = false;

  // Joins what is still pending; false when the set became useless.
  bool Finish() {
    FlushCategories();
    return Set == nullptr || !(Complemented && Set->IsEmpty());
  }

  // Walks the alternative list at head. Returns false when the walk fails;
  // sets endReached when some path runs off the end of the chain.
  bool WalkList(const TPatternToken* head, bool& endReached, int depth) {
    if (depth > kMaxDepth) return false;
    if (const bool* known = Done.Find(head)) {
      endReached = endReached || *known;
      return true;
    }
    bool end = false;
    for (const TPatternToken* t = head; t; t = t->Alternative) {
      // A condition that is a character test (a folded lookaround) may fail
      // and take its else branch: no first character can be told.
      if (t->IsCondition && t->Kind != tkGroupCondition && t->Kind != tkRecursionCondition) return false;
      if (t->Alternative) AlternationMet = true;
      bool passed = false;
      if (!Effect(t, passed, depth)) return false;
      if (passed || t->MinCount == 0) {
        if (t->Next) {
          if (!WalkList(t->Next, end, depth + 1)) return false;
        } else {
          end = true;
        }
      }
      if (t->IsCondition) break;  // its Alternative is an else branch (Effect failed anyway)
    }
    Done.Set(head, end);
    endReached = endReached || end;
    return true;
  }

 private:
  // The lists walked so far and whether a path ran off their end. Most
  // patterns have a few lists: a short array searched in order, and a hash
  // map only once it fills.
  class TDoneLists {
   public:
    const bool* Find(const TPatternToken* head) const {
      if (Many.empty()) {
        for (size_t i = 0; i < Count; ++i)
          if (Heads[i] == head) return &Ends[i];
        return nullptr;
      }
      auto it = Many.find(head);
      return it == Many.end() ? nullptr : &it->second;
    }
    void Set(const TPatternToken* head, bool end) {
      if (Many.empty()) {
        for (size_t i = 0; i < Count; ++i)
          if (Heads[i] == head) {
            Ends[i] = end;
            return;
          }
        if (Count < kFew) {
          Heads[Count] = head;
          Ends[Count] = end;
          ++Count;
          return;
        }
        for (size_t i = 0; i < Count; ++i) Many.emplace(Heads[i], Ends[i]);
      }
      Many[head] = end;
    }

   private:
    static constexpr size_t kFew = 16;
    const TPatternToken* Heads[kFew];
    bool Ends[kFew];
    size_t Count = 0;
    std::unordered_map<const TPatternToken*, bool> Many;
  };
  TDoneLists Done;

  // Category sets joined while the set is a plain union, as one mask: each
  // of them covers much of the code space, and a pattern of many
  // alternatives would otherwise join a large set per alternative.
  uint32_t PendingCategories = 0;
  bool CategoriesPending = false;

  bool AddCategories(uint32_t mask, bool complemented) {
    if (!complemented && (Set == nullptr || !Complemented)) {
      PendingCategories |= mask;
      CategoriesPending = true;
      return true;
    }
    if (const TPatternChar* shared = TPatternChar::SharedCategories(mask)) return Add(shared, complemented);
    return AddOwned(TPatternChar::CreateCategories(mask), complemented);
  }

  bool Add(const TPatternChar* s, bool complemented) {
    if (!s) return false;
    if (CategoriesPending && (complemented || (Set != nullptr && Complemented))) FlushCategories();
    if (!Set) {
      Set = s->Shared ? const_cast<TPatternChar*>(s) : s->Clone();
      Complemented = complemented;
    } else if (!Complemented && !complemented) {
      if (s == Set) {
      } else if (s->Shared && Set->Span() <= kSmallUnionSet && s->ContainsSet(Set)) {
        // A few characters inside a shared set (a '0' beside \d): the union
        // is the shared set, taken without growing a copy to its size.
        DropSet();
        Set = const_cast<TPatternChar*>(s);
      } else {
        OwnSet()->IncludeSet(s);
      }
    } else if (Complemented && complemented) {
      TPatternChar* i = Set->Intersection(s);
      DropSet();
      Set = i;
    } else if (!Complemented && complemented) {
      TPatternChar* d = s->Clone();
      if (!Set->IsEmpty()) d->Subtract(Set);
      DropSet();
      Set = d;
      Complemented = true;
    } else if (!s->IsEmpty()) {
      OwnSet()->Subtract(s);
    }
    return !(Complemented && Set->IsEmpty());
  }

  TPatternChar* OwnSet() {
    if (Set->Shared) Set = Set->Clone();
    return Set;
  }

  void DropSet() {
    if (!Set->Shared) delete Set;
    Set = nullptr;
  }

  void FlushCategories() {
    if (!CategoriesPending) return;
    CategoriesPending = false;
    if (const TPatternChar* shared = TPatternChar::SharedCategories(PendingCategories))
      Add(shared, false);
    else
      AddOwned(TPatternChar::CreateCategories(PendingCategories), false);
  }

  // Takes a set made for the walk: the first one becomes the walk's set as
  // it is (Add would keep a copy of it).
  bool AddOwned(TPatternChar* s, bool complemented) {
    if (CategoriesPending && (complemented || (Set != nullptr && Complemented))) FlushCategories();
    if (!Set && s && !s->Shared) {
      Set = s;
      Complemented = complemented;
      return !(Complemented && Set->IsEmpty());
    }
    const bool ok = Add(s, complemented);
    delete s;
    return ok;
  }

  bool AddFolded(char16_t ch, uint8_t mode, bool complemented) {
    // A plain character joins a plain union in place: a set made for it
    // would only be merged into the walk's set and freed.
    if (mode == 0 && !complemented && Set != nullptr && !Complemented) {
      OwnSet()->Include(ch);
      return true;
    }
    return AddOwned(CreateFoldedCharSet(ch, mode), complemented);
  }

  // Kept whole: one case per token kind.
  bool Effect(const TPatternToken* t, bool& passed, int depth) {
    switch (t->Kind) {
      case tkAnchor:
        switch (t->AnchorKind) {
          case akLineStart: case akLineStartAny: case akLineStartCRLF: case akSearchStart: case akPreviousMatchEnd:
            passed = AlternationMet && t->Next;
            return passed;
          case akLineEnd: case akLineEndAny: case akSubjectEndOrFinal: case akSubjectEndOrFinalAny: {
            // These kinds also hold before LF (and CR) whatever the set says.
            TPatternChar* s = (t->CharSet ? t->CharSet : CharSetLineBreakUnicode())->Clone();
            s->Include(u'\n');
            s->Include(u'\r');
            return AddOwned(s, false);
          }
          case akLineEndCRLF: case akSubjectEndOrFinalCRLF:
            return Add(CharSetCR(), false);
          case akNone:
            return false;
        }
        return false;
      case tkWordBoundary:
        switch (t->WordBoundaryKind) {
          case wbBoundary: case wbNotBoundary: case wbSetBoundary: case wbSetNotBoundary:
            passed = t->Next != nullptr;
            return passed;
          case wbWordStart: return AddCategories(kPatternWordCategories, false);
          case wbWordEnd: return AddCategories(kPatternWordCategories, true);
          case wbSetWordStart: return Add(t->CharSet, false);
          case wbSetWordEnd: return Add(t->CharSet, true);
          case wbNone: return false;
        }
        return false;
      case tkUnicodeBoundary:
        switch (t->UnicodeBoundaryKind) {
          case ubBoundary: case ubNotBoundary: case ubGraphBoundary: case ubGraphNotBoundary:
            passed = t->Next != nullptr;
            return passed;
          case ubRunStart: return AddCategories(kPatternVisibleCategories, false);
          case ubRunEnd: return AddCategories(kPatternVisibleCategories, true);
          case ubBoundaryAlso: case ubNone: return false;
        }
        return false;
      default:
        break;
    }
    if (t->Backward && t->ZeroWidth) {
      passed = t->Next != nullptr;
      return passed;
    }
    if (t->BalanceGroup) return false;
    switch (t->Kind) {
      case tkAnyChar:
      case tkByte:
      case tkByteClass:
        return false;
      case tkGroup: {
        if (t->Negative || t->LookbehindMax > 0 || !t->Child) return false;
        bool end = false;
        if (!WalkList(t->Child, end, depth + 1)) return false;
        passed = end;
        return true;
      }
      case tkChar:
        return AddFolded(t->Ch, t->Caseless, t->Negated);
      case tkText:
        if (t->Text.empty()) return false;
        return AddFolded(t->Text[0], t->Caseless, false);
      case tkCharClass:
        return Add(t->CharSet, t->Negated);
      case tkLineBreak:
        if (t->LineBreakKind == lbkCRLF) return Add(CharSetCRLF(), false);
        if (t->LineBreakKind == lbkUnicode) return Add(CharSetLineBreakUnicode(), false);
        return false;
      case tkCategory:
        return AddCategories(t->Categories, false);
      case tkScript:
        return AddOwned(TPatternChar::CreateScript(t->Script, t->Negated), false);
      case tkBlock: {
        char16_t first = 0, last = 0;
        if (!patsvc::BlockRange(t->Block, first, last)) return false;
        return AddOwned(TPatternChar::CreateBlock(t->Block, t->Negated), false);
      }
      case tkGrapheme:
        return AddCategories(UnicodeGroupMark, true);
      case tkEmpty:
        if (!t->OpensCapture && t->Next) {
          passed = true;
          return true;
        }
        return false;
      default:
        return false;
    }
  }
};

}  // namespace

TPatternOptimizerPasses AllPatternOptimizerPasses() {
  return TPatternOptimizerPasses::Range(popMergeAlternatives, popTrimZeroWidth);
}

TPatternChar* CreateFoldedCharSet(char16_t ch, uint8_t mode) {
  TPatternChar* s = TPatternChar::CreateChar(ch);
  if (mode == 0) return s;
  const TFoldIndex& ix = FoldIndex(mode);
  for (uint32_t i = ix.Offsets[ch]; i < ix.Offsets[uint32_t(ch) + 1]; ++i) s->Include(ix.Units[i]);
  // The character itself stays a member only when it folds onto itself.
  if (FoldCaseChar(ch, static_cast<TCaseMode>(mode)) != ch) s->Exclude(ch);
  return s;
}

// =================================================================== entries

void TPatternOptimizer::OptimizeAll() {
  TPattern& p = Pattern;
  if (!p.Start) return;
  // A main chain without sub-chains and alternatives (and no extra chains)
  // has nothing to merge or fold: the first two passes leave it as it is.
  bool flat = p.ExtraChains.empty();
  for (const TPatternToken* t = p.Start; t && flat; t = t->OwnedNext()) flat = !t->Child && !t->Alternative;
  if (Passes.Contains(popMergeAlternatives) && !flat) {
    MergeAlternatives(p.Start);
    for (TPatternToken* t : p.ExtraChains)
      if (t) MergeAlternatives(t);
  }
  if (Passes.Contains(popFoldGroups) && !flat && p.AtomicCompactsStack && p.LookaroundCompactsStack &&
      p.NegativeUndoAtOnce && p.PossessiveCompactsStack) {
    FoldGroups(p.Start);
    for (TPatternToken* t : p.ExtraChains)
      if (t && t->Child) FoldGroups(t->Child);
  }
  if (Passes.Contains(popMoveLookbehinds)) MoveLookbehinds();
  if (Passes.Contains(popJoinLeadingChars)) JoinLeadingChars();
  if (Passes.Contains(popAnchorLeadingAnyStar)) AnchorLeadingAnyStar();
  if (Passes.Contains(popDetectAnchored)) DetectAnchored();
  // A repetition that gives nothing back can still end a shorter match:
  // the shortest-match search keeps every repetition as written.
  if (Passes.Contains(popMakePossessive) && !p.ShortestMatch) {
    MakePossessive(p.Start);
    if (p.PostMatch) MakePossessive(p.PostMatch);
    for (TPatternToken* t : p.ExtraChains)
      if (t) MakePossessive(t);
  }
  if (Passes.Contains(popBuildFirstChars)) BuildFirstChars();
  if (Passes.Contains(popTrimZeroWidth)) {
    auto trim = [this](TPatternToken* t) { TrimZeroWidth(t); };
    WalkTokens(p.Start, trim);
    WalkTokens(p.PostMatch, trim);
    for (TPatternToken* t : p.ExtraChains) WalkTokens(t, trim);
  }
}

void TPatternOptimizer::OptimizeUnusedCapture() {
  TPattern& p = Pattern;
  std::vector<TPatternToken*> chains{p.Start, p.PostMatch};
  for (TPatternToken* t : p.ExtraChains)
    if (t) chains.push_back(t->Child);
  auto trim = [this](TPatternToken* t) { TrimZeroWidth(t); };
  for (TPatternToken* chain : chains) {
    if (!chain || !DropUnusedCaptures(chain)) continue;
    if (Passes.Contains(popFoldGroups)) FoldGroups(chain);
    if (Passes.Contains(popTrimZeroWidth)) WalkTokens(chain, trim);
  }
}

void OptimizePattern(TPattern& pattern, TPatternOptimizerPasses passes) {
  TPatternOptimizer o(pattern);
  o.Passes = passes;
  o.OptimizeAll();
}

void OptimizePatternUnusedCapture(TPattern& pattern) {
  TPatternOptimizer o(pattern);
  o.OptimizeUnusedCapture();
}

// ======================================================== MergeAlternatives

void TPatternOptimizer::MergeAlternatives(TPatternToken* chain) {
  TDepthGuard guard(Depth);
  if (!chain || guard.TooDeep()) return;
  // The walk of TPattern::WalkAlternations, with the nesting bounded: the
  // first token that has an Alternative hands its list to the merge step and
  // ends the walk of this chain.
  for (TPatternToken* t = chain; t; t = t->OwnedNext()) {
    if (t->Alternative) {
      MergeList(t);
      return;
    }
    if (t->Child) MergeAlternatives(t->Child);
  }
}

namespace {

// The factoring of one list of alternatives. Read as a loop, each member a
// (in list order) scans the members after it: one that is the same token
// merges into a, one that can never match where a matches is passed over,
// and the first other one ends a's scan. The same result comes out of one
// pass over the list: each member b meets, in list order, every earlier
// member whose scan is still open, and then opens its own scan.
//
// What keeps the pass linear: a character or text token (not negated, not
// optional) excludes every other such token with another first unit under
// the same case mode and direction, so b need only meet the open members of
// its own first unit, and the open members of any other kind.
// Index lists by first unit: the few units of a usual list looked up in
// order, a hash map once there are many (a list of many words).
class TUnitLists {
 public:
  std::vector<uint32_t>& operator[](uint32_t unit) {
    if (Many.empty()) {
      for (size_t i = 0; i < FewUsed; ++i)
        if (Few[i].first == unit) return Few[i].second;
      if (FewUsed < kFew) {
        if (FewUsed == Few.size()) Few.emplace_back();
        auto& [u, list] = Few[FewUsed++];
        u = unit;
        return list;
      }
      for (size_t i = 0; i < FewUsed; ++i) {
        Many.emplace(Few[i].first, std::move(Few[i].second));
        Few[i].second.clear();
      }
      FewUsed = 0;
    }
    return Many[unit];
  }
  // Empties the lists; the few keep their memory for the next list.
  void Clear() {
    for (size_t i = 0; i < FewUsed; ++i) Few[i].second.clear();
    FewUsed = 0;
    if (!Many.empty()) Many.clear();
  }

 private:
  static constexpr size_t kFew = 16;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Few;
  size_t FewUsed = 0;
  std::unordered_map<uint32_t, std::vector<uint32_t>> Many;
};

struct TAlternativeOpen {
  TPatternToken* Token;
  TPatternToken* Tail;  // the last alternative of its continuation, nil for none
  bool OneWay;
  bool Closed = false;
};

// The lists of one merge, kept from list to list (a large alternation
// merges one list per node of its word tree).
struct TAlternativeLists {
  std::vector<TAlternativeOpen> Opens;
  std::vector<uint32_t> Unkeyed;  // open members of other kinds
  TUnitLists ByUnit;              // keyed members by first unit
  std::vector<uint32_t> AllOpen;  // every open member, when modes mix
  std::vector<uint32_t> Meeting;

  void Clear() {
    Opens.clear();
    Unkeyed.clear();
    ByUnit.Clear();
    AllOpen.clear();
    Meeting.clear();
  }
};

class TAlternativeMerge {
 public:
  TAlternativeMerge(TPatternToken* head, TAlternativeLists& lists)
      : Head(head),
        Opens(lists.Opens),
        Unkeyed(lists.Unkeyed),
        ByUnit(lists.ByUnit),
        AllOpen(lists.AllOpen),
        Meeting(lists.Meeting) {
    lists.Clear();
  }
  void Run();

 private:
  using TOpen = TAlternativeOpen;
  // A token whose exclusions follow from its first unit alone.
  static bool Keyed(const TPatternToken* t) {
    if (t->MinCount <= 0) return false;
    if (t->Kind == tkChar) return !t->Negated;
    return t->Kind == tkText && !t->Text.empty() && !t->Backward;
  }
  static uint32_t ModeOf(const TPatternToken* t) { return uint32_t(t->Caseless) | (t->Backward ? 0x100u : 0u); }
  static char16_t FirstUnit(const TPatternToken* t) { return t->Kind == tkChar ? t->Ch : t->Text[0]; }

  // Meets b with one open member; true when b merged into it (b is gone).
  bool Meet(TOpen& open, TPatternToken* b, TPatternToken* prev, bool bMergeable);
  void Merge(TOpen& open, TPatternToken* b, TPatternToken* prev);
  // Meets b with the open members of the index list, in list order; closed
  // ones leave the list.
  bool MeetAll(std::vector<uint32_t>& list, TPatternToken* b, TPatternToken* prev, bool bMergeable);

  TPatternToken* Head;
  std::vector<TOpen>& Opens;
  std::vector<uint32_t>& Unkeyed;
  TUnitLists& ByUnit;
  std::vector<uint32_t>& AllOpen;
  std::vector<uint32_t>& Meeting;
  bool HasKeyMode = false;
  bool MixedModes = false;
  uint32_t KeyMode = 0;
};

bool TAlternativeMerge::Meet(TOpen& open, TPatternToken* b, TPatternToken* prev, bool bMergeable) {
  TPatternToken* a = open.Token;
  const bool same = bMergeable && a->SameAs(b) && !SubChainHoldsGroupToken(b);
  // Duplicates can always go; attaching a continuation reorders the ways in
  // which a matches, which only a one-way token leaves unchanged.
  const bool duplicate = same && !a->Next && !b->Next;
  if (same && (duplicate || open.OneWay)) {
    Merge(open, b, prev);
    return true;
  }
  // b can be passed over when a and b can never both match at one place.
  // Backward texts compare from their ends, which the exclusion test does not
  // model: no passing there.
  const bool backwardText = a->Backward && (a->Kind == tkText || b->Kind == tkText);
  if (!(a->MinCount > 0 && b->MinCount > 0 && !backwardText && a->Excludes(b, false))) open.Closed = true;
  return false;
}

void TAlternativeMerge::Merge(TOpen& open, TPatternToken* b, TPatternToken* prev) {
  TPatternToken* a = open.Token;
  if (a->Next || b->Next) {  // not a duplicate: b's continuation joins a's
    TPatternToken* attached;
    if (!open.Tail) {
      auto* e = TPatternToken::CreateEmpty();
      e->Parent = a->Parent;
      a->Parent = nullptr;
      a->Next = e;
      e->Alternative = b->Next;
      attached = e;
    } else if (!b->Next) {
      auto* e = TPatternToken::CreateEmpty();
      e->Parent = b->Parent;
      open.Tail->Alternative = e;
      attached = e;
    } else {
      open.Tail->Alternative = b->Next;
      attached = b->Next;
    }
    open.Tail = LastMember(attached);
  }
  if (b->CaptureGroup && b->CaptureGroup->Token == b) b->CaptureGroup->Token = a;
  prev->Alternative = b->Alternative;
  b->Next = nullptr;
  b->Alternative = nullptr;
  b->FreeChain();
}

bool TAlternativeMerge::MeetAll(std::vector<uint32_t>& list, TPatternToken* b, TPatternToken* prev,
                                bool bMergeable) {
  size_t kept = 0;
  bool merged = false;
  for (size_t i = 0; i < list.size(); ++i) {
    TOpen& open = Opens[list[i]];
    if (!merged && !open.Closed) merged = Meet(open, b, prev, bMergeable);
    if (!open.Closed) list[kept++] = list[i];
  }
  list.resize(kept);
  return merged;
}

void TAlternativeMerge::Run() {
  // A condition's Alternative is its else branch: nothing to factor there.
  if (ListHasCondition(Head)) return;
  TPatternToken* prev = nullptr;
  TPatternToken* b = Head;
  while (b) {
    const bool bMergeable = !b->NextNotOwned && !(b->Next && ListHasCondition(b->Next));
    const bool keyed = Keyed(b);
    if (keyed) {
      const uint32_t mode = ModeOf(b);
      if (HasKeyMode && mode != KeyMode) MixedModes = true;
      HasKeyMode = true;
      KeyMode = mode;
    }
    bool merged;
    if (MixedModes || !keyed) {
      merged = MeetAll(AllOpen, b, prev, bMergeable);
      // the index lists shed their closed members when next read
    } else {
      // The open members b can meet, in list order: those of other kinds and
      // those of b's first unit (two ascending index lists).
      std::vector<uint32_t>& sameUnit = ByUnit[FirstUnit(b)];
      Meeting.clear();
      std::merge(Unkeyed.begin(), Unkeyed.end(), sameUnit.begin(), sameUnit.end(), std::back_inserter(Meeting));
      merged = false;
      for (uint32_t i : Meeting)
        if (!Opens[i].Closed && (merged = Meet(Opens[i], b, prev, bMergeable))) break;
      std::erase_if(Unkeyed, [this](uint32_t i) { return Opens[i].Closed; });
      std::erase_if(sameUnit, [this](uint32_t i) { return Opens[i].Closed; });
    }
    if (merged) {
      b = prev->Alternative;
      continue;
    }
    if (bMergeable) {  // b opens its own scan
      const uint32_t index = uint32_t(Opens.size());
      Opens.push_back({b, b->Next ? LastMember(b->Next) : nullptr, MatchesOneWay(b, 0)});
      AllOpen.push_back(index);
      if (keyed)
        ByUnit[FirstUnit(b)].push_back(index);
      else
        Unkeyed.push_back(index);
    }
    prev = b;
    b = b->Alternative;
  }
}

}  // namespace

void TPatternOptimizer::MergeList(TPatternToken* head) {
  // (A merge runs to its end before the recursion below starts another.)
  thread_local TAlternativeLists lists;
  TAlternativeMerge(head, lists).Run();
  for (TPatternToken* m = head; m; m = m->Alternative) {
    if (m->Child) MergeAlternatives(m->Child);
    if (m->OwnedNext()) MergeAlternatives(m->Next);
    if (m->IsCondition) {
      // the else branch is a chain of its own
      if (m->Alternative) MergeAlternatives(m->Alternative);
      break;
    }
  }
}

// ================================================================ FoldGroups

namespace {

// The token never consumes a character: a zero-width test, an empty token,
// or a group whose sub-chain is at most zero characters long.
bool ConsumesNothing(const TPatternToken* c) {
  if (c->ZeroWidth || c->IsEmpty) return true;
  if (!c->Child) return false;
  int32_t minLen = 0, maxLen = 0;
  c->Child->GetLengthRange(minLen, maxLen, true);
  return maxLen == 0;
}

// The first group of conditions of the one-token fold.
bool LoneTokenInside(const TPatternToken* x) {
  const TPatternToken* c = x->Child;
  return c->Parent == x && !c->Alternative && !x->Negative && !(x->Possessive && c->Lazy) &&
         x->LookbehindMax == 0;
}

}  // namespace

void TPatternOptimizer::FoldGroups(TPatternToken* chain) {
  // (The called groups are noted on first need: most patterns never ask.)
  std::unordered_set<const TPatternGroup*> called;
  CalledGroups = &called;
  CalledGroupsNoted = false;
  // Each token first takes every rewrite that applies to it; the walk then
  // goes on into what the token holds after them.
  WalkTokens(chain, [this](TPatternToken* x) {
    while (x->Child && (LoneTokenInside(x) ? TryFoldInto(x) : TryDissolve(x))) {
    }
  });
  CalledGroups = nullptr;
}

bool TPatternOptimizer::GroupIsCalled(const TPatternGroup* Group) {
  if (!CalledGroups) return Pattern.ChainsCallGroup(Group);
  if (!CalledGroupsNoted) {
    // Folding moves calls but makes or drops none: the groups noted now are
    // those the pattern called before the first fold.
    const auto note = [this](const TPatternToken* t) {
      if (t->CallGroup) CalledGroups->insert(t->CallGroup);
      return false;
    };
    if (Pattern.Start) ForEachToken(static_cast<const TPatternToken*>(Pattern.Start), note);
    for (const TPatternToken* t : Pattern.ExtraChains)
      if (t) ForEachToken(t, note);
    CalledGroupsNoted = true;
  }
  return CalledGroups->count(Group) > 0;
}

// Kept whole: the list of conditions under which a lone child folds into its group,
// each with the case it guards against, then the fold itself.
bool TPatternOptimizer::TryFoldInto(TPatternToken* x) {
  TPatternToken* c = x->Child;
  if (c->IsCondition || c->NextNotOwned || c->Next) return false;
  if (x->OnMatch && c->OnMatch && !(x->OnMatch == c->OnMatch)) return false;
  if (x->OnFail && c->OnFail && !(x->OnFail == c->OnFail)) return false;
  if (x->Data && c->Data && x->Data != c->Data) return false;
  const bool xUnit = IsUnit(x), cUnit = IsUnit(c);
  if (!(xUnit || c->MinCount == 1 || c->MaxCount == 1)) return false;
  const bool xCap = x->NeedsCapture(false), cCap = c->NeedsCapture(false);
  if (xCap && (cCap || x->MaxCount > 1 || c->MaxCount > 1 || c->MinCount == 0)) return false;
  // A token closes its capture only after a repetition that counted; zero-
  // width tests, backreferences and placeholders can succeed without one (at
  // the subject edge, or on an unset group), where a group would still close
  // its capture.
  if (xCap && !c->Child &&
      (c->ZeroWidth || c->IsAnchor || c->Kind == tkBackref || c->Kind == tkPlaceholder || c->Kind == tkCall ||
       c->Kind == tkEmpty || c->Kind == tkCaptureOpen))
    return false;
  // An empty token always matches (and captures) once, and a fail token
  // never matches whatever its counts: either stays inside the group that
  // may skip it.
  if (((cCap && c->IsEmpty) || c->IsFail) && x->MinCount == 0) return false;
  // A repeated lookaround stays a group: a zero-width test with a count
  // would have to hold that many times at one place.
  if (x->ZeroWidth && (cCap || c->MaxCount > 1 || c->MinCount < 1 || !xUnit)) return false;
  // A repeated group runs its zero-width body once per iteration, each an
  // assertion at the same place; a repeated token that consumes nothing
  // follows the token rules instead (reading on, or failing at the subject
  // end). Keep such repetitions as groups.
  if (!xUnit && ConsumesNothing(c)) return false;
  // A stepping lookbehind moves its own capture's start to where its body
  // began; the group around it captures the empty text at its position.
  if (xCap && c->LookbehindMax > 0) return false;
  if (x->CaptureGroup && GroupIsCalled(x->CaptureGroup)) return false;
  // Folding two repetitions keeps the order in which lengths are tried only
  // when one side is {1,1} or both have the same plain mode.
  if (!(cUnit || xUnit ||
        (x->Lazy == c->Lazy && !x->Possessive && !c->Possessive && !x->Atomic && !c->Atomic)))
    return false;
  // A repeated negative lookaround fails where its body matches instead of
  // being skipped; a group around one is skipped. Keep them apart.
  if (c->Negative && !xUnit) return false;
  // An atomic group around a repeated group or call would make every
  // iteration atomic.
  if (x->Atomic && !cUnit && (c->Child || c->CallGroup)) return false;
  // A capture inside a repeated group is reset per iteration under that
  // switch, a capture of the repetition itself is not.
  if (Pattern.ResetInnerCaptures && x->MaxCount > 1 && cCap) return false;
  // The same for the repetitions that keep the captures of their iterations
  // or unset their group when skipped: a token that stands for the group
  // would change both.
  if (x->KeepsInnerCaptures || c->KeepsInnerCaptures || (c->UnsetWhenSkipped && !xUnit)) return false;

  RedirectParents(c->Child, c, x);
  const bool zeroWidth = x->ZeroWidth || c->ZeroWidth;
  const bool isAnchor = x->IsAnchor || c->IsAnchor;
  const int32_t newMin = SatMul(x->MinCount, c->MinCount);
  int32_t newMax;
  bool lazy, possessive, atomic;
  if (x->Atomic && !cUnit) {  // x is {1,1} here
    if (c->Lazy) {
      newMax = newMin;
      possessive = false;
    } else {
      newMax = c->MaxCount;
      possessive = true;
    }
    lazy = false;
    atomic = true;
  } else if (cUnit) {
    newMax = x->MaxCount;
    lazy = x->Lazy;
    possessive = x->Possessive;
    // A possessive {1,1} group or call commits like an atomic one.
    atomic = x->Atomic || c->Atomic || (c->Possessive && (c->Child || c->CallGroup));
  } else if (xUnit) {
    newMax = c->MaxCount;
    lazy = c->Lazy;
    possessive = x->Possessive || c->Possessive;
    atomic = c->Atomic;
  } else {
    newMax = c->MaxCount > 1 ? SatMul(x->MaxCount, c->MaxCount) : x->MaxCount;
    lazy = x->Lazy;
    possessive = false;
    atomic = false;
  }
  TakeContent(x, c);
  x->ZeroWidth = zeroWidth;
  x->IsAnchor = isAnchor;
  x->MinCount = newMin;
  x->MaxCount = newMax;
  x->Lazy = lazy;
  x->Possessive = possessive;
  x->MadePossessive = false;
  x->Atomic = atomic;
  x->UnsetWhenSkipped = x->UnsetWhenSkipped || c->UnsetWhenSkipped;
  if (!xCap) {
    x->CaptureGroup = c->CaptureGroup;
    if (c->CaptureGroup && c->CaptureGroup->Token == c) c->CaptureGroup->Token = x;
    x->OpensCapture = c->OpensCapture;
    x->BalanceGroup = c->BalanceGroup;
  }
  if (!x->OnMatch) x->OnMatch = c->OnMatch;
  if (!x->OnFail) x->OnFail = c->OnFail;
  if (!x->Data) x->Data = c->Data;
  DeleteHusk(c);
  return true;
}

bool TPatternOptimizer::TryDissolve(TPatternToken* x) {
  TPatternToken* c = x->Child;
  if (x->Kind != tkGroup || !IsUnit(x) || x->Atomic || x->Possessive || x->Negative || x->ZeroWidth ||
      x->IsAnchor || x->HasActions() || x->IsCondition || x->Data || x->LookbehindMax > 0)
    return false;
  if (c->IsCondition && x->Alternative) return false;

  // The ends of the sub-chain's alternatives; the first one met along the
  // chain owns the continuation.
  TPatternToken* firstEnd = nullptr;
  for (TPatternToken* t = c; t; t = t->OwnedNext())
    if (t->Parent == x) {
      firstEnd = t;
      break;
    }
  if (!firstEnd) return false;
  std::vector<TPatternToken*> ends;
  ForEachTokenAtLevel(c, [&](TPatternToken* t) {
    if (t->Parent == x) ends.push_back(t);
    return false;
  });

  // 1. relink the ends
  if (x->Parent) {
    for (TPatternToken* e : ends) e->Parent = x->Parent;
  } else {
    for (TPatternToken* e : ends) {
      e->Parent = nullptr;
      e->Next = x->Next;
      e->NextNotOwned = x->Next && (e == firstEnd ? x->NextNotOwned : true);
    }
  }
  // 2. the ends of c's own sub-chain return to x, which stands for c
  RedirectParents(c->Child, c, x);
  // 3. x takes c's contents, counts, links, capture and events
  TakeContent(x, c);
  x->ZeroWidth = c->ZeroWidth;
  x->IsAnchor = c->IsAnchor;
  x->MinCount = c->MinCount;
  x->MaxCount = c->MaxCount;
  x->Lazy = c->Lazy;
  x->Possessive = c->Possessive;
  x->MadePossessive = c->MadePossessive;
  x->Atomic = c->Atomic;
  x->Parent = c->Parent;
  x->Next = c->Next;
  x->NextNotOwned = c->NextNotOwned;
  x->CaptureGroup = c->CaptureGroup;
  if (c->CaptureGroup && c->CaptureGroup->Token == c) c->CaptureGroup->Token = x;
  x->BalanceGroup = c->BalanceGroup;
  x->OpensCapture = c->OpensCapture;
  x->KeepsInnerCaptures = c->KeepsInnerCaptures;
  x->UnsetWhenSkipped = c->UnsetWhenSkipped;
  x->OnMatch = c->OnMatch;
  x->OnFail = c->OnFail;
  x->Data = c->Data;
  // 4. alternatives
  if (c->IsCondition) {
    x->Alternative = c->Alternative;
    x->IsCondition = true;
  } else if (c->Alternative) {
    LastMember(c->Alternative)->Alternative = x->Alternative;
    x->Alternative = c->Alternative;
  }
  // 5. c is an empty husk now
  DeleteHusk(c);
  return true;
}

// =========================================================== MoveLookbehinds

void TPatternOptimizer::MoveLookbehinds() {
  TPattern& p = Pattern;
  if (p.LongestMatch || p.ShortestMatch || !p.Start || !p.Start->Next) return;
  bool moved = false;
  for (;;) {
    TPatternToken* l = p.Start;
    if (!IsLookbehind(l) || l->Alternative || !l->Next || l->NextNotOwned) break;
    if (l->NeedsCapture(true) || l->CallGroup || l->Child->ChainNeedsCapture(true)) break;
    // Events would fire in another order after the move.
    if (HasEvents(l) || ChainHasEvents(l->Child)) break;
    if (ChainReadsGroups(l->Child)) break;
    if (BeginsWithAnyRepeat(l->Next, 0)) break;
    if (!moved && !p.PostMatch && p.Groups && p.Start->ChainCallsGroup(p.Groups)) break;
    p.Start = l->Next;
    l->Next = nullptr;
    if (!p.PostMatch) {
      p.PostMatch = l;
    } else {
      TPatternToken* last = p.PostMatch;
      while (last->Next) last = last->Next;
      last->Next = l;
    }
    moved = true;
  }
  TPatternToken* w = p.Start;
  if ((w->Kind == tkWordBoundary || w->Kind == tkUnicodeBoundary) && !w->Alternative && w->Next &&
      !w->NextNotOwned && !HasEvents(w)) {
    TPatternToken* f = w->Next;
    if (!f->Alternative && (f->Kind == tkChar || f->Kind == tkByte || f->Kind == tkText)) {
      p.Start = f;
      w->Next = p.PostMatch;
      p.PostMatch = w;
    }
  }
}

// ========================================================== JoinLeadingChars

void TPatternOptimizer::JoinLeadingChars() {
  auto joinable = [](const TPatternToken* t) {
    return t->Kind == tkChar && !t->Negated && t->MinCount == t->MaxCount && t->MinCount >= 1 &&
           size_t(t->MinCount) <= kMaxJoinedText && !t->Alternative && !t->ZeroWidth && !t->Backward &&
           !t->HasActions();
  };
  TPatternToken* f = Pattern.Start;
  if (!f || !joinable(f)) return;
  bool isText = false;
  while (!f->NextNotOwned && f->Next) {
    TPatternToken* p = f->Next;
    if (!joinable(p) || p->Caseless != f->Caseless) break;
    if (p->Data && f->Data && p->Data != f->Data) break;
    const size_t have = isText ? f->Text.size() : size_t(f->MinCount);
    if (have + size_t(p->MinCount) > kMaxJoinedText) break;
    if (!isText) {
      f->Text.assign(size_t(f->MinCount), f->Ch);
      f->Kind = tkText;
      f->Ch = 0;
      f->MinCount = f->MaxCount = 1;
      f->SingleChar = false;
      isText = true;
    }
    f->Text.append(size_t(p->MinCount), p->Ch);
    if (!f->Data) f->Data = p->Data;
    p->Data = nullptr;
    f->Next = p->Next;
    f->NextNotOwned = p->NextNotOwned;
    p->Next = nullptr;
    DeleteHusk(p);
  }
}

// ======================================================= anchoring decisions

void TPatternOptimizer::AnchorLeadingAnyStar() {
  const TPatternToken* f = Pattern.Start;
  if (f && f->Kind == tkAnyChar && f->MaxCount == kPatternUnbounded && !f->Alternative && !f->ZeroWidth &&
      !f->Backward && !f->NeedsCapture(true) && !Pattern.PostMatch)
    Pattern.Anchored = true;
}

void TPatternOptimizer::DetectAnchored() {
  TPattern& p = Pattern;
  if (p.Anchored || !p.Start) return;
  for (const TPatternToken* m = p.Start; m; m = m->Alternative) {
    const bool edge = m->Kind == tkSubjectEdge;
    const bool anchor = m->Kind == tkAnchor && (m->AnchorKind == akSearchStart || m->AnchorKind == akPreviousMatchEnd);
    // An optional test always holds, so it anchors nothing.
    if (!(edge || anchor) || !m->IsAnchor || !m->Backward || m->MinCount < 1 || m->IsCondition) return;
  }
  p.Anchored = true;
  // The start-of-range test can go when every attempt consumes something:
  // an anchored search retries one character on only after an empty match,
  // and there the test would keep the retry in place.
  TPatternToken* s = p.Start;
  if (s->Kind == tkAnchor && s->AnchorKind == akSearchStart && s->Next && !s->NextNotOwned && !s->Alternative &&
      !s->HasActions() && !s->Data) {
    int32_t min = 0, max = 0;
    s->Next->GetLengthRange(min, max, true);
    if (min > 0) {
      p.Start = s->Next;
      s->Next = nullptr;
      s->FreeChain();
    }
  }
}

// ============================================================ MakePossessive

void TPatternOptimizer::MakePossessive(TPatternToken* chain) {
  TDepthGuard guard(Depth);
  if (!chain || guard.TooDeep()) return;
  for (TPatternToken* m = chain; m; m = m->Alternative) {
    MakePossessiveWalk(m);
    if (m->IsCondition) {
      if (m->Alternative) MakePossessive(m->Alternative);
      break;
    }
  }
}

namespace {

// The group token is the target of calls: its sub-chain then returns to the
// caller, a continuation that the graph does not show.
bool IsCallTarget(const TPattern& p, const TPatternToken* g) {
  if (g->CaptureGroup && g->CaptureGroup->Called) return true;
  for (const TPatternGroup* grp = p.Groups; grp; grp = grp->Next)
    if (grp->Called && grp->Token == g) return true;
  return false;
}

}  // namespace

void TPatternOptimizer::MakePossessiveWalk(TPatternToken* chain) {
  // Walks one chain (not its head's alternatives, which the caller walks).
  TVisitedTokens visited;
  for (TPatternToken* x = chain; x; ) {
    if (x->Child) {
      MakePossessive(x->Child);
    } else if (!x->Lazy && !x->Possessive && x->MinCount != x->MaxCount && !x->IsCondition) {
      bool make = false;
      OverlapSteps = 0;
      if (!x->Next && x->Parent && x->Parent->Atomic && !IsCallTarget(Pattern, x->Parent)) {
        make = true;
      } else {
        make = NoOverlapFrom(x, x->Next, visited) && ParentCheck(x, visited);
      }
      if (make) x->Possessive = x->MadePossessive = true;
    }
    if (x != chain)
      for (TPatternToken* a = x->Alternative; a; a = a->Alternative) {
        TDepthGuard guard(Depth);
        if (guard.TooDeep()) break;
        MakePossessiveWalk(a);
      }
    if (x->NextNotOwned) break;
    x = x->Next;
  }
}

bool TPatternOptimizer::NoOverlapFrom(const TPatternToken* x, const TPatternToken* t, TVisitedTokens& visited) {
  TDepthGuard guard(Depth);
  if (guard.TooDeep() || ++OverlapSteps > kMaxOverlapSteps || visited.size() > size_t(kMaxDepth) * 4)
    return false;
  if (!t) {
    // The end of the main chain; a recursion into the whole pattern returns
    // from there to its caller.
    return !(Pattern.Groups && Pattern.Groups->Called);
  }
  if (t == x || visited.Contains(t)) return false;
  bool r;
  if (t->Child) {
    if (t->Negative || t->Backward != x->Backward || t->LookbehindMax > 0) {
      r = false;
    } else {
      visited.push_back(t);  // keeps repeated groups from looping
      r = NoOverlapFrom(x, t->Child, visited);
      visited.pop_back();
    }
  } else {
    r = x->Excludes(t, true);
  }
  if (r && t->Alternative) r = NoOverlapFrom(x, t->Alternative, visited);
  if (!r || (t->MinCount > 0 && !t->ZeroWidth)) return r;
  // t may be passed over: what follows it comes next, and a repeated group
  // may start again.
  const TPatternToken* u = t;
  while (!u->Next && u->Parent) {
    const TPatternToken* g = u->Parent;
    if (IsCallTarget(Pattern, g) || g->LookbehindMax > 0) return false;
    if (g->MaxCount > 1) {
      if (visited.Contains(u)) return false;
      visited.push_back(u);
      if (!NoOverlapFrom(x, g, visited)) return false;
    }
    u = g;
  }
  return NoOverlapFrom(x, u->Next, visited);
}

bool TPatternOptimizer::ParentCheck(const TPatternToken* x, TVisitedTokens& visited) {
  int depth = 0;
  for (const TPatternToken* g = x->Parent; g; g = g->Parent) {
    if (++depth > kMaxDepth) return false;
    if (IsCallTarget(Pattern, g) || g->LookbehindMax > 0) return false;
    if (!NoOverlapFrom(x, g->Next, visited)) return false;
    if (g->MaxCount != 1 && !NoOverlapFrom(x, g, visited)) return false;
    visited.push_back(g);
  }
  return true;
}

// =========================================================== BuildFirstChars

namespace {

// Whether the first-characters walk would find no choice at the pattern's
// start: the attempt begins, inside plain groups, with a token that takes a
// character and has no alternative. The walk ends there, and its set would
// be dropped (the first-token scan finds such starts).
bool StartsWithoutChoice(const TPatternToken* t) {
  for (int depth = 0; t != nullptr && depth < 64; ++depth, t = t->Child) {
    if (t->Alternative != nullptr || t->MinCount == 0 || t->IsCondition || t->ZeroWidth || t->Backward ||
        t->Negative || t->LookbehindMax > 0)
      return false;
    switch (t->Kind) {
      case tkGroup:
        continue;
      case tkText:
        return !t->Text.empty();
      case tkChar: case tkCharClass: case tkAnyChar: case tkCategory: case tkScript: case tkBlock:
        return true;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

void TPatternOptimizer::BuildFirstChars() {
  TPattern& p = Pattern;
  if (p.Anchored) return;
  if (StartsWithoutChoice(p.Start)) {
    if (p.FirstChars && !p.FirstChars->Shared) delete p.FirstChars;
    p.FirstChars = nullptr;
    p.FirstCharsSkip = false;
    return;
  }
  TFirstCharsWalk walk(p);
  bool end = false;
  bool ok = p.Start && walk.WalkList(p.Start, end, 0);
  if (ok) ok = walk.Finish();
  if (p.FirstChars && !p.FirstChars->Shared) delete p.FirstChars;
  p.FirstChars = nullptr;
  p.FirstCharsSkip = false;
  // Without a choice at its start the first-token scan finds the starts;
  // it cannot where the first token the attempt tests may be left out.
  bool optionalFirst = false;
  for (const TPatternToken* t = p.Start; t != nullptr; t = t->Child) {
    if (t->MinCount == 0) {
      optionalFirst = true;
      break;
    }
    if (t->Kind != tkGroup || t->ZeroWidth || t->Alternative != nullptr) break;
  }
  if (ok && (walk.AlternationMet || optionalFirst) && !end && walk.Set) {
    p.FirstChars = walk.Set;
    p.FirstCharsSkip = walk.Complemented;
    walk.Set = nullptr;
  }
}

// ============================================================= TrimZeroWidth

template <class Proc>
void TPatternOptimizer::WalkTokens(TPatternToken* chain, Proc&& proc) {
  struct Walker {
    Proc& Proc_;
    void Chain(TPatternToken* t, bool altsHandled, int depth) {
      if (depth > kMaxDepth) return;
      for (TPatternToken* first = t; t; ) {
        Proc_(t);
        if (!(t == first && altsHandled))
          for (TPatternToken* a = t->Alternative; a; a = a->Alternative) Chain(a, true, depth + 1);
        if (t->Child) Chain(t->Child, false, depth + 1);
        if (t->NextNotOwned) break;
        t = t->Next;
      }
    }
  };
  if (!chain) return;
  Walker w{proc};
  w.Chain(chain, false, 0);
}

void TPatternOptimizer::TrimZeroWidth(TPatternToken* t) {
  if (!t->ZeroWidth || t->IsCondition) return;
  if (t->NeedsCapture(false)) return;
  if (t->Child && t->Child->ChainNeedsCapture(false)) return;
  if (t->MinCount >= 1) {
    t->MaxCount = t->MinCount;
  } else {
    MakeEmpty(t);  // an optional test always holds
  }
}

// ========================================================= unused captures

bool TPatternOptimizer::DropUnusedCaptures(TPatternToken* chain) {
  bool removed = false;
  ForEachToken(chain, [&](TPatternToken* t) {
    TPatternGroup* g = t->CaptureGroup;
    if (g && !g->Referenced && !g->Called && !t->BalanceGroup) {
      if (g->Token == t) g->Token = nullptr;
      t->CaptureGroup = nullptr;
      if (t->OpensCapture) {
        t->OpensCapture = false;
        if (t->Kind == tkCaptureOpen) t->Kind = tkEmpty;
      }
      removed = true;
    }
    return false;
  });
  return removed;
}

void TPattern::OptimizeAll() { OptimizePattern(*this); }

void TPattern::OptimizeUnusedCapture() { OptimizePatternUnusedCapture(*this); }

}  // namespace vtq
