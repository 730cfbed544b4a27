#pragma once
// UTF-8 a block at a time: a validator and a decoder that read sixteen or
// thirty-two bytes per step where the processor allows it (SSE2, AVX2, chosen
// once at run time), with a plain byte loop beside them.
//
// The decoder gives exactly the UTF-16 units and cursor steps that NextChar
// gives on the same bytes (buffer/char_stepping.h): malformed sequences read
// as the stepping rules read them (a lone byte as itself, a broken four-byte
// form or an encoded surrogate as U+FFFD), a supplementary character as two
// units of two bytes each.
#include <cstddef>
#include <cstdint>

namespace vtq::bulk {

enum TSimdLevel : uint8_t { slPlain, slSse2, slAvx2 };

// The best level this processor runs.
TSimdLevel BestSimdLevel();
// The level the validator and the decoder use (BestSimdLevel unless set).
TSimdLevel SimdLevel();
// Sets the level in use, at most BestSimdLevel (tests compare the levels).
void SetSimdLevel(TSimdLevel Level);

// The length of the longest prefix of Bytes[0, Count) made of whole,
// well-formed UTF-8 characters (no overlong form, no surrogate, nothing
// beyond U+10FFFF). A character cut by Count ends the prefix.
size_t ValidUtf8Prefix(const uint8_t* Bytes, size_t Count);
inline bool IsValidUtf8(const uint8_t* Bytes, size_t Count) { return ValidUtf8Prefix(Bytes, Count) == Count; }

struct TDecodedRun {
  int32_t Bytes = 0;  // bytes read
  int32_t Units = 0;  // units written
};

// Decodes the characters that start in Bytes[0, Count), front to back, into
// Units, and the bytes the cursor passes with each unit into Steps (both with
// room for Count entries). Bytes[0] must not be a continuation byte (80-BF):
// whether it ends a character before it is not known here. DataLeft counts
// the bytes of the whole data from Bytes[0] on (at least Count); a character
// that may reach beyond Count while the data goes on ends the run before it.
TDecodedRun DecodeUtf8(const uint8_t* Bytes, int32_t Count, int64_t DataLeft, char16_t* Units, uint8_t* Steps);

// Decodes Bytes[0, Count), whole well-formed characters only (all of
// ValidUtf8Prefix), as DecodeUtf8 does; answers the units written.
int32_t DecodeValidUtf8(const uint8_t* Bytes, int32_t Count, char16_t* Units, uint8_t* Steps);

// Bit k (k < Count <= 64) set when Bytes[k] may begin a line break: 0A-0D
// and 85, and with Utf8 also C2 and E2 (the leads of NEL, LS and PS). The
// line-break scanners test only these places.
uint64_t BreakCandidates(const uint8_t* Bytes, int32_t Count, bool Utf8);

// The lines that end with a line feed in a stretch of bytes, read a block at
// a time. Bytes[0] begins a line, and Bytes[0, From) is known to hold neither
// a line feed nor a break candidate that ends the scan. The scan passes line
// feeds (a CR directly before one is part of it) and ends at End: the first
// other break candidate (BreakCandidates' set; 85 not with Skip85, a CR not
// followed by LF inside Count), Count, or where a line has run MaxLine bytes
// (at least 64) without a line feed. Feeds counts the line feeds before End;
// LineStart is where the line holding End begins (after the last of them, 0
// when none), PrevLineStart where the line before it began (0 when none).
struct TLineFeedScan {
  int64_t End = 0;
  int64_t Feeds = 0;
  int64_t LineStart = 0;
  int64_t PrevLineStart = 0;
};
TLineFeedScan ScanLineFeeds(const uint8_t* Bytes, int64_t From, int64_t Count, bool Utf8, bool Skip85,
                            int64_t MaxLine);

// The UTF-16 units of well-formed UTF-8 (all of Bytes[0, Count) taken by
// ValidUtf8Prefix): one per character, two for a character of four bytes.
int64_t CountValidUtf8Units(const uint8_t* Bytes, size_t Count);

}  // namespace vtq::bulk
