#pragma once
// TByteSpan: bytes of a buffer that lie in one piece in memory around a
// cursor, for readers that decode characters in place (the matcher). The
// contiguous store offers its whole array, the stream window store its
// window, the block store one block.
#include <cstdint>
#include <memory>

namespace vtq {

class TKVDataBuffer;

// Bytes[0] is the data byte at offset First, and Length bytes follow. The
// span stays good while the data is unchanged; Keep holds bytes that the
// buffer could otherwise free or overwrite (a block the block cache evicts,
// a stream window that moves on). Block is the
// block of the cursors inside the span (nullptr for stores without blocks).
struct TByteSpan {
  const uint8_t* Bytes = nullptr;
  int32_t First = 0;
  int32_t Length = 0;
  TKVDataBuffer* Block = nullptr;
  std::shared_ptr<const void> Keep;
};

}  // namespace vtq
