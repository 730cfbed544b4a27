#pragma once
// TCharReader: the characters of a buffer front to back, exactly as NextChar
// gives them, decoded a stretch of a block at a time.
//
// NextChar costs a virtual call, a look-up of the cursor's block and a decoder
// step per character. A reader that passes over much of a text (reading it
// out, counting, scanning) takes a TCharReader instead: it asks the store for
// the bytes around its cursor once per stretch (SpanAt of the block store or
// of a windowed store), decodes up to kChunk bytes of them in one go (UTF-8
// through the bulk decoder, UTF-16 and the single-byte code pages directly)
// and hands the units out one by one. Where a character crosses a block or
// the stretch, and in every other store or encoding, it steps with the
// store's own NextChar. Reading never changes the data; the data must not
// change while a reader is in use.
#include <algorithm>
#include <cstdint>
#include <string>

#include "buffer/byte_span.h"
#include "buffer/edit_data.h"

namespace vtq {

class TKVEditorDataBuffered;
class TKVEditorDataWindowed;

// What both readers know of the store they read: its kind (blocks, a window,
// or neither: then every character goes through the store's own stepping) and
// how its bytes decode.
class TCharReaderStore {
 protected:
  explicit TCharReaderStore(TKVEditorData& Data);

  enum TMode : uint8_t { rmChars, rmUtf8, rmUtf16LE, rmUtf16BE, rmSingleByte };
  TKVEditorDataBuffered* blocks_ = nullptr;
  TKVEditorDataWindowed* window_ = nullptr;
  TMode mode_ = rmChars;
  const char16_t* table_ = nullptr;  // single-byte code page
  uint8_t mask_ = 0xFF;
};

class TCharReader : private TCharReaderStore {
 public:
  static constexpr int32_t kChunk = 4096;

  // A reader at Cursor (a cursor of Data, LocatePos done). Limit says how far
  // the caller means to read: no stretch is decoded far beyond it (reading on
  // past it is still right, only slower).
  TCharReader(TKVEditorData& Data, const PosKVEdit& Cursor, int32_t Limit = INT32_MAX);
  TCharReader(const TCharReader&) = delete;
  TCharReader& operator=(const TCharReader&) = delete;

  // The character at the cursor; the cursor moves past it (NextChar).
  char16_t Next() {
    if (at_ < count_) {
      offset_ += steps_[at_];
      return units_[at_++];
    }
    return Refill();
  }
  // Visit(unit, offset after it) for each character from the cursor on, as
  // long as Visit answers true and the cursor lies inside the data; the
  // cursor ends after the last character visited. The loop over a decoded
  // stretch keeps the cursor in registers, which Next cannot (its refill is
  // a call): readers that pass over much text take this form.
  template <class F>
  void ForEach(F&& Visit) {
    while (offset_ >= 0 && offset_ < data_.Size) {
      if (at_ == count_ && !Fill()) {
        const int32_t before = offset_;
        const char16_t c = StepByStore();
        if (!Visit(c, offset_) || offset_ <= before) return;
        continue;
      }
      int32_t at = at_, offset = offset_;
      const int32_t count = count_;
      bool more = true;
      while (more && at < count) {
        offset += steps_[at];
        more = Visit(units_[at++], offset);
      }
      at_ = at;
      offset_ = offset;
      if (!more) return;
    }
  }
  // Appends to Out the units of the decoded stretch from the cursor on that
  // begin before Stop and moves past them, as many Next calls would; answers
  // how many (0 once the stretch is used up: Next or ForEach then decode the
  // next one). A stretch whose units all take the same step goes in whole.
  int32_t AppendBefore(int32_t Stop, std::u16string& Out) {
    if (at_ >= count_ || offset_ >= Stop) return 0;
    int32_t n;
    if (step_ != 0) {
      n = static_cast<int32_t>(std::min<int64_t>(count_ - at_, (int64_t{Stop} - offset_ + step_ - 1) / step_));
      offset_ += n * step_;
    } else {
      int32_t at = at_, offset = offset_;
      while (at < count_ && offset < Stop) offset += steps_[at++];
      n = at - at_;
      offset_ = offset;
    }
    Out.append(units_ + at_, static_cast<size_t>(n));
    at_ += n;
    return n;
  }
  int32_t Offset() const { return offset_; }
  // The cursor in the store's own form, as NextChar would have left it.
  PosKVEdit Pos() const;

 private:
  char16_t Refill();
  // Decodes the stretch at the cursor; false where the store steps instead.
  bool Fill();
  char16_t StepByStore();
  bool FillFromSpan();
  bool InSpan() const { return fromSpan_ && offset_ >= span_.First && offset_ < span_.First + span_.Length; }

  TKVEditorData& data_;
  int32_t limit_;
  int32_t offset_;
  PosKVEdit cursor_;       // exact while fromSpan_ is false
  bool fromSpan_ = false;  // the units came from span_
  TByteSpan span_;
  int32_t at_ = 0, count_ = 0;
  int32_t step_ = 0;  // the step of every unit of the stretch, 0 where they differ
  char16_t units_[kChunk];
  uint8_t steps_[kChunk];
};

// TCharReaderBack: the characters of a buffer back to front, exactly as
// PrevChar gives them, decoded a stretch of a block at a time.
//
// Backwards, UTF-8 is read the way the stepping rules read it only where the
// bytes are well formed: then each character reads the same from either
// side, so a stretch that ends at the cursor is decoded front to back by the
// bulk decoder and handed out from its end. The reader takes the longest
// well-formed stretch that ends at the cursor; an ill-formed byte before it,
// a character across the block's start, and every other store or encoding
// go through the store's own PrevChar. UTF-16 and the single-byte code pages
// are read straight from the span. The data must not change while a reader is
// in use.
class TCharReaderBack : private TCharReaderStore {
 public:
  static constexpr int32_t kChunk = TCharReader::kChunk;

  // A reader at Cursor (a cursor of Data, LocatePos done) that means to read
  // back to Limit: no stretch is decoded far below it (reading on past it is
  // still right, only slower).
  TCharReaderBack(TKVEditorData& Data, const PosKVEdit& Cursor, int32_t Limit = 0);
  TCharReaderBack(const TCharReaderBack&) = delete;
  TCharReaderBack& operator=(const TCharReaderBack&) = delete;

  // The character before the cursor; the cursor moves before it (PrevChar).
  char16_t Prev() {
    if (at_ > 0) {
      --at_;
      offset_ -= steps_[at_];
      return units_[at_];
    }
    return Refill();
  }
  // Visit(unit, offset before it) for each character before the cursor, as
  // long as Visit answers true and the cursor lies inside the data (above
  // its start); the cursor ends before the last character visited.
  template <class F>
  void ForEach(F&& Visit) {
    while (offset_ > 0 && offset_ <= data_.Size) {
      if (at_ == 0 && !Fill()) {
        const int32_t before = offset_;
        const char16_t c = StepByStore();
        if (!Visit(c, offset_) || offset_ >= before) return;
        continue;
      }
      int32_t at = at_, offset = offset_;
      bool more = true;
      while (more && at > 0) {
        --at;
        offset -= steps_[at];
        more = Visit(units_[at], offset);
      }
      at_ = at;
      offset_ = offset;
      if (!more) return;
    }
  }
  int32_t Offset() const { return offset_; }
  // The cursor in the store's own form (a cursor of the block that holds
  // the bytes after it, where the stretch came from a block).
  PosKVEdit Pos() const;

 private:
  char16_t Refill();
  // Decodes the stretch before the cursor; false where the store steps.
  bool Fill();
  char16_t StepByStore();
  bool FillFromSpan();
  bool InSpan() const { return fromSpan_ && offset_ > span_.First && offset_ <= span_.First + span_.Length; }

  TKVEditorData& data_;
  int32_t limit_;
  int32_t offset_;
  PosKVEdit cursor_;       // exact while fromSpan_ is false
  bool fromSpan_ = false;  // the units came from span_
  TByteSpan span_;
  // Steps the store takes before the next stretch is tried: after a stretch
  // found nothing well formed before the cursor, ill-formed bytes are near;
  // the count doubles while that goes on.
  int32_t storeSteps_ = 0, storeRun_ = 0;
  int32_t at_ = 0;  // units_[0, at_) are still to hand out, the last first
  char16_t units_[kChunk];
  uint8_t steps_[kChunk];
};

}  // namespace vtq
