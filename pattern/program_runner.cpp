// The program runner: the starts of a find tried by a depth-first run of
// the pattern's match program with its backreference instructions
// (match_program.h), for patterns the visited bits and the match automaton
// cannot take because a backreference reads the captures of the path.
//
// The program keeps the backtracker's order of ways and its capture
// operations in the backtracker's order, so the first way to the program's
// end is the backtracker's match. The run makes each capture operation on
// the groups as it reaches it and logs it; a job popped from the stack
// undoes the operations logged after it was pushed, so that a backreference
// reads the very capture the backtracker would read there (through the
// backtracker's own comparison, RepeatBackref). A run costs a job per way
// left open and a few instructions per step, where the backtracker's token
// steps cost hundreds.
//
// Limits: a start whose run takes more than TProgramRunner::kStepsPerStart
// steps is run again by the backtracker, as is the rest of the search; so
// is the rest of a find once its runs' steps, weighted as the backtracker's
// counted steps they may stand for, come near its allowance. The
// backtracker's per-run limit (millions of steps) is far above the first
// budget.
#include <algorithm>
#include <type_traits>

#include "buffer/unicode_string_data.h"

#include "pattern/pattern_matcher.h"
#include "pattern/single_unit_test.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

constexpr int64_t kRunnerAbortCheck = 4096;
// Units the scan for a unit from 256 up reads at a time.
constexpr size_t kHighStretch = 4096;

// The single-unit tokens that may take the first character of a match, or
// false when some path may end, read a capture, or take a character with
// another kind of step before taking one with a single-unit token.
bool FirstTokensOf(const TMatchProgram& p, std::vector<const TPatternToken*>& out) {
  std::vector<int32_t> todo{p.Entry};
  std::vector<bool> seen(p.Code.size(), false);
  while (!todo.empty()) {
    const int32_t pc = todo.back();
    todo.pop_back();
    if (pc < 0 || seen[size_t(pc)]) continue;
    seen[size_t(pc)] = true;
    const TMatchInstr& in = p.Code[size_t(pc)];
    switch (in.Op) {
      case moSplit:
        todo.push_back(in.Out);
        todo.push_back(in.Out2);
        break;
      case moAssert: case moOpen: case moClose: case moUnset: case moUnsetSkipped: case moNotNext: case moLook:
        todo.push_back(in.Out);
        break;
      case moFail:
        break;
      case moConsume:
      case moConsumeMax:
        if (!IsSingleUnitKind(in.Token->Kind) || in.Token->Backward) return false;
        if (std::find(out.begin(), out.end(), in.Token) == out.end()) out.push_back(in.Token);
        // (Taking none goes on at Out2.)
        if (in.Op == moConsumeMax && in.Token->MinCount <= 0) todo.push_back(in.Out2);
        break;
      default:  // moMatch, moBackref, moAtomic, moAtomicEnd
        return false;
    }
  }
  return !out.empty();
}

// The group indexes of the program's instructions (TProgramRunner::SlotOf,
// UnsetMasks); false where the runner cannot follow the program's
// references: one to the whole match, one that names several groups of one
// name, or a moUnset over more than 64 groups.
bool RunnerSlots(const TPattern& pattern, TProgramRunner& r) {
  std::vector<const TPatternGroup*> groups;
  for (const TPatternGroup* g = pattern.Groups; g != nullptr; g = g->Next) groups.push_back(g);
  auto slot = [&groups](const TPatternGroup* g) {
    const auto it = std::find(groups.begin(), groups.end(), g);
    return it == groups.end() ? -1 : int32_t(it - groups.begin());
  };
  const std::vector<TMatchInstr>& code = r.Program->Code;
  r.SlotOf.assign(code.size(), -1);
  r.UnsetMasks.assign(code.size(), 0);
  for (size_t i = 0; i < code.size(); ++i) {
    const TMatchInstr& in = code[i];
    switch (in.Op) {
      case moOpen: case moClose: case moUnsetSkipped:
        r.SlotOf[i] = slot(in.Token->CaptureGroup);
        if (r.SlotOf[i] < 0) return false;
        break;
      case moBackref: {
        const TPatternGroup* g = in.Token->BackrefGroup;
        r.SlotOf[i] = slot(g);
        if (r.SlotOf[i] <= 0 || (in.Token->AnyOfName && g->NextSameName != nullptr)) return false;
        break;
      }
      case moUnset: {
        bool fits = true;
        uint64_t mask = 0;
        ForEachToken(in.Token->Child, [&](const TPatternToken* t) {
          if (t->CaptureGroup == nullptr) return false;
          const int32_t k = slot(t->CaptureGroup);
          if (k < 0 || k >= 64) fits = false;
          else mask |= uint64_t(1) << k;
          return false;
        });
        if (!fits) return false;
        r.UnsetMasks[i] = mask;
        break;
      }
      default:
        break;
    }
  }
  return true;
}

// Positions kept as the jobs keep them, and back (as in bounded_match.cpp).
// An offset alone stands for a cursor in the block of `like`: its block
// offset moves with the offset where track is 1 (a block store's bytes), and
// stays where track is 0 (a UTF-16 string).
inline int32_t KeepPos(const PosKVEdit& p, int32_t) { return p.Offset; }
inline const PosKVEdit& KeepPos(const PosKVEdit& p, const PosKVEdit&) { return p; }
inline PosKVEdit RestorePos(int32_t offset, const PosKVEdit& like, int32_t track) {
  PosKVEdit p = like;
  p.Offset = offset;
  p.BlockOffset = like.BlockOffset + track * (offset - like.Offset);
  return p;
}
inline const PosKVEdit& RestorePos(const PosKVEdit& p, const PosKVEdit&, int32_t) { return p; }

}  // namespace

bool TPatternMatcher::RunnerUsable() {
  if (Tables.RunnerKnown >= 0) return Tables.RunnerKnown == 1;
  if (Tables.RunnerMadeFor != Pattern.get() || !FixedPattern) {
    if (Tables.Runner == nullptr) Tables.Runner = std::make_unique<TProgramRunner>();
    TProgramRunner& r = *Tables.Runner;
    r.Program.reset();
    r.FirstTokens.clear();
    r.FirstKnown = false;
    r.LeadingBoundary = nullptr;
    Tables.RunnerMadeFor = Pattern.get();
    // (No group referenced: no backreference, nothing for the runner.)
    bool referenced = false;
    for (const TPatternGroup* g = Pattern->Groups; g != nullptr && !referenced; g = g->Next) referenced = g->Referenced;
    if (referenced) r.Program = TMatchProgram::Build(*Pattern, false, true);
    if (r.Program != nullptr && !r.Program->HasBackrefs) r.Program.reset();
    if (r.Program != nullptr && !RunnerSlots(*Pattern, r)) r.Program.reset();
    if (r.Program != nullptr) {
      r.FirstKnown = FirstTokensOf(*r.Program, r.FirstTokens);
      const TMatchInstr& entry = r.Program->Code[size_t(r.Program->Entry)];
      if (r.FirstKnown && entry.Op == moAssert && entry.Token->Kind == tkWordBoundary) r.LeadingBoundary = entry.Token;
    }
  }
  Tables.RunnerKnown = Tables.Runner != nullptr && Tables.Runner->Program != nullptr ? 1 : 0;
  if (Tables.Runner != nullptr) Tables.Runner->FiltersMade = false;
  return Tables.RunnerKnown == 1;
}

// Finds the match from the earliest start from MatchStart up to SearchEnd
// (only MatchStart itself when anchored), as MatchDfaFind answers: 1 a
// match from MatchStart to MatchEnd with its groups, group 0 open at its
// start; 0 none; -1 the backtracker is to go on from MatchStart (group 0
// open there, every other group as the find found it).
int TPatternMatcher::RunnerFind(bool anchored) {
  if (!RunnerUsable()) return -1;
  TProgramRunner& r = *Tables.Runner;
  const bool span = SpanUnits != nullptr;
  if (span && MatchStart.Offset % 2 != 0) return -1;
  const int32_t last = SearchEnd.Offset;  // the last offset a start may have
  const bool oneStart = anchored || (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On);
  const TUnitFilter* unitFilter = nullptr;
  const TUnitFilter* beforeFilter = nullptr;
  const TUnitFilter* highFilter = nullptr;  // units from 256 up, with beforeFilter
  // The first unit from 256 up in [highFrom, highEnd), or highEnd.
  size_t highFrom = 1, highEnd = 0, nextHigh = 0;
  const TUnitFilter* byteFilter = nullptr;
  // Over bytes, for a leading word boundary: the bytes at and before a start.
  const TUnitFilter* byteAt = nullptr;
  const TUnitFilter* byteBefore = nullptr;
  auto accepts = [&r](char16_t c) {
    for (const TPatternToken* t : r.FirstTokens)
      if (SingleUnitAccepts(t, c)) return true;
    return false;
  };
  if (!oneStart && r.FirstKnown) {
    bool high = false;
    for (const TPatternToken* t : r.FirstTokens) high = high || SingleUnitMayAcceptHigh(t);
    if (span) {
      unitFilter = &CachedFilter(&r, 0, accepts, high);
      if (TPatternToken* b = const_cast<TPatternToken*>(r.LeadingBoundary)) {
        // The units before a start at which the boundary may hold before a
        // first unit below 256, by the word classes of the two. (A first
        // unit from 256 up is a start whatever comes before it.)
        const TUnitFilter& at = *unitFilter;
        const TPatternWordBoundaryKind k = b->WordBoundaryKind;
        bool lowWord = false, lowOther = false;
        for (int u = 0; u < 256; ++u)
          if (at.Low[size_t(u)]) (IsWordClass(b, char16_t(u)) ? lowWord : lowOther) = true;
        beforeFilter = &CachedFilter(
            &r, 1,
            [&](char16_t c) {
              const bool w = IsWordClass(b, c);
              return (lowWord && WordBoundaryBetween(k, w, true)) || (lowOther && WordBoundaryBetween(k, w, false));
            },
            true);
        if (at.High) {
          highFilter = &CachedFilter(&r, 3, [](char16_t) { return false; }, true);
        }
      }
    } else if (SubjectBytes.On) {
      byteFilter = &ByteFilter(&r, 2, accepts, high);
      if (TPatternToken* b = const_cast<TPatternToken*>(r.LeadingBoundary)) {
        // The pair scan over bytes: a start where the byte before and the
        // byte at it may be such a pair of characters. A byte that is no
        // character of its own, or one from U+0100 up, passes both filters
        // (a start next to it is decided as the run decides it).
        const TSubjectBytes& sb = SubjectBytes;
        byteAt = &ByteFilter(&r, 5, [&](char16_t c) { return c >= 256 || accepts(c); });
        byteBefore = FindFilter(&r, 4);
        if (byteBefore == nullptr) {
          const TPatternWordBoundaryKind k = b->WordBoundaryKind;
          bool lowWord = false, lowOther = false;
          for (int u = 0; u < 256; ++u)
            if (sb.Whole[size_t(u)] && sb.Char[size_t(u)] < 256 && byteAt->Low[size_t(u)])
              (IsWordClass(b, sb.Char[size_t(u)]) ? lowWord : lowOther) = true;
          byteBefore = &ByteFilter(&r, 4, [&](char16_t c) {
            if (c >= 256) return true;
            const bool w = IsWordClass(b, c);
            return (lowWord && WordBoundaryBetween(k, w, true)) || (lowOther && WordBoundaryBetween(k, w, false));
          });
        }
      }
    }
  }
  if ((span || SubjectBytes.On) && !r.FiltersMade) {
    // The tables the run reads the units in place with (see TProgramRunner).
    const std::vector<TMatchInstr>& code = r.Program->Code;
    r.Filters.assign(code.size(), nullptr);
    r.WordTableOf.assign(code.size(), -1);
    r.WordTables.clear();
    for (size_t i = 0; i < code.size(); ++i) {
      TPatternToken* t = code[i].Token;
      const TMatchOp op = code[i].Op;
      if ((op == moConsume || op == moConsumeMax || op == moNotNext) && IsSingleUnitKind(t->Kind) && !t->Backward) {
        r.Filters[i] = &TokenFilter(t);
      } else if (op == moAssert && t->Kind == tkWordBoundary) {
        std::array<bool, 256> word;
        for (int u = 0; u < 256; ++u) word[size_t(u)] = IsWordClass(t, char16_t(u));
        r.WordTableOf[i] = int32_t(r.WordTables.size());
        r.WordTables.push_back(word);
      }
    }
    // Over bytes, per such instruction: what each byte answers where it
    // is a character of its own below U+0100 (0 or 1), 2 where the
    // character has to be read.
    r.ByteClassOf.assign(code.size(), -1);
    r.ByteClasses.clear();
    if (!span) {
      const TSubjectBytes& sb = SubjectBytes;
      for (size_t i = 0; i < code.size(); ++i) {
        if (r.Filters[i] == nullptr && r.WordTableOf[i] < 0) continue;
        std::array<uint8_t, 256> classes;
        for (size_t b = 0; b < 256; ++b) {
          const char16_t c = sb.Char[b];
          classes[b] = !sb.Whole[b] || c >= 256 ? 2
                       : r.Filters[i] != nullptr ? uint8_t(r.Filters[i]->Low[c])
                                                 : uint8_t(r.WordTables[size_t(r.WordTableOf[i])][c]);
        }
        r.ByteClassOf[i] = int32_t(r.ByteClasses.size());
        r.ByteClasses.push_back(classes);
      }
    }
    r.FiltersMade = true;
  }
  TPatternGroup* g0 = Group0();
  // Where group 0 is open: it follows MatchStart where the search leaves it
  // open (a match, or the backtracker going on).
  const int32_t g0At = MatchStart.Offset;
  auto leaveOpen = [&]() {
    if (MatchStart.Offset == g0At) return;
    if (g0->OpenCount > 0) g0->UndoOpen();
    g0->OpenCapture(MatchStart);
  };
  auto none = [&](const PosKVEdit& at) {
    MatchStart = at;
    if (MatchStart.Offset < last && !oneStart) MatchStart.Offset = last;
    return 0;
  };
  ForgetRunHints();
  // A UTF-16 string store moves only a cursor's offset.
  if (r.CompactFor != Subject) {
    r.CompactFor = Subject;
    r.Compact = dynamic_cast<TKVEditorDataUnicodeString*>(Subject) != nullptr;
  }
  // The starts where the boundary is read from the subject's edge or the
  // search's start are tried whatever the units around them.
  const int32_t edgeAt = Pattern->SearchStartIsEdge ? SearchStart.Offset : -1;
  // The steps the runs of this find may take: weighted as the backtracker's
  // steps they may stand for, a quarter of what is left of its allowance.
  const int64_t findCap = (SearchBacktrackLimit - SearchBacktrackCount) / 4 / TProgramRunner::kStepWeight;
  PosKVEdit s = MatchStart;
  while (true) {
    if (unitFilter != nullptr) {
      const size_t to = size_t(std::min(last / 2 + 1, SubjectEnd / 2));
      size_t j = size_t(s.Offset / 2);
      if (beforeFilter == nullptr) {
        j = FindUnitCandidate(SpanUnits, j, to, *unitFilter);
        // (A unit from 256 up that the filter lets through is put to the
        // first tokens' tests before a run is made from it.)
        while (j < to && SpanUnits[j] >= 256 && !accepts(SpanUnits[j])) j = FindUnitCandidate(SpanUnits, j + 1, to, *unitFilter);
      } else {
        // The start at j where the unit before and the unit at it pass the
        // filters, where the unit at it is from 256 up and the first filter
        // takes it, at the subject's start, or at the search's start where
        // it is an edge (tried as they are).
        const size_t edge = edgeAt > s.Offset ? size_t(edgeAt / 2) : to;
        while (j < to) {
          const char16_t at = SpanUnits[j];
          if (int64_t(2 * j) <= SubjectStart || j == edge || (highFilter != nullptr && at >= 256) ||
              (beforeFilter->Candidate(SpanUnits[j - 1]) && unitFilter->Candidate(at)))
            break;
          size_t stop = std::min(to, edge);
          if (highFilter != nullptr) {
            // (Looked for a stretch at a time: a find that ends soon does
            // not read the subject to its end.)
            if (j < highFrom || j > nextHigh || (j == nextHigh && nextHigh == highEnd)) {
              highFrom = j;
              highEnd = std::min(to, j + kHighStretch);
              nextHigh = FindUnitCandidate(SpanUnits, j, highEnd, *highFilter);
            }
            stop = std::min(stop, nextHigh);
          }
          // A unit before at i, the start at i + 1; none before stop - 1:
          // the start at stop is looked at again.
          j = stop > j + 1 ? FindUnitPairCandidate(SpanUnits, j, stop - 1, *beforeFilter, *unitFilter, 1) + 1 : stop;
        }
      }
      if (j >= to) return none(s);
      s.Offset = int32_t(2 * j);
    } else if (byteFilter != nullptr && InByteSpan(s)) {
      bool candidate = false;
      if (byteBefore != nullptr) {
        // Positions after the subject's start and before the search's edge
        // are passed over where the byte before is a character of its own
        // that no start may follow, or the byte at it one that no start
        // may begin with (a byte that is no character of its own, or one
        // from U+0100 up, passes both filters). A position the scan stops
        // at begins a character where it is the first looked at, or the
        // byte before it is a character of its own; otherwise the byte
        // before begins one (it was passed for the byte before it), which
        // tells whether this one does. A character that begins there is
        // put to the first tokens' tests when a byte around it is of the
        // other kind.
        const TSubjectBytes& sb = SubjectBytes;
        const int32_t edge = edgeAt > s.Offset ? edgeAt : SubjectEnd;
        const int32_t stop = std::min(std::min(last + 1, SubjectEnd), std::min(sb.Hi, edge));
        auto moveTo = [&s, &sb](int32_t o) {
          if (sb.TracksBlock) s.BlockOffset += o - s.Offset;
          s.Offset = o;
        };
        while (s.Offset > SubjectStart && s.Offset > sb.Lo && s.Offset < stop) {
          const uint8_t* const bytes = sb.Bytes - sb.First;  // bytes[o]: the byte at offset o
          const int32_t from = s.Offset;
          const int32_t i = int32_t(FindBytePairCandidate(sb.Bytes, size_t(from - 1 - sb.First),
                                                          size_t(stop - 1 - sb.First), *byteBefore, *byteAt, 1)) +
                            1 + sb.First;
          if (i >= stop) {
            // (Each position passed after one whose byte is no character
            // of its own follows a byte that is.)
            moveTo(stop > from && !sb.Whole[bytes[stop - 1]] ? stop - 1 : stop);
            break;
          }
          if (i > from && !sb.Whole[bytes[i - 1]]) {
            char16_t c = 0;
            int32_t after = 0;
            if (const int32_t n = Utf8FormAt(i - 1 - sb.First, c)) {
              after = i - 1 + n;
            } else {
              PosKVEdit w = s;
              w.Offset = i - 1;
              if (sb.TracksBlock) w.BlockOffset += i - 1 - from;
              ReadNext(w);
              after = w.Offset;
              if (after != i) {
                // (Inside a character of the store's own reading.)
                s = w;
                continue;
              }
            }
            if (after != i) {
              moveTo(after);
              continue;
            }
          }
          moveTo(i);
          const uint8_t b0 = bytes[i - 1], b1 = bytes[i];
          candidate = sb.Whole[b0] && sb.Whole[b1] && sb.Char[b0] < 256 && sb.Char[b1] < 256;
          if (candidate) break;
          char16_t c = 0;
          int32_t n = 1;
          if (!sb.Whole[b1]) n = Utf8FormAt(i - sb.First, c);
          else c = sb.Char[b1];
          candidate = n == 0 || accepts(c);
          if (candidate) break;
          moveTo(i + n);
        }
      }
      if (!candidate) SkipByteNonCandidates(s, std::min(last + 1, SubjectEnd), *byteFilter);
      if (s.Offset > last) return none(s);
    }
    // (Group 0 is moved to the start only where the search leaves it: no
    // run reads it.)
    MatchStart = s;
    const int64_t stepsBefore = r.FindSteps;
    // The empty match the backtracker refuses at the start (and takes only
    // when no other path matches).
    const bool refuseEmpty = Pattern->CheckEmptyMatch &&
                             (Pattern->SkipZeroLength || (RejectEmptyAtPrev && s.Offset == PrevMatchEnd));
    if (SubjectBytes.On && !InByteSpan(s)) {
      // (The span of a start a run begins at, as ReadNext would take it.)
      const TSubjectBytes& sb = SubjectBytes;
      if (sb.Bytes == nullptr || s.Offset < sb.First || s.Offset >= sb.End || (sb.TracksBlock && s.Block != sb.Block))
        FetchBytes(s);
    }
    int run;
    if (r.Compact) {
      run = RunnerRun<int32_t, false>(r.SmallJobs, r.SmallLog, refuseEmpty);
    } else if (SubjectBytes.On && InByteSpan(s)) {
      // Over bytes a run stays compact while its cursors stay in the span's
      // block; one that leaves it is made again with whole cursors.
      run = RunnerRun<int32_t, true>(r.SmallJobs, r.SmallLog, refuseEmpty);
      if (run == -2 && Status == pmsNone) {
        r.FindSteps = stepsBefore;
        run = RunnerRun<PosKVEdit, false>(r.Jobs, r.Log, refuseEmpty);
      }
    } else {
      run = RunnerRun<PosKVEdit, false>(r.Jobs, r.Log, refuseEmpty);
    }
    if (Status != pmsNone) return 0;
    if (run == -2) {
      // The store moved more than a cursor's offset after all.
      r.Compact = false;
      continue;
    }
    if (run < 0 || (r.FindSteps - stepsBefore) > TProgramRunner::kStepsPerStart || r.FindSteps > findCap) {
      // Too costly for the runner: the backtracker takes this start over,
      // and the rest of the search, with its step counting.
      if (run == 1) {
        ResetGroups();
        g0->OpenCapture(MatchStart);
      } else {
        leaveOpen();
      }
      Tables.RunnerKnown = 0;
      return -1;
    }
    if (run == 1) {
      // Where matches may run on past the search's end, the backtracker's
      // first-token scans take no start at that end and no text that runs
      // past it: such a match is the backtracker's to find from s.
      if (SearchEnd.Offset < SubjectEnd && (MatchEnd.Offset > SearchEnd.Offset || s.Offset >= SearchEnd.Offset)) {
        ResetGroups();
        g0->OpenCapture(MatchStart);
        return -1;
      }
      leaveOpen();
      LongestSaved.reset();
      Token = nullptr;
      return 1;
    }
    if (oneStart || s.Offset >= last || s.Offset >= SubjectEnd) return 0;
    if (span)
      s.Offset += 2;
    else
      ReadNext(s);
  }
}

// One depth-first run of the program from MatchStart over jobs and a log
// that keep positions as TPos (an offset alone where the subject's cursors
// differ only in their offsets, or in their offsets and block offsets
// alike). The capture operations of the path are logged, not made: a job
// popped cuts the log back, a backreference reads its group's capture from
// the log (its last close or unset, and the open before that close), and a
// match replays the log into the groups as the visited-bits run does
// (BoundedReplay). kBytes: a compact run over the bytes of a UTF-8 or
// single-byte subject, which reads the characters of the current span in
// place (every other character through the store). 1: a match, its
// captures in the groups and its end in MatchEnd; 0: no match from
// MatchStart; -1: the run took more than its budget of steps, -2: a compact
// run met a cursor that moved otherwise (the groups untouched but for a
// match).
template <class TPos, bool kBytes>
int TPatternMatcher::RunnerRun(TGrowArray<TBoundedMatch::TJobOf<TPos>>& jobs,
                               TGrowArray<TBoundedMatch::TLogOf<TPos>>& log, bool refuseEmpty) {
  TProgramRunner& r = *Tables.Runner;
  constexpr bool kCompact = std::is_same_v<TPos, int32_t>;
  static_assert(kCompact || !kBytes, "a run over bytes keeps offsets");
  const PosKVEdit like = MatchStart;
  const TSubjectBytes& sb = SubjectBytes;
  // A block store's cursor moves its block offset with its offset.
  const int32_t track = kBytes && sb.TracksBlock ? 1 : 0;
  bool refused = false;
  const TMatchInstr* const code = r.Program->Code.data();
  const int32_t* const slotOf = r.SlotOf.data();
  // Over a UTF-16 string the single-unit tests, word boundaries and
  // references read the units in place (a unit moves a cursor by two
  // bytes, as the store's NextChar does).
  const char16_t* const units = kCompact && !kBytes && r.FiltersMade ? SpanUnits : nullptr;
  const TUnitFilter* const* const filters =
      units != nullptr || (kBytes && r.FiltersMade) ? r.Filters.data() : nullptr;
  auto takes = [](const TUnitFilter* f, const TPatternToken* t, char16_t u) {
    return u < 256 ? f->Low[u] : SingleUnitAccepts(t, u);
  };
  // Over bytes: the character at (before) offset o where the current span
  // reads it in place, as ReadNext (ReadPrev) would; its length in bytes, 0
  // where the store is to read it.
  // The span is held in locals, taken again after every step that the
  // store may have read (which may move the span to another block).
  const uint8_t* spanBytes = nullptr;  // spanBytes[o] is the byte at offset o
  int32_t spanLo = 0, spanHi = 0;
  const bool* const whole = sb.Whole.data();
  const char16_t* const wholeChar = sb.Char.data();
  auto refresh = [&]() {
    if constexpr (kBytes) {
      spanLo = spanHi = 0;
      if (sb.On && sb.Bytes != nullptr && (!sb.TracksBlock || sb.Block == like.Block)) {
        spanBytes = sb.Bytes - sb.First;
        spanLo = sb.Lo;
        spanHi = sb.Hi;
      }
    }
  };
  refresh();
  auto charAt = [&](int32_t o, char16_t& c) -> int32_t {
    if (o < spanLo || o >= spanHi) return 0;
    const uint8_t b = spanBytes[o];
    if (whole[b]) {
      c = wholeChar[b];
      return 1;
    }
    return Utf8FormAt(o - sb.First, c);
  };
  auto charBefore = [&](int32_t o, char16_t& c) -> int32_t {
    if (o <= spanLo || o > spanHi) return 0;
    const uint8_t b = spanBytes[o - 1];
    if (whole[b]) {
      c = wholeChar[b];
      return 1;
    }
    return Utf8FormBefore(o - sb.First, c);
  };
  // A cursor moved n bytes (units) on in place.
  auto advance = [=](PosKVEdit& q, int32_t n) {
    q.Offset += n;
    if constexpr (kBytes) q.BlockOffset += track * n;
  };
  // Whether the store moved a cursor from `from` to w other than a compact
  // run keeps cursors.
  auto strayed = [=](const PosKVEdit& w, const PosKVEdit& from) {
    return w.Block != from.Block || w.BlockOffset - from.BlockOffset != track * (w.Offset - from.Offset);
  };
  const int32_t* const byteClassOf = kBytes && filters != nullptr ? r.ByteClassOf.data() : nullptr;
  const std::array<uint8_t, 256>* const byteClasses = r.ByteClasses.data();
  jobs.clear();
  log.clear();
  r.AtomicRuns.clear();
  ++r.Runs;
  if constexpr (kBytes) ++r.ByteRuns;
  int64_t steps = 0, checkAt = kRunnerAbortCheck;
  auto done = [&](int result) {
    r.FindSteps += steps;
    return result;
  };
  int32_t pc = r.Program->Entry;
  PosKVEdit p = MatchStart;
  // Whether some way took a character (see the end).
  bool took = false;
  while (true) {
    while (true) {
      if (++steps >= checkAt) {
        checkAt = steps + kRunnerAbortCheck;
        if (AbortRequested.load(std::memory_order_relaxed)) {
          Status = pmsAborted;
          return done(0);
        }
        if (steps > TProgramRunner::kStepsPerStart) return done(-1);
      }
      const TMatchInstr& in = code[pc];
      bool goOn = true;
      int32_t next = in.Out;
      switch (in.Op) {
        case moMatch:
          if (refuseEmpty && p.Offset == MatchStart.Offset) {
            refused = true;
            goOn = false;
            break;
          }
          for (const TBoundedMatch::TLogOf<TPos>& e : log) BoundedReplay(code[e.Pc], RestorePos(e.Pos, like, track));
          MatchEnd = p;
          Matched = true;
          return done(1);
        case moSplit:
          jobs.push_back({in.Out2, int32_t(log.size()), KeepPos(p, TPos{})});
          break;
        case moAssert:
          if ((units != nullptr || (kBytes && filters != nullptr)) && r.WordTableOf[size_t(pc)] >= 0 &&
              p.Offset > SubjectStart && p.Offset < SubjectEnd &&
              !(Pattern->SearchStartIsEdge && p.Offset == SearchStart.Offset)) {
            char16_t before = 0xFFFF, at = 0xFFFF;
            if constexpr (kBytes) {
              if (p.Offset > spanLo && p.Offset < spanHi) {
                const std::array<uint8_t, 256>& classes = byteClasses[byteClassOf[pc]];
                const uint8_t wb = classes[spanBytes[p.Offset - 1]], wa = classes[spanBytes[p.Offset]];
                if ((wb | wa) < 2) {
                  goOn = WordBoundaryBetween(in.Token->WordBoundaryKind, wb != 0, wa != 0);
                  break;
                }
              }
              if (charBefore(p.Offset, before) == 0 || charAt(p.Offset, at) == 0) {
                before = 0xFFFF;
                at = 0;  // (read by the store)
              }
            } else {
              before = units[p.Offset / 2 - 1];
              at = units[p.Offset / 2];
            }
            if (before != 0xFFFF || at != 0) {
              // (As WordBoundaryHolds reads a boundary between two characters.)
              const std::array<bool, 256>& word = r.WordTables[size_t(r.WordTableOf[size_t(pc)])];
              goOn = WordBoundaryBetween(in.Token->WordBoundaryKind,
                                         before < 256 ? word[before] : IsWordClass(in.Token, before),
                                         at < 256 ? word[at] : IsWordClass(in.Token, at));
              break;
            }
          }
          // The edge tests read the token under test from Token.
          Token = in.Token;
          goOn = AtEdge(in.Token, p) ? EdgeHolds(in.Token) : TestZeroWidth(in.Token, p);
          refresh();
          break;
        case moConsume:
          if constexpr (kBytes) {
            char16_t c;
            int32_t n;
            if (filters != nullptr && filters[pc] != nullptr && p.Offset < SubjectEnd) {
              if (p.Offset >= spanLo && p.Offset < spanHi) {
                const uint8_t k = byteClasses[byteClassOf[pc]][spanBytes[p.Offset]];
                if (k < 2) {
                  goOn = k != 0;
                  advance(p, 1);
                  break;
                }
              }
              if ((n = charAt(p.Offset, c)) != 0) {
                goOn = takes(filters[pc], in.Token, c);
                advance(p, n);
                break;
              }
            }
          }
          if (filters != nullptr && filters[pc] != nullptr && !kBytes) {
            goOn = p.Offset < SubjectEnd && takes(filters[pc], in.Token, units[p.Offset / 2]);
            p.Offset += 2;
          } else if (AtEdge(in.Token, p)) {
            goOn = false;
          } else {
            PosKVEdit w = p;
            goOn = TestOne(in.Token, w);
            refresh();
            if (kCompact && strayed(w, p)) return done(-2);
            p = w;
          }
          break;
        case moConsumeMax: {
          const TPatternToken* t = in.Token;
          int32_t n = 0;
          bool refusedOne = false;
          if constexpr (kBytes) {
            if (filters != nullptr && filters[pc] != nullptr) {
              const TUnitFilter* f = filters[pc];
              // (Characters begin before stop, their forms may end after it.)
              const int32_t stop = std::min(SubjectEnd, spanHi);
              int32_t o = p.Offset;
              const uint8_t* const classes = byteClasses[byteClassOf[pc]].data();
              if (o >= spanLo) {
                while (n < t->MaxCount && o < stop) {
                  const uint8_t b = spanBytes[o];
                  const uint8_t known = classes[b];
                  if (known == 1) {
                    ++o;
                    ++n;
                    continue;
                  }
                  if (known == 0) {
                    refusedOne = true;
                    break;
                  }
                  char16_t c;
                  int32_t k = 1;
                  if (whole[b]) {
                    c = wholeChar[b];
                  } else if ((k = Utf8FormAt(o - sb.First, c)) == 0) {
                    break;
                  }
                  if (!takes(f, t, c)) {
                    refusedOne = true;
                    break;
                  }
                  o += k;
                  ++n;
                }
              }
              advance(p, o - p.Offset);
            }
          }
          if (filters != nullptr && filters[pc] != nullptr && !kBytes) {
            const TUnitFilter* f = filters[pc];
            const int32_t room = (SubjectEnd - p.Offset) / 2;
            const int32_t most = t->MaxCount < room ? t->MaxCount : room;
            const char16_t* u = units + p.Offset / 2;
            while (n < most && takes(f, t, u[n])) ++n;
            p.Offset += 2 * n;
          } else if (!refusedOne) {
            while (n < t->MaxCount && !AtEdge(t, p)) {
              PosKVEdit w = p;
              const bool took = TestOne(in.Token, w);
              refresh();
              if (!took) break;
              if (kCompact && strayed(w, p)) return done(-2);
              p = w;
              ++n;
            }
          }
          steps += n >> 2;
          goOn = n >= t->MinCount;
          if (n == 0) next = in.Out2;
          break;
        }
        case moBackref: {
          // The group's capture on this path: its last close, or an unset
          // after it, in the log; else what the group held when the run
          // began.
          const int32_t slot = slotOf[pc];
          int32_t i = int32_t(log.size());
          int found = 0;  // 1 a capture closed on the path, 2 unset on it
          while (found == 0 && i-- > 0) {
            const int32_t at = log[size_t(i)].Pc;
            const TMatchOp op = code[at].Op;
            if (op == moClose && slotOf[at] == slot)
              found = 1;
            else if ((op == moUnsetSkipped && slotOf[at] == slot) ||
                     (op == moUnset && ((r.UnsetMasks[size_t(at)] >> slot) & 1) != 0))
              found = 2;
          }
          steps += (int64_t(log.size()) - i) >> 2;
          PosKVEdit lo, hi;
          if (found == 1) {
            // (A close without an open takes its start from the close.)
            int32_t k = i;
            while (k-- > 0 && !(code[log[size_t(k)].Pc].Op == moOpen && slotOf[log[size_t(k)].Pc] == slot)) {
            }
            hi = RestorePos(log[size_t(i)].Pos, like, track);
            lo = k >= 0 ? RestorePos(log[size_t(k)].Pos, like, track) : hi;
          } else if (found == 0) {
            const TPatternGroup* g = in.Token->BackrefGroup;
            if (g->CaptureCount > 0 && g->Captures[size_t(g->CaptureCount - 1)].Stop.Offset >= 0) {
              lo = g->Captures[size_t(g->CaptureCount - 1)].Start;
              hi = g->Captures[size_t(g->CaptureCount - 1)].Stop;
              found = 1;
            }
          }
          if (found != 1) {
            goOn = UnsetBackrefMatchesEmpty(in.Token);  // the flavor's rule for an unset group
            break;
          }
          if (hi.Offset < lo.Offset) std::swap(lo, hi);
          const int32_t length = hi.Offset - lo.Offset;
          if (length == 0) break;
          // As RepeatBackref compares: past the subject's end nothing.
          if (p.Offset >= SubjectEnd) {
            goOn = false;
            break;
          }
          if constexpr (kBytes) {
            // The capture's characters again, character for character, where
            // the span reads both in place (as MatchDataRanges compares).
            // (MatchDataRanges' first test: room for the capture's
            // characters at all.)
            if (SubjectEnd - p.Offset < length &&
                (SubjectEnd - p.Offset) / std::max(Subject->MinUnitBytes(), 1) <
                    length / std::max(Subject->MaxCharBytes, 1)) {
              goOn = false;
              break;
            }
            const TCaseMode mode = TCaseMode(in.Token->Caseless);
            int32_t a = p.Offset, b = lo.Offset;
            int verdict = -1;
            while (true) {
              if (b >= hi.Offset) {
                verdict = 1;
                break;
              }
              if (a >= SubjectEnd) {
                verdict = 0;
                break;
              }
              char16_t ca, cb;
              const int32_t na = charAt(a, ca);
              const int32_t nb = na != 0 ? charAt(b, cb) : 0;
              if (nb == 0) break;
              if (ca != cb && (mode == cmExact || !SameCharFolded(ca, cb, mode))) {
                verdict = 0;
                break;
              }
              a += na;
              b += nb;
            }
            if (verdict >= 0) {
              goOn = verdict == 1;
              steps += (a - p.Offset) >> 3;
              if (goOn) advance(p, a - p.Offset);
              break;
            }
          }
          if (units != nullptr && in.Token->Caseless == cmExact && ((lo.Offset | length | p.Offset) & 1) == 0 &&
              hi.Offset <= Subject->Size && SubjectEnd <= Subject->Size) {
            // The capture's units again, unit for unit, in place.
            if (p.Offset + length > SubjectEnd) {
              goOn = false;
              break;
            }
            const char16_t* a = units + lo.Offset / 2;
            const char16_t* b = units + p.Offset / 2;
            const int32_t n = length / 2;
            int32_t k = 0;
            while (k < n && a[k] == b[k]) ++k;
            goOn = k == n;
            p.Offset += length;
            steps += n >> 3;
            break;
          }
          PosKVEdit w = p;
          goOn = TKVEditorData::MatchDataRanges(*Subject, w, SubjectEnd, *Subject, lo, hi.Offset,
                                                TCaseMode(in.Token->Caseless));
          refresh();
          if (kCompact && goOn && strayed(w, p)) return done(-2);
          steps += std::abs(w.Offset - p.Offset) >> 3;
          p = w;
          break;
        }
        case moAtomic:
          r.AtomicRuns.push_back({int32_t(jobs.size()), pc});
          jobs.push_back({TBoundedMatch::kBarrier, int32_t(log.size()), KeepPos(p, TPos{})});
          next = in.Out2;
          break;
        case moAtomicEnd: {
          // The sub-program's first way to its end: the ways it left untried
          // go (its captures stay on the path).
          const TProgramRunner::TAtomicRun run = r.AtomicRuns.back();
          r.AtomicRuns.pop_back();
          jobs.resize(size_t(run.JobIndex));
          next = code[run.Pc].Out;
          break;
        }
        case moOpen:
        case moClose:
        case moUnset:
        case moUnsetSkipped:
          log.push_back({pc, KeepPos(p, TPos{})});
          break;
        case moFail:
          goOn = false;
          break;
        case moNotNext: {
          if (filters != nullptr && filters[pc] != nullptr) {
            if constexpr (kBytes) {
              char16_t c;
              if (p.Offset >= SubjectEnd) break;
              if (charAt(p.Offset, c) != 0) {
                goOn = !takes(filters[pc], in.Token, c);
                break;
              }
            } else {
              goOn = p.Offset >= SubjectEnd || !takes(filters[pc], in.Token, units[p.Offset / 2]);
              break;
            }
          }
          PosKVEdit w = p;
          goOn = AtEdge(in.Token, p) || !TestOne(in.Token, w);
          refresh();
          break;
        }
        case moLook:
          goOn = LookUnitHolds(in.Token, p);
          refresh();
          break;
      }
      if (!goOn) break;
      took = took || p.Offset != MatchStart.Offset;
      pc = next;
    }
    // The way followed failed: the last way left open, if any.
    while (true) {
      if (jobs.empty()) {
        // The steps of a run in which no way took a character are not
        // counted: the scans for starts pass over such starts by their
        // first characters where they can (over a string or bytes in
        // place, not through the store), and the find hands over to the
        // backtracker at the same start whichever scan found them.
        if (took) r.FindSteps += steps;
        if (!refused) return 0;
        // Only the refused empty match: the backtracker takes it with
        // every capture undone, and the search steps past it.
        MatchEnd = MatchStart;
        Matched = true;
        return 1;
      }
      const TBoundedMatch::TJobOf<TPos> job = jobs.back();
      jobs.pop_back();
      log.resize(size_t(job.LogSize));
      if (job.Pc != TBoundedMatch::kBarrier) {
        pc = job.Pc;
        p = RestorePos(job.Pos, like, track);
        break;
      }
      // The innermost sub-program found no way to its end: nor does the
      // instruction that ran it.
      r.AtomicRuns.pop_back();
    }
  }
}

}  // namespace vtq
