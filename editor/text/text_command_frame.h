#pragma once
// The frame every editing command of the text editor runs in: its macro step
// (nested, so that the commands it calls record nothing), an update bracket,
// and an undo item that is closed when the command ends, also by an
// exception (a helper without a step of its own passes no name). The frame closes the update bracket first, then the item, then
// the macro step.
#include <memory>
#include <optional>

#include "editor/text/edit_text.h"

namespace vtq {

class TTextCommandFrame {
 public:
  TTextCommandFrame(TKVEditorText& Editor, const char16_t* Name, std::unique_ptr<TMacroParams> Params = nullptr)
      : editor_(Editor) {
    if (Name) step_.emplace(Editor, Name, std::move(Params), true);
  }
  ~TTextCommandFrame() {
    if (updating_) editor_.EndUpdate();
    if (closeIf_ && closeIf_(editor_.PendingEdit.get())) editor_.EndUndo();
  }
  TTextCommandFrame(const TTextCommandFrame&) = delete;
  TTextCommandFrame& operator=(const TTextCommandFrame&) = delete;

  void OpenUpdate() {
    if (updating_) return;
    editor_.BeginUpdate();
    updating_ = true;
  }
  // Closes the update bracket before the frame ends.
  void CloseUpdate() {
    if (!updating_) return;
    updating_ = false;
    editor_.EndUpdate();
  }
  // Starts an item of class TItem when undo can be recorded (and, with
  // OnlyWhenNonePending, no item is pending); the frame closes the pending
  // item when it ends if that is a TClose.
  template <class TItem, class TClose = TItem>
  void BeginItem(bool OnlyWhenNonePending) {
    closeIf_ = [](TKVEditorUndoTask* Item) { return dynamic_cast<TClose*>(Item) != nullptr; };
    if (!editor_.CanRecordUndo() || (OnlyWhenNonePending && editor_.PendingEdit)) return;
    editor_.BeginUndo<TItem>();
  }
  // The same for an item whose undo and redo run inside a data-sync bracket.
  // Flag is handed to the closing EndSyncData of its undo and redo.
  template <class TItem>
  void BeginSyncItem(bool OnlyWhenNonePending, bool Rebuild, bool Flag = false) {
    closeIf_ = [](TKVEditorUndoTask* Item) { return dynamic_cast<TItem*>(Item) != nullptr; };
    if (!editor_.CanRecordUndo() || (OnlyWhenNonePending && editor_.PendingEdit)) return;
    editor_.BeginUndoEdit<TItem>(Rebuild, Flag);
  }

 private:
  TKVEditorText& editor_;
  std::optional<TMacroStep> step_;
  bool updating_ = false;
  bool (*closeIf_)(TKVEditorUndoTask*) = nullptr;
};

}  // namespace vtq
