// The file search over a generated tree (filesearch_tree.h), warm cache: the engine in preview
// ("find" and "search") beside GNU grep (-l and -c) with one worker, and
// beside ripgrep (-l and --count-matches) with N workers and -j N, in the
// same run. Ratios are printed (engine time / reference time; the goal is at
// most 1 against grep and 1.5 against ripgrep), and the file lists and match
// counts are compared.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/engine/brontavel_core.h"
#include "filesearch_tree.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace {

using namespace vtq;
using vtq_bench::TreeDir;
namespace fs = std::filesystem;

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Capture(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool Has(const char* Program) { return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0; }

struct TCase {
  const char* Name;
  std::u16string Term;
  TSearchType Type;
  bool CaseSensitive;
  std::string Grep;  // options and pattern
};

const TCase kCases[] = {
    {"rare literal", u"xylophonist", TSearchType::Literal, true, "-F -e xylophonist"},
    {"common literal", u"engine", TSearchType::Literal, true, "-F -e engine"},
    {"caseless literal", u"walking", TSearchType::Literal, false, "-F -i -e walking"},
    {"class run", u"[A-Z][a-z]+ing", TSearchType::Regex, true, "-E -e '[A-Z][a-z]+ing'"},
    {"no match", u"qqqqzzzz", TSearchType::Literal, true, "-F -e qqqqzzzz"},
};

// Runs the engine over the tree; the files with results and the match total.
struct TEngineRun {
  std::set<std::string> Files;
  int64_t Matches = 0;
};

TEngineRun RunEngine(const TCase& C, TActionType Type, int Workers) {
  TMountTableDrives drives{std::vector<TMountEntry>{{u"/dev/bench", U16(TreeDir()), "ext4"}}};
  SetDriveProvider(&drives);
  TEngineRun out;
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    TFSFolder* drive = sel.FindNode(U16(TreeDir()), true, false, false, false, true);
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    TBrontavelCore core;
    core.CompileOptions.RegexFlavor = rfPerl522;
    core.Action.Clear();
    core.Action.ActionType = Type;
    core.Action.SearchType = C.Type;
    core.Action.SearchText = C.Term;
    core.Action.CaseSensitive = C.CaseSensitive;
    core.SetFileSelection(&sel);
    core.Prepare();
    core.Threads = {Workers, Workers > 1, false};
    core.Execute(0);
    core.WaitUntilFinished();
    for (TResultsFileSource* f : core.Results->Files)
      if (f->Matched) out.Files.insert(Utf16ToUtf8(f->Path));
    out.Matches = core.Results->TotalMatchCount;
    core.Results.reset();
  }
  SetDriveProvider(nullptr);
  return out;
}

std::set<std::string> Lines(const std::string& Text) {
  std::set<std::string> out;
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find('\n', pos);
    if (end == std::string::npos) end = Text.size();
    if (end > pos) out.insert(Text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Arg 0: the case; arg 1: 0 one worker against grep, 1 N workers against rg.
void BM_FileSearch(benchmark::State& state) {
  InstallFileMaskRegexCompiler();
  const TCase& c = kCases[state.range(0)];
  const bool parallel = state.range(1) != 0;
  const int n = int(std::max(2u, std::min(6u, std::thread::hardware_concurrency())));
  const std::string dir = TreeDir();
  if (parallel && !Has("rg")) {
    state.SkipWithError("ripgrep is not installed (bench.sh installs it)");
    return;
  }
  const std::string env = "LC_ALL=C.UTF-8 ";
  const std::string listCmd = parallel ? env + "rg --no-ignore --hidden -j " + std::to_string(n) + " -l " +
                                             (c.CaseSensitive ? "" : "-i ") + "-e '" + Utf16ToUtf8(c.Term) + "' " + dir
                                       : env + "grep -r -l " + c.Grep + " " + dir;
  const std::string countCmd = parallel ? env + "rg --no-ignore --hidden -j " + std::to_string(n) +
                                              " --count-matches " + (c.CaseSensitive ? "" : "-i ") + "-e '" +
                                              Utf16ToUtf8(c.Term) + "' " + dir
                                        : env + "grep -r -c " + c.Grep + " " + dir;
  // Warm the cache and check the answers once.
  const std::set<std::string> refFiles = Lines(Capture(listCmd));
  const TEngineRun find = RunEngine(c, TActionType::Find, parallel ? n : 1);
  const TEngineRun search = RunEngine(c, TActionType::Search, parallel ? n : 1);
  state.counters["files_equal"] = find.Files == refFiles && search.Files == refFiles ? 1 : 0;
  if (parallel) {
    int64_t total = 0;
    for (const std::string& line : Lines(Capture(countCmd))) total += std::atoll(line.substr(line.rfind(':') + 1).c_str());
    state.counters["matches_equal"] = total == search.Matches ? 1 : 0;
  }
  double oursFind = 0, oursSearch = 0, refList = 0, refCount = 0;
  for (auto _ : state) {
    oursFind += Seconds([&] { RunEngine(c, TActionType::Find, parallel ? n : 1); });
    refList += Seconds([&] { (void)std::system((listCmd + " >/dev/null").c_str()); });
    oursSearch += Seconds([&] { RunEngine(c, TActionType::Search, parallel ? n : 1); });
    refCount += Seconds([&] { (void)std::system((countCmd + " >/dev/null").c_str()); });
  }
  state.SetLabel(std::string(c.Name) + (parallel ? " vs rg -j" + std::to_string(n) : " vs grep"));
  state.counters["ratio_find"] = oursFind / refList;
  state.counters["ratio_search"] = oursSearch / refCount;
}
BENCHMARK(BM_FileSearch)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
