#pragma once
// Wildcards: wildcard text ('*.txt', 'report??.[ch]', '%name%') becomes a
// compiled TPattern that the ordinary matcher runs.
//
// TWildcardParserBase is a tokenizer whose grammar is itself a pair of
// patterns run by TPatternMatcher (one for the main text, one inside
// brackets); every grammar token carries an event that calls one abstract
// operation of the parser. TWildcardParser implements the operations and
// builds the pattern's tokens under TWildcardOptions; TWildcardParserMulti
// turns a list of wildcards into one pattern in which each wildcard is a
// top-level alternative with an event of its own. Syntax errors raise
// EWildcardParser with the offsets where the faulty part begins and ends.
//
// A parser serves one thread at a time; its grammar matchers hold the state
// of the scan in progress.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "buffer/edit_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace vtq {

class EWildcardParser : public Exception {
 public:
  EWildcardParser(std::u16string Message, int32_t ErrorPos_, int32_t ErrorEnd_)
      : Exception(std::move(Message)), ErrorPos(ErrorPos_), ErrorEnd(ErrorEnd_) {}
  static EWildcardParser CreateResFmt(std::u16string_view Resource, std::initializer_list<FormatArg> Args,
                                      int32_t ErrorPos, int32_t ErrorEnd) {
    return EWildcardParser(Format(Resource, Args), ErrorPos, ErrorEnd);
  }
  int32_t ErrorPos = 0;  // offset in the parsed text where the faulty part begins
  int32_t ErrorEnd = 0;  // offset where it ends
};

class TWildcardOptions {
 public:
  // Case mode of the tokens built from the wildcard's literal characters,
  // classes and placeholders; 0 case-sensitive.
  uint8_t Caseless = 0;
  // What "?" and "*" match: 1 anything but line breaks, 2 anything but white
  // space, 3 word characters, any other value any character.
  uint8_t WildcardChars = 0;
  // What a run of n white-space characters matches: 1 n or more white-space
  // characters, 2 n or more non-word characters, other values the run itself.
  uint8_t SpaceMode = 0;
  // What a wildcard must cover: 0 anywhere, 1 the whole subject, 2 whole
  // lines, 3 whole words by Unicode categories, 4 whole words by the built-in
  // word characters.
  uint8_t Scope = 0;
  bool TrimSpaces = false;  // white space at the end of each wildcard of a list is dropped
  bool LazyStars = false;   // "?" and "*" repeat lazily
};

class TWildcardParserBase {
 public:
  // Builds the two grammars; Placeholders adds '%name%', Multi reads white
  // space by the separator categories and stops at line breaks.
  TWildcardParserBase(bool Placeholders, bool Multi);
  virtual ~TWildcardParserBase();
  TWildcardParserBase(const TWildcardParserBase&) = delete;
  TWildcardParserBase& operator=(const TWildcardParserBase&) = delete;

  std::unique_ptr<TPatternMatcher> Matcher;         // owns the main grammar
  std::unique_ptr<TPatternMatcher> BracketMatcher;  // owns the grammar inside '[...]'
  bool InBracket = false;

  // Each receives the matcher's state (position after the grammar token,
  // repetition count) and answers a verdict.
  virtual TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseWhitespace(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseQuestionMark(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseStar(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseClassOpen(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseClassNegation(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseClassChar(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseClassRange(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParseClassClose(TPatternMatcherState* State) = 0;
  virtual TPatternTokenVerdict ParsePlaceholder(TPatternMatcherState* State) = 0;

  // Tokenizes Subject between the offsets, calling the operations.
  void Scan(TKVEditorData* Subject, int32_t StartOffset, int32_t EndOffset);
};

class TWildcardParser : public TWildcardParserBase {
 public:
  TWildcardParser(bool Placeholders, bool Multi);
  ~TWildcardParser() override;

  TKVEditorData* Subject = nullptr;  // the wildcard text during a parse
  std::unique_ptr<TWildcardOptions> Options;
  std::unique_ptr<TPattern> Pattern;  // under construction, owned until taken
  TPatternToken* LastToken = nullptr;
  TPatternToken* SpaceStart = nullptr;
  PosKVEdit TokenEnd;
  bool HavePending = false;
  bool InRange = false;
  char16_t PendingChar = 0;
  char16_t RangeStart = 0;
  TPatternChar* ClassSet = nullptr;  // owned unless Shared
  bool ClassNegated = false;
  PosKVEdit ClassStart;
  bool AtMaskStart = false;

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

  // Appends a token to the chain (merging it into the last one where the two
  // repeat the same thing); takes the token over.
  virtual void AddToken(TPatternToken* Token);
  // The placeholder for a '%name%' text; nil here.
  virtual TPatternPlaceholder* FindPlaceholder(const std::u16string& Text);

  // Drops the pattern under construction and the class being built.
  virtual void Reset();
  void AddWildcard(bool Star);
  void AddStartAnchor();
  void AddEndAnchor();
  void AddClassChar();
  void AddClassRange(int32_t ErrorEnd);
  void FinishClassRange();
  void DropTrailingSpaces();

 protected:
  // Whether "?" and "*" (and tokens merged from them) repeat lazily.
  bool StarsLazy() const;
};

class TWildcardParserMulti : public TWildcardParser {
 public:
  using TWildcardParser::TWildcardParser;

  TPatternTokenEvent MaskEvent;           // bound to the last token of every wildcard
  TPatternActionData* MaskData = nullptr;  // bound likewise (not owned here)
  TPatternToken* MaskFirst = nullptr;     // first token of the current wildcard
  bool NewAlternative = false;             // the next token begins a new wildcard

  void AddToken(TPatternToken* Token) override;
  void Reset() override;
  // Ends the current wildcard of the list.
  virtual void EndMask();
  // Hands the pattern over (the caller owns it) and clears the chain state.
  std::unique_ptr<TPattern> TakePattern();
};

}  // namespace vtq
