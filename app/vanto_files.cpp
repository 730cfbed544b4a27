/*
 * Works out where the side files lie. The functions taking a path, a folder and a mode compute
 * names from their arguments alone; the last three feed them the running program's path and the
 * current settings. No file is opened or created here.
 */
#include "app/vanto_files.h"

#include <unistd.h>

#include "platform/utf.h"
#include "settings/prefs_base.h"

namespace vtq {

std::u16string ChangeFileExt(std::u16string_view ProgramPath, std::u16string_view Extension) {
  const size_t slash = ProgramPath.rfind(u'/');
  const size_t dot = ProgramPath.rfind(u'.');
  const size_t base = slash == std::u16string_view::npos ? 0 : slash + 1;
  // The dot counts only after the first character of the last element: "/opt/v1.5/tool" has no
  // extension, and neither has "/opt/.tool". With "Bars.ini", "/opt/tool.bin" becomes
  // "/opt/toolBars.ini".
  std::u16string result(ProgramPath.substr(0, dot != std::u16string_view::npos && dot > base ? dot : ProgramPath.size()));
  result += Extension;
  return result;
}

std::u16string SideFileName(std::u16string_view ProgramPath, std::u16string_view SettingsFolder, bool Portable,
                            std::u16string_view Suffix) {
  if (Portable) return ChangeFileExt(ProgramPath, Suffix);
  return std::u16string(SettingsFolder) + std::u16string(Suffix);
}

std::u16string TestFileNameFor(std::u16string_view ProgramPath, std::u16string_view SettingsFolder, bool Portable) {
  if (!Portable) return std::u16string(SettingsFolder) + kTestFileName;
  const size_t slash = ProgramPath.rfind(u'/');
  // Keeps the slash; a path without one gives the bare file name.
  return std::u16string(ProgramPath.substr(0, slash == std::u16string_view::npos ? 0 : slash + 1)) + kTestFileName;
}

std::u16string ProgramPath() {
  char buf[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // On failure a relative path stands in, which puts portable side files in the current directory.
  if (n <= 0) return u"./vantorique";
  return Utf8ToUtf16(std::string(buf, static_cast<size_t>(n)));
}

std::u16string BarsFileName() { return SideFileName(ProgramPath(), SettingsFolder(), PortableMode(), kBarsFileSuffix); }
std::u16string DockFileName() { return SideFileName(ProgramPath(), SettingsFolder(), PortableMode(), kDockFileSuffix); }
std::u16string TestFileName() { return TestFileNameFor(ProgramPath(), SettingsFolder(), PortableMode()); }

}  // namespace vtq
