// The file search over a generated tree and over one big file (filesearch_tree.h), warm cache: the engine in preview
// ("find" and "search") beside GNU grep (-l and -c) with one worker, and
// beside ripgrep (-l and --count-matches) with N workers and -j N (N the
// cores the process may use, 2 to 6), in the same run. Ratios of wall and of CPU time are printed (engine time /
// reference time; the goal is at most 1 against grep and 1.5 against
// ripgrep), beside the engine's own seconds per run, and the file lists and
// match counts are compared.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
using vtq_bench::BigFileDir;
using vtq_bench::TreeDir;
using vtq_bench::UsableCores;
namespace fs = std::filesystem;

double CpuSeconds(int Who) {
  rusage u{};
  ::getrusage(Who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Wall and CPU seconds of f; the CPU time of this process (the engine's
// threads) or of the children it waited for (the reference programs).
struct TTimes {
  double Wall = 0, Cpu = 0;
};

void Measure(TTimes& Sum, bool Children, const std::function<void()>& f) {
  const int who = Children ? RUSAGE_CHILDREN : RUSAGE_SELF;
  const double c0 = CpuSeconds(who);
  auto t0 = std::chrono::steady_clock::now();
  f();
  Sum.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Sum.Cpu += CpuSeconds(who) - c0;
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

// Runs the engine over the tree; the match total, and with Collect the files
// with results (as UTF-8 paths, for the comparison with the references). The
// timed runs do not collect: that conversion is the bench's own checking, as
// reading the references' output is, whose time their CPU figures leave out.
struct TEngineRun {
  std::set<std::string> Files;
  int64_t Matches = 0;
};

TEngineRun RunEngine(const std::string& Dir, const TCase& C, TActionType Type, int Workers, bool Collect) {
  TMountTableDrives drives{std::vector<TMountEntry>{{u"/dev/bench", U16(Dir), "ext4"}}};
  SetDriveProvider(&drives);
  TEngineRun out;
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    TFSFolder* drive = sel.FindNode(U16(Dir), true, false, false, false, true);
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
    if (Collect)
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

// Arg 0: the case; arg 1: 0 one worker against grep, 1 N workers against rg;
// arg 2: 0 the tree of many small files, 1 the folder of one big file.
void BM_FileSearch(benchmark::State& state) {
  InstallFileMaskRegexCompiler();
  // Case 5: a regex of one's own from VTQ_FILESEARCH_BENCH_PATTERN (one
  // that grep -E, ripgrep and the engine read alike), case-sensitive.
  TCase own{"own regex", u"", TSearchType::Regex, true, ""};
  if (state.range(0) == 5) {
    const char* p = std::getenv("VTQ_FILESEARCH_BENCH_PATTERN");
    if (!p || !*p) {
      state.SkipWithError("VTQ_FILESEARCH_BENCH_PATTERN is not set");
      return;
    }
    own.Term = Utf8ToUtf16(p);
    own.Grep = std::string("-E -e '") + p + "'";
  }
  const TCase& c = state.range(0) == 5 ? own : kCases[state.range(0)];
  const bool parallel = state.range(1) != 0;
  const int n = std::clamp(UsableCores(), 2, 6);
  const std::string dir = state.range(2) ? BigFileDir() : TreeDir();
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
  const int workers = parallel ? n : 1;
  const TEngineRun find = RunEngine(dir, c, TActionType::Find, workers, true);
  const TEngineRun search = RunEngine(dir, c, TActionType::Search, workers, true);
  state.counters["files_equal"] = find.Files == refFiles && search.Files == refFiles ? 1 : 0;
  if (parallel) {
    int64_t total = 0;
    for (const std::string& line : Lines(Capture(countCmd))) total += std::atoll(line.substr(line.rfind(':') + 1).c_str());
    state.counters["matches_equal"] = total == search.Matches ? 1 : 0;
  }
  TTimes oursFind, oursSearch, refList, refCount;
  // The references write into a pipe that the bench reads, never to
  // /dev/null: GNU grep that sees its output go to /dev/null stops every file
  // at its first match, so "-c" would count nothing past it.
  for (auto _ : state) {
    Measure(oursFind, false, [&] { RunEngine(dir, c, TActionType::Find, workers, false); });
    Measure(refList, true, [&] { benchmark::DoNotOptimize(Capture(listCmd)); });
    Measure(oursSearch, false, [&] { RunEngine(dir, c, TActionType::Search, workers, false); });
    Measure(refCount, true, [&] { benchmark::DoNotOptimize(Capture(countCmd)); });
  }
  state.SetLabel(std::string(c.Name) + (state.range(0) == 5 ? " " + Utf16ToUtf8(c.Term) : "") + (state.range(2) ? ", one big file" : ", tree") +
                 (parallel ? " vs rg -j" + std::to_string(n) : " vs grep"));
  const double runs = double(state.iterations());
  state.counters["find_s"] = oursFind.Wall / runs;
  state.counters["search_s"] = oursSearch.Wall / runs;
  state.counters["find_cpu_s"] = oursFind.Cpu / runs;
  state.counters["search_cpu_s"] = oursSearch.Cpu / runs;
  state.counters["ratio_find"] = oursFind.Wall / refList.Wall;
  state.counters["ratio_search"] = oursSearch.Wall / refCount.Wall;
  state.counters["cpu_ratio_find"] = oursFind.Cpu / refList.Cpu;
  state.counters["cpu_ratio_search"] = oursSearch.Cpu / refCount.Cpu;
  state.counters["cores"] = UsableCores();
}
BENCHMARK(BM_FileSearch)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
