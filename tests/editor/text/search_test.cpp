// The text editor's search and replace support: the pieces it hands a search
// driver, the replacements it makes, each replace-all as one undo step, and
// the quick search for the word at the caret. A replace-all through the
// driver is compared with the pattern engine's own replacing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "regex/regex_compiler.h"
#include "regex/regex_replace_compiler.h"
#include "tests/editor/text/keyboard_fixture.h"
#include "tests/editor/text/search_driver.h"

namespace vtq::test {
namespace {

// A compiled regex (multi-line, no other option) with its replacement.
struct TCompiled {
  // Owns the compiled pattern, which Compile moves into it. Replacement is compiled against that
  // pattern, so the two have to stay together for as long as either is used.
  std::unique_ptr<TPatternMatcher> Matcher;
  // Null when no replacement text was given, which the driver takes as an order to delete every
  // match.
  std::unique_ptr<TPatternReplacement> Replacement;
};

// A null ReplaceText means matches are to be deleted; a pointer to an empty string still compiles
// a replacement. The checks are EXPECT because ASSERT cannot leave a function that returns a
// value.
TCompiled Compile(const std::u16string& Regex, const std::u16string* ReplaceText) {
  TCompiled c;
  TRegexCompiler compiler(false);
  std::unique_ptr<TPattern> pattern = compiler.CompileRegex(Regex, false, false, false);
  EXPECT_TRUE(pattern) << Utf16ToUtf8(Regex) << ": " << Utf16ToUtf8(compiler.ErrorMessage());
  c.Matcher = std::make_unique<TPatternMatcher>(std::move(pattern));
  if (ReplaceText) {
    TRegexReplaceCompiler replacer(false);
    c.Replacement = CompileReplacement(replacer, c.Matcher->Pattern.get(), *ReplaceText);
    EXPECT_TRUE(c.Replacement) << Utf16ToUtf8(*ReplaceText);
  }
  return c;
}

// Expected positions are written in characters and converted with U(), the bytes of one character.
// That works only for subjects whose characters all have the same width, so the test with
// mixed-width text compares whole texts instead of offsets.
class SearchTest : public KeyboardTest {
 protected:
  // Pieces in characters.
  TPieces Chars(const TPieces& P) {
    TPieces out;
    // Negative offsets pass through undivided: -1 / 2 is 0 in C++, which would turn a "nothing
    // found" mark into a valid position.
    for (auto [a, b] : P) out.push_back({a < 0 ? a : a / U(), b < 0 ? b : b / U()});
    return out;
  }
  TPieces Pieces(bool Backward, bool InRange, bool WholeLines) {
    // Listing the pieces only asks the editor for blocks. The driver's constructor needs a
    // matcher, but this one never searches.
    TPatternMatcher unused;
    TTextSearchDriver driver(*ed_, unused);
    return Chars(driver.Pieces(Backward, InRange, WholeLines));
  }
  // A replace-all through the driver; the number of replacements.
  int ReplaceAll(const std::u16string& Regex, const std::u16string& With, bool InRange = false,
                 bool WholeLines = false, TKVEditorData* Collect = nullptr) {
    // The driver keeps a reference to the matcher and takes a raw pointer to the replacement, so
    // this object has to live until the driver returns.
    TCompiled c = Compile(Regex, &With);
    TTextSearchDriver driver(*ed_, *c.Matcher);
    return driver.ReplaceAll(c.Replacement.get(), InRange, WholeLines, Collect);
  }
  // Checks the paragraph index the editor carried through its edits against one worked out from
  // the data alone. A wrong shift during an edit shows here even when the text itself is right.
  void ExpectIndexFresh() { EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get())); }
  // Dereferences the editor's search range, so call it only after something has set one, such as
  // SearchAll in a range or SelectionToSearchRange.
  std::string SearchRange() {
    const TTextSelectionRange& r = *ed_->SearchRange;
    return std::to_string(r.From->Offset / U()) + "-" + std::to_string(r.To->Offset / U());
  }
};

// With 4 to 7 selected, a forward search starts at 4, or at 7 when the selection is skipped; a
// backward one starts at 7, or at 4 when skipping. A caret away from the selection is the start
// itself. Wrap is answered true whenever the start is not where a full pass in that direction
// would begin, so 13 going backward gives false and 0 gives true.
TEST_F(SearchTest, SearchAllStartsAtTheSelectionsEndInSearchDirection) {
  struct Case {
    const char* name;
    bool backward, skip;
    int32_t selFrom, selTo, caret;  // characters of "one two three"; caret -1: at the selection's To end
    int32_t start, stop;
    bool wrap;
  } cases[] = {
      {"forward from the To end", false, false, 4, 7, -1, 4, 13, true},
      {"forward skipping the selection", false, true, 4, 7, -1, 7, 13, true},
      {"backward", true, false, 4, 7, -1, 7, 0, true},
      {"backward skipping the selection", true, true, 4, 7, -1, 4, 0, true},
      {"a backward selection forward", false, false, 7, 4, -1, 4, 13, true},
      {"from the text's start", false, false, 0, 3, -1, 0, 13, false},
      {"backward from the text's start", true, true, 0, 3, -1, 0, 0, true},
      {"backward from the text's end", true, false, 10, 13, -1, 13, 0, false},
      {"the caret away from the selection", false, false, 4, 7, 10, 10, 13, true},
      {"no selection", false, false, 5, 5, 5, 5, 13, true},
  };
  for (const auto& c : cases) {
    Open(u"one two three");
    ed_->SelectOffsets(c.selFrom * U(), c.selTo * U(), false);
    // Placed after the selection is made, because the caret decides whether the selection counts:
    // at its To end it does, at 10 beside a selection of 4 to 7 the search starts from 10.
    ed_->SetCaretOffset((c.caret < 0 ? c.selTo : c.caret) * U());
    PosKVEdit start, stop;
    int32_t rangeStart, rangeEnd;
    bool wrap = false, inRange = false;
    ed_->SearchAll(c.backward, c.skip, start, stop, rangeStart, rangeEnd, wrap, inRange, false);
    EXPECT_EQ(start.Offset, c.start * U()) << c.name;
    EXPECT_EQ(stop.Offset, c.stop * U()) << c.name;
    EXPECT_EQ(wrap, c.wrap) << c.name;
    // The range is given in search direction, so going backward its start is the higher offset.
    EXPECT_EQ(rangeStart, c.backward ? 13 * U() : 0) << c.name;
    EXPECT_EQ(rangeEnd, c.backward ? 0 : 13 * U()) << c.name;
    EXPECT_EQ(ed_->SearchStart, c.start * U()) << c.name;
    EXPECT_FALSE(ed_->SearchWrapped) << c.name;
  }
}

TEST_F(SearchTest, SearchingInRangeTakesTheSelectionAsTheRange) {
  Open(u"ab\ncd\nef\ngh");
  SelectChars(4, 7);  // mid "cd" to mid "ef"
  PosKVEdit start, stop;
  int32_t rangeStart, rangeEnd;
  // Wrap starts true so that the EXPECT_FALSE below proves SearchAll wrote it. InRange goes both
  // ways: it asks for a range and comes back telling whether there was one.
  bool wrap = true, inRange = true;
  ed_->SearchAll(false, false, start, stop, rangeStart, rangeEnd, wrap, inRange, false);
  EXPECT_TRUE(inRange);
  EXPECT_EQ(SearchRange(), "4-7");
  EXPECT_EQ(start.Offset, 4 * U());
  EXPECT_EQ(stop.Offset, 7 * U());
  EXPECT_FALSE(wrap);

  // By whole lines the range is widened to whole paragraphs first, and the
  // first piece is the first of them with its break.
  Open(u"ab\ncd\nef\ngh");
  SelectChars(4, 7);
  inRange = true;
  ed_->SearchAll(false, false, start, stop, rangeStart, rangeEnd, wrap, inRange, true);
  EXPECT_EQ(SearchRange(), "3-9");
  EXPECT_EQ(Selection(), "3-9");
  EXPECT_EQ(start.Offset, 3 * U());
  EXPECT_EQ(stop.Offset, 6 * U());
  EXPECT_FALSE(wrap);
  // By now both the selection and the search range are 3 to 9, so this pass yields the two whole
  // paragraphs "cd\n" and "ef\n" and stops before "gh".
  EXPECT_EQ(Pieces(false, true, true), (TPieces{{3, 6}, {6, 9}}));

  // Without a range or a selection, InRange is answered False.
  Open(u"ab");
  inRange = true;
  ed_->SearchAll(false, false, start, stop, rangeStart, rangeEnd, wrap, inRange, false);
  EXPECT_FALSE(inRange);
}

TEST_F(SearchTest, ByWholeLinesEveryPieceIsOneParagraphWithItsBreak) {
  Open(u"ab\r\ncd\n\nef");
  // CR LF counts as one break, so the first piece is four characters long, and the empty paragraph
  // gives the piece 7 to 8, which is nothing but its break.
  EXPECT_EQ(Pieces(false, false, true), (TPieces{{0, 4}, {4, 7}, {7, 8}, {8, 10}}));
  // Backward, Stop lies before Start.
  EXPECT_EQ(Pieces(true, false, true), (TPieces{{10, 8}, {8, 7}, {7, 4}, {4, 0}}));
  PosKVEdit start, stop;
  int32_t rangeStart, rangeEnd;
  // A false answer at either end of the text is what ends the driver's loop over the pieces.
  EXPECT_FALSE(ed_->SearchNextBlock(10 * U(), start, stop, rangeStart, rangeEnd, true));
  EXPECT_FALSE(ed_->SearchPreviousBlock(0, start, stop, rangeStart, rangeEnd, true));
  EXPECT_TRUE(ed_->SearchNeedsBlocks(true));
  // Without whole lines the first piece was the whole text.
  EXPECT_EQ(Pieces(false, false, false), (TPieces{{0, 10}}));
  EXPECT_EQ(Pieces(true, false, false), (TPieces{{10, 0}}));

  // A text ending with a break: the empty last paragraph is no piece.
  Open(u"ab\n");
  EXPECT_EQ(Pieces(false, false, true), (TPieces{{0, 3}}));
}

TEST_F(SearchTest, ARectangularRangeGivesOnePiecePerLineWithItsColumns) {
  Open(u"0123456789\nab\n0123456789\n\n012345");
  ed_->Monospaced = true;  // rectangles need a fixed-pitch layout
  ed_->SelectOffsets(3 * U(), 32 * U(), true);
  ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  EXPECT_EQ(Pieces(false, true, false), (TPieces{{3, 6}, {17, 20}, {29, 32}}));
  EXPECT_TRUE(ed_->SearchRange->Rectangular);
  EXPECT_EQ(Pieces(true, true, false), (TPieces{{32, 29}, {20, 17}, {6, 3}}));

  // SearchAll from a caret inside the rectangle starts there; one beyond the
  // last row finds no row and answers an empty piece without wrap.
  ed_->SetCaretOffset(18 * U());
  PosKVEdit start, stop;
  int32_t rangeStart, rangeEnd;
  bool wrap = false, inRange = true;
  ed_->SearchAll(false, false, start, stop, rangeStart, rangeEnd, wrap, inRange, false);
  EXPECT_EQ(start.Offset, 18 * U());
  EXPECT_EQ(stop.Offset, 20 * U());
  EXPECT_TRUE(wrap);
}

TEST_F(SearchTest, AMatchIsWidenedOverAWholeLineBreak) {
  struct Case {
    const char* name;
    int32_t from, to;  // characters of "ab\r\ncd"
    const char* expected;
    int32_t handedFrom, handedTo;
  } cases[] = {
    {"ending between CR and LF", 0, 3, "Xcd", 0, 4},
    {"beginning between CR and LF", 3, 6, "abX", 2, 6},
    {"backward, ending between them", 3, 0, "Xcd", 4, 0},
  };
  for (const auto& c : cases) {
    Open(u"ab\r\ncd");
    int32_t a = c.from * U(), b = c.to * U();
    // Both offsets are passed by reference and come back widened; the driver needs the widened
    // values to work out where the replacement ends. Going backward, a is the higher end, so it is
    // a that moves from 3 to 4. The released pointer leaves the test without ownership of the
    // replacement.
    ed_->ReplaceMatch(a, b, data_->NewFromString(u"X").release());
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(a, c.handedFrom * U()) << c.name;
    EXPECT_EQ(b, c.handedTo * U()) << c.name;
    EXPECT_EQ(EditSteps(), 1) << c.name;
    EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetCaption()), "替换") << c.name;
    ExpectIndexFresh();
  }
}

TEST_F(SearchTest, AReplaceAllOverTheWholeTextIsOneUndoStep) {
  const std::u16string text = u"one two\nthree four\r\nfive";
  Open(text);
  SelectChars(14, 18);  // "four"
  // "one " and "three " match. Each space becomes a line break, so no length changes and the
  // selection of "four" has to stay at 14 to 18.
  EXPECT_EQ(ReplaceAll(u"(\\w+) ", u"$1\\n"), 2);
  EXPECT_EQ(Text(), "one\ntwo\nthree\nfour\r\nfive");
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->GetCaption()), "全部替换");
  ExpectIndexFresh();
  EXPECT_EQ(Lines(*ed_, avMain), FreshParagraphs(data_.get()));
  EXPECT_EQ(Selection(), "14-18");
  EXPECT_EQ(ed_->InsertPushesSelStart, true);
  EXPECT_EQ(ed_->InsertPushesAll, true);
  // A count above zero would mean the bracket was left open, and later edits would still be held
  // inside it.
  EXPECT_EQ(ed_->UpdateCount, 0);
  UndoEdit();
  EXPECT_EQ(Text(), Utf16ToUtf8(text));
  ExpectIndexFresh();
  undo_.Redo();
  EXPECT_EQ(Text(), "one\ntwo\nthree\nfour\r\nfive");
  ExpectIndexFresh();
}

TEST_F(SearchTest, AReplaceAllOverALargeTextWaitsForTheCount) {
  std::u16string text;
  for (int i = 0; i < 9000; ++i) text += u"line " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
  Open(text);  // counted by the paragraph thread: over 64 KiB
  // The letters repeat every 26 lines and 9000 is 346 * 26 + 4, so the first four letters occur
  // 347 times and the others 346. "a" and "q" together make 347 + 346 = 693 matches.
  EXPECT_EQ(ReplaceAll(u"^line (a|q)$", u"$1\\n$1", false, true), 2 * 347 - 1);
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_FALSE(ed_->ParagraphThread);
  ExpectIndexFresh();
  // Every replacement adds one break, giving 9000 + 693, and the last + 1 is the empty paragraph
  // after the final break. LineBreakCount is one more than the number of paragraphs.
  EXPECT_EQ(ed_->LineBreakCount - 1, 9000 + 2 * 347 - 1 + 1);
  UndoEdit();
  EXPECT_EQ(data_->GetAllText(), text);
  ExpectIndexFresh();
}

TEST_F(SearchTest, InsideASearchRangeTheRangeGrowsAtItsEndAndKeepsItsStart) {
  Open(u"ab cd");
  SelectChars(0, 2);
  ed_->SelectionToSearchRange();
  ed_->SetCaretOffset(4 * U());
  Reset();
  // Each replacement adds two characters, so the range grows from 0-2 to 0-6 while the pass is
  // running. "cd" also matches the pattern but lies outside the range and has to stay.
  EXPECT_EQ(ReplaceAll(u"\\w", u"<$0>", true), 2);
  EXPECT_EQ(Text(), "<a><b> cd");
  EXPECT_EQ(SearchRange(), "0-6");
  EXPECT_EQ(EditSteps(), 1);
  EXPECT_TRUE(ed_->InsertPushesSelStart);
  EXPECT_FALSE(ed_->InsertPushesSelEnd);
  EXPECT_TRUE(ed_->InsertPushesAll);
  UndoEdit();
  EXPECT_EQ(Text(), "ab cd");
}

TEST_F(SearchTest, CollectGathersEveryRemovedTextWithALineBreak) {
  Open(u"a1b22c\nd333");
  auto collect = TKVEditorDataBuffered::CreateFromString(u"", kUtf16);
  TCompiled c = Compile(u"\\d+", nullptr);
  TTextSearchDriver driver(*ed_, *c.Matcher);
  // Deleting leaves an empty replacement: for "1" at 1 to 2, start and new end are both 1. The
  // driver then clears the match start and goes on from 1, where "b" now stands.
  EXPECT_EQ(driver.ReplaceAll(nullptr, false, false, collect.get()), 3);
  EXPECT_EQ(Text(), "abc\nd");
  EXPECT_EQ(Utf16ToUtf8(collect->GetAllText()), "1\r\n22\r\n333\r\n");
  ExpectIndexFresh();
  UndoEdit();
  EXPECT_EQ(Text(), "a1b22c\nd333");
}

TEST_F(SearchTest, ReplaceMatchDataReplacesTheSelectionAndSelectsTheReplacement) {
  Open(u"one two four");
  SelectChars(4, 7);
  auto collect = TKVEditorDataBuffered::CreateFromString(u"", kUtf16);
  auto three = data_->NewFromString(u"three");
  // Called with get() and true, so the test still owns the object and can read it again below.
  ed_->ReplaceMatchData(three.get(), true, collect.get(), -1);
  EXPECT_EQ(Text(), "one three four");
  EXPECT_EQ(Selection(), "4-9");
  EXPECT_EQ(At(), 9);
  EXPECT_EQ(Utf16ToUtf8(collect->GetAllText()), "two\r\n");
  EXPECT_EQ(Utf16ToUtf8(three->GetAllText()), "three");  // the caller's object is untouched
  EXPECT_EQ(EditSteps(), 1);
  UndoEdit();
  EXPECT_EQ(Text(), "one two four");
  // Without a selection and a replacement nothing happens.
  SelectChars(2, 2);
  ed_->ReplaceMatchData(nullptr, false, nullptr, -1);
  EXPECT_EQ(Text(), "one two four");
  EXPECT_EQ(EditSteps(), 0);
}

TEST_F(SearchTest, AReadOnlyEditorReplacesNothingAndTheReplaceAllBracketStaysBalanced) {
  Open(u"abc");
  ed_->ReadOnly = true;
  int32_t a = 0, b = U();
  ed_->ReplaceMatch(a, b, data_->NewFromString(u"X").release());
  ed_->SelectOffsets(0, U(), false);
  ed_->ReplaceMatchData(data_->NewFromString(u"Y").release(), false, nullptr, -1);
  EXPECT_EQ(Text(), "abc");
  // Begun read-only, ended writable: the end closes nothing it did not open.
  ed_->BeginReplaceAll(false);
  ed_->ReadOnly = false;
  ed_->EndReplaceAll();
  EXPECT_EQ(ed_->UpdateCount, 0);
  EXPECT_EQ(ed_->SyncDataCount, 0);
  // Begun writable, ended read-only: the end closes what the beginning opened.
  ed_->BeginReplaceAll(false);
  // The bracket holds one data-sync level while it is open. EndReplaceAll must go by what the
  // beginning opened, not by ReadOnly at the time it is called.
  EXPECT_EQ(ed_->SyncDataCount, 1);
  ed_->ReadOnly = true;
  ed_->EndReplaceAll();
  EXPECT_EQ(ed_->UpdateCount, 0);
  EXPECT_EQ(ed_->SyncDataCount, 0);
  EXPECT_FALSE(ed_->PendingEdit);
  EXPECT_TRUE(ed_->InsertPushesSelStart);
  // An end without a beginning does nothing.
  ed_->EndReplaceAll();
  EXPECT_EQ(ed_->UpdateCount, 0);
}

// A replace-all through the driver gives the text the engine's own replacing
// gives, and one Undo brings the original back.
TEST_F(SearchTest, AReplaceAllThroughTheEditorEqualsTheEnginesOwn) {
  struct Case {
    const char16_t* regex;
    const char16_t* with;
    // False where cutting the text into paragraphs could change the result. In "bb\n\nlast" the
    // pattern \s+ takes both breaks as one match over the whole text, but by whole lines each
    // break lies in a piece of its own.
    bool lineLocal;  // also by whole lines
  } cases[] = {
      {u"a", u"A", true},
      {u"\\w+", u"[$0]", true},
      {u"(\\w)(\\w*)", u"$2$1", true},
      {u"x*", u"-", false},
      {u"^", u"> ", true},
      {u"$", u";", false},
      {u"\\s+", u" ", false},
      {u"[aeiou]", u"", true},
      {u"(?<=a)b", u"B", true},
      {u"\\n", u"\\n\\n", false},
      {u"中+", u"<$0>", true},
      {u"\\w+$", u"", true},
      {u"é|😀", u"$0$0", true},
      {u"b", u"\\n", true},
  };
  // These cover empty text, an empty paragraph, text with and without a final break, and
  // characters of unequal size: "中" takes two bytes in UTF-16 and three in UTF-8, the emoji four
  // in both. Offsets that were moved on by characters instead of bytes would give a different
  // text.
  const std::u16string subjects[] = {
      u"",
      u"abc",
      u"ab ab\nxa bb\n\nlast line",
      u"中中 déjà vu 😀x\n 中 \n",
      u"  lead and trail  \nab\n",
  };
  for (EncodingId encoding : {kUtf16, kUtf8}) {
    for (const auto& c : cases) {
      for (const std::u16string& subject : subjects) {
        for (bool wholeLines : {false, true}) {
          if (wholeLines && !c.lineLocal) continue;
          const std::string name = Utf16ToUtf8(c.regex) + " -> " + Utf16ToUtf8(c.with) + " on \"" +
                                   Utf16ToUtf8(subject) + "\"" + (encoding == kUtf8 ? " UTF-8" : " UTF-16") +
                                   (wholeLines ? " by lines" : "");
          auto expected = TKVEditorDataBuffered::CreateFromString(subject, encoding);
          const std::u16string with = c.with;
          TCompiled engine = Compile(c.regex, &with);
          // The namespace is needed: inside the fixture a plain ReplaceAll would name its own
          // method, which goes through the editor.
          vtq::ReplaceAll(*engine.Matcher, engine.Replacement.get(), expected.get());
          ASSERT_EQ(engine.Matcher->Status, pmsNone) << name;

          Open(subject, encoding);
          ReplaceAll(c.regex, c.with, false, wholeLines);
          EXPECT_EQ(data_->GetAllText(), expected->GetAllText()) << name;
          // At most one, not exactly one: a pattern without a match, such as "a" on the empty
          // text, leaves no step. The undo below must then change nothing.
          EXPECT_LE(EditSteps(), 1) << name;
          ExpectIndexFresh();
          UndoEdit();
          EXPECT_EQ(data_->GetAllText(), subject) << name;
          ExpectIndexFresh();
        }
      }
    }
  }
}

// A selection within one line is the search text, even part of a word: "ba" at 4 to 6 finds the
// "ba" of "baz" at 16. Otherwise the word at the caret is used. The search does not go round at
// either end of the text, so the last occurrence has no next one.
TEST_F(SearchTest, InstantSearchSelectsTheNextOccurrenceInAnyCase) {
  struct Case {
    const char* name;
    bool backward;
    int32_t selFrom, selTo, caret;  // characters of "Foo bar foo FOO baz\nfoo"
    const char* selection;          // expected, "" for unchanged
  } cases[] = {
      {"the word at the caret", false, 1, 1, 1, "8-11"},
      {"from the middle occurrence", false, 8, 11, 11, "12-15"},
      {"backward", true, 12, 15, 15, "8-11"},
      {"the selected text within one line", false, 4, 6, 6, "16-18"},
      {"a selection over two lines: the word at the caret", true, 17, 22, 22, "12-15"},
      {"the last occurrence", false, 20, 23, 23, ""},
      {"backward from the first", true, 0, 3, 3, ""},
  };
  for (const auto& c : cases) {
    Open(u"Foo bar foo FOO baz\nfoo");
    SelectChars(c.selFrom, c.selTo);
    ed_->SetCaretOffset(c.caret * U());
    Reset();
    // Taken after the caret is placed, so a search that finds nothing is compared with the exact
    // state it started from.
    const std::string before = Selection();
    ed_->InstantSearch(c.backward);
    const std::string expected = *c.selection ? c.selection : before;
    EXPECT_EQ(Selection(), expected) << c.name;
    if (*c.selection) {
      // The caret ends at the higher end of the found text, in a backward search too.
      EXPECT_EQ(std::to_string(At()), expected.substr(expected.find('-') + 1)) << c.name;
    }
    // The macro step is recorded even when nothing is found, so these cases expect it as well.
    EXPECT_EQ(Steps(), std::vector<std::string>{c.backward ? "InstantSearch Backward=1" : "InstantSearch"})
        << c.name;
    EXPECT_EQ(Text(), "Foo bar foo FOO baz\nfoo") << c.name;
  }
  // An empty text: nothing, not even the macro step.
  Open(u"");
  Reset();
  ed_->InstantSearch(false);
  EXPECT_TRUE(Steps().empty());
}

}  // namespace
}  // namespace vtq::test
