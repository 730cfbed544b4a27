#pragma once
// The explanation of a regex: one node per token of a flavored parse tree,
// worded for the flavor in effect at the token, with remark and hint nodes
// in detailed mode. Build walks the parse tree; each token family has its
// routine (characters, anchors and classes; shorthands, POSIX and Unicode
// classes; groups, references and calls).
#include <cstdint>
#include <string>

#include "flavors/flavor_capability_names.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/regex_purposes.h"
#include "tree/tree_node.h"

namespace vtq {

// The ways a character given by code is described: a control escape, its
// hexadecimal form, a code point, a position in the character set, octal.
enum TCharCodeForm : uint8_t { ccfNone, ccfControl, ccfControlHex, ccfCodePoint, ccfPosition, ccfOctal };
std::u16string DescribeCharCodeAs(TCharCodeForm Form, char16_t C);

class TVantoriqueTree : public TVantoriqueTreeBase {
 public:
  // Replaces the tree by the explanation of the regex. Helpful, Detailed,
  // AlikeFlavors and SameFlavor are set by the caller beforehand.
  void Build(const TRegexTreeFlavored* Regex, TRegexPurpose Purpose);

  // Shared wordings. How a case mode of the parse tree treats case: every
  // mode that folds beyond ASCII (Unicode and the case-class modes) is
  // insensitive, ASCII folding insensitive to A to Z only, the rest sensitive.
  enum TCaseSensitivity : uint8_t { csvSensitive, csvInsensitive, csvInsensitiveAscii };
  static TCaseSensitivity CaseSensitivityOf(uint8_t Mode);
  static std::u16string CaseSensitivityText(uint8_t Mode);
  // Removes every character that occurred earlier in the text.
  static void RemoveDuplicateChars(std::u16string& Text);
  // The description of a character given by code (control, hexadecimal,
  // code point, octal escapes); empty for other tokens.
  static std::u16string DescribeCharCode(const TRegexTreeToken* Token);

 private:
  friend class TVantoriqueTreeProbe;
  using Token = const TRegexTreeToken*;

  const TRegexTreeFlavored& Regex() const { return *static_cast<const TRegexTreeFlavored*>(ParseTree); }
  // Whether the flavor in effect at the token has aspect {Kind, Index}.
  bool Has(Token T, int Kind, int Index) const;
  bool Has(Token T, TRegexAspect Aspect) const { return Has(T, Aspect.Kind, Aspect.Index); }
  std::u16string FlavorNameAt(Token T) const;
  void Append(const std::u16string& Text);

  // --- Walk, alternation, quantifiers ---
  void ExplainSequence(Token First, bool Alternatives);
  void ExplainAlternative(Token T, bool IsFirst);
  void ExplainQuantifier(Token& T);
  void AppendAnchorLineBreaks(Token T);
  void AppendDotLineBreaks(Token T);

  // --- Characters, anchors, classes ---
  void ExplainLiteral(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainCharacter(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainNullChar(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainDot(Token T);
  void ExplainAnchor(Token T);
  void ExplainCharClass(Token& T, bool InClass, bool IntersectionOperand);
  void ExplainClassRange(Token First, Token Hyphen, Token Last, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainRangeOperand(Token T);
  void ExplainClassItem(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainComment(Token T);
  void ExplainSpecial(Token T);

  // --- Shorthands, POSIX and Unicode classes ---
  void ExplainShorthand(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainPosixClass(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ApplyClassContext(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  void ExplainUnicode(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand);
  // The detailed notes on what a set covers, each from the flavor bits
  // its caller names (the shorthand's bits or the POSIX class's).
  struct TDigitBits {
    TRegexAspect Unicode, CodePage, AnyDecimal;
  };
  struct TWhitespaceBits {
    TRegexAspect Unicode, CodePage, VerticalTab, FormFeed, NextLine, ZeroWidthSpace;
  };
  struct TWordBits {
    TRegexAspect Unicode, Letters, Marks, Numbers, LetterNumbers, Punctuation, Connector, Symbols, CodePage;
  };
  void AppendDigitNote(Token T, const TDigitBits& Bits);
  void AppendWhitespaceNote(Token T, const TWhitespaceBits& Bits);
  void AppendWordNote(Token T, const TWordBits& Bits);
  // NotNegatedBit: the upper-case shorthand does not negate characters
  // beyond the code page.
  void AppendCodePageNote(Token T, TRegexAspect NotNegatedBit);

  // --- Groups and references ---
  void ExplainGroupToken(Token& T);
  void ExplainGroup(Token& T);
  void ExplainLookaround(Token& T);
  void AppendAtomicNote(Token Group);
  void ExplainDefineGroup(Token T);
  void ExplainSubroutineDefinition(Token T);
  void ExplainModeModifiers(Token& T);
  void ExplainBackreference(Token T);
  void ExplainCall(Token T);
  // The content of a group as children of the current node, from First.
  void ExplainContent(Token Group, Token First);
};

}  // namespace vtq
