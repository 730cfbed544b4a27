#pragma once
// Progress on the program's launcher entry: the freedesktop launcher-entry
// signal "Update" (com.canonical.Unity.LauncherEntry) on the session bus,
// carrying "progress" (completed / total) and "progress-visible". The state
// calls keep the last value; paused shows the value as it stands. Without a
// session bus every call does nothing.
#include <cstdint>
#include <string>

namespace vtq {

// The launcher entry the signal names, "application://vantorique.desktop".
inline constexpr char kLauncherEntryUri[] = "application://vantorique.desktop";
inline constexpr char kLauncherEntryPath[] = "/com/kavrel/vantorique/launcherentry";
inline constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";

// Connects to the session bus, once per process.
void TaskbarInit();
void TaskbarProgressNormal();
void TaskbarProgressPaused();
void TaskbarProgressNone();
void TaskbarSetProgress(uint64_t Completed, uint64_t Total);
// Whether TaskbarInit found a session bus.
bool TaskbarConnected();

}  // namespace vtq
