// Target-file results: the order of replacements and collected items,
// appending one target to another, sources, correcting target ranges per
// scope, and the duplicate sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/offsets/offset_corrector.h"
#include "filesearch/model/results_target.h"
#include "platform/user_collation.h"

namespace vtq {
namespace {

using TRanges = std::vector<std::pair<int32_t, int32_t>>;

// Works for replacements and collected items alike, since both are lists of pointers to records
// with TargetStart and TargetEnd. The order is that of the list.
template <class L>
TRanges TargetRanges(const L& List) {
  TRanges out;
  for (const auto* x : List) out.push_back({x->TargetStart, x->TargetEnd});
  return out;
}

TEST(ResultsTarget, ReplacementsAndCollectedStayOrderedByTargetRange) {
  TResultsFileSource source;
  TResultsFileTarget target;
  for (auto [s, e] : TRanges{{20, 25}, {5, 9}, {20, 22}}) {
    TResultsMatch* m = source.AddMatch(s, e, 0, u"x", {}, 0, 0);
    // One call sets the target range and the replacement text, turns on its display and puts the
    // match into the target's list at its ordered place.
    m->AddToTarget(&target, s, e, u"y", true);
    EXPECT_EQ(m->ReplacementText, u"y");
    EXPECT_TRUE(m->ShowReplacement);
  }
  EXPECT_EQ(TargetRanges(target.Replacements), (TRanges{{5, 9}, {20, 22}, {20, 25}}));
  // The target holds plain pointers, so the items are allocated one by one; stored by value, they
  // would move whenever this vector grows.
  std::vector<std::unique_ptr<TResultsUniqueMatch>> items;
  for (auto [s, e] : TRanges{{7, 8}, {3, 4}, {7, 7}, {3, 4}}) {
    items.push_back(std::make_unique<TResultsUniqueMatch>());
    items.back()->TargetStart = s;
    items.back()->TargetEnd = e;
    target.AddCollected(items.back().get());
  }
  EXPECT_EQ(TargetRanges(target.Collected), (TRanges{{3, 4}, {3, 4}, {7, 7}, {7, 8}}));
  EXPECT_EQ(target.Collected[0], items[1].get());  // an equal one goes after
  // Three replacements and four collected items.
  EXPECT_EQ(target.GetResultCount(), 7);
  EXPECT_TRUE(target.HasResults());
  EXPECT_EQ(target.GetMemoryUsage(),
            8 * int64_t(target.Replacements.capacity() + target.Collected.capacity() + 8));
  std::vector<TResultsMatch*> gone{target.Replacements[1]};
  target.RemoveReplacements(gone);
  EXPECT_EQ(TargetRanges(target.Replacements), (TRanges{{5, 9}, {20, 25}}));
}

TEST(ResultsTarget, AppendFromMovesItemsAndSources) {
  TResultsFileSource s1, s2;
  TResultsFileTarget combined, part;
  combined.Source = &s1;
  part.Source = &s2;
  TResultsUniqueMatch item;
  item.TargetStart = 3;
  item.TargetEnd = 7;
  part.AddCollected(&item);
  // The number is added to both ends of each moved range: 3 and 7 become 103 and 107. The last
  // argument chooses the list that moves, true for the collected items and false for the
  // replacements.
  combined.AppendFrom(part, 100, true);
  EXPECT_EQ(TargetRanges(combined.Collected), (TRanges{{103, 107}}));
  EXPECT_EQ(part.GetCollectedCount(), 0);
  EXPECT_EQ(part.Source, nullptr);
  EXPECT_EQ(combined.Source, nullptr);
  // Two single sources do not fit into one pointer, so both go into a list, the receiver's own
  // first, and the single pointers of both targets are cleared.
  ASSERT_TRUE(combined.Sources);
  EXPECT_EQ(combined.Sources->GetCount(), 2);
  EXPECT_EQ(combined.Sources->GetFiles(0), &s1);
  EXPECT_EQ(combined.Sources->GetFiles(1), &s2);

  // With replacements, the replacements move and the collected items stay.
  TResultsFileTarget other;
  TResultsMatch m;
  m.TargetStart = 1;
  m.TargetEnd = 2;
  other.AddReplacement(&m);
  TResultsUniqueMatch kept;
  other.AddCollected(&kept);
  combined.AppendFrom(other, 10, false);
  EXPECT_EQ(TargetRanges(combined.Replacements), (TRanges{{11, 12}}));
  EXPECT_EQ(other.GetCollectedCount(), 1);
  // The other target had no source, so the list does not grow.
  EXPECT_EQ(combined.Sources->GetCount(), 2);
}

TEST(ResultsTarget, AddSourceFileTurnsTheSingleSourceIntoAList) {
  TResultsFileSource a, b;
  struct TCase {
    TResultsFileSource* Added;
    // Adding the source that is already there still makes the list, but with one entry instead of
    // two.
    int32_t Count;
  } cases[] = {{&b, 2}, {&a, 1}};
  for (const TCase& c : cases) {
    TResultsFileTarget t;
    t.Source = &a;
    t.AddSourceFile(c.Added);
    ASSERT_TRUE(t.Sources);
    EXPECT_EQ(t.Sources->GetCount(), c.Count);
    EXPECT_EQ(t.Source, nullptr);
    // The sources are local variables of this test; a list that owned them would delete objects
    // that were never allocated on the heap.
    EXPECT_FALSE(t.Sources->OwnsItems());
  }
}

TEST(ResultsTarget, ClearPositionsZeroesEveryTargetRange) {
  TResultsFileSource s;
  s.SetContextScope(0, 0);
  s.InsertContext(0, 1, u"", {}, 0, 5)->SetTargetRange(4, 9);
  TResultsFileTarget t;
  // The context is tied to the target only through its source, while the match below is also in
  // the target's own list.
  t.Source = &s;
  TResultsMatch* m = s.AddMatch(0, 1, 0, u"", {}, 0, 0);
  m->AddToTarget(&t, 4, 5, true);
  t.ClearPositions();
  EXPECT_EQ(s.GetContext(0)->TargetStart + s.GetContext(0)->TargetEnd, 0);
  EXPECT_EQ(m->TargetStart + m->TargetEnd, 0);
  EXPECT_FALSE(m->ShowReplacement);
  t.ClearLists();
  EXPECT_FALSE(t.HasResults());
}

// A corrector whose newest segment holds one change; earlier segments none.
TOffsetCorrector OneChange(int32_t Position, int32_t Delta) {
  TOffsetCorrector c;
  c.StartSegment();
  c.AddChange(Position, Delta);
  return c;
}

TEST(ResultsTarget, CorrectReplacementsMapsOnlyEarlierScopes) {
  TResultsFileSource s;
  TResultsFileTarget t;
  struct TItem {
    int32_t Pass, Section, Start, End, ExpectedStart, ExpectedEnd;
  } items[] = {
      {0, 0, 10, 12, 15, 17},  // earlier pass
      {1, 0, 20, 22, 25, 27},  // same pass, earlier section
      {1, 1, 30, 32, 30, 32},  // the current scope: not mapped
      {2, 0, 40, 42, 45, 47},  // a later pass, but an earlier section
      {2, 1, 50, 52, 50, 52},  // neither
      {0, 2, 1, 3, 1, 3},      // before the change
  };
  std::vector<TResultsMatch*> ms;
  for (const TItem& i : items) {
    TResultsMatch* m = s.AddMatch(i.Start, i.End, 0, u"", {}, i.Section, i.Pass);
    m->AddToTarget(&t, i.Start, i.End, false);
    ms.push_back(m);
  }
  TOffsetCorrector c = OneChange(5, 5);
  // A match is mapped when its pass or its section is earlier than the current one; either is
  // enough, as pass 2 with section 0 shows. The change adds 5 to positions after 5, so 10 to 12
  // becomes 15 to 17.
  t.CorrectReplacements(c, 1, 1);
  for (size_t k = 0; k < ms.size(); ++k) {
    EXPECT_EQ(ms[k]->TargetStart, items[k].ExpectedStart) << k;
    EXPECT_EQ(ms[k]->TargetEnd, items[k].ExpectedEnd) << k;
  }
  EXPECT_EQ(TargetRanges(t.Replacements), (TRanges{{1, 3}, {15, 17}, {25, 27}, {30, 32}, {45, 47}, {50, 52}}));
  // No change beyond the mark: nothing moves.
  TOffsetCorrector none;
  none.StartSegment();
  // With 9 and 9 every item belongs to an earlier scope, so only the empty segment keeps the
  // ranges where they are.
  t.CorrectReplacements(none, 9, 9);
  EXPECT_EQ(ms[0]->TargetStart, 15);
}

TEST(ResultsTarget, CorrectContextsMapsEarlierPassesAndSectionsUpToTheCurrent) {
  TResultsFileSource s;
  struct TItem {
    int32_t Pass, Section;
    bool Mapped;
  } items[] = {
      {0, 0, true}, {0, 3, true}, {0, 4, false},  // earlier pass: sections 0 .. 3
      {1, 0, true}, {1, 2, true}, {1, 3, false},  // the current pass: sections 0 .. 2
      {2, 0, false},
  };
  std::vector<TResultsContext*> cs;
  for (const TItem& i : items) {
    s.SetContextScope(i.Section, i.Pass);
    TResultsContext* c = s.InsertContext(s.GetContextCount(), 1, u"", {}, 10, 20);
    c->SetTargetRange(10, 20);
    cs.push_back(c);
  }
  TResultsFileTarget t;
  TOffsetCorrector c = OneChange(5, 5);
  // The arguments after the corrector are the last section mapped in the current pass, the current
  // pass, and the last section mapped in earlier passes: sections 0 to 2 of pass 1 and 0 to 3 of
  // pass 0.
  t.CorrectContexts(c, 2, 1, 3);
  EXPECT_EQ(cs[0]->TargetStart, 10);  // without a source nothing moves
  t.Source = &s;
  t.CorrectContexts(c, 2, 1, 3);
  for (size_t k = 0; k < cs.size(); ++k) {
    EXPECT_EQ(cs[k]->TargetStart, items[k].Mapped ? 15 : 10) << k;
    EXPECT_EQ(cs[k]->TargetEnd, items[k].Mapped ? 25 : 20) << k;
  }
}

TEST(ResultsTarget, CorrectOffsetsMovesReplacementsAndCollectedItems) {
  TResultsFileTarget t;
  TResultsMatch a, b;
  a.TargetStart = 10; a.TargetEnd = 30;
  b.TargetStart = 20; b.TargetEnd = 25;
  t.AddReplacement(&a);
  t.AddReplacement(&b);
  TResultsUniqueMatch u;
  u.TargetStart = 40; u.TargetEnd = 44;
  t.AddCollected(&u);
  TOffsetCorrector c;
  c.StartSegment();
  c.AddChange(22, 5);
  c.StartSegment();
  // Each end is mapped by itself: 30 and 25 lie after the change at 22 and gain 5, while the
  // starts 10 and 20 stay. The collected item lies wholly behind it and moves as one.
  t.CorrectOffsets(c);
  EXPECT_EQ(TargetRanges(t.Replacements), (TRanges{{10, 35}, {20, 30}}));
  EXPECT_EQ(TargetRanges(t.Collected), (TRanges{{45, 49}}));
  TOffsetCorrector none;
  // A corrector without any segment is accepted and changes nothing.
  t.CorrectOffsets(none);
  EXPECT_EQ(TargetRanges(t.Collected), (TRanges{{45, 49}}));
}

TEST(ResultsTarget, DuplicateSetsAnswerSeenTexts) {
  // These tests have no fixture, so the collation is set here and put back at the end.
  ASSERT_TRUE(SetUserCollation("C.UTF-8"));
  struct TCase {
    bool CaseSensitive;
    std::vector<std::u16string> Texts;
    std::vector<bool> Duplicate;
  } cases[] = {
      {true, {u"x", u"x", u"X", u"y"}, {false, true, false, false}},
      {false, {u"x", u"x", u"X", u"É", u"é"}, {false, true, true, false, true}},
  };
  for (const TCase& c : cases) {
    TDuplicateTextList list;
    list.CaseSensitive = c.CaseSensitive;
    // IsDuplicate also remembers a new text, so asking changes the answer: the first x gives
    // false, the second true. Each text must be asked once and in this order.
    for (size_t i = 0; i < c.Texts.size(); ++i) EXPECT_EQ(list.IsDuplicate(c.Texts[i]), c.Duplicate[i]) << i;
  }
  TDuplicateBytesList bytes;
  bytes.CaseSensitive = false;
  EXPECT_FALSE(bytes.IsDuplicate("ab"));
  EXPECT_TRUE(bytes.IsDuplicate("AB"));
  EXPECT_FALSE(bytes.IsDuplicate("\xE9"));
  EXPECT_FALSE(bytes.IsDuplicate("\xC9"));
  // Only new entries are stored: "ab", E9 and C9. "AB" was answered by "ab", and the two high
  // bytes do not fold together.
  EXPECT_EQ(bytes.GetCount(), 3);
  SetUserCollation("");
}

}  // namespace
}  // namespace vtq
