// Shared targets: the single target in every order (written straight,
// appended at once, kept for the end), the texts around the parts, match
// places moved, abort and failed backups at the end; combined targets shared
// by exact path, their part orders, abandoned writers cut back.
#include "filesearch/engine/brontavel_shared_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vtq {
namespace {

// Records what reaches the file system; backups of the paths in FailBackup
// fail, commits of the paths in FailCommit fail.
class TFakeSink : public TSharedTargetSink {
 public:
  // Paths are matched as exact strings, so a test has to list the same spelling that it gave the
  // builder.
  std::vector<std::u16string> FailBackup, FailCommit;
  std::vector<std::u16string> BackedUp;
  std::vector<std::pair<std::u16string, std::string>> Committed;

  // A refused backup sets the message and is not recorded in BackedUp, so that list holds
  // successful backups only.
  bool Backup(const std::u16string& Path, std::u16string& Message) override {
    if (std::find(FailBackup.begin(), FailBackup.end(), Path) != FailBackup.end()) {
      Message = u"no room";
      return false;
    }
    BackedUp.push_back(Path);
    return true;
  }
  // Committed keeps the order of the calls, which lets tests check the sequence of targets as well
  // as their bytes.
  bool Commit(const std::u16string& Path, const std::string& Bytes, std::u16string& Message) override {
    if (std::find(FailCommit.begin(), FailCommit.end(), Path) != FailCommit.end()) {
      Message = u"denied";
      return false;
    }
    Committed.emplace_back(Path, Bytes);
    return true;
  }
};

// The separator is a single byte, which keeps the expected match positions easy to count by hand.
TSharedTargetSettings Settings(TTargetOrder Order, bool SingleWorker = false) {
  TSharedTargetSettings s;
  s.Order = Order;
  s.SingleWorker = SingleWorker;
  s.Texts.FileSeparator = "|";
  return s;
}

// One file as a worker handles it: the part, its output, its end.
void WriteFile(TSingleTargetBuilder& B, const std::u16string& Path, const std::string& Output) {
  // The date is 0 for every file written this way, so this helper suits the orders that do not
  // compare dates.
  TSharedTargetPart* p = B.GetPart(Path, 0);
  p->WriteRecord(Output);
  B.AddPart(p);
}

TEST(SingleTarget, OrderNoneWritesTheFirstFileStraightAndTheOthersAtTheEndInArrivalOrder) {
  TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::None));
  // Three workers take a, b and c; a is searched first and writes straight
  // into the target while b and c write parts.
  TSharedTargetPart* a = b.GetPart(u"/s/a", 0);
  TSharedTargetPart* pb = b.GetPart(u"/s/b", 0);
  TSharedTargetPart* pc = b.GetPart(u"/s/c", 0);
  // The first file asked for gets the target itself rather than a part, which is why its text
  // shows up there before AddPart.
  EXPECT_EQ(a, b.Target());
  a->WriteRecord("A");
  EXPECT_EQ(b.Target()->Data, "A");  // in the target while a is searched
  pc->WriteRecord("C");
  b.AddPart(pc);  // c finishes before b
  pb->WriteRecord("B");
  b.AddPart(pb);
  // Ending the straight writer does not pull in the waiting parts: the target still holds "A" and
  // two parts stay pending until Finish.
  b.AddPart(a);
  EXPECT_EQ(b.Target()->Data, "A");
  EXPECT_EQ(b.PendingCount(), 2u);
  TFakeSink sink;
  auto results = b.Finish(false, sink);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Error, bqeNone);
  ASSERT_EQ(sink.Committed.size(), 1u);
  EXPECT_EQ(sink.Committed[0].second, "A|C|B");
  EXPECT_EQ(results[0].Sources, (std::vector<std::u16string>{u"/s/a", u"/s/c", u"/s/b"}));
  // Every match's place points at its text in the written target.
  ASSERT_EQ(results[0].Records.size(), 3u);
  for (const auto& r : results[0].Records) EXPECT_EQ(r.End - r.Start, 1);
  // In "A|C|B" the separators take offsets 1 and 3, so C, at 0 in its own part, moves to 2 and B
  // moves to 4.
  EXPECT_EQ(results[0].Records[1].Start, 2);
  EXPECT_EQ(results[0].Records[2].Start, 4);
}

TEST(SingleTarget, OrderNoneGroupAppendsEachFileWhenItIsDone) {
  TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::NoneGroup));
  TSharedTargetPart* a = b.GetPart(u"/s/a", 0);
  TSharedTargetPart* pb = b.GetPart(u"/s/b", 0);
  TSharedTargetPart* pc = b.GetPart(u"/s/c", 0);
  a->WriteRecord("A");
  b.AddPart(a);
  pc->WriteRecord("C");
  b.AddPart(pc);
  // b was taken before c but is still open, so the order follows the AddPart calls and not the
  // GetPart calls.
  EXPECT_EQ(b.Target()->Data, "A|C");  // appended before the end of the run
  pb->WriteRecord("B");
  b.AddPart(pb);
  EXPECT_EQ(b.Target()->Data, "A|C|B");
  EXPECT_EQ(b.PendingCount(), 0u);
  TFakeSink sink;
  b.Finish(false, sink);
  ASSERT_EQ(sink.Committed.size(), 1u);
  EXPECT_EQ(sink.Committed[0].second, "A|C|B");
}

// With one worker these three orders can write each file straight into the target, so the part
// counter stays at 0. AlphaInc gives "A|B|C" without sorting because the files are handed over in
// path order already.
TEST(SingleTarget, SingleWorkerDirectOrdersMakeNoParts) {
  for (TTargetOrder order : {TTargetOrder::None, TTargetOrder::NoneGroup, TTargetOrder::AlphaInc}) {
    SCOPED_TRACE(int(order));
    TSingleTargetBuilder b(u"/t/out.txt", Settings(order, true));
    // Spelling out std::pair for the first element fixes the list's type, so the others can be
    // bare braces.
    for (auto [path, text] : {std::pair{u"/s/a", "A"}, {u"/s/b", "B"}, {u"/s/c", "C"}}) WriteFile(b, path, text);
    EXPECT_EQ(b.PartsMade(), 0);
    TFakeSink sink;
    b.Finish(false, sink);
    ASSERT_EQ(sink.Committed.size(), 1u);
    EXPECT_EQ(sink.Committed[0].second, "A|B|C");
  }
  // Not direct with one worker: every file gets a part.
  TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::AlphaDec, true));
  WriteFile(b, u"/s/a", "A");
  WriteFile(b, u"/s/b", "B");
  EXPECT_EQ(b.PartsMade(), 2);
}

// The arrival order would give "C|A|B", which matches none of the expected strings, so a builder
// that skipped sorting fails every case. TotalInc, for example, compares the item counts 1, 2 and
// 3 of b, c and a and gives "B|C|A"; NewOld compares the dates 30, 20 and 10 and ends up with the
// same string.
TEST(SingleTarget, PartsAreAppendedInTheActionsOrder) {
  struct TCase {
    TTargetOrder Order;
    const char* Expected;
  };
  // Files arrive c, a, b; a has 3 items and the oldest date, b 1 item and
  // the newest, c 2 items.
  const TCase cases[] = {
      {TTargetOrder::AlphaInc, "A|B|C"}, {TTargetOrder::AlphaDec, "C|B|A"}, {TTargetOrder::TotalInc, "B|C|A"},
      {TTargetOrder::TotalDec, "A|C|B"}, {TTargetOrder::NewOld, "B|C|A"},   {TTargetOrder::OldNew, "A|C|B"},
  };
  struct TFile {
    const char16_t* Path;
    const char* Text;
    int64_t Items;
    TDateTime Date;
  };
  const TFile files[] = {{u"/s/c", "C", 2, 20}, {u"/s/a", "A", 3, 10}, {u"/s/b", "B", 1, 30}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Order));
    TSingleTargetBuilder b(u"/t/out.txt", Settings(c.Order));
    for (const TFile& f : files) {
      TSharedTargetPart* p = b.GetPart(f.Path, f.Date);
      // A sorted order with several workers cannot know which file comes first, so even the first
      // one gets a part of its own.
      EXPECT_NE(p, b.Target());
      // The count is set before AddPart hands the part over, since the total orders sort by it.
      p->Items = f.Items;
      p->WriteRecord(f.Text);
      b.AddPart(p);
    }
    TFakeSink sink;
    b.Finish(false, sink);
    ASSERT_EQ(sink.Committed.size(), 1u);
    EXPECT_EQ(sink.Committed[0].second, c.Expected);
  }
}

TEST(SingleTarget, HeaderClosingSeparatorFooterAndConversion) {
  TSharedTargetSettings s = Settings(TTargetOrder::AlphaInc);
  s.Texts.Preamble = "\xEF\xBB\xBF";
  s.Texts.Header = "<h>";
  s.Texts.FileClosing = ";";
  s.Texts.Footer = "<f>";
  int conversions = 0;
  // The converter receives the whole assembled target, preamble and footer included, and runs once
  // rather than per part. The brackets make its extent visible in the committed bytes.
  s.Convert = [&](const std::string& Bytes) {
    ++conversions;
    return "[" + Bytes + "]";
  };
  TSingleTargetBuilder b(u"/t/out.txt", s);
  WriteFile(b, u"/s/b", "B");
  WriteFile(b, u"/s/a", "A");
  TFakeSink sink;
  auto results = b.Finish(false, sink);
  ASSERT_EQ(sink.Committed.size(), 1u);
  // The closing text follows each file, the last one too, while the separator stands only between
  // files.
  EXPECT_EQ(sink.Committed[0].second, "[\xEF\xBB\xBF<h>A;|B;<f>]");
  EXPECT_EQ(conversions, 1);
  ASSERT_EQ(results[0].Records.size(), 2u);
  // Positions count the bytes before conversion: preamble 3 plus header 3 puts A at 6, although
  // the added "[" moves it to 7 in the committed text. B follows "A;|" at 9.
  EXPECT_EQ(results[0].Records[0].Start, 6);  // after the preamble and the header
  EXPECT_EQ(results[0].Records[1].Start, 9);
}

TEST(SingleTarget, AbortWritesNothingAndAFailedBackupDropsTheTarget) {
  {
    TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::None));
    WriteFile(b, u"/s/a", "A");
    WriteFile(b, u"/s/b", "B");
    TFakeSink sink;
    // An abort returns no results at all, unlike a failed backup or commit, which returns one
    // result carrying the error.
    EXPECT_TRUE(b.Finish(true, sink).empty());
    EXPECT_TRUE(sink.BackedUp.empty());
    EXPECT_TRUE(sink.Committed.empty());
  }
  {
    TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::None));
    WriteFile(b, u"/s/a", "A");
    TFakeSink sink;
    sink.FailBackup = {u"/t/out.txt"};
    auto results = b.Finish(false, sink);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Error, bqeBackupFail);
    EXPECT_EQ(results[0].Message, u"no room");
    // The records are dropped with the target, because their positions would point into text that
    // was not written.
    EXPECT_TRUE(results[0].Records.empty());
    EXPECT_TRUE(sink.Committed.empty());
  }
  {
    TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::None));
    WriteFile(b, u"/s/a", "A");
    TFakeSink sink;
    sink.FailCommit = {u"/t/out.txt"};
    auto results = b.Finish(false, sink);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Error, bqeTargetFail);
  }
  {  // no file had output: no target
    TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::None));
    TFakeSink sink;
    // Finishing without any file yields neither a result nor a backup, so an existing file at that
    // path is left alone.
    EXPECT_TRUE(b.Finish(false, sink).empty());
    EXPECT_TRUE(sink.BackedUp.empty());
  }
}

// Covers both ways of giving up. With one worker the text already sits in the target and has to be
// cut out again; with several workers it sits in a separate part that is simply not used.
TEST(SingleTarget, AnAbandonedFileLeavesNothingBehind) {
  TSingleTargetBuilder b(u"/t/out.txt", Settings(TTargetOrder::NoneGroup, true));
  WriteFile(b, u"/s/a", "A");
  TSharedTargetPart* p = b.GetPart(u"/s/b", 0);
  p->WriteRecord("BB");
  // ReleasePart takes the place of AddPart for this file. The cut has to include the separator and
  // the record, or the result would be "A||C" or hold three records.
  b.ReleasePart(p);
  WriteFile(b, u"/s/c", "C");
  TSingleTargetBuilder m(u"/t/out.txt", Settings(TTargetOrder::AlphaInc));
  WriteFile(m, u"/s/a", "A");
  TSharedTargetPart* q = m.GetPart(u"/s/b", 0);
  q->WriteRecord("B");
  m.ReleasePart(q);
  TFakeSink sink;
  auto results = b.Finish(false, sink);
  m.Finish(false, sink);
  // Both builders share the sink, so index 0 is the target of b and index 1 that of m.
  ASSERT_EQ(sink.Committed.size(), 2u);
  EXPECT_EQ(sink.Committed[0].second, "A|C");
  EXPECT_EQ(results[0].Records.size(), 2u);
  EXPECT_EQ(results[0].Sources, (std::vector<std::u16string>{u"/s/a", u"/s/c"}));
  EXPECT_EQ(sink.Committed[1].second, "A");
}

// ---------------------------------------------------------------------------

void WriteCombined(TCombinedTargets& T, const std::u16string& Target, const std::u16string& Source,
                   const std::string& Output, TDateTime Date = 0, int64_t Items = 0) {
  TSharedTargetPart* p = T.Get(Target, Source, Date);
  // Added rather than assigned, because several sources may write into the same part and their
  // counts have to sum up.
  p->Items += Items;
  p->WriteRecord(Output);
  // The writer is ended under the same target path that Get received, since that path is what
  // identifies the target.
  T.EndWriter(Target, p);
}

TEST(CombinedTargets, SourcesResolvingToOnePathShareOneTargetComparedExactly) {
  TSharedTargetSettings s = Settings(TTargetOrder::None);
  s.Texts.Header = "<h>";
  s.Texts.Footer = "<f>";
  TCombinedTargets t(s);
  WriteCombined(t, u"/t/x.txt", u"/s/a", "A");
  WriteCombined(t, u"/t/X.txt", u"/s/b", "B");
  WriteCombined(t, u"/t/x.txt", u"/s/c", "C");
  // The two spellings differ only in case and still make two targets, as no case folding takes
  // place.
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(t.PartCount(u"/t/x.txt"), 1u);  // written straight into the first part
  TFakeSink sink;
  auto results = t.Finish(false, sink);
  EXPECT_EQ(t.Count(), 0u);
  ASSERT_EQ(sink.Committed.size(), 2u);
  // Targets come out in path order, not arrival order: "X" (0x58) sorts before "x" (0x78), though
  // x.txt was opened first. The results follow the same order, hence index 1 for x.txt below.
  EXPECT_EQ(sink.Committed[0], (std::pair<std::u16string, std::string>{u"/t/X.txt", "<h>B<f>"}));
  EXPECT_EQ(sink.Committed[1], (std::pair<std::u16string, std::string>{u"/t/x.txt", "<h>A|C<f>"}));
  EXPECT_EQ(results[1].Sources, (std::vector<std::u16string>{u"/s/a", u"/s/c"}));
  // The header fills offsets 0 to 2, A is at 3 and the separator at 4, so C starts at 5.
  EXPECT_EQ(results[1].Records[1].Start, 5);
}

// b opens the target, yet in most cases another part leads the output. The header therefore has to
// go in front of whichever part sorts first, not stay with the part created first.
TEST(CombinedTargets, PartsFollowTheActionsOrderWithTheHeaderWrittenOnce) {
  struct TCase {
    TTargetOrder Order;
    const char* Expected;
  };
  // Arrival b, a, c; a has the most items and the oldest date.
  const TCase cases[] = {
      {TTargetOrder::AlphaInc, "<h>A|B|C"}, {TTargetOrder::AlphaDec, "<h>C|B|A"},
      {TTargetOrder::TotalInc, "<h>C|B|A"}, {TTargetOrder::TotalDec, "<h>A|B|C"},
      {TTargetOrder::NewOld, "<h>C|B|A"},   {TTargetOrder::OldNew, "<h>A|B|C"},
      {TTargetOrder::NoneGroup, "<h>B|A|C"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Order));
    TSharedTargetSettings s = Settings(c.Order);
    s.Texts.Header = "<h>";
    TCombinedTargets t(s);
    WriteCombined(t, u"/t/x", u"/s/b", "B", 20, 2);
    WriteCombined(t, u"/t/x", u"/s/a", "A", 10, 3);
    WriteCombined(t, u"/t/x", u"/s/c", "C", 30, 1);
    TFakeSink sink;
    t.Finish(false, sink);
    ASSERT_EQ(sink.Committed.size(), 1u);
    EXPECT_EQ(sink.Committed[0].second, c.Expected);
  }
}

TEST(CombinedTargets, AlphaDecPutsTheGreaterSourceFirstWithoutAHeader) {
  TCombinedTargets t(Settings(TTargetOrder::AlphaDec));
  WriteCombined(t, u"/t/x", u"/s/a", "A");
  WriteCombined(t, u"/t/x", u"/s/b", "B");
  // A sorted order keeps one part per source, whereas order None puts later sources into the first
  // part.
  EXPECT_EQ(t.PartCount(u"/t/x"), 2u);
  TFakeSink sink;
  auto results = t.Finish(false, sink);
  ASSERT_EQ(sink.Committed.size(), 1u);
  EXPECT_EQ(sink.Committed[0].second, "B|A");
  EXPECT_EQ(results[0].Sources, (std::vector<std::u16string>{u"/s/b", u"/s/a"}));
  ASSERT_EQ(results[0].Records.size(), 2u);
  // B moved to the front, so the match in A shifts from 0 to 2, past "B|".
  EXPECT_EQ(results[0].Records[1].Start, 2);
}

TEST(CombinedTargets, AbandonedWritersAreCutBackOrRemoved) {
  TSharedTargetSettings s = Settings(TTargetOrder::NoneGroup);
  s.Texts.Header = "<h>";
  TCombinedTargets t(s);
  // The only writer of a new target gives up: the target goes.
  TSharedTargetPart* p = t.Get(u"/t/x", u"/s/a", 0);
  p->WriteRecord("A");
  // Keeping the emptied target would leave a file holding just the header, so the whole entry is
  // removed. The next write to the same path then starts a new target with its own header.
  t.Release(u"/t/x", p);
  EXPECT_EQ(t.Count(), 0u);
  // A later writer gives up: the first part is cut back to what it held.
  WriteCombined(t, u"/t/x", u"/s/a", "A");
  p = t.Get(u"/t/x", u"/s/b", 0);
  p->WriteRecord("BBB");
  // Only what this writer added is removed: the header and A stay, and the next source continues
  // to "<h>A|C".
  t.Release(u"/t/x", p);
  WriteCombined(t, u"/t/x", u"/s/c", "C");
  // A part of its own is removed.
  TCombinedTargets u(Settings(TTargetOrder::AlphaInc));
  WriteCombined(u, u"/t/y", u"/s/a", "A");
  p = u.Get(u"/t/y", u"/s/b", 0);
  p->WriteRecord("B");
  // Under AlphaInc the second source has a separate part, so it can be deleted whole without
  // touching the part of a.
  u.Release(u"/t/y", p);
  EXPECT_EQ(u.PartCount(u"/t/y"), 1u);
  TFakeSink sink;
  auto results = t.Finish(false, sink);
  u.Finish(false, sink);
  ASSERT_EQ(sink.Committed.size(), 2u);
  EXPECT_EQ(sink.Committed[0].second, "<h>A|C");
  EXPECT_EQ(results[0].Sources, (std::vector<std::u16string>{u"/s/a", u"/s/c"}));
  EXPECT_EQ(results[0].Records.size(), 2u);
  EXPECT_EQ(sink.Committed[1].second, "A");
}

TEST(CombinedTargets, AbortWritesNothingAndAFailedBackupDropsOnlyThatTarget) {
  {
    TCombinedTargets t(Settings(TTargetOrder::None));
    WriteCombined(t, u"/t/x", u"/s/a", "A");
    TFakeSink sink;
    EXPECT_TRUE(t.Finish(true, sink).empty());
    EXPECT_TRUE(sink.BackedUp.empty());
    EXPECT_TRUE(sink.Committed.empty());
    // An aborted Finish empties the collection too, so nothing of this run can leak into a later
    // one.
    EXPECT_EQ(t.Count(), 0u);
  }
  TCombinedTargets t(Settings(TTargetOrder::None));
  WriteCombined(t, u"/t/x", u"/s/a", "A");
  WriteCombined(t, u"/t/y", u"/s/b", "B");
  TFakeSink sink;
  sink.FailBackup = {u"/t/x"};
  auto results = t.Finish(false, sink);
  // The failed target still reports a result, and the loop over the targets goes on to /t/y after
  // it.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Error, bqeBackupFail);
  EXPECT_EQ(results[1].Error, bqeNone);
  ASSERT_EQ(sink.Committed.size(), 1u);
  EXPECT_EQ(sink.Committed[0].first, u"/t/y");
}

}  // namespace
}  // namespace vtq
