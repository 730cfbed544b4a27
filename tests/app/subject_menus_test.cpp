// The Test panel's context menus: the test subject's menu opened by mouse
// and keyboard with its enabled items, its editor commands, the hex switch
// and the text-encoding dialog; the result pane's copy commands; and a caret
// move in the subject selecting the result line of its match.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "app/program.h"
#include "editor/controls/data_format_form_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "panels/test_result_pane_qt.h"
#include "panels/test_threads.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_window_fixture.h"
#include "text/encodings.h"

namespace vtq {
namespace {

class SubjectMenusTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    form = &TMainWindowTest::form();
    vanto = &TMainWindowTest::vanto();
    vanto->SetAutoUpdate(false);
    vanto->SetAutoLineBreaks(false);
    vanto->SetTestScope(tsFile);
    form->ShowPanel(TFormVantorique::pTest);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    vanto->StopTest(false);
  }

  TKVFileEditorControl& S() { return *form->EditTestSubject(); }
  TKVEditorFile& Data() { return form->TestSubjectData(); }
  QAction* SubjectItem(const char* Name) {
    return form->PopupTestSubject()->findChild<QAction*>(QString::fromLatin1(Name));
  }
  QAction* ResultItem(const char* Name) {
    return form->PopupTestResult()->findChild<QAction*>(QString::fromLatin1(Name));
  }
  std::u16string Result() { return form->TestResultView()->Data()->GetAllText(); }
  // Opens the subject's menu as the platform asks for it, checks that it is
  // up and closes it again.
  bool Opens(QWidget* Target, QMenu* Menu, QContextMenuEvent::Reason Reason) {
    QContextMenuEvent event(Reason, QPoint(10, 10), Target->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(Target, &event);
    const bool shown = Menu->isVisible();
    Menu->hide();
    return shown;
  }

  TFormVantorique* form = nullptr;
  TDMVanto* vanto = nullptr;
};

TEST_F(SubjectMenusTest, MouseAndKeyboardOpenTheMenusOfSubjectAndResult) {
  EXPECT_EQ(S().PopupMenu, form->PopupTestSubject());
  EXPECT_TRUE(Opens(S().viewport(), form->PopupTestSubject(), QContextMenuEvent::Mouse));
  // The menu key reaches the view as a keyboard request.
  EXPECT_TRUE(Opens(S().viewport(), form->PopupTestSubject(), QContextMenuEvent::Keyboard));
  EXPECT_TRUE(Opens(form->TestResultView()->viewport(), form->PopupTestResult(), QContextMenuEvent::Mouse));

  // Shift+F10 in the focused subject opens it at the caret.
  S().setFocus();
  QTest::keyClick(&S(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(form->PopupTestSubject()->isVisible());
  form->PopupTestSubject()->hide();
  // F10 alone does not.
  QTest::keyClick(&S(), Qt::Key_F10);
  EXPECT_FALSE(form->PopupTestSubject()->isVisible());

  // A right click on the subject, through the window as the platform sends it.
  const QPoint at = S().viewport()->mapTo(form, QPoint(20, 10));
  QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, at);
  QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->PopupTestSubject()->isVisible(); }));
  Grab(*form->PopupTestSubject(), "subject_menu");
  form->PopupTestSubject()->hide();
}

TEST_F(SubjectMenusTest, ItemsFollowTheUndoListTheSelectionAndTheHexView) {
  Data().SetText(u"abc");
  form->PopupTestSubjectPopup();
  EXPECT_FALSE(SubjectItem("ItemTestSubjectUndo")->isEnabled());
  EXPECT_FALSE(SubjectItem("ItemTestSubjectRedo")->isEnabled());
  EXPECT_FALSE(SubjectItem("ItemTestSubjectDelete")->isEnabled());
  EXPECT_TRUE(SubjectItem("ItemTestSubjectEncoding")->isEnabled());
  EXPECT_FALSE(SubjectItem("ItemTestSubjectHex")->isChecked());

  // Typing fills the subject's undo list; undo from the menu moves it to redo.
  S().setFocus();
  S().SetCaretOffset(6);
  QTest::keyClicks(&S(), QStringLiteral("d"));
  EXPECT_EQ(Data().GetAllText(), u"abcd");
  EXPECT_GT(form->UndoTestSubject().UndoCount(), 0);
  form->PopupTestSubjectPopup();
  EXPECT_TRUE(SubjectItem("ItemTestSubjectUndo")->isEnabled());
  SubjectItem("ItemTestSubjectUndo")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"abc");
  form->PopupTestSubjectPopup();
  EXPECT_TRUE(SubjectItem("ItemTestSubjectRedo")->isEnabled());
  SubjectItem("ItemTestSubjectRedo")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"abcd");
  // With nothing to undo the item does nothing.
  form->UndoTestSubject().Clear();
  SubjectItem("ItemTestSubjectUndo")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"abcd");

  // Select all, then Delete is enabled and deletes.
  SubjectItem("ItemTestSubjectSelectAll")->trigger();
  form->PopupTestSubjectPopup();
  EXPECT_TRUE(SubjectItem("ItemTestSubjectDelete")->isEnabled());
  SubjectItem("ItemTestSubjectDelete")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"");
  SubjectItem("ItemTestSubjectUndo")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"abcd");
}

TEST_F(SubjectMenusTest, CutCopyAndPasteGoThroughTheClipboard) {
  Data().SetText(u"one two");
  S().SelectOffsets(0, 6, false);  // "one"
  SubjectItem("ItemTestSubjectCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), u"one");
  S().SetCaretOffset(Data().Size);
  S().SelectOffsets(Data().Size, Data().Size, false);
  SubjectItem("ItemTestSubjectPaste")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"one twoone");
  S().SelectOffsets(8, 14, false);  // "two"
  SubjectItem("ItemTestSubjectCut")->trigger();
  EXPECT_EQ(Data().GetAllText(), u"one one");
  EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), u"two");
}

TEST_F(SubjectMenusTest, HexItemSwitchesTheViewAndTheLineBreakNote) {
  // The line-break combo shows its notes with all options as lists.
  form->Prefs().RegexOptions = TVantoriquePrefs::roAllAsLists;
  Data().SetText(u"a\r\nb");
  SubjectItem("ItemTestSubjectHex")->trigger();
  EXPECT_TRUE(S().GetHexEditor());
  QComboBox* combo = form->Combo("ComboTestLineBreaks");
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->itemText(0).toStdU16String(), u"（没有换行符在十六进制模式下）");
  form->PopupTestSubjectPopup();
  EXPECT_TRUE(SubjectItem("ItemTestSubjectHex")->isChecked());
  EXPECT_FALSE(SubjectItem("ItemTestSubjectEncoding")->isEnabled());
  // Clicking it again (Qt unchecks a checked item first) goes back to text.
  SubjectItem("ItemTestSubjectHex")->trigger();
  EXPECT_FALSE(S().GetHexEditor());
  EXPECT_GT(combo->count(), 1);
  EXPECT_EQ(Data().GetAllText(), u"a\r\nb");
}

TEST_F(SubjectMenusTest, EncodingDialogConvertsOrReinterpretsTheSubject) {
  form->Prefs().TestTabSize = 5;
  form->Prefs().TestShowSpaces = true;
  Data().SetText(u"Grüße");
  struct TAnswer {
    bool Confirm, Convert;
    EncodingId Encoding;
  } answer{true, true, encWin1252};
  TFormDataFormat* seen = nullptr;
  int runs = 0;
  form->ExecuteDataFormat = [&](TFormDataFormat& Dialog, TKVEditorData& D, bool& Convert, EncodingId& E) {
    ++runs;
    seen = &Dialog;
    // The Test layout's settings reach both previews before each showing.
    EXPECT_EQ(Dialog.EditOriginal->TabSize(), 5);
    EXPECT_TRUE(Dialog.EditResult->ShowSpaces());
    EXPECT_EQ(&D, &Data());
    Convert = answer.Convert;
    E = answer.Encoding;
    return answer.Confirm;
  };
  // Convert: the characters stay, the bytes change.
  SubjectItem("ItemTestSubjectEncoding")->trigger();
  EXPECT_EQ(Data().Encoding, encWin1252);
  EXPECT_EQ(Data().Size, 5);
  EXPECT_EQ(Data().GetAllText(), u"Grüße");
  // Reinterpret: the bytes stay, the characters change.
  answer = {true, false, encWin1251};
  SubjectItem("ItemTestSubjectEncoding")->trigger();
  EXPECT_EQ(Data().Encoding, encWin1251);
  EXPECT_EQ(Data().Size, 5);
  EXPECT_EQ(Data().GetAllText(), u"GrьЯe");
  // Cancelled: nothing changes.
  answer = {false, true, encUtf8};
  SubjectItem("ItemTestSubjectEncoding")->trigger();
  EXPECT_EQ(Data().Encoding, encWin1251);
  // One dialog, made on first use and kept.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(seen, form->FormDataFormat());
}

TEST_F(SubjectMenusTest, EncodingDialogRunsModallyFromTheMenu) {
  Data().SetText(u"abc");
  // Never left hanging in the modal loop when something fails.
  QTimer::singleShot(10000, form, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  QTimer::singleShot(0, form, [this] {
    TFormDataFormat* dialog = form->FormDataFormat();
    EXPECT_TRUE(dialog && dialog->isVisible());
    if (!dialog) return;
    EXPECT_EQ(dialog->SelectedEncoding(), encUtf16le);
    Grab(*dialog, "data_format_dialog");
    // Convert to UTF-8: the radio button by its key, the list by its keys.
    QTest::mouseClick(dialog->RadioEncode, Qt::LeftButton, {}, QPoint(8, dialog->RadioEncode->height() / 2));
    dialog->ListEncoding->setFocus();
    QTest::keyClick(dialog->ListEncoding, Qt::Key_Home);
    QTest::keyClick(dialog->ListEncoding, Qt::Key_Return);
  });
  SubjectItem("ItemTestSubjectEncoding")->trigger();
  EXPECT_EQ(Data().Encoding, encUtf8);
  EXPECT_EQ(Data().GetAllText(), u"abc");
  EXPECT_EQ(Data().Size, 3);
}

TEST_F(SubjectMenusTest, CaretInTheSubjectSelectsTheLineOfItsMatchInAListing) {
  Data().SetText(u"a1 b22 c333");
  form->EditRegex()->SetText(u"\\d+");
  vanto->UpdateActions();
  vanto->FindAction(u"ActionTestListAll")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"1\r\n22\r\n333"; })) << Utf16ToUtf8(Result());
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }));
  TKVEditorIDE& result = *form->TestResultView()->IDE();
  auto selected = [&] {
    return form->TestResultView()->Data()->GetText(result.GetSelectionFrom(), result.GetSelectionTo());
  };

  S().setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return S().hasFocus(); }));
  S().SetCaretOffset(2 * 5);  // in "22"
  EXPECT_EQ(selected(), u"22");
  EXPECT_EQ(result.GetCaretOffset(), result.GetSelectionTo());
  S().SetCaretOffset(2 * 9);  // in "333"
  EXPECT_EQ(selected(), u"333");
  // Outside every match the selection stays.
  S().SetCaretOffset(2 * 3);
  EXPECT_EQ(selected(), u"333");
  // By the keyboard: Home goes to "a", Right onto "1".
  QTest::keyClick(&S(), Qt::Key_Home);
  QTest::keyClick(&S(), Qt::Key_Right);
  EXPECT_EQ(selected(), u"1");

  // Without the focus in the subject nothing follows.
  form->TestResultView()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !S().hasFocus(); }));
  S().SetCaretOffset(2 * 5);
  EXPECT_EQ(selected(), u"1");
  Grab(*form->Panel(TFormVantorique::pTest), "subject_caret_listing");
}

TEST_F(SubjectMenusTest, ResultMenuCopiesAppendsAndSelectsAll) {
  Data().SetText(u"a1 b22");
  form->EditRegex()->SetText(u"\\d+");
  vanto->UpdateActions();
  vanto->FindAction(u"ActionTestListAll")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Result() == u"1\r\n22"; })) << Utf16ToUtf8(Result());
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentTestThread() == nullptr; }));

  form->PopupTestResultPopup();
  EXPECT_FALSE(ResultItem("ItemEditResultCopy")->isEnabled());
  ResultItem("ItemEditResultSelectAll")->trigger();
  form->PopupTestResultPopup();
  EXPECT_TRUE(ResultItem("ItemEditResultCopy")->isEnabled());
  ResultItem("ItemEditResultCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), u"1\r\n22");

  // Appended to what the clipboard holds.
  QApplication::clipboard()->setText(QStringLiteral("before "));
  form->TestResultView()->IDE()->SelectOffsets(6, 10, false);  // "22"
  ResultItem("ItemEditResultCopyAppend")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), u"before 22");
}

}  // namespace
}  // namespace vtq
