#pragma once
// The undo items of the bulk conversions of the text editor: tabs to spaces
// and the rewriting of line breaks to one style.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/core/editor_undo.h"
#include "editor/text/messages.h"
#include "text/line_breaks.h"

namespace vtq {

VTQ_UNDO_EDIT_ITEM(TKVEditorUndoTabsToSpaces, TKVEditorUndoEdit, msg::kUndoTabsToSpacesCaption,
                   msg::kUndoTabsToSpacesDescription);

// Records one style byte per paragraph-index entry instead of the changed
// text. A conversion stopped by the user converted the breaks from the last
// one back to StopEntry only: undo and redo touch those breaks and no other.
class TKVEditorUndoConvertLineBreakStyle : public TKVEditorUndoTask {
 public:
  using TKVEditorUndoTask::TKVEditorUndoTask;
  std::u16string ClassName() const override { return u"TKVEditorUndoConvertLineBreakStyle"; }

  std::vector<TKVEditorLineBreakStyle> OldStyles;
  TKVEditorLineBreakStyle NewStyle = lbImplicit;
  // The lowest paragraph-index entry whose break was converted.
  int32_t StopEntry = 1;

  std::u16string GetCaption() override;
  std::u16string GetDescription() override;
  int32_t MemorySize() override { return TKVEditorUndoTask::MemorySize() + static_cast<int32_t>(OldStyles.size()); }
  void Redo() override;
  void Undo() override;
};

}  // namespace vtq
