#include "editor/offsets/offset_corrector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vtq {
namespace {

TEST(OffsetCorrector, ReplacementRecordsOnlyTheTail) {
  struct Case {
    int32_t oldLength, newLength;
    int32_t count, position, delta;
  } cases[] = {{3, 3, 0, 0, 0}, {3, 5, 1, 13, 2}, {5, 3, 1, 13, -2}, {0, 4, 1, 10, 4}, {4, 0, 1, 10, -4}};
  for (const Case& c : cases) {
    TOffsetCorrector oc;
    oc.AddReplacement(10, c.oldLength, c.newLength);
    ASSERT_EQ(oc.ChangeCount(), c.count) << c.oldLength << "->" << c.newLength;
    if (c.count == 0) continue;
    EXPECT_EQ(oc.Change(0).Position, c.position);
    EXPECT_EQ(oc.Change(0).Delta, c.delta);
  }
}

TEST(OffsetCorrector, OneChangeForwardAndBackward) {
  struct Case {
    int32_t delta;
    bool forward;
    int32_t from, to;  // inclusive range of offsets
    int32_t expected;  // -1: offset + shift
    int32_t shift;
  } cases[] = {
      {+5, true, 0, 9, -1, 0},     {+5, true, 10, 10, 15, 0},   {+5, true, 12, 12, 17, 0},
      {+5, false, 10, 15, 10, 0},  {+5, false, 16, 16, 11, 0},  {+5, false, 0, 9, -1, 0},
      {-5, true, 10, 15, 10, 0},   {-5, true, 16, 16, 11, 0},   {-5, true, 9, 9, 9, 0},
      {-5, false, 9, 9, 9, 0},     {-5, false, 10, 10, 15, 0},  {-5, false, 11, 20, -1, 5},
  };
  for (const Case& c : cases) {
    TOffsetCorrector oc;
    oc.AddChange(10, c.delta);
    for (int32_t a = c.from; a <= c.to; ++a) {
      const int32_t want = c.expected >= 0 ? c.expected : a + c.shift;
      const int32_t got = c.forward ? oc.BeforeToAfterRange(a, 0, 1) : oc.AfterToBefore(a, 1, 0);
      EXPECT_EQ(got, want) << "delta " << c.delta << (c.forward ? " forward " : " backward ") << a;
    }
  }
}

TEST(OffsetCorrector, TwoSegmentsThroughTheMappers) {
  TOffsetCorrector oc;
  oc.StartSegment();
  oc.AddChange(0, 2);
  oc.StartSegment();
  oc.AddChange(5, -1);
  oc.StartSegment();
  ASSERT_EQ(oc.SegmentCount(), 3);

  TOffsetCorrectorMultiLinearToAfter toAfter(&oc);
  EXPECT_EQ(toAfter.Peek(4), 5);
  EXPECT_EQ(toAfter.Correct(4), 5);
  TOffsetCorrectorMultiLinearToBefore toBefore(&oc);
  EXPECT_EQ(toBefore.Correct(5), 4);

  // Each segment alone: 4 -> 6 through the first, 6 -> 5 through the second.
  EXPECT_EQ(oc.BeforeToAfterRange(4, 0, 1), 6);
  EXPECT_EQ(oc.BeforeToAfterRange(6, 1, 2), 5);
  EXPECT_EQ(oc.AfterToBefore(5, 2, 1), 6);
  EXPECT_EQ(oc.AfterToBefore(6, 1, 0), 4);
}

TEST(OffsetCorrector, MapperToAfterMapsAnOpenNewestSegmentAndLeavesTheCorrector) {
  TOffsetCorrector oc;
  oc.StartSegment();
  oc.AddChange(0, 2);
  oc.StartSegment();
  oc.AddChange(5, -1);  // newest segment still open
  TOffsetCorrectorMultiLinearToAfter toAfter(&oc);
  EXPECT_EQ(toAfter.ListCount, 2);
  EXPECT_EQ(oc.SegmentCount(), 2);
  EXPECT_EQ(oc.LastSegmentStart(), 1);
  EXPECT_EQ(toAfter.Correct(4), 5);
}

TEST(OffsetCorrector, StartSegmentAndTruncate) {
  TOffsetCorrector oc;
  oc.StartSegment();
  oc.StartSegment();  // no change since: nothing happens
  EXPECT_EQ(oc.SegmentCount(), 1);
  for (int i = 0; i < 3; ++i) oc.AddChange(i * 10, 1);
  oc.StartSegment();
  for (int i = 0; i < 3; ++i) oc.AddChange(i * 10, -1);
  EXPECT_EQ(oc.SegmentCount(), 2);
  EXPECT_EQ(oc.LastSegmentStart(), 3);

  oc.Truncate(4);  // inside the newest segment: it stays
  EXPECT_EQ(oc.ChangeCount(), 4);
  EXPECT_EQ(oc.SegmentCount(), 2);
  oc.Truncate(3);  // exactly at its start: it stays, empty
  EXPECT_EQ(oc.SegmentCount(), 2);
  oc.Truncate(2);  // before its start: it goes
  EXPECT_EQ(oc.SegmentCount(), 1);
  EXPECT_EQ(oc.LastSegmentStart(), 0);
  EXPECT_EQ(oc.ChangeCount(), 2);
  oc.Truncate(50);  // beyond the changes in use: nothing recorded comes back
  EXPECT_EQ(oc.ChangeCount(), 2);

  oc.Clear();
  EXPECT_EQ(oc.ChangeCount(), 0);
  EXPECT_EQ(oc.SegmentCount(), 0);
  EXPECT_EQ(oc.ChangeCapacity(), TOffsetCorrector::kChangeGrowth);
}

TEST(OffsetCorrector, ArraysGrowInSteps) {
  TOffsetCorrector oc;
  for (int i = 0; i < 4097; ++i) oc.AddChange(i, 1);
  EXPECT_EQ(oc.ChangeCapacity(), 8192);
  for (int i = 0; i < 300; ++i) {
    oc.StartSegment();
    oc.AddChange(0, 1);
  }
  EXPECT_EQ(oc.SegmentCapacity(), 512);
}

// ---- property test over a model text ----
//
// The model text is a sequence of items: units (each a marker) and tombstones
// (the zero-width places where original units were removed). The original
// offset o stands for the place before unit o; its place after the changes is
// where unit o is, or where its tombstone ended up.
class ModelText {
 public:
  explicit ModelText(int32_t n) {
    for (int32_t i = 0; i <= n; ++i) items_.push_back(Item{i, true});  // unit n: end sentinel
  }
  int32_t Length() const { return units() - 1; }  // without the sentinel

  void Apply(const TOffsetCorrectorChange& c) {
    size_t at = IndexAt(c.Position);
    if (c.Delta > 0) {
      // Tombstones at the place stay behind the inserted text.
      for (int32_t k = 0; k < c.Delta; ++k) items_.insert(items_.begin() + long(at), Item{-1, true});
      return;
    }
    int32_t n = -c.Delta;
    std::vector<Item> stones;
    while (n > 0) {
      Item it = items_[at];
      items_.erase(items_.begin() + long(at));
      if (it.unit) --n;
      if (it.marker >= 0) stones.push_back(Item{it.marker, false});
    }
    // Tombstones inside the removed range join those at its start.
    while (at < items_.size() && !items_[at].unit) ++at;
    items_.insert(items_.begin() + long(at), stones.begin(), stones.end());
  }

  // Final place of original offset o, and whether its unit survived.
  int32_t Place(int32_t o, bool* survived) const {
    int32_t offset = 0;
    for (const Item& it : items_) {
      if (it.marker == o) {
        *survived = it.unit;
        return offset;
      }
      if (it.unit) ++offset;
    }
    ADD_FAILURE() << "marker " << o << " lost";
    return -1;
  }

 private:
  struct Item {
    int32_t marker;  // original offset, -1 for inserted text
    bool unit;
  };
  std::vector<Item> items_;
  int32_t units() const {
    return int32_t(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.unit; }));
  }
  // The first item at the offset (tombstones there included).
  size_t IndexAt(int32_t position) const {
    int32_t offset = 0;
    size_t i = 0;
    for (; i < items_.size(); ++i) {
      if (offset == position) return i;
      if (items_[i].unit) ++offset;
    }
    return i;
  }
};

struct Scenario {
  TOffsetCorrector corrector;
  int32_t length = 0;
  std::vector<int32_t> place;     // per original offset
  std::vector<bool> survived;
};

// Kind 0: unordered edits; 1: one segment; 2: several ascending segments.
void Build(Scenario& s, int kind, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> len(5, 60);
  s.length = len(rng);
  ModelText text(s.length);
  auto record = [&](TOffsetCorrectorChange c) {
    s.corrector.AddChange(c.Position, c.Delta);
    text.Apply(c);
  };
  auto random_change = [&](int32_t from) -> TOffsetCorrectorChange {
    const int32_t n = text.Length();
    std::uniform_int_distribution<int32_t> pos(from, n);
    TOffsetCorrectorChange c;
    c.Position = pos(rng);
    const int32_t room = n - c.Position;
    if (room > 0 && rng() % 2) {
      c.Delta = -int32_t(1 + rng() % uint32_t(std::min(room, 6)));
    } else {
      c.Delta = int32_t(1 + rng() % 5);
    }
    return c;
  };
  if (kind == 0) {
    const int count = 1 + int(rng() % 12);
    for (int i = 0; i < count; ++i) record(random_change(0));
  } else {
    const int segments = kind == 1 ? 1 : 2 + int(rng() % 4);
    for (int k = 0; k < segments; ++k) {
      s.corrector.StartSegment();
      int32_t from = 0;
      const int count = int(rng() % 6);
      for (int i = 0; i < count && from <= text.Length(); ++i) {
        TOffsetCorrectorChange c = random_change(from);
        record(c);
        from = c.Position + std::max(c.Delta, 0) + int32_t(rng() % 3);
      }
    }
  }
  s.place.resize(size_t(s.length + 1));
  s.survived.resize(size_t(s.length + 1));
  for (int32_t o = 0; o <= s.length; ++o) {
    bool alive = false;
    s.place[size_t(o)] = text.Place(o, &alive);
    s.survived[size_t(o)] = alive;
  }
}

TEST(OffsetCorrector, RandomChangeListsAgreeWithTheModelText) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 600; ++round) {
    const int kind = round % 3;
    Scenario s;
    Build(s, kind, rng);
    TOffsetCorrector& oc = s.corrector;
    const int32_t n = oc.ChangeCount();
    for (int32_t o = 0; o <= s.length; ++o) {
      SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind << " offset " << o);
      EXPECT_EQ(oc.BeforeToAfterRange(o, 0, n), s.place[size_t(o)]);
      if (s.survived[size_t(o)]) {
        EXPECT_EQ(oc.AfterToBefore(s.place[size_t(o)], n, 0), o);
      }
    }
    if (kind == 0) continue;

    // The moving cursor over the newest (open) segment, with a peek at the
    // end of a range after each start.
    oc.ResetCursor();
    const int32_t last = oc.LastSegmentStart();
    for (int32_t a = 0; a <= s.length + 10; ++a) {
      const int32_t want = oc.BeforeToAfterRange(a, last, n);
      EXPECT_EQ(oc.BeforeToAfter(a), want) << "round " << round << " series " << a;
      for (int32_t b = a; b <= a + 8; b += 4)
        EXPECT_EQ(oc.PeekBeforeToAfter(b), oc.BeforeToAfterRange(b, last, n)) << "round " << round << " peek " << b;
    }

    // The mappers, with the newest segment left open and then closed.
    for (int closed = 0; closed < 2; ++closed) {
      if (closed) oc.StartSegment();
      TOffsetCorrectorMultiLinearToAfter toAfter(&oc);
      for (int32_t o = 0; o <= s.length; ++o) {
        SCOPED_TRACE(testing::Message() << "round " << round << " closed " << closed << " offset " << o);
        EXPECT_EQ(toAfter.Peek(o), s.place[size_t(o)]);
        EXPECT_EQ(toAfter.Correct(o), s.place[size_t(o)]);
      }
      if (!closed) continue;
      TOffsetCorrectorMultiLinearToBefore toBefore(&oc);
      for (int32_t o = 0; o <= s.length; ++o) {
        if (!s.survived[size_t(o)]) continue;
        EXPECT_EQ(toBefore.Correct(s.place[size_t(o)]), o) << "round " << round << " back " << o;
      }
      // Final offsets ascending, inserted text included: the series form
      // gives what the range form gives.
      TOffsetCorrectorMultiLinearToBefore series(&oc);
      for (int32_t f = 0; f <= s.place[size_t(s.length)]; ++f)
        EXPECT_EQ(series.Correct(f), oc.AfterToBefore(f, oc.ChangeCount(), 0)) << "round " << round << " f " << f;
    }
  }
}

}  // namespace
}  // namespace vtq
