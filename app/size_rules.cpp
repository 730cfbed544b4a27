/*
 * Integer arithmetic on sizes passed in, with no widget touched; the tests run in order, so a
 * panel too small for two minimums is settled first.
 */
#include "app/size_rules.h"

namespace vtq {

int32_t SizeRuleA(int32_t Height, int32_t Splitter, int32_t Dock, int32_t Min, int32_t SplitterTop, int32_t Lower) {
  const int32_t room = Height - Splitter - Dock;
  // With room 50 and Min 30 the lower part gets 25; no room gives 0.
  if (room < 2 * Min) return room > 0 ? room / 2 : 0;
  if (SplitterTop < Min + Dock || Lower < Min - Splitter) return room - Min;
  return -1;
}

int32_t SizeRuleB(int32_t Height, int32_t Splitter, int32_t Min, int32_t Lower) {
  const int32_t room = Height - Splitter;
  if (room < 2 * Min) return room > 0 ? room / 2 : 0;
  if (Lower < Min) return Min;
  if (Height - Lower - Splitter < Min) return room - Min;
  return -1;
}

TUseParamColumns UseParamColumns(int32_t LabelLeft, int32_t LabelWidth, int32_t ComboLeft, int32_t PanelWidth) {
  const int32_t half = PanelWidth / 2;
  TUseParamColumns columns;
  // With PanelWidth 400 and ComboLeft 120, the combos are 80 wide and the right ones start at 320.
  columns.ComboWidth = half - ComboLeft;
  columns.RightComboLeft = half + ComboLeft;
  columns.LabelRight = LabelLeft + LabelWidth + half;
  return columns;
}

}  // namespace vtq
