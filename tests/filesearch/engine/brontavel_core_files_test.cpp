// The engine's part in writing files: histories cleared per run, the
// engine's own controls for combined targets, and the undo record.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/file_selection.h"

namespace vtq {
namespace {

// A run over a selection with no marked drive: it starts and finishes at once.
void EmptyRun(TBrontavelCore& Core, TBrontavelFileSelection& Selection, uint8_t Mode) {
  Core.SetFileSelection(&Selection);
  Core.Prepare();
  Core.Execute(Mode);
  Core.WaitUntilFinished();
}

TEST(BrontavelCoreFiles, EveryRunStartsWithClearedHistories) {
  TBrontavelCore core;
  TBrontavelFileSelection selection(true);
  core.Action.TargetType = TTargetType::CopyAll;
  core.Action.TargetLocation = u"/out";
  core.Action.BackupType = TBackupType::SingleBak;
  EmptyRun(core, selection, 1);
  ASSERT_NE(core.TargetFileHistory, nullptr);
  ASSERT_NE(core.TargetNumberHistory1, nullptr);
  EXPECT_EQ(core.TargetControl, nullptr);  // no combined targets
  core.TargetFileHistory->Add(u"/out/a.txt");
  EmptyRun(core, selection, 1);
  EXPECT_NO_THROW(core.TargetFileHistory->Add(u"/out/a.txt"));

  // An action that writes one target for all files: no target-file history,
  // and the engine's own controls while it executes.
  core.Action.ActionType = TActionType::Collect;
  core.Action.TargetType = TTargetType::Single;
  core.Action.TargetLocation = u"/out/all.txt";
  ASSERT_TRUE(core.Action.CombinesSourcesInTarget());
  EmptyRun(core, selection, 1);
  EXPECT_EQ(core.TargetFileHistory, nullptr);
  ASSERT_NE(core.TargetControl, nullptr);
  EXPECT_EQ(core.TargetControl->TargetLocation, u"/out/all.txt");
  ASSERT_NE(core.BackupControl, nullptr);
  EXPECT_EQ(core.BackupControl->BackupType, TBackupType::SingleBak);
  EmptyRun(core, selection, 0);  // a preview writes nothing
  EXPECT_EQ(core.TargetControl, nullptr);
  EXPECT_EQ(core.BackupControl, nullptr);
}

TEST(BrontavelCoreFiles, TheUndoRecordCollectsFromEveryThreadUntilTaken) {
  TBrontavelCore core;
  TBrontavelFileSelection selection(true);
  core.Action.TargetType = TTargetType::Move;
  EmptyRun(core, selection, 1);
  EXPECT_EQ(core.TakeUndoAction(), nullptr);  // nothing written
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&core, t] {
      for (int i = 0; i < 25; ++i)
        core.AddUndoFile(u"/s", u"/t" + std::u16string(1, char16_t(u'a' + t)), u"", 1, 0, 1, 0, false, false);
    });
  for (auto& t : threads) t.join();
  std::unique_ptr<TUndoAction> undo = core.TakeUndoAction();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->Count(), 100);
  EXPECT_TRUE(undo->GetUndoFiles(0)->MoveUndo);  // a copy of the run's action decides
  EXPECT_EQ(core.TakeUndoAction(), nullptr);
  // A record the host leaves goes with the next run's preparation.
  core.AddUndoFile(u"", u"/t", u"", 1, 0, 1, 0, false, false);
  core.Prepare();
  EXPECT_EQ(core.TakeUndoAction(), nullptr);
}

}  // namespace
}  // namespace vtq
