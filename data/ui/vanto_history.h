#pragma once
// What the History list's drag and drop needs of the main window's data
// module: the current action and its place in the History list, and the
// three changes a drop makes to the list. The data module implements it;
// the list view shows entry n of the history as its row n.
#include <cstdint>
#include <memory>

#include "data/vanto_action.h"

namespace vtq {

class IVantoHistory {
 public:
  virtual ~IVantoHistory() = default;
  // The action shown in the main window, the object of the current entry.
  virtual const TVantoAction& CurrentAction() const = 0;
  // The index of the current entry; -1 when the current action is not in the list.
  virtual int32_t CurrentHistoryIndex() const = 0;
  virtual int32_t HistoryCount() const = 0;
  // Moves the current entry to the index and refreshes the list.
  virtual void MoveCurrentHistoryEntry(int32_t Index) = 0;
  // Takes the action: inserted at an index from 0 to the count and made
  // current; with any other index appended (or copied into the current entry
  // when its regex is empty).
  virtual void AddToHistory(std::unique_ptr<TVantoAction> Action, int32_t Index) = 0;
  // Deletes the current entry (the last one is emptied instead).
  virtual void ActionHistoryDel() = 0;
};

}  // namespace vtq
