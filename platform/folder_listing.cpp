#include "platform/folder_listing.h"

#include <dirent.h>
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

bool ListFolder(const std::u16string& Folder, std::vector<TFolderEntry>& Entries, std::u16string* Error) {
  Entries.clear();
  const std::string folder = Utf16ToUtf8(Folder);
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    if (Error) *Error = Utf8ToUtf16(std::strerror(errno));
    return false;
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0) continue;  // gone since the listing began
    TFolderEntry entry;
    entry.Name = Utf8ToUtf16(name);
    entry.Hidden = name[0] == '.';
    struct stat st = own;
    if (S_ISLNK(own.st_mode)) {
      entry.IsLink = true;
      struct stat target {};
      if (stat(path.c_str(), &target) == 0) {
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
