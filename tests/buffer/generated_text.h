#pragma once
// Generated texts for the differentials of the bulk readers against the
// per-character ones (every line-break kind, supplementary characters,
// ill-formed UTF-8), the same bytes in each store that hands out spans, and
// a run at every vector level of the bulk decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "block_test_support.h"
#include "buffer/bulk_decoding.h"
#include "buffer/contiguous_store.h"

namespace vtq::testing_support {

// Runs F once at each vector level this processor has, the best level back
// in use afterwards.
template <class F>
inline void AtEveryLevel(F&& f) {
  for (int level = bulk::slPlain; level <= bulk::BestSimdLevel(); ++level) {
    bulk::SetSimdLevel(static_cast<bulk::TSimdLevel>(level));
    SCOPED_TRACE("vector level " + std::to_string(level));
    f();
  }
  bulk::SetSimdLevel(bulk::BestSimdLevel());
}

// Generated UTF-8: runs of ASCII long enough for the vector loops, letters
// of two, three and four bytes, every line break, and the ill-formed forms
// the stepping rules read in their own way.
inline TBytes GeneratedUtf8(uint32_t Seed, size_t Bytes) {
  static const std::vector<std::string> pieces = {
      "\r", "\n", "\r\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\v", "\f", "\r\r\n",  // line breaks
      "\xC3\xA9", "\xD7\x90", "\xE4\xB8\xAD", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",  // well formed
      "\x80", "\x85", "\xBF\xBF", "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xF0\x9F",  // stray and cut short
      "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x80\x80\x80",  // overlong, surrogates
      "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xFF", "\xFE", "\xC3\xC3\xA9", "\xE2\x80"};
  std::mt19937 rng(Seed);
  TBytes out;
  while (out.size() < Bytes) {
    const uint32_t r = rng() % 10;
    if (r < 5) {
      const size_t n = rng() % 70;
      for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>('a' + rng() % 26));
    } else {
      const std::string& p = pieces[rng() % pieces.size()];
      out.insert(out.end(), p.begin(), p.end());
    }
  }
  return out;
}

// Generated UTF-8 made mostly of two- and three-byte letters (words of one
// script at a time between short gaps of ASCII), which the decoder takes
// sixteen bytes at a time: every place of a window holds a lead of each
// length now and then, four-byte letters end windows early, and an
// ill-formed piece of GeneratedUtf8 turns up every few hundred bytes.
inline TBytes DenseUtf8(uint32_t Seed, size_t Bytes) {
  static const std::vector<std::string> letters[] = {
      {"\xD0\xB0", "\xD1\x8F", "\xC3\xA9", "\xC2\xA0", "\xDF\xBF", "\xC2\x80"},                      // two bytes
      {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE0\xA0\x80", "\xEF\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80"},  // three
      {"\xD0\xB0", "\xE4\xB8\xAD", "a", "\xF0\x9F\x98\x80", "\xC3\xA9", "\xE2\x80\xA8"},  // mixed, four-byte ones
  };
  std::mt19937 rng(Seed);
  TBytes out;
  while (out.size() < Bytes) {
    const uint32_t r = rng() % 40;
    if (r == 0) {
      const TBytes odd = GeneratedUtf8(rng(), 1);  // one piece, well formed or not
      out.insert(out.end(), odd.begin(), odd.end());
    } else if (r < 8) {
      for (uint32_t n = rng() % 6; n > 0; --n) out.push_back(static_cast<uint8_t>(" .,\n\r"[rng() % 5]));
    } else {
      const std::vector<std::string>& script = letters[rng() % std::size(letters)];
      for (uint32_t n = 1 + rng() % 24; n > 0; --n) {
        const std::string& l = script[rng() % script.size()];
        out.insert(out.end(), l.begin(), l.end());
      }
    }
  }
  return out;
}

// Pieces of 1 to Longest bytes, cut anywhere (inside characters, between CR
// and LF).
inline std::vector<TBytes> CutInto(const TBytes& Bytes, uint32_t Seed, size_t Longest) {
  std::mt19937 rng(Seed);
  std::vector<TBytes> pieces;
  for (size_t i = 0; i < Bytes.size();) {
    const size_t n = std::min(Bytes.size() - i, 1 + rng() % Longest);
    pieces.emplace_back(Bytes.begin() + long(i), Bytes.begin() + long(i + n));
    i += n;
  }
  return pieces;
}

struct TStore {
  std::string Name;
  std::unique_ptr<TKVEditorData> Data;
};

// The same bytes in each store that hands out spans: memory blocks cut small
// and large, file blocks read on demand, one contiguous array; and a UTF-16
// string store, which the reader steps through NextChar.
inline std::vector<TStore> Stores(const TBytes& Bytes, EncodingId Encoding, uint32_t Seed) {
  std::vector<TStore> s;
  s.push_back({"small blocks", StoreOfBlocks(CutInto(Bytes, Seed, 9), Encoding)});
  s.push_back({"large blocks", StoreOfBlocks(CutInto(Bytes, Seed + 1, 5000), Encoding)});
  s.push_back({"file blocks", SmallFileBlocks(StreamOf(Bytes), 613, Encoding)});
  s.push_back({"contiguous", TKVEditorDataBigBuffer::Create(TBytes(Bytes), Encoding)});
  return s;
}

}  // namespace vtq::testing_support
