#pragma once
// The one QApplication of the app tests, with $XDG_CONFIG_HOME and
// $XDG_RUNTIME_DIR in a fresh folder of its own, and picture grabs into
// $VTQ_UI_GRABS when it is set.
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace vtq {

inline QApplication& App() {
  static QApplication* app = [] {
    static char folder[] = "/tmp/vtq_app_test_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A base that makes the application before the members of a fixture.
struct TQtAppReady {
  TQtAppReady() { App(); }
};

inline void Grab(QWidget& Widget, const std::string& Name) {
  const char* folder = std::getenv("VTQ_UI_GRABS");
  if (!folder || !*folder) return;
  QDir().mkpath(folder);
  Widget.grab().save(QString::fromStdString(std::string(folder) + "/" + Name + ".png"));
}

}  // namespace vtq
