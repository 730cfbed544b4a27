#pragma once
// The Test panel's operations that produce a result text: list all (matches,
// replacements, group columns, details, units without a match), replace all
// and split. Each runs on one TThreadVantoTest over the test subject, builds
// its result in a private buffer with colour runs that point back into the
// subject (TSyntaxDataTestResult), and hands both to the result pane in one
// synchronized call.
//
// At most one test thread exists at a time: CurrentTestThread(). A thread is
// created idle; StartTestThread registers it and then starts it, and it
// frees itself when it ends (after it has left CurrentTestThread). An edit of
// the subject makes the thread abort its matcher and end without a result
// (the pane is emptied), which lets the waiting edit through; StopTestThread
// ends it from the main thread. The pane is touched only on the main thread:
// the emptying goes through TThread::Queue, so it runs before any later
// delivery.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data_threads.h"
#include "buffer/file_store.h"
#include "data/test_scopes.h"
#include "editor/core/text_folding.h"
#include "panels/test_result_syntax.h"
#include "pattern/pattern_split.h"

namespace vtq {

class TThreadSplit;

enum TListAllMode : uint8_t {
  lmMatches = 0,         // the text of the chosen group of every match
  lmReplacements = 1,    // the replacement of every match
  lmColumns = 2,         // the whole match and every group, tab-separated
  lmDetails = 3,         // a block per match: label, text, start, length
  lmUnmatchedUnits = 4,  // the lines (pages) without a match
};

// The main window's matcher holding the compiled action; the test threads
// run clones of it. It also writes split results for TThreadSplit.
class TPatternMatcherVanto : public TPatternMatcherReplacerSplitter {
 public:
  using TPatternMatcherReplacerSplitter::TPatternMatcherReplacerSplitter;

  TThreadSplit* SplitThread = nullptr;  // the thread served by SplitInto
  bool Alternate = false;
  int32_t ColumnIndex = 0;

  // A copy with its own pattern and replacement and the split switches.
  // FromGroup (a group of this matcher's pattern, or nullptr) gives in
  // ToGroup the group at the same place in the copy.
  std::unique_ptr<TPatternMatcherVanto> Clone(const TPatternGroup* FromGroup = nullptr,
                                              TPatternGroup** ToGroup = nullptr) const;
  // Splits [From, To) of the thread's subject into its result.
  void SplitInto(TThreadSplit& Thread, int32_t From, int32_t To);
};

class TThreadVantoTest : public TThreadKVEditData {
 public:
  // Terminates the thread and aborts its matcher (main thread).
  void Stop();
  // The base's pause request, then the matcher's abort.
  void RequestPause(int32_t Position) override;
  // The subject changed while the thread waited in a synchronized call: what
  // it delivers no longer fits the subject.
  void DataModified(int32_t Delta) override;

  const TTestScope Scope;
  std::unique_ptr<TPatternMatcherVanto> Matcher;
  std::unique_ptr<TKVEditorFile> Result;
  std::unique_ptr<TSyntaxDataTestResult> ResultSyntax;

 protected:
  // Idle; the matcher is cloned (the caller's stays untouched). The host's
  // show-non-participating-groups option is read here, on the main thread.
  TThreadVantoTest(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope);
  ~TThreadVantoTest() override;

  void Execute() override;
  void DoTerminate() override;
  // The command's own walk over the subject, writing Result and ResultSyntax.
  virtual void Walk() = 0;
  // The outcome on the main thread, unless the thread was stopped.
  virtual void Deliver() = 0;

  // The common walk: every match of every scope unit, OnUnit before each
  // unit's matches (with whether the unit has one).
  void WalkMatches();
  virtual void OnUnit(const PosKVEdit& /*UnitStart*/, const PosKVEdit& /*UnitEnd*/, bool /*Found*/) {}
  virtual void OnMatch() {}
  bool Interrupted() const { return Terminated() || PauseRequested.load(); }

  // --- Writing the result ---
  int32_t OutSize() const { return Result->Size; }
  void Write(const std::u16string& S) { Result->AppendString(S); }
  void CopySubject(int32_t From, int32_t To);
  // A run at Offset; a plain run at 0 goes in front of a first run after 0.
  void AddRun(int32_t Color, int32_t Offset, int32_t SubjectStart = -1, int32_t SubjectStop = -1);
  // A coloured piece [From, To) of the result, followed by a plain run.
  void AddPiece(int32_t Color, int32_t From, int32_t To, int32_t SubjectStart, int32_t SubjectStop);
  // The run of colour 5: a form feed and the matcher's status message.
  void AppendStatus();
  // The result in characters of the subject (byte offsets / MinCharBytes).
  int32_t SubjectChars(int32_t Bytes) const { return Bytes / std::max(Data->MinCharBytes, 1); }

  // --- Main-thread outcomes ---
  void ShowStatusMessage();
  // "No match", with the note on scope "line" when the regex can match a line break.
  std::u16string NoMatchText() const;
  // The status message when the matcher failed, else Text.
  void ShowNothingFound(const std::u16string& Text);
  // Hands Result and ResultSyntax to the pane (runs only when there are any).
  void HandOver();

  bool ShowNonParticipating = false;
  bool Produced = false;

 private:
  void Finish();
  std::atomic<bool> subject_changed_{false};
};

class TThreadListAll : public TThreadVantoTest {
 public:
  // Group: a group of AMatcher's pattern (nullptr: group 0) whose captures
  // lmMatches lists.
  TThreadListAll(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope,
                 TListAllMode AMode, const TPatternGroup* AGroup);

  const TListAllMode Mode;
  TPatternGroup* Group = nullptr;  // of the clone's pattern
  std::vector<int32_t> ColumnWidths;
  TTextFoldingChars Folds;
  int32_t LabelWidth = 0;
  int32_t ValueWidth = 0;
  int32_t NumberWidth = 6;

 protected:
  void Walk() override;
  void Deliver() override;
  void OnUnit(const PosKVEdit& UnitStart, const PosKVEdit& UnitEnd, bool Found) override;
  void OnMatch() override;

 private:
  void WriteNumbers(int32_t StartBytes, int32_t LengthBytes);
  void WriteDetails(int32_t Alt);
  std::u16string RightAligned(int32_t Value) const;
  int32_t MatchNumber = 0;
  bool Alternate = false;
  bool UnitWritten = false;
};

class TThreadReplaceAll : public TThreadVantoTest {
 public:
  TThreadReplaceAll(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope);

 protected:
  void Walk() override;
  void Deliver() override;
  void OnMatch() override;

 private:
  int32_t CopyPos = 0;
  bool Alternate = false;
  bool Found = false;
};

class TThreadSplit : public TThreadVantoTest {
 public:
  TThreadSplit(TKVEditorData* Subject, const TPatternMatcherVanto& AMatcher, TTestScope AScope, int32_t ASplitLimit,
               bool ASplitCapture, bool ASplitEmpty);

  const int32_t SplitLimit;  // kSplitNoLimit for none
  const bool SplitCapture;
  const bool SplitEmpty;
  // Widest item per column (scopes "line" and "page"); grows by 1,024 entries.
  std::vector<int32_t> ColumnWidths;
  int32_t ColumnCount = 0;
  std::u16string Separator;  // a tab, or a form feed for scope "file"

 protected:
  void Walk() override;
  void Deliver() override;

 private:
  friend class TPatternMatcherVanto;
  void AddSplitItem(int32_t Color, const PosKVEdit& Start, int32_t Stop);
  void FlushEmptyItems();
  void NextColumn(int32_t Width);
  bool ItemWritten = false;
};

// The encoding of a result text for a subject in Subject: the subject's own
// when it holds every character the listings write (their labels are
// Chinese), otherwise UTF-16.
EncodingId TestResultEncoding(EncodingId Subject);

// The running test thread, or nullptr.
TThreadVantoTest* CurrentTestThread();
// Registers a thread made idle and starts it. Any running one is stopped first.
void StartTestThread(TThreadVantoTest* Thread);
// Stops the running test thread and processes synchronized calls until it
// has left CurrentTestThread (main thread).
void StopTestThread();

// The tab stops of a split listing: first width + 1, then previous + width + 1.
std::vector<int32_t> SplitTabStops(const std::vector<int32_t>& Widths, int32_t Count);

}  // namespace vtq
