// Colour schemes read from any settings text: a scheme's section read into
// the 44 categories (with the editor entries and the bracket entries), then
// written. A value that does not read leaves the entry's default; what was
// written reads back to the same scheme, and writing it again gives the same
// section.
// Input: [editor byte] INI text (UTF-8); the byte's bits add the editor
// categories and brackets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/exception.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"
#include "syntax/syntax_colors.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

class TMemoryIni : public TMemIniFile {
 public:
  TMemoryIni() : TMemIniFile(u"") {}
  void UpdateFile() override {}
};

void AddEditor(TSyntaxColors& Colors, uint8_t Bits) {
  if (Bits & 1) Colors.AddEditorColorsAndBrackets(Bits & 2, Bits & 4, Bits & 8, Bits & 16);
}

bool SameScheme(const TSyntaxColors& A, const TSyntaxColors& B) {
  if (A.GetCount() != B.GetCount()) return false;
  for (int32_t i = 0; i < A.GetCount(); ++i)
    if (!A.GetColors(i)->Equals(*B.GetColors(i))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t bits = in.Byte();
  TMemoryIni ini;
  ini.SetText(Utf8ToUtf16(in.Remaining()));
  for (const std::u16string& section : ini.ReadSections()) {
    TSyntaxColors read;
    AddEditor(read, bits);
    try {
      read.LoadFromIni(ini, section);
    } catch (const Exception&) {
      continue;
    }
    TMemoryIni first;
    read.SaveToIni(first, u"Scheme");
    TSyntaxColors again;
    AddEditor(again, bits);
    again.LoadFromIni(first, u"Scheme");
    Check(SameScheme(read, again), "a written scheme reads back as another scheme");
    TMemoryIni second;
    again.SaveToIni(second, u"Scheme");
    Check(first.GetText() == second.GetText(), "a scheme written twice gives two sections");
  }
  return 0;
}
