#pragma once
// Colourers of wildcard masks and of lists of file masks.
//
// TWildcardParserSyntax turns the tokens of the pattern engine's wildcard
// grammar into runs: 0 ordinary characters, 2 an unclosed class or an
// invalid placeholder, 3 "?", "*" and accepted placeholders, 4 a whole
// character class. TFileMaskWildcardParserSyntax reads lists of masks: 5 for
// the separators between masks (",", ";", ":" and line breaks outside double
// quotes), 3 for the quotes, 2 for "<", ">" and "|".
//
// TSyntaxParserFileMaskRegex colours a list of regex masks like a regex,
// with the separators in colour 16.
#include <memory>

#include "pattern/wildcards.h"
#include "syntax/syntax_regex.h"

namespace vtq {

class TWildcardParserSyntax : public TWildcardParserBase {
 public:
  TWildcardParserSyntax() : TWildcardParserSyntax(false) {}
  ~TWildcardParserSyntax() override;

  TRegexGetPlaceholderEvent OnGetPlaceholder;  // set for one pass
  TKVEditorData* Text = nullptr;               // during a pass only
  TSyntaxData* Data = nullptr;                 // during a pass only
  int32_t RunStart = 0;                        // where the token being handled starts
  int32_t ClassStart = -1;                     // the "[" of the class being read; -1 outside

  // Adds the runs of [From, To) of a text to the data.
  void Colorize(TKVEditorData* AText, int32_t From, int32_t To, TSyntaxData* AData);

  TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseWhitespace(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseQuestionMark(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseStar(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassOpen(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassNegation(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassChar(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassRange(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassClose(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParsePlaceholder(TPatternMatcherState* State) override;

 protected:
  // FileMask: the grammar variant of mask lists (line breaks a token of their own).
  explicit TWildcardParserSyntax(bool FileMask) : TWildcardParserBase(true, FileMask) {}
  // A run of the colour at RunStart unless the last run has it; RunStart
  // moves to the token's end.
  TPatternTokenVerdict RunUnlessLast(int32_t Color, TPatternMatcherState* State);
};

class TFileMaskWildcardParserSyntax : public TWildcardParserSyntax {
 public:
  TFileMaskWildcardParserSyntax() : TWildcardParserSyntax(true) {}

  bool InQuotes = false;

  TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassChar(TPatternMatcherState* State) override;
};

// The scanners, made on first need and kept (one per thread that colours).
TWildcardParserSyntax& WildcardSyntaxScanner();
TFileMaskWildcardParserSyntax& FileMaskSyntaxScanner();

class TSyntaxParserWildcard : public TSyntaxParserPlaceholders {
 public:
  TSyntaxParserWildcard();
  ~TSyntaxParserWildcard() override;
  std::u16string ClassName() const override { return u"TSyntaxParserWildcard"; }

  std::unique_ptr<TSyntaxColor> ColorCharClass;

  int32_t GetColorCount() override { return 5; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  // Colours the whole text on every pass.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // The class run at the caret (Position1) and its two brackets.
  void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1, int32_t& Position2,
                    int32_t& Position3, int32_t& Position4, uint8_t& Status) override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void CreateColors() override;

 protected:
  explicit TSyntaxParserWildcard(TDeferColors D) : TSyntaxParserPlaceholders(D) {}
  // Runs a scanner over the whole bound text with OnGetPlaceholder attached.
  void ScanWith(TWildcardParserSyntax& Scanner, int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd);
};

class TSyntaxParserFileMaskWildcard : public TSyntaxParserWildcard {
 public:
  TSyntaxParserFileMaskWildcard();
  ~TSyntaxParserFileMaskWildcard() override;
  std::u16string ClassName() const override { return u"TSyntaxParserFileMaskWildcard"; }

  std::unique_ptr<TSyntaxColor> ColorDelimiter;

  int32_t GetColorCount() override { return 6; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void CreateColors() override;
};

class TSyntaxParserFileMaskRegex : public TSyntaxParserRegex {
 public:
  TSyntaxParserFileMaskRegex();
  ~TSyntaxParserFileMaskRegex() override;
  std::u16string ClassName() const override { return u"TSyntaxParserFileMaskRegex"; }

  std::unique_ptr<TSyntaxColor> ColorDelimiter;

  int32_t GetColorCount() override { return 17; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void CreateColors() override;

 protected:
  std::unique_ptr<TRegexParser> NewRegexParser() override;
};

// The list separator's entry of a scheme: a whole copy of entry 16 of a
// regex scheme that has it, nothing from one without, colours and style of
// entry 27 of any other scheme.
void ApplyDelimiterColor(TSyntaxColor& Delimiter, const TSyntaxColors& Scheme);

}  // namespace vtq
