/*
 * Finds the session's keyboard layout names and installs them as the editors' layout service. The
 * X server is asked first; if there is no display or tool, the query fails or it yields no names,
 * the system settings file is read instead.
 */
#include "editor/core/keyboard_layouts_qt.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

#include "editor/core/editor_shortcuts.h"

namespace vtq {

std::string SessionXkbLayoutNames() {
  const char* display = std::getenv("DISPLAY");
  const QString program = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
  if (display && *display && !program.isEmpty()) {
    QProcess query;
    query.start(program, {QStringLiteral("-query")});
    // A display that does not answer must not hold up the start.
    if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0) {
      const std::string names = XkbLayoutNames(query.readAllStandardOutput().toStdString());
      if (!names.empty()) return names;
    } else {
      // A query that ended with an error also lands here, where the kill has no effect.
      query.kill();
      query.waitForFinished(1000);
    }
  }
  QFile settings(QStringLiteral("/etc/default/keyboard"));
  if (settings.open(QIODevice::ReadOnly)) return XkbLayoutNames(settings.read(64 * 1024).toStdString());
  return {};
}

void InstallSessionKeyboardLayouts() {
  // Being static, the object outlives this call, as the pointer passed on requires.
  static TXkbKeyboardLayouts layouts(SessionXkbLayoutNames());  // read once
  SetKeyboardLayouts(&layouts);
}

}  // namespace vtq
