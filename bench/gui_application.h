#pragma once
// The one QApplication of the benchmark process (offscreen unless the
// environment names a platform), made by the first benchmark that needs Qt;
// a widget application, so that benchmarks of the main window can run too.
#include <QApplication>
#include <cstdlib>
#include <memory>

namespace vtq {

inline void EnsureGuiApplication() {
  static std::unique_ptr<QApplication> app;
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "vtq_bench";
  static char* argv[] = {name, nullptr};
  app = std::make_unique<QApplication>(argc, argv);
}

}  // namespace vtq
