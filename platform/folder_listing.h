#pragma once
// One folder's entries as the file search lists them on Linux. Symbolic
// links to folders are left out (a link back to an ancestor would make a
// recursive listing endless, and a folder reached by two paths would be
// searched, and replaced, twice); a symbolic link to a file is a file entry
// with the size and date of the file it names, and a dangling link one with
// the link's own. Pipes, sockets and devices, and links to them, are left
// out. A name beginning with "." is hidden. Dates are
// modification times in local time; a folder's is 0 where the system's
// listing tells the type (nothing is looked up for a folder then).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_state.h"

namespace vtq {

struct TFolderEntry {
  std::u16string Name;
  bool IsFolder = false;
  bool Hidden = false;
  bool IsLink = false;
  int64_t Size = 0;
  TDateTime Date = 0;
};

// The entries of Folder but "." and "..", in the order the system gives
// them. False, with the system's message in Error and its errno in
// ErrorNumber, when the folder cannot be opened or read to its end.
bool ListFolder(const std::u16string& Folder, std::vector<TFolderEntry>& Entries, std::u16string* Error = nullptr,
                int* ErrorNumber = nullptr);

// A modification time (seconds and nanoseconds since the epoch) as a date in
// local time.
TDateTime LocalFileDate(int64_t Seconds, int64_t Nanoseconds);

}  // namespace vtq
