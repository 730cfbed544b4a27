#pragma once
// Hand-built parse trees for the tree tests.
#include <string>

#include "regex/regex_tree.h"

namespace vtq::testing {

// Appends a token as the last child of `parent` (the last top-level token when
// parent is nil), as the parser would, and makes it the tree's current token.
inline TRegexTreeToken* Append(TRegexTree& tree, TRegexTreeToken* parent, uint8_t type, TRegexAspect aspect,
                               int32_t start = 0, int32_t end = 0) {
  TRegexTreeToken* t;
  TRegexTreeToken* last = parent ? parent->FirstChild.get() : tree.Root.get();
  if (last && tree.Current && tree.Current->Parent == parent && !tree.Current->Next) last = tree.Current;
  if (!last) {
    t = parent ? parent->NewChild() : tree.NewRootToken();
  } else {
    while (last->Next) last = last->Next.get();
    t = last->AddSibling();
  }
  t->TokenType = type;
  t->Aspect = aspect;
  t->StartPos = start;
  t->EndPos = end;
  tree.Current = t;
  ++tree.TokenCount;
  return t;
}

// A quantifier token with its repeat counts.
inline TRegexTreeToken* AppendQuantifier(TRegexTree& tree, TRegexTreeToken* parent, int index, int32_t min,
                                         int32_t max) {
  TRegexTreeToken* q = Append(tree, parent, rttToken, {3, static_cast<uint8_t>(index)});
  q->RepeatMin = min;
  q->RepeatMax = max;
  return q;
}

// A closed container token (a group or a class).
inline TRegexTreeToken* AppendGroup(TRegexTree& tree, TRegexTreeToken* parent, TRegexAspect aspect,
                                    int32_t number = 0, const std::u16string& name = u"") {
  TRegexTreeToken* g = Append(tree, parent, rttToken, aspect);
  g->OpenLength = 2;
  g->CloseLength = 2;
  g->GroupNumber = number;
  g->GroupName = name;
  if (number > tree.GroupCount) tree.GroupCount = number;
  if (!name.empty()) tree.GroupNames.insert(name);
  return g;
}

// A mode-modifier group with one child per letter (kind-6 indices).
inline TRegexTreeToken* AppendModifier(TRegexTree& tree, TRegexTreeToken* parent, int aspect,
                                       std::initializer_list<int> letters) {
  TRegexTreeToken* m = Append(tree, parent, rttToken, {6, static_cast<uint8_t>(aspect)});
  for (int l : letters) Append(tree, m, rttToken, {6, static_cast<uint8_t>(l)});
  tree.Current = m;
  return m;
}

inline TRegexTreeToken* AppendLiteral(TRegexTree& tree, TRegexTreeToken* parent) {
  return Append(tree, parent, rttLiteral, {2, 9});
}

inline TRegexTreeToken* AppendAlternation(TRegexTree& tree, TRegexTreeToken* parent) {
  if (parent)
    parent->HasAlternation = true;
  else
    tree.TopAlternation = true;
  return Append(tree, parent, rttToken, {1, 7});
}

}  // namespace vtq::testing
