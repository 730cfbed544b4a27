// The file store: opening with encoding detection, the size limits of lazy
// reading, saving with backups and temporary files, changes on disk, and the
// failures that must leave both the file and the data intact.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "buffer/contiguous_store.h"
#include "buffer/file_store.h"
#include "buffer/messages.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/persistent.h"
#include "platform/utf.h"
#include "recording_listener.h"
#include "support/child_process.h"
#include "text/encodings.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;
using testing_support::RecordingListener;

std::string Pattern(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

class FileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vtq_file_store_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) ::chmod(e.path().c_str(), 0700);
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::u16string Name(const std::string& name) const { return Utf8ToUtf16(Path(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A sparse file of Size bytes.
  void Sized(const std::string& name, int64_t size) const {
    const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static std::string Bytes(TKVEditorData& d) {
    const TBytes b = d.GetBytes(0, d.Size);
    return std::string(b.begin(), b.end());
  }
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  void SetMTime(const std::string& name, time_t seconds) const {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
  }

  std::string dir_;
};

TEST_F(FileStore, LoadFromFileDetectsTheEncoding) {
  struct Case {
    std::string bytes;
    EncodingId encoding;
    bool bom;
    std::u16string text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" "abc", 1, true, u"abc"},
      {"h\xC3\xA9llo", 1, false, u"h\u00E9llo"},
      {std::string("A\0B\0C\0D\0", 8), 6, false, u"ABCD"},
      {std::string("\xFE\xFF\0A", 4), 7, true, u"A"},
      {"plain \xE9", DefaultAnsiEncoding(), false, u"plain \u00E9"},
      {"", DefaultAnsiEncoding(), false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Write("in.txt", c.bytes);
    TKVEditorFile d;
    RecordingListener listener;
    d.Listener = &listener;
    d.LoadFromFile(Name("in.txt"), true, false, true);
    EXPECT_EQ(d.Encoding, c.encoding);
    EXPECT_EQ(d.HasBOM, c.bom);
    EXPECT_EQ(d.GetAllText(), c.text);
    EXPECT_EQ(d.FileName, Name("in.txt"));
    EXPECT_FALSE(d.Modified);
    EXPECT_FALSE(d.ReadOnly);
    EXPECT_FALSE(d.FileReadOnly);
    EXPECT_GT(d.FileDate, 0);
    EXPECT_EQ(d.Stream, nullptr);  // small files are read at once
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"TerminateThreads", "Loaded"}));
    d.Listener = nullptr;
  }
}

TEST_F(FileStore, LargeFilesStayOpenAndTheSizeIsLimited) {
  struct Case {
    int64_t size;
    bool allowLazy, forceLazy;
    bool lazy;
  };
  const Case cases[] = {
      {LazyLoadThreshold - 1, true, false, false},
      {LazyLoadThreshold, true, false, true},
      {LazyLoadThreshold, false, true, false},  // forcing counts only when allowed
      {10, true, true, true},
      {int64_t(32767) * MaxBlockSize, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Sized("big.bin", c.size);
    TKVEditorFile d;
    d.Open(Name("big.bin"), c.allowLazy, c.forceLazy, false, 0);
    EXPECT_EQ(d.Size, c.size);
    EXPECT_EQ(d.Stream != nullptr, c.lazy);
    PosKVEdit last = d.PosAt(d.Size - 1);
    EXPECT_EQ(d.NextByte(last), 0);
  }

  Sized("big.bin", int64_t(INT32_MAX) + 1);
  TKVEditorFile d;
  d.SetText(u"kept?");
  try {
    d.Open(Name("big.bin"), true, false, false, 0);
    ADD_FAILURE() << "a file over 2 GB was loaded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), msg::kFileTooLarge);
  }
  EXPECT_TRUE(d.FileName.empty());
}

// The largest file a data object can hold: the block loader's offset must not
// overflow after the last block.
TEST_F(FileStore, AFileOfTheLargestSizeLoads) {
  Sized("max.bin", INT32_MAX);
  TKVEditorFile d;
  d.Open(Name("max.bin"), true, false, false, 0);
  EXPECT_EQ(d.Size, INT32_MAX);
}

TEST_F(FileStore, MissingFilesAndFoldersGiveClearErrors) {
  TKVEditorFile d;
  RecordingListener listener;
  d.Listener = &listener;
  try {
    d.LoadFromFile(Name("missing.txt"), true, false, true);
    ADD_FAILURE() << "a missing file was loaded";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(Name("missing.txt")), std::u16string::npos);
  }
  EXPECT_EQ(d.Listener, &listener);  // put back even when the load fails
  d.Listener = nullptr;

  d.SetText(u"text");
  const std::u16string nowhere = Name("no/such/folder/out.txt");
  try {
    d.SaveAs(nowhere, false, 0);
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find(nowhere), std::u16string::npos);
  }
  EXPECT_TRUE(d.FileName.empty());
  EXPECT_EQ(d.GetAllText(), u"text");

  // A folder is no file to write, and a data without a file has no name to save to.
  fs::create_directory(Path("folder"));
  EXPECT_THROW(d.SaveAs(Name("folder"), false, 0), EFCreateError);
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_THROW(d.Save(u"", true, false, 0), EFCreateError);
  EXPECT_EQ(Files(), (std::set<std::string>{"folder"}));
  EXPECT_TRUE(d.FileName.empty());
}

// Saving back to the file, read whole or block by block, with and without a
// backup: the new content lands under the file's name, the old one under the
// backup's, no temporary file stays, and the data still reads right.
TEST_F(FileStore, SaveReplacesTheFileAndKeepsTheBackupAsAsked) {
  struct Case {
    bool lazy;
    std::string backup;
    bool move;
  };
  const Case cases[] = {
      {false, "", true},      {true, "", true},       {false, "doc.bak", true},
      {true, "doc.bak", true}, {true, "doc.bak", false}, {false, "doc.bak", false},
  };
  const std::string old_content = Pattern(200000);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lazy ? "lazy" : "whole") + " backup=" + c.backup + (c.move ? " move" : " copy"));
    fs::remove(Path("doc.bak"));
    Write("doc.txt", old_content);
    ::chmod(Path("doc.txt").c_str(), 0640);
    SetMTime("doc.txt", 1000000000);

    TKVEditorFile d;
    d.Open(Name("doc.txt"), true, c.lazy, true, 10);
    ASSERT_EQ(d.Stream != nullptr, c.lazy);
    d.InsertString(70000, u"[edit]");
    std::string expected = old_content;
    expected.insert(70000, "[edit]");
    ASSERT_TRUE(d.Modified);

    d.Save(c.backup.empty() ? u"" : Name(c.backup), c.move, false, 0);
    EXPECT_EQ(Read("doc.txt"), expected);
    if (!c.backup.empty()) {
      EXPECT_EQ(Read(c.backup), old_content);
    }
    std::set<std::string> files{"doc.txt"};
    if (!c.backup.empty()) files.insert(c.backup);
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(Mode(Path("doc.txt")), 0640u);
    EXPECT_FALSE(d.Modified);
    EXPECT_GT(DateTimeToMilliseconds(d.FileDate), DateTimeToMilliseconds(25569.0 + 1000000000 / 86400.0));
    EXPECT_EQ(d.Stream != nullptr, c.lazy);  // lazily read blocks now come from the new file
    EXPECT_EQ(Bytes(d), expected);

    // A second round over the rebound file.
    d.Delete(0, 10);
    d.Save(u"", true, false, 0);
    EXPECT_EQ(Read("doc.txt"), expected.substr(10));
    EXPECT_EQ(Bytes(d), expected.substr(10));
    EXPECT_FALSE(d.HasChangedOnDisk());
  }
}

TEST_F(FileStore, AFailedBackupLeavesTheFileAndTheDataAsTheyWere) {
  const std::string content = Pattern(140000);
  for (const bool move : {true, false}) {
    Write("doc.txt", content);
    TKVEditorFile d;
    d.Open(Name("doc.txt"), true, true, true, 10);
    d.InsertString(5, u"#");
    EXPECT_THROW(d.Save(Name("no/folder/doc.bak"), move, false, 0), EFCreateError);
    EXPECT_EQ(Read("doc.txt"), content);
    EXPECT_EQ(Files(), (std::set<std::string>{"doc.txt"}));
    EXPECT_TRUE(d.Modified);
    std::string expected = content;
    expected.insert(5, "#");
    EXPECT_EQ(Bytes(d), expected);
    // The data is still bound to the file and saves once the backup can be made.
    d.Save(Name("doc.bak"), move, false, 0);
    EXPECT_EQ(Read("doc.txt"), expected);
    EXPECT_EQ(Read("doc.bak"), content);
    fs::remove(Path("doc.bak"));
  }
}

TEST_F(FileStore, SaveWithAByteOrderMarkRebindsBehindTheMark) {
  const std::string text = Pattern(150000);
  Write("u.txt", "\xEF\xBB\xBF" + text);
  TKVEditorFile d;
  d.Open(Name("u.txt"), true, true, true, 10);
  ASSERT_EQ(d.Encoding, 1);
  ASSERT_TRUE(d.HasBOM);
  d.InsertString(0, u"\u00E9");
  d.Save(u"", true, true, 0);
  EXPECT_EQ(Read("u.txt"), "\xEF\xBB\xBF\xC3\xA9" + text);
  EXPECT_EQ(Bytes(d), "\xC3\xA9" + text);
  d.Save(u"", true, false, 0);
  EXPECT_EQ(Read("u.txt"), "\xC3\xA9" + text);
  EXPECT_FALSE(d.HasBOM);
  EXPECT_EQ(Bytes(d), "\xC3\xA9" + text);
}

TEST_F(FileStore, SaveAsAdoptsTheNewFile) {
  const std::string content = Pattern(140000);
  Write("a.txt", content);
  TKVEditorFile d;
  d.Open(Name("a.txt"), true, true, true, 10);
  d.InsertString(0, u">");
  d.SaveAs(Name("A.txt"), false, 0);  // names differ in case only: another file here
  EXPECT_EQ(Read("a.txt"), content);
  EXPECT_EQ(Read("A.txt"), ">" + content);
  EXPECT_EQ(d.FileName, Name("A.txt"));
  EXPECT_FALSE(d.Modified);
  ASSERT_NE(d.Stream, nullptr);
  EXPECT_EQ(Bytes(d), ">" + content);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(Mode(Path("A.txt")), 0666u & ~mask);

  // The same file under another spelling is a save (with its backup).
  d.InsertString(0, u"+");
  d.SaveAs(Utf8ToUtf16(dir_ + "/./A.txt"), Name("A.bak"), true, false, 0);
  EXPECT_EQ(Read("A.bak"), ">" + content);
  EXPECT_EQ(Read("A.txt"), "+>" + content);
  EXPECT_EQ(d.FileName, Name("A.txt"));
  EXPECT_EQ(Files(), (std::set<std::string>{"a.txt", "A.txt", "A.bak"}));
}

TEST_F(FileStore, ALinkStaysALink) {
  Write("real.txt", "old");
  fs::create_symlink(Path("real.txt"), Path("link.txt"));
  TKVEditorFile d;
  d.LoadFromFile(Name("link.txt"), true, false, true);
  d.InsertString(0, u"new ");
  d.Save(u"", true, false, 0);
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(Read("real.txt"), "new old");
}

TEST_F(FileStore, ReadOnlyFiles) {
  // Saving over one's own read-only file clears the attribute first.
  Write("ro.txt", "one");
  ::chmod(Path("ro.txt").c_str(), 0444);
  TKVEditorFile d;
  d.LoadFromFile(Name("ro.txt"), true, false, true);
  EXPECT_TRUE(d.FileReadOnly);
  EXPECT_TRUE(d.ReadOnly);
  d.Save(u"", true, false, 0);
  EXPECT_FALSE(d.FileReadOnly);
  EXPECT_FALSE(d.ReadOnly);
  EXPECT_NE(Mode(Path("ro.txt")) & S_IWUSR, 0u);

  // Another file with the attribute is never overwritten.
  Write("other.txt", "keep me");
  ::chmod(Path("other.txt").c_str(), 0444);
  d.InsertString(0, u"x");
  EXPECT_THROW(d.SaveAs(Name("other.txt"), false, 0), EFCreateError);
  EXPECT_EQ(Read("other.txt"), "keep me");
  EXPECT_EQ(d.FileName, Name("ro.txt"));
  EXPECT_TRUE(d.Modified);
}

TEST_F(FileStore, HasChangedOnDisk) {
  Write("w.txt", "watched");
  SetMTime("w.txt", 1500000000);
  TKVEditorFile d;
  d.LoadFromFile(Name("w.txt"), true, false, true);
  EXPECT_FALSE(d.HasChangedOnDisk());

  SetMTime("w.txt", 1500000010);
  EXPECT_TRUE(d.HasChangedOnDisk());
  d.RefreshFileDate();
  EXPECT_FALSE(d.HasChangedOnDisk());

  // Not modified: a file that became read-only makes the data read-only.
  ::chmod(Path("w.txt").c_str(), 0444);
  EXPECT_FALSE(d.HasChangedOnDisk());
  EXPECT_TRUE(d.FileReadOnly);
  EXPECT_TRUE(d.ReadOnly);

  // Modified: the attribute is not looked at.
  ::chmod(Path("w.txt").c_str(), 0644);
  d.InsertString(0, u"!");
  EXPECT_FALSE(d.HasChangedOnDisk());
  EXPECT_TRUE(d.FileReadOnly);
  SetMTime("w.txt", 1500000020);
  EXPECT_TRUE(d.HasChangedOnDisk());

  // A file that is gone has not changed.
  fs::remove(Path("w.txt"));
  d.Modified = false;
  EXPECT_FALSE(d.HasChangedOnDisk());
}

// A name too long for another suffix still saves: the file beside it takes
// only the start of the name.
TEST_F(FileStore, ALongFileNameSavesThroughAShorterFileBesideIt) {
  const std::string name(250, 'n');
  const std::string content = Pattern(150000);
  Write(name, content);
  TKVEditorFile d;
  d.Open(Name(name), true, true, true, 10);
  ASSERT_NE(d.Stream, nullptr);
  d.InsertString(100000, u"|");
  d.Save(Name("kept.bak"), true, false, 0);
  std::string expected = content;
  expected.insert(100000, "|");
  EXPECT_EQ(Read(name), expected);
  EXPECT_EQ(Read("kept.bak"), content);
  EXPECT_EQ(Files(), (std::set<std::string>{name, "kept.bak"}));
  ASSERT_NE(d.Stream, nullptr);
  EXPECT_EQ(Bytes(d), expected);
}

// Run in a child without the capabilities that let root pass over
// permissions, so that it runs where the tests run as root too.
TEST_F(FileStore, AReadOnlyFolderRefusesNewFilesAndLeavesExistingOnesUntouched) {
  Write("sub.txt", "x");
  fs::create_directory(Path("ro"));
  Write("ro/in.txt", "before");
  ::chmod(Path("ro").c_str(), 0555);
  const std::string problems = testing_support::RunInChild([&]() -> std::string {
    if (!testing_support::DropPermissionOverride()) return "permission override stays";
    std::string p;
    TKVEditorFile d;
    d.SetText(u"text");
    try {
      d.SaveAs(Name("ro/new.txt"), false, 0);
      p += "a new file was saved in a read-only folder; ";
    } catch (const EFCreateError&) {
    }
    if (fs::exists(Path("ro/new.txt"))) p += "the new file exists; ";
    // No file can be made beside in.txt: the save is refused and the file
    // keeps its content (a rewrite in place would leave a part of it when
    // the program is killed half-way).
    d.LoadFromFile(Name("ro/in.txt"), true, false, true);
    d.InsertString(0, u"now ");
    try {
      d.Save(u"", true, false, 0);
      p += "saved without a file beside it; ";
    } catch (const EFCreateError& e) {
      if (std::string(e.what()).find(std::strerror(EACCES)) == std::string::npos) p += "message: " + std::string(e.what());
    }
    if (Read("ro/in.txt") != "before") p += "in.txt reads " + Read("ro/in.txt");
    if (d.GetAllText() != u"now before") p += "the edited text is lost; ";
    return p;
  });
  ::chmod(Path("ro").c_str(), 0755);
  EXPECT_EQ(problems, "");
}

// A file with more than one name is written in place, so every name sees the
// new text; its old content is set aside and put back when the write fails.
TEST_F(FileStore, SavingAHardLinkedFileWritesItInPlace) {
  struct Case {
    const char* Name;
    std::string Backup;  // file name of a backup, or empty
    bool Move;
    bool Lazy;
  } cases[] = {
      {"no backup", "", true, false},
      {"moved backup becomes a copy", "h.bak", true, false},
      {"copied backup", "h.bak", false, false},
      {"lazily read", "", true, true},
  };
  for (const Case& c : cases) {
    fs::remove(Path("h.txt"));
    fs::remove(Path("other.txt"));
    fs::remove(Path("h.bak"));
    const std::string old = c.Lazy ? std::string(70000, 'o') : "old";
    Write("h.txt", old);
    ASSERT_EQ(::link(Path("h.txt").c_str(), Path("other.txt").c_str()), 0);
    TKVEditorFile d;
    d.Open(Name("h.txt"), true, c.Lazy, true, 10);
    d.InsertString(0, u"new ");
    d.Save(c.Backup.empty() ? u"" : Name(c.Backup), c.Move, false, 0);
    EXPECT_EQ(Read("other.txt"), "new " + old) << c.Name;
    EXPECT_TRUE(fs::equivalent(Path("h.txt"), Path("other.txt"))) << c.Name;
    if (!c.Backup.empty()) {
      EXPECT_EQ(Read(c.Backup), old) << c.Name;
    }
    std::set<std::string> files{"h.txt", "other.txt"};
    if (!c.Backup.empty()) files.insert(c.Backup);
    EXPECT_EQ(Files(), files) << c.Name;  // no temporary file remains
    EXPECT_EQ(d.GetAllText(), Utf8ToUtf16("new " + old)) << c.Name;
  }
  // A failed write (the file size limit) puts the old content back.
  fs::remove(Path("h.txt"));
  fs::remove(Path("other.txt"));
  Write("h.txt", "old text");
  ASSERT_EQ(::link(Path("h.txt").c_str(), Path("other.txt").c_str()), 0);
  const std::string problems = testing_support::RunInChild([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TKVEditorFile d;
    d.LoadFromFile(Name("h.txt"), true, false, true);
    d.InsertString(0, std::u16string(200, u'x'));
    try {
      d.Save(u"", true, false, 0);
      return "the save did not fail";
    } catch (const Exception&) {
    }
    return Read("other.txt") == "old text" ? "" : "other.txt reads " + Read("other.txt");
  });
  EXPECT_EQ(problems, "");
  EXPECT_EQ(Read("h.txt"), "old text");
  EXPECT_EQ(Files(), (std::set<std::string>{"h.txt", "other.txt"}));
}

// Saving in a stateful encoding writes the converted text; the data keeps its
// own encoding and content, also when its blocks were still in the old file.
TEST_F(FileStore, SavingInAStatefulEncodingWritesConvertedText) {
  // UTF-7: "+" is written as "+-"; the backup keeps the old bytes.
  {
    Write("s.txt", "same");
    TKVEditorFile d;
    d.LoadFromFile(Name("s.txt"), true, false, true);
    d.InsertString(0, u"+");
    d.Save(Name("s.bak"), false, false, 200);
    EXPECT_EQ(Read("s.txt"), "+-same");
    EXPECT_EQ(Read("s.bak"), "same");
    EXPECT_EQ(d.GetAllText(), u"+same");
  }
  // From a lazily read file: the blocks are read before the file is replaced.
  {
    Write("j.txt", std::string(70000, 'a'));
    TKVEditorFile d;
    d.Open(Name("j.txt"), true, true, true, 10);
    ASSERT_NE(d.Stream, nullptr);
    d.InsertString(0, u"\u00e9");
    d.Save(u"", false, false, 200);
    const std::string written = Read("j.txt");
    EXPECT_EQ(written.size(), 5u + 70000u);
    EXPECT_EQ(written.substr(0, 6), "+AOk-a");
    EXPECT_EQ(d.GetAllText().size(), 70001u);
    EXPECT_EQ(d.GetText(0, 2), u"\u00e9a");  // one byte per character
  }
}

TEST_F(FileStore, ATargetThatIsNeitherItsOwnEncodingNorStatefulIsRefusedUntouched) {
  // Naming the data's own encoding writes its bytes; another buffer encoding
  // has no writer and used to leave an empty file behind, reported as saved.
  Write("u.txt", "old");
  TKVEditorFile d;
  d.SetText(u"\u00e9t\u00e9");
  d.SaveAs(Name("u.txt"), false, d.Encoding);
  EXPECT_EQ(Read("u.txt"), std::string("\xe9\0t\0\xe9\0", 6));
  Write("v.txt", "old");
  EXPECT_THROW(d.SaveAs(Name("v.txt"), false, encUtf8), EConvertError);
  EXPECT_EQ(Read("v.txt"), "old");
  EXPECT_EQ(d.GetAllText(), u"\u00e9t\u00e9");
}

TEST_F(FileStore, TextAndDataWithoutAFile) {
  TKVEditorFile d;
  RecordingListener listener;
  d.Listener = &listener;

  d.SetText(u"");
  EXPECT_EQ(d.Encoding, 6);
  EXPECT_EQ(d.Size, 0);
  EXPECT_EQ(d.First, nullptr);

  listener.calls.clear();
  d.SetText(u"abc");
  EXPECT_EQ(Bytes(d), std::string("a\0b\0c\0", 6));
  EXPECT_FALSE(d.Modified);
  ASSERT_NE(d.First, nullptr);
  EXPECT_EQ(d.First->Capacity.load(), 6);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"TerminateThreads", "Loaded"}));

  auto source = TKVEditorDataBigBuffer::CreateFromAnsiStringAs("\xC3\xA9t\xC3\xA9", 1);
  d.LoadFromData(*source);
  EXPECT_EQ(d.Encoding, 1);
  EXPECT_EQ(d.GetAllText(), u"\u00E9t\u00E9");
  EXPECT_TRUE(d.Modified);
  EXPECT_TRUE(d.FileName.empty());
  EXPECT_EQ(d.FileDate, -1);

  auto owned = TKVEditorDataBuffered::CreateFromString(u"owned", 1);
  d.LoadFromData(std::move(owned));
  EXPECT_EQ(d.GetAllText(), u"owned");

  d.LoadFromData(*TKVEditorDataBigBuffer::CreateFromAnsiStringAs("", 22));
  EXPECT_EQ(d.Encoding, 22);
  EXPECT_EQ(d.Size, 0);

  // Its own content stays; only the file is forgotten.
  Write("self.txt", "self");
  d.LoadFromFile(Name("self.txt"), true, false, true);
  d.LoadFromData(d);
  EXPECT_EQ(d.GetAllText(), u"self");
  EXPECT_TRUE(d.FileName.empty());
  EXPECT_TRUE(d.Modified);

  d.Reset(1);
  EXPECT_EQ(d.Encoding, 1);
  EXPECT_EQ(d.Size, 0);
  EXPECT_FALSE(d.Modified);
  d.Listener = nullptr;
}

}  // namespace
}  // namespace vtq
