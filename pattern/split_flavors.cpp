#include "pattern/split_flavors.h"

namespace vtq {

#include "pattern/split_flavors.inc"

TSplitFlavorFlags SplitFlavorFlags(int flavor) {
  return IsValidSplitFlavor(flavor) ? RegexSplitFlavorFlags[flavor] : 0;
}

}  // namespace vtq
