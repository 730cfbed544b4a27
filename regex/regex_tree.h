#pragma once
// The parse tree of a regular expression or a replacement text: tokens that
// cover stretches of the source text, each with a token type and an aspect
// naming the syntax it stands for, and the tree that owns them and answers
// questions about the parsed text.
//
// Trees can be very deep (one token per nested group, up to the token limit),
// so every walk here is iterative and freeing a token list never recurses.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "pattern/block_pool.h"
#include "pattern/regex_purposes.h"
#include "regex/regex_options.h"
#include "text/unicode.h"

namespace vtq {

class TPatternPlaceholder;
class TRegexTree;

// The role a tree token plays. Types 5, 6, 7, 8, 10 and 12 are errors.
enum TRegexTreeTokenType : uint8_t {
  rttLiteral = 0,             // literal text outside a class
  rttClassLiteral = 1,        // literal character inside a class
  rttWhitespace = 2,          // whitespace ignored under free-spacing
  rttToken = 3,               // regex token; what it is stands in the aspect
  rttClassItem = 4,           // character-class item
  rttUnknown = 5,             // unknown token
  rttAfterSubtraction = 6,    // class item after a class subtraction
  rttIncomplete = 7,          // incomplete token
  rttInvalid = 8,             // invalid token
  rttPlaceholder = 9,         // %name% placeholder
  rttInvalidPlaceholder = 10, // placeholder that cannot be resolved
  rttOther = 11,              // never produced by the parsers; read as a regex token
  rttTooLong = 12,            // the token at which the tree exceeded its size limit
};

class TRegexTreeToken;
class TRegexTreeTokenStore;

// Frees a token its link lets go: a token of a tree's store stays in the
// store (its tree takes it back at its next clear), any other is deleted.
// (A link may also take a token made with std::make_unique.)
struct TRegexTreeTokenDelete {
  constexpr TRegexTreeTokenDelete() noexcept = default;
  template <class T>
  TRegexTreeTokenDelete(const std::default_delete<T>&) noexcept {}
  void operator()(TRegexTreeToken* T) const;
};
// The owning link of a token to its next sibling or first child.
using TRegexTreeTokenLink = std::unique_ptr<TRegexTreeToken, TRegexTreeTokenDelete>;

// The plain values of a tree token: every field that owns nothing. A token
// kept for the next parse gets them back by one assignment (see
// TRegexTreeToken::Release), which stays right for a field added here.
struct TRegexTreeTokenValues {
  TRegexTreeToken* Prev = nullptr;    // previous sibling
  TRegexTreeToken* Parent = nullptr;  // enclosing token; nil at the top level
  int32_t StartPos = 0;  // offset of the first character in the source buffer
  int32_t EndPos = 0;    // offset just after the last character
  uint8_t TokenType = rttLiteral;
  TRegexAspect Aspect{};
  TRegexAspect ReasonAspect{};  // why the token is in error, or how it is taken; {0,0} when none
  char16_t Char = 0;
  int32_t RepeatMin = 0;
  int32_t RepeatMax = 0;  // -1 means unlimited
  int32_t OpenLength = 0;   // length of the opening delimiter of a container
  int32_t CloseLength = 0;  // length of the closing delimiter; 0 while open
  int32_t Depth = 0;
  int32_t GroupNumber = 0;
  int32_t RecursionLevel = 0;
  int32_t OtherGroupNumber = 0;
  bool HasAlternation = false;
  TUnicodeCategorySet Categories = 0;
  uint8_t Script = 0;
  uint8_t Block = 0;
  uint8_t CaseConversion = 0;
  TPatternPlaceholder* Placeholder = nullptr;  // not owned
};
static_assert(std::is_trivially_copyable_v<TRegexTreeTokenValues>, "the plain values of a tree token own nothing");

// The tokens a tree makes for itself (every token of a parse), kept from
// one parse to the next: a clear takes them all back at once and frees
// none, and a new token is the next kept one with a new token's values
// again. A token that leaves the tree during a parse (a merge, a split)
// stays the store's until the clear.
class TRegexTreeTokenStore {
 public:
  // Tokens kept past a clear; a larger tree's further tokens are freed.
  static constexpr size_t kMaxKept = 512;

  TRegexTreeTokenStore() = default;
  ~TRegexTreeTokenStore();
  TRegexTreeTokenStore(const TRegexTreeTokenStore&) = delete;
  TRegexTreeTokenStore& operator=(const TRegexTreeTokenStore&) = delete;

  // A new token (values, strings and links as a new token's).
  TRegexTreeToken* Take();
  // Takes every token back. Their links are let go; tokens of the heap
  // they link to are freed (TRegexTreeToken::Release).
  void TakeBack();
  // Tokens handed out since the last TakeBack.
  size_t InUse() const { return Used; }

 private:
  friend class TRegexTreeToken;
  // Take, inline where tokens are added (regex_tree_token.cpp only).
  inline TRegexTreeToken* TakeHere();
  // A token made anew, where every kept one is in use.
  [[gnu::noinline]] TRegexTreeToken* TakeNew();
  std::vector<TRegexTreeToken*> Tokens;  // owned; the first Used are in use
  size_t Used = 0;
};

class TRegexTreeToken : public TRegexTreeTokenValues {
 public:
  // Provided (not defaulted), so that make_unique<T>() runs the member
  // initializers alone instead of first clearing the whole token, which
  // g++ does with a slow string store on every token of a parse.
  TRegexTreeToken() noexcept {}
  // Frees the children and every following sibling, without recursion.
  virtual ~TRegexTreeToken();
  TRegexTreeToken(const TRegexTreeToken&) = delete;
  TRegexTreeToken& operator=(const TRegexTreeToken&) = delete;
  // One token per literal run, operator and group: from the block pool.
  VTQ_BLOCK_POOL_OPERATORS

  // --- Fields ---
  // (The plain ones come from TRegexTreeTokenValues; these own what they hold.)
  TRegexTreeTokenLink Next;        // next sibling; owned
  TRegexTreeTokenLink FirstChild;  // first child; owned
  std::u16string Text;
  std::u16string GroupName;
  std::u16string OtherGroupName;
  // The tree's store that made this token (its siblings and children made
  // through it come from there too); nil for a token of the heap.
  TRegexTreeTokenStore* Store = nullptr;

  // --- Virtual operations ---
  // A new token of the same class as this one.
  virtual std::unique_ptr<TRegexTreeToken> NewToken() const;

  // A new token of this class: one the thread kept from a cleared tree
  // (with a new token's values again) when it has one, so that parsing
  // regex after regex reuses the same tokens instead of freeing and taking
  // them one by one.
  static std::unique_ptr<TRegexTreeToken> Make();
  // Frees a token list of the heap (the tokens, their children and their
  // following siblings); tokens of this exact class are kept for Make, up
  // to a bound. Tokens of a store met on the way are left to their store.
  static void Release(TRegexTreeTokenLink First);
  virtual std::u16string IncompleteMessage(const TRegexTree& Tree) const;
  virtual std::u16string InvalidMessage(const TRegexTree& Tree) const;
  virtual std::u16string ErrorMessage(const TRegexTree& Tree) const;
  // The quantifier token that applies to this token, or nil.
  virtual TRegexTreeToken* Quantifier() const;
  virtual bool CanRepeat() const;
  virtual bool IsOptional() const;
  virtual bool IsVariableRepeat() const;
  virtual TUnicodeCategorySet UnicodeCategories(const TRegexTree& Tree, bool Negated) const;

  // The text of an unresolved placeholder token.
  std::u16string PlaceholderMessage() const;
  // The help page (and anchor) that explains this token's syntax.
  std::u16string HelpTopic() const;

  // --- Building ---
  // A new token that becomes this token's first child (an existing child list
  // follows it).
  TRegexTreeToken* NewChild();
  // A new token inserted right after this one, with the same parent.
  TRegexTreeToken* AddSibling();
  // Text := the source characters from StartPos to EndPos. The buffer
  // answers GetText(from, to) with the characters between two offsets.
  template <class Buffer>
  void LoadText(Buffer& B) {
    Text = B.GetText(StartPos, EndPos);
  }
  // Text := the characters between the opening and closing delimiters;
  // empty when that stretch is empty or reversed.
  template <class Buffer>
  void LoadInnerText(Buffer& B) {
    const int32_t from = StartPos + OpenLength, to = EndPos - CloseLength;
    if (from < to)
      Text = B.GetText(from, to);
    else
      Text.clear();
  }
  // Makes this token literal text and merges it with literal-text siblings
  // on either side (they are freed), then reloads its text.
  template <class Buffer>
  void MergeLiterals(TRegexTree& Tree, Buffer& B) {
    MergeLiteralLinks(Tree);
    LoadText(B);
  }
  // The link work of MergeLiterals, without reloading the text.
  void MergeLiteralLinks(TRegexTree& Tree);

  // --- Navigation ---
  TRegexTreeToken* NextSignificant() const;
  TRegexTreeToken* PrevSignificant() const;
  TRegexTreeToken* NextNonWhitespace() const;
  TRegexTreeToken* NextAlternative() const;
  TRegexTreeToken* FindClassOperator() const;
  TRegexTreeToken* FindClassNegation() const;
  TRegexTreeToken* FindGroupForward() const;
  TRegexTreeToken* FindGroupBackward() const;
  TRegexTreeToken* FindGroupByNumber(int32_t N) const;
  TRegexTreeToken* FindGroupByName(const std::u16string& Name) const;
  bool HasAncestor(const TRegexTreeToken* T) const;
  // The last token of this token's subtree in document order.
  TRegexTreeToken* LastDescendant() const;

  // --- Predicates ---
  // (In the header: the navigation steps over comments and white space ask
  // it of every token they pass. The aspects are checked against their
  // names in regex_tree_token.cpp: the free-spacing comment, the comment
  // group, its unclosed form and the case-conversion escapes of kind 8, the
  // class's free-spacing comment of kind 4.)
  bool IsCommentOrWhitespace() const {
    if (TokenType == rttWhitespace) return true;
    const unsigned index = Aspect.Index;
    if (Aspect.Kind == kCommentKind) return index < 8 && ((kCommentIndices >> index) & 1) != 0;
    return Aspect.Kind == kClassCommentKind && index == kClassCommentIndex;
  }
  static constexpr uint8_t kCommentKind = 8;
  static constexpr unsigned kCommentIndices = 0x27;  // indices 0, 1, 2 and 5
  static constexpr uint8_t kClassCommentKind = 4;
  static constexpr uint8_t kClassCommentIndex = 153;
  // (In the header: the walks over the whole tree ask it of every token.)
  bool IsError() const {
    switch (TokenType) {
      case rttUnknown:
      case rttAfterSubtraction:
      case rttIncomplete:
      case rttInvalid:
      case rttInvalidPlaceholder:
      case rttTooLong:
        return true;
      default:
        return false;
    }
  }
  bool IsInCharClass() const;
  bool IsSoleClassItem() const;
  bool IsRangeStart(TRegexTreeToken*& RangeEnd) const;
  bool IsPartOfRange() const;
  bool IsAtClassStart() const;
  bool IsInOpenClass() const;
  bool IsInLookbehind() const;
  bool IsInPositiveLookbehind() const;
  bool StartsAlternative() const;
  bool EndsAlternative() const;
  bool MayNotParticipate() const;
  bool IsRepeatedZeroTimes() const;
  bool HasContent() const;
  bool ContainsCapturingGroup() const;
  bool ContainsCaptureOrBackref() const;
  bool ContainsNumberedBackref(int32_t N) const;
  bool ContainsNamedBackref(const std::u16string& Name) const;

  // Aspect tests used throughout the tree.
  bool IsAlternationOperator() const;
  bool IsGroupContainer() const;
  bool IsClassContainer() const;
  bool IsCapturingGroup() const;

 protected:
  // The base quantifier rule applied to a candidate token (the significant
  // sibling after the quantified token): a quantifier token of type 3, 7 or
  // 8, passing from a {3,41} separator to the quantifier behind it.
  static TRegexTreeToken* QuantifierFrom(TRegexTreeToken* Candidate);
};

inline void TRegexTreeTokenDelete::operator()(TRegexTreeToken* T) const {
  if (!T->Store) {
    delete T;
    return;
  }
#if defined(VTQ_POOL_ASAN)
  // (Not to be read again before the store hands it out anew. The leak
  // checker reads no pointer out of poisoned memory, so the token gives up
  // its strings' room first, or that room would count as leaked.)
  std::u16string().swap(T->Text);
  std::u16string().swap(T->GroupName);
  std::u16string().swap(T->OtherGroupName);
  ASAN_POISON_MEMORY_REGION(T, sizeof(TRegexTreeToken));
#endif
}

// Strings kept sorted and case-sensitive; a name added twice is stored once.
using TRegexGroupNames = std::set<std::u16string>;

class TRegexTree {
 public:
  // A tree holds at most this many tokens; the parser marks the next one as
  // the too-long token and stops.
  static constexpr int32_t kMaxTokens = 25000;

  explicit TRegexTree(bool AIsRegex);
  virtual ~TRegexTree();
  TRegexTree(const TRegexTree&) = delete;
  TRegexTree& operator=(const TRegexTree&) = delete;

  std::unique_ptr<TRegexOptions> Options;  // assigned by the owner right after creation
  bool IsRegex;
  TRegexTreeTokenLink Root;  // first top-level token; owns the token list
  TRegexTreeToken* Current = nullptr;     // the token the parser added last
  bool TopAlternation = false;
  int32_t GroupCount = 0;
  TRegexGroupNames GroupNames;
  int32_t TokenCount = 0;
  // Set by an owner that has checked the finished tree for mode modifiers
  // and found none: the option queries then answer from Options at once.
  // Clear resets it.
  bool NoModeModifiers = false;
  // Set by an owner that has found every mode modifier of the finished tree
  // in the run of modifier groups that opens it (as "(?i)" opens
  // "(?i)apache|mozilla"): the last group of that run. Every token after the run is under the
  // options the run leaves, so the option queries answer there without a
  // walk back from the token. Clear resets it.
  const TRegexTreeToken* LeadingModes = nullptr;
  // Sets LeadingModes when the tree's ModifierCount mode-modifier tokens
  // (of RegexModeModifiers) are all groups of the run that opens the tree;
  // clears it otherwise.
  void NoteLeadingModes(int32_t ModifierCount);
  // Placeholder objects that a regex or replacement parser made for its
  // tokens itself (the owner's callbacks keep theirs); freed by Clear.
  std::vector<std::unique_ptr<TPatternPlaceholder>> OwnedPlaceholders;

  // --- Virtual operations ---
  // Whether a mode modifier in effect at Token sets an option whose letters
  // are in Letters; Value receives the setting.
  virtual bool FindModeSetting(const TRegexTreeToken* Token, const TAspectSet6& Letters, bool ResetValue,
                               bool& Value) const;
  // True when a mode modifier's setting holds for the whole regex wherever
  // it stands (FindModeSetting then answers the same for every token).
  virtual bool ModesHoldForWholeRegex() const { return false; }
  // Creates the first token of an empty tree, as Root and Current.
  virtual TRegexTreeToken* NewRootToken();
  virtual void Clear();
  virtual bool DotAllAt(const TRegexTreeToken* Token) const;
  // Case mode at the token: 0 case-sensitive, 1 case-insensitive.
  virtual uint8_t CaseInsensitiveAt(const TRegexTreeToken* Token) const;
  virtual uint8_t CaseInsensitiveForToken(const TRegexTreeToken* Token) const;
  virtual bool MultiLineAt(const TRegexTreeToken* Token) const;
  virtual bool FreeSpacingAt(const TRegexTreeToken* Token) const;
  virtual bool HasDot() const;
  virtual bool HasLineAnchors() const;

  bool ExplicitCaptureAt(const TRegexTreeToken* Token) const;

  // --- Lookups ---
  TRegexTreeToken* FirstError() const;
  TRegexTreeToken* GroupByNumber(int32_t N) const;
  TRegexTreeToken* GroupByName(const std::u16string& Name) const;
  TRegexTreeToken* FindGroup(int32_t N, const std::u16string& Name) const;
  bool CheckBackRef(int32_t Number, const std::u16string& Name, bool ReplacementText) const;
  bool GroupMayNotParticipate(int32_t N, const std::u16string& Name) const;
  TRegexTreeToken* TokenAt(int32_t Pos, bool AtEnd) const;
  TRegexTreeToken* FirstToken() const;
  TRegexTreeToken* LastSignificantToken(bool UpToParent) const;

  // --- Questions about the whole text ---
  bool HasAlternation() const;
  bool HasGroups() const;
  bool HasNamedGroups() const;
  bool HasCaptureNonParticipating() const;
  bool HasCaptureZeroLength() const;
  bool HasLazyQuantifier(const TRegexTreeToken* From) const;
  bool HasMultipleQuantifiers() const;
  bool IsDuplicateName(const std::u16string& Name) const;
  bool IsDuplicateNameDifferentNumber(const std::u16string& Name) const;
  bool HasDuplicateNames() const;
  bool CanMatchZeroLength() const;
  bool StartsWithAnchor() const;
  bool EndsWithAnchor() const;

  // --- Walks ---
  // Visits From, its descendants, then each following sibling the same way.
  template <class Visitor>
  static void ForEachToken(TRegexTreeToken* From, Visitor&& Visit) {
    for (TRegexTreeToken* t = From; t; t = WalkNext(t, From)) Visit(t);
  }
  // The same order; True at the first token for which Predicate holds.
  template <class Predicate>
  static bool AnyToken(const TRegexTreeToken* From, Predicate&& Pred) {
    for (const TRegexTreeToken* t = From; t; t = WalkNext(t, From))
      if (Pred(t)) return true;
    return false;
  }
  // Whether a token satisfying Predicate stands where the option of Letters
  // is not fixed by a mode modifier.
  template <class Predicate>
  bool FindOptionDependentToken(const TRegexTreeToken* From, const TAspectSet6& Letters,
                                Predicate&& Pred) const {
    return FindOptionDependent(From, Letters, [&](const TRegexTreeToken* t) { return Pred(t); });
  }

  // The setting a modifier group's letters give to Letters: the last letter
  // of Letters (on, or off after "-"), or the reset value for "^".
  static bool ModeSettingInGroup(const TRegexTreeToken* First, const TAspectSet6& Letters, bool ResetValue,
                                 bool& Value);
  // Whether a token list can match the empty string.
  static bool ListCanMatchZeroLength(const TRegexTreeToken* First);
  // The token after T in the walk order of ForEachToken from From (in the
  // header: every walk of the whole tree takes this step per token).
  static TRegexTreeToken* WalkNext(const TRegexTreeToken* T, const TRegexTreeToken* From) {
    if (T->FirstChild) return T->FirstChild.get();
    const TRegexTreeToken* stop = From->Parent;
    while (T) {
      if (T->Next) return T->Next.get();
      if (T->Parent == stop) return nullptr;
      T = T->Parent;
    }
    return nullptr;
  }

 protected:
  // The options in effect when the owner has assigned none.
  const TRegexOptions& OptionsOrDefault() const;
  // Starts a tree with the given token as Root and Current.
  TRegexTreeToken* SetRootToken(TRegexTreeTokenLink Token);
  // The tokens this tree makes (NewRootToken, and the tokens added to them).
  TRegexTreeTokenStore Store;

 private:
  // What FindModeSetting answers past LeadingModes for the options of this
  // class (by the letter sets it passes), found by the first query: -1 not
  // yet known, 0 no setting, 1 off, 2 on.
  mutable int8_t LeadingAnswers[5] = {-1, -1, -1, -1, -1};
  // FindModeSetting for a token past LeadingModes.
  bool LeadingModeSetting(const TAspectSet6& Letters, bool ResetValue, bool& Value) const;
  bool FindOptionDependent(const TRegexTreeToken* From, const TAspectSet6& Letters,
                           const std::function<bool(const TRegexTreeToken*)>& Pred) const;
};

}  // namespace vtq
