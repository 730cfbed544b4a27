/*
 * Holds a text buffer as one UTF-16 string in memory and turns byte offsets into unit indexes by
 * halving them. Each insert form first turns its source into a plain string and goes through
 * InsertCore, each replace form through ReplaceCore, while deletion has its own path in DeleteAt.
 * These three change Text inside a TModifyScope, bring Size back to twice the unit count, and tell
 * Listener about the edit before the scope ends. Range reads, comparisons and stream writes go
 * through Units, which clips and orders the offsets. Content handed to the listener is copied
 * before the text changes, since it can't be recovered afterwards.
 */
#include "buffer/unicode_string_data.h"

#include <algorithm>

namespace vtq {

namespace {

// Units are paired from first on, not from even positions, and built low byte first on any
// machine. Bytes 41 00 42 with first 0 and stop 3 give (3 - 0) / 2 = 1 unit, 0041.
std::u16string UnitsOfBytes(const TBytes& bytes, int32_t first, int32_t stop) {
  first = std::clamp<int32_t>(first, 0, static_cast<int32_t>(bytes.size()));
  // Clamping stop against the already clamped first makes a reversed range empty instead of giving
  // a negative length.
  stop = std::clamp<int32_t>(stop, first, static_cast<int32_t>(bytes.size()));
  std::u16string s(static_cast<size_t>((stop - first) / 2), u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(bytes[first + 2 * i] | (bytes[first + 2 * i + 1] << 8));
  return s;
}

// For "abcd", first 2 and stop 4 give "bc"; a stop at or before first gives the empty string.
std::u16string SubString(const std::u16string& s, int32_t first, int32_t stop) {
  // Characters first..stop-1, counted from 1, clipped to the string.
  const int32_t len = static_cast<int32_t>(s.size());
  first = std::clamp<int32_t>(first, 1, len + 1);
  stop = std::clamp<int32_t>(stop, first, len + 1);
  return s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(stop - first));
}

// Writes 2 * count bytes, so out must have room for them; the low byte goes first whatever the
// machine's own byte order.
void PutUnits(uint8_t* out, const char16_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
}

}  // namespace

TKVEditorDataUnicodeString::TKVEditorDataUnicodeString(const std::u16string& S) : Text(S) {
  Size = static_cast<int32_t>(2 * Text.size());
  Encoding = encUtf16le;
  SetupEncoding();
}

// Threads are stopped in this body because Text and this class's overrides still exist here; by
// the time the base destructor runs, both are gone.
TKVEditorDataUnicodeString::~TKVEditorDataUnicodeString() { StopThreads(); }

// An equal text returns before anything is touched, so Modified keeps its value and the listener
// hears nothing. Otherwise the listener's threads are ended before the content changes under them,
// and DataLoaded comes only once Text, Size and Modified agree.
void TKVEditorDataUnicodeString::SetText(const std::u16string& S) {
  if (S == Text) return;
  if (Listener) Listener->TerminateThreads();
  TKVEditorData::ClearData();
  Text = S;
  Size = static_cast<int32_t>(2 * Text.size());
  Modified = false;
  if (Listener) Listener->DataLoaded();
}

void TKVEditorDataUnicodeString::ClearData() {
  TKVEditorData::ClearData();
  Text.clear();
  Size = 0;
}

std::unique_ptr<TKVEditorData> TKVEditorDataUnicodeString::NewFromString(const std::u16string& S) {
  return std::make_unique<TKVEditorDataUnicodeString>(S);
}

// The offset alone finds a unit, so a cursor carries no further position that would have to be
// worked out or renewed.
void TKVEditorDataUnicodeString::LocatePos(PosKVEdit&) {}

void TKVEditorDataUnicodeString::RelocatePos(PosKVEdit&) {}

// At or past the end this gives NUL and still moves the cursor by 2. A NUL may also be part of the
// text, so only comparing the offset with Size tells the end.
char16_t TKVEditorDataUnicodeString::NextChar(PosKVEdit& Cursor) {
  const int32_t i = Cursor.Offset / 2;
  Cursor.Offset += 2;
  return i >= 0 && static_cast<size_t>(i) < Text.size() ? Text[i] : u'\0';
}

void TKVEditorDataUnicodeString::SkipChars(PosKVEdit& Cursor, int32_t Count) {
  // The sum is made in 64 bits: a Count of 1500000000 means 3000000000 bytes, more than an int32_t
  // holds, and is then cut down to Size.
  Cursor.Offset = static_cast<int32_t>(std::min<int64_t>(int64_t{Cursor.Offset} + 2 * int64_t{Count}, Size));
}

// From offset 6 this reads Text[2] and leaves the cursor at 4. At offset 0 it gives NUL and leaves
// the cursor at -2, whereas BackChars stops at 0.
char16_t TKVEditorDataUnicodeString::PrevChar(PosKVEdit& Cursor) {
  const int32_t i = Cursor.Offset / 2 - 1;
  Cursor.Offset -= 2;
  return i >= 0 && static_cast<size_t>(i) < Text.size() ? Text[i] : u'\0';
}

void TKVEditorDataUnicodeString::BackChars(PosKVEdit& Cursor, int32_t Count) {
  Cursor.Offset = static_cast<int32_t>(std::max<int64_t>(int64_t{Cursor.Offset} - 2 * int64_t{Count}, 0));
}

// B gets the low byte and the cursor moves whatever the answer; false means the unit doesn't fit
// in one byte. U+20AC gives B = AC and false.
bool TKVEditorDataUnicodeString::NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  const char16_t c = NextChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

bool TKVEditorDataUnicodeString::PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  const char16_t c = PrevChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

// Size is even, so rounding an odd offset inside the text up can't pass the end: with Size 10,
// offset 9 becomes 10 forwards and 8 backwards.
void TKVEditorDataUnicodeString::AlignPos(PosKVEdit& Cursor, bool Forward) {
  if (Cursor.Offset <= 0) {
    Cursor.Offset = 0;
  } else if (Cursor.Offset >= Size) {
    Cursor.Offset = Size;
  } else if (Cursor.Offset % 2 != 0) {
    Cursor.Offset += Forward ? 1 : -1;
  }
}

std::u16string TKVEditorDataUnicodeString::Units(int32_t From, int32_t To) const {
  int32_t lo = std::clamp(std::min(From, To), 0, Size);
  int32_t hi = std::clamp(std::max(From, To), 0, Size);
  // Both ends are halved before subtracting, so each rounds down to a unit start: offsets 7 and 2
  // become lo 2 and hi 7, giving 3 - 1 = 2 units from index 1.
  return Text.substr(static_cast<size_t>(lo / 2), static_cast<size_t>(hi / 2 - lo / 2));
}

// A Stop before the cursor is raised to it, so nothing is deleted backwards. The cursor stays
// where it is. Offsets should be even (see AlignPos), because the erase counts whole units while
// the listener is told Stop - start bytes.
void TKVEditorDataUnicodeString::DeleteAt(PosKVEdit& Cursor, int32_t Stop) {
  const int32_t start = std::clamp(Cursor.Offset, 0, Size);
  Stop = std::clamp(Stop, start, Size);
  std::unique_ptr<TKVEditorData> removed;
  // The copy must be taken before the erase. Without a listener that keeps deleted data, removed
  // stays null and only the length is passed on.
  if (Listener && Listener->DeleteKeepsData()) removed = CopyRangeAt(Cursor, Stop);
  {
    TModifyScope change(*this, Cursor.Offset, start - Stop);
    Text.erase(static_cast<size_t>(start / 2), static_cast<size_t>(Stop / 2 - start / 2));
    Size = static_cast<int32_t>(2 * Text.size());
    Modified = true;
    if (Listener) {
      Listener->DataDeleted(Cursor.Offset, std::move(removed), Stop - start);
      Listener->DataChanged();
    }
  }
  Modified = true;
}

// Source, when given, is a store holding the same text as S, so that it can be handed to the
// listener without making another copy. S must not refer to this buffer's Text, as it may be read
// again after the insertion.
void TKVEditorDataUnicodeString::InsertCore(PosKVEdit& Cursor, const std::u16string& S,
                                            std::unique_ptr<TKVEditorData> Source) {
  const int32_t n = static_cast<int32_t>(2 * S.size());
  const size_t at = static_cast<size_t>(std::clamp(Cursor.Offset, 0, Size) / 2);
  {
    TModifyScope change(*this, Cursor.Offset, n);
    Text.insert(at, S);
    Size += n;
    if (Listener) {
      const bool keeps = Listener->InsertKeepsData();
      if (Appending) {
        if (!keeps) {
          Listener->DataAppended(nullptr, n);
        } else if (Source) {
          Listener->DataAppended(Source.get(), n);
        } else {
          // When appending, the listener only borrows the data: this local store, or Source, is
          // gone once InsertCore returns. A plain insertion below gives ownership away instead.
          TKVEditorDataUnicodeString lent(S);
          Listener->DataAppended(&lent, n);
        }
      } else {
        std::unique_ptr<TKVEditorData> data;
        if (keeps) data = Source ? std::move(Source) : std::make_unique<TKVEditorDataUnicodeString>(S);
        Listener->DataInserted(Cursor.Offset, std::move(data), n);
        Modified = true;
      }
      Listener->DataChanged();
    } else {
      Modified = true;
    }
  }
  // Moved last, because the change scope and the listener need the offset where the insertion
  // began.
  Cursor.Offset += n;
}

// Reports one DataReplaced instead of a deletion and an insertion. With the cursor at 2, Stop 6
// and three units in S, removed is 4, inserted 6, delta 2, and the cursor ends at 8. A Stop at or
// before the cursor removes nothing, leaving a pure insertion.
void TKVEditorDataUnicodeString::ReplaceCore(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S,
                                             std::unique_ptr<TKVEditorData> Source) {
  const int32_t start = std::clamp(Cursor.Offset, 0, Size);
  Stop = std::clamp(Stop, start, Size);
  std::unique_ptr<TKVEditorData> removedCopy;
  if (Listener && Listener->DeleteKeepsData()) removedCopy = CopyRangeAt(Cursor, Stop);
  const int32_t removed = Stop - start;
  const int32_t inserted = static_cast<int32_t>(2 * S.size());
  const int32_t delta = inserted - removed;
  {
    TModifyScope change(*this, Cursor.Offset, delta);
    Text.replace(static_cast<size_t>(start / 2), static_cast<size_t>(Stop / 2 - start / 2), S);
    Size = static_cast<int32_t>(2 * Text.size());
    Modified = true;
    if (Listener) {
      std::unique_ptr<TKVEditorData> data;
      if (Listener->InsertKeepsData())
        data = Source ? std::move(Source) : std::make_unique<TKVEditorDataUnicodeString>(S);
      Listener->DataReplaced(Cursor.Offset, std::move(removedCopy), std::move(data), removed, inserted);
      Listener->DataChanged();
    }
  }
  Cursor.Offset += inserted;
}

void TKVEditorDataUnicodeString::InsertDataAt(PosKVEdit& Cursor, TKVEditorData& Source) {
  InsertDataCopyAt(Cursor, Source);
}

void TKVEditorDataUnicodeString::InsertDataCopyAt(PosKVEdit& Cursor, TKVEditorData& Source) {
  if (auto* same = dynamic_cast<TKVEditorDataUnicodeString*>(&Source)) {
    // The copy is needed since InsertCore may build the listener's data from S after Text has
    // changed; a reference to the buffer's own Text would then show the new content.
    const std::u16string s = same->Text;  // Source may be this buffer
    InsertCore(Cursor, s, nullptr);
  } else {
    InsertCore(Cursor, Source.GetAllText(), nullptr);
  }
}

void TKVEditorDataUnicodeString::InsertDataRangeAt(PosKVEdit& Cursor, TKVEditorData& Source,
                                                   const PosKVEdit& SourceCursor, int32_t SourceStop) {
  InsertCore(Cursor, Source.ReadText(SourceCursor, SourceStop), nullptr);
}

// A source of this same class is passed on whole, so the listener may take it over. Any other kind
// is read as text and freed on return. Null does nothing.
void TKVEditorDataUnicodeString::InsertDataOwnedAt(PosKVEdit& Cursor, std::unique_ptr<TKVEditorData> Source) {
  if (!Source) return;
  if (auto* same = dynamic_cast<TKVEditorDataUnicodeString*>(Source.get())) {
    const std::u16string s = same->Text;
    InsertCore(Cursor, s, std::move(Source));
  } else {
    InsertCore(Cursor, Source->GetAllText(), nullptr);
  }
}

void TKVEditorDataUnicodeString::InsertStringAt(PosKVEdit& Cursor, const std::u16string& S) {
  InsertCore(Cursor, S, nullptr);
}

void TKVEditorDataUnicodeString::InsertSubStringAt(PosKVEdit& Cursor, const std::u16string& S, int32_t First,
                                                   int32_t Stop) {
  InsertCore(Cursor, SubString(S, First, Stop), nullptr);
}

void TKVEditorDataUnicodeString::InsertBytesAt(PosKVEdit& Cursor, const TBytes& Bytes, int32_t First, int32_t Stop) {
  InsertCore(Cursor, UnitsOfBytes(Bytes, First, Stop), nullptr);
}

void TKVEditorDataUnicodeString::ReplaceDataAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) {
  ReplaceDataCopyAt(Cursor, Stop, Source);
}

void TKVEditorDataUnicodeString::ReplaceDataCopyAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) {
  if (auto* same = dynamic_cast<TKVEditorDataUnicodeString*>(&Source)) {
    const std::u16string s = same->Text;
    ReplaceCore(Cursor, Stop, s, nullptr);
  } else {
    ReplaceCore(Cursor, Stop, Source.GetAllText(), nullptr);
  }
}

void TKVEditorDataUnicodeString::ReplaceDataOwnedAt(PosKVEdit& Cursor, int32_t Stop,
                                                    std::unique_ptr<TKVEditorData> Source) {
  // A null Source leaves the range in place too; it does not act as a deletion.
  if (!Source) return;
  if (auto* same = dynamic_cast<TKVEditorDataUnicodeString*>(Source.get())) {
    const std::u16string s = same->Text;
    ReplaceCore(Cursor, Stop, s, std::move(Source));
  } else {
    ReplaceCore(Cursor, Stop, Source->GetAllText(), nullptr);
  }
}

void TKVEditorDataUnicodeString::ReplaceStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S) {
  ReplaceCore(Cursor, Stop, S, nullptr);
}

// Stop is a byte offset in this buffer, while First and Stop2 count characters of S from 1, Stop2
// being the first one left out.
void TKVEditorDataUnicodeString::ReplaceSubStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S,
                                                    int32_t First, int32_t Stop2) {
  ReplaceCore(Cursor, Stop, SubString(S, First, Stop2), nullptr);
}

void TKVEditorDataUnicodeString::ReplaceBytesAt(PosKVEdit& Cursor, int32_t Stop, const TBytes& Bytes, int32_t First,
                                                int32_t Stop2) {
  ReplaceCore(Cursor, Stop, UnitsOfBytes(Bytes, First, Stop2), nullptr);
}

std::unique_ptr<TKVEditorData> TKVEditorDataUnicodeString::CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) {
  return std::make_unique<TKVEditorDataUnicodeString>(Units(Cursor.Offset, Stop));
}

std::u16string TKVEditorDataUnicodeString::ReadText(const PosKVEdit& Cursor, int32_t Stop) {
  if (Cursor.Offset == 0 && Stop == Size) return Text;
  return Units(Cursor.Offset, Stop);
}

std::u16string TKVEditorDataUnicodeString::GetAllText() { return Text; }

// The vtq:: is needed: inside the class the member's name hides the namespace function that does
// the work.
TCaseStyle TKVEditorDataUnicodeString::DetectCaseStyle(TCaseMode Mode) { return vtq::DetectCaseStyle(Text, Mode); }

std::u16string TKVEditorDataUnicodeString::GetCaseConvertedText(TCaseStyle Style, TCaseMode Mode) {
  return ApplyCaseStyle(Text, Style, Mode);
}

std::u16string TKVEditorDataUnicodeString::GetCaseChangedText(TCaseConversion Conversion, TCaseMode Mode) {
  return ConvertCase(Text, Conversion, Mode);
}

TBytes TKVEditorDataUnicodeString::ReadBytes(const PosKVEdit& Cursor, int32_t Stop) {
  const std::u16string units = Units(Cursor.Offset, Stop);
  TBytes bytes(2 * units.size());
  PutUnits(bytes.data(), units.data(), units.size());
  return bytes;
}

// The second range may be longer, since only its first len1 bytes are compared: "ab" against a
// range reading "abc" is equal. An empty first range equals any second range that isn't shorter.
bool TKVEditorDataUnicodeString::RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2,
                                             int32_t Stop2) {
  const int32_t len1 = Stop1 - Cursor1.Offset;
  if (Stop2 - Cursor2.Offset < len1) return false;
  if (len1 <= 0) return true;
  const std::u16string a = Units(Cursor1.Offset, Stop1);
  const std::u16string b = Units(Cursor2.Offset, Cursor2.Offset + len1);
  return a == b;
}

// A store of another class answers false even when it holds the same characters.
bool TKVEditorDataUnicodeString::SameData(TKVEditorData& Other) {
  auto* o = dynamic_cast<TKVEditorDataUnicodeString*>(&Other);
  return o && o->Text == Text;
}

void TKVEditorDataUnicodeString::WriteToStream(TStream& Stream) {
  if (Text.empty()) return;
  WriteRangeToStream(Stream, PosKVEdit{}, Size);
}

void TKVEditorDataUnicodeString::WriteRangeToStream(TStream& Stream, const PosKVEdit& Cursor, int32_t Stop) {
  const TBytes bytes = ReadBytes(Cursor, Stop);  // a backward range in order
  Stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

TGlobalMemoryHandle TKVEditorDataUnicodeString::GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) {
  // The callback writes Size bytes of text from p on and nothing else, so the block must have that
  // much room there.
  return MakeGlobalMemory(Kind, Flag1, Flag2, [&](uint8_t* p) { PutUnits(p, Text.data(), Text.size()); });
}

}  // namespace vtq
