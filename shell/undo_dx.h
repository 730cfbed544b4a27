#pragma once
// TUndo: an undo object that lists its undo and redo steps in two drop-down
// menus of a tool bar. Each menu is rebuilt when it opens: the most recent 16
// steps, newest first; clicking a step undoes (or redoes) it and every step
// after it.
#include <QMetaObject>
#include <QObject>
#include <cstdint>

#include "editor/core/undo_base.h"

class QMenu;

namespace vtq {

// How many steps a drop-down lists at most.
inline constexpr int32_t kUndoMenuMaxItems = 16;

class TUndo : public TUndoBase {
 public:
  TUndo() = default;
  ~TUndo() override;
  std::u16string ClassName() const override { return u"TUndo"; }

  QMenu* PopupUndo() const { return popup_undo_; }
  QMenu* PopupRedo() const { return popup_redo_; }
  void SetPopupUndo(QMenu* Value);
  void SetPopupRedo(QMenu* Value);

  // The drop-down builders, bound to the menus' aboutToShow.
  void BuildUndoMenu();
  void BuildRedoMenu();
  // What a click on the item with that tag does.
  void UndoTo(int32_t Tag);
  void RedoTo(int32_t Tag);

 private:
  void Bind(QMenu*& Slot, QMetaObject::Connection (&Links)[2], QMenu* Value, bool Redo);
  void Build(QMenu* Menu, bool Redo);

  QMenu* popup_undo_ = nullptr;
  QMenu* popup_redo_ = nullptr;
  QMetaObject::Connection undo_links_[2];
  QMetaObject::Connection redo_links_[2];
};

}  // namespace vtq
