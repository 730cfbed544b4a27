/*
 * Checks how folding ranges are derived from paragraph indentation. Scan splits a text at its line
 * breaks, measures the paragraphs with ParagraphIndent, feeds the results in ascending order to a
 * TIndentFoldingScan and prints what Finish returns. One test passes such ranges on to
 * TFoldingPoints, and the last measures single paragraphs against tab stops.
 */
#include "editor/hexide/indent_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "editor/hexide/folding_points.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// The ranges of one pass over the paragraphs of Text (UTF-8, "\n" breaks).
std::string Scan(const std::string& text, int32_t linesPerPage = 40, const TIndentTabs& tabs = {4, {}},
                 TTextFoldingParas* out = nullptr) {
  auto data = TKVEditorDataBuffered::CreateFromString(Utf8ToUtf16(text), encUtf8);
  std::vector<int32_t> starts{0};
  // Byte positions in text serve as data offsets because the data is created as UTF-8 too. A
  // closing break adds an empty last paragraph.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(int32_t(i + 1));
  TIndentFoldingScan scan(linesPerPage);
  const int32_t count = int32_t(starts.size());
  for (int32_t r = 0; r < count; ++r) {
    PosKVEdit cursor = data->PosAt(starts[size_t(r)]);
    const int32_t next = r + 1 < count ? starts[size_t(r + 1)] : data->Size;
    scan.Paragraph(r, ParagraphIndent(*data, cursor, next, tabs));
  }
  // Blocks still open end here at the last paragraph, as (1,6) does in a text of seven paragraphs.
  TTextFoldingParas ranges = scan.Finish(count);
  std::string s;
  for (const TTextFoldingPara& p : ranges) s += "(" + std::to_string(p.FirstPara) + "," + std::to_string(p.LastPara) + ")";
  if (out) *out = ranges;
  return s;
}

TEST(IndentFolding, RangesFollowTheIndentation) {
  struct Case {
    const char* name;
    std::string text;
    const char* ranges;
  } cases[] = {
      {"one block", "a\n    b\n    c\nd", "(0,2)"},
      {"indented to the end from the first line", "a\n    b\n    c", ""},
      {"blank lines inside a block", "x\na\n    b\n\n    c\nd", "(2,2)(1,4)"},
      {"a block cut off by the end", "x\na\n    b\n\n    c\n\n", "(2,2)(4,6)(1,6)"},
      {"a tab and four spaces alike", "a\n\tb\n    c\nd", "(0,2)"},
      {"indented, blank, less indented", "a\n    b\n        c\n\n    d\ne", "(2,2)(1,2)(0,4)"},
      {"nothing indented", "a\nb\nc", ""},
  };
  // The strings fix the order as well: an inner range comes before the one around it, as (2,2)
  // before (1,4).
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text), c.ranges) << c.name;
}

TEST(IndentFolding, ABlankBeforeALessIndentedParagraphGivesNoFoldThere) {
  TTextFoldingParas ranges;
  EXPECT_EQ(Scan("a\nb\n    c\n\nd\ne", 40, {4, {}}, &ranges), "(2,2)(1,2)");
  EXPECT_EQ(Scan("x\n  a\n    b\n\n  c", 40, {4, {}}, &ranges), "(2,2)(1,2)");
  TFoldingPoints points;
  points.ApplyFoldingParas(ranges, 0);  // (2,2) is dropped
  EXPECT_EQ(points.FoldingByStart->FirstPara, 1);
  EXPECT_EQ(points.FoldingByStart->NextByStart, nullptr);
}

TEST(IndentFolding, DeepBlocksFoldOnlyOverHalfAPage) {
  // Seven levels; the blocks from the fifth level on span three paragraphs.
  const std::string text = "a\n b\n  c\n   d\n    e\n     f\n      g\n      h\n      i\nz";
  // Half of 40 lines is 20 paragraphs, so the deep ranges (4,8) and (5,8) are left out. The limit
  // depends on depth: (3,8) is far shorter than 20 as well and still stays.
  EXPECT_EQ(Scan(text, 40), "(3,8)(2,8)(1,8)(0,8)");
  EXPECT_EQ(Scan(text, 4), "(5,8)(4,8)(3,8)(2,8)(1,8)(0,8)");  // half a page is 2 paragraphs
}

TEST(IndentFolding, TabStops) {
  struct Case {
    std::string paragraph;
    TIndentTabs tabs;
    int32_t indent;
  } cases[] = {
      {"\tx", {4, {}}, 4},         {"  \tx", {4, {}}, 4},      {"    \tx", {4, {}}, 8},
      {"\t\tx", {8, {}}, 16},      {"\tx", {4, {3, 10}}, 3},   {"\t\tx", {4, {3, 10}}, 10},
      {"\t\t\tx", {4, {3, 10}}, 14}, {" \t x", {4, {3, 10}}, 4}, {"   ", {4, {}}, -1},
      {"  \n", {4, {}}, -1},
  };
  // Past the last listed stop the width counts on from that stop: with stops 3 and 10 and width 4,
  // the third tab ends at 10 + 4 = 14, not at 12. Blanks alone give -1, which keeps such a
  // paragraph apart from indent 0.
  for (const Case& c : cases) {
    auto data = TKVEditorDataBuffered::CreateFromString(Utf8ToUtf16(c.paragraph), encUtf8);
    PosKVEdit cursor = data->PosAt(0);
    EXPECT_EQ(ParagraphIndent(*data, cursor, data->Size, c.tabs), c.indent) << c.paragraph;
  }
}

}  // namespace
}  // namespace vtq
