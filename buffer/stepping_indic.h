#pragma once
// Stepping in the Indic encodings (ISCII 150-158, Mac Devanagari 192, Mac
// Gujarati 193, Mac Gurmukhi 194) and the Vietnamese encodings VNI (160) and
// VIQR (161). A character is mostly one byte; a few are a pair or a triple
// (OM as A1 E9, a Gurmukhi consonant with nukta or doubled by addak, a VNI
// letter with its diacritic byte, a VIQR letter with its marks), and some
// single bytes read differently after certain bytes (the Gurmukhi tippi, the
// explicit and soft halant E8 E8 and E8 E9).
//
// The readers are those of buffer/char_stepping.h (Offset, Size, Next, Prev);
// look-aheads and look-behinds work on copies, nothing reads outside the data
// and every step moves the cursor by at least one byte.
#include <cstdint>

#include "buffer/stepping_runs.h"
#include "text/encoding_id.h"
#include "text/iscii.h"
#include "text/mac_indic.h"
#include "text/vietnamese.h"

namespace vtq::stepping {

// ---- ISCII and the Mac Indic encodings -------------------------------------------

struct TIndicScript {
  uint16_t Offset;  // distance of the script's block from U+0900
  bool Gurmukhi;
  bool Gujarati;
  bool Mac;
};

inline TIndicScript IndicScriptOf(EncodingId e) {
  return {IsciiScriptOffset(e), e == encIsciiPnj || e == encMacGurmukhi, e == encIsciiGjr || e == encMacGujarati,
          e >= encMacDevanagari && e <= encMacGurmukhi};
}

inline bool IsIndicStepping(EncodingId e) {
  return (e >= encIsciiDev && e <= encIsciiMlm) || (e >= encMacDevanagari && e <= encMacGurmukhi);
}

inline char16_t IndicByte(const TIndicScript& s, uint8_t b) {
  return s.Mac ? MacIndicToUnicode(b, s.Offset) : IsciiToUnicode(b, s.Offset);
}

inline bool IsIsciiConsonant(uint8_t b) { return b >= 0xB3 && b <= 0xD9; }

inline constexpr uint8_t kIsciiCandrabindu = 0xA1;
inline constexpr uint8_t kIsciiAnusvara = 0xA2;
inline constexpr uint8_t kIsciiHalant = 0xE8;
inline constexpr uint8_t kIsciiNukta = 0xE9;
inline constexpr uint8_t kIsciiDdda = 0xBF;  // takes a nukta to form Gurmukhi RRA

inline char16_t IndicOm(const TIndicScript& s) { return s.Gujarati ? char16_t{0x0AD0} : char16_t{0x0950}; }

inline bool IsHalantByte(uint8_t b) { return b == kIsciiHalant; }

// The anusvara byte whose cursor `at` lies on it: in Gurmukhi after a
// consonant (a nukta between them allowed) or one of the tippi bytes it is
// the tippi U+0A70, else the bindi. The bytes before it are only looked at.
template <class R>
char16_t IndicAnusvara(const R& at, const TIndicScript& s) {
  if (!s.Gurmukhi || at.Offset() == 0) return static_cast<char16_t>(0x0902 + s.Offset);
  R a = at;
  uint8_t p = a.Prev();
  if (GurmukhiTippiBytes().Contains(p)) return 0x0A70;
  while (p == kIsciiNukta && a.Offset() > 0) p = a.Prev();
  return IsIsciiConsonant(p) ? char16_t{0x0A70} : char16_t{0x0A02};
}

// A halant (E8) or nukta (E9) byte after `run` halant bytes: after an odd run
// the pair is an explicit halant (ZWNJ) or a soft halant (ZWJ).
inline char16_t IndicHalantOrNukta(uint8_t b, int32_t run, const TIndicScript& s) {
  if (b == kIsciiHalant) return (run & 1) ? char16_t{0x200C} : static_cast<char16_t>(0x094D + s.Offset);
  return (run & 1) ? char16_t{0x200D} : static_cast<char16_t>(0x093C + s.Offset);
}

template <class R>
char16_t IndicNext(R& r, EncodingId e) {
  const TIndicScript s = IndicScriptOf(e);
  const R start = r;
  const uint8_t b = r.Next();
  const bool more = r.Offset() < r.Size();
  switch (b) {
    case kIsciiCandrabindu:
      if (more) {
        R a = r;
        if (a.Next() == kIsciiNukta) {
          r = a;
          return IndicOm(s);
        }
      }
      return static_cast<char16_t>(0x0901 + s.Offset);
    case kIsciiAnusvara: return IndicAnusvara(start, s);
    case kIsciiHalant:
    case kIsciiNukta: return IndicHalantOrNukta(b, RunBefore(start, IsHalantByte).Count, s);
    default: break;
  }
  if (s.Gurmukhi && IsIsciiConsonant(b) && more) {
    R a = r;
    const uint8_t n = a.Next();
    if (n == kIsciiNukta && b == kIsciiDdda) {
      r = a;
      return 0x0A5C;
    }
    // Addak: the consonant, a halant and the same consonant again. The addak
    // takes the first two bytes; the repeated consonant is the next character.
    if (n == kIsciiHalant && a.Offset() < a.Size()) {
      R c = a;
      if (c.Next() == b) {
        r = a;
        return 0x0A71;
      }
    }
  }
  return IndicByte(s, b);
}

template <class R>
char16_t IndicPrev(R& r, EncodingId e) {
  const TIndicScript s = IndicScriptOf(e);
  const R end = r;
  R a = r;
  const uint8_t b = a.Prev();
  r = a;
  if (a.Offset() == 0) return IndicByte(s, b);
  R g = a;
  const uint8_t h = g.Prev();
  switch (b) {
    case kIsciiAnusvara: return IndicAnusvara(a, s);
    case kIsciiHalant:
      if (s.Gurmukhi && IsIsciiConsonant(h) && end.Offset() < end.Size()) {
        R after = end;
        if (after.Next() == h) {
          r = g;
          return 0x0A71;
        }
      }
      return IndicHalantOrNukta(b, RunBefore(a, IsHalantByte).Count, s);
    case kIsciiNukta:
      if (h == kIsciiCandrabindu) {
        r = g;
        return IndicOm(s);
      }
      if (s.Gurmukhi && h == kIsciiDdda) {
        r = g;
        return 0x0A5C;
      }
      return IndicHalantOrNukta(b, RunBefore(a, IsHalantByte).Count, s);
    case kIsciiCandrabindu: return static_cast<char16_t>(0x0901 + s.Offset);
    default: return IndicByte(s, b);
  }
}

// A cursor between the two bytes of OM, of a Gurmukhi consonant with nukta,
// or of a Gurmukhi consonant with addak goes after the pair (forward) or onto
// its first byte. For a cursor strictly inside the data.
template <class R>
void IndicAlign(R& r, EncodingId e, bool forward) {
  const TIndicScript s = IndicScriptOf(e);
  R back = r;
  const uint8_t p = back.Prev();
  R ahead = r;
  const uint8_t q = ahead.Next();
  bool inside = p == kIsciiCandrabindu && q == kIsciiNukta;
  if (s.Gurmukhi && !inside) {
    inside = (p == kIsciiDdda && q == kIsciiNukta) ||
             (IsIsciiConsonant(p) && q == kIsciiHalant && ahead.Offset() < ahead.Size() && ahead.Next() == p);
  }
  if (!inside) return;
  if (forward) {
    r.Next();
  } else {
    r.Prev();
  }
}

// ---- VNI (160) ------------------------------------------------------------------

template <class R>
char16_t VniNext(R& r) {
  const uint8_t b = r.Next();
  R a = r;
  const uint8_t n = a.Offset() < a.Size() ? a.Next() : uint8_t{0};
  int32_t consumed = 0;
  const char16_t c = VniToUnicode(b, n, consumed);
  if (consumed == 1 && r.Offset() < r.Size()) r = a;
  return c;
}

template <class R>
char16_t VniPrev(R& r) {
  const uint8_t b = r.Prev();
  R g = r;
  const uint8_t p = g.Offset() > 0 ? g.Prev() : uint8_t{0};
  int32_t combined = 0;
  const char16_t c = VniToUnicodeBackward(p, b, combined);
  if (combined == 1 && r.Offset() > 0) r = g;
  return c;
}

template <class R>
void VniAlign(R& r, bool forward) {
  R back = r;
  const uint8_t p = back.Prev();
  R ahead = r;
  const uint8_t q = ahead.Next();
  int32_t consumed = 0;
  VniToUnicode(p, q, consumed);
  if (consumed != 1) return;
  r = forward ? ahead : back;
}

// ---- VIQR (161) -----------------------------------------------------------------
// A letter is a base vowel with one mark, or with a stacking mark (breve,
// circumflex, horn) and a second mark; "DD" and "dd" are D and d with stroke;
// a backslash before a mark reads as the mark itself. A combination that names
// no letter reads as its separate bytes. VIQR is 7-bit text: a byte 80-FF
// reads as its own value wherever it stands, in both directions, as the
// whole-text converter reads it. A run of D (or d) pairs up from its first
// letter; reading backward counts the run so that it pairs the letters alike.

inline constexpr char16_t kViqrNoLetter = 0xFFFD;
inline constexpr uint8_t kViqrEscape = '\\';

inline bool IsViqrBase(uint8_t b) { return ViqrVowelIndex[b] >= 0; }
inline bool IsViqrMark(uint8_t b) { return ViqrMarkIndex[b] >= 0; }
inline bool IsViqrSecondMark(uint8_t b) { return ViqrToneIndex[b] >= 0; }
inline bool IsViqrStackingMark(uint8_t b) { return ViqrModifierMarks().Contains(b); }
inline bool IsViqrStroke(uint8_t b) { return b == 'D' || b == 'd'; }

inline char16_t ViqrComposed(int32_t index) {
  constexpr int32_t kCount = sizeof(ViqrComposition) / sizeof(ViqrComposition[0]);
  return index >= 0 && index < kCount ? ViqrComposition[index] : kViqrNoLetter;
}

// The letter of base b and first mark m, or kViqrNoLetter.
inline char16_t ViqrLetter(uint8_t b, uint8_t m) {
  if (!IsViqrBase(b) || !IsViqrMark(m)) return kViqrNoLetter;
  return ViqrComposed(ViqrVowelIndex[b] + ViqrMarkIndex[m]);
}

// The letter of base b, stacking mark m and second mark t, or kViqrNoLetter.
inline char16_t ViqrLetter(uint8_t b, uint8_t m, uint8_t t) {
  if (!IsViqrBase(b) || !IsViqrStackingMark(m) || !IsViqrMark(m) || !IsViqrSecondMark(t)) return kViqrNoLetter;
  return ViqrComposed(ViqrVowelIndex[b] + ViqrMarkIndex[m] + ViqrToneIndex[t]);
}

inline char16_t ViqrStroke(uint8_t b) { return b == 'D' ? char16_t{0x0110} : char16_t{0x0111}; }

// Reads the character that starts at the reader's cursor; `length` gets its
// number of bytes. Bytes outside the spellings read as their own values.
template <class R>
char16_t ViqrRead(R& r, int32_t& length) {
  const uint8_t b = r.Next();
  length = 1;
  if (r.Offset() >= r.Size()) return b;
  R a = r;
  const uint8_t t = a.Next();
  if (IsViqrBase(b) && IsViqrMark(t)) {
    if (IsViqrStackingMark(t) && a.Offset() < a.Size()) {
      R c = a;
      const char16_t letter = ViqrLetter(b, t, c.Next());
      if (letter != kViqrNoLetter) {
        r = c;
        length = 3;
        return letter;
      }
    }
    const char16_t letter = ViqrLetter(b, t);
    if (letter != kViqrNoLetter) {
      r = a;
      length = 2;
      return letter;
    }
    return b;
  }
  if ((IsViqrStroke(b) && t == b) || (b == kViqrEscape && IsViqrMark(t))) {
    r = a;
    length = 2;
    return IsViqrStroke(b) ? ViqrStroke(b) : char16_t{t};
  }
  return b;
}

template <class R>
char16_t ViqrNext(R& r) {
  int32_t length = 0;
  return ViqrRead(r, length);
}

// Whether the letter run of D or d that ends with the byte before `at` pairs
// that byte with the one before it: forward reading pairs the letters from
// the start of the run.
template <class R>
bool ViqrStrokeRunOdd(const R& at, uint8_t letter) {
  return RunBefore(at, [letter](uint8_t x) { return x == letter; }).Count & 1;
}

template <class R>
char16_t ViqrPrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (a.Offset() > 0) {
    R g = a;
    const uint8_t p = g.Prev();
    if (IsViqrMark(b)) {
      const char16_t letter = ViqrLetter(p, b);
      if (letter != kViqrNoLetter) {
        r = g;
        return letter;
      }
      if (p == kViqrEscape) {
        r = g;
        return b;
      }
      if (g.Offset() > 0) {
        R k = g;
        const char16_t stacked = ViqrLetter(k.Prev(), p, b);
        if (stacked != kViqrNoLetter) {
          r = k;
          return stacked;
        }
      }
    } else if (IsViqrStroke(b) && p == b && ViqrStrokeRunOdd(a, b)) {
      r = g;
      return ViqrStroke(b);
    }
  }
  r = a;
  return b;
}

// For a cursor strictly inside the data.
template <class R>
void ViqrAlign(R& r, bool forward) {
  R back = r;
  const uint8_t p = back.Prev();
  R ahead = r;
  const uint8_t t = ahead.Next();
  int32_t into = 0, length = 0;
  if (IsViqrBase(p)) {
    R c = back;
    ViqrRead(c, length);
    into = 1;
  } else if (p == kViqrEscape && IsViqrMark(t)) {
    into = 1;
    length = 2;
  } else if (IsViqrStroke(t) && p == t && ViqrStrokeRunOdd(r, t)) {
    into = 1;
    length = 2;
  } else if (IsViqrStackingMark(p) && IsViqrSecondMark(t) && back.Offset() > 0) {
    // Between the stacking mark and the second mark of a three-byte letter.
    R k = back;
    k.Prev();
    R c = k;
    ViqrRead(c, length);
    into = 2;
  }
  if (length > into && into > 0) MoveBy(r, forward ? length - into : -into);
}

// ---- Dispatch -------------------------------------------------------------------

template <class R>
char16_t IndicVietnameseNext(R& r, EncodingId e) {
  if (e == encVni) return VniNext(r);
  if (e == encViqr) return ViqrNext(r);
  return IndicNext(r, e);
}

template <class R>
char16_t IndicVietnamesePrev(R& r, EncodingId e) {
  if (e == encVni) return VniPrev(r);
  if (e == encViqr) return ViqrPrev(r);
  return IndicPrev(r, e);
}

template <class R>
void IndicVietnameseAlign(R& r, EncodingId e, bool forward) {
  if (e == encVni) return VniAlign(r, forward);
  if (e == encViqr) return ViqrAlign(r, forward);
  IndicAlign(r, e, forward);
}

}  // namespace vtq::stepping
