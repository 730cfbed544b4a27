// Finding the result entry of a test-subject offset: a listing's lines, with
// group runs inside the entries and plain runs between them.
#include <gtest/gtest.h>

#include "panels/test_result_syntax.h"

namespace vtq {
namespace {

struct TRun {
  int32_t Color, Offset, SubjectStart, SubjectStop;
};

std::unique_ptr<TSyntaxDataTestResult> Runs(std::initializer_list<TRun> List) {
  auto D = std::make_unique<TSyntaxDataTestResult>();
  for (const TRun& R : List) D->AddSyntaxRange(R.Color, R.Offset, R.SubjectStart, R.SubjectStop);
  return D;
}

// A listing in columns of "ab1 cd22 ef333" with (\w+?)(\d+): each line holds
// the match (colour 1 or 2) and its groups (3 or 4), which stand for parts
// of the same subject range, group 2 listed before group 1 would be.
TEST(TestResultFind, AnOffsetFindsTheLineOfItsMatchAndNothingElse) {
  // Result text (bytes): "ab1\tab\t1\r\ncd22\tcd\t22\r\nef333\tef\t333", UTF-16.
  const auto D = Runs({{1, 0, 0, 6},      // "ab1"
                       {0, 6, -1, -1},    // tab
                       {3, 8, 4, 6},      // "1" (group 2 first)
                       {0, 10, -1, -1},   //
                       {3, 12, 0, 4},     // "ab"
                       {0, 16, -1, -1},   // line break
                       {2, 20, 8, 16},    // "cd22"
                       {0, 28, -1, -1},   //
                       {4, 30, 8, 12},    // "cd"
                       {0, 34, -1, -1},   //
                       {1, 60, 18, 28},   // "ef333" (last run: up to the end)
                       });
  const int32_t End = 70;
  const struct {
    int32_t Offset;
    bool Found;
    int32_t Start, Stop;
  } Cases[] = {
      {0, true, 0, 6},     {5, true, 0, 6},       // inside the first match
      {6, false, 0, 0},    {7, false, 0, 0},      // between the matches
      {8, true, 20, 28},   {15, true, 20, 28},    // the second, past its groups
      {16, false, 0, 0},   {18, true, 60, 70},    // the last runs to the text's end
      {27, true, 60, 70},  {28, false, 0, 0},     // a match's end is not inside it
      {-1, false, 0, 0},   {1000, false, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Offset);
    int32_t S = -7, E = -7;
    ASSERT_EQ(D->FindSubjectOffset(C.Offset, End, S, E), C.Found);
    if (C.Found) {
      EXPECT_EQ(S, C.Start);
      EXPECT_EQ(E, C.Stop);
    }
  }
  // Only a result that mirrors the subject answers FindResultRange.
  int32_t S = 0, E = 0;
  EXPECT_FALSE(D->FindResultRange(2, End, S, E));
  D->MapsSubject = true;
  EXPECT_TRUE(D->FindResultRange(2, End, S, E));
}

TEST(TestResultFind, ResultsWithoutEntries) {
  int32_t S = 0, E = 0;
  EXPECT_FALSE(Runs({})->FindSubjectOffset(0, 0, S, E));
  // A message: one run in colour 5 that stands for nothing.
  EXPECT_FALSE(Runs({{5, 0, -1, -1}})->FindSubjectOffset(0, 10, S, E));
  // Groups alone (a listing whose matches were empty) are no entries.
  EXPECT_FALSE(Runs({{0, 0, -1, -1}, {3, 2, 0, 4}, {0, 6, -1, -1}})->FindSubjectOffset(1, 10, S, E));
}

// Many entries: every offset of every match finds its own line.
TEST(TestResultFind, HalvingFindsEveryEntryOfALongListing) {
  auto D = std::make_unique<TSyntaxDataTestResult>();
  for (int32_t i = 0; i < 1000; ++i) {
    D->AddSyntaxRange(1 + i % 2, i * 20, i * 10, i * 10 + 6);
    D->AddSyntaxRange(3, i * 20 + 8, i * 10 + 2, i * 10 + 4);
    D->AddSyntaxRange(0, i * 20 + 12, -1, -1);
  }
  for (int32_t Offset = 0; Offset < 10000; ++Offset) {
    int32_t S = 0, E = 0;
    const bool Inside = Offset % 10 < 6;
    ASSERT_EQ(D->FindSubjectOffset(Offset, 20000, S, E), Inside) << Offset;
    if (Inside) {
      ASSERT_EQ(S, Offset / 10 * 20) << Offset;
      ASSERT_EQ(E, Offset / 10 * 20 + 8) << Offset;
    }
  }
}

}  // namespace
}  // namespace vtq
