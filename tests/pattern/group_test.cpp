/*
 * Drives the capture bookkeeping of a group by hand, with bare offsets and no subject text behind
 * them. A capture is opened, then closed, and each step can be undone in reverse order, so the
 * tests check counts and offsets after a change and again after its undo. The same group also
 * keeps hidden and deleted captures, recursion frames and deferred records, which are tested one
 * mechanism at a time. The later tests link groups into a heap-allocated chain and cover lookup,
 * cloning, snapshots and their release with FreeList.
 */
#include <gtest/gtest.h>

#include "pattern/pattern_group.h"

namespace vtq {
namespace {

// Value-initialization zeroes the other fields, so two positions made here differ in nothing but
// the offset.
PosKVEdit At(int32_t offset) {
  PosKVEdit p{};
  p.Offset = offset;
  return p;
}

TEST(PatternGroupTest, CloseAndUndoClose) {
  TPatternGroup g(u"", 1);
  g.OpenCapture(At(2));
  EXPECT_EQ(g.GetOpenStart().Offset, 2);
  g.CloseCapture(At(5), 0, 0);
  EXPECT_EQ(g.CaptureCount, 1);
  EXPECT_EQ(g.OpenCount, 0);
  EXPECT_TRUE(g.Participated());
  EXPECT_TRUE(g.HasValue());
  EXPECT_EQ(g.GetStart().Offset, 2);
  EXPECT_EQ(g.GetStop().Offset, 5);
  EXPECT_EQ(g.Length(), 3);
  // Undoing the close turns the finished capture back into an open one: CaptureCount goes 1 to 0,
  // OpenCount 0 to 1, and the open start is still 2. With no capture left, GetStart reports offset
  // -1.
  g.UndoClose();
  EXPECT_EQ(g.CaptureCount, 0);
  EXPECT_EQ(g.OpenCount, 1);
  EXPECT_EQ(g.GetOpenStart().Offset, 2);
  EXPECT_EQ(g.GetStart().Offset, -1);
  g.MoveOpen(At(3));
  EXPECT_EQ(g.GetOpenStart().Offset, 3);
  g.UndoOpen();
  EXPECT_EQ(g.OpenCount, 0);
  EXPECT_EQ(g.GetOpenStart().Offset, -1);
}

// A capture made while matching backward is opened at its right end, here 9, and closed at its
// left end, 4. Length has to be 5 either way, not -5.
TEST(PatternGroupTest, BackwardCaptureHasTheSameLength) {
  TPatternGroup forward(u"", 1), backward(u"", 1);
  forward.OpenCapture(At(4));
  forward.CloseCapture(At(9), 0, 0);
  backward.OpenCapture(At(9));
  backward.CloseCapture(At(4), 0, 0);
  EXPECT_EQ(backward.Length(), forward.Length());
  EXPECT_TRUE(backward.Participated());
}

TEST(PatternGroupTest, UnsetCaptureDoesNotParticipate) {
  TPatternGroup g(u"", 1);
  g.OpenCapture(At(0));
  g.CloseCapture(At(1), 0, 0);
  // An unset capture is pushed like a real one and raises CaptureCount to 2, but it masks the
  // older capture: the group then has no value until DropCapture removes it.
  g.AddUnsetCapture(1, 1);
  EXPECT_EQ(g.CaptureCount, 2);
  EXPECT_FALSE(g.Participated());
  EXPECT_FALSE(g.HasValue());
  EXPECT_EQ(g.Length(), 0);
  EXPECT_EQ(g.GetText(), u"");
  g.DropCapture();
  EXPECT_TRUE(g.Participated());
}

TEST(PatternGroupTest, BalancingHidesAndTakes) {
  TPatternGroup g(u"", 1);
  g.OpenCapture(At(0));
  g.CloseCapture(At(1), 0, 0);
  g.OpenCapture(At(3));
  g.CloseCapture(At(7), 0, 0);
  g.HideCapture();
  EXPECT_TRUE(g.HasValue());  // the value seen through the hidden one is the older capture
  g.HideCapture();
  EXPECT_FALSE(g.HasValue());
  // Both captures are hidden here. One unhide leaves BalanceCount at 1, and BalanceTake then uses
  // up that last hide and moves the newest capture (3 to 7) to the deleted ones, from where
  // BalanceUndo can bring it back with the hide.
  g.UnhideCapture();
  g.BalanceTake();
  EXPECT_EQ(g.BalanceCount, 0);
  EXPECT_EQ(g.CaptureCount, 1);
  EXPECT_EQ(g.DeletedCount, 1);
  EXPECT_EQ(g.LastDeletedEnd().Offset, 7);
  g.BalanceUndo();
  EXPECT_EQ(g.CaptureCount, 2);
  EXPECT_EQ(g.BalanceCount, 1);
  EXPECT_EQ(g.GetStop().Offset, 7);
}

TEST(PatternGroupTest, FramesGuardAgainstRecursionInPlace) {
  TPatternGroup g(u"", 1);
  int32_t current = 0, next = 1;
  // PushFrame updates current and next through references: the new frame takes id 1, and next
  // moves on to 2.
  EXPECT_TRUE(g.PushFrame(nullptr, current, next, 10, 5));
  EXPECT_EQ(current, 1);
  EXPECT_EQ(next, 2);
  // The last argument is again 5, as in the frame on top, so the push is refused and current and
  // next stay untouched. With 6 in the next call the recursion has made progress and is accepted.
  EXPECT_FALSE(g.PushFrame(nullptr, current, next, 11, 5));
  EXPECT_EQ(g.RecurseCount, 1);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(next, 2);
  EXPECT_TRUE(g.PushFrame(nullptr, current, next, 12, 6));
  EXPECT_EQ(g.Recursions[1].ParentFrameId, g.Recursions[0].FrameId);
  EXPECT_EQ(g.Recursions[1].Depth, 2);

  int32_t stack = 0, frame = 0, parent = 0;
  // Returning hands back what the frame was pushed with (12), its own id (2) and its parent's id
  // (1). The frame leaves the active list but can still be restored, which RestoreFrames does
  // below.
  g.ReturnFrame(stack, frame, parent);
  EXPECT_EQ(stack, 12);
  EXPECT_EQ(frame, 2);
  EXPECT_EQ(parent, 1);
  EXPECT_EQ(g.RecurseCount, 1);
  g.RestoreFrames(2, current);
  EXPECT_EQ(g.RecurseCount, 2);
  EXPECT_EQ(current, 2);
  g.PopFrame(current);
  EXPECT_EQ(current, 1);
  g.PopFrame(current);
  EXPECT_EQ(current, 0);
  g.PopFrame(current);  // nothing left to pop
  EXPECT_EQ(g.RecurseCount, 0);
}

TEST(PatternGroupTest, PendingRecordsReplayBeforeTheNextChange) {
  TPatternGroup g(u"", 1);
  g.OpenCapture(At(1));
  g.CloseCapture(At(4), 0, 0);
  // The undo is only recorded here. The next changing call, OpenCapture, carries it out first, so
  // the capture from 1 becomes open again and the start at 6 is stacked above it, giving two open
  // starts.
  g.AddPending(TPatternGroup::pkUndoClose, 0);
  EXPECT_EQ(g.CaptureCount, 1);  // readers see the state before the deferred undo
  g.OpenCapture(At(6));
  EXPECT_EQ(g.PendingCount, 0);
  EXPECT_EQ(g.CaptureCount, 0);
  EXPECT_EQ(g.OpenCount, 2);
  EXPECT_EQ(g.OpenStarts[0].Offset, 1);
  EXPECT_EQ(g.OpenStarts[1].Offset, 6);
}

TEST(PatternGroupTest, FrameCapturesMoveAsideAndBack) {
  TPatternGroup g(u"", 1);
  g.OpenCapture(At(0));
  g.CloseCapture(At(1), 0, 0);
  g.OpenCapture(At(2));
  g.CloseCapture(At(3), 7, 1);
  g.OpenCapture(At(4));
  g.CloseCapture(At(5), 7, 1);
  // The second argument of CloseCapture tags a capture with a frame, so the two tagged 7 leave and
  // the one tagged 0 stays. Passing true keeps them among the deleted for RestoreDeleted; passing
  // false, further down, discards them for good.
  g.DropFrameCaptures(7, true);
  EXPECT_EQ(g.CaptureCount, 1);
  EXPECT_EQ(g.DeletedCount, 2);
  g.RestoreDeleted(7);
  EXPECT_EQ(g.CaptureCount, 3);
  EXPECT_EQ(g.GetStop().Offset, 5);  // the original order comes back
  EXPECT_EQ(g.Captures[1].Stop.Offset, 3);
  g.DropFrameCaptures(7, false);
  EXPECT_EQ(g.CaptureCount, 1);
  EXPECT_EQ(g.DeletedCount, 0);
}

TEST(PatternGroupTest, ArraysGrowByDoubling) {
  TPatternGroup g(u"", 1);
  for (int i = 0; i < 3000; ++i) {
    g.OpenCapture(At(i));
    g.CloseCapture(At(i + 1), 0, i % 3);
  }
  EXPECT_EQ(g.CaptureCount, 3000);
  EXPECT_EQ(g.Captures.size(), 4096u);  // 16 doubled eight times
  // The result counts back from the newest capture, starting at 1. The last one, i = 2999, has
  // level 2999 % 3 = 2, the one before it level 1; a level that was never stored gives -1.
  EXPECT_EQ(g.CaptureIndexOfLevel(2), 1);
  EXPECT_EQ(g.CaptureIndexOfLevel(1), 2);
  EXPECT_EQ(g.CaptureIndexOfLevel(5), -1);
}

TEST(PatternGroupTest, ChainLookups) {
  auto* g0 = new TPatternGroup(u"", 0);
  g0->Append(new TPatternGroup(u"Word", 1));
  g0->Append(new TPatternGroup(u"word", 2));
  g0->Append(new TPatternGroup(u"Word", 3));
  EXPECT_EQ(g0->FindByName(u"word")->Number, 2);
  EXPECT_EQ(g0->FindByName(u"WORD"), nullptr);
  EXPECT_EQ(g0->FindByNumber(3)->Name, u"Word");
  EXPECT_EQ(g0->FindByNumber(9), nullptr);

  // The clone is a chain of its own, with its same-name links leading inside the copy, so both
  // chains are freed separately at the end.
  TPatternGroup* copy = g0->CloneList();
  TPatternGroup* first = copy->FindByName(u"Word");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Number, 1);
  ASSERT_NE(first->NextSameName, nullptr);
  EXPECT_EQ(first->NextSameName->Number, 3);
  EXPECT_EQ(g0->Corresponding(g0->FindByNumber(2), copy), copy->FindByNumber(2));
  EXPECT_EQ(g0->Corresponding(first, copy), nullptr);  // not a group of this chain

  // the first participating group of a name
  first->NextSameName->OpenCapture(At(0));
  first->NextSameName->CloseCapture(At(2), 0, 0);
  EXPECT_EQ(first->FirstWithValue(), first->NextSameName);
  copy->FreeList();
  g0->FreeList();
}

TEST(PatternGroupTest, SnapshotsSaveAndRestore) {
  auto* g0 = new TPatternGroup(u"", 0);
  g0->Append(new TPatternGroup(u"n", 1));
  g0->OpenCapture(At(0));
  g0->CloseCapture(At(4), 0, 0);
  TPatternGroupSaved* saved = g0->SaveGroups();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Start, 0);
  EXPECT_EQ(saved->Stop, 4);
  ASSERT_NE(saved->Next, nullptr);
  EXPECT_EQ(saved->Next->Start, -1);
  EXPECT_EQ(saved->Next->Name, u"n");

  g0->Next->OpenCapture(At(1));
  g0->Next->CloseCapture(At(3), 0, 0);
  // UpdateSaved refreshes the existing snapshot in place, whereas SaveHistory builds a new chain
  // holding the bounds of all captures of a group, not just the latest.
  g0->UpdateSaved(saved);
  EXPECT_EQ(saved->Next->Start, 1);
  EXPECT_EQ(saved->Next->Length(), 2);

  g0->Next->OpenCapture(At(5));
  g0->Next->CloseCapture(At(6), 0, 0);
  TPatternGroupSavedHistory* history = g0->SaveHistory();
  auto* h1 = static_cast<TPatternGroupSavedHistory*>(history->Next);
  EXPECT_EQ(h1->Count, 2);
  EXPECT_EQ(h1->Starts, (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(h1->Stops, (std::vector<int32_t>{3, 6}));
  history->FreeList();

  saved->Next->Start = -1;
  saved->Next->Stop = -1;
  g0->RestoreSaved(nullptr, saved);  // without a subject only the reset happens
  EXPECT_EQ(g0->CaptureCount, 0);
  EXPECT_EQ(g0->Next->CaptureCount, 0);
  saved->FreeList();
  g0->FreeList();
}

TEST(PatternGroupTest, ResetClearsEveryCount) {
  TPatternGroup g(u"", 1);
  g.OpenCapture(At(0));
  g.OpenCapture(At(1));
  g.CloseCapture(At(2), 0, 0);
  g.HideCapture();
  g.AddPending(TPatternGroup::pkUnhide, 0);
  int32_t current = 0, next = 1;
  g.PushFrame(nullptr, current, next, 0, 0);
  g.Reset(nullptr);
  // One sum stands for all counts: it is zero when each of them is, given that none goes negative.
  EXPECT_EQ(g.OpenCount + g.CaptureCount + g.BalanceCount + g.DeletedCount + g.RecurseCount + g.ReturnedCount +
                g.PendingCount,
            0);
}

}  // namespace
}  // namespace vtq
