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
#include <utility>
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

TEST_F(CreateActionsTest, ControlCharactersAndTheNonHexClassWhereTheyCanGo) {
  UseFlavor(rfPCRE820);
  struct {
    const char16_t* Regex;
    int32_t Caret;
    bool InClass;
  } const contexts[] = {{u"ab", 1, false}, {u"[ab]", 2, true}};
  for (const auto& c : contexts) {
    SetRegex(c.Regex);
    CaretAt(c.Caret);
    ASSERT_EQ(create().InsertInClass, c.InClass);
    for (const char* name : {"ActionInsertTab", "ActionInsertCR", "ActionInsertLF", "ActionInsertBell",
                             "ActionInsertBackspace", "ActionInsertESC", "ActionInsertFF", "ActionInsertVT"})
      EXPECT_TRUE(Enabled(name)) << name;
    EXPECT_EQ(Enabled("ActionInsertCRLF"), !c.InClass);
    EXPECT_EQ(Enabled("ActionInsertLineBreakAny"), !c.InClass);
  }
  // Outside a class the non-hex class can always be written: "\H" or a
  // negated POSIX class where the flavor has one, else a negated class of
  // the hex digits.
  int negated_sets = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    UseFlavor(TRegexFlavor(f));
    SetRegex(u"ab");
    CaretAt(1);
    const std::u16string result = Run("ActionInsertNonHexDigit");
    const std::string flavor = Utf8(RegexFlavorName(f));
    ASSERT_NE(result, u"-") << flavor;
    const std::u16string token = result.substr(1, result.size() - 2);
    // "\\H", a negated POSIX class or a negated property.
    if (token.find(u"xdigit") != std::u16string::npos || token == u"\\H" || token.substr(0, 3) == u"\\P{") continue;
    ++negated_sets;
    EXPECT_EQ(token.substr(0, 2), u"[^") << flavor;
    EXPECT_NE(token.find(u"A-F"), std::u16string::npos) << flavor;
    EXPECT_NE(token.find(u"a-f"), std::u16string::npos) << flavor;
  }
  EXPECT_GT(negated_sets, 0);
}

TEST_F(CreateActionsTest, LiteralTextInAClassPutsTheCloserFirstAndTheHyphenLast) {
  UseFlavor(rfPOSIXERE);
  SetRegex(u"[xy]");
  CaretAt(2);
  ASSERT_TRUE(create().InsertInClass);
  TMessenger& prompt = vanto().Platform().MsgCreateInsertLiteral;
  prompt.OnShow = [](TMessenger*, TMessengerForm* Form) {
    QMetaObject::invokeMethod(
        Form,
        [Form] {
          Form->Edit->setText(QStringLiteral("]a-"));
          Form->done(mrOk);
        },
        Qt::QueuedConnection);
  };
  const int32_t steps = undo.UndoCount();
  Action("ActionInsertLiteral")->trigger();
  prompt.OnShow = nullptr;
  EXPECT_EQ(Regex(), u"[]xya-]");
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  EXPECT_EQ(undo.UndoItems(steps)->GetCaption(), u"请插入 文本");
  undo.Undo();
  EXPECT_EQ(Regex(), u"[xy]");
}

TEST_F(CreateActionsTest, ModeModifiersEditTheGroupOrInsertOneWhereTheFlavorAllows) {
  auto has = [](TRegexAspect Aspect) { return [Aspect](TRegexFlavor F) { return RegexFlavorHas(F, Aspect); }; };
  struct {
    const char* Name;
    std::function<bool(TRegexFlavor)> Flavor;
    const char16_t* Regex;
    int32_t From, To;  // the selection (From = To: the caret)
    const char* Action;
    const char16_t* Expected;
  } const cases[] = {
      {"a letter into the group", has(faModeSpan), u"(?m)a", 2, 2, "ActionInsertModeI", u"(?mi)a"},
      {"switched off", has(faModeSpan), u"(?i)a", 2, 2, "ActionInsertModeOffI", u"(?-i)a"},
      {"after the letters switched off", has(faModeSpan), u"(?i-x)a", 2, 2, "ActionInsertModeOffM", u"(?i-xm)a"},
      {"on, before the minus", has(faModeSpan), u"(?i-x)a", 2, 2, "ActionInsertModeM", u"(?im-x)a"},
      {"switched on again, before the minus", has(faModeSpan), u"(?-i)a", 3, 3, "ActionInsertModeI", u"(?i-)a"},
      {"case-sensitive with the c letter", has(faModeLetterTclC), u"(?i)a", 2, 2, "ActionInsertModeOffI", u"(?c)a"},
      {"a span around the selection", has(faModeSpan), u"abc", 1, 2, "ActionInsertModeI", u"a(?i:b)c"},
      {"at the caret where modes go anywhere", has(faModeModifierAnywhere), u"abc", 1, 1, "ActionInsertModeI",
       u"a(?i)bc"},
      {"at the start where modes only go there",
       [](TRegexFlavor F) {
         return RegexFlavorHas(F, faModeLetterI) && !RegexFlavorHas(F, faModeModifierAnywhere) &&
                !RegexFlavorHas(F, faModeSpan);
       },
       u"abc", 2, 2, "ActionInsertModeI", u"(?i)abc"},
      {"into the group at the start",
       [](TRegexFlavor F) {
         return RegexFlavorHas(F, faModeLetterI) && RegexFlavorHas(F, faModeLetterM) &&
                !RegexFlavorHas(F, faModeModifierAnywhere) && !RegexFlavorHas(F, faModeSpan);
       },
       u"(?m)abc", 6, 6, "ActionInsertModeI", u"(?mi)abc"},
  };
  for (const auto& c : cases) {
    UseFlavor(FindFlavor(c.Flavor));
    SetRegex(c.Regex);
    TDMCreate::SelectRange(form().EditRegex(), 2 * c.From, 2 * c.To);
    form().EditRegexCaretMoved();
    const int32_t steps = undo.UndoCount();
    EXPECT_EQ(Run(c.Action), c.Expected) << c.Name << " in " << Utf8(RegexFlavorName(vanto().CurrentAction().Flavor.RegexFlavor));
    EXPECT_EQ(undo.UndoCount(), steps + 1) << c.Name;
  }
}

TEST_F(CreateActionsTest, TheClassAndLookbehindFlagsAndWrappingALazyQuantifier) {
  UseFlavor(rfPCRE820);
  struct {
    const char16_t* Regex;
    int32_t Caret;
    bool InClass, InLookbehind;
  } const cases[] = {{u"ab", 1, false, false},          {u"[ab]", 2, true, false},
                     {u"(?<=ab)c", 5, false, true},     {u"(?<!ab)c", 5, false, true},
                     {u"(?<=[ab])c", 6, true, true},    {u"(?=ab)c", 4, false, false},
                     {u"(?<=ab)c", 8, false, false}};
  for (const auto& c : cases) {
    SetRegex(c.Regex);
    CaretAt(c.Caret);
    EXPECT_EQ(create().InsertInClass, c.InClass) << Utf8(c.Regex) << " at " << c.Caret;
    EXPECT_EQ(create().InsertInLookbehind, c.InLookbehind) << Utf8(c.Regex) << " at " << c.Caret;
  }
  // A selection of a lazy quantifier's token takes the suffix along.
  for (const auto& [from, to] : {std::pair{1, 3}, std::pair{1, 4}, std::pair{4, 1}}) {
    SetRegex(u"xa+?y");
    TDMCreate::SelectRange(form().EditRegex(), 2 * from, 2 * to);
    form().EditRegexCaretMoved();
    EXPECT_EQ(Run("ActionInsertNonCapturingGroup"), u"x(?:a+?)y") << from << "-" << to;
  }
}

// The colourer's new tree has freed the tokens of the old one: an action
// that runs before the trees caught up takes its context from the caret on
// the new tree, and never inserts beyond the text.
TEST_F(CreateActionsTest, AnActionRunBeforeTheTreesCaughtUpTakesTheCaret) {
  UseFlavor(rfPCRE820);
  SetRegex(u"abcdef");
  CaretAt(6);
  ASSERT_EQ(create().InsertPos, 12);
  form().EditRegex()->SetText(u"ab");
  ASSERT_TRUE(create().UpdatePending());
  EXPECT_EQ(create().ContextToken, nullptr);
  TDMCreate::CaretTo(form().EditRegex(), 2);
  Action("ActionInsertDigit")->trigger();
  EXPECT_EQ(Regex(), u"a\\db");
  // An offset past the end is cut to it.
  SetRegex(u"ab");
  create().SetRegexInsertContext(nullptr, 40, 0);
  EXPECT_EQ(create().InsertPos, 4);
}

}  // namespace
}  // namespace vtq
