// The main window's panel handlers: automatic line breaks of the test
// subject with its combo, the Create panel's explanation trees (moving and
// deleting a node's text), the highlight pop-up and the size rule of the
// panels with a tool-bar dock.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/dm_vanto.h"
#include "app/program.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "app/dm_create.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

class PanelHandlersTest : public TMainWindowTest {
 protected:
  std::u16string Subject() { return form().TestSubjectData().GetAllText(); }
  void SetSubject(const std::u16string& Text) { form().TestSubjectData().SetText(Text); }
  QComboBox* LineBreaks() { return form().Combo("ComboTestLineBreaks"); }
  bool LineBreaksShown() {
    return form().Bar("BarTest")->findChild<QAction*>(QStringLiteral("ComboTestLineBreaksItem"))->isVisible();
  }
  std::vector<std::u16string> Items(QComboBox* Combo) {
    std::vector<std::u16string> items;
    for (int i = 0; i < Combo->count(); ++i) items.push_back(Combo->itemText(i).toStdU16String());
    return items;
  }
  // Options whose matcher sees only LF, and options that need CR LF pairs.
  void NeedLF() {
    TRegexOptionsFlavored& options = *vanto().CurrentActionRef().Options;
    options.MultiLineBreaks = romlbLF;
    options.MultiLine = true;
  }
  void NeedCRLF() {
    TRegexOptionsFlavored& options = *vanto().CurrentActionRef().Options;
    options.MultiLineBreaks = romlbCRLFonly;
    options.MultiLine = true;
  }
};

TEST_F(PanelHandlersTest, AutomaticLineBreaksConvertTheSubjectOnlyWhereTheRegexSeesThem) {
  NeedLF();
  ASSERT_EQ(vanto().TestLineBreakStyle(), lbLF);
  SetSubject(u"a\r\nb\r\nc");
  vanto().AdaptTestLineBreaks();
  EXPECT_EQ(Subject(), u"a\nb\nc");

  // In the hex view and line by line nothing is converted.
  SetSubject(u"a\r\nb\r\nc");
  form().SetTestSubjectHex(true);
  vanto().AdaptTestLineBreaks();
  form().SetTestSubjectHex(false);
  EXPECT_EQ(Subject(), u"a\r\nb\r\nc");
  vanto().SetTestScope(tsLine);
  vanto().AdaptTestLineBreaks();
  EXPECT_EQ(Subject(), u"a\r\nb\r\nc");
  // Off: nothing either; switched on, they are converted.
  vanto().SetAutoLineBreaks(false);
  vanto().SetTestScope(tsFile);
  EXPECT_EQ(Subject(), u"a\r\nb\r\nc");
  vanto().SetAutoLineBreaks(true);
  EXPECT_EQ(Subject(), u"a\nb\nc");
  // Options that need CR LF pairs.
  NeedCRLF();
  vanto().AdaptTestLineBreaks();
  EXPECT_EQ(Subject(), u"a\r\nb\r\nc");
}

TEST_F(PanelHandlersTest, SetTestSubjectTextConvertsInEveryScopeAndKeepsLFForCRLFOptions) {
  NeedLF();
  vanto().SetTestScope(tsLine);
  vanto().SetTestSubjectText(u"x\r\ny\rz");
  EXPECT_EQ(Subject(), u"x\ny\nz");
  NeedCRLF();
  vanto().SetTestSubjectText(u"x\ny");
  EXPECT_EQ(Subject(), u"x\ny");
  vanto().SetAutoLineBreaks(false);
  NeedLF();
  vanto().SetTestSubjectText(u"x\r\ny");
  EXPECT_EQ(Subject(), u"x\r\ny");
}

TEST_F(PanelHandlersTest, TheLineBreakComboShowsNotesStylesAndMixedBreaks) {
  // Line by line: hidden while the options are not all shown as lists ...
  vanto().SetTestScope(tsLine);
  EXPECT_FALSE(LineBreaksShown());
  // ... else one note.
  form().Prefs().RegexOptions = TVantoriquePrefs::roAllAsLists;
  form().UpdateTestLineBreaks();
  EXPECT_TRUE(LineBreaksShown());
  EXPECT_EQ(Items(LineBreaks()), std::vector<std::u16string>{u"（正则表达式看到没有换行符）"});
  vanto().SetTestScope(tsFile);
  form().SetTestSubjectHex(true);
  vanto().AdaptTestLineBreaks();
  EXPECT_EQ(Items(LineBreaks()), std::vector<std::u16string>{u"（没有换行符在十六进制模式下）"});
  form().SetTestSubjectHex(false);

  NeedLF();
  vanto().AdaptTestLineBreaks();
  EXPECT_TRUE(LineBreaksShown());
  EXPECT_EQ(Items(LineBreaks()),
            (std::vector<std::u16string>{u"自动换行符 (LF 只)", u"CRLF 对", u"LF 只", u"仅回车符"}));
  EXPECT_EQ(LineBreaks()->currentIndex(), 0);
  NeedCRLF();
  form().UpdateTestLineBreaks();
  EXPECT_EQ(LineBreaks()->itemText(0), QStringLiteral("自动换行符 (CRLF 对)"));

  // Mixed breaks, mostly CR LF, with automatic breaks off.
  vanto().SetAutoLineBreaks(false);
  SetSubject(u"a\r\nb\r\nc\nd\r\ne");
  form().UpdateTestLineBreaks();
  ASSERT_EQ(LineBreaks()->count(), 5);
  EXPECT_EQ(LineBreaks()->itemText(4), QStringLiteral("混合 (主要是 CRLF 对)"));
  EXPECT_EQ(LineBreaks()->currentIndex(), 4);
  // Uniform CR breaks select their item.
  SetSubject(u"a\rb\rc");
  form().UpdateTestLineBreaks();
  EXPECT_EQ(LineBreaks()->count(), 4);
  EXPECT_EQ(LineBreaks()->currentIndex(), 3);
}

TEST_F(PanelHandlersTest, ChoosingLFOnACRLFSubjectConvertsItAndSwitchesAutomaticBreaksOff) {
  vanto().SetTestScope(tsFile);
  ASSERT_TRUE(vanto().AutoLineBreaks());
  SetSubject(u"one\r\ntwo\r\nthree");
  form().UpdateTestLineBreaks();
  ASSERT_EQ(LineBreaks()->currentIndex(), 0);
  LineBreaks()->setCurrentIndex(2);
  EXPECT_EQ(Subject(), u"one\ntwo\nthree");
  EXPECT_FALSE(vanto().AutoLineBreaks());
  EXPECT_EQ(LineBreaks()->currentIndex(), 2);
  // The first item switches them on again.
  LineBreaks()->setCurrentIndex(0);
  EXPECT_TRUE(vanto().AutoLineBreaks());
  // The scope combo sets the scope.
  form().Combo("ComboTestScope")->setCurrentIndex(2);
  EXPECT_EQ(vanto().TestScope(), tsLine);
}

// --- The Create panel ---

class CreateTreeTest : public PanelHandlersTest {
 protected:
  void TearDown() override { form().EditRegex()->SetUndo(nullptr); }
  void SetRegex(const std::u16string& Regex) {
    form().EditRegex()->SetText(Regex);
    form().DMCreateModule().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
  }
  // The item that explains the characters [From, To) of the regex.
  QTreeWidgetItem* Node(int From, int To) {
    for (QTreeWidgetItemIterator it(form().TreeCreate()); *it; ++it)
      if (TDMCreate::ItemStart(*it) == 2 * From && TDMCreate::ItemEnd(*it) == 2 * To) return *it;
    ADD_FAILURE() << "no node " << From << "-" << To << " in\n" << Dump();
    return nullptr;
  }
  std::string Dump() {
    std::string out;
    for (QTreeWidgetItemIterator it(form().TreeCreate()); *it; ++it)
      out += std::to_string(TDMCreate::ItemStart(*it) / 2) + "-" + std::to_string(TDMCreate::ItemEnd(*it) / 2) + " " +
             (*it)->text(0).toStdString() + "\n";
    return out;
  }
  void Drag(QTreeWidgetItem* Source, QTreeWidgetItem* Target) {
    ASSERT_NE(Source, nullptr);
    form().TreeCreate()->setCurrentItem(Source);
    form().MoveTreeToken(form().TreeCreate(), form().EditRegex(), Target);
  }
  std::u16string Regex() { return form().EditRegex()->GetText(); }
  TUndoBase undo;
};

TEST_F(CreateTreeTest, DraggingANodeMovesItsTextAsOneUndoStep) {
  SetRegex(u"ab\\dc");
  ASSERT_GT(form().TreeCreate()->topLevelItemCount(), 0);
  // The last node below the tree: appended.
  Drag(Node(2, 4), nullptr);
  EXPECT_EQ(Regex(), u"abc\\d");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"abc\\d");
  EXPECT_EQ(undo.UndoCount(), 1);
  // The moved text is selected through the rebuilt tree.
  EXPECT_EQ(form().EditRegex()->GetSelectionFrom(), 6);
  EXPECT_EQ(form().EditRegex()->GetSelectionTo(), 10);
  undo.Undo();
  EXPECT_EQ(Regex(), u"ab\\dc");
  form().DMCreateModule().UpdateTrees(true);

  // Onto an earlier node: at its start; onto a later one: at its end.
  Drag(Node(2, 4), Node(0, 2));
  EXPECT_EQ(Regex(), u"\\dabc");
  form().DMCreateModule().UpdateTrees(true);
  Drag(Node(0, 2), Node(2, 5));
  EXPECT_EQ(Regex(), u"abc\\d");
  form().DMCreateModule().UpdateTrees(true);
  // Onto itself: nothing.
  Drag(Node(3, 5), Node(3, 5));
  EXPECT_EQ(Regex(), u"abc\\d");
}

TEST_F(CreateTreeTest, ANodeDroppedIntoItsOwnTextChangesNothing) {
  SetRegex(u"x(ab)y");
  Drag(Node(1, 5), Node(2, 4));
  EXPECT_EQ(Regex(), u"x(ab)y");
  EXPECT_EQ(undo.UndoCount(), 0);
}

// Each drop that moves text is one undo step, and undoing it gives the
// regex back; a drop that changes nothing records nothing.
TEST_F(CreateTreeTest, EveryDropIsOneUndoStepOrNone) {
  struct Case {
    const char* Name;
    std::u16string Regex;
    int From, To;          // the dragged node
    int OntoFrom, OntoTo;  // the node it is dropped on (-1: below the tree)
    std::u16string Expected;
  } const cases[] = {
      {"the last node below the tree", u"ab\\dc", 2, 4, -1, -1, u"abc\\d"},
      {"onto an earlier node", u"ab\\dc", 2, 4, 0, 2, u"\\dabc"},
      {"onto a later node", u"\\dabc", 0, 2, 2, 5, u"abc\\d"},
      {"onto itself", u"abc\\d", 3, 5, 3, 5, u"abc\\d"},
      {"inside its own text", u"x(ab)y", 1, 5, 2, 4, u"x(ab)y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetRegex(c.Regex);
    const int32_t steps = undo.UndoCount();
    Drag(Node(c.From, c.To), c.OntoFrom < 0 ? nullptr : Node(c.OntoFrom, c.OntoTo));
    EXPECT_EQ(Regex(), c.Expected);
    EXPECT_EQ(vanto().CurrentAction().Regex, c.Expected);
    EXPECT_EQ(undo.UndoCount(), steps + (c.Expected == c.Regex ? 0 : 1));
    if (undo.UndoCount() > steps) {
      undo.Undo();
      EXPECT_EQ(Regex(), c.Regex);
    }
  }
}

TEST_F(CreateTreeTest, DeleteRemovesTheNodesTextAndSelectsTheNodeAtTheCaret) {
  SetRegex(u"a\\dc");
  form().TreeCreate()->setCurrentItem(Node(1, 3));
  // Shift+Delete and Ctrl+Delete are left to the tree.
  form().TreeCreateKeyUp(form().TreeCreate(), Qt::Key_Delete, Qt::ShiftModifier);
  form().TreeCreateKeyUp(form().TreeCreate(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Regex(), u"a\\dc");
  const int32_t steps = undo.UndoCount();
  form().TreeCreateKeyUp(form().TreeCreate(), Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(Regex(), u"ac");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"ac");
  // One deletion (the selection of the node at the caret is a step of its own).
  int deletions = 0;
  for (int32_t i = steps; i < undo.UndoCount(); ++i)
    deletions += undo.UndoItems(i)->ClassName() == u"TKVEditorUndoDeleteSelection";
  EXPECT_EQ(deletions, 1);
  QTreeWidgetItem* current = form().TreeCreate()->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_LE(TDMCreate::ItemStart(current), 2);
  EXPECT_GE(TDMCreate::ItemEnd(current), 2);
  Grab(form(), "create_tree");
  while (undo.UndoCount() > steps) undo.Undo();
  EXPECT_EQ(Regex(), u"a\\dc");
}

TEST_F(PanelHandlersTest, TheHighlightPopupWithoutGroupsHasOneDisabledItem) {
  form().EditRegex()->SetText(u"abc");
  QMenu* popup = form().PopupTestHighlight();
  ASSERT_NE(popup, nullptr);
  Q_EMIT popup->aboutToShow();
  ASSERT_EQ(popup->actions().size(), 1);
  EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("没有可以突出显示的组"));
  EXPECT_FALSE(popup->actions()[0]->isEnabled());
}

TEST_F(PanelHandlersTest, TheHighlightPopupHasOneCheckItemPerGroup) {
  form().EditRegex()->SetText(u"(a)(?<n>b)");
  QMenu* popup = form().PopupTestHighlight();
  Q_EMIT popup->aboutToShow();
  ASSERT_EQ(popup->actions().size(), 2);
  EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("突出显示组 1"));
  EXPECT_EQ(popup->actions()[1]->text(), QStringLiteral("突出显示组\"n\""));
  EXPECT_FALSE(popup->actions()[0]->isChecked());
  // Choosing one highlights that group; the pop-up shows it down.
  popup->actions()[1]->trigger();
  Q_EMIT popup->aboutToShow();
  ASSERT_EQ(popup->actions().size(), 2);
  EXPECT_TRUE(popup->actions()[1]->isChecked());
  EXPECT_FALSE(popup->actions()[0]->isChecked());
}

TEST_F(PanelHandlersTest, TheTestPanelKeepsBothPartsUsable) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return form().LayoutIsReady(); }));
  form().ShowPanel(TFormVantorique::pTest);
  QSplitter* split = form().SplitterTest();
  ASSERT_TRUE(QTest::qWaitFor([&] { return split->isVisible(); }));
  const int total = split->sizes()[0] + split->sizes()[1];
  ASSERT_GT(total, 2 * TFormVantorique::kSplitterTestMin);
  // The lower part below M - S: the upper part gets M.
  split->setSizes({total - 5, 5});
  form().PanelTestResize();
  EXPECT_EQ(split->sizes()[0], TFormVantorique::kSplitterTestMin);
  // The upper part below M likewise.
  split->setSizes({20, total - 20});
  form().PanelTestResize();
  EXPECT_EQ(split->sizes()[0], TFormVantorique::kSplitterTestMin);
  // Both big enough: left alone.
  split->setSizes({total / 2, total - total / 2});
  form().PanelTestResize();
  EXPECT_EQ(split->sizes()[1], total - total / 2);
}

}  // namespace
}  // namespace vtq
