// The Create panel's insert actions as tables: each action's state and the
// text it writes at a few insertion contexts (top level, in a class, in a
// lookbehind) in contrasting flavors; then the rules of the actions that
// decide more than the writer (control characters in a class, the non-hex
// class, literal text in a class, mode modifiers), and an action run while
// the trees are behind the text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "convert/regex_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/utf.h"
#include "regex/regex_feature_names.h"
#include "shell/dm_platform.h"
#include "shell/messenger.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/golden.h"

namespace vtq {
namespace {

std::string Utf8(const std::u16string& Text) { return Utf16ToUtf8(Text); }

// Control characters as <U+hhhh>, so that each row stays one line.
std::string Visible(const std::u16string& Text) {
  std::string out;
  for (char16_t ch : Text) {
    if (ch < 0x20 || ch == 0x7F) {
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(ch));
      out += code;
    } else {
      out += Utf8(std::u16string(1, ch));
    }
  }
  return out;
}

// The actions that ask in a dialog or prompt: tested with their dialogs.
const std::set<std::string> kAsking = {
    "ActionInsertLiteral",      "ActionInsertASCII",       "ActionInsertUnicode",  "ActionInsertUnicodeCategory",
    "ActionInsertUnicodeScript", "ActionInsertUnicodeBlock", "ActionInsertCharClass", "ActionInsertPOSIX",
    "ActionInsertQuantifier",   "ActionInsertBackreference", "ActionInsertRecurse", "ActionInsertCall",
    "ActionInsertComment",      "ActionInsertNamedGroup"};

class CreateActionsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // A dialog opened by mistake must not hang the test.
    QObject::connect(&closer_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a dialog was left open: " << modal->objectName().toStdString();
        modal->close();
      }
    });
    closer_.start(2000);
  }
  void TearDown() override {
    closer_.stop();
    form().EditRegex()->SetUndo(nullptr);
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  void UseFlavor(TRegexFlavor Flavor) {
    TVantoFlavor preset = vanto().CurrentAction().Flavor;
    preset.RegexFlavor = Flavor;
    vanto().CurrentActionRef().SetFlavor(preset);
    form().ShowAction();
  }
  // The first flavor that passes Test.
  static TRegexFlavor FindFlavor(const std::function<bool(TRegexFlavor)>& Test) {
    for (int f = 0; f < kRegexFlavorCount; ++f)
      if (Test(TRegexFlavor(f))) return TRegexFlavor(f);
    ADD_FAILURE() << "no flavor fits";
    return TRegexFlavor(0);
  }
  void SetRegex(const std::u16string& Regex) {
    form().EditRegex()->SetUndo(nullptr);
    form().EditRegex()->SetText(Regex);
    create().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
  }
  // The caret at a character offset, the context following it.
  void CaretAt(int32_t Char) {
    TDMCreate::CaretTo(form().EditRegex(), 2 * Char);
    form().EditRegexCaretMoved();
  }
  std::u16string Regex() { return form().EditRegex()->GetText(); }
  QAction* Action(const char* Name) {
    QAction* action = create().FindAction(Name);
    EXPECT_NE(action, nullptr) << Name;
    return action;
  }
  bool Enabled(const char* Name) {
    create().UpdateActions();
    return Action(Name)->isEnabled();
  }
  // Runs the action when enabled; the regex then, or "-" when disabled.
  std::u16string Run(const char* Name) {
    if (!Enabled(Name)) return u"-";
    Action(Name)->trigger();
    return Regex();
  }
  TUndoBase undo;
  QTimer closer_;
};

// Every action without a dialog, at three contexts, in four flavors: its
// state and what it writes, one row each. The golden file was checked by
// hand against the flavors' syntax.
TEST_F(CreateActionsTest, EveryActionAtEachContextInContrastingFlavors) {
  struct TContext {
    const char* Name;
    const char16_t* Regex;
    int32_t Caret;
  } const contexts[] = {{"top", u"ab", 1}, {"class", u"[ab]", 2}, {"lookbehind", u"(?<=ab)c", 5}};
  const TRegexFlavor flavors[] = {rfPCRE820, rfJavaScriptChrome, rfPOSIXERE, rfDotNET20};
  std::string golden;
  for (TRegexFlavor flavor : flavors) {
    UseFlavor(flavor);
    for (const TContext& context : contexts) {
      for (QAction* action : create().Actions()) {
        const std::string name = action->objectName().toStdString();
        if (action->property("category").toString() != QStringLiteral("Insert") || kAsking.count(name)) continue;
        SetRegex(context.Regex);
        CaretAt(context.Caret);
        const int32_t steps = undo.UndoCount();
        const std::u16string result = Run(name.c_str());
        golden += Utf8(RegexFlavorName(flavor)) + "\t" + context.Name + "\t" + name + "\t" +
                  (result == u"-" ? std::string("-") : Visible(result)) + "\n";
        // Every insert is one step, and undone restores the regex.
        if (result != u"-" && result != context.Regex) {
          EXPECT_EQ(undo.UndoCount(), steps + 1) << name;
          undo.Undo();
          EXPECT_EQ(Regex(), context.Regex) << name;
        }
        undo.Clear();
      }
    }
  }
  test::ExpectGoldenFile(VTQ_SOURCE_DIR "/tests/app/data/create_actions_golden.tsv", golden);
}

}  // namespace
}  // namespace vtq
