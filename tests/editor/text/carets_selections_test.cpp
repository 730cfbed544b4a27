#include <gtest/gtest.h>

#include "editor/core/undo_base.h"
#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

TTextCaretPos Pos(int32_t Offset, int32_t Line = -1, int32_t Column = 0, int32_t Virtual = 0) {
  TTextCaretPos p(Offset);
  p.Line = Line;
  p.Column = Column;
  p.VirtualSpaces = Virtual;
  return p;
}

TTextSelectionRange Range(const TTextCaretPos& From, const TTextCaretPos& To, bool Rectangular = false) {
  TTextSelectionRange r;
  r.From->Assign(From);
  r.To->Assign(To);
  r.Rectangular = Rectangular;
  return r;
}

TEST(TextPositions, EqualityContainmentAndEmptiness) {
  // An uncomputed line matches any line; offsets, virtual spaces and the trailing flag must agree.
  EXPECT_TRUE(Pos(4, -1).Equals(Pos(4, 7)));
  EXPECT_TRUE(Pos(4, 3).Equals(Pos(4, -1)));
  EXPECT_FALSE(Pos(4, 3).Equals(Pos(4, 2)));
  EXPECT_FALSE(Pos(4, 3, 0, 1).Equals(Pos(4, 3)));
  TTextCaretPos trailing = Pos(4, 3);
  trailing.Trailing = true;
  EXPECT_FALSE(trailing.Equals(Pos(4, 3)));

  const TTextSelectionRange stream = Range(Pos(2, 0, 1), Pos(10, 0, 5));
  struct Case {
    TTextCaretPos pos;
    bool contained;
  } cases[] = {
      {Pos(2, 0, 1), true}, {Pos(10, 0, 5), true}, {Pos(10, 0, 6, 1), false},  // at an end, other virtual spaces
      {Pos(6, 0, 3), true}, {Pos(11, 0, 6), false}, {Pos(1, 0, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(stream.Contains(c.pos), c.contained) << c.pos.Offset;
  EXPECT_TRUE(stream.ContainsOffset(2));
  EXPECT_FALSE(stream.ContainsOffset(10));
  EXPECT_FALSE(stream.ContainsOffsetInside(2));

  // A block whose ends share a column is empty even when the offsets differ.
  const TTextSelectionRange flat = Range(Pos(2, 0, 3), Pos(20, 2, 3), true);
  EXPECT_TRUE(flat.IsEmpty());
  EXPECT_FALSE(flat.IsWide());
  EXPECT_FALSE(flat.Contains(Pos(12, 1, 3)));
  const TTextSelectionRange block = Range(Pos(2, 0, 1), Pos(20, 2, 3), true);
  EXPECT_TRUE(block.IsWide());
  EXPECT_EQ(block.RectWidth(), 2);
  EXPECT_TRUE(block.Contains(Pos(12, 1, 3)));
  EXPECT_FALSE(block.Contains(Pos(12, 3, 2)));
  EXPECT_TRUE(block.ContainsRange(Range(Pos(0, 1, 2), Pos(0, 2, 3), true)));
  EXPECT_FALSE(block.ContainsRange(Range(Pos(0, 1, 0), Pos(0, 2, 3), true)));
  EXPECT_TRUE(Range(Pos(0, 0, 0), Pos(8, 2, 0)).CoversWholeLines());
  EXPECT_FALSE(Range(Pos(0, 0, 0), Pos(8, -1, 0)).CoversWholeLines());
  EXPECT_TRUE(stream.TouchesRange(12, 10));
  EXPECT_FALSE(stream.TouchesRange(11, 30));

  auto clone = TTextCaretPos(Pos(9, 4, 6, 2)).CloneOffset();
  auto* c = static_cast<TTextCaretPos*>(clone.get());
  EXPECT_EQ(c->Offset, 9);
  EXPECT_EQ(c->VirtualSpaces, 2);
  EXPECT_EQ(c->Line, -1);
  EXPECT_EQ(c->Column, 0);
}

TEST_F(TextEditorTest, SelectionEndsAndClearingABlock) {
  Make(u"abc\ndef\nghi");
  ed_->Monospaced = true;
  ed_->SelectOffsets(2, 18, false);
  EXPECT_EQ(ed_->GetSelectionFromTo(), (int64_t{18} << 32) | 2);
  EXPECT_EQ(ed_->Selections[avMain]->To->Line, 2);
  EXPECT_EQ(ed_->Selections[avMain]->To->Column, 1);

  // ClearSelection on a block leaves an empty block at the caret.
  ed_->SelectOffsets(2, 18, true);
  ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  ed_->SetCaretOffset(10);
  ed_->ClearSelection();
  EXPECT_TRUE(ed_->Selections[avMain]->Rectangular);
  EXPECT_FALSE(ed_->HasSelection());
  EXPECT_EQ(ed_->GetSelectionFrom(), 10);
  EXPECT_EQ(ed_->GetSelectionTo(), 10);

  // A block of three lines copies with a line break after every row.
  auto lf = TKVEditorDataBuffered::CreateFromString(u"abc\ndef\nghi", kUtf16);
  ed_->SetData(lf.get());
  ed_->Monospaced = true;
  auto from = ed_->CreateCaretPos(2, avMain);  // line 0, column 1
  auto to = ed_->CreateCaretPos(20, avMain);   // line 2, column 2
  ed_->Select(from.get(), to.get(), true);
  auto copied = ed_->SelectedData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetAllText(), u"b\ne\nh\n");
  ed_->SelectOffsets(2, 6, false);
  EXPECT_EQ(ed_->SelectedData()->GetAllText(), u"bc");
  ed_->SetData(data_.get());
}

TEST_F(TextEditorTest, SelectFullParas) {
  struct Case {
    int32_t from, to;  // in characters of "ab\ncd\nef"
    int32_t expectFrom, expectTo;
  } cases[] = {
      {7, 7, 6, 8},  // empty, in the last paragraph: to the end of the text
      {1, 3, 0, 3},  // ends at column 0 of a later paragraph: stops there
      {1, 1, 0, 3},  // empty: the whole paragraph with its break
      {4, 1, 6, 0},  // backward stays backward
  };
  for (const auto& c : cases) {
    Make(u"ab\ncd\nef");
    ed_->SelectOffsets(c.from * 2, c.to * 2, false);
    ed_->SetCaretOffset(c.to * 2);
    ed_->SelectFullParas();
    EXPECT_EQ(ed_->GetSelectionFrom(), c.expectFrom * 2) << c.from << ".." << c.to;
    EXPECT_EQ(ed_->GetSelectionTo(), c.expectTo * 2) << c.from << ".." << c.to;
    EXPECT_EQ(ed_->GetCaretOffset(), c.expectTo * 2);
  }
}

TEST_F(TextEditorTest, SelectFullUnits) {
  struct Case {
    const char16_t* text;
    int32_t caret;  // in characters
    std::u16string selected;
  } cases[] = {
      {u"a  b", 2, u"  "},
      {u"a.,b", 2, u".,"},
      {u"word x", 2, u"word"},
      {u"word x", 4, u"word"},
      {u"a\n\nb", 2, u""},  // between two breaks nothing widens
  };
  for (const auto& c : cases) {
    Make(c.text, kUtf8);
    ed_->SetCaretOffset(c.caret);
    ed_->SelectFullUnits(1);
    const int32_t from = ed_->GetSelectionFrom(), to = ed_->GetSelectionTo();
    EXPECT_EQ(data_->GetText(from, to), c.selected) << Utf16ToUtf8(c.text);
    EXPECT_EQ(ed_->GetCaretOffset(), to);
  }
}

TEST_F(TextEditorTest, SetActiveViewRecordsOneStepAndReportsOnlyRealMoves) {
  Make(u"one\ntwo\nthree");
  AttachAlternate();
  TUndoBase undo;
  ed_->Undo = &undo;
  int caretMoves = 0;
  view_->OnCaretMoved = [&] { ++caretMoves; };
  alt_->OnCaretMoved = [&] { ++caretMoves; };
  // Both carets at 0: no caret report.
  ed_->SetActiveView(avAlternate);
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(caretMoves, 0);
  EXPECT_EQ(ed_->View, alt_.get());
  undo.Clear();
  ed_->DisableUndo();
  ed_->SetCaretOffsetInView(avMain, 4);
  ed_->EnableUndo();
  caretMoves = 0;
  ed_->SetActiveView(avMain);
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(caretMoves, 1);
  EXPECT_EQ(ed_->GetCaretOffset(), 4);
  view_->OnCaretMoved = nullptr;
  alt_->OnCaretMoved = nullptr;
  ed_->Undo = nullptr;
}

class TPaintCountingEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  int selectionPaints = 0;
  void PaintSelectionChange(const TTextSelectionRange* Old, const TTextSelectionRange* New,
                            TAlternateView AV) override {
    ++selectionPaints;
    TKVEditorText::PaintSelectionChange(Old, New, AV);
  }
};

TEST_F(TextEditorTest, SearchRange) {
  auto* ed = Make<TPaintCountingEditor>(u"abcdef");
  ed->SelectOffsets(2, 6, false);
  ed->selectionPaints = 0;
  ed->SelectionToSearchRange();
  EXPECT_EQ(ed->selectionPaints, 0);  // the view shows the same text as selected
  EXPECT_TRUE(ed->HasSearchRange());
  EXPECT_EQ(ed->SearchRange->From->Offset, 2);
  // A second call repaints what changed.
  ed->SelectOffsets(0, 4, false);
  ed->selectionPaints = 0;
  ed->SelectionToSearchRange();
  EXPECT_EQ(ed->selectionPaints, 1);
  ed->ClearSearchRange();
  EXPECT_FALSE(ed->HasSearchRange());
  EXPECT_EQ(ed->SearchRange->To->Offset, 0);
}

TEST_F(TextEditorTest, ExpandSelectionRecordsItsMacroStep) {
  Make(u"abcdefgh");
  ed_->Monospaced = true;
  TMacro macro;
  TMacroRecordingState state{&macro, 0};
  TMacroRecorder recorder(&state);
  view_->Recorder = &recorder;
  ed_->SelectOffsets(2, 4, false);
  ed_->SetCaretOffset(10);
  ed_->ExpandSelection(true, true);
  view_->Recorder = nullptr;
  ASSERT_EQ(macro.Commands.size(), 1u);
  EXPECT_EQ(macro.Commands[0]->Name, u"ExpandSelection");
  ASSERT_NE(macro.Commands[0]->Params, nullptr);
  EXPECT_EQ(*macro.Commands[0]->Params, (TMacroParams{u"FixedStart=1", u"Rectangular=1"}));
  EXPECT_EQ(state.Nesting, 0);
  EXPECT_EQ(ed_->GetSelectionFrom(), 2);
  EXPECT_EQ(ed_->GetSelectionTo(), 10);
  // Without a fixed start the end away from the caret is the anchor.
  ed_->SelectOffsets(4, 8, false);
  ed_->SetCaretOffset(2);
  ed_->ExpandSelection(false, false);
  EXPECT_EQ(ed_->GetSelectionFrom(), 8);
  EXPECT_EQ(ed_->GetSelectionTo(), 2);
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

TEST_F(TextEditorTest, TheOtherViewKeepsItsTextInPlace) {
  Make(u"0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  AttachAlternate();
  // Pages of three lines, so that the top lines below lie before the last page.
  ed_->LinesPerPage = {3, 3};
  ed_->TopLine[avAlternate] = 5;
  struct Step {
    int32_t atChar;
    const char16_t* insert;
    int32_t removeChars;
    int32_t top;
  } steps[] = {
      {0, u"\n\n", 0, 7},   // two lines above its top
      {18, u"\n", 0, 7},    // below its top: it stays
      {0, u"", 2, 5},       // two lines gone above it
      {1, u"x", 1, 4},      // a break replaced above it
  };
  for (const auto& s : steps) {
    const int32_t at = s.atChar * 2;
    if (s.removeChars && *s.insert) data_->ReplaceString(at, at + s.removeChars * 2, s.insert);
    else if (s.removeChars) data_->Delete(at, at + s.removeChars * 2);
    else data_->InsertString(at, s.insert);
    EXPECT_EQ(ed_->TopLine[avAlternate], s.top) << s.atChar;
    EXPECT_EQ(ed_->TopLine[avMain], 0);
  }
  // Scrolling together keeps the distance; continuing puts the other view one page on.
  ed_->SetViewSync(2);
  EXPECT_EQ(ed_->SyncDistance, 4);
  ed_->LinesPerPage[avMain] = 3;
  ed_->SetViewSync(1);
  EXPECT_EQ(ed_->TopLine[avAlternate], 3);
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

TEST_F(TextEditorTest, TheWordAtTheCaretFollowsTheWordCategories) {
  Make(u"x foo_bar(1) y\nnext");
  struct Case {
    TUnicodeCategorySet categories;
    const char16_t* word;
  } cases[] = {
      {3071, u"foo_bar"},
      {3935231, u"foo_bar"},  // symbols only: the parentheses stay out
      {4194303, u"foo_bar(1)"},
  };
  ed_->SetCaretOffset(2 * 4);  // inside foo
  for (const Case& c : cases) {
    ed_->WordCategories = c.categories;
    EXPECT_EQ(ed_->WordAtCaret(false), c.word) << c.categories;
  }
  ed_->WordCategories = 3071;
  // A selection within one line is the answer; one over two lines is not.
  ed_->SelectOffsets(2 * 2, 2 * 9, false);
  EXPECT_EQ(ed_->WordAtCaret(true), u"foo_bar");
  ed_->SetCaretOffset(2 * 16);
  ed_->SelectOffsets(2 * 13, 2 * 17, false);
  EXPECT_EQ(ed_->WordAtCaret(true), u"next");
}

TEST_F(TextEditorTest, StepWordSkipsWordsThatHoldANumber) {
  struct Case {
    const char16_t* text;
    std::vector<std::pair<std::u16string, bool>> words;  // word, SawSeparator before it
  } cases[] = {
      {u"it's 2nd time", {{u"it's", false}, {u"time", true}}},
      {u"one\u00BDtwo three", {{u"three", true}}},  // next to a fraction: skipped
      {u"a, b", {{u"a", false}, {u"b", true}}},
      {u"don\u2019t stop", {{u"don\u2019t", false}, {u"stop", false}}},
      {u"   ", {}},
  };
  for (const Case& c : cases) {
    Make(c.text);
    std::vector<std::pair<std::u16string, bool>> found;
    int32_t start = 0, stop = 0;
    bool saw = false;
    while (true) {
      ed_->StepWord(start, stop, saw);
      if (start < 0) break;
      found.push_back({data_->GetText(start, stop), saw});
      saw = false;
      start = stop;
    }
    EXPECT_EQ(found, c.words);
  }
  // From the end of the text: -1.
  Make(u"word");
  int32_t start = data_->Size, stop = 0;
  bool saw = false;
  ed_->StepWord(start, stop, saw);
  EXPECT_EQ(start, -1);
}

}  // namespace
}  // namespace vtq::test
