#include "tree/compare_flavors.h"

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"

namespace vtq {

std::unique_ptr<TCompareFlavorBase> TCompareFlavorBase::CloneForChildren() const {
  auto c = std::make_unique<TCompareFlavorBase>();
  c->Name = Name;
  c->Tree = Tree;
  c->Node = Node->FirstChild.get();
  return c;
}

std::unique_ptr<TCompareFlavorBase> TCompareFlavorBase::CloneForMatch() const {
  auto c = std::make_unique<TCompareFlavorBase>();
  c->Name = Name;
  c->Tree = Tree;
  c->Node = Node;
  c->Limit = Resync;
  return c;
}

bool AllTreesEqual(const std::vector<TCompareFlavorBase*>& List) {
  for (size_t i = 1; i < List.size(); ++i)
    if (!TVantoriqueTreeNode::SameExplanation(List[0]->Node, List[i]->Node)) return false;
  return true;
}

TCompareFlavorRegex::TCompareFlavorRegex(TRegexFlavor AFlavor) : ParseTree(std::make_unique<TRegexTreeFlavored>()) {
  ParseTree->Flavor = AFlavor;
  ParseTree->FlavorName = FlavorNameMarker;
}

bool TCompareFlavorsBase::Finish(TVantoriqueTreeBase& Tree, const std::vector<TCompareFlavorBase*>& List) {
  if (List.empty()) {
    Tree.AlikeFlavors.clear();
    Tree.SameFlavor.clear();
    return true;
  }
  if (List.size() > 1 && !AllTreesEqual(List)) {
    Tree.AlikeFlavors.clear();
    Tree.SameFlavor.clear();
    Tree.BuildComparison(List);
    return true;
  }
  std::u16string names;
  for (const TCompareFlavorBase* item : List) {
    if (!names.empty()) names += u" & ";
    names += item->Name;
  }
  Tree.AlikeFlavors = names;
  Tree.SameFlavor.clear();
  return false;
}

TCompareFlavorsRegex::TCompareFlavorsRegex(TRegexFlavor Flavor, const std::u16string& Name) {
  Items.push_back(std::make_unique<TCompareFlavorRegex>(Flavor));
  Items.back()->Name = Name;
}

void TCompareFlavorsRegex::AddFlavor(TRegexFlavor Flavor, const std::u16string& Name) {
  for (size_t i = Items.size(); i-- > 0;)
    if (Items[i]->ParseTree->Flavor == Flavor) {
      Items[i]->AddName(Name);
      return;
    }
  Items.push_back(std::make_unique<TCompareFlavorRegex>(Flavor));
  Items.back()->Name = Name;
}

const TRegexTreeFlavored* TCompareFlavorsRegex::FindParseTree(TRegexFlavor Flavor) const {
  for (const auto& item : Items)
    if (item->ParseTree->Flavor == Flavor) return item->ParseTree.get();
  return nullptr;
}

bool TCompareFlavorsRegex::Run(TVantoriqueTree& Tree, TKVEditorData& Text, const TRegexOptions& Options,
                               TRegexPurpose Purpose) {
  if (Items.empty()) return false;
  if (Items.size() == 1) {
    Tree.AlikeFlavors.clear();
    Tree.SameFlavor = Items[0]->Name;
    return false;
  }
  std::vector<TCompareFlavorBase*> list;
  for (const auto& item : Items) {
    const TRegexFlavor flavor = item->ParseTree->Flavor;
    TKVEditorData* source = &Text;
    std::unique_ptr<TKVEditorDataUnicodeString> copy;
    if (RegexFlavorNeedsPreprocessor(flavor)) {
      copy = std::make_unique<TKVEditorDataUnicodeString>();
      TRegexPreprocessor& pre = ComparisonPreprocessor();
      pre.SetRegexFlavor(flavor);
      pre.Execute(Text, *copy, 0, Text.Size);
      source = copy.get();
    }
    auto options = std::make_unique<TRegexOptionsFlavored>();
    options->Assign(Options);
    options->RestrictToFlavor(flavor);
    item->ParseTree->Options = std::move(options);
    TRegexParserFlavored& parser = ComparisonRegexParser();
    parser.Helpful = Tree.Helpful;
    parser.Parse(source, 0, source->Size, item->ParseTree.get());
    item->OwnTree = std::make_unique<TVantoriqueTree>();
    item->OwnTree->Detailed = Tree.Detailed;
    item->OwnTree->Build(item->ParseTree.get(), Purpose);
    item->Tree = item->OwnTree.get();
    item->Node = item->OwnTree->Root.get();
    if (item->Node) list.push_back(item.get());
  }
  return Finish(Tree, list);
}

TRegexParserFlavored& ComparisonRegexParser() {
  static std::unique_ptr<TRegexParserFlavored> parser;
  if (!parser) parser = std::make_unique<TRegexParserFlavored>(false);
  return *parser;
}

TRegexPreprocessor& ComparisonPreprocessor() {
  static std::unique_ptr<TRegexPreprocessor> preprocessor;
  if (!preprocessor) preprocessor = std::make_unique<TRegexPreprocessor>();
  return *preprocessor;
}

}  // namespace vtq
