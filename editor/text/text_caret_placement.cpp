// Where positions stand on the screen and back: hit-testing, caret
// rectangles, caret placement on lines and columns, and keeping every
// position the editor holds in step with edits.
//
// Columns and pixels come from one walk over a displayed line: a character
// with the combining marks after it is one step (marks take no cell and no
// caret stands between a letter and its marks; a surrogate pair is one
// character), tabs follow the tab rule with the line's wrap indent.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "buffer/block_store.h"
#include "buffer/char_stepping.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/char_cells.h"
#include "editor/text/edit_text.h"
#include "editor/text/text_line_start_caret.h"
#include "editor/text/char_units.h"
#include "editor/text/text_shaped_positions.h"
#include "editor/text/text_walk_anchors.h"
#include "text/codepages.h"
#include "text/line_breaks.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

TKVEditorBaseView* BaseView(IKVEditorView* View) { return dynamic_cast<TKVEditorBaseView*>(View); }

bool IsBreakChar(char16_t C) {
  return C == 0x0A || C == 0x0B || C == 0x0C || C == 0x0D || C == 0x85 || C == 0x2028 || C == 0x2029;
}

// Rounded (with a between-characters caret) or truncated count of space cells in Pixels.
int32_t SpaceCells(int32_t Pixels, int32_t SpaceWidth, bool Round) {
  if (Pixels <= 0 || SpaceWidth <= 0) return 0;
  return Round ? (Pixels + SpaceWidth / 2) / SpaceWidth : Pixels / SpaceWidth;
}

// Everything the walk's columns and widths depend on besides the text: a
// remembered point of a walk holds while this stays the same.
uint64_t WalkFingerprint(TKVEditorText& E, TKVEditorBaseView* V) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0x100000001b3ull;
  };
  mix(reinterpret_cast<uintptr_t>(E.Data));
  mix(reinterpret_cast<uintptr_t>(E.View));
  mix(static_cast<uint64_t>(E.ActiveView));
  mix(static_cast<uint64_t>(E.TextLayout));
  mix((E.FullWidth ? 1 : 0) | (E.Monospaced ? 2 : 0) | (E.DoubleWidthCells ? 4 : 0) | (E.ShowSpaces ? 8 : 0));
  for (int32_t v : std::initializer_list<int32_t>{E.CharWidth, E.SpaceWidth, E.DisplayedSpaceWidth, E.DisplayedSpaceOverhang, E.SpaceOverhang,
                    E.TabMarkOverhang, E.TabMarkWidth, E.TabSize, E.TabsFromIndent})
    mix(static_cast<uint32_t>(v));
  mix(E.TabStops.size());
  for (int32_t v : E.TabStops) mix(static_cast<uint32_t>(v));
  mix(E.MeasureRunsStamp());
  if (V) {
    mix(qHash(V->ViewFont()));
    for (bool bold : {false, true})
      for (bool italic : {false, true}) {
        mix(reinterpret_cast<uintptr_t>(V->GetCharWidths(bold, italic)));
        mix(reinterpret_cast<uintptr_t>(V->GetCharOverhangs(bold, italic)));
      }
  }
  return h;
}

// Whether a single-byte code page reads every byte below 80 as the ASCII
// character of that value (most do; a 7-bit national variant does not).
bool ReadsAsciiBytesAsAscii(EncodingId E) {
  if (stepping::StepFamily(E) != stepping::sfSingleByte) return false;
  const TSingleByteCodePage& page = SingleByteCodePage(E);
  for (uint32_t b = 0; b < 0x80; ++b)
    if (page.Table[b & page.Mask] != b) return false;
  return true;
}

// Division of numbers below 2^32 by a fixed divisor with one multiplication
// (the high half of x times the rounded-up 2^64 / D is exact for them).
class TFixedDivisor {
 public:
  explicit TFixedDivisor(uint32_t D = 1) : d_(D), m_(D > 1 ? ~uint64_t{0} / D + 1 : 0) {}
  uint32_t operator()(uint32_t X) const {
    return d_ > 1 ? static_cast<uint32_t>((static_cast<unsigned __int128>(X) * m_) >> 64) : X;
  }

 private:
  uint32_t d_;
  uint64_t m_;
};

// A block of 64 bytes of a line as the walk reads it at once. Bit k of each
// class stands for byte k: printable ASCII (20-7E), UTF-8 continuation bytes
// (80-BF), two- and three-byte lead bytes (C2-DF, E0-EF) and tabs. Where the
// ASCII advances differ, each byte's advance (0 for a byte that is no
// printable ASCII, kUnknown for a character not measured yet, whose bit is
// set in Unknown) and the sums of the bytes before each eighth byte.
struct TWalkBlock {
  static constexpr uint8_t kUnknown = 0xFF;
  uint64_t Printable = 0, Continuation = 0, Lead2 = 0, Lead3 = 0, Tab = 0, Unknown = 0;
  uint32_t Before[9] = {};  // Before[i]: the advances of the bytes before byte 8 i
  alignas(32) uint8_t Advance[64];

  // The sum of eight byte-sized advances held in W.
  static uint32_t SumOfBytes(uint64_t W) {
    W = (W & 0x00FF00FF00FF00FFull) + ((W >> 8) & 0x00FF00FF00FF00FFull);
    W = (W & 0x0000FFFF0000FFFFull) + ((W >> 16) & 0x0000FFFF0000FFFFull);
    return static_cast<uint32_t>(W) + static_cast<uint32_t>(W >> 32);
  }
  // The advances of the bytes before byte K (0 to 64).
  int32_t AdvanceBefore(int32_t K) const {
    uint32_t sum = Before[K >> 3];
    if ((K & 7) != 0) {
      uint64_t w;
      std::memcpy(&w, Advance + (K & ~7), sizeof w);
      sum += SumOfBytes(w & ((uint64_t{1} << (8 * (K & 7))) - 1));
    }
    return static_cast<int32_t>(sum);
  }
  // The sums of the eights from the advances of the bytes.
  void SumEights() {
    for (int32_t i = 0; i < 8; ++i) {
      uint64_t w;
      std::memcpy(&w, Advance + 8 * i, sizeof w);
      Before[i + 1] = Before[i] + SumOfBytes(w);
    }
  }
};

#if defined(__x86_64__) || defined(__i386__)
#define VTQ_WALK_AVX2 1
// Bytes between Low and High (exclusive, as signed bytes) of V.
__attribute__((target("avx2"))) inline uint64_t BytesBetween(__m256i V, int8_t Low, int8_t High) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_and_si256(_mm256_cmpgt_epi8(V, _mm256_set1_epi8(Low)), _mm256_cmpgt_epi8(_mm256_set1_epi8(High), V))));
}

// The block at P with AVX2: the classes, and with Advances each byte's
// advance looked up in Table (the advance of each byte below 80 as a byte;
// the rows of 20-7F are read) sixteen entries at a time.
__attribute__((target("avx2"))) void FillWalkBlockAvx2(const uint8_t* P, const uint8_t* Table, bool Advances,
                                                        TWalkBlock& B) {
  B.Printable = B.Continuation = B.Lead2 = B.Lead3 = B.Tab = B.Unknown = 0;
  const __m256i nibble = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
  for (int32_t h = 0; h < 2; ++h) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32 * h));
    const int32_t q = 32 * h;
    // As signed bytes 80-BF are -128..-65, C2-DF -62..-33 and E0-EF -32..-17.
    B.Printable |= BytesBetween(v, 0x1F, 0x7F) << q;
    B.Continuation |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v)))}
                      << q;
    B.Lead2 |= BytesBetween(v, -63, -32) << q;
    B.Lead3 |= BytesBetween(v, -33, -16) << q;
    B.Tab |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t'))))} << q;
    if (!Advances) continue;
    // The row of the high nibble (2 to 7), the entry of the low one.
    const __m256i low = _mm256_and_si256(v, nibble), high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    __m256i a = zero;
    for (int32_t row = 2; row < 8; ++row) {
      const __m256i entries =
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Table + 16 * row)));
      a = _mm256_or_si256(a, _mm256_and_si256(_mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(row))),
                                              _mm256_shuffle_epi8(entries, low)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(B.Advance + q), a);
    B.Unknown |= uint64_t{static_cast<uint32_t>(
                     _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, _mm256_set1_epi8(static_cast<char>(TWalkBlock::kUnknown)))))}
                 << q;
    alignas(32) uint64_t eights[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(eights), _mm256_sad_epu8(a, zero));
    for (int32_t i = 0; i < 4; ++i)
      B.Before[4 * h + i + 1] = B.Before[4 * h + i] + static_cast<uint32_t>(eights[i]);
  }
}

bool WalkHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The character of the two- or three-byte form at P (Two: its lead takes
// one byte after it), or false for an overlong three-byte form or a
// surrogate, which the walk leaves to the character walk.
inline bool ShortFormAt(const uint8_t* P, bool Two, char16_t& C) {
  if (Two) {
    C = static_cast<char16_t>(((P[0] & 0x1F) << 6) | (P[1] & 0x3F));
    return true;
  }
  C = static_cast<char16_t>(((P[0] & 0x0F) << 12) | ((P[1] & 0x3F) << 6) | (P[2] & 0x3F));
  return C >= 0x800 && (C < 0xD800 || C > 0xDFFF);
}

// One character of a displayed line with the marks that follow it.
struct TCellStep {
  int32_t Start = 0, Stop = 0;  // offsets
  char16_t C = 0;
  int32_t Columns = 0;
  int32_t Width = 0;    // its box
  int32_t Advance = 0;  // to the next box: the width and half (at the line end all) of the overhang
  int32_t StopIndex = 0;
};

// The walk along a displayed line in the layouts without shaping. In the
// proportional layout it measures each character in the style of its style
// run (the editor's style-run iteration, open while the walk lives).
//
// On a long line the walk starts from the editor's remembered point nearest
// before where it is going (Seek: the last point that Pred accepts) and
// remembers points as it passes them.
class TPlainLineWalk {
 public:
  TPlainLineWalk(TKVEditorText& Editor, int32_t Start, int32_t End, int32_t IndentColumns, int32_t IndentPixels)
      : Column(IndentColumns), X(IndentPixels), editor_(Editor), end_(End), indent_(IndentColumns) {
    auto* v = BaseView(Editor.View);
    if (v && Editor.TextLayout != tlLTRMono) view_ = v;
    key_ = {Start, IndentColumns, IndentPixels, WalkFingerprint(Editor, v)};
    begin_ = Start;
    evenTabs_ = Editor.TabStops.empty() && !(IndentColumns > 0 && Editor.TabsFromIndent != 0) && Editor.CharWidth > 0;
    tabSize_ = std::max(Editor.TabSize, 1);
    byCharWidth_ = TFixedDivisor(static_cast<uint32_t>(std::max(Editor.CharWidth, 1)));
    byTabSize_ = TFixedDivisor(static_cast<uint32_t>(tabSize_));
    if (Editor.Data && (Editor.TextLayout == tlLTRMono || !Editor.FullWidth)) {
      utf8_ = Editor.Data->Encoding == encUtf8;
      if (utf8_ || ReadsAsciiBytesAsAscii(Editor.Data->Encoding))
        bytes_ = dynamic_cast<TKVEditorDataBuffered*>(Editor.Data);
    }
  }

  // In a UTF-8 store, or one of a single-byte code page that reads bytes
  // below 80 as ASCII: takes the characters that are no marks or controls
  // (a space and a tab included; in UTF-8 any, a surrogate pair too, elsewhere ASCII)
  // from the walk's position while Fits(offset, column, x after the
  // character) holds, decoded straight from the store's bytes, with the
  // columns, widths and overhangs Next would give them. One that a mark may
  // follow, the last of a line or of a style run, one whose width is not
  // measured yet and anything malformed are left to Next and Take.
  //
  // Fits holds for a prefix of the characters (it may be asked for the end
  // of a run of them at once). FitsUpTo: Fits holds for every character that
  // ends at or before this offset (0: nothing known), so it is not asked there.
  template <class TFits>
  void SkipPlain(TFits Fits, int32_t FitsUpTo = 0) {
    if (!bytes_ || (view_ && !widths_)) return;
    if (!asciiReady_) FillAsciiAdvances();
    const std::array<int32_t, 256>& ascii = ascii_;
    while (pos_.Offset + 1 < end_) {
      TByteSpan span;
      if (!bytes_->SpanAt(pos_, span) || !span.Bytes) return;
      const uint8_t* b = span.Bytes - span.First;  // indexed by offset
      // The byte after a character must be in the span, and the character not end a style run.
      int32_t stop = std::min(span.First + span.Length, end_) - 1;
      if (iterating_) stop = std::min(stop, runEnd_ - 1);
      int32_t o = pos_.Offset, column = Column, x = X;
      auto record = [&] {
        if (o < nextRecord_) return;
        editor_.WalkAnchors.Record(key_, {o, column, x, stopIndex_});
        nextRecord_ = o + TWalkAnchors::kSpacing;
      };
      while (o < stop) {
        // A block of up to 64 bytes with the tabs among them, up to the next point to record.
        if (o + kBlockRun <= stop && blockReady_) {
          const int32_t limit = nextRecord_ > o ? std::min(nextRecord_ - o, kBlockRun) : kBlockRun;
          int32_t blockColumn = column, blockX = x, blockStop = stopIndex_;
          const int32_t run = TabbedBlock(b, o, stop, limit, blockColumn, blockX, blockStop);
          if (run > 0 && (o + run <= FitsUpTo || Fits(o + run, blockColumn, blockX))) {
            o += run;
            column = blockColumn;
            x = blockX;
            stopIndex_ = blockStop;
            record();
            continue;  // on with the next block, or the character that ended this one
          }
        }
        // Plain ASCII up to sixteen characters at a time, up to the next point to record.
        // In UTF-8 runs of up to sixteen bytes take the two- and three-byte characters among them too.
        if (o + kBlockRun <= std::min(stop, nextRecord_)) {
          int32_t run, columns = 0, advance = -1;
          if (utf8_) {
            run = MixedRun<kBlockRun>(b, o, stop, columns, advance);
          } else {
            run = columns = PlainAsciiRun<kBlockRun>(b, o);
            if (run > 0) advance = AsciiAdvances(b + o, run);
          }
          if (run > 0 && advance >= 0 && (o + run <= FitsUpTo || Fits(o + run, column + columns, x + advance))) {
            o += run;
            column += columns;
            x += advance;
            record();
            continue;  // on with the next block, or the character that ended this one
          }
        }
        if (o + kAsciiRun <= std::min(stop, nextRecord_)) {
          int32_t run, columns = 0, advance = -1;
          if (utf8_) {
            run = MixedRun<kAsciiRun>(b, o, stop, columns, advance);
          } else {
            run = columns = PlainAsciiRun<kAsciiRun>(b, o);
            if (run > 0) advance = AsciiAdvances(b + o, run);
          }
          if (advance >= 0 && (o + run <= FitsUpTo || Fits(o + run, column + columns, x + advance))) {
            o += run;
            column += columns;
            x += advance;
            record();
            if (run == kAsciiRun) continue;
            if (o >= stop) break;
          }
        }
        // One character: ASCII, or in UTF-8 a well-formed sequence of two to four bytes.
        const uint8_t lead = b[o];
        char16_t c = lead;
        int32_t length = 1;
        if (lead >= 0x80) {
          if (!utf8_) break;
          if (lead >= 0xC2 && lead <= 0xDF && (b[o + 1] & 0xC0) == 0x80) {
            c = static_cast<char16_t>(((lead & 0x1F) << 6) | (b[o + 1] & 0x3F));
            length = 2;
          } else if (lead >= 0xE0 && lead <= 0xEF && o + 2 < stop && (b[o + 1] & 0xC0) == 0x80 &&
                     (b[o + 2] & 0xC0) == 0x80 && (lead != 0xE0 || b[o + 1] >= 0xA0) &&
                     (lead != 0xED || b[o + 1] < 0xA0)) {
            c = static_cast<char16_t>(((lead & 0x0F) << 12) | ((b[o + 1] & 0x3F) << 6) | (b[o + 2] & 0x3F));
            length = 3;
          } else if (lead >= 0xF0 && lead <= 0xF4 && o + 3 < stop && (b[o + 1] & 0xC0) == 0x80 &&
                     (b[o + 2] & 0xC0) == 0x80 && (b[o + 3] & 0xC0) == 0x80 && (lead != 0xF0 || b[o + 1] >= 0x90) &&
                     (lead != 0xF4 || b[o + 1] < 0x90)) {
            // A character beyond the BMP: a surrogate pair, measured as Next
            // measures it, by its high surrogate.
            const uint32_t code = (uint32_t{lead & 0x07u} << 18) | (uint32_t{b[o + 1] & 0x3Fu} << 12) |
                                  (uint32_t{b[o + 2] & 0x3Fu} << 6) | (b[o + 3] & 0x3Fu);
            c = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            length = 4;
          } else {
            break;
          }
          if (o + length > stop || IsMarkChar(c)) break;
        } else if ((lead < 0x20 && lead != '\t') || lead == 0x7F) {
          break;
        }
        if (b[o + length] >= 0x80 && !(utf8_ && NoMarkAt(b, o + length, stop))) break;
        int32_t columns = 1, advance, tabStop = stopIndex_;
        if (lead == '\t') {
          // A tab by the tab rule, as Next and Take step it.
          int32_t tabColumn = column, tabX = x;
          AdvanceTab(tabColumn, tabStop, tabX);
          const int32_t overhang = editor_.ShowSpaces && tabColumn - column < 2 ? editor_.TabMarkOverhang
                                                                                : editor_.SpaceOverhang;
          columns = tabColumn - column;
          advance = tabX - x + (overhang <= 0 ? 0 : overhang / 2);
        } else if (lead < 0x80) {
          advance = ascii[lead];  // a space or a printable character
          if (advance < 0) break;
        } else {
          advance = OtherAdvance(c, columns);
          if (advance < 0) break;
        }
        if (o + length > FitsUpTo && !Fits(o + length, column + columns, x + advance)) break;
        o += length;
        column += columns;
        x += advance;
        stopIndex_ = tabStop;
        record();
      }
      const bool moved = o > pos_.Offset;
      pos_.Offset = o;
      pos_.Block = span.Block;
      pos_.BlockOffset = o - span.First;
      Column = column;
      X = x;
      if (!moved || o < stop) return;  // stopped by a character, or at the span's last byte
    }
  }

  // Characters a run of plain ASCII reads at once, and a block: a run of up
  // to kBlockRun bytes is tried first, one of kAsciiRun where a block ends
  // early.
  static constexpr int32_t kAsciiRun = 16;
  static constexpr int32_t kBlockRun = 64;

  // The classes of the N (16 or 64) bytes from P on, bit k for P[k]:
  // printable ASCII (20-7E), UTF-8 continuation bytes, two- and three-byte
  // lead bytes (C2-DF, E0-EF).
  struct TByteClasses {
    uint64_t Printable = 0, Continuation = 0, Lead2 = 0, Lead3 = 0, Tab = 0;
  };
  template <int32_t N>
  static TByteClasses ClassesOf(const uint8_t* P) {
    TByteClasses c;
#if defined(__SSE2__)
    for (int32_t q = 0; q < N; q += 16) {
      // As signed bytes 80-BF are -128..-65, C2-DF -62..-33 and E0-EF -32..-17.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + q));
      auto between = [&v](int8_t Low, int8_t High) {  // Low < byte < High
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(Low)), _mm_cmplt_epi8(v, _mm_set1_epi8(High))))));
      };
      c.Printable |= between(0x1F, 0x7F) << q;
      c.Continuation |=
          static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))))) << q;
      c.Lead2 |= between(-63, -32) << q;
      c.Lead3 |= between(-33, -16) << q;
      c.Tab |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))))
               << q;
    }
#else
    for (int32_t k = 0; k < N; ++k) {
      const uint8_t b = P[k];
      const uint64_t bit = uint64_t{1} << k;
      if (b >= 0x20 && b <= 0x7E) c.Printable |= bit;
      else if (b >= 0x80 && b <= 0xBF) c.Continuation |= bit;
      else if (b >= 0xC2 && b <= 0xDF) c.Lead2 |= bit;
      else if (b >= 0xE0 && b <= 0xEF) c.Lead3 |= bit;
      else if (b == '\t') c.Tab |= bit;
    }
#endif
    return c;
  }
  static constexpr uint64_t LowBits(int32_t N) { return N >= 64 ? ~uint64_t{0} : (uint64_t{1} << N) - 1; }

  // How many characters from b[O] on, up to N (16 or 64), are printable
  // ASCII (20-7E) followed by a byte below 80 (no mark can follow them);
  // b[O] to b[O + N] must be readable.
  template <int32_t N>
  static int32_t PlainAsciiRun(const uint8_t* b, int32_t O) {
    uint64_t other;  // bit k: b[O + k] is no printable ASCII
#if defined(__SSE2__)
    other = 0;
    for (int32_t q = 0; q < N; q += 16) {
      // Bytes from 80 on are negative as signed bytes.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + O + q));
      const __m128i printable =
          _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
      other |= uint64_t{~static_cast<uint32_t>(_mm_movemask_epi8(printable)) & 0xFFFFu} << q;
    }
#else
    other = ~ClassesOf<N>(b + O).Printable & LowBits(N);
#endif
    if (other == 0) return b[O + N] < 0x80 ? N : N - 1;
    // The character before the first other byte may be followed by a mark.
    return std::max(std::countr_zero(other) - 1, 0);
  }

  // In UTF-8: the run of up to N (16 or 64) bytes from b[O] on of printable
  // ASCII and well-formed two- and three-byte characters that are no marks
  // and whose widths are known, ending where a character that is no mark
  // starts (b[O] to b[O + N] lie below Stop, the last readable byte).
  // Answers its bytes (0: none) and sets Columns and Advance to its columns
  // and advance.
  template <int32_t N>
  [[gnu::always_inline]] int32_t MixedRun(const uint8_t* b, int32_t O, int32_t Stop, int32_t& Columns, int32_t& Advance) const {
    const TByteClasses classes = ClassesOf<N>(b + O);
    const uint64_t printable = classes.Printable, continuation = classes.Continuation;
    uint64_t lead2 = classes.Lead2, lead3 = classes.Lead3;
    // Up to the first other byte, and before a character that reaches beyond.
    const uint64_t other = ~(printable | continuation | lead2 | lead3) & LowBits(N);
    int32_t n = other != 0 ? std::countr_zero(other) : N;
    uint64_t within = LowBits(n);
    // The continuation bytes each lead byte asks for; those of a lead byte
    // at the block's last two bytes lie beyond it.
    const uint64_t asked = (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
    const bool past = ((lead2 | lead3) >> (N - 1) & 1) != 0 || (lead3 >> (N - 2) & 1) != 0;
    if ((asked & ~within & LowBits(N)) != 0 || (n == N && past)) {
      const uint64_t leads = (lead2 | lead3) & within;
      if (leads == 0) return 0;
      n = 63 - std::countl_zero(leads);
      within = LowBits(n);
    }
    if (n == 0) return 0;
    lead2 &= within;
    lead3 &= within;
    const uint64_t expected = (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
    if ((expected & ~within) != 0 || (continuation & within) != expected) return 0;
    if (b[O + n] >= 0x80 && !NoMarkAt(b, O + n, Stop)) return 0;
    int32_t sum = 0, unknown = 0;
    if (asciiUniform_ >= 0) {
      sum = asciiUniform_ * std::popcount(printable & within);
    } else {
      for (int32_t k = 0; k < N; ++k) {
        const int32_t a = ascii_[b[O + k]] & -static_cast<int32_t>(k < n);  // 0 for the bytes of other characters
        sum += a;
        unknown |= a;
      }
      if (unknown < 0) return 0;
    }
    int32_t columns = n - std::popcount(continuation & within);
    for (uint64_t leads = lead2 | lead3; leads != 0; leads &= leads - 1) {
      const int32_t k = std::countr_zero(leads);
      char16_t c;
      if (!ShortFormAt(b + O + k, (lead2 >> k) & 1, c)) return 0;
      int32_t cells;
      const int32_t advance = OtherAdvance(c, cells);
      if (advance < 0) return 0;
      sum += advance;
      columns += cells - 1;
    }
    Columns = columns;
    Advance = sum;
    return n;
  }

  // A tab at Column and X (before it) by the editor's tab rule: the column
  // and x of the next stop (and StopIndex on). Without a list of stops and
  // stops counted from the line's start, with two divisions by fixed divisors.
  void AdvanceTab(int32_t& Column, int32_t& StopIndex, int32_t& X) const {
    if (!evenTabs_ || Column < 0 || X < 0) {
      editor_.AdvanceTab(Column, StopIndex, X, indent_);
      return;
    }
    const int32_t c = editor_.Monospaced ? Column : static_cast<int32_t>(byCharWidth_(static_cast<uint32_t>(X)));
    const int32_t stop = (static_cast<int32_t>(byTabSize_(static_cast<uint32_t>(c))) + 1) * tabSize_;
    if (editor_.Monospaced) {
      const int32_t width = (stop - c) * editor_.SpaceWidth;
      X += editor_.ShowSpaces ? std::max(width, editor_.TabMarkWidth) : width;
    } else {
      X = editor_.ShowSpaces ? std::max(stop * editor_.CharWidth, X + editor_.TabMarkWidth) : stop * editor_.CharWidth;
    }
    Column += stop - c;
  }

  // The block of up to Limit (1 to 64) bytes from b[O] on (b[O] to b[O + 64]
  // lie below Stop, the last readable byte): printable ASCII, tabs and, in
  // UTF-8, well-formed two- and three-byte characters that are no marks and
  // whose widths are known, ending where a character that is no mark starts.
  // Steps Column, X and StopIndex over it, tabs by the tab rule; answers its
  // bytes (0: none, the three unchanged). Needs blockReady_.
  int32_t TabbedBlock(const uint8_t* b, int32_t O, int32_t Stop, int32_t Limit, int32_t& Column, int32_t& X,
                      int32_t& StopIndex) {
    TWalkBlock& k = block_;
    const bool lookUp = asciiUniform_ < 0;
#if defined(VTQ_WALK_AVX2)
    if (WalkHasAvx2() && WalkUsesAvx2) {
      FillWalkBlockAvx2(b + O, asciiBytes_.data(), lookUp, k);
    } else
#endif
    {
      const TByteClasses c = ClassesOf<kBlockRun>(b + O);
      k.Printable = c.Printable, k.Continuation = c.Continuation, k.Lead2 = c.Lead2, k.Lead3 = c.Lead3, k.Tab = c.Tab;
      k.Unknown = 0;
      if (lookUp) {
        for (int32_t i = 0; i < kBlockRun; ++i) {
          k.Advance[i] = asciiBytes_[b[O + i]];
          k.Unknown |= uint64_t{k.Advance[i] == TWalkBlock::kUnknown} << i;
        }
        k.SumEights();
      }
    }
    const uint64_t continuation = utf8_ ? k.Continuation : 0;
    uint64_t lead2 = utf8_ ? k.Lead2 : 0, lead3 = utf8_ ? k.Lead3 : 0;
    // A character not measured yet ends the run: Next measures it.
    const uint64_t other = ~(k.Printable | k.Tab | continuation | lead2 | lead3) | k.Unknown | ~LowBits(Limit);
    int32_t n = other != 0 ? std::countr_zero(other) : kBlockRun;
    if (n == 0) return 0;
    if (utf8_) {
      // A character whose bytes reach beyond the run is left for later:
      // the run ends before its lead byte.
      for (;;) {
        const uint64_t within = LowBits(n), l2 = lead2 & within, l3 = lead3 & within;
        const bool beyond = n < kBlockRun ? ((l2 | l3) >> (n - 1) & 1) != 0 || (n >= 2 && (l3 >> (n - 2) & 1) != 0)
                                          : ((l2 | l3) >> 63) != 0 || ((l3 >> 62) & 1) != 0;
        if (!beyond) {
          lead2 = l2, lead3 = l3;
          break;
        }
        n = 63 - std::countl_zero(l2 | l3);
        if (n == 0) return 0;
      }
      const uint64_t within = LowBits(n);
      const uint64_t expected = (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
      if ((continuation & within) != expected) return 0;  // malformed: left to the character steps
      if (b[O + n] >= 0x80 && !NoMarkAt(b, O + n, Stop)) return 0;
    } else if (b[O + n] >= 0x80) {
      --n;  // a byte from 80 on may be a mark of the character before it
    }
    if (n <= 0) return 0;
    const uint64_t within = LowBits(n);
    const uint64_t chars = (k.Printable | lead2 | lead3) & within;  // all but the tabs
    auto asciiBefore = [&](int32_t At) {
      return lookUp ? k.AdvanceBefore(At) : asciiUniform_ * std::popcount(k.Printable & LowBits(At));
    };
    // The characters of two and three bytes, in order, up to byte At.
    uint64_t leads = lead2 | lead3;
    int32_t leadAdvance = 0, leadCells = 0;
    auto leadsBefore = [&](int32_t At) {
      for (; leads != 0 && std::countr_zero(leads) < At; leads &= leads - 1) {
        const int32_t i = std::countr_zero(leads);
        char16_t c;
        if (!ShortFormAt(b + O + i, (lead2 >> i) & 1, c)) return false;
        int32_t cells;
        const int32_t advance = OtherAdvance(c, cells);
        if (advance < 0) return false;
        leadAdvance += advance;
        leadCells += cells - 1;
      }
      return true;
    };
    // Each tab from the column and x where it stands.
    int32_t tabColumns = 0, tabAdvance = 0, stopIndex = StopIndex;
    for (uint64_t tabs = k.Tab & within; tabs != 0; tabs &= tabs - 1) {
      const int32_t t = std::countr_zero(tabs);
      if (!leadsBefore(t)) return 0;
      const int32_t column = Column + std::popcount(chars & LowBits(t)) + leadCells + tabColumns;
      const int32_t x = X + asciiBefore(t) + leadAdvance + tabAdvance;
      int32_t tabColumn = column, tabX = x;
      AdvanceTab(tabColumn, stopIndex, tabX);
      const int32_t overhang =
          editor_.ShowSpaces && tabColumn - column < 2 ? editor_.TabMarkOverhang : editor_.SpaceOverhang;
      tabColumns += tabColumn - column;
      tabAdvance += tabX - x + (overhang <= 0 ? 0 : overhang / 2);
    }
    if (!leadsBefore(n)) return 0;
    Column += std::popcount(chars) + leadCells + tabColumns;
    X += asciiBefore(n) + leadAdvance + tabAdvance;
    StopIndex = stopIndex;
    return n;
  }

  // The sum of the advances of Count printable ASCII characters; -1 when
  // one of them is not measured yet.
  int32_t AsciiAdvances(const uint8_t* Bytes, int32_t Count) const {
    if (asciiUniform_ >= 0) return Count * asciiUniform_;
    int32_t sum = 0, unknown = 0;
    auto add = [&](int32_t K) {
      const int32_t a = ascii_[Bytes[K]];
      sum += a;
      unknown |= a;
    };
    if (Count == kAsciiRun) {
      for (int32_t k = 0; k < kAsciiRun; ++k) add(k);
    } else {
      for (int32_t k = 0; k < Count; ++k) add(k);
    }
    return unknown < 0 ? -1 : sum;
  }

  // Whether the character at b[O] (with bytes up to b[Stop]) is surely no
  // mark: ASCII, or a well-formed sequence of a character that is not.
  static bool NoMarkAt(const uint8_t* b, int32_t O, int32_t Stop) {
    const uint8_t lead = b[O];
    if (lead < 0x80) return true;
    if (lead >= 0xC2 && lead <= 0xDF && O + 1 <= Stop && (b[O + 1] & 0xC0) == 0x80)
      return !IsMarkChar(static_cast<char16_t>(((lead & 0x1F) << 6) | (b[O + 1] & 0x3F)));
    if (lead >= 0xE0 && lead <= 0xEF && O + 2 <= Stop && (b[O + 1] & 0xC0) == 0x80 && (b[O + 2] & 0xC0) == 0x80)
      return !IsMarkChar(static_cast<char16_t>(((lead & 0x0F) << 12) | ((b[O + 1] & 0x3F) << 6) | (b[O + 2] & 0x3F)));
    // Beyond the BMP the character is read as its high surrogate, which is no mark.
    if (lead >= 0xF0 && lead <= 0xF4 && O + 3 <= Stop && (b[O + 1] & 0xC0) == 0x80 && (b[O + 2] & 0xC0) == 0x80 &&
        (b[O + 3] & 0xC0) == 0x80 && (lead != 0xF0 || b[O + 1] >= 0x90) && (lead != 0xF4 || b[O + 1] < 0x90))
      return !IsMarkChar(static_cast<char16_t>(0xD800 + ((((uint32_t{lead & 0x07u} << 18) |
                                                             (uint32_t{b[O + 1] & 0x3Fu} << 12)) - 0x10000) >> 10)));
    return false;
  }

  // The advance of each ASCII character in the walk's style; -1 for a
  // control, a tab and a width or overhang not measured yet.
  void FillAsciiAdvances() {
    ascii_.fill(-1);
    std::fill(ascii_.begin() + 0x80, ascii_.end(), 0);  // the bytes of other characters (MixedRun)
    const int32_t spaceOverhang = editor_.DisplayedSpaceOverhang;
    ascii_[' '] = editor_.DisplayedSpaceWidth + (spaceOverhang <= 0 ? 0 : spaceOverhang / 2);
    for (char16_t c = 0x21; c < 0x7F; ++c) {
      if (!view_) {
        ascii_[c] = editor_.CharWidth;
        continue;
      }
      const int32_t w = widths_->Get(c);
      const int32_t overhang = overhangs_ ? overhangs_->Get(c) : 0;
      if (w != 0 && overhang != TFontMetricsOverhangArray::kUnmeasured) ascii_[c] = w + (overhang <= 0 ? 0 : overhang / 2);
    }
    // One advance for a space and every printable character (a fixed pitch):
    // the advance of a run is its count of them times that.
    asciiUniform_ = ascii_[' '];
    for (char16_t c = 0x21; c < 0x7F && asciiUniform_ >= 0; ++c)
      if (ascii_[c] != asciiUniform_) asciiUniform_ = -1;
    // The advances as bytes for the blocks (0 for every other byte, one not
    // measured yet kUnknown), where each is below kUnknown.
    asciiBytes_.fill(0);
    bool bytes = true;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
      bytes = bytes && ascii_[c] < TWalkBlock::kUnknown;
      asciiBytes_[c] = ascii_[c] < 0 ? TWalkBlock::kUnknown : static_cast<uint8_t>(ascii_[c]);
    }
    blockReady_ = asciiUniform_ >= 0 || bytes;
    others_.fill({});
    asciiReady_ = true;
  }

  // The advance (and the columns) of a character from 80 on that is taken
  // within a run, as Next gives it when no mark follows; -1 for a mark and a
  // width or overhang not measured yet. The last ones asked are kept.
  int32_t OtherAdvance(char16_t C, int32_t& Columns) const {
    TOtherAdvance& kept = others_[C % others_.size()];
    if (kept.C == C && kept.Advance >= 0) {
      Columns = kept.Columns;
      return kept.Advance;
    }
    if (IsMarkChar(C)) return -1;
    Columns = editor_.DoubleWidthCells && editor_.Monospaced && IsWideChar(C) ? 2 : 1;
    int32_t w = Columns * editor_.CharWidth, overhang = 0;
    if (view_) {
      // The high surrogate of a pair stands for it: the view measures it as
      // Next asks (a unit alone may measure nothing and stays unmeasured in
      // the tables), kept here for the rest of the walk.
      const bool pair = IsHighSurrogateUnit(C);
      w = widths_->Get(C);
      if (w == 0) {
        if (!pair) return -1;
        w = view_->MeasureChar(style_, C);
      }
      if (overhangs_) {
        overhang = overhangs_->Get(C);
        if (overhang == TFontMetricsOverhangArray::kUnmeasured) {
          if (!pair) return -1;
          overhang = view_->MeasureOverhang(style_, C);
        }
      }
    }
    const int32_t advance = w + (overhang <= 0 ? 0 : overhang / 2);
    kept = {C, Columns, advance};
    return advance;
  }

  // Starts the walk at the last remembered point that Pred accepts (or the
  // line's start); Pred holds for a prefix of the points.
  template <class TPred>
  void Seek(TPred Pred) {
    if (const TWalkAnchor* a = editor_.WalkAnchors.Find(key_, end_, Pred)) {
      begin_ = a->Offset;
      Column = a->Column;
      X = a->X;
      stopIndex_ = a->StopIndex;
    }
    Open();
  }
  void Seek() {
    Open();
  }

 private:
  void Open() {
    pos_ = editor_.Data->PosAt(begin_);
    nextRecord_ = editor_.WalkAnchors.NextRecord(key_);
    if (view_) {
      plain_ = ViewFontStyles(*view_);
      SetStyle(plain_);
      editor_.ColorRunsBegin();
      try {
        runEnd_ = editor_.ColorRunsFirst(begin_, editor_.ActiveView);
      } catch (...) {
        editor_.ColorRunsEnd();
        throw;
      }
      iterating_ = true;
      SetStyle(editor_.ColorRunStyle);
    }
  }

 public:
  ~TPlainLineWalk() {
    if (iterating_) editor_.ColorRunsEnd();
  }
  TPlainLineWalk(const TPlainLineWalk&) = delete;
  TPlainLineWalk& operator=(const TPlainLineWalk&) = delete;

  int32_t Column, X;  // before the next character
  int32_t Offset() const { return pos_.Offset; }
  int32_t StopIndex() const { return stopIndex_; }

  // Reads the next character without taking it; false at the end of the line.
  bool Next(TCellStep& Step) {
    if (pos_.Offset >= end_) return false;
    TKVEditorData& data = *editor_.Data;
    PosKVEdit p = pos_;
    Step.Start = p.Offset;
    const char16_t c = data.NextChar(p);
    if (IsHighSurrogateUnit(c) && p.Offset < end_) {
      PosKVEdit q = p;
      if (IsLowSurrogateUnit(data.NextChar(q))) p = q;
    }
    while (p.Offset < end_) {
      PosKVEdit q = p;
      if (!IsMarkChar(data.NextChar(q))) break;
      p = q;
    }
    Step.Stop = p.Offset;
    Step.C = c;
    Step.StopIndex = stopIndex_;
    int32_t overhang = 0;
    if (c == u'\t') {
      int32_t column = Column, x = X;
      editor_.AdvanceTab(column, Step.StopIndex, x, indent_);
      Step.Columns = column - Column;
      Step.Width = x - X;
      overhang = editor_.ShowSpaces && Step.Columns < 2 ? editor_.TabMarkOverhang : editor_.SpaceOverhang;
    } else if (c == u' ') {
      Step.Columns = 1;
      Step.Width = editor_.DisplayedSpaceWidth;
      overhang = editor_.DisplayedSpaceOverhang;
    } else if (IsMarkChar(c)) {
      Step.Columns = Step.Width = 0;
    } else {
      Step.Columns = editor_.DoubleWidthCells && editor_.Monospaced && IsWideChar(c) ? 2 : 1;
      if (editor_.TextLayout == tlLTRMono) {
        Step.Width = Step.Columns * editor_.CharWidth;
      } else {
        const char16_t f = editor_.FullWidth ? CharToFullWidth(c) : c;
        if (!widths_) {
          Step.Width = editor_.LayoutCharWidth(c);
        } else {
          const uint16_t w = widths_->Get(f);
          Step.Width = w != 0 || IsMarkChar(f) ? w : view_->MeasureChar(style_, f);
        }
        if (overhangs_) {
          const uint8_t o = overhangs_->Get(f);
          overhang = o != TFontMetricsOverhangArray::kUnmeasured ? o : view_->MeasureOverhang(style_, f);
        }
      }
    }
    // The last glyph of the line or of a style run keeps all its overhang.
    const bool runEnds = Step.Stop >= end_ || (iterating_ && Step.Stop >= runEnd_);
    Step.Advance = Step.Width + (overhang <= 0 ? 0 : runEnds ? overhang : overhang / 2);
    next_ = p;
    return true;
  }

  // Takes the character Next read.
  void Take(const TCellStep& Step) {
    // A character Next measured for the first time: the ASCII advances are read again.
    if (asciiReady_ && Step.C > 0x20 && Step.C < 0x7F && ascii_[Step.C] < 0) asciiReady_ = false;
    Column += Step.Columns;
    X += Step.Advance;
    stopIndex_ = Step.StopIndex;
    pos_ = next_;
    while (iterating_ && pos_.Offset >= runEnd_ && pos_.Offset < end_) {
      const int32_t next = editor_.ColorRunsNext();
      if (next <= runEnd_) break;  // an iteration that does not move on
      runEnd_ = next;
      SetStyle(editor_.ColorRunStyle);
    }
    if (pos_.Offset >= nextRecord_ && pos_.Offset < end_) {
      editor_.WalkAnchors.Record(key_, {pos_.Offset, Column, X, stopIndex_});
      nextRecord_ = pos_.Offset + TWalkAnchors::kSpacing;
    }
  }

 private:
  void SetStyle(TFontStyles Style) {
    asciiReady_ = false;
    style_ = Style & (fsBold | fsItalic);
    widths_ = view_->GetCharWidths((style_ & fsBold) != 0, (style_ & fsItalic) != 0);
    overhangs_ = view_->GetCharOverhangs((style_ & fsBold) != 0, (style_ & fsItalic) != 0);
  }

  TKVEditorText& editor_;
  TWalkAnchorKey key_;
  int32_t begin_ = 0;
  int32_t nextRecord_ = 0;
  PosKVEdit pos_, next_;
  int32_t end_;
  int32_t indent_;
  int32_t stopIndex_ = 0;
  TKVEditorBaseView* view_ = nullptr;
  TKVEditorDataBuffered* bytes_ = nullptr;  // a store SkipPlain reads bytes of
  bool utf8_ = false;                        // and decodes as UTF-8 (else only its ASCII)
  std::array<int32_t, 256> ascii_{};         // FillAsciiAdvances, for the current style
  alignas(16) std::array<uint8_t, 256> asciiBytes_{};  // the same as bytes (0 for controls and from 7F on)
  bool blockReady_ = false;                  // TabbedBlock may run: advances uniform or all bytes
  // AdvanceTab without the editor: no list of stops, none counted from an
  // indent, a positive character width.
  bool evenTabs_ = false;
  int32_t tabSize_ = 1;
  TFixedDivisor byCharWidth_, byTabSize_;
  TWalkBlock block_;                         // TabbedBlock's
  int32_t asciiUniform_ = -1;                // the one advance of every entry of ascii_ from 20 to 7E (-1: none)
  struct TOtherAdvance {
    char16_t C = 0;
    int32_t Columns = 0, Advance = -1;
  };
  mutable std::array<TOtherAdvance, 64> others_{};  // OtherAdvance's, for the current style
  bool asciiReady_ = false;
  TFontMetricsArray* widths_ = nullptr;
  TFontMetricsOverhangArray* overhangs_ = nullptr;
  TFontStyles plain_ = 0;
  int style_ = 0;  // bold and italic bits: the index of the width tables
  bool iterating_ = false;
  int32_t runEnd_ = 0;
};

// The undo record of one caret move of the active view's caret.
std::unique_ptr<TKVEditorUndoCaretMove> BeginCaretMove(TKVEditorText& E, const TTextCaretPos& Caret) {
  if (&Caret != E.Carets[E.ActiveView].get() || E.PendingEdit || !E.CanRecordUndo()) return nullptr;
  return std::make_unique<TKVEditorUndoCaretMove>(&E, E.GetCaret(), E.CaretAlternateOrNil());
}

void EndCaretMove(TKVEditorText& E, std::unique_ptr<TKVEditorUndoCaretMove> Item) {
  if (!Item) return;
  Item->SetCaretsAfter(E.GetCaret(), E.CaretAlternateOrNil());
  E.Undo->AddUndoItem(std::move(Item));
}

// The new offset of a position at O after [Offset, Offset + Old) became New
// bytes; AtEnd tells that it moved to stand exactly behind the change.
int32_t MovedOffset(int32_t O, int32_t Offset, int32_t Old, int32_t New, bool Pushed, bool& AtEnd) {
  AtEnd = false;
  if (Old == 0) {
    if (O > Offset || (O == Offset && Pushed)) {
      AtEnd = O == Offset;
      return O + New;
    }
    return O;
  }
  if (O >= Offset + Old) {
    AtEnd = O == Offset + Old;
    return O + New - Old;
  }
  if (O < Offset) return O;
  if (O > Offset + New || (Pushed && New > 0)) return Offset + New;
  return O;
}

// Where x falls on a displayed line: the character's offset and column
// (Stopped), or the line's end and where its text ends.
struct TLineHit {
  int32_t Offset = 0, Column = 0, EndX = 0;
  bool Stopped = false, Trailing = false;
};

TLineHit HitShapedLine(TKVEditorText& E, TAlternateView AV, int32_t Line, int32_t End, int32_t X, bool Between) {
  const int32_t space = std::max(E.DisplayedSpaceWidth, 1);
  TShapedLineLayout layout(E, AV, Line);
  TLineHit hit;
  hit.EndX = layout.EndX;
  hit.Column = layout.EndColumn;
  hit.Offset = End;
  // The first run whose far edge lies beyond X.
  for (size_t i = layout.RunIndexAtX(X); i < layout.Runs.size(); ++i) {
    const TShapedRunPlace& run = layout.Runs[i];
    if (X >= run.Near + run.Width) continue;
    const int32_t local = layout.LocalX(run, X);
    int32_t k;
    if (run.IsSpace()) {
      k = SpaceCells(run.IsRTL() ? run.Width - local : local, space, Between);
    } else if (run.IsTab()) {
      k = Between && X - run.Near > run.Width / 2 ? run.Chars : 0;
    } else {
      int32_t cp = 0, clusterTail = 0, chars = 0;
      layout.Line->XToCP(run.Visual, local, cp, clusterTail, chars);
      k = Between ? cp + clusterTail : cp;
    }
    k = std::clamp(k, 0, run.Chars);
    const TShapedRunUnits& units = layout.Units(run);
    // Never between a letter and its marks or inside a surrogate pair.
    while (k > 0 && k < run.Chars &&
           (IsMarkChar(units.Text[static_cast<size_t>(k)]) || IsLowSurrogateUnit(units.Text[static_cast<size_t>(k)])))
      --k;
    hit.Trailing = k == run.Chars && layout.TrailingAtEnd(run);
    hit.Offset = units.Offsets[static_cast<size_t>(k)];
    hit.Column = run.ColumnStart + layout.ColumnsInRun(run, k);
    hit.Stopped = true;
    break;
  }
  return hit;  // beyond the text: the line end, shown after the text
}

TLineHit HitPlainLine(TKVEditorText& E, int32_t S, int32_t End, int32_t Indent, int32_t IndentPixels, int32_t X,
                      bool Between) {
  TLineHit hit;
  hit.Offset = End;
  TPlainLineWalk w(E, S, End, Indent, IndentPixels);
  w.Seek([X](const TWalkAnchor& P) { return P.X < X; });
  TCellStep st;
  const int32_t cell = std::max(E.CharWidth, 1);
  while (true) {
    // A character whose right edge stays a cell left of X is passed either way.
    w.SkipPlain([X, cell](int32_t, int32_t, int32_t After) { return After + 2 * cell <= X; });
    if (!w.Next(st)) break;
    const int32_t left = w.X, right = w.X + st.Advance;
    if (Between ? X - left <= right - X : right > X) {
      hit.Offset = st.Start;
      hit.Stopped = true;
      break;
    }
    w.Take(st);
  }
  hit.Column = w.Column;
  hit.EndX = w.X;
  return hit;
}

}  // namespace

// --- Lines and edges ---

TRect TKVEditorText::TextEdges(TAlternateView AV) const {
  return Views[AV] ? Views[AV]->GetClientRect() : (View ? View->GetClientRect() : TRect{});
}

bool TKVEditorText::CaretBetweenChars(TAlternateView AV) const {
  auto* v = BaseView(Views[AV] ? Views[AV] : View);
  return v && v->CaretBetweenChars;
}

void TKVEditorText::LineBounds(int32_t Line, TAlternateView AV, int32_t& Start, int32_t& End) {
  Start = End = 0;
  if (!Data || ViewLineCount[AV] < 2) return;
  Line = std::clamp(Line, 0, ViewLineCount[AV] - 2);
  const auto& lines = ViewLines(AV);
  Start = lines[Line].offset;
  const TKVEditorLineBreak next = lines[Line + 1];
  End = next.offset - (next.style != lbImplicit ? Data->LineBreakLengths[next.style] : 0);
  End = std::max(End, Start);
}

// --- Column arithmetic ---

int32_t TKVEditorText::ColumnAtOffset(int32_t Line, int32_t Offset, int32_t S, int32_t E, int32_t StartColumn,
                                      bool Trailing, TAlternateView AV, int32_t* OutX) {
  if (ShapedLayout(AV) && Line >= 0 && Line <= ViewLineCount[AV] - 2) {
    TShapedLineLayout layout(*this, AV, Line);
    if (layout.Line || layout.S >= layout.E) return layout.ColumnOf(Offset, Trailing);
  }
  int32_t startX = StartColumn * DisplayedSpaceWidth;
  if (ViewLineCount[AV] >= 2) {
    const int32_t line = FindLine(S, AV);
    if (ViewLines(AV)[line].offset == S) GetWrapIndentEx(line, AV, startX);
  }
  if (!Data) return StartColumn;
  TPlainLineWalk w(*this, S, E, StartColumn, startX);
  w.Seek([Offset](const TWalkAnchor& P) { return P.Offset <= Offset; });
  TCellStep st;
  while (true) {
    w.SkipPlain([Offset](int32_t After, int32_t, int32_t) { return After <= Offset; }, Offset);
    if (!w.Next(st) || st.Stop > Offset) break;
    w.Take(st);
  }
  if (OutX) *OutX = w.X;
  return w.Column;
}

TKVEditorText::TPlainWalkPoint TKVEditorText::PlainWalkPointBeforeX(int32_t S, int32_t E, int32_t IndentColumns,
                                                                    int32_t IndentPixels, int32_t X) {
  TPlainWalkPoint point{S, IndentColumns, IndentPixels, 0};
  if (!Data) return point;
  TPlainLineWalk w(*this, S, E, IndentColumns, IndentPixels);
  w.Seek([X](const TWalkAnchor& P) { return P.X <= X; });
  TCellStep st;
  while (true) {
    w.SkipPlain([X](int32_t, int32_t, int32_t After) { return After <= X; });
    if (!w.Next(st) || w.X + st.Advance > X) break;
    w.Take(st);
  }
  return {w.Offset(), w.Column, w.X, w.StopIndex()};
}

int32_t TKVEditorText::ColumnOfOffset(int32_t Offset, int32_t Line, bool Trailing, TAlternateView AV) {
  if (!Data || ViewLineCount[AV] < 2) return 0;
  int32_t s, e;
  LineBounds(Line, AV, s, e);
  const int32_t indent = GetWrapIndent(Line, AV);
  if (Offset <= s && !ShapedLayout(AV)) return indent;
  return ColumnAtOffset(Line, Offset, s, e, indent, Trailing, AV);
}

int32_t TKVEditorText::ColumnOfPosition(const TTextCaretPos& Position, TAlternateView AV) {
  if (!Data || ViewLineCount[AV] < 2) return 0;
  const int32_t line = Position.Line >= 0 && Position.Line <= ViewLineCount[AV] - 2 ? Position.Line
                                                                                      : FindLine(Position.Offset, AV);
  return ColumnOfOffset(Position.Offset, line, Position.Trailing, AV);
}

int32_t TKVEditorText::OffsetAtColumn(int32_t S, int32_t E, int32_t StartColumn, int32_t Column, TAlternateView AV,
                                      int32_t& OutColumn, int32_t& OutX, bool TabRounding) {
  int32_t startX = StartColumn * DisplayedSpaceWidth;
  if (ViewLineCount[AV] >= 2) {
    const int32_t line = FindLine(S, AV);
    if (ViewLines(AV)[line].offset == S) GetWrapIndentEx(line, AV, startX);
  }
  OutColumn = StartColumn;
  OutX = startX;
  if (!Data) return S;
  TPlainLineWalk w(*this, S, E, StartColumn, startX);
  w.Seek([Column](const TWalkAnchor& P) { return P.Column < Column; });
  TCellStep st;
  int32_t offset = w.Offset();
  while (w.Column < Column && w.Next(st)) {
    if (st.C == u'\t' && TabRounding && Column < w.Column + st.Columns) break;
    w.Take(st);
    offset = st.Stop;
  }
  OutColumn = w.Column;
  OutX = w.X;
  return offset;
}

void TKVEditorText::ColumnsToOffsets(int32_t Line, int32_t Left, int32_t Right, TAlternateView AV, int32_t& From,
                                     int32_t& To, int32_t& LeadingBlanks, int32_t& TrailingBlanks) {
  From = To = LeadingBlanks = TrailingBlanks = 0;
  if (!Data || Line < 0 || Line > ViewLineCount[AV] - 2) return;
  int32_t s, e;
  LineBounds(Line, AV, s, e);
  const int32_t indent = GetWrapIndent(Line, AV);
  int32_t column, x;
  From = OffsetAtColumn(s, e, indent, Left, AV, column, x, false);
  if (From >= e) LeadingBlanks = std::max(Left - column, 0);
  To = OffsetAtColumn(s, e, indent, std::max(Right, Left), AV, column, x, false);
  if (To >= e) TrailingBlanks = std::max(Right - std::max(column, Left), 0);
}

void TKVEditorText::ColumnsToOffsets(int32_t Line, int32_t Left, int32_t Right, int32_t& From, int32_t& To,
                                     TAlternateView AV) {
  int32_t leading, trailing;
  ColumnsToOffsets(Line, Left, Right, AV, From, To, leading, trailing);
}

int32_t TKVEditorText::AlignOffset(int32_t Offset, bool Forward) {
  if (!Data || Data->Size == 0) return 0;
  PosKVEdit p = Data->PosAt(std::clamp(Offset, 0, Data->Size));
  Data->AlignPos(p, Forward);
  if (p.Offset > 0 && p.Offset < Data->Size) {
    PosKVEdit before = p, at = p;
    if (Data->PrevChar(before) == u'\r' && Data->NextChar(at) == u'\n') p = Forward ? at : before;
  }
  return p.Offset;
}

// --- Hit-testing ---

std::unique_ptr<TCaretPos> TKVEditorText::PositionFromPoint(int32_t X, int32_t Y, TAlternateView AV, bool Exact,
                                                            bool Virtual) {
  LastHitLine = -1;
  if (TextSize() == 0 || ViewLineCount[AV] < 2) {
    if (Exact) return nullptr;
    return CreateCaretPos(0, AV);
  }
  const TRect edges = TextEdges(AV);
  const int32_t top = edges.Top + TopMargin;
  if (Y < top) {
    if (Exact) return nullptr;
    Y = top;
  }
  const int32_t pitch = std::max(LineHeight + ExtraLineSpacing, 1);
  const int32_t last = ViewLineCount[AV] - 2;
  // Rows count shown lines: the folding editor skips the lines it hides.
  const int32_t rows = (Y - top) / pitch;
  int32_t line = std::min(FindLineRelative(TopLine[AV], rows, AV, -1), last);
  if (CountLines(TopLine[AV], line, AV) < rows && Exact) return nullptr;
  LastHitLine = line;
  const int32_t x = TextLayout == tlUniscribeRTL ? edges.Right - RightMargin - X + HorScroll[AV]
                                                 : X + HorScroll[AV] - edges.Left - LeftMargin;
  std::unique_ptr<TTextCaretPos> created;
  if (!FindPositionInLine(nullptr, created, AV, x, line, Exact, Virtual)) return nullptr;
  return created;
}

bool TKVEditorText::FindPositionInLine(TTextCaretPos* Position, std::unique_ptr<TTextCaretPos>& Created,
                                       TAlternateView AV, int32_t X, int32_t Line, bool Exact, bool Virtual) {
  if (!Data || ViewLineCount[AV] < 2) return false;
  Line = std::clamp(Line, 0, ViewLineCount[AV] - 2);
  int32_t s, e, indentPixels;
  LineBounds(Line, AV, s, e);
  const int32_t indent = GetWrapIndentEx(Line, AV, indentPixels);
  const bool between = CaretBetweenChars(AV);
  const bool fresh = Position == nullptr;
  const int32_t space = std::max(DisplayedSpaceWidth, 1);
  auto target = [&]() -> TTextCaretPos& {
    if (!Position) {
      Created = std::make_unique<TTextCaretPos>();
      Position = Created.get();
    }
    return *Position;
  };
  if (X < indentPixels && ShapedLayout(AV) && s < e) {
    // The line's visual start: the first run the walk meets.
    if (Exact) return false;
    X = indentPixels;
  }
  if (X < indentPixels) {
    if (Exact) return false;
    TTextCaretPos& p = target();
    p.Offset = s;
    p.Line = Line;
    p.Column = indent;
    p.VirtualSpaces = 0;
    p.Trailing = between;
    if (fresh) {
      p.DesiredColumn = SpaceCells(X, space, true);
      p.DesiredX = X;
    }
    return true;
  }
  if (s >= e) {
    if (Exact) return false;
    TTextCaretPos& p = target();
    p.Offset = s;
    p.Line = Line;
    p.Trailing = false;
    const int32_t cells = SpaceCells(X - indentPixels, space, between);
    p.VirtualSpaces = Virtual ? cells : 0;
    p.Column = indent + p.VirtualSpaces;
    if (fresh) {
      p.DesiredColumn = indent + cells;
      p.DesiredX = X;
    }
    return true;
  }
  const TLineHit hit = ShapedLayout(AV) ? HitShapedLine(*this, AV, Line, e, X, between)
                                       : HitPlainLine(*this, s, e, indent, indentPixels, X, between);
  const int32_t offset = hit.Offset, column = hit.Column, endX = hit.EndX;
  const bool stopped = hit.Stopped, trailing = hit.Trailing;
  if (!stopped && X >= endX + CharWidth && Exact && !Virtual) return false;
  TTextCaretPos& p = target();
  p.Offset = offset;
  p.Line = Line;
  p.Column = column;
  p.Trailing = trailing;
  p.VirtualSpaces = 0;
  const int32_t beyond = stopped ? 0 : SpaceCells(X - endX, space, between);
  if (fresh) {
    p.DesiredX = X;
    p.DesiredColumn = p.Column + beyond;
  }
  if (Virtual && !Exact) {
    p.VirtualSpaces = beyond;
    p.Column += beyond;
  }
  return true;
}

// --- Caret rectangles ---

TRect TKVEditorText::CaretRectFromPosition(const TCaretPos* Pos, TAlternateView AV, uint8_t& Direction) {
  // A position's aim is refreshed here: it is part of the position, not of what it means.
  auto* p = const_cast<TTextCaretPos*>(dynamic_cast<const TTextCaretPos*>(Pos));
  const TRect edges = TextEdges(AV);
  const bool rtl = TextLayout == tlUniscribeRTL;
  Direction = rtl ? 1 : 0;
  const int32_t textLeft = edges.Left + LeftMargin, textRight = edges.Right - RightMargin;
  TRect r;
  int32_t x = 0, width = CharWidth;
  if (!p || TextSize() == 0 || ViewLineCount[AV] < 2) {
    r.Top = edges.Top + TopMargin;
    if (p && p->DesiredX < 0) p->DesiredX = 0;
  } else {
    int32_t line = LastHitLine >= 0 ? LastHitLine : FindLine(p->Offset, AV);
    line = std::clamp(line, 0, ViewLineCount[AV] - 2);
    // A caret far above or below the view: its rectangle lies beyond it,
    // kept within 32 bits (in 64 bits, lines times pitch passes 2^31).
    const int64_t top =
        int64_t{CountLines(TopLine[AV], line, AV)} * (LineHeight + ExtraLineSpacing) + edges.Top + TopMargin;
    r.Top = static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2));
    if (ShapedLayout(AV)) {
      ShapedCaretRect(*p, line, AV, r, Direction);
      return r;
    }
    int32_t s, e, indentPixels;
    LineBounds(line, AV, s, e);
    const int32_t indent = GetWrapIndentEx(line, AV, indentPixels);
    TPlainLineWalk w(*this, s, e, indent, indentPixels);
    const int32_t target = p->Offset;
    w.Seek([target](const TWalkAnchor& P) { return P.Offset <= target; });
    TCellStep st;
    bool onChar = false;
    while (w.Next(st)) {
      if (st.Stop > p->Offset) {
        onChar = true;
        break;
      }
      w.Take(st);
    }
    x = w.X - HorScroll[AV];
    if (onChar) {
      if (st.C == u'\t') width = ShowSpaces ? TabMarkWidth : SpaceWidth;
      else if (st.C == u' ') width = DisplayedSpaceWidth;
      else if (TextLayout == tlLTRMono) width = st.Columns * CharWidth;
      else width = (st.Width > 0 ? st.Width : CharWidth) + st.Advance - st.Width;
      if (width <= 0) width = CharWidth;
    }
    if (p->DesiredX < 0) p->DesiredX = w.X;
  }
  if (p && p->VirtualSpaces > 0) {
    x += p->VirtualSpaces * DisplayedSpaceWidth;
    width = SpaceWidth;
  }
  if (rtl) {
    r.Right = textRight - x;
    r.Left = r.Right - width;
  } else {
    r.Left = textLeft + x;
    r.Right = r.Left + width;
  }
  r.Bottom = r.Top + LineHeight;
  return r;
}

bool TKVEditorText::ShapedLayout(TAlternateView AV) const {
  return (TextLayout == tlUniscribeLTR || TextLayout == tlUniscribeRTL) && UniscribeCaches[AV];
}

void TKVEditorText::ShapedCaretRect(TTextCaretPos& P, int32_t Line, TAlternateView AV, TRect& R, uint8_t& Direction) {
  TShapedLineLayout layout(*this, AV, Line);
  const uint8_t mainDirection = layout.RightToLeft ? 1 : 0;
  Direction = mainDirection;
  const int32_t top = R.Top;
  int32_t k = 0;
  const TShapedRunPlace* run = layout.Line ? layout.RunOfPosition(P.Offset, P.Trailing, k) : nullptr;
  if (LineStartCaretRect(*this, layout, P, AV, R, Direction)) {
    // the line's first visual run decided
  } else if (!run) {
    const int32_t d = layout.S >= layout.E ? layout.IndentPixels : layout.EndX;
    R = layout.ToView(d, d + CharWidth, AV);
  } else if (k >= run->Chars) {  // at the run's logical end, with Trailing
    if (layout.WithLayout(*run) || (layout.RightToLeft && run->Kind == urkTabLTR)) {
      R = layout.ToView(run->Near + run->Width, run->Near + run->Width + CharWidth, AV);
    } else {
      R = layout.ToView(run->Near - CharWidth, run->Near, AV);
      Direction = run->IsRTL() ? 1 : 0;
    }
  } else if (run->IsSpace()) {
    const int32_t w = DisplayedSpaceWidth;
    R = run->IsRTL() ? layout.PhysicalToView(*run, run->Width - (k + 1) * w, run->Width - k * w, AV)
                     : layout.PhysicalToView(*run, k * w, (k + 1) * w, AV);
    Direction = run->IsRTL() ? 1 : 0;
  } else if (run->IsTab()) {
    R = layout.ToView(run->Near, run->Near + (ShowSpaces ? TabMarkWidth : SpaceWidth), AV);
  } else {
    int32_t left = 0, right = 0;
    Direction = layout.Line->CharBounds(run->Visual, k, left, right) ? 1 : 0;
    // The marks of the character share its cell.
    for (int32_t j = k + 1; j < run->Chars; ++j) {
      const char16_t c = layout.Units(*run).Text[static_cast<size_t>(j)];
      if (!IsMarkChar(c) && !IsLowSurrogateUnit(c)) break;
      int32_t l = 0, r = 0;
      layout.Line->CharBounds(run->Visual, j, l, r);
      if (r > l) {
        left = std::min(left, l);
        right = std::max(right, r);
      }
    }
    if (right <= left) right = left + CharWidth;
    R = layout.PhysicalToView(*run, left, right, AV);
  }
  const TRect edges = TextEdges(AV);
  if (P.DesiredX < 0) {  // the caret's leading edge: the right one for a right-to-left caret
    const int32_t lead = Direction ? R.Right : R.Left;
    P.DesiredX = mainDirection ? edges.Right - RightMargin + HorScroll[AV] - lead
                               : lead - (edges.Left + LeftMargin - HorScroll[AV]);
  }
  if (P.VirtualSpaces > 0) {
    if (mainDirection) {
      R.Right -= P.VirtualSpaces * DisplayedSpaceWidth;
      R.Left = R.Right - SpaceWidth;
    } else {
      R.Left += P.VirtualSpaces * DisplayedSpaceWidth;
      R.Right = R.Left + SpaceWidth;
    }
    Direction = mainDirection;
  }
  R.Top = top;
  R.Bottom = top + LineHeight;
}

void TKVEditorText::UpdateCaret(TAlternateView AV, bool Apply) {
  if (!Carets[AV] || UpdateCount > 0 || CharWidth == 0 || TextAreaWidth[avMain] <= 0) return;
  LastHitLine = Carets[AV]->Line;
  uint8_t direction = 0;
  CaretRect[AV] = CaretRectFromPosition(Carets[AV].get(), AV, direction);
  CaretDirection[AV] = direction;
  const TRect edges = TextEdges(AV);
  const int32_t reach = TextLayout == tlUniscribeRTL
                            ? edges.Right + HorScroll[AV] + 8 * CharWidth - RightMargin - CaretRect[AV].Left
                            : CaretRect[AV].Right + HorScroll[AV] + 8 * CharWidth - edges.Left - LeftMargin;
  HorExtent[AV] = std::max(HorExtent[AV], reach);
  if (Apply)
    if (auto* v = BaseView(Views[AV])) v->SetCaretRect(CaretRect[AV], CaretDirection[AV]);
}

TRect TKVEditorText::GetSelectionRect(TAlternateView AV) {
  TTextSelectionRange* s = Selections[AV].get();
  if (!s) return {};
  const bool forward = s->From->Offset < s->To->Offset ||
                       (s->From->Offset == s->To->Offset && s->From->VirtualSpaces <= s->To->VirtualSpaces);
  TTextCaretPos* first = forward ? s->From.get() : s->To.get();
  TTextCaretPos* second = forward ? s->To.get() : s->From.get();
  uint8_t direction;
  LastHitLine = first->Line;
  const TRect a = CaretRectFromPosition(first, AV, direction);
  LastHitLine = second->Line;
  const TRect b = CaretRectFromPosition(second, AV, direction);
  LastHitLine = -1;
  TRect r{a.Left, a.Top, b.Right, b.Bottom};
  if (!s->Rectangular && first->Line != second->Line) {
    const TRect edges = TextEdges(AV);
    r.Left = edges.Left;
    r.Right = edges.Right;
  }
  return r;
}

bool TKVEditorText::IsCaretVisible(TAlternateView AV) {
  if (TextSize() == 0 || !Carets[AV] || ViewLineCount[AV] < 2) return false;
  const int32_t line = Carets[AV]->Line;
  if (line < TopLine[AV] || line > LastVisibleLine(AV)) return false;
  uint8_t direction;
  LastHitLine = line;
  const TRect r = CaretRectFromPosition(Carets[AV].get(), AV, direction);
  const TRect edges = TextEdges(AV);
  return r.Left >= edges.Left + LeftMargin && r.Right <= edges.Right - RightMargin;
}

bool TKVEditorText::IsInMargin(int32_t X, int32_t Y, TAlternateView AV, bool Anywhere) {
  const TRect edges = TextEdges(AV);
  if (Y < edges.Top + TopMargin) return false;
  const int32_t reach = std::max(MarginGap, DigitWidth);
  if (TextLayout == tlUniscribeRTL) {
    const int32_t edge = edges.Right - RightMargin;
    return X >= edge && (Anywhere || X < edge + reach);
  }
  const int32_t edge = edges.Left + LeftMargin;
  return X < edge && (Anywhere || X >= edge - reach);
}

bool TKVEditorText::MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t) {
  if (Button != 0 || !(Shift & kMouseDoubleClick) || !Data) return false;
  const TRect edges = BaseView(View) ? TextEdges(static_cast<TAlternateView>(BaseView(View)->AV)) : TextEdges(avMain);
  const bool inMargin = (LeftMargin > 0 && X < edges.Left + LeftMargin) || (RightMargin > 0 && X >= edges.Right - RightMargin);
  if (!inMargin) return false;
  int32_t from, to;
  if (NumberLines == numParas) {
    FindParagraphBounds(GetCaretOffset(), from, to);
  } else {
    const TAlternateView av = ActiveView;
    const int32_t line = std::clamp(Carets[av]->Line >= 0 ? Carets[av]->Line : FindLine(GetCaretOffset(), av), 0,
                                    std::max(ViewLineCount[av] - 2, 0));
    from = ViewLines(av)[line].offset;
    to = ViewLines(av)[line + 1].offset;
  }
  SelectOffsetsInView(from, to, false, ActiveView);
  return true;
}

void TKVEditorText::CaretToPoint(int32_t X, int32_t Y) {
  auto p = PositionFromPoint(X, Y, ActiveView, false, Options.Contains(editBeyondEOL));
  if (p) SetCaret(p.get());
}

// --- Caret placement ---

namespace {

// The line a caret at Offset shows on: a wrap point stays at the end of the
// upper line when that is the sticky line.
int32_t CaretLine(TKVEditorText& E, int32_t Offset, TAlternateView AV) {
  if (Offset <= 0) return 0;
  // The lookup first: it merges what the background layout handed over,
  // which changes the count of lines.
  int32_t line = E.FindLine(Offset, AV);
  line = std::min(line, E.ViewLineCount[AV] - 2);
  const auto& lines = E.ViewLines(AV);
  if (line > 0 && lines[line].style == lbImplicit && lines[line].offset == Offset && E.StickyLine == line - 1)
    --line;
  return line;
}

}  // namespace

int32_t TKVEditorText::LineOfPosition(const TTextCaretPos& P, TAlternateView AV) {
  if (P.Line >= 0) return P.Line;
  TTextCaretPos copy = P;
  PlaceCaret(copy, AV);
  return copy.Line;
}

void TKVEditorText::PlaceCaret(TTextCaretPos& Pos, TAlternateView AV) {
  Pos.Offset = std::clamp(Pos.Offset, 0, TextSize());
  if (Data) Pos.Offset = WholeCharStart(*Data, Pos.Offset);  // never between the halves of a pair
  if (!Data || (ViewLineCount[AV] < 2 && !ParagraphThread)) {
    Pos.Line = 0;
    Pos.Column = Pos.VirtualSpaces;
    return;
  }
  Pos.Line = CaretLine(*this, Pos.Offset, AV);
  Pos.Column = ColumnOfPosition(Pos, AV) + Pos.VirtualSpaces;
}

void TKVEditorText::PlaceCaret(TTextCaretPos& Caret, int32_t Offset, TAlternateView AV, bool KeepVirtual,
                               bool KeepDesired) {
  if (!Data) return;
  Offset = WholeCharStart(*Data, std::clamp(Offset, 0, TextSize()));
  if (!View || !View->HasWindow()) {
    Caret.Offset = Offset;
    if (!KeepVirtual) Caret.VirtualSpaces = 0;
    Caret.Line = -1;
    return;
  }
  // Provisional lines around the new place are laid out first.
  if (RelayoutRunning() && (AV == avMain || ViewLineSource[AV] == vlsMainView)) LayOutAround(Offset);
  auto undo = BeginCaretMove(*this, Caret);
  const int32_t oldLine = Caret.Line;
  Caret.Offset = Offset;
  if (Offset == 0 && ShapedLayout(AV)) Caret.Trailing = CaretBiDi && CaretBetweenChars(AV);
  // While the paragraph thread lays lines out, finding the line waits for it.
  if (ViewLineCount[AV] < 2 && !ParagraphThread) {
    Caret.Line = 0;
    Caret.Column = 0;
  } else {
    Caret.Line = CaretLine(*this, Offset, AV);
    Caret.Column = ColumnOfPosition(Caret, AV);
  }
  if (KeepVirtual) Caret.Column += Caret.VirtualSpaces;
  else Caret.VirtualSpaces = 0;
  if (!KeepDesired) {
    Caret.DesiredColumn = Caret.Column;
    Caret.DesiredX = std::min(-std::abs(Caret.DesiredX), -1);
  }
  EndCaretMove(*this, std::move(undo));
  const bool active = &Caret == Carets[ActiveView].get();
  if (active && oldLine >= 0 && oldLine != Caret.Line) {
    auto* v = BaseView(View);
    if (v && v->IsActiveLineHighlighted()) {
      if (TextSize() == 0) {
        RepaintView(AV);
      } else {
        const int32_t last = LastVisibleLine(AV);
        if (oldLine >= TopLine[AV] && oldLine < ViewLineCount[AV] - 1 && oldLine <= last)
          PaintLines(oldLine, oldLine, AV);
        if (Caret.Line >= TopLine[AV] && Caret.Line <= last) PaintLines(Caret.Line, Caret.Line, AV);
      }
    }
  }
  if (active) CaretMoved();
}

void TKVEditorText::MoveCaretToColumn(TTextCaretPos& Caret, int32_t Column, bool BeyondEOL, bool Horizontal,
                                      bool TabRounding, TAlternateView AV, bool PreferLeft, bool PreferRight) {
  if (!Data) return;
  auto undo = BeginCaretMove(*this, Caret);
  if (Horizontal) Caret.DesiredColumn = Column;
  if (ViewLineCount[AV] >= 2) {
    if (Caret.Line < 0 || Caret.Line > ViewLineCount[AV] - 2) Caret.Line = CaretLine(*this, Caret.Offset, AV);
    int32_t s, e, startX;
    LineBounds(Caret.Line, AV, s, e);
    const int32_t startColumn = GetWrapIndentEx(Caret.Line, AV, startX);
    if (!PreferLeft && !PreferRight) {
      // No side given: the one the caret comes from, measured against its
      // column or, when the target is something else, against the aim.
      const int32_t from = Column == Caret.DesiredColumn ? Caret.Column : Caret.DesiredColumn;
      PreferLeft = Column < from;
      PreferRight = Column > from;
    }
    Caret.Trailing = false;
    Caret.VirtualSpaces = 0;
    if (s < e && ShapedLayout(AV)) {
      TShapedLineLayout layout(*this, AV, Caret.Line);
      int32_t reached;
      bool trailing;
      Caret.Offset = layout.OffsetAtColumn(Column, TabRounding, reached, trailing, CaretBetweenChars(AV), PreferLeft,
                                           PreferRight);
      Caret.Column = reached;
      Caret.Trailing = trailing;
      if (BeyondEOL && Column > layout.EndColumn) {
        Caret.Offset = e;
        Caret.VirtualSpaces = Column - layout.EndColumn;
        Caret.Column = Column;
      }
    } else if (startColumn < Column && s < e) {
      int32_t reached, x;
      Caret.Offset = OffsetAtColumn(s, e, startColumn, Column, AV, reached, x, TabRounding);
      Caret.Column = reached;
      // Only a caret at the line end stands in virtual space (not one kept before a tab).
      if (BeyondEOL && reached < Column && Caret.Offset >= e) {
        Caret.VirtualSpaces = Column - reached;
        Caret.Column = Column;
      }
    } else if (BeyondEOL && startColumn < Column) {
      Caret.Offset = s;
      Caret.Column = Column;
      Caret.VirtualSpaces = Column - startColumn;
    } else {
      Caret.Offset = s;
      Caret.Column = startColumn;
    }
  }
  if (Horizontal) {
    Caret.DesiredColumn = Caret.Column;
    Caret.DesiredX = std::min(-std::abs(Caret.DesiredX), -1);
  }
  EndCaretMove(*this, std::move(undo));
  if (&Caret == Carets[ActiveView].get()) CaretMoved();
}

void TKVEditorText::MoveCaretToX(TTextCaretPos& Caret, int32_t X, bool BeyondEOL, TAlternateView AV) {
  if (!Data || ViewLineCount[AV] < 2) return;
  auto undo = BeginCaretMove(*this, Caret);
  if (Caret.Line < 0 || Caret.Line > ViewLineCount[AV] - 2) Caret.Line = CaretLine(*this, Caret.Offset, AV);
  std::unique_ptr<TTextCaretPos> none;
  FindPositionInLine(&Caret, none, AV, X, Caret.Line, false, BeyondEOL);
  EndCaretMove(*this, std::move(undo));
  if (&Caret == Carets[ActiveView].get()) CaretMoved();
}

void TKVEditorText::MoveCaretToLine(TTextCaretPos& Caret, int32_t Line, bool BeyondEOL, TAlternateView AV) {
  if (!Data || ViewLineCount[AV] < 2) return;
  Line = std::clamp(Line, 0, ViewLineCount[AV] - 2);
  if (Caret.DesiredX < 0) {  // the aim is still marked for refreshing: take the caret's x now
    LastHitLine =
        Caret.Line >= 0 ? std::min(Caret.Line, ViewLineCount[AV] - 2) : CaretLine(*this, Caret.Offset, AV);
    uint8_t direction;
    CaretRectFromPosition(&Caret, AV, direction);
    LastHitLine = -1;
    Caret.DesiredX += Caret.VirtualSpaces * DisplayedSpaceWidth;
  }
  const int32_t oldLine = Caret.Line;
  auto undo = BeginCaretMove(*this, Caret);
  {
    TUndoOff off(*this);
    Caret.Line = Line;
    if (Monospaced) MoveCaretToColumn(Caret, Caret.DesiredColumn, BeyondEOL, false, true, AV, false, false);
    else MoveCaretToX(Caret, std::abs(Caret.DesiredX), BeyondEOL, AV);
  }
  EndCaretMove(*this, std::move(undo));
  if (&Caret == Carets[ActiveView].get() && oldLine != Caret.Line) {
    auto* v = BaseView(View);
    if (v && v->IsActiveLineHighlighted()) {
      const int32_t last = LastVisibleLine(AV);
      if (oldLine >= TopLine[AV] && oldLine <= last) PaintLines(oldLine, oldLine, AV);
      if (Caret.Line >= TopLine[AV] && Caret.Line <= last) PaintLines(Caret.Line, Caret.Line, AV);
    }
  }
}

void TKVEditorText::DropVirtualSpaces(TTextCaretPos& Caret, TAlternateView AV) {
  if (Caret.VirtualSpaces <= 0) return;
  auto undo = BeginCaretMove(*this, Caret);
  Caret.Column -= Caret.VirtualSpaces;
  Caret.VirtualSpaces = 0;
  EndCaretMove(*this, std::move(undo));
  UpdateCaret(AV, true);
}

void TKVEditorText::MoveCaretToLineStart() {
  TTextCaretPos& caret = *Carets[ActiveView];
  if (!Data || ViewLineCount[ActiveView] < 2) return;
  int32_t s, e;
  const int32_t line = caret.Line >= 0 ? caret.Line : CaretLine(*this, caret.Offset, ActiveView);
  LineBounds(line, ActiveView, s, e);
  caret.Trailing = !CaretBiDi;
  PlaceCaret(caret, s, ActiveView, false, false);
}

void TKVEditorText::SetCaretInView(const TTextCaretPos& Pos, TAlternateView AV) {
  if (!Carets[AV] || &Pos == Carets[AV].get() || Pos.Equals(*Carets[AV])) return;
  TTextCaretPos& caret = *Carets[AV];
  if (!View || !View->HasWindow()) {
    caret.Assign(Pos);
    caret.Line = -1;
    return;
  }
  TTextCaretPos p = Pos;
  if (p.Offset < 0 || p.Offset > TextSize()) p.Line = -1;
  if (p.Line < 0) RelocatePosition(p, AV);
  std::unique_ptr<TKVEditorUndoCaretMove> item;
  if (!PendingEdit && CanRecordUndo())
    item = std::make_unique<TKVEditorUndoCaretMove>(this, GetCaret(), CaretAlternateOrNil());
  const int32_t oldLine = caret.Line;
  caret.Assign(p);
  EndCaretMove(*this, std::move(item));
  auto* v = BaseView(View);
  if (oldLine != caret.Line && v && v->IsActiveLineHighlighted()) {
    if (TextSize() == 0) {
      RepaintView(AV);
    } else {
      const int32_t last = LastVisibleLine(AV);
      if (oldLine >= TopLine[AV] && oldLine <= last) PaintLines(oldLine, oldLine, AV);
      if (caret.Line >= TopLine[AV] && caret.Line <= last) PaintLines(caret.Line, caret.Line, AV);
    }
  }
  if (AV == ActiveView) CaretMoved();
}

// --- Selected text ---

std::u16string TKVEditorText::GetSelectedTextInView(TAlternateView AV) {
  TTextSelectionRange* s = Selections[AV].get();
  if (!Data || !s || s->IsEmpty()) return {};
  if (s->Rectangular && s->From->Line != s->To->Line) {
    int32_t left, right, top, bottom;
    s->GetColumnsAndLines(left, right, top, bottom);
    const std::u16string_view lineBreak = LineBreakString(LineBreakStyle);
    std::u16string text;
    for (int32_t line = top; line <= bottom; ++line) {
      int32_t from, to, leading, trailing;
      ColumnsToOffsets(line, left, right, AV, from, to, leading, trailing);
      if (to > from) text += Data->GetText(from, to);
      text.append(static_cast<size_t>(trailing), u' ');
      text += lineBreak;
    }
    return text;
  }
  int32_t a, b;
  s->GetOffsets(a, b);
  return Data->GetText(a, b);
}

bool TKVEditorText::SelectionSpansLines() {
  const TTextSelectionRange& s = *Selections[ActiveView];
  return s.From->Line != s.To->Line;
}

void TKVEditorText::AppendKeptData(TKVEditorData& Target, int32_t Offset) {
  if (!KeptData) return;
  const int32_t at = Offset < 0 ? Target.Size : std::min(Offset, Target.Size);
  const int32_t before = Target.Size;
  PosKVEdit p = Target.PosAt(at);
  if (PendingEdit || KeptDataOwned.get() != KeptData) Target.InsertDataCopyAt(p, *KeptData);
  else Target.InsertDataOwnedAt(p, std::move(KeptDataOwned));
  KeptData = nullptr;
  KeptDataOwned.reset();
  const int32_t end = at + Target.Size - before;
  PosKVEdit q = Target.PosAt(end);
  if (end > 0 && IsBreakChar(Target.PrevChar(q))) return;
  PosKVEdit r = Target.PosAt(end);
  Target.InsertStringAt(r, u"\r\n");
}

// --- Keeping positions valid ---

std::vector<std::pair<TTextCaretPos*, TAlternateView>> TKVEditorText::KeptPositions() {
  std::vector<std::pair<TTextCaretPos*, TAlternateView>> out;
  for (TAlternateView av : {avMain, avAlternate}) {
    if (Carets[av]) out.push_back({Carets[av].get(), av});
    if (Selections[av]) {
      out.push_back({Selections[av]->From.get(), av});
      out.push_back({Selections[av]->To.get(), av});
    }
    if (auto* a = dynamic_cast<TTextCaretPos*>(SelectionAnchor[av].get())) out.push_back({a, av});
    for (auto& e : EditPositions[av])
      if (auto* p = dynamic_cast<TTextCaretPos*>(e.get())) out.push_back({p, av});
  }
  out.push_back({SearchRange->From.get(), ActiveView});
  out.push_back({SearchRange->To.get(), ActiveView});
  if (RememberedPos) out.push_back({RememberedPos.get(), ActiveView});
  if (DropPosition) out.push_back({DropPosition.get(), ActiveView});
  if (auto* m = dynamic_cast<TTextCaretPos*>(MouseAnchor.get())) out.push_back({m, ActiveView});
  return out;
}

void TKVEditorText::ShiftPositions(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) {
  WalkAnchors.Changed(Offset, RemovedLength, InsertedLength);
  // Selection ends follow their own pushing rule; every other position is pushed by InsertPushesAll.
  auto isEnd = [&](const TTextCaretPos* P, bool& Pushed) {
    for (TTextSelectionRange* r : {Selections[avMain].get(), Selections[avAlternate].get(), SearchRange.get()}) {
      if (!r || (P != r->From.get() && P != r->To.get())) continue;
      if (r->IsEmpty()) {
        Pushed = true;
      } else {
        const TTextCaretPos* other = P == r->From.get() ? r->To.get() : r->From.get();
        const bool lower = P->Offset < other->Offset || (P->Offset == other->Offset && P == r->From.get());
        Pushed = lower ? InsertPushesSelStart : InsertPushesSelEnd;
      }
      return true;
    }
    return false;
  };
  const int32_t size = TextSize();
  std::vector<std::pair<TTextCaretPos*, int32_t>> moved;
  for (auto [p, av] : KeptPositions()) {
    bool pushed = InsertPushesAll;
    isEnd(p, pushed);
    bool atEnd;
    const int32_t o = MovedOffset(p->Offset, Offset, RemovedLength, InsertedLength, pushed, atEnd);
    moved.push_back({p, std::clamp(o, 0, size)});
    if (atEnd) p->Trailing = CaretBetweenChars(av);
  }
  // Offsets are decided before any moves, as the ends of one range are judged together.
  for (auto [p, o] : moved) {
    p->Offset = o;
    p->Line = -1;
  }
}

bool TKVEditorText::IsEditPosition(const TTextCaretPos* P) const {
  for (const auto& list : EditPositions)
    for (const auto& e : list)
      if (e.get() == P) return true;
  return false;
}

void TKVEditorText::PlaceKeptPositions(bool Align) {
  for (auto [p, av] : KeptPositions()) {
    if (Align) p->Offset = AlignOffset(p->Offset);
    const TAlternateView placeIn = Views[av] ? av : avMain;
    // An edit position far along a long line keeps only its offset through an
    // edit: its line and column are found when the caret goes back to it (a
    // position without a line is placed on use), so that an edit at the start
    // of a line of megabytes does not walk it to the earlier edits at its end.
    if (p->Line < 0 && IsEditPosition(p) && ViewLineCount[placeIn] >= 2 &&
        p->Offset - ViewLines(placeIn)[FindLine(p->Offset, placeIn)].offset > kPlaceOnUseDistance)
      continue;
    PlaceCaret(*p, placeIn);
  }
}

namespace {

// The ends of a block keep their columns through an edit.
struct TBlockColumns {
  std::array<std::pair<int32_t, int32_t>, 2> Columns{};
  std::array<bool, 2> Block{};
  explicit TBlockColumns(TKVEditorText& E) {
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!E.Selections[av] || !E.Selections[av]->Rectangular) continue;
      Block[av] = true;
      Columns[av] = {E.Selections[av]->From->Column, E.Selections[av]->To->Column};
    }
  }
  void Restore(TKVEditorText& E) {
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!Block[av] || !E.Selections[av] || !E.Views[av]) continue;
      E.PlaceAtColumn(*E.Selections[av]->From, Columns[av].first, av);
      E.PlaceAtColumn(*E.Selections[av]->To, Columns[av].second, av);
    }
  }
};

}  // namespace

void TKVEditorText::PlaceAtColumn(TTextCaretPos& Pos, int32_t Column, TAlternateView AV) {
  if (!Data || ViewLineCount[AV] < 2) return;
  const int32_t line = FindLine(Pos.Offset, AV);
  int32_t from, to;
  ColumnsToOffsets(line, Column, Column, from, to, AV);
  Pos.Offset = from;
  Pos.VirtualSpaces = 0;
  PlaceCaret(Pos, AV);
  Pos.VirtualSpaces = std::max(Column - Pos.Column, 0);
  Pos.Column += Pos.VirtualSpaces;
}

void TKVEditorText::AdjustPositionsForInsert(int32_t Offset, int32_t Length) {
  AdjustPositionsForReplace(Offset, 0, Length);
}

void TKVEditorText::AdjustPositionsForDelete(int32_t Offset, int32_t Length) {
  AdjustPositionsForReplace(Offset, Length, 0);
}

void TKVEditorText::AdjustPositionsForReplace(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) {
  TBlockColumns blocks(*this);
  ShiftPositions(Offset, RemovedLength, InsertedLength);
  if (SyncDataCount != 0) return;  // lines follow when the data-sync bracket closes
  PlaceKeptPositions(false);
  blocks.Restore(*this);
}

void TKVEditorText::AdjustPositionForInsert(TTextCaretPos& Position, TAlternateView AV, int32_t Offset,
                                            int32_t Length, bool Pushed) {
  AdjustPositionForReplace(Position, AV, Offset, 0, Length, Pushed);
}

void TKVEditorText::AdjustPositionForDelete(TTextCaretPos& Position, TAlternateView AV, int32_t Offset,
                                            int32_t Length) {
  AdjustPositionForReplace(Position, AV, Offset, Length, 0, false);
}

void TKVEditorText::AdjustPositionForReplace(TTextCaretPos& Position, TAlternateView AV, int32_t Offset,
                                             int32_t OldLength, int32_t NewLength, bool Pushed) {
  bool atEnd;
  Position.Offset =
      std::clamp(MovedOffset(Position.Offset, Offset, OldLength, NewLength, Pushed, atEnd), 0, TextSize());
  if (atEnd) Position.Trailing = CaretBetweenChars(AV);
  Position.Line = -1;
  if (SyncDataCount == 0) PlaceCaret(Position, AV);
}

void TKVEditorText::RemeasureViews() {
  if (CaretBetweenChars(ActiveView) || CharWidth <= 0 || TextAreaWidth[avMain] <= 0) return;
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || !Carets[av]) continue;
    for (TTextCaretPos* p : {Carets[av].get(), Selections[av]->From.get(), Selections[av]->To.get()})
      RelocatePosition(*p, av);
  }
  RelocatePosition(*SearchRange->From, ActiveView);
  RelocatePosition(*SearchRange->To, ActiveView);
}

void TKVEditorText::RelocatePosition(TTextCaretPos& Position, TAlternateView AV, bool) {
  TUndoOff off(*this);
  if (!CaretBetweenChars(AV)) Position.Trailing = false;
  PlaceCaret(Position, AV);
}

void TKVEditorText::RelocateViewPositions(TAlternateView AV) {
  if (!Carets[AV]) return;
  Carets[AV]->Line = -1;
  RelocateUnplacedViewPositions(AV);
}

void TKVEditorText::RelocateUnplacedViewPositions(TAlternateView AV) {
  for (auto [p, av] : KeptPositions())
    if (av == AV && p->Line < 0 && p != SearchRange->From.get() && p != SearchRange->To.get() &&
        p != RememberedPos.get() && p != DropPosition.get())
      RelocatePosition(*p, AV);
}

void TKVEditorText::RelocateSharedPositions() {
  for (TTextCaretPos* p : {DropPosition.get(), SearchRange->From.get(), SearchRange->To.get(), RememberedPos.get()})
    if (p) RelocatePosition(*p, ActiveView);
}

void TKVEditorText::RelocateUnplacedSharedPositions() {
  for (TTextCaretPos* p : {DropPosition.get(), RememberedPos.get()})
    if (p && p->Line < 0) RelocatePosition(*p, ActiveView);
  RelocatePosition(*SearchRange->From, ActiveView);
  RelocatePosition(*SearchRange->To, ActiveView);
}

void TKVEditorText::RelocateAllPositions() {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || !Carets[av]) continue;
    for (auto [p, pav] : KeptPositions())
      if (pav == av) p->Line = -1;
    RelocateUnplacedViewPositions(av);
  }
  RelocateSharedPositions();
}

void TKVEditorText::RelocateUnplacedPositions() {
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av]) RelocateUnplacedViewPositions(av);
  RelocateUnplacedSharedPositions();
}

}  // namespace vtq
