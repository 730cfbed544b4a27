#pragma once
// The rows of the action data module's action list, in the list's order:
// name, category, caption (also the hint), shortcut as text ("Shift+Ctrl+S",
// empty for none), visibility at creation and help context.
#include <cstdint>
#include <span>
#include <string_view>

namespace vtq {

struct TVantoActionRow {
  std::u16string_view Name;
  std::u16string_view Category;
  std::u16string_view Caption;
  std::u16string_view ShortCut;
  bool Visible;
  int32_t HelpContext;
};

std::span<const TVantoActionRow> VantoActionRows();

}  // namespace vtq
