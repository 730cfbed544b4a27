// The shaped-line cache: itemizing, splitting and shaping lines, the slots
// and their reference counts, re-indexing after edits, and drawing runs.
#include <algorithm>
#include <climits>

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
  if (FromLine >= 0 && FromLine <= ToLine)
    for (int32_t s = 0; s <= last; ++s) {
      TUniscribeLine* line = slots_[s];
      if (line && line->LineIndex >= FromLine && line->LineIndex <= ToLine) line->LineIndex = -1;
    }
  if (Delta == 0) return;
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
      } else if (there->LineIndex == -1) {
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
      line->Runs.push_back(run);
      runBlock = IsMarkUnit(c) ? 0 : RunBlockOf(text, i);
    };
    const int32_t items = static_cast<int32_t>(itemBuffer_.size()) - 1;
    for (int32_t it = 0; it < items; ++it) {
      const int32_t to = itemBuffer_[it + 1].iCharPos;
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
        Data.NextChar(cursor);
      }
    }
    if (!line->Runs.empty()) line->Runs.back().Length = EndOffset - runStart;
    TScriptItem final;
    final.iCharPos = n;
    line->Items.push_back(final);
    line->Count = static_cast<int32_t>(line->Runs.size());
  }
  ShapeLine(*line, text);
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
    if (run.Kind > urkTextRTL) continue;
    TScriptAnalysis& a = Line.Items[r].a;
    const int32_t from = Line.Items[r].iCharPos, chars = Line.Items[r + 1].iCharPos - from;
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

}  // namespace vtq
