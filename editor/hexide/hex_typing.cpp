/*
 * Turns typed characters into byte edits at the active caret and makes a run of hex digits one
 * undo step. InsertTypedChar inserts or overwrites a character in the text column; in the hex
 * column it writes half a byte and builds the undo item by hand while recording is disabled. That
 * item is created before the edit, receives the resulting caret and selection after it, and then
 * goes to the undo object. Merge joins neighbouring items, and Undo and Redo replay the joined
 * bytes.
 */
#include "buffer/block_store.h"
#include "editor/hexide/edit_hex.h"
#include "editor/hexide/hex_typing_undo.h"
#include "editor/hexide/messages.h"
#include "text/codepages.h"
#include "text/encodings.h"

namespace vtq {

namespace {

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// Gives 0 for data already modified, otherwise 1, also without an editor or data. It must run
// before the edit, since Undo takes 1 to mean a return to unmodified data.
uint8_t ModifiedStateOf(TKVLinearUndoEditor* Editor) {
  return Editor && Editor->Data && Editor->Data->Modified ? 0 : 1;
}

}  // namespace

// --- Typing over ---

TKVEditorUndoHexTypeOver::TKVEditorUndoHexTypeOver(TKVLinearUndoEditor* AEditor, int32_t AOffset,
                                                   bool TypedSecondDigit, uint8_t OldByte, uint8_t NewByte,
                                                   std::unique_ptr<TKVEditorUndoSelection> ASelectionState)
    : TKVEditorUndoItem(AEditor, ModifiedStateOf(AEditor)),
      Offset(AOffset),
      StartedOnSecondDigit(TypedSecondDigit),
      AwaitsSecondDigit(!TypedSecondDigit),
      NewBytes{NewByte},
      SelectionState(std::move(ASelectionState)) {
  // OldBytes stays empty at or past the end of the data, and Undo then deletes instead of
  // restoring. The test needs the size from before the edit.
  if (AEditor && AEditor->Data && AOffset < AEditor->Data->Size) OldBytes.push_back(OldByte);
}

std::u16string TKVEditorUndoHexTypeOver::GetCaption() { return msg::kUndoHexTypingCaption; }
std::u16string TKVEditorUndoHexTypeOver::GetDescription() { return msg::kUndoHexTypingDescription; }

TUndoItem* TKVEditorUndoHexTypeOver::Merge(TUndoItem* NewItem) {
  auto* n = dynamic_cast<TKVEditorUndoHexTypeOver*>(NewItem);
  if (!n || n->Editor != Editor) return nullptr;
  // First and second digits must alternate: a first digit follows a finished byte, a second one
  // completes a half-typed byte. With Offset 10 and two new bytes, end is 12, so a first digit
  // must be at 12 and a second at 11.
  if (n->AwaitsSecondDigit == AwaitsSecondDigit) return nullptr;
  const int32_t end = Offset + static_cast<int32_t>(NewBytes.size());
  if (n->Offset != (n->AwaitsSecondDigit ? end : end - 1)) return nullptr;
  AwaitsSecondDigit = !AwaitsSecondDigit;
  // A first digit opens another byte, and the 0 is a slot filled just below. For a second digit
  // the item's old byte is dropped, as it is merely the half-typed value.
  if (n->AwaitsSecondDigit) {
    if (n->OldBytes.size() == 1) OldBytes.push_back(n->OldBytes[0]);
    NewBytes.push_back(0);
  }
  NewBytes.back() = n->NewBytes.back();
  if (SelectionState && n->SelectionState) SelectionState->TakeStateAfter(*n->SelectionState);
  return this;
}

void TKVEditorUndoHexTypeOver::Undo() {
  TKVEditorData* data = Editor->Data;
  {
    TUpdateBracket run(*Editor);
    const int32_t end = Offset + static_cast<int32_t>(NewBytes.size());
    if (OldBytes.empty()) data->Delete(Offset, end);
    else data->ReplaceBytes(Offset, end, OldBytes);
    if (SelectionState) SelectionState->Undo();
  }
  // Assigned last, so that this value stands whatever the edit and selection calls did to the
  // flag.
  data->Modified = ModifiedState != 1;
}

void TKVEditorUndoHexTypeOver::Redo() {
  TKVEditorData* data = Editor->Data;
  {
    TUpdateBracket run(*Editor);
    // The range is as long as OldBytes, which is what the data holds before a redo; if that is
    // empty, this inserts.
    data->ReplaceBytes(Offset, Offset + static_cast<int32_t>(OldBytes.size()), NewBytes);
    if (SelectionState) SelectionState->Redo();
  }
  data->Modified = ModifiedState != 2;
}

// --- Typing new bytes ---

TKVEditorUndoHexTyping::TKVEditorUndoHexTyping(TKVLinearUndoEditor* AEditor, int32_t AOffset, uint8_t NewByte,
                                               bool AAwaitsSecondDigit,
                                               std::unique_ptr<TKVEditorUndoSelection> ASelectionState)
    : TKVEditorUndoItem(AEditor, ModifiedStateOf(AEditor)),
      Offset(AOffset),
      AwaitsSecondDigit(AAwaitsSecondDigit),
      Bytes{NewByte},
      SelectionState(std::move(ASelectionState)) {}

std::u16string TKVEditorUndoHexTyping::GetCaption() { return msg::kUndoHexTypingCaption; }
std::u16string TKVEditorUndoHexTyping::GetDescription() { return msg::kUndoHexTypingDescription; }

TUndoItem* TKVEditorUndoHexTyping::Merge(TUndoItem* NewItem) {
  const int32_t end = Offset + static_cast<int32_t>(Bytes.size());
  if (auto* n = dynamic_cast<TKVEditorUndoHexTyping*>(NewItem)) {
    if (n->Editor != Editor || AwaitsSecondDigit || n->Offset != end) return nullptr;
    AwaitsSecondDigit = true;
    Bytes.push_back(n->Bytes.front());
    if (SelectionState && n->SelectionState) SelectionState->TakeStateAfter(*n->SelectionState);
    return this;
  }
  // The second digit of an inserted byte arrives as a type-over item. Typing 4 then A inserts 0x40
  // and types 0x4A over it; Bytes becomes {0x4A}, and no old byte is needed because Undo deletes
  // the run.
  if (auto* n = dynamic_cast<TKVEditorUndoHexTypeOver*>(NewItem)) {
    if (n->Editor != Editor || !n->StartedOnSecondDigit || n->AwaitsSecondDigit || n->Offset != end - 1)
      return nullptr;
    AwaitsSecondDigit = false;
    Bytes.back() = n->NewBytes.back();
    if (SelectionState && n->SelectionState) SelectionState->TakeStateAfter(*n->SelectionState);
    return this;
  }
  return nullptr;
}

void TKVEditorUndoHexTyping::Undo() {
  TKVEditorData* data = Editor->Data;
  {
    TUpdateBracket run(*Editor);
    data->Delete(Offset, Offset + static_cast<int32_t>(Bytes.size()));
    if (SelectionState) SelectionState->Undo();
  }
  data->Modified = ModifiedState != 1;
}

void TKVEditorUndoHexTyping::Redo() {
  TKVEditorData* data = Editor->Data;
  {
    TUpdateBracket run(*Editor);
    data->InsertBytes(Offset, Bytes);
    if (SelectionState) SelectionState->Redo();
  }
  // The state starts as 0 or 1, so the data becomes modified again unless the state has since
  // become 2.
  data->Modified = ModifiedState != 2;
}

// --- The typing commands ---

void TKVEditorHex::InsertTypedCharWide(char16_t C) {
  InsertTypedChar(static_cast<char>(SingleByteEncode(DefaultSingleByteEncoding(), C)));
}

void TKVEditorHex::InsertTypedChar(char C) {
  if (GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"InsertTypedChar",
                  TMacroParamBuilder().Number(u"C", static_cast<uint8_t>(C)).Take(), true);
  const TAlternateView av = ActiveView;
  const bool persistent = Options.Contains(editPersistentSelection);
  if (!ActiveCaret().InHex) {
    const int32_t o = ActiveCaret().Offset;
    if (!Overwrite || o >= DataSize() || (HasSelection() && !persistent)) {
      InsertString(std::u16string(1, SingleByteDecode(SystemAnsiEncoding(), static_cast<uint8_t>(C))));
      return;
    }
    TUndoStep<TKVEditorUndoTypeOver> undo(*this);
    TUpdateBracket bracket(*this);
    auto byte = TKVEditorDataBuffered::CreateFromAnsiString(std::string(1, C), encBytes);
    Data->ReplaceData(o, o + 1, *byte);
    return;
  }
  bool typeOver = Overwrite;
  if (HasSelection() && !persistent) {
    DeleteSelection();
    // The digit replaces the selection, so it must not also overwrite the byte that followed it.
    typeOver = false;
  }
  const int d = HexDigitValue(C);
  if (d < 0) return;
  // Captured before the edit moves the caret; a null state also means that no undo item is built.
  std::unique_ptr<TKVEditorUndoSelection> state;
  if (CanRecordUndo())
    state = std::make_unique<TKVEditorUndoSelection>(this, GetCaret(), CaretAlternateOrNil(), GetSelection(),
                                                     SelectionAlternateOrNil());
  BeginUpdate();
  DisableUndo();
  try {
    const int32_t o = ActiveCaret().Offset;
    const bool second = ActiveCaret().SecondDigit;
    std::unique_ptr<TKVEditorUndoItem> item;
    // A second digit completes the existing byte even in insert mode, because the first digit
    // already created it.
    if ((second || typeOver) && o < DataSize()) {
      const uint8_t b = Data->GetBytes(o, o + 1).at(0);
      // With b = 0x3C, typing A gives 0x3A as the second digit and 0xAC as the first.
      const uint8_t nb = second ? static_cast<uint8_t>((b & 0xF0) | d) : static_cast<uint8_t>((b & 0x0F) | (d << 4));
      if (state) item = std::make_unique<TKVEditorUndoHexTypeOver>(this, o, second, b, nb, std::move(state));
      Data->ReplaceBytes(o, o + 1, TBytes{nb});
    } else {
      const auto nb = static_cast<uint8_t>(d << 4);
      if (state) item = std::make_unique<TKVEditorUndoHexTyping>(this, o, nb, !second, std::move(state));
      Data->InsertBytes(o, TBytes{nb});
    }
    if (second) MoveCaret(o + 1, true, false, av);
    else MoveCaret(o, true, true, av);
    // The state after the edit is stored before the item is given away, because Merge takes it
    // from the newer item.
    if (item && Undo) {
      TKVEditorUndoSelection* s = nullptr;
      if (auto* t = dynamic_cast<TKVEditorUndoHexTypeOver*>(item.get())) s = t->SelectionState.get();
      else if (auto* i = dynamic_cast<TKVEditorUndoHexTyping*>(item.get())) s = i->SelectionState.get();
      if (s) s->SetStateAfter(GetCaret(), CaretAlternateOrNil(), GetSelection(), SelectionAlternateOrNil());
      Undo->AddUndoItem(std::move(item));
    }
  } catch (...) {
    EnableUndo();
    EndUpdate();
    throw;
  }
  EnableUndo();
  EndUpdate();
}

}  // namespace vtq
