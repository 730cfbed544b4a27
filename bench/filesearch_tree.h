#pragma once
// The tree the file-search benchmarks run over: about 10,000 files and
// 200 MiB of UTF-8 and Windows-1252 text, built once in
// VTQ_FILESEARCH_BENCH_DIR or /tmp/vtq_filesearch_bench and kept.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vtq_bench {

namespace fs = std::filesystem;

inline const std::string& TreeDir() {
  static const std::string dir = [] {
    const char* env = std::getenv("VTQ_FILESEARCH_BENCH_DIR");
    std::string d = env && *env ? env : "/tmp/vtq_filesearch_bench";
    if (fs::exists(d + "/.complete")) return d;
    fs::remove_all(d);
    std::mt19937 rng(2026);
    const char* words[] = {"the", "search", "engine", "reads", "files", "Walking", "through", "folders",
                           "matching", "Strings", "quickly", "and", "counting", "lines", "Testing", "data",
                           "caf\xC3\xA9", "na\xC3\xAFve", "zebra", "quartz"};
    for (int i = 0; i < 10000; ++i) {
      const std::string sub = d + "/d" + std::to_string(i % 100) + "/e" + std::to_string(i % 7);
      fs::create_directories(sub);
      std::string text;
      while (text.size() < 20000) {
        for (int w = 0; w < 10; ++w) text += std::string(words[rng() % 20]) + ' ';
        if (rng() % 500 == 0) text += "xylophonist ";
        text += '\n';
      }
      if (i % 2) {
        // Windows-1252: the UTF-8 letters become one byte each.
        std::string latin;
        for (size_t k = 0; k < text.size(); ++k)
          if (uint8_t(text[k]) == 0xC3 && k + 1 < text.size()) latin.push_back(char(uint8_t(text[++k]) + 0x40));
          else latin.push_back(text[k]);
        text.swap(latin);
      }
      std::ofstream(sub + "/f" + std::to_string(i) + ".txt", std::ios::binary) << text;
    }
    std::ofstream(d + "/.complete") << "1";
    return d;
  }();
  return dir;
}

}  // namespace vtq_bench
