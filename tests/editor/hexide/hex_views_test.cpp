// Data notifications, scrolling, the second view and collected replaced bytes.
#include "hex_editor_fixture.h"

namespace vtq::test {
namespace {

using HexViews = HexEditorTest;

TEST_F(HexViews, InsertionsMoveCaretsAndSelections) {
  Make(43, 6, Counting(40));
  E->SelectOffsets(10, 20, false);
  E->SetCaretOffset(20);
  data->InsertBytes(10, TBytes{1, 2, 3});  // at the lower end: the whole selection moves
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{13, 23}));
  EXPECT_EQ(Caret(), 23);
  data->InsertBytes(23, TBytes{4});  // at the upper end: the selection stays
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{13, 23}));
  EXPECT_EQ(Caret(), 24);
  // An empty search range moves when the insertion is at or before it.
  E->SearchRange->From = E->SearchRange->To = 5;
  data->InsertBytes(5, TBytes{9});
  EXPECT_EQ(E->SearchRange->From, 6);
}

TEST_F(HexViews, DeletionsAndReplacementsMoveCarets) {
  Make(43, 6, Counting(40));
  E->SetCaretOffset(12);
  data->Delete(10, 15);  // holds the caret: it goes to the start
  EXPECT_EQ(Caret(), 10);
  E->SetCaretOffset(20);
  data->ReplaceBytes(5, 9, TBytes{7, 7});  // 4 bytes by 2 before the caret
  EXPECT_EQ(Caret(), 18);
  E->SetCaretOffset(7);
  data->ReplaceBytes(5, 9, TBytes{1, 2, 3});  // inside: to the end of the new bytes
  EXPECT_EQ(Caret(), 8);
  E->SelectOffsets(2, 30, false);
  data->ReplaceBytes(0, 4, TBytes{});
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{0, 26}));
}

TEST_F(HexViews, DeletingAtTheEndPullsTheTopRowBack) {
  Make(43, 4, Counting(80));
  E->SetCaretOffset(80);
  E->SetTopLine(avMain, 7);
  EXPECT_EQ(E->TopLine[avMain], 7);
  data->Delete(40, 80);
  EXPECT_EQ(E->TopLine[avMain], 2);
  data->Delete(0, 40);
  EXPECT_EQ(E->TopLine[avMain], 0);
  EXPECT_EQ(Caret(), 0);
}

TEST_F(HexViews, LinkedViewsKeepTheirDistance) {
  Make(43, 4, Counting(200));
  AttachSecondView(43, 4);
  E->SetViewSync(1);
  EXPECT_EQ(E->TopLine[avAlternate], 4);  // one page after the main view
  E->SetTopLine(avMain, 3);
  EXPECT_EQ(E->TopLine[avAlternate], 7);
  E->SetTopLine(avAlternate, 10);
  EXPECT_EQ(E->TopLine[avMain], 6);
  E->SetViewSync(2);
  EXPECT_EQ(E->SyncDistance, 32);
  E->SetTopLine(avMain, 0);
  EXPECT_EQ(E->TopLine[avAlternate], 4);
  E->SetTopLine(avAlternate, 12);
  EXPECT_EQ(E->TopLine[avMain], 8);
  // The second view has its own caret and selection, and its own colours.
  E->SetActiveView(avAlternate);
  E->SetCaretOffset(99);
  E->SelectOffsets(96, 99, false);
  EXPECT_EQ(E->Carets[avMain]->Offset, 0);
  EXPECT_TRUE(E->Selections[avMain]->IsEmpty());
  E->SetActiveView(avMain);
  EXPECT_FALSE(E->HasSelection());
  EXPECT_TRUE(E->HasSelectionAlternate());
}

TEST_F(HexViews, CollectedReplacedBytesEndWithALineBreak) {
  Make(43, 4, BytesOf("abcdefgh"));
  auto collect = TKVEditorDataBuffered::CreateFromBytes(TBytes{}, 0, 0, encBytes);
  auto replacement = TKVEditorDataBuffered::CreateFromBytes(BytesOf("XY"), 0, 2, encBytes);
  int32_t s = 1, e = 3;
  E->ReplaceMatch(s, e, replacement.get(), true, collect.get(), -1);
  s = 5;
  e = 6;
  E->ReplaceMatch(s, e, replacement.get(), true, collect.get(), -1);
  EXPECT_EQ(Bytes(), BytesOf("aXYdeXYgh"));
  EXPECT_EQ(collect->GetBytes(0, collect->Size), BytesOf("bc\r\nf\r\n"));
  // Replacements undo one by one.
  undo.Undo();
  undo.Undo();
  EXPECT_EQ(Bytes(), BytesOf("abcdefgh"));
}

TEST_F(HexViews, PageRowsForPrinting) {
  Make(43, 4, Counting(100));
  std::vector<int32_t> rows;
  E->CollectLines(rows, nullptr, false);
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 4, 8, 12, 13}));
  THexSelectionRange range(20, 50);
  E->CollectLines(rows, &range, false);
  EXPECT_EQ(rows, (std::vector<int32_t>{2, 6, 7}));
}

TEST_F(HexViews, LoadingNewDataClampsPositions) {
  Make(43, 4, Counting(100));
  E->SetCaretOffset(90);
  E->SelectOffsets(80, 90, false);
  E->SetTopLine(avMain, 9);
  auto small = TKVEditorDataBuffered::CreateFromBytes(Counting(20), 0, 20, encBytes);
  E->SetData(small.get());
  EXPECT_EQ(Caret(), 20);
  EXPECT_FALSE(E->HasSelection());
  EXPECT_EQ(E->TopLine[avMain], 0);
  E->SetData(data.get());
}

}  // namespace
}  // namespace vtq::test
