#pragma once
// The Undo and Redo actions of a form as the undo object fills them: the
// caption is the action's text, the short hint (before "|") its tool tip and
// the long hint (after it) its status tip.
#include <QAction>

#include "editor/core/undo_base.h"

namespace vtq {

class TUndoQAction : public IUndoAction {
 public:
  explicit TUndoQAction(QAction* AAction) : Action(AAction) {}
  QAction* Action;  // not owned

  void SetEnabled(bool Enabled) override { Action->setEnabled(Enabled); }
  void SetCaption(const std::u16string& Caption) override { Action->setText(QString::fromStdU16String(Caption)); }
  void SetHint(const std::u16string& Hint) override;
};

}  // namespace vtq
