/*
 * Parses and explains one text once per distinct flavor, then decides whether the caller builds
 * the normal tree or gets a merged one. Both Run methods go through RunItems, which has each item
 * explained and passes those with nodes to Finish. The parsers and the preprocessor are shared by
 * all comparisons, so each item sets them to its own flavor and settings before use. A replacement
 * comparison borrows the parse trees of the main regex and of the regex comparison; these must
 * outlive it and be filled before it runs.
 */
#include "tree/compare_flavors.h"

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"

namespace vtq {

namespace {

// The text as the comparison's preprocessor, set to a flavor, leaves it:
// Text itself, or a copy held by Copy when the flavor needs preprocessing.
TKVEditorData* Preprocessed(TKVEditorData& Text, std::unique_ptr<TKVEditorDataUnicodeString>& Copy) {
  // The caller must set the preprocessor's flavor first, since Enabled and Execute depend on it.
  // The pointer returned may lead into Copy, so Copy has to live until the parse is over.
  TRegexPreprocessor& pre = ComparisonPreprocessor();
  if (!pre.Enabled) return &Text;
  Copy = std::make_unique<TKVEditorDataUnicodeString>();
  pre.Execute(Text, *Copy, 0, Text.Size);
  return Copy.get();
}

// The frame both comparisons run in: no item leaves the tree to the caller,
// one item tops it with the same-flavor summary; otherwise each item is
// explained by Explain, which fills its OwnTree, and Finish decides over the
// items whose explanation has nodes.
template <class Item, class F>
bool RunItems(TVantoriqueTreeBase& Tree, const std::vector<std::unique_ptr<Item>>& Items, F&& Explain) {
  if (Items.empty()) return false;
  // With one flavor there is nothing to compare, so Explain is not called and the item's parse
  // tree stays as its constructor left it.
  if (Items.size() == 1) {
    Tree.AlikeFlavors.clear();
    Tree.SameFlavor = Items[0]->Name;
    return false;
  }
  std::vector<TCompareFlavorBase*> list;
  for (const auto& item : Items) {
    Explain(*item);
    item->Tree = item->OwnTree.get();
    item->Node = item->OwnTree->Root.get();
    // An explanation without nodes is dropped from the list but not from Items. Three items of
    // which one is empty are thus decided over two.
    if (item->Node) list.push_back(item.get());
  }
  return TCompareFlavorsBase::Finish(Tree, list);
}

}  // namespace

// Node must not be null; if it has no children, the clone's Node is null. The clone has the name
// and borrowed pointers but no trees of its own, so the item that owns the explanation must
// outlive it.
std::unique_ptr<TCompareFlavorBase> TCompareFlavorBase::CloneForChildren() const {
  auto c = std::make_unique<TCompareFlavorBase>();
  c->Name = Name;
  c->Tree = Tree;
  c->Node = Node->FirstChild.get();
  return c;
}

// The clone covers the siblings from Node up to, but not including, Resync. With Node at the
// second sibling and Resync at the fourth, it covers the second and third; a null Resync lets it
// run to the end of the chain.
std::unique_ptr<TCompareFlavorBase> TCompareFlavorBase::CloneForMatch() const {
  auto c = std::make_unique<TCompareFlavorBase>();
  c->Name = Name;
  c->Tree = Tree;
  c->Node = Node;
  c->Limit = Resync;
  return c;
}

// Each item is compared with the first only. The loop starts at 1, so an empty list or a single
// item counts as equal and List[0] is not read.
bool AllTreesEqual(const std::vector<TCompareFlavorBase*>& List) {
  for (size_t i = 1; i < List.size(); ++i)
    if (!TVantoriqueTreeNode::SameExplanation(List[0]->Node, List[i]->Node)) return false;
  return true;
}

// Each item gets the same marker as its FlavorName; what tells the items apart is Flavor, and the
// application names are kept in Name.
TCompareFlavorRegex::TCompareFlavorRegex(TRegexFlavor AFlavor) : ParseTree(std::make_unique<TRegexTreeFlavored>()) {
  ParseTree->Flavor = AFlavor;
  ParseTree->FlavorName = FlavorNameMarker;
}

// The regex tree is borrowed and may be null, in which case the replacement is read without any
// group checks.
TCompareFlavorReplace::TCompareFlavorReplace(TRegexFlavor ARegexFlavor, TRegexReplaceFlavor AReplaceFlavor,
                                             const TRegexTreeFlavored* ARegexTree)
    : RegexFlavor(ARegexFlavor), RegexTree(ARegexTree), ReplaceTree(std::make_unique<TRegexTreeReplaceFlavored>()) {
  ReplaceTree->ReplaceFlavor = AReplaceFlavor;
  ReplaceTree->FlavorName = FlavorNameMarker;
}

// Both flavors must match: the same replacement flavor over another regex flavor refers to other
// groups and needs an item of its own.
bool TCompareFlavorReplace::SameFlavors(TRegexFlavor ARegexFlavor, TRegexReplaceFlavor AReplaceFlavor) const {
  return RegexFlavor == ARegexFlavor && ReplaceTree->ReplaceFlavor == AReplaceFlavor;
}

// The result tells the caller who builds the tree: true means it is settled here, false means the
// caller builds it. Each path sets or clears both summary names, so none is left over from an
// earlier run.
bool TCompareFlavorsBase::Finish(TVantoriqueTreeBase& Tree, const std::vector<TCompareFlavorBase*>& List) {
  // No item had any nodes, so there is nothing to show. True keeps the caller from building a
  // tree.
  if (List.empty()) {
    Tree.AlikeFlavors.clear();
    Tree.SameFlavor.clear();
    return true;
  }
  // Only explanations that differ are merged. A single remaining item falls through to the summary
  // below, even if others were dropped for having no nodes.
  if (List.size() > 1 && !AllTreesEqual(List)) {
    Tree.AlikeFlavors.clear();
    Tree.SameFlavor.clear();
    Tree.BuildComparison(List);
    return true;
  }
  // An item's Name may already be a joined list: "A & B" and "C" become "A & B & C".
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

// Keeps one item per flavor, so each flavor is parsed once: adding the same flavor as "A" and then
// "B" leaves one item named "A & B". Counting down with i-- > 0 ends properly at zero although
// size_t is unsigned.
void TCompareFlavorsRegex::AddFlavor(TRegexFlavor Flavor, const std::u16string& Name) {
  for (size_t i = Items.size(); i-- > 0;)
    if (Items[i]->ParseTree->Flavor == Flavor) {
      Items[i]->AddName(Name);
      return;
    }
  Items.push_back(std::make_unique<TCompareFlavorRegex>(Flavor));
  Items.back()->Name = Name;
}

// The tree stays owned by its item. It exists from the moment the flavor is added, but only Run
// fills it.
const TRegexTreeFlavored* TCompareFlavorsRegex::FindParseTree(TRegexFlavor Flavor) const {
  for (const auto& item : Items)
    if (item->ParseTree->Flavor == Flavor) return item->ParseTree.get();
  return nullptr;
}

bool TCompareFlavorsRegex::Run(TVantoriqueTree& Tree, TKVEditorData& Text, const TRegexOptions& Options,
                               TRegexPurpose Purpose) {
  return RunItems(Tree, Items, [&](TCompareFlavorRegex& item) {
    const TRegexFlavor flavor = item.ParseTree->Flavor;
    std::unique_ptr<TKVEditorDataUnicodeString> copy;
    // Has to come before Preprocessed, which works with whatever flavor was set last.
    ComparisonPreprocessor().SetRegexFlavor(flavor);
    TKVEditorData* source = Preprocessed(Text, copy);
    auto options = std::make_unique<TRegexOptionsFlavored>();
    // Each item restricts a copy of its own; restricting a shared object would carry one flavor's
    // limits over to the next.
    options->Assign(Options);
    options->RestrictToFlavor(flavor);
    item.ParseTree->Options = std::move(options);
    TRegexParserFlavored& parser = ComparisonRegexParser();
    parser.Helpful = Tree.Helpful;
    parser.Parse(source, 0, source->Size, item.ParseTree.get());
    item.OwnTree = std::make_unique<TVantoriqueTree>();
    // Detailed is copied before Build, so the item's explanation is made at the same level of
    // detail as the caller's tree.
    item.OwnTree->Detailed = Tree.Detailed;
    item.OwnTree->Build(item.ParseTree.get(), Purpose);
  });
}

TCompareFlavorsReplace::TCompareFlavorsReplace(const TCompareFlavorsRegex* ARegexComparison,
                                               const TRegexTreeFlavored* ARegexTree, TRegexReplaceFlavor ReplaceFlavor,
                                               const std::u16string& Name)
    : RegexComparison(ARegexComparison), RegexTree(ARegexTree) {
  // Without a main tree the regex flavor is only a placeholder, TRegexFlavor(0), and the item has
  // no groups to check against.
  Items.push_back(std::make_unique<TCompareFlavorReplace>(
      ARegexTree ? ARegexTree->Flavor : TRegexFlavor(0), ReplaceFlavor, ARegexTree));
  Items.back()->Name = Name;
}

void TCompareFlavorsReplace::AddFlavor(TRegexFlavor RegexFlavor, TRegexReplaceFlavor ReplaceFlavor,
                                       const std::u16string& Name) {
  for (size_t i = Items.size(); i-- > 0;)
    if (Items[i]->SameFlavors(RegexFlavor, ReplaceFlavor)) {
      Items[i]->AddName(Name);
      return;
    }
  // The main tree is tried first, then the regex comparison's tree for that flavor. Only the
  // pointer is stored, so the tree's owner must outlive this item.
  const TRegexTreeFlavored* regex = nullptr;
  if (RegexTree && RegexTree->Flavor == RegexFlavor)
    regex = RegexTree;
  else if (RegexComparison)
    regex = RegexComparison->FindParseTree(RegexFlavor);
  // An empty regex has no groups in any flavor: the main tree answers every
  // group check as the wanted flavor's tree would.
  if (!regex && RegexTree && !RegexTree->Root) regex = RegexTree;
  // The name is dropped along with the item, so this application will not appear in the summary.
  if (!regex) return;
  Items.push_back(std::make_unique<TCompareFlavorReplace>(RegexFlavor, ReplaceFlavor, regex));
  Items.back()->Name = Name;
}

bool TCompareFlavorsReplace::Run(TVantoriqueTreeReplace& Tree, TKVEditorData& Text, const TRegexOptions& Options) {
  return RunItems(Tree, Items, [&](TCompareFlavorReplace& item) {
    const TRegexReplaceFlavor flavor = item.ReplaceTree->ReplaceFlavor;
    std::unique_ptr<TKVEditorDataUnicodeString> copy;
    ComparisonPreprocessor().SetReplaceFlavor(flavor);
    TKVEditorData* source = Preprocessed(Text, copy);
    auto options = std::make_unique<TRegexOptionsFlavored>();
    options->Assign(Options);
    options->RestrictToReplaceFlavor(flavor);
    item.ReplaceTree->Options = std::move(options);
    TRegexReplaceParserFlavored& parser = ComparisonReplaceParser();
    parser.Helpful = Tree.Helpful;
    const TRegexTreeFlavored* groups = item.RegexTree;
    // The checks point into this comparison's trees: unbound on every way out.
    struct Unbind {
      TRegexReplaceParserFlavored& P;
      // The parser outlives this comparison, and its two callbacks hold a plain pointer to a
      // borrowed tree. Clearing them in a destructor also covers a parse or build that raises.
      ~Unbind() {
        P.OnCheckBackRef = nullptr;
        P.OnCheckBackRefCanNonParticipating = nullptr;
      }
    } unbind{parser};
    // With no tree the callbacks stay null, and Build below is handed a null pointer for the
    // groups.
    if (groups) {
      parser.OnCheckBackRef = [groups](int32_t Number, const std::u16string& GroupName, bool ReplacementText) {
        return groups->CheckBackRef(Number, GroupName, ReplacementText);
      };
      parser.OnCheckBackRefCanNonParticipating = [groups](int32_t Number, const std::u16string& GroupName) {
        return groups->GroupMayNotParticipate(Number, GroupName);
      };
    }
    parser.Parse(source, 0, source->Size, item.ReplaceTree.get());
    item.OwnTree = std::make_unique<TVantoriqueTreeReplace>();
    item.OwnTree->Detailed = Tree.Detailed;
    item.OwnTree->Build(groups, item.ReplaceTree.get());
  });
}

// Made once and kept until the process ends. Settings and callbacks persist between calls, so
// users set what they need each time; the null test has no lock, which is why this belongs to the
// main thread.
TRegexParserFlavored& ComparisonRegexParser() {
  static std::unique_ptr<TRegexParserFlavored> parser;
  if (!parser) parser = std::make_unique<TRegexParserFlavored>(false);
  return *parser;
}

TRegexReplaceParserFlavored& ComparisonReplaceParser() {
  static std::unique_ptr<TRegexReplaceParserFlavored> parser;
  if (!parser) parser = std::make_unique<TRegexReplaceParserFlavored>(false);
  return *parser;
}

// Callers pick a flavor with SetRegexFlavor or SetReplaceFlavor before use; the regex and
// replacement comparisons share this one object, so the last call decides.
TRegexPreprocessor& ComparisonPreprocessor() {
  static std::unique_ptr<TRegexPreprocessor> preprocessor;
  if (!preprocessor) preprocessor = std::make_unique<TRegexPreprocessor>();
  return *preprocessor;
}

}  // namespace vtq
