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

// Path without its trailing "/" (the root "/" stays).
std::u16string WithoutTrailingSlash(std::u16string Path);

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

// ---- Putting a file in place for good ----
// Every writer of a run's targets, backups and undo goes through these: the
// destination holds its old bytes or the new ones at every moment, and the
// new file is on disk (file and folder flushed) before the call returns. A
// destination that is a symbolic link is resolved: the file it leads to is
// replaced and the link stays. None of them ever rewrites a file in place,
// so a hard link kept elsewhere (a backup) keeps the old content.

// Where the new file takes its permission bits (and owner and group, where
// the process may set them) from: the file it replaces (a source of new
// content), or the source itself (a file coming back, such as a backup).
enum class TReplaceModeFrom : uint8_t { Destination, Source };

// Puts Source at Dest. With Move, Source is renamed over Dest when both lie
// on one file system, else copied beside Dest, renamed over it, and then
// removed; without Move, Source stays and a copy beside Dest is renamed over
// it. The modification time of Source is kept. A Dest that does not exist
// takes Source's permissions with Source, the default ones of a new file
// (DefaultNewFileMode) with Destination. False with errno set on failure;
// Dest is then untouched.
bool ReplaceFileFrom(const std::u16string& source, const std::u16string& dest, bool move, TReplaceModeFrom modeFrom);

// The permission bits of a new file: 0666 less the process's umask.
unsigned DefaultNewFileMode();

// Replaces (or creates) Dest with Size bytes of Data through a temporary file
// beside it; a new file gets NewMode less the umask, an existing one keeps
// its permissions. False with errno set; Dest is then untouched.
bool ReplaceFileWithData(const std::u16string& dest, const void* data, size_t size, unsigned newMode = 0666);

// Makes Copy a second, durable name of the file Source leads to (a hard
// link), or, where no link can be made (another file system), a copy that
// keeps its bytes, modification time and permissions. An existing Copy is
// replaced through a temporary name beside it, so it is never missing.
// Source itself is never changed. False with errno set.
bool KeepFileAs(const std::u16string& source, const std::u16string& copy);

// Moves a folder whole to Dest, which must not exist (rename; a folder on
// another file system is not moved: EXDEV). Both folders' entries are flushed.
bool MoveFolderTo(const std::u16string& source, const std::u16string& dest);

// Gives a file the modification time Date (a local date-time) and flushes it.
bool SetFileModifiedLocal(const std::u16string& fileName, double date);

// Flushes a folder's entries (names made, renamed or removed) to disk.
bool SyncFolder(const std::u16string& folder);

// ---- Test-only fault injection ----
// With VTQ_FILE_FAULT_AFTER=<k> in the environment (read once) the process
// ends with _exit(kFileFaultExitCode) right after its k-th mutating file call
// of this layer (creating, writing, flushing, renaming, linking, removing,
// changing permissions or times). The kill tests run a writer in a child
// process for every k and check the disk after it. Every mutating call of
// the file layer calls NoteFileMutation right after it.
inline constexpr int kFileFaultExitCode = 86;
void NoteFileMutation();
// The number of mutating calls so far in this process.
int64_t FileMutationCount();
// Reads the switch from the environment again and starts counting anew (a
// forked child that set the variable).
void ResetFileFaultSwitch();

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
