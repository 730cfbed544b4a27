/*
 * Runs both sides of a drag on the History list. As the source, TryStartDrag offers a clone of the
 * current action and waits in the drag loop; as the target, eventFilter passes the viewport's drag
 * events to DragOver and Drop. Both sides can be active in one drag, because those events arrive
 * while the loop runs. They share DragIndex, the dragged entry's index during the loop and -1
 * otherwise, and DroppedOnSelf, which tells the source whether its own list took the drop.
 */
#include "data/ui/drop_vantorique_history.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QPointer>
#include <QScrollBar>
#include <cstdlib>

#include "data/ui/drag_drop_formats.h"
#include "platform/exception.h"

namespace vtq {

namespace {

constexpr Qt::KeyboardModifiers kShiftOrCtrl = Qt::ShiftModifier | Qt::ControlModifier;

// The effect the keys ask for among the possible ones: Ctrl copies, Shift
// moves, no key moves where moving is allowed.
Qt::DropAction KeyEffect(Qt::DropActions Possible, Qt::KeyboardModifiers Keys) {
  // Ctrl with Shift is not a copy and falls through to the move, as does Ctrl where the source
  // does not allow copying.
  if ((Keys & Qt::ControlModifier) && !(Keys & Qt::ShiftModifier) && (Possible & Qt::CopyAction)) return Qt::CopyAction;
  if (Possible & Qt::MoveAction) return Qt::MoveAction;
  if (Possible & Qt::CopyAction) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

}  // namespace

TDropVantoriqueHistory::TDropVantoriqueHistory(QAbstractItemView* AListView, IVantoHistory& AHistory)
    : QObject(AListView), ListView(AListView), History(AHistory) {
  dragLoop_ = [](QDrag& Drag) { return Drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction); };
  // The scroll steps are pixels.
  ListView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  ListView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  ListView->setAcceptDrops(true);
  ListView->viewport()->setAcceptDrops(true);
  // Qt sends the drag events of a scroll area to its viewport, so the filter sits there and not on
  // the view.
  ListView->viewport()->installEventFilter(this);
}

TDropVantoriqueHistory::~TDropVantoriqueHistory() = default;

void TDropVantoriqueHistory::PrepareDrag(int X, int Y) {
  DownX = X;
  DownY = Y;
}

void TDropVantoriqueHistory::CancelDrag() { DownX = -1; }

void TDropVantoriqueHistory::TryStartDrag(int X, int Y) {
  if (DownX == -1) return;
  const int threshold = QApplication::startDragDistance();
  // With a drag distance of 10, a shift of 10 pixels still waits, and 11 along either axis starts
  // the drag.
  if (std::abs(X - DownX) <= threshold && std::abs(Y - DownY) <= threshold) return;
  // Disarmed before the loop, because pointer moves handled while it runs may call this method
  // again.
  DownX = -1;
  DragIndex = History.CurrentHistoryIndex();
  DroppedOnSelf = false;
  auto* data = new TVantoriqueDataFormat();
  data->SetAction(TVantoAction::Clone(History.CurrentAction()));
  // The system's drag loop deletes the drag object later; so does this.
  QPointer<QDrag> drag = new QDrag(ListView);
  drag->setMimeData(data);
  const Qt::DropAction result = dragLoop_(*drag);
  if (drag) drag->deleteLater();
  // A move that ended in this list was already carried out by Drop; deleting here too would lose
  // the entry.
  if (result == Qt::MoveAction && !DroppedOnSelf) History.ActionHistoryDel();
  DragIndex = -1;
}

void TDropVantoriqueHistory::Scroll(Qt::Edges Directions) {
  QScrollBar* vertical = ListView->verticalScrollBar();
  QScrollBar* horizontal = ListView->horizontalScrollBar();
  if (Directions & Qt::TopEdge) vertical->setValue(vertical->value() - kScrollStep);
  if (Directions & Qt::BottomEdge) vertical->setValue(vertical->value() + kScrollStep);
  if (Directions & Qt::LeftEdge) horizontal->setValue(horizontal->value() - kScrollStep);
  if (Directions & Qt::RightEdge) horizontal->setValue(horizontal->value() + kScrollStep);
}

bool TDropVantoriqueHistory::Acceptable(const QDropEvent& Event) {
  const QMimeData* data = Event.mimeData();
  return data && (data->hasFormat(TVantoriqueClipboardFormat::GetClipboardFormat()) || data->hasText());
}

Qt::DropAction TDropVantoriqueHistory::DragOverEffect(const QDropEvent& Event) const {
  // A drag from this list over it moves unless a key says otherwise.
  if (DragIndex >= 0 && !(Event.modifiers() & kShiftOrCtrl)) return Qt::MoveAction;
  return KeyEffect(Event.possibleActions(), Event.modifiers());
}

void TDropVantoriqueHistory::DragOver(QDropEvent& Event) {
  if (!Acceptable(Event)) {
    Event.ignore();
    return;
  }
  const QRect area = ListView->viewport()->rect();
  const int margin = ListView->autoScrollMargin();
  const QPoint at = Event.position().toPoint();
  Qt::Edges scroll;
  if (at.y() < area.top() + margin) scroll |= Qt::TopEdge;
  // A viewport 200 high with a margin of 16 has its bottom at 199, so y from 184 on scrolls down
  // and y up to 15 scrolls up. Near a corner both directions apply.
  if (at.y() > area.bottom() - margin) scroll |= Qt::BottomEdge;
  if (at.x() < area.left() + margin) scroll |= Qt::LeftEdge;
  if (at.x() > area.right() - margin) scroll |= Qt::RightEdge;
  if (scroll) Scroll(scroll);
  // The action set here survives accept; acceptProposedAction would put the proposed one back.
  Event.setDropAction(DragOverEffect(Event));
  Event.accept();
}

void TDropVantoriqueHistory::Drop(QDropEvent& Event) {
  Qt::DropAction effect = DragOverEffect(Event);
  DroppedOnSelf = DragIndex >= 0;
  const QModelIndex item = ListView->indexAt(Event.position().toPoint());
  int32_t index = item.isValid() ? item.row() : -1;
  if (DroppedOnSelf && effect == Qt::MoveAction) {
    // A drop beside the entries counts as one on the last; in an empty list the index stays -1 and
    // nothing moves.
    if (index < 0) index = History.HistoryCount() - 1;
    if (index >= 0 && index != DragIndex) History.MoveCurrentHistoryEntry(index);
    Event.setDropAction(Qt::MoveAction);
    Event.accept();
    return;
  }
  TVantoriqueDataFormat format;
  try {
    if (!Event.mimeData() || !format.Assign(*Event.mimeData())) {
      Event.ignore();
      return;
    }
  } catch (const std::exception&) {
    // A payload that is no action: nothing is added, and no error escapes
    // into the event loop.
    Event.ignore();
    return;
  }
  // The history gets a clone because format frees its own action on return. index is -1 when the
  // drop hit no entry.
  History.AddToHistory(TVantoAction::Clone(*format.Action()), index);
  Event.setDropAction(effect);
  Event.accept();
}

bool TDropVantoriqueHistory::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != ListView->viewport()) return false;
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      // Enter and move events derive from QDropEvent, so one handler serves both. Returning true
      // keeps the view's own drag handling from running.
      DragOver(*static_cast<QDropEvent*>(Event));
      return true;
    case QEvent::DragLeave:
      return true;
    case QEvent::Drop:
      Drop(*static_cast<QDropEvent*>(Event));
      return true;
    default:
      return false;
  }
}

}  // namespace vtq
