// The INI readers over any bytes: the settings file form (UTF-16LE after an
// optional FF FE, as TMemIniFile reads its file) and the stream form
// (TStreamIniFile: a byte-order mark decides, otherwise the ANSI code page).
// What was read must be written and read again to the same sections, keys
// and values, and every value must survive its quoted form.
// Input: [form byte] bytes. Bit 0 of the form byte picks the stream form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "settings/stream_ini_file.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// Every typed reader over every value; values read back the same from a copy.
void CheckSame(const TMemIniFile& A, const TMemIniFile& B) {
  const std::vector<std::u16string> sections = A.ReadSections();
  Check(sections == B.ReadSections(), "the sections changed when written and read again");
  for (const std::u16string& s : sections) {
    const std::vector<std::u16string> keys = A.ReadSection(s);
    Check(keys == B.ReadSection(s), "the keys of a section changed when written and read again");
    for (const std::u16string& k : keys) {
      const std::u16string value = A.ReadString(s, k, u"");
      Check(value == B.ReadString(s, k, u"\x1F"), "a value changed when written and read again");
      Check(TMemIniFile::DecodeValue(TMemIniFile::EncodeValue(value)) == value, "a value lost in its quoted form");
      A.ReadInteger(s, k, 0);
      A.ReadInt64(s, k, 0);
      A.ReadBool(s, k, false);
      A.ReadFloat(s, k, 0);
      TMemoryStream binary;
      A.ReadBinaryStream(s, k, binary);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t form = in.Byte();
  const std::string_view bytes = in.Remaining();
  TMemIniFile copy(u"");
  if (form & 1) {
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TStreamIniFile ini(stream);
    copy.SetText(ini.GetText());
    CheckSame(ini, copy);
    // Written to its stream as UTF-8 with a byte-order mark, it reads back
    // the same (unless it holds a lone surrogate, which UTF-8 cannot carry).
    const std::u16string text = ini.GetText();
    ini.UpdateFile();
    stream.SetPosition(0);
    TStreamIniFile again(stream);
    if (Utf8ToUtf16(Utf16ToUtf8(text)) == text) CheckSame(ini, again);
  } else {
    const bool bom = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    TMemIniFile ini(u"");
    ini.SetText(Utf16FromBytes(bytes.substr(bom ? 2 : 0)));
    copy.SetText(ini.GetText());
    CheckSame(ini, copy);
  }
  return 0;
}
