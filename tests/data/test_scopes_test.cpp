// Test scopes, control-character escaping, command-line quoting and the
// regex generator's levels.
#include "data/test_scopes.h"

#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {
namespace {

// Row i of the table has to hold, in column 1, the identifier at TestScopeIds[i], so reordering
// either one alone fails here. The row count is an ASSERT because the loop indexes rows.
TEST(TestScopes, IdentifiersAndFromName) {
  const auto rows = test::ReadTsv("data/data/test_scopes.tsv", true);
  ASSERT_EQ(rows.size(), 3u);
  for (int i = 0; i < kTestScopeCount; ++i) EXPECT_EQ(rows[size_t(i)][1], Utf16ToUtf8(TestScopeIds[i]));
  EXPECT_EQ(std::string(TestScopeIdsUTF8[tsLine]), "line");
  EXPECT_EQ(TestScopeFromName(u"file"), tsFile);
  EXPECT_EQ(TestScopeFromName(u"page"), tsPage);
  EXPECT_EQ(TestScopeFromName(u"line"), tsLine);
  try {
    // Lookup is case-sensitive: "line" is found above, while "Line" throws with the rejected name
    // in its message.
    TestScopeFromName(u"Line");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "Line is not a valid test scope");
  }
}

// Offsets in the UTF-16 buffers below are 2 bytes per character.
PosKVEdit At(TKVEditorData& b, int32_t character) {
  // Character 4 sits at byte offset 8; the expected offsets below are written as 2 * character for
  // the same reason.
  return b.PosAt(2 * character);
}

TEST(TestScopes, LineUnitsAndTheirBreaks) {
  // Character positions: CR 2, LF 3, lone CR 6, U+2028 9, final LF 11, end of text 12.
  TKVEditorDataUnicodeString b(u"ab\r\ncd\ref\u2028g\n");
  PosKVEdit p = At(b, 1);
  FindScopeEnd(tsLine, b, p);
  EXPECT_EQ(p.Offset, 2 * 2);  // before the CR
  PosKVEdit start;
  // On success both positions land on the start of the next unit, so p can go straight into the
  // next FindScopeEnd.
  ASSERT_TRUE(SkipLineBreak(b, start, p));
  EXPECT_EQ(start.Offset, 2 * 4);  // past CR and LF
  EXPECT_EQ(p.Offset, 2 * 4);
  FindScopeEnd(tsLine, b, p);
  EXPECT_EQ(p.Offset, 2 * 6);
  ASSERT_TRUE(SkipLineBreak(b, start, p));
  EXPECT_EQ(start.Offset, 2 * 7);  // past the lone CR
  PosKVEdit q = At(b, 8);
  FindScopeStart(tsLine, b, q);
  EXPECT_EQ(q.Offset, 2 * 7);
  q = At(b, 10);
  FindScopeStart(tsLine, b, q);
  EXPECT_EQ(q.Offset, 2 * 10);  // after U+2028
  // The final LF is the last character: no unit follows.
  PosKVEdit end = At(b, 10);
  FindScopeEnd(tsLine, b, end);
  EXPECT_EQ(end.Offset, 2 * 11);
  PosKVEdit next = At(b, 0);
  EXPECT_FALSE(SkipLineBreak(b, next, end));
  EXPECT_EQ(next.Offset, 0);  // left alone
  PosKVEdit atEnd = At(b, 12);
  EXPECT_FALSE(SkipLineBreak(b, next, atEnd));
}

TEST(TestScopes, FileAndPageUnits) {
  TKVEditorDataUnicodeString b(u"a\nb\fc\nd");
  // Runs to 7, one past the last character, so the end-of-text position is covered too.
  for (int i = 0; i <= 7; ++i) {
    PosKVEdit p = At(b, i);
    FindScopeStart(tsFile, b, p);
    EXPECT_EQ(p.Offset, 0);
    p = At(b, i);
    FindScopeEnd(tsFile, b, p);
    EXPECT_EQ(p.Offset, 2 * 7);
  }
  PosKVEdit p = At(b, 2);
  FindScopeEnd(tsPage, b, p);
  EXPECT_EQ(p.Offset, 2 * 3);  // before the form feed, across the LF
  p = At(b, 6);
  FindScopeStart(tsPage, b, p);
  EXPECT_EQ(p.Offset, 2 * 4);
  p = At(b, 2);
  FindScopeStart(tsPage, b, p);
  EXPECT_EQ(p.Offset, 0);
}

TEST(TestScopes, EscapeControlChars) {
  TKVEditorDataUnicodeString b(u"xa\tb");
  PosKVEdit end = At(b, 4);
  // The start is a byte offset, 2 being the "a", whereas the result counts characters: "a\tb"
  // grows from 3 to 4. The end position is moved along with the text.
  EXPECT_EQ(EscapeControlChars(b, 2, end), 4);
  EXPECT_EQ(b.Text, u"xa\\tb");
  EXPECT_EQ(end.Offset, 2 * 5);  // one character wider
  TKVEditorDataUnicodeString c(u"\r\n\f\vz");
  PosKVEdit cEnd = At(c, 5);
  EXPECT_EQ(EscapeControlChars(c, 0, cEnd), 8);
  // The vertical tab stays raw, so three escapes of two characters plus two unchanged ones make 8.
  EXPECT_EQ(c.Text, u"\\r\\n\\f\vz");
  EXPECT_EQ(cEnd.Offset, 2 * 8);
}

TEST(TestScopes, QuoteCommandLineArg) {
  EXPECT_EQ(QuoteCommandLineArg(u"a\\b"), u"\"a\\b\"");
  // An embedded quote is doubled, not backslash-escaped; backslashes pass through unchanged.
  EXPECT_EQ(QuoteCommandLineArg(u"a\"b"), u"\"a\"\"b\"");
  EXPECT_EQ(QuoteCommandLineArg(u"\t\n\r"), u"\"\\t\\n\\r\"");
  EXPECT_EQ(QuoteCommandLineArg(u""), u"\"\"");
}

TEST(TestScopes, RegexGeneratorLevels) {
  // Versions below 400 share level 100 and 400 to 410 share 200; above that the level is version
  // minus 210, so 411 gives 201.
  const std::pair<int32_t, int32_t> versions[] = {{399, 100}, {100, 100}, {400, 200}, {410, 200}, {411, 201},
                                                  {450, 240}};
  for (auto [version, level] : versions) EXPECT_EQ(VersionToMarvisquelLevel(version), level) << version;
  // The way back is not an exact inverse: version 400 maps to level 200, which returns 410, and
  // levels below 200 all give 320.
  const std::pair<int32_t, int32_t> levels[] = {{199, 320}, {100, 320}, {200, 410}, {201, 411}, {240, 450}};
  for (auto [level, version] : levels) EXPECT_EQ(MarvisquelLevelToVersion(level), version) << level;
}

}  // namespace
}  // namespace vtq
