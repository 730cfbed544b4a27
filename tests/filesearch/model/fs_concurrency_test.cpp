// The tree shared by threads: a recursive refresh of one drive, the walk over
// another, path lookups that create nodes, and the change watcher, all at
// once. Run under ThreadSanitizer by tools/tsan.sh.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Runs three threads over one selection for two temporary drives of 64 files each, and passes when
// no lookup fails and no walk miscounts. The refresher reads the first drive again three times and
// then sets done, which the other two threads poll. The finder looks up files in that same drive
// while adding new ones, whereas the walker stays on the second drive, whose count must remain 64.
// The selection lives in an inner block, so it is destroyed before the provider is unset and the
// folders are removed.
TEST(FSConcurrency, RefreshWalkLookupAndWatcherTogether) {
  InstallFileMaskRegexCompiler();
  char a[] = "/tmp/vtq_fsconc_a_XXXXXX";
  char b[] = "/tmp/vtq_fsconc_b_XXXXXX";
  ASSERT_NE(mkdtemp(a), nullptr);
  ASSERT_NE(mkdtemp(b), nullptr);
  const std::string da = fs::canonical(a).string(), db = fs::canonical(b).string();
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      fs::create_directories(da + "/d" + std::to_string(i));
      fs::create_directories(db + "/d" + std::to_string(i));
      std::ofstream(da + "/d" + std::to_string(i) + "/f" + std::to_string(j) + ".txt") << "x";
      std::ofstream(db + "/d" + std::to_string(i) + "/f" + std::to_string(j) + ".txt") << "y";
    }
  TMountTableDrives drives(std::vector<TMountEntry>{{u"/dev/a", U16(da), "ext4"}, {u"/dev/b", U16(db), "ext4"}});
  SetDriveProvider(&drives);
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    TFSFolder* driveA = sel.FindNode(U16(da), true, false, false, false, true);
    TFSFolder* driveB = sel.FindNode(U16(db), true, false, false, false, true);
    ASSERT_NE(driveA, nullptr);
    ASSERT_NE(driveB, nullptr);
    driveA->Mark = TFSMark::Recurse;
    driveB->Mark = TFSMark::Recurse;
    driveB->Refresh(true, false);
    ASSERT_EQ(driveB->IncludedFiles, 64);

    std::atomic<bool> done{false};
    std::thread refresher([&] {
      for (int round = 0; round < 3; ++round) {
        driveA->InvalidateListings(true);
        driveA->Refresh(true, false);
      }
      TBrontavelFileSelection::FreeThreadFileMasks();
      done = true;
    });
    std::thread walker([&] {
      int walks = 0;
      // At least one walk runs even if the refresher has finished before this thread starts, so
      // the count is checked in any schedule.
      while (!done || walks == 0) {
        int count = 0;
        for (TFSFolder* n = driveB->FirstIncludedFile(false); n; n = n->NextIncludedFile(false)) ++count;
        EXPECT_EQ(count, 64);
        ++walks;
      }
    });
    std::thread finder([&] {
      // The loop makes at least eight lookups, one in each folder. The file number stays within 0
      // to 4, so i = 7 asks for d7/f2.txt, which was written before the threads began.
      for (int i = 0; !done || i < 8; ++i) {
        const std::string rel = "/d" + std::to_string(i % 8) + "/f" + std::to_string(i % 5) + ".txt";
        EXPECT_NE(sel.FindNode(U16(da + rel), false, false, true, true, false), nullptr);
        std::ofstream(da + "/d" + std::to_string(i % 8) + "/new" + std::to_string(i) + ".txt") << "z";
      }
      TBrontavelFileSelection::FreeThreadFileMasks();
    });
    refresher.join();
    walker.join();
    finder.join();
  }
  SetDriveProvider(nullptr);
  fs::remove_all(da);
  fs::remove_all(db);
}

}  // namespace
}  // namespace vtq
