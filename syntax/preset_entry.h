#pragma once
// One row of the generated preset tables of the colour schemes.
#include <cstdint>

#include "editor/core/colors.h"
#include "editor/core/font_styles.h"

namespace vtq {

class TSyntaxColor;

struct TPresetEntry {
  TColor FG;
  TColor BG;
  TFontStyles Style;
  int16_t Cursor;
  bool SpellCheck;
};

// Sets all five properties of an entry from a table row.
void SetPresetEntry(TSyntaxColor& C, const TPresetEntry& E);

}  // namespace vtq
