// The converter against our own engine: regexes generated from literals,
// escapes, the dot, alternation, anchors, word boundaries, leading mode
// modifiers, groups, lookaround and quantifiers are converted between
// flavors of every family. Whenever the converter reports nothing, the
// converted regex in the target flavor must find the same first match as the
// source regex in the source flavor on every subject. Regexes with
// references, calls, conditionals and branch resets also compare the spans
// of their groups, each source group through the number the group list
// gives it in the target regex.
#include <map>
#include <random>
#include <set>

#include "flavors/regex_compiler_flavored.h"
#include "regex/compiler_test_util.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// One flavor of each family.
constexpr int kFamilies[] = {
    5,    // .NET
    13,   // Java
    20,   // Perl
    42,   // PCRE2
    80,   // JavaScript
    94,   // Python
    98,   // Ruby
    101,  // Tcl
    113,  // POSIX ERE
    115,  // GNU ERE
    117,  // Oracle
    118,  // XML Schema
    124,  // std::regex ECMAScript
};

// Disagreements the converter cannot avoid, each with its reason:
// "source->target regex".
const std::map<std::string, std::string> kExpectedDisagreements = {};

// Regexes whose disagreements come from flavor rules the converter does not
// compare yet, in any pair of flavors, each with the rule:
const std::map<std::string, std::string> kRulesNotCompared = {
    {"^$", "a line start after a final line break, and at the end of an empty subject (Perl, PCRE, Java)"},
    {"\\B", "no non-boundary in an empty subject (Python)"},
    {"(?i)\\Ba*", "no non-boundary in an empty subject (Python)"},
    {"a?b+|\\B\\Z", "no non-boundary in an empty subject (Python)"},
    {"b+a+?(b|a)|\\B", "no non-boundary in an empty subject (Python)"},
};

// The parts are drawn in a fixed order: lead, one to three atoms, an optional second alternative,
// tail. A lead or tail is glued to the text, so with an alternation it binds to one branch: "^" +
// "a" + "|b" + "$" gives ^a|b$, where ^ belongs to a and $ to b. Values 3 to 7 of lead and tail
// add nothing, which leaves five in eight regexes without each.
std::string Generate(std::mt19937& R) {
  static const char* const kAtoms[] = {"a",    "b",     "A",    "ab",     "1",     "x",     ".",      "\\.",
                                       "\\t", "\\x41", "\\n", " ",      "(a)",   "(?:ab)", "a*",     "b+",
                                       "a?",   "x{2}",  "(?=a)", "(?<=a)", "a+?",   "(b|a)", "(?!b)a", "[ab]"};
  static const char* const kInner[] = {"\\b", "\\B", "^", "$"};
  // The list is taken by reference so that it stays an array and std::size can count its entries;
  // each pick uses up one random number.
  auto pick = [&](auto& list) { return std::string(list[R() % std::size(list)]); };
  auto sequence = [&] {
    std::string s;
    const int n = 1 + int(R() % 3);
    // One item in six is a boundary or anchor, so ^ and $ also turn up in the middle of a
    // sequence, where few subjects can satisfy them.
    for (int i = 0; i < n; ++i) s += R() % 6 == 0 ? pick(kInner) : pick(kAtoms);
    return s;
  };
  std::string regex;
  const int lead = int(R() % 8);
  if (lead == 0) regex += "(?i)";
  if (lead == 1) regex += "^";
  if (lead == 2) regex += "\\A";
  regex += sequence();
  if (R() % 3 == 0) regex += "|" + sequence();
  const int tail = int(R() % 8);
  if (tail == 0) regex += "$";
  if (tail == 1) regex += "\\z";
  if (tail == 2) regex += "\\Z";
  return regex;
}

// Results are matched to these subjects by index, so both engines have to run over the same list
// in the same order. The empty subject and those that end in a line break are there for the
// anchors, whose rules differ between flavors at exactly these places.
const std::u16string kSubjects[] = {u"",      u"a",      u"ab",    u"A",      u"ba",  u"a\nb",    u"ab\n", u"x.a",
                                    u"\tAb",  u"A1",     u"aab b", u"b\n",    u"1ab", u"xa\tb\n", u"ABA",  u"b a1x"};

// The tests keep one Engine for the source and another for the target, and reuse both for every
// flavor. Because the compiler lives on between runs, its error message can still be read after
// Run has returned false.
struct Engine {
  TRegexCompilerFlavored Compiler{false};
  // The first match on every subject, with the spans of groups 0 to
  // Groups; false when the regex does not compile.
  bool Run(int Flavor, const std::u16string& Regex, const TRegexOptionsFlavored& Options,
           std::vector<SearchResult>& Results, int Groups = 0) {
    // The flavor has to be set before compiling, since the same compiler was last used for some
    // other flavor.
    Compiler.Flavor = TRegexFlavor(Flavor);
    std::unique_ptr<TPattern> p = Compiler.CompileWithOptions(Regex, Options);
    if (!p) return false;
    TPatternMatcher m(std::move(p));
    // Clearing happens only after a successful compile, so a false return leaves Results as the
    // caller passed it in.
    Results.clear();
    for (const std::u16string& s : kSubjects) Results.push_back(Search(m, s, Groups));
    return true;
  }
};

// Regexes built around capturing groups and what refers to them.
std::string GenerateWithReferences(std::mt19937& R) {
  // Two entries share the name n, so a regex can hold duplicate names, and the branch reset gives
  // one number to two groups. Both make the mapping of group numbers between flavors harder than
  // counting parentheses.
  static const char* const kGroups[] = {"(a)",     "(b|ab)",     "(?<n>a)",  "(?:(a)|b)", "(a)?",
                                        "(?|(a)|(b))", "(?<m>b)?", "(A|1)",   "(a*)",      "(?<n>b)"};
  // Many of these are syntax in a few flavors only, and a reference may come before its group or
  // point at a group that was never drawn. No attempt is made to avoid that here: the test skips a
  // regex that its source flavor does not compile.
  static const char* const kRefs[] = {"\\1",     "\\k<n>", "\\g{-1}", "(?1)",   "(?&n)",  "(?(1)b|x)",
                                      "(?(<n>)a)", "\\2",    "(?P=n)",   "\\g{1}", "(?(R)a)", "x"};
  static const char* const kPlain[] = {"a", "b", "x", "\\b", "1", ".", "a+"};
  auto pick = [&](auto& list) { return std::string(list[R() % std::size(list)]); };
  std::string regex;
  const int n = 2 + int(R() % 3);
  for (int i = 0; i < n; ++i) {
    const int k = int(R() % 5);
    // Out of five values, 0 and 1 pick a group, 2 and 3 a reference and 4 plain text, so groups
    // and references each make up about two fifths of the pieces.
    regex += k < 2 ? pick(kGroups) : k < 4 ? pick(kRefs) : pick(kPlain);
  }
  if (R() % 4 == 0) regex += "|" + pick(kGroups) + pick(kRefs);
  return regex;
}

TEST(ConverterDifferential, SilentConversionsMatchTheSame) {
  // The fixed seed makes mt19937 give the same sequence on every run, which keeps the regexes, and
  // so the keys in the tables of exceptions, stable. A changed seed, atom list or order of draws
  // yields other regexes.
  std::mt19937 random(79);
  std::vector<std::string> regexes;
  for (int i = 0; i < 60; ++i) regexes.push_back(Generate(random));

  TRegexConverter c;
  Engine source, target;
  int compared = 0;
  // Failures are gathered and reported after all pairs have run, sorted by their text, so one bad
  // conversion does not hide the others.
  std::set<std::string> failures;
  // Each regex runs under one set of options on both sides: plain,
  // case-insensitive, multi-line or dot-all.
  auto setOptions = [](TRegexOptionsFlavored& o, size_t variant) {
    // The variant is the regex's index modulo 4: regex 6 runs as variant 2, multi-line. Free
    // spacing stays off in all four, because the generated regexes contain a literal space that
    // would otherwise be ignored.
    o.MultiLine = variant == 2;
    o.CaseInsensitive = variant == 1;
    o.DotAll = variant == 3;
    o.FreeSpacing = false;
  };
  for (int s : kFamilies) {
    for (size_t r = 0; r < regexes.size(); ++r) {
      const std::string& regex = regexes[r];
      TRegexOptionsFlavored so;
      so.SetFlavorDefaults(TRegexFlavor(s));
      setOptions(so, r % 4);
      so.RestrictToFlavor(TRegexFlavor(s));
      std::vector<SearchResult> expected;
      // The expected results do not depend on the target, so they are computed once here and
      // compared with each of the twelve other flavors.
      if (!source.Run(s, Utf8ToUtf16(regex), so, expected)) continue;
      for (int t : kFamilies) {
        if (t == s) continue;
        // The converter gets a copy, so the options that the next target starts from stay as they
        // are. The target engine later runs with the same object that was passed to Convert.
        TRegexOptionsFlavored from = so, to;
        to.SetFlavorDefaults(TRegexFlavor(t));
        setOptions(to, r % 4);
        c.SetSourceFlavor(TRegexFlavor(s));
        c.SetTargetFlavor(TRegexFlavor(t));
        TRegexConverterGroupList groups;
        const std::u16string converted = c.Convert(Utf8ToUtf16(regex), from, to, groups);
        // Only a conversion with all three lists empty claims to be exact. One that reports
        // anything has warned the user and is not held to the same matches.
        if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
        const std::string key = std::to_string(s) + "->" + std::to_string(t) + " " + regex;
        std::vector<SearchResult> got;
        // Counted before the target compiles, so a conversion that fails to compile still counts
        // as a silent one.
        ++compared;
        // A silent conversion that the target rejects is a failure in any case; the tables of
        // exceptions are consulted only for differing matches.
        if (!target.Run(t, converted, to, got)) {
          failures.insert(key + " => " + Utf16ToUtf8(converted) + " does not compile: " +
                          Utf16ToUtf8(target.Compiler.ErrorMessage()));
          continue;
        }
        for (size_t i = 0; i < std::size(kSubjects); ++i)
          if (got[i] != expected[i]) {
            // The first table excuses one regex in one direction, under a key such as "20->94 ^$"
            // for Perl to Python; the second excuses a regex in every pair of flavors.
            if (!kExpectedDisagreements.count(key) && !kRulesNotCompared.count(regex))
              failures.insert(key + " => " + Utf16ToUtf8(converted) + " on \"" + Utf16ToUtf8(kSubjects[i]) +
                              "\": " + Describe(expected[i]) + " vs " + Describe(got[i]));
            // The first differing subject settles the pair, so each key adds at most one failure
            // however many subjects disagree.
            break;
          }
      }
    }
  }
  // Guards against passing for lack of work: a converter that reported something for nearly every
  // regex would leave nothing to compare. The ceiling is 13 sources times 12 targets times 60
  // regexes, or 9360.
  EXPECT_GT(compared, 1000);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

TEST(ConverterDifferential, SilentReferenceConversionsMatchTheSameGroups) {
  std::mt19937 random(80);
  std::set<std::string> unique;
  std::vector<std::string> regexes;
  while (regexes.size() < 80) {
    std::string r = GenerateWithReferences(random);
    // The set only detects repeats; the vector keeps the order of generation, so the list is 80
    // distinct regexes.
    if (unique.insert(r).second) regexes.push_back(r);
  }

  TRegexConverter c;
  Engine source, target;
  int compared = 0;
  std::set<std::string> failures;
  for (int s : kFamilies) {
    for (const std::string& regex : regexes) {
      TRegexOptionsFlavored so;
      so.SetFlavorDefaults(TRegexFlavor(s));
      so.MultiLine = so.CaseInsensitive = so.DotAll = so.FreeSpacing = false;
      so.RestrictToFlavor(TRegexFlavor(s));
      for (int t : kFamilies) {
        if (t == s) continue;
        TRegexOptionsFlavored from = so, to;
        to.SetFlavorDefaults(TRegexFlavor(t));
        to.MultiLine = to.CaseInsensitive = to.DotAll = to.FreeSpacing = false;
        c.SetSourceFlavor(TRegexFlavor(s));
        c.SetTargetFlavor(TRegexFlavor(t));
        TRegexConverterGroupList groups;
        const std::u16string converted = c.Convert(Utf8ToUtf16(regex), from, to, groups);
        if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
        // The tree belongs to the converter and describes the regex just converted, so the count
        // is read before the next Convert.
        const int sourceGroups = c.Tree.GroupCount;
        // Source group number -> target number, for groups that capture in
        // the target.
        std::vector<std::pair<int, int>> map;
        // Groups are numbered from 1, as 0 is the whole match. A source group that the list does
        // not know, or that has no positive target number, is left out and its span is not
        // compared.
        for (int n = 1; n <= sourceGroups; ++n)
          if (const TRegexConverterGroup* g = groups.FindBySourceNumber(n); g && g->Number > 0)
            map.push_back({n, g->Number});
        std::vector<SearchResult> expected, got;
        // Unlike in the test above, the source runs inside the target loop, because the number of
        // groups to record is known only after the conversion.
        if (!source.Run(s, Utf8ToUtf16(regex), so, expected, sourceGroups)) continue;
        const std::string key = std::to_string(s) + "->" + std::to_string(t) + " " + regex;
        ++compared;
        // The target records as many groups as the list counts, which may differ from the source's
        // number; the mapped numbers index into these spans.
        if (!target.Run(t, converted, to, got, groups.Count)) {
          failures.insert(key + " => " + Utf16ToUtf8(converted) + " does not compile: " +
                          Utf16ToUtf8(target.Compiler.ErrorMessage()));
          continue;
        }
        for (size_t i = 0; i < std::size(kSubjects); ++i) {
          bool same = got[i].Found == expected[i].Found;
          // Spans are compared only when both sides matched. If the list maps source group 1 to
          // target group 2, Spans[1] of the source has to equal Spans[2] of the target.
          if (same && expected[i].Found) {
            same = got[i].Spans[0] == expected[i].Spans[0];
            // Here from is a group number and hides the options of the same name.
            for (auto [from, into] : map)
              same = same && got[i].Spans[size_t(into)] == expected[i].Spans[size_t(from)];
          }
          if (!same) {
            if (!kExpectedDisagreements.count(key))
              failures.insert(key + " => " + Utf16ToUtf8(converted) + " on \"" + Utf16ToUtf8(kSubjects[i]) +
                              "\": " + Describe(expected[i]) + " vs " + Describe(got[i]));
            break;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 300);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// Whole classes with ranges, negation, shorthands and set operations.
TEST(ConverterDifferential, SilentClassConversionsMatchTheSame) {
  // Several of these are read differently by different flavors. In Java [a[b]] is a union that
  // matches a or b, while Perl reads a class of a, [ and b followed by a literal ]. Likewise &&
  // and -[b] are set operations only in some flavors, and the reversed range [b-a] is there to be
  // rejected.
  static const char* const kClasses[] = {"[a-c]",  "[^ab]",    "[\\d_]",      "[a-z&&[^b]]", "[a-z-[b]]", "\\w+",
                                         "\\D",    "[^\\s]",   "[a\\W]",       "[\\S]",      "[b-a]",     "[-a]",
                                         "[]a]",   "[^]a]",    "[a[b]]",      "\\s",        "[A-Fx]",    "[\\t-\\r]",
                                         "[^\\n]", "[.1-3]",   "[\\da-b]+", "x[^\\d]"};
  std::mt19937 random(81);
  std::vector<std::string> regexes;
  for (int i = 0; i < 60; ++i) {
    std::string r;
    const int n = 1 + int(random() % 3);
    for (int k = 0; k < n; ++k) r += kClasses[random() % std::size(kClasses)];
    regexes.push_back(r);
  }
  TRegexConverter c;
  Engine source, target;
  int compared = 0;
  std::set<std::string> failures;
  for (int s : kFamilies) {
    for (size_t r = 0; r < regexes.size(); ++r) {
      const std::string& regex = regexes[r];
      TRegexOptionsFlavored so;
      so.SetFlavorDefaults(TRegexFlavor(s));
      so.MultiLine = so.DotAll = so.FreeSpacing = false;
      // Every third regex, 20 of the 60, runs case-insensitively.
      so.CaseInsensitive = r % 3 == 0;
      so.RestrictToFlavor(TRegexFlavor(s));
      std::vector<SearchResult> expected;
      if (!source.Run(s, Utf8ToUtf16(regex), so, expected)) continue;
      for (int t : kFamilies) {
        if (t == s) continue;
        TRegexOptionsFlavored from = so, to;
        to.SetFlavorDefaults(TRegexFlavor(t));
        to.MultiLine = to.DotAll = to.FreeSpacing = false;
        // Copied from the source options after RestrictToFlavor, so both sides use the value that
        // the source really ran with.
        to.CaseInsensitive = so.CaseInsensitive;
        c.SetSourceFlavor(TRegexFlavor(s));
        c.SetTargetFlavor(TRegexFlavor(t));
        TRegexConverterGroupList groups;
        const std::u16string converted = c.Convert(Utf8ToUtf16(regex), from, to, groups);
        if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
        const std::string key = std::to_string(s) + "->" + std::to_string(t) + " " + regex;
        std::vector<SearchResult> got;
        ++compared;
        if (!target.Run(t, converted, to, got)) {
          failures.insert(key + " => " + Utf16ToUtf8(converted) + " does not compile: " +
                          Utf16ToUtf8(target.Compiler.ErrorMessage()));
          continue;
        }
        for (size_t i = 0; i < std::size(kSubjects); ++i)
          if (got[i] != expected[i]) {
            // Only the table for single pairs excuses a difference here; the rules listed by regex
            // alone apply to the first test.
            if (!kExpectedDisagreements.count(key))
              failures.insert(key + " => " + Utf16ToUtf8(converted) + " on \"" + Utf16ToUtf8(kSubjects[i]) +
                              "\": " + Describe(expected[i]) + " vs " + Describe(got[i]));
            break;
          }
      }
    }
  }
  EXPECT_GT(compared, 500);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace vtq::testing
