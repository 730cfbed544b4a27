/*
 * Runs list, replace and split operations over the test subject on a worker thread and shows the
 * outcome in the result pane. Execute creates the result buffer, lets the subclass's Walk fill it
 * together with colour runs, and then has Deliver run on the main thread. Listing and replacing
 * share WalkMatches, which calls back for each match; splitting is driven by the matcher, which
 * calls back for each item. One thread at a time is current: StartTestThread ends the previous one
 * before it registers and starts the next.
 */
#include "panels/test_threads.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "panels/messages.h"
#include "panels/test_host.h"
#include "pattern/pattern_replace.h"
#include "platform/format.h"

namespace vtq {

namespace {

std::mutex& TestThreadLock() {
  // The mutex is never deleted, so it can still be locked while static objects are being destroyed
  // at exit.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::atomic<TThreadVantoTest*> gCurrentTestThread{nullptr};

IRegexTestResultPane* Pane() {
  IVantoTestHost* Host = VantoTestHost();
  return Host ? Host->TestResultPane() : nullptr;
}

void EmptyPane() {
  // The pane is looked up when the call runs, so a queued call does nothing once the host has been
  // removed.
  if (IRegexTestResultPane* P = Pane()) P->SetResultText(u"", false);
}

std::u16string Decimal(int64_t V) {
  const std::string S = std::to_string(V);
  return std::u16string(S.begin(), S.end());
}

int32_t Length16(const std::u16string& S) { return int32_t(S.size()); }

}  // namespace

EncodingId TestResultEncoding(EncodingId Subject) {
  // With the UTF-16LE fallback the result's byte offsets no longer count the same bytes as the
  // subject's. Never use one for the other; runs carry their subject range separately for this.
  return Subject == encUtf8 || IsUtf16Encoding(Subject) || IsUtf32Encoding(Subject) ? Subject : encUtf16le;
}

// --- TPatternMatcherVanto ---

std::unique_ptr<TPatternMatcherVanto> TPatternMatcherVanto::Clone(const TPatternGroup* FromGroup,
                                                                  TPatternGroup** ToGroup) const {
  auto M = std::make_unique<TPatternMatcherVanto>();
  if (ToGroup) *ToGroup = nullptr;
  if (Pattern) {
    // The pattern is cloned first because the replacement's group references are moved from the
    // old group chain to the new one. A replacement without a pattern is not copied.
    M->Pattern.reset(Pattern->Clone(nullptr, nullptr));
    if (Replacement) M->Replacement.reset(Replacement->Clone(Pattern->Groups, M->Pattern->Groups, nullptr, nullptr));
    if (ToGroup)
      *ToGroup = FromGroup ? Pattern->Groups->Corresponding(FromGroup, M->Pattern->Groups) : M->Pattern->Groups;
  }
  M->SplitFlags = SplitFlags;
  M->SearchStepBase = SearchStepBase;
  return M;
}

void TPatternMatcherVanto::SplitInto(TThreadSplit& Thread, int32_t From, int32_t To) {
  // A bad limit is reported through Status before any state changes; the caller's walk then stops
  // on it.
  if (!IsValidLimit(Thread.SplitLimit)) {
    Status = pmsInvalidSplitLimit;
    return;
  }
  SplitThread = &Thread;
  SplitData = Thread.Data;
  // Each unit starts afresh: first colour, column 0 and no separator before its first item. Items
  // use colours 1 and 2, captured groups 3 and 4.
  Alternate = false;
  ColumnIndex = 0;
  Thread.ItemWritten = false;
  auto Item = [this](const PosKVEdit& S, int32_t E) { SplitThread->AddSplitItem(1 + (Alternate ? 1 : 0), S, E); };
  auto Group = [this](const PosKVEdit& S, int32_t E) { SplitThread->AddSplitItem(3 + (Alternate ? 1 : 0), S, E); };
  auto Flush = [this] { SplitThread->FlushEmptyItems(); };
  Split(Item, Group, Flush, From, To, Thread.SplitLimit, Thread.SplitCapture, Thread.SplitEmpty);
  SplitThread = nullptr;
  SplitData = nullptr;
}

// --- TThreadVantoTest ---

TThreadVantoTest::TThreadVantoTest(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope)
    : TThreadKVEditData(Subject), Scope(AScope), Matcher(AMatcher.Clone()) {
  // The option is read here and kept because host calls belong to the main thread, while the walk
  // runs on the worker.
  if (IVantoTestHost* Host = VantoTestHost()) ShowNonParticipating = Host->ShowNonParticipatingGroups();
  SetFreeOnTerminate(true);
}

TThreadVantoTest::~TThreadVantoTest() = default;

void TThreadVantoTest::Stop() {
  Terminate();
  // The walk looks at the termination flag only between steps, so the matcher is told as well.
  Matcher->Abort();
}

void TThreadVantoTest::RequestPause(int32_t Position) {
  TThreadKVEditData::RequestPause(Position);
  Matcher->Abort();
}

// Only notes the change; Execute decides on the main thread what becomes of the result.
void TThreadVantoTest::DataModified(int32_t) { subject_changed_.store(true); }

void TThreadVantoTest::Execute() {
  Result = std::make_unique<TKVEditorFile>();
  Result->Reset(TestResultEncoding(Data->Encoding));
  if (Matcher->Pattern) Walk();
  if (!Interrupted()) {
    Synchronize([this] {
      // Checked on the main thread directly before delivery, so an edit made there cannot come
      // between the two. A result for an edited subject is dropped, as its runs would point at the
      // wrong ranges.
      if (subject_changed_.load())
        EmptyPane();
      else
        Deliver();
    });
  }
  Result.reset();
  ResultSyntax.reset();
  Finish();
}

void TThreadVantoTest::Finish() {
  // The pane belongs to the main thread: its emptying is queued there.
  if (PauseRequested.load()) {
    // Queued, not synchronized: the worker does not wait for the main thread here and can go on to
    // its end.
    TThread::Queue(EmptyPane);
    Stop();
  } else if (Terminated()) {
    TThread::Queue(EmptyPane);
  }
}

void TThreadVantoTest::DoTerminate() {
  // Leave the subject first, so that a caller that saw the thread end may
  // free the subject at once.
  TThreadKVEditData::DoTerminate();
  // Clearing the pointer under the lock means StopTestThread either finds a thread that has not
  // yet got past this point or finds none. The exchange leaves the pointer alone if it holds
  // another thread.
  std::lock_guard<std::mutex> Guard(TestThreadLock());
  TThreadVantoTest* Self = this;
  gCurrentTestThread.compare_exchange_strong(Self, nullptr);
}

// Searches the subject unit by unit, a unit being what FindScopeEnd marks off for the scope. The
// end of the subject is tested after the search, so even an empty subject is searched once. OnUnit
// comes before the unit's first OnMatch and learns whether there is one. Any status other than
// pmsNone ends the whole walk, not just the unit.
void TThreadVantoTest::WalkMatches() {
  PosKVEdit UnitStart = Data->PosAt(0);
  PosKVEdit UnitEnd = UnitStart;
  for (;;) {
    if (Interrupted()) break;
    FindScopeEnd(Scope, *Data, UnitEnd);
    bool Found = Matcher->FindInRange(UnitStart, UnitEnd, UnitStart.Offset, UnitEnd.Offset, Data, false, false);
    OnUnit(UnitStart, UnitEnd, Found);
    while (Found) {
      OnMatch();
      if (Interrupted() || Matcher->Status.load() != pmsNone) break;
      Found = Matcher->FindNext();
    }
    if (Matcher->Status.load() != pmsNone) break;
    if (!SkipLineBreak(*Data, UnitStart, UnitEnd)) break;
  }
}

void TThreadVantoTest::CopySubject(int32_t From, int32_t To) {
  if (From < To) Result->AppendDataRange(*Data, From, To);
}

void TThreadVantoTest::AddRun(int32_t Color, int32_t Offset, int32_t SubjectStart, int32_t SubjectStop) {
  if (!ResultSyntax) ResultSyntax = std::make_unique<TSyntaxDataTestResult>();
  // Text before the first coloured run needs a run of its own: a first run at offset 10 is
  // preceded by a plain one at 0.
  if (ResultSyntax->RunCount() == 0 && Offset > 0) ResultSyntax->AddSyntaxRange(0, 0, -1, -1);
  ResultSyntax->AddSyntaxRange(Color, Offset, SubjectStart, SubjectStop);
}

void TThreadVantoTest::AddPiece(int32_t Color, int32_t From, int32_t To, int32_t SubjectStart, int32_t SubjectStop) {
  AddRun(Color, From, SubjectStart, SubjectStop);
  // Runs have no stored end, so a plain run at To closes the piece.
  AddRun(0, To);
}

void TThreadVantoTest::AppendStatus() {
  // The run starts before the form feed, so the break and the message both get the status colour.
  AddRun(5, OutSize());
  Write(u"\f" + Matcher->StatusMessage());
}

void TThreadVantoTest::ShowStatusMessage() {
  if (IRegexTestResultPane* P = Pane()) P->SetResultText(Matcher->StatusMessage(), true);
}

std::u16string TThreadVantoTest::NoMatchText() const {
  std::u16string S = kMsgTestNoMatch;
  // A line unit leaves out its line break, so a pattern that needs one may fail for that reason
  // alone; the note says so.
  if (Scope == tsLine && Matcher->Pattern && Matcher->Pattern->CanMatchLineBreak()) {
    S += u"\r\n";
    S += kMsgTestLineScopeNote;
  }
  return S;
}

void TThreadVantoTest::ShowNothingFound(const std::u16string& Text) {
  // A matcher status takes precedence: after an error, saying that nothing matched would mislead.
  if (Matcher->Status.load() != pmsNone)
    ShowStatusMessage();
  else if (IRegexTestResultPane* P = Pane())
    P->SetResultText(Text, false);
}

void TThreadVantoTest::HandOver() {
  IRegexTestResultPane* P = Pane();
  if (!P) return;
  // The buffer goes first because the pane detaches its colourer when it takes a new one. Both
  // pointers are empty afterwards, so this can run only once per thread.
  P->SetResultData(std::move(Result));
  if (ResultSyntax && ResultSyntax->RunCount() > 0)
    P->SetResultRuns(std::move(ResultSyntax));
  else
    P->SetResultRuns(nullptr);
}

// --- TThreadListAll ---

TThreadListAll::TThreadListAll(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope,
                               TListAllMode AMode, const TPatternGroup* AGroup)
    : TThreadVantoTest(Subject, AMatcher, AScope), Mode(AMode) {
  // The clone made by the base has the same group chain as AMatcher's pattern.
  if (Matcher->Pattern) {
    // The caller's group belongs to the caller's pattern and is translated to the clone used by
    // the worker. Without a counterpart the whole match, group 0, is listed.
    Group = AGroup && AMatcher.Pattern ? AMatcher.Pattern->Groups->Corresponding(AGroup, Matcher->Pattern->Groups)
                                       : Matcher->Pattern->Groups;
    if (!Group) Group = Matcher->Pattern->Groups;
  }
}

void TThreadListAll::Walk() {
  WalkMatches();
  // With nothing produced the status is not appended; Deliver shows it alone as a message.
  if (Produced && Matcher->Status.load() != pmsNone && !Interrupted()) AppendStatus();
}

std::u16string TThreadListAll::RightAligned(int32_t Value) const {
  std::u16string S = Decimal(Value);
  // With a NumberWidth of 6, 42 gets four leading spaces. A longer number is written whole.
  if (Length16(S) < NumberWidth) S.insert(0, size_t(NumberWidth - Length16(S)), u' ');
  return S;
}

void TThreadListAll::WriteNumbers(int32_t StartBytes, int32_t LengthBytes) {
  Write(u"\t" + RightAligned(SubjectChars(StartBytes)) + u"\t" + RightAligned(SubjectChars(LengthBytes)));
}

void TThreadListAll::OnUnit(const PosKVEdit& UnitStart, const PosKVEdit& UnitEnd, bool Found) {
  // A search that ended with an error also comes back without a match, so the status is checked
  // before the unit counts as unmatched.
  if (Mode != lmUnmatchedUnits || Found || Matcher->Status.load() != pmsNone) return;
  if (UnitWritten) Write(Scope == tsPage ? u"\f" : u"\r\n");
  CopySubject(UnitStart.Offset, UnitEnd.Offset);
  UnitWritten = true;
  Produced = true;
}

void TThreadListAll::OnMatch() {
  if (Mode == lmUnmatchedUnits) return;
  ++MatchNumber;
  // The first match sets up the runs and widths; each later one starts a new line and switches to
  // the other colour of the pair.
  if (MatchNumber == 1) {
    ResultSyntax = std::make_unique<TSyntaxDataTestResult>();
    ResultSyntax->MapsSubject = Mode == lmReplacements;
    if (Mode == lmColumns) {
      int32_t N = 0;
      // One slot per group with group 0 included, the order that GroupColumns expects.
      for (TPatternGroup* G = Matcher->Pattern->Groups; G; G = G->Next) ++N;
      ColumnWidths.assign(size_t(N), 0);
    } else if (Mode == lmDetails) {
      AddRun(0, 0);
      LabelWidth = Matcher->Replacement ? Length16(kMsgTestReplacementLabel) : 0;
      ValueWidth = 0;
      const int32_t Chars = SubjectChars(Data->Size);
      // No start or length can exceed the subject's character count, so its digits set the width:
      // 500 characters give the minimum of 6, 1234567 give 7.
      NumberWidth = std::max<int32_t>(Length16(Decimal(Chars)), 6);
    }
  } else {
    Write(u"\r\n");
    Alternate = !Alternate;
  }
  Produced = true;
  const int32_t Alt = Alternate ? 1 : 0;
  TPatternGroup* G0 = Matcher->Pattern->Groups;
  switch (Mode) {
    case lmMatches: {
      const int32_t S = Group->GetStart().Offset;
      const int32_t E = Group->GetStop().Offset;
      // An empty or absent group still takes up its line, which stays blank or shows the "n/a"
      // text.
      if (S == E || !Group->Participated()) {
        if (ShowNonParticipating) Write(kMsgTestNotAvailable);
      } else {
        const int32_t At = OutSize();
        // The stop may lie before the start, so the two are put in order before copying.
        CopySubject(std::min(S, E), std::max(S, E));
        AddPiece(1 + Alt, At, OutSize(), std::min(S, E), std::max(S, E));
      }
      break;
    }
    case lmReplacements: {
      const int32_t At = OutSize();
      PosKVEdit Out = Result->PosAt(At);
      Matcher->InsertReplacement(Result.get(), Out);
      // An empty replacement leaves a blank line without a run, so there is nothing to click.
      if (OutSize() > At) AddPiece(1 + Alt, At, OutSize(), Matcher->MatchStart.Offset, Matcher->MatchEnd.Offset);
      break;
    }
    case lmColumns: {
      int32_t Column = 0;
      for (TPatternGroup* G = G0; G; G = G->Next, ++Column) {
        if (Column > 0) Write(u"\t");
        const int32_t S = G->GetStart().Offset, E = G->GetStop().Offset;
        int32_t Width = 0;
        if (S == E || !G->Participated()) {
          // Only real groups are marked; an empty whole match leaves its cell blank.
          if (Column > 0 && ShowNonParticipating) {
            Write(kMsgTestNotAvailable);
            Width = Length16(kMsgTestNotAvailable);
          }
        } else {
          const int32_t At = OutSize();
          CopySubject(std::min(S, E), std::max(S, E));
          PosKVEdit End = Result->PosAt(OutSize());
          // A tab or line break copied from the subject would upset the columns. Escaping comes
          // before AddPiece because it can change the cell's size, and the run's end is taken from
          // OutSize().
          Width = EscapeControlChars(*Result, At, End);
          AddPiece((Column == 0 ? 1 : 3) + Alt, At, OutSize(), std::min(S, E), std::max(S, E));
        }
        if (size_t(Column) < ColumnWidths.size()) ColumnWidths[size_t(Column)] = std::max(ColumnWidths[size_t(Column)], Width);
      }
      break;
    }
    case lmDetails:
      WriteDetails(Alt);
      break;
    case lmUnmatchedUnits:
      break;
  }
}

// Writes one block of lines: the match, its replacement if it is not empty, then one line per
// group. Cells are separated by tabs, and the widths collected here over all matches place the
// columns in Deliver.
void TThreadListAll::WriteDetails(int32_t Alt) {
  TPatternGroup* G0 = Matcher->Pattern->Groups;
  const int32_t BlockStart = OutSize();
  const std::u16string Label = std::u16string(kMsgTestMatchLabel) + u" " + Decimal(MatchNumber) + u":";
  LabelWidth = std::max(LabelWidth, Length16(Label));
  Write(Label + u"\t");
  const int32_t S = Matcher->MatchStart.Offset, E = Matcher->MatchEnd.Offset;
  if (S < E) {
    const int32_t At = OutSize();
    CopySubject(S, E);
    AddPiece(1 + Alt, At, OutSize(), S, E);
    ValueWidth = std::max(ValueWidth, Result->CountChars(At, OutSize()));
  }
  WriteNumbers(std::min(S, E), std::abs(E - S));
  if (Matcher->Replacement) {
    const TPatternMatcherStatus Before = Matcher->Status.load();
    const std::u16string R = Matcher->ReplacementText();
    // Building the replacement can leave a status that would make WalkMatches stop at this match.
    // It is cleared if there was none before, but an abort stays so that stopping still works.
    if (Before == pmsNone && Matcher->Status.load() != pmsAborted) Matcher->Status = pmsNone;
    if (!R.empty()) {
      // The second tab skips the start column, since a replacement has no position in the subject.
      Write(u"\r\n" + std::u16string(kMsgTestReplacementLabel) + u"\t" + R + u"\t\t" + RightAligned(Length16(R)));
      ValueWidth = std::max(ValueWidth, Length16(R));
    }
  }
  for (TPatternGroup* G = G0->Next; G; G = G->Next) {
    const bool Named = !G->Name.empty();
    // A group that took no part gets a line of text without tabs, so it does not count towards the
    // column widths.
    if (G->CaptureCount <= 0 || G->GetStart().Offset < 0) {
      Write(u"\r\n" + (Named ? std::u16string(kMsgTestGroupLabel) + u"\"" + G->Name + u"\"" + kMsgTestGroupAbsentNamed
                             : Decimal(G->Number) + u" " + kMsgTestGroupAbsent));
      continue;
    }
    const std::u16string GL = std::u16string(kMsgTestGroupLabel) +
                              (Named ? u"\"" + G->Name + u"\":" : u" " + Decimal(G->Number) + u":");
    LabelWidth = std::max(LabelWidth, Length16(GL));
    Write(u"\r\n" + GL + u"\t");
    const int32_t GS = std::min(G->GetStart().Offset, G->GetStop().Offset);
    const int32_t GE = std::max(G->GetStart().Offset, G->GetStop().Offset);
    if (GS < GE) {
      const int32_t At = OutSize();
      CopySubject(GS, GE);
      AddPiece(3 + Alt, At, OutSize(), GS, GE);
      ValueWidth = std::max(ValueWidth, Result->CountChars(At, OutSize()));
    }
    WriteNumbers(GS, GE - GS);
  }
  // The fold starts after the line break that OnMatch wrote, so blocks do not overlap.
  Folds.push_back({BlockStart, OutSize(), 1});
}

void TThreadListAll::Deliver() {
  IRegexTestResultPane* P = Pane();
  if (!P) return;
  if (!Produced) {
    if (Mode == lmUnmatchedUnits)
      ShowNothingFound(Scope == tsPage ? kMsgTestAllPagesMatch : kMsgTestAllLinesMatch);
    else
      ShowNothingFound(NoMatchText());
    return;
  }
  // Emptying the pane must come first: it saves the scroll position and removes the old columns,
  // and would remove the new ones if it came later.
  P->SetResultText(u"", false);
  if (Mode == lmDetails) {
    P->SetDetailsColumns(LabelWidth, ValueWidth, NumberWidth);
  } else if (Mode == lmColumns) {
    P->SetGroupColumns(ColumnWidths, Matcher->Pattern->Groups);
  } else {
    P->RemoveColumns();
    P->SetSubjectSync(false);
    P->SetNumberLines(true);
  }
  HandOver();
  // A single block gets no fold. The ranges are offsets into the new buffer, so they are added
  // after it is handed over.
  if (Folds.size() > 1) {
    TTextFoldingChars F = Folds;
    F.push_back({});
    P->AddFoldingRanges(F);
  }
}

// --- TThreadReplaceAll ---

TThreadReplaceAll::TThreadReplaceAll(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope)
    : TThreadVantoTest(Subject, AMatcher, AScope) {}

void TThreadReplaceAll::Walk() {
  ResultSyntax = std::make_unique<TSyntaxDataTestResult>();
  ResultSyntax->MapsSubject = true;
  WalkMatches();
  if (Interrupted()) return;
  // Without a match there is no result to show, unless a status has to follow the copied text.
  if (!Found && Matcher->Status.load() == pmsNone) return;
  AddRun(0, OutSize());
  // The rest after the last match. Replacing X by -- in aXbXc copies a, b and then c here, giving
  // a--b--c.
  CopySubject(CopyPos, Data->Size);
  // Deleting the whole subject gives an empty result, which still counts because something was
  // found.
  Produced = OutSize() > 0 || Found;
  if (Matcher->Status.load() != pmsNone && Produced) AppendStatus();
}

void TThreadReplaceAll::OnMatch() {
  Found = true;
  const int32_t S = Matcher->MatchStart.Offset, E = Matcher->MatchEnd.Offset;
  if (S > CopyPos) {
    AddRun(0, OutSize());
    CopySubject(CopyPos, S);
  }
  // CopyPos never moves back, so no part of the subject is copied twice.
  CopyPos = std::max(CopyPos, E);
  const int32_t At = OutSize();
  PosKVEdit Out = Result->PosAt(At);
  Matcher->InsertReplacement(Result.get(), Out);
  // An empty replacement gets no run and does not switch the colour, so the visible replacements
  // keep alternating.
  if (OutSize() > At) {
    AddPiece(1 + (Alternate ? 1 : 0), At, OutSize(), S, E);
    Alternate = !Alternate;
  }
}

void TThreadReplaceAll::Deliver() {
  IRegexTestResultPane* P = Pane();
  if (!P) return;
  if (!Produced) {
    ShowNothingFound(NoMatchText());
    return;
  }
  P->SetResultText(u"", false);
  P->SetSubjectSync(true);
  IVantoTestHost* Host = VantoTestHost();
  P->SetNumberLines(Host && Host->TestLineNumbers());
  P->RemoveColumns();
  HandOver();
}

// --- TThreadSplit ---

TThreadSplit::TThreadSplit(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope,
                           int32_t ASplitLimit, bool ASplitCapture, bool ASplitEmpty)
    : TThreadVantoTest(Subject, AMatcher, AScope),
      SplitLimit(ASplitLimit),
      SplitCapture(ASplitCapture),
      SplitEmpty(ASplitEmpty) {}

void TThreadSplit::NextColumn(int32_t Width) {
  const size_t I = size_t(Matcher->ColumnIndex);
  // Growing in steps of 1024 leaves unused zero entries at the end; ColumnCount tells how many
  // columns are real.
  if (I >= ColumnWidths.size()) ColumnWidths.resize(I + 1024, 0);
  ColumnWidths[I] = std::max(ColumnWidths[I], Width);
  ++Matcher->ColumnIndex;
  ColumnCount = std::max(ColumnCount, Matcher->ColumnIndex);
}

void TThreadSplit::AddSplitItem(int32_t Color, const PosKVEdit& Start, int32_t Stop) {
  if (Interrupted()) {
    // The matcher drives the split, so an interruption has to be passed on to it from within its
    // callback.
    Matcher->Abort();
    return;
  }
  if (ItemWritten) {
    AddRun(0, OutSize());
    Write(Separator);
  }
  ItemWritten = true;
  Produced = true;
  const int32_t At = OutSize();
  // An empty item writes no text but still counts: it gets a separator, a colour change and,
  // outside file scope, a column.
  if (Start.Offset < Stop) Result->AppendDataRangeFrom(*Data, Start, Stop);
  AddPiece(Color, At, OutSize(), Start.Offset, Stop);
  Matcher->Alternate = !Matcher->Alternate;
  // In lines and pages the items are tab-separated cells, so control characters are escaped and
  // the width is measured. In file scope items keep their text as it is.
  if (Scope != tsFile) {
    PosKVEdit End = Result->PosAt(OutSize());
    const int32_t Width = EscapeControlChars(*Result, At, End);
    NextColumn(Width);
  }
}

void TThreadSplit::FlushEmptyItems() {
  TPatternMatcherVanto& M = *Matcher;
  // Summed in 64 bits because three int32_t counts can overflow together. After a written item, 2
  // pieces and 1 group add three separators; at the start of a unit they add two, as the first
  // item needs none.
  const int64_t Empties = int64_t{M.PendingEmptyPieces} + M.PendingEmptyGroups + M.PendingUnsetGroups;
  bool Inserted = false;
  for (int64_t i = 0; i < Empties; ++i) {
    if (ItemWritten) {
      if (!Inserted) AddRun(0, OutSize());
      Write(Separator);
      Inserted = true;
    }
    ItemWritten = true;
    Produced = true;
    M.Alternate = !M.Alternate;
    if (Scope != tsFile) NextColumn(0);
  }
  if (Inserted) AddRun(0, OutSize());
  M.PieceCount += M.PendingEmptyPieces;
  M.GroupCount += M.PendingEmptyGroups + M.PendingUnsetGroups;
  // The counts move into the totals and are zeroed, so the same empty items are not written again.
  M.PendingEmptyPieces = M.PendingEmptyGroups = M.PendingUnsetGroups = 0;
}

void TThreadSplit::Walk() {
  ResultSyntax = std::make_unique<TSyntaxDataTestResult>();
  if (Scope == tsFile) {
    Separator = u"\f";
    Matcher->SplitInto(*this, 0, Data->Size);
  } else {
    Separator = u"\t";
    PosKVEdit UnitStart = Data->PosAt(0);
    PosKVEdit UnitEnd = UnitStart;
    int32_t PrevEnd = -1;
    for (;;) {
      if (Interrupted()) break;
      FindScopeEnd(Scope, *Data, UnitEnd);
      if (PrevEnd >= 0) {
        // The subject's own break between the units.
        const int32_t At = OutSize();
        CopySubject(PrevEnd, UnitStart.Offset);
        // The break is plain but has a subject range: a click on it selects the break in the
        // subject, while FindSubjectOffset passes over it.
        AddRun(0, At, PrevEnd, UnitStart.Offset);
        Produced = true;
      }
      Matcher->SplitInto(*this, UnitStart.Offset, UnitEnd.Offset);
      if (Matcher->Status.load() != pmsNone) break;
      PrevEnd = UnitEnd.Offset;
      if (!SkipLineBreak(*Data, UnitStart, UnitEnd)) break;
    }
  }
  // A lone empty item writes nothing, so it ends in the message and not in an empty pane.
  if (OutSize() == 0) Produced = false;
  if (Produced && Matcher->Status.load() != pmsNone && !Interrupted()) AppendStatus();
}

std::vector<int32_t> SplitTabStops(const std::vector<int32_t>& Widths, int32_t Count) {
  std::vector<int32_t> Stops;
  int32_t Stop = 0;
  // The last column needs no stop after it: widths 3, 5 and 2 with Count 3 give stops 4 and 10.
  for (int32_t i = 0; i + 1 < Count && size_t(i) < Widths.size(); ++i) {
    Stop += Widths[size_t(i)] + 1;
    Stops.push_back(Stop);
  }
  return Stops;
}

void TThreadSplit::Deliver() {
  IRegexTestResultPane* P = Pane();
  if (!P) return;
  if (!Produced) {
    ShowNothingFound(kMsgTestSplitEmpty);
    return;
  }
  P->SetResultText(u"", false);
  P->SetSubjectSync(false);
  P->SetNumberLines(false);
  // A single column needs neither headers nor tab stops.
  if (ColumnCount < 2)
    P->RemoveColumns();
  else
    P->SetNumberedColumns(SplitTabStops(ColumnWidths, ColumnCount));
  HandOver();
}

// --- The current thread ---

TThreadVantoTest* CurrentTestThread() { return gCurrentTestThread.load(); }

void StartTestThread(TThreadVantoTest* Thread) {
  StopTestThread();
  {
    std::lock_guard<std::mutex> Guard(TestThreadLock());
    // Registered before it starts; a thread that ended sooner would otherwise leave its pointer
    // behind for good, and StopTestThread would wait forever.
    gCurrentTestThread.store(Thread);
  }
  Thread->Start();
}

// Call on the main thread. The worker may be waiting inside Synchronize, so the loop keeps running
// its calls; a plain wait would deadlock. The lock is released before waiting because DoTerminate
// needs it to clear the pointer.
void StopTestThread() {
  {
    std::lock_guard<std::mutex> Guard(TestThreadLock());
    if (TThreadVantoTest* T = gCurrentTestThread.load()) T->Stop();
  }
  while (gCurrentTestThread.load()) {
    if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // What the thread queued last (the pane's emptying) runs before the caller goes on.
  CheckSynchronize();
}

}  // namespace vtq
