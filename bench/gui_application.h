#pragma once
// The one QGuiApplication of the benchmark process (offscreen unless the
// environment names a platform), made by the first benchmark that needs Qt.
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace vtq {

inline void EnsureGuiApplication() {
  static std::unique_ptr<QGuiApplication> app;
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "vtq_bench";
  static char* argv[] = {name, nullptr};
  app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace vtq
