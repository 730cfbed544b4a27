// The required-literal prefilter: where every match of the pattern contains
// a literal (required_literal.h), a find looks for the literal's next
// occurrence first and moves its start on to the earliest start from which
// a match could reach that occurrence: no earlier than MaxBefore characters
// before it, no earlier than the run of characters the tokens before the
// literal accept that ends at it, and never where fewer than MinBefore
// characters would lie between. A start passed over is one from which every
// path of the pattern fails, so the backtracker, run from the start the
// prefilter leaves, finds the match it would have found trying every start.
// Where no occurrence is left, no start can match.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "buffer/char_stepping.h"
#include "buffer/unicode_string_data.h"
#include "pattern/pattern_matcher.h"
#include "pattern/single_unit_test.h"
#include "pattern/start_program.h"
#include "pattern/vector_lanes.h"

namespace vtq {

namespace {

// Every this many calls the prefilter looks at what its calls since it
// (last) came on passed over, and stands down where they passed over fewer
// than kPassedPerCall units each on average: its starts then lie about where
// the backtracker's own scans would have found them. It comes back after a
// stretch of units (kFirstResumeUnits; twice the last stretch where it stood
// down again at its first review after coming back): the occurrences in one
// part of a subject (a header of many short matches) need not tell of the
// rest, and a subject that is alike throughout costs a review per doubling.
constexpr int64_t kReviewCalls = 64;
constexpr int64_t kPassedPerCall = 16;
constexpr int64_t kFirstResumeUnits = 65536;
// A prefilter whose bounds are found by reading back from each occurrence
// (a literal after a run of any length, as "]" in "\[[^\]]*\]") reads those
// characters once more than the search from the start would: once it has
// read this many back, and more than the starts passed over, it stands down.
constexpr int64_t kWalkedSlack = 4096;
// Characters read ahead for the least distance before the literal over a
// store read character by character.
constexpr int32_t kMaxReadAhead = 256;
// A literal of one unit at least this common (UnitCommonness) is not
// searched for.
constexpr int kCommonUnit = 236;
// How often the character-by-character search looks for an abort.
constexpr uint32_t kAbortCheckChars = 4096;

inline bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The stretches of bytes FindLiteralFrom looks at for overlong UTF-8 forms
// at a time: the first, and the most that doubling gives (small enough that
// the literal's scan finds the stretch's bytes still in the first-level
// cache: 64 KiB at a time took twice as long as 8 KiB).
constexpr size_t kFirstStretch = 64;
constexpr size_t kLastStretch = 8192;

// The first index in [from, to) whose byte may begin an overlong UTF-8 form
// of a character below 0x800 (C0, C1 or E0); to when none.
#if defined(__x86_64__)
__attribute__((target("avx2"))) size_t Avx2OverlongLead(const uint8_t* bytes, size_t from, size_t to) {
  const __m256i c0 = _mm256_set1_epi8(char(0xC0)), e0 = _mm256_set1_epi8(char(0xE0)), fe = _mm256_set1_epi8(char(0xFE));
  size_t i = from;
  for (; i + 32 <= to; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v, fe), c0), _mm256_cmpeq_epi8(v, e0));
    const unsigned mask = unsigned(_mm256_movemask_epi8(hit));
    if (mask != 0) return i + size_t(__builtin_ctz(mask));
  }
  return i;
}
#endif

size_t FindOverlongLead(const uint8_t* bytes, size_t from, size_t to) {
  size_t i = from;
#if defined(__x86_64__)
  // Thirty-two bytes at a time where the processor has AVX2; the rest (and
  // every byte elsewhere) sixteen at a time and one by one.
  if (i + 32 <= to && BestLiteralScanLevel() == lslAvx2) {
    i = Avx2OverlongLead(bytes, i, to);
    if (i + 32 <= to) return i;
  }
#endif
#if defined(__SSE2__)
  const __m128i c0 = _mm_set1_epi8(char(0xC0)), e0 = _mm_set1_epi8(char(0xE0)), fe = _mm_set1_epi8(char(0xFE));
  for (; i + 16 <= to; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, fe), c0), _mm_cmpeq_epi8(v, e0));
    const unsigned mask = unsigned(_mm_movemask_epi8(hit));
    if (mask != 0) return i + size_t(__builtin_ctz(mask));
  }
#endif
  for (; i < to; ++i)
    if ((bytes[i] & 0xFE) == 0xC0 || bytes[i] == 0xE0) return i;
  return to;
}

// The units in n bytes, n not negative, without a division for units of
// one or two bytes.
inline int64_t UnitsIn(int64_t n, int32_t unitBytes) {
  return unitBytes == 2 ? n >> 1 : unitBytes == 1 ? n : n / unitBytes;
}

// The review every kReviewCalls calls; `at` is the offset the call was
// made at.
void ReviewPayoff(TLiteralPrefilter& f, int32_t at, int32_t unitBytes) {
  if (f.Passed >= kPassedPerCall * f.Calls) return;
  f.On = false;
  f.ResumeUnits = f.Calls == kReviewCalls && f.ResumeUnits > 0 ? 2 * f.ResumeUnits : kFirstResumeUnits;
  f.ResumeAt = int32_t(std::min<int64_t>(int64_t(at) + f.ResumeUnits * unitBytes, std::numeric_limits<int32_t>::max()));
}

#if defined(__x86_64__)
// The number of bytes right before index o of bytes, back to index low at
// most and up to about limit (at least limit where so many are), that are
// below 128 and marked in nibbles (bit h of entry l: the byte 16h + l).
__attribute__((target("ssse3"))) int32_t AsciiRunBefore(const uint8_t* bytes, int32_t low, int32_t o, int64_t limit,
                                                       const uint8_t* nibbles) {
  const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles));
  const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i fifteen = _mm_set1_epi8(15);
  int32_t n = 0;
  while (n < limit && o - n - 16 >= low) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + o - n - 16));
    const __m128i rows = _mm_shuffle_epi8(table, _mm_and_si128(x, fifteen));
    const __m128i bit = _mm_shuffle_epi8(bits, _mm_and_si128(_mm_srli_epi16(x, 4), fifteen));
    const unsigned refused =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(rows, bit), _mm_setzero_si128())));
    if (refused != 0) return int32_t(std::min<int64_t>(n + 15 - (31 - __builtin_clz(refused)), limit));
    n += 16;
  }
  return int32_t(std::min<int64_t>(n, limit));
}
#endif

// The first index in [from, to) whose unit the class t accepts, npos where
// none: the filter's candidates, each from 256 up tested by t. (A surrogate
// the filter lets through is taken as one: a start passed over for it is
// passed over for the first unit t accepts after it too.)
size_t FindClassUnit(const char16_t* units, size_t from, size_t to, const TUnitFilter& filter,
                     const TPatternToken* t) {
  while (from < to) {
    const size_t i = FindUnitCandidate(units, from, to, filter);
    if (i >= to) break;
    const char16_t c = units[i];
    if (c < 256 || IsSurrogate(c) || SingleUnitAccepts(t, c)) return i;
    from = i + 1;
  }
  return TLiteralSearch::npos;
}

}  // namespace

bool TLiteralPrefilter::MayBegin(char16_t c) const {
  // (A set's search first: its finds ask for every candidate. A class has
  // no set.)
  if (SetSearch) {
    for (const TLiteralSearch& l : SetSearch->Literals())
      if (l.UnitMatches(0, c)) return true;
    return false;
  }
  if (Literal != nullptr && Literal->Class != nullptr)
    return ClassUnits.Candidate(c) && (c < 256 || IsSurrogate(c) || SingleUnitAccepts(Literal->Class, c));
  return Search && Search->Length() > 0 && Search->UnitMatches(0, c);
}

void TLiteralWindow::Take(const TLiteralSearch* search, const TRequiredLiteral* literal,
                          const TLiteralSearch* atStart) {
  Search = search;
  AtStart = atStart;
  For = literal != nullptr ? static_cast<const void*>(literal) : static_cast<const void*>(atStart);
  Checks = Refusals = 0;
  On = true;
  Gap = false;
  if (literal != nullptr) {
    MinBefore = literal->MinBefore;
    MaxBefore = literal->MaxBefore;
  }
  if (literal != nullptr && !literal->GapAny) {
    // (Units from 128 up are let through: the filter stays one of few
    // ranges.)
    Refused = TUnitFilter::BuildWith([&](char16_t c) { return c < 128 && !literal->MayLieBetween(c); }, false);
    Gap = std::count(Refused.Low.begin(), Refused.Low.end(), true) > 0;
  }
  Forget();
}

size_t TLiteralWindow::NextStart(const char16_t* units, size_t start, size_t end) {
  if (AtStart != nullptr) {
    // (A start AtStart refuses moves on to its next occurrence.)
    if (!(StartKnown && StartFrom <= start && (StartAt == TLiteralSearch::npos || StartAt >= start))) {
      StartKnown = true;
      StartFrom = start;
      StartAt = AtStart->Find(units, start, end);
    }
    if (StartAt != start) return StartAt;
  }
  if (Search == nullptr) return start;
  const size_t m = Search->Length();
  const size_t lo = start + size_t(MinBefore);
  if (lo > end || end - lo < m) return TLiteralSearch::npos;
  if (!(Known && From <= lo && (At == TLiteralSearch::npos || At >= lo))) {
    Known = true;
    From = lo;
    At = Search->Find(units, lo, end);
  }
  if (At == TLiteralSearch::npos) return TLiteralSearch::npos;
  if (At - start > size_t(MaxBefore)) return At - size_t(MaxBefore);
  if (Gap) {
    // Every unit between a start and the occurrence its match holds (this
    // one or a later one) is one a token there takes: a refused unit
    // rules out every start up to it.
    const bool inside = ClearFrom <= start && start <= ClearTo;
    const size_t from = inside ? ClearTo : start;
    if (from < At) {
      const size_t r = FindUnitCandidate(units, from, At, Refused);
      if (r < At) {
        ClearFrom = ClearTo = r + 1;
        return r + 1;
      }
    }
    if (!inside) ClearFrom = start;
    ClearTo = std::max(ClearTo, At);
  }
  return start;
}

bool TPatternMatcher::PrefilterUsable() {
  if (Pattern->Anchored || Subject == nullptr || Pattern->Start == nullptr) return false;
  const int32_t unitBytes = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
  // (The units left, counted without a division where the bytes left are
  // not negative.)
  const int64_t left = int64_t(SubjectEnd) - MatchStart.Offset;
  if (left >= 0 ? left < int64_t(LiteralPrefilterMinUnits) * unitBytes : left / unitBytes < LiteralPrefilterMinUnits)
    return false;
  if (Tables.PrefilterKnown < 0 && FixedPattern && Tables.Prefilter != nullptr &&
      Tables.Prefilter->MadeFor == Pattern.get()) {
    // A fixed pattern's literal and searches, as an earlier search made them.
    Tables.Prefilter->StartSearch();
    Tables.PrefilterKnown = Tables.Prefilter->MadeKnown;
  } else if (Tables.PrefilterKnown < 0) {
    Tables.PrefilterKnown = 0;
    Tables.Prefilter = std::make_unique<TLiteralPrefilter>();
    TLiteralPrefilter& f = *Tables.Prefilter;
    const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*Pattern);
    if (program != nullptr) f.Literal = RequiredLiteralOf(*program, *Pattern);
    // One common unit (a space, an "e") away from the start is found so
    // often that the first-character scans find the starts sooner.
    if (f.Literal != nullptr && f.Literal->Units.size() == 1 && f.Literal->MaxBefore != 0 &&
        UnitCommonness(f.Literal->Units[0]) >= kCommonUnit)
      f.Literal.reset();
    if (f.Literal != nullptr && !f.Literal->Units.empty()) {
      f.Search.emplace(f.Literal->Units, f.Literal->Modes);
      f.Companion = CompanionLiteralOf(*program, *f.Literal);
      if (f.Companion != nullptr) f.CompanionSearch.emplace(f.Companion->Units, f.Companion->Modes);
      for (int c = 0; c < 256; ++c) f.BeforeLow[size_t(c)] = f.Literal->MayPrecede(char16_t(c));
      for (int c = 0; c < 256; ++c) f.FirstLow[size_t(c)] = f.MayBegin(char16_t(c));
      Tables.PrefilterKnown = 1;
    } else if (program != nullptr) {
      f.Literal.reset();
      if (const std::unique_ptr<TRequiredPrefixes> prefixes = RequiredPrefixesOf(*program)) {
        f.SetSearch.emplace(prefixes->Units, prefixes->Modes);
        if (f.SetSearch->Usable()) Tables.PrefilterKnown = 1;
        for (int c = 0; c < 256; ++c) f.FirstLow[size_t(c)] = f.MayBegin(char16_t(c));
      }
      // Where neither is found, a rare class that every match takes a
      // character with (the digit after a word), looked for by its units.
      // (Only for a pattern without groups, whose starts the match
      // automaton takes with no backtracking run to fill them in: the runs
      // of a pattern with groups count their steps as trying every start
      // counts them only where the starts are the scans' own.)
      if (Tables.PrefilterKnown != 1 && Group0()->Next == nullptr && (f.Literal = RequiredClassOf(*program)) != nullptr) {
        f.SetSearch.reset();
        const TPatternToken* t = f.Literal->Class;
        f.ClassUnits.High = ClassTakesHigh(t);
        SingleUnitLow(t, f.ClassUnits.Low.data());
        f.ClassUnits.FindRanges();
        f.FirstLow = f.ClassUnits.Low;
        for (int c = 0; c < 256; ++c) f.BeforeLow[size_t(c)] = f.Literal->MayPrecede(char16_t(c));
        Tables.PrefilterKnown = 1;
      }
    }
    f.MadeFor = Pattern.get();
    f.MadeKnown = Tables.PrefilterKnown;
  }
  if (Tables.PrefilterKnown != 1) return false;
  TLiteralPrefilter& f = *Tables.Prefilter;
  if (!f.On) {
    // Stood down: for the rest of the search, or (for want of payoff) up to
    // ResumeAt, where it comes back and its counts begin again.
    if (f.ResumeAt < 0 || MatchStart.Offset < f.ResumeAt) return false;
    f.On = true;
    f.ResumeAt = -1;
    f.Calls = f.Passed = f.Walked = 0;
  }
  if (!f.AutomatonAsked) {
    f.AutomatonAsked = true;
    if (LeftToAutomaton()) {
      f.On = false;
      return false;
    }
  }
  // What the last find learnt need not hold for this one (the subject may
  // have changed in between).
  f.Cached = false;
  f.FreeIn = nullptr;
  f.FreeFrom = f.FreeTo = -1;
  if (f.TextFor != Subject) {
    f.TextFor = Subject;
    f.Text = dynamic_cast<const TKVEditorDataUnicodeString*>(Subject);
  }
  if ((f.Search || f.SetSearch || (f.Literal != nullptr && f.Literal->Class != nullptr)) && SubjectBytes.On &&
      (f.BytesFor != Subject || f.BytesEncoding != Subject->Encoding)) {
    // The tables depend on the encoding alone: those of a kept prefilter
    // serve another subject in the same encoding.
    const bool made = f.BytesFor != nullptr && f.BytesEncoding == Subject->Encoding;
    f.BytesFor = Subject;
    f.BytesEncoding = Subject->Encoding;
    const TSubjectBytes& s = SubjectBytes;
    const bool utf8 = stepping::StepFamily(Subject->Encoding) == stepping::sfUtf8 && s.AsciiAsIs;
    if (!made) f.BytesSearch = false;
    if (!made && f.Literal != nullptr) {
      // What the walk back from an occurrence makes of each byte.
      for (size_t b = 0; b < 256; ++b) {
        const char16_t c = s.Char[b];
        f.BeforeBytes[b] = !s.Whole[b] || IsSurrogate(c) ? TLiteralPrefilter::kByteRead
                           : (c < 256 ? f.BeforeLow[c] : f.Literal->MayPrecede(c)) ? TLiteralPrefilter::kBytePrecedes
                                                                                   : TLiteralPrefilter::kByteRefused;
      }
      f.PrecedesNibbles.fill(0);
      for (size_t b = 0; b < 128; ++b)
        if (f.BeforeBytes[b] == TLiteralPrefilter::kBytePrecedes)
          f.PrecedesNibbles[b & 15] = uint8_t(f.PrecedesNibbles[b & 15] | (1u << (b >> 4)));
      f.PrecedesNibbled = PackedScanRuns(lslSse2);
    }
    if (!made && f.Literal != nullptr && f.Literal->Class != nullptr) {
      // The bytes a character the class accepts may begin with. In UTF-8 a
      // byte from 128 to 191 may lie inside another character: where the
      // class may accept one alone, the bytes are not searched. A lead byte
      // from C4 up begins characters from 256 up (or, alone or malformed, is
      // the character of its value); C2 and C3 those from 128 to 255 (C2's
      // all below 192).
      const TUnitFilter& u = f.ClassUnits;
      bool usable = utf8 || s.AllWhole;
      if (utf8)
        for (size_t c = 0x80; c < 0xC0; ++c) usable = usable && !u.Low[c];
      bool c3 = false;
      for (size_t c = 0xC0; c < 0x100; ++c) c3 = c3 || u.Low[c];
      f.ClassBytes = TUnitFilter::BuildWith(
          [&](char16_t b) {
            const char16_t c = s.Char[b];
            if (s.Whole[b])
              return IsSurrogate(c) ? u.High : c < 256 ? u.Low[c] : u.High && SingleUnitAccepts(f.Literal->Class, c);
            if (!utf8 || b < 0xC0) return false;
            return u.Low[b] || (b == 0xC3 && c3) || (b >= 0xC4 && u.High);
          },
          false);
      f.BytesSearch = usable;
    } else if (!made && (utf8 || s.AllWhole)) {
      if (f.Search) {
        f.Search->PrepareBytes(s.Whole, s.Char, utf8);
        f.BytesSearch = f.Search->ByteUsable();
      } else {
        f.SetSearch->PrepareBytes(s.Whole, s.Char, utf8);
        f.BytesSearch = f.SetSearch->ByteUsable();
      }
    }
  }
  return true;
}

// A literal of one unit that every match begins with is what a scan for the
// units a match may begin with looks for. Where the match automaton takes
// this search's starts and no unit may begin a match that the literal does
// not accept, its own scans (of those units, of a pair of units, or of the
// unit before a start with the one at it) pass over at least the starts the
// literal's search passes over, with no call of the prefilter per find and
// no find per start that the automaton refuses: the prefilter stands down.
// So too where the literal lies a bounded way further on ("[^"]{0,80}?")
// but every unit a match may begin with is the literal's: each start is
// then an occurrence of it, and the run from one reads no further than the
// walk back from the next occurrence would. (Only where the literal's unit
// may lie before the literal, as such a start's does: elsewhere the
// automaton is not made for the question.)
bool TPatternMatcher::LeftToAutomaton() {
  TLiteralPrefilter& f = *Tables.Prefilter;
  const TRequiredLiteral* lit = f.Literal.get();
  if (lit == nullptr || f.SetSearch || !f.Search || lit->Units.size() != 1 || lit->Behind || lit->StartsBefore != 0)
    return false;
  if ((lit->MinBefore != 0 || lit->MaxBefore != 0) &&
      (lit->MaxBefore < 0 || lit->Modes[0] != 0 || lit->Units[0] >= 256 || !f.BeforeLow[lit->Units[0]]))
    return false;
  // (What TryStarts asks before it hands the starts to the automaton.)
  const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
  if (!UseMatchDfa || Tables.MatchDfaKnown == 0 || Tables.BoundedOn ||
      (int64_t(SubjectEnd) - MatchStart.Offset) / unit < MatchDfaMinUnits || !MatchDfaUsable())
    return false;
  const TMatchDfa& d = *Tables.MatchDfa;
  if (f.ComparedWith != &d) {
    f.ComparedWith = &d;
    bool alike = !d.EntryMayBeEmpty();
    for (int c = 0; c < 256 && alike; ++c)
      if (!f.FirstLow[size_t(c)] && d.EntryMayConsume(char16_t(c))) alike = false;
    if (alike && d.EntryMayConsumeHigh()) {
      // Units from 256 up: the literal's own unit may be one of them (or
      // fold to one).
      std::array<char16_t, TLiteralSearch::kMaxSet> folds{};
      size_t count = 0;
      bool high = !UnitsFoldingTo(lit->Units[0], lit->Modes[0], folds.data(), folds.size(), count);
      for (size_t k = 0; k < count; ++k) high = high || folds[k] >= 0x100;
      alike = high;
    }
    f.AutomatonAlike = alike;
  }
  return f.AutomatonAlike;
}

// The first occurrence of the literal (or of any literal of the set) at or
// after `from` (a character's start) up to the subject's end, into
// Prefilter->At; false when none.
bool TPatternMatcher::FindLiteralFrom(const PosKVEdit& from) {
  TLiteralPrefilter& f = *Tables.Prefilter;
  // Over a store read character by character: candidate(first, last) finds
  // the next candidate among a span's bytes (as TLiteralSearch's
  // FindByteCandidate does, its second byte `reach` bytes on), matchesAt
  // confirms one by reading the characters.
  //
  // In UTF-8 a character may also be spelt in more bytes than it needs (an
  // overlong form: C0 or C1 and one byte, E0 and two, for ASCII letters
  // too), which moves the units after it: the starts from which such a form
  // lies within `reach` bytes are read character by character (up to the
  // form's first byte, slowTo). The bytes are looked at in stretches that
  // grow from kFirstStretch, so that a find whose literal lies close by
  // looks no further for such forms.
  // A search whose candidates name such forms itself (fused; formAt tells a
  // candidate given for one) is not looked at apart.
  auto scan = [&](size_t reach, const auto& candidate, const auto& matchesAt, bool fused, const auto& formAt,
                  const auto& liesAt) {
    const bool bytes = SubjectBytes.On && f.BytesSearch;
    const bool utf8 = stepping::StepFamily(Subject->Encoding) == stepping::sfUtf8;
    PosKVEdit cur = from;
    uint32_t steps = 0;
    int64_t slowTo = -1;
    size_t stretch = kFirstStretch;
    // No such form begins in the span's bytes from FreeFrom to FreeTo (kept
    // for the find's later calls: its bytes do not change meanwhile).
    const uint8_t*& freeIn = f.FreeIn;
    int64_t& freeFrom = f.FreeFrom;
    int64_t& freeTo = f.FreeTo;
    while (cur.Offset < SubjectEnd) {
      if (bytes && cur.Offset > slowTo && InSpanBytes(cur)) {
        // The candidates among the span's bytes (all of them: a candidate's
        // cursor only names its offset in the span's block, and the bytes
        // are compared where they lie); the last few offsets, whose second
        // byte lies beyond the span, are read one by one below, and so is the
        // span's last byte (a block store's cursor after it names the next
        // block).
        const TSubjectBytes& s = SubjectBytes;
        const int64_t lastOffset =
            std::min<int64_t>(SubjectEnd, int64_t(s.End) - int64_t(std::max<size_t>(reach, 1))) - 1;
        if (lastOffset >= cur.Offset) {
          const size_t first = size_t(cur.Offset - s.First);
          size_t last = size_t(lastOffset - s.First);
          // The first byte of an overlong form within reach of the starts
          // looked at; none: SIZE_MAX.
          size_t form = SIZE_MAX;
          if (utf8 && !fused) {
            last = std::min(last, first + stretch - 1);
            const size_t to = last + reach + 1;
            const int64_t at = int64_t(s.First) + int64_t(first);
            size_t p = first;
            if (freeIn == s.Bytes && f.FreeSpanFirst == s.First && freeFrom <= at && freeTo > at) {
              p = size_t(std::min<int64_t>(int64_t(to), freeTo - s.First));
            } else {
              freeIn = s.Bytes;
              f.FreeSpanFirst = s.First;
              freeFrom = freeTo = at;
            }
            if (p < to) p = FindOverlongLead(s.Bytes, p, to);
            freeTo = std::max(freeTo, int64_t(s.First) + int64_t(p));
            if (p < to) {
              form = p;
              if (p < first + reach + 1) {
                // Every start from here on up to the form is read.
                slowTo = int64_t(s.First) + int64_t(p);
                continue;
              }
              last = p - reach - 1;
            }
          }
          if (utf8 && fused) {
            // The candidates name the forms reach bytes after them: one in
            // the first reach bytes is looked for here.
            const size_t p = FindOverlongLead(s.Bytes, first, first + reach);
            if (p < first + reach) {
              slowTo = int64_t(s.First) + int64_t(p);
              continue;
            }
          }
          size_t i = candidate(s.Bytes, first, last);
          // Every start up to the form is read.
          if (utf8 && fused && i <= last && formAt(s.Bytes, i)) slowTo = int64_t(s.First) + int64_t(i + reach);
          if (i > last) {
            // None: go on at the first character's start after the bytes
            // looked at (from there on read when a form lies within reach).
            i = last + 1;
            if (utf8)
              while (i > first && int64_t(i) + s.First < s.End && (s.Bytes[i] & 0xC0) == 0x80) --i;
            if (form != SIZE_MAX) slowTo = int64_t(s.First) + int64_t(form);
            stretch = std::min(stretch * 2, kLastStretch);
          }
          const int32_t delta = int32_t(i - first);
          cur.Offset += delta;
          if (s.TracksBlock) cur.BlockOffset += delta;
          if (i > last) continue;
          // (A candidate whose bytes, characters of their own, are the
          // literal's is one, with no character read.)
          if (cur.Offset > slowTo && liesAt(s.Bytes, i)) {
            f.At = cur;
            return true;
          }
        }
      }
      if (++steps % kAbortCheckChars == 0 && AbortRequested.load(std::memory_order_relaxed)) {
        // The run from here sees the abort; the prefilter stands aside.
        f.On = false;
        f.At = from;
        return true;
      }
      // (A character that begins no literal is passed over at once: near a
      // span's ends each character is read through the store.)
      PosKVEdit next = cur;
      const char16_t c = ReadNext(next);
      if ((c < 256 ? f.FirstLow[c] : f.MayBegin(c)) && matchesAt(cur)) {
        f.At = cur;
        return true;
      }
      cur = next;
    }
    return false;
  };
  // Whether literal l lies at `at`: compared with the span's bytes where
  // they are characters of their own, read character by character otherwise.
  auto readsAt = [&](const TLiteralSearch& l, const PosKVEdit& at) {
    if (f.BytesSearch && InSpanBytes(at)) {
      const TSubjectBytes& s = SubjectBytes;
      const int64_t avail = std::min<int64_t>(s.End, SubjectEnd) - at.Offset;
      const int lies = l.MatchesBytesAt(s.Bytes + (at.Offset - s.First), size_t(avail));
      if (lies >= 0) return lies == 1;
    }
    PosKVEdit w = at;
    size_t k = 0;
    while (k < l.Length() && w.Offset < SubjectEnd && l.UnitMatches(k, ReadNext(w))) ++k;
    return k == l.Length();
  };
  if (f.SetSearch) {
    // (String stores search the set's units in LiteralSkipStarts.)
    const TLiteralSetSearch& set = *f.SetSearch;
    // The last candidate's offset and the buckets the packed search found
    // there: only their literals may lie at it (0: any literal may).
    int64_t candidateAt = -1;
    uint8_t candidateBuckets = 0;
    // Whether a literal lies at that candidate as bytes of its own.
    bool candidateLies = false;
    const bool fused = set.ByteFused();
    return scan(
        set.ByteReach(),
        [&](const uint8_t* b, size_t first, size_t last) {
          // (As for one literal below: a candidate none of whose literals
          // lies there as bytes of their own is passed over here.)
          const std::vector<TLiteralSearch>& literals = set.Literals();
          const int64_t end = std::min<int64_t>(SubjectBytes.End, SubjectEnd) - SubjectBytes.First;
          size_t i = set.FindByteCandidate(b, first, last, candidateBuckets);
          candidateLies = false;
          while (i <= last && !(fused && set.ByteFormAt(b, i))) {
            const size_t avail = size_t(end - int64_t(i));
            bool may = false;
            if (candidateBuckets != 0) {
              for (uint8_t k = candidateBuckets; k != 0 && !may; k &= uint8_t(k - 1))
                for (const uint32_t x : set.BucketLiterals(size_t(__builtin_ctz(k)))) {
                  const int lies = literals[x].MatchesBytesAt(b + i, avail);
                  if (lies != 0) {
                    may = true;
                    candidateLies = lies == 1;
                    break;
                  }
                }
            } else {
              for (const TLiteralSearch& l : literals) {
                const int lies = l.MatchesBytesAt(b + i, avail);
                if (lies != 0) {
                  may = true;
                  candidateLies = lies == 1;
                  break;
                }
              }
            }
            if (may) break;
            i = set.FindByteCandidate(b, i + 1, last, candidateBuckets);
          }
          candidateAt = i <= last ? int64_t(SubjectBytes.First) + int64_t(i) : -1;
          return i;
        },
        [&](const PosKVEdit& at) {
          const std::vector<TLiteralSearch>& literals = set.Literals();
          if (at.Offset == candidateAt && candidateBuckets != 0) {
            candidateAt = -1;
            for (uint8_t k = candidateBuckets; k != 0; k &= uint8_t(k - 1))
              for (const uint32_t x : set.BucketLiterals(size_t(__builtin_ctz(k))))
                if (readsAt(literals[x], at)) return true;
            return false;
          }
          for (const TLiteralSearch& l : literals)
            if (readsAt(l, at)) return true;
          return false;
        },
        fused, [&set](const uint8_t* b, size_t i) { return set.ByteFormAt(b, i); },
        [&](const uint8_t*, size_t i) {
          return candidateLies && candidateAt == int64_t(SubjectBytes.First) + int64_t(i);
        });
  }
  if (f.Literal->Class != nullptr) {
    // A required class, over bytes: its candidates by ClassBytes. A byte that
    // is a character of its own is one the class accepts; a lead byte of a
    // whole form in place is decoded there, and passed over where the class
    // does not accept its character (any other is left to the scan's reading
    // of the character it begins). As for a literal below, a candidate is
    // passed over where a character no token before it takes lies fewer than
    // MinBefore characters before it, each between a byte that may precede
    // (up to kRefuseReach bytes back, inside the span): the walk back from
    // it would stop there (the search begins MinBefore characters, so at
    // least as many bytes, after the start; the digits of a number before
    // the second digit of "[a-z]{3,}?[0-9]{2}").
    const TRequiredLiteral& lit = *f.Literal;
    constexpr size_t kRefuseReach = 8;
    const size_t refuseReach = lit.BeforeAny ? 0 : std::min<size_t>(size_t(std::max(lit.MinBefore, 0)), kRefuseReach);
    const std::array<uint8_t, 256>& kinds = f.BeforeBytes;
    const std::array<bool, 256>& whole = SubjectBytes.Whole;
    auto refused = [&](const uint8_t* b, size_t i) {
      for (size_t j = 1, n = std::min(refuseReach, i); j <= n; ++j) {
        const uint8_t kind = kinds[b[i - j]];
        if (kind != TLiteralPrefilter::kBytePrecedes) return kind == TLiteralPrefilter::kByteRefused;
      }
      return false;
    };
    return scan(
        0,
        [&](const uint8_t* b, size_t first, size_t last) {
          size_t i = FindByteCandidate(b, first, last + 1, f.ClassBytes);
          while (i <= last) {
            char16_t c = 0;
            if (!refused(b, i) &&
                (whole[b[i]] || Utf8FormAt(int32_t(i), c) == 0 || f.MayBegin(c)))
              break;
            i = FindByteCandidate(b, i + 1, last + 1, f.ClassBytes);
          }
          return i;
        },
        [](const PosKVEdit&) { return true; }, false, [](const uint8_t*, size_t) { return false; },
        [&](const uint8_t* b, size_t i) { return whole[b[i]]; });
  }
  const TLiteralSearch& search = *f.Search;
  const char16_t* units = SpanUnits;
  if (units == nullptr && f.Text != nullptr && int64_t(f.Text->Text.size()) * 2 == Subject->Size &&
      ((from.Offset | SubjectEnd) & 1) == 0)
    units = f.Text->Text.data();
  if (units != nullptr) {
    const size_t i = search.Find(units, size_t(from.Offset / 2), size_t(SubjectEnd / 2));
    if (i == TLiteralSearch::npos) return false;
    f.At = from;
    f.At.Offset = int32_t(2 * i);
    return true;
  }
  // Where at least one character lies between a match's start and the
  // literal, each one a token before the literal takes (the digits before
  // the "." of a version), an occurrence right after a byte that is a
  // character no such token takes is no candidate: the walk back from it
  // would stop at once (the search begins at least a character after the
  // start, so that byte lies inside the match it would need). Such
  // occurrences are passed over in the scan's own loop (but a candidate
  // given for an overlong form).
  const TRequiredLiteral* lit = f.Literal.get();
  const bool refuseAfter = lit != nullptr && !lit->Behind && !lit->BeforeAny && lit->MinBefore >= 1;
  const std::array<uint8_t, 256>& kinds = f.BeforeBytes;
  // The candidate the loop below found to be the literal's bytes, each a
  // character of its own (its bytes and index; none: nullptr), which liesAt
  // then need not compare again.
  const uint8_t* liesIn = nullptr;
  size_t liesIndex = 0;
  return scan(
      search.ByteReach(),
      [&](const uint8_t* b, size_t first, size_t last) {
        // A candidate whose bytes are characters of their own that are not
        // the literal's is passed over here too (the next character begins
        // a byte on), as reading it would pass over it: the bytes up to the
        // candidate's reach have been looked at for overlong forms. (A loop
        // out here, not a test inside the search's vector loop: a literal's
        // candidates are rare and mostly occurrences, and the search's loop
        // runs faster without the test.)
        const int64_t end = std::min<int64_t>(SubjectBytes.End, SubjectEnd) - SubjectBytes.First;
        size_t i = search.FindByteCandidate(b, first, last);
        liesIn = nullptr;
        while (i <= last && !search.ByteFormAt(b, i)) {
          if (!(refuseAfter && i > 0 && kinds[b[i - 1]] == TLiteralPrefilter::kByteRefused)) {
            const int lies = search.MatchesBytesAt(b + i, size_t(end - int64_t(i)));
            if (lies != 0) {
              if (lies == 1) {
                liesIn = b;
                liesIndex = i;
              }
              break;
            }
          }
          i = search.FindByteCandidate(b, i + 1, last);
        }
        return i;
      },
      [&](const PosKVEdit& at) { return readsAt(search, at); }, true,
      [&](const uint8_t* b, size_t i) { return search.ByteFormAt(b, i); },
      [&](const uint8_t* b, size_t i) { return liesIn == b && liesIndex == i; });
}

bool TPatternMatcher::LiteralSkipStarts() {
  TLiteralPrefilter& f = *Tables.Prefilter;
  const PosKVEdit s = MatchStart;
  const bool text = SpanUnits != nullptr ||
                    (f.Text != nullptr && int64_t(f.Text->Text.size()) * 2 == Subject->Size &&
                     ((s.Offset | SubjectEnd) & 1) == 0);
  if (f.SetSearch) {
    // A match begins with one of the literals: the next place one lies.
    if (!text && !(SubjectBytes.On && f.BytesSearch)) {
      f.On = false;
      return true;
    }
    if (!(f.Cached && f.From <= s.Offset && (!f.Found || f.At.Offset >= s.Offset))) {
      f.Cached = true;
      f.From = s.Offset;
      if (text) {
        const char16_t* units = SpanUnits != nullptr ? SpanUnits : f.Text->Text.data();
        const size_t i = f.SetSearch->Find(units, size_t(s.Offset / 2), size_t(SubjectEnd / 2));
        f.Found = i != TLiteralSearch::npos;
        f.At = s;
        if (f.Found) f.At.Offset = int32_t(2 * i);
      } else {
        f.Found = FindLiteralFrom(s);
        if (!f.On) return true;
      }
    }
    if (!f.Found || f.At.Offset > SearchEnd.Offset) return false;
    ++f.Calls;
    const int32_t unitBytes = text ? 2 : std::max(Subject->MinUnitBytes(), 1);
    f.Passed += UnitsIn(f.At.Offset - s.Offset, unitBytes);
    if (f.Calls % kReviewCalls == 0) ReviewPayoff(f, s.Offset, unitBytes);
    MatchStart = f.At;
    return true;
  }
  const TRequiredLiteral& lit = *f.Literal;
  // (A class over a single-byte or UTF-8 store's bytes goes on below, as a
  // literal; over a string, or where the bytes are not searched, apart.)
  if (lit.Class != nullptr && (text || !(SubjectBytes.On && f.BytesSearch))) return ClassSkipStarts();
  const int32_t unitBytes = text ? 2 : std::max(Subject->MinUnitBytes(), 1);
  if (lit.Behind) {
    // The literal of a lookbehind at the match's start: a match starts
    // AfterMin to AfterMax units after an occurrence's end, so the
    // occurrences that matter begin no earlier than that many units and the
    // literal's length before s, and the first of them bounds the start.
    const int32_t m = int32_t(lit.Units.size());
    const int64_t back = int64_t(m) + lit.AfterMax;
    PosKVEdit from = s;
    if (text) {
      from.Offset = int32_t(std::max<int64_t>(SubjectStart, int64_t(s.Offset) - 2 * back));
    } else {
      int64_t k = 0;
      const TSubjectBytes& sb = SubjectBytes;
      if (sb.On && from.Offset > sb.Lo && from.Offset <= sb.Hi && (from.Block == sb.Block || !sb.TracksBlock)) {
        // Bytes that are characters of their own, read back in place (as
        // ReadPrev reads them).
        const uint8_t* const bytes = sb.Bytes - sb.First;
        const int32_t low = std::max(sb.Lo, SubjectStart);
        int32_t o = from.Offset;
        while (k < back && o > low && sb.Whole[bytes[o - 1]]) {
          --o;
          ++k;
        }
        if (sb.TracksBlock) from.BlockOffset -= from.Offset - o;
        from.Offset = o;
      }
      for (; k < back && from.Offset > SubjectStart; ++k) ReadPrev(from);
    }
    if (!(f.Cached && f.From <= from.Offset && (!f.Found || f.At.Offset >= from.Offset))) {
      f.Cached = true;
      f.From = from.Offset;
      f.Bound = -1;
      f.Found = FindLiteralFrom(from);
      if (!f.On) return true;
    }
    if (!f.Found) return false;
    if (f.Bound < 0) {
      PosKVEdit b = f.At;
      const int64_t ahead = int64_t(m) + lit.AfterMin;
      if (text) {
        b.Offset = int32_t(std::min<int64_t>(int64_t(f.At.Offset) + 2 * ahead, SubjectEnd));
      } else {
        int64_t k = 0;
        if (InByteSpan(b)) {
          // (In place, as ReadNext reads them.)
          const TSubjectBytes& sb = SubjectBytes;
          const uint8_t* const bytes = sb.Bytes - sb.First;
          const int32_t high = std::min(sb.Hi, SubjectEnd);
          int32_t o = b.Offset;
          while (k < ahead && o < high && sb.Whole[bytes[o]]) {
            ++o;
            ++k;
          }
          if (sb.TracksBlock) b.BlockOffset += o - b.Offset;
          b.Offset = o;
        }
        for (; k < ahead && b.Offset < SubjectEnd; ++k) ReadNext(b);
      }
      f.Bound = b.Offset;
      f.BoundPos = b;
    }
    const PosKVEdit start = f.Bound > s.Offset ? f.BoundPos : s;
    if (start.Offset > SearchEnd.Offset) return false;
    ++f.Calls;
    f.Passed += UnitsIn(start.Offset - s.Offset, unitBytes);
    if (f.Calls % kReviewCalls == 0) ReviewPayoff(f, s.Offset, unitBytes);
    MatchStart = start;
    return true;
  }
  // The literal begins at least MinBefore characters after the start (or
  // up to StartsBefore units before it).
  PosKVEdit from = s;
  if (text) {
    from.Offset = int32_t(std::clamp<int64_t>(int64_t(s.Offset) + 2 * (int64_t(lit.MinBefore) - lit.StartsBefore),
                                              SubjectStart, SubjectEnd));
  } else if (lit.StartsBefore > 0) {
    for (int32_t k = 0; k < lit.StartsBefore && from.Offset > SubjectStart; ++k) ReadPrev(from);
  } else {
    const int32_t ahead = std::min(lit.MinBefore, kMaxReadAhead);
    int32_t k = 0;
    if (InByteSpan(from)) {
      // Bytes that are characters of their own, passed in place.
      const TSubjectBytes& sb = SubjectBytes;
      const uint8_t* p = sb.Bytes + (from.Offset - sb.First);
      const int32_t room = std::min(ahead, std::min(sb.Hi, SubjectEnd) - from.Offset);
      if (sb.AllWhole) {
        k = std::max(room, 0);
      } else {
#if defined(__SSE2__)
        // In UTF-8 the bytes below 128 are those characters (AsciiAsIs):
        // sixteen at a time up to the first byte from 128 up.
        if (sb.Utf8 && sb.AsciiAsIs) {
          for (; k + 16 <= room; k += 16) {
            const unsigned high =
                unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k))));
            if (high != 0) {
              k += int32_t(__builtin_ctz(high));
              break;
            }
          }
        }
#endif
        while (k < room && sb.Whole[p[k]]) ++k;
      }
      from.Offset += k;
      if (sb.TracksBlock) from.BlockOffset += k;
      if (sb.Utf8 && k < ahead) {
        // Then whole forms of two or three bytes too, read in place as
        // ReadNext reads them (Utf8FormAt), and bytes of their own.
        const int32_t high = std::min(sb.Hi, SubjectEnd);
        int32_t o = from.Offset;
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are whole characters as
        // Utf8WholeForms reads them (each read by Utf8FormAt as one, the
        // forms' leads below Hi with their bytes inside the span): the
        // characters begin at the lanes that are no continuation bytes.
        while (sb.AsciiAsIs && k < ahead && o + 16 <= high && o + 17 <= sb.End) {
          unsigned conts = 0;
          const int whole =
              Utf8WholeForms(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sb.Bytes + (o - sb.First))), conts);
          if (whole == 0) break;
          unsigned starts = ~conts & ((1u << whole) - 1);
          const int32_t chars = Bits16(starts);
          if (k + chars <= ahead) {
            o += whole;
            k += chars;
            continue;
          }
          // The character after the last one to pass over begins at the
          // next start after ahead - k of them.
          for (int32_t n = ahead - k; n > 0; --n) starts &= starts - 1;
          o += __builtin_ctz(starts);
          k = ahead;
        }
#endif
        while (k < ahead && o < high) {
          char16_t c = 0;
          const int32_t n = sb.Whole[sb.Bytes[o - sb.First]] ? 1 : Utf8FormAt(o - sb.First, c);
          if (n == 0) break;
          o += n;
          ++k;
        }
        if (sb.TracksBlock) from.BlockOffset += o - from.Offset;
        from.Offset = o;
      }
    }
    for (; k < ahead && from.Offset < SubjectEnd; ++k) ReadNext(from);
  }
  const int64_t maxBack = lit.MaxBefore < 0 ? std::numeric_limits<int64_t>::max() : lit.MaxBefore;
  auto precedes = [&](char16_t c) { return c < 256 ? f.BeforeLow[c] : lit.MayPrecede(c); };
  // Characters read backwards by this call.
  int64_t walked = 0;
  while (true) {
    if (!(f.Cached && f.From <= from.Offset && (!f.Found || f.At.Offset >= from.Offset))) {
      f.Cached = true;
      f.From = from.Offset;
      f.Bound = -1;
      f.Found = FindLiteralFrom(from);
      if (!f.On) return true;
    }
    if (!f.Found) return false;
    if (f.Bound < 0) {
      // The earliest start (not before s) whose match may hold this occurrence.
      PosKVEdit b = f.At;
      bool usable = true;
      if (lit.BeforeAny && lit.MaxBefore < 0) {
        b = s;
      } else if (text) {
        const char16_t* units = SpanUnits != nullptr ? SpanUnits : f.Text->Text.data();
        size_t i = size_t(f.At.Offset / 2);
        const size_t lim = size_t(s.Offset / 2);
        if (lit.BeforeAny) {
          i = size_t(std::max<int64_t>(int64_t(lim), int64_t(i) - maxBack));
        } else {
          int64_t k = 0;
          while (i > lim && k < maxBack && precedes(units[i - 1])) {
            --i;
            ++k;
          }
          walked += k;
          usable = i == lim || k >= maxBack || k >= lit.MinBefore;
        }
        b.Offset = int32_t(2 * i);
      } else {
        int64_t counted = 0, read = 0;
        bool stopped = false;
        // Over UTF-8 the walk trusts only characters read backwards as the
        // main loop reads them forwards: bytes of their own, whole forms of
        // two or three bytes (Utf8FormBefore), and, read through ReadPrev, a
        // character of as many bytes as its shortest form has. Before any
        // other bytes (malformed ones, which the store's backward reading
        // may group otherwise than its forward reading) the start stays
        // where it was.
        bool unsure = false;
        const bool utf8 = stepping::StepFamily(Subject->Encoding) == stepping::sfUtf8;
        const TSubjectBytes& sb = SubjectBytes;
        if (sb.On && b.Offset > sb.Lo && b.Offset <= sb.Hi && (b.Block == sb.Block || !sb.TracksBlock)) {
          // Characters read backwards in place: bytes that are characters of
          // their own by the table (BeforeBytes), other ones decoded.
          const int32_t low = std::max(s.Offset, sb.Lo);
          const uint8_t* const bytes = sb.Bytes - sb.First;
          const std::array<uint8_t, 256>& kinds = f.BeforeBytes;
          int32_t o = b.Offset;
          int64_t k = 0;
#if defined(__x86_64__)
          if (f.PrecedesNibbled) {
            // Sixteen bytes at a time first, while they are bytes below 128
            // that precede.
            const int32_t run = AsciiRunBefore(bytes, low, o, std::min<int64_t>(maxBack - counted, o - low),
                                               f.PrecedesNibbles.data());
            o -= run;
            k += run;
          }
#endif
          while (o > low && counted + k < maxBack) {
            const uint8_t byte = bytes[o - 1];
            const uint8_t kind = kinds[byte];
            if (kind == TLiteralPrefilter::kBytePrecedes) {
              --o;
              ++k;
              continue;
            }
            if (kind == TLiteralPrefilter::kByteRefused) {
              stopped = true;
              break;
            }
            char16_t c = sb.Char[byte];
            int32_t n = 1;
            if (!sb.Whole[byte] && ((n = Utf8FormBefore(o - sb.First, c)) == 0 || o - n < low)) break;
            if (IsSurrogate(c)) break;
            if (!precedes(c)) {
              stopped = true;
              break;
            }
            o -= n;
            ++k;
          }
          counted += k;
          read += k;
          if (sb.TracksBlock) b.BlockOffset -= b.Offset - o;
          b.Offset = o;
        }
        while (!stopped && b.Offset > s.Offset && counted < maxBack) {
          PosKVEdit r = b;
          const char16_t c = ReadPrev(r);
          const bool surrogate = IsSurrogate(c);
          if (utf8 && !surrogate && b.Offset - r.Offset != (c < 0x80 ? 1 : c < 0x800 ? 2 : 3)) {
            unsure = true;
            break;
          }
          if (!surrogate && !precedes(c)) {
            stopped = true;
            break;
          }
          b = r;
          // A pair may be one character or two: counted low against the
          // greatest distance, high against the least.
          if (!surrogate) ++counted;
          read += surrogate ? 2 : 1;
        }
        walked += read;
        usable = !stopped || read >= lit.MinBefore;
        if (unsure) {
          b = s;
          usable = true;
        }
      }
      if (!usable) {
        // No match holds this occurrence: the next one. (A class's refused
        // units count as calls, as in ClassSkipStarts.)
        if (lit.Class != nullptr && ++f.Calls % kReviewCalls == 0) {
          const int64_t passed = UnitsIn(f.At.Offset - s.Offset, unitBytes);
          f.Passed += passed;
          ReviewPayoff(f, s.Offset, unitBytes);
          f.Passed -= passed;
          if (!f.On) return true;
        }
        from = f.At;
        if (text)
          from.Offset += 2;
        else
          ReadNext(from);
        continue;
      }
      f.Bound = b.Offset;
      f.BoundPos = b;
    }
    const PosKVEdit start = f.Bound > s.Offset ? f.BoundPos : s;
    if (start.Offset > SearchEnd.Offset) return false;
    ++f.Calls;
    f.Passed += UnitsIn(start.Offset - s.Offset, unitBytes);
    if (f.Calls % kReviewCalls == 0) ReviewPayoff(f, s.Offset, unitBytes);
    f.Walked += walked;
    if (f.Walked > kWalkedSlack && f.Walked > f.Passed) {
      // (For the rest of the search.)
      f.On = false;
      f.ResumeAt = -1;
    }
    MatchStart = start;
    return true;
  }
}

// LiteralSkipStarts for a required class: its next unit, looked for over the
// units in place, and the run before it read back, as for a literal.
bool TPatternMatcher::ClassSkipStarts() {
  TLiteralPrefilter& f = *Tables.Prefilter;
  const TRequiredLiteral& lit = *f.Literal;
  const PosKVEdit s = MatchStart;
  if (SpanUnits == nullptr) {
    // (Over a UTF-16 string's units in place, or bytes (LiteralSkipStarts).
    // With neither, nothing is left to ask for the rest of the search.)
    f.On = false;
    Tables.PrefilterKnown = 0;
    return true;
  }
  const char16_t* const units = SpanUnits;
  const size_t lim = size_t(s.Offset / 2);
  const size_t end = size_t(SubjectEnd / 2);
  const int64_t maxBack = lit.MaxBefore < 0 ? std::numeric_limits<int64_t>::max() : lit.MaxBefore;
  size_t from = size_t(std::clamp<int64_t>(int64_t(lim) + lit.MinBefore, SubjectStart / 2, int64_t(end)));
  // Characters read backwards by this call.
  int64_t walked = 0;
  while (true) {
    if (!(f.Cached && f.From <= int32_t(2 * from) && (!f.Found || f.At.Offset >= int32_t(2 * from)))) {
      f.Cached = true;
      f.From = int32_t(2 * from);
      f.Bound = -1;
      const size_t i = FindClassUnit(units, from, end, f.ClassUnits, lit.Class);
      f.Found = i != TLiteralSearch::npos;
      f.At = s;
      if (f.Found) f.At.Offset = int32_t(2 * i);
    }
    if (!f.Found) return false;
    if (f.Bound < 0) {
      // The earliest start (not before s) whose match may hold this unit.
      size_t i = size_t(f.At.Offset / 2);
      if (lit.BeforeAny) {
        i = lit.MaxBefore < 0 ? lim : size_t(std::max<int64_t>(int64_t(lim), int64_t(i) - maxBack));
      } else {
        int64_t k = 0;
        while (i > lim && k < maxBack &&
               (units[i - 1] < 256 ? f.BeforeLow[units[i - 1]] : lit.MayPrecede(units[i - 1]))) {
          --i;
          ++k;
        }
        walked += k;
        if (!(i == lim || k >= maxBack || k >= lit.MinBefore)) {
          // No match holds this one. A class's units may lie close where
          // few of them are of a match (the digits of numbers, before a
          // digit after a word): each one refused counts as a call, with the
          // units passed so far.
          ++f.Calls;
          if (f.Calls % kReviewCalls == 0) {
            const int64_t passed = (f.At.Offset - s.Offset) / 2;
            f.Passed += passed;
            ReviewPayoff(f, s.Offset, 2);
            f.Passed -= passed;
            // (Standing down, the find goes on from s.)
            if (!f.On) return true;
          }
          from = size_t(f.At.Offset / 2) + 1;
          continue;
        }
      }
      f.Bound = int32_t(2 * i);
      f.BoundPos = s;
      f.BoundPos.Offset = f.Bound;
    }
    const PosKVEdit start = f.Bound > s.Offset ? f.BoundPos : s;
    if (start.Offset > SearchEnd.Offset) return false;
    ++f.Calls;
    f.Passed += (start.Offset - s.Offset) / 2;
    if (f.Calls % kReviewCalls == 0) ReviewPayoff(f, s.Offset, 2);
    f.Walked += walked;
    if (f.Walked > kWalkedSlack && f.Walked > f.Passed) {
      // (For the rest of the search.)
      f.On = false;
      f.ResumeAt = -1;
      Tables.PrefilterKnown = 0;
    }
    MatchStart = start;
    return true;
  }
}

}  // namespace vtq
