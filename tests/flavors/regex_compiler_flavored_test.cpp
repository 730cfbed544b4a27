// The flavored regex compiler: a regex compiled for a flavor matches what
// that flavor matches, and every pattern carries the flavor's switches.
#include "flavors/regex_compiler_flavored.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>

#include "buffer/block_store.h"
#include "flavor_data.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/flavor_lookups.h"
#include "pattern/pattern_dump.h"
#include "flavored_compile_test_util.h"
#include "flavored_parser_test_util.h"
#include "text/case_conversion.h"

namespace vtq {
namespace {

using testing::CompileFlavored;
using testing::FlavoredMatch;
using testing::MatchFlavored;
using testing::PlainOptions;
using testing::Search;
using testing::SearchResult;

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The flavor whose identifier is given.
int F(const char16_t* id) { return RegexFlavorFromID(id); }

struct MatchCase {
  int Flavor;
  std::u16string Regex;
  std::u16string Subject;
  int32_t Start, End;  // -1: no match
  std::function<void(TRegexOptionsFlavored&)> Options = nullptr;
};

void RunCases(const std::vector<MatchCase>& cases) {
  TRegexCompilerFlavored c(false);
  for (const MatchCase& k : cases) {
    ASSERT_GE(k.Flavor, 0);
    TRegexOptionsFlavored o = PlainOptions();
    if (k.Options) k.Options(o);
    const FlavoredMatch m = MatchFlavored(c, k.Flavor, k.Regex, k.Subject, o);
    const std::string what = U8(RegexFlavorID(k.Flavor)) + " /" + U8(k.Regex) + "/ on \"" + U8(k.Subject) + "\"";
    ASSERT_TRUE(m.Compiled) << what << ": " << U8(m.Error);
    if (k.Start < 0) {
      EXPECT_FALSE(m.Found()) << what << " matched at " << m.Spans[0].first;
    } else {
      ASSERT_TRUE(m.Found()) << what;
      EXPECT_EQ(m.Spans[0], std::make_pair(k.Start, k.End)) << what;
    }
  }
}

std::u16string Nested(int depth, const std::u16string& lead = u"") {
  return lead + std::u16string(static_cast<size_t>(depth), u'(') + u"a" + std::u16string(static_cast<size_t>(depth), u')');
}

// Runs Body on a thread with a large stack: the compiler and the tree's
// destructor recurse once per nesting level, and sanitizer frames are big.
void WithLargeStack(const std::function<void()>& Body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t{1} << 30);
  pthread_t thread;
  auto run = [](void* body) -> void* {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&Body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Deep nesting parses in the flavors whose mode modifiers hold for the whole
// regex wherever they stand (the Python flavors): they ask for the modes at
// every group, and one walk of the tree each made the parse quadratic,
// minutes for this depth under the sanitizers.
TEST(RegexParserFlavored, DeepNestingParsesWhereModesHoldForTheWholeRegex) {
  WithLargeStack([] {
    TRegexParserFlavored parser(false);
    int flavors = 0;
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      if (!RegexFlavorHas(TRegexFlavor(f), faGlobalModeModifier)) continue;
      ++flavors;
      for (const std::u16string& regex : {Nested(3000), Nested(3000, u"(?i)")}) {
        const testing::FlavoredParse p = testing::ParseFlavored(parser, f, regex);
        EXPECT_EQ(p.Tree->GroupCount, 3000) << U8(RegexFlavorID(f));
      }
    }
    EXPECT_GT(flavors, 0);
  });
}

TEST(RegexCompilerFlavored, PatternSwitchesFollowTheFlavorRows) {
  // Every flavor's new pattern carries the switches the table lists for it.
  const auto rows = testdata::ReadTsv("pattern_switches.tsv");
  std::map<std::string, const testdata::Row*> byId;
  for (const auto& r : rows) {
    std::stringstream ids(r.at("identifiers"));
    std::string id;
    while (ids >> id) byId[id] = &r;
  }
  ASSERT_EQ(byId.size(), size_t(kRegexFlavorCount));
  TRegexCompilerFlavored c(false);
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    const testdata::Row& r = *byId.at(U8(RegexFlavorID(f)));
    c.Flavor = TRegexFlavor(f);
    std::unique_ptr<TPattern> p = c.CompileRegex(u"a", false, false, false);
    ASSERT_TRUE(p) << f;
    const std::pair<const char*, bool> switches[] = {
        {"CheckEmptyMatch", p->CheckEmptyMatch},
        {"AllowEmptyAfterMatch", p->AllowEmptyAfterMatch},
        {"NoEmptyAfterMatchAtEnd", p->NoEmptyAfterMatchAtEnd},
        {"AdvanceAfterEmpty", p->AdvanceAfterEmpty},
        {"NoEmptyAtEndAfterEmpty", p->NoEmptyAtEndAfterEmpty},
        {"ResetInnerCaptures", p->ResetInnerCaptures},
        {"FailEmptyIteration", p->FailEmptyIteration},
        {"AtomicCompactsStack", p->AtomicCompactsStack},
        {"LookaroundCompactsStack", p->LookaroundCompactsStack},
        {"NegativeUndoAtOnce", p->NegativeUndoAtOnce},
        {"PossessiveCompactsStack", p->PossessiveCompactsStack},
        {"BackrefUnsetMatchesEmpty", p->BackrefUnsetMatchesEmpty},
        {"SearchStartIsEdge", p->SearchStartIsEdge},
    };
    // Tcl's and PostgreSQL's engine unset the groups of earlier iterations
    // and skip an empty optional one (TclGroupsInRepeats): their patterns
    // take both switches whatever the row says.
    const bool tclCaptures = f >= rfTcl84 && f <= rfPostgresERE;
    for (auto [name, value] : switches) {
      const bool overridden =
          tclCaptures && (std::string(name) == "ResetInnerCaptures" || std::string(name) == "FailEmptyIteration");
      EXPECT_EQ(overridden || r.at(name) == "1", value) << U8(RegexFlavorID(f)) << " " << name;
    }
  }
}

TEST(RegexCompilerFlavored, WholeSubjectAndLookbehindAlternatives) {
  const int xml = F(u"xml");
  ASSERT_TRUE(RegexFlavorHas(xml, 0, 38));
  const int pcre = F(u"pcre");
  ASSERT_TRUE(RegexFlavorHas(pcre, 6, 78) && !RegexFlavorHas(pcre, 6, 79) && !RegexFlavorHas(pcre, 6, 81));
  RunCases({
      {xml, u"a", u"ba", -1, -1},
      {xml, u"a", u"a", 0, 1},
      {xml, u"a|ba", u"ba", 0, 2},
      {xml, u"b|a", u"ab", -1, -1},
      {pcre, u"(?<=ab|cde)x", u"abx", 2, 3},
      {pcre, u"(?<=ab|cde)x", u"zcdex", 4, 5},
      {pcre, u"(?<=ab|cde)x", u"bdx", -1, -1},
      {pcre, u"(?<!ab|cde)x", u"abx", -1, -1},
      {pcre, u"(?<!ab|cde)x", u"cdex", -1, -1},
      {pcre, u"(?<!ab|cde)x", u"cdxex", 2, 3},
      {pcre, u"(?<=a\\d)b", u"a1b", 2, 3},
      {pcre, u"(?<!a)b", u"ab cb", 4, 5},
      // A lookbehind at the subject start has nothing to step back over.
      {pcre, u"(?<=a)b", u"b", -1, -1},
  });
}

// One matcher for every search, as a search window keeps it: the longest
// match that a leftmost-longest flavor kept (one that ends before the end of
// the subject) must not reach the next pattern, where an empty regex matches
// the empty string at the start.
TEST(RegexCompilerFlavored, AnEmptyRegexAfterALongestMatch) {
  const int egrep = rfStdReEGrepWideCBXE3;
  ASSERT_TRUE(RegexFlavorHas(egrep, faLeftmostLongest));
  TRegexCompilerFlavored compiler(false);
  TPatternMatcher matcher;
  auto search = [&](int flavor, const std::u16string& regex, const std::u16string& subject) {
    compiler.Flavor = TRegexFlavor(flavor);
    matcher.Pattern = compiler.CompileWithOptions(regex, PlainOptions());
    EXPECT_NE(matcher.Pattern, nullptr) << U8(regex);
    TKVEditorDataUnicodeString data(subject);
    std::pair<int32_t, int32_t> span{-2, -2};
    if (matcher.Pattern && matcher.FindInData(&data)) span = {matcher.MatchStart.Offset, matcher.MatchEnd.Offset};
    matcher.Clear();
    matcher.Pattern.reset();
    return span;
  };
  for (int flavor : {egrep, F(u"pcre"), 4}) {
    EXPECT_EQ(search(egrep, u"a+|ab", u"abc"), std::make_pair(0, 4));
    EXPECT_EQ(search(flavor, u"", u"xy"), std::make_pair(0, 0)) << flavor;
  }
}

// An inline "x" makes the whitespace after it insignificant up to the end of
// its group, a span "(?x:...)" only inside the span, and "(?-x)" takes it back,
// also when free-spacing is the option of the whole regex.
TEST(RegexCompilerFlavored, InlineFreeSpacingHasTheScopeOfItsGroup) {
  const int pcre = F(u"pcre1020");
  ASSERT_TRUE(RegexFlavorHas(pcre, 6, 175));
  const auto freeSpacing = [](TRegexOptionsFlavored& o) { o.FreeSpacing = true; };
  RunCases({
      {pcre, u"(?x) a (?# c) b", u"ab", 0, 2},
      {pcre, u"(?x)a(?#c)b", u"ab", 0, 2},
      {pcre, u"ab cd (?x) de fg", u"ab cd defg", 0, 10},
      {pcre, u"(a (?x)b c)d e", u"a bcd e", 0, 7},
      {pcre, u"(a (?x)b c)d e", u"a bcde", -1, -1},
      {pcre, u"(a b(?x)c d (?-x)e f)", u"a bcde f", 0, 8},
      {pcre, u"((?x)x y z | a b c)", u"abc", 0, 3},
      {pcre, u"a(?x: b c )d", u"abcd", 0, 4},
      {pcre, u"a(?x: b c )d", u"abc d", -1, -1},
      {pcre, u"(?-x: )", u"a b", 1, 2, freeSpacing},
      {pcre, u"a (?-x)b c", u"ab c", 0, 4, freeSpacing},
  });
}

// Under free-spacing each engine skips its own white space and ends a "#"
// comment at its own line breaks; the rest is literal text. The tree (what the
// explanations show) and the match agree with the engine. Recorded from
// perl 5.36, Python 3.11, Java 17, tclsh 8.6, PHP's PCRE2 10.42 and Ruby 3.1.
TEST(RegexCompilerFlavored, FreeSpacingSkipsTheEnginesOwnWhiteSpace) {
  const std::u16string spaces = u"\t\n\v\f\r \u0085\u00A0\u1680\u180E\u2000\u200B\u200E\u200F\u2028\u2029\u202F\u3000\uFEFF";
  const std::u16string breaks = u"\n\v\f\r\u0085\u2028\u2029";
  const struct {
    const char16_t* Flavor;
    const char* Spaces;    // per character of `spaces`: s skipped, l literal
    const char* Comments;  // per character of `breaks` after "#x": s the comment ends
                           // there and it is skipped, l it ends and the break is
                           // literal, o the comment goes on
  } engines[] = {
      {u"perl522", "ssssssslllllsssslll", "soooooo"},  {u"pcre1020", "ssssssslllllsssslll", "soooooo"},
      {u"python35", "sssssslllllllllllll", "soooooo"}, {u"java8", "sssssslllllllllllll", "sooslll"},
      {u"tcl86", "ssssssssssssllsssss", "soooooo"},     {u"ruby22", "sslssslllllllllllll", "soooooo"},
  };
  TRegexCompilerFlavored c(false);
  TRegexOptionsFlavored o = PlainOptions();
  o.FreeSpacing = true;
  auto literalText = [](const testing::FlavoredParse& r) {
    std::u16string text;
    TRegexTree::AnyToken(r.Tree->Root.get(), [&](const TRegexTreeToken* t) {
      if (t->TokenType == rttLiteral) text += t->Text;
      return false;
    });
    return text;
  };
  auto outcome = [&](int f, const std::u16string& regex, char16_t ch) {
    const std::u16string skipped = u"ab", literal = std::u16string(u"a") + ch + u"b";
    auto parsed = testing::ParseFlavored(f, regex, testing::kStrict, [](auto& x) { x.FreeSpacing = true; });
    const std::u16string text = literalText(parsed);
    const char byTree = text == skipped ? 's' : text == literal ? 'l' : text == u"a" ? 'o' : '?';
    const std::u16string anchored = u"^" + regex + u"$";
    char byMatch = '?';
    for (auto [subject, letter] : {std::pair{skipped, 's'}, std::pair{literal, 'l'}, std::pair{std::u16string(u"a"), 'o'}})
      if (byMatch == '?' && MatchFlavored(c, f, anchored, subject, o).Found()) byMatch = letter;
    return std::pair{byTree, byMatch};
  };
  for (const auto& e : engines) {
    const int f = F(e.Flavor);
    ASSERT_GE(f, 0) << U8(e.Flavor);
    for (size_t i = 0; i < spaces.size(); ++i) {
      const auto [byTree, byMatch] = outcome(f, std::u16string(u"a") + spaces[i] + u"b", spaces[i]);
      EXPECT_EQ(byTree, e.Spaces[i]) << U8(e.Flavor) << " U+" << std::hex << int(spaces[i]);
      EXPECT_EQ(byMatch, e.Spaces[i]) << U8(e.Flavor) << " U+" << std::hex << int(spaces[i]);
    }
    for (size_t i = 0; i < breaks.size(); ++i) {
      const auto [byTree, byMatch] = outcome(f, std::u16string(u"a#x") + breaks[i] + u"b\n", breaks[i]);
      EXPECT_EQ(byTree, e.Comments[i]) << U8(e.Flavor) << " comment U+" << std::hex << int(breaks[i]);
      EXPECT_EQ(byMatch, e.Comments[i]) << U8(e.Flavor) << " comment U+" << std::hex << int(breaks[i]);
    }
  }
  // Inside a class Java skips only its own white space as well.
  EXPECT_TRUE(MatchFlavored(c, F(u"java8"), u"^[a \u00A0]+$", u"a\u00A0", o).Found());
  EXPECT_FALSE(MatchFlavored(c, F(u"java8"), u"^[a \u00A0]+$", u"a ", o).Found());
  EXPECT_TRUE(MatchFlavored(c, F(u"java8"), u"^[a\u2028]+$", u"a\u2028\u2028", o).Found());
}

// A match's spans as tclsh's "regexp -indices -inline" gives them, converted
// to "start,end" pairs with exclusive ends (-1,-1: unset), for Tcl and
// PostgreSQL.
struct TclSpanCase {
  const char16_t* Regex;
  const char16_t* Subject;
  const char* Spans;  // groups 0..
};

void CheckTclSpans(const std::vector<TclSpanCase>& cases) {
  TRegexCompilerFlavored c(false);
  for (int f : {int(rfTcl86), int(rfPostgres)}) {
    for (const auto& k : cases) {
      const std::string what = U8(RegexFlavorID(f)) + " /" + U8(k.Regex) + "/ on \"" + U8(k.Subject) + "\"";
      const std::string want = k.Spans;
      const size_t groups = size_t(std::count(want.begin(), want.end(), ' ')) + 1;
      const FlavoredMatch m = MatchFlavored(c, f, k.Regex, k.Subject, PlainOptions(), int(groups) - 1);
      ASSERT_TRUE(m.Found()) << what << U8(m.Error);
      std::string spans;
      for (size_t g = 0; g < groups && g < m.Spans.size(); ++g)
        spans += (g ? " " : "") + std::to_string(m.Spans[g].first) + "," + std::to_string(m.Spans[g].second);
      EXPECT_EQ(spans, want) << what;
    }
  }
}

// Tcl's engine leaves unset a group that the last iteration of its repeat did
// not reach, and a repeat that may run zero times keeps the span of its last
// non-empty iteration while one with a minimum ends with the empty one.
// Recorded with tclsh 8.6.
TEST(RegexCompilerFlavored, TclGroupsInRepeats) {
  CheckTclSpans({
      {u"(a*)*", u"aaa", "0,3 0,3"},
      {u"(a*)*", u"", "0,0 -1,-1"},
      {u"(a*)+", u"aaa", "0,3 3,3"},
      {u"(a*)+", u"", "0,0 0,0"},
      {u"(a*){2,3}", u"aa", "0,2 2,2"},
      {u"(a|)*", u"aaa", "0,3 2,3"},
      {u"((a)|b)+", u"ab", "0,2 1,2 -1,-1"},
      {u"(?:(a)|b)*", u"ab", "0,2 -1,-1"},
      {u"(a*)*b", u"aab", "0,3 0,2"},
      {u"(a*)+b", u"aab", "0,3 2,2"},
      {u"(x(a)?)+", u"xax", "0,3 2,3 -1,-1"},
  });
  // Elsewhere the groups keep what earlier iterations captured.
  TRegexCompilerFlavored c(false);
  const FlavoredMatch perl = MatchFlavored(c, rfPerl522, u"((a)|b)+", u"ab", PlainOptions(), 2);
  ASSERT_TRUE(perl.Found());
  EXPECT_EQ(perl.Spans[2], std::make_pair(0, 1));
}

// A Tcl regex with a lazy quantifier prefers, as a whole, what its first part
// with a preference prefers (a quantified atom, "{m}" taking its atom's, a
// group its body's): the shortest or the longest match at the leftmost
// start; within that match each quantifier keeps its own greediness.
// Recorded with tclsh 8.6.
TEST(RegexCompilerFlavored, TclRegexPrefersWhatItsFirstQuantifierPrefers) {
  CheckTclSpans({
      {u"a*?b+", u"aabbb", "0,3"},
      {u"(a*?)b+", u"aabbb", "0,3 0,2"},
      {u"\\wa{1,2}?b{0,2}", u"aabb a", "0,2"},
      {u"[ab]??b?", u"b", "0,0"},
      {u"(a+)(b*?)", u"aabbb", "0,5 0,2 2,5"},
      {u"x(a+?)(b*)", u"xaabbb", "0,2 1,2 2,2"},
      {u"(a+?)(b*)", u"aabbb", "0,1 0,1 1,1"},
      {u"(a+?){1}(b*)", u"aabbb", "0,1 0,1 1,1"},
      {u"(a+){1}?(b*?)", u"aabbb", "0,5 0,2 2,5"},
      {u"(?:a*?)(b+)c*", u"bbcc", "0,1 0,1"},
      {u"a{2}b*?c*", u"aabcc", "0,2"},
      {u"(?=a)a*?b*", u"aabb", "0,0"},
  });
}

// Tcl's "regexp -all" and "regsub -all" search on after a match as in a new
// string, which begins a line where a line feed comes before it: there the
// start of the subject holds once more, also without the line option.
// Recorded with tclsh 8.6 (regexp -all -inline -indices).
TEST(RegexCompilerFlavored, TclSearchesOnAfterALineFeedAsAtALineStart) {
  const struct {
    bool Lines;
    const char16_t* Regex;
    const char16_t* Subject;
    const char* Matches;
  } cases[] = {
      {false, u"\\n|^x", u"a\nx", "1,2 2,3"},
      {false, u"a\\n|^x", u"a\nx", "0,2 2,3"},
      {false, u"\\n|^", u"a\nb", "0,0 1,2 2,2"},
      {false, u"x|^", u"x\nb", "0,1"},
      {false, u"\\n|\\Ax", u"a\nx", "1,2 2,3"},
      {false, u"x|\\Ay", u"x\ny", "0,1"},
      {false, u"^a", u"aaa", "0,1"},
      {false, u"^a", u"a\na", "0,1"},
      {false, u"\\n^x|^y", u"a\nxy", ""},
      {true, u"\\n^x|^y", u"a\nxy", "1,3"},
      {true, u"^.", u"ab\ncd", "0,1 3,4"},
  };
  TRegexCompilerFlavored c(false);
  for (int f : {int(rfTcl86), int(rfTcl84)}) {
    for (const auto& k : cases) {
      TRegexOptionsFlavored o = PlainOptions();
      o.MultiLine = k.Lines;
      std::unique_ptr<TPattern> p = CompileFlavored(c, f, k.Regex, o);
      ASSERT_NE(p, nullptr) << U8(k.Regex);
      TPatternMatcher matcher(std::move(p));
      TKVEditorDataUnicodeString subject(k.Subject);
      std::string found;
      for (bool ok = matcher.FindInData(&subject); ok; ok = matcher.FindNext()) {
        const TPatternGroup* g = matcher.GroupByNumber(0);
        found += (found.empty() ? "" : " ") + std::to_string(g->GetStart().Offset / 2) + "," +
                 std::to_string(g->GetStop().Offset / 2);
      }
      EXPECT_EQ(found, k.Matches) << U8(RegexFlavorID(f)) << " /" << U8(k.Regex) << "/";
    }
  }
}

// Java's repeats other than "?" take no iteration past their minimum of a
// capturing group that always matches the empty string. Recorded with Java 17.
TEST(RegexCompilerFlavored, JavaSkipsOptionalIterationsOfAnAlwaysEmptyGroup) {
  const struct {
    const char16_t* Regex;
    const char16_t* Subject;
    const char* Spans;  // groups 0 and 1; "" no match
  } cases[] = {
      {u"(\\b)*", u"ab", "0,0 -1,-1"},        {u"(\\b)+", u"ab", "0,0 0,0"},
      {u"(\\b){1,3}", u"ab", "0,0 0,0"},      {u"(^){0,2}.", u"ba", "0,1 -1,-1"},
      {u"(\\b)?^", u"ab", "0,0 0,0"},         {u"(\\b)*?\\1", u"ab", ""},
      {u"(\\b|a)*", u"ab", "0,0 0,0"},        {u"(?=a)(\\b){0,3}", u"ab", "0,0 -1,-1"},
      {u"(\\b)?\?(?:\\1)", u"ab", "0,0 0,0"},
  };
  TRegexCompilerFlavored c(false);
  for (const auto& k : cases) {
    const FlavoredMatch m = MatchFlavored(c, rfJava8, k.Regex, k.Subject, PlainOptions(), 1);
    ASSERT_TRUE(m.Compiled) << U8(k.Regex) << U8(m.Error);
    std::string spans;
    for (size_t g = 0; g < m.Spans.size(); ++g)
      spans += (g ? " " : "") + std::to_string(m.Spans[g].first) + "," + std::to_string(m.Spans[g].second);
    EXPECT_EQ(spans, k.Spans) << U8(k.Regex);
  }
}

TEST(RegexCompilerFlavored, StackedAndUngreedyQuantifiers) {
  const int gnuere = F(u"gnuere"), ruby = F(u"ruby19"), pcre = F(u"pcre"), perl = F(u"perl");
  auto ungreedy = [](TRegexOptionsFlavored& o) { o.Ungreedy = true; };
  RunCases({
      {gnuere, u"a{2}{3}", u"aaaaaaa", 0, 6},
      {gnuere, u"a{2}{3}", u"aaaaa", -1, -1},
      {ruby, u"a{2}{3}", u"aaaaaaa", 0, 6},
      {ruby, u"xa{2}{3}", u"xaaaaaaa", 0, 7},
      {pcre, u"a+", u"aaa", 0, 1, ungreedy},
      {pcre, u"a+?", u"aaa", 0, 3, ungreedy},
      {pcre, u"a++a", u"aaa", -1, -1, ungreedy},
      {pcre, u"a++", u"aaa", 0, 3, ungreedy},
      {pcre, u"a+", u"aaa", 0, 3},
      {pcre, u"a+?", u"aaa", 0, 1},
      // An optional anchor compiles to nothing.
      {perl, u"^?a", u"ba", 1, 2},
      {perl, u"b\\b?c", u"bc", 0, 2},
  });
}

TEST(RegexCompilerFlavored, ClassesOfTheFlavor) {
  const int lfFlavor = testing::FirstFlavor({{4, 3}}, {});
  ASSERT_GE(lfFlavor, 0);
  auto dotAll = [](TRegexOptionsFlavored& o) { o.DotAll = true; };
  const int java4 = F(u"java4"), java5 = F(u"java"), ruby19 = F(u"ruby19"), ruby22 = F(u"ruby22");
  const int java = F(u"java8");
  ASSERT_TRUE(RegexFlavorHas(java, 4, 55) && !RegexFlavorHas(java, 4, 58));
  std::vector<MatchCase> cases = {
      {lfFlavor, u"[^a]", u"\n", -1, -1},
      {lfFlavor, u"[^a]", u"a\nb", 2, 3},
      {java4, u"[\\Qab\\E]", u"xab", 1, 3},
      {java5, u"[\\Qab\\E]", u"xab", 1, 3},
      // The quoted run is one string of the class, not two characters.
      {java5, u"[\\Qab\\E]", u"xb", -1, -1},
      {java5, u"[c\\Qab\\E]", u"xbc", 2, 3},
      {java5, u"[^\\Qab\\E]", u"abc", 2, 3},
      {ruby19, u"\\h", u"GF", 1, 2},
      {ruby22, u"\\h+", u"G0aF", 1, 4},
      {java, u"\\p{Alpha}", u"\u00e9b", 1, 2},
      {java, u"\\p{Alpha}+", u"1Ab\u00e9", 1, 3},
  };
  cases.push_back({lfFlavor, u"[^a]", u"\n", 0, 1, dotAll});
  RunCases(cases);
}

TEST(RegexCompilerFlavored, AFailedCompileKeepsItsError) {
  TRegexCompilerFlavored c(false);
  c.Flavor = TRegexFlavor(F(u"pcre"));
  EXPECT_FALSE(c.CompileRegex(u"(a", false, false, false));
  EXPECT_FALSE(c.ErrorMessage().empty());
  EXPECT_EQ(c.ErrorStart(), 0);
  // The same compiler compiles the next regex afresh.
  EXPECT_TRUE(c.CompileRegex(u"(a)", false, false, false));
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(RegexCompilerFlavored, NamedClassesAndShorthands) {
  const int unicodeBracket = testing::FirstFlavor({{4, 37}, {4, 41}}, {});
  const int asciiBracket = testing::FirstFlavor({{4, 37}}, {{4, 41}});
  const int codePageNotDigit = testing::FirstFlavor({{4, 8}, {4, 33}}, {{4, 34}, {4, 10}});
  const int unicodeDigit = testing::FirstFlavor({{4, 10}, {4, 11}}, {});
  ASSERT_GE(unicodeBracket, 0);
  ASSERT_GE(asciiBracket, 0);
  // No flavor complements \d within ASCII only (A4 33 clear): the tables
  // give every flavor with \d either A4 10 or A4 33.
  EXPECT_LT(testing::FirstFlavor({{4, 8}}, {{4, 33}, {4, 10}}), 0);
  std::vector<MatchCase> cases = {
      {unicodeBracket, u"[[:alpha:]]", u"1\u00e9", 1, 2},
      {asciiBracket, u"[[:alpha:]]", u"1\u00e9a", 2, 3},
      {asciiBracket, u"[[:digit:]]+", u"a\u0661012", 2, 5},
  };
  // \D complemented within the code page: no character the code page lacks.
  if (codePageNotDigit >= 0) cases.push_back({codePageNotDigit, u"\\D", u"1\u4e2d\u00e9", 2, 3});
  if (unicodeDigit >= 0) cases.push_back({unicodeDigit, u"\\d", u"a\u0661", 1, 2});
  RunCases(cases);
}

TEST(RegexCompilerFlavored, ReferencesCallsAndPreprocessing) {
  const int duplicates = testing::FirstFlavor({{6, 66}, {6, 32}}, {});
  ASSERT_GE(duplicates, 0);
  auto dupNames = [](TRegexOptionsFlavored& o) { o.NamedDuplicates = true; };
  const int perl = F(u"perl522"), pcre = F(u"pcre");
  ASSERT_TRUE(RegexFlavorNeedsPreprocessor(perl));
  RunCases({
      {duplicates, u"(?:(?<n>a)|(?<n>b))\\k<n>", u"xbb", 1, 3, dupNames},
      {duplicates, u"(?:(?<n>a)|(?<n>b))\\k<n>", u"xaa", 1, 3, dupNames},
      {duplicates, u"(?:(?<n>a)|(?<n>b))\\k<n>", u"ab", -1, -1, dupNames},
      // The case escapes of Perl are interpolated before the regex is read.
      {perl, u"\\Uabc", u"xABC", 1, 4},
      {perl, u"\\Uabc", u"abc", -1, -1},
      {perl, u"a\\Qb.c\\E", u"ab.c", 0, 4},
      {pcre, u"^(a|b(?1))$", u"bba", 0, 3},
      {F(u"pcre1020"), u"(?<n>a)(?&n)", u"aa", 0, 2},
      // An optional lookaround without a group inside compiles to nothing.
      {perl, u"(?=b)?a", u"a", 0, 1},
  });
}

// A flavor whose case escapes are interpolated first parses a copy of the
// regex: a string's copy is a string, a block store's a block store. Both
// give the same tree (offsets of the caller's text), the same pattern and
// the same error, over the whole text and over a range inside it (the text
// before the range is copied as it is, the text after it left out).
TEST(RegexCompilerFlavored, PreprocessedCopiesOfStringsAndBlockStoresCompileAlike) {
  const int perl = F(u"perl522");
  ASSERT_TRUE(RegexFlavorNeedsPreprocessor(perl));
  const std::u16string regexes[] = {
      u"\\Uab\\Ec",      u"x\\LAB\\uc\\E+", u"\\Qa.b\\E*\\l\\Ux", u"\\u\\LfOO\\E(\\w)\\1", u"plain[a-z]{2}",
      u"\\Ua(",          u"\\LA\\p{Lu}",    u"\u00e9\\U\u00e9\\E", u"\\Ua\\",              u"$x\\U${y}z",
  };
  TRegexCompilerFlavored c(false);
  c.Flavor = TRegexFlavor(perl);
  auto compile = [&c](TKVEditorData& text, int32_t from, int32_t to) {
    std::unique_ptr<TPattern> p = c.CompileBufferRange(&text, from, to, PlainOptions());
    std::string out = testing::SerializeTree(*c.Tree) + " | ";
    out += p ? DumpTokens(p->Start) : "error " + U8(c.ErrorMessage()) + " at " + std::to_string(c.ErrorStart());
    return out;
  };
  for (const std::u16string& r : regexes) {
    SCOPED_TRACE(U8(r));
    for (const bool range : {false, true}) {
      const std::u16string text = range ? u"\\U(" + r + u"\\Lq" : r;
      const int32_t from = range ? 6 : 0, to = from + int32_t(r.size()) * 2;
      TKVEditorDataUnicodeString string(text);
      std::unique_ptr<TKVEditorDataBuffered> blocks = TKVEditorDataBuffered::CreateFromString(text, encUtf16le);
      EXPECT_EQ(compile(string, from, to), compile(*blocks, from, to)) << "range " << range;
    }
  }
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(RegexCompilerFlavored, ClassNegationAndIntersection) {
  // "[^a-z&&[aeiou]]": without A4 133 the negation covers the whole
  // intersection (every non-vowel); with it, only "a-z" (nothing is left).
  std::vector<MatchCase> cases;
  const int whole = testing::FirstFlavor({{4, 140}}, {{4, 133}});
  const int partial = testing::FirstFlavor({{4, 140}, {4, 133}}, {});
  if (whole >= 0) cases.push_back({whole, u"[^a-z&&[aeiou]]", u"eb1", 1, 2});
  if (partial >= 0) cases.push_back({partial, u"[^a-z&&[aeiou]]", u"eb1", -1, -1});
  if (whole < 0 && partial < 0) GTEST_SKIP() << "no flavor with class intersection";
  RunCases(cases);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Regexes of every kind of syntax compile (or report an error) and match in
// every flavor without a crash, a sanitizer report or a hang.
TEST(RegexCompilerFlavored, EverySyntaxInEveryFlavor) {
  const std::u16string regexes[] = {
      u"a|", u"|a", u"(a|b)*c", u"a{2}{3}", u"a**", u"a+?+", u"^?a$?", u"\\b?x", u"(?=a)?a", u"(?<=a|bc)?d",
      u"(?<!a|bc)+d", u"(?<=a(b))c", u"(?<n>a)\\k<n>", u"(?<n>a)(?<n>b)\\k<n>", u"(?<n>a\\k<n>)", u"(a)(?1)",
      u"(?R)?", u"(?(1)a|b)", u"(a)?(?(1)b|c)", u"(?(<n>)a)", u"(?(DEFINE)(?<d>\\d))(?&d)", u"[^a]", u"[^\\n]",
      u"[a-z&&[^aeiou]]", u"[[:alpha:][:digit:]]", u"[[:^space:]]", u"\\p{L}\\P{Lu}\\p{IsGreek}", u"[\\Qa-b\\E]",
      u"\\Qa.b\\E+", u"\\Uab\\E\\lC", u"(?i)a(?-i)b", u"(?x) a b # c\n", u"(?s).", u"(?m)^a$", u"\\x41\\x{263A}\\u0041",
      u"\\101\\0\\c@", u"\\A\\z\\Z\\G", u"\\d\\D\\w\\W\\s\\S\\h\\H\\v\\V\\R\\X", u"(?>a+)b", u"a++b", u"(?|(a)|(b))\\1",
      u"(?<a-b>x)", u"\\g{-1}(a)", u"(a)\\g{-1}", u"[]a]", u"[a-]", u"x{,3}", u"\\(a\\)\\{2\\}", u"a\\|b", u"\\<a\\>",
      u"[[.space.]]", u"[[=a=]]", u"(*ANY)a", u"(?#c)a", u"(?U)a+", u"(?J)(?<n>a)|(?<n>b)", u"%x%"};
  const std::u16string subject = u"ab\nAB12 \u00e9\u263A aab cd";
  TRegexCompilerFlavored c(false);
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    for (const bool helpful : {false, true}) {
      if (helpful && f % 8 != 0) continue;  // helpful mode in a sample of the flavors
      c.Helpful = helpful;
      for (const std::u16string& r : regexes) {
        const FlavoredMatch m = MatchFlavored(c, f, r, subject, PlainOptions(), 1);
        if (m.Compiled) continue;
        EXPECT_FALSE(m.Error.empty()) << U8(RegexFlavorID(f)) << " /" << U8(r) << "/";
      }
    }
  }
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Syntax of the PCRE and Java engines beside the capability tables: Java's own
// property names, PCRE's start-of-pattern options and "\C". A name the engine
// knows is never reported as invalid; whole categories match as such, the rest
// is syntax this engine does not run yet.
TEST(RegexCompilerFlavored, EngineSyntaxBesideTheTables) {
  struct Case {
    int Flavor;
    const char16_t* Regex;
    int Token;        // index of the token in document order
    uint8_t Type;     // its type
    TRegexAspect Aspect;
    const char16_t* Matches;  // nullptr: not compiled into a pattern
    const char16_t* Misses;
  };
  const Case cases[] = {
      {rfJava8, u"\\p{javaLowerCase}", 0, rttIncomplete, faJavaProperty, nullptr, nullptr},
      {rfJava8, u"\\p{IsAlphabetic}", 0, rttIncomplete, faJavaProperty, nullptr, nullptr},
      {rfJava8, u"\\p{Isalphabetic}", 0, rttIncomplete, faJavaProperty, nullptr, nullptr},
      {rfJava8, u"\\p{javaMirrored}", 0, rttIncomplete, faJavaProperty, nullptr, nullptr},
      {rfJava8, u"\\p{IsWhite_Space}", 0, rttIncomplete, faJavaProperty, nullptr, nullptr},
      {rfJava8, u"\\p{javaDigit}+", 0, rttToken, {7, 3}, u"x\u0663\u0664", u"x"},
      {rfJava8, u"[\\p{javaLetter}]", 1, rttClassItem, {7, 3}, u"\u00e9", u"1"},
      {rfJava8, u"\\P{IsPunctuation}", 0, rttToken, {7, 4}, u"a", u"!"},
      {rfJava6, u"\\p{javaLowerCase}", 0, rttToken, {7, 3}, u"\u00e9", u"E"},
      {rfJava6, u"\\p{IsAlphabetic}", 0, rttIncomplete, {7, 3}, nullptr, nullptr},
      {rfJava4, u"\\p{javaDigit}", 0, rttIncomplete, {7, 3}, nullptr, nullptr},
      {rfJava8, u"\\p{javalowercase}", 0, rttIncomplete, {7, 3}, nullptr, nullptr},
      {rfPCRE836, u"(*UTF8)a", 0, rttIncomplete, faStartOption, nullptr, nullptr},
      {rfPCRE1020, u"(*UTF)(*LIMIT_MATCH=10)a", 1, rttIncomplete, faStartOption, nullptr, nullptr},
      {rfPCRE1020, u"a(*UTF)", 1, rttIncomplete, faControlVerb, nullptr, nullptr},
      {rfPCRE1020, u"(*LIMIT_MATCH=x)a", 0, rttIncomplete, faControlVerb, nullptr, nullptr},
      {rfPCRE1020, u"(*PRUNE)a", 0, rttIncomplete, faControlVerb, nullptr, nullptr},
      {rfPerl522, u"(*UTF8)a", 0, rttIncomplete, faControlVerb, nullptr, nullptr},
      {rfPCRE836, u"a\\Cb", 1, rttIncomplete, faSingleDataUnit, nullptr, nullptr},
      {rfPHPpreg5611, u"\\C", 0, rttIncomplete, faSingleDataUnit, nullptr, nullptr},
      {rfPerl520, u"\\C", 0, rttIncomplete, faSingleDataUnit, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Regex) + " in " + U8(RegexFlavorName(c.Flavor)));
    for (bool helpful : {false, true}) {
      auto parse = testing::ParseFlavored(c.Flavor, c.Regex, helpful);
      const TRegexTreeToken* t = nullptr;
      int n = 0;
      TRegexTree::AnyToken(parse.Tree->Root.get(), [&](const TRegexTreeToken* k) {
        if (n++ != c.Token) return false;
        t = k;
        return true;
      });
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(int(t->TokenType), int(c.Type));
      EXPECT_EQ(t->Aspect, c.Aspect);
      if (t->TokenType == rttIncomplete) {
        EXPECT_NE(t->IncompleteMessage(*parse.Tree), u"");
      }
    }
    if (!c.Matches) continue;
    TRegexCompilerFlavored compiler(false);
    EXPECT_TRUE(MatchFlavored(compiler, c.Flavor, c.Regex, c.Matches, PlainOptions()).Found());
    EXPECT_FALSE(MatchFlavored(compiler, c.Flavor, c.Regex, c.Misses, PlainOptions()).Found());
  }
  // "\C" stays what it was where the engine has no such escape.
  for (int f : {int(rfJava8), int(rfPython35), int(rfJavaScriptChrome)}) {
    auto parse = testing::ParseFlavored(f, u"\\C");
    EXPECT_NE(parse.Tree->Root->Aspect, faSingleDataUnit) << U8(RegexFlavorName(f));
  }
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Counts in braces beyond what the engine itself allows are errors, as the
// engines report them (checked with perl, PCRE through PHP, GNU grep, glibc's
// regcomp, python3, ruby and tclsh), also with more digits than 32 bits hold;
// a flavor without a limit of its own keeps the count.
TEST(RegexCompilerFlavored, CountedRepeatsWithinTheEngineLimit) {
  struct Case {
    int Flavor;
    const char16_t* Within;
    const char16_t* Beyond;
  };
  const Case cases[] = {
      {rfPerl522, u"a{32766}", u"a{32767}"},      {rfPerl508, u"a{1,32766}", u"a{1,32767}"},
      {rfPCRE1020, u"a{65535}", u"a{65536}"},     {rfPCRE836, u"a{0,65535}", u"a{65536,}"},
      {rfPHPpreg5611, u"a{65535}", u"a{65536}"},  {rfGNUERE, u"a{32767}", u"a{32768}"},
      {rfTcl86, u"a{255}", u"a{256}"},            {rfPostgres, u"a{1,255}", u"a{1,256}"},
      {rfJava8, u"a{65536}", nullptr},            {rfPython35, u"a{65536}", nullptr},
      {rfPython35, u"a{4294967294}", u"a{4294967295}"}, {rfPython33, u"a{4294967294,}", u"a{0,4294967295}"},
      {rfPython35, u"a{1,4294967294}", u"a{99999999999999999999}"},
      {rfRuby22, u"a{100000}", u"a{100001}"},    {rfRuby19, u"a{0,100000}", u"a{100001,}"},
      {rfPOSIXERE, u"a{32767}", u"a{32768}"},    {rfPOSIXERE, u"a{0,32767}", u"a{9876543210}"},
      {rfPerl522, u"a{0}", u"a{4294967297}"},    {rfPCRE1020, u"a{1}", u"a{4294967297}"},
      {rfGNUERE, u"a{2}", u"a{99999999999999999999}"}, {rfTcl86, u"a{3}", u"a{0,4294967552}"},
      {rfJavaScriptChrome, u"a{99999999999999999999}", nullptr}, {rfJava8, u"a{4294967297}", nullptr},
      // .NET reads a count as a 32-bit signed number; a count too large is
      // refused before the two counts are compared.
      {rfDotNET20, u"a{2147483647}", u"a{2147483648}"}, {rfDotNETECMA11, u"a{0,2147483647}", u"a{99999999999,2}"},
      {rfVS2012, u"a{2,}", u"a{2147483648,}"},   {rfPCRE1020, u"a{2,65535}", u"a{70000,2}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(RegexFlavorName(c.Flavor)));
    for (const char16_t* regex : {c.Within, c.Beyond}) {
      if (!regex) continue;
      for (bool helpful : {false, true}) {
        auto parse = testing::ParseFlavored(c.Flavor, regex, helpful);
        const TRegexTreeToken* q = parse.Tree->Root->Next.get();
        ASSERT_NE(q, nullptr) << U8(regex);
        const bool beyond = regex == c.Beyond;
        EXPECT_EQ(int(q->TokenType), beyond ? int(rttInvalid) : int(rttToken)) << U8(regex);
        if (beyond) {
          EXPECT_EQ(q->Aspect, faIntervalTooLarge) << U8(regex);
          EXPECT_NE(static_cast<const TRegexTreeTokenFlavored*>(q)->RegexTokenMessage(*parse.Tree), u"") << U8(regex);
        }
      }
      TRegexCompilerFlavored compiler(false);
      EXPECT_EQ(MatchFlavored(compiler, c.Flavor, regex, u"a", PlainOptions()).Compiled, regex == c.Within)
          << U8(regex);
    }
  }
  auto parse = testing::ParseFlavored(rfPCRE1020, u"a{70000}");
  EXPECT_EQ(static_cast<const TRegexTreeTokenFlavored*>(parse.Tree->Root->Next.get())->RegexTokenMessage(*parse.Tree),
            u"PCRE2 10.20 的重复次数最多为 65535");
  auto python = testing::ParseFlavored(rfPython35, u"a{4294967295}");
  EXPECT_EQ(static_cast<const TRegexTreeTokenFlavored*>(python.Tree->Root->Next.get())->RegexTokenMessage(*python.Tree),
            u"Python 3.5 的重复次数最多为 4294967294");
  // Python compares the counts it read, also beyond 32 bits; node holds
  // both at the largest count and finds them equal.
  const struct {
    int Flavor;
    const char16_t* Regex;
    bool Compiles;
  } order[] = {
      {rfPython35, u"a{3000000000,2500000000}", false}, {rfPython33, u"a{4294967294,2147483648}", false},
      {rfPython35, u"a{2500000000,3000000000}", true},  {rfPython35, u"a{3,2}", false},
      {rfJavaScriptChrome, u"a{3000000000,2500000000}", true},
  };
  for (const auto& o : order) {
    TRegexCompilerFlavored compiler(false);
    EXPECT_EQ(MatchFlavored(compiler, o.Flavor, o.Regex, u"a", PlainOptions()).Compiled, o.Compiles)
        << U8(RegexFlavorName(o.Flavor)) << " " << U8(o.Regex);
  }
  // Where any count is read, one beyond 32 bits repeats (it does not wrap
  // around to a small count): as node and Java 8 find, nothing short matches.
  TRegexCompilerFlavored compiler(false);
  for (int f : {int(rfJavaScriptChrome), int(rfJava8), int(rfPython35)}) {
    SCOPED_TRACE(U8(RegexFlavorName(f)));
    EXPECT_FALSE(MatchFlavored(compiler, f, u"a{4294967297}", u"a", PlainOptions()).Found());
    EXPECT_FALSE(MatchFlavored(compiler, f, u"a{4294967294}", u"aaa", PlainOptions()).Found());
    const FlavoredMatch some = MatchFlavored(compiler, f, u"a{2,4294967294}", u"aaa", PlainOptions());
    ASSERT_TRUE(some.Found());
    EXPECT_EQ(some.Spans[0], std::make_pair(0, 3));
  }
}

// The units of the Basic Multilingual Plane a one-unit regex matches, by a
// search through all of them; empty when the regex does not compile.
std::vector<char16_t> MatchedUnits(int Flavor, const std::u16string& Regex, bool Caseless) {
  static const std::u16string all = [] {
    std::u16string t;
    for (uint32_t u = 1; u < 0x10000; ++u)
      if (u < 0xD800 || u > 0xDFFF) t += char16_t(u);
    return t;
  }();
  TRegexCompilerFlavored c(false);
  TRegexOptionsFlavored o = PlainOptions();
  o.SetFlavorDefaults(TRegexFlavor(Flavor));
  o.MultiLine = o.FreeSpacing = o.DotAll = false;
  o.CaseInsensitive = Caseless;
  std::unique_ptr<TPattern> p = CompileFlavored(c, Flavor, Regex, o);
  std::vector<char16_t> units;
  if (!p) return units;
  TPatternMatcher matcher(std::move(p));
  TKVEditorDataUnicodeString subject(all);
  for (bool found = matcher.FindInData(&subject); found; found = matcher.FindNext()) {
    TPatternGroup* g = matcher.GroupByNumber(0);
    const int32_t a = g->GetStart().Offset / 2;
    EXPECT_EQ(g->GetStop().Offset / 2, a + 1) << U8(Regex);
    units.push_back(all[size_t(a)]);
  }
  return units;
}

// .NET compares the lower case of the subject's character with a caseless
// literal and with a caseless class alike: every letter that shares its lower
// case with a unit other than its upper case (the Kelvin and Angstrom signs,
// the ohm sign, the dotted capital I, the title-case digraphs ...) matches
// exactly the units of its lower case, alone, as a class of one, beside
// another member and in a range, and a negated class matches the rest.
TEST(RegexCompilerFlavored, DotNetClassesFoldAsLiterals) {
  std::u16string letters;
  for (uint32_t u = 1; u < 0x10000; ++u) {
    const char16_t c = char16_t(u), lower = LowerCaseChar(c, cmUnicode);
    if (lower != c && UpperCaseChar(lower, cmUnicode) != c) letters += {c, lower, UpperCaseChar(lower, cmUnicode)};
  }
  ASSERT_GE(letters.size(), 24u);
  // (Every .NET flavor compiles classes alike; one of them is searched.)
  for (int f : {int(rfDotNET20)})
    for (char16_t l : letters) {
      const std::u16string one(1, l);
      SCOPED_TRACE(U8(RegexFlavorName(f)) + " " + U8(one));
      std::vector<char16_t> want;
      for (uint32_t u = 1; u < 0x10000; ++u)
        if ((u < 0xD800 || u > 0xDFFF) && LowerCaseChar(char16_t(u), cmUnicode) == LowerCaseChar(l, cmUnicode))
          want.push_back(char16_t(u));
      EXPECT_EQ(MatchedUnits(f, one, true), want);
      EXPECT_EQ(MatchedUnits(f, u"[" + one + u"]", true), want);
      EXPECT_EQ(MatchedUnits(f, u"[" + one + u"-" + one + u"]", true), want);
      std::vector<char16_t> withDigit = MatchedUnits(f, u"[" + one + u"0]", true);
      std::erase(withDigit, u'0');
      EXPECT_EQ(withDigit, want);
      EXPECT_EQ(MatchedUnits(f, u"[^" + one + u"0]", true).size(), 0xFFFFu - 0x800 - want.size() - 1);
    }
}

std::vector<char16_t> AsciiLetters(bool Complement) {
  std::vector<char16_t> r;
  for (uint32_t u = 1; u < 0x10000; ++u) {
    const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    if ((u < 0xD800 || u > 0xDFFF) && letter != Complement) r.push_back(char16_t(u));
  }
  return r;
}

// A case-insensitive lower or upper class that takes both cases keeps the
// reach the class has without the option: the ASCII flavors match the 52
// ASCII letters (their engines on this machine agree: PCRE2 without UCP,
// std::wregex and an ERE grep in the C locale), not every cased letter.
TEST(RegexCompilerFlavored, CaselessLowerAndUpperKeepTheClassReach) {
  struct Case {
    int Flavor;
    const char16_t* Regex;
    bool Complement;  // everything but the ASCII letters
  };
  const Case cases[] = {
      {rfPCRE1020, u"[[:lower:]]", false},          {rfPCRE1020, u"[[:upper:]]", false},
      {rfPCRE1020, u"[^[:lower:]]", true},          {rfPCRE1020, u"[[:^upper:]]", true},
      {rfPCRE1020, u"[[:^lower:]]", true},          {rfGNUERE, u"[[:lower:]]", false},
      {rfGNUERE, u"[[:upper:]]", false},            {rfGNUERE, u"[^[:upper:]]", true},
      {rfStdReEcmaAnsiVC2015, u"[[:lower:]]", false}, {rfStdReEcmaAnsiVC2015, u"[^[:lower:]]", true},
      {rfStdReEcmaAnsiVC2015, u"[[:upper:]]", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(U8(RegexFlavorName(k.Flavor)) + " " + U8(k.Regex));
    const std::vector<char16_t> got = MatchedUnits(k.Flavor, k.Regex, true);
    EXPECT_EQ(got.size(), AsciiLetters(k.Complement).size());
    EXPECT_TRUE(got == AsciiLetters(k.Complement));
  }
  // Every flavor whose bracket class takes both cases: letters beyond ASCII
  // only where the class reaches Unicode without the option (the flavors
  // whose case-insensitivity is not this option are left out).
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (MatchedUnits(f, u"a", true).size() != 2) continue;
    for (const char16_t* name : {u"lower", u"upper"}) {
      if (!PosixCaseClassIgnoresCase(TRegexFlavor(f), name, true, false, faPosixBracket.Index)) continue;
      const std::vector<char16_t> plain = MatchedUnits(f, u"[[:" + std::u16string(name) + u":]]", false);
      if (plain.empty()) continue;  // no bracket classes
      const std::vector<char16_t> both = MatchedUnits(f, u"[[:" + std::u16string(name) + u":]]", true);
      SCOPED_TRACE(U8(RegexFlavorName(f)) + " " + U8(name));
      const bool plainBeyond = plain.back() >= 0x80, bothBeyond = !both.empty() && both.back() >= 0x80;
      EXPECT_EQ(bothBeyond, plainBeyond) << both.size() << " units";
      EXPECT_GT(both.size(), plain.size());
    }
  }
}

}  // namespace
}  // namespace vtq

namespace vtq::testing {
namespace {

// PostgreSQL takes case-insensitivity from its operator (~* or the "i"
// flag), which its flavors' option table does not offer: the option is
// dropped, and only the ARE's own "(?i)" at the start makes the regex
// caseless. Its ERE and BRE have no way to ask for it.
TEST(RegexCompilerFlavored, PostgresCaseInsensitivityComesFromTheRegex) {
  TRegexCompilerFlavored c(false);
  for (int f : {int(rfPostgres), int(rfPostgresBRE), int(rfPostgresERE)}) {
    SCOPED_TRACE(U8(RegexFlavorName(f)));
    TRegexOptionsFlavored o = PlainOptions();
    o.CaseInsensitive = true;
    TRegexOptionsFlavored restricted = o;
    restricted.RestrictToFlavor(TRegexFlavor(f));
    EXPECT_FALSE(restricted.CaseInsensitive);
    EXPECT_FALSE(MatchFlavored(c, f, u"a", u"A", o).Found());
    EXPECT_TRUE(MatchFlavored(c, f, u"a", u"a", o).Found());
  }
  const struct {
    int Flavor;
    const char16_t* Regex;
    const char16_t* Subject;
    bool Found;
  } cases[] = {
      {rfPostgres, u"(?i)a", u"A", true},          {rfPostgres, u"(?i)[[:lower:]]", u"A", true},
      {rfPostgres, u"(?i)[^[:lower:]]", u"A", false}, {rfPostgres, u"(?c)a", u"A", false},
      {rfPostgresBRE, u"(?i)a", u"A", false},      {rfTcl86, u"(?i)a", u"A", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(U8(RegexFlavorName(k.Flavor)) + " " + U8(k.Regex));
    const FlavoredMatch m = MatchFlavored(c, k.Flavor, k.Regex, k.Subject, PlainOptions());
    EXPECT_TRUE(m.Compiled) << U8(m.Error);
    EXPECT_EQ(m.Found(), k.Found);
  }
  // The ERE has no mode modifiers at all.
  EXPECT_FALSE(MatchFlavored(c, rfPostgresERE, u"(?i)a", u"A", PlainOptions()).Compiled);
  // Tcl, whose engine PostgreSQL's descends from, offers the option.
  TRegexOptionsFlavored tcl = PlainOptions();
  tcl.CaseInsensitive = true;
  EXPECT_TRUE(MatchFlavored(c, rfTcl86, u"a", u"A", tcl).Found());
}

}  // namespace
}  // namespace vtq::testing
