#include "pattern/pattern_matcher.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "buffer/unicode_string_data.h"
#include "pattern/block_pool.h"
#include "pattern/single_unit_test.h"
#include "pattern/messages.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

inline bool IsGroupToken(const TPatternToken* t) { return t->Kind == tkGroup; }
inline bool IsCallToken(const TPatternToken* t) { return t->Kind == tkCall && t->CallGroup != nullptr; }

}  // namespace

TPatternGroup* TPatternMatcher::Group0() const { return Pattern->Groups; }

// ---------------------------------------------------------------------------
// Find operations

bool TPatternMatcher::FindInData(TKVEditorData* buffer) {
  StartNewSearch();
  Subject = buffer;
  SubjectStart = 0;
  SubjectEnd = buffer->Size;
  SearchStart = PosKVEdit{};
  SearchStart.Offset = 0;
  SearchEnd = PosKVEdit{};
  SearchEnd.Offset = buffer->Size;
  buffer->LocatePos(SearchStart);
  buffer->LocatePos(SearchEnd);
  MatchStart = SearchStart;
  PrevMatchEnd = 0;
  RejectEmptyAtPrev = false;
  Found = FindMatch();
  if (!Found) Clear();
  return Found;
}

bool TPatternMatcher::FindInString(const std::u16string& s, bool detach) {
  auto wrapper = std::make_unique<TKVEditorDataUnicodeString>(s);
  bool found = FindInData(wrapper.get());
  if (found && detach) DetachGroups();
  Clear();
  return found;
}

bool TPatternMatcher::FindFrom(int32_t startOffset, int32_t endOffset, TKVEditorData* buffer,
                               bool limit) {
  PosKVEdit start, end;
  start.Offset = startOffset;
  end.Offset = endOffset;
  buffer->LocatePos(start);
  buffer->LocatePos(end);
  return FindInSpan(start, end, buffer, limit);
}

bool TPatternMatcher::FindInSpan(const PosKVEdit& start, const PosKVEdit& end,
                                 TKVEditorData* buffer, bool limit) {
  StartNewSearch();
  Subject = buffer;
  SearchStart = start;
  SearchEnd = end;
  if (limit) {
    SubjectStart = start.Offset;
    SubjectEnd = end.Offset;
  } else {
    SubjectStart = 0;
    SubjectEnd = buffer->Size;
  }
  MatchStart = SearchStart;
  PrevMatchEnd = start.Offset;
  RejectEmptyAtPrev = false;
  Found = FindMatch();
  if (!Found) Clear();
  return Found;
}

bool TPatternMatcher::FindInRange(const PosKVEdit& start, const PosKVEdit& end,
                                  int32_t subjectStart, int32_t subjectEnd, TKVEditorData* buffer,
                                  bool continueSearch, bool previousWasEmpty) {
  StartNewSearch();
  Subject = buffer;
  SearchStart = start;
  SearchEnd = end;
  SubjectStart = subjectStart;
  SubjectEnd = subjectEnd;
  MatchStart = start;
  PrevMatchEnd = start.Offset;
  RejectEmptyAtPrev = false;
  if (continueSearch && !AdvanceStart(previousWasEmpty)) {
    Found = false;
    Clear();
    return false;
  }
  Found = FindMatch();
  if (!Found) Clear();
  return Found;
}

bool TPatternMatcher::FindNext() {
  bool previousEmpty = MatchStart.Offset == MatchEnd.Offset;
  PrevMatchEnd = MatchEnd.Offset;
  MatchStart = MatchEnd;
  if (Subject == nullptr || SearchEnd.Offset < PrevMatchEnd || !AdvanceStart(previousEmpty)) {
    Subject = nullptr;
    ActiveSubject.store(nullptr);
    ResetGroups();
    Found = false;
    return false;
  }
  SearchStart = MatchStart;
  Found = FindMatch();
  if (!Found) Clear();
  return Found;
}

bool TPatternMatcher::ShiftAndFindNext(int32_t editOffset, int32_t delta) {
  // A delta that would carry an offset out of the buffer (or out of 32 bits)
  // leaves it at the nearest end.
  const int64_t limit = Subject ? Subject->Size : std::numeric_limits<int32_t>::max();
  auto shift = [&](int32_t& off) {
    if (off >= editOffset) off = int32_t(std::clamp<int64_t>(int64_t(off) + delta, 0, limit));
  };
  shift(SubjectStart);
  shift(SubjectEnd);
  for (PosKVEdit* p : {&SearchStart, &SearchEnd, &MatchStart, &MatchEnd}) {
    if (p->Offset >= editOffset) {
      shift(p->Offset);
      if (Subject) Subject->LocatePos(*p);
    }
  }
  return FindNext();
}

bool TPatternMatcher::InsideSurrogatePair(const PosKVEdit& pos) {
  if (pos.Offset <= SubjectStart || pos.Offset >= SubjectEnd || SubjectBytes.On) return false;
  const char16_t before = CharBefore(pos), at = CharAt(pos);
  return before >= 0xD800 && before <= 0xDBFF && at >= 0xDC00 && at <= 0xDFFF;
}

bool TPatternMatcher::AdvanceStart(bool previousWasEmpty) {
  if (!previousWasEmpty || !Pattern->AdvanceAfterEmpty) {
    RejectEmptyAtPrev = previousWasEmpty || !Pattern->AllowEmptyAfterMatch ||
                        (Pattern->NoEmptyAfterMatchAtEnd && MatchStart.Offset >= SubjectEnd);
    return true;
  }
  if (MatchStart.Offset >= SearchEnd.Offset) return false;
  Subject->SkipChars(MatchStart, 1);
  if (Pattern->NoEmptyAtEndAfterEmpty && MatchStart.Offset >= SubjectEnd) return false;
  SearchStart = MatchStart;
  RejectEmptyAtPrev = false;
  return MatchStart.Offset <= SearchEnd.Offset;
}

void TPatternMatcher::StartSearchBudget() {
  MakeTablesOnce();
  SearchBacktrackCount = 0;
  int64_t chars = 0;
  if (Subject && Subject->MinCharBytes > 0 && SubjectEnd > SubjectStart) {
    const int64_t bytes = int64_t(SubjectEnd) - SubjectStart;
    // (UTF-16 and UTF-8 without a division.)
    chars = Subject->MinCharBytes == 2 ? bytes >> 1 : Subject->MinCharBytes == 1 ? bytes : bytes / Subject->MinCharBytes;
  }
  SearchBacktrackLimit = SearchStepBase + kSearchStepsPerChar * chars;
  if (Tables.Runner != nullptr) Tables.Runner->FindSteps = 0;
}

namespace {

// Whether a group holds nothing a run left: what a reset would write.
inline bool Untouched(const TPatternGroup* g) {
  return (g->OpenCount | g->CaptureCount | g->BalanceCount | g->DeletedCount | g->RecurseCount | g->ReturnedCount |
          g->PendingCount) == 0 &&
         !g->TextCopy;
}

// A group that no run has touched since it was last reset for this subject
// is left alone: most groups of a grammar take part in few of its steps, and
// reading its counts costs less than writing them all again.
inline void ResetIfTouched(TPatternGroup* g, TKVEditorData* subject) {
  if (g->Subject == subject && Untouched(g)) return;
  g->Reset(subject);
}

}  // namespace

// One run from MatchStart with group 0 already open; false when it failed.
bool TPatternMatcher::RunAttempt(uint8_t state) {
  if (Pattern->Start == nullptr) {
    // As RunTokens does: a longest match kept by an earlier search would
    // keep group 0 from closing here.
    LongestSaved.reset();
    MatchEnd = MatchStart;
    return true;
  }
  Token = Pattern->Start;
  State = state;
  return RunTokens();
}

// Steps a backtracker run may take before the search changes to the
// visited bits (bounded_match.cpp).
constexpr int64_t kBoundedAfterSteps = 8192;

// One run from MatchStart with group 0 open there: with the visited bits
// once the search changed to them, else the backtracker, which changes to
// them when a run costs more than kBoundedAfterSteps steps.
bool TPatternMatcher::AttemptAt(uint8_t state) {
  if (Tables.BoundedOn) {
    const int r = BoundedAttempt();
    if (r >= 0) return r == 1;
    // The rest of the subject does not fit the bits: the backtracker again.
    Tables.BoundedOn = false;
    Tables.BoundedCapOff = true;
  }
  if (!UseBoundedMatch || Tables.BoundedKnown == 0) return RunAttempt(state);
  if (BoundedMatchAtOnce && !Tables.BoundedCapOff && BoundedUsable()) {
    Tables.BoundedOn = true;
    return AttemptAt(state);
  }
  const int64_t limit = SearchBacktrackLimit;
  const int64_t before = SearchBacktrackCount;
  const int64_t cap = before + kBoundedAfterSteps;
  const bool capped = !Tables.BoundedCapOff && cap < limit;
  if (capped) SearchBacktrackLimit = cap;
  const bool ok = RunAttempt(state);
  SearchBacktrackLimit = limit;
  if (Status != pmsCatastrophicBacktracking || AbortRequested.load()) return ok;
  // The run met the cap, or a limit of the backtracker: its start again
  // from the beginning.
  const bool atCap = capped && SearchBacktrackCount > cap;
  Status = pmsNone;
  const int64_t spent = SearchBacktrackCount;
  SearchBacktrackCount = before;
  ResetGroups();
  Group0()->OpenCapture(MatchStart);
  if (BoundedUsable()) {
    const int r = BoundedAttempt();
    if (r >= 0) {
      Tables.BoundedOn = true;
      return r == 1;
    }
  }
  Tables.BoundedCapOff = true;
  if (atCap) return RunAttempt(state);
  // The backtracker's own limit, met again by the same run.
  SearchBacktrackCount = spent;
  Status = pmsCatastrophicBacktracking;
  return false;
}

// Kept whole: the search's outcomes in order (refused, empty pattern, required
// character missing, the attempts), each leaving the match fields as callers read them.
bool TPatternMatcher::FindMatch() {
  if (GroupsResetFor != Subject || GroupsResetIn != Pattern.get() || !Subject) {
    // (A pattern of group 0 alone, as most are: its one group at once.)
    TPatternGroup* only = Pattern->Groups;
    if (only != nullptr && only->Next == nullptr && Pattern->SharedGroups.empty()) {
      ResetIfTouched(only, Subject);
      GroupsResetIn = Pattern.get();
    } else {
      ResetGroups();
    }
  }
  GroupsResetFor = nullptr;  // the runs below touch the groups
  GroupsKnownReset = false;
  // A find after a find over the same subject leaves it in place: the store
  // is a full fence, which costs more than many a short match. (The value
  // from the earlier store is what Abort reads either way.)
  if (ActiveSubject.load(std::memory_order_relaxed) != Subject) ActiveSubject.store(Subject);
  // (No full fence here: an Abort in between is seen by RunTokens.)
  Status.store(AbortRequested.load() ? pmsAborted : pmsNone, std::memory_order_release);
  StartSearchBudget();
  // The next find of a search over a UTF-16 string whose subject and bounds
  // are as the last find left them reads the units in place again (with no
  // byte span kept: AttachSpan dropped it then).
  if (SpanKeptHolds())
    SpanUnits = SpanKeptUnits;
  else if (Subject != nullptr && Subject == SpanSubject && SpanText == nullptr && SpanKeptSubject == nullptr)
    SpanUnits = nullptr;  // (what AttachSpan finds again for a subject that is no UTF-16 string)
  else
    AttachSpan();
  // (Over a UTF-16 string with no byte span kept there is nothing to drop.)
  if (SpanUnits == nullptr || SubjectBytes.On || SubjectBytes.Bytes != nullptr || SubjectBytes.Keep) AttachBytes();
  TPatternGroup* g0 = Group0();
  bool ok = false;
  if (Status != pmsNone || Subject == nullptr) {
    MatchStart.Offset = -1;
  } else if (Pattern->SkipZeroLength && Pattern->Start == nullptr) {
    MatchEnd = MatchStart;
  } else if (Pattern->RequiredCharCheck && !(RequiredKnown == 1 && RequiredChar == nullptr) &&
             // (A subject read as bytes is no UTF-16 string: the check would answer no.)
             !SubjectBytes.On && RequiredCharMissing()) {
    // No start from here on can match.
    MatchStart.Offset = -1;
  } else {
    Tables.FailedRunSteps = 0;
    Tables.DfaFailedSteps = 0;
    if (StartDfaAtOnce) Tables.DfaOn = true;
    if (Tables.Visited != nullptr) Tables.Visited->Fresh = false;
    if (Tables.Bounded != nullptr) Tables.Bounded->Fresh = false;
    if (SkipDeadStartsAtOnce && SkipDeadStarts && !Tables.VisitedOn && VisitedUsable()) Tables.VisitedOn = true;
    // (PrefilterKnown 0: this search found no literal to look for.)
    const bool prefilter = UseLiteralPrefilter && SkipDeadStarts && Tables.PrefilterKnown != 0 && PrefilterUsable();
    do {
      // Starts that cannot reach an occurrence of the pattern's required
      // literal are passed over.
      if (prefilter && Tables.Prefilter->On && !LiteralSkipStarts()) {
        MatchStart.Offset = -1;
        break;
      }
      // Starts from which no path can match are passed over (once failed
      // runs have shown that they cost; see NoteFailedRun).
      if (Tables.DfaOn && SkipDeadStarts && UseStartDfa && DfaUsable()) {
        const int32_t from = MatchStart.Offset;
        if (!DfaSkipStarts()) {
          MatchStart.Offset = -1;
          break;
        }
        NoteDfaSkip(from);
      }
      if (Tables.VisitedOn && !VisitedSkipStarts()) {
        MatchStart.Offset = -1;
        break;
      }
      g0->OpenCapture(MatchStart);
      // (Where neither automaton nor the program runner takes the starts,
      // TryStarts' own answer at once.)
      if ((Tables.MatchDfaKnown == 0 || !UseMatchDfa) && (Tables.RunnerKnown == 0 || !UseProgramRunner) &&
          !Tables.BoundedOn) {
        Tables.PostMatchPassed = false;
        ok = AttemptAt(Pattern->Anchored ? msTryToken : msAttemptStart);
      } else {
        ok = TryStarts(Pattern->Anchored ? msTryToken : msAttemptStart);
      }
      if (ok) {
        if (LongestSaved == nullptr) g0->CloseCapture(MatchEnd, 0, 0);
        while (g0->Length() == 0) {
          if (!(Pattern->SkipZeroLength ||
                (RejectEmptyAtPrev && g0->GetStart().Offset == PrevMatchEnd)))
            break;
          ResetGroups();
          if ((Pattern->Anchored && !RejectEmptyAtPrev) || MatchStart.Offset >= SearchEnd.Offset) {
            ok = false;
            break;
          }
          bool searchAtPrev = SearchStart.Offset == PrevMatchEnd;
          Subject->SkipChars(MatchStart, 1);
          if (searchAtPrev) SearchStart = MatchStart;
          RejectEmptyAtPrev = false;
          g0->OpenCapture(MatchStart);
          ok = TryStarts(msAttemptStart);
          if (!ok) {
            if (g0->OpenCount > 0) g0->UndoOpen();
            break;
          }
          if (LongestSaved == nullptr) g0->CloseCapture(MatchEnd, 0, 0);
        }
      }
      if (ok && Tables.DfaFarPending) DfaFound();
      if (ok && Pattern->CodePoints && InsideSurrogatePair(g0->GetStart())) {
        // An engine of code points never starts a match inside a pair: the
        // search goes on after it.
        MatchStart = g0->GetStart();
        ResetGroups();
        ok = false;
      }
      if (ok && Pattern->PostMatch != nullptr && !Tables.PostMatchPassed) {
        PosKVEdit savedStart = MatchStart, savedEnd = MatchEnd;
        bool savedSkip = Pattern->SkipZeroLength;
        Pattern->SkipZeroLength = false;
        RejectEmptyAtPrev = false;
        Token = Pattern->PostMatch;
        State = msTryToken;
        bool post = RunTokens();
        Pattern->SkipZeroLength = savedSkip;
        MatchStart = savedStart;
        MatchEnd = savedEnd;
        if (!post) {
          ResetGroups();
          ok = false;
        }
      }
      if (!ok) {
        if (g0->OpenCount > 0) g0->UndoOpen();
        NoteFailedRun();
        if (Pattern->Anchored || MatchStart.Offset < SearchStart.Offset ||
            MatchStart.Offset >= SearchEnd.Offset)
          MatchStart.Offset = -1;
        else if (SpanUnits != nullptr)
          MatchStart.Offset += 2;  // what the string store's NextChar does
        else
          ReadNext(MatchStart);
        // Every start before the hint would fail the same way (see
        // StateAttemptStart): go on from the hint at once.
        if (SkipHint > MatchStart.Offset && MatchStart.Offset >= 0) {
          if (SkipHintSteps > 0) SkipHint = PassInterchangeableStarts(std::min(SkipHint, SearchEnd.Offset));
          MatchStart.Offset = std::min(SkipHint, SearchEnd.Offset);
          if (SubjectBytes.On) Subject->RelocatePos(MatchStart);
        }
      }
    } while (!ok && MatchStart.Offset >= SearchStart.Offset &&
             MatchStart.Offset <= SearchEnd.Offset && Status == pmsNone);
  }
  if (!ok) Clear();
  GroupsResetFor = nullptr;
  GroupsKnownReset = false;
  FoundOffset = MatchStart.Offset;
  if (g0->CaptureCount > 0) {
    MatchStart = g0->GetStart();
  } else {
    MatchStart = PosKVEdit{};
    MatchStart.Offset = -1;
  }
  return ok;
}

void TPatternMatcher::SetMatch(TKVEditorData* buffer, const PosKVEdit& start, const PosKVEdit& end,
                               int32_t subjectStart, int32_t subjectEnd) {
  Subject = buffer;
  ResetGroups();
  SubjectStart = subjectStart;
  SubjectEnd = subjectEnd;
  MatchStart = start;
  MatchEnd = end;
  PrevMatchEnd = end.Offset;
  TPatternGroup* g0 = Group0();
  g0->OpenCapture(start);
  g0->CloseCapture(end, 0, 0);
  GroupsResetFor = nullptr;
  GroupsKnownReset = false;
}

void TPatternMatcher::Clear() {
  // Groups reset for the subject are reset for none once they let it go;
  // groups already reset for none have nothing to let go.
  const bool known = GroupsKnownReset && GroupsResetFor == Subject && GroupsResetIn == Pattern.get();
  const bool alreadyNone = known && Subject == nullptr;
  GroupsResetFor = nullptr;
  GroupsKnownReset = known;
  Subject = nullptr;
  // Only this matcher's thread stores the active subject, so a relaxed load
  // reads what it stored last: where that is none already, the store (a
  // full fence) is left out, as a find leaves out storing the same subject.
  if (ActiveSubject.load(std::memory_order_relaxed) != nullptr) ActiveSubject.store(nullptr);
  if (alreadyNone) return;
  // Groups that hold nothing once they let the subject go are as a reset
  // for none leaves them (a grammar's steps that set a capture reset it
  // again): the next reset for none, at the next run's first step, then
  // need not walk them again.
  bool untouched = true;
  for (TPatternGroup* g = Pattern->Groups; g; g = g->Next) {
    untouched = untouched && Untouched(g);
    g->ClearSubject();
  }
  for (int32_t i = 0; i < Pattern->SharedGroupCount(); ++i) {
    TPatternGroup* g = Pattern->GetSharedGroups(i);
    untouched = untouched && Untouched(g);
    g->ClearSubject();
  }
  if (untouched) {
    GroupsResetIn = Pattern.get();
    GroupsKnownReset = true;
  }
}


void TPatternMatcher::ResetGroups() {
  for (TPatternGroup* g = Pattern->Groups; g; g = g->Next) ResetIfTouched(g, Subject);
  const std::vector<TPatternGroup*>& shared = Pattern->SharedGroups;
  for (size_t i = shared.size(); i-- > 0;) ResetIfTouched(shared[i], Subject);
  GroupsResetFor = Subject;
  GroupsResetIn = Pattern.get();
  GroupsKnownReset = true;
}

void TPatternMatcher::DetachGroups() {
  GroupsResetFor = nullptr;
  GroupsKnownReset = false;
  for (TPatternGroup* g = Pattern->Groups; g; g = g->Next) g->Detach();
}

void TPatternMatcher::DetachSharedGroups() {
  GroupsResetFor = nullptr;
  GroupsKnownReset = false;
  for (int32_t i = Pattern->SharedGroupCount() - 1; i >= 0; --i) Pattern->GetSharedGroups(i)->Detach();
}

TPatternGroup* TPatternMatcher::GroupByNumber(int32_t number) {
  return Pattern->Groups ? Pattern->Groups->FindByNumber(number) : nullptr;
}

void TPatternMatcher::DeleteMatch() {
  if (Subject == nullptr || MatchStart.Offset < 0 || MatchStart.Offset >= MatchEnd.Offset) return;
  int32_t len = MatchEnd.Offset - MatchStart.Offset;
  PosKVEdit at = MatchStart;
  Subject->DeleteAt(at, MatchEnd.Offset);
  SubjectEnd -= len;
  SearchEnd.Offset -= len;
  Subject->LocatePos(SearchEnd);
  MatchEnd = MatchStart;
  Subject->LocatePos(MatchEnd);
}

std::u16string TPatternMatcher::StatusMessage() const {
  switch (Status.load()) {
    case pmsCatastrophicBacktracking: return msg::kMatcherCatastrophicBacktracking;
    case pmsInfiniteRecursion: return msg::kMatcherInfiniteRecursion;
    case pmsZeroLengthMatch: return msg::kMatcherZeroLengthMatch;
    case pmsNonParticipatingGroup: return msg::kMatcherNonParticipatingGroup;
    case pmsInvalidSplitLimit: return msg::kMatcherInvalidSplitLimit;
    // The statuses without a message of their own show the last one.
    case pmsNone:
    case pmsAborted:
    case pmsStoppedByEvent: return msg::kMatcherInvalidSplitLimit;
  }
  return msg::kMatcherInvalidSplitLimit;
}

void TPatternMatcher::Abort() {
  AbortRequested.store(true);
  if (TKVEditorData* s = ActiveSubject.load()) s->AbortSearch();
  Status = pmsAborted;
}

// ---------------------------------------------------------------------------
// Longest match

void TPatternMatcher::KeepLongestMatch() {
  if (MatchEnd.Offset >= SubjectEnd) {
    LongestSaved.reset();
    Token = nullptr;
    return;
  }
  KeepMatchIfBetter(LongestSaved == nullptr || LongestSaved->Stop < MatchEnd.Offset);
}

// The same search for the shortest match: a match that ends where the
// attempt started cannot be beaten.
void TPatternMatcher::KeepShortestMatch() {
  if (MatchEnd.Offset <= MatchStart.Offset) {
    LongestSaved.reset();
    Token = nullptr;
    return;
  }
  KeepMatchIfBetter(LongestSaved == nullptr || LongestSaved->Stop > MatchEnd.Offset);
}

// Keeps the groups of the match just found when it beats the kept one, then
// backtracks for the next.
void TPatternMatcher::KeepMatchIfBetter(bool Better) {
  if (Better) {
    TPatternGroup* g0 = Group0();
    g0->CloseCapture(MatchEnd, 0, 0);
    if (LongestSaved == nullptr)
      LongestSaved.reset(g0->SaveGroups());
    else
      g0->UpdateSaved(LongestSaved.get());
    g0->UndoClose();
  }
  Backtrack();
}

void TPatternMatcher::RestoreLongestMatch() {
  if (LongestSaved == nullptr) return;
  if (Matched && Status == pmsNone) {
    Group0()->RestoreSaved(Subject, LongestSaved.get());
    MatchEnd = Group0()->GetStop();
  } else {
    LongestSaved.reset();
  }
}

// ---------------------------------------------------------------------------
// The main loop

bool TPatternMatcher::RunTokens() {
  SkipHint = -1;
  RunEndHint = -1;
  RunEndMin = 1;
  Matched = false;
  Position = MatchStart;
  StackTop = 0;
  BacktrackCount = 0;
  BacktrackLimit = kBacktrackBaseLimit;
  FrameId = 0;
  NextFrameId = 1;
  CallDepth = 0;
  SavedStatePending = false;
  LongestSaved.reset();
  if (AbortRequested.load()) Status = pmsAborted;
  if (Status == pmsNone && State == msAttemptStart && (SpanUnits != nullptr || SubjectBytes.On) &&
      Token == Pattern->Start && (ChainKnown == 1 || (ChainKnown < 0 && ChainUsable()))) {
    if (SpanUnits != nullptr)
      RunChain();
    else
      RunByteChain();
  }
  while (Status == pmsNone && Token != nullptr) {
    switch (State) {
      case msTryToken: StateTryToken(); break;
      case msAttemptStart: StateAttemptStart(); break;
      case msAlternative: State = msTryToken; break;
      case msResumeRepeat: StateResumeRepeat(); break;
      case msIterationFailed: StateIterationFailed(); break;
      case msSubChainEnded: StateSubChainEnded(); break;
      case msLookbehindStep: StateLookbehindStep(); break;
      default: EnterGroup(); break;
    }
  }
  bool result = Matched && Status == pmsNone;
  if (LongestSaved != nullptr) RestoreLongestMatch();
  // A run that failed after the possessive run of its first token: the
  // starts inside that run reach its end in the same state and fail the same
  // way, each counting the steps this run counted (fewer than the smallest
  // allowance of a run, so none of them meets its step limit). Where this run
  // counted steps, FindMatch counts them for each start it passes over
  // (PassInterchangeableStarts), over UTF-16 units or UTF-8 and single-byte
  // characters read in place.
  SkipHintSteps = 0;
  if (!result && RunEndHint > MatchStart.Offset && Status == pmsNone && SkipHint < 0 &&
      (BacktrackCount == 0 || ((SpanUnits != nullptr || SubjectBytes.On) && BacktrackCount < 4 * kBacktrackBaseLimit &&
                               !Tables.VisitedOn && !Tables.DfaOn)) &&
      PatternStartsInterchangeable()) {
    SkipHint = RunEndHint;
    SkipHintSteps = BacktrackCount;
    SkipHintMin = RunEndMin;
  }
  return result;
}

bool TPatternMatcher::EdgeHolds(TPatternToken* t) {
  // A line start that never holds at the subject end fails in an empty subject.
  if (t->IsAnchor && t->LineStartAtEnd == 2 && t->MinCount > 0 && SubjectEnd <= SubjectStart) return false;
  if (t->IsAnchor || t->MinCount == 0) return true;
  if (t->Kind == tkWordBoundary) return t->Backward ? WordBoundaryAtStart() : WordBoundaryAtEnd();
  if (t->Kind == tkUnicodeBoundary)
    return t->Backward ? UnicodeBoundaryAtStart() : UnicodeBoundaryAtEnd();
  if (t->Kind == tkBackref) return BackrefEmptyAtEdge();
  return false;
}

// The common end of states 0 and 1, once the mandatory repetitions are
// done: the optional ones (lazy: a resumption point for later; possessive or
// zero-width: without backtrack entries; greedy: with them), then success.
void TPatternMatcher::TakeOptionalRepeats(TPatternToken* t) {
  if (t->MinCount < t->MaxCount) {
    if (t->Lazy)
      PushRepeat();
    else if (!AtEdge(t, TestPos))
      RepeatToken(t->MaxCount - t->MinCount, !(t->Possessive || t->ZeroWidth), false);
  }
  TokenMatched();
}

// The distance from the run's start that CountBacktrack reads at p (see there).
static int32_t StepDistance(const TKVEditorData* subject, const PosKVEdit& p, const PosKVEdit& start) {
  const int32_t width = (subject && subject->MinCharBytes > 0) ? subject->MinCharBytes : 1;
  const int32_t dist = std::abs(p.Offset - start.Offset);
  return width == 2 ? dist >> 1 : width == 1 ? dist : dist / width;
}

// StateTryToken's unit where none is read in place.
constexpr int32_t kNoUnitInPlace = std::numeric_limits<int32_t>::min();

// Whether t, which has an alternative, fails on the unit in place (unit,
// -1 at the subject end) without a side effect.
static bool AlternativeRejects(const TPatternToken* t, int32_t unit) {
  // The first repetition's test as TestOne makes it (a text, its first unit).
  switch (t->Kind) {
    case tkAnyChar: return false;
    case tkLineBreak:
      if (unit == 0x0A || unit == 0x0D || (t->LineBreakKind == lbkUnicode && unit >= 0 && IsLineBreakChar(char16_t(unit))))
        return false;
      break;
    case tkText:
      if (t->Text.empty()) return false;
      if (unit >= 0 && (t->Caseless != 0 ? FoldCaseChar(char16_t(unit), TCaseMode(t->Caseless)) : char16_t(unit)) ==
                           t->Text[0])
        return false;
      break;
    default:
      if (!IsSingleUnitKind(t->Kind) || (unit >= 0 && SingleUnitAccepts(t, char16_t(unit)))) return false;
  }
  return t->MinCount >= 1 && !t->IsCondition && !t->Backward && !t->IsAnchor && !t->ZeroWidth &&
         !t->OpensCapture && t->CaptureGroup == nullptr && t->BalanceGroup == nullptr && !t->IsFail &&
         !t->IsEmpty && !t->OnFail;
}

// Whether t is a lookahead taken once and nothing more (no capture, event,
// condition, call or balancing) whose body begins with a token without an
// alternative: where that token refuses the unit at the position
// (AlternativeRejects), the body fails there having pushed nothing, so the
// lookahead's outcome is known from that unit alone.
static bool QuickLookahead(const TPatternToken* t) {
  return !t->Backward && t->LookbehindMax == 0 && t->MinCount == 1 && t->MaxCount == 1 && !t->Lazy &&
         t->Child != nullptr && t->Child->Alternative == nullptr && !t->IsCondition && t->CallGroup == nullptr &&
         t->CaptureGroup == nullptr && !t->OpensCapture && t->BalanceGroup == nullptr && !t->IsAnchor &&
         !t->OnMatch && !t->OnFail;
}

// Whether the body of t, a QuickLookahead, is a few tokens that StateTryToken
// takes with nothing pushed and no step counted, each once: a character, a
// class, a category or a text, or a word boundary, none of them with an
// alternative, a capture, an event or a test backwards.
static bool PlainLookaheadBody(const TPatternToken* t) {
  constexpr int kMostTokens = 16;
  int n = 0;
  for (const TPatternToken* b = t->Child; b != nullptr && n < kMostTokens; b = b->Next, ++n) {
    const bool kind = IsSingleUnitKind(b->Kind) || b->Kind == tkText || b->Kind == tkWordBoundary;
    if (!kind || b->MinCount != 1 || b->MaxCount != 1 || b->Alternative != nullptr || b->Backward || b->Lazy ||
        b->CaptureGroup != nullptr || b->BalanceGroup != nullptr || b->OpensCapture || b->OnMatch || b->OnFail ||
        b->IsFail || b->IsEmpty || b->IsCondition || b->UnsetWhenSkipped || b->IsAnchor)
      return false;
    // (The body's last token returns to the lookahead.)
    if (b->Parent != nullptr) return b->Parent == t;
  }
  return false;
}

TPatternMatcher::TQuickLook& TPatternMatcher::QuickLookOf(const TPatternToken* t) {
  for (TQuickLook& q : Tables.QuickLooks)
    if (q.Token == t) return q;
  // A pattern of many lookaheads keeps the last few (one taken over in turn).
  constexpr size_t kKept = 8;
  TQuickLook& q = Tables.QuickLooks.size() < kKept ? Tables.QuickLooks.emplace_back()
                                                   : Tables.QuickLooks[Tables.QuickLookTurn++ % kKept];
  q.Token = t;
  q.Quick = QuickLookahead(t);
  q.Plain = q.Quick && PlainLookaheadBody(t);
  q.Refuses.fill(-1);
  return q;
}

// A single character's test (a forward token taking one character, not the
// dot) where RepeatLoop reads it in place: a UTF-16 unit, a byte that is a
// character of its own. 1 it takes it, 0 it refuses it, with TestPos and
// Repeat as RepeatToken(1) leaves them; -1 not read in place here.
int TPatternMatcher::SingleCharInPlace(const TPatternToken* b) {
  if (!IsSingleUnitKind(b->Kind) || !b->SingleChar || b->Kind == tkAnyChar || b->Backward) return -1;
  if (SpanUnits != nullptr) {
    const int32_t at = TestPos.Offset / 2;
    const bool takes = at < SubjectEnd / 2 && SingleUnitAccepts(b, SpanUnits[at]);
    TestPos.Offset = 2 * (takes ? at + 1 : at);
    Repeat += takes ? 1 : 0;
    return takes ? 1 : 0;
  }
  if (!InByteSpan(TestPos)) return -1;
  const TSubjectBytes& sb = SubjectBytes;
  const int32_t i = TestPos.Offset - sb.First;
  if (i >= std::min(SubjectEnd, sb.Hi) - sb.First || !sb.Whole[sb.Bytes[i]]) return -1;
  if (!SingleUnitAccepts(b, sb.Char[sb.Bytes[i]])) return 0;
  sb.Move(TestPos, 1);
  ++Repeat;
  return 1;
}

// A lookahead whose body is plain (PlainLookaheadBody): the body's tokens
// tried in turn as StateTryToken tries each, and the outcome taken as
// StateSubChainEnded takes it where the body holds and StateIterationFailed
// where it fails, with the steps the general path counts at the lookahead's
// position: its entry pushed (one), and where the body fails, popped again
// (two). The cursors are left where the general path leaves them. The
// caller made sure that both steps fit and that the stack has room for the
// entry.
void TPatternMatcher::RunPlainLookahead(TPatternToken* t) {
  const PosKVEdit start = Position;
  bool holds = true;
  for (TPatternToken* b = t->Child;; b = b->Next) {
    Token = b;
    Repeat = 0;
    TestPos = Position;
    bool ok;
    if (AtEdge(b, TestPos)) {
      ok = EdgeHolds(b);
    } else if (const int read = SingleCharInPlace(b); read >= 0) {
      ok = read == 1;
    } else {
      ok = RepeatToken(1, false, true);
    }
    if (!ok) {
      holds = false;
      break;
    }
    // (TokenMatched's cursors.)
    if (b->ZeroWidth) {
      MatchEnd = Position;
    } else {
      MatchEnd = TestPos;
      Position = TestPos;
    }
    if (b->Parent != nullptr) break;
  }
  Token = t;
  Position = start;
  const int32_t dist = StepDistance(Subject, start, MatchStart);
  if (dist > BacktrackLimit) BacktrackLimit = dist;
  const int32_t steps = holds ? 1 : 2;
  BacktrackCount += steps;
  SearchBacktrackCount += steps;
  Repeat = holds && !t->Negative ? 1 : 0;
  State = holds ? msSubChainEnded : msIterationFailed;
  if (holds == t->Negative)
    TokenFailed();
  else
    TokenMatched();
}

TPatternMatcher::TGiveBack& TPatternMatcher::GiveBackOf(const TPatternToken* t) {
  // (Mostly the one token asked last.)
  TGiveBack* last = Tables.GiveBackLast;
  if (last != nullptr && last->Token == t && last->Search == Tables.RejectSearch) return *last;
  for (TGiveBack& g : Tables.GiveBacks)
    if (g.Token == t && g.Search == Tables.RejectSearch) return *(Tables.GiveBackLast = &g);
  constexpr size_t kKept = 4;
  Tables.GiveBacks.reserve(kKept);  // (GiveBackLast stays where it points)
  TGiveBack& g = Tables.GiveBacks.size() < kKept ? Tables.GiveBacks.emplace_back()
                                                 : Tables.GiveBacks[Tables.GiveBackTurn++ % kKept];
  Tables.GiveBackLast = &g;
  g.Token = t;
  g.Search = Tables.RejectSearch;
  g.NextKind = 0;
  g.Fails.fill(-1);
  // The repetition as StateResumeRepeat and TokenMatched take it back: to
  // the next token at once, nothing recorded, no event.
  const TPatternToken* c = t->Next;
  if (t->Lazy || !t->SingleChar || !IsSingleUnitKind(t->Kind) || t->Backward || t->ZeroWidth ||
      t->CaptureGroup != nullptr || t->BalanceGroup != nullptr || t->OpensCapture || t->OnMatch ||
      t->Parent != nullptr || c == nullptr || c->Alternative != nullptr)
    return g;
  if (c->Kind == tkGroup && c->ZeroWidth && !c->Negative && QuickLookahead(c))
    g.NextKind = 2;
  else if (IsSingleUnitKind(c->Kind) || c->Kind == tkText || c->Kind == tkLineBreak)
    g.NextKind = 1;
  return g;
}

// A greedy repetition of a single character gives its characters back one
// at a time from the entry e on top of the stack (Backtrack). Where the
// token after it fails at once at the place given back, the general path
// pops the entry (one step), goes on to that token and has it fail: with no
// step where it refuses the unit (AlternativeRejects), with two where it is
// a lookahead its body's first token decides (StateTryToken), and
// backtracks to the same entry again. Those places are passed over here,
// each counting its steps, as long as they fit the run's and the search's
// limits; the units are read in place as the general path reads them (the
// lookahead only where StateTryToken reads them in place). Returns true
// where the entry is used up (popped), false where the general path pops it
// next.
bool TPatternMatcher::GiveBackRefused(TBackTrackInfo& e) {
  const TPatternToken* t = e.Token;
  if (t->Lazy || !t->SingleChar || (SpanUnits == nullptr && !SubjectBytes.On) ||
      (SpanUnits != nullptr && Subject->MinCharBytes != 2))
    return false;
  TGiveBack& g = GiveBackOf(t);
  if (g.NextKind == 0) return false;
  const TPatternToken* test = g.NextKind == 2 ? t->Next->Child : t->Next;
  const int32_t steps = g.NextKind == 2 ? 3 : 1;
  auto fails = [&](int32_t unit) {
    if (unit >= 256) return AlternativeRejects(test, unit);
    int8_t& known = g.Fails[unit < 0 ? 256 : size_t(unit)];
    if (known < 0) known = AlternativeRejects(test, unit) ? 1 : 0;
    return known != 0;
  };
  const TSubjectBytes& sb = SubjectBytes;
  bool passed = false, usedUp = false;
  while (true) {
    const PosKVEdit& q = e.Position;
    int32_t unit;
    if (q.Offset >= SubjectEnd) {
      unit = -1;
    } else if (SpanUnits != nullptr) {
      unit = SpanUnits[q.Offset / 2];
    } else if (InByteSpan(q)) {
      const int32_t i = q.Offset - sb.First;
      const uint8_t b = sb.Bytes[i];
      char16_t ch = 0;
      if (sb.Whole[b])
        unit = sb.Char[b];
      else if (g.NextKind == 1 && Utf8FormAt(i, ch) != 0)
        unit = ch;
      else
        break;
    } else {
      break;
    }
    if (!fails(unit)) break;
    const int32_t dist = StepDistance(Subject, q, MatchStart);
    const int64_t limit = std::max(BacktrackLimit, dist);
    // (The lookahead's pair of steps is the general path's only where the
    // stack has room for its entry once this one is popped or rewritten.)
    const bool popped = t->MinCount >= e.Count;
    if ((int64_t(BacktrackCount) + steps) / 4 > limit || SearchBacktrackCount + steps > SearchBacktrackLimit ||
        (g.NextKind == 2 && StackTop - (popped ? 1 : 0) >= StackCapacity))
      break;
    BacktrackCount += steps;
    SearchBacktrackCount += steps;
    if (dist > BacktrackLimit) BacktrackLimit = dist;
    // Where the general path leaves the cursors after the failure.
    Position = TestPos = MatchEnd = q;
    passed = true;
    ++GivenBackAtOnce;
    if (popped) {
      --StackTop;
      usedUp = true;
      break;
    }
    if (SpanUnits != nullptr)
      e.Position.Offset -= 2;
    else
      ReadPrev(e.Position);
    --e.Count;
  }
  if (passed) Repeat = 0;
  return usedUp;
}

// Going straight to the alternative of such a token is the same run when
// both steps the general path counts for it (pushing the alternative,
// popping it on the failure) reach no limit and the stack has room; for
// several such tokens in a row, when all their steps together reach none.
bool TPatternMatcher::AlternativeStepsFit(int32_t pairs) const {
  if (StackTop >= StackCapacity) return false;
  // CountBacktrack twice a token at Position (see there).
  const int32_t dist = StepDistance(Subject, Position, MatchStart);
  const int32_t limit = std::max(BacktrackLimit, dist);
  const int64_t steps = 2 * int64_t(pairs);
  return (BacktrackCount + steps) / 4 <= limit && SearchBacktrackCount + steps <= SearchBacktrackLimit;
}

// The number of tokens from t on, each with an alternative after it, that
// reject unit (AlternativeRejects); below 256 and at the subject's end
// remembered for the search, as a grammar meets the same unit at the same
// list again and again.
int32_t TPatternMatcher::RejectingAlternatives(const TPatternToken* t, int32_t unit) {
  auto count = [&](int32_t most) {
    int32_t n = 0;
    for (const TPatternToken* m = t; n < most && m->Alternative != nullptr && AlternativeRejects(m, unit); m = m->Alternative)
      ++n;
    return n;
  };
  if (unit >= 256) return count(std::numeric_limits<int32_t>::max());
  if (Tables.RejectSlots.empty()) Tables.RejectSlots.resize(kRejectSlots);
  static_assert(kRejectSlots == 1024, "the hash below keeps ten bits");
  TRejectSlot& slot =
      Tables.RejectSlots[size_t((uint64_t(reinterpret_cast<uintptr_t>(t)) * 0x9E3779B97F4A7C15ull) >> 54)];
  if (slot.Search != Tables.RejectSearch) {  // a slot not used yet in this search gets a table
    slot.Search = Tables.RejectSearch;
    slot.Index = uint32_t(Tables.RejectCounts.size());
    Tables.RejectCounts.emplace_back();
    slot.Token = nullptr;
  }
  if (slot.Token != t) {  // (another token's table is taken over)
    slot.Token = t;
    Tables.RejectCounts[slot.Index].fill(kRejectsUnknown);
  }
  uint8_t& known = Tables.RejectCounts[slot.Index][unit < 0 ? 256 : size_t(unit)];
  if (known == kRejectsUnknown) known = uint8_t(count(kRejectsUnknown - 1));
  return known;
}

// Kept whole: a main-loop state; its branches are the token's cases of the
// matching rule, run once per step.
void TPatternMatcher::StateTryToken() {
  TPatternToken* t = Token;
  // The unit at Position where it is read in place (-1 at the subject's
  // end): a UTF-16 unit of the string, or a byte that is a character of its
  // own (over UTF-8 and single-byte text).
  auto unitInPlace = [this]() -> int32_t {
    if (SpanUnits != nullptr && Subject->MinCharBytes == 2)
      return Position.Offset < SubjectEnd ? int32_t(SpanUnits[Position.Offset / 2]) : -1;
    if (SubjectBytes.On) {
      const TSubjectBytes& s = SubjectBytes;
      if (Position.Offset >= SubjectEnd) return -1;
      if (InByteSpan(Position) && s.Whole[s.Bytes[Position.Offset - s.First]])
        return s.Char[s.Bytes[Position.Offset - s.First]];
    }
    return kNoUnitInPlace;
  };
  // A list of alternatives tried in order (a grammar, a list of words) goes
  // past the ones that fail on the first unit without touching the stack.
  int32_t unit = kNoUnitInPlace;
  if (t->Alternative != nullptr && !SavedStatePending) unit = unitInPlace();
  if (t->Kind == tkGroup && t->ZeroWidth && t->Alternative == nullptr && !SavedStatePending) {
    // A lookahead whose body fails on the unit at the position: its outcome
    // without entering it, with the two steps the general path counts (the
    // group's entry pushed, and popped as the body fails). (The answers for
    // units below 256 and the end kept for the search.)
    TQuickLook& q = QuickLookOf(t);
    const int32_t at = q.Quick ? unitInPlace() : kNoUnitInPlace;
    auto refuses = [&q, t](int32_t unit) {
      if (unit >= 256) return AlternativeRejects(t->Child, unit);
      int8_t& known = q.Refuses[unit < 0 ? 256 : size_t(unit)];
      if (known < 0) known = AlternativeRejects(t->Child, unit) ? 1 : 0;
      return known != 0;
    };
    if (at != kNoUnitInPlace && refuses(at) && AlternativeStepsFit()) {
      const int32_t dist = StepDistance(Subject, Position, MatchStart);
      if (dist > BacktrackLimit) BacktrackLimit = dist;
      BacktrackCount += 2;
      SearchBacktrackCount += 2;
      Repeat = 0;
      TestPos = Position;
      State = msIterationFailed;
      if (t->Negative)
        TokenMatched();
      else
        TokenFailed();
      return;
    }
    // (Where units or bytes are read in place: the general path is the
    // reference of the tests.)
    if (q.Plain && (SpanUnits != nullptr || SubjectBytes.On) && AlternativeStepsFit()) {
      RunPlainLookahead(t);
      return;
    }
  }
  if (unit != kNoUnitInPlace) {
    // All of a known run of them at once when all their steps fit (each pair
    // as CountBacktrack would count it at Position), else one by one.
    const int32_t run = RejectingAlternatives(t, unit);
    const bool whole = run > 0 && AlternativeStepsFit(run);
    if (whole) {
      const int32_t dist = StepDistance(Subject, Position, MatchStart);
      if (dist > BacktrackLimit) BacktrackLimit = dist;
      BacktrackCount += 2 * run;
      SearchBacktrackCount += 2 * run;
      for (int32_t i = 0; i < run; ++i) t = t->Alternative;
      Token = t;
    }
    // (A run cut at the remembered maximum may go on.)
    if ((run > 0 && !whole) || (unit < 256 && run == kRejectsUnknown - 1)) {
      while (t->Alternative != nullptr && AlternativeRejects(t, unit) && AlternativeStepsFit()) {
        CountBacktrack();
        CountBacktrack();
        t = Token = t->Alternative;
      }
    }
  }
  Repeat = 0;
  TestPos = Position;
  if (t->Alternative != nullptr) PushAlternative();
  if (t->MaxCount == 0) {
    TokenMatched();
    return;
  }
  if (t->OpensCapture) {
    Repeat = 1;
    OpenTokenCapture(t, TestPos);
    TokenMatched();
    return;
  }
  if (t->BalanceGroup != nullptr && !t->BalanceGroup->HasValue()) {
    TokenFailed();
    return;
  }
  if (IsGroupToken(t) || IsCallToken(t)) {
    if (t->Lazy && t->MinCount == 0) {
      SavedState = *static_cast<TPatternMatcherState*>(this);
      SavedStatePending = true;
      TokenMatched();
      FlushSavedState();
    } else {
      EnterGroup();
    }
    return;
  }
  if (t->CaptureGroup != nullptr) OpenTokenCapture(t, TestPos);
  if (t->BalanceGroup != nullptr) HideBalanced(t);
  if (t->IsFail) {
    TokenFailed();
    return;
  }
  if (t->IsEmpty) {
    Repeat = 1;
    TokenMatched();
    return;
  }
  if (t->Kind == tkGroupCondition || t->Kind == tkRecursionCondition) {
    bool holds;
    if (t->Kind == tkGroupCondition) {
      TPatternGroup* g = t->AnyOfName ? t->ConditionGroup->FirstWithValue() : t->ConditionGroup;
      holds = g->HasValue();
    } else if (t->RecursionGroup->Number == 0) {
      holds = false;
      for (TPatternGroup* g = Pattern->Groups; g; g = g->Next)
        if (g->RecurseCount > 0) holds = true;
    } else {
      TPatternGroup* tested = t->RecursionGroup;
      holds = tested->RecurseCount > 0;
      if (holds) {
        int32_t id = tested->Recursions[tested->RecurseCount - 1].FrameId;
        for (TPatternGroup* g = Pattern->Groups; g; g = g->Next)
          if (g->RecurseCount > 0 && g->Recursions[g->RecurseCount - 1].FrameId > id) holds = false;
      }
    }
    TPatternToken* branch = holds ? t->Next : t->Alternative;
    if (branch != nullptr) {
      Token = branch;
      State = msTryToken;
    } else if (holds) {
      // An empty then-branch: go on after the condition.
      NextToken();
    } else {
      Backtrack();
    }
    return;
  }
  if (AtEdge(t, TestPos)) {
    if (EdgeHolds(t))
      TokenMatched();
    else
      TokenFailed();
    return;
  }
  // (A single character taken once, read in place: RepeatToken's answer at
  // once, and nothing to take after it.)
  if (t->MinCount == 1 && t->MaxCount == 1 && IsSingleUnitKind(t->Kind)) {
    if (const int read = SingleCharInPlace(t); read >= 0) {
      if (read == 1)
        TokenMatched();
      else
        TokenFailed();
      return;
    }
  }
  if (t->MinCount > 0 && !RepeatToken(t->MinCount, false, true)) {
    TokenFailed();
    return;
  }
  TakeOptionalRepeats(t);
}

// The starts from MatchStart up to hint, each of whose runs would count
// SkipHintSteps steps and fail (see RunTokens), passed over as trying them
// would: their steps counted against the search's allowance and noted as
// failed runs. The last starts of the possessive run, too short for the
// first token's minimum, fail another way and are tried. Stops at the start
// whose run would exceed the allowance, and after the one whose failure
// switches the dead-start skipping on, so that the search goes on from there
// as it would have. Returns where it goes on.
int32_t TPatternMatcher::PassInterchangeableStarts(int32_t hint) {
  // Where FindMatch passes over starts of its own (the literal prefilter,
  // or the dead-start skipping that the failure of the run which set the
  // hint may have switched on), it goes on from the next start: a start it
  // would pass over counts no step.
  if (Tables.VisitedOn || Tables.DfaOn ||
      (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On))
    return MatchStart.Offset;
  if (SpanUnits == nullptr) return PassInterchangeableChars(hint);
  const PosKVEdit resume = MatchStart;
  const int32_t last = hint - 2 * (std::max(SkipHintMin, 1) - 1);
  int32_t p = MatchStart.Offset;
  for (; p < last; p += 2) {
    if (SearchBacktrackCount + SkipHintSteps > SearchBacktrackLimit) break;
    SearchBacktrackCount += SkipHintSteps;
    BacktrackCount = int32_t(SkipHintSteps);
    MatchStart.Offset = p;
    NoteFailedRun();
    if (Tables.VisitedOn || Tables.DfaOn) {
      p += 2;
      break;
    }
  }
  MatchStart = resume;
  return p;
}

// PassInterchangeableStarts over the characters of a UTF-8 or single-byte
// subject read through ReadNext: the starts are those FindMatch steps to
// from MatchStart, one character at a time. A start is passed where the
// first token's minimum of characters after it ends at hint or before
// (`ahead`, read forwards as the run reads them: malformed bytes may read
// otherwise backwards); a character that runs on past hint (one cut by the
// search's or the subject's end) begins no start passed over.
int32_t TPatternMatcher::PassInterchangeableChars(int32_t hint) {
  const PosKVEdit resume = MatchStart;
  PosKVEdit p = MatchStart;
  PosKVEdit ahead = MatchStart;
  const int32_t need = std::max(SkipHintMin, 1);
  int32_t read = 0;
  for (; read < need && ahead.Offset < hint; ++read) ReadNext(ahead);
  while (read == need && ahead.Offset <= hint) {
    if (SearchBacktrackCount + SkipHintSteps > SearchBacktrackLimit) break;
    SearchBacktrackCount += SkipHintSteps;
    BacktrackCount = int32_t(SkipHintSteps);
    MatchStart = p;
    NoteFailedRun();
    ReadNext(p);
    if (Tables.VisitedOn || Tables.DfaOn || ahead.Offset >= hint) break;
    ReadNext(ahead);
  }
  MatchStart = resume;
  return p.Offset;
}

// Whether every attempt begins with t: the pattern's first token, or the
// first token inside plain groups that the attempt enters once at its start
// (a capture group around the first token, say), each taken once, not
// looking around, not testing backwards and without an event.
bool TPatternMatcher::LeadsEveryAttempt(const TPatternToken* t) const {
  const TPatternToken* g = Pattern->Start;
  for (int depth = 0; g != t && depth < 8; ++depth, g = g->Child) {
    if (g == nullptr || !IsGroupToken(g) || g->MinCount != 1 || g->MaxCount != 1 || g->Alternative != nullptr ||
        g->ZeroWidth || g->Negative || g->Backward || g->LookbehindMax > 0 || g->IsCondition || g->OnMatch ||
        g->OnFail || g->BalanceGroup != nullptr)
      return false;
  }
  return g == t;
}

// Kept whole: a main-loop state; its branches are the start-position rules in
// their order, run once per attempt.
void TPatternMatcher::StateAttemptStart() {
  TPatternToken* t = Token;
  Repeat = 0;
  TestPos = Position;
  if (Pattern->FirstChars != nullptr) {
    SkipToFirstChar();
    State = msTryToken;
    return;
  }
  if (t->Alternative != nullptr || IsCallToken(t) || t->MinCount == 0 ||
      (t->Backward && !t->IsAnchor) || (IsGroupToken(t) && t->LookbehindMax > 0) ||
      t->MaxCount == 0 || t->IsCondition || t->Kind == tkGroupCondition ||
      t->Kind == tkRecursionCondition) {
    State = msTryToken;
    BeginAttempt();
    return;
  }
  if (t->BalanceGroup != nullptr && !t->BalanceGroup->HasValue()) {
    BeginAttempt();
    TokenFailed();
    return;
  }
  if (IsGroupToken(t)) {
    if (t->Negative) {
      State = msTryToken;
      BeginAttempt();
      PushGroupEntry();
      Token = t->Child;
    } else {
      Token = t->Child;
    }
    return;
  }
  if (t->IsFail) {
    BeginAttempt();
    TokenFailed();
    return;
  }
  if (t->IsEmpty) {
    BeginAttemptCapture();
    Repeat = 1;
    TokenMatched();
    return;
  }
  if (AtEdge(t, Position)) {
    if (EdgeHolds(t)) {
      BeginAttemptCapture();
      TokenMatched();
    } else {
      BeginAttempt();
      TokenFailed();
    }
    return;
  }
  if (!ScanFirstToken()) {
    Token = nullptr;
    return;
  }
  Position = MatchStart;
  Repeat = 1;
  BeginAttemptCapture();
  if (AtEdge(t, TestPos)) {
    // The scan found one repetition ending at the edge; a zero-width test
    // that held there holds for every further repetition too.
    if (t->IsAnchor || t->MinCount == 1 || t->ZeroWidth)
      TokenMatched();
    else
      TokenFailed();
    return;
  }
  if (t->MinCount > 1 && !RepeatToken(t->MinCount - 1, false, true)) {
    // The first token of the pattern found fewer characters than it needs
    // in a row: a start inside that run finds fewer still, so its attempt
    // fails here too, having pushed nothing and counted no step. FindMatch
    // goes on after the run instead of trying each of them.
    if ((SpanUnits != nullptr || SubjectBytes.On) && t == Pattern->Start && !t->OnFail && IsSingleUnitKind(t->Kind) &&
        !t->Backward)
      SkipHint = TestPos.Offset;
    TokenFailed();
    return;
  }
  TakeOptionalRepeats(t);
  // A possessive run that stopped before its maximum ended at a character it
  // does not accept, or at the subject's end: a start inside it runs to the
  // same place (see RunTokens).
  if ((SpanUnits != nullptr || SubjectBytes.On) && LeadsEveryAttempt(t) && t->Possessive && !t->Lazy && t->SingleChar &&
      IsSingleUnitKind(t->Kind) && !t->Backward && !t->OnMatch && !t->OnFail && Repeat < t->MaxCount &&
      Status == pmsNone)
  {
    RunEndHint = Position.Offset;
    RunEndMin = t->MinCount;
  }
}

// The parts under which LazyRunAhead keeps its filters (key: the token):
// of units, and of the bytes of the subject's encoding.
constexpr uint8_t kLazyStopPart = 140;
constexpr uint8_t kLazyStopBytePart = 141;
// The units a lazy token's runs test one by one in a search before its
// filter (256 tests of both tokens) is built for the vector scan.
constexpr int64_t kLazyUnitsBeforeFilter = 4096;

TPatternMatcher::TLazyStop& TPatternMatcher::LazyStopOf(const TPatternToken* t) {
  for (TLazyStop& s : Tables.LazyStops)
    if (s.Token == t) return s;
  // A pattern of many lazy tokens keeps the last few (one taken over in turn).
  constexpr size_t kKept = 8;
  TLazyStop& s = Tables.LazyStops.size() < kKept ? Tables.LazyStops.emplace_back()
                                                 : Tables.LazyStops[Tables.LazyStopTurn++ % kKept];
  s.Token = t;
  s.Passes.fill(-1);
  s.Units = 0;
  s.StopLeads.reset();
  return s;
}

// A lazy repetition of a single-character token without a capture, an event
// or balancing of its own, followed in its chain by a token without an
// alternative that fails on one unit without a side effect
// (AlternativeRejects): each further repetition whose unit the token takes
// and after which the next token refuses the unit is, on the general path,
// one push, one failed try of the next token and one pop. Over the units in
// place those repetitions are taken at once, with the two steps each counts
// (the push at the unit taken, the pop after it), as long as all of them
// fit the run's and the search's limits; the general step then goes on from
// the last of them, where the next token may take the unit (or the token
// refuses its own, or the subject or the count ends). Past the first
// repetition a unit lets the run on where the token takes it and the next
// token refuses it: read for units below 256 from a table the search fills
// as it meets them, and once the token's runs have read many units, found by
// a vector scan for the first unit that does not (a filter kept for the
// search). Returns the repetitions taken.
int32_t TPatternMatcher::LazyRunAhead(TPatternToken* t) {
  if ((SpanUnits == nullptr && !SubjectBytes.On) || t->Backward || !t->SingleChar || !IsSingleUnitKind(t->Kind) ||
      t->CaptureGroup != nullptr || t->BalanceGroup != nullptr || t->OnMatch || t->Parent != nullptr)
    return 0;
  const TPatternToken* c = t->Next;
  if (c == nullptr || c->Alternative != nullptr || Repeat >= t->MaxCount) return 0;
  if (SpanUnits == nullptr) return LazyRunAheadBytes(t, c);
  const char16_t* const u = SpanUnits;
  const size_t end = size_t(SubjectEnd / 2);
  const size_t from = size_t(Position.Offset / 2);
  // (Each repetition needs the unit after its own: the next token's try at
  // the subject's end is the general path's.)
  if (Position.Offset % 2 != 0 || from + 2 >= end) return 0;
  auto takes = [t](char16_t x) { return SingleUnitAccepts(t, x); };
  auto refuses = [c](char16_t x) { return AlternativeRejects(c, x); };
  if (!takes(u[from]) || !refuses(u[from + 1])) return 0;
  // The repetitions the count allows and whose steps fit: two a repetition,
  // each checked (as CountBacktrack does) against a run limit that only
  // grows with the distance.
  const int64_t limit = std::max<int64_t>(BacktrackLimit, StepDistance(Subject, Position, MatchStart));
  const int64_t most = std::min({int64_t(t->MaxCount) - Repeat, (4 * limit + 3 - BacktrackCount) / 2,
                                 (SearchBacktrackLimit - SearchBacktrackCount) / 2, int64_t(end - 1 - from)});
  if (most <= 1) return 0;
  // Repetition i takes u[i] and leaves the next token u[i + 1]. The first
  // one holds; the one ending at j holds where u[j] passes (the token takes
  // it, the next token refuses it: then the next repetition's unit is
  // taken too). At the first unit j that does not pass, the repetitions
  // before the one ending at j are taken, up to `to`: the rest is the
  // general path's.
  TLazyStop& s = LazyStopOf(t);
  auto passes = [&](char16_t x) {
    if (x >= 256) return takes(x) && refuses(x);
    int8_t& known = s.Passes[x];
    if (known < 0) known = takes(x) && refuses(x) ? 1 : 0;
    return known != 0;
  };
  const size_t to = from + size_t(most);
  size_t j = from + 1;
  while (j < to) {
    const size_t oneByOne = s.Units < kLazyUnitsBeforeFilter ? to : std::min(to, j + 16);
    const size_t first = j;
    while (j < oneByOne && passes(u[j])) ++j;
    s.Units += int64_t(j - first);
    if (j < oneByOne || j >= to) break;
    const TUnitFilter& stop =
        CachedFilter(t, kLazyStopPart, [&](char16_t x) { return !(takes(x) && refuses(x)); }, true);
    j = FindUnitCandidate(u, j, to, stop);
    // (A unit from 256 up is the filter's candidate: the loop above tests it.)
    if (j < to && u[j] < 256) break;
  }
  const int32_t n = int32_t(j - 1 - from);
  if (n == 0) return 0;
  BacktrackCount += 2 * n;
  SearchBacktrackCount += 2 * n;
  Position.Offset += 2 * n;
  const int32_t dist = StepDistance(Subject, Position, MatchStart);
  if (dist > BacktrackLimit) BacktrackLimit = dist;
  Repeat += n;
  MatchEnd = Position;
  LazyRepeatsAhead += n;
  return n;
}

// Over UTF-8, the lead table of the characters that stop a lazy token's runs
// (the token refuses them, or the token after it takes them), for the byte
// scan with the filter stops of the same characters; nullptr where that
// filter does not take every byte from 128 up.
TUtf8Leads* TPatternMatcher::LazyStopLeads(TLazyStop& s, const TUnitFilter& stops) {
  if (!SubjectBytes.Utf8 || !stops.Low[0xC3] || !stops.Low[0xE4]) return nullptr;
  if (s.StopLeads == nullptr) {
    s.StopLeads = std::make_unique<TUtf8Leads>();
    s.StopLeads->Context = s.Token;
    s.StopLeads->Takes = [](const void* context, char16_t first, char16_t last) {
      const auto* t = static_cast<const TPatternToken*>(context);
      for (char32_t x = first; x <= last; ++x)
        if (!(SingleUnitAccepts(t, char16_t(x)) && AlternativeRejects(t->Next, int32_t(x)))) return true;
      return false;
    };
  }
  return s.StopLeads.get();
}

// The characters of n bytes of whole UTF-8 forms: the bytes that are no
// continuation byte.
static int64_t CharsInWholeForms(const uint8_t* b, int32_t n) {
  int64_t chars = 0;
  for (int32_t i = 0; i < n; ++i) chars += (b[i] & 0xC0) != 0x80;
  return chars;
}

// LazyRunAhead over the characters of a UTF-8 or single-byte subject read in
// place (bytes of their own, forms of two or three bytes); a character read
// another way (a longer form, the span's end) is the general path's. Once
// the token's runs have read many characters in the search, a byte scan
// passes over the bytes of their own that let the run on (a byte filter
// kept for the search: every other byte is its candidate), and the
// characters it stops at are read one by one.
int32_t TPatternMatcher::LazyRunAheadBytes(TPatternToken* t, const TPatternToken* c) {
  const TSubjectBytes& sb = SubjectBytes;
  if (!InByteSpan(Position)) return 0;
  const int32_t stop = std::min(SubjectEnd, sb.Hi) - sb.First;
  const int32_t endAt = SubjectEnd - sb.First;
  // The character at index `at` of the span and its length; 0 where it is
  // not read in place inside the subject.
  auto read = [&](int32_t at, char16_t& ch) -> int32_t {
    if (at >= stop) return 0;
    const uint8_t b = sb.Bytes[at];
    int32_t n = 1;
    if (sb.Whole[b])
      ch = sb.Char[b];
    else
      n = Utf8FormAt(at, ch);
    return n > 0 && at + n <= endAt ? n : 0;
  };
  auto takes = [t](char16_t x) { return SingleUnitAccepts(t, x); };
  auto refuses = [c](char16_t x) { return AlternativeRejects(c, x); };
  const int32_t from = Position.Offset - sb.First;
  char16_t x = 0;
  const int32_t first = read(from, x);
  if (first == 0 || !takes(x)) return 0;
  // (As over units: two steps a repetition, under both limits.)
  const int64_t limit = std::max<int64_t>(BacktrackLimit, StepDistance(Subject, Position, MatchStart));
  const int64_t most = std::min({int64_t(t->MaxCount) - Repeat, (4 * limit + 3 - BacktrackCount) / 2,
                                 (SearchBacktrackLimit - SearchBacktrackCount) / 2});
  TLazyStop& s = LazyStopOf(t);
  auto passes = [&](char16_t y) {
    if (y >= 256) return takes(y) && refuses(y);
    int8_t& known = s.Passes[y];
    if (known < 0) known = takes(y) && refuses(y) ? 1 : 0;
    return known != 0;
  };
  // Repetition k takes the character at i (the token takes it) and leaves
  // the next token the one after it, which must be refused; where that one
  // passes, the next repetition's character is taken too.
  int32_t i = from, n = first;
  int64_t k = 0;
  const TUnitFilter* stops = nullptr;
  TUtf8Leads* leads = nullptr;
  while (k < most) {
    if (s.Units >= kLazyUnitsBeforeFilter) {
      // Each byte from i + n on that the scan passes over is a character
      // that lets the run on: the one at i and all of them but the last are
      // taken (the last one's repetition needs the character after it).
      if (stops == nullptr) {
        stops = &ByteFilter(t, kLazyStopBytePart, [&](char16_t x) { return !(takes(x) && refuses(x)); });
        leads = LazyStopLeads(s, *stops);
      }
      const int32_t j = i + n;
      // (Characters are at most as many as bytes: the cap keeps to most.)
      const int32_t cap = int32_t(std::min<int64_t>(stop, int64_t(j) + (most - k)));
      const int32_t at = j >= cap            ? j
                         : leads != nullptr ? int32_t(FindUtf8Candidate(sb.Bytes, size_t(j), size_t(cap), *stops, *leads))
                                            : int32_t(FindByteCandidate(sb.Bytes, size_t(j), size_t(cap), *stops));
      if (at > j) {
        // The lead table's scan passes over whole forms of two and three
        // bytes: the characters are the bytes that are no continuation byte,
        // and the last one begins at the last of them.
        if (leads == nullptr) {
          k += at - j;
          i = at - 1;
          n = 1;
        } else {
          k += CharsInWholeForms(sb.Bytes + j, at - j);
          i = at - 1;
          while ((sb.Bytes[i] & 0xC0) == 0x80) --i;
          n = at - i;
        }
        continue;
      }
    }
    char16_t y = 0;
    const int32_t next = read(i + n, y);
    if (next == 0 || !(k == 0 ? refuses(y) : passes(y))) break;
    ++k;
    ++s.Units;
    i += n;
    n = next;
    if (k == 1 && !takes(y)) break;
  }
  if (k == 0) return 0;
  BacktrackCount += int32_t(2 * k);
  SearchBacktrackCount += 2 * k;
  sb.Move(Position, i - from);
  const int32_t dist = StepDistance(Subject, Position, MatchStart);
  if (dist > BacktrackLimit) BacktrackLimit = dist;
  Repeat += int32_t(k);
  MatchEnd = Position;
  LazyRepeatsAhead += k;
  return int32_t(k);
}

void TPatternMatcher::StateResumeRepeat() {
  TPatternToken* t = Token;
  if (t->Lazy) LazyRunAhead(t);
  TestPos = Position;
  if (t->Lazy) {
    // A further repetition that consumes nothing (a zero-width test, a
    // backreference to an empty capture, an empty placeholder) leads back to
    // the state just tried: taking it again and again would only burn steps
    // until the step limit, so it counts as no further repetition.
    if (Repeat < t->MaxCount && !AtEdge(t, TestPos) && RepeatToken(1, false, true) &&
        TestPos.Offset != Position.Offset) {
      PushRepeat();
      TokenMatched();
    } else {
      TokenFailed();
    }
  } else if (Repeat < t->MinCount) {
    TokenFailed();
  } else {
    TokenMatched();
  }
}

void TPatternMatcher::StateIterationFailed() {
  TPatternToken* t = Token;
  if (IsCallToken(t)) {
    t->CallGroup->PopFrame(FrameId);
    TestPos = Position;
  }
  if (t->Negative) {
    if (t->CaptureGroup != nullptr) {
      OpenTokenCapture(t, Position);
      CloseTokenCapture(t, Position);
    }
    TokenMatched();
    return;
  }
  if (t->Lazy || Repeat < t->MinCount) {
    TokenFailed();
  } else if (Repeat == 0) {
    TokenMatched();
  } else {
    if (t->Possessive) CompactPossessive();
    MatchEnd = Position;
    NextToken();
  }
}

// Kept whole: a main-loop state; the return from a group, a call or a lookaround
// reads the one stack entry found at its start.
void TPatternMatcher::StateSubChainEnded() {
  TPatternToken* t = Token;
  int32_t idx = -1;
  int32_t returnedFrame = 0;
  if (IsCallToken(t)) {
    int32_t parent = 0;
    t->CallGroup->ReturnFrame(idx, returnedFrame, parent);
    FrameId = parent;
  } else {
    for (int32_t i = StackTop - 1; i >= 0; --i) {
      if (Stack[i].Kind == bkGroupEntry && Stack[i].Token == t) {
        idx = i;
        break;
      }
    }
    // The scan passes the entries of the group's body, which under deep
    // nesting makes every return long: each kSubChainScanPerStep entries
    // passed count one step of the search, so that its limit bounds them.
    SearchBacktrackCount += (StackTop - 1 - idx) / kSubChainScanPerStep;
    if (SearchBacktrackCount > SearchBacktrackLimit) {
      Status = pmsCatastrophicBacktracking;
      return;
    }
  }
  if (idx < 0 || idx >= StackTop) {
    // The entry is gone (the stack limit refused it): nothing to return to.
    Backtrack();
    return;
  }
  const TBackTrackInfo entry = Stack[idx];
  if (IsGroupToken(t) && t->LookbehindMax >= 1 && Position.Offset != entry.Position.Offset) {
    Backtrack();
    return;
  }
  if (t->Negative) {
    Repeat = entry.Count;
    Position = entry.Position;
    if (t->MinCount == 0) {
      // An optional assertion may always match zero times: it is skipped,
      // and its body leaves nothing behind (or, deferred, only the captures
      // a later open does not change).
      if (Pattern->NegativeUndoAtOnce)
        UndoDown(idx);
      else
        DeferUndo(idx);
      TokenMatched();
      return;
    }
    if (Pattern->NegativeUndoAtOnce)
      UndoDown(idx);
    else
      DeferUndo(idx);
    TokenFailed();
    return;
  }
  Repeat = entry.Count + 1;
  if (t->ZeroWidth) {
    Position = entry.Position;
    DropInner(idx);
    // An engine that defers a negative lookaround's undo (Java) keeps the
    // captures of a positive one too when matching backtracks past it.
    if (!Pattern->NegativeUndoAtOnce && !Pattern->LookaroundCompactsStack) ForgetCaptureUndo(idx);
    if (Repeat < t->MinCount)
      RepeatGroup();
    else
      TokenMatched();
    return;
  }
  if (t->Atomic) {
    int32_t cut = idx + (t->CaptureGroup != nullptr ? 2 : 1);
    if (cut <= StackTop) CompactStack(cut);
  }
  if (t->KeepsInnerCaptures) KeepIterationCaptures(idx);
  if (t->BalanceGroup == nullptr || t->BalanceGroup->HasValue() ||
      t->BalanceGroup == t->CaptureGroup) {
    if (IsCallToken(t)) {
      PushEntry(bkRestoreFrames, t, Position, t->CallGroup->RecurseCount + 1, true);
      if (t->CallMode != cmKeepCaptures) {
        for (TPatternGroup* g = Group0()->Next; g; g = g->Next) g->DropFrameCaptures(returnedFrame, true);
        PushEntry(bkRestoreFrameCaptures, t, Position, returnedFrame, false);
      }
    }
    const bool failEmpty =
        Pattern->FailEmptyIteration && !(Pattern->FailEmptyIterationOnlyOptional && t->MinCount > 0);
    const bool endsBelowMinimum = Pattern->EmptyIterationEndsRepeat && Pattern->EmptyIterationEndsRepeatBelowMinimum &&
                                  entry.Position.Offset == Position.Offset;
    if (Repeat < t->MinCount && !endsBelowMinimum) {
      RepeatGroup();
    } else if (entry.Position.Offset == Position.Offset &&
               (Repeat > t->MinCount || (!failEmpty && t->MaxCount == kPatternUnbounded) ||
                Pattern->EmptyIterationEndsRepeat) &&
               !(Pattern->BoundedRepeatTakesEmptyIterations && t->MaxCount != kPatternUnbounded)) {
      // An iteration that consumed nothing ends the repetition (or, past the
      // minimum, fails it under FailEmptyIteration). An unbounded repetition
      // already ends at an empty iteration that completes the minimum: one
      // more would start at the same place and could differ only through the
      // captures of the empty one, as "(\1b|)+" over "bb" would.
      if (failEmpty) {
        Repeat = entry.Count;
        TokenFailed();
      } else {
        if (t->Possessive) CompactPossessive();
        TokenMatched();
      }
    } else if (Repeat >= t->MaxCount) {
      if (t->Possessive) CompactPossessive();
      TokenMatched();
    } else if (t->Lazy) {
      SavedState = *static_cast<TPatternMatcherState*>(this);
      SavedStatePending = SavedState.Repeat < t->MaxCount;
      TokenMatched();
      FlushSavedState();
    } else {
      RepeatGroup();
    }
  } else if (Repeat < t->MinCount) {
    Repeat = entry.Count;
    TokenFailed();
  } else {
    TokenMatched();
  }
}

void TPatternMatcher::StateLookbehindStep() {
  TPatternToken* t = Token;
  if (Repeat < t->LookbehindMax && Position.Offset > SubjectStart) {
    Subject->BackChars(Position, 1);
    if (t->CaptureGroup != nullptr) t->CaptureGroup->MoveOpen(Position);
    PushLookbehindStep(Repeat + 1);
    State = msTryToken;
    Token = t->Child;
  } else {
    Backtrack();
  }
}

// Applies a token event's verdict; true when the caller goes on normally.
bool TPatternMatcher::ApplyVerdict(uint8_t verdict, bool onMatch) {
  switch (verdict) {
    case ptvMatch:
      if (!onMatch) {
        TokenMatched();
        return false;
      }
      return true;
    case ptvAccept:
      Matched = true;
      Token = nullptr;
      return false;
    case ptvFail:
      if (onMatch) {
        TokenFailed();
        return false;
      }
      return true;
    case ptvStop:
      Matched = false;
      Token = nullptr;
      return false;
    case ptvAbort:
      Matched = false;
      Token = nullptr;
      Status = pmsStoppedByEvent;
      return false;
    default:
      return true;
  }
}

void TPatternMatcher::TokenMatched() {
  TPatternToken* t = Token;
  if (IsGroupToken(t) || IsCallToken(t) || t->ZeroWidth) {
    MatchEnd = Position;
  } else {
    MatchEnd = t->Backward ? Position : TestPos;
    Position = TestPos;
  }
  if (Repeat > 0) {
    if (t->BalanceGroup != nullptr)
      CloseBalancing(t);
    else if (t->CaptureGroup != nullptr && !t->OpensCapture)
      CloseTokenCapture(t, Position);
  } else if (t->UnsetWhenSkipped && t->CaptureGroup != nullptr && t->CaptureGroup->Participated()) {
    t->CaptureGroup->AddUnsetCapture(FrameId, CallDepth);
    PushUndo(t, bkUndoUnset);
  }
  if (t->OnMatch) {
    if (!ApplyVerdict(uint8_t(t->OnMatch(this)), true)) return;
  }
  NextToken();
}

void TPatternMatcher::TokenFailed() {
  TPatternToken* t = Token;
  if (t->OnFail) {
    if (!ApplyVerdict(uint8_t(t->OnFail(this)), false)) return;
  }
  if (t->IsCondition && t->Alternative != nullptr) {
    Token = t->Alternative;
    State = msTryToken;
  } else {
    Backtrack();
  }
}

void TPatternMatcher::NextToken() {
  TPatternToken* t = Token;
  if (t->Parent != nullptr) {
    TPatternToken* p = t->Parent;
    Token = p;
    State = msSubChainEnded;
    if (p->CaptureGroup != nullptr && p->CaptureGroup->RecurseCount > 0)
      Token = p->CaptureGroup->TopFrameToken();
    return;
  }
  if (t->Next != nullptr) {
    Token = t->Next;
    State = msTryToken;
    return;
  }
  TPatternGroup* g0 = Group0();
  if (g0->RecurseCount > 0) {
    Token = g0->TopFrameToken();
    State = msSubChainEnded;
    return;
  }
  if (Pattern->CheckEmptyMatch) {
    PosKVEdit pending = g0->GetOpenStart();
    if (MatchEnd.Offset == pending.Offset &&
        (Pattern->SkipZeroLength || (RejectEmptyAtPrev && pending.Offset == PrevMatchEnd))) {
      Backtrack();
      if (Token != nullptr) return;
      MatchEnd = pending;
      Matched = true;
      return;
    }
  }
  Matched = true;
  if (Pattern->LongestMatch)
    KeepLongestMatch();
  else if (Pattern->ShortestMatch)
    KeepShortestMatch();
  else
    Token = nullptr;
}

void TPatternMatcher::EnterGroup() {
  TPatternToken* t = Token;
  int32_t idx = StackTop;
  PushGroupEntry();
  State = msTryToken;
  if (t->CaptureGroup != nullptr) OpenTokenCapture(t, Position);
  if (t->BalanceGroup != nullptr) HideBalanced(t);
  if (Pattern->ResetInnerCaptures && Repeat > 0 && t->Child != nullptr) UnsetInnerCaptures(t->Child);
  if (IsGroupToken(t)) {
    if (t->LookbehindMax > 0) {
      for (int32_t i = 0; i < t->LookbehindMin; ++i) {
        if (Position.Offset <= SubjectStart) {
          Backtrack();
          return;
        }
        Subject->BackChars(Position, 1);
      }
      PushLookbehindStep(t->LookbehindMin);
    }
    if (t->Child != nullptr)
      Token = t->Child;
    else
      State = msSubChainEnded;  // an empty group matches empty
    return;
  }
  TPatternGroup* g = t->CallGroup;
  TPatternGroup* g0 = Group0();
  if ((Position.Offset == MatchStart.Offset && g == g0) ||
      !g->PushFrame(t, FrameId, NextFrameId, idx, Position.Offset)) {
    Status = pmsInfiniteRecursion;
    return;
  }
  if (t->CallMode == cmUnsetCaptures) {
    for (TPatternGroup* h = g0->Next; h; h = h->Next) h->AddUnsetCapture(FrameId, CallDepth);
    PushEntry(bkUndoUnset, nullptr, Position, 0, false);
  }
  if (g == g0) {
    Token = Pattern->Start;
  } else if (g->Token != nullptr && g->Token->Child != nullptr) {
    Token = g->Token->Child;
  } else {
    // A call of a group without a body matches empty: return at once.
    State = msSubChainEnded;
  }
}

void TPatternMatcher::RepeatGroup() {
  TPatternToken* t = Token;
  MatchEnd = Position;
  if (t->BalanceGroup != nullptr)
    CloseBalancing(t);
  else if (t->CaptureGroup != nullptr)
    CloseTokenCapture(t, Position);
  if (t->OnMatch) {
    if (!ApplyVerdict(uint8_t(t->OnMatch(this)), true)) return;
  }
  EnterGroup();
}

void TPatternMatcher::BeginAttempt() {
  TPatternGroup* g0 = Group0();
  if (g0->OpenCount > 0) g0->UndoOpen();
  g0->OpenCapture(MatchStart);
  for (TPatternToken* p = Pattern->Start; p != nullptr && p != Token; p = p->Child) {
    PushEntry(bkGroupEntry, p, MatchStart, 0, false);
    if (p->CaptureGroup != nullptr) OpenTokenCapture(p, MatchStart);
  }
}

void TPatternMatcher::BeginAttemptCapture() {
  BeginAttempt();
  if (Token->CaptureGroup != nullptr) OpenTokenCapture(Token, MatchStart);
}

void TPatternMatcher::SkipToFirstChar() {
  if (SpanSkipToFirstChar()) return;
  if (SubjectBytes.On) {
    BytesSkipToFirstChar();
    return;
  }
  const TPatternChar* fc = Pattern->FirstChars;
  bool skip = Pattern->FirstCharsSkip;
  int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
  while (TestPos.Offset < limit && Status == pmsNone) {
    char16_t c = ReadNext(TestPos);
    if (fc->Contains(c) != skip) break;
    MatchStart = TestPos;
  }
  Position = MatchStart;
  TPatternGroup* g0 = Group0();
  if (g0->OpenCount > 0) g0->UndoOpen();
  g0->OpenCapture(MatchStart);
}

}  // namespace vtq
