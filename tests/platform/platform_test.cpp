#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/exception.h"
#include "platform/format.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/set.h"
#include "platform/utf.h"

namespace vtq {
namespace {

TEST(Utf, RoundTripsAndReplacesIllFormedInput) {
  EXPECT_EQ(Utf8ToUtf16("caf\xC3\xA9"), u"café");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  // Truncated sequence, overlong form, encoded surrogate, lone continuation.
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\xFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\xFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\xFFFD");
  EXPECT_EQ(Utf8ToUtf16("\x80z"), u"\xFFFDz");
  // A lone surrogate is never written out as CESU-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");
}

// Conversions of an ASCII run followed by one other piece and more ASCII,
// for runs of many lengths: the ASCII start is taken apart from the rest.
TEST(Utf, AsciiRunsOfEveryLengthBeforeAndAfterOtherPieces) {
  struct Piece {
    std::string Utf8;
    std::u16string Utf16;
  };
  const Piece pieces[] = {
      {"", u""},
      {"\x7F", u"\x7F"},
      {"\xC2\x80", u"\x80"},
      {"caf\xC3\xA9", u"café"},
      {"\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
      {"\xF0\x9F\x98\x80", std::u16string(u"\xD83D\xDE00")},
      {"\xEF\xBF\xBD", u"\xFFFD"},
  };
  const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/._-~";
  for (size_t before : {0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 64})
    for (size_t after : {0, 1, 16})
      for (const Piece& p : pieces) {
        const std::string head = ascii.substr(0, before), tail = ascii.substr(ascii.size() - after);
        const std::u16string head16(head.begin(), head.end()), tail16(tail.begin(), tail.end());
        SCOPED_TRACE(head + "|" + p.Utf8 + "|" + tail);
        EXPECT_EQ(Utf8ToUtf16(head + p.Utf8 + tail), head16 + p.Utf16 + tail16);
        EXPECT_EQ(Utf16ToUtf8(head16 + p.Utf16 + tail16), head + p.Utf8 + tail);
      }
  // Ill-formed pieces after an ASCII run, and at the very end.
  for (size_t before : {0, 1, 16, 40}) {
    const std::string head = ascii.substr(0, before);
    const std::u16string head16(head.begin(), head.end());
    EXPECT_EQ(Utf8ToUtf16(head + "\xC3"), head16 + u"\xFFFD");
    EXPECT_EQ(Utf8ToUtf16(head + "\x80z"), head16 + u"\xFFFDz");
    EXPECT_EQ(Utf8ToUtf16(head + "\xC0\xAFz"), head16 + u"\xFFFDz");
    EXPECT_EQ(Utf16ToUtf8(head16 + std::u16string(1, 0xDC00) + u"z"), head + "\xEF\xBF\xBDz");
    EXPECT_EQ(Utf16ToUtf8(head16 + std::u16string(1, 0xD800)), head + "\xEF\xBF\xBD");
  }
}

TEST(Format, FillsTemplates) {
  EXPECT_EQ(Format(u"%s is not a valid data format", {u"UTF8"}), u"UTF8 is not a valid data format");
  EXPECT_EQ(Format(u"列表索引越界 (%d)", {3}), u"列表索引越界 (3)");
  EXPECT_EQ(Format(u"%5d|%-3s|%.3d|%x|%%", {42, u"a", 7, 255}), u"   42|a  |007|ff|%");
  EXPECT_EQ(Format(u"%.2f", {1.5}), u"1.50");
  // Too few arguments: the specifier stays as it is.
  EXPECT_EQ(Format(u"%s and %s", {u"one"}), u"one and %s");
  // Indexed arguments, in any order; the next plain specifier follows the index.
  EXPECT_EQ(Format(u"意外的字符\"%0:s\"在字节位置 %1:d", {u"x", 12}), u"意外的字符\"x\"在字节位置 12");
  EXPECT_EQ(Format(u"%1:s<%0:s>%s", {u"a", u"b", u"c"}), u"b<a>b");
  EXPECT_EQ(Format(u"%5:s|%0: d", {u"a"}), u"%5:s|%0: d");
  EXPECT_EQ(Format(u"[%1:4d|%0:-3s|%1:.3d]", {u"a", 7}), u"[   7|a  |007]");
}

TEST(Format, IndexedPlaceholdersAndUpperCaseLetters) {
  struct Case {
    const char16_t* pattern;
    const char16_t* expected;
  } cases[] = {
      {u"%S 的重做", u"A 的重做"},
      {u"换用\"%0: s\"剪贴板中的文本与\"%1: s\"", u"换用\"A\"剪贴板中的文本与\"B\""},
      {u"%1:s-%0:s", u"B-A"},
      {u"%1︰|%0: ", u"B|A"},
      {u"%1: d", u"B"},
      {u"%0:s %s", u"A B"},  // continues after the indexed argument
      {u"%5:s", u"%5:s"},    // no such argument: left as it stands
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStored(c.pattern, {u"A", u"B"}), c.expected) << Utf16ToUtf8(c.pattern);
  EXPECT_EQ(NormalizeStoredPlaceholders(u"%0: s|%1︰|%1: |%1:5d|100%%"), u"%0:s|%1:s|%1:s|%1:5d|100%%");
  EXPECT_EQ(Format(u"%0:d/%1:x", {12, 255}), u"12/ff");
}

TEST(Format, UpperCaseStringAndNumberLetters) {
  // Templates written with "%S" and "%D" fill like "%s" and "%d".
  EXPECT_EQ(Format(u"%S 的重做", {u"键入"}), u"键入 的重做");
  EXPECT_EQ(Format(u"%D 组没有参加这场比赛", {12}), u"12 组没有参加这场比赛");
  EXPECT_EQ(Format(u"%S/%D/%s/%d", {u"键入", -3, u"键入", 12}), u"键入/-3/键入/12");
  EXPECT_EQ(Format(u"%3D|%-4S|%.3D", {12, u"键入", 7}), u" 12|键入  |007");
}

TEST(Format, StoredNumberPlaceholders) {
  struct Case {
    const char16_t* pattern;
    const char16_t* expected;
  } cases[] = {
      {u"%0: s 仅支持 $%1: d 插入", u"N 仅支持 $12 插入"},
      {u"使用 \\%1:d 或 $%1︰ 为编号", u"使用 \\12 或 $12 为编号"},  // blank after ︰ kept
      {u"${%1: d} 而 \\g < %1: d >", u"${12} 而 \\g < 12 >"},
      {u"%0: d-%0: d", u"N-N"},  // a text argument under a number placeholder stays text
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStored(c.pattern, {u"N", 12}), c.expected) << Utf16ToUtf8(c.pattern);
  EXPECT_EQ(FormatStored(u"反向引用 %0: d 与 %0: d", {-2}), u"反向引用 -2 与 -2");
}

// Absurd widths and precisions are capped at 4096: nothing overflows and
// nothing grows without bound.
TEST(Format, CapsAbsurdWidths) {
  struct Case {
    std::u16string Pattern;
    FormatArg Arg;
    size_t Length;
  } cases[] = {
      {u"%99999999999999999999d", 7, 4096},
      {u"%-99999999999999999999s", u"ab", 4096},
      {u"%.99999999999999999999d", 7, 4096},
      {u"%.99999999999999999999f", 1.5, 4098},  // "1." and the capped digits
      {u"%.300f", 1e300, 301 + 1 + 300},         // longer than any fixed buffer
      {u"%4096d", 7, 4096},
  };
  for (const Case& c : cases) {
    const std::u16string out = Format(c.Pattern, {c.Arg});
    EXPECT_EQ(out.size(), c.Length) << out.substr(0, 20).size();
  }
  EXPECT_EQ(Format(u"%.300f", {1e300}).substr(0, 4), u"1000");
  // An index too large for any argument list never wraps round to a valid one.
  EXPECT_EQ(Format(u"%18446744073709551616:s", {u"a"}), u"%18446744073709551616:s");
}

// "%n" groups the integer digits by the locale's separator; the test pins
// both separators and puts them back.
TEST(Format, NumbersWithDigitGroups) {
  const char16_t thousands = ThousandSeparator(), decimal = DecimalSeparator();
  SetThousandSeparator(u',');
  SetDecimalSeparator(u'.');
  struct TCase {
    const char16_t* Pattern;
    double Value;
    const char16_t* Expected;
  } cases[] = {
      {u"%.0n", 1234567.0, u"1,234,567"},
      {u"%.0n", 100000.0, u"100,000"},
      {u"%.0n", 999.0, u"999"},
      {u"%.0n", 0.0, u"0"},
      {u"%.0n", -1234.0, u"-1,234"},
      {u"%.0n", 1234.6, u"1,235"},
      {u"%n", 1234.5, u"1,234.50"},
      {u"%.1n", 12.25, u"12.2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.Pattern, {c.Value}), c.Expected) << Utf16ToUtf8(c.Pattern);
  EXPECT_EQ(Format(u"%1:.0n/%0:.0n", {2000.0, 1000.0}), u"1,000/2,000");
  EXPECT_EQ(Format(u"%.0n 与 %.0n", {1234567.0, 100000.0}), u"1,234,567 与 100,000");
  EXPECT_EQ(Format(u"%.0n", {int64_t(12345)}), u"12,345");  // an integer argument too
  SetThousandSeparator(u'.');
  SetDecimalSeparator(u',');
  EXPECT_EQ(Format(u"%.0n|%.2n", {1234567.0, 1234.5}), u"1.234.567|1.234,50");
  SetThousandSeparator(thousands);
  SetDecimalSeparator(decimal);
}

TEST(Exception, CarriesUtf16MessageAndUtf8What) {
  try {
    throw Exception(u"重复");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"重复");
    EXPECT_STREQ(e.what(), "\xE9\x87\x8D\xE5\xA4\x8D");
  }
}

TEST(Resources, FindAndRequire) {
  static const unsigned char blob[] = {1, 2, 3};
  ResourceStore::add("TESTBLOB", blob, sizeof blob);
  EXPECT_EQ(ResourceStore::find("testblob").size, 3u);
  EXPECT_TRUE(ResourceStore::find("NOSUCH").empty());
  EXPECT_THROW(ResourceStore::require("NOSUCH"), EResourceNotFound);
  ResourceStore::remove("TESTBLOB");
  EXPECT_TRUE(ResourceStore::find("TESTBLOB").empty());
}

enum TColour : uint8_t { clRed, clGreen, clBlue };

TEST(Set, Algebra) {
  Set<TColour, 3> a{clRed, clGreen};
  Set<TColour, 3> b{clGreen, clBlue};
  EXPECT_TRUE((a * b).Contains(clGreen));
  EXPECT_EQ((a * b).Count(), 1u);
  EXPECT_EQ((a + b).Count(), 3u);
  EXPECT_FALSE((a - b).Contains(clGreen));
  EXPECT_TRUE((a - b).SubsetOf(a));
  EXPECT_TRUE(Set<TColour>().Empty());
  EXPECT_EQ((Set<int, 64>::Range(3, 5)).Count(), 3u);
}

TEST(Locale, CodePageFromLocaleName) {
  struct Case {
    const char* name;
    int cp;
  } cases[] = {{"ja_JP.UTF-8", 932}, {"zh_CN.UTF-8", 936}, {"zh_SG", 936}, {"zh_TW.Big5", 950},
               {"zh_HK", 950},       {"ko_KR", 949},       {"th_TH", 874}, {"pl_PL", 1250},
               {"ru_RU.KOI8-R", 1251}, {"el_GR", 1253},    {"tr_TR", 1254}, {"he_IL", 1255},
               {"fa_IR", 1256},      {"lt_LT", 1257},      {"vi_VN", 1258}, {"en_US.UTF-8", 1252},
               {"de_DE@euro", 1252}};
  for (const auto& c : cases) EXPECT_EQ(AnsiCodePageForLocaleName(c.name), c.cp) << c.name;
}

TEST(Locale, EnvironmentOverride) {
  setenv("VANTORIQUE_ANSI_CODEPAGE", "932", 1);
  EXPECT_EQ(AnsiCodePage(), 932);
  setenv("VANTORIQUE_ANSI_CODEPAGE", "1252abc", 1);
  EXPECT_EQ(AnsiCodePage(), 0);
  setenv("VANTORIQUE_ANSI_CODEPAGE", "1252", 1);
  EXPECT_EQ(AnsiCodePage(), 1252);
}

}  // namespace
}  // namespace vtq
