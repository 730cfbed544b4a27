#pragma once
// Text layouts: named sets of display settings picked for each kind of editor
// (layout engine and direction, main font, fallback fonts of the complex
// layouts, extra spacing, caret movement in bidirectional text, the
// characters of a word, and the text-cursor configurations of insert and
// overwrite mode).
//
// The layout record, its list and their INI forms touch no widget; applying a
// layout to a view and the choice of the built-in fonts live in
// text_layout_config_qt.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/controls/caret_config.h"
#include "editor/text/edit_text.h"

namespace vtq {

class TKVEditorBaseView;
class TKVEditorHex;

// Font style bits of a layout.
inline constexpr uint8_t kLayoutBold = 1;
inline constexpr uint8_t kLayoutItalic = 2;

using TFontNameList = std::vector<std::u16string>;

// The ranges the layout form offers. A layout read from a damaged file keeps
// its numbers, but is applied with each clamped into its range.
inline constexpr int32_t kLayoutMaxFontSize = 99;  // points; at least 1 when applied
inline constexpr int32_t kLayoutMaxExtraSpacing = 99;  // pixels, either sign; line spacing 0 or more

class TTextLayoutConfig : public TObject {
 public:
  TTextLayoutConfig() = default;
  TTextLayoutConfig(const TTextLayoutConfig& Other);
  TTextLayoutConfig& operator=(const TTextLayoutConfig&) = delete;
  static std::unique_ptr<TTextLayoutConfig> CreateFromIni(const TMemIniFile& Ini, std::u16string_view Section);
  std::u16string ClassName() const override { return u"TTextLayoutConfig"; }

  TKVEditorTextLayout TextLayout = tlLTR;  // values above 3 are kept as read
  bool FullWidth = false;
  bool CaretBiDi = false;
  bool SelectTillNextWord = false;
  uint8_t WordChars = 0;  // 0 letters, digits, underscore; 1 also symbols; 2 all but whitespace
  bool CaretComplex = false;
  int32_t CaretInsert = 0;
  int32_t CaretOverwrite = 0;
  std::u16string FontName;
  uint8_t FontStyle = 0;  // kLayoutBold, kLayoutItalic
  int32_t FontSize = 0;
  std::unique_ptr<TFontNameList> FallbackFonts;  // nullptr: none
  int32_t ExtraFontHeight = 0;                   // screen pixels
  int32_t ExtraLineSpacing = 0;
  int32_t ExtraFontWidth = 0;

  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const;
  // The fallback list is copied only when it holds a name.
  std::unique_ptr<TTextLayoutConfig> Clone() const { return std::make_unique<TTextLayoutConfig>(*this); }
  bool IsComplex() const { return TextLayout == tlUniscribeLTR || TextLayout == tlUniscribeRTL; }
  bool IsRightToLeft() const { return TextLayout == tlUniscribeRTL; }
  bool HasFallbackFonts() const { return IsComplex() && FallbackFonts && !FallbackFonts->empty(); }
  // The word-character categories of WordChars.
  TUnicodeCategorySet WordCategories() const;

  // Applies the layout to a view according to its editor object: the text
  // editor's or the hex editor's form. Carets is the caret list or nullptr
  // (a print view gets neither word settings nor carets).
  void Apply(TKVEditorBaseView& View, const TCaretConfigList* Carets) const;
  void ApplyToTextEditor(TKVEditorBaseView& View, TKVEditorText& Editor, const TCaretConfigList* Carets) const;
  void ApplyToHexEditor(TKVEditorBaseView& View, TKVEditorHex& Editor, const TCaretConfigList* Carets) const;

 private:
  void ApplyFont(TKVEditorBaseView& View) const;
  void ApplyCaret(TKVEditorBaseView& View, bool Overwrite, const TCaretConfigList* Carets) const;
};

class TTextLayoutConfigList : public TNamedConfigList<TTextLayoutConfig> {
 public:
  std::u16string ClassName() const override { return u"TTextLayoutConfigList"; }
  TTextLayoutConfig* GetLayouts(int32_t Index) const { return Objects(Index); }
  // The count is Prefix + "TextLayoutCount" in Section; layout i lives in the
  // section Prefix + "TextLayout" + i. A count of 0 or less keeps the list.
  void LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix);
  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix) const;
  // Appends the eight built-in layouts and picks the default layout and the
  // one of the other direction for the user's language and keyboards.
  void AddDefaults(int32_t& DefaultIndex, int32_t& ToggleIndex, bool Monospaced);
  // The same for a given primary language number (the low byte of a
  // Windows locale identifier) and monospaced font.
  void AddDefaultsFor(uint8_t PrimaryLanguage, const std::u16string& MonospacedFont, int32_t& DefaultIndex,
                      int32_t& ToggleIndex, bool Monospaced);
  // NewIndex becomes Current; the old Current becomes Toggle when exactly one
  // of the two layouts is right-to-left.
  void SelectLayout(int32_t NewIndex, int32_t& Current, int32_t& Toggle) const;
};

// The primary language of the user's locale, as a Windows primary language
// number (the low byte of the locale identifier ICU gives the locale name).
uint8_t ThreadLocalePrimaryLanguage();
uint8_t PrimaryLanguageOfLocale(const std::string& LocaleName);
// "DejaVu Sans Mono" when it is installed, else "Consolas".
std::u16string BuiltinMonospacedFont();

}  // namespace vtq
