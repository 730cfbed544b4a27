#pragma once
// The colour schemes of the regex and replacement colourers: 16 entries
// numbered like the colour indexes of the regex colourer (entry 1 is the
// selected text), and an optional 17th entry for the list separator of the
// file-mask lists.
#include "syntax/syntax_colors.h"

namespace vtq {

class TSyntaxColorsRegex : public TSyntaxColors {
 public:
  TSyntaxColor* ListSeparatorColor = nullptr;  // entry 16 once added

  TSyntaxColorsRegex();
  std::u16string ClassName() const override { return u"TSyntaxColorsRegex"; }
  // Appends entry 16 and sets its default.
  void AddListSeparatorColor();

  void CreateColors() override;
  void SetSyntaxDefaults() override;
  void GetSyntaxNames(std::vector<std::u16string>& Names, bool APrefix) const override;
  virtual void SetListSeparatorDefault();

 protected:
  explicit TSyntaxColorsRegex(TDeferCreate D) : TSyntaxColors(D) {}
};

class TSyntaxColorsRegExWOB : public TSyntaxColorsRegex {
 public:
  TSyntaxColorsRegExWOB();
  std::u16string ClassName() const override { return u"TSyntaxColorsRegExWOB"; }
  void SetSyntaxDefaults() override;
  void SetListSeparatorDefault() override;
};

// No colours at all but a bold list separator.
class TSyntaxColorsRegExNone : public TSyntaxColorsRegex {
 public:
  TSyntaxColorsRegExNone();
  std::u16string ClassName() const override { return u"TSyntaxColorsRegExNone"; }
  void SetSyntaxDefaults() override;
  void SetListSeparatorDefault() override;
};

// The names of the regex colour indexes 0 to 15 ("文本" for any other).
std::u16string RegexColorName(int32_t Index);

}  // namespace vtq
