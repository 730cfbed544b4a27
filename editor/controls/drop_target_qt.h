#pragma once
// Dragging from and dropping onto an editor view with the program's
// drag-and-drop formats: text, editor data (a rectangular block under the
// column-selection format), clips, file names and URLs. A drag that starts in
// the view carries its selection in all of them; a drop becomes the editor
// object's drop commands. The drag loop is a seam: tests replace it and get
// the action the drop chose.
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

#include "editor/core/editor_view_qt.h"

class QMimeData;

namespace vtq {

class TSnivrelDropEditor : public QObject {
 public:
  // Attaches to the view (its child): the view accepts drops from now on.
  explicit TSnivrelDropEditor(TKVEditorView* View);

  // A drag that started in this view is running / ended in this view.
  bool Dragging = false;
  bool DroppedOnSelf = false;
  // Runs the drag of Mime (taking it over) and answers the action chosen.
  using TDragLoop = std::function<Qt::DropAction(QMimeData* Mime, Qt::DropActions Allowed)>;
  TDragLoop DragLoop;

  // The view's selection as drag data (nullptr without a selection).
  QMimeData* SelectionMime();
  // Drags the selection; a move that ended elsewhere deletes it here.
  void StartDrag();
  // The effect of a drag over a point (no action: refused).
  Qt::DropAction DragOverAction(QPoint Point, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed);
  // Drops Mime at a point; the action carried out (no action: refused).
  Qt::DropAction Drop(const QMimeData* Mime, QPoint Point, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<TCaretPos> PositionAt(QPoint Point) const;
  // An own drag's action, or no action when it would land on the dragged text.
  Qt::DropAction OwnAction(const TCaretPos& Pos, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed) const;
  void HideGhost();
  TKVEditorView* view_;
};

}  // namespace vtq
