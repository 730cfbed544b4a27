// The syntax-coloured text editor: syntax data per view, restarts, colours
// and styles on screen, bracket highlights, the mouse over coloured text,
// word stepping by SpellCheck, background passes held and released, and
// parsers that fail on either thread.
#include <QElapsedTimer>
#include <atomic>

#include "editor/text/edit_text_syntax.h"
#include "painting_fixture.h"
#include "walk_probe.h"
#include "platform/threads.h"
#include "syntax/syntax_clipboard.h"
#include "syntax/syntax_threaded.h"
#include "tests/support/fake_editor_clipboard.h"

namespace vtq::test {
namespace {

// Checks that an editor paints, measures, steps and copies text by the runs a parser gives it. One
// stub parser colours inline and another in its own thread; both turn characters into colour
// indexes by the same rule and always colour the whole text. A test normally attaches a parser,
// paints or asks for the syntax data so that runs exist, then reads the paint calls the view
// recorded or the counters the parser kept. The fixture owns the parsers and detaches them from
// the editor before it goes down.
constexpr TColor kWordColor = 0x000000C0;   // red text
constexpr TColor kDigitColor = 0x00C00000;  // blue text
constexpr TColor kBracketBack = 0x0000E0E0;  // yellow background

// 1 letters and apostrophes (bold, cursor 5, spell-checked), 2 digits (or 1
// with DigitsInWords), 3 brackets, 0 the rest.
int32_t KindOf(char16_t C, bool DigitsInWords) {
  if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'\'' || C == 0x2019) return 1;
  if (C >= u'0' && C <= u'9') return DigitsInWords ? 1 : 2;
  if (C == u'(' || C == u')' || C == u'[' || C == u']') return 3;
  return 0;
}

void MakeColors(std::vector<std::unique_ptr<TSyntaxColor>>& Colors) {
  // The list is appended to, so it must come in empty for the indexes to match KindOf. Entry 0
  // keeps its defaults, and entry 3 sets a background only, which leaves bracket text in the
  // default text colour.
  for (int i = 0; i < 4; ++i) Colors.push_back(std::make_unique<TSyntaxColor>());
  Colors[1]->FGColor = kWordColor;
  Colors[1]->Style = fsBold;
  Colors[1]->Cursor = 5;
  Colors[1]->SpellCheck = true;
  Colors[2]->FGColor = kDigitColor;
  Colors[2]->SpellCheck = true;
  Colors[3]->BGColor = kBracketBack;
}

// Colours the whole bound text.
void ColourAll(TSyntaxData& Data, TKVEditorData& Text, bool DigitsInWords = false) {
  PosKVEdit p = Text.PosAt(0);
  while (p.Offset < Text.Size) {
    // The offset is taken before NextChar moves the position past the character, so a run starts
    // at its first character. "ab 12" gives colour 1 at 0, colour 0 at 2 and colour 2 at 3.
    const int32_t start = p.Offset;
    const int32_t k = KindOf(Text.NextChar(p), DigitsInWords);
    // The test for offset 0 comes first, so LastColor is not asked before this pass has added a
    // run.
    if (start == 0 || k != Data.LastColor()) Data.AddSyntax(k, start);
  }
  // The loop adds nothing for an empty text; this leaves one plain run at 0 instead of no run.
  if (Text.Size == 0) Data.AddSyntax(0, 0);
}

class TWordParser : public TSyntaxParser {
 public:
  TWordParser() { MakeColors(Colors); }
  std::vector<std::unique_ptr<TSyntaxColor>> Colors;
  bool Fail = false, DigitsInWords = false;
  int Resets = 0, Passes = 0;
  std::vector<int32_t> Clicks, Hints;

  int32_t GetColorCount() override { return 4; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override { return Colors[static_cast<size_t>(Index)].get(); }
  std::u16string GetSyntaxColorNames(int32_t) override { return u""; }
  void ApplyColors(const TSyntaxColors&) override {}
  // The requested range is ignored: From and To are widened to the whole text, matching what
  // ColourAll covers. With Fail set, the throw comes before either is changed or a run is added.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) override {
    ++Passes;
    if (Fail) throw Exception(u"colouring failed");
    From = ATextStart;
    To = ATextEnd;
    ColourAll(*SyntaxData, *Text, DigitsInWords);
  }
  // Counts restarts into the parser's own counter. The data holds that counter by reference, so it
  // must not be reset after the parser is gone.
  class TCountingData : public TSyntaxData {
   public:
    explicit TCountingData(int& AResets) : Resets(AResets) {}
    int& Resets;
    void Reset(int32_t Value) override {
      ++Resets;
      TSyntaxData::Reset(Value);
    }
  };
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override { return std::make_unique<TCountingData>(Resets); }
  bool ClickAt(TKVLinearEditor*, int32_t Offset) override {
    Clicks.push_back(Offset);
    return true;
  }
  bool HintAt(TKVLinearEditor*, int32_t Offset) override {
    Hints.push_back(Offset);
    return true;
  }
};

// Colours in its thread; a pass can be held until the test releases it, or fail.
class THeldParser : public TSyntaxParserThreaded {
 public:
  THeldParser() {
    MakeColors(Colors);
    // A threshold of zero sends even the texts of a few characters used here to the thread.
    ThreadThreshold = 0;
  }
  ~THeldParser() override {
    // A held pass is let go first so that it can finish, then the thread is stopped. This has to
    // happen in this destructor: a pass still running uses the events, flags and colours of this
    // class, which no longer exist when the base destructor runs.
    Go.SetEvent();
    StopThread();
  }
  std::vector<std::unique_ptr<TSyntaxColor>> Colors;
  // Atomic because the test sets them on the main thread while the parser's thread reads them.
  std::atomic<bool> Hold{false}, Fail{false};
  TEvent Arrived, Go;

  int32_t GetColorCount() override { return 4; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override { return Colors[static_cast<size_t>(Index)].get(); }
  std::u16string GetSyntaxColorNames(int32_t) override { return u""; }
  void ApplyColors(const TSyntaxColors&) override {}
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) override {
    // Arrived tells the test that the pass is really under way. The wait for Go is cut into short
    // slices so that ContinuePass is asked in between; when it refuses, the pass ends without runs
    // and with From and To untouched.
    if (Hold.load()) {
      Arrived.SetEvent();
      while (!Go.WaitFor(5))
        if (!ContinuePass(From, false)) return;
    }
    // Checked after the hold, so a test can first see the editor waiting and then let the same
    // pass fail.
    if (Fail.load()) throw Exception(u"colouring failed");
    From = ATextStart;
    To = ATextEnd;
    ColourAll(*SyntaxData, *Text);
  }
};

class SyntaxEditorTest : public PaintingTest {
 protected:
  TWordParser parser_;
  std::unique_ptr<THeldParser> held_ = std::make_unique<THeldParser>();
  TKVEditorSyntax* E = nullptr;

  TKVEditorSyntax* MakeSyntax(const std::u16string& Text, TSyntaxParser* Parser) {
    E = MakePainted<TKVEditorSyntax>(Text, kUtf8);
    E->SetSyntaxParser(Parser);
    return E;
  }
  void TearDown() override {
    // The parsers are members of this class and are destroyed before those of the base fixture, so
    // an editor must not keep pointing at them. Tests in which the editor has already dropped its
    // parser set E to null to skip this.
    if (E) E->SetSyntaxParser(nullptr);
    E = nullptr;
    PaintingTest::TearDown();
  }
  // The text pieces of a row with their text colours.
  std::vector<std::pair<std::string, TColor>> Pieces(int32_t Line) const {
    std::vector<std::pair<std::string, TColor>> out;
    for (const TPaintCall& c : View()->TextsAt(RowY(Line))) out.push_back({U8(c.Text), c.TextColor});
    return out;
  }
  // Pumps queued calls until Done or 20 seconds passed.
  template <class F>
  bool PumpUntil(F Done) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Done is asked once more after the loop, so it must give the same answer when repeated and
    // have no side effects.
    return Done();
  }
};

const TColor kBlack = 0x000000;
const TColor kWhite = 0xFFFFFF;

TEST_F(SyntaxEditorTest, RunsArePaintedInTheirColoursAndStyles) {
  MakeSyntax(u"ab 12 (x)", &parser_);
  PaintAll();
  const auto pieces = Pieces(0);
  const std::vector<std::pair<std::string, TColor>> expected = {
      {"ab", kWordColor}, {" ", kBlack}, {"12", kDigitColor}, {" ", kBlack}, {"(", kBlack}, {"x", kWordColor}, {")", kBlack}};
  EXPECT_EQ(pieces, expected);
  const auto texts = View()->TextsAt(RowY(0));
  EXPECT_EQ(texts[0].Style & fsBold, fsBold);
  EXPECT_EQ(texts[2].Style & fsBold, 0);
  EXPECT_EQ(texts[4].BackColor, kBracketBack);
}

// Bold characters are 10 pixels wide, the others 8 (spaces 5).
class TBoldWiderView : public TRecordingView {
 public:
  TBoldWiderView() {
    QFont f(QStringLiteral("Vantorique Bold Widths Test"));
    f.setPixelSize(13);
    SetViewFont(f);
    // Styles 0 to 3 cover both values of the bold bit. Overwriting the width tables makes the
    // measurements independent of the fonts installed, and makes a walk that uses the wrong style
    // come out visibly wrong.
    for (size_t style = 0; style < 4; ++style) {
      TFontMetricsArray& w = *FontMetrics->Widths[style];
      for (uint32_t c = 1; c < 0x10000; ++c) {
        const auto ch = static_cast<char16_t>(c);
        w.Set(ch, ch == u' ' ? 5 : (style & fsBold) ? 10 : 8);
      }
    }
  }
};

TEST_F(SyntaxEditorTest, CaretsAreMeasuredInTheStylesTheRunsArePaintedIn) {
  E = Make<TKVEditorSyntax, TBoldWiderView>(u"ab 12 cd", kUtf8);
  View()->ViewColor = kWhite;
  E->SetSyntaxParser(&parser_);
  PaintAll();
  const auto texts = View()->TextsAt(RowY(0));
  // First offsets of the five runs. They lie 0, 20, 25, 41 and 46 pixels from the left edge;
  // measured in plain widths, offset 2 would come out at 16 instead of 20.
  const std::vector<int32_t> starts = {0, 2, 3, 5, 6};
  ASSERT_EQ(texts.size(), starts.size());
  EXPECT_EQ(texts[2].Box.Left, Left() + 20 + 5);  // after the bold "ab" and a space
  for (size_t i = 0; i < starts.size(); ++i) {
    auto p = E->CreateCaretPos(starts[i], avMain);
    uint8_t direction = 0;
    EXPECT_EQ(texts[i].Box.Left, E->CaretRectFromPosition(p.get(), avMain, direction).Left) << starts[i];
  }
}

// The remembered points of the walks along a long line measured in bold and
// plain runs: after edits that change the runs, a new colouring pass and a
// parser that colours otherwise, answers from them equal walks from the start.
TEST_F(SyntaxEditorTest, RememberedPointsFollowTheColouringRuns) {
  std::u16string text;
  // Gives 9000 characters in which every third group is digits, so a walk crosses many changes
  // between bold and plain widths.
  for (int i = 0; i < 3000; ++i) text += i % 3 ? u"ab " : u"12 ";
  E = Make<TKVEditorSyntax, TBoldWiderView>(text, kUtf8);
  E->SetSyntaxParser(&parser_);
  E->GetSyntaxData();
  ExpectWarmEqualsCold(*E, "coloured");
  // The second edit lies before the first, so text already edited is shifted again; the third lies
  // behind both.
  for (int32_t at : {7000, 3001, 8500}) {
    data_->InsertString(at, u"x1");  // digits next to a letter join its word
    ExpectWarmEqualsCold(*E, "edited, colouring pending");
    E->GetSyntaxData();
    ExpectWarmEqualsCold(*E, "coloured again");
  }
  parser_.DigitsInWords = true;
  // The parser's rule changed without an edit, so the old runs have to be discarded explicitly
  // before new ones are asked for.
  E->ResetSyntax(true, -1);
  E->GetSyntaxData();
  ExpectWarmEqualsCold(*E, "digits in words");
  // No reset follows: the runs keep their offsets, but letters shrink from 10 pixels to 8, so
  // points remembered in the bold widths must not be used.
  parser_.Colors[1]->Style = 0;  // the scheme turns words plain
  ExpectWarmEqualsCold(*E, "plain words");
}

TEST_F(SyntaxEditorTest, ReplacingTheWholeTextOrFillingAnEmptyOneRestartsColouring) {
  MakeSyntax(u"", &parser_);
  EXPECT_EQ(E->SyntaxDataOf(avMain), nullptr);
  data_->InsertString(0, u"ab 12");
  ASSERT_NE(E->SyntaxDataOf(avMain), nullptr);
  EXPECT_FALSE(E->SyntaxDataOf(avMain)->EditPending());  // not shifted: started afresh
  PaintAll();
  EXPECT_EQ(Pieces(0).front().second, kWordColor);
  const int resets = parser_.Resets;
  data_->InsertString(2, u"c");
  EXPECT_EQ(parser_.Resets, resets);  // shifted, not restarted
  PaintAll();
  data_->ReplaceString(0, data_->Size, u"99 x");
  EXPECT_EQ(parser_.Resets, resets + 1);
  PaintAll();
  EXPECT_EQ(Pieces(0).front(), (std::pair<std::string, TColor>{"99", kDigitColor}));
}

TEST_F(SyntaxEditorTest, DroppingTheParserFreesTheDataAndRestylesShapedLinesPlain) {
  MakeSyntax(u"ab 12", &parser_);
  E->SetTextLayout(tlUniscribeLTR, false,
                   std::make_unique<std::vector<std::u16string>>(std::vector<std::u16string>{u"DejaVu Sans"}));
  ASSERT_TRUE(E->ShapedLayout(avMain));
  PaintAll();
  // The line stays held while the parser is dropped, so the check below sees the same object
  // restyled in place. It has to be given back with ReleaseLine.
  TUniscribeLine* line = E->UniscribeCaches[avMain]->Lines(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Runs[0].Style & fsBold, fsBold);
  E->SetSyntaxParser(nullptr);
  EXPECT_EQ(E->SyntaxDataOf(avMain), nullptr);
  EXPECT_EQ(line->Runs[0].Style & fsBold, 0);
  E->UniscribeCaches[avMain]->ReleaseLine(line);
}

TEST_F(SyntaxEditorTest, ViewsShareTheDataUnlessTheParserIsLineBased) {
  for (bool lineBased : {false, true}) {
    parser_.LineBased = lineBased;
    MakeSyntax(u"ab 12", &parser_);
    AttachAlternate();
    E->RestartSyntax(false, -1);
    ASSERT_NE(E->SyntaxDataOf(avAlternate), nullptr);
    EXPECT_EQ(E->SyntaxDataOf(avAlternate) == E->SyntaxDataOf(avMain), !lineBased) << lineBased;
    E->SetSyntaxParser(nullptr);
    DetachAlternate();
  }
}

TEST_F(SyntaxEditorTest, ClicksGoToTheParserDoubleAlwaysSingleWhenItAsks) {
  MakeSyntax(u"abc def", &parser_);
  // Characters are 8 pixels wide here, so 42 pixels falls 2 pixels into offset 5.
  const int32_t x = Left() + 8 * 5 + 2, y = RowY(0) + 2;  // on "e"
  E->MouseDown(0, 0, x, y);
  EXPECT_TRUE(parser_.Clicks.empty());
  EXPECT_TRUE(E->MouseDown(0, kMouseDoubleClick, x, y));
  ASSERT_EQ(parser_.Clicks.size(), 1u);
  EXPECT_EQ(parser_.Clicks[0], 5);
  parser_.WantsSingleClick = true;
  EXPECT_TRUE(E->MouseDown(0, 0, x, y));
  EXPECT_EQ(parser_.Clicks.size(), 2u);
}

TEST_F(SyntaxEditorTest, TheCursorOverARunIsItsColoursCursorAndTheParserHearsOfIt) {
  MakeSyntax(u"ab 12", &parser_);
  EXPECT_EQ(E->GetCursorAt(Left() + 4, RowY(0) + 2, avMain), 0);  // nothing coloured yet
  PaintAll();
  EXPECT_EQ(E->GetCursorAt(Left() + 4, RowY(0) + 2, avMain), 5);
  EXPECT_EQ(parser_.Hints, std::vector<int32_t>{0});
  EXPECT_EQ(E->GetCursorAt(Left() + 16 + 8, RowY(0) + 2, avMain), 0);  // on a digit
  EXPECT_EQ(E->GetCursorAt(Left() + 4, RowY(5), avMain), 0);          // below the text
}

TEST_F(SyntaxEditorTest, ABracketHighlightHidesWhileTheSelectionTouchesIt) {
  MakeSyntax(u"(ab) x", &parser_);
  const TColor bracketBack = View()->BracketBackColors[0];
  E->BracketStart[avMain] = 0;
  E->BracketEnd[avMain] = 1;
  E->PartnerStart[avMain] = 3;
  E->PartnerEnd[avMain] = 4;
  PaintAll();
  EXPECT_EQ(View()->BackAt(Left() + 2, RowY(0) + 2), bracketBack);
  EXPECT_EQ(View()->BackAt(Left() + 3 * 8 + 2, RowY(0) + 2), bracketBack);
  SaveGrab(*view_, "text_syntax_brackets.png");
  // The selection shares only end points with the brackets: the first covers 0 to 1 and its
  // partner 3 to 4. Touching is enough to hide the highlight.
  E->SelectOffsets(1, 3, false);  // touches both brackets' ends
  PaintAll();
  EXPECT_NE(View()->BackAt(Left() + 2, RowY(0) + 2), bracketBack);
}

TEST_F(SyntaxEditorTest, SelectedTextKeepsItsSyntaxColourWhenTheSelectionColoursAreDefault) {
  MakeSyntax(u"ab 12", &parser_);
  View()->SelectionTextColor = clDefault;
  E->SelectOffsets(0, 5, false);
  PaintAll();
  const auto pieces = Pieces(0);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().second, kWordColor);
  EXPECT_EQ(View()->TextsAt(RowY(0)).front().BackColor, View()->SelectionBackColor);
}

TEST_F(SyntaxEditorTest, AParserThatThrowsSwitchesColouringOff) {
  parser_.Fail = true;
  MakeSyntax(u"ab 12\ncd", &parser_);
  PaintAll();
  EXPECT_EQ(E->SyntaxParser, nullptr);
  EXPECT_EQ(E->SyntaxDataOf(avMain), nullptr);
  for (const auto& p : Pieces(0)) EXPECT_EQ(p.second, kBlack);
  PaintAll();
  EXPECT_EQ(RowText(1), "cd");
  E = nullptr;
}

TEST_F(SyntaxEditorTest, StepWordGivesWordsOfSpellCheckedRunsOnly) {
  parser_.DigitsInWords = true;
  MakeSyntax(u"it's (x) 12 a2b don\u2019t zz9 ", &parser_);
  PaintAll();  // the syntax data has runs
  auto steps = [&] {
    std::vector<std::pair<std::string, bool>> words;
    int32_t pos = 0, end = 0;
    while (true) {
      bool skipped = false;
      E->StepWord(pos, end, skipped);
      if (pos < 0) break;
      words.push_back({U8(data_->GetText(pos, end)), skipped});
      pos = end;
    }
    return words;
  };
  // Words holding a digit are passed over; the apostrophes stay inside words.
  EXPECT_EQ(steps(), (std::vector<std::pair<std::string, bool>>{{"it's", false}, {"x", true}, {"don\u2019t", true}}));
  // Digits are coloured as words in this test, so no run uses colour 2, whose SpellCheck is still
  // on, and nothing is left to step to.
  parser_.Colors[1]->SpellCheck = false;
  EXPECT_TRUE(steps().empty());
}

TEST_F(SyntaxEditorTest, AHeldBackgroundPassPaintsPlainThenRepaintsOnceColoured) {
  THeldParser& held = *held_;
  // Set before the parser is attached, so that the first pass cannot slip through unheld.
  held.Hold = true;
  MakeSyntax(u"ab 12\ncd", &held);
  PaintAll();  // waits briefly, then plain
  ASSERT_TRUE(held.Arrived.WaitFor(20000));
  EXPECT_TRUE(E->ColoringPending);
  for (const auto& p : Pieces(0)) EXPECT_EQ(p.second, kBlack);
  View()->Calls.clear();
  held.Go.SetEvent();
  ASSERT_TRUE(PumpUntil([&] { return !E->ColoringPending && !View()->Calls.empty(); }));
  // The repaint is of the whole view: the next paint event draws it coloured.
  View()->Calls.clear();
  view_->viewport()->repaint();
  ASSERT_FALSE(Pieces(0).empty());
  EXPECT_EQ(Pieces(0).front(), (std::pair<std::string, TColor>{"ab", kWordColor}));
}

TEST_F(SyntaxEditorTest, AFailedBackgroundPassSwitchesColouringOffOnTheMainThread) {
  THeldParser& held = *held_;
  held.Hold = true;
  held.Fail = true;
  MakeSyntax(u"ab 12", &held);
  PaintAll();
  ASSERT_TRUE(held.Arrived.WaitFor(20000));
  held.Go.SetEvent();
  // The throw happens in the parser's thread, but the parser is dropped through a call queued to
  // the main thread, so events must be pumped before it shows.
  ASSERT_TRUE(PumpUntil([&] { return E->SyntaxParser == nullptr; }));
  EXPECT_EQ(E->SyntaxDataOf(avMain), nullptr);
  View()->Calls.clear();
  view_->viewport()->repaint();
  ASSERT_FALSE(Pieces(0).empty());
  for (const auto& p : Pieces(0)) EXPECT_EQ(p.second, kBlack);
  E = nullptr;
}

// A clipboard that also takes coloured copies.
class TColorClipboard : public TFakeEditorClipboard, public IKVSyntaxClipboard {
 public:
  int ColoredWrites = 0;
  TSyntaxArray Runs;
  size_t ColorCount = 0;
  TSyntaxClipFont Font;
  void WriteSyntaxEditorData(std::unique_ptr<TKVEditorData> AData, std::vector<std::unique_ptr<TSyntaxColor>> Colors,
                             TSyntaxArray ARuns, const TSyntaxClipFont& AFont, bool Append, TEditorClipKind AKind,
                             uint8_t ALineBreaks, int32_t AColumnWidth, const TTextFoldingParas& AFolding) override {
    ++ColoredWrites;
    Runs = std::move(ARuns);
    ColorCount = Colors.size();
    Font = AFont;
    // Passing the text on to the plain write keeps AllText, Kind and LineBreaks valid for coloured
    // copies too.
    WriteEditorData(std::move(AData), Append, AKind, ALineBreaks, AColumnWidth, AFolding);
  }
};

TEST_F(SyntaxEditorTest, ColouredCopyHandsRunsOrFallsBackToThePlainCopy) {
  TColorClipboard clip;
  TEditorClipboardScope scope(&clip);
  MakeSyntax(u"ab 12\ncd", &parser_);
  E->LineBreakStyle = lbLF;
  E->SelectOffsets(1, 5, false);
  E->CopyToClipboard(false);
  EXPECT_EQ(clip.ColoredWrites, 1);
  EXPECT_EQ(U8(clip.AllText()), "b 12");
  // Runs are counted from the copy's start: those at 0, 2 and 3 in the text become 0, 1 and 2 for
  // a copy from offset 1, the first being clipped.
  ASSERT_EQ(clip.Runs.size(), 3u);  // letters, blank, digits from the copy's start
  EXPECT_EQ(clip.Runs[0].Start, 0);
  EXPECT_EQ(clip.Runs[1].Start, 1);
  EXPECT_EQ(clip.Runs[2].Start, 2);
  EXPECT_EQ(clip.Runs[2].ColorIndex, 2);
  EXPECT_EQ(clip.ColorCount, 4u);
  EXPECT_EQ(clip.LineBreaks, lbCRLF);  // one line
  EXPECT_EQ(clip.Kind, eckStream);
  EXPECT_FALSE(clip.Font.Name.empty());

  // The caret's paragraph without a selection: whole lines with its break's style.
  E->SelectOffsets(1, 1, false);
  E->SetCaretOffset(1);
  E->CopyToClipboard(false);
  EXPECT_EQ(clip.ColoredWrites, 2);
  EXPECT_EQ(U8(clip.AllText()), "ab 12\n");
  EXPECT_EQ(clip.Kind, eckWholeLines);
  EXPECT_EQ(clip.LineBreaks, lbLF);

  // Rectangles and copies without editCopyRTF go plain.
  E->Monospaced = true;
  E->SelectOffsets(0, 7, true);
  E->CopyToClipboard(false);
  EXPECT_EQ(clip.ColoredWrites, 2);
  EXPECT_EQ(clip.Kind, eckRectangle);
  E->Options -= TKVEditorOptions{editCopyRTF};
  E->SelectOffsets(0, 2, false);
  E->CopyToClipboard(false);
  EXPECT_EQ(clip.ColoredWrites, 2);
  EXPECT_EQ(U8(clip.AllText()), "ab");
}

TEST_F(SyntaxEditorTest, ColouredCopyAboveTheLimitGoesPlain) {
  TColorClipboard clip;
  TEditorClipboardScope scope(&clip);
  MakeSyntax(std::u16string(1048577, u'a'), &parser_);
  E->SelectOffsets(0, 1048577, false);
  E->CopyToClipboard(false);
  EXPECT_EQ(clip.ColoredWrites, 0);
  EXPECT_EQ(clip.Writes, 1);
  // One character fewer, 1048576, is still copied with colours, so the limit itself is included.
  E->SelectOffsets(1, 1048577, false);
  E->CopyToClipboard(false);
  EXPECT_EQ(clip.ColoredWrites, 1);
}

}  // namespace
}  // namespace vtq::test
