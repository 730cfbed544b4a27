/*
 * Turns the desktop's group and key text files into nested maps, cuts command lines into words and
 * finds the base folders from the environment. A load goes from ReadRegularFile through
 * LoadFromText, which stores each value as written; Value undoes the escapes only when a key is
 * asked for. Every load empties the maps first, so nothing of an earlier one is left. The folder
 * functions put the user's own folder ahead of the system list and fall back to fixed defaults
 * when a variable is unset or empty.
 */
#include "settings/desktop_entry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/utf.h"

namespace vtq {

namespace {

// A carriage return is cut only at the end, so lines ending in CR LF parse like those ending in LF
// alone.
std::string TrimBlanks(const std::string& s) {
  size_t a = 0;
  size_t b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

std::u16string WithSlash(std::u16string s) {
  if (s.empty() || s.back() != u'/') s += u'/';
  return s;
}

// An environment list of folders, or the default; relative entries are
// ignored, as the base-directory rules say.
void AddFolders(std::vector<std::u16string>& out, const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  // A variable that is set but empty counts as unset and gives the default.
  const std::string list = v && *v ? v : fallback;
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    const std::string dir = list.substr(start, colon - start);
    if (!dir.empty() && dir[0] == '/') out.push_back(WithSlash(Utf8ToUtf16(dir)));
    start = colon + 1;
  }
}

// An unset, empty or relative value gives the fallback, which is returned as it stands, so callers
// pass it with its "/" already at the end.
std::u16string EnvFolder(const char* variable, const std::u16string& fallback) {
  const char* v = std::getenv(variable);
  if (v && v[0] == '/') return WithSlash(Utf8ToUtf16(v));
  return fallback;
}

}  // namespace

std::u16string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return Utf8ToUtf16(home);
  // The password record lies in storage that a later call may overwrite, so the folder name is
  // converted at once and no pointer is kept.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return Utf8ToUtf16(pw->pw_dir);
  return u"/";
}

std::vector<std::u16string> XdgDataDirs() {
  std::vector<std::u16string> out{EnvFolder("XDG_DATA_HOME", WithSlash(HomeFolder()) + u".local/share/")};
  AddFolders(out, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  return out;
}

std::vector<std::u16string> XdgConfigDirs() {
  std::vector<std::u16string> out{EnvFolder("XDG_CONFIG_HOME", WithSlash(HomeFolder()) + u".config/")};
  AddFolders(out, "XDG_CONFIG_DIRS", "/etc/xdg");
  return out;
}

bool ReadRegularFile(const std::u16string& fileName, std::string& bytes) {
  bytes.clear();
  const std::string path = Utf16ToUtf8(fileName);
  struct stat st;
  // Testing the type before opening keeps out folders, and pipes whose opening could block.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The last block is usually short: read then fails but gcount still tells what arrived. A file
  // of 20000 bytes comes as 16384, then 3616, then 0, which ends the loop.
  char buf[16384];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) bytes.append(buf, static_cast<size_t>(in.gcount()));
  // Reaching the end sets the eof and fail bits too, so only the bad bit tells a real read error;
  // bytes then holds the part read before it.
  return !in.bad();
}

bool TDesktopEntry::LoadFromFile(const std::u16string& fileName) {
  std::string text;
  groups_.clear();
  return ReadRegularFile(fileName, text) && LoadFromText(text);
}

bool TDesktopEntry::LoadFromText(const std::string& text) {
  groups_.clear();
  // Points into groups_; adding more groups to a std::map does not move those already there.
  std::map<std::string, std::string>* group = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      // A header that appears again goes on filling the same group.
      group = &groups_[line.substr(1, line.size() - 2)];
      continue;
    }
    const size_t eq = line.find('=');
    if (!group || eq == std::string::npos) continue;
    // The first "=" divides the line, so "a=b=c" gives key "a" and value "b=c". With emplace, the
    // first of two equal keys in a group wins.
    group->emplace(TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)));
  }
  // On false the parsed groups stay in place, and Value can still read files of the same syntax
  // that have no such group.
  return HasGroup("Desktop Entry");
}

std::u16string TDesktopEntry::Value(const std::string& group, const std::string& key) const {
  auto g = groups_.find(group);
  if (g == groups_.end()) return std::u16string();
  auto k = g->second.find(key);
  if (k == g->second.end()) return std::u16string();
  const std::string& raw = k->second;
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // An unknown escape keeps its backslash, so "\;" comes out unchanged.
      default:
        out += '\\';
        out += raw[i];
    }
  }
  return Utf8ToUtf16(out);
}

std::vector<std::u16string> SplitExecLine(const std::u16string& exec) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool inWord = false;    // something (maybe an empty quoted word) was started
  bool onlyCode = false;  // the word so far held nothing but field codes
  auto finish = [&] {
    // The words of "a b" %f --x=%U "" are: a b, --x= and an empty word. The lone %f is dropped
    // because onlyCode is set and word is empty, while the quoted empty word has onlyCode false.
    if (inWord && !(onlyCode && word.empty())) words.push_back(word);
    word.clear();
    inWord = false;
    onlyCode = false;
  };
  bool quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char16_t c = exec[i];
    if (quoted) {
      if (c == u'"') {
        // The closing quote does not end the word: a"b c"d is the single word ab cd.
        quoted = false;
      } else if (c == u'\\' && i + 1 < exec.size() &&
                 (exec[i + 1] == u'"' || exec[i + 1] == u'`' || exec[i + 1] == u'$' || exec[i + 1] == u'\\')) {
        word += exec[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == u' ' || c == u'\t') {
      finish();
    } else if (c == u'"') {
      quoted = true;
      if (!inWord) onlyCode = false;
      inWord = true;
    } else if (c == u'%' && i + 1 < exec.size()) {
      if (!inWord) onlyCode = true;
      inWord = true;
      if (exec[++i] == u'%') {
        word += u'%';
        onlyCode = false;
      }
    } else {
      if (!inWord) onlyCode = false;
      inWord = true;
      word += c;
      onlyCode = false;
    }
  }
  // The last word has no blank after it, so it is added here, even when its quote was never
  // closed.
  finish();
  return words;
}

}  // namespace vtq
