// The Library panel's size rules: the splitter limits and the heights of the
// item's parts after a resize, for the four cases of visible parts.
#include <gtest/gtest.h>

#include "app/library_size_rules.h"

namespace vtq {
namespace {

TEST(LibrarySizeRules, EachSplitterKeepsRoomForTheOtherParts) {
  struct TCase {
    TLibrarySplitter Splitter;
    bool Grid, Test;
    int32_t Reserve;
  };
  const TCase cases[] = {
      {lsDescription, false, false, 1}, {lsDescription, true, false, 2}, {lsDescription, false, true, 2},
      {lsDescription, true, true, 3},   {lsParam, true, false, 2},       {lsParam, true, true, 3},
      {lsTest, false, true, 2},         {lsTest, true, true, 3},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LibrarySplitterReserve(c.Splitter, c.Grid, c.Test), c.Reserve) << c.Splitter << c.Grid << c.Test;
  // Without test data and parameters the description takes 50 up to the
  // client height less 50.
  EXPECT_EQ(LibrarySplitterClamp(lsDescription, 10, 400, false, false), 50);
  EXPECT_EQ(LibrarySplitterClamp(lsDescription, 50, 400, false, false), 50);
  EXPECT_EQ(LibrarySplitterClamp(lsDescription, 350, 400, false, false), 350);
  EXPECT_EQ(LibrarySplitterClamp(lsDescription, 351, 400, false, false), 350);
  // With both other parts the test box leaves three minimum sizes.
  EXPECT_EQ(LibrarySplitterClamp(lsTest, 300, 400, true, true), 250);
  // A panel too small for the rule keeps the minimum.
  EXPECT_EQ(LibrarySplitterClamp(lsParam, 80, 90, true, true), 50);
}

TEST(LibrarySizeRules, HeightsFollowTheFirstCaseThatApplies) {
  struct TCase {
    const char* Name;
    int32_t A;
    bool Grid, Test;
    int32_t Regex;
    TLibraryItemHeights Now, Want;
    bool Changed;
  };
  const TCase cases[] = {
      // Grid and test box.
      {"both small", 180, true, true, 10, {60, 60, 60}, {45, 45, 45}, true},
      {"both D short", 400, true, true, 100, {20, 100, 100}, {50, 175, 175}, true},
      {"both G short", 400, true, true, 100, {100, 20, 100}, {175, 50, 175}, true},
      {"both T short", 400, true, true, 100, {100, 100, 20}, {175, 175, 50}, true},
      {"both R short", 400, true, true, 20, {100, 100, 100}, {116, 116, 116}, true},
      {"both fine", 400, true, true, 100, {100, 100, 100}, {100, 100, 100}, false},
      // Grid only.
      {"grid small", 150, true, false, 10, {60, 60, 0}, {50, 50, 0}, true},
      {"grid D short", 400, true, false, 100, {20, 100, 0}, {50, 350, 0}, true},
      {"grid G short", 400, true, false, 100, {100, 20, 0}, {350, 50, 0}, true},
      {"grid R short", 400, true, false, 20, {100, 100, 0}, {175, 175, 0}, true},
      {"grid fine", 400, true, false, 100, {100, 100, 0}, {100, 100, 0}, false},
      // Test box only.
      {"test small", 150, false, true, 10, {60, 0, 60}, {50, 0, 50}, true},
      {"test T short", 400, false, true, 100, {100, 0, 20}, {350, 0, 50}, true},
      {"test R short", 400, false, true, 20, {100, 0, 100}, {175, 0, 175}, true},
      // Neither.
      {"none small", 90, false, false, 10, {60, 0, 0}, {45, 0, 0}, true},
      {"none D short", 400, false, false, 100, {20, 0, 0}, {50, 0, 0}, true},
      {"none R short", 400, false, false, 20, {100, 0, 0}, {350, 0, 0}, true},
      {"none fine", 400, false, false, 100, {100, 0, 0}, {100, 0, 0}, false},
  };
  for (const TCase& c : cases) {
    TLibraryItemHeights h = c.Now;
    EXPECT_EQ(LibraryItemHeights(c.A, c.Grid, c.Test, c.Regex, h), c.Changed) << c.Name;
    EXPECT_EQ(h.Description, c.Want.Description) << c.Name;
    EXPECT_EQ(h.Grid, c.Want.Grid) << c.Name;
    EXPECT_EQ(h.Test, c.Want.Test) << c.Name;
  }
}

TEST(LibrarySizeRules, ANarrowDescriptionWidensTheItemAtTheListsCost) {
  EXPECT_EQ(LibraryListWidth(200, 600, 4), -1);
  EXPECT_EQ(LibraryListWidth(100, 600, 4), 436);
  EXPECT_EQ(LibraryListWidth(100, 300, 4), 160);
}

}  // namespace
}  // namespace vtq
