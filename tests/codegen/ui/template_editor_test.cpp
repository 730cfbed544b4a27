// The template editor driven with keyboard and mouse: the placeholder and
// section commands, the mode-choice dialog, the function list, the parameter
// slots, saving into the user's folder, closing with unsaved changes, the
// colouring schemes with their editor and download, and the entry point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <QToolButton>
#include <QUrl>

#include "codegen/ui/dm_use.h"
#include "codegen/ui/messages.h"
#include "codegen/ui/template_editor_modes_qt.h"
#include "codegen/ui/template_editor_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavored_parser_test_util.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "settings/ui/cscs_list.h"
#include "shell/messages.h"
#include "syntax/cscs_test_util.h"
#include "support/qt_application.h"

namespace vtq {

// Receives the links that QDesktopServices would open. The handler is called by slot name, so the
// class needs Q_OBJECT and with it the moc file included at the end.
class TUrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> Urls;
 public slots:
  void Open(const QUrl& Url) { Urls << Url; }
};

namespace {

std::u16string U(const QString& S) { return S.toStdU16String(); }
// The length is passed along because a string view need not end in a null character.
QString Q(std::u16string_view S) { return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size())); }

// A template of functions named by Descriptions, each with the code "<name>:".
std::unique_ptr<TVantoriqueLanguage> Template(const std::u16string& Language,
                                              const std::vector<std::u16string>& Descriptions) {
  auto t = std::make_unique<TVantoriqueLanguage>(Language, u"", ssAsIs);
  for (const std::u16string& d : Descriptions) {
    // The function gets a pointer to its template. The template lives on the heap, so returning
    // the unique_ptr does not move it and the pointer stays good.
    auto f = std::make_unique<TVantoriqueFunction>(t.get());
    f->Code = d + u":";
    t->AddFunction(d, std::move(f));
  }
  return t;
}

// Gives each test a temporary directory with a user's and a program's template folder, and a model
// over both. The editor forms refer to that model, so a form must be gone before the fixture is.
class TemplateEditorTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("user"));
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    use.UserTemplateFolder = U(dir.filePath(QStringLiteral("user/")));
    use.ProgramTemplateFolder = U(dir.filePath(QStringLiteral("program/")));
  }
  // Writes a template file into the user's or the program's folder and rescans.
  void Install(const std::u16string& Language, const std::vector<std::u16string>& Functions, bool User,
               const std::u16string& FileName) {
    // Goes through a real file and a rescan, so indexes taken before this call may no longer fit;
    // look templates up by file name afterwards.
    Template(Language, Functions)
        ->SaveToFile((User ? use.UserTemplateFolder : use.ProgramTemplateFolder) + FileName);
    use.ScanTemplates();
  }
  // A form editing Functions (opened from the user's file "t.vqsct").
  std::unique_ptr<TFormTemplateEditor> Editor(const std::vector<std::u16string>& Functions) {
    Install(u"Test", Functions, true, u"t.vqsct");
    auto form = std::make_unique<TFormTemplateEditor>(use);
    form->OpenTemplate(use.IndexOfFileName(u"t"));
    form->LoadControls();
    // The panels are docks that can cover each other, and the tests type and click into visible
    // widgets, so the right one has to be in front.
    form->PanelFunctions->raise();
    form->show();
    // An ASSERT would not compile here, because it returns nothing from a function that has to
    // return the form.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }
  static void ClickRow(QListWidget* List, int Row) {
    // The item's rectangle is in the coordinates of the viewport, so the click must go there and
    // not to the list itself.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(Row)).center());
  }
  static QStringList Items(QListWidget* List) {
    QStringList items;
    for (int i = 0; i < List->count(); ++i) items << List->item(i)->text();
    return items;
  }
  // Answers a message box with Answer (and the edit text, when given), once
  // per question; records the questions' texts.
  static void Answer(TMessenger& Box, std::vector<std::pair<int32_t, QString>> Answers,
                     std::vector<std::u16string>& Asked) {
    // The handler stays in the box after this function returns, so it shares ownership of the
    // answers. Asked is held by reference and must live as long as the box may be shown.
    auto queue = std::make_shared<std::vector<std::pair<int32_t, QString>>>(std::move(Answers));
    Box.OnShow = [queue, &Asked](TMessenger* Sender, TMessengerForm* Form) {
      Asked.push_back(Sender->GetLinesText());
      // When the answers run out the box is cancelled, which ends a command that keeps asking
      // instead of hanging the test.
      const auto answer = queue->empty() ? std::make_pair(int32_t{mrCancel}, QString()) : queue->front();
      if (!queue->empty()) queue->erase(queue->begin());
      if (Form->Edit) Form->Edit->setText(answer.second);
      // Queued, so that the box closes from its event loop once the OnShow handler has returned,
      // and not in the middle of being shown.
      QMetaObject::invokeMethod(Form, [Form, r = answer.first] { Form->done(r); }, Qt::QueuedConnection);
    };
  }
  static void Grab(QWidget& W, const QString& Name) {
    // Pictures are written only when VTQ_UI_GRABS names a folder; a normal run skips this.
    if (const char* folder = getenv("VTQ_UI_GRABS")) W.grab().save(QDir(folder).filePath(Name));
  }

  QTemporaryDir dir;
  TDMUse use;
};

TEST_F(TemplateEditorTest, ModeChoiceDialogBuildsTheModeListFromTheTickedBoxesInOrder) {
  struct TCase {
    std::vector<const char*> Ticked;
    const char16_t* Inserted;
  };
  // The second case ticks split before dot-all and still gets dot-all first, so the output follows
  // the dialog's order and not the clicks. With nothing ticked, not even the begin and end marks
  // are inserted.
  const TCase cases[] = {
      {{"CheckFlavorChoice", "CheckCaseless"}, u"%BEGINMODELIST%%FLAVORCHOICE%%CASELESS%%ENDMODELIST%"},
      {{"CheckSplitEmpty", "CheckDotAll"}, u"%BEGINMODELIST%%DOTALL%%SPLITEMPTY%%ENDMODELIST%"},
      {{}, u""},
  };
  auto form = Editor({u"f"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(Q(c.Inserted).toStdString());
    form->EditFunction->SetText(u"ab");
    // Puts the caret behind "ab", where the list is expected to appear.
    QTest::keyClick(form->EditFunction, Qt::Key_End, Qt::ControlModifier);
    bool answered = false;
    // Set up before the command is triggered, because the command does not return until the dialog
    // is closed; the timer fires inside the dialog's event loop.
    QTimer::singleShot(0, form.get(), [&] {
      TFormTemplateEditorModes* modes = form->FormModes;
      // The form keeps one dialog for all the cases, so ticks from the case before must be cleared
      // first.
      for (QCheckBox* check : modes->Checks) check->setChecked(false);
      for (const char* name : c.Ticked) {
        auto* check = modes->findChild<QCheckBox*>(QString::fromLatin1(name));
        // Clicks near the left edge, on the box itself, since the middle of a wide check box may
        // lie beyond its caption and not react.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
      }
      answered = true;
      QTest::mouseClick(modes->BtnOk, Qt::LeftButton);
    });
    // Closes the dialog after five seconds if the steps above did not, so a failure does not hang
    // the run.
    QTimer::singleShot(5000, form->FormModes, &QDialog::reject);
    auto* item = form->PopupPlaceholders->findChild<QAction*>(QStringLiteral("BtnPlaceholderModeListSpecific"));
    ASSERT_TRUE(item);
    item->trigger();
    // Shows that the dialog really came up; without this the empty case could pass with no dialog
    // at all.
    EXPECT_TRUE(answered);
    EXPECT_EQ(form->CurrentFunction()->Code, u"ab" + std::u16string(c.Inserted));
  }
  // Cancel inserts nothing.
  QTimer::singleShot(0, form.get(), [&] { QTest::keyClick(form->FormModes, Qt::Key_Escape); });
  form->InsertModeListSpecific();
  // The last case inserted nothing, so the code was still "ab" before this dialog was cancelled.
  EXPECT_EQ(form->CurrentFunction()->Code, u"ab");
}

TEST_F(TemplateEditorTest, PlaceholdersGoToTheCaretAndSectionsAroundTheSelection) {
  auto form = Editor({u"f"});
  form->EditFunction->SetText(u"abc");
  // The caret goes to the start, then one step right, and Shift extends it over "b"; the section
  // command then has exactly that letter to enclose.
  QTest::keyClick(form->EditFunction, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(form->EditFunction, Qt::Key_Right);
  QTest::keyClick(form->EditFunction, Qt::Key_Right, Qt::ShiftModifier);
  form->PopupConditionals->findChild<QAction*>(QStringLiteral("BtnConditionalCaseless"))->trigger();
  EXPECT_EQ(form->CurrentFunction()->Code, u"a%IFCASELESS%b%ENDIFCASELESS%c");
  // Drops the selection and moves to the end, so the placeholder is appended and replaces nothing.
  QTest::keyClick(form->EditFunction, Qt::Key_End, Qt::ControlModifier);
  form->PopupRegexTree->findChild<QAction*>(QStringLiteral("BtnRegexTreeString"))->trigger();
  EXPECT_EQ(form->CurrentFunction()->Code, u"a%IFCASELESS%b%ENDIFCASELESS%c%REGEXTREESTRING%");
  // The answer follows the code as just edited: it was the inserted placeholder that made the
  // function need the tree.
  EXPECT_TRUE(form->CurrentFunction()->UsesRegexTree());
  // Each command is one step of the code's undo list.
  QTest::keyClick(form->EditFunction, Qt::Key_Z, Qt::ControlModifier);
  // A single undo takes away the whole placeholder and leaves the section inserted before it.
  EXPECT_EQ(form->CurrentFunction()->Code, u"a%IFCASELESS%b%ENDIFCASELESS%c");
  EXPECT_TRUE(form->Modified());
  // The popups open under their buttons.
  QTimer::singleShot(0, form.get(), [&] {
    EXPECT_TRUE(form->PopupPlaceholders->isVisible());
    form->PopupPlaceholders->close();
  });
  // The timer above is already waiting, so the popup is checked and closed even if this click does
  // not return until then.
  QTest::mouseClick(form->BtnFunctionPlaceholders, Qt::LeftButton);
  QTest::qWait(0);
}

TEST_F(TemplateEditorTest, FunctionListCommands) {
  auto form = Editor({u"one", u"two", u"three"});
  ClickRow(form->ListFunctions, 1);
  // New with a selection copies the selected function and puts the copy right behind it, at row 2
  // here, where it becomes the current one.
  QTest::mouseClick(form->BtnFunctionNew, Qt::LeftButton);
  EXPECT_EQ(Items(form->ListFunctions), QStringList({"one", "two", Q(kTxtNewFunction), "three"}));
  EXPECT_EQ(form->ListFunctions->currentRow(), 2);
  // The helper wrote "two:" without a line end; the code read back from the file has one, and the
  // copy takes it over.
  EXPECT_EQ(form->CurrentFunction()->Code, u"two:\r\n");
  EXPECT_EQ(form->Template().Functions[2].first, kTxtNewFunction);
  // Up and down move the function in the list and in the template.
  QTest::mouseClick(form->BtnFunctionUp, Qt::LeftButton);
  QTest::mouseClick(form->BtnFunctionUp, Qt::LeftButton);
  // Two steps up bring the copy from row 2 to row 0. The selection moves with it, which is why the
  // second click acts on the same function and why Up is disabled now.
  EXPECT_EQ(form->Template().Functions[0].first, kTxtNewFunction);
  EXPECT_FALSE(form->BtnFunctionUp->isEnabled());
  EXPECT_TRUE(form->BtnFunctionDown->isEnabled());
  QTest::mouseClick(form->BtnFunctionDown, Qt::LeftButton);
  EXPECT_EQ(Items(form->ListFunctions), QStringList({"one", Q(kTxtNewFunction), "two", "three"}));
  // Renaming names the list's item too.
  form->ComboFunctionName->lineEdit()->selectAll();
  // Sent as key strokes, so that the name passes through the box's editing signals the way a
  // user's typing does.
  QTest::keyClicks(form->ComboFunctionName->lineEdit(), QStringLiteral("copy"));
  EXPECT_EQ(form->ListFunctions->item(1)->text(), QStringLiteral("copy"));
  EXPECT_EQ(form->Template().Functions[1].first, u"copy");
  // Deleting the last selects the one before.
  ClickRow(form->ListFunctions, 3);
  QTest::mouseClick(form->BtnFunctionDel, Qt::LeftButton);
  EXPECT_EQ(form->ListFunctions->currentRow(), 2);
  // CurrentFunction points into the template and does not give a copy; after a deletion it has to
  // be the function that moved into the selected place.
  EXPECT_EQ(form->CurrentFunction(), &form->Template().Function(2));
  EXPECT_FALSE(form->BtnFunctionDown->isEnabled());
  // Three functions are left, so this empties the template and brings the form to the state
  // without a selection.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(form->BtnFunctionDel, Qt::LeftButton);
  EXPECT_EQ(form->Template().FunctionCount(), 0);
  // With no function the pointer is null, so callers have to check it before use; the form hides
  // the function's controls and the preview to match.
  EXPECT_EQ(form->CurrentFunction(), nullptr);
  EXPECT_FALSE(form->GroupFunction->isVisible());
  EXPECT_FALSE(form->EditPreview->isVisible());
  EXPECT_FALSE(form->BtnFunctionDel->isEnabled());
  // New without a selection adds a blank function at the end.
  QTest::mouseClick(form->BtnFunctionNew, Qt::LeftButton);
  // An ASSERT, because the next line reads through the current function's pointer.
  ASSERT_EQ(form->Template().FunctionCount(), 1);
  EXPECT_EQ(form->CurrentFunction()->Code, u"");
  EXPECT_TRUE(form->GroupFunction->isVisible());
}

TEST_F(TemplateEditorTest, ParameterSlotsShareOneParameter) {
  auto form = Editor({u"f"});
  QLineEdit* box1 = form->ComboFunctionParams[0]->lineEdit();
  QLineEdit* box3 = form->ComboFunctionParams[2]->lineEdit();
  QTest::mouseClick(box1, Qt::LeftButton);
  QTest::keyClicks(box1, QStringLiteral("name"));
  // Typing "n", "na", ... made parameters of their own; leaving the box
  // (below) removes those no function uses.
  EXPECT_EQ(form->Template().Params.size(), 4u);
  ASSERT_TRUE(form->EditFunctionParamValues[0]->isVisible());
  QTest::mouseClick(form->EditFunctionParamValues[0], Qt::LeftButton);
  QTest::keyClicks(form->EditFunctionParamValues[0], QStringLiteral("x"));
  QTest::mouseClick(box3, Qt::LeftButton);
  // Names are compared without regard to case, so this picks the existing parameter, which keeps
  // the spelling it was first given.
  QTest::keyClicks(box3, QStringLiteral("NAME"));
  // The same parameter in slot 3 shows its value; editing either updates both.
  EXPECT_EQ(form->EditFunctionParamValues[2]->text(), QStringLiteral("x"));
  EXPECT_FALSE(form->EditFunctionParamValues[1]->isVisible());
  // Both slots hold the same index, so there is one default value behind the two value boxes.
  EXPECT_EQ(form->CurrentFunction()->Param[0], form->CurrentFunction()->Param[2]);
  QTest::mouseClick(form->EditFunctionParamValues[2], Qt::LeftButton);
  QTest::keyClicks(form->EditFunctionParamValues[2], QStringLiteral("y"));
  // The "y" joins the "x" entered through the first slot, giving "xy" in both boxes and in the
  // parameter itself.
  EXPECT_EQ(form->EditFunctionParamValues[0]->text(), QStringLiteral("xy"));
  EXPECT_EQ(form->Template().Params.at(0).second->DefaultValue, u"xy");
  // The three partial names are gone, so "name" now stands at index 0, and the slots have to refer
  // to it there.
  ASSERT_EQ(form->Template().Params.size(), 1u);
  EXPECT_EQ(form->Template().Params[0].first, u"name");
  // The list of a slot that is still empty offers the one parameter left.
  EXPECT_EQ(form->ComboFunctionParams[1]->count(), 1);
  // An emptied slot hides its value.
  box1->clear();
  // -1 marks a slot without a parameter; check for it before using the value as an index.
  EXPECT_EQ(form->CurrentFunction()->Param[0], -1);
  EXPECT_FALSE(form->EditFunctionParamValues[0]->isVisible());
}

TEST_F(TemplateEditorTest, SaveAsAsksAgainForBadNamesAndWritesIntoTheUserFolder) {
  auto form = Editor({u"f"});
  // Any edit in the form reaches the template at once and enables Save.
  QTest::keyClicks(form->EditLanguage, QStringLiteral("!"));
  EXPECT_EQ(form->Template().Language, u"Test!");
  EXPECT_TRUE(form->BtnSave->isEnabled());
  std::vector<std::u16string> asked;
  // The first three are turned down, two for a colon or a slash and one for being empty, and each
  // makes the box come back; the fourth is accepted. That makes four questions.
  Answer(form->MsgSaveAs, {{mrOk, "a:b"}, {mrOk, "a/b"}, {mrOk, ""}, {mrOk, "perl"}}, asked);
  QTest::mouseClick(form->BtnSaveAs, Qt::LeftButton);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_NE(asked[0].find(use.UserTemplateFolder), std::u16string::npos);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("user/perl.vqsct"))));
  // Saving clears the mark for unsaved changes, so Save is disabled until the next edit.
  EXPECT_FALSE(form->BtnSave->isEnabled());
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - [perl]")));
  EXPECT_EQ(form->windowTitle(), Q(kCapTemplateEditor) + QStringLiteral(" - [perl]"));
  // The test does not rescan here, so the save itself must have brought the model up to date.
  const int32_t index = use.IndexOfFileName(u"Perl");
  ASSERT_GE(index, 0);
  EXPECT_EQ(use.GetLanguage(index).Language, u"Test!");
  // Cancel writes nothing.
  asked.clear();
  Answer(form->MsgSaveAs, {{mrCancel, "other"}}, asked);
  EXPECT_FALSE(form->SaveAs());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("user/other.vqsct"))));
}

TEST_F(TemplateEditorTest, SavingOverAnInstalledTemplateAsksWithItsKind) {
  // Both are installed before the form is opened, so the model knows one standard and one custom
  // template to run into.
  Install(u"Standard", {u"s"}, false, u"std.vqsct");
  Install(u"Mine", {u"m"}, true, u"mine.vqsct");
  auto form = Editor({u"f"});
  struct TCase {
    const char* Name;
    int32_t Answer;
    std::u16string Question;
    bool Written;
  };
  // "STD" finds std.vqsct although the case differs, and the question repeats the name as typed.
  // "mine.txt" is asked about as mine.vqsct, so a different extension is replaced.
  const TCase cases[] = {
      {"STD", mrNo, std::u16string(u"一个标准的模板 STD.vqsct 已存在。") , false},
      {"std", mrYes, std::u16string(u"一个标准的模板 std.vqsct 已存在。"), true},
      {"mine.txt", mrYes, std::u16string(u"自定义的模板 mine.vqsct 已存在。"), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::u16string> names, questions;
    Answer(form->MsgSaveAs, {{mrOk, QString::fromLatin1(c.Name)}}, names);
    Answer(form->MsgExists, {{c.Answer, {}}}, questions);
    // Takes the part before the first dot, as the save does with "mine.txt", and so expects
    // user/mine.vqsct.
    const QString written = dir.filePath(QStringLiteral("user/") + QString::fromLatin1(c.Name).section('.', 0, 0) +
                                         QStringLiteral(".vqsct"));
    // Removed so that finding the file afterwards proves it was written. The model is not
    // rescanned, so it still lists the template and the question is still asked.
    QFile::remove(written);
    EXPECT_EQ(form->SaveAs(), c.Written);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].substr(0, c.Question.size()), c.Question);
    // The second half of the question depends on the kind as well; the first character of the
    // expected text tells the two kinds apart.
    EXPECT_NE(questions[0].find(c.Question[0] == u'一' ? kTxtExistsStandard2 : kTxtExistsCustom2),
              std::u16string::npos);
    EXPECT_EQ(QFile::exists(written), c.Written);
  }
}

TEST_F(TemplateEditorTest, ClosingWithUnsavedChangesAsks) {
  auto form = Editor({u"f"});
  struct TCase {
    int32_t Answer;
    bool Open;
    bool Saved;
  };
  // Cancel keeps the window and the changes, Yes writes the file and closes, No closes and leaves
  // the disk alone.
  const TCase cases[] = {{mrCancel, true, false}, {mrYes, false, true}, {mrNo, false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    // Yes and No close the window, so it has to be shown again for the case that follows.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->PanelGeneral->raise();
    // Makes a fresh change in each case, since the save in the second one leaves nothing unsaved.
    QTest::keyClicks(form->EditAuthor, QStringLiteral("k"));
    std::vector<std::u16string> asked;
    Answer(form->MsgCanClose, {{c.Answer, {}}}, asked);
    // Deleted beforehand, so that the file is there afterwards only if this closing saved it.
    QFile::remove(dir.filePath(QStringLiteral("user/t.vqsct")));
    // Escape has to pass through the same question as closing the window.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(form->isVisible(), c.Open);
    EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("user/t.vqsct"))), c.Saved);
  }
  // Without changes the window closes at once.
  form->LoadControls();
  form->show();
  std::vector<std::u16string> asked;
  // With no answers given, a box that did appear would be recorded and cancelled, and both checks
  // below would fail.
  Answer(form->MsgCanClose, {}, asked);
  form->close();
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(TemplateEditorTest, NewAsksBeforeDroppingChangesAndOpenKeepsTheTemplateWhenTheFileIsBad) {
  auto form = Editor({u"f"});
  QTest::keyClicks(form->EditLanguage, QStringLiteral("2"));
  std::vector<std::u16string> asked;
  // The first New is cancelled and keeps "Test2"; the second is answered No, which goes on without
  // saving and leaves a blank template.
  Answer(form->MsgCanClose, {{mrCancel, {}}, {mrNo, {}}}, asked);
  QTest::mouseClick(form->BtnNew, Qt::LeftButton);
  EXPECT_EQ(form->Template().Language, u"Test2");
  QTest::mouseClick(form->BtnNew, Qt::LeftButton);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(form->Template().Language, u"");
  EXPECT_EQ(form->Template().FunctionCount(), 0);
  EXPECT_FALSE(form->GroupFunction->isVisible());
  // A file that no longer reads leaves the template being edited.
  const int32_t index = use.IndexOfFileName(u"t");
  QFile file(dir.filePath(QStringLiteral("user/t.vqsct")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a template");
  file.close();
  // A mark set by hand: if the failed reading had touched the edited template, it would be gone.
  form->Template().Language = u"kept";
  // OpenTemplate passes the reading error on to its caller; the menu command in a later test
  // reports it through OnError instead.
  EXPECT_THROW(form->OpenTemplate(index), Exception);
  EXPECT_EQ(form->Template().Language, u"kept");
}

TEST_F(TemplateEditorTest, OpenMenuListsTheInstalledTemplates) {
  Install(u"R&D", {u"r"}, false, u"rd.vqsct");
  auto form = Editor({u"f"});
  // The menu is filled on this signal. Emitting it by hand brings the entries up to date without
  // opening a popup.
  emit form->MenuOpen->aboutToShow();
  QStringList captions;
  for (QAction* a : form->MenuOpen->actions()) captions << a->text();
  // A single ampersand in a menu text marks a shortcut letter, so the one in "R&D" has to be
  // doubled to be shown. The template itself keeps the plain name, as checked below.
  EXPECT_EQ(captions, QStringList({"R&&D (rd.vqsct)", "Test (t.vqsct)"}));
  form->MenuOpen->actions()[0]->trigger();
  EXPECT_EQ(form->Template().Language, u"R&D");
  EXPECT_EQ(form->EditLanguage->text(), QStringLiteral("R&D"));
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - [rd]")));
  // With no template installed: one disabled item.
  QFile::remove(dir.filePath(QStringLiteral("program/rd.vqsct")));
  QFile::remove(dir.filePath(QStringLiteral("user/t.vqsct")));
  // The menu lists what the model knows and not what is on disk, so deleting the files takes
  // effect with this rescan.
  use.ScanTemplates();
  emit form->MenuOpen->aboutToShow();
  ASSERT_EQ(form->MenuOpen->actions().size(), 1);
  EXPECT_EQ(form->MenuOpen->actions()[0]->text(), Q(kTxtNoTemplates));
  EXPECT_FALSE(form->MenuOpen->actions()[0]->isEnabled());
}

TEST_F(TemplateEditorTest, SchemeBoxKeepsItsSchemeWhenTheDownloadChangesTheList) {
  auto form = Editor({u"f"});
  // None of these paths exists, so the test is about the box alone and no scheme can load.
  std::vector<TTemplateScheme> schemes = {{u"A", u"/none/a.cscs", true}, {u"B", u"/none/b.cscs", false}};
  // Captures the list by reference: the box sees a changed list as soon as it is filled again.
  form->SchemeSource = [&] { return schemes; };
  form->FillSchemeCombo();
  // The entry for no colouring comes on top of the schemes, so scheme n of the source stands at
  // row n + 1.
  ASSERT_EQ(form->ComboRARO->count(), 3);
  EXPECT_EQ(form->ComboRARO->itemText(0), Q(kTxtNoSyntaxColoring));
  form->ComboRARO->setCurrentIndex(2);
  // A scheme that does not load still colours the placeholders.
  EXPECT_EQ(form->Template().SchemeFile, u"b.cscs");
  // Stands in for the download dialog: it changes the list and returns true to report that.
  form->OnDownloadSchemes = [&] {
    schemes = {{u"C", u"/none/c.cscs", true}, {u"B", u"/none/b.cscs", false}, {u"A", u"/none/a.cscs", true}};
    return true;
  };
  form->PanelGeneral->raise();
  QTest::mouseClick(form->BtnRARODownload, Qt::LeftButton);
  EXPECT_EQ(form->ComboRARO->count(), 4);
  // The box has been refilled with a new list, and the chosen scheme is still B.
  EXPECT_EQ(form->ComboRARO->currentText(), QStringLiteral("B"));
  form->ComboRARO->setCurrentIndex(0);
  // Row 0 stands for no scheme and is stored as an empty file name.
  EXPECT_EQ(form->Template().SchemeFile, u"");
}

TEST_F(TemplateEditorTest, ProgramHooksHelpErrorsEditorSettingsAndTheSchemeList) {
  auto form = Editor({u"f"});
  // The Help button of a message box opens the editor's topic and leaves the box open.
  std::vector<std::u16string> topics;
  form->OnHelp = [&](const std::u16string& Topic) { topics.push_back(Topic); };
  bool stillOpen = false;
  form->MsgSaveAs.OnShow = [&](TMessenger*, TMessengerForm* Form) {
    // Queued, so that the Help button is clicked once the box is up and running.
    QMetaObject::invokeMethod(
        Form,
        [&, Form] {
          for (auto& [button, item] : Form->Buttons)
            if (button->text() == Q(kBtnHelp)) QTest::mouseClick(button, Qt::LeftButton);
          // Noted before done closes the box; asking later would give false in any case.
          stillOpen = Form->isVisible();
          Form->done(mrCancel);
        },
        Qt::QueuedConnection);
  };
  QTimer fallback;  // a box left open must not hang the test
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [] {
    // Closes whatever modal window is still open, so that SaveAs returns and the checks can fail
    // normally.
    if (QWidget* w = QApplication::activeModalWidget(); w) w->close();
  });
  fallback.start(5000);
  EXPECT_FALSE(form->SaveAs());
  fallback.stop();
  EXPECT_EQ(topics, std::vector<std::u16string>({kHelpTemplateEditor}));
  EXPECT_TRUE(stillOpen);

  // A template that no longer reads is reported and the edited one stays.
  std::vector<std::u16string> errors;
  form->OnError = [&](const std::u16string& Message) { errors.push_back(Message); };
  QFile file(dir.filePath(QStringLiteral("user/t.vqsct")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a template");
  file.close();
  // Fills the menu from the model, which has not been rescanned and still offers the template that
  // can no longer be read.
  emit form->MenuOpen->aboutToShow();
  form->Template().Language = u"kept";
  form->MenuOpen->actions()[0]->trigger();
  ASSERT_EQ(errors.size(), 1u);
  // The message names the file, so the user can tell which template failed.
  EXPECT_NE(errors[0].find(u"t.vqsct"), std::u16string::npos);
  EXPECT_EQ(form->Template().Language, u"kept");

  // Every showing gives the preview and the code box the editor settings.
  std::vector<TKVStringEditorControl*> boxes;
  form->OnApplyEditorSettings = [&](TKVStringEditorControl& Box) { boxes.push_back(&Box); };
  // The form is already visible, so it has to be hidden for show to count as a new showing.
  form->hide();
  form->show();
  // Exactly one call for each box, the preview first.
  EXPECT_EQ(boxes, std::vector<TKVStringEditorControl*>({form->EditPreview, form->EditFunction}));

  // Without its own source, the scheme box lists the Use panel model's scheme list.
  {
    std::ofstream out(dir.filePath(QStringLiteral("user/s.kvcscs")).toStdString(), std::ios::binary);
    test::TSchemeFile scheme;
    scheme.Elements = {{.Name = "number", .Regex = "[0-9]+", .Color = 1}};
    for (const std::u16string& line : scheme.Lines()) out << Utf16ToUtf8(line) << "\r\n";
  }
  // Built after the scheme file is written, as the list is expected to contain it from the start.
  TCSCSList list(use.UserTemplateFolder, use.ProgramTemplateFolder);
  ASSERT_EQ(list.GetCount(), 1);
  use.Schemes = &list;
  form->FillSchemeCombo();
  ASSERT_EQ(form->ComboRARO->count(), 2);
  EXPECT_EQ(form->ComboRARO->itemText(1), Q(list.GetName(0)));
  form->ComboRARO->setCurrentIndex(1);
  EXPECT_EQ(form->Template().SchemeFile, u"s.kvcscs");
  // The list is a local, so the model must not keep the pointer; refilling the box afterwards
  // leaves only the entry for no colouring.
  use.Schemes = nullptr;
  form->FillSchemeCombo();
  EXPECT_EQ(form->ComboRARO->count(), 1);
  form->ComboRARO->setCurrentIndex(0);
  EXPECT_FALSE(form->OnDownloadSchemes());  // no list: no dialog
}

TEST_F(TemplateEditorTest, SchemeEditorGetsTheSchemePathsAsArguments) {
  auto form = Editor({u"f"});
  const QString program = dir.filePath(QStringLiteral("bin/"));
  const QString userSchemes = dir.filePath(QStringLiteral("schemes/"));
  QDir(dir.path()).mkpath(QStringLiteral("bin"));
  QDir(dir.path()).mkpath(QStringLiteral("schemes"));
  form->ProgramFolder = U(program);
  form->UserSchemeFolder = U(userSchemes);
  // The quotes and the blank in this file name check that a path reaches the program as one
  // argument, unchanged.
  std::vector<TTemplateScheme> schemes = {{u"Mine", U(userSchemes) + u"mine \"q\".cscs", true},
                                          {u"Std", U(program) + u"std.cscs", false}};
  form->SchemeSource = [&] { return schemes; };
  form->FillSchemeCombo();
  // Without the scheme editor its download page opens.
  TUrlCatcher catcher;
  // From here on https links go to the catcher and no browser is started.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
  QTest::mouseClick(form->BtnRAROEdit, Qt::LeftButton);
  // Taken back before the catcher goes out of scope, because the handler is registered for the
  // whole process.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.Urls.size(), 1);
  EXPECT_EQ(catcher.Urls[0], QUrl(Q(kSchemeEditorDownloadUrl)));
  // A fake scheme editor "beside" the program folder records its arguments, one per line.
  QDir(dir.path()).mkpath(QStringLiteral("Pagrune Pro 7"));
  const QString fake = dir.filePath(QStringLiteral("Pagrune Pro 7/RARERAV"));
  const QString log = dir.filePath(QStringLiteral("log"));
  {
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script notes its working folder, the number of arguments and then each of them. It
    // writes to a temporary name and renames it at the end, so the log does not appear before it
    // is complete.
    script.write(QStringLiteral("#!/bin/sh\n{ pwd; echo $#; for a in \"$@\"; do echo \"$a\"; done; } > \"%1.tmp\"\n"
                                "mv \"%1.tmp\" \"%1\"\n")
                     .arg(log)
                     .toUtf8());
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  struct TCase {
    int Entry;
    QStringList Arguments;
  };
  // Without a scheme there are no arguments. The user's own scheme is passed as it is. For a
  // program scheme a second path follows, with the same file name in the user's folder.
  const TCase cases[] = {
      {0, {}},
      {1, {Q(schemes[0].Path)}},
      {2, {Q(schemes[1].Path), userSchemes + QStringLiteral("std.cscs")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    // The log of the case before would end the wait below at once with old contents.
    QFile::remove(log);
    form->ComboRARO->setCurrentIndex(c.Entry);
    QTest::mouseClick(form->BtnRAROEdit, Qt::LeftButton);
    // The script runs as a separate process, so its result comes some time after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 20000));
    QFile result(log);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(result.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // Both sides are resolved first, since the temporary folder may be reached through a link and
    // pwd may then print another spelling.
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(userSchemes).canonicalPath());
    // The count is compared on its own, because a path cut in two at a blank would also change the
    // number.
    EXPECT_EQ(lines[1].toInt(), c.Arguments.size());
    EXPECT_EQ(lines.mid(2), c.Arguments);
  }
}

TEST_F(TemplateEditorTest, PreviewFollowsTheCodeAndTheParameters) {
  auto action = std::make_unique<TVantoAction>();
  action->Regex = u"a+";
  const testing::FlavoredParse parse = testing::ParseFlavored(action->Flavor.RegexFlavor, action->Regex);
  // The action and its tree are set before the form is opened, so the first preview can already be
  // generated.
  use.SetAction(action.get());
  use.RegexTree = parse.Tree.get();
  auto form = Editor({u"f"});
  // The code holds no placeholder, so the preview equals the code.
  EXPECT_EQ(form->EditPreview->GetText(), u"f:\r\n");
  form->EditFunction->SetText(u"");
  QTest::mouseClick(form->EditFunction, Qt::LeftButton);
  QTest::keyClicks(form->EditFunction, QStringLiteral("r(%REGEX%, "));
  // Goes in at the caret, between the two typed parts, and so completes the call "r(%REGEX%, ...)"
  // as the second argument.
  form->PopupPlaceholders->findChild<QAction*>(QStringLiteral("BtnPlaceholderParam1"))->trigger();
  QTest::keyClicks(form->EditFunction, QStringLiteral(")"));
  // The slot has no parameter yet, so its placeholder yields nothing; "a+" comes from the action.
  EXPECT_EQ(form->EditPreview->GetText(), u"r(a+, )");
  QTest::mouseClick(form->ComboFunctionParams[0]->lineEdit(), Qt::LeftButton);
  QTest::keyClicks(form->ComboFunctionParams[0]->lineEdit(), QStringLiteral("p"));
  QTest::mouseClick(form->EditFunctionParamValues[0], Qt::LeftButton);
  QTest::keyClicks(form->EditFunctionParamValues[0], QStringLiteral("subject"));
  // The preview follows the value typed into the slot with no further command.
  EXPECT_EQ(form->EditPreview->GetText(), u"r(a+, subject)");
  // The tree and the action belong to this test, while the model stays with the fixture, so both
  // pointers are cleared.
  use.RegexTree = nullptr;
  use.SetAction(nullptr);
}

TEST_F(TemplateEditorTest, PreviewShowsTheFunctionsCodeAndTheWindowLooksRight) {
  auto form = Editor({u"Match", u"Split"});
  form->PanelFunctions->raise();
  form->resize(960, 640);
  // Lets pending layout and paint events run, so that the picture shows the new size.
  QTest::qWait(0);
  EXPECT_TRUE(form->GroupFunction->isVisible());
  EXPECT_TRUE(form->EditPreview->isVisible());
  EXPECT_EQ(form->EditFunction->GetText(), u"Match:\r\n");
  Grab(*form, QStringLiteral("template_editor_functions.png"));
  form->PanelModes->raise();
  QTest::qWait(0);
  Grab(*form, QStringLiteral("template_editor_modes.png"));
  form->PanelGeneral->raise();
  QTest::qWait(0);
  Grab(*form, QStringLiteral("template_editor_general.png"));
  // Shown without being run as a modal dialog, so the test goes on and can take its picture.
  form->FormModes->show();
  Grab(*form->FormModes, QStringLiteral("template_editor_mode_choice.png"));
  form->FormModes->hide();
}

TEST_F(TemplateEditorTest, EntryPointShowsTheTemplateModallyAndFollowsThePresetAfterwards) {
  Install(u"Test", {u"f"}, true, u"t.vqsct");
  // DMUse gives a reference to the program's pointer to its model. The entry point works with that
  // model, so it is exchanged for the fixture's and put back at the end.
  TDMUse* before = DMUse();
  DMUse() = &use;
  QString caption;
  QString language;
  // ShowTemplateEditor returns only when the form is closed, so the checks must be under way
  // before it is called. The texts are copied out and compared afterwards.
  QTimer::singleShot(0, [&] {
    TFormTemplateEditor* form = TemplateEditor();
    ASSERT_TRUE(form);
    caption = form->windowTitle();
    language = form->EditLanguage->text();
    // Nothing was edited, so the form closes without a question.
    form->reject();
  });
  ShowTemplateEditor(use.IndexOfFileName(u"t"));
  EXPECT_EQ(caption, Q(kCapTemplateEditor) + QStringLiteral(" - [t]"));
  EXPECT_EQ(language, QStringLiteral("Test"));
  // The form outlives its showing and works with the fixture's model, so it is deleted while that
  // model still exists.
  delete TemplateEditor();
  DMUse() = before;
}

}  // namespace
}  // namespace vtq

#include "template_editor_test.moc"
