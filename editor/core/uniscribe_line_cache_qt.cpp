// The shaped-line cache: itemizing, splitting and shaping lines, the slots
// and their reference counts, re-indexing after edits, and drawing runs.
#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <numeric>

#include "editor/core/colors_qt.h"
#include "editor/core/uniscribe_line_qt.h"

#include <hb.h>

namespace vtq {

namespace {

constexpr int32_t kMaxRunChars = 128;
constexpr int32_t kMaxShapeGlyphs = 4096;

int32_t RoundUp(int32_t N, int32_t Step) { return (N / Step + 1) * Step; }

// Marks stay with their base character; so does the second half of a
// surrogate pair.
bool IsMarkUnit(char16_t C) {
  const auto cat = UnicodeCategoryTable()[C];
  return cat == ugcMn || cat == ugcMc || cat == ugcMe || (C >= 0xDC00 && C <= 0xDFFF);
}

uint8_t StyleFontIndex(uint8_t Style) { return Style & 3; }

// The stamps of shaped lines.
std::atomic<uint64_t> lineStamps{0};
uint64_t NextLineStamp() { return ++lineStamps; }

// A zero-width joiner keeps an emoji sequence in one run.
constexpr char16_t kZeroWidthJoiner = 0x200D;

// The code point at Text[I] (a whole surrogate pair; a lone half as itself).
char32_t CodePointAt(std::u16string_view Text, size_t I) {
  const char16_t c = Text[I];
  if (c >= 0xD800 && c <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF)
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
  return c;
}

// The glyphs a font left out: HarfBuzz gives glyph 0 for a character the font lacks.
int32_t MissingGlyphs(const TShapedRun& Shape) {
  return static_cast<int32_t>(std::count(Shape.Glyphs.begin(), Shape.Glyphs.end(), uint16_t{0}));
}

}  // namespace

uint8_t UnicodeBlockOf(char16_t C) {
  for (size_t i = 1; i < UnicodeBlockRanges.size(); ++i)
    if (UnicodeBlockRanges[i].Last >= C) return static_cast<uint8_t>(i);
  return 0;
}

uint8_t RunBlockOf(std::u16string_view Text, int32_t I) {
  const char32_t cp = CodePointAt(Text, static_cast<size_t>(I));
  if (cp < 0x10000) return UnicodeBlockOf(static_cast<char16_t>(cp));
  if (cp >= 0x1F000 && cp <= 0x1FAFF) return 106;
  if (cp >= 0x1D400 && cp <= 0x1D7FF) return 107;
  if (cp >= 0x20000 && cp <= 0x3FFFF) return 108;
  return 109;
}

// ---------------------------------------------------------------------------
// Restyling

void TUniscribeLine::ResetFor(int32_t LineNumber, int32_t Chars) {
  LineIndex = LineNumber;
  RefCount = 1;
  GlyphCount = 0;
  Stamp = NextLineStamp();
  PatchedStamp = 0;
  if (static_cast<int32_t>(LogAttrs.size()) < Chars) {
    const auto n = static_cast<size_t>(RoundUp(Chars, 64));
    LogAttrs.resize(n);
    LogClusters.resize(n);
  }
}

bool TUniscribeLine::SetStyleAll(uint8_t Style) {
  bool change = false;
  for (int32_t r = 0; r < Count; ++r) change = change || Runs[r].Style != Style;
  if (!change) return true;
  if (RefCount > 1) return false;
  for (int32_t r = 0; r < Count; ++r) Runs[r].Style = Style;
  GlyphCount = 0;
  return true;
}

bool TUniscribeLine::ApplyStyles(const TUniscribeLineStyles& Styles) {
  if (Styles.empty()) return false;
  std::vector<uint8_t> wanted(static_cast<size_t>(Count));
  size_t j = 0;
  for (int32_t r = 0; r < Count; ++r) {
    const int32_t from = Items[r].iCharPos, to = Items[r + 1].iCharPos;
    while (j + 1 < Styles.size() && Styles[j + 1].Position <= from) ++j;
    if (j + 1 < Styles.size() && Styles[j + 1].Position < to) return false;  // a boundary inside the run
    wanted[r] = Styles[j].Style;
  }
  const int32_t length = Items[Count].iCharPos;
  if (j + 1 >= Styles.size() || Styles[j + 1].Position < length) return false;
  bool change = false;
  for (int32_t r = 0; r < Count; ++r) change = change || Runs[r].Style != wanted[r];
  if (!change) return true;
  if (RefCount > 1) return false;
  for (int32_t r = 0; r < Count; ++r) Runs[r].Style = wanted[r];
  GlyphCount = 0;
  LevelsZero = false;
  return true;
}

// ---------------------------------------------------------------------------
// The cache

TUniscribeLineCache::TUniscribeLineCache(const std::vector<std::u16string>& AFonts, bool ARightToLeft,
                                         uint8_t ADefaultStyle, int32_t APixelSize)
    : RightToLeft(ARightToLeft), DefaultStyle(ADefaultStyle), PixelSize(APixelSize) {
  itemBuffer_.reserve(1024);
  SetFonts(AFonts);
}

TUniscribeLineCache::~TUniscribeLineCache() {
  for (auto*& line : slots_) {
    delete line;
    line = nullptr;
  }
  FreeFontCaches();
}

std::unique_ptr<TUniscribeLineCache> TUniscribeLineCache::Clone() const {
  return std::make_unique<TUniscribeLineCache>(Fonts, RightToLeft, DefaultStyle, PixelSize);
}

void TUniscribeLineCache::SetFonts(const std::vector<std::u16string>& List) {
  Fonts = List;
  std::lock_guard lock(fontsLock_);
  shapingFonts_ = List;
  for (const std::u16string& family : SystemFallbackFamilies())
    if (std::find(shapingFonts_.begin(), shapingFonts_.end(), family) == shapingFonts_.end())
      shapingFonts_.push_back(family);
  for (auto& styleFonts : fontCaches_) {
    styleFonts.clear();
    styleFonts.resize(shapingFonts_.size());
  }
}

void TUniscribeLineCache::FreeFontCaches() {
  {
    std::lock_guard lock(fontsLock_);
    for (auto& styleFonts : fontCaches_) {
      styleFonts.clear();
      styleFonts.resize(shapingFonts_.size());
    }
  }
  {
    std::lock_guard lock(fallbackLock_);
    fallbackFonts_.clear();
  }
  Canvas = nullptr;
}

void TUniscribeLineCache::Reset(const std::vector<std::u16string>& List, bool ARightToLeft, uint8_t ADefaultStyle) {
  Reset(List, ARightToLeft, ADefaultStyle, PixelSize);
}

void TUniscribeLineCache::Reset(const std::vector<std::u16string>& List, bool ARightToLeft, uint8_t ADefaultStyle,
                                int32_t APixelSize) {
  InvalidateAll();
  FreeFontCaches();
  PixelSize = APixelSize;
  SetFonts(List);
  RightToLeft = ARightToLeft;
  DefaultStyle = ADefaultStyle;
}

int32_t TUniscribeLineCache::ShapingFontCount() {
  std::lock_guard lock(fontsLock_);
  return static_cast<int32_t>(shapingFonts_.size());
}

TShapingFont& TUniscribeLineCache::ShapingFont(uint8_t Style, int32_t Index) {
  std::lock_guard lock(fontsLock_);
  auto& styleFonts = fontCaches_[StyleFontIndex(Style)];
  if (Index < 0 || Index >= static_cast<int32_t>(styleFonts.size())) Index = 0;
  if (styleFonts.empty()) styleFonts.resize(1);
  auto& font = styleFonts[Index];
  if (!font)
    font = std::make_unique<TShapingFont>(shapingFonts_.empty() ? std::u16string() : shapingFonts_[Index], PixelSize,
                                          StyleFontIndex(Style));
  return *font;
}

int32_t TUniscribeLineCache::FallbackFont(uint16_t Key, uint8_t Block) {
  std::lock_guard lock(fallbackLock_);
  if (Key >= fallbackFonts_.size() || Block >= kRunBlocks) return -1;
  return fallbackFonts_[Key][Block];
}

int32_t TUniscribeLineCache::CoveringFont(uint8_t Style, char32_t CP) {
  const uint8_t s = StyleFontIndex(Style);
  {
    std::lock_guard lock(fallbackLock_);
    const auto it = coveringFonts_[s].find(CP);
    if (it != coveringFonts_[s].end()) return it->second;
  }
  int32_t found = -2;
  for (int32_t j = 0; j < ShapingFontCount() && found < 0; ++j) {
    TShapingFont& f = ShapingFont(Style, j);
    hb_codepoint_t glyph = 0;
    if (f.IsValid() && hb_font_get_nominal_glyph(f.HbFont(), CP, &glyph) && glyph != 0) found = j;
  }
  std::lock_guard lock(fallbackLock_);
  coveringFonts_[s][CP] = found;
  return found;
}

void TUniscribeLineCache::SetFallbackFont(uint16_t Key, uint8_t Block, int32_t Font) {
  std::lock_guard lock(fallbackLock_);
  if (Block >= kRunBlocks) return;
  if (Key >= fallbackFonts_.size()) {
    std::array<int32_t, kRunBlocks> row;
    row.fill(-1);
    fallbackFonts_.resize(Key + 1u, row);
  }
  fallbackFonts_[Key][Block] = Font;
}

TUniscribeLine* TUniscribeLineCache::Lines(int32_t LineNumber) {
  if (LineNumber < 0) return nullptr;
  std::lock_guard lock(linesLock_);
  TUniscribeLine* line = slots_[LineNumber % kSlots];
  if (!line || line->LineIndex != LineNumber) return nullptr;
  ++line->RefCount;
  return line;
}

TUniscribeLine* TUniscribeLineCache::PeekLine(int32_t LineNumber) const {
  if (LineNumber < 0) return nullptr;
  TUniscribeLine* line = slots_[LineNumber % kSlots];
  return line && line->LineIndex == LineNumber ? line : nullptr;
}

void TUniscribeLineCache::Release(TUniscribeLine* Line) {
  Line->slot_ = -1;
  if (Line->RefCount > 0)
    Line->LineIndex = -2;
  else
    delete Line;
}

void TUniscribeLineCache::ReleaseLine(TUniscribeLine* Line) {
  if (!Line) return;
  std::lock_guard lock(linesLock_);
  --Line->RefCount;
  if (Line->LineIndex == -2 && Line->RefCount <= 0) delete Line;
}

bool TUniscribeLineCache::Patchable(const TUniscribeLine* Line, int32_t LineNumber, const TLineKeep& Keep) {
  return Line && Line->LineIndex == LineNumber && Line->RefCount == 0 && Line->LevelsZero && Line->GlyphCount > 0 &&
         Line->Count >= kMinPatchRuns && Keep.Head >= 0 && Keep.Tail >= 0 && Keep.Head + Keep.Tail <= Line->Bytes &&
         Keep.Head + Keep.Tail <= Keep.NewBytes;
}

void TUniscribeLineCache::Await(TUniscribeLine* Line, int32_t LineNumber, const TLineKeep& Keep) {
  Line->LineIndex = -3;
  Line->EditLine = LineNumber;
  Line->Keep = Keep;
}

void TUniscribeLineCache::NoteEdit(int32_t LineNumber, const TLineKeep& Keep) {
  std::lock_guard lock(linesLock_);
  if (LineNumber < 0) return;
  TUniscribeLine* line = slots_[LineNumber % kSlots];
  if (!line) return;
  if (line->LineIndex == -3) {  // a second edit before the first was patched in
    line->LineIndex = -1;
    return;
  }
  if (line->LineIndex != LineNumber) return;
  if (Patchable(line, LineNumber, Keep)) Await(line, LineNumber, Keep);
  else line->LineIndex = -1;
}

void TUniscribeLineCache::NoteSplit(int32_t LineNumber, const TLineKeep& First, const TLineKeep& Second) {
  std::lock_guard lock(linesLock_);
  if (LineNumber < 0) return;
  const int32_t s = LineNumber % kSlots, next = (LineNumber + 1) % kSlots;
  TUniscribeLine* line = slots_[s];
  for (TUniscribeLine* other : slots_)
    if (other && other->LineIndex == -3) other->LineIndex = -1;
  const bool patchable = Patchable(line, LineNumber, First) && Patchable(line, LineNumber, Second);
  if (line && line->LineIndex == LineNumber && !patchable) line->LineIndex = -1;
  MoveLines(LineNumber, 1);
  MaxLine = std::max(MaxLine, LineNumber + 1);
  if (!patchable) return;
  // The second line starts as a copy of the whole old line.
  auto* copy = new TUniscribeLine(*line);
  copy->RefCount = 0;
  if (TUniscribeLine* there = slots_[next]) {
    if (there == line) {  // a single slot for both (never with 4,096 slots)
      delete copy;
      line->LineIndex = -1;
      return;
    }
    slots_[next] = nullptr;
    Release(there);
  }
  slots_[next] = copy;
  copy->slot_ = next;
  Await(line, LineNumber, First);
  Await(copy, LineNumber + 1, Second);
}

void TUniscribeLineCache::NoteJoin(int32_t LineNumber, const TLineKeep& Joined) {
  std::lock_guard lock(linesLock_);
  if (LineNumber < 0) return;
  for (TUniscribeLine* other : slots_)
    if (other && other->LineIndex == -3) other->LineIndex = -1;
  TUniscribeLine* a = slots_[LineNumber % kSlots];
  TUniscribeLine* b = slots_[(LineNumber + 1) % kSlots];
  TLineKeep keep = Joined;
  const bool patchable = a != b && b && Patchable(a, LineNumber, {0, 0, 0}) && Patchable(b, LineNumber + 1, {0, 0, 0}) &&
                         keep.Head <= a->Bytes && keep.Tail <= b->Bytes && keep.Head + keep.Tail <= keep.NewBytes;
  if (a && a->LineIndex == LineNumber) a->LineIndex = -1;
  if (b && b->LineIndex == LineNumber + 1) b->LineIndex = -1;
  if (patchable) {
    // The second line's runs, characters and glyphs follow the first's.
    const int32_t chars = a->Items[a->Count].iCharPos, glyphs = a->GlyphCount, runs = a->Count;
    const int32_t bChars = b->Items[b->Count].iCharPos;
    a->Runs.insert(a->Runs.end(), b->Runs.begin(), b->Runs.begin() + b->Count);
    a->Items.resize(size_t(runs));
    for (int32_t r = 0; r <= b->Count; ++r) {
      TScriptItem item = b->Items[r];
      item.iCharPos += chars;
      a->Items.push_back(item);
    }
    a->FirstGlyph.resize(size_t(runs));
    for (int32_t r = 0; r <= b->Count; ++r) a->FirstGlyph.push_back(b->FirstGlyph[r] + glyphs);
    a->Count = runs + b->Count;
    a->VisualToLogical.resize(size_t(a->Count) + 1);
    a->LogicalToVisual.resize(size_t(a->Count) + 1);
    std::iota(a->VisualToLogical.begin(), a->VisualToLogical.end() - 1, 0);
    std::iota(a->LogicalToVisual.begin(), a->LogicalToVisual.end() - 1, 0);
    a->VisualToLogical.back() = a->LogicalToVisual.back() = 0;
    a->LogAttrs.resize(size_t(chars));
    a->LogAttrs.insert(a->LogAttrs.end(), b->LogAttrs.begin(), b->LogAttrs.begin() + bChars);
    a->LogAttrs.resize(size_t(RoundUp(chars + bChars, 64)));
    a->LogClusters.resize(size_t(chars));
    a->LogClusters.insert(a->LogClusters.end(), b->LogClusters.begin(), b->LogClusters.begin() + bChars);
    a->LogClusters.resize(a->LogAttrs.size());
    a->Glyphs.resize(size_t(glyphs));
    a->Glyphs.insert(a->Glyphs.end(), b->Glyphs.begin(), b->Glyphs.begin() + b->GlyphCount);
    a->Advances.resize(size_t(glyphs));
    a->Advances.insert(a->Advances.end(), b->Advances.begin(), b->Advances.begin() + b->GlyphCount);
    a->Offsets.resize(size_t(glyphs));
    a->Offsets.insert(a->Offsets.end(), b->Offsets.begin(), b->Offsets.begin() + b->GlyphCount);
    a->GlyphCount = glyphs + b->GlyphCount;
    a->Bytes += b->Bytes;
    // The first line's runs stay as they were: its stamp stays until the patch.
    a->PatchedStamp = a->Stamp;
    a->PatchedRun = runs;
    Await(a, LineNumber, keep);
  }
  MoveLines(LineNumber + 1, -1);
}

TUniscribeLine* TUniscribeLineCache::PatchedLine(int32_t LineNumber, TKVEditorData& Data, int32_t Start, int32_t End) {
  if (LineNumber < 0) return nullptr;
  TUniscribeLine* line = nullptr;
  {
    std::lock_guard lock(linesLock_);
    line = slots_[LineNumber % kSlots];
    if (!line || line->LineIndex != -3 || line->EditLine != LineNumber || line->RefCount > 0) return nullptr;
    line->RefCount = 1;  // nobody takes it while it changes
  }
  const bool patched = Patch(*line, Data, Start, End);
  std::lock_guard lock(linesLock_);
  line->EditLine = -1;
  if (!patched) {
    line->RefCount = 0;
    line->LineIndex = -1;
    return nullptr;
  }
  line->LineIndex = LineNumber;
  ++PatchedLines;
  return line;
}

void TUniscribeLineCache::ReleaseAndInvalidate(TUniscribeLine* Line) {
  if (!Line) return;
  std::lock_guard lock(linesLock_);
  --Line->RefCount;
  if (Line->LineIndex == -2) {
    if (Line->RefCount <= 0) delete Line;
    return;
  }
  if (static_cast<int32_t>(Line->Glyphs.size()) <= kKeptGlyphs) {
    Line->LineIndex = -1;
    return;
  }
  if (Line->slot_ >= 0 && slots_[Line->slot_] == Line) slots_[Line->slot_] = nullptr;
  Release(Line);
}

void TUniscribeLineCache::InvalidateAll() {
  std::lock_guard lock(linesLock_);
  const int32_t last = std::min(MaxLine, kSlots - 1);
  for (int32_t s = 0; s <= last; ++s) {
    TUniscribeLine* line = slots_[s];
    if (!line) continue;
    if (line->RefCount > 0) {
      // Still held: it leaves the slot so that nobody reuses it under its holder.
      slots_[s] = nullptr;
      Release(line);
    } else {
      line->LineIndex = -1;
      line->RefCount = 0;
    }
  }
  MaxLine = 0;
}

void TUniscribeLineCache::InvalidateLines(int32_t FromLine, int32_t ToLine, int32_t Delta) {
  std::lock_guard lock(linesLock_);
  const int32_t last = std::min(MaxLine, kSlots - 1);
  for (int32_t s = 0; s <= last; ++s) {
    TUniscribeLine* line = slots_[s];
    if (!line) continue;
    // A line waiting for a patch is itemized again: the edit it waits for
    // may not be the last that reached it.
    if (line->LineIndex == -3) line->LineIndex = -1;
    if (FromLine >= 0 && FromLine <= ToLine && line->LineIndex >= FromLine && line->LineIndex <= ToLine)
      line->LineIndex = -1;
  }
  MoveLines(ToLine, Delta);
}

void TUniscribeLineCache::MoveLines(int32_t ToLine, int32_t Delta) {
  if (Delta == 0) return;
  const int32_t last = std::min(MaxLine, kSlots - 1);
  // The valid lines after ToLine leave their slots first, so that no moved
  // line can land on one that has not moved yet.
  std::vector<TUniscribeLine*> moving;
  for (int32_t s = 0; s <= last; ++s) {
    TUniscribeLine* line = slots_[s];
    if (line && line->LineIndex > ToLine) {
      moving.push_back(line);
      slots_[s] = nullptr;
    }
  }
  std::sort(moving.begin(), moving.end(),
            [](const TUniscribeLine* a, const TUniscribeLine* b) { return a->LineIndex < b->LineIndex; });
  for (TUniscribeLine* line : moving) {
    const int32_t target = line->LineIndex + Delta;
    if (target <= ToLine || target < 0) {  // one of the deleted lines
      Release(line);
      continue;
    }
    const int32_t s = target % kSlots;
    TUniscribeLine* there = slots_[s];
    if (there && there->LineIndex >= 0) {  // a line that stays: it keeps the slot
      Release(line);
      continue;
    }
    if (there) Release(there);
    slots_[s] = line;
    line->slot_ = s;
    line->LineIndex = target;
  }
  MaxLine = std::max(MaxLine + Delta, 0);
}

void TUniscribeLineCache::RestyleAll(uint8_t Style) {
  std::lock_guard lock(linesLock_);
  const int32_t last = std::min(MaxLine, kSlots - 1);
  for (int32_t s = 0; s <= last; ++s)
    if (slots_[s] && slots_[s]->LineIndex >= 0) slots_[s]->SetStyleAll(Style);
}

// Kept whole: a slot is taken under the lines lock, then the line is itemized and
// cut into runs under the itemize lock, whose shared item buffer the cutting reads.
TUniscribeLine* TUniscribeLineCache::ItemizeLine(int32_t LineNumber, TKVEditorData& Data, int32_t StartOffset,
                                                 int32_t EndOffset, const TUniscribeLineStyles* Styles, bool Reuse) {
  const std::u16string text = Data.GetText(StartOffset, EndOffset);
  const int32_t n = static_cast<int32_t>(text.size());
  TUniscribeLine* line = nullptr;
  {
    std::lock_guard lock(linesLock_);
    if (LineNumber >= 0) {
      const int32_t s = LineNumber % kSlots;
      TUniscribeLine* there = slots_[s];
      if (!there) {
        line = new TUniscribeLine;
        slots_[s] = line;
      } else if (there->LineIndex == -1 || there->LineIndex == -3) {  // invalid, or a patch nobody asked for
        if (there->RefCount < 1) {
          line = there;
        } else {
          Release(there);
          line = new TUniscribeLine;
          slots_[s] = line;
        }
      } else if (Reuse && there->RefCount == 0) {
        line = there;
      }
      if (line) {
        line->slot_ = s;
        line->ResetFor(LineNumber, n);
        MaxLine = std::max(MaxLine, LineNumber);
      }
    }
    if (!line) {
      line = new TUniscribeLine;
      line->ResetFor(-2, n);
    }
  }

  {
    std::lock_guard lock(itemizeLock_);
    ScriptItemize(text, RightToLeft, itemBuffer_);
    ScriptBreak(text, line->LogAttrs.data());
    for (int32_t i = 0; i < n; ++i)
      if (text[i] == u'\t') line->LogAttrs[i] |= slaWhiteSpace;

    // Style runs.
    size_t styleEntry = 0;
    uint8_t style = DefaultStyle;
    int32_t boundary = n;
    if (Styles && !Styles->empty()) {
      style = (*Styles)[0].Style;
      boundary = Styles->size() > 1 ? (*Styles)[1].Position : INT32_MAX;
    }
    auto passBoundary = [&](int32_t i) {
      while (Styles && i >= boundary && styleEntry + 1 < Styles->size()) {
        ++styleEntry;
        style = (*Styles)[styleEntry].Style;
        boundary = styleEntry + 1 < Styles->size() ? (*Styles)[styleEntry + 1].Position : INT32_MAX;
      }
    };

    line->Items.clear();
    line->Runs.clear();
    PosKVEdit cursor = Data.PosAt(StartOffset);
    int32_t runStart = StartOffset;
    uint8_t runBlock = 0;
    uint8_t seen = 0;  // the script the item took from the characters before i
    auto startRun = [&](const TScriptItem& item, int32_t i, char16_t c) {
      if (!line->Runs.empty()) line->Runs.back().Length = cursor.Offset - runStart;
      runStart = cursor.Offset;
      TScriptItem runItem = item;
      runItem.iCharPos = i;
      line->Items.push_back(runItem);
      TUniscribeRunDetails run;
      run.Kind = c == u'\t' ? urkTabLTR : c == u' ' ? urkSpaceLTR : urkTextLTR;
      if (item.a.RTL()) ++run.Kind;
      run.Count = c == u'\t' ? -1 : IsMarkUnit(c) ? 0 : 1;
      run.Style = style;
      run.ItemScript = seen;
      line->Runs.push_back(run);
      runBlock = IsMarkUnit(c) ? 0 : RunBlockOf(text, i);
    };
    const int32_t items = static_cast<int32_t>(itemBuffer_.size()) - 1;
    for (int32_t it = 0; it < items; ++it) {
      const int32_t to = itemBuffer_[it + 1].iCharPos;
      seen = 0;
      for (int32_t i = itemBuffer_[it].iCharPos; i < to; ++i) {
        const char16_t c = text[i];
        const bool mark = IsMarkUnit(c);
        // A joiner and the character after it stay in the run of the one before.
        const bool joined = c == kZeroWidthJoiner || (i > 0 && text[i - 1] == kZeroWidthJoiner);
        bool split = i == itemBuffer_[it].iCharPos;
        if (split) passBoundary(i);
        if (!split && i >= boundary && !mark) {
          passBoundary(i);
          split = true;
        }
        if (!split) {
          const TUniscribeRunDetails& run = line->Runs.back();
          const bool tabRun = run.Kind >= urkTabLTR, spaceRun = run.Kind == urkSpaceLTR || run.Kind == urkSpaceRTL;
          split = c == u'\t' || tabRun || (c == u' ') != spaceRun ||
                  (!mark && !joined && (RunBlockOf(text, i) != runBlock || run.Count >= kMaxRunChars));
        }
        if (split) {
          startRun(itemBuffer_[it], i, c);
        } else if (!mark) {
          ++line->Runs.back().Count;
          if (runBlock == 0) runBlock = RunBlockOf(text, i);
        }
        if (seen == 0) seen = ItemScriptOf(c);
        Data.NextChar(cursor);
      }
    }
    if (!line->Runs.empty()) line->Runs.back().Length = EndOffset - runStart;
    TScriptItem final;
    final.iCharPos = n;
    line->Items.push_back(final);
    line->Count = static_cast<int32_t>(line->Runs.size());
    line->Bytes = EndOffset - StartOffset;
    line->LevelsZero = !RightToLeft && !Styles && StaysLeftToRight(text);
    line->EditLine = -1;
  }
  ShapeLine(*line, text);
  if (line->LevelsZero && line->Count >= kMinPatchRuns) {
    // Room for the patches to come, made now rather than by the first key.
    const size_t glyphs = static_cast<size_t>(line->GlyphCount), chars = static_cast<size_t>(n);
    if (line->Glyphs.size() < glyphs + glyphs / 16 + 1024) {
      line->Glyphs.resize(glyphs + glyphs / 16 + 1024);
      line->Advances.resize(line->Glyphs.size());
      line->Offsets.resize(line->Glyphs.size());
    }
    if (line->LogAttrs.size() < chars + chars / 16 + 1024) {
      line->LogAttrs.resize(chars + chars / 16 + 1024);
      line->LogClusters.resize(line->LogAttrs.size());
    }
  }
  return line;
}

bool TUniscribeLineCache::Renders(TShapingFont& Font, const TShapedRun& Shape) {
  for (uint16_t g : Shape.Glyphs)
    if (g != Font.DefaultGlyph() && g != Font.BlankGlyph()) return true;
  return false;
}

void TUniscribeLineCache::ShapeLine(TUniscribeLine& Line, std::u16string_view Text) {
  const int32_t count = Line.Count;
  const int32_t n = static_cast<int32_t>(Text.size());
  std::vector<uint8_t> levels(static_cast<size_t>(count));
  for (int32_t r = 0; r < count; ++r) levels[r] = Line.Items[r].a.BidiLevel;
  Line.VisualToLogical.assign(static_cast<size_t>(count) + 1, 0);
  Line.LogicalToVisual.assign(static_cast<size_t>(count) + 1, 0);
  Line.FirstGlyph.assign(static_cast<size_t>(count) + 1, 0);
  ScriptLayout(levels.data(), count, Line.VisualToLogical.data(), Line.LogicalToVisual.data());
  Line.GlyphCount = 0;
  TShapedRun shape;
  for (int32_t v = 0; v < count; ++v) {
    const int32_t r = Line.VisualToLogical[v];
    Line.FirstGlyph[v] = Line.GlyphCount;
    TUniscribeRunDetails& run = Line.Runs[r];
    run.Width = 0;
    const int32_t from = Line.Items[r].iCharPos, chars = Line.Items[r + 1].iCharPos - from;
    if (run.Kind > urkTextRTL) {  // no glyphs: its clusters are left at 0 (never stale from a line before)
      std::fill_n(Line.LogClusters.begin() + from, chars, uint16_t{0});
      continue;
    }
    TScriptAnalysis& a = Line.Items[r].a;
    const uint16_t key = a.Word & TScriptAnalysis::kKeyMask;
    const uint8_t block = RunBlockOf(Text, from);
    int32_t font = key == 0 ? 0 : FallbackFont(key, block);
    bool shaped = false;
    if (font == -2) {
      a.Word &= TScriptAnalysis::kUpperBits;
      font = 0;
    } else if (font == -1) {
      for (int32_t j = 0; j < ShapingFontCount() && !shaped; ++j) {
        TShapingFont& f = ShapingFont(run.Style, j);
        if (!ScriptShape(f, Text, from, chars, a, shape) || !Renders(f, shape)) continue;
        SetFallbackFont(key, block, j);
        font = j;
        shaped = true;
      }
      if (!shaped) {
        SetFallbackFont(key, block, -2);
        a.Word &= TScriptAnalysis::kUpperBits;
        font = 0;
      }
    }
    if (!shaped) ScriptShape(ShapingFont(run.Style, font), Text, from, chars, a, shape);
    // The font found for the run's script and block may lack one of its
    // characters (one emoji font for all pictographs, say): the first font
    // that has the first missing one shapes the run when it leaves fewer out.
    if (int32_t missing = key == 0 ? 0 : MissingGlyphs(shape); missing > 0) {
      const auto lacking = std::find(shape.Glyphs.begin(), shape.Glyphs.end(), uint16_t{0}) - shape.Glyphs.begin();
      const int32_t other = CoveringFont(run.Style, CodePointAt(Text, shape.Clusters[lacking]));
      TShapedRun retry;
      if (other >= 0 && other != font && ScriptShape(ShapingFont(run.Style, other), Text, from, chars, a, retry) &&
          MissingGlyphs(retry) < missing) {
        shape = std::move(retry);
        font = other;
      }
    }
    run.Font = static_cast<uint8_t>(font);
    int32_t glyphs = std::min<int32_t>(static_cast<int32_t>(shape.Glyphs.size()), kMaxShapeGlyphs);
    while (Line.GlyphCount + glyphs > static_cast<int32_t>(Line.Glyphs.size())) {
      const size_t room = Line.Glyphs.size() + static_cast<size_t>(std::max(n - from, 64));
      Line.Glyphs.resize(room);
      Line.Advances.resize(room);
      Line.Offsets.resize(room);
    }
    // Per character, the first glyph of its cluster from the run's first.
    std::vector<int32_t> first(static_cast<size_t>(chars), -1);
    for (int32_t g = 0; g < glyphs; ++g) {
      const int32_t c = static_cast<int32_t>(shape.Clusters[g]) - from;
      if (c >= 0 && c < chars && first[c] < 0) first[c] = g;
      const int32_t at = Line.GlyphCount + g;
      Line.Glyphs[at] = shape.Glyphs[g];
      Line.Advances[at] = shape.Advances[g];
      Line.Offsets[at] = shape.Offsets[g];
      run.Width += shape.Advances[g];
    }
    int32_t current = first.empty() || first[0] < 0 ? 0 : first[0];
    for (int32_t c = 0; c < chars; ++c) {
      if (first[c] >= 0) current = first[c];
      Line.LogClusters[from + c] = static_cast<uint16_t>(current);
    }
    Line.GlyphCount += glyphs;
  }
  Line.FirstGlyph[count] = Line.GlyphCount;
  Line.Stamp = NextLineStamp();
  Line.PatchedStamp = 0;
  Line.Advances.resize(Line.Glyphs.size());
  Line.Offsets.resize(Line.Glyphs.size());
}

// ---------------------------------------------------------------------------
// Painting

void TUniscribeLineCache::BeginPaint(QPainter* ACanvas, const QRect& AClipRect, TPointCallback APointCallback,
                                     TAdvanceCallback AAdvanceCallback) {
  Canvas = ACanvas;
  PointCallback = std::move(APointCallback);
  AdvanceCallback = std::move(AAdvanceCallback);
  QPoint a = AClipRect.topLeft(), b = AClipRect.bottomRight() + QPoint(1, 1);
  if (PointCallback) {
    PointCallback(a);
    PointCallback(b);
  }
  ClipRect = QRect(a, b - QPoint(1, 1)).normalized();
}

void TUniscribeLineCache::EndPaint() {
  Canvas = nullptr;
  PointCallback = nullptr;
  AdvanceCallback = nullptr;
}

void TUniscribeLineCache::DrawGlyphs(TUniscribeLine& Line, int32_t Run, int32_t First, int32_t Count, int32_t X,
                                     int32_t Y, TColor Color) {
  if (!Canvas || Count <= 0) return;
  const TUniscribeRunDetails& run = Line.Runs[Run];
  TShapingFont& font = ShapingFont(run.Style, run.Font);
  const int32_t ascent = ShapingFont(run.Style, 0).Ascent();
  Canvas->save();
  Canvas->setPen(RGBToQColor(Color));
  if (AdvanceCallback) {
    Count = std::min(Count, kKeptGlyphs);
    AdvanceCallback(&Line.Advances[First], advanceBuffer_.data(), &Line.Offsets[First], offsetBuffer_.data(), Count);
    ScriptTextOut(*Canvas, font, X, Y, ascent, ClipRect, &Line.Glyphs[First], advanceBuffer_.data(),
                  offsetBuffer_.data(), Count);
  } else {
    ScriptTextOut(*Canvas, font, X, Y, ascent, ClipRect, &Line.Glyphs[First], &Line.Advances[First],
                  &Line.Offsets[First], Count);
  }
  Canvas->restore();
}

void TUniscribeLineCache::DrawRun(TUniscribeLine& Line, int32_t Run, const QRect& Rect, TColor Color) {
  QPoint pos = Rect.topLeft(), size(Rect.width(), Rect.height());
  if (PointCallback) {
    PointCallback(pos);
    PointCallback(size);
  }
  if (!QRect(pos, QSize(size.x(), size.y())).intersects(ClipRect)) return;
  DrawGlyphs(Line, Run, Line.RunFirstGlyph(Run), Line.RunGlyphs(Run), pos.x(), pos.y(), Color);
}

void TUniscribeLineCache::DrawRunPart(TUniscribeLine& Line, int32_t Run, int32_t FromChar, int32_t ToChar,
                                      int32_t& X, int32_t Y, int32_t& Width, int32_t Height, TColor Color) {
  int32_t before = 0, inside = 0, first = 0, stop = 0;
  Line.PartWidths(Run, FromChar, ToChar, before, inside);
  Line.PartGlyphs(Run, FromChar, ToChar, first, stop);
  if (stop <= first) return;
  X += before;
  Width = inside;
  QPoint pos(X, Y), size(Width, Height);
  if (PointCallback) {
    PointCallback(pos);
    PointCallback(size);
  }
  if (!QRect(pos, QSize(size.x(), size.y())).intersects(ClipRect)) return;
  DrawGlyphs(Line, Run, Line.RunFirstGlyph(Run) + first, stop - first, pos.x(), pos.y(), Color);
}

// ---------------------------------------------------------------------------
// Patching a line after an edit inside it
//
// A line whose characters all stay at bidi level 0 (a left-to-right paragraph
// without right-to-left letters, Arabic numbers or explicit embeddings) and
// that has no style runs is cut into runs by one walk from its start whose
// state at a run's start is the script its item has taken so far. The walk
// is taken again from a run before the edit whose item already has its
// script, over the new text, until it starts a run where an old run started
// after the edit with the same item script: from there on it would repeat
// the old runs. Only the runs in between are shaped; the line's arrays take
// them in place of the old ones. The break attributes of the window are found
// with context on both sides and checked against the old ones there.

namespace {

// Characters of context on each side of the window.
constexpr int32_t kPatchMargin = 64;
// The characters next to the window whose break attributes must come out as before.
constexpr int32_t kPatchCheck = 32;

// Replaces Dst[From, To) by [First, Last).
template <class V, class It>
void SpliceRange(V& Dst, size_t From, size_t To, It First, It Last) {
  const size_t n = static_cast<size_t>(std::distance(First, Last));
  if (n == To - From) {
    std::copy(First, Last, Dst.begin() + static_cast<std::ptrdiff_t>(From));
    return;
  }
  if (n < To - From) {
    std::copy(First, Last, Dst.begin() + static_cast<std::ptrdiff_t>(From));
    Dst.erase(Dst.begin() + static_cast<std::ptrdiff_t>(From + n), Dst.begin() + static_cast<std::ptrdiff_t>(To));
    return;
  }
  It mid = First;
  std::advance(mid, static_cast<std::ptrdiff_t>(To - From));
  std::copy(First, mid, Dst.begin() + static_cast<std::ptrdiff_t>(From));
  Dst.insert(Dst.begin() + static_cast<std::ptrdiff_t>(To), mid, Last);
}

// The same among the Used leading entries of Dst, whose size is its room: the
// entries after To move within it (the room grows by a sixteenth when it is
// too small), so that an edit near the end moves little.
template <class V, class It>
void SpliceRoom(V& Dst, size_t Used, size_t From, size_t To, It First, It Last) {
  const size_t n = static_cast<size_t>(std::distance(First, Last));
  const size_t used = Used - (To - From) + n;
  if (used > Dst.size()) Dst.resize(used + used / 16 + 1024);
  if (n > To - From)
    std::copy_backward(Dst.begin() + static_cast<std::ptrdiff_t>(To), Dst.begin() + static_cast<std::ptrdiff_t>(Used),
                       Dst.begin() + static_cast<std::ptrdiff_t>(used));
  else if (n < To - From)
    std::copy(Dst.begin() + static_cast<std::ptrdiff_t>(To), Dst.begin() + static_cast<std::ptrdiff_t>(Used),
              Dst.begin() + static_cast<std::ptrdiff_t>(From + n));
  std::copy(First, Last, Dst.begin() + static_cast<std::ptrdiff_t>(From));
}

}  // namespace

// Kept whole: the walk over the window and its resynchronisation share the
// run, item and byte state, as ItemizeLine's walk does.
bool TUniscribeLineCache::Patch(TUniscribeLine& L, TKVEditorData& Data, int32_t Start, int32_t End) {
  const int32_t at = L.Keep.Head, removed = L.Bytes - L.Keep.Head - L.Keep.Tail;
  const int32_t inserted = L.Keep.NewBytes - L.Keep.Head - L.Keep.Tail;
  const int32_t dBytes = inserted - removed;
  const int32_t count = L.Count;
  if (RightToLeft || !L.LevelsZero || L.GlyphCount == 0 || count < 1 || End - Start != L.Keep.NewBytes ||
      End <= Start || at < 0 || removed < 0 || inserted < 0)
    return false;
  std::vector<int32_t>& starts = patchStarts_;  // bytes from the line's start
  starts.resize(static_cast<size_t>(count) + 1);
  starts[0] = 0;
  for (int32_t r = 0; r < count; ++r) starts[r + 1] = starts[r] + L.Runs[r].Length;
  if (starts[count] != L.Bytes || L.Items[count].iCharPos <= 0) return false;
  auto runAt = [&](int32_t Byte) {  // the run holding a byte, count at the end
    return static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), Byte) - starts.begin()) - 1;
  };
  // The window starts a run before the edit (a character typed after a word
  // joins its run), at a run whose item has its script.
  int32_t r0 = std::max(std::min(runAt(at), count - 1) - 1, 0);
  while (r0 > 0 && L.Runs[r0].ItemScript == 0) --r0;
  int32_t rm = r0;
  while (rm > 0 && L.Items[r0].iCharPos - L.Items[rm].iCharPos < kPatchMargin) --rm;
  const int32_t cm = L.Items[rm].iCharPos, c0 = L.Items[r0].iCharPos, c0w = c0 - cm;
  const int32_t rb = std::min(runAt(at + removed), count);
  const int32_t editEnd = Start + at + inserted;  // new bytes
  const uint8_t style = L.Runs[r0].Style;

  std::u16string w;
  std::vector<TUniscribeRunDetails> runs;
  std::vector<TScriptItem> items;
  int32_t rq = count, endW = -1;  // the old run the walk meets again, and where (window index)
  for (int32_t extra = 4;; extra *= 4) {
    const int32_t re = static_cast<int32_t>(std::min<int64_t>(int64_t{rb} + extra, count));
    int32_t rme = re;
    while (rme < count && L.Items[rme].iCharPos - L.Items[re].iCharPos < kPatchMargin) ++rme;
    const bool toEnd = rme >= count;
    w = Data.GetText(Start + starts[rm], toEnd ? End : Start + starts[rme] + dBytes);
    const int32_t n = static_cast<int32_t>(w.size());
    runs.clear();
    items.clear();
    size_t itemFirst = 0;
    uint8_t seen = static_cast<uint8_t>(L.Runs[r0].ItemScript), runBlock = 0;
    auto closeItem = [&] {
      for (size_t k = itemFirst; k < items.size(); ++k) items[k].a.Word = ItemWord(seen);
    };
    PosKVEdit cursor = Data.PosAt(Start + starts[r0]);
    int32_t runStart = cursor.Offset, prevByte = -1;
    int32_t q = r0 + 1;  // old runs passed by the resynchronisation check
    endW = -1;
    bool grow = false;
    for (int32_t i = c0w;; ++i) {
      if (i >= n) {  // the line's end, or the end of the text read
        grow = !toEnd;
        endW = n;
        rq = count;
        break;
      }
      const char16_t c = w[i];
      const uint8_t s = ItemScriptOf(c);
      const bool mark = IsMarkUnit(c);
      const bool joined = c == kZeroWidthJoiner || (i > 0 && w[i - 1] == kZeroWidthJoiner);
      const bool itemStart = cm + i == 0 || (s != 0 && seen != 0 && s != seen);
      bool split = itemStart || i == c0w;
      if (!split) {
        const TUniscribeRunDetails& run = runs.back();
        const bool tabRun = run.Kind >= urkTabLTR, spaceRun = run.Kind == urkSpaceLTR || run.Kind == urkSpaceRTL;
        split = c == u'\t' || tabRun || (c == u' ') != spaceRun ||
                (!mark && !joined && (RunBlockOf(w, i) != runBlock || run.Count >= kMaxRunChars));
      }
      if (split && i > c0w && prevByte >= editEnd && !itemStart && seen != 0) {
        // Past the edit: an old run starting here in the same state ends the window.
        if (!toEnd && n - i < kPatchMargin) {
          grow = true;
          break;
        }
        const int32_t old = cursor.Offset - Start - dBytes;
        while (q < count && starts[q] < old) ++q;
        if (q < count && starts[q] == old && L.Runs[q].ItemScript == seen) {
          endW = i;
          rq = q;
          break;
        }
      }
      if (split) {
        if (itemStart) {
          closeItem();
          itemFirst = items.size();
          seen = 0;
        }
        if (!runs.empty()) runs.back().Length = cursor.Offset - runStart;
        runStart = cursor.Offset;
        TScriptItem item;
        item.iCharPos = i;
        items.push_back(item);
        TUniscribeRunDetails run;
        run.Kind = c == u'\t' ? urkTabLTR : c == u' ' ? urkSpaceLTR : urkTextLTR;
        run.Count = c == u'\t' ? -1 : mark ? 0 : 1;
        run.Style = style;
        run.ItemScript = seen;
        runs.push_back(run);
        runBlock = mark ? 0 : RunBlockOf(w, i);
      } else if (!mark) {
        ++runs.back().Count;
        if (runBlock == 0) runBlock = RunBlockOf(w, i);
      }
      if (seen == 0) seen = s;
      prevByte = cursor.Offset;
      Data.NextChar(cursor);
    }
    if (grow) continue;
    if (endW < 0 || runs.empty()) return false;
    runs.back().Length = (rq >= count ? End : Start + starts[rq] + dBytes) - runStart;
    closeItem();
    break;
  }
  const int32_t oldEnd = L.Items[rq].iCharPos;  // old characters [c0, oldEnd) give way
  const int32_t dChars = (endW - c0w) - (oldEnd - c0);
  if (!StaysLeftToRight(std::u16string_view(w).substr(static_cast<size_t>(c0w), static_cast<size_t>(endW - c0w))))
    return false;
  // Break attributes, checked next to the window.
  std::vector<uint8_t> attrs(w.size());
  ScriptBreak(w, attrs.data());
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] == u'\t') attrs[i] |= slaWhiteSpace;
  for (int32_t j = std::max(c0w - kPatchCheck, 0); j < c0w; ++j)
    if (attrs[j] != L.LogAttrs[static_cast<size_t>(cm + j)]) return false;
  const int32_t n = static_cast<int32_t>(w.size());
  for (int32_t j = endW; j < std::min(n, endW + kPatchCheck); ++j)
    if (attrs[j] != L.LogAttrs[static_cast<size_t>(oldEnd + j - endW)]) return false;

  // The window's runs shaped with their context, as a line of their own.
  TUniscribeLine part;
  part.Runs = runs;
  part.Items = items;
  TScriptItem final;
  final.iCharPos = endW;
  part.Items.push_back(final);
  part.Count = static_cast<int32_t>(runs.size());
  part.LogClusters.resize(w.size());
  ShapeLine(part, w);

  // In the line's place: runs, items, glyphs and characters.
  const int32_t k = part.Count, g0 = L.FirstGlyph[r0], gq = L.FirstGlyph[rq];
  const int32_t dGlyphs = part.GlyphCount - (gq - g0);
  const auto glyphsUsed = static_cast<size_t>(L.GlyphCount);
  SpliceRoom(L.Glyphs, glyphsUsed, size_t(g0), size_t(gq), part.Glyphs.begin(), part.Glyphs.begin() + part.GlyphCount);
  SpliceRoom(L.Advances, glyphsUsed, size_t(g0), size_t(gq), part.Advances.begin(),
             part.Advances.begin() + part.GlyphCount);
  SpliceRoom(L.Offsets, glyphsUsed, size_t(g0), size_t(gq), part.Offsets.begin(), part.Offsets.begin() + part.GlyphCount);
  const auto charsUsed = static_cast<size_t>(L.Items[count].iCharPos);
  SpliceRoom(L.LogAttrs, charsUsed, size_t(c0), size_t(oldEnd), attrs.begin() + c0w, attrs.begin() + endW);
  SpliceRoom(L.LogClusters, charsUsed, size_t(c0), size_t(oldEnd), part.LogClusters.begin() + c0w,
             part.LogClusters.begin() + endW);
  SpliceRange(L.Runs, size_t(r0), size_t(rq), part.Runs.begin(), part.Runs.end());
  for (int32_t j = 0; j < k; ++j) part.Items[j].iCharPos += cm;
  SpliceRange(L.Items, size_t(r0), size_t(rq), part.Items.begin(), part.Items.begin() + k);
  for (int32_t j = 0; j < k; ++j) part.FirstGlyph[j] += g0;
  SpliceRange(L.FirstGlyph, size_t(r0), size_t(rq), part.FirstGlyph.begin(), part.FirstGlyph.begin() + k);
  const int32_t newCount = count + k - (rq - r0);
  for (int32_t j = r0 + k; j <= newCount; ++j) {
    L.Items[j].iCharPos += dChars;
    L.FirstGlyph[j] += dGlyphs;
  }
  // Every level is 0: the visual order is the logical one (as it was before r0).
  L.VisualToLogical.resize(size_t(newCount) + 1);
  L.LogicalToVisual.resize(size_t(newCount) + 1);
  std::iota(L.VisualToLogical.begin() + r0, L.VisualToLogical.end() - 1, r0);
  std::iota(L.LogicalToVisual.begin() + r0, L.LogicalToVisual.end() - 1, r0);
  L.VisualToLogical.back() = L.LogicalToVisual.back() = 0;
  L.Count = newCount;
  L.GlyphCount += dGlyphs;
  L.Bytes += dBytes;
  // A join kept the stamp of the first line for the runs it left as they were.
  L.PatchedRun = L.PatchedStamp == L.Stamp ? std::min(L.PatchedRun, r0) : r0;
  L.PatchedStamp = L.Stamp;
  L.Stamp = NextLineStamp();
  return true;
}

}  // namespace vtq
