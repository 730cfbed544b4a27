#include "settings/shell.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/files.h"
#include "platform/utf.h"
#include "settings/shell_link.h"

namespace vtq {

namespace {

std::string Native(const std::u16string& s) { return Utf16ToUtf8(s); }

// Looks a name up in its parent folder, for a path stat may not look at.
bool FindInParent(const std::string& path, bool& isFolder) {
  // Trailing slashes go first, so that "/x/y/" looks for "y" in "/x" and not for an empty name.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  // A bare name is sought in the current folder, and "/a" in the root.
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  // The root and the empty path have no name to look up.
  if (name.empty()) return false;
  // Listing a folder needs the right to read it, while stat needs the right to search it, so this
  // can succeed where stat failed.
  DIR* dir = ::opendir(parent.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (name != e->d_name) continue;
    found = true;
    // This is the type of the entry itself: a symbolic link, or an entry whose type the file
    // system does not report, counts as no folder.
    isFolder = e->d_type == DT_DIR;
    break;
  }
  ::closedir(dir);
  return found;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at bytes[i] (0 when there is none).
size_t Utf8SequenceLength(const std::vector<uint8_t>& bytes, size_t i, uint32_t& cp) {
  // Lead bytes C0, C1 and F5 upward are refused at once, as no valid sequence starts with them.
  // For E2 82 AC, cp goes from 2 to 130 to 8364, which is U+20AC, and the result is 3.
  const uint8_t b = bytes[i];
  size_t n = 0;
  uint32_t min = 0;
  if (b < 0x80) {
    cp = b;
    // Zero counts as not decodable, which is what keeps "%00" as written.
    return cp == 0 ? 0 : 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > bytes.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (bytes[i + k] & 0x3F);
  }
  // min rejects characters written with more bytes than needed: E0 80 80 yields 0, below 0x800.
  // Surrogate values are no characters of their own in UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Folds A to Z in s alone, so the suffix must be given in lower case. StartsWithNoCase has the
// same rule for its prefix.
bool EndsWithNoCase(const std::u16string& s, std::u16string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char16_t c = s[s.size() - suffix.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

bool StartsWithNoCase(const std::u16string& s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool FileOrFolderExists(const std::u16string& Path, bool& IsFolder) {
  IsFolder = false;
  const std::string path = Native(Path);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    IsFolder = S_ISDIR(st.st_mode);
    return true;
  }
  // errno still belongs to the stat call above; no other call may come between them.
  if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return false;
  return FindInParent(path, IsFolder);
}

bool LongPathExists(const std::u16string& Path) {
  bool isFolder = false;
  return FileOrFolderExists(LongPathName(Path, true), isFolder);
}

bool GetFileTimeAndSize(const std::u16string& Path, TDateTime& Time, int64_t& Size) {
  struct stat st;
  // Time and Size are left untouched whenever the answer is false.
  if (::stat(Native(LongPathName(Path, true)).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::tm local{};
  const time_t seconds = st.st_mtim.tv_sec;
  if (!::localtime_r(&seconds, &local)) return false;
  // Uses the zone offset in force at the file's own date, summer time included. One day after
  // 1970-01-01 UTC at an offset of one hour gives 90000 seconds, so Time is about 25570.0417.
  const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + st.st_mtim.tv_nsec / 1e9;
  Time = localSeconds / 86400.0 + 25569.0;  // 1970-01-01 is day 25569
  Size = static_cast<int64_t>(st.st_size);
  return true;
}

bool ForceFolders(const std::u16string& Folder) {
  std::u16string path = Folder;
  while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
  path = LongFolderPathName(path);
  // Skips the leading slash, so that "/" counts as nothing to create, as does an empty path.
  const size_t root = !path.empty() && path[0] == u'/' ? 1 : 0;
  if (root >= path.size()) return true;
  // Creates the chain of folders down to path.substr(0, end).
  auto create = [&](auto& self, size_t end) -> bool {
    // Climbs until a folder exists, then creates on the way back. For "/a/b/c" with "/a" present
    // it makes "/a/b" first and "/a/b/c" after it. The lambda receives itself as self because it
    // cannot name itself.
    const std::u16string folder = path.substr(0, end);
    bool isFolder = false;
    // A file in the place of a folder ends the whole chain with false.
    if (FileOrFolderExists(folder, isFolder)) return isFolder;
    const size_t slash = folder.rfind(u'/');
    if (slash != std::u16string::npos && slash > root && !self(self, slash)) return false;
    const bool made = ::mkdir(Native(folder).c_str(), 0777) == 0;
    if (made) NoteFileMutation();
    // Another process may create the folder between the test and mkdir; that still counts as
    // success if it is a folder.
    return made || (errno == EEXIST && FileOrFolderExists(folder, isFolder) && isFolder);
  };
  return create(create, path.size());
}

std::u16string DecodeFileUrlPath(const std::u16string& Path) {
  std::u16string out;
  size_t i = 0;
  while (i < Path.size()) {
    if (Path[i] != u'%' || i + 2 >= Path.size() || HexValue(Path[i + 1]) < 0 || HexValue(Path[i + 2]) < 0) {
      out += Path[i++];
      continue;
    }
    // A run of escapes: its bytes, and where each began in the text.
    std::vector<uint8_t> bytes;
    std::vector<size_t> at;
    // Escapes are gathered as a run because one character may span several: "%C3%A9" gives the
    // bytes C3 A9 and so U+00E9.
    while (i + 2 < Path.size() && Path[i] == u'%' && HexValue(Path[i + 1]) >= 0 && HexValue(Path[i + 2]) >= 0) {
      bytes.push_back(static_cast<uint8_t>(HexValue(Path[i + 1]) * 16 + HexValue(Path[i + 2])));
      at.push_back(i);
      i += 3;
    }
    for (size_t k = 0; k < bytes.size();) {
      uint32_t cp = 0;
      const size_t n = Utf8SequenceLength(bytes, k, cp);
      if (n == 0) {
        // Puts back one escape and tries again at the next byte, so "%FF%41" becomes "%FFA".
        out += Path.substr(at[k], 3);
        ++k;
        continue;
      }
      if (cp >= 0x10000) {
        // Characters above U+FFFF need two UTF-16 units: U+1F600 becomes D83D DE00.
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(cp);
      }
      k += n;
    }
  }
  return out;
}

std::u16string ResolveShortcut(const std::u16string& Path) {
  try {
    TShellLink link;
    link.LoadFromFile(Path);
    // One step only: a target that is itself a link is not followed further here.
    if (!link.Path.empty()) return link.Path;
  } catch (const Exception&) {
  }
  return Path;
}

bool FileUrlToPath(const std::u16string& Url, std::u16string& Path) {
  if (!StartsWithNoCase(Url, u"file://")) return false;
  const std::u16string rest = Url.substr(7);
  const size_t slash = rest.find(u'/');
  if (slash == std::u16string::npos) return false;
  const std::u16string host = rest.substr(0, slash);
  // The length is compared too, as the prefix test alone would accept "localhost.example".
  if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, u"localhost"))) return false;
  Path = DecodeFileUrlPath(rest.substr(slash));
  return true;
}

std::u16string ResolveFilePath(const std::u16string& Reference) {
  std::u16string path = Reference;
  if (StartsWithNoCase(Reference, u"file://")) {
    // A URL with another host, or without a path, is handed back unchanged.
    if (!FileUrlToPath(Reference, path)) return Reference;
  } else if (path.empty() || path[0] != u'/') {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // Resolves the dots in the text alone, without asking the disk: "../b.txt" in "/home/u" gives
    // "/home/b.txt". If the current folder cannot be found, cwd is empty and the path stays
    // relative.
    const std::filesystem::path full = (cwd / std::filesystem::path(Native(path))).lexically_normal();
    path = Utf8ToUtf16(full.string());
  }
  // Each name of an existing path is already the one the file system stores:
  // there are no short aliases to expand.
  if (EndsWithNoCase(path, u".desktop")) path = ResolveShortcut(path);
  return path;
}

}  // namespace vtq
