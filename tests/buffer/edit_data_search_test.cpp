/*
 * Exercises searching, matching, case handling and number reading on editor buffers, through a
 * UTF-16 store with two bytes per unit and a UTF-8 test store of variable width. Positions and
 * limits are byte offsets, and a limit below the cursor makes a search or match run backwards.
 * Searches and matches move the caller's cursor, so the tests check both the answer and where the
 * cursor ends; the number readers leave it alone. One test aborts a search from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "buffer/edit_data_threads.h"
#include "buffer/unicode_string_data.h"
#include "text/case_conversion.h"
#include "text/unicode.h"
#include "utf8_test_data.h"

namespace vtq {
namespace {

TEST(FindText, ForwardsAndBackwardsInEveryWidth) {
  // The answer is where the match begins in the reading direction, and the cursor ends on its
  // other side: for "abc" in "xxabcx" that is 2 and 5 forwards, 5 and 2 backwards. Without a match
  // the cursor stops at the limit. The last row needs a fallback after a partial match: "aabaa"
  // fits at 0, the next character does not, and the real match starts at 3.
  struct Case {
    std::u16string text, needle;
    int32_t from, limit;
    int32_t answer;  // in characters, -1 for none
    int32_t cursor;  // in characters
  } cases[] = {
      {u"xxabcx", u"abc", 0, 6, 2, 5},
      {u"xxabcx", u"abc", 6, 0, 5, 2},
      {u"aaab", u"aab", 0, 4, 1, 4},
      {u"aabb", u"aab", 4, 0, 3, 0},  // backwards the string is read from its end
      {u"abab", u"abc", 0, 4, -1, 4},
      {u"xxabcx", u"abc", 0, 4, -1, 4},  // the limit cuts the match
      {u"aabaabaaab", u"aabaaab", 0, 10, 3, 10},
  };
  for (const Case& c : cases) {
    TKVEditorDataUnicodeString wide(c.text);
    PosKVEdit p = wide.PosAt(2 * c.from);
    EXPECT_EQ(wide.FindText(c.needle, p, 2 * c.limit, cmExact), c.answer < 0 ? -1 : 2 * c.answer)
        << Utf16ToUtf8(c.text);
    EXPECT_EQ(p.Offset, 2 * c.cursor);

    testing_support::Utf8Data narrow(c.text);  // variable width: one byte per ASCII character
    PosKVEdit q = narrow.PosAt(c.from);
    EXPECT_EQ(narrow.FindText(c.needle, q, c.limit, cmExact), c.answer);
    EXPECT_EQ(q.Offset, c.cursor);
  }
}

TEST(FindText, VariableWidthAnswersTheByteOffsetOfTheStart) {
  // "x€abc€y": the euro sign takes three bytes.
  testing_support::Utf8Data d(u"x\u20ACab\u20ACy");
  PosKVEdit p = d.PosAt(0);
  // The needle takes 3 + 1 + 1 + 3 = 8 bytes after the leading x, so it spans 1 to 9.
  EXPECT_EQ(d.FindText(u"\u20ACab\u20AC", p, d.Size, cmExact), 1);
  EXPECT_EQ(p.Offset, 9);
  p = d.PosAt(d.Size);
  // Backwards the answer is the end of the match, 9, and the cursor stops before the b at 5.
  EXPECT_EQ(d.FindText(u"b\u20AC", p, 0, cmExact), 9);
  EXPECT_EQ(p.Offset, 5);
  p = d.PosAt(0);  // a partial match that falls back keeps the right start
  testing_support::Utf8Data e(u"\u20AC\u20AC\u20ACb");
  EXPECT_EQ(e.FindText(u"\u20AC\u20ACb", p, e.Size, cmExact), 3);
}

TEST(FindText, CaseModesFoldOnlyTheBuffer) {
  TKVEditorDataUnicodeString d(u"xABCx");
  // Folding applies to the characters read from the buffer and not to the needle, so under
  // cmUnicode the needle must already be lower case: "ABC" is not found although the text contains
  // it.
  struct Case {
    std::u16string needle;
    TCaseMode mode;
    int32_t answer;
  } cases[] = {{u"abc", cmUnicode, 2}, {u"ABC", cmUnicode, -1}, {u"abc", cmAscii, 2}, {u"abc", cmExact, -1}};
  for (const Case& c : cases) {
    PosKVEdit p = d.PosAt(0);
    EXPECT_EQ(d.FindText(c.needle, p, d.Size, c.mode), c.answer);
  }
  TKVEditorDataUnicodeString greek(u"\u03A3\u039F");
  PosKVEdit p = greek.PosAt(0);
  EXPECT_EQ(greek.FindText(u"\u03C3\u03BF", p, greek.Size, cmUnicode), 0);
  p = greek.PosAt(0);
  // ASCII folding leaves the Greek capitals as they are, so the lower-case needle misses them.
  EXPECT_EQ(greek.FindText(u"\u03C3\u03BF", p, greek.Size, cmAscii), -1);
}

TEST(FindText, EmptyNeedleAndRangeQuery) {
  TKVEditorDataUnicodeString d(u"abcabc");
  PosKVEdit p = d.PosAt(4);
  EXPECT_EQ(d.FindText(u"", p, d.Size, cmExact), 4);
  int32_t start = 0, end = 0;
  // Searching down from 12 meets the last "bc" first, which lies in bytes 8 to 12.
  EXPECT_TRUE(d.FindTextInRange(u"bc", 12, 0, start, end, cmExact));
  EXPECT_EQ(start, 12);  // backwards: the far end first
  EXPECT_EQ(end, 8);
  EXPECT_TRUE(d.FindTextInRange(u"bc", 0, 12, start, end, cmExact));
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 6);
  EXPECT_FALSE(d.FindTextInRange(u"cb", 0, 12, start, end, cmExact));
}

// A buffer that raises a flag once a character is read, so the other thread aborts a search that
// has really begun. The flag is atomic because both threads use it.
class Spinning : public TKVEditorDataUnicodeString {
 public:
  using TKVEditorDataUnicodeString::TKVEditorDataUnicodeString;
  std::atomic<bool> searching{false};
  char16_t NextChar(PosKVEdit& c) override {
    searching = true;
    return TKVEditorDataUnicodeString::NextChar(c);
  }
};

TEST(FindText, AbortSearchFromAnotherThreadAnswersMinusOne) {
  // The needle does not occur, so only the abort can end the search before two million characters
  // are read.
  Spinning d(std::u16string(2000000, u'a'));
  std::thread aborter([&] {
    while (!d.searching.load()) std::this_thread::yield();
    AbortSearch(&d);
  });
  PosKVEdit p = d.PosAt(0);
  const int32_t r = d.FindText(u"b", p, d.Size, cmExact);
  aborter.join();
  EXPECT_EQ(r, -1);
  // A completed search would also answer -1; a cursor short of the end shows that the abort
  // stopped it.
  EXPECT_LT(p.Offset, d.Size);
}

TEST(MatchText, MatchEqualsAndCompareRanges) {
  TKVEditorDataUnicodeString d(u"abcABC");
  PosKVEdit p = d.PosAt(0);
  EXPECT_TRUE(d.MatchTextAt(u"abc", p, 12, cmExact));
  EXPECT_EQ(p.Offset, 6);
  p = d.PosAt(12);
  EXPECT_TRUE(d.MatchTextAt(u"abc", p, 0, cmUnicode));  // backwards: the characters before the cursor
  EXPECT_EQ(p.Offset, 6);
  p = d.PosAt(8);
  // Bytes 8 to 12 hold two characters and the needle has three. A failed match leaves the cursor
  // where it was.
  EXPECT_FALSE(d.MatchTextAt(u"BCD", p, 12, cmExact));  // the range cannot hold it
  EXPECT_EQ(p.Offset, 8);
  p = d.PosAt(4);
  EXPECT_TRUE(d.MatchTextAt(u"", p, 4, cmExact));

  TKVEditorDataUnicodeString abc(u"abc"), ab(u"ab");
  EXPECT_FALSE(abc.EqualsText(u"ab", cmExact));
  EXPECT_TRUE(ab.EqualsText(u"ab", cmExact));
  EXPECT_FALSE(ab.EqualsText(u"abc", cmExact));

  testing_support::Utf8Data b(u"BC");
  PosKVEdit a = d.PosAt(2);
  // The second range acts as the needle: all of it must match, while the first may go on. Its
  // capitals are folded too, unlike those of FindText's needle. The stores may differ in width:
  // "BC" takes 2 bytes in b but 4 in d, so the cursor goes from 2 to 6.
  EXPECT_TRUE(TKVEditorData::MatchDataRanges(d, a, 12, b, b.PosAt(0), b.Size, cmUnicode));
  EXPECT_EQ(a.Offset, 6);
  a = d.PosAt(2);
  EXPECT_FALSE(TKVEditorData::MatchDataRanges(d, a, 12, b, b.PosAt(0), b.Size, cmExact));
  a = d.PosAt(12);  // backwards
  EXPECT_TRUE(TKVEditorData::MatchDataRanges(d, a, 0, b, b.PosAt(b.Size), 0, cmExact));
  EXPECT_EQ(a.Offset, 8);
  a = d.PosAt(10);
  EXPECT_FALSE(TKVEditorData::MatchDataRanges(d, a, 12, b, b.PosAt(0), b.Size, cmExact));
}

TEST(MatchText, FindChar) {
  TKVEditorDataUnicodeString d(u"a,b,c");
  PosKVEdit p = d.PosAt(0);
  EXPECT_TRUE(d.FindChar(u',', p, d.Size));
  EXPECT_EQ(p.Offset, 4);
  p = d.PosAt(10);
  // Backwards the cursor stops in front of the found character, forwards behind it; this comma
  // fills bytes 6 to 8.
  EXPECT_TRUE(d.FindChar(u',', p, 0));
  EXPECT_EQ(p.Offset, 6);
  p = d.PosAt(4);
  EXPECT_FALSE(d.FindChar(u',', p, 4));
  EXPECT_FALSE(d.FindChar(u'A', p, d.Size));
}

TEST(CaseInBuffers, DetectCaseStyleAt) {
  struct Case {
    std::u16string text;
    TCaseMode mode;
    TCaseStyle walk;    // the buffer walk, every store but the UTF-16 one
    TCaseStyle string;  // the UTF-16 store answers through the string function
  } cases[] = {
      {u"Hello World", cmUnicode, csTitle, csTitle},
      {u"Hello world", cmUnicode, csSentence, csSentence},
      {u"HELLO", cmUnicode, csUpper, csUpper},
      {u"hello", cmUnicode, csLower, csLower},
      {u"A", cmUnicode, csUpper, csNone},
      {u"hELLO", cmUnicode, csNone, csNone},
      {u"don't stop", cmUnicode, csLower, csLower},
      {u"", cmUnicode, csNone, csNone},
      {u"\u00C9t\u00E9", cmUnicode, csSentence, csSentence},
      {u"\u00C9T\u00C9", cmUnicode, csUpper, csUpper},
      // Under ASCII folding the accented capitals are uncased letters inside the word.
      {u"\u00C9T\u00C9", cmAscii, csNone, csNone},
  };
  for (const Case& c : cases) {
    // The stores disagree only on a lone "A": upper case for the walk, csNone for the string
    // function.
    testing_support::Utf8Data walk(c.text);
    EXPECT_EQ(walk.DetectCaseStyleAt(walk.PosAt(0), walk.Size, c.mode), c.walk) << Utf16ToUtf8(c.text);
    EXPECT_EQ(walk.DetectCaseStyle(c.mode), c.walk);
    TKVEditorDataUnicodeString s(c.text);
    EXPECT_EQ(s.DetectCaseStyle(c.mode), c.string) << Utf16ToUtf8(c.text);
  }
}

TEST(CaseInBuffers, GetCaseChangedRange) {
  // In title case a hyphen, middle dot, parenthesis or plus starts a new word, but a full stop
  // does not. ccSentenceFirstLetter passes over the digits, capitalizes the first letter and
  // lowers the rest, while ccCapitalizeFirst keeps the rest. An unknown conversion returns the
  // text unchanged.
  struct Case {
    std::u16string text;
    TCaseConversion conversion;
    std::u16string out;
  } cases[] = {
      {u"hello-world foo.bar", ccTitle, u"Hello-World Foo.bar"},
      {u"x\u00B7y (z) a+b", ccTitle, u"X\u00B7Y (Z) A+B"},
      {u"12 abc DEF", ccSentenceFirstLetter, u"12 Abc def"},
      {u"aBc", ccUpper, u"ABC"},
      {u"aBc", ccLower, u"abc"},
      {u"aBc", ccInvert, u"AbC"},
      {u"aBC", ccSentence, u"Abc"},
      {u"Abc", ccUpperLowerFirst, u"aBC"},
      {u"aBC", ccCapitalizeFirst, u"ABC"},
      {u"ABC", ccLowerFirst, u"aBC"},
      {u"aBc", ccNone, u"aBc"},
      {u"aBc", static_cast<TCaseConversion>(42), u"aBc"},
      {u"", ccUpper, u""},
  };
  for (const Case& c : cases) {
    testing_support::Utf8Data d(c.text);
    EXPECT_EQ(d.GetCaseChangedRange(d.PosAt(0), d.Size, c.conversion, cmUnicode), c.out)
        << Utf16ToUtf8(c.text) << " " << int(c.conversion);
    EXPECT_EQ(d.GetCaseChangedText(c.conversion, cmUnicode), c.out);
  }
  testing_support::Utf8Data d(u"\u00E9a");
  EXPECT_EQ(d.GetCaseChangedText(ccUpper, cmAscii), u"\u00E9A");
  EXPECT_EQ(d.GetCaseConvertedText(csUpper, cmUnicode), u"\u00C9A");
}

TEST(CaseInBuffers, ChangeCaseAtAndInsertCaseConverted) {
  TKVEditorDataUnicodeString d(u"one two");
  PosKVEdit p = d.PosAt(8);
  d.ChangeCaseAt(p, 14, ccUpper, cmUnicode);
  EXPECT_EQ(d.Text, u"one TWO");
  EXPECT_EQ(p.Offset, 14);
  p = d.PosAt(0);
  d.InsertCaseConvertedAt(p, u"big ", csUpper, cmUnicode);
  EXPECT_EQ(d.Text, u"BIG one TWO");
  // The title form is only returned: the inversion below still starts from "BIG one TWO".
  EXPECT_EQ(d.GetCaseConvertedText(csTitle, cmUnicode), u"Big One Two");
  EXPECT_EQ(d.GetCaseChangedText(ccInvert, cmUnicode), u"big ONE two");
}

TEST(NumbersInBuffers, ReadersWithAndWithoutChecks) {
  // hex is compared in every row, dec and oct only where the checking reader accepts the text.
  // ReadHex does not reject a bad digit: "1G" gives 39 = 16 + 23, where 23 is the distance of G
  // from the digit zero, 71 - 48. Of nine hex digits the low 32 bits remain, and TryReadHex
  // accepts them as well.
  struct Case {
    std::u16string text;
    int32_t hex, dec, oct;
    bool tryHex, tryDec, tryOct;
  } cases[] = {
      {u"1G", 39, 23, 23, false, false, false},
      {u"ff", 255, 0, 0, true, false, false},
      {u"17", 23, 17, 15, true, true, true},
      {u"19", 25, 19, 17, true, true, false},
      {u"FFFFFFFF1", static_cast<int32_t>(0xFFFFFFF1u), 0, 0, true, false, false},  // wraps around
  };
  for (const Case& c : cases) {
    TKVEditorDataUnicodeString d(c.text);
    const PosKVEdit p = d.PosAt(0);
    EXPECT_EQ(d.ReadHex(p, d.Size), c.hex) << Utf16ToUtf8(c.text);
    if (c.tryDec) {
      EXPECT_EQ(d.ReadDecimal(p, d.Size), c.dec);
    }
    if (c.tryOct) {
      EXPECT_EQ(d.ReadOctal(p, d.Size), c.oct);
    }
    int32_t v = -1;
    EXPECT_EQ(d.TryReadHex(p, d.Size, v), c.tryHex) << Utf16ToUtf8(c.text);
    if (c.tryHex) {
      EXPECT_EQ(v, c.hex);
    }
    EXPECT_EQ(d.TryReadDecimal(p, d.Size, v), c.tryDec);
    if (c.tryDec) {
      EXPECT_EQ(v, c.dec);
    }
    EXPECT_EQ(d.TryReadOctal(p, d.Size, v), c.tryOct);
    if (c.tryOct) {
      EXPECT_EQ(v, c.oct);
    }
    EXPECT_EQ(p.Offset, 0);  // the caller's cursor does not move
  }
}

TEST(NumbersInBuffers, SignedDecimals) {
  struct Case {
    std::u16string text;
    bool ok;
    int32_t value;
  } cases[] = {{u"-", false, 0}, {u"-12", true, -12}, {u"+7", true, 7}, {u"1x", false, 0},
               {u"42", true, 42}, {u"", false, 0},   {u"*5", false, 0}, {u"--1", false, 0}};
  for (const Case& c : cases) {
    TKVEditorDataUnicodeString d(c.text);
    int32_t v = -99;
    EXPECT_EQ(d.TryReadSignedDecimal(d.PosAt(0), d.Size, v), c.ok) << Utf16ToUtf8(c.text);
    // A sign without digits, or a second sign, is a failure, and the value is compared only after
    // success.
    if (c.ok) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(d.ReadSignedDecimal(d.PosAt(0), d.Size), c.value);
    }
  }
  TKVEditorDataUnicodeString d(u"x12");
  EXPECT_EQ(d.ReadSignedDecimal(d.PosAt(0), d.Size), 12);  // any non-digit is a sign that does not negate
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(VariableWidth, ReadTextAndCountingStepCharacters) {
  testing_support::Utf8Data d(u"a\u00E9\u20ACb");  // 1 + 2 + 3 + 1 bytes
  EXPECT_EQ(d.Size, 7);
  EXPECT_EQ(d.MinCharBytes, 1);
  EXPECT_EQ(d.MaxCharBytes, 3);
  EXPECT_EQ(d.FixedCharBytes, 0);
  EXPECT_EQ(d.GetText(1, 6), u"\u00E9\u20AC");
  // Swapped ends mean the same range, still read in text order.
  EXPECT_EQ(d.GetText(6, 1), u"\u00E9\u20AC");
  EXPECT_EQ(d.GetAllText(), u"a\u00E9\u20ACb");
  EXPECT_EQ(d.CountChars(0, 7), 4);
  EXPECT_EQ(d.CountChars(7, 1), 3);
  PosKVEdit p = d.PosAt(7);
  // This form also moves the cursor, to the limit.
  EXPECT_EQ(d.CountCharsFromPos(p, 0), 4);
  EXPECT_EQ(p.Offset, 0);
  EXPECT_EQ(d.CountLineBreaks(0, 7), 0);
  EXPECT_TRUE(d.IsValidOffset(7));
  EXPECT_FALSE(d.IsValidOffset(8));
}

TEST(VariableWidth, AStoreRefusesWhatItDoesNotOffer) {
  testing_support::Utf8Data d(u"abc");
  try {
    d.Delete(0, 1);
    FAIL();
  } catch (const EKVEditorDataError& e) {
    // The message names DeleteAt, so a call of Delete ends up there.
    EXPECT_EQ(e.Message(), u"Utf8Data.DeleteAt not yet implemented");
  }
}

}  // namespace
}  // namespace vtq
