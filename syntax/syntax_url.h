#pragma once
// Colours web and e-mail addresses, found by one built-in regular
// expression, and reports clicks and hints on them. Colour indexes: 0 plain
// text, 1 address, 2 e-mail address.
#include <memory>

#include "syntax/syntax_parser.h"

namespace vtq {

class TPatternGroup;
class TPatternMatcher;

class TSyntaxParserURL : public TSyntaxParser {
 public:
  // Compiles the address pattern (a failure raises).
  TSyntaxParserURL();
  ~TSyntaxParserURL() override;
  std::u16string ClassName() const override { return u"TSyntaxParserURL"; }

  std::unique_ptr<TSyntaxColor> ColorURL;
  std::unique_ptr<TSyntaxColor> ColorMail;
  std::unique_ptr<TSyntaxColor> ColorPlain;
  TSyntaxParserEvent OnClickURL;
  TSyntaxParserEvent OnClickMail;
  TSyntaxParserEvent OnHintURL;
  TSyntaxParserEvent OnHintMail;
  std::unique_ptr<TPatternMatcher> Matcher;  // owns the compiled address pattern
  TPatternGroup* MailGroup = nullptr;        // capture group 1: the e-mail alternative

  int32_t GetColorCount() override { return 3; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  bool HintAt(TKVLinearEditor* Editor, int32_t Position) override;
  void SetDefaultColors() override;
  // Plain text from entry 0, both address kinds from entry 3 (colours and
  // style only).
  void ApplyColors(const TSyntaxColors& Scheme) override;

  // Adds the runs of [From, To).
  void ScanURLs(int32_t From, int32_t To);

 private:
  // Calls the event of the address run at a position; false on other runs.
  bool FireAt(TKVLinearEditor* Editor, int32_t Position, const TSyntaxParserEvent& OnURL,
              const TSyntaxParserEvent& OnMail);
};

}  // namespace vtq
