/*
 * Keeps the colour entries of a syntax colourer, fills them from preset tables, and loads, saves,
 * merges and names them. The Colors list owns the entries; the base categories come first, and
 * AddEditorColors and AddEditorColorsAndBrackets append further ones. Members such as SearchRange
 * and Brackets point at those appended entries and stay null for categories not added. An entry's
 * index is also its key in the settings and its row in a preset table, so the order of entries
 * matters throughout. The preset classes at the end differ in the tables they select and, for two
 * of them, in the number of entries.
 */
#include "syntax/syntax_colors.h"

#include "platform/mem_ini_file.h"
#include "platform/utf.h"
#include "syntax/preset_entry.h"
#include "syntax/messages.h"

namespace vtq {

namespace {

// Count is the loop bound for Entries and must not exceed the number of rows there.
struct TPresetTable {
  const TPresetEntry* Entries;
  int32_t Count;
};

// One row sets the two colours of one editor category for one preset and operation. An operation
// may consist of several rows.
struct TPresetEditorValue {
  TSyntaxColorsPreset Preset;
  TSyntaxPresetOperation Operation;
  TSyntaxEditorCategory Category;
  bool AfterBase;  // the base values are set first
  TColor FG;
  TColor BG;
};

#include "syntax/syntax_tables.inc"

// Same foreground and background: black or white text instead.
void SeparateEqualColors(TSyntaxColor& C) {
  // Keeps text visible after a merge: white on white becomes black on white, black on black
  // becomes white on black.
  if (C.FGColor == C.BGColor) C.FGColor = C.BGColor == clBlack ? clWhite : clBlack;
}

}  // namespace

void SetPresetEntry(TSyntaxColor& C, const TPresetEntry& E) {
  C.FGColor = E.FG;
  C.BGColor = E.BG;
  C.Style = E.Style;
  C.Cursor = E.Cursor;
  C.SpellCheck = E.SpellCheck;
}

// --- TSyntaxColor ---

void TSyntaxColor::AssignTo(TPersistent* Dest) const {
  if (auto* D = dynamic_cast<TSyntaxColor*>(Dest)) {
    D->FGColor = FGColor;
    D->BGColor = BGColor;
    D->Style = Style;
    D->Cursor = Cursor;
    D->SpellCheck = SpellCheck;
    return;
  }
  TPersistent::AssignTo(Dest);
}

// Copies the look alone; Cursor and SpellCheck keep their values, unlike in AssignTo.
void TSyntaxColor::AssignColors(const TSyntaxColor& Source) {
  FGColor = Source.FGColor;
  BGColor = Source.BGColor;
  Style = Source.Style;
}

std::unique_ptr<TSyntaxColor> TSyntaxColor::Clone() const {
  auto C = std::make_unique<TSyntaxColor>();
  C->Assign(this);
  return C;
}

bool TSyntaxColor::Equals(const TSyntaxColor& Other) const {
  return FGColor == Other.FGColor && BGColor == Other.BGColor && Style == Other.Style && Cursor == Other.Cursor &&
         SpellCheck == Other.SpellCheck;
}

// Lays Other over this entry. clDefault and cursor 0 mean "no opinion" and leave the value here
// alone. Styles add up, so Other cannot remove bold, and spell checking stays on if both entries
// want it.
void TSyntaxColor::Merge(const TSyntaxColor& Other) {
  if (Other.FGColor != clDefault) FGColor = Other.FGColor;
  if (Other.BGColor != clDefault) BGColor = Other.BGColor;
  // Runs after both colours are merged, since either one may have made them equal.
  SeparateEqualColors(*this);
  Style |= Other.Style;
  if (Other.Cursor != 0) Cursor = Other.Cursor;
  SpellCheck = SpellCheck && Other.SpellCheck;
}

// Like Merge, but takes over just what sets Layer apart from its own plain text. If Layer and
// LayerPlain are both blue, this entry's foreground stays as it is; if LayerPlain is black, it
// turns blue.
void TSyntaxColor::MergeChanges(const TSyntaxColor& Layer, const TSyntaxColor& LayerPlain) {
  if (Layer.FGColor != clDefault && Layer.FGColor != LayerPlain.FGColor) FGColor = Layer.FGColor;
  if (Layer.BGColor != clDefault && Layer.BGColor != LayerPlain.BGColor) BGColor = Layer.BGColor;
  SeparateEqualColors(*this);
  // A difference in any bit adds all of Layer's styles: bold italic over a bold plain adds both
  // bold and italic.
  if (Layer.Style != LayerPlain.Style) Style |= Layer.Style;
  if (Layer.Cursor != 0 && Layer.Cursor != LayerPlain.Cursor) Cursor = Layer.Cursor;
  if (!Layer.SpellCheck && LayerPlain.SpellCheck) SpellCheck = false;
}

// The suffix tells entries of one section apart: "5" reads FG5, BG5 and Style5. Missing colours
// become clDefault and a missing style becomes 0, so old values do not survive. Cursor and
// SpellCheck are not read.
void TSyntaxColor::LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Suffix) {
  const std::u16string S(Suffix);
  FGColor = static_cast<TColor>(Ini.ReadInteger(Section, u"FG" + S, static_cast<int32_t>(clDefault)));
  BGColor = static_cast<TColor>(Ini.ReadInteger(Section, u"BG" + S, static_cast<int32_t>(clDefault)));
  Style = 0;
  const std::u16string Letters = Ini.ReadString(Section, u"Style" + S, u"");
  // Each letter counts at its own position: "B-U" is bold and underline. A text of another length
  // gives no style.
  if (Letters.size() == 3) {
    if (Letters[0] == u'B') Style |= fsBold;
    if (Letters[1] == u'I') Style |= fsItalic;
    if (Letters[2] == u'U') Style |= fsUnderline;
  }
}

void TSyntaxColor::SaveToIni(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Suffix) const {
  const std::u16string S(Suffix);
  const auto WriteColor = [&](const std::u16string& Key, TColor C) {
    // clDefault is stored as a missing key, which LoadFromIni reads back as clDefault; deleting
    // also removes a value saved earlier.
    if (C == clDefault) {
      Ini.DeleteKey(Section, Key);
    } else {
      Ini.WriteInteger(Section, Key, static_cast<int32_t>(C));
    }
  };
  WriteColor(u"FG" + S, FGColor);
  WriteColor(u"BG" + S, BGColor);
  // Strike-out has no letter, so an entry with that style alone is stored like one without a
  // style.
  if ((Style & (fsBold | fsItalic | fsUnderline)) == 0) {
    Ini.DeleteKey(Section, u"Style" + S);
    return;
  }
  std::u16string Letters = u"---";
  if (Style & fsBold) Letters[0] = u'B';
  if (Style & fsItalic) Letters[1] = u'I';
  if (Style & fsUnderline) Letters[2] = u'U';
  Ini.WriteString(Section, u"Style" + S, Letters);
}

// --- TSyntaxColors ---

TSyntaxColors::TSyntaxColors() {
  TSyntaxColors::CreateColors();
  TSyntaxColors::SetSyntaxDefaults();
}

TSyntaxColors::~TSyntaxColors() = default;

void TSyntaxColors::AllocateColors(int32_t Count) {
  // Destroys the existing entries. Pointers such as SearchRange would then dangle, so this has to
  // run before editor colours are appended.
  Colors.clear();
  for (int32_t i = 0; i < Count; ++i) Colors.push_back(std::make_unique<TSyntaxColor>());
}

TSyntaxColor* TSyntaxColors::AppendColor() {
  Colors.push_back(std::make_unique<TSyntaxColor>());
  // The pointer stays valid while the list grows, because each entry is its own heap object and
  // the list moves just the owners.
  return Colors.back().get();
}

// 44 matches the base category names: two from GetNames and 42 from GetSyntaxNames.
void TSyntaxColors::CreateColors() { AllocateColors(44); }

void TSyntaxColors::SetPresetSyntaxDefaults(TSyntaxColorsPreset Preset) {
  // Indexed by the preset's value, so the tables have to follow the order of TSyntaxColorsPreset.
  const TPresetTable& T = kPresetTables[Preset];
  // Stops at the shorter of table and list. Appended editor entries past the table's end keep
  // their values.
  for (int32_t i = 0; i < T.Count && i < GetCount(); ++i) SetPresetEntry(*Colors[i], T.Entries[i]);
}

void TSyntaxColors::SetEditorColor(TSyntaxEditorCategory Category, TColor FG, TColor BG) {
  // A category that was not added has no entry and is skipped, so tables may hold rows for all
  // categories.
  if (TSyntaxColor* C = EditorColor(Category)) {
    C->FGColor = FG;
    C->BGColor = BG;
  }
}

void TSyntaxColors::SetPresetEditorValues(TSyntaxColorsPreset Preset, TSyntaxPresetOperation Operation) {
  // A first pass looks for the flag, since any matching row may carry it. The base values then
  // have to be set before the preset's own rows, or they would overwrite them.
  bool AfterBase = false;
  for (const TPresetEditorValue& V : kPresetEditorValues) {
    if (V.Preset == Preset && V.Operation == Operation) AfterBase = AfterBase || V.AfterBase;
  }
  // Calls itself for scpDefault, so rows of scpDefault must not carry the flag, or the recursion
  // would not end.
  if (AfterBase) SetPresetEditorValues(scpDefault, Operation);
  for (const TPresetEditorValue& V : kPresetEditorValues) {
    if (V.Preset == Preset && V.Operation == Operation) SetEditorColor(V.Category, V.FG, V.BG);
  }
}

void TSyntaxColors::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpDefault); }
void TSyntaxColors::SetEditorDefaults() { SetPresetEditorValues(scpDefault, spoEditor); }
void TSyntaxColors::SetBracketDefaults() { SetPresetEditorValues(scpDefault, spoBracket); }
void TSyntaxColors::SetMarginDefaults() { SetPresetEditorValues(scpDefault, spoMargin); }

TSyntaxColor* TSyntaxColors::EditorColor(TSyntaxEditorCategory Category) const {
  switch (Category) {
    case secSearchRange:
      return SearchRange;
    case secActiveLine:
      return ActiveLine;
    case secPageBreak:
      return PageBreak;
    case secLineBreak:
      return LineBreak;
    case secWhitespace:
      return Whitespace;
    case secBracketMatching:
      return Brackets[0];
    case secBracketBadlyNested:
      return Brackets[1];
    case secBracketUnmatched:
      return Brackets[2];
    case secMargin:
      return Margin;
    case secBookmark:
      return Bookmark;
    case secFolding:
      return Folding;
    case secColumnGuide:
      return ColumnGuide;
  }
  return nullptr;
}

void TSyntaxColors::AddEditorColors(bool ASearchRange, bool AActiveLine, bool APageBreak, bool ALineBreaks) {
  if (ASearchRange) SearchRange = AppendColor();
  if (AActiveLine) ActiveLine = AppendColor();
  if (APageBreak) PageBreak = AppendColor();
  if (ALineBreaks) {
    LineBreak = AppendColor();
    Whitespace = AppendColor();
  }
  // Runs after the entries exist, as colours for null categories are dropped. The call is virtual,
  // so a preset class supplies its own values.
  SetEditorDefaults();
}

void TSyntaxColors::AddEditorColorsAndBrackets(bool ASearchRange, bool AActiveLine, bool APageBreak,
                                               bool ALineBreaks) {
  AddEditorColors(ASearchRange, AActiveLine, APageBreak, ALineBreaks);
  // The brackets follow the editor entries, so their indexes depend on which flags were set.
  for (TSyntaxColor*& B : Brackets) B = AppendColor();
  SetBracketDefaults();
}

TSyntaxColor* TSyntaxColors::GetColors(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) throw ESyntaxColorsError(kColorsIndexOutOfRange);
  return Colors[Index].get();
}

void TSyntaxColors::AssignColors(const TSyntaxColors& Source) {
  // Goes from the last entry down: a shorter source makes GetColors throw on the first step,
  // before anything has changed. Extra entries of a longer source are ignored.
  for (int32_t i = GetCount() - 1; i >= 0; --i) Colors[i]->AssignColors(*Source.GetColors(i));
}

void TSyntaxColors::ResetToDefaults() {
  // Assigns into the existing objects, so pointers such as SearchRange stay valid. It also clears
  // entries that none of the four steps below sets.
  for (auto& C : Colors) *C = TSyntaxColor();
  SetSyntaxDefaults();
  SetEditorDefaults();
  SetBracketDefaults();
  SetMarginDefaults();
}

void TSyntaxColors::LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section) {
  // Covers the appended entries too, so they have to be added before loading; entries added later
  // keep their defaults.
  for (int32_t i = 0; i < GetCount(); ++i) Colors[i]->LoadFromIni(Ini, Section, U16(std::to_string(i)));
}

void TSyntaxColors::SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const {
  for (int32_t i = 0; i < GetCount(); ++i) Colors[i]->SaveToIni(Ini, Section, U16(std::to_string(i)));
}

std::u16string TSyntaxColors::EditorPrefix(bool APrefix) {
  return APrefix ? std::u16string(kEditorPrefix) + u" " : std::u16string();
}

void TSyntaxColors::GetNames(std::vector<std::u16string>& Names, bool APrefix) const {
  const std::u16string Prefix = EditorPrefix(APrefix);
  // Names are appended without clearing the list. In a list that starts empty, the first 44
  // positions of the base scheme match the entry indexes.
  Names.push_back(Prefix + kBaseCategoryNames[0]);
  Names.push_back(Prefix + kBaseCategoryNames[1]);
  GetSyntaxNames(Names, APrefix);
  for (int k = 0; k < kSyntaxEditorCategoryCount; ++k) {
    // Goes by category value, not by the order of appending, and leaves out categories without an
    // entry.
    if (EditorColor(static_cast<TSyntaxEditorCategory>(k))) Names.push_back(Prefix + kEditorCategoryNames[k]);
  }
  if (CustomNames) {
    for (const std::u16string& N : *CustomNames) Names.push_back(Prefix + N);
  }
}

void TSyntaxColors::GetSyntaxNames(std::vector<std::u16string>& Names, bool APrefix) const {
  const std::u16string Prefix = APrefix ? std::u16string(kSyntaxPrefix) + u" " : std::u16string();
  for (int i = 2; i < 44; ++i) Names.push_back(Prefix + kBaseCategoryNames[i]);
}

// --- Presets ---

TSyntaxColorsWOB::TSyntaxColorsWOB() : TSyntaxColors(TDeferCreate{}) {
  // The entries have to exist first: filling stops at GetCount(), so on an empty list the preset
  // would have no effect.
  CreateColors();
  TSyntaxColorsWOB::SetSyntaxDefaults();
}
void TSyntaxColorsWOB::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpWOB); }
void TSyntaxColorsWOB::SetEditorDefaults() { SetPresetEditorValues(scpWOB, spoEditor); }
void TSyntaxColorsWOB::SetBracketDefaults() { SetPresetEditorValues(scpWOB, spoBracket); }

TSyntaxColorsClassic::TSyntaxColorsClassic() : TSyntaxColors(TDeferCreate{}) {
  CreateColors();
  TSyntaxColorsClassic::SetSyntaxDefaults();
}
void TSyntaxColorsClassic::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpClassic); }
void TSyntaxColorsClassic::SetEditorDefaults() { SetPresetEditorValues(scpClassic, spoEditor); }
void TSyntaxColorsClassic::SetMarginDefaults() { SetPresetEditorValues(scpClassic, spoMargin); }

TSyntaxColorsEmbarcadero::TSyntaxColorsEmbarcadero() : TSyntaxColors(TDeferCreate{}) {
  CreateColors();
  TSyntaxColorsEmbarcadero::SetSyntaxDefaults();
}
void TSyntaxColorsEmbarcadero::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpEmbarcadero); }
void TSyntaxColorsEmbarcadero::SetEditorDefaults() { SetPresetEditorValues(scpEmbarcadero, spoEditor); }
void TSyntaxColorsEmbarcadero::SetBracketDefaults() { SetPresetEditorValues(scpEmbarcadero, spoBracket); }
void TSyntaxColorsEmbarcadero::SetMarginDefaults() { SetPresetEditorValues(scpEmbarcadero, spoMargin); }

TSyntaxColorsBorland::TSyntaxColorsBorland() : TSyntaxColors(TDeferCreate{}) {
  CreateColors();
  TSyntaxColorsBorland::SetSyntaxDefaults();
}
void TSyntaxColorsBorland::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpBorland); }
void TSyntaxColorsBorland::SetEditorDefaults() { SetPresetEditorValues(scpBorland, spoEditor); }

TSyntaxColorsVisualStudio::TSyntaxColorsVisualStudio() : TSyntaxColors(TDeferCreate{}) {
  CreateColors();
  TSyntaxColorsVisualStudio::SetSyntaxDefaults();
}
void TSyntaxColorsVisualStudio::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpVisualStudio); }

TSyntaxColorsBrontavel::TSyntaxColorsBrontavel() : TSyntaxColors(TDeferCreate{}) {
  // This class has its own, shorter list, created before its table is applied.
  TSyntaxColorsBrontavel::CreateColors();
  TSyntaxColorsBrontavel::SetSyntaxDefaults();
}
// 21 entries: the two that GetNames lists itself and the 19 from this class's GetSyntaxNames.
// Change both numbers together.
void TSyntaxColorsBrontavel::CreateColors() { AllocateColors(21); }
void TSyntaxColorsBrontavel::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpBrontavel); }
void TSyntaxColorsBrontavel::GetSyntaxNames(std::vector<std::u16string>& Names, bool) const {
  // Listed without the syntax prefix, whatever the flag says.
  for (int i = 2; i < 21; ++i) Names.push_back(kResultsCategoryNames[i]);
}

TSyntaxColorsBrontavelWOB::TSyntaxColorsBrontavelWOB() : TSyntaxColorsBrontavel(TDeferCreate{}) {
  // Takes over the parent's list of 21 entries, then fills it from its own table.
  TSyntaxColorsBrontavel::CreateColors();
  TSyntaxColorsBrontavelWOB::SetSyntaxDefaults();
}
void TSyntaxColorsBrontavelWOB::SetSyntaxDefaults() { SetPresetSyntaxDefaults(scpBrontavelWOB); }
void TSyntaxColorsBrontavelWOB::SetEditorDefaults() { SetPresetEditorValues(scpBrontavelWOB, spoEditor); }
void TSyntaxColorsBrontavelWOB::SetBracketDefaults() { SetPresetEditorValues(scpBrontavelWOB, spoBracket); }

}  // namespace vtq
