/*
 * Starts the regex generator and connects to it over D-Bus. The tick count passed on the command
 * line also forms the bus name to look for, which ties the search to the process just started.
 * ConnectMarvisquel polls the bus for that name, exports a callback object and registers it with
 * the generator. A finished regex then arrives at the FinishRegex slot and passes through
 * InvokeEvent to OnFinishRegex, which the caller has to set on the callback it receives.
 */
#include "app/marvisquel_link.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <ctime>

#include "app/automation_server.h"
#include "settings/prefs_base.h"

namespace vtq {

void TMarvisquelCallback::InvokeEvent(int DispId, const QVariantList& Params) {
  // Without a handler, or with fewer than four parameters, the event is dropped silently; this
  // also guards the indexing below.
  if (DispId != kMarvisquelFinishRegex || !OnFinishRegex || Params.size() < 4) return;
  OnFinishRegex(Params[0].toString(), Params[1].toString(), PlainBusValue(Params[2]).toList(), Params[3].toString());
}

void TMarvisquelCallback::FinishRegex(const QString& Regex, const QString& Replacement, const QVariantList& Options,
                                      const QString& Formula) {
  // The QVariant around Options keeps the list a single element, so Formula stays at index 3.
  InvokeEvent(kMarvisquelFinishRegex, {Regex, Replacement, QVariant(Options), Formula});
}

TMarvisquelLaunch DefaultMarvisquelLaunch() {
  TMarvisquelLaunch launch;
  launch.Start = [](const QString& Program, const QStringList& Args) {
    return QProcess::startDetached(Program, Args);
  };
  launch.Ticks = [] {
    // Milliseconds of the monotonic clock, which counts from the system's start.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12345.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  };
  return launch;
}

QString FindMarvisquelExecutable(const QString& Folder) {
  const QDir here(Folder);
  QDir parent(Folder);
  parent.cdUp();
  const QString candidates[] = {here.filePath(QStringLiteral("Marvisquel2")), here.filePath(QStringLiteral("Marvisquel")),
                                parent.filePath(QStringLiteral("Marvisquel2/Marvisquel2")),
                                parent.filePath(QStringLiteral("Marvisquel/Marvisquel2")),
                                parent.filePath(QStringLiteral("Marvisquel/Marvisquel"))};
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    // isFile is needed as well, since a folder named Marvisquel normally has the executable
    // permission too.
    if (info.isFile() && info.isExecutable()) return QDir::cleanPath(candidate);
  }
  return QString();
}

bool ConnectMarvisquel(QDBusConnection& Bus, const QString& ProgramFolder, const TMarvisquelLaunch& Launch,
                       QString& Service, std::unique_ptr<TMarvisquelCallback>& Callback) {
  // Service and Callback are left untouched on every path that returns false.
  if (!PortableMode() || !Bus.isConnected()) return false;
  const QString executable = FindMarvisquelExecutable(ProgramFolder);
  if (executable.isEmpty()) return false;
  // The tick count as a signed 32-bit number (negative after about 24.8 days).
  const int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(Launch.Ticks()));
  if (!Launch.Start(executable, {QStringLiteral("/rot"), QString::number(ticks)})) return false;
  const QString wanted =
      QString::fromStdString(RotBusName(u"Marvisquel:" + QString::number(ticks).toStdU16String()));
  // With the default values the pauses add up to 100 * 50 ms = 5 s; time spent on registration
  // calls comes on top.
  for (int round = 1; round <= Launch.Rounds; ++round) {
    // The wait lets the program's own events run (an in-process generator
    // answers through them).
    QEventLoop pause;
    QTimer::singleShot(Launch.PollMs, &pause, &QEventLoop::quit);
    pause.exec();
    if (Launch.OnPoll) Launch.OnPoll(round);
    const QStringList names = Bus.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
      if (name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
      auto callback = std::make_unique<TMarvisquelCallback>(executable);
      const QString path = QString::fromLatin1(kMarvisquelCallbackPath);
      // Frees the path from an earlier callback, because registerObject fails while another object
      // occupies it.
      Bus.unregisterObject(path);
      if (!Bus.registerObject(path, callback.get(), QDBusConnection::ExportAllSlots)) return false;
      QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(kMarvisquelObjectPath),
                                                         QString::fromLatin1(kMarvisquelInterface),
                                                         QStringLiteral("RegisterCallBack"));
      call << Bus.baseService() << QVariant::fromValue(QDBusObjectPath(path));
      // The call is asynchronous and the loop below runs events in 5 ms steps, for at most 5 s. A
      // blocking call would stop a generator living in this process from answering.
      QDBusPendingCall pending = Bus.asyncCall(call);
      QDeadlineTimer deadline(5000);
      while (!pending.isFinished() && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
      }
      if (!pending.isFinished() || pending.isError()) {
        // Withdraws the object before callback is destroyed at the end of this pass. The names are
        // listed anew in the next round, so the same service can be tried again.
        Bus.unregisterObject(path);
        // Not an automation object that takes a callback: go on looking.
        continue;
      }
      Service = name;
      // The caller now owns the exported object and has to keep it alive for as long as a regex
      // may come back.
      Callback = std::move(callback);
      return true;
    }
  }
  return false;
}

}  // namespace vtq
