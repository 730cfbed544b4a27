#include "app/vanto_prefs.h"

#include <type_traits>

#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"
#include "editor/core/editor_view_qt.h"
#include "panels/test_colors.h"
#include "syntax/syntax_regex_colors.h"

namespace vtq {

namespace {
constexpr char16_t kPrefs[] = u"Prefs";
constexpr char16_t kProxy[] = u"Proxy";
constexpr char16_t kRegexColors[] = u"RegexColors";
constexpr char16_t kHighlightColors[] = u"HighlightColors";
constexpr char16_t kPreset[] = u"Preset";

// Every scheme of the preferences shows page breaks, line breaks and
// whitespace, and brackets.
// Regex schemes get their list separator first.
template <class TScheme>
std::unique_ptr<TScheme> NewPrefsScheme() {
  auto Scheme = std::make_unique<TScheme>();
  if constexpr (std::is_base_of_v<TSyntaxColorsRegex, TScheme>) Scheme->AddListSeparatorColor();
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

TVantoriquePrefs::TVantoriquePrefs()
    : TextLayouts(std::make_unique<TTextLayoutConfigList>()), Carets(std::make_unique<TCaretConfigList>()) {}

TVantoriquePrefs::~TVantoriquePrefs() = default;

const TSyntaxColors& TVantoriquePrefs::GetRegexColors() const {
  switch (RegexColorsPreset) {
    case 0: return SharedPreset<TSyntaxColorsRegex>();
    case 1: return SharedPreset<TSyntaxColorsRegExWOB>();
    case 2: return SharedPreset<TSyntaxColorsRegExNone>();
    default: break;
  }
  if (regex_custom_) return *regex_custom_;
  return SharedPreset<TSyntaxColorsRegex>();
}

const TSyntaxColors& TVantoriquePrefs::GetHighlightColors() const {
  switch (HighlightColorsPreset) {
    case 0: return SharedPreset<TSyntaxColorsVantorique>();
    case 1: return SharedPreset<TSyntaxColorsVantoriqueWOB>();
    default: break;
  }
  if (highlight_custom_) return *highlight_custom_;
  return SharedPreset<TSyntaxColorsVantorique>();
}

// The regex layout and view options come with their own settings; for now
// a regex editor takes the regex colours only.
void TVantoriquePrefs::ApplyToRegexEditor(TKVEditorBaseView& View) const {
  GetRegexColors().ApplyToView(View);
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToTestEditor(TKVEditorBaseView& View) const {
  if (TestTextLayout >= 0 && TestTextLayout < TextLayouts->Count())
    TextLayouts->GetLayouts(TestTextLayout)->Apply(View, Carets.get());
  GetHighlightColors().ApplyToView(View);
  if (auto* Control = dynamic_cast<TKVCustomEditorControl*>(&View)) {
    Control->SetShowSpaces(TestShowSpaces);
    Control->SetShowLineBreaks(TestShowLineBreaks ? lbsAlways : lbsSelect);
    Control->SetWordWrap(TestWrap ? -1 : 0);
    Control->SetScrollBars(TestWrap ? ssVertical : ssBoth);
    Control->Wheel = TestWheelZoom ? wheelZoom : wheelScroll;
    Control->SetTextBoundsMargin(!TestLineNumbers);
    Control->SetNumberLines(TestLineNumbers ? numParas : numNone);
    Control->SetTabSize(TestTabSize);
  }
  View.viewport()->update();
}

// The result view's layout and view options come with its own settings;
// for now it takes the highlight colours only.
void TVantoriquePrefs::ApplyToTestResults(TKVEditorBaseView& View) const {
  GetHighlightColors().ApplyToView(View);
  View.viewport()->update();
}

void TVantoriquePrefs::SetDefaults() {
  TBrontavelBasePrefs::SetDefaults();
  TestShowSpaces = false;
  TestShowLineBreaks = true;
  TestLineNumbers = false;
  TestWrap = false;
  TestWheelZoom = false;
  TestTabSize = 8;
  Carets->Clear();
  Carets->AddDefaults();
  TextLayouts->Clear();
  TextLayouts->AddDefaults(TestTextLayout, TestTextLayoutToggleRTL, true);
  PreserveDocking = true;
  PreserveTest = true;
  PreserveRegex = true;
  PreserveHistory = true;
  ShowStatusBar = true;
  RegexOptions = roChangeableAsLists;
  RegexColorsPreset = 0;
  if (!regex_custom_) regex_custom_ = NewPrefsScheme<TSyntaxColorsRegex>();
  regex_custom_->ResetToDefaults();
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
  TextLayouts->LoadFromIni(ini, kPrefs, u"");
  Carets->LoadFromIni(ini, kPrefs, u"");
  TestShowSpaces = ini.ReadBool(kPrefs, u"TestShowSpaces", TestShowSpaces);
  TestShowLineBreaks = ini.ReadBool(kPrefs, u"TestShowLineBreaks", TestShowLineBreaks);
  TestLineNumbers = ini.ReadBool(kPrefs, u"TestLineNumbers", TestLineNumbers);
  TestWrap = ini.ReadBool(kPrefs, u"TestWrap", TestWrap);
  TestWheelZoom = ini.ReadBool(kPrefs, u"TestWheelZoom", TestWheelZoom);
  const int32_t count = TextLayouts->Count();
  const int32_t layout = ini.ReadInteger(kPrefs, u"TestTextLayout", TestTextLayout);
  TestTextLayout = layout >= 0 && layout < count ? layout : 0;
  const int32_t toggle = ini.ReadInteger(kPrefs, u"TestTextLayoutToggleRTL", -1);
  TestTextLayoutToggleRTL = toggle >= -1 && toggle < count ? toggle : -1;
  const int32_t tabs = ini.ReadInteger(kPrefs, u"TestTabSize", TestTabSize);
  TestTabSize = tabs >= 2 && tabs <= 20 ? tabs : 8;
  RegexColorsPreset = ini.ReadInteger(kRegexColors, kPreset, RegexColorsPreset);
  if (regex_custom_) regex_custom_->LoadFromIni(ini, kRegexColors);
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
  TextLayouts->SaveToIni(ini, kPrefs, u"");
  Carets->SaveToIni(ini, kPrefs, u"");
  ini.WriteBool(kPrefs, u"TestShowSpaces", TestShowSpaces);
  ini.WriteBool(kPrefs, u"TestShowLineBreaks", TestShowLineBreaks);
  ini.WriteBool(kPrefs, u"TestLineNumbers", TestLineNumbers);
  ini.WriteBool(kPrefs, u"TestWrap", TestWrap);
  ini.WriteBool(kPrefs, u"TestWheelZoom", TestWheelZoom);
  ini.WriteInteger(kPrefs, u"TestTextLayout", TestTextLayout);
  ini.WriteInteger(kPrefs, u"TestTextLayoutToggleRTL", TestTextLayoutToggleRTL);
  ini.WriteInteger(kPrefs, u"TestTabSize", TestTabSize);
  ini.WriteInteger(kRegexColors, kPreset, RegexColorsPreset);
  if (regex_custom_) regex_custom_->SaveToIni(ini, kRegexColors);
  ini.WriteInteger(kHighlightColors, kPreset, HighlightColorsPreset);
  if (highlight_custom_) highlight_custom_->SaveToIni(ini, kHighlightColors);
}

}  // namespace vtq
