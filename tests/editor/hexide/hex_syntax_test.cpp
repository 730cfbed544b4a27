// The syntax-coloured hex editor: syntax data per view, edits, background
// passes, colours on both columns, clicks and failing parsers.
#include <QDir>
#include <thread>

#include "editor/hexide/edit_hex_syntax.h"
#include "hex_editor_fixture.h"

namespace vtq::test {
namespace {

constexpr TColor kDigitColor = 0x000000C0;   // red
constexpr TColor kLetterBack = 0x0000E0E0;   // yellow

// Colours ASCII digits (1) and letters (2); everything else is plain (0).
class TByteKindParser : public TSyntaxParser {
 public:
  TByteKindParser() {
    for (int i = 0; i < 3; ++i) Colors.push_back(std::make_unique<TSyntaxColor>());
    Colors[1]->FGColor = kDigitColor;
    Colors[1]->Cursor = 7;
    Colors[2]->BGColor = kLetterBack;
    Colors[2]->Style = fsUnderline;
  }
  std::vector<std::unique_ptr<TSyntaxColor>> Colors;
  bool Fail = false;
  std::vector<int32_t> Clicks;

  int32_t GetColorCount() override { return 3; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override { return Colors[static_cast<size_t>(Index)].get(); }
  std::u16string GetSyntaxColorNames(int32_t) override { return u""; }
  void ApplyColors(const TSyntaxColors&) override {}
  static int32_t Kind(uint8_t B) {
    if (B >= '0' && B <= '9') return 1;
    if ((B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z')) return 2;
    return 0;
  }
  // Colours the whole text into the bound data.
  void ColourAll() {
    const TBytes bytes = Text->GetBytes(0, Text->Size);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int32_t k = Kind(bytes[i]);
      if (i == 0 || k != SyntaxData->LastColor()) SyntaxData->AddSyntax(k, static_cast<int32_t>(i));
    }
    if (bytes.empty()) SyntaxData->AddSyntax(0, 0);
  }
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) override {
    if (Fail) throw Exception(u"colouring failed");
    From = ATextStart;
    To = ATextEnd;
    ColourAll();
  }
  // Counts the restarts of the syntax data it makes.
  int Resets = 0;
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
};

// Colours in the background: a pass starts and reaches nothing until the test ends it.
class TBackgroundParser : public TByteKindParser {
 public:
  bool Running = false;
  bool UseThread(bool, int32_t, int32_t, int32_t, int32_t) override { return true; }
  bool ThreadRunning() override { return Running; }
  void StartThread(int32_t, int32_t, int32_t, int32_t, bool) override { Running = true; }
  void StopThread() override { Running = false; }
  bool WaitParsed(int32_t, int32_t, bool) override { return !Running; }
  bool RequestParsed(int32_t, int32_t) override { return !Running; }
  bool IsBusy() override { return Running; }
  // The pass, run on a thread of its own: colours, merges, and reports.
  void FinishPass() {
    std::thread pass([this] {
      ColourAll();
      int32_t from, to;
      SyntaxData->EndParse(0, Text->Size, from, to);
      Running = false;
      SyntaxData->OnParsed()(from, to, 0, 0);
    });
    pass.join();
  }
};

class HexSyntax : public HexEditorTest {
 protected:
  // Parsers outlive the editors (torn down first).
  TByteKindParser parser;
  TByteKindParser shared;
  TBackgroundParser background;
  TKVEditorHexSyntax* S = nullptr;
  void MakeSyntax(const std::string& Text, TSyntaxParser& Parser) {
    TearDownViews();
    undo.Clear();
    const TBytes bytes = BytesOf(Text);
    data = TKVEditorDataBuffered::CreateFromBytes(bytes, 0, static_cast<int32_t>(bytes.size()), encBytes);
    view = std::make_unique<THexTestView>();
    view->resize(100, 100);
    view->show();
    view->SetEditor(std::make_unique<TKVEditorHexSyntax>(view.get()));
    E = S = static_cast<TKVEditorHexSyntax*>(view->Editor);
    E->Undo = &undo;
    E->FontChanged();
    Resize(*view, 43, 4);
    S->SetSyntaxParser(&Parser);
    E->SetData(data.get());
    view->Calls.clear();
  }
};

TEST_F(HexSyntax, LineBasedParsersGiveEachViewItsOwnData) {
  parser.LineBased = true;
  MakeSyntax("ab12", parser);
  AttachSecondView(43, 4);
  ASSERT_NE(S->SyntaxDataOf(avMain), nullptr);
  EXPECT_NE(S->SyntaxDataOf(avAlternate), nullptr);
  EXPECT_NE(S->SyntaxDataOf(avAlternate), S->SyntaxDataOf(avMain));
  MakeSyntax("ab12", shared);
  AttachSecondView(43, 4);
  EXPECT_EQ(S->SyntaxDataOf(avAlternate), S->SyntaxDataOf(avMain));
}

TEST_F(HexSyntax, BothColumnsShowTheSyntaxColours) {
  MakeSyntax("ab12-", parser);
  S->SetCaretOffset(4);
  PaintAll(*view);
  // Digits in red on both columns; letters on yellow, underlined through the blank between them.
  EXPECT_EQ(CellText(*view, 0, 10 + 6), kDigitColor);
  EXPECT_EQ(CellText(*view, 0, 35 + 3), kDigitColor);
  EXPECT_EQ(CellBack(*view, 0, 10), kLetterBack);
  EXPECT_EQ(CellBack(*view, 0, 12), kLetterBack);
  EXPECT_EQ(CellBack(*view, 0, 35), kLetterBack);
  EXPECT_EQ(CellBack(*view, 0, 15), view->ViewColor);  // between a letter and a digit
  // The caret byte takes the bracket colours also inside a coloured run or the selection.
  S->SetCaretOffset(3);
  S->SelectOffsets(2, 4, false);
  PaintAll(*view);
  EXPECT_EQ(CellBack(*view, 0, 10 + 9), view->BracketBackColors[0]);
  EXPECT_EQ(CellBack(*view, 0, 35 + 3), view->BracketBackColors[0]);
  EXPECT_EQ(CellBack(*view, 0, 10 + 6), view->SelectionBackColor);
  const QImage image = view->viewport()->grab().toImage();
  if (const char* dir = std::getenv("VTQ_UI_GRABS")) image.save(QDir(dir).filePath("hex_syntax.png"));
}

TEST_F(HexSyntax, TypingIntoAnEmptyBufferRestartsColouring) {
  MakeSyntax("", parser);
  S->SetCaretSide(false);
  const int resets = parser.Resets;
  S->InsertTypedChar('a');
  ASSERT_NE(S->SyntaxDataOf(avMain), nullptr);
  EXPECT_EQ(parser.Resets, resets + 1);
  S->InsertTypedChar('1');  // now recorded as an edit
  EXPECT_EQ(parser.Resets, resets + 1);
  PaintAll(*view);
  EXPECT_EQ(CellText(*view, 0, 35 + 1), kDigitColor);
  EXPECT_EQ(CellBack(*view, 0, 35), kLetterBack);
}

TEST_F(HexSyntax, BackgroundPassColoursWhenItEnds) {
  TBackgroundParser& parser = background;
  MakeSyntax("ab12", parser);
  S->SetCaretOffset(4);
  PaintAll(*view);
  EXPECT_TRUE(parser.Running);
  EXPECT_TRUE(S->ColoringBusy);
  EXPECT_EQ(CellText(*view, 0, 16), view->FontColor);  // no syntax colours yet
  parser.FinishPass();
  EXPECT_TRUE(S->ColoringBusy);  // the report waits for the main thread
  QCoreApplication::processEvents();
  EXPECT_FALSE(S->ColoringBusy);
  EXPECT_FALSE(S->RepaintAfterPass);  // the views were repainted
  PaintAll(*view);
  EXPECT_EQ(CellText(*view, 0, 16), kDigitColor);
}

TEST_F(HexSyntax, AFailedBackgroundPassDropsTheParserOnTheMainThread) {
  TBackgroundParser& parser = background;
  MakeSyntax("ab12", parser);
  PaintAll(*view);
  ASSERT_TRUE(parser.Running);
  std::thread pass([&] { S->SyntaxDataOf(avMain)->OnParsed()(0, 4, 0, 2); });
  pass.join();
  EXPECT_EQ(S->GetSyntaxParser(), &parser);  // nothing changes on the colouring thread
  QCoreApplication::processEvents();
  EXPECT_EQ(S->GetSyntaxParser(), nullptr);
  EXPECT_FALSE(parser.Running);  // its thread was stopped before the data went
  EXPECT_EQ(S->SyntaxDataOf(avMain), nullptr);
  PaintAll(*view);
  EXPECT_EQ(RowCells(*view, 0).substr(10, 11), u"61 62 31 32");
}

TEST_F(HexSyntax, ClicksGoToTheParserOnDoubleClickOrWhenItWantsThem) {
  MakeSyntax("ab12", parser);
  const TPoint p = CellCentre(0, 10 + 3);
  EXPECT_FALSE(S->MouseDown(0, 0, p.X, p.Y));
  EXPECT_TRUE(parser.Clicks.empty());
  EXPECT_TRUE(S->MouseDown(0, kMouseDoubleClick, p.X, p.Y));
  EXPECT_EQ(parser.Clicks, (std::vector<int32_t>{1}));
  parser.WantsSingleClick = true;
  EXPECT_TRUE(S->MouseDown(0, 0, p.X, p.Y));
  EXPECT_EQ(parser.Clicks.size(), 2u);
  // The mouse cursor of the run under the point.
  const TPoint digit = CellCentre(0, 10 + 6);
  EXPECT_EQ(S->GetCursorAt(digit.X, digit.Y, avMain), 7);
  EXPECT_EQ(S->GetCursorAt(p.X, p.Y, avMain), 0);
}

TEST_F(HexSyntax, AFailingParserIsDroppedAndTheRowsPaintPlain) {
  parser.Fail = true;
  MakeSyntax("ab12", parser);
  PaintAll(*view);
  EXPECT_EQ(S->GetSyntaxParser(), nullptr);
  EXPECT_EQ(S->SyntaxDataOf(avMain), nullptr);
  PaintAll(*view);
  EXPECT_EQ(CellText(*view, 0, 16), view->FontColor);
  EXPECT_EQ(RowCells(*view, 0).substr(10, 11), u"61 62 31 32");
}

TEST_F(HexSyntax, ClonesKeepTheRowLayoutAndTheColours) {
  MakeSyntax("ab12", parser);
  S->SetSpacing(2, 3, 1);
  THexTestView printer;
  printer.resize(43 * 9, 100);
  auto clone = S->CloneForView(&printer);
  auto* c = dynamic_cast<TKVEditorHexSyntax*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ExtraFontHeight, 2);
  EXPECT_EQ(c->ExtraLineSpacing, 3);
  EXPECT_EQ(c->ExtraFontWidth, 1);
  EXPECT_EQ(c->GetSyntaxParser(), &parser);
  EXPECT_NE(c->SyntaxDataOf(avMain), nullptr);
  EXPECT_EQ(c->Data, data.get());
  c->Data = nullptr;
}

}  // namespace
}  // namespace vtq::test
