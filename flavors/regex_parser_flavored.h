#pragma once
// TRegexParserFlavored parses the syntax of one regex flavor. The grammar is
// the base parser's extended grammar, the union of every flavor's syntax;
// the overridden actions decide, from the capability tables of the flavor in
// effect, whether the text just recognised is syntax at all, what its token
// means and whether it is an error. In strict mode (Helpful off) the parser
// accepts what the real flavor accepts; in helpful mode it also reports
// constructs the flavor accepts but that users rarely mean.
//
// The tree must be a TRegexTreeFlavored; its options, when set, a
// TRegexOptionsFlavored. One parser is reused for many parses; every parse
// starts from the same state whatever was parsed before.
#include <cstdint>
#include <memory>
#include <string>

#include "flavors/flavor_catalogue.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/literal_list.h"
#include "regex/regex_parser.h"

namespace vtq {

class TRegexParserFlavored : public TRegexParser {
 public:
  explicit TRegexParserFlavored(bool Placeholders);
  ~TRegexParserFlavored() override;

  // The base parse, after undoing an explicit-capture switch that a named
  // group made in the previous parse (see RequestExplicitCaptureRestart).
  void Parse(TKVEditorData* ASource, int32_t FromOffset, int32_t ToOffset, TRegexTree* ATree);

  // --- Fields ---
  bool IntersectionDeclined = false;  // ParseClassIntersection declined the && and [ it saw
  TRegexFlavor Flavor = TRegexFlavor(0);  // flavor in effect at the parse position
  bool LiteralRest = false;           // mode letter q made the rest of the regex literal
  bool LowerSpan = false;             // a \L span is open
  bool UpperSpan = false;             // a \U span is open
  bool SpanReplaced = false;          // the open span replaced another without \E between
  bool ConditionGroupPending = false;
  int32_t LateGroupCount = 0;
  std::unique_ptr<TPatternStrings> PosixClassNames;
  std::unique_ptr<TPatternStrings> PosixClassNamesCaseless;
  bool CheckAllConstructs = false;

  // --- Overridden operations ---
  TPatternTokenVerdict ParseCaret(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseTrailingBackslash(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseOctalEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassOctalEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseHexEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseControlEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassControlEscape(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseAlternation(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLazySuffix(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParsePossessiveSuffix(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassOpen(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassLineBreak(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassSubtraction(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassClose(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassIntersectionPlain(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassIntersection(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNamedGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseComment(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseCallout(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassWhitespace(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassLineComment(TPatternMatcherState* State) override;
  void ResetState() override;
  void AddQuantifier(uint8_t Index, int32_t Min, int32_t Max, int32_t Pos, TRegexTreeToken* Target) override;
  void OpenGroup(uint8_t Index, int32_t OpenLength) override;
  void OpenNamedGroup(TPatternMatcherState* State) override;
  void OpenGroupAt(uint8_t Index, int32_t Pos) override;
  void ApplyModeModifiers() override;
  bool CheckAfterSubtraction(int32_t Pos) override;
  void AddLiteralHyphen(int32_t Pos) override;
  // The base operations turn a pending hyphen into a literal without saying
  // where it stands; this reads it as a hyphen at the end of a class, or
  // before a shorthand while a class escape is being read.
  void RangeToHyphen(TRegexTreeToken* Token) override;
  bool NumbersNamedGroupsLast(uint8_t Index) override;
  void AddCharToken(int32_t Pos, uint8_t Index, bool InClass) override;
  TPatternTokenVerdict AddCodePoint(int32_t Pos, uint8_t TokenType) override;

  // --- Operations of this class ---
  // A pending range hyphen that gets no end, at a place of the given
  // kind-4 hyphen index.
  void RangeToHyphen(TRegexTreeToken* Token, uint8_t Index);
  bool CheckEmptyGroup();
  void CheckGroupName(const std::u16string& Name, bool Duplicate);
  void QuantifierAsLiteral();
  void AcceptQuantifiedAnchor(uint8_t X, uint8_t Y);
  void CheckQuantifierSuffix();
  void OpenClassOperation(uint8_t Index, int32_t Pos);
  bool CloseClassOperation(TRegexTreeToken*& T);
  TPatternTokenVerdict AddSpecialCharToken(TRegexAspect Aspect, int32_t Pos, bool InClass);
  TPatternTokenVerdict ParseOctalValue(int32_t Pos, uint8_t Type);
  TPatternTokenVerdict ParseControlChar(TPatternMatcherState* State, bool InClass);
  TPatternTokenVerdict AddControlCharToken(int32_t Pos, char16_t Ch, uint8_t B, uint8_t C, uint8_t E, uint8_t F);
  TPatternTokenVerdict ParseCaseCharEscape(int32_t Pos, char16_t Letter, uint8_t Type);
  TPatternTokenVerdict ParseCaseSpanEscape(int32_t Pos, char16_t Letter, uint8_t Type);
  TPatternTokenVerdict ParseQuoteEnd(int32_t Pos, uint8_t Type);
  TPatternTokenVerdict ParseQuoteStart(int32_t Pos, uint8_t Type);
  bool IsEscapedInQuote(int32_t Pos);
  void ReclassifyInvalidEscape(char16_t Ch, uint8_t Type);
  // For a named group in a flavor without an explicit-capture option: plain
  // groups stop capturing, so the option is switched on and the parse runs
  // again. The switch lasts for this parse only; the next Parse undoes it
  // unless the owner changed the option in between.
  void RequestExplicitCaptureRestart();

  // The flavored tree being filled (nil between parses).
  TRegexTreeFlavored* FlavoredTree() const { return static_cast<TRegexTreeFlavored*>(Tree); }
  bool Has(int Kind, int Index) const;
  bool Has(TRegexAspect Aspect) const { return Has(Aspect.Kind, Aspect.Index); }

 protected:
  bool ExtraModeAt(const TRegexTreeToken* Token) const;
  bool StringSyntax() const { return Tree && Tree->Options && Tree->Options->StringSyntax; }
  bool AtClassStart() const { return Tree->Current && Tree->Current->IsAtClassStart(); }

 private:
  // Set by ParseHexEscape's call of AddCharToken, which cannot answer one.
  TPatternTokenVerdict CharTokenVerdict = ptvDefault;
  // The hyphen index the one-argument RangeToHyphen uses.
  uint8_t PendingHyphenIndex = 122;
  // This parser switched the tree's explicit capture on in its last parse.
  bool ExplicitCaptureSwitched = false;
  TRegexOptions* ExplicitCaptureOptions = nullptr;

  TRegexTreeToken* AddTokenAt(int32_t Pos, uint8_t Type, TRegexAspect Aspect);
  TRegexTreeToken* AddCaseToken(int32_t Pos, char16_t Letter, uint8_t Type);
  TPatternTokenVerdict FlavoredClassEscape(TPatternMatcherState* State, char16_t Ch, bool& Handled);
  TPatternTokenVerdict FlavoredEscape(TPatternMatcherState* State, char16_t Ch, bool& Handled);
  void CheckEscapeToken(char16_t Ch);
  void CheckClassEscapeToken(char16_t Ch);
  void CheckReversedRanges(TRegexTreeToken* Class);
  void CheckNegatedShorthandFirst(TRegexTreeToken* Class);
  TPatternTokenVerdict AddAmpersands(TPatternMatcherState* State, int32_t Count, bool& Done);
};

}  // namespace vtq
