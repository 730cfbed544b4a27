#pragma once
// The comparison of flavors: one regex parsed and explained once per
// distinct flavor of the chosen applications. When the explanations agree
// the caller builds the normal tree, topped by a summary; when they differ
// the explanations are merged into one tree that shows every stretch the
// flavors read differently once per group of flavors that agree.
//
// Main thread only: the parser and the preprocessor are process-wide.
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_preprocessor.h"
#include "flavors/regex_tree_flavored.h"
#include "flavors/replace_parser_flavored.h"
#include "tree/vantorique_tree.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq {

// One item of a comparison, and the merge state of its clones.
class TCompareFlavorBase {
 public:
  virtual ~TCompareFlavorBase() = default;

  std::u16string Name;                        // applications sharing the flavor, joined by " & "
  TVantoriqueTreeBase* Tree = nullptr;         // the explanation; owned by the flavor item
  const TVantoriqueTreeNode* Node = nullptr;   // where the merge stands
  const TVantoriqueTreeNode* Limit = nullptr;  // where this item's stretch ends; nil: the end of the chain
  const TVantoriqueTreeNode* Resync = nullptr; // where it goes on after a difference
  bool Done = false;                           // already named in a group of like texts

  void AddName(const std::u16string& AName) { Name += u" & " + AName; }
  // A clone standing at the first child of Node, with no limit.
  std::unique_ptr<TCompareFlavorBase> CloneForChildren() const;
  // A clone standing at Node, with Resync as its limit.
  std::unique_ptr<TCompareFlavorBase> CloneForMatch() const;
};

// True when the explanations at every item's Node equal the first's.
bool AllTreesEqual(const std::vector<TCompareFlavorBase*>& List);

class TCompareFlavorRegex : public TCompareFlavorBase {
 public:
  explicit TCompareFlavorRegex(TRegexFlavor AFlavor);
  std::unique_ptr<TRegexTreeFlavored> ParseTree;
  std::unique_ptr<TVantoriqueTree> OwnTree;
};

// One replacement item: the replacement text read by one replacement flavor
// against the groups of one regex flavor's parse tree.
class TCompareFlavorReplace : public TCompareFlavorBase {
 public:
  TCompareFlavorReplace(TRegexFlavor ARegexFlavor, TRegexReplaceFlavor AReplaceFlavor,
                        const TRegexTreeFlavored* ARegexTree);
  bool SameFlavors(TRegexFlavor ARegexFlavor, TRegexReplaceFlavor AReplaceFlavor) const;

  TRegexFlavor RegexFlavor;
  const TRegexTreeFlavored* RegexTree;  // the groups the replacement refers to; not owned
  std::unique_ptr<TRegexTreeReplaceFlavored> ReplaceTree;
  std::unique_ptr<TVantoriqueTreeReplace> OwnTree;
};

class TCompareFlavorsBase {
 public:
  virtual ~TCompareFlavorsBase() = default;
  // The decision both comparisons share, over the items that have nodes.
  static bool Finish(TVantoriqueTreeBase& Tree, const std::vector<TCompareFlavorBase*>& List);
};

class TCompareFlavorsRegex : public TCompareFlavorsBase {
 public:
  TCompareFlavorsRegex(TRegexFlavor Flavor, const std::u16string& Name);

  std::vector<std::unique_ptr<TCompareFlavorRegex>> Items;  // the first is the current flavor

  void AddFlavor(TRegexFlavor Flavor, const std::u16string& Name);
  const TRegexTreeFlavored* FindParseTree(TRegexFlavor Flavor) const;
  // True when the comparison filled Tree (or found nothing to show); False
  // when the caller builds Tree itself.
  bool Run(TVantoriqueTree& Tree, TKVEditorData& Text, const TRegexOptions& Options, TRegexPurpose Purpose);
};

class TCompareFlavorsReplace : public TCompareFlavorsBase {
 public:
  // RegexTree is the main regex parse tree, read with the current flavors.
  TCompareFlavorsReplace(const TCompareFlavorsRegex* ARegexComparison, const TRegexTreeFlavored* ARegexTree,
                         TRegexReplaceFlavor ReplaceFlavor, const std::u16string& Name);

  const TCompareFlavorsRegex* RegexComparison;  // its parse trees give the other regex flavors' groups; may be nil
  const TRegexTreeFlavored* RegexTree;
  std::vector<std::unique_ptr<TCompareFlavorReplace>> Items;  // the first is the current pair of flavors

  // Leaves the preset out when no parse tree of its regex flavor exists: the
  // regex comparison has none and the main regex is not empty.
  void AddFlavor(TRegexFlavor RegexFlavor, TRegexReplaceFlavor ReplaceFlavor, const std::u16string& Name);
  // As the regex comparison's Run.
  bool Run(TVantoriqueTreeReplace& Tree, TKVEditorData& Text, const TRegexOptions& Options);
};

// The process-wide parsers and preprocessor of the comparisons, made on first use.
TRegexParserFlavored& ComparisonRegexParser();
TRegexReplaceParserFlavored& ComparisonReplaceParser();
TRegexPreprocessor& ComparisonPreprocessor();

}  // namespace vtq
