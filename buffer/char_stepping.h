#pragma once
// Character stepping: decoding the character at or before a cursor directly
// from the stored bytes, in the buffer's own encoding, one UTF-16 unit per call.
//
// Every byte store shares these rules and differs only in how it fetches a
// byte. A store wraps its cursor in a small reader with this shape:
//
//   int32_t Offset() const;  // byte offset of the cursor
//   int32_t Size() const;    // length of the data
//   uint8_t Next();          // the byte at the cursor; the cursor moves on one
//   uint8_t Prev();          // the cursor moves back one; the byte there
//
// Next is only called below Size and Prev only above 0. A decoder looks ahead
// or behind on a copy of the reader and commits by assigning the copy back, so
// a reader must be cheap to copy (an offset, or the three fields of a block
// cursor).
//
// Covered here: bytes (0), UTF-8 (1), UTF-32 (4, 5), UTF-16 (6, 7), every
// single-byte code page, ASCII included; in their own headers the escape
// encodings 140-143 (buffer/escape_stepping.h), the East Asian double-byte and
// EUC families 100-108, 190, 191, 195, 196 (buffer/stepping_east_asian.h), and
// ISCII 150-158, the Mac Indic code pages 192-194, VNI 160 and VIQR 161
// (buffer/stepping_indic.h).
//
// Characters outside the Basic Multilingual Plane: a complete four-byte UTF-8
// sequence or a UTF-32 unit of U+10000..U+10FFFF is read as a surrogate pair
// in two calls. Between the two halves the cursor rests two bytes into the
// sequence (a position that is never a character boundary otherwise), and the
// next call there reads the second half. Backwards the low surrogate comes
// first, then the high one. Other four-byte UTF-8 forms (truncated, overlong
// or beyond U+10FFFF) and two- and three-byte forms cut short (unless by the
// data's end) read as U+FFFD, passing every continuation byte taken; so does
// a three-byte form of a surrogate code point (ED A0 80 to ED BF BF), the
// same forwards and backwards, so a lone surrogate never comes out of UTF-8.
// A UTF-32 unit beyond U+10FFFF reads as its low 16 bits.
#include <cstdint>

#include "buffer/escape_stepping.h"
#include "buffer/stepping_east_asian.h"
#include "buffer/stepping_indic.h"
#include "text/codepages.h"
#include "text/encoding_id.h"

namespace vtq::stepping {

inline constexpr char16_t kReplacementChar = 0xFFFD;

// A byte reader over bytes held in one piece in memory (a block, a window):
// B[At] is the byte at data offset Pos. The caller makes sure that a decoder
// starting there stays inside the bytes (kSpanMargin, or the whole data).
struct TSpanReader {
  const uint8_t* B;
  int32_t Pos;     // data offset
  int32_t At;      // index into B
  int32_t DocSize;
  int32_t Offset() const { return Pos; }
  int32_t Size() const { return DocSize; }
  uint8_t Next() {
    ++Pos;
    return B[At++];
  }
  uint8_t Prev() {
    --Pos;
    return B[--At];
  }
};

inline bool IsContinuationByte(uint8_t b) { return (b & 0xC0) == 0x80; }

enum TStepFamily : uint8_t {
  sfSingleByte, sfUtf8, sfUtf32LE, sfUtf32BE, sfUtf16LE, sfUtf16BE, sfUffff, sfNumericReference, sfNamedReference,
  sfEastAsian, sfIndicVietnamese
};

inline TStepFamily StepFamily(EncodingId e) {
  switch (e) {
    case encUtf8: return sfUtf8;
    case encUtf32le: return sfUtf32LE;
    case encUtf32be: return sfUtf32BE;
    case encUtf16le: return sfUtf16LE;
    case encUtf16be: return sfUtf16BE;
    case encUffff: return sfUffff;
    case encNcrhex:
    case encNcrdec: return sfNumericReference;
    case encHtmlentities: return sfNamedReference;
    case encWin932: case encWin949: case encWin936: case encWin950: case encEucJp: case encEucJp212:
    case encEucKr: case encEucCn: case encEucTw:
    case encMacChinesesimp: case encMacChinesetrad: case encMacJapanese: case encMacKorean: return sfEastAsian;
    case encIsciiDev: case encIsciiBng: case encIsciiPnj: case encIsciiGjr: case encIsciiOri:
    case encIsciiTml: case encIsciiTlg: case encIsciiKnd: case encIsciiMlm:
    case encVni: case encViqr: case encMacDevanagari: case encMacGujarati: case encMacGurmukhi:
      return sfIndicVietnamese;
    default: return sfSingleByte;
  }
}

// Characters that lie at least kSpanMargin bytes from both ends of the bytes
// in memory decode from them in place in the encodings DecodesWithinSpan
// names: none of their decoders reads that far from where it starts.
inline constexpr int32_t kSpanMargin = 8;
inline bool DecodesWithinSpan(EncodingId e) {
  switch (StepFamily(e)) {
    case sfUtf8: case sfUtf16LE: case sfUtf16BE: case sfUtf32LE: case sfUtf32BE: case sfSingleByte:
      return true;
    default:
      return false;
  }
}

inline char16_t HighSurrogate(uint32_t cp) { return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)); }
inline char16_t LowSurrogate(uint32_t cp) { return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)); }
inline bool IsSupplementary(uint32_t cp) { return cp >= 0x10000 && cp <= 0x10FFFF; }

// ---- UTF-8 ------------------------------------------------------------------

// The continuation reader: the byte at the cursor when it lies in 80-BF (the
// cursor passes it), else 0 and the cursor stays.
template <class R>
uint8_t ReadContinuation(R& r) {
  if (r.Offset() >= r.Size()) return 0;
  R a = r;
  const uint8_t b = a.Next();
  if (!IsContinuationByte(b)) return 0;
  r = a;
  return b;
}

// True when the cursor lies two bytes into a complete four-byte sequence of a
// supplementary character (lead F0-F7 and three continuation bytes); cp gets
// the code point.
template <class R>
bool Utf8PairMiddle(const R& r, uint32_t& cp) {
  const int32_t o = r.Offset();
  if (o < 2 || o + 2 > r.Size()) return false;
  R back = r;
  const uint8_t c1 = back.Prev();
  const uint8_t lead = back.Prev();
  if (lead < 0xF0 || lead > 0xF7 || !IsContinuationByte(c1)) return false;
  R ahead = r;
  const uint8_t c2 = ahead.Next();
  const uint8_t c3 = ahead.Next();
  if (!IsContinuationByte(c2) || !IsContinuationByte(c3)) return false;
  cp = (uint32_t(lead & 0x07) << 18) | (uint32_t(c1 & 0x3F) << 12) | (uint32_t(c2 & 0x3F) << 6) | (c3 & 0x3F);
  return IsSupplementary(cp);
}

// The character of a whole three-byte form (lead E0-EF, two continuation
// bytes). An encoded surrogate (ED A0 80 to ED BF BF) is no character of
// UTF-8: it reads as U+FFFD over its three bytes, so that no text decoded
// from UTF-8 holds a lone surrogate. Overlong forms keep their value.
inline char16_t Utf8ThreeByteChar(uint8_t lead, uint8_t c1, uint8_t c2) {
  const char16_t c = static_cast<char16_t>(((lead & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F));
  return (c & 0xF800) == 0xD800 ? kReplacementChar : c;
}

template <class R>
char16_t Utf8Next(R& r) {
  R a = r;
  const int32_t left = r.Size() - r.Offset() - 1;  // bytes after the lead byte
  const uint8_t b = a.Next();
  if (b < 0x80) {
    r = a;
    return b;
  }
  // A form cut short while the data goes on reads as U+FFFD over the bytes
  // it has, as a four-byte one does.
  if (b >= 0xC0 && b <= 0xDF && left >= 1) {
    const uint8_t c = ReadContinuation(a);
    r = a;
    return c ? static_cast<char16_t>(((b & 0x1F) << 6) | (c & 0x3F)) : kReplacementChar;
  }
  if (b >= 0xE0 && b <= 0xEF && left >= 2) {
    const uint8_t c1 = ReadContinuation(a);
    const uint8_t c2 = c1 ? ReadContinuation(a) : 0;
    r = a;
    return c2 ? Utf8ThreeByteChar(b, c1, c2) : kReplacementChar;
  }
  if (b >= 0xF0 && b <= 0xF7 && left >= 3) {
    R whole = a;
    const uint8_t c1 = ReadContinuation(whole);
    const uint8_t c2 = c1 ? ReadContinuation(whole) : 0;
    const uint8_t c3 = c2 ? ReadContinuation(whole) : 0;
    if (c3 != 0) {
      const uint32_t cp =
          (uint32_t(b & 0x07) << 18) | (uint32_t(c1 & 0x3F) << 12) | (uint32_t(c2 & 0x3F) << 6) | (c3 & 0x3F);
      if (IsSupplementary(cp)) {
        a.Next();  // rest between the halves, two bytes in
        r = a;
        return HighSurrogate(cp);
      }
    }
    r = whole;
    return kReplacementChar;
  }
  if (IsContinuationByte(b)) {
    uint32_t cp = 0;
    if (Utf8PairMiddle(r, cp)) {
      a.Next();
      r = a;
      return LowSurrogate(cp);
    }
  }
  r = a;
  return b;
}

// Backwards reads the same characters as forwards. Every byte that is not a
// continuation byte begins a character, and a lead takes at most three
// continuation bytes, so the character before the cursor begins at the
// nearest such byte at most four bytes back (or at the data's start); read
// forwards from there, the step that ends at the cursor is the character.
// Four continuation bytes in a row end with a stray one, read as itself. A
// cursor inside a character (no step ends there) passes one byte.
template <class R>
char16_t Utf8Prev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (b < 0x80) {
    r = a;
    return b;
  }
  R s = a;
  if (IsContinuationByte(b)) {
    int back = 1;
    while (s.Offset() > 0) {
      if (back == 4) {
        r = a;
        return b;
      }
      R t = s;
      const uint8_t tb = t.Prev();
      s = t;
      ++back;
      if (!IsContinuationByte(tb)) break;
    }
  }
  const int32_t end = r.Offset();
  for (;;) {
    R next = s;
    const char16_t ch = Utf8Next(next);
    if (next.Offset() == end) {
      r = s;
      return ch;
    }
    if (next.Offset() > end) break;
    s = next;
  }
  r = a;
  return b;
}

// ---- UTF-16 and UTF-32 --------------------------------------------------------
// The stores keep whole units (a partial trailing unit is dropped when the data
// is taken in), so a unit is read without testing Size between its bytes. A
// cursor that is not on a unit boundary still never reads outside the data: the
// bytes left before the end (or the start) then pass as one U+FFFD.

template <class R>
bool TakeShortTail(R& r, int32_t unit, char16_t& ch) {
  if (r.Size() - r.Offset() >= unit) return false;
  while (r.Offset() < r.Size()) r.Next();
  ch = kReplacementChar;
  return true;
}

template <class R>
bool TakeShortHead(R& r, int32_t unit, char16_t& ch) {
  if (r.Offset() >= unit) return false;
  while (r.Offset() > 0) r.Prev();
  ch = kReplacementChar;
  return true;
}

template <class R>
char16_t Utf16Next(R& r, bool bigEndian) {
  char16_t ch;
  if (TakeShortTail(r, 2, ch)) return ch;
  const uint8_t b0 = r.Next();
  const uint8_t b1 = r.Next();
  return bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
}

template <class R>
char16_t Utf16Prev(R& r, bool bigEndian) {
  char16_t ch;
  if (TakeShortHead(r, 2, ch)) return ch;
  const uint8_t b1 = r.Prev();
  const uint8_t b0 = r.Prev();
  return bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
}

// The four bytes from the reader's cursor on, as a code point.
template <class R>
uint32_t ReadUtf32Unit(R& r, bool bigEndian) {
  const uint8_t b0 = r.Next(), b1 = r.Next(), b2 = r.Next(), b3 = r.Next();
  return bigEndian ? (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | b3
                   : (uint32_t(b3) << 24) | (uint32_t(b2) << 16) | (uint32_t(b1) << 8) | b0;
}

// The cursor two bytes into a unit: the place between the halves of a pair.
template <class R>
bool Utf32Middle(const R& r) {
  return r.Offset() % 4 == 2 && r.Offset() >= 2 && r.Offset() + 2 <= r.Size();
}

template <class R>
char16_t Utf32Next(R& r, bool bigEndian) {
  if (Utf32Middle(r)) {
    R u = r;
    u.Prev();
    u.Prev();
    const uint32_t cp = ReadUtf32Unit(u, bigEndian);
    r.Next();
    r.Next();
    return IsSupplementary(cp) ? LowSurrogate(cp) : kReplacementChar;
  }
  char16_t ch;
  if (TakeShortTail(r, 4, ch)) return ch;
  R u = r;
  const uint32_t cp = ReadUtf32Unit(u, bigEndian);
  if (IsSupplementary(cp)) {
    r.Next();
    r.Next();
    return HighSurrogate(cp);
  }
  r = u;
  return static_cast<char16_t>(cp & 0xFFFF);
}

template <class R>
char16_t Utf32Prev(R& r, bool bigEndian) {
  if (Utf32Middle(r)) {
    r.Prev();
    r.Prev();
    R u = r;
    const uint32_t cp = ReadUtf32Unit(u, bigEndian);
    return IsSupplementary(cp) ? HighSurrogate(cp) : kReplacementChar;
  }
  char16_t ch;
  if (TakeShortHead(r, 4, ch)) return ch;
  R start = r;
  for (int i = 0; i < 4; ++i) start.Prev();
  R u = start;
  const uint32_t cp = ReadUtf32Unit(u, bigEndian);
  if (IsSupplementary(cp)) {
    r.Prev();
    r.Prev();
    return LowSurrogate(cp);
  }
  r = start;
  return static_cast<char16_t>(cp & 0xFFFF);
}

// ---- Dispatch -----------------------------------------------------------------

// Decodes the character that starts at the cursor and moves past it.
template <class R>
char16_t NextCharIn(R& r, EncodingId e) {
  switch (StepFamily(e)) {
    case sfUtf8: return Utf8Next(r);
    case sfUtf32LE: return Utf32Next(r, false);
    case sfUtf32BE: return Utf32Next(r, true);
    case sfUtf16LE: return Utf16Next(r, false);
    case sfUtf16BE: return Utf16Next(r, true);
    case sfUffff: return UffffNext(r);
    case sfNumericReference: return ReferenceNext(r, false);
    case sfNamedReference: return ReferenceNext(r, true);
    case sfEastAsian: return EastAsianNext(r, e);
    case sfIndicVietnamese: return IndicVietnameseNext(r, e);
    case sfSingleByte: break;
  }
  const TSingleByteCodePage& page = SingleByteCodePage(e);
  return page.Table[r.Next() & page.Mask];
}

// Decodes the character that ends at the cursor and moves onto its first byte.
template <class R>
char16_t PrevCharIn(R& r, EncodingId e) {
  switch (StepFamily(e)) {
    case sfUtf8: return Utf8Prev(r);
    case sfUtf32LE: return Utf32Prev(r, false);
    case sfUtf32BE: return Utf32Prev(r, true);
    case sfUtf16LE: return Utf16Prev(r, false);
    case sfUtf16BE: return Utf16Prev(r, true);
    case sfUffff: return UffffPrev(r);
    case sfNumericReference: return NumericReferencePrev(r);
    case sfNamedReference: return NamedReferencePrev(r);
    case sfEastAsian: return EastAsianPrev(r, e);
    case sfIndicVietnamese: return IndicVietnamesePrev(r, e);
    case sfSingleByte: break;
  }
  const TSingleByteCodePage& page = SingleByteCodePage(e);
  return page.Table[r.Prev() & page.Mask];
}

// The alignment rule for stores that reach their bytes through a reader (the
// block store, the stream window), for a cursor strictly inside the data
// (0 < offset < Size; the store clamps other offsets itself). A cursor inside
// the bytes of one character moves to the character's end (Forward) or start.
// Fixed widths align by the unit; UTF-8 moves forward over continuation bytes
// and then, backwards, one character back (onto a four-byte sequence's lead,
// not between the halves of its pair); the East Asian, Indic and Vietnamese
// encodings look at the bytes around the cursor (buffer/stepping_east_asian.h,
// buffer/stepping_indic.h). The escape encodings need random access to the
// bytes: their rule is InsideEscape (buffer/escape_stepping.h), called with an
// accessor of the store's bytes. Every other encoding stays.
template <class R>
void AlignIn(R& r, EncodingId e, int32_t fixedCharBytes, bool forward) {
  if (fixedCharBytes > 1) {
    int32_t rest = r.Offset() % fixedCharBytes;
    if (rest == 0) return;
    if (forward) {
      for (; rest < fixedCharBytes && r.Offset() < r.Size(); ++rest) r.Next();
    } else {
      for (; rest > 0; --rest) r.Prev();
    }
    return;
  }
  if (r.Offset() <= 0 || r.Offset() >= r.Size()) return;
  switch (StepFamily(e)) {
    case sfEastAsian: return EastAsianAlign(r, e, forward);
    case sfIndicVietnamese: return IndicVietnameseAlign(r, e, forward);
    default: break;
  }
  if (e != encUtf8) return;
  R a = r;
  if (!IsContinuationByte(a.Next())) return;
  while (r.Offset() < r.Size()) {
    R b = r;
    if (!IsContinuationByte(b.Next())) break;
    r = b;
  }
  if (forward) return;
  PrevCharIn(r, e);
  uint32_t cp = 0;
  if (r.Offset() > 0 && Utf8PairMiddle(r, cp)) PrevCharIn(r, e);
}

// True for the encodings whose alignment AlignIn decides from the bytes
// around the cursor, beyond fixed widths and UTF-8.
inline bool AlignsByNeighbourBytes(EncodingId e) {
  const TStepFamily f = StepFamily(e);
  return f == sfEastAsian || f == sfIndicVietnamese;
}

}  // namespace vtq::stepping
