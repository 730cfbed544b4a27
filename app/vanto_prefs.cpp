#include "app/vanto_prefs.h"

#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"

namespace vtq {

namespace {
constexpr char16_t kPrefs[] = u"Prefs";
constexpr char16_t kProxy[] = u"Proxy";
}  // namespace

TVantoriquePrefs::TVantoriquePrefs()
    : TextLayouts(std::make_unique<TTextLayoutConfigList>()), Carets(std::make_unique<TCaretConfigList>()) {}

TVantoriquePrefs::~TVantoriquePrefs() = default;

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
}

void TVantoriquePrefs::ApplyToTestEditor(TKVCustomEditorControl& Control) const {
  if (TestTextLayout >= 0 && TestTextLayout < TextLayouts->Count())
    TextLayouts->GetLayouts(TestTextLayout)->Apply(Control, Carets.get());
  // The highlight colours join here once the settings hold the schemes.
  Control.SetShowSpaces(TestShowSpaces);
  Control.SetShowLineBreaks(TestShowLineBreaks ? lbsAlways : lbsSelect);
  Control.SetWordWrap(TestWrap ? -1 : 0);
  Control.SetScrollBars(TestWrap ? ssVertical : ssBoth);
  Control.Wheel = TestWheelZoom ? wheelZoom : wheelScroll;
  Control.SetTextBoundsMargin(!TestLineNumbers);
  Control.SetNumberLines(TestLineNumbers ? numParas : numNone);
  Control.SetTabSize(TestTabSize);
  Control.viewport()->update();
}

}  // namespace vtq
