#pragma once
// The placeholders of a template function's code in a colour of their own,
// while the code is edited: TTemplatePlaceholderParser colours only the
// placeholders (and the section markers) that code generation knows, in
// upper case; TTemplateRAROParser colours the language with a custom scheme
// and takes the placeholders, in any case, as the first element of every
// syntax of the scheme.
#include <memory>
#include <string>

#include "syntax/cscs_parser.h"
#include "syntax/syntax_parser.h"

namespace vtq {

class TPatternMatcher;

// Every placeholder and section marker the generator replaces.
extern const char16_t kTemplatePlaceholderRegex[];
// The entry of a colour set that placeholders take (a scheme's colour 34).
inline constexpr int32_t kPlaceholderColorEntry = 35;

class TTemplatePlaceholderParser : public TSyntaxParser {
 public:
  TTemplatePlaceholderParser();
  ~TTemplatePlaceholderParser() override;
  std::u16string ClassName() const override { return u"TTemplatePlaceholderParser"; }

  std::unique_ptr<TSyntaxColor> NormalColor;       // colour 0: other text
  std::unique_ptr<TSyntaxColor> PlaceholderColor;  // colour 1: placeholders
  std::unique_ptr<TPatternMatcher> Matcher;        // the placeholder regex, case-sensitive

  int32_t GetColorCount() override { return 2; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  // No names of its own for the preferences.
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  // Runs only where placeholders are: (0, start) before the first, (1, its
  // start), (0, after it); adjacent placeholders make one run. A range
  // without placeholders gets no runs.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  void SetDefaultColors() override {}
  // Other text from entry 0, placeholders from entry 35.
  void ApplyColors(const TSyntaxColors& Scheme) override;
};

class TTemplateRAROParser : public TCSCSParser {
 public:
  std::u16string ClassName() const override { return u"TTemplateRAROParser"; }
  // "Placeholders" first, then the scheme's own elements of the syntax.
  void ReadElements(TCSCSFile& F, TCSCSSubSyntax& Sub) override;
};

}  // namespace vtq
