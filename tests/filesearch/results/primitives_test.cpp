// The writing primitives of the results text and the result strings.
#include <gtest/gtest.h>

#include <string>

#include "filesearch/results/brontavel_data.h"
#include "filesearch/results/result_strings.h"
#include "platform/format.h"
#include "platform/locale.h"
#include "results_fixture.h"

namespace vtq::test {
namespace {

// Offsets and sizes in the document count bytes, two for a UTF-16 unit, so 0 to D.Size is the
// whole text.
std::u16string Text(TBrontavelData& D) { return D.GetText(0, D.Size); }

// The runs as (colour, text) pairs.
std::vector<std::pair<int32_t, std::u16string>> Runs(TBrontavelData& D) {
  // A run stores its start but no end. The end is the start of the next run or, for the last run,
  // the size of the document.
  std::vector<std::pair<int32_t, std::u16string>> out;
  for (int32_t i = 0; i < D.RunCount; ++i) {
    const TSyntax& run = D.SyntaxData->GetSyntax(i);
    const int32_t end = i + 1 < D.RunCount ? D.SyntaxData->GetSyntax(i + 1).Start : D.Size;
    out.emplace_back(run.ColorIndex, D.GetText(run.Start, end));
  }
  return out;
}

// A number is right-aligned in eight columns and followed by two spaces: 7 gets seven spaces
// before it, 12 gets six. A ninth digit is not cut off; 123456789 makes the column eleven wide
// instead.
TEST(ResultsPrimitives, LineNumbersTakeTenColumns) {
  struct TCase {
    int64_t Number;
    std::u16string Expected;
  } cases[] = {
      {7, u"       7  "},
      {12, u"      12  "},
      {12345678, u"12345678  "},
      {123456789, u"123456789  "},
  };
  for (const auto& c : cases) {
    TBrontavelData d;
    d.AppendLineNumber(c.Number, rcLineNumber, nullptr);
    EXPECT_EQ(Text(d), c.Expected) << c.Number;
    // The digits are one run in the number's colour, the spaces plain.
    for (const auto& [color, text] : Runs(d))
      EXPECT_EQ(color, text.find(u' ') == std::u16string::npos ? rcLineNumber : rcPlain);
  }
}

TEST(ResultsPrimitives, HexLines) {
  TBrontavelData d;
  std::string bytes;
  // The bytes 0 to 15 are control characters, so the text column shows a middle dot for each. The
  // hex part is 8 pairs, a double space and 8 pairs, 48 characters; three more spaces put the text
  // column at 51.
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(i));
  d.AddHexBytes(bytes, rcMatch, nullptr, false);
  d.FlushHexLine();
  EXPECT_EQ(Text(d), u"00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F   " + std::u16string(16, u'\x00B7') + u"\r\n");

  TBrontavelData one;
  // A short line is padded to the same text column: two hex digits and 49 spaces make 51.
  one.AddHexBytes("A", rcMatch, nullptr, false);
  one.FlushHexLine();
  EXPECT_EQ(Text(one), u"41" + std::u16string(49, u' ') + u"A\r\n");

  // Twenty bytes: two lines; a continuation starts with a fold point at 10.
  TBrontavelData two;
  two.AddHexBytes(std::string(20, 'z'), rcMatch, nullptr, true);
  two.FlushHexLine();
  const std::u16string text = Text(two);
  // Sixteen of the twenty bytes fill the first line. The index just after its CR LF is where the
  // other four begin, and it is doubled below because fold points hold byte offsets.
  const size_t second = text.find(u"\r\n") + 2;
  ASSERT_EQ(two.FoldPointCount, 1);
  EXPECT_EQ(two.FoldPoints[0].Offset, int32_t(second * 2));
  EXPECT_EQ(two.FindFoldLevel(int32_t(second * 2)), 10);
  EXPECT_EQ(text.substr(second), u"7A 7A 7A 7A" + std::u16string(40, u' ') + u"zzzz\r\n");
}

TEST(ResultsPrimitives, EnsureLineBreakEndsOnlyOpenLines) {
  struct TCase {
    // U+010A is the telling row: its low byte is 0x0A, the same as a line feed, but it ends no
    // line. The check has to compare whole 16-bit units.
    std::u16string Text;
    bool Adds;
  } cases[] = {
      {u"", false},        {u"a\u2028", false}, {u"a\r", false}, {u"a\n", false},
      {u"a\u0085", false}, {u"a\u010A", true},  {u"abc", true},  {u"a\u2029", false},
  };
  for (const auto& c : cases) {
    TBrontavelData d;
    // The empty row skips Append so that the document has no run at all; an empty Append would
    // still write one.
    if (!c.Text.empty()) d.Append(c.Text, rcPlain, nullptr);
    d.EnsureLineBreak();
    EXPECT_EQ(Text(d), c.Adds ? c.Text + u"\r\n" : c.Text);
  }
}

// With a budget of 100 MiB, Append stops at 100 MiB exactly, AppendSpaces
// and CopyRuns only once the estimate passes 101 MiB.
TEST(ResultsPrimitives, MemoryFullAtTheBudget) {
  // 100 times 1048576 bytes, and below it 101 times 1048576.
  constexpr int64_t kBudget = 104857600;
  constexpr int64_t kBeyond = 105906176;
  // A document with a budget of 100 MiB and a chosen estimate. The estimate is set after the first
  // run is written, so the growth of the run objects does not disturb the sums that follow.
  const auto fresh = [](int64_t Estimate) {
    auto d = std::make_unique<TBrontavelData>();
    d->Settings.ResultsMemoryUsage = 100;
    d->AppendSpaces(1, rcPlain, nullptr);  // the first run grows the run objects
    d->MemoryEstimate = Estimate;
    return d;
  };
  {
    // A character costs two bytes: "a" brings the estimate to two below the budget, "b" to the
    // budget exactly, which already counts as full.
    auto d = fresh(kBudget - 4);
    d->Append(u"a", rcPlain, nullptr);
    EXPECT_FALSE(d->MemoryFull);
    d->Append(u"b", rcPlain, nullptr);
    EXPECT_TRUE(d->MemoryFull);
    EXPECT_EQ(d->MemoryEstimate, kBudget);
  }
  {
    // One space lands exactly on 100 MiB, where Append would report full and AppendSpaces does
    // not. From four bytes below 101 MiB the second space reaches that limit exactly, and that is
    // enough.
    auto d = fresh(kBudget - 2);
    d->AppendSpaces(1, rcPlain, nullptr);
    EXPECT_FALSE(d->MemoryFull);
    d->MemoryEstimate = kBeyond - 4;
    d->AppendSpaces(1, rcPlain, nullptr);
    EXPECT_FALSE(d->MemoryFull);
    d->AppendSpaces(1, rcPlain, nullptr);
    EXPECT_TRUE(d->MemoryFull);
    EXPECT_EQ(d->MemoryEstimate, kBeyond);
  }
  {
    TBrontavelData earlier;
    // The copied run is two characters, four bytes, so a copy begun four bytes below 101 MiB ends
    // right on the limit.
    earlier.Append(u"ab", rcPlain, nullptr);
    auto d = fresh(kBudget);
    d->CopyRuns(earlier, 0, 1);
    EXPECT_FALSE(d->MemoryFull);
    d->MemoryEstimate = kBeyond - 4;
    d->CopyRuns(earlier, 0, 1);
    EXPECT_TRUE(d->MemoryFull);
  }
}

TEST(ResultsPrimitives, FoldPointsAndContinuationLines) {
  TBrontavelData d;
  d.AppendLineNumber(3, rcLineNumber, nullptr);
  // The line breaks inside the text are kept as they came, CR LF and then a lone LF; the CR LF
  // after "three" comes from EnsureLineBreak. The two continuation lines get fold points at level
  // 10, the width of the line number column before "one".
  d.AppendLines(u"one\r\ntwo\nthree", rcMatch, nullptr, false, true, true);
  d.EnsureLineBreak();
  const std::u16string text = Text(d);
  EXPECT_EQ(text, u"       3  one\r\ntwo\nthree\r\n");
  const int32_t two = int32_t(text.find(u"two")) * 2, three = int32_t(text.find(u"three")) * 2;
  ASSERT_EQ(d.FoldPointCount, 2);
  EXPECT_EQ(d.FindFoldLevel(two), 10);
  EXPECT_EQ(d.FindFoldLevel(three), 10);
  // A level is found at the exact offset of a fold point; one character further on there is none.
  EXPECT_EQ(d.FindFoldLevel(two + 2), 0);  // between two fold points
  EXPECT_EQ(d.FindFoldLevel(0), 0);
  // Three runs of the match colour, one per line.
  int matchRuns = 0;
  for (const auto& run : Runs(d)) matchRuns += run.first == rcMatch;
  EXPECT_EQ(matchRuns, 3);
  // An empty document has no fold level anywhere.
  TBrontavelData empty;
  EXPECT_EQ(empty.FindFoldLevel(0), 0);
}

TEST(ResultsPrimitives, EveryWriteIsOneRun) {
  TBrontavelData d;
  TObject object;
  // An empty text still takes a run and keeps its object, so run numbers follow the writes one for
  // one.
  d.Append(u"", rcPlain, &object);
  d.Append(u"x", rcMatch, nullptr);
  d.AppendSpaces(3, rcPlain, &object);
  EXPECT_EQ(d.RunCount, 3);
  EXPECT_EQ(d.SyntaxData->RunCount(), 3);
  EXPECT_EQ(d.RunObject(0), &object);
  EXPECT_EQ(d.RunObject(1), nullptr);
  EXPECT_EQ(d.RunObject(2), &object);
  // An index past the last run gives null, so callers need no range check of their own.
  EXPECT_EQ(d.RunObject(3), nullptr);
  // Runs of spaces beyond one 64 KiB block.
  TBrontavelData big;
  // 40000 spaces are 80000 bytes, more than one block of 65536. The three letters after them bring
  // the size to 80006.
  big.AppendSpaces(40000, rcPlain, nullptr);
  big.Append(u"end", rcMatch, nullptr);
  EXPECT_EQ(big.Size, 80006);
  EXPECT_TRUE(big.CheckBlocks());
  EXPECT_EQ(big.GetText(80000, 80006), u"end");
}

// ---- Result strings ----

TEST(ResultStrings, HoldTheTextsByteForByte) {
  // These expectations pin the wording as it stands, including quotes that are opened and not
  // closed, so a change to a string must be made here too.
  const TBrontavelResultStrings& s = ResultStrings();
  EXPECT_EQ(&s, &ResultStrings());  // one object for the process
  EXPECT_EQ(s.FileMatches, u"%0:d 匹配在 %1:s");
  EXPECT_EQ(s.OneMatchInOneFile, u"1 文件中的 1 场比赛");
  EXPECT_EQ(s.SkippedBinaryFile, u"跳过二进制文件\"%s");
  EXPECT_EQ(s.UnlistedOneFiltered, u"（1 过滤掉其他文件未列出）");
  EXPECT_EQ(s.NoResultsFromSelector.substr(0, 6), u"您打开“文件");
  EXPECT_NE(s.NoResultsFromSelector.find(u"。\r\n由于"), std::u16string::npos);
  EXPECT_EQ(s.TooManyMatchesNote, s.TooManyMatches);
  EXPECT_TRUE(s.SkippedBinaryExplanation.ends_with(u"\r\n"));
  EXPECT_EQ(std::u16string(msg::kExportTitle), u"Brontavel 结果");
  EXPECT_EQ(std::u16string(msg::kLabelTarget).size(), 10u);
  EXPECT_EQ(std::u16string(msg::kLabelTotal), u"TOTAL:    ");
}

TEST(ResultStrings, FormatTheirPlaceholders) {
  const TBrontavelResultStrings& s = ResultStrings();
  // Placeholders are filled by their number, not by their place in the text: the archive is passed
  // first but appears last.
  EXPECT_EQ(Format(s.CannotExtractFile, {u"/a.zip", u"b.txt"}), u"无法提取文件\"b.txt\"从存档\"/a.zip");
  EXPECT_EQ(Format(s.InvalidTargetFilePlaceholders, {u"/x"}).substr(0, 3), u"/x建");
  // The separator belongs to the whole process. It is saved and put back, and the EXPECT between
  // does not leave the test on failure, so later tests see the old value.
  const char16_t thousands = ThousandSeparator();
  SetThousandSeparator(u',');
  EXPECT_EQ(Format(s.AllReplacedFirstShown, {1234567.0, 100000.0}),
            u"所有 1,234,567 搜索匹配项已经被都取代，但结果显示只有第一次的 100,000 替换。");
  SetThousandSeparator(thousands);
}

}  // namespace
}  // namespace vtq::test
