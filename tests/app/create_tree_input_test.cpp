// The explanation trees of the Create panel under the mouse and the
// keyboard: a click selects a node's text in its box, the arrow keys carry
// that selection along, Delete removes the node's text as one undo step
// while Shift+Delete and Ctrl+Delete leave the text alone, and the
// replacement tree does the same on the replacement box.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

class CreateTreeInputTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  }
  void TearDown() override {
    form().EditRegex()->SetUndo(nullptr);
    form().EditReplace()->SetUndo(nullptr);
  }
  // Shows the Create panel with the regex's tree built.
  void ShowTree(QTreeWidget* Tree) {
    form().DMCreateModule().UpdateTrees(true);
    form().ShowPanel(TFormVantorique::pCreate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tree->isVisible(); }));
    Tree->expandAll();
  }
  // The item of a tree that explains the characters [From, To) of its box.
  static QTreeWidgetItem* Node(QTreeWidget* Tree, int From, int To) {
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
      if (TDMCreate::ItemStart(*it) == 2 * From && TDMCreate::ItemEnd(*it) == 2 * To) return *it;
    return nullptr;
  }
  // The selection of a box in characters.
  static std::pair<int32_t, int32_t> Selection(TKVStringEditorControl* Box) {
    return {Box->GetSelectionFrom() / 2, Box->GetSelectionTo() / 2};
  }
  static void ClickOn(QTreeWidget* Tree, QTreeWidgetItem* Item) {
    ASSERT_NE(Item, nullptr);
    Tree->scrollToItem(Item);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(Item).center());
  }
  TUndoBase undo;
};

TEST_F(CreateTreeInputTest, AClickAndTheArrowKeysSelectTheNodesTextInTheBox) {
  form().EditRegex()->SetText(u"ab\\dc");
  QTreeWidget* tree = form().TreeCreate();
  ShowTree(tree);
  ClickOn(tree, Node(tree, 2, 4));
  EXPECT_EQ(Selection(form().EditRegex()), std::make_pair(2, 4));
  // The caret stands at the end of the node's text.
  EXPECT_EQ(form().EditRegex()->GetCaretOffset(), 8);
  // Up and Down move through the tree; the box follows.
  tree->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->hasFocus(); }));
  QTest::keyClick(tree, Qt::Key_Up);
  const QTreeWidgetItem* above = tree->currentItem();
  ASSERT_NE(above, nullptr);
  EXPECT_EQ(Selection(form().EditRegex()),
            std::make_pair(TDMCreate::ItemStart(above) / 2, TDMCreate::ItemEnd(above) / 2));
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(Selection(form().EditRegex()), std::make_pair(2, 4));
  // The box's own caret moves do not move the tree's selection back while it clicks.
  EXPECT_EQ(tree->currentItem(), Node(tree, 2, 4));
  Grab(form(), "create_tree_click");
}

TEST_F(CreateTreeInputTest, DeleteInATreeRemovesTheNodesTextAsOneStep) {
  struct TCase {
    Qt::KeyboardModifiers Modifiers;
    const char16_t* After;
  } const cases[] = {
      {Qt::ShiftModifier, u"ab\\dc"},
      {Qt::ControlModifier, u"ab\\dc"},
      {Qt::NoModifier, u"abc"},
  };
  form().EditRegex()->SetText(u"ab\\dc");
  form().EditRegex()->SetUndo(&undo);
  QTreeWidget* tree = form().TreeCreate();
  ShowTree(tree);
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.After));
    ClickOn(tree, Node(tree, 2, 4));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete, c.Modifiers);
    EXPECT_EQ(form().EditRegex()->GetText(), c.After);
  }
  EXPECT_EQ(vanto().CurrentAction().Regex, u"abc");
  // The node now at the caret is selected, its text in the box.
  const QTreeWidgetItem* current = tree->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_LE(TDMCreate::ItemStart(current), 4);
  EXPECT_GE(TDMCreate::ItemEnd(current), 4);
  // One deletion among the steps the keys left, and Undo brings the text back.
  int deletions = 0;
  for (int32_t i = 0; i < undo.UndoCount(); ++i)
    deletions += undo.UndoItems(i)->ClassName() == u"TKVEditorUndoDeleteSelection";
  EXPECT_EQ(deletions, 1);
  while (undo.UndoCount() > 0) undo.Undo();
  EXPECT_EQ(form().EditRegex()->GetText(), u"ab\\dc");
}

TEST_F(CreateTreeInputTest, TheReplacementTreeSelectsInTheReplacementBox) {
  form().BtnRegexPurposeClick(rpReplace);
  form().EditReplace()->SetText(u"x$0y");
  QTreeWidget* tree = form().TreeCreateReplace();
  ShowTree(tree);
  ASSERT_GT(tree->topLevelItemCount(), 0);
  QTreeWidgetItem* node = Node(tree, 1, 3);
  // Shown again for the replace action, both replacement parts have room.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->height() >= 100; }))
      << tree->height();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form().EditReplace()->height() >= TFormVantorique::kSplitRegexMin; }))
      << form().EditReplace()->height();
  Grab(form(), "replace_tree");
  ClickOn(tree, node);
  EXPECT_EQ(Selection(form().EditReplace()), std::make_pair(1, 3));
  tree->setFocus();
  form().EditReplace()->SetUndo(&undo);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(form().EditReplace()->GetText(), u"xy");
  EXPECT_EQ(vanto().CurrentAction().Replace, u"xy");
}

}  // namespace
}  // namespace vtq
