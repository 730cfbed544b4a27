#pragma once
// The colourers of regular expressions, replacement texts and placeholder
// texts. They have no grammar of their own: every pass parses the whole text
// with the regex or replacement parser into a parse tree kept in the syntax
// data (TSyntaxDataRegex), turns its tokens into runs and hands the tree to
// the owner (OnTree), so that one parse serves the colouring and every other
// consumer of the tree.
//
// Colour indexes, shared by the family: 0 literal text, 2 syntax error,
// 3 regex token or placeholder, 4 escaped character, 5 comment, 6 meta token,
// 7 class bracket, 8 class literal, 9 class token, 10 class range, 11-15 group
// by nesting level, 16 list separator (file-mask regexes).
#include <functional>
#include <memory>
#include <string>

#include "regex/regex_options.h"
#include "regex/regex_parser.h"
#include "regex/regex_replace_parser.h"
#include "regex/regex_tree.h"
#include "syntax/syntax_parser.h"
#include "syntax/syntax_regex_colors.h"

namespace vtq {

// The owner's events.
using TRegexOptionsEvent = std::function<void(TRegexOptions* AOptions)>;
using TSyntaxParserRegexTreeEvent = std::function<void(TObject* Sender, TRegexTree* ATree)>;

// Fired when a syntax data frees its tree, so that whoever was handed the
// tree (OnTree) lets go of it and of its tokens.
using TSyntaxDataRegexFreeEvent = std::function<void(const TRegexTree* ATree)>;

// A syntax data that keeps the parse tree of its text from pass to pass.
class TSyntaxDataRegex : public TSyntaxData {
 public:
  ~TSyntaxDataRegex() override;
  // Created by the first pass; owned.
  std::unique_ptr<TRegexTree> Tree;
  // Given by the colourer that made the data (its OnFreeTree).
  TSyntaxDataRegexFreeEvent OnFreeTree;
  // Mode -4 resets the runs as -1 does and clears the tree (the object stays).
  void Reset(int32_t Value) override;
};

// Colours %name% placeholders that OnGetPlaceholder accepts (3) or rejects
// (2); everything else is plain text.
class TSyntaxParserPlaceholders : public TSyntaxParser {
 public:
  TSyntaxParserPlaceholders();
  ~TSyntaxParserPlaceholders() override;
  std::u16string ClassName() const override { return u"TSyntaxParserPlaceholders"; }

  std::unique_ptr<TSyntaxColor> ColorPlain;
  std::unique_ptr<TSyntaxColor> ColorSpecial;
  std::unique_ptr<TSyntaxColor> ColorError;
  TRegexGetPlaceholderEvent OnGetPlaceholder;

  int32_t GetColorCount() override { return 4; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // A click on a placeholder run selects it.
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  // The classic regex scheme with its list separator.
  void SetDefaultColors() override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  // Creates the colour entries of the class and its ancestors.
  virtual void CreateColors();

 protected:
  struct TDeferColors {};
  explicit TSyntaxParserPlaceholders(TDeferColors) {}
  // Scans [From, To) of the bound text for placeholders.
  void ParsePlaceholders(int32_t From, int32_t To);
  // Copies an entry of a regex scheme whole, or the colours and style of an
  // entry of any other scheme.
  static void CopyEntry(TSyntaxColor& Own, const TSyntaxColors& Scheme, int32_t Index, bool Whole);
};

// Colours a replacement text by the tokens of the replacement parser.
class TSyntaxParserRegexReplace : public TSyntaxParserPlaceholders {
 public:
  TSyntaxParserRegexReplace();
  ~TSyntaxParserRegexReplace() override;
  std::u16string ClassName() const override { return u"TSyntaxParserRegexReplace"; }

  bool Loose = true;  // helpful (True) or strict parsing
  std::unique_ptr<TSyntaxColor> ColorEscaped;
  TRegexCheckBackRefEvent OnCheckBackRef;
  TRegexGetPlaceholderBackrefEvent OnGetPlaceholderBackref;
  TRegexOptionsEvent OnOptions;
  TSyntaxParserRegexTreeEvent OnTree;
  // Handed to every syntax data the colourer makes: the data's tree is freed
  // with the data (an editor that drops its colouring, a box that goes).
  TSyntaxDataRegexFreeEvent OnFreeTree;
  std::unique_ptr<TRegexReplaceParser> ReplaceParser;  // made by the first pass

  int32_t GetColorCount() override { return 5; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  // Colours the whole text: From and To become the text's bounds.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // Selects the token at the position.
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void CreateColors() override;

  // One run per top-level token of a replacement tree.
  void ColorTokens(const TRegexTree& Tree);

 protected:
  explicit TSyntaxParserRegexReplace(TDeferColors D) : TSyntaxParserPlaceholders(D) {}
  // The bound data as a regex data (raises for another kind).
  TSyntaxDataRegex& RegexData();
  // Sets the range to the text bounds and clears the runs and the tree.
  void StartWholePass(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd);
  // Makes the replacement parser the passes use (the first pass only).
  virtual std::unique_ptr<TRegexReplaceParser> NewReplaceParser();
  // Parses the bound text between the offsets into the tree, with Loose and
  // the owner's events attached for the parse only (the placeholder
  // backreference event with PlaceholderBackrefs).
  virtual void ParseReplacement(int32_t From, int32_t To, TRegexTree& Tree, bool PlaceholderBackrefs);
};

// Colours a regular expression by token, class and group level, and finds
// bracket pairs of groups and classes.
class TSyntaxParserRegex : public TSyntaxParserRegexReplace {
 public:
  TSyntaxParserRegex();
  ~TSyntaxParserRegex() override;
  std::u16string ClassName() const override { return u"TSyntaxParserRegex"; }

  std::unique_ptr<TSyntaxColor> ColorCharClassOpen;
  std::unique_ptr<TSyntaxColor> ColorCharClassLiteral;
  std::unique_ptr<TSyntaxColor> ColorCharClassSpecial;
  std::unique_ptr<TSyntaxColor> ColorCharClassRange;
  std::unique_ptr<TSyntaxColor> ColorComment;
  std::unique_ptr<TSyntaxColor> ColorMeta;
  std::unique_ptr<TSyntaxColor> ColorNest1;
  std::unique_ptr<TSyntaxColor> ColorNest2;
  std::unique_ptr<TSyntaxColor> ColorNest3;
  std::unique_ptr<TSyntaxColor> ColorNest4;
  std::unique_ptr<TSyntaxColor> ColorNest5;
  std::unique_ptr<TRegexParser> RegexParser;  // made by the first pass

  int32_t GetColorCount() override { return 16; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // Position1 = A (the caret) and Position2 = B (the selection's other end)
  // come in; Start, End, PartnerStart, PartnerEnd go out.
  void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1, int32_t& Position2,
                    int32_t& Position3, int32_t& Position4, uint8_t& Status) override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void CreateColors() override;

  // The runs of a regex tree, depth first in text order.
  void ColorTokens(const TRegexTree& Tree);
  // Bracket matching on a tree (see FindBrackets).
  static void FindBracketsInTree(const TRegexTree* Tree, bool Match, bool Enclosing, bool UnclosedOnly, int32_t A,
                                 int32_t B, int32_t& Start, int32_t& End, int32_t& PartnerStart,
                                 int32_t& PartnerEnd, uint8_t& Status);
  // The colour index of a token, and of its closing bracket.
  static int32_t TokenColor(const TRegexTreeToken& T);
  static int32_t ClosingColor(const TRegexTreeToken& T);

 protected:
  explicit TSyntaxParserRegex(TDeferColors D) : TSyntaxParserRegexReplace(D) {}
  // Makes the regex parser the pass uses (the first pass only).
  virtual std::unique_ptr<TRegexParser> NewRegexParser();
  // Runs the parser's own Parse over the bound text.
  virtual void RunRegexParser(TRegexParser& Parser, int32_t From, int32_t To, TRegexTree& Tree);
  // Parses the bound text between the offsets into the tree, with Loose and
  // the owner's events attached for the parse only (the placeholder
  // backreference event with PlaceholderBackrefs).
  void ParseRegex(int32_t From, int32_t To, TRegexTree& Tree, bool PlaceholderBackrefs);
};

// The group colour of a nesting level: 11 + level mod 5.
int32_t GroupLevelColor(int32_t Level);

}  // namespace vtq
