#pragma once
// The undo items of a prefix, an indent or an outdent of selected lines, and
// the scope in which text inserted at a selection's start stays inside it.
#include <string>

#include "editor/core/editor_undo.h"
#include "editor/text/edit_text.h"
#include "editor/text/messages.h"

namespace vtq {

class TKVEditorUndoPrefixSelection : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoPrefixSelection"; }
  std::u16string Prefix;
  void SetPrefix(const std::u16string& APrefix) {
    Prefix = APrefix;
    AddMemory(static_cast<int32_t>(Prefix.size()) * 2 + 16);
  }
  std::u16string GetCaption() override { return msg::kUndoPrefixSelectionCaption; }
  std::u16string GetDescription() override { return Format(msg::kUndoPrefixSelectionCaption, {Prefix}); }
};

// Indenting and outdenting the selected lines; their undo and redo run in
// one data-sync bracket.
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoIndentSelection, TKVEditorUndoEdit, msg::kUndoIndentSelectionCaption,
                   msg::kUndoIndentSelectionDescription);
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoOutdentSelection, TKVEditorUndoEdit, msg::kUndoOutdentSelectionCaption,
                   msg::kUndoOutdentSelectionDescription);

// Text inserted at a selection's start stays inside the selection while
// this lives.
class TInsertInsideSelection {
 public:
  explicit TInsertInsideSelection(TKVEditorText& Editor) : editor_(Editor) {
    editor_.InsertPushesSelStart = false;
    editor_.InsertPushesAll = false;
  }
  ~TInsertInsideSelection() {
    editor_.InsertPushesSelStart = true;
    editor_.InsertPushesAll = true;
  }
  TInsertInsideSelection(const TInsertInsideSelection&) = delete;
  TInsertInsideSelection& operator=(const TInsertInsideSelection&) = delete;

 private:
  TKVEditorText& editor_;
};

}  // namespace vtq
