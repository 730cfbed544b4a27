#pragma once
// Helpers for the block store tests: stores built from byte patterns, lazily
// read streams and direct block layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"

namespace vtq::testing_support {

// n bytes whose value depends on their offset (and a seed), so that a byte out
// of place is noticed.
inline TBytes PatternBytes(int32_t n, uint32_t seed = 0) {
  TBytes b(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) b[size_t(i)] = static_cast<uint8_t>((i * 131u + seed * 7u + (i >> 8)) & 0xFF);
  return b;
}

inline std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
  auto s = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s->SetPosition(0);
  return s;
}

// A store of encoding 0 that reads `bytes` lazily from a stream it owns.
inline std::unique_ptr<TKVEditorDataBuffered> LazyStore(const TBytes& bytes) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->LoadFromStream(StreamOf(bytes).release(), true, true, true, 0);
  return d;
}

// A store that read every byte in at once (from 2 MiB on its blocks share
// one run of memory).
inline std::unique_ptr<TKVEditorDataBuffered> LoadedStore(const TBytes& bytes) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->LoadFromStream(StreamOf(bytes).release(), false, true, true, 0);
  return d;
}

// A store of the given encoding over every byte of Stream (owned, read by
// seeking) in unloaded file blocks of Length bytes (the last may be shorter),
// laid out by hand: many more blocks than the block cache holds cost little.
inline std::unique_ptr<TKVEditorDataBuffered> SmallFileBlocks(std::unique_ptr<TStream> Stream, int32_t Length,
                                                              EncodingId e) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = e;
  d->SetupEncoding();
  const int32_t size = static_cast<int32_t>(Stream->Size());
  d->Stream = Stream.release();
  d->OwnsStream = true;
  d->RandomAccess = true;
  for (int32_t at = 0; at < size; at += Length) {
    auto* b = new TKVDataBuffer(d->Last, 0, at);
    b->Length = std::min(Length, size - at);
    if (!d->First) d->First = b;
    d->Last = b;
    d->Size += b->Length;
  }
  return d;
}

// A store of the given encoding whose blocks hold exactly the given pieces.
inline std::unique_ptr<TKVEditorDataBuffered> StoreOfBlocks(const std::vector<TBytes>& pieces, EncodingId e) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = e;
  d->SetupEncoding();
  for (const TBytes& p : pieces) {
    auto* b = new TKVDataBuffer(d->Last, std::max<int32_t>(1, static_cast<int32_t>(p.size())), -1);
    if (!p.empty()) b->InsertBytes(0, p.data(), static_cast<int32_t>(p.size()));
    if (!d->First) d->First = b;
    d->Last = b;
    d->Size += b->Length;
  }
  return d;
}

// Blocks of 1 to 40 bytes cut at random: a reader reads well inside the
// larger ones in place and asks the store near every edge.
template <class Rng>
std::unique_ptr<TKVEditorDataBuffered> RandomSmallBlocks(const TBytes& bytes, EncodingId e, Rng& rng) {
  std::vector<TBytes> pieces;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(bytes.size() - at, size_t(1 + rng() % 40));
    pieces.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
  }
  return StoreOfBlocks(pieces, e);
}

inline TBytes AllBytes(TKVEditorDataBuffered& d) { return d.Size ? d.ReadBytes(d.PosAt(0), d.Size) : TBytes(); }

inline std::vector<int32_t> BlockLengths(const TKVEditorDataBuffered& d) {
  std::vector<int32_t> v;
  for (TKVDataBuffer* b = d.First; b; b = b->Next) v.push_back(b->Length);
  return v;
}

inline TBytes Bytes(std::initializer_list<int> l) {
  TBytes b;
  for (int x : l) b.push_back(static_cast<uint8_t>(x));
  return b;
}

inline TBytes BytesOf(const std::string& s) { return TBytes(s.begin(), s.end()); }

#define EXPECT_BLOCKS_OK(d)                           \
  do {                                                \
    std::string problem_;                             \
    EXPECT_TRUE((d).CheckBlocks(&problem_)) << problem_; \
  } while (0)

}  // namespace vtq::testing_support
