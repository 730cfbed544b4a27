/*
 * Moves, copies, replaces and marks files and folders so that a stop midway leaves whole content
 * under the target name. The common path is to fill a temporary file beside the target, set its
 * mode and times, flush it, rename it over the target and flush the folder; moves try a plain
 * rename first and copy only across file systems. Most functions answer false with the reason in
 * errno, which is why errno is saved around cleanup calls, while the path-length functions throw.
 * Changes on disk are reported to NoteFileMutation, which counts them for the whole process and
 * can end it at a chosen count.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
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
  NoteFileMutation();
  ::close(fd);
  return ok;
}

bool SyncParentDirectory(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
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
  // Mode 0600 keeps other users out of the temporary file until the source's permission bits are
  // put on it.
  if (!CreateReplaceTemporary(Utf8ToUtf16(dest), 0600, made)) {
    ::close(in);
    return false;
  }
  const std::string temp = Native(made);
  const int out = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
  const bool moded = out >= 0 && ::fchmod(out, st.st_mode & 07777) == 0;
  if (moded) NoteFileMutation();
  if (!moded) {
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
    // A write may take fewer bytes than asked, so the rest is offered again until the block is
    // done.
    while (done < n) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      NoteFileMutation();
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
    // The times are set after the last write, since a write would move the modification time
    // again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    NoteFileMutation();
    // The bytes must be on disk before the rename; otherwise a power loss could leave the new name
    // leading to incomplete content.
    ok = ::fsync(out) == 0;
    NoteFileMutation();
  }
  const int saved = errno;
  ::close(out);
  ::close(in);
  if (ok && ::rename(temp.c_str(), dest.c_str()) == 0) {
    NoteFileMutation();
    return true;
  }
  ::unlink(temp.c_str());
  NoteFileMutation();
  errno = saved;
  return false;
}

}  // namespace

bool LongPathsEnabled() { return LongPathsFlag().load(); }

void SetLongPathsEnabled(bool enabled) { LongPathsFlag().store(enabled); }

namespace {

// The prefixed form of a path beyond the limit, or EBeyondMaxPath.
std::u16string LongForm(const std::u16string& path) {
  // "C:\x" becomes "\\?\C:\x", and further down "\\srv\share" becomes "\\?\UNC\srv\share". Paths
  // that already have the prefix or start with "/" pass unchanged, and what is left counts as
  // relative and throws.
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
  // The length counts UTF-16 units. 260 passes as it is; from 261 on either the global switch or
  // allowLong must permit the long form.
  if (path.size() <= 260) return path;
  if (!LongPathsEnabled() && !allowLong) throw EBeyondMaxPath(Format(msg::kLongPathsDisabled, {path}));
  return LongForm(path);
}

// The root "/" keeps its slash and an empty path stays empty; "/a//" becomes "/a".
std::u16string WithoutTrailingSlash(std::u16string Path) {
  while (Path.size() > 1 && Path.back() == u'/') Path.pop_back();
  return Path;
}

std::u16string LongFolderPathName(const std::u16string& path) {
  if (path.size() <= 247) return path;
  // A separator at the end does not count towards the limit of 247, so 248 units pass when the
  // last one is a separator. Unlike LongPathName, the global switch is not asked.
  if (path.size() == 248 && (path[247] == u'\\' || path[247] == u'/')) return path;
  return LongForm(path);
}

// Only fmCreate depends on the global switch for a long name; the other modes pass allowLong, so
// an existing long-named file can still be opened.
TFileStreamBeyondMaxPath::TFileStreamBeyondMaxPath(const std::u16string& fileName, uint16_t mode)
    : TFileStream(LongPathName(fileName, mode != fmCreate), mode) {}

bool MoveFileReplacing(const std::u16string& source, const std::u16string& dest) {
  const std::string src = Native(source);
  const std::string dst = Native(dest);
  if (::rename(src.c_str(), dst.c_str()) == 0) {
    NoteFileMutation();
    // The results of these flushes are not used: the rename has already happened and cannot be
    // reported as a failed move.
    SyncPath(dst);
    SyncParentDirectory(dst);
    return true;
  }
  if (errno != EXDEV) return false;
  if (!CopyAcross(src, dst)) return false;
  SyncParentDirectory(dst);
  // The source goes only after the copy is in place and its folder was flushed. If the removal
  // fails the answer is false although the destination already has the new content.
  if (::unlink(src.c_str()) != 0) return false;
  NoteFileMutation();
  return true;
}

void WriteFileReplacing(const std::u16string& fileName, std::string_view bytes, unsigned newMode) {
  ReplaceFileContent(
      fileName,
      [&](TStream& out) {
        // A short write counts as a failure too: 10 bytes asked and 6 written throws.
        if (out.Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
          throw EWriteError(Format(msg::kCannotCreateFile, {fileName, LastErrorText()}));
      },
      newMode);
}

bool DeleteFileName(const std::u16string& fileName) {
  // This removes one name. Other hard links keep the content, and a symbolic link is removed
  // itself, not the file it leads to.
  if (::unlink(Native(fileName).c_str()) != 0) return false;
  NoteFileMutation();
  return true;
}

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
  // Setting read-only clears write permission for everyone, but clearing it gives back only the
  // owner's: 0664 becomes 0444 and then 0644.
  mode_t mode = st.st_mode & 07777;
  if (readOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (::chmod(path.c_str(), mode) != 0) return false;
  NoteFileMutation();
  return true;
}

bool TouchFileChangeTime(const std::u16string& fileName) {
  const int fd = ::open(Native(fileName).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Setting the mode the file already has changes no permission, but the system still updates the
  // change time; the content and modification time stay.
  bool ok = ::fstat(fd, &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0;
  if (ok) NoteFileMutation();
  ::close(fd);
  return ok;
}

bool CopyFileTimes(const std::u16string& source, const std::u16string& dest) {
  struct stat st;
  if (::stat(Native(source).c_str(), &st) != 0) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, Native(dest).c_str(), times, 0) != 0) return false;
  NoteFileMutation();
  return true;
}


// ---- Fault injection ----

namespace {

std::atomic<int64_t>& MutationCount() {
  static std::atomic<int64_t> count{0};
  return count;
}

int64_t ReadFaultLimit() {
  const char* value = std::getenv("VTQ_FILE_FAULT_AFTER");
  if (!value || !*value) return 0;
  char* end = nullptr;
  const long long k = std::strtoll(value, &end, 10);
  // Only a whole positive decimal number counts: "12" gives 12, while "12x", "-3" and "0" give 0,
  // which turns the switch off.
  return end && *end == 0 && k > 0 ? k : 0;
}

std::atomic<int64_t>& FaultLimit() {
  // The environment is read once, at first use; a later change takes effect only through
  // ResetFileFaultSwitch.
  static std::atomic<int64_t> limit{ReadFaultLimit()};
  return limit;
}

}  // namespace

void NoteFileMutation() {
  // fetch_add answers the count before the addition, so n is this change's own number, starting at
  // 1. With a limit of 3 the third call ends the process. _exit runs no destructors or exit
  // handlers, so temporary files are left as a kill would leave them.
  const int64_t n = MutationCount().fetch_add(1) + 1;
  const int64_t k = FaultLimit().load(std::memory_order_relaxed);
  if (k > 0 && n >= k) ::_exit(kFileFaultExitCode);
}

int64_t FileMutationCount() { return MutationCount().load(); }

void ResetFileFaultSwitch() {
  // The count goes back first. If the new limit were set first, a change made on another thread
  // could meet it with the old count and end the process.
  MutationCount().store(0);
  FaultLimit().store(ReadFaultLimit());
}

// ---- Putting a file in place ----

namespace {

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolderNative(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  NoteFileMutation();
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as a failure, as retrying it could loop forever. With size 0
    // the loop is not entered and the answer is true.
    if (w <= 0) return false;
    NoteFileMutation();
    done += static_cast<size_t>(w);
  }
  return true;
}

// Copies from the current position of In to its end; CopyBeside rewinds In before the call.
bool CopyBytes(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buf.data(), static_cast<size_t>(n))) return false;
  }
}

// Gives an open file the permission bits, and where allowed the owner and
// group, of Model.
bool TakeModeOf(int fd, const struct stat& model) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  if (now.st_uid != model.st_uid || now.st_gid != model.st_gid) {
    // Not permitted: the file stays the process's own.
    if (::fchown(fd, model.st_uid, model.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) == 0)
      NoteFileMutation();
  }
  if ((now.st_mode & 07777) == (model.st_mode & 07777)) return true;
  // A refused change of owner is passed over, but refused permission bits are a failure, so
  // callers drop the file instead of putting it in place with the wrong mode.
  if (::fchmod(fd, model.st_mode & 07777) != 0) return false;
  NoteFileMutation();
  return true;
}

// Removes Temp and keeps the errno of the failure before.
bool DropTemporary(const std::string& temp) {
  // unlink may overwrite errno. The answer is always false, so a caller can return this call
  // directly as its own failure.
  const int saved = errno;
  if (::unlink(temp.c_str()) == 0) NoteFileMutation();
  errno = saved;
  return false;
}

// Renames Temp over Dest and flushes Dest's folder. A Temp that is already
// another name of Dest's file (rename then does nothing) is removed.
bool RenameInPlace(const std::string& temp, const std::string& dest) {
  if (::rename(temp.c_str(), dest.c_str()) != 0) return DropTemporary(temp);
  NoteFileMutation();
  struct stat st;
  if (::lstat(temp.c_str(), &st) == 0 && ::unlink(temp.c_str()) == 0) NoteFileMutation();
  // False from here means that the new content is already under Dest's name but the folder could
  // not be flushed.
  return SyncFolderNative(FolderPart(dest));
}

// Copies the open file In to a new temporary file beside Dest with Model's
// mode and owner and the times Times, flushed; Made is its name.
bool CopyBeside(int in, const std::string& dest, const struct stat& model, const struct timespec* times,
                std::string& made) {
  std::u16string name;
  if (!CreateReplaceTemporary(Utf8ToUtf16(dest), 0600, name)) return false;
  made = Native(name);
  const int out = ::open(made.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return DropTemporary(made);
  // The file is already open for writing when it takes the model's mode, so a read-only model does
  // not stop the copy: permissions are checked at open, not at each write.
  bool ok = TakeModeOf(out, model) && ::lseek(in, 0, SEEK_SET) == 0 && CopyBytes(in, out);
  if (ok && times) {
    ok = ::futimens(out, times) == 0;
    NoteFileMutation();
  }
  if (ok) {
    ok = ::fsync(out) == 0;
    NoteFileMutation();
  }
  const int saved = errno;
  ::close(out);
  errno = saved;
  return ok || DropTemporary(made);
}

}  // namespace

bool SyncFolder(const std::u16string& folder) { return SyncFolderNative(Native(folder)); }

unsigned DefaultNewFileMode() {
  // Read, not set: umask(2) would change it for every thread for a moment.
  unsigned mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(status);
  }
  // With a umask of 027 the result is 0640. If the line cannot be read, the mask stays 022 and the
  // result is 0644.
  return 0666u & ~mask;
}

bool ReplaceFileFrom(const std::u16string& source, const std::u16string& dest, bool move, TReplaceModeFrom modeFrom) {
  const std::string src = Native(source);
  // The link is resolved first because rename would otherwise replace the link itself instead of
  // the file it leads to.
  const std::string dst = Native(ResolveFileLinks(dest));
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat sst, dstat;
  if (::fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
    ::close(in);
    if (errno == 0) errno = EINVAL;
    return false;
  }
  const bool destExists = ::stat(dst.c_str(), &dstat) == 0;
  if (destExists && S_ISDIR(dstat.st_mode)) {
    ::close(in);
    errno = EISDIR;
    return false;
  }
  struct stat lst;
  const bool sourceIsLink = ::lstat(src.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  if (destExists && dstat.st_ino == sst.st_ino && dstat.st_dev == sst.st_dev) {
    // Source already leads to Dest's file: a move drops the other name.
    ::close(in);
    if (move && src != dst && ::unlink(src.c_str()) == 0) {
      NoteFileMutation();
      SyncFolderNative(FolderPart(src));
    }
    return true;
  }
  struct stat fresh = sst;  // a new file of the process
  fresh.st_mode = (sst.st_mode & ~static_cast<mode_t>(07777)) | DefaultNewFileMode();
  // Source mode wins when asked for; otherwise an existing Dest keeps its own, and a new one gets
  // the default. With a source of 0600, a Dest of 0644 stays 0644, and a missing Dest under umask
  // 022 becomes 0644 too.
  const struct stat& model =
      modeFrom == TReplaceModeFrom::Source ? sst : destExists ? dstat : fresh;
  const bool sameMode = (sst.st_mode & 07777) == (model.st_mode & 07777) && sst.st_uid == model.st_uid &&
                        sst.st_gid == model.st_gid;
  // A source that is a symbolic link is copied from the file it leads to,
  // which is never changed.
  if (move && !sourceIsLink && (sameMode || sst.st_nlink == 1)) {
    // A source that has only this name may take the mode it needs; a linked
    // one is copied instead, so its other names keep theirs.
    bool ready = sameMode || TakeModeOf(in, model);
    if (ready) {
      // The source's bytes are flushed before the rename, so Dest's name does not lead to content
      // that is not yet on disk.
      ready = ::fsync(in) == 0;
      NoteFileMutation();
    }
    if (ready && ::rename(src.c_str(), dst.c_str()) == 0) {
      NoteFileMutation();
      // Both names of one file: rename did nothing.
      struct stat again;
      if (::lstat(src.c_str(), &again) == 0 && again.st_ino == sst.st_ino && ::unlink(src.c_str()) == 0)
        NoteFileMutation();
      // The rename changed two folders when they differ, and both are flushed; only the flush of
      // Dest's folder decides the answer.
      const bool synced = SyncFolderNative(FolderPart(dst));
      if (FolderPart(src) != FolderPart(dst)) SyncFolderNative(FolderPart(src));
      ::close(in);
      return synced;
    }
    // Only a rename refused for crossing file systems goes on to the copy below; other failures
    // end here with their errno.
    if (!ready || errno != EXDEV) {
      const int saved = errno;
      ::close(in);
      errno = saved;
      return false;
    }
  }
  std::string temp;
  const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  if (!CopyBeside(in, dst, model, times, temp)) {
    const int saved = errno;
    ::close(in);
    errno = saved;
    return false;
  }
  ::close(in);
  // For a move, the source is removed only after this succeeds, so a failed rename or folder flush
  // leaves it where it was.
  if (!RenameInPlace(temp, dst)) return false;
  if (move) {
    if (::unlink(src.c_str()) != 0) return false;
    NoteFileMutation();
    SyncFolderNative(FolderPart(src));
  }
  return true;
}

bool ReplaceFileWithData(const std::u16string& dest, const void* data, size_t size, unsigned newMode) {
  const std::string dst = Native(ResolveFileLinks(dest));
  struct stat dstat;
  const bool destExists = ::stat(dst.c_str(), &dstat) == 0;
  if (destExists && S_ISDIR(dstat.st_mode)) {
    errno = EISDIR;
    return false;
  }
  std::u16string name;
  // NewMode matters only for a new Dest, as an existing one passes on its mode. It should let the
  // owner write, because the temporary file is opened again by name for writing.
  if (!CreateReplaceTemporary(Utf8ToUtf16(dst), newMode, name)) return false;
  const std::string temp = Native(name);
  const int out = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return DropTemporary(temp);
  bool ok = (!destExists || TakeModeOf(out, dstat)) && WriteAll(out, data, size);
  if (ok) {
    ok = ::fsync(out) == 0;
    NoteFileMutation();
  }
  const int saved = errno;
  ::close(out);
  errno = saved;
  if (!ok) return DropTemporary(temp);
  // The rename gives Dest a new file, so other hard links of the old one keep the old content.
  return RenameInPlace(temp, dst);
}

// Prefers a hard link over copying bytes. Copy then shares the file with Source: it keeps the old
// content when Source is replaced by a rename, but would change along with it if the file were
// rewritten in place.
bool KeepFileAs(const std::u16string& source, const std::u16string& copy) {
  const std::string src = Native(ResolveFileLinks(source));
  const std::string dst = Native(copy);
  struct stat sst, cst;
  if (::stat(src.c_str(), &sst) != 0) return false;
  if (!S_ISREG(sst.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // lstat looks at Copy itself, so a symbolic link there is replaced and the file it leads to is
  // left alone.
  const bool copyExists = ::lstat(dst.c_str(), &cst) == 0;
  if (copyExists && cst.st_ino == sst.st_ino && cst.st_dev == sst.st_dev) return SyncFolderNative(FolderPart(dst));
  if (copyExists && S_ISDIR(cst.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // A second name of the file: at Copy itself when it is free, else beside it
  // and renamed over it.
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id separates running processes and the counter separates calls and threads,
    // giving names such as "x.~vtq1234-l0~". If one is taken, the next attempt uses the next
    // number.
    const std::string name =
        copyExists ? dst + ".~vtq" + std::to_string(::getpid()) + "-l" + std::to_string(counter.fetch_add(1)) + "~"
                   : dst;
    if (::link(src.c_str(), name.c_str()) == 0) {
      NoteFileMutation();
      if (name == dst) return SyncFolderNative(FolderPart(dst));
      return RenameInPlace(name, dst);
    }
    if (errno != EEXIST) break;
    if (!copyExists) return KeepFileAs(source, copy);  // made meanwhile: replace it
  }
  // No link here (another file system, or links refused): a copy with the
  // file's bytes, times and mode.
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string temp;
  const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  const bool made = CopyBeside(in, dst, sst, times, temp);
  const int saved = errno;
  ::close(in);
  errno = saved;
  return made && RenameInPlace(temp, dst);
}

namespace {

// A copy of a folder tree with its files' bytes, modes and times; symbolic
// links stay links. Files other than folders, regular files and links are
// refused (EINVAL), so nothing of the source is silently left behind.
bool CopyTreeNative(const std::string& src, const std::string& dst) {
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISLNK(st.st_mode)) {
    // The extra byte reveals a target that grew after lstat: for a size of 10 the buffer holds 11,
    // and a result of 11 may be cut off, so it is refused. A reported size of 0 falls back to 255.
    std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
    if (n < 0 || size_t(n) >= target.size()) return false;
    if (::symlink(std::string(target.data(), size_t(n)).c_str(), dst.c_str()) != 0) return false;
    NoteFileMutation();
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string temp;
    const bool made = CopyBeside(in, dst, st, times, temp);
    const int saved = errno;
    ::close(in);
    errno = saved;
    return made && RenameInPlace(temp, dst);
  }
  if (!S_ISDIR(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // The folder starts as 0700 so that it can be filled even when the source folder is read-only.
  // Its real mode and times come after the loop, since adding entries would change the
  // modification time.
  if (::mkdir(dst.c_str(), 0700) != 0) return false;
  NoteFileMutation();
  DIR* dir = ::opendir(src.c_str());
  if (!dir) return false;
  bool ok = true;
  while (ok) {
    // readdir answers null both at the end and on an error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      ok = errno == 0;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ok = CopyTreeNative(src + "/" + name, dst + "/" + name);
  }
  const int saved = errno;
  ::closedir(dir);
  errno = saved;
  if (!ok) return false;
  ok = ::chmod(dst.c_str(), st.st_mode & 07777) == 0;
  NoteFileMutation();
  if (ok) {
    ok = ::utimensat(AT_FDCWD, dst.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    NoteFileMutation();
  }
  return ok && SyncFolderNative(dst);
}

int RemoveTreeEntry(const char* path, const struct stat*, int kind, struct FTW*) {
  // FTW_DP marks a folder whose entries were already visited, so it is empty and rmdir can take
  // it. A result other than 0 stops the walk.
  const int result = kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
  if (result == 0) NoteFileMutation();
  return result;
}

// Removes a tree without following its links.
bool RemoveTreeNative(const std::string& path) {
  return ::nftw(path.c_str(), RemoveTreeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace

bool MoveFolderTo(const std::u16string& source, const std::u16string& dest) {
  // Trailing slashes must go: FolderPart("/a/b/") would answer "/a/b" instead of "/a", and the
  // temporary name would fall inside the destination folder.
  std::string src = Native(source), dst = Native(dest);
  while (src.size() > 1 && src.back() == '/') src.pop_back();
  while (dst.size() > 1 && dst.back() == '/') dst.pop_back();
  struct stat st;
  // The check is needed because rename would silently replace an empty folder. lstat also finds a
  // dangling link at the destination.
  if (::lstat(dst.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    if (errno != EXDEV) return false;
    // Another file system: the tree is copied beside the destination under a
    // temporary name, renamed into place once complete, and only then is the
    // source removed. A stop in between leaves the source whole.
    static std::atomic<uint32_t> counter{0};
    const std::string temp =
        dst + ".~vtq" + std::to_string(::getpid()) + "-d" + std::to_string(counter.fetch_add(1)) + "~";
    if (!CopyTreeNative(src, temp) || ::rename(temp.c_str(), dst.c_str()) != 0) {
      const int saved = errno;
      RemoveTreeNative(temp);
      errno = saved;
      return false;
    }
    NoteFileMutation();
    SyncFolderNative(FolderPart(dst));
    RemoveTreeNative(src);
    SyncFolderNative(FolderPart(src));
    return true;
  }
  NoteFileMutation();
  SyncFolderNative(FolderPart(dst));
  if (FolderPart(src) != FolderPart(dst)) SyncFolderNative(FolderPart(src));
  return true;
}

bool SetFileModifiedLocal(const std::u16string& fileName, double date) {
  // Local seconds since 1970; the offset is that of the moment itself.
  const double local = (date - 25569.0) * 86400.0;
  // The local time is first taken as if it were UTC, then corrected by the zone's offset. At one
  // hour ahead, 25569.5 gives 43200 and then 39600. The second pass asks for the offset at the
  // corrected moment, which matters near a clock change.
  time_t guess = static_cast<time_t>(std::floor(local));
  std::tm parts{};
  for (int i = 0; i < 2; ++i) {
    if (!::localtime_r(&guess, &parts)) return false;
    guess = static_cast<time_t>(std::floor(local)) - parts.tm_gmtoff;
  }
  // floor keeps the fraction positive before 1970 as well: -0.5 s becomes second -1 and fraction
  // 0.5.
  const double fraction = local - std::floor(local);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // The access time is left as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = guess;
  times[1].tv_nsec = static_cast<long>(std::llround(fraction * 1000.0)) * 1000000L;
  // Rounding can reach a full second: a fraction of 0.9996 gives 1000 ms, which must carry over
  // because tv_nsec has to stay below 1000000000.
  if (times[1].tv_nsec >= 1000000000L) {
    times[1].tv_sec += 1;
    times[1].tv_nsec -= 1000000000L;
  }
  const std::string path = Native(fileName);
  // Read access is enough, because setting explicit times depends on owning the file and not on
  // how it was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::futimens(fd, times) == 0;
  if (ok) {
    NoteFileMutation();
    ok = ::fsync(fd) == 0;
    NoteFileMutation();
  }
  ::close(fd);
  return ok;
}

}  // namespace vtq
