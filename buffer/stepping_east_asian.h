#pragma once
// Stepping in the East Asian multi-byte encodings: the Windows double-byte code
// pages 932, 949, 936 and 950 with Mac Japanese (195) and Mac traditional
// Chinese (191), which share their tables; the EUC family (104 EUC-JP, 105
// EUC-JP with JIS X 0212, 106 EUC-KR, 107 EUC-CN, 108 EUC-TW); Mac simplified
// Chinese (190) and Mac Korean (196).
//
// Reading forward decides a character from its first byte on with the
// decoders of text/east_asian_decoding.h, which the converter of one
// character (MultiByteToUnicode, text/dbcs.h) reads through too. Reading
// backward decides the pairing of the bytes before the cursor: the Windows
// pages count the run of possible lead bytes, which gives the forward pairing
// on any data; the EUC pages take the byte before a high byte as its lead,
// which gives the forward pairing on well-formed data. Alignment counts the
// run of possible lead bytes in every encoding here and puts a cursor that
// lies inside a character (as forward reading from the data's start sees it)
// on that character's end or start.
//
// The readers are those of buffer/char_stepping.h (Offset, Size, Next, Prev);
// nothing here reads before the start or past the end of the data, and every
// step moves the cursor by at least one byte.
#include <cstdint>

#include "buffer/stepping_runs.h"
#include "text/dbcs.h"
#include "text/east_asian_decoding.h"
#include "text/encoding_id.h"

namespace vtq::stepping {

// ---- Reading backwards ------------------------------------------------------------

template <class R>
char16_t WindowsPrev(R& r, EncodingId e) {
  const TDbcsCodePage& t = WindowsPageOf(e);
  R a = r;
  const uint8_t b = a.Prev();
  if (a.Offset() > 0) {
    R g = a;
    const uint8_t lead = g.Prev();
    // A byte that leads nothing ends a character whatever stands before it, so
    // the lead bytes from there on pair up from the first: g leads b exactly
    // when the run of lead bytes ending with g is odd. (The scan goes back to
    // such a byte; in text made of lead bytes only it reaches the start.)
    if (t.IsLeadByte(lead) && (RunBefore(g, [&t](uint8_t x) { return t.IsLeadByte(x); }).Count & 1) == 0) {
      r = g;
      return WindowsPair(t, lead, b);
    }
  }
  r = a;
  return WindowsSingle(e, b);
}

template <class R>
char16_t EucJpPrev(R& r, bool x0212) {
  R a = r;
  const uint8_t b = a.Prev();
  if (IsEucHigh(b) && a.Offset() > 0) {
    R g = a;
    const uint8_t lead = g.Prev();
    if (lead == 0x8E) {
      r = g;
      return HalfWidthKana(b);
    }
    if (IsEucHigh(lead)) {
      if (x0212 && g.Offset() > 0) {
        R k = g;
        if (k.Prev() == 0x8F) {
          r = k;
          return JisX0212Grid.At(lead, b, 0xFFFD);
        }
      }
      r = g;
      return JisX0208Grid.At(lead, b, 0x30FB);
    }
  }
  r = a;
  return b;
}

template <class R>
char16_t EucPairPrev(R& r, bool korean) {
  R a = r;
  const uint8_t b = a.Prev();
  if (IsEucHigh(b) && a.Offset() > 0) {
    R g = a;
    const uint8_t lead = g.Prev();
    if (IsEucHigh(lead)) {
      r = g;
      return korean ? EucKrPair(lead, b) : GbPair(lead, b);
    }
  }
  r = a;
  return b;
}

template <class R>
char16_t MacChineseSimpPrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (IsEucHigh(b) && a.Offset() > 0) {
    R g = a;
    const uint8_t lead = g.Prev();
    // FD and FE lead nothing: they are trail bytes only after an odd run of
    // lead bytes. Other high bytes take the byte before them as their lead.
    const bool paired = IsMacGbLead(lead) && (IsMacGbLead(b) || (RunBefore(g, IsMacGbLead).Count & 1) == 0);
    if (paired) {
      r = g;
      return GbPair(lead, b);
    }
  }
  r = a;
  return MacChineseSimpSingle(b);
}

template <class R>
char16_t MacKoreanPrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (b >= 0x41 && b != 0xFF && a.Offset() > 0) {
    R g = a;
    const uint8_t lead = g.Prev();
    bool paired;
    if (IsEucHigh(b)) {
      paired = IsEucHigh(lead);
    } else {
      // 41-A0 trail only the symbol rows, and only after an odd run of high bytes.
      paired = IsMacKoreanSymbolLead(lead) && (RunBefore(g, IsEucHigh).Count & 1) == 0;
    }
    if (paired) {
      r = g;
      return MacKoreanPair(lead, b);
    }
  }
  r = a;
  return IsEucHigh(b) ? char16_t{b} : MacKoreanSingle(b);
}

template <class R>
char16_t EucTwPrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (IsEucHigh(b) && a.Offset() > 0) {
    R g = a;
    const uint8_t lead = g.Prev();
    if (IsEucHigh(lead)) {
      if (g.Offset() >= 2) {
        R k = g;
        const uint8_t m = k.Prev();
        if (k.Prev() == 0x8E && IsEucHigh(m)) {
          r = k;
          return CnsPlaneChar(m, lead, b);
        }
      }
      r = g;
      return CnsPair(lead, b);
    }
  }
  r = a;
  return b;
}

// ---- Dispatch -------------------------------------------------------------------

inline bool IsEastAsianStepping(EncodingId e) { return IsMultiByteCodePage(e); }

template <class R>
char16_t EastAsianPrev(R& r, EncodingId e) {
  switch (e) {
    case encEucJp: return EucJpPrev(r, false);
    case encEucJp212: return EucJpPrev(r, true);
    case encEucKr: return EucPairPrev(r, true);
    case encEucCn: return EucPairPrev(r, false);
    case encEucTw: return EucTwPrev(r);
    case encMacChinesesimp: return MacChineseSimpPrev(r);
    case encMacKorean: return MacKoreanPrev(r);
    default: return WindowsPrev(r, e);
  }
}

// ---- Alignment ------------------------------------------------------------------

// True when the `count` bytes from the reader's cursor on exist and are high.
template <class R>
bool HighBytesAhead(R a, int32_t count) {
  if (a.Size() - a.Offset() < count) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!IsEucHigh(a.Next())) return false;
  return true;
}

// The alignment rule for a cursor strictly inside the data (0 < offset < Size).
// A cursor between the bytes of one character goes to its end (forward) or
// start; one on a character boundary stays.
template <class R>
void EastAsianAlign(R& r, EncodingId e, bool forward) {
  R ahead = r;
  const uint8_t q = ahead.Next();  // the byte at the cursor
  switch (e) {
    case encEucJp:
    case encEucJp212: {
      if (!IsEucHigh(q)) return;
      const TRunBefore run = RunBefore(r, IsEucHigh);
      const int32_t d = run.Count + 1;  // distance from the byte that ended the run
      if (run.Stopped && run.Stop == 0x8E) {
        // 8E takes one high byte; the high bytes after that pair up.
        if (d & 1) LeaveCharacter(r, 1, 2, forward);
        return;
      }
      if (e == encEucJp212 && run.Stopped && run.Stop == 0x8F) {
        // 8F takes two high bytes when both are there; otherwise it stands
        // alone and the cursor right after it is a boundary.
        if (d == 1) {
          if (HighBytesAhead(r, 2)) LeaveCharacter(r, 1, 3, forward);
          return;
        }
        if (d == 2) {
          LeaveCharacter(r, 2, 3, forward);
          return;
        }
        if ((d - 1) & 1) LeaveCharacter(r, 1, 2, forward);
        return;
      }
      if (run.Count & 1) LeaveCharacter(r, 1, 2, forward);
      return;
    }
    case encEucKr:
    case encEucCn: {
      if (IsEucHigh(q) && (RunBefore(r, IsEucHigh).Count & 1)) LeaveCharacter(r, 1, 2, forward);
      return;
    }
    case encEucTw: {
      if (!IsEucHigh(q)) return;
      const TRunBefore run = RunBefore(r, IsEucHigh);
      if (run.Stopped && run.Stop == 0x8E) {
        const int32_t d = run.Count + 1;
        // Four bytes when 8E is followed by three high bytes; those before
        // the cursor are high (they are in the run), the cursor's own too.
        if (d >= 4 || HighBytesAhead(r, 4 - d)) {
          if (d <= 3) {
            LeaveCharacter(r, d, 4, forward);
          } else if (d & 1) {
            LeaveCharacter(r, 1, 2, forward);
          }
          return;
        }
        // 8E stands alone; the high bytes after it pair up.
      }
      if (run.Count & 1) LeaveCharacter(r, 1, 2, forward);
      return;
    }
    case encMacChinesesimp: {
      if (IsEucHigh(q) && (RunBefore(r, IsMacGbLead).Count & 1)) LeaveCharacter(r, 1, 2, forward);
      return;
    }
    case encMacKorean: {
      bool trail = IsEucHigh(q);
      if (!trail && q >= 0x41 && q <= 0xA0) {
        R p = r;
        trail = IsMacKoreanSymbolLead(p.Prev());
      }
      if (trail && (RunBefore(r, IsEucHigh).Count & 1)) LeaveCharacter(r, 1, 2, forward);
      return;
    }
    default: {  // the Windows pages: any byte follows a lead byte as its trail
      const TDbcsCodePage& t = WindowsPageOf(e);
      if (RunBefore(r, [&t](uint8_t x) { return t.IsLeadByte(x); }).Count & 1) LeaveCharacter(r, 1, 2, forward);
      return;
    }
  }
}

}  // namespace vtq::stepping
