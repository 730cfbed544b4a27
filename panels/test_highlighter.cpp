/*
 * Searches the test text with the parser's own matcher, stores each match in the syntax data, and
 * turns the stored matches into colour runs. ParseRange picks the restart point, SearchMatches
 * fills the list through AddTestMatch, and ParseRange then reads it back through MatchSpan. The
 * list, the searched_to_ mark and the generation are shared between threads under the data's lock.
 * A pass remembers the generation it began with, so that a Reset in the meantime makes its late
 * records unwelcome. The matcher belongs to the passes, which is why the pattern may change only
 * while the colouring thread is stopped.
 */
#include "panels/test_highlighter.h"

#include <algorithm>

#include "panels/test_colors.h"
#include "panels/test_host.h"
#include "pattern/pattern_replace.h"

namespace vtq {

// --- TSyntaxDataVantoTest ---

TSyntaxDataVantoTest::~TSyntaxDataVantoTest() { ClearMatchesLocked(); }

// Values other than -1 and -2 are ignored. The base gets -1 in both cases; the difference is that
// -1 also drops the matches and bumps the generation, so a pass still under way can no longer
// append matches of the old state.
void TSyntaxDataVantoTest::Reset(int32_t Value) {
  if (Value != -1 && Value != -2) return;
  TSyntaxDataLock Guard(*this);
  TSyntaxDataThreaded::Reset(-1);
  if (Value == -1) {
    ClearMatchesLocked();
    searched_to_ = 0;
    ++generation_;
  }
}

void TSyntaxDataVantoTest::InvalidateFrom(int32_t Position) {
  TSyntaxDataLock Guard(*this);
  TSyntaxDataThreaded::InvalidateFrom(Position);
  // The mark can only go down here: with 100 stored, Position 40 gives 40, Position 200 leaves
  // 100, and a negative Position counts as 0.
  searched_to_ = std::min(searched_to_, std::max<int32_t>(Position, 0));
}

int32_t TSyntaxDataVantoTest::MatchCount() const {
  TSyntaxDataLock Guard(*this);
  return int32_t(matches_.size());
}

const TSyntaxDataVantoTestMatch* TSyntaxDataVantoTest::Match(int32_t Index) const {
  TSyntaxDataLock Guard(*this);
  return Index >= 0 && size_t(Index) < matches_.size() ? &matches_[size_t(Index)] : nullptr;
}

bool TSyntaxDataVantoTest::AppendMatch(TSyntaxDataVantoTestMatch&& Record, uint32_t Generation) {
  TSyntaxDataLock Guard(*this);
  if (Generation != generation_) return false;
  // Neither copies the list nor allocates per record: growing it by a fixed
  // block copied the whole list every block (a quadratic pass).
  matches_.push_back(std::move(Record));
  return true;
}

// Takes no lock itself: Reset and ClearMatches already hold it, and the destructor runs without
// one.
void TSyntaxDataVantoTest::ClearMatchesLocked() {
  // From the last to the first.
  while (!matches_.empty()) matches_.pop_back();
}

void TSyntaxDataVantoTest::ClearMatches() {
  TSyntaxDataLock Guard(*this);
  ClearMatchesLocked();
}

void TSyntaxDataVantoTest::DropMatchesFrom(int32_t Offset) {
  TSyntaxDataLock Guard(*this);
  while (!matches_.empty() && matches_.back().Start() >= Offset) matches_.pop_back();
}

// The binary search needs the matches in text order, which holds because records are appended as
// they are found and dropped only from the end. With matches 0..3 and 5..8, Offset 3 lands on the
// second one, which starts later, so the result is -1; Offset 5 gives index 1. An empty match is
// never returned.
int32_t TSyntaxDataVantoTest::FindMatchAt(int32_t Offset, const TSyntaxDataVantoTestMatch*& Record) const {
  TSyntaxDataLock Guard(*this);
  Record = nullptr;
  // The first match stopping after Offset.
  auto It = std::upper_bound(matches_.begin(), matches_.end(), Offset,
                             [](int32_t O, const auto& M) { return O < M.Stop(); });
  if (It == matches_.end() || It->Start() > Offset) return -1;
  Record = &*It;
  return int32_t(It - matches_.begin());
}

int32_t TSyntaxDataVantoTest::FindNextMatch(int32_t Offset, const TSyntaxDataVantoTestMatch*& Record) const {
  TSyntaxDataLock Guard(*this);
  Record = nullptr;
  auto It = std::lower_bound(matches_.begin(), matches_.end(), Offset,
                             [](const auto& M, int32_t O) { return M.Start() < O; });
  // Start is at least Offset here, so a stop equal to Offset means an empty match. Stepping over
  // it lets a caller standing on an empty match at 7 move on instead of finding the same one
  // again.
  if (It != matches_.end() && It->Stop() == Offset) ++It;
  if (It == matches_.end() || It->Start() < Offset) return -1;
  Record = &*It;
  return int32_t(It - matches_.begin());
}

int32_t TSyntaxDataVantoTest::FindPrevMatch(int32_t Offset, const TSyntaxDataVantoTestMatch*& Record) const {
  TSyntaxDataLock Guard(*this);
  Record = nullptr;
  // The first match stopping at or after Offset; the one before it is the answer.
  auto It = std::lower_bound(matches_.begin(), matches_.end(), Offset,
                             [](const auto& M, int32_t O) { return M.Stop() < O; });
  // With matches 0..3 and 5..8, Offset 8 finds the second match and steps back to index 0, while
  // Offset 9 finds the end of the list and steps back to index 1.
  if (It == matches_.begin()) return -1;
  --It;
  Record = &*It;
  return int32_t(It - matches_.begin());
}

// Copies offsets out under the lock instead of handing out a record, so the colouring loop holds
// no lock between two matches. The result is true even when no group was selected or found; only
// an index outside the list gives false, and that ends the loop in ParseRange.
bool TSyntaxDataVantoTest::MatchSpan(int32_t Index, int32_t Number, const std::u16string& Name, int32_t& Start,
                                     int32_t& Stop, int32_t& GroupStart, int32_t& GroupStop) const {
  TSyntaxDataLock Guard(*this);
  if (Index < 0 || size_t(Index) >= matches_.size()) return false;
  const TSyntaxDataVantoTestMatch& M = matches_[size_t(Index)];
  Start = M.Start();
  Stop = M.Stop();
  GroupStart = GroupStop = -1;
  if (Number <= 0 && Name.empty()) return true;
  for (const TPatternGroupSaved* G = M.Groups ? M.Groups->Next : nullptr; G; G = G->Next) {
    if ((Number > 0 && G->Number == Number) || (!Name.empty() && G->Name == Name)) {
      GroupStart = G->Start;
      GroupStop = G->Stop;
      break;
    }
  }
  return true;
}

int32_t TSyntaxDataVantoTest::SearchedTo() const {
  TSyntaxDataLock Guard(*this);
  return searched_to_;
}

void TSyntaxDataVantoTest::SetSearchedTo(int32_t Value) {
  TSyntaxDataLock Guard(*this);
  searched_to_ = Value;
}

uint32_t TSyntaxDataVantoTest::Generation() const {
  TSyntaxDataLock Guard(*this);
  return generation_;
}

void AddTestMatch(TSyntaxDataVantoTest& Data, TPatternMatcherReplacerSplitter& Matcher, bool KeepHistory,
                  uint32_t Generation) {
  // The record is completed before AppendMatch takes the lock, so the replacement text is worked
  // out without blocking the main thread's finders. If the generation has moved on, the record is
  // discarded.
  TSyntaxDataVantoTestMatch R;
  const TPatternGroup* G0 = Matcher.Pattern->Groups;
  R.Groups.reset(KeepHistory ? G0->SaveHistory() : G0->SaveGroups());
  if (Matcher.Replacement) {
    // A replacement the flavor refuses for this match gives no text; the
    // refusal does not end the highlighting.
    const TPatternMatcherStatus Before = Matcher.Status.load();
    R.ReplacementText = Matcher.ReplacementText();
    // Only a failure that arose in the replacement is wiped. An abort stays in the status, because
    // SearchMatches reads it to end the search.
    if (Before == pmsNone && Matcher.Status.load() != pmsAborted) Matcher.Status = pmsNone;
  }
  R.FoundOffset = Matcher.FoundOffset;
  R.SearchStartOffset = Matcher.SearchStart.Offset;
  R.PrevMatchEnd = Matcher.PrevMatchEnd;
  R.RejectEmptyAtPrev = Matcher.RejectEmptyAtPrev;
  Data.AppendMatch(std::move(R), Generation);
}

// --- TSyntaxParserVantoTest ---

TSyntaxParserVantoTest::TSyntaxParserVantoTest()
    : PlainColor(std::make_unique<TSyntaxColor>()),
      MatchColor(std::make_unique<TSyntaxColor>()),
      AltMatchColor(std::make_unique<TSyntaxColor>()),
      GroupColor(std::make_unique<TSyntaxColor>()),
      AltGroupColor(std::make_unique<TSyntaxColor>()),
      Matcher(std::make_unique<TPatternMatcherReplacerSplitter>()) {
  // Every non-empty text is coloured in the background.
  ThreadThreshold = 0;
}

// The thread has to end before the members go, since its passes use Matcher.
TSyntaxParserVantoTest::~TSyntaxParserVantoTest() { StopThread(); }

void TSyntaxParserVantoTest::SetPattern(const TPattern* Pattern, const TPatternReplacement* Replacement,
                                        bool AKeepHistory) {
  std::unique_ptr<TPattern> P;
  std::unique_ptr<TPatternReplacement> R;
  if (Pattern) {
    P.reset(Pattern->Clone(nullptr, nullptr));
    if (Replacement) R.reset(Replacement->Clone(Pattern->Groups, P->Groups, nullptr, nullptr));
  }
  SetPatternOwned(std::move(P), std::move(R), AKeepHistory);
}

// The old replacement is released before the old pattern, whose groups it refers to. A replacement
// that comes without a pattern is not kept and is freed on return.
void TSyntaxParserVantoTest::SetPatternOwned(std::unique_ptr<TPattern> Pattern,
                                             std::unique_ptr<TPatternReplacement> Replacement, bool AKeepHistory) {
  KeepHistory = AKeepHistory;
  if (Matcher->Pattern) Matcher->Clear();
  Matcher->Replacement.reset();
  Matcher->Pattern.reset();
  Matcher->Pattern = std::move(Pattern);
  if (Matcher->Pattern) Matcher->Replacement = std::move(Replacement);
}

// At most one of number and name stays set, and a name takes precedence. Choosing group 2 twice
// sets the number to 2 and then back to 0, which MatchSpan takes as no group.
void TSyntaxParserVantoTest::ToggleHighlightGroup(int32_t Number, const std::u16string& Name) {
  const bool Current = Name.empty() ? Number > 0 && HighlightGroupNumber == Number && HighlightGroupName.empty()
                                    : HighlightGroupName == Name;
  if (Current) {
    HighlightGroupNumber = 0;
    HighlightGroupName.clear();
  } else if (!Name.empty()) {
    HighlightGroupName = Name;
    HighlightGroupNumber = 0;
  } else {
    HighlightGroupNumber = Number;
    HighlightGroupName.clear();
  }
}

// The indexes are those ParseRange passes to AddSyntax; any other index gets the plain colour.
TSyntaxColor* TSyntaxParserVantoTest::GetSyntaxColors(int32_t Index) {
  switch (Index) {
    case 1: return MatchColor.get();
    case 2: return AltMatchColor.get();
    case 3: return GroupColor.get();
    case 4: return AltGroupColor.get();
    default: return PlainColor.get();
  }
}

std::unique_ptr<TSyntaxData> TSyntaxParserVantoTest::CreateSyntaxData() {
  return std::make_unique<TSyntaxDataVantoTest>();
}

void TSyntaxParserVantoTest::ApplyColors(const TSyntaxColors& Scheme) {
  // The cast comes first, so a scheme of another class raises before any colour has changed.
  const TSyntaxColorsVantorique& S = AsVantoriqueScheme(Scheme);
  PlainColor->AssignColors(*S.GetColors(0));
  MatchColor->AssignColors(*S.GetColors(2));
  AltMatchColor->AssignColors(*S.GetColors(4));
  GroupColor->AssignColors(*S.GetColors(3));
  AltGroupColor->AssignColors(*S.GetColors(5));
}

void TSyntaxParserVantoTest::AbortPass() {
  if (Matcher) Matcher->Abort();
}

void TSyntaxParserVantoTest::StopThread() {
  // The abort goes first so that a long search can give up while the base stops the thread.
  if (Matcher) Matcher->Abort();
  TSyntaxParserThreaded::StopThread();
}

bool TSyntaxParserVantoTest::ClickAt(TKVLinearEditor*, int32_t Position) {
  auto* D = dynamic_cast<TSyntaxDataVantoTest*>(SyntaxData);
  if (!ClickEnabled || !D) return false;
  // M points into the list, so the lock is held from the lookup until the details have been shown.
  // The finder and MatchCount lock again inside it, which relies on the lock being re-entrant.
  TSyntaxDataLock Guard(*D);
  const TSyntaxDataVantoTestMatch* M = nullptr;
  const int32_t Index = D->FindMatchAt(Position, M);
  if (Index < 0) return false;
  if (IVantoTestHost* Host = VantoTestHost())
    Host->ShowMatchDetails(M->Groups.get(), M->ReplacementText, Index + 1, D->MatchCount());
  return true;
}

void TSyntaxParserVantoTest::ReportMatcherError(const std::u16string& Message) {
  IVantoTestHost* Host = VantoTestHost();
  IRegexTestResultPane* Pane = Host ? Host->TestResultPane() : nullptr;
  if (Pane && !Pane->HoldsText()) Pane->SetResultText(Message, true);
}

// The outer loop goes through the scope units, the inner one through the matches of a unit. After
// each match the pass may be held or ended by ContinuePass, and a changed generation ends it too.
bool TSyntaxParserVantoTest::SearchMatches(TSyntaxDataVantoTest& D, PosKVEdit UnitStart, uint32_t Generation) {
  TKVEditorData& B = *Text;
  TPatternMatcherReplacerSplitter& M = *Matcher;
  M.ClearAbort();
  PosKVEdit UnitEnd = UnitStart;
  auto Resumed = [&]() {
    // The pass held still for a change after it: positions are found again,
    // and the abort that announced the change is over.
    B.LocatePos(UnitStart);
    B.LocatePos(UnitEnd);
    TThreadSyntaxParser* T = CurrentColouringThread();
    // The abort is cleared first and raised again if another pause has been requested by then, so
    // that request is not lost.
    M.ClearAbort();
    if (T && T->PauseRequested.load()) M.Abort();
  };
  if (!ContinuePass(UnitEnd.Offset, false) || D.Generation() != Generation) return false;
  if (ShiftPending.exchange(false)) Resumed();
  bool Aborted = false;
  for (;;) {
    FindScopeEnd(Scope, B, UnitEnd);
    bool Found = M.FindInRange(UnitStart, UnitEnd, UnitStart.Offset, UnitEnd.Offset, &B, false, false);
    while (Found) {
      AddTestMatch(D, M, KeepHistory, Generation);
      if (!ContinuePass(UnitEnd.Offset, false) || D.Generation() != Generation) {
        Aborted = true;
        break;
      }
      if (ShiftPending.exchange(false)) {
        Resumed();
        // The text moved while the pass was held, so the matcher is told the position and size of
        // the shift before it goes on; a plain FindNext would continue from outdated offsets.
        Found = M.ShiftAndFindNext(ShiftPosition, ShiftDelta);
      } else {
        Found = M.FindNext();
      }
    }
    if (M.Status.load() != pmsNone) Aborted = true;
    if (Aborted) break;
    if (!SkipLineBreak(B, UnitStart, UnitEnd)) break;
  }
  if (Aborted) {
    // The unit being searched may hold only part of its matches.
    D.SetSearchedTo(std::min(D.SearchedTo(), UnitStart.Offset));
    return false;
  }
  // Reached only when the last unit was searched with the status still pmsNone. The next pass
  // without a pending edit then colours from the stored matches alone.
  D.SetSearchedTo(TSyntaxDataVantoTest::kSearchComplete);
  return true;
}

void TSyntaxParserVantoTest::ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) {
  auto* D = dynamic_cast<TSyntaxDataVantoTest*>(SyntaxData);
  if (!D || !Text) return;
  TKVEditorData& B = *Text;
  if (!HasPattern()) {
    From = 0;
    SyntaxData->AddSyntax(0, 0);
    To = B.Size;
    return;
  }
  const uint32_t Generation = D->Generation();
  bool Aborted = false;
  int32_t First = 0;
  const int32_t SearchedTo = D->SearchedTo();
  if (!D->EditPending() && SearchedTo == TSyntaxDataVantoTest::kSearchComplete) {
    From = 0;
  } else {
    // The restart point is the lower of the mark and the pending edit: a complete list with an
    // edit at 120 gives 120, which is then moved back to the start of its scope unit. The clamp
    // keeps a mark beyond the text within B.Size.
    int32_t SearchFrom = SearchedTo;
    if (D->EditPending()) SearchFrom = std::min(SearchFrom, D->EditFrom());
    PosKVEdit UnitStart = B.PosAt(std::clamp<int32_t>(SearchFrom, 0, B.Size));
    FindScopeStart(Scope, B, UnitStart);
    From = UnitStart.Offset;
    if (From != 0) {
      D->DropMatchesFrom(From);
      // Colouring starts at the first new match, but its index counts the kept ones, so the two
      // colours go on alternating across the restart point.
      First = D->MatchCount();
    } else {
      D->ClearMatches();
    }
    D->SetSearchedTo(From);
    Aborted = !SearchMatches(*D, UnitStart, Generation);
    const TPatternMatcherStatus Status = Matcher->Status.load();
    // An abort is an ordinary end and is not reported. The message is fetched before Clear below,
    // and on a colouring thread it goes through Synchronize because the pane belongs to the main
    // thread.
    if (Status != pmsNone && Status != pmsAborted) {
      const std::u16string Message = Matcher->StatusMessage();
      if (TThreadSyntaxParser* T = CurrentColouringThread())
        T->Synchronize([this, Message] { ReportMatcherError(Message); });
      else
        ReportMatcherError(Message);
    }
    Matcher->Clear();
  }
  // After an aborted search the loop is skipped, and the text from From on becomes one plain run.
  int32_t Emit = From;
  if (!Aborted) {
    int32_t S = 0, E = 0, GS = -1, GE = -1;
    // Each AddSyntax gives a colour and the offset where its run starts. For a first match 3..10
    // with its group at 5..7 and From 0, the runs are colour 0 at 0, 1 at 3, 3 at 5 and 1 at 7,
    // and colour 0 follows at 10.
    for (int32_t i = First; D->MatchSpan(i, HighlightGroupNumber, HighlightGroupName, S, E, GS, GE); ++i) {
      // An empty match gets no run but still uses up an index, so it shifts the alternation of the
      // matches after it.
      if (S >= E) continue;
      const int32_t Odd = i & 1;
      if (Emit < S) SyntaxData->AddSyntax(0, Emit);
      Emit = E;
      int32_t RunStart = S;
      // A group can be unset, empty or captured outside the match, as in a lookahead; the match
      // then keeps a single colour.
      if (GE - GS > 0 && GS >= S && GE <= E) {
        if (GS > RunStart) SyntaxData->AddSyntax(1 + Odd, RunStart);
        SyntaxData->AddSyntax(3 + Odd, GS);
        RunStart = GE;
      }
      if (RunStart < E) SyntaxData->AddSyntax(1 + Odd, RunStart);
      const bool GoOn = ContinuePass(Emit, true);
      // A change after Emit while the pass held still leaves the stored
      // matches after it stale: they are searched again by the next pass.
      if (!GoOn || ShiftPending.exchange(false) || D->Generation() != Generation) {
        // The plain run ends the last match's colour at Emit, and To reports that the colouring
        // got no further.
        SyntaxData->AddSyntax(0, Emit);
        To = Emit;
        return;
      }
    }
  }
  if (Emit < B.Size || SyntaxData->PassCount() == 0) SyntaxData->AddSyntax(0, Emit);
  To = B.Size;
}

}  // namespace vtq
