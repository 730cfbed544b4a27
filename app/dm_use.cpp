/*
 * Generates source code for the current action from a function of the selected template language.
 * Control runs one way: adopting a preset picks the language, which fills the function list,
 * selects a function, fills its parameter rows and generates the code. Without a language, a
 * function, an action or a regex tree, generation is skipped. The panel is optional throughout,
 * and the model works without it.
 */
#include "app/dm_use.h"

#include "text/case_conversion.h"

namespace vtq {

namespace {
constexpr char16_t kTemplateExtension[] = u".vqsct";

// A dot counts only after the last slash: "a.b/c" has no extension, "a/b.c" has one.
bool HasExtension(const std::u16string& FileName) {
  const size_t dot = FileName.rfind(u'.');
  const size_t slash = FileName.find_last_of(u"/\\");
  return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
}

// Purpose value 2 gives bit 4; a function's Purposes is a set of such bits.
uint8_t PurposeBit(TRegexPurpose Purpose) { return static_cast<uint8_t>(1u << static_cast<unsigned>(Purpose)); }
}  // namespace

int32_t TDMUse::IndexOfFileName(const std::u16string& FileName) const {
  // Without this test an empty name would be searched for as the bare extension.
  if (FileName.empty()) return -1;
  const std::u16string wanted = HasExtension(FileName) ? FileName : FileName + kTemplateExtension;
  for (size_t i = 0; i < languages_.size(); ++i)
    if (UnicodeSameText(languages_[i]->FileName, wanted)) return static_cast<int32_t>(i);
  return -1;
}

TStringStyle TDMUse::GetStringStyle() const {
  const TVantoriqueLanguage* language = Language();
  return language ? language->StringStyle : ssAsIs;
}

// Keeps the address of Action, which must therefore stay alive while it is in use. The trees are
// dropped first because they describe the previous action; until new ones are set, Generate does
// nothing.
void TDMUse::SetFlavor(const TVantoAction& Action) {
  action_ = &Action;
  RegexTree = nullptr;
  ReplaceTree = nullptr;
  SetFlavorLanguage(Action.Flavor);
}

void TDMUse::SetFlavorLanguage(const TVantoFlavor& Flavor) {
  // Must come before language_ and function_ change, since it stores the values of the function
  // chosen until now.
  RememberParameterValues();
  flavor_ = Flavor;
  function_ = nullptr;
  function_index_ = -1;
  language_ = IndexOfFileName(Flavor.Template);
  // Read before the list is refilled, so that the same function can be found in the new language
  // by its description.
  const std::u16string keep = panel_ ? panel_->UseFunctionText() : std::u16string();
  if (panel_) panel_->SetUseCode(u"");
  if (!Language()) {
    listed_.clear();
    if (panel_) panel_->ShowUseFunctions({}, -1);
    return;
  }
  FillFunctionList(keep, true);
}

void TDMUse::PurposeChanged() {
  // The list depends on the purpose alone, so it is rebuilt only when it was made for another one.
  if (Language() && action_ && list_purpose_ != action_->Purpose)
    FillFunctionList(panel_ ? panel_->UseFunctionText() : std::u16string(), false);
}

// The user's function stays chosen when the new list has one of the same
// description; otherwise the first function written for particular purposes
// wins over the general ones.
void TDMUse::FillFunctionList(const std::u16string& Keep, bool Select) {
  list_purpose_ = action_ ? action_->Purpose : rpMatch;
  listed_.clear();
  std::vector<std::u16string> descriptions;
  int32_t choice = -1;
  if (TVantoriqueLanguage* language = Language()) {
    for (auto& [description, function] : language->Functions) {
      if (!(function->Purposes & PurposeBit(list_purpose_))) continue;
      const auto index = static_cast<int32_t>(listed_.size());
      if (description == Keep)
        choice = index;
      else if (choice < 0 && function->Purposes != 7)
        choice = index;
      listed_.push_back(function.get());
      descriptions.push_back(description);
    }
  }
  // Only general functions were found, so the first of them is taken; with an empty list the
  // choice stays -1.
  if (choice < 0 && !listed_.empty()) choice = 0;
  if (panel_) panel_->ShowUseFunctions(descriptions, choice);
  if (Select) SelectFunction(choice);
}

void TDMUse::SelectFunction(int32_t Index) {
  RememberParameterValues();
  function_ = nullptr;
  function_index_ = -1;
  TVantoriqueLanguage* language = Language();
  if (!language || Index < 0 || Index >= static_cast<int32_t>(listed_.size())) {
    if (panel_)
      for (int32_t row = 0; row < kUseParamCount; ++row) panel_->ShowUseParam(row, false, {}, {}, {});
    return;
  }
  TVantoriqueFunction* function = listed_[static_cast<size_t>(Index)];
  for (int32_t row = 0; row < kUseParamCount; ++row) {
    const int32_t param = function->Param[row];
    // An index outside the language's parameters means that the function does not use this row,
    // which is then hidden.
    if (param < 0 || param >= static_cast<int32_t>(language->Params.size())) {
      if (panel_) panel_->ShowUseParam(row, false, {}, {}, {});
      continue;
    }
    auto& [name, value] = language->Params[static_cast<size_t>(param)];
    const std::u16string text = value->GetValue();
    if (panel_) panel_->ShowUseParam(row, true, name, value->History, text);
  }
  // Set only after the rows are filled: should the panel report a text change meanwhile,
  // SetParamValue finds no function and ignores it.
  function_ = function;
  function_index_ = Index;
  Generate();
}

void TDMUse::SetParamValue(int32_t Row, const std::u16string& Text) {
  TVantoriqueLanguage* language = Language();
  if (!function_ || !language) return;
  // Row indexes the function's parameter slots and must be from 0 to 3.
  const int32_t param = function_->Param[Row];
  if (param < 0 || param >= static_cast<int32_t>(language->Params.size())) return;
  language->Params[static_cast<size_t>(param)].second->Value = Text;
  Generate();
}

void TDMUse::RememberParameterValues() {
  TVantoriqueLanguage* language = Language();
  if (!function_ || !language) return;
  for (const int32_t param : function_->Param)
    if (param >= 0 && param < static_cast<int32_t>(language->Params.size()))
      language->Params[static_cast<size_t>(param)].second->CommitValue();
}

void TDMUse::Generate() {
  if (!Language() || !function_ || !action_ || !RegexTree) return;
  const bool replace = action_->Purpose == rpReplace;
  if (replace && !ReplaceTree) return;
  // Only functions that use the regex tree need the explanations, and the one for the replacement
  // only when replacing.
  if (function_->UsesRegexTree() && (!RegexExplanation || (replace && !ReplaceExplanation))) return;
  const std::u16string code = function_->Generate(*action_, *RegexTree, RegexExplanation, ReplaceExplanation);
  if (panel_) panel_->SetUseCode(code);
}

// The Use panel keeps its parameter values and function in its own section;
// without the panel there is nothing to keep.
void TDMUse::LoadSettings(TMemIniFile&) {}
void TDMUse::SaveSettings(TMemIniFile&) {}

TDMUse*& DMUse() {
  static TDMUse* use = nullptr;
  return use;
}

}  // namespace vtq
