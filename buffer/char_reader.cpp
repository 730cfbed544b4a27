#include "buffer/char_reader.h"

#include <algorithm>
#include <cstring>

#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_stepping.h"
#include "buffer/window_store.h"
#include "text/codepages.h"

namespace vtq {

TCharReader::TCharReader(TKVEditorData& Data, const PosKVEdit& Cursor, int32_t Limit)
    : data_(Data), limit_(Limit), offset_(Cursor.Offset), cursor_(Cursor) {
  blocks_ = dynamic_cast<TKVEditorDataBuffered*>(&Data);
  if (!blocks_) window_ = dynamic_cast<TKVEditorDataWindowed*>(&Data);
  if (!blocks_ && !window_) return;
  switch (stepping::StepFamily(Data.Encoding)) {
    case stepping::sfUtf8: mode_ = rmUtf8; break;
    case stepping::sfUtf16LE: mode_ = rmUtf16LE; break;
    case stepping::sfUtf16BE: mode_ = rmUtf16BE; break;
    case stepping::sfSingleByte: {
      const TSingleByteCodePage& page = SingleByteCodePage(Data.Encoding);
      mode_ = rmSingleByte;
      table_ = page.Table;
      mask_ = page.Mask;
      break;
    }
    default: break;
  }
}

PosKVEdit TCharReader::Pos() const {
  if (!fromSpan_) return cursor_;
  PosKVEdit p = cursor_;
  p.Offset = offset_;
  if (blocks_) {
    p.Block = span_.Block;
    p.BlockOffset = offset_ - span_.First;
    CanonicalCursor(p.Block, p.BlockOffset);
  }
  return p;
}

char16_t TCharReader::StepByStore() {
  PosKVEdit p = Pos();
  const char16_t c = data_.NextChar(p);
  cursor_ = p;
  offset_ = p.Offset;
  fromSpan_ = false;
  at_ = count_ = 0;
  return c;
}

bool TCharReader::Fill() {
  at_ = count_ = 0;
  return mode_ != rmChars && offset_ >= 0 && offset_ < data_.Size && FillFromSpan();
}

char16_t TCharReader::Refill() {
  if (!Fill()) return StepByStore();
  offset_ += steps_[0];
  at_ = 1;
  return units_[0];
}

bool TCharReader::FillFromSpan() {
  if (!InSpan()) {
    const PosKVEdit p = Pos();
    TByteSpan span;
    const bool got = blocks_ ? blocks_->SpanAt(p, span) : window_->SpanAt(p, span);
    if (!got || !span.Bytes || offset_ < span.First || offset_ >= span.First + span.Length) return false;
    cursor_ = p;
    span_ = std::move(span);
    fromSpan_ = true;
  }
  const int32_t index = offset_ - span_.First;
  // Up to kChunk bytes of the span, and not much further than the caller reads.
  const int64_t wanted = std::max<int64_t>(int64_t{limit_} - offset_ + 4, 16);
  const int32_t avail = static_cast<int32_t>(std::min<int64_t>({span_.Length - index, kChunk, wanted}));
  const uint8_t* b = span_.Bytes + index;
  switch (mode_) {
    case rmUtf8: {
      if (stepping::IsContinuationByte(b[0])) return false;  // maybe the middle of a pair
      count_ = bulk::DecodeUtf8(b, avail, int64_t{data_.Size} - offset_, units_, steps_).Units;
      break;
    }
    case rmUtf16LE:
    case rmUtf16BE: {
      const int32_t n = std::min(avail, data_.Size - offset_) / 2;
      if (mode_ == rmUtf16LE) {
        for (int32_t k = 0; k < n; ++k) units_[k] = static_cast<char16_t>(b[2 * k] | (b[2 * k + 1] << 8));
      } else {
        for (int32_t k = 0; k < n; ++k) units_[k] = static_cast<char16_t>((b[2 * k] << 8) | b[2 * k + 1]);
      }
      std::memset(steps_, 2, static_cast<size_t>(n));
      count_ = n;
      break;
    }
    case rmSingleByte:
      for (int32_t k = 0; k < avail; ++k) units_[k] = table_[b[k] & mask_];
      std::memset(steps_, 1, static_cast<size_t>(avail));
      count_ = avail;
      break;
    case rmChars:
      return false;
  }
  return count_ > 0;
}

}  // namespace vtq
