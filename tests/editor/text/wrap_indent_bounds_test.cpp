// Continuation indents asked by line, a layout that fails, and the views'
// text bounds changing under word wrap at the window width.
#include <gtest/gtest.h>

#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

class WrapIndentTest : public TextEditorTest {};

TEST_F(WrapIndentTest, WrapIndentOfEachLineInColumnsAndPixels) {
  struct Case {
    const char16_t* text;
    int32_t tabSize, wrap, wrapIndent;
    int32_t columns;  // of every continuation line
  } cases[] = {
      {u"\t\taaa bbb ccc ddd eee fff ggg", 4, 20, -1, 8},
      {u"  - aaa bbb ccc ddd eee fff ggg", 8, 12, -1, 2},
      {u"aaa bbb ccc ddd eee fff ggg hhh", 8, 12, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Make(c.text);
    ed_->Monospaced = true;
    ed_->TabSize = c.tabSize;
    ed_->DisplayedSpaceWidth = 5;
    ed_->SetWordWrap(c.wrap, c.wrapIndent);
    ASSERT_GT(ed_->ViewLineCount[avMain], 3);
    int32_t pixels = -1;
    EXPECT_EQ(ed_->GetWrapIndentEx(0, avMain, pixels), 0);
    EXPECT_EQ(pixels, 0);
    for (int32_t line = 1; line + 1 < ed_->ViewLineCount[avMain]; ++line) {
      EXPECT_EQ(ed_->GetWrapIndentEx(line, avMain, pixels), c.columns) << line;
      EXPECT_EQ(pixels, c.columns * 5);
      EXPECT_EQ(ed_->GetWrapIndent(line, avMain), c.columns);
    }
  }
  // Without wrap, or without an indent setting: 0.
  Make(u"aaa bbb ccc ddd eee fff ggg");
  ed_->SetWordWrap(0, -1);
  EXPECT_EQ(ed_->GetWrapIndent(1, avMain), 0);
}

// An editor whose layout fails once asked to.
class TFailingLayoutEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  bool Fail = false;
  void LayoutParagraphs(int32_t First, int32_t Last, TAlternateView AV) override {
    TKVEditorText::LayoutParagraphs(First, std::min(First, Last), AV);  // some lines appear first
    if (Fail) throw Exception(u"layout failed");
    TKVEditorText::LayoutParagraphs(First + 1, Last, AV);
  }
};

TEST_F(WrapIndentTest, ALayoutThatThrowsLeavesWordWrapOffNeverHalfWrapped) {
  auto* e = Make<TFailingLayoutEditor>(u"aaa bbb ccc ddd\neee fff ggg hhh\niii");
  e->Monospaced = true;
  e->Fail = true;
  e->SetWordWrap(8, 0);
  EXPECT_EQ(e->WordWrap, 0);
  EXPECT_EQ(&e->ViewLines(avMain), &e->LineBreaks);
  EXPECT_EQ(e->ViewLineCount[avMain], e->LineBreakCount);
  // Also when an edit lays out its paragraphs again.
  e->Fail = false;
  e->SetWordWrap(8, 0);
  ASSERT_GT(e->ViewLineCount[avMain], e->LineBreakCount);
  e->Fail = true;
  data_->InsertString(2, u"xx yy zz");
  EXPECT_EQ(e->WordWrap, 0);
  EXPECT_EQ(Lines(*e, avMain), Paragraphs(*e));
}

TEST_F(WrapIndentTest, AWiderViewWrapsAgainAndKeepsItsLastPageFull) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"word word word word word word\n";
  Make<TKVEditorText, TFixedWidthView>(text);
  view_->resize(150, 300);
  QCoreApplication::sendPostedEvents();
  ed_->TextBoundsChanged(avMain);
  ed_->SetWordWrap(-1, 0);
  const int32_t narrow = ed_->ViewLineCount[avMain];
  ed_->SetTopLine(avMain, narrow);  // as far down as it goes
  const int32_t bottom = ed_->TopLine[avMain];
  view_->resize(400, 300);
  QCoreApplication::sendPostedEvents();
  ed_->TextBoundsChanged(avMain);
  EXPECT_LT(ed_->ViewLineCount[avMain], narrow);
  EXPECT_LT(ed_->TopLine[avMain], bottom);
  EXPECT_EQ(ed_->TopLine[avMain], std::max(ed_->LastPageTop(avMain), 0));
  // An alternate view that takes the main view's width reads its lines.
  AttachAlternate(300);
  ed_->AlternateUsesMainWidth = true;
  ed_->TextBoundsChanged(avAlternate);
  EXPECT_TRUE(ed_->ViewsSameWidth);
  EXPECT_EQ(ed_->TextAreaWidth[avAlternate], ed_->TextAreaWidth[avMain]);
  EXPECT_EQ(Lines(*ed_, avAlternate), Lines(*ed_, avMain));
}

}  // namespace
}  // namespace vtq::test
