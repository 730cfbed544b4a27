#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/golden.h"
#include "tests/panels/debugger_test_util.h"

namespace vtq {
namespace {

using test::DebugArgs;
using test::RunDebugger;
using test::TraceText;

// The reported tokens of a chain: those that carry the debugger's data.
std::vector<const TPatternToken*> ReportedTokens(const TPattern& P) {
  std::vector<const TPatternToken*> out;
  ForEachToken(P.Start, [&](const TPatternToken* t) {
    if (dynamic_cast<const TDebugTokenData*>(t->Data)) out.push_back(t);
    return false;
  });
  return out;
}

// The traces below were checked by hand against the debugger's rules: a
// token's entry replaces the entries it covers, a group reports once for
// what its hidden group matched, a lookaround drops what it matched inside.
TEST(PatternDebugger, GoldenTraces) {
  struct Case {
    std::u16string Regex, Subject;
    bool UntilEnd;
  };
  const std::vector<Case> cases = {
      {u"a+", u"aaa", false},     {u"a+b", u"aab", false},        {u"(a|ab)c", u"abc", false},
      {u"a(?=b)", u"ab", false},  {u"\\bfoo", u"a foo", true},
  };
  std::string actual;
  for (const Case& c : cases) {
    DebugArgs a;
    a.UntilEnd = c.UntilEnd;
    auto r = RunDebugger(c.Regex, c.Subject, a);
    ASSERT_TRUE(r->Debugger->Pattern) << Utf16ToUtf8(c.Regex);
    const std::string name = Utf16ToUtf8(c.Regex) + " on " + Utf16ToUtf8(c.Subject);
    std::string trace = TraceText(*r->Debugger);
    size_t from = 0;
    for (size_t nl; (nl = trace.find('\n', from)) != std::string::npos; from = nl + 1)
      actual += name + "\t" + trace.substr(from, nl - from) + "\n";
  }
  test::ExpectGoldenFile(std::string(VTQ_SOURCE_DIR) + "/tests/panels/data/debug_traces_golden.tsv", actual);
}

TEST(DebugRegexCompiler, ReportsEveryTokenTheRegexHolds) {
  // A literal: one unoptimised token per character, each reported with the
  // literal's place.
  auto r = RunDebugger(u"abc", u"");
  const auto lit = ReportedTokens(*r->Debugger->Pattern);
  ASSERT_EQ(lit.size(), 3u);
  for (const TPatternToken* t : lit) {
    EXPECT_EQ(t->Kind, tkChar);
    EXPECT_EQ(t->CaptureGroup, nullptr);
    const auto* d = static_cast<const TDebugTokenData*>(t->Data);
    EXPECT_EQ(d->RegexStart, 0);
    EXPECT_EQ(d->RegexEnd, 6);
  }
  // A group of the regex sits in a hidden group numbered -100 that reports
  // it; the group itself reports nothing.
  r = RunDebugger(u"(a)b", u"");
  const TPatternToken* wrapper = r->Debugger->Pattern->Start;
  ASSERT_EQ(wrapper->Kind, tkGroup);
  ASSERT_NE(wrapper->CaptureGroup, nullptr);
  EXPECT_EQ(wrapper->CaptureGroup->Number, -100);
  EXPECT_TRUE(wrapper->OnMatch && wrapper->OnFail);
  ASSERT_NE(wrapper->Child, nullptr);
  EXPECT_EQ(wrapper->Child->CaptureGroup->Number, 1);
  EXPECT_FALSE(wrapper->Child->OnMatch);
  ASSERT_NE(wrapper->Next, nullptr);
  EXPECT_EQ(wrapper->Next->Ch, u'b');
  // A token that is not one character captures into a group of its own.
  r = RunDebugger(u"a\\b", u"");
  const auto boundary = ReportedTokens(*r->Debugger->Pattern);
  ASSERT_EQ(boundary.size(), 2u);
  const TPatternToken* b = boundary[0]->Kind == tkWordBoundary ? boundary[0] : boundary[1];
  ASSERT_NE(b->CaptureGroup, nullptr);
  EXPECT_EQ(b->CaptureGroup->Number, -100);
}

TEST(DebugRegexCompiler, CallsAreWrappedWholeAndKeepACaptureOfTheirOwn) {
  // (?1) calls group 1 without keeping its capture in this flavor: the call
  // is wrapped, and it captures into a group numbered -1.
  auto r = RunDebugger(u"(a)(?1)", u"aa");
  ASSERT_TRUE(r->Debugger->Pattern);
  const TPatternToken* call = nullptr;
  const TPatternToken* callWrapper = nullptr;
  ForEachToken(r->Debugger->Pattern->Start, [&](const TPatternToken* t) {
    if (t->Kind == tkGroup && t->Child && t->Child->Kind == tkCall) {
      callWrapper = t;
      call = t->Child;
    }
    return false;
  });
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(callWrapper->CaptureGroup->Number, -100);
  EXPECT_TRUE(callWrapper->OnMatch);
  const auto* d = static_cast<const TDebugTokenData*>(callWrapper->Data);
  EXPECT_EQ(d->RegexStart, 6);
  EXPECT_EQ(d->RegexEnd, 14);
  ASSERT_NE(call->CaptureGroup, nullptr);
  EXPECT_EQ(call->CaptureGroup->Number, -1);
  EXPECT_TRUE(r->Debugger->Attempts.at(0).Matched);
  // A single-character token loses its capture instead.
  TDebugRegexCompiler c;
  TPatternToken* single = TPatternToken::CreateChar(u'x', 0);
  single->CaptureGroup = reinterpret_cast<TPatternGroup*>(&c);  // any group: it is dropped
  c.DropCallCapture(single);
  EXPECT_EQ(single->CaptureGroup, nullptr);
  single->FreeChain();
}

TEST(DebugRegexCompiler, AnErrorGivesADebuggerWithoutAPattern) {
  auto r = RunDebugger(u"a(b", u"ab");
  EXPECT_FALSE(r->Debugger->Pattern);
  EXPECT_TRUE(r->Debugger->Attempts.empty());
  EXPECT_FALSE(r->Compiler.ErrorMessage().empty());
  EXPECT_GE(r->Compiler.ErrorStart(), 0);
  EXPECT_GE(r->Compiler.ErrorEnd(), r->Compiler.ErrorStart());
}

TEST(PatternDebugger, OneAttemptLaysOutItsLines) {
  auto r = RunDebugger(u"a+", u"aaa");
  const TPatternDebugger& D = *r->Debugger;
  ASSERT_EQ(D.Attempts.size(), 1u);
  const TDebuggerAttempt& A = D.Attempts[0];
  const int32_t n = A.StepCount();
  ASSERT_GE(n, 1);
  EXPECT_EQ(A.FirstLine, 0);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(A.Steps[size_t(i)].Line, i + 1);
  EXPECT_EQ(A.ResultLine, n + 1);
  EXPECT_EQ(A.NextLine, n + 2);
  EXPECT_EQ(D.ResultText(A), u"在 " + Utf8ToUtf16(std::to_string(n)) + u" 个步骤中找到匹配");
  EXPECT_EQ(D.HeaderText(A), u"在 0 个字符处开始匹配尝试");
  EXPECT_EQ(D.LineCount, n + 2);
  EXPECT_EQ(D.VisibleLines, D.LineCount);
  EXPECT_FALSE(A.Folded);
}

TEST(PatternDebugger, AttemptEndings) {
  const TRegexDebugStrings& T = RegexDebugStrings();
  EXPECT_EQ(T.LineScopeNote, u"匹配尝试无法继续超越换行符，因为您设置\"逐行\"将测试范围");
  EXPECT_EQ(T.PageScopeNote, u"匹配尝试无法继续超越的分页符，因为你设置到\"页面\"时，由页测试范围");
  struct Case {
    const char16_t* Subject;
    TTestScope Scope;
    int32_t Start;
    bool Boundary;
  };
  // "ab" fails on the line break at 1 (or the page's form feed) before the
  // end of the text; at the text's end there is no note.
  for (const Case& c : {Case{u"a\nb", tsLine, 0, true}, Case{u"a\fb", tsPage, 0, true},
                        Case{u"a\nb", tsPage, 0, false}, Case{u"b\na", tsLine, 2, false}}) {
    DebugArgs a;
    a.Scope = c.Scope;
    a.Start = c.Start;
    auto r = RunDebugger(u"ab", c.Subject, a);
    const TDebuggerAttempt& A = r->Debugger->Attempts.at(0);
    EXPECT_FALSE(A.Matched);
    EXPECT_EQ(A.ScopeBoundary, c.Boundary) << Utf16ToUtf8(c.Subject) << " " << int(c.Scope);
    EXPECT_EQ(A.NextLine, A.ResultLine + (c.Boundary ? 2 : 1));
  }
  // An empty match at the previous match's end with the reject flag on is
  // refused; so is one of a pattern that skips empty matches.
  DebugArgs reject;
  reject.RejectEmpty = true;
  auto r = RunDebugger(u"x*", u"ab", reject);
  ASSERT_TRUE(r->Debugger->Pattern) << Utf16ToUtf8(r->Compiler.ErrorMessage());
  const TDebuggerAttempt& Z = r->Debugger->Attempts.at(0);
  EXPECT_TRUE(Z.ZeroLengthSkipped);
  EXPECT_FALSE(Z.Matched);
  EXPECT_EQ(r->Debugger->ResultText(Z), u"零长度匹配后 " + Utf8ToUtf16(std::to_string(Z.StepCount())) + u" 个步骤跳过");
  r = RunDebugger(u"x*", u"ab");
  EXPECT_TRUE(r->Debugger->Attempts.at(0).Matched);
  // Infinite recursion: the matcher's message is the result.
  // (Perl 5.10 finds the loop only while matching.)
  DebugArgs recursion;
  recursion.Flavor = u"perl510";
  r = RunDebugger(u"a|(?R)", u"b", recursion);
  ASSERT_TRUE(r->Debugger->Pattern) << Utf16ToUtf8(r->Compiler.ErrorMessage());
  const TDebuggerAttempt& R = r->Debugger->Attempts.at(0);
  EXPECT_EQ(R.Status, pmsInfiniteRecursion);
  EXPECT_EQ(r->Debugger->ResultText(R), u"你的正则表达式进行不做事先通过文本，从而造成无限循环的递归调用。");
}

TEST(PatternDebugger, CatastrophicAttemptStopsAtTheStepLimit) {
  auto r = RunDebugger(u"(a+)+b", std::u16string(30, u'a'));
  const TPatternDebugger& D = *r->Debugger;
  ASSERT_EQ(D.Attempts.size(), 1u);
  EXPECT_EQ(D.Attempts[0].StepCount(), 1000000);
  EXPECT_EQ(D.Attempts[0].Status, pmsCatastrophicBacktracking);
  EXPECT_EQ(D.LineCount, D.TraceLineCount + 3);
  const std::vector<std::u16string> closing = {u"你的正则表达式是太复杂，若要继续调试。",
                                               u"你打算用它与正则表达式引擎可能不能处理它根本和崩溃。",
                                               u"\"灾难性回溯\"在中查找帮助文件以了解如何避免这种情况。"};
  EXPECT_EQ(D.ClosingLines(), closing);
  EXPECT_GE(D.MaxWidth, RegexDebugStrings().TooComplexWidth);
  EXPECT_EQ(RegexDebugStrings().TooComplexWidth, int32_t(closing[2].size()));
}

// The stack of a step shares its entries with the steps before it: a long
// literal before a catastrophic tail costs a few nodes per step, not the
// literal's length.
TEST(PatternDebugger, StacksShareTheirPrefixes) {
  const std::u16string prefix(500, u'p');
  auto r = RunDebugger(prefix + u"(x+x+)+y", prefix + std::u16string(30, u'x'));
  const TPatternDebugger& D = *r->Debugger;
  ASSERT_EQ(D.Attempts.size(), 1u);
  const int64_t steps = D.Attempts[0].StepCount();
  EXPECT_EQ(steps, 1000000);
  EXPECT_LT(int64_t(D.StackNodeCount()), 2 * steps + 1);
  // The last step still reads the whole literal below its tail.
  std::vector<const TDebuggerMatch*> entries;
  StackEntries(D.Attempts[0].Steps.back(), entries);
  EXPECT_GE(entries.size(), 500u);
  for (size_t i = 0; i < 500; ++i) EXPECT_EQ(entries[i]->SubjectStart, int32_t(2 * i));
}

TEST(PatternDebugger, UntilEndStopsAfterTheRunLimit) {
  std::u16string subject;
  for (int i = 0; i < 300; ++i) subject += u"ab";
  DebugArgs a;
  a.UntilEnd = true;
  auto r = RunDebugger(u"(?:a|b)*c", subject, a);
  const TPatternDebugger& D = *r->Debugger;
  EXPECT_TRUE(D.TooManySteps);
  int64_t before = 0;
  for (size_t i = 0; i + 1 < D.Attempts.size(); ++i) before += D.Attempts[i].StepCount();
  EXPECT_LT(before, 100000);
  EXPECT_GE(D.TotalSteps(), 100000);
  EXPECT_EQ(D.LineCount, D.TraceLineCount + 2);
  const std::vector<std::u16string> closing = {u"调试器停止测试对象由于比赛所需的步骤数量年底前。",
                                               u"使用调试直到结束命令继续调试测试对象的其余部分。"};
  EXPECT_EQ(D.ClosingLines(), closing);
}

TEST(PatternDebugger, FailureOnTheFirstTokenExplainsItself) {
  auto r = RunDebugger(u"x", u"abc");
  const TPatternDebugger& D = *r->Debugger;
  ASSERT_EQ(D.Attempts.size(), 1u);
  ASSERT_EQ(D.Attempts[0].StepCount(), 1);
  EXPECT_EQ(D.LineCount, D.TraceLineCount + 4);
  ASSERT_EQ(D.ClosingLines().size(), 4u);
  EXPECT_EQ(D.ClosingLines()[1], u"这造成比赛尝试立即中止。");
  EXPECT_EQ(D.ClosingLines()[3], u"若要调试的所有匹配项，请使用在测试选项卡上的下拉菜单中的调试按钮。");
  EXPECT_GE(D.MaxWidth, RegexDebugStrings().FirstTokenWidth);
  // With a second step there is nothing to explain.
  r = RunDebugger(u"ax", u"abc");
  EXPECT_EQ(r->Debugger->ClosingLineCount(), 0);
}

// \bfoo over "a foo" until the end: four attempts of 2, 2, 4 and 2 steps.
TEST(PatternDebugger, LineQueriesOverFoldedAndUnfoldedAttempts) {
  DebugArgs a;
  a.UntilEnd = true;
  auto r = RunDebugger(u"\\bfoo", u"a foo", a);
  TPatternDebugger& D = *r->Debugger;
  ASSERT_EQ(D.Attempts.size(), 4u);
  for (const TDebuggerAttempt& A : D.Attempts) EXPECT_TRUE(A.Folded);
  // Lines: 0 header, 1-2 steps, 3 result | 4, 5-6, 7 | 8, 9-12, 13 | 14, 15-16, 17.
  EXPECT_EQ(D.LineCount, 18);
  EXPECT_EQ(D.VisibleLines, 8);
  D.SetFolded(2, false);
  EXPECT_EQ(D.VisibleLines, 12);

  struct KindCase {
    int32_t Line, Attempt, Kind;
  };
  for (const KindCase& c : {KindCase{0, 0, -2}, KindCase{3, 0, -4}, KindCase{4, 1, -2}, KindCase{8, 2, -1},
                            KindCase{9, 2, 0}, KindCase{12, 2, 3}, KindCase{13, 2, -3}, KindCase{17, 3, -4}}) {
    EXPECT_EQ(D.AttemptAtLine(c.Line), c.Attempt) << c.Line;
    EXPECT_EQ(D.LineKind(c.Line, c.Attempt), c.Kind) << c.Line;
  }
  EXPECT_EQ(D.AttemptAtLine(18), 4);
  EXPECT_EQ(D.LineKind(18, 4), -5);
  // Visible lines between two lines: the steps of folded attempts are left out.
  EXPECT_EQ(D.HiddenLinesBefore(0, 8), 4);
  EXPECT_EQ(D.HiddenLinesBefore(0, 17), 11);
  EXPECT_EQ(D.HiddenLinesBefore(8, 13), 5);
  EXPECT_EQ(D.HiddenLinesBefore(4, 14), 8);

  struct MoveCase {
    int32_t From, Count, To, Attempt, Kind;
  };
  for (const MoveCase& c : {MoveCase{0, 1, 3, 0, -4},      // a folded header goes to its result
                            MoveCase{3, -1, 0, 0, -2},     // and back
                            MoveCase{3, 1, 4, 1, -2},      // the next attempt's header
                            MoveCase{7, 1, 8, 2, -1},      // into an unfolded attempt
                            MoveCase{8, 2, 10, 2, 1},      // line by line through its steps
                            MoveCase{13, 1, 14, 3, -2},
                            MoveCase{14, 5, 17, 3, -4},    // stops at the last line
                            MoveCase{8, -3, 3, 0, -4},     // up: 7, 4, 3
                            MoveCase{5, -100, 0, 0, -2},   // stops at line 0
                            MoveCase{0, 6, 10, 2, 1}}) {   // 3, 4, 7, 8, 9, 10
    int32_t ai = -1, kind = 0;
    EXPECT_EQ(D.MoveLines(c.From, c.Count, ai, kind), c.To) << c.From << " by " << c.Count;
    EXPECT_EQ(ai, c.Attempt) << c.From << " by " << c.Count;
    EXPECT_EQ(kind, c.Kind) << c.From << " by " << c.Count;
  }
  // Folding again hides the steps.
  D.SetFolded(2, true);
  EXPECT_EQ(D.VisibleLines, 8);
}

// The attempts of a run to the end start where PCRE2 starts them and end as
// PCRE2's anchored match at that start does (regexes that match no empty text).
TEST(PatternDebugger, AttemptsAgreeWithPcre2) {
  struct Case {
    std::u16string Regex, Subject;
  };
  const std::vector<Case> cases = {
      {u"a+", u"baaacaa"},          {u"a+b", u"aabab"},         {u"(a|ab)c", u"abcabac"},
      {u"a(?=b)", u"abacab"},       {u"\\bfoo", u"a foo foox"}, {u"[0-9]{2,3}", u"1 22 4444 5"},
      {u"(?<=a)b", u"abbab"},       {u"x(?!y)", u"xyxzx"},      {u"(\\w)\\1", u"abccdee"},
      {u"a.c|b", u"abcxbc"},        {u"(?:ab)+?c", u"ababcabc"}, {u"[^a]b", u"abbcb"},
  };
  int checked = 0;
  for (const Case& c : cases) {
    DebugArgs a;
    a.UntilEnd = true;
    auto r = RunDebugger(c.Regex, c.Subject, a);
    ASSERT_TRUE(r->Debugger->Pattern) << Utf16ToUtf8(c.Regex);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.Regex.data()), c.Regex.size(), 0, &errorCode,
                                     &errorOffset, nullptr);
    ASSERT_NE(code, nullptr) << Utf16ToUtf8(c.Regex);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    std::vector<std::pair<int32_t, bool>> expected;
    for (size_t at = 0; at <= c.Subject.size();) {
      const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(c.Subject.data()), c.Subject.size(), at,
                                 PCRE2_ANCHORED, md, nullptr);
      expected.emplace_back(int32_t(at), rc > 0);
      if (rc > 0) {
        const size_t end = pcre2_get_ovector_pointer(md)[1];
        at = end > at ? end : at + 1;
      } else {
        ++at;
      }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    std::vector<std::pair<int32_t, bool>> actual;
    for (const TDebuggerAttempt& A : r->Debugger->Attempts) actual.emplace_back(A.Offset / 2, A.Matched);
    EXPECT_EQ(actual, expected) << Utf16ToUtf8(c.Regex) << " on " << Utf16ToUtf8(c.Subject);
    ++checked;
  }
  std::printf("oracle libpcre2-16: %d cases\n", checked);
}

}  // namespace
}  // namespace vtq
