/*
 * Sends launcher progress as session bus signals built from one process-wide state. TaskbarInit
 * must run first: until it has found a bus, values are still recorded but Send drops the message.
 */
#include "shell/taskbar_list.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace vtq {
namespace {

struct TTaskbarState {
  bool Initialised = false;
  bool Connected = false;
  bool Visible = false;
  double Progress = 0;
};

TTaskbarState& Taskbar() {
  static TTaskbarState state;
  return state;
}

void Send(const QVariantMap& Properties) {
  if (!Taskbar().Connected) return;
  QDBusMessage signal = QDBusMessage::createSignal(kLauncherEntryPath, kLauncherEntryInterface, "Update");
  signal << QString::fromLatin1(kLauncherEntryUri) << Properties;
  QDBusConnection::sessionBus().send(signal);
}

void SendState(bool Visible) {
  Taskbar().Visible = Visible;
  QVariantMap props;
  props.insert("progress-visible", Visible);
  // The stored value goes along, so a bar shown again starts from the last progress.
  if (Visible) props.insert("progress", Taskbar().Progress);
  Send(props);
}

}  // namespace

void TaskbarInit() {
  TTaskbarState& s = Taskbar();
  if (s.Initialised) return;
  s.Initialised = true;
  // This answer stays for the whole process, since a second call returns above.
  s.Connected = QDBusConnection::sessionBus().isConnected();
}

bool TaskbarConnected() { return Taskbar().Connected; }

void TaskbarProgressNormal() { SendState(true); }
void TaskbarProgressPaused() { SendState(true); }
void TaskbarProgressNone() { SendState(false); }

void TaskbarSetProgress(uint64_t Completed, uint64_t Total) {
  TTaskbarState& s = Taskbar();
  // 3 of 4 gives 0.75, 5 of 4 is cut to 1, and a zero total gives 0 without dividing.
  s.Progress = Total == 0 ? 0.0 : static_cast<double>(Completed) / static_cast<double>(Total);
  if (s.Progress > 1) s.Progress = 1;
  QVariantMap props;
  props.insert("progress", s.Progress);
  Send(props);
}

}  // namespace vtq
