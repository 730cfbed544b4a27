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
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_matcher.h"
#include "pattern/regex_purposes.h"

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
  bool HasAny(int Kind, std::initializer_list<int> Indices) const;
  bool HasRange(int Kind, int First, int Last) const;
  void Append(const std::u16string& Text);
  // Appends when Position is negative, else inserts at Position.
  void Place(const std::u16string& Text, int32_t Position);
  void TakeGroupNumber();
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
};

}  // namespace vtq
