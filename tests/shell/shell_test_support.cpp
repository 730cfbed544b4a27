#include "shell_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <cstdlib>

#include "shell/messenger.h"

namespace vtq::shell_test {
namespace {

std::string& Address() {
  static std::string address;
  return address;
}

std::string& Config() {
  static std::string config;
  return config;
}

// A session bus of our own for the whole test program, started before the
// first connection and ended by its process id; and a settings folder of our
// own, set before the special folders are first read.
class ShellTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    App();
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = old, had_config_ = true;
    Config() = QDir::tempPath().toStdString() + "/vtq_shell_config_" + std::to_string(QCoreApplication::applicationPid());
    QDir(QString::fromStdString(Config())).removeRecursively();
    QDir().mkpath(QString::fromStdString(Config()));
    setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_ = old, had_ = true;
    // Never the user's own bus: without a private one, no bus at all.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vtq-no-bus", 1);
    if (std::getenv("VTQ_SHELL_TEST_NO_BUS")) return;
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_.waitForStarted() || !bus_.waitForReadyRead(10000)) return;
    Address() = bus_.readLine().trimmed().toStdString();
    setenv("DBUS_SESSION_BUS_ADDRESS", Address().c_str(), 1);
  }
  void TearDown() override {
    if (bus_.state() != QProcess::NotRunning) {
      bus_.terminate();
      bus_.waitForFinished(5000);
    }
    if (had_)
      setenv("DBUS_SESSION_BUS_ADDRESS", old_.c_str(), 1);
    else
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    QDir(QString::fromStdString(Config())).removeRecursively();
    if (had_config_)
      setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

 private:
  QProcess bus_;
  std::string old_, old_config_;
  bool had_ = false, had_config_ = false;
};

[[maybe_unused]] ::testing::Environment* const kBus = ::testing::AddGlobalTestEnvironment(new ShellTestEnvironment);

}  // namespace

// One application for the whole test program: the session bus connection,
// the launcher-entry state and the kept folder picker live as long as it.
QApplication& App() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

void UseTestScreen() {
  App();
  MessengerScreen() = [] { return TMessengerScreen{1000, 800, 96}; };
}

void Grab(QWidget& Widget, const std::string& Name) {
  const char* folder = std::getenv("VTQ_UI_GRABS");
  if (!folder || !*folder) return;
  QDir().mkpath(folder);
  Widget.grab().save(QString::fromStdString(std::string(folder) + "/" + Name + ".png"));
}

void Later(std::function<void()> Action) { QTimer::singleShot(0, &App(), std::move(Action)); }

std::string BusAddress() { return Address(); }

std::string ConfigHome() { return Config(); }

}  // namespace vtq::shell_test
