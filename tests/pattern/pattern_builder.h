#pragma once
// The one set of helpers that wire hand-made tokens into chains for the
// pattern tests (matcher_builder.h builds on them).
#include <initializer_list>
#include <string>

#include "pattern/pattern_token.h"

namespace vtq::test {

// Links the tokens by Next and returns the first.
inline TPatternToken* Chain(std::initializer_list<TPatternToken*> tokens) {
  TPatternToken* first = nullptr;
  TPatternToken* last = nullptr;
  for (TPatternToken* t : tokens) {
    if (last)
      last->Next = t;
    else
      first = t;
    last = t;
  }
  return first;
}

// Makes each chain the Alternative of the previous chain's head.
inline TPatternToken* Alternatives(std::initializer_list<TPatternToken*> heads) {
  TPatternToken* first = nullptr;
  TPatternToken* last = nullptr;
  for (TPatternToken* t : heads) {
    if (last)
      last->Alternative = t;
    else
      first = t;
    last = t;
  }
  return first;
}

inline TPatternToken* Ch(char16_t c, uint8_t mode = 0) { return TPatternToken::CreateChar(c, mode); }
inline TPatternToken* Text(const std::u16string& s, uint8_t mode = 0) { return TPatternToken::CreateText(s, mode); }

inline TPatternToken* Repeat(TPatternToken* t, int32_t min, int32_t max) {
  t->SetRepeat(min, max, false, false);
  return t;
}

// Frees a chain when the test ends.
struct ChainOwner {
  TPatternToken* Head = nullptr;
  explicit ChainOwner(TPatternToken* head) : Head(head) {}
  ~ChainOwner() {
    if (Head) Head->FreeChain();
  }
  ChainOwner(const ChainOwner&) = delete;
  ChainOwner& operator=(const ChainOwner&) = delete;
};

}  // namespace vtq::test
