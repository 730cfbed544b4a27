#pragma once
// What the text buffers ask of a file besides its bytes: its last-write date,
// its read-only attribute, whether two names reach one file, a tick count for
// naming temporary files, and creating a new file without touching an
// existing one.
#include <cstdint>
#include <string>

#include "platform/streams.h"

namespace vtq {

// A date-time: days since 30 December 1899 (UTC here), the fraction the time
// of day.
using TDateTime = double;

// The last-write date of a file; false when the file cannot be looked at.
bool FileAge(const std::u16string& fileName, TDateTime& date);
// The date as a count of whole milliseconds, for comparing dates.
int64_t DateTimeToMilliseconds(TDateTime date);

// The read-only attribute (the owner may not write the file); false when the
// file cannot be looked at.
bool FileReadOnlyAttribute(const std::u16string& fileName, bool& readOnly);

// True when both names lead to one existing file.
bool SameFile(const std::u16string& a, const std::u16string& b);

// The number of names (hard links) of a regular file; 0 for anything else or
// when it cannot be looked at.
int32_t FileLinkCount(const std::u16string& fileName);

// The file a name leads to when the name is a symbolic link (resolved all the
// way); the name itself otherwise.
std::u16string FileLinkTarget(const std::u16string& fileName);

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTickCount();

// Creates fileName, which must not exist yet, with the permission bits (and,
// where permitted, the owner and group) of modelFile when that exists, else
// the process's defaults. False (errno tells why) when it cannot be created.
bool CreateNewFile(const std::u16string& fileName, const std::u16string& modelFile, unsigned newMode = 0666);

// Cuts an open file stream to Size bytes; false on failure.
bool TruncateFileStream(TFileStream& stream, int64_t size);

// The system's text for the last error (errno).
std::u16string LastErrorText();

}  // namespace vtq
