// Keystrokes on one line of 10 MB and on a file of 100 MiB in lines of about
// 80 characters, wrap off and at the window: the file editor control driven by
// key events (offscreen), each key timed with the events it leaves (painting
// included), beside the same key on a line of 1,000 characters in the same
// control, once the event loop has done what the load left to it; then a
// line break and a character typed in the middle of the text, and the break
// taken out again with Backspace; last Ctrl+End again while the text is laid
// out anew for a narrower window; the line's keys also in the shaped
// layouts, left-to-right and right-to-left. Prints each key's milliseconds of the main
// thread's CPU time, the reference's, the key's wall time, and the frame
// budget of 16 ms.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <sys/resource.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/gui_application.h"
#include "buffer/block_store.h"
#include "buffer/bulk_decoding.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "editor/text/edit_text.h"

namespace vtq {
namespace {

// A line of Length bytes of words, spaces and a few tabs (UTF-8, no break).
std::string LongLine(size_t Length) {
  const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit;",
                               "\tsed", "do", "eiusmod", "tempor", "gr\xC3\xBC\xC3\x9F", "\xE4\xB8\xAD"};
  std::string s;
  uint32_t seed = 99;
  while (s.size() < Length) {
    seed = seed * 1103515245u + 12345u;
    s += words[(seed >> 16) % std::size(words)];
    s += ' ';
  }
  s.resize(Length);
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();  // whole characters
  return s;
}

// The main thread's CPU time in milliseconds (other work on a busy machine
// does not count; a wait for another thread would not either, so the wall
// time is printed beside it).
double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct TKeyTime {
  double Cpu = 0, Wall = 0;
  long Faults = 0;      // page faults of the process meanwhile (first touches of memory)
  long Switches = 0;    // times the main thread gave up the processor (a wait)
};

TKeyTime Milliseconds(const std::function<void()>& F) {
  rusage r0{}, t0usage{};
  getrusage(RUSAGE_SELF, &r0);
  getrusage(RUSAGE_THREAD, &t0usage);
  const double c0 = ThreadCpuMilliseconds();
  const auto t0 = std::chrono::steady_clock::now();
  F();
  QApplication::processEvents();  // the repaint the key asked for
  TKeyTime t{ThreadCpuMilliseconds() - c0,
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()};
  rusage r1{}, t1usage{};
  getrusage(RUSAGE_SELF, &r1);
  getrusage(RUSAGE_THREAD, &t1usage);
  t.Faults = (r1.ru_minflt - r0.ru_minflt) + (r1.ru_majflt - r0.ru_majflt);
  t.Switches = t1usage.ru_nvcsw - t0usage.ru_nvcsw;
  return t;
}

// A key pressed and released, as the keyboard sends it.
void Key(QWidget* W, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = {}) {
  QKeyEvent press(QEvent::KeyPress, K, Mods, Text), release(QEvent::KeyRelease, K, Mods, Text);
  QApplication::sendEvent(W, &press);
  QApplication::sendEvent(W, &release);
}

// Runs the event loop until it has nothing left to do, the background count
// and layout finished before each pass (at most 100 passes).
void Settle(TKVFileEditorControl& C) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (int pass = 0; pass < 100; ++pass) {
    if (auto* e = dynamic_cast<TKVEditorText*>(C.Editor)) e->CompleteParagraphs();
    if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents)) break;
  }
}

struct TKeyTimes {
  TKeyTime Settled, CtrlEnd, CtrlEndAgain, TypeAtEnd, BackspaceAtEnd, TypeAtStart, Undo, EnterAtMiddle, TypeAtMiddle,
      JoinAtMiddle, CtrlEndInRelayout;
  bool Undone = false, Split = false, Joined = false, InRelayout = false;
};

TKeyTimes TimeKeys(const std::string& Path, int32_t WordWrap, int32_t Middle, TKVEditorTextLayout Layout) {
  TKVFileEditorControl c;
  TUndoBase undo;
  c.SetUndo(&undo);
  c.resize(900, 600);
  c.show();
  c.SetTextLayout(Layout);
  c.SetWordWrap(WordWrap);
  c.LoadFromFile(std::u16string(Path.begin(), Path.end()));
  if (auto* e = dynamic_cast<TKVEditorText*>(c.Editor)) e->CompleteParagraphs();
  QApplication::processEvents();
  QWidget* keys = &c;
  TKeyTimes t;
  // What the load left to later passes of the event loop is done before the
  // first key, as an application has done it by the time a key comes: the
  // scroll bars follow the new line count one pass later, and a bar that
  // appears narrows the window, so a wrapped text is laid out again (and the
  // bar's first paint starts Qt's fill threads). Timed apart, as the load's.
  t.Settled = Milliseconds([&] { Settle(c); });
  t.CtrlEnd = Milliseconds([&] { Key(keys, Qt::Key_End, Qt::ControlModifier); });
  // The same key once the line's points are remembered: what it costs
  // besides the first walk along the line (the move, scroll and paint).
  Key(keys, Qt::Key_Home, Qt::ControlModifier);
  QApplication::processEvents();
  t.CtrlEndAgain = Milliseconds([&] { Key(keys, Qt::Key_End, Qt::ControlModifier); });
  t.TypeAtEnd = Milliseconds([&] { Key(keys, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
  t.BackspaceAtEnd = Milliseconds([&] { Key(keys, Qt::Key_Backspace); });
  Key(keys, Qt::Key_Home, Qt::ControlModifier);
  QApplication::processEvents();
  t.TypeAtStart = Milliseconds([&] { Key(keys, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y")); });
  const int32_t before = undo.UndoCount();
  t.Undo = Milliseconds([&] { Key(keys, Qt::Key_Z, Qt::ControlModifier); });
  t.Undone = undo.UndoCount() < before;
  // A line break, then a character, in the middle of the text.
  if (auto* e = dynamic_cast<TKVEditorText*>(c.Editor)) {
    const int32_t lines = e->GetParagraphCount();
    e->SetCaretOffset(Middle);
    QApplication::processEvents();
    t.EnterAtMiddle = Milliseconds([&] { Key(keys, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
    t.TypeAtMiddle = Milliseconds([&] { Key(keys, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
    t.Split = e->GetParagraphCount() == lines + 1;
    // The character taken back, then, once the background layout has laid
    // out every line, Backspace at the new line's start joins the halves again.
    Key(keys, Qt::Key_Backspace);
    e->CompleteParagraphs();
    QApplication::processEvents();
    t.JoinAtMiddle = Milliseconds([&] { Key(keys, Qt::Key_Backspace); });
    t.Joined = e->GetParagraphCount() == lines;
    // Last, Ctrl+End while a wrapped text is laid out again in the
    // background: the window made narrower by 20 pixels at the text's start.
    Key(keys, Qt::Key_Home, Qt::ControlModifier);
    Settle(c);
    c.resize(c.width() - 20, c.height());
    t.InRelayout = e->RelayoutRunning();
    t.CtrlEndInRelayout = Milliseconds([&] { Key(keys, Qt::Key_End, Qt::ControlModifier); });
  }
  c.SetUndo(nullptr);
  c.close();
  return t;
}

// Length bytes of lines of about 80 characters (LF ends).
std::string ManyLines(size_t Length) {
  std::string s = LongLine(Length);
  size_t column = 0;
  for (char& c : s) {
    if (c == ' ' && column >= 72) {
      c = '\n';
      column = 0;
    } else {
      ++column;
    }
  }
  return s;
}

void LongLineKeys(benchmark::State& state, int32_t WordWrap, bool ManyLinesFile = false,
                  TKVEditorTextLayout Layout = tlLTR) {
  EnsureGuiApplication();
  const std::string dir = QDir::tempPath().toStdString();
  const std::string big = dir + "/vtq_bench_long_line.txt", small = dir + "/vtq_bench_short_line.txt";
  // The place of the line break: before the first space after the text's middle.
  auto middle = [](const std::string& Text) { return static_cast<int32_t>(Text.find(' ', Text.size() / 2)); };
  int32_t bigMiddle, smallMiddle;
  {
    const std::string text = ManyLinesFile ? ManyLines(size_t{100} << 20) : LongLine(size_t{10} << 20);
    std::ofstream(big, std::ios::binary) << text;
    bigMiddle = middle(text);
  }
  {
    const std::string text = LongLine(1000);
    std::ofstream(small, std::ios::binary) << text;
    smallMiddle = middle(text);
  }
  TKeyTimes ours, ref;
  for (auto _ : state) {
    ours = TimeKeys(big, WordWrap, bigMiddle, Layout);
    ref = TimeKeys(small, WordWrap, smallMiddle, Layout);
  }
  // What the controls left for later goes before the application does.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  if (!ours.Undone || !ref.Undone) state.SkipWithError("Ctrl+Z undid nothing");
  if (!ours.Split || !ref.Split) state.SkipWithError("Enter did not break the line");
  if (!ours.Joined || !ref.Joined) state.SkipWithError("Backspace did not join the lines");
  std::remove(big.c_str());
  std::remove(small.c_str());
  auto put = [&](const char* Name, TKeyTime Ours, TKeyTime Ref) {
    state.counters[std::string(Name) + "_ms"] = Ours.Cpu;
    state.counters[std::string(Name) + "_1k_ms"] = Ref.Cpu;
    state.counters[std::string(Name) + "_wall_ms"] = Ours.Wall;
  };
  put("settled", ours.Settled, ref.Settled);
  put("ctrl_end", ours.CtrlEnd, ref.CtrlEnd);
  // Where the wall time of the first Ctrl+End exceeds its CPU time: page
  // faults, and the main thread's waits.
  state.counters["ctrl_end_faults"] = static_cast<double>(ours.CtrlEnd.Faults);
  state.counters["ctrl_end_waits"] = static_cast<double>(ours.CtrlEnd.Switches);
  state.counters["ctrl_end_again_faults"] = static_cast<double>(ours.CtrlEndAgain.Faults);
  state.counters["ctrl_end_again_waits"] = static_cast<double>(ours.CtrlEndAgain.Switches);
  put("ctrl_end_again", ours.CtrlEndAgain, ref.CtrlEndAgain);
  put("type_end", ours.TypeAtEnd, ref.TypeAtEnd);
  put("backspace_end", ours.BackspaceAtEnd, ref.BackspaceAtEnd);
  put("type_start", ours.TypeAtStart, ref.TypeAtStart);
  put("undo", ours.Undo, ref.Undo);
  put("enter_middle", ours.EnterAtMiddle, ref.EnterAtMiddle);
  put("type_middle", ours.TypeAtMiddle, ref.TypeAtMiddle);
  put("join_middle", ours.JoinAtMiddle, ref.JoinAtMiddle);
  put("ctrl_end_in_relayout", ours.CtrlEndInRelayout, ref.CtrlEndInRelayout);
  state.counters["ctrl_end_in_relayout_waits"] = static_cast<double>(ours.CtrlEndInRelayout.Switches);
  // 1 when the layout was still running as the key came (wrap only).
  state.counters["ctrl_end_in_relayout_running"] = ours.InRelayout ? 1 : 0;
  state.counters["budget_ms"] = 16;
}

void BM_LongLineKeysNoWrap(benchmark::State& state) { LongLineKeys(state, 0); }
void BM_LongLineKeysWindowWrap(benchmark::State& state) { LongLineKeys(state, -1); }
void BM_BigFileKeysNoWrap(benchmark::State& state) { LongLineKeys(state, 0, true); }
// The same keys in the shaped layouts (the runs of a line shaped and set in
// visual order), left-to-right and right-to-left.
void BM_LongLineKeysShapedNoWrap(benchmark::State& state) { LongLineKeys(state, 0, false, tlUniscribeLTR); }
void BM_LongLineKeysShapedRtlNoWrap(benchmark::State& state) { LongLineKeys(state, 0, false, tlUniscribeRTL); }
void BM_LongLineKeysShapedWindowWrap(benchmark::State& state) { LongLineKeys(state, -1, false, tlUniscribeLTR); }
void BM_BigFileKeysWindowWrap(benchmark::State& state) { LongLineKeys(state, -1, true); }
// Layout changes on the file of 100 MiB with the caret at its end: load to the
// first paint (wrap at the window), wrap off and on again, a window half as
// wide (most lines wrap) and the first width again, each timed with the paint it asks for; then the wall time
// until the background layout has laid out every line, and whether the caret
// was on screen after each change and is on its right line at the end. The
// reference is the same on the 1,000-character line; beside the load, the
// wall time until the rest of the file was read in the background, and the
// same load reading the whole file before it returns.
struct TRelayoutTimes {
  TKeyTime Load, CtrlEnd, WrapOff, WrapOn, Narrower, Wider;
  double LayoutDoneWall = 0, WholeReadWall = 0;
  bool CaretShown = true, CaretRight = true;
};

TRelayoutTimes TimeRelayouts(const std::string& Path) {
  TKVFileEditorControl c;
  c.resize(900, 600);
  c.show();
  c.SetWordWrap(-1);
  QApplication::processEvents();
  TRelayoutTimes t;
  t.Load = Milliseconds([&] { c.LoadFromFile(std::u16string(Path.begin(), Path.end())); });
  auto* e = dynamic_cast<TKVEditorText*>(c.Editor);
  if (!e) return t;
  // The rest of the file read in the background (if it is).
  const auto r0 = std::chrono::steady_clock::now();
  e->Data->AwaitWholeData();
  t.WholeReadWall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count();
  e->CompleteParagraphs();
  QApplication::processEvents();
  QWidget* keys = &c;
  auto shown = [&] { t.CaretShown = t.CaretShown && e->IsCaretVisible(avMain); };
  t.CtrlEnd = Milliseconds([&] { Key(keys, Qt::Key_End, Qt::ControlModifier); });
  shown();
  // Without wrap the view does not follow a caret beyond its right edge.
  t.WrapOff = Milliseconds([&] { c.SetWordWrap(0); });
  t.WrapOn = Milliseconds([&] { c.SetWordWrap(-1); });
  shown();
  t.Narrower = Milliseconds([&] { c.resize(450, 600); });
  shown();
  t.Wider = Milliseconds([&] { c.resize(900, 600); });
  shown();
  const auto t0 = std::chrono::steady_clock::now();
  e->CompleteParagraphs();
  QApplication::processEvents();
  t.LayoutDoneWall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  shown();
  // The caret's line, as the finished index gives it.
  auto* caret = dynamic_cast<TTextCaretPos*>(e->GetCaret());
  t.CaretRight = caret && caret->Offset == e->TextSize() && caret->Line == e->FindLine(caret->Offset, avMain);
  c.close();
  return t;
}

void BM_BigFileRelayout(benchmark::State& state) {
  EnsureGuiApplication();
  const std::string dir = QDir::tempPath().toStdString();
  const std::string big = dir + "/vtq_bench_big_relayout.txt", small = dir + "/vtq_bench_small_relayout.txt";
  std::ofstream(big, std::ios::binary) << ManyLines(size_t{100} << 20);
  std::ofstream(small, std::ios::binary) << LongLine(1000);
  TRelayoutTimes ours, ref, whole;
  for (auto _ : state) {
    ours = TimeRelayouts(big);
    ref = TimeRelayouts(small);
    // The same load reading the whole file before it returns.
    const int32_t from = TKVEditorDataBuffered::BackgroundReadFrom;
    TKVEditorDataBuffered::BackgroundReadFrom = INT32_MAX;
    whole = TimeRelayouts(big);
    TKVEditorDataBuffered::BackgroundReadFrom = from;
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  std::remove(big.c_str());
  std::remove(small.c_str());
  if (!ours.CaretShown || !ref.CaretShown) state.SkipWithError("the caret left the screen");
  if (!ours.CaretRight || !ref.CaretRight) state.SkipWithError("the caret is not on its line");
  auto put = [&](const char* Name, TKeyTime Ours, TKeyTime Ref) {
    state.counters[std::string(Name) + "_ms"] = Ours.Cpu;
    state.counters[std::string(Name) + "_1k_ms"] = Ref.Cpu;
    state.counters[std::string(Name) + "_wall_ms"] = Ours.Wall;
  };
  put("load", ours.Load, ref.Load);
  state.counters["load_read_at_once_ms"] = whole.Load.Cpu;
  state.counters["load_read_at_once_wall_ms"] = whole.Load.Wall;
  state.counters["rest_read_wall_ms"] = ours.WholeReadWall;
  put("ctrl_end", ours.CtrlEnd, ref.CtrlEnd);
  put("wrap_off", ours.WrapOff, ref.WrapOff);
  put("wrap_on", ours.WrapOn, ref.WrapOn);
  put("narrower", ours.Narrower, ref.Narrower);
  put("wider", ours.Wider, ref.Wider);
  state.counters["layout_done_wall_ms"] = ours.LayoutDoneWall;
  state.counters["budget_ms"] = 100;
  state.counters["load_budget_ms"] = 500;
}

// The first walk along the 10 MB line (no wrap, nothing remembered yet): the
// column and x of its end, as Ctrl+End asks for them, beside the reference, a
// decode of the same bytes to UTF-16 (the buffers' block decoder). Prints the
// milliseconds of both (thread CPU time) and their ratio. The line as it is
// (UTF-8), with its other letters made ASCII (a single-byte code page), and
// with its wide letter made one beyond the BMP (a surrogate pair).
enum TWalkLine { wlAsIs, wlAscii, wlPairs };
void LongLineFirstWalk(benchmark::State& state, TWalkLine Kind) {
  EnsureGuiApplication();
  std::string text = LongLine(size_t{10} << 20);
  if (Kind == wlAscii)  // read in the single-byte code page a file of ASCII gets
    for (char& ch : text)
      if (static_cast<unsigned char>(ch) >= 0x80) ch = 'a';
  if (Kind == wlPairs) {
    std::string pairs;
    pairs.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 3, "\xE4\xB8\xAD") == 0) {
        pairs += "\xF0\x9F\x98\x80";
        i += 2;
      } else {
        pairs += text[i];
      }
    }
    text.swap(pairs);
  }
  const std::string path = QDir::tempPath().toStdString() + "/vtq_bench_first_walk.txt";
  std::ofstream(path, std::ios::binary) << text;
  TKVFileEditorControl c;
  c.resize(900, 600);
  c.show();
  c.SetWordWrap(0);
  c.LoadFromFile(std::u16string(path.begin(), path.end()));
  std::remove(path.c_str());
  auto* e = dynamic_cast<TKVEditorText*>(c.Editor);
  if (!e) {
    state.SkipWithError("no text editor");
    return;
  }
  e->CompleteParagraphs();
  QApplication::processEvents();
  const int32_t end = e->TextSize();
  std::vector<char16_t> units(text.size());
  std::vector<uint8_t> steps(text.size());
  double ours = 0, reference = 0;
  int64_t walks = 0, column = 0, decoded = 0;
  for (auto _ : state) {
    e->WalkAnchors.Clear();
    const double t0 = ThreadCpuMilliseconds();
    column = e->ColumnOfOffset(end, 0, false, avMain);
    const double t1 = ThreadCpuMilliseconds();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    decoded = 0;
    for (size_t o = 0; o < text.size(); o += 65536) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(65536, text.size() - o));
      decoded += bulk::DecodeValidUtf8(bytes + o, bulk::ValidUtf8Prefix(bytes + o, static_cast<size_t>(n)),
                                       units.data(), steps.data());
    }
    const double t2 = ThreadCpuMilliseconds();
    benchmark::DoNotOptimize(units.data());
    ours += t1 - t0;
    reference += t2 - t1;
    ++walks;
  }
  c.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  if (column < decoded / 2) state.SkipWithError("the walk did not reach the line's end");
  state.counters["walk_ms"] = ours / static_cast<double>(walks);
  state.counters["decode_ms"] = reference / static_cast<double>(walks);
  state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

void BM_LongLineFirstWalk(benchmark::State& state) { LongLineFirstWalk(state, wlAsIs); }
void BM_AsciiLineFirstWalk(benchmark::State& state) { LongLineFirstWalk(state, wlAscii); }
void BM_PairsLineFirstWalk(benchmark::State& state) { LongLineFirstWalk(state, wlPairs); }
BENCHMARK(BM_LongLineFirstWalk)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiLineFirstWalk)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairsLineFirstWalk)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineKeysNoWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineKeysWindowWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineKeysShapedNoWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineKeysShapedRtlNoWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineKeysShapedWindowWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFileKeysNoWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFileKeysWindowWrap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFileRelayout)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vtq
