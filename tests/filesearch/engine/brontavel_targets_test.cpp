// Target names and the commit of a target: destinations, the number
// placeholder, numbered archives, read-only targets and the failure texts.
#include "filesearch/engine/brontavel_targets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <thread>

#include "file_writing_support.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/model/file_search_prefs.h"
#include "platform/files.h"
#include "settings/prefs_base.h"
#include "support/child_process.h"

namespace vtq {
namespace {

using testing_support::ModeOf;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TScratchFolder;
using testing_support::WriteFileBytes;

// The error type a call raises, bqeNone when it raises nothing.
TBrontavelErrorType RaisedBy(const std::function<void()>& Call, std::u16string* Message = nullptr) {
  try {
    Call();
  } catch (const EBrontavelCoreException& e) {
    // Other exception types are not caught here, so they reach the test framework and fail the
    // test instead of passing as bqeNone. Message keeps its old value when nothing is raised.
    if (Message) *Message = e.Message();
    return e.ErrorType;
  }
  return bqeNone;
}

// Owns the histories, settings and temporary storage that the controls receive as plain pointers.
// Controls made in one test share this state and so act as parts of one run. The framework builds
// a new fixture for each test, so no names or numbers carry over.
class TargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Temporary files go below the scratch folder, away from the system one.
    temp_.Prepare(100, true, scratch_.U("temp"));
    // The settings are registered by address, so a test can change prefs_ after making a control
    // and the control still sees the new value.
    SetFileSearchPrefs(&prefs_);
  }
  // The global pointer must be dropped before prefs_ dies with the fixture.
  void TearDown() override { SetFileSearchPrefs(nullptr); }
  std::unique_ptr<TTargetControl> Control(TTargetType Type, TTargetDest Dest, const std::string& Location) {
    return std::make_unique<TTargetControl>(Type, Dest, Utf8ToUtf16(Location), &files_, &roots_, &spare_, &numbers_,
                                            nullptr, &temp_);
  }
  // Starts a new run for controls that already exist as well, since they point at these same
  // objects. Files on disk stay, which is what makes the next run choose higher numbers.
  void NewRun() {
    files_.Clear();
    roots_.Clear();
    numbers_.Clear();
  }
  // Writes Bytes to the control's current target through a temporary stream.
  bool Write(TTargetControl& C, const std::string& Bytes) {
    // MakeTargetName must have been called before, as it sets the target that Commit writes to.
    // The control keeps hold of the streams it returns here, so Commit needs no stream argument.
    auto pair = C.CreateTempStreams(false, true);
    pair.first->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return C.Commit(1, 0);
  }

  // Members are destroyed in reverse order, so the scratch folder outlives the temporary storage
  // that keeps its files in it.
  TScratchFolder scratch_;
  TBrontavelTemp temp_;
  TBrontavelBasePrefs prefs_;
  TTargetFileHistory files_;
  TSearchRootHistory roots_;
  TNumberPlaceholderHistory spare_, numbers_;
};

TEST(TargetPaths, ValidPathsAreRootedWithPlainComponents) {
  // A path needs a leading slash and at least one component, and no component may be empty, "." or
  // "..". That rules out "/", a doubled slash and a slash at the end, while "/..." passes because
  // three dots are an ordinary name. A colon is allowed too.
  const struct {
    const char16_t* path;
    bool valid;
  } cases[] = {
      {u"/a/b.txt", true},  {u"/a:b/c", true},    {u"/x", true},      {u"/", false},
      {u"a/b", false},      {u"/a//b", false},    {u"/a/./b", false}, {u"/a/../b", false},
      {u"/a/b/", false},    {u"/a\\b", false},    {u"/a*", false},    {u"/a?", false},
      {u"/\"a\"", false},   {u"/a<b>", false},    {u"/a|b", false},   {u"/a\rb", false},
      {u"/a\nb", false},    {u"", false},         {u"/...", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidTargetPath(c.path), c.valid) << Utf16ToUtf8(c.path);
  // The length is given because a string built from the bare literal would end at the NUL and
  // become "/a", which is a different case.
  EXPECT_FALSE(IsValidTargetPath(std::u16string(u"/a\0b", 4)));
  // The result is the index of the first percent sign: "/out" fills 0 to 3, so the placeholder
  // starts at 4. The letter is matched in lower case here and in upper case in the tests below.
  EXPECT_EQ(FindNumberPlaceholder(u"/out%n%/x"), 4u);
  EXPECT_EQ(FindNumberPlaceholder(u"/out%M%/x"), std::u16string::npos);
}

TEST_F(TargetsTest, DestinationsNameTheTargets) {
  const std::string root = scratch_.P("src");
  // For the source a/b/x.txt below the root, a single folder keeps only x.txt, while a folder tree
  // repeats a/b. Same gives back the source path and needs no location, and Single gives its
  // location whatever the source is called. The expected names all differ, so the shared history
  // refuses none of them.
  struct Case {
    TTargetType type;
    TTargetDest dest;
    std::string location;
    std::string source;
    std::string expected;
  } cases[] = {
      {TTargetType::CopyAll, TTargetDest::SingleFolder, scratch_.P("flat"), root + "/a/b/x.txt",
       scratch_.P("flat/x.txt")},
      {TTargetType::CopyAll, TTargetDest::FolderTree, scratch_.P("tree"), root + "/a/b/x.txt",
       scratch_.P("tree/a/b/x.txt")},
      {TTargetType::Same, TTargetDest::SingleFolder, "", root + "/y.txt", root + "/y.txt"},
      {TTargetType::Single, TTargetDest::SingleFolder, scratch_.P("all.txt"), root + "/z.txt", scratch_.P("all.txt")},
      {TTargetType::Placeholders, TTargetDest::SingleFolder, scratch_.P("ph/%FILENAMENOEXT%.out"), root + "/q.txt",
       scratch_.P("ph/q.out")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto control = Control(c.type, c.dest, c.location);
    // The root comes before the name, because a folder tree is built from the part of the source
    // path below it.
    control->SetSearchRoot(Utf8ToUtf16(root));
    EXPECT_EQ(Utf16ToUtf8(control->MakeTargetName(Utf8ToUtf16(c.source))), c.expected);
  }
}

TEST_F(TargetsTest, ASecondSourceForOneTargetIsRefused) {
  auto control = Control(TTargetType::CopyAll, TTargetDest::SingleFolder, scratch_.P("flat"));
  control->SetSearchRoot(scratch_.U("src"));
  // Nothing is written to disk in this test, so the refusal below can come only from the
  // remembered names.
  EXPECT_EQ(RaisedBy([&] { control->MakeTargetName(scratch_.U("src/a/x.txt")); }), bqeNone);
  std::u16string message;
  EXPECT_EQ(RaisedBy([&] { control->MakeTargetName(scratch_.U("src/b/x.txt")); }, &message), bqeTargetDuplicate);
  // The message is the contested target path, not the second source.
  EXPECT_EQ(message, scratch_.U("flat/x.txt"));
  // Names differ by case here.
  EXPECT_EQ(RaisedBy([&] { control->MakeTargetName(scratch_.U("src/b/X.txt")); }), bqeNone);
}

TEST_F(TargetsTest, TheNumberPlaceholderInAFolderKeepsOneFolderPerRun) {
  auto control = Control(TTargetType::Placeholders, TTargetDest::SingleFolder, scratch_.P("out%N%/%FILENAME%"));
  EXPECT_EQ(control->MakeTargetName(scratch_.U("src/a.txt")), scratch_.U("out1/a.txt"));
  // The write creates out1 on disk. Without it, number 1 would still be free after NewRun and the
  // last check on the folder would see out1 again.
  ASSERT_TRUE(Write(*control, "a"));
  // out1 exists by now, but the number chosen for this folder is remembered, so files of one run
  // stay together.
  EXPECT_EQ(control->MakeTargetName(scratch_.U("src/b.txt")), scratch_.U("out1/b.txt"));
  NewRun();
  // With the memory cleared, the number is sought afresh; out1 is taken, so 2 is the first free
  // one.
  EXPECT_EQ(control->MakeTargetName(scratch_.U("src/a.txt")), scratch_.U("out2/a.txt"));
  // In a file name: the first free number in that folder.
  auto named = Control(TTargetType::Placeholders, TTargetDest::SingleFolder, scratch_.P("out1/copy%n%.txt"));
  EXPECT_EQ(named->MakeTargetName(scratch_.U("src/a.txt")), scratch_.U("out1/copy1.txt"));
  ASSERT_TRUE(Write(*named, "1"));
  // This file comes from outside the run. The search therefore has to look at the disk: copy1 was
  // committed, copy2 is found there, and 3 is the next free number.
  WriteFileBytes(scratch_.P("out1/copy2.txt"), "2");
  EXPECT_EQ(named->MakeTargetName(scratch_.U("src/b.txt")), scratch_.U("out1/copy3.txt"));
}

TEST_F(TargetsTest, PlaceholderTargetsMustBeAbsolutePlainPaths) {
  // The first two give relative paths, such as "app.txt" for the first. The others contain "..",
  // "." or an empty component, which are refused rather than resolved.
  const char* locations[] = {"%FILENAME%", "out/%FILENAME%", "%PATH%/../%FILENAME%", "%PATH%/./x", "%PATH%//x"};
  for (const char* location : locations) {
    SCOPED_TRACE(location);
    auto control = Control(TTargetType::Placeholders, TTargetDest::SingleFolder, location);
    EXPECT_EQ(RaisedBy([&] { control->MakeTargetName(u"/data/logs/app.txt"); }), bqeInvalidTargetPlaceholders);
  }
}

TEST_F(TargetsTest, NumberedArchivesAreNumberedOncePerRoot) {
  // A free name is used as it stands; a taken one gets a number from 2 upwards before the
  // extension. A location without an extension gets .zip along with its number, as "out" shows.
  // With the placeholder the number goes where the placeholder is, so n1.zip leads to n2.zip.
  struct Case {
    std::vector<std::string> existing;
    std::string location;
    std::string expected;
  } cases[] = {
      {{"out.zip"}, "out.zip", "out2.zip"},
      {{"out.zip", "out2.zip"}, "out.zip", "out3.zip"},
      {{"out"}, "out", "out2.zip"},
      {{}, "fresh.zip", "fresh.zip"},
      {{"n1.zip"}, "n%N%.zip", "n2.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case has its own folder, so that archives from earlier cases do not count as taken.
    TScratchFolder folder;
    for (const std::string& e : c.existing) WriteFileBytes(folder.P(e), "zip");
    // The cases share one search root, so without clearing, the archive remembered for the first
    // case would be returned for the later ones.
    NewRun();
    auto control = Control(TTargetType::CopyAll, TTargetDest::NumberedArchive, folder.P(c.location));
    control->SetSearchRoot(scratch_.U("src"));
    // The archive name is settled by SetSearchRoot, before any target is named.
    EXPECT_EQ(control->TargetArchive, folder.U(c.expected));
    // Another control of the run meeting the same root gets the same archive
    // even after it exists.
    WriteFileBytes(folder.P(c.expected), "made");
    auto other = Control(TTargetType::CopyAll, TTargetDest::NumberedArchive, folder.P(c.location));
    other->SetSearchRoot(scratch_.U("src"));
    EXPECT_EQ(other->TargetArchive, folder.U(c.expected));
    // No target is written into an archive.
    std::u16string message;
    EXPECT_EQ(RaisedBy([&] { other->MakeTargetName(scratch_.U("src/a.txt")); }, &message), bqeTargetFail);
    EXPECT_EQ(message, u"无法创建目标文件\"" + folder.U(c.expected) + u"\"");
  }
}

TEST_F(TargetsTest, AnExceptionWhileComputingARootReleasesTheHistory) {
  // The callable that computes the values fails in the middle of the lookup. The exception must
  // reach the caller, leave no entry behind and free the history for others.
  EXPECT_THROW(roots_.LookupOrAdd(u"/r", []() -> TSearchRootHistory::TValues { throw Exception(u"x"); }), Exception);
  // A lock left behind by this thread would block another thread even if it let its owner in
  // again, hence the second thread. Getting "b" also shows that the failed attempt stored nothing.
  std::thread other([&] { EXPECT_EQ(roots_.LookupOrAdd(u"/r", [] { return TSearchRootHistory::TValues{u"a", u"b"}; }).second, u"b"); });
  other.join();
  // The entry exists now, so the stored "a" is returned and not the "c" offered here.
  EXPECT_EQ(roots_.LookupOrAdd(u"/r", [] { return TSearchRootHistory::TValues{u"c", u"d"}; }).first, u"a");
}

TEST_F(TargetsTest, ReadOnlyTargetsNeedTheSetting) {
  WriteFileBytes(scratch_.P("ro.txt"), "old");
  ::chmod(scratch_.P("ro.txt").c_str(), 0444);
  auto control = Control(TTargetType::Single, TTargetDest::SingleFolder, scratch_.P("ro.txt"));
  std::u16string message;
  // The refusal comes while naming, before any stream is made.
  EXPECT_EQ(RaisedBy([&] { control->MakeTargetName(scratch_.U("src/a.txt")); }, &message), bqeReadOnlyAttr);
  EXPECT_EQ(message, scratch_.U("ro.txt"));
  // The histories are emptied so that the second attempt depends on the setting alone.
  NewRun();
  prefs_.OverwriteReadOnly = true;
  EXPECT_EQ(control->MakeTargetName(scratch_.U("src/a.txt")), scratch_.U("ro.txt"));
  EXPECT_TRUE(control->ReadOnly);
  ASSERT_TRUE(Write(*control, "new")) << Utf16ToUtf8(control->LastError);
  EXPECT_EQ(ReadFileBytes(scratch_.P("ro.txt")), "new");
  // The target is read-only again after the commit, although its content was replaced.
  EXPECT_EQ(ModeOf(scratch_.P("ro.txt")), 0444u);
}

TEST_F(TargetsTest, AReadOnlyAttributeThatCannotBeClearedSaysSo) {
  WriteFileBytes(scratch_.P("theirs.txt"), "another user's");
  // Giving a file to another user needs root rights, so the test stops here without them.
  ASSERT_EQ(::chown(scratch_.P("theirs.txt").c_str(), 65534, 65534), 0);
  ::chmod(scratch_.P("theirs.txt").c_str(), 0444);
  // Dropping the permission override happens in a child process, so the rest of the test keeps its
  // rights. The child reports through a string, and an empty one means success.
  const std::string problems = testing_support::RunInChild([&]() -> std::string {
    if (!testing_support::DropPermissionOverride()) return "";  // nothing to test without the capability gone
    TFileControl control(nullptr, nullptr, nullptr, nullptr);
    control.SetFullPath(scratch_.U("theirs.txt"));
    if (control.ClearReadOnly()) return "cleared";
    return control.LastError == u"无法删除只读属性。" ? "" : "text " + Utf16ToUtf8(control.LastError);
  });
  EXPECT_EQ(problems, "");
  auto control = std::make_unique<TFileControl>(nullptr, nullptr, nullptr, nullptr);
  control->SetFullPath(scratch_.U("theirs.txt"));
  EXPECT_TRUE(control->ClearReadOnly());  // the owner, or root, may
  EXPECT_FALSE(FileIsReadOnly(scratch_.U("theirs.txt")));
  // The attribute is put back by the same control that cleared it.
  control->RestoreReadOnly();
  EXPECT_TRUE(FileIsReadOnly(scratch_.U("theirs.txt")));
}

TEST_F(TargetsTest, FailuresLeaveTheirTexts) {
  // A regular file stands where a folder is needed, so blocker/sub cannot be created. Naming the
  // target still works, and the failure shows only in Commit.
  WriteFileBytes(scratch_.P("blocker"), "a file");
  auto control = Control(TTargetType::Single, TTargetDest::SingleFolder, scratch_.P("blocker/sub/t.txt"));
  control->MakeTargetName(scratch_.U("src/a.txt"));
  control->SetStreams({std::shared_ptr<TBrontavelTempFile>(temp_.NewTempStream(u"bnq", u"", 10)), nullptr});
  EXPECT_FALSE(control->Commit(1, 0));
  EXPECT_EQ(control->LastError, u"无法创建目标文件夹\"" + scratch_.U("blocker/sub/") + u"\"");
  // The stream is let go even when the commit fails.
  EXPECT_EQ(control->TempStream1, nullptr);

  ::mkdir(scratch_.P("dir").c_str(), 0755);
  auto onFolder = Control(TTargetType::Single, TTargetDest::SingleFolder, scratch_.P("dir"));
  onFolder->MakeTargetName(scratch_.U("src/a.txt"));
  // The target path is an existing folder, which a file cannot replace.
  EXPECT_FALSE(Write(*onFolder, "x"));
  // Only the beginning is compared, because what follows the line break is not fixed by this test.
  EXPECT_EQ(onFolder->LastError.rfind(u"无法创建目标文件\"" + scratch_.U("dir") + u"\"\r\n", 0), 0u);

  // The source is swapped for a path that does not exist. CopyOrMove then leaves the first line
  // alone, without the line break and further text that Commit adds.
  onFolder->SourceFile = scratch_.U("missing");
  EXPECT_FALSE(onFolder->CopyOrMove(false));
  EXPECT_EQ(onFolder->LastError, u"无法创建目标文件\"" + scratch_.U("dir") + u"\"");
}

TEST_F(TargetsTest, CopyOrMovePutsTheSourceInPlace) {
  WriteFileBytes(scratch_.P("src/a.txt"), "source");
  ::chmod(scratch_.P("src/a.txt").c_str(), 0700);
  WriteFileBytes(scratch_.P("dst/a.txt"), "old");
  // Copying comes first because moving takes the source away.
  for (bool move : {false, true}) {
    // Both passes name the same target, which the history would otherwise still hold from the
    // first pass.
    NewRun();
    auto control = Control(TTargetType::CopyAll, TTargetDest::SingleFolder, scratch_.P("dst"));
    control->SetSearchRoot(scratch_.U("src"));
    control->MakeTargetName(scratch_.U("src/a.txt"));
    ASSERT_TRUE(control->CopyOrMove(move));
    EXPECT_EQ(ReadFileBytes(scratch_.P("dst/a.txt")), "source");
    // The mode comes from the source, not from the file that was replaced.
    EXPECT_EQ(ModeOf(scratch_.P("dst/a.txt")), 0700u);
    EXPECT_EQ(PathExists(scratch_.P("src/a.txt")), !move);
  }
}

}  // namespace
}  // namespace vtq
