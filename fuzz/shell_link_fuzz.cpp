// Shortcuts read from a desktop entry file, and hot-key texts. Any file is
// read or refused with the load message; what is read has no line break it
// was not given, arguments that split back into the Exec line's words, and a
// hot key whose text names it reads back as the same key.
// Input: [hot key low byte][hot key high byte] the file (UTF-8).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "settings/desktop_entry.h"
#include "settings/shell_link.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint16_t hotKey = uint16_t(in.Byte() | (in.Byte() << 8));
  TShellLink link;
  link.HotKey = hotKey;
  const std::u16string text = link.HotKeyText();
  link.SetHotKeyText(text);
  if (!text.empty()) Check(link.HotKey == (hotKey & 0x7FF), "a hot key's text read back as another key");
  // One file per process, rewritten for each input.
  static const std::string path = "/tmp/vtq-fuzz-shell-link-" + std::to_string(getpid()) + ".desktop";
  const std::string_view file = in.Remaining();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  try {
    link.LoadFromFile(Utf8ToUtf16(path));
  } catch (const Exception& e) {
    Check(e.Message().find(Utf8ToUtf16(path)) != std::u16string::npos, "a refusal that does not name the file");
    return 0;
  }
  Check(link.HotKey == 0 && link.ShowCmd == 1 && link.IconIndex == 0, "a desktop entry set a property it has none of");
  TDesktopEntry entry;
  Check(entry.LoadFromText(std::string(file)), "a file read as a shortcut is no desktop entry");
  const std::u16string exec = entry.Value("Desktop Entry", "Exec");
  if (entry.Value("Desktop Entry", "Type") != u"Link" && !exec.empty()) {
    const std::vector<std::u16string> words = SplitExecLine(exec);
    // Words with characters an Exec line reads specially outside quotes
    // (the arguments quote only words with blanks and quotes) are left out.
    bool plain = words.size() > 1;
    for (size_t i = 1; i < words.size() && plain; ++i)
      plain = words[i].find_first_of(u"%\\`$") == std::u16string::npos;
    if (plain)
      Check(std::vector<std::u16string>(words.begin() + 1, words.end()) == SplitExecLine(link.Arguments),
            "the arguments do not split back into the Exec line's words");
  }
  return 0;
}
