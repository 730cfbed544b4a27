/*
 * Turns a view's colours into plain RGB values and ties configuration-made carets to the view's
 * lifetime through a child object found by searching its children.
 */
#include "editor/controls/view_colors_qt.h"

#include "editor/core/editor_view_qt.h"

namespace vtq {

TColor ColorToRGB(const TKVEditorBaseView& View, TColor C) {
  const QColor q = View.Resolve(C, true);
  return RGBColor(static_cast<uint8_t>(q.red()), static_cast<uint8_t>(q.green()), static_cast<uint8_t>(q.blue()));
}

TCaretOwner::~TCaretOwner() {
  // A view still alive lets go of components freed with its owner.
  if (auto* view = dynamic_cast<TKVEditorBaseView*>(parent())) {
    // This body runs before the unique_ptr members free the carets, so the view drops its pointers
    // while they still exist.
    if (Caret && view->Caret() == Caret.get()) view->SetCaret(nullptr);
    if (Ghost && view->CaretGhost() == Ghost.get()) view->SetCaretGhost(nullptr);
  }
}

TCaretOwner& TCaretOwner::Of(TKVEditorBaseView& View) {
  for (QObject* child : View.children())
    if (auto* owner = dynamic_cast<TCaretOwner*>(child)) return *owner;
  return *new TCaretOwner(&View);
}

}  // namespace vtq
