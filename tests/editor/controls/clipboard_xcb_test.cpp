// The clipboard object between processes: under Xvfb with the xcb platform,
// xclip is the other program. The outer test starts this executable again
// under xvfb-run; the inner tests run only there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "buffer/block_store.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

bool Installed(const char* Program) {
  return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

// The child's log, for the failure message (CI keeps nothing of /tmp).
std::string Tail(const std::string& Path) {
  std::ifstream in(Path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
}

TEST(ClipboardCrossProcess, XclipReadsAndWritesOurFormats) {
  if (!Installed("xvfb-run") || !Installed("xclip") || !Installed("xauth")) GTEST_SKIP() << "no Xvfb or xclip";
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string log = "/tmp/vtq_xcb_child_" + std::to_string(::getpid()) + ".log";
  // Two xvfb-run -a started at once (another test program runs the program
  // under one) can pick the same free display and one server fails to
  // start: the search starts at a number of this process's own, and a
  // server that did not start is tried again.
  int rc = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int first = 200 + int((::getpid() * 7 + attempt * 131) % 700);
    const std::string command = "xvfb-run -a -n " + std::to_string(first) +
                                " env QT_QPA_PLATFORM=xcb VTQ_XCB_CHILD=1 ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(self) + "' --gtest_filter='ClipboardXcbChild.*' >" + log + " 2>&1";
    rc = std::system(command.c_str());
    if (rc == 0 || Tail(log).find("Xvfb failed to start") == std::string::npos) break;
  }
  EXPECT_EQ(rc, 0) << Tail(log);
  std::remove(log.c_str());
}

// Runs a program to its end while this process keeps serving the clipboard.
QByteArray Xclip(const QStringList& Args, const QByteArray& Input = QByteArray()) {
  QProcess p;
  p.start(QStringLiteral("xclip"), Args);
  if (!Input.isNull()) {
    p.write(Input);
    p.closeWriteChannel();
  }
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    p.waitForFinished(10);
  }
  return p.readAllStandardOutput();
}

class ClipboardXcbChild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "vtq_xcb";
    static char* argv[] = {name, nullptr};
    if (std::getenv("VTQ_XCB_CHILD") && !QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    if (!std::getenv("VTQ_XCB_CHILD")) GTEST_SKIP() << "runs under xvfb-run only";
  }
  static QApplication* app_;
};
QApplication* ClipboardXcbChild::app_ = nullptr;

TEST_F(ClipboardXcbChild, AnotherProgramGetsTheRenderedFormats) {
  TClipboardExt clip;
  clip.WriteEditorData(TKVEditorDataBuffered::CreateFromString(u"a\nb\u00e9", encUtf8), false, cckWholeLines, lbLF,
                       0, {{0, 1, 1}});
  ASSERT_TRUE(clip.OwnMime());
  const QString targets = QString::fromUtf8(Xclip({"-selection", "clipboard", "-o", "-t", "TARGETS"}));
  EXPECT_TRUE(targets.contains(kMimeEditorData)) << targets.toStdString();
  EXPECT_TRUE(targets.contains(kMimeTextFolding)) << targets.toStdString();
  EXPECT_TRUE(targets.contains(kMimeWholeLines)) << targets.toStdString();
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-o", "-t", kMimeUnicodeText}).toStdString(), "a\r\nb\u00e9");
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-o", "-t", "UTF8_STRING"}).toStdString(), "a\r\nb\u00e9");
  const QByteArray block = Xclip({"-selection", "clipboard", "-o", "-t", kMimeEditorData});
  ASSERT_GE(block.size(), 4);
  EXPECT_EQ(block.left(4), QByteArray("\x03\x01\x02\x04", 4));
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-o", "-t", kMimeTextFolding}).size(), 14);

  // Our own paste of our own copy renders nothing.
  const int rendered = clip.OwnMime()->RenderCount;
  EXPECT_EQ(Utf16ToUtf8(clip.ReadTextLineBreaks(lbCRLF)), "a\r\nb\u00e9");
  EXPECT_EQ(clip.OwnMime()->RenderCount, rendered);
}

TEST_F(ClipboardXcbChild, TextOfAnotherProgramIsRead) {
  TClipboardExt clip;
  clip.WriteText(u"ours", lbCRLF);
  Xclip({"-selection", "clipboard", "-i", "-t", kMimeUnicodeText}, QByteArray("x\r\ny"));
  QElapsedTimer t;
  t.start();
  while (clip.OwnsPendingData() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(clip.OwnsPendingData());
  EXPECT_EQ(Utf16ToUtf8(clip.ReadTextLineBreaks(lbLF)), "x\ny");
  EXPECT_FALSE(clip.HasEditorData());
}

// A second instance of the program: this executable again on the same
// display, running only the tests of ClipboardXcbSecond. This process keeps
// serving the clipboard while it runs; its exit code is the answer.
int RunSecondInstance(QString* Output) {
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VTQ_XCB_SECOND", "1");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QString::fromLocal8Bit(self), {QStringLiteral("--gtest_filter=ClipboardXcbSecond.*")});
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    p.waitForFinished(10);
  }
  *Output = QString::fromLocal8Bit(p.readAll());
  return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST_F(ClipboardXcbChild, ASecondInstanceReadsAndAppendsToOurCopy) {
  if (std::getenv("VTQ_XCB_SECOND")) GTEST_SKIP();
  TClipboardExt clip;
  clip.WriteEditorData(TKVEditorDataBuffered::CreateFromString(u"ab\ncd", encUtf16le), false, cckColumn, lbLF, 2,
                       {{0, 1, 1}});
  QString output;
  EXPECT_EQ(RunSecondInstance(&output), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[       OK ] ClipboardXcbSecond.ReadsWhatTheFirstInstanceCopied")) << output.toStdString();
  // The other instance took the clipboard over.
  EXPECT_FALSE(clip.OwnsPendingData());
}

class ClipboardXcbSecond : public ClipboardXcbChild {
 protected:
  void SetUp() override {
    if (!std::getenv("VTQ_XCB_SECOND")) GTEST_SKIP() << "runs as the second instance only";
  }
};

TEST_F(ClipboardXcbSecond, ReadsWhatTheFirstInstanceCopied) {
  TClipboardExt clip;
  EXPECT_FALSE(clip.OwnsPendingData());
  EXPECT_TRUE(clip.HasEditorData());
  EXPECT_TRUE(clip.HasColumnSelection());
  EXPECT_TRUE(clip.HasFolding());
  EXPECT_FALSE(clip.HasWholeLines());
  EXPECT_EQ(clip.ReadColumnWidth(), 2);
  const TTextFoldingParas folding = clip.ReadFolding();
  ASSERT_EQ(folding.size(), 1u);
  EXPECT_EQ(folding[0].FirstPara, 0);
  EXPECT_EQ(folding[0].LastPara, 1);
  EXPECT_EQ(folding[0].Folded, 1);
  std::unique_ptr<TKVEditorData> data = clip.ReadEditorData(lbLF, false);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Encoding, encUtf16le);
  EXPECT_EQ(Utf16ToUtf8(data->GetAllText()), "ab\ncd");
  EXPECT_EQ(clip.PendingKind, cckColumn);
  // The text as other programs get it: UTF-16LE data keeps its breaks.
  EXPECT_EQ(Utf16ToUtf8(clip.ReadTextLineBreaks(lbLF)), "ab\ncd");
  std::unique_ptr<TClip> asClip(clip.ReadClip(nullptr, nullptr, 1000, u"", false));
  ASSERT_TRUE(asClip);
  EXPECT_EQ(asClip->Kind, ckRectangular);

  // Appending reads the first instance's block: same kind, other breaks.
  clip.WriteEditorData(TKVEditorDataBuffered::CreateFromString(u"ef", encUtf16le), true, cckColumn, lbLF, 2, {});
  ASSERT_TRUE(clip.OwnsPendingData());
  ASSERT_TRUE(clip.PendingData);
  EXPECT_EQ(Utf16ToUtf8(clip.PendingData->GetAllText()), "ab\r\ncdef");
  EXPECT_EQ(clip.PendingKind, cckColumn);
  EXPECT_EQ(clip.PendingLineBreaks, lbImplicit);
  ASSERT_EQ(clip.PendingFolding.size(), 1u);
  EXPECT_EQ(clip.PendingFolding[0].LastPara, 1);
}

}  // namespace
}  // namespace vtq::test
