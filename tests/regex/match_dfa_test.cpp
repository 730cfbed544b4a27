// The match automaton: a matcher that finds its matches with it from the
// first start gives the find-next sequences of the backtracker alone, every
// group's whole capture stack included, on generated and chosen regexes over
// UTF-16, UTF-8 and single-byte subjects with characters outside ASCII
// (texts of many kinds of them too, beyond the classes a row holds),
// surrogate pairs and every kind of line break, over whole subjects and
// parts of them; and where its table keeps filling or its failed runs read
// far, it gives the search back to the backtracker with the same answers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "regex_generator.h"
#include "subject_stores.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

using testing::CaptureStacks;
using testing::RandomText;
using testing::RegexGenerator;

// The regex with every capturing group made non-capturing.
std::u16string NoGroups(const std::u16string& regex) {
  std::u16string out;
  for (size_t k = 0; k < regex.size(); ++k) {
    out += regex[k];
    if (regex[k] == u'\\' && k + 1 < regex.size()) {
      out += regex[++k];
    } else if (regex[k] == u'(' && (k + 1 >= regex.size() || regex[k + 1] != u'?')) {
      out += u"?:";
    }
  }
  return out;
}

// Every match of a find-next loop over the whole subject, group 0's span
// and group 1's, then the status.
std::string AllMatches(TPatternMatcher& m, TKVEditorData& subject) {
  std::string out;
  for (bool ok = m.FindFrom(0, subject.Size, &subject, false); ok; ok = m.FindNext()) {
    for (int g = 0; g <= 1; ++g) {
      TPatternGroup* group = m.GroupByNumber(g);
      if (group != nullptr && group->HasValue())
        out += std::to_string(group->GetStart().Offset) + "," + std::to_string(group->GetStop().Offset) + " ";
    }
    out += ";";
  }
  return out + "status " + std::to_string(int(m.Status.load()));
}

// Greedy and lazy repetitions whose order decides the end, alternatives
// that are prefixes of each other, empty matches and the rule that refuses
// them, anchors, boundaries, texts (caseless too) and what the automaton
// leaves to the backtracker.
const char16_t* const kChosen[] = {
    u"\\w+",          u"\\b\\w+\\b",      u"a|ab",            u"ab|a",           u"(?:a|ab)(?:c|bcd)(?:d*)",
    u"a*?",           u"a*",              u"a??b?",           u"x*|b",           u"(?s)a.{0,5}?b",
    u"(?m)^\\w+$",    u"(?m)^$",          u"\\B\\w\\B",       u"[^\"]*\"",       u"\\s{2,}",
    u"[A-Z][^.!?]*[.!?]", u"(?i)k+\u00E9?",  u"(?:ab|a)+?b",     u"$",              u"\\b",
    u"(\\w+)\\s+(\\w+)", u"(a)|b",        u"(?i)AB|abc",      u"\\Z|a",          u"\\A\\w|\\w\\z",
    u"a{2,4}?a",      u"(?:a|b)*c|a",     u"\\d+\\.\\d+(?:\\.\\d+)?", u"(a|a)*b", u"(?<=a)b|\\1",
    // Loops that units from 256 up leave or not, classes of such units
    // (caseless ones fold to ASCII letters).
    u"\"[^\"]*\"",   u"\\([^)]*\\)",   u"[^x]*\\p{Greek}", u"\\d+(?:st|nd|rd|th)", u"[\u0100-\u017F]+a",
    u"(?i)[^k]*K",    u"(?i)s[^\n]*\u017F", u"\\w+\u0101",    u"[^\u0101]{3,}\u0102", u"(?i)[\u0391-\u03A9]+\\d",
    // Tests after the first unit that the units around them decide (the
    // pairs of units looked for), and runs from later starts that join an
    // earlier failed run's states.
    u"(?m)[ \\t]+$",  u"\\s+$",          u"(?m)[^a\n]+$",   u"\\w\\b",         u"(?i)k\\B\\w",
    u"(?m)[ a]+\\r?$", u"[a ]+\\b[^ ]",   u"(?m)\\w+\\s*$",   u"(?:a|\\s)+x",    u"\\s+\\b\\w{2}\\b",
};

// Alternations of single characters from 256 up, many enough that their
// classes (count of kinds of unit) or their tests outgrow what a row holds.
std::u16string HighAlternation(char16_t first, int count, const char16_t* tail) {
  std::u16string r = u"(?:";
  for (int k = 0; k < count; ++k) r += (k ? u"|" : u"") + std::u16string(1, char16_t(first + k));
  return r + u")+" + tail;
}

// Text over a wide choice of units from 256 up (Latin, Greek, Cyrillic,
// CJK, digits of other scripts, spaces and line breaks, characters that
// fold to ASCII letters, a surrogate pair) beside ASCII.
std::u16string WideText(std::mt19937& rng, int length) {
  static const char16_t kAscii[] = u"aks1 \"()x.\n";
  static const char16_t kFolding[] = {0x212A, 0x017F, 0x2028, 0x3000, 0x1E9E};
  std::u16string text;
  for (int k = 0; k < length; ++k) {
    const uint32_t r = rng() % 16;
    if (r < 6) text += kAscii[rng() % (sizeof(kAscii) / sizeof(kAscii[0]) - 1)];
    else if (r < 8) text += char16_t(0x100 + rng() % 0x80);
    else if (r < 10) text += char16_t(0x391 + rng() % 0x39);
    else if (r < 11) text += char16_t(0x410 + rng() % 0x40);
    else if (r < 12) text += char16_t(0x4E00 + rng() % 0x40);
    else if (r < 13) text += char16_t(0x660 + rng() % 10);
    else if (r < 14) text += kFolding[rng() % 5];
    else if (r < 15) text += u"\U0001F600";
    else {
      const char16_t u = char16_t(0x100 + rng() % 0xF700);  // (no surrogates)
      text += u >= 0xD800 ? char16_t(u + 0x800) : u;
    }
  }
  return text;
}

// What the comparisons of the automaton with the backtracker came to.
struct TDfaTally {
  int Compared = 0, Differences = 0, Used = 0;
};

// Compiles the regex twice and runs the backtracker and the automaton over
// every store of a generated text, whole and over a random range of it,
// comparing every group's whole capture stack; with CountSpanMisses a match
// whose groups the automaton's run had to give back to the backtracker is a
// difference too. The first 20 differences are reported.
void CompareWithTheBacktracker(TRegexCompiler& compiler, const std::u16string& regex, int i, bool wide,
                               bool pairStarts, bool countSpanMisses, std::mt19937& rng, TDfaTally& tally) {
  const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
  TRegexOptions options(dotAll, caseless, false);
  options.MultiLine = multiLine;
  std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
  std::unique_ptr<TPattern> dfaPattern = compiler.CompileWithOptions(regex, options);
  if (!plainPattern || !dfaPattern) return;
  TPatternMatcher plain(std::move(plainPattern)), dfa(std::move(dfaPattern));
  plain.UseMatchDfa = false;
  dfa.MatchDfaMinUnits = 0;
  // Starts found as pairs of units from the first start.
  if (pairStarts) dfa.MatchDfaPairAfterStarts = 0;
  // A small table now and then, so that it is cleared within a search.
  if (rng() % 5 == 0) dfa.MatchDfaMemoryCap = 0;
  const int length = int(rng() % (i % 7 == 0 ? 300 : 40));
  const std::u16string text = wide ? WideText(rng, length * 2) : RandomText(rng, length);
  for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
    TKVEditorData& subject = *store.Data;
    // The whole subject, a part of it as the subject, and a part whose
    // matches may run on past its end (starts only inside it).
    for (int s = 0; s < 3; ++s) {
      int32_t from = 0, to = subject.Size;
      if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
      const std::string want = CaptureStacks(plain, subject, from, to, s == 1);
      // A search that the step limit stopped is not compared.
      if (plain.Status == pmsCatastrophicBacktracking) continue;
      dfa.FastPaths = rng() % 4 != 0;
      const std::string got = CaptureStacks(dfa, subject, from, to, s == 1);
      TPatternMatcherProbe probe(dfa);
      if (probe.MatchDfaOn()) ++tally.Used;
      ++tally.Compared;
      const int64_t givenBack = countSpanMisses ? probe.MatchDfaSpanMisses() : 0;
      if ((got != want || givenBack != 0) && ++tally.Differences <= 20) {
        ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                      << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \"" << testing::U8(text)
                      << "\" from " << from << " to " << to << (s == 2 ? " (open)" : "") << ", " << givenBack
                      << " matches given back:\n automaton   " << got << "\n backtracker " << want;
      }
    }
  }
}

TEST(MatchDfa, AgreesWithTheBacktracker) {
  const uint32_t seed = 20261216;
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x9e3779b9u);
  TRegexCompiler compiler(false);
  TDfaTally tally;
  // The last 300 regexes run over wide texts of units from 256 up.
  for (int i = 0; i < 1500; ++i) {
    const bool wide = i >= 1200;
    int groups = 0;
    std::u16string regex = gen.Next(groups);
    if (i % 3 == 0) regex = kChosen[rng() % (sizeof(kChosen) / sizeof(kChosen[0]))];
    if (wide && i % 10 == 1) regex = HighAlternation(0x391, 40, u"\\d");
    if (wide && i % 10 == 2) regex = HighAlternation(0x100, 70, u"[^\u0391]");
    // The automaton serves the patterns without groups: most of the others
    // lose theirs (a backreference then fails to compile).
    if (i % 4 != 3) regex = NoGroups(regex);
    CompareWithTheBacktracker(compiler, regex, i, wide, true, false, rng, tally);
  }
  EXPECT_EQ(tally.Differences, 0) << "of " << tally.Compared << " comparisons";
  EXPECT_GT(tally.Compared, 5000);
  // Most of the regexes are read by the automaton.
  EXPECT_GT(tally.Used, tally.Compared / 3);
}

// Regexes whose groups decide between paths the automaton does not tell
// apart: alternatives of one span with groups in different places, groups
// in repetitions (the last iteration's capture, a group left out in a
// later iteration), empty iterations, lazy and greedy groups sharing units,
// optional groups, and groups beside anchors, boundaries and texts.
const char16_t* const kChosenGroups[] = {
    u"(a|ab)(c|bcd)(d*)",  u"(a*)*b",           u"(a*)+",             u"((a)|b)+",       u"(a)?(b)?c",
    u"(?:(a)|(b))*c",      u"(\\w+)\\s+(\\w+)",  u"(\\w*)(\\w)",        u"(a+?)(a*)",      u"(x)?y|(z)",
    u"(?i)(k)(\u00E9)?",   u"(?m)^(\\w+)$",      u"(\\b\\w)(\\w*)\\b",  u"(\"[^\"]*\")",   u"(?s)(.)\\s*(.)",
    u"((a)(b)?)+",         u"(a|b)*?b",          u"(a|ab)(b*)",        u"(?:(a)|a)+",     u"(\\w)(\\w)?(\\w)?\\b",
    u"(\u00E9|\U0001F600)+(.)", u"(.)(.)$",      u"(?:(\\s)|(\\S))+",  u"()a|(b)",        u"(a?)+?b",
};

// The groups of each match the automaton finds, filled inside its span by
// the run with visited bits, are the backtracker's (every group's whole
// capture stack), over generated regexes with groups and regexes chosen
// for them, caseless or not, multi-line or not, over every store of
// subjects with characters outside ASCII, surrogate pairs and line breaks,
// whole and in parts; and the run never has to give a match back to the
// backtracker.
TEST(MatchDfa, GroupsFilledInsideTheSpanAreTheBacktrackers) {
  const uint32_t seed = 20261217;
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x85ebca6bu);
  TRegexCompiler compiler(false);
  TDfaTally tally;
  for (int i = 0; i < 1200; ++i) {
    const bool wide = i >= 900;
    int groups = 0;
    std::u16string regex = gen.Next(groups);
    if (i % 2 == 0) regex = kChosenGroups[rng() % (sizeof(kChosenGroups) / sizeof(kChosenGroups[0]))];
    CompareWithTheBacktracker(compiler, regex, i, wide, false, true, rng, tally);
  }
  EXPECT_EQ(tally.Differences, 0) << "of " << tally.Compared << " comparisons";
  EXPECT_GT(tally.Compared, 4000);
  EXPECT_GT(tally.Used, tally.Compared / 3);
}

// Regexes of character tests, repetitions, alternatives, boundaries and
// anchors with lookarounds whose body is one character test (lookbehind or
// lookahead, positive or negative) at their start, in their middle, at
// their end and inside groups and repetitions, which the automaton reads as
// tests of the unit beside a position; some with bodies of more than that
// (two tests, an alternative, a repetition), which stay the backtracker's.
std::u16string LookaroundRegex(std::mt19937& rng) {
  static const char16_t* const kTests[] = {
      u"a", u"b", u"[ab]", u"\\w", u"\\s", u".", u"\\d", u"[^a ]", u"\\p{Greek}", u"k", u"\u00E9",
      u"[\u0100-\u017F]", u"\\n", u"\\W", u"[\u2028\u0085]", u"\\S", u"A",
  };
  static const char16_t* const kLonger[] = {u"ab", u"a|b", u"a+", u"\\w\\s", u"(?:a)", u""};
  static const char16_t* const kOpens[] = {u"(?<=", u"(?<!", u"(?=", u"(?!"};
  static const char16_t* const kQuantifiers[] = {u"", u"", u"+", u"*", u"?", u"{2,3}", u"+?", u"*?"};
  auto test = [&] { return std::u16string(kTests[rng() % (sizeof(kTests) / sizeof(kTests[0]))]); };
  auto look = [&] {
    std::u16string body = rng() % 8 == 0 ? kLonger[rng() % (sizeof(kLonger) / sizeof(kLonger[0]))] : test();
    return kOpens[rng() % 4] + body + u")";
  };
  std::u16string r;
  const int parts = 1 + int(rng() % 5);
  for (int k = 0; k < parts; ++k) {
    switch (rng() % 9) {
      case 0: case 1: case 2: r += look(); break;
      case 3: r += u"\\b"; break;
      case 4: r += rng() % 2 ? u"^" : u"$"; break;
      case 5: r += u"(?:" + test() + look() + u")" + kQuantifiers[rng() % 8]; break;
      case 6: r += u"(?:" + look() + test() + u"|" + test() + u")"; break;
      default: r += test() + kQuantifiers[rng() % 8]; break;
    }
  }
  return r;
}

TEST(MatchDfa, OneUnitLookaroundsAgreeWithTheBacktracker) {
  const uint32_t seed = 20261218;
  std::mt19937 rng(seed);
  TRegexCompiler compiler(false);
  TDfaTally tally;
  // The last 200 regexes run over wide texts of units from 256 up.
  for (int i = 0; i < 900; ++i) {
    const std::u16string regex = LookaroundRegex(rng);
    CompareWithTheBacktracker(compiler, regex, i, i >= 700, i % 2 == 0, false, rng, tally);
  }
  EXPECT_EQ(tally.Differences, 0) << "of " << tally.Compared << " comparisons";
  EXPECT_GT(tally.Compared, 3000);
  EXPECT_GT(tally.Used, tally.Compared / 3);
}

// Regexes with lookarounds whose body is a fixed run of two to four
// character tests (tests taken once or a fixed number of times, texts,
// caseless letters, characters from 256 up, a surrogate pair, line breaks):
// leading lookbehinds (whose units find the starts), lookarounds in the
// middle, at the end, after repetitions and inside groups and repeated
// groups; now and then a body that is no fixed run (an alternative, a
// repetition of varying count, a boundary inside), which the automaton does
// not read.
std::u16string LongLookaroundRegex(std::mt19937& rng) {
  static const char16_t* const kTests[] = {
      u"a",  u"b",   u"[ab]", u"\\w", u"\\s",        u".",  u"\\d",         u"[^a ]", u"\\p{Greek}",
      u"k",  u"\u00E9", u"\\n", u"\\W", u"[.!?]",    u"\\S", u"[\u0100-\u017F]", u"\\r", u"A"};
  static const char16_t* const kTexts[] = {u"ab", u"ba", u"aks", u"k\u00E9", u"\U0001F600", u"\u03B1\u03B2"};
  static const char16_t* const kLoose[] = {u"a|bc", u"a{1,2}b", u"\\bab", u"a(?=b)c", u"ab?"};
  static const char16_t* const kOpens[] = {u"(?<=", u"(?<!", u"(?=", u"(?!"};
  static const char16_t* const kQuantifiers[] = {u"", u"", u"+", u"*", u"?", u"{2,3}", u"+?", u"*?"};
  auto test = [&] { return std::u16string(kTests[rng() % std::size(kTests)]); };
  auto body = [&] {
    if (rng() % 10 == 0) return std::u16string(kLoose[rng() % std::size(kLoose)]);
    std::u16string b;
    int units = 0;
    while (units < 2 || (units < 4 && rng() % 2 == 0)) {
      switch (rng() % 5) {
        case 0: b += kTexts[rng() % std::size(kTexts)]; units += 2; break;
        case 1: b += u"(?:" + test() + u"){2}"; units += 2; break;
        default: b += test(); units += 1; break;
      }
    }
    return b;
  };
  auto look = [&](int open) { return kOpens[open] + body() + u")"; };
  std::u16string r;
  // A leading positive lookbehind half of the time.
  if (rng() % 2 == 0) r += look(0);
  const int parts = 1 + int(rng() % 4);
  for (int k = 0; k < parts; ++k) {
    switch (rng() % 9) {
      case 0: case 1: case 2: r += look(int(rng() % 4)); break;
      case 3: r += u"\\b"; break;
      case 4: r += rng() % 2 ? u"^" : u"$"; break;
      case 5: r += u"(?:" + test() + look(int(rng() % 4)) + u")" + kQuantifiers[rng() % 8]; break;
      case 6: r += u"(?:" + look(int(rng() % 4)) + test() + u"|" + test() + u")"; break;
      default: r += test() + kQuantifiers[rng() % 8]; break;
    }
  }
  return r;
}

// Texts for them: runs of the units their tests take (letters, ".!?",
// spaces, line breaks, digits, accented and Greek letters, the Kelvin sign,
// a surrogate pair), so that bodies of several characters hold often.
std::u16string LookaroundText(std::mt19937& rng, int length) {
  static const char16_t* const kPieces[] = {u"a",  u"b",  u"ab", u"ba",     u"aks", u"k",    u"K",
                                            u" ",  u".",  u"! ", u"? A",    u"\n",  u"\r\n", u"1",
                                            u"12", u"\u00E9", u"\u00C9", u"\u212A", u"\u03B1\u03B2", u"\U0001F600",
                                            u"\u0101"};
  std::u16string text;
  while (int(text.size()) < length) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

// Loops whose every step reads a lookaround of several characters (the
// automaton passes over runs of units whose outcome the unit before or after
// tells), and leading lookbehinds.
const char16_t* const kChosenLooks[] = {
    u"\\w+(?<=ab)",     u"\\w+(?<!ab)",      u"[a-z ]+(?=ab)",    u"[^\\n]*(?<=\\. )", u"(?:\\w(?<=ba))+",
    u"\\S+(?<=k\u00E9)", u"[\\w ]+(?!aks)",  u"(?<=[.!?]\\s)[A-Z]\\w*", u"(?<=\\d{2})\\w+", u"\\w+(?<=(?i)AKS)",
    u"(?<!ab)\\b\\w+",  u"(?:\\w+(?= \\w))+", u"\\w*(?<=\U0001F600a)", u"[ab]+(?!ba)b",  u"(?<=\\w\\W)\\w+",
    // A literal of one unit after a lookbehind of one test of many ranges.
    u"(?<=[aeiku])s\\w*", u"(?<![ab1.!\u00E9])k\\w", u"(?<=[^a\\n1.])b+"};

TEST(MatchDfa, FixedRunLookaroundsAgreeWithTheBacktracker) {
  std::mt19937 rng(20261219);
  TRegexCompiler compiler(false);
  TDfaTally tally;
  int behind = 0, longLooks = 0;
  for (int i = 0; i < 900; ++i) {
    const std::u16string regex = i % 3 == 0 ? kChosenLooks[size_t(i / 3) % std::size(kChosenLooks)] : LongLookaroundRegex(rng);
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 2 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> dfaPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !dfaPattern) continue;
    TPatternMatcher plain(std::move(plainPattern)), dfa(std::move(dfaPattern));
    plain.UseMatchDfa = false;
    dfa.MatchDfaMinUnits = 0;
    if (rng() % 5 == 0) dfa.MatchDfaMemoryCap = 0;
    const std::u16string text =
        i % 4 == 3 ? WideText(rng, int(rng() % 80)) : LookaroundText(rng, int(rng() % (i % 3 == 0 ? 400 : 120)));
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      // The whole subject, a part of it as the subject, and a part whose
      // matches may run on past its end.
      for (int s = 0; s < 3; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        const std::string want = CaptureStacks(plain, subject, from, to, s == 1);
        if (plain.Status == pmsCatastrophicBacktracking) continue;
        dfa.FastPaths = rng() % 4 != 0;
        const std::string got = CaptureStacks(dfa, subject, from, to, s == 1);
        TPatternMatcherProbe probe(dfa);
        if (probe.MatchDfaOn()) ++tally.Used;
        behind += probe.MatchDfaBehindOn();
        longLooks += probe.MatchDfaReadsLongLookarounds();
        ++tally.Compared;
        if (got != want && ++tally.Differences <= 20) {
          ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                        << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \"" << testing::U8(text)
                        << "\" from " << from << " to " << to << (s == 2 ? " (open)" : "")
                        << ":\n automaton   " << got << "\n backtracker " << want;
        }
      }
    }
  }
  EXPECT_EQ(tally.Differences, 0) << "of " << tally.Compared << " comparisons";
  EXPECT_GT(tally.Compared, 5000);
  // The automaton reads lookarounds of several characters in most of them,
  // and finds the starts of some by their leading lookbehind.
  EXPECT_GT(tally.Used, tally.Compared / 3);
  EXPECT_GT(longLooks, tally.Compared / 3);
  EXPECT_GT(behind, 100);
}

// A literal of one unit after a lookbehind of one test, over subjects long
// enough for the literal prefilter: the automaton finds the starts by the
// unit at each and the unit before it (a class of more ranges than the scan
// of pairs takes: the units at a start are scanned for and the unit before
// each tested; or, where the prefilter stands down and leaves the starts to
// the automaton, by the automaton's own scans of the unit at a start, with
// the lookbehind its run's first test), with the backtracker's matches on
// every store.
TEST(MatchDfa, OneUnitLiteralsAfterALookbehindAgree) {
  const char16_t* const regexes[] = {u"(?<=[lhtZ.])a\\w*", u"(?<=[aeiou\u00E9])b\\w?", u"(?<=[^a-z])a",
                                     u"(?<=[\u03B1l-nt])\u03B2\\w*", u"(?<=[ ,;:!])Z\\w+\\.?"};
  std::mt19937 rng(20261220);
  std::u16string text;
  const char16_t* const words[] = {u"Alpha ", u"beta ", u"ab ", u"ba\u00E9 ", u"\u03B1\u03B2 ", u"aabab", u"q\n", u"Zed. ",
                                   u"\u00E9b", u"\U0001F600a"};
  while (text.size() < 60000) text += words[rng() % std::size(words)];
  TRegexCompiler compiler(false);
  int byPairs = 0;
  for (const char16_t* regex : regexes) {
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
      TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
      ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(regex);
      plain.UseMatchDfa = false;
      const std::string want = AllMatches(plain, *store.Data);
      const std::string got = AllMatches(m, *store.Data);
      EXPECT_TRUE(got == want) << store.Name << " " << testing::U8(regex) << ": the matches differ (" << got.size()
                               << " and " << want.size() << " characters)";
      byPairs += TPatternMatcherProbe(m).MatchDfaAroundOn() || !TPatternMatcherProbe(m).PrefilterOn();
    }
  }
  EXPECT_GE(byPairs, 4);
}

// Regexes whose run after a first unit reads a test that the two units
// decide (a line end, a word boundary), and regexes whose failed runs from
// close starts reach the same states (runs of blanks, of letters), over a
// long text of indented lines with every line break, blanks before some of
// them, non-ASCII letters and surrogate pairs: the matches are the
// backtracker's, with the pairs of units looked for from the first start
// and after the automaton's own count of starts, and with a table small
// enough to be cleared within the search.
TEST(MatchDfa, PairsBeforeLineEndsAndJoinedRunsAgree) {
  const char16_t* const regexes[] = {u"(?m)[ \\t]+$",        u"[ \\t]+$",          u"(?m)[^a-z\\n]+$",
                                     u"(?m) +\\r?$",         u"[ \\t]+\\b",        u"(?i)[a-z\u00E9]+ing\\b",
                                     u"\\w+@",               u"(?m)\\s+$",         u"[a-z]+\\d",
                                     u"(?m)[^\\S\\n]+$|x$",  u"\\p{L}+\u03B2\\b"};
  std::mt19937 rng(20261217);
  std::u16string text;
  const char16_t* const pieces[] = {u"        ",      u"\t",          u"  ",     u"word ", u"Going ",        u"sing",
                                    u"\u00E9ting ",   u"\u03B1\u03B2 ", u"a@b ", u"x1 ",   u"\U0001F600 ",   u" \n",
                                    u"\n",            u"\r\n",        u"  \r\n", u"\r",    u"\u2028",        u"\u0085",
                                    u"\t\f",          u"abc",         u"ing\n"};
  while (text.size() < 60000) text += pieces[rng() % std::size(pieces)];
  TRegexCompiler compiler(false);
  int pairs = 0;
  int64_t joined = 0;
  for (const char16_t* regex : regexes) {
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
      ASSERT_TRUE(plain.Pattern) << testing::U8(regex);
      plain.UseMatchDfa = false;
      const std::string want = AllMatches(plain, *store.Data);
      for (int variant = 0; variant < 3; ++variant) {
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
        if (variant == 1) m.MatchDfaPairAfterStarts = 0;
        if (variant == 2) m.MatchDfaMemoryCap = 0;
        const std::string got = AllMatches(m, *store.Data);
        EXPECT_TRUE(got == want) << store.Name << " " << testing::U8(regex) << " variant " << variant
                                 << ": the matches differ (" << got.size() << " and " << want.size() << " characters)";
        TPatternMatcherProbe probe(m);
        pairs += probe.MatchDfaPairOn();
        joined += probe.MatchDfaJoinedRuns();
      }
    }
  }
  EXPECT_GE(pairs, 10);
  EXPECT_GT(joined, 1000);
}

// The pass from every start at once, from the first start on: lazy and
// greedy repetitions of any unit and of classes between literals, counted
// ones, caseless texts, units from 256 up, surrogate pairs, line breaks
// and word boundaries after the first unit, and alternatives where the
// first match to end is not the earliest start's (ab.*?c|b). Each regex
// over a text made for it, then over random texts of every kind of unit,
// over every store, whole and in parts: the backtracker's capture stacks.
TEST(MatchDfa, PassFromEveryStartAgreesWithTheBacktracker) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Subject;
    const char* Matches;  // group 0's spans over the UTF-16 string
  };
  const TCase cases[] = {
      {u"[a-z]+?\\d", u"ab cd4 e", "6,12 "},
      {u"ab.*?c|b", u"xabxbxc", "2,14 "},
      {u"b|ab.*?c", u"xabxbxc", "2,14 "},
      {u"a.*?b", u"aa\nab xab", "6,10 ;14,18 "},
      {u"\"[^\"]{0,3}?\"", u"\"abcd\" \"ab\"", "10,16 "},
      {u"(?i)th.{0,4}?on", u"THxxxxxon Thon", "20,28 "},
      {u"\\w+?ing", u"singing bring", "0,8 ;16,26 "},
      {u"\\(.*?\\)", u"(a(b)c) (", "0,10 "},
      {u"\u00E9[^\\n]*?\U0001F600", u"\u00E9x\n\u00E9\U0001F600", "6,12 "},
      {u"a.*?\\b", u"xa b", "2,4 "},
      {u"[^ ]+? \\d", u"ab c 1", "6,12 "},
      {u"x+?y|x", u"xxxy", "0,8 "},
      // (After an "a" the earlier start waits for what a new one waits for;
      // the first start fails, so that the pass reads the rest.)
      {u"a*?b", u"a\naab ab", "4,10 ;12,16 "},
      {u"(?:ab)*?abc", u"ab\nababababc", "6,24 "},
      // (A loop back to the first instructions: after "a" the earlier start
      // waits for exactly what a new one waits for, yet it lives.)
      {u"(?:a|b)*c", u"ba\nabc", "6,12 "},
      {u"(?:xa|a)*b", u"ax\nxaab", "6,14 "},
  };
  TRegexCompiler compiler(false);
  int64_t passes = 0;
  // (A small table now and then, cleared within a pass.)
  auto compare = [&](const std::u16string& regex, TKVEditorData& subject, int32_t from, int32_t to, bool limit,
                     const std::string& where, bool smallTable = false) {
    TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
    TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(regex);
    plain.UseMatchDfa = false;
    m.MatchDfaMinUnits = 0;
    m.MatchDfaSearchAtOnce = true;
    if (smallTable) m.MatchDfaMemoryCap = 0;
    const std::string want = CaptureStacks(plain, subject, from, to, limit);
    if (plain.Status == pmsCatastrophicBacktracking) return;
    const std::string got = CaptureStacks(m, subject, from, to, limit);
    EXPECT_EQ(got, want) << where << ": regex \"" << testing::U8(regex) << "\" from " << from << " to " << to
                         << (smallTable ? " (small table)" : "");
    passes += TPatternMatcherProbe(m).MatchDfaSearches();
  };
  for (const TCase& c : cases) {
    TKVEditorDataUnicodeString subject(c.Subject);
    TPatternMatcher m(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(m.Pattern) << testing::U8(c.Regex);
    m.MatchDfaMinUnits = 0;
    m.MatchDfaSearchAtOnce = true;
    std::string got;
    for (bool ok = m.FindFrom(0, subject.Size, &subject, false); ok; ok = m.FindNext())
      got += std::to_string(m.MatchStart.Offset) + "," + std::to_string(m.MatchEnd.Offset) + " ;";
    // (The last separator of the table's strings is left out.)
    if (!got.empty()) got.pop_back();
    EXPECT_EQ(got, c.Matches) << testing::U8(c.Regex) << " on \"" << testing::U8(c.Subject) << "\"";
    for (testing::TSubjectStore& store : testing::SubjectStores(c.Subject))
      compare(c.Regex, *store.Data, 0, store.Data->Size, false, store.Name);
  }
  std::mt19937 rng(20261218);
  for (int i = 0; i < 400; ++i) {
    const TCase& c = cases[size_t(i) % std::size(cases)];
    const std::u16string text = i % 2 == 0 ? RandomText(rng, int(rng() % 200)) : WideText(rng, int(rng() % 200));
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      compare(c.Regex, *store.Data, 0, store.Data->Size, false, store.Name, i % 5 == 0);
      const auto [from, to] = testing::RandomCharRange(*store.Data, rng);
      compare(c.Regex, *store.Data, from, to, i % 3 == 0, store.Name);
    }
  }
  // (Most searches over the UTF-16 strings take the pass.)
  EXPECT_GT(passes, 1000);
}

// Where runs from start after start would read the rest of a long line
// from each (a line of 20,000 "a" before no "b"), the pass from every start
// at once reads it once and the automaton stays in, over the units of a
// string; the matches stay the backtracker's. (Over bytes the runs give up.
// Where the start automaton finds the starts, as for a[^\n]*?q, the match
// automaton runs from each start it found.)
TEST(MatchDfa, PassFromEveryStartReadsALongLineOnce) {
  struct TCase {
    const char16_t* Regex;
    bool Passes;  // the pass reads the line
  };
  const TCase cases[] = {{u"x{3}|(?:aa)*b", true}, {u"[a-z]+?\\d", true}, {u"a[^\\n]*?q", false},
                         {u"(?i)a.*?\u00E9\\d", false}};
  std::u16string text;
  for (int k = 0; k < 200; ++k) text += u"aab q ab1 a\u00C91 ";
  text += std::u16string(20000, u'a') + u"\n" + u"aaab x1";
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    const char16_t* regex = c.Regex;
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
      TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
      ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(regex);
      plain.UseMatchDfa = false;
      m.UseLiteralPrefilter = false;
      const std::string want = AllMatches(plain, *store.Data);
      const std::string got = AllMatches(m, *store.Data);
      EXPECT_TRUE(got == want) << store.Name << " " << testing::U8(regex) << ": the matches differ (" << got.size()
                               << " and " << want.size() << " characters)";
      if (store.Data->MinUnitBytes() == 2) {
        TPatternMatcherProbe probe(m);
        EXPECT_TRUE(probe.MatchDfaOn()) << testing::U8(regex);
        if (c.Passes) {
          EXPECT_GT(probe.MatchDfaSearches(), 0) << testing::U8(regex);
        }
      }
    }
  }
}

// Searches over long subjects where the automaton stays in, where its table
// is cleared again and again, where it gives up (a table too small for the
// states the text makes; failed runs that read the rest of a long line from
// every start) and where it is not used: the matches stay the backtracker's.
TEST(MatchDfa, LongSubjectsGiveTheBacktrackersMatches) {
  struct TCase {
    const char16_t* Regex;
    int64_t MemoryCap;
    // The automaton is still in use at the end (1), not (0), either (-1:
    // the store decides).
    int StaysOn;
  };
  const TCase cases[] = {
      {u"(?:\\b\\w+\\b\\s+){3}", TMatchDfa::kDefaultMemoryCap, true},
      {u"\\s{2,}|[A-Z][^.!?]*[.!?]", TMatchDfa::kDefaultMemoryCap, true},
      // (A chain of repetitions keeps the chain runner. Groups are filled
      // inside each match's span, while the automaton passes over failed
      // starts; where nearly every start it tries is a match it is given
      // up.)
      {u"\\b\\w+\\b", TMatchDfa::kDefaultMemoryCap, false},
      {u"([a-z]+) ([a-z]+)", TMatchDfa::kDefaultMemoryCap, false},
      {u"(\\w+)\\s+(\\w+)", TMatchDfa::kDefaultMemoryCap, -1},
      {u"(?m)^[A-Z][a-z]+", TMatchDfa::kDefaultMemoryCap, true},
      {u"x|[ab]*a[ab]{7}c", 0, false},
      // (A bounded greedy repetition that may give units back to the token
      // after it, and a lazy one after a word boundary, are the
      // automaton's; one that never gives back keeps the chain runner.)
      {u"A.{2,30}Z", TMatchDfa::kDefaultMemoryCap, true},
      {u"\\bA.{0,30}?d\\b", TMatchDfa::kDefaultMemoryCap, true},
      {u"A[^Z]{0,30}Z", TMatchDfa::kDefaultMemoryCap, false},
      // (Over every store a failed run from a later start joins the states
      // of the last one at once.)
      {u"x{3}|[^\\n]*[qQ][^\\n]*", TMatchDfa::kDefaultMemoryCap, true},
      // (Runs from one start and the next over the long line are in
      // different states at every unit: none joins the other.)
      {u"x{3}|(?:aa)*b", TMatchDfa::kDefaultMemoryCap, false},
  };
  std::mt19937 rng(77);
  std::u16string text;
  const char16_t* const words[] = {u"Alpha ", u"beta ", u"ab ", u"ba\u00E9 ", u"\u03B1\u03B2 ", u"aabab", u"q\n", u"Zed. "};
  while (text.size() < 60000) text += words[rng() % 8];
  // One line of 20,000 units without a "q".
  text += std::u16string(20000, u'a') + u"\n";
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
      TPatternMatcher m(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
      ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(c.Regex);
      plain.UseMatchDfa = false;
      m.MatchDfaMemoryCap = c.MemoryCap;
      // (The literal prefilter would choose the starts of the last case.)
      m.UseLiteralPrefilter = false;
      // (Runs from start after start, as they give up; the pass from every
      // start at once over the long line: PassFromEveryStartReadsALongLineOnce.)
      m.UseMatchDfaSearch = false;
      const std::string want = AllMatches(plain, *store.Data);
      const std::string got = AllMatches(m, *store.Data);
      EXPECT_TRUE(got == want) << store.Name << " " << testing::U8(c.Regex) << ": the matches differ ("
                               << got.size() << " and " << want.size() << " characters)";
      if (c.StaysOn >= 0) {
        EXPECT_EQ(TPatternMatcherProbe(m).MatchDfaOn(), c.StaysOn == 1) << store.Name << " " << testing::U8(c.Regex);
      }
    }
  }
}

// A table small enough to be cleared within a pass (the states of a
// counted repetition of a class after a loop, over long lines of its
// units): the state of a start alone is made again after each clear, and
// the matches stay the backtracker's.
TEST(MatchDfa, PassOverATableClearedOnTheWay) {
  const char16_t* const regexes[] = {u"x|a[ab]{4}c", u"[ab]*?a[ab]{3}c", u"a[^c]{2,5}?bc", u"(?:ab|ba)*?aab"};
  const int64_t caps[] = {4096, 16384};
  TRegexCompiler compiler(false);
  std::mt19937 rng(1812);
  int64_t clearedPasses = 0;
  for (int round = 0; round < 60; ++round) {
    std::u16string text;
    const int n = 100 + int(rng() % 300);
    for (int k = 0; k < n; ++k) text += u"ab\nc"[rng() % 4];
    TKVEditorDataUnicodeString subject(text);
    for (const char16_t* regex : regexes) {
      for (const int64_t cap : caps) {
        TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
        ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(regex);
        plain.UseMatchDfa = false;
        m.MatchDfaMinUnits = 0;
        m.MatchDfaSearchAtOnce = true;
        m.MatchDfaMemoryCap = cap;
        EXPECT_EQ(AllMatches(m, subject), AllMatches(plain, subject))
            << testing::U8(regex) << " with a table of " << cap << " bytes on \"" << testing::U8(text) << "\"";
        const TPatternMatcherProbe probe(m);
        if (probe.MatchDfaClears() > 0 && probe.MatchDfaSearches() > 0) ++clearedPasses;
      }
    }
  }
  // (Most of these searches cleared the table while passes ran.)
  EXPECT_GT(clearedPasses, 200);
}

// A search of regex over a random range of the store, with the automaton and
// the prefilter from the first unit on, gives the backtracker's captures.
void ExpectRangeAgreesWithBacktracker(TRegexCompiler& compiler, const char16_t* regex, testing::TSubjectStore& store,
                                      std::mt19937& rng) {
  const auto [from, to] = testing::RandomCharRange(*store.Data, rng);
  TPatternMatcher ranged(compiler.CompileWithOptions(regex, TRegexOptions()));
  TPatternMatcher plainRanged(compiler.CompileWithOptions(regex, TRegexOptions()));
  plainRanged.UseMatchDfa = false;
  ranged.MatchDfaMinUnits = 0;
  ranged.LiteralPrefilterMinUnits = 0;
  EXPECT_EQ(CaptureStacks(ranged, *store.Data, from, to, false), CaptureStacks(plainRanged, *store.Data, from, to, false))
      << store.Name << " " << testing::U8(regex) << " from " << from << " to " << to;
}

// Literals a bounded way apart with a gap of one token between (lazy and
// greedy, caseless, a class that refuses some units, a line break the dot
// refuses) over subjects long enough for the literal checks before the
// runs (TLiteralWindow) and for the chain skip past a stop that leads back
// into the chain: the matches stay the backtracker's and the same as
// without the checks, on every store, whole and in ranges.
TEST(MatchDfa, LiteralChecksBeforeTheRunsKeepTheMatches) {
  const char16_t* const regexes[] = {
      u"(?i)an.{0,12}?the", u"in.{0,9}?of",        u"(?i)for.{0,8}?the", u"se.{0,5}ed",
      u"(?i)re[^\\n]{0,9}?ion", u"by[^;]{0,7}?or", u"(?i)li.{0,10}ce",   u"th[a-z]{0,4}?on",
      u"ab.{2,6}?c\u00E9",  u"(?i)k.{0,5}?s",      u"x[^\"]{0,6}\"y",   u"(?i)\u00E9t.{0,4}?\u00C9",
      u"a.{0,3}b.{0,3}c",   u"(?i)to.*?be",        u"\\(.*?\\)",        u"\"[^\"]{0,8}?\"",
  };
  const char16_t* const fragments[] = {u"an ", u"the", u"The", u"THE", u"in", u"of ", u"for", u"se", u"ed", u"re", u"ion",
                                    u"by", u"or", u";", u"li", u"ce", u"th", u"on", u"ab", u"c\u00E9", u"k", u"\u212A",
                                    u"\u017F", u"s", u"\n", u" ", u"x", u"\"", u"y", u"\u00E9t", u"\u00C9", u"a", u"b",
                                    u"c", u"\U0001F600", u"\r\n", u"\u2028", u"to", u"be", u"(", u")", u"qq", u"zzz"};
  TRegexCompiler compiler(false);
  std::mt19937 rng(1218);
  int64_t refused = 0;
  for (int round = 0; round < 6; ++round) {
    std::u16string text;
    while (text.size() < 3000) text += fragments[rng() % std::size(fragments)];
    for (const char16_t* regex : regexes) {
      for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
        TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
        TPatternMatcher without(compiler.CompileWithOptions(regex, TRegexOptions()));
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
        ASSERT_TRUE(plain.Pattern && without.Pattern && m.Pattern) << testing::U8(regex);
        plain.UseMatchDfa = false;
        without.UseMatchDfaWindow = false;
        const std::string want = AllMatches(plain, *store.Data);
        EXPECT_EQ(AllMatches(m, *store.Data), want) << store.Name << " " << testing::U8(regex);
        EXPECT_EQ(AllMatches(without, *store.Data), want) << store.Name << " " << testing::U8(regex);
        refused += TPatternMatcherProbe(m).MatchDfaWindowRefusals();
        ExpectRangeAgreesWithBacktracker(compiler, regex, store, rng);
      }
    }
  }
  // (The checks passed over starts in these searches.)
  EXPECT_GT(refused, 1000);
}

// Where the prefilter gives the starts (a common literal after the first
// unit) and the scans of the first units find none of them up to the end of
// the search, no start after the prefilter's has a match either: the find
// ends there, whatever the literal's later occurrences are; where the scans
// find one, the run from it decides. The matches stay the backtracker's,
// over the whole subject and in ranges that end before it.
TEST(MatchDfa, PrefilterStartsWithoutAFirstUnitEndTheFind) {
  const char16_t* const regexes[] = {
      u"[\u00E0-\u00FF].{0,6}?s", u"(?i)\u00F1[^ ]{0,4}?a", u"[xq].{0,3}?s", u"\u0101[a-z]{0,5}?e",
      u"(?i)\U0001D400.{0,4}?b",  u"[\u03B1-\u03C9]{1,3}?.s", u"z[^\n]{0,8}?ss",
  };
  const char16_t* const common[] = {u"s", u"a", u"e", u"b", u"ss", u" ", u"\n", u"\u00C9", u"\U0001F600"};
  const char16_t* const rare[] = {u"x", u"q", u"z", u"\u00E0", u"\u00F1", u"\u00D1", u"\u0101", u"\u03B2",
                                  u"\U0001D400", u"\U0001D41A"};
  TRegexCompiler compiler(false);
  std::mt19937 rng(1812);
  for (int round = 0; round < 6; ++round) {
    // Rounds 0 and 1: no rare unit at all; later ones, a few.
    std::u16string text;
    while (text.size() < 2000) {
      const bool rareHere = round >= 2 && rng() % 200 == 0;
      text += rareHere ? rare[rng() % std::size(rare)] : common[rng() % std::size(common)];
    }
    for (const char16_t* regex : regexes) {
      for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
        TPatternMatcher plain(compiler.CompileWithOptions(regex, TRegexOptions()));
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
        ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(regex);
        plain.UseMatchDfa = false;
        m.MatchDfaMinUnits = 0;
        m.LiteralPrefilterMinUnits = 0;
        EXPECT_EQ(AllMatches(m, *store.Data), AllMatches(plain, *store.Data)) << store.Name << " " << testing::U8(regex);
        if (round < 2 && store.Name == std::string("UTF-16 string")) {
          // (One start from the prefilter, one scan to the end.)
          EXPECT_LE(TPatternMatcherProbe(m).PrefilterCalls(), 2) << testing::U8(regex);
        }
        ExpectRangeAgreesWithBacktracker(compiler, regex, store, rng);
      }
    }
  }
}

}  // namespace
}  // namespace vtq
