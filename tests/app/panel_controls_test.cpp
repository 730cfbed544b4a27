// The controls of the Use, Convert, GREP and forum panels in the main
// window: the Use panel's parameter rows, code box and pop-up, the Convert
// panel's parts and size rules, the GREP buttons and the forum filter box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "codegen/ui/dm_use.h"
#include "app/dm_vanto.h"
#include "app/program.h"
#include "shell/dm_platform.h"
#include "app/size_rules.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "filesearch/results/brontavel_data.h"
#include "filesearch/model/results_file.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/history_combo_box.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/ui/vanto_grep_action.h"
#include "forum/ui/frame_forum_uni.h"
#include "platform/files.h"
#include "settings/prefs_base.h"
#include "shell/history_menus.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

class PanelControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetPortableMode(false);
    QDir(QString::fromStdU16String(SettingsFolder())).removeRecursively();
    CreateProgram(program, {});
    form().resize(1000, 700);
    form().show();
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  }
  TFormVantorique& form() { return *program.FormVantorique; }
  TDMVanto& vanto() { return *program.DMVanto; }
  void SetPurpose(TRegexPurpose Purpose) {
    vanto().CurrentActionRef().SetPurpose(Purpose);
    form().UpdatePurpose();
  }
  TVantoProgram program;
};

// Every panel's contents reach down to the bottom of its page: no page leaves
// its lower part to an empty stretch.
TEST_F(PanelControlsTest, EveryPanelsContentsFillItsPage) {
  for (int p = TFormVantorique::pCreate; p < TFormVantorique::kPanelCount; ++p) {
    SCOPED_TRACE(form().Panel(TFormVantorique::TPanel(p))->objectName().toStdString());
    form().ShowPanel(TFormVantorique::TPanel(p));
    QApplication::processEvents();
    QWidget* page = form().Panel(TFormVantorique::TPanel(p))->widget();
    ASSERT_NE(page, nullptr);
    page->layout()->activate();
    // The page's parts are stacked without overlapping: together they are as
    // tall as the page.
    int covered = 0;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible()) covered += child->height();
    EXPECT_GE(covered, page->height() - 2);
  }
}

// --- Use panel ---

// The right edge of a widget: the first x past it.
int RightEdge(const QWidget* Widget) { return Widget->x() + Widget->width(); }

TEST_F(PanelControlsTest, TheUseParameterRowsShareThePanelInTwoColumns) {
  form().ShowPanel(TFormVantorique::pUse);
  QWidget* page = form().Panel(TFormVantorique::pUse)->widget();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }));
  // Captions of different widths in both columns.
  const std::u16string names[kUseParamCount] = {u"a", u"包含参数的名称", u"x", u"较长的参数名"};
  for (int row = 0; row < kUseParamCount; ++row)
    form().ShowUseParam(row, true, names[row], {u"one", u"two"}, u"value " + std::u16string(1, char16_t(u'1' + row)));
  for (int width : {1000, 1400}) {
    SCOPED_TRACE(width);
    form().resize(width, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->width() > width / 3; }));
    QCoreApplication::processEvents();
    const QLabel* first = form().LabelUseParam(0);
    const int l = first->x(), w = first->width(), c = form().ComboUseParam(0)->x();
    const int h = page->width() / 2;
    ASSERT_NE(form().LabelUseParam(2)->width(), form().LabelUseParam(3)->width());
    for (int row = 0; row < kUseParamCount; ++row) {
      EXPECT_TRUE(form().LabelUseParam(row)->isVisible());
      EXPECT_EQ(form().ComboUseParam(row)->width(), h - c);
    }
    // The left column's captions are right-justified before their boxes.
    EXPECT_EQ(RightEdge(form().LabelUseParam(1)), l + w);
    for (int row : {2, 3}) {
      EXPECT_EQ(form().ComboUseParam(row)->x(), h + c);
      EXPECT_EQ(RightEdge(form().LabelUseParam(row)), l + w + h);
      EXPECT_LT(RightEdge(form().LabelUseParam(row)), form().ComboUseParam(row)->x());
    }
    Grab(*page, "use_panel_" + std::to_string(width));
  }
  // Each row shows its values and its text.
  QComboBox* third = form().ComboUseParam(2);
  ASSERT_EQ(third->count(), 2);
  EXPECT_EQ(third->itemText(1), QStringLiteral("two"));
  EXPECT_EQ(third->currentText(), QStringLiteral("value 3"));
}

TEST_F(PanelControlsTest, ChoosingAFunctionShowsItsRowsThroughTheModel) {
  form().ShowPanel(TFormVantorique::pUse);
  for (int row = 0; row < kUseParamCount; ++row) form().ShowUseParam(row, true, u"p", {}, u"");
  // No template is loaded, so no item of the list names a function: the
  // model hides every row.
  QComboBox* functions = form().Combo("ComboUseFunction");
  functions->addItem(QStringLiteral("f"));
  functions->setCurrentIndex(0);
  EXPECT_EQ(DMUse()->FunctionIndex(), -1);
  for (int row = 0; row < kUseParamCount; ++row) {
    EXPECT_TRUE(form().LabelUseParam(row)->isHidden());
    EXPECT_TRUE(form().ComboUseParam(row)->isHidden());
  }
}

TEST_F(PanelControlsTest, TheCodeBoxPopUpEditsTheCodeAndCopiesAllWithoutASelection) {
  TKVStringEditorControl* box = form().EditUse();
  box->SetText(u"abc def");
  QMenu* popup = form().PopupUse();
  auto item = [&](const char* Name) { return popup->findChild<QAction*>(QString::fromLatin1(Name)); };
  auto clipboard = [] { return QApplication::clipboard()->text().toStdU16String(); };
  Q_EMIT popup->aboutToShow();
  EXPECT_FALSE(item("ItemUseUndo")->isEnabled());
  EXPECT_FALSE(item("ItemUseRedo")->isEnabled());
  EXPECT_FALSE(item("ItemUseDelete")->isEnabled());
  // Copy without a selection: the whole code.
  item("ItemUseCopy")->trigger();
  EXPECT_EQ(clipboard(), u"abc def");
  // With one: the selection only; Delete removes it as an undoable step.
  box->SelectOffsets(0, 6, false);
  item("ItemUseCopy")->trigger();
  EXPECT_EQ(clipboard(), u"abc");
  Q_EMIT popup->aboutToShow();
  EXPECT_TRUE(item("ItemUseDelete")->isEnabled());
  item("ItemUseDelete")->trigger();
  EXPECT_EQ(box->GetText(), u" def");
  Q_EMIT popup->aboutToShow();
  EXPECT_TRUE(item("ItemUseUndo")->isEnabled());
  item("ItemUseUndo")->trigger();
  EXPECT_EQ(box->GetText(), u"abc def");
  Q_EMIT popup->aboutToShow();
  EXPECT_TRUE(item("ItemUseRedo")->isEnabled());
  item("ItemUseRedo")->trigger();
  EXPECT_EQ(box->GetText(), u" def");
  // Select all, cut, paste.
  item("ItemUseSelectAll")->trigger();
  item("ItemUseCut")->trigger();
  EXPECT_EQ(box->GetText(), u"");
  EXPECT_EQ(clipboard(), u" def");
  item("ItemUsePaste")->trigger();
  EXPECT_EQ(box->GetText(), u" def");
  // Undo and Redo with empty lists do nothing.
  form().UndoUse().Clear();
  item("ItemUseUndo")->trigger();
  item("ItemUseRedo")->trigger();
  EXPECT_EQ(box->GetText(), u" def");
}

// --- Convert panel ---

TEST_F(PanelControlsTest, TheConvertPanelHoldsItsMessagesAboveTheConvertedRegexAndReplacement) {
  EXPECT_EQ(form().SplitterConvert()->widget(0), form().EditConvert());
  EXPECT_EQ(form().SplitterConvert()->widget(1), form().PanelConvertRegex());
  EXPECT_EQ(form().SplitConvertRegex()->widget(0), form().EditConvertRegex());
  EXPECT_EQ(form().SplitConvertRegex()->widget(1), form().EditConvertReplace());
  EXPECT_EQ(form().SplitConvertRegex()->parentWidget(), form().PanelConvertRegex());
  // The converted replacement shows for a replace action only.
  SetPurpose(rpMatch);
  EXPECT_TRUE(form().EditConvertReplace()->isHidden());
  SetPurpose(rpReplace);
  EXPECT_FALSE(form().EditConvertReplace()->isHidden());
  // The view button focuses the messages.
  form().ShowPanel(TFormVantorique::pConvert);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form().EditConvert()->hasFocus(); }));
}

TEST_F(PanelControlsTest, TheConvertPanelKeepsEveryPartUsable) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return form().LayoutIsReady(); }));
  SetPurpose(rpReplace);
  form().resize(1000, 900);
  form().ShowPanel(TFormVantorique::pConvert);
  QSplitter* outer = form().SplitterConvert();
  QSplitter* inner = form().SplitConvertRegex();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return inner->isVisible() && outer->height() > 2 * TFormVantorique::kSplitterConvertMin + 60; }));
  QCoreApplication::processEvents();
  // Rule A: a lower part below M - S gets R - M, the upper part M.
  const int outer_total = outer->sizes()[0] + outer->sizes()[1];
  outer->setSizes({outer_total - 5, 5});
  form().PanelConvertResize();
  EXPECT_EQ(outer->sizes()[0], TFormVantorique::kSplitterConvertMin);
  QCoreApplication::processEvents();
  // Rule B inside the converted part: a lower part below M gets M; an upper
  // part below M leaves the lower part R - M.
  const int inner_total = inner->sizes()[0] + inner->sizes()[1];
  ASSERT_GT(inner_total, 2 * TFormVantorique::kSplitConvertRegexMin);
  inner->setSizes({inner_total - 5, 5});
  form().PanelConvertRegexResize();
  EXPECT_EQ(inner->sizes()[1], TFormVantorique::kSplitConvertRegexMin);
  inner->setSizes({5, inner_total - 5});
  form().PanelConvertRegexResize();
  EXPECT_EQ(inner->sizes()[0], TFormVantorique::kSplitConvertRegexMin);
  // Both big enough: left alone.
  inner->setSizes({inner_total / 2, inner_total - inner_total / 2});
  form().PanelConvertRegexResize();
  EXPECT_EQ(inner->sizes()[1], inner_total - inner_total / 2);
  // The sizes kept with a docking layout are the two lower parts.
  form().SetExtraSize(TFormVantorique::esEditConvertReplaceHeight, 60);
  EXPECT_EQ(inner->sizes()[1], 60);
  EXPECT_EQ(form().ExtraSize(TFormVantorique::esEditConvertReplaceHeight), 60);
  EXPECT_EQ(form().ExtraSize(TFormVantorique::esPanelConvertRegexHeight), outer->sizes()[1]);
}

TEST(SizeRules, RuleBAtItsBoundaries) {
  struct TCase {
    int32_t Height, Lower, Expected;
  } const cases[] = {
      // S 4, M 45: R = H - 4.
      {93, 10, 44},    // R 89 < 90: R div 2
      {94, 10, 45},    // R 90 = 2M: lower below M gets M
      {94, 45, -1},    // R 90: both parts exactly M
      {200, 44, 45},   // lower one below M
      {200, 45, -1},   // lower exactly M
      {200, 152, 151}, // upper 44 below M: R - M
      {200, 151, -1},  // upper exactly M
      {3, 0, 0},       // no room
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Height * 1000 + c.Lower);
    EXPECT_EQ(SizeRuleB(c.Height, 4, 45, c.Lower), c.Expected);
  }
}

// --- GREP buttons ---

// A results text whose line 3 is a file and line 5 a match of no file.
class TTwoLineResults : public TBrontavelData {
 public:
  explicit TTwoLineResults(std::u16string Path) {
    file.Path = std::move(Path);
    Append(u"0\n1\n2\n3\n4\n5\n6\n", 0, nullptr);
  }
  TObject* ItemAt(int32_t Line) const override {
    if (Line == 3) return &file;
    if (Line == 5) return &match;
    return nullptr;
  }

 private:
  mutable TResultsFileSource file;
  mutable TObject match;
};

// The results views' pop-up menu reaches every command of the panel, the
// GREP-file history among them; a right click opens it.
TEST_F(PanelControlsTest, TheResultsViewsPopupHoldsThePanelsCommands) {
  TFrameGREP& grep = *form().FrameGREP();
  auto* popup = grep.findChild<QMenu*>(QStringLiteral("PopupGREP"));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(grep.ResultsView->PopupMenu, popup);
  EXPECT_EQ(grep.SummaryView->PopupMenu, popup);
  std::vector<QAction*> commands;
  for (QAction* a : popup->actions())
    if (!a->isSeparator() && !a->menu()) commands.push_back(a);
  EXPECT_EQ(commands, (std::vector<QAction*>{grep.ActionPreview, grep.ActionExecute, grep.ActionQuickExecute,
                                             grep.ActionAbort, grep.ActionUndo, grep.ActionWipeBackups,
                                             grep.ActionClear, grep.ActionOpen, grep.ActionSave, grep.ActionExport,
                                             grep.ActionBrontavel}));
  auto* history = popup->findChild<QMenu*>(QStringLiteral("PopupGREPOpen"));
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(grep.HistoryGREPOpen->PopupMenu(), history);
  EXPECT_EQ(history->title(), QString::fromUtf16(u"Vantorique GREP 行动"));
  // It lists the files and offers to maintain, freshen and clear the list.
  grep.HistoryGREPOpen->AddItem(u"/tmp/one.vqg");
  grep.HistoryGREPOpen->BuildMenu();
  QStringList texts;
  for (QAction* a : history->actions())
    if (!a->isSeparator()) texts << a->text();
  ASSERT_EQ(texts.size(), 4) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts[0].endsWith(QStringLiteral("/tmp/one.vqg")));
  EXPECT_EQ(texts.mid(1), (QStringList{QStringLiteral("保持列表..."), QStringLiteral("删除过时"), QStringLiteral("删除所有")}));
  // A right click in the results view opens it.
  form().ShowPanel(TFormVantorique::pGREP);
  QWidget* viewport = grep.ResultsView->viewport();
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewport->isVisible(); }, 2000));
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(viewport, &click);
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
  popup->hide();
}

TEST_F(PanelControlsTest, TheGREPButtonPreviewsOnlyWhereNothingIsWritten) {
  TFrameGREP& grep = *form().FrameGREP();
  QMenu* actions = form().PopupGREPAction();
  ASSERT_EQ(actions->actions().size(), 6);  // preview, execute, quick execute, -, undo, wipe backups
  int previews = 0;
  // A regex and a folder to search: the run actions are enabled.
  form().EditRegex()->SetText(u"a");
  vanto().CurrentActionRef().Regex = u"a";
  QTemporaryDir folder;
  grep.ComboGREPFolders->SetText(folder.path().toStdU16String());
  QObject::connect(grep.ActionPreview, &QAction::triggered, [&] { ++previews; });
  struct TCase {
    TRegexPurpose Purpose;
    int Target;
    bool Preview;
  } const cases[] = {
      {rpMatch, 0, true}, {rpSplit, -1, true}, {rpMatch, 1, false}, {rpSplit, 2, false}, {rpReplace, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Purpose) * 10 + c.Target);
    SetPurpose(c.Purpose);
    grep.ComboTargetType->setCurrentIndex(c.Target);
    const int before = previews;
    form().BtnGREPClick();
    EXPECT_EQ(previews - before, c.Preview ? 1 : 0);
    // The preview searches the empty folder; the next case waits for its end.
    EXPECT_TRUE(QTest::qWaitFor([] { return !GREPEngineIfMade() || !GREPEngineIfMade()->Running; }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(actions->isVisible(), !c.Preview);
    actions->hide();
  }
  // The target items follow the purpose.
  SetPurpose(rpReplace);
  EXPECT_EQ(grep.ComboTargetType->itemText(0), QStringLiteral("修改原始文件"));
  EXPECT_EQ(grep.ComboTargetType->currentIndex(), 0);
  SetPurpose(rpMatch);
  EXPECT_EQ(grep.ComboTargetType->itemText(0), QStringLiteral("不保存结果文件"));
  // Without folders a run cannot start, and there is nothing to undo.
  grep.ComboGREPFolders->SetText(u"");
  grep.UpdateActions();
  for (QAction* action : {grep.ActionExecute, grep.ActionQuickExecute, grep.ActionUndo, grep.ActionWipeBackups})
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(PanelControlsTest, TheGREPEditButtonLoadsTheResultsFileUnderTheCaret) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("found.txt"));
  WriteFileReplacing(path.toStdU16String(), "found it");
  TBrontavelResultsView& view = *form().FrameGREP()->ResultsView;
  QMenu* editors = form().BtnGREPEdit()->menu();
  ASSERT_NE(editors, nullptr);
  // No results: the drop-down says there is nothing to edit.
  form().BtnGREPEditClick();
  ASSERT_TRUE(editors->isVisible());
  ASSERT_EQ(editors->actions().size(), 1);
  EXPECT_EQ(editors->actions()[0]->text(), QStringLiteral("没有要编辑的文件"));
  EXPECT_FALSE(editors->actions()[0]->isEnabled());
  editors->hide();
  // A line of a match that names no file, and a line of no entry: the drop-down.
  view.ShowDocument(std::make_unique<TTwoLineResults>(path.toStdU16String()));
  for (int32_t line : {5, 0}) {
    view.SetCaretLine(line);
    form().BtnGREPEditClick();
    EXPECT_TRUE(editors->isVisible());
    editors->hide();
  }
  EXPECT_EQ(form().TestSubjectData().GetAllText(), u"");
  // The line of a file: the file becomes the test subject, and the Test
  // panel comes up in front of the GREP panel that shares its place.
  form().ShowPanel(TFormVantorique::pGREP);
  QWidget* test_page = form().Panel(TFormVantorique::pTest)->widget();
  ASSERT_TRUE(QTest::qWaitFor([&] { return test_page->visibleRegion().isEmpty(); }));
  view.SetCaretLine(3);
  ASSERT_EQ(view.CaretLine(), 3) << view.Editor->GetCaretOffset() << " of " << view.Document->Size;
  form().BtnGREPEditClick();
  EXPECT_FALSE(editors->isVisible());
  EXPECT_EQ(form().TestSubjectData().GetAllText(), u"found it");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !test_page->visibleRegion().isEmpty(); }));
  // A file that cannot be read is reported and the subject stays.
  view.ShowDocument(std::make_unique<TTwoLineResults>(dir.filePath(QStringLiteral("gone.txt")).toStdU16String()));
  std::vector<std::u16string> errors;
  TMessenger& box = vanto().Platform().MsgError;
  box.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    errors.push_back(Sender->GetLinesText());
    QMetaObject::invokeMethod(Form, [Form] { Form->done(mrOk); }, Qt::QueuedConnection);
  };
  form().BtnGREPEditClick();
  box.OnShow = nullptr;
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(form().TestSubjectData().GetAllText(), u"found it");
}

// --- Forum tool bars ---

TEST_F(PanelControlsTest, TheForumFilterBoxDropsItsHintOnceAndFiltersWhatIsTyped) {
  form().ShowPanel(TFormVantorique::pForum);
  QLineEdit* filter = form().EditForumFilter();
  TFrameForumDXUni& forum = *form().FrameForum();
  ASSERT_TRUE(QTest::qWaitFor([&] { return filter->isVisible(); }));
  EXPECT_EQ(filter->text(), QStringLiteral("在这里搜索"));
  // Entering the box empties it without filtering.
  filter->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return filter->hasFocus(); }));
  EXPECT_EQ(filter->text(), QString());
  EXPECT_EQ(forum.SearchFilter(), u"");
  // Each keystroke filters, trimmed and lower-cased.
  QTest::keyClicks(filter, QStringLiteral(" Ab"));
  EXPECT_EQ(forum.SearchFilter(), u"ab");
  // Leaving and entering again keeps what was typed.
  form().EditRegex()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !filter->hasFocus(); }));
  filter->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return filter->hasFocus(); }));
  EXPECT_EQ(filter->text(), QStringLiteral(" Ab"));
  // The committed text filters too.
  filter->setText(QStringLiteral("ÄRGER "));
  Q_EMIT filter->editingFinished();
  EXPECT_EQ(forum.SearchFilter(), u"ärger");
}

TEST_F(PanelControlsTest, ResettingTheToolBarsGivesTheForumItsDeleteButton) {
  QToolBar* bar = form().Bar("BarForumMessage");
  ASSERT_NE(bar, nullptr);
  QAction* button = bar->findChild<QAction*>(QStringLiteral("BtnForumMessageDelete"));
  ASSERT_NE(button, nullptr);
  TFrameForumDXUni& forum = *form().FrameForum();
  EXPECT_EQ(forum.DeleteMessageLink(), bar->widgetForAction(button));
  forum.SetDeleteMessageLink(button, form().Bar("BarForumConversation"));
  EXPECT_EQ(forum.DeleteMessageLink(), nullptr);
  form().ResetToolbars();
  ASSERT_NE(forum.DeleteMessageLink(), nullptr);
  EXPECT_EQ(forum.DeleteMessageLink(), bar->widgetForAction(button));
  forum.UpdateMessageTools();
  EXPECT_EQ(forum.DeleteMessageLink()->text(), QStringLiteral("删除"));
}

}  // namespace
}  // namespace vtq
