// The paint hooks: the order one PaintLines calls them in, the two passes of
// a shaped line, the pause of the counting thread, and the shaped layouts'
// pictures (a right-to-left line with its numbers on the right).
#include <sstream>

#include "editor/text/paragraph_thread.h"
#include "painting_fixture.h"

namespace vtq::test {
namespace {

// Logs every hook it sees, then does what the base does.
class TLoggingEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  std::vector<std::string> Log;
  int PausedWhilePainting = -1;  // the thread's pause count seen inside the paint, -1: no thread

  void Add(const std::string& S) { Log.push_back(S); }
  // Formats a call for comparison as text: "Run" with 0, 0 and 2 becomes "Run(0,0,2)", and a bool
  // shows as 0 or 1.
  static std::string Call(const char* Name, std::initializer_list<int64_t> Args) {
    std::ostringstream s;
    s << Name << "(";
    bool first = true;
    for (int64_t a : Args) {
      s << (first ? "" : ",") << a;
      first = false;
    }
    s << ")";
    return s.str();
  }
  void PaintPrepare(int32_t F, int32_t L, TAlternateView AV) override {
    Add(Call("Prepare", {F, L, AV}));
    TKVEditorText::PaintPrepare(F, L, AV);
  }
  void PaintLinesBegin(int32_t L) override {
    Add(Call("LinesBegin", {L}));
    TKVEditorText::PaintLinesBegin(L);
  }
  void PaintLineBegin(int32_t F) override {
    Add(Call("LineBegin", {F}));
    // Read inside the paint, because the pause is over again once PaintLines returns.
    if (ParagraphThread) PausedWhilePainting = ParagraphThread->PauseCount;
    TKVEditorText::PaintLineBegin(F);
  }
  bool PaintLineDecoration(int32_t L) override {
    Add(Call("Decoration", {L}));
    return TKVEditorText::PaintLineDecoration(L);
  }
  void PaintBackgroundColor(int32_t L, bool After) override {
    Add(Call("Background", {L, After}));
    TKVEditorText::PaintBackgroundColor(L, After);
  }
  void PaintRunColors(int32_t L, int32_t S, int32_t& E, bool Sel, bool Search) override {
    // E is passed by reference, so it is logged before the base can change it: the log shows the
    // end that was asked for.
    Add(Call("Run", {L, S, E}));
    TKVEditorText::PaintRunColors(L, S, E, Sel, Search);
  }
  // This hook, PaintLineEnd and PaintMarginMark only log and do not call the base.
  void PaintSaveRun(bool Restore) override { Add(Call("SaveRun", {Restore})); }
  void PaintLineEnd(const TRect&) override { Add("LineEnd"); }
  bool PaintLineNumber(int32_t F) override {
    Add(Call("LineNumber", {F}));
    return TKVEditorText::PaintLineNumber(F);
  }
  bool PaintMarginMark(int32_t L) override {
    Add(Call("MarginMark", {L}));
    return false;
  }
  void PaintActiveLineColors(int32_t L) override {
    Add(Call("ActiveLineColors", {L}));
    TKVEditorText::PaintActiveLineColors(L);
  }
  void PaintGutter(int32_t L, const std::u16string& T, TPoint P, TPoint S, const TRect& R, bool Sel,
                   bool Search) override {
    Add(Call("Gutter", {L}));
    TKVEditorText::PaintGutter(L, T, P, S, R, Sel, Search);
  }
  void PaintLinesEnd() override {
    Add("LinesEnd");
    TKVEditorText::PaintLinesEnd();
  }
};

class PaintHooksTest : public PaintingTest {
 protected:
  TLoggingEditor* MakeLogging(const std::u16string& Text) {
    auto* e = MakePainted<TLoggingEditor>(Text, kUtf8);
    // Creating and showing the editor may already paint; the log starts empty for the test.
    e->Log.clear();
    return e;
  }
  void Shaped(TKVEditorTextLayout Layout) {
    ed_->SetTextLayout(Layout, false,
                       std::make_unique<std::vector<std::u16string>>(
                           std::vector<std::u16string>{u"DejaVu Sans", u"Noto Sans CJK SC"}));
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(ed_->ShapedLayout(avMain));
  }
};

TEST_F(PaintHooksTest, OnePaintCallsTheHooksInTheirOrder) {
  TLoggingEditor* e = MakeLogging(u"ab\ncd\n");
  // Numbers are turned on to get the gutter hooks as well. The log is cleared afterwards, so that
  // nothing painted by this change gets into the comparison.
  e->SetNumberLines(numLines);
  e->Log.clear();
  View()->Calls.clear();
  e->PaintLines(0, 1, avMain);
  // The text pass comes first for both lines, then the gutter pass. LineBegin, LineEnd and
  // LineNumber come once per paint here, not once per line, and a call with line -1 ends the
  // active line colours. Run offsets are bytes: "cd" is 3 to 5, after "ab" and its break.
  const std::vector<std::string> expected = {
      "Prepare(0,1,0)", "LinesBegin(1)",    "LineBegin(0)",          "Decoration(0)",       "Background(0,0)",
      "Run(0,0,2)",     "Background(0,1)",  "Decoration(1)",         "Background(1,0)",     "Run(1,3,5)",
      "Background(1,1)", "LineEnd",         "LineNumber(0)",         "MarginMark(0)",       "Gutter(0)",
      "ActiveLineColors(0)", "MarginMark(1)", "Gutter(1)",           "ActiveLineColors(1)", "ActiveLineColors(-1)",
      "LinesEnd"};
  EXPECT_EQ(e->Log, expected);
}

TEST_F(PaintHooksTest, AShapedLineIsWalkedTwiceWithItsRunsSavedAndRestored) {
  TLoggingEditor* e = MakeLogging(u"ab cd");
  Shaped(tlUniscribeLTR);
  e->Log.clear();
  e->PaintLines(0, 0, avMain);
  std::vector<std::string> passes;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  for (const std::string& s : e->Log)
    if (s.rfind("SaveRun", 0) == 0 || s.rfind("Background", 0) == 0) passes.push_back(s);
  // Argument 0 of SaveRun saves and 1 restores. The background before the text is asked for once,
  // ahead of both passes, while the one after the text closes each pass.
  EXPECT_EQ(passes, (std::vector<std::string>{"Background(0,0)", "SaveRun(0)", "Background(0,1)", "SaveRun(1)",
                                               "Background(0,1)"}));
  // Both passes ask for the same runs, in text order.
  std::vector<std::string> runs;
  for (const std::string& s : e->Log)
    if (s.rfind("Run(", 0) == 0) runs.push_back(s);
  // An odd count would mean that the passes differ, and the halves could not be compared.
  ASSERT_EQ(runs.size() % 2, 0u);
  const size_t half = runs.size() / 2;
  EXPECT_EQ(std::vector<std::string>(runs.begin(), runs.begin() + half),
            std::vector<std::string>(runs.begin() + half, runs.end()));
  // The hook log alone does not show that anything was drawn; the view's record does.
  EXPECT_FALSE(View()->Of(pkShaped).empty());
}

TEST_F(PaintHooksTest, ThePaintHoldsTheCountingThreadPaused) {
  // One copy of the sentence has 53 characters, so the text gets about 151,000 lines, more than 18
  // steps of the count.
  std::u16string text;
  // Long enough for the count (steps of 8,192 lines) to be under way when the paint comes.
  while (text.size() < 8000000) text += u"one line of a text that is counted in the background\n";
  // Made without MakePainted, whose event processing would give the count time to end before the
  // paint.
  auto* e = Make<TLoggingEditor, TRecordingView>(text, kUtf8, false);
  e->PaintLines(0, 3, avMain);
  // The count runs alongside the test and may win the race. Then there was no thread to pause and
  // nothing to check, so the test is skipped instead of failing.
  if (e->PausedWhilePainting < 0) GTEST_SKIP() << "the count ended before the paint";
  EXPECT_GT(e->PausedWhilePainting, 0);
  if (e->ParagraphThread) {
    // Back at zero, each pause of the paint has been matched by a resume; a count left above zero
    // would hold the thread.
    EXPECT_EQ(e->ParagraphThread->PauseCount, 0);
  }
  e->CompleteParagraphs();
}

TEST_F(PaintHooksTest, ARightToLeftLineGrowsLeftwardsWithItsNumbersOnTheRight) {
  MakePainted(u"\u05E9\u05DC\u05D5\u05DD abc\n\u0645\u0631\u062D\u0628\u0627 12");
  ed_->SetNumberLines(numLines);
  Shaped(tlUniscribeRTL);
  // Offsets are bytes of UTF-16 text, so 2 to 6 selects the second and third letters.
  ed_->SelectOffsets(2, 6, false);
  PaintAll();
  ASSERT_GT(ed_->RightMargin, 0);
  const int32_t right = ed_->TextEdges(avMain).Right - ed_->RightMargin;
  // The runs end at the right edge of the text area, and the numbers stand right of it.
  int32_t rightmost = INT32_MIN;
  for (const TPaintCall& c : View()->Of(pkShaped))
    if (c.Box.Top == RowY(0)) rightmost = std::max(rightmost, c.Box.Right);
  EXPECT_EQ(rightmost, right);
  bool number = false;
  // Line numbers are recorded as plain text, not as shaped runs, so they are looked up separately.
  // One "1" starting at or beyond the edge is enough.
  for (const TPaintCall& t : View()->TextsAt(RowY(0))) number = number || (t.Text == u"1" && t.Box.Left >= right);
  EXPECT_TRUE(number);
  SaveGrab(*view_, "text_rtl_numbers_right.png");
}

TEST_F(PaintHooksTest, PicturesOfMarksSpacesAndPageBreaks) {
  MakePainted(u"a\tb  c\r\nde\ff\r\n\tx", kUtf8);
  ed_->SetShowSpaces(true);
  ed_->SetShowLineBreaks(lbsAlways, lbdStyle);
  ed_->SelectOffsets(1, 9, false);
  PaintAll();
  // Tabs show "»", spaces the middle dot, each break its boxes.
  size_t tabMarks = 0, dots = 0;
  for (const TPaintCall& t : View()->Of(pkText)) {
    tabMarks += t.Text == u"\u00BB";
    dots += t.Text.find(u'\u00B7') != std::u16string::npos;
  }
  EXPECT_EQ(tabMarks, 2u);
  // The two spaces stand side by side within the selection from 1 to 9, so they form one piece,
  // and pieces are counted, not dots.
  EXPECT_EQ(dots, 1u);
  EXPECT_EQ(View()->Of(pkPageBreak).size(), 2u);  // from line 1 and from line 2
  SaveGrab(*view_, "text_marks_page_break.png");
}

// Style runs that end after one character; the second one cannot be measured.
class TFailingRunsEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  // Counts the openings and closings of the style iteration, which must stay equal even when an
  // exception passes between them.
  int Begins = 0, Ends = 0;
  void ColorRunsBegin() override { ++Begins; }
  void ColorRunsEnd() override { ++Ends; }
  int32_t ColorRunsFirst(int32_t Offset, TAlternateView AV) override {
    TKVEditorText::ColorRunsFirst(Offset, AV);
    // The base's answer is dropped and the run cut to one character, so that measuring any further
    // has to ask for the next run.
    return ColorRunEnd = Offset + 1;
  }
  int32_t ColorRunsNext() override { throw Exception(u"no style here"); }
};

TEST_F(PaintHooksTest, TheStyleRunIterationOfMeasuringEndsAlsoWhenItFails) {
  auto* e = MakePainted<TFailingRunsEditor>(u"abcd", kUtf8);
  // Drops what creating and painting the editor has counted, leaving only the measurement below.
  e->Begins = e->Ends = 0;
  auto p = e->CreateCaretPos(0, avMain);
  // The caret before "d" needs the widths of "a", "b" and "c". The first run covers only "a", so
  // the next one is asked for and throws.
  p->Offset = 3;
  uint8_t direction = 0;
  EXPECT_THROW(e->CaretRectFromPosition(p.get(), avMain, direction), Exception);
  // Without this check, equal counts of zero would pass although no iteration had begun.
  EXPECT_GE(e->Begins, 1);
  EXPECT_EQ(e->Begins, e->Ends);
}

}  // namespace
}  // namespace vtq::test
