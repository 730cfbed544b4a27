#pragma once
// The size rules that keep both parts of a split panel usable when the panel
// is resized. Each answers the new height of the lower part, or -1 when it
// stays as it is.
#include <cstdint>

namespace vtq {

// Rule A, for a panel with a tool-bar dock on top: Height of the panel,
// Splitter the splitter's height, Dock the dock's height, Min the splitter's
// minimum size, SplitterTop the splitter's top measured from the panel's top,
// Lower the lower part's height.
int32_t SizeRuleA(int32_t Height, int32_t Splitter, int32_t Dock, int32_t Min, int32_t SplitterTop, int32_t Lower);
// Rule B, for a panel of two parts only.
int32_t SizeRuleB(int32_t Height, int32_t Splitter, int32_t Min, int32_t Lower);

// The Use panel's two columns of parameters: with the first label's left and
// width, the first combo's left and the panel's width, where the combos of
// the right column start, how wide every combo is, and where a right-column
// label of a given width starts so that all labels of that column end at
// one x.
struct TUseParamColumns {
  int32_t ComboWidth = 0;
  int32_t RightComboLeft = 0;
  int32_t LabelRight = 0;  // the right edge shared by the right column's labels
  int32_t RightLabelLeft(int32_t LabelWidth) const { return LabelRight - LabelWidth; }
};
TUseParamColumns UseParamColumns(int32_t LabelLeft, int32_t LabelWidth, int32_t ComboLeft, int32_t PanelWidth);

}  // namespace vtq
