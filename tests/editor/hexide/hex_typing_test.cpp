// Typing in both columns, its undo items, and a random edit model.
#include <random>

#include "editor/hexide/hex_typing_undo.h"
#include "hex_editor_fixture.h"

namespace vtq::test {
namespace {

using HexTyping = HexEditorTest;

// In the hex column a first digit inserts a new byte with that digit high and zero low, so 7 gives
// 0x70. The second digit fills the low half without inserting: A makes it 0x7A.
TEST_F(HexTyping, InsertModeInsertsOnFirstDigitsAndCompletesOnSecond) {
  Make(43, 4, TBytes{0x11, 0x3C, 0x22});
  E->SetCaretSide(true);
  E->SetCaretOffset(1);
  E->InsertTypedChar('7');
  EXPECT_EQ(Bytes(), (TBytes{0x11, 0x70, 0x3C, 0x22}));
  EXPECT_EQ(Caret(), 1);
  // The offset does not move after a first digit; this flag alone records that the next digit
  // completes the byte.
  EXPECT_TRUE(CaretPos().SecondDigit);
  E->InsertTypedChar('A');
  EXPECT_EQ(Bytes(), (TBytes{0x11, 0x7A, 0x3C, 0x22}));
  EXPECT_EQ(Caret(), 2);
  EXPECT_FALSE(CaretPos().SecondDigit);
  // A second digit types over the low digit of the byte.
  E->CaretRight(false, false, false);
  // The caret is on the low digit of 0x3C, so f changes it to 0x3F and the size stays the same,
  // even in insert mode.
  E->InsertTypedChar('f');
  EXPECT_EQ(Bytes(), (TBytes{0x11, 0x7A, 0x3F, 0x22}));
  EXPECT_EQ(Caret(), 3);
  // A non-digit types nothing.
  E->InsertTypedChar('g');
  EXPECT_EQ(Bytes(), (TBytes{0x11, 0x7A, 0x3F, 0x22}));
}

TEST_F(HexTyping, OverwriteModeTypesOverAndInsertsAtTheEnd) {
  Make(43, 4, TBytes{0x3C, 0x22});
  E->Overwrite = true;
  E->SetCaretSide(true);
  E->InsertTypedChar('7');
  // Typing over replaces just the high digit and keeps the low one, so 0x3C becomes 0x7C, where
  // insert mode would have added 0x70.
  EXPECT_EQ(Bytes(), (TBytes{0x7C, 0x22}));
  EXPECT_TRUE(CaretPos().SecondDigit);
  E->InsertTypedChar('1');
  EXPECT_EQ(Bytes(), (TBytes{0x71, 0x22}));
  EXPECT_EQ(Caret(), 1);
  // Offset 2 is the end of the data. There is no byte to type over, so b adds one and 5 completes
  // it to 0xB5.
  E->SetCaretOffset(2);
  E->InsertTypedChar('b');
  E->InsertTypedChar('5');
  EXPECT_EQ(Bytes(), (TBytes{0x71, 0x22, 0xB5}));
  // In the text column overwrite replaces one byte and appends at the end.
  E->Tab(false);
  E->SetCaretOffset(0);
  // In the text column a character stands for a whole byte, so the caret moves on to the next
  // offset after one key.
  E->InsertTypedChar('Q');
  EXPECT_EQ(Bytes(), (TBytes{'Q', 0x22, 0xB5}));
  EXPECT_EQ(Caret(), 1);
  E->SetCaretOffset(3);
  E->InsertTypedCharWide(u'\u00E9');
  EXPECT_EQ(Bytes(), (TBytes{'Q', 0x22, 0xB5, 0xE9}));
}

TEST_F(HexTyping, ASelectionIsDeletedFirstAsAStepOfItsOwn) {
  Make(43, 4, Counting(8));
  E->SetCaretSide(true);
  E->SetCaretOffset(2);
  E->SelectOffsets(2, 5, false);
  E->InsertTypedChar('x');  // no digit: only the deletion
  EXPECT_EQ(Bytes(), (TBytes{0, 1, 5, 6, 7}));
  undo.Undo();
  EXPECT_EQ(Bytes(), Counting(8));
  // Nothing is selected again here: the undo brought back the selection from 2 to 5 along with the
  // bytes. Without that, 9 would be inserted and bytes 2 to 4 would stay.
  E->InsertTypedChar('9');
  EXPECT_EQ(Bytes(), (TBytes{0, 1, 0x90, 5, 6, 7}));
  // The typed byte goes first and the deleted bytes come back with the next undo, because the
  // deletion is a separate step.
  undo.Undo();
  EXPECT_EQ(Bytes(), (TBytes{0, 1, 5, 6, 7}));
  undo.Undo();
  EXPECT_EQ(Bytes(), Counting(8));
}

TEST_F(HexTyping, ARunOfDigitsIsOneUndoStep) {
  Make(43, 4, TBytes{0xAA, 0xBB});
  AttachSecondView(43, 4);
  // Gives the inactive view a selection, so that the checks after the undo cover the other view as
  // well.
  E->SelectOffsetsInView(0, 1, false, avAlternate);
  E->SetCaretSide(true);
  E->SetCaretOffset(1);
  const int32_t before = undo.UndoCount();
  // Four digits make two bytes, 0x41 and 0x42, and the keystrokes merge into a single undo item.
  for (char c : std::string("4142")) E->InsertTypedChar(c);
  EXPECT_EQ(Bytes(), (TBytes{0xAA, 0x41, 0x42, 0xBB}));
  ASSERT_EQ(undo.UndoCount(), before + 1);
  auto* item = dynamic_cast<TKVEditorUndoHexTyping*>(undo.UndoItems(undo.UndoCount() - 1));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Bytes, (TBytes{0x41, 0x42}));
  EXPECT_EQ(item->GetCaption(), u"十六进制打字");
  EXPECT_EQ(item->GetDescription(), u"键入十六进制字符");
  undo.Undo();
  EXPECT_EQ(Bytes(), (TBytes{0xAA, 0xBB}));
  // Undo returns the caret to where the run began, in the hex column on a first digit; redo puts
  // it behind the two bytes, at 3.
  EXPECT_EQ(Caret(), 1);
  EXPECT_TRUE(CaretPos().InHex);
  EXPECT_FALSE(CaretPos().SecondDigit);
  EXPECT_EQ(E->Selections[avAlternate]->From, 0);
  EXPECT_EQ(E->Selections[avAlternate]->To, 1);
  undo.Redo();
  EXPECT_EQ(Bytes(), (TBytes{0xAA, 0x41, 0x42, 0xBB}));
  EXPECT_EQ(Caret(), 3);
  // Typed over existing bytes: one type-over item holding the old bytes.
  E->Overwrite = true;
  E->SetCaretOffset(0);
  const int32_t count = undo.UndoCount();
  for (char c : std::string("0102")) E->InsertTypedChar(c);
  EXPECT_EQ(Bytes(), (TBytes{0x01, 0x02, 0x42, 0xBB}));
  ASSERT_EQ(undo.UndoCount(), count + 1);
  auto* over = dynamic_cast<TKVEditorUndoHexTypeOver*>(undo.UndoItems(undo.UndoCount() - 1));
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->NewBytes, (TBytes{0x01, 0x02}));
  // The item keeps the bytes from before the run. Typing 0 over 0xAA leaves a half-typed value for
  // a moment, and that must not replace 0xAA here.
  EXPECT_EQ(over->OldBytes, (TBytes{0xAA, 0x41}));
  EXPECT_EQ(over->GetCaption(), u"十六进制打字");
  undo.Undo();
  EXPECT_EQ(Bytes(), (TBytes{0xAA, 0x41, 0x42, 0xBB}));
  undo.Redo();
  EXPECT_EQ(Bytes(), (TBytes{0x01, 0x02, 0x42, 0xBB}));
}

TEST_F(HexTyping, ReadOnlyEditorTypesNothing) {
  Make(43, 4, Counting(4));
  data->ReadOnly = true;
  E->SetCaretSide(true);
  const int32_t count = undo.UndoCount();
  E->InsertTypedChar('1');
  E->Backspace();
  E->InsertString(u"ab");
  EXPECT_EQ(Bytes(), Counting(4));
  // A refused command must not leave an empty undo item behind either.
  EXPECT_EQ(undo.UndoCount(), count);
}

// Random typing, deleting and block commands, then undo of everything gives
// the original bytes back, and redo of everything the edited bytes.
TEST_F(HexTyping, RandomEditsUndoToTheOriginal) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(490049);
  for (int round = 0; round < 12; ++round) {
    // Sizes run from 0 to 49, so a round can start with empty data.
    TBytes original(static_cast<size_t>(rng() % 50));
    for (uint8_t& b : original) b = static_cast<uint8_t>(rng());
    Make(43, 4, original);
    // Drops the items of the previous round; otherwise undoing down to zero would go back past
    // this round's original bytes.
    undo.Clear();
    for (int step = 0; step < 40; ++step) {
      const int32_t size = data->Size;
      // The end of the data is a valid position, hence size + 1, which also avoids a division by
      // zero when the data is empty.
      auto offset = [&] { return static_cast<int32_t>(rng() % static_cast<uint32_t>(size + 1)); };
      switch (rng() % 12) {
        case 0: E->SetCaretOffset(offset()); break;
        case 1: E->SetCaretSide(rng() % 2 == 0); break;
        case 2: E->Overwrite = !E->Overwrite; break;
        case 3:
        case 4:
        // Sixteen digits plus X and Z, which type nothing in the hex column but are ordinary
        // characters in the text column.
        case 5: E->InsertTypedChar("0123456789abcdefXZ"[rng() % 18]); break;
        case 6: E->Backspace(); break;
        case 7: E->DeleteChar(); break;
        // The two offsets come in no fixed order, so reversed and empty selections occur too.
        case 8: E->SelectOffsets(offset(), offset(), false); break;
        case 9: E->DeleteSelection(); break;
        case 10: E->InsertString(u"xy"); break;
        case 11: {
          const THexCaretPos target(offset());
          if (rng() % 2) E->MoveSelection(&target);
          else E->DuplicateSelection(&target);
          break;
        }
      }
      // Checked after each step, so a caret left beyond the data stops the test at the command
      // that caused it.
      ASSERT_LE(E->GetCaretOffset(), data->Size);
    }
    // Saved before the undo loop changes the data, as the result that redo has to reach again.
    const TBytes edited = Bytes();
    while (undo.UndoCount() > 0) undo.Undo();
    EXPECT_EQ(Bytes(), original) << "round " << round;
    while (undo.RedoCount() > 0) undo.Redo();
    EXPECT_EQ(Bytes(), edited) << "round " << round;
  }
}

}  // namespace
}  // namespace vtq::test
