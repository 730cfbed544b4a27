// Lazy repetitions: what they match (a few subjects written out), and the
// repetitions of a lazy single-character token that the matcher takes at
// once over a UTF-16 string's units, which must leave every observable
// result as the general path's one repetition at a time leaves it: the
// find-next sequence with every group's span, the steps each find counted,
// the status and where the last find made its last attempt, also where the
// step allowance runs out in the middle of such a run.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "tests/buffer/block_test_support.h"
#include "tests/pattern/matcher_builder.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

// Lazy repetitions of every shape the fast path looks at, and of some it
// must leave alone: bounds of 0, 1 and more, unbounded, classes and
// categories, caseless next tokens (the Kelvin sign folds to "k"), nested
// lazy repetitions, lazy ones inside captures that matching backtracks
// into, next tokens that are texts, line breaks, groups, anchors and
// backreferences, supplementary characters before and after.
const char16_t* const kLazyRegexes[] = {
    u"a.{0,3}?b",
    u"a.{1,3}?b",
    u"a.{0,1}?b",
    u"a.{1}?b",
    u"a.*?b",
    u"a.+?b",
    u"a.{0,40}?b",
    u"(?s)a.{0,5}?b",
    u"(?s)a.*?bb",
    u"a[^b]{0,4}?b",
    u"a\\w*?1",
    u"a\\D{1,6}?1",
    u"(?i)k.{0,4}?a",
    u"(?i)a.*?K",
    u"(?i)a[^ ]*?bK",
    u"a.*?b.*?c",
    u"a.{0,3}?b\\w*?1",
    u"(?:a.*?b)+?c",
    u"(?:a.{0,2}?b){2}",
    u"(a.*?)b",
    u"(a).*?(b)\\1",
    u"a(.*?)b(?=1)",
    u"(a.*?b|a)c",
    u"a.*?b(c|1)",
    u"(?:a.{0,3}?b)*c",
    u"a.*?(?:b|1)",
    u"(?s)a.*?\\n",
    u"a.*?\\R",
    u"a.*?$",
    u"(?m)a.*?$",
    u"a.*?",
    u"(a)\\w*?\\1",
    u"(?>a.*?b)c",
    u"(?<=a).*?b",
    u"a.{0,3}?\U0001F600",
    u"\U0001F600.*?a",
    u"(?s)\U0001F600.{0,2}?b",
    u"[a\u00E9].*?\u03B1",
    u"\\s.*?\\s",
    u"(?s)1.{2,9}?1",
    // A rest that never matches (no subject holds five digits in a row):
    // every run goes to the subject's end (or the count's), and the long
    // subjects run out of the search's allowance in the middle of such a run.
    u"(?s)a.*?[bc]\\d{5}",
    u"(?s)b.{0,900}?[ac]\\d{5}",
    u"\\s[^\\n]*?[bc]\\d{5}",
};

// Letters that the regexes name, others, spaces and line breaks, characters
// outside ASCII (one folds to "k") and a supplementary character.
std::u16string LazySubject(std::mt19937& rng, int length) {
  static const std::u16string letters = {u'a', u'a', u'b', u'b', u'c', u'1', u'k', u'K', 0x212A, 0x00E9,
                                         0x03B1, u' ',  u' ',  u'\n', u'\r', u'x', u'y', u'z'};
  std::u16string text;
  for (int k = 0; k < length; ++k) {
    if (rng() % 25 == 0)
      text += u"\U0001F600";
    else
      text += letters[rng() % letters.size()];
  }
  return text;
}

// Every find of a find-next loop: the spans of groups 0 to 2 and the steps
// the find counted; then the status and where the last find made its last
// attempt.
std::string Trace(TPatternMatcher& m, TKVEditorData& subject, int32_t from, int32_t to, bool limit) {
  std::string out;
  int n = 0;
  bool ok = m.FindFrom(from, to, &subject, limit);
  for (;; ok = m.FindNext(), ++n) {
    out += "steps " + std::to_string(TPatternMatcherProbe(m).SearchBacktrackCount()) + " ";
    if (!ok || n >= 400) break;
    out += testing::GroupSpans(m, 2) + ";";
  }
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

// everyStart: no start passed over and no change to the visited bits, so
// that every step is the backtracker's and a small allowance runs out.
std::unique_ptr<TPatternMatcher> Backtracker(const std::u16string& regex, bool fastPaths, int64_t stepBase,
                                             bool everyStart = false) {
  TRegexCompiler compiler(false);
  auto m = std::make_unique<TPatternMatcher>(compiler.CompileWithOptions(regex, TRegexOptions()));
  if (!m->Pattern) return nullptr;
  m->FastPaths = fastPaths;
  // The backtracker's own steps: no automaton or program takes the starts.
  m->UseStartDfa = false;
  m->UseMatchDfa = false;
  m->UseProgramRunner = false;
  m->SearchStepBase = stepBase;
  if (everyStart) m->SkipDeadStarts = m->UseBoundedMatch = false;
  return m;
}

TEST(LazyRepeat, RepetitionsTakenAtOnceLeaveResultsStepsAndStatusAsTheGeneralPath) {
  std::mt19937 rng(20261217);
  int compared = 0, differences = 0;
  int64_t ahead = 0;
  for (const char16_t* regex : kLazyRegexes) {
    for (int s = 0; s < 24; ++s) {
      // Short subjects, and long ones with long lazy runs; every fourth
      // search with an allowance that runs out within them.
      const int length = s % 3 == 2 ? 300 + int(rng() % 900) : int(rng() % 60);
      const std::u16string text = LazySubject(rng, length);
      const int64_t base = s % 4 == 3 ? int64_t(rng() % 200) : kSearchStepBase;
      // (Every fourth search also tries every start with the backtracker.)
      TKVEditorDataUnicodeString subject(text);
      int32_t from = 0, to = subject.Size;
      if (s % 2 == 1 && length > 0) {
        from = 2 * int32_t(rng() % uint32_t(length + 1));
        to = from + 2 * int32_t(rng() % uint32_t(length - from / 2 + 1));
      }
      std::unique_ptr<TPatternMatcher> general = Backtracker(regex, false, base, s % 4 == 3);
      std::unique_ptr<TPatternMatcher> fast = Backtracker(regex, true, base, s % 4 == 3);
      ASSERT_TRUE(general && fast) << testing::U8(regex);
      const std::string want = Trace(*general, subject, from, to, s % 5 == 4);
      const std::string got = Trace(*fast, subject, from, to, s % 5 == 4);
      ahead += TPatternMatcherProbe(*fast).LazyRepeatsAhead();
      ++compared;
      if (got != want && ++differences <= 20)
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" on \"" << testing::U8(text) << "\" from " << from
                      << " to " << to << ":\n fast    " << got << "\n general " << want;
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (The table reaches the repetitions taken at once, and many of them.)
  EXPECT_GT(ahead, 5000);
}

// Every start tried by the backtracker, with a rest that never matches and
// a small allowance: the search runs out of it in the middle of a lazy run,
// and must stop at the very step, status and last attempt the general path
// stops at.
TEST(LazyRepeat, AllowanceRunningOutInsideALazyRunStopsAtTheSameStep) {
  const char16_t* const regexes[] = {u"(?s)a.*?[bc]\\d{5}", u"a.{0,300}?[bc]\\d{5}", u"\\s[^\\n]*?[bc]\\d{5}"};
  std::mt19937 rng(20261220);
  int stopped = 0;
  for (const char16_t* regex : regexes) {
    for (int s = 0; s < 8; ++s) {
      const std::u16string text = LazySubject(rng, 400 + int(rng() % 800));
      TKVEditorDataUnicodeString subject(text);
      const int64_t base = int64_t(rng() % 200);
      std::unique_ptr<TPatternMatcher> general = Backtracker(regex, false, base, true);
      std::unique_ptr<TPatternMatcher> fast = Backtracker(regex, true, base, true);
      ASSERT_TRUE(general && fast) << testing::U8(regex);
      const std::string want = Trace(*general, subject, 0, subject.Size, false);
      EXPECT_EQ(Trace(*fast, subject, 0, subject.Size, false), want) << testing::U8(regex) << " on " << testing::U8(text);
      if (general->Status.load() == pmsCatastrophicBacktracking) ++stopped;
    }
  }
  // (Many of these searches do run out of their allowance.)
  EXPECT_GT(stopped, 4);
}

// Long lazy runs over long subjects, where a search's runs read enough
// units for the vector scan to take over: the units the token takes and the
// next token refuses include characters from U+0100 up (CJK, Greek, halves
// of surrogate pairs), which the scan over units stops at and tests one by
// one, and which the scan over UTF-8 passes over where their lead and
// second byte tell; a few units end the runs (the next token's, and for "."
// line breaks).
TEST(LazyRepeat, LongRunsOverLongSubjectsAsTheGeneralPath) {
  const char16_t* const regexes[] = {u"a.*?z",          u"(?s)a.{0,3000}?z", u"a[^\\n]*?Z",           u"(?i)a.*?z",
                                     u"a.{100,}?z",     u"a\\D*?\\d",         u"a.*?\u03A9", u"(?s)a.*?\U0001F601",
                                     u"a.{0,700}?z",
                                     // Stops that share a form's lead (and its second byte) with
                                     // characters the run passes, and a run that stops at a form.
                                     u"a.*?\u4E2E",     u"a[^\u03C9]*?z",    u"a[\x01-\u4E2D]*?\u03A9"};
  std::mt19937 rng(20261219);
  int differences = 0;
  int64_t ahead = 0;
  for (const char16_t* regex : regexes) {
    for (int s = 0; s < 3; ++s) {
      std::u16string text;
      const int length = 20000 + int(rng() % 20000);
      for (int k = 0; k < length; ++k) {
        const uint32_t r = rng() % 1000;
        if (r < 3) text += u'z';
        else if (r < 5) text += u'Z';
        else if (r < 7) text += u'\n';
        else if (r < 9) text += u'7';
        else if (r < 10) text += 0x03A9;
        else if (r < 11) text += u"\U0001F601";
        else if (r < 60) text += u"\U0001F600";
        else if (r < 120) text += 0x4E2D;
        else if (r < 160) text += 0x03C9;
        else if (r < 200) text += u'a';
        else text += char16_t(u'b' + r % 20);
      }
      // The text as a UTF-16 string, and as UTF-8 in one block and in small
      // blocks (the byte scan over ASCII, stopping at the longer forms).
      const std::string utf8 = testing::U8(text);
      const TBytes bytes(utf8.begin(), utf8.end());
      TKVEditorDataUnicodeString subject(text);
      std::unique_ptr<TKVEditorData> whole = TKVEditorDataBigBuffer::Create(bytes, encUtf8);
      std::unique_ptr<TKVEditorData> blocks = testing_support::RandomSmallBlocks(bytes, encUtf8, rng);
      for (auto [store, name] : {std::pair<TKVEditorData*, const char*>{&subject, "UTF-16"}, {whole.get(), "UTF-8"},
                                 {blocks.get(), "UTF-8 in small blocks"}}) {
        std::unique_ptr<TPatternMatcher> general = Backtracker(regex, false, kSearchStepBase);
        std::unique_ptr<TPatternMatcher> fast = Backtracker(regex, true, kSearchStepBase);
        ASSERT_TRUE(general && fast) << testing::U8(regex);
        const std::string want = Trace(*general, *store, 0, store->Size, false);
        const std::string got = Trace(*fast, *store, 0, store->Size, false);
        ahead += TPatternMatcherProbe(*fast).LazyRepeatsAhead();
        if (got != want && ++differences <= 5)
          ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\", subject " << s << ", " << name << ":\n fast    "
                        << got.substr(0, 600) << "\n general " << want.substr(0, 600);
      }
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(ahead, 300000);
}

// The matched texts of a find-next loop over a UTF-16 string, joined by "|".
std::string MatchedTexts(const std::u16string& regex, const std::u16string& text, bool fastPaths) {
  std::unique_ptr<TPatternMatcher> m = Backtracker(regex, fastPaths, kSearchStepBase);
  if (!m) return "(no pattern)";
  TKVEditorDataUnicodeString subject(text);
  std::string out;
  for (bool ok = m->FindInData(&subject); ok; ok = m->FindNext()) {
    TPatternGroup* g = m->GroupByNumber(0);
    const int32_t a = g->GetStart().Offset / 2, b = g->GetStop().Offset / 2;
    out += (out.empty() ? "" : "|") + testing::U8(text.substr(size_t(a), size_t(b - a)));
  }
  return out;
}

TEST(LazyRepeat, MatchesTheShortestRunThatLetsTheRestMatch) {
  struct Case {
    const char16_t* Regex;
    const char16_t* Text;
    const char* Want;
  };
  const Case cases[] = {
      // The count's bounds: too many characters before the "b", the least
      // the minimum allows, none at all.
      {u"a.{0,3}?b", u"a1234b a12b abb", "a12b|ab"},
      {u"a.{1,2}?b", u"ab a1b a12b a123b", "a1b|a12b"},
      {u"a.{0,1}?b", u"ab a1b a12b", "ab|a1b"},
      // Unbounded: the first "b" after each "a", across a long run.
      {u"a.*?b", u"a0123456789012345678901234567890123456789b_ab", "a0123456789012345678901234567890123456789b|ab"},
      // Caseless next token: the Kelvin sign folds to "k".
      {u"(?i)a.*?k", u"a__\u212A_k a_K", "a__\u212A|a_K"},
      // Backtracking into the lazy run: the first "b" is not followed by a
      // digit, so the run goes on past it.
      {u"(a.*?)b\\d", u"a_b_b1 ab2", "a_b_b1|ab2"},
      // Nested: each lazy run ends at the first character that lets the
      // rest match.
      {u"a.*?b.*?c", u"a_b_b_c_c", "a_b_b_c"},
      // The run stops at a line break "." does not take.
      {u"a.*?b", u"a__\n_b a_b", "a_b"},
      {u"(?s)a.{0,4}?b", u"a_\n_b", "a_\n_b"},
  };
  for (const Case& c : cases) {
    for (bool fastPaths : {false, true}) {
      EXPECT_EQ(MatchedTexts(c.Regex, c.Text, fastPaths), c.Want)
          << testing::U8(c.Regex) << " on \"" << testing::U8(c.Text) << "\", fast paths " << fastPaths;
    }
  }
}

// The same regexes over UTF-8 in one block and in blocks of 1 to 40 bytes
// (lazy runs across block ends, characters of two, three and four bytes
// split between blocks), each with the fast paths on and off: the same
// matches, groups, steps and statuses everywhere, also where a small
// allowance runs out.
TEST(LazyRepeat, Utf8InOneBlockAndInSmallBlocksAsTheGeneralPath) {
  std::mt19937 rng(20261218);
  int differences = 0;
  int64_t ahead = 0;
  for (const char16_t* regex : kLazyRegexes) {
    for (int s = 0; s < 8; ++s) {
      const std::u16string text = LazySubject(rng, s < 4 ? int(rng() % 60) : 200 + int(rng() % 600));
      const std::string utf8 = testing::U8(text);
      const TBytes bytes(utf8.begin(), utf8.end());
      std::unique_ptr<TKVEditorData> whole = TKVEditorDataBigBuffer::Create(bytes, encUtf8);
      std::unique_ptr<TKVEditorData> blocks = testing_support::RandomSmallBlocks(bytes, encUtf8, rng);
      const bool small = s % 2 == 1;
      const int64_t base = small ? int64_t(rng() % 200) : kSearchStepBase;
      std::string results[4];
      int k = 0;
      for (TKVEditorData* store : {whole.get(), blocks.get()}) {
        for (bool fastPaths : {false, true}) {
          std::unique_ptr<TPatternMatcher> m = Backtracker(regex, fastPaths, base, small);
          ASSERT_TRUE(m) << testing::U8(regex);
          results[k++] = Trace(*m, *store, 0, store->Size, false);
          ahead += TPatternMatcherProbe(*m).LazyRepeatsAhead();
        }
      }
      for (int r = 1; r < 4; ++r) {
        if (results[r] != results[0] && ++differences <= 20)
          ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" on \"" << utf8 << "\" (" << (r < 2 ? "one block" : "small blocks")
                        << ", fast paths " << (r % 2) << "):\n got  " << results[r] << "\n want " << results[0];
      }
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(ahead, 2000);
}

}  // namespace
}  // namespace vtq
