#pragma once
// Invariants of a regex parse tree that every parser keeps, whatever the text:
// the tokens cover the parsed range without gaps or overlaps (up to a too-long
// token, where the parse stopped), siblings follow each other in text order,
// children lie within their parent, and every error token can say what is
// wrong.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "regex/regex_tree.h"

namespace vtq::fuzz {

inline std::string TreeExtentFault(const TRegexTree& Tree, int32_t From, int32_t To) {
  int32_t limit = To;
  std::vector<bool> covered(size_t(To > From ? (To - From) / 2 : 0), false);
  std::string fault;
  TRegexTree::AnyToken(Tree.Root.get(), [&](const TRegexTreeToken* t) {
    if (t->TokenType == rttTooLong) limit = std::min(limit, t->StartPos);
    if (t->StartPos > t->EndPos || t->StartPos < From || t->EndPos > To)
      fault = "token extent " + std::to_string(t->StartPos) + ".." + std::to_string(t->EndPos);
    else if (t->Parent && (t->StartPos < t->Parent->StartPos || t->EndPos > t->Parent->EndPos))
      fault = "child outside its parent at " + std::to_string(t->StartPos);
    else if (t->Next && t->Next->StartPos < t->EndPos)
      fault = "siblings overlap at " + std::to_string(t->Next->StartPos);
    else
      for (int32_t p = t->StartPos; p < t->EndPos; p += 2) covered[size_t((p - From) / 2)] = true;
    return !fault.empty();
  });
  for (int32_t p = From; fault.empty() && p < limit; p += 2)
    if (!covered[size_t((p - From) / 2)]) fault = "gap at " + std::to_string(p);
  return fault;
}

// Checks the extent invariant and asks every error token for its texts.
inline void CheckTree(const TRegexTree& Tree, int32_t From, int32_t To) {
  const std::string fault = TreeExtentFault(Tree, From, To);
  Check(fault.empty(), "parse tree: " + fault);
  TRegexTree::AnyToken(Tree.Root.get(), [&](const TRegexTreeToken* t) {
    if (t->IsError()) {
      Check(!t->ErrorMessage(Tree).empty(), "an error token without a message at " + std::to_string(t->StartPos));
      t->HelpTopic();
    }
    return false;
  });
}

}  // namespace vtq::fuzz
