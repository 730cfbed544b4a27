/*
 * Replaces a file's content so that an unfinished write can be undone. Normally the new content
 * goes to a temporary file in the same folder, which Commit flushes and renames over the target. A
 * file with several hard links is instead copied aside, emptied and rewritten in place, because a
 * rename would separate it from its other names. Unless Commit has succeeded, the destructor
 * deletes the temporary file or copies the old content back. Temporary files of processes that no
 * longer run are recognised by name and removed separately.
 */
#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_messages.h"
#include "platform/file_state.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// "<target>.~vtq<pid>-<n>~" holds new content; "<target>.~vtqold<pid>-<n>~"
// the old content of a file rewritten in place.
constexpr std::string_view kTempLead = ".~vtq";
// Begins with kTempLead, but the letters after it fail the digit check in IsReplaceTemporaryName.
// The stale-file cleanup therefore leaves these copies alone, as one may hold the only old
// content.
constexpr std::string_view kKeptLead = ".~vtqold";

std::string Native(const std::u16string& s) { return Utf16ToUtf8(s); }

[[noreturn]] void CannotCreate(const std::u16string& name, int error) {
  throw EFCreateError(Format(msg::kCannotCreateFile, {name, Utf8ToUtf16(std::strerror(error))}));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a" gives ".", "/a" gives "/" and "/d/a" gives "/d".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolderOf(const std::string& path) {
  // A new or renamed entry is sure to survive a crash only once its folder has been synced too.
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  NoteFileMutation();
  ::close(fd);
  return ok;
}

// The file a chain of symbolic links leads to, also when it does not exist
// yet (a dangling link is followed, so the link stays a link).
std::string ResolveLinks(std::string path) {
  // The limit ends a cycle of links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The spare byte makes a cut-off result visible: if the link grew after lstat, readlink fills
    // the whole buffer.
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return path;
    std::string link(buf.data(), static_cast<size_t>(n));
    // A relative link counts from the folder of the link itself: "/d/a" pointing to "b" leads to
    // "/d/b".
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return path;
}

std::atomic<uint32_t>& TempCounter() {
  static std::atomic<uint32_t> counter{0};
  return counter;
}

// Makes a new file of this program's naming beside Target (O_EXCL, with the
// target's permissions and owner when it exists). False with errno set.
bool MakeBeside(const std::u16string& target, std::string_view lead, bool modelled, unsigned newMode,
                std::u16string& made) {
  const std::string path = Native(target);
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter is shared by the whole process, so threads get different numbers, and the
    // process id keeps processes apart.
    const uint32_t n = TempCounter().fetch_add(1);
    const std::string suffix = std::string(lead) + std::to_string(::getpid()) + "-" + std::to_string(n) + "~";
    std::string name = path;
    // A long file name leaves no room for the suffix: the temporary file
    // takes only the name's start (cut between characters).
    if (path.size() - nameStart + suffix.size() > NAME_MAX) {
      // With the 12-byte suffix ".~vtq1234-0~" and a NAME_MAX of 255, 243 bytes of the name
      // remain. The loop then steps back while the cut would fall on a UTF-8 continuation byte.
      size_t keep = NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 0;
      while (keep > 0 && (static_cast<unsigned char>(path[nameStart + keep]) & 0xC0) == 0x80) --keep;
      name = path.substr(0, nameStart + keep);
    }
    made = Utf8ToUtf16(name + suffix);
    if (CreateNewFile(made, modelled ? target : std::u16string(), newMode)) return true;
    // Only a name already taken is worth another number. Other errors go back to the caller in
    // errno.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool CopyContent(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return false;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // A write may take fewer bytes than offered, so the rest is offered again.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buf.data() + done, static_cast<size_t>(n - done));
      NoteFileMutation();
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

std::u16string ResolveFileLinks(const std::u16string& fileName) {
  return Utf8ToUtf16(ResolveLinks(Native(fileName)));
}

// The target is taken as given, without following links, and the new file gets mode rather than
// the target's permissions.
bool CreateReplaceTemporary(const std::u16string& target, unsigned mode, std::u16string& made) {
  return MakeBeside(target, kTempLead, false, mode, made);
}

TFileReplace::TFileReplace(const std::u16string& fileName, unsigned newMode) : name_(fileName) {
  if (fileName.empty()) CannotCreate(fileName, ENOENT);
  const std::string target = ResolveLinks(Native(fileName));
  target_ = Utf8ToUtf16(target);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // A rename needs write permission on the folder only, so without these checks a read-only file
  // would be replaced.
  if (exists) {
    if (!S_ISREG(st.st_mode)) CannotCreate(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Read-only for its owner, or not writable by this process.
    if ((st.st_mode & S_IWUSR) == 0) CannotCreate(fileName, EACCES);
    if (::access(target.c_str(), W_OK) != 0) CannotCreate(fileName, errno);
  }
  in_place_ = exists && st.st_nlink > 1;
  if (!MakeBeside(target_, in_place_ ? kKeptLead : kTempLead, exists, newMode, temp_)) CannotCreate(temp_, errno);
  if (!in_place_) {
    try {
      out_ = std::make_unique<TFileStream>(temp_, fmOpenReadWrite | fmShareDenyWrite);
    } catch (...) {
      // The destructor does not run when the constructor throws, so the temporary file is removed
      // here.
      DeleteFileName(temp_);
      throw;
    }
    return;
  }
  // A linked file: its old content goes to the copy, which reaches the disk
  // before the file is emptied.
  try {
    TFileStream old(target_, fmOpenRead | fmShareDenyNone);
    TFileStream copy(temp_, fmOpenReadWrite);
    // The copy keeps the file's times too: a backup taken from it has them.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times are set after the copying, because writing changes them.
    const bool timed = CopyContent(old.Handle(), copy.Handle()) && ::futimens(copy.Handle(), times) == 0;
    if (timed) NoteFileMutation();
    if (!timed || !copy.Flush() ||
        !SyncFolderOf(Native(temp_)))
      CannotCreate(temp_, errno);
    // Up to here the target is untouched. A non-null out_ tells Restore that the target may have
    // been emptied.
    out_ = std::make_unique<TFileStream>(target_, fmOpenReadWrite | fmShareDenyWrite);
    if (!TruncateFileStream(*out_, 0)) CannotCreate(fileName, errno);
  } catch (...) {
    out_.reset();
    DeleteFileName(temp_);
    throw;
  }
}

TFileReplace::~TFileReplace() {
  if (committed_) return;
  if (in_place_)
    Restore();
  else {
    // Closes the stream before its file is deleted.
    out_.reset();
    DeleteFileName(temp_);
  }
}

void TFileReplace::Restore() noexcept {
  try {
    if (!out_) return;  // the target was never emptied
    const int in = ::open(Native(temp_).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    // Truncating does not move the file position. Without the seek, the old content would land
    // behind a gap of zero bytes.
    const bool ok = ::ftruncate(out_->Handle(), 0) == 0 && (NoteFileMutation(), true) && ::lseek(out_->Handle(), 0, SEEK_SET) == 0 &&
                    CopyContent(in, out_->Handle()) && out_->Flush();
    ::close(in);
    out_.reset();
    if (ok) DeleteFileName(temp_);  // else the copy is all that is left
  } catch (...) {
  }
}

// Can be called once only, since it hands out_ to the caller, still open on the file's new
// content.
std::unique_ptr<TFileStream> TFileReplace::Commit() {
  // The content must be on disk before the rename. Otherwise a crash could leave the target's name
  // on an incomplete file.
  if (!out_->Flush()) throw EWriteError(Format(msg::kCannotCreateFile, {name_, LastErrorText()}));
  if (in_place_) {
    committed_ = true;
    DeleteFileName(temp_);
    SyncFolderOf(Native(target_));
    return std::move(out_);
  }
  const std::string temp = Native(temp_);
  const std::string target = Native(target_);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    CannotCreate(name_, error);  // the destructor removes the temporary file
  }
  NoteFileMutation();
  // Set before the folder is synced: the rename has happened, so even if the sync fails there is
  // nothing for the destructor to undo.
  committed_ = true;
  if (!SyncFolderOf(target)) throw EWriteError(Format(msg::kCannotCreateFile, {name_, LastErrorText()}));
  return std::move(out_);
}

void ReplaceFileContent(const std::u16string& fileName, const std::function<void(TStream&)>& write, unsigned newMode) {
  TFileReplace replace(fileName, newMode);
  write(replace.Stream());
  // The returned stream is dropped, which closes the file. If write throws, this line is not
  // reached and the destructor undoes the work.
  replace.Commit();
}

bool IsReplaceTemporaryName(std::u16string_view fileName, int64_t& pid) {
  const std::string name = Utf16ToUtf8(std::u16string(fileName));
  if (name.size() < 2 || name.back() != '~') return false;
  // Searches from the end, as the target's own name may contain the same characters. Something
  // must precede the lead.
  const size_t lead = name.rfind(kTempLead);
  if (lead == std::string::npos || lead == 0) return false;
  const size_t at = lead + kTempLead.size();
  const size_t dash = name.find('-', at);
  // Both numbers need at least one digit. In "a.txt.~vtq12-3~", at is 10, dash is 12 and the size
  // 15, so the process id is 12.
  if (dash == std::string::npos || dash == at || dash + 1 >= name.size() - 1) return false;
  pid = 0;
  for (size_t i = at; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 1'000'000'000) return false;
    pid = pid * 10 + (name[i] - '0');
  }
  for (size_t i = dash + 1; i + 1 < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return pid > 0;
}

int RemoveStaleReplaceFiles(const std::u16string& folder) {
  const std::string dir = Native(folder);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  // Names are collected first, so the folder does not change while it is being read.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    int64_t pid = 0;
    if (!IsReplaceTemporaryName(Utf8ToUtf16(e->d_name), pid)) continue;
    // A writer that still runs (another instance) keeps its file.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    // Signal 0 only tests whether the process exists. EPERM means that it does but belongs to
    // someone else.
    stale.push_back(dir + "/" + e->d_name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& path : stale) {
    struct stat st;
    // lstat does not follow links, so a symbolic link or folder with a matching name is kept.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
      NoteFileMutation();
      ++removed;
    }
  }
  return removed;
}

}  // namespace vtq
