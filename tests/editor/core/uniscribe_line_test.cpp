// Shaped lines: runs, restyling, fallback fonts, visual order and geometry,
// the queries of the caret keys and word wrap, the cache's slots and drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <memory>
#include <numeric>
#include <thread>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "editor/core/uniscribe_line_qt.h"
#include "support/picture_compare.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

constexpr EncodingId kUtf8 = 1, kUtf16 = 6, kWindows1252 = 10;
// The order matters: a run's Font is an index into this list, where 0 is the main font and later
// entries are fallbacks.
const std::vector<std::u16string> kFonts = {u"DejaVu Sans", u"Noto Sans CJK SC"};
const std::u16string kArabic = u"\u0645\u0631\u062D\u0628\u0627";  // a five-letter word
const std::u16string kCJK = u"\u4E2D\u6587";

class UniscribeLineTest : public test::QtApplicationTest {
 protected:
  // A new cache for each test, so that neither slots nor remembered fallback fonts carry over. The
  // second argument is the paragraph direction, true for right to left.
  void SetUp() override { cache = std::make_unique<TUniscribeLineCache>(kFonts, false, 0, 16); }

  // Line LineNumber made of the whole buffer Data.
  TUniscribeLine* Itemize(TKVEditorData& Data, int32_t LineNumber = -1, const TUniscribeLineStyles* Styles = nullptr) {
    // The caller holds the returned line and has to give it back with ReleaseLine.
    return cache->ItemizeLine(LineNumber, Data, 0, Data.Size, Styles, false);
  }
  TUniscribeLine* Itemize(const std::u16string& Text, int32_t LineNumber = -1,
                          const TUniscribeLineStyles* Styles = nullptr) {
    // Kept in the fixture because the line's queries read the buffer again later. The next call
    // frees it, so *data belongs to the latest line only.
    data = std::make_unique<TKVEditorDataUnicodeString>(Text);
    return Itemize(*data, LineNumber, Styles);
  }

  std::unique_ptr<TUniscribeLineCache> cache;
  std::unique_ptr<TKVEditorData> data;
};

// Count and Chars differ where a run has combining marks, which add to Chars only, and for a tab,
// whose Count is -1.
struct RunShape {
  uint8_t Kind;
  int32_t Count;
  int32_t Chars;
};

std::vector<RunShape> Shapes(const TUniscribeLine& L) {
  std::vector<RunShape> out;
  for (int32_t r = 0; r < L.Count; ++r) out.push_back({L.Runs[r].Kind, L.Runs[r].Count, L.RunChars(r)});
  return out;
}

// Needed to compare whole vectors of shapes. PrintTo below is found by GoogleTest and makes a
// mismatch readable.
bool operator==(const RunShape& a, const RunShape& b) {
  return a.Kind == b.Kind && a.Count == b.Count && a.Chars == b.Chars;
}
void PrintTo(const RunShape& s, std::ostream* os) {
  *os << "{kind " << int(s.Kind) << ", count " << s.Count << ", chars " << s.Chars << "}";
}

TEST_F(UniscribeLineTest, LinesSplitIntoRunsBySpaceTabBlockAndLength) {
  // Longer than two full runs: 300 letters split into 128, 128 and 44.
  const std::u16string letters300(300, u'x');
  struct Case {
    std::u16string Text;
    std::vector<RunShape> Runs;
  } cases[] = {
      {u"abc def", {{urkTextLTR, 3, 3}, {urkSpaceLTR, 1, 1}, {urkTextLTR, 3, 3}}},
      {u"ab\tcd", {{urkTextLTR, 2, 2}, {urkTabLTR, -1, 1}, {urkTextLTR, 2, 2}}},
      {u"ab\t\tcd", {{urkTextLTR, 2, 2}, {urkTabLTR, -1, 1}, {urkTabLTR, -1, 1}, {urkTextLTR, 2, 2}}},
      {u"a  b", {{urkTextLTR, 1, 1}, {urkSpaceLTR, 2, 2}, {urkTextLTR, 1, 1}}},
      {letters300, {{urkTextLTR, 128, 128}, {urkTextLTR, 128, 128}, {urkTextLTR, 44, 44}}},
      // A block change (Latin-1 Supplement to Greek) splits; a mark joins its base.
      {u"e\u0301\u00E9\u03B1", {{urkTextLTR, 1, 2}, {urkTextLTR, 1, 1}, {urkTextLTR, 1, 1}}},
      {u"ab " + kArabic, {{urkTextLTR, 2, 2}, {urkSpaceLTR, 1, 1}, {urkTextRTL, 5, 5}}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    TUniscribeLine* line = Itemize(c.Text);
    EXPECT_EQ(Shapes(*line), c.Runs) << c.Text.size();
    // Items has one entry more than there are runs. This end marker holds the text length, 7 for
    // "abc def" and 0 for an empty line, so a run's characters can be counted up to the next item.
    EXPECT_EQ(line->Items.back().iCharPos, static_cast<int32_t>(c.Text.size()));
    cache->ReleaseLine(line);
  }
}

TEST_F(UniscribeLineTest, RunLengthsAddUpToTheLineBytesInEveryEncoding) {
  // Characters of different byte lengths: the twelve take 16 bytes in UTF-8 and 24 in UTF-16, so a
  // run length counted in characters would not add up.
  const std::u16string text = u"caf\u00E9 \t\u00E9t\u00E9 x\u0301";
  for (EncodingId enc : {kUtf8, kUtf16, kWindows1252}) {
    auto buffer = TKVEditorDataBuffered::CreateFromString(text, enc);
    TUniscribeLine* line = Itemize(*buffer);
    int32_t sum = 0;
    for (int32_t r = 0; r < line->Count; ++r) sum += line->Runs[r].Length;
    EXPECT_EQ(sum, buffer->Size) << "encoding " << enc;
    int32_t offset = buffer->Size;
    // The end of the line belongs to no run, and the result is then Count, one past the last run.
    EXPECT_EQ(line->RunAtOffset(offset), line->Count);
    // RunAtOffset takes the offset by reference and turns it into the distance from the start of
    // the run found, which is 0 here.
    offset = line->RunOffset(2);
    EXPECT_EQ(line->RunAtOffset(offset), 2);
    EXPECT_EQ(offset, 0);
    cache->ReleaseLine(line);
  }
}

TEST_F(UniscribeLineTest, StyleBoundariesSplitRunsButNotBeforeAMark) {
  // Styles: plain up to 2, bold from 2 (on the mark), italic from 4.
  TUniscribeLineStyles styles = {{0, 0}, {2, 1}, {4, 2}, {6, 0}};
  // The characters are a, e, accent, b, c, d. Bold would begin at 2, on the accent, so it is put
  // off to 3, and the runs have three, one and two characters.
  TUniscribeLine* line = Itemize(u"ae\u0301bcd", -1, &styles);
  ASSERT_EQ(line->Count, 3);
  EXPECT_EQ(line->RunChars(0), 3) << "the mark stays with its base";
  EXPECT_EQ(line->Runs[0].Style, 0);
  EXPECT_EQ(line->Runs[1].Style, 1);
  EXPECT_EQ(line->Runs[2].Style, 2);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, RestylingRefusesWhatNeedsItemizingOrIsShared) {
  TUniscribeLine* line = Itemize(u"abc def", 1);
  ASSERT_GT(line->GlyphCount, 0);
  // The runs of "abc def" begin at 0, 3 and 4. A style change at 1 would need another run, and
  // restyling does not split runs.
  EXPECT_FALSE(line->ApplyStyles({{0, 0}, {1, 1}, {7, 0}})) << "a boundary inside the first run";
  EXPECT_FALSE(line->ApplyStyles({{0, 1}, {3, 0}})) << "no final boundary at the line end";
  EXPECT_TRUE(line->ApplyStyles({{0, 0}, {7, 0}}));
  EXPECT_GT(line->GlyphCount, 0) << "nothing changed";
  EXPECT_TRUE(line->ApplyStyles({{0, 0}, {3, 1}, {7, 0}}));
  // A new style makes the glyphs obsolete, so they are dropped and the line must be shaped again
  // before use. Setting equal styles, as above, keeps them.
  EXPECT_EQ(line->GlyphCount, 0);
  // The boundary at 3 is where the space run begins, so the space and "def" both change.
  EXPECT_EQ(line->Runs[1].Style, 1);
  EXPECT_EQ(line->Runs[2].Style, 1);

  // Lines returns the cached object itself and adds a hold, which has to be released like the one
  // from Itemize.
  TUniscribeLine* second = cache->Lines(1);
  ASSERT_EQ(second, line);
  // Another holder may be using the line's glyphs, so restyling is refused unless the caller is
  // the only one.
  EXPECT_FALSE(line->SetStyleAll(2)) << "held by two";
  EXPECT_EQ(line->Runs[0].Style, 0) << "nothing changed";
  cache->ReleaseLine(second);
  EXPECT_TRUE(line->SetStyleAll(2));
  for (int32_t r = 0; r < line->Count; ++r) EXPECT_EQ(line->Runs[r].Style, 2);
  EXPECT_EQ(line->GlyphCount, 0);
  // Shaping takes the text again from the caller and fills the emptied glyph list.
  cache->ShapeLine(*line, u"abc def");
  EXPECT_GT(line->GlyphCount, 0);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, FallbackFontsAreSearchedOnceAndRemembered) {
  TUniscribeLine* line = Itemize(u"ab" + kCJK);
  ASSERT_EQ(line->Count, 2);
  EXPECT_EQ(line->Runs[0].Font, 0);
  EXPECT_EQ(line->Runs[1].Font, 1) << "the CJK run takes the second font";
  // Only the script key bits count for the lookup, so the rest of the word is masked off.
  const uint16_t han = line->Items[1].a.Word & TScriptAnalysis::kKeyMask;
  EXPECT_EQ(cache->FallbackFont(han, UnicodeBlockOf(kCJK[0])), 1);
  cache->ReleaseLine(line);

  // Sinhala: no font of the list has it.
  const std::u16string sinhala = u"\u0D85\u0D86";
  line = Itemize(sinhala);
  ASSERT_EQ(line->Count, 1);
  EXPECT_EQ(line->Runs[0].Font, 0);
  EXPECT_EQ(line->Items[0].a.Script(), 0) << "shaped as undefined script";
  const uint8_t block = UnicodeBlockOf(sinhala[0]);
  const uint16_t key = UnicodeScriptTable()[sinhala[0]];
  // -2 records that a search was made and no font was found, so the next line with this script and
  // block need not search again.
  EXPECT_EQ(cache->FallbackFont(key, block), -2);
  cache->ReleaseLine(line);
  line = Itemize(sinhala);
  EXPECT_EQ(line->Items[0].a.Script(), 0) << "the next line skips the search";
  // Text without a matching font still gets glyphs from the main font, so it keeps a width and a
  // place in the line.
  EXPECT_GT(line->GlyphCount, 0);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, VisualOrderFollowsTheParagraphDirection) {
  const std::u16string text = u"ab " + kArabic + u" cd";
  for (bool rtl : {false, true}) {
    // Changes the direction of an existing cache. The line of the previous round has been released
    // by then.
    cache->Reset(kFonts, rtl, 0);
    TUniscribeLine* line = Itemize(text);
    ASSERT_EQ(line->Count, 5);
    // Only the first Count entries are compared, as just these belong to the line.
    std::vector<int32_t> order(line->VisualToLogical.begin(), line->VisualToLogical.begin() + line->Count);
    if (rtl)
      EXPECT_EQ(order, (std::vector<int32_t>{4, 3, 2, 1, 0}));
    else
      EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // The two maps must be inverse to each other, since callers go back and forth between screen
    // order and text order.
    for (int32_t v = 0; v < line->Count; ++v) EXPECT_EQ(line->LogicalToVisual[line->VisualToLogical[v]], v);
    EXPECT_EQ(line->Runs[2].Kind, urkTextRTL);
    int32_t left = 0, right = 0;
    // The result tells the direction of the run, not success. The bounds come back with left below
    // right in either direction.
    EXPECT_TRUE(line->CharBounds(line->LogicalToVisual[2], 0, left, right)) << "right-to-left glyph order";
    EXPECT_LT(left, right);
    left = right = 0;
    EXPECT_FALSE(line->CharBounds(line->LogicalToVisual[0], 0, left, right));
    cache->ReleaseLine(line);
  }
}

TEST_F(UniscribeLineTest, HitTestingGivesBackEveryCaretStop) {
  const std::u16string text = u"xe\u0301 " + kArabic + u" \u4E2D";
  TUniscribeLine* line = Itemize(text);
  int32_t stops = 0;
  for (int32_t v = 0; v < line->Count; ++v) {
    // CharBounds and XToCP take the visual position of a run, while Runs and Items are indexed in
    // text order, so both numbers are needed.
    const int32_t r = line->VisualToLogical[v];
    // The two text kinds come first in the enumeration, so this skips space and tab runs.
    if (line->Runs[r].Kind > urkTextRTL) continue;
    for (int32_t c = 0; c < line->RunChars(r); ++c) {
      // An accent is no caret stop, so a hit can't lead back to it. LogAttrs is indexed from the
      // start of the line, hence the run's iCharPos.
      if (!(line->LogAttrs[line->Items[r].iCharPos + c] & slaCharStop)) continue;
      int32_t left = 0, right = 0;
      const bool rtl = line->CharBounds(v, c, left, right);
      // The leading edge is where the caret stands before the character: on the right in a
      // right-to-left run.
      const int32_t leading = rtl ? right : left;
      // Values that no correct answer gives, so an output left unwritten shows up as a failure.
      int32_t cp = -9, trailing = -9, chars = 0;
      line->XToCP(v, leading, cp, trailing, chars);
      EXPECT_EQ(cp, c) << "run " << r << " char " << c;
      EXPECT_EQ(trailing, 0);
      EXPECT_EQ(chars, line->RunChars(r));
      ++stops;
    }
  }
  EXPECT_EQ(stops, 1 + 1 + 5 + 1) << "x, e with its accent, five Arabic letters, one ideograph";
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, PartWidthsOfAPartAndTheRestMakeTheRunWidth) {
  for (const std::u16string& text : {std::u16string(u"abcdef"), kArabic}) {
    TUniscribeLine* line = Itemize(text);
    ASSERT_EQ(line->Count, 1);
    const int32_t chars = line->RunChars(0);
    // Stops one short so that both parts have characters. Six letters are split after 0 to 4, for
    // instance 0..2 and 3..5.
    for (int32_t split = 0; split + 1 < chars; ++split) {
      int32_t before = 0, part = 0, restBefore = 0, rest = 0;
      line->PartWidths(0, 0, split, before, part);
      line->PartWidths(0, split + 1, chars - 1, restBefore, rest);
      // The sum has to be exact: a selection painted in parts would otherwise leave a gap or an
      // overlap at the seam.
      EXPECT_EQ(part + rest, line->Runs[0].Width) << "split " << split;
      EXPECT_GT(part, 0);
    }
    cache->ReleaseLine(line);
  }
}

TEST_F(UniscribeLineTest, RunLookupAtBoundaries) {
  TUniscribeLine* line = Itemize(u"ab cd");  // runs of 2, 1 and 2 UTF-16 characters: 4, 2, 4 bytes
  int32_t offset = 4;
  // Offset 4 lies between "ab" and the space. With false the run beginning there is found, with
  // true the run ending there.
  EXPECT_EQ(line->VisualRunAtOffset(offset, false), 1);
  EXPECT_EQ(offset, 0);
  offset = 4;
  EXPECT_EQ(line->VisualRunAtOffset(offset, true), 0);
  offset = 10;
  EXPECT_EQ(line->RunAtOffset(offset), line->Count);
  // The two runs before it take 4 and 2 bytes.
  EXPECT_EQ(line->VisualRunOffset(2), 6);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, CaretAndWordStops) {
  // With a mask of 0 each caret stop counts. With the letter mask the caret goes by words, and
  // ToWordEnd picks the end of a word instead of the start of the next.
  const TUnicodeCategorySet letters = UnicodeGroupLetter;
  struct Case {
    std::u16string Text;
    TUnicodeCategorySet Mask;
    bool Forward, ToWordEnd;
    int32_t FromChar, ToChar;
  } cases[] = {
      {u"xa\u0301\u0302", 0, false, false, 4, 1},  // back over two marks to the base
      {u"xa\u0301\u0302y", 0, true, false, 1, 4},
      {u"ab, cd", letters, true, true, 0, 2},
      {u"ab, cd", letters, true, false, 0, 4},
      {u"ab, cd", letters, false, false, 6, 4},
      {u"ab, cd", letters, false, false, 4, 0},
  };
  for (const auto& c : cases) {
    TUniscribeLine* line = Itemize(c.Text);
    // The table counts characters and the calls want bytes. In "ab, cd" the next word start is
    // character 4, which is offset 8.
    int32_t offset = 2 * c.FromChar;
    const int32_t end = 2 * static_cast<int32_t>(c.Text.size());
    // The offset is both input and result: the starting point goes in and the stop found comes
    // out.
    const bool moved = c.Forward ? line->NextStop(c.Mask, false, c.ToWordEnd, *data, 0, end, offset)
                                 : line->PrevStop(c.Mask, false, *data, 0, offset);
    EXPECT_TRUE(moved);
    EXPECT_EQ(offset, 2 * c.ToChar) << c.Text.size() << " from " << c.FromChar;
    cache->ReleaseLine(line);
  }
  TUniscribeLine* line = Itemize(u"ab");
  int32_t offset = 0;
  // At either end of the text there is no further stop, and the result is false.
  EXPECT_FALSE(line->PrevStop(0, false, *data, 0, offset));
  offset = 4;
  EXPECT_FALSE(line->NextStop(0, false, false, *data, 0, 4, offset));
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, WrapHelpersNeverBreakBeforeTheLineStart) {
  TUniscribeLine* line = Itemize(u"abc-def ghi");
  // The hyphen does not end a run: "abc-def", the space and "ghi". The third run therefore begins
  // at character 8, offset 16.
  ASSERT_EQ(line->Count, 3);
  int32_t breakAt = -1;
  // Where the screen line begins. A break at this position would leave an empty line, so it does
  // not count.
  PosKVEdit start = data->PosAt(0);
  EXPECT_TRUE(line->LastSoftBreakInRun(0, start, *data, breakAt));
  EXPECT_EQ(breakAt, 2 * 4) << "after the hyphen";
  EXPECT_TRUE(line->LastSoftBreakWithin(0, 10, start, *data, breakAt));
  EXPECT_EQ(breakAt, 2 * 4);
  // Two columns hold only "ab" and the hyphen is the fourth character, so there is no soft break.
  // The caller then falls back to a character stop, as on the next line.
  EXPECT_FALSE(line->LastSoftBreakWithin(0, 2, start, *data, breakAt));
  EXPECT_EQ(line->LastCharStopWithin(0, 2, start, *data), 2 * 2) << "two columns fit before the stop";
  EXPECT_FALSE(line->LastSoftBreakBeforeX(0, 0, start, *data, breakAt)) << "the line's first run";
  // The third run starts with a soft break: it counts there.
  PosKVEdit third = data->PosAt(line->RunOffset(2));
  // Cleared so that the 8 found before can't pass for a new result.
  breakAt = -1;
  EXPECT_TRUE(line->LastSoftBreakInRun(2, third, *data, breakAt));
  EXPECT_EQ(breakAt, 2 * 8);
  EXPECT_TRUE(line->LastSoftBreakBeforeX(2, 0, third, *data, breakAt));
  EXPECT_EQ(breakAt, 2 * 8);
  EXPECT_EQ(line->LastCharStopBeforeX(2, 0, third, *data), 2 * 8);
  // Nothing fits into a width of 0, yet the stop is after the first character, so wrapping moves
  // on by at least one character.
  EXPECT_EQ(line->LastCharStopBeforeX(0, 0, start, *data), 2 * 1);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, LigaturesWidenRangesAndEndCaretStops) {
  // "fi" is one ligature glyph; lam-alef too, in a right-to-left run.
  TUniscribeLine* line = Itemize(u"fia \u0644\u0627\u0628 ");
  ASSERT_EQ(line->Count, 4);
  // Three characters but two glyphs, the ligature and the "a".
  EXPECT_EQ(line->RunGlyphs(0), 2);
  int32_t from = 1, to = 1;
  // The range covers only the "i", the second half of the ligature. The bounds are changed in
  // place, and true reports that they were widened.
  EXPECT_TRUE(line->ExtendToClusters(0, from, to));
  EXPECT_EQ(from, 1) << "a left-to-right run keeps its start";
  EXPECT_EQ(to, 2) << "to the end of the ligature";
  from = 0, to = 2;
  // The range 0 to 2 already covers the whole ligature, so nothing changes and the result is
  // false.
  EXPECT_FALSE(line->ExtendToClusters(0, from, to));
  from = 1, to = 1;
  EXPECT_TRUE(line->ExtendToClusters(2, from, to));
  EXPECT_EQ(from, 0) << "back to the start of the right-to-left ligature";
  // The last caret stop of each kind of run.
  int32_t offset = line->RunOffset(2);
  // The offset goes in as the start of the run and comes out as an offset in the line, here 8 plus
  // 4.
  line->LastCaretStopRTL(line->LogicalToVisual[2], offset, *data);
  EXPECT_EQ(offset, line->RunOffset(2) + 2 * 2) << "the beh after lam-alef";
  offset = line->RunOffset(3);
  line->LastCaretStopLTR(line->LogicalToVisual[3], offset, *data);
  EXPECT_EQ(offset, line->RunOffset(3)) << "a right-to-left space run is not for the left-to-right form";
  offset = line->RunOffset(0);
  line->LastCaretStopLTR(line->LogicalToVisual[0], offset, *data);
  // The "a" is the run's third character, so its stop lies two characters in, at offset 4.
  EXPECT_EQ(offset, 2 * 2);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, ColumnsCountBaseCharacters) {
  TUniscribeLine* line = Itemize(u"ae\u0301bc");
  ASSERT_EQ(line->Count, 1);
  EXPECT_EQ(line->Runs[0].Count, 4);
  // The first three characters, six bytes, fill two columns because the accent has none of its
  // own.
  EXPECT_EQ(line->CountColumns(0, *data, 0, 2 * 3, false, false), 2) << "a and e with its accent";
  EXPECT_EQ(line->CountColumns(0, *data, 0, 2 * 3, true, true), 2) << "b and c";
  int32_t offset = 0, column = 0;
  // Steps by characters and counts columns on the way: three characters lead to offset 6 but only
  // to column 2.
  line->StepColumns(0, 3, *data, offset, column, false, false);
  EXPECT_EQ(offset, 6);
  EXPECT_EQ(column, 2);
  offset = 0;
  column = 0;
  line->ColumnToStop(0, 2, column, offset, *data, false, false, false, true);
  EXPECT_EQ(column, 2);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, SlotsHoldOneLineNumberEach) {
  TUniscribeLine* high = Itemize(u"x", 4100);
  // Line numbers share slots modulo 4,096, so 4,100 and 4 meet in slot 4. The lookup compares the
  // line number too and doesn't return the wrong line.
  EXPECT_EQ(cache->Lines(4), nullptr) << "slot 4 holds line 4,100";
  TUniscribeLine* again = cache->Lines(4100);
  EXPECT_EQ(again, high);
  // One hold from Itemize and one from Lines, so two releases are due.
  EXPECT_EQ(high->RefCount, 2);
  // A held line in the slot: line 4 gets a line of its own, not cached.
  TUniscribeLine* four = Itemize(u"y", 4);
  // -2 marks a line that is in no slot. It lives only as long as somebody holds it.
  EXPECT_EQ(four->LineIndex, -2);
  cache->ReleaseLine(four);
  cache->ReleaseLine(again);
  cache->ReleaseLine(high);
  // Invalid and unheld: reused.
  cache->InvalidateLines(4100, 4100, 0);
  // -1 marks an object that stays in its slot without valid content, which is possible because
  // nobody holds it any more.
  EXPECT_EQ(high->LineIndex, -1);
  four = Itemize(u"y", 4);
  EXPECT_EQ(four, high) << "the invalid line object is reused";
  EXPECT_EQ(four->LineIndex, 4);
  cache->ReleaseLine(four);
}

TEST_F(UniscribeLineTest, InvalidLinesStillHeldAreFreedByTheirLastHolder) {
  TUniscribeLine* held = Itemize(u"x", 7);
  cache->InvalidateLines(7, 7, 0);
  TUniscribeLine* fresh = Itemize(u"y", 7);
  // The old object can't be refilled while it is held, so the new line gets its own object and the
  // old one leaves the slot.
  EXPECT_NE(fresh, held);
  EXPECT_EQ(held->LineIndex, -2);
  cache->ReleaseLine(held);  // freed here (the sanitizer sees a leak or a double free otherwise)
  cache->ReleaseLine(fresh);
  TUniscribeLine* kept = Itemize(u"z", 9);
  cache->InvalidateAll();
  EXPECT_EQ(kept->LineIndex, -2) << "a held line leaves its slot";
  // PeekLine adds no hold, unlike Lines, so its result must not be released.
  EXPECT_EQ(cache->PeekLine(7), nullptr);
  TUniscribeLine* nine = Itemize(u"w", 9);
  EXPECT_NE(nine, kept);
  cache->ReleaseLine(kept);
  cache->ReleaseLine(nine);
}

TEST_F(UniscribeLineTest, EditsMoveLaterLinesToTheirNewSlots) {
  // With base 4,090 the lines run from 4,095 to 4,104 and cross the point where the slots start
  // again at 0.
  for (int32_t base : {0, 4090}) {
    cache->InvalidateAll();
    // Released at once: a valid line stays in its slot without a holder.
    for (int32_t l = base + 5; l <= base + 14; ++l) cache->ReleaseLine(Itemize(u"line", l));
    cache->InvalidateLines(base + 10, base + 10, 2);  // two lines inserted after line 10
    for (int32_t l = base + 5; l <= base + 9; ++l) EXPECT_NE(cache->PeekLine(l), nullptr) << l;
    EXPECT_EQ(cache->PeekLine(base + 10), nullptr) << "changed";
    for (int32_t l = base + 13; l <= base + 16; ++l) {
      TUniscribeLine* moved = cache->PeekLine(l);
      ASSERT_NE(moved, nullptr) << l;
      EXPECT_EQ(moved->LineIndex, l);
    }
    // The highest cached line number has to move along with the lines, up by two here and down
    // again below.
    EXPECT_EQ(cache->MaxLine, base + 16);
    cache->InvalidateLines(base + 10, base + 10, -2);  // and deleted again
    for (int32_t l = base + 11; l <= base + 14; ++l) EXPECT_NE(cache->PeekLine(l), nullptr) << l;
    for (int32_t l = base + 5; l <= base + 9; ++l) EXPECT_NE(cache->PeekLine(l), nullptr) << l;
    // The lines moved back to 11 to 14, and their former places must not answer any more.
    EXPECT_EQ(cache->PeekLine(base + 15), nullptr);
    EXPECT_EQ(cache->MaxLine, base + 14);
  }
}

TEST_F(UniscribeLineTest, AMovedLineNeverOverwritesOneThatStays) {
  // Past 4,096 lines a move can wrap onto the slot of a line that stays.
  TUniscribeLine* stays = Itemize(u"three", 3);
  cache->ReleaseLine(stays);
  // 4,097 less 4,096 is slot 1, and the held line below goes to slot 2.
  cache->ReleaseLine(Itemize(u"far", 4097));  // slot 1
  TUniscribeLine* held = Itemize(u"held", 4098);  // slot 2, still held
  cache->InvalidateLines(10, 10, 2);  // 4,097 would go to slot 3, 4,098 to slot 4
  EXPECT_EQ(cache->PeekLine(3), stays);
  EXPECT_EQ(stays->LineIndex, 3);
  EXPECT_EQ(cache->PeekLine(4099), nullptr) << "released instead";
  EXPECT_EQ(cache->PeekLine(4100), held);
  // A holder does not stop the move: slot 4 is free, and the held object gets its new number in
  // place.
  EXPECT_EQ(held->LineIndex, 4100);
  cache->ReleaseLine(held);
}

TEST_F(UniscribeLineTest, LinesWithManyGlyphsAreNotKept) {
  TUniscribeLine* small = Itemize(u"short", 1);
  TUniscribeLine* big = Itemize(std::u16string(600, u'm'), 2);
  // Makes sure that the text really goes past the 512 glyphs up to which a line object is kept.
  ASSERT_GT(big->Glyphs.size(), 512u);
  cache->ReleaseAndInvalidate(small);
  // The object may be freed by this call, so big is not read again and only its slot is checked.
  cache->ReleaseAndInvalidate(big);
  EXPECT_EQ(small->LineIndex, -1) << "kept for reuse";
  EXPECT_EQ(cache->PeekLine(2), nullptr);
  EXPECT_EQ(Itemize(u"x", 1), small);
  cache->ReleaseLine(small);
}

TEST_F(UniscribeLineTest, DrawingOutsideTheClipLeavesTheCanvasAlone) {
  TUniscribeLine* line = Itemize(u"ab " + kArabic);
  QImage image(200, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  // A separate copy of the pixels, so painting on the image can't change it.
  const QImage blank = image.copy();
  {
    // The inner block ends the painter before the image is compared.
    QPainter painter(&image);
    cache->BeginPaint(&painter, QRect(0, 0, 100, 20));
    // The run's rectangle begins at y 25, below the clip that ends at 20, so not one pixel may
    // change.
    cache->DrawRun(*line, 0, QRect(0, 25, 50, 15), clBlack);
    cache->EndPaint();
  }
  EXPECT_EQ(image, blank);
  {
    QPainter painter(&image);
    cache->BeginPaint(&painter, QRect(0, 0, 200, 40));
    // The counterpart: inside the clip the same run must leave a mark, or the check above would
    // pass for a cache that draws nothing.
    cache->DrawRun(*line, 0, QRect(0, 0, line->Runs[0].Width, 20), clBlack);
    cache->EndPaint();
  }
  EXPECT_NE(image, blank);
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, MixedLineDrawnRunByRunWithAColouredPart) {
  const std::u16string text = u"ab " + kArabic + u" " + kCJK + u" cd";
  TUniscribeLine* line = Itemize(text);
  QImage image(200, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    cache->BeginPaint(&painter, image.rect());
    int32_t x = 4;
    // Goes through the runs in screen order and adds up x, so each run begins where its left
    // neighbour ends.
    for (int32_t v = 0; v < line->Count; ++v) {
      const int32_t r = line->VisualToLogical[v];
      // Space runs are given 6 pixels per space by the test itself. That would not do for a tab,
      // whose Count of -1 would move x to the left.
      const int32_t width = line->Runs[r].Kind > urkTextRTL ? 6 * line->Runs[r].Count : line->Runs[r].Width;
      if (line->Runs[r].Kind <= urkTextRTL) {
        cache->DrawRun(*line, r, QRect(x, 2, width, 20), clBlack);
        if (line->Runs[r].Kind == urkTextRTL) {  // the Arabic word's second and third letters in red
          int32_t partX = x, partWidth = 0;
          // 1 and 2 are the first and last character of the part. partX goes in as the left edge
          // of the run and comes out as that of the part.
          cache->DrawRunPart(*line, r, 1, 2, partX, 2, partWidth, 20, clRed);
          // The first letter lies to the right of the red part and the last two to its left, so
          // the part must be strictly inside the word.
          EXPECT_GT(partX, x);
          EXPECT_LT(partX + partWidth, x + width);
        }
      }
      x += width;
    }
    cache->EndPaint();
  }
  test::ExpectPictureLike(image, QStringLiteral(VTQ_SOURCE_DIR "/tests/editor/core/data/shaped_line.png"),
                          QStringLiteral("/tmp/shaped_line.png"));
  cache->ReleaseLine(line);
}

TEST_F(UniscribeLineTest, TwoThreadsShareTheCacheAndItsFallbackFonts) {
  // Each line brings a script and block of its own, so both threads add
  // fallback rows and fonts at the same time.
  const std::u16string texts[] = {u"ab " + kCJK, kArabic + u" x", u"\u0D85\u0D86 y", u"\u05E9\u05DC z",
                                  u"\u0391\u0392 w", u"\u0410\u0411 v", u"\u3042\u3044 u", u"\u0E01\u0E02 t"};
  std::vector<std::vector<uint8_t>> fonts[2];
  auto work = [&](int t) {
    // Each thread owns its buffers and doesn't use the fixture's Itemize, whose data member both
    // threads would replace.
    std::vector<std::unique_ptr<TKVEditorData>> buffers;
    for (int i = 0; i < 64; ++i) {
      buffers.push_back(std::make_unique<TKVEditorDataUnicodeString>(texts[i % 8]));
      // Both threads ask for the same 64 line numbers with the same texts, so they meet in the
      // same slots.
      TUniscribeLine* line = cache->ItemizeLine(i, *buffers.back(), 0, buffers.back()->Size, nullptr, false);
      std::vector<uint8_t> used;
      for (int32_t r = 0; r < line->Count; ++r) used.push_back(line->Runs[r].Font);
      fonts[t].push_back(used);
      // The other thread may have replaced the line in the meantime, so Lines can return nullptr
      // here.
      if (TUniscribeLine* again = cache->Lines(i)) cache->ReleaseLine(again);
      cache->ReleaseLine(line);
    }
  };
  std::thread a(work, 0), b(work, 1);
  // Both threads must be done before their results are read and before the fixture frees the
  // cache.
  a.join();
  b.join();
  // The fonts found must not depend on which thread searched first.
  EXPECT_EQ(fonts[0], fonts[1]);
  // "ab", the space and the two ideographs: only the last run uses the second font.
  EXPECT_EQ(fonts[0][0], (std::vector<uint8_t>{0, 0, 1}));
}

TEST_F(UniscribeLineTest, ABaseWithTwentyThousandMarksStaysOneRunAndStaysCheap) {
  const std::u16string text = u"a" + std::u16string(20000, u'\u0301') + u"b";
  TUniscribeLine* line = Itemize(text);
  // The limit of 128 characters gives way here, since marks can't be parted from their base. Count
  // is 2, for "a" and "b".
  ASSERT_EQ(line->Count, 1);
  EXPECT_EQ(line->Runs[0].Count, 2);
  int32_t cp = 0, trailing = 0, chars = 0;
  line->XToCP(0, line->Runs[0].Width - 1, cp, trailing, chars);
  // The last pixel belongs to "b", which comes after one base and 20,000 marks.
  EXPECT_EQ(cp, 20001);
  int32_t offset = 2 * 20001;
  EXPECT_TRUE(line->PrevStop(0, false, *data, 0, offset));
  EXPECT_EQ(offset, 0) << "the marks are no caret stops";
  int32_t before = 0, inside = 0;
  // Characters 0 to 20,000 are the "a" with its marks, so nothing of the run lies before the part.
  line->PartWidths(0, 0, 20000, before, inside);
  EXPECT_EQ(before, 0);
  EXPECT_GT(inside, 0);
  cache->ReleaseLine(line);
}

// hb-shape's output for the same font file, size and direction: glyph ids,
// advances, offsets and the cluster map of every text run.
struct OracleGlyph {
  uint16_t Glyph;
  uint32_t Cluster;
  int32_t Advance, Du, Dv;
};

QString RunTool(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  // A tool that is missing, takes longer than 20 seconds or exits with an error gives an empty
  // string, which the callers treat as "no output".
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

std::vector<OracleGlyph> HbShape(const TShapingFont& Font, std::u16string_view Chars, bool RTL) {
  QStringList codes;
  // One code of four hexadecimal digits for each UTF-16 unit, so "a" becomes U+0061. This suits
  // the test's lines, which have no surrogate pairs.
  for (char16_t c : Chars) codes << QString("U+%1").arg(static_cast<int>(c), 4, 16, QChar('0'));
  // The size has to equal the 16 given to the cache in SetUp, or the advances differ. Glyph names
  // are turned off because the pattern below reads numbers.
  const QString out = RunTool("hb-shape", {"--font-size=16", "--no-glyph-names", "--face-index=" + QString::number(Font.FaceIndex()),
                                           RTL ? "--direction=rtl" : "--direction=ltr", "--unicodes=" + codes.join(','),
                                           QString::fromStdString(Font.FileName())});
  std::vector<OracleGlyph> glyphs;
  // Matches glyph=cluster, an optional @x,y offset and +advance. "36=0+10" is glyph 36 of cluster
  // 0 with advance 10, and its missing offsets convert to 0.
  static const QRegularExpression glyph(R"((\d+)=(\d+)(?:@(-?\d+),(-?\d+))?\+(-?\d+))");
  for (auto it = glyph.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    glyphs.push_back({static_cast<uint16_t>(m.captured(1).toUInt()), m.captured(2).toUInt(), m.captured(5).toInt(),
                      m.captured(3).toInt(), m.captured(4).toInt()});
  }
  return glyphs;
}

TEST_F(UniscribeLineTest, TextRunsShapeAsHarfBuzzsOwnToolDoes) {
  if (RunTool("hb-shape", {"--version"}).isEmpty()) GTEST_SKIP() << "hb-shape is not installed";
  const std::u16string lines[] = {u"Hello, world", u"ab " + kArabic + u" cd", u"x" + kCJK + u"y",
                                  u"e\u0301 fi \u05E9\u05DC\u05D5\u05DD"};
  int32_t runs = 0;
  for (const auto& text : lines) {
    TUniscribeLine* line = Itemize(text);
    for (int32_t r = 0; r < line->Count; ++r) {
      // Space and tab runs are left out, as only text runs are compared with the tool.
      if (line->Runs[r].Kind > urkTextRTL) continue;
      const int32_t from = line->Items[r].iCharPos, chars = line->RunChars(r);
      const TShapingFont& font = cache->ShapingFont(line->Runs[r].Style, line->Runs[r].Font);
      ASSERT_FALSE(font.FileName().empty());
      // The tool sees only this run's characters, so its cluster numbers start at 0 in each run.
      const auto expected = HbShape(font, std::u16string_view(text).substr(from, chars), line->RunIsRTL(r));
      // Also catches a failed call of the tool, which gives no glyphs. The loop below relies on
      // equal counts for its indexes.
      ASSERT_EQ(static_cast<int32_t>(expected.size()), line->RunGlyphs(r)) << "line " << runs << " run " << r;
      const int32_t first = line->RunFirstGlyph(r);
      std::vector<int32_t> clusterGlyph(static_cast<size_t>(chars), -1);
      for (size_t g = 0; g < expected.size(); ++g) {
        EXPECT_EQ(line->Glyphs[first + g], expected[g].Glyph);
        EXPECT_EQ(line->Advances[first + g], expected[g].Advance);
        EXPECT_EQ(line->Offsets[first + g].du, expected[g].Du);
        EXPECT_EQ(line->Offsets[first + g].dv, expected[g].Dv);
        // Keeps the first glyph of a cluster when several belong to it, as with a base and a
        // separate mark.
        if (clusterGlyph[expected[g].Cluster] < 0) clusterGlyph[expected[g].Cluster] = static_cast<int32_t>(g);
      }
      for (int32_t c = 0; c < chars; ++c) {
        // A character inside a ligature has no cluster number of its own and takes the glyph of
        // the one before: the "i" of "fi" takes that of the "f". Character 0 has one, because
        // HarfBuzz numbers a cluster by its lowest character.
        if (clusterGlyph[c] < 0) clusterGlyph[c] = clusterGlyph[c - 1];
        EXPECT_EQ(line->LogClusters[from + c], clusterGlyph[c]) << "char " << c;
      }
      ++runs;
    }
    cache->ReleaseLine(line);
  }
  // Keeps the test from passing when the loops compared hardly anything.
  EXPECT_GE(runs, 9);
}

}  // namespace
}  // namespace vtq
