/*
 * Builds the results text as UTF-16 blocks with parallel runs: run i has its colour and start in
 * the syntax data and its object in RunObjects. Append and AppendSpaces record a run at the
 * current Size before the text makes Size grow; line, number and hex output build on them, while
 * CopyRuns takes over stretches of an earlier text. Fold points lie beside the runs in ascending
 * offset order. The queries lead from a run, offset or line back to the file, match or fold level
 * behind it. Offsets and Size count bytes, two per UTF-16 unit.
 */
#include "filesearch/results/brontavel_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "filesearch/model/file_search_prefs.h"
#include "text/encodings.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

constexpr int32_t kRunObjectStep = 16384;
// Charged to the memory estimate per growth step, which makes 262144 / 16384 = 16 bytes for each
// run slot.
constexpr int64_t kRunObjectGrowthBytes = 262144;
constexpr int32_t kFoldPointStep = 1024;
constexpr int64_t kMiB = 1048576;

// The character shown for each byte in the text column of a hex line: the
// byte in the system's ANSI code page, U+00B7 for control characters.
const std::array<char16_t, 256>& HexColumnChars() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    const EncodingId ansi = DefaultAnsiEncoding();
    for (int b = 0; b < 256; ++b) {
      std::u16string s;
      if (b < 0x80) {
        s.push_back(static_cast<char16_t>(b));
      } else {
        // Bytes from 0x80 up are decoded one at a time. One that does not give exactly one UTF-16
        // unit by itself shows as U+00B7, so each byte fills one column.
        auto data = TKVEditorDataBuffered::CreateFromAnsiString(std::string(1, static_cast<char>(b)), ansi);
        s = data->GetAllText();
      }
      char16_t c = s.size() == 1 ? s[0] : u'\x00B7';
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u'\x00B7';
      t[static_cast<size_t>(b)] = c;
    }
    return t;
  }();
  return table;
}

bool EndsLine(char16_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

TResultsSettings TResultsSettings::FromPrefs() {
  const TBrontavelBasePrefs& p = FileSearchPrefs();
  TResultsSettings s;
  s.ResultsMemoryUsage = p.ResultsMemoryUsage;
  s.ShowSkippedBinaryFiles = p.ShowSkippedBinaryFiles;
  s.ResultsRelativePaths = p.ResultsRelativePaths;
  s.ResultsFold = p.ResultsFold;
  s.ResultsTabSize = p.ResultsTabSize;
  return s;
}

// ---- TBrontavelDataBase ----

TBrontavelDataBase::TBrontavelDataBase() : Settings(TResultsSettings::FromPrefs()) {
  // The append code copies char16_t units straight into the blocks and LastChar reads the low byte
  // first, so the encoding has to be UTF-16LE.
  Encoding = encUtf16le;
  SetupEncoding();
  OwnedSyntax = std::make_unique<TSyntaxDataStatic>();
  SyntaxData = OwnedSyntax.get();
}

TBrontavelDataBase::~TBrontavelDataBase() = default;

// Unlike Reset, this also lets go of the syntax data. Append and AppendSpaces use SyntaxData
// without a test, so it must be set again before more text is added.
void TBrontavelDataBase::ClearData() {
  TKVEditorDataBuffered::ClearData();
  copy_source_ = nullptr;
  RunCount = 0;
  RunCapacity = 0;
  RunObjects.clear();
  SyntaxData = nullptr;
}

void TBrontavelDataBase::Reset() {
  ClearBuffers();
  // Dropping the source makes the next CopyRuns look up its position afresh instead of going on
  // from the old cursor.
  copy_source_ = nullptr;
  RunCount = 0;
  RunCapacity = 0;
  RunObjects.clear();
  if (SyntaxData) SyntaxData->Clear();
}

// Compares whole mebibytes, rounded down. With a limit of 100, Append reports a full memory from
// 100 MiB on, while AppendSpaces and CopyRuns do so from 101 MiB.
bool TBrontavelDataBase::OverBudget(bool Exceeds) const {
  const int64_t megabytes = MemoryEstimate / kMiB;
  return Exceeds ? megabytes > Settings.ResultsMemoryUsage : megabytes >= Settings.ResultsMemoryUsage;
}

// RunObjects is sized to RunCapacity, so its size is not the number of runs; entries from RunCount
// on are spare slots. Null is a valid entry and marks a run without an object.
void TBrontavelDataBase::AddRunObject(TObject* Object) {
  if (RunCount == RunCapacity) {
    RunCapacity += kRunObjectStep;
    RunObjects.resize(static_cast<size_t>(RunCapacity));
    MemoryEstimate += kRunObjectGrowthBytes;
  }
  RunObjects[static_cast<size_t>(RunCount)] = Object;
  ++RunCount;
}

void TBrontavelDataBase::AppendUnits(const char16_t* Units, size_t Count) {
  const uint8_t* src = reinterpret_cast<const uint8_t*>(Units);
  size_t left = Count * 2;
  while (left > 0) {
    TKVDataBuffer* b = Last;
    // A file block is not written to, and a block with less than one unit of room is left as it
    // is; both cases chain a new block behind Last.
    if (!b || b->IsFileBlock() || b->Capacity.load() - b->Length < 2) {
      b = new TKVDataBuffer(Last, MaxBlockSize, -1);
      if (!First) First = b;
      Last = b;
    }
    // Rounding the room down to an even number keeps both bytes of a unit in one block, which
    // LastChar relies on when it reads them together.
    const size_t room = static_cast<size_t>(b->Capacity.load() - b->Length) & ~size_t(1);
    const size_t k = std::min(left, room);
    std::memcpy(b->Data() + b->Length, src, k);
    b->Length += static_cast<int32_t>(k);
    Size += static_cast<int32_t>(k);
    src += k;
    left -= k;
  }
}

void TBrontavelDataBase::AppendSpaceUnits(size_t Count) {
  static const std::u16string spaces(256, u' ');
  while (Count > 0) {
    const size_t k = std::min(Count, spaces.size());
    AppendUnits(spaces.data(), k);
    Count -= k;
  }
}

char16_t TBrontavelDataBase::LastChar() const {
  // Blocks too short to hold a unit are passed over backwards; a text without any unit gives 0,
  // which EndsLine does not take for a break.
  for (const TKVDataBuffer* b = Last; b; b = b->Prev)
    if (b->Length >= 2) {
      const uint8_t* p = b->Data() + b->Length - 2;
      return static_cast<char16_t>(p[0] | (p[1] << 8));
    }
  return 0;
}

void TBrontavelDataBase::Append(std::u16string_view Text, int32_t Color, TObject* Object) {
  // Size is still the offset where the new text will begin, so the run has to be recorded before
  // AppendUnits. AddSyntax and AddRunObject go in pairs, which lets one index serve both lists.
  SyntaxData->AddSyntax(Color, Size);
  AppendUnits(Text.data(), Text.size());
  AddRunObject(Object);
  MemoryEstimate += 2 * static_cast<int64_t>(Text.size());
  if (OverBudget(false)) MemoryFull = true;
}

void TBrontavelDataBase::AppendSpaces(int32_t Count, int32_t Color, TObject* Object) {
  SyntaxData->AddSyntax(Color, Size);
  // A negative count adds no text but still records a run, so the run and object lists stay in
  // step.
  AppendSpaceUnits(static_cast<size_t>(std::max(Count, 0)));
  MemoryEstimate += 2 * static_cast<int64_t>(std::max(Count, 0));
  AddRunObject(Object);
  if (OverBudget(true)) MemoryFull = true;
}

// ---- TBrontavelData: primitives ----

TBrontavelData::TBrontavelData() = default;
TBrontavelData::~TBrontavelData() = default;

void TBrontavelData::ClearData() {
  TBrontavelDataBase::ClearData();
  FilePositions.clear();
  FoldPoints.clear();
  // The count must fall together with the vector: AddFoldPoint grows only when both are equal, and
  // a count left above the size would write past the end.
  FoldPointCount = 0;
  Results = nullptr;
}

void TBrontavelData::AddFoldPoint(int32_t Level) {
  if (FoldPointCount == static_cast<int32_t>(FoldPoints.size()))
    FoldPoints.resize(FoldPoints.size() + kFoldPointStep);
  FoldPoints[static_cast<size_t>(FoldPointCount++)] = {Size, Level};
}

// With Indent 2, both flags give a fold point of level 12, Unnumbered alone gives level 2, and
// otherwise two real spaces are written, so the indent is either a level or text.
void TBrontavelData::StartLine(bool Unnumbered, bool Numbered) {
  if (Unnumbered && Numbered) {
    AddFoldPoint(10 + std::max(Indent, 0));
  } else if (Indent > 0) {
    if (Unnumbered) AddFoldPoint(Indent);
    else AppendSpaces(Indent, rcPlain, nullptr);
  }
}

// Splits the text so that each later line starts a run of its own with a fold point in front.
// "a\r\nb" at level 2 gives the run "a\r\n", a fold point at the next offset and the run "b". A
// text whose first line reaches its end, such as "ab\r\n" or an empty one, stays a single run.
void TBrontavelData::AppendLines(std::u16string_view Text, int32_t Color, TObject* Object, bool Unnumbered,
                                 bool LineStart, bool Numbered) {
  if (Indent < 0 && !Numbered) {
    Append(Text, Color, Object);
    return;
  }
  if (LineStart) StartLine(Unnumbered, Numbered);
  const int32_t level = Numbered ? 10 + std::max(Indent, 0) : Indent;
  bool first = true;
  size_t from = 0;  // start of the line
  do {
    // The end of the line, its break included (a CR LF pair is one break).
    size_t to = from;
    while (to < Text.size() && (Text[to] == 0x0B || !IsLineBreakChar(Text[to]))) ++to;
    if (to < Text.size()) to += Text[to] == u'\r' && to + 1 < Text.size() && Text[to + 1] == u'\n' ? 2 : 1;
    if (first && to >= Text.size()) {
      Append(Text, Color, Object);
      return;
    }
    // The fold point takes its offset from Size and so must come before the line is appended. The
    // first line is left to StartLine.
    if (!first && level > 0) AddFoldPoint(level);
    Append(Text.substr(from, to - from), Color, Object);
    first = false;
    from = to;
  } while (from < Text.size());
}

void TBrontavelData::EnsureLineBreak() {
  if (Size > 0 && !EndsLine(LastChar())) Append(u"\r\n", rcPlain, nullptr);
}

// Right-aligns the number in 8 columns and adds 2 spaces: 42 gets 6 spaces in front and fills 10
// columns. Longer numbers are not cut and push the text to the right.
void TBrontavelData::AppendLineNumber(int64_t Number, int32_t Color, TObject* Object) {
  const std::string digits = std::to_string(Number);
  if (digits.size() < 8) AppendSpaces(static_cast<int32_t>(8 - digits.size()), rcPlain, nullptr);
  Append(std::u16string(digits.begin(), digits.end()), Color, Object);
  AppendSpaces(2, rcPlain, nullptr);
}

// Collects bytes into lines of 16, which may mix pieces of several calls; each piece is a segment
// with its own colour and object. A full line waits until more bytes come, so the caller has to
// end with FlushHexLine.
void TBrontavelData::AddHexBytes(std::string_view Bytes, int32_t Color, TObject* Object, bool Continuation) {
  size_t i = 0;
  while (i < Bytes.size()) {
    if (HexCount == 16) {
      FlushHexLine();
      // Set after the flush because FlushHexLine uses up the flag of the line it writes; the new
      // value belongs to the line now starting.
      HexFoldPending = Continuation;
    }
    HexSegmentStart[HexSegmentCount] = HexCount;
    HexSegmentColour[HexSegmentCount] = Color;
    HexSegmentObject[HexSegmentCount] = Object;
    ++HexSegmentCount;
    while (HexCount < 16 && i < Bytes.size()) HexBytes[HexCount++] = static_cast<uint8_t>(Bytes[i++]);
  }
}

void TBrontavelData::FlushHexLine() {
  if (HexCount == 0) return;
  if (HexFoldPending) {
    AddFoldPoint(10);
    HexFoldPending = false;
  }
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const auto segmentEnd = [&](int s) { return s + 1 < HexSegmentCount ? HexSegmentStart[s + 1] : HexCount; };
  for (int s = 0; s < HexSegmentCount; ++s) {
    const int start = HexSegmentStart[s];
    // The gap before a segment is a plain run of its own, so the segment's colour and object cover
    // just its bytes. The gap is doubled in the middle of the line, before byte 8.
    if (start != 0) Append(start == 8 ? u"  " : u" ", rcPlain, nullptr);
    std::u16string hex;
    for (int i = start; i < segmentEnd(s); ++i) {
      if (i > start) hex += i == 8 ? u"  " : u" ";
      hex.push_back(kDigits[HexBytes[i] >> 4]);
      hex.push_back(kDigits[HexBytes[i] & 15]);
    }
    Append(hex, HexSegmentColour[s], HexSegmentObject[s]);
  }
  const int32_t g = 15 - ((HexCount + 15) % 16);  // (HexCount - 1) mod 16, kept non-negative
  // Pads to column 51, where the text column starts. For 5 bytes the hex part is 14 wide and g is
  // 11, giving 33 + 1 + 3 = 37 spaces; for 16 bytes it is 48 wide and g is 0, giving 3. The term g
  // / 8 stands for the wider middle gap when 8 bytes or fewer are present.
  AppendSpaces(3 * g + g / 8 + 3, rcPlain, nullptr);
  const auto& chars = HexColumnChars();
  for (int s = 0; s < HexSegmentCount; ++s) {
    std::u16string text;
    for (int i = HexSegmentStart[s]; i < segmentEnd(s); ++i) text.push_back(chars[HexBytes[i]]);
    Append(text, HexSegmentColour[s], HexSegmentObject[s]);
  }
  Append(u"\r\n", rcPlain, nullptr);
  HexCount = 0;
  HexSegmentCount = 0;
}

// Copies runs First up to but not including End, with their objects, colours, fold points and
// text. The objects are shared by pointer, not duplicated.
void TBrontavelData::CopyRuns(TBrontavelData& Earlier, int32_t First, int32_t End) {
  const int32_t n = End - First;
  if (n <= 0) return;
  if (RunCapacity < RunCount + n) {
    RunCapacity = ((RunCount + n) / kRunObjectStep + 1) * kRunObjectStep;
    RunObjects.resize(static_cast<size_t>(RunCapacity));
    MemoryEstimate += kRunObjectGrowthBytes;
  }
  std::copy(Earlier.RunObjects.begin() + First, Earlier.RunObjects.begin() + End,
            RunObjects.begin() + RunCount);
  RunCount += n;
  const int32_t s = Earlier.SyntaxData->GetSyntax(First).Start;
  const int32_t e = End < Earlier.RunCount ? Earlier.SyntaxData->GetSyntax(End).Start : Earlier.Size;
  // Runs and fold points are placed before the text is added, since both need Size as the base of
  // the copied stretch.
  SyntaxData->AppendRuns(*Earlier.SyntaxData, First, End, Size);
  const auto begin = Earlier.FoldPoints.begin();
  // Takes the fold points from s up to but not including e; one at e belongs to the run that
  // follows.
  auto from = std::lower_bound(begin, begin + Earlier.FoldPointCount, s,
                               [](const TFoldPoint& p, int32_t o) { return p.Offset < o; });
  auto to = std::lower_bound(from, begin + Earlier.FoldPointCount, e,
                             [](const TFoldPoint& p, int32_t o) { return p.Offset < o; });
  const int32_t count = static_cast<int32_t>(to - from);
  if (FoldPointCount + count > static_cast<int32_t>(FoldPoints.size()))
    FoldPoints.resize(static_cast<size_t>((FoldPointCount + count + kFoldPointStep - 1) / kFoldPointStep *
                                          kFoldPointStep));
  // Moves a point by the distance between the stretches: offset 140 with s = 100 and Size = 500
  // becomes 540.
  for (auto p = from; p != to; ++p) FoldPoints[static_cast<size_t>(FoldPointCount++)] = {p->Offset - s + Size, p->Level};
  // Blocks are copied in ascending order, so one cursor moving forward
  // through the earlier text finds each start without a walk from its ends.
  if (copy_source_ != &Earlier || copy_cursor_.Offset > s) {
    copy_source_ = &Earlier;
    copy_cursor_ = Earlier.PosAt(s);
  } else {
    copy_cursor_.Offset = s;
    Earlier.RelocatePos(copy_cursor_);
  }
  const std::u16string text = Earlier.ReadText(copy_cursor_, e);
  AppendUnits(text.data(), text.size());
  MemoryEstimate += e - s;
  if (OverBudget(true)) MemoryFull = true;
}

// ---- Queries ----

int32_t TBrontavelData::FindFoldLevel(int32_t Offset) const {
  // The search must stop at FoldPointCount, as the slots behind it are spare and not in order.
  // Where two points share an offset, the first one counts.
  const auto begin = FoldPoints.begin(), end = begin + FoldPointCount;
  const auto it = std::lower_bound(begin, end, Offset, [](const TFoldPoint& p, int32_t o) { return p.Offset < o; });
  return it != end && it->Offset == Offset ? it->Level : 0;
}

TObject* TBrontavelData::RunObject(int32_t Run) const {
  return Run >= 0 && Run < RunCount ? RunObjects[static_cast<size_t>(Run)] : nullptr;
}

// Without Exact, a run that has no object, such as padding, takes the nearest earlier object.
TResultsFile* TBrontavelData::FileAtRun(int32_t Run, bool Exact) const {
  if (Run < 0 || Run >= RunCount) return nullptr;
  TObject* o = RunObjects[static_cast<size_t>(Run)];
  if (!Exact)
    while (!o && Run > 0) o = RunObjects[static_cast<size_t>(--Run)];
  if (!o) return nullptr;
  // Tested after the walk back, so the colour is that of the run that supplied the object. A
  // replacement run leads to the target file, other runs of the same match to its source file.
  const bool replacementRun = SyntaxData && Run < SyntaxData->RunCount() &&
                              SyntaxData->GetSyntax(Run).ColorIndex == rcReplacement;
  if (auto* f = dynamic_cast<TResultsFile*>(o)) return f;
  if (auto* m = dynamic_cast<TResultsMatch*>(o))
    return m->Target && replacementRun ? static_cast<TResultsFile*>(m->Target) : m->File;
  if (auto* c = dynamic_cast<TResultsContext*>(o)) return c->File;
  if (auto* u = dynamic_cast<TResultsUniqueFileMatch*>(o))
    return u->Target && replacementRun ? static_cast<TResultsFile*>(u->Target) : u->File;
  return nullptr;
}

// The walk forward passes over the runs of the block's own header (its path,
// count text, target and backup lines all show the file or its target) and
// stops at the first run of another file's block.
TResultsMatch* TBrontavelData::MatchNearRun(int32_t Run) const {
  if (RunCount == 0 || Run < 0) return nullptr;
  // Looks backwards first, so a run behind a match gets that match; reaching a file's run means
  // the start of the block, and the search turns forwards.
  for (int32_t r = std::min(Run, RunCount - 1); r >= 0; --r) {
    TObject* o = RunObjects[static_cast<size_t>(r)];
    if (auto* m = dynamic_cast<TResultsMatch*>(o)) return m;
    if (dynamic_cast<TResultsFile*>(o)) break;
  }
  const TResultsFile* block = FileAtRun(Run, false);
  // Puts a target fed by one source on the same footing as that source, so that header lines of
  // either kind count as the same block.
  if (auto* t = dynamic_cast<const TResultsFileTarget*>(block); t && t->Source) block = t->Source;
  const auto ownHeader = [block](const TResultsFile* f) {
    if (f == block) return true;
    auto* t = dynamic_cast<const TResultsFileTarget*>(f);
    return t && block && t->Source == block;
  };
  for (int32_t r = Run; r < RunCount; ++r) {
    TObject* o = RunObjects[static_cast<size_t>(r)];
    if (auto* m = dynamic_cast<TResultsMatch*>(o)) return m;
    if (auto* f = dynamic_cast<TResultsFile*>(o); f && !ownHeader(f)) return nullptr;
  }
  return nullptr;
}

// Moves Run past the runs that start before EndOffset, so calls with ascending offsets go on where
// the last one stopped. The result is the lowest slot met, counted from 1: slots 3 and 1 give 2,
// and 0 means none.
int32_t TBrontavelData::FountainIndexAt(int32_t& Run, int32_t EndOffset) const {
  int32_t index = 0;
  while (SyntaxData && Run < SyntaxData->RunCount() && Run < RunCount && SyntaxData->GetSyntax(Run).Start < EndOffset) {
    TObject* o = RunObjects[static_cast<size_t>(Run)];
    if (o && Results)
      for (size_t slot = 0; slot < Results->Fountains.size(); ++slot)
        if (Results->Fountains[slot] == o) {
          if (index == 0 || static_cast<int32_t>(slot) + 1 < index) index = static_cast<int32_t>(slot) + 1;
          break;
        }
    ++Run;
  }
  return index;
}

// The exporter asks at every line start in ascending order (after a CR of a
// CR LF pair as well); fold points it has passed without asking, such as one
// at the very start of the text, are passed over, so that they cannot hold up
// the ones after them.
int32_t TBrontavelData::NextExportFoldLevel(int32_t Offset) {
  while (ExportFoldCursor < FoldPointCount && FoldPoints[static_cast<size_t>(ExportFoldCursor)].Offset < Offset)
    ++ExportFoldCursor;
  // A hit uses up its point, so this query depends on the order of calls, unlike FindFoldLevel.
  if (ExportFoldCursor < FoldPointCount && FoldPoints[static_cast<size_t>(ExportFoldCursor)].Offset == Offset)
    return FoldPoints[static_cast<size_t>(ExportFoldCursor++)].Level;
  return 0;
}

TObject* TBrontavelData::ItemAt(int32_t Line) const {
  if (Line < 0 || !SyntaxData || RunCount == 0) return nullptr;
  // The line's start and end, found through the runs' texts.
  auto& self = const_cast<TBrontavelData&>(*this);
  // Lines count from 0 and are found by reading from the start of the text, so the cost grows with
  // the line's position. lineEnd stays -1 for a last line without a break and then becomes Size.
  int32_t line = 0, lineStart = 0, lineEnd = -1;
  PosKVEdit p = self.PosAt(0);
  while (p.Offset < Size) {
    const char16_t c = self.NextChar(p);
    const bool crlf = c == u'\r' && p.Offset < Size && self.GetText(p.Offset, p.Offset + 2) == u"\n";
    if (crlf) self.NextChar(p);
    if (IsLineBreakChar(c)) {
      if (line == Line) {
        lineEnd = p.Offset;
        break;
      }
      ++line;
      lineStart = p.Offset;
    }
  }
  if (line != Line) return nullptr;
  if (lineEnd < 0) lineEnd = Size;
  for (int32_t r = SyntaxData->FindRun(lineStart); r < RunCount; ++r) {
    const int32_t start = SyntaxData->GetSyntax(r).Start;
    // The second test lets a run at lineStart through even when the line is empty and both bounds
    // are equal.
    if (start >= lineEnd && start > lineStart) break;
    if (TObject* o = RunObjects[static_cast<size_t>(r)]) return o;
  }
  return nullptr;
}

}  // namespace vtq
