// Import lists: the paths each kind finds in a text file, the marks they
// give, and the errors, which leave the selection as it was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/import_file_list.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// These tests run import lists against real files in a temporary directory, which the fixture
// presents as the only mounted drive. ListFile writes each list into that directory, and Paths
// runs CollectPaths on one list without a selection. Other tests hand a list to
// ApplyImportFileList and inspect the resulting marks or the error, or ask ImportMarkFor directly.
// A test must create its selection after SetUp, when the drive provider and the mask compiler are
// in place.
class ImportListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    // This is a writable array because mkdtemp replaces the trailing X characters in place.
    char templ[] = "/tmp/vtq_import_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    // Resolving symbolic links gives the mount entry and the list entries the same spelling of the
    // directory.
    dir_ = fs::canonical(templ).string();
    provider_ = std::make_unique<TMountTableDrives>(std::vector<TMountEntry>{{u"/dev/fake", U16(dir_), "ext4"}});
    SetDriveProvider(provider_.get());
  }
  void TearDown() override {
    SetDriveProvider(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }
  std::u16string ListFile(const std::string& Text) {
    // The counter is raised before use, so a test's first file is list1.txt. The environment test
    // relies on these names.
    const std::string name = dir_ + "/list" + std::to_string(++lists_) + ".txt";
    // Binary mode keeps the line breaks under test unchanged. The temporary stream closes at the
    // end of the statement, so the file is complete before it is read.
    std::ofstream(name, std::ios::binary) << Text;
    return U16(name);
  }
  std::vector<std::string> Paths(TImportListKind Kind, const std::string& Text, const std::string& Regex = "") {
    TBrontavelImportFileList list;
    list.Kind = Kind;
    list.Regex = U16(Regex);
    list.Files.push_back(ListFile(Text));
    std::vector<std::string> out;
    for (const std::u16string& p : list.CollectPaths()) out.push_back(Utf16ToUtf8(p));
    return out;
  }
  std::string dir_;
  int lists_ = 0;
  std::unique_ptr<TMountTableDrives> provider_;
};

TEST_F(ImportListTest, EachKindFindsItsPaths) {
  // The results come back sorted and without duplicates: the comma row "/d e,/a,,/b/c,/a" loses
  // its empty item and second /a, and /d e moves to the end.
  const std::vector<std::string> abc = {"/a", "/b/c", "/d e"};
  struct TCase {
    const char* Name;
    TImportListKind Kind;
    std::string Text;
    std::string Regex;
    std::vector<std::string> Expected;
  };
  // In the line row, the byte escapes are UTF-8 for U+0085, U+2028 and U+2029, and the text
  // without a leading slash is dropped. The search row accepts a path in double quotes or between
  // bars, but neither a/b nor the single-quoted one. Spaces inside the regex patterns are ignored,
  // as "f= (" still matches "f=/a"; the path group then leaves out the "f=" prefix.
  const std::vector<TCase> cases = {
      {"line, seven breaks", ilkLine,
       "/l1\n/l2\v/l3\f/l4\r/l5\r\n/l6\xC2\x85/l7\xE2\x80\xA8/l8\xE2\x80\xA9/l9\n\nnot a path",
       "",
       {"/l1", "/l2", "/l3", "/l4", "/l5", "/l6", "/l7", "/l8", "/l9"}},
      {"comma", ilkComma, "/d e,/a,,/b/c,/a", "", abc},
      {"semicolon", ilkSemicolon, "/b/c;/a;/d e", "", abc},
      {"tab", ilkTab, "/a\t/b/c\t/d e\t", "", abc},
      {"search", ilkSearch, "see /a\n\"/b/c\" |/d e| a/b '/e'", "", abc},
      {"regex, group path wins", ilkRegex, "f=/a; f=/b/c; g=/x", "f= (?<path> [^;]+ )", {"/a", "/b/c"}},
      {"regex, whole match", ilkRegex, "<</a>> <</b/c>>", "/ [a-z/]+", {"/a", "/b/c"}},
      {"split", ilkSplit, "/a | /b/c|/d e", "\\s*\\|\\s*", abc},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Paths(c.Kind, c.Text, c.Regex), c.Expected);
  }
}

TEST_F(ImportListTest, ACommaListNamingAFolderTwiceMarksTwoNodes) {
  fs::create_directories(dir_ + "/one");
  fs::create_directories(dir_ + "/two/sub");
  // This file is not in the list, so a mark that spread to it would raise the count.
  std::ofstream(dir_ + "/two/f.txt") << "x";
  TBrontavelFileSelection sel(true);
  TBrontavelImportFileList list;
  list.Kind = ilkComma;
  list.Files.push_back(ListFile(dir_ + "/one," + dir_ + "/two/sub," + dir_ + "/one"));
  ApplyImportFileList(sel, list);
  int marked = 0;
  // The walk also passes the parents of listed folders. For two/sub the node two has to stay
  // clear, or the total would be 3.
  std::function<void(TFSFolder&)> count = [&](TFSFolder& n) {
    if (n.Mark != TFSMark::Clear) ++marked;
    for (auto& c : n.Folders) count(*c);
    for (auto& c : n.Files) count(*c);
  };
  for (auto& d : sel.Drives) count(*d);
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(sel.FindNode(U16(dir_ + "/one"), false, false, false, false, true)->Mark, TFSMark::Marked);
}

TEST_F(ImportListTest, MarkModeRule) {
  TBrontavelFileSelection sel(false);
  fs::create_directories(dir_ + "/f");
  std::ofstream(dir_ + "/f/x.txt") << "x";
  // The temporary directory is itself the mount point, which is why this lookup yields the drive
  // node.
  TFSFolder* drive = sel.FindNode(U16(dir_), true, false, false, false, true);
  TFSFolder* folder = sel.FindNode(U16(dir_ + "/f"), false, false, true, true, true);
  TFSFolder* file = sel.FindNode(U16(dir_ + "/f/x.txt"), false, false, true, true, false);
  // The table below dereferences all three nodes, so a failed lookup has to end the test here.
  ASSERT_TRUE(drive && folder && file);
  struct TCase {
    TFSFolder* Node;
    TImportMarkMode Mode;
    TFSMark Mark;
  };
  // The node's kind can override the mode: a file in recurse mode is only Marked, and a drive in
  // mark mode becomes Recurse, while a folder follows the mode as given.
  const TCase cases[] = {
      {file, immMark, TFSMark::Marked},     {file, immRecurse, TFSMark::Marked},
      {folder, immMark, TFSMark::Marked},   {folder, immRecurse, TFSMark::Recurse},
      {drive, immMark, TFSMark::Recurse},   {drive, immRecurse, TFSMark::Recurse},
      {folder, immUnmark, TFSMark::Unmarked}, {file, immUnmark, TFSMark::Unmarked},
  };
  for (const TCase& c : cases) EXPECT_EQ(ImportMarkFor(*c.Node, c.Mode), c.Mark);
}

// List-file names may hold environment strings; an unknown one stays as
// written and names no file.
TEST_F(ImportListTest, ListFileNamesExpandEnvironmentStrings) {
  ASSERT_EQ(setenv("VTQ_IMPORT_LISTS", dir_.c_str(), 1), 0);
  // Removing the variable makes the name unknown whatever environment the test is run in.
  unsetenv("VTQ_IMPORT_UNSET");
  ListFile("/a\n");  // list1.txt
  ListFile("/b\n");  // list2.txt
  TBrontavelImportFileList list;
  // Both spellings, with and without braces, have to expand to the same directory.
  list.Files = {u"$VTQ_IMPORT_LISTS/list1.txt", u"${VTQ_IMPORT_LISTS}/list2.txt"};
  std::vector<std::string> got;
  for (const std::u16string& p : list.CollectPaths()) got.push_back(Utf16ToUtf8(p));
  EXPECT_EQ(got, (std::vector<std::string>{"/a", "/b"}));
  list.Files = {u"$VTQ_IMPORT_UNSET/list1.txt"};
  try {
    list.CollectPaths();
    // Reached only if CollectPaths did not throw.
    ADD_FAILURE() << "no error";
  } catch (const EBrontavelOverallException& e) {
    EXPECT_EQ(e.Message(), u"$VTQ_IMPORT_UNSET/list1.txt 不存在。");
  }
  // The environment belongs to the whole process, so the variable would otherwise reach later
  // tests.
  unsetenv("VTQ_IMPORT_LISTS");
}

TEST_F(ImportListTest, ErrorsLeaveTheSelectionAsItWas) {
  // All rows share this selection, so a change made by one failed import would also show in the
  // rows after it.
  TBrontavelFileSelection sel(true);
  sel.IncludeFileMasks = u"*.keep";
  struct TCase {
    TImportListKind Kind;
    std::string Regex;
    std::string Text;  // empty: the list file does not exist
    std::u16string Message;
  };
  const std::string missing = dir_ + "/missing.txt";
  // Both rows with an empty pattern fail although their file holds the path /a. The "no path" row
  // is readable but yields nothing, which is an error too.
  const TCase cases[] = {
      {ilkLine, "", "", U16(missing) + u" 不存在。"},
      {ilkRegex, "", "/a", u"请指定的正则表达式使用搜索路径。"},
      {ilkSplit, "", "/a", u"请指定的正则表达式使用拆分路径的文件列表。"},
      {ilkLine, "", "no path\nnone here", u"可以在文件列表中发现没有路径"},
      {ilkRegex, "(", "/a", u""},  // the compiler's message
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Message));
    TBrontavelImportFileList list;
    list.Kind = c.Kind;
    list.Regex = U16(c.Regex);
    // The import is asked to clear the masks, so finding "*.keep" afterwards shows that a failed
    // import did not leave them cleared.
    list.ClearMasksFirst = true;
    list.Files.push_back(c.Text.empty() ? U16(missing) : ListFile(c.Text));
    try {
      ApplyImportFileList(sel, list);
      ADD_FAILURE() << "no error";
    } catch (const EBrontavelOverallException& e) {
      EXPECT_EQ(e.ErrorType, bqeImportFileList);
      if (!c.Message.empty()) {
        EXPECT_EQ(e.Message(), c.Message);
      } else {
        // The wording for the unclosed parenthesis is left open; the message only has to be
        // non-empty.
        EXPECT_FALSE(e.Message().empty());
      }
    }
    EXPECT_EQ(sel.IncludeFileMasks, u"*.keep");
  }
}

}  // namespace
}  // namespace vtq
