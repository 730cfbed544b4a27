#pragma once
// What the program tells about the machine: the system's name for the
// support and About dialogs, the processor count and the physical memory that
// the file-search limits are made of.
#include <cstdint>
#include <optional>
#include <string>

namespace vtq {

// The version text of a Windows version: 10.0 "10", 6.3 "8.1", 6.2 "8",
// 6.1 "7", 6.0 "Vista", 5.1 "XP", 5.0 "2000", any other as major.minor; then
// a space and the service-pack text when there is one; then a space and
// PlatformName().
std::u16string WindowsVersionName(int32_t Major, int32_t Minor, const std::u16string& ServicePack);

// The running system: PRETTY_NAME of the os-release file ("Linux" when it is
// missing or has none), a space and PlatformName().
std::u16string WindowsVersionName();
// The same from the given os-release file.
std::u16string SystemVersionName(const std::u16string& OsReleaseFile);

// "x64" on x86-64, otherwise the machine name uname gives.
std::u16string PlatformName();

struct TMachineInfo {
  int32_t Processors = 1;       // logical processors, at least 1
  uint64_t PhysicalMemory = 0;  // bytes
};

// The machine's figures, queried at every call, or the figures set by
// SetMachineInfoOverride (for tests; std::nullopt queries the machine again).
TMachineInfo MachineInfo();
void SetMachineInfoOverride(std::optional<TMachineInfo> Info);

}  // namespace vtq
