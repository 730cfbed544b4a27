// libFuzzer entry point of pasted source code: the literal readers of every
// string style and the four regex operators (JavaScript, Perl, PHP preg,
// Ruby), as the paste commands run them on an action.
// Input: [style][preset][switches] regex text NUL replacement text (UTF-8).
// The style byte picks one of the 26 styles, the preset byte a built-in
// preset; switch bits: 0 replace action, 1 dot-all, 2 case-insensitive,
// 3 multi-line, 4 free-spacing, 5 ungreedy, 6 string syntax.
#include <cstddef>
#include <cstdint>

#include "data/vanto_action.h"
#include "fuzz_input.h"

namespace {

using vtq::fuzz::Check;

bool HasBackslash(const std::u16string& s) { return s.find(u'\\') != std::u16string::npos; }

bool AllOccur(const std::u16string& s, std::u16string_view Candidates) {
  for (char16_t c : Candidates)
    if (s.find(c) == std::u16string::npos) return false;
  return true;
}

std::string Switches(const vtq::TVantoAction& A) {
  const vtq::TRegexOptionsFlavored& o = *A.Options;
  return std::string() + (o.DotAll ? "s" : "") + (o.CaseInsensitive ? "i" : "") + (o.MultiLine ? "m" : "") +
         (o.FreeSpacing ? "x" : "") + (o.Ungreedy ? "U" : "");
}

// Written and read into a copy, an operator gives the same text again, and
// the copy reads its own operator back to the same regex and options.
void CheckStable(const vtq::TVantoAction& A, vtq::TStringStyle Style, const char* Name) {
  auto b = vtq::TVantoAction::Clone(A);
  const std::u16string written = A.GetRegexAsString(Style);
  b->SetRegexFromString(written, Style);
  Check(b->GetRegexAsString(Style) == written, std::string(Name) + " operator is not stable");
  auto c = vtq::TVantoAction::Clone(*b);
  c->SetRegexFromString(written, Style);
  Check(c->Regex == b->Regex && Switches(*c) == Switches(*b), std::string(Name) + " operator reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vtq;
  fuzz::TFuzzInput in(Data, Size);
  const auto style = static_cast<TStringStyle>(in.Byte() % kStringStyleCount);
  const TBuiltInFlavor& preset = BuiltInFlavors[in.Byte() % kBuiltInFlavorCount];
  const uint8_t bits = in.Byte();
  const std::u16string text = in.Text(false);
  const std::u16string replaceText = in.Text(false);

  TVantoAction a;
  a.SetFlavor(BuiltInFlavor(preset));
  a.SetPurpose((bits & 1) ? rpReplace : rpMatch);
  TRegexOptionsFlavored& o = *a.Options;
  o.DotAll = bits & 2;
  o.CaseInsensitive = bits & 4;
  o.MultiLine = bits & 8;
  o.FreeSpacing = bits & 16;
  o.Ungreedy = bits & 32;
  o.StringSyntax = bits & 64;

  const bool operatorStyle = style == ssJavaScriptOperator || style == ssPerlOperator || style == ssPHPPregString ||
                             style == ssRubyOperator;
  try {
    a.SetRegexFromString(text, style);
    a.SetReplaceFromString(replaceText, style);
  } catch (const Exception&) {
    // Some literal readers refuse a character code out of range; the operators never fail.
    Check(!operatorStyle, "an operator reader raised");
    return 0;
  }
  if (!operatorStyle) return 0;
  // The operators only take characters away (PHP's pattern, Perl's parts).
  Check(a.Regex.size() <= text.size() || a.Regex == u"", "the pasted regex is longer than the text");

  // Written and read again: the slash operators keep their text; Perl and
  // PHP give back a regex without backslashes when a delimiter is free.
  CheckStable(a, ssJavaScriptOperator, "JavaScript");
  CheckStable(a, ssRubyOperator, "Ruby");
  if (!HasBackslash(a.Regex) && !HasBackslash(a.Replace)) {
    auto b = TVantoAction::Clone(a);
    // "$" and "@" are written so that Perl does not interpolate them.
    const std::u16string perlText = a.Regex + (a.Purpose == rpReplace ? a.Replace : u"");
    if (!AllOccur(perlText, u"/!%~") && perlText.find_first_of(u"$@") == std::u16string::npos) {
      b->SetFromPerlOperator(a.GetPerlOperator());
      Check(b->Regex == a.Regex && b->Replace == a.Replace, "a Perl operator does not read back");
    }
    if (!AllOccur(a.Regex, u"/%#&!~")) {
      b->Regex = u"x";
      b->SetRegexFromPHPPreg(a.GetRegexAsPHPPreg());
      Check(b->Regex == a.Regex, "a PHP preg string does not read back");
    }
  }
  return 0;
}
