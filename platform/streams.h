#pragma once
// Seekable byte streams: the abstract TStream, a memory stream and a file
// stream over a POSIX file descriptor.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EStreamError, Exception);
VTQ_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
VTQ_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
VTQ_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
VTQ_DECLARE_EXCEPTION(EReadError, EStreamError);
VTQ_DECLARE_EXCEPTION(EWriteError, EStreamError);

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Read and Write answer the number of bytes moved (fewer at the end of the
  // data or on failure).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  int64_t Size();
  // Cuts or extends the data to Size bytes (the position stays within it);
  // raises EStreamError for a stream that cannot change its size.
  virtual void SetSize(int64_t size);

  // The same, raising EReadError / EWriteError when fewer bytes moved.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes (all of Source from its start when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// The bytes of a stream from its position to its end.
std::string ReadStreamToEnd(TStream& stream);

class TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const std::vector<uint8_t>& Data() const { return data_; }
  std::string DataString() const { return std::string(data_.begin(), data_.end()); }
  void Clear() {
    data_.clear();
    position_ = 0;
  }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// File open modes: an access value or'ed with a sharing value, or fmCreate.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
inline constexpr uint16_t fmCreate = 0xFF00;

// A stream over a file. Sharing values are accepted and not enforced (the
// platform has no mandatory sharing modes). Opening raises EFOpenError,
// creating EFCreateError, with the file name and the system's reason.
class TFileStream : public TStream {
 public:
  TFileStream(const std::u16string& fileName, uint16_t mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  int Handle() const { return fd_; }
  const std::u16string& FileName() const { return file_name_; }
  // Makes the written bytes durable.
  bool Flush();

 private:
  std::u16string file_name_;
  int fd_ = -1;
};

}  // namespace vtq
