#include "filesearch/engine/batch_file_reader.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

namespace vtq {

namespace {

std::atomic<bool> batch_reads_allowed{true};
std::atomic<int64_t> batch_files_read{0};

// Three steps a file, and room for all of a batch's at once.
constexpr unsigned kRingEntries = 64;
static_assert(3 * TBatchFileReader::kMaxFiles <= int32_t(kRingEntries));

}  // namespace

void SetBatchFileReads(bool Allowed) { batch_reads_allowed.store(Allowed); }
bool BatchFileReadsAllowed() { return batch_reads_allowed.load(); }
int64_t BatchFilesRead() { return batch_files_read.load(); }

TBatchFileReader::~TBatchFileReader() = default;

bool TBatchFileReader::Usable() {
  if (!BatchFileReadsAllowed()) return false;
  if (state_ == 0)
    state_ = ring_.Setup(kRingEntries, kMaxFiles,
                         {unsigned(IORING_OP_OPENAT), unsigned(IORING_OP_READ), unsigned(IORING_OP_CLOSE)})
                 ? 1
                 : -1;
  return state_ > 0;
}

bool TBatchFileReader::Add(int Folder, std::string Name, uint8_t* Buffer, uint32_t Want) {
  if (count_ >= kMaxFiles) return false;
  TFile& f = files_[count_++];
  f.Folder = Folder;
  f.Name = std::move(Name);
  f.Buffer = Buffer;
  f.Want = Want;
  f.Got = -1;
  f.Open = f.Read = -EINPROGRESS;
  return true;
}

void TBatchFileReader::Run() {
  if (run_ >= count_) return;
  if (state_ <= 0) {
    run_ = count_;
    return;
  }
  for (int32_t i = run_; i < count_; ++i) {
    const TFile& f = files_[i];
    const uint64_t tag = uint64_t(i) << 2;
    io_uring_sqe* open = ring_.Queue();
    io_uring_sqe* read = ring_.Queue();
    io_uring_sqe* close = ring_.Queue();
    // (Room for a whole batch: see kRingEntries.)
    if (!open || !read || !close) break;
    open->opcode = IORING_OP_OPENAT;
    open->flags = IOSQE_IO_HARDLINK;
    open->fd = f.Folder;
    open->addr = uint64_t(uintptr_t(f.Name.c_str()));
    // (A file in a slot is no descriptor: nothing to close on exec, and the
    // kernel refuses O_CLOEXEC there.)
    open->open_flags = O_RDONLY;
    open->file_index = uint32_t(i) + 1;  // into slot i
    open->user_data = tag;
    read->opcode = IORING_OP_READ;
    read->flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    read->fd = i;
    read->addr = uint64_t(uintptr_t(f.Buffer));
    read->len = f.Want;
    read->off = 0;
    read->user_data = tag | 1;
    close->opcode = IORING_OP_CLOSE;
    close->file_index = uint32_t(i) + 1;
    close->user_data = tag | 2;
  }
  const bool ran = ring_.Run([this](uint64_t Tag, int32_t Result) {
    const int32_t file = int32_t(Tag >> 2);
    if (file < 0 || file >= count_) return;
    if ((Tag & 3) == 0) files_[file].Open = Result;
    if ((Tag & 3) == 1) files_[file].Read = Result;
  });
  // (A ring that refuses its own steps: the files are read by the caller,
  // now and from here on.)
  if (!ran) state_ = -1;
  int64_t read = 0;
  for (int32_t i = run_; i < count_; ++i) {
    TFile& f = files_[i];
    f.Got = ran && f.Open == 0 && f.Read >= 0 ? f.Read : -1;
    read += f.Got >= 0 ? 1 : 0;
  }
  batch_files_read.fetch_add(read, std::memory_order_relaxed);
  run_ = count_;
}

}  // namespace vtq
