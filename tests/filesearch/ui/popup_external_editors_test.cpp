// The external editors' drop-down: its items, and the commands that open
// files in the text editor (a fake editor server records the messages, a
// fake executable its arguments).
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <mutex>

#include "data/vanto_action.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/grep_host.h"
#include "filesearch/ui/history_combo_box.h"
#include "filesearch/ui/popup_external_editors.h"
#include "filesearch/ui/vanto_grep_action.h"
#include "platform/files.h"
#include "regex/file_mask_compiler.h"
#include "settings/file_actions.h"
#include "tests/support/qt_application.h"

namespace vtq {
namespace {

// Fills the drop-down for a file or for search results, checks its captions and codes, then runs
// its commands against fakes. TFakeEditor answers on a local socket from its own thread and keeps
// what it receives under a mutex, while TPopupHost counts the dialogs that would be shown. The
// fixture redirects the environment so that each test decides which editor can be found. A test
// fills the menu first, since RunCommand acts on the file or results given by the last fill.
std::u16string U(const QString& S) { return S.toStdU16String(); }

class TPopupHost : public IGREPHost {
 public:
  // The flavor is set at once because EditingEveryMatchedFile fills in only the Regex before it
  // runs the preview with this action.
  TPopupHost() : Action(std::make_unique<TVantoAction>()) { Action->SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522")); }
  std::unique_ptr<TVantoAction> Action;
  bool Portable = false;
  std::u16string Folder;
  // PagruneAds counts the information dialogs shown when no editor can be reached or started, so 0
  // means the command got through.
  int PagruneAds = 0, TestPanelShown = 0;
  const TVantoAction* CurrentAction() override { return Action.get(); }
  // The host owns the action, and taking a new one destroys the old. A pointer obtained from
  // CurrentAction earlier is no longer valid after this call.
  void AddToHistory(std::unique_ptr<TVantoAction> A) override { Action = std::move(A); }
  TKVFileEditorControl* SubjectEditor() override { return nullptr; }
  void ShowGREPPanel() override {}
  void ShowTestPanel() override { ++TestPanelShown; }
  void ShowBrontavelAd() override {}
  void ShowPagruneProAd() override { ++PagruneAds; }
  std::u16string ProgramFolder() override { return Folder; }
  bool PortableMode() override { return Portable; }
  std::vector<std::u16string> Errors;
  void ShowError(const std::u16string& Message) override { Errors.push_back(Message); }
  std::u16string CommandLineGREPFile() override { return {}; }
  bool PreserveGREP() override { return true; }
  bool ShowBackupFiles() override { return false; }
};

// A text editor listening on its socket in a thread of its own, recording
// every record it receives.
class TFakeEditor : public QThread {
 public:
  explicit TFakeEditor(QString Path) : path_(std::move(Path)) {}
  // Ends the event loop and waits for run() to return, because run() uses this object's members
  // and a QThread must not be destroyed while it is still running.
  ~TFakeEditor() override {
    quit();
    wait();
  }
  struct TRecord {
    uint64_t Code;
    QByteArray Bytes;
  };
  std::vector<TRecord> Records() {
    // Returns a copy made under the lock, as the server thread may append a record at any moment.
    // A caller that wants later records has to ask again.
    std::lock_guard<std::mutex> g(lock_);
    return records_;
  }
  void Start() {
    start();
    // Returns once the socket accepts connections, so a client cannot come too early. If listen()
    // fails, run() leaves without setting the flag and this wait runs out after five seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening_.load(); }, 5000));
  }
  // The texts of the open and select records, UTF-16LE without the zero.
  static QString Text(const QByteArray& Bytes) {
    QString text;
    // Joins two bytes at a time, low byte first, and stops at the zero unit. The bound i + 1
    // leaves out an odd last byte.
    for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) {
      const char16_t c = char16_t(uint8_t(Bytes[i]) | uint8_t(Bytes[i + 1]) << 8);
      if (c == 0) break;
      text += QChar(c);
    }
    return text;
  }

 protected:
  void run() override {
    // The server is created inside run() so that it belongs to this thread and its signals are
    // delivered by exec() below.
    QLocalServer server;
    // A socket file left behind under this path would make listen() fail, so it is removed first.
    QLocalServer::removeServer(path_);
    if (!server.listen(path_)) return;
    QObject::connect(&server, &QLocalServer::newConnection, [this, &server] {
      while (QLocalSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
          // A record starts with 12 bytes: an 8-byte code and a 4-byte payload length. With fewer
          // on hand the handler returns and is called again when more arrive.
          if (socket->bytesAvailable() < 12) return;
          // Peeking leaves the header in the buffer, so if the payload is still incomplete below,
          // the next call can start over from the same byte.
          const QByteArray head = socket->peek(12);
          uint64_t code = 0;
          // Numbers arrive low byte first, so the loop runs from the highest byte down. Code 1031
          // comes as 07 04 followed by six zeros: 4 * 256 + 7.
          for (int i = 7; i >= 0; --i) code = code << 8 | uint8_t(head[i]);
          uint32_t count = 0;
          for (int i = 11; i >= 8; --i) count = count << 8 | uint8_t(head[i]);
          if (socket->bytesAvailable() < 12 + qint64(count)) return;
          socket->read(12);
          const QByteArray bytes = socket->read(count);
          {
            std::lock_guard<std::mutex> g(lock_);
            // Stored before the answer is sent, so a client that waits for its answer can rely on
            // the record being in the list by then.
            records_.push_back({code, bytes});
          }
          const uint64_t answer = code == 1031 ? 7 : code == 0xFFFFFFFF ? 0 : 1;
          char out[8];
          for (int i = 0; i < 8; ++i) out[i] = char(answer >> (8 * i));
          socket->write(out, 8);
          socket->flush();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    listening_ = true;
    exec();
  }

 private:
  QString path_;
  std::mutex lock_;
  std::vector<TRecord> records_;
  // Atomic because the server thread sets it while the test's thread polls it in Start().
  std::atomic<bool> listening_{false};
};

class PopupExternalEditorsTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    ASSERT_TRUE(runtime.isValid());
    saved_runtime = qgetenv("XDG_RUNTIME_DIR");
    saved_path = qgetenv("PATH");
    // With a fresh runtime folder and an empty PATH, an editor that happens to run or be installed
    // on this machine cannot be reached through either, and the results depend on the test alone.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("PATH", QByteArray());
    popup.Host = &host;
    popup.WaitTries = 3;
    // Looks the extension up, dot included, in the actions map, and gives null when there is no
    // entry. The test changes the map and fills the menu again to see the effect.
    popup.FileActions = [this](const std::u16string& Extension) -> const TFileAction* {
      const auto it = actions.find(Extension);
      return it == actions.end() ? nullptr : &it->second;
    };
    file = selection.FindNode(u"/data/notes.txt", false, false, true, false, false);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->IsSearchItem());
  }
  // The environment belongs to the whole process, so both variables are put back for the tests
  // that run later.
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", saved_runtime);
    qputenv("PATH", saved_path);
  }
  // Captions and codes of the items; "-" for a separator.
  std::vector<std::pair<QString, int32_t>> Items() {
    std::vector<std::pair<QString, int32_t>> items;
    for (QAction* a : popup.actions())
      items.emplace_back(a->isSeparator() ? QStringLiteral("-") : a->text(), TPopupExternalEditors::CodeOf(a));
    return items;
  }

  QTemporaryDir runtime;
  QByteArray saved_runtime, saved_path;
  TPopupHost host;
  TPopupExternalEditors popup;
  std::map<std::u16string, TFileAction> actions;
  TBrontavelFileSelection selection{true};
  TFSFolder* file = nullptr;
};

TEST_F(PopupExternalEditorsTest, ItemsForAFile) {
  using TItems = std::vector<std::pair<QString, int32_t>>;
  // The part that follows the first group in each menu for this file. Its leading separator
  // belongs there only when a first group exists, which is why the case without a program compares
  // from the second entry on.
  const TItems tail = {{"-", 0},
                       {"与 Pagrune 编辑 notes.txt", -2},
                       {"-", 0},
                       {"浏览文件夹 data", -7},
                       {"-", 0},
                       {"在 Vantorique 中编辑 notes.txt", -1}};
  // No program for the type.
  popup.FillForFile(file, 3, 7, nullptr);
  EXPECT_EQ(Items(), TItems(tail.begin() + 1, tail.end()));
  EXPECT_EQ(popup.FilePath, u"/data/notes.txt");
  EXPECT_EQ(popup.FolderPath, u"/data");
  // An open program: -5 begins the first group.
  actions[u".txt"] = TFileAction{u"/usr/bin/gedit", u"", true, false, -1, -1};
  popup.FillForFile(file, 3, 7, nullptr);
  TItems want = {{"打开 notes.txt 与 gedit", -5}};
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(Items(), want);
  EXPECT_EQ(popup.actions()[0]->statusTip(),
            QStringLiteral("打开文件 notes.txt 与 gedit 是默认应用程序打开这种文件在您的计算机上。"));
  // Only an edit program: -6 begins the first group.
  actions[u".txt"] = TFileAction{u"", u"/opt/ed/kate", false, true, -1, -1};
  popup.FillForFile(file, 3, 7, nullptr);
  want = {{"编辑 notes.txt 与 kate", -6}};
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(Items(), want);
  // Both: -6 follows -5 in the same group.
  actions[u".txt"] = TFileAction{u"/usr/bin/gedit", u"/opt/ed/kate", true, true, -1, -1};
  popup.FillForFile(file, 3, 7, nullptr);
  EXPECT_EQ(Items()[1], std::make_pair(QStringLiteral("编辑 notes.txt 与 kate"), int32_t(-6)));

  // Results with matched files and targets add -3 and -4 after -2.
  TBrontavelResults results;
  results.FileWithResultsCount = 1;
  popup.FillForFile(file, 0, 0, &results);
  // Both programs are still set, so the order is -5, -6, a separator, -2 and then -3 at index 4. A
  // separator follows directly: with only matched files counted, -4 does not appear.
  EXPECT_EQ(Items()[4], std::make_pair(QStringLiteral("编辑与 Pagrune 匹配的文件"), int32_t(-3)));
  EXPECT_EQ(Items()[5].first, QStringLiteral("-"));
  // The caret not on a file.
  popup.FillForResults(&results);
  EXPECT_EQ(Items(), (TItems{{"编辑与 Pagrune 匹配的文件", -3}}));
  // The earlier fills had set a file, so filling for results must also clear it.
  EXPECT_EQ(popup.FileNode, nullptr);
  results.FileWithResultsCount = 0;
  // A result set without matched files and no result set at all must give the same menu: one
  // disabled entry, with Results null even though a valid pointer was passed. The cast gives both
  // list entries one type, which the loop needs.
  for (TBrontavelResults* r : {&results, static_cast<TBrontavelResults*>(nullptr)}) {
    popup.FillForResults(r);
    ASSERT_EQ(popup.actions().size(), 1);
    EXPECT_EQ(popup.actions()[0]->text(), QStringLiteral("没有要编辑的文件"));
    EXPECT_FALSE(popup.actions()[0]->isEnabled());
    EXPECT_EQ(popup.Results, nullptr);
  }
}

TEST_F(PopupExternalEditorsTest, ARunningEditorGetsTheFileAndTheSpan) {
  TFakeEditor editor(TPopupExternalEditors::EditorSocketPath(QStringLiteral("TFormPagrunePro7")));
  editor.Start();
  popup.FillForFile(file, 3, 7, nullptr);
  popup.RunCommand(kEditInPagruneCode);
  auto records = editor.Records();
  // One command makes four records in a fixed order: 1031, 0xFFFFFFFF with no payload, code 0 with
  // the path, and code 1 with the span.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Code, 1031u);
  EXPECT_EQ(records[1].Code, 0xFFFFFFFFu);
  EXPECT_EQ(records[1].Bytes.size(), 0);
  EXPECT_EQ(records[2].Code, 0u);
  EXPECT_EQ(TFakeEditor::Text(records[2].Bytes), QStringLiteral("/data/notes.txt"));
  // The path has 15 characters and a closing zero, each two bytes, so 32 bytes in all.
  EXPECT_EQ(records[2].Bytes.size(), (15 + 1) * 2);
  EXPECT_EQ(records[3].Code, 1u);
  EXPECT_EQ(TFakeEditor::Text(records[3].Bytes), QStringLiteral("/s3-7"));
  // A span ending at 0: no select message.
  popup.FillForFile(file, 0, 0, nullptr);
  popup.RunCommand(kEditInPagruneCode);
  records = editor.Records();
  // The list carries on from the first run: its four records plus three new ones, so index 6 is
  // the last message sent and it is the path.
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[6].Code, 0u);
  EXPECT_EQ(host.PagruneAds, 0);
}

TEST_F(PopupExternalEditorsTest, WithoutARunningEditorTheEditorIsStarted) {
  // Nothing anywhere: the information dialog.
  popup.FillForFile(file, 3, 7, nullptr);
  EXPECT_FALSE(popup.OpenInPagrune(u"/data/notes.txt", 3, 7, true));
  EXPECT_EQ(host.PagruneAds, 1);
  // The Pro edition in the folder above the program's, the Lite edition
  // beside it: the Pro edition starts, with the path and the span as two
  // arguments.
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("bin")));
  QDir().mkpath(dir.filePath(QStringLiteral("PagrunePro7")));
  host.Portable = true;
  host.Folder = U(dir.filePath(QStringLiteral("bin/")));
  // Writes a shell script that puts each of its arguments, followed by a line "--", into a file
  // named after itself with ".args" added. It needs the execute permission to be started, and it
  // uses only shell built-ins, so the empty PATH does not matter.
  const auto fake = [&](const QString& Path) {
    WriteFileReplacing(U(Path), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$0.args\"\n");
    QFile::setPermissions(Path, QFile::permissions(Path) | QFileDevice::ExeOwner);
  };
  const QString pro = dir.filePath(QStringLiteral("PagrunePro7/PagrunePro7"));
  fake(pro);
  fake(dir.filePath(QStringLiteral("bin/PagruneLite7")));
  EXPECT_EQ(popup.FindPagrune(), U(pro));
  // The space and the quotes would split or change the name if the command line were put together
  // without care; it has to arrive as a single argument.
  const std::u16string odd = u"/data/say \"hi\".txt";
  EXPECT_TRUE(popup.OpenInPagrune(odd, 3, 7, true));
  const QString args = pro + QStringLiteral(".args");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(args).size() > 0; }, 10000));
  // The wait above ends as soon as the file has some content. The script may still be writing its
  // second argument, so it gets a little longer.
  QTest::qWait(200);
  QFile f(args);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The script ends each argument with the separator, which leaves an empty piece at the end;
  // SkipEmptyParts drops it.
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QStringLiteral("\n--\n"), Qt::SkipEmptyParts),
            QStringList({QString::fromStdU16String(odd), "/s3-7"}));
  EXPECT_EQ(host.PagruneAds, 1);
}

TEST_F(PopupExternalEditorsTest, EditingEveryMatchedFile) {
  QTemporaryDir dir;
  // The files are created out of name order and one of them has no match, so the list checked at
  // the end shows both the sorting and the leaving out.
  WriteFileReplacing(U(dir.filePath(QStringLiteral("b.txt"))), "xx apple\n");
  WriteFileReplacing(U(dir.filePath(QStringLiteral("a.txt"))), "apple\n");
  WriteFileReplacing(U(dir.filePath(QStringLiteral("c.txt"))), "pear\n");
  TFrameGREP panel;
  panel.SetHost(&host);
  host.Action->Regex = u"apple";
  panel.ComboGREPFolders->SetText(U(dir.path()));
  panel.ComboGREPMasks->SetText(u"*.txt");
  // Triggering a disabled QAction does nothing, so the panel brings its actions up to date after
  // the fields are filled and before the preview is triggered.
  panel.UpdateActions();
  panel.ActionPreview->trigger();
  TBrontavelCore* engine = GREPEngineIfMade();
  ASSERT_NE(engine, nullptr);
  // Until the panel has handled the end of the run, its results are the engine's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running && panel.Results() && !engine->Results; }, 20000));
  // Only the Lite edition listens this time, so the command has to go on to it after finding no
  // Pro edition.
  TFakeEditor editor(TPopupExternalEditors::EditorSocketPath(QStringLiteral("TFormPagruneLite7")));
  editor.Start();
  popup.FillForResults(panel.Results());
  ASSERT_EQ(popup.actions().size(), 1);
  popup.RunCommand(TPopupExternalEditors::CodeOf(popup.actions()[0]));
  QStringList opened;
  for (const auto& r : editor.Records())
    if (r.Code == 0 || r.Code == 1) opened << TFakeEditor::Text(r.Bytes);
  // Each file gives its path and then the span of its match. In "xx apple" the match starts at 3
  // and has five letters, hence /s3-8; the same word at the start of a.txt gives /s0-5.
  EXPECT_EQ(opened, QStringList({dir.filePath(QStringLiteral("a.txt")), "/s0-5", dir.filePath(QStringLiteral("b.txt")),
                                 "/s3-8"}));
  // Without any editor the walk stops at the first file, after one dialog.
  editor.quit();
  // The server must be gone before the next command, or that command could still connect to it.
  editor.wait();
  popup.RunCommand(kEditMatchedCode);
  EXPECT_EQ(host.PagruneAds, 1);
}

}  // namespace
}  // namespace vtq
