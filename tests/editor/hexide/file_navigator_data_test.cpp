/*
 * Checks the outline tree and the range store of TFileNavigatorData on their own, without an
 * editor or a parse. A node's children form a linked list; ranges stand in one ordered array and,
 * if they belong to a node, also in that node's chain, whose order can differ. The helpers
 * Children and Array print the first two structures, so that a test can compare a whole order as
 * one string. The later tests cover looking up ranges, reusing them after Clear, and carrying the
 * expanded state and selection from an old tree to a new one.
 */
#include "editor/hexide/file_navigator_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf.h"

namespace vtq {
namespace {

std::string Children(const TFileNavigatorDataNode* n) {
  std::string s;
  for (const TFileNavigatorDataNode* c = n->FirstChild; c; c = c->NextSibling) {
    if (!s.empty()) s += ",";
    s += Utf16ToUtf8(c->Caption);
  }
  return s;
}

std::string Array(const TFileNavigatorData& d) {
  std::string s;
  for (int32_t i = 0; i < d.RangeCount(); ++i)
    s += "(" + std::to_string(d.Ranges(i)->Start) + "," + std::to_string(d.Ranges(i)->Stop) + ")";
  return s;
}

TEST(FileNavigatorData, AddChildSortsAndMerges) {
  struct Case {
    const char* name;
    bool merge, caseSensitive, firstSort, laterSort;
    std::vector<const char16_t*> captions;
    const char* order;
  } cases[] = {
      {"sorted parent", false, true, true, false, {u"b", u"a", u"c"}, "a,b,c"},
      {"unsorted parent", false, true, false, true, {u"b", u"a", u"c"}, "b,a,c"},
      {"equal captions keep their order", false, true, true, true, {u"b", u"a", u"b", u"a"}, "a,a,b,b"},
      {"merge inserts before the first greater", true, true, false, false, {u"b", u"d", u"c", u"a"}, "a,b,c,d"},
      {"merge returns an equal child", true, false, true, true, {u"a", u"b", u"A", u"B"}, "a,b"},
      {"case-sensitive merge keeps both", true, true, true, true, {u"a", u"A"}, "A,a"},
  };
  // The first child decides whether the parent sorts: "b, a, c" stays unsorted with a first flag
  // of false even though later calls pass true. Merging looks for an equal caption and otherwise
  // inserts before the first greater one, so "A" comes before "a".
  for (const Case& c : cases) {
    TFileNavigatorData root;
    bool first = true;
    std::vector<TFileNavigatorDataNode*> got;
    for (const char16_t* caption : c.captions) {
      got.push_back(root.AddChild(caption, c.merge, c.caseSensitive, first ? c.firstSort : c.laterSort));
      first = false;
    }
    EXPECT_EQ(Children(&root), c.order) << c.name;
    EXPECT_EQ(root.SortChildren, c.firstSort) << c.name;
    // A merged caption puts the same node into the list twice, and that is fine here.
    for (TFileNavigatorDataNode* n : got) EXPECT_EQ(n->Parent, &root);
  }
  TFileNavigatorData root;
  TFileNavigatorDataNode* a = root.AddChild(u"a", false, false, true);
  // Case is ignored, so "A" finds the existing "a" and adds no node.
  EXPECT_EQ(root.AddChild(u"A", true, false, true), a);
  EXPECT_EQ(root.LastChild, a);
}

TEST(FileNavigatorData, RangesStandInOrderInTheArrayAndTheChain) {
  TFileNavigatorData d;
  TFileNavigatorDataNode* n = d.AddChild(u"n", false, false, false);
  TFileNavigatorDataRange* r59 = d.AddRange(n, 5, 9, false, false);
  TFileNavigatorDataRange* r57 = d.AddRange(n, 5, 7, true, false);
  // The array is ordered by Start and then Stop, whatever the order of adding.
  EXPECT_EQ(Array(d), "(5,7)(5,9)");
  EXPECT_EQ(n->MainRange, r59);  // the first range added
  // A range with the first range's Start but another Stop goes behind it.
  EXPECT_EQ(n->FirstRange, r59);
  EXPECT_EQ(r59->NextRange, r57);

  TFileNavigatorDataNode* m = d.AddChild(u"m", false, false, false);
  TFileNavigatorDataRange* a = d.AddRange(m, 5, 7, false, false);
  // An exact duplicate goes behind its equal in the array but in front of it in the chain, and the
  // last argument makes it the main range.
  TFileNavigatorDataRange* b = d.AddRange(m, 5, 7, false, true);
  EXPECT_EQ(d.Ranges(0), r57);
  EXPECT_EQ(d.Ranges(1), a);
  EXPECT_EQ(d.Ranges(2), b);  // after the first one in the array ...
  EXPECT_EQ(m->FirstRange, b);  // ... and before it in the chain
  EXPECT_EQ(b->NextRange, a);
  EXPECT_EQ(a->PrevRange, b);
  EXPECT_EQ(m->MainRange, b);

  TFileNavigatorDataRange* c = d.AddRange(m, 1, 20, false, false);
  TFileNavigatorDataRange* e = d.AddRange(m, 6, 6, false, false);
  std::vector<TFileNavigatorDataRange*> chain;
  for (TFileNavigatorDataRange* r = m->FirstRange; r; r = r->NextRange) chain.push_back(r);
  // The chain also keeps to the Start order: (1,20) goes to the front and (6,6) to the end.
  EXPECT_EQ(chain, (std::vector<TFileNavigatorDataRange*>{c, b, a, e}));
  EXPECT_EQ(Array(d), "(1,20)(5,7)(5,7)(5,7)(5,9)(6,6)");
  // Without a node the range stands in the array only.
  TFileNavigatorDataRange* bare = d.AddRange(nullptr, 0, 3, true, true);
  EXPECT_EQ(bare->Node, nullptr);
  EXPECT_EQ(d.Ranges(0), bare);
}

TEST(FileNavigatorData, MoveRangeKeepsTheArrayOrdered) {
  TFileNavigatorData d;
  std::vector<TFileNavigatorDataRange*> r;
  for (int i = 0; i < 6; ++i) r.push_back(d.AddRange(nullptr, i * 10, i * 10 + 5, false, false));
  // r keeps the order of creation, so r[4] is still the range made as (40,45), wherever it stands
  // in the array.
  d.MoveRange(r[4], 5, 6);  // down, between (0,5) and (10,15)
  EXPECT_EQ(Array(d), "(0,5)(5,6)(10,15)(20,25)(30,35)(50,55)");
  d.MoveRange(r[0], 30, 31);  // up, before (30,35)
  EXPECT_EQ(Array(d), "(5,6)(10,15)(20,25)(30,31)(30,35)(50,55)");
  d.MoveRange(r[3], 30, 40);  // same start, larger stop
  EXPECT_EQ(Array(d), "(5,6)(10,15)(20,25)(30,31)(30,40)(50,55)");
  // A Stop below Start is accepted and sorts like any other, so (30,20) comes before (30,31).
  d.MoveRange(r[5], 30, 20);  // same start, smaller stop
  EXPECT_EQ(Array(d), "(5,6)(10,15)(20,25)(30,20)(30,31)(30,40)");
}

TEST(FileNavigatorData, FindRangeAt) {
  TFileNavigatorData d;
  TFileNavigatorDataNode* f = d.AddChild(u"f", false, false, false);
  TFileNavigatorDataNode* g = d.AddChild(u"g", false, false, false);
  d.AddRange(f, 0, 100, true, false);   // 0: outer, linked with (40,60)
  d.AddRange(nullptr, 10, 50, true, false);   // 1: unlinked, inside 0
  d.AddRange(g, 20, 30, true, false);   // 2: unlinked, inside 1
  d.AddRange(f, 40, 60, true, false);   // 3: linked, crosses 1
  d.AddRange(nullptr, 120, 130, true, false);   // 4
  struct Case {
    int32_t x;
    bool linked;
    int32_t start;  // Start of the range found, -1 for none
  } cases[] = {
      {25, false, 20}, {30, false, 20}, {45, false, 10}, {55, false, 40}, {100, false, 0},
      {110, false, -1}, {130, false, 120}, {131, false, -1}, {-1, false, -1},
      {25, true, 0}, {45, true, 40}, {125, true, 120},
  };
  // Both ends belong to a range, so 30 finds (20,30) and 131 finds nothing. At 45, (10,50) wins
  // over the shorter (40,60) that crosses it. With linked set, ranges sharing a node are
  // preferred, so 25 gives (0,100); at 125 the unlinked (120,130) is still found, being the only
  // one there.
  for (const Case& c : cases) {
    const int32_t i = d.FindRangeAt(c.x, c.linked);
    EXPECT_EQ(i < 0 ? -1 : d.Ranges(i)->Start, c.start) << c.x << (c.linked ? " linked" : "");
  }
  // (40,60) contains 50 as well, but the node's chain is searched from its start.
  EXPECT_EQ(f->FindRange(50), f->FirstRange);
  EXPECT_EQ(f->FindRange(101), nullptr);
  EXPECT_EQ(f->FindRange(100), f->FirstRange);
  EXPECT_EQ(g->FindRange(31), nullptr);
}

TEST(FileNavigatorData, ClearReusesTheRangeObjects) {
  TFileNavigatorData d;
  TFileNavigatorDataNode* n = d.AddChild(u"n", false, false, false);
  n->AddChild(u"child", false, false, false);
  std::vector<TFileNavigatorDataRange*> old;
  for (int i = 0; i < 1500; ++i) old.push_back(d.AddRange(n, i, i + 1, false, false));
  // 1500 ranges fit into 2048 places, so the second round must not enlarge the array.
  EXPECT_EQ(d.RangeCapacity(), 2048);
  d.Clear();
  EXPECT_EQ(d.FirstChild, nullptr);
  EXPECT_EQ(d.RangeCount(), 0);
  TFileNavigatorDataNode* m = d.AddChild(u"m", false, false, false);
  for (int i = 0; i < 1500; ++i) {
    TFileNavigatorDataRange* r = d.AddRange(m, i, i + 1, false, false);
    // Same object at the same position: Clear keeps the ranges for reuse instead of freeing them.
    ASSERT_EQ(r, old[size_t(i)]) << i;
    EXPECT_EQ(r->StopLink, 0);
  }
  EXPECT_EQ(d.RangeCapacity(), 2048);
}

TEST(FileNavigatorData, TakeOverStateFollowsCaptions) {
  auto build = [](TFileNavigatorData& d, const std::vector<std::u16string>& captions) {
    for (const auto& c : captions) d.AddChild(c, false, false, false);
  };
  std::vector<std::u16string> captions;
  // The number in the caption is read back below, so the expected state depends on the caption and
  // not on the position.
  for (int i = 0; i < 30; ++i) captions.push_back(u"n" + Utf8ToUtf16(std::to_string(i)));
  struct Case {
    const char* name;
    int insertAt;  // -1: none
    int removeAt;  // -1: none
  } cases[] = {{"inserted among 30", 15, -1}, {"inserted first", 0, -1}, {"inserted last", 30, -1},
               {"removed one", -1, 7}, {"removed the last", -1, 29}};
  for (const Case& c : cases) {
    TFileNavigatorData old, now;
    build(old, captions);
    std::vector<std::u16string> next = captions;
    // Everything behind the new node shifts by one. Inserted at 15, n15 lands at index 16 and must
    // still be expanded, as 15 is divisible by 3.
    if (c.insertAt >= 0) next.insert(next.begin() + c.insertAt, u"NEW");
    if (c.removeAt >= 0) next.erase(next.begin() + c.removeAt);
    build(now, next);
    int i = 0;
    TFileNavigatorDataNode* selected = nullptr;
    for (TFileNavigatorDataNode* o = old.FirstChild; o; o = o->NextSibling, ++i) {
      o->Expanded = i % 3 == 0;
      if (i == 20) selected = o;
      o->AddChild(u"inner", false, false, false)->Expanded = i % 2 == 0;
    }
    old.Expanded = true;
    // selected goes in as a node of the old tree and comes back as its counterpart in the new one.
    now.TakeOverState(&old, selected);
    EXPECT_TRUE(now.Expanded) << c.name;
    for (TFileNavigatorDataNode* n = now.FirstChild; n; n = n->NextSibling) {
      if (n->Caption == u"NEW") {
        // No old node has this caption, so it keeps the collapsed default.
        EXPECT_FALSE(n->Expanded) << c.name;
        continue;
      }
      const int number = std::stoi(Utf16ToUtf8(n->Caption.substr(1)));
      EXPECT_EQ(n->Expanded, number % 3 == 0) << c.name << " " << number;
      if (number == 20) {
        EXPECT_EQ(selected, n) << c.name;
      }
    }
  }
}

TEST(FileNavigatorData, TakeOverStateWalksNestedLevels) {
  TFileNavigatorData old, now;
  TFileNavigatorDataNode* o = &old;
  TFileNavigatorDataNode* n = &now;
  for (int depth = 0; depth < 20000; ++depth) {  // deep outlines need no deep recursion
    o = o->AddChild(u"x", false, false, false);
    // The captions differ in case only, so matching has to ignore case to get down the levels.
    n = n->AddChild(u"X", false, false, false);
    o->Expanded = depth % 2 == 1;
  }
  TFileNavigatorDataNode* selected = o;
  now.TakeOverState(&old, selected);
  EXPECT_EQ(selected, n);
  // The deepest node was made at depth 19999, an odd number, so it was expanded.
  EXPECT_EQ(n->Expanded, true);
  // Only the top and the bottom node are marked, and clearing has to reach both across the whole
  // depth.
  now.FirstChild->ChildrenAdded = n->ChildrenAdded = true;
  now.ClearChildrenAdded();
  EXPECT_FALSE(n->ChildrenAdded);
  EXPECT_EQ(n->Depth(), 20000);
}

}  // namespace
}  // namespace vtq
