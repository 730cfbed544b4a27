#pragma once
// TBrontavelReadBuffer: the memory a worker reads each file into, kept from
// file to file. It grows without clearing what it adds: a file is read into
// it before any of its bytes is looked at, and the store made over it
// (TKVEditorDataBigBuffer::CreateFromMemoryRange) reads only the bytes read.
// Clearing a fresh 100 MiB first cost as many instructions as a tenth of a
// common word's search and touched every page once more. Runs of 2 MiB and
// more are mapped on huge pages (platform/large_pages.h), so a file of
// 100 MiB faults some fifty times instead of 25,600.
//
// A mapped run that a buffer lets go (it grew, or it went with its worker at
// the end of a run) is kept for the next buffer that needs one that large
// (TKeptReadRuns: one list for the process, kKeptReadBufferBytes in all): the next run's
// worker reads a big file into pages it already has, where fresh ones are
// cleared by the system first (on this machine 100 MiB read into fresh huge
// pages cost 33 ms of CPU, into written ones 24 ms). A kept run's pages are
// marked free to take back (MADV_FREE): under memory pressure the system
// reclaims them without writing them out, and they read as zeros after.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/large_pages.h"

namespace vtq {

// The mapped runs kept for the next buffers, in bytes at most.
inline constexpr size_t kKeptReadBufferBytes = size_t(256) << 20;

// Mapped runs (from AllocateLarge) that read buffers let go, kept for the
// next buffer that needs one; the smallest first. Thread-safe.
class TKeptReadRuns {
 public:
  TKeptReadRuns() = default;
  TKeptReadRuns(const TKeptReadRuns&) = delete;
  TKeptReadRuns& operator=(const TKeptReadRuns&) = delete;
  ~TKeptReadRuns() { FreeAll(); }
  // The list of the process (never destroyed: a buffer of a static object
  // may go after it would).
  static TKeptReadRuns& Process();

  // The kept run that holds Bytes most tightly, its size into Got; nil
  // when none holds Bytes.
  void* Take(size_t Bytes, size_t& Got);
  // A run of Bytes that no one reads any more: kept when mapped
  // (kLargePageBytes and more) and no larger than kKeptReadBufferBytes, the
  // smallest kept ones let go while the list holds more than that; freed
  // otherwise.
  void Keep(void* Memory, size_t Bytes) noexcept;
  // The bytes kept.
  size_t Bytes();
  void FreeAll();

 private:
  struct TRun {
    void* Memory;
    size_t Bytes;
  };
  std::mutex lock_;
  std::vector<TRun> runs_;  // smallest first
  size_t bytes_ = 0;
};

class TBrontavelReadBuffer {
 public:
  // Runs come from, and go back to, Runs.
  explicit TBrontavelReadBuffer(TKeptReadRuns& Runs = TKeptReadRuns::Process()) : runs_(Runs) {}
  TBrontavelReadBuffer(const TBrontavelReadBuffer&) = delete;
  TBrontavelReadBuffer& operator=(const TBrontavelReadBuffer&) = delete;
  ~TBrontavelReadBuffer() { runs_.Keep(data_, capacity_); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  // The bytes it holds room for.
  size_t capacity() const { return capacity_; }

  // Room for at least Bytes bytes. Growing does not keep the bytes held
  // before (every caller reads a new file into it next), nor clear the new
  // ones. Small runs grow by doubling, as a file tree's files tend to grow
  // a little one after the other; a large one to the size asked, or to a
  // kept run that holds it.
  void Reserve(size_t Bytes) {
    if (Bytes <= capacity_ && data_) return;
    size_t grown = Bytes < kLargePageBytes ? std::max(Bytes, 2 * capacity_) : Bytes;
    runs_.Keep(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    void* kept = grown >= kLargePageBytes ? runs_.Take(grown, grown) : nullptr;
    data_ = static_cast<uint8_t*>(kept ? kept : AllocateLarge(grown));
    capacity_ = grown;
  }

  // The memory as a shared pointer for a store over it: this buffer stays
  // alive while the store does (its owner sees that by the use count).
  static std::shared_ptr<const uint8_t> Share(const std::shared_ptr<TBrontavelReadBuffer>& Buffer) {
    return std::shared_ptr<const uint8_t>(Buffer, Buffer->data_);
  }

 private:
  TKeptReadRuns& runs_;
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace vtq
