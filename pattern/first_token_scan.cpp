// The first-token scan: at the start of an unanchored attempt, move the
// attempt start to the first position where one repetition of the first token
// matches, so that one run stands for many attempt positions.
#include <algorithm>

#include "pattern/pattern_matcher.h"

#include "buffer/binary_store.h"
#include "buffer/unicode_string_data.h"
#include "pattern/single_unit_test.h"
#include "pattern/unit_scan.h"
#include "text/case_conversion.h"
#include "text/case_conversion.h"
#include "text/line_breaks.h"
#include "text/unicode.h"

namespace vtq {

namespace {

constexpr char16_t kLF = 0x000A;
constexpr char16_t kCR = 0x000D;

inline bool IsMark(char16_t c) { return UnicodeCategoryIn(c, UnicodeGroupMark); }

// The filter cache's part of the bytes that the token after a pattern's
// leading word boundary may take (the byte filters of subject_bytes.cpp use
// parts 100 to 121).
constexpr uint8_t kChainNextPart = 122;
// The key part of a word boundary's word class as a filter.
constexpr uint8_t kWordClassPart = 124;
// How many units the boundary scan over a UTF-16 string reads between two
// looks at the status (an abort).
constexpr int32_t kBoundaryScanStatusUnits = 4096;

// The single-unit token that must take the character right after the word
// boundary t, the pattern's first token, for a run from there to go on: the
// token after t, entered through groups without alternatives that must be
// matched at least once, and past tests that take no character
// (lookarounds, anchors, boundaries), whatever they answer. nullptr where
// there is none (or a token on the way has events, which a run would fire).
const TPatternToken* TokenAfterStartBoundary(const TPatternToken* t) {
  auto events = [](const TPatternToken* x) { return bool(x->OnMatch) || bool(x->OnFail); };
  if (t->Backward || t->MinCount < 1 || t->Alternative != nullptr || events(t)) return nullptr;
  const TPatternToken* u = t->Next;
  for (int depth = 0; u != nullptr && depth < 16; ++depth) {
    if (u->Alternative != nullptr || events(u)) return nullptr;
    const bool look = u->Kind == tkGroup && u->ZeroWidth && u->Child != nullptr && !u->IsCondition &&
                      u->CallGroup == nullptr;
    if (look || u->Kind == tkWordBoundary || u->Kind == tkUnicodeBoundary || u->Kind == tkAnchor) {
      if (u->NextNotOwned || (look && ForEachToken(u->Child, events))) return nullptr;
      u = u->Next;
      continue;
    }
    if (u->MinCount < 1 || u->Backward || u->ZeroWidth) return nullptr;
    if (u->Kind != tkGroup) break;
    if (u->Child == nullptr || u->Negative || u->LookbehindMax > 0 || u->IsCondition || u->CallGroup) return nullptr;
    u = u->Child;
  }
  return u != nullptr && IsSingleUnitKind(u->Kind) ? u : nullptr;
}


}  // namespace

// ---------------------------------------------------------------------------
// Fast paths over a subject held as one UTF-16 string: the unit at byte
// offset o is Text[o / 2], so while every bound of the find is an even
// offset inside the text, cursors are plain offsets and the units are read
// in place.

void TPatternMatcher::StartNewSearch() {
  MakeTablesOnce();
  if (FixedPattern && Tables.FiltersMadeFor == Pattern.get()) {
    // The lasting filters and the lead tables stay; the others go.
    if (Tables.PassingFilters) {
      size_t kept = 0;
      for (size_t i = 0; i < Tables.FilterCache.size(); ++i) {
        if (Tables.FilterCache[i]->Lasting) {
          if (kept != i) Tables.FilterCache[kept] = std::move(Tables.FilterCache[i]);
          ++kept;
        } else {
          Tables.FilterIndex.erase({Tables.FilterCache[i]->Key, Tables.FilterCache[i]->Part});
        }
      }
      Tables.FilterCache.resize(kept);
      Tables.PassingFilters = false;
    }
  } else {
    Tables.FilterCache.clear();
    Tables.Utf8LeadTables.clear();
    Tables.FilterIndex.clear();
    Tables.PassingFilters = false;
    Tables.FiltersMadeFor = Pattern.get();
  }
  Tables.LastFilter = nullptr;
  StartsInterchangeable = -1;
  Tables.LiteralHeads.clear();
  Tables.LiteralHeadsKnown = false;
  if (!FixedPattern) {
    Tables.RejectCounts.clear();
    ++Tables.RejectSearch;
  }
  ChainKnown = -1;
  BoundaryScanFor = nullptr;
  WordClassFor = nullptr;
  Tables.QuickLooks.clear();
  Tables.LazyStops.clear();
  RequiredKnown = -1;
  Tables.VisitedKnown = -1;
  Tables.VisitedOn = false;
  Tables.BoundedKnown = -1;
  Tables.BoundedOn = false;
  Tables.BoundedCapOff = false;
  Tables.MatchDfaKnown = -1;
  Tables.RunnerKnown = -1;
  Tables.DfaKnown = -1;
  Tables.DfaOn = false;
  Tables.PrefilterKnown = -1;
  Tables.DfaCloseStarts = 0;
  Tables.DfaOffs = 0;
  Tables.DfaFarPending = false;
  RequiredSubject = nullptr;
  RequiredText = nullptr;
  SpanSubject = nullptr;
  SpanText = nullptr;
  SpanKeptSubject = nullptr;
  SubjectBytes.For = nullptr;
}

// Whether what a run does after the first token's repetitions depends only
// on where they ended, never on where the run began: no token reads a
// capture or calls a group, none has an event, no balancing group, and no
// longest-match or post-match rule. Then a run that failed after a
// possessive first token ran out at e, having counted no step, stands for
// every run that begins inside that repetition run: each of them repeats to
// e as well and fails there the same way.
bool TPatternMatcher::PatternStartsInterchangeable() {
  if (StartsInterchangeable >= 0) return StartsInterchangeable != 0;
  bool ok = !Pattern->LongestMatch && !Pattern->ShortestMatch && Pattern->PostMatch == nullptr;
  if (ok) {
    ok = !ForEachToken(Pattern->Start, [](const TPatternToken* t) {
      if (t->OnMatch || t->OnFail || t->BalanceGroup != nullptr || t->IsCondition) return true;
      switch (t->Kind) {
        case tkEmpty: case tkFail: case tkAnchor: case tkAnyChar: case tkGrapheme: case tkByteClass:
        case tkCharClass: case tkUnicodeBoundary: case tkCaptureOpen: case tkLineBreak: case tkText:
        case tkByte: case tkChar: case tkBlock: case tkCategory: case tkScript: case tkGroup:
        case tkWordBoundary:
          return false;
        case tkNone: case tkBackref: case tkGroupCondition: case tkPlaceholder: case tkCall:
        case tkRecursionCondition: case tkSubjectEdge:
          return true;
      }
      return true;
    });
  }
  StartsInterchangeable = ok ? 1 : 0;
  return ok;
}

void TPatternMatcher::AttachSpan() {
  SpanUnits = nullptr;
  SpanKeptSubject = nullptr;
  if (!FastPaths || Subject == nullptr) return;
  if (Subject != SpanSubject) {
    SpanSubject = Subject;
    SpanText = dynamic_cast<TKVEditorDataUnicodeString*>(Subject);
  }
  TKVEditorDataUnicodeString* text = SpanText;
  if (text == nullptr || int64_t(text->Text.size()) * 2 != Subject->Size) return;
  // Every bound an even offset inside the text.
  const int32_t size = Subject->Size;
  const int32_t a = SubjectStart, b = SubjectEnd, c = SearchStart.Offset, d = SearchEnd.Offset, e = MatchStart.Offset;
  // (Negative offsets are odd or above size as unsigned numbers.)
  const uint32_t high = std::max({uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(d), uint32_t(e)});
  if (high > uint32_t(size) || ((a | b | c | d | e) & 1) != 0 || a > b) return;
  SpanUnits = text->Text.data();
  SpanKeptSubject = Subject;
  SpanKeptText = &text->Text;
  SpanKeptUnits = SpanUnits;
  SpanKeptSize = size;
  SpanKeptSubjectStart = a;
  SpanKeptSubjectEnd = b;
  SpanKeptSearchEnd = d;
}

const TUnitFilter* TPatternMatcher::FindFilter(const void* key, uint8_t part) {
  TFilterEntry* e = Tables.LastFilter;
  if (e == nullptr || e->Key != key || e->Part != part) {
    const auto found = Tables.FilterIndex.find({key, part});
    if (found == Tables.FilterIndex.end()) return nullptr;
    e = found->second;
  }
  // A filter of bytes kept from a search in another encoding is made again.
  const TSubjectBytes& s = SubjectBytes;
  if (e->Bytes && (e->Encoding != s.TablesEncoding || e->Utf8 != s.Utf8)) return nullptr;
  Tables.LastFilter = e;
  return &e->Filter;
}

const TUnitFilter& TPatternMatcher::KeepFilter(const void* key, uint8_t part, const TUnitFilter& f, bool lasting,
                                               bool bytes) {
  TFilterEntry*& slot = Tables.FilterIndex[{key, part}];
  if (slot == nullptr) {
    Tables.FilterCache.push_back(std::make_unique<TFilterEntry>(TFilterEntry{key, part, f}));
    slot = Tables.FilterCache.back().get();
  } else {
    // A lasting filter of bytes made for another encoding, made again: the
    // new filter takes its place.
    slot->Filter = f;
  }
  slot->Lasting = lasting && FixedPattern;
  slot->Bytes = bytes;
  slot->Encoding = SubjectBytes.TablesEncoding;
  slot->Utf8 = SubjectBytes.Utf8;
  if (!slot->Lasting) Tables.PassingFilters = true;
  Tables.LastFilter = slot;
  return slot->Filter;
}

const TUnitFilter& TPatternMatcher::TokenFilter(const TPatternToken* t) {
  if (const TUnitFilter* f = FindFilter(t, 0)) return *f;
  TUnitFilter f;
  f.High = SingleUnitMayAcceptHigh(t);
  SingleUnitLow(t, f.Low.data());
  f.FindRanges();
  return KeepFilter(t, 0, f, true);
}

namespace {

// The filters of folded units are the same for every pattern: each thread
// keeps the last few it built.
struct TFoldedFilterSlot {
  uint32_t Key = 0;  // unit + 1 and the mode above it; 0 for an empty slot
  TUnitFilter Filter;
};

const TUnitFilter& FoldedFilterOf(char16_t want, uint8_t mode) {
  constexpr size_t kSlots = 64;
  thread_local std::unique_ptr<std::array<TFoldedFilterSlot, kSlots>> slots;
  if (!slots) slots = std::make_unique<std::array<TFoldedFilterSlot, kSlots>>();
  const uint32_t key = (uint32_t(mode) << 17) | (uint32_t(want) + 1);
  TFoldedFilterSlot& slot = (*slots)[(want ^ (uint32_t(mode) * 17)) % kSlots];
  if (slot.Key != key) {
    slot.Filter = TUnitFilter::BuildWith([want, mode](char16_t c) { return FoldCaseChar(c, TCaseMode(mode)) == want; },
                                         true);
    slot.Key = key;
  }
  return slot.Filter;
}

}  // namespace

const TUnitFilter& TPatternMatcher::FoldedUnitFilter(char16_t want, uint8_t mode) {
  // Keyed by the unit and the case mode, which alone decide the filter.
  const void* key = reinterpret_cast<const void*>(uintptr_t(want) + 1);
  if (const TUnitFilter* f = FindFilter(key, uint8_t(1 + mode))) return *f;
  if (mode == 0) return KeepFilter(key, uint8_t(1 + mode), TUnitFilter::OfUnit(want), true);
  TUnitFilter f = FoldedFilterOf(want, mode);
  f.High = true;
  return KeepFilter(key, uint8_t(1 + mode), f, true);
}

// ScanPositions for a forward single-character token.
bool TPatternMatcher::SpanScanPositions(TPatternToken* t) {
  const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
  if (TestPos.Offset % 2 != 0) return false;
  const TUnitFilter& f = TokenFilter(t);
  const size_t end = size_t(std::max(limit, 0) / 2);
  // The filter is exact below 256; a few units are tried one by one before
  // the vector loop takes over, since a common class is found at once.
  size_t i = size_t(TestPos.Offset / 2);
  for (int tries = 0; i < end && tries < 4; ++i, ++tries) {
    const char16_t c = SpanUnits[i];
    if (c < 256 ? f.Low[c] : SingleUnitAccepts(t, c)) break;
  }
  for (; i < end; ++i) {
    i = FindUnitCandidate(SpanUnits, i, end, f);
    if (i >= end) break;
    if (SingleUnitAccepts(t, SpanUnits[i])) {
      PosKVEdit at = TestPos, after = TestPos;
      at.Offset = int32_t(2 * i);
      after.Offset = at.Offset + 2;
      return Found1(at, after);
    }
  }
  return false;
}

// FindText (forwards) over the units in place: the first place from TestPos
// where the whole text lies before SearchEnd.
bool TPatternMatcher::SpanScanText(const std::u16string& text, uint8_t mode) {
  const size_t m = text.size();
  const size_t from = size_t(TestPos.Offset / 2);
  const size_t limitUnits = size_t(SearchEnd.Offset / 2);
  if (from + m > limitUnits) return false;
  const size_t lastStart = limitUnits - m;  // the last index a match may start at
  auto unitFilter = [&](size_t k) -> const TUnitFilter& { return FoldedUnitFilter(text[k], mode); };
  const TUnitFilter& first = unitFilter(0);
  const TUnitFilter& last = unitFilter(m - 1);
  for (size_t i = from; i <= lastStart; ++i) {
    i = m > 1 ? FindUnitPairCandidate(SpanUnits, i, lastStart + 1, first, last, m - 1)
              : FindUnitCandidate(SpanUnits, i, lastStart + 1, first);
    if (i > lastStart) break;
    size_t k = 0;
    if (mode == 0) {
      while (k < m && SpanUnits[i + k] == text[k]) ++k;
    } else {
      while (k < m && FoldCaseChar(SpanUnits[i + k], TCaseMode(mode)) == text[k]) ++k;
    }
    if (k == m) {
      PosKVEdit at = TestPos, after = TestPos;
      at.Offset = int32_t(2 * i);
      after.Offset = int32_t(2 * (i + m));
      return Found1(at, after);
    }
  }
  return false;
}

// Whether a run from the unit at `unit` fails in the first units of every
// alternative of the pattern's first token, when the pattern begins with a
// list of alternatives that each begin with a plain character or text
// (no capture, event, repetition that may be empty, or condition), or with
// a plain character followed by one or by a list of them (as merged
// alternatives leave "Apache|Artistic": "A", then "p..." or "r..."). Such a
// run tries the alternatives one by one, each fails one of those tests, and
// it ends having changed nothing but the steps it counted: two for each
// alternative of a list but the last.
namespace {

bool PlainLiteral(const TPatternToken* t) {
  return t != nullptr && (t->Kind == tkChar || (t->Kind == tkText && !t->Text.empty())) && t->MinCount >= 1 &&
         t->MaxCount >= 1 && !t->Backward && !t->OnMatch && !t->OnFail && !t->IsCondition && !t->OpensCapture &&
         !t->IsFail && !t->IsEmpty && t->CaptureGroup == nullptr && t->BalanceGroup == nullptr &&
         t->Parent == nullptr;
}

// A list of alternatives that are each a plain literal, or one of them.
bool PlainLiteralList(const TPatternToken* t) {
  if (t == nullptr) return false;
  for (; t != nullptr; t = t->Alternative)
    if (!PlainLiteral(t)) return false;
  return true;
}

// Whether the first repetition of a plain literal t fails at units[at]
// (units[at + 1] too for a text), end being the subject's end.
bool LiteralFailsAt(const TPatternToken* t, const char16_t* units, size_t at, size_t end) {
  if (at >= end) return true;
  if (t->Kind == tkChar) return !SingleUnitAccepts(t, units[at]);
  const std::u16string& text = t->Text;
  const TCaseMode mode = TCaseMode(t->Caseless);
  for (size_t k = 0; k < std::min<size_t>(text.size(), 2); ++k) {
    if (at + k >= end) return true;
    const char16_t c = units[at + k];
    if ((mode != 0 ? FoldCaseChar(c, mode) : c) != text[k]) return true;
  }
  return false;
}

}  // namespace

bool TPatternMatcher::LiteralHeadsFailAt(const char16_t* units, size_t unit, size_t end, int64_t& steps) {
  if (!Tables.LiteralHeadsKnown) {
    Tables.LiteralHeadsKnown = true;
    for (const TPatternToken* t = Pattern->Start; t != nullptr; t = t->Alternative) {
      if (!PlainLiteral(t)) {
        Tables.LiteralHeads.clear();
        break;
      }
      // A single character that a literal or a list of them follows: that
      // is tested at the next unit.
      const TPatternToken* second = nullptr;
      if (t->Kind == tkChar && t->MinCount == 1 && t->MaxCount == 1 && PlainLiteralList(t->Next)) second = t->Next;
      Tables.LiteralHeads.push_back(TLiteralHead{t, second});
    }
    if (Tables.LiteralHeads.size() < 2) Tables.LiteralHeads.clear();
  }
  if (Tables.LiteralHeads.empty()) return false;
  steps = 2 * int64_t(Tables.LiteralHeads.size() - 1);
  for (const TLiteralHead& h : Tables.LiteralHeads) {
    if (LiteralFailsAt(h.Head, units, unit, end)) continue;
    if (h.Second == nullptr) return false;
    for (const TPatternToken* c = h.Second; c != nullptr; c = c->Alternative) {
      if (!LiteralFailsAt(c, units, unit + 1, end)) return false;
      if (c->Alternative != nullptr) steps += 2;
    }
  }
  return true;
}

// SkipToFirstChar's loop over the units in place; false when the general
// loop has to run.
bool TPatternMatcher::SpanSkipToFirstChar() {
  if (SpanUnits == nullptr || TestPos.Offset % 2 != 0) return false;
  const TPatternChar* fc = Pattern->FirstChars;
  const bool skip = Pattern->FirstCharsSkip;
  const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
  const size_t start = size_t(TestPos.Offset / 2);
  const size_t end = size_t(std::max(limit, 0) / 2);
  if (start < end) {
    const TUnitFilter& f = CachedFilter(fc, skip ? 1 : 0, [fc, skip](char16_t c) { return fc->Contains(c) != skip; },
                                        skip || fc->High >= 256, true);
    size_t i = start;
    // A run from a candidate whose alternatives all fail in their first
    // units is not made: its steps are counted as it would count them, and
    // the scan goes on as the next run's would (unless those steps reach
    // the search's allowance, where the run itself has to stop the search).
    const bool alternatives = Pattern->Start != nullptr && Pattern->Start->Alternative != nullptr;
    for (; i < end; ++i) {
      i = FindUnitCandidate(SpanUnits, i, end, f);
      if (i >= end) break;
      if (fc->Contains(SpanUnits[i]) == skip) continue;
      int64_t steps = 0;
      if (!alternatives || i + 1 >= end || !LiteralHeadsFailAt(SpanUnits, i, size_t(SubjectEnd / 2), steps)) break;
      if (SearchBacktrackCount + steps > SearchBacktrackLimit) break;
      SearchBacktrackCount += steps;
    }
    // As the general loop leaves them: MatchStart before the character
    // found (or at the limit), TestPos after it.
    if (i > start) {
      TestPos.Offset = int32_t(2 * std::min(i, end));
      MatchStart = TestPos;
    }
    if (i < end) TestPos.Offset = int32_t(2 * i + 2);
  }
  Position = MatchStart;
  TPatternGroup* g0 = Group0();
  if (g0->OpenCount > 0) g0->UndoOpen();
  g0->OpenCapture(MatchStart);
  return true;
}

// Whether no match can begin at MatchStart or after it because the
// character of RequiredChar does not occur from there to the subject's end.
// Only over a UTF-16 string (read in place whether or not the fast paths
// are on, so that both give the same answer), and only for patterns where
// every token of the main chain reads at or after the attempt start: no
// token reads backwards, calls a group, reads bytes or has an event.
bool TPatternMatcher::RequiredCharMissing() {
  if (!Pattern->RequiredCharCheck) return false;
  if (RequiredKnown < 0) {
    RequiredKnown = 1;
    RequiredChar = nullptr;
    const bool unsafe = ForEachToken(Pattern->Start, [](const TPatternToken* t) {
      return t->OnMatch || t->OnFail || t->Backward || t->LookbehindMax > 0 || t->Kind == tkCall ||
             t->Kind == tkByte || t->Kind == tkByteClass || t->Kind == tkPlaceholder;
    });
    // The main chain up to its first choice: each token of it is passed by
    // every match, in order.
    int guard = 0;
    for (const TPatternToken* t = Pattern->Start; !unsafe && t != nullptr && guard < 100000; t = t->Next, ++guard) {
      if (t->Alternative != nullptr || t->IsCondition || t->Kind == tkGroupCondition ||
          t->Kind == tkRecursionCondition || t->NextNotOwned)
        break;
      if (t->Kind == tkChar && t->MinCount >= 1 && t->MaxCount >= 1 && !t->Negated) RequiredChar = t;
    }
    // A first token is found by the first-token scan anyway.
    if (RequiredChar == Pattern->Start) RequiredChar = nullptr;
  }
  if (RequiredChar == nullptr || Subject == nullptr) return false;
  if (Subject != RequiredSubject) {
    RequiredSubject = Subject;
    RequiredText = dynamic_cast<TKVEditorDataUnicodeString*>(Subject);
  }
  if (RequiredText == nullptr || int64_t(RequiredText->Text.size()) * 2 != Subject->Size) return false;
  const int32_t from = MatchStart.Offset, to = SubjectEnd;
  if (from < 0 || to > Subject->Size || from > to || ((from | to) & 1) != 0) return false;
  const char16_t* units = RequiredText->Text.data();
  const TPatternToken* t = RequiredChar;
  const TUnitFilter& f = TokenFilter(t);
  const size_t end = size_t(to / 2);
  for (size_t i = size_t(from / 2); i < end; ++i) {
    i = FindUnitCandidate(units, i, end, f);
    if (i >= end) break;
    if (SingleUnitAccepts(t, units[i])) return false;
  }
  return true;
}

// A match at `at` whose repetition ends at `after`.
bool TPatternMatcher::Found1(const PosKVEdit& at, const PosKVEdit& after) {
  MatchStart = at;
  TestPos = after;
  Position = MatchStart;
  Repeat = 1;
  return true;
}

// The end rule of zero-width scans: the token holds at SubjectEnd when the
// search runs to the end of the subject.
bool TPatternMatcher::EndRule() {
  if (SearchEnd.Offset != SubjectEnd) return false;
  PosKVEdit e;
  e.Offset = SubjectEnd;
  Subject->LocatePos(e);
  return Found1(e, e);
}

// Position by position: the single-repetition test at each position before
// SearchEnd.
bool TPatternMatcher::ScanPositions(TPatternToken* t) {
  if (SpanUnits != nullptr && !t->Backward && IsSingleUnitKind(t->Kind) && TestPos.Offset % 2 == 0)
    return SpanScanPositions(t);
  if (SubjectBytes.On && !t->Backward && IsSingleUnitKind(t->Kind)) return BytesScanPositions(t);
  const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
  PosKVEdit pos = TestPos;
  while (pos.Offset < limit) {
    PosKVEdit w = pos;
    bool ok = TestOne(t, w);
    if (ok) return Found1(pos, w);
    if (Status != pmsNone) return false;
    // The test read one character: go on after it.
    if (w.Offset <= pos.Offset) ReadNext(w);
    pos = w;
  }
  return false;
}

bool TPatternMatcher::ScanText(const std::u16string& text, uint8_t mode) {
  if (SpanUnits != nullptr && !text.empty() && TestPos.Offset % 2 == 0 && TestPos.Offset < SearchEnd.Offset)
    return SpanScanText(text, mode);
  if (SubjectBytes.On && !text.empty() && TestPos.Offset < SearchEnd.Offset) return BytesScanText(text, mode);
  PosKVEdit cur = TestPos;
  int32_t at = FindTextRead(text, cur, SearchEnd.Offset, TCaseMode(mode));
  if (at < 0) return false;
  PosKVEdit start;
  start.Offset = at;
  Subject->RelocatePos(start);
  return Found1(start, cur);
}

bool TPatternMatcher::ScanAnchor(TPatternToken* t) {
  if (!ScanAnchorPlaces(t)) return false;
  // A line start that the flavor refuses at the subject end: no later place is left.
  return !(t->LineStartAtEnd != 0 && MatchStart.Offset >= SubjectEnd &&
           (t->LineStartAtEnd == 2 || MatchStart.Offset > SubjectStart));
}

// Kept whole: one case per anchor kind.
bool TPatternMatcher::ScanAnchorPlaces(TPatternToken* t) {
  const TPatternChar* set = t->CharSet;
  auto inSet = [&](char16_t c) { return set != nullptr && set->Contains(c); };
  const PosKVEdit start = TestPos;
  const int32_t searchEnd = SearchEnd.Offset;
  switch (t->AnchorKind) {
    case akLineStart: {
      if (AnchorHolds(t, start)) return Found1(start, start);
      PosKVEdit pos = start;
      while (pos.Offset < searchEnd && pos.Offset < SubjectEnd && Status == pmsNone) {
        char16_t c = ReadNext(pos);
        if (!inSet(c)) continue;
        if (c == kCR && pos.Offset < SubjectEnd) {
          PosKVEdit n = pos;
          if (ReadNext(n) == kLF) {
            if (n.Offset > searchEnd) return false;
            return Found1(n, n);
          }
        }
        return Found1(pos, pos);
      }
      return false;
    }
    case akLineStartAny: {
      if (start.Offset > SubjectStart && inSet(CharBefore(start))) return Found1(start, start);
      PosKVEdit pos = start;
      while (pos.Offset < searchEnd && pos.Offset < SubjectEnd && Status == pmsNone) {
        if (inSet(ReadNext(pos))) return Found1(pos, pos);
      }
      return false;
    }
    case akLineStartCRLF: {
      if (AnchorHolds(t, start)) return Found1(start, start);
      PosKVEdit pos = start;
      bool prevCR = start.Offset > SubjectStart && CharBefore(start) == kCR;
      while (pos.Offset < searchEnd && pos.Offset < SubjectEnd && Status == pmsNone) {
        char16_t c = ReadNext(pos);
        if (c == kLF && prevCR) return Found1(pos, pos);
        prevCR = c == kCR;
      }
      return false;
    }
    case akLineEnd:
    case akLineEndAny: {
      PosKVEdit pos = start;
      if (t->AnchorKind == akLineEnd && pos.Offset < SubjectEnd) {
        PosKVEdit w = pos;
        char16_t c = ReadNext(w);
        bool afterCR = pos.Offset > SubjectStart && CharBefore(pos) == kCR;
        if (c == kLF ? !afterCR : inSet(c)) return Found1(pos, pos);
        pos = w;
      }
      while (pos.Offset <= searchEnd && pos.Offset < SubjectEnd && Status == pmsNone) {
        PosKVEdit w = pos;
        if (inSet(ReadNext(w))) return Found1(pos, pos);
        pos = w;
      }
      return Status == pmsNone && EndRule();
    }
    case akLineEndCRLF: {
      PosKVEdit pos = start;
      while (pos.Offset <= searchEnd && pos.Offset < SubjectEnd && Status == pmsNone) {
        PosKVEdit w = pos;
        if (ReadNext(w) == kCR && w.Offset < SubjectEnd) {
          PosKVEdit n = w;
          if (ReadNext(n) == kLF) return Found1(pos, pos);
        }
        pos = w;
      }
      return Status == pmsNone && EndRule();
    }
    case akSubjectEndOrFinal:
    case akSubjectEndOrFinalAny:
    case akSubjectEndOrFinalCRLF: {
      if (start.Offset >= SubjectEnd) return Found1(start, start);
      PosKVEdit last;
      last.Offset = SubjectEnd;
      Subject->LocatePos(last);
      char16_t c = ReadPrev(last);  // last: before the final character
      auto within = [&](const PosKVEdit& p) {
        return p.Offset >= start.Offset && p.Offset <= searchEnd;
      };
      bool crlf = false;
      PosKVEdit beforeCR = last;
      if (c == kLF && last.Offset > SubjectStart) {
        PosKVEdit p = last;
        if (ReadPrev(p) == kCR) {
          crlf = true;
          beforeCR = p;
        }
      }
      if (t->AnchorKind == akSubjectEndOrFinal) {
        if (c == kLF) {
          const PosKVEdit& cand = crlf ? beforeCR : last;
          if (within(cand)) return Found1(cand, cand);
        } else if (inSet(c) && within(last)) {
          return Found1(last, last);
        }
      } else if (t->AnchorKind == akSubjectEndOrFinalAny) {
        if (inSet(c) && within(last)) return Found1(last, last);
      } else if (crlf && within(beforeCR)) {
        return Found1(beforeCR, beforeCR);
      }
      return EndRule();
    }
    case akSearchStart:
      if (start.Offset == SearchStart.Offset) return Found1(start, start);
      return false;
    case akPreviousMatchEnd:
      if (start.Offset == PrevMatchEnd) return Found1(start, start);
      return false;
    case akNone: return false;
  }
  return false;
}

// Kept whole: the scan's loop over the starts, which carries the cursor and the
// class of the character before it from step to step, through both the
// character-by-character test and the in-place passes over units and bytes.
bool TPatternMatcher::ScanBoundary(TPatternToken* t) {
  const bool word = t->WordBoundaryKind != wbNone;
  const TPatternWordBoundaryKind wk = t->WordBoundaryKind;
  const TPatternUnicodeBoundaryKind uk = t->UnicodeBoundaryKind;
  const bool negated = word ? WordBoundaryNegated(wk) : UnicodeBoundaryNegated(uk);
  // Worked out once per search: what the boundary answers between a
  // character of each class and one of each class, the token after it, and
  // for a word boundary its word class and that token's test as filters
  // (exact below U+0100).
  if (BoundaryScanFor != t) {
    BoundaryScanFor = t;
    BoundaryScanAfter =
        BoundaryScanTestsNext && word && t == Pattern->Start ? TokenAfterStartBoundary(t) : nullptr;
    BoundaryScanWordClass = nullptr;
    BoundaryScanAfterFilter = nullptr;
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a)
        BoundaryScanBetween[b][a] =
            word ? WordBoundaryBetween(wk, b != 0, a != 0) : UnicodeBoundaryBetween(uk, b != 0, a != 0);
    if (word) {
      BoundaryScanWordClass =
          &CachedFilter(t, kWordClassPart, [this, t](char16_t u) { return IsWordClass(t, u); }, true);
      if (BoundaryScanAfter != nullptr) BoundaryScanAfterFilter = &TokenFilter(BoundaryScanAfter);
    }
  }
  const TUnitFilter* wc = BoundaryScanWordClass;
  auto cls = [this, t, wc](char16_t c) {
    if (wc != nullptr) return c < 256 ? wc->Low[c] : IsWordClass(t, c);
    return IsUnicodeClass(t, c);
  };
  const auto& between = BoundaryScanBetween;
  auto startRule = [&](bool n) {
    if (word ? WordBoundaryIsEnd(wk) : uk == ubRunEnd) return false;
    if (negated) return !n;
    return n;
  };
  auto endRule = [&](bool p) {
    if (word ? WordBoundaryIsStart(wk) : uk == ubRunStart) return false;
    if (word && Pattern->SearchStartIsEdge && SearchStart.Offset >= SubjectEnd) return negated;
    if (negated) return !p;
    return p;
  };
  PosKVEdit pos = TestPos;
  if (pos.Offset >= SubjectEnd) return false;
  // Where the boundary holds but the token that must take the character
  // after it refuses that character, the run from there would fail at once:
  // the scan goes on instead.
  const TPatternToken* after = BoundaryScanAfter;
  const TUnitFilter* af = BoundaryScanAfterFilter;
  // Whether a position inside the subject (not its start, nor a search
  // start taken as an edge) is tested by the character before it and the
  // one at it.
  const bool inside =
      pos.Offset > SubjectStart && !(word && Pattern->SearchStartIsEdge && pos.Offset <= SearchStart.Offset);
  if (SpanUnits != nullptr && word && pos.Offset % 2 == 0 && SubjectEnd <= Subject->Size) {
    // Over the units in place, with the word class and the token after from
    // the filters for the units below 256.
    const char16_t* units = SpanUnits;
    auto takes = [af, after](char16_t u) {
      return af == nullptr || (u < 256 ? af->Low[u] : SingleUnitAccepts(after, u));
    };
    int32_t k = pos.Offset / 2;
    bool prev = cls(units[k]);
    // (The position the scan starts at, before any look at the status.)
    if ((inside ? between[cls(units[k - 1])][prev] : startRule(prev)) && takes(units[k])) return Found1(pos, pos);
    ++k;
    // Positions up to SearchEnd are tried; a position at SubjectEnd takes the end rule.
    const int32_t last = std::min(SearchEnd.Offset / 2, (SubjectEnd - 1) / 2);
    while (k <= last) {
      const int32_t stop = std::min(last + 1, k + kBoundaryScanStatusUnits);
      if (Status != pmsNone) return false;
      for (; k < stop; ++k) {
        const char16_t u = units[k];
        const bool cur = u < 256 ? wc->Low[u] : IsWordClass(t, u);
        if (between[prev][cur] && takes(u)) {
          pos.Offset = 2 * k;
          return Found1(pos, pos);
        }
        prev = cur;
      }
    }
    if (Status != pmsNone) return false;
    pos.Offset = 2 * k;
    if (pos.Offset > SearchEnd.Offset || pos.Offset < SubjectEnd) return false;
    MatchStart = pos;
    if (!endRule(prev)) return false;
    return Found1(pos, pos);
  }
  PosKVEdit w = pos;
  auto next = [&](PosKVEdit& c) {
    if (SpanUnits == nullptr || c.Offset % 2 != 0) return ReadNext(c);
    c.Offset += 2;
    return c.Offset > 0 && c.Offset <= Subject->Size ? SpanUnits[c.Offset / 2 - 1] : u'\0';
  };
  // A chain pattern (see RunChain) over a byte subject: where the boundary
  // holds but the token after it refuses the character there, the run from
  // there would fail at once, having counted no step and changed nothing,
  // and FindMatch would go on with the next start; the scan goes on instead,
  // and passes over bytes that are characters of their own in place.
  const TChainStep* chain = nullptr;
  const TChainStep* chainNext = nullptr;
  if (SubjectBytes.On && word && t == Pattern->Start && !t->Backward &&
      (ChainKnown == 1 || (ChainKnown < 0 && ChainUsable())) && Chain[0].Token == t && Chain[0].Boundary) {
    chain = &Chain[0];
    // (Not a group's body: a run that enters the group counts steps.)
    if (Chain.size() > 1 && !Chain[1].Boundary && Chain[1].Min >= 1 && Chain[1].Group == nullptr) chainNext = &Chain[1];
  }
  auto refused = [chainNext, after, af](char16_t ch) {
    if (chainNext != nullptr) return !(ch < 256 ? chainNext->Low[ch] : SingleUnitAccepts(chainNext->Token, ch));
    return after != nullptr && !(ch < 256 && af != nullptr ? af->Low[ch] : SingleUnitAccepts(after, ch));
  };
  char16_t c = 0, before = 0;
  bool n, holds;
  if (SubjectBytes.On && inside && InByteSpan(pos) && ByteCharsAround(pos, before, c)) {
    // The characters around the position read in place, as ReadPrev and
    // ReadNext read them.
    const TSubjectBytes& s = SubjectBytes;
    const int32_t i = pos.Offset - s.First;
    s.Move(w, s.Whole[s.Bytes[i]] ? 1 : Utf8FormAt(i, c));
    n = cls(c);
    holds = between[cls(before)][n];
  } else {
    c = next(w);
    n = cls(c);
    holds = inside ? between[cls(CharBefore(pos))][n] : startRule(n);
  }
  while (!holds || refused(c)) {
    if (Status != pmsNone) return false;
    if (chain == nullptr && word && InByteSpan(w)) {
      // The characters from w on that are read in place (a byte of its own
      // or a whole UTF-8 form), as the loop below takes them one by one,
      // with the word class and the token after from the filters below
      // U+0100; a stretch at a time, between two looks at the status.
      const TSubjectBytes& s = SubjectBytes;
      const int32_t from = w.Offset - s.First;
      const int32_t stop =
          std::min({s.Hi, SubjectEnd, SearchEnd.Offset + 1, w.Offset + kBoundaryScanStatusUnits}) - s.First;
      int32_t i = from;
      bool found = false;
      while (i < stop) {
        const uint8_t b = s.Bytes[i];
        char16_t ch = s.Char[b];
        int32_t length = 1;
        if (!s.Whole[b] && (length = Utf8FormAt(i, ch)) == 0) break;
        const bool cur = ch < 256 ? wc->Low[ch] : IsWordClass(t, ch);
        if (between[n][cur] && (af == nullptr || (ch < 256 ? af->Low[ch] : SingleUnitAccepts(after, ch)))) {
          found = true;
          break;
        }
        n = cur;
        i += length;
      }
      s.Move(w, i - from);
      if (found) {
        pos = w;
        return Found1(pos, pos);
      }
    }
    if (chain != nullptr && InByteSpan(w)) {
      // The positions from w on whose bytes are characters of their own, as
      // the loop below takes them one by one.
      const TSubjectBytes& s = SubjectBytes;
      const int32_t stop = std::min(std::min(s.Hi, SubjectEnd), SearchEnd.Offset + 1) - s.First;
      const int32_t from = w.Offset - s.First;
      int32_t i = from;
      bool found = false;
      // The bytes the token after the boundary refuses (each a character of
      // its own) are passed over sixteen at a time; the word class of the
      // last one passed is the one before the next.
      const TUnitFilter* jump =
          chainNext == nullptr
              ? nullptr
              : &ByteFilter(chainNext->Token, kChainNextPart, [chainNext](char16_t ch) {
                  return ch < 256 ? chainNext->Low[ch] : SingleUnitAccepts(chainNext->Token, ch);
                });
      for (; i < stop; ++i) {
        if (jump != nullptr) {
          const int32_t j = int32_t(FindByteCandidate(s.Bytes, size_t(i), size_t(stop), *jump));
          if (j > i) {
            const char16_t last = s.Char[s.Bytes[j - 1]];
            n = last < 256 ? chain->Low[last] : cls(last);
            i = j;
            if (i >= stop) break;
          }
        }
        const uint8_t b = s.Bytes[i];
        if (!s.Whole[b]) break;
        const char16_t ch = s.Char[b];
        const bool nn = ch < 256 ? chain->Low[ch] : cls(ch);
        const bool p = n;
        n = nn;
        if (chain->Between[p][nn] && !refused(ch)) {
          found = true;
          break;
        }
      }
      w.Offset += i - from;
      if (s.TracksBlock) w.BlockOffset += i - from;
      if (found) {
        pos = w;
        return Found1(pos, pos);
      }
    }
    pos = w;  // the next position, after the character just classed
    if (pos.Offset > SearchEnd.Offset) return false;
    bool p = n;
    if (pos.Offset >= SubjectEnd) {
      MatchStart = pos;
      if (!endRule(p)) return false;
      break;
    }
    c = next(w);
    n = cls(c);
    holds = between[p][n];
  }
  return Found1(pos, pos);
}

// Kept whole: one case per token kind.
bool TPatternMatcher::ScanFirstToken() {
  TPatternToken* t = Token;
  bool found = false;
  switch (t->Kind) {
    case tkAnyChar:
      if (TestPos.Offset < std::min(SearchEnd.Offset, SubjectEnd)) {
        PosKVEdit w = TestPos;
        Subject->SkipChars(w, 1);
        found = Found1(TestPos, w);
      }
      break;
    case tkChar:
    case tkByte:
    case tkByteClass:
    case tkCharClass:
    case tkCategory:
    case tkScript:
    case tkBlock: found = ScanPositions(t); break;
    case tkText: found = ScanText(t->Text, t->Caseless); break;
    case tkPlaceholder: {
      TPatternPlaceholder* ph = t->Placeholder;
      if (t->Caseless != 0) ph->FoldCase();
      // On a byte store the placeholder's bytes are searched, when it has any.
      if (auto* bin = dynamic_cast<TKVEditorDataBinary*>(Subject);
          bin != nullptr && Subject->Encoding == 0 && !ph->Bytes.empty()) {
        PosKVEdit cur = TestPos;
        const int32_t at = t->Caseless != 0 ? bin->FindBytesNoCase(ph->FoldedBytes(), cur, SearchEnd.Offset)
                                            : bin->FindBytes(ph->Bytes, cur, SearchEnd.Offset);
        if (at >= 0) {
          PosKVEdit start;
          start.Offset = at;
          Subject->RelocatePos(start);
          found = Found1(start, cur);
        }
        break;
      }
      const std::u16string text = t->Caseless != 0 ? ph->FoldedText() : ph->Text;
      if (text.empty())
        found = Found1(TestPos, TestPos);
      else
        found = ScanText(text, t->Caseless);
      break;
    }
    case tkBackref: {
      TPatternGroup::TCapture cap;
      bool levelled = false;
      if (!ChooseBackrefCapture(t, cap, levelled) || cap.Stop.Offset < 0) {
        found = UnsetBackrefMatchesEmpty(t) && Found1(TestPos, TestPos);
      } else if (cap.Start.Offset == cap.Stop.Offset) {
        found = Found1(TestPos, TestPos);
      } else {
        PosKVEdit lo = cap.Start, hi = cap.Stop;
        if (hi.Offset < lo.Offset) std::swap(lo, hi);
        std::u16string text = FoldCaseString(Subject->ReadText(lo, hi.Offset), TCaseMode(t->Caseless));
        found = ScanText(text, t->Caseless);
      }
      break;
    }
    case tkLineBreak: {
      const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
      PosKVEdit pos = TestPos;
      while (pos.Offset < limit && Status == pmsNone) {
        PosKVEdit w = pos;
        char16_t c = ReadNext(w);
        if (c == kLF || c == kCR || (t->LineBreakKind == lbkUnicode && IsLineBreakChar(c))) {
          if (c == kCR && w.Offset < SearchEnd.Offset && w.Offset < SubjectEnd) {
            PosKVEdit n = w;
            if (ReadNext(n) == kLF) w = n;
          }
          found = Found1(pos, w);
          break;
        }
        pos = w;
      }
      break;
    }
    case tkGrapheme: {
      const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
      PosKVEdit pos = TestPos;
      while (pos.Offset < limit && Status == pmsNone) {
        PosKVEdit w = pos;
        if (const char16_t base = ReadNext(w); !IsMark(base)) {
          // A base character beyond U+FFFF is its pair read whole.
          if (base >= 0xD800 && base <= 0xDBFF && w.Offset < SubjectEnd) {
            PosKVEdit n = w;
            const char16_t low = ReadNext(n);
            if (low >= 0xDC00 && low <= 0xDFFF) w = n;
          }
          while (w.Offset < limit) {
            PosKVEdit n = w;
            if (!IsMark(ReadNext(n))) break;
            w = n;
          }
          found = Found1(pos, w);
          break;
        }
        pos = w;
      }
      break;
    }
    case tkAnchor: found = ScanAnchor(t); break;
    case tkWordBoundary:
    case tkUnicodeBoundary: found = ScanBoundary(t); break;
    default:
      if (!t->IsAnchor) {
        found = Found1(TestPos, TestPos);
      } else if (t->Backward) {
        found = TestPos.Offset <= SubjectStart && Found1(TestPos, TestPos);
      } else {
        PosKVEdit e = SearchEnd;
        found = SearchEnd.Offset == SubjectEnd && Found1(e, e);
      }
      break;
  }
  if (!found) MatchStart.Offset = -1;
  return found;
}

}  // namespace vtq
