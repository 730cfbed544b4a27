#pragma once
// TRegexConverter rewrites a regex written for one regex flavor (the source)
// in the syntax of another (the target). It parses the source with the
// flavored parser, walks the tree once and writes every token again through
// a TRegexGenerator set to the target flavor, copying source text where the
// target writes it the same way. What is wrong in the source, what the
// target lacks and where the two would match differently goes into three
// sorted message lists.
//
// Positions (token offsets, output lengths) are byte offsets into UTF-16
// buffers: twice the unit index.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "convert/regex_converter_groups.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_preprocessor.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/split_flavors.h"
#include "text/case_conversion.h"

namespace vtq {

// A message list that stays sorted (ignoring letter case) and holds each
// text once; Add answers the text's position either way.
class TRegexConverterErrorList {
 public:
  int32_t Add(const std::u16string& S);
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  bool Empty() const { return Items.empty(); }
  const std::u16string& operator[](int32_t I) const { return Items[static_cast<size_t>(I)]; }
  // Every message on a line of its own.
  std::u16string Text() const;
  void Clear() { Items.clear(); }

  std::vector<std::u16string> Items;
};

// "%s" (or "%0:s") becomes A, "%1:s" becomes B.
std::u16string FormatMessage(const std::u16string& Text, const std::u16string& A,
                             const std::u16string& B = std::u16string());

class TRegexConverter {
 public:
  // One open group or option scope of the walk.
  struct TNestDetails {
    std::unique_ptr<TRegexOptionsFlavored> SourceOptions;  // nil: inherit
    std::unique_ptr<TRegexOptionsFlavored> TargetOptions;  // nil: inherit
    int32_t SourceStart = 0;
    int32_t SourceEnd = 0;
    int32_t OutputStart = 0;
    TRegexConverterGroup* Group = nullptr;
    // 0 group, 1 lookahead, 2 lookbehind, 3 a scope whose parentheses are
    // not written, 4 branch reset.
    uint8_t Kind = 0;
    int32_t Width = 0;      // fixed width of the current alternative; -2 variable
    int32_t AltWidth = -1;  // width of the earlier alternatives; -1 none yet, -2 variable
    // The options in force inside the scope (its own or inherited), and
    // the lookaround scopes open at this depth, so that deep nesting
    // answers without a walk.
    TRegexOptionsFlavored* InForceSource = nullptr;
    TRegexOptionsFlavored* InForceTarget = nullptr;
    int32_t Lookarounds = 0;
    void SetSourceOptions(std::unique_ptr<TRegexOptionsFlavored> O) {
      SourceOptions = std::move(O);
      InForceSource = SourceOptions.get();
    }
    void SetTargetOptions(std::unique_ptr<TRegexOptionsFlavored> O) {
      TargetOptions = std::move(O);
      InForceTarget = TargetOptions.get();
    }
  };

  // A reference written into Output, renumbered once all groups are known.
  struct TBackref {
    TRegexTreeToken* Token = nullptr;
    uint8_t Aspect = 0;
    int32_t OutputStart = 0, OutputEnd = 0;
    int32_t Number = 0;
    std::u16string Name;
    TRegexConverterGroup* Group = nullptr;
    bool GroupFinished = false;
    bool Repeated = false;
  };

  // One open branch-reset group.
  struct TBranchResetGroup {
    // The group the first alternative started at (NextBranchGroup when the
    // branch reset opened, else the first group created inside it).
    TRegexConverterGroup* FirstGroup = nullptr;
    TRegexConverterGroup* Current = nullptr;
    // Where the alternatives ended so far: the furthest group the next one
    // would reuse, or Exhausted when an alternative went past the groups
    // the enclosing alternatives had (it created new ones).
    TRegexConverterGroup* Furthest = nullptr;
    bool Exhausted = false;
  };

  TRegexConverter();
  ~TRegexConverter();
  TRegexConverter(const TRegexConverter&) = delete;
  TRegexConverter& operator=(const TRegexConverter&) = delete;

  // ---- what the caller sets ----
  void SetSourceFlavor(TRegexFlavor Flavor);
  void SetSourceName(const std::u16string& Name);
  void SetTargetFlavor(TRegexFlavor Flavor);
  void SetSourceSplitFlavor(TRegexSplitFlavor Flavor);
  void SetTargetSplitFlavor(TRegexSplitFlavor Flavor);

  // The converted regex. The source options are restricted to the source
  // flavor in place; the final target options are written back into
  // TargetOpts. Both may be the same object.
  std::u16string Convert(const std::u16string& Regex, TRegexOptionsFlavored& SourceOpts,
                         TRegexOptionsFlavored& TargetOpts, TRegexConverterGroupList& AGroups);

  // ---- parts ----
  TRegexGenerator Generator;
  std::unique_ptr<TRegexPreprocessor> Preprocessor;
  TRegexParserFlavored Parser{false};
  TRegexTreeFlavored Tree;
  TKVEditorDataUnicodeString SourceText;
  // The text parsed and copied from: SourceText or PreprocessedText.
  TKVEditorData* ParseText = nullptr;
  std::unique_ptr<TKVEditorDataUnicodeString> PreprocessedText;
  TKVEditorDataUnicodeString Output;

  uint8_t Purpose = 0;  // 0 match, 1 replace, 2 split
  TRegexFlavor SourceFlavor = TRegexFlavor(0);
  TRegexFlavor TargetFlavor = TRegexFlavor(0);
  TRegexSplitFlavor SourceSplitFlavor = TRegexSplitFlavor(0);
  TRegexSplitFlavor TargetSplitFlavor = TRegexSplitFlavor(0);
  std::u16string SourceName, TargetName, SourceSplitName, TargetSplitName;
  TRegexConverterErrorList Errors, Unsupported, Differences;
  bool CanMatchEmpty = false;
  bool LooksBeforeStart = false;
  TRegexConverterGroupList* Groups = nullptr;  // the caller's
  bool PendingExtraGroup = false;
  int32_t ExtraGroups = 0;
  std::vector<TBackref> Backrefs;
  TRegexConverterGroup* NextBranchGroup = nullptr;
  std::vector<std::unique_ptr<TBranchResetGroup>> BranchResets;  // innermost last
  bool TopLevelAlternation = false;
  std::vector<std::unique_ptr<TNestDetails>> Nesting;
  std::unique_ptr<TNestDetails> LastClosed;
  int32_t LastWidth = 0;
  TRegexOptionsFlavored GlobalSourceOptions;
  TRegexOptionsFlavored GlobalTargetOptions;
  bool DotAllViaMultiLine = false;
  bool LineBreaksMatched = false;
  bool FreeSpacingWanted = false;
  bool DuplicateNamesByModifier = false;
  bool ClassNegated = false;
  int32_t NegationEnd = 0;
  bool PendingBracket = false, PendingCaret = false, PendingBackslash = false, PendingHyphen = false;
  bool StartAnchored = false;
  bool EndAnchored = false;
  bool ImplicitAnchors = false;
  bool GroupStackedQuantifiers = false;
  bool PossessiveAsAtomic = false;
  bool Helpful = false;
  bool StripComments = false;
  // Quoted text adds its width once; its WriteLiteral calls add none.
  bool LiteralWidthHeld = false;

  // ---- the frame ----
  TRegexOptionsFlavored& SourceOptions();
  TRegexOptionsFlavored& TargetOptions();
  int32_t PushNest(TRegexTreeToken* Token, std::unique_ptr<TRegexOptionsFlavored> SourceOpts,
                   std::unique_ptr<TRegexOptionsFlavored> TargetOpts, TRegexConverterGroup* Group, uint8_t Kind);
  void AddWidth(int32_t Count);
  void CheckCaseChar(char16_t Ch, bool InClass);
  bool NextCharIn(const TRegexTreeToken* Token, const TPatternChar& Set);
  void CopyToken(const TRegexTreeToken* Token);
  void CopySource(int32_t From, int32_t To);
  std::u16string SourceRange(int32_t From, int32_t To);
  int32_t OutputLength() const { return Output.Size; }
  // The walk: from First over its following siblings; with StopAtAlternation
  // it ends before the first alternation operator and answers it (nil when
  // the sequence ended).
  TRegexTreeToken* ConvertTokens(TRegexTreeToken* First, bool StopAtAlternation);
  void ConvertToken(TRegexTreeToken*& Token);
  void AddTokenError(const TRegexTreeToken* Token);

  // ---- messages ----
  void AddDifference(bool SourceHas, const std::u16string& HasText, const std::u16string& HasNotText);
  void AddDifferenceWithIntro(bool SourceHas, const std::u16string& Intro, const std::u16string& HasText,
                              const std::u16string& HasNotText);
  void AddSplitDifference(bool SourceHas, const std::u16string& Intro, const std::u16string& SecondIntro,
                          const std::u16string& HasText, const std::u16string& HasNotText);
  void AddDifferencePair(bool Flag, const std::u16string& Text1, const std::u16string& Text2,
                         const std::u16string& Text3, const std::u16string& Text4);
  // "source text  target text", each formatted with its side's name.
  void AddSidePair(TRegexConverterErrorList& List, const std::u16string& SourceText, const std::u16string& TargetText);
  void AddUnsupported(const std::u16string& Text) { Unsupported.Add(FormatMessage(Text, TargetName)); }

  // ---- flavor comparisons (True when the bit differs) ----
  bool CompareFlavorFlag(int Bit, const std::u16string& HasText, const std::u16string& HasNotText);
  bool CompareFlavorBehavior(int Bit, const std::u16string& HasText, const std::u16string& HasNotText);
  bool CompareFlavorBehaviorWithIntro(int Bit, const std::u16string& Intro, const std::u16string& HasText,
                                      const std::u16string& HasNotText);
  bool CompareFlavorGroupBehavior(int Bit, const std::u16string& HasText, const std::u16string& HasNotText);
  bool CompareFlavorQuantifierBehavior(int Bit, const std::u16string& HasText, const std::u16string& HasNotText);
  bool CompareFlavorAnchorBehavior(int Bit, const std::u16string& HasText, const std::u16string& HasNotText);
  static std::u16string SkipZeroLengthText(TRegexFlavor Flavor);

  // ---- flavor bits ----
  bool S(int Kind, int Index) const;
  bool T(int Kind, int Index) const;

  // ---- options, mode modifiers, implicit anchors ----
  void ConvertOptions(TRegexOptionsFlavored& TargetOpts, bool TargetIsSource);
  void ConvertLeadingModifiers();
  void WriteImplicitStart();
  void WriteImplicitEnd();
  // G: the modifier group or nil (the leading modifiers); L: its first letter.
  // Answers the token the walk goes on after.
  TRegexTreeToken* ConvertModifiers(TRegexTreeToken* G, TRegexTreeToken* L);
  void ConvertModifierToken(TRegexTreeToken*& Token, TRegexTreeToken* FirstLetter);
  static TRegexTreeToken* FindLeadingModifiers(const TRegexTreeToken* From, TRegexTreeToken*& FirstLetter);

  // ---- characters, dot, alternation ----
  TCaseMode CaseModeOf(const TRegexOptionsFlavored& Opts, TRegexFlavor Flavor, bool InClass) const;
  // Whether the flavor's case-insensitive matching pairs the unit with a
  // unit beyond ASCII (the Kelvin sign with k, the long s with s, and in some
  // flavors the dotted and dotless i with i), as its engine folds.
  static bool FoldsBeyondAscii(TRegexFlavor Flavor, char16_t C, bool InClass);
  // The flavor's case folding as its engine matches (TCaseMode or a
  // closure mode of text/case_folding.h).
  static uint8_t FoldMode(TRegexFlavor Flavor);
  // The units the flavor's case-insensitive matching pairs with C, C
  // included, as a literal or as a class member; C alone where the flavor
  // folds ASCII letters only.
  static std::u16string FoldVariants(TRegexFlavor Flavor, char16_t C, bool InClass);
  // The units the source pairs with C and the target does not, to write
  // beside C (outside a class, C becomes a class with them). Exact is false
  // when that cannot give the source's set in the target.
  std::u16string FoldExtras(char16_t C, bool InClass, bool& Exact) const;
  void ReportFoldDifference(char16_t C, bool InClass);
  void CheckCaseRange(char16_t First, char16_t Last, bool InClass);
  // Whether caseless text matches more on one side because that side's
  // engine folds a character to several and the other's does not.
  bool FoldsToSeveralOnOneSide(std::u16string_view Text, bool InClass) const;
  void WriteLiteral(const std::u16string& Text, bool InClass, bool CompareCase);
  void WriteClassNegation();
  void WriteClassIntersection();
  void ConvertDotOrAlternation(TRegexTreeToken* Token);
  void ConvertCharacter(TRegexTreeToken*& Token, bool InClass);
  void ConvertClassItem(TRegexTreeToken* Token, bool InClass);
  void ConvertQuotedText(TRegexTreeToken*& Token, bool InClass);
  void ConvertLineBreak(TRegexTreeToken* Token);
  void WriteDotNotLineBreak(bool DotToken);
  void StartNextAlternative();
  void CheckAlternativeWidth();
  void CompareLookbehindDirection();

  // ---- anchors and word boundaries ----
  void ConvertAnchor(TRegexTreeToken*& Token);
  void ConvertWordStart(const TRegexTreeToken* Token, int Index);
  void ConvertWordEnd(const TRegexTreeToken* Token, int Index);
  bool CompareAnchorLineBreaks(bool AtStringEnd);
  static bool LineBreakOptionDiffers(uint8_t Option, uint32_t Mask);
  void CompareCrLfPairs(uint8_t Option, TRegexFlavor Flavor, std::u16string& OptionText,
                        std::u16string& FlavorText);
  static std::u16string LineBreakOptionText(uint8_t Option, bool AtStringEnd);
  static std::u16string AnchorLineBreaksText(uint32_t Mask, bool AtStringEnd);
  static uint32_t AnchorLineBreakMask(TRegexFlavor Flavor);
  bool CompareWordBoundaryChars(int SourceIndex, int TargetIndex);
  bool CompareWordShorthandChars(int SourceIndex);
  static std::u16string WordBoundaryText(bool CodePage, bool Unicode);

  // ---- groups, lookaround, other tokens ----
  void ConvertGroup(TRegexTreeToken*& Token);
  void ConvertModeGroup(TRegexTreeToken*& Token);
  void ConvertNumberedGroup(TRegexTreeToken* Token);
  void ConvertNamedGroup(TRegexTreeToken* Token);
  // Whether the group lies in a lookaround whose groups the target does not
  // number; Aspect: 76 (lookahead) or another index (lookbehind).
  bool InUnnumberedLookaround(const TRegexTreeToken* Token, uint8_t& Aspect) const;
  // False when the lookaround is left out.
  bool ConvertLookaround(TRegexTreeToken*& Token);
  void CloseGroup(TRegexTreeToken* Token);
  void CheckVariableWidth(bool Unbounded);
  void ConvertOtherToken(TRegexTreeToken*& Token);
  TRegexConverterGroup* TakeGroup(TRegexTreeToken* Token);
  TRegexConverterGroup* NumberedGroup(TRegexTreeToken* Token);
  void OpenGroup(TRegexTreeToken* Token);
  void OpenAtomicGroup(TRegexTreeToken* Token);
  void DropToken(TRegexTreeToken* Token, int32_t Number);
  void FinishGroups();
  std::u16string ConvertGroupName(const std::u16string& SourceName);
  void ConvertGroupReferences();
  void CheckDuplicateGroupNames();
  void CompareRepeatedGroupReset(const TRegexTreeToken* Token);
  // Token: the called group's token; nil for recursion of the whole regex.
  void CompareCallBehavior(int SourceAspect, int TargetAspect, const TRegexTreeToken* Token);
  static std::u16string CallGroupsText(TRegexFlavor Flavor, bool Restores);
  static std::u16string DuplicateNamesText(TRegexFlavor Flavor);
  // Whether a group name is used twice in one sequence or in a repeated group.
  bool NamesInSequenceOrRepeat(const TRegexTreeToken* First, bool InRepeat, std::vector<std::u16string>& Names);
  // At an alternation operator directly inside a branch reset, and when it
  // closes: where the alternative ended.
  void NoteBranchEnd();
  void StartBranchAlternative();
  void ConvertBranchReset(TRegexTreeToken* Token);
  void ConvertBalancingGroup(TRegexTreeToken* Token);
  // The reference kinds; each answers with the walk's token.
  void ConvertBackreference(TRegexTreeToken* Token);
  void ConvertRecursion(TRegexTreeToken* Token, int Aspect);
  void ConvertCall(TRegexTreeToken* Token);
  void ConvertCondition(TRegexTreeToken* Token, int Aspect);
  TBackref& AddBackref(TRegexTreeToken* Token, int Aspect, const TRegexTreeToken* GroupToken);
  // The reference pass for one record.
  void RewriteReference(TBackref& B);
  void RewriteCall(TBackref& B, TRegexConverterGroup& G, int32_t R);
  void RewriteCondition(TBackref& B, TRegexConverterGroup& G, int32_t R, bool Forward);
  void RewriteBackreference(TBackref& B, TRegexConverterGroup& G, int32_t R, bool Nested, bool Forward);
  void ReplaceBackref(TBackref& B, const std::u16string& Text);
  std::u16string InfiniteRecursionText(TRegexFlavor Flavor);
  std::u16string ZeroLengthRepeatText(TRegexFlavor Flavor);
  // Groups with a variable quantifier whose contents can match empty.
  void CheckGroupRepetition(TRegexTreeToken* Token);

  // ---- quantifiers ----
  void ConvertQuantifier(TRegexTreeToken*& Token);
  void SkipQuantifiers(TRegexTreeToken*& Token);
  void OpenStackedQuantifierGroups(TRegexTreeToken* Token);
  void CheckOptionalGroup(TRegexTreeToken* Quantifier);
  std::u16string QuantifiedLookaroundText(TRegexFlavor Flavor);

  // ---- classes and shorthands ----
  // One shorthand being converted: its aspect, negated (upper case), in a
  // class, the class's only item; whether the negation note still applies.
  struct TShorthand {
    TRegexTreeToken* Token = nullptr;
    int A = 0;
    bool N = false, C = false, S = false;
    bool NoteNegation = true;
    std::u16string Letter;  // lower case
  };
  void ConvertCharClass(TRegexTreeToken* Token);
  // Nested: a class inside another (no width of its own); Flip: inverts the
  // class's own negation (subtraction written as intersection and back).
  void WriteCharClass(TRegexTreeToken* Token, bool Nested, bool Flip);
  // Answers the item at which the caller goes on (an intersection operand
  // it handles), or nil.
  TRegexTreeToken* ConvertClassItems(TRegexTreeToken* Item, bool& HasLineBreak, bool Negated);
  void WriteClassChar(TRegexTreeToken* Token, char16_t Ch);
  [[gnu::noinline]] void CompareItemNegationLineBreaks(int32_t Start);
  bool CanEmulateClassOperation(const TRegexTreeToken* Item) const;
  void SaveClassState(bool& Negated);
  void RestoreClassState(bool Negated);
  void FlushPendingClassChars();
  void ConvertShorthand(TRegexTreeToken* Token);
  void WriteTargetShorthand(TShorthand& H);
  void CompareNegatedLineBreaks(const TShorthand& H);
  void WriteShorthandRanges(TShorthand& H);
  void WriteShorthandAsPosix(TShorthand& H, const std::u16string& Name, bool CodePage, bool Unicode, bool Report);
  void WriteShorthandAsProperties(TShorthand& H);
  void WriteWordProperties(bool Negated, int UnicodeBit = 14, int FirstCategoryBit = 15);
  bool CompareShorthandWithPosix(int SourceBit, int TargetBit, const std::u16string& SourceHas,
                                 const std::u16string& SourceHasNot, const std::u16string& TargetHas,
                                 const std::u16string& TargetHasNot);
  std::u16string SideName(TRegexFlavor Flavor) const;
  std::u16string DigitShorthandText(TRegexFlavor Flavor) const;
  std::u16string NegatedShorthandText(TRegexFlavor Flavor) const;
  std::u16string DigitClassText(uint8_t Form, TRegexFlavor Flavor) const;
  // Whether one of the flavor's POSIX class forms gives the name ASCII,
  // code-page or Unicode reach and can write it.
  static bool HasPosixAsciiVariant(TRegexFlavor Flavor, const std::u16string& Name);
  static bool HasPosixCodePageVariant(TRegexFlavor Flavor, const std::u16string& Name);
  static bool HasPosixUnicodeVariant(TRegexFlavor Flavor, const std::u16string& Name);
  // The flavors that work on 8-bit code-page text.
  static bool IsCodePageFlavor(TRegexFlavor Flavor);

  // ---- POSIX classes ----
  // One POSIX class item: the source's form (37 [:name:], 55 \p{Name},
  // 67 \p{IsName}), its name in lower case, negated, in a class, the
  // class's only item.
  struct TPosixItem {
    uint8_t Form = 37;
    std::u16string Name;
    bool N = false, C = false, S = false;
  };
  void ConvertPosixClass(TRegexTreeToken* Token);
  void ConvertPosixItem(TPosixItem P);
  void WritePosixClassChecked(const TPosixItem& P, bool CodePage, bool Unicode);
  void ConvertPosixCaseClass(const TPosixItem& P, bool CodePage, bool Unicode);
  void WritePosixClassCompared(const TPosixItem& P, bool CodePage, bool Unicode);
  bool ComparePosixMembers(int Bit, int HasLabel, int HasNotLabel);
  bool ComparePosixFormMembers(int SourceBit, int TargetBit, int HasLabel, int HasNotLabel);
  void WritePosixClassAsAscii(const TPosixItem& P, bool Report);
  // "punct" in the first target form with the source's punctuation and
  // symbol levels (nothing written when there is none), or in the nearest
  // form with the level differences named.
  bool WritePunctAlike(const TPosixItem& P);
  bool TryWritePunctForm(const TPosixItem& P, uint8_t Form);
  void WritePunctCompared(const TPosixItem& P);
  void ComparePunctLevels(uint8_t SourceForm, uint8_t TargetForm);
  // Spelled out as Unicode categories; False (nothing written) for the
  // names and contexts left to the other rewritings.
  bool WritePosixClassAsUnicode(const TPosixItem& P, bool Report);
  void WritePrintExtras(uint8_t Form);
  bool IsSpaceClass(const std::u16string& Name) const;
  bool MatchesAllAlpha(const TPosixItem& P);
  bool MatchesAllAlnum(const TPosixItem& P);
  bool PosixEffectiveNegation(const TPosixItem& P) const { return P.N != (P.C && ClassNegated); }
  bool TargetHasPosixForm() const { return T(4, 37) || T(4, 55) || T(4, 67); }
  bool SourceHasPosixForm() const { return S(4, 37) || S(4, 55) || S(4, 67); }

  // ---- split options ----
  // Carries a split action's limit, captured-text and empty-string settings
  // over to the target split flavor; on return the three hold the target's
  // settings. What cannot be made equal goes to Unsupported and Differences.
  void ConvertSplitOptions(int32_t& Limit, bool& Capture, bool& Empty);
  // The flags of a split flavor (tests put flag sets of their own here).
  std::function<uint64_t(TRegexSplitFlavor)> SplitFlagsOf = [](TRegexSplitFlavor F) { return SplitFlavorFlags(F); };
  // One bit of the two split flavors' flags; True when they differ (the
  // difference is added).
  bool CompareSplitFlag(int Bit, const std::u16string& Intro, const std::u16string& SecondIntro,
                        const std::u16string& HasText, const std::u16string& HasNotText);
  // The end-of-string bit of a limit-kind family (base bit Family) for the
  // source's limit and the target's.
  bool CompareSplitLimitFlag(int32_t SourceLimit, int32_t TargetLimit, int Family, const std::u16string& Intro,
                             const std::u16string& SecondIntro);
  // One sentence on the flavor's split behaviour, with its split name filled in.
  std::u16string SplitPositiveLimitText(TRegexSplitFlavor Flavor) const;
  std::u16string SplitZeroLimitText(TRegexSplitFlavor Flavor) const;
  std::u16string SplitMinusOneLimitText(TRegexSplitFlavor Flavor) const;
  std::u16string SplitNegativeLimitText(TRegexSplitFlavor Flavor) const;
  std::u16string SplitGroupCountText(TRegexSplitFlavor Flavor) const;
  std::u16string SplitZeroLengthText(TRegexSplitFlavor Flavor) const;
  std::u16string SplitNonParticipatingText(TRegexSplitFlavor Flavor) const;
  // Unformatted: whether a flavor adds an empty string at the end for the
  // limit's kind.
  static std::u16string SplitTrailingAddsText(int32_t Limit);
  static std::u16string SplitTrailingLacksText(int32_t Limit);
  // Whether the token may not take part in a match, counting an alternation
  // of the whole regex, which no token of the tree records as an ancestor.
  static bool MayNotTakePart(const TRegexTreeToken* Token);
  std::u16string SplitNameOf(TRegexSplitFlavor Flavor) const {
    return Flavor == SourceSplitFlavor ? SourceSplitName : TargetSplitName;
  }

  // ---- still copied as written ----
  void ConvertUnicodeProperty(TRegexTreeToken* Token);

 private:
  // Regexes up to this length convert on the caller's stack.
  static constexpr size_t kShortRegex = 256;
  // Convert, on the calling thread's stack.
  std::u16string ConvertHere(const std::u16string& Regex, TRegexOptionsFlavored& SourceOpts,
                             TRegexOptionsFlavored& TargetOpts, TRegexConverterGroupList& AGroups);
  // The character written right after the token in the source.
  bool NextChar(const TRegexTreeToken* Token, char16_t& Ch);
  bool IsAtEdge(const TRegexTreeToken* Token, bool CaretLike) const;
  void ReadModifierLetters(TRegexTreeToken* First, TRegexOptionsFlavored& Opts, bool& Reset, bool& LiteralRest,
                           uint8_t& ExtendedX, bool& Basic, bool& Extended);
};

}  // namespace vtq
