// The list, replace and split threads: their listings, the messages without a
// result, and what an edit or a stop does to a running operation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "buffer/unicode_string_data.h"
#include "panels/test_threads.h"
#include "panels_test_util.h"
#include "pattern/split_flavors.h"

namespace vtq {
namespace {

using test::CompilePattern;
using test::CompileReplace;

// Use fills the matcher and the subject, a thread object is made from both, and its result lands
// in the fake host's pane. Results arrive through synchronized calls, so a test that starts a
// thread has to pump with WaitEnd, or stop the thread, before it reads the pane.
class TestThreadsTest : public ::testing::Test {
 protected:
  test::FakeHost Host;
  TKVEditorDataUnicodeString Subject;
  TPatternMatcherVanto Matcher;

  // An empty Replacement means that none is compiled, so a replacement by nothing cannot be asked
  // for here. The replacement is compiled against the pattern and so comes after it. Split flags
  // stay as an earlier step set them. A failed assertion leaves Use alone, and the calling test
  // goes on.
  void Use(const std::u16string& Regex, const std::u16string& Text, const std::u16string& Replacement = u"") {
    Matcher.Pattern = CompilePattern(Regex);
    ASSERT_TRUE(Matcher.Pattern);
    Matcher.Replacement.reset();
    if (!Replacement.empty()) Matcher.Replacement = CompileReplace(Matcher.Pattern.get(), Replacement);
    Subject.SetText(Text);
  }
  // Runs a thread to its end, pumping synchronized calls.
  void Run(TThreadVantoTest* T) {
    StartTestThread(T);
    WaitEnd();
  }
  // The hand-over runs in this thread, so it must not simply block: it pumps, and sleeps 1 ms when
  // there was nothing to run. The 60 seconds turn a hang into a failure. The last CheckSynchronize
  // runs a call that was queued just before the thread was gone.
  void WaitEnd() {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CurrentTestThread() && std::chrono::steady_clock::now() < Deadline) {
      if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(CurrentTestThread(), nullptr);
    CheckSynchronize();
  }
  void List(TListAllMode Mode, TTestScope Scope = tsFile, const TPatternGroup* Group = nullptr) {
    Run(new TThreadListAll(&Subject, Matcher, Scope, Mode, Group));
  }
  // Joins with CR LF, leaving the separator out before the first line. Comparing the pointer as
  // well as testing for emptiness keeps the separator after an empty first line: {u"", u"a"} gives
  // "\r\na".
  static std::u16string Lines(std::initializer_list<const char16_t*> L) {
    std::u16string S;
    for (const char16_t* P : L) S += (S.empty() && P == *L.begin() ? u"" : u"\r\n") + std::u16string(P);
    return S;
  }
};

using Pieces = std::vector<std::pair<int32_t, std::u16string>>;

TEST_F(TestThreadsTest, ListAllMatchesAlternatesAndClicksLeadBack) {
  Use(u"\\d+", u"a1b22");
  List(lmMatches);
  EXPECT_EQ(Host.Pane.Text, u"1\r\n22");
  EXPECT_EQ(Host.Pane.Pieces(), (Pieces{{1, u"1"}, {2, u"22"}}));
  EXPECT_TRUE(Host.Pane.NumberLines);
  EXPECT_EQ(Host.Pane.ResultCount, 1);
  // The second line stands for the subject's "22".
  int32_t RS = 0, RE = 0, SS = 0, SE = 0;
  // Offsets are in bytes, two per unit. In the pane's "1\r\n22" the "22" starts at unit 3, byte 6,
  // and ends at byte 10. In the subject "a1b22" it happens to lie at the same place, so both pairs
  // are 6 and 10.
  ASSERT_TRUE(Host.Pane.Runs->ClickRun(2 * 3, Host.Pane.Data->Size, RS, RE, SS, SE));
  EXPECT_EQ(std::make_pair(RS, RE), std::make_pair(6, 10));
  EXPECT_EQ(std::make_pair(SS, SE), std::make_pair(6, 10));
  EXPECT_FALSE(Host.Pane.Runs->ClickRun(2 * 1, Host.Pane.Data->Size, RS, RE, SS, SE));  // the line break
}

TEST_F(TestThreadsTest, NonParticipatingGroupsListAsNotAvailable) {
  // The matches are "1", in which (x) takes no part, and "x2", in which it holds "x".
  Use(u"(x)?\\d", u"1x2");
  TPatternGroup* G1 = Matcher.Pattern->Groups->Next;
  List(lmMatches, tsFile, G1);
  EXPECT_EQ(Host.Pane.Text, u"\r\nx");
  Host.NonParticipating = true;
  List(lmMatches, tsFile, G1);
  EXPECT_EQ(Host.Pane.Text, u"n/a\r\nx");
  // The second match keeps its number 2 although the first one put no piece in the pane.
  EXPECT_EQ(Host.Pane.Pieces(), (Pieces{{2, u"x"}}));
}

TEST_F(TestThreadsTest, ColumnsEscapeControlCharacters) {
  Use(u"(a)\\t(b)?", u"a\tb a\t");
  Host.NonParticipating = true;
  List(lmColumns);
  // Tabs separate the columns, so a tab inside a match is written as a backslash and a "t".
  EXPECT_EQ(Host.Pane.Text, u"a\\tb\ta\tb\r\na\\t\ta\tn/a");
  // The widest text of each column, after escaping: "a\tb" as four characters, "a" as one, "n/a"
  // as three.
  EXPECT_EQ(Host.Pane.GroupWidths, (std::vector<int32_t>{4, 1, 3}));
  EXPECT_EQ(Host.Pane.Pieces(), (Pieces{{1, u"a\\tb"}, {3, u"a"}, {3, u"b"}, {2, u"a\\t"}, {4, u"a"}}));
}

TEST_F(TestThreadsTest, DetailsListEveryMatchWithGroupsAndReplacement) {
  Use(u"(\\d)(?<n>x)?", u"1x2", u"<$1>");
  List(lmDetails);
  EXPECT_EQ(Host.Pane.Text, Lines({u"匹配 1:\t1x\t     0\t     2", u"替换︰\t<1>\t\t     3", u"组 1:\t1\t     0\t     1",
                                   u"组\"n\":\tx\t     1\t     1", u"匹配 2:\t2\t     2\t     1",
                                   u"替换︰\t<2>\t\t     3", u"组 1:\t2\t     2\t     1", u"组\"n\"没有参加这场比赛"}));
  // Widths in characters: the label "匹配 1:" has 5, the value "<1>" has 3, and a number padded with
  // five blanks has 6.
  EXPECT_EQ(Host.Pane.Label, 5);
  EXPECT_EQ(Host.Pane.Value, 3);
  EXPECT_EQ(Host.Pane.Number, 6);
  ASSERT_EQ(Host.Pane.Folds.size(), 3u);  // one per match and a closing zero entry
  EXPECT_EQ(Host.Pane.Folds[0].StartOffset, 0);
  EXPECT_EQ(Host.Pane.Folds[0].Folded, 1);
  EXPECT_EQ(Host.Pane.Folds[2].StopOffset, 0);

  Use(u"(a)|b", u"b");
  List(lmDetails);
  EXPECT_EQ(Host.Pane.Text, Lines({u"匹配 1:\tb\t     0\t     1", u"1 组没有参加这场比赛"}));
  // Accepts no folds at all or the three entries left from the listing before.
  EXPECT_TRUE(Host.Pane.Folds.empty() || Host.Pane.Folds.size() == 3u);
}

// With [ac] the first and third of four lines match, which leaves "b" and "bb". When no line or
// page is left, a message stands in for the list.
TEST_F(TestThreadsTest, UnmatchedUnits) {
  Use(u"[ac]", u"a\nb\nc\nbb");
  List(lmUnmatchedUnits, tsLine);
  EXPECT_EQ(Host.Pane.Text, u"b\r\nbb");
  Use(u"\\w", u"a\nb");
  List(lmUnmatchedUnits, tsLine);
  EXPECT_EQ(Host.Pane.Text, u"正则表达式匹配的所有行");
  Use(u"\\w", u"a\fb");
  List(lmUnmatchedUnits, tsPage);
  EXPECT_EQ(Host.Pane.Text, u"正则表达式匹配的所有页面");
}

TEST_F(TestThreadsTest, ReplaceAllFollowsTheSubject) {
  Use(u"\\d", u"a1b2", u"<$0>");
  Run(new TThreadReplaceAll(&Subject, Matcher, tsFile));
  EXPECT_EQ(Host.Pane.Text, u"a<1>b<2>");
  EXPECT_TRUE(Host.Pane.SubjectSync);
  EXPECT_FALSE(Host.Pane.NumberLines);
  EXPECT_EQ(Host.Pane.Pieces(), (Pieces{{1, u"<1>"}, {2, u"<2>"}}));
  int32_t RS = 0, RE = 0;
  // The offset is one of the subject: byte 6 is unit 3 of "a1b2", the "2", whose result is "<2>".
  // Byte 0 is the unmatched "a", which has no result range.
  ASSERT_TRUE(Host.Pane.Runs->FindResultRange(6, Host.Pane.Data->Size, RS, RE));
  EXPECT_EQ(Host.Pane.Data->GetText(RS, RE), u"<2>");
  EXPECT_FALSE(Host.Pane.Runs->FindResultRange(0, Host.Pane.Data->Size, RS, RE));
  Host.LineNumbers = true;
  Run(new TThreadReplaceAll(&Subject, Matcher, tsFile));
  EXPECT_TRUE(Host.Pane.NumberLines);
}

TEST_F(TestThreadsTest, NoMatchMessagesAndTheLineScopeNote) {
  Use(u"z", u"abc", u"-");
  Run(new TThreadReplaceAll(&Subject, Matcher, tsFile));
  EXPECT_EQ(Host.Pane.Text, u"正则表达式与测试对象不匹配");
  // "c\nd" would match if the line break were within reach, so the note about the scope is added.
  // The pattern "cd" further down fails in any scope and gets the plain message.
  Use(u"c\\sd", u"abc\ndef");
  List(lmMatches, tsLine);
  EXPECT_EQ(Host.Pane.Text,
            u"正则表达式与测试对象不匹配\r\n因为您设置\"逐行\"将测试范围，Vantorique 不会找到任何正则表达式匹配，跨度跨线。");
  Use(u"cd", u"abc\ndef");
  List(lmMatches, tsLine);
  EXPECT_EQ(Host.Pane.Text, u"正则表达式与测试对象不匹配");
}

TEST_F(TestThreadsTest, SplitByLineWithNumberedColumns) {
  Use(u",", u"a,b\nccc,d,e\nf");
  Matcher.SplitFlags = TSplitFlavorFlags(1) << sfNoLimit;
  Run(new TThreadSplit(&Subject, Matcher, tsLine, kSplitNoLimit, false, false));
  EXPECT_EQ(Host.Pane.Text, u"a\tb\nccc\td\te\nf");
  // The widest first piece is "ccc", so the first stop is 3 + 1 = 4; the second column is one
  // wide, so the next is 4 + 1 + 1 = 6. The last column needs no stop.
  EXPECT_EQ(Host.Pane.NumberedStops, (std::vector<int32_t>{4, 6}));
  // The numbers alternate within a line and start again at 1 on the next.
  EXPECT_EQ(Host.Pane.Pieces(), (Pieces{{1, u"a"}, {2, u"b"}, {1, u"ccc"}, {2, u"d"}, {1, u"e"}, {1, u"f"}}));

  Run(new TThreadSplit(&Subject, Matcher, tsFile, kSplitNoLimit, false, false));
  EXPECT_EQ(Host.Pane.Text, u"a\fb\nccc\fd\fe\nf");
  EXPECT_TRUE(Host.Pane.NumberedStops.empty());

  Run(new TThreadSplit(&Subject, Matcher, tsFile, 3, false, false));
  // Set after the run, to get the expected message text from the matcher.
  Matcher.Status = pmsInvalidSplitLimit;
  EXPECT_EQ(Host.Pane.Text, Matcher.StatusMessage());
  EXPECT_TRUE(Host.Pane.Message);

  Subject.SetText(u"");
  Run(new TThreadSplit(&Subject, Matcher, tsFile, kSplitNoLimit, false, false));
  EXPECT_EQ(Host.Pane.Text, u"劈裂测试对象沿正则表达式匹配导致空数组");
}

TEST(SplitTabStops, FirstWidthPlusOneThenPreviousPlusWidthPlusOne) {
  // The stops are 3 + 1 = 4, 4 + 1 + 1 = 6 and 6 + 5 + 1 = 12. The last width, 9, adds none, so a
  // single column has no stops.
  EXPECT_EQ(SplitTabStops({3, 1, 5, 9}, 4), (std::vector<int32_t>{4, 6, 12}));
  EXPECT_TRUE(SplitTabStops({3}, 1).empty());
}

// A subject long enough that a listing is still being built when the test acts.
std::u16string LongSubject() {
  // Gives 60,000 words of five characters and a blank, 360,000 units in all.
  std::u16string S;
  for (int i = 0; i < 60000; ++i) S += u"word" + std::u16string(1, char16_t(u'0' + i % 10)) + u" ";
  return S;
}

TEST_F(TestThreadsTest, EditingTheSubjectWhileAListIsBuiltEmptiesThePane) {
  for (int Round = 0; Round < 3; ++Round) {
    Use(u"\\w+", LongSubject());
    // Text is put in the pane first, so that finding it empty proves the edit cleared it.
    Host.Pane.SetResultText(u"聚会在测试对象的所有正则表达式匹配项的列表...", true);
    StartTestThread(new TThreadListAll(&Subject, Matcher, tsFile, lmMatches, nullptr));
    // Round 0 edits at once, the others after 5 and 10 ms, to catch the thread at different
    // points.
    if (Round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Round * 5));
    // The edit waits for the thread, which ends without a result.
    Subject.InsertString(0, u"x");
    WaitEnd();
    EXPECT_TRUE(Host.Pane.Text.empty()) << Round;
    // Two bytes are one unit, the inserted "x".
    EXPECT_EQ(Subject.GetText(0, 2), u"x");
  }
}

TEST_F(TestThreadsTest, StopTestDuringAReplaceReturnsOnceTheThreadIsGone) {
  for (int Round = 0; Round < 3; ++Round) {
    Use(u"\\w+", LongSubject(), u"[$0]");
    Host.Pane.ResultCount = 0;
    StartTestThread(new TThreadReplaceAll(&Subject, Matcher, tsFile));
    if (Round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Round * 5));
    StopTestThread();
    EXPECT_EQ(CurrentTestThread(), nullptr);
    EXPECT_LE(Host.Pane.ResultCount, 1);
    EXPECT_TRUE(Host.Pane.Text.empty()) << Round;
  }
}

// A list thread that counts how many of its kind run their body at once.
class TCountingListAll : public TThreadListAll {
 public:
  using TThreadListAll::TThreadListAll;
  // Shared by all objects of the class and never reset, so the expected totals hold for a single
  // test using it.
  static inline std::atomic<int> Running{0}, MostAtOnce{0}, Ran{0};

 protected:
  void Execute() override {
    const int Now = ++Running;
    // Raises the maximum without a lock. A failed exchange reloads Most, and the loop ends once
    // the stored value is at least Now.
    for (int Most = MostAtOnce.load(); Now > Most && !MostAtOnce.compare_exchange_weak(Most, Now);) {
    }
    ++Ran;
    TThreadListAll::Execute();
    --Running;
  }
};

TEST_F(TestThreadsTest, EachNewThreadStopsTheRunningOneSoNeverTwoRun) {
  Use(u"\\w+", LongSubject());
  // Started back to back, partly while the last one still walks, partly
  // while it waits to hand its result over.
  for (int Round = 0; Round < 12; ++Round) {
    StartTestThread(new TCountingListAll(&Subject, Matcher, tsFile, lmMatches, nullptr));
    // Rounds 2, 5, 8 and 11 give the new thread that many milliseconds; the others replace it at
    // once.
    if (Round % 3 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(Round));
  }
  WaitEnd();
  // A thread stopped early still enters its body, so all 12 are counted.
  EXPECT_EQ(TCountingListAll::Ran.load(), 12);
  EXPECT_EQ(TCountingListAll::MostAtOnce.load(), 1);
  EXPECT_EQ(TCountingListAll::Running.load(), 0);
}

}  // namespace
}  // namespace vtq
