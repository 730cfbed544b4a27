#pragma once
// A temporary folder per test and small file helpers for the tests of the
// engine's target, backup, undo and temporary-storage code.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/disk_files.h"
#include "platform/utf.h"

namespace vtq::testing_support {

using vtq::FolderNames;
using vtq::ReadFileBytes;
using vtq::WriteFileBytes;

class TScratchFolder {
 public:
  // In Base: a memory file system (/dev/shm) suits tests that flush much
  // and only kill processes, not machines.
  explicit TScratchFolder(const std::string& Base = "/tmp") {
    std::string tmpl = Base + "/vtq_fsw_XXXXXX";
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TScratchFolder() {
    if (!path_.empty()) std::system(("chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str());
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string P(const std::string& name) const { return path_ + "/" + name; }
  std::u16string U(const std::string& name) const { return Utf8ToUtf16(P(name)); }
  std::u16string U() const { return Utf8ToUtf16(path_); }

 private:
  std::string path_;
};

// /dev/shm when it can be used, else /tmp.
inline std::string MemoryBackedBase() {
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

// Removes a file or a whole folder.
inline void RemoveAll(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

inline int64_t MtimeNs(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

inline void SetMtime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}


}  // namespace vtq::testing_support
