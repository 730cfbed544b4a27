#pragma once
// The double-byte traits of the system's ANSI code page (AnsiCodePage()): a
// lead byte starts a two-byte character. The lead bytes of a code page are
// read from the C library's converter for it ("CP<number>") once per code
// page: a byte that the converter takes as the start of an incomplete
// character is a lead byte. A code page without a converter has none.
#include <bitset>
#include <cstdint>

namespace vtq {

bool IsLeadByteOfCodePage(int codePage, uint8_t b);
// True when the code page has any lead byte.
bool IsDoubleByteCodePage(int codePage);

// The same for the system's ANSI code page.
bool IsAnsiLeadByte(uint8_t b);
bool SystemLocaleIsDoubleByte();
// All lead bytes of the system's ANSI code page at once, for scanning loops.
std::bitset<256> AnsiLeadBytes();

}  // namespace vtq
