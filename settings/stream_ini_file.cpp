/*
 * Decodes a whole stream into INI text on construction and writes the current text back when
 * UpdateFile is called. The stream is held by reference, so it must outlive the object.
 */
#include "settings/stream_ini_file.h"

#include <vector>

#include "buffer/contiguous_store.h"
#include "platform/utf.h"

namespace vtq {

TStreamIniFile::TStreamIniFile(TStream& Stream) : TMemIniFile(std::u16string()), stream_(Stream) {
  const std::string bytes = ReadStreamToEnd(Stream);
  auto starts = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
  if (starts("\xEF\xBB\xBF"))
    SetText(Utf8ToUtf16(std::string_view(bytes).substr(3)));
  else if (starts("\xFF\xFE"))
    SetText(Utf16FromBytes(std::string_view(bytes).substr(2)));
  else if (starts("\xFE\xFF"))
    SetText(Utf16FromBytes(std::string_view(bytes).substr(2), true));
  else
    SetText(TKVEditorDataBigBuffer::CreateFromAnsiString(bytes)->GetAllText());
}

void TStreamIniFile::UpdateFile() {
  // The text is converted before the stream is emptied, so a conversion that throws leaves the old
  // contents intact.
  const std::string text = "\xEF\xBB\xBF" + Utf16ToUtf8(GetText());
  stream_.SetPosition(0);
  stream_.SetSize(0);
  stream_.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace vtq
