/*
 * Reads and writes forum values in one byte buffer. Writing appends to the end of Buffer, while
 * reading moves ReadPosition forward through Take, the one place that checks the bounds and
 * advances. Fields carry no type mark, so they must be read in the order and with the types in
 * which they were written.
 */
#include "forum/forum_store_data.h"

#include <bit>
#include <cstring>

#include "forum/forum_messages.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// The host is little-endian: the low bytes of `bits` are the value's bytes.
static_assert(std::endian::native == std::endian::little);

template <class T>
T FromLittleEndian(const char* p) {
  uint64_t bits = 0;
  // The cast to unsigned char stops bytes of 0x80 and above from spreading their sign into the
  // higher bits. The bytes 2C 01 00 00 give 0x12C, which is 300.
  for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

template <class T>
void AppendLittleEndian(std::string& out, T value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

// Refuses a negative or too large count before moving, so a failed call leaves the position where
// it was. The pointer leads into Buffer and holds only until the buffer changes.
const char* TForumStoreData::Take(int64_t count) {
  if (count < 0 || count > Left()) throw EForumStoreDamaged(msg::kForumStoreDamaged);
  const char* p = Buffer.data() + ReadPosition;
  ReadPosition += static_cast<size_t>(count);
  return p;
}

// Every value takes at least one byte: n values cannot be read from fewer.
void TForumStoreData::Need(int32_t n) {
  if (n > Left()) throw EForumStoreDamaged(msg::kForumStoreDamaged);
}

uint8_t TForumStoreData::ReadByte() { return static_cast<uint8_t>(*Take(1)); }
void TForumStoreData::WriteByte(uint8_t value) { Buffer.push_back(static_cast<char>(value)); }

bool TForumStoreData::ReadBool() { return ReadByte() != 0; }
void TForumStoreData::WriteBool(bool value) { WriteByte(value ? 1 : 0); }

char16_t TForumStoreData::ReadChar() { return FromLittleEndian<char16_t>(Take(2)); }
void TForumStoreData::WriteChar(char16_t value) { AppendLittleEndian(Buffer, value); }

TDateTime TForumStoreData::ReadDateTime() { return FromLittleEndian<double>(Take(8)); }
void TForumStoreData::WriteDateTime(TDateTime value) { AppendLittleEndian(Buffer, value); }

int32_t TForumStoreData::ReadInteger() { return FromLittleEndian<int32_t>(Take(4)); }
void TForumStoreData::WriteInteger(int32_t value) { AppendLittleEndian(Buffer, value); }

uint32_t TForumStoreData::ReadCardinal() { return FromLittleEndian<uint32_t>(Take(4)); }
void TForumStoreData::WriteCardinal(uint32_t value) { AppendLittleEndian(Buffer, value); }

std::u16string TForumStoreData::ReadString() {
  const int32_t length = ReadInteger();
  if (length <= 0) return {};
  // The length counts UTF-8 bytes, not characters. Take checks it against what is left before the
  // text is converted.
  const char* p = Take(length);
  return Utf8ToUtf16(std::string_view(p, static_cast<size_t>(length)));
}

void TForumStoreData::WriteString(const std::u16string& value) {
  const std::string utf8 = Utf16ToUtf8(value);
  WriteInteger(static_cast<int32_t>(utf8.size()));
  Buffer += utf8;
}

void TForumStoreData::ReadStrings(TForumStringList& list) { list = SplitForumText(ReadString()); }

std::u16string TForumStoreData::ReadText() { return ReadString(); }

// The items "a" and "b" are stored as one string of 6 bytes; an empty list is stored as length 0.
void TForumStoreData::WriteStrings(const TForumStringList& list) {
  std::u16string joined;
  for (const auto& item : list) {
    joined += item;
    joined += u"\r\n";
  }
  WriteString(joined);
}

// No length is stored with raw bytes, so the caller must know the count from elsewhere.
std::string TForumStoreData::ReadBytes(int64_t count) {
  const char* p = Take(count);
  return std::string(p, static_cast<size_t>(count));
}

void TForumStoreData::WriteBytes(std::string_view bytes) { Buffer.append(bytes); }

}  // namespace vtq
