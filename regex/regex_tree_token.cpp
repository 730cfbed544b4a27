#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "regex/regex_feature_names.h"
#include "regex/regex_feature_sets.h"
#include "regex/regex_tree.h"

namespace vtq {

TRegexTreeToken::~TRegexTreeToken() {
  if (!FirstChild && !Next) return;
  // Free the subtree and the following siblings one token at a time, without
  // a stack: the tokens form one chain, a token's children spliced in right
  // after it before it is freed, so each token leaves with neither children
  // nor siblings. Each child list is walked once, to find its end.
  TRegexTreeTokenLink chain = std::move(Next);
  auto spliceChildren = [&chain](TRegexTreeTokenLink& children) {
    TRegexTreeToken* last = children.get();
    while (last->Next) last = last->Next.get();
    last->Next = std::move(chain);
    chain = std::move(children);
  };
  if (FirstChild) spliceChildren(FirstChild);
  while (chain) {
    TRegexTreeTokenLink t = std::move(chain);
    chain = std::move(t->Next);
    if (t->FirstChild) spliceChildren(t->FirstChild);
  }
}

std::unique_ptr<TRegexTreeToken> TRegexTreeToken::NewToken() const { return Make(); }

namespace {

// Tokens of the plain class that the thread keeps for its next parse,
// chained through Parent. Trivially destroyed: a tree freed by a
// thread_local object's destructor after the thread let its tokens go
// still finds it (Ended then frees its tokens).
struct TSpareTreeTokens {
  TRegexTreeToken* First;
  int32_t Count;
  bool Registered;
  bool Ended;
};
constinit thread_local TSpareTreeTokens SpareTreeTokens{};
// Enough for the trees of regexes typed by hand; a larger tree's further
// tokens are freed.
constexpr int32_t kMaxSpareTreeTokens = 512;

// Frees the kept tokens when the thread ends.
struct TSpareTreeTokensRelease {
  ~TSpareTreeTokensRelease() {
    TSpareTreeTokens& spare = SpareTreeTokens;
    spare.Ended = true;
    while (TRegexTreeToken* t = spare.First) {
      spare.First = t->Parent;
      t->Parent = nullptr;
      delete t;
    }
    spare.Count = 0;
  }
};

// The plain values of a new token.
constexpr TRegexTreeTokenValues kNewTokenValues{};

// Copies the plain values of a new token into a kept one, sixteen bytes at
// a time in vector registers (the last piece overlapping the one before).
// (Not memcpy: the fixed-size copy or clear g++ would inline for it is a
// slow string store, and a call costs more than the copy.)
template <size_t... I>
[[gnu::always_inline]] inline void CopyPieces(unsigned char* To, const unsigned char* From, std::index_sequence<I...>) {
  (_mm_storeu_si128(reinterpret_cast<__m128i*>(To + I * 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + I * 16))),
   ...);
}

[[gnu::always_inline]] inline void CopyValues(TRegexTreeTokenValues* To, const TRegexTreeTokenValues* From) {
  constexpr size_t kSize = sizeof(TRegexTreeTokenValues);
#if defined(__SSE2__)
  static_assert(kSize >= 16);
  auto* to = reinterpret_cast<unsigned char*>(To);
  const auto* from = reinterpret_cast<const unsigned char*>(From);
  // (One store per piece, written out: a loop of them g++ may turn into
  // the string copy again.)
  CopyPieces(to, from, std::make_index_sequence<kSize / 16>());
  if constexpr (kSize % 16 != 0)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kSize - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + kSize - 16)));
#else
  std::memcpy(static_cast<void*>(To), From, kSize);
#endif
}

// A kept string's room: a longer one is freed, so that the kept tokens
// never hold more than a few units each.
constexpr size_t kMaxKeptTextUnits = 64;

[[gnu::noinline]] void FreeKeptText(std::u16string& s) { std::u16string().swap(s); }

// (An empty string is left as it is: only a string emptied by other code
// than this may hold more room.)
[[gnu::always_inline]] inline void ClearKeptText(std::u16string& s) {
  if (s.empty()) return;
  if (s.capacity() > kMaxKeptTextUnits)
    FreeKeptText(s);
  else
    s.clear();
}

// Gives a kept token (without links) a new token's values and empty strings.
[[gnu::always_inline]] inline void RenewValues(TRegexTreeToken* T) {
  CopyValues(static_cast<TRegexTreeTokenValues*>(T), &kNewTokenValues);
  ClearKeptText(T->Text);
  ClearKeptText(T->GroupName);
  ClearKeptText(T->OtherGroupName);
}

// A store's token not in use is poisoned where the address sanitizer is on,
// so that a read of a token of a cleared tree (or one that left its tree)
// is reported as a read of freed memory would be.
inline void PoisonToken([[maybe_unused]] TRegexTreeToken* T) {
#if defined(VTQ_POOL_ASAN)
  ASAN_POISON_MEMORY_REGION(T, sizeof(TRegexTreeToken));
#endif
}
inline void UnpoisonToken([[maybe_unused]] TRegexTreeToken* T) {
#if defined(VTQ_POOL_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(T, sizeof(TRegexTreeToken));
#endif
}

}  // namespace

std::unique_ptr<TRegexTreeToken> TRegexTreeToken::Make() {
  TSpareTreeTokens& spare = SpareTreeTokens;
  if (TRegexTreeToken* t = spare.First) {
    spare.First = t->Parent;
    --spare.Count;
    t->Parent = nullptr;
    return std::unique_ptr<TRegexTreeToken>(t);
  }
  return std::make_unique<TRegexTreeToken>();
}

void TRegexTreeToken::Release(TRegexTreeTokenLink First) {
  // Each token leaves with neither children nor siblings: its links are
  // let go first, the tokens of the heap they lead to waiting on a list
  // through Prev (a store's token is its store's business). The links are
  // taken over as plain pointers (each token is owned by the walk from the
  // moment its link is cleared).
  TRegexTreeToken* pending = First.release();
  if (!pending || pending->Store) return;
  pending->Prev = nullptr;
  TSpareTreeTokens& spare = SpareTreeTokens;
  // Tokens are kept only while the block pool is on (builds with the address
  // sanitizer keep it off, so that the sanitizer sees every token's lifetime)
  // and until the thread's end has freed the kept ones; up to the bound.
  // (Decided once per release; the kept list is carried in locals.)
  const bool keep = BlockPoolEnabled() && !spare.Ended;
  if (keep && !spare.Registered) {
    thread_local TSpareTreeTokensRelease release;
    spare.Registered = true;
  }
  TRegexTreeToken* kept = spare.First;
  const int32_t room = keep ? kMaxSpareTreeTokens - spare.Count : 0;
  int32_t added = 0;
  while (pending) {
    TRegexTreeToken* t = pending;
    pending = t->Prev;
    if (TRegexTreeToken* child = t->FirstChild.release(); child && !child->Store) {
      child->Prev = pending;
      pending = child;
    }
    if (TRegexTreeToken* next = t->Next.release(); next && !next->Store) {
      next->Prev = pending;
      pending = next;
    }
    // (The exact class: a derived token is freed.)
    if (added >= room || typeid(*t) != typeid(TRegexTreeToken)) {
      delete t;
      continue;
    }
    // What a new token holds: the plain values of a new one (one copy, not a
    // field at a time), empty strings, and no links (taken away above).
    RenewValues(t);
    t->Parent = kept;
    kept = t;
    ++added;
  }
  if (added > 0) {
    spare.First = kept;
    spare.Count += added;
  }
}

// --- The tree's store ---

TRegexTreeTokenStore::~TRegexTreeTokenStore() {
  // (Every token is back and without links: the tree took them back.)
  for (TRegexTreeToken* t : Tokens) {
    UnpoisonToken(t);
    t->Next.release();
    t->FirstChild.release();
    delete t;
  }
}

[[gnu::always_inline]] inline TRegexTreeToken* TRegexTreeTokenStore::TakeHere() {
  if (Used < Tokens.size()) {
    TRegexTreeToken* t = Tokens[Used++];
    UnpoisonToken(t);
    RenewValues(t);
    return t;
  }
  return TakeNew();
}

TRegexTreeToken* TRegexTreeTokenStore::Take() { return TakeHere(); }

TRegexTreeToken* TRegexTreeTokenStore::TakeNew() {
  if (Tokens.size() == Tokens.capacity()) Tokens.reserve(std::max<size_t>(32, Tokens.size() * 2));
  auto* t = new TRegexTreeToken;
  t->Store = this;
  Tokens.push_back(t);
  ++Used;
  return t;
}

void TRegexTreeTokenStore::TakeBack() {
  // Every token handed out is still in Tokens (a token a link let go
  // included), so one pass over them lets go of every link; a token of the
  // heap they lead to is freed with what it holds.
  for (size_t i = 0; i < Used; ++i) UnpoisonToken(Tokens[i]);
  for (size_t i = 0; i < Used; ++i) {
    TRegexTreeToken* t = Tokens[i];
    TRegexTreeToken* next = t->Next.release();
    if (next && !next->Store) TRegexTreeToken::Release(TRegexTreeTokenLink(next));
    TRegexTreeToken* child = t->FirstChild.release();
    if (child && !child->Store) TRegexTreeToken::Release(TRegexTreeTokenLink(child));
#if defined(VTQ_POOL_ASAN)
    // The leak checker reads no pointer out of poisoned memory: a poisoned
    // token holds no string's room, or that room would count as leaked.
    FreeKeptText(t->Text);
    FreeKeptText(t->GroupName);
    FreeKeptText(t->OtherGroupName);
#endif
  }
  Used = 0;
  while (Tokens.size() > kMaxKept) {
    delete Tokens.back();
    Tokens.pop_back();
  }
  for (TRegexTreeToken* t : Tokens) PoisonToken(t);
}

// --- Aspect tests ---

bool TRegexTreeToken::IsAlternationOperator() const { return AspectIn(Aspect, RegexAlternationOperators); }
bool TRegexTreeToken::IsGroupContainer() const { return AspectIn(Aspect, RegexGroupContainers); }
bool TRegexTreeToken::IsClassContainer() const { return AspectIn(Aspect, RegexClassContainers); }
bool TRegexTreeToken::IsCapturingGroup() const { return AspectIn(Aspect, RegexCapturingGroups); }

// --- Quantifiers ---

TRegexTreeToken* TRegexTreeToken::QuantifierFrom(TRegexTreeToken* Candidate) {
  for (TRegexTreeToken* q = Candidate; q; q = q->NextSignificant()) {
    if (q->Aspect.Kind != rakQuantifiers) return nullptr;
    if (q->TokenType != rttToken && q->TokenType != rttIncomplete && q->TokenType != rttInvalid) return nullptr;
    if (q->Aspect != faCommentBeforeQuantifierSuffix) return q;
    // A comment between a quantifier and its suffix: the quantifier behind it.
  }
  return nullptr;
}

TRegexTreeToken* TRegexTreeToken::Quantifier() const { return QuantifierFrom(NextSignificant()); }

bool TRegexTreeToken::CanRepeat() const {
  const TRegexTreeToken* q = Quantifier();
  return q && (q->RepeatMax > 1 || q->RepeatMax < 0);
}

bool TRegexTreeToken::IsOptional() const {
  const TRegexTreeToken* q = Quantifier();
  return q && q->RepeatMin == 0;
}

bool TRegexTreeToken::IsVariableRepeat() const {
  const TRegexTreeToken* q = Quantifier();
  return q && q->RepeatMin != q->RepeatMax;
}

TUnicodeCategorySet TRegexTreeToken::UnicodeCategories(const TRegexTree&, bool) const { return Categories; }

// --- Building ---

TRegexTreeToken* TRegexTreeToken::NewChild() {
  TRegexTreeToken* c = Store ? Store->TakeHere() : NewToken().release();
  c->Parent = this;
  if (FirstChild) {
    FirstChild->Prev = c;
    c->Next = std::move(FirstChild);
  }
  FirstChild.reset(c);
  return c;
}

TRegexTreeToken* TRegexTreeToken::AddSibling() {
  TRegexTreeToken* s = Store ? Store->TakeHere() : NewToken().release();
  s->Parent = Parent;
  s->Prev = this;
  if (Next) {
    Next->Prev = s;
    s->Next = std::move(Next);
  }
  Next.reset(s);
  return s;
}

void TRegexTreeToken::MergeLiteralLinks(TRegexTree& Tree) {
  TokenType = rttLiteral;
  if (Next && Next->TokenType == rttLiteral) {
    TRegexTreeTokenLink absorbed = std::move(Next);
    EndPos = absorbed->EndPos;
    if (absorbed->Next) absorbed->Next->Prev = this;
    // The current token may be the absorbed one wherever it stands; it must
    // never be left pointing at a freed token.
    if (Tree.Current == absorbed.get()) Tree.Current = this;
    Next = std::move(absorbed->Next);
    // `absorbed` is freed here, without siblings; its children go with it.
  }
  if (Prev && Prev->TokenType == rttLiteral) {
    TRegexTreeToken* before = Prev;
    StartPos = before->StartPos;
    // The slot that owns `before` now owns this token; `before` gives up its
    // ownership of this token first.
    TRegexTreeTokenLink self = std::move(before->Next);
    TRegexTreeTokenLink* ownerSlot;
    if (before->Prev)
      ownerSlot = &before->Prev->Next;
    else if (Parent)
      ownerSlot = &Parent->FirstChild;
    else
      ownerSlot = &Tree.Root;
    Prev = before->Prev;
    if (Tree.Current == before) Tree.Current = this;
    TRegexTreeTokenLink freed = std::move(*ownerSlot);
    *ownerSlot = std::move(self);
    // `freed` is `before`, now without a following sibling.
  }
}

// --- Navigation ---

TRegexTreeToken* TRegexTreeToken::NextSignificant() const {
  TRegexTreeToken* t = Next.get();
  while (t && t->IsCommentOrWhitespace()) t = t->Next.get();
  return t;
}

TRegexTreeToken* TRegexTreeToken::PrevSignificant() const {
  TRegexTreeToken* t = Prev;
  while (t && t->IsCommentOrWhitespace()) t = t->Prev;
  return t;
}

TRegexTreeToken* TRegexTreeToken::NextNonWhitespace() const {
  TRegexTreeToken* t = Next.get();
  while (t && t->TokenType == rttWhitespace) t = t->Next.get();
  return t;
}

TRegexTreeToken* TRegexTreeToken::NextAlternative() const {
  for (TRegexTreeToken* t = Next.get(); t; t = t->Next.get())
    if (t->Prev && t->Prev->IsAlternationOperator()) return t;
  return nullptr;
}

TRegexTreeToken* TRegexTreeToken::FindClassOperator() const {
  const TRegexTreeToken* from = this;
  for (;;) {
    for (TRegexTreeToken* t = from->Next.get(); t; t = t->Next.get())
      if (t->TokenType == rttClassItem && AspectIn(t->Aspect, RegexClassOperators)) return t;
    if (!from->Parent || !from->Parent->IsClassContainer()) return nullptr;
    from = from->Parent;
  }
}

TRegexTreeToken* TRegexTreeToken::FindClassNegation() const {
  const TRegexTreeToken* cls = this;
  while (cls && !AspectIn(cls->Aspect, RegexClasses)) cls = cls->Parent;
  if (!cls) return nullptr;
  TRegexTreeToken* first = cls->FirstChild.get();
  while (first && first->IsCommentOrWhitespace()) first = first->Next.get();
  if (first && first->TokenType == rttClassItem && first->Aspect == faClassNegation) return first;
  return nullptr;
}

namespace {

// A group that relative references count: a capturing or named balancing
// group with a number or a name.
bool CountsForRelativeReference(const TRegexTreeToken* t) {
  return AspectIn(t->Aspect, RegexCapturingOrBalancingGroups) && (t->GroupNumber > 0 || !t->GroupName.empty());
}

}  // namespace

TRegexTreeToken* TRegexTreeToken::FindGroupForward() const {
  const int32_t n = std::max<int32_t>(GroupNumber, 1);
  int32_t seen = 0;
  const TRegexTreeToken* t = this;
  for (;;) {
    // Document order: first child, else next sibling, else the next sibling
    // of the nearest ancestor that has one.
    if (t->FirstChild) {
      t = t->FirstChild.get();
    } else {
      while (t && !t->Next) t = t->Parent;
      if (!t) return nullptr;
      t = t->Next.get();
    }
    if (CountsForRelativeReference(t) && ++seen >= n) return const_cast<TRegexTreeToken*>(t);
  }
}

TRegexTreeToken* TRegexTreeToken::LastDescendant() const {
  const TRegexTreeToken* t = this;
  while (t->FirstChild) {
    t = t->FirstChild.get();
    while (t->Next) t = t->Next.get();
  }
  return const_cast<TRegexTreeToken*>(t);
}

TRegexTreeToken* TRegexTreeToken::FindGroupBackward() const {
  const int32_t n = std::max<int32_t>(GroupNumber < 0 ? -GroupNumber : GroupNumber, 1);
  int32_t seen = 0;
  const TRegexTreeToken* t = this;
  for (;;) {
    t = t->Prev ? t->Prev->LastDescendant() : t->Parent;
    if (!t) return nullptr;
    if (CountsForRelativeReference(t) && ++seen >= n) return const_cast<TRegexTreeToken*>(t);
  }
}

namespace {

// Depth-first search of a token and its subtree (not its siblings).
template <class Pred>
TRegexTreeToken* SearchSubtree(const TRegexTreeToken* root, Pred&& pred) {
  if (pred(root)) return const_cast<TRegexTreeToken*>(root);
  const TRegexTreeToken* t = root->FirstChild.get();
  while (t) {
    if (pred(t)) return const_cast<TRegexTreeToken*>(t);
    if (t->FirstChild) {
      t = t->FirstChild.get();
      continue;
    }
    while (t && !t->Next) {
      t = t->Parent;
      if (t == root) return nullptr;
    }
    if (!t) return nullptr;
    t = t->Next.get();
  }
  return nullptr;
}

}  // namespace

TRegexTreeToken* TRegexTreeToken::FindGroupByNumber(int32_t N) const {
  return SearchSubtree(this, [N](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexCapturingGroups) && t->GroupNumber == N;
  });
}

TRegexTreeToken* TRegexTreeToken::FindGroupByName(const std::u16string& Name) const {
  return SearchSubtree(this, [&Name](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexNamedGroupLookup) && t->GroupName == Name;
  });
}

bool TRegexTreeToken::HasAncestor(const TRegexTreeToken* T) const {
  for (const TRegexTreeToken* p = Parent; p; p = p->Parent)
    if (p == T) return true;
  return false;
}

// --- Predicates ---

// The aspects IsCommentOrWhitespace names by number: exactly these five.
constexpr bool CommentAspectsAsNamed() {
  int inKind = 0;
  for (unsigned i = 0; i < 8; ++i)
    if ((TRegexTreeToken::kCommentIndices >> i) & 1) ++inKind;
  auto named = [](TRegexAspect a) {
    return a.Kind == TRegexTreeToken::kCommentKind && a.Index < 8 && ((TRegexTreeToken::kCommentIndices >> a.Index) & 1);
  };
  return inKind == 4 && named(faFreeSpacingComment) && named(faCommentGroup) && named(faCommentGroupUnclosed) &&
         named(faCaseConversionEscapes) && faClassFreeSpacingComment.Kind == TRegexTreeToken::kClassCommentKind &&
         faClassFreeSpacingComment.Index == TRegexTreeToken::kClassCommentIndex;
}
static_assert(CommentAspectsAsNamed(), "IsCommentOrWhitespace names other aspects than the comments'");

bool TRegexTreeToken::IsInCharClass() const { return Parent && Parent->IsClassContainer(); }

bool TRegexTreeToken::IsSoleClassItem() const {
  if (!IsInCharClass() || NextSignificant()) return false;
  const TRegexTreeToken* p = PrevSignificant();
  return !p || p->Aspect == faClassNegation;
}

bool TRegexTreeToken::IsRangeStart(TRegexTreeToken*& RangeEnd) const {
  RangeEnd = nullptr;
  if (TokenType != rttClassLiteral && TokenType != rttClassItem) return false;
  TRegexTreeToken* hyphen = NextSignificant();
  if (!hyphen || hyphen->TokenType != rttClassItem || hyphen->Aspect != faClassRange) return false;
  RangeEnd = hyphen->NextSignificant();
  return true;
}

bool TRegexTreeToken::IsPartOfRange() const {
  if (!IsInCharClass()) return false;
  auto isHyphen = [](const TRegexTreeToken* t) {
    return t && t->TokenType == rttClassItem && t->Aspect == faClassRange;
  };
  return isHyphen(this) || isHyphen(PrevSignificant()) || isHyphen(NextSignificant());
}

bool TRegexTreeToken::IsAtClassStart() const {
  // From this token back over comments and whitespace: to the previous
  // sibling, else to the parent.
  const TRegexTreeToken* t = this;
  while (t->IsCommentOrWhitespace()) {
    t = t->Prev ? t->Prev : t->Parent;
    if (!t) return false;
  }
  if (t->IsClassContainer() && t->OpenLength > 0 && t->CloseLength == 0) return true;
  return t->Aspect == faClassNegation;
}

bool TRegexTreeToken::IsInOpenClass() const {
  const TRegexTreeToken* t = this;
  while (t->Aspect == faCaseConversionEscapes) {
    t = t->Prev ? t->Prev : t->Parent;
    if (!t) return false;
  }
  return t->IsClassContainer() && t->CloseLength == 0;
}

bool TRegexTreeToken::IsInLookbehind() const {
  for (const TRegexTreeToken* p = Parent; p; p = p->Parent)
    if (AspectIn(p->Aspect, RegexLookbehinds)) return true;
  return false;
}

bool TRegexTreeToken::IsInPositiveLookbehind() const {
  for (const TRegexTreeToken* p = Parent; p; p = p->Parent)
    if (AspectIn(p->Aspect, RegexPositiveLookbehinds)) return true;
  return false;
}

bool TRegexTreeToken::StartsAlternative() const {
  const TRegexTreeToken* p = PrevSignificant();
  return !p || p->IsAlternationOperator();
}

bool TRegexTreeToken::EndsAlternative() const {
  const TRegexTreeToken* n = NextSignificant();
  return !n || n->IsAlternationOperator();
}

bool TRegexTreeToken::MayNotParticipate() const {
  if (IsOptional()) return true;
  for (const TRegexTreeToken* p = Parent; p; p = p->Parent)
    if (p->HasAlternation || p->IsOptional()) return true;
  return false;
}

bool TRegexTreeToken::IsRepeatedZeroTimes() const {
  for (const TRegexTreeToken* t = this; t; t = t->Parent) {
    const TRegexTreeToken* q = t->Quantifier();
    if (q && q->RepeatMax == 0) return true;
  }
  return false;
}

bool TRegexTreeToken::HasContent() const {
  const TRegexTreeToken* c = FirstChild.get();
  if (!c) return false;
  if (!c->IsCommentOrWhitespace()) return true;
  return c->NextSignificant() != nullptr;
}

namespace {

// Whether a child of `root`, looking into child group containers that are
// not themselves what is sought, satisfies `sought`.
template <class Pred>
bool ChildrenContain(const TRegexTreeToken* root, Pred&& sought) {
  std::vector<const TRegexTreeToken*> lists;
  if (root->FirstChild) lists.push_back(root->FirstChild.get());
  while (!lists.empty()) {
    const TRegexTreeToken* t = lists.back();
    lists.pop_back();
    for (; t; t = t->Next.get()) {
      if (sought(t)) return true;
      if (t->FirstChild && t->IsGroupContainer()) lists.push_back(t->FirstChild.get());
    }
  }
  return false;
}

}  // namespace

bool TRegexTreeToken::ContainsCapturingGroup() const {
  return ChildrenContain(this, [](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexCapturingOrBalancingGroups);
  });
}

bool TRegexTreeToken::ContainsCaptureOrBackref() const {
  return ChildrenContain(this, [](const TRegexTreeToken* t) { return AspectIn(t->Aspect, RegexCapturesOrBackrefs); });
}

bool TRegexTreeToken::ContainsNumberedBackref(int32_t N) const {
  return ChildrenContain(this, [N](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexNumberedBackrefs) && t->GroupNumber == N;
  });
}

bool TRegexTreeToken::ContainsNamedBackref(const std::u16string& Name) const {
  return ChildrenContain(this, [&Name](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexNamedBackrefs) && t->GroupName == Name;
  });
}

}  // namespace vtq
