/*
 * Exercises the editor's typing and insertion commands through their visible results: the text,
 * caret, selection, undo steps and recorded macro steps. A test opens a text, then sets options
 * and the caret or a selection, runs the command and compares; settings come after Open and before
 * the command that depends on them. Put, SelectChars and At count characters, while
 * CreateCaretPos, SetCaretOffset and SelectOffsets take buffer offsets, hence the factor U(). The
 * closing test makes string insertion throw, to see that commands built on it leave no open undo
 * item, update or macro step behind.
 */
#include <gtest/gtest.h>

#include "text/encodings.h"
#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

using TypingCommandsTest = KeyboardTest;

// Sends one command per character, as separate key presses would, so that merging in the undo list
// is put to work; a single InsertString would not show it.
void Type(TKVEditorText& E, std::u16string_view S) {
  for (char16_t c : S) E.InsertTypedCharWide(c);
}

TEST_F(TypingCommandsTest, TypedCharactersFollowTheThaiSequenceAndTypeOverRules) {
  struct Case {
    const char* name;
    const char16_t* text;
    // Caret position in characters, used only when selFrom is -1; the selection row gives 3 here,
    // but its caret comes from SelectChars(1, 3).
    int32_t at;
    bool overwrite;
    int32_t selFrom, selTo;  // -1: no selection
    char16_t typed;
    // An expected text equal to the input means the character was refused: a tone mark needs a
    // fitting Thai character before it, and a class 4 vowel may not follow a tone mark.
    const char* expected;
  } cases[] = {
      {"tone mark at 0", u"", 0, false, -1, -1, 0x0E48, ""},
      {"tone mark after a Latin letter", u"a", 1, false, -1, -1, 0x0E48, "a"},
      {"tone mark after a consonant", u"\u0E01", 1, false, -1, -1, 0x0E48, "\u0E01\u0E48"},
      {"tone mark after class 4", u"\u0E01\u0E34", 2, false, -1, -1, 0x0E48, "\u0E01\u0E34\u0E48"},
      {"class 4 after a tone mark", u"\u0E01\u0E48", 2, false, -1, -1, 0x0E34, "\u0E01\u0E48"},
      {"SARA AM after a tone mark", u"\u0E01\u0E48", 2, false, -1, -1, 0x0E33, "\u0E01\u0E48\u0E33"},
      {"a consonant anywhere", u"", 0, false, -1, -1, 0x0E01, "\u0E01"},
      {"type-over a letter", u"ab\ncd", 0, true, -1, -1, u'x', "xb\ncd"},
      {"type-over at a line end inserts", u"ab\ncd", 2, true, -1, -1, u'x', "abx\ncd"},
      {"type-over at the text end inserts", u"ab", 2, true, -1, -1, u'x', "abx"},
      {"type-over a selection deletes it first", u"abcd", 3, true, 1, 3, u'x', "axd"},
      {"insert mode", u"ab", 1, false, -1, -1, u'x', "axb"},
  };
  for (const auto& c : cases) {
    Open(c.text);
    ed_->Overwrite = c.overwrite;
    if (c.selFrom >= 0) SelectChars(c.selFrom, c.selTo);
    else Put(c.at);
    ed_->InsertTypedCharWide(c.typed);
    EXPECT_EQ(Text(), c.expected) << c.name;
  }
}

// The undo count tells merged typing from separate items, and the text after one undo shows where
// the last item began.
TEST_F(TypingCommandsTest, TypingMergesIntoOneUndoStepUntilANewLineOrACaretMove) {
  Open(u"");
  Put(0);
  Type(*ed_, u"abc");
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "");

  // The line break is an item of its own: "ab", the break and "cd" make three, so one undo takes
  // back "cd" alone and leaves the break.
  Open(u"");
  Put(0);
  Type(*ed_, u"ab");
  ed_->NewLine();
  Type(*ed_, u"cd");
  EXPECT_EQ(Text(), "ab\ncd");
  EXPECT_EQ(EditSteps(), 3);
  UndoEdit();
  EXPECT_EQ(Text(), "ab\n");

  // Left and right bring the caret back to 2, so the typing goes on at the same place; the
  // movement itself must end the merging, not a changed offset.
  Open(u"");
  Put(0);
  Type(*ed_, u"ab");
  ed_->CaretLeft(false, false, false);
  ed_->CaretRight(false, false, false);
  Type(*ed_, u"cd");
  EXPECT_EQ(EditSteps(), 2);
  UndoEdit();
  EXPECT_EQ(Text(), "ab");

  // Type-over items merge with each other as well.
  Open(u"wxyz");
  // The merged item has to keep both overwritten letters, since a single undo must bring back "wx"
  // and not just remove "ab".
  ed_->Overwrite = true;
  Put(0);
  Type(*ed_, u"ab");
  EXPECT_EQ(Text(), "abyz");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "wxyz");
}

// A command that works through another one, as NewLine does through InsertString, must record only
// itself, or playing the macro back would insert twice.
TEST_F(TypingCommandsTest, StepsAreRecordedNestedAndNotInAReadOnlyEditor) {
  Open(u"ab\ncd");
  Put(1);
  ed_->InsertTypedCharWide(u'a');
  ed_->InsertTypedChar('b');
  ed_->InsertString(u"xy");
  // An empty string leaves no step: nine calls are made here, but eight steps are expected.
  ed_->InsertString(u"");
  ed_->Tab(true);
  ed_->Tab(false);
  ed_->NewLine();
  ed_->InsertPageBreak();
  ed_->InsertRectangularString(u"p\nq", 3, avMain);
  // Characters are recorded by their decimal code, 97 for 'a', and a forward Tab is written
  // without its parameter.
  const std::vector<std::string> expected = {"InsertTypedCharWide C=97",
                                             "InsertTypedChar C=98",
                                             "InsertString S=xy",
                                             "Tab Backward=1",
                                             "Tab",
                                             "NewLine",
                                             "InsertPageBreak",
                                             "InsertRectangularString S=p\nq,Columns=3"};
  EXPECT_EQ(Steps(), expected);
  // Zero means that each step begun was also ended; a leftover level would make later commands
  // look nested and go unrecorded.
  EXPECT_EQ(recording_.Nesting, 0);

  Open(u"ab\ncd");
  ed_->ReadOnly = true;
  // The selection gives DeleteSelection, and the insertions that would replace it, something to
  // change if the read-only check were missing.
  SelectChars(0, 2);
  const std::string before = Text();
  ed_->InsertTypedCharWide(u'a');
  ed_->InsertString(u"xy");
  ed_->NewLine();
  ed_->InsertPageBreak();
  ed_->Tab(false);
  ed_->InsertRectangularString(u"p", 1, avMain);
  ed_->InsertIndented(u"p", 2);
  ed_->DeleteSelection();
  EXPECT_EQ(Text(), before);
  EXPECT_TRUE(Steps().empty());
  EXPECT_EQ(undo_.UndoCount(), 0);
}

// Typed bytes carry no encoding of their own, so the keyboard's locale decides how they are
// decoded; hi_IN has no ANSI code page and falls back to the default.
TEST_F(TypingCommandsTest, TheKeyboardCodePageChoosesTheEncodingOfTypedBytes) {
  struct Case {
    const char* locale;
    EncodingId expected;  // 0: the default ANSI encoding
  } cases[] = {
      {"th_TH", 17}, {"ja_JP", 100}, {"zh_CN", 102}, {"ko_KR", 101}, {"zh_TW", 103}, {"pl_PL", 8},
      {"ru_RU", 9},  {"en_US", 10},  {"el_GR", 11},  {"tr_TR", 12},  {"he_IL", 13},  {"ar_SA", 14},
      {"lt_LT", 15}, {"vi_VN", 16},  {"hi_IN", 0},
  };
  Open(u"");
  for (const auto& c : cases) {
    ed_->KeyboardLocale = c.locale;
    EXPECT_EQ(ed_->KeyboardEncoding(), c.expected ? c.expected : DefaultAnsiEncoding()) << c.locale;
  }
  ed_->KeyboardLocale = "ru_RU";
  Put(0);
  // Byte C0 is the Cyrillic capital A in Windows-1251 but an accented Latin A in 1252, so the
  // result shows which code page was used.
  ed_->InsertTypedChar(static_cast<char>(0xC0));
  EXPECT_EQ(Text(), "\u0410");
}

// The count of losses grows with each insertion that loses a character: U+00E9 exists in 1252 and
// leaves it at 0, then the two Cyrillic letters raise it to 1 and 2, one through a string and one
// through typing.
TEST_F(TypingCommandsTest, TextTheEncodingCannotHoldIsReported) {
  Open(u"ab", 10);  // Windows-1252
  Put(1);
  ed_->InsertString(u"\u00e9");
  EXPECT_EQ(View().Lost, 0);
  ed_->InsertString(u"\u0416");
  EXPECT_EQ(View().Lost, 1);
  ed_->InsertTypedCharWide(u'\u0436');
  EXPECT_EQ(View().Lost, 2);
}

TEST_F(TypingCommandsTest, NewLinesPageBreaksAndTabs) {
  struct Case {
    const char* name;
    const char16_t* text;
    TKVEditorOptions options;
    int32_t at;
    // Captureless lambdas convert to this plain function pointer; they run after Options and the
    // caret are set, so they can still change the tab size, the mode or the selection.
    void (*run)(TKVEditorText&);
    const char* expected;
    // Caret in characters after the command, -1 where it is not checked. Auto-indent copies only
    // the blanks before the caret: at 2 of 4 blanks the new line gets 2 more, so "abc" keeps its 4
    // and the caret lands at 2 + 1 + 2 = 5.
    int32_t caret;
  } cases[] = {
      {"auto-indent at the end", u"    abc", {editAutoIndent}, 7, [](TKVEditorText& E) { E.NewLine(); },
       "    abc\n    ", 12},
      {"auto-indent inside the blanks", u"    abc", {editAutoIndent}, 2, [](TKVEditorText& E) { E.NewLine(); },
       "  \n    abc", 5},
      {"auto-indent copies tabs", u"\t x", {editAutoIndent}, 3, [](TKVEditorText& E) { E.NewLine(); },
       "\t x\n\t ", 6},
      {"no auto-indent", u"    abc", {}, 7, [](TKVEditorText& E) { E.NewLine(); }, "    abc\n", 8},
      {"new line in virtual space", u"ab", {editBeyondEOL}, 2,
       [](TKVEditorText& E) {
         // Two steps right put the caret two columns past the end of "ab"; the new line must not
         // write those columns as trailing spaces.
         E.CaretRight(false, false, false);
         E.CaretRight(false, false, false);
         E.NewLine();
       },
       "ab\n", 3},
      {"page break", u"ab", {}, 1, [](TKVEditorText& E) { E.InsertPageBreak(); }, "a\fb", 2},
      {"no page break", u"ab", {}, 1,
       [](TKVEditorText& E) {
         E.AllowPageBreak = false;
         E.InsertPageBreak();
       },
       "ab", 1},
      {"tab to the next stop", u"abc", {}, 1, [](TKVEditorText& E) { E.Tab(false); }, "a       bc", 8},
      {"tab character", u"abc", {editUseTabChars}, 1, [](TKVEditorText& E) { E.Tab(false); }, "a\tbc", 2},
      {"tab over a selection", u"abcd", {}, 1,
       [](TKVEditorText& E) {
         // Offsets 2 to 6 are characters 1 to 3 at two bytes each, so "bc" is replaced by seven
         // spaces, from column 1 to the stop at 8.
         E.SelectOffsets(2, 6, false);
         E.Tab(false);
       },
       "a       d", 8},
      {"tab over two lines indents them", u"ab\ncd\nef", {}, 1,
       [](TKVEditorText& E) {
         // The selection runs from "b" to after "c" and touches two lines, so both are indented
         // from their starts and the selected text stays; "ef" is outside.
         E.SelectOffsets(2, 8, false);
         E.Tab(false);
       },
       "        ab\n        cd\nef", -1},
      {"backward tab over two lines", u"    ab\n  cd\nef", {}, 1,
       [](TKVEditorText& E) {
         E.TabSize = 4;
         // With stops every 4 columns the first line loses four blanks, while the second has only
         // two to lose and keeps its letters.
         E.SelectOffsets(2, 16, false);
         E.Tab(true);
       },
       "ab\ncd\nef", -1},
      {"backward tab deletes one blank", u"abcd ef", {}, 5,
       [](TKVEditorText& E) {
         E.TabSize = 4;
         E.Tab(true);
       },
       "abcdef", 4},
      {"backward tab deletes blanks to the stop", u"ab     x", {}, 7,
       [](TKVEditorText& E) {
         // The caret at column 7 goes back to the stop at 4, which takes three of the five blanks.
         E.TabSize = 4;
         E.Tab(true);
       },
       "ab  x", 4},
      {"backward tab stops at a letter", u"abcdef", {}, 5,
       [](TKVEditorText& E) {
         E.TabSize = 4;
         E.Tab(true);
       },
       "abcdef", 5},
      {"tab in type-over mode", u"abcdefghij\nx", {}, 1,
       [](TKVEditorText& E) {
         // Type-over replaces the three letters up to column 4 with spaces, so the line keeps its
         // length and "efghij" does not move.
         E.Overwrite = true;
         E.TabSize = 4;
         E.Tab(false);
       },
       "a   efghij\nx", 4},
  };
  for (const auto& c : cases) {
    Open(c.text);
    ed_->Options = c.options;
    Put(c.at);
    c.run(*ed_);
    EXPECT_EQ(Text(), c.expected) << c.name;
    if (c.caret >= 0) {
      EXPECT_EQ(At(), c.caret) << c.name;
    }
    EXPECT_EQ(recording_.Nesting, 0) << c.name;
  }
}

TEST_F(TypingCommandsTest, DeletingARectangleOverEveryLineRebuildsOnceAndLeavesTheCaretTopLeft) {
  auto* e = Open<TRebuildCountingEditor>(u"abcd\nefgh\nijkl");
  e->SetTextLayout(tlLTRMono, false, nullptr);
  auto from = e->CreateCaretPos(1 * U(), avMain);
  auto to = e->CreateCaretPos(13 * U(), avMain);
  e->Select(from.get(), to.get(), true);
  ASSERT_TRUE(e->Selections[avMain]->Rectangular);
  Reset();
  // Zeroed after the setup, so that only rebuilds caused by the deletion are counted.
  e->Rebuilds = 0;
  e->DeleteSelection();
  EXPECT_EQ(Text(), "ad\neh\nil");
  EXPECT_EQ(e->Rebuilds, 1);
  EXPECT_EQ(At(), 1);
  EXPECT_FALSE(e->HasSelection());
  EXPECT_EQ(Steps(), (std::vector<std::string>{"DeleteSelection"}));
  // The index left by the deletion must equal one built from scratch over the same buffer.
  EXPECT_EQ(Paragraphs(*e), FreshParagraphs(data_.get()));
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "abcd\nefgh\nijkl");

  // A block over some lines only: no rebuild.
  e = Open<TRebuildCountingEditor>(u"abcd\nefgh\nijkl");
  e->SetTextLayout(tlLTRMono, false, nullptr);
  from = e->CreateCaretPos(6 * U(), avMain);
  to = e->CreateCaretPos(13 * U(), avMain);
  e->Select(from.get(), to.get(), true);
  e->Rebuilds = 0;
  e->DeleteSelection();
  EXPECT_EQ(Text(), "abcd\neh\nil");
  EXPECT_EQ(e->Rebuilds, 0);
  EXPECT_EQ(At(), 6);
}

TEST_F(TypingCommandsTest, BlocksAndIndentedTextGoWhereTheCaretColumnSays) {
  Open(u"ab\ncd");
  Put(4);  // line 1, column 1
  // Each row is padded to 3 columns, "x" becoming "x  "; rows past the last line get new lines,
  // with a leading space to reach column 1.
  ed_->InsertRectangularString(u"x\ny\nz", 3, avMain);
  EXPECT_EQ(Text(), "ab\ncx  d\n y  \n z  ");

  Open(u"abc\n\nxyz");
  Put(2);  // column 2: the empty line gets virtual spaces written
  // With Columns 0 the widest row sets the width, here 2, so "3" goes in as "3 " before the "z".
  ed_->InsertRectangularString(u"11\r\n22\r\n3", 0, avMain);
  EXPECT_EQ(Text(), "ab11c\n  22\nxy3 z");

  Open(u"  abc");
  Put(2);
  // Only the lines after the first get the indent; the first goes in at the caret, and the text
  // behind the caret follows the last one.
  ed_->InsertIndented(u"x\r\ny", 4);
  EXPECT_EQ(Text(), "  x\n    yabc");

  Open(u"\tabc");
  Put(1);  // after the tab, column 8: the tab passes Indent 4
  ed_->InsertIndented(u"x\ny\rz", 4);
  EXPECT_EQ(Text(), "\tx\n    y\n    zabc");

  Open(u"\t  abc");
  // At the tab size of 8 used above, the tab alone would pass the indent of 5 and could not be
  // copied.
  ed_->TabSize = 4;
  Put(3);  // the tab (4 columns) and one of the spaces fit into 5
  ed_->InsertIndented(u"x\ny", 5);
  EXPECT_EQ(Text(), "\t  x\n\t yabc");
}

TEST_F(TypingCommandsTest, ReplaceSelectionKeepsTheDirectionAndTheBlock) {
  Open(u"abcdef");
  SelectChars(1, 4);
  ed_->ReplaceSelection(u"XY");
  EXPECT_EQ(Text(), "aXYef");
  EXPECT_EQ(Selection(), "1-3");
  EXPECT_EQ(At(), 3);

  Open(u"abcdef");
  // Selected backwards, so the new selection must also run from its end to its start, with the
  // caret at 1.
  SelectChars(4, 1);
  ed_->ReplaceSelection(u"XY");
  EXPECT_EQ(Text(), "aXYef");
  EXPECT_EQ(Selection(), "3-1");
  EXPECT_EQ(At(), 1);

  Open(u"abcd\nefgh\nijkl");
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  auto from = ed_->CreateCaretPos(1 * U(), avMain);
  auto to = ed_->CreateCaretPos(13 * U(), avMain);
  ed_->Select(from.get(), to.get(), true);
  ed_->SetCaretOffset(13 * U());
  ed_->ReplaceSelection(u"XY\nZW\nUV");
  EXPECT_EQ(Text(), "aXYd\neZWh\niUVl");
  EXPECT_TRUE(ed_->Selections[avMain]->Rectangular);
  EXPECT_EQ(Selection(), "1-13");
  // A block is read row by row, with a line break after each row, the last one included.
  EXPECT_EQ(ed_->GetSelectedText(), u"XY\nZW\nUV\n");

  Open(u"abc");
  SelectChars(0, 3);
  ed_->ReplaceSelection(u"");
  EXPECT_EQ(Text(), "");
}

// Tells whether text inserted at an offset moves that offset along. By default the selection's
// start moves and its end stays, so text inserted at either end remains outside the selection;
// with InsertPushesSelStart off the start stays too, and text inserted there joins it.
TEST_F(TypingCommandsTest, InsertPushesOffsetFollowsTheSelectionEnds) {
  Open(u"abcdef");
  Put(2);
  EXPECT_TRUE(ed_->InsertPushesOffset(2 * U()));
  SelectChars(1, 4);
  EXPECT_TRUE(ed_->InsertPushesOffset(1 * U()));
  EXPECT_FALSE(ed_->InsertPushesOffset(4 * U()));
  EXPECT_TRUE(ed_->InsertPushesOffset(2 * U()));
  ed_->InsertPushesSelStart = false;
  EXPECT_FALSE(ed_->InsertPushesOffset(1 * U()));
  ed_->InsertPushesSelStart = true;
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// An editor whose string insertion fails, as a buffer out of memory does.
class TFailingInsertEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  // NewLine and InsertPageBreak both reach this override, so the exception arises after they have
  // opened their undo item and macro step.
  void InsertString(const std::u16string&) override { throw Exception(u"no memory"); }
};

TEST_F(TypingCommandsTest, ACommandThatFailsClosesItsUndoItemAndMacroStep) {
  auto* e = Open<TFailingInsertEditor>(u"ab");
  Put(1);
  EXPECT_THROW(e->NewLine(), Exception);
  EXPECT_EQ(e->PendingEdit, nullptr);
  EXPECT_EQ(e->UpdateCount, 0);
  EXPECT_EQ(recording_.Nesting, 0);
  // Runs on the same editor right after the first failure, so it also shows that a command can
  // start again from the state left behind.
  EXPECT_THROW(e->InsertPageBreak(), Exception);
  EXPECT_EQ(e->PendingEdit, nullptr);
  EXPECT_EQ(e->UpdateCount, 0);
  EXPECT_EQ(recording_.Nesting, 0);
  EXPECT_EQ(Text(), "ab");
}

}  // namespace
}  // namespace vtq::test
