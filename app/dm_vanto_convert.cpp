// The Convert panel's settings of the action data module.
#include <algorithm>

#include "app/dm_vanto.h"

namespace vtq {

void TDMVanto::SetConvertFlavor(const TVantoFlavor& Flavor) {
  const bool same = FConvertTarget.SameFlavors(Flavor);
  FConvertTarget = Flavor;
  if (!same) Convert();
}

// An index from the flavor-choice combo: a negative one is the default.
void TDMVanto::SetConvertFlavorChoice(int32_t Choice) {
  const auto value = static_cast<TRegexOptionsFlavorChoice>(std::clamp(Choice, 0, static_cast<int32_t>(rofcAwk)));
  if (value == FConvertFlavorChoice) return;
  FConvertFlavorChoice = value;
  Convert();
}

void TDMVanto::SetConvertFreeSpacing(bool Value) {
  if (Value == FConvertFreeSpacing) return;
  FConvertFreeSpacing = Value;
  Convert();
}

void TDMVanto::SetConvertStripComments(bool Value) {
  if (Value == FConvertStripComments) return;
  FConvertStripComments = Value;
  Convert();
}

void TDMVanto::Convert() {
  if (OnConvert) OnConvert();
}

}  // namespace vtq
