/*
 * Builds an outline of captioned nodes and, beside it, an array of text ranges in ascending
 * (Start, Stop) order. AddRange enters a range into that array and into its node's chain;
 * MoveRange keeps the array order, which lets FindRangeAt stop early. TakeOverState walks an old
 * and a new outline side by side and copies the tree state across. Walks that descend the tree use
 * a vector of pending nodes, so nesting depth costs no call stack.
 */
#include "editor/hexide/file_navigator_data.h"

#include <utility>

#include "text/case_conversion.h"

namespace vtq {

// ---- captions ----

int32_t CompareNavigatorCaptions(const std::u16string& A, const std::u16string& B, bool CaseSensitive) {
  // Letters order without regard to case in both modes; case-sensitive
  // captions that differ only in case then order by their code units.
  const std::u16string a = UnicodeUpperCase(A), b = UnicodeUpperCase(B);
  // Captions equal apart from case fall through: with CaseSensitive "AB" then comes before "ab",
  // because A is 65 and a is 97.
  if (int c = a.compare(b); c != 0) return c < 0 ? -1 : 1;
  if (!CaseSensitive) return 0;
  const int c = A.compare(B);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- nodes ----

TFileNavigatorDataNode::~TFileNavigatorDataNode() {
  // FreeNodeChain clears a node's child links before deleting it, so for nodes freed there this
  // call finds nothing and destructors don't recurse.
  FreeNodeChain(FirstChild);
  FirstChild = LastChild = nullptr;
}

void TFileNavigatorDataNode::FreeNodeChain(TFileNavigatorDataNode* Node) {
  // Without recursion: outlines may nest as deep as a text has matches.
  std::vector<TFileNavigatorDataNode*> pending;
  for (; Node; Node = Node->NextSibling) pending.push_back(Node);
  while (!pending.empty()) {
    TFileNavigatorDataNode* n = pending.back();
    pending.pop_back();
    for (TFileNavigatorDataNode* c = n->FirstChild; c; c = c->NextSibling) pending.push_back(c);
    n->FirstChild = n->LastChild = nullptr;
    delete n;
  }
}

TFileNavigatorDataNode* TFileNavigatorDataNode::AddChild(const std::u16string& ACaption, bool Merge,
                                                         bool CaseSensitive, bool Sort) {
  TFileNavigatorDataNode* before = nullptr;
  if ((Merge || SortChildren) && FirstChild) {
    // Without Merge an equal caption doesn't end the walk, so in a sorted list the new child lands
    // behind its equals. Adding "b" to "a", "c" passes "a" and stops with before at "c".
    for (TFileNavigatorDataNode* c = FirstChild; c; c = c->NextSibling) {
      const int32_t order = CompareNavigatorCaptions(ACaption, c->Caption, CaseSensitive);
      if (Merge && order == 0) return c;
      if (order < 0) {
        before = c;
        break;
      }
    }
  }
  auto* node = new TFileNavigatorDataNode(ACaption, this);
  if (!FirstChild) {
    FirstChild = LastChild = node;
    SortChildren = Sort;
  } else if (before) {
    node->NextSibling = before;
    node->PrevSibling = before->PrevSibling;
    if (before->PrevSibling)
      before->PrevSibling->NextSibling = node;
    else
      FirstChild = node;
    before->PrevSibling = node;
  } else {
    node->PrevSibling = LastChild;
    LastChild->NextSibling = node;
    LastChild = node;
  }
  return node;
}

TFileNavigatorDataRange* TFileNavigatorDataNode::FindRange(int32_t Offset) const {
  for (TFileNavigatorDataRange* r = FirstRange; r; r = r->NextRange)
    if (r->Start <= Offset && Offset <= r->Stop) return r;
  return nullptr;
}

void TFileNavigatorDataNode::ClearChildrenAdded() {
  std::vector<TFileNavigatorDataNode*> pending{this};
  while (!pending.empty()) {
    TFileNavigatorDataNode* n = pending.back();
    pending.pop_back();
    n->ChildrenAdded = false;
    for (TFileNavigatorDataNode* c = n->FirstChild; c; c = c->NextSibling) pending.push_back(c);
  }
}

int32_t TFileNavigatorDataNode::Depth() const {
  int32_t depth = 0;
  for (const TFileNavigatorDataNode* n = Parent; n; n = n->Parent) ++depth;
  return depth;
}

namespace {

bool SameCaption(const TFileNavigatorDataNode* a, const TFileNavigatorDataNode* b) {
  return CompareNavigatorCaptions(a->Caption, b->Caption, false) == 0;
}

// The first node from From (up to, not including, Stop) captioned like Like.
TFileNavigatorDataNode* FindCaption(TFileNavigatorDataNode* From, const TFileNavigatorDataNode* Stop,
                                    const TFileNavigatorDataNode* Like) {
  for (TFileNavigatorDataNode* n = From; n && n != Stop; n = n->NextSibling)
    if (SameCaption(n, Like)) return n;
  return nullptr;
}

}  // namespace

// Walks both child lists in step, finds its place again after additions, removals and renames, and
// queues matched pairs so their children are compared later. Old must not be nil. Selected changes
// only if its old node gets a partner.
void TFileNavigatorDataNode::TakeOverState(TFileNavigatorDataNode* Old, TFileNavigatorDataNode*& Selected) {
  // Pairs (new node, old node) still to take over; the order in which pairs
  // are handled does not matter, so no recursion is needed.
  std::vector<std::pair<TFileNavigatorDataNode*, TFileNavigatorDataNode*>> pending{{this, Old}};
  while (!pending.empty()) {
    // A copy, not a reference: pop_back and the later emplace_back would leave a reference into
    // the vector dangling.
    auto [node, old] = pending.back();
    pending.pop_back();
    node->Expanded = old->Expanded;
    if (old == Selected) Selected = node;
    auto take = [&](TFileNavigatorDataNode* n, TFileNavigatorDataNode* o) { pending.emplace_back(n, o); };

    TFileNavigatorDataNode* q = node->FirstChild;
    TFileNavigatorDataNode* r = old->FirstChild;
    while (q && r) {
      if (SameCaption(q, r)) {
        take(q, r);
        q = q->NextSibling;
        r = r->NextSibling;
        continue;
      }
      TFileNavigatorDataNode* q1 = q->NextSibling;
      TFileNavigatorDataNode* r1 = r->NextSibling;
      if (!q1) {
        if (TFileNavigatorDataNode* hit = FindCaption(r1, nullptr, q)) take(q, hit);
        break;
      }
      if (!r1) {
        if (TFileNavigatorDataNode* hit = FindCaption(q1, nullptr, r)) take(hit, r);
        break;
      }
      bool resumed = false;
      // q1 and r1 advance together, so they stay equally far from q and r. After ten steps, or at
      // the end of either list, the remaining siblings keep their own state, which bounds the
      // search.
      for (int step = 0; step < 10 && q1 && r1; ++step) {
        if (SameCaption(q1, r1)) {
          // Pair everything up to q1 <-> r1 by position.
          for (;;) {
            // Captions in between may differ and are treated as renamed: with old A, B, C and new
            // A, X, C, X takes the state of B. The equal distance brings r to r1 when q reaches
            // q1.
            take(q, r);
            if (q == q1) break;
            q = q->NextSibling;
            r = r->NextSibling;
          }
          q = q1->NextSibling;
          r = r1->NextSibling;
          resumed = true;
          break;
        }
        // Handles added entries: with old A, C, D and new A, B, C, D, q1 is C and is found at r,
        // so B is passed over and both lists resume at D.
        if (TFileNavigatorDataNode* hit = FindCaption(r, r1, q1)) {
          take(q1, hit);
          q = q1->NextSibling;
          r = hit->NextSibling;
          resumed = true;
          break;
        }
        if (TFileNavigatorDataNode* hit = FindCaption(q, q1, r1)) {
          take(hit, r1);
          q = hit->NextSibling;
          r = r1->NextSibling;
          resumed = true;
          break;
        }
        q1 = q1->NextSibling;
        r1 = r1->NextSibling;
      }
      if (!resumed) break;
    }
  }
}

// ---- the root ----

TFileNavigatorData::~TFileNavigatorData() {
  FreeNodeChain(FirstChild);
  FirstChild = LastChild = nullptr;
}

TFileNavigatorDataRange* TFileNavigatorData::AddRange(TFileNavigatorDataNode* ANode, int32_t AStart, int32_t AStop,
                                                      bool AFold, bool Main) {
  if (range_count_ == RangeCapacity()) ranges_.resize(ranges_.size() + kRangeGrowth);
  std::unique_ptr<TFileNavigatorDataRange>& slot = ranges_[size_t(range_count_)];
  // A slot used before a Clear still holds old values, among them links to freed nodes, so every
  // field is reset.
  if (slot) {
    *slot = TFileNavigatorDataRange{};
  } else {
    slot = std::make_unique<TFileNavigatorDataRange>();
  }
  TFileNavigatorDataRange* r = slot.get();
  r->Node = ANode;
  r->Start = AStart;
  r->Stop = AStop;
  r->Fold = AFold;
  if (ANode && (Main || !ANode->MainRange)) ANode->MainRange = r;

  // Its place in the array: after every range with a smaller Start, or the
  // same Start and a smaller or equal Stop.
  int32_t i = range_count_++;
  // Walking from the end makes adding in order cheap. Adding (10, 15) to (0, 50), (10, 20) passes
  // (10, 20), whose Stop is greater, and stops behind (0, 50).
  while (i > 0) {
    const TFileNavigatorDataRange* p = ranges_[size_t(i - 1)].get();
    if (p->Start < AStart || (p->Start == AStart && p->Stop <= AStop)) break;
    std::swap(ranges_[size_t(i - 1)], ranges_[size_t(i)]);
    --i;
  }

  if (ANode) {
    TFileNavigatorDataRange* first = ANode->FirstRange;
    if (!first || AStart < first->Start || (AStart == first->Start && AStop == first->Stop)) {
      r->NextRange = first;
      if (first) first->PrevRange = r;
      ANode->FirstRange = r;
    } else {
      TFileNavigatorDataRange* after = first;
      while (after->NextRange) {
        const TFileNavigatorDataRange* n = after->NextRange;
        if (n->Start > AStart || (n->Start == AStart && n->Stop >= AStop)) break;
        after = after->NextRange;
      }
      r->PrevRange = after;
      r->NextRange = after->NextRange;
      if (after->NextRange) after->NextRange->PrevRange = r;
      after->NextRange = r;
    }
  }
  return r;
}

void TFileNavigatorData::MoveRange(TFileNavigatorDataRange* Range, int32_t NewStart, int32_t NewStop) {
  if (Range->Start == NewStart && Range->Stop == NewStop) return;
  int32_t i = range_count_ - 1;
  while (i >= 0 && ranges_[size_t(i)].get() != Range) --i;
  if (i >= 0) {
    // The old values decide the direction, so they are overwritten only after the move. In (0, 9),
    // (5, 7), (8, 12), changing the last to (3, 4) moves it before (5, 7).
    if (NewStart < Range->Start || (NewStart == Range->Start && NewStop < Range->Stop)) {
      while (i > 0) {
        const TFileNavigatorDataRange* p = ranges_[size_t(i - 1)].get();
        if (!(p->Start > NewStart || (p->Start == NewStart && p->Stop > NewStop))) break;
        std::swap(ranges_[size_t(i - 1)], ranges_[size_t(i)]);
        --i;
      }
    } else {
      while (i + 1 < range_count_) {
        const TFileNavigatorDataRange* n = ranges_[size_t(i + 1)].get();
        if (!(n->Start < NewStart || (n->Start == NewStart && n->Stop < NewStop))) break;
        std::swap(ranges_[size_t(i + 1)], ranges_[size_t(i)]);
        ++i;
      }
    }
  }
  Range->Start = NewStart;
  Range->Stop = NewStop;
}

void TFileNavigatorData::Clear() {
  TFileNavigatorDataNode* children = FirstChild;
  LastChild = nullptr;
  FirstChild = nullptr;
  FreeNodeChain(children);
  range_count_ = 0;
}

int32_t TFileNavigatorData::FindRangeAt(int32_t x, bool LinkedOnly) const {
  int32_t i = 0;
  while (i < range_count_ && ranges_[size_t(i)]->Stop < x) ++i;
  if (i >= range_count_ || ranges_[size_t(i)]->Start > x) return -1;
  // In (0, 100), (10, 20), (30, 40) with x = 15 the candidate goes from index 0 to 1, as (10, 20)
  // lies inside (0, 100); the Start of 30 then ends the walk.
  for (int32_t j = i + 1; j < range_count_ && ranges_[size_t(j)]->Start <= x; ++j) {
    const TFileNavigatorDataRange* rj = ranges_[size_t(j)].get();
    if (rj->Stop < x) continue;
    const TFileNavigatorDataRange* ri = ranges_[size_t(i)].get();
    const bool inside = rj->Start >= ri->Start && rj->Stop <= ri->Stop;
    bool replace;
    // With LinkedOnly a linked range beats an unlinked candidate, nested or not, but a linked
    // candidate gives way only to a linked range inside it. If none is linked, the unlinked
    // candidate remains.
    if (!LinkedOnly)
      replace = inside;
    else if (!ri->Linked())
      replace = inside || rj->Linked();
    else
      replace = inside && rj->Linked();
    if (replace) i = j;
  }
  return i;
}

}  // namespace vtq
