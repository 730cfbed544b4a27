// The file-system tree: marks and inclusion, totals, tree order and the walk
// over included files, copies, merges and pruning. The trees are built in
// memory; fs_scan_test.cpp lists real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "data/xml_test_support.h"
#include "data/xml_writer.h"
#include "filesearch/model/results_file.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace vtq {
namespace {

// Builds trees by hand, sets marks, masks and filters on them, and compares what the selection
// then includes with lists or counts worked out separately. The usual path is to add nodes, write
// marks straight into them, call UpdateTotals so that inclusion and totals follow, and then walk
// from FirstIncludedFile. Marks written this way have no effect on the totals until such a call.
// The later tests use a provider with one pretend network share to cover full paths, servers and
// shares. In each test the selection must be gone before its drive provider is.
TDateTime Day(int Year, int Month, int D) {
  TDateTime date = 0;
  TryEncodeDate(Year, Month, D, date);
  return date;
}

// The members are public because the case functions of the marks test reach them through a plain
// FSTreeTest reference, which protected access would not allow even from a derived fixture.
class FSTreeTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    SetDriveProvider(&drives_);
    Sel = std::make_unique<TBrontavelFileSelection>(false);
    Sel->IncludeFileItems = true;
    Sel->MasksPerFolder = true;
    // An empty mount table still yields one drive, and the tests hang their trees below it.
    ASSERT_EQ(Sel->GetDriveCount(), 1);
    Drive = Sel->GetDrives(0);
  }
  void TearDown() override {
    // The selection goes first, so that no drive is left when the provider is unset.
    Sel.reset();
    SetDriveProvider(nullptr);
  }

  // Adds "a/b/" (folders) or "a/b.txt" (a file of Size bytes) with every
  // folder on the way.
  TFSFolder* Add(const std::string& Path, int64_t Size = 0, TDateTime Date = 0) {
    // Each turn cuts one name off the front. "r/s/g1.txt" gives the folders "r" and "s", then
    // "g1.txt", which has no slash after it and so becomes a file. A path that ends in a slash
    // leaves nothing after its last folder, so only folders are made.
    TFSFolder* node = Drive;
    std::u16string rest = U16(Path);
    while (!rest.empty()) {
      const size_t cut = rest.find(u'/');
      const std::u16string name = rest.substr(0, cut);
      rest = cut == std::u16string::npos ? std::u16string() : rest.substr(cut + 1);
      const bool isFile = cut == std::u16string::npos;
      int32_t index = 0;
      TFSFolder* child = TFSFolder::FindChild(name, isFile ? node->Files : node->Folders, index);
      // A node that is already there is reused as it is: Size and Date count only for a file made
      // by this call, so adding a path twice keeps the first values.
      if (!child) {
        std::unique_ptr<TFSFolder> made;
        if (isFile) {
          auto f = std::make_unique<TFSFile>(node, Sel.get());
          f->FileSize = Size;
          f->FileDate = Date;
          made = std::move(f);
        } else {
          made = std::make_unique<TFSFolder>(node, Sel.get());
        }
        made->Name = name;
        // There is no disk entry behind these nodes, so they are declared existing by hand; a
        // missing file is not included even when marked.
        made->Exists = true;
        // The parent takes ownership and places the child in order; the raw pointer returned is
        // what the tests keep.
        child = node->InsertSorted(std::move(made));
      }
      node = child;
    }
    return node;
  }
  // Only looks up and makes nothing. Most callers use the result unchecked, so the path must be
  // one that was added before.
  TFSFolder* Node(const std::string& Path) {
    return Drive->FindOrAddPath(U16(Path), true, false, false, false, false, false);
  }

  // The included files in the walk's order, as paths below the drive.
  std::vector<std::string> Walk() {
    std::vector<std::string> out;
    for (TFSFolder* n = Drive->FirstIncludedFile(false); n; n = n->NextIncludedFile(false))
      out.push_back(Utf16ToUtf8(n->GetRelativePath(Drive, false)));
    return out;
  }

  // Counts from scratch and compares with every node's totals.
  void ExpectTotalsRecount(TFSFolder& N, int32_t& Files, int64_t& Size) {
    // A node counts itself first, then adds its children whether or not it is included itself,
    // since an excluded folder can still hold included files. A folder included as an item weighs
    // 4096 bytes.
    Files = N.Included == TFSIncluded::Included ? 1 : 0;
    Size = Files ? (N.IsFile() ? static_cast<TFSFile&>(N).FileSize : 4096) : 0;
    for (auto* list : {&N.Folders, &N.Files})
      for (auto& c : *list) {
        int32_t f = 0;
        int64_t s = 0;
        ExpectTotalsRecount(*c, f, s);
        Files += f;
        Size += s;
      }
    EXPECT_EQ(N.IncludedFiles, Files) << Utf16ToUtf8(N.GetFullPath(false));
    EXPECT_EQ(N.IncludedSize, Size) << Utf16ToUtf8(N.GetFullPath(false));
  }
  void ExpectTotalsRecount() {
    int32_t f = 0;
    int64_t s = 0;
    ExpectTotalsRecount(*Drive, f, s);
  }

  // Declared before the selection, and so destroyed after it, because members are destroyed in
  // reverse order.
  TMountTableDrives drives_{std::vector<TMountEntry>{}};
  std::unique_ptr<TBrontavelFileSelection> Sel;
  TFSDrive* Drive = nullptr;
};

// One row of the marks test: Setup changes a freshly built tree, and Included lists the files
// expected afterwards, in any order.
struct TMarkCase {
  const char* Name;
  std::function<void(FSTreeTest&)> Setup;
  std::vector<std::string> Included;
};

class FSTreeMarks : public FSTreeTest {
 protected:
  // Sizes and dates are picked so that the filter cases land exactly on a file: 10 and 200 bytes
  // are g1.txt and f2.log, and 20 January, 1 February and 1 March are dates of files too.
  void BuildTree() {
    Add("r/f1.txt", 100, Day(2024, 1, 10));
    Add("r/f2.log", 200, Day(2024, 1, 20));
    Add("r/s/g1.txt", 10, Day(2024, 2, 1));
    Add("r/s/h/k.txt", 5, Day(2024, 3, 1));
    Add("r/u/u1.txt", 7, Day(2024, 3, 1));
    Add("r/u/sub/deep.txt", 50, Day(2024, 4, 1));
    Add("r/big/b.txt", 5000, Day(2024, 5, 1));
  }
};

TEST_F(FSTreeMarks, MarksMasksAndFiltersDecideTheIncludedFiles) {
  auto mark = [](FSTreeTest& T, const char* Path, TFSMark M) { T.Node(Path)->Mark = M; };
  const std::vector<std::string> all = {"r/f1.txt", "r/f2.log", "r/big/b.txt", "r/s/g1.txt",
                                        "r/s/h/k.txt", "r/u/u1.txt", "r/u/sub/deep.txt"};
  const std::vector<TMarkCase> cases = {
      {"marked: own files only", [&](FSTreeTest& T) { mark(T, "r", TFSMark::Marked); }, {"r/f1.txt", "r/f2.log"}},
      {"recurse: everything", [&](FSTreeTest& T) { mark(T, "r", TFSMark::Recurse); }, all},
      {"unmarked subfolder blocks its subtree",
       [&](FSTreeTest& T) {
         // The unmarked folder stops the mark coming from "r", so neither u1.txt nor sub/deep.txt
         // is included.
         mark(T, "r", TFSMark::Recurse);
         mark(T, "r/u", TFSMark::Unmarked);
       },
       {"r/f1.txt", "r/f2.log", "r/big/b.txt", "r/s/g1.txt", "r/s/h/k.txt"}},
      {"a mark below an unmarked folder still counts",
       [&](FSTreeTest& T) {
         mark(T, "r", TFSMark::Recurse);
         mark(T, "r/u", TFSMark::Unmarked);
         mark(T, "r/u/sub", TFSMark::Recurse);
       },
       {"r/f1.txt", "r/f2.log", "r/big/b.txt", "r/s/g1.txt", "r/s/h/k.txt", "r/u/sub/deep.txt"}},
      {"include folder masks: failing folders' subfolders still classified",
       [&](FSTreeTest& T) {
         // The folder "u" fails both masks, so u1.txt is left out, yet its subfolder "sub" matches
         // "s*" and brings deep.txt in. The folder "h" fails although its parent "s" passed, so
         // k.txt is left out.
         mark(T, "r", TFSMark::Recurse);
         // A recursed folder is tried against its own folder masks too.
         T.Node("r")->SetMasks(u"", u"", u"r;s*", u"", false, true, false);
       },
       {"r/f1.txt", "r/f2.log", "r/s/g1.txt", "r/u/sub/deep.txt"}},
      {"exclude folder mask excludes the subtree",
       [&](FSTreeTest& T) {
         // The mask "s" has no wildcard, so it leaves "sub" alone. It takes out k.txt as well,
         // although the folder "h" does not match it, because the exclusion carries down.
         mark(T, "r", TFSMark::Recurse);
         T.Node("r")->SetMasks(u"", u"", u"", u"s", false, true, false);
       },
       {"r/f1.txt", "r/f2.log", "r/big/b.txt", "r/u/u1.txt", "r/u/sub/deep.txt"}},
      {"file masks",
       [&](FSTreeTest& T) {
         // The include mask drops f2.log and the exclude mask drops b.txt, while the other five
         // files pass both.
         mark(T, "r", TFSMark::Recurse);
         T.Node("r")->SetMasks(u"*.txt", u"b*", u"", u"", false, true, false);
       },
       {"r/f1.txt", "r/s/g1.txt", "r/s/h/k.txt", "r/u/u1.txt", "r/u/sub/deep.txt"}},
      {"a marked file passes masks, size and date",
       [&](FSTreeTest& T) {
         // The file f2.log fails everything set here: its name is not "*.txt", its 200 bytes
         // exceed 160, and its date is before 2025. Its own mark still includes it, whereas f1.txt
         // passes the name mask but is too small and too old.
         mark(T, "r", TFSMark::Marked);
         mark(T, "r/f2.log", TFSMark::Marked);
         T.Node("r")->SetMasks(u"*.txt", u"", u"", u"", false, true, false);
         T.Sel->ValueA = 150;
         T.Sel->ValueB = 160;
         T.Sel->DateFilter = dfSince;
         T.Sel->DateFrom = Day(2025, 1, 1);
       },
       {"r/f2.log"}},
      {"a marked file that does not exist",
       [&](FSTreeTest& T) {
         mark(T, "r/f1.txt", TFSMark::Marked);
         T.Node("r/f1.txt")->Exists = false;
       },
       {}},
      {"a marked file when files are not included",
       [&](FSTreeTest& T) {
         mark(T, "r/f1.txt", TFSMark::Marked);
         T.Sel->IncludeFileItems = false;
       },
       {}},
      {"selection-wide masks come from the drive",
       [&](FSTreeTest& T) {
         // The folder's own "*.log" would pick f2.log. With MasksPerFolder off it is ignored, and
         // the selection's two names decide instead.
         mark(T, "r", TFSMark::Recurse);
         T.Node("r")->SetMasks(u"*.log", u"", u"", u"", false, true, false);
         T.Sel->MasksPerFolder = false;
         T.Sel->IncludeFileMasks = u"b.txt;k.txt";
         // Called after the selection's masks are set, so that the drive works from the new ones.
         T.Drive->ResetMasks(false, false);
       },
       {"r/big/b.txt", "r/s/h/k.txt"}},
      {"minimum size inclusive, maximum 0 is none",
       [&](FSTreeTest& T) {
         // The 10 bytes of g1.txt are just enough, while k.txt with 5 and u1.txt with 7 drop out.
         // No maximum is set, so the 5000 bytes of b.txt pass.
         mark(T, "r", TFSMark::Recurse);
         T.Sel->ValueA = 10;
       },
       {"r/f1.txt", "r/f2.log", "r/big/b.txt", "r/s/g1.txt", "r/u/sub/deep.txt"}},
      {"both size bounds inclusive",
       [&](FSTreeTest& T) {
         // Both ends are hit exactly, by g1.txt with 10 bytes and f2.log with 200; only the upper
         // bound removes b.txt.
         mark(T, "r", TFSMark::Recurse);
         T.Sel->ValueA = 10;
         T.Sel->ValueB = 200;
       },
       {"r/f1.txt", "r/f2.log", "r/s/g1.txt", "r/u/sub/deep.txt"}},
      {"since is inclusive",
       [&](FSTreeTest& T) {
         mark(T, "r", TFSMark::Recurse);
         T.Sel->DateFilter = dfSince;
         T.Sel->DateFrom = Day(2024, 3, 1);
       },
       {"r/big/b.txt", "r/s/h/k.txt", "r/u/u1.txt", "r/u/sub/deep.txt"}},
      {"between is inclusive",
       [&](FSTreeTest& T) {
         // The two files that remain are dated on the bounds themselves, so an exclusive
         // comparison at either end would lose one.
         mark(T, "r", TFSMark::Recurse);
         T.Sel->DateFilter = dfBetween;
         T.Sel->DateFrom = Day(2024, 1, 20);
         T.Sel->DateTo = Day(2024, 2, 1);
       },
       {"r/f2.log", "r/s/g1.txt"}},
      {"the inversion flips between",
       [&](FSTreeTest& T) {
         // The same range as in the case before now leaves out f2.log and g1.txt and keeps the
         // other five, so files on the bounds count as inside the range before the flip.
         mark(T, "r", TFSMark::Recurse);
         T.Sel->DateFilter = dfBetween;
         T.Sel->DateFrom = Day(2024, 1, 20);
         T.Sel->DateTo = Day(2024, 2, 1);
         T.Sel->OptionB = kOptionInvertDate;
       },
       {"r/f1.txt", "r/big/b.txt", "r/s/h/k.txt", "r/u/u1.txt", "r/u/sub/deep.txt"}},
  };
  for (const TMarkCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case gets a new selection, so marks, masks and filters of one row cannot leak into the
    // next. The calls stay paired with the SetUp and TearDown that the test framework makes around
    // the whole test.
    TearDown();
    SetUp();
    BuildTree();
    c.Setup(*this);
    // The setups write marks and filters directly, so inclusion has to be worked out here before
    // anything is walked or counted.
    Drive->UpdateTotals(false, true, false);
    std::vector<std::string> expected = c.Included;
    std::vector<std::string> got = Walk();
    // Both lists are sorted because this test is about which files are included; the order of the
    // walk is checked by a test of its own.
    std::vector<std::string> sortedGot = got;
    std::sort(sortedGot.begin(), sortedGot.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedGot, expected);
    ExpectTotalsRecount();
  }
}

TEST_F(FSTreeMarks, IncludedFolderItemCountsFourKilobytes) {
  BuildTree();
  Sel->IncludeFolderItems = true;
  Node("r")->Mark = TFSMark::Marked;
  Drive->UpdateTotals(false, true, false);
  EXPECT_EQ(Node("r")->Included, TFSIncluded::Included);
  // The folder itself counts as one item beside f1.txt and f2.log. Its subfolders add nothing,
  // because the mark covers only the folder's own files.
  EXPECT_EQ(Node("r")->IncludedFiles, 3);
  EXPECT_EQ(Node("r")->IncludedSize, 4096 + 100 + 200);
  // A folder item is handed out whole; its files are not walked.
  EXPECT_EQ(Walk(), std::vector<std::string>{"r"});
  ExpectTotalsRecount();
}

TEST_F(FSTreeTest, TreeOrderPutsFilesFirstNumbersByValueAndShallowChainsFirst) {
  TFSFolder* a10 = Add("p/a10.txt");
  TFSFolder* a2 = Add("p/a2.txt");
  TFSFolder* upper = Add("p/A2.txt");
  TFSFolder* b1 = Add("p/B1.txt");
  TFSFolder* deep = Add("p/a/z.txt");
  TFSFolder* sub = Node("p/a");
  // Numbers compare by value: as plain text "a10" would come before "a2".
  EXPECT_LT(TFSFolder::CompareNodes(a2, a10), 0);
  // Letter case does not decide the order here: by character code "B1" would come before "a10".
  EXPECT_LT(TFSFolder::CompareNodes(a10, b1), 0);
  // Names that differ only in case must not compare equal, but which of the two comes first is
  // left open.
  EXPECT_NE(TFSFolder::CompareNodes(a2, upper), 0);  // two files on Linux
  EXPECT_LT(TFSFolder::CompareNodes(b1, sub), 0);    // a file before the folders of its parent
  EXPECT_LT(TFSFolder::CompareNodes(b1, deep), 0);
  EXPECT_LT(TFSFolder::CompareNodes(sub, deep), 0);  // the shallower chain first
  EXPECT_GT(TFSFolder::CompareNodes(deep, sub), 0);
  EXPECT_EQ(TFSFolder::CompareNodes(deep, deep), 0);
  // Deeper than 256 levels.
  std::string path = "d";
  // Both files share a chain of 301 folders and part only below it. The first lies directly in the
  // last folder and the second one level deeper, so the first must come first.
  for (int i = 0; i < 300; ++i) path += "/x";
  TFSFolder* x = Add(path + "/1.txt");
  TFSFolder* y = Add(path + "/y/2.txt");
  EXPECT_LT(TFSFolder::CompareNodes(x, y), 0);
  EXPECT_GT(TFSFolder::CompareNodes(y, x), 0);
}

TEST_F(FSTreeTest, WalkVisitsExactlyTheIncludedFilesInTreeOrder) {
  // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
  // be repeated.
  std::mt19937 random(93);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    std::vector<TFSFolder*> nodes;
    std::vector<std::string> folders = {""};
    for (int i = 0; i < 60; ++i) {
      // The base is picked from the folders made so far, starting with the drive itself, so the
      // tree grows to varying depths.
      const std::string base = folders[random() % folders.size()];
      // There are only 48 different names, so some paths come up twice. The list of nodes then
      // holds the same pointer more than once, and a later mark may replace an earlier one.
      const std::string name = std::string(1, "aAbB"[random() % 4]) + std::to_string(random() % 12);
      if (random() % 3 == 0) {
        folders.push_back(base + name + "/");
        nodes.push_back(Add(base + name + "/"));
      } else {
        nodes.push_back(Add(base + name + ".t", random() % 100));
      }
    }
    for (TFSFolder* n : nodes) {
      // Draws from 0 to 3 are stored as a mark; 4 to 7 leave the node's mark alone.
      const int r = random() % 8;
      if (r < 4) n->Mark = static_cast<TFSMark>(r);
    }
    Drive->UpdateTotals(false, true, false);
    std::vector<TFSFolder*> expected;
    // Gathers the included nodes without using the walk, in no useful order, and leaves the
    // ordering to CompareNodes below. Comparing the two lists of pointers then shows a skipped,
    // repeated or misplaced node alike.
    std::function<void(TFSFolder&)> collect = [&](TFSFolder& n) {
      if (n.Included == TFSIncluded::Included) expected.push_back(&n);
      for (auto* list : {&n.Folders, &n.Files})
        for (auto& c : *list) collect(*c);
    };
    collect(*Drive);
    std::sort(expected.begin(), expected.end(),
              [](TFSFolder* a, TFSFolder* b) { return TFSFolder::CompareNodes(a, b) < 0; });
    std::vector<TFSFolder*> walked;
    for (TFSFolder* n = Drive->FirstIncludedFile(false); n; n = n->NextIncludedFile(false)) walked.push_back(n);
    EXPECT_EQ(walked, expected);
    ExpectTotalsRecount();
  }
}

// From any file of the walk, the batch is the walk's next files: as many as
// Max, or up to the first that brings the listed bytes to Bytes. Folders of
// more than sixteen files, where a file's place is otherwise found by name,
// and files left out between the ones taken.
TEST_F(FSTreeTest, BatchesFollowTheWalkFromAnyFile) {
  std::mt19937 random(95);
  bool bigFolder = false;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    std::vector<TFSFolder*> nodes;
    const int files = 20 + int(random() % 70);
    for (int i = 0; i < files; ++i) {
      // The letter x stands twice in the string, so "r/dx" gets about twice as many files as
      // "r/dy" or "r/dz", which helps a folder grow past sixteen.
      const std::string folder = random() % 4 == 0 ? "r/" : std::string("r/d") + "xxyz"[random() % 4] + "/";
      const std::string sub = random() % 5 == 0 ? "s" + std::to_string(random() % 2) + "/" : "";
      nodes.push_back(Add(folder + sub + "f" + std::to_string(random() % 40) + ".t", int64_t(random() % 100)));
    }
    Node("r")->Mark = TFSMark::Recurse;
    // About one draw in six takes a file out again, which makes gaps between neighbours that a
    // batch has to step over.
    for (TFSFolder* n : nodes)
      if (random() % 6 == 0) n->Mark = TFSMark::Unmarked;
    Drive->UpdateTotals(false, true, false);
    std::vector<TFSFolder*> walked;
    for (TFSFolder* n = Drive->FirstIncludedFile(false); n; n = n->NextIncludedFile(false)) walked.push_back(n);
    ASSERT_FALSE(walked.empty());
    // Remembers whether some walked file had more than sixteen files in its folder. The check
    // after the rounds fails if the random trees stop covering that case.
    for (TFSFolder* n : walked) bigFolder = bigFolder || n->Parent->GetFileCount() > 16;
    for (const int32_t max : {1, 2, 5, 16})
      for (const int64_t bytes : {int64_t(1), int64_t(150), int64_t(1) << 40})
        for (size_t from = 0; from < walked.size(); ++from) {
          std::vector<TFSFolder*> expected;
          int64_t listed = 0;
          // The sum is tested before a file is added, so the file that reaches the limit is still
          // taken. With a limit of 150 and sizes 60, 80 and 50, the sum is 140 before the third
          // file, so all three are listed. Files of zero bytes never end a batch by themselves.
          for (size_t k = from + 1; k < walked.size() && int32_t(expected.size()) < max && listed < bytes; ++k) {
            expected.push_back(walked[k]);
            listed += static_cast<TFSFile*>(walked[k])->FileSize;
          }
          // Sixteen places match the largest max tried. From the last file of the walk the
          // expected batch is empty, so the call must return 0.
          TFSFolder* got[16] = {};
          const int32_t n = walked[from]->NextIncludedFiles(got, max, bytes, false);
          EXPECT_EQ(std::vector<TFSFolder*>(got, got + n), expected) << max << " " << bytes << " " << from;
        }
  }
  EXPECT_TRUE(bigFolder);
}

TEST_F(FSTreeTest, PruneKeepsMarkedNodesAsMissing) {
  Add("v/keep/m.txt");
  Add("v/drop/n.txt");
  Add("v/o.txt");
  Node("v/keep/m.txt")->Mark = TFSMark::Marked;
  Drive->UpdateTotals(false, true, false);
  TFSFolder* v = Node("v");
  // Prune treats everything below "v" as gone without asking the disk. The unmarked "keep"
  // survives only as the way to its marked file, while "drop" and o.txt are removed.
  v->Prune();
  ASSERT_EQ(v->GetFolderCount(), 1);
  EXPECT_EQ(v->GetFileCount(), 0);
  EXPECT_EQ(v->GetFolders(0)->Name, u"keep");
  EXPECT_FALSE(v->GetFolders(0)->Exists);
  ASSERT_EQ(v->GetFolders(0)->GetFileCount(), 1);
  EXPECT_FALSE(v->GetFolders(0)->GetFiles(0)->Exists);
  EXPECT_EQ(v->GetFolders(0)->GetFiles(0)->Mark, TFSMark::Marked);
}

TEST_F(FSTreeTest, CopyTypesCarryWhatTheyShould) {
  TResultsFileSource results;
  results.MatchCount = 3;
  Add("c/hit.txt", 10);
  Add("c/miss.txt", 20);
  Add("c/other/x.txt", 30);
  Node("c")->Mark = TFSMark::Marked;
  TFSFolder* hit = Node("c/hit.txt");
  hit->HasResults = true;
  hit->SourceResults = &results;
  // The link runs both ways, from node to results and from results to node. Copies are checked for
  // both directions, since only a move may redirect the second.
  results.FileNode = hit;
  Drive->UpdateTotals(false, true, false);
  Drive->CountResults(true);
  TBrontavelFileSelection target(false);
  target.IncludeFileItems = true;
  struct TCase {
    TFSCopyType Type;
    std::vector<std::string> Files;  // copied files
    std::vector<std::string> Marked;
    bool ResultsKept;
  };
  // The file other/x.txt appears in no row: it is neither included nor marked and has no results.
  // The rows also show that marking by results or by unsearched files puts the mark on files and
  // drops the one on "c".
  const std::vector<TCase> cases = {
      {fctAll, {"c/hit.txt", "c/miss.txt"}, {"c"}, true},
      {fctMarks, {}, {"c"}, false},  // only the marked folder
      {fctResults, {"c/hit.txt"}, {}, true},
      {fctMarkResults, {"c/hit.txt"}, {"c/hit.txt"}, false},
      // "hit.txt" counts one included file without results below itself.
      {fctMarkUnsearched, {"c/hit.txt", "c/miss.txt"}, {"c/miss.txt"}, false},
      {fctMoveResults, {"c/hit.txt", "c/miss.txt"}, {"c"}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    std::unique_ptr<TFSDrive> copy = Drive->CopyDrive(&target, c.Type, false);
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> files, marked;
    std::function<void(TFSFolder&)> collect = [&](TFSFolder& n) {
      if (n.IsFile()) files.push_back(Utf16ToUtf8(n.GetRelativePath(copy.get(), false)));
      if (n.IsMarked()) marked.push_back(Utf16ToUtf8(n.GetRelativePath(copy.get(), false)));
      for (auto* list : {&n.Folders, &n.Files})
        for (auto& ch : *list) collect(*ch);
    };
    collect(*copy);
    EXPECT_EQ(files, c.Files);
    EXPECT_EQ(marked, c.Marked);
    TFSFolder* copiedHit = copy->FindOrAddPath(u"c/hit.txt", false, false, false, false, false, false);
    // A copy of the marks alone has no such file, so these checks are skipped for it.
    if (copiedHit) {
      EXPECT_EQ(copiedHit->SourceResults != nullptr, c.ResultsKept);
      EXPECT_EQ(copiedHit->HasResults, c.ResultsKept);
      if (c.Type == fctMarkResults) {
        EXPECT_EQ(copiedHit->IncludedSize, 10);
      }
    }
    EXPECT_EQ(results.FileNode, c.Type == fctMoveResults ? copiedHit : hit);
    // The pointer is handed back before the copy is destroyed, so the check after the reset sees
    // whether the destructor leaves a link to another node untouched.
    if (c.Type == fctMoveResults) results.FileNode = hit;
    copy.reset();
    EXPECT_EQ(results.FileNode, hit);  // the copy let go of a pointer it did not hold
  }
  // The results are local and die before TearDown destroys the tree, so the node must let go of
  // them first.
  hit->SourceResults = nullptr;
}

TEST_F(FSTreeTest, MergeKeepsOwnResultsAndRemovesOnlyFromCompleteListings) {
  TResultsFileSource results;
  Add("m/own.txt", 1);
  Add("m/both.txt", 2);
  Add("n/own.txt", 3);
  TFSFolder* both = Node("m/both.txt");
  both->HasResults = true;
  both->SourceResults = &results;
  results.FileNode = both;
  Node("m")->ListingComplete = true;
  Sel->OptionA = kOptionCompleteListings;
  TBrontavelFileSelection other(false);
  other.IncludeFileItems = true;
  // This root is built by hand and owned by the test, not by its selection. Add cannot fill it
  // because it always starts at the fixture's drive, hence the similar loop below.
  auto source = TFSDrive::CreateRoot(&other, u"/");
  source->Exists = true;
  for (const char* p : {"m/both.txt", "m/new.txt", "n/x.txt"}) {
    TFSFolder* node = source.get();
    std::u16string rest = U16(p);
    const size_t cut = rest.find(u'/');
    int32_t index = 0;
    TFSFolder* folder = TFSFolder::FindChild(rest.substr(0, cut), node->Folders, index);
    if (!folder) {
      auto f = std::make_unique<TFSFolder>(node, &other);
      f->Name = rest.substr(0, cut);
      f->Exists = true;
      folder = node->InsertSorted(std::move(f));
    }
    auto file = std::make_unique<TFSFile>(folder, &other);
    file->Name = rest.substr(cut + 1);
    file->Exists = true;
    folder->InsertSorted(std::move(file));
  }
  // The source lists "m" as complete and lacks own.txt, which would be grounds for removing that
  // file; "n" makes no such claim.
  source->FindOrAddPath(u"m", true, false, false, false, false, false)->ListingComplete = true;
  source->FindOrAddPath(u"m", true, false, false, false, false, false)->Mark = TFSMark::Recurse;
  source->FindOrAddPath(u"n", true, false, false, false, false, false)->Mark = TFSMark::Recurse;
  source->UpdateTotals(false, true, false);
  // Without a lock the selection does not watch, so merged listings are not
  // kept complete: "m/own.txt" stays, reset.
  Drive->MergeFrom(*source, fctAll);
  EXPECT_NE(Node("m/own.txt"), nullptr);
  EXPECT_NE(Node("m/new.txt"), nullptr);
  EXPECT_NE(Node("n/x.txt"), nullptr);
  EXPECT_NE(Node("n/own.txt"), nullptr);
  // The mark comes from the source, since "m" had none here, while the results of both.txt stay
  // with the tree's own node.
  EXPECT_EQ(Node("m")->Mark, TFSMark::Recurse);
  EXPECT_EQ(results.FileNode, both);
  Node("m/both.txt")->SourceResults = nullptr;
}

// Marking by results: the files with results become marked and the rest
// clear (or, unmarking, the files with results unmarked and the rest as they
// were); the totals follow.
TEST_F(FSTreeTest, MarkAndUnmarkResults) {
  Add("r/hit.txt", 5);
  Add("r/miss.txt", 7);
  Add("s/hit2.txt", 11);
  Add("s/other.txt", 13);
  Node("r")->Mark = TFSMark::Recurse;
  Node("s/other.txt")->Mark = TFSMark::Marked;
  Node("r/hit.txt")->HasResults = true;
  Node("s/hit2.txt")->HasResults = true;
  Drive->MarkResults();
  // The folder's recursive mark has to go, or miss.txt would still be included through it. What
  // remains is 5 + 11 = 16 bytes.
  EXPECT_EQ(Node("r")->Mark, TFSMark::Clear);
  EXPECT_EQ(Node("r/hit.txt")->Mark, TFSMark::Marked);
  EXPECT_EQ(Node("r/miss.txt")->Mark, TFSMark::Clear);
  EXPECT_EQ(Node("s/other.txt")->Mark, TFSMark::Clear);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"r/hit.txt", "s/hit2.txt"}));
  EXPECT_EQ(Drive->IncludedSize, 16);
  ExpectTotalsRecount();

  // With the drive recursed and both hits cleared, all four files would be included, so the two
  // missing from the next walk can only be the work of UnmarkResults. It also updates the totals,
  // as nothing else does so here.
  Drive->Mark = TFSMark::Recurse;
  Node("r/hit.txt")->Mark = TFSMark::Clear;
  Node("s/hit2.txt")->Mark = TFSMark::Clear;
  Drive->UnmarkResults();
  EXPECT_EQ(Node("r/hit.txt")->Mark, TFSMark::Unmarked);
  EXPECT_EQ(Node("s/hit2.txt")->Mark, TFSMark::Unmarked);
  EXPECT_EQ(Drive->Mark, TFSMark::Recurse);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"r/miss.txt", "s/other.txt"}));
  ExpectTotalsRecount();
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Drives of a table, and "\\srv\share" as the one network share that exists.
class TFakeShares : public TMountTableDrives {
 public:
  using TMountTableDrives::TMountTableDrives;
  // Adds a single share to what the table knows, so any other server or share name is looked up in
  // the table and network paths can be tested without a network.
  bool RootExists(const std::u16string& Root) override {
    return Root == u"\\\\srv\\share" || TMountTableDrives::RootExists(Root);
  }
};

TEST(FSNetwork, FullPathsOfEveryNodeOnTheWayToAFile) {
  InstallFileMaskRegexCompiler();
  TFakeShares shares{std::vector<TMountEntry>{{u"/dev/a", u"/", "ext4"}, {u"/dev/b", u"/mnt/data", "ext4"}}};
  SetDriveProvider(&shares);
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    // Short and long names (past a string's inner room), other scripts,
    // files straight in a root and deep below it, local and network roots.
    for (const char16_t* path :
         {u"/x", u"/etc/x.conf", u"/mnt/data/f", u"/mnt/data/a/bb/a longer folder name than most/\u00e9t\u00e9 \U0001F600.txt",
          u"/mnt/data/1/2/3/4/5/6/7/8/9/10/11/12/deep.txt", u"\\\\srv\\share\\g.txt",
          u"\\\\srv\\share\\dir\\a folder of many letters\\f.txt"}) {
      SCOPED_TRACE(Utf16ToUtf8(path));
      const std::u16string full = path;
      // The lookup may create nodes and does not insist that they exist, so the paths need not be
      // on the machine that runs the test.
      TFSFolder* file = sel.FindNode(full, false, false, true, false, false);
      ASSERT_NE(file, nullptr);
      ASSERT_TRUE(file->IsFile());
      // Each node on the way tells its kind as its type does.
      for (TFSFolder* n = file; n != nullptr; n = n->Parent) {
        // The language's own type check is the measure here: the quick kind tests must agree with
        // it for each node up to the top, which has no parent.
        EXPECT_EQ(AsFile(n), dynamic_cast<TFSFile*>(n)) << Utf16ToUtf8(n->Name);
        EXPECT_EQ(AsFile(static_cast<const TFSFolder*>(n)), dynamic_cast<const TFSFile*>(n)) << Utf16ToUtf8(n->Name);
        EXPECT_EQ(n->AsDrive(), dynamic_cast<const TFSDrive*>(n)) << Utf16ToUtf8(n->Name);
      }
      EXPECT_EQ(file->GetFullPath(false), full);
      // Asking for a trailing separator changes nothing for a file; only folders and roots get
      // one.
      EXPECT_EQ(file->GetFullPath(true), full);
      // Each folder above it down to its root: the path up to its name, with
      // and without the separator after it.
      const char16_t separator = full[0] == u'/' ? u'/' : u'\\';
      size_t end = full.size();
      for (TFSFolder* n = file->Parent; n != file->Root; n = n->Parent) {
        // Each step moves end back to the separator before the current name. For "/etc/x.conf" it
        // goes from 11 to 4, giving "/etc/" with the separator and "/etc" without. The search
        // after the loop then finds position 0, which matches the root's length of 1.
        end = full.rfind(separator, end - 1);
        ASSERT_NE(end, std::u16string::npos);
        EXPECT_EQ(n->GetFullPath(true), full.substr(0, end + 1)) << Utf16ToUtf8(n->Name);
        EXPECT_EQ(n->GetFullPath(false), full.substr(0, end)) << Utf16ToUtf8(n->Name);
      }
      // The root's own path, with its separator, begins the file's.
      const std::u16string root = file->Root->GetFullPath(true);
      EXPECT_EQ(full.rfind(separator, end - 1) + 1, root.size());
      EXPECT_EQ(full.compare(0, root.size(), root), 0);
    }
  }
  SetDriveProvider(nullptr);
}

TEST(FSNetwork, NetworkPathsMakeServersAndShares) {
  InstallFileMaskRegexCompiler();
  TFakeShares shares{std::vector<TMountEntry>{}};
  SetDriveProvider(&shares);
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    // A server without a share gives no node, even when creation is allowed.
    EXPECT_EQ(sel.FindNode(u"\\\\srv", true, false, true, false, true), nullptr);
    EXPECT_EQ(sel.FindNode(u"\\\\other\\x\\f.txt", false, false, true, true, false), nullptr);
    TFSFolder* file = sel.FindNode(u"\\\\srv\\share\\dir\\f.txt", false, false, true, false, false);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsFile());
    EXPECT_EQ(file->GetFullPath(false), u"\\\\srv\\share\\dir\\f.txt");
    TFSFolder* share = sel.FindNode(u"\\\\srv\\share", true, false, false, false, true);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share, file->Root);
    EXPECT_TRUE(share->Exists);
    EXPECT_TRUE(file->Root->IsRemote());
    EXPECT_EQ(share->Parent->Name, u"\\\\srv");
    EXPECT_EQ(share->Parent->Parent, sel.Network.get());
    EXPECT_EQ(sel.Network->Name, u"网络");
    // Local drives come before shares in tree order.
    TFSFolder* local = sel.FindNode(u"/etc/x.conf", false, false, true, false, false);
    ASSERT_NE(local, nullptr);
    EXPECT_LT(TFSFolder::CompareNodes(local, file), 0);
    EXPECT_GT(TFSFolder::CompareNodes(file, local), 0);
    // A recursed server includes its shares' files.
    share->Parent->Mark = TFSMark::Recurse;
    // Nothing on a disk backs the share's folder and file, so the nodes on the way are declared
    // existing before inclusion is worked out.
    share->Exists = true;
    static_cast<TFSFolder*>(file)->Exists = true;
    file->Parent->Exists = true;
    sel.RecalculateIncluded(false);
    EXPECT_EQ(file->Included, TFSIncluded::Included);
    EXPECT_EQ(sel.Network->IncludedFiles, 1);
    // Copies and assignments carry the servers and shares.
    TBrontavelFileSelection copy(sel, fctAll, false, true);
    TFSFolder* copied = copy.FindNode(u"\\\\srv\\share\\dir\\f.txt", false, false, false, false, false);
    ASSERT_NE(copied, nullptr);
    // The copy must hold a real server node and not a plain folder with the same name.
    EXPECT_NE(dynamic_cast<TFSNetServer*>(copied->Root->Parent), nullptr);
    EXPECT_EQ(copied->Root->Parent->Mark, TFSMark::Recurse);
    const std::string xml = test::WriteXml(false, [&](TKVXMLWriter& w) {
      w.BeginElement("network");
      sel.Network->WriteXMLTree(w, 0);
      w.EndElement("network");
    });
    // Only the marked server is written: the share, folder and file below it are included through
    // its mark but carry none of their own.
    EXPECT_EQ(xml,
              "<network name=\"网络\"><server name=\"\\\\srv\" mark=\"recurse\"/></network>");
    TBrontavelFileSelection assigned(true);
    assigned.AssignSelection(sel, fctAll);
    EXPECT_NE(assigned.FindNode(u"\\\\srv\\share\\dir\\f.txt", false, false, false, false, false), nullptr);
  }
  SetDriveProvider(nullptr);
}

// Refreshing the network prunes the servers that are gone (what lies below
// them goes, but a marked file stays as a missing node) and refreshes the
// marked ones, which prune their vanished shares the same way.
TEST(FSNetwork, RefreshPrunesWhatIsGoneAndKeepsMarks) {
  InstallFileMaskRegexCompiler();
  TFakeShares shares{std::vector<TMountEntry>{}};
  SetDriveProvider(&shares);
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    auto node = [&](const std::u16string& Path, bool Create) {
      return sel.FindNode(Path, true, false, Create, false, true);
    };
    TFSFolder* kept = node(u"\\\\srv\\share\\a.txt", true);
    TFSFolder* goneShare = node(u"\\\\srv\\old\\b.txt", true);
    TFSFolder* markedGone = node(u"\\\\gone\\x\\c.txt", true);
    TFSFolder* unmarkedGone = node(u"\\\\gone2\\y\\d.txt", true);
    ASSERT_TRUE(kept && goneShare && markedGone && unmarkedGone);
    EXPECT_TRUE(kept->Root->Exists);
    // The server "srv" is there but its share "old" is not, while "gone" is missing as a whole, so
    // both levels of pruning have something to remove.
    EXPECT_FALSE(goneShare->Root->Exists);
    EXPECT_FALSE(markedGone->Root->Parent->Exists);
    TFSFolder* srv = kept->Root->Parent;
    TFSFolder* gone2 = unmarkedGone->Root->Parent;
    markedGone->Mark = TFSMark::Marked;
    // The mark makes the refresh go into this server; without it the vanished share would not be
    // looked at.
    srv->Mark = TFSMark::Recurse;
    sel.RecalculateIncluded(false);
    sel.Network->Refresh(true, false);
    // The missing servers keep their own nodes, so the pointer to "gone2" can still be read. Nodes
    // below a pruned root may have been destroyed, so those are looked up again by path and not
    // through the old pointers.
    std::vector<std::u16string> servers;
    for (auto& f : sel.Network->Folders) servers.push_back(f->Name);
    EXPECT_EQ(servers, (std::vector<std::u16string>{u"\\\\gone", u"\\\\gone2", u"\\\\srv"}));
    EXPECT_TRUE(gone2->Folders.empty());
    TFSFolder* c = node(u"\\\\gone\\x\\c.txt", false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Mark, TFSMark::Marked);
    EXPECT_FALSE(c->Exists);
    // The marked server's vanished share lost its contents, the other kept them.
    EXPECT_EQ(node(u"\\\\srv\\old\\b.txt", false), nullptr);
    EXPECT_EQ(node(u"\\\\srv\\share\\a.txt", false), kept);
  }
  SetDriveProvider(nullptr);
}

}  // namespace
}  // namespace vtq
