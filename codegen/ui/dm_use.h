#pragma once
// TDMUse: the Use panel's model. It loads the source-code templates of the
// user's folder and of the program's, chooses the one of the current preset,
// tells the main window that template's string-literal style, fills the
// function list and the parameter rows, writes the chosen function's code
// into the code box whenever the regex, its trees or a parameter change, and
// keeps the parameters' value history in the settings file.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codegen/vantorique_template.h"
#include "data/string_styles.h"
#include "data/vanto_action.h"
#include "platform/mem_ini_file.h"

namespace vtq {

class TCSCSList;
class TCSCSParser;
class TRegexTreeFlavored;
class TRegexTreeReplaceFlavored;
class TSyntaxColors;
class TSyntaxParser;

// What the model shows in the Use panel: the function list, the parameter
// rows (rows 0 to 3) and the code box.
class IUsePanel {
 public:
  virtual ~IUsePanel() = default;
  // Shows a row with its caption, its recent values and its text, or hides
  // its caption and box (Visible false; the texts are then not used).
  virtual void ShowUseParam(int32_t Row, bool Visible, const std::u16string& Name,
                            const std::vector<std::u16string>& History, const std::u16string& Value) = 0;
  // Fills the function list quietly (no change event) and selects Index (-1: none).
  virtual void ShowUseFunctions(const std::vector<std::u16string>& Descriptions, int32_t Index) = 0;
  // The description the function list shows ("" for none).
  virtual std::u16string UseFunctionText() const = 0;
  // The whole text of the code box (nothing happens when it is the same);
  // its undo and redo lists are emptied.
  virtual void SetUseCode(const std::u16string& Code) = 0;
  // Replaces the code box's tabs by spaces at its tab stops, leaving its
  // undo and redo lists empty.
  virtual void UseTabsToSpaces() {}
  // The colouring of the code box (nullptr: none; not owned).
  virtual void SetUseCodeParser(TSyntaxParser* Parser) { (void)Parser; }
};

// The number of parameter rows of a template function.
inline constexpr int32_t kUseParamCount = 4;

class TDMUse {
 public:
  // No templates and no folders: tests give it what they need.
  TDMUse();
  ~TDMUse();
  TDMUse(const TDMUse&) = delete;
  TDMUse& operator=(const TDMUse&) = delete;

  // --- The templates ---
  // The folder of the templates that come with the program (empty in
  // portable mode): "share/vantorique/templates/" beside the program's
  // folder when the program is installed, else the program's folder (a
  // build tree).
  std::u16string ProgramTemplateFolder;
  // The folder of the user's templates: the settings folder.
  std::u16string UserTemplateFolder;
  // Sets both folders for this run (portable or not).
  void ChooseFolders();
  // Loads every "*.vqsct" (any letter case) of the user's folder, then those
  // of the program's folder that the user has no file of the same name of.
  // Files that fail to load are left out without a message. The templates
  // in use before are freed: ClearLanguage before, SetFlavorLanguage after.
  void ScanTemplates();

  int32_t LanguageCount() const { return static_cast<int32_t>(languages_.size()); }
  int32_t GetLanguageCount() const { return LanguageCount(); }
  TVantoriqueLanguage& GetLanguage(int32_t Index) const { return *languages_.at(static_cast<size_t>(Index)); }
  // Adds a template among the others (sorted by Language, ignoring case;
  // after those of the same name) and answers it.
  TVantoriqueLanguage& AddLanguage(TVantoriqueLanguage Language);
  TVantoriqueLanguage& AddLanguage(std::unique_ptr<TVantoriqueLanguage> Language);
  // The templates' names with the templates, in list order.
  std::vector<std::pair<std::u16string, TVantoriqueLanguage*>> GetLanguageNames() const;
  // The template whose file is named FileName (".vqsct" added unless its
  // extension is exactly ".vqsct"), the later of two; the file name without
  // folder compared without regard to case. -1 when none.
  int32_t IndexOfFileName(const std::u16string& FileName) const;
  // Whether the template lies in the user's folder.
  bool IsUserTemplate(int32_t Index) const;
  // The file title of the template in use ("" without one).
  std::u16string GetFileTitle() const;
  // The selected language, -1 for none.
  int32_t LanguageIndex() const { return language_; }

  // The string style of the selected language; ssAsIs (0) without one.
  TStringStyle GetStringStyle() const;
  // Adopts the action (not owned), forgets the trees of the one before and
  // selects the template of its preset.
  void SetFlavor(const TVantoAction& Action);
  void SetAction(const TVantoAction* Action) { action_ = Action; }
  const TVantoAction* Action() const { return action_; }
  // Adopts the preset and selects its template language: no function, an
  // empty code box, and the function list of that template (the function of
  // the same description chosen again when it has one).
  void SetFlavorLanguage(const TVantoFlavor& Flavor);
  const TVantoFlavor& Flavor() const { return flavor_; }
  // The action's purpose changed: the function list follows it, keeping the
  // description shown, without choosing a function.
  void PurposeChanged();
  // Records the parameter values, then no function, no template and an
  // empty code box (before the templates are scanned again).
  void ClearLanguage();

  // The parameters' value history in the settings file: loaded with the
  // settings; recorded and written with them.
  void LoadSettings(TMemIniFile& Ini) { LoadParamHistory(Ini); }
  void SaveSettings(TMemIniFile& Ini);
  void LoadParamHistory(const TMemIniFile& Ini);
  void SaveParamHistory(TMemIniFile& Ini) const;
  // Records the values in use of the chosen function's parameters.
  void CommitParamValues();
  // After the preferences changed: the code box takes its template's
  // colouring again and the code is written again (ApplyScheme).
  void ApplySourceColoring() { ApplyScheme(); }
  // The colouring of the template's scheme, none without a template, a
  // scheme or when the scheme does not load. With a scheme list the scheme
  // is the list's (IndexOfFile: the name itself, then in the program's
  // folder, then in the user's) and the list keeps its parser; without one
  // the file is looked for in that order and loaded once. The parser takes
  // SourceColors when they are set.
  TSyntaxParser* GetCodeParser();
  // The program's scheme list (not owned; nullptr: none).
  TCSCSList* Schemes = nullptr;
  // The preferences' source-code colours (not owned; nullptr: the scheme's own).
  const TSyntaxColors* SourceColors = nullptr;
  // The code box takes the scheme's colouring again and the code is written
  // again (after the preferences changed).
  void ApplyScheme();
  // Tabs of the generated code become spaces.
  bool UseSpaces = false;

  // The panel the model shows its parameter rows in (not owned; nullptr: none).
  void SetPanel(IUsePanel* Panel) { panel_ = Panel; }
  // Takes the function of the function list's item Index (-1: none), shows
  // its parameter rows and generates its code.
  void SelectFunction(int32_t Index);
  // The index of the chosen function in the function list, -1 for none.
  int32_t FunctionIndex() const { return function_index_; }
  TVantoriqueFunction* CurrentFunction() const { return function_; }
  // The text of a parameter box: when a function is chosen and uses that
  // parameter, it becomes the parameter's value and the code is generated again.
  void SetParam1Value(const std::u16string& Text) { SetParamValue(0, Text); }
  void SetParam2Value(const std::u16string& Text) { SetParamValue(1, Text); }
  void SetParam3Value(const std::u16string& Text) { SetParamValue(2, Text); }
  void SetParam4Value(const std::u16string& Text) { SetParamValue(3, Text); }

  // --- The trees the code is made from (not owned) ---
  // The parse trees arrive with every parse of the regex and the replacement,
  // the explanation trees with every rebuild of the Create panel's trees.
  TRegexTreeFlavored* RegexTree = nullptr;
  TRegexTreeReplaceFlavored* ReplaceTree = nullptr;
  TVantoriqueTree* RegexExplanation = nullptr;
  TVantoriqueTreeReplace* ReplaceExplanation = nullptr;
  // A function is chosen whose code needs the regex's explanation tree: the
  // explanation trees are then rebuilt at once and the code made after them.
  bool NeedsRegexTree() const { return function_ && function_->UsesRegexTree(); }
  // Writes the chosen function's code into the code box; nothing without a
  // template, a function, an action or the trees the function needs.
  void Generate();

 private:
  void SetParamValue(int32_t Row, const std::u16string& Text);
  void FillFunctionList(const std::u16string& Keep, bool Select);
  TVantoriqueLanguage* Language() const {
    return language_ >= 0 && language_ < LanguageCount() ? languages_[static_cast<size_t>(language_)].get() : nullptr;
  }

  // Sorted by Language without regard to case; owns the templates.
  std::vector<std::unique_ptr<TVantoriqueLanguage>> languages_;
  int32_t language_ = -1;
  // The functions of the list's items, in item order (owned by the template).
  std::vector<TVantoriqueFunction*> listed_;
  int32_t function_index_ = -1;
  TVantoriqueFunction* function_ = nullptr;
  TRegexPurpose list_purpose_ = rpMatch;
  const TVantoAction* action_ = nullptr;
  IUsePanel* panel_ = nullptr;
  TVantoFlavor flavor_;
  // The schemes loaded so far by path; nullptr for one that did not load.
  std::vector<std::pair<std::u16string, std::unique_ptr<TCSCSParser>>> schemes_;
};

// The one Use panel model of the program, made by the program block (nullptr
// before and after).
TDMUse*& DMUse();

}  // namespace vtq
