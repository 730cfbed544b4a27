// Backup names of every kind, and backups made without removing the target.
#include "filesearch/engine/brontavel_backup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_writing_support.h"
#include "filesearch/engine/brontavel_temp_storage.h"

namespace vtq {
namespace {

using testing_support::ModeOf;
using testing_support::MtimeNs;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::SetMtime;
using testing_support::TScratchFolder;
using testing_support::WriteFileBytes;

// The fixture gives each test its own scratch folder and its own histories. A target control must
// have its name before a backup control can work, because MakeBackupName and MakeBackup both take
// the target control as their argument.
class BackupTest : public ::testing::Test {
 protected:
  // A target control on Name in the scratch folder (a file replaced in place).
  std::unique_ptr<TTargetControl> Target(const std::string& Name) {
    auto t = std::make_unique<TTargetControl>(TTargetType::Same, TTargetDest::SingleFolder, u"", nullptr, &roots_,
                                              nullptr, &numbers_, nullptr, nullptr);
    // The root is set before the name is made, so MakeTargetName already has it.
    t->SetSearchRoot(scratch_.U());
    t->MakeTargetName(scratch_.U(Name));
    return t;
  }
  std::unique_ptr<TBackupControl> Backup(TBackupType Type, TBackupDest Dest, const std::u16string& Location = u"") {
    return std::make_unique<TBackupControl>(Type, Dest, Location, &roots_, nullptr, &numbers_, nullptr);
  }
  // Makes a name only. MakeBackup is not called, so a table of cases can run through here without
  // one case adding a backup that would raise the number expected by the next.
  std::string NameFor(TBackupType Type, TBackupDest Dest, const std::string& Target,
                      const std::u16string& Location = u"") {
    // The parameter Target hides the method of the same name, hence this->.
    auto t = this->Target(Target);
    auto b = Backup(Type, Dest, Location);
    return Utf16ToUtf8(b->MakeBackupName(*t, true));
  }

  TScratchFolder scratch_;
  // Both histories are handed to the controls by address. They are fixture members so that they
  // outlive the controls, which are locals of the helpers and test bodies.
  TSearchRootHistory roots_;
  TNumberPlaceholderHistory numbers_;
};

TEST_F(BackupTest, NamesOfEveryKind) {
  // The plain .bak counts as the first backup and .bak2 as the second, so the next is .bak3.
  // other.txt has none and gets the plain .bak.
  WriteFileBytes(scratch_.P("report.txt.bak"), "1");
  WriteFileBytes(scratch_.P("report.txt.bak2"), "2");
  WriteFileBytes(scratch_.P("备份 1 的notes.txt"), "1");
  WriteFileBytes(scratch_.P("备份 2 的notes.txt"), "2");
  // Numbers 1 and 7 lead to 8: one above the highest, not the first gap, which would be 2.
  WriteFileBytes(scratch_.P("__history/a.txt.~1~"), "1");
  WriteFileBytes(scratch_.P("__history/a.txt.~7~"), "7");
  // A near miss: its name also begins with a.txt. If it were counted, the answer for a.txt would
  // be ~10~ instead of ~8~.
  WriteFileBytes(scratch_.P("__history/a.txt2.~9~"), "other file");
  // With no number between the tildes this does not count, so b.txt starts at ~1~.
  WriteFileBytes(scratch_.P("__history/b.txt.~old~"), "not a number");
  const std::string d = scratch_.Path() + "/";
  struct Case {
    TBackupType type;
    TBackupDest dest;
    std::string target;
    std::u16string location;
    std::string expected;
  } cases[] = {
      {TBackupType::SingleBak, TBackupDest::SameFolder, "report.txt", u"", d + "report.txt.bak"},
      {TBackupType::SingleTilde, TBackupDest::SameFolder, "report.txt", u"", d + "report.~txt"},
      {TBackupType::SingleTilde, TBackupDest::SameFolder, "README", u"", d + "README.~"},
      {TBackupType::SingleTilde, TBackupDest::SameFolder, "archive.tar.gz", u"", d + "archive.tar.~gz"},
      {TBackupType::MultiBak, TBackupDest::SameFolder, "report.txt", u"", d + "report.txt.bak3"},
      {TBackupType::MultiBak, TBackupDest::SameFolder, "other.txt", u"", d + "other.txt.bak"},
      {TBackupType::MultiName, TBackupDest::SameFolder, "notes.txt", u"", d + "备份 3 的notes.txt"},
      {TBackupType::MultiName, TBackupDest::SameFolder, "fresh.txt", u"", d + "备份 1 的fresh.txt"},
      {TBackupType::History, TBackupDest::SameFolder, "a.txt", u"", d + "__history/a.txt.~8~"},
      {TBackupType::History, TBackupDest::SameFolder, "b.txt", u"", d + "__history/b.txt.~1~"},
      {TBackupType::SingleBak, TBackupDest::Subfolder, "report.txt", u"\\old", d + "old/report.txt.bak"},
      {TBackupType::Same, TBackupDest::Subfolder, "report.txt", u"/old", d + "old/report.txt"},
      {TBackupType::Same, TBackupDest::SingleFolder, "report.txt", scratch_.U("keep"), d + "keep/report.txt"},
      {TBackupType::Placeholders, TBackupDest::SameFolder, "report.txt", u"%PATH%/saved/%FILENAMENOEXT%.old",
       d + "saved/report.old"},
  };
  // The tilde goes in after the last dot only (archive.tar.~gz), and a name without a dot gets
  // ".~" appended. A subfolder may be given with a leading backslash or slash.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(NameFor(c.type, c.dest, c.target, c.location), c.expected);
  }
}

TEST_F(BackupTest, FolderTreeKeepsThePathBelowTheRoot) {
  auto t = std::make_unique<TTargetControl>(TTargetType::Same, TTargetDest::SingleFolder, u"", nullptr, &roots_,
                                            nullptr, &numbers_, nullptr, nullptr);
  t->SetSearchRoot(scratch_.U("src"));
  t->MakeTargetName(scratch_.U("src/a/b/x.txt"));
  auto b = Backup(TBackupType::Same, TBackupDest::FolderTree, scratch_.U("bk"));
  // The backup control needs the root as well: taking src off src/a/b/x.txt leaves a/b/x.txt,
  // which is put below bk.
  b->SetSearchRoot(scratch_.U("src"));
  EXPECT_EQ(b->MakeBackupName(*t, false), scratch_.U("bk/a/b/x.txt"));
}

TEST_F(BackupTest, ABackupKeepsTheOldFileAndLeavesTheTarget) {
  WriteFileBytes(scratch_.P("run.sh"), "old script");
  ::chmod(scratch_.P("run.sh").c_str(), 0751);
  // Set after the write, which would otherwise leave the current time on the file.
  SetMtime(scratch_.P("run.sh"), 1000000000);
  ::symlink("run.sh", scratch_.P("link.sh").c_str());
  // A backup already at the name is replaced: the contents read below must be "old script".
  WriteFileBytes(scratch_.P("link.sh.bak"), "an older backup");
  for (const char* name : {"run.sh", "link.sh"}) {
    SCOPED_TRACE(name);
    auto t = Target(name);
    auto b = Backup(TBackupType::SingleBak, TBackupDest::SameFolder);
    const std::u16string backup = b->MakeBackupName(*t, true);
    // MakeBackup answers 2 when the target stays in place, 3 when it was moved away (the folder
    // test) and 1 when no backup was made.
    ASSERT_EQ(b->MakeBackup(*t), 2) << Utf16ToUtf8(b->BackupError);
    const std::string path = Utf16ToUtf8(backup);
    struct stat st{};
    // lstat, not stat: stat would follow a link and report the regular file behind it, so the
    // check below could not fail.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));  // never a link
    EXPECT_EQ(ReadFileBytes(path), "old script");
    EXPECT_EQ(ModeOf(path), 0751u);
    // Seconds to nanoseconds, 10^18 in all; the cast comes first because the product does not fit
    // 32 bits.
    EXPECT_EQ(MtimeNs(path), int64_t(1000000000) * 1000000000);
    EXPECT_EQ(ReadFileBytes(scratch_.P(name)), "old script");  // the target stays
    TDateTime date = 0;
    int64_t size = 0;
    b->GetFileInfo(date, size);
    EXPECT_EQ(size, 10);
    EXPECT_GT(date, 0);
  }
  EXPECT_TRUE(PathExists(scratch_.P("link.sh")));
}

TEST_F(BackupTest, AFolderTargetMovesWhole) {
  WriteFileBytes(scratch_.P("data/inner.txt"), "inner");
  auto t = Target("data");
  auto b = Backup(TBackupType::SingleBak, TBackupDest::SameFolder);
  // The name of a folder's backup ends in a slash.
  EXPECT_EQ(b->MakeBackupName(*t, true), scratch_.U("data.bak/"));
  ASSERT_EQ(b->MakeBackup(*t), 3);
  EXPECT_EQ(ReadFileBytes(scratch_.P("data.bak/inner.txt")), "inner");
  EXPECT_FALSE(PathExists(scratch_.P("data")));
  // Both start at 1 so that the zeros below prove GetFileInfo wrote them.
  TDateTime date = 1;
  int64_t size = 1;
  b->GetFileInfo(date, size);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(size, 0);
}

TEST_F(BackupTest, ABackupThatCannotBeMadeLeavesTheTargetAlone) {
  WriteFileBytes(scratch_.P("t.txt"), "target");
  // A regular file in the path makes creating blocker/sub fail whatever the user's permissions,
  // root included.
  WriteFileBytes(scratch_.P("blocker"), "a file");
  {
    auto t = Target("t.txt");
    auto b = Backup(TBackupType::Same, TBackupDest::SingleFolder, scratch_.U("blocker/sub"));
    b->MakeBackupName(*t, true);
    EXPECT_EQ(b->MakeBackup(*t), 1);
    EXPECT_EQ(b->BackupError, u"无法创建备份文件夹\"" + scratch_.U("blocker/sub/") + u"\"");
  }
  {
    // The backup's place is taken by a folder.
    ::mkdir(scratch_.P("t.txt.bak").c_str(), 0755);
    auto t = Target("t.txt");
    auto b = Backup(TBackupType::SingleBak, TBackupDest::SameFolder);
    const std::u16string name = b->MakeBackupName(*t, true);
    EXPECT_EQ(b->MakeBackup(*t), 1);
    EXPECT_EQ(b->BackupError,
              u"无法重命名或将目标文件移到备份文件\"" + name + u"\"\r\n请确保目标文件未被另一应用程序使用");
  }
  {
    // Backups into archives are not written, and say nothing.
    auto t = Target("t.txt");
    auto b = Backup(TBackupType::Same, TBackupDest::Archive, scratch_.U("b.zip"));
    b->MakeBackupName(*t, true);
    EXPECT_EQ(b->ArchivePath, scratch_.U("b.zip"));
    EXPECT_EQ(b->MakeBackup(*t), 1);
    // The answer is 1 with no message, so BackupError alone does not tell a caller whether a
    // backup was made.
    EXPECT_TRUE(b->BackupError.empty());
  }
  {
    // A backup named as the target itself is refused.
    auto t = Target("t.txt");
    // The single folder is the target's own and the type keeps the name, so both paths are the
    // same.
    auto b = Backup(TBackupType::Same, TBackupDest::SingleFolder, scratch_.U());
    EXPECT_EQ(b->MakeBackupName(*t, true), scratch_.U("t.txt"));
    EXPECT_EQ(b->MakeBackup(*t), 1);
    EXPECT_FALSE(b->BackupError.empty());
  }
  // All four attempts share t.txt, so damage by any of them shows here.
  EXPECT_EQ(ReadFileBytes(scratch_.P("t.txt")), "target");
}

}  // namespace
}  // namespace vtq
