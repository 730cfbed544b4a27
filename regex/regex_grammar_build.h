#pragma once
// Small helpers that build grammar patterns for the parsers: tokens with
// repeats, captures and action data, sequences and alternative lists.
#include <atomic>
#include <initializer_list>
#include <string>
#include <utility>

#include "pattern/pattern.h"

namespace vtq::grammar {

using T = TPatternToken;

constexpr int32_t kMany = kPatternUnbounded;

// The characters of the given ASCII ranges (each a pair) and single
// characters, in ascending order.
inline std::u16string SortedChars(std::initializer_list<std::pair<char16_t, char16_t>> ranges) {
  std::u16string s;
  for (auto [lo, hi] : ranges)
    for (char16_t c = lo; c <= hi; ++c) s += c;
  return s;
}

inline TPatternChar* SharedSet(std::atomic<TPatternChar*>& slot,
                              std::initializer_list<std::pair<char16_t, char16_t>> r) {
  TPatternChar* s = slot.load();
  if (s) return s;
  return TPatternChar::CreateFromSorted(SortedChars(r))->ShareOrFree(slot);
}

inline T* Ch(char16_t c) { return T::CreateChar(c, 0); }
inline T* NotCh(char16_t c) { return T::CreateChar(c, 0, true); }
inline T* Txt(const char16_t* s) { return T::CreateText(s, 0); }
inline T* Cls(TPatternChar* set, bool negated = false) { return T::CreateCharClass(set, negated); }
inline T* Digit() { return Cls(CharSetDigit()); }
inline T* HexDigit() { return Cls(CharSetHex()); }
// Letters, decimal digits, letter numbers and connector punctuation.
inline T* NameChar() { return T::CreateCategory(UnicodeWordCategories); }

// Repeat marks: '+' possessive, '?' lazy, 0 greedy; max -1 is unlimited.
inline T* Rep(T* t, int32_t min, int32_t max, char mode = '+') {
  t->SetRepeat(min, max < 0 ? kMany : max, mode == '?', mode == '+');
  return t;
}
inline T* Cap(T* t, TPatternGroup* g) {
  t->CaptureGroup = g;
  return t;
}
inline T* Data(T* t, TPatternActionData* d) {
  t->Data = d;
  return t;
}
inline T* AlsoAtEnd(T* t) {
  t->IsAnchor = true;
  return t;
}

// The last token of a sequence along its owned Next links.
inline T* Tail(T* t) {
  while (t->Next && !t->NextNotOwned) t = t->Next;
  return t;
}
// Links the tokens (each possibly a sequence already) one after the other.
inline T* Seq(std::initializer_list<T*> parts) {
  T* head = nullptr;
  T* tail = nullptr;
  for (T* p : parts) {
    if (!p) continue;
    if (tail)
      tail->Next = p;
    else
      head = p;
    tail = Tail(p);
  }
  return head;
}
// The rows as alternatives of one another, tried in order.
inline T* Alt(std::initializer_list<T*> rows) {
  T* first = nullptr;
  T* last = nullptr;
  for (T* r : rows) {
    if (!r) continue;
    if (last)
      last->Alternative = r;
    else
      first = r;
    last = r;
    while (last->Alternative) last = last->Alternative;
  }
  return first;
}
inline T* Grp(T* child) { return T::CreateGroup(child, false, false); }
inline T* Atomic(T* child) {
  T* g = Grp(child);
  g->Atomic = true;
  return g;
}


// The token with an event that calls an operation of the parser object.
template <auto Method, class P>
T* OnEvent(T* t, P* parser) {
  t->OnMatch = TPatternTokenEvent::Bind<Method>(parser);
  return t;
}

}  // namespace vtq::grammar
