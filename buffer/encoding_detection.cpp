#include "buffer/encoding_detection.h"

#include <algorithm>
#include <cstring>

#include "buffer/ascii_runs.h"
#include "buffer/bulk_decoding.h"

namespace vtq {

namespace {

bool IsHexDigit(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f'); }
bool IsDecimalDigit(uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

TBomMatch MatchByteOrderMark(const uint8_t* Bytes, int32_t Size) {
  if (Size < 2) return {};
  switch (Bytes[0]) {
    case 0x00:
      if (Size >= 4 && Bytes[1] == 0x00 && Bytes[2] == 0xFE && Bytes[3] == 0xFF) return {5, 4};
      break;
    case 0xEF:
      if (Size >= 3 && Bytes[1] == 0xBB && Bytes[2] == 0xBF) return {1, 3};
      break;
    case 0xFE:
      if (Bytes[1] == 0xFF) return {7, 2};
      break;
    case 0xFF:
      if (Bytes[1] == 0xFE) {
        if (Size >= 4 && Bytes[2] == 0x00 && Bytes[3] == 0x00) return {4, 4};
        return {6, 2};
      }
      break;
    default:
      break;
  }
  return {};
}

void TEscapeScanner::Feed(uint8_t B) {
  switch (state_) {
    case 0:
      state_ = B == '&' ? 10 : B == '\\' ? 1 : 0;
      break;
    case 1:
      state_ = (B == 'U' || B == 'u') ? 2 : 0;
      break;
    case 2:
    case 3:
    case 4:
      state_ = IsHexDigit(B) ? state_ + 1 : 0;
      break;
    case 5:
      if (IsHexDigit(B)) BackslashU = true;
      state_ = 0;
      break;
    case 10:
      state_ = B == '#' ? 11 : 0;
      break;
    case 11:
      state_ = IsDecimalDigit(B) ? 30 : (B == 'X' || B == 'x') ? 20 : 0;
      break;
    case 20:
      if (IsHexDigit(B)) break;
      if (B == ';') ++HexReferences;
      state_ = 0;
      break;
    case 30:
      if (IsDecimalDigit(B)) break;
      if (B == ';') ++DecimalReferences;
      state_ = 0;
      break;
    default:
      state_ = 0;
      break;
  }
}

// Kept whole: the detection rules in their order, each able to settle the guess.
TEncodingGuess GuessEncoding(const uint8_t* Window, int32_t WindowLength, int32_t Size, bool DetectBinary,
                             bool DetectUnicode, bool DetectEscapes) {
  TEncodingGuess guess;
  TEscapeScanner escapes;
  const int32_t window = std::max(WindowLength, 0);
  auto take = [&guess](EncodingId e) {
    guess.KeepPrevious = false;
    guess.Encoding = e;
    return guess;
  };
  auto binary = [&guess]() {
    guess.Binary = true;
    guess.KeepPrevious = false;
    guess.Encoding = encBytes;
    return guess;
  };

  // The common case first: text without a zero byte that is valid UTF-8
  // throughout (which the looser reading below accepts too, ending with no
  // sequence open) is UTF-8 when it holds a byte above ASCII, and otherwise
  // leaves the encoding as it was. Whole windows at a time.
  // Otherwise, when the window was seen to hold no zero byte, the byte walk
  // below starts where the well-formed prefix ends (whole characters, which
  // the looser reading takes alike, none left open) and stops at the first
  // byte that is not UTF-8: nothing after it can change the answer.
  bool zeroFree = false;
  int32_t wellFormed = 0;
  if (DetectUnicode && !DetectEscapes && window > 0 &&
      std::memchr(Window, 0, static_cast<size_t>(window)) == nullptr) {
    zeroFree = true;
    wellFormed = static_cast<int32_t>(bulk::ValidUtf8Prefix(Window, static_cast<size_t>(window)));
    if (wellFormed == window) return AsciiRunLength(Window, window) < window ? take(encUtf8) : guess;
  }
  if (DetectUnicode) {
    int32_t zerosEven = 0, zerosOdd = 0, zeroUnits = 0;
    int32_t pending = 0;
    // (The byte where a well-formed prefix ends is above ASCII: the walk's
    // first step sets nonAscii or invalid, so the prefix's letters need no
    // look.)
    bool invalid = false, nonAscii = false;
    for (int32_t i = wellFormed; i < window; ++i) {
      if (invalid && !DetectEscapes) {
        // Not UTF-8: only the zero bytes count any more.
        if (zeroFree) break;
        const void* zero = std::memchr(Window + i, 0, static_cast<size_t>(window - i));
        if (zero == nullptr) break;
        i = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - Window);
      } else if (pending == 0 && !DetectEscapes) {
        // Eight bytes at a time while they are ASCII without a zero: they
        // change none of the counts (the parity of i is kept).
        while (window - i >= 8) {
          uint64_t w;
          std::memcpy(&w, Window + i, 8);
          constexpr uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
          if ((w & kHigh) != 0 || ((w - kOnes) & ~w & kHigh) != 0) break;
          i += 8;
        }
        if (i >= window) break;
      }
      const uint8_t b = Window[i];
      if (b == 0) {
        if (i & 1) {
          ++zerosOdd;
          if (Window[i - 1] == 0) ++zeroUnits;
        } else {
          ++zerosEven;
        }
        DetectEscapes = false;
      }
      if (invalid) continue;
      if (pending == 0) {
        if (b >= 0x80) {
          nonAscii = true;
          DetectEscapes = false;
          if ((b & 0xE0) == 0xC0) pending = 1;
          else if ((b & 0xF0) == 0xE0) pending = 2;
          else if ((b & 0xF8) == 0xF0) pending = 3;
          else invalid = true;
        } else if (DetectEscapes) {
          escapes.Feed(b);
        }
      } else if ((b & 0xC0) == 0x80) {
        --pending;
      } else {
        invalid = true;
      }
    }
    const int32_t zeros = zerosEven + zerosOdd;
    const bool manyZeros = zeros > std::max(window / 4, 1) && Size % 2 == 0;
    if (zerosEven > 0 && zerosOdd > 0) {
      const int32_t common = std::max(zerosEven, zerosOdd);
      const int32_t rare = std::min(zerosEven, zerosOdd);
      if (manyZeros && zeroUnits == 0 && rare * 4 < common) return take(zerosOdd > zerosEven ? encUtf16le : encUtf16be);
      if (DetectBinary) return binary();
      return guess;  // neither UTF-8 nor UTF-16, and zero bytes rule the escapes out
    }
    if (nonAscii && !invalid && (pending == 0 || window < Size)) return take(encUtf8);
    if (manyZeros) return take(zerosOdd > 0 ? encUtf16le : encUtf16be);
    if (DetectBinary && zeros > 0) return binary();
  } else if (DetectBinary) {
    for (int32_t i = 0; i < window; ++i) {
      const uint8_t b = Window[i];
      if (b == 0) return binary();
      if (b >= 0x80) DetectEscapes = false;
      else if (DetectEscapes) escapes.Feed(b);
    }
  } else {
    for (int32_t i = 0; i < window; ++i) {
      const uint8_t b = Window[i];
      if (b >= 0x80) {
        DetectEscapes = false;
        break;
      }
      escapes.Feed(b);
    }
  }

  if (DetectEscapes) {
    const bool references = escapes.HexReferences > 0 || escapes.DecimalReferences > 0;
    if (references != escapes.BackslashU) {
      if (escapes.BackslashU) return take(encUffff);
      return take(escapes.HexReferences > escapes.DecimalReferences ? encNcrhex : encNcrdec);
    }
  }
  return guess;
}

}  // namespace vtq
