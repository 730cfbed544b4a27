#include "app/vanto_prefs.h"

#include "editor/core/editor_view_qt.h"
#include "panels/test_colors.h"

namespace vtq {

namespace {
constexpr char16_t kPrefs[] = u"Prefs";
constexpr char16_t kProxy[] = u"Proxy";
constexpr char16_t kHighlightColors[] = u"HighlightColors";
constexpr char16_t kPreset[] = u"Preset";

// Every scheme of the preferences shows page breaks, line breaks and
// whitespace, and brackets.
template <class TScheme>
std::unique_ptr<TScheme> NewPrefsScheme() {
  auto Scheme = std::make_unique<TScheme>();
  Scheme->AddEditorColorsAndBrackets(false, false, true, true);
  return Scheme;
}

// The preset schemes are shared by every settings object.
template <class TScheme>
const TSyntaxColors& SharedPreset() {
  static const std::unique_ptr<TScheme> Scheme = NewPrefsScheme<TScheme>();
  return *Scheme;
}
}  // namespace

TVantoriquePrefs::TVantoriquePrefs() = default;
TVantoriquePrefs::~TVantoriquePrefs() = default;

const TSyntaxColors& TVantoriquePrefs::GetHighlightColors() const {
  switch (HighlightColorsPreset) {
    case 0: return SharedPreset<TSyntaxColorsVantorique>();
    case 1: return SharedPreset<TSyntaxColorsVantoriqueWOB>();
    default: break;
  }
  if (highlight_custom_) return *highlight_custom_;
  return SharedPreset<TSyntaxColorsVantorique>();
}

// The layouts and view options of the test editors come with the text
// layouts; for now both take the highlight colours only.
void TVantoriquePrefs::ApplyToTestEditor(TKVEditorBaseView& View) const {
  GetHighlightColors().ApplyToView(View);
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToTestResults(TKVEditorBaseView& View) const { ApplyToTestEditor(View); }

void TVantoriquePrefs::SetDefaults() {
  TBrontavelBasePrefs::SetDefaults();
  PreserveDocking = true;
  PreserveTest = true;
  PreserveRegex = true;
  PreserveHistory = true;
  ShowStatusBar = true;
  RegexOptions = roChangeableAsLists;
  HighlightColorsPreset = 0;
  if (!highlight_custom_) highlight_custom_ = NewPrefsScheme<TSyntaxColorsVantorique>();
  highlight_custom_->ResetToDefaults();
}

void TVantoriquePrefs::Load() {
  TBrontavelBasePrefs::Load();
  TMemIniFile& ini = IniFile();
  PreserveDocking = ini.ReadBool(kPrefs, u"PreserveDocking", PreserveDocking);
  PreserveTest = ini.ReadBool(kPrefs, u"PreserveTest", PreserveTest);
  PreserveRegex = ini.ReadBool(kPrefs, u"PreserveRegex", PreserveRegex);
  PreserveHistory = ini.ReadBool(kPrefs, u"PreserveHistory", PreserveHistory);
  ShowStatusBar = ini.ReadBool(kPrefs, u"ShowStatusBar", ShowStatusBar);
  // An unknown display mode of the options falls back to the default.
  const int32_t options = ini.ReadInteger(kPrefs, u"RegexOptions", RegexOptions);
  RegexOptions = options >= roAllAsLists && options <= roChangeableAsToggles ? options : roChangeableAsLists;
  ProxySettings.Load(ini, kProxy);
  HighlightColorsPreset = ini.ReadInteger(kHighlightColors, kPreset, HighlightColorsPreset);
  if (highlight_custom_) highlight_custom_->LoadFromIni(ini, kHighlightColors);
}

void TVantoriquePrefs::Save() {
  TBrontavelBasePrefs::Save();
  TMemIniFile& ini = IniFile();
  ini.WriteBool(kPrefs, u"PreserveDocking", PreserveDocking);
  ini.WriteBool(kPrefs, u"PreserveTest", PreserveTest);
  ini.WriteBool(kPrefs, u"PreserveRegex", PreserveRegex);
  ini.WriteBool(kPrefs, u"PreserveHistory", PreserveHistory);
  ini.WriteBool(kPrefs, u"ShowStatusBar", ShowStatusBar);
  ini.WriteInteger(kPrefs, u"RegexOptions", RegexOptions);
  ProxySettings.Save(ini, kProxy);
  ini.WriteInteger(kHighlightColors, kPreset, HighlightColorsPreset);
  if (highlight_custom_) highlight_custom_->SaveToIni(ini, kHighlightColors);
}

}  // namespace vtq
