/*
 * Checks the text of each line break kind, the scans that look for a break and the conversions to
 * one style. Positions are 1-based and passed in and out; a scan from inside the text that finds
 * nothing ends one past the last unit it may read. VT is where the functions differ: FindLineBreak
 * and the CRLF conversion treat it as a break, while the other scans and conversions pass over it.
 * FF ends a line for the scans, yet the conversions copy it.
 */
#include <gtest/gtest.h>

#include "text/line_breaks.h"

namespace vtq {
namespace {

TEST(LineBreaks, TextsFollowTheKinds) {
  EXPECT_EQ(LineBreakStrings.size(), 9u);
  EXPECT_EQ(LineBreakString(lbImplicit), u"");
  EXPECT_EQ(LineBreakString(lbCRLF), u"\r\n");
  EXPECT_EQ(LineBreakString(lbVT), u"\v");
  EXPECT_EQ(LineBreakString(lbPS), u"\u2029");
  // 9 is the first value past the nine entries; such values give an empty text instead of reading
  // beyond the table.
  EXPECT_EQ(LineBreakString(static_cast<TKVEditorLineBreakStyle>(9)), u"");
  EXPECT_EQ(LineBreakString(static_cast<TKVEditorLineBreakStyle>(255)), u"");
}

TEST(LineBreaks, LineBreakUnits) {
  for (char16_t c : {u'\n', u'\v', u'\f', u'\r', u'\u0085', u'\u2028', u'\u2029'}) {
    EXPECT_TRUE(IsLineBreakChar(c)) << int(c);
    EXPECT_TRUE(ContainsLineBreak(std::u16string(u"ab") + c));
  }
  // Mostly direct neighbours of the break units. U+0A85 shares its low byte with U+0085, so a
  // comparison that drops the high byte fails here.
  for (char16_t c : {u'\t', u' ', u'\0', u'\u000E', u'\u0084', u'\u2027', u'\u202A', u'\u0A85'})
    EXPECT_FALSE(IsLineBreakChar(c)) << int(c);
  EXPECT_FALSE(ContainsLineBreak(u""));
  EXPECT_FALSE(ContainsLineBreak(u"a\tb"));
}

struct ScanCase {
  std::u16string text;
  int32_t start;
  int32_t find_pos;
  TKVEditorLineBreakStyle find_kind;
  int32_t skip_pos;  // SkipToLineBreak does not stop at VT
};

TEST(LineBreaks, FindAndSkip) {
  // On CRLF the position ends on the LF: in the first case the CR is at 2 and the result is 3. A
  // CR followed by anything else is a break of its own.
  const ScanCase cases[] = {
      {u"a\r\nb", 1, 3, lbCRLF, 3},
      {u"a\r", 1, 2, lbCR, 2},
      {u"a\rb\n", 1, 2, lbCR, 2},
      {u"a\rb\n", 3, 4, lbLF, 4},
      {u"", 1, 1, lbImplicit, 1},
      {u"a\vb", 1, 2, lbVT, 4},
      {u"a\fb", 1, 2, lbFF, 2},
      {u"ab\u0085", 1, 3, lbNL, 3},
      {u"\u2028", 1, 1, lbLS, 1},
      {u"x\u2029", 2, 2, lbPS, 2},
      {u"abc", 1, 4, lbImplicit, 4},
      {u"abc", 7, 7, lbImplicit, 7},   // started past the end: stays
      {u"\nabc", 0, 1, lbLF, 1},       // below 1 reads as 1
      {u"a\n\n", 3, 3, lbLF, 3},       // at the break itself
      {u"\r\r\n", 1, 1, lbCR, 1},
      {u"\r\r\n", 2, 3, lbCRLF, 3},
  };
  for (const auto& c : cases) {
    int32_t pos = c.start;
    // 99 is no expected kind, so the call must write the kind even when it finds no break.
    auto kind = static_cast<TKVEditorLineBreakStyle>(99);
    FindLineBreak(c.text, pos, kind);
    EXPECT_EQ(pos, c.find_pos) << c.start;
    EXPECT_EQ(kind, c.find_kind) << c.start;
    int32_t skip = c.start;
    SkipToLineBreak(c.text, skip);
    EXPECT_EQ(skip, c.skip_pos) << c.start;
  }
}

// The length counts only the break's units up to the last position. For "ab\r\ncd" a last position
// of 6 gives position 4 and length 2, but 3 cuts the pair and gives 3 and 1. Length 0 means no
// break was found, with the position one past the last unit searched, or unmoved if the range is
// empty.
TEST(LineBreaks, FindLineEndInRangeIsBoundedByTheLastPosition) {
  struct Case {
    std::u16string text;
    int32_t start, last, pos, length;
  } cases[] = {
      {u"ab\r\ncd", 1, 6, 4, 2},
      {u"ab\r\ncd", 1, 3, 3, 1},  // the LF lies beyond the last position
      {u"ab\ncd", 1, 2, 3, 0},
      {u"ab\ncd", 1, 5, 3, 1},
      {u"a\vb\fc", 1, 5, 4, 1},   // VT is not a line end here
      {u"a\u2029", 1, 2, 2, 1},
      {u"abc", 2, 1, 2, 0},       // last before start
      {u"a\nb", 1, 50, 2, 1},     // last beyond the string reads as its length
      {u"abc", 1, 50, 4, 0},
  };
  for (const auto& c : cases) {
    int32_t pos = c.start;
    int32_t length = -1;
    FindLineEndInRange(c.text, pos, c.last, length);
    EXPECT_EQ(pos, c.pos) << c.last;
    EXPECT_EQ(length, c.length) << c.last;
  }
}

// CR and LF pair only in that order: "\r\r\n" is a lone CR and a CRLF, and "\n\r" is two breaks,
// so each becomes two breaks in the target style.
TEST(LineBreaks, Conversions) {
  struct Case {
    std::u16string in, crlf, lf, cr;
  } cases[] = {
      {u"a\rb\nc\r\nd\ve\u2028f\fg", u"a\r\nb\r\nc\r\nd\r\ne\r\nf\fg", u"a\nb\nc\nd\ve\nf\fg",
       u"a\rb\rc\rd\ve\rf\fg"},
      {u"", u"", u"", u""},
      {u"\r\r\n", u"\r\n\r\n", u"\n\n", u"\r\r"},
      {u"\n\r", u"\r\n\r\n", u"\n\n", u"\r\r"},
      {u"\r\n\n", u"\r\n\r\n", u"\n\n", u"\r\r"},
      {u"x\u0085y\u2029", u"x\r\ny\r\n", u"x\ny\n", u"x\ry\r"},
      {u"plain", u"plain", u"plain", u"plain"},
      {u"\f\v", u"\f\r\n", u"\f\v", u"\f\v"},
      // Units next to the break units are copied as they are.
      {u"\u0084\u0086\u2027\u202A\u000E\t\u2028", u"\u0084\u0086\u2027\u202A\u000E\t\r\n",
       u"\u0084\u0086\u2027\u202A\u000E\t\n", u"\u0084\u0086\u2027\u202A\u000E\t\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertLineBreaksToCRLF(c.in), c.crlf);
    EXPECT_EQ(ConvertLineBreaksToLF(c.in), c.lf);
    EXPECT_EQ(ConvertLineBreaksToCR(c.in), c.cr);
  }
}

}  // namespace
}  // namespace vtq
