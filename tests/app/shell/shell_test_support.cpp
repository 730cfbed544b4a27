/*
 * Gives the shell tests a QApplication, a fixed screen for message boxes, optional widget
 * screenshots and a D-Bus session bus private to the test program. The bus environment registers
 * itself during static initialization, and its SetUp publishes the new address in
 * DBUS_SESSION_BUS_ADDRESS and keeps it for BusAddress, which stays empty if the daemon did not
 * start. TearDown ends the daemon and puts the variable back.
 */
#include "shell_test.h"

#include <QDir>
#include <QProcess>
#include <QTimer>
#include <cstdlib>

#include "app/shell/messenger.h"
#include "editor/core/qt_app.h"

namespace vtq::shell_test {
namespace {

std::string& Address() {
  static std::string address;
  return address;
}

// A session bus of our own for the whole test program, started before the
// first connection and ended by its process id.
class PrivateBus : public ::testing::Environment {
 public:
  void SetUp() override {
    App();
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_ = old, had_ = true;
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_.waitForStarted() || !bus_.waitForReadyRead(10000)) return;
    Address() = bus_.readLine().trimmed().toStdString();
    // Reached only with an address in hand; after a failed start the inherited variable stays as
    // it was.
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
  }

 private:
  QProcess bus_;
  std::string old_;
  bool had_ = false;
};

// googletest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kBus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

}  // namespace

QApplication& App() { return testing_support::EnsureQtApp(); }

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

}  // namespace vtq::shell_test
