#include "app/dm_create.h"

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
#include "tree/tree_export.h"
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
  if (Delay)
    StartTimer();
  else
    BuildTrees();
}

void TDMCreate::StartTimer() {
  const auto length = static_cast<int32_t>(vanto_.CurrentAction().Regex.size());
  ticks_needed_ = std::min(length / 256 + 1, 8);
  ticks_ = 0;
  timer_.start();
}

void TDMCreate::TimerTick() {
  if (++ticks_ > ticks_needed_) BuildTrees();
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
  if (Delay)
    StartTimer();
  else
    BuildTrees((vanto_.CurrentAction().Purpose == rpReplace) != Regex);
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
  std::vector<QTreeWidget*> widgets{replace_widget_};
  if (Regex) {
    if (use) use->RegexExplanation = nullptr;
    ContextToken = nullptr;
    if (generator_) generator_->Token = nullptr;
    TokenInClass = TokenSoleClassItem = false;
    NodeFix = 0;
    InsertInClass = InsertInLookbehind = false;
    regex_tree_.reset();
    widgets.push_back(regex_widget_);
  }
  for (QTreeWidget* widget : widgets) {
    if (!widget) continue;
    for (QTreeWidgetItemIterator it(widget); *it; ++it) (*it)->setData(0, kTokenRole, QVariant::fromValue(quintptr(0)));
  }
}

std::unique_ptr<TKVEditorFile> TDMCreate::ExportTree(const std::u16string& Title) {
  if (timer_.isActive() || !regex_tree_) BuildTrees(false);
  const TVantoAction& action = vanto_.CurrentAction();
  if (!regex_tree_) {
    auto empty = std::make_unique<TKVEditorFile>();
    empty->Reset(encUtf8);
    return empty;
  }
  return regex_tree_->Export(true, Title, action, replace_tree_.get(), tefPlainText);
}

void TDMCreate::BuildTrees(bool GenerateCode) {
  timer_.stop();
  const TVantoAction& action = vanto_.CurrentAction();
  DropExplanations(true);
  regex_source_ = std::make_unique<TKVEditorDataUnicodeString>(action.Regex);
  if (regex_parse_) {
    regex_tree_ = std::make_unique<TVantoriqueTree>();
    regex_tree_->Helpful = action.Helpful;
    regex_tree_->Build(regex_parse_, action.Purpose);
  }
  if (regex_widget_) Fill(regex_widget_, regex_tree_ ? regex_tree_->Root.get() : nullptr);
  if (regex_parse_ && replace_parse_ && action.Purpose == rpReplace && action.Flavor.HasReplace) {
    replace_tree_ = std::make_unique<TVantoriqueTreeReplace>();
    replace_tree_->Helpful = action.Helpful;
    replace_tree_->Build(regex_parse_, replace_parse_);
  }
  if (replace_widget_) Fill(replace_widget_, replace_tree_ ? replace_tree_->Root.get() : nullptr);
  if (TDMUse* use = DMUse()) {
    use->RegexExplanation = regex_tree_.get();
    use->ReplaceExplanation = replace_tree_.get();
    if (GenerateCode && use->NeedsRegexTree()) use->Generate();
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
