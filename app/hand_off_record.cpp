/*
 * Turns hand-off records and answers into bytes and back. Everything goes through GetLE and PutLE,
 * which shift byte by byte, so the result does not depend on the machine's byte order. The reader
 * keeps no state: its caller passes the bytes from the record's start again until it stops
 * answering NeedMore.
 */
#include "app/hand_off_record.h"

namespace vtq {

namespace {

// The caller makes sure that At + Count bytes exist; nothing is checked here.
uint64_t GetLE(std::string_view Bytes, size_t At, size_t Count) {
  uint64_t v = 0;
  for (size_t i = 0; i < Count; ++i) v |= uint64_t(static_cast<uint8_t>(Bytes[At + i])) << (8 * i);
  return v;
}

void PutLE(std::string& Out, uint64_t Value, size_t Count) {
  for (size_t i = 0; i < Count; ++i) Out += static_cast<char>(Value >> (8 * i) & 0xFF);
}

}  // namespace

THandOffRead ReadHandOffRecord(std::string_view Bytes, THandOffRecord& Record, size_t& Used) {
  Used = 0;
  if (Bytes.size() < kHandOffHeaderBytes) return THandOffRead::NeedMore;
  const uint64_t code = GetLE(Bytes, 0, 8);
  const auto count = static_cast<uint32_t>(GetLE(Bytes, 8, 4));
  // Checked before the text is awaited, so an excessive count is refused from the header alone.
  if (count > kHandOffMaxBytes) return THandOffRead::TooLong;
  if (Bytes.size() - kHandOffHeaderBytes < count) return THandOffRead::NeedMore;
  Record.Code = code;
  Record.Link = HandOffLinkText(Bytes.substr(kHandOffHeaderBytes, count));
  Used = kHandOffHeaderBytes + count;
  return THandOffRead::Whole;
}

std::string HandOffRecordBytes(uint64_t Code, std::u16string_view Link) {
  std::string bytes;
  PutLE(bytes, Code, 8);
  // The count includes the closing zero unit: a link of 3 units gives 2 * (3 + 1) = 8 bytes, a
  // record of 20.
  PutLE(bytes, 2 * (uint64_t(Link.size()) + 1), 4);
  for (char16_t unit : Link) PutLE(bytes, unit, 2);
  bytes.append(2, '\0');
  return bytes;
}

std::u16string HandOffLinkText(std::string_view Bytes) {
  std::u16string link;
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(GetLE(Bytes, i, 2));
    if (unit == 0) break;
    link += unit;
  }
  return link;
}

std::string HandOffAnswerBytes(uint64_t Answer) {
  std::string bytes;
  PutLE(bytes, Answer, kHandOffAnswerBytes);
  return bytes;
}

// Fewer than 8 bytes read as 0, the same as a refusal.
uint64_t HandOffAnswerOf(std::string_view Bytes) {
  return Bytes.size() < kHandOffAnswerBytes ? 0 : GetLE(Bytes, 0, kHandOffAnswerBytes);
}

}  // namespace vtq
