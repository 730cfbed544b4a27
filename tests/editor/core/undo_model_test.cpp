// Model-based test of undo and redo: a seeded random sequence of typing,
// Backspace, Delete, replacing a selection, pasting, undo and redo on the
// test editor, against a plain string and a stack of snapshots. Every undo
// must restore exactly the earlier text, caret and selection, every redo the
// later ones.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "editor/core/test_editor.h"

namespace vtq {
namespace {

using testing_support::TFakeView;
using testing_support::TTestEditor;

// What one undo state consists of. The offsets are the editor's byte offsets, two for each UTF-16
// unit.
struct Snapshot {
  std::u16string text;
  int32_t caret, from, to;
  // Compares all four fields, so a wrong caret or selection fails a test just as wrong text does.
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

std::string Show(const Snapshot& s) {
  return "\"" + Utf16ToUtf8(s.text) + "\" caret " + std::to_string(s.caret) + " sel " + std::to_string(s.from) + ".." +
         std::to_string(s.to);
}

// Keeps snapshots parallel to the editor's lists. undoStates_ has one entry more than the undo
// list: the bottom one is the starting state and the last one is the present state. redoStates_
// holds the state that each redo item leads to, the next one last.
class UndoModel {
 public:
  UndoModel(TKVEditorData& data, uint32_t seed) : rng_(seed) {
    editor_.Undo = &undo_;
    editor_.SetData(&data);
    // The state before any step, which the first undo has to come back to.
    undoStates_.push_back(Now());
  }
  // The data belongs to the caller, so the editor lets go of it before its own members are torn
  // down.
  ~UndoModel() { editor_.SetData(nullptr); }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i) {
      // Undo and redo each get one draw in ten. With an empty list, 0 and 1 fall through to Edit
      // and type a character instead.
      const int op = Pick(0, 9);
      if (op == 0 && undo_.UndoCount() > 0) DoUndo();
      else if (op == 1 && undo_.RedoCount() > 0) DoRedo();
      else Edit(op);
      // A failed ASSERT only returns from its own helper, so the loop has to look for failures
      // itself. It stops at the first one, since later steps would build on a wrong state.
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "after step " << i << ": " << trail_;
        return;
      }
    }
  }

 private:
  Snapshot Now() {
    return {editor_.Text(), editor_.GetCaretOffset(), editor_.GetSelectionFrom(), editor_.GetSelectionTo()};
  }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::u16string RandomText(int maxLen) {
    std::u16string s;
    // Seven characters, indexes 0 to 6, each a single UTF-16 unit, so lengths and offsets convert
    // by a factor of two.
    for (int n = Pick(1, maxLen); n > 0; --n) s.push_back(u"abxyz\u00e9\u4e2d"[Pick(0, 6)]);
    return s;
  }
  // A byte offset on a character boundary, the end included: five characters give an even number
  // from 0 to 10.
  int32_t RandomOffset() { return 2 * Pick(0, static_cast<int>(model_.size())); }

  // One primitive command: apply it to the plain string, run it on the editor,
  // then account for the undo step it made or merged.
  void Primitive(const std::string& what, const std::function<void()>& command,
                 const std::function<void()>& onModel) {
    trail_ += what + "; ";
    const int32_t before = undo_.UndoCount();
    // The model goes first because its callback reads the editor's selection, which the command is
    // about to change.
    onModel();
    command();
    ASSERT_EQ(editor_.Text(), model_) << what;
    const int32_t after = undo_.UndoCount();
    // One more item means a new step. An equal count means that the command merged into the last
    // step or recorded nothing, so the present state is replaced.
    if (after == before + 1) undoStates_.push_back(Now());
    else if (after == before) undoStates_.back() = Now();
    else FAIL() << what << " removed undo steps";
    // Commands that keep the redo list, such as a selection, must leave these snapshots alone, so
    // the editor's own list decides.
    if (undo_.RedoCount() == 0) redoStates_.clear();
  }

  void EraseSelection() {
    // A selection may run backwards. From 8 to 4 in bytes gives characters 2 to 4, so two
    // characters are erased at 2.
    const int32_t from = std::min(editor_.GetSelectionFrom(), editor_.GetSelectionTo()) / 2;
    const int32_t to = std::max(editor_.GetSelectionFrom(), editor_.GetSelectionTo()) / 2;
    model_.erase(from, to - from);
    caret_ = from;
  }

  void Edit(int op) {
    caret_ = editor_.GetCaretOffset() / 2;
    const bool selected = editor_.HasSelection();
    switch (op % 6) {
      case 0:
      case 1: {
        const char16_t c = RandomText(1)[0];
        Primitive("type " + Utf16ToUtf8(std::u16string(1, c)), [&] { editor_.InsertTypedCharWide(c); }, [&] {
          if (selected) EraseSelection();
          model_.insert(caret_, 1, c);
        });
        break;
      }
      case 2:
        Primitive("backspace", [&] { editor_.Backspace(); }, [&] {
          if (selected) EraseSelection();
          else if (caret_ > 0) model_.erase(caret_ - 1, 1);
        });
        break;
      case 3:
        Primitive("delete", [&] { editor_.DeleteChar(); }, [&] {
          if (selected) EraseSelection();
          else if (caret_ < static_cast<int32_t>(model_.size())) model_.erase(caret_, 1);
        });
        break;
      case 4: {
        const int32_t from = RandomOffset(), to = RandomOffset();
        const std::u16string s = RandomText(3);
        Primitive("select " + std::to_string(from) + ".." + std::to_string(to),
                  [&] { editor_.SelectOffsets(from, to, false); }, [] {});
        // Selecting has moved the caret, so it is read again. The flag taken at the start of Edit
        // is out of date as well, and equal random offsets select nothing, hence the new
        // HasSelection call below.
        caret_ = editor_.GetCaretOffset() / 2;
        Primitive("replace by " + Utf16ToUtf8(s), [&] { editor_.InsertString(s); }, [&] {
          if (editor_.HasSelection()) EraseSelection();
          model_.insert(caret_, s);
        });
        break;
      }
      default: {
        const std::u16string s = RandomText(4);
        editor_.Clipboard = s;
        Primitive("paste " + Utf16ToUtf8(s), [&] { editor_.PasteFromClipboard(false); }, [&] {
          if (selected) EraseSelection();
          model_.insert(caret_, s);
        });
      }
    }
  }

  void DoUndo() {
    trail_ += "undo; ";
    const int32_t index = undo_.UndoCount() - 1;
    // An item recorded on top of a kept redo list is thrown away when undone. With RedoKeptFrom 2
    // and three undo items the index is 2, so no redo snapshot is stored.
    const bool discarded = undo_.RedoKeptFrom >= 0 && index >= undo_.RedoKeptFrom;
    const Snapshot undone = undoStates_.back();
    undo_.Undo();
    undoStates_.pop_back();
    if (!discarded) redoStates_.push_back(undone);
    ASSERT_EQ(Now(), undoStates_.back()) << Show(Now()) << " vs " << Show(undoStates_.back());
    // The text has just been checked against the snapshot, so the model can take it over.
    model_ = editor_.Text();
  }

  void DoRedo() {
    trail_ += "redo; ";
    // Steps recorded on top of the kept redo list are reverted and discarded first.
    while (undo_.RedoKeptFrom >= 0 && static_cast<int32_t>(undoStates_.size()) - 1 > undo_.RedoKeptFrom)
      undoStates_.pop_back();
    // Must follow the loop above, because the call itself ends the kept state that the loop reads
    // from RedoKeptFrom.
    undo_.Redo();
    undoStates_.push_back(redoStates_.back());
    redoStates_.pop_back();
    ASSERT_EQ(Now(), undoStates_.back()) << Show(Now()) << " vs " << Show(undoStates_.back());
    model_ = editor_.Text();
  }

  std::mt19937 rng_;
  TUndoBase undo_;
  TFakeView view_;
  // Declared after undo_ and view_, so it is destroyed before the two objects it points to.
  TTestEditor editor_{&view_};
  std::u16string model_;
  int32_t caret_ = 0;
  std::vector<Snapshot> undoStates_;
  std::vector<Snapshot> redoStates_;
  std::string trail_;
};

TEST(UndoModel, StringStore) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    TKVEditorDataUnicodeString data;
    UndoModel(data, seed).Run(400);
  }
}

TEST(UndoModel, BlockStore) {
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(seed);
    // Encoding 6 stores two bytes per UTF-16 unit, which the model's halving of offsets relies on.
    auto data = TKVEditorDataBuffered::CreateFromString(u"", 6);
    UndoModel(*data, seed).Run(400);
  }
}

}  // namespace
}  // namespace vtq
