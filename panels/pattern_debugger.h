#pragma once
// The Debug panel's engine: TPatternDebugger runs a pattern that the debug
// compiler built (debug_regex_compiler.h) over the test subject like a find,
// and its token events record every token that matched and every token that
// failed, as attempts holding steps. The trace view draws these records; the
// line queries here say which record a line of the trace shows.
//
// A step does not copy the stack of tokens matched so far: the stack is
// persistent, each step refers to an immutable node that has a parent link
// and a depth, so a trace costs memory linear in its steps however deep its
// stacks grow. A reader walks the parent links of one step into an array
// (StackEntries).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/test_scopes.h"
#include "pattern/pattern_matcher.h"

namespace vtq {

class TKVEditorData;

// Attached to each reported pattern token: its place in the regex text
// (byte offsets of the regex box's UTF-16 text).
class TDebugTokenData : public TPatternActionData {
 public:
  TDebugTokenData(int32_t AStart, int32_t AEnd) : RegexStart(AStart), RegexEnd(AEnd) { FreeWithToken = true; }
  int32_t RegexStart;
  int32_t RegexEnd;
};

// What one token matched, or where it failed.
struct TDebuggerMatch {
  int32_t RegexStart = 0;
  int32_t RegexEnd = 0;
  int32_t SubjectStart = 0;  // where the token's text (all repetitions) begins
  int32_t SubjectStop = 0;   // where it ends
  int32_t LastRepStart = 0;  // where its last repetition begins
  int32_t ColumnStart = 0;   // columns of the trace line (characters, 0-based)
  int32_t ColumnEnd = 0;
  bool Alternate = false;  // a failed token only
  bool Empty() const { return ColumnStart >= ColumnEnd; }
};

// One node of the persistent match stack: an entry on top of its parent.
struct TDebuggerStackNode {
  const TDebuggerMatch* Entry = nullptr;
  const TDebuggerStackNode* Parent = nullptr;
  int32_t Depth = 0;  // entries from the bottom up to and with this one
};

enum TDebuggerStepKind : uint8_t { dskBacktrack = 0, dskMatch = 1 };

struct TDebuggerStep {
  TDebuggerStepKind Kind = dskMatch;
  // The match stack after the event (nullptr: empty).
  const TDebuggerStackNode* Stack = nullptr;
  // The failed token (a backtrack only).
  const TDebuggerMatch* Failure = nullptr;
  int32_t Line = 0;
  int32_t Depth() const { return Stack ? Stack->Depth : 0; }
};

// The entries of a step's stack from the bottom up.
void StackEntries(const TDebuggerStep& Step, std::vector<const TDebuggerMatch*>& Entries);

struct TDebuggerAttempt {
  int32_t Offset = 0;     // byte offset of the start
  int32_t CharIndex = 0;  // the same in characters from the subject's start
  std::vector<TDebuggerStep> Steps;
  bool Matched = false;
  int32_t MatchEnd = -1;  // byte offset where the match ends (-1: none)
  bool ZeroLengthSkipped = false;
  TPatternMatcherStatus Status = pmsNone;
  int32_t FirstLine = 0;   // the header
  int32_t ResultLine = 0;  // after the last step
  int32_t NextLine = 0;    // first line after the attempt
  bool Folded = false;
  bool ScopeBoundary = false;  // failed at the end of a unit before the text's end
  int32_t StepCount() const { return int32_t(Steps.size()); }
};

// The debugger's texts, split into the trace's lines, with the widths the
// layout needs (in characters).
struct TRegexDebugStrings {
  std::u16string BacktrackLabel, OkLabel, FailedFormat, FoundFormat, ZeroLengthFormat, LineScopeNote,
      PageScopeNote, TooComplexText, RecursionText, AttemptFormat;
  std::vector<std::u16string> CatastrophicLines, StoppedLines, FirstTokenLines, EmptyLines;
  int32_t BacktrackWidth = 0, OkWidth = 0, FailedWidth = 0, FoundWidth = 0, ZeroLengthWidth = 0,
          TooComplexWidth = 0, StoppedWidth = 0, FirstTokenWidth = 0;
};
// The process-wide record, filled on first use.
const TRegexDebugStrings& RegexDebugStrings();
// Text split at its first Count - 1 line breaks (CR LF, LF, CR, FF, VT, NEL,
// U+2028, U+2029) into Count lines; the breaks that end the last line are
// dropped, since a line of the trace holds none.
std::vector<std::u16string> SplitDebugLines(std::u16string_view Text, int32_t Count);

// The line kinds of the line queries (a step line answers its step index).
enum : int32_t {
  dlkHeader = -1,
  dlkFoldedHeader = -2,
  dlkResult = -3,
  dlkFoldedResult = -4,
  dlkClosing = -5,
};

class TPatternDebugger : public TPatternMatcher {
 public:
  // Steps of one attempt, and of a whole run before a further attempt.
  static constexpr int32_t kAttemptStepLimit = 1000000;
  static constexpr int32_t kRunStepLimit = 100000;

  TPatternDebugger();
  ~TPatternDebugger() override;

  std::vector<TDebuggerAttempt> Attempts;
  int32_t MaxWidth = 0;
  bool TooManySteps = false;
  TTestScope Scope = tsFile;
  int32_t LineCount = 0;
  int32_t TraceLineCount = 0;
  int32_t VisibleLines = 0;

  // Runs the pattern over Buffer from StartOffset: one attempt, or with
  // UntilEnd every attempt to the end of the text. SearchStartOffset,
  // APrevMatchEnd and ARejectEmpty are the state of the search that found
  // the match being replayed (StartOffset, 0, false for none).
  void Run(TKVEditorData* Buffer, TTestScope AScope, int32_t StartOffset, int32_t SearchStartOffset,
           int32_t APrevMatchEnd, bool ARejectEmpty, bool UntilEnd);

  // The token events the debug compiler binds.
  TPatternTokenVerdict OnMatchHook(TPatternMatcherState* State);
  TPatternTokenVerdict OnFailHook(TPatternMatcherState* State);

  // ---- line queries ----
  int32_t AttemptAtLine(int32_t Line) const;
  int32_t LineKind(int32_t Line, int32_t AttemptIndex) const;
  int32_t HiddenLinesBefore(int32_t FirstLine, int32_t LastLine) const;
  int32_t MoveLines(int32_t Line, int32_t Count, int32_t& AttemptIndex, int32_t& Kind) const;
  // Folds or unfolds an attempt, keeping VisibleLines.
  void SetFolded(int32_t AttemptIndex, bool Folded);
  // The number of closing lines after the trace (0, 2, 3 or 4).
  int32_t ClosingLineCount() const { return LineCount - TraceLineCount; }
  // The closing lines, and the colour-free texts of the other kinds of line.
  const std::vector<std::u16string>& ClosingLines() const;
  std::u16string HeaderText(const TDebuggerAttempt& A) const;
  std::u16string ResultText(const TDebuggerAttempt& A) const;

  // Stack nodes made by the current run (the tests check that a trace stays
  // linear in its steps).
  size_t StackNodeCount() const { return Nodes.size(); }
  int64_t TotalSteps() const { return StepTotal; }

 private:
  std::deque<TDebuggerMatch> AllMatches;  // every entry and failure, in place
  std::deque<TDebuggerStackNode> Nodes;
  const TDebuggerStackNode* MatchStack = nullptr;
  TDebuggerAttempt* Current = nullptr;
  int64_t StepTotal = 0;
  // Characters from the subject's start, counted forward from the last place asked.
  int32_t CountedOffset = 0;
  int32_t CountedChars = 0;

  TDebuggerMatch MakeMatch(const TPatternMatcherState& State);
  int32_t CharsBetween(int32_t From, int32_t To) const;
  int32_t CharIndexAt(int32_t Offset);
  void Push(const TDebuggerMatch& Entry);
  void TrimStack(int32_t Offset);
  void PopStackAbove(int32_t RegexOffset);
  TPatternTokenVerdict AddStep(TDebuggerStepKind Kind, const TDebuggerMatch* Failure);
  bool RunOneAttempt(bool& Empty);
  void FinishRun();
};

}  // namespace vtq
