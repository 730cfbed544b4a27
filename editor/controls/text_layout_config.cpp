/*
 * Copies, loads and saves text layout records, and keeps track of the current layout and the one
 * to toggle to. CreateFromIni and SaveToIni of a record use the same key names, so a key renamed
 * in one must be renamed in the other. The list methods leave the entries to the helpers of the
 * base class and pass "TextLayout" as the entry name in both directions. Numbers are stored as
 * read; limits are applied when a layout is put on a view.
 */
#include "editor/controls/text_layout_config.h"

#include "editor/controls/messages.h"

namespace vtq {

// The unique_ptr member rules out a generated copy, so each field is named here. A field added to
// the record must be added to this list too, or Clone loses it.
TTextLayoutConfig::TTextLayoutConfig(const TTextLayoutConfig& Other)
    : TObject(),
      TextLayout(Other.TextLayout),
      FullWidth(Other.FullWidth),
      CaretBiDi(Other.CaretBiDi),
      SelectTillNextWord(Other.SelectTillNextWord),
      WordChars(Other.WordChars),
      CaretComplex(Other.CaretComplex),
      CaretInsert(Other.CaretInsert),
      CaretOverwrite(Other.CaretOverwrite),
      FontName(Other.FontName),
      FontStyle(Other.FontStyle),
      FontSize(Other.FontSize),
      ExtraFontHeight(Other.ExtraFontHeight),
      ExtraLineSpacing(Other.ExtraLineSpacing),
      ExtraFontWidth(Other.ExtraFontWidth) {
  if (Other.FallbackFonts && !Other.FallbackFonts->empty())
    FallbackFonts = std::make_unique<TFontNameList>(*Other.FallbackFonts);
}

std::unique_ptr<TTextLayoutConfig> TTextLayoutConfig::CreateFromIni(const TMemIniFile& Ini,
                                                                     std::u16string_view Section) {
  // The defaults for missing keys are not those of a newly made record: an empty section gives
  // CaretBiDi and CaretComplex true, Arial 10 and overwrite caret 3, where the member initializers
  // give false, an empty name and zeros.
  auto c = std::make_unique<TTextLayoutConfig>();
  c->TextLayout = static_cast<TKVEditorTextLayout>(Ini.ReadInteger(Section, u"TextLayout", 0));
  c->FullWidth = Ini.ReadBool(Section, u"FullWidth", false);
  c->CaretBiDi = Ini.ReadBool(Section, u"CaretBiDi", true);
  c->SelectTillNextWord = Ini.ReadBool(Section, u"SelectTillNextWord", false);
  c->WordChars = static_cast<uint8_t>(Ini.ReadInteger(Section, u"WordChars", 0));
  c->CaretComplex = Ini.ReadBool(Section, u"CaretComplex", true);
  c->CaretInsert = Ini.ReadInteger(Section, u"CaretInsert", 1);
  c->CaretOverwrite = Ini.ReadInteger(Section, u"CaretOverwrite", 3);
  c->FontName = Ini.ReadString(Section, u"FontName", u"Arial");
  c->FontStyle = static_cast<uint8_t>((Ini.ReadBool(Section, u"Bold", false) ? kLayoutBold : 0) |
                                      (Ini.ReadBool(Section, u"Italic", false) ? kLayoutItalic : 0));
  c->FontSize = Ini.ReadInteger(Section, u"FontSize", 10);
  const int32_t fallbacks = Ini.ReadInteger(Section, u"FallbackCount", 0);
  if (fallbacks > 0) {
    c->FallbackFonts = std::make_unique<TFontNameList>();
    for (int32_t i : IndexedKeys(Ini, Section, u"Fallback", 0, fallbacks)) {
      std::u16string name = Ini.ReadString(Section, NumberedName(u"Fallback", i), u"");
      // Empty names are dropped, so the list can be shorter than FallbackCount, or even empty
      // without being nullptr. HasFallbackFonts therefore tests for both.
      if (!name.empty()) c->FallbackFonts->push_back(std::move(name));
    }
  }
  c->ExtraFontHeight = Ini.ReadInteger(Section, u"ExtraFontHeight", 0);
  c->ExtraLineSpacing = Ini.ReadInteger(Section, u"ExtraLineSpacing", 0);
  c->ExtraFontWidth = Ini.ReadInteger(Section, u"ExtraFontWidth", 0);
  return c;
}

void TTextLayoutConfig::SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const {
  Ini.WriteInteger(Section, u"TextLayout", TextLayout);
  Ini.WriteBool(Section, u"FullWidth", FullWidth);
  Ini.WriteBool(Section, u"CaretBiDi", CaretBiDi);
  Ini.WriteBool(Section, u"SelectTillNextWord", SelectTillNextWord);
  Ini.WriteInteger(Section, u"WordChars", WordChars);
  Ini.WriteBool(Section, u"CaretComplex", CaretComplex);
  Ini.WriteInteger(Section, u"CaretInsert", CaretInsert);
  Ini.WriteInteger(Section, u"CaretOverwrite", CaretOverwrite);
  Ini.WriteString(Section, u"FontName", FontName);
  Ini.WriteBool(Section, u"Bold", (FontStyle & kLayoutBold) != 0);
  Ini.WriteBool(Section, u"Italic", (FontStyle & kLayoutItalic) != 0);
  Ini.WriteInteger(Section, u"FontSize", FontSize);
  // A missing list and an empty one both save as a count of 0, and a count of 0 reads back as
  // nullptr.
  const int32_t count = FallbackFonts ? static_cast<int32_t>(FallbackFonts->size()) : 0;
  Ini.WriteInteger(Section, u"FallbackCount", count);
  for (int32_t i = 0; i < count; ++i) Ini.WriteString(Section, NumberedName(u"Fallback", i), (*FallbackFonts)[i]);
  Ini.WriteInteger(Section, u"ExtraFontHeight", ExtraFontHeight);
  Ini.WriteInteger(Section, u"ExtraLineSpacing", ExtraLineSpacing);
  Ini.WriteInteger(Section, u"ExtraFontWidth", ExtraFontWidth);
}

// Setting 1 widens the default set by the symbols, while 2 replaces it. A number outside 0 to 2,
// such as 7 from a settings file, acts like 0.
TUnicodeCategorySet TTextLayoutConfig::WordCategories() const {
  switch (WordChars) {
    case 1: return UnicodeWordAndMarkCategories | UnicodeGroupSymbol;
    case 2: return UnicodeGroupVisible;
    default: return UnicodeWordAndMarkCategories;
  }
}

void TTextLayoutConfigList::LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section,
                                        std::u16string_view Prefix) {
  LoadEntriesFromIni(Ini, Section, Prefix, u"TextLayout", msg::kTextLayoutUnnamed);
}

void TTextLayoutConfigList::SaveToIni(TMemIniFile& Ini, std::u16string_view Section,
                                      std::u16string_view Prefix) const {
  SaveEntriesToIni(Ini, Section, Prefix, u"TextLayout");
}

void TTextLayoutConfigList::SelectLayout(int32_t NewIndex, int32_t& Current, int32_t& Toggle) const {
  auto rightToLeft = [this](int32_t I) { return I >= 0 && I < Count() && GetLayouts(I)->IsRightToLeft(); };
  // The test must come before Current is overwritten. With layout 0 left-to-right and 1
  // right-to-left, going from 0 to 1 gives Toggle 0 and Current 1; going from 0 to another
  // left-to-right layout leaves Toggle alone. An index outside the list counts as left-to-right.
  if (Current >= 0 && Current < Count() && rightToLeft(Current) != rightToLeft(NewIndex)) Toggle = Current;
  Current = NewIndex;
}

}  // namespace vtq
