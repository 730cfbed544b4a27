/*
 * Turns the bytes of encodings whose meaning depends on earlier bytes into UTF-16 units, one call
 * at a time. For makes a reader for such an encoding, and ReadSourceChar passes the store and the
 * caller's cursor to the routine for that encoding. Modes, shifts and carried bits stay in the
 * reader between calls, so one reader must follow the text forward from where its state is valid;
 * moving the cursor elsewhere leaves the state stale. Bytes that do not fit a sequence are mostly
 * put back and read again as text.
 */
#include "buffer/stateful_readers.h"

#include "buffer/block_store.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/tscii.h"

namespace vtq {

namespace {

// A call that only consumed a shift or a designation returns this as well, so it does not by
// itself mean the end of the data.
constexpr char16_t kNothing = kStatefulNothing;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSO = 0x0E;
constexpr uint8_t kSI = 0x0F;

// These 94 values are the cells of a table row; controls, space and 0x7F lie outside.
bool InGraphic(uint8_t b) { return b >= 0x21 && b <= 0x7E; }
// "b+": a half character reads as its byte with the high bit set.
char16_t HighBit(uint8_t b) { return static_cast<char16_t>(b | 0x80); }
// A cell of a 94 x 94 table given by its two 7-bit bytes.
char16_t Cell(const char16_t* table, uint8_t row, uint8_t firstRow, uint8_t cell) {
  // There is no range check here: callers test both bytes first. With firstRow 0x21, the pair 0x24
  // 0x22 gives 3 * 94 + 1 = 283.
  return table[(row - firstRow) * 94 + (cell - 0x21)];
}

int Utf7DigitValue(uint8_t B) {
  if (B >= 'A' && B <= 'Z') return B - 'A';
  if (B >= 'a' && B <= 'z') return B - 'a' + 26;
  if (B >= '0' && B <= '9') return B - '0' + 52;
  if (B == '+') return 62;
  if (B == '/') return 63;
  return -1;
}

}  // namespace

// Raw byte access over the store at the read cursor.
struct TStatefulReader::TSource {
  // Both members are references, so Next and Back move the caller's own cursor, and a byte put
  // back is the first one the next call sees.
  TKVEditorDataBuffered& D;
  PosKVEdit& P;
  int32_t Left() const { return D.Size - P.Offset; }
  bool AtEnd() const { return P.Offset >= D.Size; }
  uint8_t Next() { return D.ReadNextByte(P); }
  // Dropping the high bit makes 0xB0 read as 0x30, so the ISO-2022 routines compare 7-bit values
  // only.
  uint8_t Next7() { return D.ReadNextByte(P) & 0x7F; }
  void Back() { D.PrevByte(P); }
};

std::unique_ptr<TStatefulReader> TStatefulReader::For(EncodingId From) {
  switch (From) {
    case encUtf7: case enc2022Jp: case enc2022Jp1: case enc2022Jp2: case enc2022Kr: case enc2022Cn:
    case encHz: case encTscii:
      return std::make_unique<TStatefulReader>(From);
    default:
      // Null tells the caller that the encoding has no stateful reader.
      return nullptr;
  }
}

char16_t TStatefulReader::ReadSourceChar(TKVEditorDataBuffered& Data, PosKVEdit& Cursor) {
  TSource s{Data, Cursor};
  // TSCII comes before the end test because units of the last byte may still be waiting when the
  // cursor is already at the end.
  if (From_ == encTscii) return ReadTscii(s);
  if (s.AtEnd()) return kNothing;
  switch (From_) {
    case encUtf7: return ReadUtf7(s);
    case enc2022Jp: case enc2022Jp1: case enc2022Jp2: return ReadIso2022Jp(s);
    case enc2022Kr: return ReadIso2022Kr(s);
    case enc2022Cn: return ReadIso2022Cn(s);
    case encHz: return ReadHz(s);
    default: return s.Next();
  }
}

// --- UTF-7 -----------------------------------------------------------------
// Mode 0 direct, 1 inside a Base64 run. Shift: 0 no unit yet in this run,
// 1 aligned, 3 two bits carried, 6 four bits carried (in Carry_).

int TStatefulReader::ReadUtf7Digit(TSource& S) {
  // Gives 0 to 63 for a digit and 64 when the run is over, which callers test as > 63. A closing
  // "-" is swallowed; another byte is put back to be read as direct text.
  if (S.AtEnd()) {
    Mode_ = 0;
    return 64;
  }
  const uint8_t B = S.Next();
  const int d = Utf7DigitValue(B);
  if (d >= 0) return d;
  if (B != '-') S.Back();
  Mode_ = 0;
  return 64;
}

char16_t TStatefulReader::ReadUtf7(TSource& S) {
  while (!S.AtEnd()) {
    const uint8_t B = S.Next();
    if (Mode_ == 0) {
      if (B != '+') return B;
      if (S.AtEnd()) return '+';
      Mode_ = 1;
      Shift_ = 0;
      continue;
    }
    if (B == '-') {
      Mode_ = 0;
      // Shift_ is still 0 only when no unit was read since the "+", so "+-" stands for a plus
      // sign.
      if (Shift_ == 0) return '+';
      continue;
    }
    const int d = Utf7DigitValue(B);
    // A byte that is no digit ends the run and is itself the next character.
    if (d < 0) {
      Mode_ = 0;
      return B;
    }
    uint32_t U = 0;
    int d2 = 0, d3 = 0;
    switch (Shift_) {
      // Two carried bits and 6 + 6 + 2 new ones make 16; the low four bits of the last digit are
      // carried on. After "+AGE", the digits "AYg" give 0x0062.
      case 3:
        U = uint32_t(Carry_ & 3) << 14 | uint32_t(d) << 8;
        if ((d2 = ReadUtf7Digit(S)) > 63) return static_cast<char16_t>(U);
        U |= uint32_t(d2) << 2;
        if ((d3 = ReadUtf7Digit(S)) > 63) return static_cast<char16_t>(U);
        U |= uint32_t(d3) >> 4;
        Shift_ = 6;
        Carry_ = d3;
        return static_cast<char16_t>(U);
      // Four carried bits and two whole digits make 16, so nothing is left over and the next unit
      // starts aligned.
      case 6:
        U = uint32_t(Carry_ & 15) << 12 | uint32_t(d) << 6;
        if ((d2 = ReadUtf7Digit(S)) > 63) return static_cast<char16_t>(U);
        U |= uint32_t(d2);
        Shift_ = 1;
        return static_cast<char16_t>(U);
      // An aligned unit takes 6 + 6 + 4 bits and leaves two in Carry_. "AGE" has the values 0, 6
      // and 4: 6 << 4 | 4 >> 2 is 0x0061. If the run stops early, the bits gathered so far are
      // returned.
      default:
        U = uint32_t(d) << 10;
        if ((d2 = ReadUtf7Digit(S)) > 63) return static_cast<char16_t>(U);
        U |= uint32_t(d2) << 4;
        if ((d3 = ReadUtf7Digit(S)) > 63) return static_cast<char16_t>(U);
        U |= uint32_t(d3) >> 2;
        Shift_ = 3;
        Carry_ = d3;
        return static_cast<char16_t>(U);
    }
  }
  return kNothing;  // a "-" that ended a run was the last byte
}

// --- ISO-2022-JP, -JP-1, -JP-2 ----------------------------------------------
// Mode 0 ASCII, 2 JIS X 0201 Roman, 4 JIS X 0208, 5 JIS X 0212, 7 KS X 1001,
// 8 GB 2312; Extra_ the G2 set (17 Latin-1, 18 Greek).

char16_t TStatefulReader::ReadGb2312(TSource& S, uint8_t b) {
  if (S.AtEnd()) return HighBit(b);
  const uint8_t c = S.Next7();
  // A control byte such as a line feed or ESC is put back, so that it keeps its own effect on the
  // next call.
  if (!InGraphic(c)) {
    S.Back();
    return HighBit(b);
  }
  // The two tables start at different rows, hence the different first row given to Cell. A row in
  // neither range uses up the lead byte only.
  if (b >= 0x21 && b <= 0x29) return Cell(Gb2312SymbolTable, b, 0x21, c);
  if (b >= 0x30 && b <= 0x77) return Cell(Gb2312HanziTable, b, 0x30, c);
  S.Back();
  return HighBit(b);
}

char16_t TStatefulReader::ReadIso2022Jp(TSource& S) {
  const uint8_t b = S.Next7();
  if (b == kEsc) {
    // With two bytes guaranteed here, the next two reads need no end test; a third one does.
    if (S.Left() < 2) return kEsc;
    const uint8_t c = S.Next7();
    if (c == '$') {
      const uint8_t d = S.Next7();
      if (From_ == enc2022Jp) {
        if (d == '(' && !S.AtEnd()) S.Next();
        Mode_ = 4;
      } else if (d == '(') {
        const uint8_t f = S.AtEnd() ? 0 : S.Next7();
        // Only "D" selects JIS X 0212 in both encodings; "C" and "A" count in JP-2 alone, and
        // anything else falls back to JIS X 0208.
        Mode_ = f == 'D' ? 5 : (From_ == enc2022Jp2 && f == 'C') ? 7 : (From_ == enc2022Jp2 && f == 'A') ? 8 : 4;
      } else {
        Mode_ = (From_ == enc2022Jp2 && d == 'A') ? 8 : 4;
      }
      return kNothing;
    }
    if (c == '(') {
      Mode_ = S.Next7() == 'J' ? 2 : 0;
      return kNothing;
    }
    if (From_ == enc2022Jp2 && c == '.') {
      Extra_ = S.Next7() == 'F' ? 18 : 17;
      return kNothing;
    }
    if (From_ == enc2022Jp2 && c == 'N') {
      // This single shift covers one character and leaves Mode_ alone. Unless Greek is designated
      // the byte is its own Latin-1 code point: 0x69 becomes 0xE9.
      const uint8_t x = S.Next7() | 0x80;
      return Extra_ == 18 ? SingleByteDecode(enc8859_7, x) : char16_t(x);
    }
    // An escape sequence these encodings do not know (such as a terminal
    // colour sequence) stays in the text: ESC, and the byte read again.
    S.Back();
    return kEsc;
  }
  // Controls and space pass through in every mode without ending it.
  if (!InGraphic(b)) return b;
  switch (Mode_) {
    case 2:
      return b == 0x5C ? char16_t(0x00A5) : b == 0x7E ? char16_t(0x00AF) : char16_t(b);
    case 4: {
      if (S.AtEnd()) return HighBit(b);
      const uint8_t c = S.Next7();
      if (InGraphic(c)) return Cell(JisX0208Table, b, 0x21, c);
      S.Back();
      return HighBit(b);
    }
    case 5: {
      // The row is tested before the second byte is read, so nothing has to be put back for an
      // unknown row.
      if (b < 0x22 || b > 0x6D || S.AtEnd()) return HighBit(b);
      const uint8_t c = S.Next7();
      if (InGraphic(c)) return Cell(JisX0212Table, b, 0x22, c);
      S.Back();
      return HighBit(b);
    }
    case 7: {
      // KS X 1001 pairs decode like the KS X 1001 set of ISO-2022-KR.
      if (b > 0x7D || S.AtEnd()) return HighBit(b);
      const uint8_t c = S.Next7();
      if (InGraphic(c)) return Cell(KsX1001Table, b, 0x21, c);
      S.Back();
      return HighBit(b);
    }
    case 8:
      return ReadGb2312(S, b);
    default:
      return b;
  }
}

// --- ISO-2022-KR ------------------------------------------------------------
// Shift_ 7 while SO is in force.

char16_t TStatefulReader::ReadIso2022Kr(TSource& S) {
  const uint8_t b = S.Next7();
  if (b == kSO || b == kSI) {
    Shift_ = b == kSO ? 7 : 0;
    return kNothing;
  }
  if (b == kEsc) {
    // The whole designation needs three bytes after ESC; a shorter rest stays text.
    if (S.Left() < 3) return kEsc;
    if (S.Next7() != '$') {
      S.Back();
      return kEsc;
    }
    if (S.Next7() != ')') {
      S.Back();
      S.Back();
      return kEsc;
    }
    // The final byte is skipped whatever it is, since SO selects the same table in any case.
    S.Next();
    return kNothing;
  }
  if (Shift_ == 7 && InGraphic(b)) {
    if (S.AtEnd()) return HighBit(b);
    const uint8_t c = S.Next7();
    if (InGraphic(c) && b <= 0x7D) return Cell(KsX1001Table, b, 0x21, c);
    S.Back();
    return HighBit(b);
  }
  return b;
}

// --- ISO-2022-CN ------------------------------------------------------------
// Mode_ the G1 designation (8 GB 2312, 9 CNS 11643 plane 1), Shift_ the set
// in force (0 none), Extra_ 10 once plane 2 is designated.

char16_t TStatefulReader::ReadIso2022Cn(TSource& S) {
  const uint8_t b = S.Next7();
  if (b == kSO || b == kSI) {
    // SO before any designation copies a Mode_ of 0, so the text goes on as single bytes.
    Shift_ = b == kSO ? Mode_ : 0;
    return kNothing;
  }
  if (b == kEsc) {
    if (S.Left() < 3) return kEsc;
    const uint8_t c = S.Next7();
    if (c == '$') {
      const uint8_t d = S.Next7();
      if (d == ')') {
        Mode_ = S.Next7() == 'A' ? 8 : 9;
        // A new designation while SO is in force takes effect at once, without another SO.
        if (Shift_ != 0) Shift_ = Mode_;
        return kNothing;
      }
      if (d == '*') {
        S.Next();
        Extra_ = 10;
        return kNothing;
      }
      S.Back();
      S.Back();
      return kEsc;
    }
    if (c == 'N') {
      const uint8_t f = S.Next7();
      const uint8_t s = S.Next7();
      if (f >= 0x21 && f <= 0x72 && InGraphic(s)) return Cell(Cns11643Plane2Table, f, 0x21, s);
      S.Back();
      S.Back();
      return kEsc;
    }
    S.Back();
    return kEsc;
  }
  if (!InGraphic(b)) return b;
  if (Shift_ == 8) return ReadGb2312(S, b);
  if (Shift_ == 9) {
    if (S.AtEnd()) return HighBit(b);
    const uint8_t c = S.Next7();
    if (!InGraphic(c)) {
      S.Back();
      return HighBit(b);
    }
    // Rows 0x27 to 0x41 belong to neither table; their lead byte is returned alone and the second
    // byte is read again.
    if (b >= 0x21 && b <= 0x26) return Cell(Cns11643Plane1SymbolTable, b, 0x21, c);
    if (b >= 0x42 && b <= 0x7D) return Cell(Cns11643Plane1MainTable, b, 0x42, c);
    S.Back();
    return HighBit(b);
  }
  return b;
}

// --- HZ ---------------------------------------------------------------------
// Mode_ 0 ASCII, 19 GB.

char16_t TStatefulReader::ReadHz(TSource& S) {
  const uint8_t B = S.Next();
  if (Mode_ == 0) {
    if (B != '~' || S.AtEnd()) return B;
    const uint8_t c = S.Next();
    switch (c) {
      case '\n':
        return kNothing;
      case '\r':
        // A tilde before a line end joins the lines, and CR LF must vanish as one; after a lone CR
        // the byte just read is put back.
        if (!S.AtEnd() && S.Next() != '\n') S.Back();
        return kNothing;
      case '{':
        Mode_ = 19;
        return kNothing;
      case '~':
        return '~';
      default:
        // An unknown escape keeps its tilde, and the byte after it is read again as text.
        S.Back();
        return '~';
    }
  }
  if (S.AtEnd()) return kNothing;
  const uint8_t c = S.Next();
  if (B == '~' && c == '}') {
    Mode_ = 0;
    return kNothing;
  }
  // Setting the high bits lets 7-bit and 8-bit pairs share one index: 0x30 0x21 becomes 0xB0 0xA1,
  // cell 0 of the hanzi table.
  const uint8_t lead = B | 0x80, trail = c | 0x80;
  if (trail < 0xA1 || trail > 0xFE) return '?';
  if (lead >= 0xA1 && lead <= 0xA9) return Gb2312SymbolTable[(lead - 0xA1) * 94 + (trail - 0xA1)];
  if (lead >= 0xB0 && lead <= 0xF7) return Gb2312HanziTable[(lead - 0xB0) * 94 + (trail - 0xA1)];
  return '?';
}

// --- TSCII ------------------------------------------------------------------

char16_t TStatefulReader::ReadTscii(TSource& S) {
  // Output owed from earlier bytes comes first, or units would leave in the wrong order. Zero
  // means nothing is pending.
  if (Pending_ != 0) {
    const char16_t u = Pending_;
    Pending_ = 0;
    return u;
  }
  if (TsciiState_ != 0) {
    // No TSCII byte stands for more than four code points; a state that
    // does not come back to 0 is dropped rather than read forever.
    if (++TsciiRun_ < 4) return TsciiToUnicode(TsciiLast_, TsciiState_);
    TsciiState_ = 0;
  }
  TsciiRun_ = 0;
  if (S.AtEnd()) return kNothing;
  const uint8_t B = S.Next();
  if (B >= 0xA6 && B <= 0xA8 && !S.AtEnd()) {
    const uint8_t B1 = S.Next();
    const bool haveB2 = !S.AtEnd();
    // These lead bytes may need two more bytes to be decided; 0xFF fills in for a third byte that
    // the data does not have.
    const uint8_t B2 = haveB2 ? S.Next() : 0xFF;
    char16_t first = 0, second = 0;
    const int32_t used = TsciiSequenceToUnicode(B, B1, B2, first, second);
    // Only the bytes used stay consumed. With three read and one used, both lines step back; with
    // two used, only the first does.
    if (used < 3 && haveB2) S.Back();
    if (used < 2) S.Back();
    if (used >= 2) Pending_ = second;
    return first;
  }
  // The byte is kept because later calls pass it again, with the state, for as long as it has more
  // units to give.
  TsciiLast_ = B;
  return TsciiToUnicode(B, TsciiState_);
}

}  // namespace vtq
