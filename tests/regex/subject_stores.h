#pragma once
// The three kinds of store a subject can live in (a UTF-16 string, UTF-8 and
// single-byte blocks), for tests that compare searches over all of them, and
// a random range of a store that starts and ends where characters begin.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "text/encoding_id.h"

namespace vtq::testing {

struct TSubjectStore {
  const char* Name;
  std::unique_ptr<TKVEditorData> Data;
};

// The text in each store; characters beyond Latin-1 become "?" in the
// single-byte one.
inline std::vector<TSubjectStore> SubjectStores(const std::u16string& Text) {
  std::vector<TSubjectStore> stores;
  stores.push_back({"UTF-16 string", std::make_unique<TKVEditorDataUnicodeString>(Text)});
  const std::string utf8 = U8(Text);
  stores.push_back({"UTF-8", TKVEditorDataBigBuffer::Create(TBytes(utf8.begin(), utf8.end()), encUtf8)});
  TBytes latin;
  for (char16_t u : Text) latin.push_back(u < 256 ? uint8_t(u) : uint8_t('?'));
  stores.push_back({"single-byte", TKVEditorDataBigBuffer::Create(latin, encWin1252)});
  return stores;
}

// A range of Subject (From <= To) whose ends are offsets where characters
// begin, as callers pass them.
inline std::pair<int32_t, int32_t> RandomCharRange(TKVEditorData& Subject, std::mt19937& Rng) {
  if (Subject.Size <= 0) return {0, Subject.Size};
  PosKVEdit a, b;
  a.Offset = int32_t(Rng() % uint32_t(Subject.Size + 1));
  b.Offset = a.Offset + int32_t(Rng() % uint32_t(Subject.Size - a.Offset + 1));
  Subject.LocatePos(a);
  Subject.LocatePos(b);
  Subject.AlignPos(a, true);
  Subject.AlignPos(b, true);
  return {a.Offset, std::max(a.Offset, b.Offset)};
}

}  // namespace vtq::testing
