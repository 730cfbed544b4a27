#pragma once
// Shared by the shell component tests: one QApplication on the offscreen
// platform, a private session bus for the launcher-entry signals, screen
// metrics of 1000 x 800 at 96 pixels per inch, and widget pictures saved to
// $VTQ_UI_GRABS when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <functional>
#include <string>

namespace vtq::shell_test {

QApplication& App();
// Lays the message boxes out for a 1000 x 800 screen at 96 pixels per inch.
void UseTestScreen();
// Saves the widget's picture as <name>.png in $VTQ_UI_GRABS.
void Grab(QWidget& Widget, const std::string& Name);
// Runs Action on the next turn of the event loop (inside a modal dialog).
void Later(std::function<void()> Action);
// The address of the private session bus.
std::string BusAddress();
// $XDG_CONFIG_HOME of the test program, a folder of its own.
std::string ConfigHome();

}  // namespace vtq::shell_test
