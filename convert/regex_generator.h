#pragma once
// TRegexGenerator writes regex tokens in the syntax of one regex flavor into
// a text buffer. Every token has a Write, which uses the first syntax the
// flavor has in a fixed order of preference (or a fixed fallback, never an
// error), and a CanWrite, which says whether the flavor has any syntax for
// it. Tokens that depend on a mode (caret, dollar) either ask the owner to
// switch the mode at the write position or are wrapped in a modifier group.
//
// The modes in effect come from the owner through OnOptions, or else from
// Tree and Token. Group numbers come from OnNewGroup, or else from the
// writer's own count.
//
// Positions are byte offsets in Output; Output->Size is its end.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "convert/regex_generator_base.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_matcher.h"
#include "pattern/regex_purposes.h"
#include "text/unicode.h"

namespace vtq {

class TKVEditorData;

class TRegexGenerator : public TRegexGeneratorBase {
 public:
  TRegexGenerator();
  ~TRegexGenerator() override;

  std::unique_ptr<TRegexOptionsFlavored> Options;
  // Fills Options with the options in effect at the write position.
  std::function<void(TRegexOptionsFlavored& Options)> OnOptions;
  std::function<int32_t()> OnGroupCount;  // capturing groups of the regex written
  std::function<int32_t()> OnNewGroup;    // the number of a group the writer opens
  std::function<void(bool Value)> OnDotAll;
  std::function<void(bool Value)> OnMultiLine;
  int32_t LastGroupNumber = 0;
  std::u16string LastGroupName;
  int32_t GroupCount = 0;
  TPatternChar* CharSet = nullptr;  // the set WriteCharSet writes; nil between calls
  int32_t ClassOpenEnd = -1;        // output size right after the last class opening written
  TPatternChar* GuardedChars = nullptr;  // not owned
  int32_t GuardedPos = -1;
  TRegexTreeFlavored* Tree = nullptr;    // not owned
  TRegexTreeToken* Token = nullptr;      // not owned
  TRegexFlavor Flavor = TRegexFlavor(0);
  TKVEditorData* Output = nullptr;       // not owned
  // Finds the leading mode-modifier group; built on first use.
  std::unique_ptr<TPatternMatcher> ModifierMatcher;

  void Clear();
  void SetGuardedChars(TPatternChar* Chars);

  // ---- modes ----
  bool CurrentDotAll();
  bool CurrentFreeSpacing();
  bool CurrentMultiLine();
  bool CurrentStringSyntax();
  uint8_t CaseInsensitivity(bool InClass);
  bool DotAllIs(bool Value);
  bool MultiLineIs(bool Value);
  void SetDotAll(bool Value);
  void SetMultiLine(bool Value);

  // ---- simple tokens ----
  void WriteAlternation();
  bool CanWriteAlternation(bool AllowLineBreak) const;
  void WriteNoMatch();
  bool CanWriteNoMatch() const;
  void WriteAtomicGroup();
  bool CanWriteAtomicGroup() const;
  void WriteLookahead(bool Negative);
  bool CanWriteLookahead() const;
  void WriteLookbehind(bool Negative);
  bool CanWriteLookbehind() const;
  void WriteMultiLineGroup(bool Value);
  bool CanWriteMultiLineGroup(bool Value) const;
  void WriteCaret();
  bool CanWriteCaret();
  void WriteDollar();
  bool CanWriteDollar();
  void WriteDollarSingleLine();
  void WriteAttemptStart();
  bool CanWriteAttemptStart() const;
  void WriteContinue();
  bool CanWriteContinue() const;
  void WriteWordBoundary();
  bool CanWriteWordBoundary() const;
  void WriteNonWordBoundary();
  bool CanWriteNonWordBoundary() const;
  void WriteWordStart();
  bool CanWriteWordStart() const;
  void WriteWordEnd();
  bool CanWriteWordEnd() const;
  void WriteWordStartOrBoundary();
  bool CanWriteWordStartOrBoundary() const;
  void WriteWordEndOrBoundary();
  bool CanWriteWordEndOrBoundary() const;
  void WriteKeep();
  bool CanWriteKeep() const;
  void WriteLineBreakAny();
  bool CanWriteLineBreakAny() const;

  // ---- anchors of the text, quantifiers, comments, mode modifiers ----
  void WriteAnchorStart();
  bool CanWriteAnchorStart();
  void WriteAnchorEnd();
  bool CanWriteAnchorEnd();
  void WriteAnchorRealEnd();
  bool CanWriteAnchorRealEnd();
  void WriteSubjectEnd();
  bool CanWriteSubjectEnd();
  // Max negative: unbounded. Kind: 0 greedy, 1 lazy, 2 lazy where the flavor
  // has it, 3 possessive, 4 possessive where the flavor has it for the range.
  void WriteQuantifier(int32_t Min, int32_t Max, uint8_t Kind);
  void WriteOptional();
  std::u16string OptionalQuantifierText() const;
  bool CanWriteLazyQuantifier() const;
  bool CanWritePossessiveQuantifier(bool Unrestricted) const;
  bool CanWritePossessiveFor(int32_t Min, int32_t Max) const;
  void WriteComment(const std::u16string& Text);
  bool CanWriteComment();
  // A mode-modifier group that changes From into To: at the start of the
  // output (merged with a leading group there) or appended; with AsGroup
  // it opens a group whose contents and ")" the caller writes.
  void ApplyModeModifiers(const TRegexOptionsFlavored& From, const TRegexOptionsFlavored& To, bool AtStart,
                          bool AsGroup);
  bool CanApplyModeModifiers(const TRegexOptionsFlavored& From, const TRegexOptionsFlavored& To, bool AtStart,
                             bool AsGroup);

  // ---- characters ----
  void WriteChar(char16_t Ch, bool InClass);
  void WriteLiteral(const std::u16string& Text);
  void WriteLiteralChar(char16_t Ch, bool InClass);
  void WriteControlChar(char16_t Ch, bool InClass, bool AllowEscape);
  // False when no escape was possible and something else was written.
  bool WriteCodePointEscape(char16_t Ch, bool InClass, bool AllowShort);
  void WriteCodePointRange(char16_t Low, char16_t High, bool InClass, bool Negated);
  bool WriteOctalEscape(char16_t Value, bool InClass, bool LeadingZero);
  // Whether an octal escape of the form cannot be read as a backreference.
  bool CanWriteOctalForm(uint8_t Aspect, char16_t Value);
  void WriteAnyChar(bool PreferDot);
  bool CanWritePropertyAny() const;
  void WriteNonLF(bool NoEscape);
  bool CanWriteNonLFEscape() const;

  // ---- plain class pieces ----
  void InsertCharClassOpen(bool Negated, bool CloseFirst, int32_t Position);
  void WriteCharClassStart(bool Negated);
  void WriteCharClassNegation();
  void WriteCharClassHyphen();
  void WriteCharClassClose();
  // The set-aside caret, backslash and hyphen (each flag cleared), then "]".
  void WriteCharClassEnd(bool& Caret, bool& Backslash, bool& Hyphen);
  void WriteCharRange(char16_t A, char16_t B);
  bool CanWriteCharClassOperator() const;

  // ---- class members ----
  // Appends the characters as members of a class the caller opened (or
  // opens before them afterwards); reports the characters set aside.
  void AddCharClassChars(const std::u16string& Chars, bool& CloseFirst, bool& Caret, bool& Backslash, bool& Hyphen,
                         uint8_t CaseMode);
  // One character, or a whole class of the characters.
  void WriteCharsOrClass(const std::u16string& Chars, bool Negated, uint8_t CaseMode);
  // Clears the flags, appends the members, then inserts the opening bracket
  // before them; the caller ends the class with WriteCharClassEnd.
  void WriteCharClassCharsAt(bool Negated, const std::u16string& Chars, bool& Caret, bool& Backslash, bool& Hyphen,
                             uint8_t CaseMode);
  // Members of a class that the caller opened and closes with
  // WriteCharClassClose; no member is lost.
  void WriteCharClassChars(const std::u16string& Chars, uint8_t CaseMode);
  // Op 0 intersection, 1 subtraction; may invert Negated.
  void WriteCharClassOperator(uint8_t Op, bool& Negated);
  void WriteNestedCharClassStart(uint8_t Op, bool Negated);
  void WriteNestedCharClassChars(uint8_t Op, bool Negated, const std::u16string& Chars, bool& Caret, bool& Backslash,
                                 bool& Hyphen, uint8_t CaseMode);
  // A whole set as a class, or as items of an open class. CaseRule: 0 the
  // members as they are; 1, 2 match case-insensitively; 1, 3 prefer upper
  // case, 2, 4 lower case.
  void WriteCharSet(TPatternChar* Set, bool Negated, uint8_t CaseRule, bool EscapeNonAscii, bool InClass);
  bool DigitClassIsAscii() const;
  bool WordClassIsAscii() const;
  bool WhitespaceClassIsAscii(bool NeedA, bool NeedB) const;

  // ---- shorthands ----
  bool ShorthandAllowed(bool Negated, bool InClass) const;
  void WriteDigitClass(bool Negated);
  bool CanWriteDigitClass(bool Negated, bool InClass) const;
  void WriteWordClass(bool Negated);
  bool CanWriteWordClass(bool Negated, bool InClass) const;
  void WriteWhitespaceClass(bool Negated);
  bool CanWriteWhitespaceClass(bool Negated, bool InClass) const;
  void WriteHShorthand(bool Negated);
  bool CanWriteHorizontalClass(bool Negated, bool InClass) const;
  bool CanWriteHexDigitClass(bool Negated, bool InClass) const;
  void WriteVerticalClass(bool Negated);
  bool CanWriteVerticalClass(bool Negated, bool InClass) const;
  void WriteXMLNameClass(bool Negated);
  void WriteXMLInitialClass(bool Negated);
  bool CanWriteXMLClass(bool Negated, bool InClass) const;

  // ---- POSIX classes, Unicode properties, graphemes ----
  // Variant: the class syntax the caller starts from, 37 "[:name:]",
  // 55 "\p{Name}", 67 "\p{IsName}". ClassStart: right after the opening
  // bracket of a class, where a caret negates it. CodePage and Unicode: the
  // characters the class must match beyond ASCII.
  void WritePosixClass(uint8_t Variant, const std::u16string& Name, bool Negated, bool InClass, bool ClassStart,
                       bool CodePage, bool Unicode);
  uint8_t FindPosixClassForm(uint8_t Variant, const std::u16string& Name, bool Negated, bool InClass,
                             bool ClassStart, bool CodePage, bool Unicode) const;
  void WritePosixClassForm(uint8_t Form, const std::u16string& Name, bool Negated, bool InClass, bool ClassStart);
  bool CanWritePosixClass(const std::u16string& Name, bool Negated, bool InClass, bool ClassStart) const;
  bool CanWritePosixShorthand(bool Negated, bool InClass, bool ClassStart) const;
  bool CanWritePosixAscii(bool Negated, bool InClass, bool ClassStart) const;
  bool CanWritePosixWord(bool Negated, bool InClass, bool ClassStart) const;
  bool CanWritePosixClassName(bool Negated, bool InClass, bool ClassStart) const;
  // A class of category properties (outside a class its own brackets).
  void WriteUnicodeCategories(TUnicodeCategorySet Mask, bool Negated, bool InClass, bool ClassStart);
  // One property for a single category, a whole group or a known union.
  void WriteUnicodeCategory(TUnicodeCategorySet Mask, bool Negated, bool InClass, bool ClassStart);
  bool CanWriteUnicodeCategories(TUnicodeCategorySet Mask) const;
  void WriteUnicodeScript(uint8_t Index, bool Negated);
  bool CanWriteUnicodeScript() const;
  void WriteUnicodeBlock(uint8_t Index, bool Negated);
  bool CanWriteUnicodeBlock() const;
  bool CanWriteUnicodeBlockName(uint8_t Index) const;
  void WriteUnicodeGrapheme(bool InLookbehind, bool Grouped);
  bool CanWriteUnicodeGrapheme(bool InLookbehind) const;

  // ---- groups ----
  void WriteNumberedGroup();
  void InsertNumberedGroup(int32_t Position);
  bool CanWriteNumberedGroup() const;
  void WriteNonCapturingGroup();
  void InsertNonCapturingGroup(int32_t Position);
  bool CanWriteNonCapturingGroup() const;
  void WriteNamedGroup(const std::u16string& Name);
  bool CanWriteNamedGroup() const;
  void WriteGroupClose();
  bool CanUseGroupName(const std::u16string& Name) const;

  // ---- references ----
  void WriteNamedBackreference(const std::u16string& Name, int32_t Position) override;
  bool CanWriteNamedBackreference(const std::u16string& Name) const override;
  void WriteNumberedBackreference(int32_t Number, int32_t Position) override;
  bool CanWriteNumberedBackreference(int32_t Number) const override;
  void WriteRelativeBackreference(int32_t Number, int32_t Position);
  bool CanWriteRelativeBackreference() const;
  std::u16string BackreferenceText(int32_t Number, uint8_t First) const;

  // ---- calls and recursion ----
  void WriteNamedCall(const std::u16string& Name);
  void WriteNamedCallSyntax(const std::u16string& Name, uint8_t Aspect);
  void WriteNumberedCall(int32_t Number);
  void WriteNumberedCallSyntax(int32_t Number, uint8_t Aspect);
  void WriteRelativeCall(int32_t Number);
  void WriteRelativeCallSyntax(int32_t Number, uint8_t Aspect);
  void WriteForwardCall(int32_t Number);
  void WriteForwardCallSyntax(int32_t Number, uint8_t Aspect);
  void WriteNamedCallWithBehavior(const std::u16string& Name, bool Atomic, bool KeepsMatch, bool Restores);
  void WriteNumberedCallWithBehavior(int32_t Number, bool Atomic, bool KeepsMatch, bool Restores);
  bool CanWriteNamedCall() const;
  bool CanWriteNumberedCall() const;
  bool CanWriteRelativeCall() const;
  bool CanWriteForwardCall() const;
  bool CanWriteCall() const;
  bool HasCallBehavior(const TAspectSet6& Aspects, bool Atomic, bool FlavorRule, bool KeepsMatch, bool Restores) const;
  void WriteRecursion();
  void WriteRecursionSyntax(uint8_t Aspect);
  void WriteRecursionWithBehavior(bool Atomic, bool KeepsMatch);
  bool CanWriteRecursion() const;
  bool HasRecursionBehavior(bool Atomic, bool FlavorRule, bool KeepsMatch) const;
  bool HasRecursionChoice() const;

 private:
  bool Has(int Kind, int Index) const;
  bool Has(TRegexAspect Aspect) const { return Has(Aspect.Kind, Aspect.Index); }
  bool HasAny(int Kind, std::initializer_list<int> Indices) const;
  bool HasRange(int Kind, int First, int Last) const;
  void Append(const std::u16string& Text);
  // Appends when Position is negative, else inserts at Position.
  void Place(const std::u16string& Text, int32_t Position);
  void TakeGroupNumber();
  // AddCharClassChars; with OpenGoesBefore the opening bracket is inserted
  // before the members afterwards (it counts as the "[" before the first).
  void AddClassMembers(const std::u16string& Chars, bool& CloseFirst, bool& Caret, bool& Backslash, bool& Hyphen,
                       uint8_t CaseMode, bool OpenGoesBefore);
  // The set-aside caret, backslash and hyphen as the end of a class writes them.
  void WritePendingClassChars(bool& Caret, bool& Backslash, bool& Hyphen);
  void WriteSetItem(char16_t C, bool EscapeNonAscii, bool AllowShort);
  // A "]" member set aside: first in the open class, or escaped.
  void PlaceCloseFirst();
  // Multi-line can be off at the write position, or a group can turn it off.
  bool SingleLineReachable();
  bool CombinedDotAllMultiLine() const;
  void ModeLetters(const TRegexOptionsFlavored& From, const TRegexOptionsFlavored& To, std::u16string& On,
                   std::u16string& Off) const;
  // A caret or dollar that needs multi-line at the given value.
  void WriteModeToken(const std::u16string& Anchor, bool MultiLine);
  // Behaviour of a call syntax: (atomic, keeps match, restores).
  bool Behaves(uint8_t Aspect, bool Atomic, bool KeepsMatch, bool Restores, bool CompareRestores) const;
  // The first aspect of First..Last the flavor has; 0 when none.
  uint8_t FirstAspect(int First, int Last) const;
  void WriteCallForm(uint8_t Form, const std::u16string& Target);
  // "\p{", the two-letter name of one category (Pi and Pf swapped where the
  // flavor swaps them) and "}".
  std::u16string CategoryPropertyText(TUnicodeGeneralCategory Category) const;
  // Each member of Categories that Mask holds, or the group's one-letter
  // property when it holds them all.
  void WriteCategoryGroup(TUnicodeCategorySet Mask, TUnicodeCategorySet Group, const std::u16string& Whole,
                          std::initializer_list<TUnicodeGeneralCategory> Categories);
};

}  // namespace vtq
