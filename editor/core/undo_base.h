#pragma once
// Undo and redo lists. TUndoBase keeps the undo list and the redo list of one
// editor box (or form), merges a new item into the last one where the items
// allow it, keeps open groups that collect several items into one step, fills
// the Undo and Redo actions, and may limit the memory its items account for.
// It knows nothing about text: every item undoes and redoes itself.
//
// Ownership: an item handed to AddUndoItem belongs to the undo object from
// then on, also when it is merged away or refused (it is then freed); a group
// owns its members.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/persistent.h"

namespace vtq {

class TUndoBase;

VTQ_DECLARE_EXCEPTION(EAbstractError, Exception);
VTQ_DECLARE_EXCEPTION(EUndoListError, Exception);

// Raises the abstract-method error for an operation a class does not offer.
[[noreturn]] void RaiseAbstractError(const char16_t* ClassName, const char16_t* Operation);

class TUndoItem : public TObject {
 public:
  // The undo object whose undo list holds the item as a top-level entry.
  TUndoBase* Owner = nullptr;

  std::u16string ClassName() const override { return u"TUndoItem"; }
  virtual std::u16string GetCaption();
  virtual std::u16string GetDescription();
  virtual int32_t MemorySize() { return 16; }
  // True for a step that does not change the document: adding it keeps the
  // redo list.
  virtual bool KeepsRedo() { return false; }
  // Asked on the last undo item with the item being added. nullptr: no merge;
  // this: NewItem was absorbed (the undo object frees it); NewItem: NewItem
  // takes this item's place; a group: the group took NewItem over.
  virtual TUndoItem* Merge(TUndoItem* NewItem);
  virtual void Redo();
  virtual void Undo();
};

class TUndoItemGroup : public TUndoItem {
 public:
  bool Closed = false;
  bool Dropped = false;
  std::vector<std::unique_ptr<TUndoItem>> Members;

  std::u16string ClassName() const override { return u"TUndoItemGroup"; }
  int32_t MemorySize() override;
  bool KeepsRedo() override;
  TUndoItem* Merge(TUndoItem* NewItem) override;
  void Redo() override;
  void Undo() override;

  // Closes the group. A group the memory limit dropped is instead taken off
  // its owner's undo list and freed: the caller must not use it afterwards.
  void EndGroup();
  // Frees the members but an open group in last place, which is emptied too.
  void DropContents();
};

// What the undo object sets on an Undo or Redo action. The hint is the short
// hint, "|" and the long hint.
class IUndoAction {
 public:
  virtual ~IUndoAction() = default;
  virtual void SetEnabled(bool Enabled) = 0;
  virtual void SetCaption(const std::u16string& Caption) = 0;
  virtual void SetHint(const std::u16string& Hint) = 0;
};

// The process-wide accounting of every undo object that has a limit.
// A limit of 0 or less means no process-wide limit.
int64_t& UndoMemoryLimit();
int64_t& UndoMemoryUsed();
// Every counted item of every undo object, oldest first.
std::vector<TUndoItem*>& UndoItemsByAge();

class TUndoBase : public TObject {
 public:
  using TUndoAddEvent = std::function<void(TUndoBase* Sender, std::unique_ptr<TUndoItem>& Item)>;
  using TUndoEvent = std::function<void(TUndoBase* Sender, TUndoItem* Item)>;

  TUndoBase();
  ~TUndoBase() override;
  TUndoBase(const TUndoBase&) = delete;
  TUndoBase& operator=(const TUndoBase&) = delete;
  std::u16string ClassName() const override { return u"TUndoBase"; }

  bool Busy = false;
  bool Enabled = true;
  std::u16string HintNoUndo, HintNoRedo, Nothing, UndoCaption, RedoCaption, UndoHint, RedoHint, UndoLongCaption,
      RedoLongCaption;
  int64_t MemoryLimit = 0;
  TUndoAddEvent OnAdd;
  TUndoEvent OnUndo;
  TUndoEvent OnRedo;
  int32_t RedoKeptFrom = -1;
  int64_t MemoryUsed = 0;

  int32_t UndoCount() const { return static_cast<int32_t>(undo_.size()); }
  int32_t RedoCount() const { return static_cast<int32_t>(redo_.size()); }
  TUndoItem* UndoItems(int32_t Index) const;
  TUndoItem* RedoItems(int32_t Index) const;

  // Adds or merges Item; the item that now stands for it on the undo list, or
  // nullptr when it was refused or removed again by the memory limit.
  virtual TUndoItem* AddUndoItem(std::unique_ptr<TUndoItem> Item);
  virtual void Clear();
  void ClearRedo();
  void ClearUndo();
  // Revert or re-apply one step; the list concerned must not be empty.
  void Undo();
  void Redo();
  // Can an item of Size bytes be kept? Evicts old items to make room.
  bool MakeUndoRoom(int64_t Size);

  void UpdateUndoAction(IUndoAction& Action);
  void UpdateRedoAction(IUndoAction& Action);
  std::u16string FormatUndoHint(TUndoItem* Item);
  std::u16string FormatRedoHint(TUndoItem* Item);
  std::u16string FormatUndoLongCaption(TUndoItem* Item);
  std::u16string FormatRedoLongCaption(TUndoItem* Item);

 private:
  friend class TUndoItemGroup;
  using ItemList = std::vector<std::unique_ptr<TUndoItem>>;
  ItemList undo_;
  ItemList redo_;

  void Uncount(TUndoItem* Item);
  // Frees the oldest undo item and takes its memory off both counts.
  void EvictOldest();
  // Empties a group whose contents alone exceed the limit (the group itself stays).
  void DropGroupContents(TUndoItemGroup* Group);
  void FreeList(ItemList& List);
  void RemoveDroppedGroup(TUndoItemGroup* Group);
  void UpdateAction(IUndoAction& Action, const ItemList& List, const std::u16string& Caption,
                    const std::u16string& Hint, const std::u16string& NoHint);
};

}  // namespace vtq
