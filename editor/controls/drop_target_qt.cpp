/*
 * Connects Qt's drag events to the editor's own move, duplicate and drop commands. Events arrive
 * through the event filter or from the owning control, and both ways lead to the same three
 * handlers. A hover computes the allowed action, places the ghost caret and may start the scroll
 * timer, which repeats the last hover after each scroll. A drop either rearranges the view's own
 * selection or reads the foreign data into Target and inserts that. Dragging and DroppedOnSelf
 * link the drop to the StartDrag call still waiting in its loop.
 */
#include "editor/controls/drop_target_qt.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "buffer/contiguous_store.h"
#include "editor/controls/drop_editor.h"
#include "editor/core/caret_qt.h"
#include "editor/text/edit_text.h"

namespace vtq {

namespace {

// The delay of the first scroll and between scrolls while a drag hovers near an edge.
constexpr int kDragScrollInterval = 50;
// Lines or columns one scroll moves.
constexpr int32_t kDragScrollStep = 3;

}  // namespace

TSnivrelDropEditor::TSnivrelDropEditor(TKVEditorView* View, bool Filter) : QObject(View), view_(View) {
  View->setAcceptDrops(true);
  View->viewport()->setAcceptDrops(true);
  viewport_ = View->viewport();
  if (Filter) {
    View->installEventFilter(this);
    View->viewport()->installEventFilter(this);
  }
  ScrollTimer.setInterval(kDragScrollInterval);
  ScrollTimer.callOnTimeout([this] {
    // OnScroll clears the variable it is given, so it gets a copy. ScrollDirections itself stays
    // set and the timer keeps scrolling until the mouse leaves the edge or the drag ends.
    uint8_t directions = ScrollDirections;
    OnScroll(directions);
    // The text moved under the hovering mouse: the ghost caret follows.
    DragOverAction(hoverPoint_, hoverKeys_, hoverProposed_);
  });
}

TSnivrelDropEditor::~TSnivrelDropEditor() = default;

// Gives null when the view has no editor. Whether a point past the end of a line counts as a
// position there depends on the editBeyondEOL option.
std::unique_ptr<TCaretPos> TSnivrelDropEditor::PositionAt(QPoint Point) const {
  if (!view_->Editor) return nullptr;
  return view_->Editor->PositionFromPoint(Point.x(), Point.y(), view_->AV, false,
                                          view_->Editor->Options.Contains(editBeyondEOL));
}

// Without Shift, Ctrl or Alt an own drag is a move, whatever Qt proposes; with one of them the
// proposal stands. The view must have an editor, which both callers check first.
Qt::DropAction TSnivrelDropEditor::OwnAction(const TCaretPos& Pos, Qt::KeyboardModifiers Keys,
                                             Qt::DropAction Proposed) const {
  Qt::DropAction action = Proposed;
  if (!(Keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) action = Qt::MoveAction;
  TSelectionRange* sel = view_->Editor->GetSelection();
  const auto* p = dynamic_cast<const TLinearCaretPos*>(&Pos);
  if (sel && view_->Editor->HasSelection()) {
    // A move is refused wherever the selection contains the position. Other actions are tested by
    // linear offset with ContainsOffsetInside, and a position that is not linear passes.
    if (action == Qt::MoveAction ? sel->Contains(Pos) : p && sel->ContainsOffsetInside(p->Offset))
      return Qt::IgnoreAction;
  }
  return action;
}

void TSnivrelDropEditor::HideGhost() {
  if (TKVCaret* ghost = view_->CaretGhost()) ghost->SetVisible(false);
}

// --- Scrolling ---

void TSnivrelDropEditor::OnScroll(uint8_t& Directions) {
  TKVViewableEditor* editor = view_->Editor;
  if (editor && Directions) {
    for (uint8_t direction : {uint8_t{4}, uint8_t{8}, uint8_t{1}, uint8_t{2}})
      if (Directions & direction) editor->Scroll(direction, view_->AV, false, false, kDragScrollStep);
  }
  Directions = 0;
}

// With ScrollInset 11 and text from 0 to 200, y = 10 scrolls up, 11 to 188 do nothing and 189
// scrolls down. Up and left are tested first, so they win when the text area is too small for both
// margins. A corner sets one vertical and one horizontal bit.
void TSnivrelDropEditor::UpdateScrollDirections(QPoint Point) {
  const TRect& r = view_->TextBounds;
  uint8_t d = 0;
  if (Point.y() < r.Top + ScrollInset) d |= 4;
  else if (Point.y() >= r.Bottom - ScrollInset) d |= 8;
  if (Point.x() < r.Left + ScrollInset) d |= 1;
  else if (Point.x() >= r.Right - ScrollInset) d |= 2;
  ScrollDirections = d;
  // A running timer is left alone: restarting it on each mouse move would begin the interval
  // again, and a mouse that keeps moving would never scroll.
  if (!d) ScrollTimer.stop();
  else if (!ScrollTimer.isActive()) ScrollTimer.start();
}

void TSnivrelDropEditor::StopScrolling() {
  ScrollDirections = 0;
  ScrollTimer.stop();
}

// --- Dropping ---

Qt::DropAction TSnivrelDropEditor::DragOverAction(QPoint Point, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed) {
  std::unique_ptr<TCaretPos> pos = PositionAt(Point);
  Qt::DropAction action = Qt::IgnoreAction;
  // A read-only editor or a macro being recorded refuses the drag, and the ghost caret is then
  // hidden below.
  if (pos && view_->Editor && !view_->IsMacroRecording() && !view_->Editor->GetReadOnly())
    action = Dragging ? OwnAction(*pos, Keys, Proposed) : Proposed;
  if (TKVCaret* ghost = view_->CaretGhost()) {
    if (pos && action != Qt::IgnoreAction) {
      uint8_t direction = 0;
      ghost->SetRect(view_->Editor->CaretRectFromPosition(pos.get(), view_->AV, direction), direction == 2);
      ghost->SetVisible(true);
    } else {
      ghost->SetVisible(false);
    }
  }
  return action;
}

// Tries the contents of Target in a fixed order: files, a before and after pair, plain text, then
// raw data. Target must have been read first. Files and raw data need a linear editor, while the
// texts go to any editor.
bool TSnivrelDropEditor::DropForeign(const TCaretPos& Pos, bool AsLinks) {
  TKVViewableEditor* editor = view_->Editor;
  auto* linear = dynamic_cast<TKVLinearEditor*>(editor);
  if (!Target.Files.empty()) {
    if (!linear || !linear->Data) return false;
    editor->SetCaret(&Pos);
    std::unique_ptr<TKVEditorData> data = FilesToData(Target.Files, AsLinks, linear->Data->Encoding);
    if (!data) return false;
    linear->DropData(&Pos, std::move(data), true, false, false);
    return true;
  }
  TClipFileDataFormat& format = Target.Format;
  const bool rect = format.IsRectangular();
  const bool indent = format.GetIndent() != 0;
  std::u16string text, after;
  format.CollectTexts(text, after);
  // A lone clip of kind ckBeforeAfter is dropped as a pair even when its after part is empty;
  // otherwise only a non-empty after part selects that command.
  const auto* first = dynamic_cast<const TClip*>(format.ClipFile->First);
  if (!after.empty() ||
      (!text.empty() && format.ClipFile->ClipCount() == 1 && first && first->Kind == ckBeforeAfter)) {
    editor->DropTextBeforeAfter(&Pos, text, after, true, indent);
    return true;
  }
  if (!text.empty()) {
    editor->DropText(&Pos, text, true, rect, indent);
    return true;
  }
  if (!linear || !Target.GetData()) return false;
  // The data is moved out of Target, so it can be dropped only once per read.
  linear->DropData(&Pos, std::move(format.Data), true, rect, false);
  return true;
}

Qt::DropAction TSnivrelDropEditor::Drop(const QMimeData* Mime, QPoint Point, Qt::KeyboardModifiers Keys,
                                        Qt::DropAction Proposed) {
  // Set before any early return, so that StartDrag does not delete the selection even when this
  // view refuses the drop.
  DroppedOnSelf = Dragging;
  HideGhost();
  StopScrolling();
  TKVViewableEditor* editor = view_->Editor;
  std::unique_ptr<TCaretPos> pos = PositionAt(Point);
  if (!Mime || !pos || !editor || view_->IsMacroRecording() || editor->GetReadOnly()) return Qt::IgnoreAction;
  if (Dragging) {
    const Qt::DropAction action = OwnAction(*pos, Keys, Proposed);
    // The editor moves the text itself, removing it from the old place, so nothing is left for
    // StartDrag to delete.
    if (action == Qt::MoveAction) editor->MoveSelection(pos.get());
    else if (action != Qt::IgnoreAction) editor->DuplicateSelection(pos.get());
    return action;
  }
  // A drop that does not read, or a dropped file that does not open, inserts
  // nothing and is refused.
  try {
    Target.Read(*Mime);
    if (!DropForeign(*pos, Proposed == Qt::LinkAction)) return Qt::IgnoreAction;
  } catch (const Exception&) {
    return Qt::IgnoreAction;
  }
  return Proposed;
}

// --- Dragging ---

TDropClipFileSource* TSnivrelDropEditor::SelectionMime() {
  auto* linear = dynamic_cast<TKVLinearEditor*>(view_->Editor);
  if (!linear || !linear->HasSelection()) return nullptr;
  std::unique_ptr<TKVEditorData> data = linear->SelectedData();
  if (!data) return nullptr;
  // Byte buffers travel as they are; any other store as its text.
  if (!dynamic_cast<TKVEditorDataBinary*>(data.get())) data = TKVEditorDataBigBuffer::CreateFromString(data->GetAllText());
  auto* mime = new TDropClipFileSource;
  mime->SetEditorData(std::move(data));
  const TSelectionRange* sel = linear->GetSelection();
  // The flag travels with the data, so that DropForeign on the receiving side can insert the text
  // as a rectangle again.
  mime->DataFormat().SetRectangular(sel && sel->Rectangular);
  return mime;
}

void TSnivrelDropEditor::StartDrag() {
  QMimeData* mime = SelectionMime();
  if (!mime) return;
  // Both flags must be set before the loop runs, because the drop arrives while the loop is still
  // blocking and Drop reads Dragging.
  Dragging = true;
  DroppedOnSelf = false;
  Qt::DropAction action;
  if (DragLoop) {
    action = DragLoop(mime, Qt::CopyAction | Qt::MoveAction);
  } else {
    auto* drag = new QDrag(view_);
    // The drag object takes ownership of mime, just as DragLoop does in the other branch.
    drag->setMimeData(mime);
    action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }
  if (action == Qt::MoveAction && !DroppedOnSelf && view_->Editor) view_->Editor->DeleteSelection();
  Dragging = false;
}

// --- Events ---

void TSnivrelDropEditor::DragMoveEvent(QDragMoveEvent* Event) {
  const QPoint at = Event->position().toPoint();
  // Kept for the scroll timer, which has no mouse event of its own to take these from.
  hoverPoint_ = at;
  hoverKeys_ = Event->modifiers();
  hoverProposed_ = Event->proposedAction();
  const Qt::DropAction action = DragOverAction(at, Event->modifiers(), Event->proposedAction());
  if (view_->IsMacroRecording()) StopScrolling();
  else UpdateScrollDirections(at);
  if (action == Qt::IgnoreAction) {
    // Entered anyway, so that the moves reach us while the mouse nears the edges.
    if (Event->type() == QEvent::DragEnter && !view_->IsMacroRecording()) Event->acceptProposedAction();
    else Event->ignore();
  } else {
    // The action must be set explicitly, since OwnAction may have turned the proposed copy into a
    // move.
    Event->setDropAction(action);
    Event->accept();
  }
}

void TSnivrelDropEditor::DragLeaveEvent() {
  HideGhost();
  StopScrolling();
}

void TSnivrelDropEditor::DropEvent(QDropEvent* Event) {
  const Qt::DropAction action =
      Drop(Event->mimeData(), Event->position().toPoint(), Event->modifiers(), Event->proposedAction());
  if (action == Qt::IgnoreAction) {
    Event->ignore();
  } else {
    Event->setDropAction(action);
    Event->accept();
  }
}

// Returning true consumes the event, so the view's own handlers do not process the same drag
// again. Events of other objects and of other types pass through.
bool TSnivrelDropEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != view_ && Watched != viewport_) return false;
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      DragMoveEvent(static_cast<QDragMoveEvent*>(Event));
      return true;
    case QEvent::DragLeave:
      DragLeaveEvent();
      return true;
    case QEvent::Drop:
      DropEvent(static_cast<QDropEvent*>(Event));
      return true;
    default:
      return false;
  }
}

}  // namespace vtq
