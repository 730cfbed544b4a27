/*
 * Fills the twelve colour entries from preset tables and checks a scheme's class before it is
 * handed on. Both constructors pass TDeferCreate to their base and then allocate before they set
 * defaults, because SetSyntaxDefaults writes through Colors[i].
 */
#include "panels/test_colors.h"

#include "platform/utf.h"
#include "syntax/preset_entry.h"

namespace vtq {

namespace {
#include "panels/panels_tables.inc"
}  // namespace

TSyntaxColorsVantorique::TSyntaxColorsVantorique() : TSyntaxColors(TDeferCreate{}) {
  TSyntaxColorsVantorique::CreateColors();
  TSyntaxColorsVantorique::SetSyntaxDefaults();
}

void TSyntaxColorsVantorique::CreateColors() { AllocateColors(12); }

void TSyntaxColorsVantorique::SetSyntaxDefaults() {
  for (int i = 0; i < 12; ++i) SetPresetEntry(*Colors[i], kVantoriqueColors[i]);
}

void TSyntaxColorsVantorique::GetSyntaxNames(std::vector<std::u16string>& Names, bool) const {
  for (int i = 2; i < 12; ++i) Names.push_back(kVantoriqueColorNames[i]);
}

// The protected base constructor is used because the public one would already allocate the entries
// and set the plain defaults.
TSyntaxColorsVantoriqueWOB::TSyntaxColorsVantoriqueWOB() : TSyntaxColorsVantorique(TDeferCreate{}) {
  TSyntaxColorsVantorique::CreateColors();
  TSyntaxColorsVantoriqueWOB::SetSyntaxDefaults();
}

void TSyntaxColorsVantoriqueWOB::SetSyntaxDefaults() {
  // The base defaults come first: they write all twelve entries and would overwrite the two set
  // below.
  TSyntaxColorsVantorique::SetSyntaxDefaults();
  SetPresetEntry(*Colors[0], kVantoriqueWOBColors[0]);
  SetPresetEntry(*Colors[1], kVantoriqueWOBColors[1]);
}

const TSyntaxColorsVantorique& AsVantoriqueScheme(const TSyntaxColors& Scheme) {
  if (auto* S = dynamic_cast<const TSyntaxColorsVantorique*>(&Scheme)) return *S;
  throw EInvalidCast(u"Invalid class typecast");
}

}  // namespace vtq
