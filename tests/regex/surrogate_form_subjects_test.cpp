// Subjects in UTF-8 that hold three-byte forms of surrogate code points
// (ED A0 80 to ED BF BF), each read as one U+FFFD: every regex finds, over
// the bytes in every store and along every path of the matcher (its fast
// paths that read forms in place, the lead tables that pass over forms
// sixteen bytes at a time, the automaton, the literal prefilter, and the
// general path), the matches it finds in the UTF-16 string holding U+FFFD
// at those places, compared as character positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "pattern/pattern_matcher.h"
#include "regex/regex_compiler.h"
#include "tests/buffer/block_test_support.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

struct TPiece {
  const char* Bytes;
  const char16_t* Units;
};

// Pieces of subject: ASCII words, characters of two and three bytes around
// the surrogates, U+FFFD itself, encoded surrogates alone and as a pair.
const TPiece kPieces[] = {
    {"ab", u"ab"},
    {" ", u" "},
    {"x1 ", u"x1 "},
    {"\n", u"\n"},
    {"\xC3\xA9", u"\u00E9"},
    {"\xE4\xB8\xAD", u"\u4E2D"},
    {"\xED\x9F\xBF", u"\uD7FF"},
    {"\xED\x80\x80", u"\uD000"},
    {"\xEE\x80\x80", u"\uE000"},
    {"\xEF\xBF\xBD", u"\uFFFD"},
    {"\xED\xA0\x80", u"\uFFFD"},
    {"\xED\xAF\xBF", u"\uFFFD"},
    {"\xED\xB0\x80", u"\uFFFD"},
    {"\xED\xBF\xBF", u"\uFFFD"},
    {"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD"},
    {"\xF0\x9F\x98\x80", u"\U0001F600"},
};

// Generated text as UTF-8 bytes and as the UTF-16 units they read as. Now
// and then a long stretch of three-byte forms alone, which the scans pass
// sixteen bytes at a time.
std::pair<TBytes, std::u16string> SubjectOfPieces(std::mt19937& rng, size_t length) {
  TBytes bytes;
  std::u16string units;
  const auto add = [&](const TPiece& p) {
    for (const char* b = p.Bytes; *b; ++b) bytes.push_back(uint8_t(*b));
    units += p.Units;
  };
  while (bytes.size() < length) {
    if (rng() % 12 == 0) {
      for (int n = 8 + int(rng() % 16); n > 0; --n) add(kPieces[5 + rng() % 10]);
    } else {
      add(kPieces[rng() % std::size(kPieces)]);
    }
  }
  return {bytes, units};
}

// Every match of a find-next loop, group 0 and group 1, as character
// positions (unitAt: the character position of each offset where a
// character begins, -1 elsewhere).
std::string Matches(TPatternMatcher& m, TKVEditorData& subject, const std::vector<int32_t>& unitAt) {
  const auto at = [&](int32_t offset) {
    return offset >= 0 && size_t(offset) < unitAt.size() && unitAt[size_t(offset)] >= 0
               ? std::to_string(unitAt[size_t(offset)])
               : "?" + std::to_string(offset);
  };
  std::string out;
  int n = 0;
  for (bool ok = m.FindFrom(0, subject.Size, &subject, false); ok && n < 200; ok = m.FindNext(), ++n) {
    for (int g = 0; g <= 1; ++g) {
      TPatternGroup* group = m.GroupByNumber(g);
      if (group == nullptr || !group->HasValue()) continue;
      out += "(" + at(group->GetStart().Offset) + "," + at(group->GetStop().Offset) + ")";
    }
    out += ";";
  }
  return out + "status " + std::to_string(int(m.Status.load()));
}

// The character position of each offset of a store where a character
// begins (the middle of a supplementary character begins its low half).
std::vector<int32_t> UnitPositions(TKVEditorData& d) {
  std::vector<int32_t> at(size_t(d.Size) + 1, -1);
  PosKVEdit p = d.PosAt(0);
  int32_t n = 0;
  at[0] = 0;
  while (p.Offset < d.Size) {
    d.NextChar(p);
    at[size_t(p.Offset)] = ++n;
  }
  return at;
}


std::unique_ptr<TKVEditorDataBuffered> LazyFile(const TBytes& bytes) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->LoadFromStream(testing_support::StreamOf(bytes).release(), true, true, true, encUtf8);
  return d;
}

TEST(SurrogateFormSubjects, MatchAsTheUtf16StringHoldingReplacementCharacters) {
  static const char16_t* const regexes[] = {
      // The replacement character alone, in sets and runs, beside others.
      u"\\x{FFFD}", u"\\x{FFFD}+", u"\\x{FFFD}{2}", u"[\\x{FFFD}\\x{4E2D}]", u"a\\x{FFFD}", u"\\x{FFFD}ab",
      u"(?i)b\\x{FFFD}", u"[\\x{E000}-\\x{FFFF}]+", u"[^\\x00-\\x{D7FF}]+",
      // Surrogates, which no character of these subjects is.
      u"[\\x{D800}-\\x{DFFF}]", u"\\p{Cs}", u"[\\x{D000}-\\x{DFFF}]+", u"\\x{D7FF}|\\x{E000}",
      // Classes and runs over everything from U+0080 up.
      u"[^a-z ]+", u"\\W+", u"\\S+", u".", u"[^\\x00-\\x7F]{2,}", u"(.)\\1", u"a[^\\n]{3}b",
      // Characters read on both sides of a position.
      u"(?<=\\x{FFFD})\\w+", u"\\w+(?=\\x{FFFD})", u"(?<!\\x{FFFD})\\x{4E2D}", u"\\b\\w+\\b", u"(?m)^\\W.*$",
      u"(\\w+) (\\W)",
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 8; ++round) {
    const auto [bytes, units] = SubjectOfPieces(rng, 200 + rng() % 600);
    TKVEditorDataUnicodeString utf16(units);
    std::vector<std::pair<const char*, std::unique_ptr<TKVEditorData>>> stores;
    stores.emplace_back("contiguous", TKVEditorDataBigBuffer::Create(TBytes(bytes), encUtf8));
    stores.emplace_back("small blocks", testing_support::RandomSmallBlocks(bytes, encUtf8, rng));
    stores.emplace_back("file block", LazyFile(bytes));
    std::vector<int32_t> utf16At(size_t(utf16.Size) + 1, -1);
    for (int32_t o = 0; o <= utf16.Size; o += 2) utf16At[size_t(o)] = o / 2;
    const std::vector<int32_t> utf8At = UnitPositions(*stores.front().second);
    for (const char16_t* regex : regexes) {
      for (int mode = 0; mode < 4; ++mode) {
        TRegexOptions options(false, false, false);
        std::unique_ptr<TPattern> referencePattern = compiler.CompileWithOptions(regex, options);
        std::unique_ptr<TPattern> pattern = compiler.CompileWithOptions(regex, options);
        ASSERT_TRUE(referencePattern && pattern) << testing::U8(regex);
        TPatternMatcher reference(std::move(referencePattern)), m(std::move(pattern));
        // 0 the fast paths, 1 with the automaton from the first start, 2 with
        // the literal prefilter, 3 the general path.
        m.UseMatchDfa = mode == 1;
        if (mode == 1) m.MatchDfaMinUnits = 0;
        m.UseLiteralPrefilter = mode == 2;
        m.FastPaths = mode != 3;
        const std::string want = Matches(reference, utf16, utf16At);
        for (auto& [name, store] : stores) {
          const std::string got = Matches(m, *store, utf8At);
          ++compared;
          if (got != want && ++differences <= 20)
            ADD_FAILURE() << name << ", mode " << mode << ": regex \"" << testing::U8(regex) << "\" on "
                          << testing::U8(units) << ": " << got << ", as UTF-16 " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 2000);
}

}  // namespace
}  // namespace vtq
