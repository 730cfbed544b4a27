#pragma once
// Counting the paragraphs of a large text in the background.
//
// A text above 64 KiB gets its paragraph index from a thread: the editor
// loads at once and stays usable while the thread scans the text and hands
// its entries over in batches. Whoever needs an entry that is not yet there
// pauses the thread until it has counted far enough (PauseAtOffset,
// PauseAtLine, PauseAtParagraph, then Resume); like every buffer thread it
// also holds still around every change of the buffer.
//
// The thread never writes the editor's arrays. It appends each batch to its
// own hand-over list under RunLock; the main thread moves that list into the
// editor's index whenever it pauses the thread or refreshes its scroll bars,
// so no reader on the main thread ever sees an array change under it.
//
// Lock order (no side ever waits for a lock the waiting side holds):
// - The thread never blocks on the editor's SyncLock or on RunLock: it takes
//   each by try-lock in a loop that, between tries, honours termination and
//   a pause request of the buffer (pausing exactly as at its pause point).
// - It holds SyncLock only around one step of its scan (and the layout of
//   what that step found), never while it hands
//   over under RunLock and never while it pauses for the buffer. A batch it
//   holds when it pauses for a buffer change is dropped and scanned again
//   after the change (its position goes back to the batch's start before the
//   pause, so that DataModified moves it).
// - The main thread opens every data-sync bracket while it holds a pause of
//   the thread (SyncDataLock takes one), so the thread cannot hand over
//   during a bracket and no pause taken inside a bracket waits for the count.
// - Destroying the thread never waits on a lock but PostLock, which the
//   thread holds only while it posts an event: the thread leaves its
//   try-lock loops on termination. A count not handed over whole is told to
//   end while a pause the main thread holds still keeps it from handing over;
//   the pause is released then, and the later Resume finds ParagraphThread
//   cleared and does nothing. A relayout that waits for its last lines to be
//   taken is let go (Released) and ends. Inside a buffer change, whose thread-list lock the ending thread
//   needs, the thread is only told to end and is freed after the change.
//
// While word wrap is in effect when the thread starts, it also lays out the
// paragraphs it found into each view that has lines of its own (the main
// view, and an alternate view of another width), with a copy of the wrap
// settings taken at its start (TWrapRules): whatever changes those settings
// stops the thread and builds the lines again. The lines of a batch go over
// with its entries; a view's index then ends with the last entry handed over
// as the first line of its paragraph, which the next batch lays out. Widths
// of characters the view's font has not measured yet are measured on the
// main thread: the thread drops the batch, asks (a posted event, and every
// pause that waits for the count) and, once answered, lays it out again.
//
// Edits while the thread counts (on the main thread, while the buffer holds
// the thread paused): an edit whose range reaches the last entry handed over
// is counted by the thread alone: the entries after the paragraph that ends
// at or holds the edit's start are dropped and the thread counts again from
// that paragraph's start (RestartFrom), so a CR LF pair split at the boundary
// comes out as one entry. Other edits update the index as usual. Either way
// the edit first takes what the thread handed over, inside the buffer's
// change: those entries and lines, the closing entry among them, still
// describe the text before the edit, and the update moves them with the rest.
#include <array>
#include <atomic>
#include <memory>
#include <vector>
#include <cstdint>
#include <mutex>

#include "buffer/edit_data_threads.h"
#include "editor/core/editor_model.h"
#include "editor/core/uniscribe_line_qt.h"
#include "editor/text/paragraph_scan.h"
#include "editor/text/wrap_layout.h"
#include "platform/threads.h"

class QObject;

namespace vtq {

class TKVEditorText;

class TThreadKVEditorText : public TThreadKVEditData {
 public:
  explicit TThreadKVEditorText(TKVEditorText* AEditor);

  TKVEditorText* const Editor;
  std::atomic<bool> WaitingForTarget{false};
  TEvent TargetEvent;
  TCriticalSection RunLock;
  TCriticalSection PauseLock;
  std::atomic<int32_t> CountedTo{0};
  std::atomic<int32_t> TargetOffset{-1};
  int32_t PauseCount = 0;  // main thread only
  std::atomic<bool> Finished{false};
  // The count reached the end of the text (the closing entry is handed over).
  std::atomic<bool> Complete{false};
  bool HandedComplete() const { return Complete.load(); }

  // The outermost pause waits until the thread has counted past Offset (not
  // while the buffer holds it paused or once it ended); every pause then
  // holds RunLock until its Resume. False when the pause found the thread
  // finished and freed it (ParagraphThread is cleared, skip the Resume).
  bool PauseAtOffset(int32_t Offset);
  void Resume();
  // Frees the thread (clearing the editor's ParagraphThread) when Execute has
  // ended, after its last entries moved into the index; answers whether it did.
  virtual bool FreeIfFinished() = 0;

 protected:
  void DoTerminate() override;
  // Questions of the thread the main thread answers while it waits.
  virtual void ServeWhileWaiting() {}
  // A relayout of lines over a complete paragraph index: pauses for offsets
  // and paragraphs need not wait for it.
  virtual bool RelayoutOnly() const { return false; }
  // The wait of the outermost pause for Reached.
  bool PauseUntil(const std::function<bool()>& Reached, const std::function<void()>& SetTarget);
  // Takes Lock by trying; between tries a buffer pause is honoured. Answers
  // ppGoOn with the lock held, ppAbandon after a pause (lock not held), ppStop
  // on termination (lock not held).
  TPausePointAction TryAcquire(TCriticalSection& Lock);
  // Serialises the thread's posts with its destruction.
  std::mutex PostLock;
  friend class TKVEditorText;
};

class TThreadKVEditorTextParagraphs : public TThreadKVEditorText {
 public:
  // Continues the editor's index from its last entry (the editor has at least
  // the entry {0}); runs once Start() is called.
  explicit TThreadKVEditorTextParagraphs(TKVEditorText* AEditor);

  // Entries handed over (in the editor's index or waiting in Handed).
  std::atomic<int32_t> CountedEntries{0};
  std::atomic<int32_t> TargetParagraph{-1};
  // Set by the main thread: count again from this offset (-1: no restart).
  std::atomic<int32_t> RestartFrom{-1};
  // The restart (its offsets and CountedTo) was set while the main thread
  // followed a change, in the text after it: the change's DataModified
  // leaves them as they are (a later change moves them).
  std::atomic<bool> RestartAfterChange{false};

  bool PauseAtParagraph(int32_t Paragraph);
  // The line of view AV: laid-out lines while the thread lays them out, else
  // paragraphs.
  bool PauseAtLine(int32_t Line, TAlternateView AV);
  bool FreeIfFinished() override;
  bool RelayoutOnly() const override { return Relayout; }
  void DataModified(int32_t Delta) override;
  void ResetPauseTargets();
  // RelayoutRange changed the lines of view AV by Delta.
  void AdjustLineCount(int32_t Line, int32_t Delta, TAlternateView AV);

  // Word wrap was in effect at the start: the thread lays out lines.
  bool WrapViews = false;
  // A relayout: the paragraph index is complete and stays as it is; the
  // thread lays out the main view's lines again from From (the start of
  // paragraph Paragraph, whose first line is line Line), and each hand-over
  // replaces the lines of [HandedFrom, HandedTo) in the view's index, where
  // they were provisional (TKVEditorText::StartProvisionalLayout). Pauses do
  // not wait for it. Set before Start().
  void BeginRelayout(int32_t From, TKVEditorLineBreakStyle Style, int32_t Paragraph, int32_t Line);
  bool Relayout = false;
  int32_t HandedFrom = -1, HandedTo = -1;  // under RunLock
  // A relayout that handed its last lines over stays until they are taken:
  // a change before that drops them (they belong to the text before it) and
  // has the thread go on as one still under way (RestartFrom). Set by the
  // main thread when it lets the thread go (StopParagraphThread).
  std::atomic<bool> Released{false};
  // Lines of a relayout handed over and not taken yet (main thread).
  bool RelayoutLinesWaiting();
  // The views whose lines the thread lays out.
  std::array<bool, 2> LayoutActive{};
  // Lines of each laid-out view handed over, the entry that ends the index
  // (its first line) not counted.
  std::array<std::atomic<int32_t>, 2> CountedLines{};
  // The layout threw: the main thread ends word wrap at the next merge.
  std::atomic<bool> LayoutFailed{false};
  // Style of the entry RestartFrom names (set before RestartFrom).
  std::atomic<uint8_t> RestartStyle{lbImplicit};
  // A relayout restarted inside its paragraph: the line it goes on from and
  // that line's indent (set before RestartFrom; offset -1: from the start).
  std::atomic<int32_t> RestartResumeOffset{-1}, RestartResumeIndent{0}, RestartResumePixels{0};
  // Answers the thread's questions for character widths (main thread).
  void AnswerMeasures();

  // The hand-over list (under RunLock): entries not yet in the index, and
  // the closing entry's offset when it follows them (-1: it does not): the
  // size of the text the thread counted, which an edit that takes the list
  // inside its change has changed already. The list may start with
  // a copy of the first HandedFront entries of the index as the thread found
  // it (a short index): while the index still holds just those, it takes the
  // list's memory as its own instead of copying the entries over.
  TKVEditorLineBreakArray Handed;
  size_t HandedFront = 0;
  // The CR LF, LF and CR breaks among the entries waiting in Handed.
  std::array<int32_t, 3> HandedStyles{};
  int32_t HandedClosing = -1;
  // Entries waiting in Handed.
  size_t HandedCount() const { return Handed.size() - HandedFront; }
  std::array<TKVEditorLineBreakArray, 2> HandedLines;
  std::array<TIntegerDynArray, 2> HandedIndents;

 protected:
  void Execute() override;
  void ServeWhileWaiting() override;

 private:
  bool TargetReached() const;
  void CheckTarget();
  void Post(int Type, bool Alternate);
  // Lays out the paragraphs from the last entry handed over through the
  // batch (and the closing entry at End); false when widths were missing.
  bool LayoutBatch(bool AtEnd, int32_t Size);
  // A relayout inside a long paragraph: lays out its lines up to Limit from
  // where the last one ended, all but the last, which the next layout
  // resumes from (pendingResume_); false when widths were missing.
  bool LayoutPartial(int32_t Limit);
  void HandOverPartial();
  // A relayout at the end until its last lines are taken: true when it is to
  // go on (RestartFrom), false when they were taken or it ends.
  bool HoldUntilTaken();
  void SetResume(int32_t Offset, int32_t Indent, int32_t Pixels);
  // Where the layout of the first paragraph of the next batch goes on, and
  // that line's indent entry.
  TWrapResume resume_, pendingResume_;
  int32_t resumeEntry_ = 0, pendingResumeEntry_ = 0;
  int32_t Width(char16_t C);
  TPausePointAction WaitForMeasures();
  // Under RunLock: hands the batch and its laid-out lines over to the main
  // thread and moves the counted end on (to Size at the text's end).
  void HandOver(bool AtEnd, int32_t Size);
  int32_t scanFrom_ = 0;  // the offset of the last entry handed over
  TKVEditorLineBreakStyle scanFromStyle_ = lbImplicit;
  std::array<TWrapRules, 2> rules_;
  // The complex-script layouts shape their paragraphs with caches of their
  // own (the views' caches belong to painting and may be reset meanwhile).
  std::array<std::unique_ptr<TUniscribeLineCache>, 2> shapers_;
  std::array<TKVEditorLineBreakArray, 2> lines_;
  std::array<TIntegerDynArray, 2> indents_;
  // Widths the main thread measured: known_[c] set once widths_[c] holds c's.
  bool monoWidths_ = true;
  int32_t charWidth_ = 0;
  bool doubleWidthCells_ = false;
  std::unique_ptr<std::atomic<uint16_t>[]> widths_;
  std::unique_ptr<std::atomic<uint8_t>[]> known_;
  std::mutex measureLock_;
  std::vector<char16_t> asked_;  // under measureLock_
  std::atomic<bool> asking_{false};
  bool missing_ = false;
  std::unique_ptr<QObject> measureTarget_;
  int32_t scanPos_ = 0;
  TKVEditorLineBreakArray batch_;
  QObject* views_[2] = {};
  QObject* current_ = nullptr;
};

}  // namespace vtq
