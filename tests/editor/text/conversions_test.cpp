/*
 * Runs the editor's case, tab and line-break conversions on small texts and checks the text, the
 * selection, the undo steps and the paragraph index afterwards. Hand-written cases pin the edge
 * conditions; the random tests compare the editor with two plain string models, ReplaceBreaks and
 * ExpandTabs. WatchProgress hooks the view's progress callbacks, which record the ids passed to
 * them and, through abortAfter_, can stop a conversion halfway. Most tests also undo, since a
 * conversion must come back to the exact old text in a single step.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/text/text_conversions.h"
#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

class ConversionsTest : public KeyboardTest {
 protected:
  std::vector<int32_t> progressIds_;
  int updates_ = 0;
  int abortAfter_ = -1;  // updates before the user aborts; -1: never

  // A view whose progress display shows and records what it was told.
  void WatchProgress() {
    // Showing is an output of the callback: setting it to true reports the display as visible.
    View().OnProgressStart = [this](TKVEditorBaseView*, int32_t Id, int32_t, bool, bool, bool& Showing) {
      progressIds_.push_back(Id);
      Showing = true;
    };
    View().OnProgressUpdate = [this](TKVEditorBaseView*, int32_t, bool& Continue) {
      ++updates_;
      // With abortAfter_ at 2, the first update answers true (1 < 2) and the second answers false.
      // A negative value lets every update continue.
      Continue = abortAfter_ < 0 || updates_ < abortAfter_;
    };
  }
  // The text's own line-break style counted again (the fixture sets LF).
  void Recount() { ed_->BuildParagraphs(false); }
  // Compares the index the editor holds after the edit with one built from scratch over the same
  // data, so an entry that was shifted wrongly shows up even when the text is right.
  void ExpectIndexFresh() { EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())); }
};

std::string ReplaceBreaks(const std::string& S, const std::string& With) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      // CR LF is one break: skipping the LF turns "a\r\nb" into "a\nb" for LF, where two separate
      // breaks would give "a\n\nb".
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
      out += With;
    } else if (S[i] == '\n') {
      out += With;
    } else {
      out += S[i];
    }
  }
  return out;
}

std::string ExpandTabs(const std::string& S, int Size) {
  std::string out;
  int column = 0;
  for (char c : S) {
    if (c == '\t') {
      // A tab fills up to the next multiple of Size: at column 5 with Size 4 it gives 3 spaces, at
      // column 4 a full 4.
      const int n = Size - column % Size;
      out.append(static_cast<size_t>(n), ' ');
      column += n;
    } else {
      out += c;
      // Counts one column per byte and starts again only after LF, so this model holds for ASCII
      // text without CR.
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return out;
}

TEST_F(ConversionsTest, CaseCommandsConvertTheSelectionOrTheCaretParagraph) {
  Open(u"ab cd\nef");
  Put(1);
  ed_->ConvertUppercase();
  EXPECT_EQ(Text(), "AB CD\nef");
  EXPECT_EQ(At(), 1);
  EXPECT_FALSE(ed_->HasSelection());
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "ab cd\nef");

  // Title case first widens a stream selection to whole words.
  Open(u"hello world again");
  // Characters 2 to 8 cut into both words; widening them to 0-11 covers "hello world" and leaves
  // "again" alone.
  SelectChars(2, 8);
  ed_->ConvertTitleCase();
  EXPECT_EQ(Text(), "Hello World again");
  EXPECT_EQ(Selection(), "0-11");

  Open(u"aBc");
  // The anchor is at 3 and the caret at 0, a selection made backwards.
  SelectChars(3, 0);
  ed_->ConvertInvertCase();
  EXPECT_EQ(Text(), "AbC");
  EXPECT_EQ(Selection(), "3-0");  // the direction stays

  // An empty paragraph and a read-only editor change nothing.
  Open(u"");
  Put(0);
  ed_->ConvertLowercase();
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(EditSteps(), 0);
  Open(u"abc");
  Put(0);
  ed_->ReadOnly = true;
  ed_->ConvertUppercase();
  EXPECT_EQ(Text(), "abc");
}

TEST_F(ConversionsTest, TabsToSpacesCountsColumnsFromTheParagraphStart) {
  struct Case {
    const char* name;
    const char16_t* text;
    bool doubleWidth;
    const char* expected;
  } cases[] = {
      {"a letter and a tab", u"a\t", false, "a   "},
      {"a mark is no column", u"e\u0301\tx", false, "e\u0301   x"},
      {"an ideograph is one column", u"\u4E00\t", false, "\u4E00   "},
      {"an ideograph in double-width cells", u"\u4E00\t", true, "\u4E00  "},
      {"each paragraph starts at column 0", u"abcde\t\n\tz\r\n12\t", false, "abcde   \n    z\r\n12  "},
  };
  for (const auto& c : cases) {
    // Both encodings run because a column is not a storage unit: the ideograph takes three bytes
    // in UTF-8 and still counts as one column, or two with double-width cells.
    for (EncodingId enc : {kUtf16, kUtf8}) {
      Open(c.text, enc);
      WatchProgress();
      ed_->TabSize = 4;
      ed_->DoubleWidthCells = c.doubleWidth;
      Put(0);
      ed_->TabsToSpaces();
      EXPECT_EQ(Text(), c.expected) << c.name;
      ExpectIndexFresh();
      EXPECT_EQ(EditSteps(), 1) << c.name;
      EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetCaption()), "选项卡-> 空间");
      UndoEdit();
      EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
    }
  }
  // Looks at the first id recorded over all the cases, so at least one conversion must have
  // reported its start.
  EXPECT_EQ(progressIds_.front(), 1007);
}

TEST_F(ConversionsTest, TabsToSpacesOnASelectionWidensItToParagraphs) {
  Open(u"\ta\n\tb\n\tc");
  ed_->TabSize = 4;
  // The selection covers only "b", yet the tab before it is converted. The widened range is 3-6,
  // break included, and it grows by 3 to 3-9 as one tab becomes four spaces.
  SelectChars(4, 5);  // inside the second paragraph
  ed_->TabsToSpaces();
  EXPECT_EQ(Text(), "\ta\n    b\n\tc");
  EXPECT_EQ(Selection(), "3-9");
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "\ta\n\tb\n\tc");

  // Without tabs no edit step is left; over a selection only its widening.
  Open(u"ab\ncd");
  Put(1);
  ed_->TabsToSpaces();
  EXPECT_EQ(undo_.UndoCount(), 0);
  SelectChars(1, 2);
  ed_->TabsToSpaces();
  EXPECT_EQ(EditSteps(), 0);
  EXPECT_EQ(Text(), "ab\ncd");
}

TEST_F(ConversionsTest, TabsToSpacesMatchesPlainExpansionOnRandomText) {
  std::mt19937 rng(45);
  for (int round = 0; round < 40; ++round) {
    std::string s;
    const int len = static_cast<int>(rng() % 60);
    for (int i = 0; i < len; ++i) {
      const unsigned r = rng() % 10;
      // Gives a tab, an LF or printable ASCII from 32 to 126. CR and multi-byte characters never
      // occur, as ExpandTabs could not count them.
      s += r == 0 ? '\t' : r == 1 ? '\n' : static_cast<char>(' ' + rng() % 95);
    }
    Open(Utf8ToUtf16(s), round % 2 ? kUtf8 : kUtf16);
    ed_->TabSize = 4;
    Put(0);
    ed_->TabsToSpaces();
    ASSERT_EQ(Text(), ExpandTabs(s, 4)) << s;
    ExpectIndexFresh();
  }
}

TEST_F(ConversionsTest, LineBreakStyleRewritesCrLfBreaksAndOneUndoRestoresThem) {
  for (EncodingId enc : {kUtf16, kUtf8}) {
    // Mixes CR LF, a lone CR, a form feed and LF. The form feed must survive each conversion, as
    // it is not one of the rewritten breaks.
    Open(u"a\r\nb\rc\fd\ne\r\n", enc);
    WatchProgress();
    Put(0);
    ed_->SetLineBreakStyle(lbLF);
    EXPECT_EQ(Text(), "a\nb\nc\fd\ne\n");
    EXPECT_EQ(ed_->LineBreakStyle, lbLF);
    ExpectIndexFresh();
    ASSERT_EQ(undo_.UndoCount(), 1);
    EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(0)->GetCaption()), "转换为 UNIX");
    EXPECT_TRUE(data_->Modified);
    undo_.Undo();
    EXPECT_EQ(Text(), "a\r\nb\rc\fd\ne\r\n");
    ExpectIndexFresh();
    undo_.Redo();
    EXPECT_EQ(Text(), "a\nb\nc\fd\ne\n");
    ExpectIndexFresh();
    ed_->SetLineBreakStyle(lbCR);
    EXPECT_EQ(Text(), "a\rb\rc\fd\re\r");
    ed_->SetLineBreakStyle(lbCRLF);
    EXPECT_EQ(Text(), "a\r\nb\r\nc\fd\r\ne\r\n");
    // The CR and CR LF conversions are one step each, so two undos lead back to the LF text.
    undo_.Undo();
    undo_.Undo();
    EXPECT_EQ(Text(), "a\nb\nc\fd\ne\n");
  }
  EXPECT_EQ(progressIds_.front(), 1011);
}

TEST_F(ConversionsTest, LineBreakStyleAlreadyUsedOrOnAnEmptyTextChangesOnlyTheSetting) {
  Open(u"a\nb\nc");
  ed_->SetLineBreakStyle(lbLF);
  EXPECT_EQ(undo_.UndoCount(), 0);
  EXPECT_EQ(Text(), "a\nb\nc");

  Open(u"");
  const int before = modeChanges_;
  ed_->SetLineBreakStyle(lbCR);
  EXPECT_EQ(ed_->LineBreakStyle, lbCR);
  EXPECT_EQ(undo_.UndoCount(), 0);
  // The mode change is announced even though there was no text to convert.
  EXPECT_GT(modeChanges_, before);

  // A read-only text is left as it is.
  Open(u"a\r\nb\nc");
  data_->ReadOnly = true;
  ed_->SetLineBreakStyle(lbLF);
  EXPECT_EQ(Text(), "a\r\nb\nc");
  EXPECT_EQ(undo_.UndoCount(), 0);
}

TEST_F(ConversionsTest, AnAbortedLineBreakConversionKeepsWhatWasConvertedAsOneStep) {
  Open(u"a\r\nb\r\nc\rd\r\ne");
  WatchProgress();
  abortAfter_ = 2;  // the last two breaks are converted
  ed_->SetLineBreakStyle(lbLF);
  // The breaks are converted from the end of the text backwards, so after two updates the first
  // two CR LF pairs are still there.
  EXPECT_EQ(Text(), "a\r\nb\r\nc\nd\ne");
  ExpectIndexFresh();
  ASSERT_EQ(undo_.UndoCount(), 1);
  // Undo returns only the converted breaks, redo converts only those again.
  undo_.Undo();
  EXPECT_EQ(Text(), "a\r\nb\r\nc\rd\r\ne");
  undo_.Redo();
  EXPECT_EQ(Text(), "a\r\nb\r\nc\nd\ne");
  undo_.Undo();
  EXPECT_EQ(Text(), "a\r\nb\r\nc\rd\r\ne");
}

TEST_F(ConversionsTest, LineBreakStyleMatchesPlainReplacementOnRandomText) {
  std::mt19937 rng(1045);
  const char* breaks[] = {"\r", "\n", "\r\n"};
  for (int round = 0; round < 40; ++round) {
    std::string s;
    const int parts = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < parts; ++i) {
      const int len = static_cast<int>(rng() % 4);
      for (int k = 0; k < len; ++k) s += static_cast<char>(rng() % 3 == 0 ? '\t' : 'a' + rng() % 26);
      // With no letters in between, a CR followed by an LF forms a single CR LF break;
      // ReplaceBreaks reads it the same way.
      s += breaks[rng() % 3];
    }
    for (TKVEditorLineBreakStyle style : {lbLF, lbCRLF}) {
      Open(Utf8ToUtf16(s), round % 2 ? kUtf8 : kUtf16);
      Recount();
      ed_->SetLineBreakStyle(style);
      ASSERT_EQ(Text(), ReplaceBreaks(s, style == lbLF ? "\n" : "\r\n")) << testing::PrintToString(s) << style;
      ExpectIndexFresh();
      // A text that already has the wanted style leaves no step, so there may be nothing to undo.
      if (undo_.UndoCount() > 0) {
        undo_.Undo();
        ASSERT_EQ(Text(), s);
      }
    }
  }
}

}  // namespace
}  // namespace vtq::test
