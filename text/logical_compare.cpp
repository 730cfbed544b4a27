#include "text/logical_compare.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/unicode.h"

namespace vtq {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int32_t Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Compares the digit runs starting at a[i] and b[j] and moves both past them.
// 0 when the values are equal; the run lengths break a tie in the caller.
int32_t CompareDigitRuns(std::u16string_view a, size_t& i, std::u16string_view b, size_t& j, int32_t& lengthTie) {
  const size_t startA = i, startB = j;
  while (i < a.size() && a[i] == u'0') ++i;
  while (j < b.size() && b[j] == u'0') ++j;
  const size_t sigA = i, sigB = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  const size_t lenA = i - sigA, lenB = j - sigB;
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  for (size_t k = 0; k < lenA; ++k)
    if (a[sigA + k] != b[sigB + k]) return a[sigA + k] < b[sigB + k] ? -1 : 1;
  if (lengthTie == 0 && i - startA != j - startB) lengthTie = i - startA < j - startB ? -1 : 1;
  return 0;
}

}  // namespace

int32_t CompareLogical(std::u16string_view A, std::u16string_view B) {
  const TUnicodeCaseTable& lower = UnicodeLowerTable();
  // Identical units at the start compare equal by every rule, except where
  // they end inside a run of digits: the walk starts at that run's start.
  const size_t common = std::min(A.size(), B.size());
  size_t p = 0;
  // (Four units at a time while they are equal, then one at a time.)
  for (uint64_t a, b; p + 4 <= common; p += 4) {
    std::memcpy(&a, A.data() + p, sizeof a);
    std::memcpy(&b, B.data() + p, sizeof b);
    if (a != b) break;
  }
  while (p < common && A[p] == B[p]) ++p;
  while (p > 0 && IsDigit(A[p - 1])) --p;
  size_t i = p, j = p;
  int32_t lengthTie = 0;  // the first pair of equal-valued runs of different length
  while (i < A.size() && j < B.size()) {
    const bool da = IsDigit(A[i]), db = IsDigit(B[j]);
    if (da && db) {
      if (const int32_t r = CompareDigitRuns(A, i, B, j, lengthTie)) return r;
      continue;
    }
    if (da != db) return da ? -1 : 1;
    const char16_t ca = lower[A[i]], cb = lower[B[j]];
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < A.size() || j < B.size()) return i < A.size() ? 1 : -1;
  if (lengthTie) return lengthTie;
  return Sign(A.compare(B));
}

// The head is the first eight bytes of the texts' byte strings, zeros past a
// string's end, high byte first. The bytes: a digit run is 01, the count of
// its digits after the leading zeros (below 255 one byte, else FF and eight
// bytes, high first), then those digits; any other character is its
// lower-case unit v, as the byte v + 2 below EE, else as F0 and v's two bytes;
// the text's end is 00. Two such strings compare as unsigned bytes as their
// texts compare by CompareLogical's rules before the two tie-breaks, so where
// the first eight bytes differ they decide.
uint64_t LogicalHead(std::u16string_view Text) {
  const TUnicodeCaseTable& lower = UnicodeLowerTable();
  // Past the text's end the bytes are zeros: its end byte and the padding.
  // A step that starts before the eighth byte writes at most ten.
  uint8_t bytes[24] = {};
  size_t out = 0;
  const char16_t* const text = Text.data();
  const size_t n = Text.size();
  for (size_t i = 0; out < 8 && i < n;) {
    const char16_t c = text[i];
    if (IsDigit(c)) {
      size_t s = i;
      while (s < n && text[s] == u'0') ++s;
      size_t e = s;
      while (e < n && IsDigit(text[e])) ++e;
      bytes[out++] = 1;
      const uint64_t count = e - s;
      if (count < 0xFF) {
        bytes[out++] = uint8_t(count);
      } else {
        bytes[out++] = 0xFF;
        for (int shift = 56; shift >= 0; shift -= 8) bytes[out++] = uint8_t(count >> shift);
      }
      if (out < 8) {
        const size_t take = std::min(e - s, 8 - out);
        for (size_t k = 0; k < take; ++k) bytes[out + k] = uint8_t(text[s + k]);
        out += take;
      }
      i = e;
      continue;
    }
    const char16_t v = lower[c];
    if (v < 0xEE) {
      bytes[out++] = uint8_t(v + 2);
    } else {
      bytes[out] = 0xF0;
      bytes[out + 1] = uint8_t(v >> 8);
      bytes[out + 2] = uint8_t(v);
      out += 3;
    }
    ++i;
  }
  uint64_t head;
  std::memcpy(&head, bytes, sizeof head);
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  return head;
}

}  // namespace vtq
