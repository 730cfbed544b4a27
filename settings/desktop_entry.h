#pragma once
// Desktop entry files (".desktop"): the launchers and links of the desktop,
// which stand in for shell shortcuts and file-type commands.
#include <map>
#include <string>
#include <vector>

namespace vtq {

class TDesktopEntry {
 public:
  // Reads a file; false when it cannot be read or is not a desktop entry
  // (no "[Desktop Entry]" group).
  bool LoadFromFile(const std::u16string& fileName);
  // Parses text (UTF-8); false when it has no "[Desktop Entry]" group.
  bool LoadFromText(const std::string& text);

  // The value of a key in a group with the escapes \s \n \t \r \\ undone;
  // empty when missing. Keys compare exactly; localised keys ("Name[de]")
  // are keys of their own.
  std::u16string Value(const std::string& group, const std::string& key) const;
  bool HasGroup(const std::string& group) const { return groups_.count(group) != 0; }

 private:
  std::map<std::string, std::map<std::string, std::string>> groups_;
};

// The words of an Exec line: blanks separate words, double quotes group them
// (inside them \" \` \$ \\ stand for the character), field codes ("%f",
// "%U", ...) are dropped and "%%" is a percent sign. A word that was only a
// field code disappears.
std::vector<std::u16string> SplitExecLine(const std::u16string& exec);

// The folders desktop entries and the MIME database live in, most important
// first: $XDG_DATA_HOME (default ~/.local/share) then $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share); and $XDG_CONFIG_HOME (default ~/.config)
// then $XDG_CONFIG_DIRS (default /etc/xdg). Each ends in "/".
std::vector<std::u16string> XdgDataDirs();
std::vector<std::u16string> XdgConfigDirs();
// The bytes of a regular file; false when it is missing, not a regular file
// or cannot be read.
bool ReadRegularFile(const std::u16string& fileName, std::string& bytes);

// $HOME, else the user's home folder from the password database (no "/" at the end).
std::u16string HomeFolder();

}  // namespace vtq
