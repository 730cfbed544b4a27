// Search support: where searches run, the search range, replacing, the word at
// the caret and the instant search.
#include "hex_editor_fixture.h"

namespace vtq::test {
namespace {

using HexSearch = HexEditorTest;

// Receives the out parameters that SearchAll, SearchFirst and SearchLast share, so one object can
// be carried from a first pass to the next. InRange is also an input: the caller sets it to ask
// for the selection as the search range.
struct TPieces {
  PosKVEdit Start, Stop, RangeStart, RangeEnd;
  bool Wrap = false;
  bool InRange = false;
};

// A forward search begins at the lower end of the selection and a backward one at the upper end;
// Skip moves the start to the other end. The order of From and To makes no difference: 100 to 110
// and 110 to 100 both start forward at 100, or at 110 with Skip.
TEST_F(HexSearch, SearchAllStartsAtTheSelectionsNearEnd) {
  Make(43, 4, Counting(200));
  struct Case {
    int32_t From, To;
    bool Backward, Skip;
    int32_t Start;
  };
  for (const Case& c : std::vector<Case>{{100, 110, false, false, 100},
                                         {100, 110, false, true, 110},
                                         {110, 100, false, false, 100},
                                         {110, 100, false, true, 110},
                                         {100, 110, true, false, 110},
                                         {100, 110, true, true, 100}}) {
    E->SetCaretOffset(100);
    E->SelectOffsets(c.From, c.To, false);
    TPieces p;
    E->SearchAll(c.Backward, c.Skip, p.Start, p.Stop, p.RangeStart, p.RangeEnd, p.Wrap, p.InRange, false);
    EXPECT_EQ(p.Start.Offset, c.Start) << c.From << " " << c.To << " " << c.Backward << c.Skip;
    // Stop is the end of the data in the search direction and RangeStart the opposite end, where a
    // wrapped pass would begin. Wrap is set because the start lies away from RangeStart, so some
    // bytes are still unsearched.
    EXPECT_EQ(p.Stop.Offset, c.Backward ? 0 : 200);
    EXPECT_EQ(p.RangeStart.Offset, c.Backward ? 200 : 0);
    EXPECT_TRUE(p.Wrap);
    EXPECT_EQ(E->SearchStart, c.Start);
  }
  // Without a selection the caret; at 0 forward nothing wraps.
  E->SelectOffsets(0, 0, false);
  E->SetCaretOffset(0);
  TPieces p;
  E->SearchAll(false, false, p.Start, p.Stop, p.RangeStart, p.RangeEnd, p.Wrap, p.InRange, false);
  // The start is already the beginning of the data, so nothing lies before it for a second pass.
  EXPECT_EQ(p.Start.Offset, 0);
  EXPECT_FALSE(p.Wrap);
}

TEST_F(HexSearch, InRangeMakesTheSelectionTheSearchRange) {
  Make(43, 4, Counting(100));
  E->SelectOffsets(20, 40, false);
  E->SetCaretOffset(40);
  TPieces p;
  // Set before the call as a request; it is still true afterwards because the selection was taken
  // as the range.
  p.InRange = true;
  E->SearchAll(false, false, p.Start, p.Stop, p.RangeStart, p.RangeEnd, p.Wrap, p.InRange, false);
  EXPECT_TRUE(p.InRange);
  EXPECT_TRUE(E->HasSearchRange());
  EXPECT_EQ(E->SearchRange->Lower(), 20);
  EXPECT_EQ(E->SearchRange->Upper(), 40);
  // The start is the lower end of the range although the caret stands at 40. The pass from 20 to
  // 40 covers the whole range, so Wrap stays false.
  EXPECT_EQ(p.Start.Offset, 20);
  EXPECT_EQ(p.Stop.Offset, 40);
  EXPECT_FALSE(p.Wrap);
  // SearchLast over the range runs from its upper to its lower end.
  E->SetCaretOffset(30);
  // The selection is emptied, so the limits 40 and 20 below can come from the stored search range
  // alone.
  E->SelectOffsets(30, 30, false);
  E->SearchLast(p.Start, p.Stop, p.RangeStart, p.RangeEnd, false, p.InRange, false);
  EXPECT_EQ(p.Start.Offset, 40);
  EXPECT_EQ(p.Stop.Offset, 20);
  // Without InRange the search range is cleared.
  p.InRange = false;
  E->SearchFirst(p.Start, p.Stop, p.RangeStart, p.RangeEnd, false, p.InRange, false);
  EXPECT_FALSE(E->HasSearchRange());
  EXPECT_EQ(p.Start.Offset, 0);
  EXPECT_EQ(p.Stop.Offset, 100);
}

TEST_F(HexSearch, SecondPassesStopWhereTheFirstBegan) {
  Make(43, 4, Counting(100));
  E->SetCaretOffset(60);
  TPieces p;
  E->SearchAll(false, false, p.Start, p.Stop, p.RangeStart, p.RangeEnd, p.Wrap, p.InRange, false);
  EXPECT_EQ(p.Start.Offset, 60);
  EXPECT_TRUE(p.Wrap);
  // The fifth argument marks a second pass. SearchAll went from 60 to 100, so this one needs just
  // 0 to 60.
  E->SearchFirst(p.Start, p.Stop, p.RangeStart, p.RangeEnd, true, p.InRange, false);
  EXPECT_EQ(p.Start.Offset, 0);
  EXPECT_EQ(p.Stop.Offset, 60);
  EXPECT_TRUE(E->SearchWrapped);
  E->SearchLast(p.Start, p.Stop, p.RangeStart, p.RangeEnd, false, p.InRange, false);
  EXPECT_EQ(p.Start.Offset, 100);
  EXPECT_EQ(p.Stop.Offset, 0);
  E->SearchLast(p.Start, p.Stop, p.RangeStart, p.RangeEnd, true, p.InRange, false);
  // The stop is 100, where the preceding SearchLast pass began, and no longer the 60 of SearchAll.
  EXPECT_EQ(p.Stop.Offset, 100);
  EXPECT_FALSE(E->SearchNextBlock());
  EXPECT_FALSE(E->SearchPreviousBlock());
  EXPECT_TRUE(E->SearchNeedsBlocks());
}

TEST_F(HexSearch, ReplaceAllIsOneUndoStep) {
  Make(43, 4, BytesOf("a-b-c-d"));
  auto plus = TKVEditorDataBuffered::CreateFromBytes(BytesOf("+="), 0, 2, encBytes);
  E->BeginReplaceAll(false);
  // Matches are replaced from the back: each replacement is one byte longer than its match, so
  // going forward would shift the offsets still to come.
  for (int32_t at : {5, 3, 1}) {
    int32_t s = at, e = at + 1;
    E->ReplaceMatch(s, e, plus.get(), true, nullptr, -1);
  }
  E->EndReplaceAll();
  EXPECT_EQ(Bytes(), BytesOf("a+=b+=c+=d"));
  undo.Undo();
  EXPECT_EQ(Bytes(), BytesOf("a-b-c-d"));
  // Replacing the selection selects the replacement.
  E->SetCaretOffset(3);
  E->SelectOffsets(2, 3, false);
  // release() hands the buffer over, and the test does not free it afterwards. ReplaceMatch above
  // gets a borrowed pointer instead and can reuse the same buffer for three matches.
  E->ReplaceMatchData(TKVEditorDataBuffered::CreateFromBytes(BytesOf("XYZ"), 0, 3, encBytes).release(), false,
                      nullptr, -1);
  EXPECT_EQ(Bytes(), BytesOf("a-XYZ-c-d"));
  // The selection starts at the old lower end, 2, and spans the three new bytes, so it ends at 5.
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{2, 5}));
  // A read-only editor changes nothing.
  data->ReadOnly = true;
  int32_t s = 0, e = 1;
  E->BeginReplaceAll(false);
  E->ReplaceMatch(s, e, nullptr);
  E->ReplaceMatchData(TKVEditorDataBuffered::CreateFromBytes(BytesOf("Q"), 0, 1, encBytes).release(), false,
                      nullptr, -1);
  E->EndReplaceAll();
  EXPECT_EQ(Bytes(), BytesOf("a-XYZ-c-d"));
  // Begin and end must balance even when nothing may be changed; a count left above zero would
  // keep the editor inside an update, where repaints are held back.
  EXPECT_EQ(E->UpdateCount, 0);
}

TEST_F(HexSearch, WordAtCaretAndInstantSearch) {
  Make(76, 4, BytesOf("abc_9 x ABC_9 y aBc_9 abc_99."));
  E->SetCaretOffset(2);
  E->ClearSelection();
  EXPECT_EQ(E->WordAtCaret(true), u"abc_9");
  E->SelectOffsets(4, 7, false);  // holds a space: the word at the caret
  EXPECT_EQ(E->WordAtCaret(true), u"abc_9");
  // With no space in it, the selection itself is the result, even though it is just part of the
  // word abc_9.
  E->SelectOffsets(0, 3, false);
  EXPECT_EQ(E->WordAtCaret(true), u"abc");
  E->SelectOffsets(2, 2, false);
  E->InstantSearch(false);
  // The word from 0 to 5 is found again as ABC_9 at 8 to 13, so case is ignored. The next hit is
  // aBc_9 at 16 to 21, and searching backward from there returns to 8.
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{8, 13}));
  EXPECT_EQ(Caret(), 13);
  E->InstantSearch(false);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{16, 21}));
  E->InstantSearch(true);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{8, 13}));
  // A selection longer than one row searches the word at the caret.
  Make(43, 4, BytesOf("zz abc zz abc"));
  // 43 cells hold 8 bytes per row, so the 12 selected bytes exceed a row. The caret at 4 is inside
  // the abc at 3 to 6, and the next abc is at 10 to 13.
  E->SetCaretOffset(4);
  E->SelectOffsets(0, 12, false);
  E->InstantSearch(false);
  EXPECT_EQ(Sel(), (std::pair<int32_t, int32_t>{10, 13}));
}

TEST_F(HexSearch, SearchRangeCommands) {
  Make(43, 4, Counting(40));
  E->SelectOffsets(5, 15, false);
  E->SelectionToSearchRange();
  EXPECT_EQ(E->SearchRange->From, 5);
  EXPECT_EQ(E->SearchRange->To, 15);
  E->ClearSearchRange();
  EXPECT_FALSE(E->HasSearchRange());
  THexSelectionRange range(30, 20);
  E->SetSearchRange(&range);
  // The range was given as 30 to 20; Lower and Upper put its ends in order.
  EXPECT_EQ(E->SearchRange->Lower(), 20);
  EXPECT_EQ(E->SearchRange->Upper(), 30);
  // The search range follows edits.
  data->Delete(0, 10);
  // The ten deleted bytes lay before the range, so both ends move down by ten.
  EXPECT_EQ(E->SearchRange->Lower(), 10);
  EXPECT_EQ(E->SearchRange->Upper(), 20);
}

}  // namespace
}  // namespace vtq::test
