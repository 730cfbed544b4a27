/*
 * Gives concrete editors two starting points. The read-only class answers modifying commands with
 * empty bodies, so a caller may issue them without asking first. The linear class holds a plain
 * pointer to its buffer, set through SetData, and receives the buffer's changes through the
 * listener callbacks. Most of its callbacks and offset methods must be overridden before use,
 * while hooks such as TerminateThreads and ApplyFoldingParas do nothing by default.
 */
#pragma once
// The two editor objects every concrete editor starts from: the read-only
// editor, whose modifying commands do nothing, and the linear editor, which
// shows one text buffer, addresses text by byte offsets into it and is the
// buffer's listener.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "editor/core/editor_model.h"
#include "editor/core/text_folding.h"

namespace vtq {

// A caret position that is just a byte offset. The constructor is explicit, so a bare number does
// not silently turn into a position.
class TLinearCaretPos : public TCaretPos {
 public:
  explicit TLinearCaretPos(int32_t AOffset = 0) : Offset(AOffset) {}
  std::u16string ClassName() const override { return u"TLinearCaretPos"; }
  int32_t Offset;
};

class TKVEditorReadOnly : public TKVViewableEditor {
 public:
  // The field is set as well as the method overridden, so code reading ReadOnly and code calling
  // GetReadOnly agree. The method still answers true if the field is cleared later.
  TKVEditorReadOnly() { ReadOnly = true; }
  std::u16string ClassName() const override { return u"TKVEditorReadOnly"; }

  bool GetReadOnly() override { return true; }
  void Backspace() override {}
  void BeheadLine() override {}
  void BeheadWord() override {}
  // Refuses a drop whatever editor it comes from, in line with the empty DropText and
  // FinishDragMove.
  bool CanDropFrom(TKVViewableEditor*) override { return false; }
  void ConvertUppercase() override {}
  void ConvertLowercase() override {}
  void ConvertTitleCase() override {}
  void ConvertInvertCase() override {}
  // Cutting copies.
  void CutToClipboard(bool Append) override { CopyToClipboard(Append); }
  void DeleteChar() override {}
  void DeleteLine() override {}
  void DeleteSelection() override {}
  void DropText(const TCaretPos*, const std::u16string&, bool, bool, bool) override {}
  void DropTextBeforeAfter(const TCaretPos*, const std::u16string&, const std::u16string&, bool, bool) override {}
  void DuplicateLine() override {}
  void DuplicateSelection(const TCaretPos*) override {}
  void InsertPageBreak() override {}
  void InsertString(const std::u16string&) override {}
  void InsertTypedChar(char) override {}
  void InsertTypedCharWide(char16_t) override {}
  void MoveSelection(const TCaretPos*) override {}
  void NewLine() override {}
  void PasteFromClipboard(bool) override {}
  void SwapSelections() override {}
  void Tab(bool) override {}
  void FinishDragMove(TKVViewableEditor*, const TCaretPos*, bool) override {}
  void TruncateLine() override {}
  void TruncateWord() override {}
};

class TKVLinearEditor : public TKVViewableEditor, public IKVLinearEditor {
 public:
  TKVLinearEditor() = default;
  ~TKVLinearEditor() override;
  std::u16string ClassName() const override { return u"TKVLinearEditor"; }

  // Change it through SetData only: a direct assignment would leave the old buffer's Listener
  // pointing here and skip the load or clear callback. It is nullptr while detached.
  TKVEditorData* Data = nullptr;  // not owned
  bool SearchStarted = false;

  // Attaches a buffer (nullptr detaches).
  void SetData(TKVEditorData* NewData);

  // IKVLinearEditor
  bool RefreshQuery() override;
  // The base class name is required, since an unqualified call would call this same function again
  // without end.
  void DataChanged() override { TKVViewableEditor::DataChanged(); }
  void DataLoaded() override;
  bool DeleteKeepsData() override;
  // The removed text arrives as a unique_ptr, so the override owns it and must store it or let it
  // be freed.
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override;
  bool InsertKeepsData() override;
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override;
  // Both the old and the new text pass into the override's ownership.
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override;
  // Unlike the insert and delete callbacks, this one gets a plain pointer, so ownership is not
  // handed over.
  void DataAppended(TKVEditorData* Inserted, int32_t Length) override;
  // SetData calls this before leaving a buffer. The destructor does not, so a derived class with
  // threads has to stop them in its own destructor.
  void TerminateThreads() override {}

  bool GetReadOnly() override;

  // Called by SetData after a detach, when Data is already nullptr, so an override must not read
  // the buffer.
  virtual void DataCleared();
  virtual int32_t GetCaretOffset();
  virtual void SetCaretOffset(int32_t Offset);
  virtual int32_t GetCaretOffsetInView(TAlternateView AV);
  virtual void SetCaretOffsetInView(TAlternateView AV, int32_t Offset);
  virtual int32_t GetSelectionFrom();
  virtual int32_t GetSelectionTo();
  // From in the low 32 bits, To in the high 32 bits.
  virtual int64_t GetSelectionFromTo();
  // AData is taken over by the call; the caller's pointer is empty afterwards.
  virtual void DropData(const TCaretPos* Pos, std::unique_ptr<TKVEditorData> AData, bool Select, bool Rectangular,
                        bool KeepData);
  virtual void ApplyFoldingParas(const TTextFoldingParas&, int32_t) {}
  virtual void BeginReplaceAll(bool Cut);
  virtual void EndReplaceAll();
  // The match bounds are references, so an override can move them to fit the replacement.
  // Replacement is a plain pointer and is not handed over.
  virtual void ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement);
  virtual void ScrollRangeIntoView(int32_t From, int32_t To, bool OnlyWhenHidden);
  // The caller owns the returned buffer.
  virtual std::unique_ptr<TKVEditorData> SelectedData();
  virtual void SelectOffsets(int32_t From, int32_t To, bool Rectangular);
  virtual void SelectOffsetsInView(int32_t From, int32_t To, bool Rectangular, TAlternateView AV);
  // The nearest character start in the buffer's encoding; 0 without text.
  virtual int32_t WordBoundary(int32_t Offset, bool Forward);
};

}  // namespace vtq
