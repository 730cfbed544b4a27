#pragma once
// Drag and drop on the History list: an entry dragged out of the list is
// offered as an action and as its regex; dragged within the list it moves
// (or, with Ctrl, is copied) to the entry under the pointer; dropped on
// another program's or instance's list with a move, it leaves this one.
// Text or an action dropped onto the list becomes a new entry there.
//
// The main window creates it with its History list view as parent and
// calls PrepareDrag on a left-button press, TryStartDrag while the button is
// held and the pointer moves, and CancelDrag on release.
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>

#include "data/ui/vanto_history.h"

class QAbstractItemView;
class QDrag;
class QDropEvent;

namespace vtq {

class TDropVantoriqueHistory : public QObject {
  Q_OBJECT

 public:
  // Pixels the list scrolls per step while a drag hovers at its edge.
  static constexpr int kScrollStep = 10;

  // The drag loop: runs the drag and answers the action it ended with.
  using TDragLoop = std::function<Qt::DropAction(QDrag& Drag)>;

  TDropVantoriqueHistory(QAbstractItemView* ListView, IVantoHistory& History);
  ~TDropVantoriqueHistory() override;

  // Where the left button went down (view's viewport coordinates).
  void PrepareDrag(int X, int Y);
  // Starts the drag once the pointer has left the system's drag distance
  // around the press; one drag per press.
  void TryStartDrag(int X, int Y);
  void CancelDrag();

  // Replaces the system's drag loop (QDrag::exec), so a test can play the drop.
  void SetDragLoop(TDragLoop Loop) { dragLoop_ = std::move(Loop); }

  // Answers an automatic scroll request: one step in each direction named.
  void Scroll(Qt::Edges Directions);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The effect a drag over the list is offered.
  Qt::DropAction DragOverEffect(const QDropEvent& Event) const;
  void DragOver(QDropEvent& Event);
  void Drop(QDropEvent& Event);
  static bool Acceptable(const QDropEvent& Event);

  QAbstractItemView* ListView;
  IVantoHistory& History;
  TDragLoop dragLoop_;
  int DownX = -1;
  int DownY = 0;
  int32_t DragIndex = -1;
  bool DroppedOnSelf = false;
};

}  // namespace vtq
