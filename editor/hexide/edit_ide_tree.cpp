// The folding editor's navigator tree: a QTreeWidget that lists the nodes of
// the navigator's last result, fills expanded branches at once and the others
// when they are opened, and moves the caret to the element a node stands for.
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include "editor/hexide/edit_ide.h"
#include "platform/file_state.h"

namespace vtq {

namespace {

constexpr int kElementRole = Qt::UserRole + 1;
constexpr uint32_t kClickAfterChange = 500;  // ms: a click this soon after a change is part of it

// Focus and keys of the tree reach the editor through this filter; the
// signal connections end with it.
class TTreeHooks : public QObject {
 public:
  explicit TTreeHooks(TKVEditorIDE& Editor) : editor_(Editor) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::FocusIn) {
      editor_.TreeEnter();
    } else if (Event->type() == QEvent::KeyPress) {
      // A key the editor has used is kept from the tree, which would otherwise act on it too.
      if (editor_.TreeKeyPress(static_cast<QKeyEvent*>(Event)->key())) return true;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  TKVEditorIDE& editor_;
};

// The tree's signals carry no modifiers, so the keyboard is asked at the moment of the call.
bool ShiftHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

}  // namespace

// Also null for a placeholder item, since no node was stored in it.
TFileNavigatorDataNode* TKVEditorIDE::ElementOf(const QTreeWidgetItem* Item) {
  if (!Item) return nullptr;
  return static_cast<TFileNavigatorDataNode*>(Item->data(0, kElementRole).value<void*>());
}

void TKVEditorIDE::ClearTree(bool RememberSelection) {
  // Read before the items are deleted, so that a later fill can select the same node again.
  if (RememberSelection) SelectedElement = ElementOf(NavigatorTree->currentItem());
  // Clearing changes the current item; the flag keeps TreeChange from moving the caret for it.
  TreeUpdating = true;
  NavigatorTree->clear();
  TreeUpdating = false;
}

// Detaches the old tree before attaching the new one. The hooks go before the clearing, so the old
// tree no longer signals, and the new tree is filled before its signals are connected.
void TKVEditorIDE::SetNavigatorTree(QTreeWidget* Tree) {
  if (Tree == NavigatorTree) return;
  if (NavigatorTree) {
    NavigatorTree->removeEventFilter(treeHooks_.get());
    treeHooks_.reset();  // ends the connections
    ClearTree(true);
    // The new tree has no items yet, so no branch may still count as filled.
    if (NavigatorRoot) NavigatorRoot->ClearChildrenAdded();
  }
  NavigatorTree = Tree;
  if (!Tree) return;
  if (NavigatorRoot) {
    FillNavigatorTree();
  } else if (Navigator && !Navigator->IsParsing() && TextSize() >= 1 && TextSize() < kLazyLoadThreshold) {
    BeginParse();
  }
  treeHooks_ = std::make_unique<TTreeHooks>(*this);
  Tree->installEventFilter(treeHooks_.get());
  QObject* hooks = treeHooks_.get();
  // The hooks object is the context of each connection, so destroying it disconnects them all.
  QObject::connect(Tree, &QTreeWidget::currentItemChanged, hooks,
                   [this](QTreeWidgetItem* Current, QTreeWidgetItem*) { TreeChange(Current); });
  QObject::connect(Tree, &QTreeWidget::itemClicked, hooks, [this](QTreeWidgetItem*, int) { TreeClick(); });
  QObject::connect(Tree, &QTreeWidget::itemDoubleClicked, hooks, [this](QTreeWidgetItem*, int) { TreeDblClick(); });
  QObject::connect(Tree, &QTreeWidget::itemExpanded, hooks, [this](QTreeWidgetItem* Item) { TreeExpanding(Item); });
  QObject::connect(Tree, &QTreeWidget::itemCollapsed, hooks, [this](QTreeWidgetItem* Item) { TreeCollapsed(Item); });
}

void TKVEditorIDE::FillNavigatorTree() {
  if (!NavigatorTree || !NavigatorRoot || !NavigatorRoot->FirstChild) return;
  TreeUpdating = true;
  NavigatorTree->setUpdatesEnabled(false);
  AddNavigatorNodes(NavigatorRoot->FirstChild, nullptr);
  // AddNavigatorNodes noted this item. Selecting it while TreeUpdating is set leaves the caret
  // where it is.
  if (NodeToSelect) NavigatorTree->setCurrentItem(NodeToSelect);
  NodeToSelect = nullptr;
  NavigatorTree->setUpdatesEnabled(true);
  TreeUpdating = false;
}

// Adds Node and its following siblings, going down only into expanded branches. The tree owns the
// items, but they hold plain pointers to the nodes, which must therefore outlive them.
void TKVEditorIDE::AddNavigatorNodes(TFileNavigatorDataNode* Node, QTreeWidgetItem* Parent) {
  for (; Node; Node = Node->NextSibling) {
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(NavigatorTree);
    item->setText(0, QString::fromUtf16(Node->Caption.data(), qsizetype(Node->Caption.size())));
    item->setData(0, kElementRole, QVariant::fromValue<void*>(Node));
    if (Node->Expanded) {
      AddNavigatorNodes(Node->FirstChild, item);
      Node->ChildrenAdded = true;
      item->setExpanded(true);
    } else if (Node->FirstChild) {
      // A child is needed for the tree to offer expanding; TreeExpanding swaps it for the real
      // ones.
      new QTreeWidgetItem(item, QStringList(QStringLiteral("dummy")));
    }
    if (Node == SelectedElement) NodeToSelect = item;
  }
}

void TKVEditorIDE::TreeExpanding(QTreeWidgetItem* Item) {
  LastTreeTick = GetTickCount();
  // Expansion done by the fill itself ends here, as its children are already in place.
  if (TreeUpdating) return;
  TFileNavigatorDataNode* node = ElementOf(Item);
  if (!node) return;
  node->Expanded = true;
  if (node->ChildrenAdded) return;
  TreeUpdating = true;
  NavigatorTree->setUpdatesEnabled(false);
  qDeleteAll(Item->takeChildren());  // the placeholder
  AddNavigatorNodes(node->FirstChild, Item);
  node->ChildrenAdded = true;
  NavigatorTree->setUpdatesEnabled(true);
  TreeUpdating = false;
}

void TKVEditorIDE::TreeCollapsed(QTreeWidgetItem* Item) {
  LastTreeTick = GetTickCount();
  // ChildrenAdded stays set, so opening the branch again shows the items it already has.
  if (TFileNavigatorDataNode* node = ElementOf(Item)) node->Expanded = false;
}

void TKVEditorIDE::TreeChange(QTreeWidgetItem* Item) {
  // Skips a single change and then resets itself.
  if (SkipTreeChange) {
    SkipTreeChange = false;
    return;
  }
  LastTreeTick = GetTickCount();
  if (!TreeUpdating && Item) GoToNavigatorElement(ElementOf(Item), ShiftHeld());
}

void TKVEditorIDE::TreeClick() {
  // A click on another item first changes the current one, which has already moved the caret. With
  // a change at 10000 ms, a click at 10300 is dropped, while one at 10600 goes to the element
  // again.
  if (TreeUpdating || GetTickCount() - LastTreeTick <= kClickAfterChange) return;
  GoToNavigatorElement(ElementOf(NavigatorTree->currentItem()), ShiftHeld());
}

void TKVEditorIDE::TreeDblClick() {
  if (Views[avMain]) Views[avMain]->SetFocus();
}

// True tells the event filter to swallow the key. Enter hands the focus to the main view without
// moving the caret; Space goes to the element and leaves the focus alone here.
bool TKVEditorIDE::TreeKeyPress(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    if (Views[avMain]) Views[avMain]->SetFocus();
    return true;
  }
  if (Key == Qt::Key_Space) {
    if (NavigatorTree->currentItem() && !TreeUpdating)
      GoToNavigatorElement(ElementOf(NavigatorTree->currentItem()), ShiftHeld());
    return true;
  }
  return false;
}

}  // namespace vtq
