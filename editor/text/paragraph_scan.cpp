#include "editor/text/paragraph_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "text/codepages.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

char16_t Unit16(const uint8_t* P, bool BigEndian) {
  return BigEndian ? static_cast<char16_t>((P[0] << 8) | P[1]) : static_cast<char16_t>((P[1] << 8) | P[0]);
}

// The index of the first whole UTF-16 unit at or after From (From and Count
// even distances apart) that is a line-break character, or Count.
int32_t NextUtf16Candidate(const uint8_t* P, int32_t From, int32_t Count, bool BigEndian) {
  int32_t i = From;
#if defined(__SSE2__)
  const __m128i base = _mm_set1_epi16(0x0A), ls = _mm_set1_epi16(0x2028);
  const __m128i three = _mm_set1_epi16(3), one = _mm_set1_epi16(1), nel = _mm_set1_epi16(0x85);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= Count; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
    if (BigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    __m128i m = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, base), three), zero);  // 0A-0D
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, nel));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, ls), one), zero));  // 2028-2029
    const int bits = _mm_movemask_epi8(m);
    if (bits) return i + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; i + 2 <= Count; i += 2)
    if (SingleBreakKind(Unit16(P + i, BigEndian)) != lbImplicit) return i;
  return Count;
}

}  // namespace

TParagraphScanner::TParagraphScanner(TKVEditorData& Data) : data_(Data) {
  const bool runs = dynamic_cast<TKVEditorDataBuffered*>(&Data) || dynamic_cast<TKVEditorDataBigBuffer*>(&Data);
  if (!runs) return;
  switch (stepping::StepFamily(Data.Encoding)) {
    case stepping::sfUtf8: mode_ = smUtf8; break;
    case stepping::sfUtf16LE: mode_ = smUtf16LE; break;
    case stepping::sfUtf16BE: mode_ = smUtf16BE; break;
    case stepping::sfSingleByte: {
      mode_ = smBytes;
      const TSingleByteCodePage& page = SingleByteCodePage(Data.Encoding);
      bytesVectorised_ = true;
      for (int b = 0; b < 256; ++b) {
        byteBreaks_[b] = SingleBreakKind(page.Table[b & page.Mask]);
        if (byteBreaks_[b] != lbImplicit && !(b >= 0x0A && b <= 0x0D) && b != 0x85) bytesVectorised_ = false;
      }
      break;
    }
    case stepping::sfUtf32LE:
    case stepping::sfUtf32BE:
    case stepping::sfUffff:
    case stepping::sfNumericReference:
    case stepping::sfNamedReference:
    case stepping::sfEastAsian:
    case stepping::sfIndicVietnamese:
      break;
  }
}

bool TParagraphScanner::VisitRuns(int32_t From, const std::function<bool(const uint8_t*, int32_t, int32_t)>& Visit) {
  if (auto* big = dynamic_cast<TKVEditorDataBigBuffer*>(&data_)) {
    if (From < big->Size && big->DataBytes()) Visit(big->DataBytes() + From, big->Size - From, From);
    return true;
  }
  auto* blocks = dynamic_cast<TKVEditorDataBuffered*>(&data_);
  if (!blocks) return false;
  PosKVEdit p = blocks->PosAt(From);
  TKVDataBuffer* b = p.Block;
  int32_t o = p.BlockOffset;
  CanonicalCursor(b, o);
  int32_t at = From;
  TBlockPins pins;
  for (; b && at < blocks->Size; b = b->Next, o = 0) {
    const int32_t k = std::min(b->Length - o, blocks->Size - at);
    if (k <= 0) continue;
    if (!Visit(blocks->ReadableBytes(b, pins) + o, k, at)) break;
    at += k;
  }
  return true;
}

uint8_t TParagraphScanner::ByteAt(int32_t Offset) {
  const TBytes b = data_.GetBytes(Offset, Offset + 1);
  return b.empty() ? 0 : b[0];
}

int32_t TParagraphScanner::ScanByChars(int32_t From, int32_t To, TKVEditorLineBreakArray& Out, int32_t MaxEntries,
                                       int32_t ByteBudget) {
  To = std::min(To, data_.Size);
  if (From >= To) return std::max(From, To);
  const int64_t soft = int64_t{From} + ByteBudget;
  int32_t added = 0;
  PosKVEdit p = data_.PosAt(From);
  while (p.Offset < To && added < MaxEntries && p.Offset < soft) {
    const int32_t before = p.Offset;
    TKVEditorLineBreakStyle style = SingleBreakKind(data_.NextChar(p));
    if (p.Offset <= before) break;
    if (style == lbCR && p.Offset < data_.Size) {
      PosKVEdit q = p;
      if (data_.NextChar(q) == u'\n') {
        p = q;
        style = lbCRLF;
      }
    }
    if (style != lbImplicit) {
      Out.push_back({p.Offset, style});
      ++added;
    }
  }
  return p.Offset;
}

// One Scan over the runs of the store: the entries it appends and where it
// goes on (after the last break taken).
class TParagraphScanner::TRunScan {
 public:
  TRunScan(TParagraphScanner& Scanner, int32_t From, TKVEditorLineBreakArray& Out, int32_t MaxEntries)
      : next(From), s_(Scanner), out_(Out), from_(From), max_(MaxEntries), size_(Scanner.data_.Size) {}

  // Looks at the characters starting at the positions Start .. Stop - 1 of
  // the run Bytes (its first byte at offset At) that the candidate finder
  // points at; bytes outside the run are fetched one by one.
  void Run(const uint8_t* Bytes, int32_t Count, int32_t At, int32_t Limit) {
    bytes_ = Bytes;
    count_ = Count;
    at_ = At;
    int32_t i = std::max(next, At) - At;  // run index of the next position to look at
    const int32_t end = std::min(Limit, At + Count) - At;
    while (i < end && !full) {
      switch (s_.mode_) {
        case smUtf8: i = ScanCandidates(i, end, true); break;
        case smUtf16LE:
        case smUtf16BE: i = Utf16Step(i, end); break;
        case smBytes: i = s_.bytesVectorised_ ? ScanCandidates(i, end, false) : BytesStep(i, end); break;
        case smChars: return;
      }
    }
  }

  int32_t next;  // where the scan goes on (after the last break taken)
  bool full = false;

 private:
  void Emit(int32_t At, TKVEditorLineBreakStyle Style) {
    out_.push_back({At, Style});
    next = At;
    full = ++added_ >= max_;
  }
  uint8_t ByteAt(int32_t Offset) const {
    return Offset >= at_ && Offset < at_ + count_ ? bytes_[Offset - at_] : s_.ByteAt(Offset);
  }
  // UTF-8 and the single-byte code pages whose breaks are among 0A-0D and
  // 85: the places that may begin a break are found 64 bytes at a time
  // (bulk::BreakCandidates) and looked at in order; answers the run index to
  // go on from (End, or where the scan filled up).
  int32_t ScanCandidates(int32_t I, int32_t End, bool Utf8);
  // A candidate at run index I (the break, if any, is emitted).
  void Utf8Candidate(int32_t I);
  void ByteCandidate(int32_t I);
  // Each step looks at the next candidate at or after run index I and
  // answers the run index to go on from.
  int32_t Utf16Step(int32_t I, int32_t End);
  int32_t BytesStep(int32_t I, int32_t End);
  // Whether a lone 85 at O is taken in by the lead byte before it.
  bool TakenByLead(int32_t O) const;

  TParagraphScanner& s_;
  TKVEditorLineBreakArray& out_;
  const int32_t from_, max_, size_;
  int32_t added_ = 0;
  const uint8_t* bytes_ = nullptr;
  int32_t count_ = 0, at_ = 0;
};

int32_t TParagraphScanner::TRunScan::ScanCandidates(int32_t I, int32_t End, bool Utf8) {
  const bool lfByte = Utf8 || s_.byteBreaks_[0x0A] == lbLF;
  int32_t i = I;
  while (i < End && !full) {
    const int32_t base = i;
    const int32_t n = std::min(End - base, 64);
    uint64_t mask = bulk::BreakCandidates(bytes_ + base, n, Utf8);
    i = base + n;
    while (mask != 0 && !full) {
      const int32_t j = base + __builtin_ctzll(mask);
      mask &= mask - 1;
      if (j < next - at_) continue;  // inside the break taken last
      if (bytes_[j] == 0x0A && lfByte) Emit(at_ + j + 1, lbLF);  // the common case, inline
      else if (Utf8) Utf8Candidate(j);
      else ByteCandidate(j);
    }
    i = std::max(i, next - at_);
  }
  return i;
}

void TParagraphScanner::TRunScan::Utf8Candidate(int32_t I) {
  const int32_t o = at_ + I;
  const uint8_t b = bytes_[I];
  if (b == 0x0D) {
    if (o + 1 < size_ && ByteAt(o + 1) == 0x0A) Emit(o + 2, lbCRLF);
    else Emit(o + 1, lbCR);
  } else if (b <= 0x0C) {
    Emit(o + 1, b == 0x0A ? lbLF : b == 0x0B ? lbVT : lbFF);
  } else if (b == 0xC2) {
    if (o + 1 < size_ && ByteAt(o + 1) == 0x85) Emit(o + 2, lbNL);
  } else if (b == 0xE2) {
    if (o + 2 < size_ && ByteAt(o + 1) == 0x80) {
      const uint8_t c = ByteAt(o + 2);
      if (c == 0xA8 || c == 0xA9) Emit(o + 3, c == 0xA8 ? lbLS : lbPS);
    }
  } else if (!TakenByLead(o)) {
    Emit(o + 1, lbNL);
  }
}

void TParagraphScanner::TRunScan::ByteCandidate(int32_t I) {
  const int32_t o = at_ + I;
  TKVEditorLineBreakStyle style = s_.byteBreaks_[bytes_[I]];
  int32_t after = o + 1;
  if (style == lbCR && o + 1 < size_ && s_.byteBreaks_[ByteAt(o + 1)] == lbLF) {
    style = lbCRLF;
    after = o + 2;
  }
  if (style != lbImplicit) Emit(after, style);
}

bool TParagraphScanner::TRunScan::TakenByLead(int32_t O) const {
  // A lone 85 reads as U+0085 unless the lead byte before it (the
  // nearest byte that is no continuation byte, within three) takes it in.
  for (int32_t k = 1; k <= 3 && O - k >= from_; ++k) {
    const uint8_t lead = ByteAt(O - k);
    if (IsContinuation(lead)) continue;
    const int32_t left = size_ - (O - k) - 1;
    return (lead >= 0xC0 && lead <= 0xDF && k == 1 && left >= 1) ||
           (lead >= 0xE0 && lead <= 0xEF && k <= 2 && left >= 2) || (lead >= 0xF0 && lead <= 0xF7 && left >= 3);
  }
  return false;
}

int32_t TParagraphScanner::TRunScan::Utf16Step(int32_t I, int32_t End) {
  // A unit that starts in the run before this one.
  if (((at_ + I - from_) & 1) != 0) return I + 1;
  const bool bigEndian = s_.mode_ == smUtf16BE;
  const int32_t i = NextUtf16Candidate(bytes_, I, End - ((End - I) & 1), bigEndian);
  const int32_t o = at_ + i;
  if (i + 2 > End) {
    // A unit cut by the run's end, or the text's last odd byte.
    if (i >= End || o + 2 > size_) return End;
    const uint8_t pair[2] = {bytes_[i], ByteAt(o + 1)};
    const TKVEditorLineBreakStyle style = SingleBreakKind(Unit16(pair, bigEndian));
    if (style == lbImplicit) return End;
    if (style == lbCR && o + 4 <= size_) {
      const uint8_t lf[2] = {ByteAt(o + 2), ByteAt(o + 3)};
      if (Unit16(lf, bigEndian) == u'\n') {
        Emit(o + 4, lbCRLF);
        return End;
      }
    }
    Emit(o + 2, style);
    return End;
  }
  TKVEditorLineBreakStyle style = SingleBreakKind(Unit16(bytes_ + i, bigEndian));
  int32_t after = o + 2;
  if (style == lbCR && o + 4 <= size_) {
    const uint8_t lf[2] = {ByteAt(o + 2), ByteAt(o + 3)};
    if (Unit16(lf, bigEndian) == u'\n') {
      style = lbCRLF;
      after = o + 4;
    }
  }
  Emit(after, style);
  return after - at_;
}

int32_t TParagraphScanner::TRunScan::BytesStep(int32_t I, int32_t End) {
  int32_t i = I;
  while (i < End && s_.byteBreaks_[bytes_[i]] == lbImplicit) ++i;
  if (i >= End) return i;
  ByteCandidate(i);
  return std::max(i + 1, next - at_);
}

int32_t TParagraphScanner::EndOfCharAcross(int32_t From, int32_t To) {
  if (To >= data_.Size || !IsContinuation(ByteAt(To))) return To;
  // The nearest byte before To that is no continuation byte starts a
  // character (a decoder takes only continuation bytes after a lead); four
  // continuation bytes in a row cannot all belong to one character.
  int32_t start = To;
  for (int k = 0; k < 3 && start > From && IsContinuation(ByteAt(start)); ++k) --start;
  if (IsContinuation(ByteAt(start)) && start > From) return To;
  PosKVEdit p = data_.PosAt(start);
  while (p.Offset < To) data_.NextChar(p);
  return p.Offset;
}

int32_t TParagraphScanner::Scan(int32_t From, int32_t To, TKVEditorLineBreakArray& Out, int32_t MaxEntries,
                                int32_t ByteBudget) {
  To = std::min(To, data_.Size);
  if (From >= To) return std::max(From, To);
  if (mode_ == smChars) return ScanByChars(From, To, Out, MaxEntries, ByteBudget);
  const int32_t size = data_.Size;
  const int32_t soft = static_cast<int32_t>(std::min<int64_t>(To, int64_t{From} + std::max(ByteBudget, 1)));
  TRunScan scan(*this, From, Out, MaxEntries);
  int32_t& next = scan.next;
  const bool& full = scan.full;

  // The scan to the soft end, then on to a place where it can go on later:
  // UTF-8 at a byte that is no continuation byte (it always starts a
  // character), UTF-16 at a whole unit from From.
  int32_t limit = soft;
  for (;;) {
    VisitRuns(next, [&](const uint8_t* Bytes, int32_t Count, int32_t At) {
      scan.Run(Bytes, Count, At, limit);
      return !full && At + Count < limit;
    });
    if (full) return next;
    next = std::max(next, limit);
    const bool units = mode_ == smUtf16LE || mode_ == smUtf16BE;
    if (limit >= To) {
      if (units) return std::min(next + ((next - From) & 1), size);
      if (mode_ == smUtf8 && next == To) return EndOfCharAcross(From, To);
      return next;
    }
    if (mode_ == smUtf8 && next < To && IsContinuation(ByteAt(next))) {
      limit = next + 1;
      continue;
    }
    if (units && ((next - From) & 1) != 0) {
      limit = next + 1;
      continue;
    }
    return next;
  }
}

}  // namespace vtq
