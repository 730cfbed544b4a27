/*
 * Holds the program's settings in memory, moves them to and from an INI file, and pushes them onto
 * editor views. SetDefaults must run before Load: it creates the custom colour schemes and the
 * file masks that Load fills, and Load keeps the current value where a key is missing. Layout
 * settings are indexes into one shared list, so they are checked against its length on loading,
 * after editing and again when applied. The Apply methods combine a layout, a colour scheme picked
 * by preset number and the view switches, then ask for a repaint. Assign copies one settings
 * object into another.
 */
#include "app/vanto_prefs.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <type_traits>

#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"
#include "panels/test_colors.h"
#include "panels/test_result_pane_qt.h"
#include "syntax/syntax_parser.h"
#include "syntax/syntax_regex_colors.h"

namespace vtq {

// Empty until the program sets it, and shared by all settings objects because it is static.
// EditTextLayouts tests it before the call, since calling an empty std::function throws.
std::function<bool(TTextLayoutConfigList&, TCaretConfigList&, int32_t&, int32_t&)>
    TVantoriquePrefs::TextLayoutEditor;

namespace {
// Section names used by both Load and Save. Changing one makes settings already stored under the
// old name unreachable.
constexpr char16_t kPrefs[] = u"Prefs";
constexpr char16_t kProxy[] = u"Proxy";
constexpr char16_t kRegexColors[] = u"RegexColors";
constexpr char16_t kHighlightColors[] = u"HighlightColors";
constexpr char16_t kSyntaxColors[] = u"SyntaxColors";
constexpr char16_t kGREPColors[] = u"GREPColors";
// The key of the preset number, stored in each of the four colour sections beside the custom
// scheme's own colours.
constexpr char16_t kPreset[] = u"Preset";

// Every scheme of the preferences shows page breaks, line breaks and
// whitespace, and brackets.
// Regex schemes get their list separator first.
template <class TScheme>
std::unique_ptr<TScheme> NewPrefsScheme() {
  auto Scheme = std::make_unique<TScheme>();
  // Decided at compile time, so a scheme class that does not derive from TSyntaxColorsRegex need
  // not have AddListSeparatorColor at all.
  if constexpr (std::is_base_of_v<TSyntaxColorsRegex, TScheme>) Scheme->AddListSeparatorColor();
  Scheme->AddEditorColorsAndBrackets(false, false, true, true);
  return Scheme;
}

// The preset schemes are shared by every settings object.
template <class TScheme>
const TSyntaxColors& SharedPreset() {
  // One static object per scheme type, built on first use and kept until the program ends.
  // References handed out by the colour getters therefore outlive the settings object they were
  // asked from.
  static const std::unique_ptr<TScheme> Scheme = NewPrefsScheme<TScheme>();
  return *Scheme;
}

// Creates the scheme on the first call and afterwards resets it in place, so a reference taken
// from a Custom...Colors method stays valid when the defaults are set again.
template <class TScheme>
void ResetScheme(std::unique_ptr<TScheme>& Scheme) {
  if (!Scheme) Scheme = NewPrefsScheme<TScheme>();
  Scheme->ResetToDefaults();
}

// A tab size outside 2-20 is the default.
int32_t TabSizeOr(int32_t Value, int32_t Default) { return Value >= 2 && Value <= 20 ? Value : Default; }

// The view options the Test, Use and GREP keys set on an editor component.
void SetWrap(TKVCustomEditorControl& Control, bool Wrap) {
  // Word wrap is given as -1 for on and 0 for off. The scroll bars change with it: wrapped text
  // gets the vertical one alone. The results views repeat this pairing themselves, because their
  // wrap setting goes to a separate text editor object.
  Control.SetWordWrap(Wrap ? -1 : 0);
  Control.SetScrollBars(Wrap ? ssVertical : ssBoth);
}

// A switch that is off maps to lbsSelect. The regex, test and GREP views share this mapping, so
// they react alike to their line-break switches.
TKVEditorLineBreakShow LineBreakShow(bool Shown) { return Shown ? lbsAlways : lbsSelect; }
TKVEditorWheel WheelMode(bool Zoom) { return Zoom ? wheelZoom : wheelScroll; }
}  // namespace

// Works in floating point and rounds once at the end. 10 points at 96 dpi is 13.33 and gives 13;
// at 108 dpi, 9 points is 13.5 and gives 14, while 11 points is 16.5 and gives 16. A size of zero
// gives 0, so the caller in this file raises the result to at least 1.
int32_t FontPixelHeight(int32_t Size, int32_t Dpi) {
  // nearbyint follows the thread's current rounding mode. The mode is set for this one calculation
  // and put back afterwards, so the result does not depend on the caller's mode and the caller's
  // mode is not changed.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double pixels = std::nearbyint(Size * static_cast<double>(Dpi) / 72.0);
  std::fesetround(saved);
  return static_cast<int32_t>(pixels);
}

// Creates just the two lists. The custom schemes and the hide masks stay null until SetDefaults,
// and the accessors that return them by reference dereference them unchecked, as do Load and Save.
TVantoriquePrefs::TVantoriquePrefs()
    : TextLayouts(std::make_unique<TTextLayoutConfigList>()), Carets(std::make_unique<TCaretConfigList>()) {}

// Defined here because the header only forward-declares the list and scheme classes, and
// unique_ptr needs the complete types to delete them.
TVantoriquePrefs::~TVantoriquePrefs() = default;

// --- Colour choices ---

const TSyntaxColors& TVantoriquePrefs::GetRegexColors() const {
  // Presets 0 to 2 are built in. Any other number, 3 as well as a stray 17 from the settings file,
  // picks the custom scheme, and before SetDefaults has created that one, the scheme of preset 0
  // is the answer.
  switch (RegexColorsPreset) {
    case 0: return SharedPreset<TSyntaxColorsRegex>();
    case 1: return SharedPreset<TSyntaxColorsRegExWOB>();
    case 2: return SharedPreset<TSyntaxColorsRegExNone>();
    default: break;
  }
  if (regex_custom_) return *regex_custom_;
  return SharedPreset<TSyntaxColorsRegex>();
}

// Two built-in presets here, so 2 and any other number mean the custom scheme, with preset 0 as
// the fallback when there is none.
const TSyntaxColors& TVantoriquePrefs::GetHighlightColors() const {
  switch (HighlightColorsPreset) {
    case 0: return SharedPreset<TSyntaxColorsVantorique>();
    case 1: return SharedPreset<TSyntaxColorsVantoriqueWOB>();
    default: break;
  }
  if (highlight_custom_) return *highlight_custom_;
  return SharedPreset<TSyntaxColorsVantorique>();
}

// Six built-in presets, 0 to 5. Adding one means moving kSyntaxCustomPreset, and a 6 already
// stored would then select the new preset instead of the user's scheme.
const TSyntaxColors& TVantoriquePrefs::GetSyntaxColors() const {
  switch (SyntaxColorsPreset) {
    case 0: return SharedPreset<TSyntaxColors>();
    case 1: return SharedPreset<TSyntaxColorsWOB>();
    case 2: return SharedPreset<TSyntaxColorsClassic>();
    case 3: return SharedPreset<TSyntaxColorsEmbarcadero>();
    case 4: return SharedPreset<TSyntaxColorsBorland>();
    case 5: return SharedPreset<TSyntaxColorsVisualStudio>();
    default: break;
  }
  if (syntax_custom_) return *syntax_custom_;
  return SharedPreset<TSyntaxColors>();
}

// Presets 0 and 1 are built in; the custom scheme and the fallback work as in the highlight
// colours.
const TSyntaxColors& TVantoriquePrefs::GetGREPColors() const {
  switch (GREPColorsPreset) {
    case 0: return SharedPreset<TSyntaxColorsBrontavel>();
    case 1: return SharedPreset<TSyntaxColorsBrontavelWOB>();
    default: break;
  }
  if (grep_custom_) return *grep_custom_;
  return SharedPreset<TSyntaxColorsBrontavel>();
}

// --- Defaults, loading, saving, copying ---

void TVantoriquePrefs::SetDefaults() {
  // These values repeat the member initialisers in the header, so a changed default has to be
  // changed in both places.
  RegexShowSpaces = true;
  RegexShowLineBreaks = true;
  RegexWrap = true;
  TestShowSpaces = false;
  TestShowLineBreaks = true;
  TestLineNumbers = false;
  TestWrap = false;
  TestWheelZoom = false;
  UseShowSpaces = false;
  UseSpaces = false;
  UseLineNumbers = false;
  UseWheelZoom = false;
  GREPShowSpaces = false;
  GREPShowLineBreaks = false;
  GREPWrap = false;
  GREPWheelZoom = false;
  TestTabSize = 8;
  UseTabSize = 4;
  // Set once on a new object: the lists start again from the built-in entries.
  Carets->Clear();
  // Cleared first, because the defaults are added to what the list holds: a second call would
  // otherwise leave duplicates.
  Carets->AddDefaults();
  TextLayouts->Clear();
  TextLayouts->AddDefaults(TestTextLayout, TestTextLayoutToggleRTL, true);
  // Layout 1 is the one the Convert and Forum editors start with. The count check keeps a shorter
  // built-in list from being indexed past its end.
  if (TextLayouts->Count() > 1) TextLayouts->GetLayouts(1)->FontName = u"Tahoma";
  // 1 and 5 are positions in the built-in list, so they depend on the order in which AddDefaults
  // adds the layouts.
  ConvertTextLayout = 1;
  ConvertTextLayoutToggleRTL = 5;
  // Copies the Test pair after AddDefaults, which is handed that pair, has run; keep this order.
  RegexTextLayout = TestTextLayout;
  RegexTextLayoutToggleRTL = TestTextLayoutToggleRTL;
  ForumTextLayout = 1;
  ForumTextLayoutToggleRTL = 5;
  RegexOptions = roChangeableAsLists;
  PreserveRegex = true;
  PreserveHistory = true;
  PreserveTest = true;
  PreserveGREP = true;
  PreserveDocking = true;
  ShowStatusBar = true;
  TBrontavelBasePrefs::SetDefaults();
  // Replaces the object instead of resetting it, so a reference taken earlier from HideFormats()
  // is no longer valid after this.
  hide_formats_ = TConfigHideFormats::CreateDefault();
  RegexColorsPreset = 0;
  // The custom scheme is made ready even though preset 0 is selected: Load and Save use it
  // whatever the preset is.
  ResetScheme(regex_custom_);
  HighlightColorsPreset = 0;
  ResetScheme(highlight_custom_);
  SyntaxColorsPreset = 0;
  ResetScheme(syntax_custom_);
  GREPColorsPreset = 0;
  ResetScheme(grep_custom_);
}

// A layout index out of the list is OutOfRange; a partner out of the list, or
// missing, is -1.
void TVantoriquePrefs::LoadLayoutPair(const TMemIniFile& Ini, std::u16string_view Name, int32_t& Layout,
                                      int32_t& ToggleRTL, int32_t OutOfRange) {
  // The count is that of the list as loaded, so Load must read TextLayouts before it reads any
  // pair.
  const int32_t count = TextLayouts->Count();
  const std::u16string key(Name);
  // A missing key leaves the current index, which then goes through the same range check as a
  // stored one. With 6 layouts, a stored 5 is kept, while 6 or -1 becomes OutOfRange.
  const int32_t layout = Ini.ReadInteger(kPrefs, key, Layout);
  Layout = layout >= 0 && layout < count ? layout : OutOfRange;
  // Here a missing key means no partner, not the current value: a Convert pair of 1 and 5 becomes
  // 1 and -1 when its ToggleRTL key is absent.
  const int32_t toggle = Ini.ReadInteger(kPrefs, key + u"ToggleRTL", -1);
  ToggleRTL = toggle >= -1 && toggle < count ? toggle : -1;
}

// Builds the same two key names as LoadLayoutPair; the suffix must stay the same in both. Indexes
// are written unchecked, as the check is made on loading.
void TVantoriquePrefs::SaveLayoutPair(TMemIniFile& Ini, std::u16string_view Name, int32_t Layout,
                                      int32_t ToggleRTL) const {
  const std::u16string key(Name);
  Ini.WriteInteger(kPrefs, key, Layout);
  Ini.WriteInteger(kPrefs, key + u"ToggleRTL", ToggleRTL);
}

// Kept whole: one line per key, in the file's order.
void TVantoriquePrefs::Load() {
  TBrontavelBasePrefs::Load();
  TMemIniFile& ini = IniFile();
  // Asks for the section, not the file, so a settings file that holds just other sections still
  // counts as a first run.
  FirstRun = !ini.SectionExists(kPrefs);
  // The layouts come before the pairs below, which are checked against the length of this list.
  TextLayouts->LoadFromIni(ini, kPrefs, u"");
  Carets->LoadFromIni(ini, kPrefs, u"");
  ProxySettings.Load(ini, kProxy);
  // From here on the current value is passed as the default, so a key that is absent leaves its
  // setting alone. Loading a text with a few keys changes little more than those.
  RegexShowSpaces = ini.ReadBool(kPrefs, u"RegexShowSpaces", RegexShowSpaces);
  RegexShowLineBreaks = ini.ReadBool(kPrefs, u"RegexShowLineBreaks", RegexShowLineBreaks);
  RegexWrap = ini.ReadBool(kPrefs, u"RegexWrap", RegexWrap);
  TestShowSpaces = ini.ReadBool(kPrefs, u"TestShowSpaces", TestShowSpaces);
  TestShowLineBreaks = ini.ReadBool(kPrefs, u"TestShowLineBreaks", TestShowLineBreaks);
  TestLineNumbers = ini.ReadBool(kPrefs, u"TestLineNumbers", TestLineNumbers);
  TestWrap = ini.ReadBool(kPrefs, u"TestWrap", TestWrap);
  TestWheelZoom = ini.ReadBool(kPrefs, u"TestWheelZoom", TestWheelZoom);
  UseShowSpaces = ini.ReadBool(kPrefs, u"UseShowSpaces", UseShowSpaces);
  UseSpaces = ini.ReadBool(kPrefs, u"UseSpaces", UseSpaces);
  UseLineNumbers = ini.ReadBool(kPrefs, u"UseLineNumbers", UseLineNumbers);
  UseWheelZoom = ini.ReadBool(kPrefs, u"UseWheelZoom", UseWheelZoom);
  GREPShowSpaces = ini.ReadBool(kPrefs, u"GREPShowSpaces", GREPShowSpaces);
  GREPShowLineBreaks = ini.ReadBool(kPrefs, u"GREPShowLineBreaks", GREPShowLineBreaks);
  GREPWrap = ini.ReadBool(kPrefs, u"GREPWrap", GREPWrap);
  GREPWheelZoom = ini.ReadBool(kPrefs, u"GREPWheelZoom", GREPWheelZoom);
  // The last argument is the layout used when the index is out of the list: 0 for the regex and
  // test editors, 1 for the Convert and Forum ones, as in SetDefaults.
  LoadLayoutPair(ini, u"RegexTextLayout", RegexTextLayout, RegexTextLayoutToggleRTL, 0);
  LoadLayoutPair(ini, u"ConvertTextLayout", ConvertTextLayout, ConvertTextLayoutToggleRTL, 1);
  LoadLayoutPair(ini, u"TestTextLayout", TestTextLayout, TestTextLayoutToggleRTL, 0);
  LoadLayoutPair(ini, u"ForumTextLayout", ForumTextLayout, ForumTextLayoutToggleRTL, 1);
  // A stored 1 or 25 becomes 8, while 2 and 20 are kept. The fallback is the fixed default, not
  // the value held before loading.
  TestTabSize = TabSizeOr(ini.ReadInteger(kPrefs, u"TestTabSize", TestTabSize), 8);
  UseTabSize = TabSizeOr(ini.ReadInteger(kPrefs, u"UseTabSize", UseTabSize), 4);
  // The option bar shows the three modes it knows; any other number stored
  // is the default mode.
  const int32_t options = ini.ReadInteger(kPrefs, u"RegexOptions", RegexOptions) & 0xFF;
  RegexOptions = options >= roAllAsLists && options <= roChangeableAsToggles ? options : roChangeableAsLists;
  PreserveRegex = ini.ReadBool(kPrefs, u"PreserveRegex", PreserveRegex);
  PreserveHistory = ini.ReadBool(kPrefs, u"PreserveHistory", PreserveHistory);
  PreserveTest = ini.ReadBool(kPrefs, u"PreserveTest", PreserveTest);
  PreserveGREP = ini.ReadBool(kPrefs, u"PreserveGREP", PreserveGREP);
  PreserveDocking = ini.ReadBool(kPrefs, u"PreserveDocking", PreserveDocking);
  ShowStatusBar = ini.ReadBool(kPrefs, u"ShowStatusBar", ShowStatusBar);
  TConfigHideFormats& hide = *hide_formats_;
  // The file stores whether such files are shown, the object whether they are hidden. Both the
  // default and the answer are negated, so a missing key still leaves the setting as it was.
  hide.HideHidden = !ini.ReadBool(kPrefs, u"HiddenFiles", !hide.HideHidden);
  hide.HideSystem = !ini.ReadBool(kPrefs, u"SystemFiles", !hide.HideSystem);
  hide.RegexMasks = ini.ReadBool(kPrefs, u"PermanentExclusionRegex", hide.RegexMasks);
  hide.FileMasks = ini.ReadString(kPrefs, u"PermanentExclusionFiles", hide.FileMasks);
  hide.FolderMasks = ini.ReadString(kPrefs, u"PermanentExclusionFolders", hide.FolderMasks);
  // The preset number is taken unchecked, since the getters treat an unknown number as the custom
  // scheme. The custom colours are loaded under any preset, so they are there when the user
  // switches to them.
  RegexColorsPreset = ini.ReadInteger(kRegexColors, kPreset, RegexColorsPreset);
  regex_custom_->LoadFromIni(ini, kRegexColors);
  HighlightColorsPreset = ini.ReadInteger(kHighlightColors, kPreset, HighlightColorsPreset);
  highlight_custom_->LoadFromIni(ini, kHighlightColors);
  SyntaxColorsPreset = ini.ReadInteger(kSyntaxColors, kPreset, SyntaxColorsPreset);
  syntax_custom_->LoadFromIni(ini, kSyntaxColors);
  GREPColorsPreset = ini.ReadInteger(kGREPColors, kPreset, GREPColorsPreset);
  grep_custom_->LoadFromIni(ini, kGREPColors);
}

// Kept whole: one line per key, in the file's order.
void TVantoriquePrefs::Save() {
  // Writes the same sections and keys that Load reads; a setting added to one method needs its
  // line in the other, and in Assign.
  TBrontavelBasePrefs::Save();
  TMemIniFile& ini = IniFile();
  TextLayouts->SaveToIni(ini, kPrefs, u"");
  Carets->SaveToIni(ini, kPrefs, u"");
  ProxySettings.Save(ini, kProxy);
  ini.WriteBool(kPrefs, u"RegexShowSpaces", RegexShowSpaces);
  ini.WriteBool(kPrefs, u"RegexShowLineBreaks", RegexShowLineBreaks);
  ini.WriteBool(kPrefs, u"RegexWrap", RegexWrap);
  ini.WriteBool(kPrefs, u"TestShowSpaces", TestShowSpaces);
  ini.WriteBool(kPrefs, u"TestShowLineBreaks", TestShowLineBreaks);
  ini.WriteBool(kPrefs, u"TestLineNumbers", TestLineNumbers);
  ini.WriteBool(kPrefs, u"TestWrap", TestWrap);
  ini.WriteBool(kPrefs, u"TestWheelZoom", TestWheelZoom);
  ini.WriteBool(kPrefs, u"UseShowSpaces", UseShowSpaces);
  ini.WriteBool(kPrefs, u"UseSpaces", UseSpaces);
  ini.WriteBool(kPrefs, u"UseLineNumbers", UseLineNumbers);
  ini.WriteBool(kPrefs, u"UseWheelZoom", UseWheelZoom);
  ini.WriteBool(kPrefs, u"GREPShowSpaces", GREPShowSpaces);
  ini.WriteBool(kPrefs, u"GREPShowLineBreaks", GREPShowLineBreaks);
  ini.WriteBool(kPrefs, u"GREPWrap", GREPWrap);
  ini.WriteBool(kPrefs, u"GREPWheelZoom", GREPWheelZoom);
  SaveLayoutPair(ini, u"RegexTextLayout", RegexTextLayout, RegexTextLayoutToggleRTL);
  SaveLayoutPair(ini, u"ConvertTextLayout", ConvertTextLayout, ConvertTextLayoutToggleRTL);
  SaveLayoutPair(ini, u"TestTextLayout", TestTextLayout, TestTextLayoutToggleRTL);
  SaveLayoutPair(ini, u"ForumTextLayout", ForumTextLayout, ForumTextLayoutToggleRTL);
  ini.WriteInteger(kPrefs, u"TestTabSize", TestTabSize);
  ini.WriteInteger(kPrefs, u"UseTabSize", UseTabSize);
  ini.WriteInteger(kPrefs, u"RegexOptions", RegexOptions & 0xFF);
  ini.WriteBool(kPrefs, u"PreserveRegex", PreserveRegex);
  ini.WriteBool(kPrefs, u"PreserveHistory", PreserveHistory);
  ini.WriteBool(kPrefs, u"PreserveTest", PreserveTest);
  ini.WriteBool(kPrefs, u"PreserveGREP", PreserveGREP);
  ini.WriteBool(kPrefs, u"PreserveDocking", PreserveDocking);
  ini.WriteBool(kPrefs, u"ShowStatusBar", ShowStatusBar);
  const TConfigHideFormats& hide = *hide_formats_;
  // Negated, to match the reading in Load: HideHidden true is written as HiddenFiles false.
  ini.WriteBool(kPrefs, u"HiddenFiles", !hide.HideHidden);
  ini.WriteBool(kPrefs, u"SystemFiles", !hide.HideSystem);
  ini.WriteBool(kPrefs, u"PermanentExclusionRegex", hide.RegexMasks);
  ini.WriteString(kPrefs, u"PermanentExclusionFiles", hide.FileMasks);
  ini.WriteString(kPrefs, u"PermanentExclusionFolders", hide.FolderMasks);
  ini.WriteInteger(kRegexColors, kPreset, RegexColorsPreset);
  // Saved whatever preset is selected, so choosing a built-in preset does not lose the user's own
  // colours.
  regex_custom_->SaveToIni(ini, kRegexColors);
  ini.WriteInteger(kHighlightColors, kPreset, HighlightColorsPreset);
  highlight_custom_->SaveToIni(ini, kHighlightColors);
  ini.WriteInteger(kSyntaxColors, kPreset, SyntaxColorsPreset);
  syntax_custom_->SaveToIni(ini, kSyntaxColors);
  ini.WriteInteger(kGREPColors, kPreset, GREPColorsPreset);
  grep_custom_->SaveToIni(ini, kGREPColors);
}

// Kept whole: one line per setting, in declaration order.
void TVantoriquePrefs::Assign(const TVantoriquePrefs& Other) {
  // Keeps the lists from being copied onto themselves.
  if (&Other == this) return;
  // The list pointers are const, so the contents are copied and the two objects never share a
  // list. A dialog can thus edit its working copy without touching the original.
  TextLayouts->CopyFrom(*Other.TextLayouts);
  Carets->CopyFrom(*Other.Carets);
  RegexShowSpaces = Other.RegexShowSpaces;
  RegexShowLineBreaks = Other.RegexShowLineBreaks;
  RegexWrap = Other.RegexWrap;
  TestShowSpaces = Other.TestShowSpaces;
  TestShowLineBreaks = Other.TestShowLineBreaks;
  TestLineNumbers = Other.TestLineNumbers;
  TestWrap = Other.TestWrap;
  TestWheelZoom = Other.TestWheelZoom;
  UseShowSpaces = Other.UseShowSpaces;
  UseSpaces = Other.UseSpaces;
  UseLineNumbers = Other.UseLineNumbers;
  UseWheelZoom = Other.UseWheelZoom;
  GREPShowSpaces = Other.GREPShowSpaces;
  GREPShowLineBreaks = Other.GREPShowLineBreaks;
  GREPWrap = Other.GREPWrap;
  GREPWheelZoom = Other.GREPWheelZoom;
  // The indexes are copied without a range check; they fit because the layout list they point into
  // was copied above.
  RegexTextLayout = Other.RegexTextLayout;
  RegexTextLayoutToggleRTL = Other.RegexTextLayoutToggleRTL;
  ConvertTextLayout = Other.ConvertTextLayout;
  ConvertTextLayoutToggleRTL = Other.ConvertTextLayoutToggleRTL;
  TestTextLayout = Other.TestTextLayout;
  TestTextLayoutToggleRTL = Other.TestTextLayoutToggleRTL;
  ForumTextLayout = Other.ForumTextLayout;
  ForumTextLayoutToggleRTL = Other.ForumTextLayoutToggleRTL;
  TestTabSize = Other.TestTabSize;
  UseTabSize = Other.UseTabSize;
  AssignBase(Other);
  RegexOptions = Other.RegexOptions;
  PreserveRegex = Other.PreserveRegex;
  PreserveHistory = Other.PreserveHistory;
  PreserveTest = Other.PreserveTest;
  PreserveGREP = Other.PreserveGREP;
  PreserveDocking = Other.PreserveDocking;
  ShowStatusBar = Other.ShowStatusBar;
  RegexColorsPreset = Other.RegexColorsPreset;
  HighlightColorsPreset = Other.HighlightColorsPreset;
  SyntaxColorsPreset = Other.SyntaxColorsPreset;
  GREPColorsPreset = Other.GREPColorsPreset;
  // A custom scheme is copied when both objects have one. If this object never had its defaults
  // set, its scheme stays null and the getter falls back to preset 0.
  if (regex_custom_ && Other.regex_custom_) regex_custom_->AssignColors(*Other.regex_custom_);
  if (highlight_custom_ && Other.highlight_custom_) highlight_custom_->AssignColors(*Other.highlight_custom_);
  if (syntax_custom_ && Other.syntax_custom_) syntax_custom_->AssignColors(*Other.syntax_custom_);
  if (grep_custom_ && Other.grep_custom_) grep_custom_->AssignColors(*Other.grep_custom_);
  if (Other.hide_formats_) {
    // Unlike the schemes, the masks are created here when this object has none, so they reach a
    // target without defaults too.
    if (!hide_formats_) hide_formats_ = TConfigHideFormats::CreateDefault();
    hide_formats_->Assign(*Other.hide_formats_);
  }
}

void TVantoriquePrefs::KeepLocalSettings(bool Restore) {
  // Works in two steps: a call with false stores the proxy values in kept_proxy_, and a later call
  // with true puts them back. A restore without a store before it would write whatever kept_proxy_
  // last held.
  TBrontavelBasePrefs::KeepLocalSettings(Restore);
  if (!Restore)
    kept_proxy_ = ProxySettings.Values();
  else
    ProxySettings.SetValues(kept_proxy_);
}

// --- Layouts ---

void TVantoriquePrefs::ReplaceLayoutsPastEnd(int32_t Layout, int32_t ToggleRTL) {
  const int32_t count = TextLayouts->Count();
  // The pairs hold pointers to the members, so the loop changes the settings themselves. A new
  // kind of editor with a layout pair has to be added here.
  for (auto pair : {std::pair{&RegexTextLayout, &RegexTextLayoutToggleRTL},
                    std::pair{&ConvertTextLayout, &ConvertTextLayoutToggleRTL},
                    std::pair{&TestTextLayout, &TestTextLayoutToggleRTL},
                    std::pair{&ForumTextLayout, &ForumTextLayoutToggleRTL}}) {
    // One bad index replaces both. With a list cut to 4 layouts, a pair of 1 and 5 is replaced
    // whole, though 1 still exists. A partner of -1 is below any count and does not trigger this.
    if (*pair.first >= count || *pair.second >= count) {
      *pair.first = Layout;
      *pair.second = ToggleRTL;
    }
  }
}

void TVantoriquePrefs::EditTextLayouts(int32_t& Layout, int32_t& ToggleRTL) {
  if (!TextLayoutEditor) return;
  // The dialog gets this object's own lists and answers through the two references. Its result is
  // not used: the check that follows is needed after a cancel as well as after a change.
  TextLayoutEditor(*TextLayouts, *Carets, Layout, ToggleRTL);
  // Whatever the dialog answered, no pair may point past the list.
  ReplaceLayoutsPastEnd(Layout, ToggleRTL);
}

void TVantoriquePrefs::AssignConvertFont(QFont& Font) const {
  // An index outside the list leaves Font as the caller gave it.
  if (ConvertTextLayout < 0 || ConvertTextLayout >= TextLayouts->Count()) return;
  const TTextLayoutConfig& layout = *TextLayouts->GetLayouts(ConvertTextLayout);
  Font.setFamily(QString::fromStdU16String(layout.FontName));
  // Qt accepts only point sizes above zero, so a layout size of 0 or less becomes 1.
  Font.setPointSize(std::max(1, layout.FontSize));
  Font.setBold((layout.FontStyle & kLayoutBold) != 0);
  Font.setItalic((layout.FontStyle & kLayoutItalic) != 0);
}

void TVantoriquePrefs::ApplyLayout(TKVEditorBaseView& View, int32_t Layout) const {
  // With an index outside the list the view keeps the font and caret it has; the callers still go
  // on to set its colours.
  if (Layout >= 0 && Layout < TextLayouts->Count()) TextLayouts->GetLayouts(Layout)->Apply(View, Carets.get());
}

// --- Applying to editors ---

void TVantoriquePrefs::ApplyToRegexEditor(TKVEditorBaseView& View) const {
  ApplyLayout(View, RegexTextLayout);
  GetRegexColors().ApplyToView(View);
  // The view options exist on the editor control, not on the base view. A view of another class
  // gets the layout and the colours and skips this block.
  if (auto* Control = dynamic_cast<TKVCustomEditorControl*>(&View)) {
    Control->SetShowSpaces(RegexShowSpaces);
    Control->SetShowLineBreaks(LineBreakShow(RegexShowLineBreaks));
    SetWrap(*Control, RegexWrap);
    // The wheel zooms here without a setting, unlike in the test, source-code and GREP editors.
    Control->Wheel = wheelZoom;
  }
  View.viewport()->update();
}

// Sets no view options, even when the view is an editor control, so its wrapping and visible
// spaces stay as they were.
void TVantoriquePrefs::ApplyToRegexViewer(TKVEditorBaseView& View) const {
  ApplyLayout(View, RegexTextLayout);
  GetRegexColors().ApplyToView(View);
  View.viewport()->update();
}

// Has a layout of its own but shares the regex colours, so a change of the regex preset shows here
// too.
void TVantoriquePrefs::ApplyToConvertEditor(TKVEditorBaseView& View) const {
  ApplyLayout(View, ConvertTextLayout);
  GetRegexColors().ApplyToView(View);
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToTestEditor(TKVEditorBaseView& View) const {
  ApplyLayout(View, TestTextLayout);
  GetHighlightColors().ApplyToView(View);
  if (auto* Control = dynamic_cast<TKVCustomEditorControl*>(&View)) {
    Control->SetShowSpaces(TestShowSpaces);
    Control->SetShowLineBreaks(LineBreakShow(TestShowLineBreaks));
    SetWrap(*Control, TestWrap);
    Control->Wheel = WheelMode(TestWheelZoom);
    // The text bounds margin and the line numbers exclude each other: one is switched on exactly
    // when the other is off.
    Control->SetTextBoundsMargin(!TestLineNumbers);
    Control->SetNumberLines(TestLineNumbers ? numParas : numNone);
    Control->SetTabSize(TestTabSize);
  }
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToTestResults(TRegexTestResultEditor& View) const {
  ApplyLayout(View, TestTextLayout);
  GetHighlightColors().ApplyToView(View);
  // The options go to the view's text editor object. When IDE() answers null they are skipped,
  // while the settings of the view itself are still made below.
  if (TKVEditorText* Editor = View.IDE()) {
    Editor->SetShowSpaces(TestShowSpaces);
    Editor->ShowLineBreaks = LineBreakShow(TestShowLineBreaks);
    // Hands the editor's own indent back to it, so that just the wrapping changes.
    Editor->SetWordWrap(TestWrap ? -1 : 0, Editor->WordWrapIndent);
    Editor->SetTabSize(TestTabSize);
    // For a result that is not numbered, the editor's numbering is left as it is, not switched
    // off.
    if (View.LineNumbered) Editor->SetNumberLines(TestLineNumbers ? numParas : numNone);
  }
  View.SetTextBoundsMargin(false);
  // Must agree with the wrapping set on the editor object above, as it is decided by the same
  // switch.
  View.SetScrollBars(TestWrap ? ssVertical : ssBoth);
  View.Wheel = WheelMode(TestWheelZoom);
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToDebugView(TKVEditorBaseView& View, const TSyntaxColors** Colors) const {
  // Sets the font and the caret itself instead of going through ApplyLayout. If the index is
  // outside the list, the view still gets its colours.
  if (TestTextLayout >= 0 && TestTextLayout < TextLayouts->Count()) {
    const TTextLayoutConfig& layout = *TextLayouts->GetLayouts(TestTextLayout);
    // The font change is framed by this call and NotifyFontChanged; keep both around SetViewFont.
    View.NotifyFontChanging();
    // Starts from a copy of the view's font, so properties not set below are carried over.
    QFont font = View.ViewFont();
    font.setFamily(QString::fromStdU16String(layout.FontName));
    font.setBold((layout.FontStyle & kLayoutBold) != 0);
    font.setItalic((layout.FontStyle & kLayoutItalic) != 0);
    if (layout.HasFallbackFonts()) {
      // A layout with fallback fonts is sized in pixels from the view's vertical dpi, the others
      // in points: size 10 at 96 dpi becomes 13 pixels. Both are kept at 1 or more, as Qt
      // requires.
      font.setPixelSize(std::max(1, FontPixelHeight(layout.FontSize, View.logicalDpiY())));
    } else {
      font.setPointSize(std::max(1, layout.FontSize));
    }
    View.SetViewFont(font);
    View.NotifyFontChanged();
    // With an empty caret list the upper bound below would be -1, under the lower bound 0, which
    // std::clamp does not allow.
    if (Carets->Count() > 0) {
      // A caret index outside the list takes the nearest entry: 7 in a list of 3 carets gives
      // caret 2.
      const int32_t caret = std::clamp(layout.CaretInsert, 0, Carets->Count() - 1);
      Carets->GetCarets(caret)->Apply(View);
    }
  }
  const TSyntaxColors& scheme = GetHighlightColors();
  // The caller gets a pointer to a scheme it does not own. After a change of preset it still
  // points to the earlier scheme, until this method is called again.
  if (Colors) *Colors = &scheme;
  scheme.ApplyToView(View);
  View.viewport()->update();
}

// Takes the Test layout, as there is none of its own, with the syntax colours. Word wrap and line
// breaks are not touched.
void TVantoriquePrefs::ApplyToUseEditor(TKVEditorBaseView& View) const {
  ApplyLayout(View, TestTextLayout);
  GetSyntaxColors().ApplyToView(View);
  if (auto* Control = dynamic_cast<TKVCustomEditorControl*>(&View)) {
    Control->SetShowSpaces(UseShowSpaces);
    // Reads the options, changes two of them and writes the set back, so the control's other
    // options survive. Auto-indent is switched on without a setting.
    TKVEditorOptions options = Control->Options();
    options.Include(editAutoIndent);
    if (UseSpaces)
      options.Exclude(editUseTabChars);
    else
      options.Include(editUseTabChars);
    Control->SetOptions(options);
    Control->SetNumberLines(UseLineNumbers ? numParas : numNone);
    Control->Wheel = WheelMode(UseWheelZoom);
    Control->SetTabSize(UseTabSize);
  }
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToForumEditor(TKVCustomEditorControl& View) const {
  ApplyLayout(View, ForumTextLayout);
  const TSyntaxColors& scheme = GetSyntaxColors();
  scheme.ApplyToView(View);
  // The parser is given the same scheme as the view, so the two cannot differ. A view without a
  // parser takes the colours alone.
  if (TSyntaxParser* parser = View.GetSyntaxParser()) parser->ApplyColors(scheme);
  View.viewport()->update();
}

void TVantoriquePrefs::ApplyToGREPEditor(TKVEditorBaseView& View) const {
  ApplyLayout(View, TestTextLayout);
  GetGREPColors().ApplyToView(View);
  if (auto* Control = dynamic_cast<TKVCustomEditorControl*>(&View)) {
    Control->SetShowSpaces(GREPShowSpaces);
    Control->SetShowLineBreaks(LineBreakShow(GREPShowLineBreaks));
    SetWrap(*Control, GREPWrap);
    Control->Wheel = WheelMode(GREPWheelZoom);
    // The tab size is not one of the settings declared in this class; the GREP results view uses
    // the same one, so the sample matches it.
    Control->SetTabSize(ResultsTabSize);
  }
  View.viewport()->update();
}

// View and Editor are passed separately and must belong together: wrapping is set on the editor
// and the matching scroll bars on the view, both from GREPWrap.
void TVantoriquePrefs::ApplyToGREPResults(TKVEditorView& View, TKVEditorText& Editor) const {
  ApplyLayout(View, TestTextLayout);
  GetGREPColors().ApplyToView(View);
  Editor.SetShowSpaces(GREPShowSpaces);
  Editor.ShowLineBreaks = LineBreakShow(GREPShowLineBreaks);
  Editor.SetWordWrap(GREPWrap ? -1 : 0, Editor.WordWrapIndent);
  Editor.SetTabSize(ResultsTabSize);
  View.SetScrollBars(GREPWrap ? ssVertical : ssBoth);
  View.Wheel = WheelMode(GREPWheelZoom);
  View.viewport()->update();
}

}  // namespace vtq
