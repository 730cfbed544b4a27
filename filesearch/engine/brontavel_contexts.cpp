#include "filesearch/engine/brontavel_contexts.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#define VTQ_CONTEXTS_X86 1
#include <immintrin.h>
#endif

#include "buffer/ascii_runs.h"
#include "buffer/binary_store.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "buffer/window_store.h"
#include "filesearch/engine/brontavel_matcher.h"
#include "filesearch/model/results_file.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"
#include "text/codepages.h"
#include "text/encodings.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

// Stretches at least this long between two places are read in bulk (line
// feeds, characters); shorter ones go the way of the single line, which
// costs less on them.
constexpr int32_t kBulkBytes = 256;

bool IsLineSection(TSectionType Type) { return Type == TSectionType::Line || Type == TSectionType::LineBreaks; }

// The length of the well-formed UTF-8 character of two or three bytes at
// Bytes[0, Count), which the store's reader takes in one step as one unit;
// 0 for anything else (ASCII, four bytes, ill-formed, cut off). With
// NoBreaks also 0 for the line breaks NEL, LS and PS.
inline int32_t Utf8BmpLength(const uint8_t* Bytes, int32_t Count, bool NoBreaks) {
  const uint8_t b = Bytes[0];
  if (b >= 0xC2 && b <= 0xDF) {
    if (Count < 2 || (Bytes[1] & 0xC0) != 0x80) return 0;
    return NoBreaks && b == 0xC2 && Bytes[1] == 0x85 ? 0 : 2;
  }
  if (b < 0xE0 || b > 0xEF || Count < 3) return 0;
  const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
  if (Bytes[1] < lo || Bytes[1] > hi || (Bytes[2] & 0xC0) != 0x80) return 0;
  return NoBreaks && b == 0xE2 && Bytes[1] == 0x80 && (Bytes[2] == 0xA8 || Bytes[2] == 0xA9) ? 0 : 3;
}

// The index of the first byte of Bytes[0, Count) that may begin a line break
// (bulk::BreakCandidates' set: 0A-0D, 85 unless Skip85, and with Utf8 the
// leads C2 and E2), or Count when there is none; sixteen bytes a step.
inline int64_t FirstBreakCandidate(const uint8_t* Bytes, int64_t Count, bool Utf8, bool Skip85) {
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3), nel = _mm_set1_epi8(char(0x85));
  const __m128i c2 = _mm_set1_epi8(char(0xC2)), e2 = _mm_set1_epi8(char(0xE2));
  for (; i + 16 <= Count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
    const __m128i d = _mm_sub_epi8(v, lf);
    __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(d, three), d);  // 0A-0D
    if (!Skip85) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, nel));
    if (Utf8) m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(v, c2), _mm_cmpeq_epi8(v, e2)));
    const unsigned bits = unsigned(_mm_movemask_epi8(m));
    if (bits != 0) return i + __builtin_ctz(bits);
  }
#endif
  for (; i < Count; ++i) {
    const uint8_t b = Bytes[i];
    if (uint8_t(b - 0x0A) <= 3 || (b == 0x85 && !Skip85) || (Utf8 && (b == 0xC2 || b == 0xE2))) return i;
  }
  return Count;
}

// The UTF-16 units of Bytes[0, Count) when it holds only ASCII and
// well-formed two-byte characters (a unit each; such bytes are all taken by
// bulk::ValidUtf8Prefix), else -1: ASCII eight bytes at a time.
inline int64_t AsciiOrTwoByteUnits(const uint8_t* Bytes, size_t Count) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = 0, continuations = 0;
  while (i < Count) {
    if (Count - i >= 8) {
      uint64_t word;
      std::memcpy(&word, Bytes + i, 8);
      if ((word & kHigh) == 0) {
        i += 8;
        continue;
      }
      i += size_t(__builtin_ctzll(word & kHigh)) / 8;
    }
    const uint8_t b = Bytes[i];
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF && Count - i >= 2 && (Bytes[i + 1] & 0xC0) == 0x80) {
      i += 2;
      ++continuations;
    } else {
      return -1;
    }
  }
  return int64_t(Count - continuations);
}

#if defined(VTQ_CONTEXTS_X86)
// The longest run of whole 32-byte blocks from Bytes[0] on (Count bytes at
// most) made of ASCII and well-formed two-byte characters, a two-byte
// character cut at the run's end left out: Taken gets its length and the
// answer is its characters (one UTF-16 unit each). Such bytes are all taken
// by bulk::ValidUtf8Prefix, and counted the same by its unit count.
__attribute__((target("avx2,popcnt"))) int64_t AsciiOrTwoByteRunAvx2(const uint8_t* Bytes, size_t Count,
                                                                       size_t& Taken) {
  const __m256i below = _mm256_set1_epi8(-64), c2 = _mm256_set1_epi8(char(0xC2)), span = _mm256_set1_epi8(0x1D);
  size_t i = 0, continuations = 0;
  uint32_t carry = 0;  // the last block ended with a lead
  for (; i + 32 <= Count; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bytes + i));
    const uint32_t high = uint32_t(_mm256_movemask_epi8(v));
    if (high == 0) {
      if (carry != 0) break;
      continue;
    }
    // Continuation bytes 80-BF are the signed bytes -128..-65; leads C2-DF.
    const uint32_t cont = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(below, v)));
    const __m256i d = _mm256_sub_epi8(v, c2);
    const uint32_t leads = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(d, span), d)));
    if ((high & ~(cont | leads)) != 0 || ((leads << 1) | carry) != cont) break;
    continuations += size_t(__builtin_popcount(cont));
    carry = leads >> 31;
  }
  Taken = i - carry;
  return int64_t(Taken - continuations);
}
#endif

// Reads the characters of Bytes[From, End) that are one step of the store's
// reader each, at most MaxChars of them: ASCII bytes in runs eight at a time,
// besides them well-formed UTF-8 characters of the BMP (Utf8) or the bytes
// from 0x80 that PlainHigh lets through (single-byte); with NoBreaks the
// reading stops before a line break. Answers the index reached; Chars gets
// the characters read.
int32_t ReadPlainRun(const uint8_t* Bytes, int32_t From, int32_t End, int32_t MaxChars, bool NoBreaks, bool Utf8,
                     const std::array<bool, 128>& PlainHigh, int32_t& Chars) {
  int32_t i = From;
  Chars = 0;
  while (i < End && Chars < MaxChars) {
    const int32_t room = std::min(End - i, MaxChars - Chars);
    const int32_t run = NoBreaks ? AsciiRunWithoutBreaks(Bytes + i, room) : AsciiRunLength(Bytes + i, room);
    i += run;
    Chars += run;
    if (i >= End || Chars >= MaxChars || Bytes[i] < 0x80) break;
    int32_t n = 0;
    if (Utf8)
      n = Utf8BmpLength(Bytes + i, End - i, NoBreaks);
    else if (!NoBreaks || PlainHigh[Bytes[i] - 0x80])
      n = 1;
    if (n == 0) break;
    i += n;
    ++Chars;
  }
  return i;
}

}  // namespace

TBrontavelContexts::TOptions TBrontavelContexts::FromAction(const TBrontavelAction& Action, int32_t ContextLimit) {
  TOptions o;
  const TBrontavelActionPartContext& c = Action.Context;
  o.ContextType = Action.UsesContext() ? c.ContextType : TContextType::None;
  o.Extra = c.Extra;
  o.RecordSize = c.RecordSize;
  o.Numbering = c.Numbering;
  if (o.ContextType != TContextType::None) {
    o.ExtraBefore = std::max(c.ExtraBefore, 0);
    o.ExtraAfter = std::max(c.ExtraAfter, 0);
  }
  o.ContextLimit = ContextLimit;
  o.SectionType = Action.UsesSections() ? Action.Section.SectionType : TSectionType::WholeFile;
  return o;
}

bool TBrontavelContexts::ScopesByPass(const TBrontavelAction& Action, int32_t SearchPasses, int32_t SectionPasses) {
  return (SearchPasses > 1 || SectionPasses > 1) && Action.UsesContext() &&
         Action.Context.ContextType != TContextType::None && Action.ActionType != TActionType::Rename &&
         Action.ActionType != TActionType::Replace && Action.ActionType != TActionType::Delete;
}

void TBrontavelContexts::Setup(const TOptions& Options, TBrontavelMatcher* ContextMatcher) {
  options_ = Options;
  if (options_.ContextLimit <= 0) options_.ContextLimit = 10000;
  if (options_.RecordSize <= 0) options_.RecordSize = 1;
  options_.ExtraBefore = std::max(options_.ExtraBefore, 0);
  options_.ExtraAfter = std::max(options_.ExtraAfter, 0);
  matcher_ = ContextMatcher;
  // The ring grows as pieces arrive: an action may ask for more extra
  // contexts than a file has pieces.
  ring_.clear();
  pending_.clear();
  waiting_.clear();
  ring_index_ = -1;
  ring_wrapped_ = false;
}

void TBrontavelContexts::StartFile(TKVEditorDataBinary* Data, TResultsFileSource* Source) {
  measuring_ = false;
  data_ = Data;
  source_ = Source;
  raw_ = Source && Source->BinaryData;
  ascii_bytes_ = nullptr;
  whole_ = nullptr;
  utf8_runs_ = false;
  if (Data && !raw_) {
    const stepping::TStepFamily family = stepping::StepFamily(Data->Encoding);
    if (family == stepping::sfUtf8 ||
        (family == stepping::sfSingleByte && StrictAsciiEncodings().Contains(Data->Encoding)))
      ascii_bytes_ = dynamic_cast<TKVEditorDataWindowed*>(Data);
    utf8_runs_ = family == stepping::sfUtf8;
    plain_high_.fill(false);
    breaks_low_or_85_ = false;
    byte_table_ = nullptr;
    byte_table_ascii_ = false;
    whole_ = dynamic_cast<const TKVEditorDataBigBuffer*>(ascii_bytes_);
    if (whole_ && !whole_->DataBytes()) whole_ = nullptr;
    if (ascii_bytes_ && family == stepping::sfSingleByte) {
      const TSingleByteCodePage& page = SingleByteCodePage(Data->Encoding);
      byte_table_ = page.Table;
      byte_mask_ = page.Mask;
      // (The page's high bytes are read once for a run of files in it.)
      if (page_high_table_ != page.Table || page_high_mask_ != page.Mask) {
        for (int b = 0x80; b < 0x100; ++b) page_high_[size_t(b - 0x80)] = !IsLineBreakChar(page.Table[b & page.Mask]);
        page_breaks_low_or_85_ = true;
        for (int b = 0x80; b < 0x100; ++b)
          if (b != 0x85 && !page_high_[size_t(b - 0x80)]) page_breaks_low_or_85_ = false;
        page_ascii_same_ = true;
        for (int b = 0; b < 0x80; ++b)
          if (page.Table[b & page.Mask] != char16_t(b)) page_ascii_same_ = false;
        page_high_table_ = page.Table;
        page_high_mask_ = page.Mask;
      }
      byte_table_ascii_ = page_ascii_same_;
      plain_high_ = page_high_;
      breaks_low_or_85_ = page_breaks_low_or_85_;
    }
  }
  lines_.clear();
  ResetContexts(true, 0);
#if defined(VTQ_CONTEXTS_X86)
  avx2_ = bulk::SimdLevel() == bulk::slAvx2;
#endif
}

bool TBrontavelContexts::SectionIsContext() const {
  if (options_.ContextType == TContextType::Section)
    return !(LinesMode() && !IsLineSection(options_.SectionType));
  return options_.ContextType == TContextType::Line && IsLineSection(options_.SectionType);
}

void TBrontavelContexts::ResetContexts(bool Full, int32_t From) {
  has_piece_ = false;
  piece_start_ = piece_end_ = number_ = 0;
  current_ = nullptr;
  current_start_ = current_end_ = -1;
  walk_start_ = 0;
  next_line_ = 0;
  kept_next_ = 0;
  last_from_ = -1;
  if (Full) {
    ++generation_;
    if (From > 0) {
      lines_.erase(std::find_if(lines_.begin(), lines_.end(), [From](const TPiece& l) { return l.Start >= From; }),
                   lines_.end());
      kept_.erase(std::find_if(kept_.begin(), kept_.end(), [From](const TKeptPiece& k) { return k.Start >= From; }),
                  kept_.end());
      std::erase_if(hits_, [From](const auto& h) { return h.first >= From; });
    } else {
      lines_.clear();
      kept_.clear();
      hits_.clear();
    }
  }
  if (From <= 0) {
    ring_.clear();
    ring_index_ = -1;
    ring_wrapped_ = false;
  }
  pending_.clear();
  waiting_.clear();
  cache_byte_ = cache_char_ = 0;
  prev_byte_ = prev_char_ = 0;
  context_byte_ = context_char_ = 0;
}

// ---- positions ----

int32_t TBrontavelContexts::CharAt(int32_t Offset) {
  if (raw_) return Offset;
  if (data_->HasFixedUnits()) return Offset / data_->FixedCharBytes;
  if (Offset >= cache_byte_) {
    prev_byte_ = cache_byte_;
    prev_char_ = cache_char_;
    cache_char_ += CountBetween(cache_byte_, Offset);
    cache_byte_ = Offset;
    return cache_char_;
  }
  // Forward from the nearest known place before, or back from the last.
  int32_t fromByte = 0, fromChar = 0;
  if (prev_byte_ <= Offset) fromByte = prev_byte_, fromChar = prev_char_;
  if (context_byte_ <= Offset && context_byte_ > fromByte) fromByte = context_byte_, fromChar = context_char_;
  if (cache_byte_ - Offset < Offset - fromByte) return cache_char_ - CountBetween(Offset, cache_byte_);
  return fromChar + CountBetween(fromByte, Offset);
}

int32_t TBrontavelContexts::NoteCharAt(int32_t Offset, int32_t Char) {
  if (Offset >= cache_byte_) {
    prev_byte_ = cache_byte_;
    prev_char_ = cache_char_;
    cache_byte_ = Offset;
    cache_char_ = Char;
  }
  return Char;
}

namespace {

// Decodes Bytes[0, Count) into Out (room for Count units) when all of it is
// well-formed UTF-8 (as bulk::ValidUtf8Prefix takes it: no overlong form, no
// surrogate, nothing beyond U+10FFFF, no character cut at the end): ASCII
// sixteen bytes at a time (eight where fewer are left), a character of four
// bytes as a surrogate pair.
// Answers the units written, or -1 at the first byte that is not.
int64_t DecodeIfWellFormedUtf8(const uint8_t* Bytes, size_t Count, char16_t* Out) {
  size_t i = 0, u = 0;
  while (i < Count) {
#if defined(__SSE2__)
    // Units never outnumber bytes (u <= i), so the sixteen units stored
    // stay within Out; those past the ASCII run are written again later.
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= Count) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + u), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + u + 8), _mm_unpackhi_epi8(v, zero));
      const unsigned high = unsigned(_mm_movemask_epi8(v));
      if (high == 0) {
        i += 16;
        u += 16;
        continue;
      }
      const unsigned ascii = unsigned(__builtin_ctz(high));
      i += ascii;
      u += ascii;
      break;
    }
    if (i >= Count) break;
    // (Else the sixteen stopped at a byte beyond ASCII, which is next. A
    // text shorter than eight bytes is read a byte at a time.)
    if (Count >= 8 && i + 16 > Count) {
      if (i + 8 <= Count) {
        // Eight to fifteen left: eight, the same way.
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + u), _mm_unpacklo_epi8(v, zero));
        const unsigned high = unsigned(_mm_movemask_epi8(v)) & 0xFFu;
        if (high == 0) {
          i += 8;
          u += 8;
          continue;
        }
        const unsigned ascii = unsigned(__builtin_ctz(high));
        i += ascii;
        u += ascii;
      } else {
        // Fewer than eight left: the eight bytes that end the text, when
        // they are all ASCII, store their units over the k before them,
        // which are ASCII too and so were stored as the same units (u >= k).
        const size_t k = i + 8 - Count;
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bytes + Count - 8));
        if ((_mm_movemask_epi8(v) & 0xFF) == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + u - k), _mm_unpacklo_epi8(v, zero));
          u += Count - i;
          break;
        }
      }
    }
#endif
    const uint8_t b = Bytes[i];
    if (b < 0x80) {
      Out[u++] = b;
      ++i;
      continue;
    }
    auto cont = [&](size_t k) { return (Bytes[i + k] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF) {
      if (Count - i < 2 || !cont(1)) return -1;
      Out[u++] = char16_t(((b & 0x1F) << 6) | (Bytes[i + 1] & 0x3F));
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (Count - i < 3) return -1;
      const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
      if (Bytes[i + 1] < lo || Bytes[i + 1] > hi || !cont(2)) return -1;
      Out[u++] = char16_t(((b & 0x0F) << 12) | ((Bytes[i + 1] & 0x3F) << 6) | (Bytes[i + 2] & 0x3F));
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (Count - i < 4) return -1;
      const uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
      if (Bytes[i + 1] < lo || Bytes[i + 1] > hi || !cont(2) || !cont(3)) return -1;
      const uint32_t cp = (uint32_t(b & 0x07) << 18) | (uint32_t(Bytes[i + 1] & 0x3F) << 12) |
                          (uint32_t(Bytes[i + 2] & 0x3F) << 6) | uint32_t(Bytes[i + 3] & 0x3F);
      Out[u++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      Out[u++] = char16_t(0xDC00 + (cp & 0x3FF));
      i += 4;
    } else {
      return -1;
    }
  }
  return int64_t(u);
}

// Bytes[0, Count) through a single-byte code page's table (Table[b & Mask])
// into Out (room for Count units). With AsciiSame (the table gives each byte
// below 0x80 itself) the bytes are widened sixteen or eight at a time and
// only the high ones looked up; each unit depends on its own byte alone, so
// the block that ends the text may overlap units already written.
void WidenThroughTable(const uint8_t* Bytes, size_t Count, const char16_t* Table, uint8_t Mask, bool AsciiSame,
                       char16_t* Out) {
  size_t k = 0;
#if defined(__SSE2__)
  if (AsciiSame && Count >= 8) {
    const __m128i zero = _mm_setzero_si128();
    auto high = [&](size_t At, unsigned Bits) {
      for (; Bits != 0; Bits &= Bits - 1) {
        const size_t j = At + unsigned(__builtin_ctz(Bits));
        Out[j] = Table[Bytes[j] & Mask];
      }
    };
    auto block16 = [&](size_t At) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + At));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + At), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + At + 8), _mm_unpackhi_epi8(v, zero));
      high(At, unsigned(_mm_movemask_epi8(v)));
    };
    auto block8 = [&](size_t At) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bytes + At));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + At), _mm_unpacklo_epi8(v, zero));
      high(At, unsigned(_mm_movemask_epi8(v)) & 0xFFu);
    };
    for (; k + 16 <= Count; k += 16) block16(k);
    if (k + 8 <= Count) {
      block8(k);
      k += 8;
    }
    if (k < Count) block8(Count - 8);
    return;
  }
#endif
  (void)AsciiSame;
  for (; k < Count; ++k) Out[k] = Table[Bytes[k] & Mask];
}

}  // namespace

std::u16string TBrontavelContexts::TextBetween(int32_t From, int32_t To) {
  bool inPlace = false;
  return TextBetween(From, To, inPlace);
}

const uint8_t* TBrontavelContexts::BytesInPlace(int32_t From, int32_t To) {
  TByteSpan span;
  if (whole_ && From >= 0 && To <= data_->Size) {
    span.Bytes = whole_->DataBytes();
    span.First = 0;
    span.Length = data_->Size;
  }
  if (ascii_bytes_ && To > From && (span.Bytes || ascii_bytes_->SpanAt(data_->PosAt(From), span)) &&
      int64_t{span.First} + span.Length >= To && To <= data_->Size)
    return span.Bytes + (From - span.First);
  return nullptr;
}

std::u16string TBrontavelContexts::TextBetween(int32_t From, int32_t To, bool& InPlace) {
  InPlace = true;
  if (const uint8_t* bytes = BytesInPlace(From, To)) {
    const size_t n = size_t(To - From);
    if (byte_table_) {
      std::u16string text(n, u'\0');
      WidenThroughTable(bytes, n, byte_table_, byte_mask_, byte_table_ascii_, text.data());
      return text;
    }
    if (utf8_runs_) {
      std::u16string text(n, u'\0');
      const int64_t units = DecodeIfWellFormedUtf8(bytes, n, text.data());
      if (units >= 0) {
        text.resize(size_t(units));
        return text;
      }
    }
  }
  InPlace = false;
  return data_->GetText(From, To);
}

int64_t TBrontavelContexts::UnitsBetween(int32_t From, int32_t To) {
  if (const uint8_t* bytes = BytesInPlace(From, To)) {
    const size_t n = size_t(To - From);
    if (byte_table_) return int64_t(n);
    // (What DecodeIfWellFormedUtf8 decodes: well-formed as the validator
    // takes it, a unit per character and two for one of four bytes.)
    if (utf8_runs_) {
      size_t taken = 0;
      int64_t units = 0;
#if defined(VTQ_CONTEXTS_X86)
      if (avx2_ && n >= 32) units = AsciiOrTwoByteRunAvx2(bytes, n, taken);
#endif
      const int64_t rest = AsciiOrTwoByteUnits(bytes + taken, n - taken);
      if (rest >= 0) return units + rest;
    }
    if (utf8_runs_ && bulk::ValidUtf8Prefix(bytes, n) == n) return bulk::CountValidUtf8Units(bytes, n);
  }
  return int64_t(data_->GetText(From, To).size());
}

std::u16string TBrontavelContexts::TextAndChars(int32_t From, int32_t To, int32_t& Chars) {
  bool inPlace = false;
  std::u16string text = TextBetween(From, To, inPlace);
  // Decoded from the bytes in place, the text has a unit for each character
  // the count would step over.
  Chars = inPlace && !raw_ && !data_->HasFixedUnits() ? int32_t(text.size()) : CharsBetween(From, To);
  return text;
}

int32_t TBrontavelContexts::CountBetween(int32_t From, int32_t To) {
  return utf8_runs_ && ascii_bytes_ ? CountUtf8Chars(From, To) : data_->CountChars(From, To);
}

int32_t TBrontavelContexts::CharsBetween(int32_t From, int32_t To) {
  if (raw_) return To - From;
  if (data_->HasFixedUnits()) return data_->CountChars(From, To);
  return CountBetween(From, To);
}

// CountChars over UTF-8 bytes in memory: runs of characters read in place,
// one step of the reader for anything else.
int32_t TBrontavelContexts::CountUtf8Chars(int32_t From, int32_t To) {
  int32_t count = 0;
  if (whole_) {
    // All in memory: no cursor and no span per stretch.
    const uint8_t* whole = whole_->DataBytes();
    int32_t at = From;
    while (at < To) {
      if (To - at >= kBulkBytes) {
#if defined(VTQ_CONTEXTS_X86)
        if (avx2_) {
          // Text of ASCII and two-byte characters needs no validator.
          size_t taken = 0;
          const int64_t chars = AsciiOrTwoByteRunAvx2(whole + at, size_t(To - at), taken);
          if (taken >= size_t(kBulkBytes) / 4) {
            count += int32_t(chars);
            at += int32_t(taken);
            continue;
          }
        }
#endif
        const size_t valid = bulk::ValidUtf8Prefix(whole + at, size_t(To - at));
        if (valid >= size_t(kBulkBytes) / 4) {
          count += int32_t(bulk::CountValidUtf8Units(whole + at, valid));
          at += int32_t(valid);
          continue;
        }
      }
      int32_t chars = 0;
      const int32_t i = ReadPlainRun(whole, at, To, INT32_MAX, false, true, plain_high_, chars);
      count += chars;
      if (i > at) {
        at = i;
        continue;
      }
      PosKVEdit q = data_->PosAt(at);
      data_->NextChar(q);
      if (q.Offset <= at || q.Offset > To) return count + data_->CountChars(at, To);
      at = q.Offset;
      ++count;
    }
    return count;
  }
  PosKVEdit p = data_->PosAt(From);
  while (p.Offset < To) {
    TByteSpan span;
    if (ascii_bytes_->SpanAt(p, span)) {
      const int32_t from = p.Offset - span.First;
      const int32_t end = std::min(span.Length, To - span.First);
      if (end - from >= kBulkBytes) {
        // A long stretch: its well-formed part counted by its bytes.
        const size_t valid = bulk::ValidUtf8Prefix(span.Bytes + from, size_t(end - from));
        if (valid >= size_t(kBulkBytes) / 4) {
          count += int32_t(bulk::CountValidUtf8Units(span.Bytes + from, valid));
          p.Offset += int32_t(valid);
          continue;
        }
      }
      int32_t chars = 0;
      const int32_t i = end > from ? ReadPlainRun(span.Bytes, from, end, INT32_MAX, false, true, plain_high_, chars) : from;
      if (i > from) {
        p.Offset = span.First + i;
        count += chars;
        continue;
      }
    }
    PosKVEdit q = p;
    data_->NextChar(q);
    if (q.Offset <= p.Offset || q.Offset > To) return count + data_->CountChars(p.Offset, To);
    p = q;
    ++count;
  }
  return count;
}

int32_t TBrontavelContexts::ColumnIn(int32_t ContextStart, int32_t Offset) {
  const int32_t start = CharAt(ContextStart);
  return CharAt(Offset) - start + 1;
}

int32_t TBrontavelContexts::NextCharOffset(int32_t Offset) {
  if (Offset >= data_->Size) return data_->Size;
  PosKVEdit p = data_->PosAt(Offset);
  data_->NextChar(p);
  return std::min(std::max(p.Offset, Offset + 1), data_->Size);
}

int32_t TBrontavelContexts::SkipCharsFrom(int32_t Offset, int32_t Count) {
  if (Offset >= data_->Size) return data_->Size;
  PosKVEdit p = data_->PosAt(Offset);
  data_->SkipChars(p, Count);
  return std::min(std::max(p.Offset, Offset + 1), data_->Size);
}

// The end of the line from Offset as LineEndFrom reads it, found by its
// bytes alone, or -1 where the characters must be stepped. In UTF-8 only
// the bytes 0A-0D, 85, C2 and E2 can take part in a line break (NEL, LS and
// PS begin with C2 and E2, a lone 85 reads as NEL): before the first of
// them every byte is at most one character, so a break found fewer than
// Limit bytes on is reached within Limit characters; a first candidate of
// 85, C2 or E2 (maybe a break, maybe not) leaves the line to the stepping.
// In a single-byte code page whose breaks lie among 0A-0D and 85 every byte
// is one character, and an 85 is a break or passed over. The window's end,
// or Limit bytes without a break, leave the line to the stepping too.
int32_t TBrontavelContexts::ByteLineEnd(int32_t Offset, bool WithBreak, int32_t Limit) {
  const int32_t size = data_->Size;
  if (Offset < 0 || Offset >= size) return -1;
  TByteSpan span;
  if (whole_) {
    // All in memory: no cursor and no span per line.
    span.Bytes = whole_->DataBytes();
    span.First = 0;
    span.Length = size;
  } else if (!ascii_bytes_->SpanAt(data_->PosAt(Offset), span)) {
    return -1;
  }
  const int64_t spanEnd = std::min<int64_t>(int64_t{span.First} + span.Length, size);
  const int64_t bound = std::min<int64_t>(spanEnd, int64_t{Offset} + Limit);
  if (Offset < bound) {
    const uint8_t* bytes = span.Bytes + (Offset - span.First);
    // (A single-byte 85 that breaks no line is passed over.)
    const int64_t k = FirstBreakCandidate(bytes, bound - Offset, utf8_runs_, !utf8_runs_ && plain_high_[0x05]);
    if (k == bound - Offset) return bound == size && bound < int64_t{Offset} + Limit ? size : -1;
    const uint8_t b = bytes[k];
    if (b > 0x0D && utf8_runs_) return -1;
    const int32_t end = static_cast<int32_t>(Offset + k);
    if (!WithBreak) return end;
    // (A windowed store places a cursor at its offset as it is.)
    int32_t after = end + 1;
    if (b == 0x0D && after < size) {
      if (after < spanEnd) {
        // (A byte 0A is a line feed of its own in these encodings.)
        if (bytes[k + 1] == 0x0A) ++after;
      } else {
        PosKVEdit q = data_->PosAt(after);
        if (data_->NextChar(q) == u'\n') after = q.Offset;
      }
    }
    return std::min(after, size);
  }
  // No break: the line runs to the data's end, unless the window or Limit
  // ended the look first.
  return bound == size && bound < int64_t{Offset} + Limit ? size : -1;
}

// A line with its break (CR LF once), or Limit characters of a longer one.
int32_t TBrontavelContexts::LineEndFrom(int32_t Offset, bool WithBreak, int32_t Limit) {
  const int32_t size = data_->Size;
  if (ascii_bytes_ && (utf8_runs_ || breaks_low_or_85_) && Limit > 0) {
    const int32_t end = ByteLineEnd(Offset, WithBreak, Limit);
    if (end >= 0) return end;
  }
  PosKVEdit p = data_->PosAt(Offset);
  for (int32_t count = 0; p.Offset < size && count < Limit; ++count) {
    TByteSpan span;
    if (ascii_bytes_ && ascii_bytes_->SpanAt(p, span)) {
      // Characters that break no line, each one step of the reader: passed
      // in a run.
      const int32_t from = p.Offset - span.First;
      const int32_t end = std::min(span.Length, size - span.First);
      int32_t chars = 0;
      const int32_t i = end > from ? ReadPlainRun(span.Bytes, from, end, Limit - count, true, utf8_runs_, plain_high_, chars)
                                   : from;
      if (i > from) {
        p.Offset = span.First + i;
        count += chars - 1;
        continue;
      }
    }
    const int32_t before = p.Offset;
    const char16_t c = data_->NextChar(p);
    if (p.Offset <= before) return size;  // a reader that does not move ends the data
    if (IsLineBreakChar(c)) {
      if (!WithBreak) return before;
      if (c == u'\r' && p.Offset < size) {
        PosKVEdit q = p;
        if (data_->NextChar(q) == u'\n') p = q;
      }
      break;
    }
  }
  return std::min(p.Offset, size);
}

bool TBrontavelContexts::CanPassLines() const {
  return options_.ContextType == TContextType::Line && !options_.ScopesByPass && options_.ExtraBefore == 0 &&
         options_.ContextLimit >= 64 && ascii_bytes_ && !raw_ && (utf8_runs_ || breaks_low_or_85_);
}

bool TBrontavelContexts::Utf8NoBreakAt(const uint8_t* Bytes, int64_t At, int64_t First, int64_t End) const {
  const uint8_t b = Bytes[At];
  if (b == 0xC2) return At + 1 < End && Bytes[At + 1] != 0x85;
  if (b == 0xE2) return At + 2 < End && !(Bytes[At + 1] == 0x80 && (Bytes[At + 2] == 0xA8 || Bytes[At + 2] == 0xA9));
  if (b != 0x85) return false;
  // An 85 inside a well-formed character is its continuation byte; alone it
  // reads as NEL. Leads are never continuation bytes, so the reader begins
  // a character at each of them.
  for (int64_t q = At - 1; q >= First && q >= At - 3; --q) {
    const uint8_t lead = Bytes[q];
    const int64_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0) continue;
    return q + n > At && q + n <= End && bulk::ValidUtf8Prefix(Bytes + q, size_t(n)) == size_t(n);
  }
  return false;
}

bool TBrontavelContexts::PassLinesBefore(int32_t Target) {
  const int32_t from = has_piece_ ? piece_end_ : 0;
  if (Target - from < kBulkBytes) return false;
  TByteSpan span;
  if (!ascii_bytes_->SpanAt(data_->PosAt(from), span)) return false;
  const int64_t spanEnd = std::min<int64_t>(int64_t{span.First} + span.Length, data_->Size);
  const int64_t stop = std::min<int64_t>(spanEnd, Target);
  const bool skip85 = !utf8_runs_ && plain_high_[0x05];
  int64_t line = from, resume = 0;
  bool passed = false;
  while (line < stop) {
    const uint8_t* bytes = span.Bytes + (line - span.First);
    const bulk::TLineFeedScan r =
        bulk::ScanLineFeeds(bytes, resume, stop - line, utf8_runs_, skip85, options_.ContextLimit);
    if (r.Feeds > 0) {
      number_ += int32_t(r.Feeds);
      piece_start_ = int32_t(line + r.PrevLineStart);
      piece_end_ = int32_t(line + r.LineStart);
      has_piece_ = passed = true;
    }
    const int64_t end = line + r.End;
    line += r.LineStart;
    // Single-byte: every stop is a break, a long line or the end. UTF-8: a
    // lead of NEL, LS or PS, or an 85, may be part of another character.
    if (end >= stop || !utf8_runs_ || end - line >= options_.ContextLimit ||
        !Utf8NoBreakAt(span.Bytes, end - span.First, 0, spanEnd - span.First))
      break;
    resume = end + 1 - line;
  }
  return passed;
}

// ---- the context term ----

// The next match of the context term from From (the earliest of any of its
// terms) with the last capture of its group 1. With ScopesByPass the hits
// are kept, so that later passes do not search the term again.
bool TBrontavelContexts::FindTerm(int32_t From, TTermHit& Hit) {
  if (!matcher_ || From > data_->Size) return false;
  // The leftmost match from an earlier start is also the leftmost from any
  // start up to its own: walks that begin again behind it do not search.
  if (last_from_ >= 0 && From >= last_from_ && (!last_hit_.Found || From <= last_hit_.Start)) {
    Hit = last_hit_;
    return Hit.Found;
  }
  if (options_.ScopesByPass) {
    auto kept = hits_.find(From);
    if (kept != hits_.end()) {
      Hit = kept->second;
      last_from_ = From;
      last_hit_ = Hit;
      return Hit.Found;
    }
  }
  Hit = TTermHit{};
  int32_t term = 0;
  for (int32_t p = 0; p < std::max(matcher_->PassCount, 1); ++p) {
    if (!matcher_->MatchTerm(data_, data_, 0, data_->Size, From, p)) continue;
    const int32_t s = matcher_->MatchStart.Offset, e = matcher_->MatchEnd.Offset;
    if (!Hit.Found || s < Hit.Start) {
      Hit.Start = s;
      Hit.End = e;
      term = p;
      Hit.Found = true;
    }
  }
  if (Hit.Found) {
    // The captures read are those of the match taken.
    if (matcher_->PassCount > 1 && term != matcher_->PassCount - 1)
      matcher_->MatchTerm(data_, data_, 0, data_->Size, Hit.Start, term);
    TPatternGroup* g = nullptr;
    if (IsRegexSearchType(matcher_->Part.SearchType) && matcher_->CurrentRegex && matcher_->CurrentRegex->Matcher)
      g = matcher_->CurrentRegex->Group1;
    if (g) {
      Hit.Group = 0;
      if (g->CaptureCount > 0) {
        const TPatternGroup::TCapture& c = g->Captures[g->CaptureCount - 1];
        if (c.Start.Offset >= 0 && c.Stop.Offset >= 0) {
          Hit.Group = 1;
          Hit.CaptureStart = std::min(c.Start.Offset, c.Stop.Offset);
          Hit.CaptureEnd = std::max(c.Start.Offset, c.Stop.Offset);
        }
      }
    }
  }
  if (options_.ScopesByPass) hits_.emplace(From, Hit);
  last_from_ = From;
  last_hit_ = Hit;
  return Hit.Found;
}

// ---- reading pieces ----

void TBrontavelContexts::ReadLine() { piece_end_ = LineEndFrom(piece_start_, true, options_.ContextLimit); }

void TBrontavelContexts::ReadRecord() { piece_end_ = SkipCharsFrom(piece_start_, options_.RecordSize); }

// A piece ends with the context-term match that closes it.
void TBrontavelContexts::ReadSplit() {
  TTermHit hit;
  if (FindTerm(piece_start_, hit))
    piece_end_ = hit.End > piece_start_ ? hit.End : NextCharOffset(piece_start_);
  else
    piece_end_ = data_->Size;
}

// The next context-term match; the gap before it belongs to it when the
// match being linked lies there. A term match that ends where the search
// began is passed over (the scan moves on by one character).
void TBrontavelContexts::ReadSearch() {
  const int32_t from = piece_start_;
  int32_t at = from;
  TTermHit hit;
  while (FindTerm(at, hit)) {
    const int32_t s = hit.Start, e = hit.End;
    if (e > from) {
      term_start_ = s;
      piece_start_ = match_start_ < s ? from : s;
      piece_end_ = e;
      term_found_ = true;
      return;
    }
    if (at >= data_->Size) break;
    at = NextCharOffset(at);
  }
  term_found_ = false;
  piece_end_ = data_->Size;
}

// The last capture of group 1 of the next context-term match that has a
// non-empty one.
void TBrontavelContexts::ReadCollect() {
  const int32_t from = piece_start_;
  int32_t at = from;
  TTermHit hit;
  while (FindTerm(at, hit)) {
    const int32_t cs = hit.CaptureStart, ce = hit.CaptureEnd;
    int32_t next = hit.End;
    if (hit.Group > 0) {
      if (cs < ce && ce > from) {
        term_start_ = std::max(cs, from);
        piece_start_ = match_start_ < cs ? from : term_start_;
        piece_end_ = ce;
        term_found_ = true;
        return;
      }
      next = std::max(ce, hit.End);
    }
    if (next <= at) {
      if (at >= data_->Size) break;
      next = NextCharOffset(at);
    }
    at = next;
  }
  term_found_ = false;
  piece_end_ = data_->Size;
}

bool TBrontavelContexts::ReadPiece() {
  const int32_t size = data_->Size;
  const int32_t from = has_piece_ ? piece_end_ : 0;
  if (from >= size) return false;
  const bool termPieces =
      options_.ContextType == TContextType::Search || options_.ContextType == TContextType::Collect;
  if (kept_next_ < kept_.size()) {
    // Read by an earlier pass.
    const TKeptPiece& k = kept_[kept_next_++];
    piece_start_ = termPieces && k.Found && match_start_ >= k.Start ? k.Start : from;
    piece_end_ = k.End;
    number_ = k.Number;
    term_found_ = k.Found;
    has_piece_ = true;
    return true;
  }
  piece_start_ = from;
  term_start_ = from;
  term_found_ = true;
  switch (options_.ContextType) {
    case TContextType::Record:
      ReadRecord();
      break;
    case TContextType::Split:
      ReadSplit();
      break;
    case TContextType::Search:
      ReadSearch();
      break;
    case TContextType::Collect:
      ReadCollect();
      break;
    default:
      ReadLine();
      break;
  }
  if (piece_end_ <= from) piece_end_ = NextCharOffset(from);
  has_piece_ = true;
  ++number_;
  if (options_.ScopesByPass) {
    kept_.push_back({termPieces ? term_start_ : piece_start_, piece_end_, number_, term_found_});
    kept_next_ = kept_.size();
  }
  return true;
}

// ---- recording and linking ----

namespace {

// What a measured piece stands for in current_ (never read: measuring
// links no match and resolves no waiting one).
TResultsContext* MeasuredStandIn() {
  static TResultsContext* const standIn = new TResultsContext;
  return standIn;
}

}  // namespace

TResultsContext* TBrontavelContexts::Record(int32_t Start, int32_t End, int32_t Number, bool Resolve) {
  if (measuring_) {
    // Each piece comes once, after those before it: it would be a new
    // context at the list's end.
    ++measured_contexts_;
    measured_units_ += UnitsBetween(Start, End);
    return MeasuredStandIn();
  }
  const int32_t cs = CharAt(Start);
  TResultsContext* c = nullptr;
  const int32_t index = source_->FindContext(cs, c);
  if (!c) {
    const uint32_t number = options_.Numbering ? uint32_t(Number) : uint32_t(source_->GetContextCount() + 1);
    if (raw_) {
      const TBytes b = data_->GetBytes(Start, End);
      c = source_->InsertContext(index, number, {}, std::string(b.begin(), b.end()), cs, CharAt(End));
    } else {
      bool inPlace = false;
      std::u16string text = TextBetween(Start, End, inPlace);
      // Decoded from the bytes in place, the text has a unit for each
      // character the count would step over.
      const int32_t ce =
          inPlace && !data_->HasFixedUnits() ? NoteCharAt(End, cs + int32_t(text.size())) : CharAt(End);
      c = source_->InsertContext(index, number, std::move(text), {}, cs, ce);
    }
  } else {
    CharAt(End);  // (the places known stay as a count up to the end leaves them)
  }
  context_byte_ = Start;
  context_char_ = cs;
  if (Resolve && !pending_.empty()) ResolveAfterContexts(c);
  return c;
}

void TBrontavelContexts::RecordCurrent() {
  current_ = Record(piece_start_, piece_end_, number_, true);
  current_start_ = piece_start_;
  current_end_ = piece_end_;
  current_number_ = number_;
}

void TBrontavelContexts::ResolveAfterContexts(TResultsContext* Context) {
  size_t done = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    pending_[i]->SetAfterContext(Context);
    if (--waiting_[i] <= 0) ++done;
  }
  // Those that waited least were queued first.
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(done));
  waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(done));
}

void TBrontavelContexts::AddPendingMatch(TResultsMatch* Match) {
  if (options_.ExtraAfter <= 0) return;
  pending_.push_back(Match);
  waiting_.push_back(options_.ExtraAfter);
}

void TBrontavelContexts::Link(TResultsContext* Context, int32_t Start, int32_t End, bool QueueAfter) {
  if (measuring_) return;
  if (match_start_ < Start) {
    // Begun in an earlier context.
    if (match_end_ > End) return;
    match_->SetLastContext(Context, ColumnIn(Start, match_end_));
  } else if (match_end_ > End) {
    match_->SetFirstContext(Context, ColumnIn(Start, match_start_));
    return;
  } else {
    match_->SetContext(Context, ColumnIn(Start, match_start_));
  }
  if (QueueAfter) AddPendingMatch(match_);
}

void TBrontavelContexts::LinkMatchContext(bool QueueAfter) { Link(current_, current_start_, current_end_, QueueAfter); }

void TBrontavelContexts::PushBefore(int32_t Start, int32_t End, int32_t Number) {
  const int32_t n = options_.ExtraBefore;
  if (n <= 0) return;
  if (ring_index_ >= 0 && ring_[size_t(ring_index_)].Start == Start) return;  // pushed already
  if (int32_t(ring_.size()) < n) {
    ring_.push_back({Start, End, Number});
    ring_index_ = int32_t(ring_.size()) - 1;
    return;
  }
  ring_index_ = (ring_index_ + 1) % n;
  ring_[size_t(ring_index_)] = {Start, End, Number};
  ring_wrapped_ = true;
}

// The ring's pieces, oldest first, become contexts; the first one marks
// where the match's display begins. The ring stays as it is.
void TBrontavelContexts::FlushBeforeContexts() {
  if (ring_index_ < 0 || !match_ || match_->NextContext) return;
  const size_t n = ring_.size();
  const size_t first = ring_wrapped_ ? size_t(ring_index_ + 1) % n : 0;
  for (size_t k = 0; k < n; ++k) {
    const TPiece& p = ring_[(first + k) % n];
    if (p.End > match_start_ && p.Start <= match_start_) continue;  // the match's own piece
    TResultsContext* c = Record(p.Start, p.End, p.Number, false);
    if (!match_->NextContext) match_->SetFollowingContext(c);
  }
}

// ---- context mode ----

void TBrontavelContexts::FindInContextMode() {
  if (has_piece_ && piece_end_ > match_start_ && piece_start_ <= match_start_) {
    // The match begins in the piece read last.
    FlushBeforeContexts();
    if (current_start_ != piece_start_ || !current_) RecordCurrent();
    LinkMatchContext(true);
  } else if (has_piece_) {
    PushBefore(piece_start_, piece_end_, number_);
  }
  // Long runs of lines before the match are passed in bulk while nothing
  // needs them; a few tries that pass nothing end that for this match.
  int32_t bulkTries = CanPassLines() ? 4 : 0;
  while (piece_end_ < match_end_) {
    if (bulkTries > 0 && pending_.empty() && !PassLinesBefore(match_start_)) --bulkTries;
    if (piece_end_ >= match_end_ || !ReadPiece()) break;
    if (piece_end_ > match_start_) {
      FlushBeforeContexts();
      RecordCurrent();
      LinkMatchContext(true);
    } else {
      if (!pending_.empty()) RecordCurrent();
      PushBefore(piece_start_, piece_end_, number_);
    }
  }
}

void TBrontavelContexts::FindMatchContext(TResultsMatch* Match, int32_t Start, int32_t End) {
  if (!Active() || !Match) return;
  match_ = Match;
  match_start_ = Start;
  match_end_ = End;
  if (LinesMode()) {
    FindArea();
    FindExtraContexts(area_start_, area_end_);
  } else {
    FindInContextMode();
  }
  CheckStatus();
}

// ---- measuring ----

bool TBrontavelContexts::CanMeasure() const {
  if (!Active()) return true;
  return options_.ContextType == TContextType::Line && options_.ExtraBefore == 0 && options_.ExtraAfter == 0 &&
         !options_.ScopesByPass && options_.SectionType == TSectionType::WholeFile && !raw_ && whole_ &&
         (utf8_runs_ || byte_table_);
}

void TBrontavelContexts::StartMeasuring() {
  measuring_ = true;
  measured_contexts_ = measured_units_ = 0;
}

void TBrontavelContexts::MeasureMatch(int32_t Start, int32_t End) {
  if (!Active()) return;
  match_ = nullptr;
  match_start_ = Start;
  match_end_ = End;
  FindInContextMode();
}

void TBrontavelContexts::StopMeasuring() {
  measuring_ = false;
  lines_.clear();
  ResetContexts(true, 0);
}

// ---- lines mode ----

void TBrontavelContexts::EnsureLinesTo(int32_t Offset) {
  const int32_t size = data_->Size;
  while (lines_.empty() || (lines_.back().End < Offset && lines_.back().End < size)) {
    const int32_t start = lines_.empty() ? 0 : lines_.back().End;
    if (start >= size) return;
    int32_t end = LineEndFrom(start, true, options_.ContextLimit);
    if (end <= start) end = NextCharOffset(start);
    lines_.push_back({start, end, lines_.empty() ? 1 : lines_.back().Number + 1});
  }
}

// Lines that no later area can reach (areas begin at or after the walk's
// start, extra lines at most ExtraBefore lines before) are dropped once the
// table is large; a later pass that reads the file again keeps them all.
void TBrontavelContexts::CompactLines() {
  constexpr size_t kStep = 4096;
  if (options_.ScopesByPass || lines_.size() < 2 * kStep) return;
  auto first = std::upper_bound(lines_.begin(), lines_.end(), walk_start_,
                                [](int32_t v, const TPiece& l) { return v < l.End; });
  size_t keep = size_t(first - lines_.begin());
  keep = std::min(keep, next_line_);
  keep = keep > size_t(options_.ExtraBefore) ? keep - size_t(options_.ExtraBefore) : 0;
  keep = std::min(keep, lines_.size() - 1);
  if (keep < kStep) return;
  lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(keep));
  next_line_ -= keep;
}

// The area shown around the match, walked from where the last one began.
void TBrontavelContexts::FindArea() {
  const int32_t size = data_->Size;
  int32_t a = match_start_, e = match_end_;
  switch (options_.ContextType) {
    case TContextType::Record:
      if (data_->HasFixedUnits() || raw_) {
        const int32_t unit = raw_ ? 1 : data_->FixedCharBytes;
        const int64_t rs = int64_t(options_.RecordSize) * unit;
        a = int32_t(match_start_ / rs * rs);
        if (match_end_ % rs != 0 && match_end_ < size) e = int32_t(std::min<int64_t>((match_end_ / rs + 1) * rs, size));
        break;
      }
      [[fallthrough]];
    case TContextType::Split: {
      // Boundaries every RecordSize characters, or after each context-term
      // match; at least one step.
      int32_t b = std::min(walk_start_, match_start_);
      a = b;
      for (;;) {
        int32_t next;
        if (options_.ContextType == TContextType::Split) {
          TTermHit hit;
          next = FindTerm(b, hit) ? (hit.End > b ? hit.End : NextCharOffset(b)) : size;
        } else {
          next = SkipCharsFrom(b, options_.RecordSize);
        }
        if (next <= match_start_) a = next;
        if (next >= match_end_ || next >= size) {
          e = std::max(next, match_end_);
          break;
        }
        b = next;
      }
      break;
    }
    case TContextType::Search:
    case TContextType::Collect: {
      const bool collect = options_.ContextType == TContextType::Collect;
      bool set = false;
      int32_t at = std::min(walk_start_, match_start_);
      TTermHit hit;
      while (FindTerm(at, hit)) {
        int32_t s = hit.Start, t = hit.End;
        int32_t next = t;
        bool piece = true;
        if (collect) {
          if (hit.Group > 0) {
            s = hit.CaptureStart;
            t = hit.CaptureEnd;
          } else if (hit.Group == 0) {
            piece = false;  // group 1 took no part
          } else {
            // A term without groups only carries the end on to the first
            // match that reaches past the match.
            if (t >= match_end_) {
              e = t;
              break;
            }
            piece = false;
          }
        }
        if (piece && t > match_start_) {
          if (!set) {
            a = std::min(s, match_start_);
            set = true;
          }
          e = std::max(t, match_end_);
          if (t >= match_end_) break;
        }
        if (next <= at) {
          if (at >= size) break;
          next = NextCharOffset(at);
        }
        at = next;
      }
      if (!set) a = match_start_;
      e = std::max(e, match_end_);
      break;
    }
    default:
      // "section" without sections: the lines the match touches.
      break;
  }
  area_start_ = std::min(a, match_start_);
  area_end_ = std::max(e, match_end_);
  walk_start_ = area_start_;
}

// Records the lines of the area with ExtraBefore lines before it; the match
// is linked to the lines it touches, the first line before it becomes its
// NextContext, the last one after it its AfterContext; ExtraAfter lines
// follow as later lines are read.
void TBrontavelContexts::FindExtraContexts(int32_t AreaStart, int32_t AreaEnd) {
  CompactLines();
  const int32_t reach = std::max(AreaEnd, AreaStart + 1);
  EnsureLinesTo(reach);
  auto first = std::upper_bound(lines_.begin(), lines_.end(), AreaStart,
                                [](int32_t v, const TPiece& l) { return v < l.End; });
  if (first == lines_.end()) return;
  const size_t i0 = size_t(first - lines_.begin());
  size_t last = i0;
  while (last + 1 < lines_.size() && lines_[last + 1].Start < reach) ++last;
  const size_t before = i0 >= size_t(options_.ExtraBefore) ? i0 - size_t(options_.ExtraBefore) : 0;
  for (size_t j = next_line_; j < before; ++j)
    if (!pending_.empty()) Record(lines_[j].Start, lines_[j].End, lines_[j].Number, true);
  for (size_t j = before; j <= last; ++j) {
    const TPiece& l = lines_[j];
    TResultsContext* c = Record(l.Start, l.End, l.Number, j >= next_line_);
    const bool own = match_end_ > match_start_ ? (l.End > match_start_ && l.Start < match_end_)
                                               : (l.Start <= match_start_ && match_start_ < l.End);
    if (own) {
      Link(c, l.Start, l.End, false);
    } else if (l.Start >= match_end_) {
      match_->SetAfterContext(c);
    } else if (!match_->NextContext) {
      match_->SetFollowingContext(c);
    }
  }
  next_line_ = std::max(next_line_, last + 1);
  AddPendingMatch(match_);
}

void TBrontavelContexts::ForgetMatches(const std::vector<TResultsMatch*>& Matches) {
  for (TResultsMatch* m : Matches) {
    for (size_t i = 0; i < pending_.size();) {
      if (pending_[i] == m) {
        pending_.erase(pending_.begin() + std::ptrdiff_t(i));
        waiting_.erase(waiting_.begin() + std::ptrdiff_t(i));
      } else {
        ++i;
      }
    }
    if (match_ == m) match_ = nullptr;
  }
}

// ---- sections ----

void TBrontavelContexts::SectionAsContext(int32_t Start, int32_t End, int32_t Number) {
  if (options_.ExtraBefore > 0 && current_ && current_start_ < Start)
    PushBefore(current_start_, current_end_, current_number_);
  FlushBeforeContexts();
  if (!(current_ && current_start_ == Start)) {
    piece_start_ = Start;
    piece_end_ = End;
    number_ = Number;
    has_piece_ = true;
    RecordCurrent();
  }
  LinkMatchContext(true);
}

void TBrontavelContexts::SetSectionContext(TResultsMatch* Match, int32_t MatchStart, int32_t MatchEnd, int32_t Start,
                                           int32_t End, int32_t Number) {
  if (!Active() || !Match) return;
  match_ = Match;
  match_start_ = MatchStart;
  match_end_ = MatchEnd;
  if (options_.ContextType == TContextType::Section && LinesMode() && !IsLineSection(options_.SectionType)) {
    FindExtraContexts(Start, End);
    return;
  }
  if (SectionIsContext()) {
    SectionAsContext(Start, End, Number);
    return;
  }
  FindMatchContext(Match, MatchStart, MatchEnd);
}

void TBrontavelContexts::EndSectionContext(int32_t Start, int32_t End, int32_t Number) {
  if (!Active() || !SectionIsContext() || (options_.ExtraBefore <= 0 && options_.ExtraAfter <= 0)) return;
  if (options_.ExtraBefore > 0 && current_) PushBefore(current_start_, current_end_, current_number_);
  piece_start_ = Start;
  piece_end_ = End;
  number_ = Number;
  has_piece_ = true;
  if (!pending_.empty()) RecordCurrent();
  PushBefore(Start, End, Number);
  current_ = nullptr;
  current_start_ = current_end_ = -1;
}

TBrontavelContexts::TMark TBrontavelContexts::Mark() const {
  TMark m;
  m.Generation = generation_;
  m.HasPiece = has_piece_;
  m.PieceStart = piece_start_;
  m.PieceEnd = piece_end_;
  m.Number = number_;
  m.Current = current_;
  m.CurrentStart = current_start_;
  m.CurrentEnd = current_end_;
  m.CurrentNumber = current_number_;
  m.KeptNext = kept_next_;
  m.NextLine = next_line_;
  m.WalkStart = walk_start_;
  for (const TPiece& p : ring_) m.Ring.insert(m.Ring.end(), {p.Start, p.End, p.Number});
  m.RingIndex = ring_index_;
  m.RingWrapped = ring_wrapped_;
  return m;
}

void TBrontavelContexts::Rewind(const TMark& Mark) {
  if (!Active() || SectionIsContext()) return;
  FinishContexts();
  if (Mark.Generation != generation_) {
    // The records were dropped meanwhile: read from the start.
    ResetContexts(false, 0);
    return;
  }
  has_piece_ = Mark.HasPiece;
  piece_start_ = Mark.PieceStart;
  piece_end_ = Mark.PieceEnd;
  number_ = Mark.Number;
  current_ = Mark.Current;
  current_start_ = Mark.CurrentStart;
  current_end_ = Mark.CurrentEnd;
  current_number_ = Mark.CurrentNumber;
  kept_next_ = std::min(Mark.KeptNext, kept_.size());
  next_line_ = std::min(Mark.NextLine, lines_.size());
  walk_start_ = Mark.WalkStart;
  ring_.clear();
  for (size_t i = 0; i + 2 < Mark.Ring.size(); i += 3) ring_.push_back({Mark.Ring[i], Mark.Ring[i + 1], Mark.Ring[i + 2]});
  ring_index_ = Mark.RingIndex;
  ring_wrapped_ = Mark.RingWrapped;
  pending_.clear();
  waiting_.clear();
  last_from_ = -1;
}

void TBrontavelContexts::RecordWholeFileContext(TResultsMatch* Match, int32_t MatchStart) {
  if (!Match) return;
  if (!current_) {
    const int32_t size = data_->Size;
    const int32_t end = CharAt(size);
    TResultsContext* existing = nullptr;
    const int32_t index = source_->FindContext(0, existing);
    current_ = existing ? existing
                        : source_->InsertContext(index, uint32_t(source_->GetContextCount() + 1),
                                                 data_->GetText(0, size), {}, 0, end);
    current_->SetTargetRange(0, end);
    current_start_ = 0;
    current_end_ = size;
  }
  Match->SetContext(current_, CharAt(MatchStart) + 1);
}

void TBrontavelContexts::FinishContexts() {
  if (!Active() || pending_.empty() || SectionIsContext()) return;
  if (LinesMode()) {
    while (!pending_.empty()) {
      if (next_line_ >= lines_.size()) {
        EnsureLinesTo(lines_.empty() ? 1 : lines_.back().End + 1);
        if (next_line_ >= lines_.size()) break;
      }
      const TPiece& l = lines_[next_line_++];
      Record(l.Start, l.End, l.Number, true);
    }
    return;
  }
  // Every piece from here on lies after the matches.
  match_start_ = match_end_ = INT32_MAX;
  while (!pending_.empty() && ReadPiece()) {
    if (!term_found_) {
      pending_.clear();
      waiting_.clear();
      break;
    }
    RecordCurrent();
  }
  CheckStatus();
}

void TBrontavelContexts::CheckStatus() const {
  if (!matcher_) return;
  const uint8_t status = matcher_->Status.load();
  if (status == pmsInfiniteRecursion)
    throw EBrontavelOverallException(u"", bqeRegexCallInfiniteContext);
  if (status == pmsCatastrophicBacktracking) throw EBrontavelOverallException(u"", bqeRegexTooComplexContext);
}

}  // namespace vtq
