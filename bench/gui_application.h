#pragma once
// The one QApplication of the benchmark process (offscreen unless the
// environment names a platform), made by the first benchmark that needs Qt;
// a widget application, so that benchmarks of the main window can run too.
// It is never destroyed: at exit Qt's own lazily made globals are gone before
// a static owner would destroy the application, and its destructor uses them.
#include <QApplication>
#include <cstdlib>

namespace vtq {

inline void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "vtq_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace vtq
