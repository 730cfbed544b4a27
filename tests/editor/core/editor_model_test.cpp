// The editor model: the edit-position history, keyboard selection marks, the
// update and data-sync brackets, and macro recording through the command
// protocol.
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "editor/core/test_editor.h"

namespace vtq {
namespace {

using testing_support::OffsetOf;
using testing_support::TFakeView;
using testing_support::TTestCaretPos;
using testing_support::TTestEditor;

// The editor is declared last and so destroyed first, while the undo object, the data and the view
// it points to still exist. Keep that order when adding members.
class EditorModelTest : public ::testing::Test {
 protected:
  void SetUp() override { editor.SetData(&data); }
  // The position is a local that ends with this call; the tests read the caret back through
  // GetCaretOffset.
  void MoveTo(int32_t offset) {
    TTestCaretPos p(offset);
    editor.SetCaret(&p);
  }
  TUndoBase undo;
  TKVEditorDataUnicodeString data{std::u16string(40, u'x')};
  TFakeView view;
  TTestEditor editor{&view};
};

TEST_F(EditorModelTest, EditHistoryKeepsTheLastSixteen) {
  // Offsets 2 to 34 are remembered, one more than fits: 2 drops out, 4 moves to index 0 and 34
  // stands at index 15.
  for (int i = 1; i <= 17; ++i) {
    MoveTo(i * 2);
    editor.RememberEditPos();
  }
  ASSERT_EQ(editor.EditPositionCount[avMain], 16);
  EXPECT_EQ(OffsetOf(editor.EditPositions[avMain][0].get()), 4) << "the oldest was dropped";
  EXPECT_EQ(editor.EditPositionIndex[avMain], 15);
  // The caret stands on the newest entry, so nothing new is remembered.
  std::vector<int32_t> visited;
  // Twenty steps overshoot on purpose. The first goes from 34 to 32, the fifteenth reaches 34 - 30
  // = 4, and the rest must stay there.
  for (int i = 0; i < 20; ++i) {
    editor.GoToPrevEditPos();
    visited.push_back(editor.GetCaretOffset());
  }
  EXPECT_EQ(visited[14], 4);
  EXPECT_EQ(visited[15], 4) << "stops at the oldest after 15 steps";
  EXPECT_EQ(visited[0], 32);
}

TEST_F(EditorModelTest, SamePositionTwiceIsStoredOnceAndViewsHaveTheirOwnHistory) {
  MoveTo(6);
  editor.RememberEditPos();
  editor.RememberEditPos();
  EXPECT_EQ(editor.EditPositionCount[avMain], 1);
  // ActiveView selects the history that the calls below read and write.
  editor.ActiveView = avAlternate;
  EXPECT_EQ(editor.EditPositionCount[avAlternate], 0);
  editor.GoToPrevEditPos();
  EXPECT_EQ(editor.GetCaretOffset(), 6) << "the alternate history is empty, nothing moves";
  editor.ActiveView = avMain;
  MoveTo(10);
  editor.RememberEditPos();
  MoveTo(14);
  // The caret at 14 is not in the history yet, so the step back first stores it, giving 6, 10, 14,
  // and then goes to 10.
  editor.GoToPrevEditPos();
  EXPECT_EQ(editor.GetCaretOffset(), 10);
  EXPECT_EQ(editor.EditPositionCount[avMain], 3) << "the present caret was remembered first";
  editor.GoToPrevEditPos();
  EXPECT_EQ(editor.GetCaretOffset(), 6);
  editor.ClearEditPositions();
  EXPECT_EQ(editor.EditPositionCount[avMain], 0);
}

TEST_F(EditorModelTest, SelectionMarks) {
  MoveTo(4);
  // With no anchor yet, the first EndSelection only sets one at 4; the second, at 12, makes the
  // selection from it.
  editor.EndSelection(false);
  EXPECT_FALSE(editor.HasSelection()) << "without BeginSelection only the anchor is set";
  MoveTo(12);
  editor.EndSelection(false);
  EXPECT_EQ(editor.GetSelectionFrom(), 4);
  EXPECT_EQ(editor.GetSelectionTo(), 12);
  MoveTo(16);
  editor.EndSelection(true);
  EXPECT_EQ(editor.GetSelectionFrom(), 4) << "the anchor stays";
  EXPECT_EQ(editor.GetSelectionTo(), 16);
  EXPECT_TRUE(editor.Selection.Rectangular);

  // The caret is still at 16, which becomes the new anchor. From and To keep the order in which
  // they were set, so From may be the larger.
  editor.BeginSelection(false);
  MoveTo(2);
  editor.EndSelection(false);
  EXPECT_EQ(editor.GetSelectionFrom(), 16);
  EXPECT_EQ(editor.GetSelectionTo(), 2);
}

TEST_F(EditorModelTest, PersistentSelectionMovesOneEnd) {
  editor.Options.Include(editPersistentSelection);
  editor.SelectOffsets(10, 20, false);
  MoveTo(30);
  // Although the caret at 30 lies beyond the old end, only From moves: 10..20 becomes 30..20, and
  // EndSelection then moves only To.
  editor.BeginSelection(false);
  EXPECT_EQ(editor.GetSelectionFrom(), 30);
  EXPECT_EQ(editor.GetSelectionTo(), 20) << "the far end stays";
  MoveTo(4);
  editor.EndSelection(false);
  EXPECT_EQ(editor.GetSelectionFrom(), 30);
  EXPECT_EQ(editor.GetSelectionTo(), 4);
}

TEST_F(EditorModelTest, UpdateBracketDefersNotificationsToTheOutermostEnd) {
  view.Log.clear();
  editor.BeginUpdate();
  editor.BeginUpdate();
  MoveTo(8);
  MoveTo(10);
  // This closes the inner bracket only, so both caret moves stay pending; the outer end reports
  // them as a single CaretMoved.
  editor.EndUpdate();
  EXPECT_TRUE(view.Log.empty());
  editor.EndUpdate();
  EXPECT_EQ(view.Count("CaretMoved"), 1u);
  EXPECT_EQ(view.Count("PostUpdate"), 1u);
  // Immediate outside a bracket.
  view.Log.clear();
  MoveTo(2);
  EXPECT_EQ(view.Log, (std::vector<std::string>{"main PostUpdate", "main CaretMoved"}));
}

TEST_F(EditorModelTest, DeferredNotificationsGoOnlyToTheirView) {
  TFakeView alternate;
  alternate.Name = "alt";
  // The view must name this editor as the one it shows, or the editor would send it nothing.
  alternate.Editor = &editor;
  editor.Views[avAlternate] = &alternate;
  view.Log.clear();
  editor.BeginUpdate();
  MoveTo(8);
  editor.SelectionMoved();
  // Only this notification names the alternate view; the caret and selection changes belong to the
  // active one, so each log must hold just its own.
  editor.ViewScrolled(avAlternate);
  editor.EndUpdate();
  EXPECT_EQ(view.Log, (std::vector<std::string>{"main PostUpdate", "main CaretMoved", "main SelectionMoved"}));
  EXPECT_EQ(alternate.Log, (std::vector<std::string>{"alt Scrolled"}));
  // Data changes reach both views, data first.
  view.Log.clear();
  alternate.Log.clear();
  editor.BeginUpdate();
  editor.DataChanged();
  editor.EndUpdate();
  EXPECT_EQ(view.Log, (std::vector<std::string>{"main DataChanged", "main PostUpdate"}));
  EXPECT_EQ(alternate.Log, (std::vector<std::string>{"alt DataChanged", "alt PostUpdate"}));
  // The alternate view is a local and dies before the fixture's editor, so the editor must not
  // keep its pointer.
  editor.Views[avAlternate] = nullptr;
}

TEST_F(EditorModelTest, CloneNotShownByTheViewNeverFlushes) {
  TTestEditor clone;
  clone.SetData(&data);
  // The clone knows the view, but the view still names the fixture's editor, so the caret change
  // in the bracket must not reach its log.
  clone.Views[avMain] = clone.View = &view;  // the view shows `editor`
  view.Log.clear();
  clone.BeginUpdate();
  TTestCaretPos p(4);
  clone.SetCaret(&p);
  clone.EndUpdate();
  EXPECT_TRUE(view.Log.empty());
  clone.SetData(nullptr);
  // The fixture's editor still uses the data, so it becomes the listener again once the clone has
  // let go.
  data.Listener = &editor;
}

// Two nested brackets give one Lock and one Unlock. A rebuild asked for by either end counts for
// the whole bracket and replaces the Update; it runs after Unlock, whereas Update runs before it.
// A view that shows another editor also leads to a rebuild, even if neither end asks for one.
TEST_F(EditorModelTest, SyncDataBracket) {
  struct Case {
    const char* name;
    bool innerRebuild, outerRebuild, viewShowsEditor;
    std::vector<std::string> calls;
  } cases[] = {
      {"update", false, false, true, {"Lock", "Update", "Unlock"}},
      {"inner rebuild", true, false, true, {"Lock", "Unlock", "Rebuild flag"}},
      {"outer rebuild", false, true, true, {"Lock", "Unlock", "Rebuild flag"}},
      {"view shows another editor", false, false, false, {"Lock", "Unlock", "Rebuild flag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor.Calls.clear();
    view.Editor = c.viewShowsEditor ? &editor : nullptr;
    editor.BeginSyncData();
    editor.BeginSyncData();
    editor.EndSyncData(c.innerRebuild, false);
    editor.EndSyncData(c.outerRebuild, true);
    EXPECT_EQ(editor.Calls, c.calls);
    // The request must be cleared, or the next case would rebuild without asking.
    EXPECT_FALSE(editor.RebuildRequested);
    EXPECT_TRUE(editor.SyncDataIdle());
  }
  view.Editor = &editor;
}

TEST_F(EditorModelTest, SyncDataRestoresUndoSwitchWhenRebuildRaises) {
  editor.Undo = &undo;
  editor.RebuildRaises = true;
  editor.Calls.clear();
  editor.BeginSyncData();
  EXPECT_THROW(editor.EndSyncData(true, false), Exception);
  EXPECT_EQ(editor.UndoDisableCount, 0);
  EXPECT_TRUE(editor.CanRecordUndo());
  // Exactly one Unlock: the exception must neither leave the data locked nor unlock it twice.
  EXPECT_EQ(std::count(editor.Calls.begin(), editor.Calls.end(), "Unlock"), 1);
  EXPECT_FALSE(editor.RebuildRequested);
}

// Recording needs three things at once: an undo object, no open DisableUndo, and an undo object
// that is not Busy.
TEST_F(EditorModelTest, CanRecordUndo) {
  EXPECT_FALSE(editor.CanRecordUndo()) << "no undo object";
  editor.Undo = &undo;
  EXPECT_TRUE(editor.CanRecordUndo());
  editor.DisableUndo();
  EXPECT_FALSE(editor.CanRecordUndo());
  editor.EnableUndo();
  undo.Busy = true;
  EXPECT_FALSE(editor.CanRecordUndo());
  undo.Busy = false;
}

TEST_F(EditorModelTest, UpdateTextBoundsMovesTheLeftEdge) {
  editor.UpdateTextBounds(&view);
  EXPECT_EQ(view.TextBounds, (TRect{-1, 0, 200, 100}));
}

TEST_F(EditorModelTest, AbstractOperationsRaise) {
  // The base class can be created as it is: its abstract operations raise when called, while the
  // cursor and mouse queries have harmless defaults, 0 and false.
  TKVViewableEditor bare;
  EXPECT_THROW(bare.GetCaret(), EAbstractError);
  EXPECT_THROW(bare.Backspace(), EAbstractError);
  EXPECT_EQ(bare.GetCursorAt(1, 1, avMain), 0);
  EXPECT_FALSE(bare.MouseDown(0, 0, 1, 1));
}

// --- Macro recording ---

class MacroTest : public EditorModelTest {
 protected:
  void SetUp() override {
    // The base SetUp gives the editor its data; an override replaces it, so it has to be called
    // here.
    EditorModelTest::SetUp();
    state.CurrentMacro = &macro;
    view.Recorder = &recorder;
  }
  // Turns each recorded command into one line, its name followed by its parameters. A null Params
  // prints as "(no list)", which keeps it apart from a list that is empty.
  std::vector<std::string> Steps() {
    std::vector<std::string> out;
    for (auto& c : macro.Commands) {
      std::string line = Utf16ToUtf8(c->Name);
      if (c->Params)
        for (auto& p : *c->Params) line += " " + Utf16ToUtf8(p);
      else
        line += " (no list)";
      out.push_back(line);
    }
    return out;
  }
  TMacro macro;
  TMacroRecordingState state;
  TMacroRecorder recorder{&state};
};

TEST_F(MacroTest, CommandsRecordTheirParameters) {
  // Only arguments that are true are recorded: one of the five here, so the list has one entry.
  // With all five false, as in the next call, there is no list at all.
  editor.CaretDown(false, false, true, false, false);
  editor.CaretDown(false, false, false, false, false);
  editor.CaretLeft(true, true, true);
  editor.InsertString(u"ab");
  editor.BeginSelection(true);
  editor.GoToPrevEditPos();
  EXPECT_EQ(Steps(), (std::vector<std::string>{"CaretDown ExpandSel=1", "CaretDown (no list)",
                                               "CaretLeft WholeUnit=1 ExpandSel=1 Rectangular=1", "InsertString S=ab",
                                               "BeginSelection Rectangular=1", "GoToPrevEditPos (no list)"}));
  ASSERT_EQ(macro.Commands[0]->Params->size(), 1u);
  EXPECT_EQ(macro.Commands[0]->Recorder, &recorder);
}

TEST_F(MacroTest, NestedCommandsRecordNothing) {
  // Typing a character calls InsertString inside the same command. The nesting count keeps that
  // inner call out of the macro and must be back at 0 afterwards.
  editor.InsertTypedCharWide(u'q');
  EXPECT_EQ(Steps(), (std::vector<std::string>{"InsertTypedCharWide C=q"}));
  EXPECT_EQ(state.Nesting, 0);
  editor.SelectOffsets(0, 4, false);
  editor.CutToClipboard(false);
  EXPECT_EQ(Steps().back(), "CutToClipboard (no list)");
  EXPECT_EQ(state.Nesting, 0);
}

TEST_F(MacroTest, NestingIsRestoredWhenTheOuterCommandRaises) {
  editor.SetData(nullptr);  // the command will fail on the missing buffer
  data.Listener = nullptr;
  // Fails inside the nested InsertString, when the outer command has already raised the nesting
  // count.
  struct Raising : TTestEditor {
    using TTestEditor::TTestEditor;
    void InsertString(const std::u16string&) override { throw Exception(u"no room"); }
  } raising{&view};
  raising.SetData(&data);
  EXPECT_THROW(raising.InsertTypedCharWide(u'z'), Exception);
  EXPECT_EQ(state.Nesting, 0);
  // The step is recorded before the command does its work, so it stays in the macro although the
  // command failed.
  EXPECT_EQ(Steps(), (std::vector<std::string>{"InsertTypedCharWide C=z"}));
  // The local editor lets go of the data, and the view and data go back to the fixture's editor,
  // before the local one is destroyed.
  raising.SetData(nullptr);
  editor.Attach(view);
  editor.SetData(&data);
}

TEST_F(MacroTest, WithoutRecorderOrMacroNothingIsRecorded) {
  view.Recorder = nullptr;
  editor.InsertString(u"ab");
  // Now the recorder is there but has no macro to write to; either gap alone stops the recording,
  // while the text is still inserted.
  state.CurrentMacro = nullptr;
  view.Recorder = &recorder;
  editor.InsertString(u"cd");
  EXPECT_TRUE(macro.Commands.empty());
  EXPECT_EQ(editor.Text().substr(0, 4), u"abcd");
  EXPECT_FALSE(IsMacroRecording(&state));
}

}  // namespace
}  // namespace vtq
