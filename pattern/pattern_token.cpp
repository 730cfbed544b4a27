/*
 * Builds, frees, copies, compares and measures the tokens of a pattern graph, in which a token
 * links to its follower (Next), to a competing branch (Alternative) and to a sub-chain (Child).
 * The factories set a kind together with the flags that the queries read later, and those naming a
 * group also mark it as referenced or called, which NeedsCapture relies on. CreateGroup closes a
 * finished sub-chain by pointing its ends back at the new token, so the chain must be linked
 * before it is handed over. Freeing, cloning and measuring use explicit work lists instead of
 * recursion, while SameAs and SameChain call each other once per nesting level.
 */
#include "pattern/pattern_token.h"

#include <algorithm>
#include <iterator>

#include "pattern/pattern_group.h"
#include "pattern/text_services.h"

namespace vtq {

using namespace patsvc;

namespace {

// The sum is formed in 64 bits and clamped to plus or minus kPatternUnbounded, so an unbounded
// length plus a further 3 stays unbounded instead of wrapping round.
int32_t SatAdd(int32_t a, int32_t b) {
  const int64_t s = int64_t(a) + b;
  return s >= kPatternUnbounded ? kPatternUnbounded : (s < -kPatternUnbounded ? -kPatternUnbounded : int32_t(s));
}

bool IsLineBreakUnit(char16_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Limits how many backreferences LengthRange follows from one target into the next. Without it, a
// group whose content refers to the group itself would keep the walk going forever.
constexpr int kMaxBackrefDepth = 32;

}  // namespace

// ------------------------------------------------------------------ lifecycle

TPatternToken::~TPatternToken() {
  // Frees only what the token itself holds. Linked tokens are left alone, so deleting a token
  // directly detaches its chain; FreeChain is the way to release a whole graph.
  if (Data && Data->FreeWithToken) delete Data;
  if (CharSet && !CharSet->Shared) delete CharSet;
}

TPatternToken* TPatternToken::Make(TPatternTokenKind kind) {
  auto* t = new TPatternToken;
  t->Kind = kind;
  return t;
}

// Deletes this token and all that hangs on it by owned links. A token's links are queued before
// the token is deleted, since they cannot be read afterwards.
void TPatternToken::FreeChain() {
  // The tokens still to free: a few on the stack (a lone token, a short
  // chain: the usual case while alternatives merge), the rest on the heap.
  TPatternToken* near[32];
  size_t nearCount = 0;
  std::vector<TPatternToken*> far;
  auto push = [&](TPatternToken* t) {
    if (nearCount < std::size(near))
      near[nearCount++] = t;
    else
      far.push_back(t);
  };
  push(this);
  // Testing the stack part alone is enough. The heap list receives tokens only while all 32 slots
  // are taken, and it is emptied before a slot is released, so a count of 0 means that both are
  // empty.
  while (nearCount > 0) {
    TPatternToken* t;
    if (!far.empty()) {
      t = far.back();
      far.pop_back();
    } else {
      t = near[--nearCount];
    }
    // A follower that is not owned belongs to another chain, which frees it; queueing it here
    // would delete it twice.
    if (t->Next && !t->NextNotOwned) push(t->Next);
    if (t->Child) push(t->Child);
    if (t->Alternative) push(t->Alternative);
    delete t;
  }
}

// --------------------------------------------------------------- constructors

TPatternToken* TPatternToken::CreateFail() {
  TPatternToken* t = Make(tkFail);
  t->IsFail = true;
  return t;
}

TPatternToken* TPatternToken::CreateEmpty() {
  TPatternToken* t = Make(tkEmpty);
  t->IsEmpty = true;
  return t;
}

// Takes over lineBreaks. A kind that uses line breaks falls back to the Unicode set when given
// null. The reading direction follows from the kind, which is why TakesDirection answers false for
// anchors.
TPatternToken* TPatternToken::CreateAnchor(uint8_t kind, TPatternChar* lineBreaks) {
  TPatternToken* t = Make(tkAnchor);
  t->AnchorKind = TPatternAnchorKind(kind);
  t->IsAnchor = true;
  t->ZeroWidth = true;
  t->Backward = AnchorReadsBackward(kind);
  if (AnchorTakesLineBreaks(kind)) {
    t->CharSet = lineBreaks ? lineBreaks : CharSetLineBreakUnicode();
  } else if (lineBreaks && !lineBreaks->Shared) {
    delete lineBreaks;  // handed over but of no use to this kind
  }
  return t;
}

TPatternToken* TPatternToken::CreateAnyChar() {
  TPatternToken* t = Make(tkAnyChar);
  t->AnyChar = true;
  t->SingleChar = true;
  return t;
}

TPatternToken* TPatternToken::CreateGrapheme() {
  TPatternToken* t = Make(tkGrapheme);
  t->Grapheme = true;
  return t;
}

// Marking the group as referenced makes NeedsCapture keep its capture even when only used captures
// are wanted. A null group is accepted and leaves the token without a target.
TPatternToken* TPatternToken::CreateBackref(TPatternGroup* group, uint8_t caseMode) {
  TPatternToken* t = Make(tkBackref);
  t->BackrefGroup = group;
  if (group) group->Referenced = true;
  t->Caseless = caseMode;
  return t;
}

TPatternToken* TPatternToken::CreateGroupCondition(TPatternGroup* group) {
  TPatternToken* t = Make(tkGroupCondition);
  t->ConditionGroup = group;
  if (group) group->Referenced = true;
  t->ZeroWidth = true;
  t->IsCondition = true;
  return t;
}

// The byte set is copied, but the character set is taken over: the destructor deletes it unless it
// is marked Shared.
TPatternToken* TPatternToken::CreateByteClass(const TPatternByteSet& bytes, TPatternChar* set, bool negated) {
  TPatternToken* t = Make(tkByteClass);
  t->ByteSet = std::make_unique<TPatternByteSet>(bytes);
  t->CharSet = set;
  t->Negated = negated;
  t->SingleChar = true;
  return t;
}

TPatternToken* TPatternToken::CreateCharClass(TPatternChar* set, bool negated) {
  TPatternToken* t = Make(tkCharClass);
  t->CharSet = set;
  t->Negated = negated;
  t->SingleChar = true;
  return t;
}

TPatternToken* TPatternToken::CreateUnicodeBoundary(uint8_t kind) {
  TPatternToken* t = Make(tkUnicodeBoundary);
  t->UnicodeBoundaryKind = TPatternUnicodeBoundaryKind(kind);
  t->ZeroWidth = true;
  return t;
}

// IsEmpty makes LengthRange count this token as 0 characters. The group's Token is not set here,
// so the group does not point back at this marker.
TPatternToken* TPatternToken::CreateCaptureOpen(TPatternGroup* group) {
  TPatternToken* t = Make(tkCaptureOpen);
  t->IsEmpty = true;
  t->OpensCapture = true;
  t->CaptureGroup = group;
  return t;
}

TPatternToken* TPatternToken::CreateLineBreak(TPatternLineBreakKind kind) {
  TPatternToken* t = Make(tkLineBreak);
  t->LineBreakKind = kind;
  return t;
}

// Caseless text is stored in folded or lowered form, so later comparisons can rely on that form.
// The case mode is kept only if case makes a difference: "aB" becomes "ab" and stays caseless,
// whereas "123" has equal lower and upper forms and ends up as an exact text.
TPatternToken* TPatternToken::CreateText(const std::u16string& text, uint8_t caseMode) {
  TPatternToken* t = Make(tkText);
  if (IsClosureMode(caseMode)) {
    t->Text = FoldString(text, caseMode);
    // One character with more than one case variant is enough to make the whole text caseless.
    for (char16_t c : t->Text)
      if (CaseVariantsOf(c, caseMode).size() > 1) t->Caseless = caseMode;
  } else if (caseMode != 0) {
    t->Text = LowerString(text, caseMode);
    if (UpperString(text, caseMode) != t->Text) t->Caseless = caseMode;
  } else {
    t->Text = text;
  }
  return t;
}

// Caseless letters are stored in upper case, unlike the lowered characters of CreateChar: 'a' (97)
// becomes 65. Only ASCII letters get the caseless mark; another byte, such as '1', stays an exact
// test.
TPatternToken* TPatternToken::CreateByte(uint8_t byte, bool caseless, bool negated) {
  TPatternToken* t = Make(tkByte);
  t->Negated = negated;
  t->SingleChar = true;
  t->ByteChar = byte;
  if (caseless && byte >= 'a' && byte <= 'z') {
    t->ByteChar = uint8_t(byte - 32);
    t->Caseless = 1;
  } else if (caseless && byte >= 'A' && byte <= 'Z') {
    t->Caseless = 1;
  }
  return t;
}

// Normalizes as CreateText does, for one character. ExcludesCharVsChar depends on this: with equal
// modes it compares the stored characters directly.
TPatternToken* TPatternToken::CreateChar(char16_t ch, uint8_t caseMode, bool negated) {
  TPatternToken* t = Make(tkChar);
  t->Negated = negated;
  t->SingleChar = true;
  t->Ch = ch;
  if (IsClosureMode(caseMode)) {
    t->Ch = FoldOf(ch, caseMode);
    if (CaseVariantsOf(ch, caseMode).size() > 1) t->Caseless = caseMode;
  } else if (caseMode != 0) {
    t->Ch = LowerOf(ch, caseMode);
    if (UpperOf(ch, caseMode) != t->Ch) t->Caseless = caseMode;
  }
  return t;
}

TPatternToken* TPatternToken::CreatePlaceholder(TPatternPlaceholder* placeholder, uint8_t caseMode) {
  TPatternToken* t = Make(tkPlaceholder);
  t->Placeholder = placeholder;
  t->Caseless = caseMode;
  return t;
}

// The Called mark keeps the group's capture in NeedsCapture, just as Referenced does for
// backreferences and conditions.
TPatternToken* TPatternToken::CreateCall(TPatternGroup* group, uint8_t mode) {
  TPatternToken* t = Make(tkCall);
  t->CallGroup = group;
  if (group) group->Called = true;
  t->CallMode = TPatternCallMode(mode);
  return t;
}

TPatternToken* TPatternToken::CreateRecursionCondition(TPatternGroup* group) {
  TPatternToken* t = Make(tkRecursionCondition);
  t->RecursionGroup = group;
  if (group) group->Referenced = true;
  t->ZeroWidth = true;
  t->IsCondition = true;
  return t;
}

TPatternToken* TPatternToken::CreateBlock(uint8_t block, bool negated) {
  TPatternToken* t = Make(tkBlock);
  t->Block = block;
  t->Negated = negated;
  t->SingleChar = true;
  return t;
}

TPatternToken* TPatternToken::CreateCategory(uint32_t mask) {
  TPatternToken* t = Make(tkCategory);
  t->Categories = mask;
  t->SingleChar = true;
  return t;
}

TPatternToken* TPatternToken::CreateScript(uint8_t script, bool negated) {
  TPatternToken* t = Make(tkScript);
  t->Script = script;
  t->Negated = negated;
  t->SingleChar = true;
  return t;
}

// Takes over subChain, which may be null for a group without content.
TPatternToken* TPatternToken::CreateGroup(TPatternToken* subChain, bool zeroWidth, bool negative) {
  TPatternToken* t = Make(tkGroup);
  t->Child = subChain;
  t->ZeroWidth = zeroWidth;
  t->Negative = negative;
  // The last token of every alternative (nested ones included) returns here.
  std::vector<TPatternToken*> heads;
  if (subChain) heads.push_back(subChain);
  while (!heads.empty()) {
    TPatternToken* p = heads.back();
    heads.pop_back();
    // Children are not entered: the ends of a nested group's chain already return to that nested
    // group.
    for (; p; p = p->OwnedNext()) {
      if (p->Alternative) heads.push_back(p->Alternative);
      // Only a token without any follower returns to the group. One with a borrowed Next continues
      // in the chain it points into, so its Parent is left as it is.
      if (!p->Next) p->Parent = t;
      if (p->NextNotOwned) break;
    }
  }
  return t;
}

TPatternToken* TPatternToken::CreateSubjectEdge(bool backward) {
  TPatternToken* t = Make(tkSubjectEdge);
  t->IsAnchor = true;
  t->ZeroWidth = true;
  t->Backward = backward;
  return t;
}

TPatternToken* TPatternToken::CreateWordBoundary(uint8_t kind, TPatternChar* wordChars) {
  TPatternToken* t = Make(tkWordBoundary);
  t->WordBoundaryKind = TPatternWordBoundaryKind(kind);
  t->CharSet = wordChars;
  t->ZeroWidth = true;
  return t;
}

void TPatternToken::SetRepeat(int32_t min, int32_t max, bool lazy, bool possessive) {
  MinCount = min;
  MaxCount = max;
  Lazy = lazy;
  Possessive = possessive;
}

// ---------------------------------------------------------------------- clone

TPatternGroup* TPatternCloneContext::Remap(TPatternGroup* group) const {
  if (!group) return nullptr;
  // Shared groups are looked up first, then the pattern's own. When neither table knows the group
  // the result is null, and the copied token then names no group at all.
  if (SourceSharedGroups && TargetSharedGroups)
    if (TPatternGroup* g = SourceSharedGroups->Corresponding(group, TargetSharedGroups)) return g;
  if (SourceGroups && TargetGroups)
    if (TPatternGroup* g = SourceGroups->Corresponding(group, TargetGroups)) return g;
  return nullptr;
}

// Copies this token with its owned followers, alternatives and children. Each task carries the
// address of the link to fill in; these addresses stay valid because every copy is a separate heap
// object and the task list holds only pointers. Tokens of the top chain get parent as their
// Parent, those of a child chain the copied group.
TPatternToken* TPatternToken::Clone(TPatternToken* parent, TPatternCloneContext& ctx) const {
  struct Task {
    const TPatternToken* Source;
    TPatternToken* Parent;
    TPatternToken** Slot;
  };
  TPatternToken* root = nullptr;
  std::vector<Task> todo{{this, parent, &root}};
  while (!todo.empty()) {
    const Task task = todo.back();
    todo.pop_back();
    const TPatternToken* s = task.Source;
    auto* c = new TPatternToken;
    *task.Slot = c;

    static_cast<TPatternTokenTest&>(*c) = *s;
    if (s->ByteSet) c->ByteSet = std::make_unique<TPatternByteSet>(*s->ByteSet);
    // An unshared set needs a copy of its own, since each token's destructor deletes the set it
    // holds.
    if (s->CharSet) c->CharSet = s->CharSet->Shared ? s->CharSet : s->CharSet->Clone();
    // The groups the test names are those of the copy's graph.
    c->BackrefGroup = ctx.Remap(s->BackrefGroup);
    if (c->BackrefGroup) c->BackrefGroup->Referenced = true;
    c->ConditionGroup = ctx.Remap(s->ConditionGroup);
    if (c->ConditionGroup) c->ConditionGroup->Referenced = true;
    c->CallGroup = ctx.Remap(s->CallGroup);
    if (c->CallGroup) c->CallGroup->Called = true;
    c->RecursionGroup = ctx.Remap(s->RecursionGroup);
    if (c->RecursionGroup) c->RecursionGroup->Referenced = true;
    c->MinCount = s->MinCount;
    c->MaxCount = s->MaxCount;
    c->Lazy = s->Lazy;
    c->Possessive = s->Possessive;
    c->MadePossessive = s->MadePossessive;
    c->Atomic = s->Atomic;
    // Parent is set just where the source has one, so a token in the middle of a chain does not
    // gain a return link.
    if (s->Parent) c->Parent = task.Parent;
    c->IsCondition = s->IsCondition;
    if (s->CaptureGroup) {
      c->CaptureGroup = ctx.Remap(s->CaptureGroup);
      // Several tokens can name one group, for instance a capture-open marker, but only the copy
      // of the token that the source group points at becomes the Token of the new group.
      if (c->CaptureGroup && s->CaptureGroup->Token == s) c->CaptureGroup->Token = c;
    }
    c->OpensCapture = s->OpensCapture;
    c->KeepsInnerCaptures = s->KeepsInnerCaptures;
    c->UnsetWhenSkipped = s->UnsetWhenSkipped;
    c->BalanceGroup = ctx.Remap(s->BalanceGroup);

    // Links into outer chains: resolved now when the target is copied already,
    // else when its copy is made.
    ctx.Copies[s] = c;
    // Entries in Pending still hold the source token in Next, which serves as the key here.
    // Running from the back keeps the remaining indexes valid while entries are erased.
    for (size_t i = ctx.Pending.size(); i-- > 0;)
      if (ctx.Pending[i]->Next == s) {
        ctx.Pending[i]->Next = c;
        ctx.Pending.erase(ctx.Pending.begin() + i);
      }
    if (s->Next) {
      if (s->NextNotOwned) {
        c->NextNotOwned = true;
        auto it = ctx.Copies.find(s->Next);
        if (it != ctx.Copies.end()) {
          c->Next = it->second;
        } else {
          // A placeholder until the target is copied. If this context never copies it, the link
          // goes on pointing at the source's token.
          c->Next = s->Next;
          ctx.Pending.push_back(c);
        }
      } else {
        todo.push_back({s->Next, task.Parent, &c->Next});
      }
    }
    if (s->Alternative) todo.push_back({s->Alternative, task.Parent, &c->Alternative});
    // Pushed last and therefore handled first, before the token's own follower. A link from inside
    // the child chain to that follower thus finds it uncopied and waits in Pending.
    if (s->Child) todo.push_back({s->Child, c, &c->Child});
    // At this point the copy's own fields are set, but its owned follower, alternative and child
    // are still only queued, so the callback must not expect to walk them.
    if (ctx.CopyEvent) ctx.CopyEvent(s, c);
  }
  return root;
}

// ------------------------------------------------------------------- equality

bool TPatternToken::SameAs(const TPatternToken* o) const {
  // Compares the token's test, repetition, actions and sub-chain. Followers and alternatives are
  // left out; SameChain covers those.
  if (!o) return false;
  if (this == o) return true;
  // Groups are compared by pointer, so a token and its clone differ once the clone's group has
  // been remapped to another graph.
  if (Kind != o->Kind || MinCount != o->MinCount || MaxCount != o->MaxCount || Lazy != o->Lazy ||
      Possessive != o->Possessive || CaptureGroup != o->CaptureGroup || BalanceGroup != o->BalanceGroup ||
      OpensCapture != o->OpensCapture || KeepsInnerCaptures != o->KeepsInnerCaptures ||
      UnsetWhenSkipped != o->UnsetWhenSkipped || IsEmpty != o->IsEmpty || IsFail != o->IsFail ||
      ZeroWidth != o->ZeroWidth || IsAnchor != o->IsAnchor || Backward != o->Backward ||
      AnyChar != o->AnyChar || LineBreakKind != o->LineBreakKind ||
      UnicodeBoundaryKind != o->UnicodeBoundaryKind || Categories != o->Categories || Grapheme != o->Grapheme)
    return false;
  // Data matters only when one of the tokens has a callback; without callbacks, tokens with
  // different Data can still be equal.
  if (OnMatch || OnFail || o->OnMatch || o->OnFail)
    if (!(OnMatch == o->OnMatch) || !(OnFail == o->OnFail) || Data != o->Data) return false;
  if (Child || o->Child) {
    if (!Child || !o->Child || Negative != o->Negative || Atomic != o->Atomic ||
        LookbehindMin != o->LookbehindMin || LookbehindMax != o->LookbehindMax || !Child->SameChain(o->Child))
      return false;
  }
  switch (Kind) {
    case tkChar:
      if (Ch != o->Ch || Caseless != o->Caseless || Negated != o->Negated) return false;
      break;
    case tkByte:
      if (ByteChar != o->ByteChar || Caseless != o->Caseless || Negated != o->Negated) return false;
      break;
    case tkPlaceholder:
      if (Placeholder != o->Placeholder || Caseless != o->Caseless) return false;
      break;
    case tkText:
      if (Caseless != o->Caseless || Text != o->Text) return false;
      break;
    case tkScript:
    case tkBlock:
      if (Script != o->Script || Block != o->Block || Negated != o->Negated) return false;
      break;
    default:
      break;
  }
  // Sets are compared by content, so two separately allocated sets with the same characters count
  // as equal.
  if (CharSet || o->CharSet) {
    if (!CharSet || !o->CharSet || !CharSet->Equals(o->CharSet)) return false;
    if (Kind == tkCharClass || Kind == tkByteClass) {
      if (Negated != o->Negated) return false;
    }
  }
  if (ByteSet || o->ByteSet) {
    if (!ByteSet || !o->ByteSet || *ByteSet != *o->ByteSet || Negated != o->Negated) return false;
  }
  if (AnchorKind != o->AnchorKind || WordBoundaryKind != o->WordBoundaryKind || LineStartAtEnd != o->LineStartAtEnd)
    return false;
  if (BackrefGroup || o->BackrefGroup) {
    if (BackrefGroup != o->BackrefGroup || BackrefLevel != o->BackrefLevel || AnyOfName != o->AnyOfName ||
        Caseless != o->Caseless)
      return false;
  }
  if (ConditionGroup || o->ConditionGroup) {
    if (ConditionGroup != o->ConditionGroup || BackrefLevel != o->BackrefLevel || AnyOfName != o->AnyOfName ||
        IsCondition != o->IsCondition)
      return false;
  }
  if (CallGroup || o->CallGroup) {
    if (CallGroup != o->CallGroup || Atomic != o->Atomic || CallMode != o->CallMode) return false;
  }
  if (RecursionGroup || o->RecursionGroup) {
    if (RecursionGroup != o->RecursionGroup || IsCondition != o->IsCondition) return false;
  }
  return true;
}

// Both chains are walked in step, and each must have an alternative where the other has one.
// Chains that run into the same token are equal from there on, so the walk stops early. If one
// ends first they differ.
bool TPatternToken::SameChain(const TPatternToken* other) const {
  const TPatternToken* a = this;
  const TPatternToken* b = other;
  while (a && b) {
    if (!a->SameAs(b)) return false;
    if (a->Alternative || b->Alternative) {
      if (!a->Alternative || !b->Alternative || !a->Alternative->SameChain(b->Alternative)) return false;
    }
    if (a == b) return true;  // one chain compared with itself
    a = a->Next;
    b = b->Next;
  }
  return a == nullptr && b == nullptr;
}

// ------------------------------------------------------------------- excludes

bool TPatternToken::ExcludesCharVsChar(char16_t a, uint8_t modeA, bool negA, char16_t b, uint8_t modeB,
                                       bool negB) const {
  // Two negated characters leave nearly all others open to both, so they can meet: 'c' passes both
  // "not a" and "not b".
  if (negA && negB) return false;
  if (!negA && !negB) {
    if (modeA == modeB) return a != b;  // caseless characters are stored folded
    // With different modes the characters must stay apart under either folding, because one side
    // may accept variants that the other does not.
    return !SameFolded(a, b, modeA) && !SameFolded(a, b, modeB);
  }
  // one negated: it excludes only the very character the other one is
  const uint8_t negMode = negA ? modeA : modeB;
  const uint8_t posMode = negA ? modeB : modeA;
  // "Not a" and "a" exclude each other, but "not a" and "b" both accept 'b'. The negated side's
  // mode must also cover the other's: a case-sensitive "not a" and a caseless "a" would both
  // accept 'A'.
  return a == b && ModeCovers(negMode, posMode);
}

// A character token (this) against b.
bool TPatternToken::ExcludesChar(const TPatternToken* b, bool firstOnly) const {
  const char16_t ch = Ch;
  switch (b->Kind) {
    case tkChar:
      return ExcludesCharVsChar(ch, Caseless, Negated, b->Ch, b->Caseless, b->Negated);
    case tkCharClass: {
      if (Negated || !b->CharSet) return false;
      // Equality means that the class rejects the character: '5' is not in [a-z], which is not
      // negated (false == false), and '5' is in the set of [^0-9], which is (true == true).
      if (Caseless == 0) return b->CharSet->Contains(ch) == b->Negated;
      const std::u16string variants = CaseVariantsOf(ch, Caseless);
      // Any variant accepted by the class is a possible common match, so each of them has to be
      // rejected.
      for (char16_t v : variants)
        if (b->CharSet->Contains(v) != b->Negated) return false;
      return true;
    }
    case tkCategory: {
      if (Negated) return false;
      if (Caseless == 0) return ((b->Categories >> CategoryOf(ch)) & 1u) == 0;
      for (char16_t v : CaseVariantsOf(ch, Caseless))
        if ((b->Categories >> CategoryOf(v)) & 1u) return false;
      return true;
    }
    case tkScript:
      if (Negated) return false;
      return (ScriptOf(ch) != b->Script) != b->Negated;
    case tkBlock: {
      if (Negated) return false;
      char16_t first = 0, last = 0;
      const bool known = BlockRange(b->Block, first, last);
      // A block without a known range counts as containing nothing: a plain test for it excludes
      // the character, a negated one does not.
      const bool outside = !known || ch < first || ch > last;
      return outside != b->Negated;
    }
    case tkText:
      if (firstOnly || b->Text.empty()) return false;
      return ExcludesCharVsChar(ch, Caseless, Negated, b->Text[0], b->Caseless, false);
    default:
      return false;
  }
}

// True means that the two tests were shown to have no common match; false also covers every pair
// that cannot be decided. Repeat counts play no part, so a caller must itself consider that an
// optional token may match nothing. Pairs handled from one side only are swapped and asked again.
bool TPatternToken::Excludes(const TPatternToken* other, bool firstOnly) const {
  const TPatternToken* b = other;
  if (!b) return false;
  auto byteLike = [](const TPatternToken* t) {
    return t->Kind == tkPlaceholder || t->Kind == tkByte || t->Kind == tkByteClass;
  };
  if (byteLike(this) || byteLike(b) || Backward != b->Backward) return false;
  if (Kind == tkChar) return ExcludesChar(b, firstOnly);
  if (b->Kind == tkChar) return b->ExcludesChar(this, firstOnly);
  if (Kind == tkText && !firstOnly) {
    if (Text.empty()) return false;
    if (b->Kind == tkText) {
      // Two texts exclude each other only when they differ within the shorter
      // length: "ab" and "a" can both match at one place.
      if (Caseless != b->Caseless) return false;
      const size_t n = std::min(Text.size(), b->Text.size());
      return Text.compare(0, n, b->Text, 0, n) != 0;
    }
    // A temporary character token lets the text use the ExcludesChar rules: for "7x" against
    // [a-z], the '7' lies outside the class, which settles it.
    TPatternToken first;
    first.Kind = tkChar;
    first.Ch = Text[0];
    first.Caseless = Caseless;
    first.Backward = Backward;
    switch (b->Kind) {
      case tkCharClass:
      case tkCategory:
      case tkScript:
      case tkBlock:
        return first.ExcludesChar(b, false);
      default:
        return false;
    }
  }
  // The swap cannot go back and forth: this token is not a text here, and the text branch above
  // returns in every case.
  if (b->Kind == tkText && !firstOnly) return b->Excludes(this, firstOnly);
  if (Kind == tkCharClass) {
    if (Negated || b->Negated || !CharSet) return false;
    switch (b->Kind) {
      case tkCharClass: return b->CharSet && CharSet->Disjoint(b->CharSet);
      case tkCategory: return !CharSet->IntersectsCategories(b->Categories);
      case tkScript: return !CharSet->IntersectsScript(b->Script);
      case tkBlock: return !CharSet->IntersectsBlock(b->Block);
      default: return false;
    }
  }
  if (b->Kind == tkCharClass) return b->Excludes(this, firstOnly);
  if (Kind == tkCategory && b->Kind == tkCategory) return (Categories & b->Categories) == 0;
  // Only two different nonzero values prove an exclusion; with a 0 on either side the pair stays
  // undecided.
  if (Kind == tkScript && b->Kind == tkScript && !Negated && !b->Negated)
    return Script != 0 && b->Script != 0 && Script != b->Script;
  if (Kind == tkBlock && b->Kind == tkBlock && !Negated && !b->Negated)
    return Block != 0 && b->Block != 0 && Block != b->Block;
  return false;
}

// --------------------------------------------------------------- length range

namespace {

// One pending computation of the length walk: the range of one repetition
// set of a token (One), or of a token with its followers and alternatives
// (Chain). Frames live on an explicit stack, so nesting depth costs heap
// memory, not the thread's stack.
struct TLengthFrame {
  TLengthFrame(const TPatternToken* token, int depth, bool chain) : Token(token), Depth(depth), Chain(chain) {}
  const TPatternToken* Token;
  int Depth;
  bool Chain;
  // For a single token, 0 is the start and 1 means that the inner range has arrived. For a chain,
  // 0 collects the tokens, 1 picks the next one from the end, 2 receives that token's range and 3
  // the range of its alternative.
  int Stage = 0;
  std::vector<const TPatternToken*> Seq;  // Chain: the tokens along Next
  size_t I = 0;                           // Chain: tokens still to add, from the end
  int32_t SMin = 0, SMax = 0;             // Chain: range of the tokens after Seq[I-1]
  int32_t A = 0, B = 0;                   // Chain: range from Seq[I-1] on
};

// The range of every repetition of t from the range of one repetition.
void Repeated(const TPatternToken* t, int32_t& min, int32_t& max) {
  const int32_t oneMin = min, oneMax = max;
  min = SatMul(t->MinCount, oneMin);
  // Content of length 0 stays 0 however often it repeats, even without an upper limit. Otherwise
  // the bounds multiply: 2 to 5 repetitions of 3 to 4 characters give 6 to 20.
  max = oneMax <= 0 ? 0 : oneMax == kPatternUnbounded ? kPatternUnbounded : SatMul(t->MaxCount, oneMax);
}

}  // namespace

// Kept whole: one iterative walk (no recursion on hostile nesting) with a case per
// token kind.
void TPatternToken::LengthRange(int32_t& min, int32_t& max, bool withFollowers, int depth) const {
  std::vector<TLengthFrame> stack;
  stack.emplace_back(this, depth, withFollowers);
  int32_t rMin = 0, rMax = 0;  // the range the last finished frame left
  // Adding a frame can move the whole stack, which invalidates the reference f. The stage is
  // therefore stored before the call, and each call is followed directly by continue.
  auto call = [&](const TPatternToken* t, int d, bool chain) { stack.emplace_back(t, d, chain); };
  while (!stack.empty()) {
    TLengthFrame& f = stack.back();
    const TPatternToken* t = f.Token;
    if (!f.Chain) {
      if (f.Stage == 0) {
        // The result still holds the range of an earlier frame and must be cleared before this
        // token's own is worked out.
        rMin = rMax = 0;
        if (t->ZeroWidth || t->IsEmpty || t->IsFail) {
          stack.pop_back();
          continue;
        }
        // The answer is 0 to unbounded whatever one repetition matches, so the content is not
        // visited.
        if (t->MinCount == 0 && t->MaxCount == kPatternUnbounded) {
          rMax = kPatternUnbounded;
          stack.pop_back();
          continue;
        }
        if (t->SingleChar) {
          rMin = t->MinCount;
          rMax = t->MaxCount;
          stack.pop_back();
          continue;
        }
        f.Stage = 1;
        if (t->Kind == tkGroup) {
          if (t->Child) {
            call(t->Child, f.Depth, true);
            continue;
          }
        } else if (t->Kind == tkBackref) {
          const TPatternToken* target = t->BackrefGroup ? t->BackrefGroup->Token : nullptr;
          // Only steps through a backreference raise the depth; nested groups do not. At the limit
          // the minimum stays 0 and the maximum becomes unbounded.
          if (f.Depth >= kMaxBackrefDepth) {
            rMax = kPatternUnbounded;  // a group that refers to itself: no bound known
          } else if (target) {
            call(target, f.Depth + 1, false);
            continue;
          }
        } else if (t->Kind == tkText) {
          rMin = rMax = int32_t(std::min<size_t>(t->Text.size(), size_t(kPatternUnbounded)));
        }
      }
      // Reached at once by a token without inner parts, or on return from the inner frame with one
      // repetition's range in rMin and rMax. For (?:ab){3} the text leaves 2 to 2, and the group
      // turns that into 6 to 6.
      Repeated(t, rMin, rMax);
      stack.pop_back();
      continue;
    }
    switch (f.Stage) {
      case 0:
        // The tokens are added up from the end because an alternative competes with its token and
        // everything after it, so that suffix has to be known first.
        for (const TPatternToken* n = t; n; n = n->OwnedNext()) f.Seq.push_back(n);
        f.I = f.Seq.size();
        f.Stage = 1;
        continue;
      case 1:
        if (f.I == 0) {
          rMin = f.SMin;
          rMax = f.SMax;
          stack.pop_back();
          continue;
        }
        f.Stage = 2;
        call(f.Seq[f.I - 1], f.Depth, false);
        continue;
      case 2:
        // Token plus suffix: with 1 to 2 characters here and 3 to 3 after it, the range from this
        // token on is 4 to 5.
        f.A = SatAdd(rMin, f.SMin);
        f.B = SatAdd(rMax, f.SMax);
        if (f.Seq[f.I - 1]->Alternative) {
          f.Stage = 3;
          call(f.Seq[f.I - 1]->Alternative, f.Depth, true);
          continue;
        }
        break;
      default:
        // Stage 3: the alternative's range is in rMin and rMax, and the wider bounds win. For
        // ab|c, 2 to 2 merged with 1 to 1 gives 1 to 2.
        f.A = std::min(f.A, rMin);
        f.B = std::max(f.B, rMax);
        break;
    }
    // The token at I - 1 is done: it and everything after it is the suffix.
    f.SMin = f.A;
    f.SMax = f.B;
    --f.I;
    f.Stage = 1;
  }
  // The result is added to what the caller passed in, so min and max must be initialized, and
  // ranges of several chains can be summed.
  min = SatAdd(min, rMin);
  max = SatAdd(max, rMax);
}

void TPatternToken::GetLengthRange(int32_t& min, int32_t& max, bool withFollowers) const {
  LengthRange(min, max, withFollowers, 0);
}

// ------------------------------------------------------------ line-break test

bool TPatternToken::SelfCanMatchLineBreak() const {
  TPatternChar* lb = CharSetLineBreakUnicode();
  switch (Kind) {
    case tkAnyChar:
    case tkGrapheme:
    case tkLineBreak:
      return true;
    case tkByteClass: {
      bool any = false, all = true;
      // Bytes 10 to 13 are the single-byte breaks tested here. Both answers are needed: a plain
      // class needs one of them, while a negated class rules them out only if it lists all four.
      for (uint8_t b = 10; b <= 13; ++b) {
        const bool in = ByteSet && ByteSetContains(*ByteSet, b);
        any = any || in;
        all = all && in;
      }
      if (!Negated) return any || (CharSet && CharSet->Intersects(lb));
      if (!all) return true;
      return CharSet && !(CharSet->Contains(0x85) && CharSet->Contains(0x2028) && CharSet->Contains(0x2029));
    }
    case tkCharClass:
      if (!CharSet) return Negated;
      // A negated class is free of line breaks only when its set holds all of them; lacking a
      // single one, it can still match that one.
      return Negated ? !CharSet->ContainsSet(lb) : CharSet->Intersects(lb);
    case tkChar:
      // A negated character rules out at most one line break and lets the others through.
      return Negated || IsLineBreakUnit(Ch);
    case tkByte:
      return Negated || (ByteChar >= 10 && ByteChar <= 13);
    case tkText:
      return std::any_of(Text.begin(), Text.end(), IsLineBreakUnit);
    case tkCategory:
      return (Categories & UnicodeCategoryBit(ugcCc)) != 0;
    case tkScript:
      return Script == 1 ? !Negated : Negated;
    case tkBlock:
      return Negated || Block == 1 || Block == 2 || Block == 49;
    default:
      return false;
  }
}

bool TPatternToken::CanMatchLineBreak() const {
  // Groups are entered; other sub-chains (lookarounds, conditions) match no text.
  return ForEachTokenEntering(
      this, [](const TPatternToken* t) { return t->Kind == tkGroup; },
      [](const TPatternToken* t) { return t->Kind != tkGroup && !t->ZeroWidth && t->SelfCanMatchLineBreak(); });
}

// ----------------------------------------------------------- capture queries

bool TPatternToken::TakesDirection() const {
  return Kind != tkAnchor && Kind != tkSubjectEdge && Kind != tkWordBoundary && Kind != tkUnicodeBoundary;
}

bool TPatternToken::HasActions() const {
  return bool(OnMatch) || bool(OnFail) || CaptureGroup != nullptr || BalanceGroup != nullptr;
}

// A balancing token needs its capture even if onlyUsed is set. With onlyUsed, an ordinary group
// counts only after a backreference, condition or call has marked it, so the whole pattern must be
// built before asking.
bool TPatternToken::NeedsCapture(bool onlyUsed) const {
  if (BalanceGroup) return true;
  if (!CaptureGroup) return false;
  return !onlyUsed || CaptureGroup->Referenced || CaptureGroup->Called;
}

// A call makes the answer true regardless of onlyUsed, even if no token in the chain captures.
bool TPatternToken::ChainNeedsCapture(bool onlyUsed) const {
  return ForEachToken(this, [onlyUsed](const TPatternToken* t) { return t->NeedsCapture(onlyUsed) || t->CallGroup; });
}

// The group must not be null: it would equal the CallGroup of a token that calls nothing, and the
// answer would be true for almost any chain.
bool TPatternToken::ChainCallsGroup(const TPatternGroup* group) const {
  return ForEachToken(this, [group](const TPatternToken* t) { return t->CallGroup == group; });
}

}  // namespace vtq
