// The Test panel's colour scheme and how its colourers take colours from it.
#include <gtest/gtest.h>

#include "panels/test_colors.h"
#include "panels/test_highlighter.h"
#include "panels/test_result_syntax.h"

namespace vtq {
namespace {

// One expected row of a scheme. Rows are brace-initialised by position, and FG and BG share a
// type, so swapping the two would still compile and silently exchange the expected colours.
struct Entry {
  int Index;
  TColor FG, BG;
  TFontStyles Style;
  int16_t Cursor;
  bool Spell;
};

// Uses non-fatal checks, so one call reports every field that differs, with the trace naming the
// row. GetColors is dereferenced unchecked, which is why callers assert the entry count first.
void ExpectEntry(const TSyntaxColors& S, const Entry& E) {
  SCOPED_TRACE(E.Index);
  const TSyntaxColor& C = *S.GetColors(E.Index);
  EXPECT_EQ(C.FGColor, E.FG);
  EXPECT_EQ(C.BGColor, E.BG);
  EXPECT_EQ(C.Style, E.Style);
  EXPECT_EQ(C.Cursor, E.Cursor);
  EXPECT_EQ(C.SpellCheck, E.Spell);
}

TEST(VantoriqueScheme, EntriesAsTheTableGivesThem) {
  TSyntaxColorsVantorique S;
  ASSERT_EQ(S.GetCount(), 12);
  const Entry Table[] = {
      {0, 0x20000000, 0x20000000, 0, 0, true},   {1, 0xFF00000E, 0xFF00000D, 0, 0, true},
      {2, 0x000000, 0x0000F0FF, 0, -21, true},   {3, 0x000000, 0x0000A0C0, 0, -21, true},
      {4, 0x000000, 0x00FFC080, 0, -21, true},   {5, 0x000000, 0x00C0A068, 0, -21, true},
      {6, 0x000000, 0x00FFC080, 4, -21, false},  {7, 0x000000, 0x00C0A068, 4, -21, false},
      {8, 0x000000, 0x0000F0FF, 0, -21, true},   {9, 0x000000, 0x0000F0FF, 4, -21, true},
      {10, 0xFFFFFF, 0x000040F0, 0, 0, false},   {11, 0x000000, 0x0000F000, 0, 0, false},
  };
  for (const Entry& E : Table) ExpectEntry(S, E);

  std::vector<std::u16string> Names;
  S.GetNames(Names, false);
  ASSERT_EQ(Names.size(), 12u);
  EXPECT_EQ(Names[0], u"纯文本");
  EXPECT_EQ(Names[1], u"选定的文本");
  EXPECT_EQ(Names[2], u"突出显示的匹配");
  EXPECT_EQ(Names[7], u"突出显示交替迭代");
  EXPECT_EQ(Names[11], u"成功的匹配");
}

TEST(VantoriqueScheme, WhiteOnBlackDiffersInTheFirstTwoEntriesOnly) {
  TSyntaxColorsVantorique Base;
  TSyntaxColorsVantoriqueWOB W;
  ASSERT_EQ(W.GetCount(), 12);
  ExpectEntry(W, {0, 0xFFFFFF, 0x000000, 0, 0, false});
  ExpectEntry(W, {1, 0x000000, 0x00FFC0C0, 0, 0, false});
  for (int i = 2; i < 12; ++i) EXPECT_TRUE(W.GetColors(i)->Equals(*Base.GetColors(i))) << i;
  // The reset must bring back this scheme's own defaults: entry 0 stays 0xFFFFFF on 0x000000 and
  // does not become the base scheme's 0x20000000 pair.
  W.ResetToDefaults();
  ExpectEntry(W, {0, 0xFFFFFF, 0x000000, 0, 0, false});
}

TEST(VantoriqueScheme, ColourersTakeTheirEntriesAndRefuseOtherSchemes) {
  TSyntaxColorsVantorique S;
  // Entries 2 to 9 share the default foreground 0x000000, so a wrong mapping could go unnoticed
  // without unique values.
  for (int i = 0; i < 12; ++i) S.GetColors(i)->FGColor = TColor(0x100 + i);  // tell the entries apart

  TSyntaxParserTestResult Result;
  Result.ApplyColors(S);
  // The position is the colourer's colour index, the value the scheme entry behind it. Colour 2
  // takes entry 4 (0x104) and colour 3 takes entry 3 (0x103), so the order is not simply
  // ascending.
  const int ResultEntries[6] = {0, 2, 4, 3, 5, 10};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Result.GetSyntaxColors(i)->FGColor, TColor(0x100 + ResultEntries[i])) << i;
  // An index past the six colours falls back to colour 0.
  EXPECT_EQ(Result.GetSyntaxColors(9), Result.GetSyntaxColors(0));
  EXPECT_EQ(Result.GetColorCount(), 6);

  TSyntaxParserVantoTest Highlighter;
  Highlighter.ApplyColors(S);
  // The same mapping as the result's first five colours, without the one for entry 10.
  const int HighlightEntries[5] = {0, 2, 4, 3, 5};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Highlighter.GetSyntaxColors(i)->FGColor, TColor(0x100 + HighlightEntries[i])) << i;

  TSyntaxColors Other;
  EXPECT_THROW(Result.ApplyColors(Other), EInvalidCast);
  EXPECT_THROW(Highlighter.ApplyColors(Other), EInvalidCast);
  TSyntaxColorsVantoriqueWOB W;
  EXPECT_NO_THROW(Result.ApplyColors(W));
  // Background 0 differs between the schemes (0x20000000 before), so it proves that W was applied;
  // background 1 comes from entry 2, which both share.
  EXPECT_EQ(Result.GetSyntaxColors(0)->BGColor, TColor(0x000000));
  EXPECT_EQ(Result.GetSyntaxColors(1)->BGColor, TColor(0x0000F0FF));
}

}  // namespace
}  // namespace vtq
