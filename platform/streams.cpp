/*
 * Moves bytes between callers and either a memory buffer or a POSIX file descriptor. Shared
 * helpers in the base class are built on the virtual Read, Write and Seek, so they serve both
 * kinds of stream. Read and Write may answer fewer bytes than asked, while ReadBuffer and
 * WriteBuffer turn a short count into an exception. File operations that can change the disk also
 * call NoteFileMutation.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_messages.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

// Measures by seeking to the end and back, so the position is moved for a moment and another
// thread must not use the stream meanwhile.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(msg::kStreamWriteError); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(msg::kStreamReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(msg::kStreamWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source from its start, whatever its position; any other count
  // copies from the current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer holds at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. If the source
  // runs short, ReadBuffer raises after the earlier chunks have already been written.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::string ReadStreamToEnd(TStream& stream) {
  std::string bytes;
  char buf[65536];
  for (;;) {
    const int64_t n = stream.Read(buf, sizeof buf);
    // A short read does not end the loop; it takes a result of 0 or less.
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

// --- TMemoryStream ---

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= static_cast<int64_t>(data_.size())) return 0;
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const size_t end = static_cast<size_t>(position_ + count);
  // The position may lie past the end: with 4 bytes held and position 10, writing 2 grows the data
  // to 12.
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = static_cast<int64_t>(data_.size());
  // A target before the start is clamped to 0, but one past the end is kept; Read then answers 0
  // and Write grows the data.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  position_ = std::min<int64_t>(position_, static_cast<int64_t>(data_.size()));
}

// --- TFileStream ---

TFileStream::TFileStream(const std::u16string& fileName, uint16_t mode) : file_name_(fileName) {
  const std::string path = Utf16ToUtf8(fileName);
  if (mode == fmCreate) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    NoteFileMutation();
    if (fd_ < 0)
      throw EFCreateError(Format(msg::kCannotCreateFile, {fileName, Utf8ToUtf16(std::strerror(errno))}));
    return;
  }
  // Only the low two bits of mode choose the access; the other bits are not used here.
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ >= 0) {
    struct stat st;
    // Opening a directory read-only succeeds on POSIX systems, so it is turned into a failure
    // here, with errno set for the message below.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      errno = EISDIR;
    }
  }
  if (fd_ < 0)
    throw EFOpenError(Format(msg::kCannotOpenFile, {fileName, Utf8ToUtf16(std::strerror(errno))}));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
    // A signal may interrupt the call before any byte arrives; that is retried and not taken as
    // the end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
    NoteFileMutation();
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The system may accept only part of the data, so the loop goes on from the first byte not yet
    // written.
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // On failure lseek leaves the position as it was, and the caller sees -1 instead of an
  // exception.
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool TFileStream::Flush() {
  const bool ok = ::fsync(fd_) == 0;
  NoteFileMutation();
  return ok;
}

void TFileStream::SetSize(int64_t size) {
  const bool cut = ::ftruncate(fd_, static_cast<off_t>(std::max<int64_t>(0, size))) == 0;
  NoteFileMutation();
  if (!cut)
    throw EWriteError(Format(msg::kCannotCreateFile, {file_name_, Utf8ToUtf16(std::strerror(errno))}));
  // ftruncate does not move the file position: after cutting to 50 bytes at position 80, the
  // position is pulled back to 50.
  if (Seek(0, soCurrent) > size) Seek(size, soBeginning);
}

}  // namespace vtq
