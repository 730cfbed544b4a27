/*
 * Checks a progress bar from outside: setters are called in a chosen order, then getters, grabbed
 * pixels or D-Bus signals are compared. The launcher test receives the bar's signals on a second
 * bus connection and identifies them by their position, so a signal too many fails it as well as
 * one too few. The case without a bus needs a process of its own, so one test starts this same
 * executable again and an environment variable selects the test that works there.
 */
#include "shell/bront_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDBusConnection>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QVariantMap>

#include "shell/taskbar_list.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "shell_test.h"

namespace vtq {
namespace {

using shell_test::App;

TEST(BrontProgress, EstimatesTheTimeLeftFromTheTimeDone) {
  // App() comes before the first widget, because Qt aborts when a widget is built without a
  // QApplication.
  App();
  TBrontProgress bar;
  bar.SetProgress(25);
  bar.SetSecondsDone(30);
  // 30 s for 25 of 100 leaves 30 * 75 / 25 = 90 s.
  EXPECT_EQ(bar.SecondsLeft(), 90);
  bar.SetProgress(0);
  // With no progress there is no rate to divide by, and -1 stands for an unknown time.
  EXPECT_EQ(bar.SecondsLeft(), -1);
  // An estimate from outside stops the estimating.
  bar.SetSecondsLeft(40);
  EXPECT_EQ(bar.SecondsDone(), -1);
  bar.SetProgress(50);
  EXPECT_EQ(bar.SecondsLeft(), 40);
}

TEST(BrontProgress, ShowsOnlyLargeChangesOfTheEstimate) {
  App();
  struct Case {
    // From 120, differences of 3 and 4 leave the old number on show, while 6, 10 and 13 replace
    // it.
    int from, to, shown;
  } cases[] = {{120, 117, 120}, {120, 110, 110}, {120, 133, 133}, {120, 124, 120}, {120, 114, 114}};
  for (const Case& c : cases) {
    TBrontProgress bar;
    bar.SetSecondsLeft(c.from);
    ASSERT_EQ(bar.ShownSecondsLeft(), c.from);
    bar.SetSecondsLeft(c.to);
    EXPECT_EQ(bar.ShownSecondsLeft(), c.shown) << c.from << " -> " << c.to;
  }
}

TEST(BrontProgress, TimeTexts) {
  App();
  struct Case {
    // The leading unit is not padded, the ones after it have two digits: 3725 = 3600 + 2 * 60 + 5
    // gives 1h02'05". A negative time gives an empty text.
    int seconds;
    const char16_t* text;
  } cases[] = {{0, u"0\""}, {59, u"59\""}, {60, u"1'00\""}, {61, u"1'01\""}, {3599, u"59'59\""},
               {3600, u"1h00'00\""}, {3725, u"1h02'05\""}, {-1, u""}};
  for (const Case& c : cases) {
    TBrontProgress bar;
    bar.SetSecondsLeft(c.seconds);
    EXPECT_EQ(bar.TimeText(), c.text) << c.seconds;
  }
  // Painted before anything was written, a bar shows 0 seconds.
  TBrontProgress fresh;
  EXPECT_EQ(fresh.TimeText(), u"0\"");
}

TEST(BrontProgress, RangesStayConsistent) {
  App();
  TBrontProgress bar;
  // The end set last wins and pushes the other away: maximum 0 makes the minimum -1, then minimum
  // 5 makes the maximum 6. The progress is clamped into the new range, here from 0 to 5.
  bar.SetMaxValue(0);
  EXPECT_EQ(bar.MinValue(), -1);
  EXPECT_EQ(bar.Progress(), 0);
  bar.SetMinValue(5);
  EXPECT_EQ(bar.MaxValue(), 6);
  EXPECT_EQ(bar.Progress(), 5);
  bar.SetProgress(100);
  EXPECT_EQ(bar.Progress(), 6);
  bar.SetMinSpeed(200);
  EXPECT_EQ(bar.MaxSpeed(), 201);
  EXPECT_EQ(bar.Speed(), 200);
  bar.SetSpeed(-4);
  EXPECT_EQ(bar.Speed(), 200);
  // The ends of the integers keep a range of at least 1 and paint.
  TBrontProgress extreme;
  extreme.resize(100, 16);
  // No integer lies above INT32_MAX, so the minimum itself steps back by one.
  extreme.SetMinValue(INT32_MAX);
  EXPECT_EQ(extreme.MaxValue(), INT32_MAX);
  EXPECT_EQ(extreme.MinValue(), INT32_MAX - 1);
  extreme.SetMaxValue(INT32_MIN);
  EXPECT_EQ(extreme.MinValue(), INT32_MIN);
  EXPECT_EQ(extreme.MaxValue(), INT32_MIN + 1);
  // The range now spans 2^32 - 1, more than an int holds. Progress 0 lies near its middle, so 1000
  // s done leave just under 1000 s.
  extreme.SetMaxValue(INT32_MAX);
  extreme.SetProgress(0);
  extreme.SetSecondsDone(1000);
  EXPECT_GT(extreme.SecondsLeft(), 0);
  extreme.SetMinSpeed(INT32_MIN);
  extreme.SetMaxSpeed(INT32_MAX);
  extreme.SetSpeed(0);
  EXPECT_EQ(extreme.ShownPercent(), 50);
  EXPECT_FALSE(extreme.grab().isNull());
}

// Reads a pixel beside the lower left corner, which has the fill colour only if the progress
// reaches past x = 1.
QColor FilledColour(TBrontProgress& bar) {
  const QImage picture = bar.grab().toImage();
  return picture.pixelColor(1, picture.height() - 2);
}

TEST(BrontProgress, SpeedColoursTheFilledPart) {
  App();
  struct Case {
    // At 25 of 100 green is halfway from 128 to 255, 191.5 cut to 191; at 75 red has come down to
    // the same value.
    int minSpeed, maxSpeed, speed;
    QColor colour;
  } cases[] = {
      {0, 100, 0, QColor(255, 128, 128)},  {0, 100, 100, QColor(128, 255, 128)},
      {0, 100, 25, QColor(255, 191, 128)}, {0, 100, 75, QColor(191, 255, 128)},
      // A range of 1 has no half to divide by.
      {0, 1, 0, QColor(255, 128, 128)},    {0, 1, 1, QColor(128, 255, 128)},
  };
  for (const Case& c : cases) {
    TBrontProgress bar;
    bar.resize(200, 20);
    bar.SetMinSpeed(c.minSpeed);
    bar.SetMaxSpeed(c.maxSpeed);
    bar.SetSpeed(c.speed);
    bar.SetProgress(100);
    EXPECT_EQ(bar.AutoColor(), c.colour) << c.speed;
    EXPECT_EQ(FilledColour(bar), c.colour) << c.speed;
  }
  TBrontProgress paused;
  paused.resize(200, 20);
  paused.SetProgress(50);
  paused.SetPaused(true);
  EXPECT_EQ(FilledColour(paused), QColor(192, 192, 192));
  const QImage picture = paused.grab().toImage();
  EXPECT_EQ(picture.pixelColor(198, picture.height() - 2), QColor(128, 128, 128));
  shell_test::Grab(paused, "bront_progress_paused");
}

TEST(BrontProgress, CutsALongCaptionAtItsLastSeparator) {
  App();
  TBrontProgress bar;
  const QFontMetrics fm(bar.font());
  auto width = [&](const char16_t* s) { return fm.horizontalAdvance(QString::fromStdU16String(s)); };
  // An unknown time has an empty text, so of the two only the percentage takes room from the
  // caption.
  bar.SetSecondsLeft(-1);
  bar.SetProgress(50);
  const int w = width(u"50%");
  struct Case {
    const char16_t* caption;
    const char16_t* room;  // what must fit
    const char16_t* shown;
  } cases[] = {
      {u"searching /home/ann/projects", u"searching /home/ann/projects", u"searching /home/ann/projects"},
      {u"searching /home/ann/projects", u"searching /home/ann...", u"searching /home/ann..."},
      {u"one;two,three", u"one;two...", u"one;two..."},
      {u"one;two,three", u"one...", u"one..."},
      {u"nospacesatall", u"nospaces", u""},
      {u"/leading", u"/lead", u""},
  };
  // The cut falls at the last separator whose front part still fits with three dots: the comma
  // when "one;two..." fits, else the semicolon. With no separator, or one at the very start,
  // nothing is left to show.
  for (const Case& c : cases) {
    bar.resize(3 * w + width(c.room), 20);
    bar.SetCaption(c.caption);
    EXPECT_EQ(bar.ShownCaption(), c.shown) << Utf16ToUtf8(c.caption);
  }
  bar.resize(400, 24);
  bar.SetCaption(u"searching /home/ann/projects");
  bar.SetSecondsLeft(75);
  shell_test::Grab(bar, "bront_progress_caption");
}

// Records the launcher-entry signals on the private bus.
class LauncherListener : public QObject {
  Q_OBJECT

 public:
  explicit LauncherListener(QDBusConnection Bus) : bus_(Bus) {
    // The empty service name accepts signals from any sender. The slot's argument types must match
    // the signal's, or it is not called.
    bus_.connect(QString(), kLauncherEntryPath, kLauncherEntryInterface, "Update", this,
                 SLOT(Update(QString, QVariantMap)));
  }
  std::vector<QVariantMap> Signals;

 public slots:
  void Update(const QString& uri, const QVariantMap& properties) {
    EXPECT_EQ(uri.toStdString(), kLauncherEntryUri);
    Signals.push_back(properties);
  }

 private:
  QDBusConnection bus_;
};

TEST(BrontProgress, MirrorsTheProgressOnTheLauncherEntry) {
  App();
  ASSERT_FALSE(shell_test::BusAddress().empty()) << "no private session bus";
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(shell_test::BusAddress()), "listener");
  ASSERT_TRUE(bus.isConnected());
  LauncherListener listener(bus);
  auto waitFor = [&](size_t n) {
    // qWait runs the event loop, without which no signal arrives; 500 rounds of 10 ms give up
    // after about 5 s.
    for (int i = 0; i < 500 && listener.Signals.size() < n; ++i) QTest::qWait(10);
    return listener.Signals.size() >= n;
  };
  QWidget window;
  auto* bar = new TBrontProgress(&window);
  // An explicit hide() keeps the child hidden while its parent is shown, so the first signal comes
  // from bar->show().
  bar->hide();
  window.show();
  bar->show();
  ASSERT_TRUE(waitFor(1));
  EXPECT_TRUE(listener.Signals[0].value("progress-visible").toBool());
  bar->SetProgress(25);
  ASSERT_TRUE(waitFor(2));
  EXPECT_DOUBLE_EQ(listener.Signals[1].value("progress").toDouble(), 0.25);
  bar->SetPaused(true);
  ASSERT_TRUE(waitFor(3));
  EXPECT_TRUE(listener.Signals[2].value("progress-visible").toBool());
  EXPECT_DOUBLE_EQ(listener.Signals[2].value("progress").toDouble(), 0.25);
  bar->SetProgress(25);  // unchanged: nothing is sent
  bar->hide();
  ASSERT_TRUE(waitFor(4));
  // Had the unchanged 25 been sent, its signal would stand at this position with progress-visible
  // true.
  EXPECT_FALSE(listener.Signals[3].value("progress-visible").toBool());
  // A hidden bar sends nothing: the next signal is the one of showing it again.
  bar->SetProgress(80);
  bar->SetPaused(false);
  bar->show();
  ASSERT_TRUE(waitFor(5));
  EXPECT_TRUE(listener.Signals[4].value("progress-visible").toBool());
}

// Run in a child process of its own, without a session bus.
TEST(BrontProgress, WithoutABusTheTaskbarCallsDoNothing) {
  if (!std::getenv("VTQ_SHELL_TEST_NO_BUS")) GTEST_SKIP() << "runs in a child process";
  App();
  QWidget window;
  auto* bar = new TBrontProgress(&window);
  bar->hide();
  window.show();
  bar->show();
  EXPECT_FALSE(TaskbarConnected());
  bar->SetProgress(30);
  bar->SetPaused(true);
  bar->hide();
  TaskbarSetProgress(1, 0);
  EXPECT_EQ(bar->Progress(), 30);
}

TEST(BrontProgress, WithoutABus) {
  // Keeps a child process from starting another one.
  if (std::getenv("VTQ_SHELL_TEST_NO_BUS")) GTEST_SKIP();
  App();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VTQ_SHELL_TEST_NO_BUS", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=BrontProgress.WithoutABusTheTaskbarCallsDoNothing", "--gtest_brief=1"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A filter that matches no test also exits with 0, so the output has to report a test too.
  EXPECT_TRUE(output.contains("1 test")) << output.toStdString();
}

}  // namespace
}  // namespace vtq

#include "bront_progress_test.moc"
