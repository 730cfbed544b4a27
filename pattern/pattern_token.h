#pragma once
// The tokens of a compiled pattern. One class serves every kind of token; the
// constructor that made a token records its kind in Kind, and every walk that
// asks "what is this token" looks at that tag, never at which field happens
// to be set (a character token for U+0000 is still a character token).
//
// Graph shape: a chain is a list of tokens linked by Next; an Alternative link
// starts the next alternative at that point; a group token holds its
// sub-chain in Child, and the last token of every alternative of a sub-chain
// has Parent set to the group token. NextNotOwned marks a Next that points
// forward into an outer chain; frees, clones and searches do not follow it.
//
// Ownership: a token owns its Child, its Alternative, its Next (unless
// NextNotOwned), its CharSet (unless Shared), its ByteSet and its Data (when
// FreeWithToken). Chains are freed with FreeChain. Groups, placeholders and
// event targets are not owned. The links stay raw pointers, owned as this
// rule says, because one field (Next) is owning or not by a flag of its
// token, the optimizer relinks tokens in place keeping their identity, and a
// walk of 100,000 nested tokens must not recurse through destructors; a
// holder of a whole chain outside a pattern frees it with FreeChain (tests
// and builders hold it in a guard that does so).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "buffer/edit_data.h"
#include "pattern/block_pool.h"
#include "pattern/pattern_char.h"
#include "text/unicode.h"

namespace vtq {

class TPatternToken;
class TPatternGroup;
class TPatternPlaceholder;

// What a token event answers; other values count as ptvDefault.
enum TPatternTokenVerdict : uint8_t {
  ptvDefault = 0,
  ptvMatch = 1,
  ptvAccept = 2,
  ptvFail = 3,
  ptvStop = 4,
  ptvAbort = 5,
};

// The matcher's current-state record; a token event receives its address.
struct TPatternMatcherState {
  uint8_t State = 0;
  TPatternToken* Token = nullptr;
  PosKVEdit Position{};
  int32_t Repeat = 0;
};

// One entry of the matcher's backtrack stack.
struct TBackTrackInfo {
  // (Kind last: an entry takes 32 bytes.)
  TPatternToken* Token = nullptr;
  PosKVEdit Position{};
  int32_t Count = 0;
  uint8_t Kind = 0;
};

// A bound event: a routine and the object it runs for. Two events are the
// same when both the routine and the object are.
struct TPatternTokenEvent {
  using TCode = TPatternTokenVerdict (*)(void* self, TPatternMatcherState* state);
  TCode Code = nullptr;
  void* Self = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  bool operator==(const TPatternTokenEvent&) const = default;
  TPatternTokenVerdict operator()(TPatternMatcherState* state) const { return Code(Self, state); }

  // Binds a member function: TPatternTokenEvent::Bind<&TFoo::OnToken>(foo).
  template <auto Method, typename C>
  static TPatternTokenEvent Bind(C* object) {
    return TPatternTokenEvent{
        [](void* self, TPatternMatcherState* state) { return (static_cast<C*>(self)->*Method)(state); },
        object};
  }
};

// Base of the objects that builders attach to tokens.
class TPatternActionData {
 public:
  bool FreeWithToken = false;
  virtual ~TPatternActionData() = default;
};

// The kind of a token, set by its constructor.
enum TPatternTokenKind : uint8_t {
  tkNone = 0,  // a blank token, before a clone fills it
  tkFail,
  tkEmpty,
  tkAnchor,
  tkAnyChar,
  tkGrapheme,
  tkBackref,
  tkGroupCondition,
  tkByteClass,
  tkCharClass,
  tkUnicodeBoundary,
  tkCaptureOpen,
  tkLineBreak,
  tkText,
  tkByte,
  tkChar,
  tkPlaceholder,
  tkCall,
  tkRecursionCondition,
  tkBlock,
  tkCategory,
  tkScript,
  tkGroup,
  tkSubjectEdge,
  tkWordBoundary,
};

// TPatternAnchorKind: the positions an anchor token tests.
enum TPatternAnchorKind : uint8_t {
  akNone = 0,               // not an anchor
  akLineStart = 1,          // after a line break, not between CR and LF
  akLineStartAny = 2,       // after any line-break character
  akLineStartCRLF = 3,      // after CR LF only
  akLineEnd = 4,            // line end under the conventions of 1, 2, 3
  akLineEndAny = 5,
  akLineEndCRLF = 6,
  akSubjectEndOrFinal = 7,  // subject end or before a final line break
  akSubjectEndOrFinalAny = 8,
  akSubjectEndOrFinalCRLF = 9,
  akSearchStart = 10,
  akPreviousMatchEnd = 11,
};

// The anchors that look to the left of the position: the line starts, the
// search start and the end of the previous match.
constexpr bool AnchorReadsBackward(uint8_t kind) {
  return kind == akLineStart || kind == akLineStartAny || kind == akLineStartCRLF || kind == akSearchStart ||
         kind == akPreviousMatchEnd;
}
// The anchors that test characters of a line-break set (the CR LF kinds and
// the position tests take none).
constexpr bool AnchorTakesLineBreaks(uint8_t kind) {
  return kind == akLineStart || kind == akLineStartAny || kind == akLineEnd || kind == akLineEndAny ||
         kind == akSubjectEndOrFinal || kind == akSubjectEndOrFinalAny;
}

// The kinds of a word-boundary token: 1 to 4 with the built-in word
// characters (general category Lu, Ll, Lt, Lm, Lo, Nd, Nl or Pc), 5 to 8 the
// same with the token's CharSet as the word characters.
enum TPatternWordBoundaryKind : uint8_t {
  wbNone = 0,
  wbBoundary = 1,
  wbNotBoundary = 2,
  wbWordStart = 3,
  wbWordEnd = 4,
  wbSetBoundary = 5,
  wbSetNotBoundary = 6,
  wbSetWordStart = 7,
  wbSetWordEnd = 8,
};
// The built-in word characters of kinds 1 to 4 (and of the wildcards' word
// classes): general category Lu, Ll, Lt, Lm, Lo, Nd, Nl or Pc.
inline constexpr TUnicodeCategorySet kPatternWordCategories = UnicodeWordCategories;
// The categories a Unicode boundary tells apart from the rest: letters,
// marks, numbers, punctuation and symbols.
inline constexpr TUnicodeCategorySet kPatternVisibleCategories = UnicodeGroupVisible;

constexpr bool WordBoundaryUsesSet(uint8_t kind) { return kind >= wbSetBoundary; }
constexpr bool WordBoundaryNegated(uint8_t kind) { return kind == wbNotBoundary || kind == wbSetNotBoundary; }
constexpr bool WordBoundaryIsStart(uint8_t kind) { return kind == wbWordStart || kind == wbSetWordStart; }
constexpr bool WordBoundaryIsEnd(uint8_t kind) { return kind == wbWordEnd || kind == wbSetWordEnd; }
// Whether the boundary holds between a character of class `before` and one
// of class `after` (true: a word character).
constexpr bool WordBoundaryBetween(TPatternWordBoundaryKind kind, bool before, bool after) {
  switch (kind) {
    case wbBoundary: case wbSetBoundary: return before != after;
    case wbNotBoundary: case wbSetNotBoundary: return before == after;
    case wbWordStart: case wbSetWordStart: return !before && after;
    case wbWordEnd: case wbSetWordEnd: return before && !after;
    case wbNone: return false;
  }
  return false;
}

// The kinds of a Unicode-boundary token, between a character whose general
// category is a letter, mark, number, punctuation or symbol and one whose
// category is not; kinds 5 and 6 judge by the graphic ASCII characters
// instead, and kind 7 is a boundary judged as kind 1.
enum TPatternUnicodeBoundaryKind : uint8_t {
  ubNone = 0,
  ubBoundary = 1,
  ubNotBoundary = 2,
  ubRunStart = 3,
  ubRunEnd = 4,
  ubGraphBoundary = 5,
  ubGraphNotBoundary = 6,
  ubBoundaryAlso = 7,
};
constexpr bool UnicodeBoundaryUsesGraph(uint8_t kind) {
  return kind == ubGraphBoundary || kind == ubGraphNotBoundary;
}
constexpr bool UnicodeBoundaryNegated(uint8_t kind) { return kind == ubNotBoundary || kind == ubGraphNotBoundary; }
constexpr bool UnicodeBoundaryBetween(TPatternUnicodeBoundaryKind kind, bool before, bool after) {
  switch (kind) {
    case ubBoundary: case ubGraphBoundary: case ubBoundaryAlso: return before != after;
    case ubNotBoundary: case ubGraphNotBoundary: return before == after;
    case ubRunStart: return !before && after;
    case ubRunEnd: return before && !after;
    case ubNone: return false;
  }
  return false;
}

// The characters a line-break token matches; CR LF always counts as one
// line break.
enum TPatternLineBreakKind : uint8_t {
  lbkUnset = 0,    // matched as lbkCRLF, with no first characters known
  lbkCRLF = 1,     // CR, LF, or CR LF
  lbkUnicode = 2,  // also the other Unicode line breaks
};

// What a call does with the captures made inside it.
enum TPatternCallMode : uint8_t {
  cmKeepCaptures = 0,   // they stay visible after the call returns
  cmDropCaptures = 1,   // taken away at the return, brought back on backtracking into the call
  cmUnsetCaptures = 2,  // as 1, and every group from group 1 on starts unset inside the call
};

constexpr int32_t kPatternUnbounded = 2147483647;
// a * b for repeat counts and lengths, held within 0 .. kPatternUnbounded.
constexpr int32_t SatMul(int32_t a, int32_t b) {
  const int64_t p = int64_t(a) * b;
  return p >= kPatternUnbounded ? kPatternUnbounded : (p < 0 ? 0 : int32_t(p));
}
// A backreference's BackrefLevel: 0 is a plain backreference; this value is
// the level written "+0", the capture made at the current recursion depth;
// any other value is relative to the current depth.
constexpr int32_t kNoBackrefLevel = -2147483647;

// Hands a copied token to the caller, who copies OnMatch, OnFail and Data.
using TPatternTokenCopyEvent = std::function<void(const TPatternToken* source, TPatternToken* copy)>;

// What one clone run of a pattern's chains shares: the group chains to remap
// through, the tokens whose not-owned Next still points into the source
// graph, and the copies made so far.
struct TPatternCloneContext {
  TPatternGroup* SourceGroups = nullptr;
  TPatternGroup* TargetGroups = nullptr;
  TPatternGroup* SourceSharedGroups = nullptr;
  TPatternGroup* TargetSharedGroups = nullptr;
  std::vector<TPatternToken*> Pending;
  std::unordered_map<const TPatternToken*, TPatternToken*> Copies;
  TPatternTokenCopyEvent CopyEvent;

  TPatternGroup* Remap(TPatternGroup* group) const;
};

// What a token tests: its kind and the plain values of that kind. A clone
// copies them whole, the optimizer moves them whole from one token into
// another, and an empty token is one whose test is reset. The owned sets
// (CharSet, ByteSet), the sub-chain, the links, the repetition, the capture
// and the events are the token's own (see TPatternToken). A new test field
// goes here, and into TPatternToken::SameAs where it changes what matches.
struct TPatternTokenTest {
  TPatternTokenKind Kind = tkNone;
  bool SingleChar = false;
  bool ZeroWidth = false;
  bool IsAnchor = false;
  bool Negative = false;
  bool AnyChar = false;
  bool Negated = false;
  bool Grapheme = false;
  bool AnyOfName = false;
  bool Backward = false;
  bool IsEmpty = false;
  bool IsFail = false;
  char16_t Ch = 0;
  uint8_t ByteChar = 0;
  TPatternLineBreakKind LineBreakKind = lbkUnset;
  TPatternAnchorKind AnchorKind = akNone;
  // A line-start anchor at the subject end: 0 holds after a line break as
  // anywhere, 1 holds there only at the subject start too, 2 never holds.
  uint8_t LineStartAtEnd = 0;
  TPatternWordBoundaryKind WordBoundaryKind = wbNone;
  TPatternUnicodeBoundaryKind UnicodeBoundaryKind = ubNone;
  uint8_t Script = 0;
  uint8_t Block = 0;
  uint8_t Caseless = 0;
  TPatternCallMode CallMode = cmKeepCaptures;
  uint32_t Categories = 0;
  int32_t BackrefLevel = 0;
  int32_t LookbehindMin = 0;
  int32_t LookbehindMax = 0;
  TPatternPlaceholder* Placeholder = nullptr;
  TPatternGroup* BackrefGroup = nullptr;
  TPatternGroup* ConditionGroup = nullptr;
  TPatternGroup* CallGroup = nullptr;
  TPatternGroup* RecursionGroup = nullptr;
  std::u16string Text;
};

class TPatternToken : public TPatternTokenTest {
 public:
  TPatternChar* CharSet = nullptr;
  std::unique_ptr<TPatternByteSet> ByteSet;
  TPatternToken* Child = nullptr;
  TPatternToken* Parent = nullptr;
  TPatternToken* Next = nullptr;
  TPatternToken* Alternative = nullptr;
  TPatternGroup* CaptureGroup = nullptr;
  TPatternGroup* BalanceGroup = nullptr;
  TPatternActionData* Data = nullptr;
  TPatternTokenEvent OnMatch;
  TPatternTokenEvent OnFail;
  int32_t MinCount = 1;
  int32_t MaxCount = 1;
  bool Lazy = false;
  bool Possessive = false;
  // Made possessive by the optimizer where nothing that may follow can
  // begin with what it repeats: the greedy repetition it was finds the same
  // matches (the match automaton reads it as such).
  bool MadePossessive = false;
  bool Atomic = false;
  bool NextNotOwned = false;
  bool IsCondition = false;
  bool OpensCapture = false;
  // A repeated group whose iterations keep the captures made inside them
  // when matching backtracks past them (Java's repeats of a fixed-width
  // group): the group's own capture still follows the iterations kept.
  bool KeepsInnerCaptures = false;
  // A capturing repetition that leaves its group unset when it runs zero
  // times, whatever value the group had before (Perl's repeats of a
  // fixed-width group without groups inside).
  bool UnsetWhenSkipped = false;

  TPatternToken() = default;
  ~TPatternToken();  // frees Data (FreeWithToken), CharSet (unless Shared), ByteSet
  TPatternToken(const TPatternToken&) = delete;
  TPatternToken& operator=(const TPatternToken&) = delete;
  // Tokens come by the ten thousand in a large compile: from the block pool.
  VTQ_BLOCK_POOL_OPERATORS

  // ---- constructors ----
  static TPatternToken* CreateFail();
  static TPatternToken* CreateEmpty();
  static TPatternToken* CreateAnchor(uint8_t kind, TPatternChar* lineBreaks = nullptr);
  static TPatternToken* CreateAnyChar();
  static TPatternToken* CreateGrapheme();
  static TPatternToken* CreateBackref(TPatternGroup* group, uint8_t caseMode);
  static TPatternToken* CreateGroupCondition(TPatternGroup* group);
  // Takes the byte set's contents and the character set (owned unless Shared).
  static TPatternToken* CreateByteClass(const TPatternByteSet& bytes, TPatternChar* set, bool negated);
  static TPatternToken* CreateCharClass(TPatternChar* set, bool negated);
  static TPatternToken* CreateUnicodeBoundary(uint8_t kind);
  static TPatternToken* CreateCaptureOpen(TPatternGroup* group);
  static TPatternToken* CreateLineBreak(TPatternLineBreakKind kind);
  static TPatternToken* CreateText(const std::u16string& text, uint8_t caseMode);
  static TPatternToken* CreateByte(uint8_t byte, bool caseless, bool negated);
  static TPatternToken* CreateChar(char16_t ch, uint8_t caseMode, bool negated = false);
  static TPatternToken* CreatePlaceholder(TPatternPlaceholder* placeholder, uint8_t caseMode);
  static TPatternToken* CreateCall(TPatternGroup* group, uint8_t mode);
  static TPatternToken* CreateRecursionCondition(TPatternGroup* group);
  static TPatternToken* CreateBlock(uint8_t block, bool negated);
  static TPatternToken* CreateCategory(uint32_t mask);
  static TPatternToken* CreateScript(uint8_t script, bool negated);
  static TPatternToken* CreateGroup(TPatternToken* subChain, bool zeroWidth, bool negative);
  static TPatternToken* CreateSubjectEdge(bool backward);
  static TPatternToken* CreateWordBoundary(uint8_t kind, TPatternChar* wordChars);

  // ---- operations ----
  void SetRepeat(int32_t min, int32_t max, bool lazy, bool possessive);
  void SetCount(int32_t n) { MinCount = MaxCount = n; }
  // Frees the owned Next chain, Child and Alternative chains, then this token.
  void FreeChain();
  // Deep copy of this token and everything it owns (see TPatternCloneContext).
  TPatternToken* Clone(TPatternToken* parent, TPatternCloneContext& context) const;
  bool SameAs(const TPatternToken* other) const;
  bool SameChain(const TPatternToken* other) const;
  bool Excludes(const TPatternToken* other, bool firstOnly) const;
  void GetLengthRange(int32_t& min, int32_t& max, bool withFollowers) const;
  bool CanMatchLineBreak() const;
  bool TakesDirection() const;
  bool HasActions() const;
  bool NeedsCapture(bool onlyUsed) const;
  bool ChainNeedsCapture(bool onlyUsed) const;
  bool ChainCallsGroup(const TPatternGroup* group) const;

  // ---- kind tests ----
  bool IsCharToken() const { return Kind == tkChar; }
  bool IsTextToken() const { return Kind == tkText; }
  bool IsClassToken() const { return Kind == tkCharClass; }
  bool IsGroupToken() const { return Kind == tkGroup; }
  // The owned follower, or nullptr when Next leads into an outer chain.
  TPatternToken* OwnedNext() const { return NextNotOwned ? nullptr : Next; }

 private:
  static TPatternToken* Make(TPatternTokenKind kind);
  void LengthRange(int32_t& min, int32_t& max, bool withFollowers, int depth) const;
  bool SelfCanMatchLineBreak() const;
  bool ExcludesChar(const TPatternToken* b, bool firstOnly) const;
  bool ExcludesCharVsChar(char16_t a, uint8_t modeA, bool negA, char16_t b, uint8_t modeB, bool negB) const;
};

// The one walk over a token graph: calls visit(token) for start and every
// token reachable from it through owned links (Child, Alternative, and Next
// unless NextNotOwned), with a stack of its own, so nesting depth costs no
// thread stack. The order is depth-first but not promised. A visit may change
// the token's fields, but the links it leaves are the ones walked on. visit
// answers true to stop; ForEachToken then answers true.
// ForEachTokenEntering enters a token's sub-chain (Child) only where
// enter(token) answers true.
template <typename Token, typename Enter, typename Visit>
bool ForEachTokenEntering(Token* start, Enter&& enter, Visit&& visit) {
  // The stack's first entries live here (a small pattern's walk then takes
  // nothing from the heap); deeper ones go on to the vector.
  constexpr size_t kNear = 32;
  Token* near[kNear];
  size_t nearCount = 0;
  std::vector<Token*> far;
  auto push = [&](Token* t) {
    if (nearCount < kNear)
      near[nearCount++] = t;
    else
      far.push_back(t);
  };
  if (start) push(start);
  while (nearCount > 0) {
    Token* t;
    if (!far.empty()) {
      t = far.back();
      far.pop_back();
    } else {
      t = near[--nearCount];
    }
    if (visit(t)) return true;
    if (t->Child && enter(t)) push(t->Child);
    if (t->Alternative) push(t->Alternative);
    if (t->Next && !t->NextNotOwned) push(t->Next);
  }
  return false;
}

template <typename Token, typename Visit>
bool ForEachToken(Token* start, Visit&& visit) {
  return ForEachTokenEntering(start, [](Token*) { return true; }, visit);
}

// The walk over one level of a sub-chain: its owned followers and
// alternatives, not the sub-chains nested in them.
template <typename Token, typename Visit>
bool ForEachTokenAtLevel(Token* start, Visit&& visit) {
  return ForEachTokenEntering(start, [](Token*) { return false; }, visit);
}

// Links the tokens one after another by the given link (Next builds a chain,
// Alternative a list of alternatives) and returns the first (nil for none).
template <class Tokens>
TPatternToken* LinkTokens(const Tokens& tokens, TPatternToken* TPatternToken::*link = &TPatternToken::Next) {
  TPatternToken* first = nullptr;
  TPatternToken** slot = &first;
  for (TPatternToken* t : tokens) {
    *slot = t;
    slot = &(t->*link);
  }
  return first;
}
inline TPatternToken* LinkTokens(std::initializer_list<TPatternToken*> tokens,
                                 TPatternToken* TPatternToken::*link = &TPatternToken::Next) {
  return LinkTokens<>(tokens, link);
}

}  // namespace vtq
