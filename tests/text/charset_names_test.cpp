/*
 * Checks the mapping between charset labels and encoding numbers in both directions. A label is
 * normalised and then looked up in one of two tables, one for Unicode encodings and one for the
 * rest, and the tables are compared row by row with a data file. The other direction reads a name
 * by encoding number and is not an inverse: 141 is written as US-ASCII, but that label reads back
 * as 99.
 */
#include <gtest/gtest.h>

#include "support/tsv.h"

#include <set>
#include <string>

#include "platform/utf.h"
#include "text/charset_names.h"

namespace vtq {
namespace {

// Encoding is compared only when Known is true; the rows for unknown labels put 0 there.
struct LabelCase {
  const char16_t* Label;
  bool Known;
  int Encoding;
};

TEST(CharsetNames, LabelsGiveTheirEncoding) {
  const LabelCase cases[] = {
      {u"ISO-8859-1", true, 18}, {u"latin1", true, 18},      {u"US-ASCII", true, 99},
      {u"x-mac-roman", true, 182}, {u"EUC-KR", true, 101},   {u"GB2312", true, 102},
      {u"Big5", true, 103},      {u"KOI8-R", true, 48},      {u"tis-620", true, 17},
      {u"utf-16", true, 6},      {u"UTF-32BE", true, 5},     {u"utf 8", true, 1},
      {u"Shift_JIS", true, 100}, {u"\tWindows_1252 \r\n", true, 10}, {u"U-FFFF", true, 140},
      {u"ISO-2022-JP", false, 0}, {u"UTF-7", false, 0},      {u"cp037", false, 0},
      {u"", false, 0},           {u" -_ ", false, 0},        {u"utf8.", false, 0},
      {u"ms_kanji", false, 0},  // "_" is dropped by the normalisation, so the label cannot match
  };
  for (const auto& c : cases) {
    // 250 is no expected result in the table, so finding it afterwards shows that a failed lookup
    // left the output argument untouched.
    EncodingId e = 250;
    EXPECT_EQ(CharsetNameToEncoding(c.Label, e), c.Known) << Utf16ToUtf8(c.Label);
    EXPECT_EQ(e, c.Known ? c.Encoding : 250) << Utf16ToUtf8(c.Label);
  }
}

TEST(CharsetNames, NormalisationTouchesOnlyAsciiLettersAndSeparators) {
  EXPECT_EQ(NormalizeCharsetName(u"Windows_1252 "), u"windows1252");
  EXPECT_EQ(NormalizeCharsetName(u"UTF-8"), u"utf8");
  EXPECT_EQ(NormalizeCharsetName(u"ISO_8859-1:1987"), u"iso88591:1987");
  // The length is given because the text holds a null character, at which the constructor would
  // otherwise stop. The literal is split so that the C does not become a third digit of \x1F.
  // Controls are dropped, and the non-ASCII capital keeps its case.
  EXPECT_EQ(NormalizeCharsetName(std::u16string(u"A\0B\x1F" u"C.+Ä", 8)), u"abc.+Ä");
  EXPECT_EQ(NormalizeCharsetName(u""), u"");
}

// The two label tables hold exactly the rows of the data file; the Unicode
// lookup knows only its own labels and the other lookup only the rest.
TEST(CharsetNames, LookupsMatchTheDataFile) {
  const auto rows = test::ReadTsv("text/data/charset_labels.tsv", true);
  int unicode = 0, other = 0;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    const std::u16string label = Utf8ToUtf16(r[2]);
    const bool isUnicode = r[0] == "unicode";
    (isUnicode ? unicode : other)++;
    // Separate outputs are used because both lookups run on every row and exactly one of them may
    // succeed; the successful one is then compared with the number in the row.
    EncodingId e = 0, f = 0;
    EXPECT_EQ(UnicodeCharsetToEncoding(label, e), isUnicode) << r[2];
    EXPECT_EQ(CharsetToEncoding(label, f), !isUnicode) << r[2];
    EXPECT_EQ(isUnicode ? e : f, std::stoi(r[1])) << r[2];
  }
  EXPECT_EQ(unicode, 17);
  EXPECT_EQ(other, 278);
}

// These numbers can still have a name for writing: 141, 193 and 215 appear here and in the name
// table of the next test.
TEST(CharsetNames, NoLabelNamesTheUnrecognisedEncodings) {
  std::set<int> named;
  for (const auto& r : test::ReadTsv("text/data/charset_labels.tsv", true)) named.insert(std::stoi(r[1]));
  for (int e : {0, 50, 51, 52, 53, 55, 105, 106, 130, 141, 142, 143, 193, 200, 210, 215, 218, 230})
    EXPECT_EQ(named.count(e), 0u) << e;
}

TEST(CharsetNames, HtmlNamesForEveryEncodingInUse) {
  const struct {
    int Id;
    const char16_t* Name;
  } cases[] = {{182, u"mac"},     {17, u"tis-620"},     {99, u"US-ASCII"},      {140, u"US-ASCII"},
               {141, u"US-ASCII"}, {142, u"US-ASCII"}, {143, u"US-ASCII"},     {0, u"ISO-8859-1"},
               {215, u"ISO-2022-KR"}, {193, u"mac-gujarati"}, {104, u"EUC-jp"}, {105, u"EUC-JP"},
               {2, u""},          {230, u"TSCII"},      {231, u""},             {255, u""}};
  for (const auto& c : cases) EXPECT_EQ(EncodingCharsetNames[c.Id], c.Name) << c.Id;
  int named = 0;
  for (int id = 0; id < kEncodingIdCount; ++id) {
    // A name must be present exactly when the encoding is in use, so adding an encoding without a
    // name fails here, and so does the reverse.
    EXPECT_EQ(!EncodingCharsetNames[id].empty(), EncodingInUse(id)) << id;
    named += !EncodingCharsetNames[id].empty();
  }
  EXPECT_EQ(named, 130);
}

// An encoding is compatible with itself even where it matches no other listed one: 200 goes with
// 200 but not with 1.
TEST(CharsetNames, CompatibleEncodings) {
  const struct {
    int A, B;
    bool Compatible;
  } cases[] = {{10, 1, true},   {0, 99, true},   {99, 141, true},  {50, 52, true},  {10, 50, false},
               {6, 10, false},  {104, 10, false}, {7, 7, true},    {1, 0, true},    {161, 72, true},
               {73, 10, false}, {52, 10, false},  {200, 200, true}, {200, 1, false}, {255, 254, false}};
  for (const auto& c : cases) EXPECT_EQ(EncodingsCompatible(c.A, c.B), c.Compatible) << c.A << "," << c.B;
}

}  // namespace
}  // namespace vtq
