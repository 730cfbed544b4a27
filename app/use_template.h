#pragma once
// What the Use panel's model asks of a source-code template: the language
// with its string style, its named parameters (each with the value in use
// and the values typed before, newest first) and its functions, the code
// snippets offered per action purpose. A function writes its code in
// Generate, which the code generator implements together with the template
// files; the model only chooses the function, keeps its parameters and asks
// for the code again when the regex, its trees or a parameter change.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/string_styles.h"

namespace vtq {

class TRegexTreeFlavored;
class TVantoAction;
class TVantoriqueLanguage;
class TVantoriqueTree;
class TVantoriqueTreeReplace;

class TVantoriqueParam {
 public:
  static constexpr size_t kHistoryLimit = 10;
  std::u16string DefaultValue;
  std::u16string Value;
  std::vector<std::u16string> History;  // newest first

  // Value := the newest typed value, or the default without one; answers it.
  const std::u16string& GetValue();
  // Puts a non-empty Value at the top of the history: an entry equal to it
  // but for letter case moves up as stored; a new one is inserted and the
  // history keeps its ten newest entries.
  void CommitValue();
};

class TVantoriqueFunction {
 public:
  explicit TVantoriqueFunction(TVantoriqueLanguage* Template) : Template(Template) {}
  virtual ~TVantoriqueFunction() = default;

  TVantoriqueLanguage* Template;  // not owned
  uint8_t Purposes = 7;           // bit 0 match, bit 1 replace, bit 2 split
  int32_t Param[4] = {-1, -1, -1, -1};
  bool Modifiers = false;
  bool AnchorBegin = false;
  bool AnchorEnd = false;
  std::u16string Code;

  // Whether the code asks for the regex's explanation tree.
  bool UsesRegexTree() const;
  // The code for Action: its regex parse tree and the explanation trees
  // (either may be missing).
  virtual std::u16string Generate(const TVantoAction& Action, const TRegexTreeFlavored& RegexTree,
                                  const TVantoriqueTree* RegexExplanation,
                                  const TVantoriqueTreeReplace* ReplaceExplanation) const = 0;
};

class TVantoriqueLanguage {
 public:
  TVantoriqueLanguage(std::u16string Language, std::u16string FileName, TStringStyle StringStyle)
      : Language(std::move(Language)), FileName(std::move(FileName)), StringStyle(StringStyle) {}

  std::u16string Language;
  std::u16string FileName;
  TStringStyle StringStyle = ssAsIs;
  // Sorted by name, compared without regard to case.
  std::vector<std::pair<std::u16string, std::unique_ptr<TVantoriqueParam>>> Params;
  // In file order, each under its description.
  std::vector<std::pair<std::u16string, std::unique_ptr<TVantoriqueFunction>>> Functions;

  // The index of the parameter named Name (any letter case); a new one with
  // an empty default when there is none, the functions' indexes moved past it.
  int32_t AddParam(const std::u16string& Name);
};

}  // namespace vtq
