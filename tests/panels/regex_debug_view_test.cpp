#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "flavors/regex_compiler_flavored.h"
#include "panels/regex_debug_view.h"
#include "panels/test_host.h"
#include "support/qt_application.h"
#include "tests/panels/debugger_test_util.h"

namespace vtq {
namespace {

// The main window as the Debug panel talks to it: it records the stretches
// selected in the regex box and the subject, and the errors shown.
class FakeDebugHost : public IVantoTestHost {
 public:
  std::vector<std::pair<int32_t, int32_t>> Regex, Subject;
  std::u16string Error;
  int32_t ErrorStart = -1;
  void ShowMatchDetails(const TPatternGroupSaved*, const std::u16string&, int32_t, int32_t) override {}
  bool ShowNonParticipatingGroups() override { return false; }
  bool TestLineNumbers() override { return false; }
  IRegexTestResultPane* TestResultPane() override { return nullptr; }
  void SelectTestSubject(int32_t From, int32_t To) override { Subject.emplace_back(From, To); }
  void SelectRegexBox(int32_t From, int32_t To) override { Regex.emplace_back(From, To); }
  void ShowRegexError(const std::u16string& Message, const std::u16string&, int32_t Start, int32_t) override {
    Error = Message;
    ErrorStart = Start;
  }
};

// A view that keeps the single characters it drew, with their colours.
class RecordingDebugView : public TRegexDebugView {
 public:
  struct Cell {
    std::u16string Text;
    TColor Fg, Bg;
  };
  std::vector<Cell> Cells;
  void DrawText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor, TColor BackColor,
                TTextStyle Style) override {
    Cells.push_back({S, TextColor, BackColor});
    TRegexDebugView::DrawText(Origin, Size, S, TextColor, BackColor, Style);
  }
};

class RegexDebugViewTest : public test::QtApplicationTest {
 protected:
  FakeDebugHost host;
  TRegexOptionsFlavored options;
  std::unique_ptr<TKVEditorDataUnicodeString> subject;
  RecordingDebugView view;

  void SetUp() override {
    SetVantoTestHost(&host);
    view.resize(640, 320);
    view.show();
    view.setFocus();
  }
  void TearDown() override {
    view.Clear();
    SetVantoTestHost(nullptr);
  }
  bool Debug(const std::u16string& Regex, const std::u16string& Subject, bool UntilEnd, int32_t Start = 0,
             int32_t SearchStart = -1, int32_t PrevEnd = 0, bool Reject = false) {
    const TRegexFlavor flavor = RegexFlavorFromID(u"pcre");
    options.SetFlavorDefaults(flavor);
    subject = std::make_unique<TKVEditorDataUnicodeString>(Subject);
    return view.Debug(Regex, flavor, options, subject.get(), tsFile, 2 * Start,
                      2 * (SearchStart < 0 ? Start : SearchStart), 2 * PrevEnd, Reject, UntilEnd);
  }
  TRegexDebugEditor& E() { return *view.DebugEditor(); }
  void Grab(const char* Name) {
    QApplication::processEvents();
    if (const char* dir = std::getenv("VTQ_UI_GRABS")) view.grab().save(QDir(dir).filePath(Name));
  }
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(&view, Qt::Key(K), M); }
};

TEST_F(RegexDebugViewTest, OneAttemptShowsStepNumbersOnly) {
  ASSERT_TRUE(Debug(u"a+b", u"aab", false));
  EXPECT_EQ(E().AttemptDigits, 0);
  EXPECT_EQ(E().StepDigits, 1);
  EXPECT_EQ(E().TextLeft, 4 + E().CharWidth + 14);
  EXPECT_EQ(E().GutterHeader, u" ");  // "一步" is wider than one digit
  Key('+');  // nothing to fold
  EXPECT_FALSE(view.Debugger->Attempts[0].Folded);
  Grab("debug_one_attempt.png");
}

TEST_F(RegexDebugViewTest, HeaderRowAndRuler) {
  // Twelve steps in the first attempt, thirteen attempts.
  ASSERT_TRUE(Debug(u"aaaaaaaaaaaX", u"aaaaaaaaaaab", true));
  ASSERT_EQ(view.Debugger->Attempts.size(), 13u);
  // Two digits each: neither caption (two wide characters, four cells) fits.
  EXPECT_EQ(E().GutterHeader, u"     ");
  const std::u16string& r = E().Ruler;
  ASSERT_GT(r.size(), 22u);
  EXPECT_EQ(r.substr(0, 10), std::u16string(10, u'\u00B7'));
  EXPECT_EQ(r.substr(10, 2), u"10");
  EXPECT_EQ(r.substr(12, 8), std::u16string(8, u'\u00B7'));
  EXPECT_EQ(r.substr(20, 2), u"20");
  Key('+');  // the first attempt unfolds
  Grab("debug_header_row.png");
}

// A caption shows only where its column holds it in cells: drawn wider, it
// ran off the gutter's left edge or over the other caption.
TEST_F(RegexDebugViewTest, CaptionsShowWhereTheirColumnsHoldThem) {
  ASSERT_TRUE(Debug(u"aX", std::u16string(1200, u'a'), true));
  ASSERT_EQ(E().AttemptDigits, 4);
  ASSERT_EQ(E().StepDigits, 1);
  EXPECT_EQ(E().GutterHeader, u"尝试  ");
  view.Cells.clear();
  view.repaint();
  QApplication::processEvents();
  int attempts = 0, steps = 0;
  for (const auto& c : view.Cells) {  // the captions, not the attempts' lines
    const std::u16string text = c.Text.substr(std::min(c.Text.find_first_not_of(u' '), c.Text.size()));
    attempts += text == u"尝试";
    steps += text == u"一步";
  }
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(steps, 0);
}

TEST_F(RegexDebugViewTest, FoldingWithKeysAndMouse) {
  ASSERT_TRUE(Debug(u"\\bfoo", u"a foo", true));
  TPatternDebugger& D = *view.Debugger;
  for (const TDebuggerAttempt& A : D.Attempts) EXPECT_TRUE(A.Folded);
  EXPECT_EQ(D.VisibleLines, 8);
  Grab("debug_folded.png");
  // Down twice: attempt 2's header (its result line, then the next header).
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(E().Caret.Line, 4);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(E().Caret.Line, 8);
  Key('+');
  EXPECT_FALSE(D.Attempts[2].Folded);
  EXPECT_EQ(D.VisibleLines, 12);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(E().Caret.Line, 10);
  EXPECT_EQ(E().Caret.LineKind, 1);
  // Folding moves the caret from its steps to the header.
  Key('-');
  EXPECT_TRUE(D.Attempts[2].Folded);
  EXPECT_EQ(E().Caret.Line, 8);
  EXPECT_EQ(E().Caret.LineKind, dlkFoldedHeader);
  // A click in the gutter of a header line unfolds its attempt.
  QApplication::processEvents();
  const int32_t row = E().RowOfLine(4);
  ASSERT_GT(row, 0);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(E().TextLeft - 6, row * E().LineHeight + E().LineHeight / 2));
  EXPECT_FALSE(D.Attempts[1].Folded);
  EXPECT_EQ(E().Caret.Line, 4);
  Grab("debug_unfolded.png");
}

TEST_F(RegexDebugViewTest, TheCaretSelectsTokensAndTheirText) {
  ASSERT_TRUE(Debug(u"a+b", u"aab", false));
  // Line 2: "aa" of a+ and "b".
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Home);
  host.Regex.clear();
  host.Subject.clear();
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right);
  using Span = std::pair<int32_t, int32_t>;
  EXPECT_EQ(host.Regex, (std::vector<Span>{{0, 2}, {4, 6}, {4, 6}}));
  EXPECT_EQ(host.Subject, (std::vector<Span>{{0, 4}, {4, 6}, {4, 6}}));
  // The active token (the regex box's caret on "a+") is drawn in its colour.
  Grab("debug_active_token.png");
  // Past the end of a backtrack step's text the failed token is selected.
  ASSERT_TRUE(Debug(u"(a|ab)c", u"abc", false));
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
  ASSERT_EQ(E().Caret.LineKind, 2);
  ASSERT_EQ(view.Debugger->Attempts[0].Steps[2].Kind, dskBacktrack);
  Key(Qt::Key_End);  // the end of the matched text
  EXPECT_EQ(E().Caret.Column, 1);
  EXPECT_EQ(host.Regex.back(), Span(12, 14));
  EXPECT_EQ(host.Subject.back(), Span(2, 2));
  Key(Qt::Key_Left);
  EXPECT_EQ(host.Regex.back(), Span(0, 12));
  EXPECT_EQ(host.Subject.back(), Span(0, 2));
  // A click on a step line selects the token under the mouse.
  QApplication::processEvents();
  const int32_t row = E().RowOfLine(5);
  ASSERT_GT(row, 0);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(E().TextLeft + E().CharWidth + 1, row * E().LineHeight + 2));
  EXPECT_EQ(E().Caret.Line, 5);
  EXPECT_EQ(E().Caret.Column, 1);
  EXPECT_EQ(host.Regex.back(), Span(6, 10));
  EXPECT_EQ(host.Subject.back(), Span(2, 4));
}

// The caret is the view's own caret object, placed by the editor; a drag
// with the left button carries it along a step line, token by token.
TEST_F(RegexDebugViewTest, TheViewsCaretFollowsAMouseDrag) {
  ASSERT_TRUE(Debug(u"a+b", u"aab", false));
  QApplication::processEvents();
  TKVCaret* caret = view.Caret();
  ASSERT_NE(caret, nullptr);
  const int32_t row = E().RowOfLine(2);  // step 2: "aa" of a+, then "b"
  ASSERT_GT(row, 0);
  const int32_t y = row * E().LineHeight + E().LineHeight / 2;
  auto x = [&](int32_t Column) { return E().TextLeft + Column * E().CharWidth + 1; };
  host.Regex.clear();
  host.Subject.clear();
  QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x(0), y));
  EXPECT_EQ(E().Caret.Line, 2);
  EXPECT_EQ(E().Caret.Column, 0);
  EXPECT_EQ(caret->CaretRect.Left, E().TextLeft);
  EXPECT_EQ(caret->CaretRect.Top, row * E().LineHeight);
  // Moving with the button held: the caret and the selected token follow.
  QTest::mouseMove(view.viewport(), QPoint(x(2), y));
  EXPECT_EQ(E().Caret.Column, 2);
  EXPECT_EQ(caret->CaretRect.Left, E().TextLeft + 2 * E().CharWidth);
  using Span = std::pair<int32_t, int32_t>;
  ASSERT_FALSE(host.Regex.empty());
  EXPECT_EQ(host.Regex.front(), Span(0, 2));
  EXPECT_EQ(host.Regex.back(), Span(4, 6));
  EXPECT_EQ(host.Subject.back(), Span(4, 6));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x(2), y));
  // Without the button, moving leaves the caret where it is.
  QTest::mouseMove(view.viewport(), QPoint(x(0), y));
  EXPECT_EQ(E().Caret.Column, 2);
  // The keyboard moves the same caret object.
  Key(Qt::Key_Down);
  EXPECT_EQ(caret->CaretRect.Top, (row + 1) * E().LineHeight);
  Grab("debug_drag_caret.png");
}

// The settings give the view a font (the Test panel's layout): cells, gutter
// and caret are measured again in it.
TEST_F(RegexDebugViewTest, ANewFontIsMeasuredAgain) {
  ASSERT_TRUE(Debug(u"a+b", u"aab", false));
  QFont font = view.ViewFont();
  font.setPixelSize(40);
  view.NotifyFontChanging();
  view.SetViewFont(font);
  view.NotifyFontChanged();
  const QFontMetrics m(view.ViewFont());
  EXPECT_EQ(E().CharWidth, m.horizontalAdvance(QLatin1Char('m')));
  EXPECT_EQ(E().LineHeight, m.height());
  EXPECT_EQ(E().TextLeft, 4 + E().StepDigits * E().CharWidth + 14);
  QApplication::processEvents();
  ASSERT_NE(view.Caret(), nullptr);
  EXPECT_EQ(view.Caret()->CaretRect.Height(), E().LineHeight);
  Grab("debug_big_font.png");
}

TEST_F(RegexDebugViewTest, ActiveTokenAndTabGlyph) {
  ASSERT_TRUE(Debug(u"a\\tb", u"a\tb", false));
  view.ActiveRegexStart = E().ActiveRegexStart = 0;
  view.ActiveRegexEnd = E().ActiveRegexEnd = 2;
  view.Cells.clear();
  view.repaint();
  QApplication::processEvents();
  // "t" inverted: the text drawn in the background colour of its entry.
  bool tab = false, active = false;
  const auto& scheme = E().SchemeColors;
  for (const auto& c : view.Cells) {
    if (c.Text == u"t" && c.Fg == (scheme[5].second == clDefault ? view.ViewColor : scheme[5].second)) tab = true;
    if (c.Text == u"a" && c.Bg == (scheme[8].second == clDefault ? view.ViewColor : scheme[8].second)) active = true;
  }
  EXPECT_TRUE(tab);
  EXPECT_TRUE(active);
  Grab("debug_tab_glyph.png");
}

TEST_F(RegexDebugViewTest, ClosingLinesAfterTheStepLimit) {
  ASSERT_TRUE(Debug(u"(a+)+b", std::u16string(30, u'a'), false));
  EXPECT_EQ(view.Debugger->ClosingLineCount(), 3);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(E().Caret.Line, view.Debugger->LineCount - 1);
  EXPECT_GT(E().RowOfLine(view.Debugger->LineCount - 1), 0);
  Grab("debug_closing_lines.png");
}

TEST_F(RegexDebugViewTest, LongTracesScaleTheScrollRange) {
  ASSERT_TRUE(Debug(u"(?:a)*c", std::u16string(20000, u'a'), false));
  TPatternDebugger& D = *view.Debugger;
  ASSERT_GT(D.VisibleLines, 32767);
  TScrollInfo info;
  int32_t scale = 0;
  E().GetScrollInfo(true, info, scale, avMain);
  EXPECT_GT(scale, 1);
  EXPECT_LE(info.Max, 32767);
  EXPECT_GE(int64_t(info.Max + 1) * scale, D.VisibleLines - 1);
  // The bar's last position shows the last line.
  E().ScrollToLine(info.Max * scale, avMain);
  EXPECT_GT(E().RowOfLine(D.LineCount - 1), 0);
  // So does the keyboard.
  E().ScrollToLine(0, avMain);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(E().Caret.Line, D.LineCount - 1);
  EXPECT_GT(E().RowOfLine(D.LineCount - 1), 0);
}

TEST_F(RegexDebugViewTest, ACompileErrorLeavesTheViewEmpty) {
  EXPECT_FALSE(Debug(u"a(b", u"ab", false));
  EXPECT_FALSE(view.Debugger);
  EXPECT_FALSE(host.Error.empty());
  EXPECT_GE(host.ErrorStart, 0);
  Grab("debug_empty.png");
}

// A match found by a search is replayed: the attempt at its start, in the
// context of that search, finds the same match.
TEST_F(RegexDebugViewTest, ReplayOfARecordedMatch) {
  for (const std::u16string regex : {u"\\Ga", u"x*|b"}) {
    const std::u16string text = u"aab";
    const TRegexFlavor flavor = RegexFlavorFromID(u"pcre");
    options.SetFlavorDefaults(flavor);
    TRegexCompilerFlavored c(false);
    c.Flavor = flavor;
    TPatternMatcher m(c.CompileWithOptions(regex, options));
    ASSERT_TRUE(m.Pattern);
    TKVEditorDataUnicodeString data(text);
    struct Record {
      int32_t Start, End, SearchStart, PrevEnd;
      bool Reject;
    };
    std::vector<Record> found;
    PosKVEdit from = data.PosAt(0), to = data.PosAt(data.Size);
    for (bool ok = m.FindInRange(from, to, 0, data.Size, &data, false, false); ok; ok = m.FindNext())
      found.push_back({m.MatchStart.Offset, m.MatchEnd.Offset, m.SearchStart.Offset, m.PrevMatchEnd,
                       m.RejectEmptyAtPrev});
    ASSERT_GE(found.size(), 2u) << Utf16ToUtf8(regex);
    for (const Record& r : found) {
      ASSERT_TRUE(Debug(regex, text, false, r.Start / 2, r.SearchStart / 2, r.PrevEnd / 2, r.Reject));
      const TDebuggerAttempt& A = view.Debugger->Attempts.at(0);
      EXPECT_TRUE(A.Matched) << Utf16ToUtf8(regex) << " at " << r.Start;
      EXPECT_EQ(A.MatchEnd, r.End) << Utf16ToUtf8(regex) << " at " << r.Start;
    }
  }
}

}  // namespace
}  // namespace vtq
