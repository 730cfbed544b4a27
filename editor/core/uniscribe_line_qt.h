#pragma once
// Shaped lines for right-to-left and complex-script text: a line of a text
// buffer itemized, split into runs (by style, tabs, spaces, Unicode block and
// length), each run shaped with a font of a fallback list and the runs put in
// visual order; the queries the text editor moves the caret, hit-tests and
// wraps with; and the cache of one view's lines (4,096 slots with reference
// counts) shared by the painting code and the background layout thread, with
// the painting context that draws runs.
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "buffer/edit_data.h"
#include "editor/core/colors.h"
#include "editor/core/script_shaping_qt.h"
#include "text/unicode.h"

namespace vtq {

struct TUniscribeLineStyle {
  int32_t Position = 0;  // character index in the line where the style starts
  uint8_t Style = 0;     // bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out
};
using TUniscribeLineStyles = std::vector<TUniscribeLineStyle>;

enum TUniscribeRunKind : uint8_t {
  urkTextLTR,
  urkTextRTL,
  urkSpaceLTR,
  urkSpaceRTL,
  urkTabLTR,
  urkTabRTL
};

struct TUniscribeRunDetails {
  int32_t Width = 0;   // pixels (text runs)
  int32_t Count = 0;   // characters that are not marks; spaces of a space run; -1 for a tab
  int32_t Length = 0;  // bytes in the text buffer
  uint8_t Kind = urkTextLTR;
  uint8_t Style = 0;
  uint8_t Font = 0;
  // The script its item took from the characters before the run's first
  // (0: none yet, or the run starts the item).
  uint16_t ItemScript = 0;
};

class TUniscribeLineCache;

// What an edit left of a line's old text: Head bytes at its start and Tail
// bytes at its end stay; the line is NewBytes long now.
struct TLineKeep {
  int32_t Head = 0, Tail = 0, NewBytes = 0;
};

class TUniscribeLine {
 public:
  // -1: invalid, waits in its slot for reuse; -2: not in the cache, freed
  // by its last holder; -3: waits in its slot for a patch (EditLine).
  int32_t LineIndex = -1;
  int32_t RefCount = 0;
  std::vector<TScriptItem> Items;  // one per run and a final entry
  std::vector<TUniscribeRunDetails> Runs;
  std::vector<int32_t> VisualToLogical, LogicalToVisual;
  std::vector<int32_t> FirstGlyph;  // by visual position; entry Count = GlyphCount
  int32_t Count = 0;
  std::vector<uint8_t> LogAttrs;      // TScriptLogAttrBit per character
  std::vector<uint16_t> LogClusters;  // per character: its cluster's first glyph, from the run's first
  std::vector<uint16_t> Glyphs;       // runs in visual order; size() is the room
  std::vector<int32_t> Advances;
  std::vector<TGlyphOffset> Offsets;
  int32_t GlyphCount = 0;  // 0: shape again before use
  // A number of its own for each shaping (never reused): what is computed
  // from the runs' places holds while it stays.
  uint64_t Stamp = 0;
  // What a patch after an edit inside the line needs (TUniscribeLineCache::NoteEdit):
  int32_t Bytes = 0;         // the line's length in the buffer
  bool LevelsZero = false;   // unstyled, in a left-to-right paragraph, no character that raises a bidi level
  int32_t EditLine = -1;     // the line a pending edit was made in
  TLineKeep Keep;            // what the pending edit left
  // The stamp before the last patch and the first run it changed: what was
  // computed from the runs before that run for the old stamp still holds.
  uint64_t PatchedStamp = 0;
  int32_t PatchedRun = 0;

  // --- Restyling ---
  bool SetStyleAll(uint8_t Style);
  bool ApplyStyles(const TUniscribeLineStyles& Styles);

  // --- Run lookup and details ---
  int32_t RunAtOffset(int32_t& Offset) const;
  int32_t VisualRunAtOffset(int32_t& Offset, bool PreferPrevious) const;
  int32_t RunOffset(int32_t Run) const;
  int32_t VisualRunOffset(int32_t VisualIndex) const;
  void GetRun(int32_t Run, uint8_t& Kind, int32_t& Width, int32_t& RunCount, int32_t& Length) const;
  void GetVisualRun(int32_t VisualIndex, uint8_t& Kind, int32_t& Width, int32_t& RunCount, int32_t& Length) const;
  uint8_t RunKind(int32_t Run) const { return Runs[Run].Kind; }
  uint8_t VisualRunKind(int32_t VisualIndex) const { return Runs[VisualToLogical[VisualIndex]].Kind; }

  // --- Caret stops and words ---
  bool PrevStop(TUnicodeCategorySet WordMask, bool UseWordStops, TKVEditorData& Data, int32_t LineStart,
                int32_t& Offset) const;
  bool NextStop(TUnicodeCategorySet WordMask, bool UseWordStops, bool ToWordEnd, TKVEditorData& Data,
                int32_t LineStart, int32_t LineEnd, int32_t& Offset) const;
  // Offset is the run's start in the buffer.
  void LastCaretStopRTL(int32_t VisualIndex, int32_t& Offset, TKVEditorData& Data) const;
  void LastCaretStopLTR(int32_t VisualIndex, int32_t& Offset, TKVEditorData& Data) const;
  bool ExtendToClusters(int32_t Run, int32_t& From, int32_t& To) const;

  // --- Columns (Offset is a buffer offset inside the run) ---
  int32_t CountColumns(int32_t VisualIndex, TKVEditorData& Data, int32_t Offset, int32_t Len, bool Forward,
                       bool IncludeEnd) const;
  void StepColumns(int32_t VisualIndex, int32_t Len, TKVEditorData& Data, int32_t& Offset, int32_t& Column,
                   bool Forward, bool IncludeEnd) const;
  // Offset is the run's start in the buffer on entry, the chosen stop after.
  void ColumnToStop(int32_t VisualIndex, int32_t TargetColumn, int32_t& Column, int32_t& Offset,
                    TKVEditorData& Data, bool TakeEarlier, bool TakeLater, bool Forward, bool FromZero) const;

  // --- Geometry ---
  bool CharBounds(int32_t VisualIndex, int32_t CharIndex, int32_t& Left, int32_t& Right) const;
  void XToCP(int32_t VisualIndex, int32_t X, int32_t& CP, int32_t& Trailing, int32_t& RunChars) const;
  void PartWidths(int32_t Run, int32_t FromChar, int32_t ToChar, int32_t& Before, int32_t& Inside) const;
  // The glyphs [First, Stop) of characters FromChar to ToChar of a run (from
  // the run's first glyph); both characters are brought into the run.
  void PartGlyphs(int32_t Run, int32_t& FromChar, int32_t& ToChar, int32_t& First, int32_t& Stop) const;

  // --- Word wrap (Cursor stands at the run's start in the buffer) ---
  bool LastSoftBreakWithin(int32_t Run, int32_t MaxColumns, const PosKVEdit& Cursor, TKVEditorData& Data,
                           int32_t& BreakOffset) const;
  int32_t LastCharStopWithin(int32_t Run, int32_t MaxColumns, const PosKVEdit& Cursor, TKVEditorData& Data) const;
  bool LastSoftBreakBeforeX(int32_t Run, int32_t X, const PosKVEdit& Cursor, TKVEditorData& Data,
                            int32_t& BreakOffset) const;
  int32_t LastCharStopBeforeX(int32_t Run, int32_t X, const PosKVEdit& Cursor, TKVEditorData& Data) const;
  bool LastSoftBreakInRun(int32_t Run, const PosKVEdit& Cursor, TKVEditorData& Data, int32_t& BreakOffset) const;

  // Characters of a run and its first glyph and glyph count.
  int32_t RunChars(int32_t Run) const { return Items[Run + 1].iCharPos - Items[Run].iCharPos; }
  int32_t RunFirstGlyph(int32_t Run) const { return FirstGlyph[LogicalToVisual[Run]]; }
  int32_t RunGlyphs(int32_t Run) const {
    const int32_t v = LogicalToVisual[Run];
    return FirstGlyph[v + 1] - FirstGlyph[v];
  }
  bool RunIsRTL(int32_t Run) const { return (Runs[Run].Kind & 1) != 0; }

 private:
  friend class TUniscribeLineCache;
  // Resets the line for LineNumber, growing the character arrays to Chars.
  void ResetFor(int32_t LineNumber, int32_t Chars);
  void LastCaretStop(int32_t VisualIndex, int32_t& Offset, TKVEditorData& Data, uint8_t TextKind,
                     uint8_t SpaceKind) const;
  int32_t slot_ = -1;  // the cache slot holding the line, -1 none
  // Leading edge of a character of a run, from the run's left end.
  int32_t LeadingX(int32_t Run, int32_t CharInRun) const;
};

class TUniscribeLineCache {
 public:
  static constexpr int32_t kSlots = 4096;
  // The Unicode blocks and the groups of characters beyond the BMP (RunBlockOf).
  static constexpr int32_t kRunBlocks = 110;
  static constexpr int32_t kKeptGlyphs = 512;

  using TPointCallback = std::function<void(QPoint&)>;
  using TAdvanceCallback = std::function<void(const int32_t* Advances, int32_t* OutAdvances,
                                              const TGlyphOffset* Offsets, TGlyphOffset* OutOffsets, int32_t Count)>;

  // Fonts: the view's font first, then the fallback fonts, all at PixelSize.
  TUniscribeLineCache(const std::vector<std::u16string>& Fonts, bool RightToLeft, uint8_t DefaultStyle,
                      int32_t PixelSize);
  ~TUniscribeLineCache();
  TUniscribeLineCache(const TUniscribeLineCache&) = delete;
  TUniscribeLineCache& operator=(const TUniscribeLineCache&) = delete;
  std::unique_ptr<TUniscribeLineCache> Clone() const;

  bool RightToLeft;
  uint8_t DefaultStyle;
  int32_t PixelSize;
  int32_t MaxLine = 0;
  std::vector<std::u16string> Fonts;

  void SetFonts(const std::vector<std::u16string>& List);
  void FreeFontCaches();
  void Reset(const std::vector<std::u16string>& List, bool ARightToLeft, uint8_t ADefaultStyle);
  void Reset(const std::vector<std::u16string>& List, bool ARightToLeft, uint8_t ADefaultStyle, int32_t APixelSize);

  // The cached line when its slot holds LineNumber, with a reference; else nullptr.
  TUniscribeLine* Lines(int32_t LineNumber);
  TUniscribeLine* PeekLine(int32_t LineNumber) const;
  // A new or reused line for the text from StartOffset to EndOffset, with one
  // reference for the caller. A negative LineNumber gives an uncached line.
  TUniscribeLine* ItemizeLine(int32_t LineNumber, TKVEditorData& Data, int32_t StartOffset, int32_t EndOffset,
                              const TUniscribeLineStyles* Styles, bool Reuse);
  void ShapeLine(TUniscribeLine& Line, std::u16string_view Text);
  // An edit inside line LineNumber: a long line that can be patched waits in
  // its slot for PatchedLine; any other is invalidated.
  void NoteEdit(int32_t LineNumber, const TLineKeep& Keep);
  // A line break typed into line LineNumber: the line keeps its start
  // (First), a copy of it its end (Second) as line LineNumber + 1; the lines
  // after it move on by one.
  void NoteSplit(int32_t LineNumber, const TLineKeep& First, const TLineKeep& Second);
  // The line break after line LineNumber taken out: the next line's runs
  // follow the line's (Joined: Head of the first line's bytes, Tail of the
  // second's stay); the lines after them move back by one.
  void NoteJoin(int32_t LineNumber, const TLineKeep& Joined);
  // The line that waits for LineNumber, patched to the text from Start to End,
  // with a reference; nullptr when none waits or the patch does not apply
  // (the line is then invalid and is itemized again).
  TUniscribeLine* PatchedLine(int32_t LineNumber, TKVEditorData& Data, int32_t Start, int32_t End);
  // Lines with fewer runs are itemized again after an edit.
  static constexpr int32_t kMinPatchRuns = 64;
  int32_t PatchedLines = 0;  // patches that applied
  void ReleaseLine(TUniscribeLine* Line);
  void ReleaseAndInvalidate(TUniscribeLine* Line);
  void InvalidateAll();
  void InvalidateLines(int32_t FromLine, int32_t ToLine, int32_t Delta);
  void RestyleAll(uint8_t Style);

  // The font that shaped a script key in a Unicode block: an index into
  // Fonts, -1 not tried yet, -2 no font has it.
  int32_t FallbackFont(uint16_t Key, uint8_t Block);
  // The first shaping font (in ShapingFont's order) that has a glyph for the
  // code point CP in a style; -2 when none has.
  int32_t CoveringFont(uint8_t Style, char32_t CP);
  // The font index j in a style, made on first use: Fonts, then the system's
  // fallback families that Fonts does not name (SystemFallbackFamilies).
  TShapingFont& ShapingFont(uint8_t Style, int32_t Index);
  int32_t ShapingFontCount();

  // --- Painting ---
  void BeginPaint(QPainter* Canvas, const QRect& AClipRect, TPointCallback APointCallback = {},
                  TAdvanceCallback AAdvanceCallback = {});
  void EndPaint();
  // Rect: the run's position and size in layout coordinates.
  void DrawRun(TUniscribeLine& Line, int32_t Run, const QRect& Rect, TColor Color);
  // Draws characters FromChar to ToChar (inclusive, relative to the run) of
  // a logical run whose left end is X; X and Width become the part's.
  void DrawRunPart(TUniscribeLine& Line, int32_t Run, int32_t FromChar, int32_t ToChar, int32_t& X, int32_t Y,
                   int32_t& Width, int32_t Height, TColor Color);
  QPainter* Canvas = nullptr;
  QRect ClipRect;
  TPointCallback PointCallback;
  TAdvanceCallback AdvanceCallback;

 private:
  // Frees a line leaving its slot, or leaves it to its holders as -2.
  static void Release(TUniscribeLine* Line);
  // The valid lines after ToLine move by Delta (the lines lock held).
  void MoveLines(int32_t ToLine, int32_t Delta);
  static bool Patchable(const TUniscribeLine* Line, int32_t LineNumber, const TLineKeep& Keep);
  static void Await(TUniscribeLine* Line, int32_t LineNumber, const TLineKeep& Keep);
  // Replaces the runs around the pending edit by those of the new text
  // (uniscribe_line_patch_qt.cpp); false when the line must be itemized again.
  bool Patch(TUniscribeLine& Line, TKVEditorData& Data, int32_t Start, int32_t End);
  void SetFallbackFont(uint16_t Key, uint8_t Block, int32_t Font);
  bool Renders(TShapingFont& Font, const TShapedRun& Shape);
  // Draws glyphs [First, First + Count) of a line from X.
  void DrawGlyphs(TUniscribeLine& Line, int32_t Run, int32_t First, int32_t Count, int32_t X, int32_t Y,
                  TColor Color);

  std::array<TUniscribeLine*, kSlots> slots_{};
  mutable std::mutex linesLock_;
  std::mutex itemizeLock_;
  std::vector<TScriptItem> itemBuffer_;
  // Fonts by style (bold, italic: the underline and strike-out bits draw
  // the same glyphs) and index, made on first use.
  std::mutex fontsLock_;
  std::array<std::vector<std::unique_ptr<TShapingFont>>, 4> fontCaches_;
  std::vector<std::u16string> shapingFonts_;  // the families of fontCaches_' entries
  // Rows by script key, one entry per run block (RunBlockOf), made on demand.
  std::mutex fallbackLock_;
  std::vector<std::array<int32_t, kRunBlocks>> fallbackFonts_;
  // CoveringFont's answers by style and code point.
  std::array<std::unordered_map<char32_t, int32_t>, 4> coveringFonts_;
  std::vector<int32_t> patchStarts_;  // Patch's byte starts of the runs, kept for the next patch
  std::array<int32_t, kKeptGlyphs> advanceBuffer_{};
  std::array<TGlyphOffset, kKeptGlyphs> offsetBuffer_{};
};

// The Unicode block of a code unit (1 to 105; 0 for none).
uint8_t UnicodeBlockOf(char16_t C);
// The block a run of shaped text keeps to, for the character at Text[I]: its
// Unicode block, or for a surrogate pair the group of its code point
// (pictographs and emoji 106, mathematical letters 107, the ideographs of
// planes 2 and 3 108, the rest 109), so that characters the fonts hold apart
// are shaped apart.
uint8_t RunBlockOf(std::u16string_view Text, int32_t I);

}  // namespace vtq
