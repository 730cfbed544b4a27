// A replace run of the engine stopped anywhere: a child process runs the
// engine (several workers, in place, with backups) over a fixture tree and
// ends after its k-th mutating file call, for every k, or is killed at a
// random moment. Every file then holds its old or its new bytes, and every
// file with new bytes has a backup with the old ones. A run that completes
// is undone exactly, and after the backups are wiped none remains.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "file_writing_support.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "platform/user_collation.h"
#include "regex/file_mask_compiler.h"
#include "settings/prefs_base.h"

namespace vtq {
namespace {

using testing_support::MtimeNs;
using testing_support::ReadFileBytes;
using testing_support::SetMtime;
using testing_support::WriteFileBytes;

// A file of the tree by its path below "t", with its bytes before and after the replace run.
struct TTreeFile {
  std::string Name, Old, New;
};

// Lay builds the tree afresh, Fork runs the engine over it in a child, and CheckDisk judges from
// the parent what the child left. The engine's outcome is read from the disk and the exit code, as
// the child's memory is gone.
class ReplaceRunCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetUserCollation("C.UTF-8"));
    InstallFileMaskRegexCompiler();
    SetFileSearchPrefs(&prefs_);
    // The mount table presents the folder "t" as a drive of its own, which is the node the runs
    // look up and mark for recursion. TearDown takes the provider out of the global setting before
    // the fixture's members are destroyed.
    provider_ = std::make_unique<TMountTableDrives>(
        std::vector<TMountEntry>{{u"/dev/fake", Utf8ToUtf16(scratch_.P("t")), "ext4"}});
    SetDriveProvider(provider_.get());
    const std::string line = "old line with old words\n";
    std::string big;
    // 3000 lines of 24 bytes make e.txt 72000 bytes long, far larger than its neighbours.
    for (int i = 0; i < 3000; ++i) big += line;
    auto replaced = [](std::string s) {
      // The search resumes behind the inserted text. "NEW" is as long as "old", so old and new
      // files have equal sizes and only their bytes tell them apart.
      for (size_t p = s.find("old"); p != std::string::npos; p = s.find("old", p + 3)) s.replace(p, 3, "NEW");
      return s;
    };
    for (const std::string name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "d.sh", "e.txt"}) {
      const std::string old = name == std::string("e.txt") ? big : "old " + name + "\n" + line;
      files_.push_back({name, old, replaced(old)});
    }
    // Old and new are equal here, so this file never counts as rewritten, and a complete run
    // rewrites exactly the five files above.
    files_.push_back({"untouched.txt", "nothing to change\n", "nothing to change\n"});
  }
  void TearDown() override {
    SetDriveProvider(nullptr);
    SetFileSearchPrefs(nullptr);
    SetUserCollation("");
  }
  std::string T(const std::string& Name) const { return scratch_.P("t/" + Name); }
  // Removing both folders also removes the backups and temporary files a stopped run left, which
  // could otherwise satisfy or upset the next check.
  void Lay() {
    testing_support::RemoveAll(scratch_.P("t"));
    testing_support::RemoveAll(scratch_.P("temp"));
    for (size_t i = 0; i < files_.size(); ++i) {
      ::mkdir(scratch_.P("t").c_str(), 0755);
      const std::string path = T(files_[i].Name);
      std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
      WriteFileBytes(path, files_[i].Old);
      // Set after the write, which would change it. Each file gets a time of its own, so the undo
      // test can tell whether every file got its own time back.
      SetMtime(path, 1300000000 + time_t(i));
    }
    ::chmod(T("d.sh").c_str(), 0750);
  }
  // The engine's run; answers the undo record.
  std::unique_ptr<TUndoAction> RunEngine() {
    // Declared before the core that points to it, so it is destroyed after the core.
    TBrontavelTemp temp;
    temp.Prepare(1, true, scratch_.U("temp"));
    TBrontavelCore core;
    core.CompileOptions.RegexFlavor = rfPerl522;
    core.Temp = &temp;
    core.Action.Clear();
    core.Action.ActionType = TActionType::Replace;
    core.Action.SearchType = TSearchType::Literal;
    core.Action.SearchText = u"old";
    core.Action.ReplacementText = u"NEW";
    core.Action.CaseSensitive = true;
    core.Action.TargetType = TTargetType::Same;
    core.Action.BackupType = TBackupType::SingleBak;
    TBrontavelFileSelection selection(true);
    selection.IncludeFileItems = true;
    selection.MasksPerFolder = true;
    TFSFolder* drive = selection.FindNode(scratch_.U("t"), true, false, false, false, true);
    // Without a node there is no undo record, and the child then exits with 3 rather than passing
    // for a complete run.
    if (!drive) return nullptr;
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    core.SetFileSelection(&selection);
    core.Prepare();
    core.Threads = {3, true, false};
    core.Execute(1);
    core.WaitUntilFinished();
    // Taken only once the workers are done, and moved out of the core because the core ends with
    // this method while the caller may still undo.
    std::unique_ptr<TUndoAction> undo = core.TakeUndoAction();
    // The selection is declared after the core and so is destroyed before it; the results are let
    // go while both still exist.
    core.Results.reset();
    return undo;
  }
  // Beside the run: every "NEW" of the tree collected into one target
  // outside it (backed up when it exists).
  void RunSingleTarget() {
    TBrontavelTemp temp;
    temp.Prepare(1, true, scratch_.U("temp"));
    TBrontavelCore core;
    core.CompileOptions.RegexFlavor = rfPerl522;
    core.Temp = &temp;
    core.Action.Clear();
    core.Action.ActionType = TActionType::Collect;
    core.Action.SearchType = TSearchType::Regex;
    // This matches only what RunEngine has written, such as "NEW line", so it needs a finished
    // replace run before it.
    core.Action.SearchText = u"NEW [a-z]+";
    core.Action.CaseSensitive = true;
    core.Action.TargetType = TTargetType::Single;
    core.Action.TargetLocation = scratch_.U("single.txt");
    // Tests compare this target byte for byte with an earlier run's, so its order must not depend
    // on which worker finishes first.
    core.Action.TargetOrder = TTargetOrder::AlphaInc;
    core.Action.CollectBetweenType = TCollectBetweenType::All;
    core.Action.BetweenText = u"|";
    core.Action.BackupType = TBackupType::SingleBak;
    TBrontavelFileSelection selection(true);
    selection.IncludeFileItems = true;
    TFSFolder* drive = selection.FindNode(scratch_.U("t"), true, false, false, false, true);
    if (!drive) return;
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    core.SetFileSelection(&selection);
    core.Prepare();
    core.Threads = {3, true, false};
    core.Execute(1);
    core.WaitUntilFinished();
    core.Results.reset();
  }
  pid_t Fork(int64_t K) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A positive K makes the child stop after that many mutating calls; 0 clears the variable,
      // so that an inherited value cannot stop the run.
      if (K > 0)
        ::setenv("VTQ_FILE_FAULT_AFTER", std::to_string(K).c_str(), 1);
      else
        ::unsetenv("VTQ_FILE_FAULT_AFTER");
      // Comes after the change of environment, so that the switch does not keep the state copied
      // from the parent.
      ResetFileFaultSwitch();
      // The child reports 0 only for an undo record of all five files, else 3. It leaves through
      // _exit, which runs no destructors or exit handlers, so the fixture it shares with the
      // parent is not torn down twice.
      std::unique_ptr<TUndoAction> undo = RunEngine();
      ::_exit(undo && undo->Count() == 5 ? 0 : 3);
    }
    return pid;
  }
  // Old or new, with the backup of the old beside the new; answers the
  // number of files with new bytes.
  int CheckDisk(const std::string& Where) {
    int fresh = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
      const TTreeFile& f = files_[i];
      const std::string now = ReadFileBytes(T(f.Name));
      EXPECT_TRUE(now == f.Old || now == f.New) << Where << " " << f.Name << " size " << now.size();
      // A backup is demanded only beside new bytes. A stop may fall between the backup and the
      // replacement, so a backup next to old bytes is no fault.
      if (now == f.New && f.New != f.Old) {
        ++fresh;
        EXPECT_EQ(ReadFileBytes(T(f.Name + ".bak")), f.Old) << Where << " " << f.Name;
      }
    }
    // The mask drops the file type bits. The permissions have to hold at every stop, not just
    // after a complete run.
    EXPECT_EQ(testing_support::ModeOf(T("d.sh")) & 07777, 0750u) << Where;
    return fresh;
  }

  TBrontavelBasePrefs prefs_;
  testing_support::TScratchFolder scratch_{testing_support::MemoryBackedBase()};
  std::unique_ptr<TMountTableDrives> provider_;
  std::vector<TTreeFile> files_;
};

TEST_F(ReplaceRunCrash, EveryStopLeavesOldOrNewWithBackups) {
  bool finished = false;
  int64_t k = 1;
  // k grows once more after the run that completes, so it ends one above that run's number. The
  // limit of 3000 ends the loop should no run ever complete.
  for (; !finished && k < 3000; ++k) {
    Lay();
    int status = 0;
    ::waitpid(Fork(k), &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    finished = WEXITSTATUS(status) == 0;
    if (!finished) {
      // Only the fault switch's own exit code counts as a stop; a 3 from a run that ended with a
      // wrong undo record fails here.
      ASSERT_EQ(WEXITSTATUS(status), kFileFaultExitCode) << "k=" << k;
    }
    const int fresh = CheckDisk("k=" + std::to_string(k));
    if (finished) {
      EXPECT_EQ(fresh, 5);
    }
  }
  EXPECT_TRUE(finished);
  // Guards against a switch that never fires: a first run completing at k = 1 would leave k at 2.
  EXPECT_GT(k, 10);
}

TEST_F(ReplaceRunCrash, KillsAtRandomMomentsLeaveOldOrNew) {
  Lay();
  // A complete run is timed first, so that the kills can be spread over its whole length, with at
  // least a millisecond to draw from.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(Fork(0), &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::uniform_int_distribution<int64_t> delay(0, std::max<int64_t>(1000, span.count()));
  std::mt19937 random(98);
  for (int run = 0; run < 12; ++run) {
    Lay();
    // The child may have finished before the kill. Until waitpid collects it its process id is not
    // reused, so the signal cannot hit another process, and either way of ending is accepted.
    const pid_t pid = Fork(0);
    ::usleep(useconds_t(delay(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    CheckDisk("kill " + std::to_string(run));
  }
}

// The in-place run followed by a run writing a single target beside the
// tree, killed anywhere: the tree as above, and the single target old or
// complete, its old bytes backed up when it is complete.
TEST_F(ReplaceRunCrash, KillsLeaveTheSingleTargetBesideOldOrComplete) {
  const std::string single = scratch_.P("single.txt"), old = "the single target before\n";
  // The old backup goes too; one left by an earlier round would pass for the backup of this one.
  auto lay = [&] {
    Lay();
    WriteFileBytes(single, old);
    testing_support::RemoveAll(single + ".bak");
  };
  // A run in the test process itself supplies the complete target. The assertions after it make
  // sure that it differs from the old text and was backed up, as the later comparisons would
  // otherwise prove nothing.
  lay();
  RunEngine();
  RunSingleTarget();
  const std::string complete = ReadFileBytes(single);
  ASSERT_NE(complete, old);
  ASSERT_NE(complete.find("NEW line"), std::string::npos);
  ASSERT_EQ(ReadFileBytes(single + ".bak"), old);
  lay();
  const auto start = std::chrono::steady_clock::now();
  const auto forkBoth = [&] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::unsetenv("VTQ_FILE_FAULT_AFTER");
      ResetFileFaultSwitch();
      RunEngine();
      RunSingleTarget();
      ::_exit(0);
    }
    return pid;
  };
  int status = 0;
  ::waitpid(forkBoth(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // A second full run has to give the same bytes, or "complete" would be no measure for the killed
  // runs.
  EXPECT_EQ(ReadFileBytes(single), complete);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::uniform_int_distribution<int64_t> delay(0, std::max<int64_t>(1000, span.count()));
  std::mt19937 random(1998);
  for (int run = 0; run < 12; ++run) {
    lay();
    const pid_t pid = forkBoth();
    ::usleep(useconds_t(delay(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    const std::string where = "kill " + std::to_string(run);
    CheckDisk(where);
    const std::string now = ReadFileBytes(single);
    EXPECT_TRUE(now == old || now == complete) << where << " size " << now.size();
    // A kill during the first run, or early in the second, leaves the old target, and then no
    // backup is asked for.
    if (now == complete) {
      EXPECT_EQ(ReadFileBytes(single + ".bak"), old) << where;
    }
  }
}

TEST_F(ReplaceRunCrash, ACompletedRunIsUndoneExactly) {
  Lay();
  std::unique_ptr<TUndoAction> undo = RunEngine();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(CheckDisk("run"), 5);
  undo->Undo();
  for (size_t i = 0; i < files_.size(); ++i) {
    EXPECT_EQ(ReadFileBytes(T(files_[i].Name)), files_[i].Old) << files_[i].Name;
    // Nanoseconds: d.sh, at index 3, must be back at 1300000003 seconds exactly.
    EXPECT_EQ(MtimeNs(T(files_[i].Name)), (1300000000 + int64_t(i)) * 1000000000) << files_[i].Name;
  }
  EXPECT_EQ(testing_support::ModeOf(T("d.sh")) & 07777, 0750u);
  undo->WipeBackups();
  // Checked for untouched.txt as well, which had nothing to replace.
  for (const TTreeFile& f : files_) EXPECT_FALSE(testing_support::PathExists(T(f.Name + ".bak"))) << f.Name;
}

}  // namespace
}  // namespace vtq
