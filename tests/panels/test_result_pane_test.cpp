// The result pane as a Qt view: messages, results, the kept scroll position,
// the column layouts, and pictures of a highlighted subject and of listings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>

#include <chrono>
#include <thread>

#include "editor/controls/editor_control_qt.h"
#include "panels/synchronize_qt.h"
#include "panels/test_colors.h"
#include "panels/test_highlighter.h"
#include "panels/test_result_layout.h"
#include "panels/test_result_pane_qt.h"
#include "panels/test_threads.h"
#include "panels_test_util.h"
#include "pattern/split_flavors.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

using test::CompilePattern;

// A main window whose pane is the real one.
class PaneHost : public IVantoTestHost {
 public:
  // Borrowed: the fixture owns the pane and must keep it alive longer than this host.
  TRegexTestResultEditor* Pane = nullptr;
  // Registers itself as the one global host, and the destructor clears that again, so a later test
  // cannot reach a dead object. Two hosts at once would overwrite each other.
  explicit PaneHost(TRegexTestResultEditor* P) : Pane(P) { SetVantoTestHost(this); }
  ~PaneHost() override { SetVantoTestHost(nullptr); }
  void ShowMatchDetails(const TPatternGroupSaved*, const std::u16string&, int32_t, int32_t) override {}
  bool ShowNonParticipatingGroups() override { return false; }
  bool TestLineNumbers() override { return false; }
  IRegexTestResultPane* TestResultPane() override { return Pane; }
  void SelectTestSubject(int32_t, int32_t) override {}
};

// Events are processed first so that pending layout and painting reach the picture. A file is
// written only if VTQ_UI_GRABS names a directory.
void Grab(QWidget& W, const char* Name) {
  QApplication::processEvents();
  if (const char* Dir = std::getenv("VTQ_UI_GRABS")) W.grab().save(QDir(Dir).filePath(Name));
}

std::u16string NumberedLines(int N, const char16_t* Stem) {
  std::u16string S;
  for (int i = 0; i < N; ++i) S += Stem + std::u16string(1, char16_t(u'0' + i % 10)) + u"\r\n";
  return S;
}

std::unique_ptr<TKVEditorFile> FileWith(const std::u16string& Text) {
  auto F = std::make_unique<TKVEditorFile>();
  F->SetText(Text);
  return F;
}

class ResultPaneTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    InstallQtSynchronizeHook();
    Pane = std::make_unique<TRegexTestResultEditor>();
    Pane->resize(520, 220);
    // The scheme is a temporary that is gone after this statement, while tests read colours from
    // the colourer later, so the colourer must not depend on the scheme staying alive.
    Pane->ResultColourer.ApplyColors(TSyntaxColorsVantorique());
    Pane->show();
  }
  void TearDown() override {
    SetSynchronizeWakeup(nullptr);
    Pane.reset();
  }
  // Runs a test thread to its end while this thread keeps serving it: CheckSynchronize carries out
  // the calls it hands over, and a thread waiting for such a call would never finish without it.
  // The caller passes a new object and neither deletes nor touches it afterwards.
  void RunToEnd(TThreadVantoTest* T) {
    StartTestThread(T);
    while (CurrentTestThread()) {
      CheckSynchronize();
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A call queued between the loop's last check and the thread's end is still carried out here.
    CheckSynchronize();
    QApplication::processEvents();
  }
  std::unique_ptr<TRegexTestResultEditor> Pane;
};

TEST_F(ResultPaneTest, AMessageShowsWhollyInTheFailedMatchColours) {
  Pane->SetResultText(u"匹配失败", true);
  EXPECT_TRUE(Pane->HoldsText());
  EXPECT_FALSE(Pane->HasResult);
  auto* Runs = dynamic_cast<TSyntaxDataTestResult*>(Pane->IDE()->GetSyntaxData());
  ASSERT_NE(Runs, nullptr);
  // A run reaches to the next run's start, so a single run in colour 5 covers the whole message.
  ASSERT_EQ(Runs->RunCount(), 1);
  EXPECT_EQ(Runs->GetSyntax(0).ColorIndex, 5);
  EXPECT_EQ(Pane->ResultColourer.GetSyntaxColors(5)->FGColor, TColor(0xFFFFFF));
  EXPECT_EQ(Pane->ResultColourer.GetSyntaxColors(5)->BGColor, TColor(0x000040F0));
  Pane->SetResultText(u"", false);
  EXPECT_FALSE(Pane->HoldsText());
  EXPECT_EQ(Pane->IDE()->GetSyntaxParser(), nullptr);
}

// The headers belong to a result: a message or text shown after it has none.
TEST_F(ResultPaneTest, ATextShownAfterAResultHasNoColumnHeaders) {
  for (const bool asMessage : {true, false}) {
    // Set anew in each round, because the text shown in the previous round has removed the
    // headers.
    Pane->SetResultData(FileWith(u"x\t0\t1"));
    Pane->SetDetailsColumns(1, 1, 1);
    ASSERT_EQ(Pane->IDE()->ColumnHeaders.size(), 2u);
    Pane->SetResultText(u"正则表达式与测试对象不匹配", asMessage);
    EXPECT_TRUE(Pane->IDE()->ColumnHeaders.empty()) << asMessage;
    EXPECT_EQ(Pane->IDE()->ColumnHeaderMode, 0) << asMessage;
  }
}

TEST_F(ResultPaneTest, RunningAListAgainKeepsTheScrollPositionAcrossTheMessage) {
  Pane->SetResultData(FileWith(NumberedLines(300, u"line ")));
  EXPECT_TRUE(Pane->HasResult);
  Pane->IDE()->SetTopLine(avMain, 120);
  ASSERT_EQ(Pane->IDE()->GetTopLine(avMain), 120);
  Pane->SetResultText(u"聚会在测试对象的所有正则表达式匹配项的列表...", true);
  EXPECT_EQ(Pane->IDE()->GetTopLine(avMain), 0);
  Pane->SetResultData(FileWith(NumberedLines(300, u"again ")));
  EXPECT_EQ(Pane->IDE()->GetTopLine(avMain), 120);
  // Straight from one result to the next, too.
  Pane->IDE()->SetTopLine(avMain, 80);
  Pane->SetResultData(FileWith(NumberedLines(300, u"third ")));
  EXPECT_EQ(Pane->IDE()->GetTopLine(avMain), 80);
}

TEST_F(ResultPaneTest, ResultAsSubjectLeavesAnEmptyBufferInTheSameEncoding) {
  auto F = std::make_unique<TKVEditorFile>();
  // A chosen encoding lets the test see that the buffer left behind takes it over from the one
  // handed out.
  F->Reset(encUtf8);
  F->AppendString(u"abc");
  Pane->SetResultData(std::move(F));
  std::unique_ptr<TKVEditorFile> Taken = Pane->UseResultAsSubject();
  EXPECT_EQ(Taken->GetAllText(), u"abc");
  EXPECT_EQ(Pane->Data()->Encoding, encUtf8);
  EXPECT_EQ(Pane->Data()->Size, 0);
}

TEST(ResultColumns, GroupAndDetailsLayouts) {
  auto P = CompilePattern(u"(a)(?<name>b)");
  // The widths are those of the whole match, group 1 and group 2. Each stop is the previous one
  // plus the column width plus 1: 3 + 1 = 4, then 4 + 1 + 1 = 6. The last column needs no stop, so
  // its 5 does not appear.
  TResultColumns G = GroupColumns({3, 1, 5}, P->Groups);
  EXPECT_EQ(G.TabStops, (std::vector<int32_t>{4, 6}));
  EXPECT_EQ(G.Headers, (std::vector<TResultHeader>{{4, u"1", 0}, {6, u"name", 0}}));
  // A caption wider than its cells widens the column.
  G = GroupColumns({3, 0, 1}, P->Groups);
  EXPECT_EQ(G.TabStops, (std::vector<int32_t>{4, 6}));
  // The caption "long" takes 4 cells against a width of 1, so the second stop is 2 + 4 + 1 = 7.
  G = GroupColumns({1, 1, 1}, CompilePattern(u"(?<long>a)(b)")->Groups);
  EXPECT_EQ(G.TabStops, (std::vector<int32_t>{2, 7}));

  // The stops are 5 + 1 = 6, 6 + 3 + 1 = 10 and 10 + 6 + 1 = 17. The third width serves both
  // number columns, whose headers sit at the right ends: 10 + 6 = 16 and 17 + 6 = 23.
  TResultColumns D = DetailsColumns(5, 3, 6);
  EXPECT_EQ(D.TabStops, (std::vector<int32_t>{6, 10, 17}));
  EXPECT_EQ(D.Headers, (std::vector<TResultHeader>{{16, u"开始", 1}, {23, u"长度", 1}}));
}

TEST_F(ResultPaneTest, PicturesOfTheSubjectAndOfTheListings) {
  TSyntaxColorsVantorique Scheme;
  // Declared outside the block so that it outlives the editor control using it.
  TSyntaxParserVantoTest Highlighter;
  Highlighter.ApplyColors(Scheme);
  Highlighter.SetPatternOwned(CompilePattern(u"(\\d+)-(\\d+)"), nullptr, false);
  Highlighter.HighlightGroupNumber = 2;
  {
    TKVFileEditorControl Subject;
    Subject.resize(520, 120);
    Subject.File()->SetText(u"Orders 12-345, 67-89 and 1000-2 shipped\r\nReturns 5-55 and 777-7\r\n");
    Subject.SetSyntaxParser(&Highlighter);
    Subject.show();
    QElapsedTimer Clock;
    Clock.start();
    // Gives the highlighting time to finish while events are still handled; the match count below
    // depends on it.
    while (Clock.elapsed() < 300) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Subject.repaint();
    Grab(Subject, "test_subject_highlighted.png");
    auto* D = dynamic_cast<TSyntaxDataVantoTest*>(Subject.GetSyntaxData());
    ASSERT_NE(D, nullptr);
    // Three matches on the first line (12-345, 67-89, 1000-2) and two on the second (5-55, 777-7).
    EXPECT_EQ(D->MatchCount(), 5);
    // Detaches the highlighter before the control and its syntax data go away.
    Subject.SetSyntaxParser(nullptr);
  }

  PaneHost Host(Pane.get());
  TKVEditorDataUnicodeString Text(u"Orders 12-345, 67-89 and 1000-2 shipped\r\nReturns 5-55 and 777-7");
  TPatternMatcherVanto M;
  M.Pattern = CompilePattern(u"(\\d+)-(?<to>\\d+)");
  RunToEnd(new TThreadListAll(&Text, M, tsFile, lmDetails, nullptr));
  EXPECT_EQ(Pane->IDE()->ColumnHeaders.size(), 2u);
  Grab(*Pane, "test_details_listing.png");

  // M can be changed here because RunToEnd returned only once no test thread was current. The plus
  // makes the comma and space after 12-345 one separator, so no empty item adds a seventh column.
  M.Pattern = CompilePattern(u"[ ,]+");
  // SplitFlags is a bit set, so the enumerator is shifted into its bit and not assigned directly.
  M.SplitFlags = TSplitFlavorFlags(1) << sfNoLimit;
  RunToEnd(new TThreadSplit(&Text, M, tsLine, kSplitNoLimit, false, false));
  EXPECT_EQ(Pane->IDE()->ColumnHeaders.size(), 6u);  // six items on the first line
  Grab(*Pane, "test_split_listing.png");
}

}  // namespace
}  // namespace vtq
