#pragma once
// A fixture with the program made from a fresh settings folder and its main
// window shown at 1000 x 700.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/dm_vanto.h"
#include "app/program.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"

namespace vtq {

class TMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetPortableMode(false);
    QDir(QString::fromStdU16String(SettingsFolder())).removeRecursively();
    CreateProgram(program, {});
    form().resize(1000, 700);
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
  }
  TFormVantorique& form() { return *program.FormVantorique; }
  TDMVanto& vanto() { return *program.DMVanto; }
  TVantoProgram program;
};

}  // namespace vtq
