#include "app/vanto_prefs.h"


namespace vtq {

namespace {
constexpr char16_t kPrefs[] = u"Prefs";
constexpr char16_t kProxy[] = u"Proxy";
}  // namespace

void TVantoriquePrefs::SetDefaults() {
  TBrontavelBasePrefs::SetDefaults();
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
}

}  // namespace vtq
