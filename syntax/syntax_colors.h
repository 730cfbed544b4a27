#pragma once
// Colour entries and colour schemes of the colourers. A TSyntaxColor is one
// entry (foreground, background, font style, mouse cursor, spell-check flag);
// a TSyntaxColors is the scheme of one colour set: plain text (entry 0),
// selected text (entry 1), the syntax categories, then the optional editor
// categories in the order they were added. Schemes are stored as keys of an
// INI section ("FG"/"BG"/"Style" + the entry's index) and applied to editor
// views (syntax_colors_qt.h).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/colors.h"
#include "editor/core/font_styles.h"
#include "platform/exception.h"
#include "platform/persistent.h"

namespace vtq {

class TMemIniFile;
class TKVEditorBaseView;

VTQ_DECLARE_EXCEPTION(ESyntaxColorsError, Exception);

// The hand cursor a colour may ask the editor to show over its text.
inline constexpr int16_t crHandPoint = -21;

class TSyntaxColor : public TPersistent {
 public:
  TColor FGColor = clDefault;
  TColor BGColor = clDefault;
  TFontStyles Style = 0;
  int16_t Cursor = 0;  // 0: the editor's own cursor
  bool SpellCheck = false;

  std::u16string ClassName() const override { return u"TSyntaxColor"; }
  // Foreground, background and style only.
  void AssignColors(const TSyntaxColor& Source);
  std::unique_ptr<TSyntaxColor> Clone() const;
  bool Equals(const TSyntaxColor& Other) const;
  // Overlays another entry: its non-default colours, the union of the
  // styles, its cursor when set; spell checking only when both allow it.
  void Merge(const TSyntaxColor& Other);
  // Applies only what a layer's entry changes against that layer's plain
  // text entry.
  void MergeChanges(const TSyntaxColor& Layer, const TSyntaxColor& LayerPlain);
  // Keys "FG" + suffix, "BG" + suffix and "Style" + suffix; default colours
  // and an empty style delete their keys. Cursor, spell checking and
  // strike-out are not stored.
  void LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Suffix);
  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Suffix) const;

 protected:
  void AssignTo(TPersistent* Dest) const override;
};

// The optional editor categories, in the order of their names.
enum TSyntaxEditorCategory : uint8_t {
  secSearchRange,
  secActiveLine,
  secPageBreak,
  secLineBreak,
  secWhitespace,
  secBracketMatching,
  secBracketBadlyNested,
  secBracketUnmatched,
  secMargin,
  secBookmark,
  secFolding,
  secColumnGuide,
};
inline constexpr int kSyntaxEditorCategoryCount = 12;

// The preset classes whose defaults come from the generated tables.
enum TSyntaxColorsPreset : uint8_t {
  scpDefault,
  scpWOB,
  scpClassic,
  scpEmbarcadero,
  scpBorland,
  scpVisualStudio,
  scpBrontavel,
  scpBrontavelWOB,
};

// The default-setting operations whose preset values are tabled.
enum TSyntaxPresetOperation : uint8_t { spoEditor, spoBracket, spoMargin };

class TSyntaxColors : public TObject {
 public:
  // The entries, indexed by category; the optional editor entries are
  // appended and referenced by the fields below (nullptr while not added).
  std::vector<std::unique_ptr<TSyntaxColor>> Colors;
  TSyntaxColor* SearchRange = nullptr;
  TSyntaxColor* ActiveLine = nullptr;
  TSyntaxColor* PageBreak = nullptr;
  TSyntaxColor* LineBreak = nullptr;
  TSyntaxColor* Whitespace = nullptr;
  std::array<TSyntaxColor*, 3> Brackets{};  // matching, badly nested, unmatched
  TSyntaxColor* Margin = nullptr;
  TSyntaxColor* Bookmark = nullptr;
  TSyntaxColor* Folding = nullptr;
  TSyntaxColor* ColumnGuide = nullptr;
  // Extra category names listed after the editor names.
  std::unique_ptr<std::vector<std::u16string>> CustomNames;

  // The 44 categories with their default colours.
  TSyntaxColors();
  ~TSyntaxColors() override;
  TSyntaxColors(const TSyntaxColors&) = delete;
  TSyntaxColors& operator=(const TSyntaxColors&) = delete;
  std::u16string ClassName() const override { return u"TSyntaxColors"; }

  void AddEditorColors(bool ASearchRange, bool AActiveLine, bool APageBreak, bool ALineBreaks);
  void AddEditorColorsAndBrackets(bool ASearchRange, bool AActiveLine, bool APageBreak, bool ALineBreaks);
  int32_t GetCount() const { return static_cast<int32_t>(Colors.size()); }
  // Raises ESyntaxColorsError for an index outside the entries.
  TSyntaxColor* GetColors(int32_t Index) const;
  // Colours and styles of every entry, from the last index down.
  void AssignColors(const TSyntaxColors& Source);
  void ResetToDefaults();
  void LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section);
  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const;
  // One name per entry, in index order; with APrefix the editor and syntax
  // prefixes stand in front.
  void GetNames(std::vector<std::u16string>& Names, bool APrefix) const;
  // The editor entry of a category, or nullptr while not added.
  TSyntaxColor* EditorColor(TSyntaxEditorCategory Category) const;

  virtual void CreateColors();
  virtual void SetSyntaxDefaults();
  virtual void SetEditorDefaults();
  virtual void SetBracketDefaults();
  virtual void SetMarginDefaults();
  virtual void GetSyntaxNames(std::vector<std::u16string>& Names, bool APrefix) const;
  // Transfers the scheme onto an editor view (syntax_colors_qt.cpp).
  virtual void ApplyToView(TKVEditorBaseView& View) const;

 protected:
  struct TDeferCreate {};
  explicit TSyntaxColors(TDeferCreate) {}
  // Makes Count fresh entries.
  void AllocateColors(int32_t Count);
  // Appends a fresh entry and answers it.
  TSyntaxColor* AppendColor();
  // Sets the syntax entries from the generated preset table.
  void SetPresetSyntaxDefaults(TSyntaxColorsPreset Preset);
  // Sets the editor, bracket or margin values a preset gives for one operation.
  void SetPresetEditorValues(TSyntaxColorsPreset Preset, TSyntaxPresetOperation Operation);
  void SetEditorColor(TSyntaxEditorCategory Category, TColor FG, TColor BG);
  static std::u16string EditorPrefix(bool APrefix);
};

// Presets of the source-code colour set (preset numbers 1 to 5).
class TSyntaxColorsWOB : public TSyntaxColors {
 public:
  TSyntaxColorsWOB();
  std::u16string ClassName() const override { return u"TSyntaxColorsWOB"; }
  void SetSyntaxDefaults() override;
  void SetEditorDefaults() override;
  void SetBracketDefaults() override;
};

class TSyntaxColorsClassic : public TSyntaxColors {
 public:
  TSyntaxColorsClassic();
  std::u16string ClassName() const override { return u"TSyntaxColorsClassic"; }
  void SetSyntaxDefaults() override;
  void SetEditorDefaults() override;
  void SetMarginDefaults() override;
};

class TSyntaxColorsEmbarcadero : public TSyntaxColors {
 public:
  TSyntaxColorsEmbarcadero();
  std::u16string ClassName() const override { return u"TSyntaxColorsEmbarcadero"; }
  void SetSyntaxDefaults() override;
  void SetEditorDefaults() override;
  void SetBracketDefaults() override;
  void SetMarginDefaults() override;
};

class TSyntaxColorsBorland : public TSyntaxColors {
 public:
  TSyntaxColorsBorland();
  std::u16string ClassName() const override { return u"TSyntaxColorsBorland"; }
  void SetSyntaxDefaults() override;
  void SetEditorDefaults() override;
};

class TSyntaxColorsVisualStudio : public TSyntaxColors {
 public:
  TSyntaxColorsVisualStudio();
  std::u16string ClassName() const override { return u"TSyntaxColorsVisualStudio"; }
  void SetSyntaxDefaults() override;
};

// The file-search results scheme (21 entries) and its white-on-black preset.
class TSyntaxColorsBrontavel : public TSyntaxColors {
 public:
  TSyntaxColorsBrontavel();
  std::u16string ClassName() const override { return u"TSyntaxColorsBrontavel"; }
  void CreateColors() override;
  void SetSyntaxDefaults() override;
  void GetSyntaxNames(std::vector<std::u16string>& Names, bool APrefix) const override;

 protected:
  explicit TSyntaxColorsBrontavel(TDeferCreate D) : TSyntaxColors(D) {}
};

class TSyntaxColorsBrontavelWOB : public TSyntaxColorsBrontavel {
 public:
  TSyntaxColorsBrontavelWOB();
  std::u16string ClassName() const override { return u"TSyntaxColorsBrontavelWOB"; }
  void SetSyntaxDefaults() override;
  void SetEditorDefaults() override;
  void SetBracketDefaults() override;
};

}  // namespace vtq
