#include <gtest/gtest.h>

#include <climits>

#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

class RepaintTest : public TextEditorTest {
 protected:
  std::pair<int32_t, int32_t> Dirty(TAlternateView AV) const { return {ed_->DirtyFrom[AV], ed_->DirtyTo[AV]}; }
  void ClearDirty() {
    ed_->DirtyFrom = {INT32_MAX, INT32_MAX};
    ed_->DirtyTo = {-1, -1};
  }
  // Offset of the start of paragraph Line (two bytes per character, "x\n" per line).
  static int32_t LineStart(int32_t Line) { return Line * 4; }
};

constexpr std::pair<int32_t, int32_t> kNothing{INT32_MAX, -1};

TEST_F(RepaintTest, AnEditRepaintsTheLinesItTouchedInEachView) {
  // Main view: lines 2 .. 7 shown. Alternate view: lines 0 .. 5 shown.
  enum Kind { insert, remove, replace };
  struct Case {
    const char* name;
    Kind kind;
    int32_t at;            // byte offset
    int32_t length;        // bytes removed
    const char16_t* text;  // inserted
    std::pair<int32_t, int32_t> main, alternate;
  } cases[] = {
      {"letter on line 3", insert, LineStart(3), 0, u"x", {3, 3}, {3, 3}},
      {"break on line 3: to the last visible line", insert, LineStart(3), 0, u"\n", {3, 7}, {3, 5}},
      {"letter above the main view", insert, LineStart(0), 0, u"x", kNothing, {0, 0}},
      {"letter below both views", insert, LineStart(9), 0, u"x", kNothing, kNothing},
      {"letter removed on line 4", remove, LineStart(4), 2, u"", {4, 4}, {4, 4}},
      {"break removed after line 4", remove, LineStart(4) + 2, 2, u"", {4, 7}, {4, 5}},
      {"letter replaced on line 6", replace, LineStart(6), 2, u"yz", {6, 6}, kNothing},
      {"break replaced on line 6", replace, LineStart(6) + 2, 2, u"-", {6, 7}, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(OneLetterLines(20));
    AttachAlternate();
    ed_->LinesPerPage = {5, 5};
    ed_->TopLine = {2, 0};
    ed_->SetCaretOffset(LineStart(5));  // shown: the end of the update scrolls nowhere
    ed_->BeginUpdate();
    ClearDirty();
    switch (c.kind) {
      case insert: data_->InsertString(c.at, c.text); break;
      case remove: data_->Delete(c.at, c.at + c.length); break;
      case replace: data_->ReplaceString(c.at, c.at + c.length, c.text); break;
    }
    EXPECT_EQ(Dirty(avMain), c.main);
    EXPECT_EQ(Dirty(avAlternate), c.alternate);
    ed_->EndUpdate();
    // The end of the update paints what collected.
    EXPECT_EQ(Dirty(avMain), kNothing);
    EXPECT_EQ(Dirty(avAlternate), kNothing);
  }
}

TEST_F(RepaintTest, ADeletionNearTheEndScrollsBackToTheLastPage) {
  Make(OneLetterLines(20));  // lines 0 .. 19
  ed_->LinesPerPage[avMain] = 5;
  ed_->TopLine[avMain] = 15;
  ed_->SetCaretOffset(LineStart(16));  // stays shown
  ed_->BeginUpdate();
  ClearDirty();
  data_->Delete(LineStart(16), LineStart(19));  // three lines gone
  EXPECT_EQ(ed_->TopLine[avMain], 12);
  EXPECT_EQ(Dirty(avMain), std::make_pair(0, INT32_MAX));
  ed_->EndUpdate();
  EXPECT_EQ(Dirty(avMain), kNothing);
}

TEST_F(RepaintTest, AnAppendRepaintsFromItsParagraphToTheLastVisibleLine) {
  Make(OneLetterLines(10), kUtf16);
  ed_->LinesPerPage[avMain] = 5;
  ed_->TopLine[avMain] = 5;
  ed_->BeginUpdate();
  ClearDirty();
  auto more = TKVEditorDataBuffered::CreateFromString(u"tail\nmore", kUtf16);
  data_->AppendDataUnmodified(*more);
  // The old last paragraph (line 9) to the last visible line (5 + 5).
  EXPECT_EQ(Dirty(avMain), std::make_pair(9, 10));
  ed_->EndUpdate();
}

// Data-sync brackets keep the columns of a block's ends.
TEST_F(TextEditorTest, ABlockKeepsItsColumnsThroughADataSyncBracket) {
  Make(u"abcdef\nabcdef\nabcdef");
  ed_->Monospaced = true;
  auto from = ed_->CreateCaretPos(4, avMain);  // line 0, column 2
  auto to = ed_->CreateCaretPos(36, avMain);   // line 2, column 4
  ed_->Select(from.get(), to.get(), true);
  ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  // Indenting every line by two characters.
  ed_->BeginSyncData();
  for (int32_t line : {2, 1, 0}) data_->InsertString(line * 14, u"xx");
  ed_->EndSyncData(false, false);
  const TTextSelectionRange& s = *ed_->Selections[avMain];
  EXPECT_EQ(s.From->Line, 0);
  EXPECT_EQ(s.From->Column, 2);
  EXPECT_EQ(s.From->Offset, 4);
  EXPECT_EQ(s.To->Line, 2);
  EXPECT_EQ(s.To->Column, 4);
  EXPECT_EQ(s.To->Offset, 2 * 18 + 8);
  // A row that became shorter than the block: its end stands in virtual space.
  ed_->BeginSyncData();
  data_->Delete(2 * 18 + 4, data_->Size);  // the last row is "xxab"... cut to "xx"
  ed_->EndSyncData(false, false);
  EXPECT_EQ(s.To->Line, 2);
  EXPECT_EQ(s.To->Column, 4);
  EXPECT_EQ(s.To->VirtualSpaces, 2);
  EXPECT_EQ(s.To->Offset, data_->Size);
}

TEST(TextEditorScaling, SpacingScalesToTheTargetResolutionHalvesToEven) {
  struct Case {
    int32_t value, from, to, expected;
  } cases[] = {
      {3, 96, 144, 4},   // 4.5
      {5, 96, 144, 8},   // 7.5
      {7, 96, 144, 10},  // 10.5
      {1, 96, 144, 2},   // 1.5
      {-3, 96, 144, -4}, // -4.5
      {-5, 96, 144, -8}, // -7.5
      {-11, 96, 600, -69},
      {4, 144, 96, 3},   // 2.67
      {6, 96, 96, 6},
      {0, 96, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleToResolution(c.value, c.from, c.to), c.expected) << c.value << " " << c.from << " " << c.to;
}

// A view at a fixed resolution, as a printer view has its own.
class TResolutionView : public TKVEditorView {
 public:
  explicit TResolutionView(int Dpi) : dpi_(Dpi) {}

 protected:
  int metric(PaintDeviceMetric M) const override {
    if (M == PdmDpiX || M == PdmDpiY || M == PdmPhysicalDpiX || M == PdmPhysicalDpiY) return dpi_;
    return TKVEditorView::metric(M);
  }

 private:
  int dpi_;
};

TEST_F(TextEditorTest, ACloneForAViewOfAnotherResolutionScalesItsSpacing) {
  data_ = TKVEditorDataBuffered::CreateFromString(u"one\ntwo\nthree", kUtf16);
  auto screen = std::make_unique<TResolutionView>(96);
  screen->resize(400, 300);
  auto e = std::make_unique<TKVEditorText>(screen.get());
  TKVEditorText* ed = e.get();
  screen->SetEditor(std::move(e));
  ed->SetData(data_.get());
  ed->ExtraLineSpacing = 3;
  ed->ExtraFontHeight = 5;
  ed->ExtraFontWidth = -3;
  ed->ShowSpaces = true;
  ed->TabStops = {4, 10};
  ed->LastTabStop = 10;
  ed->FallbackFonts = std::make_unique<std::vector<std::u16string>>(std::vector<std::u16string>{u"DejaVu Sans"});

  TResolutionView printer(144);
  printer.resize(800, 1000);
  auto base = ed->CloneForView(&printer);
  auto* clone = dynamic_cast<TKVEditorText*>(base.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->ExtraLineSpacing, 4);
  EXPECT_EQ(clone->ExtraFontHeight, 8);
  EXPECT_EQ(clone->ExtraFontWidth, -4);
  EXPECT_TRUE(clone->ShowSpaces);
  EXPECT_EQ(clone->TabStops, (TIntegerDynArray{4, 10}));
  EXPECT_EQ(clone->LastTabStop, 10);
  ASSERT_NE(clone->FallbackFonts, nullptr);
  EXPECT_NE(clone->FallbackFonts.get(), ed->FallbackFonts.get());
  EXPECT_EQ(*clone->FallbackFonts, *ed->FallbackFonts);
  EXPECT_EQ(Paragraphs(*clone), Paragraphs(*ed));
  base.reset();
  ed->SetData(nullptr);
}

// --- Shaping caches ---

class ShapingCacheTest : public TextEditorTest {
 protected:
  TUniscribeLineCache* GiveMainCache() {
    ed_->SetMainUniscribeCache(
        std::make_unique<TUniscribeLineCache>(std::vector<std::u16string>{u"DejaVu Sans"}, false, 0, 13));
    return ed_->UniscribeCaches[avMain];
  }
  // Shapes paragraph Para into the main cache as line Para.
  void CacheLine(TUniscribeLineCache& Cache, int32_t Para) {
    TUniscribeLine* line = Cache.ItemizeLine(Para, *data_, ed_->LineBreaks[Para].offset,
                                             ed_->LineBreaks[Para + 1].offset - 2, nullptr, false);
    ASSERT_NE(line, nullptr);
    Cache.ReleaseLine(line);
  }
  bool Cached(TUniscribeLineCache& Cache, int32_t LineNumber) { return Cache.PeekLine(LineNumber) != nullptr; }
};

TEST_F(ShapingCacheTest, TheAlternateViewSharesOrOwnsACacheByTheWrapSettings) {
  Make(u"one\ntwo");
  TUniscribeLineCache* main = GiveMainCache();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ed_->UniscribeCaches[avAlternate], nullptr);

  // Not wrapped at the window width: a copy of its own.
  AttachAlternate();
  ed_->UpdateUniscribeCaches(false, false);
  TUniscribeLineCache* own = ed_->UniscribeCaches[avAlternate];
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, main);
  EXPECT_EQ(own->Fonts, main->Fonts);

  // Wrapped at the window width with both views equally wide: one cache.
  ed_->WordWrap = -1;
  ed_->ViewsSameWidth = true;
  ed_->UpdateUniscribeCaches(false, false);
  EXPECT_EQ(ed_->UniscribeCaches[avAlternate], main);
  EXPECT_EQ(ed_->OwnUniscribeCaches[avAlternate], nullptr);

  // Different widths: its own again, and emptied on request.
  ed_->ViewsSameWidth = false;
  ed_->UpdateUniscribeCaches(false, false);
  own = ed_->UniscribeCaches[avAlternate];
  ASSERT_NE(own, main);
  CacheLine(*own, 0);
  ed_->UpdateUniscribeCaches(false, false);
  EXPECT_EQ(ed_->UniscribeCaches[avAlternate], own);
  EXPECT_TRUE(Cached(*own, 0));
  ed_->UpdateUniscribeCaches(false, true);
  EXPECT_FALSE(Cached(*own, 0));
  CacheLine(*main, 1);
  ed_->UpdateUniscribeCaches(true, false);
  EXPECT_FALSE(Cached(*main, 1));

  // Without an alternate view the reference is cleared.
  ed_->WordWrap = 0;
  DetachAlternate();
  EXPECT_EQ(ed_->UniscribeCaches[avAlternate], nullptr);
  EXPECT_EQ(ed_->UniscribeCaches[avMain], main);
}

TEST_F(ShapingCacheTest, EditsForgetTheChangedLinesAndRenumberTheLaterOnes) {
  Make(u"aa\nbb\ncc\ndd\nee");
  TUniscribeLineCache& cache = *GiveMainCache();
  for (int32_t p : {0, 2, 3}) CacheLine(cache, p);
  // A break typed into line 0: line 0 changes, the later lines move down by one.
  data_->InsertString(2, u"\n");
  EXPECT_FALSE(Cached(cache, 0));
  EXPECT_FALSE(Cached(cache, 2));
  EXPECT_TRUE(Cached(cache, 3));
  EXPECT_TRUE(Cached(cache, 4));
  // Lines 3 and 4 joined: both are forgotten, none moves.
  data_->Delete(ed_->LineBreaks[4].offset - 2, ed_->LineBreaks[4].offset);
  EXPECT_FALSE(Cached(cache, 3));
  EXPECT_FALSE(Cached(cache, 4));
  // A letter typed into line 1 keeps the other lines where they are.
  CacheLine(cache, 0);
  CacheLine(cache, 2);
  data_->InsertString(ed_->LineBreaks[1].offset, u"x");
  EXPECT_TRUE(Cached(cache, 0));
  EXPECT_TRUE(Cached(cache, 2));
}

}  // namespace
}  // namespace vtq::test
