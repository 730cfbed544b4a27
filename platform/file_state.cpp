/*
 * Answers questions about files by asking the system afresh on each call, and creates or cuts
 * files. The stat-based checks follow symbolic links, while FileLinkTarget looks at the name
 * itself first. Failures come back as false, 0 or the unchanged name, and LastErrorText puts errno
 * into words, so it must be called before another system call changes errno.
 */
#include "platform/file_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// Days between 30 December 1899 and 1 January 1970.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kMillisecondsPerDay = 86400000.0;

std::string Native(const std::u16string& s) { return Utf16ToUtf8(s); }

}  // namespace

bool FileAge(const std::u16string& fileName, TDateTime& date) {
  struct stat st;
  if (::stat(Native(fileName).c_str(), &st) != 0) return false;
  // The integer division drops what is below a millisecond. Noon on 1 January 1970 is 43200 s, so
  // 43200000 ms, and the date becomes 25569.5.
  const double ms = double(st.st_mtim.tv_sec) * 1000.0 + double(st.st_mtim.tv_nsec / 1000000);
  date = kUnixEpochDays + ms / kMillisecondsPerDay;
  return true;
}

int64_t DateTimeToMilliseconds(TDateTime date) { return std::llround(date * kMillisecondsPerDay); }

bool FileReadOnlyAttribute(const std::u16string& fileName, bool& readOnly) {
  struct stat st;
  if (::stat(Native(fileName).c_str(), &st) != 0) return false;
  readOnly = (st.st_mode & S_IWUSR) == 0;
  return true;
}

bool SameFile(const std::u16string& a, const std::u16string& b) {
  struct stat sa, sb;
  if (::stat(Native(a).c_str(), &sa) != 0 || ::stat(Native(b).c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device, so both values must match.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int32_t FileLinkCount(const std::u16string& fileName) {
  struct stat st;
  if (::stat(Native(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int32_t>(st.st_nlink);
}

std::u16string FileLinkTarget(const std::u16string& fileName) {
  const std::string path = Native(fileName);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return fileName;
  char resolved[PATH_MAX];
  // A dangling link cannot be resolved here, so its own name comes back.
  if (!::realpath(path.c_str(), resolved)) return fileName;
  return Utf8ToUtf16(resolved);
}

uint32_t GetTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool CreateNewFile(const std::u16string& fileName, const std::u16string& modelFile, unsigned newMode) {
  const int fd = ::open(Native(fileName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(newMode));
  if (fd < 0) return false;
  NoteFileMutation();
  struct stat st;
  bool ok = true;
  if (!modelFile.empty() && ::stat(Native(modelFile).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The owner and group follow the model where the process may give them
    // (a file saved by another user keeps its owner); the permission bits always.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Not permitted: the file stays the process's own.
    }
    // The mode is set after the owner, because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    NoteFileMutation();
  }
  const int saved = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(Native(fileName).c_str());
    errno = saved;
  }
  return ok;
}

bool TruncateFileStream(TFileStream& stream, int64_t size) {
  const bool cut = ::ftruncate(stream.Handle(), static_cast<off_t>(size)) == 0;
  NoteFileMutation();
  // Cutting does not move the stream's position, so the seek puts it at the new end, where the
  // next write continues.
  return cut && stream.Seek(size, soBeginning) == size;
}

std::u16string LastErrorText() { return Utf8ToUtf16(std::strerror(errno)); }

}  // namespace vtq
