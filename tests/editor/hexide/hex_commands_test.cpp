// The command set: caret movement, selection, deleting, block commands, case
// conversion, clipboard and drops.
#include "hex_editor_fixture.h"

namespace vtq::test {
namespace {

using HexCommands = HexEditorTest;

TEST_F(HexCommands, VerticalMovesStayInTheirColumn) {
  Make(76, 6, Counting(40));
  struct Case {
    int32_t From, Down, Up;
  };
  for (const Case& c : std::vector<Case>{{37, 37, 21}, {20, 36, 4}, {30, 40, 14}, {5, 21, 5}}) {
    E->SetCaretOffset(c.From);
    E->CaretDown(false, false, false, false, false);
    EXPECT_EQ(Caret(), c.Down) << "down from " << c.From;
    E->SetCaretOffset(c.From);
    E->CaretUp(false, false, false, false, false);
    EXPECT_EQ(Caret(), c.Up) << "up from " << c.From;
  }
  // A selecting move selects from where it started.
  E->SetCaretOffset(4);
  E->CaretDown(false, false, true, false, false);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{4, 20}));
  E->CaretDown(false, false, true, false, false);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{4, 36}));
  E->CaretUp(false, false, false, false, false);
  EXPECT_FALSE(E->HasSelection());
}

TEST_F(HexCommands, HomeAndEndOfRowsPagesAndData) {
  Make(76, 6, Counting(40));
  E->SetCaretSide(true);
  E->SetCaretSecondDigit(true);
  E->SetCaretOffset(20);
  E->CaretEnd(false, false, false, false);
  EXPECT_EQ(Caret(), 31);
  EXPECT_TRUE(CaretPos().InHex);
  EXPECT_FALSE(CaretPos().SecondDigit);
  E->SetCaretOffset(35);
  E->CaretEnd(false, false, false, false);
  EXPECT_EQ(Caret(), 40);
  E->CaretHome(false, false, false, false);
  EXPECT_EQ(Caret(), 32);
  E->CaretEnd(true, false, true, false);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{32, 40}));
  E->CaretHome(true, false, false, false);
  EXPECT_EQ(Caret(), 0);
  EXPECT_FALSE(E->HasSelection());
}

TEST_F(HexCommands, LeftAndRightStepByDigit) {
  Make(76, 6, Counting(40));
  E->SetCaretSide(true);
  E->SetCaretOffset(5);
  E->CaretRight(false, false, false);
  EXPECT_EQ(Caret(), 5);
  EXPECT_TRUE(CaretPos().SecondDigit);
  E->CaretRight(false, false, false);
  EXPECT_EQ(Caret(), 6);
  EXPECT_FALSE(CaretPos().SecondDigit);
  E->CaretLeft(false, false, false);  // from a first digit to the previous byte's second
  EXPECT_EQ(Caret(), 5);
  EXPECT_TRUE(CaretPos().SecondDigit);
  E->CaretLeft(false, false, false);
  EXPECT_EQ(Caret(), 5);
  EXPECT_FALSE(CaretPos().SecondDigit);
  E->CaretLeft(true, false, false);  // WholeUnit: the previous byte's first digit
  EXPECT_EQ(Caret(), 4);
  EXPECT_FALSE(CaretPos().SecondDigit);
  E->Tab(false);  // to the text column: a byte per press
  EXPECT_FALSE(CaretPos().InHex);
  E->CaretRight(false, false, false);
  EXPECT_EQ(Caret(), 5);
  E->CaretLeft(false, false, false);
  EXPECT_EQ(Caret(), 4);
  E->Tab(false);
  EXPECT_TRUE(CaretPos().InHex);
  E->CaretRight(false, true, false);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{4, 5}));
  E->NewLine();
  EXPECT_EQ(Caret(), 16);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{4, 5}));
  EXPECT_EQ(Bytes(), Counting(40));
}

TEST_F(HexCommands, BackspaceAndDeleteTakeOneByteEvenWithASelection) {
  Make(76, 6, Counting(10));
  E->SetCaretOffset(5);
  E->SelectOffsets(6, 9, false);
  E->Backspace();
  EXPECT_EQ(Bytes(), (TBytes{0, 1, 2, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{5, 8}));
  E->DeleteChar();
  EXPECT_EQ(Bytes(), (TBytes{0, 1, 2, 3, 6, 7, 8, 9}));
  E->DeleteSelection();
  EXPECT_EQ(Bytes(), (TBytes{0, 1, 2, 3, 9}));
  undo.Undo();
  undo.Undo();
  undo.Undo();
  EXPECT_EQ(Bytes(), Counting(10));
}

TEST_F(HexCommands, RowCommands) {
  Make(43, 6, Counting(20));
  E->SetCaretOffset(10);
  E->DuplicateLine();
  EXPECT_EQ(data->Size, 28);
  EXPECT_EQ(Caret(), 18);
  EXPECT_EQ(data->GetBytes(16, 24), data->GetBytes(8, 16));
  E->DeleteLine();
  EXPECT_EQ(Bytes(), Counting(20));
  // At a row's first byte SelectFullParas selects nothing and the case commands change nothing.
  Make(43, 6, BytesOf("abcdefghijkl"));
  E->SetCaretOffset(8);
  E->SelectFullParas();
  EXPECT_FALSE(E->HasSelection());
  E->SetCaretOffset(9);
  E->ClearSelection();
  E->SelectFullParas();
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{8, 12}));
}

TEST_F(HexCommands, CaseConversionChangesOnlyAsciiLetters) {
  Make(43, 6, TBytes{0x61, 0xC3, 0xA9, 0x7A});
  E->SetCaretOffset(2);
  E->ClearSelection();
  E->ConvertUppercase();
  EXPECT_EQ(Bytes(), (TBytes{0x41, 0xC3, 0xA9, 0x5A}));
  EXPECT_EQ(Caret(), 2);
  EXPECT_FALSE(E->HasSelection());
  E->SelectOffsets(0, 2, false);
  E->ConvertInvertCase();
  EXPECT_EQ(Bytes(), (TBytes{0x61, 0xC3, 0xA9, 0x5A}));
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{0, 2}));
  undo.Undo();  // the inversion
  undo.Undo();  // the selection
  undo.Undo();  // the upper case
  EXPECT_EQ(Bytes(), (TBytes{0x61, 0xC3, 0xA9, 0x7A}));
  // At a row's first byte without a selection nothing changes.
  Make(43, 6, BytesOf("abcdefghij"));
  E->SetCaretOffset(8);
  E->ClearSelection();
  E->ConvertUppercase();
  EXPECT_EQ(Bytes(), BytesOf("abcdefghij"));
}

TEST_F(HexCommands, BlocksMoveDuplicateAndSwap) {
  Make(43, 6, BytesOf("0123456789"));
  E->SelectOffsets(2, 5, false);
  for (int32_t target : {2, 3, 5}) {
    const THexCaretPos pos(target);
    E->MoveSelection(&pos);
    EXPECT_EQ(Bytes(), BytesOf("0123456789")) << target;
  }
  THexCaretPos pos(8);
  E->MoveSelection(&pos);
  EXPECT_EQ(Bytes(), BytesOf("0156723489"));
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{5, 8}));
  undo.Undo();
  EXPECT_EQ(Bytes(), BytesOf("0123456789"));
  pos.Offset = 10;
  E->DuplicateSelection(&pos);
  EXPECT_EQ(Bytes(), BytesOf("0123456789234"));
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{10, 13}));
  undo.Undo();
  // Swapping needs the second view's selection.
  AttachSecondView(43, 6);
  E->SelectOffsets(2, 4, false);
  E->SelectOffsetsInView(4, 7, false, avAlternate);  // adjacent
  E->SwapSelections();
  EXPECT_EQ(Bytes(), BytesOf("0145623789"));
  // Each view selects the bytes that now stand where its block stood.
  EXPECT_EQ(E->Selections[avMain]->Lower(), 2);
  EXPECT_EQ(E->Selections[avMain]->Upper(), 5);
  EXPECT_EQ(E->Selections[avAlternate]->Lower(), 5);
  EXPECT_EQ(E->Selections[avAlternate]->Upper(), 7);
  undo.Undo();
  EXPECT_EQ(Bytes(), BytesOf("0123456789"));
  E->SelectOffsets(2, 5, false);
  E->SelectOffsetsInView(4, 7, false, avAlternate);  // overlapping: refused
  E->SwapSelections();
  EXPECT_EQ(Bytes(), BytesOf("0123456789"));
}

TEST_F(HexCommands, InsertingAndDropping) {
  Make(43, 6, Counting(20));
  E->SetCaretOffset(3);
  E->InsertPageBreak();
  EXPECT_EQ(data->GetBytes(3, 4), TBytes{12});
  EXPECT_EQ(Caret(), 4);
  E->SelectOffsets(10, 14, false);
  const THexCaretPos at(12);
  E->DropTextBeforeAfter(&at, u"<", u">", false, false);
  EXPECT_EQ(data->GetBytes(10, 16), (TBytes{'<', 9, 10, 11, 12, '>'}));
  EXPECT_EQ(Caret(), 16);
  undo.Undo();
  EXPECT_EQ(data->Size, 21);
  const THexCaretPos drop(1);
  E->DropText(&drop, u"ab", true, false, false);
  EXPECT_EQ(data->GetBytes(1, 3), BytesOf("ab"));
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{1, 3}));
}

TEST_F(HexCommands, CopyCutAndPaste) {
  Make(43, 6, Counting(17));
  E->SetCaretSide(true);
  E->SetCaretOffset(10);
  E->CopyToClipboard(false);  // no selection: the caret's row
  ASSERT_TRUE(clipboard.Data);
  EXPECT_EQ(clipboard.Data->GetBytes(0, clipboard.Data->Size), data->GetBytes(8, 16));
  EXPECT_EQ(clipboard.Kind, eckHexColumn);
  E->Tab(false);
  E->SetCaretOffset(16);
  E->CopyToClipboard(false);  // a last row of one byte
  EXPECT_EQ(clipboard.Data->GetBytes(0, clipboard.Data->Size), TBytes{16});
  EXPECT_EQ(clipboard.Kind, eckHexText);
  // Hex text pastes as bytes in the hex column, as characters in the text column.
  clipboard.SetText(u"41 42");
  E->SetCaretSide(true);
  E->SetCaretOffset(0);
  E->PasteFromClipboard(false);
  EXPECT_EQ(data->GetBytes(0, 3), (TBytes{0x41, 0x42, 0}));
  E->Tab(false);
  E->PasteFromClipboard(false);
  EXPECT_EQ(data->GetBytes(0, 8), (TBytes{0x41, 0x42, '4', '1', ' ', '4', '2', 0}));
  undo.Undo();  // the second paste
  undo.Undo();  // the caret's move to the text column
  undo.Undo();  // the first paste
  EXPECT_EQ(Bytes(), Counting(17));
  // Cut without a selection cuts the caret's row.
  E->SetCaretOffset(3);
  E->ClearSelection();
  E->CutToClipboard(false);
  EXPECT_EQ(data->Size, 9);
  EXPECT_EQ(clipboard.Data->GetBytes(0, 8), Counting(8));
  // A read-only editor pastes nothing.
  data->ReadOnly = true;
  E->PasteFromClipboard(false);
  EXPECT_EQ(data->Size, 9);
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// Each command records itself as one macro step with its set parameters; the
// commands it calls record nothing.
TEST_F(HexCommands, CommandsRecordOneMacroStepEach) {
  Make(43, 6, Counting(20));
  TMacro macro;
  TMacroRecordingState state;
  TMacroRecorder recorder(&state);
  view->Recorder = &recorder;
  state.CurrentMacro = &macro;
  E->SetCaretSide(true);
  E->InsertTypedChar('7');  // deletes nothing, inserts through the typing path
  E->CaretDown(false, false, true, false, false);
  E->SelectOffsets(2, 5, false);
  E->InsertString(u"ab");  // deletes the selection inside its own step
  E->CopyToClipboard(true);
  E->InsertTypedChar('x');
  state.CurrentMacro = nullptr;
  view->Recorder = nullptr;
  std::vector<std::u16string> steps;
  for (const auto& c : macro.Commands) {
    std::u16string line = c->Name;
    if (c->Params)
      for (const std::u16string& p : *c->Params) line += u" " + p;
    steps.push_back(line);
  }
  EXPECT_EQ(steps, (std::vector<std::u16string>{u"InsertTypedChar C=55", u"CaretDown ExpandSel=1", u"InsertString S=ab",
                                                 u"CopyToClipboard Append=1", u"InsertTypedChar C=120"}));
  EXPECT_EQ(state.Nesting, 0);
}

}  // namespace
}  // namespace vtq::test
