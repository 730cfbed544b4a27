#include <gtest/gtest.h>

#include <random>

#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

// The indents of the main view's lines (none while the layout keeps none).
std::vector<int32_t> Indents(TKVEditorText& E) {
  auto& a = E.ViewLineIndents(avMain);
  if (static_cast<int32_t>(a.size()) < E.ViewLineCount[avMain]) return {};
  return a.Slice(0, static_cast<size_t>(E.ViewLineCount[avMain]));
}

// The lines (and their indents) a fresh layout gives for the editor's text and
// settings: a second editor object that reads the buffer without listening to it.
Entries FreshLines(TKVEditorText& E, std::vector<int32_t>* IndentsOut = nullptr) {
  TKVEditorText fresh(nullptr);
  fresh.Monospaced = E.Monospaced;
  fresh.TabSize = E.TabSize;
  fresh.TabStops = E.TabStops;
  fresh.WordWrap = E.WordWrap;
  fresh.WordWrapIndent = E.WordWrapIndent;
  fresh.Data = E.Data;
  fresh.BuildParagraphs(false);
  Entries out = Lines(fresh, avMain);
  if (IndentsOut && fresh.WordWrapIndent < 0) *IndentsOut = Indents(fresh);
  fresh.Data = nullptr;
  return out;
}

class WordWrapTest : public TextEditorTest {
 protected:
  // Starts of the displayed lines in characters (two bytes each).
  std::vector<int32_t> LineStarts() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i + 1 < ed_->ViewLineCount[avMain]; ++i) out.push_back(ed_->ViewLines(avMain)[i].offset / 2);
    return out;
  }
};

TEST_F(WordWrapTest, ColumnWrapBreaksBeforeTheWordThatReachesTheLastColumn) {
  struct Case {
    const char16_t* text;
    int32_t wrap;
    std::vector<int32_t> starts;
  } cases[] = {
      {u"abc defgh ij", 10, {0, 4}},
      {u"abc defg ij", 10, {0, 9}},             // "abc defg " stays below column 10
      {u"abcdefghijklmnop", 10, {0, 9}},        // a word longer than the line is cut
      {u"short", 10, {0}},
      // A word stays only when the blank after it stays below the last column too.
      {u"aa bb\ncc dd ee ff", 6, {0, 6, 9, 12}},
      {u"\u4e00\u4e01\u4e02\u4e03\u4e04", 4, {0, 3}},  // ideographs break anywhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Make(c.text);
    ed_->Monospaced = true;
    ed_->SetWordWrap(c.wrap, 0);
    EXPECT_EQ(LineStarts(), c.starts);
    EXPECT_EQ(Lines(*ed_, avMain), FreshLines(*ed_));
    EXPECT_EQ(ed_->ViewLines(avMain)[0].style, lbImplicit);
    for (int32_t i = 1; i + 1 < ed_->ViewLineCount[avMain]; ++i)
      EXPECT_TRUE(ed_->ViewLines(avMain)[i].style == lbImplicit || ed_->ViewLines(avMain)[i].style == lbLF);
  }
}

TEST_F(WordWrapTest, TabStopsRepeatAfterTheLastOneAndMayCountFromTheIndent) {
  Make(u"x");
  ed_->Monospaced = true;
  ed_->SpaceWidth = 5;
  ed_->TabSize = 8;
  ed_->SetTabStops({4, 10});
  int32_t column = 0, stop = 0, x = 0;
  std::vector<int32_t> stops;
  for (int i = 0; i < 4; ++i) {
    ed_->AdvanceTab(column, stop, x, 0);
    stops.push_back(column);
  }
  EXPECT_EQ(stops, (std::vector<int32_t>{4, 10, 18, 26}));
  EXPECT_EQ(x, 26 * 5);
  // Counting from an indent of 3, every TabSize (4) columns.
  ed_->SetTabStops({});
  ed_->SetTabSize(4);
  ed_->TabsFromIndent = 2;
  int32_t width;
  stop = 0;
  EXPECT_EQ(ed_->TabDistance(5, stop, 0, width, 3), 2);  // to column 7
  EXPECT_EQ(width, 10);
  // With ShowSpaces a tab right before its stop is still a tab mark wide.
  ed_->TabsFromIndent = 0;
  ed_->ShowSpaces = true;
  ed_->TabMarkWidth = 9;
  stop = 0;
  EXPECT_EQ(ed_->TabDistance(3, stop, 0, width, 0), 1);
  EXPECT_EQ(width, 9);
  // Tab sizes below 1 are ignored.
  ed_->SetTabSize(0);
  ed_->SetTabSize(-3);
  EXPECT_EQ(ed_->TabSize, 4);
}

TEST_F(WordWrapTest, ContinuationLinesTakeTheIndentOfTheFirstLine) {
  struct Case {
    const char16_t* text;
    int32_t tabSize, wrap, wrapIndent;
    int32_t indent;  // of the continuation lines
  } cases[] = {
      {u"\t\taaa bbb ccc ddd eee fff ggg", 4, 20, -1, 8},
      {u"  - aaa bbb ccc ddd eee fff ggg", 8, 12, -1, 2},
      {u"aaa bbb ccc ddd eee fff ggg", 8, 12, -1, 0},
      // An indent that leaves fewer than three columns is dropped.
      {u"        aaa bbb ccc ddd eee fff", 8, 10, -1, 0},
  };
  for (const Case& c : cases) {
    Make(c.text);
    ed_->Monospaced = true;
    ed_->TabSize = c.tabSize;
    ed_->SetWordWrap(c.wrap, c.wrapIndent);
    ASSERT_GT(ed_->ViewLineCount[avMain], 3);
    const std::vector<int32_t> indents = Indents(*ed_);
    EXPECT_EQ(indents[0], 0);
    for (int32_t i = 1; i + 1 < ed_->ViewLineCount[avMain]; ++i) EXPECT_EQ(indents[i], c.indent) << i;
    EXPECT_EQ(Lines(*ed_, avMain), FreshLines(*ed_));
  }
}

TEST_F(WordWrapTest, SwitchingWrapOffSharesTheParagraphIndexAgain) {
  Make(u"aaa bbb ccc ddd\neee");
  ed_->Monospaced = true;
  ed_->SetWordWrap(8, 0);
  EXPECT_NE(&ed_->ViewLines(avMain), &ed_->LineBreaks);
  EXPECT_GT(ed_->ViewLineCount[avMain], ed_->LineBreakCount);
  ed_->SetWordWrap(0, 0);
  EXPECT_EQ(&ed_->ViewLines(avMain), &ed_->LineBreaks);
  EXPECT_EQ(ed_->ViewLineCount[avMain], ed_->LineBreakCount);
}

// Edits lay out only the paragraphs they change; the result equals a fresh layout.
class WrapModelTest : public TextEditorTest, public ::testing::WithParamInterface<std::tuple<EncodingId, int>> {};

TEST_P(WrapModelTest, IncrementalLayoutEqualsAFreshLayout) {
  const auto [encoding, indent] = GetParam();
  Make(u"The quick brown fox\tjumps over\nthe lazy dog", encoding);
  ed_->Monospaced = true;
  ed_->TabSize = 4;
  ed_->SetWordWrap(12, indent);
  AttachAlternate(300);
  std::mt19937 rng(static_cast<uint32_t>(encoding * 7 + indent + 3));
  const std::u16string pieces[] = {u"a", u"bc", u" ", u"\t", u"\n", u"\r\n", u"\r", u"word ", u"  ",
                                   u"\u4e00\u4e01", u"x\u0301"};
  auto randomOffset = [&] {
    PosKVEdit p = data_->PosAt(0);
    const int32_t chars = data_->CountChars(0, data_->Size);
    const int32_t n = chars ? static_cast<int32_t>(rng() % (chars + 1)) : 0;
    for (int32_t i = 0; i < n; ++i) data_->NextChar(p);
    return p.Offset;
  };
  for (int step = 0; step < 400; ++step) {
    const int kind = static_cast<int>(rng() % 4);
    if (kind < 2 || data_->Size < 8) {
      const std::u16string& s = pieces[rng() % std::size(pieces)];
      data_->InsertString(randomOffset(), s);
    } else {
      int32_t a = randomOffset(), b = randomOffset();
      if (a > b) std::swap(a, b);
      if (kind == 2) data_->Delete(a, b);
      else data_->ReplaceString(a, b, pieces[rng() % std::size(pieces)]);
    }
    if (step % 50 == 49) {
      ed_->BeginSyncData();
      data_->InsertString(0, u"\t");
      data_->InsertString(randomOffset(), u" x\n");
      ed_->EndSyncData(false, false);
    }
    ASSERT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())) << step;
    std::vector<int32_t> indents;
    ASSERT_EQ(Lines(*ed_, avMain), FreshLines(*ed_, &indents)) << step;
    ASSERT_EQ(Lines(*ed_, avAlternate), Lines(*ed_, avMain)) << step;
    if (indent < 0) {
      ASSERT_EQ(Indents(*ed_), indents) << step;
    }
  }
}

// The lines a fresh editor object on a fixed-width view lays out at the window
// width for a text area Width pixels wide.
Entries FreshWindowLines(TKVEditorData* Data, int32_t Width, int32_t Indent, std::vector<int32_t>* IndentsOut) {
  TFixedWidthView view;
  TKVEditorText fresh(&view);
  fresh.TextAreaWidth[avMain] = Width;
  fresh.WordWrap = -1;
  fresh.WordWrapIndent = Indent;
  fresh.Data = Data;
  fresh.BuildParagraphs(false);
  Entries out = Lines(fresh, avMain);
  if (IndentsOut) *IndentsOut = Indents(fresh);
  fresh.Data = nullptr;
  return out;
}

class WindowWrapModelTest : public TextEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(WindowWrapModelTest, TwoViewsOfDifferentWidthsFollowEditsLikeAFreshLayout) {
  const int32_t indent = GetParam();
  Make<TKVEditorText, TFixedWidthView>(u"The quick brown fox\tjumps over\nthe lazy dog");
  AttachAlternate(300);
  ed_->TextAreaWidth[avMain] = 96;
  const int32_t altWidth = ed_->TextAreaWidth[avAlternate];
  ASSERT_NE(altWidth, 96);
  ed_->SetWordWrap(-1, indent);
  ASSERT_EQ(ed_->ViewLineSource[avAlternate], vlsOwn);
  std::mt19937 rng(static_cast<uint32_t>(indent + 11));
  const std::u16string pieces[] = {u"a", u"iiii", u" ", u"\t", u"\n", u"\r\n", u"word ", u"        ",
                                   u"\u4e00\u4e01\u4e02", u"x\u0301", u"abcdefghjkabcdefghjk"};
  for (int step = 0; step < 300; ++step) {
    const int32_t chars = data_->Size / 2;
    int32_t a = static_cast<int32_t>(rng() % (chars + 1)) * 2, b = static_cast<int32_t>(rng() % (chars + 1)) * 2;
    if (a > b) std::swap(a, b);
    const std::u16string& piece = pieces[rng() % std::size(pieces)];
    switch (rng() % 3) {
      case 0: data_->InsertString(a, piece); break;
      case 1: data_->Delete(a, std::min(b, a + 16)); break;
      default: data_->ReplaceString(a, std::min(b, a + 8), piece); break;
    }
    std::vector<int32_t> indents;
    ASSERT_EQ(Lines(*ed_, avMain), FreshWindowLines(data_.get(), 96, indent, &indents)) << step;
    if (indent < 0) {
      ASSERT_EQ(Indents(*ed_), indents) << step;
    }
    ASSERT_EQ(Lines(*ed_, avAlternate), FreshWindowLines(data_.get(), altWidth, indent, nullptr)) << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Indents, WindowWrapModelTest, ::testing::Values(0, -1, 2));

INSTANTIATE_TEST_SUITE_P(Buffers, WrapModelTest,
                         ::testing::Combine(::testing::Values(kUtf16, kUtf8), ::testing::Values(0, -1, 3)));

// Edits inside a paragraph of many displayed lines lay out from the line
// before the edit until the new lines meet the old ones: the lines and their
// indents equal a fresh layout, at columns and at the window width, for text
// with tabs, marks, surrogate pairs, wide characters and undecodable bytes.
class LongParagraphWrapTest : public TextEditorTest,
                              public ::testing::WithParamInterface<std::tuple<EncodingId, int, int>> {};

TEST_P(LongParagraphWrapTest, EditsInsideALongParagraphEqualAFreshLayout) {
  const auto [encoding, wrap, indent] = GetParam();
  std::u16string text = u"first\n  ";
  std::mt19937 rng(static_cast<uint32_t>(encoding + wrap * 3 + indent + 17));
  const std::u16string words[] = {u"lorem", u"ipsum", u"\tdolor", u"iii", u"x\u0301y", u"\U0001F600z",
                                  u"\u4e00\u4e01\u4e02", u"consecteturadipiscing", u"  "};
  while (text.size() < 6000) {
    text += words[rng() % std::size(words)];
    text += u' ';
  }
  text += u"\nlast line";
  if (wrap < 0) {  // as FreshWindowLines lays out
    Make<TKVEditorText, TFixedWidthView>(text, encoding);
  } else {  // as FreshLines lays out
    Make(text, encoding);
    ed_->Monospaced = true;
    ed_->TabSize = 4;
  }
  ed_->TextAreaWidth[avMain] = 160;
  ed_->SetWordWrap(wrap, indent);
  ASSERT_GT(ed_->ViewLineCount[avMain], 60);
  auto fresh = [&](std::vector<int32_t>* Indents) {
    return wrap < 0 ? FreshWindowLines(data_.get(), 160, indent, Indents) : FreshLines(*ed_, Indents);
  };
  ASSERT_EQ(Lines(*ed_, avMain), fresh(nullptr));
  const std::u16string pieces[] = {u"a", u"iiii", u" ", u"\t", u"word ", u"        ", u"\u4e00\u4e01",
                                   u"x\u0301", u"\U0001F600", u"abcdefghjkabcdefghjkabcd", u"\n"};
  for (int step = 0; step < 150; ++step) {
    // Somewhere in the long paragraph, on a character start.
    const int32_t chars = data_->CountChars(0, data_->Size);
    PosKVEdit p = data_->PosAt(0);
    for (int32_t i = 0, n = 8 + static_cast<int32_t>(rng() % std::max(chars - 20, 1)); i < n; ++i)
      data_->NextChar(p);
    const int32_t a = p.Offset;
    switch (rng() % 4) {
      case 0:
      case 1: data_->InsertString(a, pieces[rng() % std::size(pieces)]); break;
      case 2: {
        for (int i = 0, n = 1 + static_cast<int>(rng() % 12); i < n && p.Offset < data_->Size; ++i) data_->NextChar(p);
        data_->Delete(a, p.Offset);
        break;
      }
      default:
        if (encoding == kUtf8) data_->InsertBytes(a, TBytes{0xE2, 0x82});  // no whole character
        else data_->InsertString(a, u"\u00e9");
        break;
    }
    std::vector<int32_t> indents;
    const Entries lines = Lines(*ed_, avMain), expected = fresh(&indents);
    if (lines != expected) {  // the first line that differs, with its neighbours
      size_t i = 0;
      while (i < lines.size() && i < expected.size() && lines[i] == expected[i]) ++i;
      const size_t from = i >= 2 ? i - 2 : 0;
      FAIL() << "step " << step << ", edit at " << a << ": line " << i << " of " << lines.size() << " / "
             << expected.size() << ": "
             << testing::PrintToString(Entries(lines.begin() + from, lines.begin() + std::min(i + 3, lines.size())))
             << " instead of "
             << testing::PrintToString(
                    Entries(expected.begin() + from, expected.begin() + std::min(i + 3, expected.size())));
    }
    if (indent < 0) {
      ASSERT_EQ(Indents(*ed_), indents) << step;
    }
  }
}

// Typing keeps the move of the lines after the caret pending; runs of keys in
// one place, then a jump forwards or backwards, over many short paragraphs
// with every kind of line break, surrogate pairs and (UTF-8) bytes that are
// no character: the paragraph index and the lines equal a full build, wrap
// off, at columns and at the window width.
class TypingRunsTest : public TextEditorTest, public ::testing::WithParamInterface<std::tuple<EncodingId, int>> {};

TEST_P(TypingRunsTest, RunsOfKeysInOnePlaceThenJumpsEqualAFullBuild) {
  const auto [encoding, wrap] = GetParam();
  std::mt19937 rng(static_cast<uint32_t>(encoding * 5 + wrap + 41));
  const std::u16string breaks[] = {u"\n", u"\r\n", u"\r", u"\x0B", u"\x0C", u"\x85", u"\u2028", u"\u2029"};
  const std::u16string words[] = {u"lorem ", u"ipsum dolor ", u"\U0001F600 ", u"\u4e00\u4e01 ", u"x\u0301 ", u"\t"};
  std::u16string text;
  for (int line = 0; line < 400; ++line) {
    for (int w = 0, n = static_cast<int>(rng() % 6); w < n; ++w) text += words[rng() % std::size(words)];
    text += breaks[rng() % std::size(breaks)];
  }
  if (wrap < 0) {
    Make<TKVEditorText, TFixedWidthView>(text, encoding);
    ed_->TextAreaWidth[avMain] = 96;
  } else {
    Make(text, encoding);
    ed_->Monospaced = true;
  }
  ed_->SetWordWrap(wrap, 0);
  auto fresh = [&] {
    if (wrap < 0) return FreshWindowLines(data_.get(), 96, 0, nullptr);
    return wrap > 0 ? FreshLines(*ed_) : FreshParagraphs(data_.get());
  };
  const std::u16string keys[] = {u"a", u" ", u"\U0001F600", u"\n", u"\r", u"\r\n", u"\u2028", u"\x85", u"\u00e9"};
  PosKVEdit caret = data_->PosAt(0);
  for (int run = 0; run < 60; ++run) {
    // A jump to a character start anywhere.
    const int32_t chars = data_->CountChars(0, data_->Size);
    caret = data_->PosAt(0);
    for (int32_t i = 0, n = static_cast<int32_t>(rng() % (chars + 1)); i < n; ++i) data_->NextChar(caret);
    for (int key = 0, n = 1 + static_cast<int>(rng() % 12); key < n; ++key) {
      const int32_t at = caret.Offset;
      const unsigned kind = rng() % 8;
      if (kind < 5) {
        const std::u16string& k = keys[rng() % std::size(keys)];
        const int32_t before = data_->Size;
        data_->InsertString(at, k);
        caret = data_->PosAt(at + data_->Size - before);
      } else if (kind < 7 && at > 0) {  // Backspace
        PosKVEdit p = caret;
        data_->PrevChar(p);
        data_->Delete(p.Offset, at);
        caret = data_->PosAt(p.Offset);
      } else if (encoding == kUtf8) {
        data_->InsertBytes(at, TBytes{0xF0, 0x9F});  // no whole character
      } else {
        data_->InsertString(at, std::u16string(1, char16_t{0xD800}));  // a lone surrogate
      }
      ASSERT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())) << "run " << run << " key " << key;
      if (wrap != 0) {
        ASSERT_EQ(Lines(*ed_, avMain), fresh()) << "run " << run << " key " << key;
      }
    }
  }
}

// A line break typed into a paragraph of many lines, with blanks after it
// (the new paragraph's first line then has an indent of its own, which its
// continuation lines take under indents that follow the first line), and the
// same break taken out again (with its blanks, or alone, which joins the two
// paragraphs): the lines and their indents equal a fresh layout at every
// step, at columns and at the window width.
class SplitParagraphWrapTest : public TextEditorTest,
                               public ::testing::WithParamInterface<std::tuple<EncodingId, int, int>> {};

TEST_P(SplitParagraphWrapTest, ALineBreakInALongParagraphEqualsAFreshLayout) {
  const auto [encoding, wrap, indent] = GetParam();
  std::u16string text = u"head\n  ";
  std::mt19937 rng(static_cast<uint32_t>(encoding * 3 + wrap + indent + 5));
  const std::u16string words[] = {u"lorem", u"ipsum", u"\tdolor", u"iii", u"x\u0301y", u"\U0001F600z",
                                  u"\u4e00\u4e01", u"consecteturadipiscing"};
  while (text.size() < 4000) {
    text += words[rng() % std::size(words)];
    text += u' ';
  }
  text += u"\ntail";
  if (wrap < 0) {
    Make<TKVEditorText, TFixedWidthView>(text, encoding);
  } else {
    Make(text, encoding);
    ed_->Monospaced = true;
    ed_->TabSize = 4;
  }
  ed_->TextAreaWidth[avMain] = 160;
  ed_->SetWordWrap(wrap, indent);
  auto check = [&](const std::string& What) {
    std::vector<int32_t> indents;
    const Entries expected = wrap < 0 ? FreshWindowLines(data_.get(), 160, indent, &indents) : FreshLines(*ed_, &indents);
    ASSERT_EQ(Lines(*ed_, avMain), expected) << What;
    if (indent < 0) {
      ASSERT_EQ(Indents(*ed_), indents) << What;
    }
  };
  check("before");
  // What follows the break: nothing, the first line's blanks, fewer, more, a tab, another break kind.
  const std::u16string breaks[] = {u"\n", u"\n  ", u"\n ", u"\n      ", u"\n\t", u"\r\n   ", u"\n\n",
                                   u"\u2029    "};
  for (const std::u16string& b : breaks)
    for (int32_t at : {400, 1800, 3500}) {
      // On a character start.
      PosKVEdit p = data_->PosAt(0);
      while (p.Offset < at * (encoding == kUtf8 ? 1 : 2)) data_->NextChar(p);
      const int32_t before = data_->Size;
      data_->InsertString(p.Offset, b);
      const std::string what = testing::PrintToString(b) + " at " + std::to_string(at);
      check(what + " typed");
      data_->Delete(p.Offset, p.Offset + data_->Size - before);
      check(what + " taken out");
      // Typed again, then only the break taken out (Backspace at the new
      // line's start, Delete at the old one's end): the two paragraphs join
      // with the blanks in between.
      const size_t breakChars = b.starts_with(u"\r\n") ? 2 : 1;
      const int32_t plain = data_->Size;
      data_->InsertString(p.Offset, b.substr(breakChars));
      const int32_t blanks = data_->Size - plain;
      data_->InsertString(p.Offset, b.substr(0, breakChars));
      check(what + " typed again");
      data_->Delete(p.Offset, p.Offset + data_->Size - plain - blanks);
      check(what + " joined");
      data_->Delete(p.Offset, p.Offset + blanks);
      check(what + " blanks taken out");
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TypingRunsTest,
                         ::testing::Combine(::testing::Values(kUtf16, kUtf8), ::testing::Values(0, 24, -1)));

INSTANTIATE_TEST_SUITE_P(Layouts, SplitParagraphWrapTest,
                         ::testing::Combine(::testing::Values(kUtf16, kUtf8), ::testing::Values(-1, 20),
                                            ::testing::Values(0, -1, 2)));

INSTANTIATE_TEST_SUITE_P(Layouts, LongParagraphWrapTest,
                         ::testing::Combine(::testing::Values(kUtf16, kUtf8), ::testing::Values(-1, 20),
                                            ::testing::Values(0, -1, 3)));

}  // namespace
}  // namespace vtq::test
