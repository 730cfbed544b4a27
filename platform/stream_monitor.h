#pragma once
// The monitor of a stream object: a re-entrant lock associated with one
// stream, held around every seek-and-read that must not interleave with
// another thread's. Streams map onto a fixed set of locks by their address, so
// two streams may share one lock; that is harmless because no thread ever
// holds the monitors of two streams at once.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/streams.h"
#include "platform/threads.h"

namespace vtq {

inline TCriticalSection& StreamMonitor(const TStream* stream) {
  // Never destroyed: a monitor may be entered while static objects go away.
  static auto* locks = new std::array<TCriticalSection, 64>();
  const auto h = std::hash<const void*>()(stream);
  return (*locks)[(h ^ (h >> 7) ^ (h >> 13)) % locks->size()];
}

}  // namespace vtq
