// Word wrap in the complex-script layouts, checked by structure over Hebrew
// and Arabic mixed with Latin, digits, spaces and tabs (no pixel position of
// a particular shaper is pinned): the lines tile each paragraph, no line is
// wider than the wrap width unless it holds a single character, every line
// starts at a line-break opportunity (ICU's line breaks) unless the line
// before had none (a word cut) or it cuts a run of blanks, and edits re-lay
// out only what they touch into the lines of a fresh layout.
#include <gtest/gtest.h>

#include <unicode/ubrk.h>

#include "editor/text/text_shaped_positions.h"
#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

const std::u16string kHebrew = u"\u05E9\u05DC\u05D5\u05DD";
const std::u16string kArabic = u"\u0645\u0631\u062D\u0628\u0627";

std::u16string MixedText(bool Tabs) {
  std::u16string longArabic;
  for (int i = 0; i < 12; ++i) longArabic += kArabic;
  const std::u16string tab = Tabs ? u"\t" : u" ";
  return u"abc " + kHebrew + u" 123 def " + kArabic + u" ab 45 " + kHebrew + u" " + kHebrew + u" end\n" +
         kArabic + tab + u"word " + kHebrew + u"   " + kArabic + u" 7 " + longArabic + u" x\n" +
         u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz " + kHebrew + u"\n\n" +
         u"      " + kHebrew + tab + kHebrew + u" e\u0301t\u00E9 " + kArabic + u" 99 " + kArabic + u" " + kArabic +
         u"\n" + std::u16string(80, u' ') + u"\n";
}

// The line-break opportunities of a paragraph, by UTF-16 index.
std::vector<bool> BreakOpportunities(const std::u16string& Text) {
  std::vector<bool> out(Text.size() + 1, false);
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_LINE, "en", reinterpret_cast<const UChar*>(Text.data()),
                                 static_cast<int32_t>(Text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status));
  for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) out[static_cast<size_t>(b)] = true;
  ubrk_close(it);
  return out;
}

class ShapedWrapTest : public TextEditorTest {
 protected:
  void Shaped(const std::u16string& Text, TKVEditorTextLayout Layout, int32_t Wrap, int32_t Indent, int Width) {
    Make(Text);
    view_->resize(Width, 300);
    ed_->SetTextLayout(Layout, false,
                       std::make_unique<std::vector<std::u16string>>(
                           std::vector<std::u16string>{u"DejaVu Sans", u"Noto Sans CJK SC"}));
    ASSERT_TRUE(ed_->ShapedLayout(avMain));
    ed_->SetWordWrap(Wrap, Indent);
    ASSERT_EQ(ed_->WordWrap, Wrap);
  }

  // Checks the structure of every paragraph's lines in the main view.
  void ExpectWellWrapped(const std::string& Where) {
    const Entries lines = Lines(*ed_, avMain);
    const Entries paras = Paragraphs(*ed_);
    const int32_t unit = Unit();
    const int32_t limit = ed_->WordWrap > 0 ? ed_->WordWrap : ed_->WrapWidth(avMain);
    size_t l = 0;
    int32_t wrapped = 0;
    for (size_t p = 0; p + 1 < paras.size(); ++p) {
      SCOPED_TRACE(testing::Message() << Where << " paragraph " << p);
      const int32_t start = paras[p].first;
      const int32_t end = paras[p + 1].first - data_->LineBreakLengths[paras[p + 1].second];
      ASSERT_LT(l + 1, lines.size());
      ASSERT_EQ(lines[l].first, start);  // the paragraph's own entry first
      ASSERT_EQ(lines[l].second, paras[p].second);
      const std::u16string text = data_->GetText(start, end);
      const std::vector<bool> soft = BreakOpportunities(text);
      size_t first = l;
      ++l;
      while (l + 1 < lines.size() && lines[l].second == lbImplicit) ++l;
      if (start == end) {
        EXPECT_EQ(l, first + 1);  // an empty paragraph is one line
        continue;
      }
      for (size_t i = first; i < l; ++i) {
        const int32_t a = lines[i].first;
        const int32_t b = i + 1 < l ? lines[i + 1].first : end;
        ASSERT_LT(a, b) << "line " << i;  // the lines tile the paragraph, none empty
        const int32_t ua = (a - start) / unit, ub = (b - start) / unit;
        bool cut = false;
        if (i + 1 < l) {
          ++wrapped;
          // At an opportunity, or the line before held none (a word cut).
          bool inside = false;
          for (int32_t k = ua + 1; k < ub; ++k) inside = inside || soft[static_cast<size_t>(k)];
          cut = !soft[static_cast<size_t>(ub)];
          // Runs of blanks are cut where they overflow.
          const char16_t before = text[static_cast<size_t>(ub - 1)];
          EXPECT_TRUE(!cut || !inside || before == u' ' || before == u'\t')
              << "line " << i + 1 << " starts at unit " << ub << ": " << Utf16ToUtf8(text.substr(ua, ub - ua)) << "|";
        }
        // Shaped alone, a line cut inside a word ends in another joining form
        // than the paragraph's shaping measured; that may differ by a few pixels.
        TShapedLineLayout shaped(*ed_, avMain, static_cast<int32_t>(i));
        const int32_t measured = ed_->WordWrap > 0 ? shaped.EndColumn - shaped.IndentColumns : shaped.EndX;
        const int32_t slack = cut && ed_->WordWrap < 0 ? ed_->CharWidth : 0;
        if (ub - ua > 1) {
          EXPECT_LE(measured, limit + slack) << "line " << i << ": " << Utf16ToUtf8(text.substr(ua, ub - ua));
        }
      }
    }
    EXPECT_GT(wrapped, 3) << Where;
  }
};

TEST_F(ShapedWrapTest, LinesTileTheParagraphsWithinTheWidthAndBreakAtOpportunities) {
  struct Case {
    int32_t wrap, indent;
    int width;
    bool tabs;
  } cases[] = {{-1, 0, 260, true}, {-1, -1, 200, true}, {-1, 2, 330, true}, {12, 0, 400, false}, {20, -1, 400, false}};
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    for (const Case& c : cases) {
      const std::string where = std::string(layout == tlUniscribeRTL ? "rtl" : "ltr") + " case " +
                                std::to_string(&c - cases);
      Shaped(MixedText(c.tabs), layout, c.wrap, c.indent, c.width);
      ExpectWellWrapped(where);
    }
  }
}

TEST_F(ShapedWrapTest, AParagraphOfSpacesIsCutWhereItOverflowsAndALongWordWhereItStopsFitting) {
  Shaped(std::u16string(200, u' ') + u"\n" + std::u16string(30, u'\u0645') + u"\n", tlUniscribeLTR, -1, 0, 200);
  const Entries lines = Lines(*ed_, avMain);
  const int32_t width = ed_->WrapWidth(avMain);
  const int32_t perLine = width / ed_->DisplayedSpaceWidth;
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1].first, perLine * Unit());  // as many spaces as fit
  EXPECT_EQ(lines[1].second, lbImplicit);
  ExpectWellWrapped("spaces");
}

TEST_F(ShapedWrapTest, EditsReLayOutIntoTheLinesOfAFreshLayout) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    Shaped(MixedText(true) + MixedText(true), layout, -1, -1, 240);
    const std::u16string pieces[] = {kArabic + u" ", u"\n", u" " + kHebrew + u" abc", u"\t"};
    for (int step = 0; step < 12; ++step) {
      const int32_t at = (data_->Size / Unit() * (step * 7 % 11) / 11) * Unit();
      if (step % 3 == 2) data_->Delete(at, std::min(at + 6 * Unit(), data_->Size));
      else data_->InsertString(at, pieces[step % 4]);
      const Entries incremental = Lines(*ed_, avMain);
      ed_->BuildLineIndex(false, true, true);
      ASSERT_EQ(Lines(*ed_, avMain), incremental) << step;
    }
    ExpectWellWrapped(layout == tlUniscribeRTL ? "edited rtl" : "edited ltr");
  }
}

}  // namespace
}  // namespace vtq::test
