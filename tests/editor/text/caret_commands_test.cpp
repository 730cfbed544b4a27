/*
 * Drives the editor's caret commands and checks where the caret lands, what stays selected and
 * which macro steps get recorded. Press turns a key into one command call, and most tests take the
 * same path: open a text, set options, place the caret, press keys, compare. At() and Selection()
 * speak in character indices, so editor offsets are divided by U() before a comparison. The last
 * test walks a mixed Hebrew and Latin line and checks that no place repeats, rather than a fixed
 * list of stops.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

using CaretCommandsTest = KeyboardTest;

// One key of a sequence and the caret (character index, virtual spaces) after it.
enum TKey : uint8_t { kLeft, kRight, kUp, kDown, kHome, kEnd, kWordLeft, kWordRight, kWordDown, kShiftWordRight,
                      kShiftWordDown, kShiftUp, kShiftDown };

// The flags are positional and differ by command. Left and Right take whole unit, expand,
// rectangular; Up and Down take whole page, whole unit, expand, scroll along, rectangular. The
// keys here leave page, scroll and rectangular false.
void Press(TKVEditorText& E, TKey Key) {
  switch (Key) {
    case kLeft: E.CaretLeft(false, false, false); break;
    case kRight: E.CaretRight(false, false, false); break;
    case kUp: E.CaretUp(false, false, false, false, false); break;
    case kDown: E.CaretDown(false, false, false, false, false); break;
    case kHome: E.CaretHome(false, false, false, false); break;
    case kEnd: E.CaretEnd(false, false, false, false); break;
    case kWordLeft: E.CaretLeft(true, false, false); break;
    case kWordRight: E.CaretRight(true, false, false); break;
    case kWordDown: E.CaretDown(false, true, false, false, false); break;
    case kShiftWordRight: E.CaretRight(true, true, false); break;
    case kShiftWordDown: E.CaretDown(false, true, true, false, false); break;
    case kShiftUp: E.CaretUp(false, false, true, false, false); break;
    case kShiftDown: E.CaretDown(false, false, true, false, false); break;
  }
}

TEST_F(CaretCommandsTest, KeySequencesLandWhereAUserExpects) {
  struct Step {
    TKey key;
    int32_t at, virtualSpaces;
  };
  struct Case {
    const char* name;
    const char16_t* text;
    TKVEditorOptions options;
    int32_t start;
    // In the tab row index 8 is column 4 of the second line. Up gives 0, before the tab; Right
    // passes the tab to index 1, column 8; Down then gives 12, which is line start 4 plus 8.
    // Selecting changes the target of some keys: a word step from 0 in "abc  def" lands on 5, but
    // on 3 when it expands the selection.
    std::vector<Step> steps;
  } cases[] = {
      {"smart Home toggles", u"    abc", {editSmartHomeKey}, 7, {{kHome, 4, 0}, {kHome, 0, 0}, {kHome, 4, 0}}},
      {"smart Home on blanks", u"   \nx", {editSmartHomeKey}, 1, {{kHome, 3, 0}, {kHome, 0, 0}}},
      {"plain Home", u"    abc", {}, 7, {{kHome, 0, 0}, {kHome, 0, 0}}},
      {"smart End toggles", u"abc   \nx", {editSmartEndKey}, 0, {{kEnd, 3, 0}, {kEnd, 6, 0}, {kEnd, 3, 0}}},
      {"smart End on blanks", u"   \nx", {editSmartEndKey}, 1, {{kEnd, 0, 0}, {kEnd, 3, 0}}},
      {"Up at 0, Down at the end", u"ab\ncd", {}, 0, {{kUp, 0, 0}, {kEnd, 2, 0}, {kDown, 5, 0}, {kDown, 5, 0}}},
      {"Left and Right cross lines", u"ab\r\ncd", {}, 2, {{kRight, 4, 0}, {kLeft, 2, 0}, {kLeft, 1, 0}}},
      {"beyond the line end", u"ab\ncd", {editBeyondEOL}, 2,
       {{kRight, 2, 1}, {kRight, 2, 2}, {kLeft, 2, 1}, {kLeft, 2, 0}, {kLeft, 1, 0}}},
      {"word right", u"abc  def", {}, 0, {{kWordRight, 5, 0}, {kWordRight, 8, 0}, {kWordLeft, 5, 0}, {kWordLeft, 0, 0}}},
      {"word right selecting", u"abc  def", {}, 0, {{kShiftWordRight, 3, 0}, {kShiftWordRight, 8, 0}}},
      {"word left over a line start", u"ab\n  cd", {}, 5, {{kWordLeft, 3, 0}, {kWordLeft, 2, 0}, {kWordLeft, 0, 0}}},
      {"paragraph down", u"a\nb\n\nc", {}, 0, {{kWordDown, 5, 0}}},
      {"paragraph down selecting", u"a\nb\n\nc", {}, 0, {{kShiftWordDown, 2, 0}}},
      // Up and Down land before a tab that holds the column; Right passes it whole.
      {"tabs", u"\tab\nabcdefghij", {}, 8, {{kUp, 0, 0}, {kRight, 1, 0}, {kDown, 12, 0}, {kLeft, 11, 0}}},
      {"marks go with their letter", u"e\u0301\u0302x", {}, 0, {{kRight, 3, 0}, {kLeft, 0, 0}}},
  };
  for (const auto& c : cases) {
    Open(c.text);
    ed_->Options = c.options;
    Put(c.start);
    int n = 0;
    for (const auto& s : c.steps) {
      Press(*ed_, s.key);
      EXPECT_EQ(At(), s.at) << c.name << ", key " << n;
      // Checked apart from the index because beyond a line end the index stands still: in that row
      // it stays 2 while the virtual spaces go 1, 2, 1, 0.
      EXPECT_EQ(Caret().VirtualSpaces, s.virtualSpaces) << c.name << ", key " << n;
      ++n;
    }
  }
}

// On an edge line there is no line to move to, so the caret runs to the edge of the text instead
// of keeping its column. Selection() prints the anchor first, so "2-0" is a backward selection.
TEST_F(CaretCommandsTest, ExpandSelReachesTheTextEdgesFromTheFirstAndLastLine) {
  Open(u"abc\ndef");
  Put(2);
  Press(*ed_, kShiftUp);
  EXPECT_EQ(At(), 0);
  EXPECT_EQ(Selection(), "2-0");

  Open(u"abc\ndefgh");
  Put(5);
  Press(*ed_, kShiftDown);
  EXPECT_EQ(At(), 9);
  EXPECT_EQ(Selection(), "5-9");
}

TEST_F(CaretCommandsTest, EdgeSelectionMovesBetweenTheEdgesThenRemovesTheSelection) {
  Open(u"abcdef");
  ed_->Options = {editEdgeSelection};
  // The caret ends up at the second argument, 4, so the first Left below jumps across the
  // selection to 1.
  SelectChars(1, 4);
  Press(*ed_, kLeft);
  EXPECT_EQ(At(), 1);
  EXPECT_EQ(Selection(), "1-4");
  Press(*ed_, kRight);
  EXPECT_EQ(At(), 4);
  Press(*ed_, kLeft);
  Press(*ed_, kLeft);  // at the lower edge: the selection goes, the caret stays
  EXPECT_EQ(At(), 1);
  EXPECT_FALSE(ed_->HasSelection());
  Press(*ed_, kLeft);
  EXPECT_EQ(At(), 0);

  // Without the option the same Left is a plain step from 4 to 3 that also drops the selection.
  ed_->Options = {};
  SelectChars(1, 4);
  Press(*ed_, kLeft);
  EXPECT_EQ(At(), 3);
  EXPECT_FALSE(ed_->HasSelection());
}

TEST_F(CaretCommandsTest, EndOnAWrappedLineStaysOnItAndDownKeepsTheColumn) {
  Open(std::u16string(80, u'x'));
  ed_->SetWordWrap(20, 0);
  ASSERT_GT(ed_->ViewLineCount[avMain], 3);
  const int32_t second = ed_->ViewLines(avMain)[1].offset / U();
  Put(3);
  Press(*ed_, kEnd);
  EXPECT_EQ(At(), second);
  EXPECT_EQ(Caret().Line, 0);
  const int32_t column = Caret().Column;
  Press(*ed_, kDown);
  EXPECT_EQ(Caret().Line, 1);
  EXPECT_EQ(Caret().Column, column);
  Press(*ed_, kHome);
  EXPECT_EQ(At(), second);
  EXPECT_EQ(Caret().Line, 1);
}

TEST_F(CaretCommandsTest, StepsAreRecordedWithTheirTrueParametersInOrder) {
  Open(u"ab\ncd\nef");
  Put(3);
  ed_->CaretDown(true, true, true, true, true);
  ed_->CaretUp(false, false, false, false, false);
  ed_->CaretHome(true, false, true, false);
  ed_->CaretEnd(false, true, false, true);
  ed_->CaretLeft(true, false, true);
  ed_->CaretRight(false, true, false);
  // Parameters that are false are left out of a step, and the true ones keep the order of the
  // arguments.
  const std::vector<std::string> expected = {
      "CaretDown WholePage=1,WholeUnit=1,ExpandSel=1,ScrollAlong=1,Rectangular=1",
      "CaretUp",
      "CaretHome WholeText=1,ExpandSel=1",
      "CaretEnd WholePage=1,Rectangular=1",
      "CaretLeft WholeUnit=1,Rectangular=1",
      "CaretRight ExpandSel=1"};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(recording_.Nesting, 0);

  // A command that moves nothing ends its step too, so recording goes on.
  Put(0);
  Press(*ed_, kUp);
  Press(*ed_, kRight);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"CaretUp", "CaretRight"}));
  EXPECT_EQ(recording_.Nesting, 0);
}

TEST_F(CaretCommandsTest, MovesRunInAReadOnlyEditorAndEmptyTextMovesNothing) {
  Open(u"abc");
  ed_->ReadOnly = true;
  Put(0);
  Press(*ed_, kRight);
  EXPECT_EQ(At(), 1);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"CaretRight"}));

  Open(u"");
  Put(0);
  for (TKey k : {kLeft, kRight, kUp, kDown, kHome, kEnd}) Press(*ed_, k);
  EXPECT_EQ(At(), 0);
  // Six keys give six steps, although none of them could move the caret.
  EXPECT_EQ(Steps().size(), 6u);
  EXPECT_EQ(recording_.Nesting, 0);
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// Left and Right with the caret following the visual order of a mixed line.
TEST_F(CaretCommandsTest, BidiCaretStopsWalkTheWholeLineAndBack) {
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD";
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    Open(u"abc " + hebrew + u" 12\nx");
    ed_->SetTextLayout(layout, false,
                       std::make_unique<std::vector<std::u16string>>(
                           std::vector<std::u16string>{u"DejaVu Sans", u"Noto Sans CJK SC"}));
    // Without shaping there would be no visual order to follow, and the walk would prove nothing.
    ASSERT_TRUE(ed_->ShapedLayout(avMain));
    view_->CaretBetweenChars = true;
    ed_->CaretBiDi = true;
    Put(0);
    // Every press reaches a new place until the line is left; never more presses than characters.
    std::vector<int32_t> seen;
    // The line has 11 characters, so 14 presses leave some room and still end a walk that circles
    // within the line.
    for (int i = 0; i < 14 && Caret().Line == 0; ++i) {
      // Packs index and side into one number: index 4 gives 8 on the leading side and 9 on the
      // trailing one, so both sides of a character count as separate places.
      seen.push_back(At() * 2 + (Caret().Trailing ? 1 : 0));
      ed_->CaretRight(false, false, false);
    }
    EXPECT_EQ(Caret().Line, 1) << layout;
    EXPECT_EQ(At(), 12) << layout;
    // Sorting brings equal places together, which is what adjacent_find needs to notice a repeat.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << layout;
    ed_->CaretLeft(false, false, false);
    EXPECT_EQ(Caret().Line, 0) << layout;
  }
}

}  // namespace
}  // namespace vtq::test
