// Reading and writing the text of a byte-string list as raw bytes: no
// byte-order mark, no conversion.
#include "platform/file_replace.h"
#include "platform/streams.h"
#include "text/byte_string_list.h"

namespace vtq {

void TAnsiStrings::LoadFromFile(const std::u16string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TAnsiStrings::LoadFromStream(TStream& stream) {
  UpdateScope update(*this);
  // From the current position to the end, as far as the stream delivers.
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const int64_t n = stream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  SetTextStr(bytes);
}

void TAnsiStrings::SaveToFile(const std::u16string& fileName) const {
  ReplaceFileContent(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TAnsiStrings::SaveToStream(TStream& stream) const {
  const std::string text = GetTextStr();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace vtq
