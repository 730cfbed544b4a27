/*
 * Checks how a TAnsiStringList passes its bytes through streams and files. The fixture gives each
 * test a fresh temporary directory, and paths asked for through its helper are remembered and
 * removed at tear-down so that the directory itself can go. The tests fill or load a list, then
 * compare its entries or the raw bytes on disk, including what remains after a failed open or a
 * short write.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "platform/utf.h"
#include "text/byte_string_list.h"

namespace vtq {
namespace {

std::vector<std::string> Entries(const TAnsiStrings& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

class ByteStringListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/vtq_bsl_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    // rmdir succeeds only on an empty directory, so the files go first.
    for (const auto& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(ByteStringListFiles, StreamsReadFromThePositionAndWriteRawBytes) {
  TMemoryStream stream;
  // The literal is split after \xBF because a hex escape would otherwise take the following "a" as
  // another digit.
  const std::string bytes = "skip\xEF\xBB\xBF" "a\r\n\xE9\xFF\nc";
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(4);
  TAnsiStringList list;
  int changes = 0;
  list.OnChange = [&](TAnsiStringList&) { ++changes; };
  list.LoadFromStream(stream);
  // No byte-order mark handling: the three bytes stay on the first line.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"\xEF\xBB\xBF" "a", "\xE9\xFF", "c"}));
  EXPECT_EQ(changes, 1);

  TMemoryStream out;
  list.SaveToStream(out);
  // Saving ends every line with the default CR LF: the lone LF after \xFF grows to two bytes, and
  // "c" gains a break it did not have.
  EXPECT_EQ(out.DataString(), "\xEF\xBB\xBF" "a\r\n\xE9\xFF\r\nc\r\n");

  TMemoryStream empty;
  list.LoadFromStream(empty);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ByteStringListFiles, FilesRoundTripAndErrorsPassThrough) {
  const std::string path = Path("list.txt");
  TAnsiStringList list;
  list.SetLineBreak("\n");
  for (const char* s : {"one", "\x81\x40", ""}) list.Add(s);
  list.SaveToFile(Utf8ToUtf16(path));
  // The empty third entry contributes only its break, which is why the file ends in two LFs.
  EXPECT_EQ(ReadAll(path), std::string("one\n\x81\x40\n\n"));

  TAnsiStringList loaded;
  loaded.SetLineBreak("\n");
  loaded.LoadFromFile(Utf8ToUtf16(path));
  EXPECT_EQ(Entries(loaded), (std::vector<std::string>{"one", "\x81\x40", ""}));

  // Saving again truncates the file.
  list.Clear();
  list.Add("x");
  list.SaveToFile(Utf8ToUtf16(path));
  EXPECT_EQ(ReadAll(path), "x\n");

  TAnsiStringList kept;
  kept.Add("keep");
  // A failed load must leave the old entries in place and no update pending, or later change
  // notifications would be held back.
  EXPECT_THROW(kept.LoadFromFile(Utf8ToUtf16(dir_ + "/missing.txt")), EFOpenError);
  EXPECT_EQ(Entries(kept), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(kept.UpdateCount(), 0);
  EXPECT_THROW(kept.SaveToFile(Utf8ToUtf16(dir_ + "/no/such/dir.txt")), EFCreateError);
}

// A stream that accepts only a few bytes.
class ShortStream : public TMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override {
    // "abcdef" alone is longer than the three bytes accepted, so the returned count falls short
    // and SaveToStream has to raise.
    return TMemoryStream::Write(buffer, count > 3 ? 3 : count);
  }
};

TEST_F(ByteStringListFiles, ShortWriteRaises) {
  TAnsiStringList list;
  list.Add("abcdef");
  ShortStream stream;
  EXPECT_THROW(list.SaveToStream(stream), EWriteError);
}

}  // namespace
}  // namespace vtq
