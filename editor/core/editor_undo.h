#pragma once
// The undo items of the editors and the linear editor that records them.
// Caret and selection items restore the carets and selections of both views;
// edit items keep every change a command made to the text buffer as a chain
// of TKVEditorUpdate records and replay it through the buffer.
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/edit_data.h"
#include "editor/core/linear_editor.h"
#include "editor/core/messages.h"
#include "editor/core/undo_base.h"
#include "platform/format.h"

namespace vtq {

class TKVLinearUndoEditor;

class TKVEditorUndoItem : public TUndoItem {
 public:
  TKVEditorUndoItem(TKVLinearUndoEditor* AEditor, uint8_t AModifiedState)
      : Editor(AEditor), ModifiedState(AModifiedState) {}
  std::u16string ClassName() const override { return u"TKVEditorUndoItem"; }

  TKVLinearUndoEditor* Editor;  // not owned
  // 1: the buffer was not modified when the item was made; 0: it was;
  // 3: a caret or selection item.
  uint8_t ModifiedState;
};

class TKVEditorUndoCaretMove : public TKVEditorUndoItem {
 public:
  TKVEditorUndoCaretMove(TKVLinearUndoEditor* AEditor, const TCaretPos* Caret, const TCaretPos* CaretAlternate);
  std::u16string ClassName() const override { return u"TKVEditorUndoCaretMove"; }

  std::unique_ptr<TCaretPos> CaretBefore, CaretAfter, CaretBeforeAlternate, CaretAfterAlternate;

  void SetCaretsAfter(const TCaretPos* Caret, const TCaretPos* CaretAlternate);
  bool IsNullMove() const;

  std::u16string GetCaption() override { return msg::kUndoCaretMoveCaption; }
  std::u16string GetDescription() override { return msg::kUndoCaretMoveDescription; }
  int32_t MemorySize() override { return 320; }
  bool KeepsRedo() override { return true; }
  TUndoItem* Merge(TUndoItem* NewItem) override;
  void Redo() override;
  void Undo() override;

  // Moves Other's before (after) carets into this item.
  void TakeCaretsBefore(TKVEditorUndoCaretMove& Other);
  void TakeCaretsAfter(TKVEditorUndoCaretMove& Other);

 protected:
  void RestoreCarets(const TCaretPos* Caret, const TCaretPos* CaretAlternate);
};

class TKVEditorUndoSelection : public TKVEditorUndoCaretMove {
 public:
  TKVEditorUndoSelection(TKVLinearUndoEditor* AEditor, const TCaretPos* Caret, const TCaretPos* CaretAlternate,
                         const TSelectionRange* Selection, const TSelectionRange* SelectionAlternate);
  std::u16string ClassName() const override { return u"TKVEditorUndoSelection"; }

  std::unique_ptr<TSelectionRange> SelectionBefore, SelectionAfter, SelectionBeforeAlternate,
      SelectionAfterAlternate;

  void SetStateAfter(const TCaretPos* Caret, const TCaretPos* CaretAlternate, const TSelectionRange* Selection,
                     const TSelectionRange* SelectionAlternate);
  // Takes copies of Other's after state (the alternates only when Other has them).
  virtual void CopyStateAfter(const TKVEditorUndoSelection& Other);
  bool SelectionsUnchanged() const;

  std::u16string GetCaption() override { return msg::kUndoSelectionCaption; }
  std::u16string GetDescription() override { return msg::kUndoSelectionDescription; }
  int32_t MemorySize() override { return 800; }
  TUndoItem* Merge(TUndoItem* NewItem) override;
  void Redo() override;
  void Undo() override;

  void TakeStateBefore(TKVEditorUndoSelection& Other);
  void TakeStateAfter(TKVEditorUndoSelection& Other);
};

class TKVEditorUndoSetActiveView : public TKVEditorUndoSelection {
 public:
  TKVEditorUndoSetActiveView(TKVLinearUndoEditor* AEditor, const TCaretPos* Caret, const TCaretPos* CaretAlternate,
                             const TSelectionRange* Selection, const TSelectionRange* SelectionAlternate,
                             TAlternateView AViewBefore, TAlternateView AViewAfter);
  std::u16string ClassName() const override { return u"TKVEditorUndoSetActiveView"; }

  TAlternateView ViewBefore, ViewAfter;

  std::u16string GetCaption() override { return msg::kUndoSetActiveViewCaption; }
  std::u16string GetDescription() override { return msg::kUndoSetActiveViewDescription; }
  TUndoItem* Merge(TUndoItem* NewItem) override;
  void Redo() override;
  void Undo() override;

 private:
  void SwitchView(TAlternateView From, TAlternateView To);
};

// One change inside an edit item. A text that is shared belongs to another
// change or to the editor and is not freed with the record.
class TKVEditorUpdate : public TObject {
 public:
  ~TKVEditorUpdate() override;
  std::u16string ClassName() const override { return u"TKVEditorUpdate"; }

  int32_t Position = 0;
  TKVEditorData* Deleted = nullptr;
  TKVEditorData* Inserted = nullptr;
  TTextFoldingParas ParasBefore;
  TTextFoldingParas ParasAfter;
  TKVEditorUpdate* Prev = nullptr;
  TKVEditorUpdate* Next = nullptr;
  bool DeletedShared = false;
  bool InsertedShared = false;
};

class TKVEditorUndoTask : public TKVEditorUndoItem {
 public:
  // Owner is the undo object at once, so the item can ask it for room before
  // it is added.
  TKVEditorUndoTask(TKVLinearUndoEditor* AEditor, TUndoBase* UndoObject);
  std::u16string ClassName() const override { return u"TKVEditorUndoTask"; }

  std::unique_ptr<TKVEditorUndoSelection> SelectionItem;

  void SetSelectionItem(std::unique_ptr<TKVEditorUndoSelection> Item) { SelectionItem = std::move(Item); }
  int32_t MemorySize() override { return (SelectionItem ? SelectionItem->MemorySize() : 0) + 8; }
};

class TKVEditorUndoEdit : public TKVEditorUndoTask {
 public:
  TKVEditorUndoEdit(TKVLinearUndoEditor* AEditor, TUndoBase* UndoObject);
  TKVEditorUndoEdit(TKVLinearUndoEditor* AEditor, bool ASyncRebuild, bool ASyncFlag, TUndoBase* UndoObject);
  ~TKVEditorUndoEdit() override;
  std::u16string ClassName() const override { return u"TKVEditorUndoEdit"; }

  bool SyncBracket = false;
  bool SyncRebuild = false;
  bool SyncFlag = false;
  TKVEditorUpdate* FirstUpdate = nullptr;  // owned chain
  TKVEditorUpdate* LastUpdate = nullptr;
  bool Overflowed = false;
  int32_t Size = 64;
  // Texts that several changes use at once; owned here, never freed with a change.
  std::unique_ptr<TKVEditorData> SharedData1, SharedData2;

  // The item takes the texts over; an overflowed item frees them.
  void RecordDelete(int32_t Position, std::unique_ptr<TKVEditorData> Data,
                    const TTextFoldingParas& ParasBefore = {});
  void RecordInsert(int32_t Position, std::unique_ptr<TKVEditorData> Data);
  void RecordReplace(int32_t Position, std::unique_ptr<TKVEditorData> Deleted,
                     std::unique_ptr<TKVEditorData> Inserted, const TTextFoldingParas& ParasBefore = {});
  void SetParasAfter(const TTextFoldingParas& Paras);
  // Folding that the data-sync bracket of the recorded changes removed, in
  // paragraphs of the text before the changes: Undo applies it again once
  // its own bracket has closed (the bracket would remove it once more).
  TTextFoldingParas SyncParasBefore;
  void AddSyncParasBefore(const TTextFoldingParas& Paras);
  // The editor goes on using the last change's inserted text.
  void DropInsertedData();
  void ShareDataWithPrevious();
  std::u16string DeletedText(bool Trim) const;
  std::u16string InsertedText(bool Trim) const;
  void AddMemory(int32_t Bytes);
  void NewUpdate();
  virtual void DropUpdates();

  int32_t MemorySize() override { return Size; }
  void Redo() override;
  void Undo() override;

 protected:
  void FreeUpdates();
  // Puts Update at the end of this item's chain.
  void LinkUpdate(TKVEditorUpdate* Update);
  TKVEditorUpdate* UnlinkFirst();
  bool CanMergeWith(TUndoItem* NewItem) const;
};

// The text summary of an undo description: at most 40 characters ("..."
// appended when cut), control characters as spaces, optionally trimmed of
// blanks and separators.
std::u16string SummarizeUndoText(TKVEditorData* Data, bool Trim);

// An edit item whose caption and description come from the message table;
// Text picks the deleted or the inserted text of the chain.
#define VTQ_UNDO_EDIT_ITEM(Class, Base, CaptionText, DescriptionExpr)                     \
  class Class : public Base {                                                              \
   public:                                                                                 \
    using Base::Base;                                                                      \
    std::u16string ClassName() const override { return u## #Class; }                      \
    std::u16string GetCaption() override { return CaptionText; }                           \
    std::u16string GetDescription() override { return DescriptionExpr; }                  \
  }

VTQ_UNDO_EDIT_ITEM(TKVEditorUndoDeleteSelection, TKVEditorUndoEdit, msg::kUndoDeleteSelectionCaption,
                   Format(msg::kUndoDeleteSelectionDescription, {DeletedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoTruncateLine, TKVEditorUndoEdit, msg::kUndoTruncateLineCaption,
                   Format(msg::kUndoTruncateLineDescription, {DeletedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoTruncateWord, TKVEditorUndoEdit, msg::kUndoTruncateWordCaption,
                   Format(msg::kUndoTruncateWordDescription, {DeletedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoBeheadLine, TKVEditorUndoEdit, msg::kUndoBeheadLineCaption,
                   Format(msg::kUndoBeheadLineDescription, {DeletedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoBeheadWord, TKVEditorUndoEdit, msg::kUndoBeheadWordCaption,
                   Format(msg::kUndoBeheadWordDescription, {DeletedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoDeleteLine, TKVEditorUndoEdit, msg::kUndoDeleteLineCaption,
                   Format(msg::kUndoDeleteLineDescription, {DeletedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoPaste, TKVEditorUndoEdit, msg::kUndoPasteCaption,
                   Format(msg::kUndoPasteDescription, {InsertedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoPasteSwap, TKVEditorUndoEdit, msg::kUndoPasteSwapCaption,
                   FormatStored(msg::kUndoPasteSwapDescription, {DeletedText(false), InsertedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoDuplicateLine, TKVEditorUndoEdit, msg::kUndoDuplicateLineCaption,
                   Format(msg::kUndoDuplicateLineDescription, {InsertedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoReplaceMatch, TKVEditorUndoEdit, msg::kUndoReplaceMatchCaption,
                   msg::kUndoReplaceMatchDescription);
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoDragDrop, TKVEditorUndoEdit, msg::kUndoDragDropCaption,
                   Format(msg::kUndoDragDropDescription, {InsertedText(false)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoDuplicateSelection, TKVEditorUndoEdit, msg::kUndoDuplicateSelectionCaption,
                   msg::kUndoDuplicateSelectionDescription);
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoNewLine, TKVEditorUndoEdit, msg::kUndoNewLineCaption, msg::kUndoNewLineDescription);
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoPageBreak, TKVEditorUndoEdit, msg::kUndoPageBreakCaption,
                   msg::kUndoPageBreakDescription);
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoConvertUppercase, TKVEditorUndoEdit, msg::kUndoUppercaseCaption,
                   Format(msg::kUndoUppercaseDescription, {DeletedText(true)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoConvertLowercase, TKVEditorUndoEdit, msg::kUndoLowercaseCaption,
                   Format(msg::kUndoLowercaseDescription, {DeletedText(true)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoConvertTitleCase, TKVEditorUndoEdit, msg::kUndoTitleCaseCaption,
                   Format(msg::kUndoTitleCaseDescription, {DeletedText(true)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoConvertInvertCase, TKVEditorUndoEdit, msg::kUndoInvertCaseCaption,
                   Format(msg::kUndoInvertCaseDescription, {DeletedText(true)}));
VTQ_UNDO_EDIT_ITEM(TKVEditorUndoInsertMatchingBracket, TKVEditorUndoEdit, msg::kUndoMatchingBracketCaption,
                   Format(msg::kUndoMatchingBracketDescription, {InsertedText(true)}));

// Moving and swapping keep their changes when the undo object finds no room.
#define VTQ_UNDO_KEEPING_ITEM(Class, CaptionText, DescriptionText)            \
  class Class : public TKVEditorUndoEdit {                                     \
   public:                                                                     \
    using TKVEditorUndoEdit::TKVEditorUndoEdit;                                \
    std::u16string ClassName() const override { return u## #Class; }           \
    std::u16string GetCaption() override { return CaptionText; }               \
    std::u16string GetDescription() override { return DescriptionText; }      \
    void DropUpdates() override {}                                             \
  }
VTQ_UNDO_KEEPING_ITEM(TKVEditorUndoMoveSelection, msg::kUndoMoveSelectionCaption, msg::kUndoMoveSelectionDescription);
VTQ_UNDO_KEEPING_ITEM(TKVEditorUndoSwapSelections, msg::kUndoSwapSelectionsCaption,
                      msg::kUndoSwapSelectionsDescription);

class TKVEditorUndoTyping : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoTyping"; }
  std::u16string GetCaption() override { return msg::kUndoTypingCaption; }
  std::u16string GetDescription() override { return Format(msg::kUndoTypingDescription, {InsertedText(false)}); }
  TUndoItem* Merge(TUndoItem* NewItem) override;
};

class TKVEditorUndoTypeOver : public TKVEditorUndoTyping {
 public:
  using TKVEditorUndoTyping::TKVEditorUndoTyping;
  std::u16string ClassName() const override { return u"TKVEditorUndoTypeOver"; }
  TUndoItem* Merge(TUndoItem* NewItem) override;
};

class TKVEditorUndoBackspace : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoBackspace"; }
  std::u16string GetCaption() override { return msg::kUndoBackspaceCaption; }
  std::u16string GetDescription() override { return Format(msg::kUndoBackspaceDescription, {DeletedText(false)}); }
  TUndoItem* Merge(TUndoItem* NewItem) override;
};

class TKVEditorUndoDelete : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoDelete"; }
  std::u16string GetCaption() override { return msg::kUndoDeleteCaption; }
  std::u16string GetDescription() override { return Format(msg::kUndoDeleteDescription, {DeletedText(false)}); }
  TUndoItem* Merge(TUndoItem* NewItem) override;
};

class TKVEditorUndoReplaceMatchAll : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoReplaceMatchAll"; }
  bool Cut = false;
  std::u16string GetCaption() override { return Cut ? msg::kUndoCutAllCaption : msg::kUndoReplaceAllCaption; }
  std::u16string GetDescription() override {
    return Cut ? msg::kUndoCutAllDescription : msg::kUndoReplaceAllDescription;
  }
};

class TKVEditorUndoInsertData : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoInsertData"; }
  std::u16string SourceName;
  void SetSourceName(const std::u16string& Name);
  std::u16string GetCaption() override { return Format(msg::kUndoInsertDataCaption, {SourceName}); }
  std::u16string GetDescription() override { return Format(msg::kUndoInsertDataDescription, {SourceName}); }
};

class TKVEditorUndoInsertFile : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TKVEditorUndoInsertFile"; }
  std::u16string SourceName;
  void SetFileName(const std::u16string& Name);
  std::u16string GetCaption() override { return msg::kUndoInsertFileCaption; }
  std::u16string GetDescription() override { return Format(msg::kUndoInsertFileDescription, {SourceName}); }
};

// The linear editor that records undo items. Its commands open a pending
// edit with BeginUndo or BeginUndoEdit, let the buffer's change
// notifications feed the changes into it, and close it with EndUndo.
class TKVLinearUndoEditor : public TKVLinearEditor {
 public:
  std::u16string ClassName() const override { return u"TKVLinearUndoEditor"; }
  ~TKVLinearUndoEditor() override;

  std::unique_ptr<TKVEditorUndoTask> PendingEdit;
  std::unique_ptr<TKVEditorUndoSelection> PendingSelection;

  template <class TItem>
  void BeginUndo() {
    StartPending(std::make_unique<TItem>(this, Undo));
  }
  template <class TItem>
  void BeginUndoEdit(bool SyncRebuild, bool SyncFlag) {
    StartPending(std::make_unique<TItem>(this, SyncRebuild, SyncFlag, Undo));
  }
  void EndUndo();
  void CancelUndoEdit(bool KeepSelectionChange);

  // The pending edit item that keeps changes (not overflowed), or nullptr.
  TKVEditorUndoEdit* RecordingEdit() const;
  // Takes over the data a change removed, for an editor that asked to keep
  // it: Kept then points at it and Owned holds it. The undo item that records
  // the change may free its data whenever it outgrows the undo memory, so
  // while one records the editor keeps a copy of its own.
  void KeepRemovedData(std::unique_ptr<TKVEditorData>& Removed, TKVEditorData*& Kept,
                       std::unique_ptr<TKVEditorData>& Owned) const;
  // The alternate caret and selection, nullptr without an alternate view.
  const TCaretPos* CaretAlternateOrNil();
  const TSelectionRange* SelectionAlternateOrNil();

 protected:
  void StartPending(std::unique_ptr<TKVEditorUndoTask> Item);
};

// The undo part of a recording command: opens a pending edit of the given
// class when undo may be recorded and none is pending, and ends it when the
// command ends.
template <class TItem>
class TUndoStep {
 public:
  explicit TUndoStep(TKVLinearUndoEditor& Editor) : editor_(Editor) {
    if (editor_.CanRecordUndo() && !editor_.PendingEdit) {
      editor_.BeginUndo<TItem>();
      started_ = true;
    }
  }
  ~TUndoStep() {
    if (started_) editor_.EndUndo();
  }
  TUndoStep(const TUndoStep&) = delete;
  TUndoStep& operator=(const TUndoStep&) = delete;

 private:
  TKVLinearUndoEditor& editor_;
  bool started_ = false;
};

// The undo part of a caret command (TKVEditorUndoCaretMove) or a selection
// command (TKVEditorUndoSelection) outside a pending edit: the state before
// is taken at the start, the after state and the item are added at the end.
class TCaretUndoStep {
 public:
  TCaretUndoStep(TKVLinearUndoEditor& Editor, bool Selection);
  ~TCaretUndoStep();
  TCaretUndoStep(const TCaretUndoStep&) = delete;
  TCaretUndoStep& operator=(const TCaretUndoStep&) = delete;

 private:
  TKVLinearUndoEditor& editor_;
  std::unique_ptr<TKVEditorUndoCaretMove> item_;
};

}  // namespace vtq
