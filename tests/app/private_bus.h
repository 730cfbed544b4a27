#pragma once
// A private session bus for the whole test program (dbus-daemon), ended
// with it; connections to it are made by address, never as the session bus.
#include <QProcess>
#include <QString>

namespace vtq {

// A private bus for the whole test program, ended with it.
class TPrivateBus {
 public:
  TPrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000))
      address_ = QString::fromUtf8(daemon_.readLine().trimmed());
  }
  ~TPrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  const QString& Address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

inline const QString& BusAddress() {
  static TPrivateBus bus;
  return bus.Address();
}

}  // namespace vtq
