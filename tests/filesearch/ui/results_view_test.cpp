// The results view on texts written by hand: the virtual indentation of
// fold levels, word wrap and tab stops by display, the caret brought into
// view, the gutter mark of fountain paragraphs and the click events by the
// kind of result under the caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QtTest/QTest>

#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/results_file.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "platform/utf.h"
#include "syntax/syntax_colors.h"
#include "tests/support/qt_application.h"

namespace vtq {
namespace {

// One line of a text written by hand: its pieces (text, colour, object) and
// the fold level of its start (0: no fold point).
struct TPiece {
  std::u16string Text;
  int32_t Color = rcPlain;
  TObject* Object = nullptr;
};
struct TLine {
  int32_t Level = 0;
  std::vector<TPiece> Pieces;
};

std::unique_ptr<TBrontavelData> Write(const std::vector<TLine>& Lines, TResultsDisplay Display) {
  auto doc = std::make_unique<TBrontavelData>();
  doc->Options.Display = Display;
  for (const TLine& line : Lines) {
    if (line.Level > 0) doc->AddFoldPoint(line.Level);
    for (const TPiece& p : line.Pieces) doc->Append(p.Text, p.Color, p.Object);
    doc->Append(u"\r\n", rcPlain, nullptr);
  }
  return doc;
}

class ResultsViewTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    TSyntaxColorsBrontavel scheme;
    parser.ApplyColors(scheme);
    view = std::make_unique<TBrontavelResultsView>();
    view->Parser = &parser;
    view->resize(420, 200);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override { view.reset(); }
  TBrontavelResultsEditor& E() { return *view->Editor; }
  // The x of the caret placed at the start of a line's text.
  int32_t CaretX(int32_t Offset) {
    E().SetCaretOffset(Offset);
    uint8_t direction = 0;
    return E().CaretRectFromPosition(E().GetCaret(), avMain, direction).Left;
  }
  void Grab(const char* Name) {
    QApplication::processEvents();
    view->grab().save(QDir::tempPath() + QStringLiteral("/vtq_results_view_") + QString::fromLatin1(Name) +
                      QStringLiteral(".png"));
  }

  TSyntaxParserBrontavel parser;  // outlives the view
  std::unique_ptr<TBrontavelResultsView> view;
};

TEST_F(ResultsViewTest, FoldLevelsIndentTheirParagraphsWithoutSpaces) {
  const std::vector<TLine> lines = {
      {0, {{u"3 匹配在 ", rcTotals}, {u"/tmp/one.txt", rcSourcePath}}},
      {1, {{u"first level", rcPlain}}},
      {2, {{u"second level", rcPlain}}},
      {10, {{u"under the number column", rcPlain}}},
      {0, {{u"back at the edge", rcPlain}}},
  };
  view->ShowDocument(Write(lines, TResultsDisplay::MatchContext));
  ASSERT_EQ(E().WordWrap, 0);
  const std::u16string text = view->Text();
  ASSERT_EQ(text.find(u"  "), std::u16string::npos);  // no spaces of indentation in the text
  const int32_t w = E().CharWidth;
  ASSERT_GT(w, 0);
  const int32_t edge = CaretX(0);
  int32_t offset = 0;
  for (int32_t i = 0; i < int32_t(lines.size()); ++i) {
    SCOPED_TRACE(i);
    int32_t pixels = -1;
    EXPECT_EQ(E().GetWrapIndentEx(i, avMain, pixels), lines[size_t(i)].Level);
    EXPECT_EQ(pixels, lines[size_t(i)].Level * w);
    EXPECT_EQ(E().GetParaIndent(i, offset * 2), lines[size_t(i)].Level);
    // The caret at the line's start stands after the virtual indentation.
    EXPECT_EQ(CaretX(offset * 2) - edge, lines[size_t(i)].Level * w);
    offset = int32_t(text.find(u"\r\n", size_t(offset))) + 2;
  }
  Grab("levels");

  // Wrapped, a paragraph's continuation lines take its level.
  view->resize(260, 200);
  E().SetWordWrap(-1, 0);
  const std::u16string longLine = u"a paragraph long enough to wrap twice in a narrow view of the results";
  view->ShowDocument(Write({{0, {{u"/tmp/two.txt", rcSourcePath}}}, {2, {{longLine, rcPlain}}}},
                           TResultsDisplay::MatchContext));
  ASSERT_EQ(E().WordWrap, -1);
  ASSERT_EQ(E().WordWrapIndent, 0);
  E().CompleteParagraphs();
  // Lines 1 and on, but for the empty one after the last line break.
  ASSERT_GT(E().CountLines(avMain), 4);
  for (int32_t line = 1; line < E().CountLines(avMain) - 1; ++line) {
    SCOPED_TRACE(line);
    int32_t pixels = 0;
    EXPECT_EQ(E().GetWrapIndentEx(line, avMain, pixels), 2);
    EXPECT_EQ(pixels, 2 * w);
  }
  Grab("levels_wrapped");

  // Without fold points nothing is indented.
  view->ShowDocument(Write({{0, {{u"plain", rcPlain}}}, {0, {{u"text", rcPlain}}}}, TResultsDisplay::MatchContext));
  int32_t pixels = -1;
  EXPECT_EQ(E().GetWrapIndentEx(1, avMain, pixels), 0);
  EXPECT_EQ(pixels, 0);
  EXPECT_EQ(E().GetParaIndent(1, 14), 0);
}

TEST_F(ResultsViewTest, WrapAndTabStopsFollowTheDisplay) {
  using D = TResultsDisplay;
  struct TCase {
    D Display;
    int32_t Wrap, Indent;  // before the new text
    int32_t NewWrap, NewIndent;
    uint8_t TabsFromIndent;
    TIntegerDynArray Stops;
    TScrollStyle Bars;  // before: vertical
  } const cases[] = {
      {D::MatchContextNumber, -1, 0, -1, 10, 0, {10}, ssVertical},
      {D::MatchNumber, -1, 0, -1, 10, 0, {10}, ssVertical},
      {D::MatchContextNumber, -1, 10, -1, 10, 0, {10}, ssVertical},
      {D::MatchContext, -1, 10, -1, 0, 0, {}, ssVertical},
      {D::File, -1, 10, -1, 0, 0, {}, ssVertical},
      {D::None, -1, 0, -1, 0, 0, {}, ssVertical},
      {D::AlignMatchContext, -1, 0, 0, 0, 2, {}, ssBoth},
      {D::AlignMatchContextNumber, -1, 10, 0, 0, 2, {10}, ssBoth},
      // An editor that does not wrap keeps its settings.
      {D::MatchContextNumber, 0, 0, 0, 0, 0, {10}, ssVertical},
      {D::AlignMatchContext, 0, 3, 0, 3, 2, {}, ssVertical},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(ToIdentifierUtf8(c.Display)) + " wrap " + std::to_string(c.Wrap) + "/" +
                 std::to_string(c.Indent));
    E().SetWordWrap(c.Wrap, c.Indent);
    view->SetScrollBars(ssVertical);
    view->ShowDocument(Write({{0, {{u"1", rcLineNumber}, {u"\tsome text", rcPlain}}}}, c.Display));
    EXPECT_EQ(E().WordWrap, c.NewWrap);
    EXPECT_EQ(E().WordWrapIndent, c.NewIndent);
    EXPECT_EQ(E().TabsFromIndent, c.TabsFromIndent);
    EXPECT_EQ(E().TabStops, c.Stops);
    EXPECT_EQ(view->ScrollBars(), c.Bars);
    EXPECT_EQ(E().Data, view->Document.get());
  }
  // The stop at 10 puts the text after a line number in column 10.
  E().SetWordWrap(0, 0);
  view->ShowDocument(Write({{0, {{u"1", rcLineNumber}, {u"\tx", rcPlain}}}}, TResultsDisplay::MatchNumber));
  const int32_t edge = CaretX(0);
  EXPECT_EQ(CaretX(4) - edge, 10 * E().CharWidth);
}

TEST_F(ResultsViewTest, TheCaretIsBroughtIntoTheMiddleOfTheView) {
  std::vector<TLine> lines;
  for (int i = 0; i < 300; ++i) lines.push_back({0, {{u"line " + std::u16string(1, char16_t(u'a' + i % 26)), rcPlain}}});
  view->ShowDocument(Write(lines, TResultsDisplay::MatchContext));
  E().SetTopLine(avMain, 0);
  // The caret far below the shown lines keeps its offset in the next text
  // and is scrolled into the middle of the view.
  const int32_t caretLine = 200;
  view->SetCaretLine(caretLine);
  E().SetTopLine(avMain, 0);
  ASSERT_EQ(E().GetTopLine(avMain), 0);
  lines.push_back({0, {{u"one more", rcPlain}}});
  view->ShowDocument(Write(lines, TResultsDisplay::MatchContext));
  EXPECT_EQ(view->CaretLine(), caretLine);
  const int32_t top = E().GetTopLine(avMain), rows = E().LinesPerPage[avMain];
  ASSERT_GT(rows, 2);
  EXPECT_LE(top, caretLine);
  EXPECT_GE(top + rows, caretLine);
  EXPECT_NEAR(caretLine - top, rows / 2, 1);
  // A caret already shown does not move the view.
  E().SetTopLine(avMain, caretLine - 1);
  view->ShowDocument(Write(lines, TResultsDisplay::MatchContext));
  EXPECT_EQ(E().GetTopLine(avMain), caretLine - 1);
}

TEST_F(ResultsViewTest, TheGutterMarksParagraphsThatShowFountainColours) {
  TBrontavelResults results;
  TResultsMatch plainMatch, fountainMatch, otherFountain;
  results.Fountains[2] = &fountainMatch;  // slot 3
  results.Fountains[6] = &otherFountain;  // slot 7
  // Paragraph 1 shows slot 7 and then slot 3: it is marked with 3, the
  // lowest; the path and paragraph 2 show none.
  auto doc = Write({{0, {{u"/tmp/one.txt", rcSourcePath}}},
                    {1,
                     {{u"seven", rcFountain1 + 6, &otherFountain},
                      {u" and ", rcPlain},
                      {u"three", rcFountain1 + 2, &fountainMatch}}},
                    {0, {{u"plain", rcMatch, &plainMatch}}}},
                   TResultsDisplay::MatchContext);
  doc->Results = &results;
  view->ShowDocument(std::move(doc));
  TBrontavelData& d = *view->Document;
  ASSERT_EQ(d.RunObject(2), &otherFountain);  // after the path and its line break
  E().PaintView = avMain;
  const auto icon = [&](int32_t Line) {
    E().NumberParagraph = E().FindParagraph(E().ViewLines(avMain)[size_t(Line)].offset);
    E().PaintActiveLineColors(Line);
    return E().GutterIcon;
  };
  EXPECT_EQ(icon(0), 0);
  EXPECT_EQ(E().RunCursor, 0);
  EXPECT_EQ(icon(1), 3);
  EXPECT_EQ(icon(2), 0);
  // The lowest slot of the paragraph's runs counts.
  results.Fountains[1] = &plainMatch;  // slot 2, in paragraph 2
  EXPECT_EQ(icon(2), 2);
  // RunCursor: the first run at or after the line's start.
  const int32_t second = E().ViewLines(avMain)[1].offset;
  EXPECT_EQ(d.SyntaxData->GetSyntax(E().RunCursor).Start, E().ViewLines(avMain)[2].offset);
  E().PaintLineNumber(1);
  EXPECT_EQ(d.SyntaxData->GetSyntax(E().RunCursor).Start, second);
  // A bookmark's icon gives way: the mark is the fountain's or none.
  E().Bookmarks.assign(size_t(E().BookmarkCount), -1);
  E().Bookmarks[4] = 0;
  EXPECT_EQ(icon(0), 0);
  Grab("fountain_gutter");
  // A message is not coloured: no run cursor, no icon.
  view->ShowMessage(u"行动已撤消");
  EXPECT_EQ(icon(0), 0);
  EXPECT_EQ(E().RunCursor, -1);
}

TEST_F(ResultsViewTest, EnterCallsTheEventOfTheResultUnderTheCaret) {
  TResultsUniqueGlobalMatch global;
  TResultsUniqueFileMatch fileUnique;
  TResultsContext context;
  TResultsMatch match;
  view->ShowDocument(Write({{0, {{u"global", rcUniqueCount, &global}}},
                            {0, {{u"file", rcMatch, &fileUnique}}},
                            {0, {{u"context", rcPlain, &context}}},
                            {0, {{u"match", rcMatchReplaced, &match}, {u"replacement", rcReplacement, &match}}},
                            {0, {{u"nothing", rcPlain}}}},
                           TResultsDisplay::MatchContext));
  std::vector<std::string> calls;
  const auto assign = [&](bool Unique) {
    parser.OnClickUniqueMatch = nullptr;
    parser.OnClickFileUniqueMatch = nullptr;
    if (Unique) {
      parser.OnClickUniqueMatch = [&](TResultsUniqueGlobalMatch& M) { calls.push_back(&M == &global ? "global" : "?"); };
      parser.OnClickFileUniqueMatch = [&](TResultsUniqueFileMatch& M) { calls.push_back(&M == &fileUnique ? "file" : "?"); };
    }
    parser.OnClickContext = [&](TResultsContext& C) { calls.push_back(&C == &context ? "context" : "?"); };
    parser.OnClickMatch = [&](TResultsMatch& M, bool Target) {
      calls.push_back(&M == &match ? (Target ? "match target" : "match") : "?");
    };
  };
  const std::u16string text = view->Text();
  struct TCase {
    const char16_t* At;
    bool Unique;
    const char* Called;  // nullptr: nothing
  } const cases[] = {
      {u"global", true, "global"},     {u"file", true, "file"},
      {u"context", true, "context"},   {u"match", true, "match"},
      {u"replacement", true, "match target"},
      {u"nothing", true, nullptr},
      // Unique matches without their events: nothing is called.
      {u"global", false, nullptr},     {u"file", false, nullptr},
  };
  view->setFocus();
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.At));
    assign(c.Unique);
    calls.clear();
    E().SetCaretOffset(int32_t(text.find(c.At)) * 2 + 2);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(calls, c.Called ? std::vector<std::string>{c.Called} : std::vector<std::string>{});
  }
  EXPECT_EQ(view->Text(), text);
}

}  // namespace
}  // namespace vtq
