// The text layouts in the settings file over any INI text: the count
// (Prefix + "TextLayoutCount") and the layout sections. A count costs no
// more than the layout sections in the file: the list holds the layouts of
// the sections below the count, or is kept when there is none (or the count
// is not above 0); a
// layout holds no more fallback fonts than its section has keys. Written
// and read again, the list has the same names and layouts and writes the
// same text.
// Input: [place byte] INI text (UTF-8). The place byte picks the section
// and prefix: the settings' own, the print preview's or a short one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/controls/text_layout_config.h"
#include "fuzz_input.h"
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

std::u16string Written(const TTextLayoutConfigList& List, std::u16string_view Section, std::u16string_view Prefix) {
  TMemoryIni ini;
  List.SaveToIni(ini, Section, Prefix);
  return ini.GetText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t place = in.Byte();
  static const char16_t* const kPlaces[][2] = {{u"Prefs", u""}, {u"Print", u"Print"}, {u"P", u"P"}};
  const std::u16string_view section = kPlaces[place % 3][0], prefix = kPlaces[place % 3][1];
  TMemoryIni ini;
  ini.SetText(Utf8ToUtf16(in.Remaining()));

  // Two layouts of the caller's, which a count without layouts keeps.
  TTextLayoutConfigList list;
  list.Add(u"kept 1", std::make_unique<TTextLayoutConfig>());
  list.Add(u"kept 2", std::make_unique<TTextLayoutConfig>());
  list.LoadFromIni(ini, section, prefix);

  const std::u16string item = std::u16string(prefix) + u"TextLayout";
  const int32_t count = ini.ReadInteger(section, item + u"Count", 0);
  const std::vector<int32_t> present = IndexedSections(ini, item, 0, count > 0 ? count : 0);
  if (present.empty()) {
    Check(list.Count() == 2 && list.Names(0) == u"kept 1", "a list without layout sections was not kept");
  } else {
    Check(size_t(list.Count()) == present.size(), "a list of another length than its sections");
    Check(list.Count() <= count && size_t(list.Count()) <= ini.ReadSections().size(),
          "a list longer than its count or the file's sections");
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TTextLayoutConfig& l = *list.GetLayouts(i);
      const size_t keys = ini.ReadSection(NumberedName(item, present[size_t(i)])).size();
      Check(!l.FallbackFonts || l.FallbackFonts->size() <= keys, "more fallback fonts than keys");
    }
  }

  const std::u16string first = Written(list, section, prefix);
  TMemoryIni again;
  again.SetText(first);
  TTextLayoutConfigList back;
  back.LoadFromIni(again, section, prefix);
  Check(back.Count() == list.Count(), "the layouts read back to another count");
  for (int32_t i = 0; i < list.Count(); ++i)
    Check(back.Names(i) == list.Names(i), "a layout reads back under another name");
  Check(Written(back, section, prefix) == first, "the layouts read back write another text");
  return 0;
}
