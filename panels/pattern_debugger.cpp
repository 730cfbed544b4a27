/*
 * Runs a regex match attempt by attempt and records a trace that can be folded and walked by line
 * number. Run prepares the scope, calls RunOneAttempt for each start and assigns line numbers;
 * while an attempt is current, the match and fail hooks turn matcher states into steps through
 * MakeMatch and AddStep. Steps share one linked stack of matched tokens, whose nodes stay alive
 * after being popped because earlier steps still point at them. FinishRun adds the closing lines
 * and the initial folds, so the line queries rely on a finished Run.
 */
#include "panels/pattern_debugger.h"

#include <algorithm>

#include "buffer/edit_data.h"
#include "panels/messages.h"
#include "pattern/messages.h"
#include "platform/format.h"
#include "text/line_breaks.h"

namespace vtq {

// ---- texts ----

std::vector<std::u16string> SplitDebugLines(std::u16string_view Text, int32_t Count) {
  std::vector<std::u16string> lines;
  std::u16string_view rest = Text;
  // Cuts at most Count - 1 breaks, leaving the remainder as the last line. With Count 2,
  // "A\r\n\r\nB\r\n" gives "A" and then "B": the blank line's break is trimmed from the front of
  // the remainder.
  while (int32_t(lines.size()) + 1 < Count) {
    int32_t pos = 1;
    TKVEditorLineBreakStyle style = lbImplicit;
    FindLineBreak(rest, pos, style);
    if (style == lbImplicit) break;
    // pos is 1-based on the break's last unit.
    const size_t breakEnd = size_t(pos);
    const size_t breakStart = breakEnd - (style == lbCRLF ? 2 : 1);
    lines.emplace_back(rest.substr(0, breakStart));
    rest = rest.substr(breakEnd);
  }
  // The last line keeps no break at either end: a line of the trace shows none.
  auto isBreak = [](char16_t c) { return IsLineBreakChar(c); };
  while (!rest.empty() && isBreak(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isBreak(rest.back())) rest.remove_suffix(1);
  lines.emplace_back(rest);
  while (int32_t(lines.size()) < Count) lines.emplace_back();
  return lines;
}

namespace {

int32_t Longest(const std::vector<std::u16string>& Lines) {
  size_t width = 0;
  for (const std::u16string& s : Lines) width = std::max(width, s.size());
  return int32_t(width);
}

TRegexDebugStrings LoadDebugStrings() {
  TRegexDebugStrings s;
  s.BacktrackLabel = kMsgDebugBacktrack;
  s.OkLabel = kMsgDebugOk;
  s.FailedFormat = kMsgDebugFailed;
  s.FoundFormat = kMsgDebugFound;
  s.ZeroLengthFormat = kMsgDebugZeroLength;
  s.LineScopeNote = kMsgDebugLineScope;
  s.PageScopeNote = kMsgDebugPageScope;
  s.TooComplexText = kMsgDebugTooComplex;
  s.RecursionText = msg::kMatcherInfiniteRecursion;
  s.AttemptFormat = kMsgDebugAttempt;
  s.CatastrophicLines = SplitDebugLines(kMsgDebugCatastrophic, 2);
  s.StoppedLines = SplitDebugLines(kMsgDebugStopped, 2);
  s.FirstTokenLines = SplitDebugLines(kMsgDebugFirstToken, 4);
  s.EmptyLines = SplitDebugLines(kMsgDebugEmpty, 2);
  // Widths are measured after the texts are filled in. Those of the formats count %d as two
  // characters; Run measures the formatted header and result itself.
  s.BacktrackWidth = int32_t(s.BacktrackLabel.size());
  s.OkWidth = int32_t(s.OkLabel.size());
  s.FailedWidth = int32_t(s.FailedFormat.size());
  s.FoundWidth = int32_t(s.FoundFormat.size());
  s.ZeroLengthWidth = int32_t(s.ZeroLengthFormat.size());
  s.TooComplexWidth = std::max(int32_t(s.TooComplexText.size()), Longest(s.CatastrophicLines));
  s.StoppedWidth = Longest(s.StoppedLines);
  s.FirstTokenWidth = Longest(s.FirstTokenLines);
  return s;
}

}  // namespace

const TRegexDebugStrings& RegexDebugStrings() {
  static const TRegexDebugStrings strings = LoadDebugStrings();
  return strings;
}

// Nodes link from the top down to the bottom, so the array is filled from its end: with depth 3
// the top entry lands at index 2 and the oldest at 0.
void StackEntries(const TDebuggerStep& Step, std::vector<const TDebuggerMatch*>& Entries) {
  Entries.assign(size_t(Step.Depth()), nullptr);
  size_t i = Entries.size();
  for (const TDebuggerStackNode* n = Step.Stack; n && i > 0; n = n->Parent) Entries[--i] = n->Entry;
}

// ---- the debugger ----

TPatternDebugger::TPatternDebugger() {
  // The trace reads every character through the buffer; the fast paths
  // would skip the starts and tokens it has to report.
  FastPaths = false;
  SkipDeadStarts = false;
}

TPatternDebugger::~TPatternDebugger() = default;

// The order of the offsets does not matter. A character that To falls inside counts in full, and a
// step that makes no progress ends the count instead of looping.
int32_t TPatternDebugger::CharsBetween(int32_t From, int32_t To) const {
  if (From > To) std::swap(From, To);
  PosKVEdit p = Subject->PosAt(From);
  int32_t n = 0;
  while (p.Offset < To) {
    const int32_t before = p.Offset;
    Subject->SkipChars(p, 1);
    if (p.Offset <= before) break;
    ++n;
  }
  return n;
}

// Counts on from the previous call, so rising offsets cost only the gap between them; an offset
// below the last one restarts from 0.
int32_t TPatternDebugger::CharIndexAt(int32_t Offset) {
  if (Offset < CountedOffset) CountedOffset = CountedChars = 0;
  CountedChars += CharsBetween(CountedOffset, Offset);
  CountedOffset = Offset;
  return CountedChars;
}

// Describes the token's text with columns not yet placed behind the stack's top entry; the hooks
// shift them. Without repetitions the range stays empty at the current position.
TDebuggerMatch TPatternDebugger::MakeMatch(const TPatternMatcherState& S) {
  TDebuggerMatch m;
  const TPatternToken* t = S.Token;
  if (const auto* d = dynamic_cast<const TDebugTokenData*>(t->Data)) {
    m.RegexStart = d->RegexStart;
    m.RegexEnd = d->RegexEnd;
  }
  const int32_t pos = S.Position.Offset;
  m.SubjectStart = m.SubjectStop = m.LastRepStart = pos;
  const TPatternGroup* g = t->CaptureGroup;
  if (S.Repeat == 0) return m;
  if (g && g->CaptureCount > 0) {
    const TPatternGroup::TCapture& last = g->Captures[size_t(g->CaptureCount - 1)];
    m.LastRepStart = last.Start.Offset;
    m.SubjectStop = last.Stop.Offset;
    m.SubjectStart = last.Start.Offset;
    if (t->Kind == tkGroup) {
      // A group: the text of its last n iterations.
      const int32_t n = std::min(S.Repeat, g->CaptureCount);
      // With 5 captures and 3 repetitions this takes index 2, so the range runs from the third
      // last iteration's start to the last one's stop.
      m.SubjectStart = g->Captures[size_t(g->CaptureCount - n)].Start.Offset;
    }
    m.ColumnEnd = CharsBetween(m.SubjectStart, m.SubjectStop);
    return m;
  }
  if (t->ZeroWidth || !t->SingleChar) return m;
  // A single-character token repeated n times, its text read back from where
  // the repetitions stopped.
  const bool forward = (S.Repeat < t->MinCount) != t->Backward;
  // A token that is not Backward, with MinCount 2, steps back from pos after 3 repetitions but
  // forward after 1; Backward reverses both.
  PosKVEdit p = Subject->PosAt(pos);
  int32_t steps = 0;
  for (int32_t i = 0; i < S.Repeat; ++i) {
    const int32_t before = p.Offset;
    if (forward) {
      if (p.Offset >= Subject->Size) break;
      Subject->SkipChars(p, 1);
    } else {
      if (p.Offset <= 0) break;
      Subject->BackChars(p, 1);
    }
    if (p.Offset == before) break;
    if (i == 0) m.LastRepStart = p.Offset;
    ++steps;
  }
  // After stepping forward this exceeds SubjectStop, which is still pos; the hooks therefore trim
  // at the smaller of the two.
  m.SubjectStart = p.Offset;
  m.ColumnEnd = steps;
  return m;
}

// Nodes and steps hold addresses of these elements, so both containers must keep elements in place
// when they grow.
void TPatternDebugger::Push(const TDebuggerMatch& Entry) {
  AllMatches.push_back(Entry);
  Nodes.push_back(TDebuggerStackNode{&AllMatches.back(), MatchStack, MatchStack ? MatchStack->Depth + 1 : 1});
  MatchStack = &Nodes.back();
}

// Drops what starts at or after Offset and shortens what reaches past it. With entries 0-3 and 3-8
// and a cut at 5, the second gives way to a copy 3-5; the original stays untouched for the steps
// that refer to it.
void TPatternDebugger::TrimStack(int32_t Offset) {
  while (MatchStack && MatchStack->Entry->SubjectStart >= Offset) MatchStack = MatchStack->Parent;
  if (!MatchStack || MatchStack->Entry->SubjectStop <= Offset) return;
  // The top reaches past the cut: a copy of it ending there takes its place.
  TDebuggerMatch cut = *MatchStack->Entry;
  cut.SubjectStop = Offset;
  cut.LastRepStart = cut.SubjectStart;
  cut.ColumnEnd = cut.ColumnStart + CharsBetween(cut.SubjectStart, Offset);
  MatchStack = MatchStack->Parent;
  Push(cut);
}

// Compares places in the regex, not in the subject, since a lookaround's inner tokens may have
// matched on either side of its position.
void TPatternDebugger::PopStackAbove(int32_t RegexOffset) {
  while (MatchStack && MatchStack->Entry->RegexStart > RegexOffset) MatchStack = MatchStack->Parent;
}

TPatternTokenVerdict TPatternDebugger::AddStep(TDebuggerStepKind Kind, const TDebuggerMatch* Failure) {
  TDebuggerAttempt& A = *Current;
  TDebuggerStep step;
  step.Kind = Kind;
  step.Stack = MatchStack;
  step.Failure = Failure;
  step.Line = A.Steps.empty() ? A.FirstLine + 1 : A.Steps.back().Line + 1;
  A.Steps.push_back(step);
  if (A.StepCount() >= kAttemptStepLimit) {
    Status = pmsCatastrophicBacktracking;
    return ptvStop;
  }
  return ptvDefault;
}

TPatternTokenVerdict TPatternDebugger::OnMatchHook(TPatternMatcherState* S) {
  // Hooks called outside an attempt record nothing, as Run clears Current between attempts.
  if (!Current) return ptvDefault;
  TDebuggerMatch m = MakeMatch(*S);
  if (S->Token->Kind == tkGroup && S->Token->ZeroWidth)
    PopStackAbove(m.RegexStart);  // a lookaround: what it matched inside is gone
  else
    TrimStack(std::min(m.SubjectStart, m.SubjectStop));
  if (MatchStack) {
    const int32_t shift = MatchStack->Entry->ColumnEnd;
    m.ColumnStart += shift;
    m.ColumnEnd += shift;
  }
  const TRegexDebugStrings& T = RegexDebugStrings();
  MaxWidth = std::max(MaxWidth, m.Empty() ? m.ColumnEnd + T.OkWidth : m.ColumnEnd);
  Push(m);
  return AddStep(dskMatch, nullptr);
}

TPatternTokenVerdict TPatternDebugger::OnFailHook(TPatternMatcherState* S) {
  if (!Current) return ptvDefault;
  TDebuggerMatch m = MakeMatch(*S);
  TrimStack(std::min(m.SubjectStart, m.SubjectStop));
  if (MatchStack) {
    const TDebuggerMatch& top = *MatchStack->Entry;
    m.ColumnStart += top.ColumnEnd;
    m.ColumnEnd += top.ColumnEnd;
    m.Alternate = top.Empty() ? top.Alternate : !top.Alternate;
  }
  MaxWidth = std::max(MaxWidth, m.ColumnEnd + RegexDebugStrings().BacktrackWidth);
  // Kept but not pushed: the failed token belongs to this step alone, and the stack still holds
  // the matched tokens.
  AllMatches.push_back(m);
  const int32_t at = std::max({S->Position.Offset, m.SubjectStart, m.SubjectStop});
  // The token failed at the end of the scope unit while the buffer goes on, which adds a note line
  // should the attempt fail.
  if (at == SubjectEnd && SubjectEnd < Subject->Size) Current->ScopeBoundary = true;
  return AddStep(dskBacktrack, &AllMatches.back());
}

// One attempt from MatchStart; true when it matched. Empty tells whether the
// match (or the refused match) is empty.
bool TPatternDebugger::RunOneAttempt(bool& Empty) {
  TDebuggerAttempt& A = *Current;
  ResetGroups();
  TPatternGroup* g0 = Pattern->Groups;
  g0->OpenCapture(MatchStart);
  bool ok;
  if (Pattern->Start) {
    Token = Pattern->Start;
    State = msTryToken;
    ok = RunTokens();
    if (ok) g0->CloseCapture(MatchEnd, 0, 0);
  } else {
    MatchEnd = MatchStart;
    ok = true;
  }
  Empty = MatchEnd.Offset == MatchStart.Offset;
  if (!ok) return false;
  // Refuses an empty match when the pattern skips them or when it would sit right where the
  // previous match ended.
  if (Empty && (Pattern->SkipZeroLength || (RejectEmptyAtPrev && MatchStart.Offset == PrevMatchEnd))) {
    A.ZeroLengthSkipped = true;
    return false;
  }
  // The follow-up tokens can still turn the match into a failure. They run with the empty-match
  // flags off, and the flags and match bounds are put back so that they keep describing the main
  // match.
  if (Pattern->Start && Pattern->PostMatch) {
    const PosKVEdit savedStart = MatchStart, savedEnd = MatchEnd;
    const bool savedSkip = Pattern->SkipZeroLength, savedReject = RejectEmptyAtPrev;
    Pattern->SkipZeroLength = false;
    RejectEmptyAtPrev = false;
    Token = Pattern->PostMatch;
    State = msTryToken;
    ok = RunTokens();
    Pattern->SkipZeroLength = savedSkip;
    RejectEmptyAtPrev = savedReject;
    MatchStart = savedStart;
    MatchEnd = savedEnd;
  }
  return ok;
}

// Kept whole: the attempts of a run in order, with the moves from one start
// and one scope unit to the next between them.
void TPatternDebugger::Run(TKVEditorData* Buffer, TTestScope AScope, int32_t StartOffset, int32_t SearchStartOffset,
                           int32_t APrevMatchEnd, bool ARejectEmpty, bool UntilEnd) {
  // Cleared before the null check, so a call without a pattern or buffer leaves an empty trace
  // rather than the previous one.
  Attempts.clear();
  AllMatches.clear();
  Nodes.clear();
  MatchStack = nullptr;
  Current = nullptr;
  Scope = AScope;
  Status = pmsNone;
  TooManySteps = false;
  StepTotal = 0;
  MaxWidth = 0;
  CountedOffset = CountedChars = 0;
  LineCount = TraceLineCount = VisibleLines = 0;
  if (!Pattern || !Buffer) return;
  TKVEditorData& B = *Buffer;
  Subject = Buffer;
  PosKVEdit next = B.PosAt(std::clamp(StartOffset, 0, B.Size));
  PosKVEdit unit = next;
  FindScopeStart(Scope, B, unit);
  SubjectStart = unit.Offset;
  SearchEnd = next;
  FindScopeEnd(Scope, B, SearchEnd);
  SubjectEnd = SearchEnd.Offset;
  // The attempt runs where it starts, in the context of the search that
  // began at the search start (a start anchor holds there only).
  SearchStart = B.PosAt(std::clamp(SearchStartOffset, SubjectStart, next.Offset));
  PrevMatchEnd = APrevMatchEnd;
  RejectEmptyAtPrev = ARejectEmpty;
  StartSearchBudget();
  const TRegexDebugStrings& T = RegexDebugStrings();
  for (;;) {
    // Tested between attempts, so one under way is not cut off here and the total may pass the
    // limit.
    if (StepTotal >= kRunStepLimit) {
      TooManySteps = true;
      break;
    }
    // Infinite recursion ends one attempt only.
    if (Status == pmsInfiniteRecursion || Status == pmsStoppedByEvent) Status = pmsNone;
    MatchStart = next;
    Attempts.emplace_back();
    TDebuggerAttempt& A = Attempts.back();
    A.Offset = next.Offset;
    A.CharIndex = CharIndexAt(next.Offset);
    A.FirstLine = Attempts.size() > 1 ? Attempts[Attempts.size() - 2].NextLine : 0;
    Current = &A;
    MatchStack = nullptr;
    bool empty = false;
    const bool matched = RunOneAttempt(empty);
    Current = nullptr;
    A.Matched = matched;
    if (matched) A.MatchEnd = MatchEnd.Offset;
    A.Status = Status;
    StepTotal += A.StepCount();
    A.ResultLine = A.Steps.empty() ? A.FirstLine + 1 : A.Steps.back().Line + 1;
    if (matched) A.ScopeBoundary = false;
    A.NextLine = A.ResultLine + (A.ScopeBoundary ? 2 : 1);
    MaxWidth = std::max({MaxWidth, int32_t(HeaderText(A).size()), int32_t(ResultText(A).size())});
    if (A.ScopeBoundary)
      MaxWidth = std::max(MaxWidth, int32_t((Scope == tsLine ? T.LineScopeNote : T.PageScopeNote).size()));
    if (!UntilEnd || Status == pmsAborted || Status == pmsCatastrophicBacktracking) break;
    bool unitDone = false;
    // After a match the search resumes through AdvanceStart, whose false ends the scope unit;
    // after a failure, or without a start token, it moves one character.
    if (matched && Pattern->Start) {
      PrevMatchEnd = MatchEnd.Offset;
      MatchStart = MatchEnd;
      if (AdvanceStart(empty)) {
        SearchStart = MatchStart;
        next = MatchStart;
      } else {
        unitDone = true;
      }
    } else {
      if (next.Offset >= B.Size) break;
      if (next.Offset >= SubjectEnd) {
        unitDone = true;
      } else {
        const int32_t before = next.Offset;
        B.SkipChars(next, 1);
        if (next.Offset <= before) break;
        if (A.ZeroLengthSkipped) {
          // As a find does after refusing an empty match.
          if (SearchStart.Offset == PrevMatchEnd) SearchStart = next;
          RejectEmptyAtPrev = false;
        }
      }
    }
    if (unitDone) {
      PosKVEdit unitEnd = B.PosAt(SubjectEnd);
      PosKVEdit nextUnit = unitEnd;
      // Without a break after the unit there is no next one and the run ends. Otherwise the search
      // state restarts at the new unit, where an empty match is no longer refused for touching the
      // previous one.
      if (!SkipLineBreak(B, nextUnit, unitEnd)) break;
      SubjectStart = nextUnit.Offset;
      SearchEnd = nextUnit;
      FindScopeEnd(Scope, B, SearchEnd);
      SubjectEnd = SearchEnd.Offset;
      next = nextUnit;
      SearchStart = nextUnit;
      PrevMatchEnd = nextUnit.Offset;
      RejectEmptyAtPrev = false;
    }
  }
  FinishRun();
}

void TPatternDebugger::FinishRun() {
  Clear();
  MatchStack = nullptr;
  const TRegexDebugStrings& T = RegexDebugStrings();
  LineCount = TraceLineCount = Attempts.empty() ? 0 : Attempts.back().NextLine;
  // ClosingLines picks its list by the counts 3, 2 and 4, so they must stay distinct and equal to
  // the sizes of those lists.
  if (Status == pmsCatastrophicBacktracking) {
    LineCount += 3;
    MaxWidth = std::max(MaxWidth, T.TooComplexWidth);
  } else if (TooManySteps) {
    LineCount += 2;
    MaxWidth = std::max(MaxWidth, T.StoppedWidth);
  } else if (Attempts.size() == 1 && Attempts[0].StepCount() == 1 && Attempts[0].Steps[0].Kind == dskBacktrack) {
    LineCount += 4;
    MaxWidth = std::max(MaxWidth, T.FirstTokenWidth);
  }
  VisibleLines = LineCount;
  if (Attempts.size() > 1) {
    for (TDebuggerAttempt& A : Attempts) {
      A.Folded = true;
      // Folding hides the steps but keeps header and result: attempts of 5 and 3 steps have 12
      // lines and show 4.
      VisibleLines -= A.StepCount();
    }
  }
}

// ---- texts of the lines ----

const std::vector<std::u16string>& TPatternDebugger::ClosingLines() const {
  static const std::vector<std::u16string> none;
  static const std::vector<std::u16string> catastrophic = [] {
    const TRegexDebugStrings& T = RegexDebugStrings();
    std::vector<std::u16string> lines{T.TooComplexText};
    lines.insert(lines.end(), T.CatastrophicLines.begin(), T.CatastrophicLines.end());
    return lines;
  }();
  switch (ClosingLineCount()) {
    case 3: return catastrophic;
    case 2: return RegexDebugStrings().StoppedLines;
    case 4: return RegexDebugStrings().FirstTokenLines;
    default: return none;
  }
}

std::u16string TPatternDebugger::HeaderText(const TDebuggerAttempt& A) const {
  return Format(RegexDebugStrings().AttemptFormat, {A.CharIndex});
}

std::u16string TPatternDebugger::ResultText(const TDebuggerAttempt& A) const {
  const TRegexDebugStrings& T = RegexDebugStrings();
  // Tested first because a refused empty match has Matched false and would otherwise read as a
  // failure.
  if (A.ZeroLengthSkipped) return Format(T.ZeroLengthFormat, {A.StepCount()});
  if (A.Status == pmsInfiniteRecursion) return T.RecursionText;
  return Format(A.Matched ? T.FoundFormat : T.FailedFormat, {A.StepCount()});
}

// ---- line queries ----

int32_t TPatternDebugger::AttemptAtLine(int32_t Line) const {
  const auto it = std::upper_bound(Attempts.begin(), Attempts.end(), Line,
                                   [](int32_t l, const TDebuggerAttempt& A) { return l < A.NextLine; });
  return int32_t(it - Attempts.begin());
}

int32_t TPatternDebugger::LineKind(int32_t Line, int32_t AttemptIndex) const {
  if (AttemptIndex < 0 || AttemptIndex >= int32_t(Attempts.size())) return dlkClosing;
  const TDebuggerAttempt& A = Attempts[size_t(AttemptIndex)];
  if (Line <= A.FirstLine) return A.Folded ? dlkFoldedHeader : dlkHeader;
  if (Line >= A.ResultLine) return A.Folded ? dlkFoldedResult : dlkResult;
  return Line - A.FirstLine - 1;
}

int32_t TPatternDebugger::HiddenLinesBefore(int32_t FirstLine, int32_t LastLine) const {
  int32_t lines = LastLine - FirstLine;
  for (int32_t i = std::min(AttemptAtLine(LastLine), int32_t(Attempts.size()) - 1); i >= 0; --i) {
    const TDebuggerAttempt& A = Attempts[size_t(i)];
    if (A.NextLine <= FirstLine) break;
    if (A.Folded && A.FirstLine < LastLine) lines -= A.StepCount();
  }
  return lines;
}

// Kept whole: one walk with a case per kind of line passed.
int32_t TPatternDebugger::MoveLines(int32_t Line, int32_t Count, int32_t& AttemptIndex, int32_t& Kind) const {
  // Moves by visible lines, down for a positive Count and up for a negative one. With folded
  // attempts at 0-6 and 7-11, two down from 0 goes to 6 and then 7.
  const int32_t n = int32_t(Attempts.size());
  const int32_t last = std::max(LineCount - 1, 0);
  Line = std::clamp(Line, 0, last);
  int32_t ai = AttemptAtLine(Line);
  if (ai < n) {
    const TDebuggerAttempt& A = Attempts[size_t(ai)];
    // A line among the hidden steps stands for its result line.
    if (A.Folded && Line > A.FirstLine && Line < A.ResultLine) Line = A.ResultLine;
  }
  if (Count > 0) {
    int32_t c = Count;
    while (c > 0 && Line < last) {
      if (ai >= n) {
        Line = std::min(Line + c, last);
        break;
      }
      const TDebuggerAttempt& A = Attempts[size_t(ai)];
      if (A.Folded && Line == A.FirstLine) {
        Line = A.ResultLine;
        --c;
        continue;
      }
      const int32_t rest = A.NextLine - 1 - Line;
      if (c <= rest) {
        Line += c;
        c = 0;
      } else {
        // The extra 1 is the move onto the next attempt's header. After the last attempt Line may
        // be one past the end, which the final clamp corrects.
        c -= rest + 1;
        Line = A.NextLine;
        ++ai;
      }
    }
  } else {
    int32_t c = -Count;
    while (c > 0 && Line > 0) {
      if (ai >= n) {
        const int32_t above = Line - TraceLineCount;
        if (c <= above) {
          Line -= c;
          c = 0;
        } else {
          c -= above + 1;
          // Goes up from the closing lines to the last trace line; with no attempts this makes
          // Line -1, which ends the loop and is clamped to 0.
          ai = n - 1;
          Line = TraceLineCount - 1;
        }
        continue;
      }
      const TDebuggerAttempt& A = Attempts[size_t(ai)];
      if (A.Folded && Line >= A.ResultLine) {
        const int32_t above = Line - A.ResultLine;
        if (c <= above) {
          Line -= c;
          c = 0;
        } else {
          c -= above + 1;
          Line = A.FirstLine;
        }
        continue;
      }
      const int32_t above = Line - A.FirstLine;
      if (c <= above) {
        Line -= c;
        c = 0;
      } else {
        c -= above + 1;
        if (ai == 0) {
          Line = 0;
          break;
        }
        Line = A.FirstLine - 1;
        --ai;
      }
    }
  }
  Line = std::clamp(Line, 0, last);
  AttemptIndex = AttemptAtLine(Line);
  Kind = LineKind(Line, AttemptIndex);
  return Line;
}

void TPatternDebugger::SetFolded(int32_t AttemptIndex, bool Folded) {
  if (AttemptIndex < 0 || AttemptIndex >= int32_t(Attempts.size())) return;
  TDebuggerAttempt& A = Attempts[size_t(AttemptIndex)];
  // Without this return a repeated call would adjust VisibleLines twice.
  if (A.Folded == Folded) return;
  A.Folded = Folded;
  VisibleLines += Folded ? -A.StepCount() : A.StepCount();
}

}  // namespace vtq
