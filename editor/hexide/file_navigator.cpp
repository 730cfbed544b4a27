/*
 * Turns a text into an outline tree, folding ranges and colour runs by running a scheme's layout
 * patterns over it on a worker thread. StartParse publishes and starts the thread; Execute runs
 * Parse, which searches with the current layout's matcher, builds nodes and ranges from the
 * matched element and moves between layouts on a stack, and then HandOver passes the outline on.
 * Many stops are unknown when a range is made, so ranges wait on lists until a later match, search
 * or return supplies the offset, or are linked to neighbouring nodes after the loop. Matchers,
 * capture groups, CurrentElement and ColorData are shared through the navigator, so its parses
 * must not overlap: running_ counts the live ones, and thread_mutex_ guards the handing over of
 * the thread pointer.
 */
#include "editor/hexide/file_navigator.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <typeinfo>

#include "editor/hexide/messages.h"
#include "pattern/pattern_replace.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "syntax/syntax_data.h"

namespace vtq {

namespace {

// Room the layout stack starts with.
constexpr size_t kStackCapacity = 4096;

// Offsets of a group's last capture, ordered; -1 without a capture.
int32_t CaptureStart(const TPatternGroup* g) {
  if (!g || !g->Participated()) return -1;
  const TPatternGroup::TCapture& c = g->Captures[size_t(g->CaptureCount - 1)];
  if (c.Start.Offset < 0 || c.Stop.Offset < 0) return -1;
  // A capture may run backwards, so the smaller offset is its start: Start 9 and Stop 4 give 4
  // here and 9 in CaptureEnd.
  return std::min(c.Start.Offset, c.Stop.Offset);
}

int32_t CaptureEnd(const TPatternGroup* g) {
  if (!g || !g->Participated()) return -1;
  const TPatternGroup::TCapture& c = g->Captures[size_t(g->CaptureCount - 1)];
  if (c.Start.Offset < 0 || c.Stop.Offset < 0) return -1;
  return std::max(c.Start.Offset, c.Stop.Offset);
}

bool IsRoot(const TFileNavigatorDataNode* n) { return n->Parent == nullptr; }

// N climbs Levels times, stopping at the root.
TFileNavigatorDataNode* Climb(TFileNavigatorDataNode* n, int32_t Levels) {
  // Levels of zero or less returns the node itself.
  for (int32_t i = 0; i < Levels && n->Parent; ++i) n = n->Parent;
  return n;
}

// The ancestor of N at Depth; nil when N is not deeper than that.
TFileNavigatorDataNode* AncestorAtDepth(TFileNavigatorDataNode* n, int32_t Depth) {
  const int32_t d = n->Depth();
  if (d <= Depth) return nullptr;
  // A node at depth 5 asked for depth 2 climbs 3 levels.
  return Climb(n, d - Depth);
}

// The node after A: its next sibling, or that of the first ancestor below
// the root that has one.
TFileNavigatorDataNode* NodeAfter(TFileNavigatorDataNode* a) {
  while (!a->NextSibling && a->Parent && !IsRoot(a->Parent)) a = a->Parent;
  // Null when neither the node nor an ancestor below the root has a next sibling, which
  // ApplyStopLinks reads as the end of the text.
  return a->NextSibling;
}

}  // namespace

std::u16string ExceptionClassName(const std::exception& E) {
  // typeid on the reference gives the dynamic type, so a derived exception is named even when it
  // was caught through a base class.
  const char* mangled = typeid(E).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // The demangler allocates its result with malloc, hence free rather than delete; the text is
  // already copied into name, and a null pointer is harmless here.
  std::free(demangled);
  if (name.rfind("vtq::", 0) == 0) name.erase(0, 5);
  return Utf8ToUtf16(name);
}

// ---- scheme ----

TFileNavigatorNodeTemplate::~TFileNavigatorNodeTemplate() {
  // Long chains go one by one, not by recursion.
  std::unique_ptr<TFileNavigatorNodeTemplate> next = std::move(NextTemplate);
  while (next) next = std::move(next->NextTemplate);
}

TFileNavigator::~TFileNavigator() {
  CancelParse();
  // An abandoned parse may still wind down; it uses the layouts until it ends.
  WaitForParses();
  // The patterns' tokens point at the elements (their action data).
  matchers_.clear();
  Layouts.clear();
  if (SchemeGroups) SchemeGroups->FreeList();
}

// Polls rather than joins, because a finishing parse may be blocked in Synchronize; without
// CheckSynchronize both sides would wait for each other for ever. The count rises in the thread's
// constructor, so a thread that is built but not started would also keep this waiting.
void TFileNavigator::WaitForParses() {
  while (running_.load() > 0) {
    CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TFileNavigatorLayout* TFileNavigator::GetLayout(int32_t Index) const {
  return Index >= 0 && Index < LayoutCount() ? Layouts[size_t(Index)].get() : nullptr;
}

// The returned pointer stays valid when the vector grows, since only the owning pointers move, not
// the matchers.
TPatternMatcher* TFileNavigator::AdoptMatcher(std::unique_ptr<TPatternMatcher> Matcher) {
  matchers_.push_back(std::move(Matcher));
  return matchers_.back().get();
}

TPatternTokenVerdict TFileNavigator::ElementMatched(TPatternMatcherState* State) {
  // Action data of another type sets CurrentElement to null, while a missing state or token leaves
  // it as it was; Parse therefore clears it before each search.
  if (State && State->Token) CurrentElement = dynamic_cast<TFileNavigatorElement*>(State->Token->Data);
  return ptvDefault;
}

std::unique_ptr<TFileNavigatorData> TFileNavigator::TakeParsedData() {
  std::unique_ptr<TFileNavigatorData> data(ParsedData);
  // Clearing the pointer keeps the guard in HandOver from deleting the outline that the caller now
  // owns.
  ParsedData = nullptr;
  return data;
}

void TFileNavigator::StartParse(TKVEditorData* Text, uint8_t Kind, std::function<void()> OnParsed) {
  // The matchers, the shared groups and ColorData serve one parse at a time:
  // an abandoned parse ends within one loop step.
  WaitForParses();
  // No owner is kept: the thread is created with FreeOnTerminate set, and CancelParse takes
  // ownership only by switching that off.
  auto* thread = new TFileNavigatorParserThread(this, Text, Kind, std::move(OnParsed));
  {
    std::lock_guard<std::mutex> guard(thread_mutex_);
    // Published before Start, since a short parse could otherwise finish and release itself first,
    // leaving a pointer to a freed thread behind.
    ParserThread.store(thread);
  }
  thread->Start();
}

void TFileNavigator::CancelParse() {
  TFileNavigatorParserThread* thread;
  {
    std::lock_guard<std::mutex> guard(thread_mutex_);
    thread = ParserThread.load();
    // An abandoned parse has already released itself, so this returns while that thread may still
    // be running; callers that need it gone must also use WaitForParses.
    if (!thread) return;
    // Still ours: the thread has not passed ReleaseParserThread, so it reads
    // FreeOnTerminate only after this.
    thread->SetFreeOnTerminate(false);
    ParserThread.store(nullptr);
  }
  // Done outside the lock: this waits for the thread, which takes the same mutex in
  // ReleaseParserThread on its way out.
  TThread::Free(thread);
}

void TFileNavigator::ReleaseParserThread(TFileNavigatorParserThread* Thread) {
  std::lock_guard<std::mutex> guard(thread_mutex_);
  // An abandoned parse comes here twice, from Abandon and from DoTerminate, and a cancelled one
  // finds the pointer already cleared; the comparison makes such calls harmless.
  if (ParserThread.load() == Thread) ParserThread.store(nullptr);
}

// ---- the parser thread ----

TFileNavigatorParserThread::TFileNavigatorParserThread(TFileNavigator* ANavigator, TKVEditorData* AText,
                                                       uint8_t AKind, std::function<void()> AOnParsed)
    : TThreadKVEditData(AText), Navigator(ANavigator), Text(AText), Kind(AKind), OnParsed(std::move(AOnParsed)) {
  // Counted on the starting thread, so WaitForParses cannot miss a parse that has been created but
  // has not yet begun to run.
  Navigator->running_.fetch_add(1);
  SetFreeOnTerminate(true);
}

TFileNavigatorParserThread::~TFileNavigatorParserThread() = default;

// Only raises a flag, as it is called from the changing thread; HandOver reads it and drops an
// outline whose offsets no longer fit the text.
void TFileNavigatorParserThread::DataModified(int32_t) { TextChanged.store(true); }

void TFileNavigatorParserThread::DoTerminate() {
  TFileNavigator* navigator = Navigator;
  // Released before the base class finishes, so that CancelParse can no longer pick up a thread
  // that may free itself.
  navigator->ReleaseParserThread(this);
  TThreadKVEditData::DoTerminate();
  // Last touch of the navigator: it may be freed from here on.
  navigator->running_.fetch_sub(1);
}

void TFileNavigatorParserThread::Execute() {
  Parse();
  HandOver();
}

void TFileNavigatorParserThread::Abandon() {
  Abandoned = true;
  // Terminated first, so that the changing side counts this thread out.
  Terminate();
  // Released before the event is set, so the changing side finds IsParsing already False when it
  // goes on.
  Navigator->ReleaseParserThread(this);
  PauseRequested.store(false);
  PausedEvent.SetEvent();
}

void TFileNavigatorParserThread::HandOver() {
  if (Terminated()) return;
  // Catches a request or change that came after the last loop step of Parse, which looks at
  // PauseRequested only at the end of a step.
  if (PauseRequested.load() || TextChanged.load()) {
    Abandon();
    return;
  }
  Synchronize([this] {
    // A change may have gone ahead while this call waited for the main thread.
    if (Terminated() || TextChanged.load()) return;
    TFileNavigator& nav = *Navigator;
    nav.ParsedData = Root.release();
    // A local guard, so that ParsedData is also reset when OnParsed throws.
    struct Done {
      TFileNavigator& nav;
      ~Done() {
        delete nav.ParsedData;  // an outline the handler did not take
        nav.ParsedData = nullptr;
      }
    } done{nav};
    if (OnParsed) OnParsed();
  });
}

PosKVEdit TFileNavigatorParserThread::CursorAt(int32_t Offset) {
  // Captures and stored offsets may lie outside the text: with Size 100, -5 becomes 0 and 120
  // becomes 100.
  return Text->PosAt(std::clamp(Offset, 0, Size));
}

// Moves only the stops and leaves the list filled, so callers clear or drop it before its next
// use. A negative X, as CaptureEnd returns without a capture, falls back to the search start.
void TFileNavigatorParserThread::CloseList(TFileNavigatorRangeList* List, int32_t X) {
  if (!List) return;
  if (X < 0) X = S.Offset;
  for (auto it = List->rbegin(); it != List->rend(); ++it) Root->MoveRange(*it, (*it)->Start, X);
}

void TFileNavigatorParserThread::QueueRange(TFileNavigatorDataRange* Range, uint8_t Place,
                                            TFileNavigatorLayout* Layout) {
  // Places 2 and 3 wait for the next layout entered, whose toggle takes both lists over; 8 waits
  // for the next match in any layout, 9 and 10 for the next match or search in this one. Other
  // places keep the stop the range was made with.
  switch (Place) {
    case 2:
      if (!CloseAtStart) CloseAtStart = std::make_unique<TFileNavigatorRangeList>();
      CloseAtStart->push_back(Range);
      break;
    case 3:
      if (!CloseAtEnd) CloseAtEnd = std::make_unique<TFileNavigatorRangeList>();
      CloseAtEnd->push_back(Range);
      break;
    case 8:
      // Needs no null check because Parse creates this list before its loop and drops it only
      // afterwards.
      CloseAtNextMatch->push_back(Range);
      break;
    case 9:
      Layout->PendingAtMatch->push_back(Range);
      break;
    case 10:
      Layout->PendingAtSearch->push_back(Range);
      break;
    default:
      break;
  }
}

void TFileNavigatorParserThread::ErrorOutline(const std::u16string& Second, const std::u16string& Third) {
  // The partial outline is discarded, so lists that still point at its ranges must not be used
  // after this call.
  Root->Clear();
  Root->AddChild(kFileNavigationSchemeError, false, false, false);
  Root->AddChild(Second, false, false, false);
  Root->AddChild(Third, false, false, false);
}

void TFileNavigatorParserThread::ClearPendingLists() {
  for (auto& layout : Navigator->Layouts) {
    // The lists are null in a layout that no parse has prepared yet.
    if (layout->PendingAtMatch) layout->PendingAtMatch->clear();
    if (layout->PendingAtSearch) layout->PendingAtSearch->clear();
  }
}

void TFileNavigatorParserThread::RestoreGroups(const TPatternGroupSaved* Saved) {
  if (Navigator->SchemeGroups && Saved) Navigator->SchemeGroups->RestoreSaved(Text, Saved);
}

void TFileNavigatorParserThread::BuildNodes(TFileNavigatorNodeTemplate* T, TFileNavigatorDataNode* X,
                                            TFileNavigatorLayout* L) {
  // Siblings are handled by the loop and children by recursion, so the depth of recursion follows
  // the nesting of the templates, not the length of a chain.
  for (; T; T = T->NextTemplate.get()) {
    const std::u16string caption =
        T->CaptionTemplate ? ReplacementText(*CurrentMatcher, T->CaptionTemplate.get()) : std::u16string();
    TFileNavigatorDataNode* node = X->AddChild(caption, T->MergeNodes, T->CaseSensitive, T->SortNodes);
    // Parse makes this node the current one when AfterMode is 4, so that later matches nest under
    // it.
    if (T == RememberTemplate) RememberedNode = node;
    if (T->MakeRange) {
      int32_t start;
      uint8_t startLink = 0;
      switch (T->StartKind) {
        case 1:
          start = CaptureEnd(T->StartGroup);
          break;
        case 2: {
          const TFileNavigatorDataNode* prev = node->PrevSibling;
          // The sibling's stop may still be provisional, as its range can be waiting on a list;
          // the start link lets ApplyStartLinks work it out again once the stops are set.
          start = prev && prev->MainRange ? prev->MainRange->Stop : CaptureEnd(T->StartGroup);
          startLink = 1;
          break;
        }
        case 3: {
          const TFileNavigatorDataNode* parent = node->Parent;
          start = parent && parent->MainRange ? parent->MainRange->Start : CaptureEnd(T->StartGroup);
          startLink = 2;
          break;
        }
        case 4:
          start = CaptureStart(T->StartGroup);
          startLink = 3;
          break;
        default:
          start = CaptureStart(T->StartGroup);
          break;
      }
      // A group that took no part in the match yields -1, and the range then starts with the match
      // itself.
      if (start < 0) start = MatchStart;
      int32_t stop = T->StopKind == 0 ? CaptureStart(T->StopGroup) : CaptureEnd(T->StopGroup);
      // Without a stop capture the range begins empty, and a queued or linked stop may lengthen it
      // later.
      if (stop < 0) stop = start;
      TFileNavigatorDataRange* r = Root->AddRange(node, start, stop, T->FoldRange, T->IsMainRange);
      r->StartLink = startLink;
      // Stops that depend on neighbouring nodes are only noted here, because the following nodes
      // do not exist yet; ApplyStopLinks resolves them when LinkStops is set. Kinds 0 and 1 also
      // reach QueueRange, which ignores them.
      switch (T->StopKind) {
        case 4:
          r->StopLink = 1;
          break;
        case 5:
          r->StopLink = 4;
          break;
        case 6:
          r->StopLink = 5;
          break;
        case 7:
          r->StopLink = 2;
          break;
        default:
          QueueRange(r, T->StopKind, L);
          break;
      }
    }
    if (T->FirstChildTemplate) BuildNodes(T->FirstChildTemplate.get(), node, L);
  }
}

void TFileNavigatorParserThread::ApplyStartLinks(TFileNavigatorDataNode* n) {
  if (!n) return;
  // The walk ends on climbing back to this node, which for the root's first child is the root
  // itself.
  TFileNavigatorDataNode* const top = n->Parent;
  // Each node before its children, the children before the next sibling;
  // without recursion, as outlines may nest deeply.
  for (;;) {
    TFileNavigatorDataNode* parent = n->Parent;
    for (TFileNavigatorDataRange* r = n->FirstRange; r; r = r->NextRange) {
      int32_t start = r->Start;
      switch (r->StartLink) {
        case 1:
          // With a previous sibling whose main range is 10 to 40 the start becomes 40. A sibling
          // without a main range leaves the start alone; the parent is consulted only for a first
          // child.
          if (n->PrevSibling) {
            if (n->PrevSibling->MainRange) start = n->PrevSibling->MainRange->Stop;
          } else if (parent && !IsRoot(parent) && parent->MainRange) {
            start = parent->MainRange->Stop;
          }
          break;
        case 2:
          // The root stands for the whole text, so a top-level node starts at 0 here instead of at
          // a main range.
          if (parent && IsRoot(parent))
            start = 0;
          else if (parent && parent->MainRange)
            start = parent->MainRange->Start;
          break;
        case 3:
          if (parent && !IsRoot(parent) && parent->MainRange) start = parent->MainRange->Stop;
          break;
        default:
          break;
      }
      Root->MoveRange(r, start, r->Stop);
    }
    if (n->FirstChild) {
      n = n->FirstChild;
      continue;
    }
    while (!n->NextSibling) {
      n = n->Parent;
      if (!n || n == top) return;
    }
    n = n->NextSibling;
  }
}

void TFileNavigatorParserThread::ApplyStopLinks(TFileNavigatorDataNode* n) {
  if (!n) return;
  TFileNavigatorDataNode* const top = n->Parent;
  auto mainStart = [](const TFileNavigatorDataNode* node, int32_t unchanged) {
    return node->MainRange ? node->MainRange->Start : unchanged;
  };
  // Each node before its children (last to first), the children before the
  // previous sibling.
  for (;;) {
    for (TFileNavigatorDataRange* r = n->FirstRange; r; r = r->NextRange) {
      int32_t stop = r->Stop;
      uint8_t link = r->StopLink;
      // Link 4 stops where the first child's main range starts, link 5 where the last child's
      // stops. Clearing link marks the stop as settled even if that child has no main range;
      // without children both links fall through to the rule for link 1.
      if (link == 4 && n->FirstChild) {
        stop = mainStart(n->FirstChild, stop);
        link = 0;
      } else if (link == 5 && n->LastChild) {
        if (n->LastChild->MainRange) stop = n->LastChild->MainRange->Stop;
        link = 0;
      }
      if (link == 1 || link == 4 || link == 5) {
        TFileNavigatorDataNode* after = NodeAfter(n);
        // For the last child of A this is the main start of A's next sibling, say 70, and the
        // text's end if nothing follows.
        stop = after ? mainStart(after, stop) : Size;
      } else if (link == 2) {
        // Unlike link 1 this begins at the parent, so the node's own following siblings are passed
        // over; a top-level node therefore reaches to the end of the text.
        TFileNavigatorDataNode* a = n->Parent;
        while (a && !a->NextSibling && !IsRoot(a)) a = a->Parent;
        stop = a && a->NextSibling ? mainStart(a->NextSibling, stop) : Size;
      }
      Root->MoveRange(r, r->Start, stop);
    }
    if (n->LastChild) {
      n = n->LastChild;
      continue;
    }
    while (!n->PrevSibling) {
      n = n->Parent;
      if (!n || n == top) return;
    }
    n = n->PrevSibling;
  }
}

void TFileNavigatorParserThread::RebuildFoldingRanges() {
  TTextFoldingChars ranges;
  ranges.reserve(size_t(Root->RangeCount()));
  // Relies on the outline giving its ranges in order of start, then stop: foldable ranges 5 to 9,
  // 5 to 30 and 12 to 20 yield 5 to 9 and 12 to 20. The -1 lets a range starting at 0 through.
  int32_t last = -1;
  for (int32_t i = 0; i < Root->RangeCount(); ++i) {
    const TFileNavigatorDataRange* r = Root->Ranges(i);
    // Of several ranges with one start the first (the shortest) is taken; a
    // range over the whole text is not offered.
    if (r->Fold && r->Start > last && (r->Start > 0 || r->Stop < Size)) {
      last = r->Start;
      ranges.push_back(TTextFoldingChar{r->Start, r->Stop, 0});
    }
  }
  ranges.shrink_to_fit();
  // Replaced in one step at the end; a parse that was cancelled or abandoned before this leaves
  // the previous ranges in place.
  Navigator->FoldingRanges = std::move(ranges);
}

// Kept whole: one loop over the layouts' searches, whose cursor, pending lists and
// loop guard every step reads and moves.
void TFileNavigatorParserThread::Parse() {
  TFileNavigator& nav = *Navigator;
  Size = Text->Size;
  Root = std::make_unique<TFileNavigatorData>();
  // Start and end of the latest coloured run; -1 means that nothing has been coloured yet.
  int32_t lastRunStart = -1, nextRunStart = 0;
  bool colourEnd = true;
  try {
    for (auto it = nav.Layouts.rbegin(); it != nav.Layouts.rend(); ++it) {
      TFileNavigatorLayout& layout = **it;
      // Lists left from an earlier parse point at ranges of an outline this thread does not own,
      // so they must be emptied before the first CloseList.
      if (!layout.PendingAtMatch) {
        layout.PendingAtMatch = std::make_unique<TFileNavigatorRangeList>();
        layout.PendingAtSearch = std::make_unique<TFileNavigatorRangeList>();
      } else {
        layout.PendingAtMatch->clear();
        if (layout.PendingAtSearch) layout.PendingAtSearch->clear();
        else layout.PendingAtSearch = std::make_unique<TFileNavigatorRangeList>();
      }
    }
    // The groups are shared by all the patterns and may still hold captures from the previous
    // parse.
    for (TPatternGroup* g = nav.SchemeGroups; g; g = g->Next) g->Reset(Text);
    S = CursorAt(0);
    E = CursorAt(Size);
    TFileNavigatorLayout* L = nav.Layouts.empty() ? nullptr : nav.Layouts.front().get();
    Stack.clear();
    Stack.reserve(kStackCapacity);
    CloseAtNextMatch = std::make_unique<TFileNavigatorRangeList>();
    // P is the node that later matches attach to by default; TP is the one the latest template was
    // attached to, and it survives between matches because a ParentMode outside 0 to 3 reuses it.
    TFileNavigatorDataNode* P = Root.get();
    TFileNavigatorDataNode* TP = Root.get();
    // The parse always ends: switches and returns that leave the search start
    // where it was are counted until the search start passes the furthest
    // place it reached; beyond one per layout the search start moves on.
    int32_t mark = 0, stalledSwitches = 0;

    while (!Terminated() && L) {
      // A layout entered from outside the navigator's list has no lists yet.
      if (!L->PendingAtMatch) L->PendingAtMatch = std::make_unique<TFileNavigatorRangeList>();
      if (!L->PendingAtSearch) L->PendingAtSearch = std::make_unique<TFileNavigatorRangeList>();
      // Closed before the search runs, so these ranges end where the layout resumes, whether or
      // not it finds anything.
      CloseList(L->PendingAtSearch.get(), S.Offset);
      if (S.Offset >= Size) break;
      L->PendingAtSearch->clear();
      bool switched = false;
      TPatternMatcher* M = L->Matcher;
      // A match that reports no element must not be taken for the previous one.
      nav.CurrentElement = nullptr;
      if (M && M->FindInSpan(S, E, Text, false)) {
        TFileNavigatorElement* Em = nav.CurrentElement;
        const int32_t ms = M->MatchStart.Offset;
        const PosKVEdit meCursor = M->MatchEnd;
        const int32_t me = meCursor.Offset;
        MatchStart = ms;
        // Both lists are closed and emptied before this match queues its own ranges, which would
        // otherwise end at the very match that created them.
        CloseList(CloseAtNextMatch.get(), ms);
        CloseAtNextMatch->clear();
        CloseList(L->PendingAtMatch.get(), ms);
        L->PendingAtMatch->clear();

        if (nav.ColorData && ms < me && Em) {
          // Old colours are dropped only at the first coloured match, so a parse that colours
          // nothing leaves them alone.
          if (lastRunStart == -1) nav.ColorData->Clear();
          if (ms > lastRunStart) {
            // A run is stored by its start alone and lasts until the next entry, so a gap needs an
            // entry of its own with index 0. Matches at 10 to 14 and 20 to 25 store starts 10, 14
            // and 20.
            if (ms > nextRunStart && nextRunStart > lastRunStart) nav.ColorData->AddSyntax(0, nextRunStart);
            nav.ColorData->AddSyntax(Em->ColorIndex, ms);
            lastRunStart = ms;
            nextRunStart = me;
          } else if (me > nextRunStart) {
            // The match starts no later than the latest run, so only the part beyond that run is
            // added: 10 to 18 after 10 to 14 stores start 14. This keeps the stored starts
            // strictly rising.
            nav.ColorData->AddSyntax(Em->ColorIndex, nextRunStart);
            lastRunStart = nextRunStart;
            nextRunStart = me;
          }
        }

        if (Em && Em->NodeTemplate) {
          TFileNavigatorNodeTemplate* T = Em->NodeTemplate.get();
          // Chooses the parent of the new nodes: the current node, an ancestor some levels up, the
          // root, or the ancestor at a given depth, with P itself when it is not deeper than that.
          switch (T->ParentMode) {
            case 0:
              TP = P;
              break;
            case 1:
              TP = Climb(P, T->ParentLevels);
              break;
            case 2:
              TP = Root.get();
              break;
            case 3: {
              TFileNavigatorDataNode* a = AncestorAtDepth(P, T->ParentLevels);
              TP = a ? a : P;
              break;
            }
            default:
              break;
          }
          CurrentMatcher = M;
          RememberTemplate = T->RememberTemplate;
          // Preset to P, so AfterMode 4 changes nothing when no node is made from the remembered
          // template.
          RememberedNode = P;
          BuildNodes(T, TP, L);
          // Chooses where later matches attach. By default P stays, so the next match's nodes
          // become siblings of these rather than their children.
          switch (T->AfterMode) {
            case 1:
              P = Climb(P, T->AfterLevels);
              break;
            case 2:
              P = Root.get();
              break;
            case 3: {
              TFileNavigatorDataNode* a = AncestorAtDepth(P, T->ParentLevels);
              P = a ? a : Root.get();
              TP = Root.get();
              break;
            }
            case 4:
              P = RememberedNode;
              break;
            default:
              break;
          }
        } else if (Em && Em->FoldOnly && Kind != 0 && (Kind == 2 || !Em->OnlyForKind2)) {
          int32_t start = Em->FoldStartKind == 1 ? CaptureEnd(Em->FoldStartGroup) : CaptureStart(Em->FoldStartGroup);
          if (start < 0) start = ms;
          int32_t stop = Em->FoldPlace == 0 ? CaptureStart(Em->FoldStopGroup) : CaptureEnd(Em->FoldStopGroup);
          if (stop < 0) stop = start;
          // The range belongs to no node, so the link passes, which walk the nodes, never touch
          // it; its stop comes from the capture or from a list.
          QueueRange(Root->AddRange(nullptr, start, stop, true, false), Em->FoldPlace, L);
        }

        bool closed = false;
        if (Em && Em->CloseKind != 0 && Em->SwitchKind == 0) {
          const int32_t from = Em->CloseKind == 1 ? CaptureStart(Em->CloseGroup) : CaptureEnd(Em->CloseGroup);
          if (from >= 0) S = CursorAt(from);
          // Trying the toggles below overwrites the shared groups, so their present captures are
          // saved first.
          TPatternGroupSavedOwner snapshot(nav.SchemeGroups ? nav.SchemeGroups->SaveGroups() : nullptr);
          int32_t hit = -1;
          // Tried from the innermost entered layout outwards, and the first end pattern that
          // matches wins, even if an outer one would match earlier in the text.
          for (int32_t k = int32_t(Stack.size()) - 1; k >= 0; --k) {
            TFileNavigatorToggle& t = *Stack[size_t(k)];
            if (!t.EndMatcher) continue;
            // Each end pattern is tried with the captures kept when its layout was entered, or
            // with the current ones if none were kept.
            RestoreGroups(t.SavedGroups ? t.SavedGroups.get() : snapshot.get());
            if (t.EndMatcher->FindInSpan(S, E, Text, false)) {
              hit = k;
              break;
            }
          }
          // Undoes the trial restores and captures, unless the toggle that was hit has groups of
          // its own to put back.
          if (snapshot && (hit < 0 || !Stack[size_t(hit)]->SavedGroups)) RestoreGroups(snapshot.get());
          if (hit >= 0) {
            TFileNavigatorToggle& k = *Stack[size_t(hit)];
            const int32_t cs = k.EndMatcher->MatchStart.Offset;
            S = k.EndMatcher->MatchEnd;
            const int32_t ce = S.Offset;
            // A toggle stores the layout that was active before the switch, so this goes back to
            // the enclosing one. Everything needed from k is read before the loop below, whose
            // last pop frees it.
            L = k.Layout;
            RestoreGroups(k.SavedGroups.get());
            E = k.SavedEnd;
            // Closes the hit layout and all those entered inside it: with four entries and a hit
            // at index 1, three are popped. An end match at 50 to 53 gives their ranges the stops
            // 50 or 53, and P climbs by each entry's PopLevels.
            while (int32_t(Stack.size()) > hit) {
              TFileNavigatorToggle& t = *Stack.back();
              CloseList(t.CloseAtEnd.get(), ce);
              CloseList(t.CloseAtStart.get(), cs);
              P = Climb(P, t.PopLevels);
              Stack.pop_back();
            }
            closed = true;
            switched = true;
          }
        }

        if (!closed) {
          const uint8_t kind = Em ? Em->SwitchKind : 0;
          if (kind == 0) {
            // An empty match at the search start moves the search on.
            if (ms == me && S.Offset == me)
              Text->SkipChars(S, 1);
            else
              S = meCursor;
          } else if (kind == 4 || kind == 5) {
            // Kind 4 resumes at the capture's start, so the enclosing layout reads the captured
            // text again; kind 5 resumes behind it. Without a capture the search start stays put.
            const int32_t at = kind == 4 ? CaptureStart(Em->SwitchGroup) : CaptureEnd(Em->SwitchGroup);
            if (at >= 0) S = CursorAt(at);
            // A return with nothing to return to falls back to the first layout and leaves P and
            // the search end unchanged.
            if (Stack.empty()) {
              L = nav.Layouts.front().get();
            } else {
              TFileNavigatorToggle& t = *Stack.back();
              CloseList(t.CloseAtEnd.get(), CaptureEnd(Em->SwitchGroup));
              CloseList(t.CloseAtStart.get(), CaptureStart(Em->SwitchGroup));
              P = Climb(P, t.PopLevels);
              L = t.Layout;
              RestoreGroups(t.SavedGroups.get());
              E = t.SavedEnd;
              Stack.pop_back();
            }
            switched = true;
          } else {
            TPatternGroupSaved* saved =
                Em->KeepGroups && nav.SchemeGroups ? nav.SchemeGroups->SaveGroups() : nullptr;
            // The toggle takes over the ranges queued for places 2 and 3, including those this
            // very match has just made, so a range opened together with a block ends when that
            // block is left.
            Stack.push_back(std::make_unique<TFileNavigatorToggle>(L, saved, E, Em->EndMatcher.get(),
                                                                   std::move(CloseAtStart), std::move(CloseAtEnd),
                                                                   Em->PopLevels));
            CloseAtStart.reset();
            CloseAtEnd.reset();
            // A null NextLayout ends the parse loop, which tests L at each turn.
            L = Em->NextLayout;
            const int32_t from = CaptureStart(Em->SwitchGroup), to = CaptureEnd(Em->SwitchGroup);
            if (kind == 1 && from >= 0) {
              S = CursorAt(from);
            } else if (kind == 2 && to >= 0) {
              S = CursorAt(to);
            } else if (kind == 3 && from >= 0) {
              // Kind 3 confines the inner layout to the capture: for 20 to 35 it searches only
              // there, and once it finds nothing more the outer layout resumes at 35.
              S = CursorAt(from);
              E = CursorAt(to);
            }
            switched = true;
          }
        }
      } else {
        const TPatternMatcherStatus status = M ? M->Status.load() : pmsNone;
        // No matcher, a plain miss and an aborted search all pass on; any other status is a
        // pattern error, shown as the outline.
        if (status != pmsNone && status != pmsAborted) {
          // The lists point into the outline that ErrorOutline clears, and the closing steps after
          // the loop would otherwise move those ranges.
          CloseAtNextMatch->clear();
          Stack.clear();
          ClearPendingLists();
          ErrorOutline(M->StatusMessage(), L->Name);
          break;
        }
        if (E.Offset >= Size) break;
        // The layout's search window ends before the text does.
        while (!Stack.empty() && Stack.back()->SavedEnd.Offset <= E.Offset) Stack.pop_back();
        if (Stack.empty()) break;
        TFileNavigatorToggle& t = *Stack.back();
        L = t.Layout;
        RestoreGroups(t.SavedGroups.get());
        // Must come before E is overwritten, since the old window's end is where the outer search
        // goes on.
        S = E;
        E = t.SavedEnd;
        Stack.pop_back();
      }

      if (S.Offset > mark) {
        mark = S.Offset;
        stalledSwitches = 0;
      } else if (switched && ++stalledSwitches > nav.LayoutCount()) {
        // With three layouts, the fourth switch in a row without progress jumps one character past
        // the furthest place reached, which breaks cycles of layouts that keep entering each
        // other.
        S = CursorAt(mark);
        if (S.Offset < Size) Text->SkipChars(S, 1);
        mark = S.Offset;
        stalledSwitches = 0;
      }

      // Tested once a step, so a change waits for at most the search in progress. Abandon also
      // sets Terminated, which makes the closing steps below be skipped.
      if (PauseRequested.load()) {
        Abandon();
        break;
      }
    }

    // Whatever is still open at the end of the text stops there.
    if (!Terminated()) {
      CloseList(CloseAtNextMatch.get(), Size);
      for (auto it = Stack.rbegin(); it != Stack.rend(); ++it) {
        CloseList((*it)->CloseAtEnd.get(), Size);
        CloseList((*it)->CloseAtStart.get(), Size);
      }
      for (auto& layout : nav.Layouts) {
        CloseList(layout->PendingAtSearch.get(), Size);
        CloseList(layout->PendingAtMatch.get(), Size);
      }
      ClearPendingLists();
    }
    Stack.clear();
    CloseAtNextMatch.reset();
    if (!Terminated()) {
      // Starts go first because ApplyStopLinks derives stops from the main starts of other nodes;
      // the folding ranges come last, as they copy the final offsets.
      if (nav.LinkStarts) ApplyStartLinks(Root->FirstChild);
      if (nav.LinkStops) ApplyStopLinks(Root->LastChild);
      RebuildFoldingRanges();
    }
  } catch (const Exception& e) {
    Stack.clear();
    CloseAtNextMatch.reset();
    // The error lines replace the outline and still go through HandOver, so the handler receives
    // them like any other result.
    ErrorOutline(ExceptionClassName(e), e.Message());
    colourEnd = false;
  }
  // Ends the last coloured run when it stops short of the text's end: a run of 20 to 25 in a text
  // of 100 adds index 0 at 25.
  if (colourEnd && nav.ColorData && nextRunStart < Size && lastRunStart >= 0 && nextRunStart > lastRunStart)
    nav.ColorData->AddSyntax(0, nextRunStart);
}

}  // namespace vtq
