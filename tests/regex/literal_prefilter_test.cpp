// The required-literal prefilter: which literal a compiled pattern requires
// and how far before it a match may start; the literal search at every
// vector level against a plain comparison; and, over generated regexes with
// literals in them and chosen ones, the find-next sequences (every group's
// span and the final status) of a matcher that looks for the literal first
// against one that tries every start, over UTF-16, UTF-8 and single-byte
// subjects with characters outside ASCII, surrogate pairs, caseless folds and
// every kind of line break.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "subject_stores.h"
#include "match_sequence.h"
#include "pattern/literal_prefilter.h"
#include "pattern/literal_scan.h"
#include "pattern/required_literal.h"
#include "pattern/start_program.h"
#include "regex/regex_compiler.h"
#include "regex_generator.h"
#include "text/case_conversion.h"
#include "text/case_folding.h"
#include "text/encoding_id.h"
#include "text/encodings.h"
#include "tests/buffer/block_test_support.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

using testing::Matches;
using testing::RandomText;

std::unique_ptr<TPattern> Compile(const std::u16string& regex, bool caseless = false, bool multiLine = false) {
  TRegexCompiler compiler(false);
  TRegexOptions options(false, caseless, false);
  options.MultiLine = multiLine;
  return compiler.CompileWithOptions(regex, options);
}

// The literal RequiredLiteral reads from Regex, checked against Literal
// (nullptr: none); null when nothing more is to be checked. Pattern keeps
// the compiled pattern the literal belongs to.
std::unique_ptr<TRequiredLiteral> LiteralOf(const char16_t* Regex, const char16_t* Literal,
                                            std::unique_ptr<TPattern>& Pattern) {
  Pattern = Compile(Regex);
  if (!Pattern) {
    ADD_FAILURE() << "does not compile: " << testing::U8(Regex);
    return nullptr;
  }
  std::unique_ptr<TRequiredLiteral> lit = RequiredLiteral(*Pattern);
  if (Literal == nullptr) {
    EXPECT_EQ(lit, nullptr) << testing::U8(Regex) << " gave " << (lit ? testing::U8(lit->Units) : "");
    return nullptr;
  }
  if (lit == nullptr) {
    ADD_FAILURE() << "no literal in " << testing::U8(Regex);
    return nullptr;
  }
  EXPECT_EQ(testing::U8(lit->Units), testing::U8(Literal)) << testing::U8(Regex);
  return lit;
}

// The literal beside the prefilter's that every match holds a bounded way
// from its start and apart from it, and the units that lie between no start
// and that literal (none of the tokens before it takes them).
TEST(RequiredLiteral, CompanionLiesApartFromTheFirst) {
  const struct {
    const char16_t* Regex;
    const char16_t* Companion;  // nullptr: none
    int32_t MinBefore, MaxBefore;
    const char16_t* Between;  // units that may lie between
    const char16_t* NotBetween;
  } cases[] = {
      {u"(?i)for.{0,40}?the", u"the", 3, 43, u"xFo ", u"\n\r"},
      {u"in.{0,50}?of", u"in", 0, 0, u"", u""},
      {u"z.*?\\)", u"z", 0, 0, u"", u""},
      // (Of two as rare, the literal every match begins with comes first: the
      // other one lies no bounded way on.)
      {u"\\(.*?\\)", nullptr, 0, 0, u"", u""},
      {u"by[^;]{0,60}?or", u"or", 2, 62, u"by x", u";"},
      {u"x[^;]{2,5}yz", u"x", 0, 0, u"", u""},
      {u"wxq[^;]{2,5}z", u"z", 5, 8, u"wxqa\n", u";"},
      {u"(?i)q[a-z]{1,3}k", u"k", 2, 4, u"aQz", u" 1"},
      // (The prefilter's literal and its own run: nothing apart.)
      {u"software", nullptr, 0, 0, u"", u""},
      {u"foo.*bar", u"foo", 0, 0, u"", u""},
      {u"(?:foo|bar)baz", nullptr, 0, 0, u"", u""},
      {u"a|b", nullptr, 0, 0, u"", u""},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TPattern> pattern = Compile(c.Regex);
    ASSERT_TRUE(pattern) << testing::U8(c.Regex);
    const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*pattern);
    ASSERT_TRUE(program) << testing::U8(c.Regex);
    const std::unique_ptr<TRequiredLiteral> first = RequiredLiteralOf(*program, *pattern);
    std::unique_ptr<TRequiredLiteral> companion = first ? CompanionLiteralOf(*program, *first) : nullptr;
    if (c.Companion == nullptr) {
      EXPECT_EQ(companion, nullptr) << testing::U8(c.Regex) << " gave " << (companion ? testing::U8(companion->Units) : "");
      continue;
    }
    ASSERT_TRUE(companion) << testing::U8(c.Regex);
    EXPECT_EQ(testing::U8(companion->Units), testing::U8(c.Companion)) << testing::U8(c.Regex);
    EXPECT_EQ(companion->MinBefore, c.MinBefore) << testing::U8(c.Regex);
    EXPECT_EQ(companion->MaxBefore, c.MaxBefore) << testing::U8(c.Regex);
    for (const char16_t* u = c.Between; *u; ++u)
      EXPECT_TRUE(companion->MayLieBetween(*u)) << testing::U8(c.Regex) << " unit " << int(*u);
    for (const char16_t* u = c.NotBetween; *u; ++u)
      EXPECT_FALSE(companion->MayLieBetween(*u)) << testing::U8(c.Regex) << " unit " << int(*u);
  }
}

// TLiteralWindow::NextStart against the rule read from the subject start
// by start: a start is let through exactly where an occurrence of the
// literal begins MinBefore to MaxBefore units after it, within the subject,
// with no unit between the start and it that the tokens there refuse (and,
// with a literal at the start, where that one lies at the start); a start
// it moves on from has no such occurrence, nor has any start before the one
// it names. Asked start after start (its kept occurrence in use) and each
// start afresh.
TEST(LiteralWindow, NextStartPassesOverOnlyStartsWithoutAnOccurrence) {
  const struct {
    const char16_t* Regex;
    bool UseFirst;  // the window's literal: the prefilter's (else the companion)
    bool AtStart;   // the other one checked at the start
  } cases[] = {
      {u"(?i)for.{0,6}?the", false, true}, {u"(?i)an.{0,5}?the", true, true}, {u"in.{0,4}?of", true, false},
      {u"se.{0,3}ed", true, true},         {u"x[^;]{1,4}yz", true, false},    {u"(?i)k.{2,5}?s\u00E9", true, true},
      {u"ab\\d{0,3}?c", false, true},
  };
  std::mt19937 rng(20261218);
  const char16_t* const fragments[] = {u"for", u"the", u"THE", u"an", u"An", u"in", u"of", u"se", u"ed", u"x", u"yz",
                                    u";",   u"\n",  u"k",   u"\u212A", u"s\u00E9", u"S\u00C9", u"\u017F\u00E9",
                                    u"ab",  u"1",   u"c",   u" ",   u"\U0001F600", u"q"};
  for (const auto& c : cases) {
    std::unique_ptr<TPattern> pattern = Compile(c.Regex);
    ASSERT_TRUE(pattern) << testing::U8(c.Regex);
    const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*pattern);
    ASSERT_TRUE(program) << testing::U8(c.Regex);
    const std::unique_ptr<TRequiredLiteral> first = RequiredLiteralOf(*program, *pattern);
    ASSERT_TRUE(first) << testing::U8(c.Regex);
    const std::unique_ptr<TRequiredLiteral> companion = CompanionLiteralOf(*program, *first);
    ASSERT_TRUE(companion) << testing::U8(c.Regex);
    const TRequiredLiteral& lit = c.UseFirst ? *first : *companion;
    const TRequiredLiteral& start = c.UseFirst ? *companion : *first;
    ASSERT_GT(lit.MaxBefore, 0) << testing::U8(c.Regex);
    if (c.AtStart) {
      ASSERT_EQ(start.MaxBefore, 0) << testing::U8(c.Regex);
    }
    const TLiteralSearch search(lit.Units, lit.Modes);
    const TLiteralSearch startSearch(start.Units, start.Modes);
    for (int round = 0; round < 30; ++round) {
      std::u16string text;
      const int n = int(rng() % 60);
      for (int k = 0; k < n; ++k) text += fragments[rng() % std::size(fragments)];
      const size_t end = text.size();
      // The rule, start by start.
      auto allowed = [&](size_t s) {
        if (c.AtStart && !(end - s >= startSearch.Length() && startSearch.MatchesAt(text.data() + s))) return false;
        for (size_t p = s + size_t(lit.MinBefore); p <= s + size_t(lit.MaxBefore) && p + search.Length() <= end; ++p) {
          bool clear = true;
          for (size_t k = s; k < p && clear; ++k) clear = !(text[k] < 128 && !lit.MayLieBetween(text[k]));
          if (!clear) return false;
          if (search.MatchesAt(text.data() + p)) return true;
        }
        return false;
      };
      std::vector<bool> ok(end + 1, false);
      for (size_t s = 0; s < end; ++s) ok[s] = allowed(s);
      TLiteralWindow inOrder, fresh;
      inOrder.Take(&search, &lit, c.AtStart ? &startSearch : nullptr);
      fresh.Take(&search, &lit, c.AtStart ? &startSearch : nullptr);
      for (size_t s = 0; s < end; ++s) {
        fresh.Forget();
        for (TLiteralWindow* w : {&inOrder, &fresh}) {
          const size_t next = w->NextStart(text.data(), s, end);
          const std::string where = testing::U8(c.Regex) + " on \"" + testing::U8(text) + "\" at " + std::to_string(s);
          if (ok[s]) {
            EXPECT_EQ(next, s) << where;
            continue;
          }
          ASSERT_NE(next, s) << where;
          const size_t to = next == TLiteralSearch::npos ? end : std::min(next, end);
          EXPECT_GT(next, s) << where;
          for (size_t t = s; t < to; ++t) EXPECT_FALSE(ok[t]) << where << ": passes over " << t;
        }
      }
    }
  }
}

TEST(RequiredLiteral, ReadFromTheCompiledPattern) {
  const struct {
    const char16_t* Regex;
    const char16_t* Literal;  // nullptr: none
    int32_t MinBefore, MaxBefore;
    bool BeforeAny;
  } cases[] = {
      {u"\\w+ing\\b", u"ing", 1, -1, false},
      {u"[^\\n]*error[^\\n]*", u"error", 0, -1, false},
      {u"\\d{3}-\\d{4}", u"-", 3, 3, false},
      {u"[ab]{1,2}xyz", u"xyz", 1, 2, false},
      {u"a[^x]{2,5}zq", u"zq", 3, 6, false},
      {u"(?i)Sherlock", u"sherlock", 0, 0, false},
      {u"x{2}yz", u"xxyz", 0, 0, false},
      {u"\\Rhello", u"hello", 1, 2, true},
      // The lookahead's literal, rarer than the "q" after it.
      {u"(?=ab)\\w+q", u"ab", 0, 0, false},
      {u"foo|bar", nullptr, 0, 0, false},
      {u"(\\w)\\1x", nullptr, 0, 0, false},
      {u"a*", nullptr, 0, 0, false},
      {u"(?:abc)?d", u"d", 0, 3, true},
      {u"(?:foo|bar)quux", u"quux", 3, 3, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TPattern> p;
    const std::unique_ptr<TRequiredLiteral> lit = LiteralOf(c.Regex, c.Literal, p);
    if (!lit) continue;
    EXPECT_EQ(lit->MinBefore, c.MinBefore) << testing::U8(c.Regex);
    EXPECT_EQ(lit->MaxBefore, c.MaxBefore) << testing::U8(c.Regex);
    EXPECT_EQ(lit->BeforeAny, c.BeforeAny) << testing::U8(c.Regex);
  }
  // The characters before the literal: a word's for "\w+ing", all but the
  // line feed for "[^\n]*error".
  // (The literal refers to the pattern's tokens: the pattern outlives it.)
  std::unique_ptr<TPattern> wordPattern = Compile(u"\\w+ing"), linePattern = Compile(u"[^\\n]*error");
  std::unique_ptr<TRequiredLiteral> word = RequiredLiteral(*wordPattern);
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(word->MayPrecede(u'x'));
  EXPECT_TRUE(word->MayPrecede(0x03B1));
  EXPECT_FALSE(word->MayPrecede(u' '));
  std::unique_ptr<TRequiredLiteral> line = RequiredLiteral(*linePattern);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->MayPrecede(u'\r'));
  EXPECT_FALSE(line->MayPrecede(u'\n'));
}

// Literals that a lookahead requires (seen from the match's start, through
// the tokens before it) and literals that a lookbehind at the match's start
// requires next to its end (Behind: the start lies AfterMin to AfterMax
// units after the literal's end).
TEST(RequiredLiteral, InsideLookarounds) {
  const struct {
    const char16_t* Regex;
    const char16_t* Literal;  // nullptr: none
    bool Behind;
    int32_t Min, Max;  // MinBefore and MaxBefore, or AfterMin and AfterMax
  } cases[] = {
      {u"\\b\\w+(?=ing\\b)", u"ing", false, 1, -1},
      {u"\\d{2}(?=[a-c]?xyz)", u"xyz", false, 2, 3},
      {u"(?=\\w*qu)\\w+", u"qu", false, 0, -1},
      {u"(?<=the )\\w+", u"the ", true, 0, 0},
      {u"(?<=\\bthe )\\w+", u"the ", true, 0, 0},
      {u"(?<=the\\s)\\w+", u"the", true, 1, 2},
      {u"(?<=ab[cd])x", u"ab", true, 1, 2},
      {u"\\b(?<=(?i)k1)a\\w", u"k1", true, 0, 0},
      // A literal the match itself needs wins where it is rarer.
      {u"(?<=e )zq", u"zq", false, 0, 0},
      // Nothing required: negative lookarounds, lookbehinds after the start,
      // lookarounds in one alternative only.
      {u"\\b(?!the\\b)\\w{3}\\b", nullptr, false, 0, 0},
      {u"(?<!the )\\w+", nullptr, false, 0, 0},
      {u"\\w(?<=ab)", nullptr, false, 0, 0},
      {u"(?=ab)c|d", nullptr, false, 0, 0},
      {u"(?<=a|bc)\\w", nullptr, false, 0, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TPattern> p;
    const std::unique_ptr<TRequiredLiteral> lit = LiteralOf(c.Regex, c.Literal, p);
    if (!lit) continue;
    EXPECT_EQ(lit->Behind, c.Behind) << testing::U8(c.Regex);
    EXPECT_EQ(c.Behind ? lit->AfterMin : lit->MinBefore, c.Min) << testing::U8(c.Regex);
    EXPECT_EQ(c.Behind ? lit->AfterMax : lit->MaxBefore, c.Max) << testing::U8(c.Regex);
  }
}

// A lookbehind after the match's start: its literal lies where the tokens
// before it leave the match, so it may begin before the start (StartsBefore
// units at most); one that always begins before it gives none.
TEST(RequiredLiteral, LookbehindsAfterTheStart) {
  const struct {
    const char16_t* Regex;
    const char16_t* Literal;  // nullptr: none
    int32_t MinBefore, MaxBefore, StartsBefore;
  } cases[] = {
      {u"\\w{3,}(?<=ing)", u"ing", 0, -1, 0},
      {u"\\w+(?<=ing)", u"ing", 0, -1, 2},
      {u"q\\d{4}(?<=19\\d\\d)", u"19", 0, 1, 1},
      {u"\\w{8}(?<=zq\\w)", u"zq", 4, 5, 0},
      {u"\\w(?<=ab)", nullptr, 0, 0, 0},
      {u"\\w+(?<!ing)", nullptr, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TPattern> p;
    const std::unique_ptr<TRequiredLiteral> lit = LiteralOf(c.Regex, c.Literal, p);
    if (!lit) continue;
    EXPECT_FALSE(lit->Behind) << testing::U8(c.Regex);
    EXPECT_EQ(lit->MinBefore, c.MinBefore) << testing::U8(c.Regex);
    EXPECT_EQ(lit->MaxBefore, c.MaxBefore) << testing::U8(c.Regex);
    EXPECT_EQ(lit->StartsBefore, c.StartsBefore) << testing::U8(c.Regex);
  }
}

// Where no one literal is required, the literals every match begins with.
TEST(RequiredLiteral, PrefixesOfAlternations) {
  const struct {
    const char16_t* Regex;
    std::vector<std::string> Prefixes;  // empty: none
  } cases[] = {
      {u"foo|bar", {"bar", "foo"}},
      {u"(?:foo|bar|baz|qux)+", {"bar", "baz", "foo", "qux"}},
      {u"Apache|Artistic|GPL", {"Apa", "Art", "GPL"}},
      {u"\\b(?:ab\\w|cd)", {"ab", "cd"}},
      {u"a|bc", {}},
      {u"\\w+|abc", {}},
      {u"(?:ab)?cd|ef", {"abc", "cd", "ef"}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TPattern> p = Compile(c.Regex);
    ASSERT_TRUE(p) << testing::U8(c.Regex);
    const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*p);
    ASSERT_NE(program, nullptr) << testing::U8(c.Regex);
    std::unique_ptr<TRequiredPrefixes> got = RequiredPrefixesOf(*program);
    std::vector<std::string> texts;
    if (got != nullptr)
      for (const std::u16string& u : got->Units) texts.push_back(testing::U8(u));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, c.Prefixes) << testing::U8(c.Regex);
  }
  // The set search finds the first place any of them lies, caseless too.
  TLiteralSetSearch search({u"foo", u"\u00E9x"}, {{cmUnicode, cmUnicode, cmUnicode}, {cmUnicode, 0}});
  ASSERT_TRUE(search.Usable());
  const std::u16string text = u"fo \u00C9x FOo";
  EXPECT_EQ(search.Find(text.data(), 0, text.size()), 3u);
  EXPECT_EQ(search.Find(text.data(), 4, text.size()), 6u);
  EXPECT_EQ(search.Find(text.data(), 7, text.size()), TLiteralSearch::npos);
}

// A set of literals: every place one lies, in order, as each level finds
// them (the packed search where the processor has it) and as a comparison
// of every literal at every index does. Units from 256 up share their low
// byte with ASCII letters (U+0161 with "a", U+4E6B with "k"), a caseless
// "k" takes the Kelvin sign, more than eight literals share buckets, and the
// literals differ in length.
TEST(LiteralSearch, SetsAtEveryLevelFindWhatAPlainComparisonFinds) {
  const struct {
    std::vector<std::u16string> Units;
    bool Caseless;
  } sets[] = {
      {{u"ab", u"k1"}, false},
      {{u"ab", u"k1", u"\u00E9x"}, true},
      {{u"\u0161b", u"a\u4E6Bb", u"xa"}, false},
      {{u"ab", u"ba", u"aab", u"b1", u"1a", u"kx", u"xk", u"a b", u"\n\r", u"B_a", u"\u03B1b", u"bb"}, false},
      {{u"ab", u"ba", u"aab", u"b1", u"1a", u"kx", u"xk", u"a b", u"B_a", u"\u03B1b", u"bb"}, true},
      {{u"\U0001F600", u"a\U0001F600"}, false},
  };
  std::mt19937 rng(20261217);
  int found = 0;
  for (const auto& set : sets) {
    std::vector<std::vector<uint8_t>> modes;
    std::vector<std::u16string> units;
    for (const std::u16string& u : set.Units) {
      units.push_back(set.Caseless ? FoldCaseString(u, cmUnicode) : u);
      modes.emplace_back(u.size(), set.Caseless ? uint8_t(cmUnicode) : uint8_t(0));
    }
    TLiteralSetSearch search(units, modes);
    ASSERT_TRUE(search.Usable()) << testing::U8(units[0]);
    for (int round = 0; round < 60; ++round) {
      std::u16string text = RandomText(rng, int(rng() % 300));
      for (int k = int(rng() % 4); k > 0; --k) {
        std::u16string lit = set.Units[rng() % set.Units.size()];
        if (set.Caseless && rng() % 2 == 0) lit = UpperCaseString(lit, cmUnicode);
        text.insert(rng() % (text.size() + 1), lit);
      }
      std::vector<size_t> want;
      for (size_t i = 0; i < text.size(); ++i) {
        bool lies = false;
        for (const TLiteralSearch& l : search.Literals())
          lies = lies || (i + l.Length() <= text.size() && l.MatchesAt(text.data() + i));
        if (lies) want.push_back(i);
      }
      for (const TLiteralScanLevel level : {lslPlain, lslSse2, lslAvx2, lslAuto}) {
        std::vector<size_t> got;
        for (size_t i = search.Find(text.data(), 0, text.size(), level); i != TLiteralSearch::npos;
             i = search.Find(text.data(), i + 1, text.size(), level))
          got.push_back(i);
        EXPECT_EQ(got, want) << testing::U8(units[0]) << " level " << int(level) << " in \"" << testing::U8(text)
                             << "\"";
      }
      found += int(want.size());
    }
  }
  EXPECT_GT(found, 500);
}

// Every occurrence found, in order, as each level finds them and as a plain
// comparison at every index does.
// The units a caseless literal unit is looked for as are exactly those whose
// fold in the token's own case mode is that unit: the engines' closure modes
// fold otherwise than plain Unicode (Java's caseless i takes the dotless ı, s
// the long ſ), and a unit left out is a match the prefilter would pass over.
TEST(LiteralSearch, EveryCaseModeLooksForEveryUnitFoldingToTheLiteral) {
  for (const uint8_t mode : {uint8_t(cmUnicode), uint8_t(cmAscii), uint8_t(cmFoldSimple), uint8_t(cmFoldLowerUpper),
                             uint8_t(cmFoldUpper)}) {
    for (const char16_t unit : {u'i', u's', u'k', u'a', u'\u03C3', u'\u00E5'}) {
      const char16_t folded = FoldCaseChar(unit, TCaseMode(mode));
      std::u16string want, got(64, u'\0');
      for (uint32_t c = 1; c < 0x10000; ++c)
        if (FoldCaseChar(char16_t(c), TCaseMode(mode)) == folded) want += char16_t(c);
      size_t count = 0;
      ASSERT_TRUE(UnitsFoldingTo(folded, mode, got.data(), got.size(), count));
      got.resize(count);
      std::sort(got.begin(), got.end());
      got.erase(std::remove(got.begin(), got.end(), u'\0'), got.end());
      EXPECT_EQ(testing::U8(got), testing::U8(want)) << "mode " << int(mode) << ", unit U+" << std::hex << int(unit);
    }
  }
}

TEST(LiteralSearch, EveryLevelFindsWhatAPlainComparisonFinds) {
  std::mt19937 rng(20261216);
  const struct {
    std::u16string Units;
    std::vector<uint8_t> Modes;
  } literals[] = {
      {u"k", {cmUnicode}},
      {u"ab", {0, 0}},
      {u"a\u00E9b", {cmUnicode, cmUnicode, cmUnicode}},
      {u"kx", {cmAscii, 0}},
      {u"\U0001F600", {0, 0}},
      {u"1 a", {0, 0, 0}},
      {std::u16string(1, u'\0') + u"x", {0, 0}},
      // Sets of three and four units at either searched place.
      {u"sk", {cmUnicode, cmUnicode}},
      {u"a\u03C3k", {cmUnicode, 0, cmUnicode}},
      {u"\u03B8s", {cmUnicode, cmFoldSimple}},
  };
  int found = 0;
  for (const auto& l : literals) {
    TLiteralSearch search(l.Units, l.Modes);
    for (int round = 0; round < 40; ++round) {
      std::u16string text = RandomText(rng, int(rng() % 200));
      if (round % 4 == 0) text += l.Units;
      if (round % 4 == 1) {
        // An occurrence spelt with other units of each unit's set.
        for (size_t k = 0; k < l.Units.size(); ++k) {
          char16_t set[8];
          size_t count = 0;
          text += UnitsFoldingTo(l.Units[k], l.Modes[k], set, std::size(set), count) && count > 0 ? set[rng() % count]
                                                                                                  : l.Units[k];
        }
        text += RandomText(rng, int(rng() % 40));
      }
      std::vector<size_t> want;
      for (size_t i = 0; i + l.Units.size() <= text.size(); ++i)
        if (search.MatchesAt(text.data() + i)) want.push_back(i);
      // (MatchesAt is each unit's fold compared with the literal's.)
      std::vector<size_t> folded;
      for (size_t i = 0; i + l.Units.size() <= text.size(); ++i) {
        bool all = true;
        for (size_t k = 0; k < l.Units.size() && all; ++k) {
          const char16_t c = text[i + k];
          all = (l.Modes[k] != 0 ? FoldCaseChar(c, TCaseMode(l.Modes[k])) : c) == l.Units[k];
        }
        if (all) folded.push_back(i);
      }
      EXPECT_EQ(want, folded) << testing::U8(l.Units) << " in \"" << testing::U8(text) << "\"";
      for (const TLiteralScanLevel level : {lslPlain, lslSse2, lslAvx2, lslAuto}) {
        std::vector<size_t> got;
        for (size_t i = search.Find(text.data(), 0, text.size(), level); i != TLiteralSearch::npos;
             i = search.Find(text.data(), i + 1, text.size(), level))
          got.push_back(i);
        EXPECT_EQ(got, want) << testing::U8(l.Units) << " level " << int(level) << " in \"" << testing::U8(text) << "\"";
      }
      found += int(want.size());
    }
  }
  EXPECT_GT(found, 100);
  // The exact test of each unit: "k" caseless takes the Kelvin sign as well.
  TLiteralSearch k(u"k", {cmUnicode});
  EXPECT_TRUE(k.UnitMatches(0, 0x212A));
  EXPECT_TRUE(k.UnitMatches(0, u'K'));
  EXPECT_FALSE(k.UnitMatches(0, u'x'));
}

// Over bytes: the candidates of a UTF-8 subject (ASCII bytes are characters
// of their own, others are not) at every level are the offsets a plain loop
// finds; a caseless "k" may be the three bytes of the Kelvin sign, whose
// first byte is then a candidate, and so is a lone byte that reads as the
// character it stands for, and the start before a byte that may begin an
// overlong form. A literal whose units may be a character that
// begins inside another one (a lone continuation byte) is not searched
// for by it.
TEST(LiteralSearch, ByteCandidatesAtEveryLevel) {
  std::array<bool, 256> whole{};
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) {
    whole[size_t(b)] = b < 0x80;
    chars[size_t(b)] = char16_t(b);
  }
  const struct {
    const char16_t* Literal;
    uint8_t Mode;
    const char* Bytes;
    std::vector<size_t> Candidates;
  } chosen[] = {
      {u"ok", cmUnicode, "xo\xE2\x84\xAA OK ok o\xE2k", {1, 6, 9, 12}},
      {u"x\u00E9", 0, "ax\xC3\xA9 x\xE9 x\xC3 xe", {1, 5, 8}},
      {u"\u00E9", cmUnicode, "\xC3\x89 \xE9 e\xC3\xA9", {0, 3, 6}},
      // A byte that may begin an overlong form at the second searched
      // place names its start too (here an "o" in two bytes).
      {u"ok", cmUnicode, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxab\xC1\xAF" "k okyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", {41, 46}},
  };
  for (const auto& c : chosen) {
    TLiteralSearch l(c.Literal, std::vector<uint8_t>(std::u16string(c.Literal).size(), c.Mode));
    l.PrepareBytes(whole, chars, true);
    ASSERT_TRUE(l.ByteUsable()) << testing::U8(c.Literal);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.Bytes);
    const size_t last = std::string(c.Bytes).size() - 1 - l.ByteReach();
    for (const TLiteralScanLevel level : {lslPlain, lslSse2, lslAvx2}) {
      std::vector<size_t> got;
      for (size_t i = l.FindByteCandidate(bytes, 0, last, level); i <= last; i = l.FindByteCandidate(bytes, i + 1, last, level))
        got.push_back(i);
      EXPECT_EQ(got, c.Candidates) << testing::U8(c.Literal) << " level " << int(level);
    }
  }
  // U+00A9 may be a lone A9 byte, which also goes on a character begun before.
  TLiteralSearch copyright(u"\u00A9", {0});
  copyright.PrepareBytes(whole, chars, true);
  EXPECT_FALSE(copyright.ByteUsable());
  TLiteralSearch search(u"a1", {cmUnicode, 0});
  search.PrepareBytes(whole, chars, true);
  ASSERT_TRUE(search.ByteUsable());
  std::mt19937 rng(7);
  const char alphabet[] = "aA1b \n\xC3\xA9";
  for (int round = 0; round < 50; ++round) {
    std::string text;
    for (int k = int(rng() % 300); k > 0; --k) text += alphabet[rng() % (sizeof(alphabet) - 1)];
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (text.size() < 2) continue;
    const size_t last = text.size() - 2;
    std::vector<size_t> want;
    for (size_t i = 0; i <= last; ++i)
      if ((text[i] == 'a' || text[i] == 'A') && text[i + 1] == '1') want.push_back(i);
    for (const TLiteralScanLevel level : {lslPlain, lslSse2, lslAvx2}) {
      std::vector<size_t> got;
      for (size_t i = search.FindByteCandidate(bytes, 0, last, level); i <= last;
           i = search.FindByteCandidate(bytes, i + 1, last, level))
        got.push_back(i);
      EXPECT_EQ(got, want) << "level " << int(level);
    }
  }
}

// The byte candidates of every kind of vector loop against the plain loop,
// over random texts long enough for the loops (and ending in a few places
// they leave to the plain one): literals searched by one byte and by two,
// exact and caseless (a letter's two cases), by sets of bytes that are not
// the cases of a letter (a caseless k that may be the Kelvin sign, an e
// acute in its UTF-8 form and alone), with units before them that may be
// longer characters (a caseless i), in UTF-8 (with the bytes that may begin
// an overlong form) and in a single-byte encoding.
TEST(LiteralSearch, ByteCandidatesOfEveryLoopAgreeWithThePlainLoop) {
  std::array<bool, 256> utf8Whole{}, allWhole{};
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) {
    utf8Whole[size_t(b)] = b < 0x80;
    allWhole[size_t(b)] = true;
    chars[size_t(b)] = char16_t(b);
  }
  const struct {
    const char16_t* Literal;
    uint8_t Mode;
  } literals[] = {
      {u"q", 0},         {u"qz", 0},          {u"zq1", 0},       {u"qz", cmUnicode},   {u"k", cmUnicode},
      {u"kq", cmUnicode}, {u"\u00E9q", cmUnicode}, {u"liq", cmUnicode}, {u"iiqz", cmUnicode}, {u"a\u00E9z", 0},
  };
  // Pieces of text: the literals' bytes in both cases, the Kelvin sign, e
  // acute in both forms, dotted and dotless i, bytes that may begin an
  // overlong form, fillers.
  const char* const pieces[] = {"q", "Q", "z", "Z", "1", "k", "K", "\xE2\x84\xAA", "\xC3\xA9", "\xC3\x89", "\xE9",
                                "i", "I", "\xC4\xB0", "\xC4\xB1", "l", "a", "\xC0", "\xC1", "\xE0", "x", "y", " "};
  std::mt19937 rng(20261222);
  int compared = 0;
  for (const auto& c : literals) {
    for (const bool utf8 : {true, false}) {
      TLiteralSearch search(c.Literal, std::vector<uint8_t>(std::u16string(c.Literal).size(), c.Mode));
      search.PrepareBytes(utf8 ? utf8Whole : allWhole, chars, utf8);
      if (!search.ByteUsable()) continue;
      for (int round = 0; round < 20; ++round) {
        std::string text;
        while (text.size() < 100 + rng() % 300) text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const size_t last = text.size() - 1 - search.ByteReach();
        auto candidates = [&](TLiteralScanLevel level) {
          std::vector<size_t> got;
          for (size_t i = search.FindByteCandidate(bytes, 0, last, level); i <= last;
               i = search.FindByteCandidate(bytes, i + 1, last, level))
            got.push_back(i);
          return got;
        };
        const std::vector<size_t> want = candidates(lslPlain);
        EXPECT_EQ(candidates(lslAvx2), want) << testing::U8(c.Literal) << (utf8 ? " UTF-8" : " single-byte");
        EXPECT_EQ(candidates(lslSse2), want) << testing::U8(c.Literal) << (utf8 ? " UTF-8" : " single-byte");
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 200);
}

// The low and high halves of every byte a literal of the set may begin with
// in UTF-8 (the first byte of each form of a unit its first unit takes, and
// such a unit from C0 up alone): a packed search's nibble tables take every
// byte whose halves both lie there, no other.
struct TFirstByteHalves {
  std::array<bool, 16> Low{}, High{};
  bool Any = false;  // a first unit may be a character from U+0080 up
  bool Takes(uint8_t b) const { return Low[b & 15] && High[b >> 4]; }
};
TFirstByteHalves FirstByteHalves(const TLiteralSetSearch& set) {
  TFirstByteHalves h;
  for (const TLiteralSearch& l : set.Literals())
    for (uint32_t c = 1; c < 0x10000; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || !l.UnitMatches(0, char16_t(c))) continue;
      std::vector<uint8_t> firsts{uint8_t(testing::U8(std::u16string(1, char16_t(c)))[0])};
      if (c >= 0xC0 && c < 0x100) firsts.push_back(uint8_t(c));
      h.Any = h.Any || c >= 0x80;
      for (const uint8_t b : firsts) h.Low[b & 15] = h.High[b >> 4] = true;
    }
  return h;
}

// A set of literals over bytes: usable where the bytes every unit a literal
// may begin with is spelt in are known (not a lone continuation byte in
// UTF-8); every place a literal lies is a candidate, and every candidate
// begins with a byte the literals may begin with, or (a UTF-8 search that
// finds them in the same pass) has a byte that may begin an overlong form
// ByteReach() on, as every such place does.
TEST(LiteralSearch, SetByteCandidates) {
  std::array<bool, 256> utf8Whole{}, latinWhole{};
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) {
    utf8Whole[size_t(b)] = b < 0x80;
    latinWhole[size_t(b)] = true;
    chars[size_t(b)] = char16_t(b);
  }
  const struct {
    std::vector<std::u16string> Units;
    std::vector<std::vector<uint8_t>> Modes;
    bool Utf8Usable, LatinUsable;
  } cases[] = {
      {{u"ab", u"cd", u"a1"}, {{0, 0}, {0, 0}, {0, 0}}, true, true},
      {{u"ok", u"xa"}, {{cmUnicode, cmUnicode}, {0, cmUnicode}}, true, true},  // the Kelvin sign after "o"
      {{u"\u00E9x", u"ab"}, {{0, 0}, {0, 0}}, true, true},
      // A caseless "k" first may be the Kelvin sign, a longer character in
      // UTF-8 (and none of a Latin-1 byte): its first byte is a candidate
      // too (SetByteCandidatesAmongLongerForms).
      {{u"k1"}, {{cmUnicode, 0}}, true, true},
      // More literals than buckets: a bucket's candidates may begin with
      // other bytes than its literals do (below), never miss one.
      {{u"ab", u"ba", u"cd", u"dc", u"a1", u"1a", u"bx", u"xb", u"ko", u"ok", u"d ", u" d"},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
       true,
       true},
      // First bytes in ten rows of sixteen, each row with another low half:
      // more kinds of rows than the vector test tells apart.
      {{u"1a", u"Bb", u"Sc", u"dd", u"ue", u" f", u"\u00B6g", u"\u00D7h", u"\u00E8i", u"\u009Aj"},
       std::vector<std::vector<uint8_t>>(10, {0, 0}),
       false,
       true},
  };
  std::mt19937 rng(11);
  const char alphabet[] = "abcdkKoOx1A \xE9\xC9" "BSdu\xB6\xD7\xE8\x9A" "efghij\xC0\xC1\xE0";
  for (const auto& c : cases) {
    for (const bool utf8 : {true, false}) {
      TLiteralSetSearch set(c.Units, c.Modes);
      ASSERT_TRUE(set.Usable());
      set.PrepareBytes(utf8 ? utf8Whole : latinWhole, chars, utf8);
      EXPECT_EQ(set.ByteUsable(), utf8 ? c.Utf8Usable : c.LatinUsable) << testing::U8(c.Units[0]) << " utf8 " << utf8;
      if (!set.ByteUsable()) continue;
      // (Where a first unit may be a longer character in UTF-8, its first
      // bytes share the nibble tables with single bytes: a candidate's byte
      // then has the halves of bytes a literal may begin with.)
      const TFirstByteHalves halves = FirstByteHalves(set);
      const bool byHalves = utf8 && halves.Any;
      for (int round = 0; round < 30; ++round) {
        std::string text;
        for (int k = int(rng() % 200) + 2; k > 0; --k) text += alphabet[rng() % (sizeof(alphabet) - 1)];
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const size_t last = text.size() - 1 - set.ByteReach();
        for (const TLiteralScanLevel level : {lslPlain, lslSse2, lslAvx2}) {
          std::vector<size_t> got;
          for (size_t i = set.FindByteCandidate(bytes, 0, last, level); i <= last;
               i = set.FindByteCandidate(bytes, i + 1, last, level))
            got.push_back(i);
          for (size_t i = 0; i <= last; ++i) {
            bool lies = false, begins = false;
            for (const TLiteralSearch& l : set.Literals()) {
              begins = begins || l.UnitMatches(0, chars[bytes[i]]);
              bool all = i + l.Length() <= text.size();
              for (size_t k = 0; all && k < l.Length(); ++k) all = l.UnitMatches(k, chars[bytes[i + k]]);
              lies = lies || all;
            }
            const bool candidate = std::find(got.begin(), got.end(), i) != got.end();
            const bool form = set.ByteFused(level) && TPackedLiterals::OverlongLead(bytes[i + set.ByteReach()]);
            EXPECT_TRUE(candidate || !lies) << "level " << int(level) << " at " << i << " in \"" << text << "\"";
            EXPECT_TRUE(candidate || !form) << "level " << int(level) << " at " << i << " in \"" << text << "\"";
            EXPECT_EQ(form, candidate && set.ByteFused(level) && set.ByteFormAt(bytes, i));
            if (c.Units.size() <= TPackedLiterals::kBuckets || level == lslPlain) {
              EXPECT_TRUE(begins || form || !candidate || (byHalves && halves.Takes(bytes[i])))
                  << "level " << int(level) << " at " << i << " in \"" << text << "\"";
            }
          }
        }
      }
    }
  }
}

// A caseless set over UTF-8 whose units may be longer characters than their
// ASCII forms (a k the Kelvin sign, an s the long s, a sharp s its capital,
// an i the dotted capital) at a literal's first place or further on: every
// place where a literal lies in any spelling is a candidate at every level,
// and (with no more literals than buckets) every candidate's byte has the
// halves of bytes a literal's first unit may begin with.
TEST(LiteralSearch, SetByteCandidatesAmongLongerForms) {
  std::array<bool, 256> whole{};
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) {
    whole[size_t(b)] = b < 0x80;
    chars[size_t(b)] = char16_t(b);
  }
  const std::vector<std::u16string> sets[] = {
      {u"kelvin", u"sigma"},
      {u"ok", u"ks", u"sk"},
      {u"is", u"it", u"\u00E9t\u00E9"},
      {u"\u00DFq", u"ab"},
      {u"kx", u"ax", u"bx", u"cx", u"dx", u"ex", u"fx", u"gx", u"hx", u"sx", u"jx"},
  };
  const char16_t* const pieces[] = {u"KELVIN ", u"\u212Aelvin", u"\u017Figma", u"\u212A\u017F", u"o\u212A", u"\u1E9Eq",
                                    u"\u00C9T\u00C9", u"\u0130s", u"I\u017F", u"\u0131t", u"\u212AX", u"\u017Fx",
                                    u"sk", u"\u00DFQ", u"\u00E9", u"\u4E2D", u"lorem ", u"ab"};
  std::mt19937 rng(20261218);
  int occurrences = 0;
  for (const std::vector<std::u16string>& set : sets) {
    std::vector<std::vector<uint8_t>> modes;
    std::vector<std::u16string> units;
    for (const std::u16string& u : set) {
      units.push_back(FoldCaseString(u, cmUnicode));
      modes.emplace_back(u.size(), uint8_t(cmUnicode));
    }
    TLiteralSetSearch search(units, modes);
    ASSERT_TRUE(search.Usable()) << testing::U8(units[0]);
    search.PrepareBytes(whole, chars, true);
    ASSERT_TRUE(search.ByteUsable()) << testing::U8(units[0]);
    const TFirstByteHalves halves = FirstByteHalves(search);
    for (int round = 0; round < 40; ++round) {
      std::u16string text;
      for (int k = int(rng() % 30) + 2; k > 0; --k) text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
      // Each character's byte offset in the text's UTF-8.
      std::vector<size_t> at;
      std::string utf8;
      for (const char16_t c : text) {
        at.push_back(utf8.size());
        utf8 += testing::U8(std::u16string(1, c));
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
      if (utf8.size() < search.ByteReach() + 1) continue;
      const size_t last = utf8.size() - 1 - search.ByteReach();
      std::vector<size_t> want;
      for (size_t i = 0; i < text.size(); ++i) {
        bool lies = false;
        for (const TLiteralSearch& l : search.Literals())
          lies = lies || (i + l.Length() <= text.size() && l.MatchesAt(text.data() + i));
        if (lies && at[i] <= last) want.push_back(at[i]);
      }
      occurrences += int(want.size());
      for (const TLiteralScanLevel level : {lslPlain, lslSse2, lslAvx2}) {
        std::vector<size_t> got;
        for (size_t i = search.FindByteCandidate(bytes, 0, last, level); i <= last;
             i = search.FindByteCandidate(bytes, i + 1, last, level))
          got.push_back(i);
        for (const size_t w : want) {
          EXPECT_TRUE(std::find(got.begin(), got.end(), w) != got.end())
              << testing::U8(units[0]) << " level " << int(level) << ": " << w << " in \"" << utf8 << "\"";
        }
        if (set.size() > TPackedLiterals::kBuckets) continue;
        for (const size_t g : got) {
          EXPECT_TRUE(halves.Takes(bytes[g]) || (search.ByteFused(level) && search.ByteFormAt(bytes, g)))
              << testing::U8(units[0]) << " level " << int(level) << ": " << g << " in \"" << utf8 << "\"";
        }
      }
    }
  }
  EXPECT_GT(occurrences, 300);
}

// Regexes whose matches need a literal somewhere: before, inside or after a
// generated part, and chosen ones.
const char16_t* const kChosen[] = {
    u"\\w+ing\\b",       u"[^\\n]*ab[^\\n]*", u"\\d{1,3}-\\d",      u"a[^x]{2,5}b",      u"(?:\\b\\w+\\b\\s+){2}ab",
    u"\\b(\\w+)ka\\b",   u"(?m)^[^\\r\\n]*k$", u"\\s+\u00E9b",      u"(?:a|bb)+1a",      u"[ab]{0,3}\U0001F600x",
    u"(?<=b)a1",          u"\\Ra\\b",          u"(?s).{2}ab",        u"(\\w)\\w*?1b",     u"\\p{L}{2,}1",
    u"(?:ab|ba|k1)+",     u"ab1|b\u00E9|\U0001F600x", u"(?i)ka|bk\\w*", u"\\b(?:aa|ab\\b|1a)", u"(?m)^(?:ab|\u03B1b)",
};
const char16_t* const kLookarounds[] = {
    u"(?<=a1 )\\w+",   u"(?<=(?i)k)\\w",     u"\\b\\w+(?=1a\\b)", u"(?<=\u00E9b)[^a]",   u"(?<=\U0001F600)x",
    u"(?<=ab\\s)\\w",  u"(?=\\w{0,3}b )\\w+", u"(?<=a\\b)\\W+",  u"\\d(?=(?:ab|ba)k)", u"(?m)^(?=.*ab$).",
    u"\\w+(?<=a1)",    u"\\w{2,}(?<=\\bab)\\w*", u"[ab ]+(?<=b )\\w", u"\\d\\d(?<=1\\d)", u"\\w+(?<=(?i)k\\w)1",
};
const char16_t* const kLiterals[] = {u"a", u"ab", u"k", u"1a", u"\u00E9", u"b ", u"\u03B1b", u"x1"};

TEST(LiteralPrefilter, AgreesWithTryingEveryStart) {
  const uint32_t seed = 20261216;
  testing::RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x1f2e3d4cu);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, prefiltered = 0, setSearched = 0;
  const char16_t* const alphabet[] = {u"a", u"b", u"1", u"k", u"x", u"A", u" ", u"\u00E9", u"\u03B1", u"\u4E2D",
                                     u"\U0001F600", u"_"};
  std::vector<std::u16string> words;
  for (int i = 0; i < 1400; ++i) {
    int groups = 0;
    std::u16string regex;
    words.clear();
    if (i >= 1250) {
      // Lookbehinds after the match's start, their literal within reach of
      // the start or not.
      const std::u16string part = gen.Next(groups);
      const std::u16string lit = kLiterals[rng() % (sizeof(kLiterals) / sizeof(kLiterals[0]))];
      switch (rng() % 4) {
        case 0: regex = u"(?:" + part + u")(?<=" + lit + u")"; break;
        case 1: regex = u"\\w+(?<=" + lit + u")(?:" + part + u")"; break;
        // Matches that cannot begin where the literal does.
        case 2: regex = u"[^" + lit.substr(0, 1) + u" ]{1,3}(?<=" + lit + u")"; break;
        default: regex = u"(?:" + part + u")\\w{1,3}(?<=" + lit + u".)"; break;
      }
    } else if (i >= 1000) {
      // Alternations of many short words (more than the packed search's
      // buckets, some more than it takes at all), alone or beside a
      // generated part.
      const int n = 2 + int(rng() % (i % 5 == 0 ? 120 : 24));
      std::u16string alt;
      for (int k = 0; k < n; ++k) {
        std::u16string w;
        for (int len = 2 + int(rng() % 3); len > 0; --len) w += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
        words.push_back(w);
        alt += (k > 0 ? u"|" : u"") + w;
      }
      const std::u16string part = gen.Next(groups);
      switch (rng() % 4) {
        case 0: regex = alt; break;
        case 1: regex = u"(?:" + alt + u")(?:" + part + u")"; break;
        case 2: regex = u"\\b(?:" + alt + u")\\b"; break;
        default: regex = u"(?:" + alt + u")+"; break;
      }
    } else if (i >= 700) {
      // Literals inside lookarounds: before and after generated parts,
      // behind the start with characters between, and chosen ones.
      const std::u16string part = gen.Next(groups);
      const std::u16string lit = kLiterals[rng() % (sizeof(kLiterals) / sizeof(kLiterals[0]))];
      switch (rng() % 7) {
        case 0: regex = u"(?:" + part + u")(?=" + lit + u")"; break;
        case 1: regex = u"(?<=" + lit + u")(?:" + part + u")"; break;
        case 2: regex = u"\\b\\w+(?=" + lit + u"\\b)"; break;
        case 3: regex = u"(?<=" + lit + u"[^b]{1,2})\\w*"; break;
        case 4: regex = u"(?<=\\b" + lit + u".)(?:" + part + u")"; break;
        case 5: regex = u"(?=\\w*" + lit + u")(?:" + part + u")"; break;
        default: regex = kLookarounds[rng() % (sizeof(kLookarounds) / sizeof(kLookarounds[0]))]; break;
      }
    } else if (i % 4 == 0) {
      regex = kChosen[rng() % (sizeof(kChosen) / sizeof(kChosen[0]))];
      groups = 1;
    } else {
      const std::u16string part = gen.Next(groups);
      const std::u16string lit = kLiterals[rng() % (sizeof(kLiterals) / sizeof(kLiterals[0]))];
      switch (rng() % 3) {
        case 0: regex = u"(?:" + part + u")" + lit; break;
        case 1: regex = lit + u"(?:" + part + u")"; break;
        default: regex = u"(?:" + part + u")" + lit + u"\\w?"; break;
      }
    }
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> filteredPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !filteredPattern) continue;
    if (RequiredLiteral(*plainPattern) != nullptr) {
      ++prefiltered;
    } else if (i >= 1000) {
      const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*plainPattern);
      if (program != nullptr && RequiredPrefixesOf(*program) != nullptr) ++setSearched;
    }
    TPatternMatcher plain(std::move(plainPattern)), filtered(std::move(filteredPattern));
    plain.UseLiteralPrefilter = false;
    filtered.LiteralPrefilterMinUnits = 0;
    plain.UseStartDfa = filtered.UseStartDfa = rng() % 2 == 0;
    std::u16string text = RandomText(rng, int(rng() % (i % 5 == 0 ? 400 : 60)));
    if (rng() % 2 == 0) {
      // The literal of a chosen regex's neighbourhood, here and there.
      const std::u16string lit = kLiterals[rng() % (sizeof(kLiterals) / sizeof(kLiterals[0]))];
      for (int k = int(rng() % 4); k > 0; --k) text.insert(rng() % (text.size() + 1), lit);
    }
    // Words of the alternation, some in capitals.
    for (int k = words.empty() ? 0 : int(rng() % 6); k > 0; --k) {
      std::u16string w = words[rng() % words.size()];
      if (rng() % 3 == 0) w = UpperCaseString(w, cmUnicode);
      text.insert(rng() % (text.size() + 1), w);
    }
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      for (int s = 0; s < 2; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s == 1) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        plain.FastPaths = rng() % 4 != 0;
        const std::string want = Matches(plain, subject, groups, from, to, s == 1);
        // A search that the step limit stopped is not compared.
        if (plain.Status == pmsCatastrophicBacktracking) continue;
        filtered.FastPaths = rng() % 4 != 0;
        const std::string got = Matches(filtered, subject, groups, from, to, s == 1);
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                        << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \"" << testing::U8(text)
                        << "\" from " << from << " to " << to << ": prefiltered " << got << ", every start " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 4000);
  EXPECT_GT(prefiltered, 500);
  EXPECT_GT(setSearched, 100);
}

// A prefilter whose literal comes after a run of any length reads back from
// each occurrence to the start of the run: where those runs reach back to
// where the search stands (brackets far apart), it reads every character a
// second time and stands down; where they pass over many starts it stays.
// The matches are those of a search without it, on every store.
TEST(LiteralPrefilter, StandsDownWhereReadingBackDoesNotPay) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Filler;  // repeated between the pieces
    const char16_t* Piece;
    int Every;               // fillers between two pieces
    bool StaysOn;
  };
  const TCase cases[] = {
      {u"a[^\\]]*\\]", u"lorem ipsum dolor ", u"[a\u00E9b]", 1500, false},
      {u"x[^)]*\\)", u"sit amet, \u03B1\u03B2 ", u"(x)", 2000, false},
      // (A literal that every match begins with, as rare as the last one:
      // nothing to read back.)
      {u"\\[[^\\]]*\\]", u"lorem ipsum dolor ", u"[a\u00E9b]", 1500, true},
      {u"\\([^)]*\\)", u"sit amet, \u03B1\u03B2 ", u"(x)", 2000, true},
      {u"[^\\n]*error[^\\n]*", u"one two three four five six seven\n", u"an error here\n", 60, true},
      {u"\\w+ing\\b", u"alpha beta gamma delta ", u"walking ", 150, true},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    std::u16string text;
    for (int k = 0; text.size() < 120000; ++k) text += (k % c.Every == c.Every - 1) ? c.Piece : c.Filler;
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TPatternMatcher with(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
      TPatternMatcher without(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
      ASSERT_TRUE(with.Pattern && without.Pattern) << testing::U8(c.Regex);
      without.UseLiteralPrefilter = false;
      const std::string want = Matches(without, *store.Data, 0, 0, store.Data->Size, false);
      const std::string got = Matches(with, *store.Data, 0, 0, store.Data->Size, false);
      EXPECT_EQ(got, want) << store.Name << " " << testing::U8(c.Regex);
      EXPECT_EQ(TPatternMatcherProbe(with).PrefilterOn(), c.StaysOn) << store.Name << " " << testing::U8(c.Regex);
    }
  }
}

// A literal of one unit that every match begins with is what the match
// automaton's own scans look for: where no unit may begin a match that the
// literal does not accept, the prefilter stands down for the search (a
// longer literal, one away from the start, or a first unit the literal does
// not take, keep it on). The matches are those of a search without it, on
// every store.
TEST(LiteralPrefilter, StandsDownWhereTheAutomatonLooksForTheSameUnit) {
  const struct {
    const char16_t* Regex;
    bool Caseless;
    bool StaysOn;
  } cases[] = {
      {u"(?<=[aeiou])n\\w*", false, false},
      {u"(?<=\\s)\"[^\"]*\"", false, false},
      // Caseless "k" takes the Kelvin sign too, as a match may begin.
      {u"(?<=[ ,])k\\w*", true, false},
      // A match may begin with an "m", which the literal of the lookahead
      // does not take.
      {u"(?<=\\s)(?=n)[nm]\\w*", false, true},
      // ... or with a unit from 256 up.
      {u"(?<=\\s)(?=n)[n\u0100]\\w*", false, true},
      {u"(?<=[aeiou])ng\\w*", false, true},
      {u"(?<=[aeiou])\\w*ng", false, true},
      {u"\\d+%", false, true},
  };
  std::u16string text;
  for (int k = 0; text.size() < 30000; ++k)
    text += (k % 7 == 3) ? u"Ein \"kaNne\", K\u212Aappa \u0100nna \u00E9n, song 3% " : u"lorem ipsum dolor sit amet, ";
  TRegexCompiler compiler(false);
  for (const auto& c : cases) {
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TPatternMatcher with(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
      TPatternMatcher without(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
      ASSERT_TRUE(with.Pattern && without.Pattern) << testing::U8(c.Regex);
      without.UseLiteralPrefilter = false;
      const std::string want = Matches(without, *store.Data, 0, 0, store.Data->Size, false);
      const std::string got = Matches(with, *store.Data, 0, 0, store.Data->Size, false);
      EXPECT_EQ(got, want) << store.Name << " " << testing::U8(c.Regex);
      EXPECT_NE(want.size(), 0u);
      EXPECT_EQ(TPatternMatcherProbe(with).PrefilterOn(), c.StaysOn) << store.Name << " " << testing::U8(c.Regex);
    }
  }
}

// Over UTF-8 bytes the literal's search passes over candidates by their
// bytes in its own loop, reaches past units that may be longer characters
// (a caseless k may be the Kelvin sign, an s the long s, a sharp s its
// capital: other lengths in UTF-8 than the forms beside them), and passes
// over occurrences after a character that no match may have before the
// literal. Literals and sets of them among such forms, over a text and over
// the same text cut into blocks of 1 to 40 bytes: the matches are those of
// a search without the prefilter.
TEST(LiteralPrefilter, ByteSearchAmongFormsOfOtherLengths) {
  const struct {
    const char16_t* Regex;
    bool Caseless;
  } cases[] = {
      {u"akqz", true},        {u"license", true},     {u"xs\u00DFq", true},   {u"\u00E9kj", true},
      {u"\\d+\\.\\d+", false}, {u"\\w+tion\\b", false}, {u"[a-z]+\\.\\d", true}, {u"skqz|akqj|\u00DFqz", true},
      {u"\\bkj\\w*", true},    {u"q\\w+", false},
  };
  // Pieces of the regexes above in forms of every length, and beside them
  // what may not precede a literal (a dot after a letter, after a dash, after
  // a character of two bytes).
  const char16_t* const pieces[] = {
      u"akqz",      u"A\u212AQZ", u"a\u212Aqz",     u"LICENSE",    u"licen\u017Fe", u"\u212Aqj",
      u"x\u017F\u1E9Eq", u"XS\u00DFQ", u"xs\u1E9Eq", u"\u00C9\u212Aj", u"\u00E9kJ",  u"12.5",
      u"v-3.4",     u"\u00E9.7",  u"x.9",           u"nation ",    u"na\u00EFtion", u"\u017Fkqz",
      u"\u1E9Eqz",  u"akqj",      u" kj ",          u"q\u00E9x ",  u"\u212Aqz",     u"ab.1",
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  for (int round = 0; round < 6; ++round) {
    std::u16string text;
    while (text.size() < 3000) {
      text += (rng() % 3 == 0) ? std::u16string(pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))]) : u"lorem ipsum ";
      if (rng() % 5 == 0) text += u"\u00E9t\u00E9 ";
    }
    const std::string utf8 = testing::U8(text);
    const TBytes bytes(utf8.begin(), utf8.end());
    std::vector<std::pair<std::string, std::unique_ptr<TKVEditorData>>> stores;
    stores.emplace_back("UTF-8", TKVEditorDataBigBuffer::Create(bytes, encUtf8));
    stores.emplace_back("UTF-8 in small blocks", testing_support::RandomSmallBlocks(bytes, encUtf8, rng));
    for (const auto& c : cases) {
      for (const auto& [name, store] : stores) {
        TPatternMatcher with(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
        TPatternMatcher without(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
        ASSERT_TRUE(with.Pattern && without.Pattern) << testing::U8(c.Regex);
        without.UseLiteralPrefilter = false;
        with.LiteralPrefilterMinUnits = 0;
        const std::string want = Matches(without, *store, 0, 0, store->Size, false);
        const std::string got = Matches(with, *store, 0, 0, store->Size, false);
        EXPECT_EQ(got, want) << name << " round " << round << " " << testing::U8(c.Regex);
      }
    }
  }
}

// A prefilter that stood down where its calls passed over few units (a
// header of many short matches) comes back after a stretch and counts again:
// where the rest of the subject holds its literals far apart it is on at the
// end, where the rest is as dense as the header it is off. Caseless sets
// whose words may begin with a longer character in UTF-8 (the Kelvin sign,
// the long s) come back over UTF-8 too, in one span and in blocks of 1 to 40
// bytes. Every match is that of a search without the prefilter.
TEST(LiteralPrefilter, ComesBackAfterAStretchWhereItDidNotPay) {
  const struct {
    const char16_t* Regex;
    bool Caseless;
    const char16_t* Header;  // repeated 300 times
    const char16_t* Filler;  // the rest, with Piece every 40 fillers
    const char16_t* Piece;
    bool OnAtEnd;
  } cases[] = {
      {u"copy|free|license", false, u"copy free license walking ", u"dolor sit amet, consectetur ",
       u"free software ", true},
      {u"kelvin|sigma|free", true, u"KELVIN sigma \u212Aelvin \u017Figma ", u"dolor amet, consectetur ",
       u"\u212AELVIN, \u017FIGMA, FREE ", true},
      {u"\\w+ing\\b", false, u"singing walking ", u"dolor sit amet, consectetur ", u"lorem x singing ", true},
      {u"copy|free", false, u"copy free ", u"copy free free ", u"copy ", false},
  };
  std::mt19937 rng(20261219);
  TRegexCompiler compiler(false);
  for (const auto& c : cases) {
    std::u16string text;
    for (int k = 0; k < 300; ++k) text += c.Header;
    for (int k = 0; text.size() < 400000; ++k) text += (k % 40 == 39) ? c.Piece : c.Filler;
    std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
    const std::string utf8 = testing::U8(text);
    stores.push_back({"UTF-8 in small blocks",
                      testing_support::RandomSmallBlocks(TBytes(utf8.begin(), utf8.end()), encUtf8, rng)});
    for (testing::TSubjectStore& store : stores) {
      TPatternMatcher with(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
      TPatternMatcher without(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
      ASSERT_TRUE(with.Pattern && without.Pattern) << testing::U8(c.Regex);
      without.UseLiteralPrefilter = false;
      // (Every match: the prefilter comes back far into the subject.)
      auto every = [&store](TPatternMatcher& m) {
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (bool ok = m.FindFrom(0, store.Data->Size, store.Data.get(), false); ok; ok = m.FindNext())
          spans.emplace_back(m.GroupByNumber(0)->GetStart().Offset, m.GroupByNumber(0)->GetStop().Offset);
        return spans;
      };
      const std::vector<std::pair<int32_t, int32_t>> want = every(without);
      EXPECT_EQ(every(with), want) << store.Name << " " << testing::U8(c.Regex);
      EXPECT_GT(want.size(), 500u) << store.Name << " " << testing::U8(c.Regex);
      EXPECT_EQ(TPatternMatcherProbe(with).PrefilterOn(), c.OnAtEnd) << store.Name << " " << testing::U8(c.Regex);
    }
  }
}

// Every match of a find-next loop over the whole subject (Matches stops
// after 64), as its span.
std::vector<std::pair<int32_t, int32_t>> AllSpans(TPatternMatcher& m, TKVEditorData& subject) {
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (bool ok = m.FindFrom(0, subject.Size, &subject, false); ok; ok = m.FindNext())
    spans.emplace_back(m.GroupByNumber(0)->GetStart().Offset, m.GroupByNumber(0)->GetStop().Offset);
  return spans;
}

// The starts before an occurrence over bytes: read ahead from a start by
// the least distance, and back from the occurrence sixteen bytes at a time
// while they are bytes below 128 that may precede it, then character by
// character (forms of two and three bytes, a character that may not
// precede). Runs of every length around sixteen, with such characters at
// every place in them, over UTF-8 in one span and in blocks of 1 to 40
// bytes, and over a single-byte store: the matches are those of a search
// without the prefilter.
TEST(LiteralPrefilter, StartsBeforeOccurrencesOverRunsOfEveryLength) {
  const struct {
    const char16_t* Regex;
    bool Caseless;
  } cases[] = {
      {u"a[^x]{20}b", false},    {u"a[^x]{15}b", false},     {u"a[^x]{16,17}b", false}, {u"\\w+ing\\b", false},
      {u"[^\\n]*error", false}, {u"\\w{14,40}tion", false}, {u"(?<=the )\\w+", false}, {u"\\w+(?=ly\\b)", true},
  };
  // Pieces of runs: what precedes (letters, digits, a space), characters
  // of two and three bytes, one that stops a run (x, a line break).
  const char16_t* const pieces[] = {u"a",      u"b",  u"e", u"ing", u"error", u"tion", u"the ", u"ly ", u"\u00E9",
                                    u"\u4E2D", u"x",  u"\n", u" ",   u"q",     u"1",    u"_",    u"\u03B1", u"LY"};
  std::mt19937 rng(20261220);
  TRegexCompiler compiler(false);
  size_t matches = 0;
  for (int round = 0; round < 8; ++round) {
    std::u16string text;
    while (text.size() < 6000) {
      // Mostly runs of plain letters, 10 to 40 long, now and then a piece.
      for (int k = 8 + int(rng() % 33); k > 0; --k) text += char16_t(u'c' + rng() % 20);
      for (int k = int(rng() % 3); k > 0; --k) text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
    const std::string utf8 = testing::U8(text);
    stores.push_back({"UTF-8 in small blocks",
                      testing_support::RandomSmallBlocks(TBytes(utf8.begin(), utf8.end()), encUtf8, rng)});
    for (const auto& c : cases) {
      for (testing::TSubjectStore& store : stores) {
        TPatternMatcher with(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
        TPatternMatcher without(compiler.CompileWithOptions(c.Regex, TRegexOptions(false, c.Caseless, false)));
        ASSERT_TRUE(with.Pattern && without.Pattern) << testing::U8(c.Regex);
        without.UseLiteralPrefilter = false;
        with.LiteralPrefilterMinUnits = 0;
        const std::vector<std::pair<int32_t, int32_t>> want = AllSpans(without, *store.Data);
        EXPECT_EQ(AllSpans(with, *store.Data), want) << store.Name << " round " << round << " " << testing::U8(c.Regex);
        EXPECT_EQ(with.Status, without.Status) << store.Name << " " << testing::U8(c.Regex);
        matches += want.size();
      }
    }
  }
  EXPECT_GT(matches, 1000u);
}

// The walk back from an occurrence over a UTF-16 string: runs of every
// length from 0 to 40 before it, each with one unit at every place that
// stops the walk or that a faster reading would have to take apart (from
// 128 up, from U+8000 up, whose words read as signed are negative, U+FFFF,
// NUL, x, a line break).
// Against the same text as UTF-16LE bytes, read character by character:
// the matches, the steps counted, the outcome and the units the prefilter
// passed over and read back, for each find.
TEST(LiteralPrefilter, WalkBackOverUtf16UnitsAgreesWithReadingCharacters) {
  const char16_t* const regexes[] = {u"[\\x00-\\x7F]{20}b", u"a[^x]{20}b",     u"\\w+ing\\b",
                                     u"[ -~]{3,30}Z",       u"[^\\u00E9]{16,18}b", u"[a-z\\x00]{17}q"};
  const char16_t stoppers[] = {u'x', u'\n', u'\0', u' ', u'\u0080', u'\u00E9', u'\u4E2D', u'\u8000', u'\uAC00', u'\uFFFF'};
  const char16_t* const literals[] = {u"b", u"ing", u"Z", u"q", u"ab"};
  std::mt19937 rng(20261218);
  std::u16string text;
  for (int length = 0; length <= 40; ++length) {
    for (int place = -1; place < length; ++place) {
      if (rng() % 2 == 0) text += u'a';
      for (int k = 0; k < length; ++k)
        text += k == place ? stoppers[rng() % (sizeof(stoppers) / sizeof(stoppers[0]))] : char16_t(u'c' + rng() % 20);
      text += literals[rng() % (sizeof(literals) / sizeof(literals[0]))];
      if (rng() % 3 == 0) text += u' ';
    }
  }
  TBytes le;
  for (char16_t u : text) {
    le.push_back(uint8_t(u & 0xFF));
    le.push_back(uint8_t(u >> 8));
  }
  TKVEditorDataUnicodeString units(text);
  const std::unique_ptr<TKVEditorData> bytes = TKVEditorDataBigBuffer::Create(le, encUtf16le);
  TRegexCompiler compiler(false);
  size_t finds = 0;
  for (const char16_t* regex : regexes) {
    TPatternMatcher overUnits(compiler.CompileWithOptions(regex, TRegexOptions(false, false, false)));
    TPatternMatcher overBytes(compiler.CompileWithOptions(regex, TRegexOptions(false, false, false)));
    ASSERT_TRUE(overUnits.Pattern && overBytes.Pattern) << testing::U8(regex);
    overUnits.LiteralPrefilterMinUnits = overBytes.LiteralPrefilterMinUnits = 0;
    bool a = overUnits.FindFrom(0, units.Size, &units, false);
    bool b = overBytes.FindFrom(0, bytes->Size, bytes.get(), false);
    while (true) {
      ASSERT_EQ(a, b) << testing::U8(regex) << " find " << finds;
      EXPECT_EQ(overUnits.Status, overBytes.Status) << testing::U8(regex);
      EXPECT_EQ(TPatternMatcherProbe(overUnits).SearchBacktrackCount(),
                TPatternMatcherProbe(overBytes).SearchBacktrackCount())
          << testing::U8(regex) << " find " << finds;
      // (The starts it gave: a walk that went too far back gives an
      // earlier one, which fails without a step.)
      EXPECT_EQ(TPatternMatcherProbe(overUnits).PrefilterPassed(), TPatternMatcherProbe(overBytes).PrefilterPassed())
          << testing::U8(regex) << " find " << finds;
      EXPECT_EQ(TPatternMatcherProbe(overUnits).PrefilterWalked(), TPatternMatcherProbe(overBytes).PrefilterWalked())
          << testing::U8(regex) << " find " << finds;
      if (!a) break;
      ASSERT_EQ(overUnits.GroupByNumber(0)->GetStart().Offset, overBytes.GroupByNumber(0)->GetStart().Offset)
          << testing::U8(regex) << " find " << finds;
      ASSERT_EQ(overUnits.GroupByNumber(0)->GetStop().Offset, overBytes.GroupByNumber(0)->GetStop().Offset)
          << testing::U8(regex);
      ++finds;
      a = overUnits.FindNext();
      b = overBytes.FindNext();
    }
  }
  EXPECT_GT(finds, 1000u);
}

// The prefilter over the bytes of a code page whose bytes below 128 are not
// ASCII (the EBCDIC ones: its search and walk back read each byte through
// the code page's table), and finds that begin at the subject's end or
// right before it, with and without a range: the matches and the outcome
// are those of a search without the prefilter, and the units it passed over
// those over the other stores.
TEST(LiteralPrefilter, CodePagesThatMoveAsciiAndFindsAtTheEnd) {
  EncodingId ebcdic = 0;
  for (const EncodingId e : SingleByteEncodingList())
    if (EbcdicEncodings().Contains(e)) {
      ebcdic = e;
      break;
    }
  ASSERT_NE(ebcdic, 0);
  // Each character's byte in the code page, read back through a store.
  TBytes all;
  for (int b = 0; b < 256; ++b) all.push_back(uint8_t(b));
  const std::unique_ptr<TKVEditorData> table = TKVEditorDataBigBuffer::Create(all, ebcdic);
  const std::u16string decoded = table->GetAllText();
  ASSERT_EQ(decoded.size(), 256u);
  auto encode = [&](const std::u16string& text) {
    TBytes out;
    for (const char16_t c : text) {
      const size_t b = decoded.find(c);
      out.push_back(uint8_t(b == std::u16string::npos ? decoded.find(u'?') : b));
    }
    return out;
  };
  const char16_t* const regexes[] = {u"license", u"a[^x]{6}b", u"\\w+ing\\b", u"(?<=the )\\w+", u"b\\d*"};
  std::mt19937 rng(20261218);
  const char16_t* const pieces[] = {u"license ", u"LICENSE", u"a123456b", u"axyzwvub", u"sing ", u"the bee ",
                                    u"b", u"b12", u"x", u" ", u"ing"};
  size_t matches = 0;
  for (int round = 0; round < 6; ++round) {
    std::u16string text;
    const size_t length = round < 3 ? 3 + rng() % 20 : 200 + rng() % 400;
    while (text.size() < length) text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
    std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
    stores.push_back({"EBCDIC", TKVEditorDataBigBuffer::Create(encode(text), ebcdic)});
    const TBytes bytes = encode(text);
    stores.push_back({"EBCDIC in small blocks", testing_support::RandomSmallBlocks(bytes, ebcdic, rng)});
    for (const char16_t* regex : regexes) {
      // The units the prefilter passed over in the whole search: the same
      // in every store, the text being ASCII (a unit a byte but over UTF-16).
      int64_t passed = -1;
      for (testing::TSubjectStore& store : stores) {
        TKVEditorData& subject = *store.Data;
        TPatternMatcher with(Compile(regex)), without(Compile(regex));
        without.UseLiteralPrefilter = false;
        with.LiteralPrefilterMinUnits = 0;
        EXPECT_EQ(AllSpans(with, subject), AllSpans(without, subject)) << store.Name << " " << testing::U8(regex);
        if (passed < 0) passed = TPatternMatcherProbe(with).PrefilterPassed();
        EXPECT_EQ(TPatternMatcherProbe(with).PrefilterPassed(), passed) << store.Name << " " << testing::U8(regex);
        matches += AllSpans(without, subject).size();
        // Finds from the last character's start, from the end, and over a
        // range that ends before the find's start.
        PosKVEdit last, at;
        at.Offset = 0;
        subject.LocatePos(at);
        last = at;
        while (at.Offset < subject.Size) {
          last = at;
          subject.NextChar(at);
        }
        for (const auto& [from, to, limit] : {std::tuple{last.Offset, subject.Size, false},
                                              std::tuple{subject.Size, subject.Size, false},
                                              std::tuple{last.Offset, subject.Size, true},
                                              std::tuple{subject.Size, subject.Size, true}}) {
          const bool a = with.FindFrom(from, to, &subject, limit), b = without.FindFrom(from, to, &subject, limit);
          ASSERT_EQ(a, b) << store.Name << " " << testing::U8(regex) << " from " << from << " limit " << limit;
          EXPECT_EQ(with.Status, without.Status);
          if (a) {
            EXPECT_EQ(with.GroupByNumber(0)->GetStop().Offset, without.GroupByNumber(0)->GetStop().Offset)
                << store.Name << " " << testing::U8(regex);
          }
        }
      }
    }
  }
  EXPECT_GT(matches, 200u);
}

// Where no literal is required, the rarest class every match takes a
// character with, and how far from the start: none where it begins every
// match (the automaton's scans look for it), where it is common, or where
// some match need not take it.
TEST(RequiredClass, ReadFromTheCompiledPattern) {
  const struct {
    const char16_t* Regex;
    bool Caseless;
    bool Found;
    int32_t MinBefore;
    int32_t MaxBefore;
  } cases[] = {
      {u"[a-z]+?\\d", false, true, 1, -1},
      {u"[A-Za-z]+?[0-9]", false, true, 1, -1},
      {u"[a-z]{2,4}[,;]", false, true, 2, 4},
      {u"x?[0-9]", false, true, 0, 1},
      {u"\\w+?[#@]", false, true, 1, -1},
      {u"[a-z ]*?[\u03B1-\u03C9]", false, true, 0, -1},
      {u"[a-z]+?[q-r]", true, true, 1, -1},
      {u"\\d+[a-z]", false, false, 0, 0},
      {u"[0-9]", false, false, 0, 0},
      {u"[a-z]+", false, false, 0, 0},
      {u"[a-z]+?[A-Z]", false, false, 0, 0},
      {u"(?:[a-z]|\\d)+x", false, false, 0, 0},
      {u"[a-z]+?(?:\\d|#)", false, false, 0, 0},
      {u"[a-z]+?[^a-z]", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<TPattern> pattern = Compile(c.Regex, c.Caseless);
    ASSERT_TRUE(pattern) << testing::U8(c.Regex);
    const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*pattern);
    ASSERT_TRUE(program) << testing::U8(c.Regex);
    const std::unique_ptr<TRequiredLiteral> cls = RequiredClassOf(*program);
    ASSERT_EQ(cls != nullptr, c.Found) << testing::U8(c.Regex);
    if (!c.Found) continue;
    EXPECT_TRUE(cls->Units.empty()) << testing::U8(c.Regex);
    ASSERT_NE(cls->Class, nullptr) << testing::U8(c.Regex);
    EXPECT_EQ(cls->MinBefore, c.MinBefore) << testing::U8(c.Regex);
    EXPECT_EQ(cls->MaxBefore, c.MaxBefore) << testing::U8(c.Regex);
  }
}

// A find that looks for a rare class (a digit after a word) and reads back
// from it: against trying every start, over regexes whose class lies an
// unbounded or a bounded way on, caseless, across line breaks of every kind,
// with units from 256 up and surrogate pairs before, in and after the runs,
// on every store (UTF-16 strings, and the byte stores read in place: UTF-8
// with malformed bytes, Windows-1252, in small blocks and as files) and over
// random ranges. Where the class's units lie close it stands down.
TEST(ClassPrefilter, AgreesWithTryingEveryStart) {
  const struct {
    const char16_t* Regex;
    bool Caseless;
    bool MultiLine;
  } cases[] = {
      {u"[a-z]+?\\d", false, false},
      {u"[A-Za-z]+?[0-9]", false, false},
      {u"([a-z]+)(\\d+)", false, false},
      {u"\\b[a-z]+?\\d\\b", false, false},
      {u"^[a-z ]*?\\d", false, true},
      {u"[^\\n]{0,20}?\\d", false, false},
      {u"[a-z]{2,4}[,;]", false, false},
      {u"[a-z]+?[q-r]", true, false},
      {u"[a-z\u00E9]+?[0-9]", true, false},
      {u"[\u00E0-\u00FF]+?[\u4E00-\u9FFF]", false, false},
      {u"[a-z ]*?[\u03B1-\u03C9]", false, false},
      {u"\\w{2,}?[#@]", false, false},
      {u"[a-z.\\n]{1,8}?[0-9]", false, false},
      {u"[a-z]+?\\d(?=[a-z])", false, false},
      {u"(?<=[a-z])[a-z]*?\\d", false, false},
      {u"[^\\d\\s]+?\\d{2}", false, false},
      {u"(?s)x?.[0-9]{2}", false, false},
      // (No class every match takes.)
      {u"[a-z]+?(?:\\d|#)", false, false},
      // (A match may begin at the class, after a character that cannot
      // precede it.)
      {u"[a-z]*?[;,]", false, false},
  };
  // Mostly words; now and then (per round: never, rarely, often, most
  // units) a piece with a digit, a unit from 256 up or a break.
  const char16_t* const pieces[] = {u"7",       u"42",     u"ab3",    u"\u00E9",  u"\u00C9t\u00E9",
                                    u"\u03B2",  u"\u4E2D", u"\U0001F600", u"\U0001D7D8", u"\r\n",
                                    u"\u2028",  u"\n",     u"#",      u"@",       u",",
                                    u"Q",       u"r",      u"\u0663", u"x9",      u"\u00FF\u4E00",
                                    u"k0",      u"1860",   u"\u00E95",     u"q#"};
  const int every[] = {0, 40, 6, 1};
  // Malformed UTF-8 put after spaces now and then: lone continuation and
  // lead bytes, a cut four-byte form, overlong forms of "1", "7" and "a".
  const std::vector<std::vector<uint8_t>> malformed = {
      {0x80}, {0xB5}, {0xC3}, {0xF0, 0x9F, 0x98}, {0xC0, 0xB1}, {0xE0, 0x80, 0xB7}, {0xC1, 0xA1}, {0xFF}};
  auto lazyFile = [](const TBytes& bytes, EncodingId e) {
    auto d = std::make_unique<TKVEditorDataBuffered>();
    d->LoadFromStream(testing_support::StreamOf(bytes).release(), true, true, true, e);
    return d;
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int64_t calls = 0, byteCalls = 0;
  size_t matches = 0;
  for (int round = 0; round < 8; ++round) {
    std::u16string text;
    while (text.size() < 3000) {
      for (int k = 1 + int(rng() % 9); k > 0; --k) text += char16_t(u'a' + rng() % 26);
      text += u' ';
      const int e = every[round % 4];
      if (e != 0 && rng() % e == 0) text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    // Each store of the text, and the byte stores (UTF-8, Windows-1252) in
    // blocks of a few bytes (forms cut by their ends) and as a file read
    // block by block; UTF-8 also with malformed bytes.
    std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
    const std::string utf8 = testing::U8(text);
    const TBytes u8(utf8.begin(), utf8.end());
    TBytes latin, bad;
    for (char16_t u : text) latin.push_back(u < 256 ? uint8_t(u) : uint8_t('?'));
    for (uint8_t b : u8) {
      bad.push_back(b);
      if (b == ' ' && rng() % 20 == 0) {
        const std::vector<uint8_t>& m = malformed[rng() % malformed.size()];
        bad.insert(bad.end(), m.begin(), m.end());
      }
    }
    stores.push_back({"UTF-8 in small blocks", testing_support::RandomSmallBlocks(u8, encUtf8, rng)});
    stores.push_back({"UTF-8 file", lazyFile(u8, encUtf8)});
    stores.push_back({"single-byte in small blocks", testing_support::RandomSmallBlocks(latin, encWin1252, rng)});
    stores.push_back({"single-byte file", lazyFile(latin, encWin1252)});
    stores.push_back({"malformed UTF-8", TKVEditorDataBigBuffer::Create(bad, encUtf8)});
    stores.push_back({"malformed UTF-8 in small blocks", testing_support::RandomSmallBlocks(bad, encUtf8, rng)});
    for (const auto& c : cases) {
      TRegexOptions options(false, c.Caseless, false);
      options.MultiLine = c.MultiLine;
      for (testing::TSubjectStore& store : stores) {
        TPatternMatcher with(compiler.CompileWithOptions(c.Regex, options));
        TPatternMatcher without(compiler.CompileWithOptions(c.Regex, options));
        ASSERT_TRUE(with.Pattern && without.Pattern) << testing::U8(c.Regex);
        without.UseLiteralPrefilter = false;
        with.LiteralPrefilterMinUnits = 0;
        const int groups = 3;
        for (int s = 0; s < 3; ++s) {
          int32_t from = 0, to = store.Data->Size;
          if (s > 0) std::tie(from, to) = testing::RandomCharRange(*store.Data, rng);
          const std::string want = Matches(without, *store.Data, groups, from, to, s == 2);
          const std::string got = Matches(with, *store.Data, groups, from, to, s == 2);
          EXPECT_EQ(got, want) << store.Name << " round " << round << " " << testing::U8(c.Regex) << " from " << from
                               << " to " << to;
          matches += size_t(std::count(want.begin(), want.end(), ';'));
          if (s == 0 && store.Name == std::string("UTF-16 string")) calls += TPatternMatcherProbe(with).PrefilterCalls();
          if (s == 0 && store.Name != std::string("UTF-16 string"))
            byteCalls += TPatternMatcherProbe(with).PrefilterCalls();
        }
      }
    }
    if (round % 4 == 3) {
      // Digits at most places: the class's starts lie too close to pay.
      TPatternMatcher dense(compiler.CompileWithOptions(u"[a-z]+?\\d", TRegexOptions()));
      dense.LiteralPrefilterMinUnits = 0;
      std::u16string digits;
      for (int k = 0; k < 4000; ++k) digits += k % 3 == 2 ? u' ' : char16_t(u'0' + rng() % 10);
      TKVEditorDataUnicodeString subject(digits + u"ab1");
      EXPECT_NE(Matches(dense, subject, 1, 0, subject.Size, false).find(";status"), std::string::npos);
      EXPECT_FALSE(TPatternMatcherProbe(dense).PrefilterOn());
    }
  }
  EXPECT_GT(matches, 2000u);
  // (The class's own path was taken.)
  EXPECT_GT(calls, 500);
  // (And over the bytes.)
  EXPECT_GT(byteCalls, 2000);
}

}  // namespace
}  // namespace vtq
