#pragma once
// TPatternMatcher runs one compiled pattern over a text buffer: an iterative
// backtracking interpreter over the token graph with an explicit stack of
// TBackTrackInfo entries, capture bookkeeping in the pattern's groups, a step
// limit and a stack limit against runaway matching, and token events through
// which grammars and the debugger steer a run. The subject is read only
// through buffer cursors; no UTF-16 copy of it is made.
//
// A matcher owns its pattern and runs in its caller's thread. Abort is the
// only operation another thread may call.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "buffer/char_stepping.h"
#include "buffer/edit_data.h"
#include "pattern/backtrack_stack.h"
#include "pattern/grow_array.h"
#include "pattern/literal_prefilter.h"
#include "pattern/match_dfa.h"
#include "pattern/match_program.h"
#include "pattern/pattern.h"
#include "pattern/program_runner.h"
#include "pattern/replacement.h"
#include "pattern/start_dfa.h"
#include "pattern/start_program.h"
#include "pattern/unit_scan.h"

#if defined(__SANITIZE_ADDRESS__)
#define VTQ_MATCHER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTQ_MATCHER_ASAN 1
#endif
#endif
#if defined(VTQ_MATCHER_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace vtq {

class TKVEditorDataBuffered;
class TKVEditorDataUnicodeString;
class TKVEditorDataWindowed;
struct TLiteralWindow;

enum TPatternMatcherStatus : uint8_t {
  pmsNone = 0,
  pmsAborted = 1,
  pmsStoppedByEvent = 2,
  pmsCatastrophicBacktracking = 3,
  pmsInfiniteRecursion = 4,
  pmsZeroLengthMatch = 5,
  pmsNonParticipatingGroup = 6,
  pmsInvalidSplitLimit = 7,
};

// Main-loop states; the resumption kinds of the backtrack stack use the same
// numbers.
enum : uint8_t {
  msTryToken = 0,
  msAttemptStart = 1,
  msAlternative = 2,
  msResumeRepeat = 3,
  msIterationFailed = 4,
  msSubChainEnded = 5,
  msEnterGroup = 6,
  msLookbehindStep = 7,
};

// Popping a resumption entry resumes the main loop in the state of the same
// number.
static_assert(uint8_t(bkRetryToken) == msTryToken && uint8_t(bkAlternative) == msAlternative &&
                  uint8_t(bkRepeat) == msResumeRepeat && uint8_t(bkGroupEntry) == msIterationFailed &&
                  uint8_t(bkEnterGroup) == msEnterGroup && uint8_t(bkLookbehindStep) == msLookbehindStep,
              "every resumption kind of the backtrack stack names the main-loop state it resumes");
static_assert(uint8_t(bkUndoOpen) > msLookbehindStep, "undo records lie above every resumption kind");

// A whole search (one find operation) may take this many counted steps, plus
// kSearchStepsPerChar per character of the subject, before it stops with
// pmsCatastrophicBacktracking, even when every single run stays within its
// own allowance.
inline constexpr int64_t kSearchStepBase = 100000000;
inline constexpr int64_t kSearchStepsPerChar = 64;
// Stack entries a group's return may pass in its search for the group's
// entry for one counted step (a comparison costs far less than a step).
inline constexpr int32_t kSubChainScanPerStep = 16;

// The deleter of a matcher's search parts (the automata, the visited bits,
// the prefilter, the program runner): out of line, so that the matcher's
// destructor tests each part and calls this, instead of holding the inlined
// destructors of them all, which it jumps over in a matcher that never
// searched (every keystroke in the regex box makes and frees one) and
// whose code then spans some seventy cache lines. Cold: the call is a
// freed matcher's rare path, kept out of its destructor's straight run (see
// matcher_lifetime.cpp). A part made with std::make_unique is taken as it is.
template <class T>
struct TSearchPartDelete {
  TSearchPartDelete() = default;
  TSearchPartDelete(const std::default_delete<T>&) {}
  [[gnu::noinline, gnu::cold]] void operator()(T* part) const { delete part; }
};
template <class T>
using TSearchPart = std::unique_ptr<T, TSearchPartDelete<T>>;

class TPatternMatcher : public TPatternMatcherState {
 public:
  // (The byte and automaton tables below are left as the memory held them:
  // each is written whole, under a flag of its own, before anything reads
  // it; see the tables' comments.)
  TPatternMatcher() { HideTables(); }
  explicit TPatternMatcher(std::unique_ptr<TPattern> pattern) : Pattern(std::move(pattern)) { HideTables(); }
  virtual ~TPatternMatcher();
  TPatternMatcher(const TPatternMatcher&) = delete;
  TPatternMatcher& operator=(const TPatternMatcher&) = delete;
  // A matcher is made and freed on every compile (a keystroke in the regex
  // box): the thread keeps the memory of the last one freed for the next
  // one of the same size instead of asking the heap for a block of 8 KiB.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;
  // (Placement stays as it is for every other class.)
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  // ---- fields ----
  TKVEditorData* Subject = nullptr;  // not owned (except inside FindInString)
  PosKVEdit SearchStart;
  PosKVEdit SearchEnd;
  int32_t SubjectStart = 0;
  int32_t SubjectEnd = 0;
  PosKVEdit MatchStart;
  PosKVEdit MatchEnd;
  int32_t FoundOffset = -1;
  int32_t PrevMatchEnd = 0;
  bool RejectEmptyAtPrev = false;
  bool Found = false;
  // The subject and pattern of the last ResetGroups while no run or other
  // change has touched the groups since (a grammar's step resets them and
  // the search that follows need not read them all again); nil otherwise.
  TKVEditorData* GroupsResetFor = nullptr;
  const TPattern* GroupsResetIn = nullptr;
  // Whether every group is still as the last ResetGroups left it, for
  // GroupsResetFor (which may be nil) in GroupsResetIn: set by ResetGroups,
  // kept by a Clear of such groups, dropped by every run.
  bool GroupsKnownReset = false;
  std::atomic<TPatternMatcherStatus> Status{pmsNone};
  // (State, Token, Position, Repeat come from TPatternMatcherState.)
  bool Matched = false;
  std::unique_ptr<TPattern> Pattern;
  // The part of the per-search allowance that does not grow with the subject.
  int64_t SearchStepBase = kSearchStepBase;
  // Over a subject held as one UTF-16 string the matcher reads the code
  // units in place and scans for start positions eight units at a time;
  // over UTF-8 and single-byte text whose store keeps its bytes in memory (a
  // contiguous store, the blocks of a block store) it decodes characters from
  // the bytes in place. Results are the same either way; the tests switch
  // this off to compare.
  bool FastPaths = true;
  // The pattern and its tokens stay as they are for the matcher's life (a
  // grammar, a file search's regex): what the fast paths learn about its
  // tokens, and what they make from it alone (the literal prefilter's
  // literal and searches, the chain's steps, the match automaton), then
  // outlives a search.
  // Results are the same either way.
  bool FixedPattern = false;
  // Starts from which no path of the pattern can match are passed over
  // once failed runs have cost more than their starts are worth, or one ran
  // into the step limit (visited_starts.cpp); with this set, from the first
  // start on. Results are the same either way, but for searches that the
  // step limit stopped without need; the tests set it to compare.
  bool SkipDeadStartsAtOnce = false;
  // Off: every start is tried (the benchmarks compare the two).
  bool SkipDeadStarts = true;
  // The scan for the word boundary that begins a pattern passes over the
  // boundaries where the token that must take the character after it
  // refuses that character (ScanBoundary). Results are the same either way
  // (the tests compare), but for searches that the step limit stopped.
  bool BoundaryScanTestsNext = true;
  // With SkipDeadStarts: once failed runs have cost more than a few steps
  // per character their starts went past, the starts are found by the start
  // program's automaton (start_dfa.h, dfa_starts.cpp), where the pattern has
  // one; with StartDfaAtOnce from the first start on (the tests set it to
  // compare). Results are the same either way.
  bool UseStartDfa = true;
  bool StartDfaAtOnce = false;
  // The memory the automaton's table may take before it is cleared (bytes,
  // at least 16 KiB); one that fills again too soon is given up.
  int64_t StartDfaMemoryCap = TStartDfa::kDefaultMemoryCap;
  // With SkipDeadStarts: a pattern every match of which contains a literal
  // (required_literal.h) looks for the literal first and passes over the
  // starts that cannot reach an occurrence of it (literal_prefilter.cpp), once
  // at least LiteralPrefilterMinUnits units lie between the find's start and
  // the subject's end. Results are the same either way (the tests compare).
  bool UseLiteralPrefilter = true;
  int32_t LiteralPrefilterMinUnits = 1024;
  // A run of the backtracker that costs more than a few ten thousand steps
  // is run again with one visited bit per instruction and position
  // (bounded_match.cpp), and so is the rest of the search, where the
  // pattern has a match program and the subject fits the bits; with
  // BoundedMatchAtOnce from the first start on (the tests set it to
  // compare). Results are the same either way, but for searches that the
  // step limit stopped.
  bool UseBoundedMatch = true;
  bool BoundedMatchAtOnce = false;
  // With SkipDeadStarts: a pattern without groups (but the match) whose
  // match program the match automaton can read (match_dfa.h) has each
  // start's match, or that there is none, told by the automaton
  // (dfa_matches.cpp), once at least MatchDfaMinUnits units lie between the
  // find's start and the subject's end. Results are the same either way (the tests compare), but for
  // searches that the step limit stopped.
  bool UseMatchDfa = true;
  int32_t MatchDfaMinUnits = 1024;
  // With UseMatchDfa, over the units of a string in place or a store's
  // bytes: where the runs from start after start cost more than one pass over the units they
  // cover, the stretch after a failed run is read by one pass of the
  // automaton from every start at once (TMatchDfa::SearchEntry), up to
  // where no start lives any more or a match ends, whose start the runs
  // then find (MatchDfaSearch); with MatchDfaSearchAtOnce from the first
  // failed run on (the tests set it to compare). Results are the same
  // either way.
  bool UseMatchDfaSearch = true;
  bool MatchDfaSearchAtOnce = false;
  // With UseMatchDfa, over the units of a string in place: a start from
  // which a literal that every match holds a bounded way on does not lie
  // that way on is passed over without a run (MatchDfaWindow). Results are
  // the same either way.
  bool UseMatchDfaWindow = true;
  // Starts found by the first unit alone before a pair of units (the first
  // two) may be looked for instead, where they lie closer than one per 16
  // units (a pair scan costs more per unit than one unit's).
  int64_t MatchDfaPairAfterStarts = 64;
  // The memory the automaton's table may take before it is cleared (bytes,
  // at least 16 KiB); one that fills again too soon is given up.
  int64_t MatchDfaMemoryCap = TMatchDfa::kDefaultMemoryCap;
  // A pattern with backreferences whose match program (match_program.h)
  // can hold them has its starts tried by a depth-first run of that program
  // (program_runner.cpp) instead of the backtracker's token steps; a start
  // whose run costs more than a few thousand steps, and the rest of the
  // search, go to the backtracker. Results are the same either way (the
  // tests compare), but for searches that the step limit stopped.
  bool UseProgramRunner = true;

  // ---- find operations ----
  bool FindInData(TKVEditorData* buffer);
  bool FindInString(const std::u16string& s, bool detach);
  bool FindFrom(int32_t startOffset, int32_t endOffset, TKVEditorData* buffer, bool limit);
  bool FindInSpan(const PosKVEdit& start, const PosKVEdit& end, TKVEditorData* buffer, bool limit);
  bool FindInRange(const PosKVEdit& start, const PosKVEdit& end, int32_t subjectStart,
                   int32_t subjectEnd, TKVEditorData* buffer, bool continueSearch,
                   bool previousWasEmpty);
  bool FindNext();
  bool ShiftAndFindNext(int32_t editOffset, int32_t delta);

  bool FindMatch();
  bool RunTokens();
  bool AdvanceStart(bool previousWasEmpty);
  void SetMatch(TKVEditorData* buffer, const PosKVEdit& start, const PosKVEdit& end,
                int32_t subjectStart, int32_t subjectEnd);
  void Clear();
  // Resets every group for Subject (a group no run touched since it was last
  // reset for it is passed over).
  void ResetGroups();
  // ResetGroups unless the groups are known to be reset for Subject already
  // (for a caller that runs steps of its own between searches and calls
  // ForgetGroupsReset after touching a group itself).
  void ResetGroupsUnlessKnown() {
    if (!GroupsKnownReset || GroupsResetFor != Subject || GroupsResetIn != Pattern.get()) ResetGroups();
  }
  void ForgetGroupsReset() { GroupsKnownReset = false; }
  void DetachGroups();
  void DetachSharedGroups();
  TPatternGroup* GroupByNumber(int32_t number);
  void DeleteMatch();
  std::u16string StatusMessage() const;
  // Callable from any thread. The abort stays in force for every later find
  // of this matcher until ClearAbort, so a caller that aborts a searching
  // thread between two finds cannot be lost.
  void Abort();
  void ClearAbort() { AbortRequested.store(false); }
  bool IsAborted() const { return AbortRequested.load(); }

  virtual void RestoreLongestMatch();
  virtual void KeepLongestMatch();
  void KeepShortestMatch();
  void KeepMatchIfBetter(bool Better);

 protected:
  // Kept for the longest-match operations a subclass may override.
  TPatternGroupSavedOwner LongestSaved;
  void Backtrack();
  // Gives the search that begins its allowance of steps (FindMatch does so;
  // a subclass that runs RunTokens itself calls it first).
  void StartSearchBudget();

 private:
  // The matcher's core: the backtrack stack and the main loop's working
  // state, used only by the matcher's own files (and, step by step, by the
  // tests through TPatternMatcherProbe).
  friend class TPatternMatcherProbe;

  int32_t BacktrackCount = 0;
  int32_t BacktrackLimit = 0;
  TGrowArray<TBackTrackInfo> Stack;
  int32_t StackCapacity = 0;
  int32_t StackTop = 0;
  TPatternMatcherState SavedState;
  // SavedState still has to be pushed: a backtrack from inside the success
  // path that skipped the lazy group pushes it first, so that entering the
  // group is the next thing tried.
  bool SavedStatePending = false;
  // Tables (below) is made: the matcher has searched.
  bool SearchTablesMade = false;
  int32_t FrameId = 0;
  int32_t NextFrameId = 0;
  int32_t CallDepth = 0;
  PosKVEdit TestPos;
  // The subject's code units while a find runs over a UTF-16 string store
  // with the fast paths on (AttachSpan); nullptr otherwise.
  const char16_t* SpanUnits = nullptr;
  // Set by a run whose attempt failed in a way that every start before this
  // offset would fail too; -1 otherwise.
  int32_t SkipHint = -1;
  // Where the possessive run of the first token ended in the current run
  // (see StateAttemptStart); -1 when it did not end on its own.
  int32_t RunEndHint = -1;
  // The steps of the run that set SkipHint from RunEndHint, which each start
  // it passes over would have counted too.
  int64_t SkipHintSteps = 0;
  // The first token's minimum count in that run (RunEndMin: in this run).
  int32_t SkipHintMin = 1;
  int32_t RunEndMin = 1;
  // What a run of the backtracker leaves for the next start, cleared where a
  // find's runs go another way (the automaton, the visited bits, the program
  // runner).
  void ForgetRunHints() {
    SkipHint = -1;
    RunEndHint = -1;
    SkipHintSteps = 0;
    BacktrackCount = 0;
  }
  // Whether every run from a start inside such a run behaves as the run
  // from its beginning once past it (PatternStartsInterchangeable); -1 not
  // known yet for the current search.
  int8_t StartsInterchangeable = -1;
  // The alternatives of the pattern's first token when each of them begins
  // with a literal, each with what follows it when that is tested at the
  // next unit (see LiteralHeadsFailAt); built on first use in a search.
  struct TLiteralHead {
    const TPatternToken* Head;
    // A literal, or a group of literal alternatives; nullptr when none.
    const TPatternToken* Second;
  };
  // How many alternatives in a row, from a token of a list on, fail on a
  // unit below 256 or at the subject's end (index 256) without a side effect
  // (see StateTryToken), learnt in the current search (for a FixedPattern,
  // since the first search): kRejectsUnknown until
  // asked. A small table keyed by the token finds a token's counts; a token
  // that loses its slot learns them again.
  static constexpr uint8_t kRejectsUnknown = 255;
  static constexpr size_t kRejectSlots = 1024;
  struct TRejectSlot {
    const TPatternToken* Token = nullptr;
    uint32_t Search = 0;  // valid when it is RejectSearch
    uint32_t Index = 0;   // into RejectCounts
  };
  // Per lookahead of the current search (a few): whether it is one that its
  // body's first token decides where that token refuses the unit (see
  // StateTryToken), and that token's answer for each unit below 256 and
  // the subject's end (index 256): 1 refuses, 0 not, -1 not asked yet.
  // (Plain: a Quick one whose whole body is tokens that each take one
  // character or text once, or test a word boundary, with nothing
  // recorded: RunPlainLookahead decides it in place.)
  struct TQuickLook {
    const TPatternToken* Token;
    bool Quick;
    bool Plain;
    std::array<int8_t, 257> Refuses;
  };
  TQuickLook& QuickLookOf(const TPatternToken* t);
  void RunPlainLookahead(TPatternToken* t);
  int SingleCharInPlace(const TPatternToken* b);
  // Per greedy single-character repetition of the current search (a few,
  // valid while Search is RejectSearch): how the token after it fails at a
  // place the repetition gives back (see GiveBackRefused), and for each unit
  // below 256 and the subject's end (index 256) whether it fails there at
  // once: 1 yes, 0 no, -1 not asked yet.
  struct TGiveBack {
    const TPatternToken* Token = nullptr;
    uint32_t Search = 0;
    // 0 none of these; 1 a token that refuses the unit (AlternativeRejects),
    // which fails counting no step; 2 a lookahead its body's first token
    // decides (StateTryToken), which fails counting two.
    uint8_t NextKind = 0;
    std::array<int8_t, 257> Fails;
  };
  TGiveBack& GiveBackOf(const TPatternToken* t);
  bool GiveBackRefused(TBackTrackInfo& e);
  // The places GiveBackRefused passed over in this matcher's life (the
  // tests read it to know that they reach it).
  int64_t GivenBackAtOnce = 0;
  // Per repeated single-character token of the current search (a few, valid
  // while Search is RejectSearch and the byte tables are still those of
  // Encoding and Utf8): for each byte whether it is a character of its own
  // that the token takes, so that RepeatLoop's run over bytes tests most of
  // them by one look-up (Filled: the table is made).
  struct TByteRun {
    const TPatternToken* Token = nullptr;
    uint32_t Search = 0;
    EncodingId Encoding = 0;
    bool Utf8 = false;
    bool Filled = false;
    std::array<bool, 256> Takes;
  };
  TByteRun& ByteRunOf(const TPatternToken* t);
  // A pattern that is one chain of greedy or possessive single-unit
  // repetitions and word boundaries runs through RunChain over the units in
  // place, or RunByteChain over the bytes of a UTF-8 or single-byte subject
  // (linear_chain.cpp); its steps, built on first use in a search.
  struct TChainStep {
    const TPatternToken* Token;
    // The group that opens where this step begins and closes where step
    // CaptureLast ends (the step's own run, or the body of Group), or nullptr.
    TPatternGroup* Capture;
    int32_t CaptureLast;
    // The group token (once, greedy, plain) whose body begins with this
    // step, or nullptr: entering it pushes an entry of its own, which counts
    // a step as it is pushed (but at the chain's start) and as it is popped.
    const TPatternToken* Group;
    bool Boundary;  // a word boundary; otherwise a single-unit repetition
    bool Entries;   // greedy: one backtrack entry stands for the shorter runs
    int32_t Min, Max;
    // The steps from this one on that each take exactly one character (not
    // a boundary, not a group's first step): the "ing" of \w+ing, which the
    // runner over bytes tries at once where a greedy step gives characters
    // back (RunByteChainInSpan); 0 for any other step.
    int32_t Tail;
    bool Between[2][2];  // a boundary's verdict by the word classes before and after
    bool Low[256];       // the test of the units below 256
    // The test takes every unit from 128 up (a class of ASCII units
    // negated), or none of them.
    bool TakesNonAscii, RefusesNonAscii;
    // The test takes few units below 256 (a scan for them passes over most).
    bool FewUnits;
    // The test takes no ASCII letter (in text most characters lie beside one).
    bool NoAsciiLetter;
    // Low below 128 as ranges, for the vector loops (-1: too many ranges):
    // range r's first unit and its width, each repeated in eight lanes.
    int8_t AsciiRangeCount;
    alignas(16) char16_t AsciiRanges[8][2][8];
    // The same in sixteen byte lanes, for RunByteChain.
    alignas(16) uint8_t AsciiByteRanges[8][2][16];
    // Low below 128 for byte shuffles (see TUnitFilter::AsciiNibbles).
    alignas(16) uint8_t AsciiNibbles[16];
  };
  std::vector<TChainStep> Chain;
  int8_t ChainKnown = -1;
  // Some step of Chain captures; ChainStarts then holds, in RunByteChain,
  // where each step's run began. ChainGroups: some step is a group's body.
  bool ChainCaptures = false;
  bool ChainGroups = false;
  std::vector<PosKVEdit> ChainStarts;
  // The run of the first step that ByteChainScanRuns read from ChainRunFrom
  // (the offset after the start's first character; -1: none) to ChainRunTo,
  // ChainRunCount characters, ended by a character the step refuses: the
  // attempt from that start takes it as read (RunByteChainInSpan).
  int32_t ChainRunFrom = -1, ChainRunTo = 0, ChainRunCount = 0;
  // The pattern the steps were made from and what ChainKnown was then (kept
  // for later searches where the pattern is fixed).
  const TPattern* ChainMadeFor = nullptr;
  int8_t ChainMadeKnown = 0;
  // What the word-boundary scan (ScanBoundary) works out for the boundary
  // BoundaryScanFor in the current search: the token that must take the
  // character after it (TokenAfterStartBoundary), and for the scans over
  // units or bytes in place the boundary's word class and that token's test
  // as filters.
  const TPatternToken* BoundaryScanFor = nullptr;
  const TPatternToken* BoundaryScanAfter = nullptr;
  const TUnitFilter* BoundaryScanWordClass = nullptr;
  const TUnitFilter* BoundaryScanAfterFilter = nullptr;
  // Whether the boundary holds between a character of each class (word or
  // not) and one of each class.
  bool BoundaryScanBetween[2][2] = {};
  // The last word class WordClassFilter made or found in this search (its
  // key) and its filter.
  const void* WordClassFor = nullptr;
  const TUnitFilter* WordClassOf = nullptr;
  // The token whose character every match contains (see
  // TPattern::RequiredCharCheck); nullptr when there is none.
  const TPatternToken* RequiredChar = nullptr;
  int8_t RequiredKnown = -1;
  // The last subject RequiredCharMissing looked at, and it as a UTF-16 string store.
  TKVEditorData* RequiredSubject = nullptr;
  TKVEditorDataUnicodeString* RequiredText = nullptr;
  // The last subject AttachSpan looked at, and it as a UTF-16 string store.
  TKVEditorData* SpanSubject = nullptr;
  TKVEditorDataUnicodeString* SpanText = nullptr;
  // What the last AttachSpan that read the units in place checked of the
  // subject and of the bounds that a next find of the same search keeps
  // (SpanKeptHolds): the next find checks that they are the same, and its
  // own start, instead of all of it again. SpanKeptSubject nullptr: none.
  TKVEditorData* SpanKeptSubject = nullptr;
  const std::u16string* SpanKeptText = nullptr;
  const char16_t* SpanKeptUnits = nullptr;
  int32_t SpanKeptSize = 0;
  int32_t SpanKeptSubjectStart = 0;
  int32_t SpanKeptSubjectEnd = 0;
  int32_t SpanKeptSearchEnd = 0;
  bool SpanKeptHolds() const {
    if (SpanKeptSubject != Subject || Subject == nullptr || !FastPaths) return false;
    const std::u16string& text = *SpanKeptText;
    const int32_t size = SpanKeptSize;
    const uint32_t c = uint32_t(SearchStart.Offset), e = uint32_t(MatchStart.Offset);
    return Subject->Size == size && text.data() == SpanKeptUnits && int64_t(text.size()) * 2 == size &&
           SubjectStart == SpanKeptSubjectStart && SubjectEnd == SpanKeptSubjectEnd &&
           SearchEnd.Offset == SpanKeptSearchEnd && ((c | e) & 1) == 0 && std::max(c, e) <= uint32_t(size);
  }
  // The bytes of a UTF-8 or single-byte subject that the matcher reads in
  // place (ReadNext, ReadPrev): one span of the store's bytes at a time,
  // asked for again when a cursor leaves it. Taken afresh by every find.
  struct TSubjectBytes {
    bool On = false;           // characters are read through spans
    bool TracksBlock = false;  // cursors carry their block and block offset
    // P moved N bytes within the span.
    void Move(PosKVEdit& P, int32_t N) const {
      P.Offset += N;
      if (TracksBlock) P.BlockOffset += N;
    }
    // The bytes of the character that ends right before offset j, where
    // that is a byte of its own or a whole form of two or three bytes (as
    // the automaton's scans over a loop's run pass them).
    int32_t LengthBefore(int32_t j) const {
      const uint8_t* const b = Bytes + (j - First);
      return Whole[b[-1]] ? 1 : b[-2] >= 0xC0 ? 2 : 3;
    }
    const uint8_t* Bytes = nullptr;  // Bytes[o - First] is the byte at offset o
    int32_t First = 0;
    int32_t End = 0;           // offset after the span's last byte
    // ReadNext decodes in place from Lo <= o < Hi, ReadPrev from Lo < o <= Hi:
    // a decoder starting there stays inside the span, and the cursor it
    // leaves is the one the store would leave.
    int32_t Lo = 0, Hi = 0;
    TKVDataBuffer* Block = nullptr;
    std::shared_ptr<const void> Keep;
    // The block generation (buffer/block_list.h) before a block store's span
    // was taken: while it stands, the span's block is where it was and the
    // next find of the same search goes on with the span.
    uint64_t Generation = 0;
    // Where KeptSpanHolds reads, set with Block and Generation: the block
    // generation itself and the span's block's StartOffset and Length.
    const std::atomic<uint64_t>* GenerationNow = nullptr;
    const int32_t* BlockStart = nullptr;
    const int32_t* BlockLength = nullptr;
    // The bytes that are a character on their own, and that character.
    // (Both written whole where TablesMade is set, before any reader.)
    std::array<bool, 256> Whole;
    std::array<char16_t, 256> Char;
    bool AllWhole = false;  // every byte is (a single-byte encoding)
    bool AsciiAsIs = false;  // every byte below 128 is the character of its value
    bool Utf8 = false;       // the bytes are UTF-8 (Utf8FormAt reads them)
    // Char folded in case mode FoldMode (see FoldedBytes).
    static constexpr uint8_t kNoFold = 255;
    uint8_t FoldMode = kNoFold;
    std::array<char16_t, 256> Folded;
    // The subject and encoding the tables were made for, and the subject as
    // a store that offers spans.
    TKVEditorData* For = nullptr;
    EncodingId ForEncoding = 0;
    bool Usable = false;       // For offers spans and its encoding decodes in them
    // Whole, Char, AllWhole, AsciiAsIs and the folded tables were made for
    // TablesEncoding (For may have changed since).
    bool TablesMade = false;
    EncodingId TablesEncoding = 0;
    TKVEditorDataWindowed* Windowed = nullptr;
    TKVEditorDataBuffered* Buffered = nullptr;
  };
  TSubjectBytes SubjectBytes;
  // Scan filters of the tokens and first-character sets of the current
  // search, built on first use; a find that starts a new search drops them.
  // For a FixedPattern, the lasting ones (of the pattern's tokens and first
  // characters, and of single units) stay for later searches; a lasting
  // filter of bytes is made again where the byte tables are another
  // encoding's (Bytes: it was made from SubjectBytes' tables for Encoding).
  struct TFilterEntry {
    const void* Key;
    uint8_t Part;
    TUnitFilter Filter;
    bool Lasting = false;
    bool Bytes = false;
    bool Utf8 = false;
    EncodingId Encoding = 0;
  };
  // The pattern the lasting filters and the lead tables were made for, and
  // whether the cache holds filters that are not lasting.
  // The entries by key and part (a long alternation's search keeps
  // thousands), and the one found last, asked for again most often.
  struct TFilterKeyHash {
    size_t operator()(const std::pair<const void*, uint8_t>& k) const {
      return std::hash<const void*>()(k.first) * 31 + k.second;
    }
  };
  // Steps counted by all runs of the current find, and their allowance.
  int64_t SearchBacktrackCount = 0;
  int64_t SearchBacktrackLimit = 0;
  // ---- the search's own state ----
  // What only a search reads and writes: the visited bits, the start and
  // match automata, the prefilter and the program runner, with their flags
  // and tables. A matcher made and freed without a search (every keystroke
  // in the regex box compiles one) never constructs it: the first search
  // makes it in the matcher's own memory (MakeTables), and the matcher's
  // destructor frees it only where it was made (SearchTablesMade). A search
  // reads it at a fixed place in the matcher, as any other member.
  // Per lazy token of the current search (a few): for each unit below 256,
  // whether the token takes it and the token after it refuses it (1), not
  // (0), or not asked yet (-1); and the units its runs read one by one.
  // Over UTF-8, the lead table of the characters that stop its runs (made
  // when the byte scan first needs it).
  struct TLazyStop {
    const TPatternToken* Token;
    std::array<int8_t, 256> Passes;
    int64_t Units;
    std::unique_ptr<TUtf8Leads> StopLeads;
  };
  struct TSearchTables {
    // The starts from which no path of the pattern can match, ruled out
    // with a visited bit per program instruction and position
    // (visited_starts.cpp): switched on for the rest of a search once failed
    // runs cost more than their starts are worth, or one ran into the step
    // limit. VisitedKnown: 1 the pattern has a start program, 0 it has none,
    // -1 not asked yet in this search.
    TSearchPart<TVisitedStarts> Visited;
    int8_t VisitedKnown = -1;
    bool VisitedOn = false;
    int64_t FailedRunSteps = 0;
    // The start program's automaton (dfa_starts.cpp). DfaKnown: 1 the pattern
    // has one and it is in use for this search, 0 none or given up, -1 not
    // asked yet in this search. DfaStarts: where each live group began.
    TSearchPart<TStartDfa> Dfa;
    int8_t DfaKnown = -1;
    std::vector<PosKVEdit> DfaStarts;
    std::vector<PosKVEdit> DfaStartsNext;
    // Per zero-width test of the automaton that is a word boundary, the word
    // class of each unit below 256 (empty for the other tests): between two
    // units of a UTF-16 string the boundary is read from them (DfaMask).
    std::vector<std::array<bool, 256>> DfaWordClass;
    // The same as masks for the scan's inner loop: per unit below 256, the
    // word-boundary tests (bits) for which it is a word character; per pair of
    // classes (before * 2 + after), the tests that hold between them; and all
    // the word-boundary tests.
    std::array<uint32_t, 256> DfaWordBits;  // written whole by DfaUsable with the automaton
    std::array<uint32_t, 4> DfaWordHolds{};
    uint32_t DfaWordTests = 0;
    int64_t DfaUnitsSinceClear = 0;
    // Whether the automaton finds the starts for the rest of the search, and
    // the steps of the current find's failed runs before it did.
    bool DfaOn = false;
    int64_t DfaFailedSteps = 0;
    // Finds whose start the automaton found within a few units of where they
    // began, less a few for each find whose start lay further (NoteDfaSkip).
    int32_t DfaCloseStarts = 0;
    // How often the automaton went out in this search.
    int32_t DfaOffs = 0;
    // The required-literal prefilter (literal_prefilter.cpp): -1 not asked yet
    // in this search, 0 the pattern has none, 1 in use.
    TSearchPart<TLiteralPrefilter> Prefilter;
    int8_t PrefilterKnown = -1;
    // The start it found last lay further than a few units from where the
    // find began (NoteDfaSkip); the run from there has not ended yet.
    bool DfaFarPending = false;
    // The matching runs with visited bits (bounded_match.cpp). BoundedKnown:
    // 1 the pattern has a match program, 0 it has none, -1 not asked yet in
    // this search. BoundedOn: the search runs them; BoundedCapOff: the
    // backtracker runs uncapped for the rest of the search.
    TSearchPart<TBoundedMatch> Bounded;
    int8_t BoundedKnown = -1;
    bool BoundedOn = false;
    bool BoundedCapOff = false;
    // The match automaton (dfa_matches.cpp). MatchDfaKnown: 1 the pattern has
    // one and it is in use for this search, 0 none or given up, -1 not asked
    // yet in this search. MatchDfaFailedUnits: the units its failed runs read since
    // MatchDfaFrom, where the search began using it.
    TSearchPart<TMatchDfa> MatchDfa;
    int8_t MatchDfaKnown = -1;
    // The pattern and memory cap MatchDfa was made for (nil: none made yet),
    // kept for later searches where the pattern is fixed.
    const TPattern* MatchDfaMadeFor = nullptr;
    int64_t MatchDfaMadeCap = 0;
    // The pattern has groups besides the match: each match the automaton
    // finds is run again with the visited bits, inside its span, for them.
    bool MatchDfaGroups = false;
    // Matches whose groups the visited bits could not fill inside the span
    // the automaton found (the run did not fit, or it ended elsewhere, which
    // would be a fault of the automaton): the backtracker ran from the start.
    int64_t MatchDfaSpanMisses = 0;
    // The matches found with groups to fill since the search began using the
    // automaton (against MatchDfaStartsTried: the starts its runs tried).
    int64_t MatchDfaGroupMatches = 0;
    int64_t MatchDfaUnitsSinceClear = 0;
    int64_t MatchDfaFailedUnits = 0;
    int32_t MatchDfaFrom = 0;
    // Per zero-width test of the automaton that is a word boundary, the word
    // class of each unit below 256 (empty for the other tests).
    std::vector<std::array<bool, 256>> MatchDfaWordClass;
    // Tests whose outcome between two units below 256 inside the subject is a
    // function of the two (word boundaries, line starts and ends, a
    // repetition's way out): per test bit, the class of the unit before and of
    // the unit after, and the outcome by (class before) * 3 + class after.
    struct TMatchDfaNeighbor {
      std::array<uint8_t, 256> Before{}, After{};
      uint16_t Holds = 0;
      // The class of a unit from 256 up on each side (MatchDfaHighClass):
      // 0 always 0, 1 the word class of Test, 2 whether Test's set holds it,
      // 3 whether Test (a single-unit test) accepts it.
      uint8_t HighBefore = 0, HighAfter = 0;
      const TPatternToken* Test = nullptr;
    };
    std::vector<TMatchDfaNeighbor> MatchDfaNeighbors;
    uint32_t MatchDfaNeighborBits = 0;
    // Lookarounds of several characters whose outcome is known from the unit
    // next to the position where that unit fails the body's first test (a
    // positive one fails, a negative one holds): their tables as above give
    // that outcome; the units below 256 that pass that test, by the bits of
    // such tests, on the side each reads first (the outcome then comes from
    // the whole body).
    uint32_t MatchDfaPartialBits = 0;
    std::array<uint32_t, 256> MatchDfaUndecidedBefore, MatchDfaUndecidedAfter;  // cleared by SetNeighborTests
    // A unit below 256 of each kind of unit after under the tests, and each
    // unit's kind.
    std::vector<char16_t> MatchDfaAfterUnits;
    std::array<uint8_t, 256> MatchDfaAfterKind;  // written whole by SetNeighborTests
    // The codes of the next states of such states, by state, kind of unit
    // after and unit (-1 not known yet), while the table has not been cleared
    // since MatchDfaNeighborClears (MatchDfaNeighborStep).
    std::vector<int32_t> MatchDfaNeighborCodes;
    int64_t MatchDfaNeighborClears = -1;
    // Per state that reads such tests and stays itself on a unit whatever
    // unit below 256 follows: the units it may leave on (index into
    // MatchDfaQuietFilters; -1 none, -2 not worked out), while the table has
    // not been cleared since (MatchDfaQuietClears).
    std::vector<int32_t> MatchDfaQuiet;
    std::vector<TUnitFilter> MatchDfaQuietFilters;
    int64_t MatchDfaQuietClears = -1;
    // The byte scans of those loops and of the Accelerator's over a UTF-8 or
    // single-byte subject (dfa_matches.cpp), valid while the table has not
    // been cleared since MatchDfaByteClears.
    std::array<std::vector<std::unique_ptr<TUnitFilter>>, 2> MatchDfaByteFilters;
    int64_t MatchDfaByteClears = -1;
    // Over UTF-8, the lead tables of those byte scans (by kind and index as
    // the filters, kept and dropped with them), each with a copy of the units
    // it answers for and the loop's state: forms whose character the loop
    // stays on are passed over with the bytes (FindUtf8Candidate); below 256
    // the units tell, from 256 up the automaton's step (MatchDfaLoopLeaves).
    // Made only for scans whose filter takes every byte from 128 up.
    struct TMatchDfaLoopLeads {
      TUnitFilter Units;
      TUtf8Leads Leads;
      TPatternMatcher* Matcher = nullptr;
      int Kind = 0;
      int32_t State = 0;
    };
    std::array<std::vector<std::unique_ptr<TMatchDfaLoopLeads>>, 2> MatchDfaLoopLeads;
    // The units that may follow a first unit of a match from a start where
    // no test is read (MatchDfaPairKnown 1; 0: no such filter pays).
    TUnitFilter MatchDfaSecond{TUnitFilter::kUnfilled};
    int8_t MatchDfaPairKnown = -1;
    // MatchDfaSecond's byte filter, where the starts over the subject's bytes
    // are found as pairs (MatchDfaBytePairKnown 1; 0: they are not).
    TUnitFilter MatchDfaSecondBytes{TUnitFilter::kUnfilled};
    int8_t MatchDfaBytePairKnown = -1;
    // Over UTF-8: whether the pair scan passes over forms by the lead table of
    // the first units (no start may take U+FFFD first), and the narrowing of
    // MatchDfaSecondBytes by the characters of two bytes below 256.
    bool MatchDfaBytePairsByForms = false;
    // The lead table of the characters a start may take first (over UTF-8),
    // made for MatchDfa on first use.
    std::unique_ptr<TUtf8Leads> MatchDfaFirstLeads;
    // Whether a start may take a low surrogate first (-1: not worked out for
    // MatchDfa yet), and the around scan's byte at a start over UTF-8 narrowed
    // by the characters a start may take (MatchDfaAtUtf8).
    int8_t MatchDfaTakesLowHalf = -1;
    // The byte filters of MatchDfaBefore and MatchDfaAt for the around scan
    // over bytes, made once per search (MatchDfaAroundBytesKnown 1).
    TUnitFilter MatchDfaBeforeBytes{TUnitFilter::kUnfilled}, MatchDfaAtBytes{TUnitFilter::kUnfilled};
    int8_t MatchDfaAroundBytesKnown = -1;
    // Where every test a start reads comes from the units around it: per unit
    // below 256 its kind as a unit before a start (by the classes of those
    // tests), and per kind, whether a start between such a unit and unit c
    // below 256 may live (the state the tests give matches or waits for a
    // unit). Made for the automaton MatchDfaEntryAliveFor (empty: none).
    std::array<uint8_t, 256> MatchDfaBeforeKind;
    std::vector<std::array<bool, 256>> MatchDfaEntryAlive;
    const TMatchDfa* MatchDfaEntryAliveFor = nullptr;
    // The same by the bytes of a store (SubjectBytes' tables): per byte its
    // kind before a start, a last kind for a byte that is no character of its
    // own below 256 (its row all alive), and per kind and byte at a start
    // whether that start may live (a byte that is no such character: yes).
    // Made for the automaton MatchDfaEntryBytesFor and the byte tables of
    // encoding MatchDfaEntryBytesEncoding, after MatchDfaEntryTable.
    std::array<uint8_t, 256> MatchDfaBeforeKindBytes;
    std::vector<std::array<bool, 256>> MatchDfaEntryAliveBytes;
    const TMatchDfa* MatchDfaEntryBytesFor = nullptr;
    EncodingId MatchDfaEntryBytesEncoding = 0;
    int64_t MatchDfaStartsTried = 0;
    // The pass from every start at once (MatchDfaSearch) in this search: 1 on,
    // 0 off (given up, or not for this pattern), -1 not decided yet.
    int8_t MatchDfaSearchOn = -1;
    // While that is not decided: the units the failed runs read since the
    // sample began, each counted once, and the unit the furthest of them
    // reached; where the sample began, and the starts tried and the units
    // failed runs read before it.
    int64_t MatchDfaFailedCovered = 0;
    int64_t MatchDfaFailedReach = 0;
    int32_t MatchDfaSampleAt = 0;
    int64_t MatchDfaSampleTried = 0;
    int64_t MatchDfaSampleFailed = 0;
    int32_t MatchDfaSamples = 0;  // the stretches sampled
    // The passes that ran to a match or to the subject's end, in this
    // matcher's life (the tests read it to know that they reach them).
    int64_t MatchDfaSearches = 0;
    // The states a run of the match automaton went through: from unit
    // Steps[k].At on (up to the next step's), the state of code
    // Steps[k].Code, known up to unit End (inclusive; over bytes, At and End
    // are byte offsets); numbered as the table was after Clears clears. MatchDfaTrails[MatchDfaTrailAt]:
    // the last failed run of the find (a later run from a later start that
    // reaches one of these states at the same unit fails as it did); the
    // other one the run's own.
    struct TMatchDfaTrail {
      static constexpr int kSteps = 16;
      struct TStep {
        int32_t At;
        int32_t Code;
      };
      std::array<TStep, kSteps> Steps;
      int Count = 0;
      int32_t End = -1;
      int64_t Clears = -1;
      // A run's step to Code at offset At: kept while the trail is open and
      // the state changed (from Before); then whether the step joins Old, the
      // last failed run's trail (OldAt its step reached so far), where Old
      // covers At and the automaton's tables are the ones Old was made with.
      bool StepJoins(const TMatchDfaTrail& Old, int& OldAt, int64_t At, int64_t CoverEnd, int32_t Code, int32_t Before,
                     bool SameClears) {
        if (Code != Before && End < 0) {
          if (Count < kSteps)
            Steps[size_t(Count++)] = {int32_t(At), Code};
          else
            End = int32_t(At) - 1;  // (the states before At are known)
        }
        if (At > CoverEnd) return false;
        while (OldAt + 1 < Old.Count && Old.Steps[size_t(OldAt) + 1].At <= At) ++OldAt;
        return Old.Steps[size_t(OldAt)].At <= At && Old.Steps[size_t(OldAt)].Code == Code && SameClears;
      }
    };
    std::array<TMatchDfaTrail, 2> MatchDfaTrails;
    int MatchDfaTrailAt = 0;
    // Whether runs keep trails (until MatchDfaStartsTried reaches
    // MatchDfaTrailsOffUntil where they are off), and of the runs that began
    // inside the last failed one since the last count, those that joined it.
    bool MatchDfaTrailsOn = true;
    int64_t MatchDfaTrailsOffUntil = 0;
    int64_t MatchDfaCoveredRuns = 0, MatchDfaCoveredJoins = 0;
    // The runs that ended so (for the tests).
    int64_t MatchDfaJoinedRuns = 0;
    // How long the loops' runs over bytes have been of late: up by one for a
    // run longer than the byte-by-byte look (MatchDfaRunBytes' shortRun),
    // down by one for a shorter one; from kMatchDfaLongRuns up the vector
    // scan runs at once.
    int32_t MatchDfaRunLengths = 0;
    // Whether the pairs are looked for (up to offset MatchDfaPairUntil), and
    // the starts the first unit alone found since MatchDfaSampleFrom.
    bool MatchDfaPairOn = false;
    int32_t MatchDfaPairUntil = 0;
    int64_t MatchDfaSampleStarts = 0;
    int32_t MatchDfaSampleFrom = 0;
    // Where a start's tests are read from the units around it: the units
    // before and at a start from which a run may match (MatchDfaAroundKnown 1).
    TUnitFilter MatchDfaBefore{TUnitFilter::kUnfilled}, MatchDfaAt{TUnitFilter::kUnfilled};
    int8_t MatchDfaAroundKnown = -1;
    // The units before are of too many ranges for the vector scan of pairs:
    // the scan looks for the few units at a start and tests the unit before.
    bool MatchDfaAroundByAt = false;
    // Where every start is put to a positive lookbehind first
    // (TMatchDfa::StartLookbehind): a pair of units that its body (and the
    // first unit of a match) makes every start of a match follow, the first
    // of them MatchDfaBehindAt units before the start (MatchDfaBehindKnown 1).
    TUnitFilter MatchDfaBehindFirst{TUnitFilter::kUnfilled}, MatchDfaBehindSecond{TUnitFilter::kUnfilled};
    int32_t MatchDfaBehindAt = 0;
    int8_t MatchDfaBehindKnown = -1;
    // The match the automaton found has passed the tests of PostMatch (they
    // are the first instructions of its program).
    bool PostMatchPassed = false;
    // The program runner (program_runner.cpp). RunnerKnown: 1 the pattern has
    // a program with backreferences and it is in use for this search, 0 none
    // or given up, -1 not asked yet in this search. RunnerMadeFor: the
    // pattern its program was made for (kept for later searches where the
    // pattern is fixed).
    TSearchPart<TProgramRunner> Runner;
    int8_t RunnerKnown = -1;
    const TPattern* RunnerMadeFor = nullptr;
    // The main loop's and the first-token scan's caches (their types and
    // what they hold are described above, where the types are).
    std::vector<TLiteralHead> LiteralHeads;
    bool LiteralHeadsKnown = false;
    std::vector<TRejectSlot> RejectSlots;  // kRejectSlots of them once used
    std::vector<std::array<uint8_t, 257>> RejectCounts;
    uint32_t RejectSearch = 1;
    std::vector<TQuickLook> QuickLooks;
    uint32_t QuickLookTurn = 0;
    std::vector<TGiveBack> GiveBacks;
    TGiveBack* GiveBackLast = nullptr;
    uint32_t GiveBackTurn = 0;
    std::vector<TByteRun> ByteRuns;
    TByteRun* ByteRunLast = nullptr;
    uint32_t ByteRunTurn = 0;
    std::vector<std::unique_ptr<TFilterEntry>> FilterCache;
    const TPattern* FiltersMadeFor = nullptr;
    bool PassingFilters = false;
    std::unordered_map<std::pair<const void*, uint8_t>, TFilterEntry*, TFilterKeyHash> FilterIndex;
    TFilterEntry* LastFilter = nullptr;
    std::vector<TLazyStop> LazyStops;
    uint32_t LazyStopTurn = 0;
    std::vector<std::pair<const TPatternToken*, std::unique_ptr<TUtf8Leads>>> Utf8LeadTables;
    std::vector<std::unique_ptr<TUtf8Leads>> Utf8TextLeadTables;
  };
  static constexpr int64_t kMatchDfaTrailsSample = 64;
  static constexpr int64_t kMatchDfaTrailsOffStarts = 4096;
  static constexpr int32_t kMatchDfaLongRuns = 8;
  static constexpr int64_t kMatchDfaPairStretchUnits = 65536;
  using TMatchDfaNeighbor = TSearchTables::TMatchDfaNeighbor;
  using TMatchDfaLoopLeads = TSearchTables::TMatchDfaLoopLeads;
  using TMatchDfaTrail = TSearchTables::TMatchDfaTrail;
  union {
    TSearchTables Tables;
  };
  // Makes Tables where it is not made yet (a search's entry: StartNewSearch,
  // StartSearchBudget).
  void MakeTablesOnce() {
    if (!SearchTablesMade) MakeTables();
  }
  [[gnu::noinline]] void MakeTables();
  [[gnu::noinline, gnu::cold]] void DropTables();
  // Under the address sanitizer Tables' memory is poisoned while it is not
  // made, so that a read of the search's state before the first search is
  // reported; elsewhere nothing.
  void HideTables();
  void UnhideTables();
  uint8_t MatchDfaHighClass(const TMatchDfaNeighbor& n, char16_t c, bool before) const;
  const TUnitFilter* MatchDfaQuietFilter(int32_t state);
  // The same, read in place where it is worked out already (the loops ask
  // once per pass over a loop's run).
  const TUnitFilter* KnownQuietFilter(int32_t state);
  const TUnitFilter& MatchDfaByteFilter(int kind, int32_t index, const TUnitFilter& units);
  const TUnitFilter& KnownByteFilter(int kind, int32_t index, const TUnitFilter& units);
  TUtf8Leads* MatchDfaLoopLeadsOf(int kind, int32_t index, int32_t state, const TUnitFilter& bytes,
                                  const TUnitFilter& units);
  bool MatchDfaLoopLeaves(int kind, int32_t state, char16_t c);
  int32_t MatchDfaShortRunForms(const TUnitFilter& f, int kind, int32_t index, int32_t j, int32_t e, int32_t lim);
  uint32_t MatchDfaNeighborMask(uint32_t needs, char16_t before, char16_t after) const {
    uint32_t mask = 0;
    for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
      const int bit = __builtin_ctz(rest);
      const TMatchDfaNeighbor& n = Tables.MatchDfaNeighbors[size_t(bit)];
      if ((n.Holds >> (n.Before[before] * 3 + n.After[after])) & 1u) mask |= 1u << bit;
    }
    return mask;
  }
  void MatchDfaSecondUtf8(const TUnitFilter& first);
  TUtf8Leads& MatchDfaEntryLeads();
  TUnitFilter MatchDfaAtUtf8(const TUnitFilter& at);
  bool MatchDfaEntryTable();
  void MatchDfaEntryTableBytes();
  // Over UTF-8, for a start at t (inside the span's part read in place,
  // after its first byte, below end) beside a whole form: the bytes of the
  // character at t where the characters around t, read in place, lie below
  // 256 and MatchDfaEntryAlive rules the start out; 0 otherwise.
  inline int32_t MatchDfaDeadAtForms(int32_t t, int32_t end) const;

  // ---- backtrack stack ----
  bool GrowStack();
  void CountBacktrack();
  void PushAlternative();
  void PushUndo(TPatternToken* token, uint8_t kind);
  void PushRepeat();
  void PushRepeatBack();
  void PushSavedState();
  void FlushSavedState();
  void PushGroupEntry();
  void PushLookbehindStep(int32_t count);
  void UndoDown(int32_t index);
  void DeferUndo(int32_t index);
  void CompactStack(int32_t index);
  // Takes the undo records of capture opens and closes from the index up off
  // the stack: those captures stay when matching backtracks past them.
  void ForgetCaptureUndo(int32_t index);
  void DropInner(int32_t index);
  void KeepIterationCaptures(int32_t index);
  void CompactPossessive();
  void OpenTokenCapture(TPatternToken* token, const PosKVEdit& pos);
  void CloseTokenCapture(TPatternToken* token, const PosKVEdit& pos);
  void HideBalanced(TPatternToken* token);
  void CloseBalancing(TPatternToken* token);
  void UnsetInnerCaptures(TPatternToken* first);

  // ---- main loop pieces ----
  void TokenMatched();
  void TokenFailed();
  void NextToken();
  void EnterGroup();
  void RepeatGroup();
  void BeginAttempt();
  void BeginAttemptCapture();
  void SkipToFirstChar();

  // ---- token tests ----
  bool RepeatToken(int32_t count, bool withEntries, bool allRequired);
  bool WordBoundaryAtStart();
  bool WordBoundaryAtEnd();
  bool UnicodeBoundaryAtStart();
  bool UnicodeBoundaryAtEnd();
  bool BackrefEmptyAtEdge();
  bool ScanFirstToken();

  std::atomic<bool> AbortRequested{false};
  // The subject of the search in progress, for Abort from another thread.
  std::atomic<TKVEditorData*> ActiveSubject{nullptr};

  TPatternGroup* Group0() const;
  void TakeOptionalRepeats(TPatternToken* t);
  void StateTryToken();
  bool AlternativeStepsFit(int32_t pairs = 1) const;
  int32_t RejectingAlternatives(const TPatternToken* t, int32_t unit);
  void StateAttemptStart();
  bool LeadsEveryAttempt(const TPatternToken* t) const;
  int32_t PassInterchangeableStarts(int32_t hint);
  int32_t PassInterchangeableChars(int32_t hint);
  void StateResumeRepeat();
  int32_t LazyRunAhead(TPatternToken* t);
  int32_t LazyRunAheadBytes(TPatternToken* t, const TPatternToken* c);
  TLazyStop& LazyStopOf(const TPatternToken* t);
  TUtf8Leads* LazyStopLeads(TLazyStop& s, const TUnitFilter& stops);
  // The repetitions LazyRunAhead took in this matcher's life (the tests
  // read it to know that they reach it).
  int64_t LazyRepeatsAhead = 0;
  void StateIterationFailed();
  void StateSubChainEnded();
  void StateLookbehindStep();
  // The subject-edge rule of states 0 and 1.
  bool EdgeHolds(TPatternToken* t);
  bool AtEdge(const TPatternToken* t, const PosKVEdit& pos) const;
  bool ApplyVerdict(uint8_t verdict, bool onMatch);
  void PushEntry(uint8_t kind, TPatternToken* token, const PosKVEdit& pos, int32_t count,
                 bool counted);
  void ForgetReturnedFrame(const TBackTrackInfo& e);
  void ReplayUndo(const TBackTrackInfo& e);
  bool RunAttempt(uint8_t state);
  bool ChainUsable();
  void BuildChain();
  bool RequiredCharMissing();
  void RunChain();
  void RunByteChain();
  // RunByteChain's attempt on byte indexes into the span; false (and
  // nothing changed) where it would read a character another way.
  bool RunByteChainInSpan();
  // The first-token scan's start among the first bytes after TestPos, read
  // in place where it finds one there (ByteChainScanFirst).
  inline bool ByteChainNearStart();
  // BeginAttempt of the two chain runners.
  void BeginChainAttempt();
  // The captures of a chain's match, made as the main loop leaves them:
  // each capturing step's group opened at the cursor where its run began
  // (like, at offset starts[i]) and closed where the next step began (the
  // last one at end).
  template <class TStart>
  void ChainCaptureRuns(const TStart* starts, const PosKVEdit& like, const PosKVEdit& end);
  bool ChainScanBoundary(const TChainStep& s, const TChainStep* next);
  bool ChainScanFirst();
  bool ChainScanRuns();
  bool ByteChainScanFirst();
  bool ByteChainScanRuns();
  // Whether the first step's run from the start just found falls short of
  // its minimum, read in place: TestPos is then moved to the character that
  // ends it, for the scan to go on from (ByteChainScanFirst's caller).
  inline bool ByteChainRunFallsShort();
  inline bool ByteChainPassesShortRuns() const;
  bool ByteChainScanBoundary(const TChainStep& s, const TChainStep* next);
  void AttachSpan();
  // The byte span for a find: the last find's, where it still holds (read
  // here, inline: every find over a block store asks), else AttachBytesAnew.
  void AttachBytes() {
    if (FastPaths && Subject != nullptr && SpanUnits == nullptr && KeptSpanHolds()) {
      SubjectBytes.On = true;
      return;
    }
    AttachBytesAnew();
  }
  void AttachBytesAnew();
  // Whether the span of a block store that the last find of this search
  // took still holds: no block of any store has been split, freed, loaded or
  // moved since (each bumps the block generation), and the span's block
  // still begins and ends where it did (edits inside a memory block change
  // its bytes in place, read live through the span).
  bool KeptSpanHolds() const {
    const TSubjectBytes& s = SubjectBytes;
    if (!s.Usable || s.For != Subject || s.ForEncoding != Subject->Encoding || s.Bytes == nullptr ||
        !s.TracksBlock || s.Block == nullptr)
      return false;
    if (s.GenerationNow->load(std::memory_order_acquire) != s.Generation) return false;
    return *s.BlockStart == s.First && *s.BlockLength == s.End - s.First;
  }
  // The character at (ReadNext) or before (ReadPrev) a cursor, and the cursor
  // moved past it: what the subject's NextChar and PrevChar answer.
  char16_t ReadNext(PosKVEdit& p);
  char16_t ReadPrev(PosKVEdit& p);
  char16_t ReadNextSlow(PosKVEdit& p);
  char16_t ReadPrevSlow(PosKVEdit& p);
  bool FetchBytes(const PosKVEdit& p);
  // Whether p lies in the part of the current span that is read in place.
  bool InByteSpan(const PosKVEdit& p) const {
    const TSubjectBytes& s = SubjectBytes;
    return s.On && p.Offset >= s.Lo && p.Offset < s.Hi && (p.Block == s.Block || !s.TracksBlock);
  }
  // Whether p lies anywhere in the current span (its bytes may be looked at
  // in place, though a character there may be read only through the store).
  bool InSpanBytes(const PosKVEdit& p) const {
    const TSubjectBytes& s = SubjectBytes;
    return s.On && s.Bytes != nullptr && p.Offset >= s.First && p.Offset < s.End &&
           (p.Block == s.Block || !s.TracksBlock);
  }
  // The form of two or three bytes at index i of the current UTF-8 span (a
  // lead byte C0-EF and all its continuation bytes, the lead inside the part
  // read in place): its length, with c the character the store's decoder
  // reads there; 0 for any other byte (left to ReadNext).
  int32_t Utf8FormAt(int32_t i, char16_t& c) const {
    const TSubjectBytes& s = SubjectBytes;
    const uint8_t* b = s.Bytes + i;
    if (!s.Utf8 || b[0] < 0xC0 || b[0] > 0xEF || i + 3 > s.End - s.First || i >= s.Hi - s.First ||
        (b[1] & 0xC0) != 0x80)
      return 0;
    if (b[0] < 0xE0) {
      c = char16_t(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
      return 2;
    }
    if ((b[2] & 0xC0) != 0x80) return 0;
    // (An encoded surrogate, ED A0-BF, reads as U+FFFD over its three bytes.)
    c = stepping::Utf8ThreeByteChar(b[0], b[1], b[2]);
    return 3;
  }
  // The characters before and at p (inside the part of the span read in
  // place, after its first byte: see FetchBytes' Lo), each a byte of its
  // own or a whole form read in place, as ReadPrev and ReadNext read them;
  // false where either is read another way.
  bool ByteCharsAround(const PosKVEdit& p, char16_t& before, char16_t& at) const {
    const TSubjectBytes& s = SubjectBytes;
    if (p.Offset <= s.Lo) return false;
    const int32_t i = p.Offset - s.First;
    const uint8_t b = s.Bytes[i - 1], a = s.Bytes[i];
    before = s.Char[b];
    at = s.Char[a];
    return (s.Whole[b] || Utf8FormBefore(i, before) != 0) && (s.Whole[a] || Utf8FormAt(i, at) != 0);
  }
  // The form of two or three bytes that ends before index j of the current
  // UTF-8 span (continuation bytes after a lead C0-DF, or two after a lead
  // E0-EF, all inside the span): its length, with c the character the
  // store's decoder reads backwards from there; 0 otherwise (left to
  // ReadPrev). The decoder takes such bytes before a cursor as these forms
  // whatever lies after it.
  int32_t Utf8FormBefore(int32_t j, char16_t& c) const {
    const TSubjectBytes& s = SubjectBytes;
    if (!s.Utf8 || j < 3) return 0;
    const uint8_t* b = s.Bytes + j;
    if ((b[-1] & 0xC0) != 0x80) return 0;
    if (b[-2] >= 0xC0 && b[-2] <= 0xDF) {
      c = char16_t(((b[-2] & 0x1F) << 6) | (b[-1] & 0x3F));
      return 2;
    }
    if ((b[-2] & 0xC0) != 0x80 || b[-3] < 0xE0 || b[-3] > 0xEF) return 0;
    c = stepping::Utf8ThreeByteChar(b[-3], b[-2], b[-1]);
    return 3;
  }
  // The filter of the bytes where a character that accepts takes may begin
  // (a byte that is a character of its own when accepts takes it). In UTF-8
  // a byte from 128 up begins a character from U+0080 up (or belongs to
  // one), except C0, C1 and E0, whose forms may be overlong ones of any
  // character below U+0800 or U+1000: where accepts takes no character
  // from U+0080 up (highMayMatch false: none from U+0100 up), those three
  // are the only candidates from 128 up, and every candidate byte begins a
  // character (the decoders take only bytes from 80 to BF after a lead).
  // Otherwise every byte that is not a character of its own is one.
  // Lasting: see TFilterEntry (key and accepts depend on the pattern alone).
  template <class F>
  const TUnitFilter& ByteFilter(const void* key, uint8_t part, const F& accepts, bool highMayMatch = true,
                                bool lasting = false) {
    if (const TUnitFilter* f = FindFilter(key, part)) return *f;
    const TSubjectBytes& s = SubjectBytes;
    bool high = highMayMatch || !s.Utf8;
    for (char16_t c = 0x80; c < 0x100 && !high; ++c) high = accepts(c);
    return KeepFilter(key, part,
                      TUnitFilter::BuildWith(
                          [&s, &accepts, high](char16_t u) {
                            if (s.Whole[u]) return bool(accepts(s.Char[u]));
                            return high || u == 0xC0 || u == 0xC1 || u == 0xE0;
                          },
                          true),
                      lasting, true);
  }
  // With leads (over UTF-8, for a filter that takes every byte from 128 up)
  // the scans pass over forms whose lead begins no character the test takes
  // (FindUtf8Candidate).
  void SkipByteNonCandidates(PosKVEdit& p, int32_t to, const TUnitFilter& f, TUtf8Leads* leads = nullptr);
  void SkipBytePairNonCandidates(PosKVEdit& p, int32_t to, const TUnitFilter& first, const TUnitFilter& second,
                                 int32_t distance, TUtf8Leads* leads = nullptr);
  // The lead table of a single-unit token's test for its byte filter f in
  // this search; nullptr where the subject is not UTF-8 or f does not take
  // every byte from 128 up.
  TUtf8Leads* Utf8LeadsOf(const TPatternToken* t, const TUnitFilter& f) {
    if (!SubjectBytes.Utf8 || !f.Low[0xC3] || !f.Low[0xE4]) return nullptr;
    for (auto& [token, leads] : Tables.Utf8LeadTables)
      if (token == t) return leads.get();
    return NewUtf8Leads(t);
  }
  TUtf8Leads* NewUtf8Leads(const TPatternToken* t);
  // The lead table of the characters that fold to want in case mode mode
  // (a text's first character, BytesScanText); they depend on nothing else
  // and last as long as the matcher (a few of them).
  TUtf8Leads* TextUtf8Leads(char16_t want, uint8_t mode);
  const char16_t* FoldedBytes(uint8_t mode);
  bool BytesScanPositions(TPatternToken* t);
  bool BytesScanText(const std::u16string& text, uint8_t mode);
  bool BytesRepeatLoop(TPatternToken* t, int32_t count, int32_t& done);
  void BytesSkipToFirstChar();
  // The subject's FindText and MatchTextAt, reading through ReadNext/ReadPrev.
  // Whether pos lies between the two units of a surrogate pair of the subject.
  bool InsideSurrogatePair(const PosKVEdit& pos);
  int32_t FindTextRead(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode);
  bool MatchTextRead(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode);
  // A find that starts a new search forgets what the last one cached.
  void StartNewSearch();
  bool PatternStartsInterchangeable();
  // units[unit] is the unit at the start looked at; end is the index of the
  // subject's end.
  bool LiteralHeadsFailAt(const char16_t* units, size_t unit, size_t end, int64_t& steps);
  bool ByteLiteralHeadsFailAt(const PosKVEdit& p, int64_t& steps);
  // The filter kept for (key, part) in this search, built from accepts on
  // first use.
  template <class F>
  const TUnitFilter& CachedFilter(const void* key, uint8_t part, const F& accepts, bool highMayMatch,
                                  bool lasting = false) {
    if (const TUnitFilter* f = FindFilter(key, part)) return *f;
    return KeepFilter(key, part, TUnitFilter::BuildWith(accepts, highMayMatch), lasting);
  }
  const TUnitFilter* FindFilter(const void* key, uint8_t part);
  const TUnitFilter& KeepFilter(const void* key, uint8_t part, const TUnitFilter& f, bool lasting = false,
                                bool bytes = false);
  // CachedFilter of a single-character token's test (key: the token, part 0).
  const TUnitFilter& TokenFilter(const TPatternToken* t);
  // CachedFilter of the units that fold to want in case mode mode.
  const TUnitFilter& FoldedUnitFilter(char16_t want, uint8_t mode);
  bool SpanScanPositions(TPatternToken* t);
  bool SpanScanText(const std::u16string& text, uint8_t mode);
  bool SpanSkipToFirstChar();
  // visited_starts.cpp
  bool VisitedUsable();
  void PrepareVisited();
  bool VisitedCurrent() const;
  int VisitedPathFrom(const PosKVEdit& start);
  int VisitedRun(const PosKVEdit& start);
  bool VisitedSkipStarts();
  void NoteFailedRun();
  // literal_prefilter.cpp
  bool PrefilterUsable();
  bool LeftToAutomaton();
  bool LiteralSkipStarts();
  bool ClassSkipStarts();
  bool FindLiteralFrom(const PosKVEdit& from);
  // bounded_match.cpp
  bool BoundedUsable();
  // spanEnd >= 0: the match from MatchStart is known to end there (the
  // match automaton found it); the run only fills the groups, over the
  // positions up to spanEnd.
  int BoundedAttempt(int32_t spanEnd = -1);
  template <class TPos>
  int BoundedRun(TGrowArray<TBoundedMatch::TJobOf<TPos>>& jobs, TGrowArray<TBoundedMatch::TLogOf<TPos>>& log);
  void BoundedReplay(const TMatchInstr& in, const PosKVEdit& pos);
  bool AttemptAt(uint8_t state);
  // dfa_matches.cpp
  bool MatchDfaUsable();
  uint32_t MatchDfaMask(uint32_t needs, const PosKVEdit& p);
  int32_t MatchDfaStep(int32_t cur, char16_t c, uint32_t mask);
  int32_t MatchDfaNeighborStep(int32_t state, char16_t c, char16_t after);
  int MatchDfaRun(const PosKVEdit& start, PosKVEdit& end, int64_t& scanned);
  int MatchDfaRunBytes(const PosKVEdit& start, PosKVEdit& end, int64_t& scanned);
  // A loop's run over bytes passed over at once (see the definition).
  int32_t MatchDfaSkipLoopBytes(PosKVEdit& p, const TUnitFilter& f, const TUnitFilter& units, int kind, int32_t index,
                                int32_t state, int32_t to, bool keepLast);
  int32_t MatchDfaLoopRunBytes(const PosKVEdit& at, int32_t o, const TUnitFilter& f, const TUnitFilter& units, int kind,
                               int32_t index, int32_t state, int32_t to, bool keepLast);
  // A run in a state of a chain (TMatchDfa::ChainOf) passes over the units
  // (over bytes: the characters read in place) up to the chain's first stop
  // or its end, before stop (hi): where it got to, code its state's code
  // there (and chars the characters passed over).
  size_t MatchDfaChainSkip(const char16_t* units, size_t i, size_t stop, int32_t& code);
  int32_t MatchDfaChainSkipBytes(int32_t o, int32_t hi, int32_t& code, int32_t& chars);
  // One step of a run: the state code after c at at (rows follow a state
  // made on the way); false where the automaton has no state after it.
  bool MatchDfaAdvance(TMatchDfa& d, int32_t& code, const int32_t*& rows, char16_t c, const PosKVEdit& at);
  int32_t MatchDfaEntryState(const PosKVEdit& start);
  // The pass from every start at once from s on: 1 a match from s or a
  // start after it ends at seen; 2 no start from s up to where the pass
  // stopped has one, and none lives there (s moved on to it); 0 no match
  // up to the subject's end; -1 the pass gave up (or an abort).
  int MatchDfaSearch(PosKVEdit& s, int32_t& seen);
  // The same over a store's bytes (offsets in bytes).
  int MatchDfaSearchBytes(PosKVEdit& s, int32_t& seen);
  // Whether the runs cost more than the pass would (see UseMatchDfaSearch).
  bool MatchDfaSearchPays(int32_t at);
  void NoteCoveredRun(bool joined);
  int MatchDfaFind(bool anchored);
  TLiteralWindow* MatchDfaWindow(bool prefilterStarts);
  bool MatchDfaFillGroups(const PosKVEdit& end);
  bool MatchDfaPair(const TUnitFilter& first);
  void MatchDfaBytesAround(PosKVEdit& s, int32_t stop, const TUnitFilter& before, const TUnitFilter& at);
  bool MatchDfaBytePairsUsable() const;
  void MatchDfaBytePairs(PosKVEdit& s, int32_t to, const TUnitFilter& first, const TUnitFilter& second,
                         TUtf8Leads* leads);
  size_t MatchDfaPairsPastForms(size_t i, size_t stop, const TUnitFilter& first, const TUnitFilter& second,
                                TUtf8Leads& leads);
  void SetNeighborTests();
  bool MatchDfaAround();
  bool MatchDfaBehind(const TUnitFilter* first);
  bool TryStarts(uint8_t state);
  // program_runner.cpp
  bool RunnerUsable();
  int RunnerFind(bool anchored);
  template <class TPos, bool kBytes>
  int RunnerRun(TGrowArray<TBoundedMatch::TJobOf<TPos>>& jobs, TGrowArray<TBoundedMatch::TLogOf<TPos>>& log,
                bool refuseEmpty);
  // dfa_starts.cpp
  bool DfaUsable();
  uint32_t DfaMask(uint32_t needs, const PosKVEdit& p);
  bool DfaSkipStarts();
  // After DfaSkipStarts moved MatchStart on from offset from: where the
  // automaton keeps finding the start next to where the find began (matches
  // close together), it costs more than it saves and is switched off until
  // failed runs bring it in again.
  void NoteDfaSkip(int32_t from);
  // A find close to where it began, or a failed run from a start the
  // automaton found: one more sign that it does not pay.
  void DfaMissed();
  // A match began at the start it found.
  void DfaFound();

  // token tests (token_tests.cpp)
  bool TestOne(TPatternToken* t, PosKVEdit& w);
  bool TestZeroWidth(TPatternToken* t, const PosKVEdit& pos);
  // Whether t, a lookaround of a fixed run of character tests
  // (LookaroundFixedWidth), holds at pos, as the backtracker's run of it
  // finds.
  bool LookUnitHolds(const TPatternToken* t, const PosKVEdit& pos);
  bool AnchorHolds(TPatternToken* t, const PosKVEdit& pos);
  bool WordBoundaryHolds(TPatternToken* t, const PosKVEdit& pos);
  // IsWordClass of the word boundary t as a filter (exact below U+0100),
  // made once per search for each word class (the default one is shared by
  // every boundary that has no set of its own).
  const TUnitFilter& WordClassFilter(TPatternToken* t);
  bool UnicodeBoundaryHolds(TPatternToken* t, const PosKVEdit& pos);
  bool UnsetBackrefMatchesEmpty(const TPatternToken* t) const;
  bool ChooseBackrefCapture(TPatternToken* t, TPatternGroup::TCapture& cap, bool& levelled);
  bool RepeatBackref(TPatternToken* t, int32_t count, bool withEntries, int32_t& done);
  bool RepeatPlaceholder(TPatternToken* t, int32_t count, bool withEntries, int32_t& done);
  bool RepeatLoop(TPatternToken* t, int32_t count, bool withEntries, int32_t& done);
  char16_t CharBefore(const PosKVEdit& pos);
  char16_t CharAt(const PosKVEdit& pos);
  bool IsLastChar(const PosKVEdit& pos);
  bool IsWordClass(TPatternToken* t, char16_t c) const;
  bool IsUnicodeClass(TPatternToken* t, char16_t c) const;

  // first-token scan (first_token_scan.cpp)
  bool ScanPositions(TPatternToken* t);
  bool ScanText(const std::u16string& text, uint8_t mode);
  bool ScanAnchor(TPatternToken* t);
  bool ScanAnchorPlaces(TPatternToken* t);  // ScanAnchor before the subject-end rule
  bool ScanBoundary(TPatternToken* t);
  bool EndRule();
  bool Found1(const PosKVEdit& at, const PosKVEdit& after);

  // By the index of MatchDfaQuietFilters: the kind of unit after that the
  // filter's units stay under (MatchDfaAfterUnits). (The last member: the
  // members before it keep their places, which the automaton's run over
  // units was measured slower without: 14 % in (?m)^.*$ over accented text.)
  std::vector<uint8_t> MatchDfaQuietKinds;
};

#if defined(VTQ_MATCHER_ASAN)
inline void TPatternMatcher::HideTables() { ASAN_POISON_MEMORY_REGION(&Tables, sizeof(Tables)); }
inline void TPatternMatcher::UnhideTables() { ASAN_UNPOISON_MEMORY_REGION(&Tables, sizeof(Tables)); }
#else
inline void TPatternMatcher::HideTables() {}
inline void TPatternMatcher::UnhideTables() {}
#endif

inline char16_t TPatternMatcher::ReadNext(PosKVEdit& p) {
  if (!SubjectBytes.On) return Subject->NextChar(p);
  const TSubjectBytes& s = SubjectBytes;
  if (p.Offset >= s.Lo && p.Offset < s.Hi && (p.Block == s.Block || !s.TracksBlock)) {
    const uint8_t b = s.Bytes[p.Offset - s.First];
    if (s.Whole[b]) {
      ++p.Offset;
      if (s.TracksBlock) ++p.BlockOffset;
      return s.Char[b];
    }
  }
  return ReadNextSlow(p);
}

inline char16_t TPatternMatcher::ReadPrev(PosKVEdit& p) {
  if (!SubjectBytes.On) return Subject->PrevChar(p);
  const TSubjectBytes& s = SubjectBytes;
  if (p.Offset > s.Lo && p.Offset <= s.Hi && (p.Block == s.Block || !s.TracksBlock)) {
    const uint8_t b = s.Bytes[p.Offset - 1 - s.First];
    if (s.Whole[b]) {
      --p.Offset;
      if (s.TracksBlock) --p.BlockOffset;
      return s.Char[b];
    }
  }
  return ReadPrevSlow(p);
}

inline bool TPatternMatcher::AtEdge(const TPatternToken* t, const PosKVEdit& pos) const {
  return t->Backward ? pos.Offset <= SubjectStart : pos.Offset >= SubjectEnd;
}

// bytes / unit, without a division where a unit is one byte (a search over
// UTF-8 or single-byte text asks for it at every find).
inline int64_t UnitsOf(int64_t bytes, int32_t unit) { return unit == 1 ? bytes : bytes / unit; }

// One counted step of the current run (every push that counts and every
// pop): a run may take four steps per character of the distance it reached
// from its start, and at least 4 * kBacktrackBaseLimit; the search as a whole
// its own allowance.
inline void TPatternMatcher::CountBacktrack() {
  ++BacktrackCount;
  int32_t width = (Subject && Subject->MinCharBytes > 0) ? Subject->MinCharBytes : 1;
  int32_t dist = std::abs(Position.Offset - MatchStart.Offset);
  // (UTF-16 and UTF-8 without a division.)
  dist = width == 2 ? dist >> 1 : width == 1 ? dist : dist / width;
  if (dist > BacktrackLimit) BacktrackLimit = dist;
  if (BacktrackCount / 4 > BacktrackLimit) Status = pmsCatastrophicBacktracking;
  if (++SearchBacktrackCount > SearchBacktrackLimit) Status = pmsCatastrophicBacktracking;
}

}  // namespace vtq
