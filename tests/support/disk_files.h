#pragma once
// Files on disk as the tests of file writing see them: whole contents as
// bytes, and the sorted names in a folder.
#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vtq {

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the bytes, making the folders on the way.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  std::error_code error;
  if (slash != std::string::npos && slash > 0) std::filesystem::create_directories(path.substr(0, slash), error);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a folder, sorted ("." and ".." left out).
inline std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = d ? ::readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
  if (d) ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vtq
