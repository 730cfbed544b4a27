// The Create panel's handlers: a click in an explanation tree sets where the
// insert commands put their tokens, the insert actions and token edits as
// one undo step each, the Insert key, the insert menus following the focused
// box, and the token the debugger's view marks at the regex box's caret.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/program.h"
#include "shell/dm_platform.h"
#include "shell/messenger.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "panels/regex_debug_view.h"
#include "settings/prefs_base.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/fake_editor_clipboard.h"

namespace vtq {
namespace {

class CreatePanelTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    form().EditRegex()->SetUndo(nullptr);
    form().EditReplace()->SetUndo(nullptr);
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  void SetRegex(const std::u16string& Regex) {
    form().EditRegex()->SetText(Regex);
    create().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
  }
  std::u16string Regex() { return form().EditRegex()->GetText(); }
  // The item that explains the characters [From, To) of the regex.
  QTreeWidgetItem* Node(int From, int To) {
    for (QTreeWidgetItemIterator it(form().TreeCreate()); *it; ++it)
      if (TDMCreate::ItemStart(*it) == 2 * From && TDMCreate::ItemEnd(*it) == 2 * To) return *it;
    ADD_FAILURE() << "no node " << From << "-" << To;
    return nullptr;
  }
  void Click(QTreeWidgetItem* Item) {
    ASSERT_NE(Item, nullptr);
    form().TreeCreate()->setCurrentItem(Item);
    form().TreeCreateClick();
  }
  // Runs an insert action as its menu item would, after its update handler.
  void Insert(const char* Name) {
    QAction* action = create().FindAction(Name);
    ASSERT_NE(action, nullptr) << Name;
    create().UpdateActions();
    ASSERT_TRUE(action->isEnabled()) << Name;
    action->trigger();
  }
  // Answers the prompt's next showing with Text (OK) or cancels it.
  void Answer(TMessenger& Box, const char* Text) {
    Box.OnShow = [this, Text](TMessenger* Sender, TMessengerForm* Form) {
      prompted.push_back(Sender->Edit.GetText());
      QMetaObject::invokeMethod(
          Form,
          [Form, Text] {
            if (!Text) return Form->done(mrCancel);
            Form->Edit->setText(QString::fromUtf8(Text));
            Form->done(mrOk);
          },
          Qt::QueuedConnection);
    };
  }
  TUndoBase undo;
  std::vector<std::u16string> prompted;
};

TEST_F(CreatePanelTest, AnInsertActionPutsItsTokenWhereTheTreeClickSetTheContext) {
  SetRegex(u"ab(cd)e");
  // The group's node: the caret at its end, the token after the group.
  Click(Node(2, 6));
  EXPECT_EQ(create().InsertPos, 12);
  EXPECT_FALSE(create().InsertInClass);
  // The click's selection of the node is a step of its own.
  const int32_t steps = undo.UndoCount();
  Insert("ActionInsertDigit");
  EXPECT_EQ(Regex(), u"ab(cd)\\de");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"ab(cd)\\de");
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  EXPECT_EQ(undo.UndoItems(steps)->ClassName(), u"TUndoInsertRegexToken");
  EXPECT_EQ(undo.UndoItems(steps)->GetCaption(), u"请插入 数字");
  EXPECT_EQ(undo.UndoItems(steps)->GetDescription(), u"插入标记的正则表达式: 数字");
  // The caret stays before the inserted token.
  EXPECT_EQ(form().EditRegex()->GetCaretOffset(), 12);
  undo.Undo();
  EXPECT_EQ(Regex(), u"ab(cd)e");
}

TEST_F(CreatePanelTest, TheContextInsideAContainerIsItsNearerInnerEdge) {
  SetRegex(u"x(abcd)y[pq]");
  QTreeWidgetItem* group = Node(1, 7);
  ASSERT_NE(group, nullptr);
  TRegexTreeToken* token = TDMCreate::ItemToken(group);
  ASSERT_NE(token, nullptr);
  struct {
    int32_t P;
    int32_t InsertPos;
  } const cases[] = {{6, 4}, {8, 12}, {10, 12}, {2, 2}, {14, 14}};
  for (const auto& c : cases) {
    create().SetRegexInsertContext(token, c.P, 0);
    EXPECT_EQ(create().InsertPos, c.InsertPos) << "p " << c.P;
    EXPECT_FALSE(create().InsertInClass);
  }
  // A literal keeps the exact offset; inside a class the class members go in.
  create().SetRegexInsertContext(nullptr, 5 * 2, 0);
  EXPECT_EQ(create().InsertPos, 10);
  create().SetRegexInsertContext(nullptr, 10 * 2, 0);
  EXPECT_EQ(create().InsertPos, 20);
  EXPECT_TRUE(create().InsertInClass);
  // Offset 0 and the end of the regex: no token, no class.
  create().SetRegexInsertContext(token, 0, 0);
  EXPECT_EQ(create().InsertPos, 0);
  create().SetRegexInsertContext(nullptr, 24, 0);
  EXPECT_EQ(create().InsertPos, 24);
  EXPECT_FALSE(create().InsertInClass);
}

TEST_F(CreatePanelTest, AGroupWrapsTheSelectionAndAnEmptyOneGoesInAtTheCaret) {
  SetRegex(u"ab\\dc");
  // The selection "b\" ends inside the shorthand: the group takes all of it.
  TDMCreate::SelectRange(form().EditRegex(), 2, 6);
  create().SetRegexInsertContext(nullptr, 6, 0);
  const int32_t steps = undo.UndoCount();
  Insert("ActionInsertNumberedGroup");
  EXPECT_EQ(Regex(), u"a(b\\d)c");
  EXPECT_EQ(form().EditRegex()->GetSelectionFrom(), 2);
  EXPECT_EQ(form().EditRegex()->GetSelectionTo(), 12);
  EXPECT_EQ(undo.UndoCount(), steps + 1);
  undo.Undo();
  EXPECT_EQ(Regex(), u"ab\\dc");
  create().UpdateTrees(true);
  // Without a selection an empty group goes in at the caret, the caret inside it.
  TDMCreate::CaretTo(form().EditRegex(), 2);
  form().EditRegexCaretMoved();
  ASSERT_NE(create().ContextToken, nullptr);
  Insert("ActionInsertNumberedGroup");
  EXPECT_EQ(Regex(), u"a()b\\dc");
  EXPECT_EQ(form().EditRegex()->GetCaretOffset(), 4);
}

TEST_F(CreatePanelTest, AModeLetterGoesIntoTheModifierGroupAtTheContext) {
  SetRegex(u"(?m)a");
  Click(Node(0, 4));
  QAction* mode_i = create().FindAction("ActionInsertModeI");
  ASSERT_NE(mode_i, nullptr);
  create().UpdateActions();
  if (!mode_i->isEnabled()) GTEST_SKIP() << "the default flavor has no i modifier";
  const int32_t steps = undo.UndoCount();
  mode_i->trigger();
  EXPECT_EQ(Regex(), u"(?mi)a");
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  EXPECT_EQ(undo.UndoItems(steps)->GetCaption(), u"编辑 模式修饰符");

  SetRegex(u"(?i)a");
  Click(Node(0, 4));
  QAction* off_i = create().FindAction("ActionInsertModeOffI");
  create().UpdateActions();
  if (!off_i->isEnabled()) GTEST_SKIP() << "the default flavor cannot switch modes off";
  off_i->trigger();
  EXPECT_EQ(Regex(), u"(?-i)a");
}

TEST_F(CreatePanelTest, LiteralTextIsAskedForAndEscaped) {
  SetRegex(u"ab");
  create().SetRegexInsertContext(nullptr, 4, 0);
  TMessenger& prompt = vanto().Platform().MsgCreateInsertLiteral;
  Answer(prompt, nullptr);
  Insert("ActionInsertLiteral");
  EXPECT_EQ(Regex(), u"ab");
  EXPECT_EQ(undo.UndoCount(), 0);
  Answer(prompt, "a.b");
  Insert("ActionInsertLiteral");
  EXPECT_EQ(Regex(), u"aba\\.b");
  EXPECT_EQ(undo.UndoCount(), 1);
  prompt.OnShow = nullptr;
}

TEST_F(CreatePanelTest, DoubleClickingALiteralEditsItAsOneUndoStep) {
  SetRegex(u"xy(ab)");
  Click(Node(0, 2));
  TMessenger& prompt = vanto().Platform().MsgCreateInsertLiteral;
  Answer(prompt, "q+");
  const int32_t steps = undo.UndoCount();
  form().TreeCreateDblClick();
  ASSERT_EQ(prompted.size(), 1u);
  EXPECT_EQ(prompted[0], u"xy");
  EXPECT_EQ(Regex(), u"q\\+(ab)");
  EXPECT_EQ(form().EditRegex()->GetSelectionFrom(), 0);
  EXPECT_EQ(form().EditRegex()->GetSelectionTo(), 6);
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  EXPECT_EQ(undo.UndoItems(steps)->ClassName(), u"TUndoEditRegexToken");
  EXPECT_EQ(undo.UndoItems(steps)->GetCaption(), u"编辑 文本");
  undo.Undo();
  EXPECT_EQ(Regex(), u"xy(ab)");
  prompt.OnShow = nullptr;
}

// A token ending at the caret counts at the end of the text, or when a
// selection runs up to the caret from before it.
TEST_F(CreatePanelTest, TheTokenBeforeTheCaretCountsAtTheEndOrAfterAForwardSelection) {
  struct {
    int32_t Caret, End, From, To;
    bool Before;
  } const rules[] = {
      {4, 6, 4, 4, false}, {6, 6, 6, 6, true}, {4, 6, 0, 4, true},
      {4, 6, 6, 4, false}, {0, 0, 0, 0, true}, {4, 6, 2, 2, false},
  };
  for (const auto& r : rules)
    EXPECT_EQ(TFormVantorique::PreferTokenBefore(r.Caret, r.End, r.From, r.To), r.Before)
        << r.Caret << " " << r.End << " " << r.From << "-" << r.To;

  // In the box: "a+b", the caret between the quantifier and "b". The token
  // after the caret is "b"; the one before is the quantifier, which stands
  // for the "a" it repeats.
  SetRegex(u"a+b");
  struct {
    int32_t From, To;  // the selection, the caret at To
    int32_t Start, End;
  } const marks[] = {{4, 4, 4, 6}, {0, 4, 0, 2}, {6, 4, 4, 6}, {6, 6, 4, 6}, {2, 2, 0, 2}};
  TRegexDebugView& debug = form().DebugView();
  for (const auto& m : marks) {
    TDMCreate::SelectRange(form().EditRegex(), m.From, m.To);
    form().EditRegexCaretMoved();
    EXPECT_EQ(debug.ActiveRegexStart, m.Start) << m.From << "-" << m.To;
    EXPECT_EQ(debug.ActiveRegexEnd, m.End) << m.From << "-" << m.To;
  }
  // The tree follows the caret: the deepest node there is selected.
  TDMCreate::SelectRange(form().EditRegex(), 6, 6);
  form().EditRegexCaretMoved();
  ASSERT_NE(form().TreeCreate()->currentItem(), nullptr);
  EXPECT_EQ(TDMCreate::ItemEnd(form().TreeCreate()->currentItem()), 6);
  EXPECT_EQ(create().InsertPos, 6);
}

TEST_F(CreatePanelTest, TheInsertKeyDropsTheTreesMenuDown) {
  SetRegex(u"abc");
  form().ShowPanel(TFormVantorique::pCreate);
  QTreeWidget* tree = form().TreeCreate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->isVisible(); }));
  tree->setFocus();
  Click(Node(0, 3));
  QMenu* menu = form().MenuInsertTokenRegex();
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->isVisible());
  QTest::keyClick(tree, Qt::Key_Insert);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
  // The regex is unchanged: the key went to the menu, not to the tree or the box.
  EXPECT_EQ(Regex(), u"abc");
  // A picture of the panel with the menu open.
  const QPixmap window = form().grab();
  const QPixmap popup = menu->grab();
  QPixmap both(window.size());
  both.fill(Qt::white);
  {
    QPainter painter(&both);
    painter.drawPixmap(0, 0, window);
    painter.drawPixmap(form().mapFromGlobal(menu->pos()), popup);
  }
  if (const char* folder = std::getenv("VTQ_UI_GRABS"); folder && *folder) {
    QDir().mkpath(QString::fromUtf8(folder));
    both.save(QString::fromUtf8(folder) + QStringLiteral("/create_insert_menu.png"));
  }
  menu->close();
  // Shift+Insert is left to the tree.
  QTest::keyClick(tree, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::qWait(50);
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(CreatePanelTest, TheInsertMenuFollowsTheBoxFocusedLast) {
  QAction* regex = form().MenuInsertTokenRegexItem();
  QAction* replace = form().MenuInsertTokenReplaceItem();
  ASSERT_NE(regex, nullptr);
  ASSERT_NE(replace, nullptr);
  form().EditReplaceEnter();
  EXPECT_TRUE(vanto().FReplaceFocusedLast);
  EXPECT_FALSE(regex->isVisible());
  EXPECT_TRUE(replace->isVisible());
  form().EditRegexEnter();
  EXPECT_FALSE(vanto().FReplaceFocusedLast);
  EXPECT_TRUE(regex->isVisible());
  EXPECT_FALSE(replace->isVisible());
  // The focus entering a tree does the same (the replacement tree is shown
  // for a replace action).
  form().BtnRegexPurposeClick(rpReplace);
  form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  form().ShowPanel(TFormVantorique::pCreate);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form().TreeCreateReplace()->isVisible(); }));
  form().TreeCreateReplace()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return replace->isVisible(); }));
  EXPECT_FALSE(regex->isVisible());
  // The replacement box focused last: the panel's activation focuses its tree.
  form().EditRegex()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return regex->isVisible(); }));
  vanto().FReplaceFocusedLast = true;
  form().ShowPanel(TFormVantorique::pCreate);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form().TreeCreateReplace()->hasFocus(); }));
  // Each insert action sits in one of the two menus, the replacement's in the second.
  int regex_items = 0, replace_items = 0;
  for (QAction* action : create().Actions()) {
    const bool in_replace = action->property("category").toString() == QStringLiteral("Replace");
    (in_replace ? replace_items : regex_items)++;
    EXPECT_FALSE(action->associatedObjects().isEmpty()) << action->objectName().toStdString();
  }
  EXPECT_EQ(replace_items, 18);
  EXPECT_GT(regex_items, 60);
}

TEST_F(CreatePanelTest, WithoutAReplacementFlavorEveryReplacementActionIsDisabled) {
  SetRegex(u"a");
  form().EditReplace()->SetText(u"x");
  create().UpdateTrees(true);
  create().UpdateActions();
  for (QAction* action : create().Actions())
    if (action->property("category").toString() == QStringLiteral("Replace") && !vanto().CurrentAction().Flavor.HasReplace) {
      EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    }
}

TEST_F(CreatePanelTest, TheBoxMenusCopyAndPasteUnchanged) {
  ASSERT_NE(form().PopupRegex(), nullptr);
  ASSERT_NE(form().PopupReplace(), nullptr);
  QStringList names;
  for (QAction* item : form().PopupRegex()->actions()) names << item->objectName();
  EXPECT_EQ(names, (QStringList{QStringLiteral("ItemRegexCopy"), QStringLiteral("ItemRegexPaste")}));
  names.clear();
  for (QAction* item : form().PopupReplace()->actions()) names << item->objectName();
  EXPECT_EQ(names, (QStringList{QStringLiteral("ItemReplaceCopy"), QStringLiteral("ItemReplacePaste")}));

  test::TFakeEditorClipboard clipboard;
  test::TEditorClipboardScope installed(&clipboard);
  SetRegex(u"a\\tb");
  TDMCreate::SelectRange(form().EditRegex(), 2, 6);
  ASSERT_EQ(Regex(), u"a\\tb");
  ASSERT_EQ(form().EditRegex()->GetSelectionFrom(), 2);
  ASSERT_EQ(form().EditRegex()->GetSelectionTo(), 6);
  form().PopupRegex()->actions()[0]->trigger();
  EXPECT_EQ(clipboard.AllText(), u"\\t");
  form().EditReplace()->SetText(u"x");
  TDMCreate::CaretTo(form().EditReplace(), 2);
  form().PopupReplace()->actions()[1]->trigger();
  EXPECT_EQ(form().EditReplace()->GetText(), u"x\\t");
}

}  // namespace
}  // namespace vtq
