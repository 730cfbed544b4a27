#pragma once
// Colouring in a background thread. A TSyntaxParserThreaded colours a long
// text with a TThreadSyntaxParser, a text-buffer thread: before every change
// of the text the buffer asks it to pause at the changed position. A pass
// that has not reached that position yet pauses (IsBusy) and afterwards
// colours the changed text itself (ShiftPending); a pass at or beyond it is
// abandoned and the thread ends. The first pass covers the range the editor
// asked for and stops early at a position a caller waits for; later passes
// colour on to the end of the text.
//
// The editor's protocol for a range [From, To) of a view: Prepare; when
// UseThread answers true, either ask a running thread (WaitParsed the first
// time, RequestParsed afterwards) or BeginParse the view's data with its
// callback, StartThread and WaitParsed. The data's OnParsed callback runs in
// the colouring thread, possibly while the editor's thread waits in
// BeginModify: it must only record state and queue a repaint, never wait for
// the editor's thread.
//
// A derived parser's destructor calls StopThread itself: the thread runs the
// derived ParseRange.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "buffer/edit_data_threads.h"
#include "platform/threads.h"
#include "syntax/syntax_parser.h"

namespace vtq {

class TSyntaxDataThreaded : public TSyntaxData {
 public:
  void Lock() const override { lock_.lock(); }
  void Unlock() const override { lock_.unlock(); }
  std::unique_ptr<TSyntaxData> Clone() const override;
  // With an edit pending: forgets the colouring from its first position and
  // clears the window. Always ends the pass state.
  void DropPendingEdits();

 private:
  mutable TCriticalSection lock_;
};

class TThreadSyntaxParser;

class TSyntaxParserThreaded : public TSyntaxParser {
 public:
  TSyntaxParserThreaded() = default;
  ~TSyntaxParserThreaded() override;
  std::u16string ClassName() const override { return u"TSyntaxParserThreaded"; }

  // Set when the thread has reached a waited position or has ended.
  TEvent ReachedEvent;
  // The thread finished at least one pass since StartThread.
  std::atomic<bool> PassDone{false};
  // Lengths of text above which the background is used (normal and bracket mode).
  int32_t ThreadThreshold = 0;
  int32_t ThreadThresholdBrackets = 0;
  // The text changed at ShiftPosition by ShiftDelta while the pass was paused.
  std::atomic<bool> ShiftPending{false};
  int32_t ShiftPosition = 0;
  int32_t ShiftDelta = 0;
  std::atomic<bool> Stopping{false};
  std::atomic<bool> Busy{false};

  // Set when a thread has left its passes for good (it touches the parser no more).
  TEvent ThreadLeft;

  // The running thread, or nullptr; owned.
  TThreadSyntaxParser* Thread() const { return thread_; }

  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  bool IsBusy() override { return Busy.load(); }
  // Stops the thread before binding another data or text; no OnPrepare.
  void Prepare(TSyntaxData* AData, TKVEditorData* AText) override;
  void StartThread(int32_t From, int32_t To, int32_t ATextStart, int32_t ATextEnd, bool Brackets) override;
  void StopThread() override;
  bool ThreadRunning() override;
  // The length of the whole text decides, not the requested range.
  bool UseThread(bool Brackets, int32_t From, int32_t To, int32_t ATextStart, int32_t ATextEnd) override;
  bool WaitParsed(int32_t From, int32_t To, bool ShortWait) override;
  bool RequestParsed(int32_t From, int32_t To) override;
  // Aborts whatever long operation runs inside a pass, so that a pause or
  // stop request is noticed soon.
  virtual void AbortPass() {}
  // Called by ParseRange at every step it can interrupt: whether the pass
  // goes on at Position. After true, ParseRange checks ShiftPending.
  bool ContinuePass(int32_t Position, bool MayStop);
  // The colouring thread running the calling thread's pass, or nullptr when
  // the caller is no colouring thread (a pass in the editor's thread). A
  // pass hands work to the main thread through its Synchronize.
  static TThreadSyntaxParser* CurrentColouringThread();

 private:
  // Frees the stopped threads whose text is not inside a change any more.
  void FreeStopped();

  TThreadSyntaxParser* thread_ = nullptr;
  // Threads stopped inside a change of their text: they have left their
  // passes and end once the change is over.
  std::vector<TThreadSyntaxParser*> stopped_;
};

class TThreadSyntaxParser : public TThreadKVEditData {
 public:
  // The thread over the parser's bound data and text; call Start() next.
  TThreadSyntaxParser(TSyntaxParserThreaded* AParser, int32_t From, int32_t To, int32_t ATextStart,
                      int32_t ATextEnd, bool ABrackets);

  // Execute has left its loop (hides TThread::Finished on purpose: this one
  // is set before the termination steps).
  std::atomic<bool> Finished{false};
  // The current pass must end and the thread stop.
  std::atomic<bool> Abandon{false};
  // A caller waits until the pass has reached WaitPosition.
  std::atomic<bool> WaitingForPosition{false};
  std::atomic<int32_t> WaitPosition{0};
  TSyntaxParserThreaded* const Parser;
  std::atomic<int32_t> ParseFrom{0};
  std::atomic<int32_t> ParseTo{0};
  int32_t TextStart = 0;
  int32_t TextEnd = 0;
  const bool Brackets;

  bool ContinuePass(int32_t Position, bool MayStop);
  void RequestPause(int32_t Position) override;
  void DataModified(int32_t Delta) override;

 protected:
  void Execute() override;

 private:
  // The pass stopped at a waited position; ReachedEvent is set after it.
  bool signal_reached_ = false;
  TSyntaxData* const data_;
};

}  // namespace vtq
