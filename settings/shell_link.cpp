/*
 * Fills a shortcut's fields from a desktop entry and converts its hot key to and from text.
 * Loading branches on the entry's Type: a link takes Path from its URL, while other entries have
 * their Exec line split into a program and an argument string. The two hot key methods both go
 * through KeyName, so a key name written by one is understood by the other.
 */
#include "settings/shell_link.h"

#include "platform/exception.h"
#include "platform/utf.h"
#include "settings/desktop_entry.h"
#include "settings/messages.h"
#include "settings/shell.h"

namespace vtq {

namespace {

constexpr char kMain[] = "Desktop Entry";

// Key names of the virtual keys a hot key may hold besides letters and digits.
struct TKeyName {
  uint8_t Key;
  const char16_t* Name;
};
constexpr TKeyName kKeyNames[] = {
    {0x08, u"BkSp"}, {0x09, u"Tab"},   {0x0D, u"Enter"}, {0x1B, u"Esc"},  {0x20, u"Space"},
    {0x21, u"PgUp"}, {0x22, u"PgDn"},  {0x23, u"End"},   {0x24, u"Home"}, {0x25, u"Left"},
    {0x26, u"Up"},   {0x27, u"Right"}, {0x28, u"Down"},  {0x2D, u"Ins"},  {0x2E, u"Del"},
};

std::u16string KeyName(uint8_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::u16string(1, key);
  // 0x70 - 0x6F = 1 gives F1, and the upper bound 0x87 gives F24.
  if (key >= 0x70 && key <= 0x87) return u"F" + Utf8ToUtf16(std::to_string(key - 0x6F));
  for (const TKeyName& k : kKeyNames)
    if (k.Key == key) return k.Name;
  return std::u16string();
}

}  // namespace

void TShellLink::LoadFromFile(const std::u16string& FileName) {
  TDesktopEntry entry;
  // The entry is read before a field is touched, so a failed load leaves the previous values in
  // place.
  if (!entry.LoadFromFile(FileName)) throw Exception(msg::kCannotLoadShortcut + FileName);
  Arguments.clear();
  Path.clear();
  HotKey = 0;
  IconIndex = 0;
  ShowCmd = 1;
  Description = entry.Value(kMain, "Comment");
  IconPath = entry.Value(kMain, "Icon");
  WorkingDirectory = entry.Value(kMain, "Path");
  if (entry.Value(kMain, "Type") == u"Link") {
    Path = entry.Value(kMain, "URL");
    std::u16string local;
    // When the URL does not convert to a local path, Path keeps the URL itself.
    if (FileUrlToPath(Path, local)) Path = local;
    return;
  }
  const std::vector<std::u16string> words = SplitExecLine(entry.Value(kMain, "Exec"));
  for (size_t i = 0; i < words.size(); ++i) {
    if (i == 0) {
      Path = words[0];
      continue;
    }
    if (i > 1) Arguments += u' ';
    // An empty word is quoted too, or it would vanish from the joined text. The words prog, "a b"
    // and c give the arguments "a b" c.
    const bool quote = words[i].empty() || words[i].find_first_of(u" \t\"") != std::u16string::npos;
    if (!quote) {
      Arguments += words[i];
      continue;
    }
    Arguments += u'"';
    for (char16_t c : words[i]) {
      if (c == u'"' || c == u'\\') Arguments += u'\\';
      Arguments += c;
    }
    Arguments += u'"';
  }
}

std::u16string TShellLink::HotKeyText() const {
  const std::u16string key = KeyName(static_cast<uint8_t>(HotKey & 0xFF));
  // A key without a name gives no text, even when modifier bits are set.
  if (key.empty()) return std::u16string();
  std::u16string text;
  if (HotKey & 0x100) text += u"Shift+";
  if (HotKey & 0x200) text += u"Ctrl+";
  if (HotKey & 0x400) text += u"Alt+";
  return text + key;
}

void TShellLink::SetHotKeyText(const std::u16string& Text) {
  HotKey = 0;
  std::u16string rest = Text;
  uint16_t modifiers = 0;
  // Prefixes are accepted in whatever order they come, and matching is case-sensitive.
  for (;;) {
    if (rest.rfind(u"Shift+", 0) == 0) {
      modifiers |= 0x100;
      rest.erase(0, 6);
    } else if (rest.rfind(u"Ctrl+", 0) == 0) {
      modifiers |= 0x200;
      rest.erase(0, 5);
    } else if (rest.rfind(u"Alt+", 0) == 0) {
      modifiers |= 0x400;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  for (int key = 1; key < 256; ++key)
    if (!rest.empty() && KeyName(static_cast<uint8_t>(key)) == rest) {
      HotKey = static_cast<uint16_t>(modifiers | key);
      return;
    }
}

}  // namespace vtq
