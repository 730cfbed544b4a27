#include "pattern/match_program.h"

#include <algorithm>

#include "pattern/single_unit_test.h"

namespace vtq {

namespace {

// Tokens that take one character (or one literal) per repetition, always
// the same number of characters at a position: a repetition never gives
// back part of itself.
bool FixedConsumingKind(TPatternTokenKind k) {
  switch (k) {
    case tkAnyChar: case tkChar: case tkByte: case tkByteClass: case tkCharClass: case tkText:
    case tkCategory: case tkScript: case tkBlock:
      return true;
    default:
      return false;
  }
}

bool ZeroWidthKind(TPatternTokenKind k) {
  return k == tkAnchor || k == tkWordBoundary || k == tkUnicodeBoundary || k == tkSubjectEdge;
}

constexpr int32_t kWideEnough = 1 << 20;

int32_t Times(int32_t width, int32_t count) {
  return int32_t(std::min<int64_t>(int64_t(width) * std::max(count, 0), kWideEnough));
}

// Taken once, with nothing run around it.
bool PlainOnce(const TPatternToken* t) {
  return t->MinCount == 1 && t->MaxCount == 1 && !t->HasActions() && !t->OpensCapture && !t->IsCondition &&
         t->Alternative == nullptr && t->Data == nullptr && !t->UnsetWhenSkipped;
}

}  // namespace

const TPatternToken* LookaroundUnitTest(const TPatternToken* t) {
  if (!t->ZeroWidth || !PlainOnce(t) || t->IsAnchor) return nullptr;
  // (A positive lookahead folded into its test is left to the backtracker,
  // whose runs pass over the starts inside a word that runs to the same
  // failure: "\w+(?=[,.])" ran 2.2 times slower on the automaton.)
  if (t->Kind != tkGroup) return t->Backward && !t->Negative && IsSingleUnitKind(t->Kind) ? t : nullptr;
  const TPatternToken* c = t->Child;
  if (c == nullptr || t->LookbehindMax > 0 || t->KeepsInnerCaptures || c->Parent != t || c->Next != nullptr ||
      c->Child != nullptr || c->ZeroWidth || c->Negative || c->IsAnchor || !PlainOnce(c) || !IsSingleUnitKind(c->Kind) ||
      c->Backward != t->Backward)
    return nullptr;
  return c;
}

int32_t LookaroundFixedWidth(const TPatternToken* t) {
  if (LookaroundUnitTest(t) != nullptr) return 1;
  if (t->Kind != tkGroup || !t->ZeroWidth || !PlainOnce(t) || t->IsAnchor || t->LookbehindMax > 0 ||
      t->KeepsInnerCaptures || t->Child == nullptr)
    return 0;
  int32_t width = 0;
  for (const TPatternToken* c = t->Child; c != nullptr; c = c->Next) {
    // Each token of the body tests a fixed number of characters, one at a
    // time, in the body's direction, with nothing run around it.
    if (c->NextNotOwned || c->Alternative != nullptr || c->Child != nullptr || c->ZeroWidth || c->Negative ||
        c->IsAnchor || c->Backward != t->Backward || c->MinCount < 1 || c->MaxCount != c->MinCount ||
        c->HasActions() || c->OpensCapture || c->CaptureGroup != nullptr || c->IsCondition || c->Data != nullptr ||
        c->UnsetWhenSkipped || c->IsFail || c->IsEmpty)
      return 0;
    int32_t each = 1;
    if (c->Kind == tkText) {
      each = int32_t(c->Text.size());
      if (each < 1) return 0;
    } else if (!IsSingleUnitKind(c->Kind)) {
      return 0;
    }
    width += each * c->MinCount;
    if (width > kMaxLookaroundWidth) return 0;
    if (c->Next == nullptr && c->Parent != t) return 0;
  }
  return width;
}

namespace {

// Whether the tests a match's start is put to after the match was found
// (the lookbehinds that began the pattern, a word boundary before its first
// character) are lookarounds of fixed runs of character tests, at least one,
// and other zero-width tests (or those tests alone, with anyTests): read at
// the start before the rest, they rule out the same starts.
bool PostMatchTestsTheStart(const TPattern& pattern, bool anyTests) {
  bool look = false;
  for (const TPatternToken* t = pattern.PostMatch; t != nullptr; t = t->NextNotOwned ? nullptr : t->Next) {
    if (t->NextNotOwned || t->Alternative != nullptr || (t->Child != nullptr && LookaroundFixedWidth(t) == 0))
      return false;
    if (LookaroundFixedWidth(t) != 0) {
      look = true;
    } else if (!ZeroWidthKind(t->Kind) || t->MinCount < 1 || t->HasActions() || t->IsCondition) {
      return false;
    }
  }
  return look || anyTests;
}

}  // namespace

std::unique_ptr<TMatchProgram> TMatchProgram::Build(const TPattern& pattern, bool possessiveTests, bool backrefs,
                                                   bool startTests) {
  if (pattern.Start == nullptr || pattern.LongestMatch || pattern.ShortestMatch ||
      (pattern.PostMatch != nullptr && !PostMatchTestsTheStart(pattern, startTests)) || !pattern.SharedGroups.empty())
    return nullptr;
  for (const TPatternGroup* g = pattern.Groups; g != nullptr; g = g->Next)
    if (g->Called) return nullptr;
  auto p = std::make_unique<TMatchProgram>();
  p->ResetInner = pattern.ResetInnerCaptures;
  p->PossessiveTests = possessiveTests;
  p->Backrefs = backrefs;
  const int32_t match = p->Emit(moMatch, nullptr, -1);
  int32_t width = 0;
  p->Entry = p->Chain(pattern.Start, match, 0, width);
  if (p->Failed || p->Entry < 0) return nullptr;
  std::vector<TPatternToken*> tests;
  for (TPatternToken* t = pattern.PostMatch; t != nullptr; t = t->Next) tests.push_back(t);
  for (auto it = tests.rbegin(); it != tests.rend() && !p->Failed; ++it)
    p->Entry = p->Emit(LookaroundFixedWidth(*it) != 0 ? moLook : moAssert, *it, p->Entry);
  if (p->Failed) return nullptr;
  return p;
}

int32_t TMatchProgram::Emit(TMatchOp op, TPatternToken* token, int32_t out, int32_t out2) {
  if (int32_t(Code.size()) >= kMaxInstructions) {
    Failed = true;
    return 0;
  }
  Code.push_back(TMatchInstr{op, token, out, out2});
  return int32_t(Code.size()) - 1;
}

// Each alternative from first on is a straight run of tokens up to the next
// token that starts alternatives of its own (whose list then ends the run)
// or to the chain's end; the backtracker tries them in their order.
int32_t TMatchProgram::Chain(TPatternToken* first, int32_t cont, int depth, int32_t& minWidth) {
  if (depth > kMaxDepth) Failed = true;
  std::vector<int32_t> branches;
  std::vector<TPatternToken*> run;
  minWidth = kWideEnough;
  for (TPatternToken* a = first; a != nullptr && !Failed; a = a->Alternative) {
    run.clear();
    int32_t tail = cont, width = 0;
    for (TPatternToken* t = a; t != nullptr; t = t->Next) {
      if (t != a && t->Alternative != nullptr) {
        tail = Chain(t, cont, depth + 1, width);
        break;
      }
      run.push_back(t);
      if (t->NextNotOwned && t->Next != nullptr) {
        Failed = true;
        break;
      }
    }
    int32_t pc = tail;
    for (auto it = run.rbegin(); it != run.rend() && !Failed; ++it) {
      int32_t w = 0;
      pc = Token(*it, pc, depth, w);
      width = std::min(width + w, kWideEnough);
    }
    branches.push_back(pc);
    minWidth = std::min(minWidth, width);
  }
  if (Failed) return -1;
  int32_t pc = branches.back();
  for (size_t i = branches.size() - 1; i-- > 0 && !Failed;) pc = Emit(moSplit, nullptr, branches[i], pc);
  return Failed ? -1 : pc;
}

// One token as the backtracker's token step takes it, in the order of its
// rules: no repetition at all, a capture opened on its own, a group, the
// capture a token opens before its repetitions, a failure, an empty token,
// a zero-width test, repetitions of a character test.
int32_t TMatchProgram::Token(TPatternToken* t, int32_t cont, int depth, int32_t& minWidth) {
  minWidth = 0;
  if (t->MaxCount == 0) return cont;
  // A backreference taken a fixed number of times (a few at most) is that
  // many comparisons with the same capture, one after the other: the
  // repetition has no choice to give back, possessive or not.
  if (Backrefs && t->Kind == tkBackref && !t->OnMatch && !t->OnFail && t->MinCount == t->MaxCount &&
      t->MinCount >= 1 && t->MinCount <= kMaxBackrefCopies && !t->HasActions() && !t->OpensCapture &&
      !t->IsCondition && t->Alternative == nullptr && t->Data == nullptr && !t->UnsetWhenSkipped &&
      t->CaptureGroup == nullptr && !t->Backward && !t->ZeroWidth && !t->Negative && !t->Atomic && !t->Lazy &&
      t->BackrefLevel == 0 && t->BackrefGroup != nullptr) {
    // (It may match the empty text: minWidth stays 0.)
    HasBackrefs = true;
    int32_t pc = cont;
    for (int32_t i = 0; i < t->MinCount; ++i) pc = Emit(moBackref, t, pc);
    return pc;
  }
  if (t->OnMatch || t->OnFail || t->BalanceGroup != nullptr || t->IsCondition || t->Kind == tkGroupCondition ||
      t->Kind == tkRecursionCondition || t->Kind == tkCall || t->Kind == tkBackref || t->Kind == tkPlaceholder) {
    Failed = true;
    return -1;
  }
  if (LookaroundFixedWidth(t) != 0) return Emit(moLook, t, cont);
  if (t->OpensCapture) {
    if (t->CaptureGroup == nullptr) {
      Failed = true;
      return -1;
    }
    return Emit(moOpen, t, cont);
  }
  if (t->Kind == tkGroup) return Group(t, cont, depth, minWidth);
  const bool captures = t->CaptureGroup != nullptr;
  if (ZeroWidthKind(t->Kind)) {
    if (captures) {
      Failed = true;
      return -1;
    }
    // A zero-width test repeated holds as often as once; an optional one
    // is passed either way.
    return t->MinCount == 0 ? cont : Emit(moAssert, t, cont);
  }
  // (A lookahead folded into the token it tests, or a repetition that gives
  // nothing back.)
  // (A repetition the optimizer made possessive gives back nothing the
  // pattern could use: the automaton's program follows it as the greedy one
  // it was.)
  const bool possessive = t->Possessive && !(PossessiveTests && t->MadePossessive);
  if (PossessiveTests && possessive && !t->ZeroWidth && !t->Negative && !t->Atomic && !t->Lazy && !captures &&
      IsSingleUnitKind(t->Kind) && !t->Backward)
    return Possessive(t, cont, minWidth);
  if (t->ZeroWidth || t->Negative || t->Atomic || (possessive && t->Lazy)) {
    Failed = true;
    return -1;
  }
  if (t->IsFail) return Emit(moFail, t, -1);
  if (t->IsEmpty) return captures ? Emit(moOpen, t, Emit(moClose, t, cont)) : cont;
  if (!FixedConsumingKind(t->Kind) || t->Backward) {
    Failed = true;
    return -1;
  }
  return Repeated(t, cont, minWidth);
}

// Repetitions of a character test: the mandatory ones, then the optional
// ones (greedy: one more first; lazy: one fewer first). A token that
// captures opens its group before the repetitions and closes it after them
// when it took at least one.
int32_t TMatchProgram::Repeated(TPatternToken* t, int32_t cont, int32_t& minWidth) {
  const int32_t min = std::max(t->MinCount, 0), max = t->MaxCount;
  const bool captures = t->CaptureGroup != nullptr;
  if (t->Possessive && !(PossessiveTests && t->MadePossessive)) {
    // The repetitions the backtracker takes without leaving a way back.
    minWidth = Times(1, min);
    const int32_t pc = Emit(moConsumeMax, t, captures ? Emit(moClose, t, cont) : cont, Skipped(t, cont));
    return captures ? Emit(moOpen, t, pc) : pc;
  }
  if (min > kMaxInstructions || (max != kPatternUnbounded && max - min > kMaxInstructions)) {
    Failed = true;
    return -1;
  }
  const int32_t closed = captures ? Emit(moClose, t, cont) : cont;
  auto choice = [&](int32_t more, int32_t stop) {
    return t->Lazy ? Emit(moSplit, t, stop, more) : Emit(moSplit, t, more, stop);
  };
  int32_t pc = closed;
  if (max == kPatternUnbounded) {
    const int32_t loop = t->Lazy ? Emit(moSplit, t, closed, -1) : Emit(moSplit, t, -1, closed);
    const int32_t body = Emit(moConsume, t, loop);
    if (Failed) return -1;
    (t->Lazy ? Code[size_t(loop)].Out2 : Code[size_t(loop)].Out) = body;
    pc = loop;
    if (min == 0) pc = choice(Emit(moConsume, t, loop), Skipped(t, cont));
  } else {
    for (int32_t i = max - 1; i >= min && !Failed; --i)
      pc = choice(Emit(moConsume, t, pc), i == 0 ? Skipped(t, cont) : closed);
  }
  for (int32_t i = 0; i < min && !Failed; ++i) pc = Emit(moConsume, t, pc);
  minWidth = Times(1, min);
  if (captures) pc = Emit(moOpen, t, pc);
  return Failed ? -1 : pc;
}

// A possessive repetition of a single-unit token: the mandatory ones, then
// one more while there is one to take; before the maximum it goes on only
// where the next unit is not one.
int32_t TMatchProgram::Possessive(TPatternToken* t, int32_t cont, int32_t& minWidth) {
  const int32_t min = std::max(t->MinCount, 0), max = t->MaxCount;
  if (min > kMaxInstructions || (max != kPatternUnbounded && max - min > kMaxInstructions)) {
    Failed = true;
    return -1;
  }
  const int32_t out = Emit(moNotNext, t, cont);
  int32_t pc = cont;
  if (max == kPatternUnbounded) {
    const int32_t loop = Emit(moSplit, t, -1, out);
    const int32_t body = Emit(moConsume, t, loop);
    if (Failed) return -1;
    Code[size_t(loop)].Out = body;
    pc = loop;
  } else {
    for (int32_t i = max - 1; i >= min && !Failed; --i) pc = Emit(moSplit, t, Emit(moConsume, t, pc), out);
  }
  for (int32_t i = 0; i < min && !Failed; ++i) pc = Emit(moConsume, t, pc);
  minWidth = Times(1, min);
  return Failed ? -1 : pc;
}

// A group repeated as the backtracker repeats it: each iteration opens the
// group's capture (and, where the flavor resets them, unsets the captures
// inside from the second iteration on); the end of an iteration before the
// minimum closes it and enters the next; after the minimum it closes it,
// then a greedy group tries one more iteration before going on, a lazy one
// goes on before it tries one more; at the maximum it closes and goes on.
int32_t TMatchProgram::Group(TPatternToken* t, int32_t cont, int depth, int32_t& minWidth) {
  // (Iterations that keep their inner captures when matching backtracks past
  // them: the log of the path cannot hold captures of a way given up.)
  if (t->ZeroWidth || t->Negative || t->LookbehindMax > 0 || t->Backward || (t->Possessive && t->Lazy) ||
      t->KeepsInnerCaptures) {
    Failed = true;
    return -1;
  }
  if (!t->Possessive) return GroupRepeated(t, cont, depth, minWidth);
  // A possessive repetition keeps the first way through all of its
  // iterations, the choice of none included.
  const int32_t end = Emit(moAtomicEnd, t, -1);
  const int32_t whole = GroupRepeated(t, end, depth, minWidth);
  return Failed ? -1 : Emit(moAtomic, t, cont, whole);
}

int32_t TMatchProgram::GroupRepeated(TPatternToken* t, int32_t cont, int depth, int32_t& minWidth) {
  const int32_t min = std::max(t->MinCount, 0), max = t->MaxCount;
  const bool variable = max != min;
  if (min > kMaxInstructions || (max != kPatternUnbounded && max > kMaxInstructions) ||
      (variable && t->Child == nullptr)) {
    Failed = true;
    return -1;
  }
  const bool captures = t->CaptureGroup != nullptr;
  auto close = [&](int32_t out) { return captures ? Emit(moClose, t, out) : out; };
  auto enter = [&](int32_t r, int32_t body) {
    if (ResetInner && r > 0 && t->Child != nullptr) body = Emit(moUnset, t, body);
    return captures ? Emit(moOpen, t, body) : body;
  };
  int32_t bodyWidth = 0;
  auto body = [&](int32_t out) {
    if (t->Child == nullptr) return out;
    // An atomic group keeps the first way through each iteration.
    const int32_t end = t->Atomic ? Emit(moAtomicEnd, t, -1) : out;
    int32_t pc = Chain(t->Child, end, depth + 1, bodyWidth);
    // An iteration that may be empty: the backtracker ends or fails the
    // repetition there by where the iteration began.
    if (variable && bodyWidth == 0) Failed = true;
    if (t->Atomic && !Failed) pc = Emit(moAtomic, t, out, pc);
    return pc;
  };
  int32_t first;  // the body of the first iteration
  if (max == kPatternUnbounded) {
    // The iterations from max(min, 1) on share one body.
    int32_t loop, shared;
    if (t->Lazy) {
      loop = Emit(moSplit, t, cont, -1);
      shared = body(close(loop));
      if (Failed) return -1;
      Code[size_t(loop)].Out2 = enter(1, shared);
    } else {
      loop = Emit(moSplit, t, -1, cont);
      shared = body(close(loop));
      if (Failed) return -1;
      Code[size_t(loop)].Out = enter(1, shared);
    }
    first = shared;
    for (int32_t k = min - 1; k >= 1 && !Failed; --k) first = body(close(enter(k, first)));
  } else {
    int32_t end = close(cont);  // after the last iteration
    for (int32_t r = max - 1; r >= 1 && !Failed; --r) {
      const int32_t next = enter(r, body(end));
      if (r < min)
        end = close(next);
      else if (t->Lazy)
        end = close(Emit(moSplit, t, cont, next));
      else
        end = close(Emit(moSplit, t, next, cont));
    }
    first = body(end);
  }
  if (Failed) return -1;
  minWidth = Times(bodyWidth, min);
  const int32_t entry = enter(0, first);
  if (min > 0) return entry;
  const int32_t skipped = Skipped(t, cont);
  return t->Lazy ? Emit(moSplit, t, skipped, entry) : Emit(moSplit, t, entry, skipped);
}

int32_t TMatchProgram::Skipped(TPatternToken* t, int32_t cont) {
  return t->UnsetWhenSkipped && t->CaptureGroup != nullptr ? Emit(moUnsetSkipped, t, cont) : cont;
}

bool TBoundedMatch::Reset(int32_t base, int32_t unit, int64_t positions) {
  const int64_t instructions = std::max<int64_t>(int64_t(Program->Code.size()), 1);
  if (positions < 1 || positions > kMaxBits / instructions) return false;
  // The bits set so far, by the instruction count they were set with.
  const size_t used = std::min(Bits.size(), size_t((int64_t(Touched) * Instructions + 63) / 64));
  std::fill(Bits.begin(), Bits.begin() + used, 0);
  Base = base;
  Unit = std::max(unit, 1);
  Shift = -1;
  for (int32_t s = 0; s < 31; ++s)
    if ((int32_t(1) << s) == Unit) Shift = s;
  Width = int32_t(positions);
  Instructions = int32_t(instructions);
  const size_t words = size_t((int64_t(Width) * instructions + 63) / 64);
  if (Bits.size() < words) Bits.resize(words, 0);
  Touched = 0;
  return true;
}

}  // namespace vtq
