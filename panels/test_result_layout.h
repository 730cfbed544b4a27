#pragma once
// The column layouts of the test result pane: tab stops and column headers
// of the group-columns listing and of the details listing. Columns count
// characters; a header's alignment is that of TKVEditorColumnHeader (0: the
// caption starts at its position, 1: it ends just before it).
#include <cstdint>
#include <string>
#include <vector>

namespace vtq {

class TPatternGroup;

struct TResultHeader {
  int32_t Position = 0;
  std::u16string Caption;
  uint8_t Alignment = 0;
  bool operator==(const TResultHeader&) const = default;
};

struct TResultColumns {
  std::vector<int32_t> TabStops;
  std::vector<TResultHeader> Headers;
};

// Widths: the widest cell of group 0 and of each group after it, in chain
// order. One header per group after group 0 (its name, or its number) at the
// start of its column; a column is at least as wide as its caption, and one
// space separates columns; the starts but the first are the tab stops.
TResultColumns GroupColumns(const std::vector<int32_t>& Widths, const TPatternGroup* Groups);

// "开始" and "长度" over the right-aligned start and length columns.
TResultColumns DetailsColumns(int32_t LabelWidth, int32_t ValueWidth, int32_t NumberWidth);

}  // namespace vtq
