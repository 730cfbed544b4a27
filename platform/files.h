#pragma once
// File operations of the platform: long path names, a file stream opened on
// them, moving, deleting and the read-only attribute.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/streams.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EBeyondMaxPath, Exception);

// The switch "support paths longer than 260 characters" (off by default; the
// settings set it).
bool LongPathsEnabled();
void SetLongPathsEnabled(bool enabled);

// A path of at most 260 characters comes back unchanged. A longer one, when
// long paths are enabled or AllowLong is true: a drive path ("C:\...") gets
// the prefix "\\?\"; a path starting with two backslashes stays unchanged
// when its third character is "?", else gets "?\UNC\" after the two
// backslashes; an absolute path of this platform ("/...") needs no prefix and
// stays unchanged; any other (relative) path raises EBeyondMaxPath. With long
// paths disabled and AllowLong false a longer path raises EBeyondMaxPath.
std::u16string LongPathName(const std::u16string& path, bool allowLong);

// The same for a folder path, whose limit is 247 characters, or 248 when the
// 248th is a separator ("\\" or "/"): a longer path is prefixed or refused as
// LongPathName(path, true) does, with the same message.
std::u16string LongFolderPathName(const std::u16string& path);

// A file stream opened or created on LongPathName(fileName, allowLong), with
// allowLong true for every mode except fmCreate.
class TFileStreamBeyondMaxPath : public TFileStream {
 public:
  TFileStreamBeyondMaxPath(const std::u16string& fileName, uint16_t mode);
};

// Moves a file, replacing an existing destination. Across file systems the
// file is copied and the source removed. The result is flushed to disk
// before the call returns. False on failure (errno tells why).
bool MoveFileReplacing(const std::u16string& source, const std::u16string& dest);

// Replaces the whole content of a file with Bytes, or creates it, through
// TFileReplace (platform/file_replace.h): the old file or the new one, never
// a mixture; links kept; a read-only target refused. Raises EFCreateError, or
// EWriteError when the bytes cannot all be written, with the file name and the
// system's reason. A file that does not exist yet is created with newMode
// (less the umask); an existing one keeps its permissions.
void WriteFileReplacing(const std::u16string& fileName, std::string_view bytes, unsigned newMode = 0666);

// Removes a file; false on failure.
bool DeleteFileName(const std::u16string& fileName);

bool FileExists(const std::u16string& fileName);

// The read-only attribute: a file that its owner may not write.
// FileIsReadOnly answers false for a file that does not exist.
bool FileIsReadOnly(const std::u16string& fileName);
bool SetFileReadOnly(const std::u16string& fileName, bool readOnly);

// Marks the file's status-change time as now without touching its access
// and modification times; false when the file cannot be opened for writing.
bool TouchFileChangeTime(const std::u16string& fileName);

// Gives Dest the modification (and access) time of Source.
bool CopyFileTimes(const std::u16string& source, const std::u16string& dest);

}  // namespace vtq
