// The optimizer must never change a result: generated patterns run with and
// without it over every short subject over {a, b, LF}, and the matches, their
// group spans and the find-next sequences must be the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>

#include "optimizer_harness.h"

namespace vtq::otest {
namespace {

using N = Node;

std::vector<Node> Atoms() { return {N::Ch(u'a'), N::Ch(u'b'), N::Dot(), N::AB(), N::Ref()}; }

// The repeat counts: optional and open-ended ones, and counts of two and
// more, where folding nested repetitions multiplies.
constexpr std::pair<int32_t, int32_t> kCounts[] = {{0, kPatternUnbounded}, {1, kPatternUnbounded}, {0, 1}, {1, 2},
                                                   {2, 2}, {2, 3}, {3, kPatternUnbounded}};
constexpr size_t kUnaryCount = std::size(kCounts) * 3 + 7;

// Every one-step extension of a node: the quantifiers in three modes and the
// seven kinds of group.
void Unary(const Node& n, std::vector<Node>& out) {
  for (auto [min, max] : kCounts)
    for (N::Mode m : {N::Greedy, N::Lazy, N::Possessive}) out.push_back(N::Rep(n, min, max, m));
  for (int g = N::Plain; g <= N::NotBehind; ++g) out.push_back(N::Grp(N::GroupKind(g), n));
}

// Patterns up to depth 2, all of them.
std::vector<Node> UpToDepth2() {
  std::vector<Node> d1 = Atoms();
  std::vector<Node> all = d1;
  for (const Node& a : d1) Unary(a, all);
  for (const Node& a : d1)
    for (const Node& b : d1) {
      all.push_back(N::Cat(a, b));
      all.push_back(N::Or(a, b));
    }
  return all;
}

// A depth-3 pattern: one step over patterns of depth up to 2, one of which
// has depth 2. index walks the whole space; a sample takes every k-th.
size_t Depth3Count(const std::vector<Node>& low) { return low.size() * kUnaryCount + low.size() * low.size() * 2; }

Node Depth3(const std::vector<Node>& low, size_t index) {
  const size_t unary = low.size() * kUnaryCount;
  if (index < unary) {
    std::vector<Node> out;
    Unary(low[index / kUnaryCount], out);
    return out[index % kUnaryCount];
  }
  index -= unary;
  const Node& a = low[(index / 2) / low.size()];
  const Node& b = low[(index / 2) % low.size()];
  return index % 2 ? N::Or(a, b) : N::Cat(a, b);
}

bool Full() {
  const char* v = std::getenv("VTQ_OPTIMIZER_DIFF_FULL");
  return v && *v && *v != '0';
}

// Compares one pattern over the subjects; returns the number of differences
// (reported through gtest, at most a few per pattern).
int Compare(const Node& n, const std::vector<std::u16string>& subjects, BehindStyle style,
            const std::function<void(TPattern&)>& setup = nullptr, const char* variant = "") {
  int failures = 0;
  for (const std::u16string& s : subjects) {
    auto base = Build(n, style);
    if (setup) setup(*base);
    Record plain = Run(std::move(base), s);
    auto optimized = Build(n, style);
    if (setup) setup(*optimized);
    OptimizePattern(*optimized);
    Record opt = Run(std::move(optimized), s);
    if (!(plain == opt)) {
      ADD_FAILURE() << n.Show() << variant << " on \"" << ToUtf8(s) << "\"\n  plain:     " << plain.Show()
                    << "\n  optimized: " << opt.Show();
      if (++failures >= 3) break;
    }
  }
  return failures;
}

bool HasBackref(const Node& n) {
  if (n.K == N::Backref) return true;
  for (const Node& k : n.Kids)
    if (HasBackref(k)) return true;
  return false;
}

// With the unused captures dropped as well: the matches and the captures of
// referenced groups (group 1 when the pattern has \1) stay the same.
int CompareUnusedCapture(const Node& n, const std::vector<std::u16string>& subjects) {
  const bool referenced = HasBackref(n);
  auto strip = [referenced](Record r) {
    for (Record::Match& m : r.Matches) m.Groups.resize(referenced ? 1 : 0);
    return r;
  };
  int failures = 0;
  for (const std::u16string& s : subjects) {
    Record plain = strip(Run(Build(n), s));
    auto optimized = Build(n);
    OptimizePattern(*optimized);
    OptimizePatternUnusedCapture(*optimized);
    Record opt = strip(Run(std::move(optimized), s));
    if (!(plain == opt)) {
      ADD_FAILURE() << n.Show() << " on \"" << ToUtf8(s) << "\" (unused captures dropped)\n  plain:     "
                    << plain.Show() << "\n  optimized: " << opt.Show();
      if (++failures >= 3) break;
    }
  }
  return failures;
}

TEST(OptimizerDifferential, UnusedCapturesDropped) {
  const std::vector<Node> low = UpToDepth2();
  const auto subjects = AllSubjects(u"ab\n", Full() ? 6 : 4);
  int failures = 0;
  for (const Node& n : low) failures += CompareUnusedCapture(n, subjects);
  const size_t count = Depth3Count(low);
  for (size_t i = 0; i < count && failures <= 20; i += Full() ? 1 : 211) failures += CompareUnusedCapture(Depth3(low, i), subjects);
}

// All patterns up to depth 2 over every subject up to length 5 (364
// subjects; up to length 6, 1,093 subjects, with VTQ_OPTIMIZER_DIFF_FULL=1).
TEST(OptimizerDifferential, EveryShallowPatternOverEverySubject) {
  const auto subjects = AllSubjects(u"ab\n", Full() ? 6 : 5);
  int failures = 0;
  for (const Node& n : UpToDepth2()) {
    failures += Compare(n, subjects, BehindStyle::Stepping);
    if (failures > 20) break;
  }
}

// Depth 3: a fixed sample of the space (every k-th pattern) over the
// subjects up to length 4, so the test stays quick under the sanitizers;
// VTQ_OPTIMIZER_DIFF_FULL=1 runs the whole space over subjects up to length 6.
TEST(OptimizerDifferential, DeepPatternsSampled) {
  const std::vector<Node> low = UpToDepth2();
  const size_t count = Depth3Count(low);
  const size_t step = Full() ? 1 : 97;
  const auto subjects = AllSubjects(u"ab\n", Full() ? 6 : 4);
  int failures = 0;
  for (size_t i = 0; i < count && failures <= 20; i += step) failures += Compare(Depth3(low, i), subjects, BehindStyle::Stepping);
}

// The matching rules of other flavors: empty-match rules, iteration rules,
// unset backreferences and longest-match mode, each switched alone.
TEST(OptimizerDifferential, FlavorSwitches) {
  struct Variant {
    const char* name;
    std::function<void(TPattern&)> setup;
  };
  const Variant variants[] = {
      {" [skip zero length]", [](TPattern& p) { p.SkipZeroLength = true; }},
      {" [empty after match]", [](TPattern& p) { p.AllowEmptyAfterMatch = true; p.NoEmptyAfterMatchAtEnd = false; }},
      {" [no advance after empty]", [](TPattern& p) { p.AdvanceAfterEmpty = false; }},
      {" [no empty at end after empty]", [](TPattern& p) { p.NoEmptyAtEndAfterEmpty = true; }},
      {" [reset inner captures]", [](TPattern& p) { p.ResetInnerCaptures = true; }},
      {" [fail empty iteration]", [](TPattern& p) { p.FailEmptyIteration = true; }},
      {" [unset backreference empty]", [](TPattern& p) { p.BackrefUnsetMatchesEmpty = true; }},
      {" [longest match]", [](TPattern& p) { p.LongestMatch = true; }},
      {" [deferred undo]", [](TPattern& p) { p.NegativeUndoAtOnce = false; p.AtomicCompactsStack = false; }},
  };
  const std::vector<Node> low = UpToDepth2();
  const auto subjects = AllSubjects(u"ab\n", Full() ? 5 : 3);
  const size_t count = Depth3Count(low);
  int failures = 0;
  for (const Variant& v : variants) {
    auto compare = [&](const Node& n) { return Compare(n, subjects, BehindStyle::Stepping, v.setup, v.name); };
    for (const Node& n : low) failures += compare(n);
    for (size_t i = 0; i < count && failures <= 20; i += Full() ? 7 : 997) failures += compare(Depth3(low, i));
    if (failures > 20) return;
  }
}

// Lookbehinds whose tokens read backwards, as a flavor without stepping
// lookbehinds builds them, around every shallow pattern (subjects up to
// length 3, or 5 with VTQ_OPTIMIZER_DIFF_FULL=1).
TEST(OptimizerDifferential, BackwardLookbehinds) {
  const std::vector<Node> low = UpToDepth2();
  const auto subjects = AllSubjects(u"ab\n", Full() ? 5 : 3);
  int failures = 0;
  for (const Node& inner : low) {
    for (N::GroupKind g : {N::Behind, N::NotBehind}) {
      failures += Compare(N::Cat(N::Grp(g, inner), N::Ch(u'a')), subjects, BehindStyle::Backward);
      failures += Compare(N::Cat(N::Ch(u'b'), N::Grp(g, inner)), subjects, BehindStyle::Backward);
      if (failures > 20) return;
    }
  }
}

}  // namespace
}  // namespace vtq::otest
