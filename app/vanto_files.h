#pragma once
// The files the main window keeps beside the settings file: the tool-bar
// arrangement "Bars.ini", the docking arrangement "Dock.ini" and the test
// subject that has no file of its own, "Test.txt". In portable mode the first
// two are the program's path with its extension replaced by "Bars.ini" or
// "Dock.ini" and "Test.txt" lies in the program's folder; otherwise all three
// lie in the settings folder.
#include <string>
#include <string_view>

namespace vtq {

inline constexpr char16_t kBarsFileSuffix[] = u"Bars.ini";
inline constexpr char16_t kDockFileSuffix[] = u"Dock.ini";
inline constexpr char16_t kTestFileName[] = u"Test.txt";

// ProgramPath with its extension (the dot and what follows it in the last
// path element) replaced by Extension.
std::u16string ChangeFileExt(std::u16string_view ProgramPath, std::u16string_view Extension);
// The portable or normal name of one of the side files for a program at
// ProgramPath and a settings folder ending in "/".
std::u16string SideFileName(std::u16string_view ProgramPath, std::u16string_view SettingsFolder, bool Portable,
                            std::u16string_view Suffix);
std::u16string TestFileNameFor(std::u16string_view ProgramPath, std::u16string_view SettingsFolder, bool Portable);

// The running program's path, and the three files for it in the current mode.
std::u16string ProgramPath();
std::u16string BarsFileName();
std::u16string DockFileName();
std::u16string TestFileName();

}  // namespace vtq
