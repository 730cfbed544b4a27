/*
 * Implements undo and redo as two lists of owned items, the back of each being the next step. A
 * new item enters through AddUndoItem, which offers it to the last undo item for merging, settles
 * the fate of the redo list and then applies the memory limits; Undo and Redo move one item
 * across. Groups are items that forward to their members. Under a limit, sizes are kept per object
 * and process-wide beside a list of items by age, so removing a counted item means updating all
 * three.
 */
#include "editor/core/undo_base.h"

#include <algorithm>

#include "editor/core/messages.h"
#include "platform/format.h"
#include "text/messages.h"
#include "text/string_tools.h"

namespace vtq {

void RaiseAbstractError(const char16_t* ClassName, const char16_t* Operation) {
  throw EAbstractError(Format(msg::kAbstractError, {ClassName, Operation}));
}

// --- TUndoItem ---

std::u16string TUndoItem::GetCaption() { RaiseAbstractError(ClassName().c_str(), u"GetCaption"); }
std::u16string TUndoItem::GetDescription() { RaiseAbstractError(ClassName().c_str(), u"GetDescription"); }
TUndoItem* TUndoItem::Merge(TUndoItem*) { return nullptr; }
void TUndoItem::Redo() { RaiseAbstractError(ClassName().c_str(), u"Redo"); }
void TUndoItem::Undo() { RaiseAbstractError(ClassName().c_str(), u"Undo"); }

// --- Process-wide accounting ---

int64_t& UndoMemoryLimit() {
  static int64_t limit = 0;
  return limit;
}

int64_t& UndoMemoryUsed() {
  static int64_t used = 0;
  return used;
}

std::vector<TUndoItem*>& UndoItemsByAge() {
  static std::vector<TUndoItem*> items;
  return items;
}

namespace {

void RemoveByAge(TUndoItem* Item) {
  auto& list = UndoItemsByAge();
  auto it = std::find(list.begin(), list.end(), Item);
  if (it != list.end()) list.erase(it);
}

TUndoItemGroup* OpenGroup(TUndoItem* Item) {
  auto* g = dynamic_cast<TUndoItemGroup*>(Item);
  return g && !g->Closed ? g : nullptr;
}

}  // namespace

// --- TUndoItemGroup ---

int32_t TUndoItemGroup::MemorySize() {
  // Reserved slots count, not just used ones: capacity 4 with three members of 16 bytes gives 32 +
  // 32 + 48 = 112. The 64-bit sum is capped to fit the 32-bit result.
  int64_t size = 8 * static_cast<int64_t>(Members.capacity()) + 32;
  for (auto& m : Members) size += m->MemorySize();
  return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

bool TUndoItemGroup::KeepsRedo() {
  // An empty group counts as a change, so appending one clears the redo list.
  if (Members.empty()) return false;
  for (auto it = Members.rbegin(); it != Members.rend(); ++it)
    if (!(*it)->KeepsRedo()) return false;
  return true;
}

TUndoItem* TUndoItemGroup::Merge(TUndoItem* NewItem) {
  // Refusing comes before taking ownership, so the caller still owns NewItem on nullptr.
  if (Closed) return nullptr;
  std::unique_ptr<TUndoItem> item(NewItem);  // the group takes it over from here
  if (Members.empty()) {
    Members.push_back(std::move(item));
    return this;
  }
  TUndoItem* last = Members.back().get();
  // A nested open group takes ownership of NewItem inside this call while the local pointer still
  // holds it, hence the release calls below.
  TUndoItem* r = last->Merge(NewItem);
  if (!r) {
    Members.push_back(std::move(item));
  } else if (r == NewItem) {
    Members.back() = std::move(item);  // frees the old last member
  } else if (r == last) {
    if (dynamic_cast<TUndoItemGroup*>(last)) item.release();  // the nested group keeps it
    // otherwise NewItem was absorbed and is freed with `item`
  } else if (dynamic_cast<TUndoItemGroup*>(r)) {
    item.release();
  }
  return this;
}

void TUndoItemGroup::Redo() {
  for (auto& m : Members) m->Redo();
}

void TUndoItemGroup::Undo() {
  for (auto it = Members.rbegin(); it != Members.rend(); ++it) (*it)->Undo();
}

// A dropped group is destroyed inside RemoveDroppedGroup, so no member may be touched after that
// call. AddUndoItem sets Owner on list entries, not on items merged into a group, so a nested
// group just closes.
void TUndoItemGroup::EndGroup() {
  Closed = true;
  if (Dropped && Owner) Owner->RemoveDroppedGroup(this);
}

void TUndoItemGroup::DropContents() {
  Dropped = true;
  if (Members.empty()) return;
  // Moved out before the clear, because a nested open group has to survive until its own EndGroup.
  // At most that one group is left in Members.
  std::unique_ptr<TUndoItem> last = std::move(Members.back());
  Members.clear();
  if (auto* g = OpenGroup(last.get())) {
    g->DropContents();
    Members.push_back(std::move(last));
  }
}

// --- TUndoBase ---

TUndoBase::TUndoBase()
    : HintNoUndo(msg::kUndoHintNoUndo),
      HintNoRedo(msg::kUndoHintNoRedo),
      Nothing(msg::kUndoNothing),
      UndoCaption(msg::kUndoCaption),
      RedoCaption(msg::kRedoCaption),
      UndoHint(msg::kUndoHint),
      RedoHint(msg::kRedoHint),
      UndoLongCaption(msg::kUndoLongCaption),
      RedoLongCaption(msg::kRedoLongCaption) {}

// In a destructor the virtual call runs TUndoBase's own Clear, not an override.
TUndoBase::~TUndoBase() { Clear(); }

TUndoItem* TUndoBase::UndoItems(int32_t Index) const {
  if (Index < 0 || Index >= UndoCount()) throw EUndoListError(Format(msg::kListIndexError, {Index}));
  return undo_[static_cast<size_t>(Index)].get();
}

TUndoItem* TUndoBase::RedoItems(int32_t Index) const {
  if (Index < 0 || Index >= RedoCount()) throw EUndoListError(Format(msg::kListIndexError, {Index}));
  return redo_[static_cast<size_t>(Index)].get();
}

void TUndoBase::Uncount(TUndoItem* Item) {
  // Items added without a limit were never counted, and a dropped group has already been taken off
  // the process total.
  if (MemoryUsed <= 0) return;
  const int64_t size = Item->MemorySize();
  MemoryUsed -= size;
  UndoMemoryUsed() -= size;
  RemoveByAge(Item);
}

void TUndoBase::EvictOldest() {
  TUndoItem* first = undo_.front().get();
  const int64_t size = first->MemorySize();
  MemoryUsed -= size;
  UndoMemoryUsed() -= size;
  RemoveByAge(first);
  undo_.erase(undo_.begin());
}

void TUndoBase::DropGroupContents(TUndoItemGroup* Group) {
  RemoveByAge(Group);
  // The size has to be read before DropContents, which shrinks it.
  UndoMemoryUsed() -= Group->MemorySize();
  Group->DropContents();
  // Zero also makes a later Uncount skip the group, so it is not subtracted twice.
  MemoryUsed = 0;
}

void TUndoBase::FreeList(ItemList& List) {
  while (!List.empty()) {
    Uncount(List.back().get());
    List.pop_back();
  }
}

void TUndoBase::ClearRedo() {
  FreeList(redo_);
  // RedoKeptFrom is the index of the first undo item recorded while the redo list was kept, or -1
  // outside that state.
  RedoKeptFrom = -1;
}

void TUndoBase::ClearUndo() { FreeList(undo_); }

void TUndoBase::Clear() {
  ClearRedo();
  ClearUndo();
}

// Kept whole: the numbered steps are the recording rules in their order.
TUndoItem* TUndoBase::AddUndoItem(std::unique_ptr<TUndoItem> Item) {
  if (!Item) return nullptr;
  // 1. A dropped group suspends recording until it is ended.
  if (undo_.size() == 1) {
    auto* g = dynamic_cast<TUndoItemGroup*>(undo_.front().get());
    if (g && g->Dropped) return nullptr;
  }
  // 2. The handler may replace or refuse the item.
  if (OnAdd) {
    OnAdd(this, Item);
    if (!Item) return nullptr;
  }
  // If a merge absorbs the item, this pointer dangles and is only compared from then on.
  TUndoItem* const added = Item.get();
  TUndoItem* r = nullptr;
  int64_t before = 0;
  // 3. Merge into the last undo item.
  if (!undo_.empty() && (RedoKeptFrom >= 0 || !Item->KeepsRedo() || redo_.empty())) {
    // A redo-keeping item that would begin the kept state does not get here: it needs an entry of
    // its own for RedoKeptFrom to mark.
    TUndoItem* last = undo_.back().get();
    if (MemoryLimit > 0) before = last->MemorySize();
    r = last->Merge(added);
    if (r == added) {
      Item->Owner = this;
      if (MemoryLimit > 0) std::replace(UndoItemsByAge().begin(), UndoItemsByAge().end(), last, added);
      undo_.back() = std::move(Item);  // frees the last item
    } else if (r) {
      if (dynamic_cast<TUndoItemGroup*>(r)) Item.release();  // the group took it over
      else Item.reset();                                     // absorbed
    }
  }
  // 4. No merge: append.
  if (!r) {
    Item->Owner = this;
    if (MemoryLimit > 0) UndoItemsByAge().push_back(added);
    undo_.push_back(std::move(Item));
    r = added;
    before = 0;
  }
  // 5. Account for the growth.
  if (MemoryLimit > 0) {
    // A last item of 100 bytes that grows to 140 by absorbing the new one adds 40; an appended
    // item starts from 0 and adds its full size.
    const int64_t delta = r->MemorySize() - before;
    MemoryUsed += delta;
    UndoMemoryUsed() += delta;
  }
  // 6. A changing item clears the redo list; a keeping one enters the kept state.
  if (!redo_.empty()) {
    if (!undo_.back()->KeepsRedo()) {
      ClearRedo();
    } else if (RedoKeptFrom < 0) {
      RedoKeptFrom = UndoCount() - 1;
    }
  }
  // 7.
  if (MemoryLimit <= 0 || !redo_.empty()) return r;
  // 8. Evict the oldest items of this object; never the last one.
  while (MemoryUsed > MemoryLimit && undo_.size() > 1) {
    EvictOldest();
  }
  // 9. The last item alone is too large.
  if (MemoryUsed > MemoryLimit) {
    // A group that was open before this call still awaits its EndGroup, so it stays on the list as
    // an emptied marker. Anything else is freed, and the null result tells the caller so.
    TUndoItemGroup* group = r != added ? OpenGroup(r) : nullptr;
    if (group) {
      DropGroupContents(group);
    } else {
      ClearUndo();
    }
    r = nullptr;
  }
  // 10. The process-wide limit, oldest item first.
  auto& byAge = UndoItemsByAge();
  while (UndoMemoryLimit() > 0 && UndoMemoryUsed() > UndoMemoryLimit() && !byAge.empty()) {
    TUndoItem* oldest = byAge.front();
    byAge.erase(byAge.begin());
    const int64_t size = oldest->MemorySize();
    UndoMemoryUsed() -= size;
    TUndoBase* owner = oldest->Owner;
    if (owner) owner->MemoryUsed -= size;
    if (TUndoItemGroup* g = oldest != added ? OpenGroup(oldest) : nullptr) {
      g->DropContents();
      continue;
    }
    // The item is about to be freed, so the result must not point to it.
    if (oldest == r) r = nullptr;
    if (!owner) continue;
    if (!owner->undo_.empty() && owner->undo_.front().get() == oldest) {
      owner->undo_.erase(owner->undo_.begin());
    } else {
      // Undoing a step does not change its place in the age list, so the oldest item may sit on a
      // redo list.
      auto it = std::find_if(owner->redo_.begin(), owner->redo_.end(),
                             [oldest](const std::unique_ptr<TUndoItem>& p) { return p.get() == oldest; });
      if (it != owner->redo_.end()) owner->redo_.erase(it);
    }
  }
  return r;
}

void TUndoBase::RemoveDroppedGroup(TUndoItemGroup* Group) {
  auto it = std::find_if(undo_.begin(), undo_.end(),
                         [Group](const std::unique_ptr<TUndoItem>& p) { return p.get() == Group; });
  if (it == undo_.end()) return;
  RemoveByAge(Group);
  undo_.erase(it);
  if (RedoKeptFrom >= UndoCount()) RedoKeptFrom = -1;
}

void TUndoBase::Undo() {
  if (undo_.empty()) throw EUndoListError(Format(msg::kListIndexError, {-1}));
  // Declared before the item, the guard outlives it: Busy stays true through the OnUndo handler
  // and the freeing of a discarded item, and is reset on a throw too.
  struct BusyGuard {
    bool& busy;
    ~BusyGuard() { busy = false; }
  } guard{Busy};
  Busy = true;
  std::unique_ptr<TUndoItem> item = std::move(undo_.back());
  undo_.pop_back();
  try {
    item->Undo();
  } catch (...) {
    // The item has left the undo list and goes on neither list: free it.
    if (MemoryLimit > 0) Uncount(item.get());
    if (RedoKeptFrom >= UndoCount()) RedoKeptFrom = -1;
    throw;
  }
  if (RedoKeptFrom < 0) {
    TUndoItem* raw = item.get();
    redo_.push_back(std::move(item));
    if (OnUndo) OnUndo(this, raw);
    return;
  }
  // Recorded while the redo list was kept: discarded.
  if (MemoryLimit > 0) Uncount(item.get());
  // With RedoKeptFrom 2 and three items, removing the third leaves a count of 2: the kept state
  // ends, and the next Undo feeds the redo list again.
  if (RedoKeptFrom >= UndoCount()) RedoKeptFrom = -1;
  if (OnUndo) OnUndo(this, item.get());
}

// Steps recorded while the redo list was kept are undone and discarded first, which brings back
// the state that the redo item starts from.
void TUndoBase::Redo() {
  while (RedoKeptFrom >= 0 && !undo_.empty()) Undo();
  RedoKeptFrom = -1;
  if (redo_.empty()) throw EUndoListError(Format(msg::kListIndexError, {-1}));
  struct BusyGuard {
    bool& busy;
    ~BusyGuard() { busy = false; }
  } guard{Busy};
  // Set after the loop above, because each Undo in it leaves Busy false.
  Busy = true;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  TUndoItem* item = undo_.back().get();
  item->Redo();
  if (OnRedo) OnRedo(this, item);
}

bool TUndoBase::MakeUndoRoom(int64_t Size) {
  if (MemoryLimit <= 0) return true;
  if (undo_.size() == 1) {
    auto* g = dynamic_cast<TUndoItemGroup*>(undo_.front().get());
    if (g && g->Dropped) return false;
  }
  if (MemoryLimit >= Size + MemoryUsed) return true;
  // Redo items go before undo items. With a limit of 100, 90 in use, no redo items and a Size of
  // 30, evicting a 25-byte item leaves 65 + 30 = 95, which fits.
  if (!redo_.empty()) ClearRedo();
  while (MemoryLimit < Size + MemoryUsed && !undo_.empty() && !OpenGroup(undo_.front().get())) {
    EvictOldest();
  }
  if (MemoryLimit >= Size + MemoryUsed) return true;
  if (undo_.empty()) return false;
  // The loop ended with entries left and still too little room, so the front is an open group and
  // the cast holds.
  DropGroupContents(static_cast<TUndoItemGroup*>(undo_.front().get()));
  return false;
}

void TUndoBase::UpdateAction(IUndoAction& Action, const ItemList& List, const std::u16string& Caption,
                             const std::u16string& Hint, const std::u16string& NoHint) {
  if (List.empty()) {
    const std::u16string caption = Format(Caption, {Nothing});
    Action.SetEnabled(false);
    Action.SetCaption(caption);
    Action.SetHint(StripAccelerators(caption) + u"|" + NoHint);
    return;
  }
  // GetCaption and GetDescription raise EAbstractError unless the item's class overrides them.
  TUndoItem* item = List.back().get();
  const std::u16string caption = Format(Caption, {item->GetCaption()});
  Action.SetEnabled(Enabled);
  Action.SetCaption(caption);
  Action.SetHint(StripAccelerators(caption) + u"|" + Format(Hint, {item->GetDescription()}));
}

void TUndoBase::UpdateUndoAction(IUndoAction& Action) { UpdateAction(Action, undo_, UndoCaption, UndoHint, HintNoUndo); }

void TUndoBase::UpdateRedoAction(IUndoAction& Action) { UpdateAction(Action, redo_, RedoCaption, RedoHint, HintNoRedo); }

std::u16string TUndoBase::FormatUndoHint(TUndoItem* Item) { return Format(UndoHint, {Item->GetDescription()}); }
std::u16string TUndoBase::FormatRedoHint(TUndoItem* Item) { return Format(RedoHint, {Item->GetDescription()}); }
std::u16string TUndoBase::FormatUndoLongCaption(TUndoItem* Item) {
  return Format(UndoLongCaption, {Item->GetDescription()});
}
std::u16string TUndoBase::FormatRedoLongCaption(TUndoItem* Item) {
  return Format(RedoLongCaption, {Item->GetDescription()});
}

}  // namespace vtq
