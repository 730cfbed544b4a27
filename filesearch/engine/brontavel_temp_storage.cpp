/*
 * Hands out temporary streams that start in memory or in a file, and moves the memory-held ones to
 * a file when the process holds too much. The streams share one atomic byte count in their owner,
 * so the owner must outlive them; capacity is added when reserved or grown and given back on
 * spilling or destruction. A write or resize goes to the memory buffer first, then the change in
 * capacity is counted, and a total above the budget copies the data to a new file that serves the
 * calls from then on. Saving either writes the memory out or moves the file into place.
 */
#include "filesearch/engine/brontavel_temp_storage.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_messages.h"
#include "platform/file_state.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/shell.h"

namespace vtq {

namespace {

constexpr int64_t kMemoryDelta = 8192;

// Answers false instead of raising, so a caller can fall back to another folder or let the
// creation of the file report the failure.
bool MakeFolder(const std::u16string& Folder) {
  try {
    return !Folder.empty() && ForceFolders(Folder);
  } catch (const Exception&) {
    return false;  // a relative path too long for the system
  }
}

// One counter for the whole process, so that two owners using the same folder do not give out the
// same name.
std::atomic<uint32_t>& NameCounter() {
  static std::atomic<uint32_t> counter{0};
  return counter;
}

}  // namespace

// ---- TBrontavelTemp ----

TBrontavelTemp::TBrontavelTemp() : temp_folder_(SystemTempFolder()) {}

std::u16string TBrontavelTemp::SystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::u16string base = tmp && *tmp ? WithoutTrailingSlash(Utf8ToUtf16(tmp)) : u"/tmp";
  // A relative TMPDIR is not used, since the folder would then change with the current directory.
  // With TMPDIR "/var/tmp/" the result is "/var/tmp/Vantorique 4".
  if (base.empty() || base[0] != u'/') base = u"/tmp";
  if (base != u"/") base += u'/';
  return base + kTempFolderName;
}

void TBrontavelTemp::Prepare(const TBrontavelBasePrefs& Prefs) {
  Prepare(Prefs.TempMemoryUsage, Prefs.UseTempFolder, Prefs.TempFolder);
}

void TBrontavelTemp::Prepare(int32_t MemoryUsageMiB, bool UseTempFolder, const std::u16string& Folder) {
  std::lock_guard<std::mutex> guard(lock_);
  // Widened to 64 bits before multiplying: 2048 MiB is already 2^31 bytes. A negative setting
  // counts as 0.
  memory_budget_.store(static_cast<int64_t>(std::max<int32_t>(MemoryUsageMiB, 0)) * 1048576);
  std::u16string folder = WithoutTrailingSlash(Folder);
  if (!UseTempFolder || folder.empty() || folder[0] != u'/' || !MakeFolder(folder)) {
    folder = SystemTempFolder();
    MakeFolder(folder);
  }
  temp_folder_ = folder;
  // Runs with lock_ held, which is not recursive: nothing called from here may take it again, as
  // TempFolder and MakeTempFileName do.
  RemoveStaleTempFiles(folder);
}

bool IsTempFileName(std::u16string_view Name, int64_t& Pid) {
  // <prefix>~<pid in hex>-<number in hex>.tmp
  constexpr std::u16string_view kTail = u".tmp";
  // The shortest name that passes has 8 characters, such as "~1-0.tmp". In "ab~1f-3.tmp" the tilde
  // is at 2 and the dash at 5, so Pid is 0x1f = 31 and the number 3. The last tilde and dash are
  // taken, as the prefix may hold some of its own.
  if (Name.size() < kTail.size() + 4 || Name.substr(Name.size() - kTail.size()) != kTail) return false;
  const std::u16string_view body = Name.substr(0, Name.size() - kTail.size());
  const size_t tilde = body.rfind(u'~');
  const size_t dash = body.rfind(u'-');
  if (tilde == std::u16string_view::npos || dash == std::u16string_view::npos || dash < tilde + 2 ||
      dash + 1 >= body.size())
    return false;
  auto hex = [](std::u16string_view Digits, int64_t& Value) {
    Value = 0;
    if (Digits.empty() || Digits.size() > 8) return false;
    for (char16_t c : Digits) {
      // Lower-case digits only, as the "%x" of MakeTempFileName writes them.
      const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
      if (d < 0) return false;
      Value = Value * 16 + d;
    }
    return true;
  };
  int64_t number = 0;
  // Pid 0 is refused because kill would take it for the caller's own process group.
  return hex(body.substr(tilde + 1, dash - tilde - 1), Pid) && hex(body.substr(dash + 1), number) && Pid > 0;
}

int RemoveStaleTempFiles(const std::u16string& Folder) {
  std::vector<TFolderEntry> entries;
  if (!ListFolder(Folder, entries)) return 0;
  int removed = 0;
  for (const TFolderEntry& e : entries) {
    int64_t pid = 0;
    if (e.IsFolder || e.IsLink || !IsTempFileName(e.Name, pid)) continue;
    // A process that still runs (another instance) keeps its files.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    if (DeleteFileName(Folder + u"/" + e.Name)) ++removed;
  }
  return removed;
}

std::u16string TBrontavelTemp::TempFolder() const {
  std::lock_guard<std::mutex> guard(lock_);
  return temp_folder_;
}

std::u16string TBrontavelTemp::MakeTempFileName(const std::u16string& Prefix, const std::u16string& Folder) {
  std::lock_guard<std::mutex> guard(lock_);
  std::u16string folder;
  if (!Folder.empty()) {
    folder = WithoutTrailingSlash(Folder);
    // The folder made last is remembered, so a series of files in one folder does not make it
    // again each time. The retry below covers a folder that was removed meanwhile.
    if (folder != last_folder_) {
      MakeFolder(folder);
      last_folder_ = folder;
    }
  } else {
    folder = temp_folder_;
    MakeFolder(folder);
  }
  if (folder != u"/") folder += u'/';
  int error = EEXIST;
  for (int attempt = 0; attempt < 1000 && error == EEXIST; ++attempt) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "~%x-%x.tmp", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned>(NameCounter().fetch_add(1)));
    const std::u16string name = folder + Prefix + Utf8ToUtf16(tail);
    // Creating the file claims the name, so another process cannot take it before the stream opens
    // it. Only EEXIST leads to the next number; another error ends the loop and is raised.
    if (CreateNewFile(name, std::u16string(), 0600)) return name;
    error = errno;
    // A folder removed since it was made is made again, once.
    if (error == ENOENT && attempt == 0 && MakeFolder(folder)) error = EEXIST;
  }
  throw EFCreateError(Format(msg::kCannotCreateFile, {folder + Prefix, Utf8ToUtf16(std::strerror(error))}));
}

std::unique_ptr<TBrontavelTempFile> TBrontavelTemp::NewTempStream(const std::u16string& Prefix,
                                                                  const std::u16string& Folder, int64_t Size) {
  const int64_t budget = MemoryBudget();
  // With a budget of 64 MiB, requests above 8 MiB go to a file. With a budget of 0, as before
  // Prepare, this holds for each request above 0 bytes, the small ones too.
  bool toFile = Size > budget / 8;
  if (!toFile) {
    // Reserved first and checked afterwards, so two threads cannot both take the same last room.
    // With 75 of 80 MiB in use, a request for 6 MiB makes 81, is taken back and goes to a file.
    const int64_t total = MemoryInUse.fetch_add(Size) + Size;
    if (total > budget && Size > kTempSmallRequest) {
      MemoryInUse.fetch_sub(Size);
      toFile = true;
    }
  }
  std::unique_ptr<TBrontavelTempFile> stream(new TBrontavelTempFile(*this, Prefix, Folder));
  if (toFile) {
    // The name is stored before the file is opened: if opening raises, the stream's destructor
    // still deletes the file.
    stream->file_name_ = MakeTempFileName(Prefix, Folder);
    stream->file_ = std::make_unique<TFileStream>(stream->file_name_, fmOpenReadWrite | fmShareDenyWrite);
    return stream;
  }
  stream->memory_ = std::make_unique<TCapacityStream>();
  try {
    stream->memory_->SetCapacity(Size);
  } catch (...) {
    // The reservation is given back by hand, as the destructor would subtract only the capacity
    // reached, which is still 0 here.
    MemoryInUse.fetch_sub(Size);
    stream->memory_.reset();
    throw;
  }
  return stream;
}

std::unique_ptr<TBrontavelTempFile> TBrontavelTemp::NewMemoryStream(const std::u16string& Prefix,
                                                                    const std::u16string& Folder, int64_t Capacity) {
  // The budget is not checked here; going over it shows at the next change of capacity, which then
  // spills the stream.
  MemoryInUse.fetch_add(Capacity);
  std::unique_ptr<TBrontavelTempFile> stream(new TBrontavelTempFile(*this, Prefix, Folder));
  stream->memory_ = std::make_unique<TCapacityStream>();
  try {
    stream->memory_->SetCapacity(Capacity);
  } catch (...) {
    MemoryInUse.fetch_sub(Capacity);
    stream->memory_.reset();
    throw;
  }
  return stream;
}

// ---- TCapacityStream ----

void TCapacityStream::Realloc(int64_t NewCapacity) {
  // Exactness matters here: the owner has already counted the requested size, and the destructor
  // gives back the capacity.
  if (capacity_ == 0 && NewCapacity > 0) {
    // The first allocation takes exactly what is asked.
  } else if (NewCapacity == 0 && keep_on_clear_) {
    // The flag holds for one call only, so a later SetSize(0) frees the buffer.
    keep_on_clear_ = false;
    return;
  } else if (NewCapacity > 0) {
    // Needing 10,000 bytes gives 16,384, so small writes do not each allocate and copy.
    NewCapacity = (NewCapacity + kMemoryDelta - 1) / kMemoryDelta * kMemoryDelta;
  }
  if (NewCapacity == capacity_) return;
  if (NewCapacity == 0) {
    data_.reset();
    capacity_ = 0;
    return;
  }
  std::unique_ptr<uint8_t[]> grown(new uint8_t[static_cast<size_t>(NewCapacity)]);
  // When shrinking, size_ is still the old size here, so the copy is cut to the new capacity.
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), static_cast<size_t>(std::min(size_, NewCapacity)));
  data_ = std::move(grown);
  capacity_ = NewCapacity;
}

// Leaves size_ as it is, so Capacity must not be below the data size.
void TCapacityStream::SetCapacity(int64_t Capacity) { Realloc(Capacity); }

void TCapacityStream::ClearKeepingCapacity() {
  if (size_ > 0) {
    keep_on_clear_ = true;
    SetSize(0);
  }
}

int64_t TCapacityStream::Read(void* Buffer, int64_t Count) {
  // A position past the end gives a negative remainder, which counts as nothing to read.
  const int64_t n = std::max<int64_t>(0, std::min(Count, size_ - position_));
  if (n > 0) std::memcpy(Buffer, data_.get() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TCapacityStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0 || position_ < 0) return 0;
  const int64_t end = position_ + Count;
  if (end > size_) {
    if (end > capacity_) Realloc(end);
    // Fills the gap left by seeking past the end: with size 10 and position 15, bytes 10 to 14
    // become 0. The buffer is not cleared when allocated and may hold old data after a clear.
    if (position_ > size_) std::memset(data_.get() + size_, 0, static_cast<size_t>(position_ - size_));
    size_ = end;
  }
  std::memcpy(data_.get() + position_, Buffer, static_cast<size_t>(Count));
  position_ = end;
  return Count;
}

int64_t TCapacityStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? position_ : size_;
  // A position past the end is allowed and changes no size until something is written there.
  position_ = std::max<int64_t>(0, base + Offset);
  return position_;
}

void TCapacityStream::SetSize(int64_t Size) {
  Size = std::max<int64_t>(0, Size);
  const int64_t oldSize = size_;
  Realloc(Size);
  if (Size > oldSize) std::memset(data_.get() + oldSize, 0, static_cast<size_t>(Size - oldSize));
  size_ = Size;
  if (position_ > size_) position_ = size_;
}

// ---- TBrontavelTempFile ----

TBrontavelTempFile::TBrontavelTempFile(TBrontavelTemp& Owner, std::u16string Prefix, std::u16string Folder)
    : owner_(Owner), prefix_(std::move(Prefix)), folder_(std::move(Folder)) {}

TBrontavelTempFile::~TBrontavelTempFile() {
  if (memory_) {
    // The capacity is read before the buffer goes, and it is the capacity, not the data size, that
    // was counted.
    owner_.MemoryInUse.fetch_sub(memory_->Capacity());
    memory_.reset();
    return;
  }
  file_.reset();
  // Once spent, the file has become the saved target and is no longer this stream's to delete.
  if (!spent_ && !file_name_.empty()) DeleteFileName(file_name_);
}

TStream& TBrontavelTempFile::Active() {
  if (memory_) return *memory_;
  if (!file_) throw EStreamError(Format(msg::kCannotOpenFile, {file_name_, u"-"}));
  return *file_;
}

void TBrontavelTempFile::AddCapacityChange(int64_t Before) {
  const int64_t after = memory_->Capacity();
  if (after == Before) return;
  // The total is that of all streams, so the one that happens to grow is the one that spills. With
  // a budget of 1,048,576 and 1,044,480 in use, growing from 65,536 to 73,728 makes 1,052,672; the
  // spill then gives back 73,728. After this call memory_ may be null.
  const int64_t total = owner_.MemoryInUse.fetch_add(after - Before) + (after - Before);
  if (total > owner_.MemoryBudget()) Spill();
}

void TBrontavelTempFile::Spill() {
  const std::u16string name = owner_.MakeTempFileName(prefix_, folder_);
  try {
    auto file = std::make_unique<TFileStream>(name, fmOpenReadWrite | fmShareExclusive);
    file->WriteBuffer(memory_->Memory(), memory_->DataSize());
    // Writing goes on where it stood (the end of the data after a write).
    file->Seek(memory_->Position(), soBeginning);
    // Set only once the data is written and the position restored: on a failure before this the
    // file is deleted and the memory-held data stays valid and counted.
    file_ = std::move(file);
  } catch (...) {
    DeleteFileName(name);
    throw;
  }
  file_name_ = name;
  owner_.MemoryInUse.fetch_sub(memory_->Capacity());
  // Active prefers memory_, so dropping it is what switches the stream to its file.
  memory_.reset();
}

int64_t TBrontavelTempFile::Read(void* Buffer, int64_t Count) { return Active().Read(Buffer, Count); }

int64_t TBrontavelTempFile::Write(const void* Buffer, int64_t Count) {
  // Spills before the write, so the memory buffer is not asked to pass the limit.
  if (memory_ && memory_->DataSize() + Count > kTempMemoryLimit) Spill();
  if (!memory_) return Active().Write(Buffer, Count);
  const int64_t before = memory_->Capacity();
  const int64_t n = memory_->Write(Buffer, Count);
  AddCapacityChange(before);
  return n;
}

int64_t TBrontavelTempFile::Seek(int64_t Offset, TSeekOrigin Origin) { return Active().Seek(Offset, Origin); }

void TBrontavelTempFile::SetSize(int64_t Size) {
  if (memory_ && Size <= kTempMemoryLimit) {
    const int64_t before = memory_->Capacity();
    if (Size == 0) {
      memory_->ClearKeepingCapacity();  // the buffer stays allocated and counted
      return;
    }
    memory_->SetSize(Size);
    AddCapacityChange(before);
    return;
  }
  if (memory_) Spill();
  Active().SetSize(Size);
}

void TBrontavelTempFile::SetSize32(int32_t) { throw Exception(u"Do not use 32-bit SetSize"); }

int64_t TBrontavelTempFile::Seek32(int32_t, TSeekOrigin) { throw Exception(u"Do not use 32-bit Seek"); }

void TBrontavelTempFile::Append(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.Seek(0, soBeginning);
    Count = Source.Size();
  }
  if (memory_ && memory_->DataSize() + Count > kTempMemoryLimit) Spill();
  // At least 1 byte and at most 1 MiB, so a large source is copied in pieces. A source that ends
  // early stops the loop without an error.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(Count, 1), 1 << 20)));
  while (Count > 0) {
    const int64_t n = Source.Read(buffer.data(), std::min<int64_t>(Count, static_cast<int64_t>(buffer.size())));
    if (n <= 0) break;
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
}

void TBrontavelTempFile::Clear() {
  if (memory_)
    memory_->ClearKeepingCapacity();
  else
    Active().SetSize(0);
}

bool TBrontavelTempFile::SaveAs(const std::u16string& Path, std::u16string& Message) {
  try {
    if (memory_) {
      // A memory-held stream keeps its data after saving and can be written or saved again, unlike
      // a file-held one.
      if (ReplaceFileWithData(LongPathName(Path, true), memory_->Memory(), static_cast<size_t>(memory_->DataSize())))
        return true;
      Message = LastErrorText();
      return false;
    }
    if (spent_) {
      Message = Utf8ToUtf16(std::strerror(ENOENT));
      return false;
    }
    // Buffered bytes must reach the file before it is moved, and a failure to write them must stop
    // the replacement.
    if (file_ && !file_->Flush()) {
      Message = LastErrorText();
      return false;
    }
    file_.reset();
    if (ReplaceFileFrom(file_name_, LongPathName(Path, true), true, TReplaceModeFrom::Destination)) {
      spent_ = true;
      return true;
    }
    // Taken before the file is opened again, since that may overwrite the error.
    Message = LastErrorText();
    // The stream stays usable: its file is where it was.
    file_ = std::make_unique<TFileStream>(file_name_, fmOpenReadWrite | fmShareDenyWrite);
    file_->Seek(0, soEnd);
    return false;
  } catch (const Exception& e) {
    Message = e.Message();
    return false;
  }
}

}  // namespace vtq
