#include "app/dm_create.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

#include "app/dm_use.h"
#include "app/dm_vanto.h"
#include "editor/controls/editor_control_qt.h"
#include "buffer/unicode_string_data.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "flavors/replace_parser_flavored.h"
#include "tree/vantorique_tree.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq {

TDMCreate::TDMCreate(TDMVanto& Vanto, QObject* Owner) : QObject(Owner), vanto_(Vanto) {
  setObjectName(QStringLiteral("DMCreate"));
  timer_.setInterval(kTimerInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
  CreateActions();
}

TDMCreate::~TDMCreate() {
  if (TDMUse* use = DMUse()) {
    use->RegexTree = nullptr;
    use->ReplaceTree = nullptr;
    use->RegexExplanation = nullptr;
    use->ReplaceExplanation = nullptr;
  }
}

void TDMCreate::FlavorChanged(const TVantoFlavor& /*Previous*/, bool /*PresetsEdited*/, bool Rebuild, bool Delayed) {
  const TVantoFlavor& current = vanto_.CurrentAction().Flavor;
  const TVantoFlavors& list = VantoFlavors();
  bool changed = false;
  if (HasComparePreset()) {
    // The list's entry is the truth: the presets may have been edited.
    const int32_t index = list.IndexOfCaption(ComparePreset.Caption);
    if (index < 0 || !list[index].Compare || list[index].Equals(current)) {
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
  if (changed && Rebuild) {
    if (Delayed)
      RegexChanged(true);
    else
      BuildTrees();
    if (OnRebuildTrees) OnRebuildTrees(Delayed);
  }
}

void TDMCreate::UpdateTrees(bool /*Force*/) {
  BuildTrees();
  if (OnRebuildTrees) OnRebuildTrees(false);
}

void TDMCreate::SetTrees(QTreeWidget* RegexTree, QTreeWidget* ReplaceTree) {
  regex_widget_ = RegexTree;
  replace_widget_ = ReplaceTree;
}

void TDMCreate::RegexChanged(bool Delay) {
  if (!Delay) {
    BuildTrees();
    return;
  }
  if (DMUse() && DMUse()->WantsTrees())
    ParseTrees();
  else
    pending_current_ = false;
  const auto length = static_cast<int32_t>(vanto_.CurrentAction().Regex.size());
  ticks_needed_ = std::min(length / 256 + 1, 8);
  ticks_ = 0;
  timer_.start();
}

void TDMCreate::TimerTick() {
  if (++ticks_ > ticks_needed_) BuildTrees(true);
}

void TDMCreate::ParseTrees() {
  const TVantoAction& action = vanto_.CurrentAction();
  const TRegexFlavor flavor = action.Flavor.RegexFlavor;
  auto regex_source = std::make_unique<TKVEditorDataUnicodeString>(action.Regex);
  auto regex_parse = std::make_unique<TRegexTreeFlavored>();
  regex_parse->Flavor = flavor;
  regex_parse->FlavorName = RegexFlavorName(flavor);
  auto options = std::make_unique<TRegexOptionsFlavored>();
  if (action.Options) options->Assign(*action.Options);
  regex_parse->Options = std::move(options);
  {
    TRegexParserFlavored parser(false);
    parser.Helpful = action.Helpful;
    parser.Parse(regex_source.get(), 0, regex_source->Size, regex_parse.get());
  }

  std::unique_ptr<TKVEditorDataUnicodeString> replace_source;
  std::unique_ptr<TRegexTreeReplaceFlavored> replace_parse;
  if (action.Purpose == rpReplace && action.Flavor.HasReplace) {
    const TRegexReplaceFlavor replace_flavor = action.Flavor.ReplaceFlavor;
    replace_source = std::make_unique<TKVEditorDataUnicodeString>(action.Replace);
    replace_parse = std::make_unique<TRegexTreeReplaceFlavored>();
    replace_parse->ReplaceFlavor = replace_flavor;
    replace_parse->FlavorName = RegexReplaceFlavorName(replace_flavor);
    auto replace_options = std::make_unique<TRegexOptionsFlavored>();
    replace_options->RestrictToReplaceFlavor(replace_flavor);
    replace_parse->Options = std::move(replace_options);
    TRegexReplaceParserFlavored parser(false);
    parser.Helpful = action.Helpful;
    const TRegexTreeFlavored* groups = regex_parse.get();
    parser.OnCheckBackRef = [groups](int32_t N, const std::u16string& Name, bool ReplacementText) {
      return groups->CheckBackRef(N, Name, ReplacementText);
    };
    parser.OnCheckBackRefCanNonParticipating = [groups](int32_t N, const std::u16string& Name) {
      return groups->GroupMayNotParticipate(N, Name);
    };
    parser.Parse(replace_source.get(), 0, replace_source->Size, replace_parse.get());
  }

  // The Use panel takes the new trees before the pending ones it may still
  // point at are freed. Code that needs no explanation follows at once; a
  // replace action's code waits for the replacement's tree.
  if (TDMUse* use = DMUse()) {
    use->RegexTree = regex_parse.get();
    use->ReplaceTree = replace_parse.get();
    if (!use->NeedsRegexTree() && (action.Purpose != rpReplace || replace_parse)) use->Generate();
  }
  pending_regex_source_ = std::move(regex_source);
  pending_regex_parse_ = std::move(regex_parse);
  pending_replace_source_ = std::move(replace_source);
  pending_replace_parse_ = std::move(replace_parse);
  pending_current_ = true;
}

void TDMCreate::BuildTrees(bool ReusePending) {
  timer_.stop();
  if (!ReusePending || !pending_current_ || !pending_regex_parse_) ParseTrees();
  pending_current_ = false;
  const TVantoAction& action = vanto_.CurrentAction();

  // Release the explanations before the parse trees their nodes point into;
  // the insertion context points into them too.
  TDMUse* use = DMUse();
  if (use) {
    use->RegexExplanation = nullptr;
    use->ReplaceExplanation = nullptr;
  }
  ClearContext();
  regex_tree_.reset();
  replace_tree_.reset();
  regex_source_ = std::move(pending_regex_source_);
  regex_parse_ = std::move(pending_regex_parse_);
  replace_source_ = std::move(pending_replace_source_);
  replace_parse_ = std::move(pending_replace_parse_);

  regex_tree_ = std::make_unique<TVantoriqueTree>();
  regex_tree_->Helpful = action.Helpful;
  regex_tree_->Build(regex_parse_.get(), action.Purpose);
  if (regex_widget_) Fill(regex_widget_, regex_tree_->Root.get());
  if (replace_parse_) {
    replace_tree_ = std::make_unique<TVantoriqueTreeReplace>();
    replace_tree_->Helpful = action.Helpful;
    replace_tree_->Build(regex_parse_.get(), replace_parse_.get());
  }
  if (replace_widget_) Fill(replace_widget_, replace_tree_ ? replace_tree_->Root.get() : nullptr);
  if (use) {
    use->RegexExplanation = regex_tree_.get();
    use->ReplaceExplanation = replace_tree_.get();
    if (use->NeedsRegexTree()) use->Generate();
  }
  SyncRegexTreeToCaret();
  SyncReplaceTreeToCaret();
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
      auto* item = chain.Parent ? new QTreeWidgetItem(chain.Parent) : new QTreeWidgetItem(Widget);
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
