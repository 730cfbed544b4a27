// The built-in text layouts name Windows fonts; on this system each must
// still draw Chinese, Japanese, Korean, Hebrew, Arabic and emoji with a font
// that has them, never as the missing-glyph box or the replacement character,
// and in the monospaced layout an emoji takes the two cells of an ideograph.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"
#include "tests/editor/controls/controls_fixture.h"

namespace vtq::test {
namespace {

class LayoutGlyphsTest : public QtApplicationTest {};

// The control's picture with Text at its start and the caret before it.
QImage Picture(TKVFileEditorControl& C, const std::u16string& Text) {
  C.File()->SetText(Text);
  C.SetCaretOffset(0);
  QApplication::processEvents();
  C.repaint();
  return C.grab().toImage();
}

// Whether two pictures differ anywhere.
bool Differ(const QImage& A, const QImage& B) { return A.size() != B.size() || A != B; }

// The leftmost column where two pictures of one size differ (-1: nowhere).
int LeftmostDifference(const QImage& A, const QImage& B) {
  for (int x = 0; x < A.width(); ++x)
    for (int y = 0; y < A.height(); ++y)
      if (A.pixel(x, y) != B.pixel(x, y)) return x;
  return -1;
}

// The rightmost column where two pictures of one size differ (-1: nowhere).
int RightmostDifference(const QImage& A, const QImage& B) {
  for (int x = A.width(); x-- > 0;)
    for (int y = 0; y < A.height(); ++y)
      if (A.pixel(x, y) != B.pixel(x, y)) return x;
  return -1;
}

// In the proportional layouts the letter after an emoji sequence (a skin
// tone, a flag, a joined family) stands right after the drawn emoji, not
// after a gap as wide as the characters Qt drew as one glyph.
TEST_F(LayoutGlyphsTest, ProportionalLayoutsLeaveNoGapAfterEmojiSequences) {
  TTextLayoutConfigList layouts;
  int32_t defaultIndex = 0, toggleIndex = 0;
  layouts.AddDefaultsFor(4, u"DejaVu Sans Mono", defaultIndex, toggleIndex, true);
  const std::pair<const char*, std::u16string> sequences[] = {
      {"skin tone", u"\U0001F44D\U0001F3FD"},
      {"flag", u"\U0001F1E9\U0001F1EA"},
      {"joined family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
  };
  int checked = 0;
  for (int32_t i = 0; i < layouts.Count(); ++i) {
    if (layouts.GetLayouts(i)->TextLayout != tlLTR) continue;
    ++checked;
    TKVFileEditorControl c;
    c.resize(360, 60);
    layouts.GetLayouts(i)->Apply(c, nullptr);
    c.show();
    const QImage blank = Picture(c, u"");
    const QImage letter = Picture(c, u"a");
    const int letterWidth = RightmostDifference(Picture(c, u"ab"), letter) - RightmostDifference(letter, blank);
    for (const auto& [name, seq] : sequences) {
      const std::u16string text = u"a" + seq;
      const QImage emoji = Picture(c, text), after = Picture(c, text + u"b");
      SaveGrab(after, ("layout_" + std::to_string(i) + "_gap_" + name).c_str());
      const int inkEnd = RightmostDifference(emoji, blank), bStart = LeftmostDifference(after, emoji);
      ASSERT_GT(inkEnd, 0) << name;
      EXPECT_LT(bStart - inkEnd, letterWidth) << "layout " << i << ": " << name;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(LayoutGlyphsTest, EveryBuiltInLayoutDrawsTheScriptsWithoutBoxes) {
  // Text drawn after Before (in the same line): characters of one block
  // beyond the BMP that need different fonts, an emoji with a skin tone.
  struct Sample {
    const char* name;
    const char16_t* before;
    const char16_t* text;
  } samples[] = {
      {"Chinese", u"", u"中"},
      {"Japanese", u"", u"あ"},
      {"Korean", u"", u"한"},
      {"Hebrew", u"", u"א"},
      {"Arabic", u"", u"ع"},
      {"emoji", u"", u"\U0001F600"},
      {"math_after_emoji", u"\U0001F600", u"\U0001D49C"},
      {"emoji_after_math", u"\U0001D49C", u"\U0001F600"},
      {"skin_tone_between_letters", u"a", u"\U0001F44D\U0001F3FDb"},
  };
  TTextLayoutConfigList layouts;
  int32_t defaultIndex = 0, toggleIndex = 0;
  layouts.AddDefaultsFor(4, u"DejaVu Sans Mono", defaultIndex, toggleIndex, true);  // Chinese
  ASSERT_EQ(layouts.Count(), 8);
  for (int32_t i = 0; i < layouts.Count(); ++i) {
    const std::string layout = "layout " + std::to_string(i);
    TKVFileEditorControl c;
    c.resize(240, 60);
    layouts.GetLayouts(i)->Apply(c, nullptr);
    c.show();
    for (const Sample& s : samples) {
      const std::u16string before = s.before;
      const QImage blank = Picture(c, before);
      // U+0378 is unassigned: no font has it, so it shows the layout's box.
      const QImage box = Picture(c, before + u"\u0378");
      ASSERT_TRUE(Differ(box, blank)) << layout;
      // A character drawn as U+FFFD is lost too (a pair drawn as two halves).
      const QImage replacement = Picture(c, before + u"\uFFFD");
      const QImage drawn = Picture(c, before + s.text);
      SaveGrab(drawn, ("layout_" + std::to_string(i) + "_" + s.name).c_str());
      EXPECT_TRUE(Differ(drawn, blank)) << layout << " draws nothing for " << s.name;
      EXPECT_TRUE(Differ(drawn, box)) << layout << " draws a box for " << s.name;
      EXPECT_TRUE(Differ(drawn, replacement)) << layout << " draws U+FFFD for " << s.name;
    }
    if (layouts.GetLayouts(i)->TextLayout == tlLTRMono && !layouts.GetLayouts(i)->FullWidth) {
      // An emoji takes two cells, as an ideograph does: the letter after it
      // stands where it stands after an ideograph, one cell further than after a letter.
      const int afterLetter = LeftmostDifference(Picture(c, u"ax"), Picture(c, u"a"));
      const int afterIdeograph = LeftmostDifference(Picture(c, u"中x"), Picture(c, u"中"));
      const int afterEmoji = LeftmostDifference(Picture(c, u"\U0001F600x"), Picture(c, u"\U0001F600"));
      EXPECT_GT(afterLetter, 0) << layout;
      EXPECT_GT(afterIdeograph, afterLetter) << layout;
      EXPECT_EQ(afterEmoji, afterIdeograph) << layout;
    }
  }
}

}  // namespace
}  // namespace vtq::test
