/*
 * Runs the duplicate, swap, prefix, move, indent and outdent commands on short texts and compares
 * the text, selection and caret they leave. A test opens a text, sets the caret or selection,
 * empties the undo list and macro, runs the command and reads the state back. The emptying has to
 * come after the setup, because the undo and macro counts are meant to cover the command alone.
 * Many cases then undo the edit and expect the opening text again.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/text/text_line_commands.h"
#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

class LineCommandsTest : public KeyboardTest {
 protected:
  // Compares the paragraphs the editor holds after an edit with those obtained from the buffer
  // alone, so an edit that gets the text right but leaves stale paragraph data still fails.
  void ExpectIndexFresh() { EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())); }
  // The counterpart of Selection() for the alternate view; the tests attach that view before
  // calling it.
  std::string AltSelection() {
    const TTextSelectionRange& s = *ed_->Selections[avAlternate];
    return std::to_string(s.From->Offset / U()) + "-" + std::to_string(s.To->Offset / U());
  }
};

TEST_F(LineCommandsTest, DuplicateLineCopiesTheCaretParagraphBelowItself) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t at;
    TKVEditorLineBreakStyle style;
    const char* expected;
    int32_t caret;
  } cases[] = {
      {"a middle line", u"ab\ncd\nef", 4, lbLF, "ab\ncd\ncd\nef", 7},
      {"a last line without a break", u"ab\ncd", 4, lbCRLF, "ab\ncd\r\ncd", 8},
      {"a last line with a break", u"ab\r\n", 1, lbLF, "ab\r\nab\r\n", 5},
  };
  for (const auto& c : cases) {
    Open(c.text);
    // Has to follow Open, which sets the style to LF.
    ed_->LineBreakStyle = c.style;
    Put(c.at);
    ed_->DuplicateLine();
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(At(), c.caret) << c.name;
    ExpectIndexFresh();
    EXPECT_EQ(EditSteps(), 1);
    EXPECT_EQ(Steps(), std::vector<std::string>{"DuplicateLine"}) << c.name;
    UndoEdit();
    EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
  }
  // The empty last paragraph and a read-only editor do nothing.
  Open(u"ab\n");
  Put(3);
  ed_->DuplicateLine();
  EXPECT_EQ(Text(), "ab\n");
  Open(u"ab");
  Put(0);
  ed_->ReadOnly = true;
  ed_->DuplicateLine();
  EXPECT_EQ(Text(), "ab");
}

TEST_F(LineCommandsTest, DuplicateSelectionCopiesAndSelectsTheCopy) {
  Open(u"one two");
  SelectChars(0, 3);
  ed_->DuplicateSelection(nullptr);
  EXPECT_EQ(Text(), "oneone two");
  // The copy goes in directly after the original, at 3, and the selection moves on to it.
  EXPECT_EQ(Selection(), "3-6");
  UndoEdit();
  EXPECT_EQ(Text(), "one two");

  // Without selections the caret's line is duplicated.
  Open(u"ab\ncd");
  Put(1);
  ed_->DuplicateSelection(nullptr);
  EXPECT_EQ(Text(), "ab\nab\ncd");
}

TEST_F(LineCommandsTest, SwapSelectionsExchangesTheTwoViewsTexts) {
  Open(u"abc..vwxyz..");
  AttachAlternate();
  ed_->SelectOffsetsInView(0, 3 * U(), false, avMain);
  ed_->SelectOffsetsInView(5 * U(), 10 * U(), false, avAlternate);
  Reset();
  // Each view's selection stays at its own place in the text and takes the length of what arrived:
  // main becomes 0-5, and after the two dots the alternate one starts at 5 + 2 = 7. Both
  // replacements make up a single undo step.
  ed_->SwapSelections();
  EXPECT_EQ(Text(), "vwxyz..abc..");
  EXPECT_EQ(Selection(), "0-5");
  EXPECT_EQ(AltSelection(), "7-10");
  ExpectIndexFresh();
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "abc..vwxyz..");

  // Empty selections: the caret paragraphs with their breaks.
  Open(u"one\ntwo\nthree\n");
  AttachAlternate();
  ed_->SetCaretOffsetInView(avMain, 1 * U());
  // Character 9 is inside "three", which starts at 8 (4 for "one" and its break, 4 for "two" and
  // its break).
  ed_->SetCaretOffsetInView(avAlternate, 9 * U());
  Reset();
  ed_->SwapSelections();
  EXPECT_EQ(Text(), "three\ntwo\none\n");
  ExpectIndexFresh();
}

TEST_F(LineCommandsTest, SwapSelectionsLeavesOverlappingSelectionsAlone) {
  struct Case {
    const char* name;
    int32_t mainFrom, mainTo, altFrom, altTo;
  } cases[] = {
      {"the main one contains the other", 0, 8, 2, 4},
      {"the other contains the main one", 2, 4, 0, 8},
      {"partly overlapping", 0, 5, 3, 8},
  };
  for (const auto& c : cases) {
    Open(u"abcdefghij");
    AttachAlternate();
    ed_->SelectOffsetsInView(c.mainFrom * U(), c.mainTo * U(), false, avMain);
    ed_->SelectOffsetsInView(c.altFrom * U(), c.altTo * U(), false, avAlternate);
    Reset();
    ed_->SwapSelections();
    EXPECT_EQ(Text(), "abcdefghij") << c.name;
    // Counts the whole undo list, not only edits, so a refused swap may not leave even a caret or
    // selection step behind.
    EXPECT_EQ(undo_.UndoCount(), 0) << c.name;
  }
}

TEST_F(LineCommandsTest, PrefixSelectionPrefixesParagraphsOrARectangle) {
  Open(u"ab\ncd\nef\ngh");
  SelectChars(4, 7);  // mid line 2 to mid line 3
  ed_->PrefixSelection(u"> ");
  EXPECT_EQ(Text(), "ab\n> cd\n> ef\ngh");
  EXPECT_EQ(EditSteps(), 1);
  // Reads the newest undo item, so the edit has to be the last step on the list, with no caret
  // step after it.
  EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetCaption()), "前缀块");
  ExpectIndexFresh();
  UndoEdit();
  EXPECT_EQ(Text(), "ab\ncd\nef\ngh");

  // A rectangle at column 10 pads a line of 3 characters with 7 spaces.
  Open(u"0123456789ab\nxyz\n0123456789cd");
  ed_->Monospaced = true;  // rectangles need a fixed-pitch layout
  // Offset 29 is column 12 of the third line, which starts at 13 + 4 = 17, so the block covers
  // columns 10 to 12.
  ed_->SelectOffsets(10 * U(), 29 * U(), true);
  Reset();
  int32_t c1, c2, l1, l2;
  ed_->Selections[avMain]->GetColumnsAndLines(c1, c2, l1, l2);
  ASSERT_EQ(c1, 10);
  ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  ed_->PrefixSelection(u"#");
  EXPECT_EQ(Text(), "0123456789#ab\nxyz       #\n0123456789#cd");
  ExpectIndexFresh();
}


TEST_F(LineCommandsTest, MoveSelectionMovesTheTextToTheTarget) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t from, to, target;  // characters
    const char* expected;
    const char* selection;
  } cases[] = {
      {"forward in a line", u"one two three", 0, 4, 8, "two one three", "4-8"},
      {"backward in a line", u"one two three", 8, 13, 0, "threeone two ", "0-5"},
      {"to another line", u"ab\ncd\nef", 0, 3, 8, "cd\nefab\n", "5-8"},
  };
  for (const auto& c : cases) {
    Open(c.text);
    SelectChars(c.from, c.to);
    TTextCaretPos target(c.target * U());
    ed_->MoveSelection(&target);
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(Selection(), c.selection) << c.name;
    // The caret has to stand at the end of the moved text, the number after the dash.
    EXPECT_EQ(std::to_string(At()), std::string(c.selection).substr(std::string(c.selection).find('-') + 1));
    EXPECT_EQ(EditSteps(), 1) << c.name;
    EXPECT_EQ(Steps(), std::vector<std::string>{"MoveSelection"}) << c.name;
    EXPECT_FALSE(ed_->DropPosition) << c.name;
    ExpectIndexFresh();
    UndoEdit();
    EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
  }

  // Three columns beyond a line's end: three spaces, then the word, selected.
  Open(u"abc def\nxy");
  ed_->Options.Include(editBeyondEOL);
  SelectChars(0, 3);
  TTextCaretPos beyond(10 * U());
  beyond.VirtualSpaces = 3;
  ed_->PlaceCaret(beyond, avMain);
  // Line "xy" has 2 characters, and 3 virtual spaces make column 5.
  ASSERT_EQ(beyond.Column, 5);
  ed_->MoveSelection(&beyond);
  EXPECT_EQ(Text(), " def\nxy   abc");
  // Without "abc" the text is 7 characters long; the 3 spaces fill it up to 10, where the word
  // goes in. The spaces stay outside the selection but belong to the same undo step.
  EXPECT_EQ(Selection(), "10-13");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "abc def\nxy");

  // A target inside the selection, no selection, or a read-only editor: nothing.
  Open(u"abc def");
  SelectChars(0, 5);
  TTextCaretPos inside(2 * U());
  ed_->MoveSelection(&inside);
  ed_->MoveSelection(nullptr);  // the caret stands at the selection's end
  EXPECT_EQ(Text(), "abc def");
  EXPECT_EQ(undo_.UndoCount(), 0);
  EXPECT_TRUE(Steps().empty());
  SelectChars(0, 3);
  ed_->ReadOnly = true;
  TTextCaretPos end(7 * U());
  ed_->MoveSelection(&end);
  EXPECT_EQ(Text(), "abc def");
}

TEST_F(LineCommandsTest, MoveSelectionTakesTheOtherViewsSelectionToTheCaret) {
  Open(u"one two three");
  AttachAlternate();
  ed_->SelectOffsetsInView(4 * U(), 8 * U(), false, avAlternate);
  ed_->SetCaretOffsetInView(avMain, 13 * U());
  Reset();
  // With no target given the main caret is the target, and as the main view has no selection the
  // text comes from the alternate one, "two ". The moved text ends up selected in the main view.
  ed_->MoveSelection(nullptr);
  EXPECT_EQ(Text(), "one threetwo ");
  EXPECT_EQ(Selection(), "9-13");
  EXPECT_TRUE(ed_->Selections[avAlternate]->IsEmpty());
}

TEST_F(LineCommandsTest, MoveSelectionMovesABlock) {
  Open(u"abcd\nefgh");
  ed_->Monospaced = true;  // rectangles need a fixed-pitch layout
  ed_->SelectOffsets(1 * U(), 7 * U(), true);  // column 1 to 2 on both lines
  ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  Reset();
  TTextCaretPos target(4 * U());
  ed_->MoveSelection(&target);
  // The block is "b" over "f". Its removal shortens both lines to 3 characters, so the target
  // column 4 becomes 3 and the pieces land at the line ends.
  EXPECT_EQ(Text(), "acdb\neghf");
  EXPECT_TRUE(ed_->Selections[avMain]->Rectangular);
  EXPECT_EQ(Utf16ToUtf8(ed_->GetSelectedText()), "b\nf\n");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "abcd\nefgh");
}

TEST_F(LineCommandsTest, IndentSelectionPrefixesTheWholeSelectedLines) {
  const std::u16string text = u"l1\nl2\nl3\nl4\nl5";
  struct Case {
    const char* name;
    int32_t columns;
    bool tabs;
    const char* expected;
    const char* selection;
  } cases[] = {
      {"four spaces", 4, false, "l1\n    l2\n    l3\n    l4\nl5", "3-24"},
      {"two tabs of four columns", 8, true, "l1\n\t\tl2\n\t\tl3\n\t\tl4\nl5", "3-18"},
  };
  for (const auto& c : cases) {
    Open(text);
    ed_->SetTabSize(4);
    SelectChars(4, 10);  // mid line 2 to mid line 4
    ed_->IndentSelection(c.columns, c.tabs);
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(Selection(), c.selection) << c.name;
    ASSERT_EQ(EditSteps(), 1) << c.name;
    auto* item = dynamic_cast<TKVEditorUndoEdit*>(undo_.UndoItems(undo_.UndoCount() - 1));
    EXPECT_EQ(Utf16ToUtf8(item->GetCaption()), "缩进") << c.name;
    EXPECT_EQ(Utf16ToUtf8(item->GetDescription()), "缩进选定的文本") << c.name;
    EXPECT_TRUE(item->SyncBracket) << c.name;
    ExpectIndexFresh();
    UndoEdit();
    EXPECT_EQ(Text(), Utf16ToUtf8(text)) << c.name;
    ExpectIndexFresh();
    // The redo has to restore the paragraph data as well as the text, hence the further check
    // below.
    undo_.Redo();
    EXPECT_EQ(Text(), c.expected) << c.name;
    ExpectIndexFresh();
  }
  // Without a selection: the caret's paragraph. Tab over lines indents by TabSize.
  Open(u"ab\ncd");
  SelectChars(4, 4);
  ed_->IndentSelection(2, false);
  EXPECT_EQ(Text(), "ab\n  cd");
  Open(u"ab\ncd\n");
  // Without tab characters the indent of one TabSize goes in as 3 spaces.
  ed_->Options.Exclude(editUseTabChars);
  ed_->SetTabSize(3);
  SelectChars(1, 4);
  ed_->Tab(false);
  EXPECT_EQ(Text(), "   ab\n   cd\n");
  EXPECT_EQ(EditSteps(), 1);
}

TEST_F(LineCommandsTest, OutdentSelectionTakesUpToTheColumnsOfLeadingBlanks) {
  const std::u16string text = u"\tx\n  y\nz\n      w\n";
  Open(text);
  SelectChars(0, static_cast<int32_t>(text.size()));
  ed_->OutdentSelection(4);  // TabSize 8: the tab goes and four columns come back as spaces
  // A line gives up only the blanks it has: "y" loses its two, "z" has none, and "w" keeps 2 of
  // its 6.
  EXPECT_EQ(Text(), "    x\ny\nz\n  w\n");
  ASSERT_EQ(EditSteps(), 1);
  auto* item = dynamic_cast<TKVEditorUndoEdit*>(undo_.UndoItems(undo_.UndoCount() - 1));
  EXPECT_EQ(Utf16ToUtf8(item->GetCaption()), "升级");
  EXPECT_EQ(Utf16ToUtf8(item->GetDescription()), "升级所选的文本");
  EXPECT_TRUE(item->SyncBracket);
  EXPECT_TRUE(item->SyncFlag);
  ExpectIndexFresh();
  EXPECT_TRUE(ed_->InsertPushesSelStart);
  EXPECT_TRUE(ed_->InsertPushesAll);
  UndoEdit();
  EXPECT_EQ(Text(), Utf16ToUtf8(text));
  ExpectIndexFresh();

  // A block: the blanks left of it go, at most Columns of them per line.
  Open(u"ab    cd\nxy  zw\nq");
  ed_->Monospaced = true;
  ed_->SelectOffsets(7 * U(), 14 * U(), true);  // columns 5 to 7 of lines 0 and 1
  ASSERT_TRUE(ed_->Selections[avMain]->IsWide());
  Reset();
  ed_->OutdentSelection(3);
  EXPECT_EQ(Text(), "ab cd\nxy  zw\nq");  // line 1 has no blank left of column 5
  EXPECT_EQ(EditSteps(), 1);
  ExpectIndexFresh();
}


TEST_F(LineCommandsTest, TheEmptyLastParagraphAndAZeroWidthBlock) {
  // An empty selection in the empty last paragraph takes in nothing: there is
  // nothing to indent, and the paragraph before stays as it is.
  Open(u"ab\ncd\n");
  SelectChars(6, 6);
  ed_->SelectFullParas();
  EXPECT_EQ(Selection(), "6-6");
  ed_->IndentSelection(2, false);
  ed_->OutdentSelection(2);
  EXPECT_EQ(Text(), "ab\ncd\n");
  EXPECT_EQ(EditSteps(), 0);

  // A block of zero width is an empty selection; outdenting works on the
  // paragraphs it spans, Tab indents them.
  Open(u"  ab\n  cd\n  ef");
  ed_->Monospaced = true;
  ed_->SelectOffsets(1 * U(), 6 * U(), true);  // column 1 of lines 0 and 1
  ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  ASSERT_FALSE(ed_->HasSelection());
  Reset();
  ed_->OutdentSelection(1);
  EXPECT_EQ(Text(), " ab\n cd\n  ef");
  EXPECT_EQ(EditSteps(), 1);
  ed_->Options.Exclude(editUseTabChars);
  ed_->SetTabSize(2);
  ed_->SelectOffsets(1 * U(), 5 * U(), true);
  ed_->Tab(false);
  EXPECT_EQ(Text(), "   ab\n   cd\n  ef");
  ExpectIndexFresh();
}

}  // namespace
}  // namespace vtq::test
