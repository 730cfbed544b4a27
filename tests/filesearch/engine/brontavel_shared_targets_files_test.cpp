// Shared targets reaching the disk: a new target written, an existing one
// backed up once and replaced, a backup that cannot be made leaving the
// file untouched and nothing committed, an abort touching nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "file_writing_support.h"
#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_shared_targets.h"
#include "filesearch/engine/brontavel_targets.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/model/file_search_prefs.h"
#include "settings/prefs_base.h"

namespace vtq {
namespace {

using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TScratchFolder;
using testing_support::WriteFileBytes;

// Runs a single shared target end to end against real files in a scratch folder, so both the
// replaced file and its backup are checked as bytes on disk. Run builds a new target control, sink
// and builder per call, while the fixture keeps what has to outlast one call: the set of backed-up
// paths and the log in Written. Calling Run twice within a test therefore acts as one run that
// writes the same target again. Backup makes the control that the tests hand to Run, and its copy
// lands beside the target as out.txt.bak.
class SharedTargetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Prepare(100, true, scratch_.U("temp"));
    // The prefs are registered by address, so TearDown has to clear that pointer before prefs_ is
    // destroyed with the fixture.
    SetFileSearchPrefs(&prefs_);
  }
  void TearDown() override { SetFileSearchPrefs(nullptr); }

  // A "single" run writing "A|B" into out.txt, finished through the
  // controls; what the undo record would receive lands in Written.
  std::vector<TSharedTargetResult> Run(TBackupControl* Backup, bool Aborted) {
    TTargetControl target(TTargetType::Single, TTargetDest::SingleFolder, scratch_.U("out.txt"), nullptr, &roots_,
                          nullptr, &numbers_, nullptr, &temp_);
    TControlSharedTargetSink sink(target, Backup);
    // This hook and NoteBackedUp share backed_, so a second Run in the same test finds out.txt
    // listed and keeps the first backup.
    sink.IsBackedUp = [&](const std::u16string& P) { return backed_.count(P) > 0; };
    sink.NoteBackedUp = [&](const std::u16string& P) { backed_.insert(P); };
    sink.OnWritten = [&](const TSharedTargetWritten& W) { Written.push_back(W); };
    TSharedTargetSettings s;
    s.Order = TTargetOrder::AlphaInc;
    s.Texts.FileSeparator = "|";
    TSingleTargetBuilder b(scratch_.U("out.txt"), s);
    // b is handed in before a, so the expected "A|B" proves that AlphaInc sorted the parts instead
    // of keeping arrival order.
    for (auto [path, text] : {std::pair{"src/b", "B"}, {"src/a", "A"}}) {
      TSharedTargetPart* p = b.GetPart(scratch_.U(path), 0);
      p->WriteRecord(text);
      b.AddPart(p);
    }
    return b.Finish(Aborted, sink);
  }
  std::unique_ptr<TBackupControl> Backup() {
    return std::make_unique<TBackupControl>(TBackupType::SingleBak, TBackupDest::SameFolder, u"", &roots_, nullptr,
                                            &numbers_, nullptr);
  }

  std::vector<TSharedTargetWritten> Written;
  TScratchFolder scratch_;
  TBrontavelTemp temp_;
  TBrontavelBasePrefs prefs_;
  TSearchRootHistory roots_;
  TNumberPlaceholderHistory numbers_;
  std::set<std::u16string> backed_;
};

TEST_F(SharedTargetFilesTest, ANewTargetIsWrittenWithoutBackup) {
  auto backup = Backup();
  auto results = Run(backup.get(), false);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Error, bqeNone) << Utf16ToUtf8(results[0].Message);
  EXPECT_EQ(ReadFileBytes(scratch_.P("out.txt")), "A|B");
  EXPECT_FALSE(PathExists(scratch_.P("out.txt.bak")));
  ASSERT_EQ(Written.size(), 1u);
  EXPECT_FALSE(Written[0].BackedUp);
  // A target that did not exist counts as size 0; the new size of 3 is the two letters plus the
  // separator.
  EXPECT_EQ(Written[0].OldSize, 0);
  EXPECT_EQ(Written[0].NewSize, 3);
}

TEST_F(SharedTargetFilesTest, AnExistingTargetIsBackedUpOncePerRun) {
  WriteFileBytes(scratch_.P("out.txt"), "old!");
  auto backup = Backup();
  Run(backup.get(), false);
  EXPECT_EQ(ReadFileBytes(scratch_.P("out.txt")), "A|B");
  EXPECT_EQ(ReadFileBytes(scratch_.P("out.txt.bak")), "old!");
  ASSERT_EQ(Written.size(), 1u);
  EXPECT_TRUE(Written[0].BackedUp);
  EXPECT_EQ(Written[0].BackupName, scratch_.U("out.txt.bak"));
  EXPECT_EQ(Written[0].OldSize, 4);
  // Written again in the same run: the backup of the old bytes stays.
  Run(backup.get(), false);
  EXPECT_EQ(ReadFileBytes(scratch_.P("out.txt.bak")), "old!");
  // Written grows across calls, so the second write is at index 1.
  EXPECT_FALSE(Written[1].BackedUp);
}

TEST_F(SharedTargetFilesTest, AFailedBackupOrAnAbortLeavesTheFileUntouched) {
  WriteFileBytes(scratch_.P("out.txt"), "old!");
  ::mkdir(scratch_.P("out.txt.bak").c_str(), 0755);  // the backup's place is taken
  auto backup = Backup();
  auto results = Run(backup.get(), false);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Error, bqeBackupFail);
  EXPECT_FALSE(results[0].Message.empty());
  EXPECT_EQ(ReadFileBytes(scratch_.P("out.txt")), "old!");
  // OnWritten stays silent when the backup fails, so the undo record gets no entry for a file that
  // was not replaced.
  EXPECT_TRUE(Written.empty());
  ::rmdir(scratch_.P("out.txt.bak").c_str());
  // With the directory gone a backup could succeed again, so the missing out.txt.bak below shows
  // that the abort stops before the backup step.
  EXPECT_TRUE(Run(backup.get(), true).empty());
  EXPECT_EQ(ReadFileBytes(scratch_.P("out.txt")), "old!");
  EXPECT_FALSE(PathExists(scratch_.P("out.txt.bak")));
  EXPECT_TRUE(Written.empty());
}

}  // namespace
}  // namespace vtq
