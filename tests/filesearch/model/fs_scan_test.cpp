// Folder scanning and refresh, path lookups and the change watcher, over
// real folders of a temporary drive (a fake mount table names it).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/results_file.h"
#include "platform/drives.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

class FSScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    char templ[] = "/tmp/vtq_fsscan_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = fs::canonical(templ).string();
    provider_ = std::make_unique<TMountTableDrives>(std::vector<TMountEntry>{
        {u"/dev/fake", U16(dir_), "ext4"}, {u"proc", U16(dir_ + "/proc"), "proc"}});
    SetDriveProvider(provider_.get());
  }
  void TearDown() override {
    Sel.reset();
    SetDriveProvider(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void MakeSelection(bool WithLock) {
    Sel = std::make_unique<TBrontavelFileSelection>(WithLock);
    Sel->IncludeFileItems = true;
    Sel->MasksPerFolder = true;
    Drive = static_cast<TFSDrive*>(Sel->FindNode(U16(dir_), true, false, false, false, true));
    ASSERT_NE(Drive, nullptr);
    ASSERT_EQ(Drive->Name, U16(dir_));
  }
  void File(const std::string& Rel, const std::string& Text = "x") {
    fs::create_directories(fs::path(dir_ + "/" + Rel).parent_path());
    std::ofstream(dir_ + "/" + Rel) << Text;
  }
  void Folder(const std::string& Rel) { fs::create_directories(dir_ + "/" + Rel); }
  TFSFolder* Node(const std::string& Rel) {
    return Drive->FindOrAddPath(U16(Rel), true, false, false, false, false, false);
  }
  // A node for Rel with the mark, made as the user's click would make it.
  TFSFolder* MarkPath(const std::string& Rel, TFSMark Mark) {
    TFSFolder* n = Drive->FindOrAddPath(U16(Rel), true, false, true, false, false, false);
    n->Mark = Mark;
    n->UpdateTotals(true, true, false);
    return n;
  }
  // A folder's (the drive's for "") ListingComplete, read under the drive's
  // lock: the drive's change watcher writes it under that lock.
  bool Complete(const std::string& Rel) {
    TReadSyncScope lock(*Drive->Lock);
    TFSFolder* n = Rel.empty() ? Drive : Drive->FindOrAddPath(U16(Rel), true, false, false, false, false, true);
    return n->ListingComplete;
  }
  std::vector<std::string> Children(TFSFolder* N) {
    std::vector<std::string> out;
    for (auto& f : N->Folders) out.push_back(Utf16ToUtf8(f->Name) + "/");
    for (auto& f : N->Files) out.push_back(Utf16ToUtf8(f->Name));
    return out;
  }

  std::string dir_;
  std::unique_ptr<TMountTableDrives> provider_;
  std::unique_ptr<TBrontavelFileSelection> Sel;
  TFSDrive* Drive = nullptr;
};

TEST_F(FSScanTest, DriveSystemFoldersAreSkippedOnlyDirectlyInTheDrive) {
  for (const char* f : {"$recycle.bin/a", "RECYCLER/a", "recycled/a", "System Volume information/a", "_RESTORE/a",
                        "sub/$RECYCLE.BIN/b", "sub/_restore/c", "proc/status"})
    File(f);
  MakeSelection(false);
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Drive), std::vector<std::string>({"sub/"}));  // the pseudo mount too
  EXPECT_EQ(Children(Node("sub")), std::vector<std::string>({"$RECYCLE.BIN/", "_restore/"}));
  EXPECT_EQ(Drive->IncludedFiles, 2);
}

TEST_F(FSScanTest, MarkedHiddenFolderIsPrunedToAMissingNodeThatKeepsItsMark) {
  File(".hid/a.txt");
  File("shown.txt");
  MakeSelection(false);
  TConfigHideFormats hide;
  hide.HideHidden = true;
  Sel->SetHideFormats(hide);
  MarkPath(".hid", TFSMark::Recurse);
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  TFSFolder* hid = Node(".hid");
  ASSERT_NE(hid, nullptr);
  EXPECT_FALSE(hid->Exists);
  EXPECT_EQ(hid->Mark, TFSMark::Recurse);
  EXPECT_EQ(Children(hid), std::vector<std::string>());
  EXPECT_EQ(Drive->IncludedFiles, 1);
}

TEST_F(FSScanTest, HideMasksOfNamesAndOfPathsLeaveFilesOut) {
  for (const char* f : {"a.tmp", "keep.txt", "gen/out.txt", "gen/out.md", "src/gen/out.txt", "src/main.txt",
                        "note.bak2"})
    File(f);
  for (bool regex : {true, false}) {
    SCOPED_TRACE(regex);
    MakeSelection(false);
    TConfigHideFormats hide;
    hide.RegexMasks = regex;
    // A name mask, and a path mask that reads the folders above the file.
    hide.FileMasks = regex ? u"\\.tmp$;\\.bak\\d*$\r\n/gen/[^/]*\\.txt$" : u"*.tmp;*.bak?\r\n*/gen/*.txt";
    hide.FolderMasks.clear();
    Sel->SetHideFormats(hide);
    Drive->Mark = TFSMark::Recurse;
    Drive->Refresh(true, false);
    EXPECT_EQ(Children(Drive), std::vector<std::string>({"gen/", "src/", "keep.txt"}));
    EXPECT_EQ(Children(Node("gen")), std::vector<std::string>({"out.md"}));
    EXPECT_EQ(Children(Node("src")), std::vector<std::string>({"gen/", "main.txt"}));
    EXPECT_EQ(Children(Node("src/gen")), std::vector<std::string>());
    EXPECT_EQ(Drive->IncludedFiles, 3);
  }
}

TEST_F(FSScanTest, SelectiveRefreshOfAnUnmarkedFolderAddsNothingNew) {
  File("p/q/in.txt");
  File("p/new.txt");
  Folder("p/other");
  MakeSelection(false);
  Sel->OptionA = 0;  // no complete listings
  MarkPath("p/q", TFSMark::Recurse);
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Node("p")), std::vector<std::string>({"q/"}));
  EXPECT_FALSE(Node("p")->ListingComplete);
  EXPECT_EQ(Drive->IncludedFiles, 1);
}

TEST_F(FSScanTest, CallbacksSkipCountReportErrorsAndAbort) {
  File("a/1.txt", "12345");
  File("a/2.txt", "1");
  File("b/3.txt");
  File("c/4.txt");
  MakeSelection(false);
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  ASSERT_EQ(Drive->IncludedFiles, 4);
  File("a/new.txt");
  Sel->OptionA = 0;
  Drive->InvalidateListings(true);

  // A skipped folder keeps its children and counts.
  struct TCount {
    bool Item, Counted;
    int32_t Included, Total;
    int64_t Bytes;
  };
  std::vector<TCount> counts;
  std::vector<std::string> errors;
  Sel->OnBeforeScan = [&](const std::u16string& Path, bool& Skip) {
    if (Path == U16(dir_ + "/a")) Skip = true;
    if (Path == U16(dir_ + "/b")) throw Exception(u"坏");
  };
  Sel->OnFolderCounted = [&](bool Item, bool Counted, int32_t Included, int32_t Total, int64_t Bytes) {
    counts.push_back({Item, Counted, Included, Total, Bytes});
  };
  Sel->OnScanError = [&](const std::u16string& Path, const std::u16string& Message) {
    errors.push_back(Utf16ToUtf8(Path) + ": " + Utf16ToUtf8(Message));
  };
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Node("a")), std::vector<std::string>({"1.txt", "2.txt"}));
  EXPECT_EQ(Node("a")->IncludedFiles, 2);
  EXPECT_EQ(errors, std::vector<std::string>({dir_ + "/b: 坏"}));
  // Only c: b ended in the error, a was skipped, the drive holds no files.
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_FALSE(counts[0].Item);
  EXPECT_FALSE(counts[0].Counted);
  EXPECT_EQ(counts[0].Included, 1);
  EXPECT_EQ(counts[0].Total, 1);
  EXPECT_EQ(counts[0].Bytes, 1);

  // With folder items the folder is counted as one.
  counts.clear();
  Sel->OnBeforeScan = nullptr;
  Sel->IncludeFolderItems = true;
  Node("c")->Mark = TFSMark::Marked;
  Drive->Mark = TFSMark::Clear;
  Node("c")->Refresh(false, false);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_TRUE(counts[0].Item);
  EXPECT_TRUE(counts[0].Counted);
  EXPECT_EQ(counts[0].Included, 1);
  EXPECT_EQ(counts[0].Total, 1);
  EXPECT_EQ(counts[0].Bytes, 4096 + 1);

  // An abort check stops between folders with the silent abort.
  int folders = 0;
  Sel->IncludeFolderItems = false;
  Drive->Mark = TFSMark::Recurse;
  Drive->AbortCheck = [&] { return ++folders == 2; };
  EXPECT_THROW(Drive->Refresh(true, false), EAbort);
  EXPECT_EQ(folders, 2);
}

// Releasing the scan makes every listing stale, so the next refresh reads
// the disk again even where nothing was watched.
TEST_F(FSScanTest, ReleasedScanIsReadAgain) {
  File("a/1.txt");
  MakeSelection(true);
  Sel->Scanned = true;
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  ASSERT_TRUE(Complete("a"));
  File("a/2.txt");
  File("3.txt");
  Sel->ReleaseScan();
  EXPECT_FALSE(Complete(""));
  EXPECT_FALSE(Complete("a"));
  EXPECT_TRUE(Sel->Scanned);
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Node("a")), std::vector<std::string>({"1.txt", "2.txt"}));
  EXPECT_EQ(Drive->IncludedFiles, 3);
}

// Merging a newer copy of the tree: where the copy's listing is complete,
// entries it no longer has are removed; elsewhere they stay, reset. The
// tree keeps its own results.
TEST_F(FSScanTest, MergeRemovesOnlyWhereTheListingIsComplete) {
  File("a/1.txt");
  File("a/2.txt");
  File("b/3.txt");
  MakeSelection(true);
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  TResultsFileSource results;
  TFSFolder* one = Node("a/1.txt");
  one->HasResults = true;
  one->SourceResults = &results;
  results.FileNode = one;
  TBrontavelFileSelection copy(*Sel, fctMarks, false, true);
  copy.IncludeFileItems = true;
  auto* copied = static_cast<TFSDrive*>(copy.FindNode(U16(dir_), true, false, false, false, true));
  ASSERT_NE(copied, nullptr);
  fs::remove(dir_ + "/a/2.txt");
  File("a/4.txt");
  copied->Refresh(true, false);
  TFSFolder* copiedB = copied->FindOrAddPath(u"b", true, false, false, false, false, false);
  ASSERT_NE(copiedB, nullptr);
  copiedB->Files.clear();
  copiedB->ListingComplete = false;
  ASSERT_TRUE(copied->FindOrAddPath(u"a", true, false, false, false, false, false)->ListingComplete);
  Drive->MergeFrom(*copied, fctMarks);
  EXPECT_EQ(Children(Node("a")), std::vector<std::string>({"1.txt", "4.txt"}));
  EXPECT_EQ(Children(Node("b")), std::vector<std::string>({"3.txt"}));
  EXPECT_FALSE(Node("b")->ListingComplete);
  EXPECT_EQ(Node("a/1.txt"), one);
  EXPECT_EQ(one->SourceResults, &results);
  EXPECT_TRUE(one->HasResults);
  one->SourceResults = nullptr;
  results.FileNode = nullptr;
}

TEST_F(FSScanTest, VanishedAndRenamedFoldersKeepTheirMarksAsMissingNodes) {
  File("Dir/keep/m.txt");
  File("Dir/drop/n.txt");
  File("gone/sub/x.txt");
  MakeSelection(false);
  Drive->Mark = TFSMark::Recurse;
  MarkPath("Dir/keep/m.txt", TFSMark::Marked);
  MarkPath("gone/sub", TFSMark::Unmarked);
  Drive->Refresh(true, false);
  ASSERT_EQ(Drive->IncludedFiles, 2);
  // Names differ by case: a renamed folder is a new node, the old one stays
  // with its marks, missing.
  fs::rename(dir_ + "/Dir", dir_ + "/dir");
  fs::remove_all(dir_ + "/gone");
  Drive->InvalidateListings(true);
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Drive), std::vector<std::string>({"Dir/", "dir/", "gone/"}));
  TFSFolder* old = Node("Dir");
  EXPECT_FALSE(old->Exists);
  EXPECT_EQ(Children(old), std::vector<std::string>({"keep/"}));
  EXPECT_EQ(Node("Dir/keep/m.txt")->Mark, TFSMark::Marked);
  EXPECT_FALSE(Node("Dir/keep/m.txt")->Exists);
  EXPECT_EQ(Children(Node("gone")), std::vector<std::string>({"sub/"}));
  EXPECT_TRUE(Node("dir")->Exists);
  EXPECT_EQ(Drive->IncludedFiles, 2);  // the renamed folder's two files
}

// A folder of many entries, listed and listed again after some came and
// went: its children stay in logical order (numbers by value, case apart),
// and a walk from file to file meets every included one once, in that order.
TEST_F(FSScanTest, ManyEntriesListInLogicalOrderAndWalkInIt) {
  constexpr int kFiles = 300, kFolders = 40;
  auto name = [](int K) { return (K % 3 == 0 ? "N" : "n") + std::to_string(K) + ".txt"; };
  // Made in a scattered order, so the system's order is not the tree's.
  for (int i = 0; i < kFiles; ++i) File("big/" + name((i * 7919) % kFiles + 1));
  for (int i = 0; i < kFolders; ++i) File("big/sub" + std::to_string((i * 13) % kFolders + 1) + "/f.txt");
  MakeSelection(true);
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  auto expected = [&](const std::vector<int>& Numbers) {
    std::vector<std::string> out;
    for (int k = 1; k <= kFolders; ++k) out.push_back("sub" + std::to_string(k) + "/");
    // "N3" and "n3" never meet: no number is both.
    for (int k : Numbers) out.push_back(name(k));
    return out;
  };
  std::vector<int> numbers;
  for (int k = 1; k <= kFiles; ++k) numbers.push_back(k);
  EXPECT_EQ(Children(Node("big")), expected(numbers));
  // Every fifth file goes, and as many come between the others.
  std::vector<int> now;
  for (int k : numbers) {
    if (k % 5 == 0) fs::remove(dir_ + "/big/" + name(k));
    else now.push_back(k);
  }
  for (int k = kFiles + 1; k <= kFiles + kFiles / 5; ++k) {
    File("big/" + name(k));
    now.push_back(k);
  }
  Sel->ReleaseScan();
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Node("big")), expected(now));
  std::vector<std::string> walked, inOrder;
  for (TFSFolder* n = Drive->FirstIncludedFile(false); n; n = n->NextIncludedFile(false))
    walked.push_back(Utf16ToUtf8(n->GetRelativePath(Drive, false)));
  for (int k : now) inOrder.push_back("big/" + name(k));
  for (int k = 1; k <= kFolders; ++k) inOrder.push_back("big/sub" + std::to_string(k) + "/f.txt");
  EXPECT_EQ(walked, inOrder);
  EXPECT_EQ(Drive->IncludedFiles, int32_t(inOrder.size()));
}

TEST_F(FSScanTest, SymbolicLinksToFoldersAreLeftOutAndDanglingLinksAreFiles) {
  File("loop/f.txt");
  ASSERT_EQ(symlink(dir_.c_str(), (dir_ + "/loop/back").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), (dir_ + "/loop/dangling").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "/loop/f.txt").c_str(), (dir_ + "/loop/tofile").c_str()), 0);
  MakeSelection(false);
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  EXPECT_EQ(Children(Node("loop")), std::vector<std::string>({"dangling", "f.txt", "tofile"}));
  EXPECT_EQ(Drive->IncludedFiles, 3);
}

TEST_F(FSScanTest, FindOrAddPathMakesNodesByWhatTheDiskHolds) {
  File("d/e/f.txt");
  File("d/.hidden.txt");
  MakeSelection(false);
  TConfigHideFormats hide;
  hide.HideHidden = true;
  Sel->SetHideFormats(hide);
  auto find = [&](const std::string& Rel, bool AllowFolder, bool OnlyExisting) {
    return Sel->FindNode(U16(dir_ + "/" + Rel), false, false, true, OnlyExisting, AllowFolder);
  };
  TFSFolder* f = find("d/e/f.txt", false, true);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->IsFile());
  EXPECT_TRUE(f->Exists);
  TFSFolder* e = find("d/e/", true, false);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsFolder());
  EXPECT_EQ(e, find("d/e", true, false));
  EXPECT_EQ(find("d/.hidden.txt", false, true), nullptr);
  EXPECT_EQ(find("d/missing.txt", false, true), nullptr);
  TFSFolder* missing = find("d/missing.txt", false, false);
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->IsFile());
  EXPECT_FALSE(missing->Exists);
  // A bare drive only when asked; paths that name no drive.
  EXPECT_EQ(Sel->FindNode(U16(dir_), false, false, false, false, true), nullptr);
  EXPECT_EQ(Sel->FindNode(U16(dir_ + "/"), true, false, false, false, true), Drive);
  EXPECT_EQ(Sel->FindNode(u"1abc", true, false, true, false, true), nullptr);
  EXPECT_EQ(Sel->FindNode(u"C:\\x\\y.txt", true, false, true, false, true), nullptr);
  EXPECT_EQ(Sel->GetDriveCount(), 2);
}

TEST_F(FSScanTest, WatcherMakesOnlyTheChangedFolderStale) {
  File("w/a/1.txt");
  File("w/b/2.txt");
  MakeSelection(true);
  ASSERT_TRUE(Sel->WatchForChanges());
  Drive->Mark = TFSMark::Recurse;
  Drive->Refresh(true, false);
  ASSERT_TRUE(Drive->Watching());
  for (const char* p : {"w", "w/a", "w/b"}) ASSERT_TRUE(Complete(p)) << p;
  ASSERT_TRUE(Complete(""));
  auto waitStale = [&](const std::string& Rel) {
    for (int i = 0; i < 1000; ++i) {
      {
        TReadSyncScope lock(*Drive->Lock);
        TFSFolder* n = Rel.empty() ? Drive : Drive->FindOrAddPath(U16(Rel), true, false, false, false, false, true);
        if (!n->ListingComplete) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  File("w/a/new.txt");
  EXPECT_TRUE(waitStale("w/a"));
  // The change above has been handled: the others stay complete.
  EXPECT_TRUE(Complete("w"));
  EXPECT_TRUE(Complete("w/b"));
  EXPECT_TRUE(Complete(""));
  File("root.txt");
  EXPECT_TRUE(waitStale(""));
  // Destroying the watched drive ends its thread without a change on disk.
  Sel.reset();
}

}  // namespace
}  // namespace vtq
