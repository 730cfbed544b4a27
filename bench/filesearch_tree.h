#pragma once
// The tree the file-search benchmarks run over: about 10,000 files and
// 200 MiB of UTF-8 and Windows-1252 text, built once in
// VTQ_FILESEARCH_BENCH_DIR or /tmp/vtq_filesearch_bench and kept; and a
// folder holding one file of about 100 MiB of the same UTF-8 text
// (BigFileDir, the same folder with "_big" appended).
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace vtq_bench {

namespace fs = std::filesystem;

// About Size bytes of lines of ten words, now and then a rare one.
inline std::string Text(std::mt19937& rng, size_t Size) {
  const char* words[] = {"the", "search", "engine", "reads", "files", "Walking", "through", "folders",
                         "matching", "Strings", "quickly", "and", "counting", "lines", "Testing", "data",
                         "caf\xC3\xA9", "na\xC3\xAFve", "zebra", "quartz"};
  std::string text;
  text.reserve(Size + 200);
  while (text.size() < Size) {
    for (int w = 0; w < 10; ++w) text += std::string(words[rng() % 20]) + ' ';
    if (rng() % 500 == 0) text += "xylophonist ";
    text += '\n';
  }
  return text;
}

// The cores this process may run on (its affinity: taskset, a cpuset), not
// the machine's count: N workers are set against N-thread references on as
// many cores.
inline int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

inline std::string BaseDir() {
  const char* env = std::getenv("VTQ_FILESEARCH_BENCH_DIR");
  return env && *env ? env : "/tmp/vtq_filesearch_bench";
}

inline const std::string& TreeDir() {
  static const std::string dir = [] {
    std::string d = BaseDir();
    if (fs::exists(d + "/.complete")) return d;
    fs::remove_all(d);
    std::mt19937 rng(2026);
    for (int i = 0; i < 10000; ++i) {
      const std::string sub = d + "/d" + std::to_string(i % 100) + "/e" + std::to_string(i % 7);
      fs::create_directories(sub);
      std::string text = Text(rng, 20000);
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

inline const std::string& BigFileDir() {
  static const std::string dir = [] {
    std::string d = BaseDir() + "_big";
    if (fs::exists(d + "/.complete")) return d;
    fs::remove_all(d);
    fs::create_directories(d);
    std::mt19937 rng(2027);
    std::ofstream(d + "/big.txt", std::ios::binary) << Text(rng, 100u << 20);
    std::ofstream(d + "/.complete") << "1";
    return d;
  }();
  return dir;
}

}  // namespace vtq_bench
