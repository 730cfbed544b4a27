#pragma once
// TRegexCompilerFlavored compiles a regex with the semantics of one regex
// flavor. It parses with the flavored parser into a flavored tree, and each
// of its compile steps reads the flavor's capability rows and either changes
// what is built or hands over to the plain compiler's step: the pattern's
// matching switches, whole-subject matching, line anchors and the dot with
// the flavor's line breaks, stacked quantifiers, the ungreedy option,
// lookbehinds that step back by their length, calls and backreferences with
// the flavor's capture rules, and the flavor's meanings of classes,
// shorthands and POSIX names.
//
// Perl-like flavors whose case-conversion escapes are interpolated run the
// regex preprocessor first; error positions then refer to its copy, which
// has the same length as the text.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flavors/flavor_catalogue.h"
#include "flavors/regex_preprocessor.h"
#include "flavors/regex_tree_flavored.h"
#include "regex/regex_compiler.h"

namespace vtq {

// The strict readings of octal escapes that a flavor rejects: such a token never matches.
inline constexpr TAspectSet2 kStrictOctalEscapes{73, 76, 82, 85};

class TRegexParserFlavored;

class TRegexCompilerFlavored : public TRegexCompiler {
 public:
  explicit TRegexCompilerFlavored(bool APlaceholders);
  ~TRegexCompilerFlavored() override;

  std::unique_ptr<TRegexPreprocessor> Preprocessor;  // created on first need
  TKVEditorData* OriginalSource = nullptr;  // the caller's text while Source is the preprocessed copy
  // The multi-character strings of the class being compiled (sorted,
  // case-sensitive, no duplicates).
  std::set<std::u16string> ClassStrings;
  bool Helpful = false;                 // handed to the parser on every parse
  TRegexFlavor Flavor = TRegexFlavor(0);
  std::u16string FlavorName;            // empty: the catalogue name of Flavor

  // ---- overridden building operations ----
  void AppendToken(TPatternToken* Token) override;
  TPatternGroup* GroupForToken(TRegexTreeToken* TreeToken) override;
  bool IsCapturingCall(uint8_t Index) const override;
  bool AllowsSingleCharClass(TRegexTreeToken* ClassToken) const override;
  void InvertCharSet(TRegexTreeToken* Token) override;
  void NegatedClassHook(TRegexTreeToken* ClassToken) override;
  void TakeCharSet(TRegexTreeToken* Token, bool& Negated, TPatternChar*& Set,
                   std::unique_ptr<TPatternByteSet>& ByteSet) override;
  void MergeCharSet(TRegexTreeToken* Token, TPatternChar*& Set, std::unique_ptr<TPatternByteSet>& ByteSet,
                    uint8_t CaseMode) override;
  void CreateParts(bool APlaceholders) override;
  void CreatePattern() override;
  TPattern* FinishPattern() override;
  TRegexTreeToken* ParseRange(int32_t StartPos, int32_t EndPos) override;

  // ---- overridden compile steps ----
  void CompileNamedClass(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken) override;
  TPatternChar* NamedClassSet(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken) override;
  void CompileTokens(TRegexTreeToken* First) override;
  void CompileCharClass(TRegexTreeToken* ClassToken) override;
  void CompileToken(TRegexTreeToken* Token) override;
  void AddToken(TPatternToken* Token) override;
  void CompileDotOrAlternation(TRegexTreeToken* Token) override;
  void CompileCharacter(TRegexTreeToken* Token) override;
  void CompileQuantifier(TRegexTreeToken* Token) override;
  void CompileClassToken(TRegexTreeToken* Item, bool Negated) override;
  void CompileAnchor(TRegexTreeToken* Token) override;
  void CompileGroup(TRegexTreeToken* Token) override;
  void AddBackreferenceToken(TRegexTreeToken* Token, TPatternGroup* Group) override;
  void CompileLookaround(TRegexTreeToken* Token) override;
  void CompileCall(TRegexTreeToken* Token) override;
  void CompileUnicode(TRegexTreeToken* Token, bool Negated) override;
  void CompileSpecial(TRegexTreeToken* Token) override;
  TPatternChar* CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode) override;
  TPatternChar* ShorthandToSet(TRegexTreeToken* Item, uint8_t CaseMode) override;
  TPatternChar* UnicodePropertyToSet(TRegexTreeToken* Item) override;
  void CompileLiteral(TRegexTreeToken* Token) override;
  void CompileNotLineBreak(TRegexTreeToken* Token) override;
  void ReleaseSource(bool Free) override;

  // ---- operations of this class ----
  // Ends one alternative of a stepping lookbehind and opens the next.
  virtual void EndSteppingAlternative();
  // The call token no longer captures the called group.
  virtual void DropCallCapture(TPatternToken* Token);

  // A caseless character as the flavor's engine matches it: a character
  // token, or in Tcl's engine a class of the lower and upper case where
  // those differ from the units of the same lower case.
  TPatternToken* CaselessChar(char16_t C, uint8_t Mode) const;
  // A group token whose alternatives are the given tokens, in order.
  static TPatternToken* AlternativesGroup(const std::vector<TPatternToken*>& Alternatives);

  TRegexTreeFlavored* FlavoredTree() const { return static_cast<TRegexTreeFlavored*>(Tree.get()); }
  TRegexParserFlavored* FlavoredParser() const;

  // Whether the quantifier changes nothing (the parser decided that the
  // flavor ignores it); with Stacked, also when a quantifier before it in
  // the same run is ignored.
  static bool IgnoredQuantifier(const TRegexTreeToken* Quantifier, bool Stacked);

  // The flavor's sets of the shorthands (nil for "none": the caller falls
  // back to the plain meaning); a shared set or a new one. The arguments are
  // the flavor bits that widen the set, those of "\d", "\s" and "\w" or
  // those of a POSIX class.
  TPatternChar* DigitSet(TRegexAspect Unicode, TRegexAspect CodePage, TRegexAspect AnyDecimal) const;
  TPatternChar* SpaceSet(TRegexAspect CodePage, TRegexAspect Unicode, TRegexAspect VerticalTab, TRegexAspect FormFeed,
                         TRegexAspect NextLine, TRegexAspect ZeroWidth) const;
  struct TWordSetBits {
    TRegexAspect CodePage, Unicode, ModifierLetters, Marks, LetterNumbers, OtherNumbers, Connector, Punctuation,
        Symbols;
  };
  TPatternChar* WordSet(const TWordSetBits& Bits) const;

 protected:
  explicit TRegexCompilerFlavored(TDeferParts);

 private:
  // (In the header, as the flavor's own test: a compile asks it of a named
  // aspect hundreds of times.)
  bool Has(int Kind, int Index) const { return RegexFlavorHas(CapabilityFlavor(), Kind, Index); }
  bool Has(TRegexAspect Aspect) const { return Has(Aspect.Kind, Aspect.Index); }
  // The flavor whose capabilities the compile follows: the tree's, or the one
  // its options' flavor choice picks.
  TRegexFlavor CapabilityFlavor() const {
    const TRegexTreeFlavored* tree = FlavoredTree();
    const TRegexOptionsFlavorChoice choice = tree->FlavoredOptions().FlavorChoice;
    return choice == rofcDefault ? tree->Flavor : FlavorForChoice(tree->Flavor, choice);
  }
  bool Stacked() const;
  // The stacked-quantifier step before a token that is not a quantifier.
  void OpenStackedNestings(TRegexTreeToken* Token);
  // The lookbehind group of a stepping nesting gets its length range.
  void SetLookbehindLength(TPatternToken* GroupToken);
  // The line anchor of kinds A, B, C for the multi-line line breaks at the token.
  TPatternToken* LineAnchor(TRegexTreeToken* Token, uint8_t A, uint8_t B, uint8_t C);
  TPatternToken* WordBoundary(uint8_t Kind, bool CodePage);
  // The first bit of the POSIX group of a token's class-meaning index.
  static TRegexAspect PosixFamily(const TRegexTreeToken* Token);
  // The flavor's set of a POSIX class name (not yet negated).
  TPatternChar* PosixNameSet(const std::u16string& Name, TRegexTreeToken* TreeToken, bool ClassItem,
                             bool Negated) const;
  uint8_t ClassCaseMode = 0;  // case mode of the top-level class being compiled
  // Full case folding (regex_compiler_flavored_folds.cpp): whether the
  // flavor's engine folds a caseless character to several at the token; a
  // literal built so; the several-character foldings of the literal members
  // of the top-level class being compiled, which AppendToken puts first.
  bool FoldsToSeveralAt(const TRegexTreeToken* Token) const;
  bool FoldsClassAfterMembers() const;  // Ruby: the class's single characters first
  bool CompileFullFoldLiteral(TRegexTreeToken* Token);
  std::vector<std::u16string> ClassMemberFolds(TRegexTreeToken* ClassToken) const;
  // A negated class leaves out the units with the same folding as a member.
  void AddFullFoldPartners(TRegexTreeToken* Token);
  std::vector<std::u16string> ClassFolds;
  uint8_t ClassFoldMode = 0;
  bool ClassFoldsToSeveral = false;  // a member of the top-level class does
  // .NET: whether the top-level class of literal members takes in every unit
  // whose lower case it holds; the set widened so.
  bool ClassByLowerCase(TRegexTreeToken* ClassToken) const;
  static void AddLowerCasePartners(TPatternToken* Token);
  bool ClassLowerCase = false;
  // Literals after the one being compiled that its full folding took in.
  std::vector<TRegexTreeToken*> JoinedLiterals;
  // A chain of full folding (or the plain characters where there is none).
  void AddFullFoldChain(TPatternToken* Chain, std::u16string_view Plain, uint8_t Mode);
  // The exact count whose repeat the full folding wrote out (Ruby), which
  // then adds nothing.
  const TRegexTreeToken* WrittenOutRepeat = nullptr;
  // Set while a class is being wrapped so that it reads a surrogate pair whole.
  bool WrappingPair = false;
};

}  // namespace vtq
