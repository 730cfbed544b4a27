/*
 * Runs the seven deleting commands of the text editor and checks the remaining text, the caret,
 * its virtual spaces and the undo steps. Perform turns an enumerator into the matching editor
 * call, so that tables and loops can hold commands as data, and Name gives the text expected for
 * the recorded step. The cases cover breaks of one and two characters, combining marks, virtual
 * space beyond a line end, unindenting, merged key presses, read-only editors and wrapped lines.
 */
#include <gtest/gtest.h>

#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

using DeletingCommandsTest = KeyboardTest;

// A new command needs a case in both Perform and Name: without one, Perform does nothing and Name
// returns an empty string.
enum TCommand : uint8_t { kBackspace, kDeleteChar, kDeleteLine, kBeheadLine, kBeheadWord, kTruncateLine,
                          kTruncateWord };

void Perform(TKVEditorText& E, TCommand C) {
  switch (C) {
    case kBackspace: E.Backspace(); break;
    case kDeleteChar: E.DeleteChar(); break;
    case kDeleteLine: E.DeleteLine(); break;
    case kBeheadLine: E.BeheadLine(); break;
    case kBeheadWord: E.BeheadWord(); break;
    case kTruncateLine: E.TruncateLine(); break;
    case kTruncateWord: E.TruncateWord(); break;
  }
}

const char* Name(TCommand C) {
  switch (C) {
    case kBackspace: return "Backspace";
    case kDeleteChar: return "DeleteChar";
    case kDeleteLine: return "DeleteLine";
    case kBeheadLine: return "BeheadLine";
    case kBeheadWord: return "BeheadWord";
    case kTruncateLine: return "TruncateLine";
    case kTruncateWord: return "TruncateWord";
  }
  return "";
}

TEST_F(DeletingCommandsTest, EachCommandDeletesWhatItsKeyPromises) {
  // Positions are in characters. Virtual spaces become real only when a deletion pulls text up to
  // the caret: with the caret 3 beyond the end of "ab", DeleteChar gives "ab   cd" and caret 2 + 3
  // = 5, whereas Backspace just steps from 2 virtual spaces to 1 and leaves the text alone.
  struct Case {
    const char* name;
    const char16_t* text;
    TKVEditorOptions options;
    int32_t at, virtualSpaces;
    std::vector<TCommand> commands;
    const char* expected;
    int32_t caret, caretVirtual;
  } cases[] = {
      {"backspace at 0", u"ab", {}, 0, 0, {kBackspace}, "ab", 0, 0},
      {"backspace after CR LF", u"ab\r\ncd", {}, 4, 0, {kBackspace}, "abcd", 2, 0},
      {"backspace after LF", u"ab\ncd", {}, 3, 0, {kBackspace}, "abcd", 2, 0},
      {"backspace after CR", u"ab\rcd", {}, 3, 0, {kBackspace}, "abcd", 2, 0},
      {"backspace in virtual space", u"ab\ncd", {editBeyondEOL}, 2, 2, {kBackspace}, "ab\ncd", 2, 1},
      {"delete before CR LF", u"ab\r\ncd", {}, 2, 0, {kDeleteChar}, "abcd", 2, 0},
      {"delete a letter with its marks", u"e\u0301\u0302x", {}, 0, 0, {kDeleteChar}, "x", 0, 0},
      {"delete at the end", u"ab", {}, 2, 0, {kDeleteChar}, "ab", 2, 0},
      {"delete beyond the line end", u"ab\ncd", {editBeyondEOL}, 2, 3, {kDeleteChar}, "ab   cd", 5, 0},
      {"truncate word beyond the line end", u"ab\n  cd", {editBeyondEOL}, 2, 3, {kTruncateWord}, "ab   cd", 5, 0},
      {"behead word", u"ab  ", {}, 4, 0, {kBeheadWord}, "ab", 2, 0},
      {"behead word twice", u"ab  ", {}, 4, 0, {kBeheadWord, kBeheadWord}, "", 0, 0},
      {"behead word after a break", u"ab\r\ncd", {}, 4, 0, {kBeheadWord}, "abcd", 2, 0},
      {"truncate word", u"ab  cd", {}, 0, 0, {kTruncateWord}, "  cd", 0, 0},
      {"truncate word joins the next line", u"ab\n  x", {}, 2, 0, {kTruncateWord}, "abx", 2, 0},
      {"truncate word at the end", u"ab", {}, 2, 0, {kTruncateWord}, "ab", 2, 0},
      {"behead line", u"abc\ndef", {}, 6, 0, {kBeheadLine}, "abc\nf", 4, 0},
      {"truncate line", u"abc\ndef", {}, 1, 0, {kTruncateLine}, "a\ndef", 1, 0},
      {"truncate line at its end", u"abc\ndef", {}, 3, 0, {kTruncateLine}, "abc\ndef", 3, 0},
      {"delete a middle line", u"ab\ncd\nef", {}, 4, 0, {kDeleteLine}, "ab\nef", 4, 0},
      {"delete the last line", u"ab\ncd", {}, 4, 0, {kDeleteLine}, "ab\n", 3, 0},
      {"delete the only line", u"abc", {}, 1, 0, {kDeleteLine}, "", 0, 0},
  };
  for (const auto& c : cases) {
    Open(c.text);
    // The options must be set before the caret moves, because the virtual positions below are
    // reached under editBeyondEOL.
    ed_->Options = c.options;
    Put(c.at);
    for (int i = 0; i < c.virtualSpaces; ++i) ed_->CaretRight(false, false, false);
    // Stops here if the starting position was not reached, as the results after it would mean
    // nothing.
    ASSERT_EQ(Caret().VirtualSpaces, c.virtualSpaces) << c.name;
    Reset();
    // Run twice on "ab  ", BeheadWord first takes the trailing spaces and then the word.
    for (TCommand command : c.commands) Perform(*ed_, command);
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(At(), c.caret) << c.name;
    EXPECT_EQ(Caret().VirtualSpaces, c.caretVirtual) << c.name;
    // Each edit bracket that was opened must be closed again, also when a command found nothing to
    // delete.
    EXPECT_EQ(recording_.Nesting, 0) << c.name;
  }
}

TEST_F(DeletingCommandsTest, BackspaceUnindentsToTheIndentOfAnEarlierParagraph) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t at, virtualSpaces;
    const char* expected;
    int32_t column;
  } cases[] = {
      {"below an indent of 4", u"    a\n\n        ", 15, 0, "    a\n\n    ", 4},
      {"no indented paragraph", u"a\n        ", 10, 0, "a\n", 0},
      {"a tab-indented paragraph", u"\ta\n            ", 15, 0, "\ta\n        ", 8},
      {"virtual space below 4", u"    a\n", 6, 8, "    a\n", 4},
      {"virtual space below 2", u"  a\n", 4, 8, "  a\n", 2},
      {"virtual space, no indent", u"a\n", 2, 8, "a\n", 0},
      {"text before the caret", u"    a\n  b  ", 11, 0, "    a\n  b ", 4},
  };
  for (const auto& c : cases) {
    Open(c.text);
    ed_->Options = {editAutoIndent, editBackspaceUnindent, editBeyondEOL};
    Put(c.at);
    // Each step to the right adds one virtual space. On the empty last paragraph 8 steps give
    // column 8, and one Backspace then returns to the earlier indent of 4 or 2, or to 0 if there
    // is none.
    for (int i = 0; i < c.virtualSpaces; ++i) ed_->CaretRight(false, false, false);
    Reset();
    ed_->Backspace();
    EXPECT_EQ(Text(), c.expected) << c.name;
    // With text before the caret only one character goes: in "  b  " the column drops from 5 to 4.
    // With blanks alone, column 8 falls straight to the indent of 4, past the empty paragraph in
    // between.
    EXPECT_EQ(Caret().Column, c.column) << c.name;
    // At most one step, not exactly one, since moving back through virtual space changes no text.
    EXPECT_LE(EditSteps(), 1) << c.name;
  }
}

TEST_F(DeletingCommandsTest, RunsOfKeyPressesMergeIntoOneUndoStep) {
  Open(u"abcdef");
  Put(4);
  for (int i = 0; i < 3; ++i) ed_->Backspace();
  EXPECT_EQ(Text(), "aef");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "abcdef");

  Open(u"abcdef");
  Put(1);
  for (int i = 0; i < 3; ++i) ed_->DeleteChar();
  EXPECT_EQ(Text(), "aef");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "abcdef");

  // A caret move in between ends the run.
  Open(u"abcdef");
  Put(4);
  ed_->Backspace();
  // After the first Backspace the text is "abcef" with the caret at 3; the move to 2 makes the
  // second one remove "b" as a step of its own.
  ed_->CaretLeft(false, false, false);
  ed_->Backspace();
  EXPECT_EQ(Text(), "acef");
  EXPECT_EQ(EditSteps(), 2);
}

TEST_F(DeletingCommandsTest, StepsAreRecordedAndAReadOnlyEditorDeletesNothing) {
  for (bool readOnly : {false, true}) {
    Open(u"ab cd\nef gh\nij");
    ed_->ReadOnly = readOnly;
    Put(4);
    // The order matters, as each command works on what the last one left: "ab d", "ab ", "ab" in
    // the first line, then "abef gh" after the join, "ef gh", an empty line and finally "ij".
    for (TCommand c : {kBackspace, kDeleteChar, kBeheadWord, kTruncateWord, kBeheadLine, kTruncateLine, kDeleteLine})
      Perform(*ed_, c);
    std::vector<std::string> expected;
    if (!readOnly) {
      for (TCommand c : {kBackspace, kDeleteChar, kBeheadWord, kTruncateWord, kBeheadLine, kTruncateLine, kDeleteLine})
        expected.push_back(Name(c));
      EXPECT_EQ(Text(), "ij");
    } else {
      EXPECT_EQ(Text(), "ab cd\nef gh\nij");
    }
    // For the read-only editor the expected list is empty: refused commands must not leave steps
    // behind.
    EXPECT_EQ(Steps(), expected) << readOnly;
    EXPECT_EQ(recording_.Nesting, 0);
  }
}

TEST_F(DeletingCommandsTest, WrappedLinesEndAtTheWrapPoint) {
  for (TCommand c : {kBeheadLine, kTruncateLine, kDeleteChar}) {
    Open(std::u16string(30, u'x') + u"\nyy");
    ed_->SetWordWrap(20, 0);
    ASSERT_EQ(ed_->ViewLines(avMain)[1].style, lbImplicit);
    // Turns the buffer offset of the second view line into characters, the unit that Put and At
    // use.
    const int32_t wrap = ed_->ViewLines(avMain)[1].offset / U();
    // The positions 2 and 3 used below must lie inside the first view line.
    ASSERT_GT(wrap, 5);
    if (c == kBeheadLine) {
      // Three characters into the second view line, so BeheadLine removes exactly those three and
      // stops at the wrap point, not at the start of the paragraph.
      Put(wrap + 3);
      Perform(*ed_, c);
      EXPECT_EQ(Text(), std::string(wrap, 'x') + std::string(30 - wrap - 3, 'x') + "\nyy");
      EXPECT_EQ(At(), wrap);
    } else if (c == kTruncateLine) {
      Put(2);
      Perform(*ed_, c);
      EXPECT_EQ(Text(), std::string(2 + 30 - wrap, 'x') + "\nyy");
    } else {
      // At the end of the wrapped line: the first character of the next one goes.
      Put(3);
      ed_->CaretEnd(false, false, false, false);
      ASSERT_EQ(At(), wrap);
      ASSERT_EQ(Caret().Line, 0);
      Perform(*ed_, c);
      EXPECT_EQ(Text(), std::string(29, 'x') + "\nyy");
    }
  }
}

}  // namespace
}  // namespace vtq::test
