// A whole screen of the file editor control painted again (PaintLines over
// every shown line, offscreen), beside a plain painter that draws the same
// screen's lines with one fillRect and one drawText each into an image of
// the same size, the view's font. The reference neither expands tabs nor
// shows marks: it is the floor of what drawing that much text costs. Cases:
// the end of one 10 MB line wrapped at the window, an ordinary file of lines
// of about 80 characters without wrap, proportional and fixed-pitch layouts,
// spaces shown and half the screen selected. Prints the milliseconds of the
// main thread's CPU time per paint, the reference's, and their ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/gui_application.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"

namespace vtq {
namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Length bytes of words, spaces and a few tabs; with LineLength > 0 a line
// break after about that many characters.
std::string Words(size_t Length, size_t LineLength) {
  const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit;",
                               "\tsed", "do", "eiusmod", "tempor", "gr\xC3\xBC\xC3\x9F", "\xE4\xB8\xAD"};
  std::string s;
  uint32_t seed = 7;
  size_t column = 0;
  while (s.size() < Length) {
    seed = seed * 1103515245u + 12345u;
    const std::string w = words[(seed >> 16) % std::size(words)];
    s += w;
    column += w.size() + 1;
    if (LineLength > 0 && column >= LineLength) {
      s += '\n';
      column = 0;
    } else {
      s += ' ';
    }
  }
  s.resize(Length);
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  return s;
}

void KeyPress(QWidget* W, int K, Qt::KeyboardModifiers Mods) {
  QKeyEvent press(QEvent::KeyPress, K, Mods), release(QEvent::KeyRelease, K, Mods);
  QApplication::sendEvent(W, &press);
  QApplication::sendEvent(W, &release);
}

struct TPaintCase {
  bool LongLine = true;
  int32_t WordWrap = -1;
  TKVEditorTextLayout Layout = tlLTR;
  bool ShowSpaces = false;
  bool Selected = false;
};

void FullScreenPaint(benchmark::State& state, TPaintCase C) {
  EnsureGuiApplication();
  const std::string path = QDir::tempPath().toStdString() + "/vtq_bench_paint.txt";
  std::ofstream(path, std::ios::binary) << (C.LongLine ? Words(size_t{10} << 20, 0) : Words(size_t{4} << 20, 80));
  TKVFileEditorControl c;
  c.resize(900, 600);
  c.show();
  c.SetWordWrap(C.WordWrap);
  auto* e = dynamic_cast<TKVEditorText*>(c.Editor);
  auto* v = e ? dynamic_cast<TKVEditorBaseView*>(e->Views[avMain]) : nullptr;
  if (!e || !v) {
    state.SkipWithError("no text editor");
    return;
  }
  c.LoadFromFile(std::u16string(path.begin(), path.end()));
  e->CompleteParagraphs();
  QApplication::processEvents();
  // A layout change lays the text out again: its end waited for too.
  if (C.Layout != tlLTR) e->SetTextLayout(C.Layout, false, nullptr);
  e->SetShowSpaces(C.ShowSpaces);
  QApplication::processEvents();
  e->CompleteParagraphs();
  QApplication::processEvents();
  KeyPress(&c, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  const int32_t top = e->TopLine[avMain], last = e->LastVisibleLine(avMain);
  if (C.Selected) {
    const auto& lines = e->ViewLines(avMain);
    e->SelectOffsets(lines[top].offset + 3, lines[(top + last) / 2].offset + 5, false);
    QApplication::processEvents();
  }
  // The reference: the same lines' texts, one row each.
  std::vector<QString> rows;
  for (int32_t l = top; l <= last; ++l) {
    int32_t s = 0, t = 0;
    e->LineBounds(l, avMain, s, t);
    rows.push_back(QString::fromStdU16String(e->Data->GetText(s, t)));
  }
  QImage image(v->viewport()->size(), QImage::Format_RGB32);
  const QFont font = v->ViewFont();
  const int32_t pitch = e->LineHeight + e->ExtraLineSpacing;
  double ours = 0, ref = 0;
  int64_t n = 0;
  const int copies = v->BufferCopies();
  for (auto _ : state) {
    double t0 = ThreadCpuMs();
    e->PaintLines(top, last, avMain);
    double t1 = ThreadCpuMs();
    {
      QPainter p(&image);
      p.setFont(font);
      const int ascent = QFontMetrics(font, &image).ascent();
      int y = 0;
      for (const QString& r : rows) {
        p.fillRect(0, y, image.width(), pitch, Qt::white);
        p.setPen(Qt::black);
        p.drawText(QPoint(2, y + ascent), r);
        y += pitch;
      }
    }
    const double t2 = ThreadCpuMs();
    ours += t1 - t0;
    ref += t2 - t1;
    ++n;
  }
  if (v->BufferCopies() - copies < n) state.SkipWithError("a paint drew nothing");
  state.counters["paint_ms"] = ours / static_cast<double>(n);
  state.counters["plain_ms"] = ref / static_cast<double>(n);
  state.counters["ratio"] = ours / std::max(ref, 1e-9);
  state.counters["lines"] = static_cast<double>(rows.size());
  c.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  std::remove(path.c_str());
}

void BM_PaintLongLineWrapped(benchmark::State& s) { FullScreenPaint(s, {}); }
void BM_PaintLongLineWrappedMono(benchmark::State& s) { FullScreenPaint(s, {true, -1, tlLTRMono}); }
void BM_PaintLongLineWrappedMarks(benchmark::State& s) { FullScreenPaint(s, {true, -1, tlLTR, true, true}); }
void BM_PaintFile(benchmark::State& s) { FullScreenPaint(s, {false, 0}); }
void BM_PaintFileMono(benchmark::State& s) { FullScreenPaint(s, {false, 0, tlLTRMono}); }
void BM_PaintFileMonoMarks(benchmark::State& s) { FullScreenPaint(s, {false, 0, tlLTRMono, true, true}); }

BENCHMARK(BM_PaintLongLineWrapped)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLongLineWrappedMono)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLongLineWrappedMarks)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFile)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFileMono)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFileMonoMarks)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vtq
