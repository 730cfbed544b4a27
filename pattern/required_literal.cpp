#include "pattern/required_literal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "pattern/single_unit_test.h"
#include "pattern/start_program.h"

namespace vtq {

namespace {

// Programs larger than this are not looked at (the look is linear in the
// program per literal tried).
constexpr size_t kMaxProgram = 4096;
// Literals tried, best first, before giving up.
constexpr int kMaxTries = 24;
// Units of a literal kept (the search needs only a few; the rest verify).
constexpr size_t kMaxUnits = 64;
// A distance before the literal beyond this counts as unbounded.
constexpr int64_t kMaxBeforeBound = int64_t(1) << 20;
// The commonness of "any unit" in UnitCommonness's scale (the space is 255).
constexpr int kAnyUnit = 295;
// A required class at least this common (ClassCommonness: the ten digits
// are 233, "\\d" with those of other scripts 236, the lower-case letters
// 294, the capitals 250) is not looked for: its units would be found about
// once a word. (The prefilter stands down all the same where its starts lie
// too close.)
constexpr int kCommonClass = 240;
// What a token that may accept units from 256 up, and does not tell how
// many, counts for them: as many as four units of UnitCommonness's default
// for them.
constexpr int kHighUnitsShare = 4;

bool LiteralToken(const TPatternToken* t) {
  return t != nullptr && ((t->Kind == tkChar && !t->Negated) || (t->Kind == tkText && !t->Text.empty()));
}

// The literal of the straight run of literal tokens from pc on (zero-width
// tests between them are passed: the program does not need them to hold).
TRequiredLiteral LiteralFrom(const std::vector<TStartInstr>& code, int32_t pc) {
  TRequiredLiteral lit;
  for (size_t guard = 0; pc >= 0 && guard < code.size() && lit.Units.size() < kMaxUnits; ++guard) {
    const TStartInstr& in = code[size_t(pc)];
    if (in.Op == soJump || in.Op == soAssert) {
      pc = in.Out;
      continue;
    }
    if (in.Op != soConsume || !LiteralToken(in.Token)) break;
    const TPatternToken* t = in.Token;
    if (t->Kind == tkChar) {
      lit.Units.push_back(t->Ch);
      lit.Modes.push_back(t->Caseless);
    } else {
      for (const char16_t u : t->Text) {
        if (lit.Units.size() >= kMaxUnits) break;
        lit.Units.push_back(u);
        lit.Modes.push_back(t->Caseless);
      }
    }
    pc = in.Out;
  }
  return lit;
}

int FoldedCommonness(char16_t u, uint8_t mode) {
  int c = UnitCommonness(u);
  if (mode != 0 && u >= u'a' && u <= u'z') c = std::max(c, UnitCommonness(char16_t(u - 32))) + 4;
  return c;
}

// Lower is better: how often the literal's two rarest units would be
// candidates, in the log scale of UnitCommonness.
int LiteralCost(const TRequiredLiteral& lit) {
  int first = kAnyUnit, second = kAnyUnit;
  for (size_t i = 0; i < lit.Units.size(); ++i) {
    const int c = FoldedCommonness(lit.Units[i], lit.Modes[i]);
    if (c < first) {
      second = first;
      first = c;
    } else if (c < second) {
      second = c;
    }
  }
  return first + second;
}

void Successors(const TStartInstr& in, int32_t out[2], int& n) {
  n = 0;
  switch (in.Op) {
    case soMatch: case soFail: return;
    case soSplit:
      if (in.Out >= 0) out[n++] = in.Out;
      if (in.Out2 >= 0) out[n++] = in.Out2;
      return;
    default:
      if (in.Out >= 0) out[n++] = in.Out;
      return;
  }
}

// Instructions reachable from `from` without passing `avoid`.
std::vector<uint8_t> Reach(const std::vector<TStartInstr>& code, int32_t from, int32_t avoid) {
  std::vector<uint8_t> seen(code.size(), 0);
  if (from == avoid) return seen;
  std::vector<int32_t> stack{from};
  seen[size_t(from)] = 1;
  while (!stack.empty()) {
    const int32_t pc = stack.back();
    stack.pop_back();
    int32_t out[2];
    int n = 0;
    Successors(code[size_t(pc)], out, n);
    for (int k = 0; k < n; ++k) {
      const int32_t q = out[k];
      if (q == avoid || seen[size_t(q)]) continue;
      seen[size_t(q)] = 1;
      stack.push_back(q);
    }
  }
  return seen;
}

// The least and most units one repetition of a consuming token takes (-1:
// no bound known).
void ConsumeWidth(const TPatternToken* t, int32_t& lo, int32_t& hi) {
  if (IsSingleUnitKind(t->Kind)) {
    lo = hi = 1;
  } else if (t->Kind == tkText) {
    lo = hi = int32_t(t->Text.size());
  } else if (t->Kind == tkLineBreak) {
    lo = 1;
    hi = 2;
  } else {
    lo = 0;
    hi = -1;
  }
}

// Fills the bounds before the literal that begins at instruction x.
void FillBefore(const TStartProgram& program, int32_t x, TRequiredLiteral& lit) {
  const std::vector<TStartInstr>& code = program.Code;
  const size_t n = code.size();
  lit.BeforeTokens.clear();
  lit.GapTokens.clear();
  if (program.Entry == x) {
    lit.MinBefore = lit.MaxBefore = 0;
    lit.BeforeAny = false;
    lit.GapAny = false;
    return;
  }
  // The instructions on some path from the entry to x (not through x).
  const std::vector<uint8_t> fwd = Reach(code, program.Entry, x);
  std::vector<std::vector<int32_t>> preds(n);
  for (size_t pc = 0; pc < n; ++pc) {
    if (!fwd[pc]) continue;
    int32_t out[2];
    int k = 0;
    Successors(code[pc], out, k);
    for (int j = 0; j < k; ++j) preds[size_t(out[j])].push_back(int32_t(pc));
  }
  std::vector<uint8_t> on(n, 0);
  std::vector<int32_t> stack;
  for (const int32_t p : preds[size_t(x)]) {
    if (!on[size_t(p)]) {
      on[size_t(p)] = 1;
      stack.push_back(p);
    }
  }
  while (!stack.empty()) {
    const int32_t pc = stack.back();
    stack.pop_back();
    for (const int32_t p : preds[size_t(pc)]) {
      if (p == x || on[size_t(p)]) continue;
      on[size_t(p)] = 1;
      stack.push_back(p);
    }
  }
  lit.BeforeAny = false;
  lit.GapAny = false;
  std::vector<int32_t> lo(n, 0), hi(n, 0);
  bool unbounded = false;
  for (size_t pc = 0; pc < n; ++pc) {
    if (!on[pc] || code[pc].Op != soConsume) continue;
    const TPatternToken* t = code[pc].Token;
    ConsumeWidth(t, lo[pc], hi[pc]);
    if (hi[pc] < 0) unbounded = true;
    if (IsSingleUnitKind(t->Kind)) {
      if (std::find(lit.BeforeTokens.begin(), lit.BeforeTokens.end(), t) == lit.BeforeTokens.end())
        lit.BeforeTokens.push_back(t);
    } else {
      lit.BeforeAny = true;
    }
    if (IsSingleUnitKind(t->Kind) || (t->Kind == tkText && !t->Negated)) {
      if (std::find(lit.GapTokens.begin(), lit.GapTokens.end(), t) == lit.GapTokens.end()) lit.GapTokens.push_back(t);
    } else {
      lit.GapAny = true;
    }
  }
  if (lit.BeforeAny) lit.BeforeTokens.clear();
  if (lit.GapAny) lit.GapTokens.clear();
  // Least distance: a search by increasing distance (widths are small).
  {
    std::vector<int64_t> best(n, INT64_MAX);
    std::deque<int32_t> queue{program.Entry};
    best[size_t(program.Entry)] = 0;
    while (!queue.empty()) {
      const int32_t pc = queue.front();
      queue.pop_front();
      int32_t out[2];
      int k = 0;
      Successors(code[size_t(pc)], out, k);
      for (int j = 0; j < k; ++j) {
        const int32_t q = out[j];
        if (q != x && !on[size_t(q)]) continue;
        const int64_t d = best[size_t(pc)] + lo[size_t(pc)];
        if (d < best[size_t(q)]) {
          best[size_t(q)] = d;
          if (q != x) queue.push_back(q);
        }
      }
    }
    lit.MinBefore = int32_t(std::min<int64_t>(best[size_t(x)] == INT64_MAX ? 0 : best[size_t(x)], kMaxBeforeBound));
  }
  // Greatest distance: over the instructions in topological order; a cycle
  // among them (a repetition without bound) leaves it unbounded.
  lit.MaxBefore = -1;
  if (unbounded) return;
  std::vector<int32_t> indegree(n, 0);
  size_t count = 0;
  for (size_t pc = 0; pc < n; ++pc) {
    if (!on[pc]) continue;
    ++count;
    int32_t out[2];
    int k = 0;
    Successors(code[pc], out, k);
    for (int j = 0; j < k; ++j)
      if (on[size_t(out[j])]) ++indegree[size_t(out[j])];
  }
  std::vector<int64_t> far(n, 0);
  std::vector<int32_t> ready;
  for (size_t pc = 0; pc < n; ++pc)
    if (on[pc] && indegree[pc] == 0) ready.push_back(int32_t(pc));
  size_t done = 0;
  int64_t most = 0;
  while (!ready.empty()) {
    const int32_t pc = ready.back();
    ready.pop_back();
    ++done;
    const int64_t d = far[size_t(pc)] + hi[size_t(pc)];
    int32_t out[2];
    int k = 0;
    Successors(code[size_t(pc)], out, k);
    for (int j = 0; j < k; ++j) {
      const int32_t q = out[j];
      if (q == x) most = std::max(most, d);
      if (!on[size_t(q)]) continue;
      far[size_t(q)] = std::max(far[size_t(q)], d);
      if (--indegree[size_t(q)] == 0) ready.push_back(q);
    }
  }
  if (done == count && most <= kMaxBeforeBound) lit.MaxBefore = int32_t(most);
}

}  // namespace

bool TRequiredLiteral::MayPrecede(char16_t c) const {
  if (BeforeAny) return true;
  for (const TPatternToken* t : BeforeTokens)
    if (SingleUnitAccepts(t, c)) return true;
  return false;
}

bool TRequiredLiteral::MayLieBetween(char16_t c) const {
  if (GapAny) return true;
  for (const TPatternToken* t : GapTokens) {
    if (t->Kind != tkText) {
      if (SingleUnitAccepts(t, c)) return true;
      continue;
    }
    // (A text compares the fold of each unit with its own, as a literal's
    // search does.)
    const char16_t f = t->Caseless != 0 ? FoldCaseChar(c, TCaseMode(t->Caseless)) : c;
    if (t->Text.find(f) != std::u16string::npos) return true;
  }
  return false;
}

int UnitCommonness(char16_t c) {
  // Roughly 16 steps per halving of a unit's share of English prose.
  static constexpr char kLetters[] = "etaoinshrdlcumwfgypbvkjxqz";
  if (c == u' ') return 255;
  if (c >= u'a' && c <= u'z') {
    const int rank = int(std::char_traits<char>::find(kLetters, 26, char(c)) - kLetters);
    return 241 - rank * 3 / 2 - (rank >= 19 ? 12 : 0);
  }
  if (c >= u'A' && c <= u'Z') {
    const int rank = int(std::char_traits<char>::find(kLetters, 26, char(c + 32)) - kLetters);
    return 192 - rank;
  }
  if (c >= u'0' && c <= u'9') return 180;
  switch (c) {
    case u'.': case u',': return 205;
    case u'\n': return 210;
    case u'\r': return 190;
    case u'-': case u'\'': case u'"': return 180;
    case u'\t': return 160;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) return 20;
  if (c < 0x80) return 130;
  if (c >= 0xD800 && c <= 0xDFFF) return 120;
  return 150;
}

bool ClassTakesHigh(const TPatternToken* t) {
  // (A class's set holds every unit it accepts, case variants included.)
  const bool lowSet = t->Kind == tkCharClass && !t->Negated && (t->CharSet->High < t->CharSet->Low || t->CharSet->High < 256);
  const bool lowChar = t->Kind == tkChar && !t->Negated && t->Caseless == 0 && t->Ch < 256;
  return !lowSet && !lowChar;
}

namespace {

// The share of ordinary text the characters a single-unit token accepts
// take together, as 2 to the power of ClassCommonness / 16.
double ClassShare(const TPatternToken* t) {
  // Each unit's share, 2 to the power of its commonness / 16 (made once).
  static const std::array<double, 257> shares = [] {
    std::array<double, 257> a{};
    for (int c = 0; c < 257; ++c) a[size_t(c)] = std::exp2(UnitCommonness(char16_t(c)) / 16.0);
    return a;
  }();
  bool low[256];
  SingleUnitLow(t, low);
  double share = 0.0;
  int count = 0;
  for (int c = 0; c < 256; ++c)
    if (low[c]) {
      share += shares[size_t(c)];
      ++count;
    }
  if (ClassTakesHigh(t)) {
    // A class's own units from 256 up (the digits of other scripts beside
    // "0" to "9") count as one unit of UnitCommonness's default per 64 of
    // them; a token whose units there are not counted (a negated class, a
    // category, a script) as kHighUnitsShare units.
    int units = kHighUnitsShare;
    if (t->Kind == tkCharClass && !t->Negated) units = 1 + (t->CharSet->MemberCount() - count) / 64;
    share += units * shares[256];
  }
  return share;
}

// The share of the characters a match may begin with (as ClassShare), where
// every path from the program's entry begins with a single-unit token;
// otherwise (a text, a match that may be empty, a large program) that of
// any unit.
double EntryShare(const TStartProgram& program) {
  const std::vector<TStartInstr>& code = program.Code;
  const double any = std::exp2(kAnyUnit / 16.0);
  std::vector<uint8_t> seen(code.size(), 0);
  std::vector<int32_t> stack{program.Entry};
  std::vector<const TPatternToken*> firsts;
  while (!stack.empty()) {
    const int32_t pc = stack.back();
    stack.pop_back();
    if (pc < 0 || seen[size_t(pc)]) continue;
    seen[size_t(pc)] = 1;
    const TStartInstr& in = code[size_t(pc)];
    if (in.Op == soConsume) {
      if (in.Token == nullptr || !IsSingleUnitKind(in.Token->Kind) || firsts.size() >= 8) return any;
      if (std::find(firsts.begin(), firsts.end(), in.Token) == firsts.end()) firsts.push_back(in.Token);
      continue;
    }
    if (in.Op == soMatch) return any;
    if (in.Op == soFail) continue;
    int32_t out[2];
    int n = 0;
    Successors(in, out, n);
    for (int k = 0; k < n; ++k) stack.push_back(out[k]);
  }
  double share = 0.0;
  for (const TPatternToken* t : firsts) share += ClassShare(t);
  return firsts.empty() ? any : share;
}

// A share as ClassShare gives it, in UnitCommonness's scale.
int CommonnessOfShare(double share) { return share <= 0 ? 0 : int(std::lround(16.0 * std::log2(share))); }

// The program's match instruction, -1 where it has none.
int32_t MatchInstr(const std::vector<TStartInstr>& code) {
  for (size_t pc = 0; pc < code.size(); ++pc)
    if (code[pc].Op == soMatch) return int32_t(pc);
  return -1;
}

}  // namespace

int ClassCommonness(const TPatternToken* t) { return CommonnessOfShare(ClassShare(t)); }


std::unique_ptr<TRequiredLiteral> RequiredClassOf(const TStartProgram& program) {
  const std::vector<TStartInstr>& code = program.Code;
  if (code.empty() || code.size() > kMaxProgram || program.Entry < 0) return nullptr;
  const int32_t match = MatchInstr(code);
  if (match < 0) return nullptr;
  struct TCandidate {
    int32_t Pc;
    int Cost;
  };
  std::vector<TCandidate> candidates;
  // (A class no rarer than the units a match may begin with finds no
  // fewer places than the match automaton's scans of those units do.)
  const double entry = EntryShare(program);
  for (size_t pc = 0; pc < code.size(); ++pc) {
    const TStartInstr& in = code[pc];
    if (in.Op != soConsume || in.Token == nullptr || !IsSingleUnitKind(in.Token->Kind) || LiteralToken(in.Token) ||
        in.Token->Kind == tkAnyChar)
      continue;
    const double share = ClassShare(in.Token);
    const int cost = CommonnessOfShare(share);
    if (cost < kCommonClass && share < entry) candidates.push_back({int32_t(pc), cost});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TCandidate& a, const TCandidate& b) { return a.Cost < b.Cost; });
  int tries = 0;
  for (const TCandidate& c : candidates) {
    if (++tries > kMaxTries) break;
    // Required: no path reaches the match without passing it.
    if (Reach(code, program.Entry, c.Pc)[size_t(match)]) continue;
    auto lit = std::make_unique<TRequiredLiteral>();
    FillBefore(program, c.Pc, *lit);
    // (One every match begins with is what the match automaton's scans of
    // the first units look for.)
    if (lit->MaxBefore == 0) continue;
    lit->Pc = c.Pc;
    lit->Class = code[size_t(c.Pc)].Token;
    return lit;
  }
  return nullptr;
}

namespace {

// The required literals of the program's consumed literal tokens (none where
// skip is set), cheapest first, at most kMaxTries of them: each is asked of
// take in turn, with its places before filled in, until take keeps one.
template <typename TTake>
std::unique_ptr<TRequiredLiteral> FirstRequiredLiteral(const TStartProgram& program, const std::vector<uint8_t>* skip,
                                                       TTake take) {
  const std::vector<TStartInstr>& code = program.Code;
  const int32_t match = MatchInstr(code);
  if (match < 0) return nullptr;
  struct TCandidate {
    int32_t Pc;
    int Cost;
    size_t Length;
    bool AtEntry;
  };
  // The instruction every match begins with, past jumps and tests (-1:
  // none).
  int32_t entry = program.Entry;
  for (size_t guard = 0; entry >= 0 && guard < code.size() &&
                         (code[size_t(entry)].Op == soJump || code[size_t(entry)].Op == soAssert);
       ++guard)
    entry = code[size_t(entry)].Out;
  std::vector<TCandidate> candidates;
  for (size_t pc = 0; pc < code.size(); ++pc) {
    const TStartInstr& in = code[pc];
    if (in.Op != soConsume || !LiteralToken(in.Token) || (skip != nullptr && (*skip)[pc])) continue;
    const TRequiredLiteral lit = LiteralFrom(code, int32_t(pc));
    candidates.push_back({int32_t(pc), LiteralCost(lit), lit.Units.size(), int32_t(pc) == entry});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
    return a.Cost != b.Cost ? a.Cost < b.Cost : a.Length > b.Length;
  });
  auto tryOne = [&](const TCandidate& c) -> std::unique_ptr<TRequiredLiteral> {
    // Required: no path reaches the match without passing it.
    if (Reach(code, program.Entry, c.Pc)[size_t(match)]) return nullptr;
    auto lit = std::make_unique<TRequiredLiteral>(LiteralFrom(code, c.Pc));
    FillBefore(program, c.Pc, *lit);
    lit->Pc = c.Pc;
    if (!take(*lit)) return nullptr;
    return lit;
  };
  int tries = 0;
  for (const TCandidate& c : candidates) {
    if (++tries > kMaxTries) break;
    std::unique_ptr<TRequiredLiteral> lit = tryOne(c);
    if (lit == nullptr) continue;
    if (lit->MaxBefore < 0 && !c.AtEntry) {
      // One any way on gives only the place from which the starts are read
      // back (a line's worth for a bracket pair): one as cheap and as long
      // that every match begins with gives the starts themselves.
      for (const TCandidate& e : candidates)
        if (e.AtEntry && e.Cost == c.Cost && e.Length == c.Length)
          if (std::unique_ptr<TRequiredLiteral> first = tryOne(e)) return first;
    }
    return lit;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TRequiredLiteral> RequiredLiteralOf(const TStartProgram& program) {
  const std::vector<TStartInstr>& code = program.Code;
  if (code.empty() || code.size() > kMaxProgram || program.Entry < 0) return nullptr;
  return FirstRequiredLiteral(program, nullptr, [](const TRequiredLiteral&) { return true; });
}

std::unique_ptr<TRequiredLiteral> CompanionLiteralOf(const TStartProgram& program, const TRequiredLiteral& first) {
  const std::vector<TStartInstr>& code = program.Code;
  if (code.empty() || code.size() > kMaxProgram || program.Entry < 0 || first.Behind || first.StartsBefore != 0 ||
      first.Pc < 0 || size_t(first.Pc) >= code.size())
    return nullptr;
  // The instructions of first's own run (a literal inside it lies inside
  // it).
  std::vector<uint8_t> own(code.size(), 0);
  for (int32_t pc = first.Pc, guard = 0; pc >= 0 && guard < int32_t(code.size()) && !own[size_t(pc)]; ++guard) {
    const TStartInstr& in = code[size_t(pc)];
    if (in.Op != soJump && in.Op != soAssert && !(in.Op == soConsume && LiteralToken(in.Token))) break;
    own[size_t(pc)] = 1;
    pc = in.Out;
  }
  // The characters from the start that the first one may lie in: [from, to)
  // (to -1: no end).
  const int64_t from = first.MinBefore;
  const int64_t to = first.MaxBefore < 0 ? -1 : int64_t(first.MaxBefore) + int64_t(first.Units.size());
  return FirstRequiredLiteral(program, &own, [&](const TRequiredLiteral& lit) {
    if (lit.MaxBefore < 0 || lit.Units.empty()) return false;
    // Apart from the first: wholly before the characters it may lie in, or
    // wholly after them.
    const bool before = int64_t(lit.MaxBefore) + int64_t(lit.Units.size()) <= from;
    const bool after = to >= 0 && lit.MinBefore >= to;
    return before || after;
  });
}

std::unique_ptr<TRequiredPrefixes> RequiredPrefixesOf(const TStartProgram& program) {
  const std::vector<TStartInstr>& code = program.Code;
  if (code.empty() || code.size() > kMaxProgram || program.Entry < 0) return nullptr;
  struct TPath {
    int32_t Pc;
    std::u16string Units;
    std::vector<uint8_t> Modes;
  };
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> found;
  std::vector<TPath> stack{{program.Entry, {}, {}}};
  constexpr size_t kMaxSteps = 20000;
  size_t steps = 0;
  while (!stack.empty()) {
    TPath p = std::move(stack.back());
    stack.pop_back();
    while (true) {
      if (++steps > kMaxSteps) return nullptr;
      if (p.Units.size() >= TRequiredPrefixes::kMaxPrefixUnits) {
        found.emplace_back(p.Units, p.Modes);
        break;
      }
      const TStartInstr& in = code[size_t(p.Pc)];
      if (in.Op == soFail) break;  // no match goes this way
      if (in.Op == soJump || in.Op == soAssert) {
        p.Pc = in.Out;
        continue;
      }
      if (in.Op == soSplit) {
        stack.push_back({in.Out2, p.Units, p.Modes});
        p.Pc = in.Out;
        continue;
      }
      if (in.Op == soConsume && LiteralToken(in.Token)) {
        const TPatternToken* t = in.Token;
        const std::u16string text = t->Kind == tkChar ? std::u16string(1, t->Ch) : t->Text;
        for (size_t k = 0; k < text.size() && p.Units.size() < TRequiredPrefixes::kMaxPrefixUnits; ++k) {
          p.Units.push_back(text[k]);
          p.Modes.push_back(t->Caseless);
        }
        p.Pc = in.Out;
        continue;
      }
      // The match's end, or a token that is no literal: the units so far.
      if (p.Units.size() < 2) return nullptr;
      found.emplace_back(p.Units, p.Modes);
      break;
    }
    if (found.size() > 4 * TRequiredPrefixes::kMaxPrefixes) return nullptr;
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  // A prefix that begins with another one adds no start.
  auto prefixed = std::make_unique<TRequiredPrefixes>();
  for (size_t i = 0; i < found.size(); ++i) {
    bool covered = false;
    for (size_t j = 0; j < found.size() && !covered; ++j) {
      if (i == j || found[j].first.size() >= found[i].first.size()) continue;
      const size_t n = found[j].first.size();
      covered = found[i].first.compare(0, n, found[j].first) == 0 &&
                std::equal(found[j].second.begin(), found[j].second.end(), found[i].second.begin());
    }
    if (covered) continue;
    prefixed->Units.push_back(found[i].first);
    prefixed->Modes.push_back(found[i].second);
  }
  if (prefixed->Units.empty() || prefixed->Units.size() > TRequiredPrefixes::kMaxPrefixes) return nullptr;
  return prefixed;
}

namespace {

bool HasEvents(const TPatternToken* t) { return t->OnMatch || t->OnFail; }

// A token that consumes nothing (a position test or a lookaround).
bool TakesNothing(const TPatternToken* t) {
  return t->ZeroWidth || t->Kind == tkAnchor || t->Kind == tkWordBoundary || t->Kind == tkUnicodeBoundary ||
         t->Kind == tkSubjectEdge;
}

bool PositiveLookaround(const TPatternToken* t) {
  return t->ZeroWidth && !t->Negative && !t->IsCondition && t->MinCount >= 1 && t->LookbehindMax == 0 &&
         t->BalanceGroup == nullptr && t->CallGroup == nullptr && !HasEvents(t);
}

// The literal a positive lookbehind tested at the match's start requires
// next to its end: its content is read leftwards, the token nearest the
// start first, so the literal tokens from the first on (after single-unit
// tokens of a fixed count, which only widen the distance) end it.
std::unique_ptr<TRequiredLiteral> BehindLiteral(const TPatternToken* look) {
  if (!look->Backward || !PositiveLookaround(look)) return nullptr;
  auto lit = std::make_unique<TRequiredLiteral>();
  lit->Behind = true;
  lit->BeforeAny = false;
  lit->MinBefore = lit->MaxBefore = 0;
  auto prepend = [&](const TPatternToken* t) {
    const std::u16string text = t->Kind == tkChar ? std::u16string(1, t->Ch) : t->Text;
    std::u16string units;
    for (int32_t k = 0; k < t->MinCount && units.size() + lit->Units.size() < kMaxUnits; ++k) units += text;
    lit->Units.insert(0, units);
    lit->Modes.insert(lit->Modes.begin(), units.size(), t->Caseless);
  };
  if (look->Kind != tkGroup) {
    // A lookbehind of one literal token.
    if (!LiteralToken(look) || look->MinCount != look->MaxCount) return nullptr;
    prepend(look);
    return lit;
  }
  const TPatternToken* c = look->Child;
  if (c == nullptr || c->Alternative != nullptr) return nullptr;
  for (; c != nullptr && c->Alternative == nullptr && !HasEvents(c); c = c->OwnedNext()) {
    if (c->Kind == tkGroup || c->MinCount != c->MaxCount || c->MinCount < 1) break;
    if (LiteralToken(c) && c->Backward && !c->ZeroWidth) {
      if (lit->Units.size() >= kMaxUnits) break;
      prepend(c);
      continue;
    }
    if (TakesNothing(c)) continue;
    // A character between the literal and the start: one or two units.
    if (!lit->Units.empty() || !IsSingleUnitKind(c->Kind) || c->MinCount > 64) break;
    lit->AfterMin += c->MinCount;
    lit->AfterMax += 2 * c->MinCount;
  }
  if (lit->Units.empty()) return nullptr;
  return lit;
}

// The literal of a positive lookbehind tested after the match's start, where
// the tokens `prefix` leave the match (d characters from the start, between
// the distances FillBefore finds): it ends AfterMin to AfterMax units before
// that place, so it begins at least d - length - AfterMax after the start
// (StartsBefore units before it where that may be negative), at most the
// greatest such distance, and the characters between the start and it are
// ones the tokens before the lookbehind take.
std::unique_ptr<TRequiredLiteral> BehindLiteralAfterStart(const std::vector<TPatternToken*>& prefix,
                                                          TPatternToken* look) {
  std::unique_ptr<TRequiredLiteral> lit = BehindLiteral(look);
  if (lit == nullptr) return nullptr;
  const std::unique_ptr<TStartProgram> program = TStartProgram::BuildToMarker(prefix, look);
  if (program == nullptr || program->Code.size() > kMaxProgram) return nullptr;
  TRequiredLiteral place;
  FillBefore(*program, TStartProgram::kMarker, place);
  const int64_t m = int64_t(lit->Units.size());
  const int64_t least = int64_t(place.MinBefore) - m - lit->AfterMax;
  if (place.MaxBefore >= 0 && int64_t(place.MaxBefore) - m - lit->AfterMin < 0) return nullptr;
  lit->Behind = false;
  lit->MinBefore = int32_t(std::max<int64_t>(least, 0));
  lit->StartsBefore = int32_t(std::max<int64_t>(-least, 0));
  lit->MaxBefore = place.MaxBefore < 0 ? -1 : int32_t(place.MaxBefore - m - lit->AfterMin);
  lit->AfterMin = lit->AfterMax = 0;
  lit->BeforeAny = place.BeforeAny;
  lit->BeforeTokens = place.BeforeTokens;
  return lit;
}

}  // namespace

std::unique_ptr<TRequiredLiteral> RequiredLiteralOf(const TStartProgram& program, const TPattern& pattern) {
  std::unique_ptr<TRequiredLiteral> best = RequiredLiteralOf(program);
  int bestCost = best != nullptr ? LiteralCost(*best) : 1 << 20;
  auto consider = [&](std::unique_ptr<TRequiredLiteral> lit) {
    if (lit == nullptr || lit->Units.empty()) return;
    lit->Pc = -1;
    const int cost = LiteralCost(*lit);
    if (cost < bestCost) {
      bestCost = cost;
      best = std::move(lit);
    }
  };
  if (pattern.Start == nullptr || pattern.Start->Alternative != nullptr) return best;
  // The top-level chain up to its first list of alternatives: lookaheads
  // anywhere along it, lookbehinds before its first consuming token.
  std::vector<TPatternToken*> prefix;
  bool atStart = true;
  int looks = 0;
  for (TPatternToken* t = pattern.Start; t != nullptr && looks < 8; t = t->Next) {
    if (t != pattern.Start && t->Alternative != nullptr) break;
    if (HasEvents(t) || t->IsCondition) break;
    if (PositiveLookaround(t) && t->Backward) {
      ++looks;
      consider(atStart ? BehindLiteral(t) : BehindLiteralAfterStart(prefix, t));
    } else if (PositiveLookaround(t) && (t->Kind == tkGroup || LiteralToken(t))) {
      ++looks;
      if (const std::unique_ptr<TStartProgram> ahead = TStartProgram::BuildThroughLookahead(prefix, t))
        consider(RequiredLiteralOf(*ahead));
    }
    if (!TakesNothing(t)) atStart = false;
    prefix.push_back(t);
    if (t->NextNotOwned) break;
  }
  // Lookbehinds moved after the match (they are tested at its start).
  for (TPatternToken* t = pattern.PostMatch; t != nullptr && looks < 16; t = t->OwnedNext()) {
    if (t->Alternative != nullptr) break;
    ++looks;
    consider(BehindLiteral(t));
  }
  return best;
}

std::unique_ptr<TRequiredLiteral> RequiredLiteral(const TPattern& pattern) {
  if (pattern.Anchored || pattern.Start == nullptr) return nullptr;
  const std::unique_ptr<TStartProgram> program = TStartProgram::Build(pattern);
  return program != nullptr ? RequiredLiteralOf(*program, pattern) : nullptr;
}

}  // namespace vtq
