/*
 * Exercises the folding points without an editor: paragraph ranges go in, are clipped so that they
 * nest, follow edits and come out as strings or copies. The points hang in two chains at once, by
 * header and by descending end, which ByStart and ByEnd print. Table tests pin single rules with
 * results worked out by hand; the random test mixes the operations and checks the invariants after
 * each step.
 */
#include "editor/hexide/folding_points.h"
#include "editor/hexide/folding_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vtq {
namespace {

TTextFoldingParas Paras(std::initializer_list<std::pair<int32_t, int32_t>> ranges, uint8_t folded = 0) {
  TTextFoldingParas result;
  for (auto [a, b] : ranges) result.push_back(TTextFoldingPara{a, b, folded});
  return result;
}

// The batches are applied in turn because the outcome depends on which range is there first. (3,8)
// coming into (0,5) is cut to the enclosing end, (3,5); (0,5) coming over (3,8) stops before its
// header, (0,2). (2,10) takes over the header of (2,5) and is then cut to 8, in front of (9,12).
// When (4,9) arrives, the older (0,4) gives way and becomes (0,3), as no range may end on
// another's header.
TEST(FoldingPoints, ApplyFoldingParasNestsAndClips) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> first, second;
    const char* byStart;
    const char* byEnd;
  } cases[] = {
      {{{2, 5}}, {{2, 5}}, "(2,5)", "(2,5)"},
      {{{0, 5}}, {{3, 8}}, "(0,5)(3,5)", "(0,5)(3,5)"},
      {{{3, 8}}, {{0, 5}}, "(0,2)(3,8)", "(3,8)(0,2)"},
      {{{0, 4}}, {{4, 9}}, "(0,3)(4,9)", "(4,9)(0,3)"},
      {{{3, 3}}, {{4, 4}}, "", ""},  // first = last: dropped
      {{{2, 5}, {9, 12}}, {{2, 10}}, "(2,8)(9,12)", "(9,12)(2,8)"},
      // Entries in ascending order meet the points that enclose them.
      {{{0, 10}}, {{5, 6}, {7, 12}}, "(0,10)(5,6)(7,10)", "(0,10)(7,10)(5,6)"},
      // A range may not end inside a later point behind a nested one.
      {{{3, 4}, {5, 9}}, {{2, 6}}, "(2,4)(3,4)(5,9)", "(5,9)(2,4)(3,4)"},
  };
  for (const Case& c : cases) {
    TFoldingPoints f;
    TTextFoldingParas a, b;
    for (auto [x, y] : c.first) a.push_back({x, y, 0});
    for (auto [x, y] : c.second) b.push_back({x, y, 0});
    f.ApplyFoldingParas(a, 0);
    f.ApplyFoldingParas(b, 0);
    EXPECT_EQ(ByStart(f), c.byStart) << c.byStart;
    EXPECT_EQ(ByEnd(f), c.byEnd) << c.byStart;
  }
}

TEST(FoldingPoints, TheSameHeaderTakesTheNewEnd) {
  TFoldingPoints f;
  EXPECT_TRUE(f.ApplyFoldingParas(Paras({{2, 5}, {6, 9}}), 0));
  // The result tells whether anything changed; a range that is already there gives false.
  EXPECT_FALSE(f.ApplyFoldingParas(Paras({{2, 5}}), 0));
  EXPECT_EQ(ByEnd(f), "(6,9)(2,5)");
  EXPECT_TRUE(f.ApplyFoldingParas(Paras({{0, 3}}), 10));  // relative to paragraph 10
  EXPECT_EQ(ByStart(f), "(2,5)(6,9)(10,13)");
  f.FoldingByStart->Folded = true;
  // (9,12) would end inside (10,13): clipped to nothing, and (6,9), which
  // ends on its header, keeps its end.
  EXPECT_FALSE(f.ApplyFoldingParas(Paras({{2, 5}}, 1), 7));
  EXPECT_EQ(ByStart(f), "(2,5)(6,9)(10,13)");
  // Applying never unfolds, and a folded entry folds.
  EXPECT_FALSE(f.ApplyFoldingParas(Paras({{2, 5}}), 0));
  EXPECT_TRUE(f.FoldingByStart->Folded);
  f.ApplyFoldingParas(Paras({{6, 9}}, 1), 0);
  EXPECT_FALSE(f.FoldingByStart->NextByStart->Folded);  // a duplicate: not even its fold applies
}

// Range i is (i, 200 - i), so each lies inside the one before, at level i. The 65th, (64,136),
// would need level 64 and is left out.
TEST(FoldingPoints, SixtyFiveNestedRangesKeepTheOuter64) {
  TFoldingPoints f;
  TTextFoldingParas paras;
  for (int32_t i = 0; i < 65; ++i) paras.push_back({i, 200 - i, 0});
  f.ApplyFoldingParas(paras, 0);
  int32_t n = 0;
  for (const TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart, ++n) {
    EXPECT_EQ(p->Level, n);
    EXPECT_EQ(p->FirstPara, n);
  }
  EXPECT_EQ(n, 64);
}

TEST(FoldingPoints, RemoveFoldingPointsKeepsTheOtherKind) {
  TFoldingPoints f;
  f.ApplyFoldingParas(Paras({{0, 10}, {1, 4}, {5, 8}, {6, 7}}), 0);
  f.FoldingByStart->NextByStart->Folded = true;  // (1,4)
  // With false the unfolded points go, with true the folded ones.
  f.RemoveFoldingPoints(false);
  EXPECT_EQ(ByStart(f), "(1,4)");
  EXPECT_EQ(ByEnd(f), "(1,4)");
  // (1,4) was at level 1 inside (0,10); with that point gone its level must drop.
  EXPECT_EQ(f.FoldingByStart->Level, 0);
  f.RemoveFoldingPoints(true);
  EXPECT_TRUE(f.Empty());
  EXPECT_EQ(f.FoldingByEnd, nullptr);
}

// A range goes with its header or its last paragraph and otherwise shrinks or moves. Deleting 6
// and 7 turns (4,8) into (4,6), removes (5,6), which ended at 6, and moves (10,12) up by 2.
// Replacing paragraph 7 drops (4,8), while deleting it leaves (4,7).
TEST(FoldingPoints, PointsFollowTheParagraphs) {
  struct Case {
    const char* name;
    int op;  // 0 insert, 1 delete, 2 replace
    int32_t first, count, newCount;
    const char* byStart;
  } cases[] = {
      // The range (4,8) with (5,6) inside, and (10,12).
      {"insert before the header", 0, 4, 2, 0, "(6,10)(7,8)(12,14)"},
      {"insert inside", 0, 5, 2, 0, "(4,10)(7,8)(12,14)"},
      {"insert at the last paragraph", 0, 8, 2, 0, "(4,10)(5,6)(12,14)"},
      {"insert behind", 0, 9, 2, 0, "(4,8)(5,6)(12,14)"},
      {"delete the header", 1, 4, 1, 0, "(4,5)(9,11)"},
      {"delete inside", 1, 6, 2, 0, "(4,6)(8,10)"},
      {"delete wholly inside", 1, 7, 1, 0, "(4,7)(5,6)(9,11)"},
      {"delete the last paragraph", 1, 8, 1, 0, "(5,6)(9,11)"},
      {"delete before", 1, 0, 2, 0, "(2,6)(3,4)(8,10)"},
      {"replace inside drops the enclosing range", 2, 7, 1, 3, "(5,6)(12,14)"},
  };
  for (const Case& c : cases) {
    TFoldingPoints f;
    f.ApplyFoldingParas(Paras({{4, 8}, {5, 6}, {10, 12}}), 0);
    if (c.op == 0) f.InsertFoldingParas(c.first, c.count);
    if (c.op == 1) f.DeleteFoldingParas(c.first, c.count);
    if (c.op == 2) f.ReplaceFoldingParas(c.first, c.count, c.newCount);
    EXPECT_EQ(ByStart(f), c.byStart) << c.name;
  }
  TFoldingPoints f;
  f.ApplyFoldingParas(Paras({{4, 8}, {5, 6}}), 0);
  // The result is the removed header in the old numbering. Paragraphs 3 and 4 go, so (5,6) moves
  // up to (3,4).
  EXPECT_EQ(f.DeleteFoldingParas(3, 2), 4);  // the first point removed
  EXPECT_EQ(ByStart(f), "(3,4)");
  EXPECT_EQ(f.FoldingByStart->Level, 0);  // its enclosing point went
  // -1 means that no point was removed, although the remaining one has moved.
  EXPECT_EQ(f.DeleteFoldingParas(0, 1), -1);
}

TEST(FoldingPoints, CharacterRangesBecomeParagraphRanges) {
  // Paragraphs start at 0, 10, 20, 30, 40; the count has reached 40 of 60.
  TKVEditorLineBreakArray breaks;
  for (int32_t o = 0; o <= 40; o += 10) breaks.push_back({o, o ? lbLF : lbImplicit});
  TTextFoldingChars pending;
  // Starts at the largest int32_t, so a pending stop can only lower it.
  int32_t minStop = 2147483647;
  // Stops are exclusive: paragraph 2 starts at 20, so (10,20) ends in paragraph 1 and has nothing
  // to fold, while a stop of 21 reaches paragraph 2.
  const TTextFoldingChars ranges = {
      {5, 25, 0},   // paragraphs 0 .. 2
      {8, 29, 1},   // the same header: left out
      {10, 20, 0},  // 1 .. 1: left out
      {12, 21, 1},  // 1 .. 2, folded
      {30, 40, 0},  // 3 .. 3: left out
      {31, 55, 0},  // beyond the count: pending
      {33, 45, 0},  // pending
      {9, 9, 0},    // empty: left out
      {50, 61, 0},  // beyond the text: left out
  };
  TTextFoldingParas paras = FoldingCharsToParas(breaks, int32_t(breaks.size()), 60, ranges, pending, minStop);
  std::string s;
  for (const TTextFoldingPara& p : paras)
    s += "(" + std::to_string(p.FirstPara) + "," + std::to_string(p.LastPara) + "," + std::to_string(p.Folded) + ")";
  EXPECT_EQ(s, "(0,2,0)(1,2,1)");
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(minStop, 45);
}

TEST(FoldingPoints, CopyFoldingParasTakesWhatLiesInside) {
  TFoldingPoints f;
  f.ApplyFoldingParas(Paras({{0, 10}, {2, 4}, {5, 9}, {6, 8}}), 0);
  // The copies are numbered from paragraph 2: (2,4) becomes (0,2) and (6,8) becomes (4,6). (5,9)
  // reaches past 8 and is left out.
  TTextFoldingParas copy = f.CopyFoldingParas(2, 8);
  std::string s;
  for (const TTextFoldingPara& p : copy) s += "(" + std::to_string(p.FirstPara) + "," + std::to_string(p.LastPara) + ")";
  EXPECT_EQ(s, "(0,2)(4,6)");
  // One paragraph cannot hold a range, whose last paragraph must lie behind its first.
  EXPECT_TRUE(f.CopyFoldingParas(5, 5).empty());
}

TEST(FoldingPoints, RandomOperationsKeepTheInvariants) {
  // A fixed seed makes a failure come back at the same round and step.
  std::mt19937 rng(4747);
  for (int round = 0; round < 500; ++round) {
    TFoldingPoints f;
    for (int step = 0; step < 40; ++step) {
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      // Folded points by address and header: a point freed during a step
      // may leave its address to a new one, never with the same header.
      std::vector<std::pair<const TFoldingPoint*, int32_t>> folded;
      for (const TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart)
        if (p->Folded) folded.emplace_back(p, p->FirstPara);
      const int op = int(rng() % 13);
      if (op < 6) {
        TTextFoldingParas paras;
        const int n = 1 + int(rng() % 6);
        int32_t at = int32_t(rng() % 30);
        for (int i = 0; i < n; ++i) {
          // About one header in three is random and the others climb by 0 to 3, so a batch mixes
          // ascending, repeated and stray headers. A length of 0 tests the dropping of empty
          // ranges.
          const int32_t first = (rng() % 3 == 0) ? int32_t(rng() % 60) : (at += int32_t(rng() % 4));
          paras.push_back({first, first + int32_t(rng() % 20), uint8_t(rng() % 4 == 0)});
        }
        f.ApplyFoldingParas(paras, int32_t(rng() % 3));
        // Applying never unfolds: every folded point that is still there.
        for (const TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart) {
          const bool wasFolded =
              std::find(folded.begin(), folded.end(), std::make_pair(p, p->FirstPara)) != folded.end();
          ASSERT_TRUE(!wasFolded || p->Folded) << where;
        }
      } else if (op < 8) {
        int32_t k = int32_t(rng() % 8);
        // k keeps falling after the hit, so at most one point is toggled, and none if the chain is
        // too short.
        for (TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart)
          if (k-- == 0) p->Folded = !p->Folded;
      } else if (op == 8) {
        f.RemoveFoldingPoints(false);
        for (const TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart) ASSERT_TRUE(p->Folded) << where;
        // Something must remain exactly when a point was folded before the call.
        ASSERT_EQ(ByStart(f).size() > 0, !folded.empty()) << where;
      } else if (op == 9) {
        f.RemoveFoldingPoints(true);
      } else if (op == 10) {
        f.InsertFoldingParas(int32_t(rng() % 60), 1 + int32_t(rng() % 4));
      } else if (op == 11) {
        f.DeleteFoldingParas(int32_t(rng() % 60), 1 + int32_t(rng() % 4));
      } else {
        // Either count may be 0, which covers replacing nothing and replacing by nothing.
        f.ReplaceFoldingParas(int32_t(rng() % 60), int32_t(rng() % 4), int32_t(rng() % 4));
      }
      CheckInvariants(f, where);
      // A failed ASSERT leaves only CheckInvariants itself, so the test has to stop on its own.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vtq
