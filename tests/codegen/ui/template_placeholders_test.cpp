// Placeholders in their own colour while a template's code is edited: alone,
// and as the first element of every syntax of a custom scheme.
#include <gtest/gtest.h>

#include "codegen/ui/template_placeholders.h"
#include "syntax/cscs_test_util.h"
#include "syntax/syntax_test_util.h"

namespace vtq {
namespace {

// The runs one pass over the whole text adds, as (colour, character).
std::vector<std::pair<int32_t, int32_t>> Runs(const std::u16string& Text) {
  TTemplatePlaceholderParser parser;
  TKVEditorDataUnicodeString text(Text);
  auto data = parser.CreateSyntaxData();
  parser.Prepare(data.get(), &text);
  data->BeginParse(0, text.Size, nullptr, 0);
  int32_t from = 0, to = text.Size;
  parser.ParseRange(from, to, 0, text.Size, false, false);
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t i = 0; i < data->PassCount(); ++i)
    runs.emplace_back(data->PassRun(i).ColorIndex, data->PassRun(i).Start / 2);
  int32_t changedFrom = 0, changedTo = 0;
  data->EndParse(from, to, changedFrom, changedTo);
  return runs;
}

TEST(TemplatePlaceholderParser, RunsOnlyWherePlaceholdersAre) {
  using R = std::vector<std::pair<int32_t, int32_t>>;
  struct TCase {
    const char16_t* Text;
    R Runs;
  };
  const TCase cases[] = {
      {u"x%REGEX%y", {{0, 0}, {1, 1}, {0, 8}}},
      {u"%PARAM1%%PARAM2%", {{1, 0}, {0, 16}}},
      {u"%REGEX%", {{1, 0}, {0, 7}}},
      {u"a %IFDOTALL%b%ENDIFDOTALL% %GROUPCOUNTPLUS1%", {{0, 0}, {1, 2}, {0, 12}, {1, 13}, {0, 26}, {1, 27}, {0, 44}}},
      {u"%REPLACETREECOMMENTXML%%SPLITNOLIMIT%", {{1, 0}, {0, 23}}},
      {u"%ENDUNLESSSPLITNOLIMIT%", {{1, 0}, {0, 23}}},
      {u"no placeholder", {}},
      {u"%regex% %FOO% %PARAM5% %SPLITNOLIMIT% 100%", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Runs(c.Text), c.Runs) << Utf16ToUtf8(c.Text);
}

TEST(TemplatePlaceholderParser, TwoColoursWithoutNames) {
  TTemplatePlaceholderParser parser;
  EXPECT_EQ(parser.GetColorCount(), 2);
  EXPECT_EQ(parser.GetSyntaxColorNames(0), u"");
  EXPECT_EQ(parser.GetSyntaxColorNames(1), u"");
  TSyntaxColors scheme;
  scheme.GetColors(0)->FGColor = 0x000011;
  scheme.GetColors(kPlaceholderColorEntry)->FGColor = 0x002200;
  scheme.GetColors(kPlaceholderColorEntry)->Style = fsBold;
  scheme.GetColors(1)->FGColor = 0x330000;
  parser.ApplyColors(scheme);
  EXPECT_EQ(parser.GetSyntaxColors(0)->FGColor, 0x000011);
  EXPECT_EQ(parser.GetSyntaxColors(1)->FGColor, 0x002200);
  EXPECT_EQ(parser.GetSyntaxColors(1)->Style, fsBold);
  EXPECT_EQ(parser.GetSyntaxColors(7), parser.GetSyntaxColors(0));
}

TEST(TemplateRAROParser, PlaceholdersComeFirstInEverySyntax) {
  test::TSchemeFile file;
  // An element that would take "%regex" at the same position, and one that
  // switches to a subscheme between quotes.
  file.Elements = {{.Name = "word", .Regex = "%[a-z]+", .Color = 1},
                   {.Name = "quote", .Regex = "\"", .Color = 2, .Switch = 3}};
  file.Subs = {{.Name = "string", .Type = 1, .Color = 3, .Elements = {{.Name = "end", .Regex = "\"", .Color = 2, .Switch = 2}}}};
  TTemplateRAROParser parser;
  parser.LoadSchemeLines(file.Lines(), u"t.kvcscs");
  // Ids: main 0, its placeholders 1, word 2, quote 3; the subscheme's base
  // 4, its placeholders 5, its end 6.
  const auto colours = [&](const std::u16string& Text) { return test::TColouredText(parser, Text).Colours(); };
  EXPECT_EQ(colours(u"%regex%"), "1 1 1 1 1 1 1");
  EXPECT_EQ(colours(u"%REGEX%x"), "1 1 1 1 1 1 1 0");
  EXPECT_EQ(colours(u"%foo%"), "2 2 2 2 0");
  EXPECT_EQ(colours(u"\"a%Param1%\""), "3 4 5 5 5 5 5 5 5 5 6");
  // The placeholder elements take the placeholder colour entry of the
  // preferences' set.
  TSyntaxColors scheme;
  scheme.GetColors(kPlaceholderColorEntry)->FGColor = 0x123456;
  parser.ApplyColors(scheme);
  EXPECT_EQ(parser.GetSyntaxColors(1)->FGColor, 0x123456);
  EXPECT_EQ(parser.GetSyntaxColors(5)->FGColor, 0x123456);
}

}  // namespace
}  // namespace vtq
