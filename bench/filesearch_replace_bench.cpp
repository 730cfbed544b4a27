// Replacing a common literal in place over the file-search tree
// (filesearch_tree.h) beside sed -i on the same files, in the same run. Each
// iteration works on fresh copies of the tree (copying is not timed): one
// for the engine (execute mode, target "same", no backups) and one for sed.
// The ratio is engine time / sed time; the two copies are compared after the
// first iteration (files_equal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace {

using namespace vtq;
namespace fs = std::filesystem;

double ReplaceSeconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void CopyTree(const std::string& From, const std::string& To) {
  fs::remove_all(To);
  fs::create_directories(fs::path(To).parent_path());
  fs::copy(From, To, fs::copy_options::recursive);
  fs::remove(To + "/.complete");
}

void ReplaceWithEngine(const std::string& Dir, const std::string& TempDir, int Workers) {
  TMountTableDrives drives{std::vector<TMountEntry>{{u"/dev/bench", Utf8ToUtf16(Dir), "ext4"}}};
  SetDriveProvider(&drives);
  {
    TBrontavelTemp temp;
    temp.Prepare(100, true, Utf8ToUtf16(TempDir));
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    TFSFolder* drive = sel.FindNode(Utf8ToUtf16(Dir), true, false, false, false, true);
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    TBrontavelCore core;
    core.Temp = &temp;
    core.CompileOptions.RegexFlavor = rfPerl522;
    core.Action.Clear();
    core.Action.ActionType = TActionType::Replace;
    core.Action.SearchType = TSearchType::Literal;
    core.Action.SearchText = u"engine";
    core.Action.ReplacementText = u"motor";
    core.Action.CaseSensitive = true;
    core.Action.TargetType = TTargetType::Same;
    core.Action.BackupType = TBackupType::None;
    core.SetFileSelection(&sel);
    core.Prepare();
    core.Threads = {Workers, Workers > 1, false};
    core.Execute(1);
    core.WaitUntilFinished();
    core.Results.reset();
  }
  SetDriveProvider(nullptr);
}

// Arg 0: the engine's workers (sed -i runs one file after the other).
void BM_ReplaceInPlaceVsSed(benchmark::State& state) {
  InstallFileMaskRegexCompiler();
  const int workers = int(state.range(0));
  const std::string tree = vtq_bench::TreeDir();
  const std::string base = tree + ".replace";
  const std::string ours = base + "/engine", theirs = base + "/sed", temp = base + "/temp";
  const std::string sed =
      "find '" + theirs + "' -type f -name '*.txt' -exec env LC_ALL=C sed -i 's/engine/motor/g' {} +";
  double engineTime = 0, sedTime = 0;
  bool first = true;
  for (auto _ : state) {
    state.PauseTiming();
    CopyTree(tree, ours);
    CopyTree(tree, theirs);
    fs::create_directories(temp);
    state.ResumeTiming();
    engineTime += ReplaceSeconds([&] { ReplaceWithEngine(ours, temp, workers); });
    sedTime += ReplaceSeconds([&] { (void)std::system(sed.c_str()); });
    if (first) {
      state.PauseTiming();
      first = false;
      state.counters["files_equal"] =
          std::system(("diff -r -q '" + ours + "' '" + theirs + "' >/dev/null").c_str()) == 0 ? 1 : 0;
      state.ResumeTiming();
    }
  }
  fs::remove_all(base);
  state.SetLabel("replace in place, " + std::to_string(workers) + " worker(s) vs sed -i");
  state.counters["ratio"] = engineTime / sedTime;
}
BENCHMARK(BM_ReplaceInPlaceVsSed)
    ->Arg(1)
    // N workers from the cores the process may use (taskset), 2 to 6.
    ->Arg(std::clamp(vtq_bench::UsableCores(), 2, 6))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
