/*
 * Pins how a regex flavor combined with a grammar choice resolves to another flavor number, and
 * how choices and line-break modes map to and from their names. Fixed examples come first, then a
 * sweep over the flavors listed in a data file, then range checks that hold whatever that file
 * says. The last tests cover the reported flavor name, the name tables and the errors for unknown
 * names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "flavor_data.h"
#include "flavors/flavor_options.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace vtq {
namespace {

TEST(FlavorChoices, FlavorForChoice) {
  EXPECT_EQ(FlavorForChoice(static_cast<TRegexFlavor>(122), rofcGrep), 142);
  EXPECT_EQ(FlavorForChoice(rfDotNET11, rofcEcma), rfDotNETECMA11);
  EXPECT_EQ(FlavorForChoice(rfDotNET20, rofcEcma), rfDotNETECMA20);
  EXPECT_EQ(FlavorForChoice(rfJavaScriptMSIE, rofcEcma), rfJavaScriptMSIE);
  EXPECT_EQ(FlavorForChoice(rfDotNET11, rofcGrep), rfDotNET11 + 3);  // .NET: any choice means ECMAScript
  for (int f = 0; f < kRegexFlavorCount; ++f)
    EXPECT_EQ(FlavorForChoice(static_cast<TRegexFlavor>(f), rofcDefault), f);
  // Out-of-range values neither crash nor change the flavor.
  EXPECT_EQ(FlavorForChoice(static_cast<TRegexFlavor>(200), rofcAwk), 200);
  // Flavor 130 does react to valid choices (bre takes it into 134..140), so here the choice value
  // is what must be ignored.
  EXPECT_EQ(FlavorForChoice(static_cast<TRegexFlavor>(130), static_cast<TRegexOptionsFlavorChoice>(9)), 130);
}

TEST(FlavorChoices, TableFollowsTheDataFile) {
  // Column order must match the enum values from 1 up, because the loop below casts c + 1 to a
  // choice.
  const char* const columns[] = {"ecma", "bre", "ere", "grep", "egrep", "awk"};
  std::set<int> seen;
  for (const auto& r : testdata::ReadTsv("flavor_choices.tsv")) {
    for (int f : testdata::Bits(r.at("flavors"))) {
      seen.insert(f);
      for (int c = 0; c < 6; ++c)
        EXPECT_EQ(FlavorForChoice(static_cast<TRegexFlavor>(f), static_cast<TRegexOptionsFlavorChoice>(c + 1)),
                  std::stoi(r.at(columns[c])))
            << f << " " << columns[c];
    }
  }
  // A set, so a flavor listed in several rows counts once; 51 is also the size of the range
  // 120..170 walked below.
  EXPECT_EQ(seen.size(), 51u);
  // Every choice of a standard-library flavor lands on a flavor of the same
  // grammar family: the ecma choice is in 120..133, bre in 134..140 and so on.
  const int first[] = {120, 134, 148, 141, 155, 162}, last[] = {133, 140, 154, 147, 161, 170};
  // The bounds are indexed by choice, not ascending: ere (148..154) stands before grep (141..147).
  // Flavor 122 with grep gives 142, inside the latter.
  for (int f = 120; f <= 170; ++f)
    for (int c = 0; c < 6; ++c) {
      const int to = FlavorForChoice(static_cast<TRegexFlavor>(f), static_cast<TRegexOptionsFlavorChoice>(c + 1));
      EXPECT_TRUE(to >= first[c] && to <= last[c]) << f << " " << c;
    }
  // The grammar of each flavor maps back onto itself.
  for (int c = 0; c < 6; ++c)
    for (int f = first[c]; f <= last[c]; ++f)
      EXPECT_EQ(FlavorForChoice(static_cast<TRegexFlavor>(f), static_cast<TRegexOptionsFlavorChoice>(c + 1)), f);
}

TEST(FlavorChoices, FlavorForChoiceName) {
  std::u16string name = u"unchanged";
  // The name is written when the flavor changes; this call returns its own input, so the marker
  // text must survive.
  EXPECT_EQ(FlavorForChoiceName(rfJavaScriptMSIE, rofcEcma, name), rfJavaScriptMSIE);
  EXPECT_EQ(name, u"unchanged");
  EXPECT_EQ(FlavorForChoiceName(rfDotNET20, rofcEcma, name), rfDotNETECMA20);
  EXPECT_EQ(name, u".NET 2.0\u20134.6 ECMAScript");
}

TEST(FlavorChoices, NamesAndLookups) {
  EXPECT_EQ(std::u16string(FlavorChoiceNames[rofcEGrep]), u"egrep");
  EXPECT_EQ(std::string(FlavorChoiceNamesUTF8[rofcAwk]), "awk");
  EXPECT_EQ(std::u16string(MultiLineBreaksNames[romlbCRLFonly]), u"crlfonly");
  EXPECT_EQ(std::string(MultiLineBreaksNamesUTF8[romlbUnicode]), "unicode");
  for (int i = 0; i < kFlavorChoiceCount; ++i) EXPECT_EQ(FlavorChoiceFromName(FlavorChoiceNames[i]), i);
  for (int i = 0; i < kMultiLineBreaksCount; ++i) EXPECT_EQ(MultiLineBreaksFromName(MultiLineBreaksNames[i]), i);
  EXPECT_EQ(MultiLineBreaksOptionBits[romlbLF], 13);
  EXPECT_EQ(MultiLineBreaksOptionBits[romlbUnicode], 17);
  EXPECT_EQ(MultiLineBreaksMasks[romlbCRLFonly], 3);
  EXPECT_EQ(MultiLineBreaksMasks[romlbUnicode], 63);

  // Returns the message of the Exception thrown, or a marker no expected message equals, so a
  // lookup that fails to throw fails the comparison.
  auto message = [](const std::function<void()>& f) -> std::u16string {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return u"<none>";
  };
  EXPECT_EQ(message([] { MultiLineBreaksFromName(u"CRLF"); }), u"CRLF is not a valid TRegexOptionsMultiLineBreaks");
  // The rejected text is put in front unquoted, so an empty name leaves a message that starts with
  // a space.
  EXPECT_EQ(message([] { MultiLineBreaksFromName(u""); }), u" is not a valid TRegexOptionsMultiLineBreaks");
  EXPECT_EQ(message([] { FlavorChoiceFromName(u"Ecma"); }), u"Ecma is not a valid TRegexOptionsFlavorChoice");
}

}  // namespace
}  // namespace vtq
