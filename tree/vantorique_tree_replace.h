#pragma once
// The explanation of a replacement text: one node per replacement token,
// saying what it inserts or what the flavor ignores, and in detailed mode
// how the flavor copes with zero-length matches in a search-and-replace.
#include <string>

#include "flavors/regex_tree_flavored.h"
#include "tree/tree_node.h"

namespace vtq {

class TVantoriqueTreeReplace : public TVantoriqueTreeBase {
 public:
  // Replaces the tree by the explanation of the replacement text; Regex is
  // the parse tree of the regex it belongs to (nil: no zero-length notice).
  void Build(const TRegexTreeFlavored* Regex, const TRegexTreeReplaceFlavored* Replacement);

  // The description of a replacement token that gives a character by code.
  static std::u16string DescribeCharCode(const TRegexTreeToken* Token);
  // A node at the end of the replacement text.
  TVantoriqueTreeNode* AddNodeAtEnd();
  // The node added last inserts the named character.
  void SetInsertCharacterText(const std::u16string& Name);

 private:
  void ExplainToken(const TRegexTreeToken* T, bool& InQuote);
  void ExplainLiteralText(const TRegexTreeToken* T);
};

}  // namespace vtq
