#pragma once
// TVantoriquePrefs: the program's settings object. It adds to the base
// settings the switches of the main window and its data module (section
// [Prefs]) and the proxy settings of the forum client (section [Proxy]).
// The main window creates it, sets its defaults and loads it once; the
// preferences dialog writes it.
#include <cstdint>
#include <memory>

#include "forum/net/proxy_settings.h"
#include "settings/prefs_base.h"

namespace vtq {

class TCaretConfigList;
class TKVEditorBaseView;
class TSyntaxColors;
class TSyntaxColorsRegex;
class TSyntaxColorsVantorique;
class TTextLayoutConfigList;

class TVantoriquePrefs : public TBrontavelBasePrefs {
 public:
  TVantoriquePrefs();
  ~TVantoriquePrefs() override;

  // How the regex options are shown (RegexOptions).
  static constexpr int32_t roAllAsLists = 0;
  static constexpr int32_t roChangeableAsLists = 1;
  static constexpr int32_t roChangeableAsToggles = 2;

  std::u16string ClassName() const override { return u"TVantoriquePrefs"; }

  // Keep the tool-bar and docking arrangements between runs.
  bool PreserveDocking = true;
  // Keep the test subject and the test settings.
  bool PreserveTest = true;
  // Keep the current regex, or the whole history of regexes.
  bool PreserveRegex = true;
  bool PreserveHistory = true;
  bool ShowStatusBar = true;
  int32_t RegexOptions = roChangeableAsLists;
  TProxySettings ProxySettings;
  // The colours of the regex colourers (section [RegexColors]): preset 0
  // the default scheme, 1 white on black, 2 no colours, any other number the
  // custom scheme this object keeps.
  int32_t RegexColorsPreset = 0;
  // The colours of the highlighted matches (section [HighlightColors]):
  // preset 0 the default scheme, 1 white on black, any other number the
  // custom scheme this object keeps.
  int32_t HighlightColorsPreset = 0;

  // The named text layouts and text cursors (held apart: their headers'
  // geometry types clash with the form placement's), and what the test
  // editors (the test subject and its kin) take of them.
  const std::unique_ptr<TTextLayoutConfigList> TextLayouts;
  const std::unique_ptr<TCaretConfigList> Carets;
  bool TestShowSpaces = false;
  bool TestShowLineBreaks = true;
  bool TestLineNumbers = false;
  bool TestWrap = false;
  bool TestWheelZoom = false;
  int32_t TestTextLayout = 0;
  int32_t TestTextLayoutToggleRTL = -1;
  int32_t TestTabSize = 8;

  void SetDefaults();
  void Load() override;
  void Save() override;
  // The scheme the preset chooses; the caller does not own it.
  const TSyntaxColors& GetRegexColors() const;
  TSyntaxColorsRegex& CustomRegexColors() { return *regex_custom_; }
  const TSyntaxColors& GetHighlightColors() const;
  TSyntaxColorsVantorique& CustomHighlightColors() { return *highlight_custom_; }
  // A regex editor (the regex and replacement boxes, the conversion boxes)
  // takes the regex colours; repainted.
  void ApplyToRegexEditor(TKVEditorBaseView& View) const;
  // An editor of test data (the test subject, the encoding dialog's
  // previews) takes the Test layout with its caret, the highlight colours
  // and, when it is an editor component, the Test view options; repainted.
  void ApplyToTestEditor(TKVEditorBaseView& View) const;
  // The test result view: the highlight colours (plain and selected text).
  void ApplyToTestResults(TKVEditorBaseView& View) const;

 private:
  std::unique_ptr<TSyntaxColorsRegex> regex_custom_;
  std::unique_ptr<TSyntaxColorsVantorique> highlight_custom_;
};

}  // namespace vtq
