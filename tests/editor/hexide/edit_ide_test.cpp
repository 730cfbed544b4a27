/*
 * Exercises the folding, bookmark, analysis and navigator behaviour of TKVEditorIDE through real
 * text edits. The usual path is to create an editor over a text, give it ranges, change the text
 * through data_ and compare the remaining ranges as a "(first,last)" string from Points. Offsets
 * are UTF-8 bytes, while ranges count paragraphs from 0. Analyses finish in the background, so a
 * test ticks the timer by hand and waits for the pass or parse before it looks at a result. The
 * navigator tests reuse the same helpers and add a file navigator with a bracket rule.
 */
#include "editor/hexide/edit_ide.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <random>
#include <string>
#include <vector>

#include "editor/hexide/folding_check.h"
#include "editor/text/text_editor_fixture.h"
#include "scheme_builder.h"

namespace vtq::test {
namespace {

class FoldingEditorTest : public TextEditorTest {
 protected:
  TKVEditorIDE* Ide(const std::u16string& Text) { return Make<TKVEditorIDE>(Text, kUtf8); }
  // An editor folding by indentation, tab size 4.
  TKVEditorIDE* Indented(const std::u16string& Text) {
    TKVEditorIDE* e = Ide(Text);
    e->FoldingMode = 3;
    e->TabSize = 4;
    return e;
  }
  // The cast is unchecked, so ed_ has to be a TKVEditorIDE here.
  std::string Points() { return ByStart(static_cast<TKVEditorIDE*>(ed_)->Folding); }
};

// What one edit does to the range (3, 6) of ten paragraphs (or to the range
// given), by the kind of edit and where it happens.
struct EditCase {
  const char* name;
  char op;  // 'd' delete, 'i' insert, 'r' replace
  // In bytes; length is 0 for insertions, which do not use it.
  int32_t offset, length;
  std::u16string text;
  std::string expected;
  // First and last paragraph, both inclusive.
  std::pair<int32_t, int32_t> range = {3, 6};
};

TEST_F(FoldingEditorTest, FoldingFollowsEdits) {
  // Each paragraph takes three bytes with its break, so paragraph 3 starts at 9 with its break at
  // 11, and paragraph 6 starts at 18. Joining the header to the text before it drops the range,
  // and so does shrinking it to one paragraph. Breaks at the header's start push the whole range
  // down; breaks inside it leave the start and move the end, (3,6) to (3,8).
  const std::vector<EditCase> cases = {
      {"header joined to the paragraph before", 'd', 8, 1, u"", ""},
      {"header paragraph deleted whole", 'd', 9, 3, u"", ""},
      {"last paragraph joined to the one before", 'd', 17, 1, u"", ""},
      {"header's own break deleted", 'd', 11, 1, u"", "(3,5)"},
      {"two-paragraph range loses its last paragraph", 'd', 11, 1, u"", "", {3, 4}},
      {"paragraph inside deleted", 'd', 12, 3, u"", "(3,5)"},
      {"break of the last paragraph deleted", 'd', 20, 1, u"", "(3,6)"},
      {"two breaks before the header", 'i', 8, 0, u"\n\n", "(5,8)"},
      {"two breaks at the header's start", 'i', 9, 0, u"\n\n", "(5,8)"},
      {"two breaks inside the header", 'i', 10, 0, u"\n\n", "(3,8)"},
      {"two breaks at the last paragraph's start", 'i', 18, 0, u"\n\n", "(3,8)"},
      {"two breaks inside the last paragraph", 'i', 19, 0, u"\n\n", "(3,6)"},
      {"replacement of the header's break by a letter", 'r', 11, 1, u"x", "(3,5)"},
      {"replacement of a letter of the header by two breaks", 'r', 10, 1, u"\n\n", "(3,8)"},
      {"replacement without breaks", 'r', 13, 1, u"abc", "(3,6)"},
  };
  for (const EditCase& c : cases) {
    // A new editor and text for each case, so no edit carries over to the next.
    TKVEditorIDE* e = Ide(Numbered(10));
    // The third value is the folded state, the last argument the offset whose paragraph the
    // numbers count from.
    e->ApplyFoldingParas({{c.range.first, c.range.second, 0}}, 0);
    switch (c.op) {
      case 'd':
        data_->Delete(c.offset, c.offset + c.length);
        break;
      case 'i':
        data_->InsertString(c.offset, c.text);
        break;
      default:
        data_->ReplaceString(c.offset, c.offset + c.length, c.text);
        break;
    }
    // An empty string means that no range is left.
    EXPECT_EQ(Points(), c.expected) << c.name;
  }
}

TEST_F(FoldingEditorTest, ABulkChangeInsideARangeRemovesTheEnclosingRange) {
  TKVEditorIDE* e = Ide(Numbered(10));
  e->ApplyFoldingParas({{1, 8, 0}, {3, 5, 0}, {9, 9, 0}}, 0);
  // Either edit alone would leave an enclosing range standing, as the cases of FoldingFollowsEdits
  // show. Made between BeginSyncData and EndSyncData, they are expected to cost even (1, 8),
  // although it starts before both and ends after both.
  e->BeginSyncData();
  data_->InsertString(13, u"\nx\n");
  data_->Delete(4, 6);
  e->EndSyncData(false, false);
  EXPECT_EQ(Points(), "");
  CheckInvariants(e->Folding, "after the sync");
}

TEST_F(FoldingEditorTest, BookmarksAndParagraphMarksFollowTheText) {
  TKVEditorIDE* e = Ide(Numbered(10));
  e->Bookmarks[1] = 10;
  e->Bookmarks[2] = 20;
  e->Bookmarks[3] = 25;
  // Six bytes go: bookmark 1 falls back to the start of the gap, 20 becomes 14 and 25 becomes 19.
  data_->Delete(8, 14);  // holds bookmark 1
  EXPECT_EQ(e->Bookmarks[1], 8);
  EXPECT_EQ(e->Bookmarks[2], 14);
  data_->InsertString(14, u"ab");  // exactly at bookmark 2
  EXPECT_EQ(e->Bookmarks[2], 16);
  EXPECT_EQ(e->Bookmarks[3], 21);
  // Never set, so it still holds the value for none.
  EXPECT_EQ(e->Bookmarks[4], -1);

  TKVEditorIDE* f = Ide(Numbered(10));
  // Sized by the capacity, not the count, so there is a slot for paragraphs added later.
  f->ParaMarks.assign(size_t(f->LineBreakCapacity()), 0);
  // 0x30007 is 3 * 65536 + 7, and GetParaIcons returns just the 3.
  f->ParaMarks[5] = 0x30007;
  EXPECT_EQ(f->GetParaIcons(5), 3);
  data_->Delete(6, 9);  // paragraph 2
  EXPECT_EQ(f->ParaMarks[4], 0x30007u);
  // The mark moves from 4 to 6, and the new paragraphs 2 and 3 start without one.
  data_->InsertString(4, u"\n\n");  // two new paragraphs after paragraph 1
  EXPECT_EQ(f->ParaMarks[2], 0u);
  EXPECT_EQ(f->ParaMarks[3], 0u);
  EXPECT_EQ(f->ParaMarks[6], 0x30007u);
}

TEST_F(FoldingEditorTest, LinesSkipFoldedRanges) {
  TKVEditorIDE* e = Ide(Numbered(12));
  e->ApplyFoldingParas({{1, 10, 1}}, 0);
  EXPECT_EQ(e->CountLines(0, 11, avMain), 2);  // the header and the last line
  // Counting backwards gives the same number with a minus sign.
  EXPECT_EQ(e->CountLines(11, 0, avMain), -2);
  EXPECT_EQ(e->FindLineRelative(1, 1, avMain, -1), 11);
  EXPECT_EQ(e->FindLineRelative(11, -1, avMain, -1), 1);
  // Zero steps from a hidden line move on to the next visible one.
  EXPECT_EQ(e->FindLineRelative(5, 0, avMain, -1), 11);
  e->IgnoreFolding = true;
  EXPECT_EQ(e->CountLines(0, 11, avMain), 11);
  EXPECT_EQ(e->FindLineRelative(1, 1, avMain, -1), 2);

  // No visible line after the range: a hidden line snaps to its header.
  TKVEditorIDE* f = Ide(Numbered(12));
  f->ApplyFoldingParas({{8, 11, 1}}, 0);
  EXPECT_EQ(f->FindLineRelative(10, 0, avMain, -1), 8);
  EXPECT_EQ(f->FindLineRelative(7, 1, avMain, -1), 8);
  EXPECT_EQ(f->FindLineRelative(8, 1, avMain, -1), 8);
  // The last argument is returned when there is no line that far; with -1, as above, the last
  // reachable line comes back instead.
  EXPECT_EQ(f->FindLineRelative(8, 1, avMain, 99), 99);
}

TEST_F(FoldingEditorTest, FoldingMovesTheCaretAndACaretInsideUnfolds) {
  TKVEditorIDE* e = Ide(Numbered(10));
  e->ApplyFoldingParas({{3, 6, 0}}, 0);
  e->SetCaretOffset(13);  // paragraph 4
  // The range is addressed by its first paragraph. The caret would be hidden in paragraph 4, so
  // folding has to move it.
  ASSERT_TRUE(e->SetFolded(3, true));
  EXPECT_EQ(e->GetCaretOffset(), 11);  // the end of the header line
  EXPECT_TRUE(e->FoldingByStart()->Folded);
  e->SetCaretOffset(9);  // on the header: stays folded
  EXPECT_TRUE(e->FoldingByStart()->Folded);
  // Byte 16 lies in paragraph 5, inside the folded range.
  e->SetCaretOffset(16);  // hidden: unfolds
  EXPECT_FALSE(e->FoldingByStart()->Folded);
}

TEST_F(FoldingEditorTest, AWrappedHeaderUnfoldsOnlyFromItsLaterLines) {
  TKVEditorIDE* e = Ide(u"aaa bbb ccc ddd\neee\nfff\nggg");
  e->Monospaced = true;
  e->SetWordWrap(8, 0);
  // Makes sure the header really wrapped; otherwise the checks below would prove nothing.
  ASSERT_GT(e->ViewLineCount[avMain], e->LineBreakCount);
  e->ApplyFoldingParas({{0, 2, 1}}, 0);
  // The header's first line, then the line after the range.
  EXPECT_EQ(e->FindLineRelative(0, 1, avMain, -1), e->FindLine(24, avMain));
  // The counts are one higher than the number of lines, so the last line's index is the count
  // minus 2.
  EXPECT_EQ(e->CountLines(0, e->ViewLineCount[avMain] - 2, avMain), 1);
  EXPECT_TRUE(e->IsLineHidden(1, avMain));
  e->SetCaretOffset(2);  // the header's first displayed line
  EXPECT_TRUE(e->FoldingByStart()->Folded);
  e->SetCaretOffset(9);  // its second displayed line
  EXPECT_FALSE(e->FoldingByStart()->Folded);
}

TEST_F(FoldingEditorTest, RangesBeyondTheCountWaitForIt) {
  TKVEditorIDE* e = Ide(Numbered(10));
  // As while a count runs: the index ends at paragraph 4.
  const int32_t count = e->LineBreakCount;
  e->LineBreakCount = 5;
  // These are byte offsets, unlike the paragraphs of ApplyFoldingParas: 9 to 20 is paragraphs 3 to
  // 6. That range starts within the index but ends beyond it, so it waits as a whole.
  e->AddFoldingRanges({{0, 5, 0}, {9, 20, 0}, {21, 25, 0}});
  EXPECT_EQ(Points(), "(0,1)");
  EXPECT_EQ(e->PendingRanges.size(), 2u);
  // The smallest end among the waiting ranges, INT32_MAX when none waits.
  EXPECT_EQ(e->PendingRangeMinStop, 20);
  e->LineBreakCount = count;
  e->ParagraphsCounted();
  EXPECT_EQ(Points(), "(0,1)(3,6)(7,8)");
  EXPECT_TRUE(e->PendingRanges.empty());
  EXPECT_EQ(e->PendingRangeMinStop, INT32_MAX);
}

TEST_F(FoldingEditorTest, CopiedFoldingIsRelativeToTheFirstParagraph) {
  TKVEditorIDE* e = Ide(Numbered(10));
  e->ApplyFoldingParas({{1, 8, 0}, {3, 5, 1}}, 0);
  // Bytes 7 to 19 cover paragraphs 2 to 6. Only (3, 5) lies inside and becomes (1, 3) counted from
  // paragraph 2; (1, 8) reaches beyond and is left out.
  const TTextFoldingParas p = e->CopyFoldingParas(7, 19);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].FirstPara, 1);
  EXPECT_EQ(p[0].LastPara, 3);
  EXPECT_EQ(p[0].Folded, 1);
  // (1, 3) from paragraph 6 would be (7, 9), and its end is cut to 8.
  e->ApplyFoldingParas(p, 19);  // based on paragraph 6, clipped to nest in (1, 8)
  EXPECT_EQ(Points(), "(1,8)(3,5)(7,8)");
}

TEST_F(FoldingEditorTest, RandomEditsKeepTheInvariants) {
  // The fixed seed makes each run the same, so a failing step number can be reached again.
  std::mt19937 rng(47);
  TKVEditorIDE* e = Ide(Numbered(40));
  const std::u16string pieces[] = {u"\n", u"\n\n", u"ab", u"x\ny", u"\r\n", u""};
  for (int step = 0; step < 400; ++step) {
    const std::string where = "step " + std::to_string(step);
    const int32_t size = data_->Size;
    // Operations whose condition fails, such as a deletion of length 0, fall through to the last
    // branch and switch a fold instead.
    const int op = int(rng() % 7);
    // An empty text must not reach the modulo, which would divide by zero.
    const int32_t at = size ? int32_t(rng() % uint32_t(size)) : 0;
    const int32_t len = std::min<int32_t>(int32_t(rng() % 8), size - at);
    const std::u16string& piece = pieces[rng() % 6];
    if (op == 0) {
      TTextFoldingParas paras;
      for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) {
        const int32_t paragraphs = e->LineBreakCount - 1;
        const int32_t first = int32_t(rng() % uint32_t(std::max(paragraphs, 1)));
        // The ranges may overlap or cover a single paragraph on purpose; the checks after the step
        // expect the editor to sort that out.
        paras.push_back({first, std::min(first + int32_t(rng() % 12), paragraphs - 1), uint8_t(rng() % 3 == 0)});
      }
      e->ApplyFoldingParas(paras, 0);
    } else if (op == 1) {
      e->RemoveFoldingPoints(rng() % 2 == 0);
    } else if (op == 2 && len > 0) {
      data_->Delete(at, at + len);
    } else if (op == 3 && !piece.empty()) {
      data_->InsertString(at, piece);
    } else if (op == 4) {
      data_->ReplaceString(at, at + len, piece);
    } else if (op == 5) {
      e->BeginSyncData();
      data_->InsertString(at, piece.empty() ? u"\n" : piece);
      // Size is read again because the insertion has just changed it.
      if (len > 0 && at + len < data_->Size) data_->Delete(at, at + len);
      e->EndSyncData(false, false);
    } else if (e->FoldingByStart()) {
      e->SetFolded(e->FoldingByStart()->FirstPara, rng() % 2 == 0);
    }
    CheckInvariants(e->Folding, where);
    for (const TFoldingPoint* p = e->FoldingByStart(); p; p = p->NextByStart) {
      ASSERT_LT(p->FirstPara, p->LastPara) << where << " " << Points();
      // LineBreakCount is one more than the number of paragraphs, so this keeps the last paragraph
      // inside the text.
      ASSERT_LT(p->LastPara, std::max(e->LineBreakCount - 1, 1)) << where << " " << Points();
    }
    // Refills a text that deletions have nearly used up, so later steps still have something to
    // edit.
    if (data_->Size < 20) data_->InsertString(0, Numbered(20) + u"\n");
  }
}

// ---- analysis timer and indentation folding ----

TEST_F(FoldingEditorTest, TheAnalysisRunsOnTheFifthQuietTick) {
  TKVEditorIDE* e = Indented(u"a\n    b\n    c\nd");
  // The text is 15 bytes long, so this appends a paragraph, which the deletion below takes away
  // again.
  data_->InsertString(15, u"\ne");
  EXPECT_TRUE(e->AnalysisTimerActive());
  for (int i = 0; i < 4; ++i) e->AnalysisTimerTick();
  data_->Delete(15, 17);  // a change resets the ticks
  // Eight ticks have passed by now, but just four since the last change.
  for (int i = 0; i < 4; ++i) e->AnalysisTimerTick();
  EXPECT_EQ(e->IndentPassesStarted, 0);
  e->AnalysisTimerTick();
  EXPECT_EQ(e->IndentPassesStarted, 1);
  EXPECT_FALSE(e->AnalysisTimerActive());
  // The pass works on its own thread, so its ranges can be compared only after waiting.
  e->WaitForIndentFolding();
  EXPECT_EQ(Points(), "(0,2)");
}

TEST_F(FoldingEditorTest, SuspendingOwesTheAnalysisAndResumingPaysIt) {
  TKVEditorIDE* e = Indented(u"a\n    b\n    c\nd");
  data_->InsertString(0, u"x");
  ASSERT_TRUE(e->AnalysisTimerActive());
  e->SuspendThreads();
  EXPECT_TRUE(e->IndentRestartPending);
  EXPECT_FALSE(e->AnalysisTimerActive());
  e->ResumeThreads();
  // The owed pass starts at once, without five new ticks.
  EXPECT_EQ(e->IndentPassesStarted, 1);
  e->WaitForIndentFolding();
  EXPECT_EQ(Points(), "(0,2)");
}

TEST_F(FoldingEditorTest, IndentationRanges) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {u"a\n    b\n    c\nd", "(0,2)"},
      {u"a\n    b\n    c", ""},  // open from the first paragraph to the end
      {u"a\nb\n    c\n\n    d\ne", "(1,4)"},
      {u"a\nb\n    c\n\n    d\n\n", "(1,5)(4,5)"},  // cut off by the end, blank ones included
      {u"a\nb\n\tc\n    d\ne", "(1,3)"},    // a tab indents as four spaces
      {u"a\nb\n  c\n\n d\ne", "(1,4)"},     // c, a blank line, less indented d: no fold for c
      {u"a\r\n    b\r\n    c\r\nd", "(0,2)"},
  };
  for (const Case& c : cases) {
    TKVEditorIDE* e = Indented(c.text);
    // Started directly, so neither an edit nor the timer is involved.
    e->StartIndentFolding();
    e->WaitForIndentFolding();
    // The texts are plain ASCII, so narrowing them unit by unit for the message loses nothing.
    EXPECT_EQ(Points(), c.expected) << std::string(c.text.begin(), c.text.end());
  }
}

TEST_F(FoldingEditorTest, AResultForAnOlderTextIsDropped) {
  TKVEditorIDE* e = Indented(u"a\n    b\n    c\nd");
  e->StartIndentFolding();
  e->WaitForIndentFolding();
  ASSERT_EQ(Points(), "(0,2)");
  // A result is taken only with the current thread and the current change count. Here the count is
  // one behind; in the second call the count fits but no thread is given.
  e->IndentFoldingFound(e->IndentThread, e->ChangeCount.load() - 1, {{1, 3, 0}});
  EXPECT_EQ(Points(), "(0,2)");
  e->IndentFoldingFound(nullptr, e->ChangeCount.load(), {{1, 3, 0}});
  EXPECT_EQ(Points(), "(0,2)");
}

TEST_F(FoldingEditorTest, TypingDuringAPassLeavesTheFoldingToTheNextAnalysis) {
  std::u16string text;
  // Groups of four paragraphs, one header and three indented, which give (0, 3) as the first
  // range. The length keeps the pass busy while the edit comes in.
  for (int i = 0; i < 20000; ++i) text += i % 4 ? u"    x\n" : u"x\n";
  TKVEditorIDE* e = Indented(text);
  e->StartIndentFolding();
  data_->InsertString(0, u"y");  // abandons the pass, or outdates its result
  e->WaitForIndentFolding();
  // Holds whether the pass was stopped early or its finished result was refused.
  EXPECT_EQ(Points(), "");
  EXPECT_TRUE(e->AnalysisTimerActive());
  for (int i = 0; i < 5; ++i) e->AnalysisTimerTick();
  e->WaitForIndentFolding();
  EXPECT_EQ(e->Folding.FoldingByStart->LastPara, 3);
}

// ---- the file navigator ----

class FoldingNavigatorTest : public FoldingEditorTest {
 protected:
  // Declared before b_, which is built from it.
  TFileNavigator nav_;
  SchemeBuilder b_{nav_};
  std::unique_ptr<QTreeWidget> tree_;  // outlives the editor

  // Brackets fold from "[" to "]".
  TKVEditorIDE* WithNavigator(const std::u16string& Text, const std::u16string& Caption = u"bracket") {
    // The groups take the opening bracket, the content and the closing bracket. The content may
    // run over line breaks, which is what makes a range worth folding.
    TFileNavigatorElement* el = b_.Element(b_.Layout(u"top"), u"(?<s>\\[)(?<m>[^\\]]*)(?<e>\\])");
    b_.Compile();
    el->NodeTemplate = b_.Template(Caption, u"s", u"e");
    el->NodeTemplate->FoldRange = true;
    TKVEditorIDE* e = Ide(Text);
    e->SetNavigator(&nav_);
    return e;
  }
  void TearDown() override {
    FoldingEditorTest::TearDown();
    // A parse still running uses nav_, so it must end before the members are destroyed.
    nav_.WaitForParses();
  }
};

TEST_F(FoldingNavigatorTest, AParseFoldsAndADataLoadDropsItsResult) {
  TKVEditorIDE* e = WithNavigator(u"x\n[a\nb\nc]\ny");
  data_->InsertString(0, u"z");
  for (int i = 0; i < 5; ++i) e->AnalysisTimerTick();
  EXPECT_EQ(e->NavigatorParsesStarted, 1);
  // The result arrives during this wait, so the checks have to follow it.
  nav_.WaitForParses();
  EXPECT_EQ(Points(), "(1,3)");
  ASSERT_TRUE(e->NavigatorRoot);
  ASSERT_TRUE(e->OffsetCorrector);
  e->DataLoaded();
  EXPECT_FALSE(e->NavigatorRoot);
  EXPECT_EQ(Points(), "");
  // The load has started a new parse by itself; no tick is needed.
  nav_.WaitForParses();
  EXPECT_TRUE(e->NavigatorRoot);
}

TEST_F(FoldingNavigatorTest, AResultOfAnOlderTextIsDropped) {
  TKVEditorIDE* e = WithNavigator(u"x\n[a\nb\nc]\ny");
  // Ends any earlier parse first. The root and folding are then emptied, so a wrongly accepted
  // result would show.
  nav_.WaitForParses();
  e->NavigatorRoot.reset();
  e->ClearFolding();
  e->StartNavigatorParse();
  data_->InsertString(0, u"\n");  // before the hand-over
  nav_.WaitForParses();
  EXPECT_FALSE(e->NavigatorRoot);
  EXPECT_EQ(Points(), "");
  // The dropped result is not lost for good: the timer is left running for the next analysis.
  EXPECT_TRUE(e->AnalysisTimerActive());
}

TEST_F(FoldingNavigatorTest, GoingToAnElementCyclesThroughItsRangesInTheCurrentText) {
  TKVEditorIDE* e = Ide(Numbered(10));
  e->SetNavigator(&nav_);
  // The result is built by hand, so the offsets of its ranges are known.
  e->NavigatorRoot = std::make_unique<TFileNavigatorData>();
  // Has to exist before the insertion below to record the shift of 2, by which range start 3 is
  // reached at 5.
  e->OffsetCorrector = std::make_unique<TOffsetCorrector>();
  TFileNavigatorDataNode* node = e->NavigatorRoot->AddChild(u"e", false, false, false);
  e->NavigatorRoot->AddRange(node, 3, 5, false, true);
  e->NavigatorRoot->AddRange(node, 12, 14, false, false);
  e->NavigatorRoot->AddRange(node, 21, 23, false, false);
  data_->InsertString(0, u"ab");  // after the parse: everything moves by 2
  e->SetCaretOffset(0);
  e->GoToNavigatorElement(node, false);  // from elsewhere: the main range
  EXPECT_EQ(e->GetCaretOffset(), 5);
  e->GoToNavigatorElement(node, false);
  EXPECT_EQ(e->GetCaretOffset(), 14);
  e->GoToNavigatorElement(node, true);
  EXPECT_EQ(e->GetCaretOffset(), 23);
  // Selected backwards, so the caret ends at the range's start, 23, and not behind it.
  EXPECT_EQ(e->GetSelectionFrom(), 25);
  EXPECT_EQ(e->GetSelectionTo(), 23);
  e->ClearSelection();
  e->GoToNavigatorElement(node, false);  // after the last: the first
  EXPECT_EQ(e->GetCaretOffset(), 5);

  // Alt+Up and Alt+Down between the partner ranges.
  e->SetCaretOffset(15);
  // The argument chooses the direction: false goes to the next range, true to the previous one.
  // Byte 15 is inside the second range, now 14 to 16.
  e->CompleteSyntax(false);
  EXPECT_EQ(e->GetCaretOffset(), 23);
  e->CompleteSyntax(false);  // no next: the first of the chain
  EXPECT_EQ(e->GetCaretOffset(), 5);
  e->CompleteSyntax(true);  // no previous: the last of the chain
  EXPECT_EQ(e->GetCaretOffset(), 23);
  e->CompleteSyntax(true);
  EXPECT_EQ(e->GetCaretOffset(), 14);
}

TEST_F(FoldingNavigatorTest, TheTreeListsTheNodesAndKeepsItsSelectionAcrossResults) {
  TKVEditorIDE* e = WithNavigator(u"x\n[a]\n[b]\n", u"${m}");
  tree_ = std::make_unique<QTreeWidget>();
  QTreeWidget& tree = *tree_;
  e->SetNavigatorTree(&tree);  // starts a parse
  nav_.WaitForParses();
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  tree.setCurrentItem(tree.topLevelItem(1));
  // "[b]" starts at byte 6, and choosing its item moves the caret there.
  EXPECT_EQ(e->GetCaretOffset(), 6);
  data_->InsertString(0, u"y");
  for (int i = 0; i < 5; ++i) e->AnalysisTimerTick();
  nav_.WaitForParses();
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  ASSERT_TRUE(tree.currentItem());
  // The items were rebuilt from the second parse, so the selection has been carried over to the
  // new node.
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("b"));
  EXPECT_EQ(e->GetCaretOffset(), 7);  // filling the tree moves nothing

  tree.setCurrentItem(tree.topLevelItem(0));
  EXPECT_EQ(e->GetCaretOffset(), 3);
  e->SetCaretOffset(0);
  e->TreeClick();  // part of the change just made
  EXPECT_EQ(e->GetCaretOffset(), 0);
  // Makes the last change look old, so that the click counts as one of its own without a real
  // delay.
  e->LastTreeTick -= 1000;
  e->TreeClick();
  EXPECT_EQ(e->GetCaretOffset(), 3);

  EXPECT_TRUE(e->TreeKeyPress(Qt::Key_Return));
  e->SetCaretOffset(0);
  EXPECT_TRUE(e->TreeKeyPress(Qt::Key_Space));
  EXPECT_EQ(e->GetCaretOffset(), 3);
  // False leaves other keys to the tree.
  EXPECT_FALSE(e->TreeKeyPress(Qt::Key_A));

  // A data load drops the result and the tree's nodes.
  e->DataLoaded();
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_FALSE(e->SelectedElement);
  nav_.WaitForParses();
  EXPECT_EQ(tree.topLevelItemCount(), 2);
  e->SetNavigatorTree(nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

}  // namespace
}  // namespace vtq::test
