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
#include "tree/vantorique_tree.h"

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

// The process-wide parser and preprocessor of the comparisons, made on first use.
TRegexParserFlavored& ComparisonRegexParser();
TRegexPreprocessor& ComparisonPreprocessor();

}  // namespace vtq
