#pragma once
// Colours a list of messages line by line by the word each line begins with:
// 1 warning, 2 error or fatal error, 3 success, 0 any other line.
#include <memory>
#include <string>

#include "buffer/edit_data.h"
#include "syntax/syntax_parser.h"

namespace vtq {

class TSyntaxParserError : public TSyntaxParser {
 public:
  TSyntaxParserError();
  ~TSyntaxParserError() override;
  std::u16string ClassName() const override { return u"TSyntaxParserError"; }

  std::unique_ptr<TSyntaxColor> ColorWarning;
  std::unique_ptr<TSyntaxColor> ColorError;
  std::unique_ptr<TSyntaxColor> ColorSuccess;
  std::unique_ptr<TSyntaxColor> ColorPlain;
  // Compared with the start of each line folded to lower case.
  std::u16string WarningString = u"warning";
  std::u16string ErrorString = u"error";
  std::u16string FatalString = u"fatal";
  std::u16string SuccessString = u"success";

  int32_t GetColorCount() override { return 4; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  void SetDefaultColors() override;
  // Entries 0, 30, 31 and 28 of a general scheme (colours and style only).
  void ApplyColors(const TSyntaxColors& Scheme) override;

 private:
  // Whether the line from Cursor (ending at LineEnd) begins with the word.
  bool LineStartsWith(PosKVEdit Cursor, int32_t LineEnd, const std::u16string& Word);
};

}  // namespace vtq
