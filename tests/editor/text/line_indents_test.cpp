#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "editor/text/line_indents.h"

namespace vtq {
namespace {

// The editor's own sequences over the indents beside a view's lines: a count
// of the values in use in a larger array; after each edit the tail moves from
// the edit on (lines added or removed) and the new lines' indents go in; a
// layout thread hands values over behind the count; the array grows and
// shrinks; values are set, filled and moved with another end; copies are
// made. Each step is checked against a plain array doing the same, the room
// behind the count included.
TEST(LineIndentsTest, EditSequencesReadAsOnAPlainArray) {
  for (uint32_t seed : {21u, 22u, 23u, 24u}) {
    std::mt19937 rng(seed);
    std::vector<int32_t> model;
    for (int32_t k = 0; k < 300; ++k) model.push_back(k % 7 ? k : -k);
    TLineIndents indents(model);
    size_t count = 250;
    auto pick = [&](size_t Limit) { return Limit ? static_cast<size_t>(rng() % Limit) : size_t{0}; };
    auto fresh = [&](size_t N) {
      std::vector<int32_t> v;
      for (size_t k = 0; k < N; ++k) v.push_back(static_cast<int32_t>(rng() % 100000) - 50000);
      return v;
    };
    size_t place = 120;
    for (int step = 0; step < 2500; ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
      switch (rng() % 14) {
        default: {  // an edit: oldN lines after i0 become newN
          if (rng() % 8 == 0) place = pick(count);
          else if (rng() % 2) place = std::min(place + pick(3), count - 1);
          const size_t i0 = std::min(place, count - 1);
          const size_t oldN = std::min(pick(4), count - 1 - i0), newN = pick(5);
          const size_t newCount = count + newN - oldN;
          if (newCount > model.size()) {
            const size_t capacity = model.size() + 64 + pick(64);
            indents.resize(capacity);
            model.resize(capacity);
          }
          const size_t tailFrom = i0 + 1 + oldN, tailTo = i0 + 1 + newN;
          indents.MoveEntries(tailFrom, count, tailTo);
          if (tailFrom < count)
            std::memmove(model.data() + tailTo, model.data() + tailFrom, (count - tailFrom) * sizeof(int32_t));
          const std::vector<int32_t> added = fresh(newN);
          if (rng() % 4) {
            indents.CopyIn(i0 + 1, added.data(), added.size());
            std::copy(added.begin(), added.end(), model.begin() + static_cast<std::ptrdiff_t>(i0 + 1));
          } else {
            indents.Fill(i0 + 1, newN, 0);
            std::fill_n(model.begin() + static_cast<std::ptrdiff_t>(i0 + 1), newN, 0);
          }
          count = newCount;
          break;
        }
        case 0: {  // the layout thread's values behind the count
          const std::vector<int32_t> handed = fresh(std::min(pick(40), model.size() - count));
          indents.CopyIn(count, handed.data(), handed.size());
          std::copy(handed.begin(), handed.end(), model.begin() + static_cast<std::ptrdiff_t>(count));
          count += rng() % 4 ? handed.size() : 0;
          break;
        }
        case 1: {  // the closing line, and one behind the count
          const int32_t v = static_cast<int32_t>(rng() % 500);
          const size_t at = rng() % 2 ? count - 1 : std::min(count + pick(8), model.size() - 1);
          indents.Set(at, v);
          model[at] = v;
          break;
        }
        case 2: {  // the array grows or shrinks (never below the count)
          const size_t size = count + 1 + pick(120);
          indents.resize(size);
          model.resize(size);
          break;
        }
        case 3: {  // a tail moved with another end
          const size_t to = count - pick(3), from = pick(to), dest = from + pick(model.size() - to + 1);
          indents.MoveEntries(from, to, dest);
          std::memmove(model.data() + dest, model.data() + from, (to - from) * sizeof(int32_t));
          break;
        }
        case 4: {  // copies of it
          TLineIndents copy = indents;
          ASSERT_EQ(copy, indents);
          TLineIndents moved(std::move(copy));
          ASSERT_EQ(moved.Slice(0, moved.size()), model);
          copy.resize(5);  // the moved-from array is empty and usable
          ASSERT_EQ(copy.Slice(0, 5), std::vector<int32_t>(5, 0));
          break;
        }
      }
      ASSERT_EQ(indents.size(), model.size());
      size_t differs = 0;
      while (differs < model.size() && indents[differs] == model[differs]) ++differs;
      ASSERT_EQ(differs, model.size()) << "count " << count;
    }
  }
}

// Lines added and removed in one place of a long view leave the tail of the
// indents where it is stored: the gap follows the edits, and an edit
// elsewhere moves only the values between the two places.
TEST(LineIndentsTest, EditsInOnePlaceKeepTheTailWhereItIs) {
  constexpr size_t kCount = 100000;
  std::vector<int32_t> plain;
  for (int32_t k = 0; k < static_cast<int32_t>(kCount) + 256; ++k) plain.push_back(k % 9);
  TLineIndents indents(plain);
  size_t count = kCount;
  auto edit = [&](size_t I0, size_t OldN, size_t NewN) {
    indents.MoveEntries(I0 + 1 + OldN, count, I0 + 1 + NewN);
    const int32_t added[4] = {-1, -2, -3, -4};
    indents.CopyIn(I0 + 1, added, NewN);
    count = count + NewN - OldN;
  };
  edit(5000, 0, 2);
  EXPECT_EQ(indents.GapAt(), 5003u);
  EXPECT_EQ(indents.GapLength(), 254u);
  edit(5002, 0, 1);
  edit(5003, 1, 0);
  EXPECT_EQ(indents.GapAt(), 5004u);
  EXPECT_EQ(indents.GapLength(), 254u);
  EXPECT_EQ(indents[5003], -1);
  EXPECT_EQ(indents[5004], 5002 % 9);
  EXPECT_EQ(indents[count - 1], static_cast<int32_t>((kCount - 1) % 9));
  edit(4000, 2, 0);
  EXPECT_EQ(indents.GapAt(), 4001u);
  EXPECT_EQ(indents[4001], 4003 % 9);
  EXPECT_EQ(indents[count - 1], static_cast<int32_t>((kCount - 1) % 9));
}

}  // namespace
}  // namespace vtq
