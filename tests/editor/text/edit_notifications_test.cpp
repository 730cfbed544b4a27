/*
 * Edits the text data directly and checks that everything the editor derives from it follows:
 * paragraph entries, view lines, carets, selections, the search positions and kept copies of text.
 * Single edits take effect at once, while BeginSyncData and EndSyncData gather several into one
 * changed range that is settled when the outer bracket closes. The fixed tests trace known
 * offsets, and ParagraphModelTest makes random edits and compares the maintained index with a
 * fresh build after each step.
 */
#include <gtest/gtest.h>

#include <random>

#include "editor/core/undo_base.h"
#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

// Counts the hooks of the data-sync bracket.
class TCountingEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  int paraUpdates = 0;
  int rebuilds = 0;
  // Only counts and does not call the base class; the tests still expect a correct paragraph index
  // afterwards.
  void SyncDataUpdateParas(int32_t, int32_t, int32_t) override { ++paraUpdates; }
  void SyncDataRebuild(bool Flag) override {
    ++rebuilds;
    // Passed on to the base class, as the editor must still carry out the rebuild that is counted
    // here.
    TKVEditorText::SyncDataRebuild(Flag);
  }
};

TEST_F(TextEditorTest, DataSyncRecordsTheChangedRange) {
  Make(u"abcdefghijklmnopqrst", kUtf8);
  ed_->BeginSyncData();
  data_->InsertString(10, u"xxxxx");
  data_->Delete(2, 5);
  EXPECT_EQ(ed_->SyncFrom, 2);
  // The insertion gives the range 10-15 and a delta of +5. Deleting the 3 bytes before it moves
  // the start down to 2, the end to 15 - 3 = 12 and the delta to +2.
  EXPECT_EQ(ed_->SyncTo, 12);
  EXPECT_EQ(ed_->SyncDelta, 2);
  ed_->EndSyncData(false, false);
  // -1 means that no range is pending.
  EXPECT_EQ(ed_->SyncFrom, -1);
  EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));

  // Deleting the end of the text keeps both ends within the new size.
  ed_->BeginSyncData();
  data_->InsertString(20, u"\n\n");
  // The text has 22 bytes here and 24 after the insertion, whose range ends at 22. Cutting at 15
  // leaves that end outside the text, so it has to be pulled back.
  data_->Delete(15, data_->Size);
  EXPECT_LE(ed_->SyncTo, data_->Size);
  EXPECT_LE(ed_->SyncFrom, ed_->SyncTo);
  ed_->EndSyncData(false, false);
  EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
}

TEST_F(TextEditorTest, DataSyncUpdatesOrRebuilds) {
  auto* ed = Make<TCountingEditor>(u"ab\ncd\nef");
  // No line break added or removed: no paragraph entries replaced.
  ed->BeginSyncData();
  data_->InsertString(2, u"xy");
  // Removes the "c" of the second paragraph. Its entry count stays the same, but the later entries
  // still have to be shifted.
  data_->Delete(10, 12);
  ed->EndSyncData(false, false);
  EXPECT_EQ(ed->paraUpdates, 0);
  EXPECT_EQ(ed->rebuilds, 0);
  EXPECT_EQ(Paragraphs(*ed), FreshParagraphs(data_.get()));
  // A break added: the hook hears of it.
  ed->BeginSyncData();
  data_->InsertString(2, u"\n");
  ed->EndSyncData(false, false);
  EXPECT_EQ(ed->paraUpdates, 1);
  EXPECT_EQ(Paragraphs(*ed), FreshParagraphs(data_.get()));
  // A rebuild asked for at an inner level.
  ed->BeginSyncData();
  ed->BeginSyncData();
  data_->InsertString(0, u"\r");
  ed->EndSyncData(true, false);
  // The outer bracket closes with false, yet the rebuild asked for inside must not be lost, nor
  // done twice.
  ed->EndSyncData(false, false);
  EXPECT_EQ(ed->rebuilds, 1);
  EXPECT_EQ(Paragraphs(*ed), FreshParagraphs(data_.get()));
  // Not the current editor of its view: a rebuild, and the positions wait.
  ed->SelectOffsets(0, data_->Size, false);
  view_->Editor = nullptr;
  ed->BeginSyncData();
  data_->Delete(0, 6);
  ed->EndSyncData(false, false);
  EXPECT_EQ(ed->rebuilds, 2);
  EXPECT_TRUE(ed->LinesNeedRevalidation);
  view_->Editor = ed;
  // With the editor current again, this call does the postponed work and clears
  // LinesNeedRevalidation.
  ed->ResumeThreads();
  EXPECT_FALSE(ed->LinesNeedRevalidation);
  EXPECT_EQ(Paragraphs(*ed), FreshParagraphs(data_.get()));
  EXPECT_LE(ed->GetSelectionTo(), data_->Size);
}

TEST_F(TextEditorTest, InsertingIntoAnEmptyTextPutsEveryCaretAtItsEnd) {
  Make(u"");
  AttachAlternate();
  data_->InsertString(0, u"ab\ncd");
  // Five characters of two bytes each give 10. The second view's caret must follow too, although
  // the text was not inserted through either view.
  EXPECT_EQ(ed_->Carets[avMain]->Offset, 10);
  EXPECT_EQ(ed_->Carets[avAlternate]->Offset, 10);
  EXPECT_EQ(ed_->Carets[avMain]->Line, 1);
}

TEST_F(TextEditorTest, DeletingAllTextResetsPositionsAndUndoBringsItBack) {
  Make(u"one\r\ntwo");
  TUndoBase undo;
  ed_->Undo = &undo;
  ed_->SelectOffsets(2, 8, false);
  ed_->SearchRange->From->Offset = 2;
  ed_->SearchRange->To->Offset = 6;
  ed_->BeginUndoEdit<TKVEditorUndoDeleteSelection>(false, false);
  data_->Delete(0, data_->Size);
  ed_->EndUndo();
  EXPECT_EQ(ed_->GetCaretOffset(), 0);
  EXPECT_EQ(ed_->GetSelectionFrom(), 0);
  EXPECT_EQ(ed_->GetSelectionTo(), 0);
  EXPECT_FALSE(ed_->HasSearchRange());
  // Even an empty text has two entries, both at 0.
  EXPECT_EQ(Paragraphs(*ed_), (Entries{{0, 0}, {0, 0}}));
  ASSERT_GT(undo.UndoCount(), 0);
  undo.Undo();
  EXPECT_EQ(data_->GetAllText(), u"one\r\ntwo");
  EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
  // The undo object is local and ends with this test, before the fixture's editor, so the editor
  // must let go of it. The other tests do the same.
  ed_->Undo = nullptr;
}

TEST_F(TextEditorTest, KeptDataBelongsToTheEditorOrToTheUndoItem) {
  Make(u"abcdef");
  ed_->KeepDeletedData = true;
  data_->Delete(0, 4);
  ASSERT_NE(ed_->KeptData, nullptr);
  EXPECT_EQ(ed_->KeptData->GetAllText(), u"ab");
  // The request serves one deletion only: it is reset once the text has been kept.
  EXPECT_FALSE(ed_->KeepDeletedData);
  // With a recording undo item the item records the text and the editor keeps
  // a copy that outlives the item, even one too big for the undo memory.
  for (int64_t limit : {int64_t{0}, int64_t{100}}) {
    TUndoBase undo;
    undo.MemoryLimit = limit;
    ed_->Undo = &undo;
    ed_->BeginUndoEdit<TKVEditorUndoDeleteSelection>(false, false);
    ed_->KeepDeletedData = true;
    data_->Delete(0, 2);
    ed_->EndUndo();
    // Destroys the undo items, so KeptData must by now point to the editor's own copy.
    undo.Clear();
    ASSERT_NE(ed_->KeptData, nullptr);
    EXPECT_EQ(ed_->KeptData, ed_->KeptDataOwned.get());
    EXPECT_EQ(ed_->KeptData->Size, 2);
    ed_->Undo = nullptr;
  }
  ed_->KeepInsertedData = true;
  data_->InsertString(0, u"zz");
  ASSERT_NE(ed_->KeptInsertedData, nullptr);
  EXPECT_EQ(ed_->KeptInsertedData->GetAllText(), u"zz");
  ed_->KeepInsertedData = false;
  ed_->KeptData = nullptr;
  ed_->Undo = nullptr;
}

// The steps build on one another. From 6, the insertion of 2 gives 8, the one exactly at 8 gives
// 9, and deleting 2 gives 7. Deleting 5-9 covers 7 and drops it to 5; replacing one character by
// three adds 2, giving 7.
TEST_F(TextEditorTest, SearchStartFollowsEditsAndNeverFallsBeforeADeletion) {
  Make(u"0123456789");
  struct Step {
    int32_t at, removeChars;
    const char16_t* insert;
    int32_t expected;  // in characters
  } steps[] = {
      {2, 0, u"ab", 8},   // insertion before it
      {8, 0, u"c", 9},    // insertion at it
      {0, 2, u"", 7},     // deletion before it
      {5, 4, u"", 5},     // deletion over it: to the deletion's start
      {2, 1, u"xyz", 7},  // replacement before it
  };
  ed_->SearchStart = 6 * 2;
  for (const auto& s : steps) {
    if (s.removeChars && *s.insert) data_->ReplaceString(s.at * 2, (s.at + s.removeChars) * 2, s.insert);
    else if (s.removeChars) data_->Delete(s.at * 2, (s.at + s.removeChars) * 2);
    else data_->InsertString(s.at * 2, s.insert);
    EXPECT_EQ(ed_->SearchStart, s.expected * 2) << s.at;
  }
}

// Random edits against a full build, in both encodings, with one and two
// views, with and without wrapping at the window width.
struct ModelCase {
  EncodingId encoding;
  bool twoViews;
  int32_t wordWrap;
};

class ParagraphModelTest : public TextEditorTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ParagraphModelTest, IncrementalIndexEqualsAFreshBuild) {
  const ModelCase mc = GetParam();
  Make(u"", mc.encoding);
  if (mc.twoViews) AttachAlternate(mc.wordWrap ? 300 : 400);
  if (mc.wordWrap) {
    ed_->SetWordWrap(mc.wordWrap, ed_->WordWrapIndent);
  }
  TUndoBase undo;
  ed_->Undo = &undo;
  // The seed depends on the case alone, so a failing step number comes up again on the next run.
  std::mt19937 rng(1234 + mc.encoding + 10 * mc.twoViews + mc.wordWrap);
  // Yields 0 to n - 1, so n must be positive.
  auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  // CR and LF also appear as separate pieces, so an edit can join two breaks into one CR LF or
  // split a pair.
  const std::u16string pieces[] = {u"a", u"bc", u"\r", u"\n", u"\r\n", u"\v", u"\f", u"\u0085",
                                   u"\u2028", u"\u2029", u"\u00E9", u" ", u"x\ry", u"\n\r"};
  auto randomText = [&] {
    std::u16string s;
    for (int n = pick(4) + 1; n > 0; --n) s += pieces[pick(std::size(pieces))];
    return s;
  };
  // A random character boundary (between a CR and an LF included).
  auto randomOffset = [&] {
    // A raw offset may fall inside a character, so it is aligned before use. The + 1 allows the
    // end of the text.
    PosKVEdit p = data_->PosAt(pick(data_->Size + 1));
    data_->AlignPos(p, false);
    return p.Offset;
  };
  auto edit = [&] {
    // Above 600 bytes every edit is a deletion, which keeps the text from growing without end over
    // 1500 steps; the range taken is at most 200 bytes, so the text isn't emptied at one stroke.
    const int kind = data_->Size > 600 ? 1 : pick(3);
    const int32_t a = randomOffset();
    if (kind == 0) {
      data_->InsertString(a, randomText());
    } else {
      int32_t b = randomOffset();
      if (kind == 1 && data_->Size > 600) b = std::min(data_->Size, a + 200);
      if (kind == 1) data_->Delete(std::min(a, b), std::max(a, b));
      else data_->ReplaceString(std::min(a, b), std::max(a, b), randomText());
    }
  };
  // A failed ASSERT leaves only this lambda, which is why the callers test HasFatalFailure and
  // return themselves.
  auto check = [&](int step) {
    ASSERT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())) << "step " << step;
    ASSERT_EQ(ed_->ViewLineCount[avMain], ed_->LineBreakCount) << "step " << step;
    // Each attached view must hold the same entries as the paragraph index, in the cases with word
    // wrap too.
    ASSERT_EQ(Lines(*ed_, avMain), Paragraphs(*ed_)) << "step " << step;
    if (mc.twoViews) ASSERT_EQ(Lines(*ed_, avAlternate), Paragraphs(*ed_)) << "step " << step;
    else ASSERT_EQ(ed_->ViewLineCount[avAlternate], 0);
    std::vector<const TTextCaretPos*> positions = {ed_->SearchRange->From.get(), ed_->SearchRange->To.get()};
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!ed_->Carets[av]) continue;
      positions.push_back(ed_->Carets[av].get());
      positions.push_back(ed_->Selections[av]->From.get());
      positions.push_back(ed_->Selections[av]->To.get());
      // The cast gives null for a missing anchor or one of another type, and such an anchor is
      // left out.
      if (auto* a = dynamic_cast<TTextCaretPos*>(ed_->SelectionAnchor[av].get())) positions.push_back(a);
    }
    for (const TTextCaretPos* p : positions) {
      ASSERT_GE(p->Offset, 0) << "step " << step;
      ASSERT_LE(p->Offset, data_->Size) << "step " << step;
    }
  };
  for (int step = 0; step < 1500; ++step) {
    // Of ten equal chances, four go to a single edit, two to a sync bracket of 1 to 5 edits, and
    // one to each other kind of step.
    const int what = pick(10);
    if (what < 4) {
      edit();
    } else if (what < 6) {
      ed_->BeginSyncData();
      for (int n = pick(5) + 1; n > 0; --n) edit();
      ed_->EndSyncData(pick(8) == 0, false);
    } else if (what == 6) {
      // A command that records its changes; sometimes it keeps the removed text.
      ed_->BeginUndoEdit<TKVEditorUndoDeleteSelection>(false, false);
      ed_->KeepDeletedData = pick(2) == 0;
      edit();
      edit();
      ed_->KeepDeletedData = false;
      ed_->EndUndo();
      // Undo and redo while the recorded positions still fit the text.
      if (pick(2) && undo.UndoCount() > 0) {
        undo.Undo();
        check(step);
        if (HasFatalFailure()) return;
        if (pick(2)) undo.Redo();
      }
      check(step);
      // Later steps change the text again, and the recorded positions would no longer match it.
      undo.Clear();
    } else if (what == 7) {
      ed_->BeginUndoEdit<TKVEditorUndoDeleteSelection>(true, false);
      // The sync bracket lies wholly inside the undo edit, so the changes are settled before the
      // undo step closes.
      ed_->BeginSyncData();
      edit();
      edit();
      ed_->EndSyncData(false, false);
      ed_->EndUndo();
      if (undo.UndoCount() > 0) undo.Undo();
      undo.Clear();
    } else if (what == 8) {
      ed_->SelectOffsets(randomOffset(), randomOffset(), false);
      // The two ends are set independently and may be out of order; check asks only that they stay
      // within the text.
      ed_->SearchRange->From->Offset = randomOffset();
      ed_->SearchRange->To->Offset = randomOffset();
      ed_->SetCaretOffset(randomOffset());
      if (mc.twoViews) ed_->SetActiveView(static_cast<TAlternateView>(pick(2)));
    } else {
      ed_->KeepInsertedData = pick(2) == 0;
      ed_->KeepDeletedData = pick(2) == 0;
      edit();
      // Cleared again so that a request left unused doesn't reach the edits of later steps.
      ed_->KeepInsertedData = ed_->KeepDeletedData = false;
    }
    check(step);
    if (HasFatalFailure()) return;
  }
  ed_->KeptData = nullptr;
  ed_->Undo = nullptr;
}

// One view without wrapping, two without and two with it, each in both encodings. A wordWrap of 0
// skips the SetWordWrap call.
INSTANTIATE_TEST_SUITE_P(Buffers, ParagraphModelTest,
                         ::testing::Values(ModelCase{kUtf16, false, 0}, ModelCase{kUtf8, false, 0},
                                           ModelCase{kUtf16, true, 0}, ModelCase{kUtf8, true, 0},
                                           ModelCase{kUtf16, true, -1}, ModelCase{kUtf8, true, -1}));

}  // namespace
}  // namespace vtq::test
