#pragma once
// The main window's Copy and Paste menu items per string-literal style: for
// each style of TStringStyle (in its order) the item names of copy regex,
// copy replacement, paste regex and paste replacement and the action each
// item runs. Several styles share an item (the four C styles paste through
// the "c" items); "asis" has no items of its own (the plain items serve it),
// and a style without a replacement form shares the replacement item of its
// string form.
#include <span>
#include <string_view>

#include "data/string_styles.h"

namespace vtq {

enum TStyleItemKind : uint8_t { sikCopyRegex, sikCopyReplace, sikPasteRegex, sikPasteReplace };

struct TStyleItem {
  std::u16string_view Item;
  std::u16string_view Action;
};

struct TStyleItemRow {
  std::u16string_view Style;
  TStyleItem Items[4];  // by TStyleItemKind
};

std::span<const TStyleItemRow> StyleItemRows();
const TStyleItemRow& StyleItems(TStringStyle Style);

}  // namespace vtq
