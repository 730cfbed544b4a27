// Stand-in for the colour runs until the syntax colouring library is here.
#include "color_runs.h"

namespace vtq {

void NavigatorClearRuns(TSyntaxDataStatic* Data) {
  Data->Runs.clear();
  ++Data->Clears;
}

void NavigatorAddSyntax(TSyntaxDataStatic* Data, int32_t ColorIndex, int32_t Start) {
  Data->Runs.push_back({ColorIndex, Start});
}

}  // namespace vtq
