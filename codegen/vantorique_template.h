#pragma once
// Source-code templates: how one language or application writes a regex into
// its source code. A template (TVantoriqueLanguage) holds the language's
// comment syntax, its string-literal style, the code that turns each regex
// mode on or off, how a list of modes is put together, named parameters
// (TVantoriqueParam, each with the values typed before) and functions
// (TVantoriqueFunction), the code snippets with placeholders that Generate
// fills in for the current action.
//
// Templates are ".vqsct" files: UTF-16 little-endian with a byte-order mark,
// one value per line, CR LF after every line, format version 6 (versions 1 to
// 5 are read too). The value history of a parameter lives in the settings
// file, one section per parameter.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/string_styles.h"

namespace vtq {

class TMemIniFile;
class TRegexTreeFlavored;
class TVantoAction;
class TVantoriqueLanguage;
class TVantoriqueTree;
class TVantoriqueTreeReplace;

// The newest template format, the one every template is written in.
inline constexpr int32_t kTemplateVersion = 6;
inline constexpr char16_t kTemplateExtension[] = u".vqsct";

class TVantoriqueParam {
 public:
  static constexpr size_t kHistoryLimit = 10;

  TVantoriqueParam() = default;
  // Reads the default value from the line after Position (the name line);
  // Position is left on the line after the default value.
  TVantoriqueParam(const std::vector<std::u16string>& Lines, size_t& Position);

  std::u16string DefaultValue;
  std::u16string Value;                 // the value the code is made with
  std::vector<std::u16string> History;  // newest first, at most ten

  // Value := the newest typed value, or the default without one; answers it.
  const std::u16string& GetValue();
  // Puts a non-empty Value at the top of the history: an entry equal to it
  // but for letter case moves up as stored; a new one is inserted and the
  // history keeps its ten newest entries.
  void CommitValue();
  // The history in the settings file: "Count" and the keys "0", "1", ...
  // newest first. Loading stops at the first empty entry; saving replaces
  // the whole section.
  void LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section);
  void SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const;
  void SaveToList(std::vector<std::u16string>& Lines) const { Lines.push_back(DefaultValue); }
};

class TVantoriqueFunction {
 public:
  // A blank function: offered for every purpose, no parameters, no flags,
  // no code.
  explicit TVantoriqueFunction(TVantoriqueLanguage* Template) : Template(Template) {}
  // Reads the record that follows the description line at Position;
  // Position is left on the line after the record. Raises vtq::Exception
  // (not a valid template) when the lines end early or a count is no number.
  TVantoriqueFunction(TVantoriqueLanguage* Template, const std::vector<std::u16string>& Lines, size_t& Position);
  virtual ~TVantoriqueFunction();
  TVantoriqueFunction(const TVantoriqueFunction&) = delete;
  TVantoriqueFunction& operator=(const TVantoriqueFunction&) = delete;

  TVantoriqueLanguage* Template;  // not owned
  // A working copy of the action, there only while Generate runs.
  mutable std::unique_ptr<TVantoAction> WorkAction;
  uint8_t Purposes = 7;  // bit 0 match, bit 1 replace, bit 2 split
  int32_t Param[4] = {-1, -1, -1, -1};  // indexes into the template's Params
  bool Modifiers = false;    // the action's non-default options as mode modifiers
  bool AnchorBegin = false;  // the regex must match at the start of the subject
  bool AnchorEnd = false;    // ... and at its end
  std::u16string Code;       // every line ends with CR LF

  std::unique_ptr<TVantoriqueFunction> Clone() const;
  // Appends the record (without the description) in the file's layout.
  void SaveToList(std::vector<std::u16string>& Lines) const;
  // Whether the code asks for the regex's explanation tree.
  bool UsesRegexTree() const;

  // The code for Action, made from the regex's parse tree and the
  // explanation trees (either may be missing). Errors of the literal
  // writers and the exports propagate; WorkAction is freed and the action's
  // shared regex writer is given back first.
  virtual std::u16string Generate(const TVantoAction& Action, const TRegexTreeFlavored& RegexTree,
                                  const TVantoriqueTree* RegexExplanation,
                                  const TVantoriqueTreeReplace* ReplaceExplanation) const;
  // The action's modes in the template's words, between OptListBegin and
  // OptListEnd; OptListBlank when the template writes none of them.
  std::u16string BuildModeList(const TVantoAction& Action) const;
  // Appends a mode text to a list, after OptListDelimit (and a line break
  // when OptListBreak is set) when the list is not empty.
  void AppendMode(const std::u16string& Text, std::u16string& List) const;
  // Escapes " & ' < > for XML.
  static std::u16string EscapeXML(const std::u16string& Text);

 protected:
  // The literals Generate puts into the code (WorkAction in the template's
  // style); a test may make them fail.
  virtual std::u16string RegexLiteral(const TVantoAction& Action) const;
  virtual std::u16string ReplaceLiteral(const TVantoAction& Action) const;
};

// The ten modes a template writes code for, in the order of the files' text
// lines within each group.
enum TTemplateMode : uint8_t {
  tmDotAll,
  tmCaseless,
  tmMultiLine,
  tmFreeSpacing,
  tmExplicitCapture,
  tmNamedDuplicate,
  tmUnGreedy,
  tmSkipZeroLength,
  tmSplitCapture,
  tmSplitEmpty,
};
inline constexpr int kTemplateModeCount = 10;
inline constexpr int kLineBreakTextCount = 6;
inline constexpr int kFlavorChoiceTextCount = 7;

class TVantoriqueLanguage {
 public:
  using TParamEntry = std::pair<std::u16string, std::unique_ptr<TVantoriqueParam>>;
  using TFunctionEntry = std::pair<std::u16string, std::unique_ptr<TVantoriqueFunction>>;

  // An empty template.
  TVantoriqueLanguage() = default;
  TVantoriqueLanguage(std::u16string Language, std::u16string FileName, TStringStyle StringStyle)
      : FileName(std::move(FileName)), Language(std::move(Language)), StringStyle(StringStyle) {}
  TVantoriqueLanguage(TVantoriqueLanguage&& Other) noexcept;
  TVantoriqueLanguage& operator=(TVantoriqueLanguage&&) = delete;
  TVantoriqueLanguage(const TVantoriqueLanguage&) = delete;
  TVantoriqueLanguage& operator=(const TVantoriqueLanguage&) = delete;
  ~TVantoriqueLanguage();

  // Reads a template file. Raises vtq::Exception: "<path> is not a valid
  // Vantorique Source Code Template" for a file that is not one (or ends
  // early, has a count that is not a number or two parameters of one name),
  // "<path> was created with a more recent version of Vantorique" for a
  // version above 6, and the string-style error for an unknown style.
  static std::unique_ptr<TVantoriqueLanguage> LoadFromFile(const std::u16string& Path);
  // The same from the file's bytes (Path names it in messages).
  static std::unique_ptr<TVantoriqueLanguage> LoadFromBytes(const std::string& Bytes, const std::u16string& Path);
  // Writes the template in the newest format (the folder made when missing)
  // and makes Path its FileName.
  void SaveToFile(const std::u16string& Path);
  // The file's bytes in the newest format.
  std::string SaveToBytes() const;

  // The file name without folder and extension; empty without a file.
  std::u16string GetFileTitle() const;
  // The index of the parameter named Name (any letter case); a new one with
  // an empty default when there is none, the functions' indexes moved past it.
  int32_t AddParam(const std::u16string& Name);
  // Removes the parameters no function uses and renumbers the functions.
  void DeleteUnusedParams();
  // The history of every parameter in the settings file; nothing without a
  // file name.
  void LoadParamHistory(const TMemIniFile& Ini);
  void SaveParamHistory(TMemIniFile& Ini) const;
  // The settings section of a parameter's history.
  std::u16string ParamSection(const std::u16string& Name) const;

  int32_t FunctionCount() const { return static_cast<int32_t>(Functions.size()); }
  TVantoriqueFunction& Function(int32_t Index) const { return *Functions.at(static_cast<size_t>(Index)).second; }
  // Appends a function under its description; the template becomes its owner.
  TVantoriqueFunction& AddFunction(std::u16string Description, std::unique_ptr<TVantoriqueFunction> Function);

  // The mode text for a state of a mode.
  std::u16string& ModeText(TTemplateMode Mode, bool On);
  const std::u16string& ModeText(TTemplateMode Mode, bool On) const;

  // Sorted by name without regard to case; a name occurs once.
  std::vector<TParamEntry> Params;
  // In file order, each under its description (descriptions may repeat).
  std::vector<TFunctionEntry> Functions;
  std::u16string FileName;
  int32_t LoadedFunctionCount = 0;
  std::u16string Language;
  TStringStyle StringStyle = ssAsIs;
  std::u16string SchemeFile;
  std::u16string Comment;
  std::u16string CommentStart, CommentStop;
  std::u16string CommentXMLBegin, CommentXMLLine, CommentXMLEnd;
  std::u16string Author, AuthorEmail, AuthorWeb;
  std::u16string DotAllOn, DotAllOff, CaselessOn, CaselessOff, MultiLineOn, MultiLineOff;
  std::u16string FreeSpacingOn, FreeSpacingOff, ExplicitCaptureOn, ExplicitCaptureOff;
  std::u16string NamedDuplicateOn, NamedDuplicateOff, UnGreedyOn, UnGreedyOff;
  std::u16string SkipZeroLengthOn, SkipZeroLengthOff, SplitCaptureOn, SplitCaptureOff;
  std::u16string SplitEmptyOn, SplitEmptyOff;
  std::u16string LineBreak[kLineBreakTextCount];        // by the options' line-break mode
  std::u16string FlavorChoice[kFlavorChoiceTextCount];  // by the options' flavor choice
  std::u16string OptListBegin, OptListEnd, OptListDelimit, OptListBlank;
  bool OptListBreak = false;

 private:
  void ReadLines(const std::vector<std::u16string>& Lines, const std::u16string& Path);
};

// The lines of a template file's bytes: UTF-16 little-endian, a leading
// byte-order mark skipped; lines end with CR LF, CR or LF.
std::vector<std::u16string> TemplateFileLines(const std::string& Bytes);

}  // namespace vtq
