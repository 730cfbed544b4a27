// The Test panel's commands over tables of cases: every paste-as-string
// command, every thread command's listing, the enabled state of each
// command, and the download prompt's proxy button and typed address; the
// two history menus' maintenance and open handlers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <map>

#include "app/dm_vanto.h"
#include "app/program.h"
#include "shell/history_menus.h"
#include "shell/dm_platform.h"
#include "editor/controls/editor_control_qt.h"
#include "forum/ui/form_proxy_settings.h"
#include "panels/test_result_pane_qt.h"
#include "panels/test_threads.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/tsv.h"

namespace vtq {
namespace {

// The escapes of the data files: \t, \n, \r, \f and \\.
std::u16string Unescape(const std::string& Cell) {
  std::string out;
  for (size_t i = 0; i < Cell.size(); ++i) {
    if (Cell[i] != '\\' || i + 1 == Cell.size()) {
      out += Cell[i];
      continue;
    }
    switch (Cell[++i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      default: out += Cell[i]; break;
    }
  }
  return Utf8ToUtf16(out);
}

std::string Escape(const std::u16string& Text) {
  std::string out;
  for (char c : Utf16ToUtf8(Text)) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\f': out += "\\f"; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  return out;
}

const std::map<std::string, TRegexPurpose> kPurposes = {{"match", rpMatch}, {"replace", rpReplace}, {"split", rpSplit}};
const std::map<std::string, TTestScope> kScopes = {{"file", tsFile}, {"page", tsPage}, {"line", tsLine}};

std::string SourcePath(const std::string& Relative) { return std::string(VTQ_SOURCE_DIR) + "/" + Relative; }

// Closes the next modal dialog of type T once it is shown, with Answer.
template <typename T>
void AnswerNextDialog(std::function<void(T&)> Answer) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, Answer] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    Answer(*dialog);
  });
  poll->start();
}

class TestCommandTablesTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    vanto().SetAutoUpdate(false);
    vanto().SetAutoLineBreaks(false);
    vanto().SetTestScope(tsFile);
    vanto().CurrentActionRef().SetFlavor(TVantoFlavor::FindBuiltIn(u"java8"));
  }
  void TearDown() override { vanto().StopTest(false); }

  std::u16string Subject() { return form().TestSubjectData().GetAllText(); }
  std::u16string Result() {
    TKVEditorFile* data = form().TestResultView()->Data();
    return data ? data->GetAllText() : std::u16string();
  }
  void Trigger(const std::u16string& Name) {
    vanto().UpdateActions();
    QAction* action = vanto().FindAction(Name);
    ASSERT_NE(action, nullptr) << Utf16ToUtf8(Name);
    ASSERT_TRUE(action->isEnabled()) << Utf16ToUtf8(Name);
    action->trigger();
  }
  void Highlight(bool On) {
    if (vanto().Highlight() != On) vanto().FindAction(u"ActionTestHighlight")->trigger();
    ASSERT_EQ(vanto().Highlight(), On);
  }
};

// --- Pasting a string literal ---

TEST_F(TestCommandTablesTest, EveryPasteCommandReadsItsStyleOfLiteral) {
  const auto rows = test::ReadTsv("tests/app/data/paste_styles.tsv");
  ASSERT_GE(rows.size(), 17u);
  std::string golden;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    form().TestSubjectData().SetText(u"old subject");
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(Unescape(row[1])));
    // Scala's command is not shown (a hidden action is not enabled in Qt):
    // it still reads its literal when it runs.
    if (row[0] == "ActionTestPasteScala")
      vanto().FindAction(u"ActionTestPasteScala")->trigger();
    else
      Trigger(Utf8ToUtf16(row[0]));
    golden += row[0] + "\t" + row[1] + "\t" + Escape(Subject()) + "\n";
  }
  test::ExpectGoldenFile(SourcePath("tests/app/data/paste_styles_golden.tsv"), golden);
}

// --- The thread commands ---

TEST_F(TestCommandTablesTest, EveryThreadCommandLeavesItsListing) {
  const auto rows = test::ReadTsv("tests/app/data/thread_commands.tsv");
  ASSERT_EQ(rows.size(), 8u);
  std::string golden;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 7u);
    SCOPED_TRACE(row[0]);
    form().BtnRegexPurposeClick(kPurposes.at(row[2]));
    vanto().SetTestScope(kScopes.at(row[3]));
    form().TestSubjectData().SetText(Unescape(row[6]));
    form().EditReplace()->SetText(row[5] == "-" ? u"" : Unescape(row[5]));
    form().EditRegex()->SetText(Unescape(row[4]));
    Trigger(Utf8ToUtf16(row[1]));
    // The gathering message first, then what the thread hands over.
    EXPECT_EQ(Result(), u"聚会在测试对象的所有正则表达式匹配项的列表...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Result() != u"聚会在测试对象的所有正则表达式匹配项的列表..."; }));
    golden += test::GoldenLines(row[0], Utf16ToUtf8(Result()));
    // The command is remembered for the automatic re-run.
    EXPECT_TRUE(vanto().HasTestCommand());
  }
  test::ExpectGoldenFile(SourcePath("tests/app/data/thread_commands_golden.tsv"), golden);
}

// --- The command buttons of the purposes ---

// Each purpose shows its own command button on the Test tool bar, also after
// the bar is laid out again, and that button runs its command.
TEST_F(TestCommandTablesTest, EachPurposeShowsItsCommandButton) {
  struct TCase {
    TRegexPurpose Purpose;
    bool ListAll, ReplaceAll, Split;
  } const cases[] = {
      {rpMatch, true, false, false},
      {rpReplace, false, true, false},
      {rpSplit, false, false, true},
  };
  form().ShowPanel(TFormVantorique::pTest);
  form().TestSubjectData().SetText(u"a,b");
  form().EditRegex()->SetText(u",");
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Purpose));
    form().BtnRegexPurposeClick(c.Purpose);
    form().resize(1100, 700);
    QTest::qWait(20);
    form().resize(1000, 700);
    QTest::qWait(20);
    vanto().UpdateActions();
    const std::pair<const char*, bool> buttons[] = {
        {"BtnTestListAll", c.ListAll}, {"BtnTestReplaceAll", c.ReplaceAll}, {"BtnTestSplit", c.Split}};
    for (const auto& [name, shown] : buttons) {
      auto* button = form().findChild<QToolButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->isVisible(), shown) << name;
      if (shown) {
        EXPECT_TRUE(button->isEnabled()) << name;
      }
    }
  }
  // The Split button splits.
  QTest::mouseClick(form().findChild<QToolButton*>(QStringLiteral("BtnTestSplit")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"a\fb"; })) << Utf16ToUtf8(Result());
  Grab(*form().Panel(TFormVantorique::pTest), "test_split_button");
}

// --- Enabled states ---

TEST_F(TestCommandTablesTest, EachCommandIsEnabledByItsRule) {
  const auto rows = test::ReadTsv("tests/app/data/test_action_states.tsv");
  ASSERT_GE(rows.size(), 2u);
  const std::vector<std::string>& header = rows[0];
  ASSERT_GT(header.size(), 6u);
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), header.size());
    SCOPED_TRACE("row " + std::to_string(r + 1));
    form().BtnRegexPurposeClick(kPurposes.at(row[5]));
    vanto().SetTestScope(kScopes.at(row[4]));
    Highlight(row[3] == "1");
    form().TestSubjectData().SetText(row[1] == "1" ? u"a1b2" : u"");
    form().EditRegex()->SetText(row[0] == "1" ? u"\\d" : u"");
    form().TestResultView()->SetResultText(row[2] == "1" ? u"result" : u"", false);
    vanto().UpdateActions();
    for (size_t c = 6; c < header.size(); ++c) {
      QAction* action = vanto().FindAction(Utf8ToUtf16(header[c]));
      ASSERT_NE(action, nullptr) << header[c];
      EXPECT_EQ(action->isEnabled(), row[c] == "1") << header[c];
    }
  }
}

// --- The download prompt ---

TEST_F(TestCommandTablesTest, TheProxyButtonAsksForTheProxyAndThenForTheAddressAgain) {
  TMessenger& box = program.DMPlatform->MsgTestURL;
  std::vector<QString> offered;
  std::vector<int> answers;
  box.OnShow = [&](TMessenger*, TMessengerForm* Form) {
    offered.push_back(Form->Edit->text());
    const int answer = offered.size() <= answers.size() ? answers[offered.size() - 1] : mrCancel;
    QMetaObject::invokeMethod(Form, [Form, answer] {
      if (answer == mrOk) Form->Edit->setText(QStringLiteral("   "));
      Form->done(answer);
    }, Qt::QueuedConnection);
  };
  // The proxy button, the dialog confirmed: the prompt comes again; a blank
  // address ends the command without a request.
  int proxy_dialogs = 0;
  answers = {mrIgnore, mrOk};
  AnswerNextDialog<TFormProxySettings>([&](TFormProxySettings& Dialog) {
    ++proxy_dialogs;
    Dialog.accept();
  });
  const std::u16string before = Subject();
  Trigger(u"ActionTestURL");
  EXPECT_EQ(proxy_dialogs, 1);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(Subject(), before);
  // The dialog cancelled: the command ends there.
  offered.clear();
  answers = {mrIgnore};
  AnswerNextDialog<TFormProxySettings>([&](TFormProxySettings& Dialog) {
    ++proxy_dialogs;
    Dialog.reject();
  });
  Trigger(u"ActionTestURL");
  EXPECT_EQ(proxy_dialogs, 2);
  EXPECT_EQ(offered.size(), 1u);
  box.OnShow = nullptr;
}

TEST_F(TestCommandTablesTest, TheTypedAddressIsOfferedAgain) {
  TMessenger& box = program.DMPlatform->MsgTestURL;
  std::vector<QString> offered;
  int shown = 0;
  box.OnShow = [&](TMessenger*, TMessengerForm* Form) {
    offered.push_back(Form->Edit->text());
    const bool first = ++shown == 1;
    QMetaObject::invokeMethod(Form, [Form, first] {
      // Port 9 on the loopback: nothing listens, the request fails at once.
      if (first) Form->Edit->setText(QStringLiteral("127.0.0.1:9/x"));
      Form->done(first ? mrOk : mrCancel);
    }, Qt::QueuedConnection);
  };
  Trigger(u"ActionTestURL");
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], QStringLiteral("127.0.0.1:9/x"));
  offered.clear();
  shown = 1;
  Trigger(u"ActionTestURL");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], QStringLiteral("127.0.0.1:9/x"));
  box.OnShow = nullptr;
}

// --- The file dialogs ---

std::string ReadFile(const QString& Name) {
  std::ifstream in(Name.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name typed without extension gets ".txt" in the dialog, so the question
// before overwriting is about the file that would be written: No keeps it
// and the dialog open, Yes writes it.
TEST_F(TestCommandTablesTest, SavingUnderATypedNameAsksBeforeOverwritingItsTxtFile) {
  QTemporaryDir dir;
  const QString notes = dir.filePath(QStringLiteral("notes.txt"));
  std::ofstream(notes.toStdString(), std::ios::binary) << "keep me";
  form().TestSubjectData().SetText(u"new text");
  form().TestSubjectData().FileName = dir.filePath(QStringLiteral("subject.txt")).toStdU16String();
  vanto().OnTestFileDialog = nullptr;
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
    QString title, asked;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& Dialog) {
      title = Dialog.windowTitle();
      EXPECT_EQ(Dialog.directory().absolutePath(), QDir(dir.path()).absolutePath());
      auto* name = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QStringLiteral("notes"));
      AnswerNextDialog<QMessageBox>([&, answer](QMessageBox& Box) {
        asked = Box.text();
        Box.button(answer)->click();
        // After No the file dialog is still there: it is cancelled.
        if (answer == QMessageBox::No)
          QTimer::singleShot(50, &Dialog, [&Dialog] { Dialog.reject(); });
      });
      QTest::keyClick(name, Qt::Key_Return);
    });
    Trigger(u"ActionTestSave");
    EXPECT_EQ(title, QStringLiteral("将测试对象保存到一个文本文件中"));
    EXPECT_TRUE(asked.contains(QStringLiteral("notes.txt"))) << asked.toStdString();
    // The subject is written in its own encoding (UTF-16 here).
    const std::string written = ReadFile(notes);
    if (answer == QMessageBox::Yes)
      EXPECT_EQ(written.find(std::string("n\0e\0w\0", 6)), 0u);
    else
      EXPECT_EQ(written, "keep me");
  }
  EXPECT_EQ(vanto().HistoryTestOpen().GetItem(0), notes.toStdU16String());
}

// --- The history menus of the Test panel ---


TEST_F(TestCommandTablesTest, AWebHistoryEntryIsDownloadedAgain) {
  THistoryMenu& urls = vanto().HistoryTestURL();
  urls.Clear();
  urls.AddItem(u"http://127.0.0.1:9/gone");
  TMessenger& box = program.DMPlatform->MsgTestURL;
  std::vector<std::u16string> shown;
  box.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown.push_back(Sender->GetLinesText());
    QMetaObject::invokeMethod(Form, [Form] { Form->done(mrCancel); }, Qt::QueuedConnection);
  };
  const std::u16string before = Subject();
  // The entry's address is requested at once; its failure asks through the prompt.
  urls.OnHistory(&urls, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(u"试图下载 web 页时出现错误︰", 0), 0u) << Utf16ToUtf8(shown[0]);
  EXPECT_EQ(Subject(), before);
  box.OnShow = nullptr;
}

}  // namespace
}  // namespace vtq
