#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {
namespace {

std::string Chars(const TFlavorCharSet& s) {
  std::string out;
  for (int c = 0; c < 256; ++c)
    if (s.Contains(static_cast<uint8_t>(c))) out += static_cast<char>(c);
  return out;
}

TEST(FlavorLookups, AspectNamesAreTheListedBits) {
  // The generated names are those of the data file, one each, and none else.
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/regex/regex_feature_names.inc");
  std::stringstream text;
  text << in.rdbuf();
  const std::string inc = text.str();
  int rows = 0;
  for (const auto& row : test::ReadTsv("regex/data/feature_names.tsv")) {
    if (row[0] == "kind") continue;
    ASSERT_GE(row.size(), 3u);
    ++rows;
    const std::string line = "inline constexpr TRegexAspect " + row[2] + "{" + row[0] + ", " + row[1] + "};";
    EXPECT_NE(inc.find(line), std::string::npos) << line;
  }
  size_t constants = 0;
  for (size_t at = inc.find("constexpr"); at != std::string::npos; at = inc.find("constexpr", at + 1)) ++constants;
  EXPECT_EQ(constants, size_t(rows));
  EXPECT_EQ(faBlockNoHyphenNames, (TRegexAspect{7, 44}));
  EXPECT_EQ(RegexFlavorHas(rfDotNET11, faBlockNoHyphenNames), RegexFlavorHas(rfDotNET11, 7, 44));
}

TEST(FlavorLookups, MetaCharacters) {
  EXPECT_EQ(Chars(RegexFlavorMetaChars(rfPOSIXBRE, false)), "$*.[\\]^");
  EXPECT_EQ(Chars(RegexFlavorClassMetaChars(rfPOSIXBRE, false)), "-]^");
  const std::string xml = Chars(RegexFlavorMetaChars(rfXML, false));
  EXPECT_EQ(xml.find('^'), std::string::npos);
  EXPECT_EQ(xml.find('$'), std::string::npos);
  EXPECT_EQ(Chars(RegexFlavorClassMetaChars(rfXML, false)), "-[\\]^");
  EXPECT_EQ(Chars(RegexFlavorMetaChars(rfPerl508, false)), "$()*+.?[\\]^{|}");
  // Free-spacing adds whitespace, and the number sign where it starts a comment.
  const std::string js = Chars(RegexFlavorMetaChars(rfJavaScriptMSIE, true));
  const std::string jsPlain = Chars(RegexFlavorMetaChars(rfJavaScriptMSIE, false));
  EXPECT_EQ(js, "\t\n\r " + jsPlain);
  EXPECT_EQ(Chars(RegexFlavorMetaChars(rfPerl508, true)), "\t\n\r #$()*+.?[\\]^{|}");
  // Inside classes free-spacing counts only where the flavor ignores
  // whitespace in classes (Java does, with # comments).
  EXPECT_EQ(Chars(RegexFlavorClassMetaChars(rfPerl508, true)), Chars(RegexFlavorClassMetaChars(rfPerl508, false)));
  EXPECT_EQ(Chars(RegexFlavorClassMetaChars(rfJava5, true)), "\t\n\r #-[\\]^");
  // A value outside the table has no capabilities but the backslash.
  EXPECT_EQ(Chars(RegexFlavorMetaChars(static_cast<TRegexFlavor>(250), false)), "\\");
}

TEST(FlavorLookups, LineBreakSets) {
  struct Case {
    uint32_t mask;
    TLineBreakSet set;
  };
  const Case cases[] = {{63, lbsAll}, {1, lbsLF},  {2, lbsCR},         {3, lbsLFCR},        {15, lbsLFVTFFCR},
                        {51, lbsLFCRNELLSPS},      {35, lbsLFCRLSPS},  {0, lbsLFCRLSPS},    {7, lbsLFCRLSPS},
                        {0xFFFFFFFF, lbsLFCRLSPS}};
  for (const auto& c : cases) EXPECT_EQ(LineBreakCharsFromMask(c.mask), c.set) << c.mask;
  EXPECT_EQ(LineBreakSetChars(lbsLFCRLSPS), u"\n\r\u2028\u2029");
  EXPECT_EQ(LineBreakSetChars(lbsAll), u"\n\v\f\r\u0085\u2028\u2029");
  EXPECT_EQ(LineBreakSetChars(static_cast<TLineBreakSet>(7)), u"");

  EXPECT_EQ(RegexFlavorDotLineBreaks(rfKavrel5), lbsAll);
  EXPECT_EQ(RegexFlavorDotLineBreaks(rfJavaScriptMSIE), lbsLFCRLSPS);  // mask 35
  EXPECT_EQ(RegexFlavorDotLineBreaks(rfPython24), lbsLF);
  EXPECT_EQ(RegexFlavorDotLineBreaks(rfDelphiXE), lbsAll);  // bits 0..5

  EXPECT_EQ(RegexFlavorAnchorLineBreaks(rfKavrel5), lbsAll);
  EXPECT_EQ(RegexFlavorAnchorLineBreaks(rfPOSIXBRE), lbsLF);
  EXPECT_EQ(RegexFlavorAnchorLineBreaks(rfJava5), lbsLFCRNELLSPS);
  EXPECT_EQ(RegexFlavorAnchorLineBreaks(rfTPerlRegEx2007), lbsLFVTFFCR);
  EXPECT_EQ(RegexFlavorAnchorLineBreaks(rfJavaScriptMSIE), lbsLFCRLSPS);  // bits 15 and 19
}

TEST(FlavorLookups, BoundaryWordCharacters) {
  bool cp = false, uni = false;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    cp = uni = false;
    RegexFlavorBoundaryWordChars(static_cast<TRegexFlavor>(f), 25, cp, uni);
    EXPECT_TRUE(cp && uni) << f;
  }
  RegexFlavorBoundaryWordChars(rfPerl508, 20, cp, uni);
  EXPECT_TRUE(cp && uni);
  RegexFlavorBoundaryWordChars(rfJavaScriptMSIE, 23, cp, uni);
  EXPECT_FALSE(cp || uni);
  RegexFlavorBoundaryWordChars(rfTcl84, 28, cp, uni);  // A5[30] clear
  EXPECT_FALSE(cp || uni);
  RegexFlavorBoundaryWordChars(rfTcl84, 31, cp, uni);  // A5[33], A5[34]
  EXPECT_TRUE(cp && uni);
}

// A few names of each kind with their spelling variants, built the way the
// character-set services build them.
struct NameFixture {
  std::vector<std::u16string> cat[4], scr[4], blk[7];
  TUnicodeNameVariants names;

  static std::u16string Map(std::u16string s, char16_t from, const std::u16string& to) {
    std::u16string r;
    for (char16_t c : s) r += c == from ? to : std::u16string(1, c);
    return r;
  }

  NameFixture() {
    const std::vector<std::u16string> categories = {u"Cased Letter", u"Decimal Digit Number", u"Decimal Number",
                                                     u"Letter", u"Lowercase Letter", u"Spacing Mark"};
    const std::vector<std::u16string> scripts = {u"Unknown", u"Common", u"Greek", u"Old Italic"};
    const std::vector<std::u16string> blocks = {u"", u"Basic Latin", u"Greek and Coptic", u"Latin Extended-A",
                                                u"Latin-1 Supplement"};
    for (const auto& s : categories) {
      cat[0].push_back(s);
      cat[1].push_back(Map(s, u' ', u""));
      cat[2].push_back(Map(s, u' ', u"-"));
      cat[3].push_back(Map(s, u' ', u"_"));
    }
    for (const auto& s : scripts) {
      scr[0].push_back(s);
      scr[1].push_back(Map(s, u' ', u""));
      scr[2].push_back(Map(s, u' ', u"-"));
      scr[3].push_back(Map(s, u' ', u"_"));
    }
    for (const auto& s : blocks) {
      blk[0].push_back(s);
      blk[1].push_back(Map(s, u' ', u""));
      blk[2].push_back(Map(Map(s, u' ', u""), u'-', u""));
      blk[3].push_back(Map(s, u' ', u"-"));
      blk[4].push_back(Map(s, u'-', u" "));
      blk[5].push_back(Map(s, u' ', u"_"));
      blk[6].push_back(Map(Map(s, u' ', u"_"), u'-', u"_"));
    }
    names.CategoryStandard = cat[0];
    names.CategoryNoSpaces = cat[1];
    names.CategoryHyphens = cat[2];
    names.CategoryUnderscores = cat[3];
    names.ScriptStandard = scr[0];
    names.ScriptNoSpaces = scr[1];
    names.ScriptHyphens = scr[2];
    names.ScriptUnderscores = scr[3];
    names.BlockStandard = blk[0];
    names.BlockNoSpaces = blk[1];
    names.BlockNoSpacesHyphens = blk[2];
    names.BlockSpacesAsHyphens = blk[3];
    names.BlockHyphensAsSpaces = blk[4];
    names.BlockSpacesAsUnderscores = blk[5];
    names.BlockSeparatorsAsUnderscores = blk[6];
  }
};

struct NameCase {
  TRegexFlavor flavor;
  std::u16string name;
  bool ok;
  uint8_t reason;  // expected reason (99: left as on entry)
};

void RunCases(const std::vector<NameCase>& cases,
              bool (*check)(TRegexFlavor, std::u16string_view, uint8_t&, const TUnicodeNameVariants&)) {
  const NameFixture fx;
  for (const auto& c : cases) {
    uint8_t reason = 99;
    EXPECT_EQ(check(c.flavor, c.name, reason, fx.names), c.ok) << Utf16ToUtf8(c.name) << " in " << int(c.flavor);
    EXPECT_EQ(reason, c.reason) << Utf16ToUtf8(c.name) << " in " << int(c.flavor);
  }
}

TEST(FlavorLookups, CategoryNames) {
  RunCases(
      {
          {rfPerl508, u"L", true, 99},
          {rfPCRE40, u"L", false, 7},
          {rfPerl508, u"lu", true, 99},
          {rfDotNET20, u"lu", false, 9},
          {rfDotNET20, u"Lu", true, 99},
          {rfPCRE50, u"L&", false, 16},
          {rfJava5, u"Pi", false, 23},
          {rfJava5, u"pf", false, 9},
          {rfJava5, u"IsL", true, 99},
          {rfJava5, u"isL", false, 57},
          {rfJava5, u"IsLu", true, 99},
          {rfJava5, u"IsLetter", false, 13},
          {rfJava5, u"Letter", false, 10},
          {rfPerl508, u"Is_L", true, 99},
          {rfPerl508, u"Is  L", false, 55},
          {rfPerl508, u"Decimal Digit Number", false, 14},
          {rfPerl508, u"Non-spacing Mark", false, 14},
          {rfPerl508, u"DecimalNumber", true, 19},
          {rfPerl508, u"decimal_number", true, 22},
          {rfPerl508, u"Letter&", false, 17},
          {rfKavrel5, u"letter&", true, 99},
          {rfPerl508, u"Cased Letter", true, 20},
          {rfKavrel5, u"Decimal Digit Number", true, 20},
          {rfPerl508, u"Nonexistent", false, 51},
          {rfKavrel5, u"Nonexistent", true, 99},
      },
      RegexFlavorCheckCategory);
}

TEST(FlavorLookups, ScriptNames) {
  RunCases(
      {
          {rfPerl508, u"IsGreek", true, 35},
          {rfJava7, u"IsGreek", true, 38},  // Java 7 knows only the underscore spelling
          {rfJava7, u"isGreek", false, 57},
          {rfPerl508, u"isGreek", true, 35},
          {rfPerl508, u"Is Greek", true, 35},    // one space: A7[52]
          {rfPerl508, u"Is  Greek", false, 55},  // two separators: A7[55]
          {rfKavrel5, u"Is -Greek", true, 35},
          {rfJava5, u"Greek", false, 33},
          {rfPCRE65, u"Old_Italic", true, 38},
          {rfPCRE65, u"old_italic", false, 56},
          {rfPCRE65, u"Old Italic", false, 36},  // found only in a spelling it lacks
          {rfPCRE65, u"Greek", true, 38},
          {rfPCRE65, u"Klingon", false, 51},
      {rfPCRE65, u"Unknown", false, 51},  // entry 0 is no script name
      },
      RegexFlavorCheckScript);
}

TEST(FlavorLookups, BlockNames) {
  RunCases(
      {
          {rfDotNET11, u"IsBasicLatin", true, 99},
          {rfDotNET11, u"IsLatin-1Supplement", false, 44},
          {rfDotNET11, u"InBasicLatin", false, 40},
          {rfDotNET11, u"IsBasic Latin", false, 47},  // first found among the spellings it lacks, highest bit first
          {rfDotNET11, u"isBasicLatin", false, 57},
          {rfDotNET20, u"IsLatin-1Supplement", true, 42},
          {rfDotNET20, u"Isbasiclatin", false, 56},
          {rfDotNET20, u"BasicLatin", false, 39},
          {rfPerl508, u"InBasic_Latin", true, 48},
          {rfPerl508, u"Latin_Extended_A", true, 49},
          {rfPerl508, u"Klingon", false, 51},
          {rfKavrel5, u"Klingon", true, 99},
      },
      RegexFlavorCheckBlock);
}

TEST(FlavorLookups, PropertyPrefix) {
  struct Case {
    TRegexFlavor flavor;
    std::u16string name;
    bool check, ok;
    int position;
    uint8_t reason;
  };
  const Case cases[] = {
      {rfPerl508, u"IsGreek", true, true, 3, 99},   {rfPerl508, u"Is Greek", true, true, 4, 99},
      {rfPerl508, u"Is-Greek", true, true, 4, 99},  {rfPerl508, u"Is_Greek", true, true, 4, 99},
      {rfJava5, u"Is Greek", true, false, 0, 52},   {rfJava5, u"Is-Greek", true, false, 0, 53},
      {rfJava5, u"Is_Greek", true, false, 0, 54},   {rfJava5, u"Is_Greek", false, true, 4, 99},
      {rfPerl508, u"Is -_Greek", true, false, 0, 55}, {rfKavrel5, u"Is -_Greek", true, true, 6, 99},
      {rfJava5, u"Is -_Greek", false, true, 6, 99},   {rfJava5, u"Is", true, true, 3, 99},
  };
  for (const auto& c : cases) {
    uint8_t reason = 99;
    int position = 0;
    EXPECT_EQ(PropertyPrefixLength(c.flavor, c.name, c.check, reason, position), c.ok) << Utf16ToUtf8(c.name);
    EXPECT_EQ(reason, c.reason) << Utf16ToUtf8(c.name);
    if (c.ok) {
      EXPECT_EQ(position, c.position) << Utf16ToUtf8(c.name);
    }
  }
}

TEST(FlavorLookups, SpecialProperties) {
  uint8_t aspect = 25;
  EXPECT_TRUE(RegexFlavorCheckSpecialProperty(rfKavrel5, u"All", aspect));
  EXPECT_EQ(aspect, 25);
  aspect = 26;
  EXPECT_TRUE(RegexFlavorCheckSpecialProperty(rfKavrel5, u"is_all", aspect));
  aspect = 31;
  EXPECT_FALSE(RegexFlavorCheckSpecialProperty(rfPerl508, u"Unicode", aspect));  // no {7,31}
  EXPECT_EQ(aspect, 31);
  aspect = 27;
  EXPECT_FALSE(RegexFlavorCheckSpecialProperty(rfPerl508, u"A n y", aspect));  // loose names need A7[51]
  EXPECT_EQ(aspect, 51);
  aspect = 26;
  EXPECT_FALSE(RegexFlavorCheckSpecialProperty(rfJava5, u"IsAll", aspect));
}

TEST(FlavorLookups, PosixClassNames) {
  struct Case {
    TRegexFlavor flavor;
    bool property;
    std::u16string name, canonical;
    bool ok;
    TRegexAspect reason, variant;
  };
  const Case cases[] = {
      {rfPerl508, false, u"alpha", u"alpha", true, {4, 37}, {4, 37}},
      {rfPerl508, false, u"ALPHA", u"alpha", false, {4, 39}, {4, 37}},
      {rfPerl508, false, u"d", u"d", false, {4, 49}, {4, 37}},
      {rfPerl508, false, u"word", u"word", true, {4, 37}, {4, 37}},
      {rfJava5, false, u"alpha", u"alpha", false, {4, 37}, {4, 37}},
      {rfJava5, true, u"Alpha", u"alpha", true, {4, 55}, {4, 55}},
      {rfJava5, true, u"alpha", u"alpha", false, {4, 56}, {4, 55}},
      {rfJava5, true, u"ASCII", u"ascii", true, {4, 55}, {4, 55}},
      {rfJava5, true, u"XDigit", u"xdigit", true, {4, 55}, {4, 55}},
      {rfJava5, true, u"IsAlpha", u"alpha", true, {4, 67}, {4, 67}},
      {rfJava5, true, u"isAlpha", u"alpha", false, {7, 57}, {4, 67}},
      {rfJava5, true, u"IsWord", u"word", false, {4, 77}, {4, 67}},
      {rfJava5, true, u"Is_Alpha", u"alpha", false, {7, 54}, {4, 67}},
      {rfPerl508, true, u"Is_alpha", u"alpha", true, {4, 67}, {4, 67}},
      {rfPOSIXBRE, true, u"Alpha", u"alpha", false, {4, 55}, {4, 55}},
  };
  for (const auto& c : cases) {
    TRegexAspect reason{9, 9}, variant{9, 9};
    EXPECT_EQ(RegexFlavorCheckPosixClass(c.flavor, c.property, c.name, c.canonical, reason, variant), c.ok)
        << Utf16ToUtf8(c.name) << " in " << int(c.flavor);
    EXPECT_EQ(reason, c.reason) << Utf16ToUtf8(c.name) << " in " << int(c.flavor);
    EXPECT_EQ(variant, c.variant) << Utf16ToUtf8(c.name) << " in " << int(c.flavor);
  }
}

TEST(FlavorLookups, PosixClassVariantsForWriting) {
  EXPECT_EQ(PosixClassVariant(rfKavrel5, u"alpha"), 37);
  EXPECT_EQ(PosixClassVariant(rfKavrel5, u"d"), 37);
  EXPECT_EQ(PosixClassVariant(rfPerl508, u"alpha"), 0);  // every variant has its F rule
  EXPECT_EQ(PosixClassVariant(rfTcl84, u"blank"), 37);   // the blank exception (A4[91])
  EXPECT_EQ(PosixClassVariant(rfTcl84, u"alpha"), 0);
  EXPECT_EQ(PosixClassVariant(rfJavaScriptMSIE, u"alpha"), 0);
  EXPECT_EQ(PosixClassVariant(rfPOSIXBRE, u"alpha"), 37);
  EXPECT_EQ(NegatedPosixClassVariant(rfKavrel5, u"alpha"), 0);
  EXPECT_EQ(PosixPunctClassVariant(rfPerl508, u"alpha"), 37);
  EXPECT_EQ(PosixPunctClassVariant(rfTcl84, u"punct"), 37);
  EXPECT_EQ(PosixPunctClassVariant(rfTcl84, u"blank"), 0);
  EXPECT_EQ(PosixPunctClassVariant(rfPOSIXBRE, u"punct"), 0);  // no A4[80]
  EXPECT_EQ(PosixPunctClassVariant(rfPOSIXBRE, u"print"), 0);  // no A4[83]
}

TEST(FlavorLookups, PosixCaseClasses) {
  EXPECT_TRUE(PosixCaseClassIgnoresCase(rfPerl508, u"upper", false, false, 37));   // A4[51]
  EXPECT_TRUE(PosixCaseClassIgnoresCase(rfPerl508, u"lower", true, false, 37));    // A4[50]
  EXPECT_FALSE(PosixCaseClassIgnoresCase(rfPerl508, u"upper", false, false, 55));  // A7[58] clear
  EXPECT_TRUE(PosixCaseClassIgnoresCase(rfPerl508, u"lower", false, false, 55));   // A7[60]
  EXPECT_TRUE(PosixCaseClassIgnoresCase(rfPerl508, u"upper", false, true, 67));    // row 1: A7[60]
  EXPECT_FALSE(PosixCaseClassIgnoresCase(rfPerl508, u"lower", true, true, 67));    // row 0 inside: A7[59]
  EXPECT_TRUE(PosixCaseClassIgnoresCase(rfPerl508, u"lower", true, false, 55));    // A7[61]
  EXPECT_FALSE(PosixCaseClassIgnoresCase(rfPerl508, u"alpha", false, false, 37));
  EXPECT_FALSE(PosixCaseClassIgnoresCase(rfPerl508, u"upper", false, false, 0));
}

TEST(FlavorLookups, CallBehaviour) {
  struct Case {
    int index;
    bool atomic, restores, stores;
  };
  // Kavrel5 has 127, 129, 130 and 134 of the bits 126..134.
  const Case cases[] = {{101, true, true, false}, {121, true, true, false}, {102, false, false, true},
                        {123, false, false, true}, {100, false, true, false}, {0, false, true, false}};
  for (const auto& c : cases) {
    bool a = false, r = false, s = false;
    RegexFlavorCallBehavior(rfKavrel5, c.index, a, r, s);
    EXPECT_EQ(a, c.atomic) << c.index;
    EXPECT_EQ(r, c.restores) << c.index;
    EXPECT_EQ(s, c.stores) << c.index;
  }
}

TEST(FlavorLookups, TclFlavors) {
  EXPECT_EQ(TclBREFlavorOf(rfTcl84), rfTclBRE84);
  EXPECT_EQ(TclBREFlavorOf(rfTcl86), rfTclBRE86);
  EXPECT_EQ(TclBREFlavorOf(rfPostgres), rfPostgresBRE);
  EXPECT_EQ(TclBREFlavorOf(static_cast<TRegexFlavor>(102)), 106);
  EXPECT_EQ(TclEREFlavorOf(rfTcl85), rfTclERE85);
  EXPECT_EQ(TclEREFlavorOf(rfKavrel5), rfPostgresERE);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(FlavorLookups, ChecksOverTheCharacterTables) {
  struct Case {
    TRegexFlavor flavor;
    int kind;  // 0 category, 1 script, 2 block
    std::u16string name;
    bool ok;
    uint8_t reason;
  };
  const Case cases[] = {
      {rfPerl508, 0, u"Uppercase_Letter", true, 22},
      {rfPerl508, 0, u"Decimal Digit Number", false, 14},
      {rfKavrel5, 0, u"letter", true, 19},
      {rfPerl508, 1, u"IsGreek", true, 35},
      {rfJava7, 1, u"isGreek", false, 57},
      {rfPCRE65, 1, u"Canadian_Aboriginal", true, 38},
      {rfPCRE65, 1, u"Canadian Aboriginal", false, 36},
      {rfDotNET11, 2, u"IsBasicLatin", true, 99},
      {rfDotNET11, 2, u"IsLatinExtended-A", false, 44},
      {rfDotNET20, 2, u"IsGreekandCoptic", true, 42},
      {rfPerl508, 2, u"InNoSuchBlock", false, 51},
  };
  for (const auto& c : cases) {
    uint8_t reason = 99;
    const bool ok = c.kind == 0   ? RegexFlavorCheckCategory(c.flavor, c.name, reason)
                    : c.kind == 1 ? RegexFlavorCheckScript(c.flavor, c.name, reason)
                                  : RegexFlavorCheckBlock(c.flavor, c.name, reason);
    EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.name);
    EXPECT_EQ(reason, c.reason) << Utf16ToUtf8(c.name);
  }
  EXPECT_EQ(UnicodeNameVariants().BlockStandard.size(), 106u);
  EXPECT_EQ(UnicodeNameVariants().ScriptStandard[1], u"Common");
}

}  // namespace
}  // namespace vtq
