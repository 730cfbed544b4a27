#pragma once
// The records of the single-instance hand-off (hand_off.h), without the
// sockets: a record is, little-endian, an 8-byte code, a 4-byte byte count
// and that many bytes of UTF-16LE text ending in a zero; the answer is an
// 8-byte number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

// Take the link when logged in to the forum; take the link.
inline constexpr uint64_t kHandOffIfLoggedIn = 256;
inline constexpr uint64_t kHandOffTake = 257;
// The largest link record a receiver reads; a longer one is refused.
inline constexpr uint32_t kHandOffMaxBytes = 65536;
inline constexpr size_t kHandOffHeaderBytes = 12;
inline constexpr size_t kHandOffAnswerBytes = 8;

struct THandOffRecord {
  uint64_t Code = 0;
  std::u16string Link;
};

enum class THandOffRead {
  NeedMore,  // the header or the text is not complete yet
  TooLong,   // the count is above kHandOffMaxBytes: answered 0, never read
  Whole,     // Record holds the record; it took Used bytes
};

// Reads the record at the start of Bytes (which may go on beyond it).
THandOffRead ReadHandOffRecord(std::string_view Bytes, THandOffRecord& Record, size_t& Used);
// The record of a code and a link.
std::string HandOffRecordBytes(uint64_t Code, std::u16string_view Link);
// The link of a record's text bytes: up to the first zero code unit; an odd
// last byte is no code unit.
std::u16string HandOffLinkText(std::string_view Bytes);
// The answer's bytes and their number.
std::string HandOffAnswerBytes(uint64_t Answer);
uint64_t HandOffAnswerOf(std::string_view Bytes);

}  // namespace vtq
