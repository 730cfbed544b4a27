/*
 * Carries out the operations of a text buffer that do not depend on how a store keeps its bytes.
 * Calls given plain offsets first put them in order where needed, turn the starting one into a
 * cursor with PosAt, and hand over to the cursor-based operation that does the work. Reading,
 * counting and line break conversion walk the text through character readers or cursor steps, and
 * their loops give up when a step no longer moves. The character widths they depend on are filled
 * in from Encoding by SetupEncoding, so that has to run before them.
 */
#include "buffer/edit_data.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "buffer/char_reader.h"
#include "buffer/char_stepping.h"
#include "buffer/edit_data_threads.h"
#include "buffer/encoding_tables.inc"
#include "buffer/messages.h"
#include "platform/format.h"

namespace vtq {

namespace {

constexpr char16_t kLF = 0x000A;
constexpr char16_t kVT = 0x000B;
constexpr char16_t kFF = 0x000C;
constexpr char16_t kCR = 0x000D;
constexpr char16_t kNEL = 0x0085;
constexpr char16_t kLS = 0x2028;
constexpr char16_t kPS = 0x2029;

// Clears Appending when the call that set it ends, also by an exception.
struct AppendingScope {
  explicit AppendingScope(TKVEditorData& d) : data(d) { data.Appending = true; }
  ~AppendingScope() { data.Appending = false; }
  TKVEditorData& data;
};

}  // namespace

// Only the offsets are compared, and whole cursors are swapped: 9 to 4 becomes 4 to 9. Equal
// offsets keep their order.
RangePosKVEdit RangePosKVEdit::Ordered() const {
  if (EndPos.Offset < StartPos.Offset) return RangePosKVEdit{EndPos, StartPos};
  return *this;
}

TKVEditorData::TKVEditorData() = default;

TKVEditorData::~TKVEditorData() {
  // The threads have to be stopped before the object behind Threads is deleted.
  StopThreads();
  delete Threads.exchange(nullptr);
}

void TKVEditorData::NotImplemented(const char16_t* className, const char16_t* operation) {
  throw EKVEditorDataError(Format(msg::kNotYetImplemented, {className, operation}));
}

bool TKVEditorData::HasChangedOnDisk() { return false; }

// At this level only the threads are stopped; no text is removed here.
void TKVEditorData::ClearData() { StopThreads(); }

bool TKVEditorData::IsValidPos(const PosKVEdit& Cursor) { return IsValidOffset(Cursor.Offset); }

bool TKVEditorData::IsValidCursor(const PosKVEdit& Cursor) { return IsValidPos(Cursor); }

bool TKVEditorData::IsValidOffset(int32_t Offset) {
  // Size itself is valid, as the position after the last character. With a fixed width of 2 and a
  // Size of 10, offsets 4 and 10 pass and 5 does not. Where the width varies, an offset inside a
  // character passes too.
  if (Offset < 0 || Offset > Size) return false;
  if (FixedCharBytes != 0) return Offset % FixedCharBytes == 0;
  return true;
}

void TKVEditorData::ApplyEditAt(PosKVEdit& Cursor, TKVEditorData* Removed, TKVEditorData* Inserted) {
  // A replayed change (undo, redo) whose place no longer fits the data is refused
  // before any byte moves.
  const int64_t end = static_cast<int64_t>(Cursor.Offset) + (Removed ? Removed->Size : 0);
  // The end is summed in 64 bits, so a huge offset cannot wrap round and pass the test. Once it
  // has passed, the 32-bit sums below fit, being no greater than Size.
  if (Cursor.Offset < 0 || end > Size) throw EKVEditorDataError(msg::kEditOutOfRange);
  if (Removed && Inserted) {
    // Only the size of Removed is used: the bytes at the cursor are replaced without being
    // compared with it.
    ReplaceDataCopyAt(Cursor, Cursor.Offset + Removed->Size, *Inserted);
  } else if (Removed) {
    DeleteAt(Cursor, Cursor.Offset + Removed->Size);
  } else if (Inserted) {
    InsertDataCopyAt(Cursor, *Inserted);
  }
}

// Reads from the cursor to Stop in either direction and gives the characters in text order both
// ways. The caller's cursor stays where it is.
std::u16string TKVEditorData::ReadText(const PosKVEdit& Cursor, int32_t Stop) {
  PosKVEdit p = Cursor;
  const int32_t width = std::max(MinCharBytes, 1);
  if (Stop > p.Offset) {
    // A decoded stretch at a time goes into the string, then one character
    // that decodes the next stretch (or steps by the store where no stretch
    // decodes): no call per character.
    std::u16string result;
    // Every character is counted at the smallest width, so 10 bytes at width 2 reserve room for 5.
    // This sets the capacity only, not the length.
    result.reserve(static_cast<size_t>((Stop - p.Offset) / width));
    TCharReader reader(*this, p, Stop);
    for (;;) {
      reader.AppendBefore(Stop, result);
      if (reader.Offset() >= Stop) break;
      const int32_t before = reader.Offset();
      bool read = false;
      // Returning false ends the walk after one character; read stays false when there was none to
      // deliver.
      reader.ForEach([&](char16_t C, int32_t) {
        result.push_back(C);
        read = true;
        return false;
      });
      // The cursor left the data, or a store that cannot step any further.
      if (!read || reader.Offset() <= before) break;
    }
    while (reader.Offset() < Stop) {  // beyond the data
      const int32_t before = reader.Offset();
      result.push_back(reader.Next());
      if (reader.Offset() <= before) break;  // a store that cannot step any further
    }
    return result;
  }
  if (Stop < p.Offset) {
    std::u16string reversed;
    reversed.reserve(static_cast<size_t>((p.Offset - Stop) / width));
    // Walking backwards yields the last character first, so the string is turned round on return.
    TCharReaderBack reader(*this, p, Stop);
    reader.ForEach([&](char16_t C, int32_t Before) {
      reversed.push_back(C);
      return Before > Stop;
    });
    while (reader.Offset() > Stop) {  // beyond the data
      const int32_t before = reader.Offset();
      reversed.push_back(reader.Prev());
      if (reader.Offset() >= before) break;
    }
    return std::u16string(reversed.rbegin(), reversed.rend());
  }
  return std::u16string();
}

std::u16string TKVEditorData::GetAllText() {
  if (Size == 0) return std::u16string();
  return ReadText(PosAt(0), Size);
}

void TKVEditorData::RefreshFileDate() {}

// --- Operations built on the virtual ones ---

PosKVEdit TKVEditorData::PosAt(int32_t Offset) {
  PosKVEdit p;
  p.Offset = Offset;
  // Offset has to be set first, since LocatePos gets nothing but the cursor to work from.
  LocatePos(p);
  return p;
}

void TKVEditorData::AppendData(TKVEditorData& Source) {
  PosKVEdit p = PosAt(Size);
  InsertDataAt(p, Source);
}

void TKVEditorData::AppendDataCopy(TKVEditorData& Source) {
  PosKVEdit p = PosAt(Size);
  InsertDataCopyAt(p, Source);
}

void TKVEditorData::AppendDataOwned(std::unique_ptr<TKVEditorData> Source) {
  PosKVEdit p = PosAt(Size);
  InsertDataOwnedAt(p, std::move(Source));
}

void TKVEditorData::AppendDataRange(TKVEditorData& Source, int32_t From, int32_t Stop) {
  // The starting cursor comes from Source, because From counts in its data and not in this
  // buffer's.
  AppendDataRangeFrom(Source, Source.PosAt(From), Stop);
}

void TKVEditorData::AppendDataRangeFrom(TKVEditorData& Source, const PosKVEdit& SourceCursor, int32_t SourceStop) {
  PosKVEdit p = PosAt(Size);
  InsertDataRangeAt(p, Source, SourceCursor, SourceStop);
}

void TKVEditorData::AppendDataUnmodified(TKVEditorData& Source) {
  // Appending stays set for the whole insertion, so the operations called from here can tell this
  // append from an ordinary one.
  AppendingScope scope(*this);
  AppendData(Source);
}

void TKVEditorData::AppendDataRangeUnmodified(TKVEditorData& Source, const PosKVEdit& SourceCursor,
                                              int32_t SourceStop) {
  AppendingScope scope(*this);
  AppendDataRangeFrom(Source, SourceCursor, SourceStop);
}

void TKVEditorData::AppendString(const std::u16string& S) {
  PosKVEdit p = PosAt(Size);
  InsertStringAt(p, S);
}

void TKVEditorData::AppendSubString(const std::u16string& S, int32_t First, int32_t Stop) {
  PosKVEdit p = PosAt(Size);
  InsertSubStringAt(p, S, First, Stop);
}

void TKVEditorData::InsertData(int32_t Offset, TKVEditorData& Source) {
  PosKVEdit p = PosAt(Offset);
  InsertDataAt(p, Source);
}

void TKVEditorData::InsertDataCopy(int32_t Offset, TKVEditorData& Source) {
  PosKVEdit p = PosAt(Offset);
  InsertDataCopyAt(p, Source);
}

void TKVEditorData::InsertDataOwned(int32_t Offset, std::unique_ptr<TKVEditorData> Source) {
  PosKVEdit p = PosAt(Offset);
  InsertDataOwnedAt(p, std::move(Source));
}

void TKVEditorData::InsertDataRange(PosKVEdit& Cursor, TKVEditorData& Source, int32_t From, int32_t To) {
  // From and To may come in either order. This cursor belongs to Source, while Cursor marks the
  // place in this buffer.
  const PosKVEdit s = Source.PosAt(std::min(From, To));
  InsertDataRangeAt(Cursor, Source, s, std::max(From, To));
}

void TKVEditorData::InsertString(int32_t Offset, const std::u16string& S) {
  PosKVEdit p = PosAt(Offset);
  InsertStringAt(p, S);
}

void TKVEditorData::InsertBytes(int32_t Offset, const TBytes& Bytes) {
  PosKVEdit p = PosAt(Offset);
  InsertBytesAt(p, Bytes, 0, static_cast<int32_t>(Bytes.size()));
}

void TKVEditorData::Delete(int32_t From, int32_t To) {
  // The ends may come in either order: Delete(8, 3) removes the bytes at 3 to 7.
  PosKVEdit p = PosAt(std::min(From, To));
  DeleteAt(p, std::max(From, To));
}

void TKVEditorData::ReplaceData(int32_t From, int32_t To, TKVEditorData& Source) {
  PosKVEdit p = PosAt(std::min(From, To));
  ReplaceDataAt(p, std::max(From, To), Source);
}

void TKVEditorData::ReplaceDataOwned(int32_t From, int32_t To, std::unique_ptr<TKVEditorData> Source) {
  PosKVEdit p = PosAt(std::min(From, To));
  ReplaceDataOwnedAt(p, std::max(From, To), std::move(Source));
}

void TKVEditorData::ReplaceString(int32_t From, int32_t To, const std::u16string& S) {
  PosKVEdit p = PosAt(std::min(From, To));
  ReplaceStringAt(p, std::max(From, To), S);
}

void TKVEditorData::ReplaceBytes(int32_t From, int32_t To, const TBytes& Bytes) {
  PosKVEdit p = PosAt(std::min(From, To));
  ReplaceBytesAt(p, std::max(From, To), Bytes, 0, static_cast<int32_t>(Bytes.size()));
}

// The ends are not sorted here, because ReadText handles a Stop before the cursor itself.
std::u16string TKVEditorData::GetText(int32_t From, int32_t To) { return ReadText(PosAt(From), To); }

TBytes TKVEditorData::GetBytes(int32_t From, int32_t To) {
  return ReadBytes(PosAt(std::min(From, To)), std::max(From, To));
}

std::unique_ptr<TKVEditorData> TKVEditorData::CopyRange(int32_t From, int32_t To) {
  return CopyRangeAt(PosAt(std::min(From, To)), std::max(From, To));
}

uint8_t TKVEditorData::NextByte(PosKVEdit& Cursor) {
  // The preset zero is the result when NextAnsiChar stores no byte.
  uint8_t b = 0;
  NextAnsiChar(Cursor, b);
  return b;
}

int32_t TKVEditorData::CountChars(int32_t From, int32_t To) {
  if (From == To) return 0;
  // With fixed units no text is read: 4 to 10 at width 2 gives 3.
  if (HasFixedUnits()) return std::abs(To - From) / FixedCharBytes;
  PosKVEdit p = PosAt(std::min(From, To));
  return CountCharsFromPos(p, std::max(From, To));
}

// Counts the characters between the cursor and Stop, in either direction, and moves the cursor
// along. The count is positive both ways. With Stop on a character boundary, only one of the two
// loops runs.
int32_t TKVEditorData::CountCharsFromPos(PosKVEdit& Cursor, int32_t Stop) {
  if (Stop == Cursor.Offset) return 0;
  if (HasFixedUnits()) {
    const int32_t count = std::abs(Stop - Cursor.Offset) / FixedCharBytes;
    Cursor.Offset = Stop;
    // Offset was changed directly, so the rest of the cursor has to be brought into line with it.
    RelocatePos(Cursor);
    return count;
  }
  const int32_t widest = std::max(MaxCharBytes, 1);
  int32_t count = 0;
  while (Cursor.Offset < Stop) {
    const int32_t before = Cursor.Offset;
    // A character takes at most widest bytes, so this many cannot pass Stop; the minimum of 1
    // keeps the last bytes moving. With a widest of 4 and 10 one-byte characters ahead, the steps
    // are 2, 2 and then 1 six times, which makes 10.
    const int32_t n = std::max((Stop - Cursor.Offset) / widest, 1);
    SkipChars(Cursor, n);
    count += n;
    if (Cursor.Offset <= before) break;  // at the end of the data
  }
  while (Cursor.Offset > Stop) {
    const int32_t before = Cursor.Offset;
    const int32_t n = std::max((Cursor.Offset - Stop) / widest, 1);
    BackChars(Cursor, n);
    count += n;
    if (Cursor.Offset >= before) break;
  }
  return count;
}

// A CR LF pair counts once, at its CR, so "a CR LF b LF" gives 2. The range is judged on its own:
// an LF at From counts even if a CR stands just before it. A reversed range gives 0 and is not
// swapped.
int32_t TKVEditorData::CountLineBreaks(int32_t From, int32_t To) {
  if (From >= To) return 0;
  TCharReader reader(*this, PosAt(From), To);
  int32_t count = 0;
  char16_t previous = 0;
  // Both loops below share this step, so previous carries over from one to the other.
  auto visit = [&](char16_t c) {
    switch (c) {
      case kLF:
        if (previous != kCR) ++count;
        break;
      case kVT:
      case kFF:
      case kCR:
      case kNEL:
      case kLS:
      case kPS:
        ++count;
        break;
      default:
        break;
    }
    previous = c;
  };
  reader.ForEach([&](char16_t C, int32_t After) {
    visit(C);
    return After < To;
  });
  while (reader.Offset() < To) {  // beyond the data
    const int32_t before = reader.Offset();
    visit(reader.Next());
    if (reader.Offset() <= before) break;
  }
  return count;
}

void TKVEditorData::ConvertLineBreaks(TKVEditorLineBreakStyle Style) {
  if (Style != lbCRLF && Style != lbLF && Style != lbCR) return;
  // Edits of whole CR and LF characters leave the rest of the text reading
  // as before only where no decoder keeps a state across characters.
  switch (stepping::StepFamily(Encoding)) {
    case stepping::sfUtf8: case stepping::sfUtf16LE: case stepping::sfUtf16BE: case stepping::sfSingleByte: break;
    default: return ConvertLineBreaksByChars(Style);
  }
  // Where the next CRs and LFs begin is read in one pass over the unchanged
  // text; the edits at them then move every later one by the same amount.
  constexpr size_t kBatch = 4096;
  std::vector<int32_t> found;
  found.reserve(kBatch);
  PosKVEdit p = PosAt(0);
  // Each round reads up to kBatch break positions, edits at them, and resumes at the cursor left
  // by the last edit. A batch may end on a CR whose LF was not collected, since ConvertLineBreakAt
  // looks at the following character itself.
  while (p.Offset < Size) {
    found.clear();
    {
      // The reader lives in this block only, so it is gone before the edits change the text under
      // it.
      TCharReader reader(*this, p);
      int32_t at = p.Offset;
      reader.ForEach([&](char16_t C, int32_t After) {
        if (C == kCR || C == kLF) found.push_back(at);
        // A character begins where the one before it ended, so the end just reported is the next
        // start.
        at = After;
        return found.size() < kBatch;
      });
    }
    if (found.empty()) return;
    const int32_t readSize = Size;
    for (const int32_t o : found) {
      // The stored offsets belong to the text as it was read, and the change in Size since then is
      // the shift. With one-byte LFs at 3 and 7 turned into CR LF, the first edit adds a byte and
      // the second LF is found at 8.
      const int32_t at = o + (Size - readSize);
      if (at < p.Offset) continue;  // the LF of a CR LF taken with its CR
      p.Offset = at;
      RelocatePos(p);
      if (!ConvertLineBreakAt(p, Style)) return;
    }
  }
}

void TKVEditorData::ConvertLineBreaksByChars(TKVEditorLineBreakStyle Style) {
  if (Style != lbCRLF && Style != lbLF && Style != lbCR) return;
  PosKVEdit p = PosAt(0);
  while (p.Offset < Size && ConvertLineBreakAt(p, Style)) {
  }
}

// Converts the character at p if it is a CR or LF, taking a CR LF pair as one break, and passes
// over any other character, including the other line separators. False means the cursor could not
// move, which ends the callers' loops.
bool TKVEditorData::ConvertLineBreakAt(PosKVEdit& p, TKVEditorLineBreakStyle Style) {
  const PosKVEdit before = p;
  const char16_t c = NextChar(p);
  if (p.Offset <= before.Offset) return false;
  if (Style == lbCRLF) {
    if (c == kLF) {
      // The cursor goes back so that the CR lands before the LF. NextChar then passes the LF,
      // which relies on the insertion leaving p after the new CR; otherwise the same LF would be
      // met again.
      PrevChar(p);
      InsertStringAt(p, u"\r");
      NextChar(p);
    } else if (c == kCR) {
      if (p.Offset >= Size) {
        InsertStringAt(p, u"\n");
      } else if (NextChar(p) != kLF) {
        // The look-ahead took p over a character that is not an LF. Stepping back puts the new LF
        // right after the CR and leaves that character for the next call, so CR CR becomes two
        // full breaks.
        PrevChar(p);
        InsertStringAt(p, u"\n");
      }
    }
  } else if (Style == lbLF) {
    if (c != kCR) return true;
    if (p.Offset >= Size) {
      PosKVEdit q = before;
      ReplaceStringAt(q, p.Offset, u"\n");
      p = q;
    } else if (NextChar(p) == kLF) {
      PosKVEdit q = before;
      // By now p is past the LF, so the end of the CR is found again from before. Only the CR is
      // deleted, and the LF already present serves as the break.
      PosKVEdit afterCr = before;
      NextChar(afterCr);
      DeleteAt(q, afterCr.Offset);
      p = q;
    } else {
      PrevChar(p);
      PosKVEdit q = before;
      ReplaceStringAt(q, p.Offset, u"\n");
      p = q;
    }
  } else {
    if (c == kLF) {
      PosKVEdit q = before;
      ReplaceStringAt(q, p.Offset, u"\r");
      p = q;
    } else if (c == kCR && p.Offset < Size) {
      const PosKVEdit afterCr = p;
      if (NextChar(p) == kLF) {
        // The CR stays as the break and only the LF after it is deleted.
        PosKVEdit q = afterCr;
        DeleteAt(q, p.Offset);
        p = q;
      } else {
        PrevChar(p);
      }
    }
  }
  return true;
}

void TKVEditorData::Clear() {
  // The listener's threads are ended before the data goes, and it is told of the new state only
  // afterwards. Listener may be nil.
  if (Listener) Listener->TerminateThreads();
  ClearData();
  if (Listener) Listener->DataLoaded();
}

// Has to run again whenever Encoding changes, or the widths and line break lengths would still
// describe the old one. Encoding indexes the tables directly, so it must be a number they cover.
void TKVEditorData::SetupEncoding() {
  using namespace buffer_tables;
  const uint8_t e = Encoding;
  MinCharBytes = kMinCharBytes[e];
  MaxCharBytes = kMaxCharBytes[e];
  FixedCharBytes = kFixedCharBytes[e];
  const auto& row = kLineBreakLengthRows[kLineBreakRow[e]];
  std::copy(std::begin(row), std::end(row), LineBreakLengths.begin());
}

TGlobalMemoryHandle TKVEditorData::MakeGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2,
                                                    const std::function<void(uint8_t* Bytes)>& FillBytes) {
  const size_t header = Kind == 1 ? 4 : 0;
  // With a Size of 10 and a MinCharBytes of 2, kind 1 takes 4 + 10 = 14 bytes and the other kinds
  // 10 + 2 = 12.
  const size_t tail = Kind == 1 ? 0 : size_t(std::max(MinCharBytes, 1));
  const size_t total = header + size_t(std::max(Size, 0)) + tail;
  TGlobalMemoryHandle mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, total);
  uint8_t* p = mem->Lock();
  // Zeroing the whole block first supplies the closing NUL character and clears whatever FillBytes
  // leaves unwritten.
  std::memset(p, 0, total);
  if (Kind == 1) {
    p[0] = 3;
    p[1] = Encoding;
    p[2] = Flag1;
    p[3] = Flag2;
  }
  // FillBytes gets the address just past the header and has room for Size bytes of data. It is not
  // called for an empty buffer.
  if (Size > 0) FillBytes(p + header);
  mem->Unlock();
  return mem;
}

void AbortSearch(TKVEditorData* Data) {
  // Unlike the member function, this one can be called with a nil buffer.
  if (Data) Data->AbortSearch();
}

}  // namespace vtq
