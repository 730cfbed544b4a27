#pragma once
// Stepping in the escape encodings: ASCII text in which some characters are
// written as escapes. 140 reads "\uXXXX" (lower-case u, exactly four
// hexadecimal digits); 141 and 142 read numeric character references, both
// "&#<decimal>;" and "&#x<hexadecimal>;"; 143 reads those and the HTML entity
// names "&name;" (1 to 8 letters and digits, the first a letter). An escape
// reads as the one character it stands for, a numeric reference as its value
// modulo 65536; every other byte reads as the character of the byte's value.
//
// The forward and backward readers use the byte readers of buffer/char_stepping.h.
// The alignment rules look at the bytes around the cursor through an accessor
// with `uint8_t At(int32_t offset) const` and `int32_t Size() const`.
#include <cstdint>
#include <string_view>

#include "text/encoding_id.h"
#include "text/html_entities.h"

namespace vtq::stepping {

inline int HexDigitValue(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}
inline bool IsDecimalDigitByte(uint8_t b) { return b >= '0' && b <= '9'; }
inline bool IsHexDigitByte(uint8_t b) { return HexDigitValue(b) >= 0; }
inline bool IsHexLetterByte(uint8_t b) { return (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f'); }
inline bool IsLetterByte(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
inline bool IsNameByte(uint8_t b) { return IsLetterByte(b) || IsDecimalDigitByte(b); }

// The character of an entity name, or -1 when the name is not known.
inline int32_t EntityCodePoint(const char* name, size_t length) {
  if (length == 0) return -1;
  const char16_t c = HtmlEntityToCodePoint(std::string_view(name, length));
  return c == 0xFFFF ? -1 : c;
}

// ---- 140: \uXXXX --------------------------------------------------------------

template <class R>
char16_t UffffNext(R& r) {
  R a = r;
  const uint8_t b = a.Next();
  if (b == '\\' && a.Size() - a.Offset() >= 5) {
    R q = a;
    if (q.Next() == 'u') {
      uint32_t v = 0;
      bool ok = true;
      for (int i = 0; i < 4 && ok; ++i) {
        const int d = HexDigitValue(q.Next());
        ok = d >= 0;
        v = v * 16 + static_cast<uint32_t>(d);
      }
      if (ok) {
        r = q;
        return static_cast<char16_t>(v);
      }
    }
  }
  r = a;
  return b;
}

template <class R>
char16_t UffffPrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (IsHexDigitByte(b) && a.Offset() > 4) {
    R q = a;
    uint32_t v = static_cast<uint32_t>(HexDigitValue(b));
    bool ok = true;
    for (int i = 1; i < 4 && ok; ++i) {
      const int d = HexDigitValue(q.Prev());
      ok = d >= 0;
      v += static_cast<uint32_t>(d) << (4 * i);
    }
    if (ok && q.Prev() == 'u' && q.Prev() == '\\') {
      r = q;
      return static_cast<char16_t>(v);
    }
  }
  r = a;
  return b;
}

// ---- 141, 142, 143: character references ------------------------------------------

template <class R>
char16_t ReferenceNext(R& r, bool named) {
  R a = r;
  const uint8_t b = a.Next();
  if (b != '&' || a.Size() - a.Offset() < 3) {
    r = a;
    return b;
  }
  R q = a;
  const uint8_t c0 = q.Next();
  if (c0 == '#') {
    const uint8_t c = q.Next();
    const bool hex = c == 'x' || c == 'X';
    if (hex || IsDecimalDigitByte(c)) {
      uint32_t v = hex ? 0 : static_cast<uint32_t>(c - '0');
      while (q.Offset() < q.Size()) {
        const uint8_t d = q.Next();
        if (d == ';') {
          r = q;
          return static_cast<char16_t>(v);
        }
        if (hex ? !IsHexDigitByte(d) : !IsDecimalDigitByte(d)) break;
        v = hex ? ((v << 4) | static_cast<uint32_t>(HexDigitValue(d))) & 0xFFFF : (v * 10 + (d - '0')) & 0xFFFF;
      }
    }
  } else if (named && IsLetterByte(c0)) {
    char name[8];
    size_t length = 0;
    name[length++] = static_cast<char>(c0);
    while (q.Offset() < q.Size()) {
      const uint8_t d = q.Next();
      if (d == ';') {
        const int32_t cp = EntityCodePoint(name, length);
        if (cp >= 0) {
          r = q;
          return static_cast<char16_t>(cp);
        }
        break;
      }
      if (!IsNameByte(d) || length == 8) break;
      name[length++] = static_cast<char>(d);
    }
  }
  r = a;
  return b;
}

// 141 and 142 backwards: digits before ";" back to "&#" or "&#x".
template <class R>
char16_t NumericReferencePrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (b == ';' && a.Offset() > 2) {
    R q = a;
    uint8_t d = q.Prev();
    if (IsHexDigitByte(d)) {
      uint32_t dec = 0, hex = 0, place = 1;
      bool decimalOnly = true;
      int position = 0;
      for (;;) {
        const uint32_t value = static_cast<uint32_t>(HexDigitValue(d));
        if (IsHexLetterByte(d)) decimalOnly = false;
        dec = (dec + value * place) & 0xFFFF;
        place = (place * 10) & 0xFFFF;
        if (position < 4) hex |= value << (4 * position);
        ++position;
        if (q.Offset() <= 1) break;  // too close to the start for "&#"
        d = q.Prev();
        if (IsHexDigitByte(d)) continue;
        if (d == '#') {
          if (decimalOnly && q.Prev() == '&') {
            r = q;
            return static_cast<char16_t>(dec);
          }
        } else if ((d == 'x' || d == 'X') && q.Offset() >= 2) {
          if (q.Prev() == '#' && q.Prev() == '&') {
            r = q;
            return static_cast<char16_t>(hex);
          }
        }
        break;
      }
    }
  }
  r = a;
  return b;
}

// 143 backwards: up to 8 letters and digits before ";", then "&" (an entity
// name) or "&#" (a numeric reference that short).
template <class R>
char16_t NamedReferencePrev(R& r) {
  R a = r;
  const uint8_t b = a.Prev();
  if (b == ';' && a.Offset() > 2) {
    R q = a;
    char name[8];
    size_t length = 0;  // collected backwards into the end of name
    while (q.Offset() > 0) {
      const uint8_t x = q.Prev();
      if (IsNameByte(x)) {
        if (length == 8) break;
        name[7 - length++] = static_cast<char>(x);
        continue;
      }
      const char* n = name + 8 - length;
      if (x == '&') {
        const int32_t cp = EntityCodePoint(n, length);
        if (cp >= 0) {
          r = q;
          return static_cast<char16_t>(cp);
        }
      } else if (x == '#' && length > 0 && q.Offset() > 0 && q.Prev() == '&') {
        uint32_t v = 0;
        bool ok = true;
        if (IsDecimalDigitByte(uint8_t(n[0]))) {
          for (size_t i = 0; i < length && ok; ++i) {
            ok = IsDecimalDigitByte(uint8_t(n[i]));
            v = (v * 10 + uint32_t(n[i] - '0')) & 0xFFFF;
          }
        } else if ((n[0] == 'x' || n[0] == 'X') && length >= 2) {
          for (size_t i = 1; i < length && ok; ++i) {
            const int h = HexDigitValue(uint8_t(n[i]));
            ok = h >= 0;
            v = ((v << 4) | uint32_t(h)) & 0xFFFF;
          }
        } else {
          ok = false;
        }
        if (ok) {
          r = q;
          return static_cast<char16_t>(v);
        }
      }
      break;
    }
  }
  r = a;
  return b;
}

// ---- Alignment ------------------------------------------------------------------------
// Each rule answers whether the cursor at offset o (0 < o < Size) lies inside
// an escape, and if so where the escape starts and where it ends (after its
// last byte).

template <class A>
bool InsideUffff(const A& s, int32_t o, int32_t& start, int32_t& end) {
  const uint8_t b = s.At(o);
  if (b == 'u') {
    if (s.Size() - (o + 1) < 4 || s.At(o - 1) != '\\') return false;
    for (int i = 1; i <= 4; ++i)
      if (!IsHexDigitByte(s.At(o + i))) return false;
    start = o - 1;
    end = o + 5;
    return true;
  }
  if (!IsHexDigitByte(b)) return false;
  // Digits before the cursor back to "\u"; never the data's first byte.
  int32_t p = o, before = 0;
  while (before < 4 && p - 1 > 0 && IsHexDigitByte(s.At(p - 1))) {
    --p;
    ++before;
  }
  if (before == 4 || p < 2 || s.At(p - 1) != 'u' || s.At(p - 2) != '\\') return false;
  // Then the digits from the cursor on must complete the four.
  for (int32_t q = o; before < 4; ++q, ++before)
    if (q >= s.Size() || !IsHexDigitByte(s.At(q))) return false;
  start = p - 2;
  end = p + 4;
  return true;
}

// From offset p on: digits of the form up to ";" (at least one when required).
// Answers the offset after ";", or -1.
template <class A>
int32_t DigitsToSemicolon(const A& s, int32_t p, bool hex, bool needDigit) {
  bool any = false;
  for (; p < s.Size(); ++p) {
    const uint8_t d = s.At(p);
    if (d == ';') return (any || !needDigit) ? p + 1 : -1;
    if (hex ? !IsHexDigitByte(d) : !IsDecimalDigitByte(d)) return -1;
    any = true;
  }
  return -1;
}

// 141 and 142. The contiguous store accepts an empty hexadecimal reference
// (&#x;) at the end of the data as a reference too.
template <class A>
bool InsideNumericReference(const A& s, int32_t o, int32_t& start, int32_t& end) {
  const int32_t size = s.Size();
  const uint8_t b = s.At(o);
  if (b == '#') {
    if (size - o - 1 < 2 || s.At(o - 1) != '&') return false;
    const uint8_t c = s.At(o + 1);
    end = (c == 'x' || c == 'X') ? DigitsToSemicolon(s, o + 2, true, false) : DigitsToSemicolon(s, o + 1, false, true);
    start = o - 1;
    return end >= 0;
  }
  if (b == 'x' || b == 'X') {
    if (size - o - 1 < 2 || o < 2 || s.At(o - 1) != '#' || s.At(o - 2) != '&') return false;
    end = DigitsToSemicolon(s, o + 1, true, false);
    start = o - 2;
    return end >= 0;
  }
  bool letters = false;
  int32_t semicolon = -1;
  if (IsHexDigitByte(b)) {
    if (o < 2) return false;
    for (int32_t p = o; p < size && semicolon < 0; ++p) {
      const uint8_t d = s.At(p);
      if (d == ';') semicolon = p;
      else if (!IsHexDigitByte(d)) return false;
      else letters = letters || IsHexLetterByte(d);
    }
    if (semicolon < 0) return false;
  } else if (b == ';') {
    if (o <= 2 || !IsHexDigitByte(s.At(o - 1))) return false;
    semicolon = o;
  } else {
    return false;
  }
  int32_t p = o - 1;
  while (p > 0 && IsHexDigitByte(s.At(p))) {
    letters = letters || IsHexLetterByte(s.At(p));
    --p;
  }
  const uint8_t m = s.At(p);
  if ((m == 'x' || m == 'X') && p >= 2 && s.At(p - 1) == '#' && s.At(p - 2) == '&') {
    start = p - 2;
  } else if (m == '#' && !letters && p >= 1 && s.At(p - 1) == '&') {
    start = p - 1;
  } else {
    return false;
  }
  end = semicolon + 1;
  return true;
}

// 143: numeric references and entity names.
template <class A>
bool InsideReference(const A& s, int32_t o, int32_t& start, int32_t& end) {
  const int32_t size = s.Size();
  int32_t p = o;
  while (p < size && IsNameByte(s.At(p))) ++p;
  if (p >= size) return false;
  const uint8_t x = s.At(p);
  if (x == '#') {
    // Only a "#" at the cursor, right after "&", starts a numeric reference.
    if (p != o || size - p - 1 < 2 || s.At(o - 1) != '&') return false;
    const uint8_t c = s.At(p + 1);
    if (c == 'x' || c == 'X') {
      if (size - (p + 2) < 2) return false;
      end = DigitsToSemicolon(s, p + 2, true, false);
    } else if (IsDecimalDigitByte(c)) {
      end = DigitsToSemicolon(s, p + 1, false, true);
    } else {
      return false;
    }
    start = o - 1;
    return end >= 0;
  }
  if (x != ';') return false;
  // The whole name: letters and digits before the cursor, then up to ";".
  int32_t q = o;
  while (q > 0 && IsNameByte(s.At(q - 1))) --q;
  const int32_t length = p - q;
  if (length <= 0 || q == 0) return false;
  const uint8_t m = s.At(q - 1);
  if (m == '&') {
    if (length > 8) return false;
    char name[8];
    for (int32_t i = 0; i < length; ++i) name[i] = static_cast<char>(s.At(q + i));
    if (EntityCodePoint(name, static_cast<size_t>(length)) < 0) return false;
    start = q - 1;
  } else if (m == '#' && q >= 2 && s.At(q - 2) == '&') {
    const uint8_t first = s.At(q);
    bool ok = true;
    if (first == 'x' || first == 'X') {
      ok = length >= 2;
      for (int32_t i = q + 1; i < p && ok; ++i) ok = IsHexDigitByte(s.At(i));
    } else {
      for (int32_t i = q; i < p && ok; ++i) ok = IsDecimalDigitByte(s.At(i));
    }
    if (!ok) return false;
    start = q - 2;
  } else {
    return false;
  }
  end = p + 1;
  return true;
}

// The rule of an escape encoding; false for every other encoding.
template <class A>
bool InsideEscape(const A& s, EncodingId e, int32_t o, int32_t& start, int32_t& end) {
  switch (e) {
    case encUffff: return InsideUffff(s, o, start, end);
    case encNcrhex:
    case encNcrdec: return InsideNumericReference(s, o, start, end);
    case encHtmlentities: return InsideReference(s, o, start, end);
    default: return false;
  }
}

}  // namespace vtq::stepping
