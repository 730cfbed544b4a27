#include "editor/controls/drop_target_qt.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "buffer/unicode_string_data.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/controls/drop_editor.h"
#include "editor/core/caret_qt.h"
#include "editor/text/edit_text.h"
#include "platform/utf.h"

namespace vtq {

namespace {

std::string FormatBytes(const QMimeData& Mime, const char* Format) {
  const QByteArray b = Mime.data(QString::fromLatin1(Format));
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

TSnivrelDropEditor::TSnivrelDropEditor(TKVEditorView* View) : QObject(View), view_(View) {
  View->setAcceptDrops(true);
  View->installEventFilter(this);
}

std::unique_ptr<TCaretPos> TSnivrelDropEditor::PositionAt(QPoint Point) const {
  if (!view_->Editor) return nullptr;
  return view_->Editor->PositionFromPoint(Point.x(), Point.y(), view_->AV, false,
                                          view_->Editor->Options.Contains(editBeyondEOL));
}

Qt::DropAction TSnivrelDropEditor::OwnAction(const TCaretPos& Pos, Qt::KeyboardModifiers Keys,
                                             Qt::DropAction Proposed) const {
  Qt::DropAction action = Proposed;
  if (!(Keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) action = Qt::MoveAction;
  TSelectionRange* sel = view_->Editor->GetSelection();
  const auto* p = dynamic_cast<const TLinearCaretPos*>(&Pos);
  if (sel && view_->Editor->HasSelection()) {
    if (action == Qt::MoveAction ? sel->Contains(Pos) : p && sel->ContainsOffsetInside(p->Offset))
      return Qt::IgnoreAction;
  }
  return action;
}

void TSnivrelDropEditor::HideGhost() {
  if (TKVCaret* ghost = view_->CaretGhost()) ghost->SetVisible(false);
}

Qt::DropAction TSnivrelDropEditor::DragOverAction(QPoint Point, Qt::KeyboardModifiers Keys, Qt::DropAction Proposed) {
  std::unique_ptr<TCaretPos> pos = PositionAt(Point);
  Qt::DropAction action = Qt::IgnoreAction;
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

Qt::DropAction TSnivrelDropEditor::Drop(const QMimeData* Mime, QPoint Point, Qt::KeyboardModifiers Keys,
                                        Qt::DropAction Proposed) {
  DroppedOnSelf = Dragging;
  HideGhost();
  TKVViewableEditor* editor = view_->Editor;
  std::unique_ptr<TCaretPos> pos = PositionAt(Point);
  if (!Mime || !pos || !editor || view_->IsMacroRecording() || editor->GetReadOnly()) return Qt::IgnoreAction;
  if (Dragging) {
    const Qt::DropAction action = OwnAction(*pos, Keys, Proposed);
    if (action == Qt::MoveAction) editor->MoveSelection(pos.get());
    else if (action != Qt::IgnoreAction) editor->DuplicateSelection(pos.get());
    return action;
  }
  // Dropped files: their links or contents.
  std::vector<std::u16string> files;
  for (const QUrl& url : Mime->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdU16String());
  if (!files.empty()) {
    auto* linear = dynamic_cast<TKVLinearEditor*>(editor);
    if (!linear || !linear->Data) return Qt::IgnoreAction;
    editor->SetCaret(pos.get());
    std::unique_ptr<TKVEditorData> data = FilesToData(files, Proposed == Qt::LinkAction, linear->Data->Encoding);
    if (data) linear->DropData(pos.get(), std::move(data), true, false, false);
    return Proposed;
  }
  // A clip: a before/after clip wraps the position.
  if (Mime->hasFormat(kMimeClip)) {
    std::unique_ptr<TClip> clip(ClipFromBytes(FormatBytes(*Mime, kMimeClip), nullptr, nullptr));
    if (clip->Kind == ckBeforeAfter) {
      editor->DropTextBeforeAfter(pos.get(), clip->Before, clip->After, true, clip->Indent);
      return Proposed;
    }
    if (!clip->Text.empty()) {
      editor->DropText(pos.get(), clip->Text, true, clip->Kind == ckRectangular, clip->Indent);
      return Proposed;
    }
  }
  // Editor data (the column-selection format first: a rectangle), then text.
  for (const char* format : {kMimeColumnSelection, kMimeEditorData}) {
    if (!Mime->hasFormat(format)) continue;
    uint8_t style = 0, kind = 0;
    std::unique_ptr<TKVEditorData> data = EditorDataFromBlock(FormatBytes(*Mime, format), style, kind);
    auto* linear = dynamic_cast<TKVLinearEditor*>(editor);
    if (!data || !linear) continue;
    linear->DropData(pos.get(), std::move(data), true, format == kMimeColumnSelection, false);
    return Proposed;
  }
  if (Mime->hasText()) {
    std::u16string text = Mime->text().toStdU16String();
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    if (text.empty()) return Qt::IgnoreAction;
    editor->DropText(pos.get(), text, true, false, false);
    return Proposed;
  }
  return Qt::IgnoreAction;
}

QMimeData* TSnivrelDropEditor::SelectionMime() {
  auto* linear = dynamic_cast<TKVLinearEditor*>(view_->Editor);
  if (!linear || !linear->HasSelection()) return nullptr;
  std::unique_ptr<TKVEditorData> data = linear->SelectedData();
  if (!data) return nullptr;
  auto* mime = new QMimeData;
  const std::string block = EditorDataBlock(*data, lbImplicit, cckPlain);
  const TSelectionRange* sel = linear->GetSelection();
  if (sel && sel->Rectangular)
    mime->setData(QString::fromLatin1(kMimeColumnSelection), QByteArray(block.data(), qsizetype(block.size())));
  mime->setData(QString::fromLatin1(kMimeEditorData), QByteArray(block.data(), qsizetype(block.size())));
  const std::u16string text = data->GetAllText();
  mime->setData(QString::fromLatin1(kMimeUnicodeText), QByteArray::fromStdString(Utf16ToUtf8(text)));
  mime->setData(QString::fromLatin1(kMimePlainText), QByteArray::fromStdString(Utf16ToUtf8(text)));
  if (std::optional<std::u16string> url = DragUrl(text))
    mime->setUrls({QUrl(QString::fromStdU16String(*url))});
  return mime;
}

void TSnivrelDropEditor::StartDrag() {
  QMimeData* mime = SelectionMime();
  if (!mime) return;
  Dragging = true;
  DroppedOnSelf = false;
  Qt::DropAction action;
  if (DragLoop) {
    action = DragLoop(mime, Qt::CopyAction | Qt::MoveAction);
  } else {
    auto* drag = new QDrag(view_);
    drag->setMimeData(mime);
    action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }
  if (action == Qt::MoveAction && !DroppedOnSelf && view_->Editor) view_->Editor->DeleteSelection();
  Dragging = false;
}

bool TSnivrelDropEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != view_) return false;
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(Event);
      const Qt::DropAction action = DragOverAction(e->position().toPoint(), e->modifiers(), e->proposedAction());
      if (action == Qt::IgnoreAction) {
        // Entered anyway, so that the moves reach us while the mouse nears the edges.
        if (Event->type() == QEvent::DragEnter && !view_->IsMacroRecording()) e->acceptProposedAction();
        else e->ignore();
      } else {
        e->setDropAction(action);
        e->accept();
      }
      return true;
    }
    case QEvent::DragLeave:
      HideGhost();
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(Event);
      const Qt::DropAction action = Drop(e->mimeData(), e->position().toPoint(), e->modifiers(), e->proposedAction());
      if (action == Qt::IgnoreAction) {
        e->ignore();
      } else {
        e->setDropAction(action);
        e->accept();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vtq
