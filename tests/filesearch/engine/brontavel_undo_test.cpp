// Undo of a run and wiping its backups: restores with bytes, time and mode,
// deletions, moves back, statuses, read-only targets and targets changed
// after the run; the path registry.
#include "filesearch/engine/brontavel_undo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_writing_support.h"
#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "settings/prefs_base.h"
#include "settings/shell.h"
#include "target_run_driver.h"

namespace vtq {
namespace {

using testing_support::FolderNames;
using testing_support::ModeOf;
using testing_support::MtimeNs;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::SetMtime;
using testing_support::TScratchFolder;
using testing_support::WriteFileBytes;

// The fixture sets up what an undo needs: a scratch folder, temporary storage inside it, the
// global search prefs and a file selection. A test records a run in a TUndoAction, either through
// ReplaceRun or by its own AddFile calls, changes the disk if the case needs it, then calls Undo
// or WipeBackups and compares bytes, times, modes and statuses. Undo works from the last entry to
// the first, and several expectations rest on that order.
class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Prepare(100, true, scratch_.U("temp"));
    SetFileSearchPrefs(&prefs_);
  }
  // gtest calls this before the members are destroyed, so the global prefs are cleared while
  // prefs_ still exists.
  void TearDown() override { SetFileSearchPrefs(nullptr); }
  std::unique_ptr<TUndoAction> Record(TTargetType Type = TTargetType::Same) {
    TBrontavelAction action;
    action.TargetType = Type;
    return std::make_unique<TUndoAction>(selection_, action);
  }
  // Three files with old bytes, times and modes, replaced by a run.
  std::unique_ptr<TUndoAction> ReplaceRun(TBackupType Backup) {
    std::vector<testing_support::TDriverFile> files;
    for (int i = 0; i < 3; ++i) {
      const std::string path = scratch_.P("f" + std::to_string(i) + ".txt");
      WriteFileBytes(path, "old " + std::to_string(i));
      ::chmod(path.c_str(), 0600 + i * 0010);
      // The time is set after the write, since writing would replace it. Each file has its own
      // second and mode (0600, 0610, 0620), so a restore that mixes up files shows.
      SetMtime(path, 1000000000 + i);
      files.push_back({path, "new bytes " + std::to_string(i)});
    }
    auto undo = Record();
    // EXPECT and not ASSERT, because gtest's fatal checks can only return from a void function.
    EXPECT_TRUE(testing_support::ReplaceFilesLikeAWorker(*undo, temp_, files, Backup));
    return undo;
  }
  void ExpectOld(int I) {
    const std::string path = scratch_.P("f" + std::to_string(I) + ".txt");
    EXPECT_EQ(ReadFileBytes(path), "old " + std::to_string(I));
    EXPECT_EQ(ModeOf(path), mode_t(0600 + I * 0010));
    // The cast makes the product 64-bit: file 2 expects 1000000002 * 1000000000 nanoseconds, far
    // beyond a 32-bit int.
    EXPECT_EQ(MtimeNs(path), (1000000000 + I) * int64_t(1000000000));
  }

  // Declared first and so destroyed last: the temporary storage, whose folder lies inside, goes
  // before the folder is removed.
  TScratchFolder scratch_;
  TBrontavelTemp temp_;
  TBrontavelBasePrefs prefs_;
  TBrontavelFileSelection selection_{false};
};

TEST_F(UndoTest, UndoOfAReplaceGivesEveryFileItsOldBytesTimeAndMode) {
  for (TBackupType type : {TBackupType::SingleBak, TBackupType::MultiBak, TBackupType::History}) {
    SCOPED_TRACE(int(type));
    // Writes the old files afresh, so each backup type starts from the same disk although the
    // folder is shared.
    auto undo = ReplaceRun(type);
    ASSERT_EQ(undo->Count(), 3);
    EXPECT_EQ(ReadFileBytes(scratch_.P("f1.txt")), "new bytes 1");
    EXPECT_EQ(ModeOf(scratch_.P("f1.txt")), 0610u);  // the new file keeps the mode
    undo->Undo();
    for (int i = 0; i < 3; ++i) {
      ExpectOld(i);
      EXPECT_EQ(undo->GetUndoFiles(i)->Status, TUndoFileStatus::Undone);
      // The entry still names its backup after the undo, which lets the test look for it on disk.
      EXPECT_FALSE(PathExists(Utf16ToUtf8(undo->GetUndoFiles(i)->BackupFile)));  // the backup went back
    }
    EXPECT_EQ(undo->Status, TUndoActionStatus::Allundone);
    EXPECT_TRUE(undo->StatusChanged);
  }
}

TEST_F(UndoTest, UndoOfCopiesDeletesThemAndKeepsTheFolder) {
  WriteFileBytes(scratch_.P("src/a.txt"), "a");
  WriteFileBytes(scratch_.P("src/b.txt"), "b");
  auto undo = Record(TTargetType::CopyAll);
  TTargetControl target(TTargetType::CopyAll, TTargetDest::SingleFolder, scratch_.U("new"), nullptr, nullptr,
                        nullptr, nullptr, nullptr, &temp_);
  target.SetSearchRoot(scratch_.U("src"));
  for (const char* name : {"a.txt", "b.txt"}) {
    target.MakeTargetName(scratch_.U("src/") + Utf8ToUtf16(name));
    ASSERT_TRUE(target.CopyOrMove(false));
    TDateTime date = 0;
    int64_t size = 0;
    // Read after the copy, so the entry describes the target as the run left it. Undo needs this
    // to tell an untouched target from one changed later.
    target.GetFileInfo(date, size);
    undo->AddFile(target.SourceFile, target.FullPath, u"", date, 0, size, 0, false, true);
  }
  EXPECT_FALSE(undo->GetUndoFiles(0)->MoveUndo);
  undo->Undo();
  // Only the recorded files go; the folder made for them stays, now empty.
  EXPECT_TRUE(PathExists(scratch_.P("new")));
  EXPECT_TRUE(FolderNames(scratch_.P("new")).empty());
  EXPECT_EQ(ReadFileBytes(scratch_.P("src/a.txt")), "a");
  EXPECT_EQ(undo->Status, TUndoActionStatus::Allundone);
}

TEST_F(UndoTest, UndoOfMovesPutsEveryFileBackLastFirst) {
  // Two moves in a row (a to b, then b to c) go back only in reverse order.
  WriteFileBytes(scratch_.P("a"), "moved");
  auto undo = Record(TTargetType::Move);
  TUndoControl from(nullptr), to(nullptr);
  const std::pair<std::string, std::string> moves[] = {{"a", "b"}, {"b", "c"}};
  for (const auto& m : moves) {
    from.SetFile(scratch_.U(m.first), 1);
    to.SetFile(scratch_.U(m.second), 1);
    // The undo control's own restore makes the forward moves: the file set in from ends up under
    // the name set in to.
    ASSERT_TRUE(from.RestoreTo(0, to));
    TDateTime date = 0;
    int64_t size = 0;
    to.GetFileInfo(date, size);
    undo->AddFile(scratch_.U(m.first), scratch_.U(m.second), u"", date, 0, size, 0, false, false);
  }
  EXPECT_TRUE(undo->GetUndoFiles(1)->MoveUndo);
  // Entry 1 brings c back to b, then entry 0 brings b back to a. Starting with entry 0 would find
  // no b, as the file is still at c.
  undo->Undo();
  EXPECT_EQ(ReadFileBytes(scratch_.P("a")), "moved");
  EXPECT_FALSE(PathExists(scratch_.P("b")));
  EXPECT_FALSE(PathExists(scratch_.P("c")));
  EXPECT_EQ(undo->Status, TUndoActionStatus::Allundone);
}

TEST_F(UndoTest, WipeDeletesExactlyTheBackups) {
  auto undo = ReplaceRun(TBackupType::SingleBak);
  // An entry that wanted a backup but has no backup name. It becomes index 3, after the three
  // files of the run.
  undo->AddFile(u"", scratch_.U("other.txt"), u"", 0, 0, 0, 0, true, true);
  EXPECT_EQ(undo->GetUndoFiles(3)->Status, TUndoFileStatus::Nobackupcreated);
  // Has a backup's extension but belongs to no entry, so wiping by name pattern instead of by
  // record would fail the folder listing below.
  WriteFileBytes(scratch_.P("unrelated.bak"), "stays");
  undo->WipeBackups();
  EXPECT_EQ(FolderNames(scratch_.Path()),
            (std::vector<std::string>{"f0.txt", "f1.txt", "f2.txt", "temp", "unrelated.bak"}));
  EXPECT_EQ(undo->Status, TUndoActionStatus::No);
  // Entry 3 ends as Backupdeleted too, although it never had a backup.
  for (int i = 0; i < undo->Count(); ++i) EXPECT_EQ(undo->GetUndoFiles(i)->Status, TUndoFileStatus::Backupdeleted);
  EXPECT_EQ(ReadFileBytes(scratch_.P("f0.txt")), "new bytes 0");
}

TEST_F(UndoTest, AReadOnlyTargetStopsTheUndoUntilItIsCleared) {
  auto undo = ReplaceRun(TBackupType::SingleBak);
  ::chmod(scratch_.P("f1.txt").c_str(), 0444);
  // Stays bqeNone if nothing is thrown, so a missing exception fails the comparison after the try
  // block.
  TBrontavelErrorType raised = bqeNone;
  try {
    undo->Undo();
  } catch (const EBrontavelCoreException& e) {
    raised = e.ErrorType;
  }
  EXPECT_EQ(raised, bqeReadOnlyAttr);
  ExpectOld(2);  // the last written went back first
  EXPECT_EQ(undo->GetUndoFiles(2)->Status, TUndoFileStatus::Undone);
  // Still Ok, not Error: the entry remains open for the second Undo.
  EXPECT_EQ(undo->GetUndoFiles(1)->Status, TUndoFileStatus::Ok);
  EXPECT_EQ(ReadFileBytes(scratch_.P("f1.txt")), "new bytes 1");
  EXPECT_EQ(ReadFileBytes(scratch_.P("f0.txt")), "new bytes 0");
  EXPECT_FALSE(undo->StatusChanged);

  ::chmod(scratch_.P("f1.txt").c_str(), 0610);
  // Entry 2 has already used up its backup, so this call must pass over it and go on with 1 and 0.
  // Changing the mode leaves the modification time alone, so f1.txt does not count as edited.
  undo->Undo();
  for (int i = 0; i < 3; ++i) ExpectOld(i);
  EXPECT_EQ(undo->Status, TUndoActionStatus::Allundone);
}

TEST_F(UndoTest, ATargetEditedAfterTheRunStaysAsEdited) {
  auto undo = ReplaceRun(TBackupType::SingleBak);
  // The length changes as well (18 bytes instead of 11), so the edit is noticeable even if the
  // clock has barely moved.
  WriteFileBytes(scratch_.P("f0.txt"), "edited by the user");
  WriteFileBytes(scratch_.P("created.txt"), "created");
  TDateTime date = 0;
  int64_t size = 0;
  GetFileTimeAndSize(scratch_.U("created.txt"), date, size);
  // Recorded with the date and size of the first write and without a backup: undoing it would mean
  // deleting the file, which must not happen once the user has changed it.
  undo->AddFile(u"", scratch_.U("created.txt"), u"", date, 0, size, 0, false, true);
  WriteFileBytes(scratch_.P("created.txt"), "changed too");
  undo->Undo();
  EXPECT_EQ(ReadFileBytes(scratch_.P("f0.txt")), "edited by the user");
  // It is the only copy of the old bytes.
  EXPECT_TRUE(PathExists(scratch_.P("f0.txt.bak")));  // its backup is kept
  EXPECT_EQ(ReadFileBytes(scratch_.P("created.txt")), "changed too");
  EXPECT_EQ(undo->GetUndoFiles(0)->Status, TUndoFileStatus::Targetmodified);
  EXPECT_EQ(undo->GetUndoFiles(3)->Status, TUndoFileStatus::Targetmodified);
  ExpectOld(1);
  ExpectOld(2);
  // Entries 1 and 2 were undone, 0 and 3 were not.
  EXPECT_EQ(undo->Status, TUndoActionStatus::Partially);
}

TEST_F(UndoTest, AFolderMovedToItsBackupComesBack) {
  WriteFileBytes(scratch_.P("data/inner.txt"), "inner");
  TTargetControl target(TTargetType::Same, TTargetDest::SingleFolder, u"", nullptr, nullptr, nullptr, nullptr,
                        nullptr, &temp_);
  target.MakeTargetName(scratch_.U("data"));
  TBackupControl backup(TBackupType::SingleBak, TBackupDest::SameFolder, u"", nullptr, nullptr, nullptr, nullptr);
  // The name is made before MakeBackup moves the folder, and is kept for the entries of both
  // halves of the test.
  const std::u16string name = backup.MakeBackupName(target, true);
  ASSERT_EQ(backup.MakeBackup(target), 3);
  // The run wrote a file in its place.
  auto streams = target.CreateTempStreams(false, true);
  streams.first->WriteBuffer("file", 4);
  ASSERT_TRUE(target.Commit(1, 0));
  TDateTime date = 0;
  int64_t size = 0;
  // Taken after Commit, so it describes the new file and not the folder that stood there.
  target.GetFileInfo(date, size);
  auto undo = Record();
  undo->AddFile(u"", target.FullPath, name, date, 0, size, 0, true, false);
  // Has to put a folder back where a plain file of the same name now stands.
  undo->Undo();
  EXPECT_EQ(ReadFileBytes(scratch_.P("data/inner.txt")), "inner");
  EXPECT_FALSE(PathExists(scratch_.P("data.bak")));
  EXPECT_EQ(undo->Status, TUndoActionStatus::Allundone);

  // Wiping removes such a backup whole.
  ASSERT_EQ(backup.MakeBackup(target), 3);
  ::symlink(scratch_.P("keep").c_str(), scratch_.P("data.bak/link").c_str());
  // Gives the link inside the backup a real folder to point to; it lies outside the backup.
  WriteFileBytes(scratch_.P("keep/outside.txt"), "outside");
  auto wiped = Record();
  // Date and size are zero and match nothing on disk: wiping goes ahead without them.
  wiped->AddFile(u"", target.FullPath, name, 0, 0, 0, 0, true, false);
  wiped->WipeBackups();
  EXPECT_FALSE(PathExists(scratch_.P("data.bak")));
  // The link itself was removed and not followed.
  EXPECT_EQ(ReadFileBytes(scratch_.P("keep/outside.txt")), "outside");
}

TEST_F(UndoTest, ARestoreThatFailsIsAnError) {
  auto undo = ReplaceRun(TBackupType::SingleBak);
  ::unlink(scratch_.P("f2.txt.bak").c_str());  // the backup is gone
  undo->Undo();
  // Unlike the read-only target, a missing backup raises nothing: the entry is marked and the undo
  // goes on to the others.
  EXPECT_EQ(undo->GetUndoFiles(2)->Status, TUndoFileStatus::Error);
  // The failed restore must leave the present target in place, since no other copy remains.
  EXPECT_EQ(ReadFileBytes(scratch_.P("f2.txt")), "new bytes 2");
  ExpectOld(0);
  EXPECT_EQ(undo->Status, TUndoActionStatus::Partially);
}

TEST(UndoPathRegistry, UpdateAddsAndRemovesInNestedFolders) {
  TUndoPathRegistry registry;
  registry.RootPath = u"/data";
  // Declared after the registry and so destroyed before it; c is still registered at that point.
  TUndoFile a, b, c;
  b.TargetFile = u"/data/x/b.txt";
  c.TargetFile = u"/data/x/y/a.txt";
  // The first argument is false to add and true to remove.
  registry.Update(false, TUndoPathRegistry::TargetTree, u"/data/x/y/a.txt", &a);
  registry.Update(false, TUndoPathRegistry::TargetTree, u"/data/x/b.txt", &b);
  registry.Update(false, TUndoPathRegistry::TargetTree, u"/data/x/y/a.txt", &c);  // duplicates accepted
  registry.Update(false, TUndoPathRegistry::BackupTree, u"/data/a.bak", &a);
  EXPECT_EQ(a.TargetRegistry, &registry);
  EXPECT_EQ(a.BackupRegistry, &registry);
  // Paths are listed relative to RootPath and in order, not as added: folders end in a slash, and
  // both entries for the same path appear.
  EXPECT_EQ(registry.Listing(TUndoPathRegistry::TargetTree),
            (std::vector<std::u16string>{u"x/", u"x/b.txt", u"x/y/", u"x/y/a.txt", u"x/y/a.txt"}));
  EXPECT_EQ(registry.Listing(TUndoPathRegistry::BackupTree), (std::vector<std::u16string>{u"a.bak"}));
  // The file's own paths are filled in before it leaves, matching those it was registered under.
  a.TargetFile = u"/data/x/y/a.txt";
  a.BackupFile = u"/data/a.bak";
  a.LeaveRegistries();
  EXPECT_EQ(a.TargetRegistry, nullptr);
  EXPECT_EQ(a.BackupRegistry, nullptr);
  // Only one of the two equal paths goes.
  EXPECT_EQ(registry.Listing(TUndoPathRegistry::TargetTree),
            (std::vector<std::u16string>{u"x/", u"x/b.txt", u"x/y/", u"x/y/a.txt"}));
  EXPECT_TRUE(registry.Listing(TUndoPathRegistry::BackupTree).empty());
  registry.Update(true, TUndoPathRegistry::TargetTree, u"/data/x/b.txt", &b);
  EXPECT_EQ(b.TargetRegistry, nullptr);
  // x/ stays after losing b.txt because it still holds y/.
  EXPECT_EQ(registry.Listing(TUndoPathRegistry::TargetTree),
            (std::vector<std::u16string>{u"x/", u"x/y/", u"x/y/a.txt"}));
}

}  // namespace
}  // namespace vtq
