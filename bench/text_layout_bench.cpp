// The text editor's indexes on big texts: counting the paragraphs of a UTF-8
// text beside a plain memchr newline scan of the same bytes, and laying out
// paragraphs at the window width and at a column count beside QTextLayout
// wrapping the same paragraphs at the same width; each reports the ratio.
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QTextLayout>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bench/gui_application.h"
#include "buffer/block_store.h"
#include "editor/text/edit_text.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// Paragraphs of 0 to ~600 characters of words and blanks, about Bytes long.
std::u16string Paragraphs(size_t Bytes) {
  const std::u16string words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet,", u"consectetur", u"adipiscing",
                                  u"elit;", u"\tsed", u"do", u"eiusmod", u"tempor"};
  std::u16string s;
  uint32_t seed = 12345;
  while (s.size() < Bytes) {
    seed = seed * 1103515245u + 12345u;
    const int count = static_cast<int>((seed >> 16) % 90);
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      if (i) s += u' ';
      s += words[(seed >> 16) % std::size(words)];
    }
    s += u'\n';
  }
  return s;
}

double Seconds(const std::function<void()>& F) {
  const auto t0 = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// An editor object without a view that reads the buffer without listening.
struct TIndexer {
  TKVEditorText Editor{nullptr};
  explicit TIndexer(TKVEditorData* Data) { Editor.Data = Data; }
  ~TIndexer() { Editor.Data = nullptr; }
};

void BM_CountParagraphsUtf8(benchmark::State& state) {
  const std::u16string text = Paragraphs(size_t{32} << 20);
  auto data = TKVEditorDataBuffered::CreateFromString(text, 1);
  const std::string bytes = Utf16ToUtf8(text);  // the bytes the buffer holds
  const double memchrSeconds = Seconds([&] {
    int64_t n = 0;
    for (const char* p = bytes.data(); (p = static_cast<const char*>(
                                             std::memchr(p, '\n', bytes.data() + bytes.size() - p))) != nullptr;
         ++p)
      ++n;
    benchmark::DoNotOptimize(n);
  });
  TIndexer indexer(data.get());
  double ours = 0;
  for (auto _ : state) ours += Seconds([&] { indexer.Editor.BuildParagraphs(false); });
  state.counters["memchr_ms"] = memchrSeconds * 1000;
  state.counters["ratio_vs_memchr"] = memchrSeconds * static_cast<double>(state.iterations()) / ours;
  state.counters["paragraphs"] = indexer.Editor.LineBreakCount - 1;
  state.SetBytesProcessed(int64_t(state.iterations()) * data->Size);
}
BENCHMARK(BM_CountParagraphsUtf8)->Iterations(3)->Unit(benchmark::kMillisecond);

// The font of the reference layout: fixed pitch, 13 pixels.
QFont ReferenceFont() {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(13);
  return font;
}

// QTextLayout wrapping every paragraph at Columns cells of Font (a tab
// reaches the next multiple of TabColumns cells, as in the editor).
int64_t WrapWithQt(const std::u16string& Text, const QFont& Font, int Columns, int TabColumns) {
  const qreal cell = QFontMetricsF(Font).horizontalAdvance(QLatin1Char('m'));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(cell * TabColumns);
  // A hair over Columns cells, so that a sum of fractional advances still fits Columns of them.
  const qreal width = cell * Columns + 0.01;
  int64_t lines = 0;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find(u'\n', start);
    if (end == std::u16string::npos) end = Text.size();
    QTextLayout layout(QString(reinterpret_cast<const QChar*>(Text.data() + start), static_cast<int>(end - start)),
                       Font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++lines;
    }
    layout.endLayout();
    start = end + 1;
  }
  return lines;
}

// Both sides wrap the same paragraphs in the reference font at 100 of its
// cells with tabs of 8 cells: the editor in the cell its view measures for the
// font (the advance of "m" in whole pixels), QTextLayout in the font's own
// advances. The counts still differ by the break rules: QTextLayout lets the
// blank after the last word of a line hang beyond the width and fills all 100
// cells, the editor keeps that blank on the line and leaves the last cell
// free, and it also counts the empty line after the text's last line break.
// (Without the tabs the two give 25,257 and 24,892 lines, exactly what the two
// rules give when applied line by line to the same paragraphs.)
void WrapBenchmark(benchmark::State& state, int32_t WordWrap) {
  EnsureGuiApplication();
  const std::u16string text = Paragraphs(size_t{2} << 20);
  auto data = TKVEditorDataBuffered::CreateFromString(text, 6);
  TIndexer indexer(data.get());
  TKVEditorText& e = indexer.Editor;
  const QFont font = ReferenceFont();
  constexpr int kColumns = 100, kTab = 8;
  const int cell = QFontMetrics(font).horizontalAdvance(QLatin1Char('m'));
  e.Monospaced = true;
  e.CharWidth = e.SpaceWidth = e.DisplayedSpaceWidth = e.TabMarkWidth = cell;
  e.TabSize = kTab;
  e.TextAreaWidth[avMain] = kColumns * cell;
  e.WordWrap = WordWrap;
  int64_t qtLines = 0;
  const double qtSeconds = Seconds([&] { qtLines = WrapWithQt(text, font, kColumns, kTab); });
  double ours = 0;
  for (auto _ : state) ours += Seconds([&] { e.BuildParagraphs(false); });
  state.counters["qtextlayout_ms"] = qtSeconds * 1000;
  state.counters["ratio_vs_qtextlayout"] = qtSeconds * static_cast<double>(state.iterations()) / ours;
  state.counters["lines"] = e.ViewLineCount[avMain] - 1;
  state.counters["qt_lines"] = static_cast<double>(qtLines);
  state.SetBytesProcessed(int64_t(state.iterations()) * data->Size);
}

void BM_WrapAtWindowWidth(benchmark::State& state) { WrapBenchmark(state, -1); }
void BM_WrapAtColumns(benchmark::State& state) { WrapBenchmark(state, 100); }
BENCHMARK(BM_WrapAtWindowWidth)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapAtColumns)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vtq
