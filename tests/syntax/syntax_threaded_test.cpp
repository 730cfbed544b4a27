// Colouring in the background: the pause protocol with a parser whose pass
// blocks at chosen positions (no test depends on timing), and random edits
// while a custom scheme colours a long text.
#include <gtest/gtest.h>

#include <condition_variable>
#include <random>
#include <thread>

#include "buffer/unicode_string_data.h"
#include "syntax/cscs_parser.h"
#include "syntax/syntax_threaded.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

// Colours every character: 1 for a digit, 2 for a letter, 0 otherwise; asks
// ContinuePass before each one and may block on a latch or throw there.
class TLatchParser : public TSyntaxParserThreaded {
 public:
  std::vector<int32_t> Blocks;  // the pass holds still at each, in turn (set before the thread starts)
  int32_t ThrowAt = -1;
  std::atomic<int32_t> Passes{0};

  // The test waits until the pass has stood at N blocks.
  bool WaitArrived(int N) {
    std::unique_lock<std::mutex> Lock(gate_);
    return cv_.wait_for(Lock, std::chrono::seconds(20), [&] { return arrived_ >= N; });
  }
  // Lets the pass go on from one block.
  void Open() {
    std::lock_guard<std::mutex> Lock(gate_);
    ++opened_;
    cv_.notify_all();
  }

  ~TLatchParser() override { StopThread(); }
  int32_t GetColorCount() override { return 3; }
  TSyntaxColor* GetSyntaxColors(int32_t) override { return &color_; }
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void ApplyColors(const TSyntaxColors&) override {}

  void ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) override {
    ++Passes;
    int32_t P = From;
    while (P < To) {
      if (next_ < Blocks.size() && P == Blocks[next_]) {
        ++next_;
        std::unique_lock<std::mutex> Lock(gate_);
        ++arrived_;
        cv_.notify_all();
        cv_.wait(Lock, [&] { return opened_ >= arrived_; });
      }
      if (P == ThrowAt) throw Exception(u"pass failed");
      if (!ContinuePass(P, true)) {
        // An interrupted pass keeps what it coloured and forgets the rest.
        if (P < To) SyntaxData->InvalidateFrom(P);
        break;
      }
      if (ShiftPending.load()) {
        if (To >= ShiftPosition) To = std::max(ShiftPosition, To + ShiftDelta);
        ShiftPending.store(false);
        if (P >= To) break;
      }
      const char16_t C = Text->GetText(P, P + 2)[0];
      const int32_t Colour = C >= u'0' && C <= u'9' ? 1 : (C >= u'a' && C <= u'z') ? 2 : 0;
      if (SyntaxData->LastColor() != Colour) SyntaxData->AddSyntax(Colour, P);
      P += 2;
    }
    To = P;
  }

 private:
  TSyntaxColor color_;
  size_t next_ = 0;
  std::mutex gate_;
  std::condition_variable cv_;
  int arrived_ = 0;
  int opened_ = 0;
};

// The editor's side: a text, the view's data, the protocol and the callback.
struct TEditorSide {
  TSyntaxParserThreaded& Parser;
  std::unique_ptr<TKVEditorDataUnicodeString> Text;
  std::unique_ptr<TSyntaxData> Data;
  std::mutex Mutex;
  std::vector<std::array<int32_t, 3>> Reports;  // changed from, changed to, status
  TEvent Reported;

  TEditorSide(TSyntaxParserThreaded& P, const std::u16string& S)
      : Parser(P), Text(std::make_unique<TKVEditorDataUnicodeString>(S)), Data(P.CreateSyntaxData()) {}
  ~TEditorSide() { Parser.StopThread(); }

  // The callback runs in the colouring thread: it records and signals only.
  TSyntaxParsedEvent Callback() {
    return [this](int32_t F, int32_t T, int32_t, uint8_t Status) {
      std::lock_guard<std::mutex> Guard(Mutex);
      Reports.push_back({F, T, Status});
      Reported.SetEvent();
    };
  }
  // One request of the editor for [From, To); true when coloured.
  bool Request(int32_t From, int32_t To, bool ShortWait = true) {
    Parser.Prepare(Data.get(), Text.get());
    if (!Parser.UseThread(false, From, To, 0, Text->Size)) {
      test::ColourPass(Parser, *Data, *Text, From, To);
      return true;
    }
    if (Parser.ThreadRunning()) return Parser.RequestParsed(From, To);
    if (Data->IsRangeParsed(From, To)) return true;
    Data->BeginParse(0, Text->Size, Callback(), 0);
    Parser.StartThread(From, To, 0, Text->Size, false);
    return Parser.WaitParsed(From, To, ShortWait);
  }
  // An edit as the editor makes it: a busy pass colours the change itself.
  void Insert(int32_t At, const std::u16string& S) {
    Text->InsertString(At, S);
    if (!Parser.IsBusy()) {
      TSyntaxDataLock Guard(*Data);
      Data->TextInserted(At, int32_t(S.size() * 2));
    }
  }
  void Delete(int32_t At, int32_t Count) {
    Text->Delete(At, At + Count);
    if (!Parser.IsBusy()) {
      TSyntaxDataLock Guard(*Data);
      Data->TextDeleted(At, Count, Text->Size);
    }
  }
  // Waits until the whole text is coloured.
  void Finish() {
    for (;;) {
      if (Request(0, Text->Size, false) && !Parser.ThreadRunning() && Data->IsRangeParsed(0, Text->Size)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::vector<int32_t> Colours() const {
    std::vector<int32_t> C;
    int32_t Start = 0;
    for (int32_t P = 0; P < Text->Size; P += 2) C.push_back(Data->GetColorAt(P, Start));
    return C;
  }
};

std::vector<int32_t> FreshColours(TSyntaxParser& P, const std::u16string& S) {
  test::TColouredText T(P, S);
  std::vector<int32_t> C;
  int32_t Start = 0;
  for (int32_t Pos = 0; Pos < T.Text->Size; Pos += 2) C.push_back(T.Data->GetColorAt(Pos, Start));
  return C;
}

// Runs Change on another thread (the change waits for the colouring thread
// to pause), releasing the latch once the pause has been asked for.
void ChangeWhileBlocked(TLatchParser& P, const std::function<void()>& Change) {
  ASSERT_TRUE(P.WaitArrived(1));
  std::thread Editor(Change);
  while (!P.Thread()->PauseRequested.load()) std::this_thread::yield();
  P.Open();
  Editor.join();
}

// Opens the gate once StopThread has begun.
std::thread OpenWhenStopping(TLatchParser& P) {
  return std::thread([&P] {
    while (!P.Stopping.load()) std::this_thread::yield();
    P.Open();
  });
}

std::u16string Sample(int Chars) {
  std::u16string S;
  for (int i = 0; i < Chars; ++i) S += u"ab1 "[i % 4];
  return S;
}

TEST(ThreadedColouring, UseThreadDecidesByTheWholeText) {
  TLatchParser P;
  TEditorSide E(P, u"x");
  EXPECT_TRUE(P.UseThread(false, 0, 0, 0, 2));
  EXPECT_FALSE(P.UseThread(false, 0, 0, 0, 0));
  P.ThreadThreshold = 10;
  EXPECT_FALSE(P.UseThread(false, 0, 100, 0, 10));
  EXPECT_TRUE(P.UseThread(false, 0, 2, 0, 12));
  P.LineBased = true;
  EXPECT_FALSE(P.UseThread(false, 0, 2, 0, 12));
}

TEST(ThreadedColouring, EditAfterThePassPausesItAndTheChangeIsColoured) {
  TLatchParser P;
  TEditorSide E(P, Sample(500));
  P.Blocks = {100, 300};
  EXPECT_FALSE(E.Request(0, E.Text->Size));
  ChangeWhileBlocked(P, [&] { E.Insert(600, u"77x"); });
  ASSERT_TRUE(P.WaitArrived(2));
  EXPECT_TRUE(P.IsBusy());
  EXPECT_FALSE(E.Data->EditPending()) << "a busy pass records no edit";
  P.Open();
  E.Finish();
  EXPECT_EQ(E.Colours(), FreshColours(P, E.Text->GetAllText()));
  std::lock_guard<std::mutex> Guard(E.Mutex);
  ASSERT_FALSE(E.Reports.empty());
  EXPECT_EQ(E.Reports.back()[2], 0);
}

TEST(ThreadedColouring, EditBeforeThePassEndsPassAndThread) {
  TLatchParser P;
  TEditorSide E(P, Sample(500));
  P.Blocks = {400};
  E.Request(0, E.Text->Size);
  ChangeWhileBlocked(P, [&] { E.Insert(20, u"77x"); });
  ASSERT_TRUE(P.Thread() == nullptr || P.Thread()->Finished.load());
  EXPECT_FALSE(P.ThreadRunning());
  {
    std::lock_guard<std::mutex> Guard(E.Mutex);
    ASSERT_EQ(E.Reports.size(), 1u);
    EXPECT_EQ(E.Reports[0][2], 1);  // abandoned: the thread was terminated
  }
  EXPECT_TRUE(E.Data->EditPending());
  E.Finish();
  EXPECT_EQ(E.Colours(), FreshColours(P, E.Text->GetAllText()));
}

TEST(ThreadedColouring, WaitAndRequest) {
  TLatchParser P;
  TEditorSide E(P, Sample(500));
  P.Blocks = {20, 300};
  EXPECT_FALSE(E.Request(0, 200));  // short wait: the pass stands at 20
  EXPECT_FALSE(P.RequestParsed(0, 200));
  // The first pass ends at 200; the next one starts there.
  P.Open();
  const bool Arrived = P.WaitArrived(2);
  ASSERT_TRUE(Arrived);
  EXPECT_TRUE(P.RequestParsed(0, 200));
  EXPECT_FALSE(P.RequestParsed(0, 800));
  EXPECT_TRUE(P.ThreadRunning());
  P.Open();
  E.Finish();
  EXPECT_EQ(E.Colours(), FreshColours(P, E.Text->GetAllText()));
}

TEST(ThreadedColouring, StopBeforeAnyPassDropsPendingEdits) {
  TLatchParser P;
  TEditorSide E(P, Sample(500));
  P.ThreadThreshold = 100000;
  E.Request(0, E.Text->Size);  // in the caller's thread
  ASSERT_EQ(E.Data->ParsedTo(), 1000);
  P.ThreadThreshold = 0;
  E.Insert(300, u"x");
  P.Blocks = {100};
  E.Data->BeginParse(0, E.Text->Size, E.Callback(), 0);
  P.StartThread(0, E.Text->Size, 0, E.Text->Size, false);
  ASSERT_TRUE(P.WaitArrived(1));
  std::thread Opener = OpenWhenStopping(P);
  P.StopThread();
  Opener.join();
  EXPECT_FALSE(E.Data->EditPending());
  EXPECT_FALSE(E.Data->InPass());
  EXPECT_LE(E.Data->ParsedTo(), 300) << "nothing at or after the edit counts as coloured";
  E.Finish();
  EXPECT_EQ(E.Colours(), FreshColours(P, E.Text->GetAllText()));
}

TEST(ThreadedColouring, StopWhilePausedInsideAChange) {
  TLatchParser P;
  TEditorSide E(P, Sample(500));
  P.Blocks = {50};
  E.Request(0, E.Text->Size);
  ASSERT_TRUE(P.WaitArrived(1));
  // The change runs on its own thread and holds still inside until told.
  TEvent Inside, Done;
  std::thread Editor([&] {
    E.Text->BeginModify(600);
    Inside.SetEvent();
    Done.WaitFor();
    E.Text->EndModify(0);
  });
  while (!P.Thread()->PauseRequested.load()) std::this_thread::yield();
  P.Open();
  Inside.WaitFor();  // the colouring thread has paused
  EXPECT_TRUE(P.IsBusy());
  P.StopThread();  // must not wait for a resume
  EXPECT_FALSE(P.IsBusy());
  Done.SetEvent();
  Editor.join();
  // Inside the change on this thread, too (the change holds the thread list).
  P.Blocks.clear();
  TEditorSide F(P, Sample(500));
  F.Request(0, F.Text->Size);
  F.Text->BeginModify(900);
  P.StopThread();
  F.Text->EndModify(0);
}

TEST(ThreadedColouring, AnExceptionReachesTheCallbackOnly) {
  TLatchParser P;
  TEditorSide E(P, Sample(100));
  P.ThrowAt = 40;
  E.Request(0, E.Text->Size, false);
  P.ThreadLeft.WaitFor();
  EXPECT_FALSE(P.ThreadRunning());
  std::lock_guard<std::mutex> Guard(E.Mutex);
  ASSERT_EQ(E.Reports.size(), 1u);
  EXPECT_EQ(E.Reports[0][2], 2);
}

TEST(ThreadedColouring, PrepareWithAnotherDataStopsTheThread) {
  TLatchParser P;
  TEditorSide E(P, Sample(100));
  P.Blocks = {20};
  E.Request(0, E.Text->Size);
  ASSERT_TRUE(P.WaitArrived(1));
  auto Other = P.CreateSyntaxData();
  std::thread Opener = OpenWhenStopping(P);
  P.Prepare(Other.get(), E.Text.get());
  Opener.join();
  EXPECT_EQ(P.Thread(), nullptr);
  EXPECT_EQ(P.SyntaxData, Other.get());
}

// Random edits while the custom-scheme colourer works through a long text;
// once it has finished, its runs equal a fresh colouring of the final text.
TEST(ThreadedColouring, RandomEditsEqualAFreshColouring) {
  TCSCSParser P;
  P.LoadScheme(Utf8ToUtf16(VTQ_SOURCE_DIR "/tests/syntax/data/c_like.kvcscs"));
  const std::u16string Pieces[] = {u"int main(void) {\r\n", u"  return 42; /* http://a.org/x */\r\n",
                                   u"  char *s = \"a\\\"b\";\r\n", u"#include <stdio.h>\r\n", u"}\r\n",
                                   u"/* long\r\n comment */ x = (y);\r\n"};
  std::mt19937 Random(39);
  std::u16string Source;
  while (Source.size() < 512 * 1024) Source += Pieces[Random() % std::size(Pieces)];
  TEditorSide E(P, Source);
  P.ThreadThreshold = 0;
  const std::u16string Inserts[] = {u"\"", u"/*", u"*/", u"x", u"\r\n", u"12 ", u"(", u"}"};
  for (int Round = 0; Round < 60; ++Round) {
    E.Request(0, std::min<int32_t>(E.Text->Size, 4000), true);
    const int32_t Chars = E.Text->Size / 2;
    const int32_t At = 2 * int32_t(Random() % Chars);
    if (Random() % 3 == 0 && At + 8 < E.Text->Size) {
      E.Delete(At, 2 * int32_t(1 + Random() % 3));
    } else {
      E.Insert(At, Inserts[Random() % std::size(Inserts)]);
    }
  }
  E.Finish();
  TCSCSParser Fresh;
  Fresh.LoadScheme(Utf8ToUtf16(VTQ_SOURCE_DIR "/tests/syntax/data/c_like.kvcscs"));
  Fresh.ThreadThreshold = 1 << 30;
  EXPECT_EQ(E.Colours(), FreshColours(Fresh, E.Text->GetAllText()));
}

}  // namespace
}  // namespace vtq
