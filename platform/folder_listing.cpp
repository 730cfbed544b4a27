#include "platform/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/date_time.h"
#include "platform/utf.h"

namespace vtq {

TDateTime LocalFileDate(int64_t Seconds, int64_t Nanoseconds) {
  const time_t t = static_cast<time_t>(Seconds);
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  TDateTime date = 0;
  // A leap second (60) is read as the last second of its minute.
  if (!TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(Nanoseconds / 1000000), date))
    return 0;
  return date;
}

namespace {

bool ListingFailed(int Number, std::u16string* Error, int* ErrorNumber) {
  if (Error) *Error = Utf8ToUtf16(std::strerror(Number));
  if (ErrorNumber) *ErrorNumber = Number;
  return false;
}

}  // namespace

// A record that getdents64 fills in: the inode (8 bytes), the next offset
// (8), the record's length (2), the type (1), then the name and its 0.
constexpr size_t kRecordLengthAt = 16;
constexpr size_t kRecordNameAt = 19;

bool ListFolder(const std::u16string& Folder, std::vector<TFolderEntry>& Entries, std::u16string* Error,
                int* ErrorNumber) {
  Entries.clear();
  const std::string folder = Utf16ToUtf8(Folder);
  // The folder is read straight into a buffer on the stack: opendir would
  // take a fresh heap buffer of 32 KiB for every folder, whose pages a tree
  // of many small folders faults in again and again.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ListingFailed(errno, Error, ErrorNumber);
  // Entries are looked at relative to the open folder, so that a long path
  // above it does not hide them.
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      const int number = errno;
      if (number == EINTR) continue;
      ::close(fd);
      Entries.clear();
      return ListingFailed(number, Error, ErrorNumber);
    }
    for (long at = 0; at < got;) {
      const char* record = buffer + at;
      uint16_t length;
      std::memcpy(&length, record + kRecordLengthAt, sizeof length);
      if (length == 0) break;
      at += length;
      const char* name = record + kRecordNameAt;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct stat own {};
      if (fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since the listing began
      TFolderEntry entry;
      entry.Name = Utf8ToUtf16(name);
      entry.Hidden = name[0] == '.';
      struct stat st = own;
      if (S_ISLNK(own.st_mode)) {
        entry.IsLink = true;
        struct stat target {};
        if (fstatat(fd, name, &target, 0) == 0) {
          if (S_ISDIR(target.st_mode)) continue;
          st = target;
        }
      }
      entry.IsFolder = S_ISDIR(st.st_mode);
      entry.Size = entry.IsFolder ? 0 : static_cast<int64_t>(st.st_size);
      entry.Date = LocalFileDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
      Entries.push_back(std::move(entry));
    }
  }
  ::close(fd);
  return true;
}

}  // namespace vtq
