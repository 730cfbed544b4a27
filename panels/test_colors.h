#pragma once
// The colour scheme of the Test and Debug panels: twelve entries (plain and
// selected text, matches and groups in two alternating colours, iterations,
// the debugger's active token and its failed and successful matches), and a
// white-on-black variant that differs in the first two entries only. The
// highlighter, the result colourer and the debug view take their colours
// from it.
#include <string>
#include <vector>

#include "platform/exception.h"
#include "syntax/syntax_colors.h"

namespace vtq {

// A colourer of the Test panel was given a scheme of another class.
VTQ_DECLARE_EXCEPTION(EInvalidCast, Exception);

class TSyntaxColorsVantorique : public TSyntaxColors {
 public:
  TSyntaxColorsVantorique();
  std::u16string ClassName() const override { return u"TSyntaxColorsVantorique"; }
  void CreateColors() override;
  void SetSyntaxDefaults() override;
  // The names of entries 2 to 11 (the base puts those of 0 and 1 in front).
  void GetSyntaxNames(std::vector<std::u16string>& Names, bool APrefix) const override;

 protected:
  explicit TSyntaxColorsVantorique(TDeferCreate D) : TSyntaxColors(D) {}
};

class TSyntaxColorsVantoriqueWOB : public TSyntaxColorsVantorique {
 public:
  TSyntaxColorsVantoriqueWOB();
  std::u16string ClassName() const override { return u"TSyntaxColorsVantoriqueWOB"; }
  void SetSyntaxDefaults() override;
};

// The scheme as a TSyntaxColorsVantorique; raises EInvalidCast for any
// other scheme class.
const TSyntaxColorsVantorique& AsVantoriqueScheme(const TSyntaxColors& Scheme);

}  // namespace vtq
