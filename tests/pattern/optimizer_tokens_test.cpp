// Differential matching over the token kinds the generated patterns do not
// reach: anchors, boundaries, caseless characters and texts, classes, line
// breaks, calls and longest-match mode. Pairs of fragments are joined in
// sequence and as alternatives and run with and without the optimizer over
// every short subject of a mixed alphabet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "matcher_builder.h"
#include "optimizer_harness.h"

namespace vtq {
namespace {

using namespace mtest;
using otest::Record;
using otest::ToUtf8;

using Make = std::function<TPatternToken*()>;

// Build is a factory, not a finished token, because Compare needs separate token trees for the
// plain and the optimized pattern, and OptimizePattern works on the pattern it is given. One
// shared token would let the optimizer alter the plain side as well.
struct Fragment {
  const char* Name;
  Make Build;
};

TPatternToken* Class(TPatternChar* set, bool negated = false) {
  return TPatternToken::CreateCharClass(set, negated);
}

// Order matters here: the tests pick pairs by index, so inserting or moving an entry changes which
// pairs a sampled run covers.
std::vector<Fragment> Fragments() {
  return {
      {"^", [] { return TPatternToken::CreateAnchor(1); }},
      {"$", [] { return TPatternToken::CreateAnchor(4); }},
      {"\\Z", [] { return TPatternToken::CreateAnchor(7); }},
      {"\\A", [] { return TPatternToken::CreateSubjectEdge(true); }},
      {"\\z", [] { return TPatternToken::CreateSubjectEdge(false); }},
      {"\\G", [] { return TPatternToken::CreateAnchor(10); }},
      {"\\b", [] { return TPatternToken::CreateWordBoundary(1, nullptr); }},
      {"\\B", [] { return TPatternToken::CreateWordBoundary(2, nullptr); }},
      {"\\<", [] { return TPatternToken::CreateWordBoundary(3, nullptr); }},
      {"\\>", [] { return TPatternToken::CreateWordBoundary(4, nullptr); }},
      {"\\w+", [] { return Rep(Class(CharSetWord()), 1, kInf); }},
      {"\\d+", [] { return Rep(Class(CharSetDigit()), 1, kInf); }},
      {"\\d*", [] { return Rep(Class(CharSetDigit()), 0, kInf); }},
      {"[^a]", [] { return Class(TPatternChar::CreateChar(u'a'), true); }},
      {"(?i)k", [] { return Ch(u'k', 1); }},
      {"(?i)a+", [] { return Rep(Ch(u'a', 1), 1, kInf); }},
      {"a", [] { return Ch(u'a'); }},
      {"a{2}", [] { return Rep(Ch(u'a'), 2, 2); }},
      {"ab", [] { return Text(u"ab"); }},
      {"(?i)ab", [] { return Text(u"Ab", 1); }},
      {"\\R", [] { return TPatternToken::CreateLineBreak(lbkUnicode); }},
      {".*", [] { return Rep(Any(), 0, kInf); }},
      {".+?", [] { return Rep(Any(), 1, kInf, true); }},
      {"(?<=a)", [] {
         // Backward is set before the token leaves the factory, so the plain and the optimized
         // tree both carry it.
         TPatternToken* b = Behind(Ch(u'a'), 1, 1);
         b->Backward = true;
         return b;
       }},
      {"(?<!\\s)", [] {
         TPatternToken* b = Behind(Class(CharSetSpaceAscii()), 1, 1, true);
         b->Backward = true;
         return b;
       }},
      {"(?=\\d)", [] { return Ahead(Class(CharSetDigit())); }},
      {"\\p{Lu}", [] { return TPatternToken::CreateCategory(1u << 0); }},
      {"[ab]+", [] { return Rep(Class(TPatternChar::CreateChars(u"ab")), 1, kInf); }},
  };
}

// Only the first character counts: unset, empty, "0" and "01" mean off, while "1" and even "false"
// mean on.
bool Full() {
  const char* v = std::getenv("VTQ_OPTIMIZER_DIFF_FULL");
  return v && *v && *v != '0';
}

// The subjects: every string up to length 2 over a, b, A, 1, space, LF and
// the Kelvin sign, which folds to k (up to length 3 with
// VTQ_OPTIMIZER_DIFF_FULL=1). The pairs of fragments are sampled the same
// way, every second or third pair by default, so the tests stay quick under
// the sanitizers.
const std::vector<std::u16string>& Subjects() {
  // Built on first use and kept, so a later change of the environment variable no longer affects
  // the subjects, though Stride would still see it.
  static const std::vector<std::u16string> s = otest::AllSubjects(u"abA1 \n\u212A", Full() ? 3 : 2);
  return s;
}

// The result is used as a modulus, so sampled must not be zero. In full mode it is 1, and since k
// % 1 is 0 no pair is skipped.
size_t Stride(size_t sampled) { return Full() ? 1 : sampled; }

// Returns the number of differing subjects, at most 3, so callers can add it to their own limit.
// The differences are already reported through ADD_FAILURE, which does not end the test.
int Compare(const std::string& name, const std::function<void(TPattern&)>& build, bool longest = false) {
  int failures = 0;
  for (const std::u16string& s : Subjects()) {
    // Both patterns are rebuilt for each subject because Run takes them over by std::move.
    auto plain = std::make_unique<TPattern>();
    build(*plain);
    plain->LongestMatch = longest;
    auto optimized = std::make_unique<TPattern>();
    build(*optimized);
    optimized->LongestMatch = longest;
    // Runs after LongestMatch is set, so the optimizer sees the mode the pattern will be matched
    // in.
    OptimizePattern(*optimized);
    Record a = otest::Run(std::move(plain), s);
    Record b = otest::Run(std::move(optimized), s);
    if (!(a == b)) {
      ADD_FAILURE() << name << (longest ? " (longest)" : "") << " on \"" << ToUtf8(s) << "\"\n  plain:     "
                    << a.Show() << "\n  optimized: " << b.Show();
      if (++failures >= 3) break;
    }
  }
  return failures;
}

// The closing b makes the pair give characters back. For ".*" and "\\w+" on "ab", the first has to
// shrink to nothing and the second to "a" before b can match.
TEST(OptimizerTokens, FragmentsInSequence) {
  const auto f = Fragments();
  int failures = 0;
  size_t k = 0;
  for (const Fragment& a : f)
    for (const Fragment& b : f) {
      // The increment sits inside the test so that skipped pairs are counted too; otherwise k
      // would stop at the first skipped pair.
      if (k++ % Stride(2) != 0) continue;
      failures += Compare(std::string(a.Name) + b.Name, [&](TPattern& p) { p.Start = Seq({a.Build(), b.Build(), Ch(u'b')}); });
      // Checked after each Compare, which adds at most 3, so the total never passes 23.
      if (failures > 20) return;
    }
}

TEST(OptimizerTokens, FragmentsAsAlternatives) {
  const auto f = Fragments();
  int failures = 0;
  for (size_t i = 0; i < f.size(); ++i)
    for (size_t j = 0; j < f.size(); ++j) {
      if ((i * f.size() + j) % Stride(5) != 0) continue;
      const Fragment& a = f[i];
      const Fragment& b = f[j];
      // The third branch takes its fragment from the sum of both indexes, wrapped at the list
      // size. With 28 fragments, i = 20 and j = 10 give 30 % 28 = 2, so the name reads
      // "\\Ra|\\w+|\\Zb".
      const std::string name = std::string(a.Name) + "a|" + b.Name + "|" + f[(i + j) % f.size()].Name + "b";
      failures += Compare(name, [&](TPattern& p) {
        p.Start = Alt({Seq({a.Build(), Ch(u'a')}), b.Build(), Seq({f[(i + j) % f.size()].Build(), Ch(u'b')})});
      });
      // Longest-match mode on a sample.
      if ((i + j) % 7 == 0)
        failures += Compare(name, [&](TPattern& p) { p.Start = Alt({Seq({a.Build(), Ch(u'a')}), b.Build()}); }, true);
      if (failures > 20) return;
    }
}

TEST(OptimizerTokens, CallsAndRecursion) {
  struct Case {
    const char* name;
    std::function<void(TPattern&)> build;
  };
  // Groups belong to one pattern, so every build creates and registers its own before the tokens
  // that refer to them.
  auto group = [](TPattern& p, int n) {
    auto* g = new TPatternGroup(u"", n);
    p.AddGroup(g);
    return g;
  };
  const Case cases[] = {
      {"(\\d+|a)b(?1)1", [&](TPattern& p) {
         // The capture and the call share the same group object, which is how the call finds the
         // alternatives to run again.
         TPatternGroup* g = group(p, 1);
         p.Start = Seq({Cap(g, Alt({Rep(Class(CharSetDigit()), 1, kInf), Ch(u'a')})), Ch(u'b'),
                        TPatternToken::CreateCall(g, 0), Ch(u'1')});
       }},
      {"a(?:b(?R)?)?1*", [&](TPattern& p) {
         // Each level consumes an a before it can recurse, so the recursion ends. On "ab" the
         // inner call finds no a, and the optional repeat lets the match stop there.
         p.Start = Seq({Ch(u'a'), Rep(Group(Seq({Ch(u'b'), Rep(TPatternToken::CreateCall(p.Groups, 0), 0, 1)})), 0, 1),
                        Rep(Ch(u'1'), 0, kInf)});
       }},
      {"(?:(a)|b)(?(1)\\d|[a ])", [&](TPattern& p) {
         TPatternGroup* g = group(p, 1);
         // Next holds the branch for a set group and Alternative the one for an unset group: "a1"
         // goes through the digit class, "ba" through the class with a and space.
         TPatternToken* cond = TPatternToken::CreateGroupCondition(g);
         cond->Next = Class(CharSetDigit());
         cond->Alternative = Class(TPatternChar::CreateChars(u"a "));
         p.Start = Seq({Group(Alt({Cap(g, Ch(u'a')), Ch(u'b')})), Group(cond)});
       }},
      {"($)(\\b)(?:a|(\\G))\\d*", [&](TPattern& p) {
         // All three groups wrap tokens that consume nothing. On "a1" from the start, group 1 is
         // skipped because $ does not hold, group 2 captures an empty string, and group 3 stays
         // unset because a matches first.
         TPatternGroup* g1 = group(p, 1);
         TPatternGroup* g2 = group(p, 2);
         TPatternGroup* g3 = group(p, 3);
         p.Start = Seq({Rep(Cap(g1, TPatternToken::CreateAnchor(4)), 0, 1), Cap(g2, TPatternToken::CreateWordBoundary(1, nullptr)),
                        Group(Alt({Ch(u'a'), Cap(g3, TPatternToken::CreateAnchor(10))})),
                        Rep(Class(CharSetDigit()), 0, kInf)});
       }},
      {"(a)?(\\1)b|(\\z)", [&](TPattern& p) {
         // On "b" group 1 is skipped, so \\1 refers to an unset group. The first alternative then
         // matches only if BackrefUnsetMatchesEmpty is set.
         TPatternGroup* g1 = group(p, 1);
         TPatternGroup* g2 = group(p, 2);
         TPatternGroup* g3 = group(p, 3);
         p.Start = Alt({Seq({Rep(Cap(g1, Ch(u'a')), 0, 1), Cap(g2, TPatternToken::CreateBackref(g1, 0)), Ch(u'b')}),
                        Cap(g3, TPatternToken::CreateSubjectEdge(false))});
       }},
  };
  for (const Case& c : cases) {
    Compare(c.name, c.build);
    // The flag is set inside the build function, so both patterns get it, and the optimized one
    // before it is optimized.
    Compare(std::string(c.name) + " [unset backreference empty]", [&](TPattern& p) {
      c.build(p);
      p.BackrefUnsetMatchesEmpty = true;
    });
  }
}

}  // namespace
}  // namespace vtq
