// The scheme download against a server the test starts on 127.0.0.1, and the
// request addresses and the replies taken apart.
#include "settings/ui/scheme_download.h"

#include <gtest/gtest.h>

#include "scheme_server.h"
#include "settings/ui/cscs_list.h"
#include "settings/ui/messages.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Drives the download without a form, on real folders and a real local server. Only the program
// folder is created here. The user folder is missing at first, so an install has to create it.
class SchemeDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.Port(), 0);
    fs::create_directories(Program());
    list = std::make_unique<TCSCSList>(UserFolder(), ProgramFolder());
    download = std::make_unique<TSchemeDownload>(*list);
    download->Address = server.Address();
    download->Request1 = 7;
    download->Request2 = 450;
  }
  fs::path User() const { return fs::path(folder.Path()) / "user"; }
  fs::path Program() const { return fs::path(folder.Path()) / "program"; }
  std::u16string UserFolder() const { return User().u16string() + u"/"; }
  std::u16string ProgramFolder() const { return Program().u16string() + u"/"; }
  // Finds an entry by file name, or gives -1. The name is widened byte by byte, which is right for
  // ASCII names only.
  int Row(const std::string& File) const {
    for (size_t i = 0; i < download->Entries.size(); ++i)
      if (download->Entries[i].FileName == std::u16string(File.begin(), File.end())) return static_cast<int>(i);
    return -1;
  }
  test::TempFolder folder;
  SchemeServer server;
  std::unique_ptr<TCSCSList> list;
  std::unique_ptr<TSchemeDownload> download;
};

TEST(SchemeRequests, AddressThenTheFourNumbersJoinedByPlus) {
  // The numbers after the question mark are the two request numbers, the operation and the
  // scheme's id. A list request has no scheme, so its id is 0.
  EXPECT_EQ(SchemeRequestUrl(u"https://www.kavrel.example/vantorique/schemes", 7, 450, soList, 0),
            u"https://www.kavrel.example/vantorique/schemes?7+450+0+0");
  // A negative number keeps its sign, and operation 2 is the update.
  EXPECT_EQ(SchemeRequestUrl(u"http://h/s", -1, 0, soUpdate, 12), u"http://h/s?-1+0+2+12");
}

// A name needs something before the extension, no separator, colon, null or double dot, and the
// extension in lower case. The name with the null is built with its length of 9, because a plain
// literal would end after "c".
TEST(SchemeRequests, OnlyPlainSchemeFileNamesAreAccepted) {
  struct Case {
    std::u16string Name;
    bool Plain;
  } cases[] = {
      {u"c.kvcscs", true},         {u"My Scheme 2.kvcscs", true}, {u".kvcscs", false},
      {u"c.txt", false},           {u"../c.kvcscs", false},       {u"a/c.kvcscs", false},
      {u"a\\c.kvcscs", false},     {u"/etc/c.kvcscs", false},     {u"c..kvcscs", false},
      {std::u16string(u"c\0.kvcscs", 9), false}, {u"c.KVCSCS", false}, {u"c:x.kvcscs", false},
  };
  // The name's length is printed to tell the cases apart when one fails.
  for (const Case& c : cases) EXPECT_EQ(IsPlainSchemeFileName(c.Name), c.Plain) << c.Name.size();
}

TEST(SchemeRequests, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    std::u16string Clicked, Opened;
  } cases[] = {
      {u"https://example.org/a", u"https://example.org/a"},
      {u"www.example.org", u"http://www.example.org"},
      {u"\"http://example.org\"", u"http://example.org"},
      {u"mailto:author@example.org", u"mailto:author@example.org"},
      {u"FTP://example.org/f", u"FTP://example.org/f"},
      {u"file:///etc/passwd", u""},
      {u"vantorique:run", u""},
      {u"javascript:alert(1)", u""},
      {u"http://", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenableSchemeAddress(c.Clicked), c.Opened);
}

TEST(SchemeRequests, ListRepliesThatAreCutShortOrNotNumbersFail) {
  // With nothing skipped the lines are "LIST", "0", "1" and then the eleven lines of the scheme,
  // so index 1 is the skip count, 2 the scheme count and 3 the id.
  const std::vector<std::u16string> good = SchemeReplyLines(ListReply({Scheme("3", "a.kvcscs")}, 0));
  ASSERT_EQ(ParseSchemeList(good).size(), 1u);
  // With no skipped lines the count is the third line.
  EXPECT_EQ(good[2], u"1");
  auto without_last = good;
  // The count still promises one scheme, but the scheme is now a line short.
  without_last.pop_back();
  auto bad_id = good;
  bad_id[3] = u"3x";
  auto bad_skip = good;
  bad_skip[1] = u"-1";
  auto huge = good;
  // A count far beyond the lines present has to fail as a bad reply.
  huge[2] = u"99999999";
  for (const auto& lines : {without_last, bad_id, bad_skip, huge}) EXPECT_THROW(ParseSchemeList(lines), ESchemeReplyError);
  // A leading UTF-8 mark is dropped, all three kinds of line end split the text, and the last line
  // end adds no empty line.
  EXPECT_EQ(SchemeReplyLines("\xEF\xBB\xBFLIST\r\na\nb\rc\r\n"), (std::vector<std::u16string>{u"LIST", u"a", u"b", u"c"}));
}

TEST_F(SchemeDownloadTest, TheListIsRequestedAndShownWithItsInstalledColumn) {
  test::WriteFileBytes((Program() / "b.kvcscs").string(), SchemeLines("B", "5"));
  // The list was built in SetUp, before this file was written, so it has to read the folders again
  // for the scheme to count as installed.
  list->Refresh();
  server.Reply(soList, ListReply({Scheme("3", "a.kvcscs"), Scheme("4", "b.kvcscs"), Scheme("5", "../evil.kvcscs")}, 0));
  const auto outcome = download->Show();
  EXPECT_EQ(outcome.Message, u"");
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"7+450+0+0"}));
  ASSERT_EQ(download->Entries.size(), 3u);
  const TSchemeListEntry& a = download->Entries[0];
  EXPECT_EQ(a.Id, 3);
  EXPECT_EQ(a.Name, u"Scheme 3");
  EXPECT_EQ(a.Description, std::u16string(u"作者︰ An Author\r\n作者的电子邮件地址︰ author@example.org\r\n\r\n") +
                               u"First line\r\nsecond line");
  // One state per entry, in the order of the reply: only b.kvcscs is installed.
  EXPECT_EQ(download->States, (std::vector<std::u16string>{u"没有", u"是的", u"没有"}));
  // A program-folder scheme can be updated but not uninstalled.
  auto b = download->ButtonsFor(1);
  EXPECT_FALSE(b.Install);
  EXPECT_TRUE(b.Update);
  EXPECT_FALSE(b.Uninstall);
  auto n = download->ButtonsFor(0);
  EXPECT_TRUE(n.Install && !n.Update && !n.Uninstall);
  // A file name outside the user folder is listed with every button off.
  auto evil = download->ButtonsFor(2);
  EXPECT_FALSE(evil.Install || evil.Update || evil.Uninstall);
  // Install checks the name itself and does not rely on the disabled button. It returns without a
  // message, and the request count stays at the one for the list.
  EXPECT_EQ(download->Install(2).Message, u"");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "evil.kvcscs"));
}

TEST_F(SchemeDownloadTest, InstallingSavesUtf8WithAMarkAndUpdatingVersionFourSavesWindows1252) {
  test::WriteFileBytes((Program() / "b.kvcscs").string(), SchemeLines("B", "5"));
  list->Refresh();
  server.Reply(soList, ListReply({Scheme("3", "a.kvcscs"), Scheme("4", "b.kvcscs")}));
  ASSERT_EQ(download->Show().Message, u"");
  server.Reply(soInstall, SchemeLines("A", "5"));
  EXPECT_EQ(download->Install(Row("a.kvcscs")).Message, u"");
  // The reply carries no mark. It is added on saving, and the text stays UTF-8 for version 5.
  EXPECT_EQ(test::ReadFileBytes((User() / "a.kvcscs").string()), "\xEF\xBB\xBF" + SchemeLines("A", "5"));
  EXPECT_EQ(download->States[0], u"是的");
  EXPECT_TRUE(download->SomethingInstalled);
  auto after = download->ButtonsFor(0);
  EXPECT_TRUE(!after.Install && after.Uninstall);

  server.Reply(soUpdate, SchemeLines("B", "4"));
  EXPECT_EQ(download->Update(Row("b.kvcscs")).Message, u"");
  // For version 4 the two UTF-8 bytes of "é" become the single byte E9, and no mark is written.
  // The update goes to the user folder although the installed scheme lies in the program folder.
  EXPECT_EQ(test::ReadFileBytes((User() / "b.kvcscs").string()), "KVCSCS\r\n4\r\nName B\r\n*.x\r\nCaf\xE9 author\r\n");
  EXPECT_EQ(download->States[1], u"更新");
  EXPECT_TRUE(download->SomethingUpdated);
  // The third number is the operation and the fourth the id, so these are the list, the install of
  // scheme 3 and the update of scheme 4.
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"7+450+0+0", "7+450+1+3", "7+450+2+4"}));
  // The update hides the program's copy once the list is read again.
  download->Hide();
  // Until Hide the list still held the program's entry. Now the user's file of the same name takes
  // its place.
  EXPECT_TRUE(list->IsUserScheme(list->IndexOfFile(u"b.kvcscs")));
  EXPECT_GE(list->IndexOfFile(u"a.kvcscs"), 0);
}

TEST_F(SchemeDownloadTest, UninstallingMarksUntilTheFormHidesAndInstallingAgainOnlyUnmarks) {
  fs::create_directories(User());
  test::WriteFileBytes((User() / "a.kvcscs").string(), SchemeLines("A", "5"));
  test::WriteFileBytes((User() / "c.kvcscs").string(), SchemeLines("C", "5"));
  list->Refresh();
  server.Reply(soList, ListReply({Scheme("3", "a.kvcscs"), Scheme("5", "c.kvcscs")}));
  ASSERT_EQ(download->Show().Message, u"");
  EXPECT_TRUE(download->ButtonsFor(0).Uninstall);
  // Marks the entry and changes its state, while the file stays on disk until Hide.
  download->Uninstall(0);
  download->Uninstall(1);
  EXPECT_EQ(download->States[0], u"没有");
  EXPECT_TRUE(fs::exists(User() / "a.kvcscs"));
  EXPECT_EQ(download->Install(0).Message, u"");
  EXPECT_EQ(download->States[0], u"是的");
  // The install found the entry marked and its file still there, so it asked the server for
  // nothing.
  EXPECT_EQ(server.Requests().size(), 1u);
  // Hide deletes what is still marked and reads the folders again: c.kvcscs goes, and a.kvcscs
  // stays because its mark was lifted.
  download->Hide();
  EXPECT_TRUE(download->SomethingUninstalled);
  EXPECT_TRUE(fs::exists(User() / "a.kvcscs"));
  EXPECT_FALSE(fs::exists(User() / "c.kvcscs"));
  EXPECT_EQ(list->IndexOfFile(u"c.kvcscs"), -1);
  EXPECT_GE(list->IndexOfFile(u"a.kvcscs"), 0);
}

TEST_F(SchemeDownloadTest, EmptyErrorAndUnexpectedRepliesGiveTheirMessages) {
  // This makes 606 characters, while the message quotes only the first 500: "<html>" and 494 x's.
  const std::string unexpected = "<html>" + std::string(600, 'x');
  struct Case {
    std::string Reply;
    std::u16string Message;
  } cases[] = {
      {"", msg::kSchemeNoAnswer},
      {"ERROR\r\nThe service is closed.\r\nTry later.", u"The service is closed.\r\nTry later."},
      {unexpected, std::u16string(msg::kSchemeUnexpectedAnswer) + u"\r\n\r\n" +
                       std::u16string(unexpected.begin(), unexpected.begin() + 500)},
      {"KVCSCS\r\n5\r\n", std::u16string(msg::kSchemeUnexpectedAnswer) + u"\r\n\r\nKVCSCS\r\n5\r\n"},
      {"LIST\r\nx\r\n", msg::kSchemeBadList},
  };
  // One download object serves all the cases, so each Show must start afresh and leave no entries
  // behind. The server did answer, even if with nothing, so none of them counts as a failed
  // connection.
  for (const Case& c : cases) {
    server.Reply(soList, c.Reply);
    const auto outcome = download->Show();
    EXPECT_EQ(outcome.Message, c.Message) << c.Reply.substr(0, 20);
    EXPECT_FALSE(outcome.ConnectionFailed);
    EXPECT_TRUE(download->Entries.empty());
  }
}

TEST_F(SchemeDownloadTest, ARefusedConnectionSaysWhatToCheck) {
  // A port nobody listens on makes the connection itself fail, unlike the empty reply tested
  // above.
  const int port = test::FreePort();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/schemes";
  download->Address = std::u16string(address.begin(), address.end());
  const auto outcome = download->Show();
  EXPECT_TRUE(outcome.ConnectionFailed);
  const std::u16string head = std::u16string(msg::kSchemeNoConnection) + u"\r\n\r\n";
  // Some detail must follow the fixed opening and its blank line. Its wording is left unchecked.
  ASSERT_GT(outcome.Message.size(), head.size());
  EXPECT_EQ(outcome.Message.substr(0, head.size()), head);
  EXPECT_FALSE(download->ListReceived);
}

}  // namespace
}  // namespace vtq
