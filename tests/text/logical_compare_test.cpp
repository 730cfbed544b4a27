#include "text/logical_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"

namespace vtq {
namespace {

int32_t Cmp(const char* a, const char* b) { return CompareLogical(Utf8ToUtf16(a), Utf8ToUtf16(b)); }

TEST(CompareLogical, OrdersPairs) {
  struct Case {
    const char* Lower;
    const char* Higher;
  };
  const Case cases[] = {
      {"Perl 5.8", "Perl 5.10"},
      {"PHP preg 5.2.4", "PHP preg 5.2.14–5.2.17"},
      {"VBscript", "Visual Basic 6"},  // case ignored: "vb" before "vi"
      {"abc", "ABD"},
      {"a2", "a10"},
      {"a", "a1"},                      // the shorter text first
      {"a1", "ab"},                     // a digit before a letter
      {"file 007", "file 8"},           // leading zeros ignored
      {"Ä", "ä"},                       // equal after lower-casing: plain code units decide
      {"ABC", "abc"},
      {"99999999999999999999", "100000000000000000000"},  // longer than any integer type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Lower) + " < " + c.Higher);
    EXPECT_LT(Cmp(c.Lower, c.Higher), 0);
    EXPECT_GT(Cmp(c.Higher, c.Lower), 0);
  }
  EXPECT_EQ(Cmp("Perl 5.10", "Perl 5.10"), 0);
  EXPECT_EQ(Cmp("", ""), 0);
  EXPECT_LT(Cmp("", "a"), 0);
}

TEST(CompareLogical, EqualValuesPutTheShorterRunFirstBeforeLaterText) {
  // "x1b" and "x01a": the runs are equal in value, so the later letters decide.
  EXPECT_LT(Cmp("x01a", "x1b"), 0);
  // Equal everywhere but in the run's length: the shorter run first.
  EXPECT_LT(Cmp("x1a", "x01a"), 0);
  EXPECT_LT(Cmp("x1", "x01"), 0);
}

TEST(CompareLogical, IsATotalOrderOnASample) {
  std::vector<std::u16string> names;
  for (const char* s : {"a", "A", "a1", "a01", "a001", "a2", "a10", "b", "B1", "b01", "", "1", "01", "001", "10"})
    names.push_back(Utf8ToUtf16(s));
  for (const auto& x : names)
    for (const auto& y : names) {
      EXPECT_EQ(CompareLogical(x, y) == 0, x == y);
      EXPECT_EQ(CompareLogical(x, y) < 0, CompareLogical(y, x) > 0);
      for (const auto& z : names)
        if (CompareLogical(x, y) < 0 && CompareLogical(y, z) < 0) {
          EXPECT_LT(CompareLogical(x, z), 0);
        }
    }
}

// The rules walked from the first unit, as the order is defined: every
// comparison must agree with it in sign. Pairs share starts of every kind
// (letters in both cases, digit runs with and without leading zeros, runs
// that go on differently after a common part), where a walk that skips what
// is equal may go wrong.
int32_t PlainWalk(std::u16string_view A, std::u16string_view B) {
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  auto lower = [](char16_t c) -> char16_t {
    if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
    if (c == u'Ä') return u'ä';
    return c;
  };
  size_t i = 0, j = 0;
  int32_t tie = 0;
  while (i < A.size() && j < B.size()) {
    if (digit(A[i]) && digit(B[j])) {
      const size_t a0 = i, b0 = j;
      while (i < A.size() && A[i] == u'0') ++i;
      while (j < B.size() && B[j] == u'0') ++j;
      const size_t as = i, bs = j;
      while (i < A.size() && digit(A[i])) ++i;
      while (j < B.size() && digit(B[j])) ++j;
      if (i - as != j - bs) return i - as < j - bs ? -1 : 1;
      const int32_t c = A.substr(as, i - as).compare(B.substr(bs, j - bs));
      if (c != 0) return c < 0 ? -1 : 1;
      if (tie == 0 && i - a0 != j - b0) tie = i - a0 < j - b0 ? -1 : 1;
      continue;
    }
    if (digit(A[i]) != digit(B[j])) return digit(A[i]) ? -1 : 1;
    if (lower(A[i]) != lower(B[j])) return lower(A[i]) < lower(B[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < A.size() || j < B.size()) return i < A.size() ? 1 : -1;
  if (tie != 0) return tie;
  const int32_t c = A.compare(B);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(CompareLogical, AgreesWithThePlainWalkOnTextsWithCommonStarts) {
  std::mt19937 random(95);
  const std::u16string units = u"0019aAbZ .Ää";
  auto piece = [&](size_t Max) {
    std::u16string s;
    for (size_t n = random() % (Max + 1); n > 0; --n) s += units[random() % units.size()];
    return s;
  };
  const std::u16string fixed[][2] = {
      {u"x19", u"x101"}, {u"x10", u"x019"}, {u"f0012.txt", u"f12.txt"}, {u"f12a", u"f012b"},
      {u"a1b2", u"a1b02"}, {u"a1b02", u"a01b2"}, {u"99", u"990"}, {u"abc", u"ABC"}, {u"Äb", u"äa"},
      {u"1", u"01"}, {u"", u"0"}, {u"name 7", u"name 07 x"},
  };
  for (const auto& f : fixed) {
    EXPECT_EQ(CompareLogical(f[0], f[1]), PlainWalk(f[0], f[1])) << Utf16ToUtf8(f[0]) << " ? " << Utf16ToUtf8(f[1]);
    EXPECT_EQ(CompareLogical(f[1], f[0]), PlainWalk(f[1], f[0])) << Utf16ToUtf8(f[1]) << " ? " << Utf16ToUtf8(f[0]);
  }
  for (int k = 0; k < 20000; ++k) {
    const std::u16string common = piece(6);
    const std::u16string a = common + piece(4), b = common + piece(4);
    const int32_t got = CompareLogical(a, b);
    ASSERT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, PlainWalk(a, b)) << Utf16ToUtf8(a) << " ? " << Utf16ToUtf8(b);
  }
}

int32_t SignOf(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int32_t HeadOrder(std::u16string_view A, std::u16string_view B) {
  const uint64_t a = LogicalHead(A), b = LogicalHead(B);
  return a < b ? -1 : a > b ? 1 : 0;
}

// Texts over units where the head's bytes change their form: digits and
// leading zeros, letters whose lower case is the same (K and the Kelvin sign),
// the units around EE where a character takes three bytes, wide units, a
// surrogate and FFFF; now and then a run of 300 digits.
std::u16string RandomText(std::mt19937& Random, size_t Max) {
  static const std::u16string units =
      std::u16string(u"0019aAkK\u212Ab .\u00C4\u00E4\u00EC\u00ED\u00EE\u00EF\u0100\u0130i\u4E2D\uFFFF") + char16_t(0xD800);
  std::u16string s;
  for (size_t n = Random() % (Max + 1); n > 0; --n) {
    if (Random() % 64 == 0) s += std::u16string(300, char16_t(u'1' + Random() % 2));
    s += units[Random() % units.size()];
  }
  return s;
}

TEST(LogicalHead, DifferentHeadsOrderAsTheCompare) {
  // Pairs the first eight bytes tell apart, by each rule.
  const std::u16string apart[][2] = {
      {u"a2", u"a10"},   {u"a", u"a1"},    {u"a1", u"ab"},   {u"", u"0"},     {u"file 007", u"file 8"},
      {u"abc", u"ABD"},  {u"9", u"10"},    {u"x\u00ED", u"x\u00EE"}, {u"\u00EE", u"\u0100"}, {u"\u4E2D", u"\uFFFF"},
      {u"12345", u"12346"}, {std::u16string(254, u'9'), std::u16string(300, u'1')},
  };
  for (const auto& p : apart) {
    SCOPED_TRACE(Utf16ToUtf8(p[0]) + " < " + Utf16ToUtf8(p[1]));
    ASSERT_LT(CompareLogical(p[0], p[1]), 0);
    EXPECT_EQ(HeadOrder(p[0], p[1]), -1);
    EXPECT_EQ(HeadOrder(p[1], p[0]), 1);
  }
  // Equal heads where the difference lies further on or in a tie-break.
  const std::u16string together[][2] = {
      {u"ABC", u"abc"}, {u"x1", u"x01"}, {u"k", u"\u212A"}, {u"longname1", u"longname2"}, {u"a1", u"a01"},
  };
  for (const auto& p : together) EXPECT_EQ(HeadOrder(p[0], p[1]), 0) << Utf16ToUtf8(p[0]) << " ? " << Utf16ToUtf8(p[1]);
  std::mt19937 random(77);
  int decided = 0;
  for (int k = 0; k < 40000; ++k) {
    const std::u16string common = RandomText(random, 4);
    const std::u16string a = common + RandomText(random, 5), b = common + RandomText(random, 5);
    const int32_t head = HeadOrder(a, b);
    if (head == 0) continue;
    ++decided;
    ASSERT_EQ(head, SignOf(CompareLogical(a, b))) << Utf16ToUtf8(a) << " ? " << Utf16ToUtf8(b);
  }
  EXPECT_GT(decided, 20000);
}

TEST(SortLogically, OrdersNamesThatStartAlike) {
  // Lists whose names all start with the same units, ending inside a digit
  // run or not: the run's value still counts from its first digit.
  const std::vector<std::vector<std::u16string>> lists = {
      {u"105a", u"16"},
      {u"IMG_20230101_1.jpg", u"IMG_2023011_2.jpg", u"IMG_20230101_01.jpg", u"img_2023012.jpg"},
      {u"a", u"a1", u"A"},
      {u"x10", u"x9", u"x09", u"x1"},
  };
  for (std::vector<std::u16string> names : lists) {
    std::vector<std::u16string> expected = names;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::u16string& A, const std::u16string& B) { return CompareLogical(A, B) < 0; });
    SortLogically(names, [](const std::u16string& N) -> std::u16string_view { return N; });
    EXPECT_EQ(names, expected) << Utf16ToUtf8(expected[0]);
  }
}

TEST(SortLogically, GivesTheStableSortOfTheCompare) {
  // Lists with repeated names (tagged by their place) and names whose heads
  // are equal: the result is what a stable sort by CompareLogical gives.
  std::mt19937 random(95);
  using TItem = std::pair<std::u16string, int>;
  const std::u16string stems[] = {u"", u"f", u"File ", u"Stra\u00DFenverh\u00E4ltnisse ", u"a1b", u"007"};
  for (int list = 0; list < 400; ++list) {
    std::vector<TItem> items;
    const size_t size = random() % 40;
    for (size_t i = 0; i < size; ++i) {
      if (!items.empty() && random() % 5 == 0) items.push_back({items[random() % items.size()].first, int(i)});
      else items.push_back({stems[random() % std::size(stems)] + RandomText(random, 4), int(i)});
    }
    if (list % 2 == 1) {
      // All names of the list start alike (the heads are taken after that).
      const std::u16string stem = stems[random() % std::size(stems)] + RandomText(random, 3);
      for (TItem& i : items) i.first = stem + i.first;
    }
    std::vector<TItem> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TItem& A, const TItem& B) { return CompareLogical(A.first, B.first) < 0; });
    SortLogically(items, [](const TItem& I) -> std::u16string_view { return I.first; });
    ASSERT_EQ(items, expected) << "list " << list;
  }
}

}  // namespace
}  // namespace vtq
