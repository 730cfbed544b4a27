// The matcher's backtrack stack: pushes under the stack limit, the step limit,
// the pop loop and the operations that cut the stack back for lookarounds,
// atomic groups and possessive repetitions, and the capture operations that
// record their undo on the stack.
#include <algorithm>
#include <cstdlib>

#include "pattern/pattern_matcher.h"

namespace vtq {

bool TPatternMatcher::GrowStack() {
  if (StackTop < StackCapacity) return true;
  if (StackCapacity >= kBacktrackStackMax) {
    Status = pmsCatastrophicBacktracking;
    return false;
  }
  // Most runs need a handful of entries: the stack starts small and doubles,
  // so that a deep stack is not copied once per step either.
  StackCapacity = std::min(std::max(kBacktrackStackFirst, StackCapacity * 2), kBacktrackStackMax);
  // Room only: an entry above StackTop is written before it is read, so the
  // pages of a deep stack are touched as pushes reach them.
  Stack.Reserve(size_t(StackCapacity));
  return true;
}

void TPatternMatcher::PushEntry(uint8_t kind, TPatternToken* token, const PosKVEdit& pos,
                                int32_t count, bool counted) {
  if (!GrowStack()) return;
  TBackTrackInfo& e = Stack[StackTop++];
  e.Kind = kind;
  e.Token = token;
  e.Position = pos;
  e.Count = count;
  if (counted) CountBacktrack();
}

void TPatternMatcher::PushAlternative() {
  if (Token->IsCondition) return;
  PushEntry(bkAlternative, Token->Alternative, Position, 0, true);
}

void TPatternMatcher::PushUndo(TPatternToken* token, uint8_t kind) {
  PushEntry(kind, token, Position, 0, false);
}

void TPatternMatcher::PushRepeat() { PushEntry(bkRepeat, Token, TestPos, Repeat, true); }

void TPatternMatcher::PushRepeatBack() {
  PosKVEdit p = TestPos;
  if (SpanUnits != nullptr)
    p.Offset += Token->Backward ? 2 : -2;  // one unit of the string in place
  else if (Token->Backward)
    ReadNext(p);
  else
    ReadPrev(p);
  PushEntry(bkRepeat, Token, p, Repeat - 1, true);
}

void TPatternMatcher::PushSavedState() {
  PushEntry(bkEnterGroup, SavedState.Token, SavedState.Position, SavedState.Repeat, true);
}

void TPatternMatcher::FlushSavedState() {
  if (!SavedStatePending) return;
  SavedStatePending = false;
  PushSavedState();
}

void TPatternMatcher::PushGroupEntry() { PushEntry(bkGroupEntry, Token, Position, Repeat, true); }

void TPatternMatcher::PushLookbehindStep(int32_t count) {
  PushEntry(bkLookbehindStep, Token, Position, count, true);
}

void TPatternMatcher::ReplayUndo(const TBackTrackInfo& e) {
  switch (e.Kind) {
    case bkUndoOpen: {
      TPatternGroup* g = e.Token->CaptureGroup;
      g->UndoOpen();
      if (g->Called) --CallDepth;
      break;
    }
    case bkUndoClose: {
      TPatternGroup* g = e.Token->CaptureGroup;
      g->UndoClose();
      if (g->Called) ++CallDepth;
      break;
    }
    case bkUnhide: e.Token->BalanceGroup->UnhideCapture(); break;
    case bkUndoBalance: e.Token->BalanceGroup->BalanceUndo(); break;
    case bkUndoUnset:
      if (e.Token != nullptr)
        e.Token->CaptureGroup->DropCapture();
      else if (Pattern->Groups->Next != nullptr)
        Pattern->Groups->Next->DropCaptureAll();
      break;
    case bkRestoreFrameCaptures:
      if (Pattern->Groups->Next != nullptr) Pattern->Groups->Next->RestoreDeletedAll(e.Count);
      break;
    case bkRestoreFrames: e.Token->CallGroup->RestoreFrames(e.Count, FrameId); break;
    default: break;
  }
}

void TPatternMatcher::ForgetReturnedFrame(const TBackTrackInfo& e) {
  if (e.Token != nullptr && e.Token->CallGroup != nullptr) e.Token->CallGroup->DropReturned();
}

void TPatternMatcher::Backtrack() {
  FlushSavedState();
  while (StackTop > 0 && Status == pmsNone) {
    TBackTrackInfo& e = Stack[StackTop - 1];
    if (e.Kind >= bkUndoOpen) {
      TBackTrackInfo copy = e;
      --StackTop;
      ReplayUndo(copy);
      continue;
    }
    // (The places a greedy repetition gives back where the token after it
    // fails at once are passed over first.)
    if (e.Kind == bkRepeat && GiveBackRefused(e)) continue;
    State = e.Kind;
    Token = e.Token;
    Position = e.Position;
    Repeat = e.Count;
    if (e.Kind == bkRepeat && !Token->Lazy && Token->SingleChar && Token->MinCount < Repeat) {
      // One entry stands for every shorter length of a greedy repetition:
      // rewrite it in place to one character less.
      if (SpanUnits != nullptr)
        e.Position.Offset += Token->Backward ? 2 : -2;
      else if (Token->Backward)
        ReadNext(e.Position);
      else
        ReadPrev(e.Position);
      --e.Count;
    } else {
      --StackTop;
    }
    CountBacktrack();
    return;
  }
  Token = nullptr;
}

void TPatternMatcher::UndoDown(int32_t index) {
  while (StackTop > index && StackTop > 0) {
    TBackTrackInfo e = Stack[--StackTop];
    if (e.Kind == bkRestoreFrames)
      ForgetReturnedFrame(e);
    else if (e.Kind >= bkUndoOpen)
      ReplayUndo(e);
  }
}

// The captures a negative lookaround's body made stay as they are: the
// engines that defer (Java) change a group's value only when it captures
// again, and give the old value back when that capture is backtracked, which
// is what the capture stacks do without an undo record. Only the other
// records wait in the groups' pending lists.
void TPatternMatcher::DeferUndo(int32_t index) {
  TPatternGroup* group1 = Pattern->Groups->Next;
  while (StackTop > index && StackTop > 0) {
    TBackTrackInfo e = Stack[--StackTop];
    switch (e.Kind) {
      case bkUndoOpen:
      case bkUndoClose: break;
      case bkUnhide:
      case bkUndoBalance: e.Token->BalanceGroup->AddPending(e.Kind, 0); break;
      case bkRestoreFrameCaptures:
        if (group1 != nullptr) group1->AddPendingAll(e.Kind, e.Count);
        break;
      case bkRestoreFrames: ForgetReturnedFrame(e); break;
      default: break;
    }
  }
}

void TPatternMatcher::CompactStack(int32_t index) {
  if (index < 0) index = 0;
  int32_t to = index;
  for (int32_t i = index; i < StackTop; ++i) {
    const TBackTrackInfo& e = Stack[i];
    if (e.Kind >= bkUndoOpen && e.Kind <= bkRestoreFrameCaptures) {
      if (to != i) Stack[to] = e;
      ++to;
    } else if (e.Kind == bkRestoreFrames) {
      ForgetReturnedFrame(e);
    }
  }
  StackTop = std::min(StackTop, to);
}

void TPatternMatcher::ForgetCaptureUndo(int32_t index) {
  if (index < 0) index = 0;
  int32_t to = index;
  for (int32_t i = index; i < StackTop; ++i) {
    const TBackTrackInfo& e = Stack[i];
    if (e.Kind == bkUndoOpen || e.Kind == bkUndoClose) continue;
    if (to != i) Stack[to] = e;
    ++to;
  }
  StackTop = std::min(StackTop, to);
}

// The body of an atomic group, a possessive repetition or a positive
// lookaround has matched: its resumption points go, but the undo records of
// the captures it made stay on the stack, whatever the pattern's stack
// switches say. Deferring them into the groups' pending lists instead would
// replay them at the group's next access, over the very captures the body
// just made (a later iteration would wipe an earlier one); kept here, they
// run only when matching backtracks past the construct.
//
// The alternative that follows the construct stays where trying the token put
// it, below the entry; a second entry for it here would try it twice for
// every alternative before, which doubles the work per alternative (a
// lookbehind of many lengths that matching may enter again took exponential
// time).
void TPatternMatcher::DropInner(int32_t index) { CompactStack(index); }

// An iteration of a group that keeps its inner captures has ended (its entry
// is at index): the undo records of the captures made inside it go, so that
// backtracking past the iteration leaves them. The group's own open stays
// undoable. An iteration that matching could still resume inside keeps
// everything (the records below such a point must stay in order); the entry
// of a group inside that repeats a fixed count only fails on through.
void TPatternMatcher::KeepIterationCaptures(int32_t index) {
  const TPatternToken* own = Stack[index].Token;
  for (int32_t i = index + 1; i < StackTop; ++i) {
    const TBackTrackInfo& e = Stack[i];
    if (e.Kind < bkUndoOpen && !(e.Kind == bkGroupEntry && e.Token->MinCount == e.Token->MaxCount &&
                                 e.Token->MinCount > 0 && !e.Token->Negative && !e.Token->Lazy))
      return;
  }
  int32_t to = index + 1;
  for (int32_t i = index + 1; i < StackTop; ++i) {
    const TBackTrackInfo& e = Stack[i];
    if ((e.Kind == bkUndoOpen || e.Kind == bkUndoClose || e.Kind == bkUndoUnset) && e.Token != own &&
        e.Token != nullptr)
      continue;
    if (to != i) Stack[to] = e;
    ++to;
  }
  StackTop = to;
}

void TPatternMatcher::CompactPossessive() {
  for (int32_t i = StackTop - 1; i >= 0; --i) {
    const TBackTrackInfo& e = Stack[i];
    if (e.Kind == bkGroupEntry && e.Token == Token && e.Count == 0) {
      DropInner(i);
      return;
    }
  }
}

void TPatternMatcher::OpenTokenCapture(TPatternToken* token, const PosKVEdit& pos) {
  TPatternGroup* g = token->CaptureGroup;
  g->OpenCapture(pos);
  PushUndo(token, bkUndoOpen);
  if (g->Called) ++CallDepth;
}

void TPatternMatcher::CloseTokenCapture(TPatternToken* token, const PosKVEdit& pos) {
  TPatternGroup* g = token->CaptureGroup;
  g->CloseCapture(pos, FrameId, CallDepth);
  PushUndo(token, bkUndoClose);
  if (g->Called) --CallDepth;
}

void TPatternMatcher::HideBalanced(TPatternToken* token) {
  token->BalanceGroup->HideCapture();
  PushUndo(token, bkUnhide);
}

void TPatternMatcher::CloseBalancing(TPatternToken* token) {
  TPatternGroup* b = token->BalanceGroup;
  b->BalanceTake();
  PushUndo(token, bkUndoBalance);
  if (token->CaptureGroup != nullptr) CloseTokenCapture(token, b->LastDeletedEnd());
}

void TPatternMatcher::UnsetInnerCaptures(TPatternToken* first) {
  ForEachToken(first, [&](TPatternToken* t) {
    if (t->CaptureGroup != nullptr && t->CaptureGroup->Participated()) {
      t->CaptureGroup->AddUnsetCapture(FrameId, CallDepth);
      PushUndo(t, bkUndoUnset);
    }
    return false;
  });
}

}  // namespace vtq
