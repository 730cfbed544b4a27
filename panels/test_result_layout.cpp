/*
 * Turns measured cell widths into tab stops and header positions, leaving the drawing to the pane.
 */
#include "panels/test_result_layout.h"

#include <algorithm>

#include "panels/messages.h"
#include "pattern/pattern_group.h"

namespace vtq {

TResultColumns GroupColumns(const std::vector<int32_t>& Widths, const TPatternGroup* Groups) {
  TResultColumns C;
  int32_t Start = 0;
  size_t Index = 0;
  for (const TPatternGroup* G = Groups; G && Index < Widths.size(); G = G->Next, ++Index) {
    std::u16string Caption;
    if (Index > 0) {
      if (!G->Name.empty()) {
        Caption = G->Name;
      } else {
        const std::string N = std::to_string(G->Number);
        Caption.assign(N.begin(), N.end());
      }
      C.TabStops.push_back(Start);
      C.Headers.push_back({Start, Caption, 0});
    }
    // Widths 5 and 3 with the caption "year": group 1 starts at 5 + 1 = 6, group 2 at 6 + 4 + 1 =
    // 11.
    Start += std::max<int32_t>(Widths[Index], int32_t(Caption.size())) + 1;
  }
  return C;
}

TResultColumns DetailsColumns(int32_t LabelWidth, int32_t ValueWidth, int32_t NumberWidth) {
  TResultColumns C;
  // Widths 8, 10 and 6 give stops 9, 20 and 27; the captions end at 26 and 33, where the
  // right-aligned numbers end.
  C.TabStops = {LabelWidth + 1, LabelWidth + ValueWidth + 2, LabelWidth + ValueWidth + NumberWidth + 3};
  C.Headers = {{LabelWidth + ValueWidth + NumberWidth + 2, kMsgTestHeaderStart, 1},
               {LabelWidth + ValueWidth + 2 * NumberWidth + 3, kMsgTestHeaderLength, 1}};
  return C;
}

}  // namespace vtq
