#pragma once
// Running a program of the machine from a test: whether it is there, a
// scratch folder for its files, and its standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/utf.h"

namespace vtq::test {

// A text as hexadecimal UTF-8, the form test programs decode their inputs from.
inline std::string HexUtf8(const std::u16string& Text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : Utf16ToUtf8(Text)) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline bool HasProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A scratch folder for one decoder run, removed afterwards (kept with
// VTQ_ORACLE_KEEP=1, to rerun a failing program by hand).
class TOracleFolder {
 public:
  TOracleFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vtq-oracle-XXXXXX").string();
    Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TOracleFolder() {
    std::error_code ec;
    const char* keep = std::getenv("VTQ_ORACLE_KEEP");
    if (!Path.empty() && !(keep && *keep == '1')) std::filesystem::remove_all(Path, ec);
  }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path + "/" + name, std::ios::binary) << content;
  }
  std::string Path;
};

// Runs a shell command and returns its standard output.
inline std::string RunCapture(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

}  // namespace vtq::test
