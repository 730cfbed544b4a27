// What every token kind matches, forwards and backwards: the repetition of the
// current token at TestPos, the zero-width position tests and the tests at the
// subject's edges.
#include <algorithm>

#include "pattern/pattern_matcher.h"
#include "pattern/match_program.h"
#include "buffer/binary_store.h"
#include "buffer/encoding_helpers.h"
#include "pattern/single_unit_test.h"
#include "text/case_conversion.h"
#include "text/encodings.h"
#include "text/line_breaks.h"
#include "text/unicode.h"

namespace vtq {

namespace {

constexpr char16_t kLF = 0x000A;
constexpr char16_t kCR = 0x000D;


inline bool IsMark(char16_t c) { return UnicodeCategoryIn(c, UnicodeGroupMark); }

inline char16_t Fold(char16_t c, uint8_t mode) { return FoldCaseChar(c, TCaseMode(mode)); }

inline uint8_t FoldByte(uint8_t b, bool caseless) {
  return (caseless && b >= 'a' && b <= 'z') ? uint8_t(b - 32) : b;
}

// The token kinds whose repetitions consume characters; every other kind is
// a zero-width test.
inline bool ConsumesChars(TPatternTokenKind k) {
  switch (k) {
    case tkAnyChar: case tkChar: case tkByte: case tkByteClass: case tkCharClass:
    case tkLineBreak: case tkText: case tkCategory: case tkScript: case tkBlock:
    case tkGrapheme: case tkBackref: case tkPlaceholder:
      return true;
    default:
      return false;
  }
}

inline bool ByteInSet(const uint8_t* set, uint8_t b) { return (set[b >> 3] >> (b & 7)) & 1; }

// The 32 bytes of a byte-class token's set.
inline const uint8_t* ByteSetBits(const TPatternToken* t) {
  return t->ByteSet->data();
}

}  // namespace

// Over the units in place these read what the store's stepping reads: the
// unit at the offset, and U+0000 outside the text.
char16_t TPatternMatcher::CharBefore(const PosKVEdit& pos) {
  if (SpanUnits != nullptr && pos.Offset % 2 == 0)
    return pos.Offset > 0 && pos.Offset <= Subject->Size ? SpanUnits[pos.Offset / 2 - 1] : u'\0';
  PosKVEdit p = pos;
  return ReadPrev(p);
}

char16_t TPatternMatcher::CharAt(const PosKVEdit& pos) {
  if (SpanUnits != nullptr && pos.Offset % 2 == 0)
    return pos.Offset >= 0 && pos.Offset < Subject->Size ? SpanUnits[pos.Offset / 2] : u'\0';
  PosKVEdit p = pos;
  return ReadNext(p);
}

// The character at pos is the last one before SubjectEnd.
bool TPatternMatcher::IsLastChar(const PosKVEdit& pos) {
  if (SpanUnits != nullptr && pos.Offset % 2 == 0) return pos.Offset + 2 >= SubjectEnd;
  PosKVEdit p = pos;
  ReadNext(p);
  return p.Offset >= SubjectEnd;
}

bool TPatternMatcher::IsWordClass(TPatternToken* t, char16_t c) const {
  if (WordBoundaryUsesSet(t->WordBoundaryKind)) return t->CharSet != nullptr && t->CharSet->Contains(c);
  return UnicodeCategoryIn(c, kPatternWordCategories);
}

bool TPatternMatcher::IsUnicodeClass(TPatternToken* t, char16_t c) const {
  if (UnicodeBoundaryUsesGraph(t->UnicodeBoundaryKind)) return c >= 0x21 && c <= 0x7E;
  return UnicodeCategoryIn(c, kPatternVisibleCategories);
}

// ---------------------------------------------------------------------------
// Zero-width tests

bool TPatternMatcher::AnchorHolds(TPatternToken* t, const PosKVEdit& pos) {
  const TPatternChar* set = t->CharSet;
  auto inSet = [&](char16_t c) { return set != nullptr && set->Contains(c); };
  const int32_t at = pos.Offset;
  const bool atStart = at <= SubjectStart;
  const bool atEnd = at >= SubjectEnd;
  if (atEnd && t->LineStartAtEnd != 0 && (t->LineStartAtEnd == 2 || !atStart)) return false;
  switch (t->AnchorKind) {
    case akLineStart: {
      if (atStart) return true;
      char16_t p = CharBefore(pos);
      if (p == kCR) return atEnd || CharAt(pos) != kLF;
      return inSet(p);
    }
    case akLineStartAny:
      if (atStart) return true;
      return inSet(CharBefore(pos));
    case akLineStartCRLF: {
      if (atStart) return true;
      PosKVEdit w = pos;
      if (ReadPrev(w) != kLF || w.Offset <= SubjectStart) return false;
      return ReadPrev(w) == kCR;
    }
    case akLineEnd: {
      if (atEnd) return true;
      char16_t n = CharAt(pos);
      if (n == kLF) return atStart || CharBefore(pos) != kCR;
      return inSet(n);
    }
    case akLineEndAny:
      if (atEnd) return true;
      return inSet(CharAt(pos));
    case akLineEndCRLF: {
      if (atEnd) return true;
      PosKVEdit w = pos;
      if (ReadNext(w) != kCR || w.Offset >= SubjectEnd) return false;
      return ReadNext(w) == kLF;
    }
    case akSubjectEndOrFinal: {
      if (atEnd) return true;
      int32_t reach = std::max(Subject->MaxCharBytes, 2 * Subject->MinCharBytes);
      if (at < SubjectEnd - reach) return false;
      PosKVEdit w = pos;
      char16_t c = ReadNext(w);
      if (!inSet(c)) return false;
      bool last = w.Offset >= SubjectEnd;
      if (c == kCR) {
        if (last) return true;
        char16_t d = ReadNext(w);
        return d == kLF && w.Offset >= SubjectEnd;
      }
      if (c != kLF) return last;
      return last && (atStart || CharBefore(pos) != kCR);
    }
    case akSubjectEndOrFinalAny: {
      if (atEnd) return true;
      if (at < SubjectEnd - Subject->MaxCharBytes) return false;
      PosKVEdit w = pos;
      char16_t c = ReadNext(w);
      return inSet(c) && w.Offset >= SubjectEnd;
    }
    case akSubjectEndOrFinalCRLF: {
      if (atEnd) return true;
      if (at != SubjectEnd - 2 * Subject->MinCharBytes) return false;
      PosKVEdit w = pos;
      if (ReadNext(w) != kCR || w.Offset >= SubjectEnd) return false;
      return ReadNext(w) == kLF;
    }
    case akSearchStart: return at == SearchStart.Offset;
    case akPreviousMatchEnd: return at == PrevMatchEnd;
    case akNone: return false;
  }
  return false;
}

// The key part of a word class as a filter (as the boundary scan's).
constexpr uint8_t kWordClassFilterPart = 124;

const TUnitFilter& TPatternMatcher::WordClassFilter(TPatternToken* t) {
  // (The default class depends on the categories alone: one key stands
  // for it.)
  static const char kDefaultWordClass = 0;
  const void* key = WordBoundaryUsesSet(t->WordBoundaryKind) ? static_cast<const void*>(t->CharSet)
                                                             : static_cast<const void*>(&kDefaultWordClass);
  if (WordClassFor != key || WordClassOf == nullptr) {
    WordClassOf = &CachedFilter(key, kWordClassFilterPart, [this, t](char16_t u) { return IsWordClass(t, u); }, true);
    WordClassFor = key;
  }
  return *WordClassOf;
}

bool TPatternMatcher::WordBoundaryHolds(TPatternToken* t, const PosKVEdit& pos) {
  if (pos.Offset <= SubjectStart) return WordBoundaryAtStart();
  if (pos.Offset >= SubjectEnd) return WordBoundaryAtEnd();
  const TPatternWordBoundaryKind k = t->WordBoundaryKind;
  if (!(Pattern->SearchStartIsEdge && pos.Offset == SearchStart.Offset)) {
    // The characters around the position read in place (units of the
    // string, or bytes of their own and whole forms), their classes from
    // the word class's filter.
    char16_t before = 0, at = 0;
    if ((SpanUnits != nullptr && pos.Offset % 2 == 0 &&
         (before = SpanUnits[pos.Offset / 2 - 1], at = SpanUnits[pos.Offset / 2], true)) ||
        (SubjectBytes.On && InByteSpan(pos) && ByteCharsAround(pos, before, at))) {
      const TUnitFilter& wc = WordClassFilter(t);
      const bool p = before < 256 ? wc.Low[before] : IsWordClass(t, before);
      const bool n = at < 256 ? wc.Low[at] : IsWordClass(t, at);
      return WordBoundaryBetween(k, p, n);
    }
  }
  bool n = IsWordClass(t, CharAt(pos));
  if (Pattern->SearchStartIsEdge && pos.Offset == SearchStart.Offset) {
    if (WordBoundaryIsEnd(k)) return false;
    if (WordBoundaryNegated(k)) return !n;
    return n;
  }
  bool p = IsWordClass(t, CharBefore(pos));
  return WordBoundaryBetween(k, p, n);
}

bool TPatternMatcher::UnicodeBoundaryHolds(TPatternToken* t, const PosKVEdit& pos) {
  if (pos.Offset <= SubjectStart) return UnicodeBoundaryAtStart();
  if (pos.Offset >= SubjectEnd) return UnicodeBoundaryAtEnd();
  bool n = IsUnicodeClass(t, CharAt(pos));
  bool p = IsUnicodeClass(t, CharBefore(pos));
  return UnicodeBoundaryBetween(t->UnicodeBoundaryKind, p, n);
}

bool TPatternMatcher::TestZeroWidth(TPatternToken* t, const PosKVEdit& pos) {
  if (t->Kind == tkAnchor) return AnchorHolds(t, pos);
  if (t->Kind == tkWordBoundary) return WordBoundaryHolds(t, pos);
  if (t->Kind == tkUnicodeBoundary) return UnicodeBoundaryHolds(t, pos);
  if (t->Kind == tkSubjectEdge && t->Backward && Pattern->SearchStartAfterLineFeedIsStart &&
      pos.Offset == SearchStart.Offset && pos.Offset > SubjectStart && CharBefore(pos) == kLF)
    return true;
  // A token without a test: a subject edge away from its edge fails, any
  // other token succeeds.
  return !t->IsAnchor;
}

bool TPatternMatcher::LookUnitHolds(const TPatternToken* t, const PosKVEdit& pos) {
  PosKVEdit w = pos;
  if (t->Kind != tkGroup) {
    // (A lookbehind folded into its test.)
    TPatternToken* c = const_cast<TPatternToken*>(t);
    const bool body = !AtEdge(c, pos) && TestOne(c, w);
    return body != t->Negative;
  }
  // A fixed run of tests (LookaroundFixedWidth): each takes its characters
  // one repetition after the other from where the one before ended; over
  // a UTF-16 string a single-character test reads one unit in place.
  bool body = true;
  for (TPatternToken* c = t->Child; c != nullptr && body; c = c->Next) {
    const int32_t count = c->MinCount;
    if (SpanUnits != nullptr && IsSingleUnitKind(c->Kind) && ((w.Offset | SubjectStart | SubjectEnd) & 1) == 0) {
      const bool back = c->Backward;
      int32_t at = w.Offset / 2;
      for (int32_t i = 0; i < count && body; ++i) {
        body = back ? at > SubjectStart / 2 && SingleUnitAccepts(c, SpanUnits[--at])
                    : at < SubjectEnd / 2 && SingleUnitAccepts(c, SpanUnits[at++]);
      }
      w.Offset = 2 * at;
      continue;
    }
    for (int32_t i = 0; i < count && body; ++i) body = !AtEdge(c, w) && TestOne(c, w);
  }
  return body != t->Negative;
}

// ---------------------------------------------------------------------------
// Edge tests

bool TPatternMatcher::WordBoundaryAtStart() {
  const TPatternWordBoundaryKind k = Token->WordBoundaryKind;
  if (WordBoundaryIsEnd(k)) return false;
  if (SubjectStart >= SubjectEnd) return WordBoundaryNegated(k);
  PosKVEdit p;
  p.Offset = SubjectStart;
  Subject->LocatePos(p);
  bool n = IsWordClass(Token, ReadNext(p));
  if (WordBoundaryNegated(k)) return !n;
  return n;
}

bool TPatternMatcher::WordBoundaryAtEnd() {
  const TPatternWordBoundaryKind k = Token->WordBoundaryKind;
  if (WordBoundaryIsStart(k)) return false;
  if (SubjectStart >= SubjectEnd || (Pattern->SearchStartIsEdge && SearchStart.Offset >= SubjectEnd))
    return WordBoundaryNegated(k);
  PosKVEdit p;
  p.Offset = SubjectEnd;
  Subject->LocatePos(p);
  bool prev = IsWordClass(Token, ReadPrev(p));
  if (WordBoundaryNegated(k)) return !prev;
  return prev;
}

bool TPatternMatcher::UnicodeBoundaryAtStart() {
  const TPatternUnicodeBoundaryKind k = Token->UnicodeBoundaryKind;
  if (k == ubRunEnd) return false;
  if (SubjectStart >= SubjectEnd) return UnicodeBoundaryNegated(k);
  PosKVEdit p;
  p.Offset = SubjectStart;
  Subject->LocatePos(p);
  bool n = IsUnicodeClass(Token, ReadNext(p));
  if (UnicodeBoundaryNegated(k)) return !n;
  return n;
}

bool TPatternMatcher::UnicodeBoundaryAtEnd() {
  const TPatternUnicodeBoundaryKind k = Token->UnicodeBoundaryKind;
  if (k == ubRunStart) return false;
  if (SubjectStart >= SubjectEnd) return UnicodeBoundaryNegated(k);
  PosKVEdit p;
  p.Offset = SubjectEnd;
  Subject->LocatePos(p);
  bool prev = IsUnicodeClass(Token, ReadPrev(p));
  if (UnicodeBoundaryNegated(k)) return !prev;
  return prev;
}

// Chooses the capture a backreference repeats; false when there is none.
// levelled tells whether it was chosen by recursion level.
bool TPatternMatcher::ChooseBackrefCapture(TPatternToken* t, TPatternGroup::TCapture& cap,
                                           bool& levelled) {
  // 0 is a plain backreference; kNoBackrefLevel the current depth itself.
  levelled = t->BackrefLevel != 0;
  if (t->BackrefGroup == nullptr) return false;
  if (!levelled) {
    TPatternGroup* g = t->AnyOfName ? t->BackrefGroup->FirstWithValue() : t->BackrefGroup;
    if (g->CaptureCount <= 0) return false;
    cap = g->Captures[g->CaptureCount - 1];
    return true;
  }
  int32_t level = CallDepth;
  if (t->BackrefLevel != kNoBackrefLevel) level += t->BackrefLevel;
  if (level < 0) return false;
  TPatternGroup* g = t->BackrefGroup;
  int32_t back = g->CaptureIndexOfLevel(level);
  if (back < 1 || back > g->CaptureCount) return false;
  cap = g->Captures[g->CaptureCount - back];
  return true;
}

// A backreference without a group refers to nothing: it never matches, not
// even under the rule that lets an unset group match empty.
bool TPatternMatcher::UnsetBackrefMatchesEmpty(const TPatternToken* t) const {
  return t->BackrefGroup != nullptr && Pattern->BackrefUnsetMatchesEmpty;
}

bool TPatternMatcher::BackrefEmptyAtEdge() {
  TPatternGroup::TCapture cap;
  bool levelled = false;
  bool have = ChooseBackrefCapture(Token, cap, levelled);
  if (!have || cap.Stop.Offset < 0) return levelled ? false : UnsetBackrefMatchesEmpty(Token);
  return cap.Start.Offset == cap.Stop.Offset;
}

// ---------------------------------------------------------------------------
// One repetition of a consuming token, read from w (moved past it).

// Kept whole: one case per consuming token kind.
bool TPatternMatcher::TestOne(TPatternToken* t, PosKVEdit& w) {
  const bool back = t->Backward;
  auto read = [&]() { return back ? ReadPrev(w) : ReadNext(w); };
  switch (t->Kind) {
    case tkAnyChar:
    case tkChar:
    case tkCharClass:
    case tkCategory:
    case tkScript:
    case tkBlock: return SingleUnitAccepts(t, read());
    case tkByte: {
      uint8_t b = 0;
      bool got = back ? Subject->PrevAnsiChar(w, b) : Subject->NextAnsiChar(w, b);
      bool eq = got && FoldByte(b, t->Caseless != 0) == uint8_t(t->ByteChar);
      return eq != t->Negated;
    }
    case tkByteClass: {
      const uint8_t* bytes = ByteSetBits(t);
      PosKVEdit start = w;
      uint8_t b = 0;
      bool got = back ? Subject->PrevAnsiChar(w, b) : Subject->NextAnsiChar(w, b);
      char16_t c;
      if (got) {
        b = FoldByte(b, t->Caseless != 0);
        if (ByteInSet(bytes, b)) return !t->Negated;
        if (t->CharSet == nullptr) return t->Negated;
        c = SingleByteEncodings().Contains(Subject->Encoding) ? ByteToUnicode(b, Subject->Encoding)
                                                              : char16_t(b);
      } else {
        if (t->CharSet == nullptr) return t->Negated;
        PosKVEdit again = start;
        c = back ? ReadPrev(again) : ReadNext(again);
      }
      return t->CharSet->Contains(Fold(c, t->Caseless)) != t->Negated;
    }
    case tkLineBreak: {
      char16_t c = read();
      if (!(c == kLF || c == kCR || (t->LineBreakKind == lbkUnicode && IsLineBreakChar(c)))) return false;
      if (!back && c == kCR && w.Offset < SubjectEnd) {
        PosKVEdit n = w;
        if (ReadNext(n) == kLF) w = n;
      } else if (back && c == kLF && w.Offset > SubjectStart) {
        PosKVEdit p = w;
        if (ReadPrev(p) == kCR) w = p;
      }
      return true;
    }
    case tkText:
      if (SpanUnits != nullptr && !back) {
        // MatchTextAt over the units in place.
        const int32_t m = int32_t(t->Text.size());
        if ((SubjectEnd - w.Offset) / 2 < m) return false;
        const char16_t* u = SpanUnits + w.Offset / 2;
        const char16_t* s = t->Text.data();
        if (t->Caseless == 0) {
          for (int32_t i = 0; i < m; ++i)
            if (u[i] != s[i]) return false;
        } else {
          for (int32_t i = 0; i < m; ++i)
            if (Fold(u[i], t->Caseless) != s[i]) return false;
        }
        w.Offset += 2 * m;
        return true;
      }
      if (SubjectBytes.On && !t->Text.empty()) {
        // Over bytes that are each a character of their own, in the part of
        // the span read in place, the text's units against theirs (as the
        // store's stepping reads them there, either way).
        const TSubjectBytes& s = SubjectBytes;
        const int32_t m = int32_t(t->Text.size());
        const int32_t from = back ? w.Offset - m : w.Offset;
        if (from >= s.Lo && from + m <= s.Hi && (w.Block == s.Block || !s.TracksBlock) &&
            (back ? from >= SubjectStart : from + m <= SubjectEnd)) {
          const uint8_t* b = s.Bytes + (from - s.First);
          const char16_t* text = t->Text.data();
          int32_t i = 0;
          bool same = true;
          for (; i < m && s.Whole[b[i]]; ++i) {
            const char16_t c = s.Char[b[i]];
            same = same && (t->Caseless != 0 ? Fold(c, t->Caseless) : c) == text[i];
          }
          if (i == m) {
            if (same) s.Move(w, back ? -m : m);
            return same;
          }
        }
      }
      return MatchTextRead(t->Text, w, back ? SubjectStart : SubjectEnd, TCaseMode(t->Caseless));
    case tkGrapheme:
      // A cluster never splits a surrogate pair: its base character is the
      // pair read whole.
      if (!back) {
        const char16_t base = ReadNext(w);
        if (IsMark(base)) return false;
        if (base >= 0xD800 && base <= 0xDBFF && w.Offset < SubjectEnd) {
          PosKVEdit n = w;
          const char16_t low = ReadNext(n);
          if (low >= 0xDC00 && low <= 0xDFFF) w = n;
        }
        while (w.Offset < SubjectEnd) {
          PosKVEdit n = w;
          if (!IsMark(ReadNext(n))) break;
          w = n;
        }
        return true;
      }
      while (true) {
        const char16_t c = ReadPrev(w);
        if (!IsMark(c)) {
          if (c >= 0xDC00 && c <= 0xDFFF && w.Offset > SubjectStart) {
            PosKVEdit p = w;
            const char16_t high = ReadPrev(p);
            if (high >= 0xD800 && high <= 0xDBFF) w = p;
          }
          return true;
        }
        if (w.Offset <= SubjectStart) return false;
      }
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Repetition

TPatternMatcher::TByteRun& TPatternMatcher::ByteRunOf(const TPatternToken* t) {
  // (Mostly the one token asked last.)
  const TSubjectBytes& s = SubjectBytes;
  auto holds = [&](const TByteRun& r) {
    return r.Token == t && r.Search == Tables.RejectSearch && r.Encoding == s.TablesEncoding && r.Utf8 == s.Utf8;
  };
  if (Tables.ByteRunLast != nullptr && holds(*Tables.ByteRunLast)) return *Tables.ByteRunLast;
  for (TByteRun& r : Tables.ByteRuns)
    if (holds(r)) return *(Tables.ByteRunLast = &r);
  constexpr size_t kKept = 4;
  Tables.ByteRuns.reserve(kKept);  // (ByteRunLast stays where it points)
  TByteRun& r =
      Tables.ByteRuns.size() < kKept ? Tables.ByteRuns.emplace_back() : Tables.ByteRuns[Tables.ByteRunTurn++ % kKept];
  Tables.ByteRunLast = &r;
  r.Token = t;
  r.Search = Tables.RejectSearch;
  r.Encoding = s.TablesEncoding;
  r.Utf8 = s.Utf8;
  r.Filled = false;
  return r;
}

bool TPatternMatcher::RepeatLoop(TPatternToken* t, int32_t count, bool withEntries, int32_t& done) {
  const bool back = t->Backward;
  if (SpanUnits != nullptr && t->SingleChar && IsSingleUnitKind(t->Kind)) {
    // The same loop over the units in place (a single-character token
    // pushes no entry per repetition).
    int32_t at = TestPos.Offset / 2;
    const int32_t before = done;
    if (!back && t->Kind == tkCharClass) {
      // The commonest case, with the set test alone in the loop.
      const int32_t end = int32_t(std::min<int64_t>(SubjectEnd / 2, int64_t(at) + (count - done)));
      const TPatternChar* set = t->CharSet;
      const bool negated = t->Negated;
      const int32_t from = at;
      while (at < end && set->Contains(SpanUnits[at]) != negated) ++at;
      done += at - from;
    } else if (!back && t->Kind == tkCategory) {
      // (\w, \d, \p{L}: the category table is looked up once.)
      const int32_t end = int32_t(std::min<int64_t>(SubjectEnd / 2, int64_t(at) + (count - done)));
      const TUnicodeCategoryTable& cats = UnicodeCategoryTable();
      const TUnicodeCategorySet want = t->Categories;
      const int32_t from = at;
      while (at < end && (UnicodeCategoryBit(cats[SpanUnits[at]]) & want) != 0) ++at;
      done += at - from;
    } else if (!back) {
      const int32_t end = SubjectEnd / 2;
      while (done < count && at < end && SingleUnitAccepts(t, SpanUnits[at])) ++at, ++done;
    } else {
      const int32_t start = SubjectStart / 2;
      while (done < count && at > start && SingleUnitAccepts(t, SpanUnits[at - 1])) --at, ++done;
    }
    TestPos.Offset = 2 * at;
    Repeat += done - before;
    return done > 0;
  }
  if (SubjectBytes.On && t->SingleChar && IsSingleUnitKind(t->Kind) && !back) {
    if (InByteSpan(TestPos)) {
      // A class or a category over the characters read in place (a byte of
      // its own or a whole form), with its test alone in the loop, and any
      // other single character by its own test (a character of a text
      // repeated once, as in a lookahead's body); the rest (the span's end, a
      // form read by the store) as BytesRepeatLoop takes it.
      const TSubjectBytes& s = SubjectBytes;
      const int32_t stop = std::min(SubjectEnd, s.Hi) - s.First;
      const int32_t from = TestPos.Offset - s.First;
      const int32_t want = count - done;
      int32_t i = from, taken = 0;
      bool refused = false;
      auto run = [&](auto accepts) {
        // A run of more than one character takes the bytes that are
        // characters it takes by one look-up each (ByteRunOf); the loop
        // below reads the byte that ends them as before.
        const bool* takes = nullptr;
        if (want > 1) {
          TByteRun& r = ByteRunOf(t);
          if (!r.Filled) {
            for (size_t b = 0; b < 256; ++b) r.Takes[b] = s.Whole[b] && accepts(s.Char[b]);
            r.Filled = true;
          }
          takes = r.Takes.data();
        }
        while (i < stop && taken < want) {
          if (takes != nullptr) {
            const int32_t to = int32_t(std::min<int64_t>(stop, int64_t(i) + (want - taken)));
            const int32_t at = i;
            while (i < to && takes[s.Bytes[i]]) ++i;
            taken += i - at;
            if (i >= stop || taken >= want) break;
            // (A character of its own that the token refuses.)
            if (s.Whole[s.Bytes[i]]) {
              refused = true;
              break;
            }
          }
          const uint8_t b = s.Bytes[i];
          char16_t c = s.Char[b];
          int32_t n = 1;
          if (!s.Whole[b] && (n = Utf8FormAt(i, c)) == 0) break;
          if (!accepts(c)) {
            refused = true;
            break;
          }
          i += n;
          ++taken;
        }
      };
      if (t->Kind == tkCategory) {
        const TUnicodeCategoryTable& cats = UnicodeCategoryTable();
        const TUnicodeCategorySet categories = t->Categories;
        run([&cats, categories](char16_t c) { return (UnicodeCategoryBit(cats[c]) & categories) != 0; });
      } else if (t->Kind == tkCharClass) {
        const TPatternChar* set = t->CharSet;
        const bool negated = t->Negated;
        run([set, negated](char16_t c) { return set->Contains(c) != negated; });
      } else {
        run([t](char16_t c) { return SingleUnitAccepts(t, c); });
      }
      s.Move(TestPos, i - from);
      done += taken;
      Repeat += taken;
      if (refused || done >= count || TestPos.Offset >= SubjectEnd) return done > 0;
    }
    return BytesRepeatLoop(t, count, done);
  }
  const bool pushEach = withEntries && !t->SingleChar;
  while (done < count) {
    if (back ? TestPos.Offset <= SubjectStart : TestPos.Offset >= SubjectEnd) break;
    PosKVEdit w = TestPos;
    if (!TestOne(t, w)) break;
    if (pushEach) PushRepeat();
    TestPos = w;
    ++Repeat;
    ++done;
  }
  return done > 0;
}

bool TPatternMatcher::RepeatBackref(TPatternToken* t, int32_t count, bool withEntries,
                                    int32_t& done) {
  TPatternGroup::TCapture cap;
  bool levelled = false;
  if (!ChooseBackrefCapture(t, cap, levelled) || cap.Stop.Offset < 0) {
    done = -1;
    return UnsetBackrefMatchesEmpty(t);
  }
  if (cap.Start.Offset == cap.Stop.Offset) {
    if (withEntries) PushRepeat();
    Repeat += count;
    done = count;
    return true;
  }
  PosKVEdit lo = cap.Start, hi = cap.Stop;
  if (hi.Offset < lo.Offset) std::swap(lo, hi);
  const bool back = t->Backward;
  if (SpanUnits != nullptr && !back && t->Caseless == cmExact && lo.Offset % 2 == 0 && hi.Offset % 2 == 0 &&
      TestPos.Offset % 2 == 0 && hi.Offset <= Subject->Size && SubjectEnd <= Subject->Size) {
    // The same comparison over the units in place: the capture's units
    // again, unit for unit.
    const char16_t* units = SpanUnits + lo.Offset / 2;
    const int32_t length = (hi.Offset - lo.Offset) / 2;
    while (done < count && TestPos.Offset < SubjectEnd && TestPos.Offset + 2 * length <= SubjectEnd &&
           std::equal(units, units + length, SpanUnits + TestPos.Offset / 2)) {
      if (withEntries) PushRepeat();
      TestPos.Offset += 2 * length;
      ++Repeat;
      ++done;
    }
    return done > 0;
  }
  while (done < count) {
    if (back ? TestPos.Offset <= SubjectStart : TestPos.Offset >= SubjectEnd) break;
    PosKVEdit w = TestPos;
    const TCaseMode mode = TCaseMode(t->Caseless);
    bool ok = back ? TKVEditorData::MatchDataRanges(*Subject, w, SubjectStart, *Subject, hi, lo.Offset, mode)
                   : TKVEditorData::MatchDataRanges(*Subject, w, SubjectEnd, *Subject, lo, hi.Offset, mode);
    if (!ok) break;
    if (withEntries) PushRepeat();
    TestPos = w;
    ++Repeat;
    ++done;
  }
  return done > 0;
}

bool TPatternMatcher::RepeatPlaceholder(TPatternToken* t, int32_t count, bool withEntries,
                                        int32_t& done) {
  TPatternPlaceholder* ph = t->Placeholder;
  if (t->Caseless != 0) ph->FoldCase();
  const bool back = t->Backward;
  const int32_t bound = back ? SubjectStart : SubjectEnd;
  // On a byte store the placeholder's bytes are compared, when it has any.
  if (auto* bin = dynamic_cast<TKVEditorDataBinary*>(Subject);
      bin != nullptr && Subject->Encoding == 0 && !ph->Bytes.empty()) {
    const std::string bytes = t->Caseless != 0 ? ph->FoldedBytes() : ph->Bytes;
    while (done < count) {
      if (back ? TestPos.Offset <= SubjectStart : TestPos.Offset >= SubjectEnd) break;
      PosKVEdit w = TestPos;
      const bool ok = t->Caseless != 0 ? bin->MatchBytesAtNoCase(bytes, w, bound)
                                       : bin->MatchBytesAt(bytes, w, bound);
      if (!ok) break;
      if (withEntries) PushRepeat();
      TestPos = w;
      ++Repeat;
      ++done;
    }
    return done > 0;
  }
  const std::u16string text = t->Caseless != 0 ? ph->FoldedText() : ph->Text;
  if (text.empty()) {
    if (withEntries) PushRepeat();
    Repeat += count;
    done = count;
    return true;
  }
  while (done < count) {
    if (back ? TestPos.Offset <= SubjectStart : TestPos.Offset >= SubjectEnd) break;
    PosKVEdit w = TestPos;
    if (!MatchTextRead(text, w, bound, TCaseMode(t->Caseless))) break;
    if (withEntries) PushRepeat();
    TestPos = w;
    ++Repeat;
    ++done;
  }
  return done > 0;
}

bool TPatternMatcher::RepeatToken(int32_t count, bool withEntries, bool allRequired) {
  TPatternToken* t = Token;
  if (count < 1) return true;
  const TPatternTokenKind kind = t->Kind;
  if (!ConsumesChars(kind)) {
    if (!TestZeroWidth(t, TestPos)) return false;
    Repeat += count;
    return true;
  }
  int32_t done = 0;
  // Any characters over a fixed width jump at once; UTF-32 is read unit by
  // unit, since a supplementary character is two UTF-16 units to the matcher.
  if (kind == tkAnyChar && Subject->FixedCharBytes > 0 && Subject->FixedCharBytes != 4) {
    const int32_t fixed = Subject->FixedCharBytes;
    int32_t room = t->Backward ? (TestPos.Offset - SubjectStart) : (SubjectEnd - TestPos.Offset);
    int32_t n = std::min(count, std::max(room, 0) / fixed);
    TestPos.Offset += t->Backward ? -n * fixed : n * fixed;
    Subject->RelocatePos(TestPos);
    Repeat += n;
    done = n;
  } else if (kind == tkBackref) {
    bool r = RepeatBackref(t, count, withEntries, done);
    if (done < 0) return r;  // no capture: the switch decides, nothing counted
  } else if (kind == tkPlaceholder) {
    RepeatPlaceholder(t, count, withEntries, done);
  } else {
    RepeatLoop(t, count, withEntries, done);
  }
  if (allRequired && done < count) return false;
  if (done > 0 && withEntries && t->SingleChar) PushRepeatBack();
  return done > 0;
}

}  // namespace vtq
