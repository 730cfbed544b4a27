/*
 * Keeps the match state of pattern groups as stacks, so that a backtracking matcher can take back
 * each step it made. A close turns the newest open start into a capture, and balancing or a
 * returning call moves captures to the Deleted list, from which the undo methods bring them back
 * in the opposite order. Undo operations may also be queued and are then replayed before a later
 * change to the group. The readers work on the newest capture, from TextCopy where there is one
 * and else from the subject, so changes to that capture must discard the copy. Snapshots keep bare
 * offsets, which need a subject again to become cursors.
 */
#include "pattern/pattern_group.h"

#include <utility>

#include "text/case_conversion.h"

namespace vtq {

namespace {

// The arrays grow to 16 entries, then double: a repetition that captures
// once per character (as "(a|a)*b" does) would copy its captures over and
// over if they grew by a fixed step.
template <typename T>
void Reserve(std::vector<T>& v, int32_t used) {
  // The vector's size serves as capacity and the caller's count says how much is in use. One step
  // is enough because callers add one entry at a time: used 16 with size 16 grows to 32.
  if (size_t(used) < v.size()) return;
  const size_t n = v.size();
  v.resize(n == 0 ? 16 : n * 2);
}

// The capture lists are not written ahead: their counts say which entries
// hold captures, and a list that grows into a mapping of its own (a run
// over 100,000 characters) touches its pages only as it fills them.
template <typename T>
void Reserve(TGrowArray<T>& v, int32_t used) {
  if (size_t(used) < v.size()) return;
  const size_t n = v.size();
  v.GrowUnset(n == 0 ? 16 : n * 2);
}

PosKVEdit NoPos() { return TPatternGroup::NoPosition(); }

}  // namespace

TPatternGroup::TPatternGroup(std::u16string name, int32_t number) : Name(std::move(name)), Number(number) {}

TPatternGroup::~TPatternGroup() = default;

// ----------------------------------------------------------------------- chain

void TPatternGroup::Append(TPatternGroup* group) {
  // The walk starts here and ends at the last group. A group that is already in the chain must not
  // be appended: that would close a ring on which the chain walks do not end.
  TPatternGroup* g = this;
  while (g->Next) g = g->Next;
  g->Next = group;
}

TPatternGroup* TPatternGroup::FindByNumber(int32_t number) {
  for (TPatternGroup* g = this; g; g = g->Next)
    if (g->Number == number) return g;
  return nullptr;
}

TPatternGroup* TPatternGroup::FindByName(const std::u16string& name) {
  for (TPatternGroup* g = this; g; g = g->Next)
    if (g->Name == name) return g;
  return nullptr;
}

TPatternGroup* TPatternGroup::Corresponding(const TPatternGroup* group, TPatternGroup* otherChain) const {
  const TPatternGroup* g = this;
  TPatternGroup* o = otherChain;
  while (g && o) {
    if (g == group) return o;
    g = g->Next;
    o = o->Next;
  }
  return nullptr;
}

// Does not return null: when no group of the name took part the answer is this group itself, so
// the caller still has to test it, as the matcher does with HasValue.
TPatternGroup* TPatternGroup::FirstWithValue() {
  for (TPatternGroup* g = this; g; g = g->NextSameName)
    if (g->Participated()) return g;
  return this;
}

// Copies names, numbers and the two flags only; captures, subject and Token start out empty in the
// copy. The same-name links are rebuilt because those of the source point into the source chain.
TPatternGroup* TPatternGroup::CloneList() const {
  TPatternGroup* head = nullptr;
  TPatternGroup* tail = nullptr;
  for (const TPatternGroup* g = this; g; g = g->Next) {
    auto* copy = new TPatternGroup(g->Name, g->Number);
    copy->Referenced = g->Referenced;
    copy->Called = g->Called;
    if (tail) {
      // the later groups of one name are linked from the first one found
      if (!copy->Name.empty()) {
        // Searched before the copy joins the chain, so it cannot find itself. For three groups of
        // one name, the second is linked from the first, and the third from the second, which the
        // first one's SameNameTail gives directly.
        TPatternGroup* same = head->FindByName(copy->Name);
        if (same) {
          TPatternGroup* last = same->SameNameTail ? same->SameNameTail : same;
          while (last->NextSameName) last = last->NextSameName;
          last->NextSameName = copy;
          same->SameNameTail = copy;
        }
      }
      tail->Next = copy;
    } else {
      head = copy;
    }
    tail = copy;
  }
  return head;
}

// Must be called on the head of the chain: started further on, it would leave the group before it
// pointing at freed memory. This object is itself deleted.
void TPatternGroup::FreeList() {
  TPatternGroup* g = this;
  while (g) {
    // Read before the delete, as g's fields are gone afterwards.
    TPatternGroup* next = g->Next;
    delete g;
    g = next;
  }
}

// --------------------------------------------------------------------- subject

void TPatternGroup::Detach() {
  // The text has to be copied while the subject is still attached. An empty capture gets no copy,
  // and GetText then answers with an empty string because Subject is null.
  if (CaptureCount > 0 && !TextCopy && Subject) {
    PosKVEdit from;
    int32_t to;
    if (LastRange(from, to) && to > from.Offset) TextCopy = Subject->CopyRangeAt(from, to);
  }
  Subject = nullptr;
}

// -------------------------------------------------------------------- captures

void TPatternGroup::GrowOpenStarts() { Reserve(OpenStarts, OpenCount); }

void TPatternGroup::GrowCaptures() { Reserve(Captures, CaptureCount); }

void TPatternGroup::PushDeleted(const TCapture& c) {
  Reserve(Deleted, DeletedCount);
  Deleted[DeletedCount++] = c;
}

// The reverse of CloseCapture: a capture from 4 to 10 is removed and 4 becomes the newest open
// start again, so that the group can close at another place.
void TPatternGroup::UndoClose() {
  ApplyPending();
  TextCopy.reset();
  if (CaptureCount <= 0) return;
  const PosKVEdit start = Captures[--CaptureCount].Start;
  Reserve(OpenStarts, OpenCount);
  OpenStarts[OpenCount++] = start;
}

// Puts a capture without positions on top of the older ones. The group then reads as not
// participating, while dropping this entry brings the previous capture back into view.
void TPatternGroup::AddUnsetCapture(int32_t frame, int32_t level) {
  // GetText prefers the copy, so a copy left here would still show the text of the capture now
  // covered.
  TextCopy.reset();
  TCapture c;
  c.Start = NoPos();
  c.Stop = NoPos();
  c.Frame = frame;
  c.Level = level;
  PushCapture(c);
}

void TPatternGroup::DropCapture() {
  if (CaptureCount > 0) --CaptureCount;
}

void TPatternGroup::DropCaptureAll() {
  for (TPatternGroup* g = this; g; g = g->Next) g->DropCapture();
}

void TPatternGroup::UnhideCapture() {
  if (BalanceCount > 0) --BalanceCount;
}

// Turns a hidden capture into a removed one. With 3 captures and 1 hidden, HasValue looks at index
// 1; afterwards there are 2 captures and none hidden, and it still looks at index 1. BalanceUndo
// restores both counts.
void TPatternGroup::BalanceTake() {
  if (BalanceCount > 0) --BalanceCount;
  ApplyPending();
  TextCopy.reset();
  if (CaptureCount <= 0) return;
  PushDeleted(Captures[--CaptureCount]);
}

void TPatternGroup::BalanceUndo() {
  ApplyPending();
  TextCopy.reset();
  if (DeletedCount > 0) PushCapture(Deleted[--DeletedCount]);
  ++BalanceCount;
}

PosKVEdit TPatternGroup::LastDeletedEnd() const {
  if (DeletedCount <= 0) return NoPos();
  const TCapture& c = Deleted[DeletedCount - 1];
  // A capture made backwards has its later end in Start, so the larger offset is chosen.
  return c.Stop.Offset >= c.Start.Offset ? c.Stop : c.Start;
}

// Removes just the unbroken run of the frame's captures at the top and stops at the first one of
// another frame. With keep, captures B and C go to Deleted as C, B; RestoreDeleted takes them from
// its end and so puts them back as B, C.
void TPatternGroup::DropFrameCaptures(int32_t frame, bool keep) {
  ApplyPending();
  TextCopy.reset();
  while (CaptureCount > 0 && Captures[CaptureCount - 1].Frame == frame) {
    --CaptureCount;
    if (keep) PushDeleted(Captures[CaptureCount]);
  }
}

void TPatternGroup::RestoreDeleted(int32_t frame) {
  ApplyPending();
  TextCopy.reset();
  while (DeletedCount > 0 && Deleted[DeletedCount - 1].Frame == frame) PushCapture(Deleted[--DeletedCount]);
}

void TPatternGroup::RestoreDeletedAll(int32_t frame) {
  for (TPatternGroup* g = this; g; g = g->Next) g->RestoreDeleted(frame);
}

// Only records the operation. The captures stay readable as they are until a changing method calls
// ApplyPending, since the readers do not replay.
void TPatternGroup::AddPending(uint8_t kind, int32_t value) {
  Reserve(Pending, PendingCount);
  Pending[PendingCount++] = TDeleted{kind, value};
}

void TPatternGroup::AddPendingAll(uint8_t kind, int32_t value) {
  for (TPatternGroup* g = this; g; g = g->Next) g->AddPending(kind, value);
}

void TPatternGroup::ReplayPending() {
  const int32_t n = PendingCount;
  PendingCount = 0;  // the replayed operations replay first themselves
  // Oldest first, in the order they were added. None of the operations called here adds to
  // Pending, so the list does not move during the loop.
  for (int32_t i = 0; i < n; ++i) {
    const TDeleted d = Pending[i];
    switch (d.Kind) {
      case pkUndoOpen: UndoOpen(); break;
      case pkUndoClose: UndoClose(); break;
      case pkUnhide: UnhideCapture(); break;
      case pkUndoBalance: BalanceUndo(); break;
      default: RestoreDeleted(d.Value); break;
    }
  }
}

// ------------------------------------------------------------ recursion frames

bool TPatternGroup::PushFrame(TPatternToken* token, int32_t& currentFrameId, int32_t& nextFrameId,
                              int32_t stackIndex, int32_t position) {
  // A call entered again at the position of this group's innermost frame has consumed nothing and
  // would recurse without end. The matcher reports the refusal as infinite recursion.
  if (RecurseCount > 0 && Recursions[RecurseCount - 1].Position == position) return false;
  Reserve(Recursions, RecurseCount);
  TRecurse r;
  r.Token = token;
  r.StackIndex = stackIndex;
  r.Depth = RecurseCount + 1;
  r.FrameId = nextFrameId;
  r.ParentFrameId = currentFrameId;
  r.Position = position;
  Recursions[RecurseCount++] = r;
  // With current 0 and next 1, the frame gets id 1 and parent 0, and the counters become 1 and 2.
  // PopFrame puts back the current id but not the next one, so a later frame does not reuse an id.
  currentFrameId = nextFrameId;
  ++nextFrameId;
  return true;
}

// For a call that failed: the frame is discarded, whereas ReturnFrame keeps it for backtracking
// into the finished call.
void TPatternGroup::PopFrame(int32_t& currentFrameId) {
  if (RecurseCount <= 0) return;
  currentFrameId = Recursions[--RecurseCount].ParentFrameId;
}

void TPatternGroup::ReturnFrame(int32_t& stackIndex, int32_t& frameId, int32_t& parentFrameId) {
  if (RecurseCount <= 0) {
    stackIndex = frameId = parentFrameId = 0;
    return;
  }
  const TRecurse r = Recursions[--RecurseCount];
  Reserve(Returned, ReturnedCount);
  // Kept so that RestoreFrames can make the call active again when matching backtracks into it.
  Returned[ReturnedCount++] = r;
  stackIndex = r.StackIndex;
  frameId = r.FrameId;
  parentFrameId = r.ParentFrameId;
}

// Here count is the number of frames to have active again, not the number to move. If the only
// frame, id 3, has returned, a count of 1 moves it back and makes 3 the current id.
void TPatternGroup::RestoreFrames(int32_t count, int32_t& currentFrameId) {
  while (RecurseCount < count && ReturnedCount > 0) {
    const TRecurse r = Returned[--ReturnedCount];
    Reserve(Recursions, RecurseCount);
    Recursions[RecurseCount++] = r;
  }
  if (RecurseCount > 0) currentFrameId = Recursions[RecurseCount - 1].FrameId;
}

void TPatternGroup::DropReturned() {
  if (ReturnedCount > 0) --ReturnedCount;
}

TPatternToken* TPatternGroup::TopFrameToken() const {
  return RecurseCount > 0 ? Recursions[RecurseCount - 1].Token : nullptr;
}

// ------------------------------------------------------------------- readers

bool TPatternGroup::HasValue() const {
  // The newest BalanceCount captures are hidden, and the one below them decides. Participated and
  // the text readers ignore the hiding and use the top of the stack.
  if (BalanceCount >= CaptureCount) return false;
  const int32_t i = CaptureCount - BalanceCount - 1;
  return i >= 0 && Captures[i].Stop.Offset >= 0;
}

// The result counts from the newest capture, which is 1: with 5 captures, a hit at index 3 gives
// 2. The newest one of that level wins, and -1 means there is none.
int32_t TPatternGroup::CaptureIndexOfLevel(int32_t level) const {
  for (int32_t i = CaptureCount - 1; i >= 0; --i)
    if (Captures[i].Level == level) return CaptureCount - i;
  return -1;
}

// Leaves both outputs unset when it answers false, so callers test the result before they read
// them. A capture from 10 back to 4 comes out as 4 to 10.
bool TPatternGroup::LastRange(PosKVEdit& from, int32_t& to) const {
  if (!Participated()) return false;
  const TCapture& c = Captures[CaptureCount - 1];
  if (c.Start.Offset < 0) return false;
  if (c.Stop.Offset >= c.Start.Offset) {
    from = c.Start;
    to = c.Stop.Offset;
  } else {
    from = c.Stop;
    to = c.Start.Offset;
  }
  return true;
}

std::u16string TPatternGroup::GetText() const {
  if (TextCopy) return TextCopy->GetAllText();
  PosKVEdit from;
  int32_t to;
  // The order of the tests matters: from and to hold values only once LastRange has answered true.
  if (!Subject || !LastRange(from, to) || to <= from.Offset) return std::u16string();
  return Subject->ReadText(from, to);
}

std::u16string TPatternGroup::GetTextConverted(uint8_t kind, uint8_t mode) const {
  return ConvertCase(GetText(), static_cast<TCaseConversion>(kind), static_cast<TCaseMode>(mode));
}

uint8_t TPatternGroup::DetectCaseStyle(uint8_t mode) const {
  const std::u16string text = GetText();
  if (text.empty()) return 0;
  // The qualification is needed because the member of the same name hides the free function.
  return uint8_t(vtq::DetectCaseStyle(text, static_cast<TCaseMode>(mode)));
}

// The group owns the result and keeps it for later calls. The pointer ends with the copy, which
// the next close, undo or reset discards; an empty capture gives nullptr.
TKVEditorData* TPatternGroup::GetTextData() {
  if (TextCopy) return TextCopy.get();
  PosKVEdit from;
  int32_t to;
  if (!Subject || !LastRange(from, to) || to <= from.Offset) return nullptr;
  TextCopy = Subject->CopyRangeAt(from, to);
  return TextCopy.get();
}

void TPatternGroup::InsertTextInto(TKVEditorData* buffer, PosKVEdit& cursor) {
  TKVEditorData* data = GetTextData();
  if (!buffer || !data || data->Size == 0) return;
  buffer->InsertDataCopyAt(cursor, *data);
}

void TPatternGroup::InsertTextConverted(TKVEditorData* buffer, PosKVEdit& cursor, uint8_t kind, uint8_t mode) {
  if (!buffer) return;
  const std::u16string text = GetTextConverted(kind, mode);
  if (!text.empty()) buffer->InsertStringAt(cursor, text);
}

// The answer of GetSingleChar is ignored on purpose: it stores the character before testing
// whether more follow, so a longer capture gives its first character and an empty one 0.
char16_t TPatternGroup::FirstChar() const {
  char16_t ch = 0;
  GetSingleChar(ch);
  return ch;
}

bool TPatternGroup::GetSingleChar(char16_t& ch) const {
  PosKVEdit from{};
  int32_t to = 0;
  TKVEditorData* source = TextCopy.get();
  if (source) {
    to = source->Size;
    // The copy is a buffer of its own, read from offset 0 to its size; positions in the subject do
    // not apply to it.
    source->LocatePos(from);
  } else {
    source = Subject;
    if (!source || !LastRange(from, to)) return false;
  }
  if (to <= from.Offset) return false;
  ch = source->NextChar(from);
  // True only if one read reached the end. Over UTF-16 text from 6 to 10, the read stops at 8, so
  // the answer is false although ch is set.
  return from.Offset >= to;
}

bool TPatternGroup::IsChar(char16_t ch) const {
  char16_t c = 0;
  return GetSingleChar(c) && c == ch;
}

// --------------------------------------------------------------------- numbers

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The arithmetic is unsigned, so odd characters and long numbers wrap. In base 10, "1:" gives 20,
// as the colon counts as 58 - 48 = 10; in base 16, 'A' gives 65 - 55 = 10.
uint32_t ReadLoose(const std::u16string& s, size_t from, uint32_t base) {
  uint32_t v = 0;
  for (size_t i = from; i < s.size(); ++i) {
    const char16_t c = s[i];
    uint32_t d;
    if (base == 16 && c >= u'A' && c <= u'F')
      d = c - 55u;
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - 87u;
    else
      d = uint32_t(c) - 48u;
    v = v * base + d;
  }
  return v;
}

// Too large a number is no failure: "4294967296" answers true with 0. After a failure value holds
// what was read so far, 12 for "12x".
bool ReadStrict(const std::u16string& s, size_t from, uint32_t base, uint32_t& value) {
  value = 0;
  if (from >= s.size()) return false;
  for (size_t i = from; i < s.size(); ++i) {
    const int d = HexDigit(s[i]);
    // HexDigit accepts the digits of base 16, so this comparison is what refuses '8' in octal and
    // 'A' in decimal.
    if (d < 0 || uint32_t(d) >= base) return false;
    value = value * base + uint32_t(d);
  }
  return true;
}

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

uint32_t TPatternGroup::AsCardinal() const { return ReadLoose(GetText(), 0, 10); }

int32_t TPatternGroup::AsInteger() const {
  const std::u16string s = GetText();
  // A first character that is no digit is skipped whatever it is, and only a minus changes the
  // sign: "x12" gives 12 and "-5" gives -5. An empty capture gives 0.
  if (s.empty() || IsDecimalDigit(s[0])) return int32_t(ReadLoose(s, 0, 10));
  const uint32_t v = ReadLoose(s, 1, 10);
  // Negated while unsigned, so that "-2147483648" reaches the smallest value without a signed
  // overflow.
  return int32_t(s[0] == u'-' ? 0u - v : v);
}

uint32_t TPatternGroup::AsHex() const { return ReadLoose(GetText(), 0, 16); }

uint32_t TPatternGroup::AsOctal() const { return ReadLoose(GetText(), 0, 8); }

bool TPatternGroup::TryAsCardinal(uint32_t& value) const { return ReadStrict(GetText(), 0, 10, value); }

bool TPatternGroup::TryAsInteger(int32_t& value) const {
  const std::u16string s = GetText();
  value = 0;
  if (s.empty()) return false;
  size_t from = 0;
  bool negative = false;
  if (!IsDecimalDigit(s[0])) {
    // A sign with nothing after it is refused here.
    if ((s[0] != u'-' && s[0] != u'+') || s.size() == 1) return false;
    negative = s[0] == u'-';
    from = 1;
  }
  // A separate variable keeps value at 0 when a later character is refused.
  uint32_t v = 0;
  if (!ReadStrict(s, from, 10, v)) return false;
  value = int32_t(negative ? 0u - v : v);
  return true;
}

bool TPatternGroup::TryAsHex(uint32_t& value) const { return ReadStrict(GetText(), 0, 16, value); }

bool TPatternGroup::TryAsOctal(uint32_t& value) const { return ReadStrict(GetText(), 0, 8, value); }

// ------------------------------------------------------------------- snapshots

TPatternGroupSaved* TPatternGroup::SaveGroups() const {
  TPatternGroupSaved* head = nullptr;
  TPatternGroupSaved* last = nullptr;
  for (const TPatternGroup* g = this; g; g = g->Next) {
    const PosKVEdit a = g->GetStart(), b = g->GetStop();
    // The constructor hooks the new record onto the one passed in, so the old last must be given
    // before it is replaced.
    last = new TPatternGroupSaved(last, a.Offset, b.Offset, g->Name, g->Number);
    if (!head) head = last;
  }
  return head;
}

// Rewrites existing records instead of allocating new ones each time a better match is kept.
// Records are paired with groups by place alone, so saved must come from SaveGroups on the same
// chain.
void TPatternGroup::UpdateSaved(TPatternGroupSaved* saved) const {
  const TPatternGroup* g = this;
  for (; g && saved; g = g->Next, saved = saved->Next) {
    saved->Start = g->GetStart().Offset;
    saved->Stop = g->GetStop().Offset;
  }
}

// Each group paired with a record is reset and gets back at most one capture, in frame 0 and level
// 0; the older captures and the undo records are lost. A negative start leaves the group without a
// capture.
void TPatternGroup::RestoreSaved(TKVEditorData* subject, const TPatternGroupSaved* saved) {
  TPatternGroup* g = this;
  for (; g && saved; g = g->Next, saved = saved->Next) {
    g->Reset(subject);
    if (saved->Start < 0 || !subject) continue;
    TCapture c;
    c.Start.Offset = saved->Start;
    // LocatePos completes the cursor from its offset, so the offset has to be set first.
    subject->LocatePos(c.Start);
    c.Stop.Offset = saved->Stop;
    subject->LocatePos(c.Stop);
    g->PushCapture(c);
  }
}

// Copies just the CaptureCount entries in use, since the arrays are larger and hold leftovers
// beyond them. Unset captures are kept as -1, so indexes match the capture stack.
TPatternGroupSavedHistory* TPatternGroup::SaveHistory() const {
  TPatternGroupSavedHistory* head = nullptr;
  TPatternGroupSavedHistory* last = nullptr;
  for (const TPatternGroup* g = this; g; g = g->Next) {
    auto* h = new TPatternGroupSavedHistory(last, g->GetStart().Offset, g->GetStop().Offset, g->Name, g->Number);
    h->Count = g->CaptureCount;
    h->Starts.resize(g->CaptureCount);
    h->Stops.resize(g->CaptureCount);
    for (int32_t i = 0; i < g->CaptureCount; ++i) {
      h->Starts[i] = g->Captures[i].Start.Offset;
      h->Stops[i] = g->Captures[i].Stop.Offset;
    }
    if (!head) head = h;
    last = h;
  }
  return head;
}

TPatternGroupSaved::TPatternGroupSaved(TPatternGroupSaved* previous, int32_t start, int32_t stop,
                                       std::u16string name, int32_t number)
    : Start(start), Stop(stop), Name(std::move(name)), Number(number) {
  if (previous) previous->Next = this;
}

void TPatternGroupSaved::FreeList() {
  TPatternGroupSaved* s = this;
  while (s) {
    TPatternGroupSaved* next = s->Next;
    // The chain may hold history records; the virtual destructor lets this delete release their
    // lists too.
    delete s;
    s = next;
  }
}

}  // namespace vtq
