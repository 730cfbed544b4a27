/*
 * Implements a set of UTF-16 code units as a bit map of 64-bit words that reaches only from the
 * word of Low to the word of High. Map[0] is the word holding Low, and bits outside Low..High stay
 * zero, which lets whole words be compared and combined without trimming. A set without a map has
 * no members. Sets marked Shared are used by many patterns and must not change: the consuming
 * operations answer a new set for them, but change or delete an unshared receiver, so callers go
 * on with the returned pointer. The in-place operations do not test Shared. Costly scans by
 * category, by script and for the predefined sets are made once and kept.
 */
#include "pattern/pattern_char.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "buffer/edit_data.h"
#include "pattern/text_services.h"
#include "text/unicode.h"

namespace vtq {

using namespace patsvc;

namespace {
constexpr uint32_t kMaxUnit = 0xFFFF;
constexpr uint64_t kAllBits = ~uint64_t(0);

// The bits of word w (units w * 64 .. w * 64 + 63) that lie in lo..hi.
uint64_t RangeMask(size_t w, uint32_t lo, uint32_t hi) {
  // For w = 1 (units 64 to 127) and 65..90, fromLo clears bit 0 and toHi keeps bits 0 to 26, which
  // leaves bits 1 to 26. The early return for a word outside the range keeps both shifts below 64,
  // where a shift would be undefined.
  const uint32_t first = uint32_t(w) << 6, last = first + 63;
  if (hi < first || lo > last) return 0;
  const uint64_t fromLo = lo <= first ? kAllBits : kAllBits << (lo - first);
  const uint64_t toHi = hi >= last ? kAllBits : kAllBits >> (63 - (hi - first));
  return fromLo & toHi;
}

// Number of words of a map over lo..hi.
size_t WordsOver(uint32_t lo, uint32_t hi) { return size_t(hi >> 6) - size_t(lo >> 6) + 1; }

// Calls f(u) for every member u of the map that starts at low, lowest first,
// until f answers true; answers whether it did.
template <typename F>
bool AnyMember(const TPatternCharMap& map, uint16_t low, F f) {
  // Each step takes the lowest set bit of a copied word and w &= w - 1 clears it, so the cost
  // follows the members, not the units. Bit 1 of the first word of a map with Low 70 is unit 65.
  const size_t base = size_t(low >> 6);
  for (size_t i = 0; i < map.size(); ++i)
    for (uint64_t w = map[i]; w != 0; w &= w - 1)
      if (f(char16_t(((base + i) << 6) + size_t(__builtin_ctzll(w))))) return true;
  return false;
}

template <typename F>
void ForEachMember(const TPatternCharMap& map, uint16_t low, F f) {
  // The answer false never stops the walk, so f sees every member.
  AnyMember(map, low, [&f](char16_t u) {
    f(u);
    return false;
  });
}
}  // namespace

// Replaces the map with a clear one, dropping all members. Bounds 60..70 take two words, since
// unit 64 begins the second.
void TPatternChar::SetBounds(uint16_t lo, uint16_t hi) {
  Low = lo;
  High = hi;
  const size_t words = WordsOver(lo, hi);
  // A few words (most sets of a regex's classes) are copied from clear ones:
  // the clear g++ inlines for a vector's words is a string store, which
  // costs more to start than such a set's whole build.
  static constexpr uint64_t kClearWords[4] = {};
  if (words <= std::size(kClearWords))
    Map.assign(kClearWords, kClearWords + words);
  else
    Map.assign(words, 0);
}

// lo..hi must lie within the bounds, as the word index is not checked. Clearing a range leaves Low
// and High where they are.
void TPatternChar::SetRange(uint32_t lo, uint32_t hi, bool on) {
  const size_t base = size_t(Low >> 6);
  for (size_t w = lo >> 6; w <= (hi >> 6); ++w) {
    const uint64_t mask = RangeMask(w, lo, hi);
    if (on)
      Map[w - base] |= mask;
    else
      Map[w - base] &= ~mask;
  }
}

namespace {
// The map that starts at Low over NewLow..NewHigh (which hold it).
TPatternCharMap GrownMap(const TPatternCharMap& Map, uint16_t Low, uint16_t NewLow, uint16_t NewHigh) {
  // Words begin at multiples of 64 in both maps, so the old ones are copied whole, without
  // shifting bits. With Low 130 and NewLow 10 they land at index 2.
  TPatternCharMap m(WordsOver(NewLow, NewHigh), 0);
  std::memcpy(m.data() + (size_t(Low >> 6) - size_t(NewLow >> 6)), Map.data(), Map.size() * sizeof(uint64_t));
  return m;
}

// to |= from, with from's first word at word `at` of to.
void OrWords(TPatternCharMap& to, size_t at, const TPatternCharMap& from) {
  // __restrict promises that the two maps do not overlap; IncludeSet turns away a set added to
  // itself before it gets here. The target must already have room for all words of from.
  uint64_t* __restrict t = to.data() + at;
  const uint64_t* __restrict f = from.data();
  const size_t n = from.size();
  for (size_t i = 0; i < n; ++i) t[i] |= f[i];
}
}  // namespace

// Makes the bounds hold lo..hi and keeps the members. Without a map the set starts at exactly
// these bounds.
void TPatternChar::Widen(uint16_t lo, uint16_t hi) {
  if (!HasMap()) {
    SetBounds(lo, hi);
    return;
  }
  const uint16_t newLo = std::min(lo, Low);
  const uint16_t newHi = std::max(hi, High);
  if (newLo == Low && newHi == High) return;
  // Growth inside the same words needs no new map: with Low 97 and a new low of 65, both lie in
  // word 1. The units now covered are non-members because their bits were kept zero.
  if ((newLo >> 6) != (Low >> 6) || (newHi >> 6) != (High >> 6)) {
    TPatternCharMap m = GrownMap(Map, Low, newLo, newHi);
    Map.swap(m);
  }
  Low = newLo;
  High = newHi;
}

// ---------------------------------------------------------------- constructors

TPatternChar* TPatternChar::CreateAll() {
  auto* s = new TPatternChar;
  s->SetBounds(0, kMaxUnit);
  std::fill(s->Map.begin(), s->Map.end(), kAllBits);
  return s;
}

// An empty set that already covers every unit, so nothing included later has to grow the map.
TPatternChar* TPatternChar::CreateEmpty() {
  auto* s = new TPatternChar;
  s->SetBounds(0, kMaxUnit);
  return s;
}

TPatternChar* TPatternChar::CreateChar(char16_t u) {
  auto* s = new TPatternChar;
  s->SetBounds(u, u);
  s->SetBit(u);
  return s;
}

// A closure mode may give more than two variants, so it takes the general path. Otherwise the map
// covers both cases and has just their two bits: "k" gives bounds 75..107 with only those ends
// set.
TPatternChar* TPatternChar::CreateCaseless(char16_t u, uint8_t mode) {
  if (IsClosureMode(mode)) return CreateChars(CaseVariantsOf(u, mode));
  const char16_t lo = LowerOf(u, mode);
  const char16_t up = UpperOf(u, mode);
  if (lo == up) return CreateChar(u);
  auto* s = new TPatternChar;
  s->SetBounds(std::min(lo, up), std::max(lo, up));
  s->SetBit(lo);
  s->SetBit(up);
  return s;
}

TPatternChar* TPatternChar::CreateFromSorted(const std::u16string& str) {
  auto* s = new TPatternChar;
  if (str.empty()) return s;  // the builders never pass one; stay empty
  // With the last character below the first there are no usable bounds, and Include builds the map
  // from nothing. For "acb" the bounds are a..b until Include widens them for "c".
  if (str.back() >= str.front()) s->SetBounds(str.front(), str.back());
  for (char16_t c : str) s->Include(c);  // grows only when the order is broken
  return s;
}

// The ends may come in either order.
TPatternChar* TPatternChar::CreateRange(char16_t a, char16_t b) {
  auto* s = new TPatternChar;
  const char16_t lo = std::min(a, b), hi = std::max(a, b);
  s->SetBounds(lo, hi);
  s->SetRange(lo, hi, true);
  return s;
}

// Reserves the map for lo..hi without any member, for a caller that fills it. Unlike CreateRange
// it does not order the ends.
TPatternChar* TPatternChar::CreateCovering(char16_t lo, char16_t hi) {
  auto* s = new TPatternChar;
  s->SetBounds(lo, hi);
  return s;
}

TPatternChar* TPatternChar::CreateChars(const std::u16string& str) {
  auto* s = new TPatternChar;
  if (str.empty()) return s;
  // SetBit does not grow the map, so the bounds have to be known before the first one. The order
  // of the characters and repeats do not matter.
  const auto [mn, mx] = std::minmax_element(str.begin(), str.end());
  s->SetBounds(*mn, *mx);
  for (char16_t c : str) s->SetBit(c);
  return s;
}

// Both cases are added even when they are equal; the repeat sets the same bit again.
TPatternChar* TPatternChar::CreateCharsCaseless(const std::u16string& str, uint8_t mode) {
  std::u16string all;
  all.reserve(str.size() * 2);
  for (char16_t c : str) {
    if (IsClosureMode(mode)) {
      all += CaseVariantsOf(c, mode);
      continue;
    }
    all.push_back(UpperOf(c, mode));
    all.push_back(LowerOf(c, mode));
  }
  return CreateChars(all);
}

// An unknown block counts as one without units: plain it gives an empty set, negated the set of
// all units.
TPatternChar* TPatternChar::CreateBlock(uint8_t block, bool negated) {
  char16_t first = 0, last = 0;
  const bool known = BlockRange(block, first, last);
  if (!negated) {
    if (!known) return new TPatternChar;
    return CreateRange(first, last);
  }
  TPatternChar* s = CreateAll();
  if (known) s->SetRange(first, last, false);
  return s;
}

namespace {
// One pass over every code unit, then the map trimmed to the members' bounds.
template <typename Pred>
TPatternChar* CreateScanning(Pred pred) {
  std::array<uint64_t, (kMaxUnit + 1) / 64> all{};
  // 0x10000 lies above every unit and marks that no member has been found yet.
  uint32_t first = 0x10000, last = 0;
  // The counter is wider than a unit: a 16-bit one would wrap to 0 after 0xFFFF and never end the
  // loop.
  for (uint32_t u = 0; u <= kMaxUnit; ++u) {
    if (!pred(char16_t(u))) continue;
    all[u >> 6] |= uint64_t(1) << (u & 63);
    if (first > kMaxUnit) first = u;
    last = u;
  }
  auto* s = new TPatternChar;
  if (first > kMaxUnit) return s;
  s->Low = uint16_t(first);
  s->High = uint16_t(last);
  // The copy starts at the word that holds first, because Map[0] has to be the word of Low.
  s->Map.assign(all.begin() + (first >> 6), all.begin() + (last >> 6) + 1);
  return s;
}
}  // namespace

namespace {
// Bit n of the mask stands for category number n.
TPatternChar* ScanCategories(uint32_t mask) {
  const TUnicodeCategoryTable& cats = UnicodeCategoryTable();
  return CreateScanning([mask, &cats](char16_t u) { return ((mask >> uint8_t(cats[u])) & 1u) != 0; });
}
}  // namespace

TPatternChar* TPatternChar::CreateCategories(uint32_t mask) {
  // A scan of every unit costs far more than a copy of the set, and a class
  // such as [\w.-] asks for one on every compile: the scan of a mask is kept
  // and copied.
  if (const TPatternChar* shared = SharedCategories(mask)) return shared->Clone();
  // Reached once the cache is full and the mask is not in it; either way the caller gets an
  // unshared set of its own.
  return ScanCategories(mask);
}

// Answers the kept set itself, which callers must not change, or null when the cache is full and
// the mask is new. The pointer stays good while the vector grows, since only the owning pointers
// move and no entry is removed.
const TPatternChar* TPatternChar::SharedCategories(uint32_t mask) {
  // A pattern names a few category masks; a hostile run of patterns cannot
  // make the cache grow past this many.
  constexpr size_t kMaxCached = 64;
  static std::mutex lock;
  static std::vector<std::pair<uint32_t, std::unique_ptr<TPatternChar>>> cache;
  // Held through the scan too, so two threads asking for a new mask do not both scan and add it.
  std::lock_guard<std::mutex> guard(lock);
  for (const auto& [m, set] : cache)
    if (m == mask) return set.get();
  if (cache.size() >= kMaxCached) return nullptr;
  std::unique_ptr<TPatternChar> set(ScanCategories(mask));
  set->MarkShared();
  cache.emplace_back(mask, std::move(set));
  return cache.back().second.get();
}

TPatternChar* TPatternChar::CreateScript(uint8_t script, bool negated) {
  // Scanning every unit takes far longer than copying the set: each script
  // and its complement are scanned once per process (at most 512 sets).
  static std::mutex lock;
  static std::array<std::unique_ptr<TPatternChar>, 512> made;
  std::lock_guard<std::mutex> guard(lock);
  // Each script has two neighbouring slots: script 3 uses 6, and its complement 7. The highest
  // index is 255 * 2 + 1 = 511.
  std::unique_ptr<TPatternChar>& set = made[size_t(script) * 2 + (negated ? 1 : 0)];
  if (set == nullptr) set.reset(CreateScanning([=](char16_t u) { return (ScriptOf(u) == script) != negated; }));
  return set->Clone();
}

// Shared is not copied, so the clone of a shared set can be changed and deleted by its new owner.
TPatternChar* TPatternChar::Clone() const {
  auto* s = new TPatternChar;
  s->Low = Low;
  s->High = High;
  s->Map = Map;
  return s;
}

// --------------------------------------------------------------------- queries

bool TPatternChar::IsEmpty() const {
  if (!HasMap()) return true;
  return std::all_of(Map.begin(), Map.end(), [](uint64_t w) { return w == 0; });
}

int TPatternChar::MemberCount() const {
  if (!HasMap()) return 0;
  int n = 0;
  for (uint64_t w : Map) n += __builtin_popcountll(w);
  return n;
}

// u is meaningful only on true: with one member in each of two words it has already received the
// first when the second makes the answer false.
bool TPatternChar::IsSingleChar(char16_t& u) const {
  if (!HasMap()) return false;
  int found = 0;
  for (size_t i = 0; i < Map.size(); ++i) {
    if (Map[i] == 0) continue;
    found += __builtin_popcountll(Map[i]);
    if (found > 1) return false;
    u = char16_t(((size_t(Low >> 6) + i) << 6) + size_t(__builtin_ctzll(Map[i])));
  }
  return found == 1;
}

// Compares members, not bounds, so {a} in a map over every unit equals {a} in a one-word map. The
// loop covers both sets' words, which relies on WordAt answering 0 outside a set's map.
bool TPatternChar::Equals(const TPatternChar* other) const {
  if (this == other) return true;
  if (!other) return false;
  const bool a = HasMap(), b = other->HasMap();
  // A side without a map equals any set that has no members.
  if (!a || !b) return (a ? IsEmpty() : true) && (b ? other->IsEmpty() : true);
  const size_t lo = std::min(Low, other->Low) >> 6, hi = std::max(High, other->High) >> 6;
  for (size_t w = lo; w <= hi; ++w)
    if (WordAt(w) != other->WordAt(w)) return false;
  return true;
}

bool TPatternChar::Intersects(const TPatternChar* other) const {
  if (!other || !HasMap() || !other->HasMap()) return false;
  // The first and last words may reach beyond the common bounds, but each set's bits there are
  // zero beyond its own bounds, so no false hit arises.
  const uint32_t lo = std::max(Low, other->Low), hi = std::min(High, other->High);
  if (hi < lo) return false;
  for (size_t w = lo >> 6; w <= (hi >> 6); ++w)
    if ((WordAt(w) & other->WordAt(w)) != 0) return true;
  return false;
}

// Null or a set without a map shares nothing and is disjoint; the same object never is.
bool TPatternChar::Disjoint(const TPatternChar* other) const {
  if (this == other) return false;
  return !Intersects(other);
}

// Null and empty sets are contained in every set. The others are checked a word at a time for a
// bit that this set lacks.
bool TPatternChar::ContainsSet(const TPatternChar* other) const {
  if (!other || !other->HasMap()) return true;
  const size_t base = size_t(other->Low >> 6);
  for (size_t i = 0; i < other->Map.size(); ++i)
    if ((other->Map[i] & ~WordAt(base + i)) != 0) return false;
  return true;
}

// True for an empty string, while ContainsAnyOf answers false for one.
bool TPatternChar::ContainsAllOf(const std::u16string& s) const {
  for (char16_t c : s)
    if (!Contains(c)) return false;
  return true;
}

bool TPatternChar::ContainsAnyOf(const std::u16string& s) const {
  for (char16_t c : s)
    if (Contains(c)) return true;
  return false;
}

// Reads from the cursor up to endOffset, which is exclusive, and stops at the first character
// outside the set. A missing buffer answers false.
bool TPatternChar::ContainsRun(TKVEditorData* buffer, const PosKVEdit& cursor, int32_t endOffset) const {
  if (!buffer) return false;
  PosKVEdit c = cursor;
  if (c.Offset >= endOffset) return true;  // an empty run holds no foreign character
  for (;;) {
    // NextChar moves c; a read that moves nowhere shows up against this offset and would otherwise
    // repeat forever.
    const int32_t before = c.Offset;
    const char16_t ch = buffer->NextChar(c);
    if (!Contains(ch)) return false;
    if (c.Offset >= endOffset) return true;
    if (c.Offset <= before) return false;  // the buffer ended before the end offset
  }
}

// Looks for a member whose other case is a member too and answers the opposite, stopping at the
// first pair: {k} gives true, {K, k} false. In a closure mode any other variant counts as the
// partner.
bool TPatternChar::HasNoCasePair(uint8_t mode) const {
  if (!HasMap()) return true;
  return !AnyMember(Map, Low, [&](char16_t u) {
    if (IsClosureMode(mode)) {
      for (char16_t v : CaseVariantsOf(u, mode))
        if (v != u && Contains(v)) return true;
      return false;
    }
    const char16_t lo = LowerOf(u, mode), up = UpperOf(u, mode);
    return lo != up && Contains(lo) && Contains(up);
  });
}

bool TPatternChar::IntersectsBlock(uint8_t block) const {
  char16_t first = 0, last = 0;
  if (!HasMap() || !BlockRange(block, first, last)) return false;
  const uint32_t lo = std::max<uint32_t>(first, Low), hi = std::min<uint32_t>(last, High);
  if (hi < lo) return false;
  // RangeMask trims the end words, so a member just outside the block but in the same word does
  // not count.
  for (size_t w = lo >> 6; w <= (hi >> 6); ++w)
    if ((WordAt(w) & RangeMask(w, lo, hi)) != 0) return true;
  return false;
}

namespace {

// The last answers about shared sets, which never change and live until the
// process ends: the optimizer asks the same question of \s against \w in
// every compile, and each answer scans the whole map.
struct TSharedSetAnswer {
  // Set, Arg and Question form the key; the pointer alone identifies a set, as shared ones neither
  // change nor go away.
  const TPatternChar* Set = nullptr;
  uint32_t Arg = 0;
  uint8_t Question = 0;
  bool Answer = false;
};
// One table per thread, so no lock is needed.
thread_local std::array<TSharedSetAnswer, 16> SharedSetAnswers;
// Runs on without a reset; the remainder by 16 makes the table a ring in which the oldest answer
// is replaced.
thread_local unsigned NextSharedSetAnswer = 0;

template <class Compute>
bool SharedSetAnswer(const TPatternChar* set, uint8_t question, uint32_t arg, Compute compute) {
  // An unshared set may change, or be freed and its address used by another set, so its answers
  // are not kept.
  if (!set->Shared) return compute();
  for (const TSharedSetAnswer& a : SharedSetAnswers)
    if (a.Set == set && a.Arg == arg && a.Question == question) return a.Answer;
  const bool answer = compute();
  SharedSetAnswers[NextSharedSetAnswer++ % SharedSetAnswers.size()] = {set, arg, question, answer};
  return answer;
}

}  // namespace

bool TPatternChar::IntersectsCategories(uint32_t mask) const {
  if (!HasMap()) return false;
  // The question number keeps equal arguments apart: a mask of 5 here and script 5 in
  // IntersectsScript are different keys.
  return SharedSetAnswer(this, 1, mask, [&] {
    return AnyMember(Map, Low, [mask](char16_t u) { return ((mask >> CategoryOf(u)) & 1u) != 0; });
  });
}

bool TPatternChar::IntersectsScript(uint8_t script) const {
  if (!HasMap()) return false;
  return SharedSetAnswer(this, 2, script, [&] { return AnyMember(Map, Low, [script](char16_t u) { return ScriptOf(u) == script; }); });
}

// ------------------------------------------------------ operations giving a set

TPatternChar* TPatternChar::Union(const TPatternChar* other) const {
  // The result is a new set in every case, so neither operand is touched and the caller owns it.
  if (!other || !other->HasMap()) return Clone();
  if (!HasMap()) return other->Clone();
  // One map over both bounds: no copy of the receiver that then grows.
  auto* s = new TPatternChar;
  s->Low = std::min(Low, other->Low);
  s->High = std::max(High, other->High);
  s->Map = GrownMap(Map, Low, s->Low, s->High);
  // The bounds hold the other set already, so this only combines words and grows nothing.
  s->IncludeSet(other);
  return s;
}

void TPatternChar::IncludeSet(const TPatternChar* other) {
  if (!other || other == this || !other->HasMap()) return;
  // Equal bounds are left to the path below, which adds the words in place without copying a map.
  if (!HasMap() || (other->Low <= Low && other->High >= High && (other->Low < Low || other->High > High))) {
    // The other set's bounds hold this one's and more: its map copied, with this
    // set's members added, is the union (no map grown and cleared first).
    TPatternCharMap m(other->Map);
    if (HasMap()) OrWords(m, size_t(Low >> 6) - size_t(other->Low >> 6), Map);
    Map.swap(m);
    Low = other->Low;
    High = other->High;
    return;
  }
  // Widen may lower Low, and the word offset on the next step is counted from the new one.
  Widen(other->Low, other->High);
  OrWords(Map, size_t(other->Low >> 6) - size_t(Low >> 6), other->Map);
}

// Gives a new set even when there is nothing in common. Overlapping bounds alone can leave a map
// without a member.
TPatternChar* TPatternChar::Intersection(const TPatternChar* other) const {
  auto* s = new TPatternChar;
  if (!other || !HasMap() || !other->HasMap()) return s;
  const uint16_t lo = std::max(Low, other->Low), hi = std::min(High, other->High);
  if (hi < lo) {
    s->Low = lo;
    s->High = hi;
    return s;
  }
  s->SetBounds(lo, hi);
  // Both sets' bits lie inside their own bounds, so the common bits lie in lo..hi.
  for (size_t w = lo >> 6; w <= size_t(hi >> 6); ++w) s->Map[w - (lo >> 6)] = WordAt(w) & other->WordAt(w);
  return s;
}

// First finds bounds for the non-members, then inverts word by word between them. Without a map
// the result is all units.
TPatternChar* TPatternChar::Complement() const {
  const bool has = HasMap();
  uint32_t lo, hi;
  if (!has || Low > 0) {
    lo = 0;
  } else {
    // Kept when 0..High are all members. For 0..99 the low bound is then 99, itself a member; that
    // only makes the bounds one unit wider, as the inverted word leaves it out.
    lo = High;
    for (uint32_t u = 0; u <= High; ++u)
      if (!Contains(char16_t(u))) {
        lo = u;
        break;
      }
  }
  if (!has || High < kMaxUnit) {
    hi = kMaxUnit;
  } else {
    bool found = false;
    hi = 0;
    // Visits 0xFFFF down to Low: the test compares before the decrement, so it ends properly at
    // Low 0 too.
    for (uint32_t u = kMaxUnit + 1; u-- > Low;)
      if (!Contains(char16_t(u))) {
        hi = u;
        found = true;
        break;
      }
    if (!found && Low == 0) return new TPatternChar;  // all 65,536 were members
    // For 0x100..0xFFFF no non-member is found from Low up, and hi becomes 0xFF.
    if (!found) hi = Low - 1u;  // the units below Low are the highest non-members
  }
  if (hi < lo) return new TPatternChar;
  auto* s = new TPatternChar;
  s->SetBounds(uint16_t(lo), uint16_t(hi));
  // Inverting also sets the bits beyond the bounds in the end words; the mask clears them again,
  // as the whole-word operations count on zeros there.
  for (size_t w = lo >> 6; w <= (hi >> 6); ++w) s->Map[w - (lo >> 6)] = ~WordAt(w) & RangeMask(w, lo, hi);
  return s;
}

// Swaps members and non-members below 128 and keeps the units from 128 up as they are.
TPatternChar* TPatternChar::ComplementAscii() const {
  const bool has = HasMap();
  uint32_t lo;
  if (!has || Low > 0) {
    lo = 0;
  } else {
    lo = 128;
    for (uint32_t u = 0; u <= 128; ++u)
      if (!Contains(char16_t(u))) {
        lo = u;
        break;
      }
  }
  // For exactly 0..127 this gives lo 128 and hi 127: SetBounds then counts 1 - 2 + 1 = 0 words,
  // the loop does not run, and the result is empty.
  const uint32_t hi = (has && High >= 128) ? High : 127;
  auto* s = new TPatternChar;
  s->SetBounds(uint16_t(lo), uint16_t(hi));
  // Units below 128 (words 0 and 1) are inverted, the others kept.
  for (size_t w = lo >> 6; w <= (hi >> 6); ++w)
    s->Map[w - (lo >> 6)] = (w < 2 ? ~WordAt(w) : WordAt(w)) & RangeMask(w, lo, hi);
  return s;
}

// Inverts only the units CanEncodeAnsi accepts: such a unit is in the result when it was no
// member, and any other unit when it was one.
TPatternChar* TPatternChar::ComplementCodePage() const {
  auto* s = new TPatternChar;
  s->SetBounds(0, kMaxUnit);
  for (uint32_t u = 0; u <= kMaxUnit; ++u)
    if (CanEncodeAnsi(char16_t(u)) != Contains(char16_t(u))) s->SetBit(u);
  return s;
}

// -------------------------------------------------------- consuming operations

TPatternChar* TPatternChar::Merge(const TPatternChar* other) {
  if (Shared) return Union(other);
  // The receiver would be deleted: it takes the members in place.
  IncludeSet(other);
  return this;
}

// The complement is finished before the receiver is deleted. After the call the old pointer is
// usable only if the set was Shared.
TPatternChar* TPatternChar::Invert() {
  TPatternChar* r = Complement();
  if (!Shared) delete this;
  return r;
}

TPatternChar* TPatternChar::InvertAscii() {
  TPatternChar* r = ComplementAscii();
  if (!Shared) delete this;
  return r;
}

TPatternChar* TPatternChar::InvertCodePage() {
  TPatternChar* r = ComplementCodePage();
  if (!Shared) delete this;
  return r;
}

// ---------------------------------------------------------- in-place operations

void TPatternChar::Include(char16_t u) {
  // SetBit needs the unit's word to exist, so the bounds grow first.
  Widen(u, u);
  SetBit(u);
}

void TPatternChar::IncludeRange(char16_t a, char16_t b) {
  const char16_t lo = std::min(a, b), hi = std::max(a, b);
  Widen(lo, hi);
  SetRange(lo, hi, true);
}

void TPatternChar::Exclude(char16_t u) {
  // A unit outside the bounds has no bit to clear and may have no word in the map. The bounds are
  // not shrunk.
  if (HasMap() && u >= Low && u <= High) ClearBit(u);
}

void TPatternChar::ExcludeCaseless(char16_t u, uint8_t mode) {
  if (IsClosureMode(mode)) {
    for (char16_t v : CaseVariantsOf(u, mode)) Exclude(v);
    return;
  }
  Exclude(LowerOf(u, mode));
  Exclude(UpperOf(u, mode));
}

void TPatternChar::Subtract(const TPatternChar* other) {
  if (!HasMap() || !other) return;
  // The other's members go first; then the bounds shrink to the members left
  // (never below one unit: a set that loses every member keeps High).
  const size_t base = size_t(Low >> 6);
  // This works with the set itself as other too: every word becomes zero.
  for (size_t i = 0; i < Map.size(); ++i) Map[i] &= ~other->WordAt(base + i);
  uint32_t lo = Low;
  while (lo < High && !Contains(char16_t(lo))) ++lo;
  uint32_t hi = High;
  while (hi > lo && !Contains(char16_t(hi))) --hi;
  if (lo == Low && hi == High) return;
  // Word positions in the old map. With bounds 10..200 and 70..130 left, from is 1 and to is 2 of
  // four words.
  const size_t from = size_t(lo >> 6) - base, to = size_t(hi >> 6) - base;
  // The tail is cut before the front, because erasing the front moves the words that to counts.
  if (to + 1 < Map.size()) Map.resize(to + 1);
  if (from > 0) Map.erase(Map.begin(), Map.begin() + std::ptrdiff_t(from));
  Low = uint16_t(lo);
  High = uint16_t(hi);
}

// Each byte in the byte set is turned into its character in the encoding and removed from this
// set; RemoveFromByteSet works the other way and takes bytes out of the byte set.
void TPatternChar::ExcludeBytes(const TPatternByteSet& bytes, EncodingId encoding) {
  for (unsigned b = 0; b < 256; ++b)
    if (ByteSetContains(bytes, uint8_t(b))) Exclude(ByteToChar(uint8_t(b), encoding));
}

void TPatternChar::RemoveFromByteSet(TPatternByteSet& bytes, EncodingId encoding) const {
  for (unsigned b = 0; b < 256; ++b)
    if (ByteSetContains(bytes, uint8_t(b)) && Contains(ByteToChar(uint8_t(b), encoding)))
      ByteSetExclude(bytes, uint8_t(b));
}

// Only bits are cleared, so Low and High may end on non-members.
void TPatternChar::KeepCodePageChars() {
  if (!HasMap()) return;
  const TPatternCharMap before = Map;
  ForEachMember(before, Low, [this](char16_t u) {
    if (!CanEncodeAnsi(u)) ClearBit(u);
  });
}

// Of {K, k} only k stays, while a lone K is kept. Partners are looked up in the copy, so a member
// cleared earlier in the pass still counts.
void TPatternChar::DropUpperOfPairs(uint8_t mode) {
  if (!HasMap()) return;
  const TPatternChar before = *this;
  ForEachMember(before.Map, Low, [&](char16_t u) {
    const char16_t lo = LowerOf(u, mode);
    if (lo != u && before.Contains(lo)) ClearBit(u);
  });
}

// The mirror of DropUpperOfPairs: {K, k} keeps K.
void TPatternChar::DropLowerOfPairs(uint8_t mode) {
  if (!HasMap()) return;
  const TPatternChar before = *this;
  ForEachMember(before.Map, Low, [&](char16_t u) {
    const char16_t up = UpperOf(u, mode);
    if (up != u && before.Contains(up)) ClearBit(u);
  });
}

// Adds the other case of each cased member. done names a mode already applied, whose characters
// are skipped. The result may be this set or, for a Shared one, a new set, so the caller has to
// use what is returned.
TPatternChar* TPatternChar::AddOtherCase(uint8_t mode, uint8_t done) {
  if (ModeCovers(done, mode) || !HasMap()) return this;
  // Additions are gathered first: growing the map inside the walk would replace the words being
  // read.
  std::u16string qualifying, others;
  uint32_t lo = 0x10000, hi = 0;
  ForEachMember(Map, Low, [&](char16_t u) {
    if (IsClosureMode(mode)) {
      // A closure adds the whole class of every member.
      const std::u16string variants = CaseVariantsOf(u, mode);
      if (variants.size() < 2) return;
      others += variants;
      // These ends only size the map ahead; Include still widens it for a variant that lies
      // outside them.
      lo = std::min<uint32_t>(lo, variants.front());
      hi = std::max<uint32_t>(hi, variants.back());
      return;
    }
    if (!IsCased(u, mode) || (done != 0 && IsCased(u, done))) return;
    qualifying.push_back(u);
    for (char16_t f : {LowerOf(u, mode), UpperOf(u, mode)}) {
      lo = std::min<uint32_t>(lo, f);
      hi = std::max<uint32_t>(hi, f);
    }
  });
  // With nothing to add even a Shared set is returned itself, without a copy.
  if (qualifying.empty() && others.empty()) return this;
  lo = std::min<uint32_t>(lo, Low);
  hi = std::max<uint32_t>(hi, High);
  TPatternChar* target = this;
  if (Shared) {
    target = new TPatternChar;
    target->Low = uint16_t(lo);
    target->High = uint16_t(hi);
    target->Map = GrownMap(Map, Low, uint16_t(lo), uint16_t(hi));
  } else {
    Widen(uint16_t(lo), uint16_t(hi));
  }
  for (char16_t u : qualifying) target->Include(InvertOf(u, mode));
  for (char16_t u : others) target->Include(u);
  return target;
}

// Offers this set as the one for slot. If several threads build the same set, the first exchange
// wins, and the others delete theirs and return the winner, which the failed exchange put into
// expected. Only the returned pointer may be used afterwards.
TPatternChar* TPatternChar::ShareOrFree(std::atomic<TPatternChar*>& slot) {
  // Set before the exchange, so a thread that takes the pointer from the slot already sees it as
  // shared.
  Shared = true;
  TPatternChar* expected = nullptr;
  if (slot.compare_exchange_strong(expected, this, std::memory_order_acq_rel)) return this;
  delete this;
  return expected;
}

// ------------------------------------------------------------- predefined sets

namespace {

// The list is included once here for the indexes and again below for the functions, so an entry's
// index and its function come from the same line.
enum TPredefinedIndex : uint8_t {
#define VTQ_CHAR_SET(name) k##name,
#include "pattern/char_set_list.inc"
#undef VTQ_CHAR_SET
  kPredefinedCount
};

struct PredefinedTable {
  TPatternChar* sets[kPredefinedCount] = {};
};

PredefinedTable* BuildPredefined() {
  auto* table = new PredefinedTable;  // never freed: shared until the process ends
  // Answers null for an index not yet published, so a set built from others has to come after
  // them.
  auto S = [table](int i) { return table->sets[i]; };
  auto Publish = [table](int i, TPatternChar* s) {
    // Marked before it is reachable, so Merge and Invert never change or delete a table entry.
    s->MarkShared();
    table->sets[i] = s;
  };
#include "pattern/char_set_build.inc"
  return table;
}

PredefinedTable& Predefined() {
  // A static local: the first call builds the table, and threads arriving meanwhile wait for it.
  static PredefinedTable* table = BuildPredefined();
  return *table;
}

}  // namespace

// Builds the table ahead of its first use, so no later caller pays for it.
void InitPredefinedCharSets() { (void)Predefined(); }

// Each function answers the table's own set. The pointer is not const, but changing it in place,
// as with Include, would change it for every user; Clone it first.
#define VTQ_CHAR_SET(name) \
  TPatternChar* name() { return Predefined().sets[k##name]; }
#include "pattern/char_set_list.inc"
#undef VTQ_CHAR_SET

}  // namespace vtq
