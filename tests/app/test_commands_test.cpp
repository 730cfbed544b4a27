// The Test panel's commands in the program's main window: finding and
// showing single matches with their details, the thread commands, pasting a
// string literal, opening and saving the subject, the test-file history and
// the web-page download from a server on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/dm_vanto.h"
#include "app/messages.h"
#include "app/program.h"
#include "app/vanto_prefs.h"
#include "filesearch/ui/frame_grep.h"
#include "panels/regex_debug_view.h"
#include "shell/messenger.h"
#include "shell/history_menus.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text_syntax.h"
#include "flavors/flavor_capability_names.h"
#include "panels/messages.h"
#include "pattern/messages.h"
#include "panels/test_colors.h"
#include "panels/test_result_pane_qt.h"
#include "panels/test_threads.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "platform/streams.h"
#include "settings/prefs_base.h"
#include "settings/stream_ini_file.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

// A web server on 127.0.0.1 for the download commands: fixed pages by path,
// 404 for any other; it serves until it is destroyed.
class TLocalWebServer {
 public:
  explicit TLocalWebServer(std::map<std::string, std::string> Pages) : pages_(std::move(Pages)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0) return;
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    Port = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TLocalWebServer() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  std::string Address(const std::string& Path) const { return "127.0.0.1:" + std::to_string(Port) + Path; }

  int Port = 0;
  std::atomic<int> Requests{0};

 private:
  void Serve() {
    // Bounded: at most 100 connections, each read for at most two seconds.
    for (int served = 0; served < 100 && !stop_.load();) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      ++served;
      std::string request;
      char buffer[4096];
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
             std::chrono::steady_clock::now() < deadline) {
        pollfd c{client, POLLIN, 0};
        if (poll(&c, 1, 50) <= 0) continue;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      ++Requests;
      std::istringstream line(request);
      std::string method, path;
      line >> method >> path;
      const auto page = pages_.find(path);
      std::string reply;
      if (page == pages_.end()) {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
      } else {
        reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page->second.size()) +
                "\r\nConnection: close\r\n\r\n" + page->second;
      }
      send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  const std::map<std::string, std::string> pages_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class TestCommandsTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    SetPortableMode(false);
    CreateProgram(program, {});
    form = program.FormVantorique.get();
    vanto = program.DMVanto.get();
    platform = program.DMPlatform.get();
    form->resize(1000, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    vanto->SetAutoUpdate(false);
    vanto->SetTestScope(tsFile);
    // A flavor without capture history, as most are.
    vanto->CurrentActionRef().SetFlavor(TVantoFlavor::FindBuiltIn(u"java8"));
    ASSERT_FALSE(RegexFlavorHas(vanto->CurrentAction().Flavor.RegexFlavor, faDotNetFlavor));
  }
  void TearDown() override { vanto->StopTest(false); }

  void Highlight(bool On) {
    if (vanto->Highlight() != On) vanto->FindAction(u"ActionTestHighlight")->trigger();
    ASSERT_EQ(vanto->Highlight(), On);
  }
  void Subject(const std::u16string& Text) { form->TestSubjectData().SetText(Text); }
  void Regex(const std::u16string& Text) { form->EditRegex()->SetText(Text); }
  std::u16string SubjectText() { return form->TestSubjectData().GetAllText(); }
  std::u16string Result() {
    TKVEditorFile* data = form->TestResultView()->Data();
    return data ? data->GetAllText() : std::u16string();
  }
  void Trigger(const char16_t* Name) {
    vanto->UpdateActions();
    QAction* action = vanto->FindAction(Name);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()) << Utf16ToUtf8(Name);
    action->trigger();
  }
  // The selection of the subject in characters (UTF-16 subject).
  std::pair<int32_t, int32_t> Selection() {
    TKVFileEditorControl& s = *form->EditTestSubject();
    return {s.GetSelectionFrom() / 2, s.GetSelectionTo() / 2};
  }
  TSyntaxDataVantoTest* Highlighted() {
    return dynamic_cast<TSyntaxDataVantoTest*>(form->EditTestSubject()->GetSyntaxData());
  }

  TVantoProgram program;
  TFormVantorique* form = nullptr;
  TDMVanto* vanto = nullptr;
  TDMPlatform* platform = nullptr;
};

// The number of pixels of a view's viewport painted in the colour (RGB).
int PixelsOf(QAbstractScrollArea& View, TColor Color) {
  const QImage image = View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb wanted = qRgb(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) count += (line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF);
  }
  return count;
}

const std::u16string kGolden = u"\t1\t     2\t     1\r\n组 1:\t1\t     2\t     1\r\n2 组没有参加这场比赛\r\n";

TEST_F(TestCommandsTest, FindFirstAndNextShowTheMatchWithItsGroups) {
  Highlight(false);
  EXPECT_TRUE(vanto->FindAction(u"ActionTestFindFirst")->isVisible());
  Subject(u"ab12");
  Regex(u"(\\d)(x)?");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), kGolden);
  EXPECT_EQ(Selection(), std::make_pair(2, 3));
  EXPECT_EQ(form->EditTestSubject()->GetCaretOffset(), 6);
  form->Panel(TFormVantorique::pTest)->raise();
  QTest::qWait(50);
  Grab(*form->Panel(TFormVantorique::pTest), "find_first_details");
  Trigger(u"ActionTestFindNext");
  EXPECT_EQ(Result(), u"\t2\t     3\t     1\r\n组 1:\t2\t     3\t     1\r\n2 组没有参加这场比赛\r\n");
  Trigger(u"ActionTestFindNext");
  EXPECT_EQ(Result(), kMsgTestNoFurtherMatch);
  // Find commands empty the slot of the re-run command.
  EXPECT_FALSE(vanto->HasTestCommand());
  Regex(u"z");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), kMsgTestNoMatch);
}

TEST_F(TestCommandsTest, FindNextAtAnEmptyMatchMovesOn) {
  Highlight(false);
  Subject(u"ab");
  Regex(u"x*");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), u"\t\t     0\t     0\r\n");
  ASSERT_EQ(Selection(), std::make_pair(0, 0));
  // Nothing selected, the caret at the empty match: not the same match again.
  Trigger(u"ActionTestFindNext");
  EXPECT_EQ(Result(), u"\t\t     1\t     0\r\n");
  // With a match selected, the search continues after it.
  Regex(u"a|b");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Selection(), std::make_pair(0, 1));
  Trigger(u"ActionTestFindNext");
  EXPECT_EQ(Selection(), std::make_pair(1, 2));
}

TEST_F(TestCommandsTest, TheLineScopeHintOnlyForAPatternThatCanSpanLines) {
  Highlight(false);
  vanto->SetTestScope(tsLine);
  Subject(u"a\r\nb");
  Regex(u"a\\r\\nb");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), std::u16string(kMsgTestNoMatch) + u"\r\n" + kMsgTestLineScopeNote);
  Regex(u"c");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), kMsgTestNoMatch);
  // The next line's unit is searched when the first has no match.
  Regex(u"b");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), u"\tb\t     3\t     1\r\n");
}

TEST_F(TestCommandsTest, AMatcherStatusFollowsTheMessageHighlighted) {
  Highlight(false);
  form->Panel(TFormVantorique::pTest)->raise();
  const TColor failed = form->Prefs().GetHighlightColors().GetColors(10)->BGColor;
  const std::u16string status = msg::kMatcherCatastrophicBacktracking;
  // Nested repetitions over thirty a's without the b run out of steps (the
  // back-reference keeps the matcher from ruling the starts out ahead).
  Subject(std::u16string(30, u'a'));
  Regex(u"()(a*)*\\1b");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), std::u16string(kMsgTestNoMatch) + u"\r\n" + status);
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(*form->TestResultView(), failed) > 0; }));
  Trigger(u"ActionTestFindNext");
  EXPECT_EQ(Result(), std::u16string(kMsgTestNoFurtherMatch) + u"\r\n" + status);
  // Under line-by-line scope the hint about line-spanning matches is left
  // out when the matcher stopped: the status follows instead.
  vanto->SetTestScope(tsLine);
  Regex(u"()(a*)*\\1b|\\n");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), std::u16string(kMsgTestNoMatch) + u"\r\n" + status);
  // Without a status the message is plain: nothing in the failed colours.
  Regex(u"z");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), kMsgTestNoMatch);
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(*form->TestResultView(), failed) == 0; }))
      << PixelsOf(*form->TestResultView(), failed);
}

TEST_F(TestCommandsTest, ShowNextAndPreviousWalkTheHighlightedMatches) {
  Highlight(true);
  EXPECT_TRUE(vanto->FindAction(u"ActionTestShowNext")->isVisible());
  Subject(u"ab12");
  Regex(u"(?=b)|\\d");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Highlighted() && Highlighted()->SearchedTo() == TSyntaxDataVantoTest::kSearchComplete; }));
  ASSERT_EQ(Highlighted()->MatchCount(), 3);
  // Caret at 1, where the empty match is: it is passed over.
  form->EditTestSubject()->SetCaretOffset(2);
  Trigger(u"ActionTestShowNext");
  EXPECT_EQ(Result(), u"匹配 2 / 3\t1\t     2\t     1\r\n");
  EXPECT_EQ(Selection(), std::make_pair(2, 3));
  // Previous from the end of "1": not the match that ends at the caret.
  Trigger(u"ActionTestShowPrev");
  EXPECT_EQ(Result(), u"匹配 1 / 3\t\t     1\t     0\r\n");
  Trigger(u"ActionTestShowPrev");
  EXPECT_EQ(Result(), kMsgTestNoFurtherMatch);
  form->EditTestSubject()->SetCaretOffset(8);
  Trigger(u"ActionTestShowNext");
  EXPECT_EQ(Result(), kMsgTestNoFurtherMatch);
  EXPECT_FALSE(vanto->HasTestCommand());
  // A click on a highlighted match shows it the same way.
  ASSERT_TRUE(vanto->TestHighlighter().ClickAt(nullptr, 6));
  EXPECT_EQ(Result(), u"匹配 3 / 3\t2\t     3\t     1\r\n");
  EXPECT_EQ(Selection(), std::make_pair(3, 4));
}

TEST_F(TestCommandsTest, AFlavorWithCaptureHistoryListsTheIterations) {
  bool found = false;
  for (int32_t i = 0; i < VantoFlavors().Count() && !found; ++i) {
    const TVantoFlavor& flavor = VantoFlavors()[i];
    if (!RegexFlavorHas(flavor.RegexFlavor, faDotNetFlavor)) continue;
    vanto->CurrentActionRef().SetFlavor(flavor);
    found = true;
  }
  ASSERT_TRUE(found);
  Highlight(false);
  Subject(u"a,b,");
  Regex(u"(?:(\\w),)+");
  Trigger(u"ActionTestFindFirst");
  EXPECT_EQ(Result(), u"\ta,b,\t     0\t     4\r\n组 1:\tb\t     2\t     1\r\n"
                      u"   迭代 0:\ta\t     0\t     1\r\n   迭代 1:\tb\t     2\t     1\r\n");
  // The highlighted matches keep the history too.
  Highlight(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Highlighted() && Highlighted()->MatchCount() == 1; }));
  form->EditTestSubject()->SetCaretOffset(0);
  Trigger(u"ActionTestShowNext");
  EXPECT_NE(Result().find(u"   迭代 1:"), std::u16string::npos);
}

TEST_F(TestCommandsTest, ListAllShowsTheGatheringMessageThenTheResultAndReRuns) {
  Subject(u"ab12");
  Regex(u"\\d");
  Trigger(u"ActionTestListAll");
  EXPECT_EQ(Result(), kMsgTestGathering);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"1\r\n2"; })) << Utf16ToUtf8(Result());
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }));
  // Automatic update runs the remembered command again after an edit.
  vanto->SetAutoUpdate(true);
  Regex(u"[a-z]");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"a\r\nb"; })) << Utf16ToUtf8(Result());
  // Without it the pane is emptied.
  vanto->SetAutoUpdate(false);
  Regex(u"b");
  EXPECT_EQ(Result(), u"");
}

TEST_F(TestCommandsTest, AnEditCompilesOnceAndReRunsTheRememberedListCommand) {
  Highlight(true);
  Subject(u"ab12");
  Regex(u"\\d");
  Trigger(u"ActionTestListAll");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"1\r\n2"; })) << Utf16ToUtf8(Result());
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }));
  vanto->SetAutoUpdate(true);
  int compiles = 0;
  vanto->OnCompileAction = [&] { ++compiles; };
  Regex(u"[a-z]");
  EXPECT_EQ(compiles, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"a\r\nb"; })) << Utf16ToUtf8(Result());
  EXPECT_EQ(compiles, 1);
  vanto->OnCompileAction = nullptr;
  vanto->SetAutoUpdate(false);
}

TEST_F(TestCommandsTest, FindAndShowForgetTheRememberedCommand) {
  Subject(u"ab12");
  Regex(u"\\d");
  for (const char16_t* command : {u"ActionTestFindFirst", u"ActionTestFindNext", u"ActionTestShowNext",
                                  u"ActionTestShowPrev"}) {
    SCOPED_TRACE(Utf16ToUtf8(command));
    Trigger(u"ActionTestListAll");
    ASSERT_TRUE(vanto->HasTestCommand());
    const bool finds = command[10] == u'F';
    Highlight(!finds);
    if (!finds) {
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return Highlighted() && Highlighted()->SearchedTo() == TSyntaxDataVantoTest::kSearchComplete; }));
    }
    Trigger(command);
    EXPECT_FALSE(vanto->HasTestCommand());
    EXPECT_EQ(CurrentTestThread(), nullptr);
  }
}

std::u16string LongSubject() {
  std::u16string s;
  for (int i = 0; i < 40000; ++i) s += u"word 12 ";
  return s;
}

TEST_F(TestCommandsTest, ASecondCommandStopsTheFirst) {
  Subject(LongSubject());
  Regex(u"\\d+");
  Trigger(u"ActionTestListAll");
  Trigger(u"ActionTestListAllDetails");
  EXPECT_EQ(Result(), kMsgTestGathering);
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result().rfind(u"匹配 1:", 0) == 0; }));
  // Nothing of the first list arrives later.
  QTest::qWait(100);
  EXPECT_EQ(Result().rfind(u"匹配 1:", 0), 0u);
}

TEST_F(TestCommandsTest, StopTestEndsAThreadWaitingInASynchronizedCall) {
  Subject(u"ab12");
  Regex(u"\\d");
  Trigger(u"ActionTestListAll");
  ASSERT_NE(CurrentTestThread(), nullptr);
  // The thread has long finished its walk and waits for the main thread,
  // which does not serve it here.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_NE(CurrentTestThread(), nullptr);
  vanto->StopTest(true);
  EXPECT_EQ(CurrentTestThread(), nullptr);
  // Replace all and split run as threads as well.
  vanto->CurrentActionRef().SetPurpose(rpReplace);
  form->EditReplace()->SetText(u"<$0>");
  Trigger(u"ActionTestReplaceAll");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"ab<1><2>"; })) << Utf16ToUtf8(Result());
}

TEST_F(TestCommandsTest, PastingAQuotedCLiteralGivesItsCharacters) {
  QGuiApplication::clipboard()->setText(QStringLiteral("\"a\\tb\""));
  Trigger(u"ActionTestPasteC");
  EXPECT_EQ(SubjectText(), u"a\tb");
  QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
  Trigger(u"ActionTestPaste");
  EXPECT_EQ(SubjectText(), u"plain");
}

void WriteFile(const QString& Name, const std::string& Bytes) {
  std::ofstream(Name.toStdString(), std::ios::binary) << Bytes;
}

std::string ReadFile(const QString& Name) {
  std::ifstream in(Name.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TestCommandsTest, OpenAndSaveTheSubjectAndTheResult) {
  QTemporaryDir dir;
  const QString opened = dir.filePath(QStringLiteral("subject.txt"));
  const QString saved = dir.filePath(QStringLiteral("saved.txt"));
  const QString result = dir.filePath(QStringLiteral("result.txt"));
  WriteFile(opened, "x1y2");
  std::vector<TDMVanto::TTestFileDialog> asked;
  vanto->OnTestFileDialog = [&](TDMVanto::TTestFileDialog Kind, const std::u16string&) {
    asked.push_back(Kind);
    switch (Kind) {
      case TDMVanto::tfdOpen:
        return opened.toStdU16String();
      case TDMVanto::tfdSave:
        return saved.toStdU16String();
      case TDMVanto::tfdSaveResult:
        return result.toStdU16String();
    }
    return std::u16string();
  };
  Trigger(u"ActionTestOpen");
  EXPECT_EQ(SubjectText(), u"x1y2");
  EXPECT_EQ(vanto->HistoryTestOpen().GetItem(0), opened.toStdU16String());
  Trigger(u"ActionTestSave");
  EXPECT_EQ(ReadFile(saved), "x1y2");
  EXPECT_EQ(vanto->HistoryTestOpen().GetItem(0), saved.toStdU16String());
  Highlight(false);
  Regex(u"\\d");
  Trigger(u"ActionTestFindFirst");
  Trigger(u"ActionTestSaveResult");
  EXPECT_FALSE(ReadFile(result).empty());
  EXPECT_EQ(vanto->HistoryTestOpen().GetItem(0), result.toStdU16String());
  // A cancelled dialog changes nothing.
  vanto->OnTestFileDialog = [](TDMVanto::TTestFileDialog, const std::u16string&) { return std::u16string(); };
  Trigger(u"ActionTestOpen");
  EXPECT_EQ(SubjectText(), u"x1y2");
  // The result becomes the subject.
  const std::u16string details = Result();
  Trigger(u"ActionTestResultSubject");
  EXPECT_EQ(SubjectText(), details);
  EXPECT_EQ(Result(), u"");
}

// A file does not replace a changed subject without the save question: Cancel
// keeps the subject, No replaces it, Yes saves it first (and a cancelled save
// keeps it). The shared box keeps its own words for the library afterwards.
TEST_F(TestCommandsTest, OpeningAFileOverAChangedSubjectAsksFirst) {
  QTemporaryDir dir;
  const QString opened = dir.filePath(QStringLiteral("subject.txt"));
  const QString saved = dir.filePath(QStringLiteral("saved.txt"));
  WriteFile(opened, "from the file");
  struct Case {
    const char* name;
    int answer;
    bool saveNamed;  // the save dialog gives a name
    const char16_t* subject;
    bool saved;  // the subject was written (in its encoding, UTF-16 LE)
  } cases[] = {
      {"cancel", mrCancel, true, u"typed", false},
      {"no", mrNo, true, u"from the file", false},
      {"yes", mrYes, true, u"from the file", true},
      {"yes, save cancelled", mrYes, false, u"typed", false},
  };
  TMessenger& box = platform->MsgCanClose;
  const std::u16string caption = box.Caption;
  const std::vector<std::u16string> lines = box.Lines;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(saved);
    Subject(u"typed");
    form->TestSubjectData().Modified = true;
    std::vector<std::u16string> questions;
    box.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
      questions.push_back(Sender->Caption + u"|" + Sender->GetLinesText());
      QMetaObject::invokeMethod(Form, [Form, answer = c.answer] { Form->done(answer); }, Qt::QueuedConnection);
    };
    vanto->OnTestFileDialog = [&](TDMVanto::TTestFileDialog Kind, const std::u16string&) {
      if (Kind == TDMVanto::tfdSave) return c.saveNamed ? saved.toStdU16String() : std::u16string();
      return opened.toStdU16String();
    };
    Trigger(u"ActionTestOpen");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], u"打开一个文件来测试正则表达式|测试对象已被修改。\r\n你想要保存它吗？");
    EXPECT_EQ(SubjectText(), c.subject);
    EXPECT_EQ(ReadFile(saved), c.saved ? std::string("t\0y\0p\0e\0d\0", 10) : std::string());
    EXPECT_EQ(box.Caption, caption);
    EXPECT_EQ(box.Lines, lines);
    // An unchanged subject is replaced without a question.
    form->TestSubjectData().Modified = false;
    Trigger(u"ActionTestOpen");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(SubjectText(), u"from the file");
  }
  box.OnShow = nullptr;
}

TEST_F(TestCommandsTest, AMissingTestFileIsRetriedOrRemoved) {
  QTemporaryDir dir;
  const QString later = dir.filePath(QStringLiteral("later.txt"));
  const QString gone = dir.filePath(QStringLiteral("gone.txt"));
  TFileHistoryMenu& history = vanto->HistoryTestOpen();
  history.Clear();
  history.AddItem(gone.toStdU16String());
  history.AddItem(later.toStdU16String());
  std::vector<std::u16string> prompts;
  platform->MsgReopen.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    prompts.push_back(Sender->GetLinesText());
    // The first time the file appears meanwhile and "重试" finds it.
    const int result = prompts.size() == 1 ? mrRetry : mrCancel;
    if (prompts.size() == 1) WriteFile(later, "found");
    QMetaObject::invokeMethod(Form, [Form, result] { Form->done(result); }, Qt::QueuedConnection);
  };
  vanto->HistoryTestOpenHistory(0);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], Format(kMsgTestFileMissing, {later.toStdU16String()}));
  EXPECT_EQ(SubjectText(), u"found");
  EXPECT_EQ(history.GetCount(), 2);
  // Anything else removes the entry.
  ASSERT_EQ(history.GetItem(1), gone.toStdU16String());
  vanto->HistoryTestOpenHistory(1);
  EXPECT_EQ(prompts.size(), 2u);
  EXPECT_EQ(history.GetCount(), 1);
  EXPECT_EQ(history.GetItem(0), later.toStdU16String());
  platform->MsgReopen.OnShow = nullptr;
}

TEST_F(TestCommandsTest, DownloadingAPage) {
  TLocalWebServer server({{"/page.html", "<html><head><meta charset=\"koi8-r\"></head><body>\xC1\xC2</body></html>"},
                          {"/empty", ""}});
  ASSERT_GT(server.Port, 0);
  TMessenger& box = platform->MsgTestURL;
  const std::vector<std::u16string> prompt = box.Lines;
  std::vector<std::vector<std::u16string>> shown;
  std::vector<std::string> answers;
  box.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown.push_back(Sender->Lines);
    const std::string answer = shown.size() <= answers.size() ? answers[shown.size() - 1] : "";
    QMetaObject::invokeMethod(
        Form,
        [Form, answer] {
          if (answer.empty()) {
            Form->done(mrCancel);
          } else {
            Form->Edit->setText(QString::fromStdString(answer));
            Form->done(mrOk);
          }
        },
        Qt::QueuedConnection);
  };
  // An address without "://" gets "http://"; the page's charset decides,
  // and the address goes first in the history.
  vanto->HistoryTestURL().AddItem(u"http://127.0.0.1:1/older.html");
  answers = {server.Address("/page.html")};
  Trigger(u"ActionTestURL");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(SubjectText().find(u"аб"), std::u16string::npos);
  ASSERT_EQ(vanto->HistoryTestURL().GetCount(), 2);
  EXPECT_EQ(vanto->HistoryTestURL().GetItem(0), u"http://" + Utf8ToUtf16(server.Address("/page.html")));
  EXPECT_EQ(vanto->HistoryTestURL().GetItem(1), u"http://127.0.0.1:1/older.html");

  // A failing address: the prompt shows the error and asks again; the next
  // download command shows the first prompt again.
  const std::u16string before = SubjectText();
  shown.clear();
  answers = {server.Address("/missing")};
  Trigger(u"ActionTestURL");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], prompt);
  const std::u16string error_head = std::u16string(kMsgTestURLError);
  ASSERT_GE(shown[1].size(), 3u);
  EXPECT_EQ(shown[1][0], error_head);
  EXPECT_EQ(shown[1][1], u"");
  EXPECT_FALSE(shown[1][2].empty());
  EXPECT_EQ(SubjectText(), before);

  // An empty page counts as a failure and asks again, once.
  shown.clear();
  answers = {server.Address("/empty")};
  const int requests = server.Requests.load();
  Trigger(u"ActionTestURL");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], prompt);
  EXPECT_EQ(shown[1], (std::vector<std::u16string>{kMsgTestURLError, u"", kMsgTestURLEmpty}));
  EXPECT_EQ(server.Requests.load(), requests + 1);
  EXPECT_EQ(SubjectText(), before);
  box.OnShow = nullptr;
}

// A request that fails without a text of its own is told apart from an
// empty page; a cancel inside the request ends the command silently.
TEST_F(TestCommandsTest, ADownloadFailingWithoutATextSaysWhatFailed) {
  TLocalWebServer server(std::map<std::string, std::string>{{"/page.html", "<html><body>page</body></html>"}});
  ASSERT_GT(server.Port, 0);
  TMessenger& box = platform->MsgTestURL;
  std::vector<std::vector<std::u16string>> shown;
  box.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown.push_back(Sender->Lines);
    const bool first = shown.size() == 1;
    QMetaObject::invokeMethod(
        Form,
        [Form, first, address = server.Address("/page.html")] {
          if (first) Form->Edit->setText(QString::fromStdString(address));
          Form->done(first ? mrOk : mrCancel);
        },
        Qt::QueuedConnection);
  };
  const std::u16string before = SubjectText();
  const std::u16string address = u"http://" + Utf8ToUtf16(server.Address("/page.html"));
  vanto->HTTP().OnWorkBegin = [](int64_t) { throw Exception(u""); };
  Trigger(u"ActionTestURL");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], (std::vector<std::u16string>{u"试图下载 web 页时出现错误︰", u"", u"HTTP 请求失败：" + address}));
  EXPECT_EQ(SubjectText(), before);

  shown.clear();
  const int requests = server.Requests.load();
  vanto->HTTP().OnWorkBegin = [](int64_t) { throw EAbort(u""); };
  Trigger(u"ActionTestURL");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(server.Requests.load(), requests + 1);
  EXPECT_EQ(SubjectText(), before);

  // The page itself still arrives once nothing stands in the way.
  shown.clear();
  vanto->HTTP().OnWorkBegin = nullptr;
  Trigger(u"ActionTestURL");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_NE(SubjectText().find(u"page"), std::u16string::npos);
  box.OnShow = nullptr;
}

TEST_F(TestCommandsTest, GroupItemsListOneGroupAndHighlightOne) {
  Subject(u"a1b2");
  Regex(u"(?<letter>[a-z])(\\d)");
  ASSERT_NE(vanto->TestPattern(), nullptr);
  const int32_t number = vanto->TestPattern()->Groups->Next->Next->Number;
  const std::u16string numbered = u" " + Utf8ToUtf16(std::to_string(number));
  EXPECT_EQ(vanto->GetListGroupItems(),
            (std::vector<std::u16string>{u"列出所有匹配的组\"letter\"", u"列出所有匹配的组" + numbered}));
  // The drop-down: five list commands, the group items between two
  // separators, then the two switches.
  form->BtnTestListAllPopup();
  QMenu* popup = form->findChild<QToolButton*>(QStringLiteral("BtnTestListAll"))->menu();
  QList<QAction*> items = popup->actions();
  ASSERT_EQ(items.size(), 11);
  EXPECT_TRUE(items[5]->isSeparator() && items[8]->isSeparator());
  EXPECT_EQ(items[7]->property("tag").toInt(), 1);
  items[7]->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"1\r\n2"; })) << Utf16ToUtf8(Result());
  // Rebuilt with the same groups, the item of the same tag keeps the re-run.
  form->BtnTestListAllPopup();
  ASSERT_EQ(popup->actions().size(), 11);
  ASSERT_TRUE(vanto->HasTestCommand());
  vanto->SetAutoUpdate(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }));
  form->TestResultView()->SetResultText(u"old", false);
  Regex(u"(?<letter>[a-z])([0-9])");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"1\r\n2"; })) << Utf16ToUtf8(Result());
  // Rebuilt after the second group is gone: the remembered command goes too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }));
  vanto->SetAutoUpdate(false);
  Regex(u"(?<letter>[a-z])\\d");
  form->BtnTestListAllPopup();
  EXPECT_EQ(popup->actions().size(), 10);
  EXPECT_FALSE(vanto->HasTestCommand());
  Regex(u"(?<letter>[a-z])(\\d)");

  int32_t current = 0;
  EXPECT_EQ(vanto->GetHighlightGroupItems(current),
            (std::vector<std::u16string>{u"突出显示组\"letter\"", u"突出显示组" + numbered}));
  EXPECT_EQ(current, -1);
  QAction item;
  item.setProperty("tag", 0);
  vanto->HighlightGroupClick(&item);
  EXPECT_EQ(vanto->TestHighlighter().HighlightGroupName, u"letter");
  vanto->GetHighlightGroupItems(current);
  EXPECT_EQ(current, 0);
  // The chosen group again switches group highlighting off.
  vanto->HighlightGroupClick(&item);
  EXPECT_EQ(vanto->TestHighlighter().HighlightGroupName, u"");
  item.setProperty("tag", 1);
  vanto->HighlightGroupClick(&item);
  EXPECT_EQ(vanto->TestHighlighter().HighlightGroupNumber, number);
  vanto->GetHighlightGroupItems(current);
  EXPECT_EQ(current, 1);
}

TEST_F(TestCommandsTest, TheDebugCommandsFollowRuleR) {
  Subject(u"ab");
  Regex(u"a");
  vanto->UpdateActions();
  // Rule R: a regex and a subject.
  for (const char16_t* name : {u"ActionTestDebug", u"ActionTestDebugNext", u"ActionTestDebugAll", u"ActionTestListAll"}) {
    QAction* action = vanto->FindAction(name);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled()) << Utf16ToUtf8(name);
  }
  Subject(u"");
  vanto->UpdateActions();
  for (const char16_t* name : {u"ActionTestDebug", u"ActionTestDebugNext", u"ActionTestDebugAll", u"ActionTestListAll"})
    EXPECT_FALSE(vanto->FindAction(name)->isEnabled()) << Utf16ToUtf8(name);
}

// Debug here on a highlighted match replays its search: "\G" holds where
// the search that found the match began, so the attempt finds the same match.
TEST_F(TestCommandsTest, DebugHereReplaysTheHighlightedMatch) {
  Subject(u"aab");
  Regex(u"\\Ga");
  Highlight(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Highlighted() && Highlighted()->MatchCount() == 2; }));
  TRegexDebugView& view = form->DebugView();
  form->EditTestSubject()->SelectOffsets(2, 2, false);  // inside the second match
  Trigger(u"ActionTestDebug");
  ASSERT_TRUE(view.Debugger);
  ASSERT_EQ(view.Debugger->Attempts.size(), 1u);
  const TDebuggerAttempt& A = view.Debugger->Attempts[0];
  EXPECT_EQ(A.Offset, 2);
  EXPECT_TRUE(A.Matched);
  EXPECT_EQ(A.MatchEnd, 4);
  EXPECT_TRUE(view.isVisible());
  // The caret on the step selects the token in the regex box and its text.
  // (Step 1: "\\G" matched; step 2: "a" matched.)
  view.DebugEditor()->CaretDown(false, false, false, false, false);
  view.DebugEditor()->CaretDown(false, false, false, false, false);
  EXPECT_EQ(form->EditRegex()->GetSelectionFrom(), 4);
  EXPECT_EQ(form->EditRegex()->GetSelectionTo(), 6);
  EXPECT_EQ(Selection(), std::make_pair(1, 2));
  // Everywhere: the two matches, then a failure at "b" and at the end.
  Trigger(u"ActionTestDebugAll");
  ASSERT_TRUE(view.Debugger);
  EXPECT_EQ(view.Debugger->Attempts.size(), 4u);
  // A change of the subject forgets the run.
  Subject(u"aa");
  EXPECT_FALSE(view.Debugger);
  // A regex that does not compile shows its error and no run.
  std::vector<std::u16string> shown;
  form->FrameGREP()->MsgSearchTextError.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown = Sender->Lines;
    QMetaObject::invokeMethod(Form, [Form] { Form->done(mrOk); }, Qt::QueuedConnection);
  };
  Regex(u"a(");
  vanto->UpdateActions();
  vanto->FindAction(u"ActionTestDebugAll")->trigger();
  EXPECT_FALSE(view.Debugger);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].empty());
  form->FrameGREP()->MsgSearchTextError.OnShow = nullptr;
}

// Debug here right after the regex changed, while the colouring still
// searches: it waits for the matches and replays the one at the caret.
TEST_F(TestCommandsTest, DebugHereWaitsForTheColouring) {
  const int32_t n = 100000;
  Subject(std::u16string(size_t(n), u'a'));
  Highlight(true);
  Regex(u"\\Ga");
  // The subject's first lines are coloured with a brief wait, as a paint
  // does: the colouring goes on in the background.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->EditTestSubject()->GetSyntaxParser() != nullptr; }));
  auto* colouring = dynamic_cast<TKVEditorSyntax*>(form->EditTestSubject()->Editor);
  ASSERT_NE(colouring, nullptr);
  colouring->ColorRange(0, 2, true, avMain);
  form->EditTestSubject()->SelectOffsets(2 * (n - 2), 2 * (n - 2), false);
  Trigger(u"ActionTestDebug");
  EXPECT_EQ(Highlighted()->SearchedTo(), TSyntaxDataVantoTest::kSearchComplete);
  TRegexDebugView& view = form->DebugView();
  ASSERT_TRUE(view.Debugger);
  ASSERT_EQ(view.Debugger->Attempts.size(), 1u);
  // Replayed from the search that found it, "\G" holds at the caret.
  EXPECT_TRUE(view.Debugger->Attempts[0].Matched);
  EXPECT_EQ(view.Debugger->Attempts[0].Offset, 2 * (n - 2));
}

TColor SchemeBack(const TSyntaxColors& Scheme, int32_t Entry) { return Scheme.GetColors(Entry)->BGColor; }

TEST_F(TestCommandsTest, TheSchemeColoursReachTheSubjectAndTheResultPane) {
  const TSyntaxColors& scheme = form->Prefs().GetHighlightColors();
  ASSERT_NE(dynamic_cast<const TSyntaxColorsVantorique*>(&scheme), nullptr);
  // Entries 2 and 4: matches; 3 and 5: groups; 10: status messages.
  const TColor match = SchemeBack(scheme, 2), alt_match = SchemeBack(scheme, 4);
  const TColor group = SchemeBack(scheme, 3), alt_group = SchemeBack(scheme, 5), failed = SchemeBack(scheme, 10);
  form->Panel(TFormVantorique::pTest)->raise();
  Highlight(true);
  Subject(u"ab 12 cd 34 ef 56");
  Regex(u"(\\d)\\d");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Highlighted() && Highlighted()->SearchedTo() == TSyntaxDataVantoTest::kSearchComplete; }));
  TKVFileEditorControl& subject = *form->EditTestSubject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(subject, match) > 0 && PixelsOf(subject, alt_match) > 0; }));
  EXPECT_EQ(PixelsOf(subject, group), 0);
  // Group 1 highlighted inside each match, in the alternating group colours.
  vanto->TestHighlighter().HighlightGroupNumber = 1;
  subject.RestartSyntax(-2);
  subject.viewport()->update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(subject, group) > 0 && PixelsOf(subject, alt_group) > 0; }));
  EXPECT_GT(PixelsOf(subject, match), 0);
  Grab(*form->Panel(TFormVantorique::pTest), "test_panel_highlighted");

  // A list with details: the matches and groups of the result in the same colours.
  Trigger(u"ActionTestListAllDetails");
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr && Result().rfind(u"匹配 1:", 0) == 0; }));
  TRegexTestResultEditor& result = *form->TestResultView();
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(result, match) > 0 && PixelsOf(result, alt_match) > 0; }));
  EXPECT_EQ(PixelsOf(result, failed), 0);
  Grab(*form->Panel(TFormVantorique::pTest), "test_panel_list_details");
  // The details of the second match: the alternate pair, its group included.
  subject.SetCaretOffset(12);
  Trigger(u"ActionTestShowNext");
  ASSERT_EQ(Result().rfind(u"匹配 2 / 3", 0), 0u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(result, alt_match) > 0 && PixelsOf(result, alt_group) > 0; }));
  EXPECT_EQ(PixelsOf(result, match), 0);
  Trigger(u"ActionTestShowNext");
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(result, match) > 0 && PixelsOf(result, group) > 0; }));
  Grab(*form->Panel(TFormVantorique::pTest), "test_panel_show_next");

  // A regex that does not compile: its message in the failed-match colours.
  Regex(u"(");
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(result, failed) > 0; }));
  EXPECT_EQ(PixelsOf(result, match), 0);
}

TEST_F(TestCommandsTest, TheWhiteOnBlackSchemeKeepsTheMatchColours) {
  form->Prefs().HighlightColorsPreset = 1;
  form->ApplySettings();
  const TSyntaxColors& scheme = form->Prefs().GetHighlightColors();
  ASSERT_NE(dynamic_cast<const TSyntaxColorsVantoriqueWOB*>(&scheme), nullptr);
  form->Panel(TFormVantorique::pTest)->raise();
  Highlight(false);
  Subject(u"ab12");
  Regex(u"(\\d)(x)?");
  Trigger(u"ActionTestFindFirst");
  ASSERT_EQ(Result(), kGolden);
  TRegexTestResultEditor& result = *form->TestResultView();
  // Plain result text is white on black, the match keeps its background.
  ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(result, 0x000000) > PixelsOf(result, 0xFFFFFF); }));
  EXPECT_GT(PixelsOf(result, 0xFFFFFF), 0);
  EXPECT_GT(PixelsOf(result, SchemeBack(scheme, 2)), 0);
  EXPECT_GT(PixelsOf(result, SchemeBack(scheme, 3)), 0);
  Grab(*form->Panel(TFormVantorique::pTest), "test_panel_white_on_black");
  form->Prefs().HighlightColorsPreset = 0;
  form->ApplySettings();
  EXPECT_EQ(PixelsOf(result, 0x000000) > PixelsOf(result, 0xFFFFFF), false);
}

TEST(VantoriquePrefsColors, TheHighlightPresetAndTheCustomSchemeAreKept) {
  TVantoriquePrefs prefs;
  prefs.SetDefaults();
  EXPECT_EQ(dynamic_cast<const TSyntaxColorsVantoriqueWOB*>(&prefs.GetHighlightColors()), nullptr);
  prefs.HighlightColorsPreset = 1;
  EXPECT_NE(dynamic_cast<const TSyntaxColorsVantoriqueWOB*>(&prefs.GetHighlightColors()), nullptr);
  // Any other number: the custom scheme of this settings object.
  prefs.HighlightColorsPreset = 7;
  prefs.CustomHighlightColors().GetColors(2)->BGColor = 0x00123456;
  EXPECT_EQ(&prefs.GetHighlightColors(), &prefs.CustomHighlightColors());
  prefs.Save();
  TMemoryStream stream;
  TStreamIniFile ini(stream);
  ini.SetText(prefs.IniFile().GetText());
  TVantoriquePrefs again;
  again.SetDefaults();
  again.LoadFromIniFile(ini);
  EXPECT_EQ(again.HighlightColorsPreset, 7);
  EXPECT_EQ(again.GetHighlightColors().GetColors(2)->BGColor, TColor(0x00123456));
  EXPECT_EQ(again.GetHighlightColors().GetColors(4)->BGColor, TColor(0x00FFC080));
}

}  // namespace
}  // namespace vtq
