#pragma once
// One QApplication for the tests that use Qt, on the offscreen platform
// unless the environment names another. It lives until the process ends.
#include <QApplication>
#include <cstdlib>

namespace vtq::testing_support {

inline QApplication& EnsureQtApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "test_editor_core";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace vtq::testing_support
