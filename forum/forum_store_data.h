#pragma once
// The binary form of the forum's field reader and writer, which the local
// store uses: little-endian values in one buffer. Booleans take 1 byte,
// characters 2 (one UTF-16 unit), date-times 8 (a double), integers and
// cardinals 4; a string is a 4-byte length and its UTF-8 bytes (a length of
// 0 or less: empty); a string list is one string, every item followed by
// CR LF. Every read checks what is left first: a short or lying buffer
// raises EForumStoreDamaged before anything is allocated for it.
#include <cstdint>
#include <string>

#include "forum/net/forum_data.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EForumStoreDamaged, EForumError);

class TForumStoreData : public TForumData {
 public:
  std::u16string ClassName() const override { return u"TForumStoreData"; }

  // Values are read from their place; nothing is needed beyond them.
  void Need(int32_t n) override;
  int32_t GetVersion() override { return Version; }
  bool ReadBool() override;
  void WriteBool(bool value) override;
  char16_t ReadChar() override;
  void WriteChar(char16_t value) override;
  TDateTime ReadDateTime() override;
  void WriteDateTime(TDateTime value) override;
  int32_t ReadInteger() override;
  void WriteInteger(int32_t value) override;
  uint32_t ReadCardinal() override;
  void WriteCardinal(uint32_t value) override;
  std::u16string ReadString() override;
  void WriteString(const std::u16string& value) override;
  // Replaces the list's items with the string's lines.
  void ReadStrings(TForumStringList& list) override;
  std::u16string ReadText() override;
  void WriteStrings(const TForumStringList& list) override;

  // Raw bytes (an unsent attachment's content); raises when fewer are left.
  std::string ReadBytes(int64_t count);
  void WriteBytes(std::string_view bytes);
  uint8_t ReadByte();
  void WriteByte(uint8_t value);

  int64_t Left() const { return static_cast<int64_t>(Buffer.size()) - static_cast<int64_t>(ReadPosition); }

  std::string Buffer;      // the uncompressed content
  size_t ReadPosition = 0;
  uint8_t Version = 2;     // format version; 2 except while a file is read

 private:
  const char* Take(int64_t count);
};

}  // namespace vtq
