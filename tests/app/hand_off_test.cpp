// The hand-off of a forum link from a second instance, over the local socket.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "app/hand_off.h"
#include "app/program.h"
#include "app/program_globals.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

QByteArray Record(uint64_t Code, const std::u16string& Link, int64_t Count = -1) {
  QByteArray bytes(12, '\0');
  qToLittleEndian<quint64>(Code, bytes.data());
  QByteArray text;
  for (char16_t unit : Link + u'\0') {
    char pair[2];
    qToLittleEndian<char16_t>(unit, pair);
    text.append(pair, 2);
  }
  qToLittleEndian<quint32>(static_cast<quint32>(Count < 0 ? text.size() : Count), bytes.data() + 8);
  return bytes + text;
}

// Sends a record to the server's socket and answers what came back.
int64_t Send(const QString& Path, const QByteArray& Bytes) {
  QLocalSocket socket;
  socket.connectToServer(Path);
  if (!socket.waitForConnected(2000)) return -1;
  socket.write(Bytes);
  socket.flush();
  QByteArray answer;
  (void)QTest::qWaitFor(
      [&] {
        answer += socket.readAll();
        return answer.size() >= 8;
      },
      3000);
  if (answer.size() < 8) return -1;
  return static_cast<int64_t>(qFromLittleEndian<quint64>(answer.constData()));
}

TEST(HandOff, TheLinkIsReadUpToTheCountOrItsFirstZero) {
  QByteArray bytes;
  for (char16_t unit : std::u16string(u"view/1\0rest", 11)) {
    char pair[2];
    qToLittleEndian<char16_t>(unit, pair);
    bytes.append(pair, 2);
  }
  EXPECT_EQ(HandOffLinkText(bytes), u"view/1");
  EXPECT_EQ(HandOffLinkText(bytes.left(6)), u"vie");
  EXPECT_EQ(HandOffLinkText(bytes.left(5)), u"vi");  // an odd last byte is no code unit
  EXPECT_EQ(HandOffLinkText(QByteArray()), u"");
}

TEST(HandOff, TheMainWindowAnswersTheCodes) {
  App();
  SetPortableMode(false);
  TVantoProgram program;
  CreateProgram(program, {});
  TFormVantorique& form = *program.FormVantorique;
  ASSERT_NE(form.HandOffServer(), nullptr);
  ASSERT_TRUE(form.HandOffServer()->Listening());
  const QString path = form.HandOffServer()->Path();
  EXPECT_EQ(path, HandOffServerPath(QCoreApplication::applicationPid()));
  PendingForumLink().clear();

  // Code 256 without a forum login: an instance, but the link is not taken.
  PendingForumLink() = u"kept";
  EXPECT_EQ(Send(path, Record(256, u"view/1000/25")), 1);
  EXPECT_EQ(PendingForumLink(), u"kept");
  // Code 257 takes the link and opens it in the forum panel.
  std::u16string opened;
  form.OpenForumLink = [&](const std::u16string& Link) { opened = Link; };
  EXPECT_GT(Send(path, Record(257, u"view/1000/25")), 1);
  EXPECT_EQ(PendingForumLink(), u"view/1000/25");
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened == u"view/1000/25"; })) << Utf16ToUtf8(opened);
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pForum));
  // Other codes answer 0 and change nothing.
  EXPECT_EQ(Send(path, Record(258, u"view/2")), 0);
  EXPECT_EQ(PendingForumLink(), u"view/1000/25");
  // The byte count limits the text; a huge count is refused.
  EXPECT_GT(Send(path, Record(257, u"meta/12345", 8)), 1);
  EXPECT_EQ(PendingForumLink(), u"meta");
  EXPECT_EQ(Send(path, Record(257, u"x", 0x7FFFFFFF)), 0);
  EXPECT_EQ(PendingForumLink(), u"meta");
  PendingForumLink().clear();
}

TEST(HandOff, ClosingWhileAnAutomationClientIsConnectedHides) {
  App();
  SetPortableMode(false);
  TVantoProgram program;
  CreateProgram(program, {});
  TFormVantorique& form = *program.FormVantorique;
  form.show();
  const std::u16string ini = SettingsFolder() + u"Vantorique4.ini";
  QFile::remove(QString::fromStdU16String(ini));
  AutomationConnected() = true;
  EXPECT_FALSE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(QFile::exists(QString::fromStdU16String(ini)));
  AutomationConnected() = false;
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Running instances of their own processes in a private sockets' folder:
// what each was sent, in order.
class HandOffSender : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(folder_.isValid());
    saved_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder_.path().toUtf8());
  }
  void TearDown() override {
    for (QProcess* process : processes_) {
      process->kill();
      process->waitForFinished();
      delete process;
    }
    qputenv("XDG_RUNTIME_DIR", saved_);
  }
  void Instance(int pid, int answer) {
    const QString path = folder_.filePath(QStringLiteral("TFormVantorique-%1").arg(pid));
    auto* process = new QProcess;
    process->start(QStringLiteral("python3"), {QStringLiteral(VTQ_SOURCE_DIR "/tests/app/fake_instance.py"), path,
                                               QString::number(answer), folder_.filePath(QStringLiteral("log"))});
    processes_.push_back(process);
    // A Python start can take many seconds on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path + QStringLiteral(".ready")); }, 30000));
  }
  QStringList Log() {
    QFile file(folder_.filePath(QStringLiteral("log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  QTemporaryDir folder_;
  QByteArray saved_;
  std::vector<QProcess*> processes_;
};

TEST_F(HandOffSender, WithNoneRunningTheLinkStaysHere) {
  // A socket file that nobody listens on is skipped.
  QFile stale(folder_.filePath(QStringLiteral("TFormVantorique-1")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  EXPECT_FALSE(SendHandOffLink(u"view/1000/25", QStringLiteral("TFormVantorique")));
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(HandOffSender, AnInstanceThatTakesTheLinkEndsTheSearch) {
  Instance(5, 4242);
  Instance(7, 1);
  EXPECT_TRUE(SendHandOffLink(u"view/1000/25", QStringLiteral("tformvantorique")));
  EXPECT_EQ(Log(), QStringList{QStringLiteral("TFormVantorique-5 256 view/1000/25")});
}

TEST_F(HandOffSender, WhenEveryInstanceAnswers1TheLastGetsTheLink) {
  Instance(20, 1);
  Instance(3, 1);
  EXPECT_TRUE(SendHandOffLink(u"meta/1000/k/a+b", QStringLiteral("TFormVantorique")));
  EXPECT_EQ(Log(), (QStringList{QStringLiteral("TFormVantorique-3 256 meta/1000/k/a+b"),
                                QStringLiteral("TFormVantorique-20 256 meta/1000/k/a+b"),
                                QStringLiteral("TFormVantorique-20 257 meta/1000/k/a+b")}));
}

}  // namespace
}  // namespace vtq
