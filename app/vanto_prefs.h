#pragma once
// TVantoriquePrefs: the program's settings object. It adds to the base
// settings the view options of each kind of editor, the text layouts and
// text cursors with the layout each kind of editor takes, the switches of
// the main window and its data module (section [Prefs]), the proxy settings
// of every download (section [Proxy]), the masks that hide files from the
// file search, and four colour choices (a preset number and a custom scheme
// each: [RegexColors], [HighlightColors], [SyntaxColors], [GREPColors]).
// The main window creates it, sets its defaults and loads it once; the
// preferences dialog edits a working copy and assigns it back.
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/core/editor_view_qt.h"
#include "filesearch/model/hide_formats.h"
#include "forum/net/proxy_settings.h"
#include "settings/prefs_base.h"

namespace vtq {

class TCaretConfigList;
class TKVCustomEditorControl;
class TKVEditorText;
class TRegexTestResultEditor;
class TSyntaxColors;
class TSyntaxColorsBrontavel;
class TSyntaxColorsRegex;
class TSyntaxColorsVantorique;
class TTextLayoutConfigList;

// The cell height in pixels of a font of Size points at Dpi dots per inch,
// rounded to the nearest integer with halves to even.
int32_t FontPixelHeight(int32_t Size, int32_t Dpi);

class TVantoriquePrefs : public TBrontavelBasePrefs {
 public:
  TVantoriquePrefs();
  ~TVantoriquePrefs() override;

  // How the regex options are shown (RegexOptions).
  static constexpr int32_t roAllAsLists = 0;
  static constexpr int32_t roChangeableAsLists = 1;
  static constexpr int32_t roChangeableAsToggles = 2;
  // The preset numbers that choose the custom scheme of each colour choice
  // (any number without a preset of its own does too).
  static constexpr int32_t kRegexCustomPreset = 3;
  static constexpr int32_t kHighlightCustomPreset = 2;
  static constexpr int32_t kSyntaxCustomPreset = 6;
  static constexpr int32_t kGREPCustomPreset = 2;

  std::u16string ClassName() const override { return u"TVantoriquePrefs"; }

  TProxySettings ProxySettings;
  // The named text layouts and text cursors (held apart: their headers'
  // geometry types clash with the form placement's).
  const std::unique_ptr<TTextLayoutConfigList> TextLayouts;
  const std::unique_ptr<TCaretConfigList> Carets;
  // The settings file had no section [Prefs] when it was loaded; not saved.
  bool FirstRun = false;

  // View options of the regex boxes, the test editors, the source-code
  // editors and the GREP views.
  bool RegexShowSpaces = true;
  bool RegexShowLineBreaks = true;
  bool RegexWrap = true;
  bool TestShowSpaces = false;
  bool TestShowLineBreaks = true;
  bool TestLineNumbers = false;
  bool TestWrap = false;
  bool TestWheelZoom = false;
  bool UseShowSpaces = false;
  bool UseSpaces = false;
  bool UseLineNumbers = false;
  bool UseWheelZoom = false;
  bool GREPShowSpaces = false;
  bool GREPShowLineBreaks = false;
  bool GREPWrap = false;
  bool GREPWheelZoom = false;
  // The layout of each kind of editor, an index into TextLayouts, and the
  // layout its text-direction toggle switches to (-1: none).
  int32_t RegexTextLayout = 0;
  int32_t RegexTextLayoutToggleRTL = -1;
  int32_t ConvertTextLayout = 1;
  int32_t ConvertTextLayoutToggleRTL = 5;
  int32_t TestTextLayout = 0;
  int32_t TestTextLayoutToggleRTL = -1;
  int32_t ForumTextLayout = 1;
  int32_t ForumTextLayoutToggleRTL = 5;
  int32_t TestTabSize = 8;
  int32_t UseTabSize = 4;
  int32_t RegexOptions = roChangeableAsLists;
  // Keep the current regex, or the whole history of regexes.
  bool PreserveRegex = true;
  bool PreserveHistory = true;
  // Keep the test subject and the test settings.
  bool PreserveTest = true;
  bool PreserveGREP = true;
  // Keep the tool-bar and docking arrangements between runs.
  bool PreserveDocking = true;
  bool ShowStatusBar = true;

  // The colour choices: the preset number, and the custom scheme it may choose.
  int32_t RegexColorsPreset = 0;
  int32_t HighlightColorsPreset = 0;
  int32_t SyntaxColorsPreset = 0;
  int32_t GREPColorsPreset = 0;
  // The masks that hide files and folders from the file search.
  TConfigHideFormats& HideFormats() { return *hide_formats_; }
  const TConfigHideFormats& HideFormats() const { return *hide_formats_; }

  void SetDefaults();
  void Load() override;
  void Save() override;
  // Copies every setting of Other but the proxy settings and FirstRun.
  void Assign(const TVantoriquePrefs& Other);

  // The scheme the preset chooses; the caller does not own it.
  const TSyntaxColors& GetRegexColors() const;
  const TSyntaxColors& GetHighlightColors() const;
  const TSyntaxColors& GetSyntaxColors() const;
  const TSyntaxColors& GetGREPColors() const;
  TSyntaxColorsRegex& CustomRegexColors() { return *regex_custom_; }
  TSyntaxColorsVantorique& CustomHighlightColors() { return *highlight_custom_; }
  TSyntaxColors& CustomSyntaxColors() { return *syntax_custom_; }
  TSyntaxColorsBrontavel& CustomGREPColors() { return *grep_custom_; }

  // Lets the user edit the layout and caret lists in the text-layout dialog,
  // starting from the pair Layout, ToggleRTL, which the dialog answers
  // changed; then every layout pair that points past the new list takes
  // the answered pair.
  void EditTextLayouts(int32_t& Layout, int32_t& ToggleRTL);
  // After the layout list changed: the pairs that point past it take the
  // given pair.
  void ReplaceLayoutsPastEnd(int32_t Layout, int32_t ToggleRTL);
  // Gives Font the name, size and style of the Convert layout.
  void AssignConvertFont(QFont& Font) const;

  // Each takes the kind's layout with its caret, the kind's colours and its
  // view options (the editor components), then repaints.
  // The regex and replacement boxes, conversion boxes, dialog samples.
  void ApplyToRegexEditor(TKVEditorBaseView& View) const;
  // The library's description.
  void ApplyToRegexViewer(TKVEditorBaseView& View) const;
  // The conversion results.
  void ApplyToConvertEditor(TKVEditorBaseView& View) const;
  // The test subject and every editor of test data.
  void ApplyToTestEditor(TKVEditorBaseView& View) const;
  // The test result view: its editor object takes the Test options; the line
  // numbering only while the view shows a numbered result.
  void ApplyToTestResults(TRegexTestResultEditor& View) const;
  // The debugger view takes the Test layout's font and caret and the
  // highlight colours; Colors (when given) receives the highlight scheme
  // the debugger's editor object paints the trace with.
  void ApplyToDebugView(TKVEditorBaseView& View, const TSyntaxColors** Colors = nullptr) const;
  // The source-code and template editors.
  void ApplyToUseEditor(TKVEditorBaseView& View) const;
  // The forum message editor: its syntax parser takes the colours as well.
  void ApplyToForumEditor(TKVCustomEditorControl& View) const;
  // The GREP colour sample.
  void ApplyToGREPEditor(TKVEditorBaseView& View) const;
  // The GREP results view, with its text editor object.
  void ApplyToGREPResults(TKVEditorView& View, TKVEditorText& Editor) const;

  // The text-layout dialog, set by the program (the dialog lives above this
  // library's callers): edits the lists from the given pair and answers
  // false when the user cancels. Without it EditTextLayouts changes nothing.
  static std::function<bool(TTextLayoutConfigList&, TCaretConfigList&, int32_t&, int32_t&)> TextLayoutEditor;

 protected:
  // INI text from elsewhere does not change the proxy settings either.
  void KeepLocalSettings(bool Restore) override;

 private:
  void ApplyLayout(TKVEditorBaseView& View, int32_t Layout) const;
  void LoadLayoutPair(const TMemIniFile& Ini, std::u16string_view Name, int32_t& Layout, int32_t& ToggleRTL,
                      int32_t OutOfRange);
  void SaveLayoutPair(TMemIniFile& Ini, std::u16string_view Name, int32_t Layout, int32_t ToggleRTL) const;

  std::unique_ptr<TSyntaxColorsRegex> regex_custom_;
  std::unique_ptr<TSyntaxColorsVantorique> highlight_custom_;
  std::unique_ptr<TSyntaxColors> syntax_custom_;
  std::unique_ptr<TConfigHideFormats> hide_formats_;
  std::unique_ptr<TSyntaxColorsBrontavel> grep_custom_;
  TProxyValues kept_proxy_;
};

}  // namespace vtq
