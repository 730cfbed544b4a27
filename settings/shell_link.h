#pragma once
// TShellLink: one shortcut's data. Shortcuts on this desktop are desktop
// entries (".desktop" files): an application entry's Exec line gives Path
// (its program) and Arguments (the rest), a link entry's URL gives Path.
#include <cstdint>
#include <string>

#include "platform/persistent.h"

namespace vtq {

class TShellLink : public TPersistent {
 public:
  std::u16string ClassName() const override { return u"TShellLink"; }

  std::u16string Arguments;
  std::u16string Description;
  // Low byte the key, high byte the modifiers (1 Shift, 2 Ctrl, 4 Alt).
  // Desktop entries carry no hot key: always 0 after LoadFromFile.
  uint16_t HotKey = 0;
  std::u16string IconPath;
  int32_t IconIndex = 0;
  std::u16string Path;
  int32_t ShowCmd = 1;  // shown normally
  std::u16string WorkingDirectory;

  // Reads every property from a desktop entry. Raises Exception with
  // "Cannot load " + FileName when the file is missing, cannot be read or is
  // not a desktop entry.
  void LoadFromFile(const std::u16string& FileName);

  // HotKey as shortcut text ("Shift+Ctrl+Alt+K", "" for none); writing parses
  // such a text (unknown text gives 0).
  std::u16string HotKeyText() const;
  void SetHotKeyText(const std::u16string& Text);
};

}  // namespace vtq
