// The batch reader on its own: files of one and of several folders read
// whole, each into its own place, what fails (a missing file, a folder, a
// folder closed), queues of its full size, a read capped below the file's
// size, and batches one after another through the same slots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filesearch/engine/batch_file_reader.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

class BatchFileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vtq_batch_reader_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    if (!reader_.Usable()) GTEST_SKIP() << "no io_uring here: the engine reads file by file";
  }
  void TearDown() override {
    for (int fd : folders_) ::close(fd);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A file's bytes: its name repeated to Size bytes (no two files alike).
  static std::string Bytes(const std::string& Name, size_t Size) {
    std::string b;
    while (b.size() < Size) b += Name + ';';
    b.resize(Size);
    return b;
  }
  void File(const std::string& Rel, const std::string& Bytes) {
    fs::create_directories(fs::path(dir_ + "/" + Rel).parent_path());
    std::ofstream(dir_ + "/" + Rel, std::ios::binary) << Bytes;
  }
  int Folder(const std::string& Rel) {
    const int fd = ::open((dir_ + "/" + Rel).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << Rel;
    folders_.push_back(fd);
    return fd;
  }
  std::string dir_;
  std::vector<int> folders_;
  TBatchFileReader reader_;
};

TEST_F(BatchFileReaderTest, EachFileIsReadWholeIntoItsOwnPlace) {
  // Sizes about the boundaries a reader might round at, none and one byte,
  // and files of three folders and of names outside ASCII.
  const struct {
    std::string Folder, Name;
    size_t Size;
  } files[] = {
      {"a", "empty", 0},        {"a", "one", 1},          {"a", "x63", 63},          {"a", "x64", 64},
      {"b", "x65", 65},         {"b", "page", 4096},      {"b", "page1", 4097},      {"b/c", "big", 300000},
      {"b/c", "caf\xC3\xA9", 77}, {"b/c", "\xE6\x9D\xB1.txt", 5000},
  };
  std::vector<std::vector<uint8_t>> buffers;
  for (const auto& f : files) {
    File(f.Folder + "/" + f.Name, Bytes(f.Name, f.Size));
    buffers.emplace_back(f.Size + 1, uint8_t(0xEE));
  }
  const int64_t before = BatchFilesRead();
  for (size_t i = 0; i < std::size(files); ++i)
    ASSERT_TRUE(reader_.Add(Folder(files[i].Folder), files[i].Name, buffers[i].data(), uint32_t(files[i].Size + 1)));
  reader_.Run();
  ASSERT_EQ(reader_.Count(), int32_t(std::size(files)));
  for (size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].Name);
    EXPECT_EQ(reader_.Got(int32_t(i)), int64_t(files[i].Size));
    EXPECT_EQ(std::string(buffers[i].begin(), buffers[i].begin() + std::ptrdiff_t(files[i].Size)),
              Bytes(files[i].Name, files[i].Size));
    EXPECT_EQ(buffers[i].back(), 0xEE);  // nothing past the file
  }
  EXPECT_EQ(BatchFilesRead() - before, int64_t(std::size(files)));
}

TEST_F(BatchFileReaderTest, WhatCannotBeReadAnswersMinusOneAndTheRestIsRead) {
  File("f/ok1", "first");
  File("f/ok2", "second");
  fs::create_directories(dir_ + "/f/sub");
  const int folder = Folder("f");
  const int closed = Folder("f");
  ::close(closed);
  folders_.pop_back();
  uint8_t b[6][16] = {};
  ASSERT_TRUE(reader_.Add(folder, "ok1", b[0], 16));
  ASSERT_TRUE(reader_.Add(folder, "missing", b[1], 16));
  ASSERT_TRUE(reader_.Add(folder, "sub", b[2], 16));      // a folder: opened, not read
  ASSERT_TRUE(reader_.Add(closed, "ok1", b[3], 16));      // its folder no longer open
  ASSERT_TRUE(reader_.Add(folder, "ok2", b[4], 3));       // capped: three bytes
  ASSERT_TRUE(reader_.Add(folder, "ok2", b[5], 16));
  reader_.Run();
  const int64_t want[] = {5, -1, -1, -1, 3, 6};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(reader_.Got(i), want[i]) << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b[0]), 5), "first");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b[4]), 4), std::string("sec") + '\0');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b[5]), 6), "second");
}

TEST_F(BatchFileReaderTest, BatchesFollowOneAnotherThroughTheSameSlots) {
  // Three batches of a full queue each, every one run in two parts (as the
  // engine runs one when its folder changes), the slots reused each time.
  std::vector<std::string> names;
  for (int i = 0; i < TBatchFileReader::kMaxFiles; ++i) {
    names.push_back("n" + std::to_string(i));
    File("d/" + names.back(), Bytes(names.back(), size_t(100 + 37 * i)));
  }
  const int folder = Folder("d");
  for (int batch = 0; batch < 3; ++batch) {
    SCOPED_TRACE(batch);
    reader_.Clear();
    std::vector<std::vector<uint8_t>> buffers(names.size(), std::vector<uint8_t>(2000, 0));
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_TRUE(reader_.Add(folder, names[i], buffers[i].data(), 2000));
      if (i == 5) reader_.Run();
    }
    EXPECT_FALSE(reader_.Add(folder, names[0], buffers[0].data(), 2000));  // the queue is full
    reader_.Run();
    reader_.Run();  // nothing new: nothing happens
    for (size_t i = 0; i < names.size(); ++i) {
      const size_t size = 100 + 37 * i;
      ASSERT_EQ(reader_.Got(int32_t(i)), int64_t(size)) << names[i];
      EXPECT_EQ(std::string(buffers[i].begin(), buffers[i].begin() + std::ptrdiff_t(size)), Bytes(names[i], size));
    }
  }
}

// Files whose pages are not in memory (the first search of a tree) are read
// by the system after the call has handed them over: Run waits for each.
TEST_F(BatchFileReaderTest, FilesOutOfTheCacheAreWaitedFor) {
  const int32_t n = TBatchFileReader::kMaxFiles;
  const size_t size = 200000;
  for (int32_t i = 0; i < n; ++i) {
    const std::string name = "cold" + std::to_string(i);
    File("c/" + name, Bytes(name, size));
    const int fd = ::open((dir_ + "/c/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  const int folder = Folder("c");
  std::vector<std::vector<uint8_t>> buffers(size_t(n), std::vector<uint8_t>(size + 1, 0));
  for (int32_t i = 0; i < n; ++i)
    ASSERT_TRUE(reader_.Add(folder, "cold" + std::to_string(i), buffers[size_t(i)].data(), uint32_t(size + 1)));
  reader_.Run();
  for (int32_t i = 0; i < n; ++i) {
    const std::string name = "cold" + std::to_string(i);
    ASSERT_EQ(reader_.Got(i), int64_t(size)) << name;
    EXPECT_EQ(std::string(buffers[size_t(i)].begin(), buffers[size_t(i)].end() - 1), Bytes(name, size)) << name;
  }
}

TEST_F(BatchFileReaderTest, SwitchedOffNoReaderIsUsable) {
  SetBatchFileReads(false);
  TBatchFileReader other;
  EXPECT_FALSE(other.Usable());
  EXPECT_FALSE(reader_.Usable());
  SetBatchFileReads(true);
  EXPECT_TRUE(reader_.Usable());
}

}  // namespace
}  // namespace vtq
