#pragma once
// The scheme download tests' server: tests/settings/ui/scheme_server.py in a
// folder of its own, started as a child process on 127.0.0.1 and ended by its
// process id.
#include "forum/net/local_servers.h"

namespace vtq {

// The scheme server in its own folder; its replies are files of that folder.
class SchemeServer {
 public:
  SchemeServer()
      : process_({"python3", std::string(VTQ_SOURCE_DIR) + "/tests/settings/ui/scheme_server.py", folder_.Path()}) {
    for (int attempt = 0; attempt < 500 && port_ == 0; ++attempt) {
      const std::string text = test::ReadFileBytes(folder_.File("port"));
      if (!text.empty())
        port_ = std::atoi(text.c_str());
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port_ != 0 && !test::WaitForPort(port_)) port_ = 0;
  }
  int Port() const { return port_; }
  std::u16string Address() const {
    const std::string a = "http://127.0.0.1:" + std::to_string(port_) + "/schemes";
    return std::u16string(a.begin(), a.end());
  }
  void Reply(int Operation, const std::string& Bytes) {
    test::WriteFileBytes(folder_.File("reply-" + std::to_string(Operation) + ".bin"), Bytes);
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFileBytes(folder_.File("requests.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  test::TempFolder folder_;
  test::ChildProcess process_;
  int port_ = 0;
};


// A scheme file of a name and version.
inline std::string SchemeLines(const std::string& Name, const std::string& Version) {
  return "KVCSCS\r\n" + Version + "\r\nName " + Name + "\r\n*.x\r\nCafé author\r\n";
}

// A list reply: two skipped lines, then the schemes.
inline std::string ListReply(const std::vector<std::vector<std::string>>& Schemes, int Skipped = 2) {
  std::string r = "LIST\r\n" + std::to_string(Skipped) + "\r\n";
  for (int i = 0; i < Skipped; ++i) r += "skipped line\r\n";
  r += std::to_string(Schemes.size()) + "\r\n";
  for (const auto& s : Schemes)
    for (const std::string& line : s) r += line + "\r\n";
  return r;
}

inline std::vector<std::string> Scheme(const std::string& Id, const std::string& File) {
  return {Id, "Scheme " + Id, "*.s" + Id, "An Author", "", "author@example.org", "", File, "2026-01-02",
          "2026-03-04", "First line§§§second line"};
}

}  // namespace vtq
