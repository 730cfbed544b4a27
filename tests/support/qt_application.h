#pragma once
// The base of Qt test fixtures: one QApplication for the fixture's tests,
// made before the first and deleted after the last.
#include <gtest/gtest.h>

#include <QApplication>

namespace vtq::test {

class QtApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "vtq_qt_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) App() = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete App();
    App() = nullptr;
  }

 private:
  static QApplication*& App() {
    static QApplication* app = nullptr;
    return app;
  }
};

}  // namespace vtq::test
