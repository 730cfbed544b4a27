#pragma once
// The character-class dialog without its window: the parts a class is built
// from (literal characters, ranges, 8-bit and Unicode codes, Unicode
// properties, POSIX classes, shorthands, tab/CR/LF, free text and an operand
// class subtracted or intersected), reading them back from a class of the
// parse tree, and writing the class in the writer's flavor.
#include <array>
#include <string>

namespace vtq {

class TKVEditorData;
class TRegexGenerator;
class TRegexTreeToken;

struct TCharClassParts {
  bool Negated = false;
  std::u16string Chars;
  std::array<std::u16string, 4> RangeFrom, RangeTo;
  std::u16string ASCII;    // two-digit hexadecimal codes
  std::u16string Unicode;  // four-digit hexadecimal codes
  std::u16string UnicodeCategory, UnicodeScript, UnicodeBlock, POSIX;  // regex text
  bool Word = false, Digit = false, Whitespace = false;
  bool Tab = false, CR = false, LF = false;
  std::u16string Other;  // any other class items, as regex text
  // The operand class, and whether it is subtracted or intersected (neither
  // chosen yet when both are false).
  bool Subtract = false, Intersect = false;
  std::u16string Operand;

  // Empties every part but the POSIX classes, the negation and the operator choice.
  void Clear();
};

// What the writer's flavor can write; the parts it cannot are disabled and
// emptied when the dialog shows.
struct TCharClassAbilities {
  bool UnicodeCategory = false, UnicodeScript = false, UnicodeBlock = false, POSIX = false;
  bool Word = false, Digit = false, Whitespace = false;
  bool Operator = false;
};

TCharClassAbilities CharClassAbilities(const TRegexGenerator& Writer);
// Empties (unchecks) the parts the abilities lack.
void DropUnwritableParts(TCharClassParts& Parts, const TCharClassAbilities& Abilities);

// Whether a token is a class operator: subtraction, intersection with plain
// items, intersection with a nested class.
bool IsCharClassOperator(const TRegexTreeToken* Token);

// Reads the class token (or the class that an operator token introduces)
// back into Parts, which it resets first. Items the writer cannot write are
// dropped; the walk stops at a class operator, which becomes Operator when
// the writer has class operators. RegexData holds the regex text the token
// offsets point into. The writer is left empty.
void LoadCharClass(const TRegexTreeToken& ClassToken, TRegexGenerator& Writer, TKVEditorData& RegexData,
                   TCharClassParts& Parts, TRegexTreeToken*& Operator);

// Appends the class made of Parts to the writer's output. With KeepOperator
// and a class-operator ClassToken it writes that operator and a nested class
// instead of a whole class.
void WriteCharClass(const TCharClassParts& Parts, TRegexGenerator& Writer, const TRegexTreeToken* ClassToken,
                    bool KeepOperator);

}  // namespace vtq
