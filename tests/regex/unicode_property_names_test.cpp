/*
 * Checks the lookups that recognise a written Unicode property or POSIX class name and turn it
 * into an index, a set of categories or another spelling. Small tables of names pin down the rules
 * for letter case, the "Is" and "In" prefixes, separators and short names, with zero as the result
 * for an unknown category, script or block. A broader test respells the names in the character
 * tables' lists and compares the lookups with a direct search of those lists. The tests share no
 * state, so their order does not matter.
 */
#include "regex/unicode_property_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vtq {
namespace {

TEST(UnicodePropertyNamesTest, PosixClassNames) {
  const struct {
    const char16_t* name;
    // The capitalized form is one fixed spelling per class, not just a capital first letter:
    // "XDigit" and "ASCII" count, while "ALPHA" and "Ascii" pass only the check that ignores case.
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
    // Copying unit by unit into a narrow string keeps the trace readable only because these names
    // are plain ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(IsPosixClassNameNoCase(c.name), c.noCase);
    EXPECT_EQ(IsPosixClassNameLower(c.name), c.lower);
    EXPECT_EQ(IsPosixClassNameCapitalized(c.name), c.capitalized);
  }
}

// The last two rows fix the fallback: an empty or unknown name gives "Upper" rather than an empty
// result, so callers cannot tell from the result that a name was unknown.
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

// The two lookups accept separate spellings, "all" or "All", and both refuse "ALL" and the forms
// with "Is". The indexes they give are odd, 25 to 31, since the name list puts each "Is" form
// right after its plain name.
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
    // Cleared again so that an index left by the lowercase lookup cannot pass for a result of this
    // one.
    index = 0;
    EXPECT_EQ(SpecialPropertyIndexCapitalized(c.name, index), c.capitalized >= 0);
    if (c.capitalized >= 0) {
      EXPECT_EQ(index, c.capitalized);
    }
  }
  const char16_t* names[] = {u"All", u"IsAll", u"Any", u"IsAny", u"Assigned", u"IsAssigned", u"Unicode", u"IsUnicode"};
  // Indexes 25 to 32 map onto the array from its start, so 27 is compared with names[2], "Any".
  for (int i = 25; i <= 32; ++i) EXPECT_EQ(UnicodeSpecialPropertyName(i), names[i - 25]);
  // Numbers outside 25 to 32 fall back to the last name; 24 is the nearest one below the range.
  EXPECT_EQ(UnicodeSpecialPropertyName(0), u"IsUnicode");
  EXPECT_EQ(UnicodeSpecialPropertyName(24), u"IsUnicode");
  EXPECT_EQ(UnicodeSpecialPropertyName(255), u"IsUnicode");
}

// A category can be given by abbreviation or by full name, in either letter case. "Is L" shows
// both steps: the prefix goes first, then the space, leaving the abbreviation "L".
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
      // (Separators count for nothing in an abbreviation either.)
      {u"L_u", lu},
      {u" l-u ", lu},
      {u"Is L", UnicodeGroupLetter},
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
  // Zero means not found, so without this stop a failed search here would make the rows expecting
  // greek agree with a failed lookup.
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

  // The rows below write the index of this block as a plain 1, which holds only while it stays in
  // that place in the list.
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
  // Blocks take either prefix, unlike scripts, where "InGreek" is refused. "Inx" leaves a single
  // letter and "Latin" is only part of a name, so both give 0.
  for (const auto& c : blocks) {
    EXPECT_EQ(UnicodeBlockByName(c.name), c.block)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

// Every name of the character tables' lists, in each of their spellings and
// in other letter cases, prefixes and separators, finds what the tables' own
// search of the list finds (the first equal name of a category or script
// list, the last of a block list): the names come from the tables, so a
// name added there is checked here too.
TEST(UnicodePropertyNamesTest, EveryListedNameFindsWhatTheListsSearchFinds) {
  auto withoutSeparators = [](std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s)
      if (c != u' ' && c != u'-' && c != u'_') out += c;
    return out;
  };
  // For "Greek" this gives "Greek", "GREEK", "greek", "gREEK", "G_r_e_e_k_", "-Greek ", "Greekx"
  // and "Gr". The last two are there to try near misses, though some other listed name may still
  // equal them. Only ASCII letters change case.
  auto spellings = [](const std::u16string& name) {
    std::u16string upper = name, lower = name, swapped = name;
    for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    for (char16_t& c : swapped)
      c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    std::u16string spaced;
    for (char16_t c : name) {
      spaced += c;
      spaced += u'_';
    }
    return std::vector<std::u16string>{name, upper, lower, swapped, spaced, u"-" + name + u" ", name + u"x",
                                       name.substr(0, name.size() / 2)};
  };
  const TUnicodeNameList* categoryLists[] = {&UnicodeCategoryNames(), &UnicodeCategoryNamesNoSpace(),
                                             &UnicodeCategoryNamesUnderscore(), &UnicodeCategoryNamesHyphen()};
  const TUnicodeNameList* scriptLists[] = {&UnicodeScriptNames(), &UnicodeScriptNamesNoSpace(),
                                           &UnicodeScriptNamesUnderscore(), &UnicodeScriptNamesHyphen()};
  const TUnicodeNameList* blockLists[] = {&UnicodeBlockNames(),          &UnicodeBlockNamesNoSpace(),
                                          &UnicodeBlockNamesUnderscore(), &UnicodeBlockNamesHyphen(),
                                          &UnicodeBlockNamesNoSeparator(), &UnicodeBlockNamesAllUnderscore(),
                                          &UnicodeBlockNamesHyphenAsSpace()};
  std::vector<std::u16string> names;
  for (const TUnicodeNameList* l : categoryLists) names.insert(names.end(), l->begin(), l->end());
  for (const TUnicodeNameList* l : scriptLists) names.insert(names.end(), l->begin(), l->end());
  for (const TUnicodeNameList* l : blockLists) names.insert(names.end(), l->begin(), l->end());
  // Guards against empty or shortened lists, with which the loops below would pass while checking
  // little.
  ASSERT_GT(names.size(), 500u);
  // Counts of written forms, not of distinct names, that found a category, a script and a block,
  // in that order.
  int found[3] = {};
  for (const std::u16string& name : names) {
    for (const std::u16string& spelled : spellings(name)) {
      for (const std::u16string& written : {spelled, u"Is" + spelled, u"in" + spelled, u"IS " + spelled}) {
        SCOPED_TRACE(std::string(written.begin(), written.end()));
        // (The prefixes as the lookups take them off: of a name of three
        // characters or more.)
        auto strip = [&](std::u16string_view prefix) {
          std::u16string_view w = written;
          // Setting bit 0x20 turns an ASCII capital into its small letter, so "IS", "Is" and "is"
          // all match. The length is taken before separators are removed.
          if (w.size() >= 3 && (w[0] | 0x20) == prefix[0] && (w[1] | 0x20) == prefix[1]) w.remove_prefix(2);
          return std::u16string(w);
        };
        const std::u16string afterIs = withoutSeparators(strip(u"is"));
        TUnicodeCategorySet category = 0;
        // One or two letters left over may be an abbreviation such as "Lu", which the list of full
        // names cannot settle; the table in CategoryByName covers those.
        if (afterIs.size() > 2) {
          category = UnicodeCategoryNameMaskText(afterIs, UnicodeCategoryNamesNoSpace());
          EXPECT_EQ(UnicodeCategoryByName(written), category);
        }
        const uint8_t script = afterIs.size() < 2 ? 0 : UnicodeScriptIndex(afterIs, UnicodeScriptNamesNoSpace());
        EXPECT_EQ(UnicodeScriptByName(written), script);
        std::u16string afterIn = strip(u"in");
        // An unchanged length means "in" was not there, and only then is "is" tried. At most one
        // prefix comes off, so "inIsGreek" is searched as "IsGreek".
        if (afterIn.size() == written.size()) afterIn = strip(u"is");
        afterIn = withoutSeparators(afterIn);
        const uint8_t block = afterIn.size() < 3 ? 0 : UnicodeBlockIndex(afterIn, UnicodeBlockNamesNoSeparator());
        EXPECT_EQ(UnicodeBlockByName(written), block);
        found[0] += category != 0;
        found[1] += script != 0;
        found[2] += block != 0;
      }
    }
  }
  // (The spellings find names of every kind, not only their misses.)
  EXPECT_GT(found[0], 300);
  EXPECT_GT(found[1], 300);
  EXPECT_GT(found[2], 1000);
}

// A name longer than any of the lists' is looked up too (and found nowhere);
// separators do not count toward its length.
TEST(UnicodePropertyNamesTest, LongNames) {
  const std::u16string basicLatin = u"Basic Latin";
  std::u16string spaced = u"In";
  // Twenty spaces before each of the 11 characters, after "In", make 233 characters in all, yet
  // only the ten letters of "BasicLatin" remain to be looked up.
  for (char16_t c : basicLatin) spaced += std::u16string(20, u' ') + c;
  EXPECT_EQ(UnicodeBlockByName(spaced), 1);
  const std::u16string longName(200, u'a');
  EXPECT_EQ(UnicodeBlockByName(longName), 0);
  EXPECT_EQ(UnicodeScriptByName(longName), 0);
  EXPECT_EQ(UnicodeCategoryByName(longName), 0u);
}

}  // namespace
}  // namespace vtq
