#pragma once
// TRegexReplaceParser turns a replacement text into a flat TRegexTree: one
// token per literal run and one per escape, group reference or placeholder,
// each with an aspect of kind 9. Like the regex parser it has no scanner of
// its own: its grammar is a pattern of the pattern engine, searched over the
// text, whose tokens call the parser's operations when they match.
//
// Nothing raises for bad input: a lone $, \ or % is literal text, a
// reference to a group that does not exist is an incomplete token and an
// unknown placeholder an invalid one.
#include <cstdint>
#include <memory>
#include <string>

#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/replacement.h"
#include "regex/regex_parser.h"
#include "regex/regex_tree.h"

namespace vtq {

class TRegexReplaceParser {
 public:
  // The aspect index without and with the string-syntax option.
  class TParsePair : public TPatternActionData {
   public:
    TParsePair(uint8_t APlain, uint8_t AString) : Plain(APlain), String(AString) { FreeWithToken = true; }
    uint8_t Plain, String;
  };
  // The aspect indices of a reference to group 0, to another number and by
  // name.
  class TParseBackref : public TPatternActionData {
   public:
    TParseBackref(uint8_t AZero, uint8_t ANumber, uint8_t AName) : Zero(AZero), Number(ANumber), Name(AName) {
      FreeWithToken = true;
    }
    uint8_t Zero, Number, Name;
  };

  explicit TRegexReplaceParser(bool APlaceholders);
  virtual ~TRegexReplaceParser();
  TRegexReplaceParser(const TRegexReplaceParser&) = delete;
  TRegexReplaceParser& operator=(const TRegexReplaceParser&) = delete;

  // Fills ATree (cleared first) with the tokens of the text between two byte
  // offsets of AText.
  void Parse(TKVEditorData* AText, int32_t From, int32_t To, TRegexTree* ATree);

  // --- Fields ---
  TRegexCheckBackRefEvent OnCheckBackRef;
  TRegexGetPlaceholderEvent OnGetPlaceholder;
  TRegexGetPlaceholderBackrefEvent OnGetPlaceholderBackref;
  std::unique_ptr<TPatternMatcher> Matcher;
  TKVEditorData* Source = nullptr;  // during Parse only
  TRegexTree* Tree = nullptr;       // during Parse only
  bool Extended = false;
  TPatternGroup* GroupRef = nullptr;  // the grammar's captures, owned by its pattern
  TPatternGroup* HexDigits = nullptr;
  TPatternGroup* OctalDigits = nullptr;
  int32_t LastPos = 0;
  // Case conversion read before a group number: 0 none, 1 upper, 2 lower,
  // 3 initial capitals, 4 first letter.
  uint8_t PendingCase = 0;
  char16_t EscapeChar = 0;  // "\", "$" or 0
  bool Helpful = false;

  // --- Virtual operations ---
  virtual void BuildGrammar(bool Placeholders);
  virtual TPatternTokenVerdict ParseBackslash(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseDollar(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseEscapedBackslash(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseEscapedDollar(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseControlEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseHexEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseWholeMatch(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseWholeSubject(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseSubjectBefore(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseSubjectAfter(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseLastGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseGroupNumber(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseGroupNextDigit(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseCaseLetter(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseNamedGroup(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseOctalEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseOctalBraces(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParseCaseEscape(TPatternMatcherState* State);
  virtual TPatternTokenVerdict ParsePlaceholder(TPatternMatcherState* State);
  virtual TPatternTokenVerdict AddToken(int32_t Pos, uint8_t Index);
  // AddToken with a named replacement aspect (kind 9).
  TPatternTokenVerdict AddToken(int32_t Pos, TRegexAspect Aspect) { return AddToken(Pos, Aspect.Index); }
  virtual void MarkIncomplete();
  virtual void MarkComplete();
  virtual bool ShortensUndefinedGroup(int32_t Number);
  virtual void ClearEscape();
  virtual TPatternTokenVerdict AddCharToken(int32_t Pos, uint8_t Index, char16_t Ch);

  TPatternTokenVerdict ParseGetPlaceholder(TPatternMatcherState* State);
  // Asks the owner whether the group Current refers to exists. Tentative:
  // answers False and changes nothing when it does not; otherwise marks
  // Current complete or incomplete and answers True.
  bool CheckGroup(bool Tentative);

 protected:
  struct TDeferGrammar {};
  TRegexReplaceParser(bool APlaceholders, TDeferGrammar);
  // A token after Current (or the tree's first one) from LastPos, within
  // the tree's token limit.
  TRegexTreeToken* NewToken();

 private:
  TPatternToken* BuildDollarGrammar();
  TPatternToken* BuildBackslashGrammar();
  TPatternToken* BuildPlaceholderGrammar();
};

}  // namespace vtq
