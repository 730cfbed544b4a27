// The matcher's fast paths against its general path (FastPaths off) over
// every kind of subject they serve: a UTF-16 string store read in place, and
// UTF-8 and single-byte text decoded in place from the bytes of a contiguous
// store, of a block store cut into small blocks (so that characters and
// matches run across block edges, where the store itself is asked) and of a
// block store reading one file block lazily from a stream. Both paths must
// give the same find-next sequence: every group's span with its block
// offset, the steps each find counted, the status, and where the last find
// made its last attempt, also when a small step allowance stops a search.
// The stream window store gets a test of its own with windows of a few
// dozen bytes, which move under the spans the matcher holds.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/stream_reader.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "pattern/required_literal.h"
#include "subject_stores.h"
#include "regex/regex_compiler.h"
#include "regex_generator.h"
#include "tests/buffer/block_test_support.h"
#include "tests/pattern/matcher_builder.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

using testing::RegexGenerator;

// Each find's groups, with (withSteps) the steps counted and the status and
// last attempt at the end.
std::string Trace(TPatternMatcher& m, TKVEditorData& subject, int groups, int32_t from, int32_t to, bool limit,
                  bool withSteps = true) {
  std::string out;
  int n = 0;
  PosKVEdit start, end;
  start.Offset = from;
  end.Offset = to;
  subject.LocatePos(start);
  subject.LocatePos(end);
  bool ok = m.FindInSpan(start, end, &subject, limit);
  for (;; ok = m.FindNext(), ++n) {
    if (withSteps) out += "steps " + std::to_string(TPatternMatcherProbe(m).SearchBacktrackCount()) + " ";
    if (!ok || n >= 40) break;
    for (int g = 0; g <= groups; ++g) {
      TPatternGroup* group = m.GroupByNumber(g);
      if (group == nullptr || !group->HasValue()) {
        out += "(-)";
        continue;
      }
      const PosKVEdit a = group->GetStart(), b = group->GetStop();
      out += "(" + std::to_string(a.Offset) + "/" + std::to_string(a.BlockOffset) + "," + std::to_string(b.Offset) +
             "/" + std::to_string(b.BlockOffset) + ")";
    }
    out += ";";
  }
  if (!withSteps) return out;
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

void AppendUtf8(TBytes& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(uint8_t(c));
  } else if (c < 0x800) {
    out.push_back(uint8_t(0xC0 | (c >> 6)));
    out.push_back(uint8_t(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(uint8_t(0xE0 | (c >> 12)));
    out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(uint8_t(0x80 | (c & 0x3F)));
  } else {
    out.push_back(uint8_t(0xF0 | (c >> 18)));
    out.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(uint8_t(0x80 | (c & 0x3F)));
  }
}

// Subject bytes: mostly ASCII letters of both cases, digits, spaces and line
// breaks, with characters of two to four bytes (one of which folds to "k",
// one outside the Basic Multilingual Plane) and, in UTF-8, malformed pieces:
// a stray continuation byte, a lead byte without its continuation, a
// truncated four-byte form.
TBytes SubjectBytes(std::mt19937& rng, bool utf8, int length) {
  static const char32_t chars[] = {U'a', U'a', U'b', U'1', U'A', U'B', U' ', U'\n', U'\r', U'k', U'_', U'x',
                                   0xE9, 0x212A, 0x0100, 0x20AC, 0x1F600};
  static const uint8_t singles[] = {'a', 'a', 'b', '1', 'A', 'B', ' ', '\n', '\r', 'k', '_', 0xE9, 0x80, 0x81, 0x8A, 0xFF, 0};
  TBytes out;
  for (int i = 0; i < length; ++i) {
    if (!utf8) {
      out.push_back(singles[rng() % (sizeof(singles) / sizeof(singles[0]))]);
      continue;
    }
    const uint32_t r = rng() % 40;
    if (r == 0) {
      out.push_back(0x80);
    } else if (r == 1) {
      out.push_back(0xC3);
    } else if (r == 2) {
      out.insert(out.end(), {0xF0, 0x9F, 0x98});
    } else {
      AppendUtf8(out, chars[rng() % (sizeof(chars) / sizeof(chars[0]))]);
    }
  }
  return out;
}

std::unique_ptr<TKVEditorDataBuffered> SmallBlocks(const TBytes& bytes, EncodingId e, std::mt19937& rng) {
  return testing_support::RandomSmallBlocks(bytes, e, rng);
}

std::unique_ptr<TKVEditorDataBuffered> LazyFile(const TBytes& bytes, EncodingId e) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->LoadFromStream(testing_support::StreamOf(bytes).release(), true, true, true, e);
  return d;
}

// A few regexes of literal text and of characters outside ASCII beside the
// generated ones, so that text tokens, the text scan and multi-byte
// characters are tried in place.
std::u16string ExtraRegex(std::mt19937& rng) {
  static const char16_t* const regexes[] = {
      u"ab",       u"a\\w+",       u"[\u00E9\u20AC]+", u"k\\s",      u".{3}",      u"(?i)K[^a]",
      u"\\bB1",    u"\u00E9.",     u"(a|\u0100)b?",    u"$",         u"^\\w",      u"x|\u212A",
      u"[^ab]{2}", u"(?<=\u00E9)a", u"\\W+",           u"b(?=\\s)",  u"\U0001F600|a", u"\\r\\n|\\n",
      u"ab|ba|Bk", u"A(?:b|1)|B|ka",  u"k_|x\\n|a b",  u"(?i)ab|k1|\u00E9a",
      // Caseless texts whose letters have forms outside ASCII (K and the
      // Kelvin sign, \u00E9 and \u00C9), and texts of three characters and
      // more, for the scans that look at two bytes of a candidate at once.
      u"(?i)kab",  u"(?i)\u00C9a",  u"(?i)a\u00E9b",  u"a b1",     u"(?i)Ab|\u00C9b|k1", u"(?i)b k",
      // Chains of single-character repetitions and word boundaries.
      u"\\b\\w+\\b", u"\\b[A-Za-z0-9_]+\\b", u"[a-z]{2,4}\\d", u"\\w+ \\w+", u"[^\\n]*",
      u"\\b[ab]+1?\\b", u"[\u00E9a]{1,3}b*", u"\\B\\w{2}",
  };
  return regexes[rng() % (sizeof(regexes) / sizeof(regexes[0]))];
}

// The fast and the general matcher over the bytes in each kind of store,
// over the whole subject and over spans of it (the last with a step limit;
// the first of them one whose matches may run on past its end).
void CompareOnStores(TPatternMatcher& fast, TPatternMatcher& general, int groups, const TBytes& bytes, bool utf8,
                     std::mt19937& rng, const std::u16string& regex, bool caseless, bool multiLine, int& compared,
                     int& differences, bool withSteps = true, EncodingId singleByte = encWin1252) {
  const EncodingId encoding = utf8 ? encUtf8 : singleByte;
  std::vector<std::pair<const char*, std::unique_ptr<TKVEditorData>>> stores;
  stores.emplace_back("contiguous", TKVEditorDataBigBuffer::Create(bytes, encoding));
  stores.emplace_back("small blocks", SmallBlocks(bytes, encoding, rng));
  stores.emplace_back("file block", LazyFile(bytes, encoding));
  // The same text as one UTF-16 string.
  stores.emplace_back("UTF-16 string",
                      std::make_unique<TKVEditorDataUnicodeString>(stores.front().second->GetAllText()));
  for (auto& [name, store] : stores) {
    TKVEditorData& subject = *store;
    for (int s = 0; s < 3; ++s) {
      int32_t from = 0, to = subject.Size;
      if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
      const std::string want = Trace(general, subject, groups, from, to, s == 2, withSteps);
      const std::string got = Trace(fast, subject, groups, from, to, s == 2, withSteps);
      ++compared;
      if (got != want && ++differences <= 20) {
        ADD_FAILURE() << name << (utf8 ? " UTF-8" : " single-byte ") << (utf8 ? "" : std::to_string(encoding))
                      << ": regex \"" << testing::U8(regex)
                      << "\" (caseless " << caseless << ", multi-line " << multiLine << ") from " << from << " to "
                      << to << (s == 2 ? " (limited)" : "") << ": fast " << got << ", general " << want;
      }
    }
  }
}

// Regex compiled twice with the default options, the second matcher without
// its fast paths, both with Allowance steps, compared on the stores.
void CompareCompiledOnStores(TRegexCompiler& compiler, const std::u16string& regex, int groups, const TBytes& bytes,
                             bool utf8, std::mt19937& rng, int& compared, int& differences,
                             int64_t allowance = kSearchStepBase) {
  TRegexOptions options(false, false, false);
  TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
  TPatternMatcher general(compiler.CompileWithOptions(regex, options));
  general.FastPaths = false;
  fast.SearchStepBase = general.SearchStepBase = allowance;
  CompareOnStores(fast, general, groups, bytes, utf8, rng, regex, false, false, compared, differences);
}

// The automaton, its pairs taken after each of PairsAfter starts, against the
// general path without fast paths, on the stores: the matches alone are
// compared (the automaton counts no steps). Answers how many of the fast
// matchers stayed on the automaton to the end.
int CompareAutomatonOnStores(TRegexCompiler& compiler, const std::u16string& regex,
                             std::initializer_list<int64_t> pairsAfter, const TBytes& bytes, bool utf8,
                             std::mt19937& rng, int& compared, int& differences) {
  TRegexOptions options(false, false, false);
  TPatternMatcher general(compiler.CompileWithOptions(regex, options));
  EXPECT_TRUE(general.Pattern) << testing::U8(regex);
  if (!general.Pattern) return 0;
  general.FastPaths = false;
  general.UseMatchDfa = false;
  general.UseLiteralPrefilter = false;
  int served = 0;
  for (const int64_t after : pairsAfter) {
    TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
    fast.MatchDfaMinUnits = 0;
    fast.UseLiteralPrefilter = false;
    fast.MatchDfaPairAfterStarts = after;
    CompareOnStores(fast, general, 0, bytes, utf8, rng, regex, false, false, compared, differences, false);
    if (TPatternMatcherProbe(fast).MatchDfaOn()) ++served;
  }
  return served;
}

TEST(StoreFastPaths, AgreeWithTheGeneralPathOnEveryStore) {
  const uint32_t seed = 20261215;
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x9e3779b9u);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 640; ++i) {
    int groups = 0;
    std::u16string regex = gen.Next(groups);
    if (i % 4 == 0 || (i >= 500 && i % 2 == 0)) {
      regex = ExtraRegex(rng);
      groups = 1;
    }
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0;
    TRegexOptions options(false, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> fastPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> generalPattern = compiler.CompileWithOptions(regex, options);
    if (!fastPattern || !generalPattern) continue;
    TPatternMatcher fast(std::move(fastPattern)), general(std::move(generalPattern));
    general.FastPaths = false;
    // Every third regex has a small allowance, which longer subjects run out of.
    if (i % 3 == 0) fast.SearchStepBase = general.SearchStepBase = int64_t(rng() % 60);

    const bool utf8 = i % 2 == 0;
    // Every fifth subject is long enough for the vector loops inside blocks.
    const TBytes bytes = SubjectBytes(rng, utf8, int(rng() % (i % 5 == 1 ? 400 : 90)));
    CompareOnStores(fast, general, groups, bytes, utf8, rng, regex, caseless, multiLine, compared, differences);
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 4000);
}

// Cases the generated subjects rarely meet, each over a subject of a
// repeated piece (long enough for the vector loops and for many block
// edges): texts that begin with a character of two or three bytes, caseless
// texts with forms outside ASCII, chains that give characters back, word
// boundaries around characters outside ASCII, alternations of names.
TEST(StoreFastPaths, ChosenCasesAgreeWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    bool Caseless;
    const char16_t* Piece;
    int Groups = 0;
  };
  static const TCase cases[] = {
      {u"\u00E9ab", false, u"x\u00E9ab \u00E9a\u00E9ab\u00E9\u00E9ab "},
      {u"\u00E9ab", true, u"X\u00C9AB \u00E9Ab\u00C9\u00E9aB1"},
      {u"kab", true, u"\u212Aab kab KAB \u212A\u212Aab"},
      {u"license", true, u"License LICENSE licen\u017Fe \u00E9license"},
      {u"software", false, u"soft software  \u00E9software softwar"},
      {u"\\w+b", false, u"aab ab b abab1b \u00E9b\u00E9 "},
      {u"[a-z]{2,4}\\d", false, u"abcde1 ab1 a1 abcd9 \u00E9ab2 "},
      {u"\\b\\w+\\b", false, u"ab  \u00E9a k1 _x \u0100b\u20AC "},
      {u"\\b[A-Za-z0-9_]+\\b", false, u"Ab, c\u00E9d x_1 \u212A9 "},
      {u"\\b[A-Z\u0160]\\w*\\b", false, u"Ab \u00E9Cd x\u0160y \u0160a Zz_1 \u0100B aB,C "},
      {u"[^ ]+ \\w{2}", false, u"ab cd\u00E9 e ff gg "},
      {u"Apache|Mozilla|Artistic|Lesser|General", false, u"Apple Mozilla Arts Artistic Lesser Lessen General "},
      {u"\u00C9t\u00E9|Ab|k1", true, u"\u00E9T\u00C9 ab K1 \u212A1 "},
      // Chains whose repetitions, or groups around a few of them, capture.
      {u"(\\w+)\\s+(\\w+)", false, u"ab cd\u00E9 e  ff\tgg \u212A1 \u00E9\u00E9 _ ", 2},
      {u"([A-Z]\\w*)\\s+(\\w+)", false, u"Ab cd \u00C9t\u00E9 Xy z Q  \u0160a b AB, c ", 2},
      {u"(\\d+)-(\\d+)", false, u"12-34 5- -6 7-8a 9\u0660-1 00--1 ", 2},
      {u"(k\\w*) (\\w)", true, u"\u212Aab c Kx y kk  z k\u00E9 \u00E9 ", 2},
      {u"\\b([a-z]+)(\\d+)", false, u"ab12 c3d 4e5 \u00E9f6 gh 7 ", 2},
      {u"([\u00E9a]{1,3}b*)(c)", false, u"\u00E9abc aaaac \u00E9\u00E9bbbc c abbc ", 2},
      // Chains of one repetition, whose next start mostly lies a character
      // or two after the last match (tried in place before the scan).
      {u"\\w+", false, u"ab \u00E9c  k1_\u0100x \u212A ,\u20AC9 "},
      {u"[^ \u00E9]+", false, u"ab\u00E9cd e \u00E9\u00E9 f\u20AC  g"},
      {u"\\p{L}+", false, u"Ab1c\u00E9 \u03B1\u03B2-x \u4E2D9 "},
      // Runs that give characters of two and three bytes back, pairs of
      // blanks among forms (a scan that passes forms by their leads), a text
      // whose first character has forms of three bytes among many others.
      {u"\\w+\u00E9\\b", false, u"ab\u00E9 \u00E9\u00E9\u00E9 k\u00E9x \u0100\u00E9\u20AC\u00E9 _\u00E9\u00E9,"},
      {u"([^ ]+)\u20AC", false, u"a\u20AC\u20ACb \u00E9\u20AC\u20AC\u4E2D\u20AC x\u20ACy\u20AC\u20AC ", 1},
      {u"\\s{2,}", false, u"a  b\u00E9\u2003 c\u00A0\u00A0d \t\u00E9\u00E9\u00E8\u00E9   e\u3000 \u4E2D\u4E2D\u00E9\u00E9\u00E9 "},
      {u"[A-Za-z]{3,5}\\d", false, u"abc1 \u00E9abcd2 ab3 \u00C9\u00E9\u00E8\u00EA\u00EB\u00EC xyzzyq9 Ab\u00E9c4 "},
      {u"\\bhttps?://\\S+", false, u"see http://a\u00E9b \u00E9\u00E8\u00EA\u00EB\u4E2D\u2003https://x.y h\u00E9ttp://z \u00E9http://q "},
      // Long runs of a class that takes every character from U+0080 up
      // (read 32 bytes at a time), ended at once or given back.
      {u"\"[^\"]*\"", false,
       u"\"ab\u00E9cd \u4E2D\u00E9\u00E9 xyz \u20AC\u00E9\u00E8\u00EA\u00EB  lorem ipsum dolor sit amet \u00E9\u00E9\u00E9 "
       u"consectetur adipiscing\" q \"\u00E9\" "},
      {u"[^,]+\u00E9,", false,
       u"alpha \u00E9\u00E9\u00E9 beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi \u4E2D\u00E9, "
       u"omicron\u00E9\u00E9, pi \u00E9,\u20AC\u20AC rho sigma tau upsilon phi chi psi omega \u00E9\u00E9\u00E9\u00E9 x,"},
      // Pairs of characters of two and three bytes, and lone ones.
      {u"[^\\x00-\\x7F]{2,}", false, u"a\u00E9b \u00E9\u00E8 c\u4E2D\u00E9d\u20AC x\u00E9\u00E9\u00E9y \u212A "},
      {u"K\u00E9", true, u"\u00E9\u00E8\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF \u212A\u00C9 k\u00E9 \u4E2D\u4E2D\u20AC\u20AC\u20AC Ke "},
  };
  std::mt19937 rng(20261216);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const TCase& c : cases) {
    std::u16string text;
    while (text.size() < 700) text += c.Piece;
    for (const bool utf8 : {true, false}) {
      TBytes bytes;
      for (char16_t u : text) {
        if (utf8)
          AppendUtf8(bytes, u);
        else
          bytes.push_back(u < 256 ? uint8_t(u) : uint8_t('?'));
      }
      TRegexOptions options(false, c.Caseless, false);
      TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
      TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
      general.FastPaths = false;
      CompareOnStores(fast, general, c.Groups, bytes, utf8, rng, c.Regex, c.Caseless, false, compared, differences);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// Chains whose greedy run is followed by single characters (the "ing" of
// \w+ing), which the runner over bytes tries in place as the run gives
// characters back: the characters inside the run (overlapping candidates,
// "inginging"), forms of two and three bytes around and among them (a euro
// sign a byte of its own in Windows-1252 whose character lies above
// U+00FF), the subject's start and end (a piece that begins with the
// characters, a subject that ends inside them), captures, two tails in one
// chain, and long runs that give back hundreds of characters, so that the
// step allowances stop searches inside the tail's loop at every kind of
// place. Small blocks cut runs and tails at block edges.
TEST(StoreFastPaths, ChainTailsAfterGreedyRunsAgreeWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    bool Caseless;
    const char16_t* Piece;
    const char16_t* End;
    int Groups = 0;
  };
  static const std::u16string kLong = std::u16string(120, u'a') + u"inginginging" + std::u16string(90, u'b') + u" ";
  static const TCase cases[] = {
      {u"[A-Z][a-z]+ing", false, u"ing Walking Testing Strings matching Xing Ying\u00E9ing \u00C9king Qingx ", u"Kin"},
      {u"\\w+ing\\b", false, u"inging singing\u00E9 b\u00E9ing \u4E2Ding ing_ing kingdom sing,", u"kin"},
      {u"\\w+tion\\b", false, u"tion nation stations ac\u00E9tion \u20ACtion tiontion, ", u"tio"},
      {u"[a-z]+ed\\b", false, u"ed bed feed edited \u00E9ed eded1 ed\u00E9 seeded ", u"e"},
      {u"\\d+ms\\b", false, u"12ms 3 ms 1msms 99msx 7\u00E9ms ms ", u"4m"},
      {u"[A-Z]\\w+son", false, u"Johnson Jason son Xsonson \u00C9mson A\u20ACson Bs ", u"Ason"},
      {u"(\\w+)(ing)", false, u"ringing king ing \u00E9ing xingy ", u"zin", 2},
      {u"[a-z]+(i)n(g)", false, u"ringing king ing \u00E9ing xingy ", u"zin", 2},
      {u"[a-z]*ab", false, u"ab aab abab ba xaabab \u00E9ab cab", u"aa"},
      {u"[ab]+ab\\b", false, u"abab babab aab bba ab\u00E9ab ", u"ba"},
      {u"[a-z]+ing[a-z]+ing", false, u"singing kingring ringing \u00E9ing ingging ", u"sing"},
      {u"(?i)\\w+ING", true, u"Walking SINGING \u212Aing xIng ", u"KIN"},
      {u"[^ ]+\u00E9x", false, u"ab\u00E9x \u00E9\u00E9x x\u00E9 \u00E9x\u00E9x ", u"\u00E9"},
      {u"\\w+\u20ACa", false, u"b\u20ACa \u20AC\u20ACa a\u20AC \u00E9\u20ACa\u20ACa ", u"\u20AC"},
      {u"[a-z]+ingq", false, kLong.c_str(), u"ingin"},
      {u"\\w+ing\\b", false, kLong.c_str(), u"in"},
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const TCase& c : cases) {
    std::u16string text;
    while (text.size() < 700) text += c.Piece;
    text += c.End;
    for (const bool utf8 : {true, false}) {
      TBytes bytes;
      for (char16_t u : text) {
        if (utf8)
          AppendUtf8(bytes, u);
        else
          bytes.push_back(u < 256 ? uint8_t(u) : u == 0x20AC ? uint8_t(0x80) : uint8_t('?'));
      }
      // Round -2 tries every start (no start is passed over as dead, no
      // run is made again with visited bits), so that the long runs' steps
      // reach the search's allowance inside the tail's loop and stop it. The last round has the literal prefilter give the
      // starts from the first on (the chain's scan then takes a start it
      // gives in place), against the general path without it: the matches
      // alone.
      for (int64_t allowance : {kSearchStepBase, int64_t(0), int64_t(13), int64_t(300), int64_t(-2), int64_t(-1)}) {
        TRegexOptions options(false, c.Caseless, false);
        TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
        general.FastPaths = false;
        if (allowance == -2) {
          fast.SkipDeadStarts = general.SkipDeadStarts = false;
          fast.UseBoundedMatch = general.UseBoundedMatch = false;
          allowance = 0;
        }
        const bool prefilter = allowance < 0;
        fast.UseLiteralPrefilter = prefilter;
        general.UseLiteralPrefilter = false;
        fast.LiteralPrefilterMinUnits = 0;
        if (!prefilter) fast.SearchStepBase = general.SearchStepBase = allowance;
        CompareOnStores(fast, general, c.Groups, bytes, utf8, rng, c.Regex, c.Caseless, false, compared,
                        differences, !prefilter);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The literal prefilter over bytes (from the first start on) against the
// general path without it, over pieces of raw bytes repeated: UTF-8 with
// malformed forms (overlong encodings of ASCII letters, stray continuation
// bytes, lead bytes without their continuations), characters whose case
// folds reach ASCII letters (the Kelvin sign, long s, dotted capital I), and
// the same bytes read as Windows-1252. Small blocks cut characters and
// literals at block edges.
TEST(StoreFastPaths, LiteralCandidatesInBytesAgreeWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    bool Caseless;
    const char* Piece;
  };
  static const TCase cases[] = {
      {u"license", true, "License LICEN\xC5\xBF" "E lic\xC4\xB0" "ense \xC1\xACicense li\xC1\xA3" "ense x"},
      {u"license", false, "licens\xE0\x81\xA5 license\xC3 \x80license l\xC3\xA9" "cense "},
      {u"ok", true, "o\xE2\x84\xAA OK o\xC1\xAB \xE0\x81\xAFk ok\xE2\x84 "},
      {u"\u00E9ab", true, "\xC3\xA9" "ab \xC3\x89" "AB \xE9" "ab \xC3" "ab \xC3\xA9" "a\xC1\xA2 "},
      {u"apache|mozilla|lesser", true, "Apache MOZILLA les\xC5\xBF" "er le\xC1\xB3ser \xC1\xA1pache x"},
      {u"Apache|Mozilla|Lesser", false, "Apache Mozill\xC1\xA1 Lesser\xC3 \xE0\x81\x81pache "},
      {u"\\w+ense", true, "License licen\xC5\xBF\xC5\xBF" "ense \xC1\xA5nse ense "},
      // A literal with characters before it: the start lies a fixed number
      // of characters back.
      {u"a[^x]{3}bq", false, "a\xC3\xA9" "cbq a12bq a\xC1\xA1" "1bq a\x80\x80zbq xa\xE2\x82\xAC" "12bq"},
      {u"i\\d{2}", true, "\xC4\xB0" "12 i34 I5 \xC1\xA9" "67 \xC4\xB1" "89 "},
      // Literals whose first bytes share halves across buckets: a place
      // where one bucket's literal lies may pass an earlier bucket too.
      {u"Axy|Pwz|Qwy|Rst|bcd|efg|hij|klm|nop|qrs|tuv|wxz|yza|bdf|hjl|npr", false,
       "Qwy Axy Pwy Qwz Rst \xC1\x91wy Qw\xC3\xA9 npr Q"},
      // A literal twenty-one characters after the start, with characters of
      // two and three bytes and an overlong "a" among those before it.
      {u"a[^x]{20}b", false,
       "a\xC3\xA9\xC3\xA9\xC3\xA9" "ccccccccccccccccc" "b a1111111111111111111b a222222222222222222\xC1\xA1"
       "b xa\xE2\x82\xAC" "3333333333333333333b a\x80" "4444444444444444444b "},
      // Caseless alternations and literals with folds outside ASCII, and a
      // literal after a run whose characters are read back from it (the euro
      // sign a byte of its own in Windows-1252, a stray continuation in UTF-8).
      {u"error|warning|fatal", true, "ERROR Warn\xC4\xB1ng FATAL fat\xC1\xA1l w\xC3\xA1rning \xE2\x84\xAA error "},
      {u"z\u00FCrich", true, "Z\xC3\xBCrich z\xC3\x9CRICH Z\xFCrich Zurich \xC3\xBCrich "},
      {u"[\u20AC\\w]{1,30}zq", false, "\x80\x80" "abzq \xE2\x82\xAC" "zq \xC3\xA9zq a\x80zq \xC1\xA1zq "},
      {u"\\bhttps?://\\S+", false, "see https://a.b/\xC3\xA9 xhttp://c http:/ http://\xC1\xAF "},
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const TCase& c : cases) {
    TBytes bytes;
    while (bytes.size() < 3000)
      for (const char* b = c.Piece; *b; ++b) bytes.push_back(uint8_t(*b));
    for (const bool utf8 : {true, false}) {
      TRegexOptions options(false, c.Caseless, false);
      TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
      TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
      // The matches alone are compared: the steps differ where the literal
      // lets the fast path pass over starts.
      fast.LiteralPrefilterMinUnits = 0;
      general.FastPaths = false;
      general.UseLiteralPrefilter = false;
      CompareOnStores(fast, general, 0, bytes, utf8, rng, c.Regex, c.Caseless, false, compared, differences, false);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// A literal at a fixed number of characters after the start, with the
// prefilter giving the starts on both paths (the fast one reads the bytes
// in place, and takes a start one character after the last bound as
// reaching no literal before the character after the last occurrence):
// every find's groups and steps, the status and the last attempt agree.
// Random bytes where the pattern's first character and the literal are
// frequent: characters of two to four bytes, overlong forms of the first
// character and of the literal, stray continuation bytes, lead bytes
// without their continuations, a refused character now and then; the
// literal itself of two and three bytes (a caseless s that may be the long
// s, a CJK character); distances of one to 257 characters (a read ahead
// goes at most 256 far) and a ranged one; the same bytes as Windows-1252.
// Small blocks cut the runs and the literals at block edges.
TEST(StoreFastPaths, FixedDistanceLiteralStartsAgreeWithTheGeneralPath) {
  static const struct {
    const char16_t* Regex;
    bool Caseless;
  } cases[] = {
      {u"a[^x]{20}b", false},       {u"a[^x]b", false},          {u"[^x]{15}b", false},
      {u"a.{3}b", false},           {u"a[^x]{16,17}b", false},   {u"\u00E9[^x]{16}\u4E2D", false},
      {u"a[^x]{3}\u00E9", false},    {u"(?i)[^x]{6}s", true},     {u"a[^x]{255}b", false},
      {u"a[^x]{256}b", false},
  };
  // Pieces, each as likely: the first characters and literals above, a
  // filler letter, characters of two to four bytes, malformed forms.
  static const char* const pieces[] = {
      "a", "a", "b", "b", "c", "d", "q", "s", "S", "\n",
      "\xC3\xA9",                  // e acute
      "\xE4\xB8\xAD",              // CJK
      "\xC5\xBF",                  // long s
      "\xF0\x9F\x98\x80",          // outside the Basic Multilingual Plane
      "\xC1\xA1", "\xC1\xA2",      // overlong a, overlong b
      "\xE0\x81\xA2",              // overlong b of three bytes
      "\x80", "\xC3", "\xE4\xB8",  // a stray continuation, leads cut short
  };
  std::mt19937 rng(20261221);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const auto& c : cases) {
    TRegexOptions options(false, c.Caseless, false);
    {
      // (The table's literals lie at a fixed distance but the ranged one.)
      std::unique_ptr<TPattern> pattern = compiler.CompileWithOptions(c.Regex, options);
      ASSERT_TRUE(pattern) << testing::U8(c.Regex);
      const std::unique_ptr<TRequiredLiteral> lit = RequiredLiteral(*pattern);
      ASSERT_TRUE(lit) << testing::U8(c.Regex);
      EXPECT_GE(lit->MinBefore, 1) << testing::U8(c.Regex);
    }
    for (const bool utf8 : {true, false}) {
      TBytes bytes;
      while (bytes.size() < 2500) {
        if (rng() % 300 == 0) bytes.push_back('x');
        for (const char* b = pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))]; *b; ++b)
          bytes.push_back(uint8_t(*b));
      }
      TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
      TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
      fast.LiteralPrefilterMinUnits = general.LiteralPrefilterMinUnits = 0;
      general.FastPaths = false;
      CompareOnStores(fast, general, 0, bytes, utf8, rng, c.Regex, c.Caseless, false, compared, differences);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The same starts over well-formed text, where the read ahead from a start
// passes sixteen bytes at a time over whole forms: letters of one, two and
// three bytes in every mix (so that a form runs past the sixteen bytes, and
// the distance ends inside, at and after a run of sixteen), now and then a
// character of four bytes, an encoded surrogate (read as one U+FFFD over
// three bytes), an overlong form or a stray byte that the read takes one by
// one; distances of 1 to 40 characters and ranged ones, small blocks that
// cut the reads at block edges, UTF-8 and Windows-1252.
TEST(StoreFastPaths, ReadsAheadOverWholeFormsAgreeWithTheGeneralPath) {
  static const struct {
    const char16_t* Regex;
    bool Caseless;
  } cases[] = {
      {u"a[^x]{20}b", false},  {u"a[^x]{15}b", false}, {u"a[^x]{16}b", false},      {u"[^x]{14}b", false},
      {u"a.{31}b", false},     {u"a[^x]{1}b", false},  {u"a[^x]{8}\u00E9", false}, {u"(?i)[^x]{40}s", true},
      {u"q[^x]{17}\u4E2D", false},
  };
  // (The literals are common too: an occurrence lies now and then just
  // before or after where a read ahead ends.)
  static const char* const common[] = {
      "a", "b", "c", "e", " ", "\xC3\xA9", "\xC3\xA8", "\xCE\xB1", "\xD0\xB4", "\xE4\xB8\xAD", "\xE2\x80\x94",
      "s", "q",
  };
  static const char* const rare[] = {
      "d", "\n", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC1\xA1", "\xE0\x81\xA2", "\x80", "\xC3", "x",
  };
  std::mt19937 rng(20261224);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const auto& c : cases) {
    const TRegexOptions options(false, c.Caseless, false);
    for (const bool utf8 : {true, false}) {
      TBytes bytes;
      while (bytes.size() < 2000) {
        const char* piece = rng() % 12 == 0 ? rare[rng() % std::size(rare)] : common[rng() % std::size(common)];
        for (const char* b = piece; *b; ++b) bytes.push_back(uint8_t(*b));
      }
      TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
      TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
      fast.LiteralPrefilterMinUnits = general.LiteralPrefilterMinUnits = 0;
      general.FastPaths = false;
      CompareOnStores(fast, general, 0, bytes, utf8, rng, c.Regex, c.Caseless, false, compared, differences);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The match automaton over bytes (from the first start on) against the
// backtracker on the general path, over pieces of raw bytes repeated: loops
// over classes that a byte scan passes over (with no test, and with line
// ends or word boundaries read from the characters around), through
// characters of two to four bytes, malformed UTF-8 (stray continuation
// bytes, lead bytes without their continuations, a truncated four-byte
// form) and overlong forms of the very characters the loops stop at (a
// quote as C0 A2, a parenthesis as E0 80 A9, a line break as C0 8A, a space
// as C0 A0); the same bytes read as Windows-1252. Small blocks cut the
// loops at block edges.
TEST(StoreFastPaths, AutomatonLoopsOverBytesAgreeWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    bool Caseless;
    const char* Piece;
  };
  static const char* const kQuotes =
      "say \"ab\xC3\xA9 c\" and \"\xC0\xA2 x \xE2\x82\xAC\" \"\x80\xC3 \xF0\x9F\x98\x80\" \"q\xF0\x9F\x98\" \"\n";
  static const char* const kParens = "f(a\xC3\xA9) g(\xE0\x80\xA9 b) h(\xC1\x81\x80 \xE2\x84\xAA) (\xC0\x8A)\n";
  static const char* const kLines =
      "Ab cd \t\nEf\xC3\xA9 g  \r\nH\xC0\xA0 \xC0\x8A \n\xCE\xB1" "b \t\xC2\xA0\n\xF0\x9F\x98\x80 x\r\n\n";
  static const char* const kSentences =
      "Ab c\xC3\xA9 d. \xCE\x91\xCE\xB2 E\xE2\x82\xAC f! Gh\xC0\xAE i? J\x80 k \xC3\n";
  // Lines after every line break (CR LF, NEL, the line and paragraph
  // separators, overlong LFs among them) that begin with characters of one
  // to four bytes, stray continuation bytes and a lead without its
  // continuation, and a line of CJK long enough to fill small blocks.
  static const char* const kLineStarts =
      "Ab\nCd e\r\nEF\rG1\xC2\x85H\xE2\x80\xA8I\xE2\x80\xA9J\vK\fL\n\xC3\x89t\xC3\xA9\n\xCE\x91\xCE\xB2\n"
      "\xF0\x9F\x98\x80X\n\xC0\x8AM\xE0\x80\x8AN\n\x80O\n\xC3P\n12. x\n  3.\n\nABC DEF\n\xC3\xA9\xC3\xA9\nQ\xC3\x89z\n"
      "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87"
      "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\n\xE4\xB8\xAD\xC3\xA9" "A\r\n";
  // Blanks before line ends and before everything else: a lead without its
  // continuation before a blank and before ASCII, a truncated four-byte
  // form, overlong forms of a space and a line feed, stray continuation
  // bytes, U+00A0, U+2003 and U+3000 among CJK and Greek letters (forms
  // whose leads begin blanks and forms whose leads begin none), the euro
  // sign (0x80 in Windows-1252), lines ended by CR LF, and blanks at the
  // very end.
  static const char* const kBlanks =
      "a b  \nc\t \r\nd \xC3 \n \xC0\xA0\n\t\xC3x ;y \xE2\x82\xACx e \xF0\x9F\x98 x\xC2\xA0\n  \xC0\x8A"
      " f\x80 \n,\t\n, x\x80x;\xC3y  \t\t\r\n\xE2\x80\x83\n \xE4\xB8\xAD \xCE\xB1\xE3\x80\x80\r\n\xCE\xB1\xC2\xA0\n";
  static const TCase cases[] = {
      // Starts found by the byte at each and the byte after it.
      {u"(?m)[ \\t]+$", false, kBlanks},
      {u"(?m)\\s+$", false, kBlanks},
      {u"(?m),\\s*$", false, kBlanks},
      {u"[ \\t]{2,}(?:x|;)?", false, kBlanks},
      {u"\\x{FFFD}x|;y", false, kBlanks},
      {u"\u20ACx|;y", false, kBlanks},
      {u"\"[^\"]*\"", false, kQuotes},
      {u"\"[^\"]*\"(?:x|;)?", false, kQuotes},
      {u"\"[^\"]*\"(?:x|;)?", false, kSentences},
      {u"\\([^)]*\\)", false, kParens},
      {u"\\([^)]*\\)(?:x|;)?", false, kParens},
      {u"[A-Z][^.!?]*[.!?]", false, kSentences},
      {u"[A-Z][^.!?]*[.!?](?:x|;)?", false, kSentences},
      {u"[A-Z][^.!?]*[.!?](?:x|;)?", true, kLines},
      {u"(?m)^.*$", false, kLines},
      {u"(?m)^.*$", false, kQuotes},
      {u"(?m)[ \\t]+$", false, kLines},
      {u"(?m)^[A-Z][a-z]+", false, kLines},
      // Starts found by the byte before and the byte at each.
      {u"(?m)^[A-Z][a-z]+", false, kLineStarts},
      {u"(?m)^[^a-z\\n]+$", false, kLineStarts},
      {u"(?m)^.*$", false, kLineStarts},
      {u"(?m)^$", false, kLineStarts},
      {u"(?m)^\\s*\\d+\\.", false, kLineStarts},
      {u"(?m)^\\p{Lu}\\w*", false, kLineStarts},
      {u"(?m)^(?:\u00C9|A)\\w", true, kLineStarts},
      {u"(?m)^[\u4E2D]+", false, kLineStarts},
      {u"(?m)^[A-Z ]{3,}$", false, kLineStarts},
      {u"(?m)^\\S", false, kLineStarts},
      {u"[^\\n]*\xE9[^\\n]*", true, kLines},
      {u"\\s{2,}(?:x|;)?", false, kLines},
      {u"(?s)A.{0,40}?\\.", false, kSentences},
      {u"(?:\\b\\w+\\b\\s+){3}", false, kSentences},
      {u"[^k]*\\b", true, kParens},
      {u"[^x]*\\p{Greek}", false, kSentences},
  };
  std::mt19937 rng(20261219);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  for (const TCase& c : cases) {
    TBytes bytes;
    while (bytes.size() < 2500)
      for (const char* b = c.Piece; *b; ++b) bytes.push_back(uint8_t(*b));
    for (const bool utf8 : {true, false}) {
      TRegexOptions options(false, c.Caseless, false);
      TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
      TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
      ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(c.Regex);
      // The matches alone are compared: the automaton counts no steps.
      fast.MatchDfaMinUnits = 0;
      fast.UseLiteralPrefilter = false;
      general.FastPaths = false;
      general.UseMatchDfa = false;
      general.UseLiteralPrefilter = false;
      CompareOnStores(fast, general, 0, bytes, utf8, rng, c.Regex, c.Caseless, false, compared, differences, false);
      // Pairs of first and second units looked for from the first start.
      TPatternMatcher pairs(compiler.CompileWithOptions(c.Regex, options));
      pairs.MatchDfaMinUnits = 0;
      pairs.UseLiteralPrefilter = false;
      pairs.MatchDfaPairAfterStarts = 0;
      CompareOnStores(pairs, general, 0, bytes, utf8, rng, c.Regex, c.Caseless, false, compared, differences, false);
      // (The last search, over a UTF-16 string, tells whether the
      // automaton served the pattern to the end.)
      if (TPatternMatcherProbe(fast).MatchDfaOn()) ++served;
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // Most of them run through the automaton (the chains through the chain runner).
  EXPECT_GT(served, 20);
}

// A matcher's byte and automaton tables are left as its memory held them
// (each is written whole before it is read): matchers made in memory filled
// with zeros, with ones (every byte "a character of its own", every unit
// U+0101, every word bit set) and with bytes no bool may hold (which the
// undefined-behaviour checks stop at) find what the general path finds,
// over UTF-8 and then single-byte text, so that the tables are made, then
// made again for another encoding, by the same matcher, each way the
// starts are found: by the match automaton (from the first unit on, and its
// pairs of units from the first start on), by the start automaton from the
// first start on, and by the literal prefilter. The regexes go through the
// byte tables, both automatons with word tests and lookarounds, the scans
// by the units around a start (some of them do) and by pairs of units, and
// a leading lookbehind.
TEST(StoreFastPaths, MatchersInUsedMemoryAgreeWithTheGeneralPath) {
  static const char16_t* const kRegexes[] = {
      u"(?:\\b\\w+\\b\\s+){3}", u"\\bthe\\b|\\bof\\b",    u"\\w+(?=ing\\b)",     u"(?<=the )\\w+",
      u"\"[^\"]*\"",             u"(?m)^[A-Z][a-z]+",      u"(?m)[ \\t]+$",       u"[A-Z][^.!?]*[.!?]",
      u"(?i)caf\u00C9|stra\u00DFe", u"apple|banana|cherry", u"(\\w+)\\s+\\1",   u"\\d{3}-\\d{4}",
      u"(?i)\\bK\\w*",           u"[^\\n]*\u00E9[^\\n]*",  u"(?s)T.{0,20}?e\\b", u"\\B\\w{2}\\b",
      u"(?<=[ ,;:!])K\\w+",       u"(?<=[^a-z])a",
  };
  static const char* const kPiece =
      "The caf\xC3\xA9 of the Stra\xC3\x9F" "e said \"sing \xC3\xA9 ring\" 555-1234.\n  Going  \t\n"
      "the apple, banana! Cherry? x\xC3\xA9 \xE2\x82\xAC bringing the the K\xC3\xA9lvin \xC3\n";
  TBytes bytes;
  while (bytes.size() < 2200)
    for (const char* b = kPiece; *b; ++b) bytes.push_back(uint8_t(*b));
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  alignas(TPatternMatcher) static unsigned char storage[sizeof(TPatternMatcher)];
  int compared = 0, differences = 0, around = 0;
  for (const char16_t* regex : kRegexes) {
    // The match automaton from the first unit on, its pairs of units from
    // the first start on; the start automaton from the first start on; the
    // literal prefilter from the first unit on.
    for (const int way : {0, 1, 2}) {
      for (const int fill : {0x00, 0x01, 0xA5}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher general(compiler.CompileWithOptions(regex, options));
        std::memset(storage, fill, sizeof storage);
        TPatternMatcher* used = new (storage) TPatternMatcher(compiler.CompileWithOptions(regex, options));
        ASSERT_TRUE(used->Pattern && general.Pattern) << testing::U8(regex);
        used->MatchDfaMinUnits = 0;
        used->MatchDfaPairAfterStarts = 0;
        used->UseLiteralPrefilter = way == 2;
        used->LiteralPrefilterMinUnits = 0;
        used->UseMatchDfa = way != 1;
        used->StartDfaAtOnce = way == 1;
        general.FastPaths = false;
        general.UseMatchDfa = false;
        general.UseLiteralPrefilter = false;
        SCOPED_TRACE("way " + std::to_string(way) + ", memory filled with " + std::to_string(fill));
        for (const bool utf8 : {true, false})
          CompareOnStores(*used, general, 1, bytes, utf8, rng, regex, false, false, compared, differences, false);
        // (The last search, over a UTF-16 string: whether the automaton's
        // starts came from the units around them.)
        around += TPatternMatcherProbe(*used).MatchDfaAroundOn();
        used->~TPatternMatcher();
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(around, 0);
}

// The automaton's scans over UTF-8 that pass over whole forms of two and
// three bytes by the characters they hold (loops of a class with and
// without line-end tests, the starts after a line break by the byte at
// each, the pairs of a blank and the byte after it), against the general
// path: runs of accented letters longer than a vector load, letters of two
// and three bytes right before the character that ends a loop (a line end,
// a blank, the letter looked for), and at line starts and after blanks
// every kind of byte a character may begin with: an accented capital, an
// Arabic digit, a stray continuation byte (read as itself), a lead without
// its continuation (U+FFFD), a form of four bytes. The same bytes read as
// Windows-1252; small blocks cut forms at block edges.
TEST(StoreFastPaths, AutomatonScansPastFormsAgreeWithTheGeneralPath) {
  static const char* const kAccented =
      "Caf\xC3\xA9 cr\xC3\xA8me \xC3\xA9t\xC3\xA9\n\xC3\x89l\xC3\xA8ve 12 \xC3\xA0 3\xC3\xA9 \xE4\xB8\xAD\n"
      "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7\xC3\xA9x  \n"
      "\xD9\xA3\xD9\xA4 \xC3\xA9  \t\xC3\xA8\n\x80\xA9 \xA9\n\xC3x \xC3\n\xF0\x9F\x98\x80 \xC2\xA0\n"
      "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xC3\xA9\n"
      "4\xC3\xA9 n\xC3\xA9" "e, z\xC3\xA9ro: l\xC3\xA0 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 end\n";
  static const char16_t* const regexes[] = {
      // Loops whose scans pass over letters of two and three bytes: with a
      // line-end test (the last character before the end read again), and
      // without (stopping at the letter looked for).
      u"(?m)^.*$", u"(?m)[^\\n]*\u00E9$", u"[^\u00E9\\n]*\u00E9", u"[^\u4E2D\\n]+\u4E2D", u"(?m)\\w+$",
      u"(?:\\b\\w+\\b\\s+){3}",
      // Starts after a line break, by the byte at each (an optional group
      // at the end keeps them from the chain runner).
      u"(?m)^\\d+(?:x|;)?", u"(?m)^[\\x{80}-\\x{BF}]+(?:x|;)?", u"(?m)^\\x{FFFD}(?:x|;)?", u"(?m)^\\p{Lu}\\w*(?:x|;)?",
      u"(?m)^\\w+:", u"(?m)^[\\x{DC00}-\\x{DFFF}](?:x|;)?", u"(?m)^[\\x{80}-\\x{BF}\\x{4E2D}](?:x|;)?",
      // Starts at a blank, by it and the byte after it.
      u"(?m)[ \\t]+$", u"[ \\t]+\u00E9(?:x|;)?", u"[ \\t]+\\x{FFFD}(?:x|;)?", u"(?m)\\s+$", u"\\s\\x{A9}(?:x|;)?",
      u"[\\s\\x{FFFD}]+x(?:x|;)?",
  };
  std::mt19937 rng(20261220);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  TBytes bytes;
  while (bytes.size() < 3000)
    for (const char* b = kAccented; *b; ++b) bytes.push_back(uint8_t(*b));
  for (const char16_t* regex : regexes) {
    for (const bool utf8 : {true, false}) {
      // The pairs from the first start, and after the sample of starts.
      served += CompareAutomatonOnStores(compiler, regex, {0, 64}, bytes, utf8, rng, compared, differences);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Each regex, twice over two encodings, on the automaton to the end.)
  EXPECT_GE(served, 60) << "of " << compared / 12;
}

// The automaton's loops over long runs of bytes (lines and words of dozens
// of bytes, so that the runs go on to the scan that looks at many bytes at
// once, and stay there): runs of ASCII, of forms of two and three bytes the
// loop passes, and of both, that end at a byte of their own the loop leaves
// on, at a form it leaves on (right after another form, and after ASCII), at
// a stray continuation byte, a lead without its continuation, a truncated
// four-byte form, an overlong line feed and at the subject's end (the text
// ends inside a run); small blocks cut the runs anywhere. With line-end and
// word tests read between characters, and without; caseless ones whose
// letters have forms outside ASCII.
TEST(StoreFastPaths, AutomatonLongRunsOverBytesAgreeWithTheGeneralPath) {
  static const char* const kLongLines =
      "The quick brown fox jumps over the lazy dog and keeps on running far away\n"
      "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e \xC3\xA0 la fran\xC3\xA7" "aise, d\xC3\xA9j\xC3\xA0 vu encore\r\n"
      "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7"
      "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xC3\xA9\xC3\xA8\n"
      "a long line of plain words with a stray \x80 byte in the middle of it all \n"
      "another long line whose lead \xC3 has lost its continuation byte ok  \n"
      "this one holds a truncated \xF0\x9F\x98 four-byte form and goes on \t \n"
      "an overlong line feed \xC0\x8A splits this long line into two of them\n"
      "\xCE\x91\xCE\xB2\xCE\xB3\xCE\xB4 Greek words \xCE\xB5\xCE\xB6\xCE\xB7 among ASCII ones, x \xC2\x85"
      "NEL and \xE2\x80\xA8 line separators end lines too in this text \xE2\x80\xA9\n"
      "k \xE2\x84\xAA Kelvin and \xC3\x89 capital e with acute in a long line\xC2\xA0\xC2\xA0\n";
  static const char16_t* const kRegexes[] = {
      // Loops that read a test between characters (line ends, words).
      u"(?m)^.*$", u"(?m).+$", u"(?m)^[^,]*,", u"(?m)[^\u00E9\\n]*$", u"(?m)\\w+$", u"(?m)\\S+\\s*$",
      u"(?:\\b\\w+\\b\\s+){3}", u"\\b\\w{3,}\\b", u"(?m)[ \\t]+$", u"(?m)\\s+$",
      // Loops that read none, leaving at a byte of their own or at a form.
      u"[^\\n]*\\n", u"[^\u00E9\\n]*\u00E9", u"[^\u4E2D\\n]+\u4E2D", u"[^\\x{FFFD}\\n]+\\x{FFFD}", u"[^x]*x",
      u"[a-z ]{20,}", u"[^\u0391-\u03C9]+[\u0391-\u03C9]", u"(?i)[^k]+k", u"(?i)[^\u00E9]{10,}\u00C9",
  };
  std::mt19937 rng(20261221);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  TBytes bytes;
  while (bytes.size() < 4000)
    for (const char* b = kLongLines; *b; ++b) bytes.push_back(uint8_t(*b));
  // (Ends inside a long run.)
  bytes.resize(bytes.size() - 30);
  for (const char16_t* regex : kRegexes)
    for (const bool utf8 : {true, false})
      served += CompareAutomatonOnStores(compiler, regex, {0, 64}, bytes, utf8, rng, compared, differences);
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Most of the regexes, twice over two encodings, on the automaton to the end.)
  EXPECT_GE(served, 40) << "of " << compared / 12;
}

// Scans, repetitions and chains that read forms of two and three bytes in
// place, and the automaton's loops that pass over them, against the general
// path, over one piece of raw bytes repeated: characters of two, three and
// four bytes (Latin, Greek, CJK, an emoji), the caseless special letters
// (the Kelvin sign, long s, dotted capital I), surrogates written as forms of
// three bytes, U+FFFD; malformed UTF-8 (a truncated four-byte form, stray
// continuation bytes, lead bytes with one continuation too few, bytes F8
// and FF) and overlong forms of the very characters the regexes look for
// (a quote, a digit, a letter, a line break, a space, a parenthesis as
// C0 A2, E0 80 B5, C1 81, C0 8A, C0 A0, E0 80 A9, and "x", a line break and
// a digit as E0 81 B8, E0 80 8A, E0 80 B1); the same bytes read as
// Windows-1252. Each regex runs twice: on the backtracker, where the steps
// and statuses must be the general path's too (also under a small step
// allowance), and with the automaton from the first start.
TEST(StoreFastPaths, MultiByteFormsReadInPlaceAgreeWithTheGeneralPath) {
  static const char* const kPiece =
      "The quick brown fox jumps over the lazy dog, \"c\xC3\xA9 d\" (x\xE2\x82\xAC) 12 May 2024 555-1234 "
      "\xE2\x84\xAA" "k \xC5\xBF" "s \xC4\xB0" "i \xCE\xB1\xCE\xB2\xCE\xB3 \xE4\xB8\xAD\xE6\x96\x87! "
      "\xF0\x9F\x98\x80 \xF0\x9F\x98 \x80\xBF \xC3x \xE2\x82y \"\xC0\xA2 \xC1\x81 \xE0\x80\xB5" "55-1234 "
      "5\xC0\xB5" "5-1234 \xE0\x81\x81 \xC0\x8A \xC0\xA0 \xE0\x80\xA9 \xED\xA0\x80\xED\xB0\x80 "
      "\xEF\xBF\xBD \xC2\xA0 \xF8 \xFF.\n  \t \xE3\x80\x80 x\r\n\xC3\xA9t\xC3\xA9 Caf\xC3\xA9 ABC? "
      "\xE0\x81\xB8 \xE0\x80\x8A\xE0\x80\xB1" "2 May 2024 ";
  static const char16_t* const regexes[] = {
      // Chains and scans of one class.
      u"\"[^\"]*\"", u"\\([^)]*\\)", u"[A-Z][^.!?]*[.!?]", u"\\s{2,}", u"[^ ]{3,5}x", u"\\w{2,}\\d",
      u"[^a]{1,3}", u"\\p{L}+", u"[\u0100-\uFFFF]+", u"[\u00E0-\u00FF]+t", u"\\S+", u".{2}\\.",
      // First characters from ASCII alone, passed over in the bytes.
      u"[0-9]{1,2} [A-Z][a-z]+ [0-9]{4}", u"\\d{3}-\\d{4}", u"[^\\n]*x", u"x\\r?\\n|!",
      // Caseless, with forms outside ASCII that fold into it.
      u"(?i)k\\w*", u"(?i)[^s]+s", u"(?i)[a-z]{2,}", u"(?i)[i\u00E9]\\w",
      // Line anchors and word boundaries beside characters outside ASCII.
      u"(?m)^.*$", u"(?m)[ \\t]+$", u"\\b\\w+\\b", u"(?:\\b\\w+\\b\\s+){3}",
      // Alternations of literals whose heads are read in place.
      u"Caf\u00E9 |\u00E9t\u00E9|k\u00E9|ABC", u"(?i)\u212Ak|caf\u00E9|\u03B1\u03B2",
      // Characters read backwards: lookbehinds, and runs that give back.
      u"(?<=\u00E9|\u4E2D|\u00E9t)\\w", u"\\w+(?<!\u00E9|\u03B3)\\b", u"[^ ]+\u00E9", u"\\S{2,}?\\.",
  };
  std::mt19937 rng(20261220);
  TRegexCompiler compiler(false);
  TBytes bytes;
  while (bytes.size() < 3000)
    for (const char* b = kPiece; *b; ++b) bytes.push_back(uint8_t(*b));
  int compared = 0, differences = 0;
  for (const char16_t* regex : regexes) {
    for (const bool automaton : {false, true}) {
      for (const bool utf8 : {true, false}) {
        std::unique_ptr<TPattern> fastPattern = compiler.CompileWithOptions(regex, TRegexOptions(false, false, false));
        std::unique_ptr<TPattern> generalPattern =
            compiler.CompileWithOptions(regex, TRegexOptions(false, false, false));
        ASSERT_TRUE(fastPattern && generalPattern) << testing::U8(regex);
        TPatternMatcher fast(std::move(fastPattern)), general(std::move(generalPattern));
        general.FastPaths = false;
        general.UseMatchDfa = false;
        general.UseLiteralPrefilter = false;
        fast.UseMatchDfa = automaton;
        fast.MatchDfaMinUnits = 0;
        fast.UseLiteralPrefilter = false;
        if (!automaton && rng() % 2 == 0) fast.SearchStepBase = general.SearchStepBase = int64_t(rng() % 400);
        // (The automaton counts no steps.)
        CompareOnStores(fast, general, 0, bytes, utf8, rng, regex, false, false, compared, differences, !automaton);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// Runs that fail after the possessive run of their first token, having
// counted steps (a group entered and left, alternatives pushed and popped,
// a loop given back): the starts inside that run are passed over with the
// steps of each counted, one character at a time, as trying them counts
// them. Words of characters of two to four bytes, malformed UTF-8 inside
// them (a lead without its continuation, a stray continuation, a truncated
// four-byte form, an overlong "a"), first tokens that need two or three
// characters (the starts near the run's end are tried), runs cut by small
// blocks, step allowances that run out among the passed starts or switch
// the dead-start skipping on there (or at the run that failed), a required
// letter whose literal prefilter passes starts of its own; the same bytes
// in Windows-1252 and as a UTF-16 string.
TEST(StoreFastPaths, StartsInsideAFailedPossessiveRunAgreeWithTheGeneralPath) {
  static const char* const kWords =
      "ab\xC3\xA9" "cd  , e\xE2\x82\xAC" "f -- g\xC3h\x80i , jk\xF0\x9F\x98l ; \xE4\xB8\xAD\xE6\x96\x87 . "
      "lm\xC1\xA1n . opq\tr s \xC3\xA9\xC3\xA9\xC3\xA9 ! \xE2\x84\xAA\xE2\x84\xAAx ? "
      "abcdefghijklmnopqrstuvwxyz\xC3\xA9\xC3\xA9 , \xF0\x9F\x98\x80z \n ";
  // Lowercase runs after each word: a run of the loops below gives back
  // each of them before it fails.
  static const char* const kLoops =
      "Ab\xC3\xA9" "cd ab cd\xC3\xA9 ef gh ij kl mn , W\xE2\x82\xAC" "xy \xC3\xA9\xC3\xA9 op qr st\n"
      "Uvw\x80" "xyz ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef ;\xC3 Q\n";
  struct TCase {
    const char16_t* Regex;
    int Groups;
    const char* Piece;
    // (Off for a pattern the main loop runs: where its first token's run
    // fails having counted no step, both paths go on after the run, but the
    // general path charges the start automaton for each start inside it.)
    bool StartAutomaton = true;
    // (Off: no dead-start skipping either, so that the allowance runs out
    // among the starts passed over.)
    bool DeadStarts = true;
    size_t Length = 1500;
  };
  static const TCase cases[] = {
      {u"(\\w+)\\s+(\\w+)", 2, kWords},
      {u"\\w+\\s+(\\w+)", 1, kWords},
      {u"(\\w{2,})\\s+(\\w+)", 2, kWords},
      {u"([^ ,;.!?\\t\\n-]{3,}) +(\\w+)", 2, kWords},
      {u"\\w+\\s+(?:ab|c\u00E9|\u4E2D)", 0, kWords, false},
      {u"(?i)([a-z\u00E9]+)\\s+(k\\w*)", 2, kWords},
      {u"\\w+ +[a-z ]*[a-z ]*Q", 0, kLoops},
      {u"(\\w{3,}) +(?:[a-z]+ )*[,;]", 1, kLoops},
      {u"\\w+ +[a-z ]*[a-z ]*[a-z ]*Q", 0, kLoops, false, false, 400},
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const TCase& c : cases) {
    TBytes bytes;
    while (bytes.size() < c.Length)
      for (const char* b = c.Piece; *b; ++b) bytes.push_back(uint8_t(*b));
    for (const int64_t allowance : {kSearchStepBase, int64_t(0), int64_t(37), int64_t(600)}) {
      for (const bool utf8 : {true, false}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
        general.FastPaths = false;
        fast.SearchStepBase = general.SearchStepBase = allowance;
        fast.UseStartDfa = general.UseStartDfa = c.StartAutomaton;
        fast.SkipDeadStarts = general.SkipDeadStarts = c.DeadStarts;
        CompareOnStores(fast, general, c.Groups, bytes, utf8, rng, c.Regex, false, false, compared, differences);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The byte loops that pass over whole forms of two and three bytes sixteen
// bytes at a time (runs of a test that takes every character from U+0080
// up, and scans whose lead table passes over the forms of leads that begin
// no character the test takes) against the general path, over generated
// text dense in forms: Latin, Greek and CJK letters, spaces outside ASCII
// (U+0085 and U+00A0 of two bytes, U+2003 and U+3000 of three), surrogates
// written as forms of three bytes, four-byte forms, and malformed pieces
// (stray continuation bytes such as 85 and A0, a lead alone or with one
// continuation too few, truncated four-byte forms, overlong forms of a
// quote, a space and "x", bytes F8 and FF), and the first and last
// characters of a lead byte's block, each placed anywhere among the
// sixteen-byte loads and the block edges; the same bytes read in several
// single-byte code pages.
TEST(StoreFastPaths, FormsPassedSixteenBytesAtATimeAgreeWithTheGeneralPath) {
  static const char* const kPieces[] = {
      "\xC3\xA9", "\xCE\xB1", "\xC3\x85", "\xC3\xA0", "\xCE\xA9", "\xE4\xB8\xAD", "\xE5\xAD\x97",
      "\xC2\xA0", "\xC2\x85", "\xE2\x80\x83", "\xE3\x80\x80", "\xED\xA0\x80", "\xED\xB0\x80",
      "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "\x80", "\x85", "\xA0", "\xC3", "\xE4\xB8", "\xF0\x9F\x98",
      "\xC0\xA2", "\xC0\xA0", "\xE0\x81\xB8", "\xF8", "\xFF", "\xCF\x80\xCF\x80", "\xC3\xA9\xA9",
      "\xC2\xBF", "\xE1\x80\x80", "\xE1\xBF\xBF", "\xC4\x80"};
  static const char16_t* const regexes[] = {
      // Runs of tests that take every character from U+0080 up.
      u"\"[^\"]*\"", u"[A-Z][^.!?]*[.!?]", u"a[^x]{5,20}b", u"[^x]{17}", u"[^ab\n]{3,}c?", u"(?i)[^k]+k",
      u"([^ ]+) ([^ ]*)",
      // Scans whose tests take a few characters from U+0080 up.
      u"\\s{2,}", u"\\s+\\w", u"\\p{Greek}+", u"\\p{Lu}\\p{Ll}+", u"[\u00A0-\u00FF]+", u"\\p{Zs}\\S",
      u"[\u2000-\u200F\u3000]", u"[^\\x00-\\x7F]+", u"\\p{Han}{2}", u"[\\x{D800}-\\x{DFFF}]+", u"(?i)\u00C5\\w",
      // Only the first or the last character of a lead's block.
      u"[\u00BF\u1000\u1FFF]+", u"[\u0100\u1FFF]",
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 12; ++round) {
    TBytes bytes;
    const size_t length = 200 + rng() % 500;
    while (bytes.size() < length) {
      const uint32_t r = rng() % 16;
      if (r < 6) {
        const char* words[] = {"ab", "x", "Ab", "\"", ".", " ", "  ", "\n", "k", "Q!"};
        for (const char* w = words[rng() % 10]; *w; ++w) bytes.push_back(uint8_t(*w));
      } else if (r < 8) {
        // A long ASCII run, for whole sixteen-byte loads.
        for (int n = int(rng() % 30); n > 0; --n) bytes.push_back(uint8_t(rng() % 4 == 0 ? ' ' : 'a' + rng() % 26));
      } else {
        for (const char* b = kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]; *b; ++b)
          bytes.push_back(uint8_t(*b));
      }
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1252, encWin1253, enc8859_7, encKoi8r, encEbcdic037}) {
        const bool utf8 = encoding == encUtf8;
        if (!utf8 && rng() % 3 != 0) continue;
        for (const bool automaton : {false, true}) {
          TRegexOptions options(false, false, false);
          TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
          TPatternMatcher general(compiler.CompileWithOptions(regex, options));
          general.FastPaths = false;
          general.UseMatchDfa = false;
          fast.UseMatchDfa = automaton;
          if (automaton) fast.MatchDfaMinUnits = 0;
          CompareOnStores(fast, general, 2, bytes, utf8, rng, regex, false, false, compared, differences, !automaton,
                          encoding);
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 2000);
}

// Word boundaries, line anchors and literals read beside forms of two and
// three bytes in place (the boundary scan of chains that begin with one,
// the word tests of a chain's run, the automaton's tests between two
// characters below 256 and at its starts, a literal's characters before and
// after it) against the general path: generated text of words whose letters
// are ASCII, Latin-1 (one not a word character: U+00D7), Greek or CJK,
// capitals after forms and forms after capitals, line breaks of two and
// three bytes (U+0085, U+2028), surrogates written as forms of three bytes,
// four-byte forms and malformed pieces (stray continuation bytes, a lead
// alone, truncated forms, overlong forms of "A", a space and a line feed),
// over every store, with and without the automaton and the literal
// prefilter, in UTF-8 and in single-byte code pages.
TEST(StoreFastPaths, WordAndLineTestsBesideFormsAgreeWithTheGeneralPath) {
  static const char* const kPieces[] = {
      "\xC3\xA9", "\xC3\x89", "\xCE\xB1", "\xCE\xA9", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xC3\x97", "\xC3\xA7",
      "\xC2\xA0", "\xC2\x85", "\xE2\x80\xA8", "\xE3\x80\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80",
      "\x80", "\xA9", "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xC1\x81", "\xC0\xA0", "\xC0\x8A", "\xE0\x81\x81",
      "\xFF", "\xC3\xA9" "A", "A\xC3\xA9", "\xE4\xB8\xAD" "B", "\xCE\xB1x\xCE\xB2", "\xC3\xA9\xA9"};
  static const char16_t* const regexes[] = {
      // Chains that begin with a boundary.
      u"\\b[A-Z]\\w*\\b", u"\\b\\w+\\b", u"\\b[a-z]+\\b", u"\\b\\w+ing\\b", u"\\b[A-Z]{2,}\\b", u"\\B[a-z]\\w",
      u"\\b\\d+\\b", u"\\b[\u00E9a-z]+",
      // The automaton's word and line tests.
      u"(?:\\b\\w+\\b\\s+){3}", u"(?m)^.*$", u"(?m)^[^a-z\\n]+$", u"(?m)^[A-Z][a-z]+", u"(?m)[ \\t]+$",
      u"\\w+\\b\\W", u"\\b\\p{L}\\w*x\\b",
      // Literals found first, the characters before and after them read.
      u"a[^x]{5}b", u"[^ ]{2,6}ing", u"\\w{3}x", u"x[^\\n]{4}\\b",
      // The replacement character of a malformed piece, found among forms.
      u"\\x{FFFD}", u"[\\x{4E00}-\\x{4FFF}\\x{FFFD}]+", u"[^ -~]{2}",
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 8; ++round) {
    TBytes bytes;
    const size_t length = 200 + rng() % 600;
    while (bytes.size() < length) {
      const uint32_t r = rng() % 16;
      if (r < 7) {
        const char* words[] = {"ab", "x", "Ab", "AB", " ", "  ", "\n", "ing", "Q!", "1", "\r\n", "b", "\t"};
        for (const char* w = words[rng() % 13]; *w; ++w) bytes.push_back(uint8_t(*w));
      } else if (r < 9) {
        // A long ASCII run, for whole sixteen-byte loads.
        for (int n = int(rng() % 30); n > 0; --n) bytes.push_back(uint8_t(rng() % 4 == 0 ? ' ' : 'a' + rng() % 26));
      } else {
        for (const char* b = kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]; *b; ++b)
          bytes.push_back(uint8_t(*b));
      }
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1252, encWin1253, encKoi8r}) {
        const bool utf8 = encoding == encUtf8;
        if (!utf8 && rng() % 3 != 0) continue;
        // The backtracker's fast paths (steps and statuses compared), the
        // automaton, and the literal prefilter (the matches alone: it passes
        // over starts without counting them, so a step allowance would stop
        // the two at different places).
        for (const int mode : {0, 1, 2}) {
          TRegexOptions options(false, false, false);
          TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
          TPatternMatcher general(compiler.CompileWithOptions(regex, options));
          general.FastPaths = false;
          general.UseMatchDfa = false;
          general.UseLiteralPrefilter = false;
          fast.UseMatchDfa = mode == 1;
          fast.MatchDfaMinUnits = 0;
          fast.UseLiteralPrefilter = mode == 2;
          fast.LiteralPrefilterMinUnits = 0;
          if (mode == 2) fast.SearchStepBase = general.SearchStepBase = int64_t(1) << 40;
          CompareOnStores(fast, general, 0, bytes, utf8, rng, regex, false, false, compared, differences, mode == 0,
                          encoding);
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 1500);
}

// The automaton over bytes where a loop's run of letters ends (read byte by
// byte over a few bytes, by the vector scan beyond, depending on how long
// the runs have been of late) and where its tests read a character from
// U+0100 up beside a position (classes worked out for such characters):
// runs of 1 to 24 letters, long and short runs in turn, each ended by a
// blank, a line break, a Latin-1, Greek or CJK letter, U+00D7, U+2028, NEL
// or a malformed piece; word boundaries (also negated, and at the start of
// a find after a match, where the search's start is an edge), line
// anchors, lookarounds of one character and a possessive repetition's way
// out beside such characters. UTF-8 and Windows-1253 (Greek letters of one
// byte); small blocks cut the runs and the characters at block edges.
TEST(StoreFastPaths, AutomatonRunsAndTestsBesideWideCharactersAgreeWithTheGeneralPath) {
  static const char* const kEnds[] = {" ", "\n", "\t", "\xC3\xA9", "\xCE\xB1", "\xE4\xB8\xAD", "\xC3\x97",
                                      "\xE2\x80\xA8", "\xC2\x85", " \xCE\xA9", "\xC3", "\x80", "\r\n", ". "};
  static const char16_t* const regexes[] = {
      // Loops over a word's letters ended by a word boundary, a line end or
      // the letter looked for (an optional group at the end keeps them from
      // the chain runner).
      u"(?:\\b\\w+\\b\\s+){3}", u"(?m)^.*$", u"(?m)\\w+$", u"\\b\\w+\\b(?:x|;)?", u"[a-z]+\u00E9(?:x|;)?",
      u"[^ \\n]+\\s(?:x|;)?", u"(?m)[ \\t]+$",
      // Tests beside characters from U+0100 up.
      u"\\B\\w{2}(?:x|;)?", u"\\b[a-z]+\\b(?:x|;)?", u"(?m)^\\w+(?:x|;)?", u"(?m)\\w(?:x|;)?$",
      u"(?<=\\p{Greek})\\w+(?:x|;)?", u"\\w+(?=[\\x{4E2D}\\x{3B1}])(?:x|;)?", u"(?<![\\x{3B1}a])[a-z]+(?:x|;)?",
      u"[a-z]++\\b(?:x|;)?", u"\\w++(?:x|;)?", u"\\w+\\b\\W(?:x|;)?",
  };
  std::mt19937 rng(20261221);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  for (int round = 0; round < 4; ++round) {
    TBytes bytes;
    int length = 1;
    while (bytes.size() < 1500) {
      // Runs of every length up to 24, and stretches of long ones.
      length = rng() % 5 == 0 ? 12 + int(rng() % 13) : length % 24 + 1;
      for (int n = length; n > 0; --n) bytes.push_back(uint8_t(n % 7 == 3 ? 'A' + rng() % 26 : 'a' + rng() % 26));
      for (const char* b = kEnds[rng() % (sizeof(kEnds) / sizeof(kEnds[0]))]; *b; ++b) bytes.push_back(uint8_t(*b));
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1253}) {
        // (Every other round the search's start is an edge, as in flavors
        // whose word boundaries see nothing before it.)
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(regex, options));
        ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(regex);
        fast.Pattern->SearchStartIsEdge = general.Pattern->SearchStartIsEdge = round % 2 == 1;
        general.FastPaths = false;
        general.UseMatchDfa = false;
        general.UseLiteralPrefilter = false;
        fast.MatchDfaMinUnits = 0;
        fast.UseLiteralPrefilter = false;
        CompareOnStores(fast, general, 0, bytes, encoding == encUtf8, rng, regex, false, false, compared, differences,
                        false, encoding);
        if (TPatternMatcherProbe(fast).MatchDfaOn()) ++served;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Most regexes, over both encodings, on the automaton to the end.)
  EXPECT_GE(served, 80) << "of " << compared / 12;
}

// The automaton's loops over runs of characters from U+0100 up, which its
// byte scans pass over where the loop stays on them and stop at where it
// may leave: runs of Greek and CJK letters long enough for the scans' wide
// loads (and short ones, read byte by byte), inside words of ASCII letters
// and after them, ended or broken by characters from U+0100 up that end a
// line (U+2028, U+2029, NEL), end a word or are blanks (U+2014, U+3000,
// U+3001), by the letters looked for, by characters of four bytes, malformed
// pieces, an overlong space, a letter whose lead is E0 and characters of two
// bytes below 256; a single-byte code page beside.
// Loops with no test (a class and its complement), with a word boundary, a
// line end or a line start after them, with a lookaround of one character
// and of two, and a possessive repetition's way out.
TEST(StoreFastPaths, AutomatonLoopsOverWideCharactersAgreeWithTheGeneralPath) {
  static const char* const kWide[] = {"\xCE\xB1", "\xCE\xA9", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\xAD\x97",
                                      "\xC3\xA9", "\xD0\x96"};
  static const char* const kBreaks[] = {" ",    "\n",   "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\x94", "\xE3\x80\x80",
                                        "\xE3\x80\x81", "\xF0\x9F\x98\x80", "\xC3\x97", "\xC3", "\x80\x80",
                                        "\xE4\xB8", "\r\n", "\xC2\xA0", "\xEF\xBF\xBD", "\xC2\x85",
                                        "\xE0\x80\xA0", "\xE0\xA4\x96"};
  static const char16_t* const regexes[] = {
      // No test in the loop: it stays on a class from 256 up, or on all but
      // one character.
      u"[\\p{Greek}\\p{Han}a-z ]+\\x{3001}(?:x|;)?", u"[^\\n\\x{2014}]+\\x{2014}(?:x|;)?", u"\\p{Han}{2,}\\s(?:x|;)?",
      u"[^\\x{6587}\\n]*\\x{6587}(?:x|;)?",
      // A line end, a line start or a word boundary read in the loop.
      u"(?m)^.*$", u"(?m)\\w+$", u"(?m)[^\\x{3000}]+$", u"(?:\\b\\w+\\b\\s+){3}", u"\\w+\\b(?:x|;)?",
      u"(?m)\\p{L}+$", u"\\b\\p{Han}+\\b(?:x|;)?", u"(?m)[^a]+^a(?:x|;)?",
      // Lookarounds and a possessive repetition.
      u"\\w+(?=\\x{4E2D})(?:x|;)?", u"\\w+(?=[\\x{4E2D}\\x{3A9}]\\w)(?:x|;)?", u"(?<=\\p{Han})\\w+(?:x|;)?",
      u"\\w+(?!\\x{5B57})\\s(?:x|;)?", u"\\w++\\x{2014}(?:x|;)?", u"[\\w\\x{3001}]++\\b(?:x|;)?",
  };
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  for (int round = 0; round < 3; ++round) {
    TBytes bytes;
    while (bytes.size() < 2000) {
      // A run: ASCII letters, wide letters or both, 1 to 40 characters.
      const int n = rng() % 4 == 0 ? 12 + int(rng() % 29) : 1 + int(rng() % 8);
      const uint32_t kind = rng() % 3;
      for (int i = 0; i < n; ++i) {
        if (kind == 0 || (kind == 2 && rng() % 2 == 0))
          bytes.push_back(uint8_t('a' + rng() % 26));
        else
          for (const char* b = kWide[rng() % (sizeof(kWide) / sizeof(kWide[0]))]; *b; ++b) bytes.push_back(uint8_t(*b));
      }
      for (const char* b = kBreaks[rng() % (sizeof(kBreaks) / sizeof(kBreaks[0]))]; *b; ++b)
        bytes.push_back(uint8_t(*b));
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1253}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(regex, options));
        ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(regex);
        general.FastPaths = false;
        general.UseMatchDfa = false;
        general.UseLiteralPrefilter = false;
        fast.MatchDfaMinUnits = 0;
        fast.UseLiteralPrefilter = false;
        CompareOnStores(fast, general, 0, bytes, encoding == encUtf8, rng, regex, false, false, compared, differences,
                        false, encoding);
        if (TPatternMatcherProbe(fast).MatchDfaOn()) ++served;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Most regexes, over both encodings, on the automaton to the end.)
  EXPECT_GE(served, 60) << "of " << compared / 12;
}

// Characters from U+0100 up that the automaton's loops read as a unit below
// 256 where every instruction and every test around a position takes them
// alike (Greek and CJK letters as letters, the Kelvin sign and the long s
// under a caseless k or s), and those that have no such twin (a line
// separator under a line anchor, an ideographic space under \s, a Greek
// letter a class names, the euro sign of a single-byte code page), next to
// word boundaries, line anchors, one-character lookarounds and a possessive
// repetition's way out, before and after ASCII letters; UTF-8 and two
// single-byte code pages.
TEST(StoreFastPaths, WideCharactersReadAsTwinsAgreeWithTheGeneralPath) {
  static const char* const kPieces[] = {"a", "k", "s", "z", "K", "S", "1", "_", "\xCE\xB1", "\xCE\xB2", "\xE4\xB8\xAD",
                                        "\xE2\x84\xAA", "\xC5\xBF", "\xC3\xA9", "\x80", "\xE2\x80\xA8", "\xE3\x80\x80",
                                        " ", "\n", ".", "\xC2\xA0"};
  static const char16_t* const regexes[] = {
      u"(?:\\b\\w+\\b\\s+){3}", u"(?i)\\bk\\w*s\\b(?:x|;)?", u"\\b[^\\x{3B1}\\s]+\\b(?:x|;)?",
      u"\\b\\p{Greek}+\\b(?:x|;)?", u"(?m)\\w+$", u"(?m)^\\w+(?:x|;)?", u"\\w+(?=\\s)(?:x|;)?",
      u"(?<=\\w)\\s+\\B(?:x|;)?", u"[a-z\\x{4E2D}]++\\b(?:x|;)?", u"\\b\\w{2,6}?s\\b", u"\\S+\\b\\W(?:x|;)?",
      // (A class of ASCII units beside a word boundary: a Greek letter is a
      // word's letter, but not one the class takes.)
      u"\\b[0-9a-z]{2,}\\b(?:x|;)?", u"[0-9a-z]+\\b\\s(?:x|;)?",
  };
  std::mt19937 rng(20261219);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  for (int round = 0; round < 2; ++round) {
    TBytes bytes;
    while (bytes.size() < 2500) {
      // Words of 1 to 12 pieces, mostly letters.
      const int n = 1 + int(rng() % 12);
      for (int i = 0; i < n; ++i)
        for (const char* b = kPieces[rng() % 4 != 0 ? rng() % 14 : rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]; *b;
             ++b)
          bytes.push_back(uint8_t(*b));
      bytes.push_back(rng() % 9 == 0 ? uint8_t('\n') : uint8_t(' '));
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1252, encWin1253}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(regex, options));
        ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(regex);
        fast.Pattern->SearchStartIsEdge = general.Pattern->SearchStartIsEdge = round == 1;
        general.FastPaths = false;
        general.UseMatchDfa = false;
        general.UseLiteralPrefilter = false;
        fast.MatchDfaMinUnits = 0;
        fast.UseLiteralPrefilter = false;
        CompareOnStores(fast, general, 0, bytes, encoding == encUtf8, rng, regex, false, false, compared, differences,
                        false, encoding);
        if (TPatternMatcherProbe(fast).MatchDfaOn()) ++served;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Most regexes, over every encoding, on the automaton to the end.)
  EXPECT_GE(served, 50) << "of " << compared / 12;
}

// The automaton's chains of counted states (x.{0,40}?y and the like), whose
// runs pass over the units up to the first one that stops the chain: stops
// at every distance from a chain's start (before, at and after its last
// state), stops that are characters of two, three and four bytes (a
// surrogate pair over UTF-16) and caseless ones with forms outside ASCII
// (the Kelvin sign, the long s), chains over classes with letters from
// U+0100 up, chains whose later states read a test (a line end, a
// lookahead), chains that end in a match and chains that no unit from
// U+0100 up goes on in, malformed bytes and line breaks inside a chain; every store
// (small blocks cut chains at block edges), UTF-8 and a single-byte code
// page.
TEST(StoreFastPaths, AutomatonChainsOfCountedStatesAgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      u"\"[^\"]{0,80}?\"",          u"\"[^\"]{0,80}\"",       u"(?s)T.{0,60}?\\.",     u"(?i)g.{0,40}?e",
      u"G.{0,40}?e\\w*?n",          u"\\bw.{0,30}?s\\b",     u"a.{0,40}b",             u"(?s)x.{4,12}y",
      u"\\w{0,20}?k",               u".{5}z",                  u"(?i)a[^k]{0,30}?k",     u"(?i)s.{0,25}s",
      u"[^\\x{3B1}]{0,20}?\\x{3B1}", u".{0,10}?\U0001F600",   u"(?s).{2,30}?\\x{E9}",  u"x[\\x{E9}\\x{4E2D}a-z]{3,25}y",
      u"(?m)T.{6,9}$",                u"k.{0,8}?(?=s)",          u"\\d[^\\n]{3,50}?\\d", u"(?:ab.{0,12}?c){2}",
      // A chain whose last state is a match; one of units below 256 alone.
      u"(?:ab|x).{5}",                u"T[a-z ]{4,30}?z",
  };
  // What lies between the stops: ASCII letters, letters of two and three
  // bytes, and now and then a line break or a malformed piece.
  static const char* const kFill[] = {"a", "b", "q", "z", " ", "w", "G", "T", "x", "1", "\xC3\xA9", "\xCE\xB1",
                                      "\xE4\xB8\xAD", "\xC3\x80", "\n", "\xC3", "\x80"};
  // The stops the chains look for.
  static const char* const kStops[] = {"\"", ".", "e", "E", "s", "k", "K", "\xE2\x84\xAA", "\xC5\xBF", "\xCE\xB1",
                                       "\xF0\x9F\x98\x80", "\xC3\xA9", "y", "z", "c", "ab", "5", "n"};
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, chains = 0;
  for (int round = 0; round < 2; ++round) {
    TBytes bytes;
    while (bytes.size() < 3000) {
      // A piece of 0 to 90 characters, mostly short, then a stop.
      const int n = rng() % 3 == 0 ? int(rng() % 91) : int(rng() % 14);
      for (int i = 0; i < n; ++i) {
        const char* f = kFill[rng() % 10 < 8 ? rng() % 10 : rng() % (sizeof(kFill) / sizeof(kFill[0]))];
        for (; *f; ++f) bytes.push_back(uint8_t(*f));
      }
      for (const char* b = kStops[rng() % (sizeof(kStops) / sizeof(kStops[0]))]; *b; ++b)
        bytes.push_back(uint8_t(*b));
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1252}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(regex, options));
        ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(regex);
        general.FastPaths = false;
        general.UseMatchDfa = false;
        general.UseLiteralPrefilter = false;
        fast.MatchDfaMinUnits = 0;
        fast.UseLiteralPrefilter = false;
        // (A small table now and then: chains made again after a clear.)
        if (round == 1 && rng() % 3 == 0) fast.MatchDfaMemoryCap = 0;
        CompareOnStores(fast, general, 0, bytes, encoding == encUtf8, rng, regex, false, false, compared, differences,
                        false, encoding);
        if (TPatternMatcherProbe(fast).MatchDfaChainsMade() > 0) ++chains;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Most of the regexes make chains.)
  EXPECT_GE(chains, 40) << "of " << compared / 12;
}

// Repetitions of ASCII classes over bytes taken sixteen at a time up to the
// count they may take (the bytes beyond are read but not taken), and runs of
// a first step passed over where the step after it refuses the character
// that ends them, over long
// runs of letters and digits (1 to 70 bytes, so that a run ends before,
// at and after the repetition's maximum and a sixteen-byte load), with a
// few characters of two and three bytes, malformed bytes and line breaks
// between them; UTF-8 and Windows-1252, blocks of every size.
TEST(StoreFastPaths, AsciiRunsInPlaceAgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      u"[A-Za-z]{8,13}", u"[a-z]{4}",       u"\\w{5,7}\\d?",        u"[a-z]{17,20}", u"(\\w{3})(\\w{2,5})",
      u"\\d{1,3}[a-z]{4,6}", u"[^ ]{3,9} ",  u"[a-z ]{15,33}",       u"\\w{4,}x",    u"(?i)[a-k]{6,40}",
      u"\\b[a-z]{2,5}\\b", u"([0-9a-f]{4,8})-(\\w{16})",
      u"\\s+[A-Z]\\w+",  u"[a-z]+\\d",     u"\\d+[a-z]{2}",        u"[^ ]+ [A-Z]", u"[a-z]+-\\w",
      u"\\w+\\x{2003}",
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 6; ++round) {
    TBytes bytes;
    const size_t length = 300 + rng() % 600;
    while (bytes.size() < length) {
      const uint32_t r = rng() % 12;
      if (r < 8) {
        const int n = 1 + int(rng() % 70);
        const uint32_t kind = rng() % 4;
        for (int i = 0; i < n; ++i) {
          const uint32_t c = rng() % 36;
          bytes.push_back(kind == 0 ? uint8_t('0' + c % 10)
                          : kind == 1 ? uint8_t(c < 10 ? '0' + c : 'a' + c - 10)
                                      : uint8_t(rng() % 9 == 0 ? 'A' + c % 26 : 'a' + c % 26));
        }
      } else {
        static const char* const between[] = {" ", "  ", "-", "x", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\x80",
                                              "\xC3", "_", "\xE2\x80\x83", "\t"};
        for (const char* b = between[rng() % 12]; *b; ++b) bytes.push_back(uint8_t(*b));
      }
    }
    for (const char16_t* regex : regexes) {
      for (const bool utf8 : {true, false}) {
        CompareCompiledOnStores(compiler, regex, 2, bytes, utf8, rng, compared, differences);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// Chains whose first step is found by the chain's own scans over the
// characters in place (one step, or the first step with the character after
// it: runs of two and more, a capital before a run of small letters): runs
// of characters of one, two, three and four bytes (the last a surrogate pair
// over UTF-16), pairs of them that begin with either and that cross sixteen-
// byte loads and block ends, long stretches of ASCII with and without
// candidates, and, in one piece of three, malformed bytes (stray
// continuation bytes, a lead without its continuation, overlong and E0
// forms, an encoded surrogate); tails after greedy runs that give back
// stretches of bytes with forms before them; the search's allowance run
// out at several places. UTF-8 and the same bytes as Windows-1252, blocks
// of every size.
TEST(StoreFastPaths, ChainFirstStepScansAgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      u"[^\\x00-\\x7F]+", u"[^\\x00-\\x7F]{2,}", u"\\p{L}+",     u"\\p{Lu}\\p{Ll}+", u"[\\p{Greek}]+",
      u"[^ -~]{2,}",      u"\\w{3,}",           u"[a-z]{2,}x",  u"[A-Za-z]{8,13}",   u"[\u00E9\u4E2D]{2,}",
      u"\\d+",           u"(\\p{Ll})\\p{L}{1,4}", u"\u00E9[a-z]+",
      // A tail after a greedy run that gives back stretches of bytes, with
      // forms just before the tail (the stretch stops at them).
      u"\\w+ing\\b",       u"[a-z\u00F8]+ing",
      // One step that refuses every character from 128 up, its bytes looked
      // for past forms unread (overlong forms of its characters among the
      // malformed pieces), before a tail that often fails; one that takes
      // every character from 128 up and some below; steps of few characters.
      u"[A-Za-z]{1,3}[^a-z]", u"[^a-z ]{1,2}[a-z]", u"[0-9]{1,2} [A-Z][a-z]+ [0-9]{4}", u"[0-9]{1,2}/",
  };
  static const char* const clean[] = {
      "Plain words and more plain words without any candidate at all here ",
      "\xC3\xA9t\xC3\xA9 \xC3\x89" "cole caf\xC3\xA9 na\xC3\xAFve \xC3\xA9\xC3\xA9 ",
      "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xC3\xA9 \xC3\xA9\xE4\xB8\xAD x\xE2\x82\xAC\xE2\x82\xAC ",
      "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\x91\xCE\xB2 A\xCE\xB1 \xC3\x89te Ab ",
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 a\xF0\x9F\x98\x80 \xF0\x9F\x98\x80\xC3\xA9 ",
      "x\t\n\xC2\xA0\xC2\xA0y ab1 xyzx abcdefghijkl 0123456789 ",
      "walking contai\xC3\xB8ing \xC3\xA9ing singinging kingdom\xC3\xA9 ",
      "on 12 March 2024, 7 \xC3\x89t\xC3\xA9 1999 and 31 Mai 20\xC3\xA9 9/12/ 1/ ",
  };
  static const char* const malformed[] = {
      "\x80\x80", "\xC3 ", "\xC3\xA9\x80", "\xC1\xA1\xC1\xA1", "\xE0\x81\xA5\xC3\xA9",
      "\xED\xA0\x80\xC3\xA9", "\xE4\xB8", "\xF0\x9F\x98",
      "\xC0\xB1\xC0\xB2 May 2000 \xE0\x80\xB3/",
  };
  std::mt19937 rng(20261219);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 9; ++round) {
    TBytes bytes;
    const size_t length = 400 + rng() % 500;
    while (bytes.size() < length) {
      const char* piece = round % 3 == 2 && rng() % 5 == 0 ? malformed[rng() % std::size(malformed)]
                                                           : clean[rng() % std::size(clean)];
      // (Long stretches of the first piece alone: no candidate for a while.)
      const int times = piece == clean[0] ? 1 + int(rng() % 4) : 1;
      for (int t = 0; t < times; ++t)
        for (const char* b = piece; *b; ++b) bytes.push_back(uint8_t(*b));
    }
    for (const char16_t* regex : regexes) {
      for (const bool utf8 : {true, false}) {
        // The default allowance, and ones that searches run out of.
        for (const int64_t allowance : {kSearchStepBase, int64_t(0), int64_t(7), int64_t(60)}) {
          if (allowance != kSearchStepBase && (round % 3 != 0 || !utf8)) continue;
          CompareCompiledOnStores(compiler, regex, 1, bytes, utf8, rng, compared, differences, allowance);
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The pair loop over UTF-8 passes over long stretches of forms with no
// pair among them 32 bytes at a time: one thing placed at every offset of
// such a stretch (a pair, a form cut by the stretch's end, a malformed
// byte, bytes below 128 alone) must be found, or given back to the scan,
// where the general path finds it.
TEST(StoreFastPaths, ChainPairStretchesOverUtf8AgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      u"[^\\x00-\\x7F]{2,}", u"[^ -~]{2,}", u"[0-9]{2,}", u"[^\\x00-\\x7F][0-9]", u"[\\x{80}-\\x{7FF}]{2,}",
      u"[^\\x00-\\x7F]\\s",
  };
  // Forms each between bytes below 128 that none of the steps takes: no
  // pair of them for as long as it lasts.
  static const char* const filler = "\xC3\xA9t\xC3\xA9 caf\xC3\xA9 \xCE\xB1" "b \xE4\xB8\xADx ";
  static const char* const placed[] = {
      "\xC3\xA9\xC3\xA8",      // a pair of forms of two bytes
      "\xE4\xB8\xAD\xC3\xA9",  // a form of three bytes, then one of two
      "\xC3\xA9\xE4\xB8\xAD",  // and the other way
      "12", "\xC3\xA9" "9",  "\t\n",  "\xC2\xA0\n",
      "\x80\x80", "\xC3 ", "\xC1\xA1\xC1\xA1", "\xE0\x81\xA5\xC3\xA9", "\xED\xA0\x80\xC3\xA9", "\xE4\xB8 ",
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80",
      // Bytes below 128 alone for longer than the stretches, and a pair
      // among them after 32 of them.
      "plain words without a single form in them for a while, and more of them ",
      "plain words without a single form in them for a while\t\nand then more of them ",
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  const std::string fill = std::string(filler) + filler + filler + filler;
  for (const char* thing : placed) {
    // The thing at every offset from the first pair loop's stretch on (the
    // bytes before it from the filler: forms cut at each end of a stretch).
    for (size_t at = 0; at < 72; at += 1 + at / 8) {
      TBytes bytes;
      const std::string text = fill.substr(0, at) + thing + fill + thing + fill.substr(at);
      for (const char c : text) bytes.push_back(uint8_t(c));
      for (const char16_t* regex : regexes) {
        CompareCompiledOnStores(compiler, regex, 1, bytes, true, rng, compared, differences);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// Chains over UTF-16 whose first step's start is read in place before the
// first-token scan: a step and the unit after it (runs of two and more, a
// letter before a digit), found among the first units after the last match
// or after a unit the pair refuses; and one step read sixteen units at a
// time, over stretches of 15 to 40 units without a candidate, units from
// U+0080 up (the edges 0x80, 0xFF, 0x100 and units from U+8000 up) that the
// step takes or refuses, and candidates at either half of sixteen units.
TEST(StoreFastPaths, ChainStartsReadInPlaceOverUtf16AgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      u"[^a-zA-Z ]+", u"[^a-z]+",     u"[^,;\\s]+", u"\\S+",        u"[A-Za-z]{3,}", u"\\w{3,}",
      u"\\d{2,}",     u"[a-z]\\d",    u"[^a-z]{2}",   u"(?i)k\\w{2,}", u"[\\x{8000}-\\x{FFFF}]+",
      u"[^\\x00-\\x7F]{2,}",
  };
  static const char* const pieces[] = {
      "plain words without any candidate for many units here ", "abc ", "ab1 a1b2c3 ", "x, y; z\t",
      "99 1 22 333 ", "\xC2\x80\xC3\xBF\xC4\x80 ", "\xE8\x80\x80\xEF\xBC\xA1\xEF\xBF\xBD k\xE2\x84\xAA" "ab ",
      "ab\xEF\xBC\xA1" "cd\xE8\x80\x80 ", "KKK \xC3\xA9t\xC3\xA9 ", "\n",
  };
  std::mt19937 rng(20261220);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 6; ++round) {
    TBytes bytes;
    const size_t length = 200 + rng() % 400;
    while (bytes.size() < length) {
      const char* piece = pieces[rng() % std::size(pieces)];
      // (Stretches of letters and spaces alone, ended anywhere.)
      const size_t n = piece == pieces[0] ? 15 + rng() % 26 : std::strlen(piece);
      for (size_t k = 0; k < n; ++k) bytes.push_back(uint8_t(piece[k % std::strlen(piece)]));
    }
    for (const char16_t* regex : regexes) {
      CompareCompiledOnStores(compiler, regex, 1, bytes, true, rng, compared, differences);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// ---- Edits between the finds of one search --------------------------------

// The finds of one search over `subject`, the subject edited after each match
// (its bytes overwritten in place where the store can, bytes inserted after it, bytes deleted
// after it, or nothing) and the search going on with ShiftAndFindNext, as the
// test highlighter does when the text changes under a pass. The fast path
// may keep the bytes it read between finds only while they are still the
// subject's.
std::string TraceWithEdits(TPatternMatcher& m, TKVEditorData& subject, uint32_t seed, bool overwrites) {
  std::mt19937 rng(seed);
  std::string out;
  bool ok = m.FindInData(&subject);
  for (int n = 0; ok && n < 60; ++n) {
    PosKVEdit a = m.MatchStart, b = m.MatchEnd;
    out += "(" + std::to_string(a.Offset) + "," + std::to_string(b.Offset) + ")";
    int32_t editAt = b.Offset, delta = 0;
    const int32_t before = subject.Size;
    switch (rng() % 4) {
      case 0:
        if (b.Offset > a.Offset) {
          const TBytes same(size_t(b.Offset - a.Offset), uint8_t('x' + rng() % 3));
          editAt = a.Offset;
          if (overwrites) {
            subject.ReplaceBytesAt(a, b.Offset, same, 0, int32_t(same.size()));
          } else {
            subject.DeleteAt(a, b.Offset);
            subject.InsertBytesAt(a, same, 0, int32_t(same.size()));
          }
        }
        break;
      case 1: {
        static const TBytes pieces[] = {{'a', 'b'}, {' ', 0xC3, 0xA9, 'k'}, {'1'}, {'\n', 'A', 'a'}};
        const TBytes& piece = pieces[rng() % 4];
        subject.InsertBytesAt(b, piece, 0, int32_t(piece.size()));
        break;
      }
      case 2:
        if (b.Offset < subject.Size) subject.DeleteAt(b, std::min(subject.Size, b.Offset + 1 + int32_t(rng() % 3)));
        break;
      default:
        break;
    }
    delta = subject.Size - before;
    ok = m.ShiftAndFindNext(editAt, delta);
  }
  return out + " status " + std::to_string(int(m.Status.load()));
}

TEST(StoreFastPaths, EditsBetweenFindsAreReadAsTheGeneralPathReadsThem) {
  static const char16_t* const regexes[] = {u"\\w+", u"\\b\\w+\\b", u"a\\w*", u"[a-z]{2,4}", u"x|k\\s",
                                            u"(?i)ab", u"\\S+\\s", u"[^\\n]+"};
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 96; ++i) {
    const std::u16string regex = regexes[size_t(i) % (sizeof(regexes) / sizeof(regexes[0]))];
    const bool utf8 = i % 2 == 0;
    const EncodingId encoding = utf8 ? encUtf8 : encWin1252;
    const TBytes bytes = SubjectBytes(rng, utf8, int(200 + rng() % 400));
    const uint32_t editSeed = uint32_t(rng());
    // The same store twice, of blocks cut the same way.
    const uint32_t cutSeed = uint32_t(rng());
    for (int kind = 0; kind < 3; ++kind) {
      auto store = [&]() -> std::unique_ptr<TKVEditorData> {
        std::mt19937 cut(cutSeed);
        if (kind == 0) return SmallBlocks(bytes, encoding, cut);
        if (kind == 1) return LazyFile(bytes, encoding);
        return TKVEditorDataBigBuffer::Create(bytes, encoding);
      };
      std::unique_ptr<TKVEditorData> fastStore = store(), generalStore = store();
      const TRegexOptions options(false, false, false);
      TPatternMatcher fast(compiler.CompileWithOptions(regex, options)), general(compiler.CompileWithOptions(regex, options));
      general.FastPaths = false;
      // (The contiguous store replaces by a deletion and an insertion.)
      const bool overwrites = kind != 2;
      const std::string want = TraceWithEdits(general, *generalStore, editSeed, overwrites);
      const std::string got = TraceWithEdits(fast, *fastStore, editSeed, overwrites);
      ++compared;
      if (got != want && ++differences <= 10) {
        ADD_FAILURE() << "store " << kind << (utf8 ? " UTF-8" : " single-byte") << ": regex \"" << testing::U8(regex)
                      << "\": fast " << got << ", general " << want;
      }
      EXPECT_EQ(fastStore->GetAllText(), generalStore->GetAllText());
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// ---- The stream window store ----------------------------------------------

// A stream window store whose windows hold only Small bytes of the 1 MiB it
// loads, placed by the store's own rules: the matcher's spans end, and the
// window moves under them, inside short subjects.
class TSmallWindowStream : public TKVEditorDataStreamReader {
 public:
  TSmallWindowStream(const TBytes& Bytes, EncodingId Encoding, int32_t Small)
      : TKVEditorDataStreamReader(testing_support::StreamOf(Bytes).release(), true, 0, int32_t(Bytes.size()),
                                  Encoding),
        Small(Small) {}
  void LoadWindow(int32_t Offset) override {
    TKVEditorDataStreamReader::LoadWindow(Offset);
    WindowLength = std::min(WindowLength, Small);
  }
  int32_t Small;
};

TEST(StoreFastPaths, AgreeWithTheGeneralPathOnAStreamWindowStore) {
  const uint32_t seed = 20261216;
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x85ebca6bu);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 250; ++i) {
    int groups = 0;
    std::u16string regex = gen.Next(groups);
    if (i % 4 == 0) {
      regex = ExtraRegex(rng);
      groups = 1;
    }
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0;
    TRegexOptions options(false, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> fastPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> generalPattern = compiler.CompileWithOptions(regex, options);
    if (!fastPattern || !generalPattern) continue;
    TPatternMatcher fast(std::move(fastPattern)), general(std::move(generalPattern));
    general.FastPaths = false;
    if (i % 3 == 0) fast.SearchStepBase = general.SearchStepBase = int64_t(rng() % 60);

    const bool utf8 = i % 2 == 0;
    const EncodingId encoding = utf8 ? encUtf8 : encWin1252;
    const TBytes bytes = SubjectBytes(rng, utf8, int(rng() % 200));
    // The general path reads a store of its own, so that the fast path meets
    // the window wherever its own reading left it.
    TSmallWindowStream fastStore(bytes, encoding, int32_t(20 + rng() % 40));
    TSmallWindowStream generalStore(bytes, encoding, fastStore.Small);
    for (int s = 0; s < 3; ++s) {
      int32_t from = 0, to = fastStore.Size;
      if (s > 0 && fastStore.Size > 0) {
        PosKVEdit a, b;
        a.Offset = int32_t(rng() % uint32_t(fastStore.Size + 1));
        b.Offset = a.Offset + int32_t(rng() % uint32_t(fastStore.Size - a.Offset + 1));
        fastStore.AlignPos(a, true);
        fastStore.AlignPos(b, true);
        from = a.Offset;
        to = std::max(a.Offset, b.Offset);
      }
      const std::string want = Trace(general, generalStore, groups, from, to, s == 2);
      const std::string got = Trace(fast, fastStore, groups, from, to, s == 2);
      ++compared;
      if (got != want && ++differences <= 20) {
        ADD_FAILURE() << "stream window of " << fastStore.Small << (utf8 ? ", UTF-8" : ", single-byte")
                      << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless << ", multi-line "
                      << multiLine << ") from " << from << " to " << to << (s == 2 ? " (limited)" : "")
                      << ": fast " << got << ", general " << want;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 600);
}

// Patterns that begin with a word boundary the backtracker runs (a
// lookaround after it, or a token that may give characters back), and
// lookarounds of a few characters before or after a run: over bytes the
// boundary scan reads the characters in place (a byte of its own, or a whole
// form of two or three bytes) up to the span's end, and the lookarounds read
// the characters around the position. Over words with letters outside ASCII
// (word characters of two and three bytes), malformed pieces and blocks of
// every size, some searches with an allowance that runs out among the
// lookarounds' steps, the find-next sequences must be the general path's.
TEST(StoreFastPaths, BoundariesAndLookaroundsOverBytesAgreeWithTheGeneralPath) {
  static const char* const kPieces[] = {"the ", "The ", "th\xC3\xA9 ", "ing ", "sing", "th\xC3\xA9", "\xC3\xA9t\xC3\xA9 ",
                                        "\xCE\xB1\xCE\xB2", "\xE4\xB8\xAD\xE6\x96\x87", "\xC3\x97", "\xC2\xA0",
                                        "\xE2\x80\xA8", "\x80", "\xC3", "\xE4\xB8", "\xC1\x81", "\xE0\x81\x81",
                                        "\xF0\x9F\x98\x80", "a,", "_1 ", "  ", "\n", "abc", "ab\xC3\xA9"};
  static const char16_t* const regexes[] = {
      u"\\b(?!the\\b)\\w{3}\\b", u"\\b\\w+(?=ing\\b)", u"\\b(?!the\\b)\\w+", u"\\b(?!a)\\w+\\b",
      u"\\b(?=\\w*\u00E9)\\w+", u"\\B(?!b)\\w", u"\\b(?<!\\d)\\p{L}{2}", u"\\b\\w+?(?=\\W)",
      u"(?<=the )\\w+", u"(?<!\\w)[A-Z\u00C9]\\w+", u"\\w+(?=,)", u"(?<=\\d)\\s+\\w+", u"(?<=\u00E9)t\\w*",
      u"\\w+(?<!ing)\\b", u"(?<=\u4E2D)\\w", u"\\b(?i)(?!th)\\w{2}",
      // Texts read backwards before another test of the same lookbehind.
      u"(?<=\\w the )\\w+", u"(?<=[^ ]ing )\\w", u"(?<![a-z]ab)c", u"(?i)(?<=\\bthe )\\w",
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 6; ++round) {
    TBytes bytes;
    const size_t length = 150 + rng() % 500;
    while (bytes.size() < length) {
      if (rng() % 3 == 0) {
        for (int n = int(rng() % 12); n > 0; --n) bytes.push_back(uint8_t(rng() % 5 == 0 ? ' ' : 'a' + rng() % 26));
      } else {
        for (const char* b = kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]; *b; ++b)
          bytes.push_back(uint8_t(*b));
      }
    }
    for (const char16_t* regex : regexes) {
      for (const EncodingId encoding : {encUtf8, encWin1252}) {
        const bool utf8 = encoding == encUtf8;
        // The backtracker alone (half of its searches may take only a few
        // hundred steps; the allowance grows by kSearchStepsPerChar a
        // character), and with the match automaton (the matches alone: it
        // counts steps of its own).
        for (const bool automaton : {false, true}) {
          TRegexOptions options(false, false, false);
          TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
          TPatternMatcher general(compiler.CompileWithOptions(regex, options));
          ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(regex);
          general.FastPaths = false;
          general.UseMatchDfa = false;
          fast.UseMatchDfa = automaton;
          fast.MatchDfaMinUnits = 0;
          fast.UseStartDfa = general.UseStartDfa = false;
          if (!automaton && rng() % 2 == 0)
            fast.SearchStepBase = general.SearchStepBase =
                int64_t(rng() % 300) - kSearchStepsPerChar * int64_t(bytes.size());
          CompareOnStores(fast, general, 0, bytes, utf8, rng, regex, false, false, compared, differences, !automaton,
                          encoding);
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 1000);
}

// A greedy run of single characters that gives them back one at a time to a
// token that refuses them at once: a lookahead its body's first character
// decides, or a character, class or text without an alternative. The
// backtracker passes over such places without resuming the run at each;
// the cases put those places at the run's minimum (where the entry is used
// up and the one below it, an alternative or a group's, takes over), at the
// subject's end, at forms of two and three bytes (read in place for a
// character, through the general path for a lookahead), at block edges and
// under allowances that run out among them, in the main chain, inside a
// repeated group and inside a lookahead's body, over UTF-8, Windows-1252 and
// UTF-16. Steps, status and last attempt must be the general path's.
TEST(StoreFastPaths, GreedyRunsGivingBackToARefusingTokenAgreeWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    int Groups = 0;
  };
  static const std::u16string kLong = std::u16string(150, u'a') + u"ing" + std::u16string(200, u'b') + u" ";
  static const TCase cases[] = {
      {u"\\b\\w+(?=ing\\b)", u"walking sing ing inging \u00E9ting t\u00E9ing \u4E2Ding kingdom ringing, "},
      {u"\\w+(?=ed\\b)", u"edited bed ed \u00E9ed seeded feed1 ed\u00E9 "},
      {u"\\d+(?=%)", u"12% 3 % 100%% 7x% 45\u00E9% 99"},
      {u"\\w{3,}(?=s\\b)", u"bus buses as s class \u00E9ss abcs "},
      {u"[a-z]*(?=x)", u"abcx ax x xx \u00E9x abc "},
      {u"(?:the|a)\\s+\\w+(?=\\.)", u"the cat. a dog a  bird. the \u00E9t\u00E9. the end"},
      {u"(?:\\w+(?=ing)\\w)+", u"singing kinging ing \u00E9ing "},
      {u"(?=\\w+ing)\\w", u"sing ringing \u00E9ing kin "},
      {u"x?\\w+ing", u"walking xing \u00E9ing \u4E2Ding ingx "},
      {u"x?[^ ]+\u00E9", u"ab\u00E9 \u00E9\u00E9 x\u00E9a \u20AC\u00E9 "},
      {u"x?\\w+\u20AC", u"a\u20AC \u20AC\u20AC b\u20ACb \u00E9\u20AC "},
      {u"(?i)x?\\w+K", u"walk \u212Ak kK \u00E9k "},
      {u"x?[^\\n]*\\n", u"line one\nline two\r\n\u00E9\n"},
      {u"(a|b)\\w*(?=c)", u"abc bac ab bcc \u00E9c ", 1},
      {u"(\\w+)(?=ing)", u"singing ing k\u00E9ing ", 1},
      {u"\\w+(?!ing)", u"sing walk ing "},
      {u"x?\\w+ing", kLong.c_str()},
      {u"\\b\\w+(?=ing\\b)", kLong.c_str()},
  };
  std::mt19937 rng(20261219);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  int64_t passed = 0;
  for (const TCase& c : cases) {
    std::u16string text;
    while (text.size() < 600) text += c.Piece;
    text += u"walkin";  // a subject that ends inside a run
    for (const bool utf8 : {true, false}) {
      TBytes bytes;
      for (char16_t u : text) {
        if (utf8)
          AppendUtf8(bytes, u);
        else
          bytes.push_back(u < 256 ? uint8_t(u) : u == 0x20AC ? uint8_t(0x80) : uint8_t('?'));
      }
      // The backtracker alone (no automaton, no program), at the default
      // allowance and allowances that run out early; round -2 tries every
      // start, so that one run's steps meet the allowance among the places
      // passed over.
      for (int64_t allowance : {kSearchStepBase, int64_t(0), int64_t(13), int64_t(300), int64_t(-2)}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
        ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(c.Regex);
        general.FastPaths = false;
        for (TPatternMatcher* m : {&fast, &general}) {
          m->UseMatchDfa = m->UseProgramRunner = m->UseStartDfa = false;
          if (allowance == -2) m->SkipDeadStarts = m->UseBoundedMatch = false;
          m->SearchStepBase = allowance == -2 ? 0 : allowance;
        }
        CompareOnStores(fast, general, c.Groups, bytes, utf8, rng, c.Regex, false, false, compared, differences);
        passed += TPatternMatcherProbe(fast).GivenBackAtOnce();
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(passed, 10000);
}

// Runs of one repeated character token over bytes, where the bytes that
// are characters of their own are taken by a table made once per token for
// the subject's encoding: one matcher with a fixed pattern searches the same
// bytes as UTF-8, Windows-1252, Windows-1253 (where 0xE9 is a Greek iota, not
// an e with an acute) and UTF-8 again, so that a table kept for the wrong
// encoding shows; runs meet multi-byte forms, malformed bytes, block edges
// and counted maximums.
TEST(StoreFastPaths, RunsOfOneCharacterOverBytesAgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      // (Most with a capture, which keeps them off the chain runner.)
      u"([a-z\u00E9]+)",   u"(\\w+)",         u"[^ ]+\\.",         u"(?i)(k+)",     u"(\\d{2,5})",
      u"x?\\w+ing",        u"(\\p{L}{3,})",   u"([\u00E9\u03B9]+)", u"(\\W+)",       u".+x",
      u"(?i)([A-Z]{4,9})", u"(a*)b",          u"(\\w{2})\\b",      u"([^\\s\u00E9]+)", u"\\b\\w+(?=ed\\b)",
      u"\\w+",             u"[a-z\u00E9]+",
  };
  // Words of 1 to 60 characters from an alphabet of ASCII letters and
  // digits, e with an acute, iota, a Kelvin sign, a character of three bytes
  // and one outside the Basic Multilingual Plane, between spaces, dots and
  // line breaks; in UTF-8 now and then a stray continuation byte or a lead
  // without its continuation.
  static const char32_t letters[] = {U'a', U'b', U'e', U'i', U'k', U'K', U'n', U'g', U'd', U'x', U'1', U'7', U'_',
                                     0xE9, 0x3B9, 0x212A, 0x4E2D, 0x1F600};
  static const char32_t gaps[] = {U' ', U' ', U'.', U'\n', U' ', U','};
  std::mt19937 rng(20261217);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const char16_t* regex : regexes) {
    TBytes utf8, single;
    while (utf8.size() < 700) {
      const int length = 1 + int(rng() % (rng() % 4 == 0 ? 60 : 8));
      for (int i = 0; i < length; ++i) {
        const char32_t c = letters[rng() % (sizeof(letters) / sizeof(letters[0]))];
        AppendUtf8(utf8, c);
        single.push_back(c < 256 ? uint8_t(c) : c == 0x3B9 ? uint8_t(0xE9) : uint8_t(0x80 + rng() % 16));
        if (rng() % 50 == 0) utf8.push_back(rng() % 2 ? uint8_t(0x80) : uint8_t(0xC3));
      }
      const char32_t gap = gaps[rng() % (sizeof(gaps) / sizeof(gaps[0]))];
      AppendUtf8(utf8, gap);
      single.push_back(uint8_t(gap));
    }
    TRegexOptions options(false, false, false);
    TPatternMatcher fast(compiler.CompileWithOptions(regex, options));
    ASSERT_TRUE(fast.Pattern) << testing::U8(regex);
    fast.FixedPattern = true;
    fast.UseMatchDfa = fast.UseProgramRunner = fast.UseStartDfa = false;
    for (int round = 0; round < 4; ++round) {
      const bool isUtf8 = round == 0 || round == 3;
      const EncodingId singleByte = round == 2 ? encWin1253 : encWin1252;
      TPatternMatcher general(compiler.CompileWithOptions(regex, options));
      general.FastPaths = false;
      general.UseMatchDfa = general.UseProgramRunner = general.UseStartDfa = false;
      CompareOnStores(fast, general, 1, isUtf8 ? utf8 : single, isUtf8, rng, regex, false, false, compared,
                      differences, true, singleByte);
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// Lookaheads whose whole body is characters, classes, texts and word
// boundaries, each once, decided in place, positive and negative: where the
// body holds, fails at its first token, part way or at a word boundary at
// the subject's end, with the steps the general path counts (allowances that
// run out among them), over every store. Bodies with an alternative, a
// capture or a repetition go the general way and are here beside them.
TEST(StoreFastPaths, LookaheadsOfPlainBodiesAgreeWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    int Groups = 0;
  };
  static const TCase cases[] = {
      {u"\\b\\w+(?=ing\\b)", u"walking sing ing inging \u00E9ting t\u00E9ing kingdom ringing, in"},
      {u"\\b(?!the\\b)\\w{3}\\b", u"the cat then a the\u00E9 THE tea the"},
      {u"\\w(?=ab)", u"xab ab xa \u00E9ab kaab x"},
      {u"a(?!b\\B)", u"ab abc a \u00E9ab abb a"},
      {u"(?i)\\w+(?=ING)", u"SING ring \u00C9ING kinG k\u212Aing"},
      {u"(?=\u00E9\\w)\\w+", u"\u00E9t\u00E9 \u00E9 e\u00E9a \u00E9\u00E9"},
      {u"x(?=y\\b)", u"xy xyz x xy"},
      {u"\\d+(?=[%\u20AC]\\b)", u"12% 3\u20AC 4%a 5 %"},
      {u"(?:(?=a)\\w)+", u"aaab ab ba a\u00E9 aa"},
      {u"\\w+(?=ab|ba)", u"xxab yba ab \u00E9ba"},
      {u"\\w+(?=(a)b)", u"cab dab eb \u00E9ab", 1},
      {u"\\w+(?=a{2}b)", u"caab cab aab \u00E9aab"},
      {u"\\w+(?=a+b)", u"caab cab aaab \u00E9aab"},
      {u"(\\w)(?!\\1)\\w", u"aab abb aa \u00E9\u00E9 ab", 1},
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const TCase& c : cases) {
    std::u16string text;
    while (text.size() < 300) text += c.Piece;
    for (const bool utf8 : {true, false}) {
      TBytes bytes;
      for (char16_t u : text) {
        if (utf8)
          AppendUtf8(bytes, u);
        else
          bytes.push_back(u < 256 ? uint8_t(u) : u == 0x20AC ? uint8_t(0x80) : uint8_t('?'));
      }
      // The backtracker alone, at the default allowance and allowances that
      // run out early; -2 tries every start.
      for (int64_t allowance : {kSearchStepBase, int64_t(0), int64_t(7), int64_t(50), int64_t(-2)}) {
        TRegexOptions options(false, false, false);
        TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
        TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
        ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(c.Regex);
        general.FastPaths = false;
        for (TPatternMatcher* m : {&fast, &general}) {
          m->UseMatchDfa = m->UseProgramRunner = m->UseStartDfa = false;
          if (allowance == -2) m->SkipDeadStarts = m->UseBoundedMatch = false;
          m->SearchStepBase = allowance == -2 ? 0 : allowance;
        }
        CompareOnStores(fast, general, c.Groups, bytes, utf8, rng, c.Regex, false, false, compared, differences);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The automaton's starts over UTF-8 where the characters around a start are
// forms of two or three bytes: starts inside words of Latin-1 letters (ruled
// out by the word tests at a start, as between bytes of their own), and
// pairs of a first character and a form after it whose lead begins letters
// that no match takes second (a blank before "\u00E9" where a line end must
// follow) beside forms that one does (NEL, U+2028, U+FFFD itself, and a
// lead without its continuation, which reads as U+FFFD). Words of those
// letters at every place in a word, beside Greek and CJK letters, U+00D7
// and U+00A0 (no word characters), overlong forms of letters, blanks and
// line feeds, stray continuation bytes and truncated forms; the starts found
// from the first start on and after a sample (MatchDfaPairAfterStarts), the
// stores cut into small blocks among them.
TEST(StoreFastPaths, AutomatonStartsBesideFormsAgreeWithTheGeneralPath) {
  static const char* const kLetters[] = {
      "a", "b", "Q", "z", "1", "_", "\xC3\xA9", "\xC3\x89", "\xC3\xA7", "\xC3\xBF", "\xC3\x80", "\xC2\xAA",
      "\xCE\xB1", "\xE4\xB8\xAD", "\xC1\xA1", "\xE0\x81\x81",
  };
  static const char* const kBetween[] = {
      " ", "  ", "\n", " \t", ", ", "\xC3\x97", "\xC2\xA0", " \xC3\xA9", " \xC2\x85", " \xE2\x80\xA8", "\t\xC3\x89",
      " \xEF\xBF\xBD", " \xC3", "\xC3 ", " \xC3\xA9\xA9", "\xC0\xA0", " \xC0\x8A", "\x80", " \xE4\xB8", " \xCE\xB1",
      ".\n", " \xE2\x80\x94 ", "z\xC3 ", "a\xC3.",
  };
  static const char16_t* const regexes[] = {
      // Starts at a word boundary, ruled out inside words.
      u"(?:\\b\\w+\\b\\s+){3}", u"(?:\\b\\w+\\b\\W+){2}\\w", u"\\b\\w+\\s+\\w", u"(?:\\b[a-z\u00E9]+\\b[ ,]+){2}",
      u"\\B\\w\\w\\s", u"(?:\\b\\w\\w?\\b\\s){2}",
      // Pairs whose second character is read with a test between the two.
      u"(?m)[ \\t]+$", u"(?m)\\s+$", u"(?m)[,.] ?$", u"(?m) \\x{FFFD}?$", u"z\\b\\W", u" \\x{FFFD}",
      u"(?m)[ \\t]\\W?$", u"\\s\\b\u00E9", u"(?m) \\B.?$",
      // A test between the two that holds before U+FFFD: a lead alone after
      // the first character may begin a match.
      u"[az]\\b[.\\x{FFFD}](?:x|;)?", u"[az](?![^.\\x{FFFD}])",
  };
  std::mt19937 rng(20261218);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, served = 0;
  for (int round = 0; round < 6; ++round) {
    TBytes bytes;
    const size_t length = 300 + rng() % 500;
    while (bytes.size() < length) {
      for (int n = 1 + int(rng() % 6); n > 0; --n)
        for (const char* b = kLetters[rng() % std::size(kLetters)]; *b; ++b) bytes.push_back(uint8_t(*b));
      for (const char* b = kBetween[rng() % std::size(kBetween)]; *b; ++b) bytes.push_back(uint8_t(*b));
    }
    for (const char16_t* regex : regexes) {
      for (const bool utf8 : {true, false}) {
        if (!utf8 && round % 3 != 0) continue;
        served += CompareAutomatonOnStores(compiler, regex, {0, 4}, bytes, utf8, rng, compared, differences);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(served, 100);
}

// A chain whose first step needs two characters or more passes over the
// starts whose first run falls short in the scan itself: runs of every
// length around the step's minimum, ended by a byte the step refuses, by a
// form of two or three bytes it refuses, by the subject's or the search's
// end and by malformed bytes (a stray continuation byte, a lead without its
// continuation, an overlong "a" that decodes as a letter, an E0 form), with
// forms the step takes and malformed pieces inside the runs, over blocks of every size (runs
// across block ends) and with allowances the searches run out of. Steps of
// one character and of a class, first steps inside captures and groups,
// chains that go on after the first step, and caseless ones.
TEST(StoreFastPaths, ShortFirstRunsPassedInTheScanAgreeWithTheGeneralPath) {
  static const char16_t* const regexes[] = {
      u"[A-Za-z]{8,13}", u"[a-z]{3,}",       u"\\w{5,}",          u"\\p{L}{4,6}",     u"[^ ]{3,}",
      u"[a-z]{2,4}\\d",  u"\\w{3,}ing",      u"([a-z]{3,})-(\\w+)", u"(?:[a-z]{4,})+x", u"(?i)[A-Z]{4,}",
      u"a{2,}",          u"[\u00E9a-z]{3,5}", u"[^\\x00-\\x7F]{2,}", u"\\d{3,}[a-z]?",
  };
  static const char* const ends[] = {
      " ", "-", "1", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xE2\x80\x83", "\x80", "\xC3", "\xC1\xA1", "\xE0\x81\xA5",
      "\xF0\x9F\x98\x80", "ing ",
  };
  std::mt19937 rng(20261220);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int round = 0; round < 8; ++round) {
    TBytes bytes;
    const size_t length = 200 + rng() % 500;
    while (bytes.size() < length) {
      // A run of 1 to 14 characters, now and then with a form inside (and
      // in every other round a malformed piece).
      const int n = 1 + int(rng() % 14);
      for (int i = 0; i < n; ++i) {
        const uint32_t r = rng() % 20;
        if (r == 0) {
          bytes.insert(bytes.end(), {0xC3, 0xA9});
        } else if (r == 1) {
          bytes.insert(bytes.end(), {0xCE, 0xB1});
        } else if (r == 2) {
          bytes.push_back(uint8_t('0' + rng() % 10));
        } else if (r == 3 && round % 2 == 1) {
          // Malformed inside a run: an overlong "a", a lead without its
          // continuation (a character of its own, a word character).
          bytes.insert(bytes.end(), {0xC1, 0xA1});
        } else if (r == 4 && round % 2 == 1) {
          bytes.push_back(0xC3);
        } else {
          bytes.push_back(uint8_t((rng() % 7 == 0 ? 'A' : 'a') + rng() % 26));
        }
      }
      const char* e = ends[rng() % std::size(ends)];
      for (const char* b = e; *b; ++b) bytes.push_back(uint8_t(*b));
    }
    for (const char16_t* regex : regexes) {
      for (const bool utf8 : {true, false}) {
        for (const int64_t allowance : {kSearchStepBase, int64_t(0), int64_t(5)}) {
          if (allowance != kSearchStepBase && (round % 2 != 0 || !utf8)) continue;
          CompareCompiledOnStores(compiler, regex, 2, bytes, utf8, rng, compared, differences, allowance);
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}


// The automaton's pass from every start at once over a store's bytes, taken
// after every failed run, against the general path: words of ASCII letters
// and of forms of two, three and four bytes (one that folds to "k"), blanks,
// line breaks of every kind (CR LF, CR, LF, NEL, U+2028) and malformed
// pieces, over a contiguous store, over small blocks (forms and matches
// across block ends, where the pass reads through the store) and over a
// lazily read file, in UTF-8 and in a single-byte code page, whole and in
// ranges; the regexes read no test at a start, and some read tests after
// it (word boundaries, line ends), some are caseless; in one range of each
// the search's start is an edge. The pass must run on the byte stores (its
// count), and the matches stay the general path's.
TEST(StoreFastPaths, AutomatonPassFromEveryStartOverBytesAgreesWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    bool Caseless;
  };
  static const TCase cases[] = {
      {u"(?:\\w+\\s+){3}", false},         {u"\\w+,\\s\\w+", false},        {u"[a-z]+\\d", false},
      {u"(?:ab|ba)*?aab", false},          {u"a[^c]{2,5}?bc", false},       {u"k\\w*\\s+\\w", true},
      {u"\\w+\\b[ ,]+\\w", false},         {u"\\w+\\r?$", false},           {u"(?m)\\S+ ?$", false},
      {u"[^\\n]*\\n\\w", false},           {u"\u00E9\\w+\\s", true},        {u"[\u00E9\u20AC]+\\s\\w", false},
      {u".{3}\u00E9", false},              {u"\\S+\\s+\\S+\\b", false},     {u"x|a[ab]{4}c", false},
      {u"(?:\\w+\\W+){2}\u212A", true},    {u"\\w+[\\x{2028}\\x85]\\w", false}, {u"(?s).\\r\\n\\w{2}", false},
      {u"\\w\\b\\W\\w", false},                {u"\\S\\B\\S\\s", false},
  };
  static const char* const kWords[] = {
      "ab", "ba", "aab", "k", "K", "x", "abc1", "\xC3\xA9t\xC3\xA9", "\xC3\x89", "\xE2\x82\xAC", "\xE2\x84\xAA",
      "\xF0\x9F\x98\x80", "\xCE\xB1\xCE\xB2", "a\xC3\xA9", "w0rd", "\xC1\xA1", "\xE0\x81\x81",
  };
  static const char* const kBetween[] = {
      " ", "  ", ", ", "\r\n", "\r", "\n", "\xC2\x85", "\xE2\x80\xA8", "\t", " \xC3", "\x80", " \xE4\xB8", ",",
      "\xEF\xBF\xBD", ".\r\n", "c ",
  };
  std::mt19937 rng(20261223);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  int64_t bytePasses = 0;
  for (int round = 0; round < 6; ++round) {
    TBytes bytes;
    const size_t length = 200 + rng() % 600;
    while (bytes.size() < length) {
      for (int n = 1 + int(rng() % 5); n > 0; --n)
        for (const char* b = kWords[rng() % std::size(kWords)]; *b; ++b) bytes.push_back(uint8_t(*b));
      for (const char* b = kBetween[rng() % std::size(kBetween)]; *b; ++b) bytes.push_back(uint8_t(*b));
    }
    for (const TCase& c : cases) {
      const TRegexOptions options(false, c.Caseless, false);
      TPatternMatcher general(compiler.CompileWithOptions(c.Regex, options));
      ASSERT_TRUE(general.Pattern) << testing::U8(c.Regex);
      general.FastPaths = false;
      general.UseMatchDfa = false;
      general.UseLiteralPrefilter = false;
      for (const bool utf8 : {true, false}) {
        if (!utf8 && round % 2 != 0) continue;
        const EncodingId encoding = utf8 ? encUtf8 : encWin1252;
        std::vector<std::pair<const char*, std::unique_ptr<TKVEditorData>>> stores;
        stores.emplace_back("contiguous", TKVEditorDataBigBuffer::Create(bytes, encoding));
        stores.emplace_back("small blocks", SmallBlocks(bytes, encoding, rng));
        stores.emplace_back("file block", LazyFile(bytes, encoding));
        for (auto& [name, store] : stores) {
          for (int s = 0; s < 3; ++s) {
            TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, options));
            fast.MatchDfaMinUnits = 0;
            fast.UseLiteralPrefilter = false;
            fast.MatchDfaSearchAtOnce = true;
            int32_t from = 0, to = store->Size;
            if (s > 0) std::tie(from, to) = testing::RandomCharRange(*store, rng);
            // (In one of the ranges the search's start is an edge: the tests
            // there read the character at it alone.)
            fast.Pattern->SearchStartIsEdge = general.Pattern->SearchStartIsEdge = s == 1;
            const std::string want = Trace(general, *store, 0, from, to, s == 2, false);
            const std::string got = Trace(fast, *store, 0, from, to, s == 2, false);
            bytePasses += TPatternMatcherProbe(fast).MatchDfaSearches();
            ++compared;
            if (got != want && ++differences <= 20) {
              ADD_FAILURE() << name << (utf8 ? " UTF-8" : " single-byte") << ": regex \"" << testing::U8(c.Regex)
                            << "\" (caseless " << c.Caseless << ") from " << from << " to " << to << ": fast " << got
                            << ", general " << want;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(bytePasses, 1000);
}

}  // namespace
}  // namespace vtq
