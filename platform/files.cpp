#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/file_messages.h"
#include "platform/file_replace.h"
#include "platform/file_state.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

std::atomic<bool>& LongPathsFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

bool IsDrivePath(const std::u16string& p) {
  if (p.size() < 3) return false;
  const char16_t c = p[0];
  const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  return letter && p[1] == u':' && p[2] == u'\\';
}

std::string Native(const std::u16string& s) { return Utf16ToUtf8(s); }

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool SyncParentDirectory(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return SyncPath(dir);
}

// Copies source onto dest through a temporary file beside dest, so a failed
// copy never leaves a half-written destination.
bool CopyAcross(const std::string& source, const std::string& dest) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  std::u16string made;
  if (!CreateReplaceTemporary(Utf8ToUtf16(dest), 0600, made)) {
    ::close(in);
    return false;
  }
  const std::string temp = Native(made);
  const int out = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0 || ::fchmod(out, st.st_mode & 07777) != 0) {
    const int saved = errno;
    if (out >= 0) ::close(out);
    ::unlink(temp.c_str());
    errno = saved;
    ::close(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ok = ::fsync(out) == 0;
  }
  const int saved = errno;
  ::close(out);
  ::close(in);
  if (ok && ::rename(temp.c_str(), dest.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  errno = saved;
  return false;
}

}  // namespace

bool LongPathsEnabled() { return LongPathsFlag().load(); }

void SetLongPathsEnabled(bool enabled) { LongPathsFlag().store(enabled); }

namespace {

// The prefixed form of a path beyond the limit, or EBeyondMaxPath.
std::u16string LongForm(const std::u16string& path) {
  if (IsDrivePath(path)) return u"\\\\?\\" + path;
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    if (path.size() > 2 && path[2] == u'?') return path;
    return u"\\\\?\\UNC\\" + path.substr(2);
  }
  if (!path.empty() && path[0] == u'/') return path;
  throw EBeyondMaxPath(Format(msg::kRelativePathTooLong, {path}));
}

}  // namespace

std::u16string LongPathName(const std::u16string& path, bool allowLong) {
  if (path.size() <= 260) return path;
  if (!LongPathsEnabled() && !allowLong) throw EBeyondMaxPath(Format(msg::kLongPathsDisabled, {path}));
  return LongForm(path);
}

std::u16string LongFolderPathName(const std::u16string& path) {
  if (path.size() <= 247) return path;
  if (path.size() == 248 && (path[247] == u'\\' || path[247] == u'/')) return path;
  return LongForm(path);
}

TFileStreamBeyondMaxPath::TFileStreamBeyondMaxPath(const std::u16string& fileName, uint16_t mode)
    : TFileStream(LongPathName(fileName, mode != fmCreate), mode) {}

bool MoveFileReplacing(const std::u16string& source, const std::u16string& dest) {
  const std::string src = Native(source);
  const std::string dst = Native(dest);
  if (::rename(src.c_str(), dst.c_str()) == 0) {
    SyncPath(dst);
    SyncParentDirectory(dst);
    return true;
  }
  if (errno != EXDEV) return false;
  if (!CopyAcross(src, dst)) return false;
  SyncParentDirectory(dst);
  if (::unlink(src.c_str()) != 0) return false;
  return true;
}

void WriteFileReplacing(const std::u16string& fileName, std::string_view bytes, unsigned newMode) {
  ReplaceFileContent(
      fileName,
      [&](TStream& out) {
        if (out.Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
          throw EWriteError(Format(msg::kCannotCreateFile, {fileName, LastErrorText()}));
      },
      newMode);
}

bool DeleteFileName(const std::u16string& fileName) { return ::unlink(Native(fileName).c_str()) == 0; }

bool FileExists(const std::u16string& fileName) {
  struct stat st;
  return ::stat(Native(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileIsReadOnly(const std::u16string& fileName) {
  struct stat st;
  if (::stat(Native(fileName).c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

bool SetFileReadOnly(const std::u16string& fileName, bool readOnly) {
  const std::string path = Native(fileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (readOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return ::chmod(path.c_str(), mode) == 0;
}

bool TouchFileChangeTime(const std::u16string& fileName) {
  const int fd = ::open(Native(fileName).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0;
  ::close(fd);
  return ok;
}

bool CopyFileTimes(const std::u16string& source, const std::u16string& dest) {
  struct stat st;
  if (::stat(Native(source).c_str(), &st) != 0) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::utimensat(AT_FDCWD, Native(dest).c_str(), times, 0) == 0;
}

}  // namespace vtq
