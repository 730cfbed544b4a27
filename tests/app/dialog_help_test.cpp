// The Help buttons of the Create panel's insert dialogs: pressed by mouse,
// by keyboard or with F1, each opens the program's help at the help context
// of the action that showed the dialog, and leaves the dialog open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/create_dialogs.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "shell/help_viewer.h"
#include "shell/messages.h"
#include "convert/regex_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_capabilities.h"
#include "panels/char_class_form_qt.h"
#include "panels/char_maps_qt.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

class DialogHelpTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Every topic the help is asked for, on its way to the help window.
    std::function<void(const std::u16string&)> help = vanto().OnHelpTopic;
    ASSERT_TRUE(help) << "the main window opens the help";
    vanto().OnHelpTopic = [this, help](const std::u16string& Topic) {
      topics.push_back(Topic);
      help(Topic);
    };
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  // The regex flavor becomes the first with which the action is enabled
  // and whose writer passes Also (when given).
  bool UseFlavorFor(QAction* Action, const std::function<bool(const TRegexGenerator&)>& Also = nullptr) {
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      TVantoFlavor preset = vanto().CurrentAction().Flavor;
      preset.RegexFlavor = TRegexFlavor(f);
      vanto().CurrentActionRef().SetFlavor(preset);
      form().ShowAction();
      form().EditRegex()->SetText(u"(a)b");
      form().EditReplace()->SetText(u"x");
      create().UpdateTrees(true);
      create().SetRegexInsertContext(nullptr, 8, 0);
      create().SetReplaceInsertContext(nullptr, 2);
      create().UpdateActions();
      if (!Action->isEnabled()) continue;
      create().SetupGenerator(create().ContextToken);
      if (!Also || Also(*create().Generator())) return true;
    }
    return false;
  }
  // The Help button of the dialog itself (not of a dialog it owns).
  static QPushButton* HelpButton(QDialog& Dialog) {
    for (QPushButton* b : Dialog.findChildren<QPushButton*>(QStringLiteral("BtnHelp")))
      if (b->window() == &Dialog) return b;
    return nullptr;
  }
  // Presses Help with the mouse, with Space on the focused button and with
  // F1 from the dialog's first focus; each press asks the help once, and
  // the dialog stays open throughout.
  void PressHelpThreeWays(QDialog& Dialog) {
    QPushButton* button = HelpButton(Dialog);
    ASSERT_NE(button, nullptr);
    QWidget* first = Dialog.focusWidget() ? Dialog.focusWidget() : &Dialog;
    const size_t asked = topics.size();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(topics.size(), asked + 1) << "mouse";
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(topics.size(), asked + 2) << "Space";
    // Back in the dialog (the help window took the focus), F1 where the
    // dialog put it first.
    Dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&Dialog] { return QApplication::activeWindow() == &Dialog; }));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_F1);
    EXPECT_EQ(topics.size(), asked + 3) << "F1 in " << first->metaObject()->className() << " "
                                        << first->objectName().toStdString();
    EXPECT_TRUE(Dialog.isVisible());
  }
  // Runs Act on the modal dialog the next command shows (rejecting it
  // after ten seconds, so that a failure cannot hang).
  void WhenShown(std::function<void(QDialog&)> Act) {
    QTimer::singleShot(0, [this, Act] {
      if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; })) {
        ADD_FAILURE() << "no dialog shown";
        return;
      }
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QTimer::singleShot(10000, dialog, &QDialog::reject);
      shown = dialog;
      Act(*dialog);
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
  }
  std::vector<std::u16string> topics;
  QDialog* shown = nullptr;
};

// Each dialog with the action that shows it; the replacement's commands
// need the replace purpose.
TEST_F(DialogHelpTest, EachInsertDialogOpensItsActionsHelpContext) {
  struct Row {
    const char* Action;
    std::function<QDialog*(TDMCreate&)> Dialog;
    bool Replace = false, RecursionChoice = false;  // the recursion: with a choice of behaviours
  };
  const Row rows[] = {
      {"ActionInsertASCII", [](TDMCreate& C) { return &C.FormASCII(); }},
      {"ActionInsertUnicode", [](TDMCreate& C) { return &C.FormUnicode(); }},
      {"ActionInsertCharClass", [](TDMCreate& C) { return &C.FormCharClass(); }},
      {"ActionInsertUnicodeCategory", [](TDMCreate& C) { return &C.Dialogs().Category(); }},
      {"ActionInsertUnicodeScript", [](TDMCreate& C) { return &C.Dialogs().Script(); }},
      {"ActionInsertUnicodeBlock", [](TDMCreate& C) { return &C.Dialogs().Block(); }},
      {"ActionInsertPOSIX", [](TDMCreate& C) { return &C.Dialogs().Posix(); }},
      {"ActionInsertQuantifier", [](TDMCreate& C) { return &C.Dialogs().Quantifier(); }},
      {"ActionInsertBackreference", [](TDMCreate& C) { return &C.Dialogs().Backreference(); }},
      {"ActionInsertCall", [](TDMCreate& C) { return &C.Dialogs().Call(); }},
      {"ActionInsertRecurse", [](TDMCreate& C) { return &C.Dialogs().Recurse(); }, false, true},
      {"ActionReplaceASCII", [](TDMCreate& C) { return &C.FormASCII(); }, true},
      {"ActionReplaceUnicode", [](TDMCreate& C) { return &C.FormUnicode(); }, true},
      {"ActionReplaceBackreference", [](TDMCreate& C) { return &C.Dialogs().BackreferenceReplace(); }, true},
      // After the replacement's use the 8-bit map is the regex's again.
      {"ActionInsertASCII", [](TDMCreate& C) { return &C.FormASCII(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Action);
    form().BtnRegexPurposeClick(row.Replace ? rpReplace : rpMatch);
    QAction* action = create().FindAction(row.Action);
    ASSERT_NE(action, nullptr);
    const int context = action->property("helpContext").toInt();
    ASSERT_GT(context, 0);
    auto choice = [](const TRegexGenerator& G) { return G.HasRecursionChoice(); };
    if (!UseFlavorFor(action, row.RecursionChoice ? std::function<bool(const TRegexGenerator&)>(choice) : nullptr)) {
      ADD_FAILURE() << "no flavor enables it";
      continue;
    }
    QDialog* expected = row.Dialog(create());
    const std::u16string regex = form().EditRegex()->GetText(), replacement = form().EditReplace()->GetText();
    topics.clear();
    shown = nullptr;
    WhenShown([this](QDialog& D) { PressHelpThreeWays(D); });
    action->trigger();
    EXPECT_EQ(shown, expected);
    const std::u16string topic = HelpContextTopic(context);
    EXPECT_EQ(topics, std::vector<std::u16string>(3, topic));
    // The help window is open at the topic; without installed pages it says so.
    THelpViewer& help = form().Help();
    ASSERT_NE(help.Window(), nullptr);
    EXPECT_TRUE(help.Window()->isVisible());
    EXPECT_EQ(help.Topic(), topic);
    EXPECT_FALSE(help.Found());
    EXPECT_EQ(help.Window()->toPlainText().toStdU16String(),
              Format(kHelpNotInstalled, {topic, help.Folder()}));
    // Help wrote nothing.
    EXPECT_EQ(form().EditRegex()->GetText(), regex);
    EXPECT_EQ(form().EditReplace()->GetText(), replacement);
  }
}

// The class dialog's operand dialog and the maps it opens answer with their
// own help contexts.
TEST_F(DialogHelpTest, TheClassDialogsOperandAndItsMapsOpenTheirHelp) {
  QAction* action = create().FindAction("ActionInsertCharClass");
  ASSERT_NE(action, nullptr);
  // A flavor with class operators, so that the operand dialog is there.
  ASSERT_TRUE(UseFlavorFor(action, [](const TRegexGenerator& G) { return G.CanWriteCharClassOperator(); }));
  TFormCharClass& dialog = create().FormCharClass();
  std::vector<QDialog*> seen;
  // Help in each dialog the class dialog opens, then back to it.
  auto nested = [&](QPushButton* Opener) {
    WhenShown([&](QDialog& D) {
      seen.push_back(&D);
      PressHelpThreeWays(D);
    });
    Opener->click();
  };
  WhenShown([&](QDialog& D) {
    PressHelpThreeWays(D);
    nested(dialog.BtnASCII);
    nested(dialog.BtnUnicode);
    EXPECT_TRUE(dialog.BtnSubtract->isEnabled());
    nested(dialog.BtnSubtract);
  });
  topics.clear();
  action->trigger();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], &create().FormASCII());
  EXPECT_EQ(seen[1], &create().FormUnicode());
  EXPECT_EQ(seen[2], dialog.OperandForm());
  std::vector<std::u16string> expected;
  for (int context : {1130, 1110, 1120, 1130})
    for (int i = 0; i < 3; ++i) expected.push_back(HelpContextTopic(context));
  EXPECT_EQ(topics, expected);
}

}  // namespace
}  // namespace vtq
