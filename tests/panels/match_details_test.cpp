// The details of one match: golden texts, the columns handed to the pane,
// code-unit offsets in UTF-8 and UTF-16, the number width, groups that took
// no part, capture histories in folds, the replacement and a status message.
#include <gtest/gtest.h>

#include "panels/match_details.h"
#include "panels/messages.h"
#include "pattern/pattern_matcher.h"
#include "tests/panels/panels_test_util.h"
#include "text/encodings.h"

namespace vtq {
namespace {

using test::CompilePattern;

// Keeps the subject next to the snapshot taken from it, so both outlive the matcher that FindFirst
// creates and destroys. The offsets in Groups mean something only together with this Subject.
struct TFound {
  TKVEditorFile Subject;
  TPatternGroupSavedOwner Groups;
};

// Runs Regex over Text in encoding E and snapshots the first match.
void FindFirst(TFound& F, const std::u16string& Regex, const std::u16string& Text, EncodingId E,
               bool History = false) {
  // The encoding has to be set before the text goes in, since the offsets checked below count its
  // code units. The digit of "é1" starts at 2 in UTF-8, where é takes two bytes, and at 1 in
  // UTF-16.
  F.Subject.Reset(E);
  F.Subject.AppendString(Text);
  TPatternMatcher M(CompilePattern(Regex));
  // ASSERT_TRUE compiles only in a function that returns void, so the result goes out through F.
  ASSERT_TRUE(M.FindInData(&F.Subject));
  // The snapshot is taken while M still exists, because M and its pattern go away on return. Only
  // SaveHistory gives the iterations that the folds list; SaveGroups is enough for the other
  // tests.
  F.Groups.reset(History ? M.Pattern->Groups->SaveHistory() : M.Pattern->Groups->SaveGroups());
}

// The -1 defaults for Number and Count leave the first line without its "匹配 2 / 3" label.
// HasReplacement is a flag of its own so that an empty replacement, which gets a line, differs
// from no replacement, which gets none.
TMatchDetails Details(TFound& F, int32_t Number = -1, int32_t Count = -1, bool HasReplacement = false,
                      const std::u16string& Replacement = u"", const std::u16string& Status = u"") {
  return BuildMatchDetails(F.Subject, F.Groups.get(), HasReplacement, Replacement, Number, Count, Status);
}

TEST(MatchDetails, GoldenTextsAndColumns) {
  struct TCase {
    const char* Name;
    std::u16string Regex, Subject;
    EncodingId Encoding;
    int32_t Number, Count;
    std::u16string Expected;
    int32_t Label, TextWidth, NumberWidth;
  };
  // Each line with values reads label, text, start, length, split by tabs, with starts counted
  // from 0 and numbers padded on the left to six places. An empty first label still gives a width
  // of 1, the eight characters of "匹配 2 / 3" give 9, and "组 1:" gives 4. The longer lines about
  // absent groups don't widen the label column.
  const TCase cases[] = {
      {"numbered group absent", u"(\\d)(x)?", u"ab12", encUtf16le, -1, -1,
       u"\t1\t     2\t     1\r\n组 1:\t1\t     2\t     1\r\n2 组没有参加这场比赛\r\n", 4, 1, 6},
      {"UTF-8 counts bytes", u"\\d", u"é1", encUtf8, -1, -1, u"\t1\t     2\t     1\r\n", 1, 1, 6},
      {"UTF-16 counts units", u"\\d", u"é1", encUtf16le, -1, -1, u"\t1\t     1\t     1\r\n", 1, 1, 6},
      {"named group absent, with header", u"(?<n>x)?(?<d>\\d)", u"ab12", encUtf16le, 2, 3,
       u"匹配 2 / 3\t1\t     2\t     1\r\n组\"n\"没有参加这场比赛\r\n组\"d\":\t1\t     2\t     1\r\n", 9, 1, 6},
      {"empty match", u"x*", u"ab", encUtf16le, -1, -1, u"\t\t     0\t     0\r\n", 1, 0, 6},
      {"empty subject", u"x*", u"", encUtf16le, -1, -1, u"\t\t     0\t     0\r\n", 1, 0, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFound f;
    FindFirst(f, c.Regex, c.Subject, c.Encoding);
    TMatchDetails d = Details(f, c.Number, c.Count);
    EXPECT_EQ(d.Text->GetAllText(), c.Expected);
    EXPECT_EQ(d.LabelWidth, c.Label);
    EXPECT_EQ(d.TextWidth, c.TextWidth);
    EXPECT_EQ(d.NumberWidth, c.NumberWidth);
    // FindFirst runs without History here, so there are no iterations to fold.
    EXPECT_TRUE(d.Folds.empty());
  }
}

TEST(MatchDetails, ThePaneGetsTheColumnsTheTextAndTheRuns) {
  TFound f;
  FindFirst(f, u"(\\d)(x)?", u"ab12", encUtf16le);
  test::FakePane pane;
  // The pane starts out showing a message, so the checks below prove that the details replace the
  // text and clear the message flag.
  pane.SetResultText(u"old", true);
  ShowMatchDetailsIn(pane, Details(f));
  EXPECT_EQ(pane.Text, u"\t1\t     2\t     1\r\n组 1:\t1\t     2\t     1\r\n2 组没有参加这场比赛\r\n");
  EXPECT_FALSE(pane.Message);
  // Find first's details: no match number, no count, then the widths.
  EXPECT_EQ((std::vector<int32_t>{pane.MatchNumber, pane.MatchCount, pane.Label, pane.Value, pane.Number}),
            (std::vector<int32_t>{-1, -1, 4, 1, 6}));
  // The match in colour 1, the group in colour 3; each run leads back to the
  // subject's bytes.
  using P = std::pair<int32_t, std::u16string>;
  EXPECT_EQ(pane.Pieces(), (std::vector<P>{{1, u"1"}, {3, u"1"}}));
  int32_t from = 0, to = 0;
  pane.Runs->SubjectRange(1, from, to);
  // SubjectRange answers in bytes while the columns show code units: the "1" at unit 2 of "ab12"
  // occupies bytes 4 to 6 in UTF-16.
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(4, 6));
  // An empty match gets no coloured run at all.
  TFound empty;
  FindFirst(empty, u"x*", u"ab", encUtf16le);
  ShowMatchDetailsIn(pane, Details(empty));
  EXPECT_TRUE(pane.Pieces().empty());
}

// Match 2 is drawn in colours 2 and 4 for the match and its group. Match 1 uses 1 and 3, the same
// pair as details without a number.
TEST(MatchDetails, EvenNumbersTakeTheAlternateColours) {
  TFound f;
  FindFirst(f, u"(\\d)", u"ab12", encUtf16le);
  test::FakePane pane;
  using P = std::pair<int32_t, std::u16string>;
  ShowMatchDetailsIn(pane, Details(f, 2, 2));
  EXPECT_EQ(pane.Pieces(), (std::vector<P>{{2, u"1"}, {4, u"1"}}));
  EXPECT_EQ(std::make_pair(pane.MatchNumber, pane.MatchCount), std::make_pair(2, 2));
  ShowMatchDetailsIn(pane, Details(f, 1, 2));
  EXPECT_EQ(pane.Pieces(), (std::vector<P>{{1, u"1"}, {3, u"1"}}));
}

TEST(MatchDetails, ALongSubjectWidensTheNumbers) {
  TFound f;
  // After 1234566 letters the "b" starts at a seven-digit offset, one place more than the usual
  // six. The length column is padded to the same seven places.
  FindFirst(f, u"b", std::u16string(1234566, u'a') + u"b", encUtf16le);
  TMatchDetails d = Details(f);
  EXPECT_EQ(d.NumberWidth, 7);
  EXPECT_EQ(d.Text->GetAllText(), u"\tb\t1234566\t      1\r\n");
}

TEST(MatchDetails, CaptureHistoryListsEveryIterationInAFold) {
  TFound f;
  FindFirst(f, u"(?:(\\w),)+", u"a,b,", encUtf16le, true);
  TMatchDetails d = Details(f);
  // The group's own line shows its last iteration, "b" at 2, which appears again as iteration 1.
  const std::u16string group_line = u"组 1:\tb\t     2\t     1\r\n";
  const std::u16string iterations = u"   迭代 0:\ta\t     0\t     1\r\n   迭代 1:\tb\t     2\t     1\r\n";
  const std::u16string head = u"\ta,b,\t     0\t     4\r\n";
  EXPECT_EQ(d.Text->GetAllText(), head + group_line + iterations);
  ASSERT_EQ(d.Folds.size(), 1u);
  // Fold offsets are bytes of the details text, hence the factor 2: the 21 units of head put the
  // start at 42. The fold begins at the group's line and runs to the end of the text.
  EXPECT_EQ(d.Folds[0].StartOffset, int32_t(head.size() * 2));
  EXPECT_EQ(d.Folds[0].StopOffset, d.Text->Size);
  EXPECT_EQ(d.Folds[0].Folded, 1);
  // "   迭代 0:" is the widest label.
  EXPECT_EQ(d.LabelWidth, 8);
  EXPECT_EQ(d.TextWidth, 4);
}

TEST(MatchDetails, ReplacementAndStatusMessage) {
  TFound f;
  FindFirst(f, u"(\\d)", u"ab12", encUtf16le);
  TMatchDetails d = Details(f, -1, -1, true, u"<1>", u"status");
  // The replacement has a length but no place in the subject, so its start column stays empty. The
  // status comes last, without a line break.
  EXPECT_EQ(d.Text->GetAllText(), u"\t1\t     2\t     1\r\n替换︰\t<1>\t\t     3\r\n组 1:\t1\t     2\t     1\r\nstatus");
  EXPECT_EQ(d.LabelWidth, 4);
  test::FakePane pane;
  // The details are moved into the pane here, so the checks on d have to come first.
  ShowMatchDetailsIn(pane, std::move(d));
  using P = std::pair<int32_t, std::u16string>;
  EXPECT_EQ(pane.Pieces(), (std::vector<P>{{1, u"1"}, {1, u"<1>"}, {3, u"1"}, {5, u"status"}}));
  // An empty replacement keeps its line.
  TMatchDetails e = Details(f, -1, -1, true, u"");
  EXPECT_EQ(e.Text->GetAllText(), u"\t1\t     2\t     1\r\n替换︰\t\t\t     0\r\n组 1:\t1\t     2\t     1\r\n");
}

TEST(MatchDetails, CopiesOfSnapshotsKeepTheirHistory) {
  TFound f;
  FindFirst(f, u"(?:(\\w),)+", u"a,b,", encUtf16le, true);
  TPatternGroupSavedOwner copy = CopySavedGroups(f.Groups.get());
  TFound g;
  // The copied groups hold offsets only, so g needs the same text in the same encoding for its
  // details to come out equal.
  g.Subject.Reset(encUtf16le);
  g.Subject.AppendString(u"a,b,");
  g.Groups = std::move(copy);
  // Building from f again after its copy was moved away also shows that copying left the original
  // usable.
  EXPECT_EQ(Details(g).Text->GetAllText(), Details(f).Text->GetAllText());
  EXPECT_EQ(Details(g).Folds.size(), 1u);
}

}  // namespace
}  // namespace vtq
