#pragma once
// What the two lazy automata (the start finder and the match finder) work
// out of their instruction lists before their first state: the zero-width
// tests each instruction's closure may read, and what a start reaches
// before it consumes its first unit. Both lists have the same five kinds of
// instruction (match, consume, split, jump, assert, fail) under their own
// names; the automaton D has ReachNeeds, Asserts, Entry, EntryNeedMask,
// Seen, Stamp, NextStamp(), Work, EntryEmpty and EntryConsumers.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vtq {

// The tests each instruction's closure may read: a fixpoint over the edges
// that consume nothing (all of them, when it does not settle soon).
template <auto kAssert, auto kJump, auto kSplit, typename D>
void SetClosureNeeds(D& d, int32_t n) {
  d.ReachNeeds.assign(size_t(n), 0);
  bool settled = false;
  for (int pass = 0; pass < 64 && !settled; ++pass) {
    settled = true;
    for (int32_t pc = n; pc-- > 0;) {
      const auto& in = d.Code[size_t(pc)];
      uint32_t m = 0;
      if (in.Op == kAssert) m = (1u << in.Assert) | d.ReachNeeds[size_t(in.Out)];
      else if (in.Op == kJump) m = d.ReachNeeds[size_t(in.Out)];
      else if (in.Op == kSplit) m = d.ReachNeeds[size_t(in.Out)] | d.ReachNeeds[size_t(in.Out2)];
      if (m != d.ReachNeeds[size_t(pc)]) {
        d.ReachNeeds[size_t(pc)] = m;
        settled = false;
      }
    }
  }
  if (!settled) {
    const uint32_t all = d.Asserts.empty() ? 0 : uint32_t((uint64_t(1) << d.Asserts.size()) - 1);
    std::fill(d.ReachNeeds.begin(), d.ReachNeeds.end(), all);
  }
  d.EntryNeedMask = d.ReachNeeds[size_t(d.Entry)];
}

// What a start reaches before its first unit, whatever the tests say: an
// empty match, and the consuming instructions in the order first reached.
template <auto kMatch, auto kConsume, auto kSplit, auto kJump, auto kAssert, typename D>
void SetEntryReach(D& d, int32_t n) {
  d.Seen.assign(size_t(n), 0);
  d.NextStamp();
  d.Work.assign(1, d.Entry);
  while (!d.Work.empty()) {
    const int32_t pc = d.Work.back();
    d.Work.pop_back();
    if (d.Seen[size_t(pc)] == d.Stamp) continue;
    d.Seen[size_t(pc)] = d.Stamp;
    const auto& in = d.Code[size_t(pc)];
    if (in.Op == kMatch) {
      d.EntryEmpty = true;
    } else if (in.Op == kConsume) {
      d.EntryConsumers.push_back(pc);
    } else if (in.Op == kSplit) {
      d.Work.push_back(in.Out2);
      d.Work.push_back(in.Out);
    } else if (in.Op == kJump || in.Op == kAssert) {
      d.Work.push_back(in.Out);
    }
  }
}

}  // namespace vtq
