#pragma once
// Dragging from and dropping onto an editor view with the program's
// drag-and-drop formats (drag_formats_qt.h): text, editor data (a rectangle
// under the column-selection type), clips, clip collections, file names and
// URLs. A drag that starts in the view carries its selection in all of them;
// a drop becomes the editor object's drop commands; while a drag hovers near
// an edge of the text the view scrolls. The drag loop is a seam: tests
// replace it and get the action the drop chose.
//
// The editor components own one and hand it their drag events; a plain view
// gets event filters on itself and its viewport instead (Filter).
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <memory>

#include "editor/controls/drag_formats_qt.h"
#include "editor/core/editor_view_qt.h"

class QMimeData;
class QDragMoveEvent;
class QDropEvent;

namespace vtq {

class TSnivrelDropEditor : public QObject {
 public:
  explicit TSnivrelDropEditor(TKVEditorView* View, bool Filter = true);
  ~TSnivrelDropEditor() override;

  // A drag that started in this view is running / ended in this view.
  bool Dragging = false;
  bool DroppedOnSelf = false;
  // What the last drop brought.
  TDropClipMultiTarget Target;
  // Runs the drag of Mime (taking it over) and answers the action chosen.
  using TDragLoop = std::function<Qt::DropAction(QMimeData* Mime, Qt::DropActions Allowed)>;
  TDragLoop DragLoop;

  // --- Scrolling while a drag hovers near an edge ---
  // Pixels from the text's edges within which a hovering drag scrolls.
  int32_t ScrollInset = 11;
  // Requested directions (4 up, 8 down, 1 left, 2 right) and their timer.
  uint8_t ScrollDirections = 0;
  QTimer ScrollTimer;
  // Scrolls the editor by 3 in each requested direction, in the order up,
  // down, left, right, and clears the request.
  void OnScroll(uint8_t& Directions);

  // The view's selection as drag data (nullptr without a selection).
  TDropClipFileSource* SelectionMime();
  // Drags the selection; a move that ended elsewhere deletes it here.
  void StartDrag();
  // The effect of a drag over a point (no action: refused).
  Qt::DropAction DragOverAction(QPoint Point, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed);
  // Drops Mime at a point; the action carried out (no action: refused).
  Qt::DropAction Drop(const QMimeData* Mime, QPoint Point, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed);

  // The view's drag events (enter and move, leave, drop).
  void DragMoveEvent(QDragMoveEvent* Event);
  void DragLeaveEvent();
  void DropEvent(QDropEvent* Event);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<TCaretPos> PositionAt(QPoint Point) const;
  // An own drag's action, or no action when it would land on the dragged text.
  Qt::DropAction OwnAction(const TCaretPos& Pos, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed) const;
  // The foreign drop of Target at Pos: texts, collections or data; false
  // when there was nothing to insert.
  bool DropForeign(const TCaretPos& Pos, bool AsLinks);
  void UpdateScrollDirections(QPoint Point);
  void StopScrolling();
  void HideGhost();
  TKVEditorView* view_;
  // Where the last drag event hovered, for the ghost caret after a scroll.
  QPoint hoverPoint_;
  Qt::KeyboardModifiers hoverKeys_;
  Qt::DropAction hoverProposed_ = Qt::IgnoreAction;
  QObject* viewport_;  // compared only: the filter also sees the view's last events
};

}  // namespace vtq
