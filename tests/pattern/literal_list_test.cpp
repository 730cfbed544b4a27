/*
 * Tests the search for many strings at once, over UTF-16 text, UTF-8 blocks and raw bytes. The
 * strings are put into a trie; FindFirst takes a start position, an end offset and a buffer, and
 * returns the index of the string found, while MatchStart and MatchEnd hold its place. FindNext
 * goes on from there until it returns -1. The rule under test is that the first start in search
 * direction wins, then the longest string, then the lowest index. Fixed cases cover the options
 * and bad input, and two randomized tests compare the results with simple reference searches.
 */
#include "pattern/literal_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// A search result in characters of a UTF-16 text (byte offset / 2).
struct Hit {
  int32_t index;
  // In a backward search this is the right end of the hit and lies above end: "abc" found from the
  // end of "abcabc" is 6 to 3.
  int32_t start;
  int32_t end;
  bool operator==(const Hit&) const = default;
};

// Lets a failed comparison print the hits in readable form.
std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << "{" << h.index << ", " << h.start << ", " << h.end << "}";
}

Hit HitOf(const TPatternStrings& s, int32_t index) {
  // After a miss the match positions are not looked at, so all misses compare equal.
  if (index < 0) return {-1, -1, -1};
  return {index, s.MatchStart.Offset / 2, s.MatchEnd.Offset / 2};
}

struct Options {
  bool caseless = false;
  bool backward = false;
  bool wholeWords = false;
  bool exact = false;
};

// Every hit of a search over the whole text (FindFirst, then FindNext).
std::vector<Hit> AllHits(const std::vector<std::u16string>& list, const std::u16string& text, Options o) {
  // The second argument is the index of the last string to use, not a count, hence size minus one.
  TPatternStrings s(list, static_cast<int32_t>(list.size()) - 1, o.caseless, o.backward, o.wholeWords, o.exact);
  TKVEditorDataUnicodeString data(text);
  const int32_t size = data.Size;
  std::vector<Hit> hits;
  // The range follows the direction: a backward search starts at the end of the data and has 0 as
  // its limit.
  int32_t r = o.backward ? s.FindFirst(data.PosAt(size), 0, &data) : s.FindFirst(data.PosAt(0), size, &data);
  // The cap keeps a FindNext that never reports an end from hanging the test.
  while (r >= 0 && hits.size() < 100) {
    hits.push_back(HitOf(s, r));
    r = s.FindNext();
  }
  EXPECT_EQ(s.Buffer, nullptr) << "a search that ends finds nothing more and drops its buffer";
  return hits;
}

TEST(LiteralListTest, FirstStartThenLongestThenLowestIndex) {
  const struct {
    std::vector<std::u16string> list;
    std::u16string text;
    Options options;
    // Hits don't overlap: "aa" in "aaaaa" is found at 0 and 2, and the fifth letter is left over.
    // In "abce" the string "abcd" starts earlier but fails at its last character, so "bc" at 1
    // must still be found. In "ushers", "she" at 1 beats both strings that begin at 2. For whole
    // words the underscore counts as part of a word and the comma doesn't. Exact mode accepts only
    // a string that fills the entire range.
    std::vector<Hit> hits;
  } cases[] = {
      {{u"ab", u"abc"}, u"abcd", {}, {{1, 0, 3}}},
      {{u"bc", u"abcd"}, u"abce", {}, {{0, 1, 3}}},
      {{u"bc", u"abcd"}, u"abcd", {}, {{1, 0, 4}}},
      {{u"x", u"ab", u"ab"}, u"zabz", {}, {{1, 1, 3}}},
      {{u"a"}, u"banana", {}, {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}}},
      {{u"aa"}, u"aaaaa", {}, {{0, 0, 2}, {0, 2, 4}}},
      {{u"abc"}, u"abcabc", {.backward = true}, {{0, 6, 3}, {0, 3, 0}}},
      {{u"cat"}, u"cats cat", {.wholeWords = true}, {{0, 5, 8}}},
      {{u"cat"}, u"cat,cat_ cat", {.wholeWords = true}, {{0, 0, 3}, {0, 9, 12}}},
      {{u"50%"}, u"50% 50%", {.wholeWords = true}, {}},
      {{u"Straße"}, u"in STRAßE", {.caseless = true}, {{0, 3, 9}}},
      {{u"ab", u"abc"}, u"abc", {.exact = true}, {{1, 0, 3}}},
      {{u"ab"}, u"abc", {.exact = true}, {}},
      {{u"bc"}, u"abc", {.exact = true}, {}},
      {{u"he", u"she", u"hers"}, u"ushers", {}, {{1, 1, 4}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllHits(c.list, c.text, c.options), c.hits) << Utf16ToUtf8(c.text);
  }
}

TEST(LiteralListTest, ExactFindNextAlwaysEnds) {
  TPatternStrings s({u"abc"}, 0, false, false, false, true);
  TKVEditorDataUnicodeString data(u"abc");
  ASSERT_EQ(s.FindFirst(data.PosAt(0), data.Size, &data), 0);
  // An exact match uses up the whole range, so there can be no second one, and the search lets go
  // of its buffer.
  EXPECT_EQ(s.FindNext(), -1);
  EXPECT_EQ(s.Buffer, nullptr);
}

TEST(LiteralListTest, TrieIsSortedAndDepthFirst) {
  // "ba", "a", "bc", "b": top level a, b; b's children a, c follow the level.
  TPatternStrings s({u"ba", u"a", u"bc", u"b", u"a"}, 4, false, false, false, false);
  // Five strings need four nodes: "ba" and "bc" share the node for b, which itself ends the string
  // "b", and the two equal strings "a" end in the same node.
  ASSERT_EQ(s.NodeCount, 4);
  const auto& n = *s.Nodes;
  // First and last are both inclusive, for the top level as for the children of a node. A node
  // without children has -1 as its first child.
  EXPECT_EQ(s.RootFirst, 0);
  EXPECT_EQ(s.RootLast, 1);
  EXPECT_EQ(n[0].Ch, u'a');
  EXPECT_EQ(n[0].StringIndex, 1) << "equal strings keep the lowest index";
  EXPECT_EQ(n[0].FirstChild, -1);
  EXPECT_EQ(n[1].Ch, u'b');
  EXPECT_EQ(n[1].StringIndex, 3);
  EXPECT_EQ(n[1].FirstChild, 2);
  EXPECT_EQ(n[1].LastChild, 3);
  EXPECT_EQ(n[2].Ch, u'a');
  EXPECT_EQ(n[2].StringIndex, 0);
  EXPECT_EQ(n[3].Ch, u'c');
  EXPECT_EQ(n[3].StringIndex, 2);
  EXPECT_EQ(s.MaxLength, 2);
  EXPECT_EQ(s.StateNode.size(), 3u) << "at least three state entries";
}

TEST(LiteralListTest, BadRangesAndListsFindNothing) {
  TKVEditorDataUnicodeString data(u"abc");
  TPatternStrings s({u"abc"}, 0, false, false, false, false);
  EXPECT_EQ(s.FindFirst(data.PosAt(0), 0, &data), -1) << "empty range";
  // A forward search from 4 with its limit at 2 is turned down rather than run backward.
  EXPECT_EQ(s.FindFirst(data.PosAt(4), 2, &data), -1) << "range against the direction";
  EXPECT_EQ(s.FindFirst(data.PosAt(0), data.Size + 10, &data), -1) << "end beyond the buffer";
  EXPECT_EQ(s.FindFirst(data.PosAt(0), data.Size, nullptr), -1);
  TPatternStrings exact({u"abc"}, 0, false, false, false, true);
  EXPECT_EQ(exact.FindFirst(data.PosAt(2), 2, &data), -1) << "empty range in exact mode";

  // Empty strings and a High beyond the list neither crash nor match.
  TPatternStrings odd({u"", u"b"}, 7, false, false, false, false);
  // The upper index 7 is cut down to the two strings present. The empty string is never found but
  // keeps its place in the list, so "b" is still reported as 1.
  EXPECT_EQ(odd.Count, 2);
  EXPECT_EQ(odd.FindFirst(data.PosAt(0), data.Size, &data), 1);
  // An upper index of -1 means no strings at all, though the list has one.
  TPatternStrings none({u"a"}, -1, false, false, false, false);
  EXPECT_EQ(none.FindFirst(data.PosAt(0), data.Size, &data), -1);
}

TEST(LiteralListTest, CopiesShareTheTrieAndSearchApart) {
  TPatternStrings s({u"na", u"ban"}, 1, false, false, false, false);
  auto copy = TPatternStrings::CreateCopy(s);
  EXPECT_EQ(copy->Nodes.get(), s.Nodes.get());
  TKVEditorDataUnicodeString a(u"banana"), b(u"xxna");
  EXPECT_EQ(s.FindFirst(a.PosAt(0), a.Size, &a), 1);
  EXPECT_EQ(copy->FindFirst(b.PosAt(0), b.Size, &b), 0);
  // The copy has searched another buffer in between, and this search still goes on from its own
  // place: after "ban" it finds "na" at unit 4, byte 8.
  EXPECT_EQ(s.FindNext(), 0);
  EXPECT_EQ(s.MatchStart.Offset, 8);
  EXPECT_EQ(copy->MatchStart.Offset, 4);
}

// Copies search in parallel threads: each has its own state over the shared trie.
TEST(LiteralListTest, CopiesSearchInParallel) {
  TPatternStrings source({u"needle", u"pin"}, 1, true, false, false, false);
  std::u16string hay(5000, u'x');
  hay += u"NEEDLE";
  // Each thread makes its own copy, text buffer and counter; what they share is the source,
  // captured by reference, which has to live until both are joined. The counters are read only
  // after the joins.
  auto search = [&](int expectIndex, std::u16string text, int* found) {
    auto copy = TPatternStrings::CreateCopy(source);
    TKVEditorDataUnicodeString data(text);
    // Every FindFirst starts afresh on the same copy, so results of the previous round must not
    // affect the next one.
    for (int i = 0; i < 50; ++i)
      if (copy->FindFirst(data.PosAt(0), data.Size, &data) == expectIndex) ++*found;
  };
  int a = 0, b = 0;
  std::thread t1(search, 0, hay, &a);
  std::thread t2(search, 1, u"a pin here", &b);
  t1.join();
  t2.join();
  EXPECT_EQ(a, 50);
  EXPECT_EQ(b, 50);
}

// The result rule checked against a plain search over random texts.
TEST(LiteralListTest, AgreesWithAPlainSearch) {
  // The fixed seed gives the same rounds on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  auto word = [&](size_t maxLen) {
    std::u16string w;
    const size_t n = 1 + rng() % maxLen;
    // With just three letters, shared prefixes, repeated strings and hits are frequent in short
    // texts.
    for (size_t i = 0; i < n; ++i) w += static_cast<char16_t>(u'a' + rng() % 3);
    return w;
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::u16string> list;
    const size_t count = 1 + rng() % 5;
    for (size_t i = 0; i < count; ++i) list.push_back(word(4));
    const std::u16string text = word(14);
    const bool backward = round % 2 == 1;
    // Plain reference: scan starts in search direction.
    Hit expected{-1, -1, -1};
    const int32_t n = static_cast<int32_t>(text.size());
    // k is the distance from the side where the search begins, and the loop ends at the first k
    // with a hit, which is the "first start" part of the rule.
    for (int32_t k = 0; k < n && expected.index < 0; ++k) {
      size_t bestLen = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        const std::u16string& w = list[i];
        const int32_t len = static_cast<int32_t>(w.size());
        bool ok;
        if (!backward) {
          ok = k + len <= n && text.compare(static_cast<size_t>(k), w.size(), w) == 0;
        } else {
          // Going backward, a candidate ends at n - k and extends to the left. With n = 5 and k =
          // 1, a string of length 2 is compared at 2 and reported as 4 to 2.
          const int32_t right = n - k;
          ok = right - len >= 0 && text.compare(static_cast<size_t>(right - len), w.size(), w) == 0;
        }
        // Being strict, the comparison lets a longer string replace the best one but not an
        // equally long one, so the lowest index stays.
        if (ok && w.size() > bestLen) {
          bestLen = w.size();
          expected = backward ? Hit{static_cast<int32_t>(i), n - k, n - k - len}
                              : Hit{static_cast<int32_t>(i), k, k + len};
        }
      }
    }
    TPatternStrings s(list, static_cast<int32_t>(list.size()) - 1, false, backward, false, false);
    TKVEditorDataUnicodeString data(text);
    const int32_t r =
        backward ? s.FindFirst(data.PosAt(data.Size), 0, &data) : s.FindFirst(data.PosAt(0), data.Size, &data);
    std::string listText;
    for (const auto& w : list) listText += Utf16ToUtf8(w) + " ";
    ASSERT_EQ(HitOf(s, r), expected) << "list " << listText << "text " << Utf16ToUtf8(text) << " backward "
                                     << backward;
  }
}

// Takes each char as one raw byte, so offsets in these tests are byte offsets and are not halved.
std::unique_ptr<TKVEditorDataBigBuffer> ByteBuffer(const std::string& b) {
  return TKVEditorDataBigBuffer::Create(TBytes(b.begin(), b.end()), 0);
}

TEST(LiteralListTest, ByteStrings) {
  const struct {
    std::vector<std::string> list;
    std::string data;
    bool caseless, backward, wholeWords;
    // Start and end are checked only when something is found; the zeros of the -1 case are
    // fillers. Caseless search pairs ASCII letters, but byte E4 is not matched by C4, so that hit
    // is at 2 instead of 0. In "xAB_AB" both places touch a word character, and so neither is a
    // whole word.
    int32_t index, start, end;
  } cases[] = {
      {{"ABC"}, "xxabcABC", true, false, false, 0, 2, 5},
      {{"ABC"}, "xxabcABC", false, false, false, 0, 5, 8},
      {{"\xE4X"}, "\xC4X\xE4X", true, false, false, 0, 2, 4},
      {{"AB", "ABC"}, "zABCzz", false, false, false, 1, 1, 4},
      {{"AB"}, "ABxxAB", false, true, false, 0, 6, 4},
      {{"AB"}, "xAB_AB", false, false, true, -1, 0, 0},
      {{"AB"}, "_AB-AB", false, false, true, 0, 4, 6},
  };
  for (const auto& c : cases) {
    TPatternStringsHex s(c.list, static_cast<int32_t>(c.list.size()) - 1, c.caseless, c.backward, c.wholeWords,
                         false);
    auto data = ByteBuffer(c.data);
    const int32_t r = c.backward ? s.FindFirst(data->PosAt(data->Size), 0, data.get())
                                 : s.FindFirst(data->PosAt(0), data->Size, data.get());
    EXPECT_EQ(r, c.index) << c.data;
    if (r >= 0) {
      EXPECT_EQ(s.MatchStart.Offset, c.start) << c.data;
      EXPECT_EQ(s.MatchEnd.Offset, c.end) << c.data;
    }
  }
}

// The same searches over the bytes of a UTF-8 block store: offsets are bytes.
TEST(LiteralListTest, Utf8BlockStore) {
  auto data = TKVEditorDataBuffered::CreateFromString(u"x STRA\u00DFE cats cat", 1);
  TPatternStrings caseless({u"stra\u00DFe"}, 0, true, false, false, false);
  ASSERT_EQ(caseless.FindFirst(data->PosAt(0), data->Size, data.get()), 0);
  EXPECT_EQ(caseless.MatchStart.Offset, 2);
  // The match runs from byte 2 to byte 9: six characters, but seven bytes, as the sharp s takes
  // two in UTF-8.
  EXPECT_EQ(caseless.MatchEnd.Offset, 9);
  TPatternStrings words({u"cat"}, 0, false, true, true, false);
  ASSERT_EQ(words.FindFirst(data->PosAt(data->Size), 0, data.get()), 0);
  // Found from the end, so the start is the size of the data and the end lies three bytes before
  // it.
  EXPECT_EQ(words.MatchStart.Offset, data->Size);
  EXPECT_EQ(words.MatchEnd.Offset, data->Size - 3);
  EXPECT_EQ(words.FindNext(), -1) << "'cats' is no whole word";
}

TEST(LiteralListTest, ByteStringsOverAByteStore) {
  auto data = TKVEditorDataBigBuffer::Create(TBytes{'x', 'a', 'b', 'C', 0xE4, 'A', 'B', 'c'}, 0);
  TPatternStringsHex s({"ABC", "\xE4"}, 1, true, false, false, false);
  ASSERT_EQ(s.FindFirst(data->PosAt(0), data->Size, data.get()), 0);
  EXPECT_EQ(s.MatchStart.Offset, 1);
  auto copy = TPatternStringsHex::CreateCopy(s);
  // Starting at offset 4 skips the hit at 1 and lands on the single byte E4, which is string 1.
  ASSERT_EQ(copy->FindFirst(data->PosAt(4), data->Size, data.get()), 1);
  EXPECT_EQ(copy->MatchEnd.Offset, 5);
  TPatternStringsHex exact({"ABC"}, 0, false, false, false, true);
  // The range holds "ABc", which differs in case. The next call shortens it to "AB", too little
  // for the string, and the caseless list below accepts the full range.
  EXPECT_EQ(exact.FindFirst(data->PosAt(5), data->Size, data.get()), -1);
  EXPECT_EQ(exact.FindFirst(data->PosAt(5), 7, data.get()), -1);
  TPatternStringsHex exactCaseless({"ABC"}, 0, true, false, false, true);
  EXPECT_EQ(exactCaseless.FindFirst(data->PosAt(5), data->Size, data.get()), 0);
}

// Every find-next sequence over random lists and texts agrees with the rule
// written out: the occurrence that begins first in search direction, the
// longest there, the first listed among equal strings.
TEST(LiteralListTest, AgreesWithTheRuleOverRandomLists) {
  std::mt19937 rng(16);
  auto word = [&](int maxLen) {
    std::u16string w(1 + rng() % maxLen, u'a');
    // Two letters make overlapping candidates and equal strings even more common than three would.
    for (char16_t& c : w) c = u"ab"[rng() % 2];
    return w;
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::u16string> list;
    for (int i = 1 + int(rng() % 5); i > 0; --i) list.push_back(word(4));
    const std::u16string text = word(12);
    const bool backward = round % 2;
    // The text in search direction, and the expected hits in its characters.
    std::u16string seen = text;
    std::vector<std::u16string> strings = list;
    // Reversing both the text and the strings turns a backward search into a forward one, so a
    // single reference loop serves both directions.
    if (backward) {
      std::reverse(seen.begin(), seen.end());
      for (auto& w : strings) std::reverse(w.begin(), w.end());
    }
    std::vector<Hit> expected;
    for (size_t at = 0; at < seen.size();) {
      // Near the end compare sees fewer characters than the string has, so a string that sticks
      // out simply counts as unequal. Of equally long matches the one listed first is kept.
      int best = -1;
      for (size_t i = 0; i < strings.size(); ++i)
        if (seen.compare(at, strings[i].size(), strings[i]) == 0 &&
            (best < 0 || strings[i].size() > strings[size_t(best)].size()))
          best = int(i);
      if (best < 0) {
        ++at;
        continue;
      }
      const int32_t a = int32_t(at), b = int32_t(at + strings[size_t(best)].size());
      const int32_t n = int32_t(seen.size());
      // Positions in the reversed text are mapped back by subtracting from its length: with n = 5,
      // a hit at 1 to 3 becomes 4 to 2.
      expected.push_back(backward ? Hit{best, n - a, n - b} : Hit{best, a, b});
      // The next scan starts where this hit ends, so hits never overlap. The strings have at least
      // one letter, which guarantees progress.
      at = size_t(b);
    }
    TKVEditorDataUnicodeString data(text);
    TPatternStrings s(list, int32_t(list.size()) - 1, false, backward, false, false);
    std::vector<Hit> got;
    int32_t index = backward ? s.FindFirst(data.PosAt(data.Size), 0, &data) : s.FindFirst(data.PosAt(0), data.Size, &data);
    // A text of at most 12 characters can't give 20 hits, so the limit cuts off only a search that
    // fails to end.
    for (; index >= 0 && got.size() < 20; index = s.FindNext()) got.push_back(HitOf(s, index));
    EXPECT_EQ(got, expected) << "round " << round;
    // Stops after the first round that disagrees, so the output shows one case instead of
    // hundreds.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace vtq
