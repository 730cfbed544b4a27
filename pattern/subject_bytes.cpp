// Reading a UTF-8 or single-byte subject in place: the matcher asks the store
// for the bytes around a cursor (TKVEditorData::SpanAt: the whole array of a
// contiguous store, one block of a block store) and decodes characters from
// them with the store's own decoders, so every character and every cursor is
// the one NextChar and PrevChar would give. Near a span's ends, and for every
// other store and encoding, the store itself is asked.
#include "buffer/block_store.h"
#include "buffer/char_stepping.h"
#include "buffer/text_search.h"
#include "buffer/window_store.h"
#include "pattern/pattern_matcher.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

bool DecodesByteSpans(EncodingId e) {
  const stepping::TStepFamily f = stepping::StepFamily(e);
  return f == stepping::sfUtf8 || f == stepping::sfSingleByte;
}

}  // namespace

void TPatternMatcher::AttachBytes() {
  TSubjectBytes& s = SubjectBytes;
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
    if (s.Usable) {
      // Each byte decoded on its own, as the store's decoder reads it.
      for (int b = 0; b < 256; ++b) {
        const uint8_t byte = uint8_t(b);
        stepping::TSpanReader r{&byte, 0, 0, 1};
        const char16_t c = stepping::NextCharIn(r, Subject->Encoding);
        s.Whole[size_t(b)] = r.Pos == 1 && (stepping::StepFamily(Subject->Encoding) != stepping::sfUtf8 || b < 0x80);
        s.Char[size_t(b)] = c;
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
  stepping::TSpanReader r{s.Bytes, p.Offset, p.Offset - s.First, Subject->Size};
  const char16_t c = stepping::NextCharIn(r, Subject->Encoding);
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
  stepping::TSpanReader r{s.Bytes, p.Offset, p.Offset - s.First, Subject->Size};
  const char16_t c = stepping::PrevCharIn(r, Subject->Encoding);
  if (s.TracksBlock) p.BlockOffset += r.Pos - p.Offset;
  p.Offset = r.Pos;
  return c;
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
