// One keystroke in the regex box, as the main window runs it: the data
// module's RegexChanged (stop the test operations, adapt the subject's line
// breaks, refresh the result) and CompileIfHighlighting (compile, hand the
// pattern to the highlighter and restart its colouring thread). Timed on the
// main thread, with a 10 MiB test subject beside the same keystroke with a
// 1 KiB subject and the bare compile of the action as references: the
// colouring runs on its own thread, so the subject's size should not show
// in the main thread's time. Between keystrokes the colouring thread has
// 2 ms to get going, so that each keystroke also stops a running pass.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/dm_vanto.h"
#include "app/program.h"
#include "bench/gui_application.h"
#include "bench/matcher_cases.h"
#include "editor/controls/editor_control_qt.h"
#include "pattern/replacement.h"
#include "settings/prefs_base.h"

namespace {

using namespace vtq;

// The program with its main window, made once, with a settings folder of
// its own.
TVantoProgram& Program() {
  static std::unique_ptr<TVantoProgram> program = [] {
    static char folder[] = "/tmp/vtq_bench_keystroke_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    EnsureGuiApplication();
    SetPortableMode(false);
    auto p = std::make_unique<TVantoProgram>();
    CreateProgram(*p, {});
    p->FormVantorique->resize(1000, 700);
    p->FormVantorique->show();
    return p;
  }();
  return *program;
}

std::u16string SubjectText(size_t Chars) {
  std::u16string text = bench::TextFromPieces({u"order 12-345 shipped ", u"from 2024-01 to 2025-12\n", u"item x ",
                                               u"total: 99 units, ", u"ref 7-7-7 "},
                                              Chars, 23);
  text.resize(Chars);
  return text;
}

struct TKeystrokeTimes {
  double Wall = 0;  // seconds on the main thread's clock, waits included
  double Cpu = 0;   // the main thread's own CPU time
};

double WallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The two regexes a keystroke switches between; the best of Rounds keystrokes.
TKeystrokeTimes Keystrokes(TDMVanto& Vanto, int Rounds) {
  static const char16_t* const kRegexes[] = {u"(\\d+)-(\\d+)", u"(\\d+)-(\\d+)x?"};
  TKeystrokeTimes best{1e9, 1e9};
  for (int i = 0; i < Rounds; ++i) {
    Vanto.CurrentActionRef().Regex = kRegexes[i % 2];
    const double wall = WallNow();
    const double cpu = bench::Seconds([&] {
      Vanto.RegexChanged();
      Vanto.CompileIfHighlighting();
    });
    best.Wall = std::min(best.Wall, WallNow() - wall);
    best.Cpu = std::min(best.Cpu, cpu);
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return best;
}

double BareCompile(TVantoAction& Action, int Rounds) {
  double best = 1e9;
  for (int i = 0; i < Rounds; ++i) {
    std::unique_ptr<TPattern> pattern;
    std::unique_ptr<TPatternReplacement> replacement;
    best = std::min(best, bench::Seconds([&] { Action.Compile(pattern, replacement); }));
  }
  return best;
}

void BM_RegexKeystroke(benchmark::State& state) {
  TVantoProgram& program = Program();
  TDMVanto& vanto = *program.DMVanto;
  TKVEditorFile& subject = program.FormVantorique->TestSubjectData();
  const std::u16string big = SubjectText(5u << 20);  // 10 MiB of UTF-16
  const std::u16string small = SubjectText(512);     // 1 KiB
  constexpr int kRounds = 20;
  TKeystrokeTimes big_times, small_times;
  double compile = 0;
  for (auto _ : state) {
    subject.SetText(big);
    Keystrokes(vanto, 2);  // the first keystroke may adapt the line breaks once
    big_times = Keystrokes(vanto, kRounds);
    subject.SetText(small);
    Keystrokes(vanto, 2);
    small_times = Keystrokes(vanto, kRounds);
    compile = BareCompile(vanto.CurrentActionRef(), kRounds);
  }
  vanto.StopTest(false);
  state.counters["ms_10MiB_wall"] = big_times.Wall * 1e3;
  state.counters["ms_10MiB_cpu"] = big_times.Cpu * 1e3;
  state.counters["ms_1KiB_wall"] = small_times.Wall * 1e3;
  state.counters["ms_1KiB_cpu"] = small_times.Cpu * 1e3;
  state.counters["ms_compile"] = compile * 1e3;
  state.counters["ratio_10MiB_vs_1KiB"] = big_times.Wall / small_times.Wall;
  state.counters["ratio_10MiB_vs_compile"] = big_times.Wall / compile;
  state.counters["ratio_1KiB_vs_compile"] = small_times.Wall / compile;
}

}  // namespace

BENCHMARK(BM_RegexKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);
