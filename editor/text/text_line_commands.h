#pragma once
// The undo item of a prefix put in front of selected lines, and the scope
// in which text inserted at a selection's start stays inside it.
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
