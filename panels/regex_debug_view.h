#pragma once
// TRegexDebugView: the Debug panel's trace view. For now it keeps the one
// thing the main window tells it while no run is shown: the regex stretch of
// the token at the regex box's caret, which a shown run marks.
#include <cstdint>

namespace vtq {

class TRegexTreeToken;

class TRegexDebugView {
 public:
  // The regex or the test subject changed: the shown run is forgotten.
  void Clear();
  // The regex box's caret is at Token: a class item stands for its class, a
  // quantifier for the token it repeats. A changed stretch is taken.
  void SelectRegexToken(const TRegexTreeToken* Token);

  // The marked stretch of the regex, byte offsets ([0, 0): none).
  int32_t ActiveRegexStart = 0;
  int32_t ActiveRegexEnd = 0;
  // How often the marked stretch changed (each change repaints a shown run).
  int32_t MarkChanges = 0;
  int32_t Clears = 0;
};

}  // namespace vtq
