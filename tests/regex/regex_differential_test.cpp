// Compiles generated regexes of the syntax this system shares with PCRE2
// and compares, on small subjects, whether each finds a match and every
// group's span with libpcre2-16 (no UTF, no JIT). A fixed seed runs a few
// thousand cases; VTQ_REGEX_DIFF_CASES and VTQ_REGEX_DIFF_SEED ask for a
// larger run (tools/regex_differential.sh).
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex_generator.h"

namespace vtq {
namespace {

using testing::SearchResult;

using testing::RegexGenerator;

struct PcreResult {
  bool Compiled = false;
  SearchResult Result;
};

PcreResult RunPcre(const std::u16string& regex, const std::u16string& subject, int groups, bool caseless,
                   bool multiLine) {
  PcreResult out;
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2's automatic possessification is off: it turns
  // "[b1]*(?>|( (?!)x)\z)\w" on "b1" into no match.
  uint32_t options = PCRE2_NO_AUTO_POSSESS | (caseless ? PCRE2_CASELESS : 0) | (multiLine ? PCRE2_MULTILINE : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), options, &error,
                                   &offset, nullptr);
  if (!code) return out;
  out.Compiled = true;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
  if (rc >= 0) {
    out.Result.Found = true;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const uint32_t pairs = pcre2_get_ovector_count(md);
    for (int n = 0; n <= groups; ++n) {
      if (uint32_t(n) >= pairs || ov[2 * n] == PCRE2_UNSET)
        out.Result.Spans.push_back({-1, -1});
      else
        out.Result.Spans.push_back({int32_t(ov[2 * n]), int32_t(ov[2 * n + 1])});
    }
  } else if (rc != PCRE2_ERROR_NOMATCH) {
    out.Compiled = false;  // a match limit or another failure: not comparable
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  return out;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

TEST(RegexDifferential, GeneratedRegexesAgreeWithPcre2) {
  const int cases = EnvInt("VTQ_REGEX_DIFF_CASES", 1000);
  const uint32_t seed = uint32_t(EnvInt("VTQ_REGEX_DIFF_SEED", 20261214));
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x5bd1e995u);
  const char16_t alphabet[] = u"aab1A \n";
  int compared = 0, differences = 0;
  TRegexCompiler compiler(false);
  for (int i = 0; i < cases; ++i) {
    int groups = 0;
    const std::u16string regex = gen.Next(groups);
    const bool caseless = rng() % 4 == 0, multiLine = rng() % 3 == 0;
    auto options = std::make_unique<TRegexOptions>(false, caseless, false);
    options->MultiLine = multiLine;
    std::unique_ptr<TPattern> p = compiler.CompileWithOptions(regex, *options);
    if (!p) {
      if (++differences <= 20)
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" rejected: " << testing::U8(compiler.ErrorMessage());
      continue;
    }
    TPatternMatcher m(std::move(p));
    for (int s = 0; s < 4; ++s) {
      std::u16string subject;
      const int length = int(rng() % 8);
      for (int k = 0; k < length; ++k) subject += alphabet[rng() % (sizeof(alphabet) / 2 - 1)];
      // A known difference: a multi-line "^" here also holds at the end of
      // a subject that ends in a line break (after any line break), where
      // PCRE2's does not.
      if (multiLine && !subject.empty() && subject.back() == u'\n' && regex.find(u'^') != std::u16string::npos)
        continue;
      const PcreResult expected = RunPcre(regex, subject, groups, caseless, multiLine);
      if (!expected.Compiled) continue;
      const SearchResult got = testing::Search(m, subject, groups);
      ++compared;
      if (!(got == expected.Result) && ++differences <= 20) {
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" (caseless " << caseless << ", multi-line "
                      << multiLine << ") on \"" << testing::U8(subject) << "\": ours "
                      << testing::Describe(got) << ", PCRE2 " << testing::Describe(expected.Result);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, cases);
}

// A repeated group that refers to itself: an empty iteration makes the
// backreference match empty, so whether one more iteration is tried after
// it shows in the result. Each case is checked against PCRE2 and against
// the spans PCRE2 is known to give.
TEST(RegexDifferential, EmptyIterationOfASelfReferringGroupAgreesWithPcre2) {
  struct Case {
    const char16_t* regex;
    const char16_t* subject;
    int groups;
    const char* spans;
  };
  const Case cases[] = {
      {u"(\\1b|)+", u"bb", 1, "(0,0)(0,0)"},
      {u"(\\1b|){1,}", u"bb", 1, "(0,0)(0,0)"},
      {u"(\\1b|)*", u"bb", 1, "(0,0)(0,0)"},
      {u"(\\1b|){2,}", u"bbb", 1, "(0,3)(3,3)"},
      {u"(\\1b|){1,3}", u"bb", 1, "(0,1)(1,1)"},
      {u"(a|\\1b|)+", u"bb", 1, "(0,0)(0,0)"},
      {u"(\\1b|)+?x", u"bbx", 1, "(2,3)(2,2)"},
      {u"(\\1b|)++", u"bb", 1, "(0,0)(0,0)"},
      {u"(?>(\\1b|)+)b", u"bb", 1, "(0,1)(0,0)"},
      {u"((\\2b|)+)", u"bb", 2, "(0,0)(0,0)(0,0)"},
      {u"(\\1a|b|)+", u"bba", 1, "(0,3)(3,3)"},
      {u"(\\1b|x)+", u"xbb", 1, "(0,1)(0,1)"},
      {u"(?:\\1b|(a)|)+", u"ab", 1, "(0,1)(0,1)"},
      {u"(\\1b|)+$", u"bb", 1, "(2,2)(2,2)"},
  };
  TRegexCompiler compiler(false);
  for (const Case& c : cases) {
    const std::u16string regex = c.regex, subject = c.subject;
    std::unique_ptr<TPattern> p = compiler.CompileWithOptions(regex, TRegexOptions());
    ASSERT_TRUE(p) << testing::U8(regex);
    TPatternMatcher m(std::move(p));
    const std::string ours = testing::Describe(testing::Search(m, subject, c.groups));
    const PcreResult pcre = RunPcre(regex, subject, c.groups, false, false);
    ASSERT_TRUE(pcre.Compiled) << testing::U8(regex);
    EXPECT_EQ(ours, testing::Describe(pcre.Result)) << testing::U8(regex) << " on " << testing::U8(subject);
    EXPECT_EQ(ours, c.spans) << testing::U8(regex) << " on " << testing::U8(subject);
  }
}

// The matcher reads a UTF-16 string store in place and scans it eight units
// at a time; with FastPaths off it steps through the store as through any
// other. Both must give the same find-next sequence, spans and status on
// generated regexes, over the whole subject and over parts of it.
TEST(RegexDifferential, FastPathsAgreeWithTheGeneralPath) {
  const int cases = EnvInt("VTQ_REGEX_DIFF_CASES", 1000);
  const uint32_t seed = uint32_t(EnvInt("VTQ_REGEX_DIFF_SEED", 20261215));
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x2545f491u);
  // Letters of both cases, a digit, a space, a line break, characters from
  // 256 up (one of which folds to "k") and U+0000.
  const char16_t alphabet[] = {u'a', u'a', u'b', u'1', u'A', u'B', u' ', u'\n', u'k', 0x212A, 0x0100, u'_', 0};
  int compared = 0, differences = 0;
  TRegexCompiler compiler(false);
  for (int i = 0; i < cases; ++i) {
    int groups = 0;
    const std::u16string regex = gen.Next(groups);
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0;
    TRegexOptions options(false, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> fastPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> generalPattern = compiler.CompileWithOptions(regex, options);
    if (!fastPattern || !generalPattern) continue;
    TPatternMatcher fast(std::move(fastPattern)), general(std::move(generalPattern));
    general.FastPaths = false;
    for (int s = 0; s < 3; ++s) {
      std::u16string text;
      const int length = int(rng() % 40);
      for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      TKVEditorDataUnicodeString subject(text);
      const int32_t size = subject.Size;
      int32_t from = 0, to = size;
      bool limit = false;
      if (s > 0 && length > 0) {
        from = 2 * int32_t(rng() % uint32_t(length + 1));
        to = from + 2 * int32_t(rng() % uint32_t(length - from / 2 + 1));
        limit = s == 2;
      }
      const std::string want = testing::Matches(general, subject, groups, from, to, limit);
      const std::string got = testing::Matches(fast, subject, groups, from, to, limit);
      ++compared;
      if (got != want && ++differences <= 20) {
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" (caseless " << caseless << ", multi-line "
                      << multiLine << ") on \"" << testing::U8(text) << "\" from " << from << " to " << to
                      << (limit ? " (limited)" : "") << ": fast " << got << ", general " << want;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, cases);
}

// A first token that needs several characters in a row: the fast path goes
// on after a run too short for it instead of trying every start inside it.
// The matches, and where a failed search made its last attempt, stay those
// of the general path.
TEST(RegexDifferential, ShortRunsSkippedAsTheGeneralPathWouldFailThem) {
  struct Case {
    const char16_t* regex;
    const char16_t* subject;
  };
  const Case cases[] = {
      {u"[a-z]{4}", u"ab abc abcd abcde abcdefgh"},
      {u"[a-z]{4,6}x", u"abcdef abcx abcdefx abx"},
      {u"[a-z]{3}", u"ab ab ab"},
      {u"\\w{2}\\d", u"a1 ab1 abc ab"},
      {u"[^ ]{3}", u"a bb ccc dd"},
      {u"(?i)[a-c]{2}z", u"AbZ abcz ab"},
  };
  TRegexCompiler compiler(false);
  for (const Case& c : cases) {
    std::string results[2];
    for (int fast = 0; fast < 2; ++fast) {
      std::unique_ptr<TPattern> p = compiler.CompileWithOptions(c.regex, TRegexOptions());
      ASSERT_TRUE(p) << testing::U8(c.regex);
      TPatternMatcher m(std::move(p));
      m.FastPaths = fast == 1;
      TKVEditorDataUnicodeString subject(c.subject);
      results[fast] = testing::Matches(m, subject, 0, 0, subject.Size, false);
      // A search over all but the last character, and where its last attempt began.
      m.FindFrom(0, subject.Size - 2, &subject, true);
      results[fast] += " last attempt " + std::to_string(m.FoundOffset);
    }
    EXPECT_EQ(results[1], results[0]) << testing::U8(c.regex);
  }
}

}  // namespace
}  // namespace vtq
