/*
 * Tests copy, cut, paste, swap, drop and drag by comparing the text, the selection, the clipboard,
 * the recorded macro steps and the undo steps. The editor and the test share one fake clipboard: a
 * test fills it with SetText, SetClip or WriteEditorData before a paste, or reads it after a copy.
 * It belongs to the fixture and not to the opened text, so its content outlives Open and can be
 * copied from one text and pasted into the next. Many cases end with a single UndoEdit that must
 * bring back the original text, which shows that the command was one undo step.
 */
#include <gtest/gtest.h>

#include <string>

#include "buffer/block_store.h"
#include "tests/editor/text/keyboard_fixture.h"
#include "tests/support/fake_editor_clipboard.h"

namespace vtq::test {
namespace {

class ClipboardTest : public KeyboardTest {
 protected:
  TFakeEditorClipboard clip_;
  // Declared after clip_ because it holds its address: members are destroyed in reverse order, so
  // the scope ends while the clipboard still exists.
  TEditorClipboardScope scope_{&clip_};

  // Adds to the options already set, unlike a plain assignment, so an option that must be off has
  // to be taken out explicitly.
  void Options(TKVEditorOptions Set) { ed_->Options = ed_->Options + Set; }
  std::string Clip() { return Utf16ToUtf8(clip_.AllText()); }
  // The caret at a character with the (empty) selection on it, as a click leaves them.
  void Click(int32_t Char) { SelectChars(Char, Char); }
  // Compares the editor's paragraphs, as they stand after the edits, with a list built anew from
  // the data. This catches shifted offsets that the text alone would not show.
  void ExpectIndexFresh() { EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())); }
};

TEST_F(ClipboardTest, CopyHandsTheKindStyleAndWidth) {
  struct Case {
    const char* name;
    const char16_t* text;
    // Equal ends mean a click without a selection, which is how the rows for the caret's line are
    // set up.
    int32_t from, to;
    bool rectangular;
    TKVEditorOptions options;
    const char* clip;
    TEditorClipKind kind;
    // Follows the copied part and not the whole text: the caret's line "ab\r\n" gives lbCRLF
    // although another break is a plain LF. A stream without a break gives lbCRLF, a whole last
    // line without one gives lbImplicit.
    uint8_t style;
    // Columns of a rectangle, 0 for the other kinds. From 1 to 13 the columns run from 1 to 3,
    // hence 2.
    int32_t width;
  } cases[] = {
      {"inside one line", u"ab\ncd", 0, 1, false, {}, "a", eckStream, lbCRLF, 0},
      {"line start to line start", u"ab\ncd\nef", 3, 6, false, {}, "cd\n", eckWholeLines, lbLF, 0},
      {"across lines", u"ab\ncd\nef", 1, 4, false, {}, "b\nc", eckStream, lbLF, 0},
      {"the caret's line", u"ab\r\ncd\nef", 1, 1, false, {editCopyActiveLine}, "ab\r\n", eckWholeLines, lbCRLF, 0},
      {"the last line without a break", u"ab\ncd", 4, 4, false, {editCopyActiveLine}, "cd", eckWholeLines,
       lbImplicit, 0},
      {"a rectangle", u"abcd\nefgh\nijkl", 1, 13, true, {}, "bc\nfg\njk\n", eckRectangle, lbLF, 2},
  };
  for (const auto& c : cases) {
    Open(c.text);
    ed_->Monospaced = true;
    Options(c.options);
    if (c.from == c.to) Click(c.from);
    else SelectChars(c.from, c.to, c.rectangular);
    ed_->CopyToClipboard(false);
    EXPECT_EQ(Clip(), c.clip) << c.name;
    EXPECT_EQ(clip_.Kind, c.kind) << c.name;
    EXPECT_EQ(clip_.LineBreaks, c.style) << c.name;
    EXPECT_EQ(clip_.ColumnWidth, c.width) << c.name;
    EXPECT_EQ(Steps(), std::vector<std::string>{"CopyToClipboard"}) << c.name;
    EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
  }
  // Nothing to copy: no selection without editCopyActiveLine, an empty paragraph.
  Open(u"ab\n\ncd");
  ed_->Options -= TKVEditorOptions{editCopyActiveLine};
  Click(1);
  clip_.SetText(u"old");
  // Counting from zero shows even a write that would leave the same text behind.
  clip_.Writes = 0;
  ed_->CopyToClipboard(false);
  Options({editCopyActiveLine});
  // Index 3 is the empty paragraph between the two breaks. Even with editCopyActiveLine on, its
  // lone break is not copied.
  Click(3);
  ed_->CopyToClipboard(false);
  EXPECT_EQ(Clip(), "old");
  EXPECT_EQ(clip_.Writes, 0);
  EXPECT_TRUE(Steps().empty());
  // Append puts the copy behind what is there.
  Open(u"ab cd");
  SelectChars(0, 2);
  ed_->CopyToClipboard(false);
  SelectChars(3, 5);
  ed_->CopyToClipboard(true);
  // The two copies are joined directly, with no break or space between them.
  EXPECT_EQ(Clip(), "abcd");
  EXPECT_EQ(Steps(), std::vector<std::string>{"CopyToClipboard Append=1"});
}

TEST_F(ClipboardTest, CutTakesTheSelectionOrTheCaretLine) {
  Open(u"ab\ncd\nef");
  SelectChars(3, 5);
  ed_->CutToClipboard(false);
  // Cutting a selection leaves the line's own break, so an empty line remains. Cutting the caret's
  // line further down takes the break along.
  EXPECT_EQ(Text(), "ab\n\nef");
  EXPECT_EQ(Clip(), "cd");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "ab\ncd\nef");

  Open(u"ab\ncd\nef");
  Options({editCopyActiveLine});
  Click(4);
  ed_->CutToClipboard(false);
  EXPECT_EQ(Text(), "ab\nef");
  EXPECT_EQ(Clip(), "cd\n");
  EXPECT_EQ(clip_.Kind, eckWholeLines);
  // The cut is recorded as one step, with no separate steps for the copy and the deletion inside
  // it.
  EXPECT_EQ(Steps(), std::vector<std::string>{"CutToClipboard"});
  ExpectIndexFresh();

  // A read-only editor copies but deletes nothing.
  Open(u"ab\ncd");
  SelectChars(0, 2);
  ed_->ReadOnly = true;
  ed_->CutToClipboard(false);
  EXPECT_EQ(Text(), "ab\ncd");
  EXPECT_EQ(Clip(), "ab");
}

TEST_F(ClipboardTest, WholeLinesGoAboveTheCaretLine) {
  Open(u"one\ntwo\nthree");
  Options({editCopyActiveLine, editPasteWholeLines});
  Click(1);
  // Puts "one\n" on the clipboard as whole lines; the loop below pastes this same copy into
  // freshly opened texts.
  ed_->CopyToClipboard(false);
  for (int32_t at : {8, 10, 13}) {  // anywhere in "three"
    Open(u"one\ntwo\nthree");
    Options({editCopyActiveLine, editPasteWholeLines});
    Click(at);
    ed_->PasteFromClipboard(false);
    EXPECT_EQ(Text(), "one\ntwo\none\nthree") << at;
    // The line began at 8 and the four characters of "one\n" went in above it, so the caret is at
    // 12 wherever in the line it was.
    EXPECT_EQ(At(), 12) << at;  // the start of its old line
    EXPECT_EQ(EditSteps(), 1);
    ExpectIndexFresh();
    UndoEdit();
    EXPECT_EQ(Text(), "one\ntwo\nthree");
  }
  // With a persistent selection the pasted lines are selected.
  Open(u"one\ntwo");
  Options({editPasteWholeLines, editPersistentSelection});
  Click(5);
  ed_->PasteFromClipboard(false);
  EXPECT_EQ(Text(), "one\none\ntwo");
  // The selection covers the four pasted characters, break included, and ends where "two" now
  // begins.
  EXPECT_EQ(Selection(), "4-8");
  // Without editPasteWholeLines the lines go in at the caret.
  Open(u"one\ntwo");
  Click(5);
  ed_->PasteFromClipboard(false);
  EXPECT_EQ(Text(), "one\ntone\nwo");
}

TEST_F(ClipboardTest, PasteReplacesInsertsOrTypesOver) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t from, to;
    TKVEditorOptions options;
    // Type-over replaces as many characters as are pasted, but not past the line break: "XY" at 1
    // takes "bc" out of "abcd", only "b" out of "ab", and nothing at the line end.
    bool overwrite;
    const char* expected;
    // Equal ends are a caret behind the pasted text. With a persistent selection the old one is
    // not replaced: the paste goes in at the caret, 3, and becomes the new selection, "3-5".
    const char* selection;
  } cases[] = {
      {"at the caret", u"abcd", 2, 2, {}, false, "abXYcd", "4-4"},
      {"over a selection", u"abcd", 1, 3, {}, false, "aXYd", "3-3"},
      {"persistent selection: at the caret, selected", u"abcd", 1, 3, {editPersistentSelection}, false,
       "abcXYd", "3-5"},
      {"type-over", u"abcd", 1, 1, {}, true, "aXYd", "3-3"},
      {"type-over stops at the break", u"ab\ncd", 1, 1, {}, true, "aXY\ncd", "3-3"},
      {"type-over at the line end", u"ab\ncd", 2, 2, {}, true, "abXY\ncd", "4-4"},
  };
  for (const auto& c : cases) {
    Open(c.text);
    Options(c.options);
    ed_->Overwrite = c.overwrite;
    if (c.from == c.to) Click(c.from);
    else SelectChars(c.from, c.to);
    clip_.SetText(u"XY");
    ed_->PasteFromClipboard(false);
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(Selection(), c.selection) << c.name;
    // Holds for replacing too, where a deletion and an insertion have to be grouped into one step.
    EXPECT_EQ(EditSteps(), 1) << c.name;
    EXPECT_EQ(Steps(), std::vector<std::string>{"PasteFromClipboard"}) << c.name;
    UndoEdit();
    EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
  }
}

TEST_F(ClipboardTest, PasteInVirtualSpaceFillsTheGap) {
  Open(u"ab\ncd");
  Options({editBeyondEOL});
  Click(2);
  ed_->CaretRight(false, false, false);
  ed_->CaretRight(false, false, false);
  // The two moves past the line end must have produced virtual spaces first, or the paste would
  // have no gap to fill.
  ASSERT_EQ(Caret().VirtualSpaces, 2);
  clip_.SetText(u"X");
  ed_->PasteFromClipboard(false);
  // The two virtual spaces became real ones in front of the X. The single undo below removes them
  // together with it.
  EXPECT_EQ(Text(), "ab  X\ncd");
  UndoEdit();
  EXPECT_EQ(Text(), "ab\ncd");
}

TEST_F(ClipboardTest, SwapExchangesSelectionAndClipboard) {
  Open(u"one two");
  SelectChars(4, 7);
  clip_.SetText(u"1");
  // True asks for the swap: the old clipboard text replaces the selection, and the selected text
  // takes its place on the clipboard.
  ed_->PasteFromClipboard(true);
  EXPECT_EQ(Text(), "one 1");
  EXPECT_EQ(Clip(), "two");
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetCaption()), "换用剪贴板");
  UndoEdit();
  EXPECT_EQ(Text(), "one two");
}

TEST_F(ClipboardTest, RectanglesRoundTrip) {
  Open(u"abcd\nefgh\nijkl");
  ed_->Monospaced = true;
  SelectChars(1, 13, true);
  ed_->CopyToClipboard(false);
  Click(0);
  ed_->PasteFromClipboard(false);
  // Each row of the block goes in at column 0 of its own line, so three lines change, and one undo
  // reverts all three.
  EXPECT_EQ(Text(), "bcabcd\nfgefgh\njkijkl");
  ExpectIndexFresh();
  UndoEdit();
  EXPECT_EQ(Text(), "abcd\nefgh\nijkl");
  // Text of another program pasted over a rectangular selection goes in as a block.
  SelectChars(1, 13, true);
  clip_.SetText(u"1\n2\n3");
  ed_->PasteFromClipboard(false);
  // Each of the three lines replaces columns 1 to 3 of one row, as in "abcd" to "a1d".
  EXPECT_EQ(Text(), "a1d\ne2h\ni3l");
}

TEST_F(ClipboardTest, ClipsPasteByTheirKind) {
  struct Case {
    const char* name;
    // The last field asks for indenting. Pasting "X\nY" behind two blanks then puts two blanks
    // before the Y as well; without it the Y starts at column 0. Before and after texts go around
    // a selection, or both at the caret when there is none.
    TEditorClip clip;
    const char16_t* text;
    int32_t from, to;
    const char* expected;
  } cases[] = {
      {"text", {ectText, u"X\nY", u"", u"", false}, u"ab\n  cd", 5, 5, "ab\n  X\nYcd"},
      {"indented", {ectText, u"X\nY", u"", u"", true}, u"ab\n  cd", 5, 5, "ab\n  X\n  Ycd"},
      {"rectangular", {ectRectangular, u"1\n2", u"", u"", false}, u"ab\ncd", 1, 1, "a1b\nc2d"},
      {"before and after around the selection", {ectBeforeAfter, u"", u"<", u">", false}, u"abcd", 1, 3,
       "a<bc>d"},
      {"before and after at the caret", {ectBeforeAfter, u"", u"<", u">", false}, u"abcd", 2, 2, "ab<>cd"},
  };
  for (const auto& c : cases) {
    Open(c.text);
    ed_->Monospaced = true;
    if (c.from == c.to) Click(c.from);
    else SelectChars(c.from, c.to);
    clip_.SetClip(c.clip);
    ed_->PasteFromClipboard(false);
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(EditSteps(), 1) << c.name;
    UndoEdit();
    EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
  }
}

TEST_F(ClipboardTest, HexBytesPasteAsDigits) {
  Open(u"");
  auto bytes = TKVEditorDataBuffered::CreateFromBytes(TBytes{0x00, 0xFF}, 0, 2, encBytes);
  clip_.WriteEditorData(std::move(bytes), false, eckHexColumn, 0, 0, {});
  ed_->PasteFromClipboard(false);
  EXPECT_EQ(Text(), "00FF");

  Open(u"");
  // The empty text has no break to take a style from, so the break between the digit rows shows
  // the editor's own setting.
  ed_->LineBreakStyle = lbCRLF;
  // One byte more than a row of 16 holds, so the digits break exactly once, after 32 of them.
  TBytes seventeen(17, 0xAB);
  clip_.WriteEditorData(TKVEditorDataBuffered::CreateFromBytes(seventeen, 0, 17, encBytes), false, eckHexColumn, 0,
                        0, {});
  ed_->PasteFromClipboard(false);
  std::string digits;
  for (int i = 0; i < 16; ++i) digits += "AB";
  EXPECT_EQ(Text(), digits + "\r\nAB");
}

TEST_F(ClipboardTest, PasteIntoAnotherEncodingAndReadOnly) {
  Open(u"xy", kUtf16);
  SelectChars(0, 2);
  ed_->CopyToClipboard(false);
  // The copy was made from UTF-16 data, so the paste has to convert it. The last letter takes two
  // bytes in UTF-8, so byte offsets and character indices part here.
  Open(u"-\u00e9", encUtf8);
  Click(1);
  ed_->PasteFromClipboard(false);
  EXPECT_EQ(Text(), "-xy\u00e9");
  ExpectIndexFresh();

  ed_->ReadOnly = true;
  // Clears the way for the last check, which must see no step from the refused paste and none left
  // over from the one before.
  Reset();
  ed_->PasteFromClipboard(false);
  EXPECT_EQ(Text(), "-xy\u00e9");
  EXPECT_TRUE(Steps().empty());
}

TEST_F(ClipboardTest, DropsReplaceTheSelectionOnlyWhenDroppedOnIt) {
  Open(u"abcdef");
  SelectChars(1, 4);
  // Character 2 lies inside the selection 1 to 4, so the drop replaces "bcd".
  auto onto = ed_->CreateCaretPos(2 * U(), avMain);
  ed_->DropText(onto.get(), u"XY", false, false, false);
  EXPECT_EQ(Text(), "aXYef");
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_EQ(Steps(), std::vector<std::string>{"DropText Before=XY"});
  UndoEdit();
  EXPECT_EQ(Text(), "abcdef");

  SelectChars(1, 3);
  auto elsewhere = ed_->CreateCaretPos(5 * U(), avMain);
  ed_->DropText(elsewhere.get(), u"XY", true, false, false);
  EXPECT_EQ(Text(), "abcdeXYf");
  // The selected "bc" stays in the text because the drop fell outside it. The true argument leaves
  // the dropped text selected.
  EXPECT_EQ(Selection(), "5-7");

  // A read-only editor takes no drop.
  ed_->ReadOnly = true;
  ed_->DropText(elsewhere.get(), u"Z", false, false, false);
  EXPECT_EQ(Text(), "abcdeXYf");
}

TEST_F(ClipboardTest, DropTextBeforeAfterWrapsOrSurroundsTheCaret) {
  Open(u"abcd");
  auto at = ed_->CreateCaretPos(2 * U(), avMain);
  ed_->DropTextBeforeAfter(at.get(), u"<", u">", false, false);
  EXPECT_EQ(Text(), "ab<>cd");
  // The caret stands between the two texts, ready for typing, and not behind both.
  EXPECT_EQ(At(), 3);
  EXPECT_TRUE(ed_->Selections[avMain]->IsEmpty());
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_EQ(Steps(), std::vector<std::string>{"DropTextBeforeAfter Before=<,After=>"});

  Open(u"abcd");
  SelectChars(3, 1);  // backward
  auto inside = ed_->CreateCaretPos(2 * U(), avMain);
  ed_->DropTextBeforeAfter(inside.get(), u"<<", u">", true, false);
  EXPECT_EQ(Text(), "a<<bc>d");
  // The selection was made backward, but comes out forward and includes the new texts: 1 plus two,
  // two and one characters gives 6.
  EXPECT_EQ(Selection(), "1-6");
  UndoEdit();
  EXPECT_EQ(Text(), "abcd");
}

TEST_F(ClipboardTest, DragMovesBetweenEditors) {
  Open(u"source text");
  SelectChars(0, 6);
  TUndoBase sourceUndo;
  // Data and view are moved out of the fixture so that they stay alive while Open puts a second
  // editor in their place.
  auto sourceData = std::move(data_);
  auto sourceView = std::move(view_);
  TKVEditorText* source = ed_;
  // A separate undo base keeps the deletion in the source out of the step count of the target.
  source->Undo = &sourceUndo;
  ed_ = nullptr;
  Open(u"[]");
  EXPECT_TRUE(ed_->CanDropFrom(source));
  auto pos = ed_->CreateCaretPos(1 * U(), avMain);
  ed_->FinishDragMove(source, pos.get(), true);
  EXPECT_EQ(Text(), "[source]");
  EXPECT_EQ(Utf16ToUtf8(sourceData->GetText(0, sourceData->Size)), " text");
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_EQ(sourceUndo.UndoCount() > 0, true);
  // The source has no selection any more: nothing more can be dropped from it.
  EXPECT_FALSE(ed_->CanDropFrom(source));
  ed_->ReadOnly = true;
  // Gives the source a selection again, so that being read-only is the only thing left that can
  // refuse the drop.
  source->SelectOffsets(0, 1, false);
  EXPECT_FALSE(ed_->CanDropFrom(source));
  source->Undo = nullptr;
  sourceView.reset();
}

TEST_F(ClipboardTest, InsertDataAndFilesAreOneStepEach) {
  Open(u"ab");
  Click(1);
  ed_->InsertData(TKVEditorDataBuffered::CreateFromString(u"12", kUtf16), u"x", false);
  // Lands behind "12" because the first insertion left the caret after its text.
  ed_->InsertFile(TKVEditorDataBuffered::CreateFromString(u"34", kUtf16), u"f.txt");
  EXPECT_EQ(Text(), "a1234b");
  EXPECT_EQ(EditSteps(), 2);
  EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetDescription()), "插入文件 f.txt");
}

}  // namespace
}  // namespace vtq::test
