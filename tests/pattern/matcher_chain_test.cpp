// Patterns that are one chain of single-unit repetitions and word boundaries
// (a repetition may capture its run, or be the body of a capturing group)
// run over a UTF-16 string without the main loop; with the fast paths off
// they take the main loop. Both must report the same find-next sequence, the
// same captures, the same steps counted per find, the same status and the
// same last attempt, also where a small allowance runs out. A search whose subject lacks a
// character every match needs ends with no match at once.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "matcher_builder.h"
#include "pattern/pattern_char.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using namespace mtest;

// Groups 1 to groups: each one's last capture (or "-"), and how many
// captures and open starts it holds.
std::string GroupsTrace(TPatternMatcher& m, int groups) {
  std::string out;
  for (int k = 1; k <= groups; ++k) {
    const TPatternGroup* g = m.GroupByNumber(k);
    out += "g" + std::to_string(k);
    if (g->Participated())
      out += "(" + std::to_string(g->GetStart().Offset) + "," + std::to_string(g->GetStop().Offset) + ")";
    else
      out += "-";
    out += std::to_string(g->CaptureCount) + "/" + std::to_string(g->OpenCount) + " ";
  }
  return out;
}

std::string Trace(TPatternMatcher& m, TKVEditorData& subject, int32_t from, int32_t to, bool limit, int groups = 0) {
  std::string out;
  int n = 0;
  bool ok = m.FindFrom(from, to, &subject, limit);
  for (;; ok = m.FindNext(), ++n) {
    TPatternMatcherProbe probe(m);
    out += "steps " + std::to_string(probe.SearchBacktrackCount()) + "/" + std::to_string(probe.BacktrackCount()) + " ";
    if (!ok || n >= 64) break;
    out += "(" + std::to_string(m.MatchStart.Offset) + "," + std::to_string(m.MatchEnd.Offset) + ") ";
    out += GroupsTrace(m, groups) + ";";
  }
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

// One token of a chain: a character, a class, any character or a word
// boundary (plain, negated, start or end; built-in or set word characters),
// with a count that may be optional, bounded or unbounded, greedy or
// possessive; with captures, a repetition may capture its run or be the
// body of a capturing group (of the engine's next group number).
// With run, a repetition of one unit or more, without a bound, possessive.
TPatternToken* RandomToken(std::mt19937& rng, std::string& text, Engine* captures = nullptr, int* groups = nullptr,
                           bool run = false) {
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const size_t from = text.size();
  TPatternToken* t = nullptr;
  switch (pick(run ? 5 : 6)) {
    case 0: t = Ch(pick(2) ? u'a' : u'b'), text += "c"; break;
    case 1: t = TPatternToken::CreateCharClass(TPatternChar::CreateChars(u"ab"), false), text += "[ab]"; break;
    case 2: t = TPatternToken::CreateCharClass(TPatternChar::CreateChars(u" "), true), text += "[^ ]"; break;
    case 3: t = Any(), text += "."; break;
    case 4: t = Ch(u'a', 1), text += "(?i)a"; break;
    default: {
      const uint8_t kind = uint8_t(1 + pick(8));
      TPatternChar* set = kind >= wbSetBoundary ? TPatternChar::CreateChars(u"ab") : nullptr;
      text += "\\b" + std::to_string(kind);
      return TPatternToken::CreateWordBoundary(kind, set);
    }
  }
  const int32_t counts[][2] = {{1, 1}, {0, 1}, {1, kInf}, {0, kInf}, {2, 3}, {1, 2}, {3, 3}};
  const auto& c = counts[run ? 2 : pick(7)];
  const bool possessive = run || pick(4) == 0;
  Rep(t, c[0], c[1], false, possessive);
  text += "{" + std::to_string(c[0]) + "," + std::to_string(c[1]) + (possessive ? "}+" : "}");
  if (captures == nullptr) return t;
  switch (pick(3)) {
    case 0: {
      TPatternGroup* g = captures->NewGroup(++*groups);
      t->CaptureGroup = g;
      g->Token = t;
      text += "(token capture " + std::to_string(*groups) + ")";
      return t;
    }
    case 1: {
      TPatternGroup* g = captures->NewGroup(++*groups);
      text.insert(from, "(");
      text += ")";
      return Cap(g, t);
    }
    default: return t;
  }
}

const char16_t kAlphabet[] = {u'a', u'b', u'A', u' ', u'1', 0x212A, 0x0100};

// Runs `chains` generated chains with the fast paths on and off over three
// subjects each that `subject` makes, and counts the differing traces.
template <class MakeSubject>
void CompareChains(uint32_t seed, int chains, MakeSubject subject, bool captures = false, bool runFirst = false) {
  std::mt19937 rng(seed);
  int compared = 0, differences = 0, capturing = 0;
  for (int i = 0; i < chains; ++i) {
    std::vector<TPatternToken*> fastTokens, generalTokens;
    std::string text;
    const int length = 1 + int(rng() % 5);
    const uint32_t tokenSeed = rng();
    Engine fast, general;
    int groups = 0;
    for (int pass = 0; pass < 2; ++pass) {
      std::mt19937 tokenRng(tokenSeed);
      text.clear();
      groups = 0;
      Engine* owner = !captures ? nullptr : pass == 0 ? &fast : &general;
      std::vector<TPatternToken*>& tokens = pass == 0 ? fastTokens : generalTokens;
      for (int k = 0; k < length; ++k) {
        if (owner == nullptr || tokenRng() % 4 != 0) {
          tokens.push_back(RandomToken(tokenRng, text, owner, &groups, runFirst && k == 0));
          continue;
        }
        // A capturing group around one to three tokens.
        std::vector<TPatternToken*> body;
        text += "(";
        const int n = 1 + int(tokenRng() % 3);
        for (int b = 0; b < n; ++b) body.push_back(RandomToken(tokenRng, text));
        text += ")";
        tokens.push_back(Cap(owner->NewGroup(++groups), test::Chain(body)));
      }
    }
    fast.Use(test::Chain(fastTokens));
    general.Use(test::Chain(generalTokens));
    general.M.FastPaths = false;
    if (i % 3 == 0) fast.M.SearchStepBase = general.M.SearchStepBase = int64_t(rng() % 40);
    // (With captures, the patterns that are no chain, such as a group first
    // whose body may begin empty, are left out: the main loop runs them
    // either way, where only the results are the same.)
    const bool chain = TPatternMatcherProbe(fast.Ready()).RunsAsChain();
    if (captures && !chain) continue;
    if (chain && groups > 0) ++capturing;
    for (int s = 0; s < 3; ++s) {
      const std::u16string text16 = subject(rng);
      const int n = int(text16.size());
      TKVEditorDataUnicodeString data(text16);
      int32_t from = 0, to = data.Size;
      if (s > 0 && n > 0) {
        from = 2 * int32_t(rng() % uint32_t(n + 1));
        to = from + 2 * int32_t(rng() % uint32_t(n - from / 2 + 1));
      }
      const std::string want = Trace(general.Ready(), data, from, to, s == 2, groups);
      const std::string got = Trace(fast.Ready(), data, from, to, s == 2, groups);
      ++compared;
      if (got != want && ++differences <= 20)
        ADD_FAILURE() << text << " on \"" << Utf16ToUtf8(text16) << "\" from " << from << " to " << to
                      << ": fast " << got << ", general " << want;
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  // (Many patterns made with captures are chains that capture.)
  if (captures) {
    EXPECT_GT(capturing, chains / 5);
  }
}

TEST(MatcherChain, ChainsRunAsTheMainLoopRunsThem) {
  CompareChains(20261214, 1500, [](std::mt19937& rng) {
    std::u16string subject;
    const int n = int(rng() % 40);
    for (int k = 0; k < n; ++k) subject += kAlphabet[rng() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))];
    return subject;
  });
}

// Long subjects made of runs of one character, so that the chain's vector
// loops (eight units at a time, ASCII only) pass over whole runs and stop
// inside them, at their ends and at the units beyond ASCII.
TEST(MatcherChain, ChainsOverLongRunsRunAsTheMainLoopRunsThem) {
  CompareChains(20261215, 600, [](std::mt19937& rng) {
    std::u16string subject;
    const size_t n = 40 + rng() % 200;
    while (subject.size() < n)
      subject.append(1 + rng() % 24, kAlphabet[rng() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
    return subject;
  });
}

// The same with captures: repetitions that capture their runs, and groups
// around one repetition or a few (whose entries count steps of their own),
// first, last and in between, over short subjects and over long runs.
TEST(MatcherChain, ChainsWithCapturesRunAsTheMainLoopRunsThem) {
  CompareChains(
      20261216, 1500,
      [](std::mt19937& rng) {
        std::u16string subject;
        const int n = int(rng() % 40);
        for (int k = 0; k < n; ++k) subject += kAlphabet[rng() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))];
        return subject;
      },
      true);
  CompareChains(
      20261217, 600,
      [](std::mt19937& rng) {
        std::u16string subject;
        const size_t n = 40 + rng() % 200;
        while (subject.size() < n)
          subject.append(1 + rng() % 24, kAlphabet[rng() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
        return subject;
      },
      true);
}

// Chains that begin with a possessive repetition without a bound, which
// the scan passes over run by run where the next token refuses the unit
// that ends a run: runs that end at the subject's end, before a unit the
// next token takes or refuses, and runs of units outside ASCII.
TEST(MatcherChain, ChainsThatBeginWithAPossessiveRunRunAsTheMainLoopRunsThem) {
  for (const bool captures : {false, true}) {
    CompareChains(
        20261218, 800,
        [](std::mt19937& rng) {
          std::u16string subject;
          const size_t n = rng() % 60;
          while (subject.size() < n)
            subject.append(1 + rng() % (rng() % 2 ? 3 : 12), kAlphabet[rng() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
          return subject;
        },
        captures, true);
  }
}

// The same for a few such chains over short subjects, from every start to
// every end of a search: runs that end one unit before the subject's or the
// search's end, at a unit the next token takes or refuses.
TEST(MatcherChain, PossessiveRunsEndingNearTheEndRunAsTheMainLoopRunsThem) {
  using Make = TPatternToken* (*)();
  static const Make chains[] = {
      [] { return Seq({Rep(Ch(u'a'), 1, kInf, false, true), Ch(u'b')}); },
      [] { return Seq({Rep(Ch(u'a', 1), 1, kInf, false, true), Any()}); },
      [] {
        return Seq({Rep(TPatternToken::CreateCharClass(TPatternChar::CreateChars(u"ab"), false), 1, kInf, false, true),
                    Rep(TPatternToken::CreateCharClass(TPatternChar::CreateChars(u" "), true), 1, 2)});
      },
      [] { return Seq({Rep(Ch(u'a'), 1, kInf, false, true), Rep(Any(), 1, kInf), Ch(u'b')}); },
  };
  static const char16_t* const subjects[] = {u"aab", u"ab", u"aK", u"aaĀ ab", u"b", u"aa", u"Aab a"};
  int differences = 0;
  for (const Make make : chains) {
    for (const char16_t* text : subjects) {
      const std::u16string subject(text);
      TKVEditorDataUnicodeString data(subject);
      const int32_t n = int32_t(subject.size());
      for (int32_t from = 0; from <= n; ++from) {
        for (int32_t to = from; to <= n; ++to) {
          for (const bool limit : {false, true}) {
            Engine fast, general;
            fast.Use(make());
            general.Use(make());
            general.M.FastPaths = false;
            const std::string want = Trace(general.Ready(), data, 2 * from, 2 * to, limit);
            const std::string got = Trace(fast.Ready(), data, 2 * from, 2 * to, limit);
            if (got != want && ++differences <= 10)
              ADD_FAILURE() << "on \"" << Utf16ToUtf8(subject) << "\" from " << from << " to " << to << ": fast "
                            << got << ", general " << want;
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

// (x+x+)+(?!y+)y: over x's alone every start backtracks exponentially; without
// a "y" in the rest of the subject no start can match, and the search says so
// at once. Where a "y" follows the x's, the search runs as before (and here
// runs into the step limit: the lookahead that fails every match holds as far
// as the starts ruled out ahead know, and no visited set can follow its
// repetition); a "y" before the attempt start does not count.
TEST(MatcherChain, AMissingRequiredCharacterEndsTheSearchWithNoMatch) {
  auto build = [](bool blocked = true, bool oneUnit = false) {
    TPatternToken* xs = Rep(Group(Seq({Rep(Ch(u'x'), 1, kInf), Rep(Ch(u'x'), 1, kInf)})), 1, kInf);
    if (!blocked) return Seq({xs, Ch(u'y')});
    return Seq({xs, Ahead(oneUnit ? Ch(u'y') : Rep(Ch(u'y'), 1, kInf), true), Ch(u'y')});
  };
  const std::u16string xs(28, u'x');
  struct Case {
    std::u16string subject;
    int32_t from;
    TPatternMatcherStatus status;
  };
  const Case cases[] = {
      {xs, 0, pmsNone},
      {u"y" + xs, 2, pmsNone},
      {xs + u"y", 0, pmsCatastrophicBacktracking},
      // No path reaches the "y" past the "z": the run that met the limit
      // had no match to find, and the search goes on past it.
      {xs + u"zy", 0, pmsNone},
  };
  for (const Case& c : cases) {
    for (const bool fastPaths : {true, false}) {
      Engine e;
      e.Use(build());
      e.P().RequiredCharCheck = true;
      e.M.FastPaths = fastPaths;
      TKVEditorDataUnicodeString data(c.subject);
      EXPECT_FALSE(e.Ready().FindFrom(c.from, data.Size, &data, false));
      EXPECT_EQ(e.M.Status, c.status) << Utf16ToUtf8(c.subject);
      if (c.status == pmsNone) {
        EXPECT_EQ(e.M.FoundOffset, -1);
      }
    }
  }
  // A lookahead of one character test is read as a test of the unit after a
  // position: the run with the visited bits then answers at once.
  {
    Engine e;
    e.Use(build(true, true));
    e.P().RequiredCharCheck = true;
    const std::u16string subject = xs + u"y";
    TKVEditorDataUnicodeString data(subject);
    EXPECT_FALSE(e.Ready().FindFrom(0, data.Size, &data, false));
    EXPECT_EQ(e.M.Status, pmsNone);
  }
  // Matches that contain the character are found as before.
  Engine e;
  e.Use(build(false));
  e.P().RequiredCharCheck = true;
  EXPECT_EQ(e.All(u"xxy xy xxxy"), (Spans{{0, 3}, {7, 11}}));
  EXPECT_EQ(e.M.Status, pmsNone);
}

}  // namespace
}  // namespace vtq
