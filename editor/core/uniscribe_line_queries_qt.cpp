// What the text editor asks of a shaped line: runs of offsets, caret and word
// stops, columns, hit tests and caret edges, part widths and wrap points.
#include <algorithm>
#include <cstdlib>

#include "editor/core/uniscribe_line_qt.h"

namespace vtq {

namespace {

// Characters that take no column: marks and the second half of a surrogate pair.
bool Columnless(char16_t C) {
  // The table is indexed by UTF-16 unit. A surrogate pair still takes one column, because only its
  // second half is left out here and its first half counts.
  const auto cat = UnicodeCategoryTable()[C];
  return cat == ugcMn || cat == ugcMc || cat == ugcMe || (C >= 0xDC00 && C <= 0xDFFF);
}


// The buffer offset before each of Chars characters from Cursor, and the one after.
std::vector<int32_t> CharOffsets(TKVEditorData& Data, PosKVEdit Cursor, int32_t Chars) {
  // The result has Chars + 1 entries, so offsets[Chars] is the end of the last character and
  // offsets[0] exists even for an empty run. Cursor is a copy and is located before the first
  // read; the caller's cursor does not move.
  std::vector<int32_t> offsets;
  offsets.reserve(static_cast<size_t>(Chars) + 1);
  Data.LocatePos(Cursor);
  for (int32_t k = 0; k < Chars; ++k) {
    offsets.push_back(Cursor.Offset);
    Data.NextChar(Cursor);
  }
  offsets.push_back(Cursor.Offset);
  return offsets;
}

// Non-mark characters from From to To (byte offsets).
int32_t CountBase(TKVEditorData& Data, int32_t From, int32_t To) {
  // Reading stops at To or at the end of the buffer, whichever comes first, and an empty or
  // reversed range gives 0.
  int32_t n = 0;
  PosKVEdit c = Data.PosAt(From);
  while (c.Offset < To && c.Offset < Data.Size)
    if (!Columnless(Data.NextChar(c))) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Runs

int32_t TUniscribeLine::RunAtOffset(int32_t& Offset) const {
  // Offset comes in relative to the line and leaves relative to the run found. With runs of 4 and
  // 6 bytes, 7 gives run 1 and Offset 3. A boundary belongs to the later run, so 4 gives run 1 and
  // Offset 0. At or past the line's end the result is Count, which is not a valid run index, and
  // Offset holds the excess.
  for (int32_t r = 0; r < Count; ++r) {
    if (Offset < Runs[r].Length) return r;
    Offset -= Runs[r].Length;
  }
  return Count;
}

int32_t TUniscribeLine::VisualRunAtOffset(int32_t& Offset, bool PreferPrevious) const {
  int32_t r = RunAtOffset(Offset);
  // On a boundary this picks the run that ends there, which also turns the line's end (Count) into
  // the last run. Offset stays 0 in that case and is not the position inside the chosen run.
  if (PreferPrevious && r > 0 && Offset == 0) --r;
  return r < Count ? LogicalToVisual[r] : Count;
}

int32_t TUniscribeLine::RunOffset(int32_t Run) const {
  int32_t offset = 0;
  // A Run of Count or more gives the length of the whole line in bytes.
  for (int32_t r = 0; r < Run && r < Count; ++r) offset += Runs[r].Length;
  return offset;
}

int32_t TUniscribeLine::VisualRunOffset(int32_t VisualIndex) const { return RunOffset(VisualToLogical[VisualIndex]); }

void TUniscribeLine::GetRun(int32_t Run, uint8_t& Kind, int32_t& Width, int32_t& RunCount, int32_t& Length) const {
  const TUniscribeRunDetails& run = Runs[Run];
  Kind = run.Kind;
  Width = run.Width;
  RunCount = run.Count;
  Length = run.Length;
}

void TUniscribeLine::GetVisualRun(int32_t VisualIndex, uint8_t& Kind, int32_t& Width, int32_t& RunCount,
                                  int32_t& Length) const {
  GetRun(VisualToLogical[VisualIndex], Kind, Width, RunCount, Length);
}

// ---------------------------------------------------------------------------
// Caret stops and words

bool TUniscribeLine::PrevStop(TUnicodeCategorySet WordMask, bool UseWordStops, TKVEditorData& Data,
                              int32_t LineStart, int32_t& Offset) const {
  if (Offset <= LineStart) return false;
  // i is the character index that matches cursor. LogAttrs is per character while the buffer is
  // addressed in bytes, so both must move together in the loops below.
  int32_t i = Data.CountChars(LineStart, Offset);
  PosKVEdit cursor = Data.PosAt(Offset);
  auto attr = [&](int32_t k) { return k < static_cast<int32_t>(LogAttrs.size()) ? LogAttrs[k] : 0; };
  if (WordMask == 0) {
    // One character is passed before the first test, so the caret moves even when it already
    // stands on a stop. White space ends the walk as well, and so does the line's start whatever
    // its attributes are.
    do {
      Data.PrevChar(cursor);
      --i;
    } while (i > 0 && !(attr(i) & (slaCharStop | slaWhiteSpace)));
  } else {
    // Back over what is not a word, then over the word.
    for (bool inside : {false, true}) {
      // The character is read through a copy and the cursor follows only when it belongs to this
      // pass, so the one that ends the first pass is still there for the second. With letters in
      // the mask and "ab cd", starting before c, the first pass crosses the space and the second
      // crosses b and a, ending at the line's start.
      while (i > 0) {
        PosKVEdit peek = cursor;
        if (UnicodeCategoryIn(Data.PrevChar(peek), WordMask) != inside) break;
        cursor = peek;
        --i;
        if (UseWordStops && (attr(i) & slaWordStop)) break;
      }
    }
  }
  Offset = cursor.Offset;
  return true;
}

bool TUniscribeLine::NextStop(TUnicodeCategorySet WordMask, bool UseWordStops, bool ToWordEnd, TKVEditorData& Data,
                              int32_t LineStart, int32_t LineEnd, int32_t& Offset) const {
  if (Offset >= LineEnd) return false;
  int32_t i = Data.CountChars(LineStart, Offset);
  PosKVEdit cursor = Data.PosAt(Offset);
  // After the last character i is one past it, so an index outside LogAttrs reads as no
  // attributes.
  auto attr = [&](int32_t k) { return k < static_cast<int32_t>(LogAttrs.size()) ? LogAttrs[k] : 0; };
  if (WordMask == 0) {
    do {
      Data.NextChar(cursor);
      ++i;
    } while (cursor.Offset < LineEnd && !(attr(i) & (slaCharStop | slaWhiteSpace)));
  } else {
    // To the end of the next word: over what is outside, then what is inside
    // the mask; to the start of the next word the other way round.
    const bool walks[2] = {!ToWordEnd, ToWordEnd};
    // In "ab cd" from the start, with letters in the mask, ToWordEnd finds nothing to skip in the
    // first pass and stops after b, at 2. Without it the first pass crosses ab and the second the
    // space, stopping before c, at 3.
    for (int w = 0; w < 2; ++w) {
      // On the way to a word's end the gap before it ignores word stops. A stop inside the gap
      // would end the first pass there, and the second would then meet a character outside the
      // mask and leave the caret in the gap.
      const bool stopAtWordStops = UseWordStops && (w == 1 || !ToWordEnd);
      while (cursor.Offset < LineEnd) {
        PosKVEdit peek = cursor;
        if (UnicodeCategoryIn(Data.NextChar(peek), WordMask) != walks[w]) break;
        cursor = peek;
        ++i;
        if (stopAtWordStops && (attr(i) & slaWordStop)) break;
      }
    }
  }
  // The loops test the position only before a step, so the last step may end beyond LineEnd.
  Offset = std::min(cursor.Offset, LineEnd);
  return true;
}

void TUniscribeLine::LastCaretStop(int32_t VisualIndex, int32_t& Offset, TKVEditorData& Data, uint8_t TextKind,
                                   uint8_t SpaceKind) const {
  const int32_t r = VisualToLogical[VisualIndex];
  const uint8_t kind = Runs[r].Kind;
  // Only the two kinds passed in move Offset; tabs and runs of the other direction leave it at the
  // run's start.
  if (kind == TextKind) {
    const int32_t base = Items[r].iCharPos;
    // The search goes back from the last character and settles for character 0 without testing it.
    // An empty run starts at -1, which is why k is raised to 0 before skipping.
    int32_t k = RunChars(r) - 1;
    while (k > 0 && !(LogAttrs[base + k] & slaCharStop)) --k;
    PosKVEdit c = Data.PosAt(Offset);
    Data.SkipChars(c, std::max(k, 0));
    Offset = c.Offset;
  } else if (kind == SpaceKind) {
    // Each space is taken to be MinCharBytes long, so this is the start of the last one.
    Offset += Runs[r].Length - Data.MinCharBytes;
  }
}

void TUniscribeLine::LastCaretStopRTL(int32_t VisualIndex, int32_t& Offset, TKVEditorData& Data) const {
  LastCaretStop(VisualIndex, Offset, Data, urkTextRTL, urkSpaceRTL);
}

void TUniscribeLine::LastCaretStopLTR(int32_t VisualIndex, int32_t& Offset, TKVEditorData& Data) const {
  LastCaretStop(VisualIndex, Offset, Data, urkTextLTR, urkSpaceLTR);
}

bool TUniscribeLine::ExtendToClusters(int32_t Run, int32_t& From, int32_t& To) const {
  // From and To are boundaries between characters, and only one of them moves: To forward in
  // left-to-right text, From back in every other kind of run. With clusters 0, 0, 1 a To of 1
  // becomes 2, since characters 0 and 1 share a cluster. Boundaries at 0 or at the run's end stay,
  // which also keeps the index inside the run.
  const uint16_t* clusters = &LogClusters[Items[Run].iCharPos];
  const int32_t chars = RunChars(Run);
  bool moved = false;
  if (Runs[Run].Kind != urkTextLTR)
    while (From > 0 && From < chars && clusters[From - 1] == clusters[From]) {
      --From;
      moved = true;
    }
  if (Runs[Run].Kind == urkTextLTR)
    while (To > 0 && To < chars && clusters[To] == clusters[To - 1]) {
      ++To;
      moved = true;
    }
  return moved;
}

// ---------------------------------------------------------------------------
// Columns

int32_t TUniscribeLine::CountColumns(int32_t VisualIndex, TKVEditorData& Data, int32_t Offset, int32_t Len,
                                     bool Forward, bool IncludeEnd) const {
  // Offset has to be the run's start, because Offset + Length is used as its end, and Len is in
  // bytes. For five one-byte base characters and Len 2, the first case counts the 3 after the part
  // (2 without IncludeEnd) and the second the 2 inside it. Only urkTextLTR counts as left-to-right
  // here; space and tab runs go with the right-to-left side.
  const int32_t r = VisualToLogical[VisualIndex];
  const bool ltrText = Runs[r].Kind == urkTextLTR;
  if (Forward == ltrText) {
    const int32_t n = CountBase(Data, Offset + Len, Offset + Runs[r].Length);
    return IncludeEnd ? n : n - 1;
  }
  return CountBase(Data, Offset, Offset + Len);
}

void TUniscribeLine::StepColumns(int32_t VisualIndex, int32_t Len, TKVEditorData& Data, int32_t& Offset,
                                 int32_t& Column, bool Forward, bool IncludeEnd) const {
  // Len counts characters here, not bytes as in CountColumns. Counting down starts from the run's
  // full count and takes one off per base character: with Count 5, Len 2 and IncludeEnd, Column
  // grows by 5 - 2 = 3.
  const int32_t r = VisualToLogical[VisualIndex];
  const bool down = Forward == (Runs[r].Kind == urkTextLTR);
  if (down) Column += IncludeEnd ? Runs[r].Count : Runs[r].Count - 1;
  PosKVEdit c = Data.PosAt(Offset);
  for (int32_t k = 0; k < Len && c.Offset < Data.Size; ++k)
    if (!Columnless(Data.NextChar(c))) Column += down ? -1 : 1;
  Offset = c.Offset;
}

void TUniscribeLine::ColumnToStop(int32_t VisualIndex, int32_t TargetColumn, int32_t& Column, int32_t& Offset,
                                  TKVEditorData& Data, bool TakeEarlier, bool TakeLater, bool Forward,
                                  bool FromZero) const {
  // The columns set here are relative to the run, and the incoming Column is not read. The run is
  // walked from its last character to its first. For three base characters the columns met are 1,
  // 2, 3 when counting up from zero, 0, 1, 2 without FromZero, and 2, 1, 0 when counting down.
  const int32_t r = VisualToLogical[VisualIndex];
  const int32_t chars = RunChars(r), base = Items[r].iCharPos;
  const bool up = Forward == (Runs[r].Kind == urkTextLTR);
  const std::vector<int32_t> offsets = CharOffsets(Data, Data.PosAt(Offset), chars);
  std::vector<char16_t> text;
  {
    PosKVEdit c = Data.PosAt(Offset);
    for (int32_t k = 0; k < chars; ++k) text.push_back(Data.NextChar(c));
  }
  struct TStop {
    int32_t Column, Offset;
  };
  std::vector<TStop> stops;  // in walk order, from the run's end back
  int32_t col = up ? (FromZero ? 0 : -1) : Runs[r].Count;
  for (int32_t k = chars - 1; k >= 0; --k) {
    if (!Columnless(text[k])) col += up ? 1 : -1;
    if (LogAttrs[base + k] & slaCharStop) stops.push_back({col, offsets[k]});
  }
  // Without a caret stop in the run, Column and Offset keep the values they came with.
  if (stops.empty()) return;
  size_t chosen = 0;
  bool found = false;
  for (size_t s = 0; s < stops.size() && !found; ++s)
    if (stops[s].Column == TargetColumn) {
      chosen = s;
      found = true;
    }
  // Neighbouring stops can lie more than one column apart when characters between them have no
  // caret stop. Earlier and later mean walk order, so the earlier stop is the one further on in
  // the text. Without a preference the nearer one wins, and a tie goes to the earlier: target 2
  // between columns 1 and 3 takes the first met.
  for (size_t s = 0; s + 1 < stops.size() && !found; ++s) {
    const int32_t a = stops[s].Column, b = stops[s + 1].Column;
    if (TargetColumn > std::min(a, b) && TargetColumn < std::max(a, b)) {
      found = true;
      if (TakeEarlier)
        chosen = s;
      else if (TakeLater)
        chosen = s + 1;
      else
        chosen = std::abs(TargetColumn - b) < std::abs(TargetColumn - a) ? s + 1 : s;
    }
  }
  if (!found)  // beyond every stop: the nearest one
    for (size_t s = 1; s < stops.size(); ++s)
      if (std::abs(stops[s].Column - TargetColumn) < std::abs(stops[chosen].Column - TargetColumn)) chosen = s;
  Column = stops[chosen].Column;
  Offset = stops[chosen].Offset;
}

// ---------------------------------------------------------------------------
// Geometry

bool TUniscribeLine::CharBounds(int32_t VisualIndex, int32_t CharIndex, int32_t& Left, int32_t& Right) const {
  const int32_t r = VisualToLogical[VisualIndex];
  const int32_t chars = RunChars(r);
  // -1 stands for the run's last character.
  const int32_t c = CharIndex == -1 ? chars - 1 : CharIndex;
  const uint16_t* clusters = &LogClusters[Items[r].iCharPos];
  const int32_t* advances = Advances.data() + RunFirstGlyph(r);
  const int32_t lead = ScriptCPtoX(c, false, chars, RunGlyphs(r), clusters, advances, RunIsRTL(r));
  const int32_t trail = ScriptCPtoX(c, true, chars, RunGlyphs(r), clusters, advances, RunIsRTL(r));
  // The edges are added to what Left and Right already hold, so the caller must set both first,
  // for example to the run's own x. The result is true when the trailing edge lies left of the
  // leading one.
  Left += std::min(lead, trail);
  Right += std::max(lead, trail);
  return lead > trail;
}

void TUniscribeLine::XToCP(int32_t VisualIndex, int32_t X, int32_t& CP, int32_t& Trailing, int32_t& RunCharsOut) const {
  // X is measured from the run's left end, as only this run's clusters and advances are passed on.
  const int32_t r = VisualToLogical[VisualIndex];
  RunCharsOut = RunChars(r);
  ScriptXtoCP(X, RunCharsOut, RunGlyphs(r), &LogClusters[Items[r].iCharPos], Advances.data() + RunFirstGlyph(r),
              RunIsRTL(r), CP, Trailing);
}

void TUniscribeLine::PartGlyphs(int32_t Run, int32_t& FromChar, int32_t& ToChar, int32_t& First,
                                int32_t& Stop) const {
  const int32_t chars = RunChars(Run), glyphs = RunGlyphs(Run);
  First = Stop = 0;
  // A run without characters or glyphs gives an empty span and leaves FromChar and ToChar as they
  // were, since there is nothing to bring them into.
  if (chars <= 0 || glyphs <= 0) return;
  FromChar = std::clamp(FromChar, 0, chars - 1);
  // ToChar is never less than FromChar, so a reversed range becomes one character.
  ToChar = std::clamp(ToChar, FromChar, chars - 1);
  // In a right-to-left run the part's clusters run from its last character
  // back, so the part's glyphs are the span of all its clusters.
  const uint16_t* clusters = &LogClusters[Items[Run].iCharPos];
  const std::vector<int32_t> ends = ClusterEnds(chars, glyphs, clusters);
  // Starting at the glyph count lets the first minimum take hold. With three characters in
  // clusters 2, 1, 0, one glyph each, characters 0 to 1 give First 1 and Stop 3. A part that
  // begins or ends inside a cluster takes the whole cluster's glyphs.
  First = glyphs;
  for (int32_t c = FromChar; c <= ToChar; ++c) {
    First = std::min<int32_t>(First, clusters[c]);
    Stop = std::max(Stop, ends[c]);
  }
}

void TUniscribeLine::PartWidths(int32_t Run, int32_t FromChar, int32_t ToChar, int32_t& Before,
                                int32_t& Inside) const {
  // Before sums the glyphs left of the part, whatever the direction. The character indexes are
  // copies, so the caller does not see them clamped.
  Before = Inside = 0;
  int32_t first = 0, stop = 0;
  PartGlyphs(Run, FromChar, ToChar, first, stop);
  const int32_t* advances = Advances.data() + RunFirstGlyph(Run);
  for (int32_t g = 0; g < first; ++g) Before += advances[g];
  for (int32_t g = first; g < stop; ++g) Inside += advances[g];
}

int32_t TUniscribeLine::LeadingX(int32_t Run, int32_t CharInRun) const {
  const int32_t x = ScriptCPtoX(CharInRun, false, RunChars(Run), RunGlyphs(Run), &LogClusters[Items[Run].iCharPos],
                                Advances.data() + RunFirstGlyph(Run), RunIsRTL(Run));
  // For right-to-left runs the distance is turned round to count from the right end, where reading
  // starts: with Width 30 an edge at 20 gives 10. The wrap methods can then compare it with the
  // room left in the same way for both directions.
  return RunIsRTL(Run) ? Runs[Run].Width - x : x;
}

// ---------------------------------------------------------------------------
// Word wrap

bool TUniscribeLine::LastSoftBreakWithin(int32_t Run, int32_t MaxColumns, const PosKVEdit& Cursor,
                                         TKVEditorData& Data, int32_t& BreakOffset) const {
  const int32_t chars = RunChars(Run), base = Items[Run].iCharPos;
  bool found = false;
  // A break before the run's first character counts only after the first run; at the line's start
  // it would leave an empty piece. BreakOffset is written only when a break is found.
  if (Run > 0 && chars > 0 && (LogAttrs[base] & slaSoftBreak)) {
    BreakOffset = Cursor.Offset;
    found = true;
  }
  PosKVEdit c = Cursor;
  Data.LocatePos(c);
  int32_t columns = 0;
  for (int32_t k = 0; k < chars; ++k) {
    // columns holds the base characters before k, so a break with exactly MaxColumns in front of
    // it is still accepted. With MaxColumns 3 and "ab cd", the break before c has 3 columns before
    // it and fits.
    if (k > 0 && columns > MaxColumns) break;
    if (k > 0 && (LogAttrs[base + k] & slaSoftBreak)) {
      BreakOffset = c.Offset;
      found = true;
    }
    if (!Columnless(Data.NextChar(c))) ++columns;
  }
  return found;
}

int32_t TUniscribeLine::LastCharStopWithin(int32_t Run, int32_t MaxColumns, const PosKVEdit& Cursor,
                                           TKVEditorData& Data) const {
  const int32_t chars = RunChars(Run), base = Items[Run].iCharPos;
  // This is the answer when no later stop fits. The first run is then kept whole so that the
  // wrapped line is not empty, while a later run moves to the next line from its start.
  int32_t stop = Run == 0 ? Cursor.Offset + Runs[Run].Length : Cursor.Offset;
  PosKVEdit c = Cursor;
  Data.LocatePos(c);
  int32_t columns = 0;
  for (int32_t k = 0; k < chars; ++k) {
    if (k > 0 && columns > MaxColumns) break;
    if (k > 0 && (LogAttrs[base + k] & slaCharStop)) stop = c.Offset;
    if (!Columnless(Data.NextChar(c))) ++columns;
  }
  return stop;
}

bool TUniscribeLine::LastSoftBreakBeforeX(int32_t Run, int32_t X, const PosKVEdit& Cursor, TKVEditorData& Data,
                                          int32_t& BreakOffset) const {
  const int32_t chars = RunChars(Run), base = Items[Run].iCharPos;
  const std::vector<int32_t> offsets = CharOffsets(Data, Cursor, chars);
  // Going back from the end, the first break that fits is the last one in the text. Character 0 is
  // left to the fallback below.
  for (int32_t k = chars - 1; k >= 1; --k)
    if ((LogAttrs[base + k] & slaSoftBreak) && LeadingX(Run, k) <= X) {
      BreakOffset = offsets[k];
      return true;
    }
  // A later run falls back to its own start without looking at the break attribute there, so true
  // does not by itself mean a soft break at BreakOffset. Only the first run can fail, and it
  // leaves BreakOffset alone.
  if (Run == 0) return false;
  BreakOffset = Cursor.Offset;
  return true;
}

int32_t TUniscribeLine::LastCharStopBeforeX(int32_t Run, int32_t X, const PosKVEdit& Cursor,
                                            TKVEditorData& Data) const {
  const int32_t chars = RunChars(Run), base = Items[Run].iCharPos;
  const std::vector<int32_t> offsets = CharOffsets(Data, Cursor, chars);
  for (int32_t k = chars - 1; k >= 1; --k)
    if ((LogAttrs[base + k] & slaCharStop) && LeadingX(Run, k) <= X) return offsets[k];
  if (Run != 0) return Cursor.Offset;
  // Nothing fits in the first run, so its first stop after the start is taken even if it lies
  // beyond X; returning the start would make no progress. With no such stop the whole run is kept,
  // using the extra last entry of offsets.
  for (int32_t k = 1; k < chars; ++k)
    if (LogAttrs[base + k] & slaCharStop) return offsets[k];
  return offsets[chars];
}

bool TUniscribeLine::LastSoftBreakInRun(int32_t Run, const PosKVEdit& Cursor, TKVEditorData& Data,
                                        int32_t& BreakOffset) const {
  const int32_t chars = RunChars(Run), base = Items[Run].iCharPos;
  const std::vector<int32_t> offsets = CharOffsets(Data, Cursor, chars);
  for (int32_t k = chars - 1; k >= 0; --k) {
    if (!(LogAttrs[base + k] & slaSoftBreak)) continue;
    // A break at the very start of the line is refused, as it would split off nothing. In later
    // runs the break before character 0 is accepted.
    if (k == 0 && Run == 0) return false;
    BreakOffset = offsets[k];
    return true;
  }
  return false;
}

}  // namespace vtq
