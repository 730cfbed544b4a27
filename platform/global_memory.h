#pragma once
// Movable global memory blocks, the form in which data travels to and from the
// clipboard. A block has an exact byte size, is zero-filled when allocated,
// and counts its locks; Lock() gives the bytes, Unlock() ends one lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vtq {

inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr uint32_t GMEM_DDESHARE = 0x2000;

class TGlobalMemory {
 public:
  TGlobalMemory(uint32_t flags, size_t size) : flags_(flags), bytes_(size, 0) {}

  uint32_t Flags() const { return flags_; }
  size_t Size() const { return bytes_.size(); }
  int LockCount() const { return lock_count_; }

  uint8_t* Lock() {
    ++lock_count_;
    return bytes_.data();
  }
  // False when the block was not locked (or this was its last lock).
  bool Unlock() {
    if (lock_count_ > 0) --lock_count_;
    return lock_count_ > 0;
  }
  // The bytes for reading, without locking (tests, clipboard readers).
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  uint32_t flags_;
  std::vector<uint8_t> bytes_;
  int lock_count_ = 0;
};

using TGlobalMemoryHandle = std::unique_ptr<TGlobalMemory>;

inline TGlobalMemoryHandle GlobalAlloc(uint32_t flags, size_t size) {
  return std::make_unique<TGlobalMemory>(flags, size);
}

}  // namespace vtq
