// The results of one searched file: match order, unique matches and their
// counted order and pruning, contexts, columns, memory estimate, and moving
// positions through the changes of replacements.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/offsets/offset_corrector.h"
#include "filesearch/model/results_file.h"
#include "filesearch/model/results_target.h"
#include "pattern/block_pool.h"
#include "platform/user_collation.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using TRanges = std::vector<std::pair<int32_t, int32_t>>;

// Reads the list in its stored order without sorting, so comparing the result with an expected
// list checks the order as well as the ranges.
TRanges MatchRanges(const TResultsFileSource& F) {
  TRanges out;
  for (const auto& m : F.Matches) out.push_back({m->StartPos, m->EndPos});
  return out;
}

// Writes each unique match as its text directly followed by its count, separated by spaces, so two
// "a" and one "b" give "a2 b1". No unique matches give an empty result. The flag picks both the
// count and the getter, which must come from the same list.
std::string UniqueList(TResultsFileSource& F, bool Counted) {
  std::string out;
  const int32_t n = Counted ? F.GetUniqueCountedCount() : F.GetUniqueAlphaCount();
  for (int32_t i = 0; i < n; ++i) {
    TResultsUniqueFileMatch* u = Counted ? F.GetUniqueMatchesCounted(i) : F.GetUniqueMatchesAlpha(i);
    if (!out.empty()) out += ' ';
    out += Utf16ToUtf8(u->Text) + std::to_string(u->Count);
  }
  return out;
}

class ResultsFileTest : public ::testing::Test {
 protected:
  // The expected orders below, such as "B1 a1 b2", hold only under this collation. When setting it
  // fails, the fatal assertion keeps the test body from running, while TearDown still runs.
  void SetUp() override { ASSERT_TRUE(SetUserCollation("C.UTF-8")); }
  void TearDown() override { SetUserCollation(""); }
};

TEST_F(ResultsFileTest, MatchesStayOrderedByStartThenEnd) {
  struct TCase {
    const char* Name;
    TRanges Added;
    TRanges Expected;
  } cases[] = {
      {"three out of order", {{10, 15}, {10, 12}, {5, 8}}, {{5, 8}, {10, 12}, {10, 15}}},
      {"an equal one goes after", {{10, 15}, {10, 12}, {5, 8}, {10, 12}}, {{5, 8}, {10, 12}, {10, 12}, {10, 15}}},
      {"ascending appends", {{1, 2}, {3, 4}, {3, 3}, {7, 9}}, {{1, 2}, {3, 3}, {3, 4}, {7, 9}}},
      {"before the first", {{50, 60}, {40, 45}, {0, 100}}, {{0, 100}, {40, 45}, {50, 60}}},
  };
  for (const TCase& c : cases) {
    TResultsFileSource f;
    std::vector<TResultsMatch*> added;
    // The returned pointers are kept because list positions shift as later matches go in before
    // earlier ones, while a record keeps its address.
    for (auto [s, e] : c.Added) added.push_back(f.AddMatch(s, e, 0, u"x", {}, 0, 0));
    EXPECT_EQ(MatchRanges(f), c.Expected) << c.Name;
    EXPECT_EQ(f.MatchCount, int64_t(c.Added.size())) << c.Name;
    EXPECT_TRUE(f.HasData && f.UniqueStale) << c.Name;
    // Picks the case with (10,12) added twice, as added[1] and added[3]. Their ranges are equal,
    // so only the pointers can show which of the two comes first.
    if (c.Added.size() == 4 && c.Added[3] == std::pair{10, 12}) {
      EXPECT_EQ(f.GetMatches(1), added[1]);  // the first (10,12) stays first
      EXPECT_EQ(f.GetMatches(2), added[3]);
    }
  }
}

TEST_F(ResultsFileTest, UniqueMatchesCountOccurrencesByCaseRule) {
  struct TCase {
    bool CaseSensitive;
    // Without case sensitivity the spelling that came first is the one kept: b, a, b, B gives
    // "b3", and É followed by é gives "É2". Text folds beyond ASCII, unlike the bytes in the next
    // test.
    std::vector<std::u16string> Texts;
    const char* Alpha;
    int32_t Unique;
  } cases[] = {
      {true, {u"b", u"a", u"b"}, "a1 b2", 2},
      {true, {u"b", u"a", u"b", u"B"}, "B1 a1 b2", 3},
      {false, {u"b", u"a", u"b", u"B"}, "a1 b3", 2},
      {false, {u"É", u"é", u"e"}, "e1 É2", 2},
      {true, {}, "", 0},
  };
  for (const TCase& c : cases) {
    TResultsFileSource f;
    for (const auto& t : c.Texts) f.AddUniqueMatch(t, c.CaseSensitive);
    EXPECT_EQ(UniqueList(f, false), c.Alpha);
    EXPECT_EQ(f.UniqueCount, c.Unique);
    // Each added text counts here, repeats included: b, a, b gives a match count of 3 beside a
    // unique count of 2.
    EXPECT_EQ(f.MatchCount, int64_t(c.Texts.size()));
    EXPECT_TRUE(f.Matches.empty());  // counted only, never stored
  }
}

TEST_F(ResultsFileTest, UniqueBytesFoldOnlyAsciiLetters) {
  TResultsFileSource f;
  f.BinaryData = true;
  // The three spellings of "ab" fall together with count 3, under the first spelling. The bytes C9
  // and E9 differ by 0x20, just as an ASCII letter pair does, yet stay two items of their own.
  for (const char* b : {"ab", "AB", "\xE9", "\xC9", "Ab"}) f.AddUniqueMatchBytes(b, false);
  ASSERT_EQ(f.GetUniqueAlphaCount(), 3);
  EXPECT_EQ(f.GetUniqueMatchesAlpha(0)->Bytes, "ab");
  EXPECT_EQ(f.GetUniqueMatchesAlpha(0)->Count, 3);
  // Bytes sort as unsigned values: 0x61 of "ab", then C9, then E9. Compared as signed chars, the
  // two high bytes would be negative and come before "ab".
  EXPECT_EQ(f.GetUniqueMatchesAlpha(1)->Bytes, "\xC9");
  EXPECT_EQ(f.GetUniqueMatchesAlpha(2)->Bytes, "\xE9");
}

TEST_F(ResultsFileTest, BuildGroupsMatchRecordsAndCountsInOrder) {
  TResultsFileSource f;
  int32_t pos = 0;
  for (const char16_t* t : {u"a", u"b", u"c", u"a", u"c", u"d", u"d", u"d"}) {
    f.AddMatch(pos, pos + 1, 0, t, {}, 0, 0);
    pos += 2;
  }
  // The second argument chooses what is grouped: false takes the found text, true the replacement
  // text, as the next test shows.
  f.BuildUniqueMatches(true, false);
  EXPECT_EQ(UniqueList(f, false), "a2 b1 c2 d3");
  // Ascending by count, equal counts in descending text order.
  EXPECT_EQ(UniqueList(f, true), "b1 c2 a2 d3");
  EXPECT_EQ(f.UniqueCount, 4);
  // A build links each match record to its unique match, and records with equal text share one
  // object. Matches 0 and 3 are both "a", so their links must be the same pointer.
  for (const auto& m : f.Matches) ASSERT_NE(m->UniqueMatch, nullptr);
  EXPECT_EQ(f.GetMatches(0)->UniqueMatch, f.GetMatches(3)->UniqueMatch);
  EXPECT_TRUE(f.GetUniqueMatchesAlpha(0)->HasMatches);
  // Only the newcomers are grouped on the next build.
  f.AddMatch(pos, pos + 1, 0, u"b", {}, 0, 0);
  f.BuildUniqueMatches(true, false);
  EXPECT_EQ(UniqueList(f, false), "a2 b2 c2 d3");
  // The new "b" raises its count from 1 to 2, so a, b and c now tie at 2 and stand in descending
  // text order before d3. The count list therefore has to be sorted again, although no new text
  // appeared.
  EXPECT_EQ(UniqueList(f, true), "c2 b2 a2 d3");
}

TEST_F(ResultsFileTest, BuildGroupsByReplacementWhenAsked) {
  TResultsFileSource f;
  f.AddMatch(0, 1, 0, u"x", {}, 0, 0)->SetReplacementText(u"R");
  f.AddMatch(2, 3, 0, u"y", {}, 0, 0)->SetReplacementText(u"R");
  // The found texts x and y differ, but both are replaced by R, so they become one item that
  // carries the replacement as its text and a count of 2.
  f.BuildUniqueMatches(true, true);
  EXPECT_EQ(UniqueList(f, false), "R2");
}

TEST_F(ResultsFileTest, PruneBelowDropsRareUniqueMatches) {
  TResultsFileSource f;
  for (const char16_t* t : {u"a", u"a", u"b", u"c", u"c"}) f.AddUniqueMatch(t, true);
  f.BuildUniqueMatches(true, false);
  EXPECT_EQ(UniqueList(f, true), "b1 c2 a2");
  // Only "b", with count 1, lies below the limit; a count equal to the limit stays. The match
  // count falls from 5 to 4, and what was lost moves to the two dropped counters.
  f.PruneUniqueBelow(2);
  EXPECT_EQ(UniqueList(f, true), "c2 a2");
  EXPECT_EQ(UniqueList(f, false), "a2 c2");
  EXPECT_EQ(f.MatchCount, 4);
  EXPECT_EQ(f.DroppedMatchCount, 1);
  EXPECT_EQ(f.DroppedUniqueCount, 1);
  EXPECT_EQ(f.UniqueCount, 2);
  // A dropped text counts anew when it comes again.
  f.AddUniqueMatch(u"b", true);
  EXPECT_EQ(UniqueList(f, false), "a2 b1 c2");
  f.PruneUniqueBelow(1);  // nothing below 1
  EXPECT_EQ(f.DroppedUniqueCount, 1);
}

TEST_F(ResultsFileTest, PruneForgetsGroupedMatchRecords) {
  TResultsFileSource f;
  f.AddMatch(0, 1, 0, u"a", {}, 0, 0);
  f.AddMatch(2, 3, 0, u"b", {}, 0, 0);
  f.AddMatch(4, 5, 0, u"b", {}, 0, 0);
  f.BuildUniqueMatches(true, false);
  f.PruneUniqueBelow(2);
  // The record of "a" stays in the match list, since index 0 still finds it; only its link is
  // cleared. A link left in place would point to a unique match that the source has dropped.
  EXPECT_EQ(f.GetMatches(0)->UniqueMatch, nullptr);
  EXPECT_NE(f.GetMatches(1)->UniqueMatch, nullptr);
}

TEST_F(ResultsFileTest, FindContextAndInsertKeepScopes) {
  TResultsFileSource f;
  // Starts as a made-up non-null address, so that the null check below proves that FindContext
  // writes its output on a miss too. The test does not read through it.
  TResultsContext* existing = reinterpret_cast<TResultsContext*>(1);
  EXPECT_EQ(f.FindContext(7, existing), 0);
  EXPECT_EQ(existing, nullptr);
  // Nothing has been inserted yet: the lookup alone marks the source as having data.
  EXPECT_TRUE(f.HasData);

  // The scope has to be set before contexts go in, because InsertContext takes no section or pass
  // and gives the record those of the current scope.
  f.SetContextScope(0, 0);
  f.InsertContext(0, 1, u"line1", {}, 0, 6);
  f.InsertContext(1, 3, u"line3", {}, 12, 18);
  struct TCase {
    int32_t Position;
    int32_t Index;
    int32_t ExistingLine;  // 0: none
  } cases[] = {{0, 1, 1}, {3, 1, 0}, {12, 2, 3}, {6, 1, 0}, {18, 2, 0}, {30, 2, 0}};
  for (const TCase& c : cases) {
    EXPECT_EQ(f.FindContext(c.Position, existing), c.Index) << c.Position;
    EXPECT_EQ(existing ? int32_t(existing->LineNumber) : 0, c.ExistingLine) << c.Position;
  }
  // Another scope does not find the first scope's contexts.
  f.SetContextScope(1, 0);
  // The index follows both contexts of the first scope, although one of them starts at 12 as well.
  // After the insertion at 2, the same lookup finds the new context and answers 3.
  EXPECT_EQ(f.FindContext(12, existing), 2);
  EXPECT_EQ(existing, nullptr);
  TResultsContext* other = f.InsertContext(2, 1, u"again", {}, 12, 18);
  EXPECT_EQ(other->Section, 1);
  EXPECT_EQ(f.IndexOfContext(other), 2);
  EXPECT_EQ(f.IndexOfContext(f.GetContext(1)), 1);
  EXPECT_EQ(f.FindContext(12, existing), 3);
  EXPECT_EQ(existing, other);
}

TEST_F(ResultsFileTest, ColumnsCountTabsAndSkipMarks) {
  struct TCase {
    // ContextStart counts from 1 and Column from 0. In "a\tbX" the X is unit 4: a reaches column
    // 1, the tab goes on to 4 and b makes it 5, the width of what stands before X.
    std::u16string Context;
    int32_t ContextStart;
    int32_t TabSize;
    int32_t Column;
  } cases[] = {
      {u"a\tbX", 4, 4, 5},        // a, tab to 4, b
      {u"\tX", 2, 8, 8},
      {u"a\u0301bX", 4, 4, 2},    // a combining mark adds nothing
      {u"ab\ncdX", 6, 4, 2},      // a line break stops the count
      {u"abX", 1, 4, 0},
      {u"abc", 99, 4, 3},         // never beyond the text
  };
  for (const TCase& c : cases) {
    TResultsFileSource f;
    f.SetContextScope(0, 0);
    TResultsContext* ctx = f.InsertContext(0, 1, c.Context, {}, 0, int32_t(c.Context.size()));
    // The match starts at ContextStart - 1 because file positions count from 0. It is one unit
    // long, and SetContext derives ContextEnd from that length, hence ContextStart + 1 in the
    // check below.
    TResultsMatch* m = f.AddMatch(c.ContextStart - 1, c.ContextStart, 0, u"X", {}, 0, 0);
    m->SetContext(ctx, c.ContextStart);
    m->ComputeColumn(c.TabSize);
    EXPECT_EQ(m->Column, c.Column) << Utf16ToUtf8(c.Context);
    EXPECT_EQ(m->ContextEnd, c.ContextStart + 1);
  }
  TResultsFileSource bytes;
  bytes.BinaryData = true;
  bytes.SetContextScope(0, 0);
  TResultsContext* ctx = bytes.InsertContext(0, 1, u"abcdef", "abcdef", 0, 6);
  TResultsMatch* m = bytes.AddMatch(3, 4, 0, {}, "d", 0, 0);
  m->SetContext(ctx, 4);
  // Binary data gets no column: the result is 0 although three units precede the match. MaxColumn
  // still moves from its initial -1 to 0, so the source counts as computed.
  bytes.ComputeColumns(4);
  EXPECT_EQ(m->Column, 0);
  EXPECT_EQ(bytes.MaxColumn, 0);
}

// A search makes its records in blocks of the pool that the records of an
// earlier file left dirty: every field still starts at its initial value.
TEST_F(ResultsFileTest, RecordsStartAtTheirInitialValuesInReusedBlocks) {
  // The former setting is kept and put back at the end, since the switch outlives this test.
  const bool was = SetBlockPoolEnabled(true);
  // The first round may get fresh blocks. The later rounds can get those that the round before
  // filled with odd values, and only then do the checks on initial values mean something.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto f = std::make_unique<TResultsFileSource>();
    EXPECT_EQ(f->FileNode, nullptr);
    EXPECT_EQ(f->Target, nullptr);
    EXPECT_FALSE(f->BinaryData || f->Skipped || f->Matched || f->HasData || f->SkippedBinary);
    EXPECT_FALSE(f->UniqueStale || f->CountedStale);
    EXPECT_EQ(f->MatchCount, 0);
    EXPECT_EQ(f->UniqueCount + f->DroppedMatchCount + f->DroppedUniqueCount, 0);
    EXPECT_EQ(f->MaxColumn, -1);
    EXPECT_EQ(f->ScopeSection, -1);
    EXPECT_EQ(f->ScopePass, -1);
    EXPECT_EQ(f->ContextHint, -1);
    EXPECT_EQ(f->ErrorType, bqeNone);
    // A scope other than the initial -1 leaves ScopeSection and ScopePass dirty as well, beside
    // the fields that are set by hand further down.
    f->SetContextScope(3, 2);
    TResultsContext* c = f->InsertContext(0, 7, u"line", {}, 0, 4);
    TResultsMatch* m = f->AddMatch(1, 3, 5, u"in", {}, 3, 2);
    EXPECT_EQ(c->TargetStart, 0);
    EXPECT_EQ(c->TargetEnd, 0);
    EXPECT_TRUE(c->Bytes.empty());
    EXPECT_EQ(m->Target, nullptr);
    EXPECT_EQ(m->TargetStart, 0);
    EXPECT_EQ(m->TargetEnd, 0);
    EXPECT_TRUE(m->Bytes.empty() && m->ReplacementText.empty() && m->ReplacementBytes.empty());
    EXPECT_EQ(m->UniqueMatch, nullptr);
    EXPECT_EQ(m->LineNumber, 0u);
    EXPECT_EQ(m->ContextStart, 0);
    EXPECT_EQ(m->ContextEnd, 0);
    EXPECT_EQ(m->FirstContext, nullptr);
    EXPECT_EQ(m->LastContext, nullptr);
    EXPECT_EQ(m->NextContext, nullptr);
    EXPECT_EQ(m->AfterContext, nullptr);
    EXPECT_EQ(m->Column, 0);
    EXPECT_FALSE(m->ShowReplacement);
    // Every field dirty before the blocks go back to the pool.
    c->SetTargetRange(-5, -6);
    // Forty characters are too long for the usual space inside a string object, so the strings
    // hold heap memory when the records are destroyed.
    c->Bytes.assign(40, 'c');
    m->TargetStart = m->TargetEnd = m->ContextStart = m->ContextEnd = m->Column = -7;
    m->LineNumber = 99;
    m->ShowReplacement = true;
    m->FirstContext = m->LastContext = m->NextContext = m->AfterContext = c;
    m->SetReplacementText(std::u16string(40, u'r'));
    m->SetReplacementBytes(std::string(40, 'r'));
    m->Bytes.assign(40, 'b');
    f->Skipped = f->Matched = f->HasData = f->SkippedBinary = f->BinaryData = true;
    f->UniqueStale = f->CountedStale = true;
    f->UniqueCount = f->DroppedMatchCount = f->DroppedUniqueCount = f->MaxColumn = 11;
    f->ContextHint = 12;
    f->ErrorType = bqeFileOpen;
    // Destroys the source inside the round, so that its blocks are back in the pool before the
    // next round makes its records. The pointers c and m must not be used after this.
    f.reset();
  }
  SetBlockPoolEnabled(was);
}

TEST_F(ResultsFileTest, MemoryUsageFollowsTheEstimate) {
  TResultsFileSource f;
  f.SetContextScope(0, 0);
  f.InsertContext(0, 1, u"hello", "xy", 0, 5);
  TResultsMatch* m = f.AddMatch(0, 2, 0, u"he", "z", 0, 0);
  m->SetReplacementText(u"HEY");
  m->SetReplacementBytes("qq");
  f.AddMatch(3, 4, 0, u"l", {}, 0, 0);
  f.BuildUniqueMatches(true, false);
  // The estimate counts 8 bytes for each slot a list has reserved, not for each item, so the
  // capacities are read from the lists instead of being assumed.
  const int64_t lists = 8 * int64_t(f.Contexts.capacity() + f.Matches.capacity() + 32);
  const int64_t perContext = 2 + 2 * 5 + 128;
  // The first match has 1 byte, 2 text units, 3 replacement units and 2 replacement bytes, with 2
  // bytes to a unit: 1 + 4 + 6 + 2 + 320 = 333. The second has one unit: 322.
  const int64_t perMatch = (1 + 2 * 2 + 2 * 3 + 2 + 320) + (0 + 2 * 1 + 320);
  const int64_t perUnique = (2 * 2 + 128) + (2 * 1 + 128);
  const int64_t usage = f.GetMemoryUsage();
  // The two unique lists' capacities are at least their two items each.
  EXPECT_GE(usage, lists + 8 * 4 + perContext + perMatch + perUnique);
  // The capacities of the unique lists are not read here, so the test leaves them room for up to
  // 64 slots together.
  EXPECT_LE(usage, lists + 8 * 64 + perContext + perMatch + perUnique);
  // Whatever remains after the known parts must be whole list slots of 8 bytes. A string counted
  // wrongly by a byte or two would show here even though it fits between the two bounds.
  EXPECT_EQ((usage - lists - perContext - perMatch - perUnique) % 8, 0);
}

// What a source would count with text records added, and the capacity its
// lists would reach, against the records added one by one for real: from
// empty lists and from lists holding some, across several growth steps, with
// texts of any length (short ones kept inside the string, longer ones not).
TEST_F(ResultsFileTest, MemoryWithTextRecordsIsThatOfTheRecordsAdded) {
  struct TCase {
    int Held, Contexts, Matches;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 3, 5}, {0, 64, 65}, {1, 0, 7}, {3, 5, 129}, {17, 1000, 4097}, {64, 64, 64}};
  for (const TCase& c : cases) {
    TResultsFileSource f;
    f.SetContextScope(0, 0);
    int32_t at = 0;
    // Adds records at rising positions and reports the text units it made in this call only, as
    // both sums start again at 0. Text lengths follow from the position, at % 23 and at % 11, so
    // they can be worked out beforehand.
    auto add = [&](int Contexts, int Matches, int64_t& ContextUnits, int64_t& MatchUnits) {
      ContextUnits = MatchUnits = 0;
      for (int i = 0; i < std::max(Contexts, Matches); ++i, at += 10) {
        if (i < Contexts) {
          const std::u16string text(size_t(at % 23), u'c');
          ContextUnits += int64_t(text.size());
          f.InsertContext(f.GetContextCount(), uint32_t(i + 1), text, {}, at, at + 10);
        }
        if (i < Matches) {
          const std::u16string text(size_t(at % 11), u'm');
          MatchUnits += int64_t(text.size());
          f.AddMatch(at, at + 1, 0, text, {}, 0, 0);
        }
      }
    };
    int64_t cu = 0, mu = 0;
    add(c.Held, c.Held, cu, mu);
    // The units of the records to come: as add will make them.
    int64_t ctxUnits = 0, matchUnits = 0;
    // Repeats the stepping of add without adding: the same number of rounds, and 10 further in
    // each, even when one kind of record has run out. For 1 held and 7 matches, a runs from 10 to
    // 70 and the match units are 10 + 9 + 8 + 7 + 6 + 5 + 4 = 49.
    for (int i = 0, a = at; i < std::max(c.Contexts, c.Matches); ++i, a += 10) {
      if (i < c.Contexts) ctxUnits += a % 23;
      if (i < c.Matches) matchUnits += a % 11;
    }
    // This and the two capacities must be taken before the second add, because they start from the
    // present sizes and capacities of the lists.
    const int64_t predicted = f.MemoryUsageWithTextRecords(c.Contexts, ctxUnits, c.Matches, matchUnits);
    const size_t contextCapacity =
        TResultsFileSource::CapacityAfterInsertions(f.Contexts.capacity(), f.Contexts.size(), size_t(c.Contexts));
    const size_t matchCapacity =
        TResultsFileSource::CapacityAfterInsertions(f.Matches.capacity(), f.Matches.size(), size_t(c.Matches));
    add(c.Contexts, c.Matches, cu, mu);
    const std::string name = std::to_string(c.Held) + " held, " + std::to_string(c.Contexts) + " contexts, " +
                             std::to_string(c.Matches) + " matches";
    // Checks the test's own forecast first: if the loop above and add drift apart, the prediction
    // was asked for the wrong units and the next check says nothing about the source.
    EXPECT_EQ(cu, ctxUnits) << name;
    EXPECT_EQ(predicted, f.GetMemoryUsage()) << name;
    EXPECT_EQ(contextCapacity, f.Contexts.capacity()) << name;
    EXPECT_EQ(matchCapacity, f.Matches.capacity()) << name;
  }
}

// Offsets after one pass of replacements: each change replaces OldLength
// units at Position with NewLength units, in ascending order.
struct TEdit {
  int32_t Position, OldLength, NewLength;
};

TOffsetCorrector Changes(const std::vector<TEdit>& Edits) {
  TOffsetCorrector c;
  c.StartSegment();
  int32_t shift = 0;
  for (const TEdit& e : Edits) {
    // Edits give positions in the text before all changes, while the corrector gets them in the
    // text as changed so far. After {2, 2, 6} the shift is 4, so a next edit at 10 would be passed
    // as 14. This works only with edits in ascending order.
    c.AddReplacement(e.Position + shift, e.OldLength, e.NewLength);
    shift += e.NewLength - e.OldLength;
  }
  c.StartSegment();
  return c;
}

TEST_F(ResultsFileTest, CorrectOffsetsMovesLaterPositionsAndRestoresOrder) {
  struct TCase {
    const char* Name;
    // In the last case units 4 to 7 vanish: 5, 6 and 7 become 4, and 9 becomes 5. So (5,9) turns
    // into (4,5) and (6,7) into (4,4), which now has to come first. With one unit left instead,
    // positions inside the replaced part move to its end, 5.
    std::vector<TEdit> Edits;
    TRanges Matches;
    TRanges Contexts;  // one scope
    TRanges ExpectedMatches;
    TRanges ExpectedContexts;
  } cases[] = {
      {"lengthened before", {{2, 2, 6}}, {{10, 12}, {20, 25}}, {{8, 14}, {18, 30}},
       {{14, 16}, {24, 29}}, {{12, 18}, {22, 34}}},
      {"no change", {}, {{10, 12}, {20, 25}}, {{8, 14}}, {{10, 12}, {20, 25}}, {{8, 14}}},
      {"end crosses a later start", {{22, 1, 6}}, {{10, 30}, {20, 25}}, {}, {{10, 35}, {20, 30}}, {}},
      {"shortened into one place", {{4, 4, 1}}, {{5, 8}, {6, 7}}, {}, {{5, 5}, {5, 5}}, {}},
      {"removed over both", {{4, 4, 0}}, {{5, 9}, {6, 7}}, {}, {{4, 4}, {4, 5}}, {}},
  };
  for (const TCase& c : cases) {
    TResultsFileSource f;
    f.SetContextScope(0, 0);
    for (auto [s, e] : c.Contexts) f.InsertContext(f.GetContextCount(), 1, u"", {}, s, e);
    for (auto [s, e] : c.Matches) f.AddMatch(s, e, 0, u"", {}, 0, 0);
    TOffsetCorrector corrector = Changes(c.Edits);
    f.CorrectOffsets(corrector);
    EXPECT_EQ(MatchRanges(f), c.ExpectedMatches) << c.Name;
    TRanges contexts;
    for (const auto& x : f.Contexts) contexts.push_back({x->StartPos, x->EndPos});
    EXPECT_EQ(contexts, c.ExpectedContexts) << c.Name;
  }
}

TEST_F(ResultsFileTest, CorrectOffsetsMapsEachScopeAsItsOwnSeries) {
  // Two passes hold contexts at the same places; each is mapped from the
  // start of the changes.
  TResultsFileSource f;
  for (int32_t pass : {0, 1}) {
    f.SetContextScope(0, pass);
    f.InsertContext(f.GetContextCount(), 1, u"", {}, 0, 10);
    f.InsertContext(f.GetContextCount(), 2, u"", {}, 10, 20);
  }
  // Three units inserted at 5 leave 0 alone and move 10 to 13 and 20 to 23. The list runs 0, 10,
  // 10, 20 and then starts at 0 again, so positions ascend only within one pass.
  TOffsetCorrector corrector = Changes({{5, 0, 3}});
  f.CorrectOffsets(corrector);
  TRanges contexts;
  for (const auto& x : f.Contexts) contexts.push_back({x->StartPos, x->EndPos});
  EXPECT_EQ(contexts, (TRanges{{0, 13}, {13, 23}, {0, 13}, {13, 23}}));
}

TEST_F(ResultsFileTest, DropUnusedContextsKeepsWhatMatchesShow) {
  TResultsFileSource f;
  std::vector<TResultsContext*> c;
  for (int32_t section : {0, 1}) {
    f.SetContextScope(section, 0);
    for (int32_t i = 0; i < 6; ++i)
      c.push_back(f.InsertContext(f.GetContextCount(), uint32_t(i + 1), u"", {}, i * 10, i * 10 + 10));
  }
  // Section 0: a match over lines 2-4 with line 1 before it; section 1: a
  // match on line 3 with line 5 after it.
  TResultsMatch* a = f.AddMatch(12, 38, 0, u"", {}, 0, 0);
  a->SetFirstContext(c[1], 3);
  a->SetLastContext(c[3], 9);
  a->SetFollowingContext(c[0]);
  TResultsMatch* b = f.AddMatch(22, 23, 0, u"", {}, 1, 0);
  b->SetContext(c[8], 3);
  b->SetAfterContext(c[10]);
  f.DropUnusedContexts();
  std::vector<uint32_t> kept;
  for (const auto& x : f.Contexts) kept.push_back(uint32_t(x->Section * 100) + x->LineNumber);
  EXPECT_EQ(kept, (std::vector<uint32_t>{1, 2, 3, 4, 103, 104, 105}));
  // After the matches go, every context goes.
  std::vector<TResultsMatch*> all{a, b};
  // Also empties the list it is given, as the check on it shows, and lowers the match count from 2
  // to 0.
  f.RemoveMatches(all);
  EXPECT_EQ(f.MatchCount, 0);
  EXPECT_TRUE(all.empty());
  f.DropUnusedContexts();
  EXPECT_EQ(f.GetContextCount(), 0);
}

TEST_F(ResultsFileTest, ClearEmptiesListsAndClearAllTheCounts) {
  TResultsFileSource f;
  f.AddMatch(0, 1, 0, u"a", {}, 0, 0);
  f.SetContextScope(0, 0);
  f.InsertContext(0, 1, u"a", {}, 0, 1);
  f.BuildUniqueMatches(true, false);
  f.Clear();
  EXPECT_FALSE(f.HasData);
  EXPECT_EQ(f.GetContextCount(), 0);
  EXPECT_EQ(f.GetUniqueAlphaCount(), 0);
  // Clear drops the stored records but keeps the count, so a source can still report how many
  // matches it had. Only ClearAll resets the counts.
  EXPECT_EQ(f.MatchCount, 1);
  f.ClearAll();
  EXPECT_EQ(f.MatchCount, 0);
  EXPECT_EQ(f.UniqueCount, 0);
  // An index outside the list throws, be it 0 in an empty list or a negative one.
  EXPECT_THROW(f.GetMatches(0), EListError);
  EXPECT_THROW(f.GetContext(-1), EListError);
}

TEST_F(ResultsFileTest, QuickRunCountsPastThirtyTwoBits) {
  TResultsFileSource f;
  f.AddCount(int64_t(3) << 31);
  f.AddUniqueMatch(u"x", true);
  EXPECT_EQ(f.MatchCount, (int64_t(3) << 31) + 1);
  // The sum is 6442450945. The 32-bit result count stops at its maximum; plain truncation would
  // give -2147483647.
  EXPECT_EQ(f.GetResultCount(), INT32_MAX);
}

}  // namespace
}  // namespace vtq
