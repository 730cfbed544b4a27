/*
 * Works out the desktop's special folders from the XDG directories, the user-dirs.dirs file and
 * TMPDIR. The constructor does the work in one pass, with UserDir looking up the user's own
 * choices and fixed defaults filling the gaps. SystemFolders builds one instance on first use, so
 * later changes to the environment do not show in it.
 */
#include "settings/system_folders.h"

#include <cstdlib>
#include <fstream>

#include "platform/utf.h"
#include "settings/desktop_entry.h"

namespace vtq {

namespace {

// Empty input stays empty, so a missing folder does not turn into the root "/".
std::u16string WithSlash(std::u16string s) {
  if (!s.empty() && s.back() != u'/') s += u'/';
  return s;
}

// The value of NAME="..." in user-dirs.dirs, with $HOME expanded; empty when
// missing or not a usable path.
std::u16string UserDir(const std::u16string& configHome, const std::string& name) {
  std::ifstream in(Utf16ToUtf8(configHome) + "user-dirs.dirs");
  std::string line;
  const std::string home = Utf16ToUtf8(HomeFolder());
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    // Comparing the name together with "=" keeps a longer name with the same beginning from
    // matching.
    if (start == std::string::npos || line.compare(start, name.size() + 1, name + "=") != 0) continue;
    std::string value = line.substr(start + name.size() + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    // The length test rejects a lone quote and keeps size() - 2 below from wrapping around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::u16string();
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (value.empty() || value[0] != '/') return std::u16string();
    return WithSlash(Utf8ToUtf16(value));
  }
  return std::u16string();
}

}  // namespace

TSystemFolders::TSystemFolders() {
  const std::u16string home = WithSlash(HomeFolder());
  const std::vector<std::u16string> config = XdgConfigDirs();
  const std::vector<std::u16string> data = XdgDataDirs();
  AppData = config.front();
  // AppData must be set by now, because UserDir looks for user-dirs.dirs in it.
  MyDocuments = UserDir(AppData, "XDG_DOCUMENTS_DIR");
  if (MyDocuments.empty()) MyDocuments = home;
  Desktop = UserDir(AppData, "XDG_DESKTOP_DIR");
  if (Desktop.empty()) Desktop = home + u"Desktop/";
  StartMenu = data.front() + u"applications/";
  Programs = StartMenu;
  StartUp = AppData + u"autostart/";
  // Entry 0 is the user's own folder, so system folders start at 1. Configuration takes the first
  // of them and data the last.
  const std::u16string systemConfig = config.size() > 1 ? config[1] : u"/etc/xdg/";
  const std::u16string systemData = data.size() > 1 ? data.back() : u"/usr/share/";
  CommonAppData = systemConfig;
  CommonStartMenu = systemData + u"applications/";
  CommonPrograms = CommonStartMenu;
  CommonStartup = systemConfig + u"autostart/";
  const char* tmp = std::getenv("TMPDIR");
  Temp = tmp && tmp[0] == '/' ? WithSlash(Utf8ToUtf16(tmp)) : u"/tmp/";
}

const TSystemFolders& SystemFolders() {
  static const TSystemFolders folders;
  return folders;
}

}  // namespace vtq
