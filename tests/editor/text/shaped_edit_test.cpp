// A long shaped line edited in place: after each edit the line the editor
// keeps (patched where the text changed, when it can be) must be exactly the
// line a fresh shaping of the whole new text gives (runs, items, glyphs,
// clusters, break attributes, visual order), and the view must paint the same
// picture as a view of an editor that laid the text out from scratch.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "editor/text/text_shaped_positions.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

const std::vector<std::u16string> kFonts{u"DejaVu Sans", u"Noto Sans CJK SC"};

// Words of many scripts, stops and clusters: Latin, Greek, Cyrillic, Han,
// Hangul, Thai (broken into words by a dictionary), Devanagari (clusters
// over several characters), letters with combining marks, emoji joined by
// zero-width joiners, mathematical letters beyond the BMP, digits, brackets.
const std::u16string kLeftToRight[] = {
    u"lorem",        u"\u03B1\u03B2\u03B3", u"\u043C\u0438\u0440", u"\u4E2D\u6587", u"\uD55C\uAE00",
    u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", u"\u0915\u094D\u0937\u093F", u"e\u0301t\u0301",
    u"\U0001F469\u200D\U0001F4BB", u"\U0001D400\U0001D401", u"2024", u"(ab)", u"x.y,z;", u"\u00E9t\u00E9"};
const std::u16string kRightToLeft[] = {u"\u05E9\u05DC\u05D5\u05DD", u"\u0645\u0631\u062D\u0628\u0627", u"\u0661\u0662"};
const std::u16string kGaps[] = {u" ", u"  ", u"\t", u" \t ", u" ", u""};

uint32_t Next(uint32_t& Seed) {
  Seed = Seed * 1103515245u + 12345u;
  return Seed >> 8;
}

std::u16string Piece(uint32_t& Seed, bool WithRightToLeft) {
  const uint32_t r = Next(Seed);
  if (WithRightToLeft && r % 9 == 0) return kRightToLeft[(r >> 4) % std::size(kRightToLeft)];
  return kLeftToRight[(r >> 4) % std::size(kLeftToRight)];
}

std::u16string MixedLine(uint32_t Seed, int32_t Words, bool WithRightToLeft) {
  std::u16string s;
  for (int32_t w = 0; w < Words; ++w) {
    s += Piece(Seed, WithRightToLeft);
    s += kGaps[Next(Seed) % std::size(kGaps)];
  }
  return s;
}

// Everything of two shaped lines that the layouts read.
void ExpectSameLine(const TUniscribeLine& A, const TUniscribeLine& B, const std::string& Where) {
  ASSERT_EQ(A.Count, B.Count) << Where;
  ASSERT_EQ(A.GlyphCount, B.GlyphCount) << Where;
  EXPECT_EQ(A.Bytes, B.Bytes) << Where;
  EXPECT_EQ(A.LevelsZero, B.LevelsZero) << Where;
  const int32_t n = B.Items[static_cast<size_t>(B.Count)].iCharPos;
  for (int32_t r = 0; r <= A.Count; ++r) {
    const auto& ia = A.Items[static_cast<size_t>(r)];
    const auto& ib = B.Items[static_cast<size_t>(r)];
    ASSERT_EQ(ia.iCharPos, ib.iCharPos) << Where << " item " << r;
    ASSERT_EQ(A.FirstGlyph[static_cast<size_t>(r)], B.FirstGlyph[static_cast<size_t>(r)]) << Where << " run " << r;
    ASSERT_EQ(A.VisualToLogical[static_cast<size_t>(r)], B.VisualToLogical[static_cast<size_t>(r)]) << Where;
    ASSERT_EQ(A.LogicalToVisual[static_cast<size_t>(r)], B.LogicalToVisual[static_cast<size_t>(r)]) << Where;
    if (r == A.Count) break;
    ASSERT_EQ(ia.a.Word, ib.a.Word) << Where << " item " << r;
    ASSERT_EQ(ia.a.BidiLevel, ib.a.BidiLevel) << Where << " item " << r;
    const auto& ra = A.Runs[static_cast<size_t>(r)];
    const auto& rb = B.Runs[static_cast<size_t>(r)];
    ASSERT_EQ(ra.Kind, rb.Kind) << Where << " run " << r;
    ASSERT_EQ(ra.Length, rb.Length) << Where << " run " << r;
    ASSERT_EQ(ra.Count, rb.Count) << Where << " run " << r;
    ASSERT_EQ(ra.Width, rb.Width) << Where << " run " << r;
    ASSERT_EQ(ra.Style, rb.Style) << Where << " run " << r;
    ASSERT_EQ(ra.Font, rb.Font) << Where << " run " << r;
    ASSERT_EQ(ra.ItemScript, rb.ItemScript) << Where << " run " << r;
  }
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(A.LogAttrs[static_cast<size_t>(i)], B.LogAttrs[static_cast<size_t>(i)]) << Where << " char " << i;
    int32_t run = 0;
    while (run + 1 < B.Count && B.Items[static_cast<size_t>(run) + 1].iCharPos <= i) ++run;
    ASSERT_EQ(A.LogClusters[static_cast<size_t>(i)], B.LogClusters[static_cast<size_t>(i)])
        << Where << " char " << i << " in run " << run << " of kind " << int(B.Runs[static_cast<size_t>(run)].Kind)
        << " from " << B.Items[static_cast<size_t>(run)].iCharPos;
  }
  for (int32_t g = 0; g < A.GlyphCount; ++g) {
    ASSERT_EQ(A.Glyphs[static_cast<size_t>(g)], B.Glyphs[static_cast<size_t>(g)]) << Where << " glyph " << g;
    ASSERT_EQ(A.Advances[static_cast<size_t>(g)], B.Advances[static_cast<size_t>(g)]) << Where << " glyph " << g;
    ASSERT_EQ(A.Offsets[static_cast<size_t>(g)].du, B.Offsets[static_cast<size_t>(g)].du) << Where;
    ASSERT_EQ(A.Offsets[static_cast<size_t>(g)].dv, B.Offsets[static_cast<size_t>(g)].dv) << Where;
  }
}

class ShapedEditTest : public TextEditorTest {
 protected:
  void Shaped(TKVEditorText& E, TKVEditorTextLayout Layout) {
    E.SetTextLayout(Layout, false, std::make_unique<std::vector<std::u16string>>(kFonts));
    ASSERT_TRUE(E.ShapedLayout(avMain));
  }
  // The editor's line against a whole shaping of its text by a cache of the same fonts.
  void ExpectFreshLine(const std::string& Where, int32_t Line = 0) {
    int32_t s, e;
    ed_->LineBounds(Line, avMain, s, e);
    TUniscribeLine* kept = ed_->GetUniscribeLine(Line, avMain);
    ASSERT_NE(kept, nullptr) << Where;
    std::unique_ptr<TUniscribeLineCache> fresh = ed_->UniscribeCaches[avMain]->Clone();
    TUniscribeLine* whole = fresh->ItemizeLine(-2, *ed_->Data, s, e, nullptr, false);
    ExpectSameLine(*kept, *whole, Where);
    fresh->ReleaseLine(whole);
    ed_->UniscribeCaches[avMain]->ReleaseLine(kept);
  }
  // Edit Step of a run of random edits: an insertion of a piece (at a word's
  // end, inside a word, at the line's ends) or a deletion of a few characters.
  void Edit(uint32_t& Seed, bool WithRightToLeft) {
    TKVEditorData& data = *ed_->Data;
    const int32_t chars = data.Size / data.MinCharBytes;
    const uint32_t r = Next(Seed);
    int32_t at = static_cast<int32_t>((r >> 3) % static_cast<uint32_t>(chars + 1));
    if (r % 11 == 0) at = 0;
    if (r % 13 == 0) at = chars;
    auto lowHalf = [&](PosKVEdit P) { return P.Offset < data.Size && (data.NextChar(P) & 0xFC00) == 0xDC00; };
    PosKVEdit c = data.PosAt(0);
    for (int32_t k = 0; k < at && c.Offset < data.Size; ++k) data.NextChar(c);
    if (lowHalf(c)) data.NextChar(c);  // not inside a pair
    if (r % 3 == 0 && c.Offset < data.Size) {
      PosKVEdit d = c;
      for (uint32_t k = 0; k <= (r >> 5) % 6 && d.Offset < data.Size; ++k) data.NextChar(d);
      if (lowHalf(d)) data.NextChar(d);
      data.Delete(c.Offset, d.Offset);
    } else {
      std::u16string piece = r % 5 == 0 ? u"x" : Piece(Seed, WithRightToLeft);
      if (r % 7 == 0) piece += u" ";
      data.InsertString(c.Offset, piece);
    }
  }
};

TEST_F(ShapedEditTest, AnEditedLineIsTheLineShapedWhole) {
  struct TCase {
    uint32_t Seed;
    bool WithRightToLeft;
    TKVEditorTextLayout Layout;
    EncodingId Encoding;
  };
  const TCase cases[] = {{3, false, tlUniscribeLTR, kUtf8}, {11, false, tlUniscribeLTR, kUtf16},
                         {29, true, tlUniscribeLTR, kUtf8}, {5, false, tlUniscribeRTL, kUtf8}};
  for (const TCase& t : cases) {
    uint32_t seed = t.Seed;
    Make(MixedLine(seed, 300, t.WithRightToLeft), t.Encoding);
    Shaped(*ed_, t.Layout);
    const std::string where = "seed " + std::to_string(t.Seed);
    ExpectFreshLine(where + " before");
    const int32_t patchedBefore = ed_->UniscribeCaches[avMain]->PatchedLines;
    for (int step = 0; step < 40; ++step) {
      Edit(seed, t.WithRightToLeft);
      ASSERT_EQ(ed_->LineBreakCount, 2) << where;
      ExpectFreshLine(where + " step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
    const int32_t patched = ed_->UniscribeCaches[avMain]->PatchedLines - patchedBefore;
    // Lines that stay left-to-right are patched; the others are shaped again.
    if (t.Layout == tlUniscribeLTR && !t.WithRightToLeft) {
      EXPECT_GE(patched, 30) << where;
    }
    if (t.Layout == tlUniscribeRTL) {
      EXPECT_EQ(patched, 0) << where;
    }
  }
}

// A line break typed into the middle of a long line leaves two lines, each
// patched from the old one; typing at the second one's start patches it
// again; taking the break out joins them into one patched line.
TEST_F(ShapedEditTest, ALineBreakTypedAndTakenOutPatchesTheLines) {
  for (EncodingId encoding : {kUtf8, kUtf16}) {
    uint32_t seed = 57;
    Make(MixedLine(seed, 300, false), encoding);
    Shaped(*ed_, tlUniscribeLTR);
    ExpectFreshLine("before");
    TKVEditorData& data = *ed_->Data;
    PosKVEdit c = data.PosAt(0);
    while (c.Offset < ed_->TextSize() / 2) data.NextChar(c);
    PosKVEdit peek = c;
    if ((data.NextChar(peek) & 0xFC00) == 0xDC00) c = peek;  // not inside a pair
    const int32_t middle = c.Offset;
    const int32_t patched = ed_->UniscribeCaches[avMain]->PatchedLines;
    data.InsertString(middle, u"\n");
    ASSERT_EQ(ed_->LineBreakCount, 3);
    ExpectFreshLine("split, first", 0);
    ExpectFreshLine("split, second", 1);
    const int32_t second = ed_->LineBreaks[1].offset;
    data.InsertString(second, u"x");
    ExpectFreshLine("typed", 1);
    data.Delete(second, second + data.MinCharBytes);
    ExpectFreshLine("deleted", 1);
    data.Delete(middle, middle + data.MinCharBytes);  // the break
    ASSERT_EQ(ed_->LineBreakCount, 2);
    ExpectFreshLine("joined");
    EXPECT_EQ(ed_->UniscribeCaches[avMain]->PatchedLines - patched, 5) << encoding;
  }
}

// The run places kept for a long line hold only while what they were computed
// from holds: an edit in the line before it moves its start, the tab size
// and tab stops move its tabs; each time the places must be those of a fresh editor.
TEST_F(ShapedEditTest, KeptRunPlacesFollowTheLineStartAndTheSettings) {
  uint32_t seed = 17;
  const std::u16string longLine = MixedLine(seed, 200, false);
  Make(u"short line\n" + longLine, kUtf8);
  Shaped(*ed_, tlUniscribeLTR);
  // A character boundary Eighths eighths into the long line.
  auto inLine = [&](int32_t Eighths) {
    TKVEditorData& data = *ed_->Data;
    const int32_t start = ed_->LineBreaks[1].offset;
    PosKVEdit c = data.PosAt(start);
    while (c.Offset < start + (ed_->TextSize() - start) * Eighths / 8) data.NextChar(c);
    PosKVEdit peek = c;
    if ((data.NextChar(peek) & 0xFC00) == 0xDC00) c = peek;
    return c.Offset;
  };
  auto places = [](TKVEditorText& E, std::vector<int32_t>& Out) {
    TShapedLineLayout layout(E, avMain, 1);
    Out.clear();
    for (const TShapedRunPlace& p : layout.Runs) {
      for (int32_t v : {p.Visual, p.Run, p.Near, p.Width, p.Start, p.Length, p.Chars, p.Columns, p.ColumnStart})
        Out.push_back(v);
    }
    Out.push_back(layout.EndX);
    Out.push_back(layout.EndColumn);
    int32_t k = 0;
    for (int32_t o = layout.S; o <= layout.E; o += 7) {  // positions find their runs
      const TShapedRunPlace* p = layout.RunOfPosition(o, o % 2 == 1, k);
      Out.push_back(p ? p->Run : -1);
      Out.push_back(k);
    }
  };
  const struct {
    const char* What;
    std::function<void()> Change;
  } changes[] = {
      {"typed before", [&] { ed_->Data->InsertString(0, u"xyz"); }},
      {"deleted before", [&] { ed_->Data->Delete(0, 2); }},
      {"tab size", [&] { ed_->SetTabSize(3); }},
      {"tab stops", [&] { ed_->SetTabStops({4, 9, 30}); }},
      // Patches of the line itself: the places before the patch stay.
      {"typed in it", [&] { ed_->Data->InsertString(inLine(3), u"ab\t"); }},
      {"deleted in it", [&] { ed_->Data->Delete(inLine(5), inLine(6)); }},
  };
  std::vector<int32_t> kept, fresh;
  places(*ed_, kept);  // laid out once: the places are kept
  for (const auto& change : changes) {
    change.Change();
    places(*ed_, kept);
    auto data = TKVEditorDataBuffered::CreateFromString(ed_->Data->GetText(0, ed_->TextSize()), kUtf8);
    TKVEditorView view;
    view.resize(view_->size());
    auto owned = std::make_unique<TKVEditorText>(&view);
    TKVEditorText* other = owned.get();
    view.SetEditor(std::move(owned));
    other->SetData(data.get());
    other->CompleteParagraphs();
    other->SetTabSize(ed_->TabSize);
    other->SetTabStops(ed_->TabStops);
    Shaped(*other, tlUniscribeLTR);
    places(*other, fresh);
    EXPECT_EQ(kept, fresh) << change.What;
  }
  EXPECT_EQ(ed_->UniscribeCaches[avMain]->PatchedLines, 2);
}

// What the view shows after the edits, scrolled into the middle of the
// line, is the picture of an editor that never saw them.
TEST_F(ShapedEditTest, AnEditedLinePaintsAsOneLaidOutAfresh) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    uint32_t seed = 41;
    Make(MixedLine(seed, 300, false), kUtf8);
    Shaped(*ed_, layout);
    for (int step = 0; step < 12; ++step) Edit(seed, false);
    ed_->SetCaretOffset(ed_->TextSize() / 2);
    ed_->SetHorScroll(avMain, 1500);
    const int32_t scroll = ed_->HorScroll[avMain];
    const QImage edited = view_->grab().toImage();
    const std::u16string text = ed_->Data->GetText(0, ed_->TextSize());

    auto freshData = TKVEditorDataBuffered::CreateFromString(text, kUtf8);
    TKVEditorView freshView;
    freshView.resize(view_->size());
    freshView.show();
    auto owned = std::make_unique<TKVEditorText>(&freshView);
    TKVEditorText* fresh = owned.get();
    freshView.SetEditor(std::move(owned));
    fresh->SetData(freshData.get());
    fresh->CompleteParagraphs();
    Shaped(*fresh, layout);
    fresh->SetCaretOffset(ed_->TextSize() / 2);
    fresh->SetHorScroll(avMain, scroll);
    EXPECT_EQ(fresh->HorScroll[avMain], scroll);
    EXPECT_TRUE(freshView.grab().toImage() == edited) << (layout == tlUniscribeRTL ? "rtl" : "ltr");
  }
}

}  // namespace
}  // namespace vtq::test
