// The editor's undo items: merging of typing, Backspace and Delete, caret and
// selection items, descriptions, and the replay of changes through the buffer.
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "editor/core/test_editor.h"

namespace vtq {
namespace {

using testing_support::FakeAction;
using testing_support::OffsetOf;
using testing_support::TFakeView;
using testing_support::TTestCaretPos;
using testing_support::TTestEditor;

// An editor over a UTF-16 string buffer with an undo stack attached. Offsets in these tests are
// bytes, two per character, so offset 12 lies before the seventh character. The member order
// matters: the editor takes the view's address when it is built, and being last it is destroyed
// first, while the undo stack, buffer and view it points to still exist.
class EditorUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.Undo = &undo;
    editor.SetData(&data);
  }
  // Feeds the characters one at a time, as separate key presses do, so that merging into one step
  // is left to the undo code.
  void Type(const std::u16string& s) {
    for (char16_t c : s) editor.InsertTypedCharWide(c);
  }
  // Needs at least one item on the stack; on an empty one the index would be -1.
  TUndoItem* Last() { return undo.UndoItems(undo.UndoCount() - 1); }
  TUndoBase undo;
  TKVEditorDataUnicodeString data;
  TFakeView view;
  TTestEditor editor{&view};
};

TEST_F(EditorUndoTest, TypingKeyByKeyIsOneStep) {
  Type(u"abc");
  // The first character opens an item on the unmodified buffer and the next two are merged into
  // it, hence one step for three keys.
  ASSERT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(Last()->GetCaption(), u"打字");
  EXPECT_EQ(Last()->GetDescription(), u"键入\"abc\"");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"");
  EXPECT_EQ(editor.GetCaretOffset(), 0);
  FakeAction redo;
  undo.UpdateRedoAction(redo);
  EXPECT_EQ(redo.caption, u"打字 的重做");
  EXPECT_TRUE(redo.enabled);
  undo.Redo();
  EXPECT_EQ(editor.Text(), u"abc");
  // Redo leaves the caret behind the replayed text: 3 characters, 6 bytes.
  EXPECT_EQ(editor.GetCaretOffset(), 6);
}

TEST_F(EditorUndoTest, TypingAfterLoadOrSaveStartsANewStep) {
  Type(u"ab");
  // Clearing the flag is what a save does as far as the undo code can tell. The next character
  // then finds an unmodified buffer and opens a new item, so 'c' does not join "ab", while 'd'
  // merges with 'c'.
  data.Modified = false;  // saved
  Type(u"cd");
  ASSERT_EQ(undo.UndoCount(), 2);
  EXPECT_EQ(Last()->GetDescription(), u"键入\"cd\"");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"ab");
  // An item remembers the Modified flag from the time it was recorded. Undoing "cd" returns to the
  // saved text and so to an unmodified buffer.
  EXPECT_FALSE(data.Modified) << "recorded on an unmodified buffer";
  undo.Redo();
  EXPECT_TRUE(data.Modified);
}

TEST_F(EditorUndoTest, TypingOverASelectionMergesWithWhatFollows) {
  data.SetText(u"xyz");
  editor.SetData(&data);
  // Set so that the rule for unmodified buffers, which starts a new step, plays no part in how the
  // typing merges.
  data.Modified = true;
  // Bytes 0 to 4 cover "xy". The 'a' replaces them and the 'b' joins the same item although it
  // replaced nothing.
  editor.SelectOffsets(0, 4, false);
  Type(u"ab");
  EXPECT_EQ(editor.Text(), u"abz");
  ASSERT_EQ(undo.UndoCount(), 2) << "selection item, then one typing step";
  EXPECT_EQ(Last()->GetDescription(), u"键入\"ab\"");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"xyz");
  // The typing item brings back the selection by itself: the selection item below it on the stack
  // has not been undone yet.
  EXPECT_EQ(editor.GetSelectionFrom(), 0);
  EXPECT_EQ(editor.GetSelectionTo(), 4);
}

TEST_F(EditorUndoTest, OverwriteMergesDeletedAndInsertedText) {
  data.SetText(u"wxyz");
  editor.SetData(&data);
  data.Modified = true;
  editor.Overwrite = true;
  // Each key deletes one character and inserts another: 'a' takes the place of 'w' and 'b' that of
  // 'x'. The merged item has to collect both sides, or a single undo could not bring back "wx".
  Type(u"ab");
  EXPECT_EQ(editor.Text(), u"abyz");
  ASSERT_EQ(undo.UndoCount(), 1);
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"wxyz");
}

TEST_F(EditorUndoTest, BackspaceAndDeleteMergeInBufferOrder) {
  data.SetText(u"0123456789");
  editor.SetData(&data);
  data.Modified = true;
  editor.SetCaretOffset(12);
  // Drops anything that placing the caret recorded, so the counts below cover the deletions alone.
  undo.Clear();
  for (int i = 0; i < 3; ++i) editor.Backspace();
  EXPECT_EQ(editor.Text(), u"0126789");
  ASSERT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(Last()->GetCaption(), u"退格键");
  // Backspace removes '5', then '4', then '3', so each merge has to put the new character in front
  // of the text collected so far. Appending would give "543" and undo would restore the wrong
  // order.
  EXPECT_EQ(Last()->GetDescription(), u"退格键，删除\"345\"");
  for (int i = 0; i < 3; ++i) editor.DeleteChar();
  EXPECT_EQ(editor.Text(), u"0129");
  ASSERT_EQ(undo.UndoCount(), 2);
  // Delete stays at one offset and removes '6', '7' and '8' in reading order, so here the merge
  // appends. The change from Backspace to Delete starts a second item.
  EXPECT_EQ(Last()->GetDescription(), u"删除\"678\"");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"0126789");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"0123456789");
  EXPECT_EQ(editor.GetCaretOffset(), 12);
}

TEST_F(EditorUndoTest, EmptyStepsDoNotMerge) {
  // Backspace at offset 0 changes nothing but still records a step.
  editor.Backspace();
  // With the buffer marked modified, an unmodified buffer cannot be the reason why the second
  // Backspace gets its own item. What keeps them apart is that neither holds any text to join.
  data.Modified = true;
  editor.Backspace();
  EXPECT_EQ(undo.UndoCount(), 2);
  editor.DeleteChar();
  editor.DeleteChar();
  // Delete at the end of an empty text behaves the same way: two more steps with no content.
  EXPECT_EQ(undo.UndoCount(), 4);
  while (undo.UndoCount() > 0) undo.Undo();
  EXPECT_EQ(editor.Text(), u"");
}

TEST_F(EditorUndoTest, CaretItemsBesideTyping) {
  data.SetText(u"abcd");
  editor.SetData(&data);
  data.Modified = true;
  // The caret is already at 0, so this records an item without a movement, which the typing then
  // discards.
  editor.SetCaretOffset(0);  // moved nothing
  Type(u"x");
  ASSERT_EQ(undo.UndoCount(), 1) << "a caret item that moved nothing is dropped";
  // Text is now "xabcd" and offset 6 lies behind 'b'. The stack ends up as typing "x", caret
  // movement, typing "y", with the movement at index 1.
  editor.SetCaretOffset(6);
  Type(u"y");
  ASSERT_EQ(undo.UndoCount(), 3) << "one that moved stays beside the typing";
  EXPECT_EQ(undo.UndoItems(1)->GetCaption(), u"光标移动");
  undo.Undo();
  undo.Undo();
  // The first undo removes the "y", the second reverts the caret movement, back to offset 2 behind
  // the "x".
  EXPECT_EQ(editor.GetCaretOffset(), 2);
}

TEST_F(EditorUndoTest, UnchangedSelectionItemIsReplacedByACaretItem) {
  data.SetText(u"abcdef");
  editor.SetData(&data);
  // An empty selection that puts the caret at offset 2, the position the replaced item has to hand
  // on.
  editor.SelectOffsets(2, 2, false);
  undo.Clear();
  editor.ClearSelection();  // a selection item whose selections did not change
  ASSERT_EQ(undo.UndoCount(), 1);
  editor.SetCaretOffset(8);
  ASSERT_EQ(undo.UndoCount(), 1);
  auto* item = dynamic_cast<TKVEditorUndoCaretMove*>(Last());
  ASSERT_TRUE(item);
  // The first cast alone would also accept a selection item if that type were a kind of caret
  // item; this second cast rules it out.
  EXPECT_EQ(dynamic_cast<TKVEditorUndoSelection*>(item), nullptr) << "the caret item took its place";
  EXPECT_EQ(OffsetOf(item->CaretBefore.get()), 2) << "with the carets from before the selection item";
  undo.Undo();
  EXPECT_EQ(editor.GetCaretOffset(), 2);
}

TEST_F(EditorUndoTest, SelectionItemsMerge) {
  data.SetText(u"abcdef");
  editor.SetData(&data);
  editor.SelectOffsets(0, 2, false);
  editor.SelectOffsets(0, 6, false);
  // The merged item keeps the state before the first selection and the state after the second.
  // That is why undo goes straight to no selection and redo straight to 6, without stopping at 2.
  ASSERT_EQ(undo.UndoCount(), 1);
  undo.Undo();
  EXPECT_FALSE(editor.HasSelection());
  undo.Redo();
  EXPECT_EQ(editor.GetSelectionTo(), 6);
}

TEST_F(EditorUndoTest, Descriptions) {
  // Fills an item with recorded changes without touching the buffer, since a description depends
  // only on the recorded texts. An empty string records no change at all. The item is taken over
  // and handed back to the caller.
  auto item = [&](std::unique_ptr<TKVEditorUndoEdit> e, const std::u16string& deleted,
                  const std::u16string& inserted) {
    if (!deleted.empty()) e->RecordDelete(0, std::make_unique<TKVEditorDataUnicodeString>(deleted));
    if (!inserted.empty()) e->RecordInsert(0, std::make_unique<TKVEditorDataUnicodeString>(inserted));
    return e;
  };
  struct Case {
    std::unique_ptr<TKVEditorUndoEdit> item;
    const char16_t* caption;
    const char16_t* description;
  };
  std::vector<Case> cases;
  // 45 characters are cut to 40 and "..." is added inside the quotation marks.
  cases.push_back({item(std::make_unique<TKVEditorUndoTyping>(&editor, &undo), u"", std::u16string(45, u'a')),
                   u"打字", (u"键入\"" + std::u16string(40, u'a') + u"...\"").c_str()});
  // Each control character becomes one space, so the tab gives one and the CR and LF give two: "a
  // b  c".
  cases.push_back({item(std::make_unique<TKVEditorUndoDelete>(&editor, &undo), u"a\tb\r\nc", u""), u"删除",
                   u"删除\"a b  c\""});
  // Case conversions trim white space at both ends before quoting, including the ideographic space
  // U+3000 and the line feed. The space inside "ab c" stays.
  cases.push_back({item(std::make_unique<TKVEditorUndoConvertUppercase>(&editor, &undo), u"  ab c\u3000\n", u""),
                   u"大写", u"将选择\"ab c\"转换为大写"});
  // Trimming would leave nothing of a text made only of white space, so it is quoted in full, the
  // line feed as a space, and the sentence has a different form.
  cases.push_back({item(std::make_unique<TKVEditorUndoConvertLowercase>(&editor, &undo), u" \n ", u""), u"小写",
                   u"选择\"   \"转换为小写"});
  // The deleted text is quoted first, the inserted one second.
  cases.push_back({item(std::make_unique<TKVEditorUndoPasteSwap>(&editor, &undo), u"old", u"new"), u"换用剪贴板",
                   u"换用\"old\"剪贴板中的文本与\"new\""});
  cases.push_back({item(std::make_unique<TKVEditorUndoSwapSelections>(&editor, &undo), u"", u""), u"交换的选择",
                   u"这两个选项的内容，交换"});
  auto cut = std::make_unique<TKVEditorUndoReplaceMatchAll>(&editor, &undo);
  // The flag selects another caption and description for the same item type.
  cut->Cut = true;
  cases.push_back({std::move(cut), u"切割与匹配", u"切割所有搜索匹配项"});
  cases.push_back({std::make_unique<TKVEditorUndoReplaceMatchAll>(&editor, &undo), u"全部替换",
                   u"替换所有搜索匹配项"});
  auto file = std::make_unique<TKVEditorUndoInsertFile>(&editor, &undo);
  // The file name shows up in the description only, whereas the source name below appears in the
  // caption too.
  file->SetFileName(u"a.txt");
  cases.push_back({std::move(file), u"插入文件", u"插入文件 a.txt"});
  auto source = std::make_unique<TKVEditorUndoInsertData>(&editor, &undo);
  source->SetSourceName(u"库");
  // The size charged to the undo memory grows with the name: 2 * 1 stands for its single UTF-16
  // unit.
  EXPECT_EQ(source->Size, 64 + 2 * 1 + 16);
  cases.push_back({std::move(source), u"请插入 库", u"从 库 插入数据"});
  // The long description is built above from a temporary; compare it here.
  EXPECT_EQ(cases[0].item->GetDescription(), u"键入\"" + std::u16string(40, u'a') + u"...\"");
  for (size_t i = 1; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].item->GetCaption(), cases[i].caption);
    EXPECT_EQ(cases[i].item->GetDescription(), cases[i].description);
  }
}

TEST_F(EditorUndoTest, ReplacementReplaysAndRestoresModifiedFlag) {
  data.SetText(u"hello world");
  editor.SetData(&data);
  // Starts unmodified so that the undo has a false flag to restore; the paste sets it to true.
  data.Modified = false;
  editor.Clipboard = u"there";
  // Bytes 12 to 22 are characters 6 to 10, "world", which the paste replaces.
  editor.SelectOffsets(12, 22, false);
  editor.PasteFromClipboard(false);
  EXPECT_EQ(editor.Text(), u"hello there");
  EXPECT_TRUE(data.Modified);
  EXPECT_EQ(Last()->GetDescription(), u"粘贴\"there\"");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"hello world");
  EXPECT_FALSE(data.Modified);
  EXPECT_EQ(editor.GetSelectionFrom(), 12);
  EXPECT_EQ(editor.GetSelectionTo(), 22);
  undo.Redo();
  EXPECT_EQ(editor.Text(), u"hello there");
  EXPECT_TRUE(data.Modified);
}

TEST_F(EditorUndoTest, TwoChangesAtOnePositionUndoInOrder) {
  data.SetText(u"axyb");
  editor.SetData(&data);
  // Between BeginUndo and EndUndo, changes made directly to the buffer are recorded into the open
  // item.
  editor.BeginUndo<TKVEditorUndoDeleteSelection>();
  data.Delete(2, 4);  // "x"
  data.Delete(2, 4);  // then "y" at the same place
  editor.EndUndo();
  EXPECT_EQ(editor.Text(), u"ab");
  // Undo has to replay the changes backwards: "y" goes in at offset 2, then "x" at offset 2 in
  // front of it, giving "axyb". In forward order the result would be "ayxb". Redo runs forwards
  // again.
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"axyb");
  undo.Redo();
  EXPECT_EQ(editor.Text(), u"ab");
}

TEST_F(EditorUndoTest, RepeatedReplacementsShareOneText) {
  data.SetText(u"a-a-a");
  editor.SetData(&data);
  editor.BeginUndo<TKVEditorUndoReplaceMatchAll>();
  auto* edit = editor.RecordingEdit();
  // The replacement is as long as the text it replaces, so the offsets 0, 4 and 8 stay valid while
  // the text changes.
  for (int32_t at : {0, 4, 8}) {
    data.ReplaceString(at, at + 2, u"b");
    // Called after every replacement, including the first, which has no predecessor to share with
    // and keeps its own texts.
    edit->ShareDataWithPrevious();
  }
  TKVEditorUpdate* first = edit->FirstUpdate;
  ASSERT_TRUE(first && first->Next && first->Next->Next);
  // Pointers are compared here, not contents: later updates must refer to the very texts of the
  // first one.
  EXPECT_EQ(first->Next->Inserted, first->Inserted);
  EXPECT_EQ(first->Next->Deleted, first->Deleted);
  EXPECT_EQ(first->Next->Next->Inserted, first->Inserted);
  EXPECT_TRUE(first->Next->InsertedShared);
  // The first update owns the texts. The shared flag on the later ones tells the cleanup not to
  // free them again.
  EXPECT_FALSE(first->InsertedShared);
  editor.EndUndo();
  EXPECT_EQ(editor.Text(), u"b-b-b");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"a-a-a");
  undo.Clear();  // freeing frees the shared texts once (checked by the sanitizer)
}

TEST_F(EditorUndoTest, EditItemsReplayInsideTheDataSyncBracket) {
  data.SetText(u"abc");
  editor.SetData(&data);
  editor.BeginUndoEdit<TKVEditorUndoReplaceMatchAll>(true, false);
  // The buffer changes inside a sync bracket within the open undo item, the way a replace-all
  // would run.
  editor.BeginSyncData();
  data.Delete(0, 2);
  editor.EndSyncData(false, false);
  editor.EndUndo();
  // Forgets the calls from recording, so the log holds only what the replay does.
  editor.Calls.clear();
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"abc");
  // The whole log is compared, so the replay must lock, unlock and rebuild exactly once each and
  // in that order.
  EXPECT_EQ(editor.Calls, (std::vector<std::string>{"Lock", "Unlock", "Rebuild"}));
  editor.Calls.clear();
  undo.Redo();
  EXPECT_EQ(editor.Text(), u"bc");
  EXPECT_EQ(editor.Calls, (std::vector<std::string>{"Lock", "Unlock", "Rebuild"}));
}

TEST_F(EditorUndoTest, OverflowedItemIsDiscarded) {
  undo.MemoryLimit = 200;  // room for the item's base, not for a change
  data.SetText(u"abc");
  editor.SetData(&data);
  editor.BeginUndo<TKVEditorUndoDeleteSelection>();
  EXPECT_TRUE(editor.DeleteKeepsData());
  // Recording this deletion goes past the limit, and the item is thrown away while it is still
  // open. The editor then has no recording edit, and DeleteKeepsData turns false with it.
  data.Delete(0, 2);
  EXPECT_EQ(editor.RecordingEdit(), nullptr);
  EXPECT_FALSE(editor.DeleteKeepsData());
  // Must cope with an item that is already gone: nothing reaches the stack and no pending edit is
  // left over.
  editor.EndUndo();
  EXPECT_EQ(undo.UndoCount(), 0);
  EXPECT_EQ(editor.PendingEdit, nullptr);
  undo.Clear();
  // A discarded item has to give back the memory charged for it, or the total would stay above
  // zero with an empty stack.
  EXPECT_EQ(UndoMemoryUsed(), 0);
}

TEST_F(EditorUndoTest, CancelKeepsOnlyARealSelectionChange) {
  data.SetText(u"abc");
  editor.SetData(&data);
  editor.BeginUndo<TKVEditorUndoTyping>();
  // The caret has not moved since BeginUndo, so cancelling leaves nothing behind.
  editor.CancelUndoEdit(true);
  EXPECT_EQ(undo.UndoCount(), 0);
  editor.BeginUndo<TKVEditorUndoTyping>();
  TTestCaretPos p(4);
  editor.SetCaret(&p);
  editor.CancelUndoEdit(true);
  // The typing edit is cancelled as before, but the caret was set to offset 4 in between, and that
  // movement survives as one item.
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(editor.PendingEdit, nullptr);
  EXPECT_EQ(editor.PendingSelection, nullptr);
}

TEST_F(EditorUndoTest, WorksOverTheBlockStore) {
  auto blocks = TKVEditorDataBuffered::CreateFromString(u"", 6);
  editor.SetData(blocks.get());
  Type(u"block");
  editor.Backspace();
  editor.Backspace();
  EXPECT_EQ(editor.Text(), u"blo");
  // Five typed characters merge into one step and two Backspaces into another, just as over the
  // plain string buffer.
  ASSERT_EQ(undo.UndoCount(), 2);
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"block");
  undo.Undo();
  EXPECT_EQ(editor.Text(), u"");
  undo.Redo();
  undo.Redo();
  EXPECT_EQ(editor.Text(), u"blo");
  // `blocks` is local while the editor belongs to the fixture, so the editor has to be detached
  // before the buffer is destroyed at the end of the scope.
  editor.SetData(nullptr);
}

}  // namespace
}  // namespace vtq
