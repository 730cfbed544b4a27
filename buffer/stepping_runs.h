#pragma once
// Small helpers of the stepping rules that look around a cursor through a byte
// reader (Offset, Size, Next, Prev; see buffer/char_stepping.h).
#include <cstdint>

namespace vtq::stepping {

// The number of consecutive bytes that satisfy `in` and end right before the
// reader's cursor, and the byte that stopped the count (when one did).
struct TRunBefore {
  int32_t Count = 0;
  bool Stopped = false;  // false: the run reaches the start of the data
  uint8_t Stop = 0;
};

template <class R, class P>
TRunBefore RunBefore(R s, P in) {
  TRunBefore run;
  while (s.Offset() > 0) {
    const uint8_t b = s.Prev();
    if (!in(b)) {
      run.Stopped = true;
      run.Stop = b;
      break;
    }
    ++run.Count;
  }
  return run;
}

// Moves the reader `by` bytes (forward for a positive count), never beyond the
// data.
template <class R>
void MoveBy(R& r, int32_t by) {
  for (; by > 0 && r.Offset() < r.Size(); --by) r.Next();
  for (; by < 0 && r.Offset() > 0; ++by) r.Prev();
}

// Puts a cursor that lies `into` bytes into a character of `length` bytes on
// the character's end (forward) or start.
template <class R>
void LeaveCharacter(R& r, int32_t into, int32_t length, bool forward) {
  MoveBy(r, forward ? length - into : -into);
}

}  // namespace vtq::stepping
