#pragma once
// TVantoAction: one regular expression with everything needed to run it
// again: purpose, application preset, options, regex and replacement texts,
// split settings, description, test subject and library parameters. The
// setters keep it valid for its preset's flavors (Validate). Actions travel
// as copies (Clone, Assign, AssignRegex) between the main window, the
// history, the library and the clipboard.
//
// The file forms (the "action" XML element, single-action documents, the
// older binary record) are declared here and built in vanto_action_files.cpp;
// the library of actions is in vanto_library.h.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "buffer/edit_data.h"
#include "data/string_styles.h"
#include "data/test_scopes.h"
#include "data/vanto_flavor.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "flavors/regex_options_flavored.h"
#include "pattern/pattern.h"
#include "pattern/regex_purposes.h"
#include "pattern/replacement.h"
#include "platform/streams.h"

namespace vtq {

class TRegexGenerator;
class TRegexReplaceGenerator;
class TRegexTreeFlavored;
class TRegexTreeToken;

class IClipboardExt;

// The schema location named by "xmlns:vtq" in the documents the program
// writes, and the web site the newer-version message points to.
inline constexpr char kVantoriqueNamespace[] = "https://www.kavrel.example/xmlns/vantorique45.xsd";
inline constexpr char16_t kVantoriqueWebSite[] = u"https://www.kavrel.example/vantorique/";
// The version written into every action and library document.
inline constexpr char kVantoriqueFileVersion[] = "4.5";

// The split limit that means "no limit".
inline constexpr int32_t SplitNoLimit = -2147483647;

// One placeholder parameter of a library regex.
class TVantoActionParam {
 public:
  TVantoActionParam() = default;
  TVantoActionParam(std::u16string ADescription, std::u16string ADefaultValue)
      : Description(std::move(ADescription)), DefaultValue(std::move(ADefaultValue)) {}
  static std::unique_ptr<TVantoActionParam> CreateCopy(const TVantoActionParam& Source) {
    return std::make_unique<TVantoActionParam>(Source.Description, Source.DefaultValue);
  }

  std::u16string Description;
  std::u16string DefaultValue;
};

// An ordered list of named parameters that owns them. A sorted list keeps
// its names in order (ignoring case) and refuses a name it holds already; a
// plain list keeps the order of its source. Names are looked up ignoring case.
class TVantoActionParams {
 public:
  explicit TVantoActionParams(bool ASorted) : Sorted(ASorted) {}

  const bool Sorted;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const std::u16string& Name(int32_t Index) const { return items_.at(static_cast<size_t>(Index)).first; }
  TVantoActionParam& Param(int32_t Index) const { return *items_.at(static_cast<size_t>(Index)).second; }
  // -1 when no entry has the name.
  int32_t IndexOf(std::u16string_view Name) const;
  // A sorted list raises vtq::Exception for a name it holds already.
  void Add(std::u16string Name, std::unique_ptr<TVantoActionParam> Param);
  // Removes the entry and hands its parameter to the caller.
  std::unique_ptr<TVantoActionParam> Extract(int32_t Index);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::u16string, std::unique_ptr<TVantoActionParam>>> items_;
};

// The error of the last failed compile.
struct TCompileError {
  std::u16string Message;
  std::u16string HelpTopic;
  int32_t Start = 0;
  int32_t End = 0;
};

class TVantoAction {
 public:
  TVantoAction();
  ~TVantoAction();
  TVantoAction(const TVantoAction&) = delete;
  TVantoAction& operator=(const TVantoAction&) = delete;

  // --- Fields ---
  TVantoFlavor Flavor;
  TRegexPurpose Purpose = rpMatch;
  int32_t SplitLimit = 0;
  bool SplitCapture = false;
  bool SplitEmpty = false;
  // Parameters set aside by UpdateParameters (sorted list), or none.
  std::unique_ptr<TVantoActionParams> SpareParameters;
  std::unique_ptr<TRegexOptionsFlavored> Options;
  // Only while reading the older binary format: 1 8-bit strings, 2 UTF-16.
  uint8_t BinaryStringFormat = 0;
  bool Helpful = true;
  std::u16string Regex;
  std::u16string Replace;
  std::u16string Description;
  std::unique_ptr<TKVEditorData> TestData;
  TTestScope TestScope = tsFile;
  // The placeholders of a library regex, names like "%NAME%", or none.
  std::unique_ptr<TVantoActionParams> Parameters;

  // --- Copying ---
  static std::unique_ptr<TVantoAction> Clone(const TVantoAction& Source);
  void Assign(const TVantoAction& Source);
  // What decides how the regex runs: purpose, texts, preset, options, split.
  void AssignRegex(const TVantoAction& Source);

  // --- Setters (each validates; the four single values only on a change) ---
  void SetPurpose(TRegexPurpose Value);
  void SetSplitLimit(int32_t Value);
  void SetSplitCapture(bool Value);
  void SetSplitEmpty(bool Value);
  void SetOptions(const TRegexOptionsFlavored& Value);
  void SetFlavor(const TVantoFlavor& Value);
  void Validate();
  void ResetToFlavorDefaults();

  // --- Compiling (process-wide compilers; main thread only) ---
  // The caller passes empty outputs. A regex with an error gives no pattern;
  // a replace action's bad replacement gives no replacement.
  void Compile(std::unique_ptr<TPattern>& Pattern, std::unique_ptr<TPatternReplacement>& Replacement);
  // The error of the replacement compiler (True) or the regex compiler.
  TCompileError GetCompileError(bool ReplaceCompiler) const;

  // --- The shared writers, cleared and set up for this action ---
  TRegexGenerator& RegexGenerator(TRegexTreeFlavored* Tree, TRegexTreeToken* Token) const;
  TRegexReplaceGenerator& ReplaceGenerator() const;

  // --- Derived texts ---
  std::u16string GetCaption() const;
  std::u16string GetIdentifier() const;
  std::u16string GetSummary() const;
  std::u16string OptionsDescription() const;

  // --- Parameters ---
  void CollectParameters(const std::u16string& Text);
  void UpdateParameters();

  // --- Files (vanto_action_files.cpp) ---
  // Reads the "action" element whose start tag the reader has just read,
  // through its end tag. OlderFormat: files of version 3.x.
  static std::unique_ptr<TVantoAction> ReadXML(TKVXMLReader& Reader, bool OlderFormat);
  // Writes the attributes and children of the "action" element the caller opened.
  void WriteXML(TKVXMLWriter& Writer, bool RegexOnly) const;
  // A single-action document from the stream's position.
  static std::unique_ptr<TVantoAction> CreateFromXMLStream(TStream& Stream);
  static std::unique_ptr<TVantoAction> CreateFromFile(const std::u16string& FileName);
  // The older binary record with string format V (1 or 2).
  static std::unique_ptr<TVantoAction> CreateFromBinary(uint8_t StringFormat, TStream& Stream);
  void SaveToStream(TStream& Stream, bool RegexOnly) const;
  // One string of the binary record in BinaryStringFormat.
  std::u16string ReadBinaryString(TStream& Stream) const;

  // --- Source-code text (vanto_action_strings.cpp) ---
  // The regex or the replacement as a literal of the style, and back: the
  // result replaces Regex or Replace. The regex operator styles (javascript,
  // perlop, phppreg, ruby) also set the options they carry, may set the
  // purpose and the replacement (Perl s///) and may move the action to a
  // built-in preset of that language. Nothing here validates the action
  // except SetPurpose in the Perl s/// case.
  std::u16string GetRegexAsString(TStringStyle Style) const;
  std::u16string GetReplaceAsString(TStringStyle Style) const;
  void SetRegexFromString(const std::u16string& Text, TStringStyle Style);
  void SetReplaceFromString(const std::u16string& Text, TStringStyle Style);
  // /regex/flags with the case-insensitive and multi-line letters.
  std::u16string GetRegexAsJavaScriptOp() const;
  void SetRegexFromJavaScriptOp(const std::u16string& Text);
  // m// or s/// with the dot-all, case, multi-line and free-spacing letters.
  std::u16string GetPerlOperator() const;
  void SetFromPerlOperator(const std::u16string& Text);
  // A single-quoted PHP string holding the delimited pattern and modifiers.
  std::u16string GetRegexAsPHPPreg() const;
  void SetRegexFromPHPPreg(const std::u16string& Text);
  // /regex/ with Ruby's m (dot-all), i and x letters.
  std::u16string GetRegexAsRubyOp() const;
  void SetRegexFromRubyOp(const std::u16string& Text);
};

// The action on the clipboard in the program's own format (a single-action
// document, or the older binary form); none when there is none or it cannot
// be read.
std::unique_ptr<TVantoAction> ActionFromClipboard(IClipboardExt& Clipboard);
// The same with the installed clipboard (none when none is installed).
std::unique_ptr<TVantoAction> ActionFromClipboard();

// Puts the action on the clipboard: as text, its regex as a literal of the
// style, followed (when Separator is not empty) by the separator and the
// option words, and for a replace action by the separator and the
// replacement literal; in the program's own format, a single-action document
// (RegexOnly: no test scope, description, test data or parameters).
void PutActionOnClipboard(IClipboardExt& Clipboard, const TVantoAction& Action, bool RegexOnly, TStringStyle Style,
                          const std::u16string& Separator);
// The same with the installed clipboard (nothing happens when none is installed).
void PutActionOnClipboard(const TVantoAction& Action, bool RegexOnly, TStringStyle Style,
                          const std::u16string& Separator);

}  // namespace vtq
