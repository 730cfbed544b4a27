#pragma once
// TRegexReplaceGenerator writes the tokens of a replacement text in the
// syntax of one replacement flavor: literal text escaped for the flavor,
// backreferences by number and name with optional case conversion, the whole
// match, the text around it, the subject, the highest-numbered group, and
// characters as escapes. Every token has a Write, which uses the first form
// the flavor has (or a fixed fallback), and a CanWrite.
//
// Literal text is escaped lazily: consecutive literal pieces are escaped as
// one piece once another token follows them or the text is fetched, so the
// escaping sees what follows the literal. Read the result with GetText.
#include <cstdint>
#include <functional>
#include <string>

#include "convert/regex_generator_base.h"
#include "flavors/flavor_catalogue.h"
#include "pattern/pattern_char.h"
#include "pattern/regex_purposes.h"
#include "text/case_conversion.h"

namespace vtq {

class TRegexReplaceGenerator : public TRegexGeneratorBase {
 public:
  // Told of a character that the flavor's literal escaping cannot express.
  std::function<void(char16_t Ch)> OnUnescapable;
  int32_t PendingStart = 0;  // 1-based start in Text of literal text not yet escaped; 0 when none
  int32_t PendingEnd = 0;    // 1-based end of that literal text
  TPatternChar* GuardedChars = nullptr;  // not owned
  int32_t GuardedPos = -1;   // length of Text at which GuardedChars applies; -1: no guard
  std::u16string Text;       // written so far (the last literal part possibly not yet escaped)
  TRegexReplaceFlavor ReplaceFlavor = TRegexReplaceFlavor(0);
  bool StringSyntax = false;  // written as the contents of a string literal

  void Clear();
  // Settles the pending literal text, then answers Text.
  std::u16string GetText();
  void WriteText(const std::u16string& AText);  // appended unchanged
  void WriteLiteral(const std::u16string& Lit);
  void MarkLiteral(int32_t Start);
  void SetGuardedChars(TPatternChar* Chars);

  void WriteChar(char16_t Ch, bool AllowShort);
  void WriteControlChar(char16_t Ch, bool AllowShort);
  bool WriteCodePointEscape(char16_t Ch, bool AllowShort);
  void WriteOctalEscape(int32_t Value, bool LeadingZero, bool AllowShort);

  void WriteNamedBackreference(const std::u16string& Name, int32_t Position = -1) override;
  bool CanWriteNamedBackreference(const std::u16string& Name) const override;
  void WriteNumberedBackreference(int32_t Number, int32_t Position = -1) override;
  bool CanWriteNumberedBackreference(int32_t Number) const override;
  // Case modes are the values of TCaseConversion (text/case_conversion.h).
  void WriteNamedBackreferenceCased(const std::u16string& Name, uint8_t Mode);
  void WriteNumberedBackreferenceCased(int32_t Number, uint8_t Mode);
  void WriteCaseStart(uint8_t Mode);
  void WriteCaseEnd(uint8_t Mode);
  bool CanWriteCaseConversion(uint8_t Mode) const;
  bool CanWriteBackreferenceCase(uint8_t Mode) const;

  void WriteWholeMatch();
  bool CanWriteWholeMatch() const;
  void WriteSubject();
  bool CanWriteSubject() const;
  void WriteSubjectLeft();
  bool CanWriteSubjectLeft() const;
  void WriteSubjectRight();
  bool CanWriteSubjectRight() const;
  void WriteHighestGroup();
  bool CanWriteHighestGroup() const;

 private:
  bool Has(TRegexAspect Aspect) const;
  // The bit of a pair: the first without string syntax, the second with it.
  bool Has(TRegexAspect Plain, TRegexAspect String) const { return Has(StringSyntax ? String : Plain); }
  bool HasAny(std::initializer_list<TRegexAspect> Aspects) const;
};

}  // namespace vtq
