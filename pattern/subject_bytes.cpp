// Reading a UTF-8 or single-byte subject in place: the matcher asks the store
// for the bytes around a cursor (SpanAt: the whole array of a contiguous
// store, the window of a stream window store, one block of a block store)
// and decodes characters from them with the store's own decoders, so every
// character and every cursor is the one NextChar and PrevChar would give. Near a span's ends, and for every
// other store and encoding, the store itself is asked.
#include "buffer/block_store.h"
#include "buffer/char_stepping.h"
#include "buffer/text_search.h"
#include "buffer/window_store.h"
#include "pattern/single_unit_test.h"
#include "pattern/pattern_matcher.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// The filter cache's parts of the byte filters (the unit filters use 0 to 4).
constexpr uint8_t kBytePart = 100;
constexpr uint8_t kByteTextPart = 101;  // and up, by case mode
constexpr uint8_t kFirstCharsPart = 120;

bool DecodesByteSpans(EncodingId e) {
  const stepping::TStepFamily f = stepping::StepFamily(e);
  return f == stepping::sfUtf8 || f == stepping::sfSingleByte;
}

}  // namespace

void TPatternMatcher::AttachBytesAnew() {
  TSubjectBytes& s = SubjectBytes;
  if (SpanUnits != nullptr && !s.On && s.Bytes == nullptr && !s.Keep) return;  // nothing to drop
  s.On = false;
  s.Bytes = nullptr;
  s.Block = nullptr;
  s.Keep.reset();
  s.First = s.End = s.Lo = s.Hi = 0;
  if (!FastPaths || Subject == nullptr || SpanUnits != nullptr) return;
  if (s.For != Subject || s.ForEncoding != Subject->Encoding) {
    s.For = Subject;
    s.ForEncoding = Subject->Encoding;
    s.Windowed = dynamic_cast<TKVEditorDataWindowed*>(Subject);
    s.Buffered = s.Windowed ? nullptr : dynamic_cast<TKVEditorDataBuffered*>(Subject);
    s.Usable = (s.Windowed != nullptr || s.Buffered != nullptr) && DecodesByteSpans(Subject->Encoding);
    // The tables depend on the encoding alone: those made for the last
    // subject serve the next one in the same encoding (a search of many
    // files).
    const bool made = s.Usable && s.TablesMade && s.TablesEncoding == Subject->Encoding;
    s.TablesMade = s.Usable;
    s.TablesEncoding = Subject->Encoding;
    s.Utf8 = s.Usable && stepping::StepFamily(Subject->Encoding) == stepping::sfUtf8;
    if (!made) {
      s.FoldMode = TSubjectBytes::kNoFold;
      s.AllWhole = s.AsciiAsIs = false;
    }
    if (s.Usable && !made) {
      // Each byte decoded on its own, as the store's decoder reads it.
      s.AllWhole = s.AsciiAsIs = true;
      for (int b = 0; b < 256; ++b) {
        const uint8_t byte = uint8_t(b);
        stepping::TSpanReader r{&byte, 0, 0, 1};
        const char16_t c = stepping::NextCharIn(r, Subject->Encoding);
        s.Whole[size_t(b)] = r.Pos == 1 && (stepping::StepFamily(Subject->Encoding) != stepping::sfUtf8 || b < 0x80);
        s.Char[size_t(b)] = c;
        s.AllWhole = s.AllWhole && s.Whole[size_t(b)];
        if (b < 0x80) s.AsciiAsIs = s.AsciiAsIs && s.Whole[size_t(b)] && c == char16_t(b);
      }
    }
  }
  s.On = s.Usable;
}

// Takes the span around p; false when the store has none there.
bool TPatternMatcher::FetchBytes(const PosKVEdit& p) {
  TSubjectBytes& s = SubjectBytes;
  TByteSpan span;
  s.Bytes = nullptr;
  s.Lo = s.Hi = s.First = s.End = 0;
  if (p.Offset < 0 || p.Offset >= Subject->Size) return false;
  s.GenerationNow = &BlockGeneration();
  s.Generation = s.GenerationNow->load(std::memory_order_acquire);
  const bool got = s.Windowed != nullptr ? s.Windowed->SpanAt(p, span) : s.Buffered->SpanAt(p, span);
  if (!got || span.Bytes == nullptr || span.Length <= 0) {
    // A store without spans is read through its own stepping for the rest
    // of the find.
    s.On = false;
    return false;
  }
  s.Bytes = span.Bytes;
  s.First = span.First;
  s.End = span.First + span.Length;
  s.Block = span.Block;
  s.TracksBlock = span.Block != nullptr;
  if (s.Block != nullptr) {
    s.BlockStart = &s.Block->StartOffset;
    s.BlockLength = &s.Block->Length;
  }
  s.Keep = std::move(span.Keep);
  const int32_t m = stepping::kSpanMargin;
  if (s.TracksBlock) {
    // A block store moves a cursor at a block's end into the next block: the
    // last bytes stay with the store.
    s.Lo = s.First == 0 ? 0 : s.First + m;
    s.Hi = s.End - m;
  } else {
    s.Lo = s.First == 0 ? 0 : s.First + m;
    s.Hi = s.End >= Subject->Size ? Subject->Size : s.End - m;
  }
  if (s.Hi < s.Lo) s.Hi = s.Lo;
  return true;
}

char16_t TPatternMatcher::ReadNextSlow(PosKVEdit& p) {
  TSubjectBytes& s = SubjectBytes;
  const bool inSpan = s.Bytes != nullptr && p.Offset >= s.First && p.Offset < s.End &&
                      (p.Block == s.Block || !s.TracksBlock);
  if (!inSpan && !FetchBytes(p)) return Subject->NextChar(p);
  if (p.Offset < s.Lo || p.Offset >= s.Hi || (s.TracksBlock && p.Block != s.Block)) return Subject->NextChar(p);
  const uint8_t b = s.Bytes[p.Offset - s.First];
  if (s.Whole[b]) {
    ++p.Offset;
    if (s.TracksBlock) ++p.BlockOffset;
    return s.Char[b];
  }
  char16_t c = 0;
  if (const int32_t n = Utf8FormAt(p.Offset - s.First, c)) {
    p.Offset += n;
    if (s.TracksBlock) p.BlockOffset += n;
    return c;
  }
  stepping::TSpanReader r{s.Bytes, p.Offset, p.Offset - s.First, Subject->Size};
  c = stepping::NextCharIn(r, Subject->Encoding);
  if (s.TracksBlock) p.BlockOffset += r.Pos - p.Offset;
  p.Offset = r.Pos;
  return c;
}

char16_t TPatternMatcher::ReadPrevSlow(PosKVEdit& p) {
  TSubjectBytes& s = SubjectBytes;
  const bool inSpan = s.Bytes != nullptr && p.Offset > s.First && p.Offset <= s.End &&
                      (p.Block == s.Block || !s.TracksBlock);
  if (!inSpan) {
    // The span that holds the character before the cursor.
    PosKVEdit before = p;
    before.Offset = p.Offset - 1;
    if (!FetchBytes(before)) return Subject->PrevChar(p);
  }
  if (p.Offset <= s.Lo || p.Offset > s.Hi || (s.TracksBlock && p.Block != s.Block)) return Subject->PrevChar(p);
  const uint8_t b = s.Bytes[p.Offset - 1 - s.First];
  if (s.Whole[b]) {
    --p.Offset;
    if (s.TracksBlock) --p.BlockOffset;
    return s.Char[b];
  }
  char16_t c;
  if (const int32_t n = Utf8FormBefore(p.Offset - s.First, c)) {
    p.Offset -= n;
    if (s.TracksBlock) p.BlockOffset -= n;
    return c;
  }
  stepping::TSpanReader r{s.Bytes, p.Offset, p.Offset - s.First, Subject->Size};
  c = stepping::PrevCharIn(r, Subject->Encoding);
  if (s.TracksBlock) p.BlockOffset += r.Pos - p.Offset;
  p.Offset = r.Pos;
  return c;
}

// The candidates of a test of one character among the span's bytes: a byte
// that is a character of its own when the test accepts that character; a
// byte that begins a longer one always (the caller decodes and tests it).
// The first offset from `from` (inside the span's fast part) up to `to`
// whose byte is a candidate of f; the cursor moves there over bytes that are
// characters of their own.
void TPatternMatcher::SkipByteNonCandidates(PosKVEdit& p, int32_t to, const TUnitFilter& f, TUtf8Leads* leads) {
  const TSubjectBytes& s = SubjectBytes;
  const int32_t end = std::min(to, s.Hi);
  const int32_t from = p.Offset - s.First;
  const int32_t stop = end - s.First;
  if (from >= stop) return;
  const int32_t i = int32_t(leads != nullptr ? FindUtf8Candidate(s.Bytes, size_t(from), size_t(stop), f, *leads)
                                             : FindByteCandidate(s.Bytes, size_t(from), size_t(stop), f));
  p.Offset += i - from;
  if (s.TracksBlock) p.BlockOffset += i - from;
}

// SkipByteNonCandidates for a text of at least two characters: an offset is
// passed over also when the byte `distance` after it is no candidate of
// `second`. With distance 1 (the text's second character) this keeps every
// place where the text may begin: a character read from there either is
// its one byte, so that the second begins right after it, or goes on with
// bytes that are no character of their own (the decoders take only such
// bytes after a character's first), which every byte filter takes. Where
// every byte is a character of its own the distance may be the text's last
// character's. Where the second byte lies beyond the span or the limit, the
// first character's filter alone decides.
void TPatternMatcher::SkipBytePairNonCandidates(PosKVEdit& p, int32_t to, const TUnitFilter& first,
                                                const TUnitFilter& second, int32_t distance, TUtf8Leads* leads) {
  const TSubjectBytes& s = SubjectBytes;
  const int32_t pairEnd = std::min(std::min(to, s.Hi), std::min(to, s.End) - distance);
  const int32_t from = p.Offset - s.First;
  const int32_t stop = pairEnd - s.First;
  if (from < stop) {
    const int32_t i = int32_t(
        leads != nullptr
            ? FindUtf8Candidate(s.Bytes, size_t(from), size_t(stop), first, *leads, &second, size_t(distance))
            : FindBytePairCandidate(s.Bytes, size_t(from), size_t(stop), first, second, size_t(distance)));
    p.Offset += i - from;
    if (s.TracksBlock) p.BlockOffset += i - from;
    if (i < stop) return;
  }
  SkipByteNonCandidates(p, to, first, leads);
}

TUtf8Leads* TPatternMatcher::NewUtf8Leads(const TPatternToken* t) {
  auto leads = std::make_unique<TUtf8Leads>();
  leads->Context = t;
  leads->Takes = [](const void* context, char16_t first, char16_t last) {
    const auto* token = static_cast<const TPatternToken*>(context);
    for (char32_t c = first; c <= last; ++c)
      if (SingleUnitAccepts(token, char16_t(c))) return true;
    return false;
  };
  Tables.Utf8LeadTables.emplace_back(t, std::move(leads));
  return Tables.Utf8LeadTables.back().second.get();
}

TUtf8Leads* TPatternMatcher::TextUtf8Leads(char16_t want, uint8_t mode) {
  // (The table's context is the character and the mode themselves.)
  const void* const key = reinterpret_cast<const void*>(uintptr_t(want) | uintptr_t(mode) << 16);
  for (const auto& leads : Tables.Utf8TextLeadTables)
    if (leads->Context == key) return leads.get();
  constexpr size_t kMaxTextLeadTables = 16;
  if (Tables.Utf8TextLeadTables.size() >= kMaxTextLeadTables) Tables.Utf8TextLeadTables.clear();
  auto leads = std::make_unique<TUtf8Leads>();
  leads->Context = key;
  leads->Takes = [](const void* context, char16_t first, char16_t last) {
    const auto k = uintptr_t(context);
    const auto folded = char16_t(k & 0xFFFF);
    const auto m = TCaseMode(k >> 16);
    for (char32_t c = first; c <= last; ++c)
      if (FoldCaseChar(char16_t(c), m) == folded) return true;
    return false;
  };
  Tables.Utf8TextLeadTables.push_back(std::move(leads));
  return Tables.Utf8TextLeadTables.back().get();
}

// The span's whole bytes as characters folded in case mode `mode`.
const char16_t* TPatternMatcher::FoldedBytes(uint8_t mode) {
  TSubjectBytes& s = SubjectBytes;
  if (mode == 0) return s.Char.data();
  if (s.FoldMode != mode) {
    for (size_t b = 0; b < 256; ++b) s.Folded[b] = FoldCaseChar(s.Char[b], TCaseMode(mode));
    s.FoldMode = mode;
  }
  return s.Folded.data();
}

// ScanPositions over the span's bytes: the non-candidates are passed in
// place, every candidate is tested as the general path tests it.
bool TPatternMatcher::BytesScanPositions(TPatternToken* t) {
  const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
  const TUnitFilter& f =
      ByteFilter(t, kBytePart, [t](char16_t c) { return SingleUnitAccepts(t, c); }, SingleUnitMayAcceptHigh(t), true);
  PosKVEdit pos = TestPos;
  // A few bytes are tried one by one before the scan takes over, since a
  // common class is found at once (a byte that is a character of its own
  // is one the test accepts where the filter takes it).
  if (InByteSpan(pos)) {
    const TSubjectBytes& s = SubjectBytes;
    const int32_t from = pos.Offset - s.First;
    const int32_t stop = std::min(std::min(limit, s.Hi) - s.First, from + 4);
    for (int32_t i = from; i < stop; ++i) {
      const uint8_t b = s.Bytes[i];
      if (!s.Whole[b]) break;
      if (f.Low[b]) {
        s.Move(pos, i - from);
        PosKVEdit w = pos;
        s.Move(w, 1);
        return Found1(pos, w);
      }
    }
  }
  TUtf8Leads* const leads = Utf8LeadsOf(t, f);
  while (pos.Offset < limit) {
    if (InByteSpan(pos)) {
      SkipByteNonCandidates(pos, limit, f, leads);
      if (pos.Offset >= limit) break;
      // A candidate that is a character of its own is one the test accepts;
      // a form of two or three bytes is decoded and tested in place.
      const TSubjectBytes& s = SubjectBytes;
      if (InByteSpan(pos)) {
        PosKVEdit w = pos;
        if (s.Whole[s.Bytes[pos.Offset - s.First]]) {
          ++w.Offset;
          if (s.TracksBlock) ++w.BlockOffset;
          return Found1(pos, w);
        }
        char16_t c = 0;
        if (const int32_t n = Utf8FormAt(pos.Offset - s.First, c)) {
          w.Offset += n;
          if (s.TracksBlock) w.BlockOffset += n;
          if (SingleUnitAccepts(t, c)) return Found1(pos, w);
          pos = w;
          continue;
        }
      }
    }
    PosKVEdit w = pos;
    if (TestOne(t, w)) return Found1(pos, w);
    if (Status != pmsNone) return false;
    if (w.Offset <= pos.Offset) ReadNext(w);
    pos = w;
  }
  return false;
}

// ScanText over the span's bytes: the subject's FindText finds the first
// place where the text is read, which is the first candidate of its first
// character where MatchTextAt reads it.
bool TPatternMatcher::BytesScanText(const std::u16string& text, uint8_t mode) {
  std::atomic<bool>& abort = Subject->AbortRequested;
  abort.store(false);
  const int32_t limit = SearchEnd.Offset;
  auto filter = [this, mode](char16_t want) -> const TUnitFilter& {
    return ByteFilter(reinterpret_cast<const void*>(uintptr_t(want) + 1), uint8_t(kByteTextPart + mode),
                      [want, mode](char16_t c) { return FoldCaseChar(c, TCaseMode(mode)) == want; }, true, true);
  };
  const TSubjectBytes& s = SubjectBytes;
  const int32_t m = int32_t(text.size());
  const TUnitFilter& f = filter(text[0]);
  const int32_t distance = m < 2 ? 0 : s.AllWhole ? m - 1 : 1;
  const TUnitFilter* second = distance > 0 ? &filter(text[size_t(distance)]) : nullptr;
  const char16_t* folded = FoldedBytes(mode);
  // Over UTF-8 the forms whose lead begins no character that folds to the
  // text's first are passed over (most forms of a text in another script).
  TUtf8Leads* const leads = s.Utf8 && f.Low[0xC3] && f.Low[0xE4] ? TextUtf8Leads(text[0], mode) : nullptr;
  PosKVEdit cur = TestPos;
  while (cur.Offset < limit && !abort.load()) {
    if (InByteSpan(cur)) {
      if (second != nullptr)
        SkipBytePairNonCandidates(cur, limit, f, *second, distance, leads);
      else
        SkipByteNonCandidates(cur, limit, f, leads);
      if (cur.Offset >= limit) break;
    }
    // Text whose characters are all bytes of their own in the span is
    // compared there.
    if (InByteSpan(cur) && int64_t(cur.Offset) + m <= std::min(s.Hi, limit)) {
      const uint8_t* at = s.Bytes + (cur.Offset - s.First);
      int32_t k = 0;
      bool whole = true;
      for (; k < m; ++k) {
        const uint8_t b = at[k];
        if (!s.Whole[b]) {
          whole = false;
          break;
        }
        if (folded[b] != text[size_t(k)]) break;
      }
      if (whole && k == m) {
        // cur already names its block: the store only confirms it.
        PosKVEdit start = cur, after = cur;
        Subject->RelocatePos(start);
        after.Offset += m;
        if (s.TracksBlock) after.BlockOffset += m;
        return Found1(start, after);
      }
      if (whole) {
        ReadNext(cur);
        continue;
      }
    }
    PosKVEdit w = cur;
    if (MatchTextRead(text, w, limit, TCaseMode(mode))) {
      PosKVEdit start = cur;
      Subject->RelocatePos(start);
      return Found1(start, w);
    }
    ReadNext(cur);
  }
  return false;
}

// SkipToFirstChar over the span's bytes: MatchStart before the character
// found (or at the limit), TestPos after it, as the general loop leaves them.
void TPatternMatcher::BytesSkipToFirstChar() {
  const TPatternChar* fc = Pattern->FirstChars;
  const bool skip = Pattern->FirstCharsSkip;
  const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
  const TUnitFilter& f =
      ByteFilter(fc, uint8_t(kFirstCharsPart + (skip ? 1 : 0)), [fc, skip](char16_t c) { return fc->Contains(c) != skip; },
                 skip || fc->High >= 256, true);
  const bool alternatives = Pattern->Start != nullptr && Pattern->Start->Alternative != nullptr;
  while (TestPos.Offset < limit && Status == pmsNone) {
    if (InByteSpan(TestPos)) {
      const int32_t from = TestPos.Offset;
      SkipByteNonCandidates(TestPos, limit, f);
      if (TestPos.Offset != from) MatchStart = TestPos;
      if (TestPos.Offset >= limit) break;
    }
    const PosKVEdit at = TestPos;
    const char16_t c = ReadNext(TestPos);
    if (fc->Contains(c) != skip) {
      // A run from a candidate whose alternatives all fail in their first
      // characters is not made: its steps are counted as it would count
      // them, and the scan goes on as the next run's would (unless those
      // steps reach the search's allowance, where the run itself has to
      // stop the search).
      int64_t steps = 0;
      if (!alternatives || TestPos.Offset >= limit || !ByteLiteralHeadsFailAt(at, steps) ||
          SearchBacktrackCount + steps > SearchBacktrackLimit)
        break;
      SearchBacktrackCount += steps;
    }
    MatchStart = TestPos;
  }
  Position = MatchStart;
  TPatternGroup* g0 = Group0();
  if (g0->OpenCount > 0) g0->UndoOpen();
  g0->OpenCapture(MatchStart);
}

// LiteralHeadsFailAt over the span's bytes, when the three characters from p
// (those that begin before the subject's end) are bytes of their own or forms
// of two or three bytes read in place; false otherwise.
bool TPatternMatcher::ByteLiteralHeadsFailAt(const PosKVEdit& p, int64_t& steps) {
  const TSubjectBytes& s = SubjectBytes;
  if (!InByteSpan(p)) return false;
  char16_t units[3];
  size_t n = 0;
  int32_t i = p.Offset - s.First;
  for (int32_t k = 0; k < 3 && i + s.First < SubjectEnd; ++k) {
    if (i >= s.End - s.First) return false;
    const uint8_t b = s.Bytes[i];
    if (s.Whole[b]) {
      units[n++] = s.Char[b];
      ++i;
      continue;
    }
    char16_t c = 0;
    const int32_t length = Utf8FormAt(i, c);
    if (length == 0) return false;
    units[n++] = c;
    i += length;
  }
  return LiteralHeadsFailAt(units, 0, n, steps);
}

// RepeatLoop of a single-character token over the span's bytes, forwards.
bool TPatternMatcher::BytesRepeatLoop(TPatternToken* t, int32_t count, int32_t& done) {
  // A short repetition (a character of a long alternation of words, an
  // optional one) tests its bytes one by one, as the filter would answer for
  // them; only a longer one looks for the token's filter, or builds it.
  constexpr int32_t kFilterFrom = 16;
  const TUnitFilter* f = count - done >= kFilterFrom
                              ? &ByteFilter(t, kBytePart, [t](char16_t c) { return SingleUnitAccepts(t, c); },
                                            SingleUnitMayAcceptHigh(t), true)
                              : nullptr;
  while (done < count && TestPos.Offset < SubjectEnd) {
    if (InByteSpan(TestPos)) {
      const TSubjectBytes& s = SubjectBytes;
      // Characters begin before stop (their forms may end after it).
      const int32_t stop = std::min(SubjectEnd, s.Hi) - s.First;
      const int32_t want = count - done;
      int32_t i = TestPos.Offset - s.First;
      const int32_t from = i;
      int32_t taken = 0;
      bool refused = false;
      while (i < stop && taken < want) {
        const uint8_t b = s.Bytes[i];
        int32_t n = 1;
        if (s.Whole[b]) {
          if (f != nullptr ? !f->Low[b] : !SingleUnitAccepts(t, s.Char[b])) {
            refused = true;
            break;
          }
        } else {
          char16_t c = 0;
          n = Utf8FormAt(i, c);
          if (n == 0) break;
          if (!SingleUnitAccepts(t, c)) {
            refused = true;
            break;
          }
        }
        i += n;
        ++taken;
      }
      TestPos.Offset += i - from;
      if (s.TracksBlock) TestPos.BlockOffset += i - from;
      done += taken;
      Repeat += taken;
      if (refused) break;
      if (done >= count || TestPos.Offset >= SubjectEnd) break;
    }
    PosKVEdit w = TestPos;
    if (!TestOne(t, w)) break;
    TestPos = w;
    ++done;
    ++Repeat;
  }
  return done > 0;
}

int32_t TPatternMatcher::FindTextRead(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode) {
  if (!SubjectBytes.On) return Subject->FindText(S, Cursor, Limit, Mode);
  return FindTextBy(*Subject, S, Cursor, Limit, Mode,
                    [this](PosKVEdit& c, bool forwards) { return forwards ? ReadNext(c) : ReadPrev(c); });
}

bool TPatternMatcher::MatchTextRead(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode) {
  if (!SubjectBytes.On) return Subject->MatchTextAt(S, Cursor, Limit, Mode);
  return MatchTextBy(*Subject, S, Cursor, Limit, Mode,
                     [this](PosKVEdit& c, bool forwards) { return forwards ? ReadNext(c) : ReadPrev(c); });
}

}  // namespace vtq
