#include "pattern/match_dfa.h"

#include <algorithm>
#include <array>

#include "pattern/dfa_entry.h"
#include "pattern/literal_scan.h"
#include "pattern/single_unit_test.h"

namespace vtq {

std::unique_ptr<TMatchDfa> TMatchDfa::Build(const TMatchProgram& program, int64_t memoryCap) {
  auto d = std::make_unique<TMatchDfa>();
  d->MemoryCap = std::max<int64_t>(memoryCap, 16 * 1024);
  const std::vector<TMatchInstr>& code = program.Code;
  // A text becomes one instruction per unit; every other instruction stays one.
  std::vector<int32_t> first(code.size());
  int32_t n = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    first[i] = n;
    int32_t size = 1;
    if (code[i].Op == moConsume) {
      const TPatternToken* t = code[i].Token;
      if (t->Backward) return nullptr;
      if (t->Kind == tkText) {
        if (t->Text.size() > size_t(kMaxTextUnits)) return nullptr;
        size = std::max<int32_t>(1, int32_t(t->Text.size()));
      } else if (!IsSingleUnitKind(t->Kind)) {
        return nullptr;
      }
    } else if (code[i].Op == moConsumeMax || code[i].Op == moAtomic || code[i].Op == moAtomicEnd) {
      // Ways the automaton cannot keep apart: the first way through wins.
      return nullptr;
    }
    n += size;
  }
  auto at = [&first](int32_t pc) { return pc < 0 ? -1 : first[size_t(pc)]; };
  d->Code.resize(size_t(n));
  for (size_t i = 0; i < code.size(); ++i) {
    const TMatchInstr& in = code[i];
    TInstr* out = &d->Code[size_t(first[i])];
    out->Token = in.Token;
    out->Out = at(in.Out);
    out->Out2 = at(in.Out2);
    switch (in.Op) {
      case moMatch: out->Op = dMatch; break;
      case moSplit: out->Op = dSplit; break;
      case moOpen: case moClose: case moUnset: case moUnsetSkipped: out->Op = dJump; break;
      case moConsumeMax: case moAtomic: case moAtomicEnd: case moBackref: return nullptr;
      case moFail: out->Op = dFail; break;
      case moAssert:
      case moNotNext:
      case moLook: {
        out->Op = dAssert;
        const bool notNext = in.Op == moNotNext;
        // (A lookaround token is never another kind of test.)
        int32_t bit = -1;
        for (size_t k = 0; k < d->Asserts.size() && bit < 0; ++k)
          if (d->Asserts[k] == in.Token && (d->NotNext[k] != 0) == notNext) bit = int32_t(k);
        if (bit < 0) {
          if (int32_t(d->Asserts.size()) >= kMaxAsserts) return nullptr;
          bit = int32_t(d->Asserts.size());
          d->Asserts.push_back(in.Token);
          d->NotNext.push_back(notNext ? 1 : 0);
          d->Look.push_back(in.Op == moLook ? 1 : 0);
        }
        out->Assert = bit;
        break;
      }
      case moConsume: {
        out->Op = dConsume;
        if (in.Token->Kind != tkText) break;
        const int32_t m = int32_t(in.Token->Text.size());
        if (m == 0) {
          out->Op = dJump;
          break;
        }
        for (int32_t k = 0; k < m; ++k) {
          TInstr& u = out[k];
          u.Op = dConsume;
          u.Token = in.Token;
          u.TextIndex = k;
          u.Out = k + 1 < m ? first[i] + k + 1 : at(in.Out);
        }
        break;
      }
    }
    if ((out->Op == dJump || out->Op == dConsume || out->Op == dAssert || out->Op == dSplit) && out->Out < 0)
      return nullptr;
    if (out->Op == dSplit && out->Out2 < 0) return nullptr;
  }
  d->Entry = at(program.Entry);
  if (d->Entry < 0) return nullptr;

  // The tests on the one way from the entry up to its first choice or unit.
  for (int32_t pc = d->Entry, steps = 0; pc >= 0 && steps < n && d->EntryLookbehind < 0; ++steps) {
    const TInstr& in = d->Code[size_t(pc)];
    if (in.Op == dAssert && d->Look[size_t(in.Assert)] != 0 && in.Token->Backward && !in.Token->Negative)
      d->EntryLookbehind = in.Assert;
    if (in.Op != dAssert && in.Op != dJump) break;
    pc = in.Out;
  }

  SetClosureNeeds<dAssert, dJump, dSplit>(*d, n);

  SetEntryReach<dMatch, dConsume, dSplit, dJump, dAssert>(*d, n);
  d->EntryHigh = false;
  for (const int32_t pc : d->EntryConsumers)
    if (d->MayAcceptHigh(d->Code[size_t(pc)])) d->EntryHigh = true;

  // The tests that tell units from 256 up apart: one per instruction that
  // may accept such a unit, units of texts with the same character and
  // folding sharing one. With more than fit a signature every such unit
  // goes through the hash table.
  for (int32_t pc = 0; pc < n && d->HighTests.size() <= 64; ++pc) {
    const TInstr& in = d->Code[size_t(pc)];
    if (in.Op != dConsume || !d->MayAcceptHigh(in)) continue;
    const bool known = std::any_of(d->HighTests.begin(), d->HighTests.end(), [&](int32_t k) {
      const TInstr& other = d->Code[size_t(k)];
      if (in.TextIndex < 0 || other.TextIndex < 0) return other.Token == in.Token && other.TextIndex == in.TextIndex;
      return other.Token->Caseless == in.Token->Caseless &&
             other.Token->Text[size_t(other.TextIndex)] == in.Token->Text[size_t(in.TextIndex)];
    });
    if (!known) d->HighTests.push_back(pc);
  }
  for (TInstr& in : d->Code) {
    if (in.Op != dConsume || in.TextIndex >= 0) continue;
    const TPatternToken* t = in.Token;
    if (t->MinCount < kMinChain && (t->MaxCount < kMinChain || t->MaxCount == kPatternUnbounded)) continue;
    bool low[256];
    SingleUnitLow(t, low);
    in.ChainCopy = std::count(low, low + 256, true) >= kMinChainUnits;
  }
  d->HighClassOf.assign(0x10000 - 256, 0);
  return d;
}

namespace {

// Whether a unit from 256 up folds to `folded` in case mode `mode` (true
// where there are too many such units to tell).
bool FoldsFromHigh(char16_t folded, uint8_t mode) {
  std::array<char16_t, 8> units{};
  size_t count = 0;
  if (!UnitsFoldingTo(folded, mode, units.data(), units.size(), count)) return true;
  return std::any_of(units.begin(), units.begin() + count, [](char16_t u) { return u >= 256; });
}

}  // namespace

// (A caseless letter takes a unit from 256 up where one folds to it: the
// Kelvin sign to k, the long s to s; most take none.)
bool TMatchDfa::MayAcceptHigh(const TInstr& in) const {
  const TPatternToken* t = in.Token;
  if (in.TextIndex >= 0) {
    const char16_t u = t->Text[size_t(in.TextIndex)];
    return t->Caseless != 0 ? FoldsFromHigh(u, t->Caseless) : u >= 256;
  }
  if (t->Kind == tkChar && !t->Negated && t->Caseless != 0) return FoldsFromHigh(t->Ch, t->Caseless);
  return SingleUnitMayAcceptHigh(t);
}

// Whether in accepts every unit from 256 up (a negated set of units below
// 256, any character).
bool TMatchDfa::AcceptsEveryHigh(const TInstr& in) const {
  if (in.TextIndex >= 0) return false;
  const TPatternToken* t = in.Token;
  switch (t->Kind) {
    case tkAnyChar: return true;
    case tkChar: return t->Negated && t->Caseless == 0 && t->Ch < 256;
    case tkCharClass: return t->Negated && t->CharSet->High < 256;
    default: return false;
  }
}

int TMatchDfa::ClassifyHigh(char16_t c) {
  uint8_t k = 255;
  if (HighTests.size() <= 64) {
    uint64_t signature = 0;
    for (size_t b = 0; b < HighTests.size(); ++b)
      if (Accepts(Code[size_t(HighTests[b])], c)) signature |= uint64_t(1) << b;
    const auto found = std::find(HighSignatures.begin(), HighSignatures.end(), signature);
    if (found != HighSignatures.end()) {
      k = uint8_t(found - HighSignatures.begin() + 1);
    } else if (HighSignatures.size() < size_t(kHighClasses)) {
      HighSignatures.push_back(signature);
      k = uint8_t(HighSignatures.size());
    }
  }
  HighClassOf[size_t(c) - 256] = k;
  return k <= kHighClasses ? 255 + k : -1;
}

int TMatchDfa::FirstTwins(char16_t c) {
  Twins.assign(0x10000 - 256, kTwinUnknown);
  TwinLow.clear();
  // (Every instruction is asked about every unit below 256 once: a long
  // program, a list of many words, gets no twins.)
  if (TwinKey && HighTests.size() <= 63 && Code.size() <= size_t(kMaxTwinCode)) {
    TwinLow.resize(256);
    for (int u = 0; u < 256; ++u) {
      uint64_t tests = 0;
      for (size_t b = 0; b < HighTests.size(); ++b)
        if (Accepts(Code[size_t(HighTests[b])], char16_t(u))) tests |= uint64_t(1) << b;
      TwinLow[size_t(u)] = {tests, TwinKey(char16_t(u))};
    }
    const TInstr* last = nullptr;
    for (const TInstr& in : Code) {
      // (The copies of a counted repetition test alike.)
      if (in.Op != dConsume || (last != nullptr && last->Token == in.Token && last->TextIndex == in.TextIndex) ||
          MayAcceptHigh(in))
        continue;
      last = &in;
      for (int u = 0; u < 256; ++u)
        if (Accepts(in, char16_t(u))) TwinLow[size_t(u)].first |= uint64_t(1) << 63;
    }
  }
  return FindTwin(c);
}

int TMatchDfa::FindTwin(char16_t c) {
  int twin = -1;
  if (!TwinLow.empty()) {
    // (c's tests among HighTests: an instruction that may take units from
    // 256 up and is not among them tests as one that is.)
    uint64_t tests = 0;
    for (size_t b = 0; b < HighTests.size(); ++b)
      if (Accepts(Code[size_t(HighTests[b])], c)) tests |= uint64_t(1) << b;
    const std::pair<uint64_t, uint64_t> want{tests, TwinKey(c)};
    for (int u = 0; u < 256 && twin < 0; ++u)
      if (TwinLow[size_t(u)] == want) twin = u;
  }
  Twins[size_t(c) - 256] = int16_t(twin);
  return twin;
}

bool TMatchDfa::EntryMayConsume(char16_t c) const {
  for (const int32_t pc : EntryConsumers)
    if (Accepts(Code[size_t(pc)], c)) return true;
  return false;
}


// The test of one unit: a text compares unit by unit, folded as the text
// is (what the backtracker's text test does).
bool TMatchDfa::Accepts(const TInstr& in, char16_t c) const {
  if (in.TextIndex >= 0) {
    const TPatternToken* t = in.Token;
    const char16_t u = t->Caseless != 0 ? FoldCaseChar(c, TCaseMode(t->Caseless)) : c;
    return u == t->Text[size_t(in.TextIndex)];
  }
  return SingleUnitAccepts(in.Token, c);
}

void TMatchDfa::NextStamp() {
  if (++Stamp == 0) {
    std::fill(Seen.begin(), Seen.end(), 0);
    Stamp = 1;
  }
}

// Depth first, the first way out of a choice before the second, so that
// instructions come out in the backtracker's order; an instruction is taken
// where it is reached first.
bool TMatchDfa::Close(int32_t pc, uint32_t mask, bool refuse, bool* refused) {
  Work.assign(1, pc);
  while (!Work.empty()) {
    const int32_t x = Work.back();
    Work.pop_back();
    if (Seen[size_t(x)] == Stamp) continue;
    Seen[size_t(x)] = Stamp;
    const TInstr& in = Code[size_t(x)];
    switch (in.Op) {
      case dMatch:
        if (refuse) {
          *refused = true;
          break;
        }
        // Whatever comes after the end has a lower priority.
        Work.clear();
        return true;
      case dConsume: Key.push_back(x); break;
      case dSplit: Work.push_back(in.Out2); Work.push_back(in.Out); break;
      case dJump: Work.push_back(in.Out); break;
      case dAssert:
        if ((mask >> in.Assert) & 1u) Work.push_back(in.Out);
        break;
      case dFail: break;
    }
  }
  return false;
}

int32_t TMatchDfa::Intern(bool match, bool refused, bool search, bool idle) {
  Key.push_back(-1 - (match ? 1 : 0) - (refused ? 2 : 0) - (search ? 4 : 0) - (idle ? 8 : 0));
  const auto found = Index.find(Key);
  if (found != Index.end()) return found->second;
  if (Memory > MemoryCap) return kCacheFull;
  TState s;
  s.Items.assign(Key.begin(), Key.end() - 1);
  s.Match = match;
  s.Refused = refused;
  s.Search = search;
  s.Idle = idle;
  for (const int32_t x : s.Items) {
    const TInstr& in = Code[size_t(x)];
    s.Needs |= ReachNeeds[size_t(in.Out)];
    // (A search state's next state holds a new start too: no chain.)
    if (in.ChainCopy && !search) s.Chain = kChainUnknown;
  }
  const int32_t id = int32_t(States.size());
  if (id >= (int32_t(1) << (31 - kCodeShift)) - 1) return kCacheFull;
  Memory += int64_t(sizeof(TState)) + 2 * int64_t(Key.size() * sizeof(int32_t)) + 64 + kRowWidth * int64_t(sizeof(int32_t));
  States.push_back(std::move(s));
  Rows.resize(Rows.size() + kRowWidth, -1);
  Index.emplace(Key, id);
  return id;
}

int32_t TMatchDfa::Initial(uint32_t mask, bool refuseEmpty) {
  const uint64_t key = (uint64_t(mask) << 1) | (refuseEmpty ? 1u : 0u);
  for (const auto& known : InitialIds)
    if (known.first == key) return known.second;
  NextStamp();
  Key.clear();
  bool refused = false;
  const bool match = Close(Entry, mask, refuseEmpty, &refused);
  const int32_t id = Intern(match, refused);
  if (id < 0) return id;
  InitialIds.emplace_back(key, id);
  return id;
}

int32_t TMatchDfa::SearchEntry() {
  if (SearchEntryId >= 0) return SearchEntryId;
  NextStamp();
  Key.clear();
  // (SearchUsable: the closure reads no test and reaches no match.)
  Close(Entry, 0, false, nullptr);
  const int32_t id = Intern(false, false, true, true);
  if (id >= 0) SearchEntryId = id;
  return id;
}

int32_t TMatchDfa::StepSlow(int32_t state, char16_t c, uint32_t mask) {
  const int column = mask == 0 ? Column(c) : -1;
  const bool cached = state < (1 << 23);
  const uint64_t highKey = (uint64_t(uint32_t(state)) << 40) | (uint64_t(mask) << 16) | c;
  if (c >= 256 && column < 0 && cached) {
    const auto found = HighTrans.find(highKey);
    if (found != HighTrans.end()) return found->second;
  }
  if (Memory > MemoryCap) return kCacheFull;
  NextStamp();
  Key.clear();
  bool match = false;
  {
    const std::vector<int32_t>& items = States[size_t(state)].Items;
    for (const int32_t x : items) {
      const TInstr& in = Code[size_t(x)];
      if (Accepts(in, c) && Close(in.Out, mask, false, nullptr)) {
        match = true;
        break;
      }
    }
  }
  // A search state that reached no end takes a new start after the paths
  // alive, less what they reached already (the new start would go on from
  // there as they do, later).
  const bool search = States[size_t(state)].Search && !match;
  const bool idle = search && Key.empty();
  if (search) Close(Entry, 0, false, nullptr);
  const int32_t next = Intern(match, false, search, idle);
  if (next < 0) return next;
  if (column >= 0) {
    Rows[size_t(state) * kRowWidth + size_t(column)] = CodeOf(next);
  } else if (c < 256) {
    TState& s = States[size_t(state)];
    int32_t table = -1;
    for (const auto& t : s.Tables)
      if (t.first == mask) table = t.second;
    if (table < 0) {
      table = int32_t(TablePool.size());
      TablePool.resize(TablePool.size() + 256, -1);
      s.Tables.emplace_back(mask, table);
      Memory += int64_t(256 * sizeof(int32_t));
    }
    TablePool[size_t(table) + c] = next;
  } else if (cached) {
    HighTrans[highKey] = next;
    Memory += 48;
  }
  return next;
}

const TUnitFilter* TMatchDfa::MakeAccelerator(int32_t state) {
  // Every unit below 256 is followed once (the row fills as a side effect).
  States[size_t(state)].Accel = kAccelNone;
  if (States[size_t(state)].Needs != 0) return nullptr;
  std::array<bool, 256> leave{};
  int stay = 0;
  for (int c = 0; c < 256; ++c) {
    const int32_t next = Step(state, char16_t(c), 0);
    if (next < 0) return nullptr;
    leave[size_t(c)] = next != state;
    if (next == state) ++stay;
  }
  // (A loop over a few units is left soon anyway.)
  if (stay < 16) return nullptr;
  // Where each instruction of the state accepts either every unit from 256
  // up or none, all of them lead to the same state: when that is the state
  // itself the scan passes over them too.
  bool highLeaves = true;
  {
    const std::vector<int32_t>& items = States[size_t(state)].Items;
    const bool uniform = std::all_of(items.begin(), items.end(), [this](int32_t x) {
      const TInstr& in = Code[size_t(x)];
      return !MayAcceptHigh(in) || AcceptsEveryHigh(in);
    });
    if (uniform) {
      const int32_t next = Step(state, char16_t(0x100), 0);
      if (next < 0) return nullptr;
      highLeaves = next != state;
    }
  }
  Accels.push_back(TUnitFilter::BuildWith([&leave](char16_t c) { return leave[c]; }, highLeaves));
  Memory += int64_t(sizeof(TUnitFilter));
  States[size_t(state)].Accel = int32_t(Accels.size()) - 1;
  return &Accels.back();
}

bool TMatchDfa::ChainStops(int32_t state, TUnitFilter& stops, char16_t& unit, uint64_t& passing, bool& byClass) {
  const TState& s = States[size_t(state)];
  const std::vector<int32_t>& items = s.Items;
  if (s.Match || items.empty() || items.size() > 64) return false;
  // Per unit below 256 the items that take it, by bit (a single-unit test
  // read from its set at once, a text's unit by its folding); the set other
  // than none that most units are taken by is the one the chain goes on
  // with (T[a-z ]{4,30}?z: most units end the run).
  std::array<uint64_t, 256> takes{};
  for (size_t b = 0; b < items.size(); ++b) {
    const TInstr& in = Code[size_t(items[b])];
    bool low[256];
    if (in.TextIndex < 0) {
      SingleUnitLow(in.Token, low);
    } else {
      std::fill(low, low + 256, false);
      const char16_t u = in.Token->Text[size_t(in.TextIndex)];
      if (in.Token->Caseless == 0) {
        if (u < 256) low[u] = true;
      } else {
        for (int c = 0; c < 256; ++c) low[c] = Accepts(in, char16_t(c));
      }
    }
    for (int c = 0; c < 256; ++c) takes[size_t(c)] |= uint64_t(low[c]) << b;
  }
  // (A few distinct sets: counted in a short list.)
  std::array<std::pair<uint64_t, int>, 8> counts{};
  size_t kinds = 0;
  for (const uint64_t m : takes) {
    size_t k = 0;
    while (k < kinds && counts[k].first != m) ++k;
    if (k == kinds) {
      if (kinds == counts.size()) return false;
      counts[kinds++] = {m, 0};
    }
    ++counts[k].second;
  }
  uint64_t pass = 0;
  int most = 0;
  for (size_t k = 0; k < kinds; ++k)
    if (counts[k].first != 0 && counts[k].second > most) {
      most = counts[k].second;
      pass = counts[k].first;
    }
  if (pass == 0 || most < kMinChainUnits) return false;
  // (No test read on the way to the next state: it is the same under every
  // outcome.)
  for (size_t b = 0; b < items.size(); ++b)
    if (((pass >> b) & 1u) != 0 && ReachNeeds[size_t(Code[size_t(items[b])].Out)] != 0) return false;
  // Units from 256 up go on where every item takes all of them or none
  // (as for the accelerators) and those that take them are the same set.
  uint64_t high = 0;
  bool uniform = true;
  for (size_t b = 0; b < items.size() && uniform; ++b) {
    const TInstr& in = Code[size_t(items[b])];
    if (AcceptsEveryHigh(in)) high |= uint64_t(1) << b;
    else if (MayAcceptHigh(in)) uniform = false;
  }
  stops = TUnitFilter::BuildWith([&](char16_t c) { return takes[c] != pass; }, !(uniform && high == pass));
  unit = char16_t(std::find(takes.begin(), takes.end(), pass) - takes.begin());
  passing = pass;
  byClass = !uniform;
  return true;
}

bool TMatchDfa::SameTests(int32_t state, const std::vector<int32_t>& items) const {
  const std::vector<int32_t>& own = States[size_t(state)].Items;
  if (own.size() != items.size()) return false;
  for (size_t b = 0; b < own.size(); ++b) {
    const TInstr& x = Code[size_t(own[b])];
    const TInstr& y = Code[size_t(items[b])];
    if (x.Token != y.Token || x.TextIndex != y.TextIndex) return false;
  }
  return true;
}

bool TMatchDfa::ChainTakes(const TChain& chain, char16_t c) const {
  uint64_t m = 0;
  for (size_t b = 0; b < chain.Items.size(); ++b)
    if (Accepts(Code[size_t(chain.Items[b])], c)) m |= uint64_t(1) << b;
  return m == chain.Pass;
}

TMatchDfa::TChain* TMatchDfa::MakeChain(int32_t state, int32_t& at) {
  // Every state of the chain is marked as it is met (a way back to one of
  // them ends the chain there).
  const int32_t id = int32_t(Chains.size());
  TChain chain;
  std::vector<int32_t> members;
  int32_t cur = state;
  while (int32_t(members.size()) < kMaxChain) {
    if (States[size_t(cur)].Chain != kChainUnknown) break;
    if (!members.empty() && SameTests(cur, chain.Items)) {
      // (The same tests in the same order as the first state: the same
      // stops, where no test is read after them.)
      const TState& s = States[size_t(cur)];
      bool quiet = !s.Match;
      for (size_t b = 0; b < s.Items.size() && quiet; ++b)
        quiet = ((chain.Pass >> b) & 1u) == 0 || ReachNeeds[size_t(Code[size_t(s.Items[b])].Out)] == 0;
      if (!quiet) break;
      const int32_t next = Step(cur, chain.Unit, 0);
      if (next < 0) break;
      States[size_t(cur)].Chain = id;
      States[size_t(cur)].ChainAt = int32_t(members.size());
      members.push_back(cur);
      cur = next;
      continue;
    }
    TUnitFilter stops(TUnitFilter::kUnfilled);
    char16_t unit = 0;
    uint64_t pass = 0;
    bool byClass = false;
    if (!ChainStops(cur, stops, unit, pass, byClass)) break;
    if (members.empty()) {
      chain.Unit = unit;
      chain.Stops = stops;
      chain.HighByClass = byClass;
      chain.Pass = pass;
      chain.Items = States[size_t(cur)].Items;
    } else if (stops.Low != chain.Stops.Low || stops.High != chain.Stops.High || pass != chain.Pass ||
               byClass != chain.HighByClass) {
      break;
    } else if (byClass) {
      // (Units from 256 up go on by the first state's tests.)
      break;
    }
    const int32_t next = Step(cur, unit, 0);
    if (next < 0) break;
    States[size_t(cur)].Chain = id;
    States[size_t(cur)].ChainAt = int32_t(members.size());
    members.push_back(cur);
    cur = next;
  }
  if (int32_t(members.size()) < kMinChain) {
    for (const int32_t m : members) States[size_t(m)].Chain = kChainNone;
    States[size_t(state)].Chain = kChainNone;
    return nullptr;
  }
  chain.AsciiStops = TUnitFilter::BuildWith([&chain](char16_t c) { return c >= 128 || chain.Stops.Low[c]; }, true);
  chain.Codes.reserve(members.size() + 1);
  for (const int32_t m : members) chain.Codes.push_back(CodeOf(m));
  chain.Codes.push_back(CodeOf(cur));
  Memory += int64_t(sizeof(TChain)) + int64_t((chain.Codes.size() + chain.Items.size()) * sizeof(int32_t));
  Chains.push_back(std::move(chain));
  ++ChainCount;
  at = 0;
  return &Chains.back();
}

int32_t TMatchDfa::Clear(int32_t keep) {
  std::vector<int32_t> kept;
  bool match = false, refused = false, search = false, idle = false;
  if (keep >= 0) {
    kept = States[size_t(keep)].Items;
    match = States[size_t(keep)].Match;
    refused = States[size_t(keep)].Refused;
    search = States[size_t(keep)].Search;
    idle = States[size_t(keep)].Idle;
  }
  States.clear();
  Index.clear();
  Rows.clear();
  Accels.clear();
  Chains.clear();
  TablePool.clear();
  HighTrans.clear();
  InitialIds.clear();
  SearchEntryId = -1;
  Memory = 0;
  ++ClearCount;
  if (keep < 0) return -1;
  Key = std::move(kept);
  return Intern(match, refused, search, idle);
}

}  // namespace vtq
