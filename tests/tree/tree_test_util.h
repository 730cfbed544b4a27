#pragma once
// Building explanation trees of regexes for the tests, and writing a tree as
// text: one line per node with its depth, icon, stretch (in characters),
// context code, help topic and text.
#include <memory>
#include <string>
#include <vector>

#include "../flavors/flavored_parser_test_util.h"
#include "platform/utf.h"
#include "tree/vantorique_tree.h"

namespace vtq::testing {

struct Explained {
  FlavoredParse Parse;
  std::unique_ptr<TVantoriqueTree> Tree;
};

struct ExplainOptions {
  bool Detailed = false;
  bool Helpful = false;
  TRegexPurpose Purpose = rpMatch;
  OptionSetter SetOptions;
};

inline Explained Explain(int flavor, const std::u16string& regex, const ExplainOptions& o = {}) {
  Explained e;
  e.Parse = ParseFlavored(flavor, regex, o.Helpful, o.SetOptions);
  e.Tree = std::make_unique<TVantoriqueTree>();
  e.Tree->Detailed = o.Detailed;
  e.Tree->Helpful = o.Helpful;
  e.Tree->Build(e.Parse.Tree.get(), o.Purpose);
  return e;
}

inline void SerializeNodes(const TVantoriqueTreeNode* n, int depth, std::string& out) {
  for (; n; n = n->NextSibling.get()) {
    out += std::to_string(depth) + "\t" + std::to_string(n->ImageIndex) + "\t" + std::to_string(n->StartPos / 2) +
           "-" + std::to_string(n->EndPos / 2) + "\t" + std::to_string(n->ContextCode) + "\t" +
           Utf16ToUtf8(n->HelpTopic) + "\t" + Utf16ToUtf8(n->Text) + "\n";
    SerializeNodes(n->FirstChild.get(), depth + 1, out);
  }
}

inline std::string Serialize(const TVantoriqueTreeBase& tree) {
  std::string out;
  SerializeNodes(tree.Root.get(), 0, out);
  return out;
}

// Nodes in document order.
template <class F>
void ForEachNode(const TVantoriqueTreeNode* n, F&& f) {
  for (; n; n = n->NextSibling.get()) {
    f(n);
    ForEachNode(n->FirstChild.get(), f);
  }
}

inline const TVantoriqueTreeNode* FindNode(const TVantoriqueTreeBase& tree, const std::u16string& text) {
  const TVantoriqueTreeNode* found = nullptr;
  ForEachNode(tree.Root.get(), [&](const TVantoriqueTreeNode* n) {
    if (!found && n->Text == text) found = n;
  });
  return found;
}

// The texts of the top-level nodes.
inline std::vector<std::u16string> TopTexts(const TVantoriqueTreeBase& tree) {
  std::vector<std::u16string> texts;
  for (const TVantoriqueTreeNode* n = tree.Root.get(); n; n = n->NextSibling.get()) texts.push_back(n->Text);
  return texts;
}

inline int CountNodes(const TVantoriqueTreeBase& tree) {
  int count = 0;
  ForEachNode(tree.Root.get(), [&](const TVantoriqueTreeNode*) { ++count; });
  return count;
}

}  // namespace vtq::testing
