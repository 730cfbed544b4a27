// Counting the paragraphs of a 100 MiB UTF-8 text held in the editable block
// store, beside a plain memchr newline scan of the same bytes: the scanner
// alone, a synchronous full build of the paragraph index, and the background
// count (its start, which is what loading waits for, and its whole run); and
// the background count that also wraps the lines at the window width, beside
// the synchronous build of the same paragraph and line indexes. The scan, the
// synchronous build and memchr are timed in this thread's CPU time, the
// background counts in wall time (the plain count also in the process's CPU
// time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "buffer/block_store.h"
#include "editor/text/edit_text.h"
#include "editor/text/paragraph_thread.h"

namespace vtq {
namespace {

constexpr size_t kTextBytes = size_t{100} << 20;

// Lines of words (about 1 in 50 characters non-ASCII), mostly LF-ended.
const TBytes& Text() {
  static const TBytes text = [] {
    TBytes s;
    s.reserve(kTextBytes + 1024);
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing",
                           "elit;", "\tsed", "do", "eiusmod", "tempor", "caf\xC3\xA9", "na\xC3\xAFve"};
    uint32_t seed = 12345;
    while (s.size() < kTextBytes) {
      seed = seed * 1103515245u + 12345u;
      const int count = static_cast<int>((seed >> 16) % 14);
      for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i) s.push_back(' ');
        const char* w = words[(seed >> 16) % std::size(words)];
        s.insert(s.end(), w, w + std::strlen(w));
      }
      if ((seed >> 8) % 10 == 0) s.push_back('\r');
      s.push_back('\n');
    }
    return s;
  }();
  return text;
}

TKVEditorDataBuffered& Buffer() {
  static auto data = TKVEditorDataBuffered::CreateFromBytes(Text(), 0, static_cast<int32_t>(Text().size()), encUtf8);
  return *data;
}

double Seconds(const std::function<void()>& F) {
  const auto t0 = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The calling thread's CPU time of F, for the work done on this thread alone:
// a machine busy with other work then disturbs the ratios less.
double CpuSeconds(const std::function<void()>& F) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double t0 = now();
  F();
  return now() - t0;
}

// In CPU time, or in wall time beside the background counts.
double MemchrSeconds(bool Cpu = true) {
  const TBytes& bytes = Text();
  int64_t n = 0;
  const double s = (Cpu ? CpuSeconds : Seconds)([&] {
    const uint8_t* end = bytes.data() + bytes.size();
    for (const uint8_t* p = bytes.data(); (p = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p))); ++p) ++n;
  });
  benchmark::DoNotOptimize(n);
  return s;
}

void Report(benchmark::State& State, double Ours, double Reference) {
  State.counters["memchr_ms"] = Reference * 1000;
  State.counters["ours_ms"] = Ours * 1000;
  State.counters["ratio_ours_over_memchr"] = Ours / Reference;
  State.SetBytesProcessed(int64_t(State.iterations()) * Buffer().Size);
}

// The scanner over the whole text: sixteen bytes at a time, or character by
// character through the buffer's cursor.
void ScanBench(benchmark::State& State, bool ByChars) {
  TKVEditorDataBuffered& data = Buffer();
  TKVEditorLineBreakArray out;
  out.reserve(size_t{4} << 20);
  // One pass before the timed ones: the output array's pages are mapped, so
  // each timed pass measures the scan and not the first touch of its memory.
  TParagraphScanner(data).Scan(0, data.Size, out);
  double ours = 0, reference = 0;
  for (auto _ : State) {
    reference += MemchrSeconds();
    out.clear();
    ours += CpuSeconds([&] {
      TParagraphScanner scanner(data);
      if (ByChars) scanner.ScanByChars(0, data.Size, out);
      else scanner.Scan(0, data.Size, out);
    });
  }
  State.counters["entries"] = static_cast<double>(out.size());
  Report(State, ours, reference);
}

void BM_ScanLineBreaks100MiB(benchmark::State& state) { ScanBench(state, false); }
BENCHMARK(BM_ScanLineBreaks100MiB)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScanLineBreaksByChars100MiB(benchmark::State& state) { ScanBench(state, true); }
BENCHMARK(BM_ScanLineBreaksByChars100MiB)->Iterations(1)->Unit(benchmark::kMillisecond);

// An editor object without a view that reads the buffer without listening.
struct TIndexer {
  TKVEditorText Editor{nullptr};
  TIndexer() { Editor.Data = &Buffer(); }
  ~TIndexer() {
    Editor.TerminateThreads();
    Editor.Data = nullptr;
  }
};

// The first build maps the index's memory; the timed ones rebuild in it (as
// a reload or a change of encoding does). The first is shown apart.
void BM_BuildParagraphs100MiB(benchmark::State& state) {
  TIndexer indexer;
  const double first = CpuSeconds([&] { indexer.Editor.BuildParagraphs(false); });
  state.counters["first_build_ms"] = first * 1000;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    reference += MemchrSeconds();
    ours += CpuSeconds([&] { indexer.Editor.BuildParagraphs(false); });
  }
  state.counters["paragraphs"] = indexer.Editor.GetParagraphCount();
  Report(state, ours, reference);
}
BENCHMARK(BM_BuildParagraphs100MiB)->Iterations(3)->Unit(benchmark::kMillisecond);

// The process's CPU time of F (every thread's), for work done on another
// thread while this one waits.
double ProcessCpuSeconds(const std::function<void()>& F) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double t0 = now();
  F();
  return now() - t0;
}

// The background count: starting it is all that loading waits for. Also in
// the CPU time of the whole process (the counting thread's work and the
// waiting thread's), beside memchr's CPU time: on a busy machine the wall
// times vary with what else runs. Waiting for the whole count at once
// (CompleteParagraphs) lets the waiting thread finish the count itself; the
// thread's own run to the end, while this thread only watches, is shown
// apart (thread_ms, its entries merged at the end; the merge alone
// thread_merge_ms).
void BM_BackgroundCount100MiB(benchmark::State& state) {
  TIndexer indexer;
  TKVEditorText& e = indexer.Editor;
  double ours = 0, reference = 0, start = 0, oursCpu = 0, referenceCpu = 0, thread = 0, merge = 0;
  int32_t threadParagraphs = 0, waitedParagraphs = 0;
  for (auto _ : state) {
    reference += MemchrSeconds(false);
    referenceCpu += MemchrSeconds(true);
    e.BuildParagraphs(false);  // drops the indexes below
    e.LineBreakCount = 0;
    oursCpu += ProcessCpuSeconds([&] {
      ours += Seconds([&] {
        start += Seconds([&] { e.StartParagraphThread(); });
        e.CompleteParagraphs();
      });
    });
    waitedParagraphs = e.GetParagraphCount();
    e.BuildParagraphs(false);
    e.LineBreakCount = 0;
    thread += Seconds([&] {
      e.StartParagraphThread();
      while (e.ParagraphThread && !e.ParagraphThread->HandedComplete())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      merge += Seconds([&] { e.MergeCountedParagraphs(); });
    });
    e.CompleteParagraphs();
    threadParagraphs = e.GetParagraphCount();
  }
  state.counters["start_ms"] = start * 1000 / static_cast<double>(state.iterations());
  state.counters["thread_ms"] = thread * 1000;
  state.counters["ratio_thread_over_memchr"] = thread / reference;
  state.counters["thread_merge_ms"] = merge * 1000;
  state.counters["paragraphs"] = indexer.Editor.GetParagraphCount();
  state.counters["thread_paragraphs_equal"] = threadParagraphs == waitedParagraphs;
  state.counters["memchr_cpu_ms"] = referenceCpu * 1000;
  state.counters["ours_cpu_ms"] = oursCpu * 1000;
  state.counters["ratio_cpu_ours_over_memchr"] = oursCpu / referenceCpu;
  Report(state, ours, reference);
}
BENCHMARK(BM_BackgroundCount100MiB)->Iterations(3)->Unit(benchmark::kMillisecond);

// Wrapped at a window width of 100 cells of 8 pixels (a fixed-pitch layout).
struct TWrappingIndexer : TIndexer {
  TWrappingIndexer() {
    TKVEditorText& e = Editor;
    e.Monospaced = true;
    e.CharWidth = e.SpaceWidth = e.DisplayedSpaceWidth = e.TabMarkWidth = 8;
    e.TextAreaWidth[avMain] = 800;
    e.WordWrap = -1;
  }
};

void BM_BackgroundWrappedCount100MiB(benchmark::State& state) {
  TWrappingIndexer indexer;
  TKVEditorText& e = indexer.Editor;
  double ours = 0, reference = 0, start = 0;
  int32_t syncLines = 0, ourLines = 0;
  for (auto _ : state) {
    reference += Seconds([&] { e.BuildParagraphs(false); });
    syncLines = e.ViewLineCount[avMain];
    e.LineBreakCount = 0;
    e.ViewLineCount[avMain] = 0;
    ours += Seconds([&] {
      start += Seconds([&] { e.StartParagraphThread(); });
      e.CompleteParagraphs();
    });
    ourLines = e.ViewLineCount[avMain];
  }
  state.counters["start_ms"] = start * 1000 / static_cast<double>(state.iterations());
  state.counters["synchronous_ms"] = reference * 1000;
  state.counters["ours_ms"] = ours * 1000;
  state.counters["ratio_ours_over_synchronous"] = ours / reference;
  state.counters["lines"] = ourLines;
  state.counters["lines_equal"] = ourLines == syncLines;
  state.SetBytesProcessed(int64_t(state.iterations()) * Buffer().Size);
}
BENCHMARK(BM_BackgroundWrappedCount100MiB)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vtq
