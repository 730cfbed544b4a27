/*
 * Turns UTF-16 text into positioned glyphs and maps pixels back to characters, in the manner of
 * the Windows Uniscribe calls but on ICU, HarfBuzz, fontconfig and Qt. Text is first cut into
 * items of one bidi level and one script, then each item is shaped with a TShapingFont, the runs
 * are put in visual order, and the glyphs are measured or drawn. Shaping and drawing must use the
 * same font, because a glyph number means nothing in another one.
 */
#include "editor/core/script_shaping_qt.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <strings.h>

#include "text/unicode.h"

namespace vtq {

namespace {

// Script indexes of the character tables that take the script of the text
// around them.
constexpr uint8_t kScriptUnknown = 0;
// These numbers index the project's own script table. ICU numbers its scripts differently, with
// common as 0 and inherited as 1, so the two must not be mixed.
constexpr uint8_t kScriptCommon = 1;
constexpr uint8_t kScriptInherited = 22;

bool IsNeutralScript(uint8_t S) { return S == kScriptUnknown || S == kScriptCommon || S == kScriptInherited; }

// The length comes from the view, so the text needs no terminating zero. The QString holds its own
// copy.
QString ToQString(std::u16string_view Text) {
  return QString(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
}

struct TFontSubstitute {
  std::u16string_view Family;
  const char* Generic;
  const char* Language;
};
#include "editor/core/font_substitutes.inc"

// fontconfig's best font for a family (and language, when not empty) in a
// style; the caller destroys it. nullptr when nothing matched.
FcPattern* MatchFont(const std::string& Family, const char* Language, uint8_t Style) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  if (Language && *Language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(Language));
  // Bit 0 of Style asks for bold and bit 1 for italic, so 3 asks for bold italic.
  FcPatternAddInteger(pattern, FC_WEIGHT, (Style & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (Style & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // fontconfig expects both substitution steps before a match: the first applies the configured
  // rules, the second fills in properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// The first family name of a matched font ("" when it has none).
std::string FamilyOf(FcPattern* Match) {
  FcChar8* family = nullptr;
  // The string belongs to the pattern, so it is copied here and survives the pattern's
  // destruction.
  return FcPatternGetString(Match, FC_FAMILY, 0, &family) == FcResultMatch && family
             ? reinterpret_cast<char*>(family)
             : std::string();
}

// Whether fontconfig matched the family asked for, not a default in its place.
bool MatchesFamily(FcPattern* Match, const std::string& Family) {
  FcChar8* name = nullptr;
  // fontconfig normally answers with some font even for an unknown family, so a match alone proves
  // nothing. A font can carry several family names, and any of them counts, ignoring case.
  for (int i = 0; FcPatternGetString(Match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (name && strcasecmp(reinterpret_cast<char*>(name), Family.c_str()) == 0) return true;
  return false;
}

}  // namespace

// Tries the family itself, then its entry in the substitute table, and last settles for
// fontconfig's default choice. The caller destroys the result, which can be nullptr.
FcPattern* MatchInstalledFont(const std::u16string& Name, uint8_t Style) {
  const std::string family = ToQString(Name).toStdString();
  FcPattern* match = MatchFont(family, nullptr, Style);
  if (match && MatchesFamily(match, family)) return match;
  const auto* it = std::find_if(std::begin(kFontSubstitutes), std::end(kFontSubstitutes), [&](const auto& S) {
    return QString::compare(ToQString(S.Family), ToQString(Name), Qt::CaseInsensitive) == 0;
  });
  if (it == std::end(kFontSubstitutes)) return match;
  if (FcPattern* stand_in = MatchFont(it->Generic, it->Language, Style)) {
    if (match) FcPatternDestroy(match);
    return stand_in;
  }
  return match;
}

std::u16string InstalledFontFamily(const std::u16string& Name, uint8_t Style) {
  FcPattern* match = MatchInstalledFont(Name, Style);
  // The name asked for comes back unchanged when there is no match or the match has no family
  // name.
  if (!match) return Name;
  const std::string family = FamilyOf(match);
  FcPatternDestroy(match);
  return family.empty() ? Name : QString::fromStdString(family).toStdU16String();
}

const std::vector<std::u16string>& SystemFallbackFamilies() {
  // Built on the first call and kept for the life of the process, so fonts installed later do not
  // appear. Initialisation of a local static is thread-safe.
  static const std::vector<std::u16string> families = [] {
    std::vector<std::u16string> out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimmed: only the fonts that add characters the ones before them lack.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    for (int i = 0; set && i < set->nfont; ++i) {
      const std::u16string family = QString::fromStdString(FamilyOf(set->fonts[i])).toStdU16String();
      // Several styles of one family are separate fonts in the set, so repeats are dropped while
      // the order of preference stays.
      if (!family.empty() && std::find(out.begin(), out.end(), family) == out.end()) out.push_back(family);
    }
    if (set) FcFontSetDestroy(set);
    return out;
  }();
  return families;
}

// The leading and trailing edge of every character of a run: a cluster's
// width is shared evenly by its characters in logical order. Linear apart
// from one sort, so a run of many marks costs no more than its length.
void AllCharEdges(int32_t Chars, int32_t Glyphs, const uint16_t* Clusters, const int32_t* Advances, bool RTL,
                  std::vector<int32_t>& Leading, std::vector<int32_t>& Trailing) {
  // x[g] is the left edge of glyph g and the extra last entry is the right edge of the run:
  // advances 10 and 6 give 0, 10, 16.
  std::vector<int32_t> x(static_cast<size_t>(Glyphs) + 1, 0);
  for (int32_t g = 0; g < Glyphs; ++g) x[g + 1] = x[g] + Advances[g];
  const std::vector<int32_t> ends = ClusterEnds(Chars, Glyphs, Clusters);
  std::vector<int32_t> members(static_cast<size_t>(Glyphs) + 1, 0), seen(static_cast<size_t>(Glyphs) + 1, 0);
  // Clamping sends a cluster index beyond the glyphs to the extra entry, which has no width. Each
  // character counts itself here, so the divisor n below is at least 1.
  for (int32_t c = 0; c < Chars; ++c) ++members[std::min<int32_t>(Clusters[c], Glyphs)];
  Leading.assign(static_cast<size_t>(Chars), 0);
  Trailing.assign(static_cast<size_t>(Chars), 0);
  for (int32_t c = 0; c < Chars; ++c) {
    const int32_t g0 = std::min<int32_t>(Clusters[c], Glyphs), g1 = std::max(ends[c], g0);
    const int32_t left = x[g0], width = x[g1] - x[g0], n = members[g0], k = seen[g0]++;
    // Multiplying before dividing makes neighbours meet exactly and the last one reach the full
    // width. Three characters sharing 10 pixels get the edges 0, 3, 6 and 10.
    const int32_t a = width * k / n, b = width * (k + 1) / n;
    // Right-to-left characters are laid from the cluster's right edge, so in that example the
    // first one leads at 10 and trails at 7.
    Leading[c] = RTL ? left + width - a : left + a;
    Trailing[c] = RTL ? left + width - b : left + b;
  }
}

// Looks at a single UTF-16 unit, so the halves of a surrogate pair are looked up separately.
// Unknown, common and inherited all come back as 0.
uint8_t ItemScriptOf(char16_t C) {
  const uint8_t s = UnicodeScriptTable()[C];
  return IsNeutralScript(s) ? 0 : s;
}

// Gives the word ScriptItemize stores for a left-to-right item of this script; 0 becomes the
// common script.
uint16_t ItemWord(uint8_t Script) { return static_cast<uint16_t>(Script == 0 ? kScriptCommon : Script); }

// A cheap test for whether a left-to-right paragraph can do without the bidi algorithm. One
// character that could raise a level, or a block separator, makes it false.
bool StaysLeftToRight(std::u16string_view Text) {
  const size_t n = Text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = Text[i];
    // Letters and marks of the Latin, Greek and Cyrillic blocks, and ASCII
    // other than the separators: never a class that raises a level.
    if (c < 0x0590 && c != 0x1C && c != 0x1D && c != 0x1E && c != 0x0A && c != 0x0D && c != 0x85) continue;
    // Joins a valid pair and steps over its second half: D83D DE00 becomes 1F600. A lone surrogate
    // is classified as it is.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[++i] - 0xDC00);
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_POP_DIRECTIONAL_FORMAT:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_POP_DIRECTIONAL_ISOLATE:
      case U_BLOCK_SEPARATOR:
        return false;
      // The remaining classes, such as European digits, punctuation and spaces, stay at level 0
      // when nothing right-to-left is around them.
      default:
        break;
    }
  }
  return true;
}

void ScriptItemize(std::u16string_view Text, bool RightToLeft, std::vector<TScriptItem>& Items) {
  Items.clear();
  const int32_t n = static_cast<int32_t>(Text.size());
  // Filled with the paragraph's level first, so if ICU fails the text is still itemized, as if it
  // ran in one direction.
  std::vector<UBiDiLevel> levels(static_cast<size_t>(n), RightToLeft ? 1 : 0);
  if (n > 0) {
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(n, 0, &err);
    if (U_SUCCESS(err)) ubidi_setPara(bidi, Text.data(), n, RightToLeft ? 1 : 0, nullptr, &err);
    if (U_SUCCESS(err)) {
      const UBiDiLevel* l = ubidi_getLevels(bidi, &err);
      // The level array belongs to the bidi object, so it is copied before that is closed.
      if (U_SUCCESS(err) && l) std::copy(l, l + n, levels.begin());
    }
    if (bidi) ubidi_close(bidi);
  }
  const auto& scripts = UnicodeScriptTable();
  int32_t start = 0;
  while (start < n) {
    uint8_t script = 0;
    int32_t end = start;
    // A level change or a second real script ends the item. Neutral characters join the item they
    // are in, and leading ones take the script that follows: "ab, где" gives items at 0 and 4. The
    // first character never breaks the loop, so each pass advances.
    for (; end < n; ++end) {
      if (levels[end] != levels[start]) break;
      uint8_t s = scripts[Text[end]];
      if (IsNeutralScript(s)) continue;
      if (script == 0)
        script = s;
      else if (s != script)
        break;
    }
    TScriptItem item;
    item.iCharPos = start;
    item.a.BidiLevel = levels[start];
    item.a.Word = static_cast<uint16_t>(script == 0 ? kScriptCommon : script);
    if (levels[start] & 1) item.a.Word |= TScriptAnalysis::kRTL;
    Items.push_back(item);
    start = end;
  }
  // A closing entry at the text length, so an item's end is the next entry's iCharPos. Empty text
  // yields this entry alone.
  TScriptItem last;
  last.iCharPos = n;
  Items.push_back(last);
}

// For each character, the glyph index just past its cluster, found as the next larger cluster
// start. Sorting the starts makes this work whether they rise or fall with the characters.
// Clusters 0, 0, 2 with 3 glyphs give 2, 2, 3.
std::vector<int32_t> ClusterEnds(int32_t Chars, int32_t Glyphs, const uint16_t* Clusters) {
  std::vector<int32_t> starts(Clusters, Clusters + std::max(Chars, 0));
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<int32_t> ends(static_cast<size_t>(std::max(Chars, 0)));
  for (int32_t c = 0; c < Chars; ++c) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), static_cast<int32_t>(Clusters[c]));
    // The highest cluster start has no successor and runs to the last glyph.
    ends[c] = next == starts.end() ? Glyphs : std::min(*next, Glyphs);
  }
  return ends;
}

// LogAttrs needs one entry for each UTF-16 unit. The first loop assigns and so clears old flags;
// the later passes only add to them.
void ScriptBreak(std::u16string_view Text, uint8_t* LogAttrs) {
  const int32_t n = static_cast<int32_t>(Text.size());
  if (n == 0) return;
  for (int32_t i = 0; i < n; ++i) LogAttrs[i] = QChar::isSpace(Text[i]) || Text[i] == u'\t' ? slaWhiteSpace : 0;
  QString s = ToQString(Text);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
  // Position 0 is marked before the finder moves. The finder returns -1 when done, and the
  // boundary at the text's end is skipped because it lies outside the array.
  for (qsizetype p = 0; p >= 0 && p < n; p = graphemes.toNextBoundary()) LogAttrs[p] |= slaCharStop;
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, s);
  for (qsizetype p = 0; p >= 0 && p < n; p = words.toNextBoundary())
    if (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem) LogAttrs[p] |= slaWordStop;
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, s);
  // Starts from the first boundary after 0, since the beginning of the text is not a place to
  // break.
  for (qsizetype p = lines.toNextBoundary(); p > 0 && p < n; p = lines.toNextBoundary()) LogAttrs[p] |= slaSoftBreak;
}

// Takes one level for each run and fills two maps that are each other's inverse. Levels 0, 1, 1, 0
// give 0, 2, 1, 3 in both.
void ScriptLayout(const uint8_t* Levels, int32_t Count, int32_t* VisualToLogical, int32_t* LogicalToVisual) {
  if (Count <= 0) return;
  ubidi_reorderVisual(Levels, Count, VisualToLogical);
  ubidi_reorderLogical(Levels, Count, LogicalToVisual);
}

// Any early return leaves the object without a HarfBuzz font. The size is raised to at least 1 so
// that the scale is never zero or negative.
TShapingFont::TShapingFont(const std::u16string& Name, int32_t PixelSize, uint8_t Style)
    : name_(Name), pixelSize_(std::max(PixelSize, 1)), style_(Style) {
  FcPattern* match = MatchInstalledFont(Name, Style);
  if (!match) return;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) file_ = reinterpret_cast<char*>(file);
  // A font collection holds several faces in one file, and the index selects the matched one.
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) index_ = index;
  family_ = FamilyOf(match);
  FcPatternDestroy(match);
  if (file_.empty()) return;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file_.c_str());
  if (!blob) return;
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index_));
  // HarfBuzz objects are reference-counted: the face keeps the blob and the font keeps the face,
  // so the local references can go at once.
  hb_blob_destroy(blob);
  hbFont_ = hb_font_create(face);
  hb_face_destroy(face);
  // Scaling by the pixel size makes HarfBuzz report advances, offsets and extents in whole pixels
  // instead of font units.
  hb_font_set_scale(hbFont_, pixelSize_, pixelSize_);
  hb_codepoint_t blank = 0;
  if (hb_font_get_nominal_glyph(hbFont_, 0x20, &blank)) blank_ = static_cast<uint16_t>(blank);
  hb_font_extents_t extents{};
  if (hb_font_get_h_extents(hbFont_, &extents)) ascent_ = extents.ascender;
}

TShapingFont::~TShapingFont() {
  if (hbFont_) hb_font_destroy(hbFont_);
}

const QRawFont& TShapingFont::RawFont() {
  // The Qt font is made on first use, under the lock. It is not replaced afterwards, so the
  // returned reference stays usable once the lock is released.
  std::lock_guard lock(rawLock_);
  if (!rawMade_) {
    // The family that was shaped with, so that the glyph numbers are its own.
    QFont font(family_.empty() ? ToQString(name_) : QString::fromStdString(family_));
    font.setPixelSize(pixelSize_);
    font.setBold((style_ & 1) != 0);
    font.setItalic((style_ & 2) != 0);
    // With merging on, Qt could take glyphs from another font, whose glyph numbers differ from
    // those shaped.
    font.setStyleStrategy(QFont::NoFontMerging);
    raw_ = QRawFont::fromFont(font);
    rawMade_ = true;
  }
  return raw_;
}

// Shapes Length units of Text from From on. The output is emptied first, so a false result leaves
// no glyphs of an earlier run.
bool ScriptShape(TShapingFont& Font, std::u16string_view Text, int32_t From, int32_t Length,
                 const TScriptAnalysis& Analysis, TShapedRun& Out) {
  Out.Glyphs.clear();
  Out.Clusters.clear();
  Out.Advances.clear();
  Out.Offsets.clear();
  if (!Font.IsValid()) return false;
  hb_buffer_t* buf = hb_buffer_create();
  // The whole text is passed with the range, so HarfBuzz sees the neighbouring characters and
  // letters that join, as in Arabic, take the right form at the run's edges.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(Text.data()), static_cast<int>(Text.size()),
                      static_cast<unsigned>(From), Length);
  hb_buffer_set_direction(buf, (Analysis.BidiLevel & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (Analysis.Script() == 0) hb_buffer_set_script(buf, HB_SCRIPT_UNKNOWN);
  // Fills in only what is still unset, so the direction and an explicitly unknown script are kept.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(Font.HbFont(), buf, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  Out.Glyphs.resize(count);
  Out.Clusters.resize(count);
  Out.Advances.resize(count);
  Out.Offsets.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    Out.Glyphs[i] = static_cast<uint16_t>(info[i].codepoint);
    // One entry for each glyph, holding an index into the whole Text: with From 10 the first
    // character is 10, not 0. The measuring functions take the reverse, a glyph index for each
    // character.
    Out.Clusters[i] = info[i].cluster;
    Out.Advances[i] = pos[i].x_advance;
    Out.Offsets[i] = {pos[i].x_offset, pos[i].y_offset};
  }
  hb_buffer_destroy(buf);
  return true;
}

int32_t ScriptCPtoX(int32_t CP, bool Trailing, int32_t Chars, int32_t Glyphs, const uint16_t* Clusters,
                    const int32_t* Advances, bool RTL) {
  int32_t width = 0;
  for (int32_t g = 0; g < Glyphs; ++g) width += Advances[g];
  // Positions outside the run give its logical end or, below zero, its logical start. In a
  // right-to-left run these are the left and right edge.
  if (Chars <= 0 || CP >= Chars) return RTL ? 0 : width;
  if (CP < 0) return RTL ? width : 0;
  std::vector<int32_t> leading, trailing;
  AllCharEdges(Chars, Glyphs, Clusters, Advances, RTL, leading, trailing);
  return Trailing ? trailing[CP] : leading[CP];
}

void ScriptXtoCP(int32_t X, int32_t Chars, int32_t Glyphs, const uint16_t* Clusters, const int32_t* Advances,
                 bool RTL, int32_t& CP, int32_t& Trailing) {
  int32_t width = 0;
  for (int32_t g = 0; g < Glyphs; ++g) width += Advances[g];
  // Before and after are meant in reading order, so a right-to-left run begins at its right edge.
  const bool before = RTL ? X > width : X < 0;
  const bool after = RTL ? X < 0 : X > width;
  if (Chars <= 0 || before) {
    // A hit before the run is reported as the trailing edge of character -1, and one after it as
    // the leading edge of character Chars.
    CP = -1;
    Trailing = 1;
    return;
  }
  if (after) {
    CP = Chars;
    Trailing = 0;
    return;
  }
  // A left-to-right character owns [left, right), a right-to-left one
  // (left, right], so that each character's leading edge hits it.
  std::vector<int32_t> leadingEdges, trailingEdges;
  AllCharEdges(Chars, Glyphs, Clusters, Advances, RTL, leadingEdges, trailingEdges);
  for (int32_t c = 0; c < Chars; ++c) {
    const int32_t leading = leadingEdges[c], trailing = trailingEdges[c];
    if (leading == trailing) continue;  // a character sharing no width of its cluster
    const int32_t lo = std::min(leading, trailing), hi = std::max(leading, trailing);
    const bool inside = RTL ? (X > lo && X <= hi) : (X >= lo && X < hi);
    if (!inside) continue;
    CP = c;
    // Past the middle counts as trailing, and doubling avoids halving an odd width. In a
    // left-to-right character from 0 to 10, X 5 is leading and X 6 trailing.
    Trailing = 2 * std::abs(X - leading) > hi - lo ? 1 : 0;
    return;
  }
  // On the far edge of the run: the last character, trailing.
  CP = Chars - 1;
  Trailing = 1;
}

void ScriptTextOut(QPainter& Painter, TShapingFont& Font, int32_t X, int32_t Y, int32_t Ascent,
                   const QRect& Clip, const uint16_t* Glyphs, const int32_t* Advances,
                   const TGlyphOffset* Offsets, int32_t Count) {
  if (Count <= 0 || !Font.RawFont().isValid()) return;
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(Count);
  positions.reserve(Count);
  double pen = 0;
  for (int32_t i = 0; i < Count; ++i) {
    indexes.append(Glyphs[i]);
    // Offsets shift a glyph without moving the pen. HarfBuzz measures upwards and Qt downwards,
    // hence the minus sign.
    positions.append(QPointF(pen + Offsets[i].du, -Offsets[i].dv));
    pen += Advances[i];
  }
  QGlyphRun run;
  run.setRawFont(Font.RawFont());
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  Painter.save();
  // Narrows the painter's present clip instead of replacing it, and restore brings the old one
  // back.
  Painter.setClipRect(Clip, Qt::IntersectClip);
  // Y is the top of the line, while Qt places glyphs on the baseline, Ascent pixels lower.
  Painter.drawGlyphRun(QPointF(X, Y + Ascent), run);
  Painter.restore();
}

}  // namespace vtq
