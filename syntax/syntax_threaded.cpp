#include "syntax/syntax_threaded.h"

#include <algorithm>

namespace vtq {

namespace {

// The colouring thread running on this thread, so that ContinuePass tells a
// background pass from one in the caller's thread without reading the
// parser's thread pointer, which the editor's thread writes.
thread_local TThreadSyntaxParser* tColouringThread = nullptr;

}  // namespace

// --- TSyntaxDataThreaded ---

std::unique_ptr<TSyntaxData> TSyntaxDataThreaded::Clone() const {
  auto C = std::make_unique<TSyntaxDataThreaded>();
  C->Assign(*this);
  return C;
}

void TSyntaxDataThreaded::DropPendingEdits() {
  TSyntaxDataLock Guard(*this);
  if (EditPending()) {
    InvalidateFrom(EditFrom());
    ClearEdit();
  }
  SetPassState(false, LastColor());
}

// --- TSyntaxParserThreaded ---

TSyntaxParserThreaded::~TSyntaxParserThreaded() {
  StopThread();
  for (TThreadSyntaxParser* T : stopped_) TThread::Free(T);
}

void TSyntaxParserThreaded::FreeStopped() {
  std::erase_if(stopped_, [](TThreadSyntaxParser* T) {
    if (T->Data->ModifyLevel.load() > 0) return false;
    TThread::Free(T);
    return true;
  });
}

std::unique_ptr<TSyntaxData> TSyntaxParserThreaded::CreateSyntaxData() {
  return std::make_unique<TSyntaxDataThreaded>();
}

void TSyntaxParserThreaded::Prepare(TSyntaxData* AData, TKVEditorData* AText) {
  if (AData == SyntaxData && AText == Text) return;
  StopThread();
  SyntaxData = AData;
  Text = AText;
}

void TSyntaxParserThreaded::StartThread(int32_t From, int32_t To, int32_t ATextStart, int32_t ATextEnd,
                                        bool Brackets) {
  StopThread();
  FreeStopped();
  PassDone.store(false);
  ShiftPending.store(false);
  ThreadLeft.ResetEvent();
  thread_ = new TThreadSyntaxParser(this, From, To, ATextStart, ATextEnd, Brackets);
  thread_->Start();
}

void TSyntaxParserThreaded::StopThread() {
  if (Stopping.load()) return;
  FreeStopped();
  if (!thread_) return;
  Stopping.store(true);
  thread_->Abandon.store(true);
  AbortPass();
  TThreadSyntaxParser* T = thread_;
  thread_ = nullptr;
  if (Text && Text->ModifyLevel.load() > 0) {
    // Inside a change of the text the buffer holds its thread list: the
    // thread could not leave it, so waiting for its end would never return.
    // Let it leave its passes now; it is freed after the change.
    if (T->Paused.load()) {
      T->Paused.store(false);
      T->WaitingForResume.store(false);
      T->ResumeEvent.SetEvent();
    }
    T->Terminate();
    ThreadLeft.WaitFor();
    stopped_.push_back(T);
  } else {
    // Freeing resumes a paused thread, terminates it and waits for its end.
    TThread::Free(T);
  }
  if (!PassDone.load()) {
    if (auto* D = dynamic_cast<TSyntaxDataThreaded*>(SyntaxData)) D->DropPendingEdits();
  }
  Busy.store(false);
  Stopping.store(false);
}

bool TSyntaxParserThreaded::ThreadRunning() {
  if (!thread_) return false;
  if (thread_->Finished.load()) {
    StopThread();
    return false;
  }
  return true;
}

bool TSyntaxParserThreaded::UseThread(bool Brackets, int32_t, int32_t, int32_t ATextStart, int32_t ATextEnd) {
  if (thread_) return true;
  if (IsLineBased(Brackets)) return false;
  const int32_t Threshold = Brackets && SupportsBrackets ? ThreadThresholdBrackets : ThreadThreshold;
  return Threshold < ATextEnd - ATextStart;
}

bool TSyntaxParserThreaded::WaitParsed(int32_t From, int32_t To, bool ShortWait) {
  if (!RequestParsed(From, To)) {
    if (thread_->Finished.load()) return true;
    if (ShortWait) return ReachedEvent.WaitFor(50);
    ReachedEvent.WaitFor();
  }
  return true;
}

bool TSyntaxParserThreaded::RequestParsed(int32_t, int32_t To) {
  if (!thread_) return true;
  if (thread_->Finished.load()) {
    StopThread();
    return true;
  }
  if (thread_->ParseFrom.load() >= To) {
    thread_->WaitingForPosition.store(false);
    return true;
  }
  ReachedEvent.ResetEvent();
  thread_->WaitPosition.store(To);
  thread_->WaitingForPosition.store(true);
  return false;
}

bool TSyntaxParserThreaded::ContinuePass(int32_t Position, bool MayStop) {
  if (Stopping.load()) {
    Busy.store(false);
    return false;
  }
  TThreadSyntaxParser* T = tColouringThread;
  if (!T || T->Parser != this) {
    Busy.store(false);
    return true;
  }
  return T->ContinuePass(Position, MayStop);
}

TThreadSyntaxParser* TSyntaxParserThreaded::CurrentColouringThread() { return tColouringThread; }

// --- TThreadSyntaxParser ---

TThreadSyntaxParser::TThreadSyntaxParser(TSyntaxParserThreaded* AParser, int32_t From, int32_t To,
                                         int32_t ATextStart, int32_t ATextEnd, bool ABrackets)
    : TThreadKVEditData(AParser->Text),
      Parser(AParser),
      TextStart(ATextStart),
      TextEnd(ATextEnd),
      Brackets(ABrackets),
      data_(AParser->SyntaxData) {
  ParseFrom.store(From);
  ParseTo.store(To);
}

void TThreadSyntaxParser::Execute() {
  tColouringThread = this;
  struct Leave {
    TThreadSyntaxParser* self;
    ~Leave() {
      self->Finished.store(true);
      self->Parser->Busy.store(false);
      self->WaitingForPosition.store(false);
      self->Parser->ReachedEvent.SetEvent();
      tColouringThread = nullptr;
      self->Parser->ThreadLeft.SetEvent();
    }
  } leave{this};
  for (;;) {
    signal_reached_ = false;
    uint8_t Status = 0;
    int32_t ChangedFrom = 0;
    int32_t ChangedTo = 0;
    if (WaitingForPosition.load() && ParseFrom.load() >= WaitPosition.load()) {
      // A pass that ended at the waited position leaves nothing to wait for.
      WaitingForPosition.store(false);
      Parser->ReachedEvent.SetEvent();
    }
    try {
      int32_t From = ParseFrom.load();
      int32_t To = ParseTo.load();
      Parser->ParseRange(From, To, TextStart, TextEnd, Brackets, true);
      data_->EndParse(From, To, ChangedFrom, ChangedTo);
    } catch (...) {
      // A failed pass never reaches the editor's thread: the callback hears status 2.
      Abandon.store(true);
      Status = 2;
    }
    Parser->PassDone.store(true);
    if (Abandon.load()) Terminate();
    if (Status == 0 && Terminated()) Status = 1;
    if (const TSyntaxParsedEvent& Callback = data_->OnParsed()) Callback(ChangedFrom, ChangedTo, data_->ParsedArg(), Status);
    if (signal_reached_) {
      WaitingForPosition.store(false);
      Parser->ReachedEvent.SetEvent();
    }
    // A pass that stopped early for a waiting caller is followed by one to the end.
    if (Abandon.load() || (ParseTo.load() >= TextEnd && !signal_reached_) || data_->ParsedTo() >= TextEnd) break;
    ParseFrom.store(data_->ParsedTo());
    ParseTo.store(TextEnd);
    data_->BeginParse(TextStart, TextEnd, data_->OnParsed(), data_->ParsedArg());
  }
}

bool TThreadSyntaxParser::ContinuePass(int32_t Position, bool MayStop) {
  if (Terminated() || Abandon.load()) {
    Parser->Busy.store(false);
    return false;
  }
  if (MayStop && WaitingForPosition.load() && Position >= WaitPosition.load()) {
    Parser->Busy.store(false);
    signal_reached_ = true;
    return false;
  }
  if (!PauseRequested.load()) return true;
  if (Position < PausePosition.load()) {
    Parser->Busy.store(true);
    switch (PausePoint(Position)) {
      case ppGoOn:
        return true;
      case ppAbandon:
        break;
      case ppStop:
        Parser->Busy.store(false);
        return false;
    }
  }
  // The change lies at or before the position: the pass ends with the thread.
  Parser->Busy.store(false);
  Abandon.store(true);
  return false;
}

void TThreadSyntaxParser::RequestPause(int32_t Position) {
  TThreadKVEditData::RequestPause(Position);
  Parser->AbortPass();
}

void TThreadSyntaxParser::DataModified(int32_t Delta) {
  const int32_t At = PausePosition.load();
  Parser->ShiftPosition = At;
  Parser->ShiftDelta = Delta;
  Parser->ShiftPending.store(true);
  // Runs at and after the change are stale: the editor records no edit for
  // a busy pass, which colours on from here to the end of the text.
  data_->InvalidateFrom(At);
  if (TextEnd >= At) {
    TextEnd = std::max(At, TextEnd + Delta);
    data_->SetTextEnd(TextEnd);
  }
  if (TextStart >= At) {
    TextStart = std::max(At, TextStart + Delta);
    data_->SetTextStart(TextStart);
  }
}

}  // namespace vtq
