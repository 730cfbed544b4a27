#pragma once
// Text-cursor configurations: how the caret of an editor looks (shape,
// blinking, sizes, colours) and how its ghost caret looks, the marker of the
// drop position while text is dragged over the editor. Text layouts name one
// configuration for insert mode and one for overwrite mode by their index in
// the caret list.
//
// The configurations and their list touch no widget; only Apply works on a
// view (caret_config_qt.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/controls/named_config_list.h"
#include "editor/core/colors.h"
#include "platform/mem_ini_file.h"

namespace vtq {

class TKVEditorBaseView;

// The sizes in pixels the caret form's up-down buttons offer. A size out of
// this range (typed, or read from a damaged file) is kept as it is and drawn
// at the nearest end.
inline constexpr int32_t kCaretMinSize = 1;
inline constexpr int32_t kCaretMaxSize = 99;

class TCaretConfig : public TObject {
 public:
  TCaretConfig() = default;
  // Reads the eight keys of Section, with the reading defaults for missing ones.
  static std::unique_ptr<TCaretConfig> CreateFromIni(const TMemIniFile& Ini, std::u16string_view Section);
  std::u16string ClassName() const override { return u"TCaretConfig"; }

  // 0 the system-style caret; 1 a bar; 2 a bar with a flag of the keyboard
  // direction; 3 a bar with a flag of the text direction; 4 an underline;
  // 5 a half block; 6 a whole block. Other values behave as 1.
  int32_t Shape = 0;
  // 0 steady; 1 blinking; 2 alternating between Color and ColorAlternate.
  // Other values behave as 1.
  int32_t Blinking = 0;
  int32_t Width = 0;     // shapes 0 to 3
  int32_t Height = 0;    // shape 4
  int32_t FlagSize = 0;  // shapes 2 and 3
  TColor Color = 0;      // clDefault: the text colour of the editor
  TColor ColorAlternate = 0;
  TColor ColorGhost = 0;

  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const;
  std::unique_ptr<TCaretConfig> Clone() const { return std::make_unique<TCaretConfig>(*this); }
  // Replaces the caret and the ghost caret of a view; the view's owner keeps
  // the new pair and frees the pair it replaced.
  void Apply(TKVEditorBaseView& Control) const;
};

class TCaretConfigList : public TNamedConfigList<TCaretConfig> {
 public:
  std::u16string ClassName() const override { return u"TCaretConfigList"; }
  TCaretConfig* GetCarets(int32_t Index) const { return Objects(Index); }
  // Appends the five built-in configurations.
  void AddDefaults();
  // The count is Prefix + "CaretCount" in Section; entry i lives in the
  // section Prefix + "Caret" + i. A count of 0 or less keeps the list.
  void LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix);
  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix) const;
};

}  // namespace vtq
