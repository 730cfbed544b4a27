// Loading and freeing a collection of 100,000 clips (1,000 folders of 100
// dated clips) beside a baseline that only walks the same document with the
// XML reader, reading every attribute and text; the ratio shows what the
// model costs on top of reading. The folders' date ranges are maintained
// incrementally, so the model's share grows with the file, not its square.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "data/clip_files.h"
#include "platform/date_time.h"
#include "platform/streams.h"

namespace {

using namespace vtq;

const std::string& Document() {
  static const std::string doc = [] {
    TClipFile file;
    TClipItem* folderPrev = nullptr;
    for (int f = 0; f < 1000; ++f) {
      auto* folder = TClipItem::Create<TClipFolder>(folderPrev, &file, u"folder " + std::u16string(1, u'a' + f % 26));
      folderPrev = folder;
      TClipItem* prev = nullptr;
      for (int c = 0; c < 100; ++c) {
        auto* clip = TClipItem::Create<TClip>(prev, folder);
        clip->Text = u"clip text with a few words in it";
        clip->SetDate(40000 + (f * 100 + c) % 5000);
        prev = clip;
      }
    }
    TMemoryStream s;
    file.SaveToStream(s, false, false);
    return s.DataString();
  }();
  return doc;
}

double LoadAndFree() {
  const auto t0 = std::chrono::steady_clock::now();
  TMemoryStream s;
  s.Write(Document().data(), static_cast<int64_t>(Document().size()));
  s.SetPosition(0);
  {
    TClipFile file;
    file.LoadFromStream(s, true, false);
    benchmark::DoNotOptimize(file.Newest);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double WalkOnly() {
  const auto t0 = std::chrono::steady_clock::now();
  TMemoryStream s;
  s.Write(Document().data(), static_cast<int64_t>(Document().size()));
  s.SetPosition(0);
  TKVXMLReader r(s, true, true);
  r.ReadHeader();
  int depth = 0;
  size_t total = 0;
  do {
    if (r.NextElement()) {
      while (r.NextAttribute()) total += r.Value.size();
      if (r.Name == u"text") {
        total += r.ReadElementText().size();
      } else if (r.HasContent) {
        ++depth;
      }
    } else {
      --depth;
    }
  } while (depth > 0);
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ClipCollection_LoadAndFree(benchmark::State& state) {
  Document();
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    ours += LoadAndFree();
    baseline += WalkOnly();
  }
  state.counters["ratio_vs_reader_walk"] = ours / baseline;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_ClipCollection_LoadAndFree)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ClipCollection_ReaderWalk(benchmark::State& state) {
  Document();
  for (auto _ : state) WalkOnly();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_ClipCollection_ReaderWalk)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
