// Itemizing and shaping 10,000 mixed lines (Latin, Arabic, CJK, marks, tabs)
// through the shaped-line cache, beside QTextLayout laying out the same lines
// with the same font; reports the time ratio.
#include <benchmark/benchmark.h>

#include <QTextLayout>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "bench/gui_application.h"
#include "buffer/unicode_string_data.h"
#include "editor/core/uniscribe_line_qt.h"

namespace vtq {
namespace {

constexpr int kLines = 10000;
constexpr int kPixelSize = 16;

// Starts has kLines + 1 entries, so line i spans Starts[i] to Starts[i + 1] and the last line
// needs no special case.
struct Corpus {
  std::u16string Text;
  std::vector<int32_t> Starts;  // byte offset of each line, and the end
};

const Corpus& MixedLines() {
  static const Corpus corpus = [] {
    const std::u16string pieces[] = {u"The quick brown fox ", u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 ",
                                     u"\u4E2D\u6587\u6587\u672C ", u"e\u0301t\u00E9 na\u0303o ", u"\tx = 42; ",
                                     u"\u05E9\u05DC\u05D5\u05DD "};
    Corpus c;
    for (int i = 0; i < kLines; ++i) {
      c.Starts.push_back(static_cast<int32_t>(c.Text.size() * 2));
      for (int k = 0; k < 4; ++k) c.Text += pieces[(i + k * 7) % 6];
      c.Text += u'\n';
    }
    c.Starts.push_back(static_cast<int32_t>(c.Text.size() * 2));
    return c;
  }();
  return corpus;
}

double Seconds(const std::function<void()>& F) {
  const auto t0 = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int64_t LayOutWithQt(const Corpus& C) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kPixelSize);
  int64_t width = 0;
  for (int i = 0; i < kLines; ++i) {
    // The byte offsets are halved to UTF-16 units, and the 1 taken off leaves out the line feed.
    const int32_t from = C.Starts[i] / 2, to = C.Starts[i + 1] / 2 - 1;
    QTextLayout layout(QString(reinterpret_cast<const QChar*>(C.Text.data() + from), to - from), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The width is far beyond these lines, so a single createLine call takes in the whole text
    // without wrapping.
    line.setLineWidth(1e6);
    layout.endLayout();
    width += static_cast<int64_t>(line.naturalTextWidth());
  }
  return width;
}

int64_t ShapeWithCache(TUniscribeLineCache& Cache, TKVEditorData& Data, const Corpus& C) {
  int64_t width = 0;
  // Without this call a pass could be served lines kept from the pass before, and would not time
  // the shaping.
  Cache.InvalidateAll();
  for (int i = 0; i < kLines; ++i) {
    // The end is in bytes: 2 less than the next start stops before the line feed, so both sides
    // handle the same characters.
    TUniscribeLine* line = Cache.ItemizeLine(i, Data, C.Starts[i], C.Starts[i + 1] - 2, nullptr, true);
    for (int32_t r = 0; r < line->Count; ++r) width += line->Runs[r].Width;
    // The run widths are summed before the line goes back to the cache.
    Cache.ReleaseLine(line);
  }
  return width;
}

void BM_ShapeMixedLines(benchmark::State& state) {
  // Qt needs its GUI application object before fonts are used.
  EnsureGuiApplication();
  const Corpus& c = MixedLines();
  TKVEditorDataUnicodeString data(c.Text);
  TUniscribeLineCache cache({u"DejaVu Sans", u"Noto Sans CJK SC"}, false, 0, kPixelSize);
  LayOutWithQt(c);  // both warm their font caches first
  ShapeWithCache(cache, data, c);
  const double qtSeconds = Seconds([&] { benchmark::DoNotOptimize(LayOutWithQt(c)); });
  double ourSeconds = 0;
  for (auto _ : state) ourSeconds += Seconds([&] { benchmark::DoNotOptimize(ShapeWithCache(cache, data, c)); });
  state.counters["qtextlayout_ms"] = qtSeconds * 1000;
  // Qt is timed once but our passes are summed, so its time is scaled by the iterations: 30 ms
  // against 45 ms for 3 passes gives 90 / 45 = 2, and above 1 we are faster.
  state.counters["ratio_vs_qtextlayout"] = (qtSeconds * static_cast<double>(state.iterations())) / ourSeconds;
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_ShapeMixedLines)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vtq
