#pragma once
// Decoding one character of the East Asian multi-byte encodings from its first
// byte on: the Windows double-byte code pages 932, 949, 936 and 950 with Mac
// Japanese (195) and Mac traditional Chinese (191), which share their tables;
// the EUC family (104 EUC-JP, 105 EUC-JP with JIS X 0212, 106 EUC-KR,
// 107 EUC-CN, 108 EUC-TW); Mac simplified Chinese (190) and Mac Korean (196).
// The converter of one character (MultiByteToUnicode, text/dbcs.h) and the
// buffers' stepping (buffer/stepping_east_asian.h) both read through these.
//
// The readers have the shape of buffer/char_stepping.h: Offset, Size, Next
// and Prev, cheap to copy; Next is only called below Size. Every decoder
// passes at least one byte and never reads past the end of the data.
#include <cstdint>

#include "text/dbcs.h"
#include "text/encoding_id.h"

namespace vtq::stepping {

// The reader over a plain byte array: the cursor is its offset alone.
struct TArrayReader {
  const uint8_t* data;
  int32_t offset;
  int32_t size;
  int32_t Offset() const { return offset; }
  int32_t Size() const { return size; }
  uint8_t Next() { return data[offset++]; }
  uint8_t Prev() { return data[--offset]; }
};

// A byte of the EUC 94 x 94 grids.
inline bool IsEucHigh(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// ---- Windows double-byte code pages, Mac Japanese, Mac traditional Chinese ---

inline const TDbcsCodePage& WindowsPageOf(EncodingId e) {
  switch (e) {
    case encWin932:
    case encMacJapanese: return Win932Tables();
    case encWin949: return Win949Tables();
    case encWin936: return Win936Tables();
    default: return Win950Tables();  // 103, 191
  }
}

// The character of a byte that is not read as a lead byte.
inline char16_t WindowsSingle(EncodingId e, uint8_t b) {
  switch (e) {
    case encWin932: return DbcsSingleWin932()[b];
    case encMacJapanese: return DbcsSingleMacJapanese()[b];
    case encWin949:
    case encWin936: return b == 0x80 ? char16_t{0x20AC} : char16_t{b};
    case encWin950:
      if (b == 0x80) return 0x20AC;
      break;
    default:  // 191
      if (b == 0x80) return 0x005C;
      if (b == 0x81) return 0xF880;
      if (b == 0x82) return 0xF881;
      break;
  }
  if (b == 0xFD) return 0x00A9;
  if (b == 0xFE) return 0x2122;
  if (b == 0xFF) return 0x2026;
  return b;
}

// A lead byte followed by any byte: the pair's character, or the lead byte's own
// value when the trail lies below 0x40 (both bytes are taken all the same).
inline char16_t WindowsPair(const TDbcsCodePage& t, uint8_t lead, uint8_t trail) {
  return trail >= 0x40 ? t.Pair(lead, trail) : char16_t{lead};
}

template <class R>
char16_t WindowsNext(R& r, EncodingId e) {
  const TDbcsCodePage& t = WindowsPageOf(e);
  const uint8_t b = r.Next();
  if (t.IsLeadByte(b) && r.Offset() < r.Size()) return WindowsPair(t, b, r.Next());
  return WindowsSingle(e, b);
}

// ---- EUC-JP (104) and EUC-JP with JIS X 0212 (105) ----------------------------

inline char16_t HalfWidthKana(uint8_t b) {
  return b <= 0xDF ? static_cast<char16_t>(b + 0xFEC0) : static_cast<char16_t>(0x8E00 | b);
}

template <class R>
char16_t EucJpNext(R& r, bool x0212) {
  const uint8_t b = r.Next();
  if (r.Offset() >= r.Size()) return b;
  R a = r;
  if (b == 0x8E) {
    const uint8_t k = a.Next();
    if (!IsEucHigh(k)) return b;
    r = a;
    return HalfWidthKana(k);
  }
  if (x0212 && b == 0x8F) {
    if (r.Size() - r.Offset() < 2) return b;
    const uint8_t w = a.Next();
    const uint8_t x = a.Next();
    if (!IsEucHigh(w) || !IsEucHigh(x)) return b;
    r = a;
    return JisX0212Grid.At(w, x, 0xFFFD);
  }
  if (IsEucHigh(b)) {
    const uint8_t t = a.Next();
    if (IsEucHigh(t)) {
      r = a;
      return JisX0208Grid.At(b, t, 0x30FB);
    }
  }
  return b;
}

// ---- EUC-KR (106), EUC-CN (107), Mac simplified Chinese (190) ------------------

inline char16_t EucKrPair(uint8_t lead, uint8_t trail) {
  return lead == 0xFE ? static_cast<char16_t>(0xFE00 | trail) : KsX1001Grid.At(lead, trail, 0x003F);
}

// A pair of GB 2312 by its lead byte; the rows without a table read raw.
inline char16_t GbPair(uint8_t lead, uint8_t trail) {
  if (lead >= 0xA1 && lead <= 0xA9) return Gb2312SymbolGrid.At(lead, trail, 0x003F);
  if (lead >= 0xB0 && lead <= 0xF7) return Gb2312HanziGrid.At(lead, trail, 0x003F);
  return static_cast<char16_t>(lead << 8 | trail);
}

// EUC-KR and EUC-CN: a high byte followed by a high byte is a pair.
template <class R>
char16_t EucPairNext(R& r, bool korean) {
  const uint8_t b = r.Next();
  if (IsEucHigh(b) && r.Offset() < r.Size()) {
    R a = r;
    const uint8_t t = a.Next();
    if (IsEucHigh(t)) {
      r = a;
      return korean ? EucKrPair(b, t) : GbPair(b, t);
    }
  }
  return b;
}

inline bool IsMacGbLead(uint8_t b) { return b >= 0xA1 && b <= 0xFC; }

inline char16_t MacChineseSimpSingle(uint8_t b) {
  switch (b) {
    case 0x80: return 0x00FC;
    case 0x81: return 0xF880;
    case 0x82: return 0xF881;
    case 0xFD: return 0x00A9;
    case 0xFE: return 0x2122;
    case 0xFF: return 0x2026;
    default: return b;
  }
}

template <class R>
char16_t MacChineseSimpNext(R& r) {
  const uint8_t b = r.Next();
  if (IsMacGbLead(b) && r.Offset() < r.Size()) {
    R a = r;
    const uint8_t t = a.Next();
    if (IsEucHigh(t)) {
      r = a;
      return GbPair(b, t);
    }
  }
  return MacChineseSimpSingle(b);
}

// ---- Mac Korean (196) -------------------------------------------------------------

inline char16_t MacKoreanSingle(uint8_t b) {
  switch (b) {
    case 0x80: return 0x00A0;
    case 0x81: return 0x20A9;
    case 0x82: return 0x2013;
    case 0x83: return 0x00A9;
    case 0x84: return 0xFF3F;
    case 0xFF: return 0x2026;
    default: return b;
  }
}

inline bool IsMacKoreanSymbolLead(uint8_t b) { return b >= 0xA1 && b <= 0xA9; }

// A pair of Mac Korean; the caller has checked that `trail` belongs to `lead`.
inline char16_t MacKoreanPair(uint8_t lead, uint8_t trail) {
  if (IsMacKoreanSymbolLead(lead)) return MacKoreanSymbolGrid.At(lead, trail, 0xFFFD);
  return EucKrPair(lead, trail);
}

template <class R>
char16_t MacKoreanNext(R& r) {
  const uint8_t b = r.Next();
  if (IsEucHigh(b) && r.Offset() < r.Size()) {
    R a = r;
    const uint8_t t = a.Next();
    const bool symbol = IsMacKoreanSymbolLead(b) && t >= 0x41 && t <= 0xFE;
    if (symbol || IsEucHigh(t)) {
      r = a;
      return MacKoreanPair(b, t);
    }
    return b;
  }
  return MacKoreanSingle(b);
}

// ---- EUC-TW (108) -----------------------------------------------------------------

// A two-byte pair: CNS 11643 plane 1 by its lead; leads without a table read raw.
inline char16_t CnsPair(uint8_t lead, uint8_t trail) {
  if (lead >= 0xA1 && lead <= 0xA6) return Cns11643Plane1SymbolGrid.At(lead, trail, 0xFFFD);
  if (lead >= 0xC2 && lead <= 0xFD) return Cns11643Plane1HanziGrid.At(lead, trail, 0xFFFD);
  return static_cast<char16_t>(lead << 8 | trail);
}

// A four-byte sequence 8E P W X (all three high) by its plane byte P.
inline char16_t CnsPlaneChar(uint8_t p, uint8_t w, uint8_t x) {
  switch (p) {
    case 0xA1:
      if ((w >= 0xA1 && w <= 0xA6) || (w >= 0xC2 && w <= 0xFD)) return CnsPair(w, x);
      return 0xFFFD;
    case 0xA2: return Cns11643Plane2Grid.At(w, x, 0xFFFD);
    case 0xAE: return Cns11643Plane14Grid.At(w, x, 0xFFFD);
    default: return 0xFFFD;
  }
}

template <class R>
char16_t EucTwNext(R& r) {
  const uint8_t b = r.Next();
  if (b == 0x8E) {
    if (r.Size() - r.Offset() < 3) return b;
    R a = r;
    const uint8_t p = a.Next(), w = a.Next(), x = a.Next();
    if (!IsEucHigh(p) || !IsEucHigh(w) || !IsEucHigh(x)) return b;
    r = a;
    return CnsPlaneChar(p, w, x);
  }
  if (IsEucHigh(b) && r.Offset() < r.Size()) {
    R a = r;
    const uint8_t t = a.Next();
    if (IsEucHigh(t)) {
      r = a;
      return CnsPair(b, t);
    }
  }
  return b;
}

// ---- Dispatch -------------------------------------------------------------------

template <class R>
char16_t EastAsianNext(R& r, EncodingId e) {
  switch (e) {
    case encEucJp: return EucJpNext(r, false);
    case encEucJp212: return EucJpNext(r, true);
    case encEucKr: return EucPairNext(r, true);
    case encEucCn: return EucPairNext(r, false);
    case encEucTw: return EucTwNext(r);
    case encMacChinesesimp: return MacChineseSimpNext(r);
    case encMacKorean: return MacKoreanNext(r);
    default: return WindowsNext(r, e);  // 100-103, 191, 195
  }
}

}  // namespace vtq::stepping
