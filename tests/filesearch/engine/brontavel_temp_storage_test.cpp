// Temporary storage: where streams are held, the budget, spilling, and the
// save that puts a stream's bytes at a target.
#include "filesearch/engine/brontavel_temp_storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <thread>
#include <vector>

#include "file_writing_support.h"
#include "platform/files.h"

namespace vtq {
namespace {

using testing_support::FolderNames;
using testing_support::ModeOf;
using testing_support::ReadFileBytes;
using testing_support::TScratchFolder;
using testing_support::WriteFileBytes;

// Streams are local to the tests and give their counted memory back to temp_ when they go, so they
// must not outlive the fixture. The scratch folder is declared first and therefore removed last.
class TempStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { temp_.Prepare(100, true, scratch_.U("temp")); }
  TScratchFolder scratch_;
  TBrontavelTemp temp_;
};

TEST_F(TempStorageTest, RequestsGoToMemoryOrFileByBudget) {
  // Prepare takes the budget in MiB, while MemoryBudget and MemoryInUse count bytes. The budget
  // here is 104857600, and an eighth of it is 13107200.
  constexpr int64_t kBudget = 100 * 1048576;
  ASSERT_EQ(temp_.MemoryBudget(), kBudget);
  struct Case {
    int64_t inUse;
    int64_t size;
    bool memory;
  } cases[] = {
      {0, 13107201, false},          // more than an eighth of the budget
      {0, 13107200, true},           // an eighth
      {kBudget, 65536, true},        // small requests stay in memory
      {kBudget, 65537, false},       //
      {kBudget - 65537, 65537, true},  // just fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inUse) + " " + std::to_string(c.size));
    // The counter is set directly, which imitates a loaded process without allocating anything.
    temp_.MemoryInUse = c.inUse;
    {
      auto s = temp_.NewTempStream(u"stf", u"", c.size);
      EXPECT_EQ(s->MemoryHeld(), c.memory);
      // The requested size is counted at once, before any write. A stream held in a file adds
      // nothing.
      EXPECT_EQ(temp_.MemoryInUse.load(), c.inUse + (c.memory ? c.size : 0));
      if (!c.memory) {
        // The file name starts with the prefix given to NewTempStream, and an empty folder
        // argument means the prepared one.
        EXPECT_EQ(s->FileName().rfind(temp_.TempFolder() + u"/stf", 0), 0u);
        EXPECT_TRUE(testing_support::PathExists(Utf16ToUtf8(s->FileName())));
      }
    }
    // The stream ended with the inner block and must have returned exactly what it took.
    EXPECT_EQ(temp_.MemoryInUse.load(), c.inUse);
  }
  // The last case left its invented load in the counter, with no stream to give it back.
  temp_.MemoryInUse = 0;
  EXPECT_TRUE(FolderNames(scratch_.P("temp")).empty());  // files go with their streams
}

TEST_F(TempStorageTest, AStreamWrittenPastTheBudgetSpillsAndGoesOn) {
  // Preparing again replaces the budget set in SetUp.
  temp_.Prepare(1, true, scratch_.U("temp"));  // 1 MiB
  auto s = temp_.NewTempStream(u"bnq", scratch_.U("spill"), 65536);
  ASSERT_TRUE(s->MemoryHeld());
  const std::string chunk(300000, 'a');
  s->WriteBuffer(chunk.data(), chunk.size());
  s->WriteBuffer(chunk.data(), chunk.size());
  // 600000 bytes are below the 1048576 of the budget, so the stream is still in memory.
  EXPECT_TRUE(s->MemoryHeld());
  s->WriteBuffer(chunk.data(), chunk.size());
  s->WriteBuffer(chunk.data(), chunk.size());  // 1.2 MB > 1 MiB
  ASSERT_FALSE(s->MemoryHeld());
  // Spilling hands back all the memory that was counted for the stream.
  EXPECT_EQ(temp_.MemoryInUse.load(), 0);
  EXPECT_EQ(s->FileName().rfind(scratch_.U("spill/bnq"), 0), 0u);  // into its own folder
  // The caller keeps the same stream object after the move to a file, and writing goes on at the
  // end: 4 times 300000 plus 3 gives 1200003.
  s->WriteBuffer("end", 3);
  EXPECT_EQ(s->Size(), 1200003);
  // The file is read by name while the stream is still open, so the bytes moved from memory and
  // those written later must all have reached it.
  EXPECT_EQ(ReadFileBytes(Utf16ToUtf8(s->FileName())), chunk + chunk + chunk + chunk + "end");
}

TEST_F(TempStorageTest, SizesSeeksAndClearing) {
  auto s = temp_.NewTempStream(u"pre", u"", 100);
  s->WriteBuffer("0123456789", 10);
  const int64_t counted = temp_.MemoryInUse.load();
  // The count follows the capacity asked for, 100, and not the 10 bytes written.
  EXPECT_EQ(counted, 100);
  s->SetSize(0);
  EXPECT_EQ(s->Size(), 0);
  EXPECT_EQ(s->MemoryStream()->Capacity(), 100);  // the buffer stays, and counted
  EXPECT_EQ(temp_.MemoryInUse.load(), counted);
  s->WriteBuffer("abc", 3);
  s->Clear();
  EXPECT_EQ(s->Size(), 0);
  EXPECT_EQ(s->MemoryStream()->Capacity(), 100);
  s->WriteBuffer("x", 1);
  // 20000 is rounded up to three steps of 8192, which makes 24576. The counter has to follow, or
  // the budget would drift away from the memory really held.
  s->SetSize(20000);  // grows in steps of 8 KiB
  EXPECT_EQ(s->MemoryStream()->Capacity(), 24576);
  EXPECT_EQ(temp_.MemoryInUse.load(), 24576);
  // The inner handler checks the text and throws again, so that the outer check still sees the
  // exception.
  EXPECT_THROW(
      try { s->SetSize32(5); } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Do not use 32-bit SetSize");
        throw;
      },
      Exception);
  EXPECT_THROW(
      try { s->Seek32(5, soBeginning); } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Do not use 32-bit Seek");
        throw;
      },
      Exception);
}

TEST_F(TempStorageTest, AppendLeavesThePositionAfterTheAppendedBytes) {
  // Every pair of memory-held and file-held source and destination.
  for (int kinds = 0; kinds < 4; ++kinds) {
    SCOPED_TRACE(kinds);
    // The two bits of kinds choose the holders: 1 puts the source in a file, 2 the destination.
    // 20000000 is above the limit of 13107200 for one memory request.
    auto source = temp_.NewTempStream(u"src", u"", (kinds & 1) ? 20000000 : 100);
    auto dest = temp_.NewTempStream(u"dst", u"", (kinds & 2) ? 20000000 : 100);
    source->WriteBuffer("SOURCE", 6);
    dest->WriteBuffer("head-", 5);
    // The source stands at its end after the write, so a count of 0 has to rewind it, or nothing
    // would be copied.
    dest->Append(*source, 0);  // the whole source from its start
    // Written without a seek, so a wrong position after Append would show up as a misplaced or
    // overwritten character.
    dest->WriteBuffer("-", 1);
    // Position 2 of SOURCE is the U, so three bytes give URC.
    source->Seek(2, soBeginning);
    dest->Append(*source, 3);  // three bytes from its position
    dest->WriteBuffer("!", 1);
    dest->Seek(0, soBeginning);
    EXPECT_EQ(ReadStreamToEnd(*dest), "head-SOURCE-URC!");
  }
  EXPECT_EQ(temp_.MemoryInUse.load(), 0);
}

TEST_F(TempStorageTest, AppendOfAFileIntoMemorySpillsPastTheBudget) {
  temp_.Prepare(1, true, scratch_.U("temp"));
  // An eighth of 1 MiB is 131072, so this request goes to a file.
  auto source = temp_.NewTempStream(u"src", u"", 2000000);
  ASSERT_FALSE(source->MemoryHeld());
  const std::string big(1500000, 'b');
  source->WriteBuffer(big.data(), big.size());
  // 1000 bytes are a small request and start in memory. The 1500000 bytes appended next exceed the
  // whole budget, so the destination has to change its holder during Append.
  auto dest = temp_.NewTempStream(u"dst", u"", 1000);
  dest->Append(*source, 0);
  EXPECT_FALSE(dest->MemoryHeld());
  // Both streams are in files now, so nothing may remain counted.
  EXPECT_EQ(temp_.MemoryInUse.load(), 0);
  dest->Seek(0, soBeginning);
  EXPECT_EQ(ReadStreamToEnd(*dest), big);
}

TEST_F(TempStorageTest, AFolderThatCannotBeMadeFallsBackToTheSystemFolder) {
  WriteFileBytes(scratch_.P("blocker"), "a file, not a folder");
  // No folder can be created below a regular file. Prepare does not fail but chooses another
  // folder.
  temp_.Prepare(100, true, scratch_.U("blocker/sub"));
  EXPECT_EQ(temp_.TempFolder(), TBrontavelTemp::SystemTempFolder());
  // 13 is the length of the expected ending, slash included.
  EXPECT_EQ(TBrontavelTemp::SystemTempFolder().substr(TBrontavelTemp::SystemTempFolder().size() - 13),
            u"/Vantorique 4");
  // A long folder is taken as it is.
  std::string longFolder = scratch_.P("");
  while (longFolder.size() < 400) longFolder += "a-long-folder-name/";
  temp_.Prepare(100, true, Utf8ToUtf16(longFolder));
  // TempFolder gives the path without the slash at its end, so one is added for the comparison.
  EXPECT_EQ(temp_.TempFolder() + u"/", Utf8ToUtf16(longFolder));
  // The size forces a file, which proves that the long path can really be used for creating one.
  auto s = temp_.NewTempStream(u"stf", u"", 50000000);
  EXPECT_EQ(s->FileName().rfind(temp_.TempFolder(), 0), 0u);
}

TEST_F(TempStorageTest, SaveAsKeepsModeAndLinksOfTheTargetAndLeavesNoTemporaryFile) {
  for (bool memory : {true, false}) {
    SCOPED_TRACE(memory);
    // The second pass starts from the old content again. The link is removed before it is made,
    // since creating a link fails when the name exists.
    WriteFileBytes(scratch_.P("out/run.sh"), "old");
    ::chmod(scratch_.P("out/run.sh").c_str(), 0755);
    ::unlink(scratch_.P("out/link").c_str());
    ::symlink("run.sh", scratch_.P("out/link").c_str());
    // 50000000 exceeds the limit for one memory request and gives a file, while NewMemoryStream
    // gives memory. Both ways of saving must have the same outcome.
    auto s = memory ? temp_.NewMemoryStream(u"bnq", scratch_.U("out"), 65536)
                    : temp_.NewTempStream(u"bnq", scratch_.U("out"), 50000000);
    ASSERT_EQ(s->MemoryHeld(), memory);
    s->WriteBuffer("new", 3);
    std::u16string message;
    // The save goes through the link: run.sh gets the new bytes and keeps its mode, and no
    // separate file appears in place of it.
    ASSERT_TRUE(s->SaveAs(scratch_.U("out/link"), message)) << Utf16ToUtf8(message);
    EXPECT_EQ(ReadFileBytes(scratch_.P("out/run.sh")), "new");
    EXPECT_EQ(ModeOf(scratch_.P("out/run.sh")), 0755u);
    // A stream held in a file has that file in this same folder, so it must go before the names
    // are listed.
    s.reset();
    EXPECT_EQ(FolderNames(scratch_.P("out")), (std::vector<std::string>{"link", "run.sh"}));
  }
  // A new target gets the mode of any new file, not that of the private
  // temporary file.
  for (bool memory : {true, false}) {
    auto s = memory ? temp_.NewMemoryStream(u"bnq", scratch_.U("out"), 65536)
                    : temp_.NewTempStream(u"bnq", scratch_.U("out"), 50000000);
    s->WriteBuffer("fresh", 5);
    std::u16string message;
    const std::string name = memory ? "out/fresh-memory.txt" : "out/fresh-file.txt";
    ASSERT_TRUE(s->SaveAs(scratch_.U(name), message));
    EXPECT_EQ(ModeOf(scratch_.P(name)), DefaultNewFileMode()) << name;
  }
  // A target that cannot be written stays as it was, with a message.
  auto s = temp_.NewTempStream(u"bnq", u"", 10);
  s->WriteBuffer("x", 1);
  std::u16string message;
  ::mkdir(scratch_.P("out/folder").c_str(), 0755);
  // The target is a folder, so the save has to fail.
  EXPECT_FALSE(s->SaveAs(scratch_.U("out/folder"), message));
  EXPECT_FALSE(message.empty());
  // A failed save does not take the stream's content away: its 10 requested bytes are still
  // counted.
  EXPECT_EQ(temp_.MemoryInUse.load(), 10);
}

TEST_F(TempStorageTest, StaleTemporaryFilesOfEndedProcessesGo) {
  // A name counts as ours with a prefix, a tilde, the process id in hexadecimal, a dash, a number
  // and .tmp; 1a2b is read as 6699. The refused names lack the id, the number, the tilde or the
  // extension, or have a G, which is no hexadecimal digit.
  const struct {
    const char16_t* name;
    bool ours;
    int64_t pid;
  } names[] = {
      {u"stf~1a2b-3.tmp", true, 0x1a2b}, {u"bnq~ff-0.tmp", true, 0xff}, {u"stf~-3.tmp", false, 0},
      {u"stf~12-.tmp", false, 0},        {u"stf~1G-3.tmp", false, 0},   {u"stf12-3.tmp", false, 0},
      {u"stf~12-3.txt", false, 0},
  };
  for (const auto& n : names) {
    int64_t pid = 0;
    EXPECT_EQ(IsTempFileName(n.name, pid), n.ours) << Utf16ToUtf8(n.name);
    // The id is compared only for accepted names.
    if (n.ours) {
      EXPECT_EQ(pid, n.pid);
    }
  }
  // The child ends at once and is waited for, which yields the id of a process that no longer
  // exists. _exit keeps it from running the test program's own exit handlers.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  char mine[64], gone[64];
  std::snprintf(mine, sizeof mine, "stf~%x-1.tmp", unsigned(::getpid()));
  std::snprintf(gone, sizeof gone, "stf~%x-1.tmp", unsigned(ended));
  WriteFileBytes(scratch_.P(std::string("keep/") + mine), "running");
  WriteFileBytes(scratch_.P(std::string("keep/") + gone), "ended");
  WriteFileBytes(scratch_.P("keep/notes.tmp"), "not ours");
  // Prepare does the cleaning. It removes the file of the ended process, but keeps that of this
  // running one and any file whose name does not fit the pattern.
  temp_.Prepare(100, true, scratch_.U("keep"));
  EXPECT_EQ(FolderNames(scratch_.P("keep")), (std::vector<std::string>{"notes.tmp", mine}));
  // Names made here are ours.
  int64_t pid = 0;
  const std::u16string made = temp_.MakeTempFileName(u"bnq", u"");
  // IsTempFileName takes a bare name, so the folder part is cut off first.
  EXPECT_TRUE(IsTempFileName(made.substr(made.rfind(u'/') + 1), pid));
  EXPECT_EQ(pid, ::getpid());
}

// Each stream belongs to one thread; what the threads share is the storage with its counter and
// its file names. An update lost between threads would leave the counter off zero at the end.
TEST_F(TempStorageTest, ManyThreadsLeaveNoMemoryCounted) {
  temp_.Prepare(2, true, scratch_.U("temp"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      const std::string chunk(7000 + t * 1000, char('a' + t));
      for (int round = 0; round < 12; ++round) {
        // The requests run from 1000 to 56000 bytes, all within the small size that stays in
        // memory, and the writes then make the streams grow.
        auto s = temp_.NewTempStream(u"thr", u"", 1000 + round * 5000);
        for (int i = 0; i < 10 + round * 2; ++i) s->WriteBuffer(chunk.data(), chunk.size());
        // Some rounds empty the stream, some set it to 100000 bytes and round 0 does both, so the
        // count is adjusted by resizing as well as by writing.
        if (round % 3 == 0) s->SetSize(0);
        if (round % 5 == 0) s->SetSize(100000);
      }
    });
  }
  // All threads must have ended before the check, since a live stream still holds counted memory.
  for (auto& t : threads) t.join();
  EXPECT_EQ(temp_.MemoryInUse.load(), 0);
  EXPECT_TRUE(FolderNames(scratch_.P("temp")).empty());
}

}  // namespace
}  // namespace vtq
