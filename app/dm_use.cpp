#include "app/dm_use.h"

#include "text/case_conversion.h"

namespace vtq {

namespace {
constexpr char16_t kTemplateExtension[] = u".vqsct";

bool HasExtension(const std::u16string& FileName) {
  const size_t dot = FileName.rfind(u'.');
  const size_t slash = FileName.find_last_of(u"/\\");
  return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
}
}  // namespace

int32_t TDMUse::IndexOfFileName(const std::u16string& FileName) const {
  if (FileName.empty()) return -1;
  const std::u16string wanted = HasExtension(FileName) ? FileName : FileName + kTemplateExtension;
  for (size_t i = 0; i < languages_.size(); ++i)
    if (UnicodeSameText(languages_[i].FileName, wanted)) return static_cast<int32_t>(i);
  return -1;
}

TStringStyle TDMUse::GetStringStyle() const {
  return language_ >= 0 && language_ < LanguageCount() ? languages_[static_cast<size_t>(language_)].StringStyle
                                                       : ssAsIs;
}

void TDMUse::SetFlavor(const TVantoAction& Action) { SetFlavorLanguage(Action.Flavor); }

void TDMUse::SetFlavorLanguage(const TVantoFlavor& Flavor) {
  flavor_ = Flavor;
  language_ = IndexOfFileName(Flavor.Template);
}

// The function list holds the functions of the loaded template; none is
// loaded yet, so every index stands for no function.
void TDMUse::SelectFunction(int32_t) {
  RememberParameterValues();
  function_ = -1;
  if (panel_)
    for (int32_t row = 0; row < kUseParamCount; ++row) panel_->ShowUseParam(row, false, {}, {}, {});
}

// Without a chosen function no parameter takes the text.
void TDMUse::SetParamValue(int32_t, const std::u16string&) {}

// The Use panel keeps its parameter values and function in its own section;
// without the panel there is nothing to keep.
void TDMUse::LoadSettings(TMemIniFile&) {}
void TDMUse::SaveSettings(TMemIniFile&) {}

TDMUse*& DMUse() {
  static TDMUse* use = nullptr;
  return use;
}

}  // namespace vtq
