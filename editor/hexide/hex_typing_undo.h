#pragma once
// The undo items of typing in the hex column. A keystroke makes one item;
// the undo object asks the last item to absorb the next one, so that a run of
// typed digits is one undo step: bytes inserted by typing
// (TKVEditorUndoHexTyping) or bytes typed over (TKVEditorUndoHexTypeOver).
#include <cstdint>
#include <memory>

#include "editor/core/editor_undo.h"

namespace vtq {

class TKVEditorUndoHexTypeOver : public TKVEditorUndoItem {
 public:
  // The item takes SelectionState over.
  TKVEditorUndoHexTypeOver(TKVLinearUndoEditor* AEditor, int32_t AOffset, bool TypedSecondDigit, uint8_t OldByte,
                           uint8_t NewByte, std::unique_ptr<TKVEditorUndoSelection> ASelectionState);
  std::u16string ClassName() const override { return u"TKVEditorUndoHexTypeOver"; }

  int32_t Offset;
  bool StartedOnSecondDigit;
  // The last byte has received only its first digit so far.
  bool AwaitsSecondDigit;
  TBytes NewBytes;
  TBytes OldBytes;
  std::unique_ptr<TKVEditorUndoSelection> SelectionState;

  std::u16string GetCaption() override;
  std::u16string GetDescription() override;
  TUndoItem* Merge(TUndoItem* NewItem) override;
  void Redo() override;
  void Undo() override;
};

class TKVEditorUndoHexTyping : public TKVEditorUndoItem {
 public:
  TKVEditorUndoHexTyping(TKVLinearUndoEditor* AEditor, int32_t AOffset, uint8_t NewByte, bool AAwaitsSecondDigit,
                         std::unique_ptr<TKVEditorUndoSelection> ASelectionState);
  std::u16string ClassName() const override { return u"TKVEditorUndoHexTyping"; }

  int32_t Offset;
  bool AwaitsSecondDigit;
  TBytes Bytes;
  std::unique_ptr<TKVEditorUndoSelection> SelectionState;

  std::u16string GetCaption() override;
  std::u16string GetDescription() override;
  TUndoItem* Merge(TUndoItem* NewItem) override;
  void Redo() override;
  void Undo() override;
};

}  // namespace vtq
