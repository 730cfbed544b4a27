#pragma once
// The one set of helpers that wire hand-made tokens into chains for the
// pattern tests (matcher_builder.h builds on them).
#include <initializer_list>
#include <string>

#include "pattern/pattern_token.h"

namespace vtq::test {

// Links the tokens one after another by the given link and returns the first
// (nil for none).
template <class Tokens>
TPatternToken* LinkAll(const Tokens& tokens, TPatternToken* TPatternToken::*link) {
  return LinkTokens(tokens, link);
}

// Links the tokens by Next and returns the first.
template <class Tokens>
TPatternToken* Chain(const Tokens& tokens) {
  return LinkAll(tokens, &TPatternToken::Next);
}
inline TPatternToken* Chain(std::initializer_list<TPatternToken*> tokens) { return Chain<>(tokens); }

// Makes each chain the Alternative of the previous chain's head.
template <class Heads>
TPatternToken* Alternatives(const Heads& heads) {
  return LinkAll(heads, &TPatternToken::Alternative);
}
inline TPatternToken* Alternatives(std::initializer_list<TPatternToken*> heads) { return Alternatives<>(heads); }

// Links t after the last token reached from head by the given link (t
// becomes the head of an empty chain).
inline void Append(TPatternToken*& head, TPatternToken* t, TPatternToken* TPatternToken::*link) {
  TPatternToken** slot = &head;
  while (*slot) slot = &((*slot)->*link);
  *slot = t;
}
inline void AppendNext(TPatternToken*& head, TPatternToken* t) { Append(head, t, &TPatternToken::Next); }
inline void AppendAlternative(TPatternToken*& head, TPatternToken* t) { Append(head, t, &TPatternToken::Alternative); }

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
