/*
 * Splits a hint at its first bar into the action's tool tip and status tip.
 */
#include "editor/core/undo_action_qt.h"

namespace vtq {

void TUndoQAction::SetHint(const std::u16string& Hint) {
  const size_t bar = Hint.find(u'|');
  // Without a bar both halves are the whole hint.
  const std::u16string shortHint = Hint.substr(0, bar);
  const std::u16string longHint = bar == std::u16string::npos ? Hint : Hint.substr(bar + 1);
  Action->setToolTip(QString::fromStdU16String(shortHint));
  Action->setStatusTip(QString::fromStdU16String(longHint));
}

}  // namespace vtq
