#include "app/dm_create.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

#include "app/create_dialogs.h"
#include "codegen/ui/dm_use.h"
#include "app/dm_vanto.h"
#include "editor/controls/editor_control_qt.h"
#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_tree_flavored.h"
#include "buffer/file_store.h"
#include "tree/compare_flavors.h"
#include "tree/tree_export.h"
#include "tree/vantorique_tree.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq {

TDMCreate::TDMCreate(TDMVanto& Vanto, QObject* Owner) : QObject(Owner), vanto_(Vanto) {
  setObjectName(QStringLiteral("DMCreate"));
  timer_.setInterval(kTimerInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
  CreateActions();
  CreateExportActions();
}

TDMCreate::~TDMCreate() {
  if (TDMUse* use = DMUse()) {
    use->RegexTree = nullptr;
    use->ReplaceTree = nullptr;
    use->RegexExplanation = nullptr;
    use->ReplaceExplanation = nullptr;
  }
}

void TDMCreate::FlavorChanged(const TVantoFlavor& Previous, bool PresetsEdited, bool Rebuild, bool Delayed) {
  const TVantoFlavor& current = vanto_.CurrentAction().Flavor;
  const TVantoFlavors& list = VantoFlavors();
  bool changed = false;
  if (PresetsEdited) {
    // The list's entry is the truth: the presets may have been edited.
    if (HasComparePreset()) {
      const int32_t index = list.IndexOfCaption(ComparePreset.Caption);
      if (index < 0 || !list[index].Compare) {
        ClearComparePreset();
        changed = true;
      } else if (list[index].Differs(ComparePreset)) {
        ComparePreset = list[index];
        changed = true;
      }
    }
    if (CompareWithAll && !list.HasComparisons(current, true)) {
      CompareWithAll = false;
      changed = true;
    }
  }
  // Comparing the regex with its own preset shows nothing: the preset it
  // came from takes its place when it can be compared with.
  if (HasComparePreset() && ComparePreset.Equals(current)) {
    if (Previous.Compare && list.IndexOfCaption(Previous.Caption) >= 0 && !Previous.Equals(current))
      ComparePreset = Previous;
    else
      ClearComparePreset();
    changed = true;
  }
  if (changed && Rebuild) {
    if (Delayed) {
      regex_dirty_ = regex_parse_ != nullptr;
      replace_dirty_ = replace_parse_ != nullptr;
      StartTimer();
    } else {
      BuildTrees(true);
    }
    if (OnRebuildTrees) OnRebuildTrees(Delayed);
  }
}

void TDMCreate::UpdateTrees(bool Force) {
  BuildTrees(Force);
  if (OnRebuildTrees) OnRebuildTrees(false);
}

void TDMCreate::SetTrees(QTreeWidget* RegexTree, QTreeWidget* ReplaceTree, QComboBox* Detail) {
  regex_widget_ = RegexTree;
  replace_widget_ = ReplaceTree;
  detail_combo_ = Detail;
}

bool TDMCreate::Detailed() const { return detail_combo_ && detail_combo_->currentIndex() == 1; }

void TDMCreate::RegexChanged(bool Delay) {
  regex_dirty_ = replace_dirty_ = true;
  if (Delay)
    StartTimer();
  else
    BuildTrees(false);
}

void TDMCreate::StartTimer() {
  const auto length = static_cast<int32_t>(vanto_.CurrentAction().Regex.size());
  ticks_needed_ = std::min(length / 256 + 1, 8);
  ticks_ = 0;
  timer_.start();
}

// The trees are explained only while the panel's tree control exists.
void TDMCreate::TimerTick() {
  if (++ticks_ > ticks_needed_ && regex_widget_ && regex_widget_->testAttribute(Qt::WA_WState_Created))
    BuildTrees(false);
}

// The pass that made the tree has freed the tokens of the one before: what
// points into them goes at once. The Use panel takes a code written from the
// explanation with the regex's tree of a match or split action, with the
// replacement's of a replace action, which follows the regex's.
void TDMCreate::SetRegexTree(TRegexTreeFlavored* Tree, bool Delay) {
  regex_parse_ = Tree;
  TreeArrived(true, Delay);
}

void TDMCreate::SetReplaceTree(TRegexTreeReplaceFlavored* Tree, bool Delay) {
  replace_parse_ = Tree;
  TreeArrived(false, Delay);
}

void TDMCreate::TreeArrived(bool Regex, bool Delay) {
  DropExplanations(Regex);
  // The replacement's explanation reads the regex's groups: it follows the regex.
  if (Regex) regex_dirty_ = true;
  replace_dirty_ = true;
  if (Delay)
    StartTimer();
  else
    BuildTrees(false, (vanto_.CurrentAction().Purpose == rpReplace) != Regex);
}

void TDMCreate::ForgetTree(const TRegexTree* Tree) {
  if (!Tree || (Tree != regex_parse_ && Tree != replace_parse_)) return;
  const bool regex = Tree == regex_parse_;
  if (Tree == replace_parse_) replace_parse_ = nullptr;
  DropExplanations(regex);
  if (!regex) return;
  regex_parse_ = nullptr;
  // Nothing is inserted into a regex without a tree.
  if (generator_) generator_->Tree = nullptr;
  ClearContext();
}

// The insertion context keeps its place (the caret's, until the rebuild
// finds its node again) but no token of the freed tree. The replacement's
// explanation is built against the regex's tree: it goes with either.
void TDMCreate::DropExplanations(bool Regex) {
  TDMUse* use = DMUse();
  if (use) use->ReplaceExplanation = nullptr;
  ReplaceContextToken = nullptr;
  replace_tree_.reset();
  replace_comparison_.reset();
  std::vector<QTreeWidget*> widgets{replace_widget_};
  if (Regex) {
    if (use) use->RegexExplanation = nullptr;
    ContextToken = nullptr;
    if (generator_) generator_->Token = nullptr;
    TokenInClass = TokenSoleClassItem = false;
    NodeFix = 0;
    InsertInClass = InsertInLookbehind = false;
    regex_tree_.reset();
    regex_comparison_.reset();
    widgets.push_back(regex_widget_);
  }
  for (QTreeWidget* widget : widgets) {
    if (!widget) continue;
    for (QTreeWidgetItemIterator it(widget); *it; ++it) (*it)->setData(0, kTokenRole, QVariant::fromValue(quintptr(0)));
  }
}

std::unique_ptr<TKVEditorFile> TDMCreate::ExportTree(int Kind, const std::u16string& Title, uint8_t Format) {
  if (timer_.isActive() || !regex_tree_) BuildTrees(false, false);
  const TVantoAction& action = vanto_.CurrentAction();
  if (!regex_tree_) {
    auto empty = std::make_unique<TKVEditorFile>();
    empty->Reset(encUtf8);
    return empty;
  }
  return regex_tree_->Export(Kind != 0, Title, action, replace_tree_.get(), Format);
}

bool TDMCreate::Comparing() const { return CompareWithAll || ComparePreset.Compare; }

// The comparison with the ticked presets whose regex flavor differs from the
// action's, or with the compare preset; kept until the next rebuild, since
// the replacement's comparison reads its parse trees.
bool TDMCreate::CompareRegex() {
  regex_comparison_.reset();
  const TVantoAction& action = vanto_.CurrentAction();
  if (!regex_parse_ || action.Regex.empty() || !Comparing()) return false;
  regex_comparison_ = std::make_unique<TCompareFlavorsRegex>(regex_parse_->Flavor, regex_parse_->FlavorName);
  if (CompareWithAll) {
    const TVantoFlavors& list = VantoFlavors();
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list[i].Compare && list[i].RegexFlavor != regex_parse_->Flavor)
        regex_comparison_->AddFlavor(list[i].RegexFlavor, list[i].Caption);
  } else {
    regex_comparison_->AddFlavor(ComparePreset.RegexFlavor, ComparePreset.Caption);
  }
  TKVEditorDataUnicodeString text(action.Regex);
  return regex_comparison_->Run(*regex_tree_, text, *action.Options, action.Purpose);
}

// The replacement read by the ticked presets' pairs of flavors. Its
// explanation may point into the comparison's trees: they are kept with it.
bool TDMCreate::CompareReplace() {
  replace_comparison_.reset();
  const TVantoAction& action = vanto_.CurrentAction();
  if (!replace_parse_ || action.Replace.empty() || !Comparing()) return false;
  const TRegexReplaceFlavor flavor = replace_parse_->ReplaceFlavor;
  replace_comparison_ = std::make_unique<TCompareFlavorsReplace>(regex_comparison_.get(), regex_parse_, flavor,
                                                                 replace_parse_->FlavorName);
  if (CompareWithAll) {
    const TVantoFlavors& list = VantoFlavors();
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVantoFlavor& preset = list[i];
      if (preset.Compare && preset.HasReplace &&
          (preset.RegexFlavor != regex_parse_->Flavor || preset.ReplaceFlavor != flavor))
        replace_comparison_->AddFlavor(preset.RegexFlavor, preset.ReplaceFlavor, preset.Caption);
    }
  } else if (ComparePreset.HasReplace) {
    replace_comparison_->AddFlavor(ComparePreset.RegexFlavor, ComparePreset.ReplaceFlavor, ComparePreset.Caption);
  }
  TKVEditorDataUnicodeString text(action.Replace);
  return replace_comparison_->Run(*replace_tree_, text, *action.Options);
}

void TDMCreate::BuildTrees(bool Force, bool GenerateCode) {
  timer_.stop();
  const TVantoAction& action = vanto_.CurrentAction();
  const bool regex = Force || regex_dirty_ || !regex_tree_;
  // The replacement's explanation is built against the regex's.
  const bool replace = regex || replace_dirty_ || !replace_tree_;
  regex_dirty_ = replace_dirty_ = false;
  if (regex) {
    DropExplanations(true);
    regex_source_ = std::make_unique<TKVEditorDataUnicodeString>(action.Regex);
    if (regex_parse_) {
      regex_tree_ = std::make_unique<TVantoriqueTree>();
      regex_tree_->Helpful = action.Helpful;
      regex_tree_->Detailed = Detailed();
      if (!CompareRegex()) regex_tree_->Build(regex_parse_, action.Purpose);
    }
    if (regex_widget_) Fill(regex_widget_, regex_tree_ ? regex_tree_->Root.get() : nullptr);
  }
  if (replace) {
    if (!regex) DropExplanations(false);
    if (regex_parse_ && replace_parse_ && action.Purpose == rpReplace && action.Flavor.HasReplace) {
      replace_tree_ = std::make_unique<TVantoriqueTreeReplace>();
      replace_tree_->Helpful = action.Helpful;
      replace_tree_->Detailed = Detailed();
      if (!CompareReplace()) replace_tree_->Build(regex_parse_, replace_parse_);
    }
    if (replace_widget_) Fill(replace_widget_, replace_tree_ ? replace_tree_->Root.get() : nullptr);
  }
  if (TDMUse* use = DMUse()) {
    use->RegexExplanation = regex_tree_.get();
    use->ReplaceExplanation = replace_tree_.get();
    if (GenerateCode && use->NeedsRegexTree()) use->Generate();
  }
  UpdateExportActions();
  if (regex) SyncRegexTreeToCaret();
  if (replace) SyncReplaceTreeToCaret();
}

// The nodes are added breadth by breadth with a list of their own, so that
// no depth of the tree reaches the stack.
void TDMCreate::Fill(QTreeWidget* Widget, const TVantoriqueTreeNode* Root) {
  Widget->setUpdatesEnabled(false);
  Widget->clear();
  struct TPending {
    const TVantoriqueTreeNode* First;
    QTreeWidgetItem* Parent;
  };
  std::vector<TPending> pending{{Root, nullptr}};
  while (!pending.empty()) {
    const TPending chain = pending.back();
    pending.pop_back();
    for (const TVantoriqueTreeNode* node = chain.First; node; node = node->NextSibling.get()) {
      // A repetition node goes before its parent's other children.
      auto* item = new QTreeWidgetItem;
      const int count = chain.Parent ? chain.Parent->childCount() : Widget->topLevelItemCount();
      int at = count;
      if (node->ImageIndex == kRepetitionImageIndex) {
        auto child = [&](int I) { return chain.Parent ? chain.Parent->child(I) : Widget->topLevelItem(I); };
        for (at = 0; at < count && child(at)->data(0, kImageRole).toInt() == kRepetitionImageIndex;) ++at;
      }
      if (chain.Parent)
        chain.Parent->insertChild(at, item);
      else
        Widget->insertTopLevelItem(at, item);
      item->setData(0, kImageRole, node->ImageIndex);
      item->setText(0, QString::fromStdU16String(node->Text));
      item->setData(0, kStartRole, node->StartPos);
      item->setData(0, kEndRole, node->EndPos);
      item->setData(0, kHelpRole, QString::fromStdU16String(node->HelpTopic));
      // The parse trees are the module's own: their tokens may be changed through the context.
      item->setData(0, kTokenRole, QVariant::fromValue(reinterpret_cast<quintptr>(node->Token)));
      item->setData(0, kFixRole, static_cast<uint>(node->ContextCode));
      if (node->FirstChild) pending.push_back({node->FirstChild.get(), item});
    }
  }
  Widget->expandAll();
  Widget->setUpdatesEnabled(true);
}

std::u16string TDMCreate::SelectedHelpTopic(bool Replace) const {
  const QTreeWidget* tree = Replace ? replace_widget_ : regex_widget_;
  const QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
  return item && item->isSelected() ? item->data(0, kHelpRole).toString().toStdU16String() : std::u16string();
}

int32_t TDMCreate::ItemStart(const QTreeWidgetItem* Item) { return Item->data(0, kStartRole).toInt(); }
int32_t TDMCreate::ItemEnd(const QTreeWidgetItem* Item) { return Item->data(0, kEndRole).toInt(); }

TRegexTreeToken* TDMCreate::ItemToken(const QTreeWidgetItem* Item) {
  return reinterpret_cast<TRegexTreeToken*>(Item->data(0, kTokenRole).value<quintptr>());
}
uint8_t TDMCreate::ItemFix(const QTreeWidgetItem* Item) { return static_cast<uint8_t>(Item->data(0, kFixRole).toUInt()); }

void TDMCreate::SetBoxes(TKVStringEditorControl* Regex, TKVStringEditorControl* Replace) {
  regex_box_ = Regex;
  replace_box_ = Replace;
}

// The caret counts as the end of a node ending there at the end of the text,
// or when a selection runs up to it from before.
bool TDMCreate::AtEndOfBox(TKVStringEditorControl* Box, int32_t Caret) {
  if (Caret == static_cast<int32_t>(Box->GetText().size() * sizeof(char16_t))) return true;
  const int32_t from = Box->GetSelectionFrom();
  return from != Box->GetSelectionTo() && from < Caret;
}

// Down the matching items: at each level the first item whose stretch holds
// the offset, then its children; the deepest match wins.
QTreeWidgetItem* TDMCreate::FindNodeAtOffset(QTreeWidget* Widget, int32_t Offset, bool AtEnd) {
  auto matches = [Offset, AtEnd](const QTreeWidgetItem* Item) {
    return ItemStart(Item) <= Offset && (Offset < ItemEnd(Item) || (AtEnd && Offset == ItemEnd(Item)));
  };
  QTreeWidgetItem* found = nullptr;
  int count = Widget->topLevelItemCount();
  auto child = [Widget, &found](int I) { return found ? found->child(I) : Widget->topLevelItem(I); };
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (int i = 0; i < count; ++i)
      if (QTreeWidgetItem* item = child(i); matches(item)) {
        found = item;
        count = item->childCount();
        deeper = true;
        break;
      }
  }
  return found;
}

void TDMCreate::SyncRegexTreeToCaret() {
  if (UpdatePending() || !regex_box_) return;
  const int32_t c = regex_box_->GetCaretOffset();
  QTreeWidgetItem* found = regex_widget_ ? FindNodeAtOffset(regex_widget_, c, AtEndOfBox(regex_box_, c)) : nullptr;
  if (found) {
    const QSignalBlocker blocker(regex_widget_);
    regex_widget_->setCurrentItem(found);
    regex_widget_->scrollToItem(found);
  }
  if (c == 0 || !found)
    SetRegexInsertContext(nullptr, 0, 0);
  else
    SetRegexInsertContext(ItemToken(found), c, ItemFix(found));
}

void TDMCreate::SyncReplaceTreeToCaret() {
  if (UpdatePending() || !replace_box_) return;
  const int32_t c = replace_box_->GetCaretOffset();
  QTreeWidgetItem* found =
      replace_widget_ ? FindNodeAtOffset(replace_widget_, c, AtEndOfBox(replace_box_, c)) : nullptr;
  if (found) {
    const QSignalBlocker blocker(replace_widget_);
    replace_widget_->setCurrentItem(found);
    replace_widget_->scrollToItem(found);
  }
  if (c == 0 || !found)
    SetReplaceInsertContext(nullptr, 0);
  else
    SetReplaceInsertContext(ItemToken(found), c);
}

TDMCreate*& DMCreate() {
  static TDMCreate* create = nullptr;
  return create;
}

}  // namespace vtq
