#pragma once
// Building explanation trees of regexes for the tests, and writing a tree as
// text: one line per node with its depth, icon, stretch (in characters),
// context code, help topic and text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../flavors/flavored_parser_test_util.h"
#include "flavors/replace_parser_flavored.h"
#include "platform/utf.h"
#include "support/golden.h"
#include "tree/vantorique_tree.h"

namespace vtq::testing {

using Texts = std::vector<std::u16string>;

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

// A replacement text read by one replacement flavor against a regex's groups.
struct ReplaceParse {
  std::unique_ptr<TKVEditorDataUnicodeString> Source;
  std::unique_ptr<TRegexTreeReplaceFlavored> Tree;
};

inline ReplaceParse ParseReplaceFlavored(TRegexReplaceParserFlavored& parser, int flavor,
                                         const std::u16string& replacement, const TRegexTree* groups,
                                         bool helpful = false) {
  ReplaceParse r;
  r.Source = std::make_unique<TKVEditorDataUnicodeString>(replacement);
  r.Tree = std::make_unique<TRegexTreeReplaceFlavored>();
  r.Tree->ReplaceFlavor = TRegexReplaceFlavor(flavor);
  r.Tree->FlavorName = RegexReplaceFlavorName(flavor);
  auto options = std::make_unique<TRegexOptionsFlavored>();
  options->RestrictToReplaceFlavor(TRegexReplaceFlavor(flavor));
  r.Tree->Options = std::move(options);
  parser.Helpful = helpful;
  parser.OnCheckBackRef = [groups](int32_t n, const std::u16string& name, bool replacementText) {
    return groups->CheckBackRef(n, name, replacementText);
  };
  parser.OnCheckBackRefCanNonParticipating = [groups](int32_t n, const std::u16string& name) {
    return groups->GroupMayNotParticipate(n, name);
  };
  parser.Parse(r.Source.get(), 0, r.Source->Size, r.Tree.get());
  parser.OnCheckBackRef = nullptr;
  parser.OnCheckBackRefCanNonParticipating = nullptr;
  return r;
}

// The first replacement flavor with every index of `with` and none of
// `without`; -1 when none has that combination.
inline int FirstReplaceFlavorWith(std::initializer_list<int> with, std::initializer_list<int> without,
                                  const TAspectSet9& noneOf = {}) {
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
    bool ok = true;
    for (int i : with) ok = ok && ReplaceFlavorHas(f, i);
    for (int i : without) ok = ok && !ReplaceFlavorHas(f, i);
    for (int i = 0; i < 128 && ok; ++i) ok = !(noneOf.Contains(uint8_t(i)) && ReplaceFlavorHas(f, i));
    if (ok) return f;
  }
  return -1;
}

// CR and LF written as \r and \n, so that every node takes one line.
inline std::string EscapeLineBreaks(std::string text) {
  for (size_t i; (i = text.find_first_of("\r\n")) != std::string::npos;)
    text.replace(i, 1, text[i] == '\r' ? "\\r" : "\\n");
  return text;
}

inline void SerializeNodes(const TVantoriqueTreeNode* n, int depth, std::string& out) {
  for (; n; n = n->NextSibling.get()) {
    out += std::to_string(depth) + "\t" + std::to_string(n->ImageIndex) + "\t" + std::to_string(n->StartPos / 2) +
           "-" + std::to_string(n->EndPos / 2) + "\t" + std::to_string(n->ContextCode) + "\t" +
           Utf16ToUtf8(n->HelpTopic) + "\t" + EscapeLineBreaks(Utf16ToUtf8(n->Text)) + "\n";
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

// The golden rows of a tree: the prefix, then one node per row; "(empty)"
// for a tree without nodes.
inline std::string GoldenRows(const std::string& prefix, const TVantoriqueTreeBase& tree) {
  std::istringstream nodes(Serialize(tree));
  std::string rows, line;
  while (std::getline(nodes, line)) rows += prefix + "\t" + line + "\n";
  return rows.empty() ? prefix + "\t(empty)\n" : rows;
}

// Compares the text with a golden file of the test data, line by line
// (VTQ_UPDATE_GOLDEN=1 rewrites it).
inline void ExpectGolden(const std::string& name, const std::string& actual) {
  test::ExpectGoldenFile(std::string(VTQ_SOURCE_DIR) + "/tests/tree/data/" + name, actual);
}

}  // namespace vtq::testing
