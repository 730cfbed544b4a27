#include "editor/text/paragraph_thread.h"

#include "editor/text/wrap_shaped.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <thread>

#include "editor/core/editor_view_qt.h"
#include "editor/text/char_cells.h"
#include "editor/text/edit_text.h"

namespace vtq {

namespace {

// A step of the scan covers at most this many entries and bytes, so that
// pauses and hand-overs come often (a step of 1 MiB takes about a
// millisecond); a step that also lays out its lines stops after 256 entries.
constexpr int32_t kBatchEntries = 8192;
constexpr int32_t kLayoutBatchEntries = 256;
constexpr int32_t kStepBytes = 1 << 20;
// A relayout lays out a long paragraph in pieces of about this many bytes,
// leaving the last lines before where its scan stopped for the next piece.
constexpr int32_t kPartialBytes = 1 << 17;
constexpr int32_t kPartialMargin = 1 << 12;
// An index of at most this many entries when the count starts is copied to
// the front of the hand-over list.
constexpr int32_t kFrontEntries = 4096;

QObject* ViewObject(IKVEditorView* View) { return dynamic_cast<QObject*>(View); }

// Counts a paragraph's break into the editor's counts of CR LF, LF and CR.
template <class TCounts>
void CountStyle(TCounts& Counts, TKVEditorLineBreakStyle Style, int32_t Sign) {
  switch (Style) {
    case lbCRLF: Counts[0] += Sign; break;
    case lbLF: Counts[1] += Sign; break;
    case lbCR: Counts[2] += Sign; break;
    case lbImplicit: case lbFF: case lbVT: case lbNL: case lbLS: case lbPS: break;
  }
}

}  // namespace

// --- The pause protocol ---

TThreadKVEditorText::TThreadKVEditorText(TKVEditorText* AEditor) : TThreadKVEditData(AEditor->Data), Editor(AEditor) {}

bool TThreadKVEditorText::PauseAtOffset(int32_t Offset) {
  // A relayout is waited for only by a pause for the end (INT32_MAX - 1).
  return PauseUntil([this, Offset] {
    return (RelayoutOnly() && Offset < INT32_MAX - 1) || CountedTo.load() > Offset || HandedComplete();
  },
                    [this, Offset] { TargetOffset.store(Offset); });
}

bool TThreadKVEditorText::PauseUntil(const std::function<bool()>& Reached, const std::function<void()>& SetTarget) {
  PauseLock.lock();
  if (++PauseCount > 1) return true;
  auto idle = [this] { return Finished.load() || Terminated() || Paused.load(); };
  if (!Reached() && !idle()) {
    SetTarget();
    WaitingForTarget.store(true);
    // The thread sets the event after a hand-over that passes the target;
    // the short waits also catch its end and a target passed meanwhile.
    // A set event is taken back before the next wait, which would otherwise
    // return at once, over and over, until the target is reached (a wake
    // that is not for the target, or a measure asked for, leaves it set).
    while (!Reached() && !idle()) {
      ServeWhileWaiting();
      if (TargetEvent.WaitFor(2)) {
        TargetEvent.ResetEvent();
        WaitingForTarget.store(true);
      }
    }
    WaitingForTarget.store(false);
    TargetEvent.ResetEvent();
  }
  if (Finished.load()) {
    --PauseCount;
    PauseLock.unlock();
    FreeIfFinished();
    return false;
  }
  RunLock.lock();
  Editor->MergeCountedParagraphs();
  return true;
}

void TThreadKVEditorText::Resume() {
  if (--PauseCount == 0) RunLock.unlock();
  PauseLock.unlock();
}

void TThreadKVEditorText::DoTerminate() {
  Finished.store(true);
  if (WaitingForTarget.exchange(false)) TargetEvent.SetEvent();
  TThreadKVEditData::DoTerminate();
}

TPausePointAction TThreadKVEditorText::TryAcquire(TCriticalSection& Lock) {
  for (;;) {
    if (Terminated()) return ppStop;
    if (PauseRequested.load()) return PausePoint() == ppStop ? ppStop : ppAbandon;
    if (Lock.try_lock()) return ppGoOn;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// --- The counting thread ---

namespace {

// The event that asks the main thread for character widths.
const QEvent::Type kMeasureEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TMeasureTarget : public QObject {
 public:
  explicit TMeasureTarget(TThreadKVEditorTextParagraphs* AThread) : thread_(AThread) {}
  bool event(QEvent* Event) override {
    if (Event->type() != kMeasureEvent) return QObject::event(Event);
    thread_->AnswerMeasures();
    return true;
  }

 private:
  TThreadKVEditorTextParagraphs* thread_;
};

}  // namespace

TThreadKVEditorTextParagraphs::TThreadKVEditorTextParagraphs(TKVEditorText* AEditor) : TThreadKVEditorText(AEditor) {
  const int32_t entries = AEditor->LineBreakCount;
  scanFrom_ = scanPos_ = entries > 0 ? AEditor->LineBreaks[entries - 1].offset : 0;
  scanFromStyle_ = entries > 0 ? AEditor->LineBreaks[entries - 1].style : lbImplicit;
  CountedEntries.store(entries);
  CountedTo.store(scanFrom_);
  // A short index goes ahead of the hand-over list: the first merge then
  // takes the list's memory whole (AppendHandedEntries). The list starts in
  // the memory the index had (a count again after a reload, a change of
  // encoding or of the wrap fills memory it used before instead of fresh
  // pages); the index keeps its entries in room of its own.
  if (entries > 0 && entries <= kFrontEntries) {
    TKVEditorLineBreakArray memory;
    AEditor->LineBreaks.swap(memory);
    memory.resize(static_cast<size_t>(entries));
    AEditor->LineBreaks.resize(static_cast<size_t>(kFrontEntries) + 1);
    AEditor->LineBreaks.CopyIn(0, memory.data(), memory.size());
    Handed = std::move(memory);
    HandedFront = static_cast<size_t>(entries);
  }
  views_[avMain] = ViewObject(AEditor->Views[avMain]);
  views_[avAlternate] = ViewObject(AEditor->Views[avAlternate]);
  current_ = ViewObject(AEditor->View);
  WrapViews = AEditor->WrapEffective();
  if (WrapViews) {
    LayoutActive[avMain] = true;
    LayoutActive[avAlternate] = AEditor->Views[avAlternate] && AEditor->ViewLineSource[avAlternate] == vlsOwn;
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!LayoutActive[av]) continue;
      rules_[av] = AEditor->WrapRules(av);
      if (rules_[av].Shaped) shapers_[av] = AEditor->UniscribeCaches[av]->Clone();
      CountedLines[av].store(std::max(AEditor->ViewLineCount[av] - 1, 0));
    }
    monoWidths_ = !AEditor->MeasuresCharWidths();
    charWidth_ = AEditor->CharWidth;
    doubleWidthCells_ = AEditor->DoubleWidthCells;
    if (!monoWidths_) {
      widths_ = std::make_unique<std::atomic<uint16_t>[]>(65536);
      known_ = std::make_unique<std::atomic<uint8_t>[]>(65536);
      for (char32_t c = 0x20; c < 0x7F; ++c) {
        widths_[c].store(static_cast<uint16_t>(AEditor->LayoutCharWidth(static_cast<char16_t>(c))));
        known_[c].store(1);
      }
      measureTarget_ = std::make_unique<TMeasureTarget>(this);
    }
  }
  ResetPauseTargets();
}

bool TThreadKVEditorTextParagraphs::PauseAtLine(int32_t Line, TAlternateView AV) {
  if (!WrapViews) return PauseAtParagraph(Line);
  const TAlternateView av = LayoutActive[AV] ? AV : avMain;
  return PauseUntil([this, Line, av] { return Relayout || CountedLines[av].load() > Line || HandedComplete(); },
                    [this, Line] { TargetParagraph.store(Line); });
}

void TThreadKVEditorTextParagraphs::BeginRelayout(int32_t From, TKVEditorLineBreakStyle Style, int32_t Paragraph,
                                                  int32_t Line) {
  Relayout = true;
  WrapViews = true;
  LayoutActive = {true, false};
  Handed.clear();  // the index stays as it is
  HandedFront = 0;
  HandedStyles = {};
  scanFrom_ = scanPos_ = From;
  scanFromStyle_ = Style;
  CountedEntries.store(Paragraph + 1);
  CountedTo.store(From);
  CountedLines[avMain].store(Line);
}

void TThreadKVEditorTextParagraphs::AdjustLineCount(int32_t, int32_t Delta, TAlternateView AV) {
  if (WrapViews && LayoutActive[AV]) CountedLines[AV].fetch_add(Delta);
}

void TThreadKVEditorTextParagraphs::AnswerMeasures() {
  std::vector<char16_t> asked;
  {
    std::lock_guard<std::mutex> guard(measureLock_);
    asked.swap(asked_);
  }
  for (char16_t c : asked) {
    if (known_[c].load(std::memory_order_acquire)) continue;
    widths_[c].store(static_cast<uint16_t>(Editor->LayoutCharWidth(c)), std::memory_order_relaxed);
    known_[c].store(1, std::memory_order_release);
  }
  asking_.store(false);
}

int32_t TThreadKVEditorTextParagraphs::Width(char16_t C) {
  if (monoWidths_) return MonoCharWidth(C, doubleWidthCells_, charWidth_);
  if (known_[C].load(std::memory_order_acquire)) return widths_[C].load(std::memory_order_relaxed);
  // Measured on the main thread; this batch is laid out again afterwards.
  std::lock_guard<std::mutex> guard(measureLock_);
  if (std::find(asked_.begin(), asked_.end(), C) == asked_.end()) asked_.push_back(C);
  missing_ = true;
  return charWidth_;
}

TPausePointAction TThreadKVEditorTextParagraphs::WaitForMeasures() {
  asking_.store(true);
  if (measureTarget_ && QCoreApplication::instance())
    QCoreApplication::postEvent(measureTarget_.get(), new QEvent(kMeasureEvent));
  if (WaitingForTarget.load()) TargetEvent.SetEvent();  // a waiting pauser answers at once
  for (;;) {
    if (Terminated()) return ppStop;
    if (PauseRequested.load()) return PausePoint() == ppStop ? ppStop : ppAbandon;
    if (!asking_.load()) return ppGoOn;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool TThreadKVEditorTextParagraphs::LayoutBatch(bool AtEnd, int32_t Size) {
  missing_ = false;
  // Paragraph k of the batch starts at entry k: the last entry handed over,
  // then the batch, then the closing entry at the end of the text.
  const int32_t found = static_cast<int32_t>(batch_.size());
  const int32_t paragraphs = found + (AtEnd ? 1 : 0);
  auto entry = [&](int32_t k) -> TKVEditorLineBreak {
    if (k == 0) return {scanFrom_, scanFromStyle_};
    if (k <= found) return batch_[static_cast<size_t>(k - 1)];
    return {Size, lbImplicit};
  };
  const int32_t firstPara = CountedEntries.load() - 1;
  for (TAlternateView av : {avMain, avAlternate}) {
    lines_[av].clear();
    indents_[av].clear();
    if (!LayoutActive[av] || paragraphs == 0) continue;
    const bool withIndents = rules_[av].WordWrapIndent < 0;
    auto append = [&](int32_t Offset, TKVEditorLineBreakStyle Style, int32_t Indent) {
      lines_[av].push_back({Offset, Style});
      if (withIndents) indents_[av].push_back(Indent);
    };
    auto paraIndent = [this, firstPara](int32_t p, int32_t Start) { return Editor->GetParaIndent(firstPara + p, Start); };
    // A relayout that laid out the start of the first paragraph already goes
    // on from its last line (which it did not hand over).
    const bool resumed = Relayout && av == avMain && resume_.Offset > scanFrom_;
    if (resumed) append(resume_.Offset, lbImplicit, resumeEntry_);
    if (shapers_[av]) {
      LayoutShapedParagraphs(rules_[av], *Data, *shapers_[av], 0, paragraphs - 1, entry, paraIndent, append);
      continue;
    }
    LayoutWrapped(
        rules_[av], *Data, 0, paragraphs - 1, entry, [this](char16_t C) { return Width(C); }, paraIndent, append,
        resumed ? resume_ : TWrapResume{});
  }
  return !missing_;
}

void TThreadKVEditorTextParagraphs::SetResume(int32_t Offset, int32_t Indent, int32_t Pixels) {
  const TWrapRules& r = rules_[avMain];
  resume_ = {Offset, Indent, Pixels};
  resumeEntry_ = WrapIndentEntry(r.WordWrap > 0, Indent, Pixels, r.DisplayedSpaceWidth);
}

bool TThreadKVEditorTextParagraphs::LayoutPartial(int32_t Limit) {
  missing_ = false;
  auto& lines = lines_[avMain];
  auto& indents = indents_[avMain];
  lines.clear();
  indents.clear();
  lines_[avAlternate].clear();
  indents_[avAlternate].clear();
  const TWrapRules& r = rules_[avMain];
  // The paragraph seen so far ends where the scan stopped; lines past Limit
  // are left for the next layout.
  auto entry = [this](int32_t k) -> TKVEditorLineBreak {
    return k == 0 ? TKVEditorLineBreak{scanFrom_, scanFromStyle_} : TKVEditorLineBreak{scanPos_, lbImplicit};
  };
  TIntegerDynArray entries;
  auto append = [&](int32_t Offset, TKVEditorLineBreakStyle Style, int32_t Indent) {
    if (Offset > Limit) return false;
    lines.push_back({Offset, Style});
    entries.push_back(Indent);
    return true;
  };
  const bool resumed = resume_.Offset > scanFrom_;
  if (resumed) append(resume_.Offset, lbImplicit, resumeEntry_);
  const int32_t firstPara = CountedEntries.load() - 1;
  LayoutWrapped(
      r, *Data, 0, 0, entry, [this](char16_t C) { return Width(C); },
      [this, firstPara](int32_t, int32_t Start) { return Editor->GetParaIndent(firstPara, Start); }, append,
      resumed ? resume_ : TWrapResume{});
  if (missing_) return false;
  if (lines.size() < 2) {
    lines.clear();
    return true;
  }
  // The last line's end is not known yet: the next layout starts with it.
  const auto value = static_cast<uint32_t>(entries.back());
  pendingResumeEntry_ = entries.back();
  pendingResume_.Offset = lines.back().offset;
  if ((value & 0x80000000u) != 0) {
    pendingResume_.Indent = static_cast<int32_t>((value >> 16) & 0x7FFFu);
    pendingResume_.IndentPixels = static_cast<int32_t>(value & 0xFFFFu);
  } else {
    pendingResume_.Indent = static_cast<int32_t>(value);
    pendingResume_.IndentPixels = static_cast<int32_t>(value) * r.DisplayedSpaceWidth;
  }
  lines.pop_back();
  entries.pop_back();
  if (r.WordWrapIndent < 0) indents = std::move(entries);
  return true;
}

void TThreadKVEditorTextParagraphs::HandOverPartial() {
  if (HandedFrom < 0) HandedFrom = resume_.Offset > scanFrom_ ? resume_.Offset : scanFrom_;
  HandedLines[avMain].insert(HandedLines[avMain].end(), lines_[avMain].begin(), lines_[avMain].end());
  HandedIndents[avMain].insert(HandedIndents[avMain].end(), indents_[avMain].begin(), indents_[avMain].end());
  CountedLines[avMain].fetch_add(static_cast<int32_t>(lines_[avMain].size()));
  lines_[avMain].clear();
  indents_[avMain].clear();
  resume_ = pendingResume_;
  resumeEntry_ = pendingResumeEntry_;
  HandedTo = resume_.Offset;
  CountedTo.store(resume_.Offset);
}

bool TThreadKVEditorTextParagraphs::HoldUntilTaken() {
  // The views' refresh takes the lines (GetScrollInfo settles the thread):
  // without this nothing may ask for them until the user acts.
  Post(kUpdateScrollBarsEvent, false);
  for (;;) {
    if (Released.load()) return false;
    const TPausePointAction action = TryAcquire(RunLock);
    if (action == ppStop) return false;
    if (action == ppAbandon) continue;
    const bool restart = RestartFrom.load() >= 0, taken = HandedFrom < 0;
    RunLock.unlock();
    if (restart) return true;
    if (taken) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TThreadKVEditorTextParagraphs::RelayoutLinesWaiting() {
  if (!Relayout) return false;
  // The thread holds RunLock only while it hands over or looks whether its
  // lines were taken, never while it waits; inside a change it holds still
  // without it.
  std::unique_lock<TCriticalSection> guard(RunLock, std::defer_lock);
  if (Data->ModifyLevel.load() > 0) {
    if (!guard.try_lock()) return true;
  } else {
    guard.lock();
  }
  return HandedFrom >= 0;
}

void TThreadKVEditorTextParagraphs::ServeWhileWaiting() {
  if (asking_.load()) AnswerMeasures();
  if (!WrapViews && !Relayout) Editor->TakeHandedEntries();
}

void TThreadKVEditorTextParagraphs::ResetPauseTargets() {
  TargetParagraph.store(-1);
  TargetOffset.store(-1);
  WaitingForTarget.store(false);
}

bool TThreadKVEditorTextParagraphs::PauseAtParagraph(int32_t Paragraph) {
  return PauseUntil([this, Paragraph] { return Relayout || CountedEntries.load() > Paragraph + 1 || HandedComplete(); },
                    [this, Paragraph] { TargetParagraph.store(Paragraph); });
}

bool TThreadKVEditorTextParagraphs::TargetReached() const {
  if (HandedComplete()) return true;
  if (Relayout && TargetOffset.load() != INT32_MAX - 1) return true;
  const int32_t offset = TargetOffset.load(), paragraph = TargetParagraph.load();
  return (offset < 0 || CountedTo.load() > offset) && (paragraph < 0 || CountedEntries.load() > paragraph + 1);
}

void TThreadKVEditorTextParagraphs::CheckTarget() {
  if (WaitingForTarget.load() && TargetReached() && WaitingForTarget.exchange(false)) TargetEvent.SetEvent();
}

bool TThreadKVEditorTextParagraphs::FreeIfFinished() {
  if (!Finished.load()) return false;
  TKVEditorText* editor = Editor;
  editor->MergeCountedParagraphs();
  editor->StopParagraphThread(false);
  return true;
}

void TThreadKVEditorTextParagraphs::DataModified(int32_t Delta) {
  // Runs on the changing thread while this one holds still (its batch dropped).
  const int32_t p = PausePosition.load();
  if (scanPos_ > p) scanPos_ += Delta;
  if (scanFrom_ > p) scanFrom_ += Delta;
  if (resume_.Offset > p) resume_.Offset += Delta;
  // A restart set while the editor followed this change is in the changed
  // text already.
  if (RestartAfterChange.exchange(false)) return;
  if (CountedTo.load() > p) CountedTo.fetch_add(Delta);
  // A restart the thread has not taken up yet moves like the entry it starts at.
  const int32_t restart = RestartFrom.load();
  if (restart > p) RestartFrom.store(restart + Delta);
}

void TThreadKVEditorTextParagraphs::Post(int Type, bool Alternate) {
  std::lock_guard<std::mutex> guard(PostLock);
  if (Terminated()) return;
  QObject* target = Type == kLinesCountedEvent ? current_ : views_[Alternate ? avAlternate : avMain];
  if (target) QCoreApplication::postEvent(target, new QEvent(static_cast<QEvent::Type>(Type)));
}

void TThreadKVEditorTextParagraphs::HandOver(bool AtEnd, int32_t Size) {
  const int32_t found = static_cast<int32_t>(batch_.size());
  const int32_t from = scanFrom_;
  if (found > 0) {
    scanFrom_ = batch_.back().offset;
    scanFromStyle_ = batch_.back().style;
  }
  // The breaks' styles are counted here, in the thread's time.
  if (!Relayout)
    for (const TKVEditorLineBreak& e : batch_) CountStyle(HandedStyles, e.style, 1);
  if (Relayout) {
    // The index has these entries; the lines go over with the range they cover.
    if (HandedFrom < 0) HandedFrom = resume_.Offset > from ? resume_.Offset : from;
    resume_ = {};
  } else if (Handed.empty()) {
    // The main thread took the last hand-over: the batch goes over whole and
    // the thread goes on in the memory of the list it emptied.
    Handed.swap(batch_);
  } else {
    const size_t needed = Handed.size() + batch_.size();
    if (needed > Handed.capacity() && scanFrom_ > 0 && Size > scanFrom_) {
      // Room for the rest of the text at the density counted so far (an
      // eighth more), so that a list the main thread leaves growing is not
      // copied into fresh memory again and again; what is never reached of
      // a large run is never touched.
      const int64_t rest = int64_t{CountedEntries.load() + found} * (Size - scanFrom_) / scanFrom_;
      Handed.reserve(std::max<size_t>(2 * needed, needed + static_cast<size_t>(rest + rest / 8)));
    }
    Handed.insert(Handed.end(), batch_.begin(), batch_.end());
  }
  CountedEntries.fetch_add(found);
  if (WrapViews && !LayoutFailed.load()) {
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!LayoutActive[av]) continue;
      HandedLines[av].insert(HandedLines[av].end(), lines_[av].begin(), lines_[av].end());
      HandedIndents[av].insert(HandedIndents[av].end(), indents_[av].begin(), indents_[av].end());
      CountedLines[av].fetch_add(static_cast<int32_t>(lines_[av].size()));
    }
  }
  batch_.clear();
  if (AtEnd) {
    if (!Relayout) HandedClosing = Size;
    Complete.store(true);
  }
  CountedTo.store(AtEnd ? Size : scanFrom_);
  if (Relayout) HandedTo = CountedTo.load();
}

void TThreadKVEditorTextParagraphs::Execute() {
  TParagraphScanner scanner(*Data);
  int32_t threshold = kLayoutBatchEntries;
  // A step laid out at once stays near 64 KiB, so that pauses come often.
  const int32_t stepBytes = WrapViews ? 1 << 16 : kStepBytes;
  const int32_t batchEntries = WrapViews ? kLayoutBatchEntries : kBatchEntries;
  // A relayout inside a long paragraph has no break before its resume point.
  auto dropBatch = [this] {
    batch_.clear();
    scanPos_ = Relayout ? std::max(scanFrom_, resume_.Offset) : scanFrom_;
  };
  while (!Terminated()) {
    // One step of the scan (and the layout of what it found), under the
    // editor's SyncLock.
    if (PauseRequested.load()) dropBatch();
    TPausePointAction action = TryAcquire(Editor->SyncLock);
    if (action == ppStop) break;
    if (action == ppAbandon) continue;
    const int32_t restart = RestartFrom.exchange(-1);
    if (restart >= 0) {
      batch_.clear();
      scanFrom_ = scanPos_ = restart;
      scanFromStyle_ = static_cast<TKVEditorLineBreakStyle>(RestartStyle.load());
      resume_ = {};
      const int32_t resume = RestartResumeOffset.exchange(-1);
      if (Relayout && resume > restart) SetResume(resume, RestartResumeIndent.load(), RestartResumePixels.load());
    }
    const int32_t size = Data->Size;
    if (scanPos_ < size)
      scanPos_ = scanner.Scan(scanPos_, size, batch_, batchEntries - static_cast<int32_t>(batch_.size()), stepBytes);
    const bool atEnd = scanPos_ >= size;
    bool laidOut = true, failed = false, partial = false;
    if (WrapViews && !LayoutFailed.load() && (!batch_.empty() || atEnd)) {
      try {
        laidOut = LayoutBatch(atEnd, size);
      } catch (...) {
        failed = true;
      }
    } else if (Relayout && !LayoutFailed.load() && scanPos_ - std::max(scanFrom_, resume_.Offset) > kPartialBytes) {
      // Inside a long paragraph a relayout hands over what it laid out so
      // far, so that no step holds the lock for the whole paragraph.
      try {
        laidOut = LayoutPartial(scanPos_ - kPartialMargin);
        partial = laidOut && !lines_[avMain].empty();
      } catch (...) {
        failed = true;
      }
    }
    Editor->SyncLock.unlock();
    if (failed) {
      // Counted on without lines; the main thread ends word wrap.
      for (TAlternateView av : {avMain, avAlternate}) lines_[av].clear(), indents_[av].clear();
      LayoutFailed.store(true);
    }
    if (!laidOut) {
      dropBatch();
      if (WaitForMeasures() == ppStop) break;
      continue;
    }
    if (batch_.empty() && !atEnd && !partial) continue;  // inside a long paragraph
    // The hand-over, under RunLock.
    if (PauseRequested.load()) dropBatch();
    action = TryAcquire(RunLock);
    if (action == ppStop) break;
    if (action == ppAbandon) {
      dropBatch();
      continue;
    }
    if (RestartFrom.load() >= 0) {  // the main thread counts from elsewhere now
      RunLock.unlock();
      continue;
    }
    if (partial) HandOverPartial();
    else HandOver(atEnd, size);
    RunLock.unlock();
    CheckTarget();
    const int32_t grown = WrapViews ? CountedLines[avMain].load() : CountedEntries.load();
    if (grown >= threshold) {
      // The views follow the growing text at 256, 512, 1024, ... lines.
      threshold *= 2;
      Post(kUpdateScrollBarsEvent, false);
      if (LayoutActive[avAlternate]) Post(kUpdateScrollBarsEvent, true);
    }
    if (atEnd && !(Relayout && HoldUntilTaken())) break;
  }
  if (Terminated()) return;
  Post(kUpdateScrollBarsEvent, false);
  Post(kUpdateScrollBarsEvent, true);
  if (HandedComplete()) Post(kLinesCountedEvent, false);
}

}  // namespace vtq

// --- The editor's side ---

namespace vtq {

void TKVEditorText::CountStyles(int32_t First, int32_t Last, int32_t Sign) {
  for (int32_t i = std::max(First, 0); i <= Last && i < LineBreakCount; ++i)
    CountStyle(CountedStyles, LineBreaks[i].style, Sign);
}

void TKVEditorText::StyleFromCounts() {
  const int32_t crlf = CountedStyles[0], lf = CountedStyles[1], cr = CountedStyles[2];
  if (crlf == 0 && lf == 0 && cr == 0) {
    // One line without a break (so far): the default style.
    if (LineBreakCount <= 2) {
      LineBreakStyle = lbCRLF;
      UniformLineBreaks = true;
    }
  } else if (crlf >= lf && crlf >= cr) {
    LineBreakStyle = lbCRLF;
    UniformLineBreaks = lf == 0 && cr == 0;
  } else if (lf >= cr) {
    LineBreakStyle = lbLF;
    UniformLineBreaks = crlf == 0 && cr == 0;
  } else {
    LineBreakStyle = lbCR;
    UniformLineBreaks = crlf == 0 && lf == 0;
  }
}

void TKVEditorText::LinesFollowCount() {
  // Without word wrap the views read the paragraph index; lines laid out by
  // a wrap are left to their own rebuild.
  if (ViewLineSource[avMain] != vlsParagraphs) return;
  ViewLineCount[avMain] = LineBreakCount;
  ViewLineCount[avAlternate] = Views[avAlternate] ? LineBreakCount : 0;
}

void TKVEditorText::StartParagraphThread() {
  FreeRetiredThreads();
  if (!Data) return;
  if (LineBreakCount == 0) {
    if (LineBreakCapacity() < 2) AllocLineBreaks(1024);
    LineBreaks.Set(0, {0, lbImplicit});
    LineBreakCount = 1;
    CountedStyles = {};
  }
  ParagraphsIncomplete = true;
  if (WrapEffective()) {
    // The views' lines must end with the first line of the last entry's
    // paragraph; otherwise they are laid out anew from the first paragraph.
    const bool ownAlternate = Views[avAlternate] && WordWrap == -1 && !ViewsSameWidth;
    bool consistent = ViewLineSource[avMain] == vlsOwn && ViewLineCount[avMain] >= 1 &&
                      (!ownAlternate || (ViewLineSource[avAlternate] == vlsOwn && ViewLineCount[avAlternate] >= 1));
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!consistent || (av == avAlternate && !ownAlternate)) continue;
      const TKVEditorLineBreak last = OwnViewLines[av][static_cast<size_t>(ViewLineCount[av] - 1)];
      consistent = last.offset == LineBreaks[LineBreakCount - 1].offset &&
                   last.style == LineBreaks[LineBreakCount - 1].style &&
                   (WordWrapIndent >= 0 || static_cast<int32_t>(OwnViewLineIndents[av].size()) >= ViewLineCount[av]);
    }
    if (!consistent) {
      CountedStyles = {};
      LineBreakCount = 1;
      for (TAlternateView av : {avMain, avAlternate}) {
        const bool own = av == avMain || ownAlternate;
        OwnViewLines[av].clear();
        OwnViewLineIndents[av].clear();
        if (!own) continue;
        OwnViewLines[av].resize(4096);
        if (WordWrapIndent < 0) OwnViewLineIndents[av].resize(4096);
        OwnViewLines[av].Set(0, LineBreaks[0]);
        ViewLineSource[av] = vlsOwn;
        ViewLineCount[av] = 1;
        ViewLineCapacity[av] = 4096;
      }
      InvalidateCachedLines(0, INT32_MAX, 0);
    }
    if (!ownAlternate) {
      ViewLineSource[avAlternate] = vlsMainView;
      OwnViewLines[avAlternate].clear();
      OwnViewLineIndents[avAlternate].clear();
      ViewLineCapacity[avAlternate] = 0;
      ViewLineCount[avAlternate] = Views[avAlternate] ? ViewLineCount[avMain] : 0;
    }
  }
  LinesFollowCount();
  ++threadGeneration_;
  ParagraphThread = new TThreadKVEditorTextParagraphs(this);
  ParagraphThread->Start();
}

void TKVEditorText::StopParagraphThread(bool KeepCounted) {
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  if (!t) {
    FreeRetiredThreads();
    return;
  }
  if (KeepCounted) {
    MergeCountedParagraphs();
    // What the merge told the views may have stopped (and freed) the thread
    // already, or put another in its place.
    if (ParagraphThread != t) {
      FreeRetiredThreads();
      return;
    }
  }
  ParagraphThread = nullptr;
  // Whether the count still ends with its message is decided before the
  // pauses are let go, and under the lock its posts take: a thread let go
  // first could hand its last entries over in between and announce a count
  // whose entries are dropped here.
  {
    std::lock_guard<std::mutex> guard(t->PostLock);
    if (!t->HandedComplete()) t->Terminate();
  }
  t->Released.store(true);
  // Pauses the main thread still holds are let go: a locked mutex is never destroyed.
  if (t->PauseCount > 0) {
    t->RunLock.unlock();
    for (; t->PauseCount > 0; --t->PauseCount) t->PauseLock.unlock();
  }
  // A count that reached the end still posts its message before it ends.
  retiredThreads_.push_back(t);
  FreeRetiredThreads();
}

void TKVEditorText::FreeRetiredThreads() {
  // An ending thread leaves its buffer's thread list, whose lock an open
  // change holds: it is waited for only outside a change.
  if (retiredThreads_.empty() || (Data && Data->ModifyLevel.load() > 0)) return;
  std::vector<TThreadKVEditorTextParagraphs*> threads;
  threads.swap(retiredThreads_);
  for (auto* t : threads) {
    while (t->HandedComplete() && !t->Finished.load()) std::this_thread::yield();
    TThread::Free(t);
  }
}

void TKVEditorText::MergeCountedParagraphs() {
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  if (!t) return;
  // The thread holds RunLock only for a hand-over and never waits under it;
  // inside a change it is paused and does not hold it at all.
  std::unique_lock<TCriticalSection> guard(t->RunLock, std::defer_lock);
  if (Data && Data->ModifyLevel.load() > 0) {
    if (!guard.try_lock()) return;
  } else {
    guard.lock();
  }
  if (t->LayoutFailed.load() && WordWrap != 0) {
    // The layout threw: one line per paragraph, never half wrapped.
    for (TAlternateView av : {avMain, avAlternate}) t->HandedLines[av].clear(), t->HandedIndents[av].clear();
    WordWrap = 0;
    AllocLineBreaks(-1);
  }
  if (t->Relayout) {
    // Not while a change is under way: the lines handed over belong to the
    // text before it, and the change drops them.
    if (relayoutHold_ || SyncDataCount != 0 || (Data && Data->ModifyLevel.load() > 0)) return;
    if (t->HandedFrom < 0) return;
    MergeRelayoutLines(guard);
    // More lines may need a wider line-number margin.
    if (SyncDataCount == 0) CheckNumberWidth();
    return;
  }
  if (t->HandedCount() == 0 && t->HandedClosing < 0 && !countedUnannounced_) return;
  countedUnannounced_ = false;
  AppendHandedEntries(*t);
  if (t->HandedClosing >= 0) {
    // Where the counted text ended, like the entries before it: inside a
    // change the text has its new size already, and the update that follows
    // moves the closing entry and the lines over it with the rest.
    LineBreaks.Set(LineBreakCount++, {t->HandedClosing, lbImplicit});
    t->HandedClosing = -1;
    ParagraphsIncomplete = false;
  }
  StyleFromCounts();
  if (t->WrapViews && WordWrap != 0) MergeCountedLines();
  // The views are told without the lock: what they do may stop and free the
  // thread, and its lock with it.
  guard.unlock();
  LinesFollowCount();
  ParagraphsCounted();
  if (SyncDataCount == 0) CheckNumberWidth();
}

void TKVEditorText::ReserveCountedEntries(int32_t Needed, int32_t CountedTo) {
  const int32_t size = TextSize();
  if (CountedTo <= 0 || size <= CountedTo || Needed <= 4096) return;
  // The rest of the text at the density counted so far, and an eighth more.
  const int64_t rest = int64_t{Needed} * (size - CountedTo) / CountedTo;
  const int64_t room = std::min<int64_t>(Needed + rest + rest / 8, int64_t{size} + 2);
  if (room > Needed) LineBreaks.reserve(static_cast<size_t>(room));
}

void TKVEditorText::AppendHandedEntries(TThreadKVEditorTextParagraphs& T) {
  const size_t front = T.HandedFront;
  const TKVEditorLineBreak* entries = T.Handed.data() + front;
  const int32_t n = static_cast<int32_t>(T.HandedCount());
  if (n == 0) return;  // a copy of the index in front stays for a later merge
  for (size_t i = 0; i < 3; ++i) CountedStyles[i] += T.HandedStyles[i];
  T.HandedStyles = {};
  const int32_t needed = LineBreakCount + n + 1;
  // The index still holds just the entries copied in front of the list: it
  // takes the list (and its room) as it is.
  bool same = front > 0 && static_cast<size_t>(LineBreakCount) == front;
  for (size_t i = 0; same && i < front; ++i) same = LineBreaks[i] == T.Handed[i];
  if (same) {
    LineBreaks.Adopt(T.Handed);
    // Room for the closing entry, up to a whole number of 4096 entries where
    // the memory has it (the thread kept room for the rest of the text).
    ReserveCountedEntries(needed, T.CountedTo.load());
    const size_t whole = static_cast<size_t>(needed + 4095) / 4096 * 4096;
    LineBreaks.resize(std::max(static_cast<size_t>(needed), std::min(whole, LineBreaks.capacity())));
  } else {
    if (needed > LineBreakCapacity()) {
      ReserveCountedEntries(needed, T.CountedTo.load());
      AllocLineBreaks((needed + 4095) / 4096 * 4096);
    }
    LineBreaks.CopyIn(LineBreakCount, entries, static_cast<size_t>(n));
    T.Handed.clear();
  }
  T.HandedFront = 0;
  LineBreakCount += n;
}

void TKVEditorText::TakeHandedEntries() {
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  if (!t || t->Relayout || t->WrapViews || (Data && Data->ModifyLevel.load() > 0)) return;
  std::unique_lock<TCriticalSection> guard(t->RunLock, std::try_to_lock);
  if (!guard.owns_lock() || t->HandedCount() == 0) return;
  AppendHandedEntries(*t);
  countedUnannounced_ = true;
}

void TKVEditorText::MergeCountedLines() {
  // Under RunLock: the entries of the batches are in the index already.
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  for (TAlternateView av : {avMain, avAlternate}) {
    auto& handed = t->HandedLines[av];
    auto& handedIndents = t->HandedIndents[av];
    if (!t->LayoutActive[av] || ViewLineSource[av] != vlsOwn || ViewLineCount[av] < 1 ||
        (av == avAlternate && !Views[avAlternate])) {
      handed.clear();
      handedIndents.clear();
      continue;
    }
    // The last line (the first line of the last entry's paragraph) is laid
    // out again by the batch; the index then ends with the new last entry.
    auto& lines = OwnViewLines[av];
    auto& indents = OwnViewLineIndents[av];
    const int32_t at = ViewLineCount[av] - 1;
    const int32_t n = static_cast<int32_t>(handed.size());
    const int32_t needed = at + n + 1;
    const bool withIndents = WordWrapIndent < 0;
    if (needed > static_cast<int32_t>(lines.size())) {
      const int32_t capacity = (needed + 4095) / 4096 * 4096;
      lines.resize(static_cast<size_t>(capacity));
    }
    if (withIndents && needed > static_cast<int32_t>(indents.size())) indents.resize(lines.size());
    lines.CopyIn(at, handed.data(), handed.size());
    if (withIndents && static_cast<int32_t>(handedIndents.size()) == n)
      indents.CopyIn(at, handedIndents.data(), handedIndents.size());
    lines.Set(static_cast<size_t>(needed - 1), LineBreaks[LineBreakCount - 1]);
    if (withIndents) indents.Set(static_cast<size_t>(needed - 1), 0);
    handed.clear();
    handedIndents.clear();
    ViewLineCount[av] = needed;
    ViewLineCapacity[av] = static_cast<int32_t>(lines.size());
  }
  if (ViewLineSource[avAlternate] == vlsMainView)
    ViewLineCount[avAlternate] = Views[avAlternate] ? ViewLineCount[avMain] : 0;
}

void TKVEditorText::StartThreadedLayout() {
  StopParagraphThread(true);
  if (!Data || LineBreakCount < 1) return;
  // Without lines the index is counted again from {0} with them.
  ViewLineCount[avMain] = ViewLineCount[avAlternate] = 0;
  StartParagraphThread();
}

void TKVEditorText::SettleParagraphThread() {
  if (!ParagraphThread || SyncDataCount != 0) return;
  MergeCountedParagraphs();
  // What the merge told the views may have stopped the thread already.
  if (!ParagraphThread) return;
  // A relayout's last lines that could not be merged (inside a change) stay
  // with it.
  if (ParagraphThread->Finished.load() ||
      (ParagraphThread->HandedComplete() && !ParagraphsIncomplete && !ParagraphThread->RelayoutLinesWaiting()))
    StopParagraphThread(true);
}

void TKVEditorText::CompleteParagraphs() {
  if (!ParagraphThread) {
    // A count owed by an editor that was not current is made here.
    if (Data && CountPending && (ParagraphsIncomplete || LineBreakCount == 0)) BuildParagraphs(false);
    return;
  }
  if (CountRestHere()) return;
  { TParagraphPause pause(*this, TParagraphPause::pkOffset, INT32_MAX - 1); }
  SettleParagraphThread();
}

bool TKVEditorText::CountRestHere() {
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  if (!t || t->Relayout || t->WrapViews || NoPauseDepth > 0 || SyncDataCount != 0 || !Data ||
      Data->ModifyLevel.load() > 0)
    return false;
  // A thread that handed its last entries over posts its message itself;
  // one stopped before that posts nothing, and the message comes from here.
  bool ended;
  {
    std::lock_guard<std::mutex> guard(t->PostLock);
    ended = t->HandedComplete();
    if (!ended) t->Terminate();
  }
  StopParagraphThread(true);
  // What the merge told the views may have started another count.
  if (ParagraphThread) return false;
  auto announce = [this, ended] {
    if (ended) return;
    for (TAlternateView av : {avMain, avAlternate})
      if (QObject* v = ViewObject(Views[av])) QCoreApplication::postEvent(v, new QEvent(QEvent::Type(kUpdateScrollBarsEvent)));
    if (QObject* v = ViewObject(View)) QCoreApplication::postEvent(v, new QEvent(QEvent::Type(kLinesCountedEvent)));
  };
  if (!ParagraphsIncomplete || LineBreakCount < 1) {
    announce();
    return true;
  }
  const int32_t size = TextSize();
  const int32_t first = LineBreakCount;
  const int32_t from = LineBreaks[first - 1].offset;
  const int32_t capacity = LineBreakCapacity();
  // The scan appends to the entries counted so far in the index's memory,
  // with room for the rest at the density counted so far.
  TKVEditorLineBreakArray found;
  LineBreaks.swap(found);
  found.resize(static_cast<size_t>(first));
  if (from > 0 && size > from) {
    const int64_t rest = int64_t{first} * (size - from) / from;
    found.reserve(static_cast<size_t>(std::min<int64_t>(first + rest + rest / 8 + 1026, int64_t{size} + 2)));
  }
  TParagraphScanner(*Data).Scan(from, size, found);
  found.push_back({size, lbImplicit});
  const int32_t needed = static_cast<int32_t>(found.size());
  const bool grows = needed > capacity;
  found.resize(static_cast<size_t>(grows ? (needed + 4095) / 4096 * 4096 : capacity));
  LineBreaks.swap(found);
  if (grows) AllocLineBreaks(LineBreakCapacity());
  LineBreakCount = needed;
  CountStyles(first, needed - 1, 1);
  ParagraphsIncomplete = false;
  CountPending = false;
  StyleFromCounts();
  LinesFollowCount();
  ParagraphsCounted();
  if (SyncDataCount == 0) CheckNumberWidth();
  announce();
  return true;
}

TKVEditorText::TParagraphPause::TParagraphPause(TKVEditorText& Editor, TKind Kind, int32_t Value, TAlternateView AV)
    : editor_(Editor) {
  TThreadKVEditorTextParagraphs* t = Editor.ParagraphThread;
  if (!t || Editor.NoPauseDepth > 0) return;
  if (Editor.Data && Editor.Data->ModifyLevel.load() > 0) {
    // Inside a change the buffer holds the thread paused already: nothing to
    // wait for, and no lock is taken after the buffer's own.
    Editor.MergeCountedParagraphs();
    return;
  }
  const uint32_t generation = Editor.threadGeneration_;
  const bool held = Kind == pkOffset      ? t->PauseAtOffset(Value)
                    : Kind == pkParagraph ? t->PauseAtParagraph(Value)
                                          : t->PauseAtLine(Value, AV);
  if (held) generation_ = generation;
}

TKVEditorText::TParagraphPause::~TParagraphPause() {
  if (generation_ != 0 && editor_.ParagraphThread && editor_.threadGeneration_ == generation_)
    editor_.ParagraphThread->Resume();
}

void TKVEditorText::SyncDataLock() {
  relayoutHold_ = true;
  syncPauseGeneration_ = 0;
  if (TThreadKVEditorTextParagraphs* t = ParagraphThread) {
    const uint32_t generation = threadGeneration_;
    if (t->PauseAtOffset(-1)) syncPauseGeneration_ = generation;
  }
  SyncLock.lock();
}

void TKVEditorText::SyncDataUnlock() {
  relayoutHold_ = false;
  SyncLock.unlock();
  if (syncPauseGeneration_ != 0 && ParagraphThread && threadGeneration_ == syncPauseGeneration_)
    ParagraphThread->Resume();
  syncPauseGeneration_ = 0;
}

void TKVEditorText::SuspendThreads() {
  if (!ParagraphThread) return;
  if (ParagraphThread->Relayout) {
    MergeCountedParagraphs();
    relayoutPending_ = ParagraphThread && !ParagraphThread->HandedComplete();
  } else if (!ParagraphThread->Finished.load()) {
    CountPending = true;
  }
  StopParagraphThread(true);
}

TKVEditorLineBreakStyle TKVEditorText::GetLineBreakStyle() {
  if (ParagraphThread && LineBreakCount < 100) TParagraphPause pause(*this, TParagraphPause::pkParagraph, 100);
  return LineBreakStyle;
}

bool TKVEditorText::CountingEdit(int32_t Offset, int32_t RemovedLength, int32_t) {
  if (ParagraphThread) {
    MergeCountedParagraphs();
    // What the merge told the views may have stopped the thread already. A
    // relayout whose last lines wait goes on after the change instead
    // (RelayoutFollowChange).
    if (ParagraphThread && ParagraphThread->HandedComplete() && !ParagraphThread->RelayoutLinesWaiting())
      StopParagraphThread(true);
  }
  if (!ParagraphsIncomplete || LineBreakCount < 1) return false;
  const int32_t counted = LineBreaks[LineBreakCount - 1].offset;
  if (Offset + RemovedLength < counted) return false;  // the usual update, before the counted end
  // From the paragraph that ends at or holds the edit's start, the thread counts again.
  auto it = std::lower_bound(LineBreaks.begin() + 1, LineBreaks.begin() + LineBreakCount, Offset,
                             [](const TKVEditorLineBreak& e, int32_t o) { return e.offset < o; });
  const int32_t p = static_cast<int32_t>(it - LineBreaks.begin()) - 1;
  CountStyles(p + 1, LineBreakCount - 1, -1);
  LineBreakCount = p + 1;
  LinesFollowCount();
  InvalidateCachedLines(p, INT32_MAX, 0);
  // Laid-out lines end with the first line of paragraph p (the lines before
  // it lie before the edit).
  std::array<int32_t, 2> lineCounts{-1, -1};
  if (ParagraphThread && ParagraphThread->WrapViews && WordWrap != 0) {
    for (TAlternateView av : {avMain, avAlternate}) {
      if (ViewLineSource[av] != vlsOwn || ViewLineCount[av] < 1) continue;
      auto& lines = OwnViewLines[av];
      auto it = std::lower_bound(lines.begin(), lines.begin() + (ViewLineCount[av] - 1), LineBreaks[p].offset,
                                 [](const TKVEditorLineBreak& e, int32_t o) { return e.offset < o; });
      const auto k = static_cast<int32_t>(it - lines.begin());
      lines.Set(static_cast<size_t>(k), LineBreaks[p]);
      if (WordWrapIndent < 0 && k < static_cast<int32_t>(OwnViewLineIndents[av].size()))
        OwnViewLineIndents[av].Set(static_cast<size_t>(k), 0);
      ViewLineCount[av] = k + 1;
      lineCounts[av] = k;
    }
    if (ViewLineSource[avAlternate] == vlsMainView)
      ViewLineCount[avAlternate] = Views[avAlternate] ? ViewLineCount[avMain] : 0;
  }
  if (TThreadKVEditorTextParagraphs* t = ParagraphThread) {
    const int32_t from = LineBreaks[p].offset;
    t->CountedEntries.store(p + 1);
    for (TAlternateView av : {avMain, avAlternate})
      if (lineCounts[av] >= 0) t->CountedLines[av].store(lineCounts[av]);
    t->CountedTo.store(from);
    t->RestartStyle.store(LineBreaks[p].style);
    t->RestartFrom.store(from);
  }
  return true;
}

}  // namespace vtq
