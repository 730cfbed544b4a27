#include "buffer/window_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "buffer/kmp_search.h"

namespace vtq {

namespace {

uint8_t FoldAsciiUpper(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; }

}  // namespace

uint8_t TKVEditorDataWindowed::ReadContinuationByte(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) return 0;
  const uint8_t b = ByteAt(Cursor.Offset);
  if (!stepping::IsContinuationByte(b)) return 0;
  ++Cursor.Offset;
  return b;
}

void TKVEditorDataWindowed::LocatePos(PosKVEdit&) {}
void TKVEditorDataWindowed::RelocatePos(PosKVEdit&) {}

// A window holding the whole data serves every decoder; a part of the data,
// only the decoders of DecodesWithinSpan, away from the window's ends.
bool TKVEditorDataWindowed::DecodesInWindow(int32_t Offset) const {
  if (WindowStart < 0 || Offset < WindowStart) return false;
  const int32_t end = WindowStart + WindowLength;
  if (Offset > end) return false;
  if (WindowStart == 0 && end >= Size) return true;
  return stepping::DecodesWithinSpan(Encoding) && (WindowStart == 0 || Offset - WindowStart >= stepping::kSpanMargin) &&
         (end >= Size || end - Offset >= stepping::kSpanMargin);
}

// A cursor outside the data (a caller's fault) reads 0 and still moves one
// byte, so nothing outside the data is read and a stepping loop still ends.
char16_t TKVEditorDataWindowed::NextChar(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) {
    ++Cursor.Offset;
    return 0;
  }
  if (DecodesInWindow(Cursor.Offset)) {
    stepping::TSpanReader r{WindowBytes, Cursor.Offset, Cursor.Offset - WindowStart, Size};
    const char16_t c = stepping::NextCharIn(r, Encoding);
    Cursor.Offset = r.Pos;
    return c;
  }
  TWindowedReader r{this, Cursor.Offset};
  const char16_t c = stepping::NextCharIn(r, Encoding);
  Cursor.Offset = r.offset;
  return c;
}

char16_t TKVEditorDataWindowed::PrevChar(PosKVEdit& Cursor) {
  if (Cursor.Offset <= 0 || Cursor.Offset > Size) {
    --Cursor.Offset;
    return 0;
  }
  if (DecodesInWindow(Cursor.Offset)) {
    stepping::TSpanReader r{WindowBytes, Cursor.Offset, Cursor.Offset - WindowStart, Size};
    const char16_t c = stepping::PrevCharIn(r, Encoding);
    Cursor.Offset = r.Pos;
    return c;
  }
  TWindowedReader r{this, Cursor.Offset};
  const char16_t c = stepping::PrevCharIn(r, Encoding);
  Cursor.Offset = r.offset;
  return c;
}

bool TKVEditorDataWindowed::NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadByteForward(Cursor);
    return true;
  }
  const char16_t c = NextChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

bool TKVEditorDataWindowed::PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadByteBackward(Cursor);
    return true;
  }
  const char16_t c = PrevChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

std::unique_ptr<TKVEditorData> TKVEditorDataWindowed::CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) {
  return TKVEditorDataBigBuffer::Create(ReadBytes(Cursor, Stop), Encoding);
}

std::string TKVEditorDataWindowed::ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) {
  if (Target != Encoding && Target != encBytes && Encoding != encBytes)
    return TKVEditorDataBinaryReadOnly::ReadAnsiText(Cursor, Stop, Target);
  const TBytes bytes = ReadBytes(Cursor, Stop);
  return std::string(bytes.begin(), bytes.end());
}

TBytes TKVEditorDataWindowed::ReadBytes(const PosKVEdit& Cursor, int32_t Stop) {
  // A backward range is read in order.
  const int32_t from = Clip(std::min(Cursor.Offset, Stop));
  const int32_t to = Clip(std::max(Cursor.Offset, Stop));
  if (to <= from) return TBytes();
  TBytes out(static_cast<size_t>(to - from));
  ReadRange(from, to - from, out.data());
  return out;
}

bool TKVEditorDataWindowed::RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2,
                                        int32_t Stop2) {
  const int32_t length1 = Stop1 - Cursor1.Offset;
  const int32_t length2 = Stop2 - Cursor2.Offset;
  if (length2 < length1) return false;
  if (length1 <= 0) return true;
  // Ranges reaching outside the data hold no bytes to compare.
  if (Cursor1.Offset < 0 || Stop1 > Size || Cursor2.Offset < 0 || Cursor2.Offset + length1 > Size) return false;
  auto inWindow = [&](int32_t from) {
    return WindowStart >= 0 && from >= WindowStart && from + length1 <= WindowStart + WindowLength;
  };
  if (inWindow(Cursor1.Offset) && inWindow(Cursor2.Offset))
    return std::memcmp(WindowBytes + (Cursor1.Offset - WindowStart), WindowBytes + (Cursor2.Offset - WindowStart),
                       static_cast<size_t>(length1)) == 0;
  const TBytes a = ReadBytes(Cursor1, Stop1);
  const TBytes b = ReadBytes(Cursor2, Cursor2.Offset + length1);
  return std::memcmp(a.data(), b.data(), static_cast<size_t>(length1)) == 0;
}

bool TKVEditorDataWindowed::MatchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 0) return true;
  const int32_t c = Cursor.Offset;
  // Only a range that holds every byte of S can match it.
  if (std::abs(int64_t(Stop) - c) < length) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(S.data());
  if (c < Stop) {
    if (c < 0 || int64_t(c) + length > Size) return false;
    BeginScan(c, true);
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t raw = ScanByte(Cursor.Offset, true);
      const uint8_t b = NoCase ? FoldAsciiUpper(raw) : raw;
      ++Cursor.Offset;
      if (b != s[i]) return false;
    }
    return true;
  }
  if (c > Size || c - length < 0) return false;
  BeginScan(c, false);
  for (int32_t i = length - 1; i >= 0; --i) {
    --Cursor.Offset;
    const uint8_t raw = ScanByte(Cursor.Offset, false);
    const uint8_t b = NoCase ? FoldAsciiUpper(raw) : raw;
    if (b != s[i]) return false;
  }
  return true;
}

bool TKVEditorDataWindowed::MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytes(S, Cursor, Stop, false);
}

bool TKVEditorDataWindowed::MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytes(S, Cursor, Stop, true);
}

int32_t TKVEditorDataWindowed::SearchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  AbortRequested.store(false);
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 0) return Cursor.Offset;
  const bool forward = Cursor.Offset < Stop;
  TKmpMatcher<char> kmp(S, !forward);
  int32_t pos = Clip(Cursor.Offset);
  const int32_t limit = Clip(Stop);
  if (forward ? pos < limit : pos > limit) BeginScan(pos, forward);
  auto fold = [&](uint8_t raw) { return static_cast<char>(NoCase ? FoldAsciiUpper(raw) : raw); };
  while (kmp.Matched() < length && (forward ? pos < limit : pos > limit) &&
         !AbortRequested.load(std::memory_order_relaxed)) {
    if (forward) {
      kmp.Feed(fold(ScanByte(pos, true)));
      ++pos;
    } else {
      --pos;
      kmp.Feed(fold(ScanByte(pos, false)));
    }
  }
  Cursor.Offset = pos;
  if (kmp.Matched() < length) return -1;
  return forward ? pos - length : pos + length;
}

int32_t TKVEditorDataWindowed::FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return SearchBytes(S, Cursor, Stop, false);
}

int32_t TKVEditorDataWindowed::FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return SearchBytes(S, Cursor, Stop, true);
}

bool TKVEditorDataWindowed::SpanAt(const PosKVEdit& Cursor, TByteSpan& Span) {
  const int32_t at = Cursor.Offset;
  if (at < 0 || at >= Size) return false;
  auto inWindow = [&] { return WindowStart >= 0 && at >= WindowStart && at < WindowStart + WindowLength; };
  if (!inWindow()) {
    PlaceAndRead(at);
    if (!inWindow()) return false;
  }
  Span.Bytes = WindowBytes;
  Span.First = WindowStart;
  Span.Length = WindowLength;
  Span.Block = nullptr;
  Span.Keep = HoldWindow();
  return true;
}

}  // namespace vtq
