#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "editor/text/char_cells.h"
#include "editor/text/line_index.h"

namespace vtq {
namespace {

// Every operation of the index, at random places, against a plain array that
// applies each one entry by entry: runs of moves from one place (the step
// stays), jumps forwards and backwards (the step moves or the tail takes the
// move at once), entries moved, copied, inserted and resized around the step.
TEST(LineIndexTest, EveryOperationReadsAsOnAPlainArray) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    TKVEditorLineBreakArray model;
    for (int32_t k = 0; k < 300; ++k) model.push_back({k * 10, static_cast<TKVEditorLineBreakStyle>(k % 4)});
    TLineIndex index(model);
    auto pick = [&](size_t Limit) { return Limit ? static_cast<size_t>(rng() % Limit) : size_t{0}; };
    size_t place = 150;  // where the runs of edits happen
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
      const size_t n = model.size();
      const int32_t delta = static_cast<int32_t>(rng() % 21) - 10;
      switch (rng() % 12) {
        case 0:
        case 1:
        case 2: {  // a run of moves from the same place, sometimes after a jump
          if (rng() % 4 == 0) place = pick(n + 1);
          index.ShiftFrom(place, delta);
          for (size_t k = place; k < n; ++k) model[k].offset += delta;
          break;
        }
        case 3: {
          const size_t a = pick(n + 1), b = a + pick(n - a + 1);
          index.AddToOffsets(a, b, delta);
          for (size_t k = a; k < b; ++k) model[k].offset += delta;
          break;
        }
        case 4: {  // a tail moved up or down by a few entries
          const size_t from = pick(n + 1), to = from + pick(n - from + 1);
          const size_t room = n - (to - from);
          const size_t dest = pick(room + 1);
          index.MoveEntries(from, to, dest);
          std::memmove(static_cast<void*>(model.data() + dest), model.data() + from,
                       (to - from) * sizeof(TKVEditorLineBreak));
          break;
        }
        case 5: {
          const size_t at = pick(n), count = std::min(n - at, pick(5));
          TKVEditorLineBreakArray fresh;
          for (size_t k = 0; k < count; ++k)
            fresh.push_back({static_cast<int32_t>(rng() % 5000), static_cast<TKVEditorLineBreakStyle>(rng() % 4)});
          index.CopyIn(at, fresh.data(), fresh.size());
          std::copy(fresh.begin(), fresh.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        }
        case 6: {
          const size_t at = pick(n + 1), count = pick(4);
          TKVEditorLineBreakArray fresh(count, TKVEditorLineBreak{static_cast<int32_t>(rng() % 5000), lbLF});
          index.Insert(at, fresh.data(), fresh.size());
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
          break;
        }
        case 7: {
          const size_t size = std::max<size_t>(pick(400), 1);
          index.resize(size);
          model.resize(size);
          break;
        }
        case 8: {
          if (n == 0) break;
          const size_t at = pick(n);
          const TKVEditorLineBreak e{static_cast<int32_t>(rng() % 5000), lbCR};
          if (rng() % 2) {
            index.Set(at, e);
            model[at] = e;
          } else {
            index.SetOffset(at, e.offset);
            index.SetStyle(at, e.style);
            model[at] = e;
          }
          break;
        }
        case 9: {  // out to a plain array and back, and copied
          TKVEditorLineBreakArray plain;
          index.swap(plain);
          ASSERT_EQ(plain, model);
          index.swap(plain);
          // A copy of a prefix into an index with a pending move of its own.
          TLineIndex copy(TKVEditorLineBreakArray(500, TKVEditorLineBreak{7, lbCR}));
          copy.ShiftFrom(pick(500), delta);
          const size_t count = pick(n + 1);
          copy.AssignFrom(index, count);
          ASSERT_EQ(copy.Slice(0, count),
                    TKVEditorLineBreakArray(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(count)));
          ASSERT_EQ(copy.size(), count);
          break;
        }
        default: {  // the lookups, on a sorted copy
          TKVEditorLineBreakArray sorted = model;
          std::sort(sorted.begin(), sorted.end(),
                    [](const TKVEditorLineBreak& a, const TKVEditorLineBreak& b) { return a.offset < b.offset; });
          TLineIndex s(sorted);
          s.ShiftFrom(pick(sorted.size() + 1), 0);
          const int32_t probe = static_cast<int32_t>(rng() % 6000) - 500;
          const int32_t last = static_cast<int32_t>(pick(sorted.size() + 2)) - 1;
          EXPECT_EQ(s.LastAtOrBefore(last, probe), LastAtOrBefore(sorted, last, probe)) << probe;
          const size_t from = pick(sorted.size() + 1), to = from + pick(sorted.size() - from + 1);
          const auto it = std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(from),
                                           sorted.begin() + static_cast<std::ptrdiff_t>(to), probe,
                                           [](int32_t o, const TKVEditorLineBreak& e) { return o < e.offset; });
          EXPECT_EQ(s.UpperBound(from, to, probe), static_cast<size_t>(it - sorted.begin())) << probe;
          break;
        }
      }
      ASSERT_EQ(index.size(), model.size());
      ASSERT_EQ(TKVEditorLineBreakArray(index.begin(), index.end()), model);
      if (model.size() >= 2) {
        const size_t a = pick(model.size()), b = a + pick(model.size() - a + 1);
        ASSERT_EQ(index.Slice(a, b), TKVEditorLineBreakArray(model.begin() + static_cast<std::ptrdiff_t>(a),
                                                             model.begin() + static_cast<std::ptrdiff_t>(b)));
      }
    }
  }
}

// Typing in one place keeps one pending move there however long the tail:
// the entries after it are not touched one by one.
TEST(LineIndexTest, MovesFromOnePlaceStayPending) {
  TKVEditorLineBreakArray plain;
  for (int32_t k = 0; k < 100000; ++k) plain.push_back({k * 80, lbLF});
  TLineIndex index(plain);
  for (int i = 0; i < 1000; ++i) index.ShiftFrom(5000, 1);
  EXPECT_EQ(index.StepFrom(), 5000u);
  EXPECT_EQ(index.StepDelta(), 1000);
  EXPECT_EQ(index[4999].offset, 4999 * 80);
  EXPECT_EQ(index[5000].offset, 5000 * 80 + 1000);
  EXPECT_EQ(index[99999].offset, 99999 * 80 + 1000);
  // A move a few entries on carries the pending one along.
  index.ShiftFrom(5010, -3);
  EXPECT_EQ(index.StepFrom(), 5010u);
  EXPECT_EQ(index.StepDelta(), 997);
  EXPECT_EQ(index[5009].offset, 5009 * 80 + 1000);
  EXPECT_EQ(index[5010].offset, 5010 * 80 + 997);
}


// The editor's own sequences: it keeps a count of the entries in use in a
// larger array and after each edit moves the tail from the edit on, fills in
// the new entries and moves the offsets after them; a counting thread
// appends behind the count, the array grows, the last entry is set, and
// lookups and moves from elsewhere come in between. Each step is checked
// against a plain array doing the same, the room behind the count included.
TEST(LineIndexTest, EditSequencesReadAsOnAPlainArray) {
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    std::mt19937 rng(seed);
    TKVEditorLineBreakArray model;
    for (int32_t k = 0; k < 300; ++k) model.push_back({k * 10, static_cast<TKVEditorLineBreakStyle>(k % 4)});
    TLineIndex index(model);
    size_t count = 250;
    auto pick = [&](size_t Limit) { return Limit ? static_cast<size_t>(rng() % Limit) : size_t{0}; };
    size_t place = 120;
    for (int step = 0; step < 2500; ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
      switch (rng() % 16) {
        default: {  // an edit: oldN entries after i0 become newN
          if (rng() % 8 == 0) place = pick(count);
          else if (rng() % 2) place = std::min(place + pick(3), count - 1);
          const size_t i0 = std::min(place, count - 1);
          const size_t oldN = std::min(pick(4), count - 1 - i0), newN = pick(5);
          const size_t newCount = count + newN - oldN;
          if (newCount > model.size()) {
            const size_t capacity = model.size() + 64 + pick(64);
            index.resize(capacity);
            model.resize(capacity);
          }
          const size_t tailFrom = i0 + 1 + oldN, tailTo = i0 + 1 + newN;
          index.MoveEntries(tailFrom, count, tailTo);
          if (tailFrom < count)
            std::memmove(static_cast<void*>(model.data() + tailTo), model.data() + tailFrom,
                         (count - tailFrom) * sizeof(TKVEditorLineBreak));
          TKVEditorLineBreakArray fresh;
          for (size_t k = 0; k < newN; ++k)
            fresh.push_back({static_cast<int32_t>(rng() % 9000), static_cast<TKVEditorLineBreakStyle>(rng() % 4)});
          index.CopyIn(i0 + 1, fresh.data(), fresh.size());
          std::copy(fresh.begin(), fresh.end(), model.begin() + static_cast<std::ptrdiff_t>(i0 + 1));
          const int32_t delta = static_cast<int32_t>(rng() % 41) - 20;
          index.ShiftFrom(tailTo, delta);
          for (size_t k = tailTo; k < model.size(); ++k) model[k].offset += delta;
          count = newCount;
          break;
        }
        case 0: {  // the counting thread's entries behind the count
          const size_t n = std::min(pick(40), model.size() - count);
          TKVEditorLineBreakArray handed;
          for (size_t k = 0; k < n; ++k) handed.push_back({static_cast<int32_t>(rng() % 9000), lbCRLF});
          index.CopyIn(count, handed.data(), handed.size());
          std::copy(handed.begin(), handed.end(), model.begin() + static_cast<std::ptrdiff_t>(count));
          count += rng() % 4 ? n : 0;  // sometimes taken in later
          break;
        }
        case 1: {  // the closing entry, and one behind the count
          const TKVEditorLineBreak e{static_cast<int32_t>(rng() % 9000), lbImplicit};
          const size_t at = rng() % 2 ? count - 1 : std::min(count + pick(8), model.size() - 1);
          index.Set(at, e);
          model[at] = e;
          break;
        }
        case 2: {  // the array grows or shrinks (never below the count)
          const size_t size = count + 1 + pick(120);
          index.resize(size);
          model.resize(size);
          break;
        }
        case 3: {  // offsets of a range, and a tail moved with another end
          const size_t a = pick(count), b = a + pick(count - a + 1);
          const int32_t delta = static_cast<int32_t>(rng() % 21) - 10;
          index.AddToOffsets(a, b, delta);
          for (size_t k = a; k < b; ++k) model[k].offset += delta;
          if (rng() % 3 == 0) {
            const size_t to = count - pick(3), from = pick(to), dest = from + pick(model.size() - to + 1);
            index.MoveEntries(from, to, dest);
            std::memmove(static_cast<void*>(model.data() + dest), model.data() + from,
                         (to - from) * sizeof(TKVEditorLineBreak));
          }
          break;
        }
        case 4: {  // copies of it
          TLineIndex copy = index;
          ASSERT_EQ(copy, index);
          TLineIndex moved(std::move(copy));
          ASSERT_EQ(TKVEditorLineBreakArray(moved.begin(), moved.end()), model);
          copy.resize(5);  // the moved-from index is empty and usable
          ASSERT_EQ(copy.size(), 5u);
          const size_t n = pick(model.size() + 1);
          copy.AssignFrom(index, n);
          ASSERT_EQ(copy.Slice(0, n),
                    TKVEditorLineBreakArray(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(n)));
          break;
        }
      }
      ASSERT_EQ(index.size(), model.size());
      size_t differs = 0;
      while (differs < model.size() && index[differs] == model[differs]) ++differs;
      ASSERT_EQ(differs, model.size()) << "count " << count;
      if (step % 16 == 0) {
        const size_t a = pick(model.size()), b = a + pick(model.size() - a + 1);
        ASSERT_EQ(index.Slice(a, b), TKVEditorLineBreakArray(model.begin() + static_cast<std::ptrdiff_t>(a),
                                                             model.begin() + static_cast<std::ptrdiff_t>(b)));
      }
    }
    TKVEditorLineBreakArray out;
    index.swap(out);
    EXPECT_EQ(out, model);
  }
}

// Edits in one place of a long index leave the tail where it is stored: the
// gap follows the edits, and a jump moves only the entries between the two
// places.
TEST(LineIndexTest, EditsInOnePlaceKeepTheTailWhereItIs) {
  constexpr size_t kCount = 100000;
  TKVEditorLineBreakArray plain;
  for (int32_t k = 0; k < static_cast<int32_t>(kCount) + 256; ++k) plain.push_back({k * 80, lbLF});
  TLineIndex index(plain);
  size_t count = kCount;
  auto edit = [&](size_t I0, size_t OldN, size_t NewN) {
    index.MoveEntries(I0 + 1 + OldN, count, I0 + 1 + NewN);
    const TKVEditorLineBreak fresh[4] = {{1, lbCR}, {2, lbCR}, {3, lbCR}, {4, lbCR}};
    index.CopyIn(I0 + 1, fresh, NewN);
    count = count + NewN - OldN;
  };
  edit(5000, 0, 2);  // Enter twice
  EXPECT_EQ(index.GapAt(), 5003u);
  EXPECT_EQ(index.GapLength(), 254u);
  edit(5002, 0, 1);
  edit(5003, 1, 0);
  EXPECT_EQ(index.GapAt(), 5004u);
  EXPECT_EQ(index.GapLength(), 254u);
  EXPECT_EQ(index[5003], (TKVEditorLineBreak{1, lbCR}));
  EXPECT_EQ(index[5004], (TKVEditorLineBreak{5002 * 80, lbLF}));
  EXPECT_EQ(index[count - 1], (TKVEditorLineBreak{(kCount - 1) * 80, lbLF}));
  edit(4000, 2, 0);  // elsewhere
  EXPECT_EQ(index.GapAt(), 4001u);
  EXPECT_EQ(index[4001], (TKVEditorLineBreak{4003 * 80, lbLF}));
  EXPECT_EQ(index[count - 1], (TKVEditorLineBreak{(kCount - 1) * 80, lbLF}));
}

}  // namespace
}  // namespace vtq
