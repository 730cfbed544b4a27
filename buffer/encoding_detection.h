#pragma once
// Recognising byte-order marks and guessing the encoding of loaded bytes.
// These are the byte-level decisions behind TKVEditorDataBinary::DetectBOM and
// DetectEncoding (buffer/binary_store.h); they look only at the bytes given.
#include <cstdint>

#include "text/encoding_id.h"

namespace vtq {

// A byte-order mark at the start of the data: its encoding and length in
// bytes; Length 0 when there is none.
struct TBomMatch {
  EncodingId Encoding = 0;
  int32_t Length = 0;
};

// Looks at the first min(Size, 4) bytes of data that is Size bytes long:
// 00 00 FE FF UTF-32BE, EF BB BF UTF-8, FE FF UTF-16BE, FF FE 00 00 UTF-32LE,
// FF FE UTF-16LE. Data shorter than 2 bytes has no mark.
TBomMatch MatchByteOrderMark(const uint8_t* Bytes, int32_t Size);

// Counts the escape forms in ASCII text, one byte at a time: "\u" with four
// hexadecimal digits, "&#x...;" hexadecimal and "&#...;" decimal character
// references. A byte that does not fit the current state returns the scanner
// to its start without being looked at again.
class TEscapeScanner {
 public:
  void Feed(uint8_t B);

  int32_t HexReferences = 0;
  int32_t DecimalReferences = 0;
  bool BackslashU = false;

 private:
  uint8_t state_ = 0;
};

// What the first bytes of the data say about their encoding.
struct TEncodingGuess {
  bool Binary = false;        // binary data: the buffer stays in encoding 0
  bool KeepPrevious = true;   // nothing fits: keep the encoding the data had
  EncodingId Encoding = 0;    // otherwise the encoding to take
};

// Guesses from Window (the first WindowLength bytes, at most 64 KiB) of data
// that is Size bytes long: UTF-8, UTF-16 by the parity of its zero bytes,
// binary data, or the backslash-u / character-reference escape forms.
//
// Zero bytes at both even and odd offsets mean binary data, except for text
// that otherwise reads as UTF-16: an even Size, more zeros than a quarter of
// the window, no unit made of two zero bytes, and the zeros of the rarer
// parity fewer than a quarter of the others (the zero low bytes of units such
// as U+0100 or U+4E00). Such text is taken for UTF-16 of the common parity.
TEncodingGuess GuessEncoding(const uint8_t* Window, int32_t WindowLength, int32_t Size, bool DetectBinary,
                             bool DetectUnicode, bool DetectEscapes);

}  // namespace vtq
