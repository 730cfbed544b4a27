// The engine end to end over real folders: the messages of a run without
// drives, "find" and "search" over whole files against GNU grep, files that
// cannot be opened, empty files, inverted and all-terms finds, quick mode,
// and abort.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/engine/batch_file_reader.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_read_buffer.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/import_file_list.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "platform/user_collation.h"
#include "regex/file_mask_compiler.h"
#include "settings/prefs_base.h"
#include "support/external_program.h"
#include "context_serializer.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Handles each message as it arrives and notes the engine's stage then.
class TRecorder : public TPostedMessageReceiver {
 public:
  explicit TRecorder(const TBrontavelCore* Core) : core_(Core) {}
  std::vector<std::pair<uint32_t, int>> Log() {
    std::lock_guard<std::mutex> g(lock_);
    return log_;
  }

 protected:
  void Enqueue(uint32_t Message) override {
    Handled(Message);
    std::lock_guard<std::mutex> g(lock_);
    log_.push_back({Message, core_->Stage.load()});
  }

 private:
  const TBrontavelCore* core_;
  std::mutex lock_;
  std::vector<std::pair<uint32_t, int>> log_;
};

class BrontavelCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetUserCollation("C.UTF-8"));
    InstallFileMaskRegexCompiler();
    char templ[] = "/tmp/vtq_engine_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = fs::canonical(templ).string();
    provider_ = std::make_unique<TMountTableDrives>(std::vector<TMountEntry>{{u"/dev/fake", U16(dir_), "ext4"}});
    SetDriveProvider(provider_.get());
    core_.CompileOptions.RegexFlavor = rfPerl522;
    core_.StatusWindow = &recorder_;
    core_.FinishedWindow = &recorder_;
  }
  void TearDown() override {
    core_.WaitUntilFinished();
    core_.Results.reset();
    Sel.reset();
    SetDriveProvider(nullptr);
    SetUserCollation("");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void File(const std::string& Rel, const std::string& Bytes) {
    fs::create_directories(fs::path(dir_ + "/" + Rel).parent_path());
    std::ofstream(dir_ + "/" + Rel, std::ios::binary) << Bytes;
  }
  // Marks the whole folder and runs the action as the engine's.
  void Run(int Workers = 2, uint8_t Mode = 0, bool SameSelection = false) {
    if (SameSelection && Sel) {
      core_.Prepare();
      core_.Threads = {Workers, Workers > 1, false};
      core_.Execute(Mode);
      core_.WaitUntilFinished();
      return;
    }
    Sel = std::make_unique<TBrontavelFileSelection>(true);
    Sel->IncludeFileItems = true;
    Sel->MasksPerFolder = true;
    if (Formats) Sel->SetDataFormats(u"test", *Formats);
    Sel->IncludeBinaryFiles = IncludeBinary;
    if (OnlyResults) {
      Sel->OptionB |= kOptionOnlyResults;
      Sel->CarriesResults = true;
    }
    TFSFolder* drive = Sel->FindNode(U16(dir_), true, false, false, false, true);
    ASSERT_NE(drive, nullptr);
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    core_.SetFileSelection(Sel.get());
    core_.Prepare();
    core_.Threads = {Workers, Workers > 1, false};
    core_.NotifyEachFile = true;
    core_.Execute(Mode);
    core_.WaitUntilFinished();
    // Every listing has ended with the run.
    EXPECT_FALSE(core_.Globbing.load());
  }
  void Search(TActionType Type, TSearchType SearchType, const std::u16string& Text, bool CaseSensitive = true) {
    core_.Action.Clear();
    core_.Action.ActionType = Type;
    core_.Action.SearchType = SearchType;
    core_.Action.SearchText = Text;
    core_.Action.CaseSensitive = CaseSensitive;
  }
  // Files with results, relative to the folder.
  std::set<std::string> Listed() {
    std::set<std::string> out;
    for (TResultsFileSource* f : core_.Results->Files)
      if (f->Matched) out.insert(Utf16ToUtf8(f->Path).substr(dir_.size() + 1));
    return out;
  }
  std::set<std::string> Grep(const std::string& Options, const std::string& Pattern) {
    int status = 0;
    const std::string out = test::RunCapture(
        "cd '" + dir_ + "' && LC_ALL=C.UTF-8 grep -r " + Options + " -e '" + Pattern + "' . 2>/dev/null", status);
    std::set<std::string> files;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find('\0', pos);
      if (end == std::string::npos) end = out.size();
      std::string name = out.substr(pos, end - pos);
      if (name.rfind("./", 0) == 0) name = name.substr(2);
      if (!name.empty()) files.insert(name);
      pos = end + 1;
    }
    return files;
  }
  TBrontavelResults& R() { return *core_.Results; }
  bool HasError(TBrontavelErrorType Type) {
    for (int32_t i = 0; i < R().GetErrorCount(); ++i)
      if (R().GetErrorTypes(i) == Type) return true;
    return false;
  }

  bool OnlyResults = false;  // the selection restricted to the previous run's files with results
  std::unique_ptr<TConfigDataFormats> Formats;  // the selection's data formats, when set
  bool IncludeBinary = true;

  std::string dir_;
  std::unique_ptr<TMountTableDrives> provider_;
  std::unique_ptr<TBrontavelFileSelection> Sel;
  TBrontavelCore core_;
  TRecorder recorder_{&core_};
};

TEST_F(BrontavelCoreTest, NoMarkedDriveFinishesAtOnce) {
  Search(TActionType::Find, TSearchType::Literal, u"x");
  Sel = std::make_unique<TBrontavelFileSelection>(true);
  core_.SetFileSelection(Sel.get());
  core_.Prepare();
  core_.Execute(0);
  EXPECT_FALSE(core_.Running.load());
  EXPECT_EQ(recorder_.Log(), (std::vector<std::pair<uint32_t, int>>{
                                 {kMsgSearchStatus, 2}, {kMsgSearchStatus, 3}, {kMsgSearchStatus, 4},
                                 {kMsgSearchStatus, 5}, {kMsgSearchFinished, 5}}));
}

TEST_F(BrontavelCoreTest, FindWithoutTermsListsEveryFileUnopened) {
  File("a.txt", "one");
  File("sub/b.txt", "two");
  symlink((dir_ + "/nowhere").c_str(), (dir_ + "/dangling").c_str());
  Search(TActionType::Find, TSearchType::Literal, u"");
  Run();
  EXPECT_EQ(Listed(), (std::set<std::string>{"a.txt", "dangling", "sub/b.txt"}));
  EXPECT_EQ(R().GetErrorCount(), 0);
}

TEST_F(BrontavelCoreTest, AFileThatCannotBeOpenedIsListedWithItsError) {
  File("ok.txt", "needle");
  symlink((dir_ + "/nowhere").c_str(), (dir_ + "/dangling").c_str());
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  Run();
  EXPECT_EQ(Listed(), std::set<std::string>{"ok.txt"});
  bool sawError = false;
  for (TResultsFileSource* f : R().Files)
    if (Utf16ToUtf8(f->Path).ends_with("dangling")) {
      EXPECT_EQ(f->ErrorType, bqeFileOpen);
      EXPECT_FALSE(f->ErrorDetail.empty());
      sawError = true;
    }
  EXPECT_TRUE(sawError);
  EXPECT_EQ(core_.FilesGrepped.load(), 2);
}

TEST_F(BrontavelCoreTest, FindDecidesByTermsInvertedAndAll) {
  File("both.txt", "alpha beta gamma");
  File("first.txt", "alpha only");
  File("none.txt", "nothing here");
  File("empty.txt", "");
  struct TCase {
    const char* Name;
    std::vector<std::u16string> Terms;
    bool FindAll, Invert;
    std::set<std::string> Listed;
  } cases[] = {
      {"one term", {u"alpha"}, false, false, {"both.txt", "first.txt"}},
      {"inverted", {u"alpha"}, false, true, {"none.txt", "empty.txt"}},
      {"all of three", {u"alpha", u"beta", u"gamma"}, true, false, {"both.txt"}},
      {"any of two", {u"beta", u"only"}, false, false, {"both.txt", "first.txt"}},
  };
  for (const TCase& c : cases) {
    Search(TActionType::Find, TSearchType::LiteralList, u"");
    core_.Action.SearchTexts = c.Terms;
    core_.Action.FindAll = c.FindAll;
    core_.Action.Section.InvertResults = c.Invert;
    Run();
    EXPECT_EQ(Listed(), c.Listed) << c.Name;
  }
}

TEST_F(BrontavelCoreTest, SearchWithAllTermsKeepsOnlyFilesHoldingEveryTerm) {
  File("both.txt", "alpha beta gamma alpha");
  File("first.txt", "alpha only alpha");
  File("none.txt", "nothing here");
  struct TCase {
    bool Concurrent, FindAll;
    std::set<std::string> Listed;
    int64_t Total;
  } cases[] = {
      {false, false, {"both.txt", "first.txt"}, 6},
      {true, false, {"both.txt", "first.txt"}, 6},
      {false, true, {"both.txt"}, 4},
      {true, true, {"both.txt"}, 4},
  };
  for (const TCase& c : cases) {
    Search(TActionType::Search, TSearchType::LiteralList, u"");
    core_.Action.SearchTexts = {u"alpha", u"beta", u"gamma"};
    core_.Action.Concurrent = c.Concurrent;
    core_.Action.FindAll = c.FindAll;
    Run();
    const std::string name = std::string(c.Concurrent ? "concurrent" : "one pass per term") +
                             (c.FindAll ? ", all terms" : ", any term");
    EXPECT_EQ(Listed(), c.Listed) << name;
    EXPECT_EQ(R().TotalMatchCount, c.Total) << name;
    for (TResultsFileSource* f : R().Files)
      EXPECT_TRUE(f->Matched || f->Matches.empty()) << name << " " << Utf16ToUtf8(f->Path);
    // The run's counters see every match of every term, in every file.
    EXPECT_EQ(core_.TermCount(0), 4) << name;
    EXPECT_EQ(core_.TermCount(1), 1) << name;
    EXPECT_EQ(core_.TermCount(2), 1) << name;
  }
}

// The data format of each file decides its encoding: a byte-order mark,
// then an XML declaration, an HTML charset and what the bytes look like, in
// that order, each only when the format asks for it.
TEST_F(BrontavelCoreTest, DataFormatsDetectInTheirOrder) {
  const std::string utf8 = "caf\xC3\xA9";  // "café" in UTF-8, "cafÃ©" in Windows-1252
  File("decl.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>" + utf8 + "</a>");
  File("plain.xml", "<?xml version=\"1.0\"?><a>" + utf8 + "</a>");
  File("page.html", "<html><head><meta charset=\"windows-1252\"></head><body>" + utf8 + "</body></html>");
  File("text.txt", utf8 + "\n");
  File("bom.txt", "\xEF\xBB\xBF" + utf8);
  File("latin.lat", utf8);
  File("raw.bin", utf8);
  File("seven.u7", "caf+AOk- and caf+AOk-\n");
  // Declarations in UTF-16 without a byte-order mark (read from their
  // leading bytes), and one that a space puts out of place.
  auto utf16 = [](const std::string& Ascii, bool BigEndian) {
    std::string out;
    for (char c : Ascii) out += BigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string wide = "<?xml version=\"1.0\"?><a>caf";
  File("wide.xml", utf16(wide, false) + std::string("\xE9\0", 2) + utf16("</a>", false));
  File("wideb.xml", utf16(wide, true) + std::string("\0\xE9", 2) + utf16("</a>", true));
  File("spaced.xml", " <?xml version=\"1.0\" encoding=\"windows-1252\"?><a>" + utf8 + "</a>");
  IncludeBinary = false;
  struct TCase {
    const char* Name;
    bool Xml, Html, Content;
    std::set<std::string> Utf8, Latin;  // the files read as UTF-8 or as Windows-1252
  } cases[] = {
      {"every detection", true, true, true,
       {"plain.xml", "text.txt", "bom.txt", "seven.u7", "wide.xml", "wideb.xml", "spaced.xml"},
       {"decl.xml", "page.html", "latin.lat"}},
      {"content only", false, false, true,
       {"decl.xml", "plain.xml", "page.html", "text.txt", "bom.txt", "seven.u7", "wide.xml", "wideb.xml", "spaced.xml"},
       {"latin.lat"}},
      // (The HTML detection, which passes over white space, reads the
      // misplaced declaration: no charset, UTF-8.)
      {"declarations only", true, true, false,
       {"plain.xml", "bom.txt", "seven.u7", "wide.xml", "wideb.xml", "spaced.xml"},
       {"decl.xml", "page.html", "text.txt", "latin.lat"}},
      {"XML declarations only", true, false, false,
       {"plain.xml", "bom.txt", "seven.u7", "wide.xml", "wideb.xml"},
       {"decl.xml", "page.html", "text.txt", "latin.lat", "spaced.xml"}},
  };
  for (const TCase& c : cases) {
    Formats = std::make_unique<TConfigDataFormats>();
    Formats->DefaultFormat.Encoding = encWin1252;
    Formats->DefaultFormat.DetectXmlDeclaration = c.Xml;
    Formats->DefaultFormat.DetectHtmlCharset = c.Html;
    Formats->DefaultFormat.DetectByContent = c.Content;
    Formats->DefaultFormat.DetectOptionA = c.Content;
    auto format = [&](const std::u16string& Masks, EncodingId Encoding, bool Detect) {
      auto f = std::make_unique<TConfigDataFormat>();
      f->Masks = Masks;
      f->Record = Formats->DefaultFormat;
      f->Record.Encoding = Encoding;
      f->Record.DetectXmlDeclaration = f->Record.DetectHtmlCharset = f->Record.DetectByContent =
          f->Record.DetectOptionA = Detect;
      Formats->Add(Masks, std::move(f));
    };
    format(u"*.lat", encWin1252, false);
    format(u"*.bin", 0, true);
    format(u"*.u7", encUtf7, false);
    for (bool latin : {false, true}) {
      Search(TActionType::Search, TSearchType::Literal, latin ? u"cafÃ©" : u"café");
      Run();
      EXPECT_EQ(Listed(), latin ? c.Latin : c.Utf8) << c.Name << (latin ? ", as Windows-1252" : ", as UTF-8");
    }
  }
  // The decoded file's matches are counted in its characters; raw bytes are
  // binary data, left out unless binary files are included.
  for (TResultsFileSource* f : R().Files)
    EXPECT_TRUE(!Utf16ToUtf8(f->Path).ends_with("raw.bin") || (f->BinaryData && f->SkippedBinary));
  Search(TActionType::Search, TSearchType::Literal, u"café");
  Run(1);
  for (TResultsFileSource* f : R().Files) {
    if (Utf16ToUtf8(f->Path).ends_with("seven.u7")) {
      ASSERT_EQ(f->Matches.size(), 2u);
      EXPECT_EQ(f->Matches[0]->StartPos, 0);
      EXPECT_EQ(f->Matches[1]->StartPos, 9);
      EXPECT_EQ(f->Matches[1]->Text, u"café");
    }
  }
}

// "Find" of a regex whose matches are runs of ASCII characters searches a
// file (as UTF-8) before its content guess: it must find what a search in
// the guessed encoding finds. UTF-8 reads an overlong form as an ASCII
// letter ("W" below) where Windows-1252 reads two other characters: such a
// match waits for the guess (which sees only the first 64 KiB of far.txt).
TEST_F(BrontavelCoreTest, RegexFindReadsTheFileAsTheContentGuessDoes) {
  const std::string cafe = "caf\xC3\xA9", overlongW = "\xC1\x97";
  File("utf8.txt", cafe + " Walking\n");
  File("latin.txt", "caf\xE9 Walking\n");
  File("lower.txt", cafe + " walking\n");
  File("accents.txt", cafe + "s\n");
  File("glued.txt", cafe + "Walking\n");
  File("glued_latin.txt", "caf\xE9Walking\n");
  File("mixed.txt", cafe + "s \xE9\n");  // not UTF-8 throughout
  File("glued_mixed.txt", cafe + "Walking \xE9\n");
  File("overlong.txt", cafe + " " + overlongW + "alking\n");
  File("overlong_latin.txt", "caf\xE9 " + overlongW + "alking\n");
  File("far.txt", cafe + std::string(70000, 'x') + " " + overlongW + "alking\n");
  File("zero.txt", std::string("Walking\0\0 x", 11));
  Formats = std::make_unique<TConfigDataFormats>();
  Formats->DefaultFormat.Encoding = encWin1252;
  Formats->DefaultFormat.DetectByContent = true;
  Formats->DefaultFormat.DetectOptionA = true;
  const std::set<std::string> all = {"utf8.txt",  "latin.txt",       "lower.txt", "accents.txt",     "glued.txt",
                                     "far.txt",   "glued_latin.txt", "mixed.txt", "glued_mixed.txt", "zero.txt",
                                     "overlong.txt", "overlong_latin.txt"};
  const std::set<std::string> capital = {"utf8.txt",     "latin.txt", "glued.txt", "glued_latin.txt", "glued_mixed.txt",
                                         "overlong.txt", "far.txt",   "zero.txt"};
  struct TCase {
    const char16_t* Regex;
    std::set<std::string> Found;
  } cases[] = {
      {u"[A-Z][a-z]+ing", capital},
      {u"W(alk|ALK)ing|nothing", capital},
      {u"(?:[V-X]a)l{1,2}k", capital},
      // Not runs of ASCII alone (case folding, a boundary, classes beyond
      // ASCII, any character): searched after the guess. Read as
      // Windows-1252, a UTF-8 "é" is two characters, the second no letter;
      // read as UTF-8, a Windows-1252 "é" before "W" is U+FFFD.
      {u"(?i)walking",
       {"utf8.txt", "latin.txt", "lower.txt", "glued.txt", "glued_latin.txt", "glued_mixed.txt", "zero.txt"}},
      {u"\\bWalking", {"utf8.txt", "latin.txt", "glued_mixed.txt", "zero.txt"}},
      {u"[^ ]alking", {"utf8.txt", "latin.txt", "lower.txt", "glued.txt", "glued_latin.txt", "glued_mixed.txt",
                       "overlong.txt", "overlong_latin.txt", "far.txt", "zero.txt"}},
      {u"f..s", {"mixed.txt"}},
      {u"f[^a-z][^a-z]s", {"mixed.txt"}},
  };
  for (const TCase& c : cases) {
    for (bool invert : {false, true}) {
      Search(TActionType::Find, TSearchType::Regex, c.Regex);
      core_.Action.Section.InvertResults = invert;
      Run(1);
      std::set<std::string> expected = c.Found;
      if (invert) {
        expected.clear();
        std::set_difference(all.begin(), all.end(), c.Found.begin(), c.Found.end(),
                            std::inserter(expected, expected.end()));
      }
      EXPECT_EQ(Listed(), expected) << Utf16ToUtf8(c.Regex) << (invert ? ", inverted" : "");
    }
  }
}

// The listings count what they find as they go: the files and bytes to
// search are those the workers then search, whatever the number of folders.
TEST_F(BrontavelCoreTest, ListingsCountTheFilesToSearch) {
  File("a.txt", "needle");
  File("sub/b.txt", "no");
  File("sub/deeper/c.txt", "needle needle");
  File("sub/deeper/.hidden", "needle");
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  Run();
  EXPECT_EQ(core_.FilesToGrep.load(), 3);
  EXPECT_EQ(core_.FilesGlobbed.load(), 3);
  EXPECT_EQ(core_.FilesGrepped.load(), 3);
  EXPECT_EQ(core_.BytesToGrep.load(), 6 + 2 + 13);
  EXPECT_EQ(core_.BytesDone.load(), core_.BytesToGrep.load());
}

// A chain of folders below Parent whose path grows past what the system
// opens by name (each step made relative to the one before); false when the
// system refuses to make it.
bool MakeFolderBeyondPathLimit(const std::string& Parent, int Levels, const std::string& FileInLast) {
  const std::string name(250, 'd');
  int fd = open(Parent.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < Levels && fd >= 0; ++i) {
    if (mkdirat(fd, name.c_str(), 0755) != 0) {
      close(fd);
      return false;
    }
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  const int file = openat(fd, FileInLast.c_str(), O_WRONLY | O_CREAT, 0644);
  const bool written = file >= 0 && write(file, "needle", 6) == 6;
  if (file >= 0) close(file);
  close(fd);
  return written;
}

// Removes what MakeFolderBeyondPathLimit made, step by step from the top.
void RemoveBelow(int Parent, const char* Name) {
  const int fd = openat(Parent, Name, O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    if (DIR* dir = fdopendir(dup(fd))) {
      std::vector<std::string> names;
      while (dirent* d = readdir(dir))
        if (std::string(d->d_name) != "." && std::string(d->d_name) != "..") names.push_back(d->d_name);
      closedir(dir);
      for (const std::string& n : names) {
        if (unlinkat(fd, n.c_str(), 0) != 0) RemoveBelow(fd, n.c_str());
      }
    }
    close(fd);
  }
  unlinkat(Parent, Name, AT_REMOVEDIR);
}

// A folder the listing cannot open (its path beyond the system's limit) is
// reported as a listing failure naming it with the system's reason, and the
// rest of the selection is still searched.
TEST_F(BrontavelCoreTest, AFolderThatCannotBeListedIsReported) {
  File("a.txt", "needle");
  File("deep/b.txt", "needle");
  ASSERT_TRUE(MakeFolderBeyondPathLimit(dir_ + "/deep", 17, "c.txt"));
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  Run();
  EXPECT_EQ(Listed(), (std::set<std::string>{"a.txt", "deep/b.txt"}));
  int globErrors = 0;
  for (int32_t i = 0; i < core_.Results->GetErrorCount(); ++i) {
    if (core_.Results->GetErrorTypes(i) != bqeGlob) continue;
    ++globErrors;
    const std::string detail = Utf16ToUtf8(core_.Results->GetErrorDetails(i));
    EXPECT_NE(detail.find(dir_ + "/deep/" + std::string(250, 'd')), std::string::npos);
    EXPECT_NE(detail.find(std::strerror(ENAMETOOLONG)), std::string::npos) << detail;
  }
  EXPECT_EQ(globErrors, 1);
  const int top = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  RemoveBelow(top, "deep");
  close(top);
}

// A new run over the same selection starts from a tree without the last
// run's results.
TEST_F(BrontavelCoreTest, ANewRunClearsTheTreesResults) {
  File("a.txt", "needle");
  File("b.txt", "needle");
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  Run();
  TFSFolder* a = Sel->FindNode(U16(dir_ + "/a.txt"), false, false, false, false, false);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->HasResults);
  File("a.txt", "hay");
  Run(2, 0, true);
  EXPECT_EQ(Listed(), std::set<std::string>{"b.txt"});
  EXPECT_FALSE(a->HasResults);
  EXPECT_FALSE(Sel->CarriesResults);
}

// The selection's import lists mark their paths when the run starts; a list
// that fails ends the run with its error and nothing searched.
TEST_F(BrontavelCoreTest, ImportListsMarkTheirPathsAtTheStart) {
  File("a.txt", "needle");
  File("sub/b.txt", "needle");
  File("sub/c.txt", "needle");
  File("list.txt", dir_ + "/sub/b.txt\n" + dir_ + "/a.txt\n");
  for (bool missing : {false, true}) {
    Search(TActionType::Find, TSearchType::Literal, u"needle");
    Sel = std::make_unique<TBrontavelFileSelection>(true);
    Sel->IncludeFileItems = true;
    Sel->ImportFileList->Files = {U16(dir_ + (missing ? "/nolist.txt" : "/list.txt"))};
    core_.SetFileSelection(Sel.get());
    core_.Prepare();
    core_.Execute(0);
    core_.WaitUntilFinished();
    if (missing) {
      EXPECT_TRUE(Listed().empty());
      EXPECT_TRUE(HasError(bqeImportFileList));
    } else {
      EXPECT_EQ(Listed(), (std::set<std::string>{"a.txt", "sub/b.txt"}));
      EXPECT_FALSE(HasError(bqeImportFileList));
    }
  }
}

// A file read by the size its listing saw: one that grew or shrank since is
// still read whole.
TEST_F(BrontavelCoreTest, FilesChangedSinceTheirListingAreReadWhole) {
  File("grew.txt", "hay");
  File("shrank.txt", "hay hay hay hay needle");
  File("now_a_folder.txt", "needle");
  Search(TActionType::Search, TSearchType::Literal, u"needle");
  Sel = std::make_unique<TBrontavelFileSelection>(false);  // no watcher: the listing is reused as it is
  Sel->IncludeFileItems = true;
  TFSFolder* drive = Sel->FindNode(U16(dir_), true, false, false, false, true);
  ASSERT_NE(drive, nullptr);
  drive->Mark = TFSMark::Recurse;
  drive->Refresh(true, false);
  ASSERT_TRUE(drive->ListingComplete);
  File("grew.txt", "hay and a needle at the end");
  File("shrank.txt", "needle");
  // A file that is a folder now cannot be opened; the run goes on.
  fs::remove(dir_ + "/now_a_folder.txt");
  fs::create_directory(dir_ + "/now_a_folder.txt");
  core_.SetFileSelection(Sel.get());
  core_.Prepare();
  core_.Threads = {1, false, false};
  core_.Execute(0);
  core_.WaitUntilFinished();
  EXPECT_EQ(Listed(), (std::set<std::string>{"grew.txt", "shrank.txt"}));
  EXPECT_EQ(R().TotalMatchCount, 2);
  int errors = 0;
  for (TResultsFileSource* f : R().Files)
    if (Utf16ToUtf8(f->Path).ends_with("now_a_folder.txt")) {
      EXPECT_EQ(f->ErrorType, bqeFileOpen);
      EXPECT_FALSE(f->ErrorDetail.empty());
      ++errors;
    }
  EXPECT_EQ(errors, 1);
}

// Files of many folders read one after another by one worker and by
// three: each read from its own folder (files of one name in several
// folders, with and without the term, one folder's files between another's
// and its subfolder's), whatever its name (outside ASCII, beyond the basic
// plane, long) and depth, and recorded under the path its node makes.
TEST_F(BrontavelCoreTest, EachFileIsReadFromItsOwnFolderUnderItsOwnPath) {
  if (!test::HasProgram("grep")) GTEST_SKIP() << "no grep";
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "level" + std::to_string(i) + "/";
  std::string longEastAsian;
  for (int i = 0; i < 83; ++i) longEastAsian += "\xE6\x9D\xB1";  // 249 bytes
  const struct {
    std::string Path;
    bool Holds;
  } files[] = {
      {"top.txt", true},
      {"a.txt", false},
      {"same.txt", false},
      {"a/same.txt", true},
      {"a/b/same.txt", true},
      {"a/b/other.txt", false},
      {"b/same.txt", false},
      {"c/same.txt", true},
      {"c/\xC3\xA9.txt", true},
      {"c/Stra\xC3\x9F" "e \xC3\xBC.txt", false},
      {"\xE6\x9D\xB1\xE4\xBA\xAC/\xE6\x9D\xB1\xE4\xBA\xAC.txt", true},
      {"\xE6\x9D\xB1\xE4\xBA\xAC/\xF0\x9F\x98\x80 x.txt", true},
      {"\xE6\x9D\xB1\xE4\xBA\xAC/" + longEastAsian + ".txt", true},
      {"long/" + std::string(250, 'n') + ".txt", true},
      {"long/" + std::string(250, 'n') + ".tx", false},
      {deep + "same.txt", true},
      {deep + "none.txt", false},
  };
  std::set<std::string> expected;
  for (const auto& f : files) {
    File(f.Path, f.Holds ? "hay needle hay\n" : "hay hay\n");
    if (f.Holds) expected.insert(f.Path);
  }
  ASSERT_EQ(Grep("-lZ -F", "needle"), expected);
  for (int workers : {1, 3})
    for (TActionType type : {TActionType::Find, TActionType::Search}) {
      Search(type, TSearchType::Literal, u"needle");
      Run(workers);
      EXPECT_EQ(Listed(), expected) << workers << " " << int(type);
      EXPECT_EQ(R().GetErrorCount(), 0);
      EXPECT_EQ(R().Files.GetCount(), int32_t(std::size(files)));
      for (TResultsFileSource* f : R().Files) {
        ASSERT_NE(f->FileNode, nullptr);
        EXPECT_EQ(f->Path, f->FileNode->GetFullPath(false));
        EXPECT_EQ(f->ErrorType, bqeNone) << Utf16ToUtf8(f->Path);
      }
    }
}

// One worker reads the small files of each batch it takes ahead, all in one
// call: every file is searched in its own bytes, whole, whatever its size
// about the limits (none, a byte, about 64 bytes, a page, the largest read
// ahead and one byte more, which is read on its own) and its folder; the
// same as read one by one. Only a preview reads ahead.
TEST_F(BrontavelCoreTest, FilesReadAheadAreSearchedWholeInTheirOwnBytes) {
  const size_t largest = size_t(1) << 20;
  const size_t sizes[] = {0, 1, 6, 63, 64, 65, 4095, 4096, 4097, 70000, largest, largest + 1, 12, 300};
  std::map<std::string, int64_t> expected;
  size_t small = 0;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    // "needle" first and last, and once more per kilobyte between, each
    // file's filler its own.
    std::string text = "needle";
    while (text.size() + 6 < sizes[i]) text += text.size() % 1024 == 100 ? "needle" : std::string(1, char('a' + i));
    text = sizes[i] >= 6 ? text.substr(0, sizes[i] - 6) + "needle" : text.substr(0, sizes[i]);
    if (sizes[i] >= 12) text.replace(0, 6, "needle");
    const std::string rel = std::string(i % 3 == 0 ? "p/" : i % 3 == 1 ? "q/r/" : "") + "s" + std::to_string(i);
    File(rel, text);
    int64_t count = 0;
    for (size_t at = text.find("needle"); at != std::string::npos; at = text.find("needle", at + 6)) ++count;
    expected[rel] = count;
    if (sizes[i] <= largest) ++small;
  }
  const bool rings = TBatchFileReader().Usable();
  // (A run that may write files reads each when it comes to it.)
  const struct {
    bool Ahead;
    uint8_t Mode;
  } ways[] = {{true, 0}, {false, 0}, {true, 2}};
  for (const auto& way : ways) {
    SCOPED_TRACE(std::string(way.Ahead ? "read ahead" : "one by one") + " mode " + std::to_string(way.Mode));
    Search(TActionType::Search, TSearchType::Literal, u"needle");
    core_.Action.TargetType = TTargetType::None;
    SetBatchFileReads(way.Ahead);
    const int64_t before = BatchFilesRead();
    Run(1, way.Mode);
    const int64_t readAhead = BatchFilesRead() - before;
    SetBatchFileReads(true);
    EXPECT_EQ(readAhead, way.Ahead && way.Mode == 0 && rings ? int64_t(small) : 0);
    std::map<std::string, int64_t> counts;
    for (TResultsFileSource* f : R().Files) {
      EXPECT_EQ(f->ErrorType, bqeNone) << Utf16ToUtf8(f->Path);
      counts[Utf16ToUtf8(f->Path).substr(dir_.size() + 1)] = f->MatchCount;
    }
    EXPECT_EQ(counts, expected);
  }
}

// Files whose folder was renamed or removed, or which went themselves,
// between the listing and the search fail with the system's reason; the
// others are searched.
TEST_F(BrontavelCoreTest, FilesGoneSinceTheirListingFailAlone) {
  File("keep/k.txt", "needle");
  File("moved/m.txt", "needle");
  File("moved/sub/m.txt", "needle");
  File("gone.txt", "needle");
  File("removed/r.txt", "needle");
  File("removed/s.txt", "needle");
  File("z.txt", "needle");
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  Sel = std::make_unique<TBrontavelFileSelection>(false);  // no watcher: the listing is reused as it is
  Sel->IncludeFileItems = true;
  TFSFolder* drive = Sel->FindNode(U16(dir_), true, false, false, false, true);
  ASSERT_NE(drive, nullptr);
  drive->Mark = TFSMark::Recurse;
  drive->Refresh(true, false);
  ASSERT_TRUE(drive->ListingComplete);
  fs::rename(dir_ + "/moved", dir_ + "/moved2");
  fs::remove(dir_ + "/gone.txt");
  fs::remove_all(dir_ + "/removed");
  core_.SetFileSelection(Sel.get());
  core_.Prepare();
  core_.Threads = {1, false, false};
  core_.Execute(0);
  core_.WaitUntilFinished();
  EXPECT_EQ(Listed(), (std::set<std::string>{"keep/k.txt", "z.txt"}));
  std::set<std::string> failed;
  for (TResultsFileSource* f : R().Files)
    if (f->ErrorType != bqeNone) {
      EXPECT_EQ(f->ErrorType, bqeFileOpen);
      EXPECT_FALSE(f->ErrorDetail.empty());
      failed.insert(Utf16ToUtf8(f->Path).substr(dir_.size() + 1));
    }
  EXPECT_EQ(failed, (std::set<std::string>{"gone.txt", "moved/m.txt", "moved/sub/m.txt", "removed/r.txt",
                                           "removed/s.txt"}));
  EXPECT_EQ(core_.FilesGrepped.load(), 7);
}

// A folder renamed while its files are searched. Read one by one, its files
// read after the rename are read from the folder held open, under the paths
// listed; its subfolder's, opened by their listed path, fail; the run goes
// on. Read ahead, the batch of all four was read before the rename.
TEST_F(BrontavelCoreTest, AFolderRenamedDuringTheRunKeepsItsListedPaths) {
  const bool rings = TBatchFileReader().Usable();
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "one by one");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    File("live/1.txt", "needle");
    File("live/2.txt", "needle");
    File("live/sub/3.txt", "needle");
    File("other/4.txt", "needle");
    Search(TActionType::Search, TSearchType::Literal, u"needle");
    bool renamed = false;
    core_.OnFileLoaded = [&](bool) {
      if (renamed) return;
      renamed = true;
      fs::rename(dir_ + "/live", dir_ + "/live2");
    };
    SetBatchFileReads(ahead);
    Run(1);
    SetBatchFileReads(true);
    core_.OnFileLoaded = nullptr;
    EXPECT_TRUE(renamed);
    const bool readAhead = ahead && rings;
    std::set<std::string> found{"live/1.txt", "live/2.txt", "other/4.txt"};
    if (readAhead) found.insert("live/sub/3.txt");
    EXPECT_EQ(Listed(), found);
    EXPECT_EQ(R().TotalMatchCount, int64_t(found.size()));
    for (TResultsFileSource* f : R().Files)
      EXPECT_EQ(f->ErrorType, !readAhead && Utf16ToUtf8(f->Path).ends_with("sub/3.txt") ? bqeFileOpen : bqeNone)
          << Utf16ToUtf8(f->Path);
    EXPECT_EQ(core_.FilesGrepped.load(), 4);
  }
}

// Every match of a regex, one after another through a file, as python3's
// finditer finds them (patterns that cannot match empty, which both engines
// read alike).
TEST_F(BrontavelCoreTest, RegexSearchRecordsTheMatchesPythonFinds) {
  if (!test::HasProgram("python3")) GTEST_SKIP() << "no python3";
  std::string text;
  std::mt19937 rng(95);
  const char* words[] = {"Walking", "and", "Testing", "ab", "abb", "aab", "x", "Sing", "thing", "b", "King", "ing"};
  for (int i = 0; i < 2000; ++i) text += std::string(words[rng() % 12]) + (rng() % 9 == 0 ? "\n" : rng() % 4 ? " " : "");
  File("t.txt", text);
  const std::vector<std::string> patterns = {"[A-Z][a-z]+ing", "(?<=a)b+", "\\b\\w", "ab|b", "[a-z]ing\\b",
                                             "(?:ab)+"};
  // One python3 for every pattern: a line of spans each.
  std::string command = "python3 -c \"import re,sys; t=open(sys.argv[1],encoding='utf-8').read(); "
                        "[print(' '.join('%d-%d' % m.span() for m in re.finditer(p, t))) for p in sys.argv[2:]]\" '" +
                        dir_ + "/t.txt'";
  for (const std::string& p : patterns) command += " '" + p + "'";
  int status = 0;
  const std::string expected = test::RunCapture(command, status);
  ASSERT_EQ(status, 0);
  std::string got;
  for (const std::string& pattern : patterns) {
    Search(TActionType::Search, TSearchType::Regex, U16(pattern));
    Run(1);
    std::string line;
    for (TResultsFileSource* f : R().Files)
      for (const auto& m : f->Matches)
        line += (line.empty() ? "" : " ") + std::to_string(m->StartPos) + "-" + std::to_string(m->EndPos);
    got += line + "\n";
  }
  EXPECT_EQ(got, expected);
}

TEST_F(BrontavelCoreTest, BinaryFilesAreSkippedUnlessIncluded) {
  File("bin.dat", std::string("needle\0\x01\x02\0\x80\x81\0\0needle\0", 20));
  File("text.txt", "needle");
  for (bool include : {false, true}) {
    Search(TActionType::Find, TSearchType::Literal, u"needle");
    Sel = std::make_unique<TBrontavelFileSelection>(true);
    Sel->IncludeFileItems = true;
    Sel->IncludeBinaryFiles = include;
    TFSFolder* drive = Sel->FindNode(U16(dir_), true, false, false, false, true);
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    core_.SetFileSelection(Sel.get());
    core_.Prepare();
    core_.Execute(0);
    core_.WaitUntilFinished();
    EXPECT_EQ(Listed(), include ? (std::set<std::string>{"bin.dat", "text.txt"}) : std::set<std::string>{"text.txt"});
    for (TResultsFileSource* f : R().Files)
      if (Utf16ToUtf8(f->Path).ends_with("bin.dat")) {
        EXPECT_TRUE(f->BinaryData);
        EXPECT_EQ(f->SkippedBinary, !include);
      }
  }
}

TEST_F(BrontavelCoreTest, FileFilterDecidesWhichFilesAreSearched) {
  File("both.txt", "red blue needle");
  File("red.txt", "red needle");
  File("none.txt", "needle");
  struct TCase {
    TFilterType Type;
    std::set<std::string> Listed, Skipped;
  } cases[] = {
      {TFilterType::All, {"both.txt"}, {"red.txt", "none.txt"}},
      {TFilterType::Any, {"both.txt", "red.txt"}, {"none.txt"}},
      {TFilterType::None, {"none.txt"}, {"both.txt", "red.txt"}},
  };
  for (const TCase& c : cases) {
    Search(TActionType::Find, TSearchType::Literal, u"needle");
    core_.Action.FilterFile.FilterType = c.Type;
    core_.Action.FilterFile.SearchType = TSearchType::LiteralList;
    core_.Action.FilterFile.Concurrent = true;
    core_.Action.FilterFile.CaseSensitive = true;
    core_.Action.FilterFile.SearchTexts = {u"red", u"blue"};
    Run(1);
    EXPECT_EQ(Listed(), c.Listed) << int(c.Type);
    std::set<std::string> skipped;
    for (TResultsFileSource* f : R().Files)
      if (f->Skipped) skipped.insert(Utf16ToUtf8(f->Path).substr(dir_.size() + 1));
    EXPECT_EQ(skipped, c.Skipped) << int(c.Type);
  }
}

TEST_F(BrontavelCoreTest, GroupedMatchesInQuickModeNeedATargetToBeKept) {
  File("a.txt", "ab ab cd");
  for (TTargetType target : {TTargetType::None, TTargetType::Same}) {
    Search(TActionType::Search, TSearchType::Regex, u"[a-d]{2}");
    core_.Action.GroupMatches = true;
    core_.Action.TargetType = target;
    Run(1, 2);
    ASSERT_EQ(R().Files.GetCount(), 1);
    TResultsFileSource* f = R().Files.GetFiles(0);
    EXPECT_EQ(f->MatchCount, 3);
    EXPECT_EQ(f->Matches.size(), 0u);
    EXPECT_EQ(f->UniqueCount, target == TTargetType::None ? 0 : 2);
  }
}

TEST_F(BrontavelCoreTest, SearchRecordsMatchesInCharacters) {
  File("u8.txt", "é needle, needle\n");
  File("w1252.txt", "\xE9 needle\n");
  File("u16.txt", std::string("\xFF\xFE" "n\0e\0e\0d\0l\0e\0", 14));
  Search(TActionType::Search, TSearchType::Literal, u"needle");
  Run(1);
  std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> got;
  for (TResultsFileSource* f : R().Files)
    for (const auto& m : f->Matches) {
      got[Utf16ToUtf8(f->Path).substr(dir_.size() + 1)].push_back({m->StartPos, m->EndPos});
      EXPECT_EQ(m->Text, u"needle");
    }
  EXPECT_EQ(got["u8.txt"], (std::vector<std::pair<int32_t, int32_t>>{{2, 8}, {10, 16}}));
  EXPECT_EQ(got["w1252.txt"], (std::vector<std::pair<int32_t, int32_t>>{{2, 8}}));
  EXPECT_EQ(got["u16.txt"], (std::vector<std::pair<int32_t, int32_t>>{{0, 6}}));
  EXPECT_EQ(R().TotalMatchCount, 4);
}

TEST_F(BrontavelCoreTest, EmptyMatchesAreSkippedAndQuickModeKeepsCounts) {
  File("a.txt", "xx-x");
  Search(TActionType::Search, TSearchType::Regex, u"x*");
  Run(1);
  ASSERT_EQ(R().Files.GetCount(), 1);
  EXPECT_EQ(R().Files.GetFiles(0)->MatchCount, 2);
  Run(1, 2);
  EXPECT_EQ(R().Files.GetFiles(0)->Matches.size(), 0u);
  EXPECT_EQ(R().TotalMatchCount, 2);
}

// Matches that are only counted (quick mode without a target) are counted
// a stretch of the data at a time where the term is a plain literal searched
// as bytes, match by match otherwise: per file, per term and in the progress
// reports the run agrees with the preview, which records every match, and
// the counts with a count of the needle's non-overlapping occurrences.
TEST_F(BrontavelCoreTest, CountedMatchesAgreeWithRecordedOnes) {
  constexpr size_t kMiB = 1048576;
  std::map<std::string, std::string> files;
  files["a.txt"] = "aaaaa aaa\naa Walking WALKING walking, walkingwalking";
  // Three mebibytes, searched a mebibyte of starts at a time: a match at
  // the first start of the second and of the third mebibyte (the stretches
  // before them hold one match each), then a dense stretch (many batches of
  // matches), matches now and then, and one that ends the file.
  std::string big(3 * kMiB, '.');
  for (size_t at : {kMiB - 20, kMiB, 2 * kMiB}) big.replace(at, 7, "walking");
  for (size_t at = 2 * kMiB + 100; at < 2 * kMiB + 65536; at += 11) big.replace(at, 11, "aa walking ");
  for (size_t at = 2 * kMiB + 70000; at < 3 * kMiB - 100; at += 4096) big.replace(at, 12, "Walking aaa\n");
  big += "walking";
  files["b_big.txt"] = big;
  files["c_1252.txt"] = "\xE9 walking aa \xE9";
  files["d_u16.txt"] = std::string("\xFF\xFE" "w\0a\0l\0k\0i\0n\0g\0 \0a\0a\0a\0", 24);
  files["e_none.txt"] = std::string(5000, '.');
  for (const auto& [name, bytes] : files) File(name, bytes);
  // The preview keeps every match: a budget the files cannot reach.
  TBrontavelBasePrefs prefs;
  prefs.ResultsMemoryUsage = 1 << 20;
  SetFileSearchPrefs(&prefs);
  auto occurrences = [](const std::string& Text, const std::string& Needle) {
    int64_t n = 0;
    for (size_t at = Text.find(Needle); at != std::string::npos; at = Text.find(Needle, at + Needle.size())) ++n;
    return n;
  };
  struct TCase {
    std::vector<std::u16string> Terms;
    bool CaseSensitive;
    bool WholeWords;
    bool Regex = false;
  };
  const TCase cases[] = {
      {{u"walking"}, true, false},           // one term
      {{u"aa"}, true, false},                // occurrences that overlap
      {{u"walking"}, false, false},          // without case
      {{u"walking"}, true, true},            // whole words: match by match
      {{u"aa", u"walking"}, true, false},    // a pass per term, no progress per match
      {{u"a"}, true, false},                 // one byte
      {{u"W"}, false, false},                // one byte without case
      {{u"[Ww]alk\\w*"}, true, false, true},  // a regex: match by match
      // Regexes counted a stretch at a time: empty matches passed over by
      // a character beside matches side by side, a case-blind class.
      {{u"(?=Walking)|aa"}, true, false, true},
      {{u"(?i)[w]alking|\\.{4000}"}, true, false, true},
  };
  struct TRun {
    std::map<std::string, int64_t> Counts;
    std::vector<std::pair<int32_t, int64_t>> Reports;
    std::vector<int64_t> TermCounts;
  };
  for (const TCase& c : cases) {
    std::string name;
    for (const auto& t : c.Terms) name += Utf16ToUtf8(t) + " ";
    name += std::string(c.CaseSensitive ? "" : "caseless ") + (c.WholeWords ? "words" : "");
    auto run = [&](uint8_t Mode) {
      if (c.Regex) {
        Search(TActionType::Search, TSearchType::Regex, c.Terms[0], c.CaseSensitive);
      } else {
        Search(TActionType::Search, TSearchType::LiteralList, u"", c.CaseSensitive);
        core_.Action.SearchTexts = c.Terms;
      }
      core_.Action.WholeWords = c.WholeWords;
      core_.Action.TargetType = TTargetType::None;
      TRun out;
      std::mutex lock;
      core_.OnWorkerProgress = [&](int32_t Files, int64_t Bytes) {
        std::lock_guard<std::mutex> g(lock);
        out.Reports.push_back({Files, Bytes});
      };
      Run(1, Mode);
      core_.OnWorkerProgress = nullptr;
      for (TResultsFileSource* f : R().Files) {
        const std::string file = Utf16ToUtf8(f->Path).substr(dir_.size() + 1);
        out.Counts[file] = f->MatchCount;
        // The preview keeps a record per match, quick mode none.
        const int64_t records = Mode == 0 ? f->MatchCount : 0;
        EXPECT_EQ(int64_t(f->Matches.size()), records) << name << file;
      }
      for (size_t t = 0; t < c.Terms.size(); ++t) out.TermCounts.push_back(core_.TermCount(int32_t(t)));
      return out;
    };
    const TRun recorded = run(0), counted = run(2);
    EXPECT_EQ(counted.Counts, recorded.Counts) << name;
    EXPECT_EQ(counted.Reports, recorded.Reports) << name;
    EXPECT_EQ(counted.TermCounts, recorded.TermCounts) << name;
    if (c.CaseSensitive && !c.WholeWords && !c.Regex)
      for (const char* file : {"a.txt", "b_big.txt", "c_1252.txt"}) {
        int64_t want = 0;
        for (const auto& t : c.Terms) want += occurrences(files[file], Utf16ToUtf8(t));
        EXPECT_EQ(counted.Counts.at(file), want) << name << file;
      }
  }
  SetFileSearchPrefs(nullptr);
}

// Recorded matches of a plain literal (their starts found a batch at a time)
// are those of a search from the end of each match before: per match its
// character places, line, column and line text, against an independent
// reading of the UTF-8 files. Lines of characters of two to four bytes, a
// match ending a line, overlapping candidates, more matches than a batch,
// mebibyte stretches without a match between matches; then a budget the
// matches outgrow in the middle of a batch, which keeps the counts.
TEST_F(BrontavelCoreTest, RecordedLiteralMatchesReadAsTheirLines) {
  constexpr size_t kMiB = 1048576;
  std::map<std::string, std::string> files;
  files["a.txt"] = "walkingwalking \xC3\xA9walking\r\nwalkin walking\n\xF0\x9F\x98\x80 walking\xE6\x97\xA5walking";
  std::string dense;
  for (int i = 0; i < 300; ++i) dense += i % 3 ? "walking walking\n" : "\xC3\xA9 walking\n";
  files["b_dense.txt"] = dense;
  std::string sparse(3 * kMiB, '.');
  for (size_t at = 0; at < sparse.size(); at += 100) sparse[at] = '\n';
  for (size_t at : {size_t(5), kMiB - 20, kMiB + 1, 2 * kMiB + 7, 3 * kMiB - 7}) sparse.replace(at, 7, "walking");
  files["c_sparse.txt"] = sparse;
  for (const auto& [name, bytes] : files) File(name, bytes);
  TBrontavelBasePrefs prefs;
  prefs.ResultsMemoryUsage = 1 << 20;
  SetFileSearchPrefs(&prefs);
  auto describe = [](const TResultsMatch& m) {
    return std::to_string(m.StartPos) + "-" + std::to_string(m.EndPos) + " line " + std::to_string(m.LineNumber) +
           " col " + std::to_string(m.ContextStart) + " '" + Utf16ToUtf8(m.Text) + "' in '" +
           (m.FirstContext ? Utf16ToUtf8(m.FirstContext->Text) : "-") + "'";
  };
  // The oracle: occurrences from the end of the one before, read off the
  // text decoded to UTF-16 (lines end after LF, CR LF or CR).
  auto expected = [](const std::string& Bytes, const std::u16string& Needle) {
    const std::u16string text = Utf8ToUtf16(Bytes);
    std::vector<std::string> out;
    for (size_t at = text.find(Needle); at != std::u16string::npos; at = text.find(Needle, at + Needle.size())) {
      size_t line = 1, start = 0;
      for (size_t i = 0; i < at; ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
          ++line;
          start = i + 1;
        }
      size_t end = start;
      while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
      if (end < text.size()) end += text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1;
      out.push_back(std::to_string(at) + "-" + std::to_string(at + Needle.size()) + " line " + std::to_string(line) +
                    " col " + std::to_string(at - start + 1) + " '" + Utf16ToUtf8(Needle) + "' in '" +
                    Utf16ToUtf8(text.substr(start, end - start)) + "'");
    }
    return out;
  };
  Search(TActionType::Search, TSearchType::Literal, u"walking");
  core_.Action.Context.ContextType = TContextType::Line;
  core_.Action.Context.Numbering = true;
  Run(1);
  ASSERT_EQ(R().Files.GetCount(), int32_t(files.size()));
  for (TResultsFileSource* f : R().Files) {
    const std::string file = Utf16ToUtf8(f->Path).substr(dir_.size() + 1);
    std::vector<std::string> got;
    for (const auto& m : f->Matches) got.push_back(describe(*m));
    EXPECT_EQ(got, expected(files[file], u"walking")) << file;
  }
  // More matches than the checks of the budget pass (the first after 65,535
  // matches, inside a batch of 64): that file keeps its count only.
  std::string many;
  for (int i = 0; i < 70000; ++i) many += "walking\n";
  File("d_many.txt", many);
  prefs.ResultsMemoryUsage = 1;
  Search(TActionType::Search, TSearchType::Literal, u"walking");
  Run(1);
  for (TResultsFileSource* f : R().Files) {
    const std::string file = Utf16ToUtf8(f->Path).substr(dir_.size() + 1);
    if (file != "d_many.txt") continue;
    EXPECT_EQ(f->MatchCount, 70000);
    EXPECT_TRUE(f->Matches.empty());
  }
  EXPECT_EQ(core_.TermCount(0), 70000 + int64_t(expected(files["a.txt"], u"walking").size()) +
                                    int64_t(expected(files["b_dense.txt"], u"walking").size()) + 5);
  SetFileSearchPrefs(nullptr);
}

// A file that may hold more matches than the results memory keeps has them
// measured before they are recorded. For budgets that drop them at the
// first check (65,535 records), at the second, or never, and for both ways
// of keeping them (recorded right after a check, or when the file ends), the
// run leaves what recording every match as it is found leaves: every match
// and context, the counts, the lists' capacities and hint, and the memory
// the run counted. UTF-8 lines of two- to four-byte characters, CR LF, a lone
// CR, malformed bytes, a line longer than the context limit whose cut falls
// inside a match; a Windows-1252 file; with and without case.
TEST_F(BrontavelCoreTest, MeasuredMatchesEndAsRecordedOnes) {
  std::string utf8;
  const char* lines[] = {"walking \xC3\xA9 Walking\r\n", "\xE6\x97\xA5 walking\xF0\x9F\x98\x80walking\n",
                         "no match here\n", "\xC3\x28 walking \x80\xFF walking\n", "walkingWALKINGwalking\n",
                         "plain walking line\r"};
  // 134,868 matches (168,535 without case).
  for (int i = 0; i < 101000; ++i) {
    utf8 += lines[i % 6];
    if (i == 40000) {
      // Cut at 10,000 characters, inside the first match.
      utf8 += std::string(9997, 'x') + "walking";
      for (int k = 0; k < 200; ++k) utf8 += std::string(90, '.') + "walking";
      utf8 += "\n";
    }
  }
  File("a_utf8.txt", utf8);
  std::string latin;
  for (int i = 0; i < 44000; ++i) latin += i % 2 ? "caf\xE9 walking\n" : "na\xEFve walking walking\r\n";
  File("b_1252.txt", latin);
  File("c_small.txt", "walking\n");
  TBrontavelBasePrefs prefs;
  SetFileSearchPrefs(&prefs);
  auto run = [&](bool CaseSensitive, int32_t Budget, bool Measures) {
    prefs.ResultsMemoryUsage = Budget;
    Search(TActionType::Search, TSearchType::Literal, u"walking", CaseSensitive);
    core_.MeasuresRecords = Measures;
    core_.MeasuredFiles = 0;
    Run(1);
    core_.MeasuresRecords = true;
    // a.txt at least, measured from its start.
    EXPECT_EQ(core_.MeasuredFiles.load() > 0, Measures);
    std::map<std::string, std::vector<std::string>> out;
    out["run"].push_back("memory " + std::to_string(R().MemoryUsed()) + " stored " +
                         std::to_string(R().StoredMatchCount));
    for (TResultsFileSource* f : R().Files) {
      std::vector<std::string>& d = out[Utf16ToUtf8(f->Path).substr(dir_.size() + 1)];
      d.push_back("records " + std::to_string(f->Matches.size()) + "/" + std::to_string(f->Matches.capacity()) +
                  " count " + std::to_string(f->MatchCount) + " contexts " + std::to_string(f->Contexts.size()) +
                  "/" + std::to_string(f->Contexts.capacity()) + " hint " + std::to_string(f->ContextHint) +
                  " data " + std::to_string(f->HasData) + " stale " + std::to_string(f->UniqueStale) + " usage " +
                  std::to_string(f->GetMemoryUsage()));
      for (const auto& m : f->Matches)
        d.push_back(std::to_string(m->StartPos) + "-" + std::to_string(m->EndPos) + " " + Utf16ToUtf8(m->Text) +
                    " col " + std::to_string(m->ContextStart) + "-" + std::to_string(m->ContextEnd) + " " +
                    test::DescribeMatch(*m));
      for (const auto& c : f->Contexts)
        d.push_back(std::to_string(c->StartPos) + "-" + std::to_string(c->EndPos) + " " + test::ContextText(c.get()));
    }
    return out;
  };
  // Budgets in half-megabyte units; a.txt's records take about 55 at the
  // first check and 115 at the second.
  const struct {
    bool CaseSensitive;
    int32_t Budget;
    const char* Records;  // a.txt's records and their list's places
  } cases[] = {
      {true, 40, "records 0/65536"},          // dropped at the first check
      {true, 80, "records 0/131072"},         // at the second
      {false, 80, "records 0/131072"},        // the same without case
      {true, 120, "records 134868/262144"},   // both pass: recorded when the file ends
      {true, 1000, "records 134868/262144"},  // recorded right after the first
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.CaseSensitive ? "" : "caseless ") + std::to_string(c.Budget);
    const auto recorded = run(c.CaseSensitive, c.Budget, false), measured = run(c.CaseSensitive, c.Budget, true);
    ASSERT_EQ(measured.size(), 4u) << name;
    EXPECT_EQ(recorded.at("a_utf8.txt").front().substr(0, std::strlen(c.Records)), c.Records) << name;
    for (const auto& [file, lines] : recorded) {
      const std::vector<std::string>& other = measured.at(file);
      EXPECT_EQ(other.size(), lines.size()) << name << " " << file;
      // Line by line: the first difference is the one worth reading.
      for (size_t i = 0; i < std::min(lines.size(), other.size()); ++i)
        if (lines[i] != other[i]) {
          ADD_FAILURE() << name << " " << file << " line " << i << ":\n" << lines[i] << "\n" << other[i];
          break;
        }
    }
  }
  SetFileSearchPrefs(nullptr);
}

// A literal beyond ASCII (found by its lead's bytes a stretch at a time)
// in a file long enough to be measured: its records where every match is
// kept are those of a search from the end of each match before (against
// the text decoded to UTF-16), measuring leaves what recording each match
// as it comes leaves, at budgets that drop the records at the first check,
// the second, or never, and quick mode counts what the preview records.
// Malformed and cut characters, four-byte ones, matches side by side, CR LF
// and a lone CR; a Windows-1252 file; with and without case.
TEST_F(BrontavelCoreTest, LiteralsBeyondAsciiTakenAStretchAtATimeEndAsFoundOneByOne) {
  const char* lines[] = {"caf\xC3\xA9 CAF\xC3\x89\n", "caf\xC3 caf\xC3\xA9" "caf\xC3\xA9\r\n", "cafe Caf\xC3\xA9 caf\n",
                         "\xF0\x9F\x98\x80" "caf\xC3\xA9\xE6\x97\xA5\r", "no match\n", "cAf\xC3\xA9!caf\xC3\xA9\n"};
  std::string utf8;
  // 125,000 matches (200,000 without case).
  for (int i = 0; i < 150000; ++i) utf8 += lines[i % 6];
  // (Marked: the malformed bytes would make the content guess take it for
  // the code page.)
  File("a_utf8.txt", "\xEF\xBB\xBF" + utf8);
  std::string latin;
  for (int i = 0; i < 3000; ++i) latin += i % 2 ? "caf\xE9 CAF\xC9\n" : "caf\xE9\xE9 cafe\r\n";
  File("b_1252.txt", latin);
  TBrontavelBasePrefs prefs;
  SetFileSearchPrefs(&prefs);
  auto run = [&](const std::u16string& Term, bool CaseSensitive, int32_t Budget, bool Measures, uint8_t Mode) {
    prefs.ResultsMemoryUsage = Budget;
    Search(TActionType::Search, TSearchType::Literal, Term, CaseSensitive);
    core_.MeasuresRecords = Measures;
    core_.MeasuredFiles = 0;
    Run(1, Mode);
    core_.MeasuresRecords = true;
    // a_utf8.txt, measured from its start.
    EXPECT_EQ(core_.MeasuredFiles.load() > 0, Measures && Mode == 0) << Budget;
    std::map<std::string, std::vector<std::string>> out;
    for (TResultsFileSource* f : R().Files) {
      std::vector<std::string>& d = out[Utf16ToUtf8(f->Path).substr(dir_.size() + 1)];
      d.push_back("records " + std::to_string(f->Matches.size()) + "/" + std::to_string(f->Matches.capacity()) +
                  " count " + std::to_string(f->MatchCount) + " contexts " + std::to_string(f->Contexts.size()) +
                  "/" + std::to_string(f->Contexts.capacity()) + " hint " + std::to_string(f->ContextHint) +
                  " usage " + std::to_string(f->GetMemoryUsage()));
      for (const auto& m : f->Matches)
        d.push_back(std::to_string(m->StartPos) + "-" + std::to_string(m->EndPos) + " " + Utf16ToUtf8(m->Text) +
                    " " + test::DescribeMatch(*m));
      for (const auto& c : f->Contexts)
        d.push_back(std::to_string(c->StartPos) + "-" + std::to_string(c->EndPos) + " " + test::ContextText(c.get()));
    }
    return out;
  };
  // Case-sensitive, the UTF-8 file, every match kept: the places of the
  // term in the decoded text, each from the end of the one before.
  {
    prefs.ResultsMemoryUsage = 100000;
    Search(TActionType::Search, TSearchType::Literal, u"caf\u00E9");
    Run(1);
    const std::u16string text = Utf8ToUtf16(utf8), needle = u"caf\u00E9";
    std::vector<std::string> want, got;
    for (size_t at = text.find(needle); at != std::u16string::npos; at = text.find(needle, at + needle.size()))
      want.push_back(std::to_string(at) + "-" + std::to_string(at + needle.size()));
    for (TResultsFileSource* f : R().Files)
      if (Utf16ToUtf8(f->Path).substr(dir_.size() + 1) == "a_utf8.txt")
        for (const auto& m : f->Matches) got.push_back(std::to_string(m->StartPos) + "-" + std::to_string(m->EndPos));
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
  // The count in a file's first line.
  auto countOf = [](const std::vector<std::string>& Lines) {
    const std::string& head = Lines.front();
    const size_t at = head.find(" count ");
    return head.substr(at, head.find(" contexts") - at);
  };
  for (const bool caseSensitive : {true, false})
    for (const int32_t budget : {40, 80, 100000}) {
      const std::u16string term = caseSensitive ? u"caf\u00E9" : u"CAF\u00C9";
      const std::string name = std::string(caseSensitive ? "" : "caseless ") + std::to_string(budget);
      const auto recorded = run(term, caseSensitive, budget, false, 0), measured = run(term, caseSensitive, budget, true, 0);
      ASSERT_EQ(measured.size(), 2u) << name;
      for (const auto& [file, want] : recorded) {
        const std::vector<std::string>& got = measured.at(file);
        EXPECT_EQ(got.size(), want.size()) << name << " " << file;
        for (size_t i = 0; i < std::min(want.size(), got.size()); ++i)
          if (want[i] != got[i]) {
            ADD_FAILURE() << name << " " << file << " line " << i << ":\n" << want[i] << "\n" << got[i];
            break;
          }
      }
      // Quick mode: the same counts, nothing recorded.
      const auto quick = run(term, caseSensitive, budget, true, 2);
      for (const auto& [file, want] : recorded) EXPECT_EQ(countOf(quick.at(file)), countOf(want)) << name << " " << file;
    }
  SetFileSearchPrefs(nullptr);
}

TEST_F(BrontavelCoreTest, TooComplexRegexEndsTheRunNamingTheFile) {
  // The "b" every match needs is there, after the run where the search
  // stops.
  File("bad.txt", std::string(30, 'a') + " xb");
  // The backreference to an empty capture keeps every start alive.
  Search(TActionType::Search, TSearchType::Regex, u"()(a*)*\\1b");
  Run(1);
  ASSERT_EQ(R().GetErrorCount(), 1);
  EXPECT_EQ(R().GetErrorTypes(0), bqeRegexTooComplexSearch);
  EXPECT_EQ(Utf16ToUtf8(R().GetErrorDetails(0)), dir_ + "/bad.txt");
  EXPECT_TRUE(core_.Stopped.load());
  EXPECT_EQ(R().Files.GetCount(), 0);  // the file's results are dropped
  // Only counted (quick mode: its matches a stretch at a time), the search
  // stops the run the same way.
  Run(1, 2);
  ASSERT_EQ(R().GetErrorCount(), 1);
  EXPECT_EQ(R().GetErrorTypes(0), bqeRegexTooComplexSearch);
  EXPECT_TRUE(core_.Stopped.load());
  EXPECT_EQ(R().Files.GetCount(), 0);
}

TEST_F(BrontavelCoreTest, ProgressIsReportedPerMebibyteOfMatchesAndAtTheEnd) {
  // 3 MiB of 64-byte lines with a match at the start of each.
  std::string text;
  while (text.size() < 3 * 1048576) text += "match" + std::string(58, '.') + "\n";
  File("big.txt", text);
  Search(TActionType::Search, TSearchType::Literal, u"match");
  std::vector<std::pair<int32_t, int64_t>> reports;
  std::mutex lock;
  core_.OnWorkerProgress = [&](int32_t Files, int64_t Bytes) {
    std::lock_guard<std::mutex> g(lock);
    reports.push_back({Files, Bytes});
  };
  Run(1);
  core_.OnWorkerProgress = nullptr;
  ASSERT_EQ(reports.size(), 3u);  // twice within the file, once at its end
  int64_t sum = 0;
  for (auto [files, bytes] : reports) sum += bytes;
  EXPECT_EQ(sum, int64_t(text.size()));
  EXPECT_EQ(reports[0].first + reports[1].first, 0);
  EXPECT_EQ(reports[2].first, 1);
  EXPECT_GT(reports[0].second, 1048576);
  EXPECT_LE(reports[0].second, 1048576 + 64);
}

TEST_F(BrontavelCoreTest, ListingActionsReadLargeFilesThroughAWindow) {
  File("big.txt", std::string(2 * 1048576, '.') + "needle");
  for (TActionType type : {TActionType::Find, TActionType::Search}) {
    Search(type, TSearchType::Literal, u"needle");
    std::vector<bool> windowed;
    core_.OnFileLoaded = [&](bool W) { windowed.push_back(W); };
    Run(1);
    core_.OnFileLoaded = nullptr;
    EXPECT_EQ(windowed, std::vector<bool>{type == TActionType::Find}) << int(type);
    EXPECT_EQ(Listed(), std::set<std::string>{"big.txt"}) << int(type);
  }
}

// One worker keeps its read buffer from a file of 17 MiB for the files
// after it (in tree order): each of them is searched over its own bytes,
// never over what the larger one left in the buffer behind them.
TEST_F(BrontavelCoreTest, AKeptReadBufferHoldsEachFileOnlyItsOwnBytes) {
  std::string big(17u << 20, '.');
  for (size_t at : {size_t(2) << 20, size_t(9) << 20, big.size() - 6}) big.replace(at, 6, "needle");
  File("a_big.txt", big);
  File("b_mid.txt", std::string(3u << 20, '.'));   // over 1 MiB: read through a stream
  File("c_small.txt", std::string(1000, '.'));      // read by its listed size
  File("d_small.txt", "a needle");
  File("e_big.txt", std::string(18u << 20, '.') + "needle");  // grows the buffer again
  File("f_small.txt", "needle?");
  Search(TActionType::Search, TSearchType::Literal, u"needle");
  Run(1);
  std::map<std::string, int64_t> counts;
  const TResultsFileSource* d = nullptr;
  for (TResultsFileSource* f : R().Files) {
    const std::string name = Utf16ToUtf8(f->Path).substr(dir_.size() + 1);
    if (f->Matched) counts[name] = f->MatchCount;
    if (name == "d_small.txt") d = f;
  }
  const std::map<std::string, int64_t> want{{"a_big.txt", 3}, {"d_small.txt", 1}, {"e_big.txt", 1}, {"f_small.txt", 1}};
  EXPECT_EQ(counts, want);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Matches.size(), 1u);
  EXPECT_EQ(d->Matches[0]->StartPos, 2);
  ASSERT_EQ(d->Contexts.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(d->Contexts[0]->Text), "a needle");
}

// The run a worker let go at the end of one run is read into by the next
// run's worker: a shorter file whose last bytes and the stale ones after
// them would spell the term is searched over its own bytes only.
TEST_F(BrontavelCoreTest, AReadBufferKeptFromTheRunBeforeHoldsEachFileOnlyItsOwnBytes) {
  const size_t cut = 5u << 20;
  std::string first(9u << 20, '.');
  first.replace(cut - 3, 6, "needle");
  File("first.txt", first);
  Search(TActionType::Search, TSearchType::Literal, u"needle");
  TKeptReadRuns::Process().FreeAll();
  Run(1);
  ASSERT_EQ(R().TotalMatchCount, 1);
  // (The worker lets its buffer go as it ends, just after the run.)
  for (int i = 0; i < 500 && TKeptReadRuns::Process().Bytes() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(TKeptReadRuns::Process().Bytes(), first.size());
  fs::remove(dir_ + "/first.txt");
  File("second.txt", std::string(cut - 3, '.') + "nee");
  Run(1);
  EXPECT_EQ(R().TotalMatchCount, 0);
  EXPECT_EQ(Listed(), std::set<std::string>{});
  // And the other way: the term whole in the second file, the kept bytes after it dots.
  fs::remove(dir_ + "/second.txt");
  File("third.txt", std::string(cut - 3, '.') + "needle");
  Run(1);
  EXPECT_EQ(R().TotalMatchCount, 1);
}

TEST_F(BrontavelCoreTest, FullResultsMemoryKeepsOnlyCounts) {
  std::string text;
  for (int i = 0; i < 70000; ++i) text += "x ";
  File("many.txt", text);
  File("z_later.txt", "x x x");  // after the full one in tree order
  Search(TActionType::Search, TSearchType::Literal, u"x");
  Sel = std::make_unique<TBrontavelFileSelection>(true);
  Sel->IncludeFileItems = true;
  TFSFolder* drive = Sel->FindNode(U16(dir_), true, false, false, false, true);
  drive->Mark = TFSMark::Recurse;
  drive->UpdateTotals(true, true, false);
  core_.SetFileSelection(Sel.get());
  core_.Prepare();
  R().ResultsMemoryUsage = 0;  // full at the first measurement
  core_.Threads = {1, false, false};
  core_.Execute(0);
  core_.WaitUntilFinished();
  ASSERT_EQ(R().Files.GetCount(), 2);
  for (TResultsFileSource* f : R().Files) {
    const std::string name = Utf16ToUtf8(f->Path).substr(dir_.size() + 1);
    EXPECT_TRUE(f->Matched) << name;
    EXPECT_EQ(f->Matches.size(), 0u) << name;  // details cleared, later ones only counted
    EXPECT_EQ(f->MatchCount, name == "many.txt" ? 70000 : 3) << name;
  }
  EXPECT_EQ(R().TotalMatchCount, 70003);
}

TEST_F(BrontavelCoreTest, AbortedRunRecordsIt) {
  for (int i = 0; i < 50; ++i) File("f" + std::to_string(i) + ".txt", "needle");
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  Sel = std::make_unique<TBrontavelFileSelection>(true);
  Sel->IncludeFileItems = true;
  TFSFolder* drive = Sel->FindNode(U16(dir_), true, false, false, false, true);
  drive->Mark = TFSMark::Recurse;
  drive->UpdateTotals(true, true, false);
  core_.SetFileSelection(Sel.get());
  core_.Prepare();
  core_.Abort();  // before the run: nothing is searched
  core_.Aborted = true;
  core_.Execute(0);
  core_.WaitUntilFinished();
  ASSERT_GE(R().GetErrorCount(), 1);
  EXPECT_EQ(R().GetErrorTypes(R().GetErrorCount() - 1), bqeAbortedByUser);
  EXPECT_EQ(R().Files.GetCount(), 0);
}

// One worker takes the files of a folder several at a time: an abort while a
// file loads still ends the run before the next one is read, at any place
// of a batch (its first, inside it, its last, the first of the next), and a
// run without an abort reads every file once, in the walk's order.
TEST_F(BrontavelCoreTest, AnAbortStopsBeforeTheNextFileWhereverItComes) {
  for (int i = 0; i < 40; ++i) File("d/f" + std::to_string(100 + i) + ".txt", "needle");
  File("d/big.txt", std::string(700000, 'x') + "needle");  // a batch ends where its listed bytes reach a mebibyte
  File("d/sub/g.txt", "needle");
  Search(TActionType::Find, TSearchType::Literal, u"needle");
  std::atomic<int> loaded{0};
  for (const int abortAt : {0, 1, 2, 7, 16, 17, 18, 33, 41}) {
    SCOPED_TRACE(abortAt);
    loaded = 0;
    core_.OnFileLoaded = [&](bool) {
      if (++loaded == abortAt) core_.Abort();
    };
    Run(1);
    core_.OnFileLoaded = nullptr;
    if (abortAt == 0) {
      EXPECT_EQ(loaded.load(), 42);
      EXPECT_EQ(Listed().size(), 42u);
      std::vector<std::string> order;
      for (TResultsFileSource* f : R().Files) order.push_back(Utf16ToUtf8(f->Path).substr(dir_.size() + 1));
      EXPECT_EQ(order.front(), "d/big.txt");
      EXPECT_EQ(order.back(), "d/sub/g.txt");
      continue;
    }
    EXPECT_EQ(loaded.load(), abortAt);
    ASSERT_GE(R().GetErrorCount(), 1);
    EXPECT_EQ(R().GetErrorTypes(R().GetErrorCount() - 1), bqeAbortedByUser);
  }
}

// The warning that a selection restricted to the previous run's files with
// results found nothing: only with that restriction, only when no file has
// results.
TEST_F(BrontavelCoreTest, RestrictedSelectionWithoutResultsWarns) {
  File("a.txt", "needle");
  struct TCase {
    bool OnlyResults;
    const char16_t* Term;
    bool Warns;
  };
  for (const TCase& c : {TCase{false, u"absent", false}, TCase{true, u"absent", true}, TCase{false, u"needle", false}}) {
    OnlyResults = c.OnlyResults;
    Search(TActionType::Find, TSearchType::Literal, c.Term);
    Run();
    EXPECT_EQ(HasError(bqeWarnNoResults), c.Warns) << c.OnlyResults << " " << Utf16ToUtf8(c.Term);
    EXPECT_FALSE(HasError(bqeAbortedByUser));
  }
}

// A generated tree of UTF-8 and Windows-1252 text with LF lines and some
// binary files holding none of the patterns: the files "find" lists, and the
// files with results of "search", equal grep -rlZ.
TEST_F(BrontavelCoreTest, FilesFoundEqualGnuGrep) {
  if (!test::HasProgram("grep")) GTEST_SKIP() << "no grep";
  std::mt19937 rng(96);
  const char* words[] = {"alpha", "Beta", "gamma", "delta", "Needle", "needle", "haystack", "zeta", "x9", "fin"};
  for (int i = 0; i < 120; ++i) {
    std::string text;
    const int lines = 1 + int(rng() % 6);
    for (int l = 0; l < lines; ++l) {
      const int n = 1 + int(rng() % 5);
      for (int w = 0; w < n; ++w) text += std::string(words[rng() % 10]) + (w + 1 < n ? " " : "");
      if (rng() % 4 == 0) text += i % 2 ? " caf\xC3\xA9" : " caf\xE9";
      text += "\n";
    }
    File("d" + std::to_string(i % 7) + "/t" + std::to_string(i) + ".txt", text);
  }
  for (int i = 0; i < 6; ++i) {
    std::string bin;
    for (int k = 0; k < 300; ++k) bin.push_back(char(k % 7 == 0 ? 0 : 0x80 + rng() % 0x7F));
    File("bin/b" + std::to_string(i) + ".dat", bin);
  }
  struct TCase {
    std::u16string Term;
    TSearchType Type;
    bool CaseSensitive;
    std::string GrepOptions, GrepPattern;
  } cases[] = {
      {u"needle", TSearchType::Literal, true, "-F", "needle"},
      {u"needle", TSearchType::Literal, false, "-F -i", "needle"},
      {u"gamma delta", TSearchType::Literal, true, "-F", "gamma delta"},
      {u"[A-Z][a-z]+", TSearchType::Regex, true, "-E", "[A-Z][a-z]+"},
      {u"x[0-9]", TSearchType::Regex, true, "-E", "x[0-9]"},
      // Regexes that need a literal, and one that needs none.
      {u"[A-Z]eta", TSearchType::Regex, true, "-E", "[A-Z]eta"},
      {u"(?i)n[a-z]+DLE", TSearchType::Regex, true, "-E -i", "n[a-z]+DLE"},
      {u"ha[a-z]*ck\\b", TSearchType::Regex, true, "-E", "ha[a-z]*ck\\b"},
      {u"x9 fin|zeta x9", TSearchType::Regex, true, "-E", "x9 fin|zeta x9"},
      {u"nothing-matches", TSearchType::Literal, true, "-F", "nothing-matches"},
  };
  for (const TCase& c : cases) {
    const std::set<std::string> expected = Grep("-lZ " + c.GrepOptions, c.GrepPattern);
    for (TActionType type : {TActionType::Find, TActionType::Search}) {
      Search(type, c.Type, c.Term, c.CaseSensitive);
      Run(3);
      EXPECT_EQ(Listed(), expected) << Utf16ToUtf8(c.Term) << " " << int(type);
      EXPECT_EQ(R().GetErrorCount(), 0);
    }
  }
}

}  // namespace
}  // namespace vtq
