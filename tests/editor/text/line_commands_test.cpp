#include <gtest/gtest.h>

#include <string>

#include "editor/text/text_line_commands.h"
#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

class LineCommandsTest : public KeyboardTest {
 protected:
  void ExpectIndexFresh() { EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())); }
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
    EXPECT_EQ(undo_.UndoCount(), 0) << c.name;
  }
}

TEST_F(LineCommandsTest, PrefixSelectionPrefixesParagraphsOrARectangle) {
  Open(u"ab\ncd\nef\ngh");
  SelectChars(4, 7);  // mid line 2 to mid line 3
  ed_->PrefixSelection(u"> ");
  EXPECT_EQ(Text(), "ab\n> cd\n> ef\ngh");
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetCaption()), "前缀块");
  ExpectIndexFresh();
  UndoEdit();
  EXPECT_EQ(Text(), "ab\ncd\nef\ngh");

  // A rectangle at column 10 pads a line of 3 characters with 7 spaces.
  Open(u"0123456789ab\nxyz\n0123456789cd");
  ed_->Monospaced = true;  // rectangles need a fixed-pitch layout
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

}  // namespace
}  // namespace vtq::test
