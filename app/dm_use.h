#pragma once
// TDMUse: the Use panel's model. It knows the template languages, chooses the
// one of the current preset and tells the main window that language's
// string-literal style. The template files, the functions and the code
// generation belong to the Use panel; until it is there the language list
// holds what the program registered (nothing, in a plain start).
#include <cstdint>
#include <string>
#include <vector>

#include "data/string_styles.h"
#include "data/vanto_action.h"
#include "platform/mem_ini_file.h"

namespace vtq {

// One template language: its menu caption, its template file and the string
// style of its literals (ssAsIs when the template names none).
struct TUseLanguage {
  std::u16string Name;
  std::u16string FileName;
  TStringStyle StringStyle = ssAsIs;
};

// What the model shows in the Use panel's parameter rows (rows 0 to 3).
class IUsePanel {
 public:
  virtual ~IUsePanel() = default;
  // Shows a row with its caption, its recent values and its text, or hides
  // its caption and box (Visible false; the texts are then not used).
  virtual void ShowUseParam(int32_t Row, bool Visible, const std::u16string& Name,
                            const std::vector<std::u16string>& History, const std::u16string& Value) = 0;
};

// The number of parameter rows of a template function.
inline constexpr int32_t kUseParamCount = 4;

class TDMUse {
 public:
  TDMUse() = default;
  TDMUse(const TDMUse&) = delete;
  TDMUse& operator=(const TDMUse&) = delete;

  int32_t LanguageCount() const { return static_cast<int32_t>(languages_.size()); }
  const TUseLanguage& GetLanguage(int32_t Index) const { return languages_.at(static_cast<size_t>(Index)); }
  void AddLanguage(TUseLanguage Language) { languages_.push_back(std::move(Language)); }
  // The language whose template file is FileName (".vqsct" added when it has
  // no extension), compared without regard to case; -1 when none.
  int32_t IndexOfFileName(const std::u16string& FileName) const;
  // The selected language, -1 for none.
  int32_t LanguageIndex() const { return language_; }

  // The string style of the selected language; ssAsIs (0) without one.
  TStringStyle GetStringStyle() const;
  // Adopts the action's preset and selects its template language.
  void SetFlavor(const TVantoAction& Action);
  // Adopts the preset and selects its template language.
  void SetFlavorLanguage(const TVantoFlavor& Flavor);
  const TVantoFlavor& Flavor() const { return flavor_; }

  // The Use panel's section of the settings file.
  void LoadSettings(TMemIniFile& Ini);
  void SaveSettings(TMemIniFile& Ini);
  void RememberParameterValues() {}
  void ApplySourceColoring() {}

  // The panel the model shows its parameter rows in (not owned; nullptr: none).
  void SetPanel(IUsePanel* Panel) { panel_ = Panel; }
  // Takes the function of the function list's item Index (-1: none) and
  // shows its parameter rows. No template function is loaded yet, so no
  // index names one: the four rows are hidden and no function is chosen.
  void SelectFunction(int32_t Index);
  // The index of the chosen function, -1 for none.
  int32_t FunctionIndex() const { return function_; }
  // The text of a parameter box: when a function is chosen and uses that
  // parameter, it becomes the parameter's value and the code is generated again.
  void SetParam1Value(const std::u16string& Text) { SetParamValue(0, Text); }
  void SetParam2Value(const std::u16string& Text) { SetParamValue(1, Text); }
  void SetParam3Value(const std::u16string& Text) { SetParamValue(2, Text); }
  void SetParam4Value(const std::u16string& Text) { SetParamValue(3, Text); }

 private:
  void SetParamValue(int32_t Row, const std::u16string& Text);

  std::vector<TUseLanguage> languages_;
  int32_t language_ = -1;
  int32_t function_ = -1;
  IUsePanel* panel_ = nullptr;
  TVantoFlavor flavor_;
};

// The one Use panel model of the program, made by the program block (nullptr
// before and after).
TDMUse*& DMUse();

}  // namespace vtq
