/*
 * Fills the regex colour schemes from preset tables and names their entries. Construction
 * allocates sixteen entries and then applies the defaults of the concrete class; the list
 * separator is appended only on request, and the defaults reach it through a virtual method. Each
 * derived constructor takes the deferred base constructor, so that allocation and defaults run
 * once.
 */
#include "syntax/syntax_regex_colors.h"

#include "syntax/messages.h"
#include "syntax/preset_entry.h"

namespace vtq {

namespace {

#include "syntax/syntax_regex_tables.inc"

constexpr int32_t kRegexEntries = 16;
constexpr int32_t kListSeparator = 16;

// The parameter type accepts only tables of exactly 17 presets. The loop stops at 16 because the
// last preset belongs to the optional separator, which may not exist.
void SetRegexEntries(TSyntaxColors& S, const TPresetEntry (&Table)[17]) {
  for (int32_t i = 0; i < kRegexEntries; ++i) SetPresetEntry(*S.Colors[i], Table[i]);
}

}  // namespace

std::u16string RegexColorName(int32_t Index) {
  return Index >= 0 && Index < kRegexEntries ? kRegexColorNames[Index] : kRegexColorNames[0];
}

TSyntaxColorsRegex::TSyntaxColorsRegex() : TSyntaxColors(TDeferCreate{}) {
  TSyntaxColorsRegex::CreateColors();
  TSyntaxColorsRegex::SetSyntaxDefaults();
}

void TSyntaxColorsRegex::CreateColors() {
  AllocateColors(kRegexEntries);
  ListSeparatorColor = nullptr;
}

void TSyntaxColorsRegex::SetSyntaxDefaults() {
  SetRegexEntries(*this, kRegexPreset_TSyntaxColorsRegex);
  if (ListSeparatorColor) SetListSeparatorDefault();
}

void TSyntaxColorsRegex::SetListSeparatorDefault() {
  SetPresetEntry(*ListSeparatorColor, kRegexPreset_TSyntaxColorsRegex[kListSeparator]);
}

void TSyntaxColorsRegex::AddListSeparatorColor() {
  // Makes repeated calls harmless; a second append would add another entry and move the pointer
  // off entry 16.
  if (ListSeparatorColor) return;
  ListSeparatorColor = AppendColor();
  SetListSeparatorDefault();
}

void TSyntaxColorsRegex::GetSyntaxNames(std::vector<std::u16string>& Names, bool APrefix) const {
  const std::u16string Prefix = APrefix ? std::u16string(kRegexPrefix) + u" " : std::u16string();
  // Starts at 2, so the names of plain text and selected text are left out and Names[0] is not
  // entry 0.
  for (int32_t i = 2; i < kRegexEntries; ++i) Names.push_back(Prefix + kRegexColorNames[i]);
  if (ListSeparatorColor) Names.push_back(Prefix + kListSeparatorName);
}

TSyntaxColorsRegExWOB::TSyntaxColorsRegExWOB() : TSyntaxColorsRegex(TDeferCreate{}) {
  TSyntaxColorsRegex::CreateColors();
  TSyntaxColorsRegExWOB::SetSyntaxDefaults();
}

void TSyntaxColorsRegExWOB::SetSyntaxDefaults() {
  SetRegexEntries(*this, kRegexPreset_TSyntaxColorsRegExWOB);
  if (ListSeparatorColor) SetListSeparatorDefault();
}

void TSyntaxColorsRegExWOB::SetListSeparatorDefault() {
  SetPresetEntry(*ListSeparatorColor, kRegexPreset_TSyntaxColorsRegExWOB[kListSeparator]);
}

TSyntaxColorsRegExNone::TSyntaxColorsRegExNone() : TSyntaxColorsRegex(TDeferCreate{}) {
  TSyntaxColorsRegex::CreateColors();
  TSyntaxColorsRegExNone::SetSyntaxDefaults();
}

void TSyntaxColorsRegExNone::SetSyntaxDefaults() {
  // The sixteen regular entries are not touched, so they stay as they were allocated or last
  // changed.
  if (ListSeparatorColor) SetListSeparatorDefault();
}

void TSyntaxColorsRegExNone::SetListSeparatorDefault() { ListSeparatorColor->Style = fsBold; }

}  // namespace vtq
