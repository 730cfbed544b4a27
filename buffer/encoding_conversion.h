#pragma once
// Writing one UTF-16 code unit in a buffer encoding (the encoder table shared
// by whole-buffer conversion and by building a buffer from another one), and
// the encoding sets the conversion decides by.
#include <cstdint>

#include "platform/set.h"
#include "text/encoding_id.h"

namespace vtq {

// The most bytes one unit can take in Target, the room a converter keeps free
// at the end of a block while it fills it; 0 for a target without an encoder.
int32_t EncoderRoom(EncodingId Target);

// True when Target has an encoder (0, 130 and the stateful encodings have none).
bool HasUnitEncoder(EncodingId Target);

// State carried from unit to unit within one conversion.
struct TUnitEncoderState {
  int32_t Viqr = 0;  // state word of the Vietnamese mnemonic encoder
  bool PendingAddak = false;  // a Gurmukhi addak waits for the unit it doubles
  char16_t PendingHigh = 0;   // UTF-8/UTF-32: a high surrogate waits for its partner
  bool AfterHigh = false;     // other targets: a high surrogate was written as "?"
};

// Writes the bytes of U in Target to Out (room for EncoderRoom(Target) bytes)
// and returns their number. A unit Target cannot hold becomes "?" and sets
// ConversionLost. The Indic targets hold a Gurmukhi addak back until the next
// unit, UTF-8 and UTF-32 a high surrogate (a pair is written as one code point,
// a surrogate without its partner is a loss); FinishUnitEncoding writes what
// is still pending. The targets that hold only the Basic Multilingual Plane
// write one "?" for a whole surrogate pair (at its high half), as for any
// other character they cannot hold; UTF-16 and the escape encodings write
// every unit as it is.
int32_t EncodeUnit(EncodingId Target, char16_t U, uint8_t* Out, TUnitEncoderState& State);
int32_t FinishUnitEncoding(EncodingId Target, uint8_t* Out, TUnitEncoderState& State);

// Encodings with exactly one byte per character in both directions.
bool IsOneByteEncoding(EncodingId E);
// Encodings a buffer holds and converts into.
bool IsBufferEncoding(EncodingId E);
// Encodings a text is read from but never held in (UTF-7, ISO-2022, HZ, TSCII).
bool IsStatefulEncoding(EncodingId E);
// Every encoding the buffers read or write: the two sets above together.
bool IsKnownEncoding(EncodingId E);
// The ISCII scripts and the three Mac Indic code pages.
bool IsIndicEncoding(EncodingId E);

}  // namespace vtq
