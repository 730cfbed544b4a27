// The linear editor's bookkeeping of its buffer and the read-only editor.
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "editor/core/test_editor.h"

namespace vtq {
namespace {

using testing_support::TFakeView;
using testing_support::TTestEditor;

TEST(LinearEditor, SelectionEndsAndPackedPair) {
  TKVEditorDataUnicodeString data(u"0123456789");
  TFakeView view;
  TTestEditor editor(&view);
  editor.SetData(&data);
  // Ten UTF-16 characters take 20 bytes, so both offsets lie inside the text. The selection runs
  // backwards, and its ends must come back unsorted.
  editor.SelectOffsets(10, 4, false);
  EXPECT_EQ(editor.GetSelectionFrom(), 10);
  EXPECT_EQ(editor.GetSelectionTo(), 4);
  // The start sits in the low 32 bits and the end in the high 32 bits.
  const int64_t packed = editor.GetSelectionFromTo();
  EXPECT_EQ(packed & 0xFFFFFFFF, 10);
  EXPECT_EQ(packed >> 32, 4);
}

TEST(LinearEditor, WordBoundaryAlignsToCharacters) {
  TTestEditor editor;
  EXPECT_EQ(editor.WordBoundary(5, true), 0) << "no buffer";
  TKVEditorDataUnicodeString empty;
  editor.SetData(&empty);
  EXPECT_EQ(editor.WordBoundary(7, false), 0);
  TKVEditorDataUnicodeString text(u"abcd");
  editor.SetData(&text);
  // Offset 3 falls inside the second character, which covers 2 to 4, so rounding up gives 4 and
  // rounding down gives 2.
  EXPECT_EQ(editor.WordBoundary(3, true), 4);
  EXPECT_EQ(editor.WordBoundary(3, false), 2);
  // The buffers are declared after the editor and are destroyed before it. Detaching here keeps
  // the editor's destructor from touching a buffer that is gone.
  editor.SetData(nullptr);
}

TEST(LinearEditor, AttachingAndDetachingBuffers) {
  TKVEditorDataUnicodeString first(u"one"), second(u"two");
  TTestEditor editor;
  editor.SetData(&first);
  EXPECT_EQ(first.Listener, &editor);
  editor.Calls.clear();
  editor.SetData(&first);
  EXPECT_TRUE(editor.Calls.empty()) << "the same buffer does not rebuild";

  // Records whether the old buffer still points at the editor when threads are stopped, which pins
  // the order: stop the threads first, then let go of the buffer.
  struct Watching : TTestEditor {
    TKVEditorData* watched = nullptr;
    void TerminateThreads() override {
      Calls.push_back(watched->Listener == this ? "TerminateThreads while listening" : "TerminateThreads late");
    }
  };
  Watching w;
  w.SetData(&first);
  // Set only after the first attach, because TerminateThreads dereferences it. This relies on
  // SetData not stopping threads while the editor has no buffer.
  w.watched = &first;
  w.Calls.clear();
  w.SetData(&second);
  EXPECT_EQ(w.Calls, (std::vector<std::string>{"TerminateThreads while listening", "DataLoaded"}));
  EXPECT_EQ(first.Listener, nullptr);
  EXPECT_EQ(second.Listener, &w);
  // Must name the buffer being left, not the one being attached, or the listener check would look
  // at the wrong object.
  w.watched = &second;
  w.Calls.clear();
  w.SetData(nullptr);
  EXPECT_EQ(w.Calls, (std::vector<std::string>{"TerminateThreads while listening", "DataCleared"}));
  EXPECT_EQ(second.Listener, nullptr);

  {
    TTestEditor shortLived;
    shortLived.SetData(&second);
  }
  EXPECT_EQ(second.Listener, nullptr) << "destroying the editor clears the listener";
  first.Listener = nullptr;
}

TEST(LinearEditor, ReadOnlyFollowsTheBuffer) {
  auto data = TKVEditorDataBuffered::CreateFromString(u"text", 6);
  TTestEditor editor;
  editor.SetData(data.get());
  EXPECT_FALSE(editor.GetReadOnly());
  // Changed after attaching, so the editor has to ask the buffer each time and cannot keep the
  // answer from SetData.
  data->ReadOnly = true;
  EXPECT_TRUE(editor.GetReadOnly());
  editor.InsertString(u"x");
  EXPECT_EQ(editor.Text(), u"text") << "a modifying command returns at once";
  editor.SetData(nullptr);
}

TEST(LinearEditor, RefreshQueryAsksTheMainView) {
  TKVEditorDataUnicodeString data(u"a");
  TFakeView view;
  TTestEditor editor(&view);
  editor.SetData(&data);
  // The view reports that no handler is assigned, and the editor then takes the answer as yes.
  EXPECT_TRUE(editor.RefreshQuery());
  view.RefreshAssigned = true;
  view.RefreshAnswer = false;
  EXPECT_FALSE(editor.RefreshQuery());
}

// A read-only editor over a text: it moves, selects and copies through the
// descendant, and ignores every modification.
class TestReadOnlyEditor : public TKVEditorReadOnly {
 public:
  std::u16string text = u"read only";
  std::u16string clipboard;
  // Copies a fixed piece of the text, enough to show that a cut on a read-only editor still
  // reaches the copy.
  void CopyToClipboard(bool) override { clipboard = text.substr(0, 4); }
};

TEST(ReadOnlyEditor, CutCopiesAndEditsDoNothing) {
  TestReadOnlyEditor editor;
  EXPECT_TRUE(editor.GetReadOnly());
  editor.CutToClipboard(false);
  EXPECT_EQ(editor.clipboard, u"read");
  EXPECT_EQ(editor.text, u"read only");
  editor.Backspace();
  editor.InsertString(u"x");
  editor.PasteFromClipboard(true);
  editor.DeleteChar();
  EXPECT_EQ(editor.text, u"read only");
  TestReadOnlyEditor other;
  TTestEditor linear;
  // Covers no source, another read-only editor, the editor itself and a writable one, since the
  // refusal must not depend on where the text comes from.
  for (TKVViewableEditor* source : std::initializer_list<TKVViewableEditor*>{nullptr, &other, &editor, &linear})
    EXPECT_FALSE(editor.CanDropFrom(source));
}

}  // namespace
}  // namespace vtq
