#pragma once
// The regex compiler: it lets its parser build the parse tree of a regular
// expression, stops at the tree's first error token, and otherwise walks the
// tree and builds the token graph of a TPattern for the matcher.
//
// The compiler never reads syntax again. It asks the tree, token by token,
// which options are in effect (case-insensitive, dot-all, multi-line), so
// mode modifiers compile to nothing. The building operations (adding a
// token, opening and closing a nesting level, accumulating a character
// class) are virtual so that derived compilers can change single steps.
//
// Ownership: the compiler owns its parser and tree. A pattern it returns
// belongs to the caller; the compiler only frees a pattern it has not handed
// out (a failed compile, or a combined pattern that was never finished).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/pattern.h"
#include "pattern/replacement.h"
#include "regex/regex_tree.h"

namespace vtq {

class TKVEditorData;
class TRegexParser;

// Frees a regex parser (its class is only known where parsing happens).
struct TRegexParserDeleter {
  void operator()(TRegexParser* Parser) const;
};

// What the regex and replacement compilers share: the placeholder events
// handed to their parsers, the parse tree and the first error of the last
// compile.
class TRegexCompilerBase {
 public:
  TRegexCompilerBase() = default;
  virtual ~TRegexCompilerBase();
  TRegexCompilerBase(const TRegexCompilerBase&) = delete;
  TRegexCompilerBase& operator=(const TRegexCompilerBase&) = delete;

  TRegexGetPlaceholderEvent OnGetPlaceholder;
  TRegexGetPlaceholderBackrefEvent OnGetPlaceholderBackref;
  std::unique_ptr<TRegexTree> Tree;
  TRegexTreeToken* ErrorToken = nullptr;  // belongs to Tree

  // Forgets the error token and clears the tree.
  virtual void Reset();

  // The error of the last compile; empty text and -1 when it had none.
  std::u16string ErrorMessage() const;
  int32_t ErrorStart() const;
  int32_t ErrorEnd() const;
  std::u16string ErrorHelpTopic() const;
};

class TRegexCompiler : public TRegexCompilerBase {
 public:
  // One open group level.
  struct TNesting {
    TPatternToken* GroupToken = nullptr;  // its Child chain holds the alternatives
    TPatternToken* AltHead = nullptr;     // first token of the current alternative
    // Set in a backward (lookbehind) level: the token added last, which heads
    // the reversed chain.
    TPatternToken* BackwardHead = nullptr;
    // In a backward level, a condition whose branch receives the next tokens.
    TPatternToken* BackwardCondition = nullptr;
    TPatternToken* PrevAltHead = nullptr;
    bool Stepping = false;
  };
  // A reference to a group that did not exist yet when it was compiled.
  struct TRegexForwardRef {
    TRegexTreeToken* TreeToken = nullptr;
    TPatternToken* PatternToken = nullptr;
  };

  // With APlaceholders the parser also accepts %name% placeholders.
  explicit TRegexCompiler(bool APlaceholders);
  ~TRegexCompiler() override;

  // Literals compile to one token per character instead of text tokens.
  bool SingleCharTokens = false;
  std::unique_ptr<TRegexParser, TRegexParserDeleter> Parser;
  TKVEditorData* Source = nullptr;  // the regex text of the compile in progress
  TPattern* Pattern = nullptr;      // the pattern being built (see the ownership note)
  bool Combining = false;
  TPatternToken* LastToken = nullptr;
  TPatternToken* TopAlternative = nullptr;
  bool AlternationPending = false;
  bool NextNestingIsCondition = false;
  TPatternChar* ClassSet = nullptr;  // owned unless Shared
  std::unique_ptr<TPatternByteSet> ClassByteSet;
  std::vector<std::unique_ptr<TNesting>> Nestings;
  std::vector<std::unique_ptr<TRegexForwardRef>> ForwardRefs;
  // Named groups live in one chain (SharedGroups) shared by every regex
  // compiled into the pattern. The chain belongs to whoever switches this on;
  // it frees the chain with TPatternGroup::FreeList after the patterns.
  bool SharedGroupNames = false;
  TPatternGroup* SharedGroups = nullptr;

  // ---- entry points; each returns nil when the regex has an error ----
  // Multi-line on; explicit capture, skip-zero-length and string syntax off.
  std::unique_ptr<TPattern> CompileRegex(const std::u16string& Regex, bool DotAll, bool CaseInsensitive,
                                         bool FreeSpacing);
  std::unique_ptr<TPattern> CompileWithOptions(const std::u16string& Regex, const TRegexOptions& Options);
  std::unique_ptr<TPattern> CompileBufferRange(TKVEditorData* Buffer, int32_t StartPos, int32_t EndPos,
                                               const TRegexOptions& Options);

  // Combined patterns: each regex added becomes further top-level
  // alternatives of one pattern, and a match fires the event of the regex
  // whose alternative matched. AddCombinedRegex and CompileRange answer the
  // pattern in progress (still the compiler's), or nil when the regex has an
  // error, which discards the whole combined pattern. The end token of every
  // top-level alternative of the regex gets OnMatch and Data, so Data is
  // shared by those tokens: it must not be FreeWithToken.
  void StartCombinedPattern();
  TPattern* AddCombinedRegex(const std::u16string& Regex, const TRegexOptions* Options, TPatternTokenEvent OnMatch,
                             TPatternActionData* Data);
  TPattern* CompileRange(TKVEditorData* Buffer, int32_t StartPos, int32_t EndPos, const TRegexOptions* Options,
                         TPatternTokenEvent OnMatch, TPatternActionData* Data);
  std::unique_ptr<TPattern> FinishCombinedPattern();

  // ---- building operations ----
  void Reset() override;
  virtual void AddToken(TPatternToken* Token);
  virtual void AppendToken(TPatternToken* Token);
  virtual TPatternGroup* GroupForToken(TRegexTreeToken* TreeToken);
  virtual void OpenNesting(TPatternGroup* Group);
  virtual void CloseNesting();
  virtual bool IsCapturingCall(uint8_t Index) const;
  virtual bool AllowsSingleCharClass(TRegexTreeToken* ClassToken) const;
  virtual void InvertCharSet(TRegexTreeToken* Token);
  virtual void NegatedClassHook(TRegexTreeToken* ClassToken);
  virtual void TakeCharSet(TRegexTreeToken* Token, bool& Negated, TPatternChar*& Set,
                           std::unique_ptr<TPatternByteSet>& ByteSet);
  virtual void MergeCharSet(TRegexTreeToken* Token, TPatternChar*& Set, std::unique_ptr<TPatternByteSet>& ByteSet,
                            uint8_t CaseMode);
  virtual void CreateParts(bool APlaceholders);
  virtual void CreatePattern();
  virtual TPattern* FinishPattern();
  virtual void DiscardPattern();
  virtual void OptimizePattern();
  virtual TRegexTreeToken* ParseRange(int32_t StartPos, int32_t EndPos);

  // ---- compile steps ----
  virtual void CompileNamedClass(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken);
  virtual TPatternChar* NamedClassSet(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken);
  virtual void CompileTokens(TRegexTreeToken* First);
  virtual void CompileCharClass(TRegexTreeToken* ClassToken);
  virtual void CompileToken(TRegexTreeToken* Token);
  virtual void CompileDotOrAlternation(TRegexTreeToken* Token);
  virtual void CompileCharacter(TRegexTreeToken* Token);
  virtual void CompileQuantifier(TRegexTreeToken* Token);
  virtual void CompileClassToken(TRegexTreeToken* Item, bool Negated);
  virtual void CompileAnchor(TRegexTreeToken* Token);
  virtual void CompileGroup(TRegexTreeToken* Token);
  virtual void CompileBalancingGroup(TRegexTreeToken* Token);
  virtual void AddBackreferenceToken(TRegexTreeToken* Token, TPatternGroup* Group);
  virtual void CompileLookaround(TRegexTreeToken* Token);
  virtual void CompileCall(TRegexTreeToken* Token);
  virtual void CompileUnicode(TRegexTreeToken* Token, bool Negated);
  virtual void CompileSpecial(TRegexTreeToken* Token);
  virtual TPatternChar* CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode);
  virtual TPatternChar* ShorthandToSet(TRegexTreeToken* Item, uint8_t CaseMode);
  virtual TPatternChar* UnicodePropertyToSet(TRegexTreeToken* Item);
  virtual void CompileLiteral(TRegexTreeToken* Token);
  virtual void CompileNotLineBreak(TRegexTreeToken* Token);
  virtual void CompilePlaceholder(TRegexTreeToken* Token);
  virtual void CompileExtension(TRegexTreeToken* Token);
  virtual void ReleaseSource(bool Free);

  // ---- helpers shared with derived compilers ----
  // Compiles siblings up to the first alternation operator.
  void CompileAlternativeTokens(TRegexTreeToken* First);
  // One tree token, by its token type.
  void CompileTreeToken(TRegexTreeToken* Token);
  // The group's body in a nesting that captures Group; an empty token
  // capturing Group when the tree token has no children.
  TPatternToken* CompileGroupBody(TRegexTreeToken* Token, TPatternGroup* Group);
  // A lone simple token in place, anything else inside a nesting of its own.
  void CompileSequenceOrGroup(TRegexTreeToken* First);
  // A provisional token for a reference whose group is not known yet.
  void AddForwardReference(TRegexTreeToken* Token);
  void ResolveForwardReferences();
  // Sets the bit of Value (and of its other case when Fold and Value is an
  // ASCII letter) in ClassByteSet.
  void IncludeByte(uint8_t Value, bool Fold);
  bool ClassHasByteItems(TRegexTreeToken* FirstItem) const;
  // The source holds bytes, not characters.
  bool IsByteSource() const;
  TNesting* CurrentNesting() const { return Nestings.empty() ? nullptr : Nestings.back().get(); }

 protected:
  // For derived compilers whose constructor calls its own CreateParts.
  struct TDeferParts {};
  explicit TRegexCompiler(TDeferParts);

  // Parses and compiles the range of Source; the driver of every entry point.
  void Compile();
  // A whole non-combined compile of a range of a buffer (freed afterwards
  // when OwnBuffer).
  std::unique_ptr<TPattern> CompileSource(TKVEditorData* Buffer, int32_t StartPos, int32_t EndPos,
                                          const TRegexOptions& Options, bool OwnBuffer);
  // Binds the event and data to the ends of the alternatives after Previous
  // (Pattern->Start when Previous is nil).
  void BindCombined(TPatternToken* Previous, TPatternTokenEvent OnMatch, TPatternActionData* Data);
  // The group a relative or numbered or named reference stands for, in the
  // pattern (nil when it is not there yet).
  TPatternGroup* FindReferencedGroup(TRegexTreeToken* Token, bool UseShared);
  TPatternGroup* FindGroupByName(const std::u16string& Name, bool UseShared) const;
  // The define-group compilation: capturing groups inside become extra chains.
  void CompileDefineGroup(TRegexTreeToken* Token);
  // Frees the class accumulation.
  void ClearClassSets();
  // Pattern's first group of a number (nil when none), and a group appended
  // to its chain, both in constant time, so that a regex of thousands of
  // groups compiles in time linear in its size.
  TPatternGroup* PatternGroupByNumber(int32_t Number);
  void AddPatternGroup(TPatternGroup* Group);

 private:
  std::unique_ptr<TPattern> BuildingPattern;  // owns Pattern until it is handed out
  // The buffer that CompileWithOptions reads the regex from, kept between
  // compiles so that its text storage is reused; a compile started while it
  // is being read (from inside a compile) uses a buffer of its own.
  TKVEditorDataUnicodeString RegexText;
  bool RegexTextInUse = false;
  // How many mode modifiers the tree ParseRange left holds, counted by its
  // walk for the first error, for the Compile that follows; -1 when not
  // known (an error, or no ParseRange since the last Compile): Compile then
  // walks the tree itself.
  int32_t ParsedModeModifiers = -1;
  // The index behind PatternGroupByNumber and AddPatternGroup: made for
  // GroupIndexFor by one walk of its chain, kept by AddPatternGroup, made
  // again when the chain grew past GroupIndexTail by other means; forgotten
  // whenever Pattern changes.
  const TPattern* GroupIndexFor = nullptr;
  TPatternGroup* GroupIndexTail = nullptr;
  // Groups by number: the usual small numbers in a vector (kept between
  // compiles, so that a compile with groups takes nothing from the heap for
  // it), any others in a map. The first group of a number is kept.
  class TGroupNumberIndex {
   public:
    void Clear() {
      Dense.clear();
      if (!Sparse.empty()) Sparse.clear();
    }
    void Add(int32_t Number, TPatternGroup* Group) {
      if (Number >= 0 && Number < kDenseNumbers) {
        if (size_t(Number) >= Dense.size()) Dense.resize(size_t(Number) + 1, nullptr);
        if (Dense[size_t(Number)] == nullptr) Dense[size_t(Number)] = Group;
      } else {
        Sparse.emplace(Number, Group);
      }
    }
    TPatternGroup* Find(int32_t Number) const {
      if (Number >= 0 && Number < kDenseNumbers) return size_t(Number) < Dense.size() ? Dense[size_t(Number)] : nullptr;
      const auto found = Sparse.find(Number);
      return found != Sparse.end() ? found->second : nullptr;
    }

   private:
    static constexpr int32_t kDenseNumbers = 4096;
    std::vector<TPatternGroup*> Dense;
    std::unordered_map<int32_t, TPatternGroup*> Sparse;
  };
  TGroupNumberIndex GroupIndex;
  void ForgetGroupIndex() { GroupIndexFor = nullptr; }
  void UpdateGroupIndex();
  void CompileDefineChildren(TRegexTreeToken* First);
  // Hands out the finished pattern, or nil.
  std::unique_ptr<TPattern> HandOut();
  void EnsureClassByteSet();
  // Closed group levels kept for reuse (at most kSpareNestings), so that a
  // group opened later takes nothing from the heap.
  static constexpr size_t kSpareNestings = 16;
  std::vector<std::unique_ptr<TNesting>> SpareNestings;
  std::unique_ptr<TNesting> NewNesting();
};

}  // namespace vtq
