// Line painting: pieces and their places, the dirty lines, empty areas,
// printed pages, page breaks, line-break marks, overhanging italic text,
// cells, rectangular selections beyond short lines, the search range, the
// scroll extent and the gutter.
#include <QPainter>
#include <tuple>
#include <vector>

#include "painting_fixture.h"

namespace vtq::test {
namespace {

constexpr TColor kWhite = 0xFFFFFF;

// --- Pieces ---

TEST_F(PaintingTest, PiecesStandWhereTheCaretPutsTheirCharacters) {
  MakePainted(u"ab\tcd  ef\nxyz", kUtf8);
  PaintAll();
  const auto texts = View()->TextsAt(RowY(0));
  ASSERT_EQ(texts.size(), 4u);
  const std::vector<std::pair<std::string, int32_t>> expected = {{"ab", 0}, {"cd", 3}, {"  ", 5}, {"ef", 7}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(U8(texts[i].Text), expected[i].first);
    auto p = ed_->CreateCaretPos(expected[i].second, avMain);
    uint8_t direction = 0;
    EXPECT_EQ(texts[i].Box.Left, ed_->CaretRectFromPosition(p.get(), avMain, direction).Left) << expected[i].first;
  }
  // The tab is a fill in the whitespace background (the view colour here) from "ab" to "cd".
  EXPECT_EQ(View()->BackAt(Left() + 40, RowY(0) + 1), kWhite);
  EXPECT_EQ(RowText(1), "xyz");
}

// Measured character by character, drawn piece by piece: East Asian wide
// characters never share a piece with letters, which the font of the wide
// ones would draw wider than they were measured (and the piece's clip cut).
TEST_F(PaintingTest, WideCharactersAndLettersAreDrawnInSeparatePieces) {
  MakePainted(u"围，Vantorique 不会");
  PaintAll();
  std::vector<std::string> texts;
  for (const auto& t : View()->TextsAt(RowY(0))) texts.push_back(U8(t.Text));
  EXPECT_EQ(texts, (std::vector<std::string>{"\u56F4\uFF0C", "Vantorique", " ", "\u4E0D\u4F1A"}));
}

TEST_F(PaintingTest, PlainTabsAndSpacesGetTheWhitespaceColourAlsoWithoutShowSpaces) {
  MakePainted(u"a b\tc", kUtf8);
  const TColor whitespace = RGBColor(250, 240, 200);
  View()->TextMarkColors2[0] = whitespace;
  PaintAll();
  const auto texts = View()->TextsAt(RowY(0));
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(U8(texts[1].Text), " ");
  EXPECT_EQ(texts[1].BackColor, whitespace);
  EXPECT_EQ(texts[0].BackColor, kWhite);
  EXPECT_EQ(View()->BackAt(texts[3].Box.Left - 2, RowY(0) + 1), whitespace);  // the tab
}

TEST_F(PaintingTest, MarksTakeNoCellAndWideCharactersTwoWithDoubleWidthCells) {
  MakePainted(u"a\u0301b\u4E00\uFF71c");
  ed_->DoubleWidthCells = true;
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  PaintAll();
  const auto texts = View()->TextsAt(RowY(0));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Kind, pkCellsOffset);
  EXPECT_EQ(texts[0].Box.Width(), 6 * ed_->CharWidth);  // a, b, c one cell; the ideograph two; the katakana one
  EXPECT_EQ(texts[0].Extra, ed_->CharWidth);
}

TEST_F(PaintingTest, APieceTakesNoCharacterMoreOnceItHoldsMoreThan128Cells) {
  MakePainted(std::u16string(300, u'x'));
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  view_->resize(4000, 300);
  QCoreApplication::processEvents();
  PaintAll();
  const auto texts = View()->TextsAt(RowY(0));
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0].Text.size(), 129u);
  EXPECT_EQ(texts[1].Box.Left, texts[0].Box.Left + 129 * ed_->CharWidth);
}

// A long line scrolled far to the right starts painting at the walk's point
// before the left edge: what it draws is what the same text draws after a
// short prefix scrolled by as much less (the prefix is 8 columns and 64
// pixels, so tab stops fall alike), in the cell and the proportional layout.
TEST_F(PaintingTest, ALongLineScrolledFarRightIsDrawnAsItsVisiblePartAfterAShortPrefix) {
  const std::u16string prefix = u"abcdefg\t";
  const std::u16string visible =
      u"x\u4E00y\u0301 \U0001F600z\tend\tword \u4E2D\u6587 \u00E9t\u00E9\ttail of the line and more words to "
      u"fill the view";
  auto line = [&](int32_t Prefixes) {
    std::u16string s;
    for (int32_t i = 0; i < Prefixes; ++i) s += prefix;
    return s + visible;
  };
  struct Case {
    const char* name;
    TKVEditorTextLayout layout;
  } cases[] = {{"cells", tlLTRMono}, {"proportional", tlLTR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The calls that paint line 0 with the start of the visible part Back pixels right of the left edge.
    auto paintFrom = [&](int32_t Prefixes, int32_t Back) {
      MakePainted(line(Prefixes), kUtf8);
      ed_->SetTextLayout(c.layout, false, nullptr);
      QCoreApplication::processEvents();
      auto p = ed_->CreateCaretPos(static_cast<int32_t>(Prefixes * prefix.size()), avMain);
      uint8_t direction = 0;
      const TRect at = ed_->CaretRectFromPosition(p.get(), avMain, direction);
      ed_->HorScroll[avMain] += at.Left - Left() - Back;
      PaintLines(0, 0);
      std::vector<std::tuple<int, int32_t, int32_t, std::string, TColor>> calls;
      for (const TPaintCall& k : View()->Calls)
        if (k.Kind != pkOpen && k.Kind != pkClose)
          calls.emplace_back(k.Kind, k.Box.Left, k.Box.Right, U8(k.Text), k.BackColor);
      return calls;
    };
    const auto reference = paintFrom(10, 3 * 64 + 5);
    const auto drawn = paintFrom(1200, 3 * 64 + 5);  // 9,600 characters before the visible part
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(drawn, reference);
  }
}

// A view whose italic "f" overhangs its cell by 3 pixels.
class TOverhangView : public TRecordingView {
 public:
  TOverhangView() {
    QFont f(QStringLiteral("Vantorique Overhang Test"));
    f.setPixelSize(13);
    f.setItalic(true);
    SetViewFont(f);
    FontMetrics->TrueType = true;
    for (size_t style = 0; style < 4; ++style) {
      if (!FontMetrics->Overhangs[style]) FontMetrics->Overhangs[style] = std::make_unique<TFontMetricsOverhangArray>();
      TFontMetricsArray& w = *FontMetrics->Widths[style];
      TFontMetricsOverhangArray& o = *FontMetrics->Overhangs[style];
      for (uint32_t c = 1; c < 0x10000; ++c) {
        const auto ch = static_cast<char16_t>(c);
        w.Set(ch, ch == u' ' ? 5 : 8);
        o.Set(ch, style >= 2 && ch == u'f' ? 3 : 0);
      }
    }
  }
};

TEST_F(PaintingTest, AnOverhangingItalicPieceIsDrawnOverTheNextPiecesBackground) {
  Make<TKVEditorText, TOverhangView>(u"af b\nff", kUtf8);
  PaintAll();
  const int32_t y = RowY(0);
  const auto& calls = View()->Calls;
  // The space's background starts half the overhang to the right of where "af" ends less its overhang.
  size_t fill = calls.size(), af = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].Kind == pkFill && calls[i].Box.Top == y && calls[i].Box.Left == Left() + 16 - 3 + 1 && fill == calls.size())
      fill = i;
    if (calls[i].Kind == pkText && U8(calls[i].Text) == "af") af = i;
  }
  ASSERT_LT(fill, calls.size());
  ASSERT_LT(af, calls.size());
  EXPECT_LT(fill, af);  // "af" comes after the fill, drawn over it
  EXPECT_EQ(calls[af].BackColor, clNone);
  EXPECT_EQ(calls[af].Box.Left, Left());
  // At the end of the line the overhang counts as width: drawn at once, opaque.
  const auto last = View()->TextsAt(RowY(1));
  ASSERT_EQ(last.size(), 1u);
  EXPECT_NE(last[0].BackColor, clNone);
}

// --- Dirty lines, empty areas, printed pages ---

TEST_F(PaintingTest, InsideAnUpdateRequestsOnlyWidenTheDirtyLines) {
  MakePainted(OneLetterLines(20));
  View()->Calls.clear();
  ed_->BeginUpdate();
  ed_->PaintLines(5, 6, avMain);
  ed_->PaintLines(2, 3, avMain);
  EXPECT_TRUE(View()->Calls.empty());
  EXPECT_EQ(ed_->DirtyFrom[avMain], 2);
  EXPECT_EQ(ed_->DirtyTo[avMain], 6);
  ed_->EndUpdate();
  for (int32_t l = 0; l < 9; ++l) EXPECT_EQ(!View()->TextsAt(RowY(l)).empty(), l >= 2 && l <= 6) << l;
  EXPECT_EQ(ed_->DirtyFrom[avMain], INT32_MAX);
  EXPECT_EQ(ed_->DirtyTo[avMain], -1);
}

TEST_F(PaintingTest, AnEmptyTextOrARectangleBelowTheLastLineIsFilledWithTheViewColour) {
  for (const std::u16string text : {u"", u"a\nb"}) {
    MakePainted(text);
    ed_->SetNumberLines(numLines);
    View()->Calls.clear();
    const TRect client = view_->GetClientRect();
    const TRect r{client.Left, RowY(5), client.Right, RowY(7)};
    ed_->Paint(r, avMain);
    std::vector<TPaintCall> fills = View()->Of(pkFill);
    ASSERT_EQ(fills.size(), 1u) << U8(text);
    EXPECT_EQ(fills[0].Box.Left, client.Left);  // the gutter too
    EXPECT_EQ(fills[0].Box.Bottom, r.Bottom);
    EXPECT_EQ(fills[0].BackColor, kWhite);
    EXPECT_TRUE(View()->TextsAt(RowY(0)).empty());
  }
}

TEST_F(PaintingTest, APrintedPageIsPaintedAsIfItsFirstLineWereTheTopLine) {
  MakePainted(OneLetterLines(10));
  View()->Calls.clear();
  ed_->PaintRange(4, 5, false);
  EXPECT_EQ(ed_->TopLine[avMain], 0);
  EXPECT_EQ(RowText(0), "e");
  EXPECT_EQ(RowText(1), "f");
  EXPECT_TRUE(View()->TextsAt(RowY(2)).empty());
}

// --- Marks ---

TEST_F(PaintingTest, AFormFeedDrawsThePageBreakBetweenItsLinesFromEither) {
  MakePainted(u"a\fb\nc");
  for (auto [first, last] : {std::pair{0, 0}, {1, 1}, {0, 1}}) {
    PaintLines(first, last);
    const auto breaks = View()->Of(pkPageBreak);
    ASSERT_EQ(breaks.size(), first == last ? 1u : 2u) << first << ".." << last;
    for (const TPaintCall& b : breaks) EXPECT_EQ(b.Box.Top, RowY(1));
  }
  PaintLines(2, 2);
  EXPECT_TRUE(View()->Of(pkPageBreak).empty());
}

TEST_F(PaintingTest, WithSelectShownOnlySelectedBreaksGetAMarkButNotTheOneEndingTheSelection) {
  MakePainted(u"aa\nbb\ncc\ndd", kUtf8);
  struct TCase {
    int32_t From, To;
    std::vector<int32_t> Marked;
  };
  for (const TCase& c : {TCase{1, 6, {0, 1}}, TCase{0, 5, {0}}, TCase{4, 4, {}}}) {
    ed_->SelectOffsets(c.From, c.To, false);
    PaintAll();
    std::vector<int32_t> marked;
    for (const TPaintCall& m : View()->Of(pkControl)) {
      marked.push_back((m.Box.Top - Top()) / Pitch());
      EXPECT_EQ(m.Extra, lbLF);
      EXPECT_EQ(m.TextColor, View()->SelectionBackColor);
      EXPECT_EQ(m.BackColor, kWhite);
    }
    EXPECT_EQ(marked, c.Marked) << c.From << ".." << c.To;
  }
}

TEST_F(PaintingTest, PilcrowsOnlyWhileEveryBreakIsCrLfAndTwoBoxesForACrLf) {
  MakePainted(u"a\r\nb\r\nc");
  ed_->SetShowLineBreaks(lbsAlways, lbdCRLF);
  PaintAll();
  EXPECT_EQ(View()->Of(pkControl).size(), 0u);
  size_t pilcrows = 0;
  for (const TPaintCall& t : View()->Of(pkText)) pilcrows += t.Text == u"\u00B6";
  EXPECT_EQ(pilcrows, 2u);
  SaveGrab(*view_, "text_pilcrows.png");

  MakePainted(u"a\r\nb\nc");
  ed_->SetShowLineBreaks(lbsAlways, lbdCRLF);
  PaintAll();
  const auto boxes = View()->Of(pkControl);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].Extra, lbCR);
  EXPECT_EQ(boxes[1].Extra, lbLF);
  EXPECT_EQ(boxes[1].Box.Left, boxes[0].Box.Left + ed_->CharWidth);
  EXPECT_EQ(boxes[0].Box.Width(), ed_->CharWidth);
  EXPECT_EQ(boxes[2].Extra, lbLF);
  EXPECT_EQ(boxes[2].Box.Top, RowY(1));
}

// --- Ranges ---

TEST_F(PaintingTest, ARectangularSelectionPaintsTheColumnsBeyondShortLines) {
  MakePainted(u"abcdef\nab\nabcdef", kUtf8);
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  ASSERT_TRUE(ed_->RectangularPossible());
  ed_->SelectOffsets(1, 15, true);  // columns 1 .. 5 of lines 0 .. 2
  PaintAll();
  const int32_t cw = ed_->CharWidth, y = RowY(1) + 1;
  const TColor selection = View()->SelectionBackColor;
  EXPECT_EQ(View()->BackAt(Left() + cw / 2, y), kWhite);  // "a"
  for (int32_t col = 1; col < 5; ++col) EXPECT_EQ(View()->BackAt(Left() + col * cw + cw / 2, y), selection) << col;
  EXPECT_EQ(View()->BackAt(Left() + 5 * cw + cw / 2, y), kWhite);
  SaveGrab(*view_, "text_rectangle_past_short_lines.png");
}

TEST_F(PaintingTest, TheSearchRangeShowsOnlyInTheActiveViewAndNotWhenItEqualsTheSelection) {
  MakePainted(u"abcdef\nghijkl", kUtf8);
  AttachAlternate();
  ed_->SelectOffsets(1, 3, false);
  ed_->SelectionToSearchRange();
  auto searchColoured = [&](TRecordingView& V) {
    for (const TPaintCall& c : V.Calls)
      if (c.BackColor == V.MarkBackColor) return true;
    return false;
  };
  PaintAll();
  EXPECT_FALSE(searchColoured(*View()));  // the selection covers it exactly
  ed_->SelectOffsets(8, 9, false);
  PaintAll();
  EXPECT_TRUE(searchColoured(*View()));
  auto* alt = new TRecordingView;  // the alternate view records too
  alt_.reset(alt);
  alt->resize(400, 300);
  alt->show();
  alt->Editor = ed_;
  alt->AV = avAlternate;
  ed_->AttachAlternateView(alt, false, false);
  alt->Calls.clear();
  ed_->PaintLines(0, 1, avAlternate);
  ASSERT_FALSE(alt->Calls.empty());
  EXPECT_FALSE(searchColoured(*alt));
}

// --- Scroll extent and gutter ---

TEST_F(PaintingTest, TheScrollExtentGrowsWithAWiderLineAndNeverShrinksByPainting) {
  MakePainted(u"ab\nabcdefghij", kUtf8);
  ed_->HorExtent[avMain] = 0;
  PaintLines(0, 0);
  const int32_t narrow = ed_->HorExtent[avMain];
  EXPECT_EQ(narrow, 2 * 8 + 8 * ed_->CharWidth);
  PaintLines(1, 1);
  const int32_t wide = ed_->HorExtent[avMain];
  EXPECT_EQ(wide, 9 * 8 + 4 + 8 * ed_->CharWidth);  // "i" is 4 pixels wide
  PaintLines(0, 0);
  EXPECT_EQ(ed_->HorExtent[avMain], wide);
}

TEST_F(PaintingTest, WithoutNumbersNoGutterPassRuns) {
  MakePainted(OneLetterLines(3));
  PaintAll();
  EXPECT_EQ(View()->Of(pkOpen).size(), 1u);
  ed_->SetNumberLines(numLines);
  PaintAll();
  EXPECT_EQ(View()->Of(pkOpen).size(), 2u);
}

TEST_F(PaintingTest, TheActiveLinesGutterRowFallsBackToTheGutterColours) {
  MakePainted(OneLetterLines(3), kUtf8);
  ed_->SetNumberLines(numLines);
  View()->ActiveLineHighlight = alhAlways;
  ed_->SetCaretOffset(2);  // line 1
  const TColor active = RGBColor(200, 220, 255), gutter = RGBColor(230, 230, 230);
  View()->GutterColor = gutter;
  for (TColor setting : {active, clDefault}) {
    View()->ActiveLineColor = setting;
    PaintAll();
    const int32_t gx = ed_->TextEdges(avMain).Left + 1;
    EXPECT_EQ(View()->BackAt(gx, RowY(1) + 1), setting == clDefault ? gutter : setting);
    EXPECT_EQ(View()->BackAt(gx, RowY(0) + 1), gutter);
  }
}

TEST_F(PaintingTest, AWhollySelectedLinesNumberIsDrawnInTheSelectionColours) {
  MakePainted(u"aa\nbb\ncc", kUtf8);
  ed_->SetNumberLines(numLines);
  auto numberAt = [&](int32_t Line) {
    for (const TPaintCall& t : View()->TextsAt(RowY(Line)))
      if (t.Box.Right <= Left()) return t;
    return TPaintCall{};
  };
  ed_->SelectOffsets(3, 6, false);
  PaintAll();
  EXPECT_EQ(U8(numberAt(1).Text), "2");
  EXPECT_EQ(numberAt(1).BackColor, View()->SelectionBackColor);
  EXPECT_EQ(numberAt(0).BackColor, View()->GutterColor);
  ed_->SelectOffsets(4, 6, false);
  PaintAll();
  EXPECT_EQ(numberAt(1).BackColor, View()->GutterColor);
  // Paragraph numbers: the whole paragraph must be selected.
  ed_->SetNumberLines(numParas);
  ed_->SelectOffsets(3, 7, false);
  PaintAll();
  EXPECT_EQ(U8(numberAt(2).Text), "3");
  EXPECT_EQ(numberAt(1).BackColor, View()->SelectionBackColor);
  EXPECT_EQ(numberAt(2).BackColor, View()->GutterColor);
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// A narrower view with the caret near the end of a large text: what it paints
// at once, while the rest is laid out in the background, is the wrapped text
// around the caret, and the same rows once that layout has ended.
TEST_F(PaintingTest, AResizeNearTheEndOfALargeTextPaintsItsWrappedLinesAtOnce) {
  std::u16string text;
  for (int i = 0; text.size() < 1200000; ++i) {
    text += u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u":";
    for (int w = 0; w < 3 + i % 17; ++w) text += u" word\u4e00 tail";
    text += i % 3 ? u"\n" : u"\r\n";
  }
  MakePainted(text);
  ed_->SetWordWrap(-1, 0);
  ed_->CompleteParagraphs();
  TTextCaretPos& caret = *ed_->Carets[avMain];
  ed_->PlaceCaret(caret, data_->Size - 30, avMain, false, false);
  ed_->ScrollCaretIntoView(avMain);
  view_->resize(220, 300);
  ASSERT_TRUE(ed_->RelayoutRunning());
  const int32_t width = ed_->WrapWidth(avMain) + Left();
  auto rows = [&] {
    PaintAll();
    std::vector<std::string> out;
    for (int32_t l = ed_->TopLine[avMain]; l <= ed_->LastVisibleLine(avMain); ++l) {
      for (const TPaintCall& c : View()->TextsAt(RowY(l))) EXPECT_LE(c.Box.Right, width) << "line " << l;
      out.push_back(RowText(l));
    }
    return out;
  };
  const int32_t row = ed_->LineOfPosition(caret, avMain) - ed_->TopLine[avMain];
  EXPECT_GE(row, 0);
  EXPECT_LT(row, ed_->LinesPerPage[avMain]);
  const std::vector<std::string> early = rows();
  SaveGrab(*view_, "text_resize_near_end_provisional.png");
  ed_->CompleteParagraphs();
  EXPECT_FALSE(ed_->RelayoutRunning());
  EXPECT_EQ(ed_->LineOfPosition(caret, avMain) - ed_->TopLine[avMain], row);
  EXPECT_EQ(rows(), early);
  SaveGrab(*view_, "text_resize_near_end_final.png");
}

// The editor's lines drawn from kept glyphs are the pixels of the texts laid
// out as they are drawn: proportional and fixed-pitch layouts, wrap off and at
// the window, tabs, shown spaces and line breaks, a selection across lines,
// an italic font whose pieces overhang the next ones.
TEST_F(TextEditorTest, KeptGlyphsPaintTheSameLinesAsTextsLaidOutWhenDrawn) {
  std::u16string text =
      u"Tabs\tand  spaces: AVAWAY To fi\tff.\r\n\tgr\u00FC\u00DF e\u0301 \u6F22\u5B57 a\u6F22b \uFF21\r\nshort\r\n"
      u"\u05E9\u05DC\u05D5\u05DD abc \u0633\u0644\u0627\u0645 x\u00B7y\r\n\r\n";
  for (int i = 0; i < 12; ++i) text += u"lorem ipsum\tdolor sit amet, consectetur adipiscing elit; Wave fjord ";
  text += u"\r\nend";
  struct TCase {
    const char* Name;
    TKVEditorTextLayout Layout;
    int32_t Wrap;
    bool Marks, Italic, Select;
    const char* Family;
  };
  const TCase cases[] = {
      {"proportional", tlLTR, 0, false, false, false, "DejaVu Sans"},
      {"proportional wrapped, marks, selection", tlLTR, -1, true, false, true, "DejaVu Sans"},
      {"italic, selection", tlLTR, -1, false, true, true, "DejaVu Serif"},
      {"fixed pitch, marks, selection", tlLTRMono, 0, true, false, true, "DejaVu Sans Mono"},
      {"fixed pitch wrapped", tlLTRMono, -1, false, false, false, "DejaVu Sans Mono"},
  };
  for (const TCase& c : cases) {
    Make(text);
    QFont f(QString::fromLatin1(c.Family));
    f.setPixelSize(14);
    f.setItalic(c.Italic);
    view_->NotifyFontChanging();
    view_->SetViewFont(f);
    view_->NotifyFontChanged();
    ed_->SetTextLayout(c.Layout, false, nullptr);
    ed_->SetWordWrap(c.Wrap, 0);
    ed_->SetShowSpaces(c.Marks);
    ed_->SetShowLineBreaks(c.Marks ? lbsAlways : lbsNever, lbdPilcrow);
    ed_->CompleteParagraphs();
    if (c.Select) ed_->SelectOffsets(7 * Unit(), 90 * Unit(), false);
    QCoreApplication::processEvents();
    auto paint = [&] {
      ed_->PaintLines(ed_->TopLine[avMain], ed_->LastVisibleLine(avMain), avMain);
      return view_->BackBuffer().copy();
    };
    view_->KeepGlyphs = false;
    const QImage laidOut = paint();
    view_->KeepGlyphs = true;
    paint();  // the texts seen once
    const QImage kept = paint();
    SaveGrab(*view_, (std::string("text_kept_glyphs_") + std::to_string(&c - cases) + ".png").c_str());
    int differing = 0, inked = 0;
    for (int y = 0; y < kept.height(); ++y)
      for (int x = 0; x < kept.width(); ++x) {
        differing += kept.pixel(x, y) != laidOut.pixel(x, y);
        inked += qGray(laidOut.pixel(x, y)) < 128;
      }
    EXPECT_EQ(differing, 0) << c.Name;
    EXPECT_GT(inked, 1000) << c.Name;
    EXPECT_GT(view_->KeptGlyphTexts(), 10) << c.Name;
  }
}

}  // namespace
}  // namespace vtq::test
