#pragma once
// Finding and matching UTF-16 text in a buffer character by character, over
// any way of stepping through the buffer: TKVEditorData::FindText and
// MatchTextAt step with the store's NextChar and PrevChar, the matcher with
// its own in-place reading. Step(Cursor, Forwards) reads the character at
// (forwards) or before the cursor and moves the cursor past it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "buffer/kmp_search.h"
#include "text/case_conversion.h"

namespace vtq {

// The offset where S begins between the cursor and Limit (searching
// backwards when Limit lies before the cursor), the cursor left after it;
// -1 when S is not there or Abort was raised. Abort is cleared first.
template <class Step>
int32_t FindTextBy(TKVEditorData& Data, const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode,
                   Step&& step) {
  std::atomic<bool>& abort = Data.AbortRequested;
  abort.store(false);
  const int32_t m = static_cast<int32_t>(S.size());
  if (m == 0) return Cursor.Offset;  // the empty string is found where the search starts
  const bool forwards = Cursor.Offset < Limit;
  TKmpMatcher<char16_t> kmp(S, !forwards);
  auto more = [&] { return (forwards ? Cursor.Offset < Limit : Limit < Cursor.Offset) && !abort.load(); };
  auto next = [&] { return FoldCaseChar(step(Cursor, forwards), Mode); };

  if (Data.HasFixedUnits()) {
    while (kmp.Matched() < m && more()) kmp.Feed(next());
    if (kmp.Matched() < m) return -1;
    return forwards ? Cursor.Offset - m * Data.FixedCharBytes : Cursor.Offset + m * Data.FixedCharBytes;
  }
  // Variable widths: the offset before each unit of the current partial
  // match, p[1] that of its first unit.
  std::vector<int32_t> p(static_cast<size_t>(m) + 1, 0);
  int32_t n = 1, previous = 1;
  while (n <= m && more()) {
    if (previous >= n && n > 1)
      for (int32_t l = 1; l <= n - 1; ++l) p[static_cast<size_t>(l)] = p[static_cast<size_t>(l + previous - n + 1)];
    p[static_cast<size_t>(n)] = Cursor.Offset;
    previous = n;
    n = kmp.Feed(next()) + 1;
  }
  return n > m ? p[1] : -1;
}

// Whether S is read from the cursor towards Limit (backwards when Limit lies
// before it); the cursor moves over what was read.
template <class Step>
bool MatchTextBy(TKVEditorData& Data, const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode,
                 Step&& step) {
  const int32_t m = static_cast<int32_t>(S.size());
  if (std::abs(Limit - Cursor.Offset) / Data.MinUnitBytes() < m) return false;
  if (Cursor.Offset <= Limit) {
    int32_t i = 0;
    while (i < m && Cursor.Offset < Limit) {
      if (FoldCaseChar(step(Cursor, true), Mode) != S[static_cast<size_t>(i)]) return false;
      ++i;
    }
    return i == m;
  }
  int32_t i = m;
  while (i > 0 && Limit < Cursor.Offset) {
    if (FoldCaseChar(step(Cursor, false), Mode) != S[static_cast<size_t>(i - 1)]) return false;
    --i;
  }
  return i == 0;
}

}  // namespace vtq
