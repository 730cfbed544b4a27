#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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

bool ListFolder(const std::u16string& Folder, std::vector<TFolderEntry>& Entries, std::u16string* Error,
                int* ErrorNumber) {
  Entries.clear();
  const std::string folder = Utf16ToUtf8(Folder);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return ListingFailed(errno, Error, ErrorNumber);
  // Entries are looked at relative to the open folder, so that a long path
  // above it does not hide them.
  const int fd = dirfd(dir);
  for (;;) {
    // readdir tells an error from the end only through errno.
    errno = 0;
    dirent* d = readdir(dir);
    if (!d) {
      const int number = errno;
      if (number == 0) break;
      closedir(dir);
      Entries.clear();
      return ListingFailed(number, Error, ErrorNumber);
    }
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat own {};
    if (fstatat(fd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since the listing began
    TFolderEntry entry;
    entry.Name = Utf8ToUtf16(name);
    entry.Hidden = name[0] == '.';
    struct stat st = own;
    if (S_ISLNK(own.st_mode)) {
      entry.IsLink = true;
      struct stat target {};
      if (fstatat(fd, name.c_str(), &target, 0) == 0) {
        if (S_ISDIR(target.st_mode)) continue;
        st = target;
      }
    }
    entry.IsFolder = S_ISDIR(st.st_mode);
    entry.Size = entry.IsFolder ? 0 : static_cast<int64_t>(st.st_size);
    entry.Date = LocalFileDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    Entries.push_back(std::move(entry));
  }
  closedir(dir);
  return true;
}

}  // namespace vtq
