// An edit in a long wrapped paragraph repaints the lines on screen whose text
// or place it changed, not every line of the paragraph below it.
#include <gtest/gtest.h>

#include <QApplication>
#include <set>

#include "text_editor_fixture.h"

namespace vtq::test {
namespace {

// Notes the lines it paints.
class TPaintedLinesEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  std::set<int32_t> Painted;
  void PaintBackgroundColor(int32_t Line, bool AfterText) override {
    Painted.insert(Line);
    TKVEditorText::PaintBackgroundColor(Line, AfterText);
  }
};

class RepaintLinesTest : public TextEditorTest {};

TEST_F(RepaintLinesTest, AnEditInAWrappedParagraphRepaintsTheLinesItChanged) {
  // Words of five cells: a line of the window is full of whole words, so one
  // cell more or less in the first line moves no word to another line.
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"abcd ";
  text += u"\nend";
  auto* e = Make<TPaintedLinesEditor, TFixedWidthView>(text);
  e->SetWordWrap(-1, 0);
  QApplication::processEvents();
  ASSERT_GT(e->ViewLineCount[avMain], 100);
  const int32_t top = e->TopLine[avMain], last = e->LastVisibleLine(avMain);
  ASSERT_GT(last - top, 5);
  int32_t s, end;
  e->LineBounds(0, avMain, s, end);
  const int32_t firstLineEnd = end;
  const int32_t unit = Unit();
  struct TStep {
    const char* Name;
    std::function<void()> Edit;
    bool WholePage;
    int32_t FirstLineEnd;  // units
  };
  const TStep steps[] = {
      {"a letter deleted in the first line", [&] { data_->Delete(2 * unit, 3 * unit); }, false, -1},
      {"a letter typed in the first line", [&] { data_->InsertString(2 * unit, u"x"); }, false, 0},
      {"a line break in the first line", [&] { data_->InsertString(2 * unit, u"\n"); }, true, 0},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    QApplication::processEvents();
    e->Painted.clear();
    step.Edit();
    e->FlushUpdates(false);  // as a command does after its edit
    QApplication::processEvents();
    if (step.WholePage) {
      std::string p;
      for (int32_t l : e->Painted) p += std::to_string(l) + " ";
      for (int32_t line = top; line <= last; ++line) EXPECT_TRUE(e->Painted.count(line)) << line << ": " << p << " top " << e->TopLine[avMain];
    } else {
      // The first line (and the one below it, which its glyphs may reach), not the page.
      EXPECT_TRUE(e->Painted.count(0));
      EXPECT_LE(*e->Painted.rbegin(), 1);
      e->LineBounds(0, avMain, s, end);
      EXPECT_EQ(end, firstLineEnd + step.FirstLineEnd * unit);  // the first line kept its words
    }
  }
}

}  // namespace
}  // namespace vtq::test
