#pragma once
// TRegexReplaceParserFlavored reads a replacement text the way one
// replacement flavor does. The grammar is the plain replacement parser's
// extended grammar, the union of every flavor's syntax; the overridden
// actions decide from the flavor's row of the kind-9 capability table
// whether the text just recognised is syntax, which token it becomes and
// whether it is an error. Syntax the flavor lacks is literal text, an
// invalid token or an incomplete one.
//
// One instance is reused for many parses; each parse starts from the same
// state, an open \Q quote included.
#include <cstdint>
#include <functional>
#include <string>

#include "flavors/flavor_catalogue.h"
#include "pattern/regex_purposes.h"
#include "regex/regex_replace_parser.h"

namespace vtq {

// The replacement syntax introduced by a backslash, and by a dollar sign: a
// flavor with none of these indices reads that character as literal text.
inline constexpr TAspectSet9 ReplaceBackslashSyntax = TAspectSet9{8, 9, 16, 17, 20, 23, 25, 27, 29, 40, 48, 49, 55,
                                                                  57, 59} +
                                                      TAspectSet9::Range(33, 37) + TAspectSet9::Range(61, 74) +
                                                      TAspectSet9::Range(78, 83) + TAspectSet9::Range(88, 103) +
                                                      TAspectSet9::Range(105, 119);
inline constexpr TAspectSet9 ReplaceDollarSyntax{12, 13, 17, 18, 21, 24, 26, 28, 30, 41,
                                                 42, 43, 45, 46, 47, 50, 51, 56, 58, 60};

// Whether a referenced group (number, name) may not take part in a match.
using TRegexCheckBackRefCanNonParticipatingEvent = std::function<bool(int32_t Number, const std::u16string& Name)>;

// Java and PCRE2 read the replacement text only at a match: a reference to a
// group the regex lacks fails there, and a subject without a match is no error.
inline bool ReplaceFlavorChecksGroupsAtMatch(TRegexReplaceFlavor f) {
  return f == rrfJava4 || f == rrfJava7 || f == rrfPCRE1010;
}

class TRegexReplaceParserFlavored : public TRegexReplaceParser {
 public:
  explicit TRegexReplaceParserFlavored(bool APlaceholders);
  ~TRegexReplaceParserFlavored() override;

  TRegexCheckBackRefCanNonParticipatingEvent OnCheckBackRefCanNonParticipating;
  TRegexReplaceFlavor ReplaceFlavor = TRegexReplaceFlavor(0);
  bool LowerSpan = false;         // a \L span is open
  bool UpperSpan = false;         // a \U span is open
  bool InQuote = false;           // a \Q quote is open
  bool QuotedLowerSpan = false;   // LowerSpan to restore when the quote ends
  bool QuotedUpperSpan = false;   // UpperSpan to restore when the quote ends
  bool SpanReplaced = false;      // the open span replaced another without \E between

  void BuildGrammar(bool Placeholders) override;
  TPatternTokenVerdict ParseBackslash(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseDollar(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseEscapedBackslash(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseEscapedDollar(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseControlEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseHexEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseWholeMatch(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLastGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseGroupNumber(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseGroupNextDigit(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseCaseLetter(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNamedGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseOctalEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseOctalBraces(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseCaseEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict AddToken(int32_t Pos, uint8_t Index) override;
  void MarkIncomplete() override;
  void MarkComplete() override;
  bool ShortensUndefinedGroup(int32_t Number) override;
  void ClearEscape() override;
  TPatternTokenVerdict AddCharToken(int32_t Pos, uint8_t Index, char16_t Ch) override;

  // An invalid token {9,Index} ending at Pos.
  TPatternTokenVerdict AddInvalidReplaceToken(int32_t Pos, uint8_t Index);
  // The same for a named replacement capability (kind 9).
  TPatternTokenVerdict AddToken(int32_t Pos, TRegexAspect Aspect) { return AddToken(Pos, Aspect.Index); }
  TPatternTokenVerdict AddInvalidReplaceToken(int32_t Pos, TRegexAspect Aspect) {
    return AddInvalidReplaceToken(Pos, Aspect.Index);
  }
  // The current reference's case conversion from the open spans.
  void ApplySpanCase();

  bool Has(int Index) const;
  bool Has(TRegexAspect Aspect) const;

 private:
  bool StringSyntax() const;
  // x(i, j): i without string syntax, j with it.
  uint8_t X(uint8_t Plain, uint8_t String) const { return StringSyntax() ? String : Plain; }
  uint8_t X(TRegexAspect Plain, TRegexAspect String) const { return X(Plain.Index, String.Index); }
  TPatternTokenVerdict Literal(TPatternMatcherState* State);
  // AddCharToken with the escape's whole value (which may exceed U+FFFF).
  TPatternTokenVerdict AddCharValue(int32_t Pos, uint8_t Index, uint32_t Value);
  int32_t TextEnd() const;
};

}  // namespace vtq
