#pragma once
// A change of a view's font inside the view's font-change bracket.
#include "editor/core/editor_view_qt.h"

namespace vtq {

// Runs Body inside the view's font-change bracket and ends the bracket on
// every path, also when Body throws.
template <class F>
void WithFontChange(TKVEditorBaseView& View, F&& Body) {
  View.NotifyFontChanging();
  try {
    Body();
  } catch (...) {
    View.NotifyFontChanged();
    throw;
  }
  View.NotifyFontChanged();
}

}  // namespace vtq
