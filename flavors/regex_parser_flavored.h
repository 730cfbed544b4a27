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

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/literal_list.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_parser.h"

namespace vtq {

// Ranges of kind-6 aspects (groups and calls) that the flavored parser tests
// as a whole: whether the flavor has any aspect of the range.
inline constexpr uint8_t kLookbehindAspectFirst = 77;      // (?<=...) to (?<!...)
inline constexpr uint8_t kLookbehindAspectLast = 82;
inline constexpr uint8_t kRecursionAspectFirst = 98;       // (?R), (?0) ...: recursion of the whole regex
inline constexpr uint8_t kNumberedCallAspectFirst = 104;   // (?1), \g<1> ...: call of a numbered group
inline constexpr uint8_t kNumberedCallAspectLast = 108;
inline constexpr uint8_t kCallBeforeGroupAspect = 109;     // a call before its group: a rule, not a syntax
inline constexpr uint8_t kNamedCallAspectFirst = 120;      // (?&name), \g<name> ...: call of a named group
inline constexpr uint8_t kNamedCallAspectLast = 123;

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
  // A lookbehind group was opened in this parse: until then no group can
  // close inside one, and the length walks of group closes are skipped.
  bool LookbehindSeen = false;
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
  TPatternTokenVerdict RequireFreeSpacing(TPatternMatcherState* State) override;
  TPatternTokenVerdict RequireClassComment(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseCallout(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassWhitespace(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassLineComment(TPatternMatcherState* State) override;
  bool FreeSpacingSkips(char16_t C) override;
  bool CommentEndsAt(char16_t C) override;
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
  void AcceptQuantifiedAnchor(TRegexAspect X, TRegexAspect Y);
  void CheckQuantifierSuffix();
  void OpenClassOperation(uint8_t Index, int32_t Pos);
  bool CloseClassOperation(TRegexTreeToken*& T);
  // At the end of the parse: closes the class operations the text left open.
  void CloseClassOperationsLeftOpen();
  TPatternTokenVerdict AddSpecialCharToken(TRegexAspect Aspect, int32_t Pos, bool InClass);
  TPatternTokenVerdict ParseOctalValue(int32_t Pos, uint8_t Type);
  TPatternTokenVerdict ParseControlChar(TPatternMatcherState* State, bool InClass);
  // The four forms of a control escape for the characters of one range:
  // the character's low five bits, the character with bit 0x40 flipped, and
  // two errors.
  struct TControlCharForms {
    TRegexAspect Mask, Xor, Error, ErrorSecond;
  };
  // The form the flavor reads: the first of ErrorSecond, Error, Xor and
  // Mask it has; an aspect of kind 2 with index 0 for none.
  TRegexAspect ControlCharForm(const TControlCharForms& Forms) const;
  // Adds the token of a control escape of a non-letter character in the
  // flavor's form (ControlCharForm); declines when the flavor reads none.
  TPatternTokenVerdict AddControlCharInFlavorForm(int32_t Pos, char16_t Ch, const TControlCharForms& Forms);
  // Adds a token of the aspect (with Char Value) that ends at Pos: valid
  // where the flavor has the aspect, invalid where not, and then the escape
  // letter Ch reclassified (ReclassifyInvalidEscape).
  void AddEscapeValidIfFlavorHas(int32_t Pos, TRegexAspect Aspect, char16_t Value, char16_t Ch);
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
  bool Has(int Kind, int Index) const { return RegexFlavorHas(Flavor, Kind, Index); }
  bool Has(TRegexAspect Aspect) const { return Has(Aspect.Kind, Aspect.Index); }

 protected:
  bool ExtraModeAt(const TRegexTreeToken* Token) const;
  bool StringSyntax() const { return Tree && Tree->Options && Tree->Options->StringSyntax; }
  bool AtClassStart() const { return Tree->Current && Tree->Current->IsAtClassStart(); }

 private:
  // Set by ParseHexEscape's call of AddCharToken, which cannot answer one.
  TPatternTokenVerdict CharTokenVerdict = ptvDefault;
  // The hyphen index the one-argument RangeToHyphen uses.
  uint8_t PendingHyphenIndex = faHyphenLastInClass.Index;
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

  // ===== References, calls, conditions, group and quantifier syntax, named
  // classes and properties, and the finishing of the tree. =====
 public:
  // References and calls (regex_parser_flavored_refs.cpp).
  TPatternTokenVerdict ParseBackreference(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseBackrefDigit(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseBackrefNextDigit(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNamedReference(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseSubroutineCall(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseRecursion(TPatternMatcherState* State) override;
  // An invalid token of the aspect ending at Pos; a range hyphen right
  // before it becomes a literal hyphen.
  void AddInvalidToken(TRegexAspect Aspect, int32_t Pos);
  bool CheckBackrefInLookbehind(TRegexTreeToken* T);
  void CheckBackreference(TRegexTreeToken* T);
  void CheckCallTarget(TRegexTreeToken* T);

  // Conditionals (regex_parser_flavored_conditions.cpp).
  TPatternTokenVerdict ParseConditionOpen(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseConditionGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseConditionName(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseConditionDefine(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseConditionVersion(TPatternMatcherState* State) override;
  void ValidateConditions(TRegexTreeToken* First, const TAspectSet6& Indices) override;

  // Group syntax (regex_parser_flavored_group_syntax.cpp).
  TPatternTokenVerdict ParseGroupOpen(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseInvalidGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNonCapturingGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseAtomicGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseBranchReset(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseModeSpan(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLookahead(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNegativeLookahead(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLookbehind(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNegativeLookbehind(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseBalancingGroup(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseGroupClose(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseModeModifier(TPatternMatcherState* State) override;
  // In a flavor without an explicit-capture option, a named group makes the
  // plain groups non-capturing: True when the parse must start again.
  bool RestartForNamedGroups();
  // The length in characters of the alternative that starts at Token.
  int32_t AlternativeLength(const TRegexTreeToken* Token);

  // Quantifier syntax, literals, line breaks and simple tokens
  // (regex_parser_flavored_quantifier_syntax.cpp).
  TPatternTokenVerdict ParseQuestionMark(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParsePlus(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseInterval(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseNewLine(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseDollar(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineComment(TPatternMatcherState* State) override;

  // POSIX bracket items, properties and extension syntax
  // (regex_parser_flavored_properties.cpp).
  TPatternTokenVerdict ParsePosixClass(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParsePosixWordBoundary(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseExtension(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseUnicodeProperty(int32_t Pos, bool OneLetter, bool Negated, bool InClass) override;
  bool ScriptBeforeBlock() override;

  // Finishing the tree (regex_parser_flavored_finish.cpp).
  void FinishTree() override;
  void ValidateReferences(TRegexTreeToken* First) override;
  void CheckEmptyAlternative() override;
  void CheckTrailingAlternation() override;
  void CheckInfiniteRecursion();
  // Whether the sequence from First can match nothing; calls to Group (the
  // whole regex when nil) found where nothing was matched yet are marked.
  bool CheckInfiniteRecursionGroup(TRegexTreeToken* First, TRegexTreeToken* Group);
  void LiteralizeInnerDollars(TRegexTreeToken* First);
  // Off: the recursion check walks every group as often as the plain rules
  // say, without remembering answers (the tests compare both walks).
  bool MemoizeRecursionCheck = true;

 private:
  struct TRecursionCheck;
  TRecursionCheck* RecursionCheck = nullptr;  // during CheckInfiniteRecursion only
  // Where the "(" of an expression condition stands, right after its "(?".
  int32_t ImplicitLookaheadAt = -1;
  bool WalkRecursion(TRegexTreeToken* First, TRegexTreeToken* Group, int Depth);
  bool RecursionExamined(const TRegexTreeToken* T) const;
  // The aspect of one letter of a mode modifier in the flavor.
  TRegexAspect ModeLetterAspect(char16_t C) const;
  bool AcceptWrittenName(TRegexTreeToken* T, TRegexAspect Aspect);
  void SplitDigitReference(TRegexTreeToken* T);
  void ConditionToLookahead(TRegexTreeToken* T);
  void CheckLookbehindLength();
  TPatternTokenVerdict ParseLookaroundNesting(TPatternMatcherState* State, bool Behind, bool Negative);
};

// The names the POSIX portable character set gives to the ASCII characters
// other than letters, in code point order, and those characters.
extern const char16_t* const PosixCollatingNames[76];
extern const char16_t PosixCollatingChars[76];

}  // namespace vtq
