#pragma once
// Helpers for the stepping tests of the multi-byte encodings: walks in both
// directions, the same bytes in the contiguous store and in a block store cut
// into small blocks, and the alignment check against forward reading.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "block_test_support.h"
#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"

namespace vtq::stepping_test {

struct Step {
  char16_t Unit;
  int32_t Offset;  // the cursor after the step
  bool operator==(const Step& o) const { return Unit == o.Unit && Offset == o.Offset; }
};

inline std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << "{U+" << std::hex << int(s.Unit) << std::dec << " @" << s.Offset << "}";
}

using Steps = std::vector<Step>;

// Every character from the start; each step must move the cursor forward by
// 1 to maxBytes bytes (a failure stops the walk, so a fault never loops).
inline Steps WalkForward(TKVEditorData& d, int32_t maxBytes) {
  Steps steps;
  PosKVEdit p = d.PosAt(0);
  while (p.Offset < d.Size) {
    const int32_t before = p.Offset;
    const char16_t c = d.NextChar(p);
    const int32_t moved = p.Offset - before;
    EXPECT_TRUE(moved >= 1 && moved <= maxBytes) << "forward step of " << moved << " bytes at " << before;
    if (moved < 1 || moved > maxBytes || p.Offset > d.Size) break;
    steps.push_back({c, p.Offset});
  }
  return steps;
}

// Every character from the end, as the steps of a forward walk would list
// them: the unit read and the offset after it, in forward order.
inline Steps WalkBackwardAsForward(TKVEditorData& d, int32_t maxBytes) {
  Steps back;
  PosKVEdit p = d.PosAt(d.Size);
  while (p.Offset > 0) {
    const int32_t before = p.Offset;
    const char16_t c = d.PrevChar(p);
    const int32_t moved = before - p.Offset;
    EXPECT_TRUE(moved >= 1 && moved <= maxBytes) << "backward step of " << moved << " bytes at " << before;
    if (moved < 1 || moved > maxBytes || p.Offset < 0) break;
    back.push_back({c, before});
  }
  return Steps(back.rbegin(), back.rend());
}

inline std::unique_ptr<TKVEditorDataBigBuffer> Contiguous(const TBytes& bytes, EncodingId e) {
  return TKVEditorDataBigBuffer::Create(TBytes(bytes), e);
}

// The bytes in a block store of blocks of 1 to 3 bytes, so that characters
// straddle block boundaries.
inline std::unique_ptr<TKVEditorDataBuffered> SmallBlocks(const TBytes& bytes, EncodingId e, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<TBytes> pieces;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - i, 1 + rng() % 3);
    pieces.emplace_back(bytes.begin() + long(i), bytes.begin() + long(i + n));
    i += n;
  }
  if (pieces.empty()) pieces.emplace_back();
  return testing_support::StoreOfBlocks(pieces, e);
}

// AlignPos from every offset: a character boundary of `forward` stays; an
// offset inside a character goes to its end (Forward) or start. Returns the
// first offset that misaligns, or -1.
inline int32_t FirstMisalignedOffset(TKVEditorData& d, const Steps& forward) {
  std::vector<int32_t> start(size_t(d.Size) + 1, -1), end(size_t(d.Size) + 1, -1);
  int32_t from = 0;
  for (const Step& s : forward) {
    for (int32_t o = from + 1; o < s.Offset; ++o) {
      start[size_t(o)] = from;
      end[size_t(o)] = s.Offset;
    }
    start[size_t(from)] = end[size_t(from)] = from;
    from = s.Offset;
  }
  start[size_t(from)] = end[size_t(from)] = from;
  for (int32_t o = 0; o <= d.Size; ++o) {
    PosKVEdit p = d.PosAt(o);
    d.AlignPos(p, true);
    if (p.Offset != end[size_t(o)]) return o;
    p = d.PosAt(o);
    d.AlignPos(p, false);
    if (p.Offset != start[size_t(o)]) return o;
  }
  return -1;
}

// Hand-made data and its characters read forward and backward.
struct EdgeCase {
  const char* Name;
  EncodingId Encoding;
  TBytes Bytes;
  Steps Forward;
  Steps Backward;  // in the order read, the offset after each step
};

// Up to `most` characters from the end, in the order read, each with the
// offset after its step.
inline Steps ReadBackward(TKVEditorData& d, size_t most = 10) {
  Steps back;
  PosKVEdit p = d.PosAt(d.Size);
  while (p.Offset > 0 && back.size() < most) {
    const char16_t u = d.PrevChar(p);
    back.push_back({u, p.Offset});
  }
  return back;
}

// A cursor at Offset and where AlignPos puts it forward and backward.
struct AlignCase {
  const char* Name;
  EncodingId Encoding;
  TBytes Bytes;
  int32_t Offset, Forward, Backward;
};

// Every case in the contiguous store and in a block store of one-byte blocks.
inline void ExpectAlignments(const std::vector<AlignCase>& cases) {
  for (const auto& c : cases) {
    auto d = Contiguous(c.Bytes, c.Encoding);
    auto b = SmallBlocks(c.Bytes, c.Encoding, 1);
    for (TKVEditorData* s : {static_cast<TKVEditorData*>(d.get()), static_cast<TKVEditorData*>(b.get())}) {
      PosKVEdit p = s->PosAt(c.Offset);
      s->AlignPos(p, true);
      EXPECT_EQ(p.Offset, c.Forward) << c.Name;
      p = s->PosAt(c.Offset);
      s->AlignPos(p, false);
      EXPECT_EQ(p.Offset, c.Backward) << c.Name;
    }
  }
}

inline TBytes RandomBytes(std::mt19937& rng, const std::vector<uint8_t>& alphabet, size_t n) {
  TBytes b(n);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  for (auto& x : b) x = alphabet[pick(rng)];
  return b;
}

inline std::string Hex(const TBytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

}  // namespace vtq::stepping_test
