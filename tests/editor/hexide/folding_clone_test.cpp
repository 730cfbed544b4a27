// The folding editor's clones for other views, and the size limit of the
// texts it hands to its file navigator.
#include <gtest/gtest.h>

#include <string>

#include "editor/hexide/edit_ide.h"
#include "editor/hexide/folding_check.h"
#include "editor/text/text_editor_fixture.h"
#include "scheme_builder.h"

namespace vtq::test {
namespace {

class FoldingCloneTest : public TextEditorTest {};

TEST_F(FoldingCloneTest, ACloneShowsTheSameFoldedText) {
  TKVEditorIDE* e = Make<TKVEditorIDE>(Numbered(12), kUtf8);
  // The outer range stays open and the two inner ones are folded, hence the count of 2 expected in
  // the clone.
  e->ApplyFoldingParas({{1, 10, 0}, {2, 4, 1}, {6, 8, 1}}, 0);
  e->Bookmarks[2] = 9;
  e->ParaMarks.assign(size_t(e->LineBreakCapacity()), 0);
  e->ParaMarks[5] = 0x20001;
  e->ParaMarkColors = {int32_t(clDefault), 0x123456};
  TKVEditorColumnHeaders headers;
  headers.push_back(std::make_unique<TKVEditorColumnHeader>(3, u"id", 1, true, true));
  e->SetColumnHeaders(&headers);
  e->SetColumnHeaderMode(-1);
  e->FoldingMode = 3;

  TFixedWidthView printer;
  printer.resize(300, 200);
  {
    std::unique_ptr<TKVViewableEditor> made = e->CloneForView(&printer);
    auto* c = dynamic_cast<TKVEditorIDE*>(made.get());
    ASSERT_TRUE(c);
    // The same pointer: the clone shows the original's text, not a copy of it.
    EXPECT_EQ(c->Data, e->Data);
    EXPECT_EQ(ByStart(c->Folding), ByStart(e->Folding));
    EXPECT_EQ(ByEnd(c->Folding), ByEnd(e->Folding));
    CheckInvariants(c->Folding, "the clone");
    // ByStart and ByEnd print ranges without their fold state, so that is checked separately.
    int32_t folded = 0;
    for (const TFoldingPoint* p = c->FoldingByStart(); p; p = p->NextByStart) folded += p->Folded;
    EXPECT_EQ(folded, 2);
    EXPECT_EQ(c->LineBreakCount, e->LineBreakCount);
    EXPECT_EQ(c->CountLines(0, 11, avMain), e->CountLines(0, 11, avMain)) << "the same lines are hidden";
    EXPECT_EQ(c->Bookmarks[2], 9);
    EXPECT_EQ(c->GetParaIcons(5), 2);
    EXPECT_EQ(c->ParaMarkColors, e->ParaMarkColors);
    EXPECT_EQ(c->ColumnHeaderText, u"·id");
    EXPECT_EQ(c->ColumnHeaderMode, -1);
    ASSERT_EQ(c->ColumnHeaders.size(), 1u);
    // Each editor owns its header objects through unique_ptr, so the clone needs copies of its
    // own.
    EXPECT_NE(c->ColumnHeaders[0].get(), e->ColumnHeaders[0].get());
    EXPECT_EQ(c->FoldingMode, 3);
    c->Data = nullptr;  // the clone never listened to the text
  }
  // This kind of clone takes over settings such as headers and mark colours, but neither the text
  // nor the folding points that belong to it.
  std::unique_ptr<TKVViewableEditor> settings = e->CloneSettingsForView(&printer);
  auto* s = dynamic_cast<TKVEditorIDE*>(settings.get());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Data, nullptr);
  EXPECT_TRUE(s->Folding.Empty());
  EXPECT_EQ(s->ColumnHeaderText, u"·id");
  EXPECT_EQ(s->ParaMarkColors, e->ParaMarkColors);
}

class NavigatorLimitTest : public TextEditorTest {
 protected:
  TFileNavigator nav_;
  // Must stay behind nav_, which it is bound to: members are constructed in the order of
  // declaration.
  SchemeBuilder b_{nav_};
  void TearDown() override {
    TextEditorTest::TearDown();
    // A parse still running has to end before nav_ is destroyed with the fixture.
    nav_.WaitForParses();
  }
};

// 104,857,600 bytes or more never go to the navigator; one byte less does.
TEST_F(NavigatorLimitTest, ATextOfOneHundredMegabytesIsNeverParsed) {
  TFileNavigatorElement* el = b_.Element(b_.Layout(u"top"), u"(?<s>\\[)(?<m>[^\\]]*)(?<e>\\])");
  b_.Compile();
  el->NodeTemplate = b_.Template(u"bracket", u"s", u"e");
  TKVEditorIDE* e = Make<TKVEditorIDE>(u"", kUtf8);
  e->SetNavigator(&nav_);
  // The text is built in memory, one mebibyte at a time.
  std::unique_ptr<TKVEditorDataBuffered> big = TKVEditorDataBuffered::CreateFromString(u"", kUtf8);
  // Each a takes one byte in UTF-8, so 100 pieces of 1,048,576 give exactly 104,857,600 bytes.
  const std::u16string mebibyte(1 << 20, u'a');
  for (int i = 0; i < 100; ++i) big->AppendString(mebibyte);
  ASSERT_EQ(big->Size, 104857600);
  e->SetData(big.get());
  // Swapping exchanges the owners, not the objects, so the pointer given to the editor stays
  // valid.
  data_.swap(big);  // the fixture frees the big text after the editor
  EXPECT_EQ(e->NavigatorParsesStarted, 0);
  // The edit and the ticks try the timer's way to a parse; the direct call below shows that the
  // limit holds there too.
  data_->InsertString(0, u"x");
  for (int i = 0; i < 5; ++i) e->AnalysisTimerTick();
  EXPECT_EQ(e->NavigatorParsesStarted, 0);
  e->StartNavigatorParse();
  EXPECT_EQ(e->NavigatorParsesStarted, 0);
  EXPECT_FALSE(nav_.IsParsing());

  // Takes out the x and one a: 104,857,601 less 2 is one byte below the limit.
  data_->Delete(0, 2);
  ASSERT_EQ(data_->Size, 104857599);
  e->StartNavigatorParse();
  EXPECT_EQ(e->NavigatorParsesStarted, 1);
  // That the parse started is enough; cancelling avoids running it over the whole text.
  nav_.CancelParse();
  nav_.WaitForParses();
}

}  // namespace
}  // namespace vtq::test
