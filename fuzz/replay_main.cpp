// Runs a fuzz target over every file of the folders (or files) it is given,
// without libFuzzer: the test build's check that the seed corpus and the
// regression inputs pass. The first argument names the target:
//   fuzz_replay <target> <folder or file>...
// Prints the closing count; a failed invariant or a sanitizer report ends
// the run as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay_targets.h"

int main(int argc, char** argv) {
  const TReplayTarget* target = nullptr;
  if (argc > 1) {
    const std::string name(argv[1]);
    for (const auto& t : ReplayTargets())
      if (name == t.Name) target = &t;
  }
  if (!target) {
    std::fprintf(stderr, "usage: %s <target> <folder or file>...; the targets:\n", argv[0]);
    for (const auto& t : ReplayTargets()) std::fprintf(stderr, "  %s\n", t.Name);
    return 1;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(arg);
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 1;
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target->Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%s: %zu inputs replayed\n", target->Name, files.size());
  return 0;
}
