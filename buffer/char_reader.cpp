#include "buffer/char_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <typeinfo>

#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_stepping.h"
#include "buffer/window_store.h"
#include "text/codepages.h"

namespace vtq {

namespace {

// The two store kinds a reader takes spans from, found by the store's
// dynamic type: readers are made for every match of a search, and a
// dynamic_cast (one that fails most of all) walks the type's bases,
// comparing their names. Within every object of one most-derived type a
// base lies at the same place, so each thread keeps the answers for the
// last few types.
struct TStoreBases {
  const std::type_info* Type = nullptr;
  bool HasBlocks = false, HasWindow = false;
  std::ptrdiff_t Blocks = 0, Window = 0;  // the base's place, in bytes from the store
};

void FindStoreBases(TKVEditorData& Data, TKVEditorDataBuffered*& Blocks, TKVEditorDataWindowed*& Window) {
  constexpr size_t kKept = 4;
  thread_local std::array<TStoreBases, kKept> kept;
  thread_local size_t next = 0;
  const std::type_info* type = &typeid(Data);
  char* const at = reinterpret_cast<char*>(&Data);
  for (const TStoreBases& k : kept)
    if (k.Type == type) {
      Blocks = k.HasBlocks ? reinterpret_cast<TKVEditorDataBuffered*>(at + k.Blocks) : nullptr;
      Window = k.HasWindow ? reinterpret_cast<TKVEditorDataWindowed*>(at + k.Window) : nullptr;
      return;
    }
  Blocks = dynamic_cast<TKVEditorDataBuffered*>(&Data);
  Window = Blocks ? nullptr : dynamic_cast<TKVEditorDataWindowed*>(&Data);
  TStoreBases& k = kept[next];
  next = (next + 1) % kKept;
  k.Type = type;
  k.HasBlocks = Blocks != nullptr;
  k.HasWindow = Window != nullptr;
  k.Blocks = Blocks ? reinterpret_cast<char*>(Blocks) - at : 0;
  k.Window = Window ? reinterpret_cast<char*>(Window) - at : 0;
}

}  // namespace

TCharReaderStore::TCharReaderStore(TKVEditorData& Data) {
  FindStoreBases(Data, blocks_, window_);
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

TCharReader::TCharReader(TKVEditorData& Data, const PosKVEdit& Cursor, int32_t Limit)
    : TCharReaderStore(Data), data_(Data), limit_(Limit), offset_(Cursor.Offset), cursor_(Cursor) {}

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
  at_ = count_ = step_ = 0;
  return c;
}

bool TCharReader::Fill() {
  at_ = count_ = step_ = 0;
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
      const bulk::TDecodedRun run = bulk::DecodeUtf8(b, avail, int64_t{data_.Size} - offset_, units_, steps_);
      count_ = run.Units;
      // No unit steps less than a byte: as many units as bytes are a byte each.
      step_ = run.Bytes == run.Units ? 1 : 0;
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
      step_ = 2;
      break;
    }
    case rmSingleByte:
      for (int32_t k = 0; k < avail; ++k) units_[k] = table_[b[k] & mask_];
      std::memset(steps_, 1, static_cast<size_t>(avail));
      count_ = avail;
      step_ = 1;
      break;
    case rmChars:
      return false;
  }
  return count_ > 0;
}

// ---- Back to front ------------------------------------------------------------

TCharReaderBack::TCharReaderBack(TKVEditorData& Data, const PosKVEdit& Cursor, int32_t Limit)
    : TCharReaderStore(Data), data_(Data), limit_(Limit), offset_(Cursor.Offset), cursor_(Cursor) {}

PosKVEdit TCharReaderBack::Pos() const {
  // At the end of the span the cursor is the one the stretch began at (a
  // cursor of the block after, or of the same block).
  if (!fromSpan_ || offset_ == span_.First + span_.Length) return cursor_;
  PosKVEdit p = cursor_;
  p.Offset = offset_;
  if (blocks_) {
    p.Block = span_.Block;
    p.BlockOffset = offset_ - span_.First;
  }
  return p;
}

char16_t TCharReaderBack::StepByStore() {
  PosKVEdit p = Pos();
  const char16_t c = data_.PrevChar(p);
  cursor_ = p;
  offset_ = p.Offset;
  fromSpan_ = false;
  at_ = 0;
  return c;
}

bool TCharReaderBack::Fill() {
  at_ = 0;
  if (mode_ == rmChars || offset_ <= 0 || offset_ > data_.Size) return false;
  if (storeSteps_ > 0) {
    --storeSteps_;
    return false;
  }
  if (FillFromSpan()) {
    storeRun_ = 0;
    return true;
  }
  storeRun_ = std::min(std::max(storeRun_ * 2, 4), 1024);
  storeSteps_ = storeRun_;
  return false;
}

char16_t TCharReaderBack::Refill() {
  if (!Fill()) return StepByStore();
  --at_;
  offset_ -= steps_[at_];
  return units_[at_];
}

bool TCharReaderBack::FillFromSpan() {
  if (!InSpan()) {
    PosKVEdit p = Pos();
    p.Offset = offset_ - 1;
    if (blocks_ && p.Block) {
      // The byte before a cursor at a block's start lies in the block before.
      if (p.Offset < p.Block->StartOffset && p.Block->Prev) p.Block = p.Block->Prev;
      p.BlockOffset = p.Offset - p.Block->StartOffset;
    }
    TByteSpan span;
    const bool got = blocks_ ? blocks_->SpanAt(p, span) : window_->SpanAt(p, span);
    if (!got || !span.Bytes || p.Offset < span.First || p.Offset >= span.First + span.Length) return false;
    cursor_ = Pos();
    span_ = std::move(span);
    fromSpan_ = true;
  }
  // Bytes [low, end) of the span end at the cursor: up to kChunk of them,
  // and not much further back than the caller reads.
  const int32_t end = offset_ - span_.First;
  const int64_t wanted = std::min<int64_t>(int64_t{limit_} - span_.First - 4, end - 16);
  const int32_t low = static_cast<int32_t>(std::max<int64_t>({0, int64_t{end} - kChunk, wanted}));
  const uint8_t* b = span_.Bytes;
  int32_t count = 0;
  switch (mode_) {
    case rmUtf8: {
      // The longest well-formed stretch that ends at the cursor.
      int32_t k = low;
      for (;;) {
        while (k < end && stepping::IsContinuationByte(b[k])) ++k;
        if (k >= end) return false;
        const int32_t valid = k + static_cast<int32_t>(bulk::ValidUtf8Prefix(b + k, static_cast<size_t>(end - k)));
        if (valid == end) break;
        k = valid + 1;
      }
      count = bulk::DecodeValidUtf8(b + k, end - k, units_, steps_);
      break;
    }
    case rmUtf16LE:
    case rmUtf16BE: {
      if (offset_ < 2) return false;  // a short head reads as one U+FFFD
      count = (end - low) / 2;
      const uint8_t* q = b + end - 2 * count;
      if (mode_ == rmUtf16LE) {
        for (int32_t k = 0; k < count; ++k) units_[k] = static_cast<char16_t>(q[2 * k] | (q[2 * k + 1] << 8));
      } else {
        for (int32_t k = 0; k < count; ++k) units_[k] = static_cast<char16_t>((q[2 * k] << 8) | q[2 * k + 1]);
      }
      std::memset(steps_, 2, static_cast<size_t>(count));
      break;
    }
    case rmSingleByte:
      count = end - low;
      for (int32_t k = 0; k < count; ++k) units_[k] = table_[b[low + k] & mask_];
      std::memset(steps_, 1, static_cast<size_t>(count));
      break;
    case rmChars:
      return false;
  }
  at_ = count;
  return count > 0;
}

}  // namespace vtq
