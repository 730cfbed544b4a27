// The catalogue of installed colouring schemes over two folders of the
// test's own.
#include "settings/ui/cscs_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "syntax/cscs_parser.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// The lines of a valid scheme with its name and masks replaced.
std::string SchemeText(const std::string& Name, const std::string& Masks, const std::string& Header = "KVCSCS",
                       const std::string& Version = "5") {
  // Every generated scheme is the c_like data file with only its first four lines swapped, so the
  // body stays one that the loader accepts. A failed open leaves the text empty, and the result is
  // then empty too.
  std::ifstream in(VTQ_SOURCE_DIR "/tests/syntax/data/c_like.kvcscs", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str(), out;
  size_t pos = 0;
  for (int line = 0; pos < text.size(); ++line) {
    // On a last line without a line end, find gives npos. The length npos - pos is then far too
    // large, but substr cuts it at the end of the text, and the break below stops before pos would
    // wrap round.
    const size_t end = text.find("\r\n", pos);
    const std::string value = text.substr(pos, end - pos);
    // Counting from 0, the lines are header, version, name and masks. Each one gets its "\r\n"
    // back, because the search above cut it off.
    out += (line == 0 ? Header : line == 1 ? Version : line == 2 ? Name : line == 3 ? Masks : value) + "\r\n";
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return out;
}

// Gives each test an empty user and program folder under a fresh temporary root, so files left by
// one test cannot turn up in the list of another.
class CSCSListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/vtq_cscs_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    fs::create_directories(root_ / "user");
    fs::create_directories(root_ / "program");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The closing slash matters: the tests expect GetPath to equal this string followed directly by
  // the file name.
  std::u16string User() const { return (root_ / "user").u16string() + u"/"; }
  std::u16string Program() const { return (root_ / "program").u16string() + u"/"; }
  void Write(const std::string& Folder, const std::string& File, const std::string& Text) {
    std::ofstream(root_ / Folder / File, std::ios::binary) << Text;
  }
  fs::path root_;
};

TEST_F(CSCSListTest, MasksGetTheirSemicolonAndNamesAreSortedWithDuplicates) {
  Write("user", "b.kvcscs", SchemeText("beta", "*.b"));
  Write("user", "a.kvcscs", SchemeText("Alpha", ""));
  // The upper-case extension must be picked up as well, while notes.txt is passed over despite its
  // valid content. That gives the count of 3.
  Write("user", "c.KVCSCS", SchemeText("beta", "*.c;*.cc;"));
  Write("user", "notes.txt", SchemeText("ignored", "*.t"));
  TCSCSList list(User(), u"");
  ASSERT_EQ(list.GetCount(), 3);
  std::vector<std::u16string> names;
  list.GetNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"beta"}));
  EXPECT_EQ(list.GetExtensions(0), u"");
  // The two schemes named beta may come in either order, so they are looked up by file. "*.b"
  // gains its semicolon, "*.c;*.cc;" keeps the one it has, and empty masks stay empty.
  EXPECT_EQ(list.GetExtensions(list.IndexOfFile(u"b.kvcscs")), u"*.b;");
  EXPECT_EQ(list.GetExtensions(list.IndexOfFile(u"c.KVCSCS")), u"*.c;*.cc;");
  EXPECT_EQ(list.GetFilename(0), u"a.kvcscs");
  // Without a program folder every scheme is the user's.
  EXPECT_TRUE(list.IsUserScheme(1));
}

// Versions 1 and 5 are the accepted ends of the range, with 0 and 6 just outside it. The header is
// compared with its case, so "kvcscs" fails.
TEST_F(CSCSListTest, BadHeadersAreLeftOutAndDoNotHideTheProgramsFile) {
  struct Case {
    std::string Header, Version;
    bool Listed;
  } cases[] = {
      {"KVCSCS", "1", true}, {"KVCSCS", "5", true},  {"KVCSCS", "0", false},
      {"KVCSCS", "6", false}, {"KVCSCS", "x", false}, {"kvcscs", "5", false},
  };
  for (const Case& c : cases) {
    // Both folders hold same.kvcscs, and each pass overwrites it. The count stays 2 because a
    // valid user file replaces the program's entry of that name, and a rejected one lets the
    // program's entry through.
    Write("user", "same.kvcscs", SchemeText("User's", "*.u", c.Header, c.Version));
    Write("program", "same.kvcscs", SchemeText("Program's", "*.p"));
    Write("program", "other.kvcscs", SchemeText("Other", "*.o"));
    TCSCSList list(User(), Program());
    SCOPED_TRACE(c.Header + " " + c.Version);
    ASSERT_EQ(list.GetCount(), 2);
    const int32_t same = list.IndexOfFile(u"same.kvcscs");
    ASSERT_GE(same, 0);
    EXPECT_EQ(list.GetName(same), c.Listed ? u"User's" : u"Program's");
    EXPECT_EQ(list.IsUserScheme(same), c.Listed);
    EXPECT_EQ(list.GetPath(same), (c.Listed ? User() : Program()) + u"same.kvcscs");
    EXPECT_FALSE(list.IsUserScheme(list.IndexOfFile(u"other.kvcscs")));
    // A full path finds the same entry as the bare file name does.
    EXPECT_EQ(list.IndexOfFile(list.GetPath(same)), same);
    EXPECT_EQ(list.IndexOfFile(u"missing.kvcscs"), -1);
  }
}

TEST_F(CSCSListTest, ParsersLoadOnFirstUseAndFailedOnesAreTriedAgain) {
  Write("user", "good.kvcscs", SchemeText("Good", "*.g"));
  // A header the list accepts, a body the loader does not.
  Write("user", "broken.kvcscs", "KVCSCS\r\n5\r\nBroken\r\n*.x\r\n");
  TCSCSList list(User(), u"");
  ASSERT_EQ(list.GetCount(), 2);
  const int32_t good = list.IndexOfFile(u"good.kvcscs");
  const int32_t broken = list.IndexOfFile(u"broken.kvcscs");
  TCSCSParser* parser = list.GetParser(good);
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(parser->SyntaxName, u"Good");
  // The same pointer comes back, so the second request reuses the loaded parser.
  EXPECT_EQ(list.GetParser(good), parser);
  EXPECT_EQ(list.GetParser(broken), nullptr);
  // Mended on disk, the scheme loads at the next request.
  Write("user", "broken.kvcscs", SchemeText("Broken", "*.x"));
  // No Refresh comes between the failed request and this one, so a null result must not be
  // remembered for the entry.
  ASSERT_NE(list.GetParser(broken), nullptr);
  EXPECT_EQ(list.GetParser(broken)->SyntaxName, u"Broken");
  // A refresh frees the colourers and reads the folders again.
  fs::remove(root_ / "user" / "good.kvcscs");
  list.Refresh();
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.IndexOfFile(u"good.kvcscs"), -1);
}

}  // namespace
}  // namespace vtq
