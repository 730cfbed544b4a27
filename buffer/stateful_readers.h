#pragma once
// Decoders of the stateful encodings (UTF-7, the ISO-2022 family, HZ and
// TSCII). A text in one of them is never held in a buffer in that form: the
// whole-buffer conversion (TKVEditorDataBuffered::ConvertEncoding) reads its
// raw bytes through one of these readers, one UTF-16 unit at a time, and
// writes the units in a buffer encoding.
//
// Each call consumes at least one byte, except where TSCII delivers the
// further code points of a byte already read (HasPending). A reader never
// steps back before the position where its call began and never reads past
// the store's Size, whatever the bytes are: a cut-off escape sequence gives
// ESC or nothing, a half character its lead byte with the high bit set.
#include <cstdint>
#include <memory>

#include "buffer/edit_data.h"
#include "text/encoding_id.h"

namespace vtq {

class TKVEditorDataBuffered;

// The unit a reader returns when its bytes stand for no character (an escape
// sequence, a shift byte, a line continuation).
inline constexpr char16_t kStatefulNothing = 0xFFFF;

class TStatefulReader {
 public:
  // A reader for From (one of the stateful encodings), nullptr for any other.
  static std::unique_ptr<TStatefulReader> For(EncodingId From);

  explicit TStatefulReader(EncodingId From) : From_(From) {}

  // The next unit of the source at Cursor (which moves over the bytes read),
  // or kStatefulNothing. Call only while Cursor.Offset < Data.Size or
  // HasPending().
  char16_t ReadSourceChar(TKVEditorDataBuffered& Data, PosKVEdit& Cursor);

  // Code points of bytes already read are still to come (TSCII).
  bool HasPending() const { return Pending_ != 0 || TsciiState_ != 0; }
  // One byte may stand for more than one unit (TSCII), so the units cannot
  // be written over the bytes they come from.
  bool MayExpand() const { return From_ == encTscii; }

 private:
  struct TSource;
  char16_t ReadUtf7(TSource& S);
  int ReadUtf7Digit(TSource& S);
  char16_t ReadIso2022Jp(TSource& S);
  char16_t ReadIso2022Kr(TSource& S);
  char16_t ReadIso2022Cn(TSource& S);
  char16_t ReadHz(TSource& S);
  char16_t ReadTscii(TSource& S);
  char16_t ReadGb2312(TSource& S, uint8_t b);

  EncodingId From_;
  int32_t Mode_ = 0;   // designation in force, UTF-7 run, HZ GB mode
  int32_t Shift_ = 0;  // ISO-2022 shift state, UTF-7 bit phase
  int32_t Extra_ = 0;  // ISO-2022-JP-2 and -CN G2 designation
  int32_t Carry_ = 0;  // UTF-7 last digit
  int32_t TsciiState_ = 0;
  int32_t TsciiRun_ = 0;  // code points delivered from one byte so far
  uint8_t TsciiLast_ = 0;
  char16_t Pending_ = 0;  // a second TSCII code point
};

}  // namespace vtq
