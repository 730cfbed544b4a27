// The navigation data a file navigation scheme builds: outline nodes added
// with and without merging and sorting, ranges added, moved and looked up,
// the data cleared, and the tree state taken over from an older result.
// Invariants: the range array stays ordered by start and stop; each node's
// range chain links both ways, holds only that node's ranges and (until a
// range moves) stands in start order; a node's children link both ways to
// their parent, and a sorted parent's children stand in caption order; the
// range found around an offset holds it, and no range around it lies within
// the one found; taking the state over ends and selects a node of the new
// tree or keeps the old selection.
// Input: operations, one byte each and the bytes it takes:
//   0 add child [node][caption][flags: merge, case-sensitive, sort]
//   1 add range [node, 0: none][start][length][flags: fold, main]
//   2 move range [index][start][length]
//   3 find range [offset][linked only]
//   4 clear
//   5 take over the other data's state [selected node of the other]
//   6 switch to the other data
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/hexide/file_navigator_data.h"
#include "fuzz_input.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// Captions that compare equal without regard to case, and some that do not.
const char16_t* const kCaptions[] = {u"a",  u"A",  u"b",  u"B",  u"ab", u"aB", u"Ab", u"\u00e9",
                                     u"\u00c9", u"", u"a b", u"z",  u"Z",  u"\u00df", u"SS", u"10"};

struct TData {
  TFileNavigatorData Root;
  std::vector<TFileNavigatorDataNode*> Nodes{&Root};
  bool Moved = false;  // a moved range may stand out of its chain's order

  void Clear() {
    Root.Clear();
    Nodes.assign(1, &Root);
    Moved = false;
  }
};

void CheckNode(const TFileNavigatorDataNode* Node, bool ChainOrdered) {
  const TFileNavigatorDataNode* prev = nullptr;
  for (const TFileNavigatorDataNode* c = Node->FirstChild; c; c = c->NextSibling) {
    Check(c->Parent == Node, "a child whose parent is another node");
    Check(c->PrevSibling == prev, "a child's previous sibling is not the one before it");
    if (prev && Node->SortChildren)
      Check(CompareNavigatorCaptions(prev->Caption, c->Caption, false) <= 0,
            "the children of a sorted parent are out of order");
    prev = c;
  }
  Check(Node->LastChild == prev, "the last child is not the end of the child chain");
  const TFileNavigatorDataRange* before = nullptr;
  bool main = Node->MainRange == nullptr;
  for (const TFileNavigatorDataRange* r = Node->FirstRange; r; r = r->NextRange) {
    Check(r->Node == Node, "a node's chain holds another node's range");
    Check(r->PrevRange == before, "a range's previous range is not the one before it");
    if (before && ChainOrdered) Check(before->Start <= r->Start, "a node's range chain is out of start order");
    main = main || r == Node->MainRange;
    before = r;
  }
  Check(main, "a node's main range is not in its chain");
}

void CheckData(const TData& D) {
  const TFileNavigatorData& d = D.Root;
  for (int32_t i = 1; i < d.RangeCount(); ++i) {
    const TFileNavigatorDataRange* p = d.Ranges(i - 1);
    const TFileNavigatorDataRange* r = d.Ranges(i);
    Check(p->Start < r->Start || (p->Start == r->Start && p->Stop <= r->Stop), "the range array is out of order");
  }
  for (const TFileNavigatorDataNode* n : D.Nodes) CheckNode(n, !D.Moved);
}

// The range found around Offset holds it, no range around it lies strictly
// within the one found, and none is found when no range holds the offset.
void CheckFind(const TFileNavigatorData& D, int32_t Offset, bool LinkedOnly) {
  const int32_t found = D.FindRangeAt(Offset, LinkedOnly);
  bool any = false;
  for (int32_t i = 0; i < D.RangeCount(); ++i)
    any = any || (D.Ranges(i)->Start <= Offset && Offset <= D.Ranges(i)->Stop);
  Check((found >= 0) == any, "a range around the offset was not found, or one was found where none is");
  if (found < 0) return;
  Check(found < D.RangeCount(), "the range found lies beyond the count");
  const TFileNavigatorDataRange* f = D.Ranges(found);
  Check(f->Start <= Offset && Offset <= f->Stop, "the range found does not hold the offset");
  if (LinkedOnly) return;
  for (int32_t i = 0; i < D.RangeCount(); ++i) {
    const TFileNavigatorDataRange* r = D.Ranges(i);
    if (r == f || r->Start > Offset || r->Stop < Offset) continue;
    const bool within = r->Start >= f->Start && r->Stop <= f->Stop && (r->Start > f->Start || r->Stop < f->Stop);
    Check(!within, "a range around the offset lies within the one found");
  }
}

bool InTree(const TFileNavigatorDataNode* Root, const TFileNavigatorDataNode* Node) {
  for (const TFileNavigatorDataNode* n = Node; n; n = n->Parent)
    if (n == Root) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  TData data[2];
  int current = 0;
  // Bounded work per input: a few hundred operations at most.
  for (int step = 0; step < 400 && !in.Remaining().empty(); ++step) {
    TData& d = data[current];
    TData& other = data[1 - current];
    switch (in.Byte() % 7) {
      case 0: {
        TFileNavigatorDataNode* parent = d.Nodes[in.Byte() % d.Nodes.size()];
        const char16_t* caption = kCaptions[in.Byte() % std::size(kCaptions)];
        const uint8_t flags = in.Byte();
        TFileNavigatorDataNode* child = parent->AddChild(caption, flags & 1, flags & 2, flags & 4);
        Check(child && child->Parent == parent, "an added child has another parent");
        bool known = false;
        for (const TFileNavigatorDataNode* n : d.Nodes) known = known || n == child;
        if (!known) d.Nodes.push_back(child);
        break;
      }
      case 1: {
        const uint8_t k = in.Byte();
        TFileNavigatorDataNode* node = k == 0 || d.Nodes.size() < 2 ? nullptr : d.Nodes[1 + k % (d.Nodes.size() - 1)];
        const int32_t start = in.Byte();
        const int32_t stop = start + in.Byte() % 64;
        const uint8_t flags = in.Byte();
        TFileNavigatorDataRange* r = d.Root.AddRange(node, start, stop, flags & 1, flags & 2);
        Check(r->Node == node && r->Start == start && r->Stop == stop, "an added range is not the one asked for");
        if (node && (flags & 2)) Check(node->MainRange == r, "a main range added is not its node's main range");
        break;
      }
      case 2: {
        const uint8_t index = in.Byte();
        const int32_t start = in.Byte();
        const int32_t stop = start + in.Byte() % 64;
        if (d.Root.RangeCount() == 0) break;
        TFileNavigatorDataRange* r = d.Root.Ranges(index % d.Root.RangeCount());
        d.Root.MoveRange(r, start, stop);
        Check(r->Start == start && r->Stop == stop, "a moved range is not where it was moved to");
        d.Moved = true;
        break;
      }
      case 3: {
        const int32_t offset = in.Byte();
        CheckFind(d.Root, offset, in.Byte() & 1);
        break;
      }
      case 4:
        d.Clear();
        break;
      case 5: {
        TFileNavigatorDataNode* selected = other.Nodes[in.Byte() % other.Nodes.size()];
        TFileNavigatorDataNode* was = selected;
        d.Root.TakeOverState(&other.Root, selected);
        Check(selected == was || InTree(&d.Root, selected), "the state taken over selects a node of neither tree");
        break;
      }
      default:
        current = 1 - current;
        break;
    }
    CheckData(data[0]);
    CheckData(data[1]);
  }
  return 0;
}
