#include "buffer/converting_writer.h"

#include <string>
#include <vector>

#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/tscii.h"

namespace vtq {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSO = 0x0E;
constexpr uint8_t kSI = 0x0F;
constexpr size_t kBufferSize = 65536;
constexpr size_t kMostPerUnit = 16;  // the longest output of one unit, with switches
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The output buffer: written to the stream whenever it is nearly full and
// once at the end.
class TOutput {
 public:
  explicit TOutput(TStream& S) : S_(S), Buf_(kBufferSize) {}
  void Byte(uint8_t b) { Buf_[N_++] = b; }
  void Text(const char* s) {
    while (*s) Byte(static_cast<uint8_t>(*s++));
  }
  // The two bytes of an EUC code V, each less 80.
  void Pair(uint32_t V) {
    Byte(static_cast<uint8_t>(((V >> 8) & 0xFF) - 0x80));
    Byte(static_cast<uint8_t>((V & 0xFF) - 0x80));
  }
  void MakeRoom() {
    if (N_ + kMostPerUnit > kBufferSize) Flush();
  }
  void Flush() {
    if (N_ == 0) return;
    S_.WriteBuffer(Buf_.data(), static_cast<int64_t>(N_));
    Total_ += static_cast<int32_t>(N_);
    N_ = 0;
  }
  int32_t Total() const { return Total_; }

 private:
  TStream& S_;
  std::vector<uint8_t> Buf_;
  size_t N_ = 0;
  int32_t Total_ = 0;
};

// Both bytes of a double-byte code in A1-FE.
bool IsEucPair(uint32_t V) {
  const uint32_t hi = V >> 8, lo = V & 0xFF;
  return V <= 0xFFFF && hi >= 0xA1 && hi <= 0xFE && lo >= 0xA1 && lo <= 0xFE;
}

uint32_t Lookup(const TDbcsReverseTable* t, char16_t u) { return t ? (*t)[u] : DbcsUnmapped; }

const TDbcsReverseTable* EucJp() {
  BuildUnicodeToEucJpTable();
  return UnicodeToEucJpTable();
}
const TDbcsReverseTable* JisX0212() {
  BuildUnicodeToJisX0212Table();
  return UnicodeToJisX0212Table();
}
const TDbcsReverseTable* EucKr() {
  BuildUnicodeToEucKrTable();
  return UnicodeToEucKrTable();
}
const TDbcsReverseTable* EucCn() {
  BuildUnicodeToEucCnTable();
  return UnicodeToEucCnTable();
}
const TEucTwReverseTable* EucTw() {
  BuildUnicodeToEucTwTable();
  return UnicodeToEucTwTable();
}

// The JIS X 0208 code of u, 0 when it has none (the half-width katakana,
// held as 8E xx, have none).
uint32_t JisX0208Code(char16_t u) {
  if (IsSurrogate(u)) return 0;
  const uint32_t v = Lookup(EucJp(), u);
  return IsEucPair(v) ? v : 0;
}
uint32_t JisX0212Code(char16_t u) {
  if (IsSurrogate(u)) return 0;
  const uint32_t v = Lookup(JisX0212(), u);
  return IsEucPair(v) && (v >> 8) >= 0xA2 && (v >> 8) <= 0xED ? v : 0;
}
uint32_t Ksc5601Code(char16_t u) {
  if (IsSurrogate(u)) return 0;
  const uint32_t v = Lookup(EucKr(), u);
  return IsEucPair(v) && (v >> 8) <= 0xFD ? v : 0;
}
// GB 2312 codes in the rows a reader decodes (symbols A1-A9, hanzi B0-F7).
uint32_t Gb2312Code(char16_t u) {
  if (IsSurrogate(u)) return 0;
  const uint32_t v = Lookup(EucCn(), u);
  if (!IsEucPair(v)) return 0;
  const uint32_t row = v >> 8;
  return row <= 0xA9 || (row >= 0xB0 && row <= 0xF7) ? v : 0;
}

// Line ends of the ISO-2022 writers.
bool IsLineEnd(char16_t u) { return u == 0x0A || u == 0x0D; }
// The control and ASCII units written as themselves by the ISO-2022 writers
// (U+0000-U+0009, U+000B, U+000C, U+0010-U+007F); SO and SI are not.
bool IsPlainByte(char16_t u) { return u < 0x80 && u != 0x0E && u != 0x0F && !IsLineEnd(u); }

// ---------------------------------------------------------------------------

class TUnitWriter {
 public:
  virtual ~TUnitWriter() = default;
  virtual void Put(char16_t U, TOutput& O) = 0;
  virtual void Finish(TOutput& O) = 0;
};

class TUtf7Writer : public TUnitWriter {
 public:
  void Start(TOutput& O) {
    O.Text("+/v");
    Base64_ = true;
    Phase_ = 4;
    Pending_ = 60;  // the low four bits of U+FEFF
  }
  void Put(char16_t U, TOutput& O) override {
    if (!Base64_) {
      if (IsDirect(U)) {
        O.Byte(static_cast<uint8_t>(U));
      } else if (U == '+') {
        O.Text("+-");
      } else if (U == 0x2028 || U == 0x2029) {
        O.Text("\r\n");
      } else {
        O.Byte('+');
        Base64_ = true;
        Phase_ = 0;
        Run(U, O);
      }
      return;
    }
    if (U == '+') {
      EndRun(O);
      O.Text("-+-");
    } else if (U == '-') {
      EndRun(O);
      O.Text("--");
    } else if (U < 0x80 && IsBase64Char(U)) {
      EndRun(O);
      O.Byte('-');
      O.Byte(static_cast<uint8_t>(U));
    } else if (IsDirect(U)) {
      EndRun(O);
      O.Byte(static_cast<uint8_t>(U));
    } else if (U == 0x2028 || U == 0x2029) {
      EndRun(O);
      O.Text("\r\n");
    } else {
      Run(U, O);
    }
  }
  void Finish(TOutput& O) override {
    if (!Base64_) return;
    EndRun(O);
    O.Byte('-');
  }

 private:
  static bool IsDirect(char16_t U) { return U < 0x7E && U != '+' && U != '\\'; }
  static bool IsBase64Char(char16_t U) {
    return U == '/' || (U >= '0' && U <= '9') || (U >= 'A' && U <= 'Z') || (U >= 'a' && U <= 'z');
  }
  static void Digit(unsigned v, TOutput& O) { O.Byte(static_cast<uint8_t>(kBase64[v & 63])); }
  void Run(char16_t U, TOutput& O) {
    switch (Phase_) {
      case 0:
        Digit(U >> 10, O);
        Digit(U >> 4, O);
        Phase_ = 4;
        Pending_ = (U & 15u) << 2;
        break;
      case 4:
        Digit(Pending_ | (U >> 14), O);
        Digit(U >> 8, O);
        Digit(U >> 2, O);
        Phase_ = 2;
        Pending_ = (U & 3u) << 4;
        break;
      default:
        Digit(Pending_ | (U >> 12), O);
        Digit(U >> 6, O);
        Digit(U, O);
        Phase_ = 0;
        break;
    }
  }
  // Writes the bits still pending and returns to direct mode.
  void EndRun(TOutput& O) {
    if (Phase_ != 0) Digit(Pending_, O);
    Base64_ = false;
    Phase_ = 0;
  }
  bool Base64_ = false;
  int Phase_ = 0;  // bits of the last unit waiting for the next digit
  unsigned Pending_ = 0;
};

// ISO-2022-JP (210), -JP-1 (211) and -JP-2 (212). Mode 0 ASCII, 2 JIS X 0201
// Roman, 4 JIS X 0208, 5 JIS X 0212; G2 (212 only) 0, 17 Latin-1, 18 Greek.
class TIso2022JpWriter : public TUnitWriter {
 public:
  explicit TIso2022JpWriter(EncodingId Target) : Target_(Target) {}
  void Put(char16_t U, TOutput& O) override {
    if (Target_ == 212) return Put2(U, O);
    if (IsPlainByte(U) && U != 0x5C && U != 0x7E) {
      if (Mode_ >= 4) ToAscii(O);
      O.Byte(static_cast<uint8_t>(U));
      return;
    }
    if (U < 0x80 && U != 0x0E && U != 0x0F) {  // LF, CR, backslash, tilde
      ToAscii(O);
      O.Byte(static_cast<uint8_t>(U));
      return;
    }
    if (U == 0xA5 || U == 0xAF) {
      if (Mode_ != 2) {
        O.Text("\x1B(J");
        Mode_ = 2;
      }
      O.Byte(U == 0xA5 ? 0x5C : 0x7E);
      return;
    }
    uint32_t v = 0;
    if (Target_ == 210) {
      if (IsLatinSign(U) || (U >= 0x0391 && U <= 0xFFE5)) v = JisX0208Code(U);
    } else if (U >= 0xA1 && U <= 0xFFE5 && U != 0xFF) {
      v = JisX0208Code(U);
      if (v == 0) {
        if (const uint32_t w = JisX0212Code(U)) return Double(5, w, O);
      }
    }
    if (v != 0) return Double(4, v, O);
    Lost(O);
  }
  void Finish(TOutput& O) override { ToAscii(O); }

 private:
  static bool IsLatinSign(char16_t U) {
    switch (U) {
      case 0xA2: case 0xA3: case 0xA7: case 0xA8: case 0xAC: case 0xB0: case 0xB1: case 0xB4: case 0xB6:
      case 0xD7: case 0xF7:
        return true;
      default:
        return false;
    }
  }
  void ToAscii(TOutput& O) {
    if (Mode_ == 0) return;
    O.Text("\x1B(B");
    Mode_ = 0;
  }
  void Double(int mode, uint32_t v, TOutput& O) {
    if (Mode_ != mode) {
      O.Text(mode == 4 ? "\x1B$B" : "\x1B$(D");
      Mode_ = mode;
    }
    O.Pair(v);
  }
  void Lost(TOutput& O) {
    ConversionLost = true;
    if (Mode_ >= 4) ToAscii(O);
    O.Byte('?');
  }
  void Put2(char16_t U, TOutput& O) {
    if (IsPlainByte(U) || IsLineEnd(U)) {
      ToAscii(O);
      O.Byte(static_cast<uint8_t>(U));
      if (IsLineEnd(U)) G2_ = 0;
      return;
    }
    if (U >= 0xA0 && U <= 0xFF) return Single(17, static_cast<uint8_t>(U), O);
    if (U >= 0x100 && U < 0xFFE6 && !IsSurrogate(U)) {
      const bool lostBefore = ConversionLost;
      const uint8_t g = SingleByteEncode(enc8859_7, U);
      ConversionLost = lostBefore;
      if (g >= 0xA0) return Single(18, g, O);
      if (const uint32_t v = JisX0208Code(U)) return Double(4, v, O);
      if (const uint32_t w = JisX0212Code(U)) return Double(5, w, O);
    }
    Lost(O);
  }
  void Single(int set, uint8_t g, TOutput& O) {
    if (G2_ != set) {
      O.Text(set == 17 ? "\x1B.A" : "\x1B.F");
      G2_ = set;
    }
    O.Byte(kEsc);
    O.Byte('N');
    O.Byte(static_cast<uint8_t>(g - 0x80));
  }
  EncodingId Target_;
  int Mode_ = 0;
  int G2_ = 0;
};

class TIso2022KrWriter : public TUnitWriter {
 public:
  void Put(char16_t U, TOutput& O) override {
    if (IsPlainByte(U) || IsLineEnd(U)) {
      ShiftIn(O);
      O.Byte(static_cast<uint8_t>(U));
      if (IsLineEnd(U)) Designated_ = false;
      return;
    }
    const uint32_t v = U > 0xA0 && U != 0xFF ? Ksc5601Code(U) : 0;
    if (v == 0) {
      ConversionLost = true;
      ShiftIn(O);
      O.Byte('?');
      return;
    }
    if (!Shift_) {
      if (!Designated_) {
        O.Text("\x1B$)C");
        Designated_ = true;
      }
      O.Byte(kSO);
      Shift_ = true;
    }
    O.Pair(v);
  }
  void Finish(TOutput& O) override { ShiftIn(O); }

 private:
  void ShiftIn(TOutput& O) {
    if (!Shift_) return;
    O.Byte(kSI);
    Shift_ = false;
  }
  bool Shift_ = false;
  bool Designated_ = false;
};

class TIso2022CnWriter : public TUnitWriter {
 public:
  void Put(char16_t U, TOutput& O) override {
    if (IsPlainByte(U) || IsLineEnd(U)) {
      ShiftIn(O);
      O.Byte(static_cast<uint8_t>(U));
      if (IsLineEnd(U)) {
        Designated_ = kNone;
        Plane2_ = false;
      }
      return;
    }
    if (U > 0xA0 && U != 0xFF && !IsSurrogate(U)) {
      if (const uint32_t v = Gb2312Code(U)) return Double(kGb, ")A", v, O);
      const TEucTwReverseTable* tw = EucTw();
      const uint32_t w = tw ? (*tw)[U] : EucTwUnmapped;
      if (IsEucPair(w) && IsPlane1Row(w >> 8)) return Double(kCns, ")G", w, O);
      if (w != EucTwUnmapped && (w >> 16) == 0x8EA2 && IsEucPair(w & 0xFFFF) && ((w >> 8) & 0xFF) <= 0xF2) {
        if (!Plane2_) {
          O.Text("\x1B$*H");
          Plane2_ = true;
        }
        O.Byte(kEsc);
        O.Byte('N');
        O.Pair(w & 0xFFFF);
        return;
      }
    }
    ConversionLost = true;
    ShiftIn(O);
    O.Byte('?');
  }
  void Finish(TOutput& O) override { ShiftIn(O); }

 private:
  enum : uint8_t { kNone, kGb, kCns };
  // The plane-1 rows a reader decodes (symbols A1-A6, hanzi C2-FD).
  static bool IsPlane1Row(uint32_t row) { return row <= 0xA6 || (row >= 0xC2 && row <= 0xFD); }
  void ShiftIn(TOutput& O) {
    if (Shift_ == kNone) return;
    O.Byte(kSI);
    Shift_ = kNone;
  }
  void Double(uint8_t set, const char* designation, uint32_t v, TOutput& O) {
    if (Shift_ != set) {
      if (Designated_ != set) {
        O.Byte(kEsc);
        O.Byte('$');
        O.Text(designation);
        Designated_ = set;
      }
      if (Shift_ == kNone) O.Byte(kSO);
      Shift_ = set;
    }
    O.Pair(v);
  }
  uint8_t Shift_ = kNone;
  uint8_t Designated_ = kNone;
  bool Plane2_ = false;
};

class THzWriter : public TUnitWriter {
 public:
  void Put(char16_t U, TOutput& O) override {
    if (U < 0x80) {
      ToAscii(O);
      if (U == '~') O.Text("~~");
      else O.Byte(static_cast<uint8_t>(U));
      return;
    }
    if (const uint32_t v = Gb2312Code(U)) {
      if (!Gb_) {
        O.Text("~{");
        Gb_ = true;
      }
      O.Pair(v);
      return;
    }
    // A character HZ cannot hold is reported like in every other encoding.
    ConversionLost = true;
    ToAscii(O);
    O.Byte('?');
  }
  void Finish(TOutput& O) override { ToAscii(O); }

 private:
  void ToAscii(TOutput& O) {
    if (!Gb_) return;
    O.Text("~}");
    Gb_ = false;
  }
  bool Gb_ = false;
};

// Reads the units of a store, giving each supplementary character (a high
// surrogate followed by a low one) as its high surrogate alone when Pairs is
// false: the encodings other than UTF-7 write one "?" for it.
class TUnitReader {
 public:
  TUnitReader(TKVEditorData& D, bool Pairs) : D_(D), P_(D.PosAt(0)), Pairs_(Pairs) {}
  bool Next(char16_t& U) {
    if (P_.Offset >= D_.Size) return false;
    U = D_.NextChar(P_);
    if (!Pairs_ && IsHighSurrogate(U) && P_.Offset < D_.Size) {
      PosKVEdit q = P_;
      if (IsLowSurrogate(D_.NextChar(q))) P_ = q;
    }
    return true;
  }

 private:
  TKVEditorData& D_;
  PosKVEdit P_;
  bool Pairs_;
};

constexpr char16_t kNoUnit = 0xFFFF;

// TSCII: a window of four units; the end of the text is found by position, so
// a U+FFFF unit inside it is an unmappable character like any other.
void WriteTscii(TUnitReader& R, TOutput& O) {
  char16_t w[4];
  bool have[4];
  for (int i = 0; i < 4; ++i) have[i] = R.Next(w[i]);
  TsciiEncodeState state = 0;
  int stalled = 0;
  while (have[0]) {
    O.MakeRoom();
    int32_t used = 1;
    const auto at = [&](int i) { return have[i] ? w[i] : kNoUnit; };
    O.Byte(UnicodeToTscii(at(0), at(1), at(2), at(3), state, used));
    // A reordered vowel sign takes at most three calls on the same units.
    if (used <= 0 && ++stalled < 3) continue;
    stalled = 0;
    if (used <= 0) used = 1;
    if (used > 4) used = 4;
    for (int k = 0; k < used; ++k) {
      for (int i = 0; i < 3; ++i) {
        w[i] = w[i + 1];
        have[i] = have[i + 1];
      }
      have[3] = have[2] && R.Next(w[3]);
    }
    if (used == 4 && have[0]) state = 0;
  }
}

// Whether a text's ESC followed by this unit may read back as one of the
// target's own escape sequences (the ISO-2022 readers take ESC $, and per
// encoding ESC (, ESC . and ESC N, as such; any other ESC stays in the
// text, as a terminal's colour sequences do). The ESC is written as it is,
// and the loss reported: the text may not read back the same.
bool MayReadAsEscape(EncodingId Target, char16_t U) {
  switch (Target) {
    case enc2022Jp: case enc2022Jp1: return U == '$' || U == '(';
    case enc2022Jp2: return U == '$' || U == '(' || U == '.' || U == 'N';
    case enc2022Kr: return U == '$';
    case enc2022Cn: return U == '$' || U == 'N';
    default: return false;
  }
}

}  // namespace

int32_t WriteToStreamAs(TKVEditorData& Data, TStream& Stream, EncodingId Target, bool WithBOM) {
  std::unique_ptr<TUnitWriter> writer;
  TUtf7Writer* utf7 = nullptr;
  switch (Target) {
    case encUtf7:
      writer = std::make_unique<TUtf7Writer>();
      utf7 = static_cast<TUtf7Writer*>(writer.get());
      break;
    case enc2022Jp: case enc2022Jp1: case enc2022Jp2:
      writer = std::make_unique<TIso2022JpWriter>(Target);
      break;
    case enc2022Kr:
      writer = std::make_unique<TIso2022KrWriter>();
      break;
    case enc2022Cn:
      writer = std::make_unique<TIso2022CnWriter>();
      break;
    case encHz:
      writer = std::make_unique<THzWriter>();
      break;
    case encTscii:
      break;
    default:
      return 0;
  }
  TOutput out(Stream);
  TUnitReader reader(Data, Target == encUtf7);
  if (Target == encTscii) {
    WriteTscii(reader, out);
  } else {
    if (utf7 && WithBOM && Data.Size > 0) utf7->Start(out);
    char16_t u = 0, last = 0;
    while (reader.Next(u)) {
      out.MakeRoom();
      if (last == 0x1B && MayReadAsEscape(Target, u)) ConversionLost = true;
      writer->Put(u, out);
      last = u;
    }
    out.MakeRoom();
    writer->Finish(out);
  }
  out.Flush();
  return out.Total();
}

}  // namespace vtq
