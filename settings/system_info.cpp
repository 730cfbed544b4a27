/*
 * Names the running system and reports its processor count and memory. The name comes from an
 * os-release file or from a Windows version table, and both forms end with PlatformName.
 * MachineInfo queries the system unless an override is set; the override sits behind a mutex, so
 * setting and reading it may happen on different threads.
 */
#include "settings/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "platform/utf.h"

namespace vtq {

namespace {

struct TOverride {
  std::mutex Lock;
  std::optional<TMachineInfo> Info;
};

// A function-local static is created on first use, so it is ready even for a call made during
// static initialization.
TOverride& MachineOverride() {
  static TOverride o;
  return o;
}

}  // namespace

std::u16string WindowsVersionName(int32_t Major, int32_t Minor, const std::u16string& ServicePack) {
  struct TVersion {
    int32_t Major, Minor;
    const char16_t* Name;
  };
  static constexpr TVersion kNames[] = {
      {10, 0, u"10"}, {6, 3, u"8.1"}, {6, 2, u"8"}, {6, 1, u"7"}, {6, 0, u"Vista"}, {5, 1, u"XP"}, {5, 0, u"2000"},
  };
  // The number stands unless the table has a name: 6.1 becomes "7", while 6.4 stays "6.4".
  std::u16string text = Utf8ToUtf16(std::to_string(Major) + "." + std::to_string(Minor));
  for (const TVersion& v : kNames)
    if (v.Major == Major && v.Minor == Minor) text = v.Name;
  if (!ServicePack.empty()) text += u" " + ServicePack;
  return text + u" " + PlatformName();
}

std::u16string SystemVersionName(const std::u16string& OsReleaseFile) {
  std::ifstream in(Utf16ToUtf8(OsReleaseFile));
  std::string line;
  std::string name;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    name = line.substr(12);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    // Quotes are removed only when the same mark stands at both ends.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
      std::string unquoted;
      for (size_t i = 1; i + 1 < name.size(); ++i) {
        // A backslash is dropped and the character after it kept, unless that character is the
        // closing quote: "A \"B\"" gives A "B".
        if (name[i] == '\\' && i + 2 < name.size()) ++i;
        unquoted += name[i];
      }
      name = unquoted;
    }
    // The first PRETTY_NAME line decides, even if its value is empty.
    break;
  }
  if (name.empty()) name = "Linux";
  return Utf8ToUtf16(name) + u" " + PlatformName();
}

std::u16string WindowsVersionName() {
  std::ifstream probe("/etc/os-release");
  return SystemVersionName(probe ? u"/etc/os-release" : u"/usr/lib/os-release");
}

std::u16string PlatformName() {
  utsname u{};
  if (::uname(&u) != 0) return u"x64";
  const std::string machine = u.machine;
  if (machine == "x86_64" || machine == "amd64") return u"x64";
  return Utf8ToUtf16(machine);
}

TMachineInfo MachineInfo() {
  {
    // The lock covers just the copy of the override and is released before the system is queried.
    std::lock_guard<std::mutex> lock(MachineOverride().Lock);
    if (MachineOverride().Info) return *MachineOverride().Info;
  }
  TMachineInfo info;
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure, so the count falls back to 1.
  info.Processors = cpus > 0 ? static_cast<int32_t>(cpus) : 1;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // Both factors are widened first, because the product can exceed a 32-bit long: 2,000,000 pages
  // of 4096 bytes are 8,192,000,000 bytes.
  if (pages > 0 && pageSize > 0) info.PhysicalMemory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return info;
}

void SetMachineInfoOverride(std::optional<TMachineInfo> Info) {
  std::lock_guard<std::mutex> lock(MachineOverride().Lock);
  MachineOverride().Info = Info;
}

}  // namespace vtq
