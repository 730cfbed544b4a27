#include "regex/unicode_property_names.h"

#include <gtest/gtest.h>

namespace vtq {
namespace {

TEST(UnicodePropertyNamesTest, PosixClassNames) {
  const struct {
    const char16_t* name;
    bool noCase, lower, capitalized;
  } cases[] = {
      {u"alpha", true, true, false},  {u"ALPHA", true, false, false}, {u"Alpha", true, false, true},
      {u"XDigit", true, false, true}, {u"xdigit", true, true, false}, {u"ASCII", true, false, true},
      {u"Ascii", true, false, false}, {u"word", true, true, false},   {u"Word", true, false, true},
      {u"d", true, true, false},      {u"W", true, false, true},      {u"x", false, false, false},
      {u"", false, false, false},     {u"alphas", false, false, false}, {u"al", false, false, false},
      {u"b", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(IsPosixClassNameNoCase(c.name), c.noCase);
    EXPECT_EQ(IsPosixClassNameLower(c.name), c.lower);
    EXPECT_EQ(IsPosixClassNameCapitalized(c.name), c.capitalized);
  }
}

TEST(UnicodePropertyNamesTest, JavaNames) {
  const struct {
    const char16_t* lower;
    const char16_t* java;
  } cases[] = {
      {u"xdigit", u"XDigit"}, {u"ascii", u"ASCII"}, {u"word", u"Word"},   {u"d", u"D"},
      {u"s", u"S"},           {u"alnum", u"Alnum"}, {u"space", u"Space"}, {u"upper", u"Upper"},
      {u"lower", u"Lower"},   {u"punct", u"Punct"}, {u"", u"Upper"},      {u"abcdefgh", u"Upper"},
  };
  for (const auto& c : cases) EXPECT_EQ(PosixClassJavaName(c.lower), c.java);
}

TEST(UnicodePropertyNamesTest, SpecialProperties) {
  const struct {
    const char16_t* name;
    int lower, capitalized;  // -1: not recognised
  } cases[] = {
      {u"all", 25, -1},        {u"All", -1, 25},  {u"any", 27, -1},       {u"Any", -1, 27},
      {u"assigned", 29, -1},   {u"Assigned", -1, 29}, {u"unicode", 31, -1}, {u"Unicode", -1, 31},
      {u"IsAll", -1, -1},      {u"isall", -1, -1}, {u"ALL", -1, -1},      {u"", -1, -1},
  };
  for (const auto& c : cases) {
    uint8_t index = 0;
    EXPECT_EQ(SpecialPropertyIndexLower(c.name, index), c.lower >= 0);
    if (c.lower >= 0) {
      EXPECT_EQ(index, c.lower);
    }
    index = 0;
    EXPECT_EQ(SpecialPropertyIndexCapitalized(c.name, index), c.capitalized >= 0);
    if (c.capitalized >= 0) {
      EXPECT_EQ(index, c.capitalized);
    }
  }
  const char16_t* names[] = {u"All", u"IsAll", u"Any", u"IsAny", u"Assigned", u"IsAssigned", u"Unicode", u"IsUnicode"};
  for (int i = 25; i <= 32; ++i) EXPECT_EQ(UnicodeSpecialPropertyName(i), names[i - 25]);
  EXPECT_EQ(UnicodeSpecialPropertyName(0), u"IsUnicode");
  EXPECT_EQ(UnicodeSpecialPropertyName(24), u"IsUnicode");
  EXPECT_EQ(UnicodeSpecialPropertyName(255), u"IsUnicode");
}

TEST(UnicodePropertyNamesTest, CategoryByName) {
  const TUnicodeCategorySet lu = UnicodeCategoryBit(ugcLu);
  const struct {
    const char16_t* name;
    TUnicodeCategorySet expected;
  } cases[] = {
      {u"L", UnicodeGroupLetter},
      {u"l", UnicodeGroupLetter},
      {u"IsL", UnicodeGroupLetter},
      {u"lu", lu},
      {u"LU", lu},
      {u"IsLu", lu},
      {u"isLu", lu},
      {u"L&", UnicodeGroupCasedLetter},
      {u"Uppercase Letter", lu},
      {u"uppercase_letter", lu},
      {u"Is-Uppercase-Letter", lu},
      {u"Cased Letter", UnicodeGroupCasedLetter},
      {u"Letter", UnicodeGroupLetter},
      {u"Is", 0},   // two characters: not stripped, no abbreviation
      {u"Xx", 0},
      {u"Q", 0},
      {u"", 0},
      {u"Greek", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeCategoryByName(c.name), c.expected)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST(UnicodePropertyNamesTest, ScriptAndBlockByName) {
  const uint8_t greek = UnicodeScriptIndex(u"Greek", UnicodeScriptNames());
  ASSERT_NE(greek, 0);
  EXPECT_EQ(UnicodeScriptNames()[greek], u"Greek");
  const uint8_t aboriginal = UnicodeScriptIndex(u"Canadian Aboriginal", UnicodeScriptNames());
  ASSERT_NE(aboriginal, 0);
  const struct {
    const char16_t* name;
    uint8_t script;
  } scripts[] = {
      {u"IsGreek", greek},  {u"greek", greek},   {u"GREEK", greek},     {u"isgreek", greek},
      {u"Is", 0},           {u"G", 0},           {u"Common", 1},        {u"Canadian_Aboriginal", aboriginal},
      {u"canadian-aboriginal", aboriginal},      {u"Unknown", 0},       {u"InGreek", 0},
  };
  for (const auto& c : scripts) {
    EXPECT_EQ(UnicodeScriptByName(c.name), c.script)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }

  ASSERT_EQ(UnicodeBlockNames()[1], u"Basic Latin");
  const uint8_t greekBlock = UnicodeBlockIndex(u"Greek and Coptic", UnicodeBlockNames());
  ASSERT_NE(greekBlock, 0);
  const struct {
    const char16_t* name;
    uint8_t block;
  } blocks[] = {
      {u"InBasicLatin", 1}, {u"Basic_Latin", 1}, {u"basic-latin", 1},   {u"IsBasicLatin", 1},
      {u"Basic Latin", 1},  {u"inbasiclatin", 1}, {u"In Basic Latin", 1}, {u"InGreek_and_Coptic", greekBlock},
      {u"In", 0},           {u"Inx", 0},          {u"Latin", 0},        {u"", 0},
  };
  for (const auto& c : blocks) {
    EXPECT_EQ(UnicodeBlockByName(c.name), c.block)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

}  // namespace
}  // namespace vtq
