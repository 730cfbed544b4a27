/*
 * Builds automaton states on demand and caches them with their transitions until an estimate of
 * their bytes passes the cap. Build flattens a start program so that each consuming instruction
 * tests one unit. Initial and StepSlow then gather instructions in Pre, CloseGroup turns them into
 * the groups of Items, and Intern gives that list an id. These steps share their scratch vectors
 * and the Seen stamps, so NextStamp and the clearing of Items must come before the first closure
 * of a state. Once the cap is passed, Clear has to run before new states can be added.
 */
#include "pattern/start_dfa.h"

#include <algorithm>

#include "pattern/dfa_entry.h"
#include "pattern/single_unit_test.h"

namespace vtq {

std::unique_ptr<TStartDfa> TStartDfa::Build(const TStartProgram& program, int64_t memoryCap) {
  auto d = std::make_unique<TStartDfa>();
  d->MemoryCap = std::max<int64_t>(memoryCap, 16 * 1024);
  const std::vector<TStartInstr>& code = program.Code;
  // A text becomes one instruction per unit; every other instruction stays one.
  std::vector<int32_t> first(code.size());
  int32_t n = 0;
  // First pass: first[i] is where instruction i lands in Code. A match, the text "abc" and a split
  // get 0, 1 and 4, with n = 5.
  for (size_t i = 0; i < code.size(); ++i) {
    first[i] = n;
    int32_t size = 1;
    if (code[i].Op == soConsume) {
      const TPatternToken* t = code[i].Token;
      if (t->Kind == tkText) {
        if (t->Text.size() > size_t(kMaxTextUnits)) return nullptr;
        size = std::max<int32_t>(1, int32_t(t->Text.size()));
      } else if (!IsSingleUnitKind(t->Kind)) {
        return nullptr;
      }
    }
    n += size;
  }
  auto at = [&first](int32_t pc) { return pc < 0 ? -1 : first[size_t(pc)]; };
  d->Code.resize(size_t(n));
  for (size_t i = 0; i < code.size(); ++i) {
    const TStartInstr& in = code[i];
    TInstr* out = &d->Code[size_t(first[i])];
    out->Op = in.Op;
    out->Token = in.Token;
    out->Out = at(in.Out);
    out->Out2 = at(in.Out2);
    if (in.Op == soConsume && in.Token->Kind == tkText) {
      const int32_t m = int32_t(in.Token->Text.size());
      // An empty text still holds the one slot counted for it above, so it becomes a jump to the
      // Out already set.
      if (m == 0) {
        out->Op = soJump;
        continue;
      }
      for (int32_t k = 0; k < m; ++k) {
        TInstr& u = out[k];
        u.Op = soConsume;
        u.Token = in.Token;
        u.TextIndex = k;
        u.Out = k + 1 < m ? first[i] + k + 1 : at(in.Out);
      }
    } else if (in.Op == soAssert) {
      // Each assert instruction takes a bit of its own, even when two share a Token. The limit
      // keeps a mask within 16 bits, which the packing of highKey in StepSlow relies on.
      if (int32_t(d->Asserts.size()) >= kMaxAsserts) return nullptr;
      out->Assert = int32_t(d->Asserts.size());
      d->Asserts.push_back(in.Token);
    }
  }
  d->Entry = at(program.Entry);
  if (d->Entry < 0) return nullptr;

  SetClosureNeeds<soAssert, soJump, soSplit>(*d, n);

  SetEntryReach<soMatch, soConsume, soSplit, soJump, soAssert>(*d, n);
  return d;
}

bool TStartDfa::EntryMayConsume(char16_t c) const {
  for (const int32_t pc : EntryConsumers)
    if (Accepts(Code[size_t(pc)], c)) return true;
  return false;
}

bool TStartDfa::EntryMayConsumeHigh() const {
  for (const int32_t pc : EntryConsumers) {
    const TInstr& in = Code[size_t(pc)];
    // A caseless text counts as unsure, because a unit from U+0100 up may fold to one below it.
    if (in.TextIndex >= 0 ? in.Token->Caseless != 0 || in.Token->Text[size_t(in.TextIndex)] >= 256
                          : SingleUnitMayAcceptHigh(in.Token))
      return true;
  }
  return false;
}

// The test of one unit: a text compares unit by unit, folded as the text
// is (what the backtracker's text test does).
bool TStartDfa::Accepts(const TInstr& in, char16_t c) const {
  if (in.TextIndex >= 0) {
    const TPatternToken* t = in.Token;
    const char16_t u = t->Caseless != 0 ? FoldCaseChar(c, TCaseMode(t->Caseless)) : c;
    return u == t->Text[size_t(in.TextIndex)];
  }
  return SingleUnitAccepts(in.Token, c);
}

// Empties the Seen set in constant time by changing the stamp that means "seen". When the counter
// wraps to 0, old stamps could equal new ones, so the vector is really cleared then.
void TStartDfa::NextStamp() {
  if (++Stamp == 0) {
    std::fill(Seen.begin(), Seen.end(), 0);
    Stamp = 1;
  }
}

bool TStartDfa::CloseGroup(size_t from, size_t to, uint32_t mask) {
  Work.assign(Pre.begin() + std::ptrdiff_t(from), Pre.begin() + std::ptrdiff_t(to));
  const size_t begin = Items.size();
  bool match = false;
  while (!Work.empty()) {
    const int32_t pc = Work.back();
    Work.pop_back();
    // The stamp stays the same for all groups of one state, so this also drops what an earlier
    // group reached, not just loops within this group.
    if (Seen[size_t(pc)] == Stamp) continue;
    Seen[size_t(pc)] = Stamp;
    const TInstr& in = Code[size_t(pc)];
    switch (in.Op) {
      case soMatch: match = true; break;
      case soConsume: Items.push_back(pc); break;
      case soSplit: Work.push_back(in.Out2); Work.push_back(in.Out); break;
      case soJump: Work.push_back(in.Out); break;
      case soAssert:
        if ((mask >> in.Assert) & 1u) Work.push_back(in.Out);
        break;
      case soFail: break;
    }
  }
  if (Items.size() == begin && !match) return false;
  // Sorting makes the list independent of the order of the walk, so equal sets of instructions
  // intern as one state.
  std::sort(Items.begin() + std::ptrdiff_t(begin), Items.end());
  Items.push_back(match ? kGroupMatched : kGroupEnd);
  return true;
}

int32_t TStartDfa::Intern() {
  const auto found = Index.find(Items);
  if (found != Index.end()) return found->second;
  // Checked after the lookup, so a known state is still answered when the table is full. The last
  // state added may overshoot the cap.
  if (Memory > MemoryCap) return kCacheFull;
  TState s;
  s.Items = Items;
  // The next step may also add a new start, so its tests are needed whatever the items are.
  s.Needs = EntryNeedMask;
  for (const int32_t x : Items) {
    if (x >= 0) {
      s.Needs |= ReachNeeds[size_t(Code[size_t(x)].Out)];
    } else {
      // For items {4, 7, -1, -2}, group 0 waits at 4 and 7 and group 1 has only matched, giving
      // Groups = 2 and MatchGroup = 1.
      if (x == kGroupMatched && s.MatchGroup < 0) s.MatchGroup = s.Groups;
      ++s.Groups;
    }
  }
  const int32_t id = int32_t(States.size());
  Memory += int64_t(sizeof(TState)) + 2 * int64_t(Items.size() * sizeof(int32_t)) + 64;
  States.push_back(std::move(s));
  Index.emplace(Items, id);
  return id;
}

int32_t TStartDfa::Initial(uint32_t mask) {
  for (const auto& known : InitialIds)
    if (known.first == mask) return known.second;
  NextStamp();
  Items.clear();
  Pre.assign(1, Entry);
  CloseGroup(0, 1, mask);
  const int32_t id = Intern();
  if (id < 0) return -1;
  InitialIds.emplace_back(mask, id);
  return id;
}

TStartDfa::TTrans TStartDfa::StepSlow(int32_t state, char16_t c, uint32_t mask, bool fresh) {
  TTrans tr;
  const uint32_t key = (mask << 1) | (fresh ? 1u : 0u);
  // The unit takes bits 0 to 15, the key of at most 17 bits starts at bit 16, and the state starts
  // at bit 40, so the fields don't overlap.
  const uint64_t highKey = (uint64_t(uint32_t(state)) << 40) | (uint64_t(key) << 16) | c;
  if (c >= 256) {
    const auto found = HighTrans.find(highKey);
    if (found != HighTrans.end()) return found->second;
  }
  if (Memory > MemoryCap) {
    tr.Next = kCacheFull;
    return tr;
  }
  NextStamp();
  Items.clear();
  Origin.clear();
  Pre.clear();
  {
    // Each group's instructions that take c lead to what the group holds
    // next; an instruction an earlier group reached is not followed again.
    const std::vector<int32_t>& items = States[size_t(state)].Items;
    int16_t group = 0;
    size_t from = 0;
    for (const int32_t x : items) {
      if (x >= 0) {
        const TInstr& in = Code[size_t(x)];
        if (Accepts(in, c)) Pre.push_back(in.Out);
        continue;
      }
      // A group none of whose instructions took c, or whose closure comes out empty, gets no
      // Origin entry: that start is dead.
      if (from < Pre.size() && CloseGroup(from, Pre.size(), mask)) Origin.push_back(group);
      from = Pre.size();
      ++group;
    }
    if (fresh) {
      Pre.push_back(Entry);
      if (CloseGroup(from, Pre.size(), mask)) Origin.push_back(-1);
    }
  }
  if (int32_t(Origin.size()) > kMaxGroups) {
    tr.Next = kTooMany;
    return tr;
  }
  // Intern may grow States and move its elements, so the items reference above must not outlive
  // its block, and the state is looked up again below.
  tr.Next = Intern();
  if (tr.Next < 0) return tr;
  const size_t count = Origin.size();
  bool prefix = true;
  // Origin {0, 1, -1} is a prefix plus a new start and needs no list. If old group 1 died, {0, 2,
  // -1} is stored in Maps as 3, 0, 2, -1.
  for (size_t j = 0; j < count && prefix; ++j) prefix = Origin[j] == int16_t(j) || (j + 1 == count && Origin[j] < 0);
  if (count == 1 && Origin[0] < 0) {
    tr.Map = kMapFreshOnly;
  } else if (prefix && count > 0 && Origin[count - 1] < 0) {
    tr.Map = kMapSameFresh;
  } else if (prefix) {
    tr.Map = kMapSame;
  } else {
    tr.Map = int32_t(Maps.size());
    Maps.push_back(int16_t(count));
    Maps.insert(Maps.end(), Origin.begin(), Origin.end());
    Memory += int64_t((count + 1) * sizeof(int16_t));
  }
  if (c < 256) {
    TState& s = States[size_t(state)];
    int32_t table = -1;
    for (const auto& t : s.Tables)
      if (t.first == key) table = t.second;
    if (table < 0) {
      // Tables are kept as offsets into the pool, since the resize may move it. New entries have
      // Next = -1, which sends Step back here.
      table = int32_t(TablePool.size());
      TablePool.resize(TablePool.size() + 256);
      s.Tables.emplace_back(key, table);
      Memory += int64_t(256 * sizeof(TTrans));
    }
    TablePool[size_t(table) + c] = tr;
  } else {
    HighTrans[highKey] = tr;
    Memory += 48;
  }
  return tr;
}

int32_t TStartDfa::Clear(int32_t keep) {
  std::vector<int32_t> kept;
  // The items are copied before States is emptied. Interning them again keeps the groups in order,
  // so offsets held beside the state still line up, and it can't fail for lack of room because
  // Memory is 0.
  if (keep >= 0) kept = States[size_t(keep)].Items;
  States.clear();
  Index.clear();
  TablePool.clear();
  HighTrans.clear();
  Maps.clear();
  InitialIds.clear();
  Memory = 0;
  ++ClearCount;
  if (keep < 0) return -1;
  Items = std::move(kept);
  return Intern();
}

}  // namespace vtq
