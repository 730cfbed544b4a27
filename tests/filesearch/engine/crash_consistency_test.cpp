// A replace in files killed at any moment: a child process writes targets
// the way a worker does and ends after its k-th mutating file call (for
// every k), or is killed at a random moment; the parent then checks the
// disk. Every target holds exactly its old or its new bytes; whenever it
// holds the new ones its backup holds the old ones with the old time; an
// interrupted undo leaves each file old or new too; temporary files stay in
// the temporary folder and the targets' folder.
//
// VTQ_CRASH_RUNS=<n> sets the number of random kills (default 40; tools/crash_runs.sh runs more).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "file_writing_support.h"
#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_selection.h"
#include "platform/files.h"
#include "target_run_driver.h"

namespace vtq {
namespace {

using testing_support::FolderNames;
using testing_support::MtimeNs;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::SetMtime;
using testing_support::TDriverFile;
using testing_support::TScratchFolder;
using testing_support::WriteFileBytes;

struct TFileCase {
  std::string name;
  std::string oldBytes;
  std::string newBytes;
};

class CrashConsistency : public ::testing::Test {
 protected:
  CrashConsistency() {
    files_ = {
        {"plain.txt", std::string(3000, 'o'), std::string(5000, 'n')},
        {"script.sh", "#!/bin/sh\necho old\n", "#!/bin/sh\necho new\n"},
        {"big.dat", std::string(100000, 'O'), std::string(80000, 'N')},
    };
  }

  std::string T(const std::string& name) const { return scratch_.P("t/" + name); }

  void Lay() {
    testing_support::RemoveAll(scratch_.P("t"));
    testing_support::RemoveAll(scratch_.P("temp"));
    for (size_t i = 0; i < files_.size(); ++i) {
      WriteFileBytes(T(files_[i].name), files_[i].oldBytes);
      SetMtime(T(files_[i].name), 1200000000 + static_cast<time_t>(i));
    }
    ::chmod(T("script.sh").c_str(), 0755);
    WriteFileBytes(T("plain.txt.bak"), "an older backup");
  }

  // The run of the child: replace every file (memory-held or file-held
  // streams by Budget), then, with Undo, undo it all.
  void RunChild(int32_t BudgetMiB, bool Undo, int64_t FaultAfterUndoStart) {
    TBrontavelTemp temp;
    temp.Prepare(BudgetMiB, true, scratch_.U("temp"));
    TBrontavelFileSelection selection(false);
    TBrontavelAction action;
    TUndoAction record(selection, action);
    std::vector<TDriverFile> files;
    for (const TFileCase& f : files_) files.push_back({T(f.name), f.newBytes});
    if (!testing_support::ReplaceFilesLikeAWorker(record, temp, files, TBackupType::SingleBak)) ::_exit(3);
    if (!Undo) return;
    if (FaultAfterUndoStart > 0) {
      ::setenv("VTQ_FILE_FAULT_AFTER", std::to_string(FaultAfterUndoStart).c_str(), 1);
      ResetFileFaultSwitch();
    }
    record.Undo();
    if (record.Status != TUndoActionStatus::Allundone) ::_exit(4);
  }

  // Forks the child; K > 0 ends it after its K-th mutating call (counted from
  // the start of the undo with Undo). Answers the child's exit status.
  int Fork(int32_t BudgetMiB, bool Undo, int64_t K) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!Undo && K > 0) {
        ::setenv("VTQ_FILE_FAULT_AFTER", std::to_string(K).c_str(), 1);
      } else {
        ::unsetenv("VTQ_FILE_FAULT_AFTER");
      }
      ResetFileFaultSwitch();
      RunChild(BudgetMiB, Undo, Undo ? K : 0);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // The disk after a stop: old or new, and a backup of the old whenever the
  // new is there. Answers how many files hold their new bytes.
  int CheckDisk(const std::string& Where) {
    int fresh = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
      const TFileCase& f = files_[i];
      const std::string now = ReadFileBytes(T(f.name));
      EXPECT_TRUE(now == f.oldBytes || now == f.newBytes) << Where << " " << f.name << " size " << now.size();
      if (now == f.newBytes) {
        ++fresh;
        EXPECT_EQ(ReadFileBytes(T(f.name + ".bak")), f.oldBytes) << Where << " " << f.name;
        EXPECT_EQ(MtimeNs(T(f.name + ".bak")), (1200000000 + int64_t(i)) * 1000000000) << Where << " " << f.name;
      } else {
        EXPECT_EQ(MtimeNs(T(f.name)), (1200000000 + int64_t(i)) * 1000000000) << Where << " " << f.name;
      }
    }
    EXPECT_EQ(testing_support::ModeOf(T("script.sh")), 0755u) << Where;
    // Nothing was left beside the two folders.
    for (const std::string& name : FolderNames(scratch_.Path()))
      EXPECT_TRUE(name == "t" || name == "temp") << Where << " " << name;
    return fresh;
  }

  TScratchFolder scratch_{testing_support::MemoryBackedBase()};
  std::vector<TFileCase> files_;
};

TEST_F(CrashConsistency, EveryStopOfAReplaceRunLeavesOldOrNewWithBackups) {
  for (int32_t budget : {100, 0}) {  // memory-held streams, file-held streams
    bool finished = false;
    int64_t k = 1;
    for (; !finished && k < 2000; ++k) {
      Lay();
      const int status = Fork(budget, false, k);
      ASSERT_TRUE(WIFEXITED(status));
      finished = WEXITSTATUS(status) == 0;
      if (!finished) {
        ASSERT_EQ(WEXITSTATUS(status), kFileFaultExitCode) << "k=" << k;
      }
      const int fresh = CheckDisk("budget " + std::to_string(budget) + " k=" + std::to_string(k));
      if (finished) {
        EXPECT_EQ(fresh, 3);
      }
    }
    EXPECT_TRUE(finished) << "budget " << budget;
    EXPECT_GT(k, 20);  // the switch did stop the run on its way
  }
}

TEST_F(CrashConsistency, EveryStopOfAnUndoLeavesOldOrNew) {
  bool finished = false;
  for (int64_t k = 1; !finished && k < 2000; ++k) {
    Lay();
    const int status = Fork(0, true, k);
    ASSERT_TRUE(WIFEXITED(status));
    finished = WEXITSTATUS(status) == 0;
    if (!finished) {
      ASSERT_EQ(WEXITSTATUS(status), kFileFaultExitCode) << "k=" << k;
    }
    const int fresh = CheckDisk("undo k=" + std::to_string(k));
    if (finished) {
      EXPECT_EQ(fresh, 0);
    }
  }
  EXPECT_TRUE(finished);
}

TEST_F(CrashConsistency, KillsAtRandomMomentsLeaveOldOrNew) {
  const char* runs = std::getenv("VTQ_CRASH_RUNS");
  const int count = runs ? std::max(1, std::atoi(runs)) : 40;
  // Kills fall anywhere within the time one whole run takes here.
  Lay();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Fork(0, true, 0), 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::uniform_int_distribution<int64_t> delay(0, std::max<int64_t>(1000, span.count()));
  std::mt19937 random(20261215);
  for (int run = 0; run < count; ++run) {
    Lay();
    const bool undo = run % 3 == 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::unsetenv("VTQ_FILE_FAULT_AFTER");
      ResetFileFaultSwitch();
      RunChild(run % 2 ? 0 : 100, undo, 0);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    CheckDisk("random run " + std::to_string(run));
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace vtq
