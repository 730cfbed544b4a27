// The live highlighter: colours, scopes, stored matches and their finders,
// clicks and matcher failures, run in the test's own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "buffer/unicode_string_data.h"
#include "panels/test_highlighter.h"
#include "panels_test_util.h"

namespace vtq {
namespace {

using test::CompilePattern;
using test::CompileReplace;

class HighlighterTest : public ::testing::Test {
 protected:
  test::FakeHost Host;
  TSyntaxParserVantoTest Parser;
  TKVEditorDataUnicodeString Subject;
  std::unique_ptr<TSyntaxDataVantoTest> Data{static_cast<TSyntaxDataVantoTest*>(Parser.CreateSyntaxData().release())};
  int32_t LastFrom = -1, LastTo = -1;

  void Use(const std::u16string& Regex, const std::u16string& Text, TTestScope Scope = tsFile,
           const std::u16string& Replacement = u"") {
    auto P = CompilePattern(Regex);
    ASSERT_TRUE(P) << "regex";
    std::unique_ptr<TPatternReplacement> R;
    if (!Replacement.empty()) R = CompileReplace(P.get(), Replacement);
    Parser.SetPatternOwned(std::move(P), std::move(R), false);
    Parser.Scope = Scope;
    Subject.SetText(Text);
    Data->Reset(-1);
  }
  // One pass in this thread.
  void Pass() {
    Parser.Prepare(Data.get(), &Subject);
    Data->BeginParse(0, Subject.Size, nullptr, 0);
    int32_t From = 0, To = Subject.Size;
    Parser.ParseRange(From, To, 0, Subject.Size, false, false);
    int32_t A = 0, B = 0;
    Data->EndParse(From, To, A, B);
    LastFrom = From;
    LastTo = To;
  }
  // One digit per character of the subject: its colour index.
  std::string Colours() {
    std::string Out(size_t(Subject.Size / 2), '?');
    for (int32_t i = 0; i < Data->RunCount(); ++i) {
      const int32_t S = Data->GetSyntax(i).Start;
      const int32_t E = i + 1 < Data->RunCount() ? Data->GetSyntax(i + 1).Start : Subject.Size;
      for (int32_t p = S; p < E; p += 2) Out[size_t(p / 2)] = char('0' + Data->GetSyntax(i).ColorIndex);
    }
    return Out;
  }
  std::string Highlight(const std::u16string& Regex, const std::u16string& Text, int32_t Group = 0,
                        TTestScope Scope = tsFile) {
    Use(Regex, Text, Scope);
    Parser.HighlightGroupNumber = Group;
    Pass();
    return Colours();
  }
};

TEST_F(HighlighterTest, EmptySubjectGivesOnePlainRunAndNoMatches) {
  Use(u"a*", u"");
  Pass();
  ASSERT_EQ(Data->RunCount(), 1);
  EXPECT_EQ(Data->GetSyntax(0), (TSyntax{0, 0}));
  // The empty match at 0 is recorded, but makes no run.
  EXPECT_LE(Data->MatchCount(), 1);
}

TEST_F(HighlighterTest, MatchesAlternateAndTheChosenGroupAlternatesWithThem) {
  struct Case {
    const char16_t* Regex;
    const char16_t* Text;
    int32_t Group;
    const char* Colours;
  } Cases[] = {
      {u"\\d", u"1a2b3", 0, "10201"},            // the third match is colour 1 again
      {u"(\\d)(\\w)", u"1a2b3c", 2, "132413"},   // a group of the second match is colour 4
      {u"(\\d)(\\w)", u"1a2b3c", 0, "112211"},
      {u"x*", u"axa", 0, "020"},                 // the empty matches before and after keep their place
      {u"(a)|(b)", u"ab", 2, "14"},              // group 2 took no part in the first match
      {u"a(b?)c", u"acabc", 1, "11242"},         // an empty group colours nothing of its own
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Colours));
    EXPECT_EQ(Highlight(C.Regex, C.Text, C.Group), C.Colours);
  }
  EXPECT_EQ(Highlight(u"x*", u"axa"), "020");
  EXPECT_EQ(Data->MatchCount(), 3);
}

TEST_F(HighlighterTest, ChoosingAGroupByNameAndTogglingItOff) {
  Use(u"(?<d>\\d)(\\w)", u"1a2b");
  Parser.ToggleHighlightGroup(1, u"d");
  EXPECT_EQ(Parser.HighlightGroupName, u"d");
  EXPECT_EQ(Parser.HighlightGroupNumber, 0);
  Pass();
  EXPECT_EQ(Colours(), "3142");
  Parser.ToggleHighlightGroup(2, u"");
  EXPECT_EQ(Parser.HighlightGroupNumber, 2);
  EXPECT_TRUE(Parser.HighlightGroupName.empty());
  Parser.ToggleHighlightGroup(2, u"");
  EXPECT_EQ(Parser.HighlightGroupNumber, 0);
  Parser.ToggleHighlightGroup(1, u"d");
  Parser.ToggleHighlightGroup(1, u"d");
  EXPECT_TRUE(Parser.HighlightGroupName.empty());
}

TEST_F(HighlighterTest, RestartMinusTwoRecoloursFromTheStoredMatches) {
  Use(u"(\\d)(\\w)", u"1a2b");
  Pass();
  EXPECT_EQ(Colours(), "1122");
  const TSyntaxDataVantoTestMatch* First = Data->Match(0);
  // A pattern that matches nothing: a pass that searched would leave all plain.
  Parser.SetPatternOwned(CompilePattern(u"zzz"), nullptr, false);
  Parser.HighlightGroupNumber = 2;
  Data->Reset(-2);
  Pass();
  EXPECT_EQ(Colours(), "1324");
  EXPECT_EQ(Data->Match(0), First);
  Data->Reset(-1);
  Pass();
  EXPECT_EQ(Colours(), "0000");
  EXPECT_EQ(Data->MatchCount(), 0);
}

TEST_F(HighlighterTest, LineScopeKeepsMatchesInsideLinesAndCrLfIsOneBreak) {
  // Empty matches at every line start: CR LF must not make an empty line.
  Use(u"^", u"a\r\nb\nc", tsLine);
  Pass();
  EXPECT_EQ(Data->MatchCount(), 3);
  EXPECT_EQ(Highlight(u"a\\s+b", u"a\r\nb a b", 0, tsLine), "00000111");
  EXPECT_EQ(Highlight(u"a\\s+b", u"a\r\nb a b", 0, tsFile), "11110222");
}

TEST_F(HighlighterTest, AnEditInLineThreeSearchesAgainFromLineThree) {
  for (TTestScope Scope : {tsLine, tsFile}) {
    SCOPED_TRACE(int(Scope));
    Use(u"l\\d", u"l1\nl2\nl3\nl4\nl5", Scope);
    Pass();
    ASSERT_EQ(Data->MatchCount(), 5);
    const TSyntaxDataVantoTestMatch* Second = Data->Match(1);
    // The editor records the edit; the buffer changes.
    Subject.InsertString(2 * 6, u"x");
    Data->TextInserted(2 * 6, 2);
    Pass();
    EXPECT_EQ(Data->MatchCount(), 5);
    if (Scope == tsLine) {
      EXPECT_EQ(LastFrom, 2 * 6);
      EXPECT_EQ(Data->Match(1), Second);
    } else {
      EXPECT_EQ(LastFrom, 0);
    }
    EXPECT_EQ(Colours(), "110220011022011");
  }
}

TEST_F(HighlighterTest, FindersAroundEmptyAndNonEmptyMatches) {
  // Matches (byte offsets): "ab" [0,4), empty [6,6) before the second dash, "ab" [8,12).
  Use(u"ab|(?=-)", u"ab--ab");
  Pass();
  ASSERT_EQ(Data->MatchCount(), 3);
  ASSERT_EQ(Data->Match(1)->Start(), 6);
  const TSyntaxDataVantoTestMatch* M = nullptr;
  EXPECT_EQ(Data->FindMatchAt(0, M), 0);
  EXPECT_EQ(Data->FindMatchAt(2, M), 0);
  EXPECT_EQ(M, Data->Match(0));
  EXPECT_EQ(Data->FindMatchAt(6, M), -1);  // an empty match holds no position
  EXPECT_EQ(M, nullptr);
  EXPECT_EQ(Data->FindMatchAt(10, M), 2);
  EXPECT_EQ(Data->FindMatchAt(12, M), -1);
  EXPECT_EQ(Data->FindNextMatch(6, M), 2);  // past the empty match at 6
  EXPECT_EQ(Data->FindNextMatch(4, M), 1);
  EXPECT_EQ(Data->FindNextMatch(13, M), -1);
  EXPECT_EQ(Data->FindPrevMatch(0, M), -1);  // at the first match's start
  EXPECT_EQ(Data->FindPrevMatch(6, M), 0);
  EXPECT_EQ(Data->FindPrevMatch(7, M), 1);
  EXPECT_EQ(Data->FindPrevMatch(20, M), 2);
}

TEST_F(HighlighterTest, ClickShowsTheMatchDetails) {
  Use(u"(\\d)(x)?", u"a1b2x", tsFile, u"<$1>");
  Parser.ClickEnabled = true;
  Pass();
  EXPECT_FALSE(Parser.ClickAt(nullptr, 0));
  ASSERT_TRUE(Parser.ClickAt(nullptr, 2 * 4));
  ASSERT_EQ(Host.Shown.size(), 1u);
  const auto& D = Host.Shown[0];
  EXPECT_EQ(D.Number, 2);
  EXPECT_EQ(D.Count, 2);
  EXPECT_EQ(D.Replacement, u"<2>");
  ASSERT_EQ(D.Groups.size(), 3u);
  EXPECT_EQ(D.Groups[0], std::make_pair(6, 10));
  EXPECT_EQ(D.Groups[2], std::make_pair(8, 10));
  Parser.ClickEnabled = false;
  EXPECT_FALSE(Parser.ClickAt(nullptr, 2 * 4));
  EXPECT_EQ(Host.Shown.size(), 1u);
}

TEST_F(HighlighterTest, MatcherFailureShowsItsMessageOnlyInAnEmptyPane) {
  // The back-reference (to an empty group) keeps the matcher from ruling the
  // starts out ahead, so the first run meets the step limit.
  Use(u"()(a|aa)*\\1b", std::u16string(60, u'a') + u"cb");
  Parser.Matcher->SearchStepBase = 2000;
  Pass();
  EXPECT_EQ(Colours(), std::string(62, '0'));
  EXPECT_TRUE(Host.Pane.Message);
  Parser.Matcher->Status = pmsCatastrophicBacktracking;
  EXPECT_EQ(Host.Pane.Text, Parser.Matcher->StatusMessage());
  EXPECT_EQ(Host.Pane.MessageCount, 1);

  Host.Pane.SetResultText(u"a result", false);
  Data->Reset(-1);
  Pass();
  EXPECT_EQ(Host.Pane.Text, u"a result");
  EXPECT_EQ(Host.Pane.MessageCount, 2);
}

TEST_F(HighlighterTest, NoPatternColoursEverythingPlain) {
  Subject.SetText(u"abc");
  Parser.SetPattern(nullptr, nullptr, false);
  EXPECT_FALSE(Parser.HasPattern());
  Pass();
  EXPECT_EQ(Colours(), "000");
}

TEST_F(HighlighterTest, SetPatternCopiesPatternAndReplacement) {
  auto P = CompilePattern(u"(b)");
  auto R = CompileReplace(P.get(), u"[$1]");
  Parser.SetPattern(P.get(), R.get(), true);
  EXPECT_TRUE(Parser.KeepHistory);
  P.reset();
  R.reset();
  Subject.SetText(u"abc");
  Data->Reset(-1);
  Pass();
  EXPECT_EQ(Colours(), "010");
  ASSERT_EQ(Data->MatchCount(), 1);
  EXPECT_EQ(Data->Match(0)->ReplacementText, u"[b]");
  EXPECT_NE(dynamic_cast<const TPatternGroupSavedHistory*>(Data->Match(0)->Groups.get()), nullptr);
}

// A subject long enough that a pass is still running when the test acts.
std::u16string LongSubject() {
  std::u16string S;
  for (int i = 0; i < 40000; ++i) S += u"w" + std::u16string(1, char16_t(u'0' + i % 10)) + u" ";
  return S;
}

TEST_F(HighlighterTest, EditWhileAPassRunsLetsTheEditThroughAndThePassSearchesAgain) {
  for (int Round = 0; Round < 3; ++Round) {
    Use(u"w\\d", LongSubject(), tsLine);
    Parser.Prepare(Data.get(), &Subject);
    Data->BeginParse(0, Subject.Size, nullptr, 0);
    Parser.StartThread(0, Subject.Size, 0, Subject.Size, false);
    if (Round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Round * 3));
    // The edit pauses or ends the pass; the editor records it when the pass is not busy.
    Subject.InsertString(2 * 6, u"w7 ");
    if (!Parser.IsBusy()) Data->TextInserted(2 * 6, 6);
    Parser.WaitParsed(0, Subject.Size, false);
    Parser.StopThread();
    // A pass in this thread finishes what the background left.
    Pass();
    EXPECT_EQ(Data->MatchCount(), 40001) << Round;
    const TSyntaxDataVantoTestMatch* M = nullptr;
    EXPECT_EQ(Data->FindMatchAt(2 * 6, M), 2) << Round;
  }
}

TEST_F(HighlighterTest, ClickWhileAPassRunsReadsAStableList) {
  Use(u"w\\d", LongSubject());
  Parser.ClickEnabled = true;
  Parser.Prepare(Data.get(), &Subject);
  Data->BeginParse(0, Subject.Size, nullptr, 0);
  Parser.StartThread(0, Subject.Size, 0, Subject.Size, false);
  int Clicked = 0;
  for (int i = 0; i < 2000; ++i) Clicked += Parser.ClickAt(nullptr, 2 * 3 * (i * 17 % 40000)) ? 1 : 0;
  Parser.WaitParsed(0, Subject.Size, false);
  Parser.StopThread();
  EXPECT_EQ(size_t(Clicked), Host.Shown.size());
  for (const auto& D : Host.Shown) {
    EXPECT_GE(D.Number, 1);
    EXPECT_LE(D.Number, D.Count);
    EXPECT_EQ(D.Groups.size(), 1u);
  }
  EXPECT_EQ(Data->MatchCount(), 40000);
}

}  // namespace
}  // namespace vtq
