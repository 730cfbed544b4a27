// The readers of numbered settings over any INI text: the user's flavor
// presets ([Flavors], with its count and numbered keys) and the numbered keys
// that the history, layout and fallback-font lists read below their count.
// A count from the file never costs more than the section holds; what the
// presets read and write reads back to the same section.
// Input: [count byte] INI text (UTF-8). The count byte picks the bound
// asked of the numbered keys: 0, a small one, or 2^31 - 1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/vanto_flavor.h"
#include "fuzz_input.h"
#include "platform/exception.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// An INI object that is never written to disk.
class TMemoryIni : public TMemIniFile {
 public:
  TMemoryIni() : TMemIniFile(u"") {}
  void UpdateFile() override {}
};

std::u16string Written(const TVantoFlavors& Flavors) {
  TMemoryIni ini;
  Flavors.SaveToIni(ini);
  return ini.GetText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t bound = in.Byte();
  TMemoryIni ini;
  ini.SetText(Utf8ToUtf16(in.Remaining()));

  const int64_t to = bound < 85 ? 0 : bound < 170 ? bound : INT32_MAX;
  for (const std::u16string& section : ini.ReadSections()) {
    const std::vector<int32_t> found = IndexedKeys(ini, section, u"Item", 0, to);
    Check(found.size() <= ini.ReadSection(section).size(), "more numbered keys than keys");
    for (size_t i = 0; i < found.size(); ++i) {
      Check(found[i] >= 0 && found[i] < to, "a numbered key outside the bound");
      Check(i == 0 || found[i - 1] < found[i], "numbered keys out of order");
      Check(ini.ValueExists(section, u"Item" + Utf8ToUtf16(std::to_string(found[i]))), "a numbered key not there");
    }
  }

  TVantoFlavors flavors;
  try {
    flavors.LoadFromIni(ini, true);
  } catch (const Exception&) {
    return 0;
  }
  const std::u16string first = Written(flavors);
  TMemoryIni again;
  again.SetText(first);
  TVantoFlavors back;
  back.LoadFromIni(again, true);
  Check(Written(back) == first, "the presets read back write another section");
  return 0;
}
