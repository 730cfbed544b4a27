#include <gtest/gtest.h>

#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

TEST_F(TextEditorTest, ParagraphIndexOfLoadedTexts) {
  struct Case {
    const char16_t* text;
    EncodingId encoding;
    Entries expected;
  } cases[] = {
      {u"", kUtf16, {{0, lbImplicit}, {0, lbImplicit}}},
      {u"a\r\nb", kUtf16, {{0, lbImplicit}, {6, lbCRLF}, {8, lbImplicit}}},
      {u"a\r", kUtf16, {{0, lbImplicit}, {4, lbCR}, {4, lbImplicit}}},
      {u"a\n", kUtf16, {{0, lbImplicit}, {4, lbLF}, {4, lbImplicit}}},
      {u"\r\r\n\n", kUtf16, {{0, lbImplicit}, {2, lbCR}, {6, lbCRLF}, {8, lbLF}, {8, lbImplicit}}},
      {u"\v\f\u0085\u2028\u2029\tx", kUtf16,
       {{0, lbImplicit}, {2, lbVT}, {4, lbFF}, {6, lbNL}, {8, lbLS}, {10, lbPS}, {14, lbImplicit}}},
      {u"a\r\nb", kUtf8, {{0, lbImplicit}, {3, lbCRLF}, {4, lbImplicit}}},
      {u"\u00E9\u2028x\r", kUtf8, {{0, lbImplicit}, {5, lbLS}, {7, lbCR}, {7, lbImplicit}}},
  };
  for (const auto& c : cases) {
    Make(c.text, c.encoding);
    EXPECT_EQ(Paragraphs(*ed_), c.expected) << Utf16ToUtf8(c.text);
    EXPECT_EQ(ed_->ViewLineCount[avMain], ed_->LineBreakCount);
  }
}

TEST_F(TextEditorTest, FindParagraphAtStartsAndAtTheEnd) {
  struct Case {
    const char16_t* text;
    int32_t offset, paragraph, ending;
  } cases[] = {
      {u"ab\ncd\n", 0, 0, 0},  {u"ab\ncd\n", 6, 1, 0},  {u"ab\ncd\n", 8, 1, 1},
      {u"ab\ncd\n", 12, 2, 1},  // the text size, after a final break: count - 2 and count - 3
      {u"ab\ncd", 10, 1, 1},    // the text size without a final break: count - 2 both
      {u"ab\ncd", 50, 1, 1},
  };
  for (const auto& c : cases) {
    Make(c.text);
    EXPECT_EQ(ed_->FindParagraph(c.offset), c.paragraph) << Utf16ToUtf8(c.text) << " @" << c.offset;
    EXPECT_EQ(ed_->FindParagraphEnding(c.offset), c.ending) << Utf16ToUtf8(c.text) << " @" << c.offset;
  }
}

TEST_F(TextEditorTest, PredominantLineBreakStyle) {
  struct Case {
    const char16_t* text;
    TKVEditorLineBreakStyle style;
    bool uniform;
  } cases[] = {
      {u"a\r\nb\nc", lbCRLF, false},  // ties go to CR LF
      {u"a\nb\rc", lbLF, false},      // then to LF
      {u"a\rb\rc\n", lbCR, false},
      {u"\r\n\r\n", lbCRLF, true},
      {u"\n\n", lbLF, true},
  };
  for (const auto& c : cases) {
    Make(c.text);
    EXPECT_EQ(ed_->LineBreakStyle, c.style) << Utf16ToUtf8(c.text);
    EXPECT_EQ(ed_->UniformLineBreaks, c.uniform) << Utf16ToUtf8(c.text);
  }
  // Only other breaks: the previous style stays and the text is uniform.
  Make(u"a\nb\rc");
  auto other = TKVEditorDataBuffered::CreateFromString(u"\v\f\u2028\u2029\u0085", kUtf16);
  ed_->SetData(other.get());
  EXPECT_EQ(ed_->LineBreakStyle, lbLF);
  EXPECT_TRUE(ed_->UniformLineBreaks);
  ed_->SetData(nullptr);
  EXPECT_EQ(ed_->LineBreakCount, 0);
}

TEST_F(TextEditorTest, InsertedBreaksAndUniformity) {
  Make(u"a\r\nb\r\nc");
  modeChanges_ = 0;
  data_->InsertString(2, u"\v");
  EXPECT_TRUE(ed_->UniformLineBreaks);
  EXPECT_EQ(modeChanges_, 0);
  data_->InsertString(2, u"\n");
  EXPECT_FALSE(ed_->UniformLineBreaks);
  EXPECT_EQ(modeChanges_, 1);
  data_->InsertString(2, u"\n\r");
  EXPECT_EQ(modeChanges_, 1);  // fired once, when the flag cleared
  EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
}

TEST_F(TextEditorTest, CrAndLfThatMeetOrPartAreOneOrTwoBreaks) {
  struct Case {
    const char16_t* text;
    int32_t at;  // in characters
    const char16_t* insert;
    int32_t removeChars;
    Entries expected;  // UTF-16 byte offsets
  } cases[] = {
      // an LF typed right after a CR that ended a paragraph joins it
      {u"a\rb", 2, u"\n", 0, {{0, 0}, {6, lbCRLF}, {8, 0}}},
      // a CR typed right before an LF joins it too
      {u"a\nb", 1, u"\r", 0, {{0, 0}, {6, lbCRLF}, {8, 0}}},
      // text typed between CR and LF parts them
      {u"a\r\nb", 2, u"x", 0, {{0, 0}, {4, lbCR}, {8, lbLF}, {10, 0}}},
      // deleting what stood between a CR and an LF joins them
      {u"a\rx\nb", 2, u"", 1, {{0, 0}, {6, lbCRLF}, {8, 0}}},
      // deleting the LF of a pair leaves a lone CR
      {u"a\r\nb", 2, u"", 1, {{0, 0}, {4, lbCR}, {6, 0}}},
      // replacing the CR of a pair leaves the LF
      {u"a\r\nb", 1, u"y", 1, {{0, 0}, {6, lbLF}, {8, 0}}},
  };
  for (const auto& c : cases) {
    Make(c.text);
    const int32_t at = c.at * 2;
    if (c.removeChars && *c.insert) data_->ReplaceString(at, at + c.removeChars * 2, c.insert);
    else if (c.removeChars) data_->Delete(at, at + c.removeChars * 2);
    else data_->InsertString(at, c.insert);
    EXPECT_EQ(Paragraphs(*ed_), c.expected) << Utf16ToUtf8(c.text) << " + " << Utf16ToUtf8(c.insert);
    EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
  }
}

// The same meetings and partings inside long paragraphs (where an edit scans
// only its neighbourhood again), with breaks of every kind near the edit,
// give the index a full scan gives.
TEST_F(TextEditorTest, BreaksThatMeetOrPartInLongParagraphsAsAFullScan) {
  struct Case {
    const char16_t* before;
    const char16_t* after;
    const char16_t* insert;
    int32_t removeChars;
  } cases[] = {
      {u"a\r", u"b", u"\n", 0},      {u"a", u"\nb", u"\r", 0},       {u"a\r", u"\nb", u"x", 0},
      {u"a\r", u"x\nb", u"", 1},     {u"a\r", u"\nb", u"", 1},       {u"a", u"\r\nb", u"y", 1},
      {u"a", u"b", u"\r\n\u2028", 0}, {u"a\x85", u"\x0Cb", u"", 0},   {u"\u4E2D\r", u"\U0001F600", u"\n", 0},
      {u"a\r\n", u"b", u"", 2},      {u"a", u"\r\r\nb", u"", 1},    {u"a", u"", u"z\r", 0},
  };
  const std::u16string pad(6000, u'w');
  for (EncodingId encoding : {kUtf16, kUtf8}) {
    for (const auto& c : cases) {
      for (int shape = 0; shape < 3; ++shape) {  // long before the edit, after it, on both sides
        const std::u16string head = u"x\n" + (shape != 1 ? pad : u"") + c.before;
        const std::u16string tail = std::u16string(c.after) + (shape != 0 ? pad : u"") + u"\ny";
        Make(head + tail, encoding);
        auto offsetOf = [&](size_t Units) {  // of a count of UTF-16 units of the text
          PosKVEdit p = data_->PosAt(0);
          for (size_t i = 0; i < Units; ++i) data_->NextChar(p);
          return p.Offset;
        };
        const int32_t at = offsetOf(head.size());
        const int32_t removed = offsetOf(head.size() + c.removeChars) - at;
        if (removed && *c.insert) data_->ReplaceString(at, at + removed, c.insert);
        else if (removed) data_->Delete(at, at + removed);
        else data_->InsertString(at, c.insert);
        EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()))
            << "encoding " << encoding << " shape " << shape << ": " << Utf16ToUtf8(c.before) << " | "
            << Utf16ToUtf8(c.after) << " + " << Utf16ToUtf8(c.insert);
      }
    }
  }
}

TEST_F(TextEditorTest, ViewsShareTheParagraphIndexUntilTheyWrap) {
  Make(u"one\ntwo\nthree");
  AttachAlternate(300);
  ASSERT_GT(ed_->CharWidth, 0);
  ASSERT_GT(ed_->TextAreaWidth[avMain], 0);
  EXPECT_EQ(&ed_->ViewLines(avMain), &ed_->LineBreaks);
  EXPECT_EQ(&ed_->ViewLines(avAlternate), &ed_->LineBreaks);
  EXPECT_EQ(ed_->ViewLineCapacity[avMain], 0);
  data_->InsertString(0, u"zero\n");
  EXPECT_EQ(Lines(*ed_, avMain), Paragraphs(*ed_));
  EXPECT_EQ(Lines(*ed_, avAlternate), Paragraphs(*ed_));

  // Wrapping at the window width with different widths: each view has its own
  // array, starting as what it read.
  ed_->SetWordWrap(-1, ed_->WordWrapIndent);
  EXPECT_NE(&ed_->ViewLines(avMain), &ed_->LineBreaks);
  EXPECT_NE(&ed_->ViewLines(avAlternate), &ed_->ViewLines(avMain));
  EXPECT_EQ(Lines(*ed_, avMain), Paragraphs(*ed_));
  EXPECT_EQ(Lines(*ed_, avAlternate), Paragraphs(*ed_));
  EXPECT_GT(ed_->ViewLineCapacity[avAlternate], 0);
  data_->Delete(0, 10);
  EXPECT_EQ(Lines(*ed_, avMain), Paragraphs(*ed_));
  EXPECT_EQ(Lines(*ed_, avAlternate), Paragraphs(*ed_));

  // Detaching frees the alternate view's own index and makes the main view active.
  ed_->SetActiveView(avAlternate);
  DetachAlternate();
  EXPECT_EQ(ed_->ActiveView, avMain);
  EXPECT_EQ(ed_->ViewLineCount[avAlternate], 0);
  EXPECT_EQ(ed_->ViewLineCapacity[avAlternate], 0);
  EXPECT_TRUE(ed_->OwnViewLines[avAlternate].empty());

  // Back without wrap: one array again.
  ed_->SetWordWrap(0, ed_->WordWrapIndent);
  EXPECT_EQ(&ed_->ViewLines(avMain), &ed_->LineBreaks);
}

TEST_F(TextEditorTest, AnotherViewAtTheSameWidthSharesTheMainViewsLines) {
  Make(u"a\nb");
  ed_->SetWordWrap(20, ed_->WordWrapIndent);
  AttachAlternate(400);
  EXPECT_EQ(ed_->ViewLineSource[avAlternate], vlsMainView);
  EXPECT_EQ(&ed_->ViewLines(avAlternate), &ed_->ViewLines(avMain));
  data_->InsertString(0, u"\n");
  EXPECT_EQ(Lines(*ed_, avAlternate), Paragraphs(*ed_));
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

TEST_F(TextEditorTest, AClonedEditorKeepsItsOwnIndexes) {
  Make(u"one\ntwo\r\nthree\r");
  ed_->TabSize = 4;
  ed_->SetWordWrap(30, ed_->WordWrapIndent);
  TKVEditorView printer;
  auto clone = ed_->CloneForView(&printer);
  auto* c = static_cast<TKVEditorText*>(clone.get());
  EXPECT_EQ(c->TabSize, 4);
  EXPECT_EQ(c->WordWrap, 30);
  EXPECT_EQ(Paragraphs(*c), Paragraphs(*ed_));
  EXPECT_EQ(Lines(*c, avMain), Lines(*ed_, avMain));
  EXPECT_NE(&c->ViewLines(avMain), &ed_->ViewLines(avMain));
  EXPECT_NE(data_->Listener, static_cast<IKVLinearEditor*>(c));
  // The clone is not told of edits; it is discarded before its text changes.
  const Entries before = Paragraphs(*c);
  c->Data = nullptr;
  data_->InsertString(0, u"\n");
  EXPECT_EQ(Paragraphs(*c), before);
  EXPECT_NE(Paragraphs(*ed_), before);
}

}  // namespace
}  // namespace vtq::test
