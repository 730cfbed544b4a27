#pragma once
// The script-shaping layer of the editor: one line of UTF-16 text split into
// items of one bidi level and one script (ICU's bidi algorithm and the
// character tables), its break attributes (Qt's boundary finder), one run
// shaped with one font and no font merging into glyphs, clusters, advances
// and offsets (HarfBuzz on the font tables of a QRawFont), the visual order of
// runs from their levels, caret positions over clusters and advances, and the
// drawing of glyphs with QPainter.
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct hb_font_t;
struct _FcPattern;

namespace vtq {

// The analysis of an item: the script key in bits 0 to 9 (the Unicode script
// index of the character tables; 0 is the undefined script), the
// right-to-left flag in bit 10, and the bidi level.
struct TScriptAnalysis {
  uint16_t Word = 0;
  uint8_t BidiLevel = 0;
  uint16_t Script() const { return Word & 0x3FF; }
  bool RTL() const { return (Word & kRTL) != 0; }
  static constexpr uint16_t kRTL = 0x400;
  // The bits that pick a fallback-font row.
  static constexpr uint16_t kKeyMask = 0x2FF;
  // What is left when the script is cleared.
  static constexpr uint16_t kUpperBits = 0xFC00;
};

struct TScriptItem {
  int32_t iCharPos = 0;
  TScriptAnalysis a;
};

// Break attributes of one character.
enum TScriptLogAttrBit : uint8_t {
  slaSoftBreak = 1,   // a line may break before the character
  slaWhiteSpace = 2,  // the character is white space
  slaCharStop = 4,    // a caret may stand before the character
  slaWordStop = 8     // a word starts at the character
};

struct TGlyphOffset {
  int32_t du = 0;
  int32_t dv = 0;
};

// Fills Items with the items of Text and a final entry whose iCharPos is the
// text length (so Items.size() - 1 items). RightToLeft gives the paragraph
// level 1. Common and inherited characters join the item they stand in.
void ScriptItemize(std::u16string_view Text, bool RightToLeft, std::vector<TScriptItem>& Items);

// The script a character gives the item it stands in; 0 for one that takes
// the script of the item around it.
uint8_t ItemScriptOf(char16_t C);
// The analysis word of an item of Script (0: none found) at an even level.
uint16_t ItemWord(uint8_t Script);
// No character of Text can take a bidi level above 0 in a left-to-right
// paragraph: none is right-to-left, an Arabic number, an explicit embedding,
// override or isolate, or a paragraph separator.
bool StaysLeftToRight(std::u16string_view Text);

// One attribute byte per character of Text into LogAttrs.
void ScriptBreak(std::u16string_view Text, uint8_t* LogAttrs);

// Run order from the runs' bidi levels.
void ScriptLayout(const uint8_t* Levels, int32_t Count, int32_t* VisualToLogical, int32_t* LogicalToVisual);

// fontconfig's font for a family name and style (bold 1, italic 2); a
// Windows family that is not installed gets its stand-in, a font of the same
// kind for the same language (a Chinese family a Chinese font). The caller
// destroys the pattern; nullptr when nothing matched.
_FcPattern* MatchInstalledFont(const std::u16string& Name, uint8_t Style);
// The family of that font.
std::u16string InstalledFontFamily(const std::u16string& Name, uint8_t Style);
// The families fontconfig falls back on, in its order, each adding
// characters the ones before it lack: they follow a layout's own fallback
// fonts, so that no character is drawn as a box while a font has it.
const std::vector<std::u16string>& SystemFallbackFamilies();

// One font at one pixel size and style, ready to shape and draw. Shaping
// reads the font file that fontconfig matches for the name and style
// (HarfBuzz, usable from any thread); drawing uses the Qt font of the same
// name and style, made on the painting thread when first drawn.
class TShapingFont {
 public:
  // Name's face at PixelSize with the style bits (bold 1, italic 2).
  TShapingFont(const std::u16string& Name, int32_t PixelSize, uint8_t Style);
  ~TShapingFont();
  TShapingFont(const TShapingFont&) = delete;
  TShapingFont& operator=(const TShapingFont&) = delete;

  bool IsValid() const { return hbFont_ != nullptr; }
  hb_font_t* HbFont() const { return hbFont_; }
  // The font file and the face in it; empty when nothing matched.
  const std::string& FileName() const { return file_; }
  int32_t FaceIndex() const { return index_; }
  // The glyphs that stand for "not in this font": the default (and invalid)
  // glyph 0 and the blank glyph of a space.
  uint16_t DefaultGlyph() const { return 0; }
  uint16_t BlankGlyph() const { return blank_; }
  int32_t Ascent() const { return ascent_; }
  // The Qt font that draws the glyphs.
  const QRawFont& RawFont();

 private:
  std::u16string name_;
  int32_t pixelSize_;
  uint8_t style_;
  std::string file_;
  std::string family_;  // of the font fontconfig matched
  int32_t index_ = 0;
  std::mutex rawLock_;
  QRawFont raw_;
  bool rawMade_ = false;
  hb_font_t* hbFont_ = nullptr;
  uint16_t blank_ = 0;
  int32_t ascent_ = 0;
};

// The glyphs of one run.
struct TShapedRun {
  std::vector<uint16_t> Glyphs;      // visual order
  std::vector<uint32_t> Clusters;    // per glyph: index in the line of its cluster's first character
  std::vector<int32_t> Advances;     // pixels
  std::vector<TGlyphOffset> Offsets;  // pixels, y upward
};

// Shapes Text[From, From + Length) in the direction of its analysis, with the
// rest of Text as context. Script 0 is shaped without a script of its own.
// False when the font is not usable.
bool ScriptShape(TShapingFont& Font, std::u16string_view Text, int32_t From, int32_t Length,
                 const TScriptAnalysis& Analysis, TShapedRun& Out);

// Per character of a run, the glyph after its cluster (see Clusters below).
std::vector<int32_t> ClusterEnds(int32_t Chars, int32_t Glyphs, const uint16_t* Clusters);

// The leading and trailing edge of every character of a run, from the run's
// left end (see Clusters below).
void AllCharEdges(int32_t Chars, int32_t Glyphs, const uint16_t* Clusters, const int32_t* Advances, bool RTL,
                  std::vector<int32_t>& Leading, std::vector<int32_t>& Trailing);

// Caret positions inside one run. Clusters holds, per character of the run,
// the index of its cluster's first glyph (in the run's visual glyph order);
// Advances the glyphs' advances.
int32_t ScriptCPtoX(int32_t CP, bool Trailing, int32_t Chars, int32_t Glyphs, const uint16_t* Clusters,
                    const int32_t* Advances, bool RTL);
// The character under X and whether X lies in its trailing half. Left of a
// left-to-right run: -1 and trailing; right of it: Chars and leading (the
// other way round for a right-to-left run).
void ScriptXtoCP(int32_t X, int32_t Chars, int32_t Glyphs, const uint16_t* Clusters, const int32_t* Advances,
                 bool RTL, int32_t& CP, int32_t& Trailing);

// Draws Count glyphs at X (left) and Y (top of the cell, baseline at Y +
// Ascent), clipped to Clip.
void ScriptTextOut(QPainter& Painter, TShapingFont& Font, int32_t X, int32_t Y, int32_t Ascent,
                   const QRect& Clip, const uint16_t* Glyphs, const int32_t* Advances,
                   const TGlyphOffset* Offsets, int32_t Count);

}  // namespace vtq
