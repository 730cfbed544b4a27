/*
 * Moves caret configurations between ini sections and memory and supplies the built-in ones. Each
 * field of a configuration is kept under a key of its own name, and reading and writing must use
 * the same keys for a saved configuration to come back unchanged. The list methods leave the walk
 * over the entries to the shared named-list code and must both pass it the same stem, "Caret".
 */
#include "editor/controls/caret_config.h"

#include "editor/controls/messages.h"
#include "editor/text/edit_text.h"

namespace vtq {

namespace {
#include "editor/controls/controls_tables.inc"

// Colours are stored as signed 32-bit integers. SaveToIni makes the matching cast, so a colour
// written there is read back as the same value.
TColor ReadColor(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Key, TColor Default) {
  return static_cast<TColor>(Ini.ReadInteger(Section, Key, static_cast<int32_t>(Default)));
}
}  // namespace

// A missing key gets the default given here, not the member's initial value: an empty section
// yields Shape 1 and Width 2, while a default-constructed object has 0 in both. Sizes are not
// checked here; Apply clamps them.
std::unique_ptr<TCaretConfig> TCaretConfig::CreateFromIni(const TMemIniFile& Ini, std::u16string_view Section) {
  auto c = std::make_unique<TCaretConfig>();
  c->Shape = Ini.ReadInteger(Section, u"Shape", 1);
  c->Blinking = Ini.ReadInteger(Section, u"Blinking", 1);
  c->Width = Ini.ReadInteger(Section, u"Width", 2);
  c->Height = Ini.ReadInteger(Section, u"Height", 2);
  c->FlagSize = Ini.ReadInteger(Section, u"FlagSize", 2);
  c->Color = ReadColor(Ini, Section, u"Color", clWindowText);
  c->ColorAlternate = ReadColor(Ini, Section, u"ColorAlternate", 0x00FFFF);
  c->ColorGhost = ReadColor(Ini, Section, u"ColorGhost", 0x0000FF);
  return c;
}

void TCaretConfig::SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const {
  Ini.WriteInteger(Section, u"Shape", Shape);
  Ini.WriteInteger(Section, u"Blinking", Blinking);
  Ini.WriteInteger(Section, u"Width", Width);
  Ini.WriteInteger(Section, u"Height", Height);
  Ini.WriteInteger(Section, u"FlagSize", FlagSize);
  Ini.WriteInteger(Section, u"Color", static_cast<int32_t>(Color));
  Ini.WriteInteger(Section, u"ColorAlternate", static_cast<int32_t>(ColorAlternate));
  Ini.WriteInteger(Section, u"ColorGhost", static_cast<int32_t>(ColorGhost));
}

// Appends without clearing first, so a second call adds the built-in set again.
void TCaretConfigList::AddDefaults() {
  for (const TBuiltinCaret& b : kBuiltinCarets) {
    auto c = std::make_unique<TCaretConfig>();
    c->Shape = b.Shape;
    c->Blinking = b.Blinking;
    c->Width = b.Width;
    c->Height = b.Height;
    c->FlagSize = b.FlagSize;
    c->Color = b.Color;
    c->ColorAlternate = b.ColorAlternate;
    c->ColorGhost = b.ColorGhost;
    Add(b.Name, std::move(c));
  }
}

void TCaretConfigList::LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix) {
  LoadEntriesFromIni(Ini, Section, Prefix, u"Caret", msg::kCaretUnnamed);
}

void TCaretConfigList::SaveToIni(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix) const {
  SaveEntriesToIni(Ini, Section, Prefix, u"Caret");
}

}  // namespace vtq
