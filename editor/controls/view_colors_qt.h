#pragma once
// What the controls need of a view beyond the editor core: colours resolved
// to RGB, and the owner of the caret components a view shows.
#include <QObject>
#include <memory>

#include "editor/core/caret_qt.h"
#include "editor/core/colors.h"

namespace vtq {

class TKVEditorBaseView;

// A colour as the RGB value the view paints it with (system colours through
// the view's palette; clDefault as the view's font colour).
TColor ColorToRGB(const TKVEditorBaseView& View, TColor C);

// The caret and the ghost caret that configurations made for a view; a child
// object of the view, so the components live until the view is gone (the
// view lets go of them before its children are freed).
class TCaretOwner : public QObject {
 public:
  explicit TCaretOwner(QObject* Parent) : QObject(Parent) {}
  ~TCaretOwner() override;
  std::unique_ptr<TKVCaret> Caret;
  std::unique_ptr<TKVCaret> Ghost;
  // The owner of a view, made on first use.
  static TCaretOwner& Of(TKVEditorBaseView& View);
};

}  // namespace vtq
