#pragma once
// Temporary storage of a file search: TBrontavelTemp hands out temporary
// streams (TBrontavelTempFile) that live in memory while the process stays
// within its memory budget and in temporary files beyond it. A memory-held
// stream that grows past the budget moves to a file in the middle of writing
// (it spills) and goes on there; it never moves back.
//
// One TBrontavelTemp serves every thread of the process: MemoryInUse changes
// only by atomic additions, the folder and the naming of files under its
// lock. One TBrontavelTempFile is used by one thread at a time.
//
// Requests larger than an eighth of the budget go to a file at once; requests
// of 64 KiB or less stay in memory even beyond the budget.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace vtq {

class TBrontavelBasePrefs;
class TBrontavelTempFile;

// The largest size a memory-held stream may reach (2^31 - 1).
inline constexpr int64_t kTempMemoryLimit = 2147483647;
// Requests up to this size get memory even beyond the budget.
inline constexpr int64_t kTempSmallRequest = 65536;
// The name of the program's folder under the system's temporary folder.
inline constexpr char16_t kTempFolderName[] = u"Vantorique 4";

// True for a name MakeTempFileName gives ("<prefix>~<pid>-<n>.tmp", hex);
// Pid is set to the process that made it.
bool IsTempFileName(std::u16string_view Name, int64_t& Pid);
// Removes from Folder the temporary files of processes that have ended (a
// killed or crashed run); Prepare does it for the temporary folder.
int RemoveStaleTempFiles(const std::u16string& Folder);

class TBrontavelTemp {
 public:
  TBrontavelTemp();
  TBrontavelTemp(const TBrontavelTemp&) = delete;
  TBrontavelTemp& operator=(const TBrontavelTemp&) = delete;

  // Bytes of capacity held by memory-held streams.
  std::atomic<int64_t> MemoryInUse{0};

  // Takes the budget (TempMemoryUsage MiB) and the folder: the settings' own
  // folder when UseTempFolder is set and it exists or can be made, else the
  // system's temporary folder ($TMPDIR, else /tmp) with "Vantorique 4".
  void Prepare(const TBrontavelBasePrefs& Prefs);
  // The same from the three values (tests).
  void Prepare(int32_t MemoryUsageMiB, bool UseTempFolder, const std::u16string& Folder);

  int64_t MemoryBudget() const { return memory_budget_.load(); }
  std::u16string TempFolder() const;
  // The folder used when the settings give none: $TMPDIR (else /tmp) plus
  // "/Vantorique 4".
  static std::u16string SystemTempFolder();

  // Makes a new empty file named "<Prefix>~<pid>-<n>.tmp" (hex), in
  // Folder (made when missing) or, when Folder is empty, in TempFolder, and
  // answers its path. Raises EFCreateError when no file can be made.
  std::u16string MakeTempFileName(const std::u16string& Prefix, const std::u16string& Folder);
  // A stream for about Size bytes, in memory or in a file (see above).
  std::unique_ptr<TBrontavelTempFile> NewTempStream(const std::u16string& Prefix, const std::u16string& Folder,
                                                    int64_t Size);
  // A memory-held stream of exactly Capacity bytes (counted now) that spills
  // into Folder when it must.
  std::unique_ptr<TBrontavelTempFile> NewMemoryStream(const std::u16string& Prefix, const std::u16string& Folder,
                                                      int64_t Capacity);

 private:
  mutable std::mutex lock_;  // the folders and the naming of files
  std::atomic<int64_t> memory_budget_{0};
  std::u16string last_folder_;
  std::u16string temp_folder_;
};

// A memory stream that knows its capacity: the first allocation takes exactly
// what is asked, later growth rounds up to a multiple of 8,192 bytes, and a
// clear that keeps the capacity keeps the buffer.
class TCapacityStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t Size) override;

  int64_t Capacity() const { return capacity_; }
  void SetCapacity(int64_t Capacity);
  // Size 0, the buffer and its capacity kept.
  void ClearKeepingCapacity();
  const uint8_t* Memory() const { return data_.get(); }
  int64_t DataSize() const { return size_; }

 private:
  void Realloc(int64_t NewCapacity);

  std::unique_ptr<uint8_t[]> data_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int64_t capacity_ = 0;
  bool keep_on_clear_ = false;
};

class TBrontavelTempFile : public TStream {
 public:
  ~TBrontavelTempFile() override;
  TBrontavelTempFile(const TBrontavelTempFile&) = delete;
  TBrontavelTempFile& operator=(const TBrontavelTempFile&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t Size) override;
  // The 32-bit forms always raise: every caller uses the 64-bit ones.
  [[noreturn]] void SetSize32(int32_t Size);
  [[noreturn]] int64_t Seek32(int32_t Offset, TSeekOrigin Origin);

  // Appends Count bytes of Source from its position, or all of Source from
  // its start when Count is 0. The position ends after the appended bytes,
  // and a memory-held stream spills as Write does.
  void Append(TStream& Source, int64_t Count);
  // Empties the stream (a memory-held one keeps its buffer).
  void Clear();
  // Puts the bytes at Path for good (the old file or the new one at every
  // moment; mode, owner and links of the file replaced are kept). A file-held
  // stream's file is moved there and the stream is then spent. False with
  // Message on failure; Path is then untouched.
  bool SaveAs(const std::u16string& Path, std::u16string& Message);

  bool MemoryHeld() const { return memory_ != nullptr; }
  const std::u16string& FileName() const { return file_name_; }
  const std::u16string& Prefix() const { return prefix_; }
  const std::u16string& Folder() const { return folder_; }
  const TCapacityStream* MemoryStream() const { return memory_.get(); }

 private:
  friend class TBrontavelTemp;
  TBrontavelTempFile(TBrontavelTemp& Owner, std::u16string Prefix, std::u16string Folder);
  void Spill();
  TStream& Active();
  void AddCapacityChange(int64_t Before);

  TBrontavelTemp& owner_;
  std::u16string prefix_;
  std::u16string folder_;
  std::u16string file_name_;
  std::unique_ptr<TFileStream> file_;
  std::unique_ptr<TCapacityStream> memory_;
  bool spent_ = false;  // a file-held SaveAs moved the file away
};

}  // namespace vtq
