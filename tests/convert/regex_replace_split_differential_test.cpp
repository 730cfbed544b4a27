// Replace and split actions converted between flavors, against our own
// engine. A replace action whose regex and replacement convert without any
// message must replace every subject alike in the source's flavors and in
// the target's; a split action whose regex converts silently and whose
// split options add nothing to Unsupported and Differences must split
// every subject into the same list.
#include <map>
#include <random>
#include <set>

#include "buffer/unicode_string_data.h"
#include "convert/regex_replace_converter.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "pattern/pattern_replace.h"
#include "pattern/pattern_split.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// A regex flavor with a replacement flavor that goes with it.
struct ReplaceSide {
  // Number of a TRegexFlavor, cast where it is used. It also names the side in the keys of the
  // expected disagreements, so renumbering a side changes its keys.
  int Regex;
  int Replace;
};
// Each side serves as source against the nine others. The regex flavor numbers must stay distinct:
// the test skips a target whose Regex equals the source's, so two entries sharing a number would
// go uncompared with each other.
constexpr ReplaceSide kReplaceSides[] = {
    {5, rrfDotNET11},   {13, rrfJava7},   {20, rrfPerl522}, {42, rrfPCRE1010}, {80, rrfJavaScriptChrome},
    {94, rrfPython35},  {98, rrfRuby19},  {101, rrfTcl86},  {117, rrfOracle},  {124, rrfStdReEcmaAnsiVC2015},
};

// Disagreements the converter cannot avoid, each with its reason:
// "source regex flavor->target regex flavor regex / replacement".
const std::map<std::string, std::string> kExpectedReplaceDisagreements = {};

// Results are matched up by position in this list. It holds an empty subject, one with a final
// line feed, and some with "$", "&" and digits as plain subject text.
const std::u16string kSubjects[] = {u"", u"a", u"ab", u"ba1", u"aab b", u"xAb\n", u"b$a&", u"12ab"};

std::string GenerateRegex(std::mt19937& R) {
  static const char* const kAtoms[] = {"(a)", "(b)?", "(?<n>a)", "(ab|b)", "x", "a", "b*", "(a*)", "1", "(?:a|b)"};
  std::string s;
  // R() % 3 is 0 to 2, so one to three atoms are joined. The C++ standard fixes the output of
  // mt19937, so a seed gives the same regexes with any standard library; one more draw, or one
  // more atom, changes the actions that follow.
  const int n = 1 + int(R() % 3);
  for (int i = 0; i < n; ++i) s += kAtoms[R() % std::size(kAtoms)];
  return s;
}

std::string GenerateReplacement(std::mt19937& R) {
  // Reference forms of several flavors are mixed, so an atom that is a reference in one flavor can
  // be plain text in another. Neighbours can also merge: "$1" followed by "1" gives "$11", and
  // "\U" may come without its "\E".
  static const char* const kAtoms[] = {"$1",   "${1}", "\\1",  "\\g<1>", "$2",  "$&",   "$0",  "\\0",  "${n}",
                                       "\\g<n>", "$+{n}", "$+",  "$`",    "$'",  "$$",   "\\\\", "&",   "\\&",
                                       "x",    "1",    "-",   "\\n",    "\\t", "$_",   "\\U", "\\E", "\\u"};
  std::string s;
  const int n = 1 + int(R() % 4);
  for (int i = 0; i < n; ++i) s += kAtoms[R() % std::size(kAtoms)];
  return s;
}

// Compiles and runs an action in one flavor pair. The compilers are members reused from run to
// run, so each run sets both flavors before it compiles.
struct ReplaceEngine {
  TRegexCompilerFlavored Compiler{false};
  TRegexReplaceCompilerFlavored ReplaceCompiler{false};
  // The replaced text of every subject, with the matcher's status after it;
  // false when the regex or the replacement does not compile.
  bool Run(const ReplaceSide& Side, const std::u16string& Regex, const std::u16string& Replacement,
           const TRegexOptionsFlavored& Options, std::vector<std::u16string>& Results) {
    Compiler.Flavor = TRegexFlavor(Side.Regex);
    std::unique_ptr<TPattern> p = Compiler.CompileWithOptions(Regex, Options);
    if (!p) return false;
    // The matcher takes over the pattern and p is null from here on; the replacement compiler
    // therefore gets the pattern through m.
    TPatternMatcher m(std::move(p));
    ReplaceCompiler.ReplaceFlavor = TRegexReplaceFlavor(Side.Replace);
    // Options belongs to the regex alone. The replacement is compiled with options as they are
    // constructed.
    TRegexOptionsFlavored ro;
    std::unique_ptr<TPatternReplacement> rep = ReplaceCompiler.CompileWithOptions(m.Pattern.get(), Replacement, ro);
    if (!rep) return false;
    // Cleared once both compilations have succeeded. After a false return Results still has its
    // earlier content and must not be read.
    Results.clear();
    for (const std::u16string& s : kSubjects) {
      TKVEditorDataUnicodeString source(s), target;
      ReplaceAllInto(m, rep.get(), &source, &target);
      // The status becomes one character after a bar, so a result "xb" with status 1 is stored as
      // "xb|1". Equal texts with different matcher statuses thus count as a disagreement.
      Results.push_back(target.Text + u"|" + char16_t(u'0' + int(m.Status)));
    }
    return true;
  }
};

TEST(ReplaceDifferential, SilentConversionsReplaceAlike) {
  std::mt19937 random(82);
  std::vector<std::pair<std::string, std::string>> actions;
  // A braced list is evaluated from left to right, so the regex is drawn before the replacement.
  // As arguments of an ordinary call the two draws could swap and the seed would give other
  // actions.
  for (int i = 0; i < 64; ++i) actions.push_back({GenerateRegex(random), GenerateReplacement(random)});

  TRegexConverter c;
  TRegexReplaceConverter rc;
  ReplaceEngine source, target;
  int compared = 0;
  // Actions are not checked for repeats, and the set folds identical messages into one.
  std::set<std::string> failures;
  for (const ReplaceSide& s : kReplaceSides) {
    for (const auto& [regex, replacement] : actions) {
      TRegexOptionsFlavored so;
      so.SetFlavorDefaults(TRegexFlavor(s.Regex));
      // Switched off after the flavor defaults are set, so that these assignments have the last
      // word over the defaults.
      so.MultiLine = so.CaseInsensitive = so.DotAll = so.FreeSpacing = false;
      so.RestrictToFlavor(TRegexFlavor(s.Regex));
      std::vector<std::u16string> expected;
      // An action that does not compile in its source flavor has no expected results, so it is
      // dropped for all targets at once.
      if (!source.Run(s, Utf8ToUtf16(regex), Utf8ToUtf16(replacement), so, expected)) continue;
      for (const ReplaceSide& t : kReplaceSides) {
        if (t.Regex == s.Regex) continue;
        // Fresh copies for each target: what a conversion does to its options cannot reach the
        // next target, and so stays as the source engine used it.
        TRegexOptionsFlavored from = so, to;
        to.SetFlavorDefaults(TRegexFlavor(t.Regex));
        to.MultiLine = to.CaseInsensitive = to.DotAll = to.FreeSpacing = false;
        c.SetSourceFlavor(TRegexFlavor(s.Regex));
        c.SetTargetFlavor(TRegexFlavor(t.Regex));
        c.Purpose = 1;
        // Carries the groups from the regex conversion to the replacement conversion, which is why
        // the regex has to be converted first.
        TRegexConverterGroupList groups;
        const std::u16string convertedRegex = c.Convert(Utf8ToUtf16(regex), from, to, groups);
        if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
        rc.SetSourceFlavor(TRegexReplaceFlavor(s.Replace));
        rc.SetTargetFlavor(TRegexReplaceFlavor(t.Replace));
        TRegexOptionsFlavored rso, rto;
        const std::u16string converted = rc.Convert(Utf8ToUtf16(replacement), rso, rto, groups, &c);
        // The replacement conversion also gets c, so the regex converter's Differences are looked
        // at a second time.
        if (!rc.Errors.Empty() || !rc.Unsupported.Empty() || !rc.Differences.Empty() || !c.Differences.Empty())
          continue;
        const std::string key = std::to_string(s.Regex) + "->" + std::to_string(t.Regex) + " " + regex + " / " +
                                replacement;
        const std::string shown = key + " => " + Utf16ToUtf8(convertedRegex) + " / " + Utf16ToUtf8(converted);
        std::vector<std::u16string> got;
        // Counted before the target runs, so a converted action that fails to compile there counts
        // as compared and also fails.
        ++compared;
        if (!target.Run(t, convertedRegex, converted, to, got)) {
          failures.insert(shown + " does not compile");
          continue;
        }
        // Both vectors have one entry per subject, since both runs returned true. The first
        // differing subject ends the loop, giving at most one message per action and target.
        for (size_t i = 0; i < std::size(kSubjects); ++i)
          if (got[i] != expected[i]) {
            if (!kExpectedReplaceDisagreements.count(key))
              failures.insert(shown + " on \"" + Utf16ToUtf8(kSubjects[i]) + "\": \"" + Utf16ToUtf8(expected[i]) +
                              "\" vs \"" + Utf16ToUtf8(got[i]) + "\"");
            break;
          }
      }
    }
  }
  // Guards against passing because almost nothing converts silently. The upper bound is 10 sources
  // * 64 actions * 9 targets = 5760.
  EXPECT_GT(compared, 2500);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// A regex flavor with a split flavor that goes with it.
struct SplitSide {
  int Regex;
  int Split;
};
// The Split numbers must be distinct, because the test skips a target by comparing Split and not
// Regex.
constexpr SplitSide kSplitSides[] = {{5, 4}, {13, 6}, {20, 7}, {80, 10}, {94, 12}, {98, 13}};

// Disagreements the converter cannot avoid, each with its reason:
// "source split flavor->target split flavor regex limit capture empty".
const std::map<std::string, std::string> kExpectedSplitDisagreements = {};

// A rule the split-option comparison has no message for: whether an empty
// subject gives one empty string or nothing (Perl and Ruby return an empty
// list, the others a list with one empty string).
bool EmptySubjectRuleDiffers(int SourceSplit, int TargetSplit, const std::u16string& Subject) {
  // The rule differs when either of the two flags differs. A subject that is not empty is never
  // excused, whatever the flags are.
  const uint64_t mask = (uint64_t{1} << sfEmptySubjectPiece) | (uint64_t{1} << sfEmptySubjectMatchNoPiece);
  return Subject.empty() && (SplitFlavorFlags(SourceSplit) & mask) != (SplitFlavorFlags(TargetSplit) & mask);
}

std::string GenerateSplitRegex(std::mt19937& R) {
  static const char* const kAtoms[] = {",", "(,)", "(;)?", "b", "(b*)", ",?", "x*", "(?:,|;)", "\\s"};
  std::string s;
  const int n = 1 + int(R() % 2);
  for (int i = 0; i < n; ++i) s += kAtoms[R() % std::size(kAtoms)];
  // Alternation binds loosest, so the suffix adds a branch to the whole regex: ",b" becomes
  // ",b|;", which matches ",b" or ";".
  if (R() % 4 == 0) s += "|;";
  return s;
}

const std::u16string kSplitSubjects[] = {u"",      u"a",       u"a,b",    u",a,,b,", u"a;b,c d",
                                         u"a,;b,", u"x,,;y b", u",;,bb;", u"a b,"};

std::string Describe(const TSplitItems& Items) {
  std::string s = Items.Complete ? "[" : "(incomplete)[";
  for (const std::u16string& i : Items.Items) s += "\"" + Utf16ToUtf8(i) + "\" ";
  return s + "]";
}

TEST(SplitDifferential, SilentConversionsSplitAlike) {
  std::mt19937 random(83);
  std::vector<std::string> regexes;
  std::set<std::string> unique;
  // Repeats are drawn again. One or two of nine atoms, with or without the suffix, give at most 2
  // * (9 + 81) = 180 strings, so asking for many more than 20 could keep this loop from ending.
  while (regexes.size() < 20) {
    std::string r = GenerateSplitRegex(random);
    if (unique.insert(r).second) regexes.push_back(r);
  }
  const int32_t limits[] = {kSplitNoLimit, 0, 1, 2, 3, -1, -2};

  TRegexConverter c;
  TRegexCompilerFlavored compiler(false);
  int compared = 0;
  std::set<std::string> failures;
  // Splits every subject under one flavor and serves source and target alike through the shared
  // compiler. False means that the regex does not compile or the limit is not valid; Out is then
  // left as it was.
  auto splitAll = [&](int Regex, uint64_t Flags, const std::u16string& Text, const TRegexOptionsFlavored& Options,
                      int32_t Limit, bool Capture, bool Empty, std::vector<TSplitItems>& Out) {
    compiler.Flavor = TRegexFlavor(Regex);
    std::unique_ptr<TPattern> p = compiler.CompileWithOptions(Text, Options);
    if (!p) return false;
    TPatternMatcherSplitter splitter(std::move(p));
    // Set before the limit check, so that the check and the splitting work under the same flags.
    splitter.SplitFlags = Flags;
    if (!splitter.IsValidLimit(Limit)) return false;
    Out.clear();
    for (const std::u16string& s : kSplitSubjects) {
      TKVEditorDataUnicodeString data(s);
      Out.push_back(SplitToStrings(splitter, &data, 0, data.Size, Limit, Capture, Empty));
    }
    return true;
  };
  for (const SplitSide& s : kSplitSides) {
    for (size_t r = 0; r < regexes.size(); ++r) {
      const std::string& regex = regexes[r];
      TRegexOptionsFlavored so;
      so.SetFlavorDefaults(TRegexFlavor(s.Regex));
      so.MultiLine = so.CaseInsensitive = so.DotAll = so.FreeSpacing = false;
      so.RestrictToFlavor(TRegexFlavor(s.Regex));
      for (const int32_t limit : limits) {
        for (int flags = 0; flags < 4; ++flags) {
          // The two low bits of flags: 0 is neither, 1 capture, 2 empty, 3 both.
          const bool capture = flags & 1, empty = flags & 2;
          std::vector<TSplitItems> expected;
          if (!splitAll(s.Regex, SplitFlavorFlags(s.Split), Utf8ToUtf16(regex), so, limit, capture, empty, expected))
            continue;
          for (const SplitSide& t : kSplitSides) {
            if (t.Split == s.Split) continue;
            TRegexOptionsFlavored from = so, to;
            to.SetFlavorDefaults(TRegexFlavor(t.Regex));
            to.MultiLine = to.CaseInsensitive = to.DotAll = to.FreeSpacing = false;
            c.SetSourceFlavor(TRegexFlavor(s.Regex));
            c.SetTargetFlavor(TRegexFlavor(t.Regex));
            c.Purpose = 2;
            TRegexConverterGroupList groups;
            // The regex is converted again for every limit and flag pair, and its messages are
            // checked before the split options are converted. Any message found after
            // ConvertSplitOptions therefore comes from the options.
            const std::u16string converted = c.Convert(Utf8ToUtf16(regex), from, to, groups);
            if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
            c.SetSourceSplitFlavor(TRegexSplitFlavor(s.Split));
            c.SetTargetSplitFlavor(TRegexSplitFlavor(t.Split));
            // ConvertSplitOptions changes its arguments in place. The copies keep limit, capture
            // and empty intact for the key and for the next target.
            int32_t l = limit;
            bool cap = capture, emp = empty;
            c.ConvertSplitOptions(l, cap, emp);
            if (!c.Unsupported.Empty() || !c.Differences.Empty()) continue;
            const std::string key = std::to_string(s.Split) + "->" + std::to_string(t.Split) + " " + regex + " " +
                                    std::to_string(limit) + " " + std::to_string(capture) + " " +
                                    std::to_string(empty);
            const std::string shown = key + " => " + Utf16ToUtf8(converted) + " " + std::to_string(l) + " " +
                                      std::to_string(cap) + " " + std::to_string(emp);
            std::vector<TSplitItems> got;
            ++compared;
            if (!splitAll(t.Regex, SplitFlavorFlags(t.Split), converted, to, l, cap, emp, got)) {
              failures.insert(shown + ": the target refuses the regex or the limit");
              continue;
            }
            for (size_t i = 0; i < std::size(kSplitSubjects); ++i)
              if (got[i].Items != expected[i].Items || got[i].Complete != expected[i].Complete) {
                // Goes on to the next subject instead of leaving the loop, so an excused empty
                // subject does not hide a disagreement on a later one.
                if (EmptySubjectRuleDiffers(s.Split, t.Split, kSplitSubjects[i])) continue;
                if (!kExpectedSplitDisagreements.count(key))
                  failures.insert(shown + " on \"" + Utf16ToUtf8(kSplitSubjects[i]) + "\": " +
                                  Describe(expected[i]) + " vs " + Describe(got[i]));
                break;
              }
          }
        }
      }
    }
  }
  // The upper bound is 6 sources * 20 regexes * 7 limits * 4 flag pairs * 5 targets = 16800.
  EXPECT_GT(compared, 4000);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace vtq::testing
