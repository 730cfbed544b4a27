/*
 * Finds the programs that open and edit a file type, with their icons, from the desktop's MIME and
 * application files. GetAction drives the chain: extension to MIME type, type to desktop entry
 * file, entry to program name, name to a file on disk, and that file to an image index. A step
 * that finds nothing yields an empty string, which the next step accepts and passes on as empty.
 * Results are kept per lower-case extension, absent ones included, so the files are searched once
 * for each key.
 */
#include "settings/file_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/utf.h"
#include "settings/desktop_entry.h"

namespace vtq {

namespace {

std::u16string AsciiLower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

bool IsFile(const std::u16string& path) {
  struct stat st;
  return ::stat(Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result of the read is not needed: a missing file gives empty text, which parses to no
// groups.
std::string ReadText(const std::u16string& path) {
  std::string bytes;
  ReadRegularFile(path, bytes);
  return bytes;
}

// The program file a program name stands for: itself when it holds a "/",
// else the first executable of that name on PATH; empty when none exists.
std::u16string FindProgram(const std::u16string& program) {
  if (program.empty()) return std::u16string();
  if (program.find(u'/') != std::u16string::npos) return IsFile(program) ? program : std::u16string();
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    if (colon == std::string::npos) colon = path.size();
    const std::string dir = path.substr(start, colon - start);
    // Moves on before the empty test below; otherwise an empty piece of PATH would be looked at
    // forever.
    start = colon + 1;
    if (dir.empty()) continue;
    const std::u16string candidate = Utf8ToUtf16(dir) + u"/" + program;
    // Folders often carry the execute bit too, so the access test alone would not do.
    if (IsFile(candidate) && ::access(Utf16ToUtf8(candidate).c_str(), X_OK) == 0) return candidate;
  }
  return std::u16string();
}

// The desktop entry files named in a ";"-separated list, the first that exists.
std::u16string FirstExistingEntry(const std::u16string& list) {
  size_t start = 0;
  while (start < list.size()) {
    size_t semi = list.find(u';', start);
    if (semi == std::u16string::npos) semi = list.size();
    const std::u16string id = list.substr(start, semi - start);
    start = semi + 1;
    if (id.empty() || id.find(u'/') != std::u16string::npos) continue;
    // The order of the list outranks that of the folders: the first id is tried in every folder
    // before the second id is looked at.
    for (const std::u16string& dir : XdgDataDirs())
      if (IsFile(dir + u"applications/" + id)) return dir + u"applications/" + id;
  }
  return std::u16string();
}

// Looks the key up in Cache, and on a miss calls add and records the key. A hit returns the key's
// position as the image index, which holds only while the lists and the cache grow together, one
// name for each image.
int32_t CachedIcon(const std::u16string& key, IFileIconLists* lists, TIconCache* cache,
                   int32_t (*add)(IFileIconLists&, const std::u16string&, int32_t), const std::u16string& file,
                   int32_t index) {
  if (!lists) return -1;
  if (cache)
    for (size_t i = 0; i < cache->size(); ++i)
      if ((*cache)[i] == key) return static_cast<int32_t>(i);
  const int32_t result = add(*lists, file, index);
  // A failed add is not recorded, since a name without an image would shift the index of all later
  // ones.
  if (result >= 0 && cache) cache->push_back(key);
  return result;
}

}  // namespace

int32_t GetIconIndex(const std::u16string& FileName, int32_t Index, IFileIconLists* Lists, TIconCache* Cache) {
  // The index is part of the key, so icons 0 and 3 of one file are separate images.
  return CachedIcon(FileName + u"," + Utf8ToUtf16(std::to_string(Index)), Lists, Cache,
                    [](IFileIconLists& l, const std::u16string& f, int32_t i) { return l.AddIcon(f, i); }, FileName,
                    Index);
}

int32_t GetFileIconIndex(const std::u16string& FileName, IFileIconLists* Lists, TIconCache* Cache) {
  return CachedIcon(FileName, Lists, Cache,
                    [](IFileIconLists& l, const std::u16string& f, int32_t) { return l.AddFileIcon(f); }, FileName,
                    0);
}

std::u16string ExtractCommandProgram(const std::u16string& Command) {
  const std::vector<std::u16string> words = SplitExecLine(Command);
  return words.empty() ? std::u16string() : words.front();
}

std::u16string MimeTypeOfExtension(const std::u16string& Extension) {
  // At least one character must follow the dot.
  if (Extension.size() < 2 || Extension[0] != u'.') return std::u16string();
  const std::string glob = Utf16ToUtf8(u"*" + Extension);
  const std::string lowerGlob = Utf16ToUtf8(u"*" + AsciiLower(Extension));
  // Starts below zero so that an entry of weight 0 can still be chosen.
  int best = -1;
  std::string type;
  for (const std::u16string& dir : XdgDataDirs()) {
    // A folder without this file gives a failed stream, and the loop below ends at once.
    std::ifstream in(Utf16ToUtf8(dir) + "mime/globs2");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // weight:type:glob[:flags]
      const size_t a = line.find(':');
      // In "50:text/plain:*.txt" a is 2 and b is 13, so the type is the 10 characters from 3 and
      // the pattern starts at 14.
      const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      const size_t c = line.find(':', b + 1);
      const std::string pattern = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
      const bool caseSensitive = c != std::string::npos && line.find("cs", c) != std::string::npos;
      std::string lowered = pattern;
      for (char& ch : lowered)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      // The whole pattern must match. An entry "*.C" flagged cs matches ".C" but not ".c"; without
      // the flag it matches both.
      if (!(caseSensitive ? pattern == glob : lowered == lowerGlob)) continue;
      const int weight = std::atoi(line.substr(0, a).c_str());
      // Only a greater weight replaces the choice, so on a tie the earlier folder wins, the user's
      // own being first.
      if (weight > best) {
        best = weight;
        type = line.substr(a + 1, b - a - 1);
      }
    }
  }
  return Utf8ToUtf16(type);
}

std::u16string DefaultApplicationFile(const std::u16string& MimeType) {
  if (MimeType.empty()) return std::u16string();
  const std::string type = Utf16ToUtf8(MimeType);
  std::vector<std::u16string> lists;
  for (const std::u16string& dir : XdgConfigDirs()) lists.push_back(dir + u"mimeapps.list");
  for (const std::u16string& dir : XdgDataDirs()) lists.push_back(dir + u"applications/mimeapps.list");
  // The group is the outer loop, so a default in any of the lists comes before an added
  // association in every one of them.
  for (const char* group : {"Default Applications", "Added Associations"}) {
    for (const std::u16string& file : lists) {
      TDesktopEntry entry;
      // These lists need no "Desktop Entry" group, so the result is ignored; the groups parsed are
      // there for Value either way.
      entry.LoadFromText(ReadText(file));
      const std::u16string found = FirstExistingEntry(entry.Value(group, type));
      if (!found.empty()) return found;
    }
  }
  // Reached only when no list names an entry file that exists.
  for (const std::u16string& dir : XdgDataDirs()) {
    TDesktopEntry cache;
    cache.LoadFromText(ReadText(dir + u"applications/mimeinfo.cache"));
    const std::u16string found = FirstExistingEntry(cache.Value("MIME Cache", type));
    if (!found.empty()) return found;
  }
  return std::u16string();
}

// Both pointers are used again by later GetAction calls, so what they point to must outlive this
// object.
TFileActions::TFileActions(IFileIconLists* Lists, TIconCache* Cache) : lists_(Lists), cache_(Cache) {}

const TFileAction* TFileActions::GetAction(const std::u16string& Key) {
  const std::u16string key = AsciiLower(Key);
  auto it = actions_.find(key);
  // A stored null is returned here too, which spares a second search for an unknown type.
  if (it != actions_.end()) return it->second.get();
  std::unique_ptr<TFileAction> action;
  const std::u16string app = DefaultApplicationFile(MimeTypeOfExtension(key));
  TDesktopEntry entry;
  if (!app.empty() && entry.LoadFromFile(app)) {
    action = std::make_unique<TFileAction>();
    action->OpenProgram = ExtractCommandProgram(entry.Value("Desktop Entry", "Exec"));
    const std::u16string openFile = FindProgram(action->OpenProgram);
    action->OpenExists = !openFile.empty();
    if (action->OpenExists && lists_) action->OpenIcon = GetFileIconIndex(openFile, lists_, cache_);
    // Without this group or its Exec key the program is empty, FindProgram finds nothing and
    // EditExists stays false.
    action->EditProgram = ExtractCommandProgram(entry.Value("Desktop Action Edit", "Exec"));
    const std::u16string editFile = FindProgram(action->EditProgram);
    action->EditExists = !editFile.empty();
    if (action->EditExists && lists_) action->EditIcon = GetFileIconIndex(editFile, lists_, cache_);
  }
  // Taken before the move below empties action. The object itself stays where it is on the heap,
  // so callers may keep the pointer as long as this TFileActions lives.
  const TFileAction* result = action.get();
  actions_.emplace(key, std::move(action));
  return result;
}

}  // namespace vtq
