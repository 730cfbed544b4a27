#pragma once
// TRegexParser turns the text of a regular expression, held in a text buffer,
// into a TRegexTree. It has no hand-written scanner: its grammar is two
// patterns of our own pattern engine (the main grammar and the grammar read
// inside character classes), and a parse is a search of these patterns over
// the regex text. Every match is one piece of regex syntax; the grammar token
// that completes it carries an event bound to one of the parser's virtual
// operations, and that operation adds tokens to the tree.
//
// Events are never undone when the matcher backtracks out of a grammar
// token, so the grammar puts most of them on the last token of their
// alternative and captures what they need into twelve capture groups.
//
// Syntax errors never raise: they become tokens of an error type. The one
// early end is the token limit of the tree, which stops the grammar run
// quietly; the tree is still finished afterwards.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/replacement.h"
#include "regex/regex_tree.h"

namespace vtq {

// Asks the owner whether a group that the tree does not hold exists.
using TRegexCheckBackRefEvent =
    std::function<bool(int32_t Backreference, const std::u16string& BackreferenceName, bool ReplacementText)>;

class TRegexParser {
 public:
  // --- Action data attached to grammar tokens ---
  // Which aspect a syntax form stands for.
  class TParseAspect : public TPatternActionData {
   public:
    explicit TParseAspect(TRegexAspect AAspect) : Aspect(AAspect) { FreeWithToken = true; }
    TRegexAspect Aspect;
  };
  // The kind-6 aspect indices of a backreference by number, relative number
  // and name.
  class TParseBackref : public TPatternActionData {
   public:
    struct TIndices {
      uint8_t Number, Relative, Name;
    };
    explicit TParseBackref(TIndices I) : NumberIndex(I.Number), RelativeIndex(I.Relative), NameIndex(I.Name) {
      FreeWithToken = true;
    }
    uint8_t NumberIndex, RelativeIndex, NameIndex;
  };
  // The same, then the indices of the forms written with a recursion level.
  class TParseBackrefLevel : public TParseBackref {
   public:
    struct TLevelIndices {
      uint8_t Number, Relative, Name, LevelNumber, LevelRelative, LevelName;
    };
    explicit TParseBackrefLevel(TLevelIndices I)
        : TParseBackref({I.Number, I.Relative, I.Name}),
          LevelNumberIndex(I.LevelNumber),
          LevelRelativeIndex(I.LevelRelative),
          LevelNameIndex(I.LevelName) {}
    uint8_t LevelNumberIndex, LevelRelativeIndex, LevelNameIndex;
  };
  // The kind-6 aspect indices of a call: group 0, a number, -n, +n, a name.
  class TParseCall : public TPatternActionData {
   public:
    struct TIndices {
      uint8_t Whole, Number, Minus, Plus, Name;
    };
    explicit TParseCall(TIndices I)
        : WholeIndex(I.Whole), NumberIndex(I.Number), MinusIndex(I.Minus), PlusIndex(I.Plus), NameIndex(I.Name) {
      FreeWithToken = true;
    }
    uint8_t WholeIndex, NumberIndex, MinusIndex, PlusIndex, NameIndex;
  };
  // The kind-2 aspect indices of a hexadecimal escape without and with the
  // string-syntax option, and whether it stands in a class.
  class TParseHex : public TPatternActionData {
   public:
    TParseHex(uint16_t Indices, bool AInClass)
        : PlainIndex(uint8_t(Indices & 0xFF)), StringIndex(uint8_t(Indices >> 8)), InClass(AInClass) {
      FreeWithToken = true;
    }
    uint8_t PlainIndex, StringIndex;
    bool InClass;
  };
  // One open branch-reset group; the records form a stack through Previous.
  class TBranchResetGroup {
   public:
    TBranchResetGroup(std::unique_ptr<TBranchResetGroup> APrevious, int32_t Number, int32_t NameIndex)
        : StartNumber(Number),
          StartNameIndex(NameIndex),
          HighestNumber(Number),
          HighestNameIndex(NameIndex),
          Previous(std::move(APrevious)) {}
    int32_t StartNumber, StartNameIndex, HighestNumber, HighestNameIndex;
    std::unique_ptr<TBranchResetGroup> Previous;
  };

  // Builds the grammar; with Placeholders the main grammar also reads
  // %name% placeholders.
  explicit TRegexParser(bool Placeholders);
  virtual ~TRegexParser();
  TRegexParser(const TRegexParser&) = delete;
  TRegexParser& operator=(const TRegexParser&) = delete;

  // Parses the text of ASource between two byte offsets into ATree, which is
  // cleared first. The caller owns both; the parser holds them only during
  // the call.
  void Parse(TKVEditorData* ASource, int32_t FromOffset, int32_t ToOffset, TRegexTree* ATree);

  // --- Fields ---
  TRegexCheckBackRefEvent OnCheckBackRef;
  TRegexGetPlaceholderEvent OnGetPlaceholder;
  TRegexGetPlaceholderBackrefEvent OnGetPlaceholderBackref;
  std::unique_ptr<TPatternMatcher> Matcher;       // the main grammar
  std::unique_ptr<TPatternMatcher> ClassMatcher;  // the character-class grammar
  TKVEditorData* Source = nullptr;                // during Parse only
  TRegexTree* Tree = nullptr;                     // during Parse only
  // The UTF-16 units of Source when it is a string store (during Parse
  // only; else nullptr): the actions read single units there in place.
  const std::u16string* SourceUnits = nullptr;
  bool RestartRequested = false;
  bool Extended = false;
  // The captures of the grammar (owned by the main grammar's pattern).
  TPatternGroup* HexDigits = nullptr;
  TPatternGroup* OctalDigits = nullptr;
  TPatternGroup* IntervalMin = nullptr;
  TPatternGroup* IntervalMax = nullptr;
  TPatternGroup* Number = nullptr;
  TPatternGroup* Sign = nullptr;
  TPatternGroup* Name = nullptr;
  TPatternGroup* BadName = nullptr;
  TPatternGroup* Level = nullptr;
  TPatternGroup* OtherName = nullptr;
  TPatternGroup* Modifiers = nullptr;
  TPatternGroup* PropertyName = nullptr;
  int32_t ClassDepth = 0;
  int32_t LastPos = 0;
  int32_t NextGroupNumber = 1;
  std::vector<TRegexTreeToken*> NamedLast;
  std::vector<TRegexTreeToken*> DuplicateNames;
  bool ClassClosed = false;
  bool InQuote = false;
  bool PropertyCaret = false;
  std::unique_ptr<TBranchResetGroup> BranchReset;
  std::unique_ptr<std::vector<std::u16string>> BranchResetNames;
  int32_t BranchResetNameIndex = 0;
  bool Helpful = false;
  // The end of the range being parsed: containers left open end here.
  int32_t ParseEnd = 0;
  // Mode-modifier tokens added so far (derived parsers that add such tokens
  // without ApplyModeModifiers count them too).
  int32_t ModeModifierCount = 0;

  // --- Virtual operations ---
  virtual void BuildGrammar(bool Placeholders);
  // Grammar events.
  virtual TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNewLine(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLineBreakLiteral(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseDot(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseCaret(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseDollar(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseTrailingBackslash(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassTrailingBackslash(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseBackreference(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseBackrefDigit(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseBackrefNextDigit(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseOctalEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassOctalEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseOctalBraces(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassOctalBraces(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseHexEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseControlEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassControlEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseAlternation(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseQuestionMark(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseStar(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParsePlus(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseInterval(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLazySuffix(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParsePossessiveSuffix(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassOpen(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassNegation(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassChar(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassLineBreak(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassSubtraction(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassSubtractionFailed(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassClose(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassIntersectionPlain(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassIntersection(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParsePosixClass(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParsePosixWordBoundary(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseGroupOpen(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseInvalidGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNonCapturingGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLookahead(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNegativeLookahead(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLookbehind(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNegativeLookbehind(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNamedGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseBalancingGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseAtomicGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseBranchReset(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseModeSpan(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseGroupClose(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseModeModifier(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseConditionDefine(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseConditionName(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseConditionOpen(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseConditionGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseConditionVersion(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseComment(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseCallout(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseWhitespace(TPatternMatcherState* State);
  virtual TPatternTokenVerdict RequireFreeSpacing(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassWhitespace(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLineComment(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseClassLineComment(TPatternMatcherState* State);
  // What free-spacing skips as white space, and the line breaks at which a
  // "#" comment ends: every space and line break of the grammar here; the
  // flavored parser keeps to what its engine does.
  virtual bool FreeSpacingSkips(char16_t C);
  virtual bool CommentEndsAt(char16_t C);
  // Guards a comment inside a class before the scan to the line end: only
  // where the flavor reads comments in classes (none in the base grammar).
  virtual TPatternTokenVerdict RequireClassComment(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseRecursion(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseSubroutineCall(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNamedReference(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParsePlaceholder(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseExtension(TPatternMatcherState* State);
  // Around a grammar run.
  virtual void ResetState();
  virtual void FinishTree();
  // Tree building shared by the actions.
  virtual void AddQuantifier(uint8_t Index, int32_t Min, int32_t Max, int32_t Pos, TRegexTreeToken* Target);
  virtual void OpenGroup(uint8_t Index, int32_t OpenLength);
  virtual void OpenNamedGroup(TPatternMatcherState* State);
  virtual void OpenGroupAt(uint8_t Index, int32_t Pos);
  virtual void ApplyModeModifiers();
  virtual bool CheckAfterSubtraction(int32_t Pos);
  virtual void AddLiteralHyphen(int32_t Pos);
  virtual void RangeToHyphen(TRegexTreeToken* Token);
  virtual void CheckEmptyAlternative();
  virtual void CheckTrailingAlternation();
  virtual void ValidateReferences(TRegexTreeToken* First);
  virtual void ValidateConditions(TRegexTreeToken* First, const TAspectSet6& Indices);
  virtual bool NumbersNamedGroupsLast(uint8_t Index);
  virtual bool ScriptBeforeBlock();
  virtual void AddCharToken(int32_t Pos, uint8_t Index, bool InClass);
  virtual TPatternTokenVerdict AddCodePoint(int32_t Pos, uint8_t TokenType);
  // ptvFail declines: the grammar then reads the text another way.
  virtual TPatternTokenVerdict ParseUnicodeProperty(int32_t Pos, bool OneLetter, bool Negated, bool InClass);

  // --- Events bound directly ---
  TPatternTokenVerdict ParseClassHyphen(TPatternMatcherState* State);
  TPatternTokenVerdict ParseQuantifierWhitespace(TPatternMatcherState* State);
  // Lets a comment run on over the line break ahead where it does not end it.
  TPatternTokenVerdict RequireCommentGoesOn(TPatternMatcherState* State);
  TPatternTokenVerdict MarkPropertyCaret(TPatternMatcherState* State);
  TPatternTokenVerdict ParseGetPlaceholder(TPatternMatcherState* State);
  TPatternTokenVerdict ParseProperty(TPatternMatcherState* State);
  TPatternTokenVerdict ParseNegatedProperty(TPatternMatcherState* State);
  TPatternTokenVerdict ParseClassProperty(TPatternMatcherState* State);
  TPatternTokenVerdict ParseClassNegatedProperty(TPatternMatcherState* State);

  // --- Operations that are not virtual ---
  // A token after the tree's Current, or the first child of an open
  // container, starting at LastPos; raises the quiet token-limit stop at the
  // token after the limit.
  TRegexTreeToken* NewToken();
  TRegexTreeToken* NewTokenAt(int32_t Pos);
  void AddAlternation(int32_t Pos, uint8_t Index);
  void OpenCharClass(uint8_t Index, int32_t Pos);
  void AddClassChar(int32_t Pos);
  void NumberGroup(TRegexTreeToken* Token);
  bool BranchResetName(TRegexTreeToken* Token);
  void CloseBranchReset();
  void RejoinClassLiteral(TRegexTreeToken* Token);
  std::u16string TextFrom(int32_t Pos);
  // T->Text := the source between T's offsets, as LoadText reads it; a
  // string store's units are copied into the token's own string (a kept
  // token's room serves again).
  void LoadSourceText(TRegexTreeToken* T);
  void StartQuote();
  void EndQuote();
  // Gives a new escape token what the escaped character stands for.
  void ApplyEscape(TRegexTreeToken* T, char16_t Ch, bool InClass);
  // Drives the two grammar matchers over the text.
  void RunGrammar(TKVEditorData* Text, int32_t From, int32_t To);

  // Takes the steps of plain characters without the grammar matcher (see
  // TPlainSteps). Off, every character goes through the grammar; the trees
  // are the same either way.
  bool PlainStepsAllowed = true;
  // The characters the last grammar run took as plain steps.
  int32_t PlainStepCount = 0;
  // The two-character steps of the last run (their characters are not in
  // PlainStepCount).
  int32_t PairStepCount = 0;
  // The intervals and suffixed quantifiers of the last run read without
  // the grammar (see TSettledTokens).
  int32_t SettledStepCount = 0;
  // The searches of the grammar the last run made.
  int32_t GrammarSearchCount = 0;

 protected:
  // For derived parsers that set Extended (or more) before the grammar is
  // built: they call BuildGrammar from their own constructor.
  struct TDeferGrammar {};
  TRegexParser(bool Placeholders, TDeferGrammar);

  // --- Helpers of the actions ---
  static int32_t MatchEnd(const TPatternMatcherState* State) { return State->Position.Offset; }
  // Whether a capture holds a non-empty last capture.
  static bool Took(const TPatternGroup* G);
  // The length in bytes of the character that ends at Pos (0 at offset 0).
  // (The usual answers, a string store's unit or a store of fixed width,
  // inline: the actions ask at almost every step.)
  int32_t CharBytesBefore(int32_t Pos) {
    if (Pos <= 0) return 0;
    if (Source->FixedCharBytes > 0) return std::min(Source->FixedCharBytes, Pos);
    return CharBytesBeforeInStore(Pos);
  }
  int32_t CharBytesAt(int32_t Pos);
  char16_t CharBefore(int32_t Pos) {
    if (Pos <= 0) return 0;
    if (SourceUnits) {  // (a string store's unit read in place, as its PrevChar reads it)
      const size_t i = size_t(Pos / 2) - 1;
      return Pos / 2 >= 1 && i < SourceUnits->size() ? (*SourceUnits)[i] : u'\0';
    }
    return CharBeforeInStore(Pos);
  }
  char16_t CharAt(int32_t Pos);
  // Whether free-spacing, or explicit capture, is in effect at Current (at
  // a new group T). The answer depends only on the options and on the mode
  // modifiers before the token in its chain and above it, so it is kept
  // per parent until a mode modifier is added: asking stays cheap in long
  // regexes.
  bool FreeSpacingHere();
  // Whether free-spacing skips each of the Count characters before End.
  bool SkipsCharsBefore(int32_t End, int32_t Count);
  bool ExplicitCaptureHere(const TRegexTreeToken* T);
  bool KnownGroupName(const std::u16string& N) const;
  bool AskCheckBackRef(int32_t Number, const std::u16string& Name) const;
  // The decimal digits a capture took, read without wrapping (at most 10^18).
  static uint64_t DecimalCount(const TPatternGroup* G);
  // CharBytesBefore and CharBefore of a store that is read through its cursor.
  int32_t CharBytesBeforeInStore(int32_t Pos);
  char16_t CharBeforeInStore(int32_t Pos);
  // A signed decimal number clamped into the 32-bit range.
  static int32_t ClampNumber(uint32_t V) { return V > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(V); }

 private:
  // The tokens of a reference by name (see TSettledTokens).
  struct TRefTokens {
    TPatternToken* Open = nullptr;
    TPatternToken* Group = nullptr;
    TPatternToken* Sign = nullptr;
    TPatternToken* Number = nullptr;
    TPatternToken* Name = nullptr;
    TPatternToken* Level = nullptr;
    TPatternToken* Close = nullptr;
  };
  // Grammar construction (regex_grammar.cpp).
  TPatternToken* BuildEscapeGrammar();
  TPatternToken* BuildClassEscapeGrammar();
  TPatternToken* BuildCharEscapeGrammar(bool InClass);
  TPatternToken* BuildUForms(bool InClass);
  TPatternToken* BuildBigUForms(bool InClass);
  TPatternToken* BuildOctalBraces(bool InClass);
  TPatternToken* BuildQuoteGrammar(bool InClass);
  TPatternToken* BuildUnicodePropertyGrammar(bool Negated, bool InClass);
  TPatternToken* BuildReferenceGrammar(char16_t Open, char16_t Close, TParseBackref::TIndices Indices);
  TPatternToken* BuildLevelReferenceGrammar(char16_t Open, char16_t Close, TParseBackrefLevel::TLevelIndices I,
                                            TRefTokens* Tokens = nullptr);
  TPatternToken* BuildCallGrammar(char16_t Open, char16_t Close, TParseCall::TIndices Indices);
  TPatternToken* BuildGroupGrammar();
  TPatternToken* BuildQuestionGrammar();
  TPatternToken* BuildAngleGroupGrammar();
  TPatternToken* BuildPGroupGrammar();
  TPatternToken* BuildConditionGrammar();
  TPatternToken* BuildGroupEndGrammar(TRegexAspect Aspect);
  // The lazy and possessive suffix tokens of a quantifier, and the spaces
  // that free-spacing lets stand before them.
  struct TSuffixTokens {
    TPatternToken* Lazy = nullptr;
    TPatternToken* Possessive = nullptr;
    TPatternToken* Spaces = nullptr;
  };
  TPatternToken* BuildQuantifierSuffixGrammar(uint8_t Index, TSuffixTokens* Tokens = nullptr);
  TPatternToken* BuildIntervalGrammar(bool Escaped);
  TPatternToken* BuildIntervalEndGrammar(bool Escaped, uint8_t Index);
  TPatternToken* BuildPlaceholderGrammar();
  TPatternToken* BuildNestedClassGrammar();
  TPatternToken* BuildPosixForms();
  // (GoesOn, when given, receives the token that asks at a line break.)
  TPatternToken* BuildCommentTextGrammar(TPatternToken** GoesOn = nullptr);
  TPatternGroup* NewDGroup();
  TPatternToken* CloseAhead(char16_t Close);
  // The close character of a CloseAhead test.
  class TParseClose : public TPatternActionData {
   public:
    explicit TParseClose(char16_t AClose) : Close(AClose) { FreeWithToken = true; }
    char16_t Close;
  };
  TPatternTokenVerdict RequireCloseAhead(TPatternMatcherState* State);
  TPatternTokenVerdict RequireCommentFreeSpacing(TPatternMatcherState* State);
  // Per close character: a position of it at or after the last search, or
  // where a search found none up to the end of the range.
  struct TCloseSearch {
    char16_t Close = 0;
    int32_t Found = -1;
    int32_t NoneFrom = -1;
  };
  std::vector<TCloseSearch> CloseSearches;

  // The ASCII characters whose grammar step is the event of one token that
  // reads that one character and nothing more (the literal at the end of
  // the list, '|', ')', '.', an opening '['): every alternative before such
  // a token rejects the character outright (a single-character test without
  // repeats, captures, conditions or failure events), so the step is the
  // event alone, run here with the state the matcher would hand it, and a
  // failing event hands the character on to the next such token as the
  // matcher would. A run of literals costs no grammar search per character.
  // Learned once per grammar (its start token) from the tokens themselves.
  //
  // Steps of two characters go the same way: a first character that only
  // one alternative can take, by a one-character test (the lead, which may
  // carry an event) followed by alternatives that the second character (or
  // the end of the range) decides without reading further: '\w', a '-' in a
  // class, a quantifier without a suffix, an opening '('. What the grammar
  // does there is learned per pair of ASCII characters as a plan: the
  // events of repeats that take nothing and lead into a rejection (run with
  // a repeat count of 0, their verdict changes nothing), then the tokens
  // that take the second character, or nothing, and end the match.
  enum TPairActionKind : uint8_t { pakZeroRepeat, pakTakeSecond, pakTakeNothing };
  struct TPairAction {
    TPatternToken* Token;
    TPairActionKind Kind;
  };
  struct TPairPlan {
    bool Valid = false;
    // The last action takes for sure (a token without an event).
    bool Sure = false;
    std::vector<TPairAction> Actions;
  };
  struct TPairLead {
    TPatternToken* Lead = nullptr;
    // Per second character; the last entry is for the end of the range.
    std::array<TPairPlan, 129> Plans;
  };
  struct TPlainSteps {
    const TPatternToken* Start = nullptr;  // the grammar the table is for
    bool Any = false;
    // Per character, the tokens that may take it, in the grammar's order
    // (none: the grammar reads the character itself).
    std::array<std::vector<TPatternToken*>, 128> Takers;
    // Per character, the two-character steps that begin with it (or none).
    std::array<std::unique_ptr<TPairLead>, 128> Pairs;
    // Whether the character starts a step of either kind.
    std::array<bool, 128> Starts{};
    // No alternative of the grammar matches at the end of the range: the
    // search there is known to fail.
    bool NothingAtEnd = false;
    // Whether '{' and the quantifiers lead settled steps (see
    // TSettledTokens); per quantifier character, which one it is (-1: none).
    bool Intervals = false;
    // Whether '(' leads settled steps of the groups above, and '\\' those
    // of braced properties.
    bool Groups = false;
    // Whether the group steps read recursions and calls by number too.
    bool Calls = false;
    bool Properties = false;
    bool ClassProperties = false;  // (the braced properties are the class's own)
    // Whether '\\' leads settled steps of two-digit hex escapes ("\\x41"),
    // and the token of the two digits.
    bool HexEscapes = false;
    TPatternToken* HexPair = nullptr;
    // Whether the braced form ("\\x{263A}", one to four digits) is read so
    // too, and the tokens of its digits and its '}'.
    TPatternToken* HexBraceDigits = nullptr;
    TPatternToken* HexBraceClose = nullptr;
    // Whether '\\' leads settled steps of references by number ("\\1",
    // "\\12").
    bool BackrefDigits = false;
    // Whether '\\' leads settled steps of references by a name of ASCII
    // word characters ("\\k<name>", "\\k'name'").
    bool NamedRefs = false;
    std::array<int8_t, 128> Quantifier{};
    // Per character, whether its only taker is the literal-run event: a run
    // of such characters is one event (which leaves the tree as the steps
    // one by one would).
    std::array<bool, 128> LiteralRun{};
    // Per character, whether its only taker is the class-character event
    // (no line break): a run of such characters in a class is one step,
    // which leaves the tree as the steps one by one would.
    std::array<bool, 128> ClassCharRun{};
    // Whether '#' is a step of its takers where free-spacing is off: the
    // comment's alternative before them asks that first, and fails.
    bool HashUnlessFreeSpacing = false;
    // Whether '[' leads settled steps of POSIX classes ("[:alpha:]") in a
    // class.
    bool PosixClasses = false;
  };
  // Quantifiers are read without a search of the grammar where the text
  // settles them: an interval of ASCII digits ("{2}", "{2,}", "{2,5}",
  // "{,5}") and a quantifier followed by a lazy or possessive suffix. The
  // steps run the events of the grammar's own tokens, noted here as the
  // grammar is built, with the captures and positions a search would give
  // them; the step is taken only where the main grammar's alternatives
  // before these tokens reject the character (checked per grammar), and
  // where the text is anything else (a space after the quantifier, a digit
  // beyond ASCII, a malformed interval) the grammar reads it.
  struct TSettledTokens {
    TPatternToken* IntervalLead = nullptr;  // the '{' of an interval
    // The '}' of "{n,m}", "{n}", "{n,}" and "{,m}", and their suffixes.
    std::array<TPatternToken*, 4> IntervalClose{};
    std::array<TSuffixTokens, 4> IntervalSuffix{};
    // '?', '*' and '+', and their suffixes.
    std::array<TPatternToken*, 3> QuantifierLead{};
    std::array<TSuffixTokens, 3> QuantifierSuffix{};
    // The '(' of a group, the spaces and the '?' after it, and the last
    // tokens of "(?:", "(?=", "(?!", "(?<=" and "(?<!".
    TPatternToken* GroupLead = nullptr;
    TPatternToken* GroupSpace = nullptr;
    TPatternToken* GroupQuestion = nullptr;
    std::array<TPatternToken*, 5> GroupKind{};
    // The letters of a mode modifier and the ':' or ')' after them.
    TPatternToken* ModeLetters = nullptr;
    TPatternToken* ModeSpan = nullptr;
    TPatternToken* ModeModifier = nullptr;
    // The "R)" of a recursion, and the sign, the number and the ')' of a
    // call by number ("(?1)", "(?-1)", "(?+1)").
    TPatternToken* Recursion = nullptr;
    TPatternToken* CallSign = nullptr;
    TPatternToken* CallNumber = nullptr;
    TPatternToken* CallClose = nullptr;
    // The closing tokens of a named group's opening: the '>' of "(?<name>",
    // the quote of "(?'name'" and the '>' of "(?P<name>" (each with the
    // name's capture before it).
    std::array<TPatternToken*, 3> NamedGroupClose{};
    // The '\\' of an escape, the 'p' and 'P' after it, and the tokens of a
    // braced property name after each.
    TPatternToken* EscapeLead = nullptr;
    // The '#' of a comment outside a class, whose event asks for free-spacing,
    // the comment's text after it (the comment's own event) and the token
    // that asks at a line break whether the comment goes on.
    TPatternToken* CommentLead = nullptr;
    TPatternToken* CommentText = nullptr;
    TPatternToken* CommentGoesOn = nullptr;
    // The '[' of a POSIX form in a class, and the ']' ending "[:name:]".
    TPatternToken* PosixLead = nullptr;
    TPatternToken* PosixClose = nullptr;
    std::array<TPatternToken*, 2> PropertyLead{};
    struct TPropertyTokens {
      TPatternToken* Open = nullptr;
      TPatternToken* Caret = nullptr;
      TPatternToken* Name = nullptr;
      TPatternToken* Close = nullptr;
      // The one-letter form ("\\pL"), the alternative after the braced one.
      TPatternToken* Letter = nullptr;
    };
    std::array<TPropertyTokens, 2> Property{};
    // The same inside a class: the 'p' and 'P' after a class's '\\', and
    // each braced property's tokens.
    std::array<TPatternToken*, 2> ClassPropertyLead{};
    std::array<TPropertyTokens, 2> ClassProperty{};
    // The '\\' of an escape in a class, and, outside a class and in one,
    // the 'x' of a hex escape and the two digits after it.
    TPatternToken* ClassEscapeLead = nullptr;
    std::array<TPatternToken*, 2> HexLetter{};
    std::array<TPatternToken*, 2> HexPair{};
    // The '{', the digits and the '}' of the braced form after the 'x'
    // (where the grammar has the braced form of one to four digits).
    std::array<TPatternToken*, 2> HexBraceOpen{}, HexBraceDigits{}, HexBraceClose{};
    // The 'k' of a reference by name, and per form ("\\k<name>",
    // "\\k'name'"): the opening, the group whose event reads the reference
    // and, in it, the tokens of the sign, the number and the name, the
    // recursion level and the closing.
    TPatternToken* RefLetter = nullptr;
    std::array<TRefTokens, 2> NamedRef{};
    // The first digit of a reference by number ("\\1") and the optional
    // second one after it.
    TPatternToken* BackrefDigit = nullptr;
    TPatternToken* BackrefNextDigit = nullptr;
  };
  TSettledTokens Settled;
  TPlainSteps MainPlain, ClassPlain;
  // Reads the interval, the suffixed quantifier or the group opening at At
  // (a string store's units); the same answers as TakePairStep.
  int TakeSettledStep(TPlainSteps& Steps, char16_t Lead, TKVEditorData* Text, const std::u16string& Units,
                      TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved);
  int TakePropertyStep(const TPlainSteps& Steps, TKVEditorData* Text, const std::u16string& Units,
                       TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved);
  int SettleStep(TPatternTokenVerdict Verdict, const PosKVEdit& After, PosKVEdit& At);
  int TakeCapturedStep(TPatternGroup* Capture, TPatternToken* Event, TKVEditorData* Text, PosKVEdit& At,
                       size_t From, size_t To, size_t After, int32_t Repeat);
  int TakeHexStep(TPlainSteps& Steps, TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar,
                  PosKVEdit& At, int32_t To, bool& Moved);
  int TakeGroupStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At,
                    int32_t To, bool& Moved);
  // A free-spacing comment: "#", printable ASCII and tabs, up to a line feed
  // that ends it or the end of the range.
  int TakeCommentStep(const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved);
  // "[:", ASCII letters, ":]" in a class.
  int TakePosixStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At,
                    int32_t To, bool& Moved);
  // "\\k<" or "\\k'", a name of ASCII word characters not beginning
  // with a digit, and the closing '>' or quote.
  int TakeNamedRefStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At,
                       int32_t To, bool& Moved);
  // "\\x{", one to four hex digits, '}'.
  int TakeHexBraceStep(TPlainSteps& Steps, TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar,
                       PosKVEdit& At, int32_t To, bool& Moved);
  // "\\" and a digit from '1', and a second ASCII digit when one follows.
  int TakeBackrefStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At,
                      int32_t To, bool& Moved);
  // Runs a quantifier's events (Close, then its suffix's where Suffix is
  // '?' or '+', or the event of the Spaces spaces after it under
  // free-spacing, which no suffix follows) as the grammar's step would; At
  // moves to the step's end.
  int RunQuantifierEvents(TPatternToken* Close, const TSuffixTokens& Tokens, char16_t Suffix, int32_t AfterClose,
                          PosKVEdit& At, int32_t Spaces = 0);
  // Literal: the event that takes a run of literal characters as one step
  // (nil: none does).
  // ClassChar: the same for a class's characters.
  static void LearnPlainSteps(const TPattern& Grammar, const TSettledTokens& Settled, TPlainSteps& Steps,
                              const TPatternTokenEvent* Literal, const TPatternTokenEvent* ClassChar);
  // Adds the class characters of a run as their events one by one would;
  // the first ends at FirstEnd, the run at End (a string store's units).
  void AddClassCharRun(int32_t FirstEnd, int32_t End);
  // Runs the events of the plain characters from At on (up to To, while the
  // running grammar stays the one of Steps); At moves past them. False when
  // an event ended the run.
  // Units is the text of a string store, read in place (else nullptr).
  bool TakePlainSteps(TKVEditorData* Text, const std::u16string* Units, TPatternMatcher& Grammar, TPlainSteps& Steps,
                      bool InClass, PosKVEdit& At, int32_t To, bool& Moved);
  // Runs the plan of a two-character step from At (the lead's character);
  // 1 when it took the step (At moves past it), 0 when the grammar must read
  // it (nothing was done), -1 when an event ended the run.
  int TakePairStep(TPairLead& Pair, TKVEditorData* Text, const std::u16string* Units, TPatternMatcher& Grammar,
                   PosKVEdit& At, int32_t To, bool& Moved);

  // The answer of an option lookup for the tokens of one chain (keyed by
  // their parent), valid while no mode modifier has been added since.
  struct TOptionCache {
    int32_t Count = -1;
    bool Value = false;
  };
  struct TOptionCaches {
    std::unordered_map<const TRegexTreeToken*, TOptionCache> ByParent;
    // The entry of ByParent read or written last, and its key: the parser
    // asks about the token it added last, so mostly about the same chain
    // as the time before. (An entry never changes while the count of mode
    // modifiers stays the same.)
    const TRegexTreeToken* LastParent = nullptr;
    TOptionCache Last;
    // The answer for every token at once: while no mode modifier is in the
    // tree, or where the tree says its modes hold for the whole regex.
    TOptionCache Whole;
    void clear() {
      // (An empty map is left alone: clearing it still clears its buckets.)
      if (!ByParent.empty()) ByParent.clear();
      LastParent = nullptr;
      Last = TOptionCache();
      Whole = TOptionCache();
    }
  };
  // What a property's name stands for (see LookUpProperty): the aspect
  // naming the form, the categories, the token's text (the name in lower
  // case without its "is" prefix, or the name as written), the script or
  // block, or Unknown (none of them).
  struct TPropertyLookup {
    bool Used = false;
    std::u16string Written;
    TRegexAspect Reason;
    TUnicodeCategorySet Categories = 0;
    bool TextIsName = false;
    bool TextIsWritten = false;
    std::u16string Name;
    bool ScriptOrBlock = false;
    bool ScriptFirst = false;
    uint8_t Script = 0;
    uint8_t Block = 0;
    bool Unknown = false;
  };
  std::array<TPropertyLookup, 8> PropertyLookups;
  size_t NextPropertyLookup = 0;
  const TPropertyLookup& LookUpProperty(std::u16string_view Written);
  TOptionCaches FreeSpacingCache, ExplicitCaptureCache;
  bool CachedOption(TOptionCaches& Caches, const TRegexTreeToken* T,
                    bool (TRegexTree::*At)(const TRegexTreeToken*) const);
  // Splits the last character of a literal token off into a token of its
  // own right after it (which becomes Current when T was); returns the token
  // that holds the last character.
  TRegexTreeToken* SplitOffLastChar(TRegexTreeToken* T);
  void ValidateReference(TRegexTreeToken* T);
  void ValidateCondition(TRegexTreeToken* T, const TAspectSet6& Indices);
  // ValidateConditions and then ValidateReferences of this class, in one
  // walk of the tree.
  void ValidateConditionsAndReferences(TRegexTreeToken* First, const TAspectSet6& Indices);
};

// What a backslash and one character stand for: the token type, the
// aspect, the Char of the token (kEscapeCharSelf: the escaped character;
// kEscapeCharNone: none) and what else the parser does.
inline constexpr uint32_t kEscapeCharSelf = 0x10000;
inline constexpr uint32_t kEscapeCharNone = 0x10001;
enum TEscapeAction : uint8_t { eaNone, eaStartQuote, eaEndQuote, eaRangeToHyphen };
struct TEscapeMeaning {
  uint8_t Type;
  uint8_t Kind;
  uint8_t Index;
  uint32_t Char;
  uint8_t Action;
};
struct TEscapeRow {
  char16_t Ch;
  TEscapeMeaning Meaning;
};
// The meaning of an escaped character outside or inside a class; every
// character the table does not name has the meaning of "any other".
const TEscapeMeaning& EscapeMeaning(char16_t Ch, bool InClass);
// The number of characters the table names.
int EscapeTableSize(bool InClass);

// Counts a new token of a parser in the tree; True, with the token made the
// empty too-long token, when the tree has gone over its limit.
bool CountTreeToken(TRegexTree& Tree, TRegexTreeToken* Token);
// Makes a token the placeholder the owner's callback returned for Text: an
// invalid one when it returned an invalid object or none (the tree then
// keeps an invalid placeholder made from the text).
void SetPlaceholderToken(TRegexTree& Tree, TRegexTreeToken* Token, TPatternPlaceholder* Found,
                         const std::u16string& Text);

// The parser's shared character sets, built once and never freed before the
// program ends.
TPatternChar* ModeLetterChars();
TPatternChar* PropertyNameChars();
TPatternChar* CategoryLetterChars();
TPatternChar* PosixDelimiterChars();
TPatternChar* WordBoundaryChars();
TPatternChar* CaseEscapeChars();
TPatternChar* PlaceholderChars();
TPatternChar* PlaceholderGroupChars();

}  // namespace vtq
