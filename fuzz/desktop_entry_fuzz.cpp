// The desktop-side readers over any text: desktop entry files (their groups,
// keys and escapes), Exec lines, "file://" URLs and the percent escapes of
// their paths. Each reads or refuses without a crash; a decoded path never
// grows (an escape of three characters gives at most one), a path without
// "%" decodes to itself, and an Exec line has no more words than characters.
// Input: [part byte] UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/utf.h"
#include "settings/desktop_entry.h"
#include "settings/shell.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t part = in.Byte();
  const std::string text(in.Remaining());
  const std::u16string wide = Utf8ToUtf16(text);
  switch (part % 3) {
    case 0: {
      TDesktopEntry entry;
      if (entry.LoadFromText(text)) {
        Check(entry.HasGroup("Desktop Entry"), "an entry was read without its group");
        for (const char* key : {"Type", "Name", "Exec", "URL", "Icon"}) {
          const std::u16string value = entry.Value("Desktop Entry", key);
          Check(value.find(u'\n') == std::u16string::npos || text.find("\\n") != std::string::npos,
                "a line break in a value that held no escape for it");
          if (std::string(key) == "Exec") SplitExecLine(value);
        }
      }
      break;
    }
    case 1: {
      Check(SplitExecLine(wide).size() <= wide.size(), "more words than characters in an Exec line");
      break;
    }
    default: {
      const std::u16string decoded = DecodeFileUrlPath(wide);
      Check(decoded.size() <= wide.size(), "a decoded path grew");
      if (wide.find(u'%') == std::u16string::npos) Check(decoded == wide, "a path without escapes changed");
      std::u16string path;
      if (FileUrlToPath(wide, path)) Check(path.size() <= wide.size(), "a URL's path is longer than the URL");
      break;
    }
  }
  return 0;
}
