/*
 * Serves the included table of menu items, indexed by style number; a number past its end gets row
 * 0.
 */
#include "app/style_items.h"

namespace vtq {

namespace {
#include "app/style_items.inc"
static_assert(std::size(kStyleItemRows) == kStringStyleCount);
}  // namespace

std::span<const TStyleItemRow> StyleItemRows() { return kStyleItemRows; }

const TStyleItemRow& StyleItems(TStringStyle Style) {
  return kStyleItemRows[static_cast<size_t>(Style) < std::size(kStyleItemRows) ? Style : 0];
}

}  // namespace vtq
