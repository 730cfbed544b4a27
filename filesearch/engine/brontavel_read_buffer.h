#pragma once
// TBrontavelReadBuffer: the memory a worker reads each file into, kept from
// file to file. It grows without clearing what it adds: a file is read into
// it before any of its bytes is looked at, and the store made over it
// (TKVEditorDataBigBuffer::CreateFromMemoryRange) reads only the bytes read.
// Clearing a fresh 100 MiB first cost as many instructions as a tenth of a
// common word's search and touched every page once more. Runs of 2 MiB and
// more are mapped on huge pages (platform/large_pages.h), so a file of
// 100 MiB faults some fifty times instead of 25,600.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/large_pages.h"

namespace vtq {

class TBrontavelReadBuffer {
 public:
  TBrontavelReadBuffer() = default;
  TBrontavelReadBuffer(const TBrontavelReadBuffer&) = delete;
  TBrontavelReadBuffer& operator=(const TBrontavelReadBuffer&) = delete;
  ~TBrontavelReadBuffer() { FreeLarge(data_, capacity_); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  // The bytes it holds room for.
  size_t capacity() const { return capacity_; }

  // Room for at least Bytes bytes. Growing does not keep the bytes held
  // before (every caller reads a new file into it next), nor clear the new
  // ones. Small runs grow by doubling, as a file tree's files tend to grow
  // a little one after the other; a large one to the size asked.
  void Reserve(size_t Bytes) {
    if (Bytes <= capacity_ && data_) return;
    const size_t grown = Bytes < kLargePageBytes ? std::max(Bytes, 2 * capacity_) : Bytes;
    FreeLarge(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    data_ = static_cast<uint8_t*>(AllocateLarge(grown));
    capacity_ = grown;
  }

  // The memory as a shared pointer for a store over it: this buffer stays
  // alive while the store does (its owner sees that by the use count).
  static std::shared_ptr<const uint8_t> Share(const std::shared_ptr<TBrontavelReadBuffer>& Buffer) {
    return std::shared_ptr<const uint8_t>(Buffer, Buffer->data_);
  }

 private:
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace vtq
