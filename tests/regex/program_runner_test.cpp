// The program runner: a matcher whose backreference regexes run through the
// depth-first run of their match program gives the find-next sequences of
// the backtracker alone, every group's whole capture stack included, on
// generated backreference regexes (numbered, named and relative references,
// references to groups that did not take part or come later, references
// inside their own group, caseless) over UTF-16, UTF-8 and single-byte
// subjects with characters outside ASCII, surrogate pairs and repeated
// stretches; and a start that costs the run too many steps is the
// backtracker's, with its statuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "regex/regex_search.h"
#include "subject_stores.h"
#include "tests/buffer/block_test_support.h"
#include "tests/pattern/matcher_builder.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

using testing::CaptureStacks;

// Regexes of groups, references to them and the tests around them.
class BackrefRegexGenerator {
 public:
  explicit BackrefRegexGenerator(uint32_t seed) : Rng(seed) {}

  std::u16string Next() {
    Groups = 0;
    std::u16string r;
    const int n = 2 + Pick(4);
    for (int i = 0; i < n; ++i) r += Item(0);
    if (Pick(6) == 0) r += u"|" + Item(0) + Item(0);
    return r;
  }

 private:
  std::mt19937 Rng;
  int Groups = 0;

  int Pick(int n) { return int(Rng() % uint32_t(n)); }
  template <size_t N>
  const char16_t* PickOf(const char16_t* const (&items)[N]) {
    return items[Pick(int(N))];
  }
  static std::u16string Digit(int n) { return std::u16string(1, char16_t(u'0' + n)); }

  std::u16string Body(int depth) {
    static const char16_t* const bodies[] = {
        u"a",   u"b+",   u"\\w",  u"\\w+", u"\\w+?", u"[ab]*", u"k",  u"\u00E9", u".",  u"a|bb", u"\\d?",
        u"\\s", u"[^a]", u"\\S+", u"a*?",  u"\\p{L}", u"K",    u"ab", u"(?:a|)",  u"\\W"};
    std::u16string b = PickOf(bodies);
    if (depth < 2 && Pick(4) == 0) b += Item(depth + 1);
    return b;
  }

  // A reference to a group made so far (or, now and then, to one made
  // later or that does not exist yet): by number, by name or relative.
  std::u16string Reference() {
    if (Groups == 0 || Pick(8) == 0) return u"\\" + Digit(1 + Pick(3));
    const int g = 1 + Pick(Groups);
    switch (Pick(4)) {
      case 0: return u"\\k<n" + Digit(g) + u">";
      case 1: return u"\\g{-" + Digit(1 + Groups - g) + u"}";
      default: return u"\\" + Digit(g);
    }
  }

  std::u16string Item(int depth) {
    static const char16_t* const quantifiers[] = {u"?", u"*", u"+", u"{2}", u"??", u"{1,2}", u"+?"};
    switch (Pick(depth > 0 ? 6 : 9)) {
      case 0:
      case 1:
      case 2: {
        if (Groups >= 6) return Reference();
        const int g = ++Groups;
        std::u16string r = u"(?<n" + Digit(g) + u">" + Body(depth) + u")";
        if (Pick(3) == 0) r += PickOf(quantifiers);
        return r;
      }
      case 3:
      case 4: {
        std::u16string r = u"(?:" + Reference() + u")";
        // A repeated reference stays with the backtracker; so does one in
        // a lookahead.
        if (Pick(8) == 0) r += PickOf(quantifiers);
        if (Pick(12) == 0) r = u"(?=" + Reference() + u")";
        return r;
      }
      case 5: {
        static const char16_t* const tests[] = {u"\\b", u"\\B", u"^", u"$", u"\\s+", u"\\W*", u" ", u"(?!a)"};
        return PickOf(tests);
      }
      case 6: return u"(?:" + Item(depth + 1) + u"|" + Item(depth + 1) + u")" + (Pick(3) == 0 ? u"*" : u"");
      case 7: return u"(?>" + Item(depth + 1) + Item(depth + 1) + u")";
      default: return Body(depth);
    }
  }
};

// Text with repeated stretches (a piece of it again, next to itself or a
// little later, in the other case now and then) for the references to find.
std::u16string RepeatingText(std::mt19937& rng, int length) {
  std::u16string text = testing::RandomText(rng, length);
  for (int k = int(rng() % 4); k > 0 && !text.empty(); --k) {
    const size_t at = rng() % text.size();
    std::u16string piece = text.substr(at, 1 + rng() % 4);
    if (rng() % 3 == 0)
      for (char16_t& u : piece)
        if (u >= u'a' && u <= u'z') u = char16_t(u - 32);
    const std::u16string between = rng() % 2 ? u"" : (rng() % 2 ? u" " : u"x ");
    text.insert(std::min(text.size(), at + piece.size()), between + piece);
  }
  return text;
}

TEST(ProgramRunner, AgreesWithTheBacktrackerCapturesIncluded) {
  const uint32_t seed = 20261217;
  BackrefRegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x9e3779b9u);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, ran = 0;
  for (int i = 0; i < 700; ++i) {
    const std::u16string regex = gen.Next();
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> runnerPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !runnerPattern) continue;
    TPatternMatcher plain(std::move(plainPattern)), runner(std::move(runnerPattern));
    plain.UseProgramRunner = false;
    const std::u16string text = RepeatingText(rng, int(rng() % (i % 9 == 0 ? 400 : 40)));
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      // The whole subject, a range whose matches end inside it, and one
      // whose matches may run on past its end.
      for (int s = 0; s < 3; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        plain.FastPaths = rng() % 4 != 0;
        runner.FastPaths = rng() % 4 != 0;
        const std::string want = CaptureStacks(plain, subject, from, to, s == 1);
        const int64_t runsBefore = TPatternMatcherProbe(runner).RunnerRuns();
        const std::string got = CaptureStacks(runner, subject, from, to, s == 1);
        if (TPatternMatcherProbe(runner).RunnerRuns() > runsBefore) ++ran;
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                        << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \"" << testing::U8(text)
                        << "\" from " << from << " to " << to << ":\n runner      " << got << "\n backtracker " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 3000);
  // Many of the regexes run through the runner (repeated references,
  // references in lookarounds and groups that may iterate empty a varying
  // number of times stay with the backtracker).
  EXPECT_GT(ran, compared / 5) << "of " << compared;
}

// Each find's groups with their whole capture stacks, the block offset of
// every capture's ends included, then the status and the last attempt.
std::string StacksWithBlocks(TPatternMatcher& m, TKVEditorData& subject, int32_t from, int32_t to, bool limit) {
  std::string out;
  int n = 0;
  for (bool ok = m.FindFrom(from, to, &subject, limit); ok && n < 64; ok = m.FindNext(), ++n) {
    for (TPatternGroup* g = m.Pattern->Groups; g != nullptr; g = g->Next) {
      out += "[";
      for (int32_t i = 0; i < g->CaptureCount; ++i) {
        const TPatternGroup::TCapture& c = g->Captures[size_t(i)];
        if (c.Stop.Offset < 0) {
          out += "- ";
          continue;
        }
        out += std::to_string(c.Start.Offset) + "/" + std::to_string(c.Start.BlockOffset) + "," +
               std::to_string(c.Stop.Offset) + "/" + std::to_string(c.Stop.BlockOffset) + " ";
      }
      out += "/" + std::to_string(g->OpenCount) + "]";
    }
    out += ";";
  }
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

// The text as UTF-8 with malformed pieces put in at random now and then: a
// stray continuation byte, a lead without its continuation, overlong forms
// of "A" in two and three bytes, a surrogate written as three bytes; with
// truncated, also forms of three and four bytes cut short.
TBytes Utf8WithMalformedPieces(std::mt19937& rng, const std::u16string& text, bool truncated) {
  static const std::vector<TBytes> pieces = {{0x80},       {0xC3},       {0xC1, 0x81}, {0xE0, 0x81, 0x81},
                                             {0xED, 0xA0, 0x80}, {0xF0, 0x9F, 0x98}, {0xE4, 0xB8}};
  // (Between characters: a piece put inside a form would cut it short.)
  const int everyNth = 4 + int(rng() % 40);
  TBytes out;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (rng() % everyNth == 0) {
      const TBytes& piece = pieces[rng() % (truncated ? pieces.size() : pieces.size() - 2)];
      out.insert(out.end(), piece.begin(), piece.end());
    }
    if (i == text.size()) break;
    const size_t n = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF ? 2 : 1;
    const std::string form = testing::U8(text.substr(i, n));
    out.insert(out.end(), form.begin(), form.end());
    i += n - 1;
  }
  return out;
}

// Single-byte text: ASCII letters, digits, blanks and line breaks, and bytes
// from 128 up (letters from U+0100 up in Cyrillic code pages, the euro sign
// and letters of the Windows Latin one), with repeated stretches.
TBytes SingleByteText(std::mt19937& rng, int length) {
  static const uint8_t alphabet[] = {'a', 'a', 'b', 'b', '1', 'A', 'B', ' ', ' ', '\n', '\r', 'k', '_', 'x',
                                     0xE9, 0xC9, 0x80, 0x8A, 0x9A, 0xC1, 0xD0, 0xE1, 0xFF, 0};
  TBytes out;
  for (int i = 0; i < length; ++i) out.push_back(alphabet[rng() % sizeof(alphabet)]);
  for (int k = int(rng() % 4); k > 0 && !out.empty(); --k) {
    const size_t at = rng() % out.size();
    const TBytes piece(out.begin() + long(at), out.begin() + long(std::min(out.size(), at + 1 + rng() % 4)));
    if (rng() % 2) out.push_back(' ');
    out.insert(out.begin() + long(std::min(out.size(), at + piece.size())), piece.begin(), piece.end());
  }
  return out;
}

// The bytes in a contiguous store, in a store of blocks of 1 to 40 bytes (so
// that runs and references cross block edges, where the store reads them)
// and in a store that reads them lazily as one file block.
std::vector<std::pair<std::string, std::unique_ptr<TKVEditorData>>> ByteStores(const TBytes& bytes, EncodingId e,
                                                                                std::mt19937& rng) {
  std::vector<std::pair<std::string, std::unique_ptr<TKVEditorData>>> stores;
  stores.emplace_back("contiguous", TKVEditorDataBigBuffer::Create(bytes, e));
  std::vector<TBytes> pieces;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(bytes.size() - at, size_t(1 + rng() % 40));
    pieces.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
  }
  stores.emplace_back("small blocks", testing_support::StoreOfBlocks(pieces, e));
  auto file = std::make_unique<TKVEditorDataBuffered>();
  file->LoadFromStream(testing_support::StreamOf(bytes).release(), true, true, true, e);
  stores.emplace_back("file block", std::move(file));
  return stores;
}

// Over UTF-8 (with malformed pieces) and single-byte subjects in every kind
// of byte store, the runner reads the characters of the current span in
// place, with its cursors as offsets: the generated regexes and the common
// ones give the captures and block offsets, statuses and last attempts of
// the runner reading every character through the store (fast paths off),
// and those of the backtracker (which gives characters back by reading
// backwards, where the runner goes back to the positions it read).
TEST(ProgramRunner, RunsOverBytesAgreeWithTheBacktrackerOnEveryStore) {
  static const char16_t* const kCommon[] = {
      u"\\b(\\w+)\\s+\\1\\b", u"(\\w)\\1",         u"(\\w+)\\s\\1",          u"\\b(\\w)\\w*\\1\\b",
      u"([\"'a])[^\"'a]*\\1", u"\\b(?<w>\\w{2,})\\W+\\k<w>\\b", u"(\\S)\\S*\\1", u"\\b(\\w+)\\b.{0,8}\\b\\1\\b",
      u"\\B(\\w)\\1",          u"(?i)\\b(\\w+) \\1\\b",
  };
  const uint32_t seed = 20261218;
  BackrefRegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x85ebca6bu);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  int64_t byteRuns = 0;
  const int kCommonCount = int(sizeof(kCommon) / sizeof(kCommon[0]));
  for (int i = 0; i < 480; ++i) {
    const std::u16string regex = i % 3 == 0 ? std::u16string(kCommon[(i / 3) % kCommonCount]) : gen.Next();
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> storePattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> runnerPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !storePattern || !runnerPattern) continue;
    TPatternMatcher plain(std::move(plainPattern)), store(std::move(storePattern)), runner(std::move(runnerPattern));
    plain.UseProgramRunner = false;
    store.FastPaths = false;
    // Every fourth subject is long enough for the vector scans.
    const int length = int(rng() % (i % 4 == 0 ? 300 : 50));
    const bool utf8 = i % 2 == 0, truncated = utf8 && i % 6 == 2;
    const EncodingId encoding = utf8 ? encUtf8 : (i % 4 == 1 ? encKoi8r : encWin1252);
    const TBytes bytes =
        utf8 ? Utf8WithMalformedPieces(rng, RepeatingText(rng, length), truncated) : SingleByteText(rng, length);
    for (auto& [name, subjectStore] : ByteStores(bytes, encoding, rng)) {
      TKVEditorData& subject = *subjectStore;
      for (int s = 0; s < 3; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        const std::string want = StacksWithBlocks(store, subject, from, to, s == 1);
        const std::string backtracker = StacksWithBlocks(plain, subject, from, to, s == 1);
        const int64_t before = TPatternMatcherProbe(runner).RunnerByteRuns();
        const std::string got = StacksWithBlocks(runner, subject, from, to, s == 1);
        byteRuns += TPatternMatcherProbe(runner).RunnerByteRuns() - before;
        ++compared;
        if ((got != want || backtracker != want) && ++differences <= 20) {
          ADD_FAILURE() << name << (utf8 ? " UTF-8" : " single-byte " + std::to_string(encoding)) << ": regex \""
                        << testing::U8(regex) << "\" (caseless " << caseless << ", multi-line " << multiLine
                        << ", dot-all " << dotAll << ") over " << bytes.size() << " bytes from " << from << " to "
                        << to << ":\n in place    " << got << "\n store       " << want << "\n backtracker "
                        << backtracker;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 3000);
  // The runs read the bytes in place (a run that leaves its span is made
  // again through the store).
  EXPECT_GT(byteRuns, compared * 4) << "of " << compared;
}

// References that reach the end of a range whose matches end inside it,
// over bytes: the comparison stops at the range's end, and so does a word
// boundary's reading, at every end between the characters of the subject.
TEST(ProgramRunner, RunsOverBytesStopAtTheRangesEnd) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Text;
  };
  const TCase cases[] = {
      {u"(\\w+) \\1", u"x\u00E91 x\u00E91 x\u00E91y"},
      {u"\\b(\\w+)\\s+\\1\\b", u"ab\u0100 ab\u0100 ab\u0100b"},
      {u"(\\S+)\\1", u"\u20ACa\u20ACa\u20ACa\u20AC"},
      {u"(?i)\\b(\\w+) \\1", u"\u00C9t\u00E9 \u00E9T\u00C9 \u00E9t"},
      {u"\\b(\\w)\\w*\\1\\b", u"\u03B1b\u03B1 \u0410\u0430\u0410 x\u00E9x"},
  };
  TRegexCompiler compiler(false);
  std::mt19937 rng(20261219);
  int compared = 0;
  for (const TCase& c : cases) {
    TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    TPatternMatcher runner(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern && runner.Pattern) << testing::U8(c.Regex);
    plain.UseProgramRunner = false;
    const std::string utf8 = testing::U8(c.Text);
    TBytes single;
    for (const char16_t u : std::u16string(c.Text)) single.push_back(u == 0x20AC ? 0x80 : u < 256 ? uint8_t(u) : 0xC1);
    for (const bool isUtf8 : {true, false}) {
      const TBytes bytes = isUtf8 ? TBytes(utf8.begin(), utf8.end()) : single;
      for (auto& [name, store] : ByteStores(bytes, isUtf8 ? encUtf8 : encKoi8r, rng)) {
        for (int32_t to = 1; to <= store->Size; ++to) {
          PosKVEdit end;
          end.Offset = to;
          store->LocatePos(end);
          store->AlignPos(end, true);
          if (end.Offset != to) continue;
          const std::string want = StacksWithBlocks(plain, *store, 0, to, true);
          const std::string got = StacksWithBlocks(runner, *store, 0, to, true);
          ++compared;
          EXPECT_EQ(got, want) << name << (isUtf8 ? " UTF-8" : " single-byte") << ": " << testing::U8(c.Regex)
                               << " up to " << to;
        }
      }
    }
    EXPECT_GT(TPatternMatcherProbe(runner).RunnerByteRuns(), 0) << testing::U8(c.Regex);
  }
  EXPECT_GT(compared, 300);
}

// Over UTF-8 a run begins only where a character begins: a start inside a
// character of three bytes (whose last two bytes, read on their own, are
// the same non-word character after a word character) is none.
TEST(ProgramRunner, RunsOverBytesBeginWhereCharactersBegin) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Text;
  };
  const TCase cases[] = {
      {u"\\b(\\W)\\1", u" \u4E38 \u4E38x \u4E38"},
      {u"\\b(\\W+)\\1\\b", u"a \u4E38\u4E38 \u4E38. ."},
      {u"\\b(\\W)\\1", u"\u00E9 \u0438\u4E38 ..\u00B8\u00B8"},
  };
  TRegexCompiler compiler(false);
  std::mt19937 rng(20261220);
  for (const TCase& c : cases) {
    TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    TPatternMatcher runner(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern && runner.Pattern) << testing::U8(c.Regex);
    plain.UseProgramRunner = false;
    const std::string utf8 = testing::U8(c.Text);
    for (auto& [name, store] : ByteStores(TBytes(utf8.begin(), utf8.end()), encUtf8, rng)) {
      for (int32_t from = 0; from < store->Size; ++from) {
        PosKVEdit start;
        start.Offset = from;
        store->LocatePos(start);
        store->AlignPos(start, true);
        if (start.Offset != from) continue;
        const std::string want = StacksWithBlocks(plain, *store, from, store->Size, false);
        EXPECT_EQ(StacksWithBlocks(runner, *store, from, store->Size, false), want)
            << name << ": " << testing::U8(c.Regex) << " over \"" << utf8 << "\" from " << from;
      }
    }
    EXPECT_GT(TPatternMatcherProbe(runner).RunnerByteRuns(), 0) << testing::U8(c.Regex);
  }
}

// Regexes of the kinds people search with: each runs through the runner
// (a regex that lost it would fall back to the backtracker unseen) and
// gives the backtracker's matches over a text where they match, caseless
// or not.
TEST(ProgramRunner, CommonBackreferenceRegexesRunAndAgree) {
  static const char16_t* const kRegexes[] = {
      u"\\b(\\w+)\\s+\\1\\b", u"(\\w)\\1",          u"(\\w+)\\s\\1",        u"\\b(\\w)\\w*\\1\\b",
      u"\\b\\w*(\\w)\\1\\w*\\b", u"([\"'])[^\"']*\\1", u"<(\\w+)>[^<]*</\\1>", u"\\b(?<w>\\w{2,})\\W+\\k<w>\\b",
      u"(\\d)\\d*\\1",        u"(a|ab)(c|bcd)\\2",  u"(?>(\\w+))\\s\\1",    u"(\\w)(\\w)?\\2\\1",
      // References taken a fixed number of times.
      u"([a-z])\\1{2}",      u"(\\w+)(?: \\1){2}\\b",
  };
  const std::u16string text =
      u"the the cat  sat on on the mat; 'quoted' and \"dq\" <b>bold</b> <i>x</y> 1231 44 "
      u"\u00C9t\u00E9 \u00E9t\u00E9 \U0001F600\U0001F600 abcdbcd abba noon K\u212A kk aa zzz go go go";
  TRegexCompiler compiler(false);
  for (const char16_t* regex : kRegexes) {
    for (const bool caseless : {false, true}) {
      TRegexOptions options(false, caseless, false);
      TPatternMatcher plain(compiler.CompileWithOptions(regex, options));
      TPatternMatcher runner(compiler.CompileWithOptions(regex, options));
      ASSERT_TRUE(plain.Pattern && runner.Pattern) << testing::U8(regex);
      plain.UseProgramRunner = false;
      for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
        const std::string want = CaptureStacks(plain, *store.Data, 0, store.Data->Size, false);
        const std::string got = CaptureStacks(runner, *store.Data, 0, store.Data->Size, false);
        EXPECT_EQ(got, want) << store.Name << ": " << testing::U8(regex) << ", caseless " << caseless;
        EXPECT_NE(want.find(';'), std::string::npos) << "no match: " << testing::U8(regex);
      }
      EXPECT_GT(TPatternMatcherProbe(runner).RunnerRuns(), 0) << testing::U8(regex);
    }
  }
}

// A start whose run takes more steps than the runner's budget is run again
// by the backtracker, and so is the rest of the search: where the
// backtracker's per-start or per-search limit stops it, the runner's
// search stops the same way, and where it does not, both give the same
// matches.
TEST(ProgramRunner, CostlyStartsAreTheBacktrackers) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    int Count;
    const char16_t* Tail;
  };
  // (Each subject holds the characters every match needs: a search that
  // lacks one ends before any run.)
  const TCase cases[] = {
      {u"(\\w+)x\\1", u"a", 20000, u"x"},      {u"(\\w+)x\\1", u"a", 3000, u"xa"},
      {u"(a|ab)*c\\1", u"ab", 3000, u"c"},       {u"(\\w+)\\s\\1", u"ab ", 5000, u""},
      {u"((a+)+)b\\2", u"a", 40, u"bc"},         {u"(a*)*b\\1", u"a", 3000, u"ba"},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    std::u16string text;
    for (int i = 0; i < c.Count; ++i) text += c.Piece;
    text += c.Tail;
    TKVEditorDataUnicodeString subject(text);
    TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    TPatternMatcher runner(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern && runner.Pattern) << testing::U8(c.Regex);
    plain.UseProgramRunner = false;
    // (A smaller allowance per search: the searches the limit stops stop
    // sooner, the same way.)
    plain.SearchStepBase = runner.SearchStepBase = 1000000;
    std::string want = testing::Matches(plain, subject, 2, 0, subject.Size, false);
    std::string got = testing::Matches(runner, subject, 2, 0, subject.Size, false);
    if (plain.Status == pmsCatastrophicBacktracking) {
      // A search that the limit of the whole search stopped: the runs the
      // runner made before it handed the search over counted no steps, so
      // the backtracker may stop it a start or two later; the matches and
      // the status are the same.
      want.resize(want.find(" last attempt"));
      got.resize(std::min(got.size(), got.find(" last attempt")));
    }
    EXPECT_EQ(got, want) << testing::U8(c.Regex) << " over " << c.Count << " times \"" << testing::U8(c.Piece)
                         << "\"";
  }
}

}  // namespace
}  // namespace vtq
