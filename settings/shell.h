#pragma once
// The file system as the rest of the program sees it: existence tests that
// survive access errors, file dates and sizes, creating folder chains, and
// turning dropped, typed or command-line file references into real paths.
// The long-path forms themselves (LongPathName, LongFolderPathName,
// TFileStreamBeyondMaxPath) are in platform/files.h.
#include <cstdint>
#include <string>

#include "platform/file_state.h"

namespace vtq {

// True when something exists at Path (IsFolder tells whether it is a folder).
// A path that is missing, runs through a non-folder or is too long is not
// there; after any other failure (no right to look) the name is looked up in
// its parent folder.
bool FileOrFolderExists(const std::u16string& Path, bool& IsFolder);
// FileOrFolderExists of LongPathName(Path, true).
bool LongPathExists(const std::u16string& Path);

// For an existing file (not a folder): its last-write time in local time and
// its size. False otherwise.
bool GetFileTimeAndSize(const std::u16string& Path, TDateTime& Time, int64_t& Size);

// Creates the folder and every missing parent; true when the folder exists at
// the end. A relative path too long for LongFolderPathName raises
// EBeyondMaxPath.
bool ForceFolders(const std::u16string& Folder);

// A file reference made into a path: a "file://" URL (any case) whose host is
// empty or "localhost" becomes its path with percent escapes decoded as UTF-8
// (an escape sequence that is not valid UTF-8, or "%00", stays as written); a
// reference that does not begin with "/" is made absolute against the current
// folder ("." and ".." resolved); a desktop link (".desktop", any case) is
// replaced by ResolveShortcut of it.
std::u16string ResolveFilePath(const std::u16string& Reference);

// The target of a desktop link; the link's own path when it cannot be read or
// its target is empty.
std::u16string ResolveShortcut(const std::u16string& Path);

// The path of a "file://" URL (any case) whose host is empty or "localhost",
// decoded with DecodeFileUrlPath; false for any other text.
bool FileUrlToPath(const std::u16string& Url, std::u16string& Path);

// Decodes the percent escapes of a URL path as UTF-8 bytes: a run of escapes
// that does not form valid UTF-8 (or encodes U+0000) stays as written, and so
// does a "%" not followed by two hexadecimal digits. "+" stays a plus sign.
std::u16string DecodeFileUrlPath(const std::u16string& Path);

}  // namespace vtq
